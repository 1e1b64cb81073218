// Matrixing and the window step against numpy, grouped codes against Python's divmod, the synthesis
// state and the shared tables' references.
#include <cmath>
#include <functional>
#include <random>
#include <sstream>

#include "game/support/testing/oracle.h"
#include "mpeg_test.h"
#include "rex/testing/oracle.h"

namespace game::audio_b_base::mpeg {
namespace {

using game::support::testing::RunPython;

// Checks the MPEG Layer II back half on guest memory: inputs are laid at guest addresses, the
// routine is called by address, and the results are read back and compared. The numeric tests
// collect one text line per call, send the whole batch to a Python script in one run and compare
// its printed numbers with the guest's, within a tolerance or exactly. The decode tests compare
// runs of the same routine with each other as raw 32-bit words, so a single differing bit counts.
// Every test relies on the fixture having acquired the shared tables first, because the table
// pointers are read from guest memory.
std::vector<double> Numbers(const std::string& text) {
  std::istringstream in(text);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}
// Nine significant digits are enough for a single to survive the trip through decimal text, so the
// script computes from the very values the guest was given.
std::string Join(const std::vector<float>& v) {
  std::ostringstream out;
  out.precision(9);
  for (float x : v) out << x << ' ';
  return out.str();
}

// Holds one reference on the shared tables from the start of each test; the reference-count test
// below starts counting from it.
class SynthesisTest : public MpegTest {
 protected:
  // The base set-up runs first since the acquire call already needs the guest environment it
  // provides.
  void SetUp() override {
    MpegTest::SetUp();
    Call(ba::decoders::kSndBMpegTablesAcquire);
  }
};

// Runs eight vectors of 32 samples through the matrixing and compares all 512 results with the
// direct cosine sum. Two vectors have known answers and are also checked without the script.
TEST_F(SynthesisTest, MatrixingMatchesTheCosineSumsOfNumpy) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "numpy missing";
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-2.0f, 2.0f);
  const uint32_t matrix = rex::Load32(base(), ba::decoders::kMatrixTablePtr);
  ASSERT_EQ(matrix % 32, 0u);
  const uint32_t samples = Alloc(128, 32), slot = Alloc(256, 32);
  std::string input;
  std::vector<std::vector<float>> got;
  for (uint32_t t = 0; t < 8; ++t) {
    std::vector<float> s(32);
    // Vector 0 is all zeros and vector 1 all ones; the other six are random within -2 to 2.
    for (float& x : s) x = t == 0 ? 0.0f : t == 1 ? 1.0f : u(rng);
    for (uint32_t k = 0; k < 32; ++k) rex::StoreF32(base(), samples + 4 * k, s[k]);
    // Fills the slot with a value the transform is not expected to give, so an element the routine
    // leaves unwritten shows up as 99 in the comparison.
    for (uint32_t i = 0; i < 64; ++i) rex::StoreF32(base(), slot + 4 * i, 99.0f);
    Call(ba::decoders::kSndBMpegMatrixing, {samples, matrix, slot});
    std::vector<float> v(64);
    for (uint32_t i = 0; i < 64; ++i) v[i] = rex::LoadF32(base(), slot + 4 * i);
    got.push_back(v);
    input += Join(s) + "\n";
  }
  EXPECT_EQ(got[0], std::vector<float>(64, 0.0f));
  // For i = 48 the angle is (16 + 48) * (2k + 1) * pi / 64 = (2k + 1) * pi, whose cosine is -1 for
  // each k; 32 ones therefore sum to exactly -32.
  EXPECT_EQ(got[1][48], -32.0f);
  const auto want = RunPython(R"(
import sys, numpy as np
i = np.arange(64)[:, None]; k = np.arange(32)[None, :]
n = np.cos((16 + i) * (2 * k + 1) * np.pi / 64)
for line in sys.stdin:
    s = np.array([float(x) for x in line.split()])
    print(' '.join('%.9g' % x for x in n @ s))
)", input);
  ASSERT_TRUE(want.ok);
  const std::vector<double> w = Numbers(want.out);
  // Checked before indexing, since a short reply would make w[t * 64 + i] read past the end.
  ASSERT_EQ(w.size(), 8u * 64);
  for (uint32_t t = 0; t < 8; ++t)
    for (uint32_t i = 0; i < 64; ++i) EXPECT_NEAR(got[t][i], w[t * 64 + i], 1e-6 * 16) << t << ' ' << i;
}

// Feeds 40 rows to one synthesis state and compares the 1280 output samples with a plain model
// that shifts its 1024-element history by 64 per row. The guest keeps a moving ring offset
// instead, so the two agree only if the ring wraps correctly.
TEST_F(SynthesisTest, WindowStepsMatchTheFilterBankOfNumpy) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "numpy missing";
  // Any window: the step must compute the filter bank with whatever window the tables hold.
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> dwin(512);
  for (float& x : dwin) x = u(rng);
  const uint32_t state_area = Alloc(synth::kArea);
  const uint32_t s = CallR3(ba::decoders::kSndBMpegSynthStateCreate, {state_area, synth::kArea});
  ASSERT_NE(s, 0u);
  EXPECT_EQ(rex::Load32(base(), s + synth::kRingOffset), 64u);
  const uint32_t window = Alloc(2048, 32);
  for (uint32_t i = 0; i < 512; ++i) rex::StoreF32(base(), window + 4 * i, dwin[i]);
  // Replaces the window pointer in the finished state, so this state uses the random window while
  // the shared table stays untouched. It has to come after the creation and before the first step.
  rex::Store32(base(), s + synth::kWindowTable, window);
  const uint32_t row = Alloc(128, 32), out = Alloc(128);
  // The window is the first input line and each row adds one more; the script tells them apart by
  // that order alone.
  std::string input = Join(dwin) + "\n";
  std::vector<float> got;
  // Sixteen steps take the offset once round the 1024-element ring, so 40 steps wrap it more than
  // twice and old slots are overwritten and reused.
  for (uint32_t step = 0; step < 40; ++step) {
    std::vector<float> x(32);
    for (float& v : x) v = u(rng);
    for (uint32_t k = 0; k < 32; ++k) rex::StoreF32(base(), row + 4 * k, x[k]);
    Call(ba::decoders::kSndBMpegSynthesize, {s, row, 0, out});
    for (uint32_t j = 0; j < 32; ++j) got.push_back(rex::LoadF32(base(), out + 4 * j));
    input += Join(x) + "\n";
  }
  // The offset goes down by 64 a step, modulo 1024: 64 - 2560 = -2496, which masks to 576.
  EXPECT_EQ(rex::Load32(base(), s + synth::kRingOffset), (64 - 40 * 64) & 1023u);
  const auto want = RunPython(R"(
import sys, numpy as np
lines = sys.stdin.read().split('\n')
d = np.array([float(x) for x in lines[0].split()])
i = np.arange(64)[:, None]; k = np.arange(32)[None, :]
n = np.cos((16 + i) * (2 * k + 1) * np.pi / 64)
v = np.zeros(1024)
out = []
for line in lines[1:]:
    if not line.strip(): continue
    s = np.array([float(x) for x in line.split()])
    v = np.concatenate([n @ s, v[:960]])
    u = np.zeros(512)
    for a in range(8):
        for j in range(32):
            u[64 * a + j] = v[128 * a + j]
            u[64 * a + 32 + j] = v[128 * a + 96 + j]
    w = u * d
    out.extend(w.reshape(16, 32).sum(axis=0))
print(' '.join('%.9g' % x for x in out))
)", input);
  ASSERT_TRUE(want.ok);
  const std::vector<double> w = Numbers(want.out);
  ASSERT_EQ(w.size(), got.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], w[i], 2e-5) << i;
}

// Decodes every code of the three grouped classes, 27 + 125 + 729 of them, and recovers the three
// levels from the samples. The first level is the lowest digit in base n: with 3 levels, code 5 =
// 2 + 1 * 3 gives 2, 1, 0.
TEST_F(SynthesisTest, GroupedCodesUngroupForEveryCode) {
  // One subband of each grouped class in the lower-rate table: subband 11 has 3, 5 and 9 levels at
  // allocations 1, 2 and 3. Each code read back as three values (via the requantised samples).
  const uint32_t info = Alloc(64), alloc = Alloc(256), idx = Alloc(768), samples = Alloc(768, 32);
  const uint32_t table = ba::decoders::kClassTables + qclass::kTableLowRate * ba::decoders::kClassTableStride;
  LayWords(info, {1, 1, 24000, 0, 12, 12, table});
  // One index for all subbands means that one scale factor applies throughout, and the
  // requantising can be undone with the same two constants per class.
  for (uint32_t i = 0; i < 192; ++i) rex::Store32(base(), idx + 4 * i, 0);
  std::string got, model_in;
  for (uint32_t a : {1u, 2u, 3u}) {
    const uint32_t e = table + 11 * qclass::kSubbandStride + a * qclass::kSize;
    const uint32_t levels = rex::Load32(base(), e + qclass::kLevels), bits = rex::Load32(base(), e + qclass::kBits);
    // The sample is taken as 2 * (multiplier * level + offset); the doubled constants let the loop
    // below solve it for the level.
    const float m = 2.0f * rex::LoadF32(base(), e + qclass::kMultiplier), o = 2.0f * rex::LoadF32(base(), e + qclass::kOffset);
    rex::Store32(base(), alloc + 4 * 11, a);
    for (uint32_t g = 0; g < levels * levels * levels; ++g) {
      // The code alone in the stream after a zero-allocation prefix of subbands 0..10.
      std::vector<uint8_t> bytes(4, 0);
      // Puts the code at the top of the word, and the next line writes the word high byte first,
      // the order the reader takes bits in. With 5 bits, code 26 becomes 0xD0000000, whose first
      // five bits are 11010.
      const uint32_t v = g << (32 - bits);
      for (uint32_t b = 0; b < 4; ++b) bytes[b] = uint8_t(v >> (24 - 8 * b));
      SetInput(bytes, 64);
      const uint32_t r = CallR3(ba::decoders::kSndBBitReaderCreate, {input_, Alloc(64), reader::kArea});
      Call(ba::decoders::kSndBLayer2DecodeGranule, {r, info, alloc, idx, 0, samples, uint32_t(ba::decoders::kScaleFactorTable)});
      for (uint32_t row = 0; row < 3; ++row) {
        // The three values of a group go to the same subband in three successive rows of 32.
        // Rounding to the nearest integer absorbs the single-precision error of the division.
        const float x = rex::LoadF32(base(), samples + 4 * (row * 32 + 11));
        got += std::to_string(std::lround((x - o) / m)) + ' ';
      }
      model_in += std::to_string(levels) + ' ' + std::to_string(g) + '\n';
    }
  }
  const auto want = RunPython(R"(
import sys
out = []
for line in sys.stdin:
    n, g = map(int, line.split())
    for _ in range(3):
        g, q = divmod(g, n); out.append(q)
print(' '.join(map(str, out)) + ' ')
)", model_in);
  ASSERT_TRUE(want.ok);
  // The script ends its list with a space and print adds the newline, so only the newline is
  // missing from the collected text.
  EXPECT_EQ(got + "\n", want.out);
}

TEST_F(SynthesisTest, AGranuleFollowsItsArraysWhenTheyChangeInPlace) {
  // A frame's arrays decoded in all three parts, changed in place, and a part decoded again: on the
  // thread that decoded them before the change the samples are those of a fresh thread, and differ
  // from the samples before the change.
  std::mt19937 rng(11);
  std::vector<uint8_t> bytes(1024);
  for (uint8_t& b : bytes) b = uint8_t(rng());
  SetInput(bytes, 4096);
  const uint32_t info = Alloc(64), alloc = Alloc(256), idx = Alloc(768), samples = Alloc(768, 32);
  const uint32_t table_b = ba::decoders::kClassTables + qclass::kTableB * ba::decoders::kClassTableStride;
  const uint32_t table_low = ba::decoders::kClassTables + qclass::kTableLowRate * ba::decoders::kClassTableStride;
  const uint32_t other_scales = Alloc(256);
  for (uint32_t i = 0; i < 64; ++i) rex::Store32(base(), other_scales + 4 * i, rex::Load32(base(), ba::decoders::kScaleFactorTable + 4 * i));
  // Entry 20 is one that part 0 really uses: subband 20 is coded and its index is 20 * 7 % 60 =
  // 20. Changing an entry no coded subband selects would leave the samples as they were.
  rex::StoreF32(base(), other_scales + 4 * 20, 0.75f);
  uint32_t scales = ba::decoders::kScaleFactorTable;
  // Restores every array a case may change, the scale-factor pointer included, so the cases do not
  // depend on their order. Subbands 4, 9, 14, 19 and 24 stay uncoded, which leaves gaps between
  // the coded ones.
  const auto lay = [&] {
    LayWords(info, {1, 1, 44100, 0, 30, 30, table_b});
    for (uint32_t sb = 0; sb < 32; ++sb) rex::Store32(base(), alloc + 4 * sb, sb < 27 && sb % 5 != 4 ? 1 + sb % 3 : 0);
    for (uint32_t i = 0; i < 96; ++i) rex::Store32(base(), idx + 4 * i, (i * 7) % 60);
    scales = ba::decoders::kScaleFactorTable;
  };
  // Decodes one part with the given thread's context from the same bytes each time, so two results
  // can differ only through the arrays, the tables or something the thread kept. Returns the three
  // rows of 32 samples as raw words.
  const auto decode = [&](PPCContext& c, uint32_t part) {
    in_pos_ = in_freed_ = 0, in_locked_ = false;  // each decode reads the input afresh
    const uint32_t r = uint32_t(rex::CallGuest(c, base(), ba::decoders::kSndBBitReaderCreate, {input_, Alloc(64), reader::kArea}));
    rex::CallGuest(c, base(), ba::decoders::kSndBLayer2DecodeGranule, {r, info, alloc, idx, part, samples, scales});
    std::vector<uint32_t> words(96);
    for (uint32_t i = 0; i < 96; ++i) words[i] = rex::Load32(base(), samples + 4 * i);
    return words;
  };
  struct Case {
    const char* what;
    uint32_t part;
    std::function<void()> change;
  };
  // Each case names the part whose samples its change must reach. The values differ from those
  // laid before: index 26 goes from 26 * 7 % 60 = 2 to 41, and index 65, subband 1 of part 2, from
  // 35 to 50.
  const Case cases[] = {
      {"an allocation", 0, [&] { rex::Store32(base(), alloc + 4 * 6, 3); }},
      {"a subband that was not coded", 0, [&] { rex::Store32(base(), alloc + 4 * 29, 1); }},
      {"a coded subband no longer", 1, [&] { rex::Store32(base(), alloc + 4 * 0, 0); }},
      {"the last coded subband's index", 0, [&] { rex::Store32(base(), idx + 4 * 26, 41); }},
      {"an index of the third part", 2, [&] { rex::Store32(base(), idx + 4 * (64 + 1), 50); }},
      {"the subband limit", 0, [&] { rex::Store32(base(), info + info::kSubbandLimit, 20); }},
      {"the class table", 1, [&] { rex::Store32(base(), info + info::kClassTable, table_low); }},
      {"the scale-factor table", 0, [&] { scales = other_scales; }},
  };
  for (const Case& c : cases) {
    lay();
    std::vector<uint32_t> before;
    // All three parts are decoded before the change, so whatever the thread keeps from a frame is
    // filled for each of them; only the part under test is compared.
    for (uint32_t part : {0u, 1u, 2u}) {
      const auto words = decode(ctx, part);
      if (part == c.part) before = words;
    }
    c.change();
    const std::vector<uint32_t> warm = decode(ctx, c.part);
    std::vector<uint32_t> fresh;
    // The new thread has decoded nothing before, so its result serves as the reference. The join
    // comes before the comparison because the thread writes into a local variable.
    OnHostThread([&](PPCContext& t) { fresh = decode(t, c.part); }).join();
    // Shows that the change matters at all; without it, a decode that ignored the change could
    // match a reference that did not depend on it either.
    EXPECT_NE(warm, before) << c.what;
    EXPECT_EQ(warm, fresh) << c.what;
  }
}

TEST_F(SynthesisTest, SamplesOverTheIndicesDecodeAlikeThroughOneWindowOrTwo) {
  // The samples and the index array share physical memory: a subband's second-row samples land on
  // indices that a later subband reads. Seen through two windows that is still the same memory, so
  // the samples and the indices end as they do through one window.
  std::mt19937 rng(5);
  std::vector<uint8_t> bytes(1024);
  for (uint8_t& b : bytes) b = uint8_t(rng());
  SetInput(bytes, 4096);
  const uint32_t info = Alloc(64), alloc = Alloc(256);
  LayWords(info, {1, 1, 44100, 0, 30, 30, ba::decoders::kClassTables + qclass::kTableB * ba::decoders::kClassTableStride});
  for (uint32_t sb = 0; sb < 32; ++sb) rex::Store32(base(), alloc + 4 * sb, sb < 27 ? 1 + sb % 3 : 0);
  // Keeps the low 29 bits, the physical address, and swaps the top bits for the other window, so
  // both addresses name the same bytes while comparing as far apart.
  const uint32_t area = AllocPhysical(0x10000, 0xA0000000u), alias = 0xE0000000u | (area & 0x1FFFFFFFu);
  ASSERT_TRUE(memory().LookupHeap(alias)->AllocFixed(alias, 0x10000, 0,
                                                     rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                                                     rex::memory::kProtectRead | rex::memory::kProtectWrite));
  // Row 1 of the samples starts at byte 128, which is index (128 - 64) / 4 = 16. Subband 0's
  // second-row sample thus replaces the index that subband 16 reads later in the same call.
  constexpr uint32_t kIndices = 64;  // the indices' offset in the area, behind the first 16 samples
  // Lays the area afresh through the first window, since the previous decode overwrote part of the
  // indices, then decodes through the given addresses. The 112 words returned cover the samples
  // and the whole index array behind them.
  const auto decode = [&](uint32_t samples, uint32_t idx) {
    in_pos_ = in_freed_ = 0, in_locked_ = false;
    rex::FillGuest(base(), area, 0, 0x400);
    for (uint32_t i = 0; i < 96; ++i) rex::Store32(base(), area + kIndices + 4 * i, (i * 7) % 60);
    const uint32_t r = CallR3(ba::decoders::kSndBBitReaderCreate, {input_, Alloc(64), reader::kArea});
    Call(ba::decoders::kSndBLayer2DecodeGranule, {r, info, alloc, idx, 0, samples, uint32_t(ba::decoders::kScaleFactorTable)});
    std::vector<uint32_t> words(kIndices / 4 + 96);
    for (uint32_t i = 0; i < words.size(); ++i) words[i] = rex::Load32(base(), area + 4 * i);
    return words;
  };
  const std::vector<uint32_t> one_window = decode(area, area + kIndices);
  // One operand at a time goes through the second window, so the overlap must be honoured
  // whichever of the two has the different address.
  EXPECT_EQ(decode(alias, area + kIndices), one_window);
  EXPECT_EQ(decode(area, alias + kIndices), one_window);
  // The overlap changes the samples: indices elsewhere give others.
  const uint32_t apart = Alloc(768);
  for (uint32_t i = 0; i < 96; ++i) rex::Store32(base(), apart + 4 * i, (i * 7) % 60);
  // The area is laid the same way here too, so the only difference is that the indices read are
  // out of the samples' reach.
  EXPECT_NE(decode(area, apart), one_window);
}

TEST_F(SynthesisTest, BuiltWindowIsSymmetricAboutItsCentreAndOnTheSixteenBitGrid) {
  // Odd about tap 256 except at the multiples of 64, where it is even; every tap a multiple of 2^-16
  // as far as 9 decimals and single precision show; the centre tap the largest. The symmetry also
  // holds the taps that meet only V's zero element, which no decoded output can check.
  const uint32_t window = rex::Load32(base(), ba::decoders::kWindowTablePtr);
  std::vector<double> w(512);
  for (uint32_t i = 0; i < 512; ++i) w[i] = rex::LoadF32(base(), window + 4 * i);
  EXPECT_EQ(w[0], 0.0);
  // The centre tap is 75038 / 65536, a point of the grid tested below.
  EXPECT_NEAR(w[256], 1.144989014, 1e-7);
  // Starts at 1 because tap 0 has no partner at 512 - i; it is checked on its own above. Tap 256
  // is its own partner and passes as one of the even multiples of 64.
  for (uint32_t i = 1; i < 512; ++i) {
    EXPECT_EQ(w[i], i % 64 == 0 ? w[512 - i] : -w[512 - i]) << i;
    EXPECT_NEAR(w[i] * 65536.0, std::round(w[i] * 65536.0), 1e-4) << i;
    EXPECT_LE(std::abs(w[i]), w[256]) << i;
  }
}

// Follows the user count from 1 up to 2, down to 0 and back up, and checks that the set-up and
// build counts drop with the last user.
TEST_F(SynthesisTest, SharedTablesAreCountedAndBuiltOnce) {
  // SetUp took one reference.
  const uint32_t window = rex::Load32(base(), ba::decoders::kWindowTablePtr), matrix = rex::Load32(base(), ba::decoders::kMatrixTablePtr);
  EXPECT_EQ(window % 32, 0u);
  // Row 1, column 3 of a matrix with 32 columns: (16 + 1) * (2 * 3 + 1) = 17 * 7, over 64.
  EXPECT_FLOAT_EQ(rex::LoadF32(base(), matrix + 4 * (1 * 32 + 3)), float(std::cos(17.0 * 7.0 * M_PI / 64.0)));
  Call(ba::decoders::kSndBMpegTablesAcquire);
  EXPECT_EQ(rex::Load32(base(), ba::decoders::kTableUsers), 2u);
  Call(ba::decoders::kSndBMpegTablesRelease);
  EXPECT_EQ(rex::Load32(base(), ba::decoders::kTableUsers), 1u);
  Call(ba::decoders::kSndBMpegTablesRelease);
  EXPECT_EQ(rex::Load32(base(), ba::decoders::kTableUsers), 0u);
  EXPECT_EQ(rex::Load32(base(), ba::decoders::kTableSetUps), 0u);
  EXPECT_EQ(rex::Load32(base(), ba::decoders::kTableBuilds), 0u);
  Call(ba::decoders::kSndBMpegTablesRelease);
  EXPECT_EQ(rex::Load32(base(), ba::decoders::kTableUsers), 0u) << "an unmatched release changes nothing";
  Call(ba::decoders::kSndBMpegTablesAcquire);
  EXPECT_EQ(rex::Load32(base(), ba::decoders::kWindowTablePtr), window) << "the built tables stay where they are";
  EXPECT_EQ(rex::Load32(base(), ba::decoders::kMatrixTablePtr), matrix);
  // Read again after the count went through 0, so the contents as well as the address must hold
  // after the new acquire.
  EXPECT_FLOAT_EQ(rex::LoadF32(base(), matrix + 4 * (1 * 32 + 3)), float(std::cos(17.0 * 7.0 * M_PI / 64.0)));
  // The size passed decides, not the memory behind it: 4124 bytes are there, but a stated 4123 is
  // refused with 0.
  EXPECT_EQ(CallR3(ba::decoders::kSndBMpegSynthStateCreate, {Alloc(4124), 4123}), 0u);
}

}  // namespace
}  // namespace game::audio_b_base::mpeg
