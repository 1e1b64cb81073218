// The member messages with the room send recorded: the in-play block's bound and state, the
// announcement once, regather on a client and on a host, the end of play and the ready signal.
#include "protocol_test.h"

namespace game::online::testing {
namespace {

class MemberMessagesTest : public ProtocolTest {
 protected:
  void SetUp() override {
    ProtocolTest::SetUp();
    send_ = &FakeAt(addr::kLobbySendToMembers).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t m = uint32_t(c.r5);
      types_.push_back(rex::Load8(b, m + screens::net_message::kType));
      targets_.push_back(uint32_t(c.r4));
      if (types_.back() == 2) lengths_.push_back(rex::Load16(b, m + screens::net_message::blob::kLength));
      c.r3 = send_result_;
    });
    L_ = NewLobby();
    local_ = Push(L_, {.word = 0xA0, .key = 4});
    Set32(L_, lobby::kSessionHandle, 1);
  }
  rex::testing::Fake* send_ = nullptr;
  std::vector<uint8_t> types_;
  std::vector<uint32_t> targets_, lengths_;
  uint32_t send_result_ = 0, L_ = 0, local_ = 0;
};

TEST_F(MemberMessagesTest, InPlayBlocksGoOnlyInPlayWithinTheBoundAndFromAListedMember) {
  const uint32_t data = Alloc(512);
  Set32(L_, lobby::kStateWord, 10);
  Call(addr::kLobbySendInPlayBlock, {L_, data, 511});
  EXPECT_TRUE(types_.empty());  // not listed: no tag
  Keys(L_, {1, 4});
  Call(addr::kLobbySendInPlayBlock, {L_, data, 511});
  Call(addr::kLobbySendInPlayBlock, {L_, data, 512});
  Set32(L_, lobby::kStateWord, 9);
  Call(addr::kLobbySendInPlayBlock, {L_, data, 10});
  EXPECT_EQ(types_, std::vector<uint8_t>{2});
  EXPECT_EQ(targets_, std::vector<uint32_t>{kPlay});
  EXPECT_EQ(lengths_, std::vector<uint32_t>{511});
}

TEST_F(MemberMessagesTest, TheAnnouncementGoesOnceAndAgainAfterAFailure) {
  send_result_ = kFail;
  Call(addr::kLobbyAnnounceLocalMember, {L_});
  EXPECT_EQ(uint32_t(Result()), kFail);
  EXPECT_EQ(rex::Load8(base(), local_ + member::kAnnouncedByte), 0);
  send_result_ = 0;
  Call(addr::kLobbyAnnounceLocalMember, {L_});
  EXPECT_EQ(uint32_t(Result()), 0u);
  Call(addr::kLobbyAnnounceLocalMember, {L_});
  EXPECT_EQ(uint32_t(Result()), kFail);
  EXPECT_EQ(types_, (std::vector<uint8_t>{6, 6}));
}

TEST_F(MemberMessagesTest, RegatherEndOfPlayAndReady) {
  // A client does not regather.
  Call(addr::kLobbyHostRegather, {L_});
  EXPECT_EQ(uint32_t(Result()), 0u);
  EXPECT_TRUE(types_.empty());
  // End of play: only from state 10; a member without a slot leaves quietly.
  Set32(L_, lobby::kStateWord, 11);
  Call(addr::kLobbyEndPlay, {L_});
  EXPECT_EQ(Get32(L_, lobby::kStateWord), 11u);
  EXPECT_EQ(Get8(L_, lobby::kQuietLeave), 0);
  Set32(L_, lobby::kStateWord, 10);
  Call(addr::kLobbyEndPlay, {L_});
  EXPECT_EQ(Get32(L_, lobby::kStateWord), 11u);
  EXPECT_EQ(Get8(L_, lobby::kQuietLeave), 1);
  // Ready on a client: sent, then the view's two events.
  Set32(L_, lobby::kStateWord, 18);
  Call(addr::kLobbySignalReady, {L_});
  EXPECT_EQ(types_, std::vector<uint8_t>{11});
  EXPECT_EQ(Get8(L_, lobby::kRoomBytes + 3), 1);
  EXPECT_EQ(events_->count() + view_events_, 2u);
  // On the host: its own ready byte, nothing sent.
  Set32(L_, lobby::kHostFlag, 1);
  Call(addr::kLobbySignalReady, {L_});
  EXPECT_EQ(types_.size(), 1u);
  EXPECT_EQ(rex::Load8(base(), local_ + member::kReadyByte), 1);
  // The host regathers: state 4, timer 600, listening again.
  auto& listen = FakeAt(guest::kNetXNetQosListen).Returns(0);
  rex::Store8(base(), local_ + member::kReadyByte, 1);
  Call(addr::kLobbyHostRegather, {L_});
  EXPECT_EQ(uint32_t(Result()), 0u);
  EXPECT_EQ(types_.back(), 7);
  EXPECT_EQ(Get32(L_, lobby::kStateWord), 4u);
  EXPECT_EQ(Get32(L_, lobby::kTimer), 600u);
  EXPECT_EQ(Get32(L_, lobby::kListenFlag), 1u);
  EXPECT_EQ(listen.calls()[0].r7, 9u);
  EXPECT_EQ(rex::Load8(base(), local_ + member::kReadyByte), 0);
  // Without a session nothing of this runs.
  Set32(L_, lobby::kSessionHandle, 0xFFFFFFFF);
  Call(addr::kLobbyHostRegather, {L_});
  EXPECT_EQ(uint32_t(Result()), kFail);
}

}  // namespace
}  // namespace game::online::testing
