// Descriptions and stream readers: the pools, the accessors, the provider, the header phase's
// waits and refusals, the block format's end block, and WAVE data over ring and memory input
// delivered into the channel rings.
#include <algorithm>
#include <fstream>
#include <iterator>

#include "reader_test.h"
#include "rex/testing/oracle.h"

namespace game::audio_a_core::testing {
namespace {

// RIFF WAVE, 16-bit little-endian, `channels` channels, the given frames, then optional trailing bytes.
std::vector<uint8_t> Wave(uint16_t channels, const std::vector<int16_t>& samples, size_t trailing = 0) {
  // Appends the lowest byte first whatever the host's byte order, so 22050 (0x5622) goes in as 22
  // 56 00 00.
  auto le32 = [](std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
  };
  auto le16 = [](std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
  };
  std::vector<uint8_t> v = {'R', 'I', 'F', 'F'};
  // The RIFF size counts everything after its own first 8 bytes. With 6000 samples and 300
  // trailing bytes it is 36 + 12000 + 300 = 12336, in a file of 12344 bytes.
  le32(v, uint32_t(36 + 2 * samples.size() + trailing));
  for (char ch : std::string("WAVEfmt ")) v.push_back(uint8_t(ch));
  le32(v, 16);
  le16(v, 1);
  le16(v, channels);
  le32(v, 22050);
  le32(v, 22050u * 2 * channels);
  le16(v, uint16_t(2 * channels));
  le16(v, 16);
  for (char ch : std::string("data")) v.push_back(uint8_t(ch));
  // The trailing bytes are left out of the data length although the RIFF size includes them. A
  // reader that goes by this length therefore stops before them.
  le32(v, uint32_t(2 * samples.size()));
  for (int16_t s : samples) le16(v, uint16_t(s));
  v.insert(v.end(), trailing, 0x5A);
  return v;
}

// Adds the format probes to the base fixture's stubs, so a stream is told apart by its first bytes
// alone. Tests that need another format replace a single probe or open function with a later
// FakeAt on the same address.
class StreamReaderTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    // The chunked probe of the sound-file readers: RIFF at 0, WAVE at 8. The others match nothing.
    FakeAt(ap::kSndAIsChunkedHeader).Does([](PPCContext& c, uint8_t* b) {
      // r3 carries the guest address of the header in and the verdict out, so both strings are
      // loaded before it is overwritten.
      c.r3 = rex::LoadString(b, uint32_t(c.r3), 4).substr(0, 4) == "RIFF" &&
             rex::LoadString(b, uint32_t(c.r3) + 8, 4).substr(0, 4) == "WAVE";
    });
    for (uint32_t a : {ap::kSndAIsPagedHeader, ap::kSndAIsAiffHeader, ap::kSndAIsSunHeader}) {
      FakeAt(a).Returns(0);
    }
  }
};

TEST_F(StreamReaderTest, DescriptionPoolAndAccessors) {
  std::vector<uint32_t> infos;
  // The arguments describe a channel ring as the fixture lays it, counted in 16-bit samples: 16384
  // / 2 = 8192 in the ring, and (16384 + 192) / 2 = 8288 from one channel's ring to the next.
  for (int i = 0; i < 32; ++i) infos.push_back(Run(addr::kSndAInfoCreate, {2, 0x40000000, 8192, 8288}));
  EXPECT_EQ(std::count(infos.begin(), infos.end(), 0u), 0);
  EXPECT_EQ(Run(addr::kSndAInfoCreate, {2, 0x40000000, 8192, 8288}), 0u);  // the 33rd
  Run(addr::kSndAInfoFree, {infos[5]});
  // Freeing 0 has to be harmless. After this line infos[5] is still the one free record, which the
  // later creates depend on.
  Run(addr::kSndAInfoFree, {0});
  request_limit_ = 0;  // no decoder to be had: the record goes back
  EXPECT_EQ(Run(addr::kSndAInfoCreate, {2, 0x40000000, 8192, 8288}), 0u);
  // The stub decoder counts requests up and its free does nothing, so 32 stay handed out. The
  // limit has to rise above 32 before another create can succeed; that it returns infos[5] shows
  // the failed create kept nothing.
  request_limit_ = 64;
  EXPECT_EQ(Run(addr::kSndAInfoCreate, {2, 0x40000000, 8192, 8288}), infos[5]);

  const uint32_t info = infos[5];
  EXPECT_EQ(Run(addr::kSndAInfoTagLength, {info}), 0u);
  EXPECT_EQ(Run(addr::kSndAInfoOwnLevel, {info}), 0u);
  EXPECT_EQ(int16_t(Run(addr::kSndAInfoChannelPosition, {info, 1})), -128);
  // A null description answers -1 and is reported. The sink was not emptied before, so the single
  // report expected next also shows that the full pool, the missing decoder and the free of 0
  // reported nothing.
  EXPECT_EQ(RunS(addr::kSndAInfoChannels, {0}), -1);
  EXPECT_EQ(TakeSink().size(), 1u);

  // The sample size depends on both fields: encoding 1 means 8 bits under format 2 but 16 under
  // format 1. The last two rows expect 16 for formats 0 and 3 with either encoding.
  struct Bits {
    int16_t format, encoding;
    int32_t bits;
  } bits[] = {{2, 2, 4}, {2, 1, 8}, {1, 2, 4}, {1, 1, 16}, {0, 2, 16}, {3, 1, 16}};
  for (const Bits& b : bits) {
    rex::Store16(base(), info + sound_info::kFormatCode, uint16_t(b.format));
    rex::Store16(base(), info + sound_info::kSampleEncoding, uint16_t(b.encoding));
    EXPECT_EQ(RunS(addr::kSndAInfoSourceBits, {info}), b.bits);
  }

  // The default provider and consumer keep the write offset and the count of written samples.
  rex::Store32(base(), info + sound_info::kTotalSamples, 5000);
  // Three result words: the write offset, the samples that fit from there to the ring's end, and
  // the samples still to come.
  const uint32_t out = Alloc(12);
  EXPECT_EQ(Run(addr::kSndAInfoDefaultProvider, {info, out, out + 4, out + 8}), 0x40000000u);
  EXPECT_EQ(std::vector<uint32_t>({W(out), W(out + 4), W(out + 8)}), std::vector<uint32_t>({0, 8192, 5000}));
  // The arguments after the record are input bytes and samples, in the order the decode step
  // passes them. Only the 1000 samples count: the offset moves to 1000, the room shrinks to 8192 -
  // 1000 = 7192 and the rest to 5000 - 1000 = 4000, while the 99 shows up nowhere.
  EXPECT_EQ(Run(addr::kSndAInfoDefaultConsumer, {info, 99, 1000}), 1000u);
  Run(addr::kSndAInfoDefaultProvider, {info, out, out + 4, out + 8});
  EXPECT_EQ(std::vector<uint32_t>({W(out), W(out + 4), W(out + 8)}), std::vector<uint32_t>({1000, 7192, 4000}));
}

TEST_F(StreamReaderTest, ReaderPoolProviderAndService) {
  const uint32_t input = Ring(4096, 36);
  // Each Reader call lays a fresh pair of channel rings, and rings_ keeps just the latest pair.
  // The rings of these two readers are therefore reached through their records.
  const uint32_t reader = Reader(input), limited = Reader(input);
  ASSERT_NE(reader, 0u);
  const uint32_t info = Info(reader);
  EXPECT_EQ(W(info + sound_info::kRingSamples), uint32_t(kChannelRingBytes / 2));
  EXPECT_EQ(W(info + sound_info::kRingSpanSamples), uint32_t((kChannelRingBytes + kChannelOverhang) / 2));
  for (int i = 2; i < 32; ++i) ASSERT_NE(Reader(input), 0u);
  EXPECT_EQ(Reader(input), 0u);  // the 33rd

  // The provider takes write regions of at most 16384 bytes and reports the allowed samples.
  rex::Store8(base(), info + sound_info::kChannels, 2);
  const uint32_t out = Alloc(12);
  Run(addr::kSndAReaderProvider, {reader, out, out + 4, out + 8});
  EXPECT_EQ(std::vector<uint32_t>({W(out), W(out + 4), W(out + 8)}), std::vector<uint32_t>({0, 8192, 0x1FFFFFFF}));
  EXPECT_EQ(Query(W(reader + stream_reader::kChannelRings + 4), 0), 0);  // both channels' regions taken
  rex::Store8(base(), Info(limited) + sound_info::kChannels, 1);
  // The limit of 1000 less the 400 marked samples leaves 600 allowed, and the step maximum of 300
  // cuts the region below the 8192 samples that are free. The position of 77 enters neither number
  // and must come through the provider call unchanged.
  Run(addr::kSndAReaderSetLimit, {limited, 1000});
  Run(addr::kSndAReaderSetMarkSamples, {limited, 400});
  Run(addr::kSndAReaderSetPosition, {limited, 77});
  rex::Store32(base(), limited + stream_reader::kMaxStepSamples, 300);
  Run(addr::kSndAReaderProvider, {limited, out, out + 4, out + 8});
  EXPECT_EQ(W(out + 4), 300u);
  EXPECT_EQ(W(out + 8), 600u);
  EXPECT_EQ(W(limited + stream_reader::kPosition), 77u);

  // A reader whose in-use byte is not exactly 1 is skipped; one in state 1 shows no info values.
  Write(input, std::vector<uint8_t>(40, 0x33));
  // The input already holds 40 bytes of no known format, so a reader that was serviced would not
  // simply stay in the header state. Staying there shows that the value 2 kept it out of the pass.
  rex::Store8(base(), reader + stream_reader::kInUse, 2);
  Start(reader);
  Run(addr::kSndAReaderServiceAll);
  EXPECT_EQ(State(reader), stream_reader::kHeader);
  rex::Store8(base(), reader + stream_reader::kInUse, 1);
  rex::Store32(base(), info + sound_info::kTagLength, 20);
  rex::Store16(base(), info + sound_info::kChannelPosition, 12);
  EXPECT_EQ(int32_t(Run(addr::kSndAReaderChannelPosition, {reader, 0})), -128);  // sign-extended, as callers compare it
  // Only the state changes between the two reads of the channel position. The switch from -128 to
  // 12 therefore comes from the state and not from the description, which held 12 both times.
  rex::Store8(base(), reader + stream_reader::kState, uint8_t(stream_reader::kData));
  EXPECT_EQ(int16_t(Run(addr::kSndAReaderChannelPosition, {reader, 0})), 12);
  EXPECT_EQ(Run(addr::kSndAReaderLoopStartByte, {0}), 0u);
  // The answer is the address of the copy inside the reader's own record, so it is good only as
  // long as that record is.
  EXPECT_EQ(Run(addr::kSndAReaderHeaderBytes, {reader}), reader + stream_reader::kHeaderCopy);
}

TEST_F(StreamReaderTest, HeaderPhaseWaitsAndRefusals) {
  // 15 bytes: nothing happens.
  {
    const uint32_t input = Ring(65536, 36);
    const uint32_t reader = Reader(input);
    Start(reader);
    Write(input, std::vector<uint8_t>(15, 'R'));
    Run(addr::kSndAReaderService, {reader});
    EXPECT_EQ(State(reader), stream_reader::kHeader);
    EXPECT_EQ(Query(input, 1), 15);
  }
  // A reader that wants 2048 bytes of header while 1024 are in: nothing consumed, still state 1.
  FakeAt(ap::kSndAIsPagedHeader).Does([](PPCContext& c, uint8_t* b) { c.r3 = rex::Load8(b, uint32_t(c.r3)) == 'P'; });
  // The open stub answers the header length in r3 without looking at how much input is there.
  // Comparing the 2048 with the bytes in view is left to the service.
  FakeAt(ap::kSndAPagedOpen).Does([](PPCContext& c, uint8_t* b) {
    rex::Store16(b, uint32_t(c.r3) + sound_info::kFormatCode, uint16_t(sound_info::kFormatPaged));
    c.r3 = 2048;
  });
  {
    const uint32_t input = Ring(65536, 36);
    const uint32_t reader = Reader(input);
    Start(reader);
    Write(input, std::vector<uint8_t>(1024, 'P'));
    Run(addr::kSndAReaderService, {reader});
    EXPECT_EQ(State(reader), stream_reader::kHeader);
    EXPECT_EQ(Query(input, 1), 1024);
    // With the rest in, the header is consumed exactly and its first 64 bytes are kept.
    Write(input, std::vector<uint8_t>(1500, 'Q'));
    Run(addr::kSndAReaderService, {reader});
    EXPECT_EQ(State(reader), stream_reader::kData);
    EXPECT_EQ(Query(input, 1), 1024 + 1500 - 2048);
    EXPECT_EQ(rex::LoadString(base(), reader + stream_reader::kHeaderCopy, 64), std::string(64, 'P'));
  }
  // Data no reader knows: refused and reported.
  {
    const uint32_t input = Ring(65536, 36);
    const uint32_t reader = Reader(input);
    Start(reader);
    Write(input, std::vector<uint8_t>(64, 'X'));
    Run(addr::kSndAReaderService, {reader});
    EXPECT_EQ(State(reader), stream_reader::kHeaderFailed);
    EXPECT_EQ(Query(input, 1), 64);
    // One report in total also shows that the two waiting cases above stayed silent, since the
    // sink is emptied here for the first time.
    EXPECT_EQ(TakeSink().size(), 1u);
  }
  // A header beyond the whole look-ahead, or a reader that answers 0 with all of it in view, cannot
  // be helped by more input: refused and reported instead of waiting for ever.
  for (uint64_t answer : {0u, 60000u}) {
    FakeAt(ap::kSndAPagedOpen).Returns(answer);
    const uint32_t input = Ring(65536, 36);
    const uint32_t reader = Reader(input);
    Start(reader);
    Write(input, std::vector<uint8_t>(51199, 'P'));
    Run(addr::kSndAReaderService, {reader});
    EXPECT_EQ(State(reader), stream_reader::kHeader);
    Write(input, std::vector<uint8_t>(2000, 'P'));
    Run(addr::kSndAReaderService, {reader});
    EXPECT_EQ(State(reader), stream_reader::kHeaderFailed);
    EXPECT_EQ(Query(input, 1), 53199);
    EXPECT_EQ(TakeSink().size(), 1u);
  }
}

// The header stub claims exactly the 24 bytes written, so the first service empties the input and
// enters the data state. The second finds nothing more and, with the end-at-input-end flag set,
// finishes instead of waiting.
TEST_F(StreamReaderTest, SunDataEndsWhereTheInputEnds) {
  FakeAt(ap::kSndAIsSunHeader).Returns(1);
  FakeAt(ap::kSndASunOpen).Does([](PPCContext& c, uint8_t* b) {
    rex::Store16(b, uint32_t(c.r3) + sound_info::kFormatCode, uint16_t(sound_info::kFormatSun));
    c.r3 = 24;
  });
  const uint32_t input = Ring(4096, 36);
  const uint32_t reader = Reader(input);
  Start(reader);
  Write(input, std::vector<uint8_t>(24, '.'));
  Run(addr::kSndAReaderService, {reader});
  EXPECT_EQ(State(reader), stream_reader::kData);
  EXPECT_EQ(rex::Load8(base(), reader + stream_reader::kEndAtInputEnd), 1);
  Run(addr::kSndAReaderService, {reader});
  EXPECT_EQ(State(reader), stream_reader::kFinished);
}

// A version 3 block-format header of 20 bytes (no loop block, no info chunk).
const std::vector<uint8_t> kBlockHeader = {0x80, 0x00, 0x00, 0x10, 0x03, 0x12, 0x04, 0x01, 0x00, 0x00,
                                           0xAC, 0x44, 0x00, 0x00, 0x10, 0x00, 0x01, 0xF4, 0x03, 0x00};
// The full block is 16 bytes long; the cases below pass either 10 of them, a block cut short, or
// all 16.
const std::vector<uint8_t> kEndBlock = {0x80, 0x01, 0x00, 0x0C, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// A partly arrived end block finishes the sound but stays in the input. A whole one is consumed,
// and only a looping reader goes on through the 100 zeros up to the 0x55 byte. Of the 117 bytes
// after the header that leaves 1 when looping, and 117 - 16 = 101 otherwise.
TEST_F(StreamReaderTest, EndBlockEndsTheSoundAndLoopingSkipsZeroPadding) {
  struct Case {
    const char* name;
    size_t end_bytes;
    bool loop;
    int32_t left;  // bytes left in the input afterwards
  } cases[] = {
      {"end block partly in", 10, true, 10},
      {"looping: zeros consumed", 16, true, 1},
      {"not looping: zeros kept", 16, false, 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t input = Ring(4096, 36);
    const uint32_t reader = Reader(input, 1);
    Run(addr::kSndASetReaderLoop, {reader, c.loop ? 1u : 0u});
    Start(reader);
    std::vector<uint8_t> stream = kBlockHeader;
    stream.insert(stream.end(), kEndBlock.begin(), kEndBlock.begin() + long(c.end_bytes));
    // Padding is added to a whole end block only; after a cut one it would fill in the missing
    // bytes and the block would no longer be partial.
    if (c.end_bytes == kEndBlock.size()) {
      stream.insert(stream.end(), 100, 0);
      stream.push_back(0x55);
    }
    Write(input, stream);
    // The first service handles just the 20 header bytes; the end block is met by the second.
    Run(addr::kSndAReaderService, {reader});
    ASSERT_EQ(State(reader), stream_reader::kData);
    EXPECT_EQ(W(reader + stream_reader::kHeaderBytes), 20u);
    Run(addr::kSndAReaderService, {reader});
    EXPECT_EQ(State(reader), stream_reader::kFinished);
    EXPECT_EQ(Query(input, 1), c.left);
  }
}

TEST_F(StreamReaderTest, WaveDataStopsAtItsLengthBeforeATrailingChunk) {
  std::vector<int16_t> samples;
  // Neighbouring samples differ by 37, so swapped channels or a lost sample show up at once. From
  // i = 1697 the value passes 32767 and wraps, which brings in both signs and large steps.
  for (int i = 0; i < 2 * 3000; ++i) samples.push_back(int16_t(i * 37 - 30000));
  const std::vector<uint8_t> file = Wave(2, samples, 300);
  // The file has 44 + 12000 + 300 = 12344 bytes, more than the ring's 8192, so it has to be fed
  // over several rounds.
  const uint32_t input = Ring(8192, 36);
  const uint32_t reader = Reader(input);
  Start(reader);
  std::vector<int16_t> left, right;
  size_t written = 0;
  // The round limit turns a reader that stalls into a failed assertion on its state instead of an
  // endless loop.
  for (int round = 0; round < 200 && State(reader) != stream_reader::kFinished; ++round) {
    // Write stops when the ring is full and returns what it placed, so the sum is the file offset
    // to go on from.
    written += size_t(Write(input, file, written));
    Run(addr::kSndAReaderService, {reader});
    for (int16_t s : Drain(rings_[0])) left.push_back(s);
    for (int16_t s : Drain(rings_[1])) right.push_back(s);
  }
  ASSERT_EQ(State(reader), stream_reader::kFinished);
  ASSERT_EQ(left.size(), 3000u);
  ASSERT_EQ(right.size(), 3000u);
  for (size_t i = 0; i < 3000; ++i) {
    ASSERT_EQ(left[i], samples[2 * i]) << i;
    ASSERT_EQ(right[i], samples[2 * i + 1]) << i;
  }
  EXPECT_EQ(W(reader + stream_reader::kConsumedBytes), 12000u);  // the trailing bytes were never decoded
  EXPECT_EQ(Query(input, 1), 300);
}

// Bytes of a file the test made.
std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST_F(StreamReaderTest, MemoryInputOfSoxFilesEqualsSoxSigned16) {
  if (!rex::testing::HasSox()) GTEST_SKIP() << "sox is not installed";
  rex::testing::OracleFiles files;
  // The decode stub flips the top bit of an 8-bit sample and moves it to the high byte: 0x80
  // becomes 0 and 0xFF becomes 0x7F00. That has to match how sox widens the same file.
  for (const char* encoding : {"-b 8 -e unsigned", "-b 16 -e signed"}) {
    for (int channels : {1, 2}) {
      SCOPED_TRACE(std::string(encoding) + " " + std::to_string(channels));
      const std::string wav = files.Path("in.wav"), raw = files.Path("out.raw");
      ASSERT_TRUE(rex::testing::RunCommand("sox -R -n -r 11025 -c " + std::to_string(channels) + " " + encoding + " " + wav +
                                           " synth 0.9 sine 300 sine 750 >/dev/null 2>&1"));
      // The expected samples are made from the finished WAVE file and not from a second synthesis,
      // so rounding or dither from writing that file is the same on both sides.
      ASSERT_TRUE(rex::testing::RunCommand("sox -R " + wav + " -t raw -e signed -b 16 -L " + raw + " >/dev/null 2>&1"));
      const std::vector<uint8_t> file = FileBytes(wav), expected = FileBytes(raw);
      const uint32_t memory = Alloc(uint32_t(file.size()));
      rex::CopyToGuest(base(), memory, file.data(), file.size());
      const uint32_t input = Run(addr::kSndAMemReaderOpen, {memory, uint32_t(file.size())});
      const uint32_t reader = Reader(input, uint32_t(channels));
      ASSERT_NE(reader, 0u);
      Start(reader);
      std::vector<int16_t> planes[2];
      for (int round = 0; round < 400 && State(reader) != stream_reader::kFinished; ++round) {
        Run(addr::kSndAReaderService, {reader});
        // At 11025 Hz, 0.9 seconds is more than the 8192 samples a channel ring holds, so the
        // rings must be emptied between services for the reader to reach the end.
        for (int ch = 0; ch < channels; ++ch) {
          for (int16_t s : Drain(rings_[ch])) planes[ch].push_back(s);
        }
      }
      ASSERT_EQ(State(reader), stream_reader::kFinished);
      const size_t frames = expected.size() / 2 / size_t(channels);
      ASSERT_EQ(planes[0].size(), frames);
      for (size_t i = 0; i < frames; ++i) {
        for (int ch = 0; ch < channels; ++ch) {
          // Byte offset of an interleaved 16-bit sample: frame 3 of channel 1 in stereo is at 2 *
          // (3 * 2 + 1) = 14.
          const size_t at = 2 * (i * size_t(channels) + size_t(ch));
          ASSERT_EQ(planes[ch][i], int16_t(expected[at] | expected[at + 1] << 8)) << i;
        }
      }
      Run(addr::kSndAMemReaderClose, {input});
      // Trimming only knows 16-bit data: 8-bit data is reported at each feed.
      const bool eight = std::string(encoding).find("-b 8") != std::string::npos;
      // Reading the sink also empties it, so each combination is judged on its own reports: at
      // least one for 8-bit data, none for 16-bit.
      EXPECT_EQ(TakeSink().empty(), !eight);
    }
  }
}

}  // namespace
}  // namespace game::audio_a_core::testing
