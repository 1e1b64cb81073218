// The display device's reset, its per-frame snapshot (layer captures with the row and column
// rotations, the display record, the colour and auxiliary copies) and the hand-over of the snapshot
// to the display renderer.
#include "game/machine/addresses.h"
#include "game/machine/machine_layout.h"
#include "game/shared_store/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"

namespace game::machine {
namespace {

// Copies the live display state at D into a snapshot at S and passes that snapshot on for drawing.
// MachineSnapshotFrame drives one frame: the two layer captures fill the captured maps, line
// tables and record words, DisplayRecordFinish then adjusts the record and latches the change
// flags, and the colour and auxiliary tables are copied last. DisplayDeviceUpdate hands over S
// with the changed flags and clears them. The record being written is looked up again at each step
// from a select byte inside S, so that byte has to stay the same from the first capture to the
// finish.
constexpr uint32_t S = addr::kDisplaySnapshot;
constexpr uint32_t D = addr::kDisplayState;

// Where one layer's capture reads and writes, and which registers and record words it uses.
struct Layer {
  uint32_t map, table;               // guest addresses of the map and line table
  uint32_t captured_map, captured_table;
  // Register n and record word n share one number, so a single index serves both the read from D
  // and the write to the record.
  uint32_t x, y, k, e;               // register (and record word) numbers
};
constexpr Layer kLayers[2] = {
    {D + display::kMap0, D + display::kLineTable0, S + snapshot::kMap0, S + snapshot::kLineTable0, 0, 1, 4, 5},
    {D + display::kMap1, D + display::kLineTable1, S + snapshot::kMap1, S + snapshot::kLineTable1, 2, 3, 6, 7},
};

// Registers are consecutive halfwords, so register 4 lies 8 bytes after kRegs.
uint32_t RegisterAddress(uint32_t n) { return D + display::kRegs + 2 * n; }
uint16_t Register(uint8_t* base, uint32_t n) { return rex::Load16(base, RegisterAddress(n)); }

// The display record that the record select names, or 0 when the select names none (above 2).
uint32_t CurrentRecord(uint8_t* base) {
  const uint8_t select = rex::Load8(base, S + snapshot::kRecordSelect);
  return select < snapshot::kRecordCount ? S + snapshot::kRecords + snapshot::kRecordSize * select : 0;
}

// Drops the write when record is 0, so with no record selected a capture still fills the maps and
// only the record words are skipped.
void SetRecordWord(uint8_t* base, uint32_t record, uint32_t word, uint16_t value) {
  if (record) rex::Store16(base, record + 2 * word, value);
}

// Captured row k (64 entries) = entry (j - n) mod 128 of map row k followed by map row 64 + k.
void RotateRow(uint8_t* base, uint32_t map, uint32_t captured_map, uint32_t k, uint32_t n) {
  constexpr uint32_t kHalf = display::kMapSize / 2;
  // Holds the two map rows side by side as one 128-entry ring. Entries move as byte pairs, so
  // their guest byte order is kept without any swapping.
  uint8_t v[2 * display::kMapRowBytes];
  rex::CopyFromGuest(base, map + display::kMapRowBytes * k, v, display::kMapRowBytes);
  rex::CopyFromGuest(base, map + kHalf + display::kMapRowBytes * k, v + display::kMapRowBytes, display::kMapRowBytes);
  uint8_t row[display::kMapRowBytes];
  for (uint32_t j = 0; j < 64; ++j) {
    // The unsigned difference wraps through the mask: with n = 1, entry 0 comes from 127, the last
    // entry of row 64 + k, and entry 1 comes from 0.
    const uint32_t from = (j - n) & 127;
    row[2 * j] = v[2 * from];
    row[2 * j + 1] = v[2 * from + 1];
  }
  rex::CopyToGuest(base, captured_map + display::kMapRowBytes * k, row, display::kMapRowBytes);
}

// (map, captured map, offset): every row rotated by the same offset.
void LayerRotateColumns(PPCContext& ctx, uint8_t* base) {
  const uint32_t map = uint32_t(ctx.r3), captured_map = uint32_t(ctx.r4), n = uint32_t(ctx.r5) & 127;
  for (uint32_t k = 0; k < 64; ++k) RotateRow(base, map, captured_map, k, n);
}

// (map, line table, captured map, captured line table): row k rotated by the offset in line-table
// halfword 8k, whose eight captured halfwords keep the other bits.
void LayerRotateColumnsPerRow(PPCContext& ctx, uint8_t* base) {
  const uint32_t map = uint32_t(ctx.r3), table = uint32_t(ctx.r4);
  const uint32_t captured_map = uint32_t(ctx.r5), captured_table = uint32_t(ctx.r6);
  for (uint32_t k = 0; k < 64; ++k) {
    // Only the first of the row's eight halfwords is read; the other seven do not affect the
    // result.
    const uint16_t v = rex::Load16(base, table + 16 * k);
    RotateRow(base, map, captured_map, k, (v >> 3) & 127);
    // The offset in bits 3-9 is already applied to the map, so it is removed here to keep it from
    // counting twice. For v = 0x8029 the row turns by 5 and all eight halfwords become 0x8001.
    for (uint32_t i = 0; i < 8; ++i) rex::Store16(base, captured_table + 16 * k + 2 * i, v & 0xFC07);
  }
}

// (layer 0 or 1): captured rows start at map row (K >> 3) & 127 and the captured line table at
// halfword K & 0x3FF, both wrapping.
void LayerRotateRows(PPCContext& ctx, uint8_t* base) {
  const uint32_t n = uint32_t(ctx.r3);
  // The layer number indexes the two-entry kLayers, so anything above 1 must leave before the
  // lookup.
  if (n > 1) return;
  const Layer& layer = kLayers[n];
  const uint16_t k = Register(base, layer.k);
  // With k = 0x3FD, c is 127: captured row 0 comes from map row 127 and row 1 wraps to map row 0.
  // The line table then starts at halfword 1021 and wraps to 0 at j = 3.
  const uint32_t c = (k >> 3) & 127;
  for (uint32_t row = 0; row < 64; ++row) {
    uint8_t bytes[display::kMapRowBytes];
    rex::CopyFromGuest(base, layer.map + display::kMapRowBytes * ((c + row) & 127), bytes, sizeof bytes);
    rex::CopyToGuest(base, layer.captured_map + display::kMapRowBytes * row, bytes, sizeof bytes);
  }
  for (uint32_t j = 0; j < 512; ++j) {
    rex::Store16(base, layer.captured_table + 2 * j, rex::Load16(base, layer.table + 2 * (((k & 0x3FF) + j) & 1023)));
  }
  // The whole-row part of k is now built into the captured map, leaving only the low three bits
  // for the record.
  SetRecordWord(base, CurrentRecord(base), layer.k, k & 7);
}

// Takes one of three routes for layer n: column rotation, row rotation or a plain copy. The
// registers are read before any guest call, so the record words come from the values the capture
// started with.
void Capture(PPCContext& ctx, uint8_t* base, uint32_t n) {
  const Layer& layer = kLayers[n];
  const uint16_t x = Register(base, layer.x), y = Register(base, layer.y);
  const uint16_t k = Register(base, layer.k), e = Register(base, layer.e);
  const uint32_t record = CurrentRecord(base);
  // Columns are tested first, so k = 0x6000 with both enables on rotates columns only. A request
  // bit whose enable is off falls through to the next test and finally to the plain copy.
  if (rex::Load8(base, D + display::kColumnRotateEnable) && (k & 0x4000)) {
    // Bit 15 of x selects offsets taken from the line table; otherwise one offset from x serves
    // every row, and the captured line table is not written.
    if (x & 0x8000) {
      rex::CallGuest(ctx, base, addr::kLayerRotateColumnsPerRow,
                     {layer.map, layer.table, layer.captured_map, layer.captured_table});
    } else {
      rex::CallGuest(ctx, base, addr::kLayerRotateColumns, {layer.map, layer.captured_map, (x >> 3) & 127u});
      // This changes the live register, not the record. With x = 0x002D the map turns by 5 and
      // 0x0005 remains, so another capture without a new register write rotates by 0.
      rex::Store16(base, RegisterAddress(layer.x), x & 0xFC07);
    }
    // The test is needed although SetRecordWord has its own, because the Load16 argument is
    // evaluated first and would read through a zero record. Only bit 14 of the word already in the
    // record is cleared; the register's k is not copied.
    if (record) SetRecordWord(base, record, layer.k, rex::Load16(base, record + 2 * layer.k) & 0xBFFF);
    SetRecordWord(base, record, layer.e, 0x8000);
  } else if (rex::Load8(base, D + display::kRowRotateEnable) && (k & 0x2000)) {
    rex::CallGuest(ctx, base, addr::kLayerRotateRows, {n});
    SetRecordWord(base, record, layer.k, k & 7);
    SetRecordWord(base, record, layer.e, 0x8000);
    // The row route stores x and y as read, whereas the column routes leave both record words as
    // they were.
    SetRecordWord(base, record, layer.x, x);
    SetRecordWord(base, record, layer.y, y);
  } else {
    rex::CallGuest(ctx, base, top_level::addr::kMemCopy, {layer.captured_map, layer.map, display::kMapSize});
    rex::CallGuest(ctx, base, top_level::addr::kMemCopy, {layer.captured_table, layer.table, display::kLineTableSize});
    SetRecordWord(base, record, layer.x, x);
    SetRecordWord(base, record, layer.y, y);
    SetRecordWord(base, record, layer.k, k);
    SetRecordWord(base, record, layer.e, e);
  }
}

void DisplayLayer0Capture(PPCContext& ctx, uint8_t* base) { Capture(ctx, base, 0); }
void DisplayLayer1Capture(PPCContext& ctx, uint8_t* base) { Capture(ctx, base, 1); }

// Has to run after both captures, since words 4-7 are the k and e words they write and a later
// capture would overwrite the changes made here.
void DisplayRecordFinish(PPCContext&, uint8_t* base) {
  if (const uint32_t record = CurrentRecord(base)) {
    const bool enabled = rex::Load8(base, D + display::kEnable) != 0;
    for (uint32_t i = 0; i < 4; ++i) {
      const uint32_t word = record + 2 * (4 + i);
      if (!enabled) {
        // A disabled display replaces the whole word, while a hide flag below only adds bit 15 and
        // keeps the rest.
        rex::Store16(base, word, 0x8000);
      } else if (rex::Load8(base, D + display::kHideFlags + i)) {
        rex::Store16(base, word, rex::Load16(base, word) | 0x8000);
      }
    }
  }
  // Moves the written flag on to the changed flag. A changed flag is never cleared here, so it
  // lasts over several snapshots until DisplayDeviceUpdate has passed it on.
  if (rex::Load8(base, D + display::kGfxWritten)) {
    rex::Store8(base, D + display::kGfxChanged, 1);
    rex::Store8(base, D + display::kGfxWritten, 0);
  }
  if (rex::Load8(base, D + display::kColourPending)) {
    rex::Store8(base, D + display::kColourChanged, 1);
    rex::Store8(base, D + display::kColourPending, 0);
  }
}

void MachineSnapshotFrame(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, shared_store::addr::kDeviceBSnapshot, {S});
  rex::CallGuest(ctx, base, addr::kDisplayLayer0Capture);
  rex::CallGuest(ctx, base, addr::kDisplayLayer1Capture);
  rex::CallGuest(ctx, base, addr::kDisplayRecordFinish);
  rex::CallGuest(ctx, base, top_level::addr::kMemCopy,
                 {S + snapshot::kColourCopy, D + display::kColourTable, display::kColourTableSize});
  // The three auxiliary tables lie back to back in both places, so the same stride serves source
  // and destination.
  for (uint32_t t = 0; t < 3; ++t) {
    rex::CallGuest(ctx, base, top_level::addr::kMemCopy,
                   {S + snapshot::kAuxCopies + display::kAuxTableSize * t, D + display::kAuxTables + display::kAuxTableSize * t,
                    display::kAuxTableSize});
  }
}

void DisplayDeviceReset(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, shared_store::addr::kLayerStoreRegister, {0, 0});
  rex::CallGuest(ctx, base, guest::kMemset, {S, 0, snapshot::kSize});
  rex::CallGuest(ctx, base, guest::kMemset, {D, 0, display::kStateSize});
  // Must follow the clearing of D, which would otherwise leave the display disabled and make
  // DisplayRecordFinish overwrite words 4-7.
  rex::Store8(base, D + display::kEnable, 1);
  rex::FillGuest(base, D + display::kGfxWritten, 0, display::kFlagCount);
  rex::CallGuest(ctx, base, text_draw::addr::kModeAssetsReset);
}

// Keeps only the low byte of each argument, so 0x100 would store 0 and turn that rotation off.
void DisplaySetRotateEnables(PPCContext& ctx, uint8_t* base) {
  rex::Store8(base, D + display::kColumnRotateEnable, uint8_t(ctx.r3));
  rex::Store8(base, D + display::kRowRotateEnable, uint8_t(ctx.r4));
}

// Writes straight into the snapshot rather than the live state, so no capture step has to carry it
// over.
void DisplaySetFrameWord(PPCContext& ctx, uint8_t* base) {
  rex::Store16(base, S + snapshot::kFrameWord, uint16_t(ctx.r3));
}

void DisplayDeviceUpdate(PPCContext& ctx, uint8_t* base) {
  const uint8_t gfx = rex::Load8(base, D + display::kGfxChanged);
  const uint8_t colour = rex::Load8(base, D + display::kColourChanged);
  // The flags are passed by value and cleared only after the call, so several changes since the
  // last update are reported as one.
  rex::CallGuest(ctx, base, shared_store::addr::kLayerFrameUpdate, {gfx, colour, S});
  rex::Store8(base, D + display::kGfxChanged, 0);
  rex::Store8(base, D + display::kColourChanged, 0);
  rex::CallGuest(ctx, base, text_draw::addr::kModeSpritesFollow, {S});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kDisplayDeviceReset, DisplayDeviceReset)
REX_GUEST_FUNCTION(addr::kDisplayDeviceUpdate, DisplayDeviceUpdate)
REX_GUEST_FUNCTION(addr::kDisplaySetRotateEnables, DisplaySetRotateEnables)
REX_GUEST_FUNCTION(addr::kDisplayRecordFinish, DisplayRecordFinish)
REX_GUEST_FUNCTION(addr::kLayerRotateColumnsPerRow, LayerRotateColumnsPerRow)
REX_GUEST_FUNCTION(addr::kLayerRotateColumns, LayerRotateColumns)
REX_GUEST_FUNCTION(addr::kLayerRotateRows, LayerRotateRows)
REX_GUEST_FUNCTION(addr::kDisplayLayer0Capture, DisplayLayer0Capture)
REX_GUEST_FUNCTION(addr::kDisplayLayer1Capture, DisplayLayer1Capture)
REX_GUEST_FUNCTION(addr::kDisplaySetFrameWord, DisplaySetFrameWord)
REX_GUEST_FUNCTION(addr::kMachineSnapshotFrame, MachineSnapshotFrame)

}  // namespace game::machine
