// Join requests and connection status on built events, with the library's answers recorded: the
// refusal codes where the room test cannot reach them cheaply, admission in state 18, a failed
// accept, the client's reading of the host's table (only its blank host entry is filled) and of
// a refusal.
#include "protocol_test.h"

namespace game::online::testing {
namespace {

class JoiningTest : public ProtocolTest {
 protected:
  void SetUp() override {
    ProtocolTest::SetUp();
    reject_ = &FakeAt(guest::kMsgLibReject).Does([this](PPCContext& c, uint8_t* b) {
      refusal_ = c.r5 == 4 ? rex::Load32(b, uint32_t(c.r4)) : 0xFFFFFFFF;
      c.r3 = 0;
    });
    accept_ = &FakeAt(guest::kMsgLibAccept).Does([this](PPCContext& c, uint8_t* b) {
      reply_ = Read(uint32_t(c.r4), uint32_t(c.r5));
      rex::Store32(b, uint32_t(c.r8), 0x4D430077);
      c.r3 = accept_result_;
    });
    send_ = &FakeAt(guest::kMsgLibSend);
    FakeAt(guest::kMsgLibConnectionState).Does([](PPCContext& c, uint8_t* b) {
      rex::Store32(b, uint32_t(c.r4), 1);
      c.r3 = 0;
    });
    L_ = NewLobby();
    msg_ = Alloc(screens::net_message::list::kSize, 16);
    other_ = NewLobby();
  }
  void Host(uint32_t state = 4) {
    Set32(L_, lobby::kHostFlag, 1);
    Set32(L_, lobby::kStateWord, state);
    Set8(L_, lobby::kSettings + 1, 4);
    Set8(L_, lobby::kSettings + 2, 4);
    Push(L_, {.word = 0xA0});
    Push(L_, {.word = 0xA1, .key = 1, .connection = 0x4D430001});
  }
  // A request from a joiner whose entry is laid in another lobby's list.
  Bytes Request(const MemberSpec& joiner) {
    const uint32_t e = Push(other_, joiner);
    return Encode(Table({e}, msg_));
  }
  uint32_t Ask(const Bytes& payload) {
    refusal_ = 0;
    return Handle(addr::kLobbyOnJoinRequest, L_, Event(8, 0x4D430010, 0, payload));
  }

  rex::testing::Fake *reject_ = nullptr, *accept_ = nullptr, *send_ = nullptr;
  uint32_t refusal_ = 0, accept_result_ = 0, L_ = 0, msg_ = 0, other_ = 0;
  Bytes reply_;
};

TEST_F(JoiningTest, RequestsAreRefusedWithTheirCode) {
  // Not hosting: 2 when it decodes, 3 when it does not.
  Ask(Request({.word = 0xB0}));
  EXPECT_EQ(refusal_, 2u);
  Ask({0, 0, 0, 0, 0, 0, 1});
  EXPECT_EQ(refusal_, 3u);
  Host();
  Ask({3, 0, 0, 0, 0, 0, 0});  // not a member table
  EXPECT_EQ(refusal_, 3u);
  // Link word 3 is refused only when the room has more than two player slots.
  Ask(Request({.word = 0xB1, .link = 3}));
  EXPECT_EQ(refusal_, 4u);
  Set8(L_, lobby::kSettings + 1, 1);
  Set8(L_, lobby::kSettings + 2, 1);
  Set32(L_, lobby::kJoinedPlayers, 0);
  Ask(Request({.word = 0xB2, .private_slot = 1, .link = 3}));
  EXPECT_EQ(refusal_, 0u);
  EXPECT_EQ(accept_->count(), 1u);
  EXPECT_EQ(reject_->count(), 4u);
}

TEST_F(JoiningTest, AdmissionInState18SetsReadyAndAFailedAcceptLeavesTheListAlone) {
  Host(18);
  Set32(L_, lobby::kNextMemberKey, 5);
  ASSERT_EQ(Ask(Request({.word = 0xB0})), 0u);
  ASSERT_EQ(Members(L_).size(), 3u);
  const uint32_t n = Members(L_)[2];
  EXPECT_EQ(rex::Load8(base(), n + member::kReadyByte), 1);
  EXPECT_EQ(rex::Load32(base(), n + member::kKey), 5u);
  EXPECT_EQ(rex::Load32(base(), n + member::kAttribute), 5u);
  EXPECT_EQ(rex::Load32(base(), n + member::kPeerConnection), 0x4D430077u);
  EXPECT_EQ(Get32(L_, lobby::kNextMemberKey), 6u);
  // The reply: the joiner first, then the list (the host first); count 3.
  EXPECT_EQ(reply_[6], 3);
  EXPECT_EQ(rex::LoadBE32(&reply_[7]), 0xB0u);
  EXPECT_EQ(add_remote_->count(), 1u);
  EXPECT_EQ(send_->count(), 1u);  // the announcement to the member A
  accept_result_ = kFail;
  EXPECT_EQ(Ask(Request({.word = 0xB3})), kFail);
  EXPECT_EQ(Members(L_).size(), 3u);
  EXPECT_EQ(add_remote_->count(), 1u);
  EXPECT_EQ(send_->count(), 1u);
}

TEST_F(JoiningTest, TheHostsTableFillsOnlyTheBlankHostEntry) {
  Call(addr::kSessionModePush, {L_, 5});
  const uint32_t local = Push(L_, {.word = 0xC0, .key = 9});
  rex::FillGuest(base(), record_, 0, member::kSize);
  Call(addr::kMemberListPushBack, {L_ + lobby::kPool, record_});
  // A table whose first two entries match nobody here: the first fills the blank host entry, the
  // second is appended; the local entry keeps its own address.
  const uint32_t x = Push(other_, {.word = 0xD1, .key = 1}), y = Push(other_, {.word = 0xD2, .key = 2});
  const uint32_t z = Push(other_, {.word = 0xD3, .key = 3});
  Table({x, y, z}, msg_);
  rex::Store8(base(), msg_ + screens::net_message::list::kTail, 7);
  const uint32_t r = Handle(addr::kLobbyOnConnectionStatus, L_, Event(7, 0x4D430003, Members(L_)[1], Encode(msg_), 1));
  EXPECT_EQ(r, 0u);
  EXPECT_EQ(Words(L_), (std::vector<uint32_t>{0xC0, 0xD1, 0xD2, 0xD3}));
  EXPECT_EQ(rex::Load32(base(), local + member::kKey), 9u);
  EXPECT_EQ(add_remote_->count(), 3u);
  EXPECT_EQ(Mode(L_), 6u);
  EXPECT_EQ(Get8(L_, lobby::kSettings), 7);
  EXPECT_EQ(Get32(L_, lobby::kRoundRecord), 7u);
  // Outside mode 5 a connected status changes nothing.
  EXPECT_EQ(Handle(addr::kLobbyOnConnectionStatus, L_, Event(7, 0x4D430003, Members(L_)[1], Encode(msg_), 1)), 0u);
  EXPECT_EQ(Members(L_).size(), 4u);
}

TEST_F(JoiningTest, ARefusalLeavesItsNoticeAndText) {
  struct Case {
    Bytes payload;
    uint32_t discriminator;
    uint32_t notice;
    std::u16string text;
  };
  const Case cases[] = {
      {{0, 0, 0, 4}, 0, 9, u"The room needs a faster connection. (80004005)"},
      {{0, 0, 0, 7}, 0, 1, u"Joining the room failed. (80004005)"},
      {{0, 0, 1}, 0, 1, u"Joining the room failed. (80004005)"},
      {{0, 0, 0, 1}, 1, 0, u""},  // not the lobby's own attempt
  };
  for (const Case& c : cases) {
    L_ = NewLobby();
    Call(addr::kSessionModePush, {L_, 0});
    Call(addr::kSessionModePush, {L_, 5});
    const uint32_t e = Event(7, 0x4D430003, 0, c.payload, 2, int32_t(kFail));
    rex::Store32(base(), e + guest::msglib::event::kDiscriminator, c.discriminator);
    EXPECT_EQ(Handle(addr::kLobbyOnConnectionStatus, L_, e), 0u);
    EXPECT_EQ(Get32(L_, lobby::kNoticeCode), c.notice);
    EXPECT_EQ(ErrorText(L_), c.text);
    EXPECT_EQ(Mode(L_), c.notice == 0 ? 5u : 1u);
  }
}

}  // namespace
}  // namespace game::online::testing
