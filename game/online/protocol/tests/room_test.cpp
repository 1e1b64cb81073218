// Host and client lobbies, each in a network context of its own, talking through the messaging
// library on 127.0.0.1: joining with the request as the join step builds it, the refusals, the
// room's messages acted on at every console, a client leaving during play, a client that stops
// pumping, and a lost host. Every loop is bounded in frames and in time.
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <tuple>
#include <memory>

#include "guest/net.h"
#include "protocol_test.h"
#include "rex/chrono.h"

namespace game::online::testing {
namespace {

struct Console {
  std::unique_ptr<guest::net::Context> net = std::make_unique<guest::net::Context>();
  uint32_t L = 0;
  uint32_t local = 0, host_entry = 0;
};

class RoomTest : public ProtocolTest {
 protected:
  void TearDown() override {
    Close();
    ProtocolTest::TearDown();
  }
  // The consoles live until the fixture closes them (after the test body).
  Console& New() { return *owned_.emplace_back(std::make_unique<Console>()); }
  void Close() {
    for (Console* c : consoles_) {
      guest::net::ScopedSelect in(*c->net);
      Call(addr::kMessagingShutdown, {c->L});
    }
    consoles_.clear();
  }

  // A console's lobby with its local member (its own title address) and its messaging instance.
  void Open(Console& c, uint32_t key) {
    guest::net::ScopedSelect in(*c.net);
    c.L = NewLobby();
    Call(guest::kNetXNetGetTitleXnAddr, {record_ + 512});
    const uint32_t word = rex::Load32(base(), record_ + 512);
    c.local = Push(c.L, {.word = word, .key = key});
    Call(addr::kMessagingOpen, {c.L});
    ASSERT_EQ(uint32_t(Result()), 0u);
    Call(addr::kMessagingSetFlag, {c.L, 1});
    consoles_.push_back(&c);
  }
  void OpenHost(Console& h) {
    Open(h, 0);
    Set32(h.L, lobby::kHostFlag, 1);
    Set32(h.L, lobby::kNextMemberKey, 1);
    Set32(h.L, lobby::kStateWord, 4);
    Set32(h.L, lobby::kJoinedPlayers, 1);
    Set8(h.L, lobby::kSettings + 1, 4);
    Set8(h.L, lobby::kSettings + 2, 4);
  }
  // The join step: the client's blank host entry, then the request (a member table of its own
  // entry) on a connection to the host's guest port 1001.
  void Join(Console& c, const Console& host) {
    Open(c, 0xFFFFFFFF);
    guest::net::ScopedSelect in(*c.net);
    Call(addr::kSessionModePush, {c.L, 0});
    Call(addr::kSessionModePush, {c.L, 5});
    rex::FillGuest(base(), record_, 0, member::kSize);
    Call(addr::kMemberListPushBack, {c.L + lobby::kPool, record_});
    c.host_entry = Members(c.L).back();
    const uint32_t request = Alloc(screens::net_message::list::kSize, 16);
    const Bytes bytes = Encode(Table({c.local}, request));
    const uint32_t dest = Alloc(8);
    rex::Store32(base(), dest, host.net->address_word());
    rex::Store16(base(), dest + 4, 1001);
    Call(addr::kMessagingConnect, {c.L, dest, Lay(bytes), bytes.size(), c.host_entry, c.host_entry + member::kPeerConnection});
    ASSERT_EQ(uint32_t(Result()), 0u);
  }
  // Pumps every open console once per frame until `done` holds; false after the bound. Between
  // frames it waits (bounded) until what the frame sent is in its receivers' queues.
  bool PumpUntil(const std::function<bool()>& done, int frames = 4000) {
    for (int f = 0; f < frames; ++f) {
      if (done()) return true;
      PumpOnce();
      EXPECT_TRUE(guest::msglib::WaitForDelivery());
    }
    return done();
  }
  void PumpOnce(const std::vector<Console*>& skip = {}) {
    for (Console* c : consoles_) {
      if (std::find(skip.begin(), skip.end(), c) != skip.end()) continue;
      guest::net::ScopedSelect in(*c->net);
      current_lobby_ = c->L;
      Call(addr::kLobbyMessagePump, {c->L});
    }
  }
  // Pumps a fixed number of frames (for "nothing more arrives"), each delivered before the next.
  void Settle(int frames = 40) {
    for (int f = 0; f < frames; ++f) {
      PumpOnce();
      EXPECT_TRUE(guest::msglib::WaitForDelivery());
    }
  }
  uint32_t WordOf(const Console& c) const { return c.net->address_word(); }

  std::vector<std::unique_ptr<Console>> owned_;
  std::vector<Console*> consoles_;
};

TEST_F(RoomTest, JoinersGetTheRoomAndTheRoomHearsOfThem) {
  Console &h = New(), &x = New(), &j = New();
  OpenHost(h);
  Join(x, h);
  ASSERT_TRUE(PumpUntil([&] { return Mode(x.L) == 6; }));
  EXPECT_EQ(Words(h.L), (std::vector<uint32_t>{WordOf(h), WordOf(x)}));
  EXPECT_EQ(Words(x.L), (std::vector<uint32_t>{WordOf(x), WordOf(h)}));
  EXPECT_EQ(rex::Load32(base(), x.local + member::kKey), 1u);  // the host gave it the next key
  EXPECT_NE(rex::Load32(base(), x.host_entry + member::kPeerConnection), 0u);
  EXPECT_EQ(user_context_->count(), 1u);
  EXPECT_EQ(user_context_->calls()[0].r4, 0x800Bu);

  // The second joiner's reply lists it, H, X; the announcement reaches X only.
  Join(j, h);
  ASSERT_TRUE(PumpUntil([&] { return Mode(j.L) == 6 && Members(x.L).size() == 3; }));
  Settle();
  EXPECT_EQ(Words(j.L), (std::vector<uint32_t>{WordOf(j), WordOf(h), WordOf(x)}));
  EXPECT_EQ(Words(x.L), (std::vector<uint32_t>{WordOf(x), WordOf(h), WordOf(j)}));
  EXPECT_EQ(Words(h.L), (std::vector<uint32_t>{WordOf(h), WordOf(x), WordOf(j)}));
  EXPECT_EQ(rex::Load32(base(), Members(j.L)[0] + member::kKey), 2u);
  EXPECT_EQ(rex::Load32(base(), Members(x.L)[2] + member::kKey), 2u);
}

TEST_F(RoomTest, RefusalsCarryTheirCodeToTheJoiner) {
  struct Case {
    const char* what;
    std::function<void(Console& host, Console& joiner)> setup;  // the joiner's entry is set before it asks
    uint32_t notice;
    std::u16string text;
  };
  const Case cases[] = {
      {"capacity 8 of 6 + 4",
       [&](Console& h, Console& c) {
         Set8(h.L, lobby::kSettings + 1, 6);
         Set8(h.L, lobby::kSettings + 2, 4);
         Set32(h.L, lobby::kJoinedPlayers, 7);
         rex::Store8(base(), c.local + member::kPlayerCount, 2);
       },
       2, u"The room is full. (80004005)"},
      {"no private slot left",
       [&](Console& h, Console&) {
         Set8(h.L, lobby::kSettings + 1, 4);
         Set8(h.L, lobby::kSettings + 2, 0);
         Set8(h.L, lobby::kSettings + 3, 1);
         Push(h.L, {.word = 0x0BADF001});
         Push(h.L, {.word = 0x0BADF002});
       },
       2, u"The room is full. (80004005)"},
      {"link word 3", [&](Console&, Console& c) { rex::Store32(base(), c.local + member::kLinkWord, 3); }, 9,
       u"The room needs a faster connection. (80004005)"},
      {"state 5", [&](Console& h, Console&) { Set32(h.L, lobby::kStateWord, 5); }, 1,
       u"The room cannot take this request now. (80004005)"},
      {"wrong version", [&](Console&, Console& c) { rex::Store32(base(), c.local + member::kProgress + 16, 20110825); }, 1,
       u"The room cannot take this request now. (80004005)"},
      {"not hosting", [&](Console& h, Console&) { Set32(h.L, lobby::kHostFlag, 0); }, 1,
       u"That console is not hosting a room. (80004005)"},
  };
  for (const Case& c : cases) {
    Console* h = &New();
    Console* joiner = &New();
    OpenHost(*h);
    // Set up the joiner's own entry before its request is built: open it by hand.
    Open(*joiner, 0xFFFFFFFF);
    c.setup(*h, *joiner);
    {
      guest::net::ScopedSelect in(*joiner->net);
      Call(addr::kSessionModePush, {joiner->L, 0});
      Call(addr::kSessionModePush, {joiner->L, 5});
      rex::FillGuest(base(), record_, 0, member::kSize);
      Call(addr::kMemberListPushBack, {joiner->L + lobby::kPool, record_});
      joiner->host_entry = Members(joiner->L).back();
      const Bytes bytes = Encode(Table({joiner->local}, Alloc(screens::net_message::list::kSize, 16)));
      const uint32_t dest = Alloc(8);
      rex::Store32(base(), dest, h->net->address_word());
      rex::Store16(base(), dest + 4, 1001);
      Call(addr::kMessagingConnect,
           {joiner->L, dest, Lay(bytes), bytes.size(), joiner->host_entry, joiner->host_entry + member::kPeerConnection});
    }
    const size_t host_members = Members(h->L).size();
    ASSERT_TRUE(PumpUntil([&] { return Mode(joiner->L) == 1; })) << c.what;
    EXPECT_EQ(Get32(joiner->L, lobby::kNoticeCode), c.notice) << c.what;
    EXPECT_EQ(ErrorText(joiner->L), c.text) << c.what;
    EXPECT_EQ(Members(h->L).size(), host_members) << c.what;
    Close();
  }
}

TEST_F(RoomTest, TheRoomsMessagesAreActedOnAtEveryConsole) {
  Console &h = New(), &x = New(), &j = New();
  OpenHost(h);
  Join(x, h);
  ASSERT_TRUE(PumpUntil([&] { return Mode(x.L) == 6; }));
  Join(j, h);
  ASSERT_TRUE(PumpUntil([&] { return Mode(j.L) == 6 && Members(x.L).size() == 3; }));
  const uint32_t m = Alloc(screens::net_message::list::kSize, 16);
  auto send = [&](Console& from, uint32_t message) {
    guest::net::ScopedSelect in(*from.net);
    Call(addr::kLobbySendToMembers, {from.L, kRoom, message, 1, 0, 0});
    EXPECT_EQ(uint32_t(Result()), 0u);
  };

  // The host's nonce moves the clients from state 5 to 6.
  for (Console* c : {&x, &j}) Set32(c->L, lobby::kStateWord, 5);
  Message(8, 255, m);
  rex::Store64(base(), m + screens::net_message::kBlock, 0xA1B2C3D4E5F60718ull);
  send(h, m);
  ASSERT_TRUE(PumpUntil([&] { return Get32(x.L, lobby::kStateWord) == 6 && Get32(j.L, lobby::kStateWord) == 6; }));
  EXPECT_EQ(rex::Load64(base(), j.L + lobby::kNonce), 0xA1B2C3D4E5F60718ull);

  // Member keys: each client lists the keys and acknowledges; the host marks both.
  Message(3, 0, m);
  rex::Store8(base(), m + screens::net_message::word_list::kCount, 3);
  for (uint32_t k = 0; k < 3; ++k) rex::Store32(base(), m + screens::net_message::word_list::kWords + 4 * k, k);
  send(h, m);
  ASSERT_TRUE(PumpUntil([&] {
    return rex::Load8(base(), Members(h.L)[1] + member::kKeysByte) == 1 && rex::Load8(base(), Members(h.L)[2] + member::kKeysByte) == 1;
  }));
  EXPECT_EQ(Get32(x.L, lobby::kExpectedMembers), 3u);

  // X announces itself: the host relays it to J.
  Call(addr::kLobbyAnnounceLocalMember, {x.L});  // without a session: refused
  EXPECT_EQ(uint32_t(Result()), kFail);
  Set32(x.L, lobby::kSessionHandle, 1);
  {
    guest::net::ScopedSelect in(*x.net);
    Call(addr::kLobbyAnnounceLocalMember, {x.L});
    EXPECT_EQ(uint32_t(Result()), 0u);
    Call(addr::kLobbyAnnounceLocalMember, {x.L});
    EXPECT_EQ(uint32_t(Result()), kFail);  // once
  }
  ASSERT_TRUE(PumpUntil([&] {
    return rex::Load8(base(), Members(h.L)[1] + member::kAnnouncedByte) == 1 &&
           rex::Load8(base(), Members(j.L)[2] + member::kAnnouncedByte) == 1;
  }));

  // An in-play value from J reaches every console once, J included.
  broadcasts_.clear();
  Message(12, 0, m);
  rex::Store32(base(), m + screens::net_message::kBlock, 0x00C0FFEE);
  send(j, m);
  ASSERT_TRUE(PumpUntil([&] { return broadcasts_.size() >= 3; }));
  Settle();
  EXPECT_EQ(broadcasts_.size(), 3u);
  for (const Broadcast& b : broadcasts_) {
    EXPECT_EQ(b.channel, 5u);
    EXPECT_EQ(b.argument, (Bytes{0, 0xC0, 0xFF, 0xEE}));
  }

  // Voice from X reaches the host and, relayed, J.
  Message(13, 255, m);
  rex::Store64(base(), m + screens::net_message::blob::kTagBlock, 0x0102030405060708ull);
  rex::Store16(base(), m + screens::net_message::blob::kTaggedLength, 5);
  send(x, m);
  ASSERT_TRUE(PumpUntil([&] { return voice_->count() >= 2; }));
  EXPECT_EQ(voice_->calls()[0].r6, 0x0102030405060708ull);
  EXPECT_EQ(voice_->calls()[0].r5, 5u);

  // A round start in state 8 takes the clients to state 9.
  for (Console* c : {&x, &j}) Set32(c->L, lobby::kStateWord, 8);
  Message(10, 255, m);
  rex::Store8(base(), m + screens::net_message::pair_list::kCount, 3);
  for (uint32_t k = 0; k < 3; ++k) rex::Store32(base(), m + screens::net_message::pair_list::kPairs + k * screens::net_message::pair_list::kPairSize, k);
  rex::FillGuest(base(), m + screens::net_message::pair_list::kBlock, 0x42, 24);
  send(h, m);
  ASSERT_TRUE(PumpUntil([&] { return Get32(x.L, lobby::kStateWord) == 9 && Get32(j.L, lobby::kStateWord) == 9; }));
  EXPECT_EQ(Get8(j.L, lobby::kRoundRecord), 0x42);

  // J signals ready after the round: the host marks J (a ready message is not relayed).
  Set32(j.L, lobby::kStateWord, 18);
  Set32(j.L, lobby::kSessionHandle, 1);
  {
    guest::net::ScopedSelect in(*j.net);
    Call(addr::kLobbySignalReady, {j.L});
  }
  ASSERT_TRUE(PumpUntil([&] { return rex::Load8(base(), Members(h.L)[2] + member::kReadyByte) == 1; }));
  Settle();
  EXPECT_EQ(rex::Load8(base(), Members(x.L)[2] + member::kReadyByte), 0);

  // The host regathers: the clients go back to state 4 and echo it; the host clears their bytes.
  Set32(h.L, lobby::kSessionHandle, 1);
  {
    guest::net::ScopedSelect in(*h.net);
    FakeAt(guest::kNetXNetQosListen);
    Call(addr::kLobbyHostRegather, {h.L});
    EXPECT_EQ(uint32_t(Result()), 0u);
  }
  ASSERT_TRUE(PumpUntil([&] {
    return Get32(x.L, lobby::kStateWord) == 4 && Get32(j.L, lobby::kStateWord) == 4 &&
           rex::Load8(base(), Members(h.L)[2] + member::kReadyByte) == 0;
  }));
  EXPECT_EQ(Get32(h.L, lobby::kStateWord), 4u);
  EXPECT_EQ(Get32(h.L, lobby::kTimer), 600u);
}

TEST_F(RoomTest, AClientLeavingDuringPlayIsAnnouncedAndPostedOnChannelTen) {
  Console &h = New(), &x = New(), &j = New();
  OpenHost(h);
  Join(x, h);
  ASSERT_TRUE(PumpUntil([&] { return Mode(x.L) == 6; }));
  Join(j, h);
  ASSERT_TRUE(PumpUntil([&] { return Mode(j.L) == 6 && Members(x.L).size() == 3; }));
  Keys(h.L, {0, 1, 2});
  Set32(h.L, lobby::kStateWord, 10);
  broadcasts_.clear();
  {
    guest::net::ScopedSelect in(*j.net);
    Call(addr::kMessagingCloseConnection, {j.L, rex::Load32(base(), j.host_entry + member::kPeerConnection)});
  }
  ASSERT_TRUE(PumpUntil([&] { return Members(h.L).size() == 2 && Members(x.L).size() == 2; }));
  EXPECT_EQ(Words(h.L), (std::vector<uint32_t>{WordOf(h), WordOf(x)}));
  EXPECT_EQ(Words(x.L), (std::vector<uint32_t>{WordOf(x), WordOf(h)}));
  ASSERT_FALSE(broadcasts_.empty());
  EXPECT_EQ(broadcasts_[0].channel, 10u);
  EXPECT_EQ(broadcasts_[0].argument, Bytes{3});
}

TEST_F(RoomTest, AClientThatStopsPumpingTimesOut) {
  Console &h = New(), &x = New();
  OpenHost(h);
  Join(x, h);
  ASSERT_TRUE(PumpUntil([&] { return Mode(x.L) == 6; }));
  // Only the host goes on pumping; its clock moves half a second a frame, and each look comes once the
  // service threads have polled at the moved clock and what they sent is delivered.
  bool gone = false;
  for (int f = 0; f < 40 && !gone; ++f) {
    AdvanceClock(guest::msglib::kHeartbeatMs * 1'000'000);
    for (int k = 0; k < 20 && !gone; ++k) {
      EXPECT_TRUE(guest::msglib::WaitForServiceStep(rex::chrono::Clock::QueryHostTickCount()));
      EXPECT_TRUE(guest::msglib::WaitForDelivery());
      PumpOnce({&x});
      gone = Members(h.L).size() == 1;
    }
  }
  ASSERT_TRUE(gone);
  EXPECT_EQ(remove_remote_->count(), 1u);
}

TEST_F(RoomTest, LosingTheHostInTheRoomEndsTheSession) {
  Console &h = New(), &x = New();
  OpenHost(h);
  Join(x, h);
  ASSERT_TRUE(PumpUntil([&] { return Mode(x.L) == 6; }));
  {
    guest::net::ScopedSelect in(*h.net);
    Call(addr::kMessagingCloseConnection, {h.L, rex::Load32(base(), Members(h.L)[1] + member::kPeerConnection)});
  }
  ASSERT_TRUE(PumpUntil([&] { return Mode(x.L) == 7; }));
  EXPECT_EQ(Get32(x.L, lobby::kNoticeCode), 8u);
  EXPECT_EQ(ErrorText(x.L), u"The connection to the host was lost.");
  EXPECT_EQ(Get8(x.L, lobby::kRoomBytes + 5), 1);
  EXPECT_EQ(Words(x.L), std::vector<uint32_t>{WordOf(x)});
}

// A host and seven clients: every client sends a stream of in-play values (type 12), in-play data
// (type 2) and member states asking to be forwarded (type 5), each carrying its sequence number.
// Every console hears each value and each data block once and in order (the data not from itself),
// and ends with every sender's latest state.
class LoadTest : public RoomTest {
 protected:
  LoadTest() { reuse_heap_ = true; }
};

TEST_F(LoadTest, SevenClientsStreamToTheRoomInOrder) {
  constexpr uint32_t kClients = 7, kRounds = 300;
  Console& h = New();
  OpenHost(h);
  std::vector<Console*> clients;
  for (uint32_t i = 0; i < kClients; ++i) {
    clients.push_back(&New());
    Join(*clients.back(), h);
    ASSERT_TRUE(PumpUntil([&] { return Mode(clients.back()->L) == 6; })) << i;
  }
  ASSERT_TRUE(PumpUntil([&] {
    return std::all_of(clients.begin(), clients.end(), [&](Console* c) { return Members(c->L).size() == kClients + 1; });
  }));
  broadcasts_.clear();
  const uint32_t m12 = Alloc(64), m2 = Alloc(screens::net_message::blob::kSize2, 16), m5 = Alloc(member_state_message::kSize, 16);
  const auto start = std::chrono::steady_clock::now();
  for (uint32_t seq = 1; seq <= kRounds; ++seq) {
    for (uint32_t i = 0; i < kClients; ++i) {
      Console& c = *clients[i];
      guest::net::ScopedSelect in(*c.net);
      Message(12, 0, m12);
      rex::Store32(base(), m12 + screens::net_message::kBlock, (i + 1) << 24 | seq);
      Call(addr::kLobbySendToMembers, {c.L, kRoom, m12, 1, 0, 0});
      Message(2, 255, m2);
      rex::Store8(base(), m2 + screens::net_message::blob::kByte, uint8_t(i + 1));
      rex::Store16(base(), m2 + screens::net_message::blob::kLength, 4);
      rex::Store32(base(), m2 + screens::net_message::blob::kData, seq);
      Call(addr::kLobbySendToMembers, {c.L, kPlay, m2, 1, 0, 0});
      Message(5, 0, m5);
      std::memmove(rex::HostPtr(base(), m5 + member_state_message::kAddressBlock), rex::HostPtr(base(), c.local + member::kAddressBlock), 36);
      rex::Store8(base(), m5 + member_state_message::kForwardRequest, 1);
      rex::Store64(base(), m5 + member_state_message::kTimestamp, seq);
      Call(addr::kLobbySendToMembers, {c.L, kRoom, m5, 1, 0, 0});
    }
    PumpOnce();
  }
  // Values: every console (the host too) hears kClients * kRounds; data: every console but the sender.
  const size_t values = (kClients + 1) * kClients * kRounds, blocks = kClients * kClients * kRounds;
  auto count = [&](uint32_t channel) {
    return size_t(std::count_if(broadcasts_.begin(), broadcasts_.end(), [&](const Broadcast& b) { return b.channel == channel; }));
  };
  ASSERT_TRUE(PumpUntil([&] { return count(5) >= values && count(8) >= blocks; }, 20000));
  Settle();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  EXPECT_EQ(count(5), values);
  EXPECT_EQ(count(8), blocks);
  // Once each and in order: per receiving lobby and sender, the sequence numbers run 1, 2, 3, ...
  std::map<std::tuple<uint32_t, uint32_t, uint32_t>, uint32_t> next;
  for (const Broadcast& b : broadcasts_) {
    uint32_t sender = 0, seq = 0;
    if (b.channel == 5) {
      const uint32_t v = rex::LoadBE32(b.argument.data());
      sender = v >> 24;
      seq = v & 0xFFFFFF;
    } else if (b.channel == 8) {
      sender = b.argument[0];
      seq = rex::LoadBE32(b.data.data());
    } else {
      continue;
    }
    uint32_t& expected = next[{b.lobby, b.channel, sender}];
    ASSERT_EQ(seq, ++expected) << "lobby " << b.lobby << " channel " << b.channel << " sender " << sender;
  }
  // Member states: every console holds each sender's last timestamp.
  for (Console* at : consoles_) {
    for (uint32_t m : Members(at->L)) {
      if (m == Members(at->L)[0] && at == &h) continue;  // the host's own entry
      if (rex::Load32(base(), m + member::kAddressBlock) == WordOf(h)) continue;
      EXPECT_EQ(rex::Load64(base(), m + member::kProgress), kRounds);
    }
  }
}

}  // namespace
}  // namespace game::online::testing
