// The lobby's session requests over the platform's session service: the create cases with the
// request's recorded arguments, two consoles on 127.0.0.1 that create and find each other (records
// byte for byte, the search records, the size protocol, search by a join request's id), add and
// remove, register, the round's listener, and delete with its poll and the held handle.
#include <gtest/gtest.h>

#include <vector>

#include "game/online/addresses.h"
#include "game/online/lobby_layout.h"
#include "game/services/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "guest/imports.h"
#include "guest/net.h"
#include "guest/sessions.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace game::online::testing {
namespace {

// Runs the lobby's session requests, from create and search through add, remove, register, round
// begin and score to delete, and checks both what reaches the platform and what the lobby keeps.
// Most tests fake the platform call and read its recorded registers. The two-console test leaves
// the session calls unfaked, under two network contexts, and waits for the service thread to
// finish each request block. A request that answers 997 has started, not failed: the lobby routine
// returns 0 for it, and the block is polled or waited on afterwards.
constexpr uint32_t kFail = 0x80004005u, kNone = 0xFFFFFFFFu;

// All event slots lead to one fake here, so the tests can count events but cannot tell which slot
// was raised.
class SessionRequestsTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    heap_ = &UseFakeHeap(top_level::addr::kOperatorNew, top_level::addr::kOperatorDelete, 4u << 20);
    vtable_ = Alloc(4 * 40);
    for (uint32_t i = 0; i < 40; ++i) rex::Store32(base(), vtable_ + 4 * i, addr::kLobbyEventStandIn);
    events_ = &FakeAt(addr::kLobbyEventStandIn);
    // The probe answers success by default; one test makes it fail after the create has started.
    probe_ = &FakeAt(addr::kServiceProbeStart).Returns(0);
    talker_add_ = &FakeAt(addr::kVoiceTalkerAdd);
    talker_remove_ = &FakeAt(addr::kVoiceTalkerRemove);
  }
  // The constructor is not run: this sets the event table and the three handles and leaves the
  // rest as allocated. Tests read untouched words, such as the state and the joined-player count,
  // as 0.
  uint32_t NewLobby() {
    const uint32_t L = Alloc(lobby::kSize);
    rex::Store32(base(), L, vtable_);
    rex::Store32(base(), L + lobby::kSessionHandle, kNone);
    rex::Store32(base(), L + lobby::kRequestHandleB, kNone);
    rex::Store32(base(), L + lobby::kRequestHandleC, kNone);
    return L;
  }
  // Settings block: mode, maximum, extra, private players, then the eight setting values.
  void Settings(uint32_t L, std::vector<uint8_t> bytes) {
    // Writes just the bytes given, so a short list leaves the later settings as they were.
    for (size_t i = 0; i < bytes.size(); ++i) rex::Store8(base(), L + lobby::kSettings + uint32_t(i), bytes[i]);
  }
  uint32_t Run(uint32_t fn, std::initializer_list<uint64_t> args) {
    Call(fn, args);
    return uint32_t(Result());
  }
  uint32_t W(uint32_t L, uint32_t off) { return rex::Load32(base(), L + off); }
  // Waits (bounded) until the block leaves 997: the service thread finishes it with the requests
  // started before the wait.
  bool Done(uint32_t block) {
    // Bounded twice, by 200 rounds and by a wait that reports failure, so a request that never
    // finishes fails the test and does not hang it.
    for (int i = 0; i < 200 && request_block::Pending(base(), block); ++i) {
      if (!guest::sessions::WaitForServiceIdle()) break;
    }
    // Asks the block again, since the loop can also end with the request still pending. True means
    // finished, not successful; callers check the result word themselves.
    return !request_block::Pending(base(), block);
  }

  rex::testing::FakeHeap* heap_ = nullptr;
  rex::testing::Fake *events_ = nullptr, *probe_ = nullptr, *talker_add_ = nullptr, *talker_remove_ = nullptr;
  uint32_t vtable_ = 0;
};

// Each row checks the flags, slot counts, contexts and properties that one combination of lobby
// settings sends to the create call.
TEST_F(SessionRequestsTest, CreateComposesFlagsSlotsAndContexts) {
  struct Case {
    const char* name;
    uint32_t host;
    uint8_t own_transport, play_mode, players, extra, priv;
    uint32_t flags, public_slots, private_slots, context_800a, probes, properties;
  };
  // In the first two rows the slots add up to 8, below the 6 + 4 asked for: 2 private leave 6
  // public, and 9 private are cut to 7 so that 1 public remains. Play mode and the own transport
  // both get no private slots. A host word of 0 clears the lowest flag bit (0x42F becomes 0x42E),
  // sets no properties and keeps the slots 3 and 4 already in the lobby.
  const Case cases[] = {
      {"capped total, private 2", 1, 0, 0, 6, 4, 2, 0x42F, 6, 2, 1, 1, 9},
      {"private 9 keeps one public", 1, 0, 0, 6, 4, 9, 0x42F, 1, 7, 1, 1, 9},
      {"play mode", 1, 0, 1, 6, 4, 2, 0x73F, 6, 0, 0, 1, 9},
      {"own transport", 1, 1, 0, 5, 4, 2, 0x21, 5, 0, 1, 0, 9},
      {"host word 0 keeps earlier slots", 0, 0, 0, 6, 4, 2, 0x42E, 3, 4, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& create = FakeAt(guest::kSessionCreate).Returns(997);
    std::vector<uint32_t> values;
    auto& props = FakeAt(guest::kUserPropertySet).Does([&](PPCContext& x, uint8_t* b) {
      // The value is read through the pointer during the call, because the guest memory behind it
      // may hold something else by the time the test looks.
      values.push_back(rex::Load32(b, uint32_t(x.r6)));
      x.r3 = 0;
    });
    auto& contexts = FakeAt(guest::kUserContextSet).Returns(0);
    // The probe fake comes from SetUp and counts across the rows, so its calls are taken as a
    // difference.
    const size_t probes_before = probe_->count();
    const uint32_t L = NewLobby();
    // Earlier slot counts that differ from each computed pair; the row with host word 0 must pass
    // them on unchanged.
    rex::Store32(base(), L + lobby::kPublicSlots, 3);
    rex::Store32(base(), L + lobby::kPrivateSlots, 4);
    rex::Store8(base(), L + lobby::kOwnTransport, c.own_transport);
    rex::Store8(base(), L + lobby::kPlayModeByte, c.play_mode);
    // The mode is 7 and the eight setting values are 10 to 17, so a value read from the wrong
    // place shows up at once.
    Settings(L, {7, c.players, c.extra, c.priv, 10, 11, 12, 13, 14, 15, 16, 17});
    EXPECT_EQ(Run(addr::kLobbyCreateSession, {L, c.host}), 0u);
    ASSERT_EQ(create.count(), 1u);
    EXPECT_EQ(uint32_t(create.calls()[0].r3), c.flags);
    EXPECT_EQ(uint32_t(create.calls()[0].r5), c.public_slots);
    EXPECT_EQ(uint32_t(create.calls()[0].r6), c.private_slots);
    EXPECT_EQ(uint32_t(create.calls()[0].r9), L + lobby::kRequestA);
    ASSERT_EQ(contexts.count(), 2u);
    EXPECT_EQ(uint32_t(contexts.calls()[0].r4), 0x800Au);
    EXPECT_EQ(uint32_t(contexts.calls()[0].r5), c.context_800a);
    // The second context carries the mode byte, 7.
    EXPECT_EQ(uint32_t(contexts.calls()[1].r5), 7u);
    EXPECT_EQ(props.count(), c.properties);
    if (c.properties) {
      // Index 1 is setting 1, with value 11. Index 8 follows the eight settings and carries the
      // version.
      EXPECT_EQ(uint32_t(props.calls()[1].r4), 0x10000007u);
      EXPECT_EQ(values[1], 11u);
      EXPECT_EQ(values[8], 20110826u);
      EXPECT_EQ(uint32_t(props.calls()[8].r4), 0x1000001Cu);
    }
    EXPECT_EQ(probe_->count() - probes_before, c.probes);
    EXPECT_EQ(W(L, lobby::kStateWord), 2u);
    // Round settings: mode word, seed 0, choice = setting 1, the eight values.
    EXPECT_EQ(W(L, lobby::kRoundRecord), 7u);
    // Setting 1 is stored on its own as the choice byte, and setting 7, the last value, ends up at
    // offset 23.
    EXPECT_EQ(rex::Load8(base(), L + lobby::kRoundRecord + 8), 11);
    EXPECT_EQ(rex::Load8(base(), L + lobby::kRoundRecord + 23), 17);
  }
}

// Once the create has started, a probe that cannot start is logged and nothing more: the call
// still answers 0 and the state still moves to 2.
TEST_F(SessionRequestsTest, ProbeThatFailsDoesNotFailTheStartedCreate) {
  FakeAt(guest::kSessionCreate).Returns(997);
  probe_->Returns(kFail);
  const uint32_t L = NewLobby();
  Settings(L, {1, 4, 0, 0});
  EXPECT_EQ(Run(addr::kLobbyCreateSession, {L, 1}), 0u);
  EXPECT_EQ(W(L, lobby::kStateWord), 2u);
  EXPECT_TRUE(Logged("online: the service probe did not start after the create request"));
  // A create refused at once answers the thread's last error and leaves the state alone.
  FakeAt(guest::kSessionCreate).Returns(87);
  // The refusal itself is 87, but the caller must get the extended error, so the two values are
  // kept different.
  FakeAt(guest::kOverlappedExtendedError).Returns(0x8015000Au);
  const uint32_t M = NewLobby();
  EXPECT_EQ(Run(addr::kLobbyCreateSession, {M, 1}), 0x8015000Au);
  EXPECT_EQ(W(M, lobby::kStateWord), 0u);
}

// Two consoles on 127.0.0.1: the host creates, the other finds it by criteria and by id.
TEST_F(SessionRequestsTest, TwoConsolesCreateAndFindEachOther) {
  // One network context per console. The scoped selections below decide which console a call
  // belongs to, so each request and its wait run inside the right one.
  guest::net::Context host_console, searcher_console;
  const uint32_t H = NewLobby(), S = NewLobby();
  // Both lobbies get the same settings; the searcher's mode, 6, becomes part of its search and has
  // to match the host's.
  for (uint32_t L : {H, S}) Settings(L, {6, 6, 4, 2, 3, 1, 0, 2, 0, 0, 1, 5});
  rex::Store32(base(), H + lobby::kHostFlag, 1);
  {
    guest::net::ScopedSelect in(host_console);
    ASSERT_EQ(Run(addr::kLobbyCreateSession, {H, 1}), 0u);
    ASSERT_TRUE(Done(H + lobby::kRequestA));
    // The wait shows only that the block is no longer pending; a 0 in its first word shows that
    // the create succeeded.
    EXPECT_EQ(W(H, lobby::kRequestA), 0u);
  }
  EXPECT_NE(W(H, lobby::kSessionHandle), kNone);
  // Session information: random id, the host's title address block, a key.
  uint8_t address[36];
  {
    // The address is asked for with the host selected, since it is the host's block that the
    // session information must contain.
    guest::net::ScopedSelect in(host_console);
    const uint32_t block = Alloc(36);
    Call(guest::kNetXNetGetTitleXnAddr, {block});
    for (uint32_t i = 0; i < 36; ++i) address[i] = rex::Load8(base(), block + i);
  }
  // The information is 60 bytes long: an 8-byte id, then these 36 address bytes, then the key.
  for (int i = 0; i < 36; ++i) EXPECT_EQ(rex::Load8(base(), H + lobby::kSessionInfo + 8 + i), address[i]) << i;
  EXPECT_NE(rex::Load64(base(), H + lobby::kSessionInfo), 0u);

  // Criteria: each setting between search bytes A and B.
  for (uint32_t j = 0; j < 8; ++j) {
    rex::Store8(base(), S + lobby::kSearchBytesA + j, 0);
    rex::Store8(base(), S + lobby::kSearchBytesB + j, 9);
  }
  const size_t events_before = events_->count();
  {
    guest::net::ScopedSelect in(searcher_console);
    ASSERT_EQ(Run(addr::kLobbySearchSessions, {S}), 0u);
    ASSERT_TRUE(Done(S + lobby::kRequestA));
  }
  EXPECT_EQ(events_->count() - events_before, 2u);  // search started, search issued
  EXPECT_EQ(W(S, lobby::kSearchFlag), 1u);
  // The 17 records in their order, A at the odd places and B at the even ones.
  const uint32_t ids[17] = {0x1000001D, 0x10000005, 0x10000006, 0x10000008, 0x10000009, 0x1000000B,
                            0x1000000C, 0x1000000E, 0x1000000F, 0x10000011, 0x10000012, 0x10000014,
                            0x10000015, 0x10000017, 0x10000018, 0x1000001A, 0x1000001B};
  for (uint32_t i = 0; i < 17; ++i) {
    // Records are 24 bytes apart, with the id at 0, a type byte at 8 and the value at 16. Record 0
    // is the version; then each setting takes two records, so record 1 holds its lower bound 0 and
    // record 2 its upper bound 9.
    const uint32_t p = addr::kSessionSearchValues + 24 * i;
    EXPECT_EQ(rex::Load32(base(), p), ids[i]) << i;
    EXPECT_EQ(rex::Load8(base(), p + 8), 1) << i;
    EXPECT_EQ(rex::Load32(base(), p + 16), i == 0 ? 20110826u : (i % 2 ? 0u : 9u)) << i;
  }
  // Two id and value pairs lie side by side, so offset 12 is the value of the second: the
  // searcher's mode.
  EXPECT_EQ(rex::Load32(base(), addr::kSessionContextPair), 0x800Au);
  EXPECT_EQ(rex::Load32(base(), addr::kSessionContextPair + 12), 6u);

  const uint32_t buffer = W(S, lobby::kSearchBuffer);
  ASSERT_NE(buffer, 0u);
  // Each result reserves 92 + 768 + 64 = 924 bytes, for the record, 32 properties and 8 contexts.
  // Twenty-five of them and the 8-byte header make 23108.
  EXPECT_EQ(heap_->live_blocks().at(buffer), 8u + 25 * (92 + 32 * 24 + 8 * 8));  // the size query's answer
  ASSERT_EQ(rex::Load32(base(), buffer), 1u);
  const uint32_t record = rex::Load32(base(), buffer + 4);
  // The header is a count and a pointer, and the first record follows it directly.
  EXPECT_EQ(record, buffer + 8);
  for (uint32_t i = 0; i < 60; ++i)
    EXPECT_EQ(rex::Load8(base(), record + i), rex::Load8(base(), H + lobby::kSessionInfo + i)) << i;
  EXPECT_EQ(rex::Load32(base(), record + 60), 5u);  // open public: 6 less the host
  EXPECT_EQ(rex::Load32(base(), record + 64), 2u);
  // One public slot is filled, by the host, which is why 5 of the 6 are still open.
  EXPECT_EQ(rex::Load32(base(), record + 68), 1u);
  EXPECT_EQ(rex::Load32(base(), record + 72), 0u);
  ASSERT_EQ(rex::Load32(base(), record + 76), 9u);  // eight settings and the version
  ASSERT_EQ(rex::Load32(base(), record + 80), 2u);
  const uint32_t props = rex::Load32(base(), record + 84), ctxs = rex::Load32(base(), record + 88);
  // The arrays are packed by what is used, not by what was reserved: nine properties of 24 bytes
  // start right after the record, and the contexts follow 216 bytes later.
  EXPECT_EQ(props, record + 92);
  EXPECT_EQ(ctxs, props + 9 * 24);
  EXPECT_EQ(rex::Load32(base(), props), 0x10000004u);  // setting 0 ...
  EXPECT_EQ(rex::Load32(base(), props + 16), 3u);
  EXPECT_EQ(rex::Load32(base(), props + 8 * 24), 0x1000001Cu);  // ... and the version last
  EXPECT_EQ(rex::Load32(base(), props + 8 * 24 + 16), 20110826u);
  EXPECT_EQ(rex::Load32(base(), ctxs), 0x800Au);
  EXPECT_EQ(rex::Load32(base(), ctxs + 4), 1u);
  EXPECT_EQ(rex::Load32(base(), ctxs + 8), 0x800Bu);
  EXPECT_EQ(rex::Load32(base(), ctxs + 12), 6u);

  // A setting outside its criterion: nothing found.
  rex::Store8(base(), S + lobby::kSearchBytesB + 0, 2);  // setting 0 is 3
  {
    guest::net::ScopedSelect in(searcher_console);
    ASSERT_EQ(Run(addr::kLobbySearchSessions, {S}), 0u);
    ASSERT_TRUE(Done(S + lobby::kRequestA));
  }
  // The buffer address is read from the lobby again because a new search may have replaced the
  // buffer. Finding nothing is a completed request with a count of 0, not an error.
  EXPECT_EQ(rex::Load32(base(), W(S, lobby::kSearchBuffer)), 0u);

  // By id, from a join request naming the host's session.
  const uint64_t id = rex::Load64(base(), H + lobby::kSessionInfo);
  // Stands in for a waiting join request: the id goes 20 bytes into the caller's record, and the
  // answer 1 says that one was taken. The id is stored first because r3 is both the record's
  // address and the answer.
  auto& take = FakeAt(services::addr::kJoinRequestTake).Does([id](PPCContext& c, uint8_t* b) {
    rex::Store64(b, uint32_t(c.r3) + 20, id);
    c.r3 = 1;
  });
  {
    guest::net::ScopedSelect in(searcher_console);
    ASSERT_EQ(Run(addr::kLobbyFindJoinRequestSession, {S}), 0u);
    ASSERT_TRUE(Done(S + lobby::kRequestA));
  }
  const uint32_t by_id = W(S, lobby::kSearchBuffer);
  // A search by id reserves room for a single result: 8 + 924 = 932 bytes.
  EXPECT_EQ(heap_->live_blocks().at(by_id), 8u + 92 + 32 * 24 + 8 * 8);
  ASSERT_EQ(rex::Load32(base(), by_id), 1u);
  EXPECT_EQ(rex::Load64(base(), rex::Load32(base(), by_id + 4)), id);
  // With no join request to take there is no id to look for, and the routine fails.
  take.Does([](PPCContext& c, uint8_t*) { c.r3 = 0; });
  EXPECT_EQ(Run(addr::kLobbyFindJoinRequestSession, {S}), kFail);

  // Deleted, the session is no longer listed.
  {
    guest::net::ScopedSelect in(host_console);
    Run(addr::kLobbyDeleteSessionNow, {H});
  }
  // This delete leaves no handle behind when it returns; no poll is needed.
  EXPECT_EQ(W(H, lobby::kSessionHandle), kNone);
  // The same id is offered again, so the empty result below comes from the deletion and not from a
  // different id.
  take.Does([id](PPCContext& c, uint8_t* b) {
    rex::Store64(b, uint32_t(c.r3) + 20, id);
    c.r3 = 1;
  });
  {
    guest::net::ScopedSelect in(searcher_console);
    ASSERT_EQ(Run(addr::kLobbyFindJoinRequestSession, {S}), 0u);
    ASSERT_TRUE(Done(S + lobby::kRequestA));
  }
  EXPECT_EQ(rex::Load32(base(), W(S, lobby::kSearchBuffer)), 0u);
}

// One member stands for three players, which shows that the joined count moves by players while
// the request carries one identifier.
TEST_F(SessionRequestsTest, AddAndRemoveCarryOneIdAndCountOnlyOnSuccess) {
  const uint32_t L = NewLobby();
  const uint32_t m = Alloc(member::kSize);
  rex::Store8(base(), m + member::kPlayerCount, 3);
  rex::Store32(base(), m + member::kLocalUser, kNone);
  rex::Store64(base(), m + member::kPlayerId, 0x0009000000000042ull);
  rex::Store32(base(), m + member::kPrivateSlot, 1);
  // No session: nothing changes.
  EXPECT_EQ(Run(addr::kLobbySessionAddRemote, {L, m}), 0u);
  EXPECT_EQ(W(L, lobby::kJoinedPlayers), 0u);
  // The value need only differ from the no-session word, because the add and remove calls are
  // faked.
  rex::Store32(base(), L + lobby::kSessionHandle, 0x1234);
  // Captured by reference, so changing it later switches both fakes between success and failure.
  uint32_t answer = 0;
  auto& add = FakeAt(guest::kSessionRequestAddRemote).Does([&](PPCContext& c, uint8_t* b) {
    // r5 points at the player id and r6 at the private-slot words. Of the four words read, just
    // the first is set, matching the single identifier.
    EXPECT_EQ(rex::Load64(b, uint32_t(c.r5)), 0x0009000000000042ull);
    EXPECT_EQ(rex::Load32(b, uint32_t(c.r6)), 1u);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(rex::Load32(b, uint32_t(c.r6) + 4 * i), 0u);
    c.r3 = answer;
  });
  auto& remove = FakeAt(guest::kSessionRequestRemoveRemote).Does([&](PPCContext& c, uint8_t*) { c.r3 = answer; });
  FakeAt(guest::kOverlappedExtendedError).Returns(0x80150010u);
  EXPECT_EQ(Run(addr::kLobbySessionAddRemote, {L, m}), 0u);
  EXPECT_EQ(uint32_t(add.calls()[0].r4), 1u);  // one identifier, count 1
  EXPECT_EQ(W(L, lobby::kJoinedPlayers), 3u);
  EXPECT_EQ(talker_add_->count(), 1u);
  // From here the platform refuses. The caller must get the extended error, not this 5, and
  // neither the player count nor the voice talkers may change.
  answer = 5;
  EXPECT_EQ(Run(addr::kLobbySessionAddRemote, {L, m}), 0x80150010u);
  EXPECT_EQ(Run(addr::kLobbySessionRemoveRemote, {L, m}), 0x80150010u);
  EXPECT_EQ(W(L, lobby::kJoinedPlayers), 3u);  // failures count nothing
  EXPECT_EQ(talker_add_->count(), 1u);
  answer = 0;
  EXPECT_EQ(Run(addr::kLobbySessionRemoveRemote, {L, m}), 0u);
  EXPECT_EQ(uint32_t(remove.calls().back().r4), 1u);
  // The count falls by the member's three players, from 3 to 0.
  EXPECT_EQ(W(L, lobby::kJoinedPlayers), 0u);
  EXPECT_EQ(talker_remove_->count(), 1u);
}

// Registers twice with a usable size and once with size 0, following who owns the result buffer
// through the live blocks of the fake heap.
TEST_F(SessionRequestsTest, RegisterFreesTheOldBufferAndChecksSizeAndAllocation) {
  const uint32_t L = NewLobby();
  rex::Store32(base(), L + lobby::kSessionHandle, 0x1234);
  uint32_t size = 40;
  FakeAt(guest::kSessionRequestRegister).Does([&](PPCContext& c, uint8_t* b) {
    // The platform's two-step protocol: a call with no buffer stores the size needed and answers
    // 122, and the call with a buffer starts the request.
    if (c.r7 == 0) {
      rex::Store32(b, uint32_t(c.r6), size);
      c.r3 = 122;
    } else {
      c.r3 = 997;
    }
  });
  ASSERT_EQ(Run(addr::kLobbyRegisterSession, {L}), 0u);
  const uint32_t first = W(L, lobby::kRegisterBuffer);
  EXPECT_EQ(heap_->live_blocks().at(first), 40u);
  EXPECT_EQ(W(L, lobby::kStateWord), 7u);
  ASSERT_EQ(Run(addr::kLobbyRegisterSession, {L}), 0u);
  // The heap may hand out the address just freed again, so the old block must be gone only if the
  // new buffer lies elsewhere. The live-block count below settles it in both cases.
  EXPECT_EQ(heap_->live_blocks().count(first), W(L, lobby::kRegisterBuffer) == first ? 1u : 0u);
  EXPECT_EQ(heap_->live_blocks().size(), 1u);  // the first buffer was freed
  // A size of 0 must fail, with the previous buffer freed and its pointer cleared, so that the
  // lobby does not keep an address it no longer owns.
  size = 0;
  EXPECT_EQ(Run(addr::kLobbyRegisterSession, {L}), kFail);
  EXPECT_EQ(heap_->live_blocks().size(), 0u);
  EXPECT_EQ(W(L, lobby::kRegisterBuffer), 0u);
}

TEST_F(SessionRequestsTest, BeginListensOnTheHostAndScoreCarriesItsView) {
  auto& listen = FakeAt(guest::kNetXNetQosListen).Returns(0);
  FakeAt(guest::kSessionRequestBegin).Returns(0);
  const uint32_t L = NewLobby();
  rex::Store32(base(), L + lobby::kHostFlag, 1);
  EXPECT_EQ(Run(addr::kLobbyBeginRound, {L}), 0u);
  EXPECT_EQ(Run(addr::kLobbyBeginRound, {L}), 0u);
  // Two begins as host leave two listen calls in all, the first with 65536 and 9, the second with
  // 4096 and 10.
  ASSERT_EQ(listen.count(), 2u);
  EXPECT_EQ(listen.calls()[0].r6, 65536u);
  EXPECT_EQ(listen.calls()[0].r7, 9u);
  EXPECT_EQ(listen.calls()[1].r6, 4096u);
  EXPECT_EQ(listen.calls()[1].r7, 10u);
  EXPECT_EQ(W(L, lobby::kStateWord), 10u);
  // Without the host flag a begin must not listen, so the count stays at 2.
  rex::Store32(base(), L + lobby::kHostFlag, 0);
  Run(addr::kLobbyBeginRound, {L});
  EXPECT_EQ(listen.count(), 2u);

  auto& score = FakeAt(guest::kSessionRequestWriteScore).Returns(997);
  const uint32_t m = Alloc(member::kSize);
  rex::Store32(base(), m + member::kScore, 777);
  // The routine takes the address of the member's key field, not the member's start, and the lobby
  // remembers that same address. The score and finished byte checked below still belong to the
  // whole member.
  EXPECT_EQ(Run(addr::kLobbyWriteScore, {L, m + member::kKey}), 0u);
  EXPECT_EQ(score.calls()[0].r5, 1u);
  // The view points at a property stored inside the lobby, so the lobby has to stay in place while
  // the write is pending. The property holds its id at 0 and the 64-bit score at 16.
  EXPECT_EQ(W(L, lobby::kScoreView + 8), L + lobby::kScoreProperty);
  EXPECT_EQ(W(L, lobby::kScoreProperty), 0x20000001u);
  EXPECT_EQ(rex::Load64(base(), L + lobby::kScoreProperty + 16), 777u);
  EXPECT_EQ(rex::Load8(base(), m + member::kFinishedByte), 1);
  EXPECT_EQ(W(L, lobby::kScoreMember), m + member::kKey);
  rex::Store8(base(), L + lobby::kPlayModeByte, 1);
  Run(addr::kLobbyWriteScore, {L, m + member::kKey});
  // r5 was 1 for the first write and must be 0 once the play-mode byte is set.
  EXPECT_EQ(score.calls()[1].r5, 0u);
}

// Delete and its poll: pending with and without a lost connection, a second poll that keeps the
// held handle, and the busy test that closes it once the block is idle.
TEST_F(SessionRequestsTest, DeletePollHoldsTheAbandonedHandleUntilTheBusyTestClosesIt) {
  auto& close = FakeAt(guest::kCloseObjectHandle).Returns(1);
  FakeAt(guest::kSessionRequestDelete).Returns(997);
  const uint32_t L = NewLobby();
  // No session: state 0 at once.
  EXPECT_EQ(Run(addr::kLobbyDeleteSession, {L}), 0u);
  EXPECT_EQ(W(L, lobby::kStateWord), 0u);
  rex::Store32(base(), L + lobby::kSessionHandle, 0x1234);
  ASSERT_EQ(Run(addr::kLobbyDeleteSession, {L}), 0u);
  EXPECT_EQ(W(L, lobby::kStateWord), 20u);
  // The fake answers 997 but does not touch the block, so the test writes the block's word itself
  // to play a request that is pending or finished.
  rex::Store32(base(), L + lobby::kRequestB, 997);
  // 1 means keep waiting; a lost connection turns the same pending block into 0, which lets the
  // caller go on.
  EXPECT_EQ(Run(addr::kLobbyDeletePoll, {L}), 1u);
  rex::Store8(base(), L + lobby::kConnectionLost, 1);
  rex::Store8(base(), L + lobby::kQuietLeave, 1);
  EXPECT_EQ(Run(addr::kLobbyDeletePoll, {L}), 0u);
  EXPECT_EQ(W(L, lobby::kSessionHandle), kNone);
  // The platform may still be using the session, so its handle is set aside and not closed while
  // the block is pending. The state stays at 20.
  EXPECT_EQ(W(L, lobby::kRequestHandleB), 0x1234u);
  EXPECT_EQ(W(L, lobby::kNoticeCode), 6u);
  EXPECT_EQ(rex::Load8(base(), L + lobby::kQuietLeave), 0);
  EXPECT_EQ(W(L, lobby::kStateWord), 20u);
  EXPECT_EQ(Run(addr::kLobbyDeletePoll, {L}), 0u);
  // The session handle is already the no-handle word by now; moving it a second time would
  // overwrite 0x1234, and nothing could close that handle any more.
  EXPECT_EQ(W(L, lobby::kRequestHandleB), 0x1234u);  // a second poll keeps the held handle
  // The busy test answers 1 while the block reads 997. It closes the held handle, once, when it
  // first finds the block idle.
  EXPECT_EQ(Run(addr::kOnlineRequestsBusy, {L}), 1u);
  EXPECT_EQ(close.count(), 0u);
  rex::Store32(base(), L + lobby::kRequestB, 0);
  EXPECT_EQ(Run(addr::kOnlineRequestsBusy, {L}), 0u);
  ASSERT_EQ(close.count(), 1u);
  EXPECT_EQ(close.calls()[0].r3, 0x1234u);
  EXPECT_EQ(W(L, lobby::kRequestHandleB), kNone);
  // A delete that completes: state 0, the handle closed.
  rex::Store8(base(), L + lobby::kConnectionLost, 0);
  // A new handle value, so that the last close can be told from the earlier one of 0x1234.
  rex::Store32(base(), L + lobby::kSessionHandle, 0x5678);
  Run(addr::kLobbyDeleteSession, {L});
  rex::Store32(base(), L + lobby::kRequestB, 0);
  EXPECT_EQ(Run(addr::kLobbyDeletePoll, {L}), 0u);
  EXPECT_EQ(W(L, lobby::kStateWord), 0u);
  EXPECT_EQ(close.calls().back().r3, 0x5678u);
  EXPECT_EQ(W(L, lobby::kSessionHandle), kNone);
}

}  // namespace
}  // namespace game::online::testing
