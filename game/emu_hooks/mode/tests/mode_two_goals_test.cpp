/*
 * Tests guest functions that sequence sprites, record marks, judge goals and prepare emulated
 * registers, by calling them at their addresses and checking guest memory. The fixture replaces
 * sprite slots, the state byte and register access with fakes, so a test steers inputs through
 * fixture fields and reads results from the sprite log or the register block. Two memory views
 * matter: the sprite control block holds big-endian guest words, while emulated work RAM is
 * written low byte first. Where steps build on earlier state, the order of calls within a test is
 * part of what is checked.
 */
#include <gmock/gmock.h>

#include <array>
#include <bit>

#include "game/bridges/addresses.h"
#include "game/cpu/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/emu_hooks/hook_layout.h"
#include "game/emu_hooks/mode_layout.h"
#include "game/emu_hooks/param_layout.h"
#include "game/machine/addresses.h"
#include "game/resources/addresses.h"
#include "rex/testing/guest_test.h"

namespace game::emu_hooks {
namespace {

using ::testing::ElementsAre;
using Calls = std::vector<std::vector<uint32_t>>;

// Shared fixture: SetUp installs the fakes, and the helpers translate between emulated addresses,
// guest addresses and byte orders. The fakes capture the fixture, so changing a field such as
// state_byte_ takes effect at the next call without installing them again.
class SpriteBlockTest : public rex::testing::GuestTest {
 protected:
  static constexpr uint32_t kObject = 0x540000;

  void SetUp() override {
    GuestTest::SetUp();
    LayWords(machine::addr::kWorkRamPointerWord, {machine::addr::kWorkRam});
    // Log rows start with 1 for a show and 0 for a reset, so one list preserves the order in which
    // both kinds of call happen.
    FakeAt(resources::addr::kSpriteSlotShow).Does([this](PPCContext& c, uint8_t*) {
      sprites_.push_back({1, uint32_t(c.r3), uint32_t(c.r4), uint32_t(c.r5), uint32_t(c.r6)});
    });
    FakeAt(resources::addr::kSpriteSlotReset).Does([this](PPCContext& c, uint8_t*) {
      sprites_.push_back({0, uint32_t(c.r3)});
    });
    FakeAt(bridges::addr::kEmuStateByte501460).Does([this](PPCContext& c, uint8_t*) { c.r3 = state_byte_; });
    // Room for 72 registers of four bytes. The address handed out here is also the one the
    // set-register fake writes through, so Reg sees a value whichever route stored it.
    FakeAt(cpu::addr::kEmuRegisters).Returns(registers_ = Alloc(72 * 4));
    FakeAt(cpu::addr::kEmuSetRegister).Does([this](PPCContext& c, uint8_t* b) {
      rex::Store32(b, registers_ + 4 * uint32_t(c.r3), uint32_t(c.r4));
    });
    // The pointer is an emulated address stored in emulated RAM, so it goes through Work32 rather
    // than LayWords.
    Work32(addr::kEmuObjectPointerWord, kObject);
  }
  uint32_t Block(uint32_t offset) { return addr::kSpriteControlBlock + offset; }
  uint32_t Query(uint32_t function, uint32_t arg = 0) {
    Call(function, {arg});
    return uint32_t(Result());
  }
  // Maps an emulated address to its guest location by its distance from 0x500000: 0x540000 lands
  // at kWorkRam + 0x40000. A lower address would wrap around in the unsigned subtraction.
  uint32_t WorkGuest(uint32_t emulated) { return machine::addr::kWorkRam + (emulated - 0x500000); }
  void Work32(uint32_t emulated, uint32_t v) {
    // Stores the low byte first whatever the guest's own order: 0x540000 becomes the bytes 00 00
    // 54 00.
    for (uint32_t b = 0; b < 4; ++b) rex::Store8(base(), WorkGuest(emulated) + b, uint8_t(v >> (8 * b)));
  }
  void Work16(uint32_t emulated, uint32_t v) { Work32(emulated, (v & 0xFFFF) | uint32_t(rex::Load16(base(), WorkGuest(emulated) + 2)) << 16); }
  uint32_t ReadWork16(uint32_t emulated) {
    return rex::Load8(base(), WorkGuest(emulated)) | rex::Load8(base(), WorkGuest(emulated) + 1) << 8;
  }
  uint32_t Reg(uint32_t n) { return rex::Load32(base(), registers_ + 4 * n); }
  void SetReg(uint32_t n, uint32_t v) { rex::Store32(base(), registers_ + 4 * n, v); }
  // The mark tables: row s = {count, base, entries}.
  uint32_t LayMarkRows(std::initializer_list<std::array<uint32_t, 2>> rows, uint32_t entries) {
    // Space for three rows of 12 bytes, so callers must pass no more than three. The row is chosen
    // by the state byte, 0 to 2.
    const uint32_t table = Alloc(36);
    uint32_t r = 0;
    for (const auto& row : rows) LayWords(table + 12 * r++, {row[0], row[1], entries});
    // Both header slots point at the same table, since each row carries the count as well as the
    // entries. Laying rows again allocates a new table and repoints both.
    LayWords(addr::kImageDataHeader + 4 * image_data::kMarkCountTable, {table});
    LayWords(addr::kImageDataHeader + 4 * image_data::kMarkEntryTable, {table});
    return table;
  }

  Calls sprites_;
  // registers_ is the guest address of the register block; non_zero_ and zero_ are the answers
  // given by the two parameter fakes in the start gate test.
  uint32_t state_byte_ = 0, registers_ = 0, non_zero_ = 0, zero_ = 0;
};

// Sprites change only at multiples of 64 up to 256: the previous slot is reset before the next is
// shown. At 64, slot 160 goes and 159 appears; 65 and 191 make no calls. The fourth-stage answer
// turns 1 at 192 and is still 1 at 257.
TEST_F(SpriteBlockTest, TheSpriteSequenceFollowsTheCountdown) {
  const struct {
    uint32_t countdown;
    Calls calls;
    uint32_t fourth;
  } cases[] = {
      {0, {{1, 160, 0x20000, 7, 0}}, 0},
      {64, {{0, 160}, {1, 159, 0x20000, 7, 0}}, 0},
      {65, {}, 0},
      {128, {{0, 159}, {1, 158, 0x20000, 7, 0}}, 0},
      {191, {}, 0},
      {192, {{0, 158}, {1, 161, 0x10000, 7, 0}}, 1},
      {256, {{0, 161}}, 1},
      {257, {}, 1},
  };
  for (const auto& c : cases) {
    // The log accumulates across calls, so it is emptied to compare one step at a time.
    sprites_.clear();
    LayWords(Block(sprite_block::kCountdown), {c.countdown});
    Call(addr::kSpriteSequenceStep);
    EXPECT_EQ(sprites_, c.calls) << c.countdown;
    EXPECT_EQ(Query(addr::kSpriteSequenceFourth), c.fourth) << c.countdown;
  }
}

TEST_F(SpriteBlockTest, FlagsShowOnceAndTheGoalCounter) {
  rex::Store8(base(), Block(sprite_block::kGoalMet), 1);
  EXPECT_EQ(Query(addr::kSpriteBlockFlag), 1u);
  EXPECT_EQ(Query(addr::kSpriteBlockByte1), 0u);
  Call(addr::kSpriteShowOnce, {5});
  // The second request names a different sprite and still shows nothing: the once applies to the
  // block, not to each sprite number.
  Call(addr::kSpriteShowOnce, {7});
  EXPECT_EQ(sprites_, (Calls{{1, 5, 0x20000, 7, 0}}));
  rex::Store8(base(), addr::kParamRecord + param_record::kEndFlag, 1);
  EXPECT_EQ(Query(addr::kSpriteBlockSetWord8, 321), 1u);
  // The argument lands in the goal counter, while the call's answer is the separate value 1.
  EXPECT_EQ(rex::Load32(base(), Block(sprite_block::kGoalCounter)), 321u);
}

TEST_F(SpriteBlockTest, MarksAndTheirCompletion) {
  // Rows for states 0, 1 and 2 need 3, 2 and 11 marks.
  LayMarkRows({{{3, 0}}, {{2, 0}}, {{11, 0}}}, 0);
  Call(addr::kSpriteMarkSet, {3});
  EXPECT_EQ(rex::Load8(base(), Block(sprite_block::kMarks + 2)), 0) << "marks off";
  EXPECT_EQ(Query(addr::kSpriteMarksComplete), 0u);
  rex::Store8(base(), addr::kParamRecord + param_record::kMarksEnabled, 1);
  // Only the low byte of the number counts and it must be 1 to 10: 0x100 becomes 0 and is dropped,
  // 0x102 becomes 2.
  for (uint32_t n : {0u, 11u, 0x100u, 0x102u, 1u}) Call(addr::kSpriteMarkSet, {n});
  std::vector<uint8_t> marks(12);
  // The copy starts one byte early and ends one byte late, so elements 0 and 11 are neighbours
  // that would reveal a write for mark 0 or 11.
  rex::CopyFromGuest(base(), Block(sprite_block::kMarks - 1), marks.data(), 12);
  EXPECT_EQ(marks, (std::vector<uint8_t>{0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0})) << "only marks 1 and 2 (0x102's low byte)";
  // Marks 1 and 2 satisfy state 1, which needs two, but not state 0, which needs three. State 3
  // has no row and answers 0.
  const struct {
    uint32_t state, complete;
  } cases[] = {{1, 1}, {0, 0}, {2, 0}, {3, 0}};
  for (const auto& c : cases) {
    state_byte_ = c.state;
    EXPECT_EQ(Query(addr::kSpriteMarksComplete), c.complete) << c.state;
  }
  // A count of 0 is complete before any mark; above ten it can never be.
  LayMarkRows({{{0, 0}}, {{10, 0}}, {{11, 0}}}, 0);
  // Clears the marks set above, so the zero-count row is tested with none present.
  Call(addr::kSpriteControlReset);
  rex::Store8(base(), addr::kParamRecord + param_record::kMarksEnabled, 1);
  state_byte_ = 0;
  EXPECT_EQ(Query(addr::kSpriteMarksComplete), 1u);
  for (uint32_t n = 1; n <= 10; ++n) Call(addr::kSpriteMarkSet, {n});
  state_byte_ = 1;
  EXPECT_EQ(Query(addr::kSpriteMarksComplete), 1u);
  state_byte_ = 2;
  EXPECT_EQ(Query(addr::kSpriteMarksComplete), 0u);
}

// Call i acts on countdown i and then advances it, so results can be indexed by call number. The
// countdown stays at 256 from then on, and the later calls yield the idle values 63 and 0.
TEST_F(SpriteBlockTest, TheCountdownDrivesRegistersAndStopsAt256) {
  // A recognisable value: at countdown 192 register 8 must take it from register 9, unlike the
  // constants 29, 19 and 9 of the earlier stages.
  SetReg(9, 77);
  std::vector<uint32_t> halves;
  std::vector<uint32_t> r8;
  for (int i = 0; i < 300; ++i) {
    Call(addr::kCountdownToRegisters);
    halves.push_back(ReadWork16(addr::kEmuCountdownHalf));
    r8.push_back(Reg(8));
  }
  EXPECT_EQ(rex::Load32(base(), Block(sprite_block::kCountdown)), 256u);
  for (uint32_t i = 0; i < 300; ++i) {
    const uint32_t expected_half = i == 0 ? 0 : i == 64 ? 1 : i == 128 ? 2 : i == 192 ? 3 : 63;
    const uint32_t expected_r8 = i == 0 ? 29 : i == 64 ? 19 : i == 128 ? 9 : i == 192 ? 77 : 0;
    ASSERT_EQ(halves[i], expected_half) << i;
    ASSERT_EQ(r8[i], expected_r8) << i;
  }
}

// Confirmation takes two steps: a value of magnitude 2730 or more, then one reaching 910. So 2730
// then 910 ends in state 2 with done set, 909 falls back to state 0, and 2729 does not start it.
// The -32768 case matters because its magnitude does not fit in a signed 16-bit value.
TEST_F(SpriteBlockTest, TheTrackerConfirmsAThreshold) {
  const struct {
    uint8_t enable;
    std::vector<int16_t> values;
    uint32_t state, done;
  } cases[] = {
      {1, {2730, 910}, 2, 1}, {1, {-2730, 909}, 0, 0}, {0, {30000, 30000}, 0, 0},
      {1, {-32768, 1000}, 2, 1}, {1, {2729, 2729}, 0, 0},
  };
  const uint32_t track = Block(sprite_block::kTrack);
  for (const auto& c : cases) {
    // Tracker state carries over between steps, so each case must begin from a reset.
    Call(addr::kSpriteControlReset);
    rex::Store8(base(), WorkGuest(kObject + emu_object::kTrackEnable), c.enable);
    for (int16_t v : c.values) {
      Work16(kObject + emu_object::kTrackValue, uint16_t(v));
      Call(addr::kThresholdTrackStep, {track});
    }
    EXPECT_EQ(rex::Load32(base(), track + sprite_block::kTrackState), c.state) << c.values[0];
    EXPECT_EQ(rex::Load8(base(), track + sprite_block::kTrackDone), c.done) << c.values[0];
  }
}

TEST_F(SpriteBlockTest, GoalsBAndC) {
  const uint32_t goal = Alloc(12);
  rex::Store8(base(), Block(sprite_block::kGoalAReached), 1);
  LayWords(Block(sprite_block::kGoalCounter), {50});
  rex::Store8(base(), WorkGuest(kObject + emu_object::kObjectCount), 2);
  // Fixed answers isolate the goal kinds from mark tables and the mode's frame state.
  FakeAt(addr::kSpriteMarksComplete).Returns(1);
  FakeAt(addr::kModeFrameLatch).Returns(0);
  const struct {
    uint32_t kind, value, extra, met;
  } b[] = {{0, 0, 0, 1}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 50, 0, 1}, {3, 51, 0, 0}, {4, 0, 0, 0},
           {5, 49, 0, 1}, {6, 0, 0, 1}, {7, 0, 0, 0}, {8, 0, 3, 1}, {8, 0, 2, 0}, {9, 0, 0, 0}};
  // The limits are tested on both sides: with the counter at 50, kind 3 is met by 50 but not 51.
  // With an object count of 2, kind 8 is met by extra 3 but not 2.
  for (const auto& c : b) {
    LayWords(goal, {c.kind, c.value, c.extra});
    EXPECT_EQ(Query(addr::kParamGoalBMet, goal), c.met) << c.kind << " " << c.value;
  }
  // Bit 0x20 is what kind 1 of goal C looks for. Kind 2 is met while the counter is below the
  // value, so 51 is met and 50 is not.
  Work16(kObject + emu_object::kStatusBits, 0x20);
  const struct {
    uint32_t kind, value, met;
  } cg[] = {{1, 0, 1}, {2, 51, 1}, {2, 50, 0}, {0, 99, 0}, {3, 99, 0}};
  for (const auto& c : cg) {
    LayWords(goal, {c.kind, c.value});
    EXPECT_EQ(Query(addr::kParamGoalCMet, goal), c.met) << c.kind;
  }
}

// The three goal checks are faked and their answers changed between calls, so this covers only how
// evaluation combines, stores and saves them. The sequence matters: later steps rely on flags left
// by earlier ones until a reset.
TEST_F(SpriteBlockTest, EvaluationSetsFlagsThatStayUntilReset) {
  auto& a = FakeAt(addr::kParamGoalAMet).Returns(0);
  auto& bm = FakeAt(addr::kParamGoalBMet).Returns(0);
  auto& cm = FakeAt(addr::kParamGoalCMet).Returns(0);
  auto& progress = FakeAt(addr::kParamSetProgressAdvance);
  auto& chain = FakeAt(addr::kEmuChainClearTopBit);
  const uint32_t record = Alloc(8);
  // The top byte 0x9F has bits 30 and 29 clear, the two that evaluation fills in; the other bits
  // and the second word must survive the save.
  LayWords(record, {0x9F000000, 0x12345678});
  FakeAt(bridges::addr::kStateRecordC17CAddress).Returns(record);
  std::vector<uint32_t> saved;
  FakeAt(bridges::addr::kStateRecordC17CSet).Does([&](PPCContext& c, uint8_t* b) {
    saved = {rex::Load32(b, uint32_t(c.r3)), rex::Load32(b, uint32_t(c.r3) + 4)};
  });

  Call(addr::kParamGoalsEvaluate);
  EXPECT_EQ(chain.count(), 0u) << "nothing met";
  bm.Returns(1);
  Call(addr::kParamGoalsEvaluate);
  EXPECT_EQ(rex::Load8(base(), Block(sprite_block::kGoalMet)), 1);
  EXPECT_EQ(progress.count(), 1u);
  EXPECT_EQ(rex::Load32(base(), WorkGuest(addr::kEmuFlagWord5010D8)), 0x01000000u) << "1, little-endian";
  // Asserted rather than expected, because the next lines index the first recorded call.
  ASSERT_EQ(chain.count(), 1u);
  EXPECT_EQ(chain.calls()[0].r3, addr::kEmuGoalChain);
  EXPECT_EQ(chain.calls()[0].r4, 1u);
  // Goal met is bit 30: 0x9F with 0x40 added gives 0xDF. A failure adds bit 29, which is why the
  // next save reads 0xFF.
  EXPECT_EQ(saved, (std::vector<uint32_t>{0xDF000000, 0x12345678}));

  // Goal C and goal B in one frame: goal C wins that frame; the earlier goalMet stays.
  cm.Returns(1);
  Call(addr::kParamGoalsEvaluate);
  EXPECT_EQ(rex::Load8(base(), Block(sprite_block::kGoalFailed)), 1);
  EXPECT_EQ(rex::Load8(base(), Block(sprite_block::kGoalMet)), 1);
  EXPECT_EQ(Reg(3), 0xFFFFFFFFu);
  EXPECT_EQ(saved[0], 0xFF000000u);
  EXPECT_EQ(progress.count(), 2u) << "saved again though unchanged";

  // Goal A reached without goal B fails the run; nothing is reset here.
  Call(addr::kSpriteControlReset);
  cm.Returns(0);
  bm.Returns(0);
  a.Returns(1);
  Call(addr::kParamGoalsEvaluate);
  EXPECT_EQ(rex::Load8(base(), Block(sprite_block::kGoalAReached)), 1);
  EXPECT_EQ(rex::Load8(base(), Block(sprite_block::kGoalFailed)), 1);
  EXPECT_EQ(rex::Load8(base(), Block(sprite_block::kGoalMet)), 0);

  // A run played back from a state takes the flags from the state record and keeps it.
  Call(addr::kSpriteControlReset);
  FakeAt(bridges::addr::kStateFlagsFirstOnly).Returns(1);
  // Goal A still answers 1 and goal B 0, which would fail a live run. The record's bit 30 alone
  // must decide, giving met without failed.
  FakeAt(bridges::addr::kPlaybackAtEnd).Returns(1);
  LayWords(record, {0x40000000, 0});
  saved.clear();
  Call(addr::kParamGoalsEvaluate);
  EXPECT_EQ(rex::Load8(base(), Block(sprite_block::kGoalMet)), 1);
  EXPECT_EQ(rex::Load8(base(), Block(sprite_block::kGoalFailed)), 0);
  EXPECT_TRUE(saved.empty());
}

// With the auxiliary flag clear the gate stays shut. At phase 20 a start word of at least 255
// opens it, whatever the countdown. At phase 19 the start word is not needed: the countdown must
// be below 64, category 0 opens on the zero answer and category 2 on the non-zero one.
TEST_F(SpriteBlockTest, TheStartGate) {
  FakeAt(addr::kParamExtraNonZero).Does([this](PPCContext& c, uint8_t*) { c.r3 = non_zero_; });
  FakeAt(addr::kParamExtraZero).Does([this](PPCContext& c, uint8_t*) { c.r3 = zero_; });
  const struct {
    uint8_t aux, phase, category;
    uint32_t start_word, non_zero, zero, countdown, open;
  } cases[] = {
      {0, 20, 0, 999, 1, 1, 0, 0}, {1, 20, 0, 255, 0, 0, 99, 1}, {1, 20, 0, 254, 1, 1, 0, 0},
      {1, 19, 0, 0, 0, 1, 63, 1},  {1, 19, 1, 0, 0, 1, 63, 0},   {1, 19, 2, 0, 1, 0, 63, 1},
      {1, 19, 2, 0, 1, 0, 64, 0},
  };
  for (const auto& c : cases) {
    rex::Store8(base(), addr::kParamRecord + param_record::kAuxFlag, c.aux);
    rex::Store8(base(), WorkGuest(addr::kEmuPhaseByte), c.phase);
    rex::Store8(base(), addr::kParamSetSelection, c.category);
    Work32(addr::kEmuStartWord, c.start_word);
    non_zero_ = c.non_zero;
    zero_ = c.zero;
    LayWords(Block(sprite_block::kCountdown), {c.countdown});
    EXPECT_EQ(Query(addr::kParamStartGate), c.open) << int(c.phase) << " " << int(c.category) << " " << c.countdown;
  }
}

TEST_F(SpriteBlockTest, MarkEntries) {
  const uint32_t entries = Alloc(16 * 4);
  LayWords(entries, {0, std::bit_cast<uint32_t>(1.5f), std::bit_cast<uint32_t>(-2.0f), std::bit_cast<uint32_t>(3.0f)});
  LayWords(entries + 16, {1, 0x11, 0x22, 0x33});
  LayWords(entries + 32, {2, 0, 0, 0});
  LayWords(entries + 48, {9, 0, 0, 0});
  // With this count and base, mark n selects entry 5 - n: 5 gives entry 0 and 2 gives entry 3.
  // Marks 1, 6 and 7 fall outside. The three rows are alike, so states 0 to 2 behave the same.
  LayMarkRows({{{6, 4}}, {{6, 4}}, {{6, 4}}}, entries);
  rex::Store8(base(), addr::kParamRecord + param_record::kMarksEnabled, 1);
  // The bus read at register 10 + 14.
  SetReg(10, 0x520000);
  // Only the expected address yields 0x1234, so finding that in register 7 later proves that 14
  // was added to register 10.
  FakeAt(machine::addr::kBusRead16).Does([](PPCContext& c, uint8_t* b) {
    rex::Store16(b, uint32_t(c.r3), c.r4 == 0x52000E ? 0x1234 : 0xDEAD);
  });
  SetReg(14, 0x530000);
  // Register 14 holds the address of the word that the kind 2 entry modifies.
  Work32(0x530000, 0x80000005);
  const struct {
    uint32_t n, result, r3, r9;
  } cases[] = {
      {5, 1, std::bit_cast<uint32_t>(1.5f), 0x2846D60},  // entry 0
      {4, 1, 0x11, 0x2846F40},                            // entry 1
      {3, 0, 0, 0},                                       // entry 2: clears bit 31
      {2, 1, 0, 0},                                       // entry 3: kind 9
      {6, 0, 0, 0}, {1, 0, 0, 0}, {7, 0, 0, 0},          // invalid
  };
  for (const auto& c : cases) {
    // Cleared per case so that a register left untouched reads 0, as for kind 9, which succeeds
    // without filling registers 3 or 9.
    SetReg(3, 0);
    SetReg(9, 0);
    EXPECT_EQ(Query(addr::kMarkEntrySetUp, c.n), c.result) << c.n;
    EXPECT_EQ(Reg(3), c.r3) << c.n;
    EXPECT_EQ(Reg(9), c.r9) << c.n;
  }
  // Repeated because the later cases in the loop have overwritten or cleared registers since entry
  // 0 was set up.
  Call(addr::kMarkEntrySetUp, {5});
  EXPECT_EQ(Reg(4), std::bit_cast<uint32_t>(-2.0f));
  EXPECT_EQ(Reg(5), std::bit_cast<uint32_t>(3.0f));
  EXPECT_EQ(Reg(6), 0u);
  EXPECT_EQ(Reg(7), 0x1234u);
  EXPECT_EQ(Reg(8), 0x2217CCu);
  // The word is stored low byte first, so bit 31 sits in its fourth byte, which held 0x80. The
  // loop's mark 3 case cleared it, even though that call answered 0.
  EXPECT_EQ(rex::Load8(base(), WorkGuest(0x530003)), 0x00) << "bit 31 cleared";
  // Marks off, or a state byte above 2: nothing.
  state_byte_ = 3;
  EXPECT_EQ(Query(addr::kMarkEntrySetUp, 5), 0u);
}

}  // namespace
}  // namespace game::emu_hooks
