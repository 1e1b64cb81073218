// The game's in-play entry points beside the queued data: the announced word and the stop of the
// lobby's own transport.
#include <gtest/gtest.h>

#include "traffic_test.h"

namespace game::online::testing {
namespace {

// Calls two entry points on bare lobbies, without consoles or sockets. The routines they rely on
// are faked, so each case checks what was asked of them and which lobby bytes changed.
class InPlayEntryTest : public TrafficTest {};

TEST_F(InPlayEntryTest, AnnouncedWordGoesToTheRoomAndOnTheHostToChannel5) {
  // Checks the message while the call is running: type 12, with the announced word at the start of
  // its block.
  auto& send = FakeAt(addr::kLobbySendToMembers).Does([](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(rex::Load8(b, uint32_t(c.r5) + screens::net_message::kType), 12u);
    EXPECT_EQ(rex::Load32(b, uint32_t(c.r5) + screens::net_message::kBlock), 0xCAFE0001u);
    c.r3 = 0;
  });
  struct Case {
    uint32_t handle, state, host;
    // A send needs an open handle and state 10. The host flag adds the channel 5 broadcast but
    // can't replace either condition: state 9 or handle 0xFFFFFFFF gives neither.
    size_t sends, channel5;
  } cases[] = {{1, 10, 0, 1, 0}, {1, 10, 1, 1, 1}, {1, 9, 1, 0, 0}, {0xFFFFFFFFu, 10, 1, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.handle << " " << c.state << " " << c.host);
    const uint32_t L = NewLobby();
    Set32(L, lobby::kSessionHandle, c.handle);
    Set32(L, lobby::kStateWord, c.state);
    Set32(L, lobby::kHostFlag, c.host);
    const uint32_t value = Alloc(4);
    rex::Store32(base(), value, 0xCAFE0001u);
    // The fake outlives each case, so sends are counted as a difference from here.
    const size_t before = send.count();
    current_lobby_ = L;
    Call(addr::kSessionAnnounceWord, {L, value});
    EXPECT_EQ(send.count() - before, c.sends);
    if (c.sends) {
      EXPECT_EQ(uint32_t(send.calls().back().r4), 0x7FFFFFFEu);
      EXPECT_EQ(send.calls().back().r6, 1u);
    }
    EXPECT_EQ(Channel(L, 5).size(), c.channel5);
    EXPECT_EQ(Get8(L, lobby::kInPlaySent), c.sends);
  }
}

TEST_F(InPlayEntryTest, TransportShutdownClearsTheMessagingFlagUnlessTheCloseFails) {
  auto& close = FakeAt(addr::kTransportClose);
  auto& flag = FakeAt(addr::kMessagingSetFlag);
  struct Case {
    uint8_t own;
    uint32_t close_result;
    // Without an own transport there is nothing to close, yet the flag is still cleared. A failed
    // close (0x80004005) leaves the flag alone, while the round-ended byte is cleared in all three
    // cases.
    size_t closes, flags;
  } cases[] = {{0, 0, 0, 1}, {1, 0, 1, 1}, {1, 0x80004005u, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.own) << " " << c.close_result);
    const uint32_t L = NewLobby();
    Set8(L, lobby::kOwnTransport, c.own);
    Set8(L, lobby::kRoundEnded, 1);
    close.Returns(c.close_result);
    const size_t closes = close.count(), flags = flag.count();
    Call(addr::kLobbyTransportShutdown, {L});
    EXPECT_EQ(close.count() - closes, c.closes);
    EXPECT_EQ(flag.count() - flags, c.flags);
    if (c.flags) { EXPECT_EQ(flag.calls().back().r4, 0u); }
    EXPECT_EQ(Get8(L, lobby::kRoundEnded), 0u);
  }
}

}  // namespace
}  // namespace game::online::testing
