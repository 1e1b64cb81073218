// The sprite command: construction, the chain's destruction, the placement steps against numpy and
// the draw's calls for one and two layers.
#include <sstream>

#include "draw_test.h"
#include "game/support/testing/oracle.h"
#include "rex/testing/oracle.h"
#include "game/text_draw/data_layout.h"

namespace game::text_draw::testing {
namespace {

using game::support::testing::RunPython;

constexpr uint32_t kTextureKey = 0x00510001, kSpriteKey = 0x00500002;

// The fixture registers one 256 by 128 texture under both keys, and a sprite at (100, 50) of 32 by
// 16 under the sprite key. Tests fill a descriptor with Desc, change single fields, and turn it
// into a command with Create. Changes to the descriptor have to come before Create, which takes
// the values from it.
class SpriteTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    LayF(addr::kDrawThreshold, {0.001f});
    LayF(addr::kDrawCentreFactor, {0.5f});
    texture_ = Texture(7, 256, 128);
    textures_[kTextureKey] = texture_;
    textures_[kSpriteKey] = texture_;
    sprite_ = Alloc(asset_sprite::kSize);
    LayF(sprite_ + asset_sprite::kX, {100.0f, 50.0f, 32.0f, 16.0f});
    sprites_[kSpriteKey] = sprite_;
  }

  // A descriptor with the usual defaults, an identity base and layout 16.
  uint32_t Desc(uint32_t key) {
    const uint32_t d = Alloc(sprite_desc::kSize);
    LayWords(d, {key});
    LayWords(d + sprite_desc::kBlend, {0, 1, 1, 0, 0});
    LayF(d + sprite_desc::kBase, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    LayF(d + sprite_desc::kScale, {1, 1, 1});
    LayWords(d + sprite_desc::kColour, {0xFFFFFFFF, 16, 13, 0});
    return d;
  }
  uint32_t Create(uint32_t desc) {
    Call(addr::kSpriteCommandCreate, {desc});
    return uint32_t(Result());
  }
  std::array<float, 4> Source(uint32_t c) {
    return {F(c + sprite::kSource), F(c + sprite::kSource + 4), F(c + sprite::kSource + 8), F(c + sprite::kSource + 12)};
  }
  // The three steps after the layout one, as the draw runs them for a command and its geometry.
  void Place(uint32_t c, uint32_t geometry) {
    rex::CallVirtual(ctx, base(), c, sprite::kSlotBuildMatrix);
    rex::CallVirtual(ctx, base(), c, sprite::kSlotBuildCorners);
    rex::CallVirtual(ctx, base(), c, sprite::kSlotBuildTexCoords, {geometry});
  }

  uint32_t texture_ = 0, sprite_ = 0;
};

TEST_F(SpriteTest, TheSourceComesFromTheDescriptorTheTextureOrTheSprite) {
  struct Case {
    uint32_t key;
    std::array<float, 4> desc, want;
  };
  // A width or height that is not positive selects the whole texture or the whole sprite, and the
  // offset is then dropped too. A sprite's source is relative to the sprite: (4, 2) inside the one
  // at (100, 50) gives (104, 52), with the size kept. When the lookup fails, the source is all
  // zeros.
  const Case cases[] = {
      {kTextureKey, {0, 0, 0, 0}, {0, 0, 256, 128}},
      {kTextureKey, {5, 6, 7, -1}, {0, 0, 256, 128}},  // a negative height takes the whole texture
      {kTextureKey, {5, 6, 7, 8}, {5, 6, 7, 8}},
      {kSpriteKey, {4, 2, 8, 8}, {104, 52, 8, 8}},
      {kSpriteKey, {4, 2, 0, 8}, {100, 50, 32, 16}},
      {0x00500009, {4, 2, 8, 8}, {0, 0, 0, 0}},        // no such sprite
      {0x00520001, {0, 0, 0, 0}, {0, 0, 0, 0}},        // set not loaded: no texture
  };
  for (const Case& c : cases) {
    const uint32_t d = Desc(c.key);
    LayF(d + sprite_desc::kSource, {c.desc[0], c.desc[1], c.desc[2], c.desc[3]});
    const uint32_t cmd = Create(d);
    EXPECT_EQ(Source(cmd), c.want) << std::hex << c.key << " " << c.desc[3];
    EXPECT_EQ(rex::Load32(base(), cmd + sprite::kLayoutB), 13u);
  }
  // Creation succeeds without a texture and leaves the field at 0; the draw is what has to cope
  // with that.
  EXPECT_EQ(rex::Load32(base(), Create(Desc(0x00520001)) + sprite::kTexture), 0u);
}

TEST_F(SpriteTest, DestroyingTheHeadFreesTheWholeChain) {
  // The chain is built from its end, because a descriptor's next field takes a finished command
  // and not another descriptor.
  const uint32_t deepest = Create(Desc(kTextureKey));
  const uint32_t middle_desc = Desc(kTextureKey);
  LayWords(middle_desc + sprite_desc::kNext, {deepest});
  const uint32_t middle = Create(middle_desc);
  const uint32_t head_desc = Desc(kTextureKey);
  LayWords(head_desc + sprite_desc::kNext, {middle});
  const uint32_t head = Create(head_desc);
  ASSERT_EQ(heap_->live_blocks().size(), 3u);
  rex::CallVirtual(ctx, base(), head, kSlotDestroy, {1});
  EXPECT_TRUE(heap_->live_blocks().empty());
  // Three frees for three blocks: each command is freed once, and the destroy call on the head
  // reaches the other two.
  EXPECT_EQ(heap_->frees(), 3u);
}

// numpy, in doubles: the model matrix T R S T(-pivot) base, the corners and the texture coordinates
// of a single layer and of a layer under another layer's geometry.
constexpr const char* kPlacementOracle = R"(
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
def model(t, r, s, p, base, thr=0.001):
    m = tr(*t)
    for axis, a in zip('xyz', r):
        if abs(a) > thr: m = m @ rot(axis, a)
    return m @ np.diag([s[0], s[1], s[2], 1.0]) @ tr(-p[0], -p[1], -p[2]) @ base
def corners(m, w, h):
    return [(m @ np.array([x, y, 0.0, 1.0]))[:3] for x, y in ((0, 0), (0, h), (w, h), (w, 0))]
v = [float(x) for x in sys.stdin.read().split()]
base = np.array(v[0:16]).reshape(4, 4)
# layer A (the geometry): mirror x and anchor 22 over 26 already applied by the caller's numbers
mA = model(v[16:19], v[19:22], v[22:25], v[25:28], base)
wA, hA, sxA, syA, WA, HA = v[28:34]
cA = corners(mA, wA, hA)
out = [x for c in cA for x in c]
out += [((x + sxA) / WA, (y + syA) / HA) for x, y in ((0, 0), (0, hA), (wA, hA), (wA, 0))]
# layer B (an identity-based layer under A's geometry)
mB = model(v[34:37], v[37:40], v[40:43], v[43:46], np.eye(4))
sxB, syB, WB, HB = v[46:50]
inv = np.linalg.inv(mB)
for c in cA:
    p = inv @ np.array([c[0], c[1], c[2], 1.0])
    out += [((p[0] + sxB) / WB, (p[1] + syB) / HB)]
flat = []
for x in out:
    flat += list(x) if isinstance(x, tuple) else [x]
print(' '.join(repr(float(np.float32(x))) for x in flat))
)";

TEST_F(SpriteTest, PlacementMatchesNumpy) {
  // The expected values come from a Python process, so without numpy there is nothing to compare
  // against.
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "numpy is not installed";
  // Layer A: anchors 22 and 26 both set (22 wins: pivot w C, h C), mirrored in x, rotated about all
  // three axes, on a base matrix that moves it.
  const uint32_t a_desc = Desc(kTextureKey);
  LayF(a_desc + sprite_desc::kSource, {4, 2, 8, 6});
  // Bit 16 mirrors in x. Bits 22 and 26 both ask for an anchor.
  LayWords(a_desc + sprite_desc::kFlags, {(1u << 22) | (1u << 26) | (1u << 16)});
  LayF(a_desc + sprite_desc::kBase, {1, 0, 0, 3, 0, 1, 0, -2, 0, 0, 1, 0, 0, 0, 0, 1});
  // Translation, rotation, scale and pivot lie next to each other, three floats each. The pivot of
  // 9, 9, 9 is a marker that the anchor has to replace.
  LayF(a_desc + sprite_desc::kTranslation, {100, 50, 0, 0.3f, -0.2f, 0.5f, 2, 1.5f, 1, 9, 9, 9});
  const uint32_t a = Create(a_desc);
  // Layer B: another texture, scaled and turned about z only.
  const uint32_t other = Texture(8, 64, 32);
  textures_[0x00510003] = other;
  const uint32_t b_desc = Desc(0x00510003);
  LayF(b_desc + sprite_desc::kSource, {1, 1, 16, 16});
  LayF(b_desc + sprite_desc::kTranslation, {90, 40, 0, 0, 0, 0.25f, 3, 2.5f, 1, 0, 0, 0});
  const uint32_t b = Create(b_desc);
  // Layer A goes first and uses its own geometry. Layer B then reads A's finished corners to work
  // out its texture coordinates.
  Place(a, a);
  Place(b, a);

  // The mirror negates the x scale and with it the rotation about z, so 2 becomes -2 and 0.5
  // becomes -0.5.
  EXPECT_FLOAT_EQ(F(a + sprite::kScale), -2.0f);
  EXPECT_FLOAT_EQ(F(a + sprite::kRotation + 8), -0.5f);
  // The centre factor 0.5 times the source size of 8 by 6 gives the pivot (4, 3).
  EXPECT_EQ(F(a + sprite::kPivot), 4.0f);
  EXPECT_EQ(F(a + sprite::kPivot + 4), 3.0f);
  std::ostringstream in;
  for (float v : {1.f, 0.f, 0.f, 3.f, 0.f, 1.f, 0.f, -2.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f}) in << v << " ";
  // The oracle knows neither flags nor anchors, so it is given the values after those steps: z
  // rotation -0.5, x scale -2 and pivot 4, 3, 0. Then come A's width and height, its source offset
  // and its texture size, in the order the script slices them.
  for (float v : {100.f, 50.f, 0.f, 0.3f, -0.2f, -0.5f, -2.f, 1.5f, 1.f, 4.f, 3.f, 0.f, 8.f, 6.f, 4.f, 2.f, 256.f, 128.f})
    in << v << " ";
  for (float v : {90.f, 40.f, 0.f, 0.f, 0.f, 0.25f, 3.f, 2.5f, 1.f, 0.f, 0.f, 0.f, 1.f, 1.f, 64.f, 32.f}) in << v << " ";
  const auto r = RunPython(kPlacementOracle, in.str());
  ASSERT_TRUE(r.ok) << r.out;
  std::istringstream out(r.out);
  std::vector<float> want;
  for (float v; out >> v;) want.push_back(v);
  // Four corners of three floats for A, then four coordinate pairs for A and four for B. The
  // offsets 12 and 20 below follow from this.
  ASSERT_EQ(want.size(), 12u + 8u + 8u);
  // The tolerance grows with the value, since single precision loses absolute accuracy on larger
  // coordinates: near 100 it is about 0.02.
  for (uint32_t i = 0; i < 12; ++i) EXPECT_NEAR(F(a + sprite::kCorners + 4 * i), want[i], 2e-4f * (1 + std::fabs(want[i]))) << i;
  for (uint32_t i = 0; i < 8; ++i) EXPECT_NEAR(F(a + sprite::kTexCoords + 4 * i), want[12 + i], 1e-6f) << i;
  // B's coordinates go through the inverse of its matrix, which adds rounding, so the tolerance is
  // wider than for A.
  for (uint32_t i = 0; i < 8; ++i) EXPECT_NEAR(F(b + sprite::kTexCoords + 4 * i), want[20 + i], 2e-5f) << i;
}

TEST_F(SpriteTest, ASecondPlacementTurnsTheMirrorBack) {
  const uint32_t d = Desc(kTextureKey);
  // Bit 16 mirrors in x and bit 17 in y. Each one negates the z rotation, so the two together
  // leave it as it was.
  LayWords(d + sprite_desc::kFlags, {(1u << 16) | (1u << 17)});
  LayF(d + sprite_desc::kRotation, {0, 0, 0.3f});
  const uint32_t c = Create(d);
  Place(c, c);
  EXPECT_FLOAT_EQ(F(c + sprite::kScale), -1.0f);
  EXPECT_FLOAT_EQ(F(c + sprite::kScale + 4), -1.0f);
  EXPECT_FLOAT_EQ(F(c + sprite::kRotation + 8), 0.3f);  // both mirrors: rotation z kept
  // Placement changes the command's own scale in place, so a second run negates -1 back to 1. A
  // command must be placed once for each intended mirroring.
  Place(c, c);
  EXPECT_FLOAT_EQ(F(c + sprite::kScale), 1.0f);
}

TEST_F(SpriteTest, TheLayoutStepConvertsTranslationAndScale) {
  // Layout 3 is the current one, and so the target of the conversion.
  SetScreen(3, kScreenW, kScreenH);
  const uint32_t d = Desc(kTextureKey);
  LayF(d + sprite_desc::kTranslation, {10, 20, 4});
  LayF(d + sprite_desc::kScale, {2, 3, 5});
  for (uint32_t layout : {16u, 17u, 7u}) {
    LayWords(d + sprite_desc::kLayout, {layout});
    const uint32_t c = Create(d);
    // The step gets pointers to the command's own translation and scale and converts them in
    // place.
    rex::CallVirtual(ctx, base(), c, sprite::kSlotToLayout, {c + sprite::kTranslation, c + sprite::kScale, layout});
    const float s = layout == 7 ? Width(3) / Width(7) : 1.0f;
    // The position is taken from the centre of layout 7, scaled, and set down from the centre of
    // layout 3, so centre maps to centre. As s is the ratio of the two widths, this works out to
    // 10 * s. Layouts 16 and 17 pass through unchanged.
    const float x = layout == 7 ? 0.5f * Width(3) + (10 - 0.5f * Width(7)) * s : 10.0f;
    EXPECT_FLOAT_EQ(F(c + sprite::kTranslation), x) << layout;
    EXPECT_FLOAT_EQ(F(c + sprite::kTranslation + 8), 4 * s) << layout;
    EXPECT_FLOAT_EQ(F(c + sprite::kScale), 2 * s) << layout;
    EXPECT_FLOAT_EQ(F(c + sprite::kScale + 4), 3 * s) << layout;
    // The z scale stays as it is, although the z translation is multiplied by s.
    EXPECT_EQ(F(c + sprite::kScale + 8), 5.0f) << layout;
  }
}

TEST_F(SpriteTest, OutcodesAndTheOffScreenTest) {
  const uint32_t rect = Alloc(16), point = Alloc(8);
  LayF(rect, {10, 20, 30, 40});
  struct P {
    float x, y;
    uint32_t code;
  };
  // The rectangle reaches from (10, 20) to (40, 60), and its edges count as inside. The bits are 1
  // for left, 2 for right, 4 for above and 8 for below, so (9, 19) gives 1 + 4 = 5 and (41, 61)
  // gives 2 + 8 = 10. Comparisons with NaN are false, so such a point sets no bit and counts as
  // inside.
  for (const P& p : {P{40, 60, 0}, P{9, 19, 5}, P{41, 61, 10}, P{NAN, NAN, 0}, P{10, 20, 0}}) {
    LayF(point, {p.x, p.y});
    Call(addr::kPointOutcode, {rect, point});
    EXPECT_EQ(Result(), p.code) << p.x << "," << p.y;
  }
  const uint32_t corners = Alloc(48);
  struct Quad {
    const char* what;
    float c[4][2];
    uint32_t visible;
  };
  const float W = kScreenW, H = kScreenH;
  // A quad is hidden when its corners share an outside bit: codes 5 and 6 share 4, so the strip
  // lies wholly above. Codes 5 and 10 share none, so that quad counts as visible with no corner
  // inside. The last quad has codes 1, 8, 2 and 4 and encloses the screen, so a test of the
  // corners alone would wrongly hide it.
  const Quad quads[] = {
      {"one corner inside", {{-500, -500}, {5, 5}, {2000, -500}, {2000, 2000}}, 1},
      {"all left", {{-50, 10}, {-50, 50}, {-10, 50}, {-10, 10}}, 0},
      {"thin strip above, codes 5 5 6 6", {{-10, -20}, {-10, -10}, {W + 10, -10}, {W + 10, -20}}, 0},
      {"an edge from code 5 to code 10", {{-10, -10}, {W + 10, H + 10}, {W + 20, H + 10}, {-5, -10}}, 1},
      {"around the whole screen", {{-100, H / 2}, {W / 2, H + 100}, {W + 100, H / 2}, {W / 2, -100}}, 1},
  };
  for (const Quad& q : quads) {
    for (int i = 0; i < 4; ++i) LayF(corners + 12 * i, {q.c[i][0], q.c[i][1], 0});
    Call(addr::kQuadOnScreen, {corners});
    EXPECT_EQ(Result(), q.visible) << q.what;
  }
}

// Adds recording of the render state calls, which the placement tests do without. DrawCalls
// empties the log first, so that calls made while creating the command do not count as part of the
// draw.
class SpriteDrawTest : public SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    Record(StateCalls());
  }
  std::vector<std::string> DrawCalls(uint32_t c) {
    TakeLog();
    rex::CallVirtual(ctx, base(), c, kSlotDraw);
    return TakeLog();
  }
};

TEST_F(SpriteDrawTest, OneLayer) {
  const uint32_t d = Desc(kTextureKey);
  LayF(d + sprite_desc::kSource, {0, 0, 16, 8});
  // The four words reach the log as blend mode 3, wrap 2, filter 1 and texture environment 1.
  // After the draw, wrap, filter and environment are put back to 1, 1 and 0.
  LayWords(d + sprite_desc::kBlend, {3, 2, 1, 1});
  LayWords(d + sprite_desc::kColour, {0x10203040});
  LayF(d + sprite_desc::kTranslation, {5, 6, 0});
  EXPECT_EQ(DrawCalls(Create(d)),
            (std::vector<std::string>{
                "Blend(1)", "BlendMode(3)", "Unit(0)", "TexEnabled(9000,1)", "Bind(9000,7)", "Wrap(9000,2)",
                "Filter(9000,1)", "TexEnv(1)", "ClientUnit(0)", "VertexArray(1)", "ColorArray(1)", "TexCoordArray(1)",
                "VertexPointer(18)", "ColorPointer(18)", "TexCoordPointer(18)", "GlApplyShaderState()",
                "GlDrawArrays(5,0,4)", "VertexArray(0)", "ColorArray(0)", "TexCoordArray(0)", "Unit(0)",
                "Wrap(9000,1)", "Filter(9000,1)", "TexEnv(0)", "Bind(9000,0)", "TexEnabled(9000,0)"}));
  ASSERT_EQ(draws_.size(), 1u);
  // The strip takes the corners in the order 0, 1, 3, 2: top left, bottom left, top right, bottom
  // right. The 16 by 8 source moved by (5, 6) ends at (21, 14), and its texture coordinates end at
  // 16/256 and 8/128.
  const float want[4][4] = {{5, 6, 0, 0}, {5, 14, 0, 8 / 128.f}, {21, 6, 16 / 256.f, 0}, {21, 14, 16 / 256.f, 8 / 128.f}};
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(draws_[0].Float(k, 0), want[k][0]) << k;
    EXPECT_FLOAT_EQ(draws_[0].Float(k, 4), want[k][1]) << k;
    // The colour is stored with its bytes reversed: 0x10203040 becomes 0x40302010. It sits at
    // offset 12, and the coordinate pair at 16 ends the vertex at 24 bytes, which is the 18 in the
    // pointer calls.
    EXPECT_EQ(draws_[0].Word(k, 12), 0x40302010u);
    EXPECT_FLOAT_EQ(draws_[0].Float(k, 16), want[k][2]) << k;
    EXPECT_FLOAT_EQ(draws_[0].Float(k, 20), want[k][3]) << k;
  }
}

TEST_F(SpriteDrawTest, TwoLayersBindTheLastOnUnitOneAndTakeItsBlendAndTheHeadsColour) {
  const uint32_t other = Texture(8, 64, 32, 0x9004);
  textures_[0x00510003] = other;
  const uint32_t last_desc = Desc(0x00510003);
  LayF(last_desc + sprite_desc::kSource, {0, 0, 32, 16});
  LayWords(last_desc + sprite_desc::kBlend, {5});
  LayWords(last_desc + sprite_desc::kColour, {0x01010101});
  // The last layer is created first, because the head's descriptor needs its address.
  const uint32_t last = Create(last_desc);
  const uint32_t head_desc = Desc(kTextureKey);
  LayF(head_desc + sprite_desc::kSource, {0, 0, 64, 32});
  LayWords(head_desc + sprite_desc::kBlend, {2});
  LayWords(head_desc + sprite_desc::kColour, {0xAABBCCDD});
  LayWords(head_desc + sprite_desc::kNext, {last});
  const auto calls = DrawCalls(Create(head_desc));
  // The first 14 calls set the blend mode and the two texture units, and the next 16 cover the
  // arrays and the draw itself. Moving a call across that border shifts both slices.
  const std::vector<std::string> head_of_draw(calls.begin(), calls.begin() + 14);
  EXPECT_EQ(head_of_draw,
            (std::vector<std::string>{"Blend(1)", "BlendMode(5)", "Unit(1)", "TexEnabled(9004,1)", "Bind(9004,8)",
                                      "Wrap(9004,1)", "Filter(9004,1)", "TexEnv(0)", "Unit(0)", "TexEnabled(9000,1)",
                                      "Bind(9000,7)", "Wrap(9000,1)", "Filter(9000,1)", "TexEnv(0)"}));
  const std::vector<std::string> arrays(calls.begin() + 14, calls.begin() + 30);
  EXPECT_EQ(arrays, (std::vector<std::string>{"VertexArray(1)", "ColorArray(1)", "VertexPointer(50)",
                                              "ColorPointer(50)", "ClientUnit(1)", "TexCoordArray(1)",
                                              "TexCoordPointer(50)", "ClientUnit(0)", "TexCoordArray(1)",
                                              "TexCoordPointer(50)", "GlApplyShaderState()", "GlDrawArrays(5,0,4)",
                                              "ClientUnit(1)", "TexCoordArray(0)", "ClientUnit(0)",
                                              "TexCoordArray(0)"}));
  ASSERT_EQ(draws_.size(), 1u);
  const auto& v = draws_[0];
  // Corner 2 of the last layer (32, 16) is strip vertex 3; pair 0 is the head's, pair 1 the last's.
  EXPECT_FLOAT_EQ(v.Float(3, 0), 32.0f);
  EXPECT_EQ(v.Word(3, 12), 0xDDCCBBAAu);
  // The last layer's 32 by 16 geometry is what gets drawn, so the head's coordinates stop at
  // 32/256 and 16/128 although its own source is 64 by 32.
  EXPECT_FLOAT_EQ(v.Float(3, 16), 32.0f / 256.0f);
  EXPECT_FLOAT_EQ(v.Float(3, 20), 16.0f / 128.0f);
  EXPECT_FLOAT_EQ(v.Float(3, 24), 32.0f / 64.0f);
  EXPECT_FLOAT_EQ(v.Float(3, 28), 16.0f / 32.0f);
  // The two blocks still alive are the two commands.
  EXPECT_TRUE(heap_->live_blocks().size() == 2u);  // the four pair lists were freed
}

TEST_F(SpriteDrawTest, NothingIsDrawnWithoutAlphaATextureOrOnScreenRoom) {
  const uint32_t faint = Desc(kTextureKey);
  // Alpha is the lowest byte of the colour, so this is full white with alpha 0.
  LayWords(faint + sprite_desc::kColour, {0xFFFFFF00});
  EXPECT_TRUE(DrawCalls(Create(faint)).empty());

  const uint32_t missing = Create(Desc(0x00520001));
  const uint32_t chained = Desc(kTextureKey);
  LayWords(chained + sprite_desc::kNext, {missing});
  // One layer without a texture stops the whole chain, although the head has one.
  EXPECT_TRUE(DrawCalls(Create(chained)).empty());

  const uint32_t left = Desc(kTextureKey);
  LayF(left + sprite_desc::kSource, {0, 0, 8, 8});
  LayF(left + sprite_desc::kTranslation, {-100, 10, 0});
  // Bit 27 turns the off-screen test on. The sprite spans x from -100 to -92, wholly left of the
  // screen; without the bit the same sprite is drawn.
  LayWords(left + sprite_desc::kFlags, {1u << 27});
  EXPECT_TRUE(DrawCalls(Create(left)).empty());
  LayWords(left + sprite_desc::kFlags, {0});
  EXPECT_FALSE(DrawCalls(Create(left)).empty());
  // This one draw comes from the last command, which confirms that the three before it submitted
  // nothing.
  EXPECT_EQ(draws_.size(), 1u);
}

}  // namespace
}  // namespace game::text_draw::testing
