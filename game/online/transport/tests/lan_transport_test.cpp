/*
 * Drives the discovery transport through its guest addresses, with a host and a searcher that
 * exchange real datagrams and a clock the tests move by hand. A raw peer stands on the other side
 * where a test needs to see the searches themselves or to send handmade datagrams. Each pump takes
 * at most one datagram, so the number and order of pumps decide what has arrived. Socket failures
 * come from replaced guest calls, and dropped datagrams are checked by counting log lines.
 */
#include "transport_test.h"

#include <gtest/gtest.h>

namespace game::online::testing {
namespace {

// Written out as a number and not taken from the guest headers, so a changed constant in the
// transport shows up here.
constexpr uint32_t kFail = 0x80004005u;

// Starts a host (1 of 4 players) and a searcher; the searcher's first search already waits at the host.
class HostAndSearcher : public TransportTest {
 protected:
  void SetUp() override {
    TransportTest::SetUp();
    // The host must start first: a search broadcast before its socket is bound would be lost, and
    // no resend comes until the clock moves.
    ASSERT_EQ(StartHost(host_, 1, 4), 0u);
    ASSERT_EQ(On(searcher_, addr::kTransportStartSearch), 0u);
  }
  // One frame of each side: the host answers what waits, the searcher takes the answer.
  void Exchange() {
    // In the other order the searcher would read before the answer was sent and find it a frame
    // later.
    EXPECT_EQ(Pump(host_), 0u);
    EXPECT_EQ(Pump(searcher_), 0u);
  }
};

TEST_F(HostAndSearcher, TheSearcherHoldsTheHostsEntryByteForByte) {
  EXPECT_EQ(State(host_), lan_transport::kHosting);
  EXPECT_EQ(State(searcher_), lan_transport::kSearching);
  Exchange();
  ASSERT_EQ(Found(searcher_).size(), 1u);
  const uint32_t own = host_.t + lan_transport::kOwnEntry, found = Found(searcher_)[0];
  std::vector<uint8_t> expected = Bytes(own, session_entry::kSize);
  EXPECT_EQ(rex::Load32(base(), found + session_entry::kLastHeard), now_);
  rex::Store32(base(), found + session_entry::kLastHeard, 0);  // the only word the searcher writes
  EXPECT_EQ(Bytes(found, session_entry::kSize), expected);
  // The entry as the host built it.
  EXPECT_EQ(rex::LoadWString(base(), own + session_entry::kHostName), u"Ada");
  EXPECT_EQ(rex::Load32(base(), own + session_entry::kInfo), 0x11223344u);
  EXPECT_EQ(rex::Load8(base(), own + session_entry::kInfo + 59), 0x40 + 59);
  EXPECT_EQ(rex::Load32(base(), own + session_entry::kPublicSlots), 4u);
  EXPECT_EQ(rex::Load32(base(), own + session_entry::kPrivateSlots), 0u);
  EXPECT_EQ(rex::Load32(base(), own + session_entry::kPlayers), 1u);
  EXPECT_EQ(rex::Load32(base(), own + session_entry::kSessionValue), 4u);
  // These are bytes 4 to 11 of the settings block; its byte 1 gave the 4 seen in both the public
  // slots and the session value.
  EXPECT_EQ(Bytes(own + session_entry::kSettings, 8), (std::vector<uint8_t>{0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB}));
  EXPECT_EQ(rex::Load8(base(), own + session_entry::kMeasured), 1);
}

TEST_F(HostAndSearcher, AFullHostIsSilentUntilItsCountDrops) {
  EXPECT_EQ(On(host_, addr::kTransportSetPlayerCount, {4}), 0u);
  // The host reads the waiting search and leaves it unanswered, so a later change of the count
  // brings no answer until a new search arrives.
  Exchange();
  EXPECT_TRUE(Found(searcher_).empty());
  EXPECT_EQ(On(host_, addr::kTransportSetPlayerCount, {3}), 0u);
  now_ += 1001;  // the searcher resends
  EXPECT_EQ(Pump(searcher_), 0u);
  Exchange();
  ASSERT_EQ(Found(searcher_).size(), 1u);
  EXPECT_EQ(rex::Load32(base(), Found(searcher_)[0] + session_entry::kPlayers), 3u);
  // Only a hosting transport takes a player count.
  EXPECT_EQ(On(searcher_, addr::kTransportSetPlayerCount, {2}), kFail);
}

TEST_F(HostAndSearcher, ADuplicateAnswerRefreshesOnlyCountAndLastHeard) {
  Exchange();
  const uint32_t first_heard = now_;
  // The host changes its count and (against the rules) its name; a second search brings it back.
  EXPECT_EQ(On(host_, addr::kTransportSetPlayerCount, {2}), 0u);
  rex::StoreWString(base(), host_.t + lan_transport::kOwnEntry, u"Bob");
  // Long enough for a resend, which needs more than 1000, and short enough that the entry, dropped
  // at 5001, survives.
  now_ += 1500;
  EXPECT_EQ(Pump(searcher_), 0u);  // resend
  Exchange();
  ASSERT_EQ(Found(searcher_).size(), 1u);
  const uint32_t f = Found(searcher_)[0];
  EXPECT_EQ(rex::Load32(base(), f + session_entry::kPlayers), 2u);
  EXPECT_EQ(rex::Load32(base(), f + session_entry::kLastHeard), first_heard + 1500);
  // The session is matched by its information bytes, and a match leaves the name as first heard.
  EXPECT_EQ(rex::LoadWString(base(), f + session_entry::kHostName), u"Ada");
}

TEST_F(HostAndSearcher, EntriesExpireAfter5000MsOfSilenceAlsoAcrossTheTickWrap) {
  // The second start lies 4096 ticks before the wrap, so adding 5000 gives 904 and adding 5001
  // gives 905.
  for (uint32_t start : {100000u, 0xFFFFF000u}) {
    SCOPED_TRACE(start);
    for (int i = 0; i < 3; ++i) Exchange();  // nothing left in flight
    On(searcher_, addr::kTransportClearResults);
    now_ = start;
    EXPECT_EQ(On(searcher_, addr::kTransportSendSearch), 0u);
    Exchange();
    ASSERT_EQ(Found(searcher_).size(), 1u);
    now_ = start + 5000;  // wraps through zero in the second round
    // Marks a search as just sent; otherwise the pump would send another, 5000 being more than
    // 1000.
    rex::Store32(base(), searcher_.t + lan_transport::kLastSearchSend, now_);
    EXPECT_EQ(Pump(searcher_), 0u);
    EXPECT_EQ(Found(searcher_).size(), 1u);
    now_ = start + 5001;
    EXPECT_EQ(Pump(searcher_), 0u);
    EXPECT_TRUE(Found(searcher_).empty());
  }
}

TEST_F(TransportTest, SearchesAreResentOnlyWhenMoreThan1000MsPassed) {
  RawPeer listener;
  searcher_.net->AddPeer(listener.endpoint(), lan_datagram::kPort);
  // From 0xFFFFFE00, 512 ticks before the wrap, the two checks fall at 488 and 489.
  for (uint32_t start : {5000u, 0xFFFFFE00u}) {
    SCOPED_TRACE(start);
    // The second round's start would be refused if the transport were still searching.
    On(searcher_, addr::kTransportClose);
    now_ = start;
    ASSERT_EQ(On(searcher_, addr::kTransportStartSearch), 0u);
    EXPECT_EQ(listener.Drain().size(), 1u);
    now_ = start + 1000;
    EXPECT_EQ(Pump(searcher_), 0u);
    EXPECT_TRUE(listener.Drain().empty());
    now_ = start + 1001;
    EXPECT_EQ(Pump(searcher_), 0u);
    const auto sent = listener.Drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), lan_datagram::kSearchSize);
    EXPECT_EQ(Bytes(searcher_.t + lan_transport::kNonce, 8), std::vector<uint8_t>(sent[0].begin() + 8, sent[0].end()));
  }
}

TEST_F(TransportTest, StatesRefuseWhatTheyDoNotDo) {
  RawPeer listener;
  searcher_.net->AddPeer(listener.endpoint(), lan_datagram::kPort);
  // An idle pump reads nothing.
  rex::testing::Fake& recv = FakeAt(guest::kNetDllRecvFrom);
  EXPECT_EQ(Pump(searcher_), 0u);
  EXPECT_EQ(recv.count(), 0u);
  EXPECT_EQ(On(searcher_, addr::kTransportClose), 0u);
  EXPECT_EQ(State(searcher_), lan_transport::kIdle);
  EXPECT_EQ(Socket(searcher_), 0xFFFFFFFFu);

  ASSERT_EQ(On(searcher_, addr::kTransportStartSearch), 0u);
  // Takes the first search away, so an empty queue after the refused start shows that nothing more
  // was sent.
  listener.Drain();
  EXPECT_EQ(On(searcher_, addr::kTransportStartSearch), kFail);
  EXPECT_TRUE(listener.Drain().empty());
  // Hosting while searching fails and keeps searching, but the own entry is rebuilt.
  EXPECT_EQ(StartHost(searcher_, 2, 6, u"Cy"), kFail);
  EXPECT_EQ(State(searcher_), lan_transport::kSearching);
  EXPECT_EQ(rex::LoadWString(base(), searcher_.t + lan_transport::kOwnEntry), u"Cy");
  EXPECT_EQ(On(searcher_, addr::kTransportClose), 0u);
  EXPECT_EQ(State(searcher_), lan_transport::kIdle);
  EXPECT_EQ(Socket(searcher_), 0xFFFFFFFFu);
}

TEST_F(TransportTest, AHostNameIsCutAt15Units) {
  ASSERT_EQ(StartHost(host_, 1, 4, u"ABCDEFGHIJKLMNOPQRS"), 0u);
  EXPECT_EQ(rex::LoadWString(base(), host_.t + lan_transport::kOwnEntry), u"ABCDEFGHIJKLMNO");
}

TEST_F(TransportTest, SocketFailuresLeaveTheTransportIdleAndClosed) {
  // 10050 is 0x2742 and positive, so the results below are 0x80070000 | 0x2742 = 0x80072742.
  FakeAt(guest::kNetDllWsaGetLastError).Returns(10050);
  {
    // A first search that cannot be sent closes the socket again.
    FakeAt(guest::kNetDllSendTo).Returns(0xFFFFFFFFu);
    EXPECT_EQ(On(searcher_, addr::kTransportStartSearch), 0x80072742u);
    EXPECT_EQ(State(searcher_), lan_transport::kIdle);
    EXPECT_EQ(Socket(searcher_), 0xFFFFFFFFu);
  }
  // A bind that fails (the option and mode calls are real): closed, converted error, broadcast
  // address written anyway.
  FakeAt(guest::kNetDllBind).Returns(0xFFFFFFFFu);
  EXPECT_EQ(StartHost(host_, 1, 4), 0x80072742u);
  EXPECT_EQ(State(host_), lan_transport::kIdle);
  EXPECT_EQ(Socket(host_), 0xFFFFFFFFu);
  // Family 2, port 0x03EA = 1002, then the broadcast address, each in big-endian order.
  EXPECT_EQ(Bytes(host_.t + lan_transport::kBroadcast, 8), (std::vector<uint8_t>{0, 2, 0x03, 0xEA, 0xFF, 0xFF, 0xFF, 0xFF}));
  // A socket that cannot be created.
  FakeAt(guest::kNetDllSocket).Returns(0xFFFFFFFFu);
  EXPECT_EQ(On(host_, addr::kTransportOpenSocket), 0x80072742u);
}

TEST_F(TransportTest, OutsideHostAnswersAreCheckedBeforeUse) {
  RawPeer peer;
  searcher_.net->AddPeer(peer.endpoint(), lan_datagram::kPort);
  ASSERT_EQ(On(searcher_, addr::kTransportStartSearch), 0u);
  const auto search = peer.Drain();
  ASSERT_EQ(search.size(), 1u);
  std::array<uint8_t, 8> nonce;
  std::copy(search[0].begin() + 8, search[0].end(), nonce.begin());
  const guest::net::Endpoint to = Discovery(searcher_);
  // Builds the entry part of an answer. Units are big-endian, so the letters go to the odd bytes,
  // and clearing byte 31 turns the sixteenth unit into the terminator. The id is the last of the 8
  // information bytes that identify a session, so different ids count as different hosts.
  auto entry = [](uint8_t id, bool terminated = true) {
    std::vector<uint8_t> e(session_entry::kSize, 0);
    for (uint32_t i = 0; i < 16; ++i) e[2 * i + 1] = 'A' + i;  // 16 units, no terminator
    if (terminated) e[31] = 0;
    e[session_entry::kInfo + 7] = id;
    e[session_entry::kPublicSlots + 3] = 8;
    return e;
  };
  // One datagram, one frame. The clock stands still between these calls, so no resend or expiry
  // interferes.
  auto frame = [&](const std::vector<uint8_t>& d) {
    peer.SendTo(to, d);
    EXPECT_EQ(Pump(searcher_), 0u);
  };
  frame(Datagram(0, nonce, entry(1, false)));  // unterminated name: taken, cut
  auto short_answer = Datagram(0, nonce, entry(2));
  short_answer.pop_back();
  frame(short_answer);
  auto long_answer = Datagram(0, nonce, entry(3));
  long_answer.push_back(0);
  frame(long_answer);
  auto wrong_magic = Datagram(0, nonce, entry(4));
  wrong_magic[0] ^= 1;
  frame(wrong_magic);
  auto foreign = nonce;
  foreign[0] ^= 1;
  frame(Datagram(0, foreign, entry(5)));
  frame(Datagram(1, nonce, {1, 2, 3}));  // a search of 19 bytes
  frame({0x01});
  ASSERT_EQ(Found(searcher_).size(), 1u);
  EXPECT_EQ(rex::LoadWString(base(), Found(searcher_)[0]), u"ABCDEFGHIJKLMNO");
  EXPECT_EQ(LogCount("answer of wrong length"), 1);
  EXPECT_EQ(LogCount("datagram too long"), 1);
  EXPECT_EQ(LogCount("foreign datagram"), 2);  // wrong magic, one byte
  EXPECT_EQ(LogCount("search of wrong length"), 1);
  EXPECT_EQ(LogCount("answer to another search"), 1);
  // At most 32 hosts: the 33rd is dropped, known ones are still refreshed.
  for (uint8_t id = 10; id < 10 + 32; ++id) frame(Datagram(0, nonce, entry(id)));
  // Id 1 is already listed, so ids 10 to 40 fill the other 31 places and id 41 is dropped.
  EXPECT_EQ(Found(searcher_).size(), 32u);
  EXPECT_EQ(LogCount("capacity"), 1);
  now_ += 10;
  // The list is full here, but known sessions are looked up before the capacity check.
  frame(Datagram(0, nonce, entry(1)));
  EXPECT_EQ(rex::Load32(base(), Found(searcher_)[0] + session_entry::kLastHeard), now_);
}

TEST_F(TransportTest, ALoggedDropNamesTheSenderOncePerKind) {
  // Drop counts are static and outlive a test, so the expected number of lines holds only for a
  // sender with no earlier drops of this kind.
  RawPeer peer;
  searcher_.net->AddPeer(peer.endpoint(), lan_datagram::kPort);
  ASSERT_EQ(On(searcher_, addr::kTransportStartSearch), 0u);
  for (int i = 0; i < 3; ++i) {
    // Eight bytes pass the length check, so it is the magic that rejects them.
    peer.SendTo(Discovery(searcher_), {1, 2, 3, 4, 5, 6, 7, 8});
    Pump(searcher_);
  }
  EXPECT_EQ(LogCount("foreign datagram"), 2);  // at 1 and 2, the next at 4
}

}  // namespace
}  // namespace game::online::testing
