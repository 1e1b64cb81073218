// The unit object: creation with failing allocations, serials, instance counting against a python
// model, the state rule, stop by state and mode, teardown and the queries of a unit not playing.
#include <sstream>

#include "rex/testing/oracle.h"
#include "units_fixture.h"

namespace game::audio_b_modules::units {
namespace {

class UnitTest : public UnitsTest {
 protected:
  void SetUp() override {
    UnitsTest::SetUp();
    m_ = NewManager();
    ASSERT_NE(m_, 0u);
    u_ = NewUnit(m_);
    ASSERT_NE(u_, 0u);
  }
  uint32_t m_ = 0, u_ = 0;
};

TEST_F(UnitTest, ConstructionFields) {
  EXPECT_EQ(L(u_ + unit_layout::kTable), bm::kSndBUnitClass);
  EXPECT_EQ(L(u_ + unit_layout::kManager), m_);
  EXPECT_EQ(L(u_ + unit_layout::kPlayback), L(m_ + manager_layout::kPlayback));
  EXPECT_EQ(L(u_ + unit_layout::kSource), 0u);
  EXPECT_EQ(State(u_), 0);
  EXPECT_NE(BankOf(u_), 0u);
  EXPECT_EQ(banks_[BankOf(u_)].count, 8u);
  EXPECT_EQ(L(u_ + unit_layout::kStartResultA), 0u);
  EXPECT_EQ(L(u_ + unit_layout::kStartResultB), 1u);
  EXPECT_EQ(F(u_ + unit_layout::kLevel), 1.0f);
  EXPECT_EQ(L(u_ + unit_layout::kPending + param_block::kOwnerUnit), u_);  // written by the start
  EXPECT_EQ(L(u_ + unit_layout::kApplied + param_block::kOwnerUnit), 0u);
  EXPECT_EQ(F(u_ + unit_layout::kApplied + param_block::kPair4), 1.0f);
  EXPECT_EQ(L(m_ + manager_layout::kUnits), u_ + unit_layout::kManagerLink);  // newest on the manager's list
  EXPECT_EQ(L(m_ + manager_layout::kUnits + 8), 2u);
}

TEST_F(UnitTest, TwentyUnitsTakeSerialsThatGrowByOne) {
  const uint32_t first = L(u_ + unit_layout::kUnitSerial);
  EXPECT_EQ(first, 2u);  // the manager's own unit drew 1
  for (uint32_t i = 1; i <= 20; ++i) EXPECT_EQ(L(NewUnit(m_) + unit_layout::kUnitSerial), first + i);
}

TEST_F(UnitTest, SerialsSkipAllOnesAndWrapToZero) {
  S(bm::kUnitSerialCounter, 0xFFFFFFFDu);
  EXPECT_EQ(L(NewUnit(m_) + unit_layout::kUnitSerial), 0xFFFFFFFEu);
  EXPECT_EQ(L(NewUnit(m_) + unit_layout::kUnitSerial), 0u);
  EXPECT_EQ(L(NewUnit(m_) + unit_layout::kUnitSerial), 1u);
  EXPECT_EQ(G(bm::kSndBUnitGetSerial, {u_}), L(u_ + unit_layout::kUnitSerial));
  S(u_ + unit_layout::kRequestSerial, 77);
  EXPECT_EQ(G(bm::kSndBUnitGetRequestSerial, {u_}), 77u);
  EXPECT_EQ(G(bm::kSndBUnitGetPlayback, {u_}), L(m_ + manager_layout::kPlayback));
}

TEST_F(UnitTest, MoveCategoryFollowsTheModelForEveryKindPair) {
  rex::testing::OracleFiles files;
  ASSERT_TRUE(rex::testing::RunCommand(std::string("/usr/bin/python3 ") + UNITS_ORACLE + " move " + files.folder().string()));
  std::istringstream in(files.ReadText("moves.txt"));
  const uint32_t fields[] = {unit_layout::kKind1Count, unit_layout::kKinds2To4Count, unit_layout::kKind8Count, unit_layout::kKind6Count, unit_layout::kState, unit_layout::kStopRequested};
  int32_t v[14];
  uint32_t lines = 0;
  while (in >> v[0]) {
    for (int k = 1; k < 14; ++k) in >> v[k];
    for (int k = 0; k < 6; ++k) S(u_ + fields[k], uint32_t(v[k]));
    Move(u_, v[6], v[7]);
    for (int k = 0; k < 6; ++k) {
      ASSERT_EQ(I(u_ + fields[k]), v[8 + k]) << "field " << k << " from line " << lines << " (" << v[6] << " -> " << v[7] << ")";
    }
    ++lines;
  }
  EXPECT_EQ(lines, 6000u);
}

TEST_F(UnitTest, StateRuleCases) {
  // Counters all 0 in state 2: 3 on the next recompute, or 0 with the stop flag cleared.
  S(u_ + unit_layout::kState, 2);
  Call(bm::kSndBUnitRecomputeState, {u_});
  EXPECT_EQ(State(u_), 3);
  S(u_ + unit_layout::kState, 2);
  S(u_ + unit_layout::kStopRequested, 1);
  Call(bm::kSndBUnitRecomputeState, {u_});
  EXPECT_EQ(State(u_), 0);
  EXPECT_EQ(L(u_ + unit_layout::kStopRequested), 0u);
  // Kind 8 then back to 0: state 4 stays.
  Move(u_, 0, 8);
  EXPECT_EQ(State(u_), 4);
  Move(u_, 8, 0);
  EXPECT_EQ(State(u_), 4);
  Call(bm::kSndBUnitRecomputeState, {u_});
  EXPECT_EQ(State(u_), 4);
  // Kind 7: entering counts nothing, leaving lowers the kind-6 counter.
  Move(u_, 0, 7);
  EXPECT_EQ(I(u_ + unit_layout::kKind6Count), 0);
  Move(u_, 7, 0);
  EXPECT_EQ(I(u_ + unit_layout::kKind6Count), -1);
}

struct StopCase {
  int32_t state;
  uint32_t mode;
  int32_t state_after;
  uint32_t stop_requested;
  const char* service;  // the call asked of the playback service, or ""
};

TEST_F(UnitTest, StopByStateAndMode) {
  const StopCase cases[] = {
      {3, 0, 0, 0, ""},           {3, 1, 0, 0, ""},          {4, 0, 0, 0, "retire"},
      {4, 1, 0, 0, "retire"},     {0, 0, 0, 1, "stop unit"}, {1, 0, 1, 1, "stop unit"},
      {2, 1, 2, 1, "dispatch"},   {1, 2, 1, 1, ""},          {0, 1, 0, 1, "dispatch"},
      {5, 0, 5, 0, ""},           {-1, 1, -1, 0, ""},
  };
  for (const StopCase& c : cases) {
    S(u_ + unit_layout::kState, uint32_t(c.state));
    S(u_ + unit_layout::kStopRequested, 0);
    service_calls_.clear();
    V(u_, unit_op::kStop, {c.mode, Status()});
    EXPECT_EQ(St(), 0);
    EXPECT_EQ(State(u_), c.state_after) << c.state << "/" << c.mode;
    EXPECT_EQ(L(u_ + unit_layout::kStopRequested), c.stop_requested) << c.state << "/" << c.mode;
    if (*c.service == 0) {
      EXPECT_TRUE(service_calls_.empty()) << c.state << "/" << c.mode;
    } else {
      ASSERT_EQ(service_calls_.size(), 1u) << c.state << "/" << c.mode;
      EXPECT_EQ(service_calls_[0].what, c.service);
      // The unit serial is the service's key; the dispatch takes 0 before it.
      EXPECT_EQ(c.service == std::string("dispatch") ? service_calls_[0].b : service_calls_[0].a, L(u_ + unit_layout::kUnitSerial));
    }
  }
  // The mode-0 form.
  S(u_ + unit_layout::kState, 1);
  service_calls_.clear();
  V(u_, unit_op::kStopMode0, {Status()});
  ASSERT_EQ(service_calls_.size(), 1u);
  EXPECT_EQ(service_calls_[0].what, "stop unit");
}

TEST_F(UnitTest, CreationFailsCleanlyAtEachAllocation) {
  // The unit's allocations: the unit, the bank, the bank's array.
  for (uint32_t n = 1; n <= 3; ++n) {
    const auto live = live_blocks().size();
    ClearNotices();
    FailNthAllocation(n);
    EXPECT_EQ(NewUnit(m_), 0u) << n;
    EXPECT_EQ(St(), -3) << n;
    EXPECT_EQ(live_blocks().size(), live) << n;
    EXPECT_EQ(L(m_ + manager_layout::kUnits + 8), 2u);
    // Only the unit's own allocation is reported; a failed start gives a notice.
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_EQ(notices()[0].report, n == 1);
    EXPECT_EQ(notices()[0].message, n == 1 ? bm::units_text::kMsgUnitNoMemory : bm::units_text::kMsgSlotBankFailed);
  }
  FailNthAllocation(1000);
}

TEST_F(UnitTest, QueriesOfAUnitNotPlaying) {
  const uint32_t a = Alloc(8), b = a + 4;
  for (uint32_t slot : {unit_op::kQueryPlayback, unit_op::kQueryProgress, unit_op::kGetStartResult}) {
    S(a, 9);
    S(b, 9);
    V(u_, slot, {a, b, Status()});
    EXPECT_EQ(St(), 0);
    EXPECT_EQ(L(a), 0u) << slot;
    EXPECT_EQ(L(b), 1u) << slot;
  }
  EXPECT_EQ(V(u_, unit_op::kQueryPosition, {Status()}), 0u);
  ClearNotices();
  for (uint32_t slot : {unit_op::kGetSourceInfoA, unit_op::kGetSourceInfoB, unit_op::kGetSourceInfoC, unit_op::kGetSourceInfoD}) {
    EXPECT_EQ(V(u_, slot, {Status()}), 0u);
    EXPECT_EQ(St(), -1);
  }
  EXPECT_EQ(notices().size(), 4u);
  EXPECT_EQ(V(u_, unit_op::kSourceOwner, {Status()}), 0u);
  EXPECT_EQ(V(u_, unit_op::kQueryDescription, {Status()}), 0u);
  EXPECT_EQ(St(), 0);
  EXPECT_EQ(V(u_, unit_op::kControlCount, {Status()}), 0u);
  EXPECT_EQ(V(u_, unit_op::kControlName, {0, Status()}), 0u);
  EXPECT_EQ(G(bm::kSndBUnitGetRenderer, {u_}), renderer_);
  EXPECT_EQ(G(bm::kSndBUnitSourceOwnedBy, {u_, 0}), 0u);
  EXPECT_EQ(G(bm::kSndBUnitHasSource, {u_, 0}), 1u);  // no source is the null source
  V(u_, unit_op::kNoOp1, {5, Status()});
  EXPECT_EQ(St(), 0);
  V(u_, unit_op::kNoOp2, {5, 6, Status()});
  EXPECT_EQ(St(), 0);
  // Playing word set but state 0: still not playing.
  S(u_ + unit_layout::kPlaying, 1);
  EXPECT_EQ(V(u_, unit_op::kQueryPosition, {Status()}), 0u);
}

TEST_F(UnitTest, ReleaseStopsWaitsAndLetsGoOfEverything) {
  const uint32_t o = NewDataObject({{"hit", 1, "hit set"}}, {{"wind", "speed"}});
  V(m_, manager_op::kAddItem, {o, Status()});
  ASSERT_EQ(St(), 0);
  V(u_, unit_op::kSelectByName, {Text("hit"), Status()});
  ASSERT_EQ(St(), 0);
  V(u_, unit_op::kAttachRecord, {Text("wind"), 3, Status()});
  ASSERT_EQ(St(), 0);
  ASSERT_EQ(L(o + kUnitUses), 1u);
  const uint32_t source = L(u_ + unit_layout::kSource), bank = BankOf(u_);
  // Two instances drain over three passes of the playback service.
  Move(u_, 0, 1);
  Move(u_, 0, 2);
  int passes = 0;
  on_process_ = [&] {
    if (++passes == 2) Move(u_, 1, 0);
    if (passes == 3) Move(u_, 2, 0);
  };
  events_.clear();
  V(u_, unit_op::kRelease, {Status()});
  EXPECT_EQ(St(), 0);
  EXPECT_EQ(passes, 3);
  EXPECT_EQ(slept_ms_, 2u);
  EXPECT_EQ(fs_polls_, 2u);
  EXPECT_EQ(events_[0], "dispatch");  // the stop with mode 1
  EXPECT_EQ(events_[1], "lock all");
  EXPECT_EQ(events_[2], "process");
  EXPECT_EQ(events_[3], "unlock all");
  EXPECT_EQ(L(o + kUnitUses), 0u);
  EXPECT_EQ(banks_.count(bank), 0u);
  EXPECT_TRUE(sources_[source].destroyed);
  EXPECT_EQ(L(m_ + manager_layout::kUnits + 8), 1u);
  V(m_, manager_op::kDestroy, {Status()});
  ExpectNoLeaks();
}

TEST_F(UnitTest, FinishOfAPlaybackThatNeverDrainsIsBounded) {
  Move(u_, 0, 1);  // an instance that never leaves
  ClearNotices();
  V(u_, unit_op::kRelease, {Status()});
  EXPECT_EQ(slept_ms_, 2000u);  // the bound, under the fake clock
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0].message, bm::units_text::kMsgWaitBound);
  // The service retired the unit's requests before the unit went.
  EXPECT_EQ(service_calls_.back().what, "retire");
  EXPECT_EQ(L(m_ + manager_layout::kUnits + 8), 1u);
}

}  // namespace
}  // namespace game::audio_b_modules::units
