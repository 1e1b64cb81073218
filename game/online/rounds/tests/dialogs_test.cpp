// The lobby's dialogs and panels over faked services: the notice texts by rule, the notice's join
// grace, the confirmation question and its answers, the six transitions' show and hide rules and
// closing everything.
#include "game/assets/addresses.h"
#include "game/shell/shell_layout.h"
#include "game/text_draw/addresses.h"
#include "rounds_test.h"

namespace game::online::testing {
namespace {

using Strings = std::vector<std::string>;
// Text 681 is therefore expected as 0x400002A9.
constexpr uint32_t kTexts = 0x40000000;  // TextGet answers kTexts + id

// The fakes read the fixture's fields at the time of the call, so a test changes an answer by
// assigning a field and need not install the fake again. The pointers keep the fakes whose calls
// the tests count or inspect. Fields such as join_, b_, idle_ and ui_ come from RoundsTest.
class DialogsTest : public RoundsTest {
 protected:
  void SetUp() override {
    RoundsTest::SetUp();
    FakeTransitions();
    // r3 carries the argument in and the result out, so the id must be read before it is
    // overwritten.
    FakeAt(text_draw::addr::kTextGet).Does([](PPCContext& c, uint8_t*) { c.r3 = kTexts + uint32_t(c.r3); });
    // With add_ok_ false the registry refuses the dialog.
    add_ = &FakeAt(tl::kRegistryAddChild).Does([this](PPCContext& c, uint8_t*) { c.r3 = add_ok_; });
    end_ = &FakeAt(tl::kRegistryRequestEnd);
    FakeAt(tl::kRegistryContains).Does([this](PPCContext& c, uint8_t*) { c.r3 = registered_; });
    FakeAt(shell::addr::kResultTaskGetResult).Does([this](PPCContext& c, uint8_t*) { c.r3 = uint32_t(result_); });
    init_ = &FakeAt(shell::addr::kResultTaskInit);
    ask_ = &FakeAt(shell::addr::kResultTaskAskChoice);
    pop_ = &FakeAt(sv::kJoinRequestPop);
    bind_ = &FakeAt(input::addr::kInputBindPadsToPlayers);
    cancel_ = &FakeAt(input::addr::kUiSoundCancel);
    // The confirmation test relies on this number: its own fake recognises the active user by 2.
    FakeAt(sv::kActiveUserIndex).Returns(2);
    FakeAt(sv::kIsUserReady).Does([this](PPCContext& c, uint8_t*) { c.r3 = ready_; });
    FakeAt(sv::kActiveUserOnlineReady).Does([this](PPCContext& c, uint8_t*) { c.r3 = online_; });
    FakeAt(sv::kNetworkLinkUp).Does([this](PPCContext& c, uint8_t*) { c.r3 = byte42_; });
    FakeAt(addr::kOnlineLobbyLocalHasSlot).Does([this](PPCContext& c, uint8_t*) { c.r3 = slot_; });
  }
  // Reads the text address stored in the dialog, which the text fake makes equal to kTexts plus
  // the id.
  uint32_t Text(uint32_t dialog) const { return rex::Load32(base(), dialog + shell::result_task::kMessageText); }

  rex::testing::Fake *add_ = nullptr, *end_ = nullptr, *init_ = nullptr, *ask_ = nullptr, *pop_ = nullptr,
                     *bind_ = nullptr, *cancel_ = nullptr;
  bool add_ok_ = true, registered_ = false, ready_ = true, online_ = true, byte42_ = false, slot_ = false;
  // -1 stands for no answer yet; in the confirmation, 0 confirms and 1 declines.
  int32_t result_ = -1;
};

// Each row gives the inputs and the id of the text expected. Readiness comes before the code: code
// 5 gives 672 for a ready user, but 681 when the user is not ready and 668 when only online play
// is not. With its own transport and the byte set, code 1 gives 676 although ready is false.
TEST_F(DialogsTest, NoticeTextsByRule) {
  struct Case {
    const char* what;
    bool ready, online;
    // The code is compared as a whole word: 0x80000001 must give the same 681 as an unknown code,
    // not the 676 of code 1.
    uint32_t code;
    uint8_t quick, play, own;
    bool slot, byte42;
    uint32_t text;
  } cases[] = {
      {"user not ready", false, false, 5, 0, 0, 0, false, false, 681},
      {"not ready for online play", true, false, 5, 0, 0, 0, false, false, 668},
      {"code 0", true, true, 0, 0, 0, 0, false, false, 681},
      {"code 10", true, true, 10, 0, 0, 0, false, false, 681},
      {"code 0x80000001", true, true, 0x80000001u, 0, 0, 0, false, false, 681},
      {"1", true, true, 1, 0, 0, 0, false, false, 676},
      {"1 quick", true, true, 1, 1, 0, 0, false, false, 667},
      {"2", true, true, 2, 0, 0, 0, false, false, 677},
      {"2 quick", true, true, 2, 1, 0, 0, false, false, 667},
      {"3 with a slot", true, true, 3, 0, 0, 0, true, false, 673},
      {"4 with a slot", true, true, 4, 0, 0, 0, true, false, 673},
      {"4 without", true, true, 4, 0, 0, 0, false, false, 681},
      {"5", true, true, 5, 0, 0, 0, false, false, 672},
      {"6", true, true, 6, 0, 0, 0, false, false, 681},
      {"7", true, true, 7, 0, 0, 0, false, false, 667},
      {"8", true, true, 8, 0, 0, 0, false, false, 679},
      {"8 play mode", true, true, 8, 0, 1, 0, false, false, 672},
      {"9", true, true, 9, 0, 0, 0, false, false, 678},
      {"own transport, byte clear, code 7", true, true, 7, 0, 0, 1, false, false, 672},
      {"own transport, byte clear, not ready", false, false, 1, 0, 0, 1, false, false, 672},
      {"own transport, byte set, code 7", true, true, 7, 0, 0, 1, false, true, 667},
      {"own transport, byte set, code 1", false, true, 1, 0, 0, 1, false, true, 676},
      {"own transport, byte set, code 9", true, true, 9, 0, 0, 1, false, true, 672},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // All the inputs are written for each row, because the rows share one lobby and would
    // otherwise inherit values from the row before.
    ready_ = k.ready, online_ = k.online, slot_ = k.slot, byte42_ = k.byte42;
    SetW(lobby::kNoticeCode, k.code);
    SetB(lobby::kQuickMatch, k.quick);
    SetB(lobby::kPlayModeByte, k.play);
    SetB(lobby::kOwnTransport, k.own);
    EXPECT_EQ(Ask(addr::kLobbyNoticeEnter, {L}), 0);
    EXPECT_EQ(Text(L + lobby::kDialogA), kTexts + k.text);
  }
}

TEST_F(DialogsTest, NoticeEnterReplacesTheChildViewAndIsAnsweredByPlayerZero) {
  const uint32_t dialog = L + lobby::kDialogA, other = Alloc(64);
  SetW(lobby::kChildView, other);
  // The mode starts at 2, so the 0 checked below proves that entering the notice wrote it.
  rex::Store32(base(), dialog + shell::result_task::kPlayerMode, 2);
  Call(addr::kLobbyNoticeEnter, {L});
  // The count is asserted first, since reading the call at index 0 needs at least one recorded
  // call.
  ASSERT_EQ(end_->count(), 1u);
  EXPECT_EQ(end_->calls()[0].r3, other);
  EXPECT_EQ(W(lobby::kChildView), 0u);
  EXPECT_EQ(init_->calls().at(0).r3, dialog);
  ASSERT_EQ(add_->count(), 1u);
  EXPECT_EQ(add_->calls()[0].r3, dialog);
  // The second argument of the registry call is the guest address of the dialog's name.
  EXPECT_EQ(rex::LoadString(base(), uint32_t(add_->calls()[0].r4)), "LobbyNotice");
  EXPECT_EQ(rex::Load32(base(), dialog + shell::result_task::kPlayerMode), 0u);
  EXPECT_EQ(bind_->calls().at(0).r3, 0u);
  EXPECT_EQ(W(lobby::kJoinCountdown), 0u) << "no join request waits";
}

// Covers the three ways the notice ends: the countdown of a request that was there on entry, a
// request that comes later, and an answer from the player.
TEST_F(DialogsTest, NoticeUpdateEndsAfter180FramesOfAWaitingJoinRequest) {
  join_ = true;
  Call(addr::kLobbyNoticeEnter, {L});
  EXPECT_EQ(W(lobby::kJoinCountdown), 180u);
  // The countdown goes from 180 to 1 over these 179 updates, each of which must answer 0.
  for (int frame = 1; frame < 180; ++frame) ASSERT_EQ(Ask(addr::kLobbyNoticeUpdate, {L}), 0) << frame;
  EXPECT_EQ(end_->count(), 0u);
  EXPECT_EQ(Ask(addr::kLobbyNoticeUpdate, {L}), 1) << "the 180th update";
  ASSERT_EQ(end_->count(), 1u);
  EXPECT_EQ(end_->calls()[0].r3, L + lobby::kDialogA);
  // A request that arrives later finds the countdown at 0: the next update ends the notice.
  join_ = false;
  // Entering without a request leaves the countdown at 0, which the later request then finds.
  Call(addr::kLobbyNoticeEnter, {L});
  EXPECT_EQ(Ask(addr::kLobbyNoticeUpdate, {L}), 0) << "no answer yet";
  join_ = true;
  EXPECT_EQ(Ask(addr::kLobbyNoticeUpdate, {L}), 1);
  // The update takes the countdown from 0 to -1, so the end must be reached on values below 0 as
  // well as on 0 itself.
  EXPECT_EQ(int32_t(W(lobby::kJoinCountdown)), -1);
  join_ = false;
  // The request is withdrawn first, so the end can come only from the dialog's result.
  result_ = 0;
  EXPECT_EQ(Ask(addr::kLobbyNoticeUpdate, {L}), 1) << "answered";
  Call(addr::kLobbyNoticeExit, {L});
  EXPECT_EQ(end_->calls().back().r3, L + lobby::kDialogA);
}

// The three questions depend on the join request: 683 without one, 685 when it is for the active
// user and 686 when it is for somebody else.
TEST_F(DialogsTest, ConfirmShowPicksTheQuestionAndPresetsNo) {
  const uint32_t dialog = L + lobby::kDialogB;
  bool pending_for_active = false;
  // The fake tells two questions apart by the argument: 0xFFFFFFFF is answered by join_ alone,
  // while user 2 also needs pending_for_active.
  FakeAt(sv::kJoinRequestPendingFor).Does([&](PPCContext& c, uint8_t*) {
    c.r3 = join_ && (uint32_t(c.r3) == 0xFFFFFFFFu || (uint32_t(c.r3) == 2 && pending_for_active));
  });
  struct Case {
    bool join, for_active;
    uint32_t text;
  } cases[] = {{false, false, 683}, {true, true, 685}, {true, false, 686}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    join_ = k.join, pending_for_active = k.for_active;
    // The previous row left the dialog as the child view, so it is cleared before the next show.
    SetW(lobby::kChildView, 0);
    Call(addr::kLobbyConfirmShow, {L});
    EXPECT_EQ(Text(dialog), kTexts + k.text);
    EXPECT_EQ(W(lobby::kChildView), dialog);
    EXPECT_EQ(rex::Load32(base(), dialog + shell::result_task::kPlayerMode), 0u);
    EXPECT_EQ(ask_->calls().back().r3, dialog);
    // The 1 is the preset choice, which the table of the next test treats as declining.
    EXPECT_EQ(ask_->calls().back().r4, 1u);
  }
  EXPECT_EQ(rex::LoadString(base(), uint32_t(add_->calls()[0].r4)), "LobbyConfirm");
  // Refused by the registry: text, child view and preset untouched.
  add_ok_ = false;
  SetW(lobby::kChildView, 0);
  // A marker that no text id can produce here, so an unwanted write to the text would show.
  rex::Store32(base(), dialog + shell::result_task::kMessageText, 0x1234);
  Call(addr::kLobbyConfirmShow, {L});
  EXPECT_EQ(Text(dialog), 0x1234u);
  EXPECT_EQ(W(lobby::kChildView), 0u);
  // Still the three questions of the rows above: the refused dialog asked nothing.
  EXPECT_EQ(ask_->count(), 3u);
}

// The first rows start with a child view and check how it is given up; the later ones start
// without one and check what opens the question. A confirmed answer requests view 1, a declined
// one also pops a waiting join request, and in play mode the back button leaves without asking.
TEST_F(DialogsTest, ConfirmUpdateAndBackLeaves) {
  const uint32_t dialog = L + lobby::kDialogB, other = Alloc(64);
  struct Case {
    const char* what;
    uint32_t child;
    bool registered;
    int32_t result;
    bool join, back;
    uint8_t play, latch;
    int answer;
    uint32_t view_request, child_after;
    // These are changes per row, not totals.
    size_t pops, cancels, shows;
  } cases[] = {
      {"dialog still up", dialog, true, 0, false, false, 0, 0, 0, 0, dialog, 0, 0, 0},
      {"confirmed", dialog, false, 0, false, false, 0, 0, 1, 1, 0, 0, 0, 0},
      {"declined", dialog, false, 1, false, false, 0, 0, 0, 0, 0, 0, 0, 0},
      {"declined with a join request", dialog, false, 1, true, false, 0, 0, 0, 0, 0, 1, 0, 0},
      {"another view left", other, false, 0, true, false, 0, 0, 0, 0, 0, 0, 0, 0},
      {"nothing pressed", 0, false, -1, false, false, 0, 0, 0, 0, 0, 0, 0, 0},
      {"back: the question", 0, false, -1, false, true, 0, 0, 0, 0, dialog, 0, 1, 1},
      {"a join request: the question", 0, false, -1, true, false, 0, 0, 0, 0, dialog, 0, 1, 1},
      {"back in play mode leaves", 0, false, -1, false, true, 1, 0, 1, 1, 0, 0, 1, 0},
      {"back while starting", 0, false, -1, false, true, 0, 1, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The fakes go on counting across the rows, so the counts before the call are taken here and
    // subtracted afterwards.
    const size_t pops = pop_->count(), cancels = cancel_->count(), shows = add_->count();
    SetW(lobby::kChildView, k.child);
    SetW(lobby::kViewRequest, 0);
    registered_ = k.registered, result_ = k.result, join_ = k.join, b_ = k.back;
    SetB(lobby::kPlayModeByte, k.play);
    // The latch row shows that pressing back does nothing while it is set: no sound, no dialog and
    // no view request.
    SetB(lobby::kRoomBytes + 0, k.latch);
    EXPECT_EQ(Ask(addr::kLobbyConfirmUpdate, {L}), k.answer);
    EXPECT_EQ(W(lobby::kViewRequest), k.view_request);
    EXPECT_EQ(W(lobby::kChildView), k.child_after);
    EXPECT_EQ(pop_->count() - pops, k.pops);
    EXPECT_EQ(cancel_->count() - cancels, k.cancels);
    EXPECT_EQ(add_->count() - shows, k.shows);
  }
  SetW(lobby::kViewRequest, 0);
  b_ = false;
  // The direct way out is tested with and without a press: only the press gives 1, requests view 1
  // and plays the cancel sound once.
  EXPECT_EQ(Ask(addr::kLobbyBackLeaves, {L}), 0);
  EXPECT_EQ(W(lobby::kViewRequest), 0u);
  b_ = true;
  const size_t cancels = cancel_->count();
  EXPECT_EQ(Ask(addr::kLobbyBackLeaves, {L}), 1);
  EXPECT_EQ(W(lobby::kViewRequest), 1u);
  EXPECT_EQ(cancel_->count(), cancels + 1);
}

// The expected strings are the log that RoundsTest's transition fakes write to ui_, so the rows
// check the order of the calls as well as their arguments. An empty list means that no transition
// was touched.
TEST_F(DialogsTest, PanelsShowWhenIdleAndHideWhenMoving) {
  struct Case {
    const char* what;
    uint32_t op;
    std::vector<uint32_t> busy;
    int32_t state;
    Strings ui;
  } cases[] = {
      {"status show", addr::kLobbyStatusShow, {}, 4, {"param T1 14", "show T1 47"}},
      {"status show, moving", addr::kLobbyStatusShow, {1}, 4, {}},
      {"status hide", addr::kLobbyStatusHide, {}, 4, {"hide T1"}},
      {"browser show", addr::kLobbyBrowserShow, {}, 4, {"param T2 10", "show T2 43", "param T4 10", "show T4 19"}},
      {"browser show, moving", addr::kLobbyBrowserShow, {2}, 4, {}},
      {"browser hide, idle", addr::kLobbyBrowserHide, {}, 4, {}},
      {"browser hide", addr::kLobbyBrowserHide, {2}, 4, {"hide T2", "hide T4"}},
      {"room show", addr::kLobbyRoomPanelsShow, {}, 4, {"param T0 10", "show T0 44", "param T5 10", "show T5 9"}},
      {"room show, moving", addr::kLobbyRoomPanelsShow, {0}, 4, {}},
      {"room hide", addr::kLobbyRoomPanelsHide, {0}, 4, {"hide T0", "hide T5", "hide T3"}},
      {"room hide, idle", addr::kLobbyRoomPanelsHide, {}, 4, {}},
      {"room hide in state 5", addr::kLobbyRoomPanelsHide, {0}, 5, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // All transitions start idle and only those named by the row are set moving, so no row depends
    // on an earlier one.
    for (bool& b : idle_) b = true;
    for (uint32_t i : k.busy) idle_[i] = false;
    SetW(lobby::kStateWord, uint32_t(k.state));
    // Set before each call so that clearing it can be seen, even in the rows where the hide
    // touches no panel.
    SetW(lobby::kStartToggle, 1);
    ui_.clear();
    Call(k.op, {L});
    EXPECT_EQ(ui_, k.ui);
    if (k.op == addr::kLobbyRoomPanelsHide) {
      EXPECT_EQ(W(lobby::kStartToggle), 0u) << "cleared in every state";
    }
  }
  // Idle asks status, browser, room in turn and stops at the first that moves.
  std::vector<uint32_t> asked;
  FakeAt(shell::addr::kUiTransitionIsIdle).Does([&](PPCContext& c, uint8_t*) {
    // The index is worked out from the address: the offset from the first transition divided by
    // the size of one.
    const uint32_t i = (uint32_t(c.r3) - L - lobby::kTransitions) / lobby::kTransitionSize;
    asked.push_back(i);
    c.r3 = idle_[i];
  });
  for (bool& b : idle_) b = true;
  EXPECT_EQ(Ask(addr::kLobbyPanelsIdle, {L}), 1);
  EXPECT_EQ(asked, (std::vector<uint32_t>{1, 2, 0}));
  asked.clear();
  idle_[2] = false;
  EXPECT_EQ(Ask(addr::kLobbyPanelsIdle, {L}), 0);
  // The browser, index 2, is moving, so the room's transition, index 0, must not be asked at all.
  EXPECT_EQ(asked, (std::vector<uint32_t>{1, 2}));
}

// Both values of the argument are run. They differ in transition 5, which is hidden or only has
// its flag set to 0, and in the join prompt byte, which is cleared only when the box is kept.
TEST_F(DialogsTest, CloseAllKeepsTheMessageBoxWhenAsked) {
  auto& destroy = FakeAt(assets::addr::kIdObjectQueueDestroy);
  for (uint32_t keep : {0u, 1u}) {
    SCOPED_TRACE(keep);
    const uint32_t child = Alloc(64);
    SetW(lobby::kChildView, child);
    // Only indicators 1 and 7 are filled, the second being the last of the eight. Exactly two
    // destroy calls, in index order, show that empty slots are skipped and that the loop reaches
    // the end.
    SetW(lobby::kTalkIndicators + 4 * 1, 0x51);
    SetW(lobby::kTalkIndicators + 4 * 7, 0x57);
    SetB(lobby::kJoinPromptEnable, 1);
    ui_.clear();
    // The fake is shared by both passes, so the calls are indexed from the count before this one.
    const size_t destroyed = destroy.count();
    Call(addr::kLobbyCloseAll, {L, keep});
    Strings ui = {"hide T1", "hide T2", "hide T0", "hide T3", "hide T4"};
    ui.push_back(keep ? "flag T5 0" : "hide T5");
    EXPECT_EQ(ui_, ui);
    EXPECT_EQ(B(lobby::kJoinPromptEnable), keep ? 0 : 1);
    ASSERT_EQ(destroy.count(), destroyed + 2);
    EXPECT_EQ(destroy.calls()[destroyed].r3, 0x51u);
    EXPECT_EQ(destroy.calls()[destroyed + 1].r3, 0x57u);
    // The filled slots must be cleared too, so that a destroyed handle is not left behind.
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(W(lobby::kTalkIndicators + 4 * i), 0u);
    EXPECT_EQ(end_->calls().back().r3, child);
    EXPECT_EQ(W(lobby::kChildView), 0u);
  }
}

}  // namespace
}  // namespace game::online::testing
