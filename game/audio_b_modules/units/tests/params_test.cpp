// The parameter block: its defaults, the clear, and the setters of the pending set (floats in f1/f2,
// the status word after them), with lane, row and column indexes past 7 refused.
#include <array>

#include "units_fixture.h"

namespace game::audio_b_modules::units {
namespace {

// Exercises the parameter block's clear and defaults directly, and its setters through the unit's
// own function table, then reads the results back from guest memory. Each test starts with a fresh
// manager and unit, and p_ addresses the pending block inside that unit. A typical test calls a
// setter, checks the status word, then compares floats or whole-block snapshots, so that a stray
// write shows as well as a missing one.
class ParamsTest : public UnitsTest {
 protected:
  void SetUp() override {
    UnitsTest::SetUp();
    m_ = NewManager();
    u_ = NewUnit(m_);
    // A fatal failure here keeps the test body from running, so no test works with a p_ computed
    // from a null unit.
    ASSERT_NE(u_, 0u);
    p_ = u_ + unit_layout::kPending;
  }
  // Calls a setter through the unit's table with floats in f1 and f2.
  void Set(uint32_t slot, std::initializer_list<uint64_t> args, double f1 = 0, double f2 = 0) {
    // Both registers are written on every call, so a setter called without floats sees 0 and not
    // the values of the call before.
    ctx.f1 = f1;
    ctx.f2 = f2;
    std::vector<uint64_t> all{u_};
    all.insert(all.end(), args.begin(), args.end());
    // The unit's first word is the guest address of its table, whose entries are 4 bytes each:
    // slot 3 is read at table + 12.
    const uint32_t fn = L(L(u_) + 4 * slot);
    // Call takes a braced list, so each argument count needs its own line. With the unit in front,
    // args must hold one to five values, the status address last.
    switch (all.size()) {
      case 2: Call(fn, {all[0], all[1]}); break;
      case 3: Call(fn, {all[0], all[1], all[2]}); break;
      case 4: Call(fn, {all[0], all[1], all[2], all[3]}); break;
      case 5: Call(fn, {all[0], all[1], all[2], all[3], all[4]}); break;
      default: Call(fn, {all[0], all[1], all[2], all[3], all[4], all[5]}); break;
    }
  }
  std::array<float, 2> Pair(uint32_t at) { return {F(p_ + at), F(p_ + at + 4)}; }
  std::vector<uint8_t> Bytes() { return std::vector<uint8_t>(base() + p_, base() + p_ + param_block::kSize); }
  // Builds a float array in guest memory and returns its guest address, for the setters that read
  // their values through a pointer.
  uint32_t Floats(std::initializer_list<float> v) {
    const uint32_t a = Alloc(4 * uint32_t(v.size()));
    uint32_t i = 0;
    for (float f : v) rex::StoreF32(base(), a + 4 * i++, f);
    return a;
  }
  uint32_t m_ = 0, u_ = 0, p_ = 0;
};

TEST_F(ParamsTest, DefaultsAndTheClear) {
  const uint32_t b = Alloc(param_block::kSize);
  // The filler differs from zero, so bytes the clear wrote can be told from bytes it left alone.
  rex::FillGuest(base(), b, 0xAB, param_block::kSize);
  Call(bm::kSndBParamBlockClear, {b});
  for (uint32_t i = 0; i < param_block::kClearSize; ++i) ASSERT_EQ(rex::Load8(base(), b + i), 0) << i;
  for (uint32_t i = param_block::kClearSize; i < param_block::kSize; ++i) ASSERT_EQ(rex::Load8(base(), b + i), 0xAB) << i;  // the last six words stay
  // The block now holds zeros followed by 0xAB in its tail. The comparison below covers all kSize
  // bytes, so the defaults must overwrite that tail themselves and can't lean on the clear.
  Call(bm::kSndBParamBlockDefaults, {b});
  // Every byte against the table of defaults.
  std::vector<uint8_t> want(param_block::kSize, 0);
  const auto f = [&](uint32_t at, float v) {
    uint32_t w;
    std::memcpy(&w, &v, 4);
    // Guest words are stored with the high byte first: 1.0f is 0x3F800000 and becomes 3F 80 00 00.
    for (int k = 0; k < 4; ++k) want[at + k] = uint8_t(w >> (24 - 8 * k));
  };
  for (uint32_t pair : {param_block::kPair0, param_block::kPair1, param_block::kPair2, param_block::kPair3, param_block::kPair5, param_block::kPair6, param_block::kPair7, param_block::kPair8}) f(pair + 4, 1.0f);
  f(param_block::kPair4, 1.0f);
  f(param_block::kPair4 + 4, 1.0f);
  // The low byte of a big-endian word is its fourth, so this makes the whole word 5.
  want[param_block::kWordC + 3] = 5;
  for (uint32_t i = 0; i < 4; ++i) f(param_block::kScalesA + 4 * i, 1.0f);
  f(param_block::kFloatB, 1.0f);
  want[param_block::kByteC] = 2;
  want[param_block::kByteD] = 2;
  for (uint32_t i = 0; i < 8; ++i) {
    f(param_block::kLanesB + 4 * i, 1.0f);
    f(param_block::kLanesD + 4 * i, 1.0f);
  }
  want[param_block::kByteE] = 100;
  for (uint32_t i = 0; i < param_block::kSize; ++i) ASSERT_EQ(rex::Load8(base(), b + i), want[i]) << i;
}

TEST_F(ParamsTest, ResetGivesTheDefaultsAndTheOwner) {
  Set(unit_op::kSetPair0, {0, 0, Status()}, 7, 8);
  // Zeroed first, so the owner found after the reset must have been written by the reset.
  S(p_ + param_block::kOwnerUnit, 0);
  Set(unit_op::kResetParams, {Status()});
  EXPECT_EQ(St(), 0);
  for (uint32_t pair : {param_block::kPair0, param_block::kPair1, param_block::kPair2, param_block::kPair3, param_block::kPair5, param_block::kPair6, param_block::kPair7, param_block::kPair8}) {
    EXPECT_EQ(Pair(pair), (std::array<float, 2>{0.0f, 1.0f})) << pair;
  }
  EXPECT_EQ(Pair(param_block::kPair4), (std::array<float, 2>{1.0f, 1.0f}));
  EXPECT_EQ(L(p_ + param_block::kOwnerUnit), u_);
}

struct PairCase {
  uint32_t slot;
  uint32_t pair;
  double f1, f2;
  float first, second;
};

TEST_F(ParamsTest, PairSetters) {
  // The values are exactly representable as floats, so narrowing from the double registers loses
  // nothing and equality can be exact.
  const PairCase cases[] = {
      {unit_op::kSetPair0, param_block::kPair0, 0.25, 0.75, 0.25f, 0.75f}, {unit_op::kSetPair1, param_block::kPair1, -1, 2, -1.0f, 2.0f},
      {unit_op::kSetPair3, param_block::kPair3, 3, 4, 3.0f, 4.0f},         {unit_op::kSetPair4, param_block::kPair4, 5, 6, 5.0f, 6.0f},
      {unit_op::kSetPair6, param_block::kPair6, 7, 8, 7.0f, 8.0f},         {unit_op::kSetPair7, param_block::kPair7, 9, 10, 9.0f, 10.0f},
      {unit_op::kSetPair8, param_block::kPair8, 11, 12, 11.0f, 12.0f},
  };
  for (const PairCase& c : cases) {
    const auto before = Bytes();
    const std::vector<uint8_t> applied(base() + u_ + unit_layout::kApplied, base() + u_ + unit_layout::kApplied + param_block::kSize);
    Set(c.slot, {0, 0, Status()}, c.f1, c.f2);  // floats take the places of r4 and r5
    EXPECT_EQ(St(), 0);
    EXPECT_EQ(Pair(c.pair), (std::array<float, 2>{c.first, c.second})) << c.slot;
    const auto after = Bytes();
    for (uint32_t i = 0; i < param_block::kSize; ++i) {
      // A pair is two floats, 8 bytes; every byte outside that span must be as it was.
      if (i < c.pair || i >= c.pair + 8) {
        ASSERT_EQ(before[i], after[i]) << c.slot << " byte " << i;
      }
    }
    EXPECT_TRUE(std::equal(applied.begin(), applied.end(), base() + u_ + unit_layout::kApplied)) << "the applied set is not touched";
  }
  // The loop left this pair at 0.25 and 0.75. The result is 0 and 0.5, so the setter also puts the
  // first float back to 0.
  Set(unit_op::kSetPair0Second, {0, Status()}, 0.5);
  EXPECT_EQ(Pair(param_block::kPair0), (std::array<float, 2>{0.0f, 0.5f}));
  // Likewise the second float goes from 2 back to 1 when only the first is given.
  Set(unit_op::kSetPair1First, {0, Status()}, 0.5);
  EXPECT_EQ(Pair(param_block::kPair1), (std::array<float, 2>{0.5f, 1.0f}));
  // Each pair is taken from the array in swapped order: 1, 2 ends up as {2, 1}.
  Set(unit_op::kSetPairs012, {Floats({1, 2, 3, 4, 5, 6}), Status()});
  EXPECT_EQ(Pair(param_block::kPair0), (std::array<float, 2>{2.0f, 1.0f}));
  EXPECT_EQ(Pair(param_block::kPair1), (std::array<float, 2>{4.0f, 3.0f}));
  EXPECT_EQ(Pair(param_block::kPair2), (std::array<float, 2>{6.0f, 5.0f}));
}

TEST_F(ParamsTest, LogRange) {
  // The fake log scale is x / 48000.
  Set(unit_op::kSetLogRange, {0, 0, Status()}, 0.0, 0.0);
  EXPECT_EQ(St(), 0);
  EXPECT_EQ(Pair(param_block::kPair3), (std::array<float, 2>{0.0f, 0.0f}));
  EXPECT_EQ(Pair(param_block::kPair4), (std::array<float, 2>{24000.0f / 48000.0f, 0.0f}));  // the default upper bound
  Set(unit_op::kSetLogRange, {0, 0, Status()}, 0.0, 1.0);
  EXPECT_EQ(Pair(param_block::kPair4), (std::array<float, 2>{1.0f / 48000.0f, 0.0f}));
  Set(unit_op::kSetLogRange, {0, 0, Status()}, 0.0, std::nan(""));
  EXPECT_TRUE(std::isnan(F(p_ + param_block::kPair4)));  // NaN compares unequal: no default
  Set(unit_op::kSetLogRange, {0, 0, Status()}, 480.0, 4800.0);
  EXPECT_EQ(Pair(param_block::kPair3), (std::array<float, 2>{0.01f, 0.0f}));
  EXPECT_EQ(Pair(param_block::kPair4), (std::array<float, 2>{0.1f, 0.0f}));
}

TEST_F(ParamsTest, LanesRowsAndCells) {
  Set(unit_op::kSetLaneA, {3, 0, Status()}, 0.5);
  EXPECT_EQ(F(p_ + param_block::kLanesA + 12), 0.5f);
  EXPECT_EQ(F(p_ + param_block::kLanesB + 12), 1.0f);
  // Setting all lanes of A at once zeroes B, unlike the single-lane setter.
  Set(unit_op::kSetLanesA, {Floats({1, 2, 3, 4, 5, 6, 7, 8}), Status()});
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(F(p_ + param_block::kLanesA + 4 * i), float(i + 1));
    EXPECT_EQ(F(p_ + param_block::kLanesB + 4 * i), 0.0f);
  }
  // B was just zeroed, so the 1.0 found next is written by this setter and isn't a leftover
  // default.
  Set(unit_op::kSetLaneA, {7, 0, Status()}, 9);
  EXPECT_EQ(F(p_ + param_block::kLanesB + 28), 1.0f);
  Set(unit_op::kSetLanesAB, {Floats({1, 1, 1, 1, 1, 1, 1, 1}), Floats({2, 2, 2, 2, 2, 2, 2, 2}), Status()});
  EXPECT_EQ(F(p_ + param_block::kLanesB + 28), 2.0f);
  Set(unit_op::kSetLaneAB, {5, 0, 0, Status()}, 6, 7);
  EXPECT_EQ(F(p_ + param_block::kLanesA + 20), 6.0f);
  EXPECT_EQ(F(p_ + param_block::kLanesB + 20), 7.0f);
  Set(unit_op::kSetLaneC, {0, 0, Status()}, 4);
  EXPECT_EQ(F(p_ + param_block::kLanesC), 4.0f);
  EXPECT_EQ(F(p_ + param_block::kLanesD), 1.0f);
  Set(unit_op::kSetLaneCD, {1, 0, 0, Status()}, 4, 5);
  EXPECT_EQ(F(p_ + param_block::kLanesC + 4), 4.0f);
  EXPECT_EQ(F(p_ + param_block::kLanesD + 4), 5.0f);

  auto before = Bytes();
  // Row 2, column 5 lies 32 * 2 + 4 * 5 = 84 bytes into each table. The two zeros hold the places
  // of the floats.
  Set(unit_op::kSetMixCell, {2, 5, 0, 0, Status()}, 1.5, 2.5);
  auto after = Bytes();
  uint32_t changed = 0;
  // Counts changed words, not bytes, so one float counts once however many of its bytes differ.
  for (uint32_t i = 0; i < param_block::kSize; i += 4) changed += std::memcmp(&before[i], &after[i], 4) != 0;
  EXPECT_EQ(changed, 2u);
  EXPECT_EQ(F(p_ + param_block::kMixA + 32 * 2 + 4 * 5), 1.5f);
  EXPECT_EQ(F(p_ + param_block::kMixB + 32 * 2 + 4 * 5), 2.5f);
  Set(unit_op::kSetMixRow, {7, Floats({1, 2, 3, 4, 5, 6, 7, 8}), Floats({8, 7, 6, 5, 4, 3, 2, 1}), Status()});
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(F(p_ + param_block::kMixA + 32 * 7 + 4 * i), float(i + 1));
    EXPECT_EQ(F(p_ + param_block::kMixB + 32 * 7 + 4 * i), float(8 - i));
  }
  // The last cell of the table, at byte 224 + 28 = 252; the check after it catches a row write
  // running one word too far.
  EXPECT_EQ(F(p_ + param_block::kMixB + 32 * 7 + 28) , 1.0f);
  EXPECT_EQ(L(p_ + param_block::kReserved4), 0u);  // the word after mixB
}

TEST_F(ParamsTest, IndexesPastSevenWriteNothing) {
  // A readable array, so the index alone can be the reason for the refusal.
  const uint32_t row = Floats({9, 9, 9, 9, 9, 9, 9, 9});
  struct Case {
    uint32_t slot;
    std::vector<uint64_t> args;
  };
  // 0xFFFFFFFF would pass as -1 in a signed comparison with 7. Column 8 of row 0 would land on row
  // 1, column 0, still inside the table, so the column needs a check of its own.
  const Case cases[] = {
      {unit_op::kSetLaneA, {8, 0}},        {unit_op::kSetLaneAB, {8, 0, 0}},     {unit_op::kSetLaneC, {9, 0}},
      {unit_op::kSetLaneCD, {0xFFFFFFFF, 0, 0}}, {unit_op::kSetMixRow, {8, row, row}}, {unit_op::kSetMixCell, {8, 0, 0, 0}},
      {unit_op::kSetMixCell, {0, 8, 0, 0}},
  };
  // The whole unit, so a write past the block would show too.
  const std::vector<uint8_t> unit_before(base() + u_, base() + u_ + unit_layout::kSize);
  for (const Case& c : cases) {
    ClearNotices();
    std::vector<uint64_t> args = c.args;
    args.push_back(Status());
    // Neither value is a default float of the block, so a write that slipped through would change
    // the bytes.
    ctx.f1 = 5;
    ctx.f2 = 6;
    const uint32_t fn = L(L(u_) + 4 * c.slot);
    switch (args.size()) {
      case 3: Call(fn, {u_, args[0], args[1], args[2]}); break;
      case 4: Call(fn, {u_, args[0], args[1], args[2], args[3]}); break;
      default: Call(fn, {u_, args[0], args[1], args[2], args[3], args[4]}); break;
    }
    EXPECT_EQ(St(), -1) << c.slot;
    ASSERT_EQ(notices().size(), 1u) << c.slot;
    EXPECT_EQ(notices()[0].message, bm::units_text::kMsgIndexRange);
    EXPECT_TRUE(std::equal(unit_before.begin(), unit_before.end(), base() + u_)) << c.slot;
  }
}

TEST_F(ParamsTest, WordsAndBytes) {
  Set(unit_op::kSetWordA, {0xDEADBEEF, Status()});
  EXPECT_EQ(L(p_ + param_block::kWordA), 0xDEADBEEFu);
  Set(unit_op::kSetWordB, {12, Status()});
  EXPECT_EQ(L(p_ + param_block::kWordB), 12u);
  // Only the low byte is kept: 0x1234 reads back as 0x34.
  Set(unit_op::kSetByteA, {0x1234, Status()});
  EXPECT_EQ(V(u_, unit_op::kGetByteA, {Status()}), 0x34u);
  EXPECT_EQ(rex::Load8(base(), p_ + param_block::kDescriptionFlag), 0);
  Set(unit_op::kSetByteB, {0x101, Status()});
  EXPECT_EQ(V(u_, unit_op::kGetByteB, {Status()}), 1u);
  // The byte goes to every request of the unit at once: any request serial, any key C.
  ASSERT_EQ(unit_bytes_.size(), 1u);
  // The service receives the argument unmasked, 0x101, while the block keeps just its low byte, 1.
  EXPECT_EQ(unit_bytes_[0], (std::vector<uint32_t>{L(u_ + unit_layout::kUnitSerial), 0xFFFFFFFFu, 0xFFFFFFFFu, 0x101u}));
  // The setter changes the pending set only; the applied copy still holds 0.
  EXPECT_EQ(rex::Load8(base(), u_ + unit_layout::kApplied + param_block::kByteB), 0);
}

}  // namespace
}  // namespace game::audio_b_modules::units
