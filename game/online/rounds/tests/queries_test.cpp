// The screens' entry points over a faked registry life: guarded queries with the lobby never
// started, running and ending; the allowance's count below zero; the player count's 8-bit sum; and
// leaving by mode (through the leave byte in the rooms, by ending the registry part elsewhere); the
// announce and its allowance rating over laid scale and bias.
#include <cmath>
#include <limits>

#include "rounds_test.h"

namespace game::online::testing {
namespace {

// The registry knows the lobby by the address of its part, not by that of the lobby itself. Mixing
// up the two makes the faked registry answer that nothing runs.
constexpr uint32_t kLobby = addr::kOnlineLobby, kPart = addr::kOnlineLobbyRegistryPart;

// The queries take no lobby argument and go to the lobby at its fixed address, so the fixture
// points L there and constructs the lobby in place. The registry is faked: tests assign alive_,
// running_ and ending_ to move the lobby through its life without registering anything, and set
// the lobby's own fields by hand.
class QueriesTest : public RoundsTest {
 protected:
  void SetUp() override {
    RoundsTest::SetUp();
    // L has to be replaced after the base set-up and before the construction, or a test would
    // prepare one lobby and query another.
    L = kLobby;
    Call(addr::kOnlineSessionConstruct, {L});
    // The comparison with kPart makes a query about a wrong address read as not running, so the
    // tests check the argument as well.
    FakeAt(tl::kRegistryIsRunning).Does([this](PPCContext& c, uint8_t*) { c.r3 = uint32_t(c.r3) == kPart && running_; });
    FakeAt(tl::kRegistryIsAlive).Does([this](PPCContext& c, uint8_t*) { c.r3 = uint32_t(c.r3) == kPart && alive_; });
    FakeAt(tl::kRegistryIsEnding).Does([this](PPCContext& c, uint8_t*) { c.r3 = ending_; });
  }
  // The mode at the back of the deque is the one in force. Nothing is popped, so repeated calls
  // stack the modes up.
  void Mode(uint32_t mode) {
    guest::GuestDeque modes(ctx, base(), L + lobby::kModeStack, 4);
    const uint32_t at = modes.PushBack();
    rex::Store32(base(), at, mode);
  }
  // Members with the given second link figures, the first the local console's; bit i of `listed`
  // gives member i a slot.
  void AddMembers(std::initializer_list<uint16_t> figures, uint32_t listed) {
    // Keys run 0x50, 0x51 and so on in list order, but slots are filled without gaps. With {8, 2}
    // and 0b10 the first member gets no slot, key 0x51 goes into slot 0 and the expected member
    // count becomes 1.
    uint32_t i = 0, slots = 0;
    for (uint16_t f : figures) {
      const uint32_t rec = Alloc(member::kSize, 16), key = 0x50 + i;
      rex::Store16(base(), rec + member::kFigure2, f);
      rex::Store32(base(), rec + member::kKey, key);
      Call(addr::kMemberListPushBack, {L + lobby::kPool, rec});
      if ((listed >> i++) & 1) rex::Store32(base(), L + lobby::kMemberKeys + 4 * slots++, key);
    }
    SetW(lobby::kExpectedMembers, slots);
  }
  // All three false stands for a lobby that was never started.
  bool running_ = false, alive_ = false, ending_ = false;
};

// The second row, alive but not running, tells the guards apart. Being active and being allowed to
// leave depend on the registry part being alive; the state, the notice, the two forwarded calls,
// the allowance and the in-play flag depend on it running.
TEST_F(QueriesTest, GuardedQueriesAnswerOnlyWhileTheLobbyRuns) {
  SetW(lobby::kStateWord, 10);
  SetW(lobby::kNoticeCode, 4);
  SetB(lobby::kConnectionLost, 1);
  SetW(lobby::kAllowance, 3);
  auto& end_play = FakeAt(addr::kLobbyEndPlay).Returns(7);
  auto& ready = FakeAt(addr::kLobbySignalReady).Returns(9);
  struct Case {
    bool alive, running, ending;
    // The forwarded calls hand back what the lobby routine returned, hence the 7 and 9 of the
    // fakes; a refused call gives 0.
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
    // Set again for each row, because a granted take has spent one.
    SetW(lobby::kAllowance, 3);
    EXPECT_EQ(Ask(addr::kOnlineLobbyTakeAllowance, {}), k.take);
    EXPECT_EQ(Ask(addr::kOnlineLobbyLeaveAllowed, {}), k.leave_allowed);
    SetB(lobby::kInPlaySent, 0);
    // 0x101 is wider than a byte and must leave exactly 1 in the flag.
    Call(addr::kOnlineLobbySetInPlaySent, {0x101});
    EXPECT_EQ(B(lobby::kInPlaySent), k.running ? 1 : 0);
  }
  EXPECT_EQ(end_play.calls()[0].r3, kLobby);
  EXPECT_EQ(ready.count(), 2u);
  running_ = alive_ = true;
  SetB(lobby::kClosing, 1);
  EXPECT_EQ(Ask(addr::kOnlineLobbyIsActive, {}), 0);
}

// The word is lowered first, and the take is granted if the result is not negative: 2 goes to 1
// and 0 with two grants, then to -1 and -2 with refusals. Refused takes are stored too, with no
// floor at 0.
TEST_F(QueriesTest, AllowanceCountsBelowZeroAndPlayerCounts) {
  running_ = alive_ = true;
  SetW(lobby::kAllowance, 2);
  EXPECT_EQ(Ask(addr::kOnlineLobbyTakeAllowance, {}), 1);
  EXPECT_EQ(Ask(addr::kOnlineLobbyTakeAllowance, {}), 1);
  EXPECT_EQ(Ask(addr::kOnlineLobbyTakeAllowance, {}), 0);
  EXPECT_EQ(int32_t(W(lobby::kAllowance)), -1);
  EXPECT_EQ(Ask(addr::kOnlineLobbyTakeAllowance, {}), 0);
  EXPECT_EQ(int32_t(W(lobby::kAllowance)), -2);
  // 0x80000000 less 1 is 0x7FFFFFFF, which is positive as a signed word, so this take is granted.
  SetW(lobby::kAllowance, 0x80000000u);
  EXPECT_EQ(Ask(addr::kOnlineLobbyTakeAllowance, {}), 1) << "the word wraps to the largest value";

  for (uint8_t players : {200, 100}) {
    const uint32_t rec = Alloc(member::kSize, 16);
    rex::Store8(base(), rec + member::kPlayerCount, players);
    Call(addr::kMemberListPushBack, {L + lobby::kPool, rec});
  }
  SetW(lobby::kExpectedMembers, 3);
  // 200 + 100 = 300, and 300 - 256 = 44.
  EXPECT_EQ(Ask(addr::kOnlineLobbyPlayerCount, {0}), 44);
  EXPECT_EQ(Ask(addr::kOnlineLobbyPlayerCount, {0x100}), 44) << "only the low byte asks for keys";
  // A non-zero low byte asks for the expected member count instead, which is 3 although the list
  // holds two members.
  EXPECT_EQ(Ask(addr::kOnlineLobbyPlayerCount, {1}), 3);
  EXPECT_EQ(uint32_t(Ask(addr::kOnlineLobbyRoundRecord, {})), kLobby + lobby::kRoundRecord);
}

TEST_F(QueriesTest, InPlayDataGoesToTheLobbyOnlyWhileItRuns) {
  auto& queue = FakeAt(addr::kLobbyQueueInPlayData);
  auto& send = FakeAt(addr::kLobbySendInPlayBlock);
  Call(addr::kOnlineLobbyQueueInPlayData, {0x1000, 40});
  Call(addr::kOnlineLobbySendInPlayBlock, {0x1000, 40});
  EXPECT_EQ(queue.count() + send.count(), 0u);
  running_ = true;
  Call(addr::kOnlineLobbyQueueInPlayData, {0x1000, 40});
  // 511 does not fit in a byte, so a length narrowed on the way would show up in r5.
  Call(addr::kOnlineLobbySendInPlayBlock, {0x2000, 511});
  ASSERT_EQ(queue.count(), 1u);
  EXPECT_EQ(queue.calls()[0].r3, kLobby);
  EXPECT_EQ(queue.calls()[0].r4, 0x1000u);
  EXPECT_EQ(queue.calls()[0].r5, 40u);
  ASSERT_EQ(send.count(), 1u);
  EXPECT_EQ(send.calls()[0].r4, 0x2000u);
  EXPECT_EQ(send.calls()[0].r5, 511u);
}

// The slot queries are unguarded: they answer from the member list whether or not the lobby runs.
TEST_F(QueriesTest, SlotMemberReadsAndWrites) {
  AddMembers({1, 2}, 0b11);
  // Follows the sentinel's link to the first node and that node's link to the second, then steps
  // over the links to the member itself.
  const uint32_t second = rex::Load32(base(), rex::Load32(base(), L + lobby::kListSentinel) + member_node::kNext) +
                          member_node::kMember;
  const std::u16string name = u"R\u00e9mi \u65e5";  // 2-byte and 3-byte characters in UTF-8
  rex::StoreWString(base(), second + member::kName, name);
  rex::Store64(base(), second + member::kPlayerId, 0x0009000A000B000Cull);
  // The state output is filled from 8 bytes into the progress field, not from its start. The
  // setter tested below writes to the same place.
  rex::Store64(base(), second + member::kProgress + 8, 0x1112131415161718ull);
  const uint32_t state = Alloc(16), id = Alloc(8), out = Alloc(32), local = Alloc(1);
  struct Case {
    uint32_t slot, size;
    int found;
    const char* text;
  } cases[] = {
      {1, 32, 1, "R\xc3\xa9mi \xe6\x97\xa5"},
      {1, 1, 1, ""},
      {1, 7, 1, "R\xc3\xa9mi "},  // the last whole character that fits, then 0 in the last byte
      {2, 32, 0, nullptr},        // past the expected members
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.size);
    // The 0xEE fill tells untouched bytes from written zeros. At size 32 the text takes 9 bytes,
    // yet byte 31 must have turned to 0 as well. At size 7 the first five characters take 1 + 2 +
    // 1 + 1 + 1 = 6 bytes, and the 3-byte character is dropped whole.
    rex::FillGuest(base(), out, 0xEE, 32);
    rex::Store8(base(), local, 0xEE);
    EXPECT_EQ(Ask(addr::kOnlineLobbyGetSlotMember, {k.slot, state, id, out, k.size, local}), k.found);
    if (k.found) {
      EXPECT_EQ(rex::LoadString(base(), out), k.text);
      EXPECT_EQ(rex::Load8(base(), out + k.size - 1), 0);
      EXPECT_EQ(rex::Load64(base(), id), 0x0009000A000B000Cull);
      EXPECT_EQ(rex::Load64(base(), state), 0x1112131415161718ull);
      EXPECT_EQ(rex::Load8(base(), local), 0) << "the second member is not the local one";
    } else {
      EXPECT_EQ(rex::Load8(base(), out), 0xEE) << "nothing written";
    }
  }
  // Zero pointers skip their outputs, and a size of 0 does no harm when no text is asked for. Slot
  // 0 belongs to the first member added, which counts as the local one.
  EXPECT_EQ(Ask(addr::kOnlineLobbyGetSlotMember, {0, 0, 0, 0, 0, local}), 1);
  EXPECT_EQ(rex::Load8(base(), local), 1);
  // Writes: only what a pointer is given for.
  const uint32_t bytes = Alloc(8), a = Alloc(4), b = Alloc(4);
  rex::Store64(base(), bytes, 0xA1A2A3A4A5A6A7A8ull);
  rex::Store32(base(), a, 77);
  rex::Store32(base(), b, 88);
  EXPECT_EQ(Ask(addr::kOnlineLobbySetSlotValues, {1, bytes, a, 0}), 1);
  EXPECT_EQ(rex::Load64(base(), second + member::kProgress + 8), 0xA1A2A3A4A5A6A7A8ull);
  EXPECT_EQ(rex::Load32(base(), second + member::kScore), 77u);
  // The fourth argument was 0, so the trailing value keeps its initial 0.
  EXPECT_EQ(rex::Load32(base(), second + member::kTrailing), 0u);
  EXPECT_EQ(Ask(addr::kOnlineLobbySetSlotValues, {0, 0, 0, b}), 1);
  EXPECT_EQ(Ask(addr::kOnlineLobbySetSlotValues, {2, bytes, a, b}), 0) << "past the expected members";
}

TEST_F(QueriesTest, ANameThatFillsTheMembersFieldComesBackWhole) {
  AddMembers({1}, 0b1);
  const uint32_t m = rex::Load32(base(), L + lobby::kListSentinel + member_node::kNext) + member_node::kMember;
  // The word behind the name field holds two wide letters: a read past the field would show them.
  rex::Store32(base(), m + member::kName + 2 * member::kNameChars, 0x00410042);
  const uint32_t out = Alloc(64);
  // The 15-letter name leaves a terminating 0 inside the field and the 16-letter one leaves none.
  // The reader must therefore stop at the field's length and not rely on finding a 0.
  for (const std::string name : {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNOP"}) {
    SCOPED_TRACE(name.size());
    for (uint32_t i = 0; i < member::kNameChars; ++i)
      rex::Store16(base(), m + member::kName + 2 * i, i < name.size() ? uint16_t(name[i]) : 0);
    rex::FillGuest(base(), out, 0xEE, 64);
    EXPECT_EQ(Ask(addr::kOnlineLobbyGetSlotMember, {0, 0, 0, out, 64, 0}), 1);
    EXPECT_EQ(rex::LoadString(base(), out), name);
  }
}

TEST_F(QueriesTest, LeaveByMode) {
  // The 5 marks answers that come from the registry's end request. Modes 2 and 4 return it; the
  // other modes in the table return 1 without calling the registry.
  auto& end = FakeAt(tl::kRegistryRequestEnd).Returns(5);
  EXPECT_EQ(Ask(addr::kOnlineLobbyLeave, {}), 0) << "not alive";
  alive_ = true;
  struct Case {
    uint32_t mode;
    int32_t state;
    int result, allowed;
    uint8_t byte;
    // This is a running total over the rows, not a count per row, since the fake keeps counting:
    // it reaches 1 at mode 2 and 2 at mode 4.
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
    // Leave does not depend on LeaveAllowed. In the first row that query answers 0, and Leave
    // still sets the leave byte and returns 1.
    EXPECT_EQ(Ask(addr::kOnlineLobbyLeave, {}), k.result);
    EXPECT_EQ(B(lobby::kRoomBytes + 4), k.byte);
    EXPECT_EQ(end.count(), k.ends);
  }
  EXPECT_EQ(end.calls()[0].r3, kPart);
  // Mode 4 is still on top and would request another end. The closing byte is looked at first, so
  // the count stays at 2.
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
  // Byte 33 is the last of the parameter block and must land in the transport flag; a copy one
  // byte short would miss it.
  EXPECT_EQ(B(lobby::kOwnTransport), 0x40 + 33);
  EXPECT_EQ(B(lobby::kMemberExtra + 15), 0x9F);
  EXPECT_EQ(B(lobby::kMemberExtra + 16), 0xEE) << "16 bytes only";
  ASSERT_EQ(add.count(), 1u);
  EXPECT_EQ(add.calls()[0].r3, kPart);
  EXPECT_EQ(rex::LoadString(base(), uint32_t(add.calls()[0].r4)), "OnlineLobby");
  EXPECT_EQ(add.calls()[0].r5, 0u);
}

// The rating is figure * scale + bias, truncated to a signed word and capped at 10. The host takes
// the rating of the best figure among members with a slot. A member subtracts its own rating,
// capped the same way, so {2, 7} gives 7 - 2 = 5 and {500, 900} gives 10 - 10 = 0.
TEST_F(QueriesTest, AnnounceRatesTheAllowanceFromTheBestListedFigure) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  struct Case {
    const char* what;
    float scale, bias;
    uint32_t host;
    std::initializer_list<uint16_t> figures;
    uint32_t listed;
    // Worked values: 7 * 0.5 + 0.25 = 3.75 becomes 3, and 2 - 13.75 = -11.75 becomes -11. In the
    // last row the listed figure 0 rates 20, capped to 10, while the own figure 5 rates as the
    // lowest word; 10 + 2147483648 wraps to kMin + 10.
    int32_t allowance;
  } cases[] = {
      {"host: the best listed figure", 1, 0, 1, {3, 7, 5}, 0b111, 7},
      {"host: an unlisted member's figure is not counted", 1, 0, 1, {3, 7, 9}, 0b011, 7},
      {"host: capped at 10", 1, 0, 1, {2, 40000}, 0b11, 10},
      {"member: the best less its own", 1, 0, 0, {2, 7}, 0b11, 5},
      {"member: as high as the best gives 0", 1, 0, 0, {9, 4}, 0b11, 0},
      {"member: both capped gives 0", 1, 0, 0, {500, 900}, 0b11, 0},
      {"member: its own figure counts though it holds no slot", 1, 0, 0, {3, 7}, 0b10, 4},
      {"member: unlisted and above the best", 1, 0, 0, {8, 2}, 0b10, -6},
      {"no members", 1, 0, 1, {}, 0, 0},
      {"truncated toward zero", 0.5f, 0.25f, 1, {7}, 0b1, 3},
      {"negative ratings stay", 1, -13.75f, 1, {2}, 0b1, -11},
      {"member: negatives on both sides", 0, -4.5f, 0, {1, 1}, 0b11, 0},
      {"NaN is the most negative", kNaN, 0, 1, {5}, 0b1, kMin},
      {"past the lowest word", -1e10f, 0, 1, {5}, 0b1, kMin},
      {"past the highest word still capped", 1e10f, 0, 1, {5}, 0b1, 10},
      {"member: 10 less the most negative wraps in 32 bits", -1e10f, 20, 0, {5, 0}, 0b10, kMin + 10},
  };
  running_ = alive_ = true;
  auto& word = FakeAt(addr::kSessionAnnounceWord);
  size_t announced = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Constructing anew empties the member list, so the figures of one row cannot count in the
    // next.
    Call(addr::kOnlineSessionConstruct, {L});
    rex::StoreF32(base(), addr::kAllowanceScale, k.scale);
    rex::StoreF32(base(), addr::kAllowanceBias, k.bias);
    SetW(lobby::kHostFlag, k.host);
    AddMembers(k.figures, k.listed);
    const uint32_t value = Alloc(4);
    Call(addr::kOnlineLobbyAnnounce, {value});
    EXPECT_EQ(int32_t(W(lobby::kAllowance)), k.allowance);
    // The increment inside the check demands exactly one announcement per row, including the row
    // without members.
    ASSERT_EQ(word.count(), ++announced);
    EXPECT_EQ(word.calls().back().r3, L);
    EXPECT_EQ(word.calls().back().r4, value);
  }
}

TEST_F(QueriesTest, AnnounceClearsTheAllowanceWhenTheLobbyDoesNotRunAndTheRatingIsSpentOneByOne) {
  // The bias is not written in this test. The rating of 4 for the figure 4 relies on it reading as
  // 0.
  rex::StoreF32(base(), addr::kAllowanceScale, 1);
  SetW(lobby::kHostFlag, 1);
  AddMembers({4}, 1);
  auto& word = FakeAt(addr::kSessionAnnounceWord);
  SetW(lobby::kAllowance, 6);
  Call(addr::kOnlineLobbyAnnounce, {Alloc(4)});
  EXPECT_EQ(W(lobby::kAllowance), 0u);
  EXPECT_EQ(word.count(), 0u) << "nothing announced while the lobby does not run";
  running_ = true;
  Call(addr::kOnlineLobbyAnnounce, {Alloc(4)});
  int granted = 0;
  while (Ask(addr::kOnlineLobbyTakeAllowance, {}) == 1) ++granted;
  // The fifth take ends the loop and has by then already lowered the word, which explains the -1
  // below.
  EXPECT_EQ(granted, 4);
  EXPECT_EQ(int32_t(W(lobby::kAllowance)), -1);
  Call(addr::kOnlineLobbyAnnounce, {Alloc(4)});
  EXPECT_EQ(W(lobby::kAllowance), 4u) << "the next announce rates it anew";
}

}  // namespace
}  // namespace game::online::testing
