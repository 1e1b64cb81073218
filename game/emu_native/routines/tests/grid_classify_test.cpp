// The corner points, the grid cell and the object list classification against their host models,
// with the worked cells, bands and sort orders.
#include <cmath>
#include <cstring>
#include <limits>

#include "native_model.h"
#include "native_test_support.h"
#include "send_fixture.h"

namespace game::emu_native::testing {
namespace {

constexpr uint32_t kEntry = 0x520000;


class CornerPointsTest : public NativeTest {
 protected:
  void SetUp() override {
    NativeTest::SetUp();
    std::mt19937 rng(4);
    for (uint32_t i = 0; i < 12; ++i) model_.mem.WriteFloat(0x231F20 + 4 * i, RandomFloat(rng, -3.0f, 3.0f));
    for (uint32_t o : {0x1Cu, 0x20u, 0x24u}) model_.mem.WriteFloat(kEntry + o, RandomFloat(rng, -900.0f, 900.0f));
    // 0xC000 has its sign bit set, so the halfword must reach command 21 sign-extended as
    // 0xFFFFC000; the positive 0x0123 below arrives at command 22 as 0x123.
    model_.mem.Write(kEntry + 0x58, 2, 0xC000);
    model_.mem.Write(kEntry + 0x2C, 2, 0x0123);
    model_.mem.Write(kEntry, 4, 0x12345678 & ~0x800u);
  }
  Model model_;
};

TEST_F(CornerPointsTest, ComputesOnceAndMarksTheCache) {
  Load(model_);
  Call(addr::kSlotCornerPointsUpdate, {kEntry});
  ModelSlotCornerPointsUpdate(model_, kEntry);
  ExpectSameAs(model_);
  EXPECT_EQ(mem().Read(kEntry, 4), 0x12345678u | 0x800u);
  EXPECT_EQ(Reg(30), 0u);
  EXPECT_EQ(Commands().size(), 10u);  // 5, 16, 18, 21, 22, four 26, 6
  EXPECT_EQ(Commands()[4].parameters, std::vector<uint32_t>{0x123});
  EXPECT_EQ(Commands()[3].parameters, std::vector<uint32_t>{0xFFFFC000});

  // The second call finds the cache valid: no command, no write.
  const size_t commands = Commands().size(), writes = writes_.size();
  // The model is not run again: the bit set by the first call is still in guest memory, because
  // nothing reloads it in between.
  Call(addr::kSlotCornerPointsUpdate, {kEntry});
  EXPECT_EQ(Commands().size(), commands);
  EXPECT_EQ(writes_.size(), writes);
}

class GridCellTest : public NativeTest {
 protected:
  void Place(float x, float z) {
    mem().WriteFloat(kEntry + 0x1C, x);
    mem().WriteFloat(kEntry + 0x24, z);
    SetReg(29, kEntry);
  }
};

// The cell under each rounding mode, through the machine's own rounding (bias 0.5 in mode 0).
TEST_F(GridCellTest, CellsPerRoundingMode) {
  rex::StoreF32(base(), cpu::addr::kRoundingBias, 0.5f);
  struct Case {
    float x;
    uint32_t mode, column;
  };
  // The column is the rounded x plus 1024, divided into 128-wide cells and kept to four bits, so
  // positions outside the grid wrap: 1024 gives 2048 / 128 = 16, hence 0, and -1025 gives -1,
  // hence 15. In mode 0 the bias turns 127.6 into 128.1, so 1152 / 128 = 9; truncation keeps 127
  // and column 8. For 3e9 the saturated 0x7FFFFFFF plus 1024 wraps to 0x800003FF, whose bits 7 to
  // 10 are 7.
  const Case cases[] = {
      {-1024.0f, 1, 0}, {1023.0f, 1, 15}, {1024.0f, 1, 0},  {-1025.0f, 1, 15}, {127.6f, 0, 9}, {127.6f, 1, 8},
      {127.4f, 0, 8},   {-0.6f, 0, 7},    {-0.6f, 3, 8},    {std::numeric_limits<float>::quiet_NaN(), 2, 8},
      {3e9f, 1, 7},     {-3e9f, 1, 8},  // saturated, then offset by 1024
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << " mode " << c.mode);
    SetRounding(c.mode);
    Place(c.x, 0.0f);
    Run(addr::kNativeProcB, 0);
    EXPECT_EQ(Reg(16) & 15, c.column);
    EXPECT_EQ(mem().Read(kEntry + 0x2E, 2), Reg(16));
  }
}

TEST_F(GridCellTest, ColumnThreeRowTen) {
  SetRounding(1);
  // x is -635, and 389 / 128 gives column 3; z is 356, and 1380 / 128 gives row 10. The row is the
  // high hex digit, so r16 ends as 0xA3 and r17 as the row part 0xA0.
  Place(-1024.0f + 3 * 128 + 5, -1024.0f + 10 * 128 + 100);
  SetReg(18, 0x1818);
  const uint32_t ip = Reg(31);
  Run(addr::kNativeProcB, 0);
  EXPECT_EQ(Reg(16), 0xA3u);
  EXPECT_EQ(Reg(17), 0xA0u);
  EXPECT_EQ(Reg(18), 0x1818u);
  EXPECT_EQ(Reg(29), kEntry);
  EXPECT_EQ(Reg(31), ip);
  EXPECT_EQ(writes_, (std::vector<BusWrite>{{kEntry + 0x2E, 2, 0xA3}}));
  EXPECT_EQ(returns_, 0u);
  Run(addr::kNativeProcB, 0x100);  // only the low byte counts
  EXPECT_EQ(returns_, 0u);
  Run(addr::kNativeProcB, 1);
  EXPECT_EQ(returns_, 1u);
}

TEST_F(GridCellTest, RandomPositionsMatchTheModel) {
  std::mt19937 rng(9);
  for (uint32_t i = 0; i < 40; ++i) {
    Model m;
    m.rounding_bias = 0.5f;
    // The mode sits in the top two bits of r68. Positions reach 3000 on either side, well past the
    // grid's 1024, so wrapped cells are compared too.
    m.r[68] = uint32_t(rng() % 4) << 30;
    m.r[29] = kEntry;
    m.mem.WriteFloat(kEntry + 0x1C, RandomFloat(rng, -3000.0f, 3000.0f));
    m.mem.WriteFloat(kEntry + 0x24, RandomFloat(rng, -3000.0f, 3000.0f));
    Load(m);
    Run(addr::kNativeProcB, i % 2);
    ModelNativeProcB(m, i % 2);
    ExpectSameAs(m);
  }
}

class ClassifyTest : public NativeTest {
 protected:
  static constexpr uint32_t kObjects = 0x520000;
  static constexpr uint32_t kStride = 0x300;

  // Objects with keys in list order; every cell selected unless `select` is false. The coprocessor's
  // answers decide depths, so these cases lay keys without projection.
  void LayList(Model& m, const std::vector<int16_t>& keys, bool select) {
    // The list is a count byte at 0x503200, four allowance bytes, then 8-byte records from
    // 0x503208: object address, then signed 16-bit key. Object i gets cell i, and the eight words
    // at 0x501520 hold one selection bit for each of the 256 cells.
    m.mem.Set(0x503200, uint8_t(keys.size()));
    for (uint32_t i = 0; i < keys.size(); ++i) {
      m.mem.Write(0x503208 + 8 * i, 4, kObjects + kStride * i);
      m.mem.Write(0x503208 + 8 * i + 4, 2, uint16_t(keys[i]));
      m.mem.Write(kObjects + kStride * i + 0x2E, 2, i);
    }
    for (uint32_t w = 0; w < 8; ++w) m.mem.Write(0x501520 + 4 * w, 4, select ? 0xFFFFFFFF : 0);
  }
  std::vector<int32_t> Keys(uint32_t n) {
    std::vector<int32_t> keys;
    for (uint32_t i = 0; i < n; ++i) keys.push_back(int16_t(mem().Read(0x503208 + 8 * i + 4, 2)));
    return keys;
  }
  void RunBoth(Model& m, uint32_t flag) {
    Load(m);
    Run(addr::kObjectListClassify, flag);
    ModelObjectListClassify(m, flag);
    ExpectSameAs(m);
  }
};

TEST_F(ClassifyTest, OneBubblePassMovesSmallerKeysForward) {
  struct Case {
    std::vector<int16_t> keys, after;
  };
  // The expected orders are those of one pass from the last pair to the first: 9, 5, 3 becomes 9,
  // 3, 5 and then 3, 9, 5, so the smallest key reaches the front while the rest may stay unsorted.
  // Keys compare as signed values. No cell is selected, which leaves the laid keys unprojected.
  const Case cases[] = {
      {{5, 3, 9}, {3, 5, 9}},
      {{9, 5, 3}, {3, 9, 5}},
      {{4, 4, 4}, {4, 4, 4}},
      {{7}, {7}},
      {{-2, 0x7FFF, -5}, {-5, -2, 0x7FFF}},
  };
  for (const Case& c : cases) {
    Model m;
    LayList(m, c.keys, false);
    RunBoth(m, 1);
    EXPECT_EQ(Keys(c.keys.size()), std::vector<int32_t>(c.after.begin(), c.after.end()));
    EXPECT_EQ(returns_, 1u);
    EXPECT_EQ(Reg(19), 0x503208u);
  }
  // Records travel with their keys.
  Model m;
  LayList(m, {5, 3, 9}, false);
  RunBoth(m, 0);
  EXPECT_EQ(mem().Read(0x503208, 4), kObjects + kStride);
  EXPECT_EQ(mem().Read(0x503210, 4), kObjects);
}

// The bands a projected key falls into: the depth result decides the key, the other two answers
// are made small enough for the view test to pass.
TEST_F(ClassifyTest, KeysFallIntoTheirBands) {
  struct Case {
    float depth;
    uint32_t bands;
    uint8_t allowance[4];
  };
  // Band b adds one to the byte at 0x503200 + b, and band 0 adds to none. 256 is still band 1
  // while 257 is outside; a negative depth also gets band 0.
  const Case cases[] = {
      {30.0f, 3, {0, 0, 1, 0}},  {256.0f, 1, {1, 0, 0, 0}}, {257.0f, 0, {0, 0, 0, 0}}, {100.0f, 2, {0, 1, 0, 0}},
      {35.0f, 3, {0, 0, 1, 0}},  {20.0f, 4, {0, 0, 0, 1}},  {-3.0f, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    Model m;
    m.r[68] = 1u << 30;  // truncation
    LayList(m, {0}, true);
    m.mem.WriteFloat(kObjects + 0x1C, 1.0f);
    Load(m);
    // Answer command 26 with (0.5, 0.5, depth) whatever its parameters.
    FakeAt(machine::addr::kCoproBusCommand).Does([](PPCContext&, uint8_t*) {});
    FakeAt(machine::addr::kCoproBusParameter).Does([](PPCContext&, uint8_t*) {});
    uint32_t reads = 0;
    const uint32_t depth = F(c.depth);
    // Results are read in threes, the third being the depth. The lambda holds references to this
    // iteration's locals, so each case has to install its own fake before running.
    FakeAt(machine::addr::kCoproBusReadResult).Does([&](PPCContext& ctx, uint8_t*) {
      ctx.r3 = reads++ % 3 == 2 ? depth : F(0.5f);
    });
    Run(addr::kObjectListClassify, 0);
    EXPECT_EQ(mem().Get(kObjects + 0xD0), c.bands);
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(mem().Get(0x503201 + k), c.allowance[k]) << k;
  }
}

// A projected key beyond 16 bits at the list's last record stays inside the list.
TEST_F(ClassifyTest, LastRecordNeverSwapsPastTheList) {
  Model m;
  m.r[68] = 1u << 30;
  LayList(m, {1, 2}, false);
  // This must follow LayList, which has just cleared all eight selection words. Value 2 sets bit
  // 1, the cell of object 1.
  m.mem.Write(0x501520, 4, 2);  // only the last object's cell (1) is selected
  m.mem.Write(0x503218, 4, 0xDEADBEEF);  // the 8 bytes behind the list
  m.mem.Write(0x50321C, 4, 0x0BADF00D);
  Load(m);
  FakeAt(machine::addr::kCoproBusCommand).Does([](PPCContext&, uint8_t*) {});
  FakeAt(machine::addr::kCoproBusParameter).Does([](PPCContext&, uint8_t*) {});
  uint32_t reads = 0;
  FakeAt(machine::addr::kCoproBusReadResult).Does([&](PPCContext& ctx, uint8_t*) {
    // 40000 exceeds the signed 16-bit maximum of 32767; cut to a halfword it would read as -25536.
    ctx.r3 = reads++ % 3 == 2 ? F(40000.0f) : F(0.5f);
  });
  Run(addr::kObjectListClassify, 0);
  EXPECT_EQ(mem().Read(0x503218, 4), 0xDEADBEEFu);
  EXPECT_EQ(mem().Read(0x50321C, 4), 0x0BADF00Du);
  EXPECT_EQ(mem().Read(0x503208 + 8, 4), kObjects + kStride);
}

TEST_F(ClassifyTest, EmptyListClearsTheAllowancesAndMarksTheEntry) {
  Model m;
  // Nonzero start values show that the bytes are really cleared; the list count is zero because an
  // unwritten model byte reads as 0.
  for (uint32_t k = 0; k < 4; ++k) m.mem.Set(0x503201 + k, 9);
  m.mem.Write(0x501208, 4, kObjects);
  m.mem.Write(kObjects + 0xD0, 4, 0x100);
  RunBoth(m, 0);
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(mem().Get(0x503201 + k), 0u);
  EXPECT_EQ(mem().Read(kObjects + 0xD0, 4), 5u);
  EXPECT_TRUE(Commands().empty());
}

TEST_F(ClassifyTest, RandomListsMatchTheModel) {
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    Model m;
    m.rounding_bias = 0.5f;
    m.r[68] = uint32_t(rng() % 4) << 30;
    const uint32_t n = rng() % 12;
    std::vector<int16_t> keys;
    for (uint32_t i = 0; i < n; ++i) keys.push_back(int16_t(rng() % 600) - 100);
    LayList(m, keys, true);
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t o = kObjects + kStride * i;
      // These writes and the selection words below replace what LayList laid, so selected and
      // unselected objects can mix in one list and several objects may share a cell.
      m.mem.Write(o + 0x2E, 2, rng() % 256);
      for (uint32_t f : {0x1Cu, 0x20u, 0x24u}) m.mem.WriteFloat(o + f, RandomFloat(rng, -500.0f, 500.0f));
    }
    for (uint32_t w = 0; w < 8; ++w) m.mem.Write(0x501520 + 4 * w, 4, uint32_t(rng()));
    m.mem.Set(0x5010A0, seed % 3 == 0 ? 28 : 3);
    RunBoth(m, seed % 2);
  }
}

}  // namespace
}  // namespace game::emu_native::testing
