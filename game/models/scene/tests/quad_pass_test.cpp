// The mesh drawing as recorded GL-style calls: the layer-3 order, runs, empty ranges, the mirror,
// the state put back after the frame, the layer table, the view rectangle, the mapping, the fit
// bars, and frames whose indices point outside their lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "scene_fixture.h"

namespace game::models::testing {
namespace {

// Tests the drawing side of a scene by building one, running a guest routine and comparing the
// recorded GL calls, the uploaded vertices and the words left in guest memory. Quads belong to the
// view that is open when they are added, so SetView comes before AddQuad, and Vertices supplies
// the source they index. kSceneQuadPass then packs the valid quads into a mapped buffer in drawing
// order and draws them as runs. FitBarsTest covers the bars around the fitted picture.
class QuadPassTest : public SceneTest {
 protected:
  // F = 0x1000 with G bit 14: layer 3. Plain requests: layer 0.
  static constexpr uint32_t kLayer3Word = 0x1000;
  static constexpr uint16_t kLayer3Half = 0x4000;

  std::vector<std::string> Draws() { return Only({"GlDrawArrays"}); }
};

TEST_F(QuadPassTest, LayerThreeIsDrawnInDescendingKeyOrderAndEqualKeysKeepTheirOrder) {
  const uint32_t s = NewScene();
  SetView(s);
  Vertices(s, 16);
  const uint16_t keys[4] = {5, 9, 5, 7};
  for (uint16_t k = 0; k < 4; ++k) AddQuad(s, kLayer3Word, kLayer3Half, uint16_t(4 * k), 0, keys[k]);
  Call(addr::kSceneQuadPass, {s});
  // An entry packs the key in its high half and the item index in its low half, so item 1 with key
  // 9 is 0x90001. Items 0 and 2 share key 5 and stay in that order. Quads start at vertex 4 times
  // the item, hence the uploads 4, 12, 0, 8; packed in drawing order, all four fit one call of 16
  // vertices.
  EXPECT_EQ(LayerEntries(s, 3), (std::vector<uint32_t>{0x90001, 0x70003, 0x50000, 0x50002}));
  EXPECT_EQ(UploadedQuads(4), (std::vector<int>{4, 12, 0, 8}));
  EXPECT_EQ(Draws(), (std::vector<std::string>{"GlDrawArrays(7,0,16)"}));
}

TEST_F(QuadPassTest, EntriesSharingTextureAndProjectionFormOneRun) {
  const uint32_t texture = Alloc(32);
  rex::FillGuest(base(), texture, 0, 32);
  LayWords(texture, {5});
  rex::Store32(base(), texture + texture_ref::kTarget, 0x9000);
  struct Case {
    const char* name;
    bool new_projection;
    uint32_t second_texture;
    std::vector<std::string> draws;
    size_t matrix_loads;
  };
  const Case cases[] = {
      {"shared", false, 0, {"GlDrawArrays(7,0,8)"}, 1},
      {"projection differs", true, 0, {"GlDrawArrays(7,0,4)", "GlDrawArrays(7,4,4)"}, 2},
      {"texture differs", false, texture, {"GlDrawArrays(7,0,4)", "GlDrawArrays(7,4,4)"}, 1},
  };
  for (const Case& c : cases) {
    const uint32_t s = NewScene();
    SetView(s);
    Vertices(s, 8);
    AddQuad(s, 0, 0, 0, 0, 1);
    // A projection set between the two requests applies to the second only, so the run splits at
    // vertex 4 and the matrix is loaded again. A change of texture splits the run too but needs no
    // second load.
    if (c.new_projection) SetFocal(s, 1, 1);
    AddQuad(s, 0, 0, 4, c.second_texture, 1);
    Call(addr::kSceneQuadPass, {s});
    EXPECT_EQ(Draws(), c.draws) << c.name;
    EXPECT_EQ(Only({"GlMatrixMode(0x1701)"}).size(), c.matrix_loads) << c.name;
    if (c.second_texture != 0) {
      EXPECT_NE(std::find(trace.begin(), trace.end(), "GlBindTexture(0x9000,5)"), trace.end());
      EXPECT_EQ(Only({"GlTexEnvf"}), (std::vector<std::string>{"GlTexEnvf(0x8500,0x8501,0)"}));
    }
  }
}

TEST_F(QuadPassTest, EmptyRangesSetNoStateAndTheLastViewRunsToTheEnd) {
  const uint32_t s = NewScene();
  Vertices(s, 16);
  // Views are centred on the 1280 by 720 display: a width of 10 starts at (1280 - 10) / 2 = 635,
  // or 0x27B, and a height of 10 at (720 - 10) / 2 = 355, or 0x163.
  SetView(s, 0, 0, 10, 10);
  AddQuad(s, 0, 0, 0, 0, 1);           // view 0, layer 0
  SetView(s, 0, 0, 20, 20);
  AddQuad(s, 0x20000000, 0, 4, 0, 1);  // view 1, layer 1
  // No later view marks the end of view 1, so its run has to reach the end of the layer's list: 8
  // vertices from vertex 4.
  AddQuad(s, 0x20000000, 0, 8, 0, 1);  // view 1, layer 1
  Call(addr::kSceneQuadPass, {s});
  EXPECT_EQ(Only({"GlProgramEnvParameter4fv", "GlViewport", "GlDrawArrays"}),
            (std::vector<std::string>{"GlProgramEnvParameter4fv(0x8620,0,{0 1 0 0})", "GlViewport(0x27B,0x163,10,10)",
                                      "GlDrawArrays(7,0,4)", "GlProgramEnvParameter4fv(0x8620,0,{0 1 1 0})",
                                      "GlViewport(0x276,0x15E,20,20)", "GlDrawArrays(7,4,8)"}));
}

TEST_F(QuadPassTest, WithoutViewsOnlyTheFixedStepsRun) {
  const uint32_t s = NewScene();
  Call(addr::kSceneQuadPass, {s});
  EXPECT_TRUE(Draws().empty());
  EXPECT_TRUE(Only({"GlViewport", "GlProgramEnvParameter4fv"}).empty());
  EXPECT_EQ(Only({"SceneStoreNotify", "GlSelectShaderBank", "GlEnableVertexAttribArray"}),
            (std::vector<std::string>{"SceneStoreNotify(1)", "GlEnableVertexAttribArray(5)", "GlSelectShaderBank(1)",
                                      "GlSelectShaderBank(0)", "SceneStoreNotify(0)"}));
}

TEST_F(QuadPassTest, ModeFlagAMirrorsTheQuadsInX) {
  const uint32_t s = NewScene();
  // A default matrix of 1 to 16 cannot be mistaken for the mirror, which is the identity with -1
  // in its first cell. The flag replaces the default matrix rather than multiplying it.
  for (uint32_t k = 0; k < 16; ++k) rex::StoreF32(base(), addr::kDefaultMatrixCell + 4 * k, float(k + 1));
  Call(addr::kSceneQuadPass, {s});
  EXPECT_EQ(Only({"GlLoadMatrixf"}).at(0), "GlLoadMatrixf({1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16})");
  trace.clear();
  mode_flag->Returns(1);
  Call(addr::kSceneQuadPass, {s});
  EXPECT_EQ(Only({"GlLoadMatrixf"}).at(0), "GlLoadMatrixf({-1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1})");
}

TEST_F(QuadPassTest, TheFramePutsBackFaceCullAndFitSettings) {
  const uint32_t s = NewScene();
  rex::Store32(base(), addr::kSceneHandle, s);
  // The saved copy and the live settings start out different in the first word, so that word can
  // match at the end only if the frame copied it back.
  for (uint32_t k = 0; k < 18; ++k) rex::Store32(base(), addr::kDisplayFitSaved + 4 * k, 0x100 + k);
  rex::Store32(base(), addr::kDisplayFitSettings, 0xDEAD);
  SetView(s);
  Vertices(s, 4);
  AddQuad(s, 0, 0, 0, 0, 1);
  Call(addr::kMeshDrawFrame);
  const std::vector<std::string> tail(trace.end() - 4, trace.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"GlFrontFace(0x900)", "GlCullFace(0x404)", "GlEnable(0xB44)",
                                            "GlDisableAllLights"}));
  for (uint32_t k = 0; k < 18; ++k) EXPECT_EQ(Word(addr::kDisplayFitSettings + 4 * k), 0x100 + k);
  // -1 matches no projection index, so no matrix counts as still loaded once the frame is over.
  EXPECT_EQ(int32_t(Word(s + scene::kBoundProjection)), -1);
  // The pass's own teardown: shader programs off, arrays off (attribute 5 stays), depth state reset.
  EXPECT_EQ(Only({"GlDisableClientState", "GlDepthMask", "GlDepthFunc", "GlPolygonOffset", "ShaderProgramsDisable"}),
            (std::vector<std::string>{"GlDepthFunc(0x203)", "GlDepthMask(1)", "ShaderProgramsDisable",
                                      "GlDisableClientState(0x8074)", "GlDisableClientState(0x8075)",
                                      "GlDisableClientState(0x8076)", "GlDisableClientState(0x8078)",
                                      "GlDisableClientState(0x8078)", "GlDepthMask(1)", "GlDepthFunc(0x201)",
                                      "GlPolygonOffset(0,0)"}));
  // Cull state that was off stays off.
  trace.clear();
  cull_enabled = 0;
  Call(addr::kMeshDrawFrame);
  EXPECT_EQ(trace.at(trace.size() - 2), "GlDisable(0xB44)");
}

TEST_F(QuadPassTest, LayerStateTable) {
  const uint32_t s = NewScene();
  rex::StoreF32(base(), addr::kRampW, 0.25f);
  rex::StoreF32(base(), addr::kRampBaseA, 2.0f);
  rex::StoreF32(base(), addr::kRampBaseB, 3.0f);
  rex::StoreF32(base(), addr::kRampBaseC, 4.0f);
  rex::StoreF32(base(), addr::kRampMinRange, 0.5f);
  // Near 1 and far 5 give a range of 4, above the minimum of 0.5, so the ramp is on: the first
  // value is 1/4 and the second is the layer's base less 0.25. The base is 0 for layers 0 and 1, A
  // for 2 and 3, B for 4 and 5, and C for 6, where 4 - 0.25 = 3.75. Layer 6 alone turns depth
  // writes off.
  rex::StoreF32(base(), s + scene::kDepthNear, 1.0f);
  rex::StoreF32(base(), s + scene::kDepthFar, 5.0f);
  const char* expected[8] = {
      "GlDisable(0xBE2) GlDepthMask(1) GlProgramEnvParameter4fv(0x8620,0,{0.25 -0.25 0 0.25})",
      "GlDisable(0xBE2) GlDepthMask(1) GlProgramEnvParameter4fv(0x8620,0,{0.25 -0.25 1 0})",
      "GlEnable(0xBE2) GlDepthMask(1) GlProgramEnvParameter4fv(0x8620,0,{0.25 1.75 0 0.25})",
      "GlEnable(0xBE2) GlDepthMask(1) GlProgramEnvParameter4fv(0x8620,0,{0.25 1.75 0 0.25})",
      "GlEnable(0xBE2) GlDepthMask(1) GlProgramEnvParameter4fv(0x8620,0,{0.25 2.75 1 0.25})",
      "GlEnable(0xBE2) GlDepthMask(1) GlProgramEnvParameter4fv(0x8620,0,{0.25 2.75 0 0.25})",
      "GlEnable(0xBE2) GlDepthMask(0) GlProgramEnvParameter4fv(0x8620,0,{0.25 3.75 1 0.25})",
      "GlDisable(0xBE2) GlDepthMask(1) GlProgramEnvParameter4fv(0x8620,0,{0.25 -0.25 0 0.25})",  // 7 as 0
  };
  auto run = [&](int32_t layer) {
    trace.clear();
    Call(addr::kLayerStateApply, {s, uint32_t(layer)});
    std::string joined;
    for (const std::string& t : trace) joined += (joined.empty() ? "" : " ") + t;
    return joined;
  };
  for (int32_t layer = 0; layer < 8; ++layer) EXPECT_EQ(run(layer), expected[layer]) << layer;
  EXPECT_EQ(run(-1), expected[0]);
  // No ramp when the range is not above the minimum, nor when it is not a number.
  for (float far : {1.0f, 1.5f, NAN}) {
    rex::StoreF32(base(), s + scene::kDepthFar, far);
    // A far of 1.0 gives a range of 0, and 1.5 gives exactly the minimum, which is not enough.
    // Without a ramp the first two values become 0 and 1 and the layer's base no longer counts,
    // while the last two stay as they were.
    EXPECT_EQ(run(6), "GlEnable(0xBE2) GlDepthMask(0) GlProgramEnvParameter4fv(0x8620,0,{0 1 1 0.25})") << far;
  }
}

TEST_F(QuadPassTest, ViewRectangleAndViewport) {
  SetDisplay(640, 480, 0);
  const uint32_t s = NewScene();
  rex::StoreF32(base(), s + scene::kScaleX, 2.0f);
  rex::StoreF32(base(), s + scene::kScaleY, 2.0f);
  const uint32_t corners = Alloc(16), rect = Alloc(16);
  // The left corner of -10 is clamped to 0, so the width is 110 * 2 = 220 and not 240; the height
  // is (70 - 20) * 2 = 100. Each start is the centred position plus the scaled corner: (640 - 220)
  // / 2 + 0 = 210 and (480 - 100) / 2 + 40 = 230.
  const float c[4] = {-10, 20, 110, 70};
  for (uint32_t k = 0; k < 4; ++k) rex::StoreF32(base(), corners + 4 * k, c[k]);
  Call(addr::kSceneViewRect, {rect, s, corners, corners + 8});
  const float expected[4] = {210, 230, 220, 100};
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(F(rect + 4 * k), expected[k]) << k;
  // With the fill flag the fitted picture is the rectangle.
  SetFit(true, false);
  // Fractions are cut toward zero, so 1.75 to 4.75 become 1 to 4. The -3.9 below becomes -3, shown
  // as 0xFFFFFFFD, where rounding down would give -4. A null rectangle selects the whole display.
  for (uint32_t k = 0; k < 4; ++k) rex::StoreF32(base(), s + scene::kFitRect + 4 * k, float(k + 1) + 0.75f);
  Call(addr::kSceneViewRect, {rect, s, corners, corners + 8});
  Call(addr::kViewportFromRect, {rect});
  Call(addr::kViewportFromRect, {0});
  rex::StoreF32(base(), rect, -3.9f);
  Call(addr::kViewportFromRect, {rect});
  EXPECT_EQ(trace, (std::vector<std::string>{"GlViewport(1,2,3,4)", "GlViewport(0,0,0x280,0x1E0)",
                                             "GlViewport(0xFFFFFFFD,2,3,4)"}));
}

TEST_F(QuadPassTest, MappingClampsToTheCapacityAndLeavesNothingBoundWhenRefused) {
  const uint32_t s = NewScene();
  const uint32_t buffer = s + scene::kQuadBuffer;
  Call(addr::kMeshBufferMapVertices, {buffer, 70000});
  EXPECT_NE(Result(), 0u);
  EXPECT_EQ(Word(buffer + mesh_buffer::kVertexCount), 65535u);
  EXPECT_EQ(buffer_bytes, 65535u * 36);
  trace.clear();
  Call(addr::kMeshBufferMapVertices, {buffer, 0});
  EXPECT_EQ(Result(), 0u);
  EXPECT_TRUE(trace.empty());
  refuse_mapping = true;
  Call(addr::kMeshBufferMapVertices, {buffer, 8});
  EXPECT_EQ(Result(), 0u);
  // The count is stored even though no mapping came back, so a caller must go by the returned
  // address and not by the count.
  EXPECT_EQ(Word(buffer + mesh_buffer::kVertexCount), 8u);
  EXPECT_EQ(trace, (std::vector<std::string>{"GlBindBuffer(0x8892,7)", "GlBufferData(288)", "GlMapBuffer",
                                             "GlUnmapBuffer(0x8892)", "GlBindBuffer(0x8892,0)"}));
}

// Frames whose indices lie outside their lists: only the valid quads are uploaded and drawn, and
// nothing is written past the mapping.
TEST_F(QuadPassTest, BadFramesDrawOnlyTheirValidQuads) {
  struct Case {
    const char* name;
    std::function<void(uint32_t s)> spoil;
    std::vector<int> uploaded;
    std::vector<std::string> draws;
  };
  auto entry = [&](uint32_t s, uint32_t k, uint32_t i) { return Word(s + scene::kFrame + scene_frame::Layer(k)) + 4 * i; };
  // Entry 0x00010063 has key 1 and item 99 where only 3 items exist; the remaining quads close up
  // into one run of 8 vertices. A count of 11 keeps vertices 0 to 10, so the quad at 8 lacks its
  // last vertex and is dropped whole. A view starting at 1000 has nothing to draw.
  const Case cases[] = {
      {"item index past the items", [&](uint32_t s) { rex::Store32(base(), entry(s, 0, 1), 0x00010063); },
       {0, 8}, {"GlDrawArrays(7,0,8)"}},
      {"vertices past the count", [&](uint32_t s) { Call(addr::kSceneSetVertexSource, {s, Word(s + scene::kFrame + scene_frame::kVertexSource), 11}); },
       {0, 4}, {"GlDrawArrays(7,0,8)"}},
      {"view start past the list",
       [&](uint32_t s) { rex::Store32(base(), Word(s + scene::kFrame + scene_frame::kViews), 1000); },
       {}, {}},
      {"no vertex source", [&](uint32_t s) { rex::Store32(base(), s + scene::kFrame + scene_frame::kVertexSource, 0); },
       {}, {"GlDrawArrays(7,0,12)"}},
  };
  for (const Case& c : cases) {
    trace.clear();
    const uint32_t s = NewScene();
    SetView(s);
    Vertices(s, 12);
    for (uint16_t q = 0; q < 3; ++q) AddQuad(s, 0, 0, uint16_t(4 * q), 0, 1);
    c.spoil(s);
    Call(addr::kSceneQuadPass, {s});
    // Without a source the run still covers 12 vertices, so only the draw call and the guard are
    // checked here, not what was uploaded.
    if (c.name != std::string("no vertex source")) {
      EXPECT_EQ(UploadedQuads(uint32_t(c.uploaded.size())), c.uploaded) << c.name;
    }
    EXPECT_EQ(Draws(), c.draws) << c.name;
    EXPECT_TRUE(GuardIntact()) << c.name;
  }
}

TEST_F(QuadPassTest, MoreQuadsThanTheMappingHoldsStopAtItsEnd) {
  const uint32_t s = NewScene();
  SetView(s);
  const uint32_t v = Vertices(s, 12);
  for (uint16_t q = 0; q < 3; ++q) AddQuad(s, 0, 0, uint16_t(4 * q), 0, 1);
  Call(addr::kSceneSetVertexSource, {s, v, 10});  // room for ten vertices: two quads
  // With ten vertices the third quad, at 8 to 11, is out of range. This fourth one has valid
  // indices, but two quads already fill 8 of the 10 places and it needs 4 more, so it is the one
  // that meets the mapping's end.
  AddQuad(s, 0, 0, 4, 0, 1);
  Call(addr::kSceneQuadPass, {s});
  EXPECT_EQ(UploadedQuads(2), (std::vector<int>{0, 4}));
  EXPECT_EQ(Draws(), (std::vector<std::string>{"GlDrawArrays(7,0,8)"}));
  EXPECT_TRUE(GuardIntact());
}

class FitBarsTest : public SceneTest {
 protected:
  // The rectangles the bars drew, read from the vertices at each draw.
  void CaptureBars() {
    // The pointer call must come before the draw, which reads through the address kept here.
    // Vertices are 16 bytes: x, y, z and colour. The first, at offset 0, and the last, at offset
    // 48, are opposite corners and so give position and size.
    FakeAt(gfx::kGlVertexPointer).Does([this](PPCContext& c, uint8_t*) { vertices_ = uint32_t(c.r6); });
    FakeAt(gfx::kGlDrawArrays).Does([this](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(uint32_t(c.r3), 5u);
      const float x0 = rex::LoadF32(b, vertices_), y0 = rex::LoadF32(b, vertices_ + 4);
      const float x1 = rex::LoadF32(b, vertices_ + 48), y1 = rex::LoadF32(b, vertices_ + 52);
      // PackedColor1 0x11223344 with its bytes reversed, on every corner; z is 0.
      for (uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(rex::Load32(b, vertices_ + 16 * k + 12), 0x44332211u);
        EXPECT_EQ(rex::LoadF32(b, vertices_ + 16 * k + 8), 0.0f);
      }
      bars.push_back({x0, y0, x1 - x0, y1 - y0});
    });
  }
  std::vector<std::array<float, 4>> bars;

 private:
  uint32_t vertices_ = 0;
};

TEST_F(FitBarsTest, PillarboxAndLetterboxBars) {
  CaptureBars();
  struct Case {
    int32_t w, h;
    uint8_t display_flag;
    bool fill;
    float source, scale;
    std::vector<std::array<float, 4>> bars;
  };
  // The bars share what the scaled picture leaves: (1280 - 640 * 1.5) / 2 = 160 on each side, or
  // with fill (480 - 224 * 2) / 2 = 16 above and below. At width 645 each bar is 3 wide, so the
  // right one starts at 642.
  const Case cases[] = {
      {1280, 720, 0, false, 640, 1.5f, {{0, 0, 160, 720}, {1120, 0, 160, 720}}},
      {640, 480, 0, true, 224, 2.0f, {{0, 0, 640, 16}, {0, 464, 640, 16}}},
      {645, 480, 0, false, 320, 2.0f, {{0, 0, 3, 480}, {642, 0, 3, 480}}},  // 2.5 goes to 3
      {640, 480, 1, true, 224, 2.0f, {}},                                   // fill and display flag: none
      {640, 480, 0, false, 400, 2.0f, {}},                                  // the picture overflows: no bar
  };
  for (const Case& c : cases) {
    bars.clear();
    SetDisplay(c.w, c.h, c.display_flag);
    SetFit(c.fill, true);
    const uint32_t s = NewScene();
    // Both source sizes get the same value, and the fill flag decides which axis counts. The
    // second case would leave 96 at each side as well, yet only the top and bottom bars are
    // expected.
    rex::StoreF32(base(), s + scene::kSourceWidth, c.source);
    rex::StoreF32(base(), s + scene::kSourceHeight, c.source);
    rex::StoreF32(base(), s + scene::kScaleX, c.scale);
    rex::StoreF32(base(), s + scene::kScaleY, c.scale);
    Call(addr::kSceneFitBarsDraw, {s});
    EXPECT_EQ(bars, c.bars) << c.w << "x" << c.h;
  }
}

TEST_F(FitBarsTest, WithoutTheBarsFlagOnlyTheTextureStateIsSet) {
  SetFit(false, false);
  const uint32_t s = NewScene();
  Call(addr::kSceneFitBarsDraw, {s});
  EXPECT_EQ(trace, (std::vector<std::string>{"GlActiveTexture(0x84C0)", "GlDisable(0xB44)", "GlBindTexture(0x9000,0)"}));
}

TEST_F(FitBarsTest, NearestWholeRoundsHalvesAwayFromZero) {
  // An input of 2.5 tells this rounding from half-to-even, which would give 2. 0 and -0 compare
  // equal, so the sign of the result for -0.4 is not checked.
  const std::pair<float, float> cases[] = {{2.5f, 3}, {-2.5f, -3}, {2.49f, 2}, {-0.4f, -0.0f}, {7.0f, 7}};
  for (auto [in, out] : cases) {
    ctx.f1 = in;
    Call(addr::kNearestWhole);
    EXPECT_EQ(float(ctx.f1), out) << in;
  }
}

}  // namespace
}  // namespace game::models::testing
