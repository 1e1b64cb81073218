// The online search's intake over laid result records: what is skipped (own session, empty, full,
// the local player's name), seven usable results giving five entries with two already measured,
// a failed search, and the later passes over the lookup's results with the quick-match order.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "game/online/addresses.h"
#include "game/online/lobby_layout.h"
#include "game/top_level/heap_addresses.h"
#include "guest/containers.h"
#include "guest/imports.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace game::online::testing {
namespace {

// One search result as a test describes it. The defaults make a session that can be joined, with
// one player and three open slots, so a case names only the field that should change the outcome.
struct Found {
  uint64_t id;
  uint32_t open_public = 3, open_private = 0, filled_public = 1, filled_private = 0;
  std::u16string name = u"Host";
  uint64_t key = 0;
  uint8_t setting0 = 4;
  uint32_t mode = 6;
};

// Lays search results in guest memory in the platform's layout and runs the search step over them.
// The first step after a search takes the results into the lobby's list and starts a lookup for
// entries without known figures; later steps read the lookup's block. Results, list and counters
// live in the lobby at L_, so consecutive steps in a test continue from one another.
class SearchIntakeTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    UseFakeHeap(top_level::addr::kOperatorNew, top_level::addr::kOperatorDelete, 4u << 20);
    // The 40 slots share one fake, so a virtual call through any of them gets the answer to "is
    // this key known", taken from the key in r4.
    const uint32_t vtable = Alloc(4 * 40);
    for (uint32_t i = 0; i < 40; ++i) rex::Store32(base(), vtable + 4 * i, addr::kLobbyEventStandIn);
    known_ = &FakeAt(addr::kLobbyEventStandIn).Does([this](PPCContext& c, uint8_t*) {
      c.r3 = known_keys_.count(c.r4) ? 1 : 0;
    });
    // The answer is read at call time, so a test can make the lookup fail by setting
    // lookup_answer_ before a step.
    lookup_ = &FakeAt(guest::kNetXNetQosLookup).Does([this](PPCContext& c, uint8_t*) { c.r3 = lookup_answer_; });
    L_ = Alloc(lobby::kSize);
    rex::Store32(base(), L_, vtable);
    rex::Store32(base(), L_ + lobby::kSessionHandle, 0xFFFFFFFF);
    const uint32_t sentinel = L_ + lobby::kListSentinel;
    // An empty list is a sentinel linked to itself; a walk over null links would not find its end.
    rex::Store32(base(), sentinel + member_node::kNext, sentinel);
    rex::Store32(base(), sentinel + member_node::kPrev, sentinel);
  }
  // Lays the results as the platform does and marks the search done.
  void Lay(const std::vector<Found>& results) {
    const uint32_t n = uint32_t(results.size());
    // Eight header bytes, then for each result a 92-byte record, room for four 24-byte properties,
    // one 8-byte context and 64 bytes of text. Three properties are written, so a result uses 72 +
    // 8 + 64 = 144 bytes beyond its record and fits the 168 set aside.
    const uint32_t buffer = Alloc(8 + n * (92 + 4 * 24 + 8 + 64));
    const uint32_t records = buffer + 8;
    // Properties and texts start after the last record, because the records must lie side by side
    // to be indexed by 92 * i.
    uint32_t cursor = records + 92 * n;
    for (uint32_t i = 0; i < n; ++i) {
      const Found& r = results[i];
      const uint32_t a = records + 92 * i;
      rex::Store64(base(), a, r.id);
      rex::Store32(base(), a + 60, r.open_public);
      rex::Store32(base(), a + 64, r.open_private);
      rex::Store32(base(), a + 68, r.filled_public);
      rex::Store32(base(), a + 72, r.filled_private);
      // The counts of properties and contexts; they must match what is written below.
      rex::Store32(base(), a + 76, 3);
      rex::Store32(base(), a + 80, 1);
      const uint32_t props = cursor, ctxs = cursor + 3 * 24, text = ctxs + 8;
      rex::Store32(base(), a + 84, props);
      rex::Store32(base(), a + 88, ctxs);
      rex::Store32(base(), props, 0x40008109);
      // A text property holds its length in bytes, terminator included, and then a pointer: "Host"
      // gives 2 * 4 + 2 = 10. The numeric properties hold their value itself at the same offset
      // 16.
      rex::Store32(base(), props + 16, uint32_t(2 * r.name.size() + 2));
      rex::Store32(base(), props + 20, text);
      // Runs one past the last character to write the terminator.
      for (size_t u = 0; u <= r.name.size(); ++u) rex::Store16(base(), text + 2 * uint32_t(u), u < r.name.size() ? r.name[u] : 0);
      rex::Store32(base(), props + 24, 0x20008107);
      rex::Store64(base(), props + 24 + 16, r.key);
      rex::Store32(base(), props + 48, 0x10000004);
      rex::Store32(base(), props + 48 + 16, r.setting0);
      rex::Store32(base(), ctxs, 0x800B);
      rex::Store32(base(), ctxs + 4, r.mode);
      cursor = text + 64;
    }
    rex::Store32(base(), buffer, n);
    rex::Store32(base(), buffer + 4, records);
    rex::Store32(base(), L_ + lobby::kSearchBuffer, buffer);
    // The step takes results in only while this flag is set, and clears it, so each new search has
    // to be laid again.
    rex::Store32(base(), L_ + lobby::kSearchFlag, 1);
    rex::Store32(base(), L_ + lobby::kRequestA, 0);
    rex::Store32(base(), L_ + lobby::kRequestA + 24, 0);
  }
  // Gives 1 while the search is still pending, 0 when the step went through, and otherwise a
  // failure code.
  uint32_t Step() {
    Call(addr::kLobbySearchStep, {L_});
    return uint32_t(Result());
  }
  // Session ids in list order, which makes both the selection and the sorting visible.
  std::vector<uint64_t> Ids() {
    guest::GuestVector list(ctx, base(), L_ + lobby::kOnlineSessions, session_entry::kSize);
    std::vector<uint64_t> out;
    for (uint32_t i = 0; i < list.size(); ++i) out.push_back(rex::Load64(base(), list.At(i) + session_entry::kInfo));
    return out;
  }
  // The address holds only until the list is changed or sorted; fetch it again after a step.
  uint32_t Entry(uint32_t i) {
    guest::GuestVector list(ctx, base(), L_ + lobby::kOnlineSessions, session_entry::kSize);
    return list.At(i);
  }
  uint32_t W(uint32_t off) { return rex::Load32(base(), L_ + off); }

  rex::testing::Fake *known_ = nullptr, *lookup_ = nullptr;
  std::set<uint64_t> known_keys_;
  uint32_t lookup_answer_ = 0, L_ = 0;
};

TEST_F(SearchIntakeTest, SkipsWhatCannotBeJoined) {
  struct Case {
    const char* name;
    Found result;
    bool listed;
  };
  // Each row spoils one thing. The empty one has 0 + 0 filled slots, the full one 0 + 0 open
  // slots, and the others match the lobby's session id or its first member's name.
  const Case cases[] = {
      {"usable", {.id = 1}, true},
      {"own session", {.id = 0x77}, false},
      {"empty", {.id = 2, .filled_public = 0}, false},
      {"full", {.id = 3, .open_public = 0}, false},
      {"own name", {.id = 4, .name = u"Me"}, false},
  };
  // The lobby is in session 0x77, and its first member is named "Me".
  rex::Store32(base(), L_ + lobby::kSessionHandle, 0x1234);
  rex::Store64(base(), L_ + lobby::kSessionInfo, 0x77);
  const uint32_t node = Alloc(member_node::kSize), sentinel = L_ + lobby::kListSentinel;
  rex::Store32(base(), sentinel + member_node::kNext, node);
  rex::Store32(base(), node + member_node::kNext, sentinel);
  rex::StoreWString(base(), node + member_node::kMember + member::kName, u"Me");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The lobby is kept between rows for its session and member, so the list and the probe count
    // must be emptied or the previous row would be counted again.
    guest::GuestVector(ctx, base(), L_ + lobby::kOnlineSessions, session_entry::kSize).Release();
    rex::Store32(base(), L_ + lobby::kQosProbeCount, 0);
    Lay({c.result});
    // A skipped result is not an error: the step still gives 0 and the search counts as taken in.
    EXPECT_EQ(Step(), 0u);
    EXPECT_EQ(Ids().size(), c.listed ? 1u : 0u);
    EXPECT_EQ(W(lobby::kSearchFlag), 0u);
  }
  EXPECT_EQ(lookup_->count(), 1u);  // only the usable one was probed
}

TEST_F(SearchIntakeTest, SevenUsableGiveFiveAndKnownFiguresAreNotProbed) {
  std::vector<Found> results;
  // Keys run from 101 to 107 and setting0 equals the id, so each value can be traced back to its
  // result.
  for (uint64_t i = 1; i <= 7; ++i) results.push_back({.id = i, .filled_private = 1, .key = 100 + i, .setting0 = uint8_t(i)});
  // The keys of ids 2 and 4. Of the five listed, only 1, 3 and 5 then need a probe.
  known_keys_ = {102, 104};
  Lay(results);
  // Laying marked the search done; this puts it back to pending for one step.
  rex::Store32(base(), L_ + lobby::kRequestA, 997);
  EXPECT_EQ(Step(), 1u);  // still running
  rex::Store32(base(), L_ + lobby::kRequestA, 0);
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(Ids(), (std::vector<uint64_t>{1, 2, 3, 4, 5}));
  ASSERT_EQ(lookup_->count(), 1u);
  EXPECT_EQ(lookup_->calls()[0].r3, 3u);
  EXPECT_EQ(W(lobby::kQosProbeCount), 3u);
  // Keys are 8 bytes each and skip the known ones: 101, 103, 105, so the second is 103.
  EXPECT_EQ(rex::Load64(base(), L_ + lobby::kQosKeys + 8), 103u);
  EXPECT_EQ(W(lobby::kQosRunning), 1u);
  EXPECT_EQ(W(lobby::kQosAddressBlocks), 0u);  // the lists are cleared after the start
  const uint32_t e = Entry(1);
  EXPECT_EQ(rex::Load8(base(), e + session_entry::kMeasured), 1);  // known: not queued
  EXPECT_EQ(rex::Load8(base(), Entry(0) + session_entry::kMeasured), 0);
  // Slots are open plus filled: 3 + 1 = 4 public and 0 + 1 = 1 private. Players are the filled
  // ones of both kinds, 1 + 1 = 2.
  EXPECT_EQ(rex::Load32(base(), e + session_entry::kPublicSlots), 4u);
  EXPECT_EQ(rex::Load32(base(), e + session_entry::kPrivateSlots), 1u);
  EXPECT_EQ(rex::Load32(base(), e + session_entry::kPlayers), 2u);
  EXPECT_EQ(rex::Load32(base(), e + 120), 6u);
  EXPECT_EQ(rex::Load32(base(), e + session_entry::kSessionValue), 4u);
  EXPECT_EQ(rex::Load8(base(), e + session_entry::kSettings), 2);
  EXPECT_EQ(rex::Load16(base(), e + session_entry::kHostName), u'H');
  EXPECT_EQ(rex::Load64(base(), e + session_entry::kLookupKey), 102u);
}

TEST_F(SearchIntakeTest, FailedSearchAndFailedLookupAreReported) {
  Lay({{.id = 1}});
  FakeAt(guest::kOverlappedExtendedError).Returns(0x80151000u);
  // The request's status word is 0 here, so the failure is seen only through the extended error,
  // which is returned unchanged.
  EXPECT_EQ(Step(), 0x80151000u);
  EXPECT_TRUE(Ids().empty());
  EXPECT_EQ(W(lobby::kSearchFlag), 0u);
  FakeAt(guest::kOverlappedExtendedError).Returns(0);
  lookup_answer_ = 5;
  Lay({{.id = 1}});
  // The lookup's own code 5 is not passed on; the step gives the general failure word and does not
  // mark a lookup as running.
  EXPECT_EQ(Step(), 0x80004005u);
  EXPECT_EQ(W(lobby::kQosRunning), 0u);
}

TEST_F(SearchIntakeTest, LaterPassesCountUnreachableStopAtIncompleteAndSortForQuickMatch) {
  // None of the keys is known, so all three are probed and record k of the lookup belongs to entry
  // k of the list.
  Lay({{.id = 1, .key = 11}, {.id = 2, .key = 12}, {.id = 3, .key = 13}});
  ASSERT_EQ(Step(), 0u);
  // The lookup's block: the first two complete (the second unanswered), the third not yet.
  const uint32_t result = Alloc(8 + 3 * 24);
  rex::Store32(base(), result, 3);
  rex::Store32(base(), result + 4, 1);
  auto rec = [&](uint32_t k) { return result + 8 + 24 * k; };
  // The first byte tells the state: 3 is complete with an answer, 1 complete without one. The
  // third record's byte is left unwritten, so it counts as incomplete.
  rex::Store8(base(), rec(0), 3);
  rex::Store16(base(), rec(0) + 14, 40);
  rex::Store8(base(), rec(1), 1);
  rex::Store16(base(), rec(1) + 14, 0xFFFF);
  rex::Store16(base(), rec(2) + 14, 0xFFFF);
  rex::Store32(base(), L_ + lobby::kQosResult, result);
  std::vector<uint32_t> applied;
  FakeAt(addr::kSessionListApplyProbe).Does([&](PPCContext& c, uint8_t* b) {
    applied.push_back(uint32_t(c.r4));
    // As the real one: mark the entry measured with the record's figures.
    guest::GuestVector list(c, b, L_ + lobby::kOnlineSessions, session_entry::kSize);
    const uint32_t e = list.At(uint32_t(c.r4));
    // The figure at offset 14 is what the quick-match order is checked on, so the fake has to copy
    // it into the entry.
    rex::Store16(b, e + session_entry::kFigure2, rex::Load16(b, rec(uint32_t(c.r4)) + 14));
    rex::Store8(b, e + session_entry::kMeasured, 1);
    c.r3 = 1;
  });
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(applied, (std::vector<uint32_t>{0, 1}));  // stops at the incomplete third
  EXPECT_EQ(W(lobby::kQosUnreachable), 1u);
  // One record is still pending in the header, so the lookup is not finished.
  EXPECT_EQ(W(lobby::kQosDone), 0u);
  EXPECT_EQ(Ids(), (std::vector<uint64_t>{1, 2, 3}));  // no quick match: search order
  // Quick match: the third completes fast and moves first; the unmeasured stay last.
  rex::Store8(base(), L_ + lobby::kFlagBytes + 4, 1);
  rex::Store8(base(), rec(2), 3);
  rex::Store16(base(), rec(2) + 14, 10);
  rex::Store32(base(), result + 4, 0);
  applied.clear();
  EXPECT_EQ(Step(), 0u);
  // The second pass meets the unanswered record again; adding to the old count would give 2.
  EXPECT_EQ(W(lobby::kQosUnreachable), 1u);  // recounted
  EXPECT_EQ(W(lobby::kQosDone), 1u);
  // The figures are now 40, 0xFFFF and 10, so id 3 goes from last place to first.
  EXPECT_EQ(Ids().front(), 3u);
}

}  // namespace
}  // namespace game::online::testing
