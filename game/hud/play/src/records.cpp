// The records table of options record 0 and the emulated machine's backup memory: the profile's (or
// the image's default) ranking blocks and run records are written into the backup memory when a mode
// is set, and the emulated program's updated records are read back into the profile. Every access
// to the backup memory goes through the bus dispatchers, so values land in the emulated byte order;
// the profile side keeps big-endian guest words. Nothing is sorted or compared here.
#include <atomic>

#include "game/emu_hooks/addresses.h"
#include "game/hud/addresses.h"
#include "game/input/addresses.h"
#include "game/machine/addresses.h"
#include "game/screens/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/shell_layout.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/logging.h"

namespace game::hud {
namespace {

constexpr uint32_t kTableSize = shell::options_record::kRecordsTableSize;
// A block is five entries of 16 bytes, 80 in all, and the table opens with nine blocks: three
// groups with three parameters each.
constexpr uint32_t kBlockSize = 80, kEntrySize = 16, kEntries = 5;
// The nine blocks fill 9 * 80 = 720 bytes. Six run records of 40 bytes follow for mode 0, up to
// 960, and six more for mode 1, up to 1200. A record is one head word, three parameter words from
// +4 and six value words from +16.
constexpr uint32_t kRunRecordsMode0 = 720, kRunRecordsMode1 = 960, kRunRecordSize = 40;
constexpr uint32_t kRunValues = 16;  // the six value words of a run record

// Backup memory: three ranking areas of 24 entries of 24 bytes, the run-record slots and value words.
constexpr uint32_t kAreaBase = 0x1D00360, kAreaStride = 576, kBackupEntrySize = 24, kBackupEntries = 24;
constexpr uint32_t kRunSlots = 0x1D00B60, kRunValueWords = 0x1D00BE0;

// Work-RAM bytes of the emulated program: the area being played, its variant, the ranking word.
constexpr uint32_t kAreaByte = 0x501460, kVariantByte = 0x501464, kRankingWord = 0x501A80;

// These limits are what InRange checks; the offset formulas below do no checking themselves.
constexpr uint32_t kGroups = 3, kVariants = 2, kParams = 3;

// The table and the backup memory number groups 1 and 2 the other way round. For 0 to 2 the
// function is its own inverse, so it converts in both directions; anything higher becomes 0 and
// has to be caught beforehand.
uint32_t Swap(uint32_t index) { return index == 1 ? 2 : index == 2 ? 1 : 0; }
// Area 2, for example, starts at 0x1D00360 + 1152 = 0x1D007E0.
uint32_t Area(uint32_t a) { return kAreaBase + kAreaStride * a; }

uint32_t WorkRam(PPCContext& ctx, uint8_t* base, uint32_t reader, uint32_t address) {
  rex::GuestStackFrame frame(ctx, base, 16);
  const uint32_t cell = frame.Local();
  rex::Store32(base, cell, 0);
  rex::CallGuest(ctx, base, reader, {cell, address});
  // The cell must be read at the width the reader stored; any reader other than kWorkRamRead8 is
  // taken as a 16-bit one.
  return reader == mc::kWorkRamRead8 ? rex::Load8(base, cell) : rex::Load16(base, cell);
}

// An index outside its range would address past the 1200-byte table or the slot areas: the
// exchange is skipped, and the first such skip of a run is logged.
bool InRange(uint32_t area, uint32_t variant, uint32_t k) {
  if (area < kGroups && variant < kVariants && k < kParams) return true;
  static std::atomic<bool> noted{false};
  // The exchange returns the old value, so a single caller sees false even when several threads
  // arrive together. Relaxed order is enough because no other data hangs on the flag.
  if (!noted.exchange(true, std::memory_order_relaxed)) {
    rex::LogWarn("game", "records: area {} variant {} parameter {} out of range; exchange skipped", area, variant, k);
  }
  return false;
}

// ---- One entry, one block, one run record ----

void WriteRankingEntry(PPCContext& ctx, uint8_t* base, uint32_t entry, uint32_t area, uint32_t index) {
  const uint32_t to = Area(area) + kBackupEntrySize * index;
  // The bus calls take two addresses, target first and then source, so the entry's address is
  // passed and not its value.
  rex::CallGuest(ctx, base, mc::kBusWrite32, {to + 0, entry + 0});
  rex::CallGuest(ctx, base, mc::kBusWrite32, {to + 16, entry + 4});
  // The word at +4 is written to two places, +16 and +4; ReadRankingBlock takes it back from +16.
  // Nothing is written to +8.
  rex::CallGuest(ctx, base, mc::kBusWrite32, {to + 4, entry + 4});
  // These four go over one at a time, so they keep their order and are not treated as a 32-bit
  // value.
  for (uint32_t i = 0; i < 4; ++i)
    rex::CallGuest(ctx, base, mc::kBusWrite8, {to + 20 + i, entry + 8 + i});
  rex::CallGuest(ctx, base, mc::kBusWrite32, {to + 12, entry + 12});
}

void WriteRankingBlocks(PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t k) {
  for (uint32_t g = 0; g < kGroups; ++g) {
    // Group 1 with k = 2 is block 3 * 1 + 2 = 5, at offset 400, and it goes to area 2.
    const uint32_t block = table + kBlockSize * (3 * g + k), area = Swap(g);
    for (uint32_t i = 0; i < kEntries; ++i) WriteRankingEntry(ctx, base, block + kEntrySize * i, area, i);
    // The table has five entries but an area has 24, so places 5 to 23 are filled with copies of
    // the fifth entry, which leaves no old content in them.
    for (uint32_t i = kEntries; i < kBackupEntries; ++i) {
      WriteRankingEntry(ctx, base, block + kEntrySize * (kEntries - 1), area, i);
    }
  }
}

void ReadRankingBlock(PPCContext& ctx, uint8_t* base, uint32_t block, uint32_t area) {
  // Reverses WriteRankingEntry for the first five places; the filler behind them is not read. The
  // area is in backup numbering, and the caller has already chosen the matching block.
  for (uint32_t i = 0; i < kEntries; ++i) {
    const uint32_t from = Area(area) + kBackupEntrySize * i, entry = block + kEntrySize * i;
    rex::CallGuest(ctx, base, mc::kBusRead32, {entry + 0, from + 0});
    rex::CallGuest(ctx, base, mc::kBusRead32, {entry + 4, from + 16});
    for (uint32_t b = 0; b < 4; ++b)
      rex::CallGuest(ctx, base, mc::kBusRead8, {entry + 8 + b, from + 20 + b});
    rex::CallGuest(ctx, base, mc::kBusRead32, {entry + 12, from + 12});
  }
}

// Slots are indexed by the table's group number, not the swapped one: group 2, variant 1 lies at
// 0x1D00B60 + 32 + 8 = 0x1D00B88.
uint32_t HeadSlot(uint32_t g, uint32_t c) { return kRunSlots + 32 * c + 4 * g; }
// The parameter word lies 16 bytes behind its head, so for group 2, variant 1 it is at 0x1D00B98.
uint32_t ParamSlot(uint32_t g, uint32_t c) { return kRunSlots + 16 + 32 * c + 4 * g; }
// The value words of an area and variant: (first backup word, count); area 0 has none.
std::pair<uint32_t, uint32_t> ValueWords(uint32_t area, uint32_t c) {
  // The four runs of words interlock without a gap: area 2 takes bytes 0 to 11, area 1 takes 12 to
  // 35, then for variant 1 area 2 has 36 to 47 and area 1 has 48 to 71.
  if (area == 1) return {kRunValueWords + (c ? 48 : 12), 6};
  if (area == 2) return {kRunValueWords + (c ? 36 : 0), 3};
  return {0, 0};
}

void WriteRunHead(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t g, uint32_t c, uint32_t k) {
  rex::CallGuest(ctx, base, mc::kBusWrite32, {uint32_t(HeadSlot(g, c)), record});
  // Only one of the record's three parameter words is sent, the one k selects; k = 2 is the word
  // at +12.
  rex::CallGuest(ctx, base, mc::kBusWrite32, {uint32_t(ParamSlot(g, c)), uint32_t(record + 4 + 4 * k)});
}

void WriteRunTail(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t g, uint32_t c) {
  // ValueWords expects the backup numbering, hence the swap: group 1 becomes area 2 with three
  // words, group 2 becomes area 1 with six, and group 0 writes none.
  const auto [first, count] = ValueWords(Swap(g), c);
  for (uint32_t i = 0; i < count; ++i)
    rex::CallGuest(ctx, base, mc::kBusWrite32, {uint32_t(first + 4 * i), uint32_t(record + kRunValues + 4 * i)});
}

void WriteRunRecords(PPCContext& ctx, uint8_t* base, uint32_t first, uint32_t k) {
  for (uint32_t g = 0; g < kGroups; ++g) {
    for (uint32_t c = 0; c < kVariants; ++c) {
      // The two variants of a group lie next to each other, so group 2, variant 1 is record 5, at
      // offset 200.
      const uint32_t record = first + kRunRecordSize * (2 * g + c);
      WriteRunHead(ctx, base, record, g, c, k);
      WriteRunTail(ctx, base, record, g, c);
    }
  }
}

void ReadRunRecord(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t k, uint32_t area, uint32_t c) {
  // The slots are indexed by group but the value words by area, so both numbers are needed here.
  const uint32_t g = Swap(area);
  rex::CallGuest(ctx, base, mc::kBusRead32, {record, uint32_t(HeadSlot(g, c))});
  // Only the parameter word k is replaced; the other two keep what the caller's copy of the table
  // held.
  rex::CallGuest(ctx, base, mc::kBusRead32, {uint32_t(record + 4 + 4 * k), uint32_t(ParamSlot(g, c))});
  const auto [first, count] = ValueWords(area, c);
  for (uint32_t i = 0; i < count; ++i)
    rex::CallGuest(ctx, base, mc::kBusRead32, {uint32_t(record + kRunValues + 4 * i), uint32_t(first + 4 * i)});
}

// ---- The entry points ----

uint32_t LowParam(PPCContext& ctx, uint8_t* base) {
  return uint32_t(rex::CallGuest(ctx, base, eh::kModeLowParamByte)) & 0xFF;
}

// Mode 0 sends the rankings and its own run records, both for the current parameter; mode 1 sends
// only its run records with parameter 0; other modes write nothing.
void WriteTable(PPCContext& ctx, uint8_t* base, uint32_t table) {
  const uint32_t mode = rex::CallGuestU32(ctx, base, eh::kGetMode);
  if (mode == 0) {
    const uint32_t k = LowParam(ctx, base);
    // Only k comes from outside at this point, so zeros stand in for the area and the variant.
    if (!InRange(0, 0, k)) return;
    WriteRankingBlocks(ctx, base, table, k);
    WriteRunRecords(ctx, base, table + kRunRecordsMode0, k);
  } else if (mode == 1) {
    WriteRunRecords(ctx, base, table + kRunRecordsMode1, 0);
  }
}

void RecordsWriteProfile(PPCContext& ctx, uint8_t* base) {
  WriteTable(ctx, base, rex::CallGuestU32(ctx, base, shell::addr::kOptionsRecordsTable));
}
void RecordsWriteDefaults(PPCContext& ctx, uint8_t* base) { WriteTable(ctx, base, addr::kRecordsDefaultTable); }
void RecordsWriteProfileRankings(PPCContext& ctx, uint8_t* base) {
  // Sends the rankings alone, for parameter 0, without looking at the mode.
  WriteRankingBlocks(ctx, base, rex::CallGuestU32(ctx, base, shell::addr::kOptionsRecordsTable), 0);
}

void RecordsReadBackRanking(PPCContext& ctx, uint8_t* base) {
  rex::GuestStackFrame frame(ctx, base, kTableSize);
  const uint32_t copy = frame.Local();
  // The profile setter is given a whole table, so the current one is copied and a single block
  // changed in it. An early return below leaves the profile as it was.
  rex::CopyToGuest(base, copy, rex::HostPtr(base, rex::CallGuestU32(ctx, base, shell::addr::kOptionsRecordsTable)),
                   kTableSize);
  const uint32_t a = WorkRam(ctx, base, mc::kWorkRamRead8, kAreaByte);
  const uint32_t word = WorkRam(ctx, base, mc::kWorkRamRead16, kRankingWord);
  // Only the low byte of the ranking word must be zero: 0x0100 goes on, 0x0001 stops.
  if (rex::CallGuestU32(ctx, base, eh::kGetMode) != 0 || (word & 0xFF) != 0) return;
  const uint32_t k = LowParam(ctx, base);
  if (!InRange(a, 0, k)) return;
  // The area is swapped for the table side only: area 1 with k = 0 goes to block 6, offset 480,
  // but is read from area 1.
  ReadRankingBlock(ctx, base, copy + kBlockSize * (3 * Swap(a) + k), a);
  rex::CallGuest(ctx, base, shell::addr::kOptionsSetRecordsTable, {copy});
  rex::CallGuest(ctx, base, screens::addr::kSetProfileSavePending, {1});
}

void RecordsSubmitResult(PPCContext& ctx, uint8_t* base) {
  // Taken before the next guest call, which returns its own result in r3.
  const uint32_t defer = uint32_t(ctx.r3) & 0xFF;
  if (rex::CallGuest(ctx, base, eh::kModeFlagC) & 0xFF) return;
  rex::GuestStackFrame frame(ctx, base, kTableSize);
  const uint32_t copy = frame.Local();
  rex::CopyToGuest(base, copy, rex::HostPtr(base, rex::CallGuestU32(ctx, base, shell::addr::kOptionsRecordsTable)),
                   kTableSize);
  const uint32_t a = WorkRam(ctx, base, mc::kWorkRamRead8, kAreaByte);
  const uint32_t c = WorkRam(ctx, base, mc::kWorkRamRead8, kVariantByte);
  const uint32_t mode = rex::CallGuestU32(ctx, base, eh::kGetMode);
  if (mode == 1) {
    if (!InRange(a, c, 0)) return;
    // Area 2, variant 1 is group 1, so its record lies at 960 + 40 * 3 = 1080.
    ReadRunRecord(ctx, base, copy + kRunRecordsMode1 + kRunRecordSize * (2 * Swap(a) + c), 0, a, c);
    rex::CallGuest(ctx, base, shell::addr::kOptionsSetRecordsTable, {copy});
    // With defer 0 the options are saved at once and the pending mark is cleared; otherwise the
    // mark is set and no save is started here. The profile's table has been updated in both cases.
    if (defer == 0) {
      const uint32_t pad = uint32_t(rex::CallGuest(ctx, base, input::addr::kInputPlayerPad, {0}));
      rex::CallGuest(ctx, base, shell::addr::kOptionsSave, {1, pad});
      rex::CallGuest(ctx, base, screens::addr::kSetProfileSavePending, {0});
    } else {
      rex::CallGuest(ctx, base, screens::addr::kSetProfileSavePending, {1});
    }
  } else if (mode == 0) {
    // Here the whole 16-bit word counts, unlike in RecordsReadBackRanking, and zero means there is
    // nothing to take over.
    if (WorkRam(ctx, base, mc::kWorkRamRead16, kRankingWord) == 0) return;
    const uint32_t k = LowParam(ctx, base);
    if (!InRange(a, c, k)) return;
    ReadRunRecord(ctx, base, copy + kRunRecordsMode0 + kRunRecordSize * (2 * Swap(a) + c), k, a, c);
    rex::CallGuest(ctx, base, shell::addr::kOptionsSetRecordsTable, {copy});
    // Mode 0 marks the save as pending whatever defer says.
    rex::CallGuest(ctx, base, screens::addr::kSetProfileSavePending, {1});
  }
}

// The target in r3 must have room for the full kTableSize bytes.
void RecordsCopyDefaults(PPCContext& ctx, uint8_t* base) {
  rex::CopyToGuest(base, uint32_t(ctx.r3), rex::HostPtr(base, addr::kRecordsDefaultTable), kTableSize);
}

// ---- The parts as guest functions, for the callers that take them one by one ----

void RecordsSwapAreaIndex(PPCContext& ctx, uint8_t*) { ctx.r3 = Swap(uint32_t(ctx.r3) & 0xFF); }
void RecordsWriteRankingEntry(PPCContext& ctx, uint8_t* base) {
  // WriteRankingEntry does not check its place, and one of 24 or more would run into the next
  // area, so it is tested here beside the area.
  if (!InRange(uint32_t(ctx.r4), 0, 0) || uint32_t(ctx.r5) >= kBackupEntries) return;
  WriteRankingEntry(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5));
}
void RecordsWriteRankingBlocks(PPCContext& ctx, uint8_t* base) {
  if (InRange(0, 0, uint32_t(ctx.r4))) WriteRankingBlocks(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4));
}
void RecordsReadRankingBlock(PPCContext& ctx, uint8_t* base) {
  // r4 is an area in backup numbering, and the block in r3 must already be the one that belongs to
  // it.
  if (InRange(uint32_t(ctx.r4), 0, 0)) ReadRankingBlock(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4));
}
void RecordsWriteRunRecords(PPCContext& ctx, uint8_t* base) {
  if (InRange(0, 0, uint32_t(ctx.r4))) WriteRunRecords(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4));
}
void RecordsReadRunRecord(PPCContext& ctx, uint8_t* base) {
  // The parameter comes before the area and variant here, whereas the run head function takes it
  // last.
  const uint32_t k = uint32_t(ctx.r4), a = uint32_t(ctx.r5), c = uint32_t(ctx.r6);
  if (InRange(a, c, k)) ReadRunRecord(ctx, base, uint32_t(ctx.r3), k, a, c);
}
void RecordsWriteRunHead(PPCContext& ctx, uint8_t* base) {
  const uint32_t g = uint32_t(ctx.r4), c = uint32_t(ctx.r5), k = uint32_t(ctx.r6);
  // Takes the table's group number and not the area; the range is the same, so InRange cannot
  // notice a mix-up of the two.
  if (InRange(g, c, k)) WriteRunHead(ctx, base, uint32_t(ctx.r3), g, c, k);
}
void RecordsWriteRunTail(PPCContext& ctx, uint8_t* base) {
  const uint32_t g = uint32_t(ctx.r4), c = uint32_t(ctx.r5);
  if (InRange(g, c, 0)) WriteRunTail(ctx, base, uint32_t(ctx.r3), g, c);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kRecordsWriteProfile, RecordsWriteProfile)
REX_GUEST_FUNCTION(addr::kRecordsWriteDefaults, RecordsWriteDefaults)
REX_GUEST_FUNCTION(addr::kRecordsWriteProfileRankings, RecordsWriteProfileRankings)
REX_GUEST_FUNCTION(addr::kRecordsReadBackRanking, RecordsReadBackRanking)
REX_GUEST_FUNCTION(addr::kRecordsSubmitResult, RecordsSubmitResult)
REX_GUEST_FUNCTION(addr::kRecordsCopyDefaults, RecordsCopyDefaults)
REX_GUEST_FUNCTION(addr::kRecordsSwapAreaIndex, RecordsSwapAreaIndex)
REX_GUEST_FUNCTION(addr::kRecordsWriteRankingEntry, RecordsWriteRankingEntry)
REX_GUEST_FUNCTION(addr::kRecordsWriteRankingBlocks, RecordsWriteRankingBlocks)
REX_GUEST_FUNCTION(addr::kRecordsReadRankingBlock, RecordsReadRankingBlock)
REX_GUEST_FUNCTION(addr::kRecordsWriteRunRecords, RecordsWriteRunRecords)
REX_GUEST_FUNCTION(addr::kRecordsReadRunRecord, RecordsReadRunRecord)
REX_GUEST_FUNCTION(addr::kRecordsWriteRunHead, RecordsWriteRunHead)
REX_GUEST_FUNCTION(addr::kRecordsWriteRunTail, RecordsWriteRunTail)

}  // namespace game::hud
