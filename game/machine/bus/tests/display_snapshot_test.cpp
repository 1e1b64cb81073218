// The display snapshot: layer captures against a small reference of the rotations written here from
// their description, the display record and its finish, the flags' moves, the reset and the update.
#include <random>

#include "game/shared_store/addresses.h"
#include "game/text_draw/addresses.h"
#include "machine_test_support.h"

namespace game::machine::testing {
namespace {

// The tests use one layout for both blocks: the map of layer n at 0x4000 * n and its line table at
// 0x8000 + 0x800 * n, 0x9000 bytes in all. Flags and registers are reached from D, the records
// from S.
constexpr uint32_t D = addr::kDisplayState;
constexpr uint32_t S = addr::kDisplaySnapshot;

// One layer's sources and the expected capture.
struct Capture {
  Bytes map;    // 16 KB, captured rows 0-127
  Bytes table;  // 2 KB
};

// The index counts halfwords, not bytes, and the high byte comes first, so these work directly on
// bytes copied out of guest memory.
uint16_t Half(const Bytes& b, uint32_t i) { return uint16_t(b[2 * i] << 8 | b[2 * i + 1]); }
void SetHalf(Bytes& b, uint32_t i, uint16_t v) {
  b[2 * i] = uint8_t(v >> 8);
  b[2 * i + 1] = uint8_t(v);
}

// Map entry e of row r.
uint16_t Entry(const Bytes& map, uint32_t r, uint32_t e) { return Half(map, 64 * r + e); }

// The column rotation as described: for n below 64 the last n entries of row 64 + k, then the first
// 64 - n of row k; from 64 on (m = n - 64) the last m of row k, then the first 64 - m of row 64 + k.
void RotateColumnsReference(const Bytes& map, Bytes& out, uint32_t k, uint32_t n) {
  std::vector<uint16_t> row;
  // Rows k and 64 + k act as one ring of 128 entries turned right by n, so output entry j is ring
  // entry (j - n) mod 128. For n = 70, m is 6: entries 58-63 of row k, then entries 0-57 of row 64
  // + k. For n = 64, m is 0 and row 64 + k is taken whole.
  const uint32_t first = n < 64 ? 64 + k : k, second = n < 64 ? k : 64 + k, m = n < 64 ? n : n - 64;
  for (uint32_t e = 64 - m; e < 64; ++e) row.push_back(Entry(map, first, e));
  for (uint32_t e = 0; e < 64 - m; ++e) row.push_back(Entry(map, second, e));
  // n must stay within 0-127 so that the two loops push exactly 64 entries. Only row k of the
  // output is written, which leaves rows 64-127 of the caller's buffer at their marker.
  for (uint32_t j = 0; j < 64; ++j) SetHalf(out, 64 * k + j, row[j]);
}

class DisplaySnapshotTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    Prepare();
  }
  // Random maps, line tables and registers; the captures' destinations marked, the records zero.
  void Prepare() {
    // The seed is fixed, so each call lays down the same maps and line tables, and a case does not
    // depend on what an earlier one left there.
    std::mt19937 rng(2024);
    for (uint32_t i = 0; i < 0x9000; i += 4) rex::Store32(base(), D + i, rng());
    // The captures' destinations start out marked, so unwritten parts show.
    Fill(S, 0xCC, 0x9000);
    // 0x60 bytes are three records of 32 bytes. The record select is not set here; a test that
    // needs a certain record has to choose it.
    Fill(S + snapshot::kRecords, 0, 0x60);
  }
  void SetRegister(uint32_t n, uint16_t v) { rex::Store16(base(), D + display::kRegs + 2 * n, v); }
  uint16_t Register(uint32_t n) { return rex::Load16(base(), D + display::kRegs + 2 * n); }
  // Record 2, word 4 is at byte 2 * 32 + 2 * 4 = 72 from the start of the records.
  uint16_t RecordWord(uint32_t record, uint32_t word) {
    return rex::Load16(base(), S + snapshot::kRecords + 32 * record + 2 * word);
  }
  void SetFlag(uint32_t offset, uint8_t v) { rex::Store8(base(), D + offset, v); }
  uint8_t Flag(uint32_t offset) { return rex::Load8(base(), D + offset); }
};

TEST_F(DisplaySnapshotTest, LayerCapturesMatchTheReference) {
  // In k, bit 0x4000 asks for the column rotation and bit 0x2000 for the row rotation; either
  // takes effect only with its enable flag. The case with k = 0x7001 has both bits and both flags
  // set, and there the column rotation wins.
  const struct {
    const char* name;
    uint32_t layer;
    uint8_t column_enable, row_enable;
    uint16_t x, k;
  } cases[] = {
      {"plain", 0, 0, 0, 0x1111, 0x0555},
      {"rotations requested but not enabled", 1, 0, 0, 0x0028, 0x6000},
      {"column rotation n = 5", 0, 1, 0, 5 << 3, 0x4000},
      {"column rotation n = 70, other bits kept", 0, 1, 1, (70 << 3) | 0x0403, 0x7001},
      {"column rotation n = 127, layer 1", 1, 1, 0, 127 << 3, 0x4000},
      {"column rotation per row", 1, 1, 0, 0x8000, 0x4000},
      {"row rotation from 36", 0, 0, 1, 0x1234, 0x2123},
      {"row rotation wrapping", 0, 0, 1, 0, 0x23FF},
      {"row rotation of layer 1 when the column bit is set but not enabled", 1, 0, 1, 0x00F8, 0x6155},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare();
    // Layer 0 uses registers 0, 1, 4 and 5, layer 1 registers 2, 3, 6 and 7. The record words have
    // the same numbers.
    const uint32_t xr = 2 * c.layer, yr = xr + 1, kr = 4 + 2 * c.layer, er = kr + 1;
    SetRegister(xr, c.x);
    SetRegister(yr, 0x2222);
    SetRegister(kr, c.k);
    SetRegister(er, 0x3333);
    SetFlag(display::kColumnRotateEnable, c.column_enable);
    SetFlag(display::kRowRotateEnable, c.row_enable);
    // With all bits set beforehand, the 0xBFFF expected after a column rotation shows that the
    // capture clears bit 0x4000 in the word already there and does not store the register's value.
    rex::Store16(base(), S + snapshot::kRecords + 2 * kr, 0xFFFF);
    const Bytes map = Read(D + 0x4000 * c.layer, 0x4000), table = Read(D + 0x8000 + 0x800 * c.layer, 0x800);

    // Both buffers start with the 0xCC that Prepare puts in the destinations, so the comparison
    // also fails if a rotation writes beyond the 64 rows it should produce, or touches a line
    // table it should leave alone.
    Capture expected{Bytes(0x4000, 0xCC), Bytes(0x800, 0xCC)};
    uint16_t rx = 0, ry = 0, rk = 0xFFFF, re = 0, x_after = c.x;
    if (c.column_enable && (c.k & 0x4000)) {
      for (uint32_t k = 0; k < 64; ++k) {
        // Bit 0x8000 of x switches from one offset for the whole layer to one per row, read from
        // every eighth line-table halfword.
        const uint16_t v = (c.x & 0x8000) ? Half(table, 8 * k) : c.x;
        RotateColumnsReference(map, expected.map, k, (v >> 3) & 127);
        if (c.x & 0x8000) {
          // 0xFC07 removes bits 3-9, the offset already applied to the map, and keeps the rest:
          // 0x0235 gives offset 70 and leaves 0x0005. That value fills all eight halfwords of the
          // row.
          for (uint32_t i = 0; i < 8; ++i) SetHalf(expected.table, 8 * k + i, v & 0xFC07);
        }
      }
      // A single offset is taken out of the live register itself: 0x0633 (offset 70 plus 0x0403)
      // becomes 0x0403. In per-row mode the register keeps its value.
      if (!(c.x & 0x8000)) x_after = c.x & 0xFC07;
      rk = 0xBFFF, re = 0x8000;
    } else if (c.row_enable && (c.k & 0x2000)) {
      // The low ten bits of k count line-table entries, eight to a map row. For 0x2123 they are
      // 291 = 36 * 8 + 3: the map starts at row 36, the table at entry 291, and the remaining 3
      // goes into the record word as k & 7.
      const uint32_t start = (c.k >> 3) & 127;
      for (uint32_t k = 0; k < 64; ++k) {
        for (uint32_t j = 0; j < 64; ++j) SetHalf(expected.map, 64 * k + j, Entry(map, (start + k) % 128, j));
      }
      // 512 entries serve the 64 captured rows. The source index wraps at 1024, the halfwords in a
      // 2 KB table.
      for (uint32_t j = 0; j < 512; ++j) SetHalf(expected.table, j, Half(table, ((c.k & 0x3FF) + j) % 1024));
      rx = c.x, ry = 0x2222, rk = c.k & 7, re = 0x8000;
    } else {
      expected = {map, table};
      rx = c.x, ry = 0x2222, rk = c.k, re = 0x3333;
    }

    Call(c.layer == 0 ? addr::kDisplayLayer0Capture : addr::kDisplayLayer1Capture);
    EXPECT_EQ(Read(S + 0x4000 * c.layer, 0x4000), expected.map);
    EXPECT_EQ(Read(S + 0x8000 + 0x800 * c.layer, 0x800), expected.table);
    EXPECT_EQ(Register(xr), x_after);
    EXPECT_EQ(RecordWord(0, kr), rk);
    EXPECT_EQ(RecordWord(0, er), re);
    if (c.column_enable && (c.k & 0x4000)) {
      // Prepare zeroed the record and x is nonzero in every column case, so a stored x would show
      // here.
      EXPECT_EQ(RecordWord(0, xr), 0);  // not written
    } else {
      EXPECT_EQ(RecordWord(0, xr), rx);
      EXPECT_EQ(RecordWord(0, yr), ry);
    }
  }
}

TEST_F(DisplaySnapshotTest, TheDescribedRotationCasesHold) {
  // n = 5: captured row 0 is entries 59-63 of map row 64, then entries 0-58 of map row 0.
  SetRegister(0, 5 << 3);
  SetRegister(4, 0x4000);
  SetFlag(display::kColumnRotateEnable, 1);
  Call(addr::kDisplayLayer0Capture);
  // Map row 64 starts at 64 * 128 = 0x2000 bytes, and five entries are 10 bytes.
  EXPECT_EQ(Read(S, 10), Read(D + 0x2000 + 59 * 2, 10));
  EXPECT_EQ(Read(S + 10, 118), Read(D, 118));
  EXPECT_EQ(Register(0), 0);

  // Per row: line-table entry 8 = 0x0235 gives row 1 offset 70, and line-table halfwords 8-15 of
  // the capture are all 0x0005.
  Prepare();
  SetRegister(0, 0x8000);
  SetRegister(4, 0x4000);
  SetFlag(display::kColumnRotateEnable, 1);
  rex::Store16(base(), D + 0x8000 + 16, 0x0235);
  Call(addr::kDisplayLayer0Capture);
  // Offset 70 leaves m = 6: 12 bytes from entry 58 of map row 1, then 116 bytes from the start of
  // row 65.
  EXPECT_EQ(Read(S + 128, 12), Read(D + 128 + 58 * 2, 12));
  EXPECT_EQ(Read(S + 128 + 12, 116), Read(D + 65 * 128, 116));
  EXPECT_EQ(Read(S + 0x8000 + 16, 16), (Bytes{0, 5, 0, 5, 0, 5, 0, 5, 0, 5, 0, 5, 0, 5, 0, 5}));

  // Rows from 127 on wrap to row 0; the captured line table starts at entry 1023, then entry 0.
  Prepare();
  // The low ten bits are 1023, so the start row is 1023 >> 3 = 127 and the first table entry lies
  // at byte 2046. Bit 0x4000 is clear, so the column enable set earlier in this test has no
  // effect.
  SetRegister(4, 0x23FF);
  SetFlag(display::kRowRotateEnable, 1);
  Call(addr::kDisplayLayer0Capture);
  EXPECT_EQ(Read(S, 128), Read(D + 127 * 128, 128));
  EXPECT_EQ(Read(S + 128, 128), Read(D, 128));
  EXPECT_EQ(Read(S + 0x8000, 2), Read(D + 0x8000 + 2046, 2));
  EXPECT_EQ(Read(S + 0x8002, 2), Read(D + 0x8000, 2));
  EXPECT_EQ(RecordWord(0, 4), 7);
  EXPECT_EQ(RecordWord(0, 5), 0x8000);
}

TEST_F(DisplaySnapshotTest, TheRecordFinishMarksHiddenOrDisabledLayers) {
  // With the enable at 0 the four words are replaced by 0x8000 whatever they held. Otherwise a
  // hide flag only adds bit 0x8000 to its own word, so 0x1234 becomes 0x9234 and 0x8001 stays as
  // it is. An enable of 2 counts as on.
  const struct {
    uint8_t enable;
    uint8_t hide[4];
    uint16_t words[4], expected[4];
  } cases[] = {
      {0, {0, 0, 0, 0}, {0x1234, 0x0777, 0x7FFF, 0}, {0x8000, 0x8000, 0x8000, 0x8000}},
      {1, {0, 0, 1, 0}, {0x1234, 0x0777, 0x0777, 0}, {0x1234, 0x0777, 0x8777, 0}},
      {1, {1, 1, 1, 1}, {0x1234, 0x8001, 0, 0x7FFF}, {0x9234, 0x8001, 0x8000, 0xFFFF}},
      {2, {0, 0, 0, 0}, {1, 2, 3, 4}, {1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    SetFlag(display::kEnable, c.enable);
    for (uint32_t i = 0; i < 4; ++i) {
      SetFlag(display::kHideFlags + i, c.hide[i]);
      rex::Store16(base(), S + snapshot::kRecords + 2 * (4 + i), c.words[i]);
    }
    Call(addr::kDisplayRecordFinish);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(RecordWord(0, 4 + i), c.expected[i]) << i;
  }
}

TEST_F(DisplaySnapshotTest, ASnapshotFillsTheSelectedRecordAndCopiesTheTables) {
  // The frame parameters choose record 2 before the captures.
  auto& params = FakeAt(shared_store::addr::kDeviceBSnapshot).Does([](PPCContext& ctx, uint8_t* base) {
    // The select is written while the snapshot runs, so record 2 is filled only if this call comes
    // before the captures.
    rex::Store8(base, uint32_t(ctx.r3) + snapshot::kRecordSelect, 2);
  });
  SetRegister(0, 0x1111);
  SetRegister(4, 0x0555);
  // With the enable at 0 the finish would replace word 4 by 0x8000, and the 0x0555 expected below
  // would be lost.
  SetFlag(display::kEnable, 1);
  SetFlag(display::kGfxWritten, 1);
  SetFlag(display::kColourPending, 1);
  Call(addr::kMachineSnapshotFrame);
  ASSERT_EQ(params.count(), 1u);
  EXPECT_EQ(params.calls()[0].r3, S);
  EXPECT_EQ(RecordWord(2, 0), 0x1111);
  EXPECT_EQ(RecordWord(2, 4), 0x0555);
  EXPECT_EQ(Read(S + snapshot::kRecords, 64), Bytes(64, 0));
  EXPECT_EQ(Read(S, 0x4000), Read(D, 0x4000));
  EXPECT_EQ(Read(S + snapshot::kColourCopy, display::kColourTableSize), Read(D + display::kColourTable, display::kColourTableSize));
  EXPECT_EQ(Read(S + snapshot::kAuxCopies, 96), Read(D + display::kAuxTables, 96));
  // The written and pending flags move to their changed counterparts: the first of each pair is
  // cleared as the second is set.
  EXPECT_EQ(Flag(display::kGfxChanged), 1);
  EXPECT_EQ(Flag(display::kGfxWritten), 0);
  EXPECT_EQ(Flag(display::kColourChanged), 1);
  EXPECT_EQ(Flag(display::kColourPending), 0);
}

TEST_F(DisplaySnapshotTest, ASelectAboveTwoWritesNoRecord) {
  for (uint8_t select : {3, 0xFF}) {
    SCOPED_TRACE(int(select));
    Prepare();
    rex::Store8(base(), S + snapshot::kRecordSelect, select);
    // Taken after the select is stored and before any capture. A record 3 would begin at byte 96,
    // inside the 0x100 bytes compared.
    const Bytes around = Read(S + snapshot::kRecords, 0x100);
    // The three values lead through the plain copy, the column rotation and the row rotation in
    // turn. The enable at 0 makes the finish want to write as well.
    for (uint16_t k : {0x0555, 0x4000, 0x2123}) {
      SetRegister(4, k);
      SetFlag(display::kColumnRotateEnable, 1);
      SetFlag(display::kRowRotateEnable, 1);
      SetFlag(display::kEnable, 0);
      Call(addr::kDisplayLayer0Capture);
      Call(addr::kDisplayRecordFinish);
    }
    EXPECT_EQ(Read(S + snapshot::kRecords, 0x100), around);
    EXPECT_NE(Read(S, 128), Bytes(128, 0xCC));  // the map is still captured
  }
}

TEST_F(DisplaySnapshotTest, TheUpdateHandsTheFlagsOverAndClearsThem) {
  auto& render = FakeAt(shared_store::addr::kLayerFrameUpdate);
  auto& sprites = FakeAt(text_draw::addr::kModeSpritesFollow);
  SetFlag(display::kGfxWritten, 1);
  // The update passes on the changed flags, while the test sets only the written one, so the
  // finish has to run first to move it across.
  Call(addr::kDisplayRecordFinish);
  Call(addr::kDisplayDeviceUpdate);
  ASSERT_EQ(render.count(), 1u);
  EXPECT_EQ(render.calls()[0].r3, 1u);
  EXPECT_EQ(render.calls()[0].r4, 0u);
  EXPECT_EQ(render.calls()[0].r5, S);
  EXPECT_EQ(Flag(display::kGfxChanged), 0);
  EXPECT_EQ(Flag(display::kColourChanged), 0);
  EXPECT_EQ(sprites.count(), 1u);
}

TEST_F(DisplaySnapshotTest, TheResetClearsTheDeviceAndEnablesIt) {
  auto& target = FakeAt(shared_store::addr::kLayerStoreRegister);
  auto& slots = FakeAt(text_draw::addr::kModeAssetsReset);
  // Prepare has already put random data in the first 0x9000 bytes of the state and markers in
  // those of the snapshot; these fills dirty the rest, so a range the reset skips shows up.
  Fill(D + 0x9000, 0x5A, display::kStateSize - 0x9000);
  Fill(S + 0x9000, 0x5A, snapshot::kSize - 0x9000);
  Call(addr::kDisplayDeviceReset);
  EXPECT_EQ(target.Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}}));
  EXPECT_EQ(slots.count(), 1u);
  Bytes state(display::kStateSize, 0);
  state[display::kEnable] = 1;
  EXPECT_EQ(Read(D, display::kStateSize), state);
  EXPECT_EQ(Read(S, snapshot::kSize), Bytes(snapshot::kSize, 0));

  // Only the low byte of each argument is kept: 0x101 stores 1 and 0x200 stores 0. The frame word
  // likewise keeps the low 16 bits.
  Call(addr::kDisplaySetRotateEnables, {0x101, 0x200});
  EXPECT_EQ(Flag(display::kColumnRotateEnable), 1);
  EXPECT_EQ(Flag(display::kRowRotateEnable), 0);
  Call(addr::kDisplaySetFrameWord, {0x12345});
  EXPECT_EQ(rex::Load16(base(), S + snapshot::kFrameWord), 0x2345);
}

}  // namespace
}  // namespace game::machine::testing
