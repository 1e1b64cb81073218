// The route node lookup (which route node record and flags belong to an entry's current path
// node) and the route flag watch, which re-emits display lists on the edges of route-flag bit 8
// and otherwise counts the reference entry's meter into a point list.
#include "game/emu_native/addresses.h"
#include "native_internal.h"
#include "rex/function_table.h"

namespace game::emu_native {
namespace {

constexpr uint32_t kEntryRegister = 29;
constexpr uint32_t kWatchedRegister = 25;
constexpr uint32_t kListRegister = 16;
// Entries in these states run their own node check first.
constexpr uint32_t kSpecialStates = 0x50C;
constexpr uint32_t kBackwards = 0x10000000;

void NativeProcD(PPCContext& ctx, uint8_t* base) {
  const uint32_t flag = uint32_t(ctx.r3);
  Emu emu(ctx, base);
  const uint32_t entry = emu.Reg(kEntryRegister);
  if (!(emu.Read16(entry + slot_entry::kSurfaceFlags) & kSpecialStates)) {
    const uint32_t index = emu.Read16(entry + slot_entry::kRouteNode);
    const uint32_t flags = emu.Read16(entry + slot_entry::kRouteFlags);
    emu.Write16(entry + slot_entry::kPreviousRouteNode, index);
    emu.Write16(entry + slot_entry::kPreviousRouteFlags, flags);
    const uint32_t lookup = 4 * emu.Read32(entry + slot_entry::kSection) + emu.Ram32(emulated::kRouteNodeLookup);
    emu.SetReg(kListRegister, lookup);
    const uint32_t node = emu.Read16(lookup);
    const uint32_t node_flags = emu.Read16(lookup + 2);
    const uint32_t table_flags = emu.Read16(emu.Ram32(emulated::kRouteFlagTable) + 2 * node);
    emu.Write16(entry + slot_entry::kRouteNode, node);
    emu.Write16(entry + slot_entry::kRouteFlags, node_flags | table_flags);
  } else {
    emu.Write16(entry + slot_entry::kPreviousRouteNode, emu.Read16(entry + slot_entry::kRouteNode));
    const bool backwards = emu.Read32(entry + slot_entry::kFlags) & kBackwards;
    emu.Call(backwards ? addr::kNodeRetreatCheck : addr::kNodeAdvanceCheck, {0});
    const uint32_t section = emu.Read16(entry + slot_entry::kSection);
    emu.Write16(entry + slot_entry::kRouteNode, emu.Read16(emu.Ram32(emulated::kRouteNodeLookup) + 4 * section));
  }
  emu.Finish(flag);
}

// ---- Route flag watch ----

constexpr uint32_t kWatchedBit = 0x100;
constexpr uint32_t kHighlightState = 2;
constexpr uint32_t kHighlight[4] = {0x03C003C0, 0, 0x1FFF0C0C, 0};

uint32_t Cleared(Emu& emu, uint32_t entry) {
  return emu.Read16(entry + slot_entry::kPreviousRouteFlags) & ~emu.Read16(entry + slot_entry::kRouteFlags);
}

void Masked(Emu& emu, const uint32_t (&words)[4]) {
  for (uint32_t i = 0; i < 4; ++i) emu.SetReg(17 + i, words[i]);
  emu.Call(addr::kMaskedListEmit, {0});
}

void Watch(Emu& emu) {
  constexpr uint32_t kPlain[4] = {0, 0, 0, 0};
  const uint32_t reference = emu.Ram32(emulated::kOwnEntry);
  const uint32_t entry = emu.Reg(kWatchedRegister);
  const uint32_t flags = emu.Read16(entry + slot_entry::kRouteFlags);
  const uint32_t previous = emu.Read16(entry + slot_entry::kPreviousRouteFlags);
  emu.SetReg(kListRegister, emu.Ram32(emulated::kMaskedList));
  if (flags & ~previous & kWatchedBit) {
    if (emu.Direct8(emulated::kStateByte) == kHighlightState) Masked(emu, kHighlight);
    return;
  }
  if (previous & ~flags & kWatchedBit) return Masked(emu, kPlain);
  const uint32_t chained = emu.Read32(entry + slot_entry::kNextInGroup);
  emu.SetReg(17, chained);
  const uint32_t chained_cleared = Cleared(emu, chained);
  emu.SetReg(kListRegister, emu.Ram32(emulated::kChainedList));
  if (chained_cleared & kWatchedBit) return Masked(emu, kPlain);

  // The meter counts up one every eighth pace and down by the reference's rate (four times as
  // fast while the bit is set); it is kept even when the list is not emitted.
  const uint32_t first = uint32_t(int32_t(int16_t(emu.Ram16(emulated::kPrePassAngle)))) >> 4;
  emu.SetReg(17, first);
  uint32_t meter = emu.Read16(reference + slot_entry::kMeter);
  if ((emu.Ram32(emulated::kMeterPace) & 7) == 0) meter += 1;
  const uint32_t rate = emu.Read32(reference + slot_entry::kSpeed);
  meter -= (flags & kWatchedBit) ? (4 * rate) >> 6 : rate >> 6;
  emu.SetReg(18, meter);
  emu.Write16(reference + slot_entry::kMeter, meter);
  if (emu.Direct8(emulated::kPhaseCopy) != emu.Direct8(emulated::kPhaseByte)) return;
  emu.SetReg(17, first & 0x7FFF);
  emu.SetReg(18, meter & 0x7FFF);
  emu.SetReg(kListRegister, emu.Ram32(emulated::kMaskedList));
  emu.Call(addr::kPointListEmit, {0});
}

void RouteFlagWatch(PPCContext& ctx, uint8_t* base) {
  const uint32_t flag = uint32_t(ctx.r3);
  Emu emu(ctx, base);
  Watch(emu);
  emu.Finish(flag);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kNativeProcD, NativeProcD)
REX_GUEST_FUNCTION(addr::kRouteFlagWatch, RouteFlagWatch)

}  // namespace game::emu_native
