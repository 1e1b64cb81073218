// The machine settings block: seven options, each a bit field of one settings word with its own
// operation table (read, write and five comparisons), the backup area and the statistics record the
// clocks fill.
#include "game/core/addresses.h"
#include "game/machine/addresses.h"
#include "game/machine/machine_layout.h"
#include "game/services/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "rex/logging.h"

namespace game::machine {
namespace {

// Packs the machine's options into one 32-bit word and reaches each of them through an option
// object with an operation table. The slots at the start of the settings block point to the
// objects; SettingsInit links them, fills in their set-up values and writes each default through
// the object's own table. The Field operations are the bodies behind those tables, and since they
// share the word, a write must keep its neighbours' bits. The statistics and the backup area lie
// in the same block and are cleared by SettingsInit and again by MachineBackupClear, which leaves
// the options alone.
constexpr uint32_t kHolder = addr::kSettingsBlock;
constexpr uint32_t kSettingsWord = kHolder + settings::kSettingsWord;
constexpr uint32_t kStatsRecord = kHolder + settings::kStatsRecord;
// The statistics and the backup area are also reached by fixed addresses from other code, so
// moving either offset must fail the build unless the address moves too.
static_assert(kStatsRecord == addr::kStatsRecord);
static_assert(kHolder + settings::kBackupArea == addr::kBackupAreaData);

// One field of the settings word: `Mask` wide from bit `Shift` on. The argument of write and the
// comparisons is its low byte; the comparisons answer whether "argument op field" holds.
template <uint32_t Shift, uint32_t Mask>
struct Field {
  // The shift comes first, so Mask is the field's largest value and not a mask in place. With
  // Field<27, 7> a word of 0x28000000 gives 5.
  static uint32_t Value(uint8_t* base) { return (rex::Load32(base, kSettingsWord) >> Shift) & Mask; }
  static void Read(PPCContext& ctx, uint8_t* base) { ctx.r3 = Value(base); }
  static void Write(PPCContext& ctx, uint8_t* base) {
    const uint32_t x = uint8_t(ctx.r4);
    const uint32_t word = rex::Load32(base, kSettingsWord);
    // Bits above the field's width are cut off so that they cannot spill into a neighbour: writing
    // 5 to Field<22, 3> stores 1. The option's minimum and limit play no part here.
    rex::Store32(base, kSettingsWord, (word & ~(Mask << Shift)) | ((x & Mask) << Shift));
  }
  // The argument is cut to a byte but not to the field's width. For a field holding 5, 0x105
  // compares equal; for a one-bit field, 2 is greater than either value it can hold.
  static void Equal(PPCContext& ctx, uint8_t* base) { ctx.r3 = uint8_t(ctx.r4) == Value(base); }
  static void Greater(PPCContext& ctx, uint8_t* base) { ctx.r3 = uint8_t(ctx.r4) > Value(base); }
  static void GreaterEqual(PPCContext& ctx, uint8_t* base) { ctx.r3 = uint8_t(ctx.r4) >= Value(base); }
  static void Less(PPCContext& ctx, uint8_t* base) { ctx.r3 = uint8_t(ctx.r4) < Value(base); }
  static void LessEqual(PPCContext& ctx, uint8_t* base) { ctx.r3 = uint8_t(ctx.r4) <= Value(base); }
};

using Bits27To29 = Field<27, 7>;
using Bits22To23 = Field<22, 3>;
using Bit21 = Field<21, 1>;
using Bits19To20 = Field<19, 3>;
using Bits13To15 = Field<13, 7>;
using Bits11To12 = Field<11, 3>;
using Bits30To31 = Field<30, 3>;

// (object, flags) -> object: back to the base table; bit 0 of the flags frees the object.
void OptionDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  // The object is put back on the base table before it may be freed, so it no longer dispatches to
  // its own operations.
  rex::Store32(base, object + option::kOperations, addr::kOptionBaseTable);
  // With bit 0 clear the memory stays with the caller. The address is answered in both cases, but
  // after a free it must not be used.
  if (flags & 1) rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {object});
  ctx.r3 = object;
}

void ResetStats(PPCContext& ctx, uint8_t* base) {
  // Zeroes the whole record first; the loop then puts in the few words that must not start at 0.
  rex::CallGuest(ctx, base, guest::kMemset, {kStatsRecord, 0, stats::kSize});
  for (uint32_t b = 0; b < stats::kBlockCount; ++b) {
    const uint32_t block = kStatsRecord + stats::kBlocks + stats::kBlockSize * b;
    // Each block begins with its own index, so a count word handed to StatsBlockAdd lies behind
    // this word.
    rex::Store32(base, block, b);
    // The smallest value needs a preset: StatsBlockAdd compares unsigned, and nothing is below 0,
    // so a zeroed word would never change. For a count word at block + 4 the smallest lies 12
    // bytes on, at block + 16.
    rex::Store32(base, block + 16, stats::kSmallestReset);
    rex::Store32(base, block + 24, stats::kSecondSmallestReset);
  }
}

// Set-up values for one option object, copied by SettingsInit into the object at the given slot.
struct OptionSetup {
  uint32_t slot, default_index, minimum, limit, map;
};
// Slots 1 and 5 have no entry. SettingsInit does not set these four values for them, yet it still
// writes their defaults from whatever their objects hold.
constexpr OptionSetup kSetups[] = {
    {0, 0, 0, 3, addr::kOptionMapSlot0}, {2, 1, 0, 4, addr::kOptionMapSlot2},
    {3, 1, 0, 2, addr::kOptionMapSlot3}, {4, 0, 0, 3, addr::kOptionMapSlot4},
    {6, 0, 0, 4, addr::kOptionMapSlot6},
};

void SettingsInit(PPCContext& ctx, uint8_t* base) {
  for (uint32_t k = 0; k < settings::kSlots; ++k) {
    // Slot k lies at kHolder + 4 * k. Callers of the option service pass that slot address, so the
    // slots must be filled before any option is asked.
    rex::Store32(base, kHolder + 4 * k, addr::kOptionObjects + option::kSize * k);
  }
  for (const OptionSetup& s : kSetups) {
    const uint32_t object = addr::kOptionObjects + option::kSize * s.slot;
    // Must be in place before the second loop, which reads the default back from the object.
    rex::Store32(base, object + option::kDefaultIndex, s.default_index);
    rex::Store32(base, object + option::kMinimum, s.minimum);
    rex::Store32(base, object + option::kLimit, s.limit);
    rex::Store32(base, object + option::kMapTable, s.map);
  }
  rex::CallGuest(ctx, base, core::addr::kSecondsClockStart, {});
  rex::Store32(base, kHolder + settings::kHeaderA, settings::kHeaderAValue);
  rex::Store32(base, kHolder + settings::kHeaderB, settings::kHeaderBValue);
  // Starts the word from 0 so that bits belonging to no field are known; the writes below change
  // only their own bits.
  rex::Store32(base, kSettingsWord, 0);
  rex::Store32(base, kHolder + settings::kSpareWord, 0);
  for (uint32_t k = 0; k < settings::kSlots; ++k) {
    const uint32_t object = rex::Load32(base, kHolder + 4 * k);
    // The objects' operation tables come with the game image; without one the option's field keeps
    // the 0 just stored rather than calling through a table that is not there.
    const uint32_t table = rex::Load32(base, object + option::kOperations);
    // Tests just the write entry, the one used below. The zero test comes first, so a missing
    // table is never taken as a base address. A skipped option does not stop the others.
    if (table == 0 || !rex::GuestRangeAccessible(table + 4 * option::kOpWrite, 4)) {
      rex::LogWarn("core", "machine settings: option {} has no operation table; its field stays 0", k);
      continue;
    }
    // Cut to the low byte, which is also all that Field::Write looks at.
    const uint32_t default_index = rex::Load32(base, object + option::kDefaultIndex) & 0xFF;
    // The object is the first argument, so the value arrives in r4, where Field::Write expects it.
    // Which field changes depends on the object's table, not on k.
    rex::CallVirtual(ctx, base, object, option::kOpWrite, {default_index});
  }
  rex::Store32(base, kHolder + settings::kHeaderC, settings::kHeaderCValue);
  rex::Store32(base, kHolder + settings::kHeaderD, settings::kHeaderDValue);
  rex::CallGuest(ctx, base, guest::kMemset, {kHolder + settings::kClearedArea, 0, settings::kClearedAreaSize});
  // This also wipes the backup header, which MachineReset builds later from the options set above.
  rex::CallGuest(ctx, base, guest::kMemset, {addr::kBackupAreaData, 0, settings::kBackupAreaSize});
  ResetStats(ctx, base);
}

// These three getters answer fixed guest addresses and read nothing, so the result is the same
// before and after SettingsInit.
void MachineSettings(PPCContext& ctx, uint8_t*) { ctx.r3 = kHolder; }
void MachineBackupArea(PPCContext& ctx, uint8_t*) { ctx.r3 = addr::kBackupAreaData; }
void StatsRecordGet(PPCContext& ctx, uint8_t*) { ctx.r3 = kStatsRecord; }

// MachineRestart calls this before MachineReset, which then rebuilds the header in the emptied
// area. The settings word is not touched, so the options chosen survive a restart.
void MachineBackupClear(PPCContext& ctx, uint8_t* base) {
  ResetStats(ctx, base);
  rex::CallGuest(ctx, base, guest::kMemset, {addr::kBackupAreaData, 0, settings::kBackupAreaSize});
  rex::CallGuest(ctx, base, core::addr::kSecondsClockStart, {});
}

// (address of a block's count word, value): count, sum, largest and smallest, unsigned and wrapping.
void StatsBlockAdd(PPCContext& ctx, uint8_t* base) {
  const uint32_t p = uint32_t(ctx.r3), v = uint32_t(ctx.r4);
  // After a reset, adding 5 and then 9 gives count 2, sum 14, largest 9 and smallest 5, provided
  // the preset is above 5.
  rex::Store32(base, p, rex::Load32(base, p) + 1);
  rex::Store32(base, p + 4, rex::Load32(base, p + 4) + v);
  // The two tests are independent, because the first value added may have to set both the largest
  // and the smallest.
  if (rex::Load32(base, p + 8) < v) rex::Store32(base, p + 8, v);
  if (v < rex::Load32(base, p + 12)) rex::Store32(base, p + 12, v);
}

void SettingsCallOptions(PPCContext& ctx, uint8_t* base) {
  // The slot address is passed, as in BackupHeaderRebuild; kHolder itself is slot 0.
  const uint32_t first = uint32_t(rex::CallGuest(ctx, base, services::addr::kSettingsCallOption, {kHolder}));
  // Slot 1 is asked only when slot 0 answers 2. A result of 0 is therefore ambiguous: slot 0 may
  // hold another choice, or slot 1 may itself have answered 0.
  ctx.r3 = first == 2 ? uint32_t(rex::CallGuest(ctx, base, services::addr::kSettingsCallOption, {kHolder + 4})) : 0;
}

}  // namespace

// Each field registers its operations in one order: read, write, equal, greater, greater or equal,
// less, less or equal. Swapping two lines would still build, but calls through the operation
// tables would then reach the wrong operation. The seven fields do not overlap, and bits 0 to 10,
// 16 to 18 and 24 to 26 belong to none of them. A new field must stay within such a gap and needs
// its own seven entries.
REX_GUEST_FUNCTION(addr::kOptionOpsBits27To29[0], Bits27To29::Read)
REX_GUEST_FUNCTION(addr::kOptionOpsBits27To29[1], Bits27To29::Write)
REX_GUEST_FUNCTION(addr::kOptionOpsBits27To29[2], Bits27To29::Equal)
REX_GUEST_FUNCTION(addr::kOptionOpsBits27To29[3], Bits27To29::Greater)
REX_GUEST_FUNCTION(addr::kOptionOpsBits27To29[4], Bits27To29::GreaterEqual)
REX_GUEST_FUNCTION(addr::kOptionOpsBits27To29[5], Bits27To29::Less)
REX_GUEST_FUNCTION(addr::kOptionOpsBits27To29[6], Bits27To29::LessEqual)

REX_GUEST_FUNCTION(addr::kOptionOpsBits22To23[0], Bits22To23::Read)
REX_GUEST_FUNCTION(addr::kOptionOpsBits22To23[1], Bits22To23::Write)
REX_GUEST_FUNCTION(addr::kOptionOpsBits22To23[2], Bits22To23::Equal)
REX_GUEST_FUNCTION(addr::kOptionOpsBits22To23[3], Bits22To23::Greater)
REX_GUEST_FUNCTION(addr::kOptionOpsBits22To23[4], Bits22To23::GreaterEqual)
REX_GUEST_FUNCTION(addr::kOptionOpsBits22To23[5], Bits22To23::Less)
REX_GUEST_FUNCTION(addr::kOptionOpsBits22To23[6], Bits22To23::LessEqual)

REX_GUEST_FUNCTION(addr::kOptionOpsBit21[0], Bit21::Read)
REX_GUEST_FUNCTION(addr::kOptionOpsBit21[1], Bit21::Write)
REX_GUEST_FUNCTION(addr::kOptionOpsBit21[2], Bit21::Equal)
REX_GUEST_FUNCTION(addr::kOptionOpsBit21[3], Bit21::Greater)
REX_GUEST_FUNCTION(addr::kOptionOpsBit21[4], Bit21::GreaterEqual)
REX_GUEST_FUNCTION(addr::kOptionOpsBit21[5], Bit21::Less)
REX_GUEST_FUNCTION(addr::kOptionOpsBit21[6], Bit21::LessEqual)

REX_GUEST_FUNCTION(addr::kOptionOpsBits19To20[0], Bits19To20::Read)
REX_GUEST_FUNCTION(addr::kOptionOpsBits19To20[1], Bits19To20::Write)
REX_GUEST_FUNCTION(addr::kOptionOpsBits19To20[2], Bits19To20::Equal)
REX_GUEST_FUNCTION(addr::kOptionOpsBits19To20[3], Bits19To20::Greater)
REX_GUEST_FUNCTION(addr::kOptionOpsBits19To20[4], Bits19To20::GreaterEqual)
REX_GUEST_FUNCTION(addr::kOptionOpsBits19To20[5], Bits19To20::Less)
REX_GUEST_FUNCTION(addr::kOptionOpsBits19To20[6], Bits19To20::LessEqual)

REX_GUEST_FUNCTION(addr::kOptionOpsBits13To15[0], Bits13To15::Read)
REX_GUEST_FUNCTION(addr::kOptionOpsBits13To15[1], Bits13To15::Write)
REX_GUEST_FUNCTION(addr::kOptionOpsBits13To15[2], Bits13To15::Equal)
REX_GUEST_FUNCTION(addr::kOptionOpsBits13To15[3], Bits13To15::Greater)
REX_GUEST_FUNCTION(addr::kOptionOpsBits13To15[4], Bits13To15::GreaterEqual)
REX_GUEST_FUNCTION(addr::kOptionOpsBits13To15[5], Bits13To15::Less)
REX_GUEST_FUNCTION(addr::kOptionOpsBits13To15[6], Bits13To15::LessEqual)

REX_GUEST_FUNCTION(addr::kOptionOpsBits11To12[0], Bits11To12::Read)
REX_GUEST_FUNCTION(addr::kOptionOpsBits11To12[1], Bits11To12::Write)
REX_GUEST_FUNCTION(addr::kOptionOpsBits11To12[2], Bits11To12::Equal)
REX_GUEST_FUNCTION(addr::kOptionOpsBits11To12[3], Bits11To12::Greater)
REX_GUEST_FUNCTION(addr::kOptionOpsBits11To12[4], Bits11To12::GreaterEqual)
REX_GUEST_FUNCTION(addr::kOptionOpsBits11To12[5], Bits11To12::Less)
REX_GUEST_FUNCTION(addr::kOptionOpsBits11To12[6], Bits11To12::LessEqual)

REX_GUEST_FUNCTION(addr::kOptionOpsBits30To31[0], Bits30To31::Read)
REX_GUEST_FUNCTION(addr::kOptionOpsBits30To31[1], Bits30To31::Write)
REX_GUEST_FUNCTION(addr::kOptionOpsBits30To31[2], Bits30To31::Equal)
REX_GUEST_FUNCTION(addr::kOptionOpsBits30To31[3], Bits30To31::Greater)
REX_GUEST_FUNCTION(addr::kOptionOpsBits30To31[4], Bits30To31::GreaterEqual)
REX_GUEST_FUNCTION(addr::kOptionOpsBits30To31[5], Bits30To31::Less)
REX_GUEST_FUNCTION(addr::kOptionOpsBits30To31[6], Bits30To31::LessEqual)

REX_GUEST_FUNCTION(addr::kOptionDestructor, OptionDestruct)
REX_GUEST_FUNCTION(addr::kSettingsInit, SettingsInit)
REX_GUEST_FUNCTION(addr::kMachineSettings, MachineSettings)
REX_GUEST_FUNCTION(addr::kMachineBackupArea, MachineBackupArea)
REX_GUEST_FUNCTION(addr::kStatsRecordGet, StatsRecordGet)
REX_GUEST_FUNCTION(addr::kMachineBackupClear, MachineBackupClear)
REX_GUEST_FUNCTION(addr::kStatsBlockAdd, StatsBlockAdd)
REX_GUEST_FUNCTION(addr::kSettingsCallOptions, SettingsCallOptions)

}  // namespace game::machine
