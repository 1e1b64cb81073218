// The header readers of Sun audio, AIFF and the paged format over tables of headers: the fields they
// fill, the headers they refuse (truncations, offsets that do not fit, channel counts and sample sizes
// the converters cannot play), and the detectors and tag search reading no byte past what they need.
#include <gtest/gtest.h>

#include <string>

#include "readers_test.h"

namespace game::audio_a_platform::testing {
namespace {

// Builds headers byte by byte, high byte first, and compares what the readers make of them with
// tables of expected results. Open sets the output fields of a description and runs one format's
// open step, which returns the offset of the sample data, or 0 for a refused header. The table
// tests use a fresh description for each case, so no result carries over. Fields and buffers are
// often filled with a marker value first, which tells an output that was written from one left
// alone. The last test goes through the dispatcher, where -1 means that no format matched.
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
}
// Only the low 16 bits are kept.
void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x >> 8));
  v.push_back(uint8_t(x));
}
void PutTag(std::vector<uint8_t>& v, const char* tag) {
  // Exactly four characters are copied, without a terminator, so the tag must have at least four.
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(tag[i]));
}

class HeaderTablesTest : public ReadersTest {
 protected:
  // Opens `bytes` with the open step at `open` on a fresh description whose output fields are set;
  // returns the result.
  int32_t Open(uint32_t open, const std::vector<uint8_t>& bytes, uint32_t info) {
    // SunHeaders expects these three values back in the job fields. They all differ, so a mixed-up
    // copy would show.
    rex::Store32(base(), info + audio_a_core::sound_info::kOutputBase, 0x40AB0000);
    rex::Store32(base(), info + audio_a_core::sound_info::kRingSamples, 4096);
    rex::Store32(base(), info + audio_a_core::sound_info::kRingSpanSamples, 4200);
    return RunS(open, {info, Bytes(bytes), bytes.size()});
  }
};

// ---- Sun audio ----

std::vector<uint8_t> SunHeader(const char* magic, uint32_t offset, uint32_t size, uint32_t encoding, uint32_t rate,
                               uint32_t channels, size_t total = 24) {
  // The magic is taken by length and not as a string, so a zero byte inside it is copied like the
  // others.
  std::vector<uint8_t> v(magic, magic + 4);
  for (uint32_t w : {offset, size, encoding, rate, channels}) Put32(v, w);
  // A total below 24 cuts the header short, and a larger one pads it with zeros.
  v.resize(total, 0);
  return v;
}

TEST_F(HeaderTablesTest, SunHeaders) {
  const char kAlt[5] = {0x2E, 0x73, 0x64, 0x00, 0};
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    // The offset of the first sample byte, or 0 when the header is refused.
    int32_t result;
    uint32_t frames = 0;
    uint8_t bits = 0, bytes_per_frame = 0;
    int16_t code = 0;
  };
  // Frames are the data size over the bytes per frame: 88200 / 4 = 22050. The size is divided as a
  // signed number, so 0xFFFFFFFF is -1: over 2 it truncates to 0, and over 1 it stays 0xFFFFFFFF.
  // The refused offset 65590 would look valid in 16 bits, as 65590 - 65536 = 54. Channels count by
  // their low byte, so 0x101 is one channel and 256 is none.
  const Case cases[] = {
      {"standard", SunHeader(".snd", 24, 88200, 3, 22050, 2), 24, 22050, 16, 4, 0},
      {"second magic", SunHeader(kAlt, 24, 88200, 3, 22050, 2), 24, 22050, 16, 4, 0},
      {"linear 8-bit", SunHeader(".snd", 24, 1000, 2, 8000, 1), 24, 1000, 8, 1, 1},
      {"linear 16-bit", SunHeader(".snd", 24, 1000, 3, 8000, 1), 24, 500, 16, 2, 0},
      {"mu-law", SunHeader(".snd", 28, 1000, 1, 8000, 2, 28), 28, 500, 8, 2, 2},
      {"unknown size, 16-bit", SunHeader(".snd", 24, 0xFFFFFFFF, 3, 8000, 1), 24, 0, 16, 2, 0},
      {"unknown size, 8-bit mono", SunHeader(".snd", 24, 0xFFFFFFFF, 2, 8000, 1), 24, 0xFFFFFFFF, 8, 1, 1},
      {"unknown size, 8-bit stereo", SunHeader(".snd", 24, 0xFFFFFFFF, 2, 8000, 2), 24, 0, 8, 2, 1},
      {"channels counted by their low byte", SunHeader(".snd", 24, 1000, 2, 8000, 0x101), 24, 1000, 8, 1, 1},
      // Refused:
      {"offset past the bytes held", SunHeader(".snd", 24, 1000, 2, 8000, 1, 20), 0},
      {"offset that narrows to 54", SunHeader(".snd", 65590, 1000, 2, 8000, 1, 65600), 0},
      {"offset that reads negative", SunHeader(".snd", 0x80000000, 1000, 2, 8000, 1), 0},
      {"offset 0", SunHeader(".snd", 0, 1000, 2, 8000, 1), 0},
      {"encoding 27", SunHeader(".snd", 24, 1000, 27, 8000, 1), 0},
      {"no channels", SunHeader(".snd", 24, 1000, 2, 8000, 0), 0},
      {"256 channels", SunHeader(".snd", 24, 1000, 2, 8000, 256), 0},
      {"three channels", SunHeader(".snd", 24, 1000, 2, 8000, 3), 0},
      {"23 bytes", SunHeader(".snd", 8, 1000, 2, 8000, 1, 23), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t info = Info();
    // A marker value, since a code of 0 left over from a cleared field could not be told from one
    // the reader wrote.
    rex::Store16(base(), info + audio_a_core::sound_info::kSampleEncoding, 0x7777);
    EXPECT_EQ(Open(addr::kSndASunOpen, c.bytes, info), c.result);
    // The header counts as read even when it was refused.
    EXPECT_EQ(H(info + audio_a_core::sound_info::kHeaderRead), 1u);
    if (c.result == 0) {
      // A refused header leaves no format behind, so a later decode step finds none to choose by.
      EXPECT_EQ(B(info + audio_a_core::sound_info::kEncoding), 0u);
      EXPECT_EQ(H(info + audio_a_core::sound_info::kFormatCode), 0u);
      continue;
    }
    EXPECT_EQ(B(info + audio_a_core::sound_info::kEncoding), 0xFFu);
    EXPECT_EQ(W(info + audio_a_core::sound_info::kTotalSamples), c.frames);
    EXPECT_EQ(B(info + audio_a_core::sound_info::kBits), c.bits);
    EXPECT_EQ(B(info + audio_a_core::sound_info::kBlockBytes), c.bytes_per_frame);
    EXPECT_EQ(SH(info + audio_a_core::sound_info::kSampleEncoding), c.code);
    EXPECT_EQ(SH(info + audio_a_core::sound_info::kFormatCode), audio_a_core::sound_info::kFormatSun);
    // With one sample per block, a block is one frame, and the block size checked above is the
    // bytes per frame.
    EXPECT_EQ(W(info + audio_a_core::sound_info::kSamplesPerBlock), 1u);
    EXPECT_EQ(W(info + audio_a_core::sound_info::kJobChannels), B(info + audio_a_core::sound_info::kChannels));
    EXPECT_EQ(W(info + audio_a_core::sound_info::kJobBlockBytes), c.bytes_per_frame);
    EXPECT_EQ(W(info + audio_a_core::sound_info::kJobOutputBase), 0x40AB0000u);
    EXPECT_EQ(W(info + audio_a_core::sound_info::kJobRingSamples), 4096u);
    EXPECT_EQ(W(info + audio_a_core::sound_info::kJobRingSpanSamples), 4200u);
  }
}

TEST_F(HeaderTablesTest, SunEntriesReportTheirOutputs) {
  const auto bytes = SunHeader(".snd", 24, 88200, 3, 22050, 2);
  const uint32_t data = Bytes(bytes), outs = Alloc(64);
  // One of the expected outputs is 0, so the buffer starts as 0xEE to show that it was really
  // stored.
  rex::FillGuest(base(), outs, 0xEE, 64);
  // The parser returns the address of the first sample byte, not an offset.
  EXPECT_EQ(Run(addr::kSndASunParseHeader, {data, 24, outs, outs + 4, outs + 8, outs + 12, outs + 16}), data + 24);
  EXPECT_EQ(W(outs), 22050u);
  EXPECT_EQ(W(outs + 4), 2u);
  EXPECT_EQ(W(outs + 8), 16u);
  EXPECT_EQ(W(outs + 12), 22050u);
  EXPECT_EQ(W(outs + 16), 0u);
  // The reader: a header below 24 bytes sets the data offset output to 0 and fails.
  rex::FillGuest(base(), outs, 0xEE, 64);
  // The outputs are packed by width: a halfword at 0, single bytes at 2 to 5, words at 8, 12 and
  // 16, and a halfword at 20. A store that is too wide would spill into a neighbour and fail the
  // checks below.
  EXPECT_EQ(RunStack(addr::kSndASunReadHeader,
                     {data, 20, outs, outs + 2, outs + 3, outs + 4, outs + 5, outs + 8, outs + 12, outs + 16, outs + 20}),
            -1);
  EXPECT_EQ(H(outs), 0u);
  EXPECT_EQ(RunStack(addr::kSndASunReadHeader,
                     {data, 24, outs, outs + 2, outs + 3, outs + 4, outs + 5, outs + 8, outs + 12, outs + 16, outs + 20}),
            0);
  EXPECT_EQ(H(outs), 24u);
  EXPECT_EQ(B(outs + 2), 0xFFu);
  EXPECT_EQ(B(outs + 3), 16u);
  EXPECT_EQ(B(outs + 4), 4u);
  EXPECT_EQ(B(outs + 5), 2u);
  EXPECT_EQ(W(outs + 8), 22050u);
  EXPECT_EQ(W(outs + 12), 22050u);
  EXPECT_EQ(W(outs + 16), 1u);
  EXPECT_EQ(H(outs + 20), 0u);
}

// A paged header: its tag, page count, type, channel bits, data size and rate.
std::vector<uint8_t> Paged(uint8_t pages, uint8_t type, uint8_t channel_bits, uint32_t size, uint16_t rate,
                           size_t total = 44) {
  // The vector has at least 44 bytes while the fields are written, so the stores at 42 and 43 stay
  // in range; the final resize then cuts it to a shorter total. Bytes that are not set hold 0x5A,
  // so a reader that looks in the wrong place does not find zeros.
  std::vector<uint8_t> v(std::max<size_t>(total, 44), 0x5A);
  std::copy_n("PAGE", 4, v.begin());
  v[7] = pages;
  v[8] = type;
  v[9] = channel_bits;
  // The size goes in high byte first: 8000 is 0x1F40 and becomes 00 00 1F 40.
  for (int i = 0; i < 4; ++i) v[12 + i] = uint8_t(size >> (24 - 8 * i));
  v[42] = uint8_t(rate >> 8);
  v[43] = uint8_t(rate);
  v.resize(total);
  return v;
}

// ---- AIFF ----

std::vector<uint8_t> Chunk(const char* tag, const std::vector<uint8_t>& data, uint32_t size = UINT32_MAX) {
  std::vector<uint8_t> v;
  PutTag(v, tag);
  // UINT32_MAX selects the real length, so that value itself cannot be written as a false size.
  Put32(v, size != UINT32_MAX ? size : uint32_t(data.size()));
  v.insert(v.end(), data.begin(), data.end());
  // Chunks start on even offsets. The pad byte is not part of the size field: three data bytes
  // give a size of 3 and a chunk of 12 bytes.
  if (data.size() % 2 == 1) v.push_back(0);
  return v;
}
// The rate is an 80-bit extended float, given by its exponent word and the top 16 bits of its
// mantissa. For 0x400E the exponent is 0x400E - 0x3FFF = 15, which makes the mantissa word 0xAC44
// read as 44100; 0x400D halves that to 22050.
std::vector<uint8_t> Comm(uint32_t channels, uint32_t frames, uint32_t bits, uint16_t e = 0x400E, uint16_t m = 0xAC44,
                          size_t size = 18) {
  std::vector<uint8_t> v;
  Put16(v, channels);
  Put32(v, frames);
  Put16(v, bits);
  Put16(v, e);
  Put16(v, m);
  // The fields above take 12 bytes. The default of 18 adds the rest of the mantissa as zeros, 16
  // gives a chunk that is too short, and 22 a longer one.
  v.resize(size, 0);
  return v;
}
std::vector<uint8_t> Ssnd(uint32_t offset, size_t samples = 8) {
  std::vector<uint8_t> v;
  Put32(v, offset);
  Put32(v, 0);
  // Two words come first, then `offset` bytes to be skipped, then the samples.
  v.resize(8 + offset + samples, 0x11);
  return v;
}
std::vector<uint8_t> Form(std::initializer_list<std::vector<uint8_t>> chunks, int64_t form_size = -1) {
  std::vector<uint8_t> body;
  for (const auto& c : chunks) body.insert(body.end(), c.begin(), c.end());
  std::vector<uint8_t> v;
  PutTag(v, "FORM");
  // The form size counts the AIFF tag and the chunks but not its own eight bytes. The default of
  // -1 lies outside the 32-bit range, so even 0xFFFFFFFF can be passed as a false size.
  Put32(v, form_size >= 0 ? uint32_t(form_size) : uint32_t(4 + body.size()));
  PutTag(v, "AIFF");
  v.insert(v.end(), body.begin(), body.end());
  return v;
}

TEST_F(HeaderTablesTest, AiffHeaders) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t result;
    uint32_t rate = 0, channels = 0, bits = 0, frames = 0;
  };
  const auto standard = Form({Chunk("COMM", Comm(2, 1000, 16)), Chunk("SSND", Ssnd(0))});
  // The result is the offset of the first sample. The standard form gives 12 + (8 + 18) + 8 + 8 =
  // 54, and a named chunk of 12 bytes before it gives 66. With two sound data chunks the first one
  // counts, at 12 + 8 + 8 = 28. A form size of 30 ends the form at byte 38, right after the common
  // chunk, so the sound data behind it is not found. A skip of 65528 puts the samples at 65582,
  // which 16 bits would turn into 46.
  const Case cases[] = {
      {"standard", standard, 54, 44100, 2, 16, 1000},
      {"22050 Hz", Form({Chunk("COMM", Comm(1, 7, 8, 0x400D)), Chunk("SSND", Ssnd(0))}), 54, 22050, 1, 8, 7},
      {"65536 Hz and above read 0", Form({Chunk("COMM", Comm(1, 7, 8, 0x400F)), Chunk("SSND", Ssnd(0))}), 54, 0, 1, 8, 7},
      {"an odd chunk with its pad", Form({Chunk("NAME", {'a', 'b', 'c'}), Chunk("COMM", Comm(1, 7, 16)), Chunk("SSND", Ssnd(0))}),
       66, 44100, 1, 16, 7},
      {"sound data first", Form({Chunk("SSND", Ssnd(4)), Chunk("COMM", Comm(2, 9, 8))}), 32, 44100, 2, 8, 9},
      {"a second sound data chunk", Form({Chunk("SSND", Ssnd(0)), Chunk("SSND", Ssnd(100)), Chunk("COMM", Comm(1, 7, 16))}),
       28, 44100, 1, 16, 7},
      {"a longer common chunk", Form({Chunk("COMM", Comm(1, 7, 16, 0x400E, 0xAC44, 22)), Chunk("SSND", Ssnd(2))}), 60,
       44100, 1, 16, 7},
      // Refused:
      {"24-bit samples", Form({Chunk("COMM", Comm(2, 1000, 24)), Chunk("SSND", Ssnd(0))}), 0},
      {"32-bit samples", Form({Chunk("COMM", Comm(1, 1000, 32)), Chunk("SSND", Ssnd(0))}), 0},
      {"a short common chunk", Form({Chunk("COMM", Comm(1, 7, 16, 0x400E, 0xAC44, 16)), Chunk("SSND", Ssnd(0))}), 0},
      {"no common chunk", Form({Chunk("SSND", Ssnd(0))}), 0},
      {"no sound data", Form({Chunk("COMM", Comm(1, 7, 16))}), 0},
      {"no channels", Form({Chunk("COMM", Comm(0, 7, 16)), Chunk("SSND", Ssnd(0))}), 0},
      {"three channels", Form({Chunk("COMM", Comm(3, 7, 16)), Chunk("SSND", Ssnd(0))}), 0},
      {"256 channels", Form({Chunk("COMM", Comm(256, 7, 16)), Chunk("SSND", Ssnd(0))}), 0},
      {"sound data past the form", Form({Chunk("COMM", Comm(1, 7, 16)), Chunk("SSND", Ssnd(0))}, 30), 0},
      {"a chunk size that would wrap", Form({Chunk("COMM", Comm(1, 7, 16)), Chunk("JUNK", {}, 0xFFFFFFF8), Chunk("SSND", Ssnd(0))}),
       0},
      {"a form size that would wrap", Form({Chunk("JUNK", {}, 0xFFFFFFF0), Chunk("COMM", Comm(1, 7, 16))}, 0xFFFFFFFF), 0},
      {"a data offset past 32767", Form({Chunk("COMM", Comm(1, 7, 16)), Chunk("SSND", Ssnd(40000, 0))}), 0},
      {"a data offset that narrows to a small one", Form({Chunk("COMM", Comm(1, 7, 16)), Chunk("SSND", Ssnd(65536 - 8, 0))}), 0},
      {"AIFF-C", [] {
         auto v = Form({Chunk("COMM", Comm(1, 7, 16)), Chunk("SSND", Ssnd(0))});
         // Byte 11 is the last letter of the form type, so the tag becomes AIFC while the rest
         // stays valid.
         v[11] = 'C';
         return v;
       }(),
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t info = Info();
    rex::Store16(base(), info + audio_a_core::sound_info::kSampleEncoding, 0x7777);
    EXPECT_EQ(Open(addr::kSndAAiffOpen, c.bytes, info), c.result);
    EXPECT_EQ(H(info + audio_a_core::sound_info::kHeaderRead), 1u);
    if (c.result == 0) {
      EXPECT_EQ(H(info + audio_a_core::sound_info::kFormatCode), 0u);
      // A refused header must leave the sample code as it was; the marker shows that.
      EXPECT_EQ(H(info + audio_a_core::sound_info::kSampleEncoding), 0x7777u);
      continue;
    }
    EXPECT_EQ(W(info + audio_a_core::sound_info::kSampleRate), c.rate);
    EXPECT_EQ(B(info + audio_a_core::sound_info::kChannels), c.channels);
    EXPECT_EQ(B(info + audio_a_core::sound_info::kBits), c.bits);
    EXPECT_EQ(W(info + audio_a_core::sound_info::kTotalSamples), c.frames);
    // Two channels of 16 bits make 2 * 16 / 8 = 4 bytes per frame.
    EXPECT_EQ(B(info + audio_a_core::sound_info::kBlockBytes), c.channels * c.bits / 8);
    // The code carries the sample size to the decode step: 1 for 8-bit samples and 0 for 16-bit
    // ones.
    EXPECT_EQ(SH(info + audio_a_core::sound_info::kSampleEncoding), c.bits == 8 ? 1 : 0);
    EXPECT_EQ(SH(info + audio_a_core::sound_info::kFormatCode), audio_a_core::sound_info::kFormatAiff);
  }
}

// Every prefix of a header opens as nothing or as the whole header does, and no reader looks past the
// bytes held: a short AIFF file need not be 4096 bytes long, Sun audio needs its six words, the paged
// format its 44 bytes.
TEST_F(HeaderTablesTest, EveryTruncationOfAHeader) {
  struct Case {
    const char* name;
    uint32_t open;
    std::vector<uint8_t> whole;
    // The length of the shortest prefix that opens.
    size_t needed;
    int32_t result;
  };
  // The needed length can be smaller than the resulting offset. AIFF opens with 12 + 8 + 18 + 8 +
  // 4 = 50 bytes but reports 54, and the paged header opens with 44 and reports 48, so a caller
  // must compare the offset with the bytes it holds.
  const Case cases[] = {
      {"AIFF", addr::kSndAAiffOpen, Form({Chunk("COMM", Comm(2, 1000, 16)), Chunk("SSND", Ssnd(0))}),
       12 + 8 + 18 + 8 + 4, 54},  // up to the sound data's offset word
      {"Sun", addr::kSndASunOpen, SunHeader(".snd", 24, 1000, 3, 8000, 2, 40), 24, 24},
      {"paged", addr::kSndAPagedOpen, Paged(3, 0, 1, 8000, 22050, 60), 44, 48},
  };
  for (const Case& c : cases) {
    for (size_t n = 0; n <= c.whole.size(); ++n) {
      SCOPED_TRACE(::testing::Message() << c.name << " " << n);
      const std::vector<uint8_t> prefix(c.whole.begin(), c.whole.begin() + long(n));
      // The input ends where committed memory ends, so a reader that looks beyond n bytes faults
      // even if its result would have been right.
      EXPECT_EQ(RunS(c.open, {Info(), GuardedInput(prefix), n}), n >= c.needed ? c.result : 0);
    }
  }
}

TEST_F(HeaderTablesTest, AiffParserWritesItsOutputsOnlyWithACommonChunk) {
  const auto only_sound = Form({Chunk("SSND", Ssnd(0))});
  const uint32_t data = Bytes(only_sound), outs = Alloc(16);
  rex::FillGuest(base(), outs, 0xEE, 16);
  // Sound data alone is enough for the parser to return an address, here data + 28. Success
  // therefore does not mean that the outputs were filled, and a caller has to find out separately
  // whether a common chunk was there.
  EXPECT_EQ(Run(addr::kSndAAiffParseHeader, {data, only_sound.size(), outs, outs + 4, outs + 8, outs + 12}),
            data + 12 + 8 + 8);
  EXPECT_EQ(W(outs), 0xEEEEEEEEu);
  const auto both = Form({Chunk("COMM", Comm(2, 1000, 24)), Chunk("SSND", Ssnd(0))});
  const uint32_t data2 = Bytes(both);
  // The parser reads what is there; refusing 24-bit samples is the reader's.
  EXPECT_EQ(Run(addr::kSndAAiffParseHeader, {data2, both.size(), outs, outs + 4, outs + 8, outs + 12}), data2 + 54);
  EXPECT_EQ(W(outs), 44100u);
  EXPECT_EQ(W(outs + 8), 24u);
  // The same bytes that the parser accepted fail here because of their sample size.
  EXPECT_EQ(RunStack(addr::kSndAAiffReadHeader,
                     {data2, both.size(), outs, outs + 2, outs + 3, outs + 4, outs + 5, outs + 8, outs + 12, outs + 14}),
            -1);
}

// ---- the paged format ----

TEST_F(HeaderTablesTest, PagedHeaders) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t result;
    uint32_t channels = 0, frames = 0, rate = 0;
    int16_t code = 0;
  };
  // The low two bits of the channel byte plus one are the channel count, so 0xFC is mono and 0x02
  // is three and refused. The data offset is 16 bytes per page: 3 pages give 48 and 255 give 4080.
  // Frames are the signed size over two bytes per channel, so 8000 / 4 = 2000 in stereo, and
  // 0xFFFFFFFD, which is -3, gives -1 in mono because division truncates toward zero.
  const Case cases[] = {
      // Two channels: a frame is two 16-bit samples.
      {"stereo", Paged(3, 0, 0x01, 8000, 0xAC44), 48, 2, 2000, 44100, 0},
      {"mono", Paged(3, 0, 0xFC, 8000, 0xAC44), 48, 1, 4000, 44100, 0},
      {"type 1", Paged(1, 1, 0x00, 8000, 22050), 16, 1, 4000, 22050, 1},
      {"type 3", Paged(1, 3, 0x00, 8000, 22050), 16, 1, 4000, 22050, 2},
      {"type 7 keeps the code", Paged(1, 7, 0x00, 8000, 22050), 16, 1, 4000, 22050, 0x7777},
      {"255 pages", Paged(255, 0, 0x00, 8000, 22050, 4096), 4080, 1, 4000, 22050, 0},
      {"negative size", Paged(1, 0, 0x00, 0xFFFFFFFD, 22050), 16, 1, uint32_t(-1), 22050, 0},
      // Refused:
      {"no pages", Paged(0, 0, 0x00, 8000, 22050), 0},
      {"four channels", Paged(3, 0, 0xFF, 8000, 22050), 0},
      {"three channels", Paged(3, 0, 0x02, 8000, 22050), 0},
      {"43 bytes", Paged(3, 0, 0x00, 8000, 22050, 43), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t info = Info();
    // Type 7 is expected to leave the sample code alone, which this value makes visible.
    rex::Store16(base(), info + audio_a_core::sound_info::kSampleEncoding, 0x7777);
    EXPECT_EQ(Open(addr::kSndAPagedOpen, c.bytes, info), c.result);
    if (c.result == 0) continue;
    EXPECT_EQ(B(info + audio_a_core::sound_info::kChannels), c.channels);
    EXPECT_EQ(B(info + audio_a_core::sound_info::kBlockBytes), 2 * c.channels);
    EXPECT_EQ(W(info + audio_a_core::sound_info::kTotalSamples), c.frames);
    EXPECT_EQ(W(info + audio_a_core::sound_info::kSampleRate), c.rate);
    EXPECT_EQ(B(info + audio_a_core::sound_info::kBits), 16u);
    EXPECT_EQ(SH(info + audio_a_core::sound_info::kSampleEncoding), c.code);
    EXPECT_EQ(SH(info + audio_a_core::sound_info::kFormatCode), audio_a_core::sound_info::kFormatPaged);
  }
}

// ---- detectors and the tag search ----

TEST_F(HeaderTablesTest, DetectorsReadNoFurtherThanTheirTags) {
  struct Case {
    uint32_t detector;
    std::string bytes;
    uint32_t result;
  };
  // The four size bytes between the two tags do not matter to the chunked and AIFF detectors, so
  // they hold arbitrary values here. A matching first tag alone is not enough for these two.
  const Case cases[] = {
      {addr::kSndAIsSunHeader, ".snd", 1},
      {addr::kSndAIsSunHeader, std::string(".sd\0", 4), 1},
      {addr::kSndAIsSunHeader, ".sn", 0},
      {addr::kSndAIsPagedHeader, "PAGE", 1},
      {addr::kSndAIsPagedHeader, "PAG", 0},
      {addr::kSndAIsChunkedHeader, "RIFF\1\2\3\4WAVE", 1},
      {addr::kSndAIsChunkedHeader, "RIFF", 0},
      {addr::kSndAIsChunkedHeader, "RIFX\1\2\3\4WAVE", 0},
      {addr::kSndAIsAiffHeader, "FORM\1\2\3\4AIFF", 1},
      {addr::kSndAIsAiffHeader, "FORM\1\2\3\4AIF", 0},
      {addr::kSndAIsAiffHeader, "FORM\1\2\3\4AIFC", 0},
      {addr::kSndAIsAiffHeader, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    // A detector gets an address and no length. A tag cut short at the edge of committed memory
    // must still give 0 and not a fault.
    EXPECT_EQ(Run(c.detector, {GuardedInput(c.bytes)}), c.result);
  }
}

TEST_F(HeaderTablesTest, FindChunkedTag) {
  const uint32_t out = Alloc(4);
  struct Case {
    std::string bytes;
    int32_t result;
    uint16_t offset;
  };
  // The first match wins, so two tags in a row give 5 and not 9. Partial tags do not count.
  const Case cases[] = {
      {"RIF", -1, 0},
      {"RIFF", 0, 0},
      {"xxxxxRIFFRIFF", 0, 5},
      {"xRIFxRIFxxRIF", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    // A failed search must also store 0; the marker shows that the output was written.
    rex::Store16(base(), out, 0xEEEE);
    EXPECT_EQ(RunS(addr::kSndAFindChunkedTag, {GuardedInput(c.bytes), c.bytes.size(), out}), c.result);
    EXPECT_EQ(H(out), c.offset);
  }
  // A tag past what the 16-bit offset can hold is not reported as found at a wrong offset.
  std::string far(70000, 'x');
  // Stored in 16 bits, 65540 would become 4, so the search has to report failure instead.
  far.replace(65540, 4, "RIFF");
  EXPECT_EQ(RunS(addr::kSndAFindChunkedTag, {GuardedInput(far), far.size(), out}), -1);
  // 65535 is the largest offset that fits. The tag at 65540 is still in the string, but the search
  // meets this one first.
  far.replace(65535, 4, "RIFF");
  EXPECT_EQ(RunS(addr::kSndAFindChunkedTag, {GuardedInput(far), far.size(), out}), 0);
  EXPECT_EQ(H(out), 65535u);
}

// The dispatcher with the real detectors: a recognised header that its reader refuses is a failed
// open (0), not an unknown file (-1).
TEST_F(HeaderTablesTest, RecognisedButRefusedIsAFailedOpen) {
  // Encoding 27 passes the detector, which looks at the magic, and is refused later by the Sun
  // reader.
  auto sun = SunHeader(".snd", 24, 1000, 27, 8000, 1, 64);
  auto paged = Paged(3, 0, 0, 100, 8000, 64);
  auto unknown = std::vector<uint8_t>(64, 'z');
  EXPECT_EQ(RunS(addr::kSndAInfoRecognise, {Info(), Bytes(sun), sun.size()}), 0);
  // The paged header opens, at 3 * 16 = 48, which shows the same path with a reader that accepts.
  EXPECT_EQ(RunS(addr::kSndAInfoRecognise, {Info(), Bytes(paged), paged.size()}), 48);
  EXPECT_EQ(RunS(addr::kSndAInfoRecognise, {Info(), Bytes(unknown), unknown.size()}), -1);
}

}  // namespace
}  // namespace game::audio_a_platform::testing
