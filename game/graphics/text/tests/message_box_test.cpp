// The join-aware message box: its start, the icon that follows the box, and the countdown that
// closes it while a join request waits and no overlay shows.

#include "game/shell/addresses.h"
#include "game/shell/shell_layout.h"
#include "game/top_level/registry_layout.h"
#include "rex/dispatcher.h"
#include "text_fixture.h"

namespace game::graphics::testing {
namespace {

class MessageBoxTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    box = Alloc(join_message_box::kSize);
    rex::StoreF32(base(), addr::kJoinAwareMessageBoxMargin, 12.5f);
    rex::StoreF32(base(), addr::kJoinAwareMessageBoxIconX, 30.0f);
    rex::StoreF32(base(), addr::kJoinAwareMessageBoxIconY, 5.0f);
    FakeAt(sh::kResultTaskInit).Does([](PPCContext& c, uint8_t* b) {
      rex::Store32(b, uint32_t(c.r3) + shell::result_task::kPlayerMode, 2);
      rex::Store8(b, uint32_t(c.r3) + shell::result_task::kAnswered, 0);
    });
    FakeAt(text_draw::addr::kTextGet).Returns(0x40001234);
    FakeAt(sh::kUiTransitionSpawnFixed);
    flag_ = &FakeAt(sh::kIdHandleSetFlag);
    position_ = &FakeAt(sh::kIdHandleSetPosition);
    FakeAt(sh::kMessageBoxTaskStart).Returns(1);
    base_update_ = &FakeAt(sh::kMessageBoxTaskUpdate).Returns(0);
    FakeAt(sh::kMessageBoxTaskAnchor).Does([this](PPCContext& c, uint8_t*) {
      c.r3 = anchored;
      if (anchored) LayWords(uint32_t(c.r4), {std::bit_cast<uint32_t>(100.0f), std::bit_cast<uint32_t>(50.0f), 0});
    });
    FakeAt(services::addr::kJoinRequestPendingFor).Does([this](PPCContext& c, uint8_t*) {
      EXPECT_EQ(uint32_t(c.r3), 0xFFFFFFFFu);
      c.r3 = pending;
    });
    FakeAt(services::addr::kSystemUiBusy).Does([this](PPCContext& c, uint8_t*) { c.r3 = overlay; });
    Call(addr::kJoinAwareMessageBoxStart, {box});
    EXPECT_EQ(Result(), 1u);
  }
  // Updates until the box asks to end; the number of updates, or 0 when it stayed open for `limit`.
  int UpdatesToClose(int limit, const std::function<void(int)>& before = nullptr) {
    for (int n = 1; n <= limit; ++n) {
      if (before) before(n);
      Call(addr::kJoinAwareMessageBoxUpdate, {box});
      if (Result() == 1) return n;
    }
    return 0;
  }
  uint32_t box = 0;
  uint32_t anchored = 1, pending = 0, overlay = 0;
  rex::testing::Fake *flag_ = nullptr, *position_ = nullptr, *base_update_ = nullptr;
};

TEST_F(MessageBoxTest, StartShowsText727ForPlayerZeroWithTheIconHidden) {
  EXPECT_EQ(rex::Load32(base(), box + shell::result_task::kMessageText), 0x40001234u);
  EXPECT_EQ(rex::Load32(base(), box + shell::result_task::kPlayerMode), 0u);
  EXPECT_EQ(rex::Load32(base(), box + shell::result_task::kBoxDrawLayer), 24u);
  EXPECT_EQ(F(box + shell::result_task::kMargin), 12.5f);
  EXPECT_EQ(rex::Load32(base(), box + join_message_box::kCountdown), 180u);
  ASSERT_EQ(flag_->count(), 1u);
  EXPECT_EQ(flag_->calls()[0].r4, 0u);

  // The icon follows the anchor while there is one, and hides otherwise.
  Call(addr::kJoinAwareMessageBoxUpdate, {box});
  ASSERT_EQ(position_->count(), 1u);
  EXPECT_EQ(position_->calls()[0].r3, box + join_message_box::kIconHandle);
  EXPECT_EQ(std::make_pair(float(position_->calls()[0].f1), float(position_->calls()[0].f2)), std::make_pair(70.0f, 45.0f));
  EXPECT_EQ(flag_->calls().back().r4, 1u);
  anchored = 0;
  Call(addr::kJoinAwareMessageBoxUpdate, {box});
  EXPECT_EQ(flag_->calls().back().r4, 0u);
  EXPECT_EQ(position_->count(), 1u);

  auto& release = FakeAt(sh::kIdHandleRelease);
  FakeAt(sh::kMessageBoxTaskEnd).Returns(1);
  Call(addr::kJoinAwareMessageBoxEnd, {box});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(release.count(), 1u);
}

TEST_F(MessageBoxTest, APendingJoinRequestClosesTheBoxAfter180Updates) {
  pending = 1;
  EXPECT_EQ(UpdatesToClose(500), 180);
  EXPECT_EQ(base_update_->count(), 179u);  // the closing update does not run the base
  EXPECT_EQ(rex::Load8(base(), box + shell::result_task::kAnswered), 0);  // unanswered: its result stays -1

  // An overlay for 60 of those updates delays the close by 60.
  Call(addr::kJoinAwareMessageBoxStart, {box});
  EXPECT_EQ(UpdatesToClose(500, [this](int n) { overlay = n > 20 && n <= 80; }), 240);

  // A request that goes away after 100 updates resets the count; a later one needs 180 again.
  overlay = 0;
  Call(addr::kJoinAwareMessageBoxStart, {box});
  EXPECT_EQ(UpdatesToClose(500, [this](int n) { pending = n <= 100 || n > 150; }), 150 + 180);
}

TEST_F(MessageBoxTest, AnAnswerBeforeTheCountdownEndsThroughTheBase) {
  pending = 1;
  base_update_->Does([this](PPCContext& c, uint8_t* b) {
    const bool confirm = base_update_->count() == 50;
    if (confirm) rex::Store8(b, box + shell::result_task::kAnswered, 1);
    c.r3 = confirm;
  });
  EXPECT_EQ(UpdatesToClose(500), 50);
  EXPECT_EQ(rex::Load8(base(), box + shell::result_task::kAnswered), 1);
}

// The one global box is the top level's GlobalTask322C: the registry reaches the box's steps through
// that object's class, so the screens that open it with GlobalTask322CBegin run this box.
TEST_F(MessageBoxTest, TheGlobalBoxRunsTheseStepsThroughItsClass) {
  const uint32_t global = top_level::addr::kGlobalTask322C;
  rex::Store32(base(), global, top_level::addr::kGlobalTask322CVtable);
  pending = 1;
  rex::CallVirtual(ctx, base(), global, top_level::registry_object::kSlotStart, {});
  EXPECT_EQ(rex::Load32(base(), global + join_message_box::kCountdown), 180u);
  EXPECT_EQ(rex::Load32(base(), global + shell::result_task::kMessageText), 0x40001234u);
  for (int n = 1; n < 180; ++n) EXPECT_EQ(rex::CallVirtual(ctx, base(), global, top_level::registry_object::kSlotUpdate, {}), 0u) << n;
  EXPECT_EQ(rex::CallVirtual(ctx, base(), global, top_level::registry_object::kSlotUpdate, {}), 1u) << "the 180th waiting update ends it";
  auto& release = FakeAt(sh::kIdHandleRelease);
  FakeAt(sh::kMessageBoxTaskEnd).Returns(1);
  auto& draw = FakeAt(sh::kMessageBoxTaskDraw);
  rex::CallVirtual(ctx, base(), global, top_level::registry_object::kSlotDrawA, {});
  EXPECT_EQ(draw.count(), 1u);
  EXPECT_EQ(rex::CallVirtual(ctx, base(), global, top_level::registry_object::kSlotEnd, {}), 1u);
  ASSERT_EQ(release.count(), 1u);
  EXPECT_EQ(release.calls()[0].r3, global + join_message_box::kIconHandle);
}

}  // namespace
}  // namespace game::graphics::testing
