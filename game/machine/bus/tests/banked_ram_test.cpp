// Banked RAM: the window and its mirror, the two registers, the clear, the bank visitor and the row
// draw with machine counts and positions that leave no row in the bank.
#include "game/scenes/addresses.h"
#include "game/screens/addresses.h"
#include "guest/imports.h"
#include "machine_test_support.h"

namespace game::machine::testing {
namespace {

class BankedRamTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    Call(addr::kBankedRamClear);
  }
  uint32_t Bank(uint32_t n) { return addr::kBankedRam + banked::kBankSize * n; }
};

TEST_F(BankedRamTest, TheBankRegisterSelectsTheBankTheWindowShows) {
  EXPECT_EQ(BusRead(1, 0x1A14000), Bytes{0xFE});
  EXPECT_EQ(BusRead(2, 0x1A14002), (Bytes{0x00, 0x7E}));
  Put(Bank(0) + 0x10, {0xA0});
  Put(Bank(1) + 0x10, {0xB1});
  EXPECT_EQ(BusRead(1, 0x1A10010), Bytes{0xA0});

  BusWrite(0x1A14002, {0x03});
  EXPECT_EQ(BusRead(1, 0x1A14002), Bytes{0x03});
  EXPECT_EQ(BusRead(1, 0x1A10010), Bytes{0xB1});
  // The mirror row reaches the same bytes and registers.
  EXPECT_EQ(BusRead(1, 0x1B10010), Bytes{0xB1});
  BusWrite(0x1B14002, {0x12, 0x34});  // a halfword's low byte: bank 0
  EXPECT_EQ(rex::Load8(base(), addr::kBankedRamBankRegister), 0x34);
  EXPECT_EQ(BusRead(1, 0x1A10010), Bytes{0xA0});
  BusWrite(0x1A14000, {0x5C});
  EXPECT_EQ(rex::Load8(base(), addr::kBankedRamRegister), 0x5C);

  // Registers answer only 1 and 2-byte accesses.
  EXPECT_EQ(BusRead(4, 0x1A14000, 0x5A), Bytes(4, 0x5A));
  BusWrite(0x1A14000, {1, 2, 3, 4});
  EXPECT_EQ(rex::Load8(base(), addr::kBankedRamRegister), 0x5C);
  EXPECT_EQ(BusRead(2, 0x1A14004, 0x5A), Bytes(2, 0x5A));

  rex::Store32(base(), addr::kBankedRamWord, 0xDEADBEEF);
  Call(addr::kBankedRamClear);
  EXPECT_EQ(BusRead(1, 0x1A14000), Bytes{0xFE});
  EXPECT_EQ(Read(Bank(0), banked::kRamSize), Bytes(banked::kRamSize, 0));
  EXPECT_EQ(rex::Load32(base(), addr::kBankedRamWord), 0u) << "the word beside the registers";
}

TEST_F(BankedRamTest, AWideAccessAtTheEndOfBankZeroRunsOnIntoBankOne) {
  Put(Bank(1), {1, 2, 3, 4});
  EXPECT_EQ(BusRead(8, 0x1A13FFC), (Bytes{0, 0, 0, 0, 4, 3, 2, 1}));
}

TEST_F(BankedRamTest, TheVisitorGetsTheCurrentBank) {
  constexpr uint32_t kVisitor = 0x8FFF0000;
  auto& visitor = FakeAt(kVisitor);
  Call(addr::kBankedRamVisitBank, {kVisitor});
  BusWrite(0x1A14002, {0x01});
  Call(addr::kBankedRamVisitBank, {kVisitor});
  EXPECT_EQ(visitor.Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{Bank(0), 0x4000}, {Bank(1), 0x4000}}));
}

// The row of a record from position p, local slot l and n machines: (p - l + n - 1) mod n, drawn
// at bank + 0x21C0 + 448 x row with the record's word at +4 and halfword at +2.
TEST_F(BankedRamTest, TheRowDrawPlacesARecordInItsRowOrNowhere) {
  auto& unpack = FakeAt(scenes::addr::kLinkRecordUnpack);
  const uint32_t record = Alloc(16);
  LayWords(record, {0, 0xCAFEF00D});
  const struct {
    uint8_t position, local, machines;
    int row;  // -1: nothing drawn
  } cases[] = {
      {3, 1, 4, 1},  {1, 1, 4, 3},  {1, 3, 8, 5},   {2, 1, 2, 0},
      {5, 0, 0, -1},                 // no machines: no division by zero
      {1, 9, 4, -1},                 // a negative remainder names no row
      {20, 1, 30, -1},               // row 18 lies past the bank's end
      {17, 0, 30, 16},               // the last row that fits
      {0, 0, 4, -1},                 // position 0: nothing to draw
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.position) << " " << int(c.local) << " " << int(c.machines));
    Put(addr::kWorkRam + 0x40001, {c.machines, c.local});
    rex::Store8(base(), record, c.position);
    rex::Store16(base(), record + 2, 0x1234);
    const size_t before = unpack.count();
    Call(addr::kBankedRamRowDraw, {0, record});
    if (c.row < 0) {
      EXPECT_EQ(unpack.count(), before);
      continue;
    }
    ASSERT_EQ(unpack.count(), before + 1);
    const auto& call = unpack.calls().back();
    EXPECT_EQ(call.r3, Bank(0) + 0x21C0 + 448u * uint32_t(c.row));
    EXPECT_EQ(call.r4, 0xCAFEF00Du);
    EXPECT_EQ(call.r5, 0x1234u);
  }
  const size_t before = unpack.count();
  Call(addr::kBankedRamRowDraw, {0, 0});
  EXPECT_EQ(unpack.count(), before);
}

}  // namespace
}  // namespace game::machine::testing
