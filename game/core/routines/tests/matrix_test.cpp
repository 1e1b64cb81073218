// Matrices, sine and cosine and the floating-point utilities, against a double-precision reference
// and the exact cases where the single-precision steps must come out bit for bit.
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "core_test.h"
#include "game/core/matrix_host.h"

namespace game::core::testing {
namespace {

using Mat = std::array<float, 16>;

// A float word for the bit-for-bit checks of the host forms: a third of them a negative zero, a
// subnormal, an infinity, or a NaN where `nan` (1.0 otherwise); with `extremes` a sixth more far
// below one or far above it; the rest uniform in ±`range`.
uint32_t AwkwardFloatWord(std::mt19937& rng, bool nan, bool extremes, float range) {
  const uint32_t pick = rng() % 12;
  switch (pick) {
    case 0: return 0x80000000u;
    case 1: return 0x00000001u + (rng() & 0x7FFFFF);
    case 2: return 0x7F800000u | (rng() & 0x80000000u);
    case 3: return nan ? 0x7FC00000u | (rng() & 0x3FFFFF) : 0x3F800000u;
    default: break;
  }
  if (extremes && pick == 4) return std::bit_cast<uint32_t>(std::uniform_real_distribution<float>(-1e-18f, 1e-18f)(rng));
  if (extremes && pick == 5) return std::bit_cast<uint32_t>(std::uniform_real_distribution<float>(-3e7f, 3e7f)(rng));
  return std::bit_cast<uint32_t>(std::uniform_real_distribution<float>(-range, range)(rng));
}

// One scalar step of the four-wide product as the vector unit takes it: of two NaN operands the left
// one's comes out, quieted.
float Quieted(float v) { return std::bit_cast<float>(std::bit_cast<uint32_t>(v) | 0x00400000u); }
float Times(float x, float y) { return std::isnan(x) ? Quieted(x) : std::isnan(y) ? Quieted(y) : x * y; }
float Plus(float x, float y) { return std::isnan(x) ? Quieted(x) : std::isnan(y) ? Quieted(y) : x + y; }

class MatrixTest : public CoreTest {
 protected:
  uint32_t LayMat(const Mat& m) {
    const uint32_t a = Alloc(64);
    for (int k = 0; k < 16; ++k) rex::StoreF32(base(), a + 4 * k, m[k]);
    return a;
  }
  Mat ReadMat(uint32_t a) {
    Mat m;
    for (int k = 0; k < 16; ++k) m[k] = rex::LoadF32(base(), a + 4 * k);
    return m;
  }
  uint32_t LayVec(float x, float y, float z) {
    const uint32_t a = Alloc(12);
    rex::StoreF32(base(), a, x);
    rex::StoreF32(base(), a + 4, y);
    rex::StoreF32(base(), a + 8, z);
    return a;
  }
  std::array<float, 3> ReadVec(uint32_t a) {
    return {rex::LoadF32(base(), a), rex::LoadF32(base(), a + 4), rex::LoadF32(base(), a + 8)};
  }
  Mat RandomMat(std::mt19937& rng, float range = 10.0f) {
    std::uniform_real_distribution<float> d(-range, range);
    Mat m;
    for (float& e : m) e = d(rng);
    return m;
  }
  std::pair<float, float> SinCos(float angle) {
    const uint32_t out = Alloc(8);
    ctx.f1 = angle;
    Call(addr::kSinCos, {0, out, out + 4});
    return {rex::LoadF32(base(), out), rex::LoadF32(base(), out + 4)};
  }
  void CallWithFloats(uint32_t address, uint32_t m, std::initializer_list<double> floats) {
    int k = 1;
    for (double f : floats) ctx.fpr(k++) = f;
    Call(address, {m});
  }
  static Mat Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }
};

// Reference product in double precision.
std::array<double, 16> RefMul(const Mat& a, const Mat& b) {
  std::array<double, 16> d{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) d[4 * i + j] += double(a[4 * i + k]) * double(b[4 * k + j]);
  return d;
}

TEST_F(MatrixTest, MultiplyMatchesDoubleReferenceAndAllowsAliasing) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 200; ++trial) {
    const Mat a = RandomMat(rng), b = RandomMat(rng);
    const auto ref = RefMul(a, b);
    const uint32_t ma = LayMat(a), mb = LayMat(b), dst = Alloc(64);
    Call(addr::kMat4Multiply, {dst, ma, mb});
    const Mat got = ReadMat(dst);
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(got[k], ref[k], 1e-4 * (1 + std::fabs(ref[k]))) << k;
    Call(addr::kMat4Multiply, {ma, ma, mb});  // dst = a
    EXPECT_EQ(ReadMat(ma), got);
    const uint32_t ma2 = LayMat(a);
    Call(addr::kMat4Multiply, {mb, ma2, mb});  // dst = b
    EXPECT_EQ(ReadMat(mb), got);
  }
  // Squaring in place equals squaring into a separate matrix.
  const Mat a = RandomMat(rng);
  const uint32_t m = LayMat(a), m2 = LayMat(a), dst = Alloc(64);
  Call(addr::kMat4Multiply, {dst, m, m2});
  Call(addr::kMat4Multiply, {m, m, m});
  EXPECT_EQ(ReadMat(m), ReadMat(dst));
}

TEST_F(MatrixTest, MultiplySumsRoundedProductsInOrderAndFlushesSubnormals) {
  // Row 0 of a times column 0 of b gives products 1, 2^-24, 2^-24 and -1: summed left to right with a
  // rounding after each addition, 1 + 2^-24 rounds back to 1 and the result is 0, where a fused or
  // reordered sum would give 2^-23.
  Mat a{}, b{};
  a[0] = 1.0f; a[1] = 1.0f; a[2] = 1.0f; a[3] = -1.0f;
  b[0] = 1.0f; b[4] = 0x1p-24f; b[8] = 0x1p-24f; b[12] = 1.0f;
  // Row 2: a subnormal input lane counts as zero, so [2][1] = 1 · 2^-140 is 0, not the subnormal.
  a[8] = 1.0f;
  b[1] = 0x1p-140f;
  // Row 3: 2^-70 · 2^-70 = 2^-140 is a subnormal product, flushed to 0.
  a[12] = 0x1p-70f;
  b[2] = 0x1p-70f;
  const uint32_t dst = Alloc(64);
  Call(addr::kMat4Multiply, {dst, LayMat(a), LayMat(b)});
  const Mat d = ReadMat(dst);
  EXPECT_EQ(std::bit_cast<uint32_t>(d[0]), 0u);
  EXPECT_EQ(std::bit_cast<uint32_t>(d[9]), 0u);
  EXPECT_EQ(std::bit_cast<uint32_t>(d[14]), 0u);
}

// Products of matrices whose elements are zeros or lie in a range where no step can meet a
// subnormal value (magnitudes 2^-30 up to 2^31), a few of them spoiled by a subnormal, a tiny or a
// huge value, an infinity or a NaN, against the product taken one scalar step at a time with every
// input and result flushed.
TEST_F(MatrixTest, ProductsInAndJustOutsideTheNormalRangeAreTheFlushedScalarSteps) {
  auto flush = [](float v) { return (std::bit_cast<uint32_t>(v) & 0x7F800000u) == 0 ? std::copysign(0.0f, v) : v; };
  std::mt19937 rng(57);
  auto sign = [&] { return (rng() & 1) ? -1.0f : 1.0f; };
  auto power = [&](int lo, int hi) {
    return sign() * std::ldexp(std::uniform_real_distribution<float>(1.0f, 2.0f)(rng), lo + int(rng() % uint32_t(hi - lo)));
  };
  auto spoiled = [&]() -> float {
    switch (rng() % 5) {
      case 0: return std::bit_cast<float>(uint32_t(0x00000001u + (rng() & 0x7FFFFF))) * sign();  // subnormal
      case 1: return power(-126, -31);
      case 2: return power(31, 64);
      case 3: return sign() * INFINITY;
      default: return std::bit_cast<float>(uint32_t(0x7FC00000u | (rng() & 0x3FFFFF)));
    }
  };
  int rounds_flushed = 0;
  for (int round = 0; round < 4000; ++round) {
    Mat a, b;
    for (Mat* m : {&a, &b}) {
      for (float& e : *m) e = rng() % 4 == 0 ? sign() * 0.0f : power(-30, 31);
      for (uint32_t n = rng() % 3; n-- > 0;) (*m)[rng() % 16] = spoiled();
    }
    const Mat4 got = Product(a, b);
    bool flushed = false;
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        float want = flush(flush(a[4 * i]) * flush(b[j])), plain = a[4 * i] * b[j];
        for (int k = 1; k < 4; ++k) {
          want = flush(want + flush(flush(a[4 * i + k]) * flush(b[4 * k + j])));
          plain = plain + a[4 * i + k] * b[4 * k + j];
        }
        if (std::isnan(want)) {
          ASSERT_TRUE(std::isnan(got[4 * i + j])) << round;
          continue;
        }
        flushed |= std::bit_cast<uint32_t>(plain) != std::bit_cast<uint32_t>(want);
        ASSERT_EQ(std::bit_cast<uint32_t>(got[4 * i + j]), std::bit_cast<uint32_t>(want)) << round << " " << i << j;
      }
    }
    rounds_flushed += flushed;
  }
  EXPECT_GT(rounds_flushed, 100);  // the cases reach the flushes
}

// Products by the identity, and by matrices one word away from it, of matrices with zeros of both
// signs, infinities, NaNs and values too small to stay normal among their elements: bit for bit the
// product taken one scalar step at a time with every input and result flushed.
TEST_F(MatrixTest, ProductsByTheIdentityAreTheFlushedScalarSteps) {
  auto flush = [](float v) { return (std::bit_cast<uint32_t>(v) & 0x7F800000u) == 0 ? std::copysign(0.0f, v) : v; };
  std::mt19937 rng(58);
  const float near_identity[] = {-0.0f, std::nextafter(1.0f, 2.0f), 1e-20f, 2.0f};
  int left_as_it_is = 0;
  for (int round = 0; round < 3000; ++round) {
    Mat a, b{};
    for (float& e : a) {
      const uint32_t pick = rng() % 16;
      e = pick == 0   ? 0.0f
          : pick == 1 ? -0.0f
          : pick == 2 && round % 4 == 0 ? std::bit_cast<float>(AwkwardFloatWord(rng, true, true, 1.0f))
                                        : std::uniform_real_distribution<float>(-100.0f, 100.0f)(rng);
    }
    for (int k = 0; k < 4; ++k) b[5 * k] = 1.0f;
    if (round % 3 == 2) b[rng() % 16] = near_identity[rng() % 4];
    const Mat4 got = Product(a, b);
    bool same = true;
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        float want = flush(Times(flush(a[4 * i]), flush(b[j])));
        for (int k = 1; k < 4; ++k) want = flush(Plus(want, flush(Times(flush(a[4 * i + k]), flush(b[4 * k + j])))));
        ASSERT_EQ(std::bit_cast<uint32_t>(got[4 * i + j]), std::bit_cast<uint32_t>(want)) << round << " " << i << j;
        same &= std::bit_cast<uint32_t>(want) == std::bit_cast<uint32_t>(a[4 * i + j]);
      }
    }
    left_as_it_is += same;
  }
  EXPECT_GT(left_as_it_is, 200);
}

// Which NaN a product gives: of a's element and b's, a's; of the running sum and the next product,
// the sum's; an infinity times zero, the processor's default NaN, which then goes on as the sum's.
TEST_F(MatrixTest, ProductsOfNaNsGiveTheLeftOperandsNaN) {
  const auto nan = [](uint32_t payload) { return std::bit_cast<float>(0x7FC00000u | payload); };
  const float inf = std::numeric_limits<float>::infinity();
  Mat a = Identity(), b = Identity();
  a[0] = nan(0x11);                    // row 0: a's NaN against b's (columns 0 and 1)
  b[0] = nan(0x22), b[1] = nan(0x66);
  a[4] = nan(0x33), a[5] = nan(0x44);  // row 1: two NaNs in one sum
  a[8] = inf, a[9] = nan(0x55);        // row 2: inf x 0 before a NaN (column 2)
  a[12] = 2.0f;                        // row 3: b's NaNs alone
  struct Case {
    int element;
    uint32_t word;
  } cases[] = {{0, 0x7FC00011u}, {1, 0x7FC00011u}, {4, 0x7FC00033u}, {5, 0x7FC00033u}, {8, 0x7FC00022u},
               {9, 0x7FC00066u}, {10, 0xFFC00000u}, {12, 0x7FC00022u}, {13, 0x7FC00066u}};
  const uint32_t pa = LayMat(a), pb = LayMat(b), dst = Alloc(64);
  Call(addr::kMat4Multiply, {dst, pa, pb});
  const Mat d = ReadMat(dst);
  for (const Case& c : cases) {
    EXPECT_EQ(std::bit_cast<uint32_t>(d[c.element]), c.word) << c.element;
    float want = Times(a[4 * (c.element / 4)], b[c.element % 4]);
    for (int k = 1; k < 4; ++k) want = Plus(want, Times(a[4 * (c.element / 4) + k], b[4 * k + c.element % 4]));
    EXPECT_EQ(std::bit_cast<uint32_t>(want), c.word) << c.element << ": the model";
  }
}

TEST_F(MatrixTest, IdentityZeroCopySetTransposeAndScale) {
  std::mt19937 rng(3);
  const Mat a = RandomMat(rng);
  const uint32_t m = LayMat(a), dst = Alloc(64), id = Alloc(64);
  Call(addr::kMat4Identity, {id});
  EXPECT_EQ(ReadMat(id), Identity());
  Call(addr::kMat4Multiply, {dst, id, m});
  EXPECT_EQ(ReadMat(dst), a);
  Call(addr::kMat4Multiply, {dst, m, id});
  EXPECT_EQ(ReadMat(dst), a);
  Call(addr::kMat4Copy, {dst, m});
  EXPECT_EQ(ReadMat(dst), a);
  Call(addr::kMat4Transpose, {dst, dst});
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(ReadMat(dst)[4 * i + j], a[4 * j + i]);
  Call(addr::kMat4Transpose, {dst, dst});
  EXPECT_EQ(ReadMat(dst), a);
  Call(addr::kMat4Zero, {dst});
  EXPECT_EQ(ReadMat(dst), Mat{});

  // Mat4Set: thirteen values in f1-f13, the last three in argument slots 14-16, each narrowed.
  for (int k = 0; k < 13; ++k) ctx.fpr(1 + k) = 0.1 * (k + 1);
  CallSlots(addr::kMat4Set, {dst, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, D(1.4), D(1.5), D(1.6)});
  for (int k = 0; k < 16; ++k) EXPECT_EQ(ReadMat(dst)[k], float(0.1 * (k + 1))) << k;

  Call(addr::kMat4Copy, {dst, m});
  CallWithFloats(addr::kMat4Scale, dst, {2.5});
  for (int k = 0; k < 16; ++k) EXPECT_EQ(ReadMat(dst)[k], a[k] * 2.5f);
}

TEST_F(MatrixTest, ScaleAxesTouchesOnlyTheUpperLeftBlock) {
  Mat a;
  for (int k = 0; k < 16; ++k) a[k] = float(k + 1);
  const uint32_t m = LayMat(a);
  CallWithFloats(addr::kMat4ScaleAxes, m, {2.0, 3.0, 4.0});
  const Mat got = ReadMat(m);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      const float factor = (i < 3 && j < 3) ? float(j + 2) : 1.0f;
      EXPECT_EQ(got[4 * i + j], a[4 * i + j] * factor) << i << "," << j;
    }
  }
}

// The words outside the upper-left block keep their bits (a signalling NaN stays signalling, a
// negative zero negative), and each scaled word is the single product's, NaNs and zeros among them.
TEST_F(MatrixTest, ScaleAxesKeepsTheOtherWordsBitForBit) {
  const uint32_t awkward[] = {0x7F800001u, 0xFFC00123u, 0x80000000u, 0x00000007u, 0x7F800000u, 0x3F800000u, 0xC2C80000u};
  const uint32_t m = Alloc(64);
  for (uint32_t round = 0; round < 7; ++round) {
    uint32_t words[16];
    for (uint32_t k = 0; k < 16; ++k) words[k] = awkward[(k + round) % 7];
    for (uint32_t k = 0; k < 16; ++k) rex::Store32(base(), m + 4 * k, words[k]);
    const float factors[3] = {std::bit_cast<float>(awkward[round]), -0.0f, 2.5f};
    CallWithFloats(addr::kMat4ScaleAxes, m, {factors[0], factors[1], factors[2]});
    for (uint32_t i = 0; i < 4; ++i) {
      for (uint32_t j = 0; j < 4; ++j) {
        const uint32_t k = 4 * i + j;
        const uint32_t want = i < 3 && j < 3 ? std::bit_cast<uint32_t>(Times(std::bit_cast<float>(words[k]), factors[j])) : words[k];
        EXPECT_EQ(rex::Load32(base(), m + 4 * k), want) << round << " " << i << "," << j;
      }
    }
  }
}

TEST_F(MatrixTest, TranslateComposesOnTheRightIncludingRowThree) {
  std::mt19937 rng(5);
  const Mat a = RandomMat(rng);
  const uint32_t m = LayMat(a);
  CallWithFloats(addr::kMat4Translate, m, {1.5, -2.0, 0.25});
  const Mat got = ReadMat(m);
  for (int i = 0; i < 4; ++i) {
    const float t = std::fmaf(a[4 * i + 2], 0.25f, std::fmaf(a[4 * i], 1.5f, a[4 * i + 1] * -2.0f));
    EXPECT_EQ(got[4 * i + 3], t + a[4 * i + 3]) << i;
    for (int j = 0; j < 3; ++j) EXPECT_EQ(got[4 * i + j], a[4 * i + j]);
  }
}

TEST_F(MatrixTest, TranslationAndTransforms) {
  const uint32_t v = LayVec(3.0f, -4.0f, 5.5f), m = Alloc(64), out = Alloc(12);
  Call(addr::kMat4Translation, {m, v});
  const uint32_t origin = LayVec(0, 0, 0);
  Call(addr::kMat4TransformPoint, {m, origin, out});
  EXPECT_EQ(ReadVec(out), (std::array<float, 3>{3.0f, -4.0f, 5.5f}));
  const uint32_t dir = LayVec(0.5f, 0.25f, -1.0f);
  Call(addr::kMat4TransformVector, {m, dir, out});
  EXPECT_EQ(ReadVec(out), (std::array<float, 3>{0.5f, 0.25f, -1.0f}));

  // A general matrix against a double reference; out may equal v.
  std::mt19937 rng(9);
  const Mat a = RandomMat(rng);
  const uint32_t ma = LayMat(a), p = LayVec(1.25f, -0.5f, 2.0f);
  Call(addr::kMat4TransformPoint, {ma, p, p});
  const auto got = ReadVec(p);
  for (int i = 0; i < 3; ++i) {
    const double ref = a[4 * i] * 1.25 + a[4 * i + 1] * -0.5 + a[4 * i + 2] * 2.0 + a[4 * i + 3];
    EXPECT_NEAR(got[i], ref, 1e-5 * (1 + std::fabs(ref)));
  }
}

TEST_F(MatrixTest, BatchTransformsMatchSingleTransformsInPlaceAndForFive) {
  std::mt19937 rng(21);
  const Mat a = RandomMat(rng);
  const uint32_t m = LayMat(a);
  for (bool point : {true, false}) {
    const uint32_t batch = point ? addr::kMat4TransformPoints : addr::kMat4TransformVectors;
    const uint32_t single = point ? addr::kMat4TransformPoint : addr::kMat4TransformVector;
    const uint32_t arr = Alloc(12 * 5), expect = Alloc(12 * 5);
    std::uniform_real_distribution<float> d(-5, 5);
    for (int k = 0; k < 15; ++k) rex::StoreF32(base(), arr + 4 * k, d(rng));
    for (uint32_t k = 0; k < 5; ++k) Call(single, {m, arr + 12 * k, expect + 12 * k});
    const std::string before = ReadBytes(arr, 60);
    Call(batch, {m, arr, arr, 0});
    EXPECT_EQ(ReadBytes(arr, 60), before);
    Call(batch, {m, arr, arr, uint64_t(-3)});  // a negative count transforms nothing
    EXPECT_EQ(ReadBytes(arr, 60), before);
    Call(batch, {m, arr, arr, 5});
    EXPECT_EQ(ReadBytes(arr, 60), ReadBytes(expect, 60));
  }
}

// The array transforms against the single ones, item by item, on random matrices and items with
// zeros, subnormals, infinities and NaNs of several payloads on both sides: each item's words are the
// single transform's, bit for bit.
TEST_F(MatrixTest, ArrayTransformsMakeTheSingleTransformsWordsWithNaNsOnBothSides) {
  std::mt19937 rng(59);
  auto word = [&] { return AwkwardFloatWord(rng, true, true, 50); };
  constexpr uint32_t kCount = 7;
  const uint32_t m = Alloc(64), in = Alloc(12 * kCount), out = Alloc(12 * kCount), one = Alloc(12);
  for (int round = 0; round < 600; ++round) {
    for (uint32_t k = 0; k < 16; ++k) rex::Store32(base(), m + 4 * k, word());
    for (uint32_t k = 0; k < 3 * kCount; ++k) rex::Store32(base(), in + 4 * k, word());
    const bool point = round % 2 == 0;
    Call(point ? addr::kMat4TransformPoints : addr::kMat4TransformVectors, {m, in, out, kCount});
    for (uint32_t item = 0; item < kCount; ++item) {
      Call(point ? addr::kMat4TransformPoint : addr::kMat4TransformVector, {m, in + 12 * item, one});
      for (uint32_t w = 0; w < 3; ++w) {
        ASSERT_EQ(rex::Load32(base(), out + 12 * item + 4 * w), rex::Load32(base(), one + 4 * w)) << round << " " << item << " " << w;
      }
    }
  }
}

// The host forms of the point transform against the routine, point by point, on random matrices and
// points with zeros, subnormals, infinities and single NaNs among them: the words the in-place form
// replaces (two or three, z read or taken as 0) are the routine's result, bit for bit, and the words
// past them and between the points stay as they were; the form for points held on the host writes
// the routine's three words.
TEST_F(MatrixTest, HostPointTransformsMakeTheRoutinesResultsBitForBit) {
  std::mt19937 rng(56);
  auto value = [&](bool nan) { return AwkwardFloatWord(rng, nan, false, 50); };
  constexpr uint32_t kStride = 20, kCount = 9;
  const uint32_t m = Alloc(64), points = Alloc(kStride * kCount), in = Alloc(12), out = Alloc(12);
  const uint32_t results = Alloc(kStride * kCount);
  for (int round = 0; round < 400; ++round) {
    const bool nan_in_matrix = rng() % 2 == 0;  // one NaN source at most
    for (uint32_t k = 0; k < 16; ++k) rex::Store32(base(), m + 4 * k, value(nan_in_matrix));
    for (uint32_t k = 0; k < kStride * kCount / 4; ++k) rex::Store32(base(), points + 4 * k, value(!nan_in_matrix && k % 7 == 0));
    const std::string before = ReadBytes(points, kStride * kCount);
    const bool z_zero = round % 2 == 0;
    const uint32_t words = round % 4 < 2 ? 2 : 3;
    TransformPointsInPlace(base(), m, points, kStride, kCount, z_zero, words);
    const std::string after = ReadBytes(points, kStride * kCount);
    // The same points held on the host, their three result words written elsewhere.
    float held[kCount][3];
    for (uint32_t k = 0; k < kCount; ++k) {
      for (uint32_t w = 0; w < 3; ++w) held[k][w] = std::bit_cast<float>(rex::LoadBE32(before.data() + kStride * k + 4 * w));
      if (z_zero) held[k][2] = 0.0f;
    }
    TransformPointsTo(base(), m, held, kCount, results, kStride);
    for (uint32_t k = 0; k < kCount; ++k) {
      const uint32_t p = kStride * k;
      for (uint32_t w = 0; w < 3; ++w) rex::Store32(base(), in + 4 * w, rex::LoadBE32(before.data() + p + 4 * w));
      if (z_zero) rex::Store32(base(), in + 8, 0);
      Call(addr::kMat4TransformPoint, {m, in, out});
      for (uint32_t w = 0; w < 3; ++w) {
        ASSERT_EQ(rex::Load32(base(), results + p + 4 * w), rex::Load32(base(), out + 4 * w)) << round << " " << k << " " << w;
      }
      for (uint32_t w = 0; w < 5; ++w) {
        const uint32_t expected = w < words ? rex::Load32(base(), out + 4 * w) : rex::LoadBE32(before.data() + p + 4 * w);
        ASSERT_EQ(rex::LoadBE32(after.data() + p + 4 * w), expected) << round << " " << k << " " << w;
      }
    }
  }
  const std::string before = ReadBytes(points, kStride * kCount);
  TransformPointsInPlace(base(), m, points, kStride, 0, false, 3);
  EXPECT_EQ(ReadBytes(points, kStride * kCount), before);
}

// Runs of points as the drawing transforms them (flat glyph vertices of which only x and y are kept,
// and corners held on the host), with NaNs of several payloads in the matrix and the points at once:
// each point's words are the routine's, bit for bit, however many points the run holds.
TEST_F(MatrixTest, PointRunsMakeTheRoutinesWordsWithNaNsOnBothSides) {
  std::mt19937 rng(58);
  constexpr uint32_t kStride = 24, kMost = 11;
  const uint32_t m = Alloc(64), points = Alloc(kStride * kMost), results = Alloc(kStride * kMost);
  const uint32_t in = Alloc(12), out = Alloc(12);
  auto word = [&] { return AwkwardFloatWord(rng, true, true, 50); };
  for (int round = 0; round < 600; ++round) {
    const uint32_t count = uint32_t(round) % kMost + 1;
    for (uint32_t k = 0; k < 16; ++k) rex::Store32(base(), m + 4 * k, word());
    for (uint32_t k = 0; k < kStride * kMost / 4; ++k) rex::Store32(base(), points + 4 * k, word());
    const std::string before = ReadBytes(points, kStride * kMost);
    TransformPointsInPlace(base(), m, points, kStride, count, true, 2);
    const std::string after = ReadBytes(points, kStride * kMost);
    // The same points' three words held on the host, their results written elsewhere (with a
    // stride of 12 or 24).
    float held[kMost][3];
    for (uint32_t k = 0; k < kMost; ++k) {
      for (uint32_t w = 0; w < 3; ++w) held[k][w] = std::bit_cast<float>(rex::LoadBE32(before.data() + kStride * k + 4 * w));
    }
    const uint32_t out_stride = round % 2 ? 12 : kStride;
    rex::FillGuest(base(), results, 0, kStride * kMost);
    TransformPointsTo(base(), m, held, count, results, out_stride);
    for (uint32_t k = 0; k < kMost; ++k) {
      const uint32_t p = kStride * k;
      for (uint32_t w = 0; w < 3; ++w) rex::Store32(base(), in + 4 * w, rex::LoadBE32(before.data() + p + 4 * w));
      Call(addr::kMat4TransformPoint, {m, in, out});
      for (uint32_t w = 0; w < 3; ++w) {
        const uint32_t expected = k < count ? rex::Load32(base(), out + 4 * w) : 0;
        ASSERT_EQ(rex::Load32(base(), results + out_stride * k + 4 * w), expected) << round << " " << k << " " << w;
      }
      rex::Store32(base(), in + 8, 0);
      Call(addr::kMat4TransformPoint, {m, in, out});
      for (uint32_t w = 0; w < kStride / 4; ++w) {
        const uint32_t expected = k < count && w < 2 ? rex::Load32(base(), out + 4 * w) : rex::LoadBE32(before.data() + p + 4 * w);
        ASSERT_EQ(rex::LoadBE32(after.data() + p + 4 * w), expected) << round << " " << k << " " << w;
      }
    }
  }
}

// The host forms of the sine and cosine and of the three rotations against the routines, on random
// matrices and angles with zeros, subnormals, huge values, infinities and NaNs among them: the same
// words, bit for bit.
TEST_F(MatrixTest, HostRotationsMakeTheRoutinesResultsBitForBit) {
  std::mt19937 rng(57);
  auto word = [&](bool nan) { return AwkwardFloatWord(rng, nan, true, 9); };
  const uint32_t m = Alloc(64), out = Alloc(8);
  constexpr uint32_t kRotations[3] = {addr::kMat4RotateX, addr::kMat4RotateY, addr::kMat4RotateZ};
  for (int round = 0; round < 3000; ++round) {
    const bool nan_in_matrix = rng() % 2 == 0;  // one NaN source at most
    const float angle = std::bit_cast<float>(word(!nan_in_matrix));
    float s, c;
    SineCosineOf(angle, s, c);
    ctx.f1 = angle;
    Call(addr::kSinCos, {0, out, out + 4});
    ASSERT_EQ(std::bit_cast<uint32_t>(s), rex::Load32(base(), out)) << std::hexfloat << angle;
    ASSERT_EQ(std::bit_cast<uint32_t>(c), rex::Load32(base(), out + 4)) << std::hexfloat << angle;

    const uint32_t axis = uint32_t(round % 3);
    for (uint32_t k = 0; k < 16; ++k) rex::Store32(base(), m + 4 * k, word(nan_in_matrix));
    Mat4 host = LoadMat4(base(), m);
    RotateBy(host, axis, angle);
    ctx.f1 = angle;
    Call(kRotations[axis], {m});
    const Mat4 routine = LoadMat4(base(), m);
    for (int k = 0; k < 16; ++k) {
      ASSERT_EQ(std::bit_cast<uint32_t>(host[k]), std::bit_cast<uint32_t>(routine[k])) << round << " " << k;
    }
  }
}

// The host forms' load and store move every word's bits as they are, NaN payloads and subnormals
// included: the same words as one at a time and as the copy routine moves them.
TEST_F(MatrixTest, HostLoadsAndStoresMoveEveryWordsBits) {
  std::mt19937 rng(56);
  const uint32_t m = Alloc(64), stored = Alloc(64), copied = Alloc(64);
  for (int round = 0; round < 200; ++round) {
    for (uint32_t k = 0; k < 16; ++k) rex::Store32(base(), m + 4 * k, AwkwardFloatWord(rng, true, true, 100.0f));
    const Mat4 host = LoadMat4(base(), m);
    for (uint32_t k = 0; k < 16; ++k) {
      ASSERT_EQ(std::bit_cast<uint32_t>(host[k]), rex::Load32(base(), m + 4 * k)) << round << " " << k;
    }
    StoreMat4(base(), stored, host);
    Call(addr::kMat4Copy, {copied, m});
    for (uint32_t k = 0; k < 16; ++k) {
      ASSERT_EQ(rex::Load32(base(), stored + 4 * k), rex::Load32(base(), m + 4 * k)) << round << " " << k;
      ASSERT_EQ(rex::Load32(base(), copied + 4 * k), rex::Load32(base(), m + 4 * k)) << round << " " << k;
    }
  }
}

// The host rotation keeps the last angle's sine and cosine: angles that repeat, come back after
// another, or differ from the last only in bits that compare equal (+0 and -0) or unequal to
// themselves (NaNs of two payloads) each still make the routine's result.
TEST_F(MatrixTest, HostRotationsOfRepeatedAnglesMakeTheRoutinesResults) {
  const float angles[] = {0.3f, 0.3f, -0.3f, 0.3f, std::nextafter(0.3f, 1.0f), 0.3f, 0.0f, -0.0f, 0.0f,
                          std::bit_cast<float>(0x7FC00001u), std::bit_cast<float>(0x7FC00001u),
                          std::bit_cast<float>(0xFFC00002u), 2.5f, 2.5f};
  constexpr uint32_t kRotations[3] = {addr::kMat4RotateX, addr::kMat4RotateY, addr::kMat4RotateZ};
  const uint32_t m = Alloc(64);
  Mat4 start{};
  for (int k = 0; k < 16; ++k) start[k] = float(k % 5) - 1.5f + 0.25f * float(k);
  for (uint32_t axis = 0; axis < 3; ++axis) {
    for (const float angle : angles) {
      Mat4 host = start;
      RotateBy(host, axis, angle);
      for (uint32_t k = 0; k < 16; ++k) rex::StoreF32(base(), m + 4 * k, start[k]);
      ctx.f1 = angle;
      Call(kRotations[axis], {m});
      const Mat4 routine = LoadMat4(base(), m);
      for (int k = 0; k < 16; ++k) {
        ASSERT_EQ(std::bit_cast<uint32_t>(host[k]), std::bit_cast<uint32_t>(routine[k]))
            << axis << " " << std::hexfloat << angle << " " << k;
      }
    }
  }
}

// The fused steps of the rotations and of the translation step against the C library's fmaf itself
// (called through a pointer, so that the compiler cannot put an instruction of its own choosing in its
// place), NaNs of several payloads among the operands: the same words, bit for bit, whether or not the
// processor fuses multiply-adds. The rounded products and the sum go through pointers to the one-step
// model as well, so that the compiler chooses neither their operands' order nor where a negation goes.
TEST_F(MatrixTest, RotationsAndTranslateFuseAsTheLibrarysFma) {
  static float (*volatile const library_fma)(float, float, float) = std::fmaf;
  static float (*volatile const times)(float, float) = Times;
  static float (*volatile const plus)(float, float) = Plus;
  std::mt19937 rng(91);
  auto word = [&] { return AwkwardFloatWord(rng, true, true, 9); };
  const uint32_t m = Alloc(64);
  constexpr uint32_t kRotations[3] = {addr::kMat4RotateX, addr::kMat4RotateY, addr::kMat4RotateZ};
  // The columns each rotation mixes, and whether the first of them gains s·w.
  constexpr struct {
    int u, w;
    bool u_gains;
  } kColumns[3] = {{1, 2, true}, {0, 2, false}, {0, 1, true}};
  auto expect_same = [&](const Mat4& want, int round) {
    const Mat4 got = LoadMat4(base(), m);
    for (int k = 0; k < 16; ++k) {
      ASSERT_EQ(std::bit_cast<uint32_t>(want[k]), std::bit_cast<uint32_t>(got[k])) << round << " " << k;
    }
  };
  for (int round = 0; round < 3000; ++round) {
    for (uint32_t k = 0; k < 16; ++k) rex::Store32(base(), m + 4 * k, word());
    Mat4 want = LoadMat4(base(), m);
    if (round % 2 == 0) {
      const uint32_t axis = uint32_t(round / 2 % 3);
      const float angle = std::bit_cast<float>(word());
      const auto [s, c] = SinCos(angle);
      const auto [u, w, u_gains] = kColumns[axis];
      for (int i = 0; i < 4; ++i) {
        const float mu = want[4 * i + u], mw = want[4 * i + w], sw = times(s, mw), su = times(s, mu);
        want[4 * i + u] = library_fma(c, mu, u_gains ? sw : -sw);
        want[4 * i + w] = library_fma(c, mw, u_gains ? -su : su);
      }
      ctx.f1 = angle;
      Call(kRotations[axis], {m});
    } else {
      const float x = std::bit_cast<float>(word()), y = std::bit_cast<float>(word()), z = std::bit_cast<float>(word());
      for (int i = 0; i < 4; ++i) {
        const float* row = &want[4 * i];
        want[4 * i + 3] = plus(library_fma(row[2], z, library_fma(row[0], x, times(y, row[1]))), row[3]);
      }
      CallWithFloats(addr::kMat4Translate, m, {x, y, z});
    }
    expect_same(want, round);
  }
}

// Which NaN each routine gives where NaNs meet in one step, on each of its paths (the routine, its
// host form, the single and the array transforms). A rounded product or sum gives its left operand's:
// an element's before its factor's, y's before the row element's in the row formula, the sum's before
// the translation's, the left factor's in a minor. The fused steps of the translation, the rotations
// and the determinant take the library fmaf's order (of x·y + z: y's, x's, then z's); the fused
// transform takes x's, the column's, then the sum's in its first step and the column's, z's, then the
// sum's in its second. A NaN comes out quieted; an infinity times zero gives the default NaN, which a
// difference negates. The rows marked as meeting NaNs in a fused step hold where the processor fuses
// multiply-adds (elsewhere the library's own fmaf decides them).
TEST_F(MatrixTest, EachStepGivesTheNaNOfItsOperandOrderOnEveryPath) {
  constexpr uint32_t A = 0x7FC0000Au, B = 0x7FC0000Bu, kSignalling = 0x7F80000Cu, kQuieted = 0x7FC0000Cu;
  constexpr uint32_t D = 0xFFC0000Du, kOne = 0x3F800000u, kTwo = 0x40000000u, kInf = 0x7F800000u;
  constexpr uint32_t kDefault = 0xFFC00000u, kNegatedDefault = 0x7FC00000u, kSignedA = 0xFFC0000Au;
  enum Path { kScale, kScaleAxes, kTranslate, kRotate, kTransform, kTransformPoint, kDeterminant, kInverse, kSinCos };
  struct Case {
    const char* what;
    Path path;
    std::vector<std::pair<int, uint32_t>> laid;  // words over the identity
    std::array<uint32_t, 3> args;               // the factor(s); x, y, z; the angle and the axis; the point
    std::vector<std::pair<int, uint32_t>> want;  // result words: matrix elements, point words, sine and cosine
    bool fused;                                  // NaNs meet in a fused step
  };
  const Case cases[] = {
      {"scale: the element's before the factor's", kScale, {{0, A}, {5, kSignalling}}, {B, 0, 0},
       {{0, A}, {1, B}, {5, kQuieted}, {15, B}}, false},
      {"axis scale: the element's before its column's factor", kScaleAxes, {{0, A}, {9, kSignalling}, {3, D}},
       {B, kTwo, D}, {{0, A}, {4, B}, {9, kQuieted}, {2, D}, {10, D}, {3, D}, {12, 0}, {15, kOne}}, false},
      {"translate: y's before the row's, the row's before the sum's, the sum's before the last column's",
       kTranslate, {{1, A}, {4, A}, {10, A}, {15, A}}, {kOne, B, kOne}, {{3, B}, {7, A}, {11, A}, {15, B}}, true},
      {"translate: x's before the row's", kTranslate, {{0, A}}, {B, kOne, kOne}, {{3, B}}, true},
      {"translate: z's before the row's", kTranslate, {{2, A}}, {kOne, kOne, B}, {{3, B}}, true},
      {"rotation about y: a difference negates the default NaN of the rounded product", kRotate, {{2, kInf}},
       {0, 1, 0}, {{0, kNegatedDefault}, {2, kInf}}, false},
      {"rotation about z: a sum keeps it", kRotate, {{1, kInf}}, {0, 2, 0}, {{0, kDefault}, {1, kInf}}, false},
      {"rotation by a NaN: the element's before the cosine's, the cosine's before the product's", kRotate, {{1, B}},
       {A, 0, 0}, {{1, B}, {2, kSignedA}, {5, kSignedA}, {6, kSignedA}}, true},
      {"rotation: the element's before the rounded product's", kRotate, {{4, A}, {6, B}}, {0, 1, 0},
       {{4, A}, {6, B}}, true},
      {"transform: y's before the row's, the row's before the sum's", kTransform, {{1, A}, {4, A}, {10, A}},
       {kOne, B, 0}, {{0, B}, {1, A}, {2, A}}, true},
      {"transform: x's before the row's and the sum's", kTransform, {{0, A}, {5, A}}, {B, kOne, 0}, {{0, B}, {1, B}},
       true},
      {"transform: the row's before z's, z's before the sum's", kTransform, {{2, A}, {5, A}}, {kOne, kOne, B},
       {{0, A}, {1, B}, {2, B}}, true},
      {"point transform: the sum's before the translation's", kTransformPoint, {{1, B}, {3, A}, {7, A}},
       {kOne, kOne, 0}, {{0, B}, {1, A}, {2, 0}}, false},
      {"determinant: a minor's left factor's", kDeterminant, {{3, A}, {6, B}}, {}, {{0, kSignedA}}, true},
      {"inverse: a cofactor's minor's left factor's", kInverse, {{9, A}, {14, B}}, {}, {{0, A}}, true},
      {"sine and cosine of a NaN: the NaN with its sign set", kSinCos, {}, {A, 0, 0}, {{0, kSignedA}, {1, kSignedA}},
       false},
      {"sine and cosine of an infinity: the default NaN", kSinCos, {}, {0xFF800000u, 0, 0},
       {{0, kDefault}, {1, kDefault}}, false},
  };
  constexpr uint32_t kRotations[3] = {addr::kMat4RotateX, addr::kMat4RotateY, addr::kMat4RotateZ};
  const bool fuses = __builtin_cpu_supports("fma");
  const uint32_t m = Alloc(64), in = Alloc(60), out = Alloc(60);
  for (const Case& c : cases) {
    if (c.fused && !fuses) continue;
    SCOPED_TRACE(c.what);
    Mat4 laid = Identity();
    for (const auto& [k, w] : c.laid) laid[k] = std::bit_cast<float>(w);
    StoreMat4(base(), m, laid);
    const auto arg = [&](int k) { return std::bit_cast<float>(c.args[k]); };
    const auto expect = [&](const char* path, uint32_t words, uint32_t stride, auto word) {
      for (uint32_t item = 0; item < words; ++item) {
        for (const auto& [k, w] : c.want) EXPECT_EQ(word(stride * item + k), w) << path << " " << item << " " << k;
      }
    };
    const auto guest = [&](uint32_t at) { return [this, at](uint32_t k) { return rex::Load32(base(), at + 4 * k); }; };
    const auto host = [](const Mat4& h) { return [&h](uint32_t k) { return std::bit_cast<uint32_t>(h[k]); }; };
    Mat4 h = laid;
    switch (c.path) {
      case kScale:
        CallWithFloats(addr::kMat4Scale, m, {arg(0)});
        expect("routine", 1, 0, guest(m));
        break;
      case kScaleAxes:
        CallWithFloats(addr::kMat4ScaleAxes, m, {arg(0), arg(1), arg(2)});
        expect("routine", 1, 0, guest(m));
        ScaleAxesOf(h, arg(0), arg(1), arg(2));
        expect("host form", 1, 0, host(h));
        break;
      case kTranslate:
        CallWithFloats(addr::kMat4Translate, m, {arg(0), arg(1), arg(2)});
        expect("routine", 1, 0, guest(m));
        TranslateBy(h, arg(0), arg(1), arg(2));
        expect("host form", 1, 0, host(h));
        break;
      case kRotate:
        ctx.f1 = arg(0);
        Call(kRotations[c.args[1]], {m});
        expect("routine", 1, 0, guest(m));
        RotateBy(h, c.args[1], arg(0));
        expect("host form", 1, 0, host(h));
        break;
      case kTransform:
      case kTransformPoint: {
        // Five copies of the point: the array transforms make four and then one.
        float held[5][3];
        for (uint32_t k = 0; k < 15; ++k) rex::Store32(base(), in + 4 * k, c.args[k % 3]);
        for (uint32_t k = 0; k < 15; ++k) held[k / 3][k % 3] = arg(int(k % 3));
        for (const bool point : {true, false}) {
          if (!point && c.path == kTransformPoint) continue;
          Call(point ? addr::kMat4TransformPoint : addr::kMat4TransformVector, {m, in, out});
          expect(point ? "point" : "vector", 1, 0, guest(out));
          Call(point ? addr::kMat4TransformPoints : addr::kMat4TransformVectors, {m, in, out, 5});
          expect(point ? "points" : "vectors", 5, 3, guest(out));
        }
        TransformPointsTo(base(), m, held, 5, out, 12);
        expect("host points", 5, 3, guest(out));
        // In place: flat points (z taken as 0) keep x and y, four of them at a time.
        const bool flat = c.args[2] == 0;
        TransformPointsInPlace(base(), m, in, 12, 5, flat, flat ? 2 : 3);
        for (uint32_t item = 0; item < 5; ++item) {
          for (const auto& [k, w] : c.want) {
            if (k >= (flat ? 2 : 3)) continue;
            EXPECT_EQ(rex::Load32(base(), in + 12 * item + 4 * uint32_t(k)), w) << "in place " << item << " " << k;
          }
        }
        break;
      }
      case kDeterminant:
        Call(addr::kMat4Determinant, {m});
        expect("routine", 1, 0, [&](uint32_t) { return std::bit_cast<uint32_t>(float(ctx.f1)); });
        break;
      case kInverse:
        Call(addr::kMat4Inverse, {m});
        expect("routine", 1, 0, guest(m));
        break;
      case kSinCos: {
        ctx.f1 = arg(0);
        Call(addr::kSinCos, {0, out, out + 4});
        expect("routine", 1, 0, guest(out));
        float sc[2];
        SineCosineOf(arg(0), sc[0], sc[1]);
        expect("host form", 1, 0, [&](uint32_t k) { return std::bit_cast<uint32_t>(sc[k]); });
        break;
      }
    }
  }
}

// A rotation takes whatever sine and cosine stand at SinCos's address. With a NaN sine and a cosine of
// 1, each rounded product gives the sine's NaN before a NaN element's, and a difference negates it.
TEST_F(MatrixTest, RotationsRoundTheSinesNaNBeforeAnElementsAndNegateIt) {
  constexpr uint32_t S = 0x7FC0005Au, kNegatedS = 0xFFC0005Au, E = 0x7FC000E0u;
  FakeAt(addr::kSinCos).Does([](PPCContext& c, uint8_t* b) {
    rex::Store32(b, uint32_t(c.r4), S);
    rex::StoreF32(b, uint32_t(c.r5), 1.0f);
  });
  constexpr uint32_t kRotations[3] = {addr::kMat4RotateX, addr::kMat4RotateY, addr::kMat4RotateZ};
  // The columns each rotation mixes, and whether the first of them gains s·w.
  constexpr struct {
    int u, w;
    bool u_gains;
  } kColumns[3] = {{1, 2, true}, {0, 2, false}, {0, 1, true}};
  const uint32_t m = Alloc(64);
  for (uint32_t axis = 0; axis < 3; ++axis) {
    const auto [u, w, u_gains] = kColumns[axis];
    Mat4 laid = Identity();
    laid[w] = std::bit_cast<float>(E);      // row 0: u gains or loses s·E
    laid[4 + u] = std::bit_cast<float>(E);  // row 1: w loses or gains s·E
    StoreMat4(base(), m, laid);
    Call(kRotations[axis], {m});
    EXPECT_EQ(rex::Load32(base(), m + 4 * u), u_gains ? S : kNegatedS) << axis;
    EXPECT_EQ(rex::Load32(base(), m + 16 + 4 * w), u_gains ? kNegatedS : S) << axis;
  }
}

TEST_F(MatrixTest, DeterminantAndInverse) {
  const uint32_t id = LayMat(Identity());
  Call(addr::kMat4Determinant, {id});
  EXPECT_EQ(ctx.f1, 1.0);
  Call(addr::kMat4Determinant, {LayMat(Mat{})});
  EXPECT_EQ(ctx.f1, 0.0);

  Call(addr::kMat4Inverse, {id});
  EXPECT_EQ(ReadMat(id), Identity());

  Mat diag = Identity();
  diag[0] = 2; diag[5] = 4; diag[10] = 8;
  const uint32_t dm = LayMat(diag);
  Call(addr::kMat4Inverse, {dm});
  Mat want = Identity();
  want[0] = 0.5f; want[5] = 0.25f; want[10] = 0.125f;
  EXPECT_EQ(ReadMat(dm), want);

  // A zero row: the determinant is exactly 0 and the matrix stays bit for bit.
  std::mt19937 rng(8);
  Mat singular = RandomMat(rng);
  singular[8] = singular[9] = singular[10] = singular[11] = 0.0f;
  const uint32_t sm = LayMat(singular);
  Call(addr::kMat4Inverse, {sm});
  EXPECT_EQ(ReadMat(sm), singular);

  // The inverse of a translation is the opposite translation.
  const uint32_t t = Alloc(64);
  Call(addr::kMat4Translation, {t, LayVec(3, -7, 0.5f)});
  Call(addr::kMat4Inverse, {t});
  Mat tw = Identity();
  tw[3] = -3; tw[7] = 7; tw[11] = -0.5f;
  EXPECT_EQ(ReadMat(t), tw);

  // General matrices: M · inverse(M) is near the identity.
  for (int trial = 0; trial < 50; ++trial) {
    const Mat a = RandomMat(rng, 2.0f);
    const uint32_t m = LayMat(a);
    Call(addr::kMat4Determinant, {m});
    if (std::fabs(ctx.f1) < 0.5) continue;
    Call(addr::kMat4Inverse, {m});
    const auto prod = RefMul(a, ReadMat(m));
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(prod[k], (k % 5 == 0) ? 1.0 : 0.0, 1e-3) << trial << ":" << k;
  }
}

TEST_F(MatrixTest, RotationsComposeOnTheRight) {
  // Rz(pi/2) maps (1, 0, 0) to about (0, 1, 0).
  const uint32_t m = LayMat(Identity()), out = Alloc(12);
  ctx.f1 = M_PI / 2;
  Call(addr::kMat4RotateZ, {m});
  Call(addr::kMat4TransformPoint, {m, LayVec(1, 0, 0), out});
  const auto p = ReadVec(out);
  EXPECT_NEAR(p[0], 0.0f, 1e-6);
  EXPECT_NEAR(p[1], 1.0f, 1e-6);
  EXPECT_EQ(p[2], 0.0f);

  // Each rotation against the reference matrix M·R in double precision.
  std::mt19937 rng(17);
  for (uint32_t fn : {addr::kMat4RotateX, addr::kMat4RotateY, addr::kMat4RotateZ}) {
    const Mat a = RandomMat(rng);
    const float angle = 0.7f;
    const uint32_t ma = LayMat(a);
    ctx.f1 = angle;
    Call(fn, {ma});
    const double s = std::sin(double(angle)), c = std::cos(double(angle));
    Mat r = Identity();
    if (fn == addr::kMat4RotateX) { r[5] = float(c); r[6] = float(-s); r[9] = float(s); r[10] = float(c); }
    if (fn == addr::kMat4RotateY) { r[0] = float(c); r[2] = float(s); r[8] = float(-s); r[10] = float(c); }
    if (fn == addr::kMat4RotateZ) { r[0] = float(c); r[1] = float(-s); r[4] = float(s); r[5] = float(c); }
    const auto ref = RefMul(a, r);
    const Mat got = ReadMat(ma);
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(got[k], ref[k], 2e-5 * (1 + std::fabs(ref[k]))) << k;
  }
}

TEST_F(MatrixTest, SinCosAgainstDoubleReference) {
  // Absolute error: the reduction's binary32 pi costs about an ulp of the shifted angle, which
  // grows with |angle|.
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> small(-3.2f, 3.2f), large(-200.0f, 200.0f);
  for (int i = 0; i < 4000; ++i) {
    const float angle = i < 2000 ? small(rng) : large(rng);
    const auto [s, c] = SinCos(angle);
    const double tolerance = 2e-6 + 2e-7 * std::fabs(angle);
    EXPECT_NEAR(s, std::sin(double(angle)), tolerance) << angle;
    EXPECT_NEAR(c, std::cos(double(angle)), tolerance) << angle;
  }
  auto [s0, c0] = SinCos(0.0f);
  EXPECT_NEAR(s0, 0.0f, 1e-6);
  EXPECT_NEAR(c0, 1.0f, 1e-6);
  auto [s1, c1] = SinCos(float(M_PI / 2));
  EXPECT_NEAR(s1, 1.0f, 1e-6);
  EXPECT_NEAR(c1, 0.0f, 1e-6);
  auto [s2, c2] = SinCos(float(-M_PI / 2));
  EXPECT_NEAR(s2, -1.0f, 1e-6);
  // Whole turns and negation.
  for (int k = -3; k <= 3; ++k) {
    const auto [sa, ca] = SinCos(1.0f + float(2 * M_PI * k));
    EXPECT_NEAR(sa, std::sin(1.0), 4e-6);
    EXPECT_NEAR(ca, std::cos(1.0), 4e-6);
  }
  const auto [sp, cp] = SinCos(0.8f);
  const auto [sn, cn] = SinCos(-0.8f);
  EXPECT_NEAR(sn, -sp, 1e-6);
  EXPECT_NEAR(cn, cp, 1e-6);
  // One address for both: the sine stays.
  const uint32_t one = Alloc(4);
  ctx.f1 = 0.5;
  Call(addr::kSinCos, {0, one, one});
  EXPECT_NEAR(rex::LoadF32(base(), one), std::sin(0.5), 2e-6);
}

TEST_F(MatrixTest, Vec3NearlyEqual) {
  const uint32_t a = LayVec(1, 2, 3);
  struct Case { float x, y, z, tol; uint64_t want; };
  const Case cases[] = {{1, 2, 3, 0.0f, 1}, {1, 2.5f, 3, 0.5f, 1}, {1, 2.5f, 3, 0.49f, 0}, {1, 2, NAN, 0.0f, 1},
                        {5, 2, 3, NAN, 1}, {1, 2, 2.0f, 0.5f, 0}};
  for (const Case& c : cases) {
    ctx.f1 = c.tol;
    Call(addr::kVec3NearlyEqual, {a, LayVec(c.x, c.y, c.z)});
    EXPECT_EQ(Result(), c.want) << c.x << " " << c.y << " " << c.z << " " << c.tol;
  }
}

TEST_F(MatrixTest, FloatUtilities) {
  struct InfCase { double x; uint64_t want; };
  for (const InfCase& c : {InfCase{INFINITY, 1}, {-INFINITY, 1}, {NAN, 0}, {0.0, 0}, {DBL_MAX, 0}, {4.9e-324, 0}}) {
    ctx.f1 = c.x;
    Call(addr::kIsInfinite);
    EXPECT_EQ(Result(), c.want) << c.x;
    ctx.f1 = c.x;
    Call(addr::kIsFinite);
    EXPECT_EQ(Result(), uint64_t(std::isfinite(c.x))) << c.x;
  }
  struct PowCase { double x; int32_t n; double want; };
  for (const PowCase& c : {PowCase{2.0, 10, 1024.0}, {2.0, -2, 0.25}, {NAN, 0, 1.0}, {0.0, -1, INFINITY},
                           {10.0, INT32_MIN, 0.0}, {10.0, 22, 1e22}, {10.0, -3, 1.0 / 1000.0}}) {
    ctx.f1 = c.x;
    Call(addr::kPowInt, {0, uint64_t(int64_t(c.n))});
    EXPECT_EQ(ctx.f1, c.want) << c.x << "^" << c.n;
  }
  auto next = [&](float x, float y) {
    ctx.f1 = x;
    ctx.f2 = y;
    Call(addr::kNextAfterFloat);
    return std::bit_cast<uint32_t>(float(ctx.f1));
  };
  // glibc's nextafterf agrees except when x == y.
  std::mt19937 rng(4);
  const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, FLT_MAX, -FLT_MAX, INFINITY, -INFINITY, FLT_MIN, 1e-45f, 2.0f};
  for (float x : specials) {
    for (float y : specials) {
      if (x == y) continue;
      EXPECT_EQ(next(x, y), std::bit_cast<uint32_t>(std::nextafterf(x, y))) << x << " -> " << y;
    }
  }
  for (int i = 0; i < 2000; ++i) {
    const float x = std::bit_cast<float>(uint32_t(rng())), y = std::bit_cast<float>(uint32_t(rng()));
    if (std::isnan(x) || std::isnan(y) || x == y) continue;
    EXPECT_EQ(next(x, y), std::bit_cast<uint32_t>(std::nextafterf(x, y)));
  }
  EXPECT_EQ(next(-0.0f, 0.0f), 0x80000000u);
  EXPECT_EQ(next(3.0f, 3.0f), std::bit_cast<uint32_t>(3.0f));
  EXPECT_EQ(next(NAN, 1.0f), std::bit_cast<uint32_t>(NAN));
  EXPECT_TRUE(std::isnan(std::bit_cast<float>(next(1.0f, NAN))));
}

}  // namespace
}  // namespace game::core::testing
