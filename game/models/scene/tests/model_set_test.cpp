// The model set: what ModelSetLoad builds, the counted scene handle across copies, ModelSetFree and
// the exit thunk, the draw lists' objects across frames, and the model set's draw pass.
#include <gtest/gtest.h>

#include "game/shared_store/shared_buffer_layout.h"
#include "guest/startup.h"
#include "scene_fixture.h"

namespace game::models::testing {
namespace {

// Drives guest routines through Call and checks what they leave behind: words in guest memory, the
// heap's live blocks and the trace of recorded calls. Fake camera and object methods replace the
// routines' callees, so a draw or destroy becomes a trace line with the object's id. Tests of the
// lists or the scene call kModelSetLoad first, since it builds both. The counted handle is a pair
// of global words, the scene and its reference block, and the two must agree.
class ModelSetTest : public SceneTest {
 protected:
  // Test-only slots of the listed objects' virtual table.
  static constexpr uint32_t kObjectDestroy = addr::kWindow + 0xF000, kObjectDraw = addr::kWindow + 0xF004;

  // The two matrices get distinct ramps, 0 to 15 and 100 to 115, so a draw pass that swapped them
  // would show in the trace. The listed objects share a two-word table: destroy first, draw
  // second.
  void SetUp() override {
    SceneTest::SetUp();
    FakeAt(addr::kCameraGetProjection).Does([](PPCContext& c, uint8_t* b) {
      for (uint32_t k = 0; k < 16; ++k) rex::StoreF32(b, uint32_t(c.r3) + 4 * k, float(k));
    });
    FakeAt(addr::kCameraGetView).Does([](PPCContext& c, uint8_t* b) {
      for (uint32_t k = 0; k < 16; ++k) rex::StoreF32(b, uint32_t(c.r3) + 4 * k, float(100 + k));
    });
    vtable_ = Alloc(8);
    LayWords(vtable_, {kObjectDestroy, kObjectDraw});
    // This fake only records and frees nothing, so a heap count taken around a frame covers the
    // list nodes alone.
    FakeAt(kObjectDestroy).Does([this](PPCContext& c, uint8_t* b) {
      trace.push_back(fmt::format("destroy {} flag {}", rex::Load32(b, uint32_t(c.r3) + 4), uint32_t(c.r4)));
    });
    FakeAt(kObjectDraw).Does([this](PPCContext& c, uint8_t* b) {
      trace.push_back(fmt::format("draw {}", rex::Load32(b, uint32_t(c.r3) + 4)));
    });
  }

  uint32_t Scene() { return Word(addr::kSceneHandle); }
  uint32_t Block() { return Word(addr::kSceneHandleBlock); }
  uint32_t Lists() { return Word(addr::kDrawListsPointer); }
  bool Live(uint32_t block) { return heap->live_blocks().count(block) != 0; }

  // Puts an object with the id (0 for a null pointer) at the end of list k.
  void Place(uint32_t k, uint32_t id) {
    // Objects are two words, the table and the id that the fakes read back at offset 4. The
    // payload is a pointer, so an id of 0 still adds a node.
    guest::GuestList list(ctx, base(), Lists() + draw_lists::kListStride * k, draw_lists::kNodeSize);
    uint32_t object = 0;
    if (id != 0) {
      object = Alloc(8);
      LayWords(object, {vtable_, id});
    }
    rex::Store32(base(), list.PushBack() + guest::GuestList::kPayload, object);
  }

 private:
  uint32_t vtable_ = 0;
};

TEST_F(ModelSetTest, LoadBuildsTheNineModelsTheListsAndTheHeldScene) {
  Call(addr::kModelSetLoad);
  const uint32_t set = Word(addr::kModelSetPointer);
  ASSERT_NE(set, 0u);
  guest::GuestMap store(ctx, base(), set + model_set::kStore, kModelStoreNodeSize);
  EXPECT_EQ(Word(set + model_set::kStore + 8), 9u);  // the map's count
  for (uint32_t n = 0; n < 9; ++n) {
    // Each acquire adds one use to an entry the load already holds, so 2 means the entry was there
    // before. The unchanged count of nine afterwards shows that no acquire added an entry.
    Call(addr::kModelStoreAcquire, {set + model_set::kStore, kModelKeyBase + n});
    ASSERT_NE(Result(), 0u) << n;
    EXPECT_EQ(Word(uint32_t(Result()) + model_entry::kUseCount), 2u) << n;
  }
  EXPECT_EQ(Word(set + model_set::kStore + 8), 9u);
  ASSERT_NE(Lists(), 0u);
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(Word(Lists() + draw_lists::kListStride * k + 4), 0u);
  ASSERT_NE(Scene(), 0u);
  EXPECT_EQ(Word(Scene()), addr::kSceneObjectVtable);
  EXPECT_EQ(Word(Block() + shared_store::ref_block::kUses), 1u);
  EXPECT_EQ(Word(Block() + shared_store::ref_block::kWeak), 1u);
  EXPECT_EQ(Word(Block() + shared_store::ref_block::kObject), Scene());
}

TEST_F(ModelSetTest, CountedCopiesKeepTheSceneAliveAcrossModelSetFree) {
  Call(addr::kModelSetLoad);
  const uint32_t scene = Scene(), block = Block();
  const uint32_t a = Alloc(8), b = Alloc(8);
  // Each share adds a use: 1 after the load, 3 with a and b, 2 once b is released, 1 when
  // ModelSetFree drops the global handle, and 0 at the release of a, which frees scene and block.
  Call(addr::kModelSetShareHandle, {a});
  Call(addr::kModelSetShareHandle, {b});
  EXPECT_EQ(Word(a), scene);
  EXPECT_EQ(Word(a + 4), block);
  EXPECT_EQ(Word(block + shared_store::ref_block::kUses), 3u);
  Call(shared_store::addr::kRefHandleRelease, {Word(b + 4)});
  EXPECT_EQ(Word(block + shared_store::ref_block::kUses), 2u);

  Call(addr::kModelSetFree);
  EXPECT_EQ(Scene(), 0u);
  EXPECT_EQ(Block(), 0u);
  EXPECT_EQ(Lists(), 0u);
  EXPECT_EQ(Word(addr::kModelSetPointer), 0u);
  EXPECT_TRUE(Live(scene));
  EXPECT_TRUE(Live(block));
  // A copy taken now sees no scene.
  Call(addr::kModelSetShareHandle, {b});
  // The release was given only the block, so b still held the old pair; the zeros show that a
  // share overwrites both words.
  EXPECT_EQ(Word(b), 0u);
  EXPECT_EQ(Word(b + 4), 0u);

  Call(shared_store::addr::kRefHandleRelease, {Word(a + 4)});
  EXPECT_FALSE(Live(scene));
  EXPECT_FALSE(Live(block));
  EXPECT_TRUE(heap->live_blocks().empty()) << heap->live_blocks().size() << " blocks left";

  // The exit thunk after ModelSetFree releases nothing a second time, and a second free is harmless.
  const uint32_t frees = heap->frees();
  Call(addr::kSceneHandleExitThunk);
  Call(addr::kModelSetFree);
  EXPECT_EQ(heap->frees(), frees);
}

TEST_F(ModelSetTest, TheExitThunkReleasesAHandleStillHeld) {
  Call(addr::kModelSetLoad);
  const uint32_t scene = Scene(), block = Block();
  // No ModelSetFree comes first, so the global handle holds the last use and the thunk alone must
  // take it to 0.
  Call(addr::kSceneHandleExitThunk);
  EXPECT_EQ(Block(), 0u);
  EXPECT_FALSE(Live(scene));
  EXPECT_FALSE(Live(block));
}

TEST_F(ModelSetTest, TheInitialisersCopyTheFitSettingsAndRegisterTheExitThunk) {
  for (uint32_t k = 0; k < 18; ++k) rex::Store32(base(), addr::kDisplayFitSettings + 4 * k, 0xA0 + k);
  rex::Store32(base(), addr::kDisplayFitSaved + 72, 0x5A5A5A5A);  // the word after the copy
  Call(addr::kDisplayFitInitialiser);
  for (uint32_t k = 0; k < 18; ++k) EXPECT_EQ(Word(addr::kDisplayFitSaved + 4 * k), 0xA0 + k);
  EXPECT_EQ(Word(addr::kDisplayFitSaved + 72), 0x5A5A5A5Au);
  auto& at_exit = FakeAt(guest::kRegisterAtExit);
  Call(addr::kSceneHandleInitialiser);
  ASSERT_EQ(at_exit.count(), 1u);
  EXPECT_EQ(uint32_t(at_exit.calls()[0].r3), addr::kSceneHandleExitThunk);
  EXPECT_EQ(Scene(), 0u);
  EXPECT_EQ(Block(), 0u);
}

TEST_F(ModelSetTest, ListedObjectsDrawInListOrderAndGoAtTheNextFrame) {
  Call(addr::kModelSetLoad);
  // List 1 is filled before list 0, so the order 1, 2, 3, 4 comes from walking the lists by index
  // and each list from its front, with the null entry skipped.
  Place(1, 3);
  Place(0, 1);
  Place(0, 0);
  Place(0, 2);
  Place(3, 4);
  trace.clear();
  Call(addr::kDrawListsRun, {Lists()});
  EXPECT_EQ(trace, (std::vector<std::string>{"draw 1", "draw 2", "draw 3", "draw 4"}));
  trace.clear();
  const uint32_t frees = heap->frees();
  Call(addr::kModelSetFrame);
  EXPECT_EQ(trace, (std::vector<std::string>{"destroy 1 flag 1", "destroy 2 flag 1", "destroy 3 flag 1",
                                             "destroy 4 flag 1"}));
  EXPECT_EQ(heap->frees() - frees, 5u);  // every node, the null one too
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(Word(Lists() + draw_lists::kListStride * k + 4), 0u);
  trace.clear();
  Call(addr::kDrawListsRun, {Lists()});
  EXPECT_TRUE(trace.empty());
}

TEST_F(ModelSetTest, TheFrameStepResetsTheSceneAndToleratesAMissingOne) {
  Call(addr::kModelSetLoad);
  const uint32_t s = Scene();
  SetView(s);
  AddQuad(s, 0, 0, 0, 0, 1);
  Call(addr::kModelSetFrame);
  EXPECT_EQ(Items(s), 0u);
  // Only the scene word is cleared; the block word keeps its count. The scene is put back
  // afterwards so that the pair agrees again.
  rex::Store32(base(), addr::kSceneHandle, 0);
  Call(addr::kModelSetFrame);
  Call(addr::kMeshDrawFrame);  // neither touches a scene that is not there
  rex::Store32(base(), addr::kSceneHandle, s);
}

TEST_F(ModelSetTest, DrawPassSetsTheCameraStateDrawsAndResets) {
  // With a null lists pointer the pass makes no recorded call at all, not even the camera or
  // viewport ones.
  rex::Store32(base(), addr::kDrawListsPointer, 0);
  Call(addr::kModelSetDrawFrame);
  EXPECT_TRUE(trace.empty());

  Call(addr::kModelSetLoad);
  const uint32_t colours = Alloc(80);
  for (uint32_t n = 1; n <= 5; ++n) {
    // Colour n holds 10n to 10n+3, so the trace tells which colour each material call used: 50 to
    // 53 is colour 5, for 0x1201 and 0x1202, and 10 to 13 is colour 1, for 0x1200 and 0x1600.
    for (uint32_t k = 0; k < 4; ++k) rex::StoreF32(base(), colours + 16 * (n - 1) + 4 * k, float(10 * n + k));
    rex::Store32(base(), addr::FloatColorPointer(n), colours + 16 * (n - 1));
  }
  rex::StoreF32(base(), addr::kModelShininess, 12.5f);
  Place(2, 9);
  trace.clear();
  Call(addr::kModelSetDrawFrame);
  EXPECT_EQ(trace, (std::vector<std::string>{
                       "GlMatrixMode(0x1701)", "GlLoadMatrixf({0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15})",
                       "GlMatrixMode(0x1700)",
                       "GlLoadMatrixf({100 101 102 103 104 105 106 107 108 109 110 111 112 113 114 115})",
                       "GlViewport(0,0,0x500,0x2D0)", "GlEnable(0xB71)", "GlFrontFace(0x901)", "GlCullFace(0x405)",
                       "GlEnable(0xB44)", "GlDisable(0xBE2)", "GlMaterialfv(0x408,0x1201,{50 51 52 53})",
                       "GlMaterialfv(0x408,0x1200,{10 11 12 13})", "GlMaterialfv(0x408,0x1202,{50 51 52 53})",
                       "GlMaterialfv(0x408,0x1600,{10 11 12 13})", "GlMaterialf(0x408,0x1601,12.5)",
                       "GlDisable(0xB50)", "LightingSetApply(0)", "draw 9", "GlDisable(0xB44)", "GlDisableAllLights",
                       "GlViewport(0,0,0x500,0x2D0)"}));
}

}  // namespace
}  // namespace game::models::testing
