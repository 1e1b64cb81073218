// The frame stage list: its build, one timed frame of its stages, its teardown; the counted handle.
#include "draw_test.h"
#include "game/bridges/addresses.h"
#include "game/models/addresses.h"
#include "game/shared_store/shared_buffer_layout.h"
#include "guest/allocation.h"
#include "guest/exceptions.h"

namespace game::text_draw::testing {
namespace {

// A marker value rather than an allocated block: the post-effect functions that receive it are
// fakes, and tests recognise it in lines such as "PostEffectBegin(40F00000)".
constexpr uint32_t kPostEffect = 0x40F00000;

class FrameStagesTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    FakeAt(br::kPostEffectGet).Returns(kPostEffect);
    setup_ = &FakeAt(br::kPostEffectSetup);
    release_ = &FakeAt(br::kPostEffectRelease);
    // Builds a fake body that notes the call in order_, with r3 in hex or with empty parentheses,
    // and then moves the clock on. The clock counts nanoseconds, hence the factor of 1000.
    auto note = [this](const char* what, uint64_t micros, bool arg = true) {
      return [this, what, micros, arg](PPCContext& c, uint8_t*) {
        order_.push_back(arg ? fmt::format("{}({:X})", what, uint32_t(c.r3)) : fmt::format("{}()", what));
        AdvanceClock(micros * 1000);
      };
    };
    FakeAt(br::kPostEffectBegin).Does(note("PostEffectBegin", 0));
    FakeAt(br::kPostEffectEnd).Does(note("PostEffectEnd", 0));
    FakeAt(br::kPostEffectDraw).Does(note("PostEffectDraw", 0));
    // This and the next fake take different, non-zero times, so a time stored with the wrong stage
    // would show.
    FakeAt(models::addr::kMeshDrawFrame).Does(note("MeshDrawFrame", 1500, false));
    FakeAt(models::addr::kModelSetDrawFrame).Does(note("ModelSetDrawFrame", 250, false));
    FakeAt(addr::kDrawQueueFlush).Does(note("DrawQueueFlush", 0));
    FakeAt(models::addr::kCameraGetMatrix).Does([](PPCContext& c, uint8_t* b) {
      for (uint32_t i = 0; i < 16; ++i) rex::StoreF32(b, uint32_t(c.r3) + 4 * i, float(i + 100 * uint32_t(c.r4)));
    });
    // With the 0.5 scale below, the bytes 0x10, 0x20 and 0x40 (16, 32, 64) become the clear colour
    // 8, 16, 32. The last byte, 0x80, does not reach the clear, whose alpha is 0.
    FakeAt(gfx::kSharedWordGet).Does([](PPCContext& c, uint8_t* b) { rex::Store32(b, uint32_t(c.r3), 0x10204080); });
    LayF(addr::kClearColourScale, {0.5f});
    FakeAt(addr::kFrameStageDelete).Does([this](PPCContext& c, uint8_t* b) {
      deleted_.push_back(uint32_t(c.r3));
      // Bit 0 of the second argument asks for the memory to be freed as well. Honouring it lets
      // the shutdown test find the heap empty.
      if (uint32_t(c.r4) & 1) guest::GuestDelete(c, b, uint32_t(c.r3));
    });
  }
  uint32_t List() { return rex::Load32(base(), addr::kFrameStageListPointer); }
  // The list is an array of 8-byte handles, the stage pointer first and its count block second.
  // Stage and Block need a list to exist, since they read through its pointer.
  uint32_t Stage(uint32_t k) { return rex::Load32(base(), List() + 8 * k); }
  uint32_t Block(uint32_t k) { return rex::Load32(base(), List() + 8 * k + 4); }

  rex::testing::Fake *setup_ = nullptr, *release_ = nullptr;
  std::vector<std::string> order_;
  std::vector<uint32_t> deleted_;
};

TEST_F(FrameStagesTest, InitBuildsSevenStagesOnceAndSetsThePostEffectUp) {
  Call(addr::kFrameStageListInit);
  ASSERT_NE(List(), 0u);
  for (uint32_t k = 0; k < 7; ++k) {
    ASSERT_NE(Stage(k), 0u) << k;
    // Each kind has its own vtable of two words, so stage 3 points 24 bytes past the first.
    EXPECT_EQ(rex::Load32(base(), Stage(k)), addr::kFrameStageVtables + 8 * k);
    EXPECT_EQ(rex::Load32(base(), Block(k) + shared_store::ref_block::kUses), 1u) << k;
    EXPECT_EQ(rex::Load32(base(), Block(k) + shared_store::ref_block::kObject), Stage(k));
  }
  // The list has an eighth slot, which the build leaves as an empty handle.
  EXPECT_EQ(Stage(7), 0u);
  EXPECT_EQ(Block(7), 0u);
  EXPECT_EQ(rex::Load32(base(), addr::kPostEffectPointer), kPostEffect);
  ASSERT_EQ(setup_->count(), 1u);
  const auto& s = setup_->calls()[0];
  // The full size comes from the primary layout record and the 320 x 240 from the secondary one.
  EXPECT_EQ((std::vector<uint64_t>{s.r3, s.r4, s.r5, s.r6, s.r7}),
            (std::vector<uint64_t>{kPostEffect, kScreenW, kScreenH, 320, 240}));
  const uint32_t list = List();
  Call(addr::kFrameStageListInit);
  EXPECT_EQ(List(), list);
  EXPECT_EQ(setup_->count(), 1u);
}

TEST_F(FrameStagesTest, AFrameRunsEachStageTimedOnItsOwn) {
  Call(addr::kFrameStageListRun);  // nothing before the list exists
  EXPECT_TRUE(order_.empty());
  Call(addr::kFrameStageListInit);
  // A non-zero filler, so the zeros expected after the run must have been written by it.
  for (uint32_t k = 0; k < 7; ++k) rex::Store64(base(), Stage(k) + frame_stage::kSpare, 77);
  // Drops whatever the build logged; the slices below count from the first call of the frame.
  TakeLog();
  Call(addr::kFrameStageListRun);
  EXPECT_EQ(order_, (std::vector<std::string>{"PostEffectBegin(40F00000)", "MeshDrawFrame()", "ModelSetDrawFrame()",
                                              "DrawQueueFlush(1)", "PostEffectEnd(40F00000)",
                                              "PostEffectDraw(40F00000)", "DrawQueueFlush(0)"}));
  // The clear comes after the post-effect target is begun and before the meshes draw into it.
  const auto log = TakeLog();
  const std::vector<std::string> clear(log.begin(), log.begin() + 2);
  EXPECT_EQ(clear, (std::vector<std::string>{"GlClearColor(8,16,32,0)", "GlClear(4100)"}));
  // Thirteen calls. The first eight turn depth testing (B71) off and blending (BE2) on, unbind
  // unit 0 and load the matrices; the next four unbind again and reverse the two switches. The
  // flush is a fake, so no draws appear between them.
  const std::vector<std::string> pass(log.begin() + 2, log.begin() + 15);
  EXPECT_EQ(pass, (std::vector<std::string>{"GlDisable(B71)", "GlEnable(BE2)", "GlActiveTexture(84C0)",
                                            "GlBindTexture(9000,0)", "GlMatrixMode(1701)", "GlLoadMatrixf()",
                                            "GlMatrixMode(1700)", "GlLoadIdentity()", "GlActiveTexture(84C0)",
                                            "GlBindTexture(9000,0)", "GlDisable(BE2)", "GlEnable(B71)",
                                            "GlDisable(B71)"}));
  // Stage 3 must show 250: a clock running on from stage 2 would give 1750.
  const uint64_t micros[7] = {0, 0, 1500, 250, 0, 0, 0};
  for (uint32_t k = 0; k < 7; ++k) {
    EXPECT_EQ(rex::Load64(base(), Stage(k) + frame_stage::kLastRunMicros), micros[k]) << k;
    EXPECT_EQ(rex::Load64(base(), Stage(k) + frame_stage::kSpare), 0u) << k;
    // Still one use, so any handle taken during the run has been given back.
    EXPECT_EQ(rex::Load32(base(), Block(k) + shared_store::ref_block::kUses), 1u) << k;
  }
}

TEST_F(FrameStagesTest, ShutdownReleasesSlotSevenFirstAndEveryStageOnce) {
  Call(addr::kFrameStageListInit);
  std::vector<uint32_t> stages;
  // Gathered from slot 6 down to 0, the expected order of deletion, and before the shutdown, which
  // clears the list pointer. The empty slot 7 adds no entry.
  for (uint32_t k = 7; k-- > 0;) stages.push_back(Stage(k));
  Call(addr::kFrameStageListShutdown);
  EXPECT_EQ(deleted_, stages);
  EXPECT_EQ(List(), 0u);
  ASSERT_EQ(release_->count(), 1u);
  EXPECT_EQ(release_->calls()[0].r3, kPostEffect);
  // The list, the stages and their count blocks have all gone back to the heap.
  EXPECT_TRUE(heap_->live_blocks().empty());
  // Again without a list: the post-effect target is released again, its pointer kept.
  Call(addr::kFrameStageListShutdown);
  EXPECT_EQ(release_->count(), 2u);
  EXPECT_EQ(rex::Load32(base(), addr::kPostEffectPointer), kPostEffect);
}

TEST_F(FrameStagesTest, ShutdownWithoutAPostEffectTargetSkipsItsRelease) {
  // No build has run, so the post-effect pointer is still null and there is nothing to release.
  Call(addr::kFrameStageListShutdown);
  EXPECT_EQ(release_->count(), 0u);
}

TEST_F(FrameStagesTest, KindsPastTheLastGiveAnEmptyHandle) {
  const uint32_t h = Alloc(8);
  // Filled beforehand, so the zeros below show that the call writes both words. Kinds run from 0
  // to 6, which makes 7 the first one past the end.
  LayWords(h, {1, 2});
  Call(addr::kFrameStageCreate, {h, 7});
  EXPECT_EQ(rex::Load32(base(), h), 0u);
  EXPECT_EQ(rex::Load32(base(), h + 4), 0u);
  EXPECT_TRUE(heap_->live_blocks().empty());
}

TEST_F(FrameStagesTest, AHandleThatCannotBeCountedDeletesItsObject) {
  const uint32_t destroy = addr::kWindow + 0xF100;
  auto& deleted = FakeAt(destroy);
  const uint32_t vtable = Alloc(4), object = Alloc(8), word = Alloc(4);
  LayWords(vtable, {destroy});
  LayWords(object, {vtable});
  LayWords(word, {0xDEAD});
  // Replaces the fake heap's operator, so the allocation of the count block throws. By then the
  // handle has been given the object, which would leak unless it were deleted on the way out.
  FakeAt(top_level::addr::kOperatorNew).Does([](PPCContext& c, uint8_t* b) { guest::ThrowAllocationFailure(c, b); });
  EXPECT_THROW(Call(addr::kRefHandleCreate, {word, object}), guest::GuestThrow);
  ASSERT_EQ(deleted.count(), 1u);
  EXPECT_EQ(deleted.calls()[0].r3, object);
  // The flag 1 asks the object's first virtual function to free the memory too, not just destroy
  // the object.
  EXPECT_EQ(deleted.calls()[0].r4, 1u);
  EXPECT_EQ(rex::Load32(base(), word), 0u);
}

}  // namespace
}  // namespace game::text_draw::testing
