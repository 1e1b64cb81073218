// The contact pass: the per-call refresh of the object records (cool-down, flags, movement, the
// group array, unwrapped route positions and neighbour counts) and the budgeted scan that hands the
// candidate pairs to the contact test.
#include "contact_internal.h"
#include "game/bridges/addresses.h"
#include "game/emu_native/addresses.h"
#include "rex/function_table.h"
#include "rex/trap.h"

namespace game::emu_native {
namespace {

// Budgets and costs share one unit. A partner that reaches the pair test costs 10 plus the 150 or
// 300 it returns, so one entry with three resolved pairs uses 5 + 3 * 310 = 935 of 1000. The
// remaining 65 still admit another pair, because the budget is tested before the work and may end
// below zero.
constexpr int32_t kBudgetSingle = 1000;
constexpr int32_t kBudgetLinked = 5000;
constexpr int32_t kEntryCost = 5;
constexpr int32_t kPartnerCost = 10;
constexpr uint32_t kReachParameter = 0x40A54413;  // 5.16456
constexpr uint32_t kHeightLimit = 0x3FD9999A;     // 1.7
constexpr uint32_t kSignBit = 0x80000000;
constexpr uint32_t kCostRegister = 19;

void ContactScan(PPCContext& ctx, uint8_t* base) {
  int32_t budget = int32_t(uint32_t(ctx.r3));
  Emu emu(ctx, base);
  const uint32_t c = emu.Reg(kRegWork);
  // The selected 16-byte row gives the order in which entries are visited, as signed offsets from
  // the base index.
  uint32_t tp = emulated::kPairOffsetRows + 16 * uint32_t(emu.Direct8(emulated::kPairRowSelect));
  const uint32_t own = emu.Direct8(emulated::kOwnSlot);
  const uint32_t n = emu.Read32(c + contact_work::kCount);
  for (uint32_t outer = LoopCount(n); outer > 0; --outer) {
    const uint32_t b = SignExtend8(emu.Read8(tp++));
    emu.ReadToRegister(kRegQ, c + contact_work::kBase);
    const uint32_t i = emu.Reg(kRegQ) + b;
    emu.ReadToRegister(kRegQ, c + contact_work::kEntries + 4 * i);
    const uint32_t q = emu.Reg(kRegQ);
    const uint32_t v = emu.Read16(q + slot_entry::kNeighbours);
    // An entry without neighbours is skipped before anything is charged.
    if (v == 0) continue;
    const uint32_t qx = emu.Read32(q + slot_entry::kX), qz = emu.Read32(q + slot_entry::kZ);
    // Issued once per entry: the query inside the partner loop is answered against this position
    // and reach.
    emu.Issue(64, {qx, qz, kReachParameter});
    emu.SetReg(kRegP, q);
    budget -= kEntryCost;
    for (uint32_t inner = LoopCount(v); inner > 0; --inner) {
      // Returning here ends the whole scan, so the entries later in the row get no test in this
      // pass.
      if (budget <= 0) return;
      emu.ReadToRegister(kRegP, emu.Reg(kRegP) + slot_entry::kNextInGroup);
      const uint32_t p = emu.Reg(kRegP);
      budget -= kPartnerCost;
      if (ModeIsFive(emu) && uint8_t(emu.Call(bridges::addr::kBridgeSlotPairUsable, {q, p})) == 0) continue;
      const uint32_t px = emu.Read32(p + slot_entry::kX), pz = emu.Read32(p + slot_entry::kZ);
      const uint32_t r = emu.Ask(65, {px, pz});
      emu.EndCommand();
      if (!(r & kSignBit)) continue;
      const float dy = emu.ReadFloat(q + slot_entry::kHeightOffset) - emu.ReadFloat(p + slot_entry::kHeightOffset);
      // Clearing the sign bit gives the absolute difference, and its bits compare as an integer in
      // the same order as the float. A difference of exactly the limit is accepted.
      if ((Bits(dy) & 0x7FFFFFFF) > kHeightLimit) continue;
      const auto swap = [&] {
        const uint32_t r24 = emu.Reg(kRegP);
        emu.SetReg(kRegP, emu.Reg(kRegQ));
        emu.SetReg(kRegQ, r24);
      };
      // The contact routines look for the own entry in Q alone, so it is moved there when it turns
      // up as the partner. The second swap is needed because the walk continues from register 24
      // and the remaining partners are paired with the same q.
      const bool own_partner = emu.Read8(p + slot_entry::kSlotIndex) == own;
      if (own_partner) swap();
      emu.Call(addr::kContactPairCheck, {0});
      if (own_partner) swap();
      budget -= int32_t(emu.Reg(kCostRegister));
    }
  }
}

// Clears the per-call flags of every entry of the table and marks them ungrouped.
void ResetEntries(Emu& emu) {
  emu.Write8(emu.Ram32(emulated::kOwnEntry) + slot_entry::kEdgeCode, 0xFF);
  uint32_t e = emu.Ram32(emulated::kEntryTable);
  const uint32_t count = emu.Ram32(emulated::kEntryCount);
  // The stride is taken from the first entry and used for the whole table.
  const uint32_t stride = emu.Read32(e + slot_entry::kStride);
  for (uint32_t k = LoopCount(count); k > 0; --k) {
    emu.Write32(e + slot_entry::kFlags, emu.Read32(e + slot_entry::kFlags) & slot_entry::kFlagsRefreshMask);
    emu.Write8(e + slot_entry::kGroupIndex, 0x7F);
    emu.Write8(e + slot_entry::kEdgeCode, 0xFF);
    e += stride;
  }
}

// The route position the group's positions unwrap against: half a route ahead of the head entry.
uint32_t ReferencePosition(Emu& emu, uint32_t d) {
  const uint32_t h0 = emu.Read16(emu.Ram32(emulated::kOwnEntry) + slot_entry::kRouteNode);
  // With the own entry at 90 on a route of 100, the reference is (90 + 50) % 100 = 40.
  const uint32_t x = h0 + (d >> 1);
  if (d == 0) {
    rex::ppc_trap(emu.ctx(), emu.base(), 0);
    return x;  // the quotient is 0
  }
  return x % d;
}

void GroupPass(Emu& emu, uint32_t c, uint32_t e, uint32_t n, uint32_t ref, uint32_t d) {
  uint32_t idx = emu.Read32(c + contact_work::kFirstIndex);
  uint32_t cursor = c + contact_work::kEntries;
  for (uint32_t k = LoopCount(n); k > 0; --k) {
    const uint32_t x = emu.Read32(e + slot_entry::kX), x0 = emu.Read32(e + slot_entry::kPreviousX);
    // The movement since the last pass must be taken before the previous position is overwritten.
    // ResolveSecondContact compares these movements with the contact depths.
    emu.WriteFloat(e + slot_entry::kMoveX, AsFloat(x) - AsFloat(x0));
    emu.Write32(e + slot_entry::kPreviousX, x);
    const uint32_t z = emu.Read32(e + slot_entry::kZ), z0 = emu.Read32(e + slot_entry::kPreviousZ);
    emu.WriteFloat(e + slot_entry::kMoveZ, AsFloat(z) - AsFloat(z0));
    emu.Write32(e + slot_entry::kPreviousZ, z);
    emu.Write8(e + slot_entry::kGroupIndex, idx++);
    const uint32_t p = emu.Read16(e + slot_entry::kRouteNode);
    // Positions below the reference are moved up by one route length so that the group does not
    // break at the wrap: with reference 40 and length 100, 90 stays 90 and 5 becomes 105.
    emu.Write16(e + slot_entry::kUnwrapped, int32_t(p) < int32_t(ref) ? p + d : p);
    emu.Write32(cursor, e);
    cursor += 4;
    e = emu.Read32(e + slot_entry::kNextInGroup);
  }
}

// Each entry's count of entries before it in the walk at the same unwrapped position, plus the run
// just before when that run lies exactly one position higher.
void NeighbourCounts(Emu& emu, uint32_t c) {
  const uint32_t n = emu.Read32(c + contact_work::kCount);
  // The walk starts from the last array slot, so the count must be at least 1 and GroupPass must
  // have filled the array.
  uint32_t e = emu.Read32(c + contact_work::kEntries - 4 + 4 * n);
  uint32_t cur = emu.Read16(e + slot_entry::kUnwrapped);
  uint32_t prev = cur - 1, run = 0, run_base = 0;
  // Twice the count lets the second half of the walk overwrite numbers that began in mid-run,
  // provided the links close into a ring of n entries.
  const uint32_t walk = 2 * emu.Read32(c + contact_work::kCount);
  for (uint32_t k = LoopCount(walk); k > 0; --k) {
    const uint32_t p = emu.Read16(e + slot_entry::kUnwrapped);
    if (p != cur) {
      // For positions 12, 12, 11, 9 the counts are 0, 1, 2, 0: the run at 12 carries over to 11,
      // but 9 is not adjacent to 11 and starts afresh.
      run_base = p == prev ? run : 0;
      run = 0;
      prev = p - 1;
      cur = p;
    }
    emu.Write16(e + slot_entry::kNeighbours, run + run_base);
    // A run as long as the group means that all of it shares one position; stopping here keeps the
    // counts below n.
    if (++run == n) break;
    e = emu.Read32(e + slot_entry::kNextSecond);
  }
}

void NativeProcA(PPCContext& ctx, uint8_t* base) {
  const uint32_t flag = uint32_t(ctx.r3);
  Emu emu(ctx, base);
  const uint32_t cooldown = emu.Ram32(emulated::kCooldown);
  // Counted down before the scan, so a cool-down of 1 set in the last pass has expired by the time
  // contacts are tested.
  if (cooldown != 0) emu.Poke32(emulated::kCooldown, cooldown - 1);
  const int32_t budget = emu.Direct8(emulated::kSlotCount) > 1 ? kBudgetLinked : kBudgetSingle;
  ResetEntries(emu);
  // The skip word leaves out the grouping and the scan, but the cool-down and the reset of the
  // entries have already taken place.
  if (emu.Ram32(emulated::kSkipWord) == 0) {
    const uint32_t c = emu.Reg(kRegWork);
    uint32_t e = emu.Ram32(emulated::kOwnEntry);
    const uint32_t m = emu.Read32(c + contact_work::kBase);
    // The group's first entry lies kBase links from the own entry, which puts the own entry at
    // index kBase for the scan's signed offsets.
    for (uint32_t k = LoopCount(m); k > 0; --k) e = emu.Read32(e + slot_entry::kNextSecond);
    const uint32_t d = emu.Ram32(emulated::kWrapLength);
    const uint32_t ref = ReferencePosition(emu, d);
    const uint32_t n = emu.Read32(c + contact_work::kCount);
    // An empty group has no entry to place, walk or scan.
    if (n != 0) {
      // The order is fixed: GroupPass writes the array and the unwrapped positions,
      // NeighbourCounts reads them, and the scan takes its partner counts from the result.
      GroupPass(emu, c, e, n, ref, d);
      NeighbourCounts(emu, c);
      emu.Call(addr::kContactScan, {uint32_t(budget)});
    }
  }
  emu.Finish(flag);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kNativeProcA, NativeProcA)
REX_GUEST_FUNCTION(addr::kContactScan, ContactScan)

}  // namespace game::emu_native
