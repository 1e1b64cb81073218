// Lane mode of the path following: the choice of a lateral target across the path (from the
// reference entry and the entries close by) and the lateral move towards it, which also works out
// the point across the current route node that the entry steers at.
#include <algorithm>

#include "game/emu_native/addresses.h"
#include "native_internal.h"
#include "rex/function_table.h"

namespace game::emu_native {
namespace {

constexpr uint32_t kEntryRegister = 29;
constexpr uint32_t kReferenceRegister = 25;
constexpr uint32_t kNextNodeRegister = 16;

// Lateral positions count 256 to a column: the high byte is the column and the low byte the share
// of the way to the next, so 0x700 is column 7 exactly.
constexpr int32_t kLateralMax = 0x700;
// Written with each new target. LateralMoveStep halves its step while the countdown is above this
// value, and Choose puts the node's default target back only at or below it.
constexpr uint32_t kLaneCountdownStart = 224;
constexpr uint32_t kDistanceCommand = 67;
// Distances compared as the bit patterns of non-negative singles: 10.0, 6.0 and 20.0.
constexpr int32_t kFollowDistance = 0x41200000;
constexpr int32_t kShadowDistance = 0x40C00000;
constexpr int32_t kCloseDistance = 0x41A00000;
constexpr uint32_t kChoiceEnabled = 0x100;
constexpr uint32_t kRuleFollowReference = 0x80;
constexpr uint32_t kRuleMask = 0x40;
constexpr uint32_t kMinimumSpeed = 100;
constexpr uint32_t kLaneSwitchLimit = 16;
constexpr int32_t kSideReach = 0x200;

int32_t Signed16(uint32_t v) { return int32_t(SignExtend16(v)); }

// Uses x and z only, so height does not count. The result stays a bit pattern, since for
// non-negative singles integer order equals numeric order.
int32_t Distance(Emu& emu, uint32_t entry, uint32_t other) {
  emu.Command(kDistanceCommand);
  emu.Param(emu.Read32(entry + slot_entry::kX));
  emu.Param(emu.Read32(entry + slot_entry::kZ));
  emu.Param(emu.Read32(other + slot_entry::kX));
  emu.Param(emu.Read32(other + slot_entry::kZ));
  const int32_t distance = int32_t(emu.Result());
  emu.EndCommand();
  return distance;
}

// Stores the target unclamped, so callers pass a position already on the path; computed ones go
// through StoreTarget.
void SetTarget(Emu& emu, uint32_t entry, uint32_t target) {
  emu.Write16(entry + slot_entry::kLateralTarget, target);
  emu.Write16(entry + slot_entry::kLaneCountdown, kLaneCountdownStart);
}

// A target clamped across the path; register 30 serves the clamp as scratch.
void StoreTarget(Emu& emu, uint32_t entry, int32_t target) {
  emu.SetReg(Emu::kMarkerRegister, 0);
  // The clamp works on the signed value before the cut to 16 bits: -0x100 becomes 0 instead of
  // wrapping to 0xFF00.
  SetTarget(emu, entry, uint32_t(std::clamp(target, 0, kLateralMax)));
}

// Beside a lateral position: two columns further in, or back near the low side from the far edge.
int32_t Beside(int32_t position) { return position > 0x380 ? 0x180 : position + 0x200; }

// Keeps beside a close entry O, unless it runs more than 0x200 to either side.
void SideRule(Emu& emu, uint32_t entry, uint32_t other) {
  // With mine at 0x200 and the other at 0x300 the gap is 0x100, so the target becomes 0x500. A gap
  // of exactly 0x200 still counts.
  const uint32_t mine = emu.Read16(entry + slot_entry::kRouteOffset);
  const int32_t apart = int32_t(emu.Read16(other + slot_entry::kRouteOffset) - mine);
  if (apart < -kSideReach || apart > kSideReach) return;
  StoreTarget(emu, entry, Beside(int32_t(emu.Read16(other + slot_entry::kRouteOffset))));
  emu.Write32(entry + slot_entry::kShadowed, other);
}

// The remembered entry goes first: while it is nearer than 6.0 the next in the group is not looked
// at, even if SideRule then changes nothing. From 6.0 on it is forgotten, and the next in the
// group is tested against the wider 20.0.
void CloseEntries(Emu& emu, uint32_t entry) {
  const uint32_t shadowed = emu.Read32(entry + slot_entry::kShadowed);
  if (shadowed != 0) {
    if (Distance(emu, entry, shadowed) < kShadowDistance) return SideRule(emu, entry, shadowed);
    emu.Write32(entry + slot_entry::kShadowed, 0);
  }
  const uint32_t next = emu.Read32(entry + slot_entry::kNextInGroup);
  if (Distance(emu, entry, next) >= kCloseDistance) return;
  SideRule(emu, entry, next);
}

void Choose(Emu& emu, uint32_t entry) {
  const uint32_t reference = emu.Reg(kReferenceRegister);
  // An entry that is itself the reference has nothing to choose against.
  if (emu.Read8(reference + slot_entry::kSlotIndex) == emu.Read8(entry + slot_entry::kSlotIndex)) return;
  if (emu.Read32(entry + slot_entry::kSpeed) <= kMinimumSpeed) return;
  // The node's default is stored first as a fallback. Returns below that set no target leave it
  // standing, and the countdown is not restarted.
  if (emu.Read16(entry + slot_entry::kLaneCountdown) <= kLaneCountdownStart) {
    const uint32_t node = emu.Reg(kNextNodeRegister);
    emu.Write16(entry + slot_entry::kLateralTarget, emu.Read16(node + path_node::kDefaultLateral));
  }
  if (emu.Read8(emulated::kLaneSwitchByte) > kLaneSwitchLimit) return;
  const uint32_t flags = emu.Read32(entry + slot_entry::kFlags);
  if (!(flags & kChoiceEnabled)) return;

  // Spacing in columns from the reference at a. With k = 1 and a = 0x300, an entry on the higher
  // side aims at 0x500, any other at 0x200; k = 0 keeps the fallback.
  if (emu.Read8(entry + slot_entry::kSpacingRule) == 0) {
    const int32_t k = Signed16(emu.Read16(entry + slot_entry::kLateralSpacing));
    if (k == 0) return;
    const int32_t a = Signed16(emu.Read16(reference + slot_entry::kRouteOffset));
    const int32_t b = Signed16(emu.Read16(entry + slot_entry::kRouteOffset));
    return StoreTarget(emu, entry, a < b ? a + 256 * k + 256 : a - 256 * k);
  }
  // If the reference is at least as fast, the entry's own position becomes its target and it holds
  // its line; otherwise it goes by the close entries.
  if (flags & kRuleFollowReference) {
    if (int32_t(emu.Read32(reference + slot_entry::kSpeed)) >= int32_t(emu.Read32(entry + slot_entry::kSpeed))) {
      return SetTarget(emu, entry, emu.Read16(entry + slot_entry::kRouteOffset));
    }
    return CloseEntries(emu, entry);
  }
  if (flags & kRuleMask) {
    const uint32_t g = emu.Read16(reference + slot_entry::kRouteOffset);
    const uint32_t j = (g >> 8) & 63;
    // The mask has 32 bits, so a column of 32 or more selects none; shifting by that much would be
    // undefined.
    const uint32_t bit = j < 32 ? 1u << j : 0;
    if (emu.Read32(emulated::kLaneRuleMask) & bit) return StoreTarget(emu, entry, Beside(int32_t(g)));
    const int32_t b = Signed16(emu.Read16(entry + slot_entry::kRouteOffset));
    // Moves away from the reference: g = 0x400 and b = 0x300 give 0x100, g = 0x200 and b = 0x300
    // give 0x400. StoreTarget clamps what leaves the path.
    return StoreTarget(emu, entry, int32_t(g) > b ? b - 0x200 : int32_t(g) + 0x200);
  }
  const uint32_t next = emu.Read32(entry + slot_entry::kNextInGroup);
  if (int32_t(emu.Read32(next + slot_entry::kSpeed)) >= int32_t(emu.Read32(entry + slot_entry::kSpeed))) {
    // A next entry that is at least as fast is followed in its own line, up to and including 10.0;
    // farther off, the target stays as it is.
    if (Distance(emu, entry, next) > kFollowDistance) return;
    return SetTarget(emu, entry, emu.Read16(next + slot_entry::kRouteOffset));
  }
  CloseEntries(emu, entry);
}

// Choose returns from many places; wrapping it lets Finish run after each of them.
void LateralTargetChoice(PPCContext& ctx, uint8_t* base) {
  const uint32_t flag = uint32_t(ctx.r3);
  Emu emu(ctx, base);
  Choose(emu, emu.Reg(kEntryRegister));
  emu.Finish(flag);
}

// ---- The lateral move ----

constexpr int32_t kVelocityMax = 16;
constexpr uint32_t kPointRegisters[3] = {17, 18, 21};  // x, z, y
constexpr uint32_t kPointOffsets[3] = {route_column::kX, route_column::kZ, route_column::kY};

// Moves the route offset one step towards the target, then works out the point between the two
// columns around the new position.
void LateralMoveStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t flag = uint32_t(ctx.r3);
  Emu emu(ctx, base);
  const uint32_t entry = emu.Reg(kEntryRegister);
  const uint32_t node = emu.Ram32(emulated::kRouteNodes) + route_node::kSize * emu.Read16(entry + slot_entry::kRouteNode);
  const int32_t lo = int32_t(SignExtend8(emu.Read8(node + route_node::kLowColumn)));
  const int32_t hi = int32_t(SignExtend8(emu.Read8(node + route_node::kHighColumn)));

  const int32_t diff =
      Signed16(emu.Read16(entry + slot_entry::kLateralTarget)) - Signed16(emu.Read16(entry + slot_entry::kRouteOffset));
  int32_t velocity = Signed16(emu.Read16(entry + slot_entry::kLateralVelocity));
  int32_t step;
  // Velocity changes by one a call, up to 16 either way, and survives a change of direction, so a
  // reversal first slows down. From rest with 0x100 to go and no halving, 16 calls cover 136,
  // seven more cover 112 and the 24th lands on the last 8.
  if (diff <= -kVelocityMax) {
    if (velocity > -kVelocityMax) --velocity;
    step = velocity;
  } else if (diff >= kVelocityMax) {
    if (velocity < kVelocityMax) ++velocity;
    step = velocity;
  } else {
    velocity = 0;
    step = diff;  // lands on the target
  }
  emu.Write16(entry + slot_entry::kLateralVelocity, uint32_t(velocity));
  // Only the step is halved; the stored velocity keeps building up. The shift rounds down, so -1
  // stays -1 while 1 becomes 0.
  if (Signed16(emu.Read16(entry + slot_entry::kLaneCountdown)) > int32_t(kLaneCountdownStart)) step >>= 1;
  const int32_t position = std::clamp(Signed16(emu.Read16(entry + slot_entry::kRouteOffset)) + step, 0, kLateralMax);
  emu.Write16(entry + slot_entry::kRouteOffset, uint32_t(position));

  // Position 0x340 lies between columns 3 and 4 and takes weight 0x40 of the table.
  const uint32_t weight = emu.Read32(emulated::kLateralWeights + 4 * uint32_t(position & 0xFF));
  // Keeps both columns within the node's own range; at an edge, near and far can be the same
  // column. Unlike std::clamp, this stays defined when lo is above hi.
  const auto limit = [&](int32_t column) { return column < lo ? lo : column > hi ? hi : column; };
  const int32_t column = position >> 8;
  const uint32_t far = node + route_node::kColumns + route_column::kSize * uint32_t(limit(column + 1));
  const uint32_t near = node + route_node::kColumns + route_column::kSize * uint32_t(limit(column));
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t offset = kPointOffsets[i];
    // The order far, near, weight, near is fixed, and the result is read before the next
    // coordinate starts.
    emu.Issue(36, {emu.Read32(far + offset)});
    emu.Issue(39, {emu.Read32(near + offset)});
    emu.Issue(40, {weight});
    emu.Issue(38, {emu.Read32(near + offset)});
    emu.Command(37);
    emu.SetReg(kPointRegisters[i], emu.Result());
    emu.EndCommand();
  }
  // These three come from the far column alone, without weighting.
  emu.SetReg(19, SignExtend16(emu.Read16(far + route_column::kValueA)));
  emu.SetReg(20, SignExtend16(emu.Read16(far + route_column::kValueB)));
  emu.SetReg(22, 4 * SignExtend16(emu.Read16(far + route_column::kDirection)));
  emu.Finish(flag);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kLateralTargetChoice, LateralTargetChoice)
REX_GUEST_FUNCTION(addr::kLateralMoveStep, LateralMoveStep)

}  // namespace game::emu_native
