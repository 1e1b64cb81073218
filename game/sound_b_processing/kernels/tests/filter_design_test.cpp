/*
 * Runs the filter design, root expansion, bilinear and complex-arithmetic routines at their guest
 * addresses and checks what they leave in guest memory. The fixture lays the constant cells and
 * allocates one record before each test; Design then passes the sample rate and band edges in f1
 * to f3, and D, W and Root read fields back by offset. The band-pass test hands its cases and
 * results to an external scipy script and compares them with the numbers that come back. The other
 * tests need no script and look at refusals, edge cases and aliased operands.
 */
#include <algorithm>
#include <complex>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <sstream>

#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "guest/d3d9.h"
#include "kernels_test.h"

namespace game::sound_b_processing {
namespace {

using cplx = std::complex<double>;

// The design's cells as the comparisons with scipy assume them.
class FilterDesignTest : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    LayDouble(addr::kDesignZero, 0.0);
    LayDouble(addr::kDesignOne, 1.0);
    LayDouble(addr::kDesignMinusOne, -1.0);
    LayDouble(addr::kDesignBilinear, 2.0);
    LayDouble(addr::kDesignPrewarp, std::numbers::pi);
    LayDouble(addr::kDesignToAngular, 2.0 * std::numbers::pi);
    LayDouble(addr::kDesignDiscFactor, 4.0);
    LayDouble(addr::kDesignHalf, 0.5);
    LayDouble(addr::kDesignNegHalf, -0.5);
    record_ = Alloc(filter_design::kSize);
  }
  // Gives the routine's result, 1 when the design went through. Each call writes to the same
  // record_, so a second design in one test lands on top of the first; the equal-edges test
  // depends on that to find stale values.
  uint32_t Design(double fs, double fl, double fh) {
    ctx.f1 = fs;
    ctx.f2 = fl;
    ctx.f3 = fh;
    Call(addr::kSndBDesignBandPass, {record_});
    return uint32_t(Result());
  }
  double D(uint32_t offset) { return rex::LoadF64(base(), record_ + offset); }
  uint32_t W(uint32_t offset) { return rex::Load32(base(), record_ + offset); }
  // A root takes 16 bytes, the real part first and the imaginary part 8 bytes on, so root i of a
  // set lies at 16 * i.
  cplx Root(uint32_t at) { return {rex::LoadF64(base(), at), rex::LoadF64(base(), at + 8)}; }
  void SetRoot(uint32_t at, cplx v) {
    rex::StoreF64(base(), at, v.real());
    rex::StoreF64(base(), at + 8, v.imag());
  }
  uint32_t record_ = 0;
};

void ExpectRelative(double got, double want, double tolerance, const char* what) {
  // The tolerance is relative above magnitude 1 and absolute below it: with 1e-12, a wanted 50
  // allows 5e-11 and a wanted 0.001 still allows 1e-12. A coefficient that should be zero
  // therefore need not match exactly.
  EXPECT_LE(std::abs(got - want), tolerance * std::max(1.0, std::abs(want))) << what << ": " << got << " vs " << want;
}

TEST_F(FilterDesignTest, MatchesScipyButterworthBandPass) {
  if (!HasScipy()) GTEST_SKIP() << "python3 with scipy is not installed";
  struct Case {
    double fs, fl, fh;
  };
  // Wide bands give two real poles, narrow ones a complex pair.
  const Case cases[] = {{48000, 100, 10000}, {44100, 20, 20000}, {48000, 1, 23000}, {48000, 1000, 1100},
                        {32000, 5000, 5001}, {48000, 300, 3400}};
  rex::testing::OracleFiles files;
  std::ostringstream in, ours;
  // Seventeen significant digits carry a double through text unchanged. The case values are short
  // enough for the default six.
  ours.precision(17);
  struct Ours {
    double k, b[3], a[3];
    cplx p[2], z[2];
  };
  std::vector<Ours> mine;
  for (const Case& c : cases) {
    in << c.fs << " " << c.fl << " " << c.fh << "\n";
    ASSERT_EQ(Design(c.fs, c.fl, c.fh), 1u);
    ASSERT_EQ(W(filter_design::kDenCount), 3u);
    ASSERT_EQ(W(filter_design::kNumCount), 3u);
    ASSERT_EQ(W(filter_design::kZpk + zpk::kPoleCount), 2u);
    ASSERT_EQ(W(filter_design::kZpk + zpk::kZeroCount), 2u);
    Ours o{};
    o.k = D(filter_design::kGain);
    for (int j = 0; j < 3; ++j) {
      // The record keeps the numerator without the gain, so the gain is multiplied in to match
      // scipy's b. Zeros at 1 and -1 expand to 1, 0, -1, which makes b equal to k, 0, -k.
      o.b[j] = o.k * D(filter_design::kNum + 8 * j);
      o.a[j] = D(filter_design::kDen + 8 * j);
    }
    for (uint32_t i = 0; i < 2; ++i) {
      o.p[i] = Root(record_ + filter_design::kZpk + zpk::kPoles + 16 * i);
      o.z[i] = Root(record_ + filter_design::kZpk + zpk::kZeros + 16 * i);
    }
    // Poles are compared index by index, so both sides need one order: by real part, then by
    // imaginary part. In a conjugate pair the negative imaginary part comes first.
    std::sort(o.p, o.p + 2, [](cplx x, cplx y) { return x.real() != y.real() ? x.real() < y.real() : x.imag() < y.imag(); });
    ours << o.b[0] << " " << o.b[1] << " " << o.b[2] << " " << o.a[0] << " " << o.a[1] << " " << o.a[2] << "\n";
    mine.push_back(o);
  }
  // Both temporary streams close at the end of their statements, so the files are complete before
  // the script starts.
  std::ofstream(files.Path("cases.txt")) << in.str();
  std::ofstream(files.Path("ours.txt")) << ours.str();
  ASSERT_TRUE(Oracle(files, "bandpass"));
  std::istringstream out(files.ReadText("scipy.txt"));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(::testing::PrintToString(cases[i].fl) + ".." + ::testing::PrintToString(cases[i].fh));
    // One row per case: the gain, two poles as real and imaginary parts, three b, three a, then
    // the response at the centre and at the two edges.
    double v[14];
    for (double& x : v) out >> x;
    const Ours& o = mine[i];
    // A complex pair gets the looser bound because its imaginary part goes through single
    // precision; two real poles are held to 1e-12.
    const bool complex_poles = v[2] != 0.0;
    const double tol = complex_poles ? 1e-7 : 1e-12;
    ExpectRelative(o.k, v[0], tol, "gain");
    for (int j = 0; j < 2; ++j) {
      ExpectRelative(o.p[j].real(), v[1 + 2 * j], tol, "pole re");
      ExpectRelative(o.p[j].imag(), v[2 + 2 * j], tol, "pole im");
    }
    EXPECT_EQ(o.z[0], cplx(1.0, 0.0));
    EXPECT_EQ(o.z[1], cplx(-1.0, 0.0));
    for (int j = 0; j < 3; ++j) {
      ExpectRelative(o.b[j], v[5 + j], tol, "b");
      ExpectRelative(o.a[j], v[8 + j], tol, "a");
    }
    EXPECT_NEAR(v[11], 0.0, 1e-6) << "response at the pre-warped centre";
    // -3.01 dB; a band of a few hertz carries the single-precision rounding of its poles' imaginary part.
    EXPECT_NEAR(v[12], -3.0103, 5e-3) << "response at the lower edge";
    EXPECT_NEAR(v[13], -3.0103, 5e-3) << "response at the upper edge";
  }
}

TEST_F(FilterDesignTest, EqualEdgesGiveAPassThroughWithNoStaleCoefficients) {
  // An ordinary design fills the record first, so a coefficient that the second call failed to
  // overwrite would show.
  ASSERT_EQ(Design(48000, 100, 10000), 1u);
  const double pole_before = D(filter_design::kZpk + zpk::kPoles);
  ASSERT_EQ(Design(48000, 500, 500), 1u);
  EXPECT_EQ(D(filter_design::kGain), 1.0);
  EXPECT_EQ(W(filter_design::kDenCount), 3u);
  EXPECT_EQ(W(filter_design::kNumCount), 3u);
  for (uint32_t j = 0; j < 3; ++j) {
    EXPECT_EQ(D(filter_design::kDen + 8 * j), j == 0 ? 1.0 : 0.0) << j;
    EXPECT_EQ(D(filter_design::kNum + 8 * j), j == 0 ? 1.0 : 0.0) << j;
  }
  EXPECT_EQ(D(filter_design::kZpk + zpk::kPoles), pole_before);  // the zero-pole-gain set is left as it was
}

TEST_F(FilterDesignTest, SwappedEdgesAreDesignedWithTheGainsSignTurned) {
  ASSERT_EQ(Design(48000, 300, 3400), 1u);
  const double k = D(filter_design::kGain);
  ASSERT_EQ(Design(48000, 3400, 300), 1u);
  EXPECT_GT(k, 0.0);
  EXPECT_LT(D(filter_design::kGain), 0.0);
}

TEST_F(FilterDesignTest, ExpansionRefusesRootSetsTheRecordCannotHold) {
  const uint32_t roots = Alloc(16 * 9);
  for (uint32_t i = 0; i < 9; ++i) SetRoot(roots + 16 * i, cplx(0.5, 0.0));
  const uint32_t a = Alloc(8 * 10), b = Alloc(8 * 10);
  auto fill = [&](uint32_t at) {
    // 77 marks the cells that the expansion has not written.
    for (uint32_t i = 0; i < 10; ++i) rex::StoreF64(base(), at + 8 * i, 77.0);
  };
  fill(a);
  fill(b);
  // Set A has one root too many: n roots need n + 1 coefficients, and the longest set accepted
  // below is 7 roots with 8 coefficients.
  Call(addr::kSndBZpkToPolys, {roots, 8, roots, 2, a, b});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(rex::LoadF64(base(), a), 77.0);  // nothing written
  Call(addr::kSndBZpkToPolys, {roots, 2, roots, 8, a, b});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(rex::LoadF64(base(), a + 16), 0.25);  // (x - 0.5)^2: set A is written
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(rex::LoadF64(base(), b + 8 * i), 77.0) << i;
  Call(addr::kSndBZpkToPolys, {roots, 7, roots, 0, a, b});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(rex::LoadF64(base(), b), 1.0);
  EXPECT_EQ(rex::LoadF64(base(), b + 8), 77.0);  // a set without roots is the single coefficient 1
  // The constant term of (x - 0.5)^7 is (-0.5)^7 = -0.0078125, the eighth and last coefficient;
  // the next cell keeps its marker.
  EXPECT_EQ(rex::LoadF64(base(), a + 8 * 7), -std::pow(0.5, 7));
  EXPECT_EQ(rex::LoadF64(base(), a + 8 * 8), 77.0);
}

TEST_F(FilterDesignTest, BilinearRefusesMoreThanSixteenRoots) {
  const uint32_t set = Alloc(16 * 16), out = Alloc(16 * 16), words = Alloc(16);
  // The first eight integer arguments travel in registers. The other three need a stack frame,
  // opened 128 bytes below r1 with its first word pointing back to the old one.
  const uint32_t frame = uint32_t(ctx.r1) - 128;
  rex::Store32(base(), frame, uint32_t(ctx.r1));
  ctx.r1 = frame;
  LayWords(frame + rex::GuestArgumentOffset(8), {words});
  LayWords(frame + rex::GuestArgumentOffset(9), {out + 128});
  LayWords(frame + rex::GuestArgumentOffset(10), {words + 4});
  LayWords(words, {0xAAAA, 0xBBBB});
  ctx.f1 = 1.0;
  ctx.f2 = 48000.0;
  // 9 + 8 = 17 roots is one over the limit, and the count cell must keep its marker.
  Call(addr::kSndBBilinearZpk, {0, set, 9, set, 8, 0, words + 8, out});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(rex::Load32(base(), words), 0xAAAAu);
  Call(addr::kSndBBilinearZpk, {0, set, 2, set, 1, 0, words + 8, out});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(rex::Load32(base(), words), 2u);
  EXPECT_EQ(rex::Load32(base(), words + 4), 2u);  // one zero added at -1
  EXPECT_EQ(Root(out + 128 + 16), cplx(-1.0, 0.0));
}

TEST_F(FilterDesignTest, ComplexRoutinesAllowTheResultToAliasAnOperand) {
  const cplx a(1.5, -2.25), b(-0.75, 3.0);
  struct Case {
    uint32_t routine;
    cplx want;
  };
  const Case cases[] = {{addr::kSndBCplxAdd, a + b}, {addr::kSndBCplxMul, a * b}, {addr::kSndBCplxDiv, a / b}};
  const uint32_t x = Alloc(16), y = Alloc(16);
  for (const Case& c : cases) {
    for (int alias = 0; alias < 2; ++alias) {
      SetRoot(x, a);
      SetRoot(y, b);
      // The result goes over the first operand, then over the second. For the product, 1.5 * -0.75
      // + 2.25 * 3 = 5.625 is the real part; if it were stored into x before the imaginary part
      // was formed, that part would come out as 18.5625 instead of 6.1875.
      Call(c.routine, {alias == 0 ? x : y, x, y});
      const cplx got = Root(alias == 0 ? x : y);
      EXPECT_NEAR(got.real(), c.want.real(), 1e-15) << c.routine << " alias " << alias;
      EXPECT_NEAR(got.imag(), c.want.imag(), 1e-15) << c.routine << " alias " << alias;
    }
  }
  SetRoot(x, a);
  ctx.f1 = -2.0;
  Call(addr::kSndBCplxScale, {x, x});
  // Scaling by -2 is exact in binary, so (-3, 4.5) can be compared without a tolerance.
  EXPECT_EQ(Root(x), a * -2.0);
}

}  // namespace
}  // namespace game::sound_b_processing
