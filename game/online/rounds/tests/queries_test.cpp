// The screens' entry points over a faked registry life: guarded queries with the lobby never
// started, running and ending; the allowance's count below zero; the player count's 8-bit sum; and
// leaving by mode (through the leave byte in the rooms, by ending the registry part elsewhere).
#include "rounds_test.h"

namespace game::online::testing {
namespace {

namespace tl = top_level::addr;
constexpr uint32_t kLobby = addr::kOnlineLobby, kPart = addr::kOnlineLobbyRegistryPart;

class QueriesTest : public RoundsTest {
 protected:
  void SetUp() override {
    RoundsTest::SetUp();
    L = kLobby;
    Call(addr::kOnlineSessionConstruct, {L});
    FakeAt(tl::kRegistryIsRunning).Does([this](PPCContext& c, uint8_t*) { c.r3 = uint32_t(c.r3) == kPart && running_; });
    FakeAt(tl::kRegistryIsAlive).Does([this](PPCContext& c, uint8_t*) { c.r3 = uint32_t(c.r3) == kPart && alive_; });
    FakeAt(tl::kRegistryIsEnding).Does([this](PPCContext& c, uint8_t*) { c.r3 = ending_; });
  }
  void Mode(uint32_t mode) {
    guest::GuestDeque modes(ctx, base(), L + lobby::kModeStack, 4);
    const uint32_t at = modes.PushBack();
    rex::Store32(base(), at, mode);
  }
  bool running_ = false, alive_ = false, ending_ = false;
};

TEST_F(QueriesTest, GuardedQueriesAnswerOnlyWhileTheLobbyRuns) {
  SetW(lobby::kStateWord, 10);
  SetW(lobby::kNoticeCode, 4);
  SetB(lobby::kConnectionLost, 1);
  SetW(lobby::kAllowance, 3);
  auto& end_play = FakeAt(addr::kLobbyEndPlay).Returns(7);
  auto& ready = FakeAt(addr::kLobbySignalReady).Returns(9);
  auto& queue = FakeAt(addr::kLobbyQueueInPlayData);
  auto& block = FakeAt(addr::kLobbySendInPlayBlock);
  struct Case {
    bool alive, running, ending;
    int active, is10, notice, end, ready, take, leave_allowed;
  } cases[] = {
      {false, false, false, 0, 0, 0, 0, 0, 0, 0},  // never started
      {true, false, false, 1, 0, 0, 0, 0, 0, 1},
      {true, true, false, 1, 1, 1, 7, 9, 1, 1},
      {true, true, true, 0, 1, 1, 7, 9, 1, 1},  // ending: still alive, no longer active
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.alive << k.running << k.ending);
    alive_ = k.alive, running_ = k.running, ending_ = k.ending;
    EXPECT_EQ(Ask(addr::kOnlineLobbyIsActive, {}), k.active);
    EXPECT_EQ(Ask(addr::kOnlineLobbyStateIs10, {}), k.is10);
    EXPECT_EQ(Ask(addr::kOnlineLobbyHasNotice, {}), k.notice);
    EXPECT_EQ(Ask(addr::kOnlineLobbyConnectionLost, {}), 1) << "unguarded";
    EXPECT_EQ(Ask(addr::kOnlineLobbyEndPlay, {}), k.end);
    EXPECT_EQ(Ask(addr::kOnlineLobbySignalReady, {}), k.ready);
    SetW(lobby::kAllowance, 3);
    EXPECT_EQ(Ask(addr::kOnlineLobbyTakeAllowance, {}), k.take);
    EXPECT_EQ(Ask(addr::kOnlineLobbyLeaveAllowed, {}), k.leave_allowed);
    SetB(lobby::kInPlaySent, 0);
    Call(addr::kOnlineLobbySetInPlaySent, {0x101});
    EXPECT_EQ(B(lobby::kInPlaySent), k.running ? 1 : 0);
    Call(addr::kOnlineLobbyQueueInPlayData, {0x12345678, 120});
    Call(addr::kOnlineLobbySendInPlayBlock, {0x12345680, 72});
  }
  // The match's data goes to the lobby's own calls with the lobby first, only while it runs.
  ASSERT_EQ(queue.count(), 2u);
  ASSERT_EQ(block.count(), 2u);
  EXPECT_EQ(std::vector<uint64_t>({queue.calls()[0].r3, queue.calls()[0].r4, queue.calls()[0].r5}),
            std::vector<uint64_t>({kLobby, 0x12345678, 120}));
  EXPECT_EQ(std::vector<uint64_t>({block.calls()[1].r3, block.calls()[1].r4, block.calls()[1].r5}),
            std::vector<uint64_t>({kLobby, 0x12345680, 72}));
  EXPECT_EQ(end_play.calls()[0].r3, kLobby);
  EXPECT_EQ(ready.count(), 2u);
  running_ = alive_ = true;
  SetB(lobby::kClosing, 1);
  EXPECT_EQ(Ask(addr::kOnlineLobbyIsActive, {}), 0);
}

TEST_F(QueriesTest, AllowanceCountsBelowZeroAndPlayerCounts) {
  running_ = alive_ = true;
  SetW(lobby::kAllowance, 2);
  EXPECT_EQ(Ask(addr::kOnlineLobbyTakeAllowance, {}), 1);
  EXPECT_EQ(Ask(addr::kOnlineLobbyTakeAllowance, {}), 1);
  EXPECT_EQ(Ask(addr::kOnlineLobbyTakeAllowance, {}), 0);
  EXPECT_EQ(int32_t(W(lobby::kAllowance)), -1);
  EXPECT_EQ(Ask(addr::kOnlineLobbyTakeAllowance, {}), 0);
  EXPECT_EQ(int32_t(W(lobby::kAllowance)), -2);
  SetW(lobby::kAllowance, 0x80000000u);
  EXPECT_EQ(Ask(addr::kOnlineLobbyTakeAllowance, {}), 1) << "the word wraps to the largest value";

  for (uint8_t players : {200, 100}) {
    const uint32_t rec = Alloc(member::kSize, 16);
    rex::Store8(base(), rec + member::kPlayerCount, players);
    Call(addr::kMemberListPushBack, {L, rec});
  }
  SetW(lobby::kExpectedMembers, 3);
  EXPECT_EQ(Ask(addr::kOnlineLobbyPlayerCount, {0}), 44);
  EXPECT_EQ(Ask(addr::kOnlineLobbyPlayerCount, {0x100}), 44) << "only the low byte asks for keys";
  EXPECT_EQ(Ask(addr::kOnlineLobbyPlayerCount, {1}), 3);
  EXPECT_EQ(uint32_t(Ask(addr::kOnlineLobbyRoundRecord, {})), kLobby + lobby::kRoundRecord);
}

TEST_F(QueriesTest, LeaveByMode) {
  auto& end = FakeAt(tl::kRegistryRequestEnd).Returns(5);
  EXPECT_EQ(Ask(addr::kOnlineLobbyLeave, {}), 0) << "not alive";
  alive_ = true;
  struct Case {
    uint32_t mode;
    int32_t state;
    int result, allowed;
    uint8_t byte;
    size_t ends;
  } cases[] = {
      {3, 4, 1, 0, 1, 0}, {6, 18, 1, 1, 1, 0}, {7, 4, 1, 1, 0, 0},
      {1, 4, 1, 1, 0, 0}, {2, 4, 5, 1, 0, 1}, {4, 10, 5, 1, 0, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    Mode(k.mode);
    SetW(lobby::kStateWord, uint32_t(k.state));
    SetB(lobby::kRoomBytes + 4, 0);
    EXPECT_EQ(Ask(addr::kOnlineLobbyLeaveAllowed, {}), k.allowed);
    EXPECT_EQ(Ask(addr::kOnlineLobbyLeave, {}), k.result);
    EXPECT_EQ(B(lobby::kRoomBytes + 4), k.byte);
    EXPECT_EQ(end.count(), k.ends);
  }
  EXPECT_EQ(end.calls()[0].r3, kPart);
  SetB(lobby::kClosing, 1);
  EXPECT_EQ(Ask(addr::kOnlineLobbyLeave, {}), 1) << "already closing";
  EXPECT_EQ(end.count(), 2u);
}

TEST_F(QueriesTest, StartCopiesTheParametersAndAddsThePart) {
  auto& add = FakeAt(tl::kRegistryAddChildPriority).Returns(1);
  const uint32_t params = Alloc(34), extra = Alloc(16);
  for (uint32_t i = 0; i < 34; ++i) rex::Store8(base(), params + i, uint8_t(0x40 + i));
  for (uint32_t i = 0; i < 16; ++i) rex::Store8(base(), extra + i, uint8_t(0x90 + i));
  rex::Store8(base(), L + lobby::kMemberExtra + 16, 0xEE);
  EXPECT_EQ(Ask(addr::kOnlineLobbyStart, {params, extra}), 1);
  EXPECT_EQ(B(lobby::kSettings), 0x40);
  EXPECT_EQ(B(lobby::kOwnTransport), 0x40 + 33);
  EXPECT_EQ(B(lobby::kMemberExtra + 15), 0x9F);
  EXPECT_EQ(B(lobby::kMemberExtra + 16), 0xEE) << "16 bytes only";
  ASSERT_EQ(add.count(), 1u);
  EXPECT_EQ(add.calls()[0].r3, kPart);
  EXPECT_EQ(rex::LoadString(base(), uint32_t(add.calls()[0].r4)), "OnlineLobby");
  EXPECT_EQ(add.calls()[0].r5, 0u);
}

}  // namespace
}  // namespace game::online::testing
