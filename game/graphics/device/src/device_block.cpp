// The device block's services: the call bracket and suspend mode, the device state bits around each
// hand-over, the layer's allocation callbacks, vertical-blank timing, the transient vertex rings and
// the background-colour word.

#include <atomic>

#include "device_internal.h"
#include "game/graphics/addresses.h"
#include "game/graphics/device_layout.h"
#include "game/services/addresses.h"
#include "guest/d3d9.h"
#include "guest/imports.h"
#include "rex/atomic_word.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/logging.h"

namespace game::graphics {

namespace internal {

namespace {

// The first call without a device says so; the flag lives with the layer's data, so a fresh memory
// (a new run, a new test) logs again.
void NoteNoDevice(uint8_t* base) {
  rex::AtomicByte noted(base, addr::kGlNoDeviceNoted);
  // The exchange returns the old value, so of several threads arriving together just one sees 0
  // and logs. Relaxed order is enough, since the byte publishes no other data.
  if (noted.Exchange(1, std::memory_order_relaxed) == 0) {
    rex::LogError("core", "GL-style layer: called without a device (its set-up failed or never ran); the call does "
                          "nothing on the device");
  }
}
}  // namespace

// Callers must test for 0 and leave the device alone. Only the active cell counts here: a device
// parked in the saved cell by suspend mode is not returned.
uint32_t DeviceForCall(uint8_t* base) {
  const uint32_t device = ActiveDevice(base);
  if (device == 0) NoteNoDevice(base);
  return device;
}

// Looks at both cells because, in suspend mode, the active one is 0 between bracketed calls
// although the layer still owns a device.
bool LayerHasDevice(uint8_t* base) {
  if (ActiveDevice(base) != 0 || SavedDevice(base) != 0) return true;
  NoteNoDevice(base);
  return false;
}

// The state-bits routine ignores the argument passed here and finds the device through the active
// cell. That cell must therefore still hold the device, and callers clear it only after this
// returns.
void HandDeviceOver(PPCContext& ctx, uint8_t* base, uint32_t device) {
  rex::CallGuest(ctx, base, addr::kDeviceStateBitsSet, {addr::kGlDeviceBlock});
  rex::CallGuest(ctx, base, guest::kD3DDevice_SetShaderGPRAllocation, {device, 0, 0, 0});
}

// Undoes HandDeviceOver in reverse order: the shader registers are split again, 48 + 80 = 128,
// before the state bits are cleared. The active cell must already hold the device, or the clearing
// finds none and does nothing.
void TakeDeviceBack(PPCContext& ctx, uint8_t* base, uint32_t device) {
  constexpr uint32_t kVertexShaderRegisters = 48, kPixelShaderRegisters = 80;
  rex::CallGuest(ctx, base, guest::kD3DDevice_SetShaderGPRAllocation,
                 {device, 0, kVertexShaderRegisters, kPixelShaderRegisters});
  rex::CallGuest(ctx, base, addr::kDeviceStateBitsClear, {addr::kGlDeviceBlock});
}

}  // namespace internal

namespace {

using internal::Arg;
using internal::Block;
using rex::Load32;
using rex::Load8;
using rex::Store32;
using rex::Store8;

int32_t Nesting(const uint8_t* base) { return int32_t(Load32(base, Block(device_block::kNesting))); }
void SetNesting(uint8_t* base, int32_t n) { Store32(base, Block(device_block::kNesting), uint32_t(n)); }
bool SuspendMode(const uint8_t* base) { return Load8(base, Block(device_block::kSuspendFlag)) != 0; }
void SetDevice(uint8_t* base, uint32_t offset, uint32_t device) { Store32(base, Block(offset), device); }

// Opens the bracket around a call. Only the outermost level resumes the device: a count going from
// 0 to 1 does the work, while 1 to 2 is just counted. The saved cell keeps its value, so the
// device is in both cells while the bracket is open.
void GlResumeForCall(PPCContext& ctx, uint8_t* base) {
  if (!SuspendMode(base)) return;
  const int32_t before = Nesting(base);
  SetNesting(base, before + 1);
  if (before != 0) return;
  const uint32_t device = internal::SavedDevice(base);
  SetDevice(base, device_block::kActiveDevice, device);
  rex::CallGuest(ctx, base, guest::kD3DDevice_Resume, {device});
  internal::TakeDeviceBack(ctx, base, device);
}

// Closes the bracket opened by GlResumeForCall, and must be paired with it. A count going from 2
// to 1 returns early; 1 to 0 hands the device over, suspends it and empties the active cell last,
// because the hand-over still reads it.
void GlSuspendAfterCall(PPCContext& ctx, uint8_t* base) {
  if (!SuspendMode(base)) return;
  const int32_t after = Nesting(base) - 1;
  SetNesting(base, after);
  if (after != 0) return;
  const uint32_t device = internal::ActiveDevice(base);
  internal::HandDeviceOver(ctx, base, device);
  rex::CallGuest(ctx, base, guest::kD3DDevice_Suspend, {device});
  SetDevice(base, device_block::kActiveDevice, 0);
}

// Moves the device from the active to the saved cell, after which it is usable only inside a
// resume and suspend bracket. A second call while the mode is on changes nothing.
void GlEnterSuspendMode(PPCContext& ctx, uint8_t* base) {
  if (SuspendMode(base)) return;
  const uint32_t device = internal::ActiveDevice(base);
  if (device == 0) {
    // Called only for its log note; the answer is not needed.
    internal::LayerHasDevice(base);
    return;
  }
  Store8(base, Block(device_block::kSuspendFlag), 1);
  // Starting from 0 makes the next GlResumeForCall the outermost one.
  SetNesting(base, 0);
  Store8(base, Block(device_block::kPresentSync), 0);
  rex::CallGuest(ctx, base, guest::kD3DDeviceFlagRoutine, {device, 0});
  internal::HandDeviceOver(ctx, base, device);
  rex::CallGuest(ctx, base, guest::kD3DDevice_Suspend, {device});
  // The move comes after the hand-over and the suspend, since the hand-over needs the active cell
  // filled.
  SetDevice(base, device_block::kSavedDevice, device);
  SetDevice(base, device_block::kActiveDevice, 0);
}

// Returns the device to the active cell for good. The nesting count is dropped rather than
// checked, and with the flag off both bracket calls become no-ops.
void GlLeaveSuspendMode(PPCContext& ctx, uint8_t* base) {
  if (!SuspendMode(base)) return;
  Store8(base, Block(device_block::kSuspendFlag), 0);
  SetNesting(base, 0);
  const uint32_t device = internal::SavedDevice(base);
  // Must precede TakeDeviceBack, whose clearing of the state bits looks the device up in this
  // cell.
  SetDevice(base, device_block::kActiveDevice, device);
  SetDevice(base, device_block::kSavedDevice, 0);
  rex::CallGuest(ctx, base, guest::kD3DDevice_Resume, {device});
  internal::TakeDeviceBack(ctx, base, device);
  Store8(base, Block(device_block::kPresentSync), 1);
  rex::CallGuest(ctx, base, guest::kD3DDeviceFlagRoutine, {device, 1});
}

// Bits 33-63 of the device's first state word and bits 53-63 of its second.
constexpr uint64_t kStateMaskA = ~((uint64_t(1) << 33) - 1);
// Bits are counted from the least significant, so this mask is 0xFFE0000000000000 and the one
// above is 0xFFFFFFFE00000000.
constexpr uint64_t kStateMaskB = ~((uint64_t(1) << 53) - 1);

// Sets or clears the masked bits in two adjacent 64-bit words and keeps the lower bits as they
// were. The registers are not read, so whatever the caller passes has no effect; without an active
// device it only leaves the log note.
template <bool Set>
void DeviceStateBits(PPCContext&, uint8_t* base) {
  const uint32_t device = internal::DeviceForCall(base);
  if (device == 0) return;
  const uint32_t a = device + guest::kD3DDeviceStateWordsOffset, b = a + 8;
  const uint64_t wa = rex::Load64(base, a), wb = rex::Load64(base, b);
  rex::Store64(base, a, Set ? wa | kStateMaskA : wa & ~kStateMaskA);
  rex::Store64(base, b, Set ? wb | kStateMaskB : wb & ~kStateMaskB);
}
void DeviceStateBitsSet(PPCContext& ctx, uint8_t* base) { DeviceStateBits<true>(ctx, base); }
void DeviceStateBitsClear(PPCContext& ctx, uint8_t* base) { DeviceStateBits<false>(ctx, base); }

// A zero argument keeps the callback already installed, so either one can be replaced alone.
void GlSetAllocHooks(PPCContext& ctx, uint8_t* base) {
  if (const uint32_t alloc = Arg(ctx, 0)) Store32(base, addr::kGlAllocCallbackCell, alloc);
  if (const uint32_t free = Arg(ctx, 1)) Store32(base, addr::kGlFreeCallbackCell, free);
}

// The allocation's own registers go to the callback unchanged.
void GlAllocHook(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, Load32(base, addr::kGlAllocCallbackCell));
}

void GlFreeHook(PPCContext& ctx, uint8_t* base) {
  // Freeing null is a no-op, as with the C library's free, and the callback is not called.
  if (Arg(ctx, 0) == 0) return;
  rex::CallGuest(ctx, base, Load32(base, addr::kGlFreeCallbackCell), {Arg(ctx, 0)});
}

// Runs in the platform's vertical-blank interrupt while the rendering thread may read the difference:
// each word is one atomic store.
void GlFrameTimingCallback(PPCContext& ctx, uint8_t* base) {
  rex::AtomicWord32 last(base, Block(device_block::kTimingLast)), previous(base, Block(device_block::kTimingPrevious)),
      difference(base, Block(device_block::kTimingDifference));
  const uint32_t before = last.Load(std::memory_order_relaxed);
  // The old reading moves to the previous word before the new one replaces it.
  previous.Store(before, std::memory_order_relaxed);
  const uint32_t now = uint32_t(rex::CallGuest(ctx, base, services::addr::kElapsedMicroseconds));
  last.Store(now, std::memory_order_relaxed);
  // The difference is 0 on the first tick, when there is no earlier reading, and when the 32-bit
  // microsecond count has wrapped, about every 71 minutes. For example, 1000 then 17667 gives
  // 16667, but 0xFFFFFF00 then 0x100 gives 0.
  difference.Store(before != 0 && now > before ? now - before : 0, std::memory_order_relaxed);
}

void GlFrameDelta(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = Arg(ctx, 0);
  // Loaded once, so the value tested is the value stored even if the interrupt changes the word in
  // between. Reading does not use it up: a second call before the next tick gets the same
  // interval.
  const uint32_t difference = rex::AtomicWord32(base, Block(device_block::kTimingDifference)).Load(std::memory_order_relaxed);
  // On a 0 answer the caller's word is left untouched.
  if (out == 0 || difference == 0) {
    ctx.r3 = 0;
    return;
  }
  Store32(base, out, difference);
  ctx.r3 = 1;
}

// (size, offset out or 0) -> the space, or 0 (see TransientVertexAlloc).
void GlTransientVertexAlloc(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = Arg(ctx, 1);
  uint32_t offset = 0;
  const uint32_t space = TransientVertexAlloc(base, Arg(ctx, 0), &offset);
  // The offset is written only on success, so a failed request leaves the caller's variable as it
  // was.
  if (space != 0 && out != 0) Store32(base, out, offset);
  ctx.r3 = space;
}

void SharedWordSet(PPCContext& ctx, uint8_t* base) { Store32(base, addr::kBackgroundColorWord, Arg(ctx, 0)); }

// The word comes back through the address in the first argument, not in r3, so the caller must
// pass a valid address.
void SharedWordGet(PPCContext& ctx, uint8_t* base) {
  Store32(base, Arg(ctx, 0), Load32(base, addr::kBackgroundColorWord));
}

}  // namespace

// These entries tie guest addresses to the host functions. HandDeviceOver and TakeDeviceBack also
// go through them, calling the state-bits routines by address.
REX_GUEST_FUNCTION(addr::kGlResumeForCall, GlResumeForCall)
REX_GUEST_FUNCTION(addr::kGlSuspendAfterCall, GlSuspendAfterCall)
REX_GUEST_FUNCTION(addr::kGlEnterSuspendMode, GlEnterSuspendMode)
REX_GUEST_FUNCTION(addr::kGlLeaveSuspendMode, GlLeaveSuspendMode)
REX_GUEST_FUNCTION(addr::kDeviceStateBitsSet, DeviceStateBitsSet)
REX_GUEST_FUNCTION(addr::kDeviceStateBitsClear, DeviceStateBitsClear)
REX_GUEST_FUNCTION(addr::kGlSetAllocHooks, GlSetAllocHooks)
REX_GUEST_FUNCTION(addr::kGlAllocHook, GlAllocHook)
REX_GUEST_FUNCTION(addr::kGlFreeHook, GlFreeHook)
REX_GUEST_FUNCTION(addr::kGlFrameTimingCallback, GlFrameTimingCallback)
REX_GUEST_FUNCTION(addr::kGlFrameDelta, GlFrameDelta)
REX_GUEST_FUNCTION(addr::kGlTransientVertexAlloc, GlTransientVertexAlloc)
REX_GUEST_FUNCTION(addr::kSharedWordSet, SharedWordSet)
REX_GUEST_FUNCTION(addr::kSharedWordGet, SharedWordGet)

}  // namespace game::graphics
