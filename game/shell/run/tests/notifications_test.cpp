// Notifications of the emulated run: the ring of sprites, the triggers over packed run records, the
// per-run reset and the amount queries.
#include <gtest/gtest.h>

#include "run_test.h"

namespace game::shell::testing {
namespace {

// Steps the emulated run's notification triggers over prepared run records and checks which
// notifications they raise and what state they leave. Tests of the triggers replace the routine
// that shows a sprite with a recorder and judge them by the index they pass on; RingTest keeps the
// real routine to check ring, stacking and amounts. Counters, last keys and samples stay in guest
// memory between calls, so the order of the steps in a case matters.
constexpr uint32_t kNotify = addr::kEmuNotifyState;

class NotificationsTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    LayRecord(kIdle);
  }
  // Records the notifications the triggers raise instead of showing them.
  void RecordShows() {
    // With the show replaced, neither the ring nor the amounts change, so a test that calls this
    // sees just the indexes, in the order they were raised.
    FakeAt(addr::kEmuSpriteShow).Does([this](PPCContext& c, uint8_t*) { raised_.push_back(int32_t(c.r3)); });
  }
  // The four triggers lie one after another in guest memory, in the same order as their
  // conditions.
  uint32_t Trigger(uint32_t k) const { return addr::kEmuCountTriggers + k * count_trigger::kSize; }
  uint32_t Load(uint32_t at) const { return rex::Load32(base(), at); }
  // The display takes any nonzero word here as suppressed.
  void Suppress(bool on) { SetRamWord(0x501A8C, on ? 1 : 0); }
  std::vector<int32_t> raised_;
};

TEST_F(NotificationsTest, ConditionsOverPackedRecords) {
  const uint32_t conditions[4] = {addr::kEmuCondValue100Bit5Clear, addr::kEmuCondValue100WordZero,
                                  addr::kEmuCondValue290, addr::kEmuCondValue200Bit8Set};
  struct Case {
    const char* name;
    const RecordBytes& record;
    int expected[4];
  };
  // The V values stand on both sides of the limits 100, 200 and 290. Bit 5 blocks the first
  // condition at V 100 and again at V 200. The fourth needs bit 8 and V 200 together: bit 8 at V
  // 199 gives 0. The second holds for the plain V 100 record but not for the records with a higher
  // V.
  const Case cases[] = {
      {"V 99", kV99, {0, 0, 0, 0}},           {"V 100", kV100, {1, 1, 0, 0}},
      {"V 100, bit 5", kV100Bit5, {0, 0, 0, 0}}, {"V 199, bit 8", kV199Bit8, {1, 0, 0, 0}},
      {"V 200, bits 5 and 8", kV200Bit8, {0, 0, 0, 1}}, {"V 289", kV289, {1, 0, 0, 0}},
      {"V 290", kV290, {1, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    LayRecord(c.record);
    for (uint32_t k = 0; k < 4; ++k) {
      Call(conditions[k], {Trigger(k)});
      EXPECT_EQ(Result(), uint64_t(c.expected[k])) << c.name << ", condition " << k;
    }
  }
}

TEST_F(NotificationsTest, TriggerInterfacesPairConditionsWithCountsInOrder) {
  // The number of steps in a row for which each condition has to hold. The fourth needs the
  // fewest, 128, and is the one the stepping tests below use.
  const uint32_t counts[4] = {960, 512, 640, 128};
  LayRecord(kV290);
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(rex::CallVirtual(ctx, base(), Trigger(k), count_trigger::kSlotRequired), counts[k]) << k;
  }
  // Done last, because the destructor puts the base class's vtable into trigger 0, and its own
  // methods can no longer be reached through it.
  Call(addr::kEmuCountTriggerDestruct, {Trigger(0), 0});
  EXPECT_EQ(Load(Trigger(0)), addr::kEmuCountTriggerBaseVtable);
}

// The fourth trigger (V >= 200 with bit 8, 128 steps) over runs of its condition.
TEST_F(NotificationsTest, CountTriggerFiresAtTheRequiredCountAndRestartsOnFalse) {
  RecordShows();
  // The trigger passes this index to the show, which is why 8 is expected in raised_.
  rex::Store32(base(), Trigger(3) + count_trigger::kIndex, 8);
  struct Run {
    const RecordBytes* record;
    uint32_t steps;
    bool suppressed;
  };
  struct Case {
    const char* name;
    std::vector<Run> runs;
    std::vector<uint32_t> fired_after;  // step numbers (1-based) that showed notification 8
  };
  // A false step throws away the first 100, so that case fires at 100 + 1 + 128 = 229. The 50
  // suppressed steps carry a record that fails the condition, yet the count goes on from 100 and
  // fires at 100 + 50 + 28 = 178.
  const Case cases[] = {
      {"exactly the count", {{&kV200Bit8, 128, false}}, {128}},
      {"one short", {{&kV200Bit8, 127, false}}, {}},
      {"twice in a row", {{&kV200Bit8, 256, false}}, {128, 256}},
      {"a false step restarts", {{&kV200Bit8, 100, false}, {&kV199Bit8, 1, false}, {&kV200Bit8, 128, false}}, {229}},
      {"suppressed steps neither count nor restart",
       {{&kV200Bit8, 100, false}, {&kV199Bit8, 50, true}, {&kV200Bit8, 28, false}},
       {178}},
  };
  for (const Case& c : cases) {
    raised_.clear();
    // The count stays in the trigger between calls: the case that is one short leaves 127 behind,
    // and the next case would fire on its first step.
    rex::Store32(base(), Trigger(3) + count_trigger::kCounter, 0);
    std::vector<uint32_t> fired;
    uint32_t step = 0;
    for (const Run& run : c.runs) {
      LayRecord(*run.record);
      Suppress(run.suppressed);
      for (uint32_t i = 0; i < run.steps; ++i) {
        ++step;
        // Comparing the size before and after ties a show to the very step that caused it.
        const size_t before = raised_.size();
        Call(addr::kEmuCountTriggerStep, {Trigger(3)});
        if (raised_.size() != before) fired.push_back(step);
      }
    }
    Suppress(false);
    EXPECT_EQ(fired, c.fired_after) << c.name;
    for (int32_t index : raised_) EXPECT_EQ(index, 8) << c.name;
  }
}

TEST_F(NotificationsTest, MagnitudeReportsOncePerEpisodeWithHysteresis) {
  RecordShows();
  const uint32_t state = kNotify + notify_state::kMagnitudeState;
  struct Step {
    const RecordBytes* record;
    int32_t shown;  // -1 none
    uint32_t state_after;
  };
  // The rows form one sequence, each starting from the state the row before left: 0 is idle, 1
  // active, 2 reported. An episode starts at 0x1000 and lasts until the magnitude is below 0x400
  // or B is cleared, so a value moving between the two limits cannot report twice. Starting takes
  // a step of its own, hence kSwing280 shows 7 only on its second step. -0x8000 has no positive
  // counterpart in 16 bits, so its magnitude needs a wider type.
  const Step steps[] = {
      {&kSwing149, -1, 1},  // |M| reaches 0x1000 with B set: active
      {&kSwing149, -1, 1},  // V below 150: nothing yet
      {&kSwing150, 6, 2},   // reported
      {&kSwing280, -1, 2},  // at most once per episode
      {&kHold280, -1, 2},   // 0x400 still holds
      {&kDrop280, -1, 0},   // below 0x400: ends
      {&kSwing280, -1, 1},  // |-0x8000| starts again
      {&kSwing280, 7, 2},   // V >= 280 shows 7
      {&kNoB280, -1, 0},    // B cleared: ends
  };
  int n = 0;
  for (const Step& s : steps) {
    LayRecord(*s.record);
    raised_.clear();
    Call(addr::kEmuMagnitudeTriggerStep, {state});
    EXPECT_EQ(raised_, s.shown < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{s.shown}) << "step " << n;
    EXPECT_EQ(Load(state), s.state_after) << "step " << n;
    ++n;
  }
}

TEST_F(NotificationsTest, KeyTableAgainstTheProgressCounter) {
  RecordShows();
  const uint32_t entries = Alloc(16 * key_table::kEntrySize);
  // An entry is a 16-bit key, compared with the progress, and a 32-bit value that the run value
  // has to reach.
  auto entry = [&](uint32_t i, uint16_t key, uint32_t value) {
    rex::Store16(base(), entries + i * key_table::kEntrySize, key);
    rex::Store32(base(), entries + i * key_table::kEntrySize + key_table::kEntryValue, value);
  };
  entry(0, 10, 100);
  entry(1, 20, 500);
  entry(2, 10, 0);  // never reached: the first match decides
  // Written one header further on, where variant 1 finds its entry count and the address of its
  // entries.
  LayWords(addr::kEmuKeyTableHeaders + key_table::kHeaderSize, {3, entries});
  SetVariant(1);
  const uint32_t table = kNotify + notify_state::kKeyTable;
  Call(addr::kEmuKeyTableReset, {table});
  EXPECT_EQ(Load(table + key_table::kCount), 3u);
  // This start value differs from the first progress below, so that step counts as a change of
  // key.
  EXPECT_EQ(rex::Load16(base(), table + key_table::kLastKey), 0xFFFF);

  struct Step {
    uint16_t progress;
    uint32_t value;
    bool shown;
  };
  // A key is checked again once another one has come between: 10 fails at 99, is ignored at 200
  // and passes at 100 after 20 was seen. Its second entry, with value 0, would have shown
  // something at 99 if it were reached. 30 has no entry and shows nothing, however high the value.
  const Step steps[] = {{10, 99, false},   // below the entry's value
                        {10, 200, false},  // the same key is checked once
                        {20, 499, false}, {10, 100, true}, {30, 9999, false}, {20, 500, true}};
  for (const Step& s : steps) {
    // The record is laid first, because the value and progress set next are fields inside it.
    LayRecord(kIdle);
    SetRamWord(kRunRecordAt + 0x18, s.value);
    SetProgress(s.progress);
    raised_.clear();
    Call(addr::kEmuKeyTriggerStep, {table});
    EXPECT_EQ(raised_, s.shown ? std::vector<int32_t>{2} : std::vector<int32_t>{}) << s.progress << " " << s.value;
  }

  // A variant past the tables loads nothing.
  SetVariant(3);
  Call(addr::kEmuKeyTableReset, {table});
  // The count of 3 from the first load has to be replaced by 0, or the old entries would go on
  // matching.
  EXPECT_EQ(Load(table + key_table::kCount), 0u);
}

TEST_F(NotificationsTest, KeyTableLoadKeepsToNineEntries) {
  const uint32_t entries = Alloc(16 * key_table::kEntrySize);
  for (uint32_t i = 0; i < 16; ++i) {
    rex::Store16(base(), entries + i * key_table::kEntrySize, uint16_t(0x100 + i));
    rex::Store32(base(), entries + i * key_table::kEntrySize + key_table::kEntryValue, 0xEEEEEEEEu);
  }
  // Sixteen entries are offered to a table that holds nine. The anchor flag, stack step and ring
  // position checked afterwards belong to the same state and would show a copy that ran on.
  LayWords(addr::kEmuKeyTableHeaders, {16, entries});
  rex::StoreF32(base(), kNotify + notify_state::kStackStep, 30.0f);
  rex::Store32(base(), kNotify + notify_state::kRingPosition, 4);
  const uint32_t table = kNotify + notify_state::kKeyTable;
  // The load takes the variant as an argument, while the reset goes by the variant set in the
  // emulated RAM.
  Call(addr::kEmuKeyTableLoad, {table, 0});
  EXPECT_EQ(Load(table + key_table::kCount), 9u);
  // Index 8 is the last entry kept, with the key 0x100 + 8.
  EXPECT_EQ(rex::Load16(base(), table + key_table::kEntries + 8 * key_table::kEntrySize), 0x108);
  EXPECT_EQ(rex::Load8(base(), kNotify + notify_state::kAnchorsLoaded), 0);
  EXPECT_EQ(StateF(notify_state::kStackStep), 30.0f);
  EXPECT_EQ(State(notify_state::kRingPosition), 4u);
}

TEST_F(NotificationsTest, MarkerArmsAtTAndShowsAtTPlusOne) {
  RecordShows();
  const uint32_t marker = kNotify + notify_state::kMarkerArmed;
  struct Case {
    const char* name;
    uint8_t variant;
    std::vector<std::pair<uint16_t, bool>> steps;  // progress, marker flags set
    bool suppressed_at_end;
    std::vector<int32_t> shown;
  };
  // The arming progress t is 5, 136 and 479 for variants 0, 1 and 2. The flags have to be set at t
  // but not at t + 1, where the show happens. Progress 0 takes the arming back, whereas another
  // value such as 3 leaves it in place.
  const Case cases[] = {
      {"variant 0", 0, {{5, true}, {6, false}}, false, {11}},
      {"variant 1", 1, {{136, true}, {137, false}}, false, {11}},
      {"variant 2", 2, {{479, true}, {480, false}}, false, {11}},
      {"flags clear at t", 0, {{5, false}, {6, false}}, false, {}},
      {"progress 0 disarms", 0, {{5, true}, {0, false}, {6, false}}, false, {}},
      {"other progress keeps it armed", 0, {{5, true}, {3, false}, {6, false}}, false, {11}},
      {"suppressed at t + 1", 0, {{5, true}, {6, false}}, true, {}},
      {"pending spent after a show", 0, {{5, true}, {6, false}, {5, true}, {6, false}}, false, {11}},
      {"variant 3 has no marker", 3, {{5, true}, {6, false}}, false, {}},
  };
  for (const Case& c : cases) {
    raised_.clear();
    // The first byte is the armed flag and the second the pending one, which a show uses up.
    // Unless it is set again here, the cases after the first show would stay silent.
    rex::Store8(base(), marker, 0);
    rex::Store8(base(), marker + 1, 1);
    SetVariant(c.variant);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      LayRecord(c.steps[i].second ? kMarkFlags : kIdle);
      SetProgress(c.steps[i].first);
      // Just the last step is suppressed, so the marker is armed as usual and the show alone is
      // held back.
      Suppress(c.suppressed_at_end && i + 1 == c.steps.size());
      Call(addr::kEmuMarkTriggerStep, {marker});
    }
    Suppress(false);
    EXPECT_EQ(raised_, c.shown) << c.name;
  }
}

TEST_F(NotificationsTest, BurstCountsSamplesWithin320) {
  RecordShows();
  const uint32_t burst = kNotify + notify_state::kBurst;
  // The reset sets the number of samples needed to 3, which the last step below relies on.
  Call(addr::kEmuRunNotifyReset);
  // A falling clock: older samples lie above now, and only those within 320 count.
  struct Step {
    uint32_t clock;
    uint32_t recent;
    bool shown;
  };
  // At 1500 the sample from 1900 is 400 away, so only the new one counts. At 1300 the samples from
  // 1500 and 1400 are 200 and 100 away, which with the new one makes three and raises 9.
  const Step steps[] = {{2000, 1, false}, {1900, 2, false}, {1500, 1, false}, {1400, 2, false}, {1300, 3, true}};
  for (const Step& s : steps) {
    SetRamWord(0x5010CC, s.clock);
    raised_.clear();
    Call(addr::kEmuBurstMarkPending);
    EXPECT_EQ(rex::Load8(base(), burst + burst_record::kPending), 1);
    Call(addr::kEmuBurstTriggerStep, {burst});
    EXPECT_EQ(rex::Load8(base(), burst + burst_record::kPending), 0);
    EXPECT_EQ(raised_, s.shown ? std::vector<int32_t>{9} : std::vector<int32_t>{}) << s.clock;
    // A show restarts the samples, so the recent count is compared only for steps without one.
    if (!s.shown) {
      Call(addr::kEmuBurstCountRecent, {burst});
      EXPECT_EQ(Result(), s.recent) << s.clock;
    }
  }
  EXPECT_EQ(Load(burst + burst_record::kCount), 0u);  // restarted by the show

  // No step without a mark, none while suppressed.
  Call(addr::kEmuBurstTriggerStep, {burst});
  Suppress(true);
  Call(addr::kEmuBurstMarkPending);
  EXPECT_EQ(rex::Load8(base(), burst + burst_record::kPending), 0);
}

TEST_F(NotificationsTest, BurstShiftStaysWithinFiveSamples) {
  const uint32_t burst = kNotify + notify_state::kBurst;
  // Known values in two other fields of the state show whether a push writes past the samples.
  rex::Store32(base(), burst + burst_record::kRequired, 9);
  rex::Store32(base(), kNotify + notify_state::kAmountTotal, 0x1234);
  for (uint32_t i = 0; i < 8; ++i) {
    SetRamWord(0x5010CC, 100 + i);
    Call(addr::kEmuBurstPush, {burst});
  }
  EXPECT_EQ(Load(burst + burst_record::kRequired), 9u);
  EXPECT_EQ(State(notify_state::kAmountTotal), 0x1234u);
  // The newest sample comes first: clocks 107 down to 103 remain, and 100 to 102 have been pushed
  // out.
  for (uint32_t k = 0; k < burst_record::kSampleCount; ++k) EXPECT_EQ(Load(burst + burst_record::kSamples + 4 * k), 107 - k);
  Call(addr::kEmuBurstCountRecent, {burst});
  // The clock rises in this test, so the older samples lie below the newest, and all five still
  // count as recent.
  EXPECT_EQ(Result(), 5u);
}

TEST_F(NotificationsTest, VariantListsAtProgressZero) {
  RecordShows();
  struct Case {
    uint8_t variant, e;
    uint16_t progress;
    std::vector<int32_t> shown;
  };
  // Variants 0, 1 and 2 raise 14, 16 and 15, each for its own set of bytes: 4 shows nothing for
  // variant 0 but raises 16 for variant 1. The last row has a byte that variant 0 accepts, and
  // progress 1 keeps it silent.
  const Case cases[] = {{0, 8, 0, {14}}, {0, 16, 0, {14}}, {0, 0, 0, {14}},  {0, 4, 0, {}},    {1, 2, 0, {16}},
                        {1, 4, 0, {16}}, {1, 8, 0, {}},    {2, 4, 0, {15}},  {2, 8, 0, {15}},  {2, 0, 0, {15}},
                        {3, 0, 0, {}},   {0, 8, 1, {}}};
  for (const Case& c : cases) {
    raised_.clear();
    SetVariant(c.variant);
    SetRam8(0x5014B9, c.e);
    SetProgress(c.progress);
    Call(addr::kEmuNotifyByVariantTable);
    EXPECT_EQ(raised_, c.shown) << int(c.variant) << " " << int(c.e) << " " << c.progress;
  }
}

TEST_F(NotificationsTest, AmountClasses) {
  // The second class starts above 128 and the third at 320. As a shown amount is stored times 64,
  // 2 units still fall in the first class, 3 and 4 in the second and 5 in the third. 0xFFFFFFFF
  // lands in the top class, so the comparison has to be unsigned.
  const std::pair<uint32_t, uint32_t> cases[] = {{0, 0xAE2136},   {128, 0xAE2136}, {129, 0xAE2137},
                                                 {319, 0xAE2137}, {320, 0xAE2138}, {0xFFFFFFFF, 0xAE2138}};
  for (auto [last, expected] : cases) {
    rex::Store32(base(), kNotify + notify_state::kLastAmount, last);
    Call(addr::kEmuAmountClassValue);
    EXPECT_EQ(Result(), expected) << last;
  }
}

TEST_F(NotificationsTest, FlagsClearWalksTheFurtherRecords) {
  LayRecord(kFlagged);
  const uint32_t first = 0x560000;
  // Four records are marked but the count below is three, so the fourth has to keep its 0xAA.
  for (uint32_t i = 0; i < 4; ++i) SetRam8(first + 0x400 * i + 0x70, 0xAA);
  // The word at offset 8 of the first further record gives the distance from one record to the
  // next.
  SetRamWord(first + 8, 0x400);
  SetRamWord(0x501224, first);
  SetRamWord(0x501084, 3);
  SetRam8(0x5014B8, 0x55);
  Call(addr::kEmuRunFlagsClear);
  EXPECT_EQ(Ram8(kRunRecordAt + 0x70), 0);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(Ram8(first + 0x400 * i + 0x70), 0) << i;
  EXPECT_EQ(Ram8(first + 0x400 * 3 + 0x70), 0xAA);
  EXPECT_EQ(Ram8(0x5014B8), 0);
  EXPECT_EQ(rex::Load8(base(), kNotify + notify_state::kMarkerArmed), 0);
  // Pending is set again, which allows the marker one new show after this clear.
  EXPECT_EQ(rex::Load8(base(), kNotify + notify_state::kMarkerPending), 1);
}

// A count and stride from the emulated program that run out of work RAM stop at its end.
TEST_F(NotificationsTest, FlagsClearStopsAtTheEndOfWorkRam) {
  const uint32_t first = 0x5F0000;
  // Between 0x5F0000 and 0x600000 there is room for 0x10000 / 0x4000 = 4 records, whatever the
  // count says.
  SetRamWord(first + 8, 0x4000);
  SetRamWord(0x501224, first);
  SetRamWord(0x501084, 0xFFFFFFFF);
  Call(addr::kEmuRunFlagsClear);  // the fixture fails any access outside
  uint32_t record_writes = 0;
  // Counting from the first further record on leaves out the write to the byte at 0x5014B8.
  for (auto [at, v] : writes_) record_writes += at >= first && at < 0x600000;
  EXPECT_EQ(record_writes, 4u);
  EXPECT_EQ(Ram8(0x5014B8), 0);
  // No log line means the walk itself ends at the border, instead of running through the rest of
  // the huge count with dropped writes.
  EXPECT_FALSE(LogHas("outside work RAM"));

  // Not at progress 0, or not in mode 3: nothing.
  writes_.clear();
  SetProgress(1);
  Call(addr::kEmuRunFlagsClear);
  // Back at progress 0, the mode is the only reason left to do nothing.
  SetProgress(0);
  mode_ = 2;
  Call(addr::kEmuRunFlagsClear);
  EXPECT_TRUE(writes_.empty());
}

class RingTest : public NotificationsTest {
 protected:
  void SetUp() override {
    NotificationsTest::SetUp();
    // Parts 0x589 and 0x588 give the label and value points and 0x586 the base point (100, 400).
    // 0x587 at y 370 gives the stack step, 400 - 370 = 30.
    poses_[{0x110044, 0x58A}] = {{0x589, 40, 50, 1}, {0x588, 300, 50, 1}, {0x586, 100, 400, 1}, {0x587, 90, 370, 1}};
    // Pairs of notification index and amount; a show adds the amount times 64 to the state.
    SetAmounts({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}});
  }
};

TEST_F(RingTest, ResetReadsTheAnchorsOncePerProgramRun) {
  Call(addr::kEmuRunNotifyReset);
  EXPECT_EQ(StateF(notify_state::kLabelPoint), 40.0f);
  EXPECT_EQ(StateF(notify_state::kValuePoint), 300.0f);
  EXPECT_EQ(StateF(notify_state::kBasePoint), 100.0f);
  EXPECT_EQ(StateF(notify_state::kBasePoint + 4), 400.0f);
  EXPECT_EQ(StateF(notify_state::kStackStep), 30.0f);
  ASSERT_EQ(evaluations_.size(), 1u);
  EXPECT_EQ(evaluations_[0].time, 0.0f);
  EXPECT_EQ(resets_, (std::vector<uint32_t>{209, 208, 187}));
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(Ring(k), 17);
  EXPECT_EQ(Load(kNotify + notify_state::kBurst + burst_record::kRequired), 3u);

  // With the poses gone a second evaluation would find no anchors, so the unchanged count and step
  // show that the points loaded first are kept.
  poses_.clear();
  Call(addr::kEmuRunNotifyReset);
  EXPECT_EQ(evaluations_.size(), 1u);
  EXPECT_EQ(StateF(notify_state::kStackStep), 30.0f);
}

TEST_F(RingTest, StepAnchorWithoutBaseAnchorSubtractsFromTheCurrentStep) {
  poses_[{0x110044, 0x58A}] = {{0x587, 0, 12, 1}};
  // The step anchor's y is taken from whatever step is there: 50 - 12 = 38. With a base anchor,
  // that anchor's y takes the place of the 50.
  rex::StoreF32(base(), kNotify + notify_state::kStackStep, 50.0f);
  Call(addr::kEmuRunNotifyReset);
  EXPECT_EQ(StateF(notify_state::kStackStep), 38.0f);
  EXPECT_EQ(StateF(notify_state::kBasePoint + 4), 0.0f);
}

TEST_F(RingTest, SevenNotificationsStackAndReuseTheFirstSlot) {
  Call(addr::kEmuRunNotifyReset);
  resets_.clear();
  for (uint32_t i = 0; i < 6; ++i) Call(addr::kEmuSpriteShow, {i});
  // The newest, at k = 5, stands at the base y of 400, and each older one has a y smaller by 30,
  // down to 400 - 150 = 250 for the oldest.
  for (uint32_t k = 0; k < 6; ++k) {
    EXPECT_EQ(Ring(k), int32_t(k));
    EXPECT_EQ(slots_[202 + k].y, 400.0f - 30.0f * float(5 - k)) << k;
    EXPECT_EQ(slots_[202 + k].x, 100.0f);
  }
  // Slot 204 has finished: it is skipped without taking a step.
  slots_[204].finished = true;
  // Six shows have brought the ring position back to 0, so the seventh replaces the oldest entry
  // and takes over its slot, 202.
  Call(addr::kEmuSpriteShow, {6});
  EXPECT_EQ(resets_.back(), 202u);
  EXPECT_EQ(Ring(0), 6);
  EXPECT_EQ(State(notify_state::kRingPosition), 1u);
  EXPECT_EQ(slots_[202].y, 400.0f);
  EXPECT_EQ(slots_[207].y, 370.0f);
  EXPECT_EQ(slots_[206].y, 340.0f);
  EXPECT_EQ(slots_[205].y, 310.0f);
  // If the finished slot 204 still took a step, slot 203 would stand at 250.
  EXPECT_EQ(slots_[203].y, 280.0f);
  EXPECT_EQ(shows_.back(), (std::vector<uint32_t>{202, 0x20000, 6, 0}));
  EXPECT_EQ(State(notify_state::kLastAmount), 7u * 64);
  Call(addr::kEmuAmountTotalGet);
  // 28 units times 64 give 1792; reading the total leaves it in place until the clear below.
  EXPECT_EQ(Result(), (1u + 2 + 3 + 4 + 5 + 6 + 7) * 64);
  Call(addr::kEmuAmountTotalClear);
  Call(addr::kEmuAmountTotalGet);
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(RamWord(kRunRecordAt) & 0x200000, 0x200000u);
}

TEST_F(RingTest, IndexesOutsideTheKindsAndOtherModesShowNothing) {
  Call(addr::kEmuRunNotifyReset);
  // -1 and 17 lie directly beside the valid range of 0 to 16, the other two farther out.
  for (int32_t index : {-1, -17, 17, 1000}) Call(addr::kEmuSpriteShow, {uint64_t(uint32_t(index))});
  mode_ = 2;
  // Index 1 is valid, so only the mode can hold this one back.
  Call(addr::kEmuSpriteShow, {1});
  EXPECT_TRUE(shows_.empty());
  EXPECT_EQ(State(notify_state::kRingPosition), 0u);
  EXPECT_EQ(State(notify_state::kAmountTotal), 0u);
}

TEST_F(NotificationsTest, TriggersStepOnlyInModeThreeAndThePhase) {
  RecordShows();
  rex::Store32(base(), Trigger(3) + count_trigger::kIndex, 8);
  // One step short of the 128 it needs, so a single counted step in the wrong phase or mode would
  // show 8 at once.
  rex::Store32(base(), Trigger(3) + count_trigger::kCounter, 127);
  LayRecord(kV200Bit8);
  phase_ = false;
  Call(addr::kEmuNotifyTriggersStep);
  mode_ = 4;
  phase_ = true;
  Call(addr::kEmuNotifyTriggersStep);
  EXPECT_TRUE(raised_.empty());
  mode_ = 3;
  Call(addr::kEmuNotifyTriggersStep);
  EXPECT_EQ(raised_, (std::vector<int32_t>{8}));
}

// A run record pointer from the emulated program that leads outside work RAM reads as zeros and
// writes nothing there.
TEST_F(NotificationsTest, AccessesOutsideWorkRamAreLoggedAndDropped) {
  RecordShows();
  // The run value is at offset 0x18, so the read goes to 0x100018, below work RAM, and the 0 it
  // gives raises nothing.
  SetRamWord(0x501220, 0x00100000);
  Call(addr::kEmuNotifyOnValue);
  EXPECT_TRUE(raised_.empty());
  EXPECT_TRUE(LogHas("read of 4 bytes at 0x100018 outside work RAM ignored"));
  // The pointer itself lies inside work RAM, but the byte at offset 0x70 falls on 0x60006E, past
  // the end, so the address of each access has to be tested and not just the pointer.
  SetRamWord(0x501220, 0x5FFFFE);
  Call(addr::kEmuRunFlagsClear);
  EXPECT_TRUE(LogHas("write of 1 bytes at 0x60006E outside work RAM ignored"));
}

TEST_F(NotificationsTest, ValueNotification) {
  RecordShows();
  // The idle record raises nothing, so the single 10 comes from the V 99 record.
  Call(addr::kEmuNotifyOnValue);
  LayRecord(kV99);
  Call(addr::kEmuNotifyOnValue);
  EXPECT_EQ(raised_, (std::vector<int32_t>{10}));
}

}  // namespace
}  // namespace game::shell::testing
