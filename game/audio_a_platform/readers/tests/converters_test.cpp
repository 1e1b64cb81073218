// The PCM converters and the decode steps: the sample rules on worked bytes, the room and position the
// platform layer reports, a busy block request, the dispatchers' choices; and whole files made by sox
// from one reference signal, opened through the format recognition and converted, against sox's and
// ffmpeg's own decoding of the same files and soxi's reading of their headers.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "readers_test.h"
#include "rex/testing/oracle.h"

namespace game::audio_a_platform::testing {
namespace {

// Checks conversion at three levels: one converter on given bytes, the decode step's choice of
// converter, and whole files from recognition to samples. Convert puts bytes into guest memory and
// runs a converter, while Conversion records the room queries and the notified bytes and frames.
// The decode step test replaces the converters with counting fakes, so it shows which one ran, not
// what it wrote. WholeFilesTest opens a file first, because the data offset, frame count and
// channels found there set up its conversion; its files are made once per process by MadeFixtures.
class ConvertersTest : public ReadersTest {
 protected:
  // Converts `bytes` (frames of `channels`) with `converter` into planes of `capacity` samples; the
  // planes as host samples.
  std::vector<int16_t> Convert(uint32_t converter, const std::vector<uint8_t>& bytes, int32_t frames, uint8_t channels,
                               Conversion& c, int32_t capacity = 64, int32_t pos = 0, int32_t room = 1 << 20) {
    c.info = Info();
    rex::Store8(base(), c.info + audio_a_core::sound_info::kChannels, channels);
    // The planes start capacity + 8 samples apart, which leaves eight samples after the left plane
    // where an overrun would show.
    SetUpConversion(c, Bytes(bytes), frames, capacity, capacity + 8, pos, room);
    Run(converter, {c.info});
    std::vector<int16_t> left = Samples(c.out, size_t(capacity));
    if (channels == 2) {
      // Each sample takes two bytes, so with a capacity of 64 the right plane is read from byte 2
      // * 72 = 144. In the returned vector it follows the left plane without the gap, from index
      // 64.
      const auto right = Samples(c.out + 2 * uint32_t(capacity + 8), size_t(capacity));
      left.insert(left.end(), right.begin(), right.end());
    }
    return left;
  }
};

TEST_F(ConvertersTest, SampleRules) {
  struct Case {
    const char* name;
    uint32_t converter;
    std::vector<uint8_t> bytes;
    uint8_t channels;
    std::vector<int16_t> left, right;
    int32_t bytes_reported;
  };
  // Unsigned 8-bit input is centred on 0x80 and scaled by 256, so 0xFF gives 127 * 256 = 32512;
  // signed input is only scaled, so 0x80 gives -32768. The split form holds both low bytes before
  // both high bytes: 1, 2, 3, 4 becomes 0x0301 on the left and 0x0402 on the right. With one
  // channel there is nothing to split, and the same bytes give two plain low-byte-first samples.
  const Case cases[] = {
      {"le16 stereo", addr::kSndAConvertLe16, {1, 2, 3, 4}, 2, {0x0201}, {0x0403}, 4},
      {"le16 split stereo", addr::kSndAConvertLe16Split, {1, 2, 3, 4}, 2, {0x0301}, {0x0402}, 4},
      {"be16 stereo", addr::kSndAConvertBe16, {1, 2, 3, 4}, 2, {0x0102}, {0x0304}, 4},
      {"le16 split mono is le16", addr::kSndAConvertLe16Split, {1, 2, 3, 4}, 1, {0x0201, 0x0403}, {}, 4},
      {"u8", addr::kSndAConvertU8, {0x00, 0x80, 0xFF}, 1, {-32768, 0, 32512}, {}, 3},
      {"s8", addr::kSndAConvertS8, {0x00, 0x80, 0x7F}, 1, {0, -32768, 32512}, {}, 3},
      {"s8 stereo", addr::kSndAConvertS8, {0x01, 0xFF}, 2, {256}, {-256}, 2},
      {"mu-law", addr::kSndAConvertMuLaw, {0x00, 0x80, 0xFF, 0x7F}, 1, {-32124, 32124, 0, 0}, {}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Conversion conv;
    const int32_t frames = int32_t(c.left.size());
    const auto got = Convert(c.converter, c.bytes, frames, c.channels, conv);
    EXPECT_EQ(std::vector<int16_t>(got.begin(), got.begin() + frames), c.left);
    if (c.channels == 2) {
      EXPECT_EQ(std::vector<int16_t>(got.begin() + 64, got.begin() + 64 + frames), c.right);
    }
    EXPECT_EQ(conv.queries, 1);
    ASSERT_EQ(conv.notified.size(), 1u);
    // The notification carries the input bytes used and then the frames: three mono 8-bit samples
    // report 3 and 3, one 16-bit stereo frame reports 4 and 1.
    EXPECT_EQ(conv.notified[0], std::make_pair(c.bytes_reported, frames));
    EXPECT_EQ(S(conv.info + audio_a_core::sound_info::kBlockSamples), frames);
    EXPECT_EQ(W(conv.info + audio_a_core::sound_info::kDecodeState), uint32_t(audio_a_core::sound_info::kBlockFinished));
  }
}

// As many frames as the input holds, the room allows and the region has left from the position.
TEST_F(ConvertersTest, ConvertsWithinTheInputTheRoomAndTheRegion) {
  struct Case {
    int32_t frames, capacity, pos, room, converted;
  };
  // The input byte converts to 0x7F00, which is not zero, so counting nonzero output samples below
  // counts the frames written.
  const std::vector<uint8_t> input(64, 0x7F);
  // The smallest limit wins: ten frames at position 60 of 64 convert four, and a room of 3
  // converts three. A position at the end, past it or below zero converts nothing, as does a frame
  // count of zero or less.
  for (const Case& c : {Case{10, 64, 0, 100, 10}, Case{10, 64, 60, 100, 4}, Case{10, 64, 0, 3, 3},
                        Case{10, 64, 64, 100, 0}, Case{10, 64, 70, 100, 0}, Case{10, 64, -2, 100, 0},
                        Case{0, 64, 0, 100, 0}, Case{-5, 64, 0, 100, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.frames << " frames at " << c.pos);
    Conversion conv;
    const auto got = Convert(addr::kSndAConvertS8, input, c.frames, 2, conv, c.capacity, c.pos, c.room);
    // A conversion of no frames still notifies once, with zero bytes and zero frames.
    ASSERT_EQ(conv.notified.size(), 1u);
    EXPECT_EQ(conv.notified[0], std::make_pair(2 * c.converted, c.converted));
    int32_t written = 0;
    // This looks at the left plane alone, which fills the first `capacity` entries of the result.
    for (int32_t i = 0; i < c.capacity; ++i) written += got[size_t(i)] != 0;
    EXPECT_EQ(written, c.converted);
    // Nothing lands in the gap between the planes.
    EXPECT_EQ(Samples(conv.out + 2 * uint32_t(c.capacity), 8), std::vector<int16_t>(8, 0));
  }
}

TEST_F(ConvertersTest, WaitsWhileTheBlockRequestIsBusy) {
  Conversion conv;
  conv.info = Info();
  rex::Store8(base(), conv.info + audio_a_core::sound_info::kChannels, 1);
  SetUpConversion(conv, Bytes({1, 2}), 1, 8, 8, 0, 8);
  const uint32_t request = Alloc(64);
  rex::Store32(base(), conv.info + audio_a_core::sound_info::kDecoder, request);
  // A nonzero answer here stands for a request still in progress. The converter must then return
  // before it asks for room, leaving the state at kInputReady so that a later call can start
  // again.
  auto& field = FakeAt(sound_b_processing::addr::kSndBField12).Returns(2);
  Run(addr::kSndAConvertBe16, {conv.info});
  EXPECT_EQ(field.count(), 1u);
  EXPECT_EQ(field.calls()[0].r3, request);
  EXPECT_EQ(conv.queries, 0);
  EXPECT_TRUE(conv.notified.empty());
  EXPECT_EQ(W(conv.info + audio_a_core::sound_info::kDecodeState), uint32_t(audio_a_core::sound_info::kInputReady));
  field.Returns(0);
  // The same description is run again without a new setup, which shows that the busy call consumed
  // nothing.
  Run(addr::kSndAConvertBe16, {conv.info});
  EXPECT_EQ(Samples(conv.out, 1)[0], 0x0102);
  EXPECT_EQ(W(conv.info + audio_a_core::sound_info::kDecodeState), uint32_t(audio_a_core::sound_info::kBlockFinished));
  // A call that finds a conversion reported but not yet notified only notifies.
  rex::Store32(base(), conv.info + audio_a_core::sound_info::kDecodeState, uint32_t(audio_a_core::sound_info::kDecoding));
  // The query count stays at 1 while the notifications rise to 2, so the samples are not converted
  // a second time.
  Run(addr::kSndAConvertBe16, {conv.info});
  EXPECT_EQ(conv.queries, 1);
  EXPECT_EQ(conv.notified.size(), 2u);
}

TEST_F(ConvertersTest, DecodeStepsChooseByTheSampleCode) {
  struct Case {
    uint32_t step;
    int16_t code;
    uint32_t converter;  // 0: none
  };
  // An unlisted code is treated differently by each step: chunked code 3 runs no converter, Sun
  // code 9 falls back to the one for code 0, and AIFF takes the 16-bit converter for the codes
  // tried here other than 1.
  const Case cases[] = {
      {addr::kSndAChunkedDecode, 0, addr::kSndAConvertLe16},    {addr::kSndAChunkedDecode, 1, addr::kSndAConvertU8},
      {addr::kSndAChunkedDecode, 2, addr::kSndAConvertLe16Split}, {addr::kSndAChunkedDecode, 3, 0},
      {addr::kSndASunDecode, 0, addr::kSndAConvertLe16},        {addr::kSndASunDecode, 1, addr::kSndAConvertS8},
      {addr::kSndASunDecode, 2, addr::kSndAConvertMuLaw},       {addr::kSndASunDecode, 9, addr::kSndAConvertLe16},
      {addr::kSndAAiffDecode, 1, addr::kSndAConvertS8},         {addr::kSndAAiffDecode, 0, addr::kSndAConvertBe16},
      {addr::kSndAAiffDecode, 2, addr::kSndAConvertBe16},
  };
  const uint32_t converters[] = {addr::kSndAConvertLe16, addr::kSndAConvertLe16Split, addr::kSndAConvertU8,
                                 addr::kSndAConvertS8, addr::kSndAConvertBe16, addr::kSndAConvertMuLaw};
  std::map<uint32_t, rex::testing::Fake*> fakes;
  for (uint32_t a : converters) fakes[a] = &FakeAt(a);
  const uint32_t info = Info();
  std::map<uint32_t, size_t> before;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.step << " code " << c.code);
    rex::Store16(base(), info + audio_a_core::sound_info::kSampleEncoding, uint16_t(c.code));
    // The fakes keep counting across cases, so each case compares against the counts taken just
    // before its run.
    for (auto& [a, f] : fakes) before[a] = f->count();
    Run(c.step, {info});
    // All six fakes are checked, so a step that ran the right converter and a second one as well
    // would fail too.
    for (auto& [a, f] : fakes) EXPECT_EQ(f->count() - before[a], a == c.converter ? 1u : 0u) << std::hex << a;
  }
  // A chunked stream whose code has no converter stalls; the log says why.
  EXPECT_TRUE(Logged(fmt::format("sound library A: description {:08X}: chunked sample code 3 has no converter", info)));
}

// ---- whole files ----

struct Fixtures {
  std::filesystem::path folder;
  bool ok = false;
};
const Fixtures& MadeFixtures() {
  // A static local is initialised once, on first use, so the script runs a single time and the
  // tests share its files. The random number in the folder name keeps runs at the same time apart.
  static const Fixtures f = [] {
    Fixtures x;
    x.folder = std::filesystem::temp_directory_path() / ("corvane_readers_" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(x.folder);
    x.ok = rex::testing::RunCommand(std::string("sh ") + READERS_ORACLES_DIR + "/make_fixtures.sh '" +
                                    x.folder.string() + "'");
    return x;
  }();
  // Made after the fixtures, so it goes first at exit, while their folder's name is still there.
  static const struct Cleanup {
    ~Cleanup() {
      // The overload with an error code does not throw; an exception leaving a destructor would
      // end the process.
      std::error_code ignored;
      std::filesystem::remove_all(f.folder, ignored);
    }
  } cleanup;
  return f;
}
std::vector<uint8_t> FileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  // A file that cannot be opened gives an empty vector, which the callers then see as a difference
  // in size or content.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
uint32_t FileNumber(const std::filesystem::path& p) {
  std::ifstream in(p);
  // The value stays 0 when the file is missing or does not start with a number.
  uint32_t v = 0;
  in >> v;
  return v;
}

class WholeFilesTest : public ConvertersTest {
 protected:
  void SetUp() override {
    ConvertersTest::SetUp();
    // Skipping in SetUp keeps the test body from running, and comes before MadeFixtures so that
    // its script is not started without its tools.
    if (!rex::testing::HasNumpy() || !rex::testing::HasSox()) GTEST_SKIP() << "python3 with numpy, or sox, missing";
    ASSERT_TRUE(MadeFixtures().ok);
  }
  // Opens the file through format recognition and converts all its frames; the planes back to back.
  std::vector<uint8_t> OpenAndConvert(const std::string& name, uint32_t& info) {
    const auto file = FileBytes(MadeFixtures().folder / name);
    const uint32_t data = Bytes(file);
    info = Info();
    const int32_t offset = RunS(addr::kSndAInfoRecognise, {info, data, file.size()});
    EXPECT_GT(offset, 0);
    // The expectation above records the failure but does not stop the function; without this
    // return a refused file would be converted from a meaningless offset and frame count.
    if (offset <= 0) return {};
    const int32_t frames = S(info + audio_a_core::sound_info::kTotalSamples);
    const int32_t channels = B(info + audio_a_core::sound_info::kChannels);
    Conversion c;
    c.info = info;
    // Capacity and plane distance both equal the frame count, so the right plane follows the left
    // directly, in the layout that Planar builds.
    SetUpConversion(c, data + uint32_t(offset), frames, frames, frames, 0, frames);
    Run(addr::kSndAInfoDecodeStep, {info});
    EXPECT_EQ(c.notified.size(), 1u);
    if (c.notified.size() == 1) {
      EXPECT_EQ(c.notified[0].second, frames);
    }
    return Read(c.out, 2 * size_t(frames) * size_t(channels));
  }
  // Interleaved big-endian samples to planes back to back.
  static std::vector<uint8_t> Planar(const std::vector<uint8_t>& interleaved, int channels) {
    if (channels == 1) return interleaved;
    // A stereo frame is four bytes, two per channel. With 12 bytes there are three frames, and the
    // right sample of frame 0 moves from bytes 2 and 3 to bytes 6 and 7.
    const size_t frames = interleaved.size() / 4;
    std::vector<uint8_t> v(interleaved.size());
    for (size_t i = 0; i < frames; ++i) {
      for (int c = 0; c < 2; ++c) {
        v[2 * (c * frames + i)] = interleaved[4 * i + 2 * size_t(c)];
        v[2 * (c * frames + i) + 1] = interleaved[4 * i + 2 * size_t(c) + 1];
      }
    }
    return v;
  }
};

TEST_F(WholeFilesTest, EqualSoxAndFfmpegDecodesAndSoxiHeaders) {
  struct Case {
    const char* stem;
    bool swapped;  // Sun (not WAVE) 16-bit samples are taken low byte first
  };
  for (const Case& c : {Case{"aiff16", false}, Case{"aiff8", false}, Case{"mulaw", false}, Case{"s8", false},
                        Case{"s16", true}, Case{"u8", false}}) {
    for (int channels : {1, 2}) {
      for (const char* ext : {".aiff", ".au", ".wav"}) {
        const std::string name = std::string(c.stem) + "_" + std::to_string(channels) + ext;
        const auto folder = MadeFixtures().folder;
        // Not every combination of encoding, channel count and extension has to exist; absent ones
        // are passed over without a failure.
        if (!std::filesystem::exists(folder / name)) continue;
        SCOPED_TRACE(name);
        uint32_t info = 0;
        auto got = OpenAndConvert(name, info);
        EXPECT_EQ(W(info + audio_a_core::sound_info::kSampleRate), FileNumber(folder / (name + ".rate")));
        EXPECT_EQ(B(info + audio_a_core::sound_info::kChannels), FileNumber(folder / (name + ".channels")));
        EXPECT_EQ(W(info + audio_a_core::sound_info::kTotalSamples), FileNumber(folder / (name + ".frames")));
        EXPECT_EQ(B(info + audio_a_core::sound_info::kBits), FileNumber(folder / (name + ".bits")));
        if (c.swapped && std::string(ext) == ".au") {
          // Writing the bound as i + 1 keeps it correct for an empty result, where size() - 1
          // would wrap to a huge value.
          for (size_t i = 0; i + 1 < got.size(); i += 2) std::swap(got[i], got[i + 1]);
        }
        const auto sox = Planar(FileBytes(folder / (name + ".sox")), channels);
        const auto ffmpeg = Planar(FileBytes(folder / (name + ".ffmpeg")), channels);
        EXPECT_EQ(got.size(), sox.size());
        // Comparing inside EXPECT_TRUE prints just the message on a mismatch, not the contents of
        // both vectors.
        EXPECT_TRUE(got == sox) << "differs from sox";
        EXPECT_TRUE(got == ffmpeg) << "differs from ffmpeg";
      }
    }
  }
}

TEST_F(WholeFilesTest, PagedFilesGiveTheirPayloadBack) {
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    uint32_t info = 0;
    const auto got = OpenAndConvert("paged_" + std::to_string(channels) + ".pgd", info);
    EXPECT_EQ(W(info + audio_a_core::sound_info::kTotalSamples), 65536u);
    EXPECT_EQ(W(info + audio_a_core::sound_info::kSampleRate), 22050u);
    // The raw payload is interleaved, so it is rearranged into planes before the comparison.
    EXPECT_TRUE(got == Planar(FileBytes(MadeFixtures().folder / ("payload_" + std::to_string(channels) + ".raw")),
                              channels));
  }
}

}  // namespace
}  // namespace game::audio_a_platform::testing
