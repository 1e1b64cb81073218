// The block format's header pieces: the fixed cases, headers packed by python3's struct (versions 3
// and 4, with and without a loop, the info chunk at each of its places) cut at every length against a
// guard page, the marker search, and the prediction coefficients against numpy and scipy.
#include <cstdio>
#include <fstream>
#include <string>

#include "formats_test.h"
#include "rex/testing/oracle.h"

namespace game::audio_a_platform::testing {
namespace {


// Checks the separate parsers of the block header by running them at their guest addresses and
// reading their outputs back from guest memory. Inputs end at a guard page, so a parser that reads
// past the length it was given faults instead of passing. Four packed headers cover both versions
// with and without a loop, and the expected result at each cut follows from the offsets of the
// fields. The predictor coefficients are compared with a Python script that repeats the
// calculation in single precision.
class BlockHeaderTest : public FormatsTest {
 protected:
  struct Base {
    int32_t result;
    uint16_t length;
    uint8_t encoding, bits, block_bytes, channels;
    uint32_t rate, samples, samples_per_block;
  };
  // Ten arguments are passed: eight fit in r3 to r10 and the last two go on the stack, hence
  // RunStack. The outputs share one area, with the bit count ahead of the block size although the
  // header stores them the other way round.
  Base ParseBase(uint32_t data, int32_t size) {
    const uint32_t o = Alloc(64);
    Base b{};
    b.result = RunStack(addr::kSndABlockParseBase,
                        {data, uint32_t(size), o, o + 4, o + 5, o + 6, o + 7, o + 8, o + 12, o + 16});
    // The outputs are copied whatever the result was, so they mean something only when result is
    // 0.
    b.length = H(o);
    b.encoding = B(o + 4);
    b.bits = B(o + 5);
    b.block_bytes = B(o + 6);
    b.channels = B(o + 7);
    b.rate = W(o + 8);
    b.samples = W(o + 12);
    b.samples_per_block = W(o + 16);
    return b;
  }
};

// Covers a good 16-byte header, one byte too few, a zero bit count and the end block's marker.
TEST_F(BlockHeaderTest, BaseHeaderFieldsAndRefusals) {
  // Big-endian fields: marker 0x8000, length 0x0020, encoding 3, block size 0x12, 4 bits, 2
  // channels, rate 0xBB80 and 0x00010000 samples.
  const std::vector<uint8_t> header = {0x80, 0x00, 0x00, 0x20, 0x03, 0x12, 0x04, 0x02,
                                       0x00, 0x00, 0xBB, 0x80, 0x00, 0x01, 0x00, 0x00};
  const Base b = ParseBase(GuardedInput(header), 16);
  EXPECT_EQ(b.result, 0);
  // The length field leaves out the marker and itself: 0x20 + 4 = 36.
  EXPECT_EQ(b.length, 36);
  EXPECT_EQ(b.encoding, 3);
  EXPECT_EQ(b.block_bytes, 18);
  EXPECT_EQ(b.bits, 4);
  EXPECT_EQ(b.channels, 2);
  EXPECT_EQ(b.rate, 48000u);
  EXPECT_EQ(b.samples, 65536u);
  // Sixteen of the 18 block bytes at 4 bits a sample give 16 x 8 / 4 = 32.
  EXPECT_EQ(b.samples_per_block, 32u);

  std::vector<uint8_t> no_bits = header;
  no_bits[6] = 0;
  // A bit count of 0 must give 0 samples per block, not a division by zero.
  EXPECT_EQ(ParseBase(GuardedInput(no_bits), 16).samples_per_block, 0u);
  EXPECT_EQ(ParseBase(GuardedInput(std::span(header).first(15)), 15).result, -1);

  std::vector<uint8_t> end_block = header;
  // The marker becomes 0x8001, that of an end block. The base parser refuses it with -2, and the
  // end-length call accepts it but refuses an ordinary header the same way.
  end_block[1] = 0x01;
  EXPECT_EQ(ParseBase(GuardedInput(end_block), 16).result, -2);
  const uint32_t out = Alloc(4);
  EXPECT_EQ(RunS(addr::kSndABlockEndLength, {GuardedInput(end_block), 16, out}), 0);
  EXPECT_EQ(H(out), 0x20 + 4);
  EXPECT_EQ(RunS(addr::kSndABlockEndLength, {GuardedInput(std::span(end_block).first(15)), 15, out}), -1);
  EXPECT_EQ(RunS(addr::kSndABlockEndLength, {GuardedInput(header), 16, out}), -2);
}

// In the second case 0x80 0x00 stands at offset 1 and must not be found, since the search moves
// two bytes at a time.
TEST_F(BlockHeaderTest, MarkerSearchLooksAtEvenOffsetsOnly) {
  struct Case {
    std::vector<uint8_t> bytes;
    int32_t result;
    uint16_t offset;
  } cases[] = {
      {{0x01, 0x02, 0x80, 0x00}, 0, 2},
      {{0x01, 0x80, 0x00, 0x02}, -1, 0},
      {{0x80}, -1, 0},
      {{0x80, 0x00}, 0, 0},
      {{0x00, 0x00, 0x80}, -1, 0},  // a marker cut by the end is not one
  };
  for (const Case& c : cases) {
    const uint32_t out = Alloc(4);
    // The output starts as all ones, so reading 0 after a failed search proves that the search
    // wrote it.
    LayWords(out, {0xFFFFFFFF});
    EXPECT_EQ(RunS(addr::kSndABlockFindMarker, {GuardedInput(c.bytes), uint32_t(c.bytes.size()), out}), c.result);
    EXPECT_EQ(H(out), c.offset);
  }
}

// One packed header and what its pieces must give once enough of it is present.
struct Packed {
  // The format and values are handed to struct.pack; the leading > makes the fields big-endian and
  // unpadded, so each offset is the plain sum of the sizes before it.
  const char* name;
  const char* format;
  const char* values;
  uint8_t version;
  bool loops;
  // Offset of the info chunk. In version 3 with a loop it is 20 bytes of fixed fields plus a
  // 24-byte loop block, 44; version 4 puts 12 more bytes in between, 56.
  uint32_t info_at;
};

// Loop block: value -5, flag, an unread word, second word 7, start 100/200, end 300/400.
// Info chunk: tag, length 20, identifier, level 900, an unread word, positions 10 and -128.
const Packed kHeaders[] = {
    {"v3 loop", ">HHBBBBIIHBB hHHHIIII 4sI16sHHHH",
     "0x8000, 72, 3, 18, 4, 2, 48000, 65536, 500, 3, 0, -5, 1, 0, 7, 100, 200, 300, 400, "
     "b'AINF', 20, b'0123456789abcdef', 900, 0, 10, 65408",
     3, true, 44},
    {"v3 no loop", ">HHBBBBIIHBB hH 4sI16sHHHH 4x",
     "0x8000, 56, 3, 18, 4, 2, 48000, 65536, 500, 3, 0, -5, 0, "
     "b'AINF', 20, b'0123456789abcdef', 900, 0, 10, 65408",
     3, false, 24},
    {"v4 no loop", ">HHBBBBIIHBB 4x HHHH hH 4sI16sHHHH 4x",
     "0x8000, 68, 3, 18, 4, 2, 48000, 65536, 500, 4, 0, 11, 22, 33, 44, -5, 0, "
     "b'AINF', 20, b'0123456789abcdef', 900, 0, 10, 65408",
     4, false, 36},
    {"v4 loop", ">HHBBBBIIHBB 4x HHHH hHHHIIII 4sI16sHHHH",
     "0x8000, 84, 3, 18, 4, 2, 48000, 65536, 500, 4, 0, 11, 22, 33, 44, -5, 1, 0, 7, 100, 200, 300, 400, "
     "b'AINF', 20, b'0123456789abcdef', 900, 0, 10, 65408",
     4, true, 56},
};

// Each parser has its own minimum length, and one byte less must give -1.
TEST_F(BlockHeaderTest, PackedHeadersCutAtEveryLength) {
  for (const Packed& p : kHeaders) {
    SCOPED_TRACE(p.name);
    const std::vector<uint8_t> full = Pack(p.format, p.values);
    ASSERT_FALSE(full.empty()) << "python3 could not pack the header";
    // The info chunk takes 4 + 4 + 16 + 8 = 32 bytes, and the headers without a loop end in 4
    // bytes of padding. Version 3 without a loop is 24 + 32 + 4 = 60, which is also its length
    // field 56 plus 4.
    ASSERT_EQ(full.size(), p.info_at + 32 + (p.loops ? 0u : 4u));
    const bool v4 = p.version == 4;
    for (uint32_t n = 0; n <= full.size(); ++n) {
      SCOPED_TRACE(n);
      const uint32_t data = GuardedInput(std::span(full).first(n));
      const uint32_t o = Alloc(128);
      // The fill pattern shows which outputs a call left alone.
      rex::FillGuest(base(), o, 0xEE, 128);

      // The cutoff occupies bytes 16 and 17, so 18 bytes are enough for it.
      EXPECT_EQ(RunS(addr::kSndABlockParseCutoff, {data, n, o}), n < 18 ? -1 : 0);
      if (n >= 18) {
        EXPECT_EQ(H(o), 500);
      }
      // Version and flags are the single bytes at 18 and 19.
      EXPECT_EQ(RunS(addr::kSndABlockParseVersion, {data, n, o, o + 1}), n < 20 ? -1 : 0);
      if (n >= 20) {
        EXPECT_EQ(B(o), p.version);
      }

      // Version 4 keeps the decoder words at 24 to 31. Version 3 has none, so zeros come back as
      // soon as the version byte can be read.
      const bool words = n >= 20 && (!v4 || n >= 32);
      EXPECT_EQ(RunS(addr::kSndABlockParseDecoderWords, {data, n, o, o + 4}), words ? 0 : -1);
      if (words) {
        // The four words are interleaved: 11, 22, 33, 44 in the header become 11 and 33 in the
        // first output, 22 and 44 in the second.
        EXPECT_EQ(W(o), v4 ? (11u << 16 | 33u) : 0u);
        EXPECT_EQ(W(o + 4), v4 ? (22u << 16 | 44u) : 0u);
      }

      rex::FillGuest(base(), o, 0xEE, 128);
      const int32_t loop = RunStack(addr::kSndABlockParseLoop, {data, n, o, o + 4, o + 6, o + 8, o + 12, o + 16, o + 20});
      // The minimum lies 4 bytes past the end of a full loop block (44 or 56), and it applies to
      // headers without a loop too.
      const bool loop_fits = n >= (v4 ? 60u : 48u);
      // Too little data is reported ahead of a missing loop, so -2 appears only once the minimum
      // is met.
      EXPECT_EQ(loop, !loop_fits ? -1 : p.loops ? 0 : -2);
      EXPECT_EQ(H(o + 4), loop_fits && p.loops ? 1 : 0);  // the flag output is cleared first
      if (loop_fits) {
        // The value before the flag is delivered even when the result is -2.
        EXPECT_EQ(S(o), -5);
      }
      if (loop_fits && p.loops) {
        EXPECT_EQ(H(o + 6), 7);
        EXPECT_EQ(W(o + 8), 100u);
        EXPECT_EQ(W(o + 12), 200u);
        EXPECT_EQ(W(o + 16), 300u);
        EXPECT_EQ(W(o + 20), 400u);
      } else {
        EXPECT_EQ(W(o + 8), 0xEEEEEEEEu);  // untouched
      }

      rex::FillGuest(base(), o, 0xEE, 128);
      const int32_t info = RunS(addr::kSndABlockParseInfoChunk, {data, n, o, o + 4, o + 20, o + 24});
      // The whole chunk must be present, beyond the fixed minimum sizes.
      const bool info_fits = n >= std::max(v4 ? 72u : 60u, p.info_at + 32);
      // In version 3 with a loop the chunk ends at 44 + 32 = 76, past the fixed minimum of 60.
      // Without a loop it ends at 56, so the minimum of 60 decides.
      EXPECT_EQ(info, info_fits ? 0 : -1);
      EXPECT_EQ(W(o), info_fits ? 20u : 0u);
      if (info_fits) {
        EXPECT_EQ(rex::LoadString(base(), o + 4, 16), "0123456789abcdef");
        EXPECT_EQ(H(o + 20), 900);
        EXPECT_EQ(H(o + 24), 10);
        // 65408 is 0xFF80, which is -128 when read as a signed 16-bit value.
        EXPECT_EQ(int16_t(H(o + 26)), -128);
      }
    }
  }
}

TEST_F(BlockHeaderTest, BadMarkerAndShortLengthField) {
  std::vector<uint8_t> h = Pack(kHeaders[0].format, kHeaders[0].values);
  ASSERT_FALSE(h.empty());
  const uint32_t o = Alloc(128);
  std::vector<uint8_t> bad = h;
  bad[0] = 0x7F;
  const uint32_t n = uint32_t(h.size());
  EXPECT_EQ(RunS(addr::kSndABlockParseCutoff, {GuardedInput(bad), n, o}), -2);
  EXPECT_EQ(RunS(addr::kSndABlockParseVersion, {GuardedInput(bad), n, o, o + 1}), -2);
  // A bad marker gives -1 here, while the other three calls give -2.
  EXPECT_EQ(RunS(addr::kSndABlockParseDecoderWords, {GuardedInput(bad), n, o, o + 4}), -1);
  EXPECT_EQ(RunS(addr::kSndABlockParseInfoChunk, {GuardedInput(bad), n, o, o + 4, o + 20, o + 24}), -2);
  std::vector<uint8_t> short_field = h;
  // All the bytes are present, but the header claims only 13 + 4 = 17, one less than the cutoff
  // needs.
  short_field[3] = 13;  // the length field: 13
  EXPECT_EQ(RunS(addr::kSndABlockParseCutoff, {GuardedInput(short_field), n, o}), -1);
  // Now the header claims 47 bytes: enough for the version at 18, one short of the 48 the loop
  // parser wants.
  short_field[3] = 43;
  EXPECT_EQ(RunS(addr::kSndABlockParseVersion, {GuardedInput(short_field), n, o, o + 1}), 0);
  EXPECT_EQ(RunStack(addr::kSndABlockParseLoop, {GuardedInput(short_field), n, o, o + 4, o + 6, o + 8, o + 12, o + 16, o + 20}), -1);
  std::vector<uint8_t> no_tag = h;
  // Byte 44 is the first letter of the info chunk's tag in this header. A wrong tag gives -2, not
  // the -1 of short data.
  no_tag[44] = 'X';
  EXPECT_EQ(RunS(addr::kSndABlockParseInfoChunk, {GuardedInput(no_tag), n, o, o + 4, o + 20, o + 24}), -2);
}

// The same steps in numpy's float32, with the constants this port lays; and scipy's poles of the
// two-pole predictor the constants design (before the coefficients are cut to 1/4096 units, which
// for cutoffs below about rate/1000 moves a pole of the double pair just past 1) for audible cutoffs;
// at 1 Hz single precision already rounds the pole to 1.
constexpr const char* kPredictorScript = R"(
import sys
import numpy as np
from scipy import signal
f = np.float32
ka, kb, k1, k2 = f(2 * np.pi), 2.0, f(8192), f(-4096)
def word(x):
    if np.isnan(x): v = -2**31
    elif x >= 2.0**31: v = 2**31 - 1
    elif x < -2.0**31: v = -2**31
    else: v = int(x)
    v &= 0xFFFF
    return v - 0x10000 if v >= 0x8000 else v
out = open(sys.argv[2], 'w')
for line in open(sys.argv[1]):
    cutoff, rate = map(int, line.split())
    with np.errstate(all='ignore'):
        s = f(np.sqrt(np.float64(kb)))
        b = f(s - f(1.0))
        t = f(f(f(cutoff) * ka) / f(rate))
        a = f(s - f(np.cos(np.float64(t))))
        root = f(np.sqrt(np.float64(f(f(a - b) * f(a + b)))))
        c = f(f(a - root) / b)
        c1, c2 = word(f(c * k1)), word(f(f(c * c) * k2))
    stable = 'na'
    if 20 <= cutoff < rate / 2:
        _, poles, _ = signal.tf2zpk([1.0], [1.0, -2.0 * float(c), float(c) * float(c)])
        stable = 'in' if max(abs(poles)) < 1.0 else 'out'
    out.write(f'{c1} {c2} {stable}\n')
)";

TEST_F(BlockHeaderTest, PredictorCoefficientsEqualNumpyStepByStep) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not installed";
  rex::testing::OracleFiles files;
  std::vector<std::pair<int32_t, int32_t>> cases;
  // The 98 pairs deliberately include cutoffs at and above half the rate, where the result must
  // still match although no filter makes sense there.
  for (int32_t rate : {8000, 11025, 22050, 32000, 44100, 48000, 96000}) {
    for (int32_t cutoff : {0, 1, 50, 100, 500, 1000, 2500, 4000, 7999, 11025, 20000, 23999, 30000, 60000}) {
      cases.push_back({cutoff, rate});
    }
  }
  // A rate of 0 makes the angle infinite and its cosine NaN. The script turns NaN into -2^31,
  // whose low 16 bits are 0, so both coefficients must be 0.
  cases.push_back({500, 0});
  {
    // The inner scope closes both streams, so their contents are on disk before Python opens them.
    std::ofstream script(files.Path("predictor.py"));
    script << kPredictorScript;
    std::ofstream in(files.Path("cases.txt"));
    for (auto [cutoff, rate] : cases) in << cutoff << ' ' << rate << '\n';
  }
  ASSERT_TRUE(rex::testing::RunCommand("/usr/bin/python3 " + files.Path("predictor.py") + " " + files.Path("cases.txt") +
                                       " " + files.Path("numpy.txt")));
  std::ifstream expected(files.Path("numpy.txt"));
  const uint32_t out = Alloc(4);
  int stable_cases = 0;
  for (auto [cutoff, rate] : cases) {
    SCOPED_TRACE(std::to_string(cutoff) + " Hz at " + std::to_string(rate));
    int c1 = 0, c2 = 0;
    std::string stable;
    // The script writes one line per input line, so the results are read in the order of the
    // cases.
    ASSERT_TRUE(expected >> c1 >> c2 >> stable);
    Run(addr::kSndAPredictorCoefficients, {uint32_t(cutoff), uint32_t(rate), out, out + 2});
    EXPECT_EQ(int16_t(H(out)), c1);
    EXPECT_EQ(int16_t(H(out + 2)), c2);
    // Pairs outside the audible range carry "na" and pass here.
    EXPECT_NE(stable, "out");
    stable_cases += stable == "in";
  }
  // Guards against a script that marks nearly everything "na": 56 of the pairs lie between 20 Hz
  // and half the rate.
  EXPECT_GT(stable_cases, 40);
  // The decoder's defaults: cutoff 500 at 44100 samples per second.
  Run(addr::kSndAPredictorCoefficients, {500, 44100, out, out + 2});
  // The script's formula gives c of about 0.895 here, hence roughly 7330 and -3280. The loose
  // bounds hold without relying on the script's output.
  EXPECT_GT(int16_t(H(out)), 6000);
  EXPECT_LT(int16_t(H(out + 2)), -3000);
}

}  // namespace
}  // namespace game::audio_a_platform::testing
