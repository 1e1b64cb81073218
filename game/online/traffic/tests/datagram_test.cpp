// Direct datagrams and the per-frame peer traffic: the datagram's bytes on the wire, the handler of
// one received datagram over inputs that end at a no-access page, and consoles on 127.0.0.1
// exchanging in-play data and voice frame by frame (loops bounded in frames and time).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "game/support/testing/oracle.h"
#include "traffic_test.h"

namespace game::online::testing {
namespace {

using game::support::testing::RunPython;

// The bytes a fake send saw.
struct Sent {
  // The word at offset 4 of the address record passed to the send, so a test can check which
  // member was addressed.
  uint32_t word;
  Bytes bytes;
};

// Adds a recorder for outgoing datagrams to the console fixture. Tests that call CaptureSends
// inspect the bytes without a peer; the exchange tests leave the real send in place and use
// sockets on the loopback address.
class DatagramTest : public TrafficTest {
 protected:
  // Replaces the network send with a fake that checks the address record (2 at offset 0, port 1000
  // at offset 2) and copies the payload during the call, so later comparisons don't depend on the
  // sender's buffer. It returns the requested length, as a complete send would.
  void CaptureSends() {
    FakeAt(guest::kNetDllSendTo).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t record = uint32_t(c.r7);
      EXPECT_EQ(rex::Load16(b, record), 2u);
      EXPECT_EQ(rex::Load16(b, record + 2), 1000u);
      sent_.push_back({rex::Load32(b, record + 4), Read(uint32_t(c.r4), uint32_t(c.r5))});
      c.r3 = c.r5;
    });
  }
  // Grows with each captured send; a test clears it before a call whose sends it counts.
  std::vector<Sent> sent_;
};

TEST_F(DatagramTest, SendLaysTheBlockAndTheMessage) {
  CaptureSends();
  const uint32_t L = NewLobby();
  const uint32_t data = Lay(Bytes{1, 2, 3}), message = Lay(Bytes{9, 8});
  struct Case {
    const char* what;
    uint32_t data, data_size, message, message_size;
    // With 3 data bytes and kind 7 the length is 5, big-endian, because it covers the kind, a zero
    // byte and the data. The message follows without a length of its own. Without data the length
    // is 0 and the kind is left out, giving 0, 0, 9, 8.
    Bytes expected;
  } cases[] = {
      {"data and message", data, 3, message, 2, {0, 5, 7, 0, 1, 2, 3, 9, 8}},
      {"data only", data, 3, 0, 0, {0, 5, 7, 0, 1, 2, 3}},
      {"message only", 0, 0, message, 2, {0, 0, 9, 8}},
      {"message pointer with size 0", data, 3, message, 0, {0, 5, 7, 0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sent_.clear();
    Call(addr::kDatagramSend, {L, 7, c.data, c.data_size, c.message, c.message_size, 0x0A000002});
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].word, 0x0A000002u);
    EXPECT_EQ(sent_[0].bytes, c.expected);
  }
  sent_.clear();
  // With neither data nor message the routine sends nothing, not even a two-byte zero length.
  Call(addr::kDatagramSend, {L, 7, 0, 0, 0, 0, 0x0A000002});
  EXPECT_TRUE(sent_.empty());
}

TEST_F(DatagramTest, HandlerBoundsTheBlockAndTheMessage) {
  const uint32_t L = NewLobby();
  Push(L, {.word = 1, .key = 1});
  // The sender is matched by the address word stored here. It differs from the member's other
  // word, 2, so a match on the wrong field would fail the accepted cases.
  rex::Store32(base(), Push(L, {.word = 2, .key = 2}) + member::kAddressWord, 0x0A000009);
  std::vector<uint32_t> factory;
  // Records r4, then fails the creation with a null result, so no message is built or delivered.
  // In the cases below r4 equals the number of message bytes: 5 for the bytes 1 to 5, and 1 for
  // the single byte 7.
  FakeAt(screens::addr::kNetMessageCreate).Does([&](PPCContext& c, uint8_t* b) {
    factory.push_back(uint32_t(c.r4));
    rex::Store32(b, uint32_t(c.r5), 0);
    c.r3 = 0xFFFFFFFFu;
  });
  Bytes exact = {0, 6, 3, 0, 0xA, 0xB, 0xC, 0xD};  // L = n - 2: a notice and no message
  Bytes filler(1024, 0);
  struct Case {
    const char* what;
    Bytes bytes;
    uint32_t word, port;
    // The handler's result. It is 1 for an accepted datagram even when creating its message fails,
    // as the last two cases show.
    uint32_t taken;
    size_t notices;
    std::vector<uint32_t> factory;
    const char* logged;
  } cases[] = {
      {"n 0", {}, 0x0A000009, 1000, 0, 0, {}, "impossible size"},
      {"n 1", {0}, 0x0A000009, 1000, 0, 0, {}, "impossible size"},
      {"L 1", {0, 1, 0, 0}, 0x0A000009, 1000, 0, 0, {}, "data block past the end"},
      {"L n - 1", {0, 4, 1, 0, 5}, 0x0A000009, 1000, 0, 0, {}, "data block past the end"},
      // The third drop of a kind from one sender is counted without a line (lines at 1, 2, 4 ...).
      {"L 0xFFFF", {0xFF, 0xFF, 1, 0, 5, 6}, 0x0A000009, 1000, 0, 0, {}, nullptr},
      {"an unknown sender", {0, 0, 1}, 0, 0, 0, 0, {}, "another port"},
      {"the local member's own word", {0, 0, 1}, 1, 1000, 0, 0, {}, "non-member"},
      {"port 1001", {0, 0, 1}, 0x0A000009, 1001, 0, 0, {}, "another port"},
      {"L n - 2", exact, 0x0A000009, 1000, 1, 1, {}, nullptr},
      {"L 0 and five bytes", {0, 0, 1, 2, 3, 4, 5}, 0x0A000009, 1000, 1, 0, {5}, nullptr},
      {"L 2: an empty block", {0, 2, 4, 0, 7}, 0x0A000009, 1000, 1, 1, {1}, nullptr},
  };
  // The cases share one lobby and their order matters: drops are counted per kind and sender
  // across calls. ClearLog removes the earlier lines but not those counts, so the 0xFFFF case
  // stays silent as the third of its kind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    broadcasts_.clear();
    factory.clear();
    ClearLog();
    // The datagram ends at a no-access page: any read past its n bytes faults.
    Call(addr::kLobbyDatagramHandle, {L, GuardedInput(c.bytes), c.bytes.size(), c.word, c.port});
    EXPECT_EQ(uint32_t(Result()), c.taken);
    EXPECT_EQ(broadcasts_.size(), c.notices);
    EXPECT_EQ(factory, c.factory);
    if (c.logged) { EXPECT_TRUE(LoggedPart(c.logged)); }
  }
  broadcasts_.clear();
  // The loop checked how many notices there were; this repeat checks what one holds. Length 6
  // covers the tag, a zero byte and four payload bytes, so the notice reports 4.
  Call(addr::kLobbyDatagramHandle, {L, GuardedInput(exact), exact.size(), 0x0A000009, 1000});
  ASSERT_EQ(broadcasts_.size(), 1u);
  EXPECT_EQ(broadcasts_[0].channel, 7u);
  EXPECT_EQ(broadcasts_[0].argument[0], 3u);                   // the tag
  EXPECT_EQ(rex::LoadBE16(&broadcasts_[0].argument[2]), 4u);  // L - 2
  EXPECT_EQ(broadcasts_[0].data, (Bytes{0xA, 0xB, 0xC, 0xD}));
}

TEST_F(DatagramTest, QueueingTakesAtMost448BytesInState10) {
  const uint32_t L = NewLobby();
  Set32(L, lobby::kSessionHandle, 1);
  struct Case {
    // The limit is inclusive: 448 bytes are stored and 449 are refused whole, not cut. In state 9
    // even 10 bytes are refused.
    uint32_t state, size;
    bool stored;
  } cases[] = {{10, 448, true}, {10, 449, false}, {9, 10, false}, {10, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.state << " " << c.size);
    Set32(L, lobby::kStateWord, c.state);
    // Length and pending byte are reset for each case, so a refused call must leave both at 0 and
    // can't pass on values from the case before.
    rex::Store16(base(), L + lobby::kInPlayLength, 0);
    Set8(L, lobby::kInPlayPending, 0);
    // Queue needs a Console but reads just its lobby address, so no socket or member is set up for
    // this one.
    Console dummy;
    dummy.L = L;
    Queue(dummy, c.size, 1);
    EXPECT_EQ(rex::Load16(base(), L + lobby::kInPlayLength), c.stored ? c.size : 0u);
    EXPECT_EQ(Get8(L, lobby::kInPlayPending), c.stored ? 1u : 0u);
  }
}

TEST_F(DatagramTest, InPlayDataOfSlot2ReachesThePeersChannel7Listener) {
  Console& a = NewConsole(20);
  Console& b = NewConsole(10);
  Meet(a, b);
  Meet(b, a);
  // a's key 20 is second in the list, so its slot position is 2. That position travels as the
  // datagram's kind and is the first argument byte of b's notice.
  Keys(a.L, {10, 20});
  Queue(a, 100, 0x30);
  Frame(a);
  // The queue is emptied by the frame that sends it, so the same data doesn't go out again.
  EXPECT_EQ(rex::Load16(base(), a.L + lobby::kInPlayLength), 0u);
  ASSERT_TRUE(DrainUntil(b, [&] { return !Channel(b.L, 7).empty(); }));
  const Broadcast notice = Channel(b.L, 7)[0];
  EXPECT_EQ(notice.argument[0], 2u);
  EXPECT_EQ(rex::LoadBE16(&notice.argument[2]), 100u);
  // The notice reports 100 bytes, but the recorded copy holds the first 8, which count up from the
  // fill value 0x30.
  EXPECT_EQ(notice.data, (Bytes{0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37}));
  EXPECT_EQ(VoiceSubmittedTo(b.L), 0u);
}

TEST_F(DatagramTest, VoiceGoesOnlyWhereTalkingIsAllowed) {
  Console& a = NewConsole(20);
  Console& b = NewConsole(10);
  Console& c = NewConsole(30);
  Meet(a, b);
  Meet(a, c);
  Meet(b, a);
  Meet(c, a);
  Keys(a.L, {10, 20, 30});
  allowed_ = {PlayerOf(10), PlayerOf(20)};  // a may talk to b, not to c; b and c hear a
  // Makes the engine report waiting voice, so the frame has both queued data and voice to send.
  pending_->Returns(1);
  Queue(a, 100, 0);
  Frame(a);
  ASSERT_TRUE(DrainUntil(b, [&] { return VoiceSubmittedTo(b.L) == 1; }));
  ASSERT_TRUE(DrainUntil(c, [&] { return !Channel(c.L, 7).empty(); }));
  // c has already received its data, so voice sent to it would be due by now. Twenty more drains
  // give a late datagram time to show before its absence is checked.
  for (int f = 0; f < 20; ++f) Drain(c);
  EXPECT_EQ(VoiceSubmittedTo(c.L), 0u);
  EXPECT_EQ(Channel(b.L, 7).size(), 1u);
  EXPECT_EQ(voice_->calls()[0].r6, PlayerOf(20));
  // One chunk as read from the engine: user 0, the big-endian length 10, then ten bytes, 13 in
  // all. It arrives unchanged.
  EXPECT_EQ(voice_bytes_[0], (Bytes{0, 0, 10, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A}));
}

TEST_F(DatagramTest, AnUnlistedMemberSendsRawVoiceAndDropsItsData) {
  Console& a = NewConsole(20);
  Console& b = NewConsole(10);
  Meet(a, b);
  Meet(b, a);
  Keys(a.L, {10});  // a's key is not listed: slot position 0
  allowed_ = {PlayerOf(10), PlayerOf(20)};
  pending_->Returns(1);
  Queue(a, 100, 0);
  Frame(a);
  // The queued data is discarded although no slot could carry it, so it doesn't wait for a later
  // frame.
  EXPECT_EQ(rex::Load16(base(), a.L + lobby::kInPlayLength), 0u);
  // Waiting for the voice proves that a's traffic reached b. Checking channel 7 before that would
  // pass even if the data were still on its way.
  ASSERT_TRUE(DrainUntil(b, [&] { return VoiceSubmittedTo(b.L) == 1; }));
  EXPECT_TRUE(Channel(b.L, 7).empty());
}

TEST_F(DatagramTest, PeerTrafficEdges) {
  struct Case {
    const char* what;
    uint32_t mode;
    bool pending_byte_empty, lone, word_zero, voice;
    size_t receives, sends;
  } cases[] = {
      {"mode 5: nothing at all", kModeJoin, false, false, false, true, 0, 0},
      {"pending byte with length 0: no voice either", kModeHostRoom, true, false, false, true, 1, 0},
      {"a lone local member", kModeClientRoom, false, true, false, true, 1, 0},
      {"a member with address word 0 is skipped", kModeHostRoom, false, false, true, true, 1, 0},
      {"in-play data to one member", kModeHostRoom, false, false, false, false, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both datagram routines are faked, so no socket is needed. They are installed again for each
    // case because the counts below are compared as totals, not as differences.
    auto& receive = FakeAt(addr::kDatagramReceiveAll);
    auto& send = FakeAt(addr::kDatagramSend);
    const uint32_t L = NewLobby();
    Set32(L, lobby::kSessionHandle, 1);
    Set32(L, lobby::kStateWord, 10);
    guest::GuestDeque modes(ctx, base(), L + lobby::kModeStack, 4);
    rex::Store32(base(), modes.PushBack(), c.mode);
    Push(L, {.word = 1, .key = 20});
    // The address word decides whether the member can be sent to. The value 0 must skip it even
    // though the member is in the lobby and its key is listed.
    if (!c.lone) rex::Store32(base(), Push(L, {.word = 2, .key = 10}) + member::kAddressWord, c.word_zero ? 0 : 2);
    Keys(L, {10, 20});
    pending_->Returns(c.voice ? 1 : 0);
    if (c.pending_byte_empty) {
      // Sets the pending byte while the length stays 0. Voice is waiting too, yet the expected
      // result is one receive and no send.
      Set8(L, lobby::kInPlayPending, 1);
    } else {
      Console dummy;
      dummy.L = L;
      Queue(dummy, 100, 0);
    }
    Call(addr::kLobbyPeerTraffic, {L});
    EXPECT_EQ(receive.count(), c.receives);
    EXPECT_EQ(send.count(), c.sends);
    // With nobody to send to, the queued data is still dropped.
    if (c.lone) { EXPECT_EQ(rex::Load16(base(), L + lobby::kInPlayLength), 0u); }
    if (c.sends == 1) {
      EXPECT_EQ(send.calls()[0].r4, 2u);     // kind: the own slot position
      EXPECT_EQ(send.calls()[0].r6, 100u);   // the in-play data
      EXPECT_EQ(send.calls()[0].r7, 0u);     // no voice bytes
    }
  }
}

// A free host port on 127.0.0.1 (taken and given back at once).
uint16_t FreePort() {
  // The port is left at 0, so bind picks a free one and getsockname reads it back. The socket is
  // closed so that the Python script can bind the same port.
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  close(s);
  return ntohs(a.sin_port);
}

TEST_F(DatagramTest, MalformedDatagramsFromPythonAreDroppedAndLaterOnesDelivered) {
  Console& b = NewConsole(10);
  const uint16_t member_port = FreePort(), other_port = FreePort(), stranger_port = FreePort();
  // Maps the member's host port to guest port 1000 and yields the word that identifies the sender.
  // The next call maps a second host port to guest port 1001, and the stranger's port is never
  // registered.
  const uint32_t word = b.net->AddPeer({INADDR_LOOPBACK, member_port}, 1000);
  b.net->AddPeer({INADDR_LOOPBACK, other_port}, 1001);
  AddMember(b, 20, word);
  allowed_ = {PlayerOf(20)};
  // The member sends six bad datagrams: 0 and 1 bytes are too short, lengths 1, 4 and 0xFFFF don't
  // fit their blocks, and 1025 bytes is too long. The stranger and the port 1001 peer send
  // well-formed blocks, so just their origin can rule them out. The good datagram goes last, to
  // show that reception continues.
  const std::string script = R"(
import socket, struct, sys
member, other, stranger, target = map(int, sys.stdin.read().split())
def sock(port):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(('127.0.0.1', port))
    return s
m, o, x = sock(member), sock(other), sock(stranger)
to = ('127.0.0.1', target)
for d in [b'', b'\x00', struct.pack('>HBB', 1, 0, 0), struct.pack('>HBBB', 4, 1, 0, 5),
          struct.pack('>HBBBB', 0xFFFF, 1, 0, 5, 6), bytes(1025)]:
    m.sendto(d, to)
x.sendto(struct.pack('>HBB4s', 6, 9, 0, b'XXXX'), to)
o.sendto(struct.pack('>HBB4s', 6, 9, 0, b'YYYY'), to)
m.sendto(struct.pack('>HBB4s', 6, 2, 0, b'good'), to)
print('sent')
)";
  const auto r = RunPython(script, std::to_string(member_port) + " " + std::to_string(other_port) + " " +
                                       std::to_string(stranger_port) + " " + std::to_string(b.net->HostEndpoint(1000)->port));
  ASSERT_TRUE(r.ok) << r.out;
  ASSERT_TRUE(DrainUntil(b, [&] { return !Channel(b.L, 7).empty(); }));
  // Ten further drains let a wrongly accepted datagram appear before the notices are counted.
  for (int f = 0; f < 10; ++f) Drain(b);
  const auto notices = Channel(b.L, 7);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].argument[0], 2u);
  EXPECT_EQ(notices[0].data, (Bytes{'g', 'o', 'o', 'd'}));
  for (const char* kind : {"impossible size", "data block past the end", "datagram too long", "another port"}) {
    EXPECT_TRUE(LoggedPart(kind)) << kind;
  }
}

}  // namespace
}  // namespace game::online::testing
