// The quad batch command: its strip of whole quads, its state calls, its placement against numpy.
#include <random>
#include <sstream>

#include "draw_test.h"
#include "game/support/testing/oracle.h"
#include "guest/allocation.h"
#include "guest/containers.h"
#include "rex/testing/oracle.h"

namespace game::text_draw::testing {
namespace {

using game::support::testing::RunPython;

constexpr uint32_t kKey = 0x00610001;

class QuadBatchTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    LayF(addr::kDrawThreshold, {0.001f});
    LayF(addr::kDrawCentreFactor, {0.5f});
    LayF(addr::kBatchBoundsMinStart, {1e30f});
    LayF(addr::kBatchBoundsMaxStart, {-1e30f});
    textures_[kKey] = Texture(11, 128, 64, 0x9004);
  }
  // A descriptor of `quads` glyphs (vertex i at (i, 2i), texel (4i, 8i), colour bytes i, 2, 3, 200)
  // plus `extra` vertices of an unfinished quad, placed at layout 16 with no transform.
  uint32_t Desc(uint32_t quads, uint32_t extra = 0) {
    const uint32_t d = Alloc(batch_desc::kSize);
    LayWords(d, {kKey, 0});
    guest::GuestVector v(ctx, base(), d + batch_desc::kVertices, batch_vertex::kSize);
    v.Construct();
    for (uint32_t i = 0; i < 4 * quads + extra; ++i) {
      uint8_t e[batch_vertex::kSize];
      const float f[5] = {float(i), float(2 * i), 0.5f, float(4 * i), float(8 * i)};
      for (int k = 0; k < 5; ++k) rex::StoreBE32(e + 4 * k, std::bit_cast<uint32_t>(f[k]));
      e[20] = uint8_t(i), e[21] = 2, e[22] = 3, e[23] = 200;
      v.PushBack(e);
    }
    LayF(d + batch_desc::kTranslation, {0, 0, 0, 0, 0, 0, 1, 1, 1});
    LayWords(d + batch_desc::kBlend, {4, 1, 16, 0x5A});
    return d;
  }
  uint32_t Command(uint32_t desc) {
    const uint32_t c = Alloc(batch::kSize);
    Call(addr::kQuadBatchCommandInit, {c, desc});
    return c;
  }
  std::vector<std::string> DrawCalls(uint32_t c) {
    TakeLog();
    rex::CallVirtual(ctx, base(), c, kSlotDraw);
    return TakeLog();
  }
  // Strip vertex k as the batch vertex it copies (its x, which is the vertex index here).
  std::vector<uint32_t> StripIndices(const Draw& d) {
    std::vector<uint32_t> out;
    for (uint32_t k = 0; k < d.count; ++k) out.push_back(uint32_t(d.Float(k, 0)));
    return out;
  }
};

TEST_F(QuadBatchTest, StripsJoinWholeQuadsWithDegenerateTriangles) {
  Record(StateCalls());
  struct Case {
    uint32_t quads, extra;
    std::vector<uint32_t> strip;
  };
  const Case cases[] = {
      {1, 0, {0, 3, 1, 2}},
      {2, 0, {0, 3, 1, 2, 2, 4, 4, 7, 5, 6}},
      {3, 0, {0, 3, 1, 2, 2, 4, 4, 7, 5, 6, 6, 8, 8, 11, 9, 10}},
      {1, 1, {0, 3, 1, 2}},  // a partial quad is left out
      {0, 0, {}},
  };
  for (const Case& c : cases) {
    draws_.clear();
    DrawCalls(Command(Desc(c.quads, c.extra)));
    ASSERT_EQ(draws_.size(), 1u) << c.quads;
    EXPECT_EQ(StripIndices(draws_[0]), c.strip) << c.quads << "+" << c.extra;
  }
}

// Vertices of arbitrary words (NaNs, infinities, zeros of both signs among them): every strip entry
// is its batch vertex's x, y, z, u and v words as the draw leaves them in the vertex and its colour
// bytes reversed into one word, byte for byte.
TEST_F(QuadBatchTest, StripEntriesCarryTheirVerticesWordsAndReversedColour) {
  Record(StateCalls());
  std::mt19937 random(5656);
  const uint32_t words[] = {0x80000000u, 0, 0x7FC00123u, 0xFF800000u, 0x3F800000u, 0xC2F60000u, 0x00000001u};
  constexpr uint32_t kOrder[4] = {0, 3, 1, 2};  // strip place -> quad corner
  for (uint32_t quads : {1u, 2u, 5u}) {
    const uint32_t d = Desc(quads);
    const uint32_t first = rex::Load32(base(), d + batch_desc::kVertices);
    for (uint32_t i = 0; i < 4 * quads; ++i) {
      for (uint32_t k = 0; k < 5; ++k) {
        rex::Store32(base(), first + batch_vertex::kSize * i + 4 * k, random() % 2 ? words[random() % 7] : uint32_t(random()));
      }
      rex::Store32(base(), first + batch_vertex::kSize * i + batch_vertex::kColour, uint32_t(random()));
    }
    draws_.clear();
    const uint32_t c = Command(d);
    DrawCalls(c);
    ASSERT_EQ(draws_.size(), 1u);
    const Draw& strip = draws_[0];
    const uint32_t drawn = rex::Load32(base(), c + batch::kVertices);
    std::vector<uint32_t> order;
    for (uint32_t q = 0; q < quads; ++q) {
      if (q > 0) order.push_back(4 * q);
      for (uint32_t corner : kOrder) order.push_back(4 * q + corner);
      if (q + 1 < quads) order.push_back(4 * q + 2);
    }
    ASSERT_EQ(strip.count, order.size());
    for (uint32_t k = 0; k < strip.count; ++k) {
      const uint32_t v = drawn + batch_vertex::kSize * order[k];
      const uint32_t want[6] = {rex::Load32(base(), v + batch_vertex::kX), rex::Load32(base(), v + batch_vertex::kY),
                                rex::Load32(base(), v + batch_vertex::kZ), __builtin_bswap32(rex::Load32(base(), v + batch_vertex::kColour)),
                                rex::Load32(base(), v + batch_vertex::kU), rex::Load32(base(), v + batch_vertex::kV)};
      for (uint32_t w = 0; w < 6; ++w) EXPECT_EQ(strip.Word(k, 4 * w), want[w]) << quads << " " << k << " " << w;
    }
  }
}

TEST_F(QuadBatchTest, OneGlyphSetsItsStateDrawsAndSwitchesItOff) {
  Record(StateCalls());
  const uint32_t c = Command(Desc(1));
  EXPECT_EQ(DrawCalls(c), (std::vector<std::string>{
                              "Blend(1)", "BlendMode(4)", "Unit(0)", "TexEnabled(9004,1)", "Bind(9004,B)", "TexEnv(1)",
                              "Wrap(9004,0)", "ClientUnit(0)", "VertexArray(1)", "ColorArray(1)", "TexCoordArray(1)",
                              "VertexPointer(18)", "ColorPointer(18)", "TexCoordPointer(18)", "GlApplyShaderState()",
                              "GlDrawArrays(5,0,4)", "VertexArray(0)", "ColorArray(0)", "TexCoordArray(0)",
                              "Bind(9004,0)", "TexEnabled(9004,0)"}));
  const Draw& d = draws_[0];
  // Strip vertex 1 is batch vertex 3: texel (12, 24) normalised, colour bytes 3, 2, 3, 200.
  EXPECT_FLOAT_EQ(d.Float(1, 16), 12.0f * (1.0f / 128.0f));
  EXPECT_FLOAT_EQ(d.Float(1, 20), 24.0f * (1.0f / 64.0f));
  EXPECT_EQ(d.Word(1, 12), 0xC8030203u);
  EXPECT_EQ(d.Float(1, 8), 0.5f);  // z kept
}

// The draw keeps the last texture size's reciprocals: batches over textures of other sizes in a row
// (and back, and a first one of 0 x 0) each scale by their own texture's size.
TEST_F(QuadBatchTest, TexelCoordinatesFollowEachBatchsTextureSize) {
  Record(StateCalls());
  const uint32_t sizes[][2] = {{0, 0}, {128, 64}, {3, 7}, {128, 64}, {128, 7}, {0xFFFFFFFFu, 1}, {3, 7}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(::testing::Message() << size[0] << " x " << size[1]);
    textures_[kKey] = Texture(11, size[0], size[1], 0x9004);
    draws_.clear();
    DrawCalls(Command(Desc(1)));
    ASSERT_EQ(draws_.size(), 1u);
    // Strip vertex 1 is batch vertex 3, texel (12, 24).
    const float u = 12.0f * (1.0f / float(size[0])), v = 24.0f * (1.0f / float(size[1]));
    EXPECT_EQ(std::bit_cast<uint32_t>(draws_[0].Float(1, 16)), std::bit_cast<uint32_t>(u));
    EXPECT_EQ(std::bit_cast<uint32_t>(draws_[0].Float(1, 20)), std::bit_cast<uint32_t>(v));
  }
}

TEST_F(QuadBatchTest, WithoutATextureNothingRunsOrDraws) {
  Record(StateCalls());
  const uint32_t desc = Desc(1);
  LayWords(desc, {0x00620001});
  LayF(desc + batch_desc::kTranslation, {7, 8, 0});
  const uint32_t c = Command(desc);
  EXPECT_TRUE(DrawCalls(c).empty());
  EXPECT_EQ(F(c + batch::kMatrix + 12), 0.0f);  // no step ran
}

TEST_F(QuadBatchTest, DestroyFreesTheVertices) {
  const uint32_t c = guest::GuestNew(ctx, base(), batch::kSize);
  Call(addr::kQuadBatchCommandInit, {c, Desc(2)});
  EXPECT_EQ(heap_->live_blocks().size(), 3u);  // the descriptor's vertices, the copy, the command
  rex::CallVirtual(ctx, base(), c, kSlotDestroy, {1});
  EXPECT_EQ(heap_->live_blocks().size(), 1u);
}

TEST_F(QuadBatchTest, TheLayoutScalesXAndYByTheWidthRatio) {
  SetScreen(1, kScreenW, kScreenH);
  for (uint32_t layout : {16u, 9u}) {
    const uint32_t desc = Desc(1);
    LayF(desc + batch_desc::kTranslation, {30, 40, 2, 0, 0, 0, 2, 3, 4});
    LayWords(desc + batch_desc::kLayout, {layout});
    const uint32_t c = Command(desc);
    rex::CallVirtual(ctx, base(), c, batch::kSlotToLayout);
    const float s = layout == 16 ? 1.0f : Width(1) / Width(9);
    EXPECT_FLOAT_EQ(F(c + batch::kScale), 2 * s);
    EXPECT_FLOAT_EQ(F(c + batch::kScale + 4), 3 * s);
    EXPECT_EQ(F(c + batch::kScale + 8), 4.0f);
    EXPECT_EQ(F(c + batch::kTranslation + 8), 2.0f);
    EXPECT_FLOAT_EQ(F(c + batch::kTranslation), layout == 16 ? 30.0f : 0.5f * Width(1) + (30 - 0.5f * Width(9)) * s);
  }
}

constexpr const char* kBatchOracle = R"(
import sys, numpy as np
def rot(axis, a):
    c, s = np.cos(a), np.sin(a)
    m = np.eye(4)
    i, j = {'x': (1, 2), 'y': (2, 0), 'z': (0, 1)}[axis]
    m[i, i] = c; m[j, j] = c; m[i, j] = -s; m[j, i] = s
    return m
def tr(x, y, z):
    m = np.eye(4); m[0, 3] = x; m[1, 3] = y; m[2, 3] = z
    return m
v = [float(x) for x in sys.stdin.read().split()]
t, r, s, p, thr = v[0:3], v[3:6], v[6:9], v[9:12], v[12]
m = tr(*t)
for axis, a in zip('xyz', r):
    if abs(a) > thr: m = m @ rot(axis, a)
m = m @ tr(-p[0], -p[1], -p[2]) @ np.diag([s[0], s[1], s[2], 1.0])
pts = v[13:]
out = []
for i in range(0, len(pts), 2):
    q = m @ np.array([pts[i], pts[i + 1], 0.0, 1.0])
    out += [q[0], q[1]]
print(' '.join(repr(float(np.float32(x))) for x in out))
)";

// The bounds keep a running value until a vertex lies strictly past it: a NaN never replaces it, a
// NaN start value stays, and of a zero of each sign the first one met stays, wherever the two stand
// in the run (even or odd places, a last vertex without a partner).
TEST_F(QuadBatchTest, BoundsKeepTheFirstOfEqualValuesAndSkipNaNs) {
  constexpr uint32_t kNeg0 = 0x80000000u, kPos0 = 0, kNaN = 0x7FC00123u;
  auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
  struct Case {
    std::vector<uint32_t> x;
    uint32_t min_start, min_x, width;
  };
  const Case cases[] = {
      {{bits(3), kNeg0, kPos0, bits(2)}, bits(1e30f), kNeg0, bits(3)},
      {{bits(3), kPos0, kNeg0, bits(2)}, bits(1e30f), kPos0, bits(3)},
      {{bits(3), bits(2), kNeg0, kPos0}, bits(1e30f), kNeg0, bits(3)},
      {{kPos0, kNeg0, kNeg0, kPos0}, bits(1e30f), kPos0, kPos0},  // the greatest is +0 as well
      {{kNeg0, kPos0, kPos0, kNeg0, kPos0}, bits(1e30f), kNeg0, kPos0},
      {{kNaN, bits(1), bits(2), bits(-4), kNaN}, bits(1e30f), bits(-4), bits(6)},
      {{bits(1), bits(2), bits(3), bits(4), bits(5), bits(6), bits(-7)}, bits(1e30f), bits(-7), bits(13)},
      {{bits(1), bits(2), bits(3), bits(4)}, kNaN, kNaN, kNaN},
  };
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& t = cases[k];
    rex::Store32(base(), addr::kBatchBoundsMinStart, t.min_start);
    const uint32_t d = Alloc(batch_desc::kSize);
    LayWords(d, {kKey, 0});
    guest::GuestVector v(ctx, base(), d + batch_desc::kVertices, batch_vertex::kSize);
    v.Construct();
    for (uint32_t x : t.x) LayWords(v.PushBack(), {x, bits(1), 0, 0, 0, 0});
    const uint32_t c = Command(d);
    rex::CallVirtual(ctx, base(), c, batch::kSlotBounds);
    EXPECT_EQ(rex::Load32(base(), c + batch::kBounds), t.min_x) << k;
    EXPECT_EQ(rex::Load32(base(), c + batch::kBounds + 8), t.width) << k;
    // Every y is 1 (the NaN start stays for y too).
    EXPECT_EQ(rex::Load32(base(), c + batch::kBounds + 4), t.min_start == kNaN ? kNaN : bits(1)) << k;
    EXPECT_EQ(rex::Load32(base(), c + batch::kBounds + 12), t.min_start == kNaN ? kNaN : kPos0) << k;
  }
}

// Random runs of up to 17 vertices drawn from few values (zeros of both signs, NaNs, repeats), each
// running value kept against its own place modulo 4 in its own way: the bounds are bit for bit those
// of one vertex after another, where a value replaces the running one only when strictly past it.
TEST_F(QuadBatchTest, BoundsOfRandomRunsMatchOneVertexAfterAnother) {
  // Zeros, a NaN, then values above and below them: a round draws from the first 4 (zeros least),
  // from the first 3 and the 5th (zeros greatest), from the first 3 (the greatest's sign shows in the
  // width when the least is +0) or from all.
  const uint32_t pool[] = {0x80000000u, 0, 0x7FC00123u, std::bit_cast<uint32_t>(1.0f), std::bit_cast<uint32_t>(-1.0f),
                           std::bit_cast<uint32_t>(2.5f), std::bit_cast<uint32_t>(-3.0f)};
  const std::vector<uint32_t> pools[] = {{pool[0], pool[1], pool[2], pool[3]},
                                         {pool[0], pool[1], pool[2], pool[4]},
                                         {pool[0], pool[1], pool[2]},
                                         {std::begin(pool), std::end(pool)}};
  std::mt19937 random(56);
  for (int round = 0; round < 1200; ++round) {
    const std::vector<uint32_t>& from = pools[round % 4];
    const uint32_t n = random() % 18;
    const uint32_t d = Alloc(batch_desc::kSize);
    LayWords(d, {kKey, 0});
    guest::GuestVector v(ctx, base(), d + batch_desc::kVertices, batch_vertex::kSize);
    v.Construct();
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t xy[2] = {from[random() % from.size()], from[random() % from.size()]};
      LayWords(v.PushBack(), {xy[0], xy[1], 0, 0, 0, 0});
      for (int k = 0; k < 2; ++k) {
        const float f = std::bit_cast<float>(xy[k]);
        if (f < lo[k]) lo[k] = f;
        if (f > hi[k]) hi[k] = f;
      }
    }
    const uint32_t c = Command(d);
    rex::CallVirtual(ctx, base(), c, batch::kSlotBounds);
    if (n == 0) continue;  // nothing is written
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(rex::Load32(base(), c + batch::kBounds + 4 * k), std::bit_cast<uint32_t>(lo[k])) << round << " " << k;
      EXPECT_EQ(rex::Load32(base(), c + batch::kBounds + 8 + 4 * k), std::bit_cast<uint32_t>(hi[k] - lo[k]))
          << round << " " << k;
    }
  }
}

TEST_F(QuadBatchTest, PlacementMatchesNumpyWithTheAnchorFromTheBounds) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "numpy is not installed";
  const uint32_t desc = Desc(2);
  LayWords(desc + batch_desc::kFlags, {(1u << 23) | (1u << 19)});  // 19 wins: pivot (w C, 0)
  // Rotation x equals the threshold exactly and is skipped.
  LayF(desc + batch_desc::kTranslation, {200, 100, 0, 0.001f, 0.4f, -0.7f, 1.5f, 2.0f, 1.0f});
  const uint32_t c = Command(desc);
  for (uint32_t slot = batch::kSlotToLayout; slot <= batch::kSlotTransform; ++slot) rex::CallVirtual(ctx, base(), c, slot);
  // Bounds of x 0..7, y 0..14.
  EXPECT_EQ(F(c + batch::kBounds + 8), 7.0f);
  EXPECT_EQ(F(c + batch::kBounds + 12), 14.0f);
  EXPECT_EQ(F(c + batch::kPivot), 3.5f);
  EXPECT_EQ(F(c + batch::kPivot + 4), 0.0f);
  std::ostringstream in;
  for (float f : {200.f, 100.f, 0.f, 0.0f, 0.4f, -0.7f, 1.5f, 2.f, 1.f, 3.5f, 0.f, 0.f, 0.001f}) in << f << " ";
  for (int i = 0; i < 8; ++i) in << i << " " << 2 * i << " ";
  const auto r = RunPython(kBatchOracle, in.str());
  ASSERT_TRUE(r.ok) << r.out;
  std::istringstream out(r.out);
  std::vector<float> want;
  for (float f; out >> f;) want.push_back(f);
  ASSERT_EQ(want.size(), 16u);
  const uint32_t first = rex::Load32(base(), c + batch::kVertices);
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_NEAR(F(first + batch_vertex::kSize * i + batch_vertex::kX), want[2 * i], 2e-4f * (1 + std::fabs(want[2 * i]))) << i;
    EXPECT_NEAR(F(first + batch_vertex::kSize * i + batch_vertex::kY), want[2 * i + 1], 2e-4f * (1 + std::fabs(want[2 * i + 1]))) << i;
  }
}

}  // namespace
}  // namespace game::text_draw::testing
