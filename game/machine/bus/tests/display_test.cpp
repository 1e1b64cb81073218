// The display device's bus handlers: game byte order, the graphics-memory transform, the colour
// table, the auxiliary tables, forwarding to the render device and the ends of each range.
#include "machine_test_support.h"

namespace game::machine::testing {
namespace {

constexpr uint32_t kState = addr::kDisplayState;
// The graphics memory is found in the snapshot area, while the colour and auxiliary tables below
// sit in the device's state block.
constexpr uint32_t kGraphics = addr::kDisplaySnapshot + snapshot::kGraphics;
constexpr uint32_t kColour = kState + display::kColourTable;
constexpr uint32_t kAux = kState + display::kAuxTables;

class DisplayBusTest : public MachineTest {
 protected:
  uint8_t Flag(uint32_t offset) { return rex::Load8(base(), kState + offset); }
};

TEST_F(DisplayBusTest, GraphicsWritesOfTwoBytesOrMoreAreStoredNibbleSwapped) {
  // Two steps happen per halfword: each byte's nibbles are swapped, then the two bytes trade
  // places. So 0x81 0x82 becomes 0x18 0x28 and is stored as 0x28 0x18. A single byte goes in
  // unchanged, which is why 0x81 alone stays 0x81.
  const struct {
    uint32_t address;
    Bytes written;
    Bytes stored;
  } cases[] = {
      {0x1080000, {0x81, 0x82}, {0x28, 0x18}},
      {0x1080000, {0x81, 0x82, 0x83, 0x84}, {0x28, 0x18, 0x48, 0x38}},
      {0x1080001, {0x81}, {0x81}},
      {0x1080010, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0},
       {0x43, 0x21, 0x87, 0x65, 0xCB, 0xA9, 0x0F, 0xED}},
      {0x1080020, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x10, 0x32, 0x54, 0x76},
       {0x32, 0x10, 0x76, 0x54, 0xBA, 0x98, 0xFE, 0xDC, 0x23, 0x01, 0x67, 0x45}},
      {0x1080040, {0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5, 0x06, 0x17, 0x28, 0x39, 0x4A, 0x5B, 0x6C, 0x7D, 0x8E, 0x9F},
       {0x1B, 0x0A, 0x3D, 0x2C, 0x5F, 0x4E, 0x71, 0x60, 0x93, 0x82, 0xB5, 0xA4, 0xD7, 0xC6, 0xF9, 0xE8}},
  };
  for (const auto& c : cases) {
    // Cleared before each case, so the 1 expected afterwards can only come from that case's own
    // write.
    rex::Store8(base(), kState + display::kGfxWritten, 0);
    BusWrite(c.address, c.written);
    EXPECT_EQ(Read(kGraphics + (c.address - display::kGraphicsStart), uint32_t(c.stored.size())), c.stored);
    EXPECT_EQ(Flag(display::kGfxWritten), 1);
    // Reads return what is stored, not transformed back.
    EXPECT_EQ(BusRead(uint32_t(c.stored.size()), c.address), c.stored);
  }
}

TEST_F(DisplayBusTest, MemoriesAndRegistersKeepGameByteOrder) {
  BusWrite(0x1000000, {0x12, 0x34});
  EXPECT_EQ(BusRead(1, 0x1000000), Bytes{0x12});
  BusWrite(0x100A00C, {0x07, 0x77});  // DisplayReg6
  // The register address is 0xC past 0x100A000, so the two bytes land 12 bytes into the registers
  // and read as one big-endian halfword.
  EXPECT_EQ(rex::Load16(base(), kState + display::kRegs + 12), 0x0777);
  BusWrite(0x100C010, {1, 2, 3, 4});
  EXPECT_EQ(Read(addr::kDisplaySnapshot + snapshot::kDirectTable0 + 0x10, 4), (Bytes{1, 2, 3, 4}));
  BusWrite(0x100D000, {5, 6});
  EXPECT_EQ(Read(addr::kDisplaySnapshot + snapshot::kDirectTable1, 2), (Bytes{5, 6}));
  // Through the window every flag byte is reachable.
  BusWrite(0x101B074, {1});
  EXPECT_EQ(Flag(display::kColumnRotateEnable), 1);
  // These are the two bytes written at 0x1000000 at the start of the test, so the window shows the
  // same storage from its first byte.
  EXPECT_EQ(BusRead(2, 0x1010000), (Bytes{0x12, 0x34}));
}

TEST_F(DisplayBusTest, AddressesOutsideTheRangesStoreNothingAndChangeNothing) {
  const Bytes before = Read(kState, display::kStateSize);
  // Several of these sit right at an edge: 0x100A010 follows the eighth register halfword, and
  // 0x181C001 and 0x181C004 lie just after 0x181C000, which does accept a one-byte write.
  for (uint32_t address : {0x1009000u, 0x100A010u, 0x100E000u, 0x1020000u, 0x1070000u, 0x1804000u, 0x181C001u,
                           0x181C004u, 0x18FFFF0u}) {
    SCOPED_TRACE(address);
    // BusRead fills its buffer with 0x5A first, so getting four 0x5A bytes back means that the
    // handler left the destination alone.
    EXPECT_EQ(BusRead(4, address, 0x5A), Bytes(4, 0x5A));
    BusWrite(address, {0xEE, 0xEE, 0xEE, 0xEE});
  }
  EXPECT_EQ(Read(kState, display::kStateSize), before);
}

TEST_F(DisplayBusTest, TheColourTableTakesWholeEntriesAndAlwaysMarksAChange) {
  // A 1-byte write changes no entry but marks the table changed; a 1-byte read stores nothing.
  BusWrite(0x1800000, {0x99});
  EXPECT_EQ(Read(kColour, 2), (Bytes{0, 0}));
  EXPECT_EQ(Flag(display::kColourChanged), 1);
  EXPECT_EQ(BusRead(1, 0x1800000, 0x5A), Bytes{0x5A});

  // Bit 0 of the address is ignored: index (A - base) >> 1.
  BusWrite(0x1800003, {0x11, 0x22, 0x33, 0x44});
  // The address is 3 past the table's start and 3 >> 1 = 1, so the write begins at entry 1, two
  // bytes into the table.
  EXPECT_EQ(Read(kColour + 2, 4), (Bytes{0x11, 0x22, 0x33, 0x44}));
  EXPECT_EQ(BusRead(4, 0x1800002), (Bytes{0x11, 0x22, 0x33, 0x44}));
}

TEST_F(DisplayBusTest, AuxiliaryTablesTakeTheFirstByteOfEachHalfword) {
  BusWrite(0x1810080, {0xAB, 0xCD});
  // Bit 7 of the address selects the auxiliary table instead of the attribute area. Only 0xAB is
  // kept; 0xCD is dropped.
  EXPECT_EQ(rex::Load8(base(), kAux + 0), 0xAB);
  // Table 1, entries 1 and 2: the first and third destination bytes; the others stay.
  rex::Store8(base(), kAux + 32 + 1, 0x61);
  rex::Store8(base(), kAux + 32 + 2, 0x62);
  EXPECT_EQ(BusRead(4, 0x1814280, 0x5A), (Bytes{0x61, 0x5A, 0x62, 0x5A}));
  // Table 2, entries 3-6 from one 8-byte write; 1-byte accesses do nothing.
  BusWrite(0x1818680, {1, 0xF1, 2, 0xF2, 3, 0xF3, 4, 0xF4});
  // The address is 0x8680 past 0x1810000: 0x8000 selects table 2, and the remaining 0x680 >> 9 = 3
  // selects the first entry.
  EXPECT_EQ(Read(kAux + 64 + 3, 4), (Bytes{1, 2, 3, 4}));
  BusWrite(0x1818080, {0x77});
  EXPECT_EQ(rex::Load8(base(), kAux + 64), 0);
  EXPECT_EQ(BusRead(1, 0x1818680, 0x5A), Bytes{0x5A});
}

// Entries past a table's 32 read as 0 and take nothing: the next table and the flags stay.
TEST_F(DisplayBusTest, WideAccessesAtTheEndOfAnAuxiliaryTableStayInIt) {
  for (uint32_t table = 0; table < 3; ++table) {
    SCOPED_TRACE(table);
    // A 16-byte access covers eight halfwords and so asks for entries 30 to 37, of which only 30
    // and 31 exist.
    const uint32_t last_two = display::kAttributeStart + 0x4000 * table + 30 * 512 + 0x80;
    // The filled range runs through all three tables and the flags behind them, so a store that
    // spills out of any table shows up in the comparison.
    Fill(kAux, 0x5A, 3 * 32 + display::kFlagCount);
    BusWrite(last_two, Bytes(16, 0xEE));
    Bytes expected(3 * 32 + display::kFlagCount, 0x5A);
    expected[32 * table + 30] = expected[32 * table + 31] = 0xEE;
    EXPECT_EQ(Read(kAux, 3 * 32 + display::kFlagCount), expected);
    const Bytes read = BusRead(16, last_two, 0x11);
    // Only the first byte of each halfword is written, as 0 past the end, so the second keeps the
    // 0x11 fill.
    EXPECT_EQ(read, (Bytes{0xEE, 0x11, 0xEE, 0x11, 0, 0x11, 0, 0x11, 0, 0x11, 0, 0x11, 0, 0x11, 0, 0x11}));
  }
}

TEST_F(DisplayBusTest, ParameterAndAttributeAddressesGoToTheRenderDevice) {
  auto& param_write = FakeAt(addr::kParamAreaWrite);
  auto& param_read = FakeAt(addr::kParamAreaRead);
  auto& attribute_write = FakeAt(addr::kAttributeAreaWrite);
  auto& attribute_read = FakeAt(addr::kAttributeAreaRead);
  BusWrite(0x1802010, {1, 2, 3, 4});
  BusRead(8, 0x1803FF0);
  BusWrite(0x1810000, {0xAB, 0xCD});  // bit 7 clear: not the auxiliary table
  // The low byte 0x7E has bit 7 clear, so this read belongs to the attribute area even at the far
  // end of the range.
  BusRead(2, 0x181BF7E);
  ASSERT_EQ(param_write.count(), 1u);
  // The render device receives the full bus address, not an offset, together with the caller's own
  // buffer and the width in bytes.
  EXPECT_EQ(param_write.calls()[0].r3, 0x1802010u);
  EXPECT_EQ(param_write.calls()[0].r4, scratch_);
  EXPECT_EQ(param_write.calls()[0].r5, 4u);
  ASSERT_EQ(param_read.count(), 1u);
  EXPECT_EQ(param_read.calls()[0].r5, 8u);
  ASSERT_EQ(attribute_write.count(), 1u);
  EXPECT_EQ(attribute_write.calls()[0].r3, 0x1810000u);
  EXPECT_EQ(rex::Load8(base(), kAux), 0);
  ASSERT_EQ(attribute_read.count(), 1u);
  EXPECT_EQ(attribute_read.calls()[0].r3, 0x181BF7Eu);
  EXPECT_EQ(attribute_read.calls()[0].r5, 2u);
}

TEST_F(DisplayBusTest, OneByteWrittenToTheStatusAddressGoesToTheRenderStatusByte) {
  BusWrite(0x181C000, {0x42});
  EXPECT_EQ(rex::Load8(base(), addr::kRenderStatusByte), 0x42);
  BusWrite(0x181C000, {0x43, 0x44});
  // The two-byte write must be ignored entirely, so the status byte still holds 0x42 from the
  // one-byte write.
  EXPECT_EQ(rex::Load8(base(), addr::kRenderStatusByte), 0x42);
  EXPECT_EQ(BusRead(1, 0x181C000, 0x5A), Bytes{0x5A});
}

}  // namespace
}  // namespace game::machine::testing
