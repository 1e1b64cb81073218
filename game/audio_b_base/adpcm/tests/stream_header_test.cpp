// The ADPCM stream header: the stream parser's results and record, the small parsers' codes, and reads
// that stay inside the given bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <span>
#include <string>
#include <vector>

#include "game/audio_b_base/adpcm_layouts.h"
#include "game/audio_b_base/testing/audio_b_test.h"
#include "rex/testing/oracle.h"

namespace game::audio_b_base {
namespace {

using namespace adpcm;
using Bytes = std::vector<uint8_t>;

void Put(Bytes& b, size_t at, uint32_t v, int n) {
  if (b.size() < at + n) b.resize(at + n);
  for (int i = 0; i < n; ++i) b[at + i] = uint8_t(v >> (8 * (n - 1 - i)));
}

// A header of `size` bytes (at least 20): version, channels and header offset as given, 4-bit blocks of 18 bytes.
Bytes Header(uint32_t version, uint32_t channels, uint32_t hdr, size_t size) {
  Bytes b(size, 0);
  Put(b, 0, 0x8000, 2);
  Put(b, 2, hdr, 2);
  Put(b, 4, 3, 1);
  Put(b, 5, 18, 1);
  Put(b, 6, 4, 1);
  Put(b, 7, channels, 1);
  Put(b, 8, 44100, 4);
  Put(b, 12, 123456, 4);
  Put(b, 16, 500, 2);
  Put(b, 18, version, 1);
  Put(b, 19, 0x5A, 1);
  return b;
}

class AdpcmHeaderTest : public AudioBTest {
 protected:
  uint32_t Parse(const Bytes& b) {
    info_ = Alloc(info::kSize);
    rex::FillGuest(base(), info_, 0xEE, info::kSize);
    return CallR(addr::kSndBParseStreamHeader, {GuardedInput(std::span<const uint8_t>(b)), b.size(), info_});
  }
  uint32_t I8(uint32_t o) const { return rex::Load8(base(), info_ + o); }
  uint32_t I16(uint32_t o) const { return rex::Load16(base(), info_ + o); }
  uint32_t I32(uint32_t o) const { return Word(info_ + o); }
  uint32_t info_ = 0;
};

TEST_F(AdpcmHeaderTest, StreamParseResults) {
  Bytes short_header = Header(3, 2, 16, 20);
  short_header.pop_back();
  EXPECT_EQ(Parse(short_header), 0u);
  Bytes end = Header(3, 2, 16, 20);
  end[1] = 0x01;
  EXPECT_EQ(Parse(end), 0u);
  EXPECT_EQ(Parse(Header(3, 2, 0x1C, 30)), 0u);
  EXPECT_EQ(Parse(Header(3, 2, 15, 40)), 0u);
  EXPECT_EQ(Parse(Header(3, 9, 16, 40)), 0u) << "more than eight channels";
  EXPECT_EQ(Parse(Header(3, 2, 16, 20)), 20u);
  EXPECT_EQ(I8(info::kVersion), 3u);
  EXPECT_EQ(I8(info::kFlags), 0x5Au);
  EXPECT_EQ(I8(info::kType), 3u);
  EXPECT_EQ(I8(info::kChannels), 2u);
  EXPECT_EQ(I32(info::kSampleRate), 44100u);
  EXPECT_EQ(I32(info::kSampleCount), 123456u);
  EXPECT_EQ(I32(info::kSamplesPerBlock), 32u);
  EXPECT_EQ(I16(info::kCutoff), 500u);
  EXPECT_EQ(I16(info::kFirstHistory), 0u);
  EXPECT_EQ(I16(info::kLoopFlag), 0u);
}

TEST_F(AdpcmHeaderTest, LoopBlockOfVersionThree) {
  Bytes b = Header(3, 2, 44, 48);
  Put(b, 20, 0xFFFE, 2);
  Put(b, 22, 1, 2);
  Put(b, 26, 7, 2);
  Put(b, 28, 100, 4);
  Put(b, 32, 200, 4);
  Put(b, 36, 300, 4);
  Put(b, 40, 400, 4);
  EXPECT_EQ(Parse(b), 48u);
  EXPECT_EQ(int32_t(I32(info::kLoopPrefix)), -2);
  EXPECT_EQ(I16(info::kLoopFlag), 1u);
  EXPECT_EQ(I16(info::kLoopMode), 7u);
  EXPECT_EQ(I32(info::kLoopStartValue), 100u);
  EXPECT_EQ(I32(info::kLoopStartOffset), 200u);
  EXPECT_EQ(I32(info::kLoopEndValue), 300u);
  EXPECT_EQ(I32(info::kLoopEndOffset), 400u);
  b.pop_back();
  EXPECT_EQ(Parse(b), 0u);
  // Flag 2: stored, loop words untouched, the parse succeeds.
  b = Header(3, 2, 44, 48);
  Put(b, 22, 2, 2);
  EXPECT_EQ(Parse(b), 48u);
  EXPECT_EQ(I16(info::kLoopFlag), 2u);
  EXPECT_EQ(I32(info::kLoopStartOffset), 0xEEEEEEEEu);
}

TEST_F(AdpcmHeaderTest, HistoryAndAinfOfVersionFour) {
  // Stereo: history at 24..31, loop block at 32, looping, so "AINF" at 56 (32 bytes: up to 88).
  Bytes b = Header(4, 2, 84, 88);
  for (uint32_t c = 0; c < 2; ++c) Put(b, 24 + 4 * c, 0x100 + c, 2), Put(b, 26 + 4 * c, 0x200 + c, 2);
  Put(b, 34, 1, 2);
  Put(b, 44, 0xABCD, 4);
  Put(b, 56, 0x41494E46, 4);
  for (uint32_t i = 0; i < 16; ++i) b[64 + i] = uint8_t(i + 1);
  Put(b, 80, 0x1111, 2);
  Put(b, 84, 0x2222, 2);
  Put(b, 86, 0x3333, 2);
  EXPECT_EQ(Parse(b), 88u);
  EXPECT_EQ(I16(info::kFirstHistory + 2), 0x101u);
  EXPECT_EQ(I16(info::kSecondHistory), 0x200u);
  EXPECT_EQ(I32(info::kLoopStartOffset), 0xABCDu);
  EXPECT_EQ(I8(info::kAinfField + 15), 16u);
  EXPECT_EQ(I16(info::kAinfFirst), 0x1111u);
  EXPECT_EQ(I16(info::kAinfSecond), 0x2222u);
  EXPECT_EQ(I16(info::kAinfThird), 0x3333u);
  // The same chunk cut by the end of the bytes is missing, not read past them.
  b.resize(80);
  Put(b, 2, 76, 2);
  EXPECT_EQ(Parse(b), 80u);
  EXPECT_EQ(I16(info::kAinfFirst), 0xEEEEu);
  // Six channels: history 24..47, loop block at 48.
  Bytes six = Header(4, 6, 72, 76);
  Put(six, 44, 0x600, 2);
  Put(six, 50, 1, 2);
  Put(six, 60, 77, 4);
  EXPECT_EQ(Parse(six), 76u);
  EXPECT_EQ(I16(info::kFirstHistory + 10), 0x600u);
  EXPECT_EQ(I32(info::kLoopStartOffset), 77u);
}

TEST_F(AdpcmHeaderTest, SmallParsers) {
  const uint32_t out = Alloc(64);
  const auto call = [&](uint32_t fn, const Bytes& b, std::initializer_list<uint64_t> outs) {
    std::vector<uint64_t> args = {GuardedInput(std::span<const uint8_t>(b)), b.size()};
    args.insert(args.end(), outs);
    ctx.r3 = 0;
    switch (args.size()) {
      case 3: Call(fn, {args[0], args[1], args[2]}); break;
      case 4: Call(fn, {args[0], args[1], args[2], args[3]}); break;
      default: Call(fn, {args[0], args[1], args[2], args[3], args[4], args[5]}); break;
    }
    return int32_t(uint32_t(Result()));
  };
  // End marker: 0x8001 and a length; the whole marker is length + 4 without sign extension.
  Bytes end(16, 0);
  Put(end, 0, 0x8001, 2);
  Put(end, 2, 0xFFFE, 2);
  EXPECT_EQ(call(addr::kSndBAdpcmParseEndMarker, end, {out}), 0);
  EXPECT_EQ(Word(out), 0x10002u);
  Put(end, 2, 60, 2);
  EXPECT_EQ(call(addr::kSndBAdpcmParseEndMarker, end, {out}), 0);
  EXPECT_EQ(Word(out), 64u);
  EXPECT_EQ(call(addr::kSndBAdpcmParseEndMarker, Bytes(end.begin(), end.begin() + 15), {out}), -1);
  EXPECT_EQ(call(addr::kSndBAdpcmParseEndMarker, Header(3, 2, 16, 20), {out}), -2);
  EXPECT_EQ(Word(out), 0u);
  // Version and flags.
  EXPECT_EQ(call(addr::kSndBAdpcmGetVersionFlags, Header(6, 2, 16, 20), {out, out + 1}), 0);
  EXPECT_EQ(rex::Load8(base(), out), 6u);
  EXPECT_EQ(rex::Load8(base(), out + 1), 0x5Au);
  EXPECT_EQ(call(addr::kSndBAdpcmGetVersionFlags, end, {out, out + 1}), -1);
  // History: version 4 with the header offset below 28 leaves the arrays; past the bytes is refused.
  rex::FillGuest(base(), out, 0x77, 32);
  EXPECT_EQ(call(addr::kSndBAdpcmParseHistory, Header(4, 2, 27, 40), {out, out + 16}), -1);
  EXPECT_EQ(rex::Load16(base(), out), 0x7777u);
  EXPECT_EQ(call(addr::kSndBAdpcmParseHistory, Header(4, 8, 56, 40), {out, out + 16}), -1);
  EXPECT_EQ(call(addr::kSndBAdpcmParseHistory, Header(4, 9, 60, 64), {out, out + 16}), -2);
  EXPECT_EQ(call(addr::kSndBAdpcmParseHistory, Header(3, 2, 16, 20), {out, out + 16}), 0);
  EXPECT_EQ(rex::Load16(base(), out + 2), 0u);
  EXPECT_EQ(rex::Load16(base(), out + 4), 0x7777u);
}

TEST_F(AdpcmHeaderTest, SamplesPerBlock) {
  const struct {
    uint32_t block, bits, want;
  } cases[] = {{18, 4, 32}, {36, 4, 68}, {18, 0, 0}, {200, 4, 396}, {1, 4, 0}, {255, 8, 253}};
  for (const auto& c : cases) {
    Bytes b = Header(3, 1, 16, 20);
    b[5] = uint8_t(c.block);
    b[6] = uint8_t(c.bits);
    ASSERT_EQ(Parse(b), 20u);
    EXPECT_EQ(I32(info::kSamplesPerBlock), c.want) << c.block << "/" << c.bits;
  }
}

Bytes FromHex(const std::string& hex) {
  Bytes b;
  if (hex == "-") return b;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return b;
}

// Random headers from a Python writer (every version kind, channel counts past eight, loop flags 0-2,
// "AINF" where it belongs or cut off, header offsets below, at and past the bytes) against the Python
// model: the stream parser's result and whole record, the end marker and the version check.
TEST_F(AdpcmHeaderTest, ParsersMatchThePythonModel) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 is not installed";
  rex::testing::OracleFiles files;
  ASSERT_TRUE(rex::testing::RunCommand(std::string("/usr/bin/python3 ") + ADPCM_HEADER_ORACLE + " " +
                                       files.folder().string() + " 88 400"));
  std::istringstream lines(files.ReadText("cases.txt"));
  const uint32_t out = Alloc(8);
  uint32_t parsed = 0, cases = 0;
  for (std::string line; std::getline(lines, line); ++cases) {
    std::istringstream fields(line);
    std::string hex, record;
    int32_t result = 0, end_result = 0, version_result = 0;
    uint32_t end_length = 0;
    fields >> hex >> result >> record >> end_result >> end_length >> version_result;
    const Bytes b = FromHex(hex);
    SCOPED_TRACE(hex);
    ASSERT_EQ(Parse(b), uint32_t(result));
    parsed += result != 0;
    EXPECT_EQ(FromHex(record), Bytes(rex::HostPtr(base(), info_), rex::HostPtr(base(), info_) + info::kSize));
    const uint32_t at = GuardedInput(std::span<const uint8_t>(b));
    EXPECT_EQ(int32_t(CallR(addr::kSndBAdpcmParseEndMarker, {at, b.size(), out})), end_result);
    EXPECT_EQ(Word(out), end_length);
    EXPECT_EQ(int32_t(CallR(addr::kSndBAdpcmGetVersionFlags, {at, b.size(), out, out + 1})), version_result);
  }
  EXPECT_EQ(cases, 400u);
  EXPECT_GT(parsed, 40u);
}

}  // namespace
}  // namespace game::audio_b_base
