// Run recording and playback: a scripted run captured and played back field by field, the room
// test at the arrays' capacities, the held last step, the bounded log cursors, missing arrays and
// the queries and flag transitions.

#include <cstring>
#include <vector>

#include "bridges_test.h"
#include "game/bridges/recording_layout.h"
#include "game/emu_hooks/addresses.h"
#include "rex/guest_access.h"

namespace game::bridges::testing {
namespace {

using rex::Load16;
using rex::Load32;
using rex::Load8;

constexpr uint32_t kEntity0 = 0x520000;
constexpr uint32_t kTable = 0x521000;
constexpr uint32_t kStride = 0x300;
constexpr uint32_t kRecord = 0x200;  // bytes of each emulated record the tests compare

// Offsets and widths of the emulated fields a step carries, per record kind; values laid there fit
// the entry field that keeps them.
struct Emulated {
  // The limit is used as a bit mask. Offset 0xD2, for example, is two bytes wide in the emulated
  // record but keeps one byte in the recording, so its limit is 0xFF.
  uint32_t offset, width, limit;
};
// Of these 23 fields, 15 go into the step's sample, 7 are the ones listed for the other entities,
// and 0x12C is carried by an extra bridge. The write counts expected below rest on this split.
constexpr Emulated kEntity0Fields[] = {
    {0x18, 4, 0xFFFF}, {0x28, 2, 0xFFFF}, {0x2A, 2, 0xFFFF}, {0x2C, 2, 0xFFFF}, {0x34, 4, 0xFFFFFFFF},
    {0x52, 2, 0xFFFF}, {0x56, 2, 0xFFFF}, {0x99, 1, 0xFF},   {0x9A, 1, 0xFF},   {0xA4, 2, 0xFFFF},
    {0xD2, 2, 0xFF},   {0xD8, 1, 0xFF},   {0xD9, 1, 0xFF},   {0xF2, 2, 0xFFFF}, {0x14C, 4, 0xFF},
    {0x48, 2, 0xFFFF}, {0x12C, 2, 0xFFFF}, {0x1C, 4, 0xFFFFFFFF}, {0x24, 4, 0xFFFFFFFF}, {0x4C, 2, 0xFFFF},
    {0x4E, 2, 0xFFFF}, {0x50, 2, 0xFFFF}, {0x58, 2, 0xFFFF},
};
constexpr Emulated kOtherFields[] = {
    {0x1C, 4, 0xFFFFFFFF}, {0x24, 4, 0xFFFFFFFF}, {0x48, 2, 0xFFFF}, {0x4C, 2, 0xFFFF},
    {0x4E, 2, 0xFFFF},     {0x50, 2, 0xFFFF},     {0x58, 2, 0xFFFF},
};

// Provides three entities in work RAM, the two state flags that choose between recording and
// playback, and helpers that lay, copy and clear the entities' records. Tests compare whole record
// images, so a stray write within them shows as well as a missing one.
class RunRecordingTest : public BridgesTest {
 protected:
  void SetUp() override {
    BridgesTest::SetUp();
    UseRewindHeap();
    Poke(emu::kEntity0, kEntity0, 4);
    Poke(emu::kEntityTable, kTable, 4);
    Poke(kTable + emu::kEntityStrideOffset, kStride, 4);
    Poke(emu::kPhase, 21, 1);
    // Mode two would take the entity count from another source, so answering 0 here makes a run
    // start use the 3 below.
    FakeAt(emu_hooks::addr::kModeIsTwo).Returns(0);
    entity_count_ = &FakeAt(addr::kRewindEntityCount).Returns(3);
    FakeModeTransfer();
    FakeAt(emu_hooks::addr::kModeSaveCurrent);
    aux_ = &FakeAt(emu_hooks::addr::kModeSetAuxRecord);
  }
  static uint32_t Entity(uint32_t i) { return i == 0 ? kEntity0 : kTable + (i - 1) * kStride; }
  // Active with recording set captures; active without it plays back.
  void SetFlags(uint8_t active, uint8_t recording) {
    rex::Store8(base(), addr::kStateFlags + state_flags::kActive, active);
    rex::Store8(base(), addr::kStateFlags + state_flags::kRecording, recording);
  }
  uint32_t Word(uint32_t field) const { return Load32(base(), addr::kRecording + field); }
  void SetWord(uint32_t field, uint32_t v) { rex::Store32(base(), addr::kRecording + field, v); }
  uint8_t Overflow() const { return Load8(base(), addr::kRecording + recording::kOverflow); }
  // The capture and play functions take the address of the entity count field, not the start of
  // the recording block.
  uint32_t Recording() const { return addr::kRecording + recording::kEntityCount; }

  // Lays step s's values in the fields of entities 0 to count - 1 (T's stride word is kept).
  void LayStep(uint32_t s, uint32_t count) {
    for (uint32_t e = 0; e < count; ++e) {
      uint32_t k = 0;
      for (const Emulated& f : e == 0 ? std::span<const Emulated>(kEntity0Fields) : std::span<const Emulated>(kOtherFields)) {
        // Step, entity and field number are mixed with 32-bit wrapping, so a swapped field, entity
        // or step is very likely to show. The mask keeps the value within what the recording can
        // hold.
        Poke(Entity(e) + f.offset, (s * 7919u + e * 104729u + ++k * 2654435761u) & f.limit, f.width);
      }
    }
  }
  std::vector<uint8_t> Records(uint32_t count) const {
    std::vector<uint8_t> out;
    for (uint32_t e = 0; e < count; ++e) out.insert(out.end(), Ram(Entity(e)), Ram(Entity(e)) + kRecord);
    return out;
  }
  void ClearRecords(uint32_t count) {
    for (uint32_t e = 0; e < count; ++e) std::memset(Ram(Entity(e)), 0, kRecord);
    // Entity 1 begins at T itself, so clearing it also wipes the stride word at T + 8, without
    // which entities 2 and up cannot be found.
    Poke(kTable + emu::kEntityStrideOffset, kStride, 4);
  }
  rex::testing::Fake* entity_count_ = nullptr;
  rex::testing::Fake* aux_ = nullptr;
};

// The records are imaged before the bridges run, then cleared, so during playback the values can
// come only from the recording.
TEST_F(RunRecordingTest, ARecordedRunPlaysBackStepByStep) {
  constexpr uint32_t kSteps = 300;
  SetFlags(1, 1);
  Call(addr::kRunStartBridge);
  std::vector<std::vector<uint8_t>> expected;
  for (uint32_t s = 0; s < kSteps; ++s) {
    LayStep(s, 3);
    expected.push_back(Records(3));
    Call(addr::kSampleExtraBridgeA);  // the extras come before the step bridge advances the cursor
    Call(addr::kSampleExtraBridgeB);
    Call(addr::kRecordingStepBridge);
  }
  ASSERT_EQ(Word(recording::kSampleCount), kSteps);
  ASSERT_EQ(Overflow(), 0);

  // With recording off, the same start call rewinds for playback and keeps the 300 samples.
  SetFlags(1, 0);
  ClearRecords(3);
  Call(addr::kRunStartBridge);
  EXPECT_EQ(aux_->count(), 1u) << "playback hands the loaded settings to the mode block";
  EXPECT_EQ(Word(recording::kSampleCount), kSteps);
  // The two extra steps go past the end, where playback must go on showing step 299.
  for (uint32_t s = 0; s < kSteps + 2; ++s) {
    Call(addr::kSampleExtraBridgeA);
    Call(addr::kSampleExtraBridgeB);
    Call(addr::kRecordingStepBridge);
    ASSERT_EQ(Records(3), expected[std::min(s, kSteps - 1)]) << "step " << s;
  }
  EXPECT_EQ(Run(addr::kPlaybackAtEnd), 1u);
}

// A scripted run recorded with one of the logs, saved as a state blob, loaded into cleared records
// and arrays, and played back: every step shows what the recording saw.
TEST_F(RunRecordingTest, ASavedRunLoadsIntoClearedRecordsAndPlaysBack) {
  constexpr uint32_t kSteps = 400;
  enum Kind { kRace, kPairLog, kWordLog };
  struct Case {
    uint8_t course;
    Kind log;  // the log steps of this course's run
  };
  for (const Case c : {Case{0, kPairLog}, Case{1, kWordLog}}) {
    SCOPED_TRACE(::testing::Message() << "course " << int(c.course));
    // In every ten steps, two go to the course's log and eight to the race samples, so 400 steps
    // give 320 samples and 80 log entries.
    auto kind = [&](uint32_t s) { return s % 10 == 3 || s % 10 == 7 ? c.log : kRace; };
    // A nonzero status word selects the pair log; with it at zero, phase 20 selects the word log
    // and phase 21 the race samples. Playback lays the same script, because the step bridge picks
    // its source from these values again.
    auto lay_script = [&](uint32_t s) {
      Poke(emu::kStatusWord501854, kind(s) == kPairLog ? 1 : 0, 4);
      Poke(emu::kPhase, kind(s) == kWordLog ? 20 : 21, 1);
      Poke(emu::kSpeedUnit, s % 3 == 0 ? 16 : 15, 2);
    };
    auto step = [&](uint32_t s) {
      if (kind(s) == kRace) {
        Call(addr::kSampleExtraBridgeA);
        Call(addr::kSampleExtraBridgeB);
      }
      Call(addr::kRecordingStepBridge);
    };

    SetFlags(1, 1);
    Poke(emu::kCourseByte, c.course, 1);
    Call(addr::kRunStartBridge);
    std::vector<std::vector<uint8_t>> expected;
    for (uint32_t s = 0; s < kSteps; ++s) {
      lay_script(s);
      if (kind(s) == kRace) {
        LayStep(s, 3);
      } else {
        // Just the logged words change on a log step, so the image keeps the rest of the last race
        // step, and playback must leave that untouched too. The masks match what a log entry
        // keeps: 8 bits here and 16 for the word at 0x158.
        Poke(kEntity0 + 0x14C, (s * 37u) & 0xFF, 4);
        if (kind(s) == kWordLog) Poke(kEntity0 + 0x158, (s * 4099u) & 0xFFFF, 4);
      }
      step(s);
      expected.push_back(Records(3));
    }
    ASSERT_EQ(Word(recording::kEntityCount), 3u);
    ASSERT_EQ(Word(recording::kSampleCount), kSteps * 8 / 10);
    uint32_t saved = 0;
    const std::vector<uint8_t> blob = SaveStateBlob(&saved);
    ASSERT_EQ(saved, 1u);

    // Cleared records and arrays, then the load.
    rex::FillGuest(base(), addr::kStateBlobSaveWantedByte, 0, addr::kRecording + recording::kSamples - addr::kStateBlobSaveWantedByte);
    rex::FillGuest(base(), Word(recording::kSamples), 0, kSteps * sample_entry::kSize);
    rex::FillGuest(base(), Word(recording::kEntities), 0, 3 * kSteps * entity_entry::kSize);
    ASSERT_EQ(LoadStateBlob(blob), 1u);
    EXPECT_EQ(Load8(base(), addr::kRunSettings + run_settings::kCourse), c.course);
    // Saving again right after the load must give the same bytes, which shows that nothing the
    // blob carries was lost or altered on the way in.
    EXPECT_EQ(SaveStateBlob(), blob);

    SetFlags(1, 0);
    ClearRecords(3);
    Call(addr::kRunStartBridge);
    for (uint32_t s = 0; s < kSteps; ++s) {
      lay_script(s);
      if (kind(s) == kPairLog) {
        // Asked before the step, since the step moves the pair log's cursor on to the next entry.
        EXPECT_EQ(Run(addr::kPairLogCurrentFlag), s % 3 == 0 ? 16u : 0u) << "step " << s;
      }
      step(s);
      ASSERT_EQ(Records(3), expected[s]) << "step " << s;
    }
    EXPECT_EQ(Run(addr::kPlaybackAtEnd), 1u);
  }
}

// The arrays hold 21760 samples and 870400 entity entries. Capture needs A x n + A to stay below
// the entry limit: 40 x 21758 + 40 = 870360 is taken, while step 21759 reaches 870400 and is
// refused. With one entity the sample limit decides.
TEST_F(RunRecordingTest, CaptureRoomAtTheCapacities) {
  Call(addr::kRecordingSetupBuffers);
  struct Case {
    uint32_t count, step;
    bool captured;
  };
  const Case cases[] = {
      {40, 21758, true}, {40, 21759, false}, {1, 21759, true}, {1, 21760, false},
      {0x10000, 0x10000, false},  // A x n + A wraps to 0x10000 in 32 bits
      {0xFFFFFFFF, 1, false},     {0, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "A " << c.count << " step " << c.step);
    SetWord(recording::kEntityCount, c.count);
    SetWord(recording::kSampleCount, 0);
    rex::Store8(base(), addr::kRecording + recording::kOverflow, 0);
    Call(addr::kRecordingCaptureStep, {Recording(), c.step});
    // The count rises by one from zero whatever the step number, so it tells whether the step was
    // taken.
    EXPECT_EQ(Word(recording::kSampleCount), c.captured ? 1u : 0u);
    EXPECT_EQ(Overflow(), c.captured ? 0 : 1);
  }
}

// Steps 0 to 2 exist, so asking for step 5 must show step 2. With a sample count of zero there is
// no step to hold, and the records must not be written at all.
TEST_F(RunRecordingTest, PlaybackHoldsTheLastStepAndWritesNothingWithoutOne) {
  Call(addr::kRecordingSetupBuffers);
  SetWord(recording::kEntityCount, 1);
  for (uint32_t s = 0; s < 3; ++s) {
    LayStep(s, 1);
    Call(addr::kRecordingCaptureStep, {Recording(), s});
  }
  Poke(kEntity0 + 0x12C, 0, 2);  // kept by an extra bridge, not by the step
  const std::vector<uint8_t> last = Records(1);
  ClearRecords(1);
  Call(addr::kRecordingPlayStep, {Recording(), 5});
  EXPECT_EQ(Records(1), last);

  SetWord(recording::kSampleCount, 0);
  ClearRecords(1);
  // Resetting the counters leaves just the accesses of the call that follows.
  counts_ = {};
  Call(addr::kRecordingPlayStep, {Recording(), 0});
  EXPECT_EQ(counts_.accessor_writes, 0u);
}

TEST_F(RunRecordingTest, PlaybackNeverAddressesEntriesPastTheCapacity) {
  Call(addr::kRecordingSetupBuffers);
  SetWord(recording::kSampleCount, 10);
  // Step 9 would begin at entry 900000, past the 870400 the array holds, so no entity is played.
  SetWord(recording::kEntityCount, 100000);  // a mode-2 count far above what the array holds for step 9
  counts_ = {};
  Call(addr::kRecordingPlayStep, {Recording(), 9});  // the guard pages fault on any entry past the end
  EXPECT_EQ(counts_.accessor_writes, 15u) << "only the sample's fields";
  SetWord(recording::kSampleCount, 1000);
  SetWord(recording::kEntityCount, 871);  // step 999 starts at entry 870,129: 271 entries fit
  counts_ = {};
  Call(addr::kRecordingPlayStep, {Recording(), 999});
  // The sample's 15 fields are followed by 7 fields for each entity whose entry still fits.
  EXPECT_EQ(counts_.accessor_writes, 15u + 271u * 7u);
}

// No buffers are set up here, so both functions must refuse: they raise the overflow flag, write
// no emulated memory and leave the sample count as it was.
TEST_F(RunRecordingTest, AMissingArrayRefusesTheStep) {
  SetWord(recording::kEntityCount, 2);
  SetWord(recording::kSampleCount, 4);
  for (uint32_t fn : {addr::kRecordingCaptureStep, addr::kRecordingPlayStep}) {
    // Cleared for each function, so that the second cannot pass on the flag raised by the first.
    rex::Store8(base(), addr::kRecording + recording::kOverflow, 0);
    counts_ = {};
    Call(fn, {Recording(), 1});
    EXPECT_EQ(Overflow(), 1);
    EXPECT_EQ(counts_.accessor_writes, 0u);
    EXPECT_EQ(Word(recording::kSampleCount), 4u);
  }
  EXPECT_EQ(Run(addr::kRecordingPresent), 0u);
}

// The pair log has 562 entries and the word log 321. A cursor may rest one past the last entry:
// recording then drops further steps, and playback repeats the last one.
TEST_F(RunRecordingTest, LogCursorsStopAtTheirLastEntry) {
  // A recognisable value in the word log's cursor reveals a pair log write that runs too far.
  const uint32_t word_cursor_before = 0xA5A5A5A5;
  Poke(emu::kStatusWord501854, 1, 4);
  Poke(emu::kSpeedUnit, 16, 2);
  Poke(kEntity0 + 0x14C, 0x1234, 4);
  SetFlags(1, 1);
  rex::Store32(base(), addr::kPairLog, 561);
  rex::Store32(base(), addr::kWordLog, word_cursor_before);
  Call(addr::kRecordingStepBridge);
  EXPECT_EQ(Load32(base(), addr::kPairLog), 562u);
  // The entry joins the speed unit and the low byte of the word at 0x14C: 16 becomes 0x10 in the
  // high byte and 0x1234 leaves 0x34, giving 0x1034.
  EXPECT_EQ(Load16(base(), addr::kPairLog + 4 + 2 * 561), 0x1034);
  Call(addr::kRecordingStepBridge);
  EXPECT_EQ(Load32(base(), addr::kPairLog), 562u);
  EXPECT_EQ(Load32(base(), addr::kWordLog), word_cursor_before) << "nothing past the pair log";

  SetFlags(1, 0);
  // A cursor far past the end makes the flag query answer 0, while the step still plays entry 561
  // and brings the cursor back to 562.
  rex::Store32(base(), addr::kPairLog, 900);
  Poke(kEntity0 + 0x14C, 0xFFFFFFFF, 4);
  EXPECT_EQ(Run(addr::kPairLogCurrentFlag), 0u);
  Call(addr::kRecordingStepBridge);
  EXPECT_EQ(Peek(kEntity0 + 0x14C, 4), 0x34u) << "the last entry is held";
  EXPECT_EQ(Load32(base(), addr::kPairLog), 562u);
  rex::Store32(base(), addr::kPairLog, 561);
  EXPECT_EQ(Run(addr::kPairLogCurrentFlag), 16u);

  Poke(emu::kStatusWord501854, 0, 4);
  Poke(emu::kPhase, 20, 1);
  Poke(kEntity0 + 0x158, 0xABCDEF, 4);
  SetFlags(1, 1);
  SetWord(recording::kCursor, 0x5A5A5A5A);
  rex::Store32(base(), addr::kWordLog, 320);
  Call(addr::kRecordingStepBridge);
  Call(addr::kRecordingStepBridge);
  EXPECT_EQ(Load32(base(), addr::kWordLog), 321u);
  // The playback above left 0x34 at 0x14C, and the word log stores that byte beside the low 16
  // bits of 0xABCDEF.
  EXPECT_EQ(Load8(base(), addr::kWordLog + 4 + 4 * 320), 0x34);
  EXPECT_EQ(Load16(base(), addr::kWordLog + 4 + 4 * 320 + 2), 0xCDEF);
  EXPECT_EQ(Word(recording::kCursor), 0x5A5A5A5Au) << "nothing past the word log";
  SetFlags(1, 0);
  Poke(kEntity0 + 0x158, 0, 4);
  Call(addr::kRecordingStepBridge);
  EXPECT_EQ(Peek(kEntity0 + 0x158, 4), 0xCDEFu);
}

// Everything a recording start must reset is given a nonzero value first. Mode two takes its
// entity count from the parameter records, so 9 is expected instead of the fixture's 3.
TEST_F(RunRecordingTest, RunStartTakesTheCountOfItsModeAndEmptiesARecording) {
  FakeAt(emu_hooks::addr::kModeIsTwo).Returns(1);
  FakeAt(emu_hooks::addr::kParamRecordCountPlusOne).Returns(9);
  SetFlags(1, 1);
  SetWord(recording::kCursor, 5);
  SetWord(recording::kSampleCount, 7);
  rex::Store8(base(), addr::kRecording + recording::kOverflow, 1);
  rex::Store8(base(), addr::kStateBlobSaveWantedByte, 1);
  rex::Store32(base(), addr::kPairLog, 3);
  rex::Store32(base(), addr::kWordLog, 3);
  Poke(emu::kRunStartWord, 0xFFFFFFFF, 4);
  Poke(emu::kRunStartByte, 0xFF, 1);
  Poke(emu::kRunSetting0, 5, 1);
  Call(addr::kRunStartBridge);
  EXPECT_EQ(Word(recording::kEntityCount), 9u);
  EXPECT_EQ(Word(recording::kCursor), 0u);
  EXPECT_EQ(Word(recording::kSampleCount), 0u);
  EXPECT_EQ(Overflow(), 0);
  EXPECT_NE(Word(recording::kSamples), 0u);
  // The two cursors are joined with OR, so the result is zero only if both are; the start word and
  // byte are checked the same way.
  EXPECT_EQ(Load32(base(), addr::kPairLog) | Load32(base(), addr::kWordLog), 0u);
  EXPECT_EQ(Peek(emu::kRunStartWord, 4) | Peek(emu::kRunStartByte, 1), 0u);
  EXPECT_EQ(Load8(base(), addr::kStateBlobSaveWantedByte), 0);
  EXPECT_EQ(Load8(base(), addr::kRunSettings), 1) << "settings captured while recording";
  EXPECT_EQ(aux_->count(), 0u);
}

TEST_F(RunRecordingTest, QueriesAndFlagTransitions) {
  // The query tests these addresses for zero without following them, so invented values are
  // enough.
  SetWord(recording::kSamples, 0x1000);
  SetWord(recording::kEntities, 0x2000);
  SetWord(recording::kSampleCount, 3);
  EXPECT_EQ(Run(addr::kRecordingPresent), 1u);
  SetWord(recording::kSamples, 0);
  EXPECT_EQ(Run(addr::kRecordingPresent), 0u);

  // The cursor has reached the sample count, yet that counts as the end only during playback; a
  // recording in the same position is not at its end.
  SetWord(recording::kCursor, 3);
  SetFlags(1, 1);
  EXPECT_EQ(Run(addr::kPlaybackAtEnd), 0u);
  SetFlags(1, 0);
  EXPECT_EQ(Run(addr::kPlaybackAtEnd), 1u);
  SetWord(recording::kCursor, 2);
  EXPECT_EQ(Run(addr::kPlaybackAtEnd), 0u);

  Call(addr::kRecordingRestart);
  // With flags of 0 or 1 the sum is 3 only if both are set, so the restart has turned the playback
  // into a recording.
  EXPECT_EQ(Load8(base(), addr::kStateFlags) * 2 + Load8(base(), addr::kStateFlags + 1), 3);
  EXPECT_EQ(Word(recording::kSampleCount), 3u) << "a playback is not emptied by a restart";
  // The state is now recording, so this second restart does empty the samples.
  Call(addr::kRecordingRestart);
  EXPECT_EQ(Word(recording::kSampleCount), 0u);
  SetWord(recording::kSampleCount, 3);
  SetFlags(1, 0);
  // Cancelling a playback clears both flags but keeps the samples, so the run can still be played
  // afterwards.
  Call(addr::kRecordingCancel);
  EXPECT_EQ(Word(recording::kSampleCount), 3u);
  EXPECT_EQ(Load8(base(), addr::kStateFlags) + Load8(base(), addr::kStateFlags + 1), 0);
}

}  // namespace
}  // namespace game::bridges::testing
