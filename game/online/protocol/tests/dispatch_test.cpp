// The received-message handler on built events: who may send what (a host's relay and its checks
// of the sender, a client's host-only types), a message that did not decode, and the actions by
// type, with the library's sends recorded.
#include "protocol_test.h"

namespace game::online::testing {
namespace {

// One library send as the fake saw it: the handle from r3, the flags from r9 and the payload read
// out during the call, so later reuse of the guest buffer cannot change what a test compares.
struct Sent {
  uint32_t connection, flags;
  Bytes bytes;
};

class DispatchTest : public ProtocolTest {
 protected:
  void SetUp() override {
    ProtocolTest::SetUp();
    // The state query answers through the address in r4 and gives its status in r3, so each
    // connection, whatever its handle, reads as state 1 with status 0.
    FakeAt(guest::kMsgLibConnectionState).Does([](PPCContext& c, uint8_t* b) {
      rex::Store32(b, uint32_t(c.r4), 1);
      c.r3 = 0;
    });
    FakeAt(guest::kMsgLibSend).Does([this](PPCContext& c, uint8_t* b) {
      // r5 points at a descriptor holding the buffer's address in its first word and the length in
      // its second. One descriptor is read, so a payload spread over more would be recorded by its
      // first part alone.
      const uint32_t list = uint32_t(c.r5);
      sent_.push_back({uint32_t(c.r3), uint32_t(c.r9), Read(rex::Load32(b, list), rex::Load32(b, list + 4))});
      c.r3 = 0;
    });
    L_ = NewLobby();
    msg_ = Alloc(screens::net_message::list::kSize, 16);
  }
  // A host with its own entry H and clients A and B.
  void Host() {
    Set32(L_, lobby::kHostFlag, 1);
    // The local entry is pushed first and given no connection, as in Client(); the others each get
    // their own handle, by which the tests tell receivers apart.
    H_ = Push(L_, {.word = 0xA0, .key = 0});
    A_ = Push(L_, {.word = 0xA1, .key = 1, .connection = kConnA});
    B_ = Push(L_, {.word = 0xA2, .key = 2, .connection = kConnB});
  }
  // A client with its own entry C and its host H.
  void Client() {
    C_ = Push(L_, {.word = 0xC0, .key = 1});
    H_ = Push(L_, {.word = 0xA0, .key = 0, .connection = kConnH});
  }
  // Sends `message` through the handler as if `from` had sent it. The connection in the event is
  // read from that member's entry, so handle and sender agree, and the handler's own result is
  // returned.
  uint32_t Deliver(uint32_t from, uint32_t message) {
    return Handle(addr::kLobbyOnPeerMessage, L_,
                  Event(1, rex::Load32(base(), from + member::kPeerConnection), from, Encode(message)));
  }
  // `of` picks whose address the message carries, independently of the sender given to Deliver, so
  // a test can let A speak for B. The result is the shared msg_, which the next call overwrites.
  uint32_t AddressMessage(uint8_t type, uint8_t forward, uint32_t of) {
    Message(type, forward, msg_);
    // A raw copy keeps the 36 bytes in guest order, which matters because members are matched by
    // comparing those bytes directly.
    std::memmove(rex::HostPtr(base(), msg_ + screens::net_message::kBlock), rex::HostPtr(base(), of + member::kAddressBlock), 36);
    return msg_;
  }
  std::vector<uint32_t> Receivers() const {
    std::vector<uint32_t> out;
    for (const Sent& s : sent_) out.push_back(s.connection);
    return out;
  }

  static constexpr uint32_t kConnA = 0x4D430001, kConnB = 0x4D430002, kConnH = 0x4D430003;
  std::vector<Sent> sent_;
  uint32_t L_ = 0, msg_ = 0, H_ = 0, A_ = 0, B_ = 0, C_ = 0;
};

TEST_F(DispatchTest, AHostRelaysOnlyWhatClientsOriginateAndOnlyForTheSender) {
  Host();
  struct Case {
    const char* what;
    uint8_t type;
    bool own_address;
    bool relayed;
    uint32_t field;  // the member byte the action sets on the sender, or 0
  };
  // Each case carries the marker 255, yet types 4 and 11 are not passed on even with the sender's
  // own address. With B's address nothing is sent or set, though the handler still returns 0.
  const Case cases[] = {
      {"announced", 6, true, true, member::kAnnouncedByte},
      {"third state", 9, true, true, member::kThirdByte},
      {"announced for B", 6, false, false, 0},
      {"third state for B", 9, false, false, 0},
      {"keys ack for B", 4, false, false, 0},
      {"ready for B", 11, false, false, 0},
      {"ready", 11, true, false, member::kReadyByte},
      {"keys ack", 4, true, false, member::kKeysByte},
  };
  for (const Case& c : cases) {
    sent_.clear();
    // The same members serve each case, so a byte set by an earlier one, such as the announced
    // byte, would otherwise fail the next case's check for zeros.
    for (uint32_t m : {A_, B_}) rex::FillGuest(base(), m + member::kStateBytes, 0, 6);
    EXPECT_EQ(Deliver(A_, AddressMessage(c.type, 255, c.own_address ? A_ : B_)), 0u) << c.what;
    EXPECT_EQ(Receivers(), c.relayed ? std::vector<uint32_t>{kConnB} : std::vector<uint32_t>{}) << c.what;
    for (uint32_t i = 0; i < 6; ++i) {
      EXPECT_EQ(rex::Load8(base(), B_ + member::kStateBytes + i), 0) << c.what;
      // Checking all six bytes also catches a write to the wrong one: for "ready", kReadyByte must
      // be 1 and the other five 0.
      EXPECT_EQ(rex::Load8(base(), A_ + member::kStateBytes + i), c.field == member::kStateBytes + i ? 1 : 0) << c.what;
    }
  }
  // Data and voice go round; the host's own types from a client are ignored, marker or not.
  for (uint8_t type : {1, 2, 13}) {
    sent_.clear();
    Deliver(A_, Message(type, 255, msg_));
    EXPECT_EQ(Receivers(), std::vector<uint32_t>{kConnB}) << int(type);
  }
  // State 5 is one in which a client does act on type 8 and moves to 6, so a value still at 5
  // shows that the host ignored it.
  Set32(L_, lobby::kStateWord, 5);
  for (uint8_t type : {0, 3, 8, 10}) {
    sent_.clear();
    Message(type, 255, msg_);
    // With a count of 1, a type 3 that was applied would show up as 1 in kExpectedMembers; an
    // empty list would leave the check for 0 meaningless.
    if (type == 3) rex::Store8(base(), msg_ + screens::net_message::word_list::kCount, 1);
    Deliver(A_, msg_);
    EXPECT_TRUE(sent_.empty()) << int(type);
    EXPECT_EQ(Get32(L_, lobby::kStateWord), 5u) << int(type);
    EXPECT_EQ(Get32(L_, lobby::kExpectedMembers), 0u) << int(type);
    EXPECT_EQ(Members(L_).size(), 3u) << int(type);
  }
}

TEST_F(DispatchTest, AMessageThatDidNotDecodeIsDroppedUnread) {
  Host();
  Bytes cut = Encode(AddressMessage(11, 0, A_));
  cut.resize(cut.size() - 1);
  // 0xFFFFFFFF marks a payload that could not be decoded; a well-formed message that is merely
  // ignored, as in the relay test, returns 0.
  EXPECT_EQ(Handle(addr::kLobbyOnPeerMessage, L_, Event(1, kConnA, A_, cut)), 0xFFFFFFFFu);
  EXPECT_EQ(rex::Load8(base(), A_ + member::kReadyByte), 0);
  // A member table with nine entries fails its decode: nobody is added.
  Bytes nine = Encode(Table({A_}, msg_));
  // Byte 6, right after the six header bytes, is the entry count; the payload itself still holds
  // one entry.
  nine[6] = 9;
  Client();
  const size_t before = Members(L_).size();
  Handle(addr::kLobbyOnPeerMessage, L_, Event(1, kConnH, H_, nine));
  EXPECT_EQ(Members(L_).size(), before);
  // A type byte past the last type makes no object at all.
  EXPECT_EQ(Handle(addr::kLobbyOnPeerMessage, L_, Event(1, kConnH, H_, {14, 0, 0, 0, 0, 0})), 0xFFFFFFFFu);
}

TEST_F(DispatchTest, ValuesAndMemberStatesComeBackToTheirSender) {
  Host();
  Message(12, 0, msg_);
  rex::Store32(base(), msg_ + screens::net_message::kBlock, 0x01020304);
  EXPECT_EQ(Deliver(A_, msg_), 0u);
  ASSERT_EQ(broadcasts_.size(), 1u);
  EXPECT_EQ(broadcasts_[0].channel, 5u);
  EXPECT_EQ(broadcasts_[0].argument, (Bytes{1, 2, 3, 4}));
  // Both clients receive it, the sender included, although the header's forward byte is 0.
  EXPECT_EQ(Receivers(), (std::vector<uint32_t>{kConnA, kConnB}));

  // Member state: applied only when newer; forwarded on request whether applied or not.
  rex::Store64(base(), A_ + member::kProgress, 100);
  struct Case {
    uint64_t stamp;
    uint8_t forward;
    uint64_t expected;
    size_t sends;
    bool updated;
  };
  // Against the stored 100, stamp 100 is not newer but is still forwarded to both clients, 99
  // without a request does nothing, and 101 is applied and forwarded. The 101 case must come last
  // because it raises the stored stamp.
  for (const Case& c : {Case{100, 1, 100, 2, false}, Case{99, 0, 100, 0, false}, Case{101, 1, 101, 2, true}}) {
    sent_.clear();
    AddressMessage(5, 0, A_);
    rex::Store8(base(), msg_ + member_state_message::kForwardRequest, c.forward);
    rex::Store64(base(), msg_ + member_state_message::kTimestamp, c.stamp);
    // The fill is the stamp's low byte, 101 giving 0x65, and is looked for just behind the 8-byte
    // stamp in A's entry.
    rex::FillGuest(base(), msg_ + member_state_message::kStateBlock, uint8_t(c.stamp), 16);
    Deliver(A_, msg_);
    EXPECT_EQ(rex::Load64(base(), A_ + member::kProgress), c.expected) << c.stamp;
    EXPECT_EQ(rex::Load8(base(), A_ + member::kProgress + 8), c.updated ? uint8_t(c.stamp) : 0) << c.stamp;
    EXPECT_EQ(sent_.size(), c.sends) << c.stamp;
  }
}

TEST_F(DispatchTest, DataNoticesNeedATag) {
  Client();
  // Channel 0 in a row stands for no broadcast expected.
  for (auto [type, tag, channel] : {std::tuple{1, 0, 0}, std::tuple{1, 3, 7}, std::tuple{2, 2, 8}}) {
    broadcasts_.clear();
    Message(uint8_t(type), 255, msg_);
    rex::Store8(base(), msg_ + screens::net_message::blob::kByte, uint8_t(tag));
    rex::Store16(base(), msg_ + screens::net_message::blob::kLength, 3);
    Deliver(H_, msg_);
    if (channel == 0) {
      EXPECT_TRUE(broadcasts_.empty());
      continue;
    }
    ASSERT_EQ(broadcasts_.size(), 1u);
    EXPECT_EQ(broadcasts_[0].channel, uint32_t(channel));
    EXPECT_EQ(broadcasts_[0].argument[0], tag);
    // The length is a big-endian halfword at offset 2 of the argument, so 0 and 3 combine to 3.
    EXPECT_EQ(broadcasts_[0].argument[2] << 8 | broadcasts_[0].argument[3], 3);
  }
}

TEST_F(DispatchTest, AClientTakesTheHostsTypesOnlyFromItsHost) {
  Client();
  // The stranger is a listed member with its own connection, so what rules it out is not being the
  // host rather than being unknown.
  const uint32_t stranger = Push(L_, {.word = 0xEE, .key = 7, .connection = 0x4D430009});
  Set32(L_, lobby::kStateWord, 5);
  Message(8, 255, msg_);
  rex::Store64(base(), msg_ + screens::net_message::kBlock, 0x1122334455667788ull);
  Deliver(stranger, msg_);
  EXPECT_EQ(Get32(L_, lobby::kStateWord), 5u);
  Deliver(H_, msg_);
  EXPECT_EQ(Get32(L_, lobby::kStateWord), 6u);
  EXPECT_EQ(rex::Load64(base(), L_ + lobby::kNonce), 0x1122334455667788ull);
}

TEST_F(DispatchTest, MemberKeysAcknowledgeOnlyWhenTheLocalKeyIsListed) {
  Client();
  for (bool listed : {false, true}) {
    sent_.clear();
    Message(3, 0, msg_);
    rex::Store8(base(), msg_ + screens::net_message::word_list::kCount, 2);
    rex::Store32(base(), msg_ + screens::net_message::word_list::kWords, 0);
    // The local key is 1: the words 0 and 1 list it, 0 and 5 do not.
    rex::Store32(base(), msg_ + screens::net_message::word_list::kWords + 4, listed ? 1 : 5);
    Deliver(H_, msg_);
    // The count and the keys byte are taken in either case; only the reply depends on the local
    // key being listed.
    EXPECT_EQ(Get32(L_, lobby::kExpectedMembers), 2u);
    EXPECT_EQ(Get8(C_, member::kKeysByte - 0), 1);
    if (!listed) {
      EXPECT_TRUE(sent_.empty());
      continue;
    }
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].connection, kConnH);
    EXPECT_EQ(sent_[0].flags, 0x11u);
    Bytes ack = {4, 0, 0, 0, 0, 0x11, 0, 0, 0, 0xC0, 0x7F, 0, 0, 1};
    // Zeros fill the rest of the address block, making 42 bytes: a 6-byte header and the 36-byte
    // block.
    ack.resize(6 + 36);
    EXPECT_EQ(sent_[0].bytes, ack);
  }
}

TEST_F(DispatchTest, ARoundStartIsTakenOnlyInItsStates) {
  Client();
  Keys(L_, {0, 1});
  Message(10, 255, msg_);
  rex::FillGuest(base(), msg_ + screens::net_message::pair_list::kBlock, 0x5A, 24);
  rex::Store8(base(), msg_ + screens::net_message::pair_list::kCount, 2);
  // A pair is 20 bytes, a key and 16 bytes of state, so the second key lies at +20. The keys come
  // as 1, 0 against the lobby's 0, 1, which shows that the message's order replaces the old one.
  rex::Store32(base(), msg_ + screens::net_message::pair_list::kPairs, 1);
  rex::FillGuest(base(), msg_ + screens::net_message::pair_list::kPairs + 4, 0x77, 16);
  rex::Store32(base(), msg_ + screens::net_message::pair_list::kPairs + 20, 0);
  Set32(L_, lobby::kStateWord, 6);
  EXPECT_EQ(Deliver(H_, msg_), kFail);
  EXPECT_EQ(Get32(L_, lobby::kStateWord), 6u);
  EXPECT_EQ(Get8(L_, lobby::kRoundRecord), 0);
  Set32(L_, lobby::kStateWord, 8);
  EXPECT_EQ(Deliver(H_, msg_), 0u);
  EXPECT_EQ(Get32(L_, lobby::kStateWord), 9u);
  // Offset 23 is the last of the 24 filled bytes, so finding 0x5A there shows the block was copied
  // to its end.
  EXPECT_EQ(Get8(L_, lobby::kRoundRecord + 23), 0x5A);
  EXPECT_EQ(Get32(L_, lobby::kMemberKeys), 1u);
  EXPECT_EQ(Get32(L_, lobby::kMemberKeys + 4), 0u);
  EXPECT_EQ(rex::Load8(base(), C_ + member::kProgress + 8), 0x77);
}

TEST_F(DispatchTest, ARegatherIsEchoedByAClientAndClearsTheSenderOnTheHost) {
  Client();
  Set32(L_, lobby::kStateWord, 11);
  rex::Store8(base(), C_ + member::kReadyByte, 1);
  Deliver(H_, Message(7, 0, msg_));
  EXPECT_EQ(Get32(L_, lobby::kStateWord), 4u);
  EXPECT_EQ(Get32(L_, lobby::kCountdown), 3600u);  // the view's countdown (event slot 21)
  EXPECT_EQ(events_->count() + view_events_, 2u);  // slots 14 and 9; slot 21 is the lobby's own
  EXPECT_EQ(rex::Load8(base(), C_ + member::kReadyByte), 0);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].connection, kConnH);
  EXPECT_EQ(sent_[0].bytes[0], 7);
  // On the host only the sender's state bytes clear.
  L_ = NewLobby();
  // Host() points H_, A_ and B_ at entries of the new lobby; the client's entries stay behind in
  // the old one.
  Host();
  for (uint32_t m : {A_, B_}) rex::Store8(base(), m + member::kReadyByte, 1);
  sent_.clear();
  Deliver(A_, Message(7, 0, msg_));
  EXPECT_EQ(rex::Load8(base(), A_ + member::kReadyByte), 0);
  EXPECT_EQ(rex::Load8(base(), B_ + member::kReadyByte), 1);
  EXPECT_TRUE(sent_.empty());
}

TEST_F(DispatchTest, ATableEntryWithoutPlayersIsADeparture) {
  Client();
  const uint32_t x = Push(L_, {.word = 0xA5, .key = 5});
  Keys(L_, {0, 1, 5});
  Set32(L_, lobby::kStateWord, 10);
  Table({x}, msg_);
  // A player count of 0 is what turns an ordinary table entry into a departure; the address still
  // identifies the member.
  rex::Store8(base(), msg_ + screens::net_message::list::kEntries + player_entry::kPlayerCount, 0);
  // The round has ended: the member stays, marked in play, nothing broadcast.
  Set8(L_, lobby::kRoundEnded, 1);
  Deliver(H_, msg_);
  EXPECT_EQ(Members(L_).size(), 3u);
  EXPECT_EQ(rex::Load8(base(), x + member::kInPlayByte), 1);
  EXPECT_TRUE(broadcasts_.empty());
  // In play: channel 10 hears its slot position, and it leaves the session and the list.
  Set8(L_, lobby::kRoundEnded, 0);
  // The same message goes out again with only kRoundEnded changed, so that byte alone decides
  // between keeping and removing the member.
  Deliver(H_, msg_);
  EXPECT_EQ(Words(L_), (std::vector<uint32_t>{0xC0, 0xA0}));
  ASSERT_EQ(broadcasts_.size(), 1u);
  EXPECT_EQ(broadcasts_[0].channel, 10u);
  // Key 5 is third in the key list 0, 1, 5, and the position is counted from one, hence 3.
  EXPECT_EQ(broadcasts_[0].argument, Bytes{3});
  EXPECT_EQ(remove_remote_->count(), 1u);
  // An entry of nobody known does nothing.
  Deliver(H_, msg_);
  EXPECT_EQ(Members(L_).size(), 2u);
}

}  // namespace
}  // namespace game::online::testing
