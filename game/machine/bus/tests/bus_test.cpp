// The bus dispatchers over the region table, and the program-memory, window and work-RAM handlers
// with the direct accessors: rows, byte order per width, open table words, and accesses at and past
// the ends of the stores.
#include <gmock/gmock.h>

#include <algorithm>

#include "../src/machine_internal.h"
#include "machine_test_support.h"

namespace game::machine::testing {
namespace {


class BusTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ResetBusNoticesForTest();
  }
};

TEST_F(BusTest, TheRowRuleAndTheHandlersArgumentsFollowTheTable) {
  // Every row's 4-byte read and 16-byte write name a recording fake of that row.
  constexpr uint32_t kFakes = 0x8FFF0000;
  std::vector<rex::testing::Fake*> fakes;
  for (uint32_t row = 0; row < bus::kRows; ++row) {
    fakes.push_back(&FakeAt(kFakes + 4 * row));
    LayWords(addr::kBusRegionTable + 4 * (row * 16 + bus::SlotOf(2, false)), {kFakes + 4 * row});
    LayWords(addr::kBusRegionTable + 4 * (row * 16 + bus::SlotOf(5, true)), {kFakes + 4 * row});
  }
  const struct {
    uint32_t address, row;
  } cases[] = {{0x0, 0x00},        {0xFFFFF, 0x00},     {0x100000, 0x01},    {0x5FFFFF, 0x05},
               {0x2FFFFFF, 0x2F},  {0x3000000, 0x30},   {0x0FFFFFFF, 0x30},  {0x10000000, 0x31},
               {0x12345678, 0x31}, {0x7FFFFFFF, 0x37},  {0xFFFFFFFF, 0x3F}};
  std::vector<size_t> seen(bus::kRows, 0);
  for (const auto& c : cases) {
    Call(addr::kBusRead32, {0x40001000, c.address});
    Call(addr::kBusWrite128, {c.address, 0x40002000});
    for (uint32_t row = 0; row < bus::kRows; ++row) {
      EXPECT_EQ(fakes[row]->count() - seen[row], row == c.row ? 2u : 0u) << std::hex << c.address << " row " << row;
      seen[row] = fakes[row]->count();
    }
    const auto& calls = fakes[c.row]->calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2].r3, 0x40001000u);
    EXPECT_EQ(calls[calls.size() - 2].r4, c.address);
    EXPECT_EQ(calls.back().r3, c.address);
    EXPECT_EQ(calls.back().r4, 0x40002000u);
  }
}

// Work-RAM bytes 01 02 ... 10 read and written by each width: a halfword and each word of a wide
// access are turned round on their own.
TEST_F(BusTest, EachWidthTurnsHalfwordsAndWordsRoundOnTheirOwn) {
  const Bytes memory = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10};
  const struct {
    uint32_t width;
    Bytes buffer;
  } cases[] = {
      {1, {0x01}},
      {2, {0x02, 0x01}},
      {4, {0x04, 0x03, 0x02, 0x01}},
      {8, {0x04, 0x03, 0x02, 0x01, 0x08, 0x07, 0x06, 0x05}},
      {12, {0x04, 0x03, 0x02, 0x01, 0x08, 0x07, 0x06, 0x05, 0x0C, 0x0B, 0x0A, 0x09}},
      {16, {0x04, 0x03, 0x02, 0x01, 0x08, 0x07, 0x06, 0x05, 0x0C, 0x0B, 0x0A, 0x09, 0x10, 0x0F, 0x0E, 0x0D}},
  };
  // The same in each little-endian store the bus reaches: work RAM, the program window, banked RAM.
  const struct {
    uint32_t address, guest;
  } stores[] = {{0x500100, addr::kWorkRam + 0x100},
                {0x200100, addr::kProgramMemory + 0x100100},
                {0x1A10100, addr::kBankedRam + 0x100}};
  for (const auto& store : stores) {
    for (const auto& c : cases) {
      Put(store.guest, memory);
      EXPECT_EQ(BusRead(c.width, store.address), c.buffer) << std::hex << store.address << " width " << std::dec << c.width;
      Fill(store.guest, 0, 16);
      BusWrite(store.address, c.buffer);
      Bytes expected(16, 0);
      std::copy(memory.begin(), memory.begin() + c.width, expected.begin());
      EXPECT_EQ(Read(store.guest, 16), expected) << std::hex << store.address << " width " << std::dec << c.width;
    }
  }
}

TEST_F(BusTest, TheBusEdgeCasesHold) {
  Put(addr::kWorkRam + 0x200, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08});
  Call(addr::kBusRead64, {scratch_, 0x500200});
  EXPECT_EQ(rex::Load32(base(), scratch_), 0x04030201u);
  EXPECT_EQ(rex::Load32(base(), scratch_ + 4), 0x08070605u);

  // Unaligned halfword: the bytes at A and A + 1.
  EXPECT_EQ(BusRead(2, 0x500203), (Bytes{0x05, 0x04}));

  LayWords(scratch_, {0x11223344});
  Call(addr::kBusWrite32, {0x500300, scratch_});
  EXPECT_EQ(Read(addr::kWorkRam + 0x300, 4), (Bytes{0x44, 0x33, 0x22, 0x11}));

  // A write through the window changes program memory's upper megabyte, which reads back there.
  BusWrite(0x200100, {0xDE, 0xAD, 0xBE, 0xEF});
  EXPECT_EQ(BusRead(4, 0x100100), (Bytes{0xDE, 0xAD, 0xBE, 0xEF}));
  // The window's last word is program memory's last word.
  Put(addr::kProgramMemory + kProgramMemorySize - 4, {0x78, 0x56, 0x34, 0x12});
  Call(addr::kProgramWindowRead[2], {scratch_, 0x2FFFFC});
  EXPECT_EQ(rex::Load32(base(), scratch_), 0x12345678u);
}

TEST_F(BusTest, AnAccessCrossingIntoTheNextRowIsTheFirstRowsAndStopsAtItsStore) {
  auto& next_row = FakeAt(0x8FFF0000);
  LayWords(addr::kBusRegionTable + 4 * (0x06 * 16 + bus::SlotOf(5, false)), {0x8FFF0000});
  Put(addr::kWorkRam + kWorkRamSize - 8, {1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(BusRead(16, 0x5FFFF8), (Bytes{4, 3, 2, 1, 8, 7, 6, 5, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(next_row.count(), 0u);
}

TEST_F(BusTest, AnOpenWordDropsTheAccessAndIsLoggedOncePerRowAndWidth) {
  // Row 0x03 is open in the table; a word naming nothing registered behaves the same.
  constexpr uint32_t kNothing = 0x8FFF1000;
  ASSERT_EQ(dispatcher().Lookup(kNothing), nullptr);
  LayWords(addr::kBusRegionTable + 4 * (0x07 * 16 + bus::SlotOf(2, false)), {kNothing});
  EXPECT_NO_THROW({
    EXPECT_EQ(BusRead(4, 0x300000, 0x5A), Bytes(4, 0x5A));
    EXPECT_EQ(BusRead(4, 0x3FFFFC, 0x5A), Bytes(4, 0x5A));
    BusWrite(0x300000, {1, 2});
    EXPECT_EQ(BusRead(4, 0x700000, 0x5A), Bytes(4, 0x5A));
  });
  const auto lines = LogTexts();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("bus: row 03") != std::string::npos; }),
            2);
  EXPECT_TRUE(Logged("bus: row 03 names no 4-byte read handler (00000000); such accesses are dropped"));
  EXPECT_TRUE(Logged("bus: row 03 names no 2-byte write handler (00000000); such accesses are dropped"));
  EXPECT_TRUE(Logged("bus: row 07 names no 4-byte read handler (8FFF1000); such accesses are dropped"));
}

// 16-byte accesses that start inside a store and end past it: the bytes past the end read 0, a
// write leaves them (and the pointer words and registers kept there) as they were.
TEST_F(BusTest, WideAccessesStopAtTheEndOfTheirStore) {
  const struct {
    const char* store;
    uint32_t address;  // emulated, 8 bytes before the store's end
    uint32_t end;      // guest address of the first byte after the store
    bool writable;
  } cases[] = {
      {"program memory", 0x1FFFF8, addr::kSystemLatch, false},
      {"program window", 0x2FFFF8, addr::kSystemLatch, true},
      {"work RAM", 0x5FFFF8, addr::kWorkRamAccessorBaseWord, true},
      {"banked RAM, bank 1", 0x1A13FF8, addr::kBankedRamRegister, true},
      {"display maps and line tables", 0x1008FF8, addr::kDisplayState + display::kEnable, true},
      {"display registers", 0x100A008, addr::kDisplayState + display::kColourTable, true},
      {"direct table 0", 0x100CBF8, addr::kDisplaySnapshot + snapshot::kDirectTable1, true},
      {"direct table 1", 0x100DBF8, addr::kDisplaySnapshot + snapshot::kGraphics, true},
      {"display window", 0x101FFF8, addr::kDisplayState + display::kWindowSize, true},
      {"graphics memory", 0x10FFFF8, addr::kDisplaySnapshot + snapshot::kColourCopy, true},
      {"colour table", 0x1801FF8, addr::kDisplayState + display::kAuxTables, true},
      {"parameter and attribute areas", 0x1803FF8, addr::kRenderDeviceState + render::kLookupTable, true},
  };
  const uint32_t guard_words[] = {addr::kWorkRamPointerWord, addr::kWorkRamAccessorBaseWord, addr::kProgramWindowBaseWord};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.store);
    for (uint32_t w : guard_words) rex::Store32(base(), w, 0xC0DEC0DE);
    // 0xA5 after the store also selects bank 1 through the bank register.
    Fill(c.end - 8, 0x77, 8);
    Fill(c.end, 0xA5, 16);
    const Bytes read = BusRead(16, c.address);
    EXPECT_EQ(Bytes(read.begin() + 8, read.end()), Bytes(8, 0));
    EXPECT_EQ(Bytes(read.begin(), read.begin() + 8), Bytes(8, 0x77));
    if (!c.writable) continue;
    BusWrite(c.address, Bytes(16, 0xEE));
    EXPECT_EQ(Read(c.end - 8, 8), Bytes(8, 0xEE));
    EXPECT_EQ(Read(c.end, 16), Bytes(16, 0xA5));
    for (uint32_t w : guard_words) {
      if (w < c.end || w >= c.end + 16) {
        EXPECT_EQ(rex::Load32(base(), w), 0xC0DEC0DEu);
      }
    }
  }
}

TEST_F(BusTest, TheDirectAccessorsReadAndWriteWorkRamValues) {
  Put(addr::kWorkRam + 0x1460, {0x78, 0x56, 0x34, 0x12, 0x9A});
  Call(addr::kWorkRamRead32, {scratch_, 0x501460});
  EXPECT_EQ(rex::Load32(base(), scratch_), 0x12345678u);
  Call(addr::kWorkRamPeek16, {0x501461});
  EXPECT_EQ(Result(), 0x3456u);
  Call(addr::kWorkRamPeek32, {0x501461});
  EXPECT_EQ(Result(), 0x9A123456u);
  Call(addr::kWorkRamPeek8, {0x501464});
  EXPECT_EQ(Result(), 0x9Au);
  Call(addr::kWorkRamPoke16, {0x501470, 0xABCD1234});
  EXPECT_EQ(Read(addr::kWorkRam + 0x1470, 4), (Bytes{0x34, 0x12, 0, 0}));
  Call(addr::kWorkRamPoke32, {0x501474, 0xABCD1234});
  Call(addr::kWorkRamPoke8, {0x501478, 0x1FF});
  EXPECT_EQ(Read(addr::kWorkRam + 0x1474, 5), (Bytes{0x34, 0x12, 0xCD, 0xAB, 0xFF}));
  CallWithBuffer(addr::kWorkRamWrite16, 0x501480, {0xBE, 0xEF});
  EXPECT_EQ(Read(addr::kWorkRam + 0x1480, 2), (Bytes{0xEF, 0xBE}));

  Call(addr::kProgramMemoryBase);
  EXPECT_EQ(Result(), addr::kProgramMemory);
  Call(addr::kProgramMemoryUpperHalf);
  EXPECT_EQ(Result(), addr::kProgramMemory + 0x100000);
  rex::Store32(base(), addr::kWorkRamPointerWord, addr::kWorkRam);
  Call(addr::kWorkRamPointer);
  EXPECT_EQ(Result(), addr::kWorkRam);
}

TEST_F(BusTest, DirectAccessorsGivenOtherAddressesReadZeroAndWriteNothing) {
  Fill(addr::kWorkRam - 8, 0xA5, 8);  // program memory's end, the latch and the pointer word
  Fill(addr::kWorkRam, 0x5A, 4);
  Fill(addr::kWorkRam + kWorkRamSize - 4, 0x5A, 4);
  Fill(addr::kWorkRam + kWorkRamSize, 0xA5, 8);
  for (uint32_t address : {0x0u, 0x4FFFFCu, 0x4FFFFEu, 0x600000u, 0x700000u, 0xFFFFFFFEu}) {
    SCOPED_TRACE(address);
    Call(addr::kWorkRamPeek32, {address});
    EXPECT_EQ(Result(), 0u);
    Fill(scratch_, 0x11, 4);
    Call(addr::kWorkRamRead32, {scratch_, address});
    EXPECT_EQ(Read(scratch_, 4), Bytes(4, 0));
    Call(addr::kWorkRamPoke32, {address, 0xFFFFFFFF});
    CallWithBuffer(addr::kWorkRamWrite32, address, Bytes(4, 0xEE));
    CallWithBuffer(addr::kWorkRamWrite16, address, Bytes(2, 0xEE));
  }
  EXPECT_EQ(Read(addr::kWorkRam - 8, 12), (Bytes{0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0x5A, 0x5A, 0x5A, 0x5A}));
  EXPECT_EQ(Read(addr::kWorkRam + kWorkRamSize - 4, 12),
            (Bytes{0x5A, 0x5A, 0x5A, 0x5A, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5}));
  // A word at the last two bytes: those two, then zeros.
  Call(addr::kWorkRamPeek32, {0x5FFFFE});
  EXPECT_EQ(Result(), 0x5A5Au);
}

}  // namespace
}  // namespace game::machine::testing
