// The run's state records: the reset's kept bits, the record-table comparisons, the save-wanted
// byte, the run settings' capture, the mode block's aux record and the state flags' transitions.

#include <array>
#include <cstring>
#include <vector>

#include "bridges_test.h"
#include "game/bridges/recording_layout.h"
#include "game/emu_hooks/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/shell_layout.h"
#include "rex/guest_access.h"

namespace game::bridges::testing {
namespace {

using rex::Load32;
using rex::Load8;

// Runs the state-record functions by guest address and checks the bytes they leave in guest
// memory. The fixture puts its own record table behind the options lookup and replaces the two
// mode-setting calls with fakes that keep what they are handed. Each test lays records, emulated
// program bytes and flags first, then makes the call, then reads memory, the returned value or the
// kept copies. The case tables lay their inputs afresh for each row, so no row depends on the one
// before it.
class StateRecordsTest : public BridgesTest {
 protected:
  // The two mode-setting fakes copy the guest memory at r3 during the call itself. The tests
  // therefore compare values, and don't depend on that memory still holding them once the called
  // function has returned.
  void SetUp() override {
    BridgesTest::SetUp();
    table_ = Alloc(record_table::kSize);
    FakeAt(shell::addr::kOptionsRecordsTable).Returns(table_);
    FakeAt(emu_hooks::addr::kModeSetAuxPair).Does([this](PPCContext& c, uint8_t* b) {
      pairs_.push_back({Load32(b, uint32_t(c.r3)), Load32(b, uint32_t(c.r3) + 4)});
    });
    FakeAt(emu_hooks::addr::kModeSetAuxRecord).Does([this](PPCContext& c, uint8_t* b) {
      std::array<uint8_t, mode_aux_record::kSize> r;
      std::memcpy(r.data(), b + uint32_t(c.r3), r.size());
      aux_.push_back(r);
    });
  }
  // The table holds two entries for each course, setting 0 before setting 1. Course 2 with setting
  // 1 is entry 2 * 2 + 1 = 5.
  void SetRecord(uint32_t course, uint32_t setting, uint32_t value) {
    rex::Store32(base(), table_ + record_table::kEntries + record_table::kEntrySize * (2 * course + setting), value);
  }
  // The course byte of the emulated program that gives course number c (codes 1 and 2 exchanged).
  void SetCourse(uint32_t c) { Poke(emu::kCourseByte, c == 0 ? 0 : 3 - c, 1); }
  uint8_t Flag(uint32_t field) const { return Load8(base(), addr::kStateFlags + field); }

  // Guest address that SetRecord writes through. A test that lets the real lookup run must point
  // it at the table that lookup finds, or its records land in the unused allocation.
  uint32_t table_ = 0;
  std::vector<std::pair<uint32_t, uint32_t>> pairs_;
  std::vector<std::array<uint8_t, mode_aux_record::kSize>> aux_;
};

// The record starts as all ones, so whatever is cleared or kept shows. The flags byte goes from
// 0xFF to 0x1F: the low five bits stay and the top three are cleared.
TEST_F(StateRecordsTest, ResetKeepsTheLowBitsAndEmptiesTheRecording) {
  UseRewindHeap();
  const uint32_t r = addr::kStateRecordC17C;
  std::memset(base() + r, 0xFF, state_record::kSize);
  LayWords(addr::kRecording, {77, 3, 500, 0, 0});
  rex::Store8(base(), addr::kRecording + recording::kOverflow, 1);
  Call(addr::kStateRecordC17CReset);
  EXPECT_EQ(Load8(base(), r + state_record::kFlags), 0x1F);
  EXPECT_EQ(rex::Load8(base(), r + 1), 0xFF) << "bytes between the flags byte and the value word are not touched";
  EXPECT_EQ(Load32(base(), r + state_record::kValue), 7u);
  // Byte 11 is passed over on purpose, so the test says nothing about its value; the rest of the
  // tail must be zero.
  for (uint32_t i = state_record::kTail; i < state_record::kSize; ++i) {
    if (i != 11) {
      EXPECT_EQ(Load8(base(), r + i), 0) << "tail byte " << i;
    }
  }
  // The cursor and the entity count outlive the reset, while the sample count drops from 500 to 0
  // and the overflow mark is cleared. The two arrays were laid as null, so the reset has to
  // allocate both.
  EXPECT_EQ(Load32(base(), addr::kRecording + recording::kCursor), 77u);
  EXPECT_EQ(Load32(base(), addr::kRecording + recording::kEntityCount), 3u);
  EXPECT_EQ(Load32(base(), addr::kRecording + recording::kSampleCount), 0u);
  EXPECT_EQ(Load8(base(), addr::kRecording + recording::kOverflow), 0);
  EXPECT_NE(Load32(base(), addr::kRecording + recording::kSamples), 0u);
  EXPECT_NE(Load32(base(), addr::kRecording + recording::kEntities), 0u);
  EXPECT_EQ(heap_alloc().count(), 2u);
  Call(addr::kStateRecordC17CReset);
  EXPECT_EQ(heap_alloc().count(), 2u) << "arrays already present are kept";
}

// The third source word, 0xEEEEEEEE, and the 0x55555555 laid at offset 8 catch a copy longer than
// eight bytes.
TEST_F(StateRecordsTest, SetCopiesTheEightLeadingBytesAndAddressGivesTheRecord) {
  const uint32_t src = Alloc(16);
  LayWords(src, {0xA1B2C3D4, 0x11223344, 0xEEEEEEEE});
  LayWords(addr::kStateRecordC17C + 8, {0x55555555});
  Call(addr::kStateRecordC17CSet, {src});
  EXPECT_EQ(Load32(base(), addr::kStateRecordC17C), 0xA1B2C3D4u);
  EXPECT_EQ(Load32(base(), addr::kStateRecordC17C + 4), 0x11223344u);
  EXPECT_EQ(Load32(base(), addr::kStateRecordC17C + 8), 0x55555555u);
  EXPECT_EQ(Run(addr::kStateRecordC17CAddress), addr::kStateRecordC17C);
}

TEST_F(StateRecordsTest, TheComparisonsReadTheRecordsTableOfOptionsRecordZero) {
  // With the fake gone the real lookup runs, so table_ moves to the table inside options record 0.
  // The 600 under setting 1 is above the counter throughout; only the change of the setting 0
  // entry from 500 to 400 can turn the answer from 1 to 0 for a counter of 450.
  Unfake(shell::addr::kOptionsRecordsTable);
  table_ = shell::addr::kOptionsRecord0Data + shell::options_record::kRecordsTable;
  SetRecord(1, 0, 500);
  SetRecord(1, 1, 600);
  SetCourse(1);
  Poke(emu::kCounter, 450, 4);
  rex::Store8(base(), addr::kRunSettings + run_settings::kSetting0, 0);
  EXPECT_EQ(Run(addr::kRunUnderStoredRecord), 1u);
  SetRecord(1, 0, 400);
  EXPECT_EQ(Run(addr::kRunUnderStoredRecord), 0u);
}

TEST_F(StateRecordsTest, RecordComparisonsTakeTheCourseAndSettingEntries) {
  struct Case {
    uint32_t course, record0, record1, counter, setting0;
    uint32_t under;
    std::pair<uint32_t, uint32_t> pair;
  };
  // The comparison is strict, so 300 against 300 is not under. It is also unsigned: 0x90000000 is
  // above 0x7FFFFFFF, though as a signed number it would be negative and count as under. The pair
  // is the stored record followed by the smaller of record and counter, as in {500, 450} and {400,
  // 400}.
  const Case cases[] = {
      {1, 500, 400, 450, 0, 0, {500, 450}},
      {1, 500, 400, 450, 1, 0, {400, 400}},
      {1, 500, 400, 399, 1, 1, {400, 399}},
      {0, 300, 300, 300, 0, 0, {300, 300}},
      {2, 0xFFFFFFFF, 10, 9, 0, 1, {0xFFFFFFFF, 9}},
      {2, 0x80000000, 0x7FFFFFFF, 0x90000000, 1, 0, {0x7FFFFFFF, 0x7FFFFFFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "course " << c.course << " counter " << c.counter);
    std::memset(base() + table_, 0, record_table::kSize);
    // The entries of the other courses hold 1. No counter here is below 1, so a read from the
    // wrong course gives a wrong pair, and a wrong answer in the rows that expect under.
    for (uint32_t other = 0; other < 3; ++other) {
      SetRecord(other, 0, 1);
      SetRecord(other, 1, 1);
    }
    SetRecord(c.course, 0, c.record0);
    SetRecord(c.course, 1, c.record1);
    SetCourse(c.course);
    Poke(emu::kCounter, c.counter, 4);
    // 7 stands in for a set setting: the byte must act as a yes or no that picks entry 0 or 1, not
    // as an index.
    rex::Store8(base(), addr::kRunSettings + run_settings::kSetting0, uint8_t(c.setting0 ? 7 : 0));
    EXPECT_EQ(Run(addr::kRunUnderStoredRecord), c.under);
    Call(addr::kStateBlobSaveWantedUpdate);
    EXPECT_EQ(Load8(base(), addr::kStateBlobSaveWantedByte), c.under);
    pairs_.clear();
    Call(addr::kModeAuxPairFromRecordTable);
    ASSERT_EQ(pairs_.size(), 1u);
    EXPECT_EQ(pairs_[0], c.pair);
  }
}

TEST_F(StateRecordsTest, SaveWantedOnlyInModeOne) {
  int32_t mode = 0;
  // The fake holds mode by reference, so each turn of the loop changes what it returns. The value
  // is sign-extended to fill r3, which matters for the -1 turn.
  FakeAt(emu_hooks::addr::kGetMode).Does([&](PPCContext& c, uint8_t*) { c.r3 = uint64_t(int64_t(mode)); });
  rex::Store8(base(), addr::kStateBlobSaveWantedByte, 0x5A);
  for (mode = -1; mode <= 6; ++mode) {
    // 0x5A is neither 0 nor 1, so mode one must hand back the stored byte itself and not a boolean
    // made from it.
    EXPECT_EQ(Run(addr::kStateBlobSaveWanted), mode == 1 ? 0x5Au : 0u) << "mode " << mode;
  }
}

TEST_F(StateRecordsTest, RunSettingsCaptureStoresBooleansAndTheRawCourse) {
  struct Case {
    uint32_t flag, single, course;
    std::array<uint8_t, 3> settings;
  };
  // 5 and 0xFF both become 1. The 0x100 row has a zero low byte, so it gives 1 only if the whole
  // 16-bit value is tested. The course is stored as it is, even 7.
  const Case cases[] = {{5, 0, 2, {1, 0, 2}}, {0, 0x100, 7, {0, 1, 7}}, {0, 0, 0, {0, 0, 0}}, {0xFF, 0xFFFF, 1, {1, 1, 1}}};
  for (const Case& c : cases) {
    Poke(emu::kRunSetting0, c.flag, 1);
    Poke(emu::kSingleEntity, c.single, 2);
    Poke(emu::kCourseByte, c.course, 1);
    // The 0xEE fill shows that all three bytes are written, including those whose result is 0.
    std::memset(base() + addr::kRunSettings, 0xEE, 3);
    Call(addr::kRunSettingsCapture, {addr::kRunSettings});
    EXPECT_EQ(Load8(base(), addr::kRunSettings + 0), c.settings[0]);
    EXPECT_EQ(Load8(base(), addr::kRunSettings + 1), c.settings[1]);
    EXPECT_EQ(Load8(base(), addr::kRunSettings + 2), c.settings[2]);
  }
}

TEST_F(StateRecordsTest, AuxRecordFromStateEntersPlaybackAndBuildsTheRecord) {
  rex::Store8(base(), addr::kStateFlags + state_flags::kRecording, 1);
  const uint8_t settings[3] = {9, 2, 0xC2};
  std::memcpy(base() + addr::kRunSettings, settings, 3);
  Call(addr::kModeAuxRecordFromState);
  EXPECT_EQ(Flag(state_flags::kActive), 1);
  EXPECT_EQ(Flag(state_flags::kRecording), 0);
  ASSERT_EQ(aux_.size(), 1u);
  // The course byte 0xC2 appears unchanged at offsets 0 and 11. The settings 9 and 2 do not appear
  // as such: the record has plain ones at offsets 1 and 7.
  const std::array<uint8_t, 16> want = {0xC2, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0xC2, 0, 0, 0, 0};
  EXPECT_EQ(aux_[0], want);
}

TEST_F(StateRecordsTest, StateFlagsTransitions) {
  struct Case {
    uint32_t function;
    uint8_t active, recording;
    uint8_t after_active, after_recording;
    uint32_t first_only_before;
  };
  const Case cases[] = {
      {addr::kStateFlagsSetRecording, 0, 0, 1, 1, 0},
      {addr::kStateFlagsSetRecording, 1, 0, 1, 1, 1},
      {addr::kStateFlagsClear, 1, 1, 0, 0, 0},
      {addr::kStateFlagsClear, 1, 0, 0, 0, 1},
      {addr::kStateFlagsClear, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    rex::Store8(base(), addr::kStateFlags + state_flags::kActive, c.active);
    rex::Store8(base(), addr::kStateFlags + state_flags::kRecording, c.recording);
    // Asked before the transition, so it tests the starting flags: the answer is 1 only for active
    // without recording, and 0 when both or neither are set.
    EXPECT_EQ(Run(addr::kStateFlagsFirstOnly), c.first_only_before);
    Call(c.function);
    EXPECT_EQ(Flag(state_flags::kActive), c.after_active);
    EXPECT_EQ(Flag(state_flags::kRecording), c.after_recording);
  }
}

}  // namespace
}  // namespace game::bridges::testing
