// The scene object: the fit of the source on the display, the projection it builds, how quads,
// views and layer words fill the frame, and the load-done handshake.
#include <gtest/gtest.h>

#include <array>

#include "game/resources/resource_records.h"
#include "rex/function_table.h"
#include "scene_fixture.h"

namespace game::models::testing {
namespace {

class SceneObjectTest : public SceneTest {};

TEST_F(SceneObjectTest, ConstructionTakesTheDisplayAndAllocatesTheQuadBuffer) {
  // Replaces the flag of 0 that SetUp stored, so that the flag check below cannot pass on a
  // default.
  SetDisplay(1280, 720, 1);
  const uint32_t s = NewScene();
  EXPECT_EQ(F(s + scene::kDisplayWidth), 1280.0f);
  EXPECT_EQ(F(s + scene::kDisplayHeight), 720.0f);
  EXPECT_EQ(rex::Load8(base(), s + scene::kDisplayFlag), 1);
  // Minus one matches no index into the projection list, so no projection counts as bound at
  // first.
  EXPECT_EQ(int32_t(Word(s + scene::kBoundProjection)), -1);
  EXPECT_EQ(F(s + scene::kScaleX), 1.0f);
  EXPECT_EQ(Word(s + scene::kQuadBuffer + mesh_buffer::kVertexCapacity), 0xFFFFu);
  EXPECT_EQ(Word(s + scene::kQuadBuffer + mesh_buffer::kStride), 36u);
  EXPECT_EQ(Word(s + scene::kQuadBuffer + mesh_buffer::kVertexFormat), 0x2131u);
  // 65535 vertices of 36 bytes make 2359260 bytes. The fake recorded this during construction, and
  // clearing the trace does not touch it.
  EXPECT_EQ(buffer_bytes, 0xFFFFu * 36);
  EXPECT_EQ(Word(s), addr::kSceneObjectVtable);
}

TEST_F(SceneObjectTest, SourceSizeFitsThePictureIntoTheDisplay) {
  struct Case {
    bool fill;
    uint8_t display_flag;
    float ratio;
    float width, height;
    float scale;
    // Left, top, width and height, in display units.
    std::array<float, 4> fit;
    float aspect;
  };
  // Row one: the display allows 1280/640 = 2 across and 720/480 = 1.5 down; the smaller wins, the
  // picture is 960 x 720 and (1280 - 960) / 2 = 160 is left on each side. Row two fills the whole
  // display and keeps scale 1.5, so the aspect factor is 960/1280 = 0.75. Row three: the height is
  // 0.5 * 1280 = 640, the top is (720 - 640) / 2 = 40, the scale 640/480 and the aspect factor
  // about 0.667.
  const Case cases[] = {
      {false, 0, 0.0f, 640, 480, 1.5f, {160, 0, 960, 720}, 1.0f},
      {true, 1, 0.0f, 640, 480, 1.5f, {0, 0, 1280, 720}, 0.75f},
      // As wide as the display and ratio x W high, centred vertically.
      {true, 0, 0.5f, 640, 480, 0.5f * (1280.0f / 480.0f), {0, 40, 1280, 640}, (640.0f * 640.0f) / (1280.0f * 480.0f)},
  };
  for (const Case& c : cases) {
    // Display and fit settings are in place before the object is built, and each case gets a new
    // object, so no fit carries over from the row before.
    SetDisplay(1280, 720, c.display_flag);
    SetFit(c.fill, false);
    rex::StoreF32(base(), addr::kFitHeightRatio, c.ratio);
    const uint32_t s = NewScene();
    ctx.f1 = c.width;
    ctx.f2 = c.height;
    Call(addr::kSceneSetSourceSize, {s});
    EXPECT_FLOAT_EQ(F(s + scene::kScaleX), c.scale);
    EXPECT_FLOAT_EQ(F(s + scene::kScaleY), c.scale);
    for (uint32_t k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(F(s + scene::kFitRect + 4 * k), c.fit[k]) << k;
    EXPECT_FLOAT_EQ(F(s + scene::kAspectFactor), c.aspect);
  }
}

TEST_F(SceneObjectTest, ANonPositiveSourceSizeLeavesTheFitAsItWas) {
  const uint32_t s = NewScene();
  ctx.f1 = 640;
  ctx.f2 = 480;
  Call(addr::kSceneSetSourceSize, {s});
  // NaN fails every ordered comparison, so a guard that merely rejects values <= 0 would let it
  // through; the size has to be proven positive. Each pair has one good value, so both arguments
  // are checked.
  for (auto [w, h] : {std::pair{0.0f, 480.0f}, {640.0f, -1.0f}, {640.0f, NAN}}) {
    ctx.f1 = w;
    ctx.f2 = h;
    Call(addr::kSceneSetSourceSize, {s});
    EXPECT_EQ(F(s + scene::kSourceWidth), 640.0f);
    EXPECT_EQ(F(s + scene::kScaleX), 1.5f);
    // Offset 8 is the width of the fit rectangle, still 640 * 1.5 = 960 from the valid call.
    EXPECT_EQ(F(s + scene::kFitRect + 8), 960.0f);
  }
}

TEST_F(SceneObjectTest, ProjectionOfTheWorkedPinhole) {
  const uint32_t s = NewScene();
  // The fields are written directly, without the setters, so the numbers stay independent of the
  // fit and of the display.
  rex::StoreF32(base(), s + scene::kFocalX, 100);
  rex::StoreF32(base(), s + scene::kFocalY, 100);
  rex::StoreF32(base(), s + scene::kSourceWidth, 200);
  rex::StoreF32(base(), s + scene::kSourceHeight, 200);
  rex::StoreF32(base(), s + scene::kDepthNear, 1);
  rex::StoreF32(base(), s + scene::kDepthFar, 3);
  // Principal point of set 2 only: the set comes from the argument.
  rex::StoreF32(base(), s + scene::kViewParams + view_params::kPrincipal + 16, 100);
  // A principal point takes 8 bytes, so set 2 starts at 2 * 8 = 16. The value 100 is the middle of
  // the 200 wide source, which makes the offset terms zero.
  rex::StoreF32(base(), s + scene::kViewParams + view_params::kPrincipal + 20, 100);
  const uint32_t m = Alloc(64);
  Call(addr::kSceneProjectionBuild, {m, s, 6});  // 6 & 3 = set 2
  std::array<float, 16> expected{};
  // The x and y scales are 2 * 100 / 200 = 1. For depths 1 and 3, element 10 is (3 + 1) / (3 - 1)
  // = 2 and element 11 is -2 * 3 * 1 / (3 - 1) = -3. Element 14 copies z into w, so depth 1 maps
  // to (2 - 3) / 1 = -1 and depth 3 to (6 - 3) / 3 = 1.
  expected[0] = 1, expected[5] = 1, expected[10] = 2, expected[11] = -3, expected[14] = 1;
  for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(F(m + 4 * k), expected[k]) << k;
  // With the fill flag the aspect factor scales the x row.
  SetFit(true, false);
  rex::StoreF32(base(), s + scene::kAspectFactor, 0.75f);
  rex::StoreF32(base(), s + scene::kViewParams + view_params::kPrincipal + 16, 50);
  Call(addr::kSceneProjectionBuild, {m, s, 2});
  EXPECT_EQ(F(m), 0.75f);
  // A principal x of 50 gives 2 * 50 / 200 - 1 = -0.5, and the factor 0.75 turns it into -0.375.
  // Scale and offset must both take the factor or the picture would shift.
  EXPECT_EQ(F(m + 8), -(0.75f * 0.5f));
}

TEST_F(SceneObjectTest, QuadsGoToTheLayerTheirFlagsChoose) {
  struct Case {
    uint32_t flag_word;
    uint16_t g;
    uint32_t layer;
  };
  // With both bits of 0x5000 set the layer is 6, even where the half word is 0xFFFF. With 0x1000
  // alone, half word bit 0x8000 sends the quad to layer 0 or 1; otherwise 0x20000000 picks the
  // pair 4 and 5, split by 0x2000, and its absence the pair 2 and 3, split by 0x4000. Without
  // 0x1000, 0x20000000 gives layer 1, but 0x60000000 gives layer 0.
  const Case cases[] = {
      {0x5000, 0xFFFF, 6},           {0xFFFF5000, 0, 6},            {0x20001000, 0x2000, 5},
      {0x20001000, 0x0000, 4},       {0x00001000, 0x4000, 3},       {0x00001000, 0x0000, 2},
      {0x20001000, 0x8000, 1},       {0x00001000, 0x8000, 0},       {0x60000000, 0, 0},
      {0x20000000, 0, 1},
  };
  for (const Case& c : cases) {
    const uint32_t s = NewScene();
    // Without a view the quad would be dropped and every layer would stay empty.
    SetView(s);
    AddQuad(s, c.flag_word, c.g, 0, 0, 0xABCD);
    for (uint32_t k = 0; k < 7; ++k) {
      const auto entries = LayerEntries(s, k);
      if (k == c.layer) {
        // An entry holds the key in its upper 16 bits and the item index in the lower 16: key
        // 0xABCD and item 0 give 0xABCD0000.
        EXPECT_EQ(entries, std::vector<uint32_t>{0xABCD0000u}) << std::hex << c.flag_word << " " << c.g;
      } else {
        EXPECT_TRUE(entries.empty()) << std::hex << c.flag_word << " " << c.g << " layer " << k;
      }
    }
  }
}

TEST_F(SceneObjectTest, ProjectionsAreBuiltOncePerDirtyMarkAndQuadsBeforeAnyAreDropped) {
  const uint32_t s = NewScene();
  const uint32_t projections = s + scene::kFrame + scene_frame::kProjections;
  // No view has been set yet, so this quad leaves no item.
  AddQuad(s, 0, 0, 0, 0, 1);
  EXPECT_EQ(Items(s), 0u);
  SetView(s);
  AddQuad(s, 0, 0, 0, 0, 1);
  AddQuad(s, 0, 0, 4, 0, 1);
  // A matrix takes 64 bytes. Two quads under one view share the matrix that the first of them
  // caused to be built.
  EXPECT_EQ((Word(projections + 4) - Word(projections)) / 64, 1u);
  // New focal lengths mark the projection dirty; the matrix itself appears with the next quad.
  SetFocal(s, 10, 10);
  AddQuad(s, 0, 0, 8, 0, 1);
  EXPECT_EQ((Word(projections + 4) - Word(projections)) / 64, 2u);
  const uint32_t items = Word(s + scene::kFrame + scene_frame::kItems);
  // The first word of an item is its projection index: 0 and 0 for the first two quads, 1 after
  // the focal change.
  EXPECT_EQ(Word(items + 0 * quad_item::kSize), 0u);
  EXPECT_EQ(Word(items + 1 * quad_item::kSize), 0u);
  EXPECT_EQ(Word(items + 2 * quad_item::kSize), 1u);
  EXPECT_EQ(rex::Load16(base(), items + 2 * quad_item::kSize + quad_item::kFirstVertex), 8);
  // The frame reset empties the lists and forgets the projections.
  Call(addr::kSceneFrameReset, {s + scene::kFrame});
  EXPECT_EQ(Items(s), 0u);
  // No view was set since the reset, so this quad is dropped like the very first one.
  AddQuad(s, 0, 0, 0, 0, 1);
  EXPECT_EQ(Items(s), 0u);
}

TEST_F(SceneObjectTest, ViewsRecordTheLayerSizesAndStopAtEight) {
  const uint32_t s = NewScene();
  SetView(s);
  AddQuad(s, 0, 0, 0, 0, 1);             // layer 0
  AddQuad(s, 0x20000000, 0, 0, 0, 1);    // layer 1
  AddQuad(s, 0x20000000, 0, 0, 0, 1);    // layer 1
  SetView(s, 1, 2, 3, 4);
  const uint32_t views = s + scene::kFrame + scene_frame::kViews;
  const uint32_t first = Word(views);
  // A view stores how many entries each layer had when it was set, which marks where its own
  // entries begin. The first view came before any quad, hence seven zeros.
  for (uint32_t k = 0; k < 7; ++k) EXPECT_EQ(Word(first + 4 * k), 0u);
  const uint32_t second = first + scene_view::kSize;
  EXPECT_EQ(Word(second + 0), 1u);
  EXPECT_EQ(Word(second + 4), 2u);
  EXPECT_EQ(F(second + scene_view::kParams + 12), 4.0f);
  // Two views exist, so the calls with 0 to 5 bring the list to eight and the call with 6 is the
  // ninth.
  for (int k = 0; k < 7; ++k) SetView(s, float(k));
  EXPECT_EQ((Word(views + 4) - Word(views)) / scene_view::kSize, 8u);
  EXPECT_EQ(F(s + scene::kViewParams), 6.0f);  // the ninth still sets the parameters
  EXPECT_EQ(rex::Load8(base(), s + scene::kFrame + scene_frame::kProjectionDirty), 1);
}

TEST_F(SceneObjectTest, LayerWordsBeyondTheFourthAreIgnored) {
  const uint32_t s = NewScene();
  // Index 4 would fall at kLayerWords + 16. The vertex source word is read beforehand so that a
  // stray store of 0x5678 into it would show.
  const uint32_t after = Word(s + scene::kFrame + scene_frame::kVertexSource);
  Call(addr::kSceneSetLayerWord, {s, 3, 0x1234});
  Call(addr::kSceneSetLayerWord, {s, 4, 0x5678});
  EXPECT_EQ(Word(s + scene::kFrame + scene_frame::kLayerWords + 12), 0x1234u);
  EXPECT_EQ(Word(s + scene::kFrame + scene_frame::kVertexSource), after);
}

TEST_F(SceneObjectTest, QuadsPastTheSixteenBitItemIndexAreDroppedWithOneLogLine) {
  const uint32_t s = NewScene();
  SetView(s);
  guest::GuestVector items(ctx, base(), s + scene::kFrame + scene_frame::kItems, quad_item::kSize);
  // Grows the item list directly to its limit, which spares 65536 guest calls. The largest index
  // that fits an entry's lower 16 bits is 0xFFFF, so the next quad has no index left.
  items.Resize(0x10000);
  AddQuad(s, 0, 0, 0, 0, 1);
  AddQuad(s, 0, 0, 0, 0, 1);
  EXPECT_EQ(Items(s), 0x10000u);
  // A quad with both flag fields zero belongs to layer 0, so an entry for either dropped quad
  // would appear here.
  EXPECT_TRUE(LayerEntries(s, 0).empty());
  EXPECT_TRUE(Logged("scene object: a frame holds 65536 quads at most; further quads dropped"));
}

TEST_F(SceneObjectTest, OverlayTextureBindsOnUnitOneOrClearsBothTargets) {
  const uint32_t s = NewScene();
  const uint32_t texture = Alloc(32);
  rex::FillGuest(base(), texture, 0, 32);
  rex::Store32(base(), texture, 42);
  // The record names its own target, and the enable, bind and parameter calls below all have to
  // use it.
  rex::Store32(base(), texture + texture_ref::kTarget, 0x9004);
  Call(addr::kSceneBindOverlayTexture, {s, texture});
  // The comparison covers the complete trace, so order counts too: unit one is selected first and
  // unit zero is restored last, leaving later texture calls on the usual unit.
  EXPECT_EQ(trace, (std::vector<std::string>{
                       "GlActiveTexture(0x84C1)", "GlEnable(0x9004)", "GlBindTexture(0x9004,42)",
                       "GlTexParameteri(0x9004,0x2802,0x812F)", "GlTexParameteri(0x9004,0x2803,0x812F)",
                       "GlTexParameteri(0x9004,0x2800,0x2600)", "GlTexParameteri(0x9004,0x2801,0x2600)",
                       "GlTexParameteri(0x9004,0x813C,0)", "GlTexParameteri(0x9004,0x813D,0)", "GlActiveTexture(0x84C0)"}));
  trace.clear();
  rex::Store32(base(), texture, 0);  // a record without a name behaves as none
  Call(addr::kSceneBindOverlayTexture, {s, texture});
  // This path switches off and unbinds both targets, so neither can stay active on unit one from
  // an earlier overlay.
  EXPECT_EQ(trace, (std::vector<std::string>{"GlActiveTexture(0x84C1)", "GlDisable(0x9000)", "GlBindTexture(0x9000,0)",
                                             "GlDisable(0x9004)", "GlBindTexture(0x9004,0)", "GlActiveTexture(0x84C0)"}));
}

TEST_F(SceneObjectTest, TheResourceHandleLiesWithinTheObjectAndApartFromItsDoneFlag) {
  // The handle's initialisation writes all of its record: nothing past the object, and the done
  // flag is a field of its own (marking it leaves the handle as it is).
  constexpr uint32_t kTail = 64;
  // SetUp replaced the handle initialiser with a fake, so the translated function is looked up in
  // the registry by address and kind.
  rex::runtime::GuestFunction real = nullptr;
  for (const auto& record : rex::runtime::RegisteredFunctions()) {
    if (record.address == resources::addr::kResourceHandleInit && record.kind == rex::runtime::FunctionKind::kTranslated) {
      real = record.function;
    }
  }
  ASSERT_NE(real, nullptr);
  FakeAt(resources::addr::kResourceHandleInit).Does([real](PPCContext& c, uint8_t* b) {
    // Fills the full record first and then runs the real initialiser, so the test covers the
    // record's whole extent even where the function itself leaves bytes alone.
    rex::FillGuest(b, uint32_t(c.r3), 0xEE, resources::resource_handle::kRecordSize);  // every byte of it written
    real(c, b);
  });
  // Allocated by hand and not through NewScene, because the block needs a tail of known bytes
  // behind the object.
  const uint32_t s = Alloc(scene::kSize + kTail);
  rex::FillGuest(base(), s, 0xAB, scene::kSize + kTail);
  Call(addr::kSceneObjectInit, {s});
  for (uint32_t k = 0; k < kTail; ++k) ASSERT_EQ(rex::Load8(base(), s + scene::kSize + k), 0xABu) << "+" << scene::kSize + k;
  EXPECT_EQ(rex::Load8(base(), s + scene::kResourceDone), 0u);
  const uint32_t handle = s + scene::kResource;
  EXPECT_EQ(rex::Load32(base(), handle + resources::resource_handle::kState), uint32_t(resources::resource_handle::kEmpty));
  // A copy taken after construction, so that the comparison at the end shows changes from the
  // marking alone.
  std::vector<uint8_t> before(resources::resource_handle::kRecordSize);
  for (uint32_t k = 0; k < before.size(); ++k) before[k] = rex::Load8(base(), handle + k);
  // The marking function takes no argument and finds the scene through this global, so it must be
  // set before the call.
  rex::Store32(base(), addr::kSceneHandle, s);
  Call(addr::kSceneResourceMarkDone);
  EXPECT_EQ(rex::Load8(base(), s + scene::kResourceDone), 1u);
  for (uint32_t k = 0; k < before.size(); ++k) {
    ASSERT_EQ(rex::Load8(base(), handle + k), before[k]) << "marking the load done changed the handle at +" << k;
  }
}

TEST_F(SceneObjectTest, LoadDoneHandshake) {
  // Without a scene object the wait is over at once.
  Call(addr::kSceneResourceWait);
  EXPECT_EQ(Result(), 1u);
  const uint32_t s = NewScene();
  rex::Store32(base(), addr::kSceneHandle, s);
  // A busy resource and a clear done flag: the poll has to answer 0, meaning keep waiting.
  busy->Returns(1);
  Call(addr::kSceneResourceWait);
  EXPECT_EQ(Result(), 0u);
  // The flag alone ends the wait, although the resource still reports busy, and nothing is
  // released on this path.
  Call(addr::kSceneResourceMarkDone);
  Call(addr::kSceneResourceWait);
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(release_ex->count(), 0u);
  // The first poll of an idle resource completes it and releases it once.
  rex::Store8(base(), s + scene::kResourceDone, 0);
  // The done flag was cleared just above, so the first poll sees an idle resource, releases it and
  // sets the flag. The second poll stops at the flag, which keeps the release count at 1.
  busy->Returns(0);
  Call(addr::kSceneResourceWait);
  Call(addr::kSceneResourceWait);
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(release_ex->count(), 1u);
}

}  // namespace
}  // namespace game::models::testing
