// The settings block: initialisation with the image's option objects, the seven field kinds and their
// operations, the shared destructor, the statistics blocks and the combined option query.
#include <array>
#include <random>

#include "../../bus/tests/machine_test_support.h"
#include "game/core/addresses.h"
#include "game/services/addresses.h"
#include "game/top_level/heap_addresses.h"

namespace game::machine::testing {
namespace {

using rex::testing::Fake;
using rex::testing::FakeCall;

struct Kind {
  const uint32_t (&ops)[7];
  uint32_t shift, mask;
};
const Kind kKinds[7] = {
    {addr::kOptionOpsBits27To29, 27, 7}, {addr::kOptionOpsBits22To23, 22, 3}, {addr::kOptionOpsBit21, 21, 1},
    {addr::kOptionOpsBits19To20, 19, 3}, {addr::kOptionOpsBits13To15, 13, 7}, {addr::kOptionOpsBits11To12, 11, 3},
    {addr::kOptionOpsBits30To31, 30, 3},
};

constexpr uint32_t kWord = addr::kSettingsBlock + settings::kSettingsWord;
uint32_t Object(uint32_t slot) { return addr::kOptionObjects + option::kSize * slot; }

class SettingsTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    clock_ = &FakeAt(core::addr::kSecondsClockStart);
    tables_ = Alloc(0x400);
    // The image's binding of holder slots to field kinds: slot k uses kind kSlotKind[k].
    for (uint32_t slot = 0; slot < 7; ++slot) {
      const uint32_t table = tables_ + 32 * slot;
      rex::Store32(base(), table, addr::kOptionDestructor);
      for (uint32_t op = 0; op < 7; ++op) rex::Store32(base(), table + 4 + 4 * op, kKinds[kSlotKind[slot]].ops[op]);
      rex::Store32(base(), Object(slot), table);
    }
    // Slots 1 and 5 come with the image: default 2 / 5, indices 0-7, value tables of ours.
    maps_ = Alloc(0x200);
    LayWords(Object(1) + 4, {2, 0, 8, maps_});
    LayWords(Object(5) + 4, {5, 0, 8, maps_ + 0x100});
  }
  uint32_t Field(uint32_t slot) {
    const Kind& k = kKinds[kSlotKind[slot]];
    return (rex::Load32(base(), kWord) >> k.shift) & k.mask;
  }

  static constexpr uint32_t kSlotKind[7] = {6, 0, 1, 2, 3, 4, 5};
  Fake* clock_ = nullptr;
  uint32_t tables_ = 0, maps_ = 0;
};

TEST_F(SettingsTest, InitialisationLaysTheBlockAndWritesEachDefaultIntoItsField) {
  Fill(addr::kSettingsBlock, 0xAA, 0x40F8 + stats::kSize);
  // The fill spoils the holder only; the objects live elsewhere and keep the fixture's tables.
  Call(addr::kSettingsInit);

  for (uint32_t k = 0; k < 7; ++k) EXPECT_EQ(rex::Load32(base(), addr::kSettingsBlock + 4 * k), Object(k)) << k;
  const struct {
    uint32_t slot, default_index, minimum, limit, map;
  } set[] = {{0, 0, 0, 3, 0x82002658}, {2, 1, 0, 4, 0x82002638}, {3, 1, 0, 2, 0x82002628},
             {4, 0, 0, 3, 0x82002610}, {6, 0, 0, 4, 0x820025F0}};
  for (const auto& s : set) {
    EXPECT_EQ(rex::Load32(base(), Object(s.slot) + 4), s.default_index);
    EXPECT_EQ(rex::Load32(base(), Object(s.slot) + 8), s.minimum);
    EXPECT_EQ(rex::Load32(base(), Object(s.slot) + 12), s.limit);
    EXPECT_EQ(rex::Load32(base(), Object(s.slot) + 16), s.map);
  }
  // Defaults 0, 2, 1, 1, 0, 5, 0 in their fields; every other bit clear.
  EXPECT_EQ(rex::Load32(base(), kWord), (2u << 27) | (1u << 22) | (1u << 21) | (5u << 13));
  const uint32_t expected_defaults[7] = {0, 2, 1, 1, 0, 5, 0};
  for (uint32_t k = 0; k < 7; ++k) EXPECT_EQ(Field(k), expected_defaults[k]) << k;

  EXPECT_EQ(Read(addr::kSettingsBlock + 0x20, 8), (Bytes{0x09, 0x09, 0x14, 0x12, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(rex::Load32(base(), addr::kSettingsBlock + 0x2C), 0u);
  EXPECT_EQ(Read(addr::kSettingsBlock + 0x30, 8), (Bytes{0x09, 0x08, 0x17, 0x17, 0x00, 0x00, 0x41, 0x34}));
  EXPECT_EQ(Read(addr::kSettingsBlock + 0x38, 64), Bytes(64, 0));
  EXPECT_EQ(Read(addr::kBackupAreaData, settings::kBackupAreaSize), Bytes(settings::kBackupAreaSize, 0));
  for (uint32_t b = 0; b < 3; ++b) {
    Bytes block(32, 0);
    block[3] = uint8_t(b);
    block[16 + 2] = 5999 >> 8, block[16 + 3] = 5999 & 0xFF;
    block[24 + 2] = 5998 >> 8, block[24 + 3] = 5998 & 0xFF;
    EXPECT_EQ(Read(addr::kStatsRecord + 12 + 32 * b, 32), block) << b;
  }
  EXPECT_EQ(Read(addr::kStatsRecord, 12), Bytes(12, 0));
  EXPECT_EQ(clock_->count(), 1u);
  // Nothing past the statistics record is touched.
  EXPECT_EQ(Read(addr::kStatsRecord + stats::kSize, 4), Bytes(4, 0));
}

TEST_F(SettingsTest, AnOptionWithoutItsImageTableKeepsItsFieldZeroAndTheOthersStillTakeTheirDefaults) {
  // A game image that does not supply slot 1's operation table (table word 0) must not be called
  // through: the option is logged and skipped, and the block is still fully laid.
  rex::Store32(base(), Object(1), 0);
  Call(addr::kSettingsInit);
  EXPECT_EQ(Field(1), 0u);
  const uint32_t expected_defaults[7] = {0, 0, 1, 1, 0, 5, 0};
  for (uint32_t k = 0; k < 7; ++k) EXPECT_EQ(Field(k), expected_defaults[k]) << k;
  EXPECT_TRUE(Logged("machine settings: option 1 has no operation table; its field stays 0"));
  EXPECT_EQ(rex::Load32(base(), addr::kStatsRecord + 12 + 16), 5999u) << "the statistics are still reset";
}

TEST_F(SettingsTest, EveryFieldKindAnswersItsSevenOperationsOnItsOwnBits) {
  std::mt19937 random(7);
  for (const Kind& kind : kKinds) {
    for (int round = 0; round < 40; ++round) {
      const uint32_t word = random();
      const uint32_t x = random() & 0x1FF;  // bit 8 must not count: only the low byte is taken
      const uint32_t f = (word >> kind.shift) & kind.mask, b = x & 0xFF;
      SCOPED_TRACE(::testing::Message() << std::hex << "shift " << kind.shift << " word " << word << " x " << x);
      rex::Store32(base(), kWord, word);
      Call(kind.ops[0], {0});
      EXPECT_EQ(Result(), f);
      const bool expected[5] = {b == f, b > f, b >= f, b < f, b <= f};
      for (uint32_t op = 0; op < 5; ++op) {
        Call(kind.ops[2 + op], {0, x});
        EXPECT_EQ(Result(), uint64_t(expected[op])) << op;
      }
      Call(kind.ops[1], {0, x});
      EXPECT_EQ(rex::Load32(base(), kWord), (word & ~(kind.mask << kind.shift)) | ((b & kind.mask) << kind.shift));
    }
  }
}

TEST_F(SettingsTest, WritingNineToTheThreeBitFieldStoresOne) {
  rex::Store32(base(), kWord, 0xC0C00000);  // bits 30-31 and 22-23 set
  Call(addr::kOptionOpsBits27To29[1], {0, 9});
  EXPECT_EQ(rex::Load32(base(), kWord), 0xC0C00000 | (1u << 27));
}

TEST_F(SettingsTest, TheDestructorRestoresTheBaseTableAndFreesOnlyWhenAsked) {
  auto& del = FakeAt(top_level::addr::kOperatorDelete);
  const uint32_t object = Alloc(20);
  rex::Store32(base(), object, 0x12345678);
  Call(addr::kOptionDestructor, {object, 0});
  EXPECT_EQ(rex::Load32(base(), object), addr::kOptionBaseTable);
  EXPECT_EQ(Result(), object);
  EXPECT_EQ(del.count(), 0u);
  Call(addr::kOptionDestructor, {object, 3});
  ASSERT_EQ(del.count(), 1u);
  EXPECT_EQ(uint32_t(del.calls()[0].r3), object);
}

TEST_F(SettingsTest, StatisticsBlocksCountSumAndKeepTheExtremesUnsigned) {
  Call(addr::kSettingsInit);
  const uint32_t block0 = addr::kStatsRecord + 12;
  Call(addr::kStatsBlockAdd, {block0 + 4, 120});
  EXPECT_EQ(Read(block0 + 4, 16), (Bytes{0, 0, 0, 1, 0, 0, 0, 120, 0, 0, 0, 120, 0, 0, 0, 120}));
  Call(addr::kStatsBlockAdd, {block0 + 4, 0xFFFFFF90});  // large unsigned: a new largest, the sum wraps
  Call(addr::kStatsBlockAdd, {block0 + 4, 7});
  EXPECT_EQ(rex::Load32(base(), block0 + 4), 3u);
  EXPECT_EQ(rex::Load32(base(), block0 + 8), 120u + 0xFFFFFF90u + 7u);
  EXPECT_EQ(rex::Load32(base(), block0 + 12), 0xFFFFFF90u);
  EXPECT_EQ(rex::Load32(base(), block0 + 16), 7u);
  EXPECT_EQ(rex::Load32(base(), block0 + 32 + 4), 0u);  // block 1 untouched
}

TEST_F(SettingsTest, BackupClearKeepsTheSettingsAndRestartsTheClock) {
  Call(addr::kSettingsInit);
  const uint32_t word = rex::Load32(base(), kWord);
  Fill(addr::kBackupAreaData, 0x5A, settings::kBackupAreaSize);
  Call(addr::kStatsBlockAdd, {addr::kStatsRecord + 12 + 4, 9});
  Call(addr::kMachineBackupClear);
  EXPECT_EQ(Read(addr::kBackupAreaData, settings::kBackupAreaSize), Bytes(settings::kBackupAreaSize, 0));
  EXPECT_EQ(rex::Load32(base(), addr::kStatsRecord + 12 + 4), 0u);
  EXPECT_EQ(rex::Load32(base(), addr::kStatsRecord + 12 + 16), 5999u);
  EXPECT_EQ(rex::Load32(base(), kWord), word);
  EXPECT_EQ(rex::Load32(base(), addr::kSettingsBlock + 0x20), settings::kHeaderAValue);
  EXPECT_EQ(clock_->count(), 2u);
  Call(addr::kMachineBackupArea);
  EXPECT_EQ(Result(), addr::kBackupAreaData);
  Call(addr::kMachineSettings);
  EXPECT_EQ(Result(), addr::kSettingsBlock);
}

// The combined query through the option lookup: slot 1's value only when slot 0's value is 2.
TEST_F(SettingsTest, TheCombinedQueryAsksSlotOneOnlyWhenSlotZeroMapsToTwo) {
  Call(addr::kSettingsInit);
  // Slot 0's table (image data) maps index 0, 1, 2 to 7, 2, 9; slot 1's maps index i to 100 + i.
  LayWords(addr::kOptionMapSlot0, {7, 0, 2, 0, 9, 0});
  for (uint32_t i = 0; i < 8; ++i) rex::Store32(base(), maps_ + 8 * i, 100 + i);
  const struct {
    uint32_t slot0_index, slot1_index, answer;
  } cases[] = {
      {1, 3, 103},  // slot 0 maps to 2: slot 1's value
      {0, 3, 0},    // 7
      {2, 3, 0},    // 9
      {3, 3, 0},    // index 3 equals the limit: the default's entry (7)
      {1, 0, 100},
  };
  for (const auto& c : cases) {
    Call(kKinds[kSlotKind[0]].ops[1], {Object(0), c.slot0_index});
    Call(kKinds[kSlotKind[1]].ops[1], {Object(1), c.slot1_index});
    Call(addr::kSettingsCallOptions);
    EXPECT_EQ(uint32_t(Result()), c.answer) << c.slot0_index << " " << c.slot1_index;
  }
}

}  // namespace
}  // namespace game::machine::testing
