// Rewind browse control and queries: opening and closing a browse through the ring, single step
// requests that the next machine frame applies, settling the ring after a browse (a committed rewind
// or a return to the present), and what the pause controller, the hooks and the input ports ask.

#include "bridges_internal.h"
#include "game/bridges/addresses.h"
#include "game/bridges/bridges_layout.h"
#include "game/emu_hooks/addresses.h"
#include "rewind_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::bridges {
namespace {

using rex::Load32;
using rex::Load8;
using rex::Store32;
using rex::Store8;
constexpr auto State = RewindStateField;
constexpr auto Ring = RewindRingField;
constexpr uint32_t kSlots = rewind_ring::kSlots;

uint8_t Allowance(uint8_t* base) { return Load8(base, State(rewind_state::kAllowance)); }

// RewindIsBrowsing () -> the browsing byte
void RewindIsBrowsing(PPCContext& ctx, uint8_t* base) { ctx.r3 = Load8(base, State(rewind_state::kBrowsing)); }

// RewindUnlimited () -> 1 at an allowance of 20 or more
void RewindUnlimited(PPCContext& ctx, uint8_t* base) { ctx.r3 = Allowance(base) >= rewind_state::kUnlimited ? 1 : 0; }

// RewindAllowanceShown () -> the allowance, less the one a browse away from the present would use
void RewindAllowanceShown(PPCContext& ctx, uint8_t* base) {
  const uint8_t a = Allowance(base);
  const bool limited = a != 0 && a < rewind_state::kUnlimited;
  ctx.r3 = limited && Load32(base, Ring(rewind_ring::kDistance)) != 0 ? a - 1 : a;
}

// BridgeTestPhase22Ready () -> 1 in phase 22 of mode 0 while the emulated program does not hold the
// ring and the run has rewinds left
bool Phase22Ready(PPCContext& ctx, uint8_t* base) {
  const uint32_t ram = uint32_t(rex::CallGuest(ctx, base, addr::kWorkRamBase));
  if (Load8(base, ram + (emu::kPhase - emu::kWorkRamStart)) != 22) return false;
  if (rex::CallGuest(ctx, base, emu_hooks::addr::kModeIsZero) == 0) return false;
  if (AccessorRead(ctx, base, emu::kRewindHold, 4) != 0) return false;
  return Allowance(base) != 0;
}
void BridgeTestPhase22Ready(PPCContext& ctx, uint8_t* base) { ctx.r3 = Phase22Ready(ctx, base) ? 1 : 0; }

// RewindAvailable () -> 1 when a browse may begin: ready, with a completed slot behind
void RewindAvailable(PPCContext& ctx, uint8_t* base) {
  const bool ready = rex::CallGuest(ctx, base, addr::kBridgeTestPhase22Ready) != 0;
  ctx.r3 = ready && Load32(base, Ring(rewind_ring::kCount)) != 0 ? 1 : 0;
}

// RewindBrowseBegin (): when the ring advanced at the end of the last machine frame (the position
// moved, across the wrap from 119 to 0 as well), the newest slot holds no capture of this turn yet,
// so the browse starts one slot back.
void RewindBrowseBegin(PPCContext&, uint8_t* base) {
  Store8(base, State(rewind_state::kBrowsing), 1);
  RewindClearStepRequests(base);
  const uint32_t position = Load32(base, Ring(rewind_ring::kPosition));
  if (position == Load32(base, Ring(rewind_ring::kLastPosition))) return;
  Store8(base, Ring(rewind_ring::kSteppedBack), 1);
  Store32(base, Ring(rewind_ring::kCount), Load32(base, Ring(rewind_ring::kCount)) - 1);
  Store32(base, Ring(rewind_ring::kPosition), (position + kSlots - 1) % kSlots);
}

// RewindRequestStepBack () -> 1 when a step is pending or now requested
void RewindRequestStepBack(PPCContext& ctx, uint8_t* base) {
  if (RewindStepRequested(base)) {
    ctx.r3 = 1;
    return;
  }
  ctx.r3 = 0;
  if (!RewindBrowsing(base)) return;
  if (Load32(base, Ring(rewind_ring::kDistance)) + 1 <= Load32(base, Ring(rewind_ring::kCount))) {
    Store8(base, State(rewind_state::kStepBack), 1);
    ctx.r3 = 1;
  }
}

// RewindRequestStepForward () -> 1 when a step is pending or now requested
void RewindRequestStepForward(PPCContext& ctx, uint8_t* base) {
  if (RewindStepRequested(base)) {
    ctx.r3 = 1;
    return;
  }
  ctx.r3 = 0;
  if (!RewindBrowsing(base)) return;
  if (Load32(base, Ring(rewind_ring::kDistance)) != 0) {
    Store8(base, State(rewind_state::kStepForward), 1);
    ctx.r3 = 1;
  }
}

// RewindAtLatest () -> 1 at the newest snapshot or stepping to it
void RewindAtLatest(PPCContext& ctx, uint8_t* base) {
  const uint32_t distance = Load32(base, Ring(rewind_ring::kDistance));
  ctx.r3 = distance == 0 || (Load8(base, State(rewind_state::kStepForward)) != 0 && distance == 1) ? 1 : 0;
}

// RewindRingSettle (ring) -> 1 when nothing was committed, 0 after a committed rewind
void RewindRingSettle(PPCContext& ctx, uint8_t* base) {
  const uint32_t ring = uint32_t(ctx.r3);
  const uint32_t distance = Load32(base, ring + rewind_ring::kDistance);
  const uint32_t position = Load32(base, ring + rewind_ring::kPosition);
  const uint32_t count = Load32(base, ring + rewind_ring::kCount);
  if (distance == 0) {
    // Back to the present: undo the step the browse began with.
    if (Load8(base, ring + rewind_ring::kSteppedBack) != 0) {
      if (count + 1 < kSlots) Store32(base, ring + rewind_ring::kCount, count + 1);
      Store32(base, ring + rewind_ring::kPosition, NextRingPosition(position));
    }
    Store8(base, ring + rewind_ring::kSteppedBack, 0);
    ctx.r3 = 1;
    return;
  }
  // The snapshot at the distance becomes the newest completed slot; captures go on after it.
  const uint32_t settled = (position - distance + kSlots + 1) % kSlots;
  Store32(base, ring + rewind_ring::kDistance, 0);
  Store32(base, ring + rewind_ring::kCount, count - distance + 1);
  Store32(base, ring + rewind_ring::kLastPosition, settled);
  Store32(base, ring + rewind_ring::kPosition, settled);
  Store8(base, ring + rewind_ring::kSteppedBack, 0);
  ctx.r3 = 0;
}

// RewindBrowseEnd (): a committed rewind uses one of a limited allowance
void RewindBrowseEnd(PPCContext& ctx, uint8_t* base) {
  Store8(base, State(rewind_state::kBrowsing), 0);
  RewindClearStepRequests(base);
  const uint32_t settled = uint32_t(rex::CallGuest(ctx, base, addr::kRewindRingSettle, {addr::kRewindRing}));
  const uint8_t a = Allowance(base);
  if (settled == 0 && a >= 1 && a < rewind_state::kUnlimited) Store8(base, State(rewind_state::kAllowance), uint8_t(a - 1));
}

// RewindRingClear (): empties the ring and drops pending steps; browsing, counts and buffers stay
void RewindRingClear(PPCContext&, uint8_t* base) {
  EmptyRing(base, addr::kRewindRing);
  RewindClearStepRequests(base);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kRewindIsBrowsing, RewindIsBrowsing)
REX_GUEST_FUNCTION(addr::kRewindUnlimited, RewindUnlimited)
REX_GUEST_FUNCTION(addr::kRewindAllowanceShown, RewindAllowanceShown)
REX_GUEST_FUNCTION(addr::kBridgeTestPhase22Ready, BridgeTestPhase22Ready)
REX_GUEST_FUNCTION(addr::kRewindAvailable, RewindAvailable)
REX_GUEST_FUNCTION(addr::kRewindBrowseBegin, RewindBrowseBegin)
REX_GUEST_FUNCTION(addr::kRewindRequestStepBack, RewindRequestStepBack)
REX_GUEST_FUNCTION(addr::kRewindRequestStepForward, RewindRequestStepForward)
REX_GUEST_FUNCTION(addr::kRewindAtLatest, RewindAtLatest)
REX_GUEST_FUNCTION(addr::kRewindBrowseEnd, RewindBrowseEnd)
REX_GUEST_FUNCTION(addr::kRewindRingSettle, RewindRingSettle)
REX_GUEST_FUNCTION(addr::kRewindRingClear, RewindRingClear)

}  // namespace game::bridges
