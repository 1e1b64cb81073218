// The session mode stack with recording handlers in a test table, and the reset handlers.
#include <map>

#include "game/input/addresses.h"
#include "guest/containers.h"
#include "lobby_test.h"

namespace game::online::testing {
namespace {

// Drives the lobby's mode push and switch calls and its reset handlers on guest memory, then
// compares the stack, the notice, the error text and the handler calls with expected values. The
// fixture points each mode's enter and exit words at recording handlers, which append to `calls_`
// and answer from `results_`. A test lays a stack, chooses the answers, makes the guest call and
// reads the state back. Laying a stack clears `calls_` but not `results_`, so answers stay in
// force until a test replaces them.
constexpr uint32_t kFail = 0x80004005u;
constexpr uint32_t kHandlers = 0x8F19F000;  // test-only addresses for the recording handlers

class ModeStackTest : public LobbyTest {
 protected:
  void SetUp() override {
    LobbyTest::SetUp();
    FakeAt(addr::kLobbyEventStandIn);
    // Every mode gets recording enter and exit handlers that answer from `results_`.
    for (uint32_t m = 0; m < kModeCount; ++m) {
      for (uint32_t word : {mode_record::kEnter, mode_record::kExit}) {
        // Eight bytes per mode keep the two addresses apart: mode 2 enters at 0x8F19F010 and exits
        // at 0x8F19F014.
        const uint32_t at = kHandlers + 8 * m + word / 3;  // enter +0, exit +4
        // `m` and `word` are captured by value because the handler runs after the loops have
        // ended. `results_` is read through `this` at call time, so a test can change an answer
        // after SetUp.
        FakeAt(at).Does([this, m, word](PPCContext& c, uint8_t*) {
          const std::string what = (word == mode_record::kEnter ? "enter " : "exit ") + std::to_string(m);
          calls_.push_back(what);
          // A name with no entry answers 0, which the mode stack takes as success.
          c.r3 = results_.count(what) ? results_[what] : 0;
        });
        rex::Store32(base(), Record(m) + word, at);
      }
      rex::Store32(base(), Record(m) + mode_record::kReenter, 0);
    }
  }
  uint32_t Record(uint32_t m) const { return addr::kSessionModeTable + m * mode_record::kSize; }
  // Rebuilds the stack bottom first by writing the deque itself, so the last number given is the
  // current mode.
  void Lay(std::vector<uint32_t> modes) {
    guest::GuestDeque d(ctx, base(), L() + lobby::kModeStack, 4);
    while (d.size() != 0) d.PopBack();
    for (uint32_t m : modes) {
      uint8_t be[4];
      // PushBack is given the element's bytes in guest order, so mode 5 goes in as 00 00 00 05.
      rex::StoreBE32(be, m);
      d.PushBack(be);
    }
    calls_.clear();
  }
  std::vector<uint32_t> Stack() {
    guest::GuestDeque d(ctx, base(), L() + lobby::kModeStack, 4);
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < d.size(); ++i) out.push_back(rex::Load32(base(), d.At(i)));
    return out;
  }
  std::u16string ErrorText() { return rex::LoadWString(base(), L() + lobby::kErrorText, lobby::kErrorTextChars); }

  std::vector<std::string> calls_;
  std::map<std::string, uint32_t> results_;
};

TEST_F(ModeStackTest, PushingTheErrorModeSetsTheNoticeOnce) {
  struct Case {
    std::vector<uint32_t> stack;
    uint32_t notice_before;
    int32_t state;
    std::vector<uint32_t> stack_after;
    uint32_t notice_after;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {{0, 1}, 0, 2, {0, 1}, 0, {}},                  // already current: nothing, not even the notice
      {{0}, 0, 2, {0, 1}, 6, {"enter 1"}},            // state 3 or less: 6
      {{0}, 0, 5, {0, 1}, 4, {"enter 1"}},            // later: 4
      {{0}, 3, 5, {0, 1}, 3, {"enter 1"}},            // a notice already set stays
  };
  for (const Case& c : cases) {
    Lay(c.stack);
    Set32(lobby::kNoticeCode, c.notice_before);
    Set32(lobby::kStateWord, uint32_t(c.state));
    Call(addr::kSessionModePush, {L(), 1});
    EXPECT_EQ(Stack(), c.stack_after);
    EXPECT_EQ(U32(lobby::kNoticeCode), c.notice_after);
    EXPECT_EQ(calls_, c.calls);
  }
}

TEST_F(ModeStackTest, AFailedEnterFallsBackToTheErrorMode) {
  Lay({0});
  // A mode whose enter fails gets no exit call; it is gone from the stack by the time the error
  // mode stands above mode 0.
  results_["enter 5"] = kFail;
  Call(addr::kSessionModePush, {L(), 5});
  EXPECT_EQ(Stack(), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(calls_, (std::vector<std::string>{"enter 5", "enter 1"}));
  EXPECT_EQ(U32(lobby::kNoticeCode), 6u);
  EXPECT_EQ(ErrorText(), u"entering mode 05 failed (80004005)");
}

TEST_F(ModeStackTest, SwitchCases) {
  struct Case {
    const char* name;
    std::vector<uint32_t> stack;
    uint32_t to;
    std::map<std::string, uint32_t> results;
    bool reenter_below;
    std::vector<uint32_t> stack_after;
    std::vector<std::string> calls;
  };
  // With target 7, mode 3 is replaced by 7 while mode 1 stays put. With target 9 the current mode
  // is only taken off and 9 itself never reaches the stack: {0, 4} becomes {0}, and mode 0 is
  // entered again only if its re-enter word is set. A failing exit or re-enter ends in mode 1.
  const Case cases[] = {
      {"leave does not replace the error mode", {0, 1}, 7, {}, false, {0, 1}, {}},
      {"leave from 3", {0, 3}, 7, {}, false, {0, 7}, {"exit 3", "enter 7"}},
      {"failed exit", {0, 4}, 9, {{"exit 4", kFail}}, true, {0, 1}, {"exit 4", "enter 1"}},
      {"return only pops", {0, 4}, 9, {}, false, {0}, {"exit 4"}},
      {"return re-enters", {0, 4}, 9, {}, true, {0}, {"exit 4", "enter 0"}},
      {"failed re-enter", {0, 4}, 9, {{"enter 0", kFail}}, true, {0, 1}, {"exit 4", "enter 0", "enter 1"}},
      {"single element empties", {3}, 9, {}, true, {}, {"exit 3"}},
  };
  for (const Case& c : cases) {
    Lay(c.stack);
    // Assigning the whole map drops the failures chosen by the row before.
    results_ = c.results;
    Set32(lobby::kNoticeCode, 0);
    // Mode 0 is the one below the top in each two-mode row, so its record is the one whose
    // re-enter word matters.
    rex::Store32(base(), Record(0) + mode_record::kReenter, c.reenter_below);
    Call(addr::kSessionModeSwitch, {L(), c.to});
    EXPECT_EQ(Stack(), c.stack_after) << c.name;
    EXPECT_EQ(calls_, c.calls) << c.name;
  }
  Lay({0, 4});
  results_ = {{"exit 4", kFail}};
  Call(addr::kSessionModeSwitch, {L(), 9});
  EXPECT_EQ(ErrorText(), u"leaving mode 04 failed (80004005)");
  Lay({0, 4});
  rex::Store32(base(), Record(0) + mode_record::kReenter, 1);
  // Replacing the map also lets "exit 4" succeed again, so the switch gets as far as mode 0; the
  // text then names mode 00, the one that failed, and not 04.
  results_ = {{"enter 0", 0xFFFFFFFEu}};
  Call(addr::kSessionModeSwitch, {L(), 9});
  EXPECT_EQ(ErrorText(), u"re-entering mode 00 failed (FFFFFFFE)");
}

TEST_F(ModeStackTest, ResetHandlers) {
  auto& event = FakeAt(addr::kLobbyEventStandIn);
  rex::Store32(base(), L(), addr::kOnlineLobbyVtable);
  rex::StoreWString(base(), L() + lobby::kErrorText, u"old");
  Set32(lobby::kNoticeCode, 4);
  Set8(lobby::kQuietLeave, 1);
  Call(addr::kLobbyModeReset, {L()});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(ErrorText(), u"");
  EXPECT_EQ(U32(lobby::kNoticeCode), 0u);
  EXPECT_EQ(U8(lobby::kQuietLeave), 0);
  // The second argument is taken from the recorded call itself, so this pins a single call with
  // the lobby as first argument and accepts any value in r4.
  EXPECT_EQ(event.Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{L(), event.calls()[0].r4}}));

  Push({.key = 1});
  Keys({1});
  // Each field starts at a value the reset has to change, such as 12 for the state, which must
  // come back as 3.
  Set32(lobby::kStateWord, 12);
  Set32(lobby::kCountdown, 9);
  Set32(lobby::kTimer, 9);
  Set8(lobby::kRoomBytes + 6, 1);
  Set8(lobby::kScorePending, 1);
  Set8(lobby::kInPlaySent, 1);
  Call(addr::kLobbyRoomReset, {L()});
  EXPECT_EQ(U32(lobby::kStateWord), 3u);
  EXPECT_EQ(U32(lobby::kExpectedMembers), 0u);
  EXPECT_EQ(U32(lobby::kMemberKeys), 0xFFFFFFFFu);
  EXPECT_EQ(U32(lobby::kRoundResult), 0xFFFFFFFFu);
  // Three bytes add up to at most 765, so the sum is 0 only when each of them is 0.
  EXPECT_EQ(U8(lobby::kRoomBytes + 6) + U8(lobby::kScorePending) + U8(lobby::kInPlaySent), 0);
  EXPECT_EQ(U32(lobby::kCountdown) + U32(lobby::kTimer), 0u);
  EXPECT_EQ(MemberKeys(), (std::vector<uint32_t>{1})) << "the members stay";

  Call(addr::kLobbyStateClear, {L()});
  EXPECT_EQ(U32(lobby::kStateWord), 0u);
  Set8(lobby::kRoundEnded, 1);
  Call(addr::kLobbyRoundEndedClear, {L()});
  EXPECT_EQ(U8(lobby::kRoundEnded), 0);

  // Only 0xFFFFFFFF means that nobody pressed; 0 is a valid answer and must give 1, so the result
  // cannot be a plain non-zero test.
  for (uint32_t pressed : {0xFFFFFFFFu, 0u, 3u}) {
    FakeAt(input::addr::kInputPlayerPressedA).Returns(pressed);
    Call(addr::kLobbyAcceptPressed);
    EXPECT_EQ(Result(), pressed == 0xFFFFFFFFu ? 0u : 1u);
  }
}

}  // namespace
}  // namespace game::online::testing
