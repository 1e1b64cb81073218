// The mode-four sequence on a scripted music clock: set-up from the parameter bytes, waiting and
// active phases, sub-steps, halting, and sequence rows whose pointers leave the image.

#include <string>
#include <tuple>
#include <vector>

#include "game/emu_hooks/addresses.h"
#include "game/online/addresses.h"
#include "players_test.h"

namespace game::input::testing {
namespace {

// Image memory no other record of these tests uses.
constexpr uint32_t kEntries = 0x83300000, kSubSteps = 0x83300100, kParams = 0x83300200;

class ModeFourTest : public PlayersTest {
 protected:
  void SetUp() override {
    PlayersTest::SetUp();
    FakeAt(emu_hooks::addr::kGetMode).Does([this](PPCContext& c, uint8_t*) { c.r3 = mode_; });
    FakeAt(emu_hooks::addr::kModeFourParams).Does([this](PPCContext& c, uint8_t*) { c.r3 = mode_ == 4 ? kParams : 0; });
    FakeAt(online::addr::kMusicStreamInfoWord).Does([this](PPCContext& c, uint8_t*) { c.r3 = clock_; });
    // Entry 0: type 0, wait 5, active 20, two sub-steps of 3 and 4; entry 1: type 1, wait 2, active 3,
    // five sub-steps that are never run; entry 2: type 3.
    LayEntry(0, 0, 5, 20, 2, kSubSteps);
    LayEntry(1, 1, 2, 3, 5, kSubSteps);
    LayEntry(2, 3, 1, 1, 0, 0);
    rex::Store8(base(), kSubSteps, 3);
    rex::Store8(base(), kSubSteps + 2, 4);
    LayRow(0, 3, kEntries);
    LayRow(1, 2, kEntries);
  }
  void LayEntry(uint32_t i, uint32_t type, uint16_t wait, uint16_t active, uint32_t subs, uint32_t sub_steps) {
    const uint32_t e = kEntries + sequence_entry::kSize * i;
    rex::Store32(base(), e + sequence_entry::kType, type);
    rex::Store16(base(), e + sequence_entry::kWait, wait);
    rex::Store16(base(), e + sequence_entry::kActive, active);
    rex::Store32(base(), e + sequence_entry::kSubCount, subs);
    rex::Store32(base(), e + sequence_entry::kSubSteps, sub_steps);
  }
  void LayRow(uint32_t n, uint32_t count, uint32_t entries) {
    rex::Store32(base(), addr::kSequenceTable + 8 * n, count);
    rex::Store32(base(), addr::kSequenceTable + 8 * n + 4, entries);
  }
  void Apply(uint8_t sequence, uint8_t play_mode) {
    rex::Store8(base(), kParams, sequence);
    rex::Store8(base(), kParams + 1, play_mode);
    Call(addr::kModeFourApplyParams);
  }
  // (entry index, sub-step index, phase) after one step at the clock.
  std::tuple<uint32_t, uint32_t, uint32_t> StepAt(uint32_t clock) {
    clock_ = clock;
    Call(addr::kModeFourSequenceStep, {addr::kModeFourSequence});
    const uint32_t s = addr::kModeFourSequence;
    return {rex::Load32(base(), s + mode_four_sequence::kIndex), rex::Load32(base(), s + mode_four_sequence::kSubIndex), rex::Load8(base(), s + mode_four_sequence::kPhase)};
  }
  uint32_t Field8(uint32_t offset) { return rex::Load8(base(), addr::kModeFourSequence + offset); }
  uint32_t Field32(uint32_t offset) { return rex::Load32(base(), addr::kModeFourSequence + offset); }
  uint32_t mode_ = 4, clock_ = 0;
};

TEST_F(ModeFourTest, TheSequenceStepsOnTheMusicClock) {
  for (uint8_t rowsel : {0, 1}) {
    Apply(rowsel, 1);
    EXPECT_EQ(Field32(mode_four_sequence::kCount), rowsel == 0 ? 3u : 2u);
    EXPECT_EQ(Field8(mode_four_sequence::kPlayMode), 1u);
    using T = std::tuple<uint32_t, uint32_t, uint32_t>;
    const std::vector<std::pair<uint32_t, T>> script = {
        {100, T{0, 0, 1}},  // music already playing: start pending
        {0, T{0, 0, 1}},    // started; waiting 5
        {4, T{0, 0, 1}},    {5, T{0, 0, 0}},    // active from 5
        {7, T{0, 0, 0}},    {8, T{0, 1, 0}},    // first sub-step of 3
        {11, T{0, 1, 0}},   {12, T{0, 2, 0}},   // second of 4
        {20, T{0, 2, 0}},   {25, T{1, 0, 1}},   // active time 20 over: next entry, waiting
        {26, T{1, 0, 1}},   {27, T{1, 0, 0}},   // wait 2
        {29, T{1, 0, 0}},                       // type 1 runs no sub-steps
        {30, T{2, 0, 1}},   {40, T{2, 0, 1}},   {100, T{2, 0, 1}},  // halted on type 3, or past the end
    };
    for (const auto& [clock, expected] : script) {
      EXPECT_EQ(StepAt(clock), expected) << "row " << int(rowsel) << " clock " << clock;
    }
    EXPECT_EQ(Field8(mode_four_sequence::kStartPending), 0u);
  }
}

TEST_F(ModeFourTest, SetUpNeedsModeFourAndPlayModeTwoStops) {
  mode_ = 3;
  rex::Store32(base(), addr::kModeFourSequence + mode_four_sequence::kCount, 77);
  Apply(0, 0);
  EXPECT_EQ(Field32(mode_four_sequence::kCount), 77u);

  mode_ = 4;
  for (uint8_t play : {2, 7, 255}) {
    Apply(0, play);
    EXPECT_EQ(Field8(mode_four_sequence::kPlayMode), 2u) << int(play);
    StepAt(0);
    EXPECT_EQ(StepAt(10), (std::tuple<uint32_t, uint32_t, uint32_t>{0, 0, 1})) << int(play);
  }
}

TEST_F(ModeFourTest, RowsLeavingTheImageLeaveTheSequenceIdle) {
  struct Case {
    const char* name;
    uint32_t count, entries, sub_steps;
  };
  const Case cases[] = {
      {"entries outside", 3, 0x40000000, kSubSteps},
      {"entries past the image's end", 3, 0x8345FFF8, kSubSteps},
      {"a count past the image", 0x10000000, kEntries, kSubSteps},
      {"sub-steps outside", 3, kEntries, 0x10000},
  };
  for (const Case& c : cases) {
    LayRow(5, c.count, c.entries);
    LayEntry(0, 0, 5, 20, 2, c.sub_steps);
    Apply(5, 0);
    EXPECT_EQ(Field32(mode_four_sequence::kCount), 0u) << c.name;
    EXPECT_EQ(Field32(mode_four_sequence::kEntries), 0u) << c.name;
    StepAt(0);
    EXPECT_EQ(StepAt(10), (std::tuple<uint32_t, uint32_t, uint32_t>{0, 0, 1})) << c.name;
  }
  EXPECT_TRUE(Logged("ModeFourApplyParams: sequence 5 lies outside the image, left idle"));
  // A good row after a bad one is followed again.
  LayEntry(0, 0, 5, 20, 2, kSubSteps);
  Apply(0, 0);
  EXPECT_EQ(Field32(mode_four_sequence::kCount), 3u);
}

}  // namespace
}  // namespace game::input::testing
