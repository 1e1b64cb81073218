// The hook table: installing hook words over the emulated program at start-up, and dispatching a
// hook word's slot to the native handler the hook list names.
//
// The hook list is data of the game image and is checked before it is trusted: installation stops at
// the slot table's 1000 entries, skips an address whose 8 bytes do not lie in program memory or that
// an earlier entry already hooked, and runs once per loaded program (a second run would save hook
// words as displaced instructions). Dispatch reaches only slots below 372 that installation patched,
// and only a handler word that names a registered function.
#include <vector>

#include "game/cpu/addresses.h"
#include "game/cpu/cpu_layout.h"
#include "game/emu_hooks/addresses.h"
#include "game/emu_hooks/hook_layout.h"
#include "game/machine/addresses.h"
#include "hook_table_internal.h"
#include "rex/function_table.h"
#include "rex/guest_range.h"
#include "rex/logging.h"

namespace game::emu_hooks {

uint32_t HookSlotLength(const uint8_t* base, uint32_t slot) {
  if (slot >= kHookSlotCount) return 4;
  const uint32_t at = addr::kHookSlotTable + kHookSlotSize * slot;
  if (rex::Load8(base, at + 3) < 0x80) return 4;
  const uint32_t form = (rex::Load8(base, at + 1) >> 2) & 0xF;
  return form == 5 || form >= 12 ? 8 : 4;
}

uint32_t RunDisplaced(PPCContext& ctx, uint8_t* base, uint32_t slot) {
  if (slot >= kHookSlotCount) return 4;
  return uint32_t(rex::CallGuest(ctx, base, cpu::addr::kExecuteInstructionAt, {addr::kHookSlotTable + kHookSlotSize * slot}));
}

namespace {

// The data window's records must not overlap: the installed-slot bytes cover every stored slot.
static_assert(addr::kRandomRingPosition + 4 <= addr::kHookSlotInstalled);
static_assert(addr::kHookSlotInstalled + kHookSlotCount <= addr::kParamSummaryScratch);
static_assert(addr::kHookImageDataHeader + 4 * hook_data::kWords <= addr::kImageDataBlock);

uint32_t HookList(const uint8_t* base) { return rex::Load32(base, addr::kImageDataHeader + 4 * image_data::kHookList); }

void InstallHooks(PPCContext& ctx, uint8_t* base) {
  if (rex::Load32(base, addr::kHooksInstalledWord) != 0) {
    rex::LogWarn("core", "hooks: the hooks of this program are installed already; the list is not applied again");
    return;
  }
  rex::Store32(base, addr::kHooksInstalledWord, 1);
  const uint32_t program = uint32_t(rex::CallGuest(ctx, base, machine::addr::kProgramMemoryBase));
  const uint32_t list = HookList(base);
  std::vector<bool> hooked(cpu::kProgramSize);
  uint32_t n = 0;
  for (;; ++n) {
    const uint32_t entry = list + hook_entry::kSize * n;
    // The address word ends the list; an entry that goes on needs its handler word too.
    const bool readable = rex::GuestRangeAccessible(entry, 4);
    const uint32_t target = readable ? rex::Load32(base, entry + hook_entry::kAddress) : 0;
    if (readable && target == 0) break;
    if (!readable || !rex::GuestRangeAccessible(entry, hook_entry::kSize)) {
      rex::LogError("core", "hooks: hook list entry {} at {:08X} lies outside guest memory; the list ends there", n, entry);
      break;
    }
    if (n == kHookSlotCount) {
      rex::LogError("core", "hooks: the hook list holds more than {} entries; the rest are not installed", kHookSlotCount);
      break;
    }
    if (target > cpu::kProgramSize - kHookSlotSize) {
      rex::LogError("core", "hooks: hook {} at {:06X} passes the end of program memory; it is not installed", n, target);
      continue;
    }
    if (hooked[target]) {
      rex::LogError("core", "hooks: hook {} repeats address {:06X}; it is not installed", n, target);
      continue;
    }
    hooked[target] = true;
    const uint32_t slot = addr::kHookSlotTable + kHookSlotSize * n;
    for (uint32_t b = 0; b < kHookSlotSize; ++b) rex::Store8(base, slot + b, rex::Load8(base, program + target + b));
    const uint32_t word = HookWord(n);
    for (uint32_t b = 0; b < 4; ++b) rex::Store8(base, program + target + b, uint8_t(word >> (8 * b)));
    rex::Store8(base, addr::kHookSlotInstalled + n, 1);
  }
}

// (slot) -> the byte count the handler returned, or 4 when nothing runs.
void RunNativeHook(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = uint32_t(ctx.r3);
  if (slot >= kHookDispatchSlots || rex::Load8(base, addr::kHookSlotInstalled + slot) == 0) [[unlikely]] {
    ctx.r3 = 4;
    return;
  }
  const uint32_t handler = rex::Load32(base, HookList(base) + hook_entry::kSize * slot + hook_entry::kHandler);
  if (!rex::runtime::CurrentDispatcher()->Lookup(handler)) [[unlikely]] {
    // Refused from now on without a further note.
    rex::LogError("core", "hooks: hook {} names no function ({:08X}); it runs as a 4-byte no-op", slot, handler);
    rex::Store8(base, addr::kHookSlotInstalled + slot, 0);
    ctx.r3 = 4;
    return;
  }
  ctx.r3 = uint32_t(rex::CallGuest(ctx, base, handler, {slot}));
}

void HookSlotInstructionLength(PPCContext& ctx, uint8_t* base) { ctx.r3 = HookSlotLength(base, uint32_t(ctx.r3)); }
void HookCapturedValue(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::Load32(base, addr::kHookCaptureA); }
void HookCapturedValueB(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::Load32(base, addr::kHookCaptureB); }

}  // namespace

REX_GUEST_FUNCTION(addr::kInstallHooks, InstallHooks)
REX_GUEST_FUNCTION(addr::kRunNativeHook, RunNativeHook)
REX_GUEST_FUNCTION(addr::kHookSlotInstructionLength, HookSlotInstructionLength)
REX_GUEST_FUNCTION(addr::kHookCapturedValue, HookCapturedValue)
REX_GUEST_FUNCTION(addr::kHookCapturedValueB, HookCapturedValueB)

}  // namespace game::emu_hooks
