// Player input records: the start state, bindings to held actions, gear and shift precedence, a
// wheel's shift and selector, the forced action and unplugging.

#include <vector>

#include "guest/exceptions.h"
#include "players_test.h"

namespace game::input::testing {
namespace {

using PlayerRecordsTest = PlayersTest;

// Checks how a player's record is rebuilt from its pad. A typical test stores bindings, wheel
// fields or a forced action in guest memory, lays the pad with SetPad, calls UpdatePlayer and
// compares the action sets in the record. A set is two 64-bit words with one bit per action. The
// pressed and released sets depend on the previous update, so the order and number of UpdatePlayer
// calls matter. The start state checked first is what the later tests build on.
TEST_F(PlayerRecordsTest, ResetGivesEachPlayerItsPadTheDefaultsAndPresetRowZero) {
  for (uint32_t p = 0; p < 2; ++p) {
    const uint32_t r = Record(p);
    EXPECT_EQ(rex::Load8(base(), addr::kPlayerEnable + p), 1);
    EXPECT_EQ(Word(r + player_record::kPad), int32_t(p));
    EXPECT_EQ(Word(r + player_record::kBlockSelector), int32_t(p));
    // 110 stands for no forced action. Real actions end at 109, and larger values make the update
    // throw.
    EXPECT_EQ(Word(r + player_record::kForcedAction), 110);
    EXPECT_EQ(Word(r + player_record::kPreset), 0);
    EXPECT_EQ(rex::Load8(base(), r + player_record::kControls), 1);
    EXPECT_EQ(rex::LoadF32(base(), r + player_record::kControls + control_block::kDeadZone), kDeadZone);
    EXPECT_EQ(rex::LoadF32(base(), r + player_record::kControls + control_block::kPedalTwoHigh), kPedalTwoHigh);
    // A binding takes 8 bytes: the button mask at offset 0 and a 16-bit code at offset 4.
    for (uint32_t i = 0; i < 12; ++i) {
      EXPECT_EQ(rex::Load32(base(), r + 8 * i), kPresetRow[i].first);
      EXPECT_EQ(rex::Load16(base(), r + 8 * i + 4), kPresetRow[i].second);
    }
  }
}

TEST_F(PlayerRecordsTest, BindingsGearAndShiftCodes) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, uint16_t>> bindings;  // replacing entries 0.. of player 0
    uint32_t buttons;
    uint64_t held0;
    uint64_t held1;
  };
  // An ordinary code sets the bit of its own number, so 109 lands in the second word at 109 - 64 =
  // 45. Gears are bit patterns: gear 1 is 0x2800, gear 2 0x3000, gear 3 0x0800 and gear 4 0x1000.
  // Shift up is 0x4000 and shift down 0x8000. One result wins: a gear drops the shift, and shift
  // down beats shift up.
  const Case cases[] = {
      {"one button, two codes", {{kA, 2}, {kA, 4}}, kA, (1u << 2) | (1u << 4), 0},
      {"the same code twice", {{kA, 3}, {kB, 3}}, kA | kB, 1u << 3, 0},
      {"action 109 and ignored codes", {{kA, 109}, {kB, 7}, {kX, 110}, {kY, 117}}, kA | kB | kX | kY, 0,
       uint64_t(1) << 45},
      {"gear 3 wins over shift up", {{kA, 112}, {kB, 115}}, kA | kB, 0x0800, 0},
      {"gear 4 then gear 1", {{kA, 111}, {kB, 114}}, kA | kB, 0x2800, 0},
      {"gear 2", {{kA, 113}}, kA, 0x3000, 0},
      {"shift up then down", {{kA, 115}, {kB, 116}}, kA | kB, 0x8000, 0},
      {"shift up alone", {{kA, 115}}, kA, 0x4000, 0},
      {"unheld button", {{kA, 2}}, kB, 0, 0},
  };
  for (const Case& c : cases) {
    // A zero mask matches no button, which switches off the preset's bindings and those of the
    // previous case, whose codes stay behind in the entries.
    for (uint32_t i = 0; i < 12; ++i) rex::Store32(base(), Record(0) + 8 * i, 0);
    for (uint32_t i = 0; i < c.bindings.size(); ++i) {
      rex::Store32(base(), Record(0) + 8 * i, c.bindings[i].first);
      rex::Store16(base(), Record(0) + 8 * i + 4, c.bindings[i].second);
    }
    SetPad(0, c.buttons);
    UpdatePlayer(0);
    EXPECT_EQ(Held(0), (Sets{c.held0, c.held1})) << c.name;
  }
}

TEST_F(PlayerRecordsTest, AWheelsShiftEventAndSelectorOverrideTheBindings) {
  struct Case {
    const char* name;
    uint32_t buttons;
    int8_t event;
    bool inverted;
    uint8_t selector;
    uint64_t held0;
  };
  constexpr uint32_t kStickUp = 0x10000;
  // A non-zero event replaces a shift from the bindings, and inversion swaps its direction: -1
  // gives 0x8000, or 0x4000 when inverted. Selector 2 with event 1 gives only gear 2, so the
  // selector also beats the event. Selectors 1 and 2 are gears 1 and 2, while 5 and 6 are gears 3
  // and 4.
  const Case cases[] = {
      {"event -1 over binding 115", kStickUp, -1, false, 0, 0x8000},
      {"inverted event -1", 0, -1, true, 0, 0x4000},
      {"no event keeps a binding's shift", kStickUp, 0, false, 0, 0x4000},
      {"LB and RB bind to nothing", kLB | kRB, 0, false, 0, 0},
      {"selector 2", 0, 1, false, 2, 0x3000},
      {"selector 5 is gear 3", 0, 0, false, 5, 0x0800},
      {"selector 6 is gear 4", kDown, 0, false, 6, 0x1000},
      {"selector 7 is none", 0, 0, false, 7, 0},
      {"selector over a binding's gear", kUp, 0, false, 1, 0x2800},
  };
  // Shift up from a stick direction; LB and RB (shift bindings of the preset) also hold action 2.
  rex::Store32(base(), Record(0) + 8 * 0, kA | kLB | kRB);
  // Only the button mask changes; the entry keeps the preset's shift-up code, which is why the
  // stick direction yields 0x4000.
  rex::Store32(base(), Record(0) + 8 * 6, kStickUp);
  for (const Case& c : cases) {
    SetPad(0, c.buttons, true);
    rex::Store8(base(), WheelAt(0) + wheel_record::kShiftEvent, uint8_t(c.event));
    rex::Store8(base(), WheelAt(0) + wheel_record::kSelector, c.selector);
    rex::Store8(base(), Record(0) + player_record::kControls + control_block::kShiftInverted, c.inverted ? 1 : 0);
    UpdatePlayer(0);
    EXPECT_EQ(Held(0), (Sets{c.held0, 0})) << c.name;
  }
}

TEST_F(PlayerRecordsTest, ForcedActionIsHeldWithoutAPadAndPressedOnce) {
  SetPad(0, 0, false, false);
  // Action 7 is ignored when it comes from a binding but is held when forced.
  rex::Store32(base(), Record(0) + player_record::kForcedAction, 7);
  UpdatePlayer(0);
  EXPECT_EQ(Held(0), (Sets{1u << 7, 0}));
  EXPECT_EQ(SetAt(Record(0) + player_record::kPressed), (Sets{1u << 7, 0}));
  EXPECT_EQ(Word(Record(0) + player_record::kSteering), 32767);
  UpdatePlayer(0);
  EXPECT_EQ(Held(0), (Sets{1u << 7, 0}));
  // Pressed holds only what was not held at the previous update, so a constantly forced action
  // appears there once.
  EXPECT_EQ(SetAt(Record(0) + player_record::kPressed), Sets{});

  // 111 is the first value past the "none" value of 110, and 0xFFFFFFFF shows that -1 is not taken
  // as "none".
  for (uint32_t forced : {111u, 0xFFFFFFFFu}) {
    rex::Store32(base(), Record(0) + player_record::kForcedAction, forced);
    EXPECT_THROW(UpdatePlayer(0), guest::GuestThrow) << forced;
  }
}

TEST_F(PlayerRecordsTest, UnpluggingReleasesEveryHeldActionButTheForcedOne) {
  rex::Store32(base(), Record(0) + player_record::kForcedAction, 9);
  SetPad(0, kA | kB | kUp);
  UpdatePlayer(0);
  EXPECT_EQ(Held(0), (Sets{(1u << 9) | (1u << 2) | (1u << 3) | 0x1000, 0}));
  EXPECT_NE(Word(Record(0) + player_record::kSteering), 32767);

  // The buttons stay set in the pad's words, so the held actions can only go away because the pad
  // is disconnected.
  SetPad(0, kA | kB | kUp, false, false);
  UpdatePlayer(0);
  EXPECT_EQ(Held(0), (Sets{1u << 9, 0}));
  // Action 9 is missing here because the force still holds it; the two buttons and gear 4 from Up
  // are let go.
  EXPECT_EQ(SetAt(Record(0) + player_record::kReleased), (Sets{(1u << 2) | (1u << 3) | 0x1000, 0}));
  EXPECT_EQ(SetAt(Record(0) + player_record::kPressed), Sets{});
  EXPECT_EQ(Word(Record(0) + player_record::kSteering), 32767);
  EXPECT_EQ(Word(Record(0) + player_record::kPedalOne), 0);
  UpdatePlayer(0);
  // A release lasts one update, since the previous set no longer contains those actions.
  EXPECT_EQ(SetAt(Record(0) + player_record::kReleased), Sets{});

  // A pad index outside 0-3 is no pad either.
  SetPad(0, kA);
  rex::Store32(base(), Record(0) + player_record::kPad, 4);
  // Pad 0 is connected again with A down, so action 2 would come back if the index 4 fell back to
  // a valid pad.
  UpdatePlayer(0);
  EXPECT_EQ(Held(0), (Sets{1u << 9, 0}));
}

TEST_F(PlayerRecordsTest, PlayersOtherThanZeroAndOneAreIgnored) {
  // The word past the second record would be rebuilt as a third one.
  const uint32_t third = Record(2);
  // The filler makes a write to any byte behind the second record visible, and pad 2 holds A so
  // that an unchecked update would have something to store.
  rex::FillGuest(base(), third, 0x5A, player_record::kSize);
  SetPad(2, kA);
  UpdatePlayer(2);
  for (uint32_t i = 0; i < player_record::kSize; ++i) ASSERT_EQ(rex::Load8(base(), third + i), 0x5A) << i;
}

TEST_F(PlayerRecordsTest, TheCodeListComesFromTheGamesAllocatorAndGoesBack) {
  std::vector<uint32_t> sizes;
  FakeAt(top_level::addr::kOperatorNew).Does([&](PPCContext& c, uint8_t*) {
    // The register brings the size in and takes the address out, so the size has to be recorded
    // before it is overwritten.
    sizes.push_back(uint32_t(c.r3));
    c.r3 = Alloc(uint32_t(c.r3));
  });
  auto& freed = FakeAt(top_level::addr::kOperatorDelete);
  SetPad(0, kA);
  UpdatePlayer(0);
  // 24 bytes are room for twelve 16-bit codes, one per binding, in a single allocation even though
  // only one button is held.
  EXPECT_EQ(sizes, (std::vector<uint32_t>{24}));
  EXPECT_EQ(freed.count(), 1u);
}

TEST_F(PlayerRecordsTest, StartUpInitialisersLayTheHeaderAndClearTheBlocks) {
  // The 0x77 filler tells fields an initialiser sets from those it leaves: the header's first word
  // must keep it, the next two become 0 and the last two -1.
  rex::FillGuest(base(), addr::kInputHeader, 0x77, 20);
  rex::FillGuest(base(), Record(1) + player_record::kBlock, 0x77, action_block::kSize);
  Call(addr::kInputHeaderInitialiser);
  Call(addr::kPlayerBlocksInitialiser);
  EXPECT_EQ(rex::Load32(base(), addr::kInputHeader), 0x77777777u);
  EXPECT_EQ(rex::Load32(base(), addr::kInputHeader + 4), 0u);
  EXPECT_EQ(rex::Load32(base(), addr::kInputHeader + 8), 0u);
  EXPECT_EQ(rex::Load32(base(), addr::kInputHeader + 12), 0xFFFFFFFFu);
  EXPECT_EQ(rex::Load32(base(), addr::kInputHeader + 16), 0xFFFFFFFFu);
  for (uint32_t i = 0; i < 124; ++i) ASSERT_EQ(rex::Load8(base(), Record(1) + player_record::kBlock + i), 0) << i;
  EXPECT_EQ(rex::Load32(base(), Record(1) + player_record::kBlock + 124), 0x77777777u);  // not a field of the block

  // Both input states and the two masks are cleared, but the repeat delay must keep the filler:
  // this initialiser does not give it a value.
  rex::FillGuest(base(), addr::kInputSystem, 0x77, input_system::kSize);
  Call(addr::kInputSystemInitialiser);
  for (uint32_t i = 0; i < 2 * input_state::kSize; ++i) ASSERT_EQ(rex::Load8(base(), addr::kInputSystem + i), 0) << i;
  EXPECT_EQ(SetAt(addr::kInputSystem + input_system::kRepeatMask), Sets{});
  EXPECT_EQ(SetAt(addr::kInputSystem + input_system::kHoldMask), Sets{});
  EXPECT_EQ(rex::Load32(base(), addr::kInputSystem + input_system::kRepeatDelay), 0x77777777u);
}

}  // namespace
}  // namespace game::input::testing
