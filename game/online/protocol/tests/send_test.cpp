// Sending: the flag rule, the closing connection, the room's receivers (host alone, an excluded
// address, a client with and without its host entry), and the messaging handle checks. The
// library is faked: it records every send and reports each connection's state.
#include <map>

#include "protocol_test.h"

namespace game::online::testing {
namespace {

// Drives the lobby's send calls against faked library entry points and checks what reaches them.
// SetUp builds one lobby and one type 12 message; ToConnection and ToMembers hand both to the
// guest code, the send fake appends each outgoing call to sent_, and the tests read that list
// directly or through Receivers. A test sets a connection's state in states_ before it sends, and
// clears sent_ when earlier records would mix with the next ones.
struct Sent {
  uint32_t connection, target, flags, tag;
  Bytes bytes;
};

class SendTest : public ProtocolTest {
 protected:
  void SetUp() override {
    ProtocolTest::SetUp();
    // The state goes out through the pointer in r4, while r3 = 0 reports success. A connection
    // missing from states_ is inserted with state 0, which the sends below accept.
    FakeAt(guest::kMsgLibConnectionState).Does([this](PPCContext& c, uint8_t* b) {
      rex::Store32(b, uint32_t(c.r4), states_[uint32_t(c.r3)]);
      c.r3 = 0;
    });
    // r5 points to a list of address and length pairs, and r6 is its count, expected to be 1. The
    // bytes are copied here because the sender frees its block before it returns.
    FakeAt(guest::kMsgLibSend).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t list = uint32_t(c.r5);
      EXPECT_EQ(c.r6, 1u);
      Bytes bytes(rex::Load32(b, list + 4));
      for (uint32_t i = 0; i < bytes.size(); ++i) bytes[i] = rex::Load8(b, rex::Load32(b, list) + i);
      sent_.push_back({uint32_t(c.r3), uint32_t(c.r4), uint32_t(c.r9), uint32_t(c.r8), bytes});
      c.r3 = 0;
    });
    L_ = NewLobby();
    m_ = Message(12, 0, Alloc(64));
    rex::Store32(base(), m_ + screens::net_message::kBlock, 0xCAFEF00D);
  }
  uint32_t ToConnection(uint32_t target, uint32_t connection, uint32_t flags, uint32_t tag = 0) {
    // The guest call takes the target before the connection; the library call recorded above takes
    // the connection first.
    Call(addr::kLobbySendToConnection, {L_, target, connection, m_, flags, tag});
    return uint32_t(Result());
  }
  uint32_t ToMembers(uint32_t excluded = 0, uint32_t tag = 0) {
    // The flags are fixed at 1, and the tag goes before the excluded address, the reverse of this
    // helper's parameters. An excluded address of 0 leaves nobody out.
    Call(addr::kLobbySendToMembers, {L_, kRoom, m_, 1, tag, excluded});
    return uint32_t(Result());
  }
  std::vector<uint32_t> Receivers() const {
    std::vector<uint32_t> out;
    for (const Sent& s : sent_) out.push_back(s.connection);
    return out;
  }

  std::map<uint32_t, uint32_t> states_;
  std::vector<Sent> sent_;
  uint32_t L_ = 0, m_ = 0;
};

TEST_F(SendTest, TheRoomTargetWithFlagOneAddsTheOrderedBit) {
  struct Case {
    uint32_t target, flags, expected;
  };
  // The ordered bit is 0x10 and needs both conditions: room flags 1 and 3 become 0x11 and 0x13,
  // room flags 0 stay 0, and flags 1 to the play target stay 1.
  for (const Case& c : {Case{kRoom, 1, 0x11}, Case{kRoom, 0, 0}, Case{kRoom, 3, 0x13}, Case{kPlay, 1, 1}}) {
    sent_.clear();
    ASSERT_EQ(ToConnection(c.target, 0x4D430001, c.flags, 7), 0u);
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].target, c.target);
    EXPECT_EQ(sent_[0].flags, c.expected);
    EXPECT_EQ(sent_[0].tag, 7u);
    // The send flags travel in the header: type, marker, flags word, then the value.
    EXPECT_EQ(sent_[0].bytes, (Bytes{12, 0, 0, 0, 0, uint8_t(c.expected), 0xCA, 0xFE, 0xF0, 0x0D}));
    // The final flags are also written back into the message, replacing what the previous case
    // left: 0x11 from the first case must become 0 in the second.
    EXPECT_EQ(rex::Load32(base(), m_ + screens::net_message::kHeaderWord), c.expected);
  }
}

TEST_F(SendTest, NoConnectionOrAClosingOneSendsNothingAndSerialisesNothing) {
  EXPECT_EQ(ToConnection(kRoom, 0, 1), kFail);
  states_[0x4D430002] = 2;
  // Read after the first refusal, so the comparison covers just the connection in state 2: it must
  // be refused before a send block is allocated.
  const uint32_t allocations = heap_->allocations();
  EXPECT_EQ(ToConnection(kRoom, 0x4D430002, 1), kFail);
  EXPECT_EQ(heap_->allocations(), allocations);
  EXPECT_TRUE(sent_.empty());
  // The send block is freed before the call returns.
  states_[0x4D430003] = 1;
  const uint32_t frees = heap_->frees();
  ASSERT_EQ(ToConnection(kRoom, 0x4D430003, 1), 0u);
  // The count from before the refused send still serves as the base, since that send allocated
  // nothing.
  EXPECT_EQ(heap_->allocations() - allocations, 1u);
  EXPECT_EQ(heap_->frees() - frees, 1u);
}

TEST_F(SendTest, AHostSendsToEveryMemberButItselfAndTheExcludedAddress) {
  Set32(L_, lobby::kHostFlag, 1);
  // The host's own entry comes first in the list and has no connection.
  Push(L_, {.word = 0xA0, .connection = 0});
  EXPECT_EQ(ToMembers(), 0u);  // alone
  EXPECT_TRUE(sent_.empty());
  const uint32_t a = Push(L_, {.word = 0xA1, .connection = 0x4D430011});
  Push(L_, {.word = 0xA2, .connection = 0x4D430012});
  Push(L_, {.word = 0xA3, .connection = 0});  // a lost peer does not stop the others
  // The exclusion is the guest address of an address block, here the one inside the first peer's
  // entry.
  EXPECT_EQ(ToMembers(a + member::kAddressBlock, 5), 0u);
  EXPECT_EQ(Receivers(), (std::vector<uint32_t>{0x4D430012}));
  EXPECT_EQ(sent_[0].tag, 0u);  // the tag is not passed on
  sent_.clear();
  EXPECT_EQ(ToMembers(), 0u);
  // Without an exclusion both connected peers get the message, in list order.
  EXPECT_EQ(Receivers(), (std::vector<uint32_t>{0x4D430011, 0x4D430012}));
}

TEST_F(SendTest, AClientSendsToItsHostOrFallsIntoTheErrorMode) {
  // With the host flag unset and a single entry in the list, there is no host to send to.
  Push(L_, {.word = 0xB0});
  EXPECT_EQ(ToMembers(), kFail);
  EXPECT_TRUE(sent_.empty());
  EXPECT_EQ(Mode(L_), 1u);
  EXPECT_EQ(ErrorText(L_), u"Sending to the host failed (80004005)");
  Push(L_, {.word = 0xB1, .connection = 0x4D430021});
  Push(L_, {.word = 0xB2, .connection = 0x4D430022});
  EXPECT_EQ(ToMembers(0, 9), 0u);
  // The entry after the client's own is taken as the host; the third entry gets nothing. Unlike
  // the host's sends, this one keeps its tag.
  EXPECT_EQ(Receivers(), (std::vector<uint32_t>{0x4D430021}));
  EXPECT_EQ(sent_[0].tag, 9u);
}

TEST_F(SendTest, MessagingCallsNeedAnInstanceOrAConnection) {
  auto& set_flag = FakeAt(guest::kMsgLibSetFlag);
  Call(addr::kMessagingSetFlag, {L_, 1});
  EXPECT_EQ(uint32_t(Result()), kFail);
  EXPECT_EQ(set_flag.count(), 0u);
  // This handle also serves the connect check at the end, because the create fake never writes a
  // new one.
  Set32(L_, lobby::kMessagingHandle, 0x4D490001);
  Call(addr::kMessagingSetFlag, {L_, 1});
  ASSERT_EQ(set_flag.count(), 1u);
  EXPECT_EQ(set_flag.calls()[0].r3, 0x4D490001u);
  auto& close = FakeAt(guest::kMsgLibClose);
  Call(addr::kMessagingCloseConnection, {L_, 0});
  EXPECT_EQ(uint32_t(Result()), kFail);
  EXPECT_EQ(close.count(), 0u);
  // Opening asks for guest port 1001; connecting passes the options {2, 1}.
  auto& create = FakeAt(guest::kMsgLibCreate).Does([](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(rex::Load32(b, uint32_t(c.r3)), 0u);
    EXPECT_EQ(rex::Load16(b, uint32_t(c.r3) + 4), 1001u);
    c.r3 = 0;
  });
  Call(addr::kMessagingOpen, {L_});
  EXPECT_EQ(create.count(), 1u);
  // The library gets the address of the lobby's handle field, so it can store the new instance
  // there itself.
  EXPECT_EQ(create.calls()[0].r5, L_ + lobby::kMessagingHandle);
  auto& connect = FakeAt(guest::kMsgLibConnect).Does([](PPCContext& c, uint8_t* b) {
    // The two 16-bit options 2 and 1 read as one big-endian word, 0x00020001.
    EXPECT_EQ(rex::Load32(b, uint32_t(c.r7)), 0x00020001u);
    c.r3 = 0;
  });
  Call(addr::kMessagingConnect, {L_, 0x1000, 0x2000, 12, 0x3000, 0x3000});
  ASSERT_EQ(connect.count(), 1u);
  EXPECT_EQ(connect.calls()[0].r3, 0x4D490001u);
  EXPECT_EQ(connect.calls()[0].r8, 0x3000u);
  EXPECT_EQ(connect.calls()[0].r9, 0x3000u);
}

}  // namespace
}  // namespace game::online::testing
