// The contact follow-ups: the separation of the two entries along one contact's edge, the reaction
// choice with the route offsets, the impact grade and its effects, and the speed exchange.
#include "contact_internal.h"
#include "game/bridges/addresses.h"
#include "game/emu_native/addresses.h"
#include "guest/numeric.h"
#include "rex/function_table.h"

namespace game::emu_native {
namespace {

constexpr uint32_t kSignBit = 0x80000000;
// Command parameters and results are raw words, so these are the bit patterns of 1.0, -1.0 and
// 0.5.
constexpr uint32_t kOne = 0x3F800000;
constexpr uint32_t kMinusOne = 0xBF800000;
constexpr uint32_t kHalf = 0x3F000000;

// ---- Separation ----

// Axis one resolves a corner of P inside Q; axis two a corner of Q inside P, with the roles swapped.
void Separate(PPCContext& ctx, uint8_t* base, bool two) {
  const uint32_t flag = uint32_t(ctx.r3);
  Emu emu(ctx, base);
  const uint32_t p = emu.Reg(kRegP), q = emu.Reg(kRegQ), c = emu.Reg(kRegWork);
  const uint32_t angle = emu.Read32(c + (two ? contact_work::kQInPAngle : contact_work::kPInQAngle));
  const uint32_t depth = emu.Read32(c + (two ? contact_work::kQInPDepth : contact_work::kPInQDepth));
  constexpr uint32_t kScale = 16;
  // Register 16 first holds the table index and is then overwritten with the scale found there.
  // Mode five replaces that scale with 1.0, so the pair is separated by the full depth.
  emu.SetReg(kScale, emu.Direct8(emulated::kSeparationIndex));
  emu.ReadToRegister(kScale, emulated::kSeparationScaleTable + 4 * emu.Reg(kScale));
  if (ModeIsFive(emu)) emu.SetReg(kScale, kOne);
  const uint32_t m1 = emu.Ask(2, {emu.Reg(kScale), depth});
  // Each entry takes half of the scaled depth: at scale 1.0, a depth of 0.4 moves both by 0.2.
  const uint32_t m2 = emu.Ask(2, {kHalf, m1});
  const uint32_t x = emu.Ask(29, {angle, m2});
  const uint32_t z = emu.Ask(30, {angle, m2});
  emu.EndCommand();
  const auto add = [&](uint32_t at, uint32_t delta) { emu.WriteFloat(at, emu.ReadFloat(at) + AsFloat(delta)); };
  // m is the entry whose corner is inside and n the one whose edge it crossed. They receive the
  // same step with opposite signs; flipping the sign bit negates the float.
  const uint32_t m = two ? q : p, n = two ? p : q;
  add(m + slot_entry::kX, x ^ kSignBit);
  add(m + slot_entry::kZ, z);
  add(n + slot_entry::kX, x);
  add(n + slot_entry::kZ, z ^ kSignBit);
  if (ModeIsFive(emu)) emu.Call(bridges::addr::kBridgeLinkSlotPair, {m, n});
  // The entry whose edge was crossed gets the code and the other gets the opposite edge, so 0
  // pairs with 2 and 1 with 3. ImpactGrade and ContactSpeedExchange later read Q's copy, whichever
  // axis was resolved.
  const uint32_t d = emu.Read32(c + (two ? contact_work::kQInPCode : contact_work::kPInQCode));
  emu.Write8((two ? p : q) + slot_entry::kEdgeCode, d);
  emu.Write8((two ? q : p) + slot_entry::kEdgeCode, (d - 2) & 3);
  emu.Finish(flag);
}

void ContactSeparateAxisOne(PPCContext& ctx, uint8_t* base) { Separate(ctx, base, false); }
void ContactSeparateAxisTwo(PPCContext& ctx, uint8_t* base) { Separate(ctx, base, true); }

// ---- Reaction choice and route offset ----

constexpr uint32_t kRouteScale = 0xC2AA0000;  // -85.0
constexpr int32_t kRouteCentre = 0x400;
constexpr int32_t kRouteMax = 0x700;

// The node index is an unsigned halfword used without a range check, so the entry must already
// hold a valid one.
uint32_t RouteNode(Emu& emu, uint32_t entry) {
  return emu.Ram32(emulated::kRouteNodes) + route_node::kSize * emu.Read16(entry + slot_entry::kRouteNode);
}

void ObjectRouteOffsetUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t flag = uint32_t(ctx.r3);
  Emu emu(ctx, base);
  // Register 29 holds the entry to update here, not the work record as in the other contact
  // routines. ContactReactionSelect loads it before each call.
  const uint32_t o = emu.Reg(kRegWork);
  const uint32_t node = RouteNode(emu, o);
  constexpr uint32_t kCentre = route_node::kColumns + route_column::kSize * route_column::kCentre;
  const float rx = emu.ReadFloat(node + kCentre + route_column::kX);
  const float ox = emu.ReadFloat(o + slot_entry::kX);
  const float rz = emu.ReadFloat(node + kCentre + route_column::kZ);
  const float oz = emu.ReadFloat(o + slot_entry::kZ);
  const float dx = ox - rx, dz = oz - rz;
  // The stored direction is in units four times coarser than the angles the commands take: 0x1000
  // becomes 0x4000, a quarter turn.
  const uint32_t a = SignExtend16(emu.Read16(node + kCentre + route_column::kDirection)) * 4;
  const float c1 = AsFloat(emu.Ask(30, {a, Bits(dx)}));
  const float c2 = AsFloat(emu.Ask(29, {a, Bits(dz)}));
  emu.EndCommand();
  const float t = c1 + c2;
  const float w = AsFloat(emu.Ask(2, {kRouteScale, Bits(t)}));
  emu.EndCommand();
  // With t = 0 the offset is 0x400, the centre. With t = 10 it is 1024 - 850 = 174, and with t =
  // -10 it is 1874, which the clamp cuts to 0x700 (1792). The addition is unsigned so that an
  // extreme value wraps instead of overflowing a signed integer.
  int32_t v = int32_t(uint32_t(guest::TruncateToInt32(double(w))) + uint32_t(kRouteCentre));
  emu.SetReg(Emu::kMarkerRegister, uint32_t(kRouteMax));
  v = v < 0 ? 0 : v > kRouteMax ? kRouteMax : v;
  emu.EndCommand();
  emu.Write16(o + slot_entry::kRouteOffset, uint32_t(v));
  emu.Finish(flag);
}

void ContactReactionSelect(PPCContext& ctx, uint8_t* base) {
  const uint32_t flag = uint32_t(ctx.r3);
  Emu emu(ctx, base);
  const uint32_t p = emu.Reg(kRegP), q = emu.Reg(kRegQ);
  const uint32_t h = SignExtend16(emu.Read16(q + slot_entry::kDirection));
  const uint32_t qx = emu.Read32(q + slot_entry::kX), qz = emu.Read32(q + slot_entry::kZ);
  const uint32_t px = emu.Read32(p + slot_entry::kX), pz = emu.Read32(p + slot_entry::kZ);
  const uint32_t r = emu.Ask(15, {pz, qx, qz, px});
  emu.EndCommand();
  constexpr uint32_t kRelative = 19, kIndex = 23;
  emu.SetReg(kRelative, SignExtend16(r - h));
  // The starting index comes from memory and is kept when the node's side is zero; in that case
  // neither route offset is refreshed.
  emu.ReadToRegister(kIndex, emulated::kProgramWordZero);
  const int32_t side = int32_t(SignExtend16(emu.Read16(RouteNode(emu, q) + route_node::kSide)));
  // A negative side gives row 1 and a positive one row 2. Two more are added when Q's offset is
  // not above P's, so side -1 with offsets 0x300 for Q and 0x500 for P selects row 3. Equal
  // offsets also take the higher row.
  if (side != 0) {
    emu.SetReg(kIndex, side < 0 ? 1 : 2);
    // The work record's address has to be put back after the two updates, since the follow-ups
    // that run next expect it in register 29.
    const uint32_t saved = emu.Reg(kRegWork);
    emu.SetReg(kRegWork, p);
    emu.Call(addr::kObjectRouteOffsetUpdate, {0});
    emu.SetReg(kRegWork, q);
    emu.Call(addr::kObjectRouteOffsetUpdate, {0});
    emu.SetReg(kRegWork, saved);
    if (int16_t(emu.Read16(q + slot_entry::kRouteOffset)) <= int16_t(emu.Read16(p + slot_entry::kRouteOffset))) {
      emu.SetReg(kIndex, emu.Reg(kIndex) + 2);
    }
  }
  const uint32_t i = emu.Reg(kIndex);
  // A row is four bytes, with Q's value in the first halfword and P's in the second: row 3 is read
  // at offsets 12 and 14. Both tables are indexed by the same row, so the two reactions stay
  // matched.
  for (const auto& [table, field] : {std::pair{emulated::kReactionTableA, slot_entry::kReactionA}, std::pair{emulated::kReactionTableB, slot_entry::kReactionB}}) {
    const uint32_t for_q = emu.Read16(table + 4 * i), for_p = emu.Read16(table + 4 * i + 2);
    emu.Write8(q + field, for_q);
    emu.Write8(p + field, for_p);
  }
  emu.Finish(flag);
}

// ---- Impact ----

constexpr uint32_t kEffectValue = 0x20;
constexpr uint32_t kModerateMark = 0x10;
constexpr uint32_t kStrongMark = 0x1E;
constexpr uint32_t kImpactFlag = 0x10;
constexpr uint32_t kClearedByImpact = 0x04000000;

// A row holds four halfwords, one per class from 0 to 3; row 2 with class 3 lies at byte 22.
uint32_t Threshold(Emu& emu, uint32_t row, uint32_t k) { return emu.Read16(emulated::kImpactThresholds + 8 * row + 2 * k); }

void ImpactFlagBits(Emu& emu, uint32_t p, uint32_t q) {
  // The mask turns the 0xFF left by a contact without a corner of Q inside P into 3, so the lookup
  // stays within four words.
  const uint32_t j = emu.Read8(q + slot_entry::kCornerByte) & 3;
  const uint32_t x = emu.Read32(emulated::kImpactBitsP + 4 * j);
  OrFlags(emu, p, guest::ShiftLeft32(1, x & 63));
  const uint32_t y = emu.Read32(emulated::kImpactBitsQ + 4 * j);
  OrFlags(emu, q, guest::ShiftLeft32(1, y & 63));
  // Bit 1 is cleared after the table's bit is set, so it ends up clear in Q even if the table
  // names that bit.
  AndFlags(emu, q, ~2u);
}

// The first mark stands: a non-zero cell is not replaced, and contacts that do not involve the own
// entry leave it alone.
void ImpactMark(Emu& emu, bool own, uint32_t value) {
  if (own && int8_t(emu.Direct8(emulated::kEffectCell)) == 0) emu.SetDirect8(emulated::kEffectCell, value);
}

void ImpactGrade(Emu& emu, uint32_t p, uint32_t q) {
  constexpr uint32_t kValue = 20, kClass = 21, kDistance = 22, kEffect = 16;
  const uint32_t own_slot = emu.Direct8(emulated::kOwnSlot);
  emu.SetReg(kClass, emu.Read8(q + slot_entry::kSlotIndex));
  // The class selects the threshold column: 0 when Q is the own entry and 1 otherwise, plus 2 when
  // the own entry's kImpactTest byte is set.
  emu.SetReg(kClass, emu.Reg(kClass) == own_slot ? 0 : 1);
  const uint32_t player = emu.Ram32(emulated::kOwnEntry);
  if (emu.Read8(player + slot_entry::kImpactTest) != 0) emu.SetReg(kClass, emu.Reg(kClass) + 2);
  const uint32_t pa = emu.Read32(p + slot_entry::kVelocityX), pb = emu.Read32(p + slot_entry::kVelocityZ);
  const uint32_t qa = emu.Read32(q + slot_entry::kVelocityX), qb = emu.Read32(q + slot_entry::kVelocityZ);
  emu.SetReg(kValue, emu.Ask(67, {pa, pb, qa, qb}));
  emu.EndCommand();
  const uint32_t index = emu.Read8(q + slot_entry::kSlotIndex);
  if (index == own_slot) {
    const uint32_t r = emu.Ask(15, {qb, pa, pb, qa});
    emu.EndCommand();
    const uint32_t e = SignExtend16(emu.Read16(q + slot_entry::kSurfaceDirection)) - r;
    // Register 22 keeps the distance before the surface direction is applied. OwnEntrySteps scales
    // and rounds it later, so the code between must leave that register alone.
    emu.SetReg(kDistance, emu.Reg(kValue) & 0x7FFFFFFF);
    emu.SetReg(kValue, emu.Ask(30, {e, emu.Reg(kValue)}) & 0x7FFFFFFF);
    emu.EndCommand();
  }
  const uint32_t scale = emu.Read32(emulated::kImpactScale);
  emu.SetReg(kValue, emu.Ask(2, {scale, emu.Reg(kValue)}));
  emu.EndCommand();
  // Thresholds are whole numbers, so the scaled value is rounded before the comparisons.
  // ContactSpeedExchange also reads this integer from register 20.
  emu.SetReg(kValue, uint32_t(emu.Round(AsFloat(emu.Reg(kValue)))));
  // Done ahead of the early returns, so the flag is cleared on P whatever grade follows.
  AndFlags(emu, p, ~kClearedByImpact);
  // From here the slot index counts as signed against the unsigned own slot byte.
  const bool own = int32_t(int8_t(index)) == int32_t(own_slot);
  // An own-entry contact is graded further only if Q's edge code is 3 and the gate word is zero.
  if (own && !(int8_t(emu.Read8(q + slot_entry::kEdgeCode)) == 3 && emu.Ram32(emulated::kImpactGateWord) == 0)) return;
  const int32_t v = int32_t(emu.Reg(kValue));
  const uint32_t k = emu.Reg(kClass);
  // With thresholds 20 and 40, for example, 19 has no effect, 20 to 40 is the moderate grade and
  // 41 starts the strong one. The moderate grade also needs a non-zero exchange window on at least
  // one of the two entries.
  if (!(v > int32_t(Threshold(emu, 1, k)))) {
    if (v < int32_t(Threshold(emu, 0, k))) return;
    const int32_t qd = int8_t(emu.Read8(q + slot_entry::kExchangeWindow));
    const int32_t pd = int8_t(emu.Read8(p + slot_entry::kExchangeWindow));
    if (qd == 0 && pd == 0) return;
    ImpactMark(emu, own, kModerateMark);
    ImpactFlagBits(emu, p, q);
    return;
  }
  ImpactMark(emu, own, kStrongMark);
  // Below the third threshold P gets the effect byte and the corner-dependent flag bits; from that
  // threshold on, kImpactFlag is set instead.
  if (v < int32_t(Threshold(emu, 2, k))) {
    emu.SetReg(kEffect, kEffectValue);
    emu.Write8(p + slot_entry::kEffectByte, kEffectValue);
    ImpactFlagBits(emu, p, q);
    return;
  }
  emu.SetReg(kEffect, kEffectValue);
  emu.Write8(p + slot_entry::kEffectByte, kEffectValue);
  OrFlags(emu, p, kImpactFlag);
  // Here Q is marked as well, and the procedure further down is reserved for pairs without the own
  // entry.
  if (own) {
    emu.SetReg(kEffect, kEffectValue);
    emu.Write8(q + slot_entry::kEffectByte, kEffectValue);
    OrFlags(emu, q, kImpactFlag);
    return;
  }
  if (int16_t(emu.Read16(q + slot_entry::kExchangeSelect)) != 0) return;
  // The procedure is entered with Q in register 29 and the work record in register 25. Swapping
  // again afterwards restores the pair for the next follow-up, which relies on the procedure
  // returning with both registers as it received them.
  const auto swap = [&] {
    const uint32_t r25 = emu.Reg(kRegQ);
    emu.SetReg(kRegQ, emu.Reg(kRegWork));
    emu.SetReg(kRegWork, r25);
  };
  swap();
  const uint32_t procedure = emu.Direct8(emulated::kImpactProcedureSelect) ? emulated::kImpactProcedureA : emulated::kImpactProcedureB;
  emu.Call(cpu::addr::kEmuCallAndRun, {procedure});
  swap();
}

void ContactImpactEffects(PPCContext& ctx, uint8_t* base) {
  const uint32_t flag = uint32_t(ctx.r3);
  Emu emu(ctx, base);
  ImpactGrade(emu, emu.Reg(kRegP), emu.Reg(kRegQ));
  emu.Finish(flag);
}

// ---- Speed exchange ----

constexpr uint32_t kFactorStill = 0x3F4CCCCD;  // 0.8
constexpr uint32_t kFactorMoving = 0x3F0CCCCD; // 0.55
constexpr int32_t kWindowLimit = 48;
constexpr int32_t kStrongDistance = 25;

// The one-shot steps of a contact with the own entry; false ends the routine.
bool OwnEntrySteps(Emu& emu, uint32_t p, uint32_t q, uint32_t c) {
  constexpr uint32_t kDistance = 22;
  // The cool-down is set before the remaining checks, so a contact they reject uses it up too.
  // NativeProcA counts it down at the start of a pass; until it reaches zero, further own-entry
  // contacts stop here.
  if (emu.Ram32(emulated::kCooldown) != 0) return false;
  emu.Poke32(emulated::kCooldown, 1);
  const int32_t window = int8_t(emu.Read8(p + slot_entry::kExchangeWindow));
  // The limits are inclusive: windows from -48 to 48 go on, and 49 ends the routine.
  if (window > kWindowLimit || window < -kWindowLimit) return false;
  if (emu.Read32(p + slot_entry::kFlags) & 0xC) return false;
  const uint32_t scale = emu.Read32(emulated::kImpactScale);
  emu.SetReg(kDistance, emu.Ask(2, {scale, emu.Reg(kDistance)}));
  emu.EndCommand();
  emu.SetReg(kDistance, uint32_t(emu.Round(AsFloat(emu.Reg(kDistance)))));
  if (int32_t(emu.Reg(kDistance)) >= kStrongDistance) {
    // Bit 2 of the state means a corner of Q lies inside P, so states 2 and 3 both qualify. A mark
    // already running is not restarted.
    if ((emu.Read32(c + contact_work::kState) & 2) && int8_t(emu.Read8(q + slot_entry::kExchangeMark)) == 0) {
      emu.Write8(q + slot_entry::kExchangeMark, 16);
    }
    emu.Poke16(emulated::kExchangeCell, 1);
    // ImpactGrade has already run for this contact, so a mark it wrote takes precedence over this
    // one.
    if (int8_t(emu.Direct8(emulated::kEffectCell)) == 0) emu.SetDirect8(emulated::kEffectCell, 8);
  }
  return true;
}

void ContactSpeedExchange(PPCContext& ctx, uint8_t* base) {
  const uint32_t flag = uint32_t(ctx.r3);
  Emu emu(ctx, base);
  const uint32_t p = emu.Reg(kRegP), q = emu.Reg(kRegQ), c = emu.Reg(kRegWork);
  const uint32_t own_slot = emu.Direct8(emulated::kOwnSlot);
  const bool own = emu.Read8(q + slot_entry::kSlotIndex) == own_slot;
  // The short circuit keeps contacts without the own entry from touching the cool-down or the
  // effect cell.
  if (!own || OwnEntrySteps(emu, p, q, c)) {
    const int32_t d = int8_t(emu.Read8(q + slot_entry::kEdgeCode));
    uint32_t l1, l2;
    // Edge codes 1 and 3 exchange speed in proportion to the difference, and what one gains the
    // other loses. With Q at 10, P at 20 and factor 0.8, s is 8 and they end at 18 and 12; with
    // 0.55 they end at 15.5 and 14.5.
    if (d == 1 || d == 3) {
      const float pa = emu.ReadFloat(p + slot_entry::kVelocityX), qa = emu.ReadFloat(q + slot_entry::kVelocityX);
      const float pb = emu.ReadFloat(p + slot_entry::kVelocityZ), qb = emu.ReadFloat(q + slot_entry::kVelocityZ);
      l1 = Bits(pa - qa);
      l2 = Bits(pb - qb);
      const uint32_t f = int16_t(emu.Read16(q + slot_entry::kExchangeSelect)) == 0 ? kFactorStill : kFactorMoving;
      const float a = emu.ReadFloat(q + slot_entry::kSpeedFloat), b = emu.ReadFloat(p + slot_entry::kSpeedFloat);
      const float s = AsFloat(emu.Ask(2, {f, Bits(b - a)}));
      emu.EndCommand();
      emu.WriteFloat(q + slot_entry::kSpeedFloat, a + s);
      emu.WriteFloat(p + slot_entry::kSpeedFloat, b - s);
    } else {
      l1 = emu.Read32(emulated::kProgramWordZero);
      l2 = emu.Read32(emulated::kProgramWordZero);
      const uint32_t a = emu.Read32(q + slot_entry::kSpeedFloat), b = emu.Read32(p + slot_entry::kSpeedFloat);
      constexpr uint32_t kSlot = 16, kMask = 17, kValue = 20;
      emu.SetReg(kSlot, emu.Read8(q + slot_entry::kSlotIndex));
      emu.SetReg(kMask, own_slot);
      uint32_t threshold = 30;
      if (own) {
        emu.SetReg(kSlot, emu.Read8(p + slot_entry::kSlotIndex));
        // Slots above 31 have no bit in the 32-bit mask, so they skip the shift and keep the
        // threshold of 30. A set bit lowers it to 10.
        if (emu.Reg(kSlot) <= 31) {
          emu.SetReg(kMask, emu.Ram32(emulated::kSlotMask));
          if ((emu.Reg(kMask) >> emu.Reg(kSlot)) & 1) threshold = 10;
        }
      }
      // Register 20 still holds the rounded impact from ImpactGrade; a value below the threshold
      // leaves both speeds unchanged.
      if (!(emu.Reg(kValue) < threshold)) {
        // The raw words are compared as unsigned integers, which matches numeric order for
        // non-negative speeds. The slower entry gains the step and the faster loses it: with a
        // step of 2, speeds 10 and 14 both become 12. On equal speeds Q loses the step and P gains
        // it.
        const uint32_t sign = a < b ? kOne : kMinusOne;
        const uint32_t step = emu.Read32(emulated::kSpeedStep);
        const float s = AsFloat(emu.Ask(2, {step, sign}));
        emu.EndCommand();
        emu.WriteFloat(q + slot_entry::kSpeedFloat, AsFloat(a) + s);
        emu.WriteFloat(p + slot_entry::kSpeedFloat, AsFloat(b) - s);
      }
    }
    // These stores run for both kinds of edge, even if the speeds were left alone. P receives the
    // negated pair, so the two contact velocities are opposite.
    emu.Write32(q + slot_entry::kContactVelocityX, l1);
    emu.Write32(q + slot_entry::kContactVelocityZ, l2);
    emu.Write32(p + slot_entry::kContactVelocityX, l1 ^ kSignBit);
    emu.Write32(p + slot_entry::kContactVelocityZ, l2 ^ kSignBit);
    // Each entry records its own heading and its partner's, so both copies describe the same
    // moment.
    const uint32_t ph = emu.Read16(p + slot_entry::kHeading);
    emu.Write16(p + slot_entry::kOwnHeading, ph);
    emu.Write16(q + slot_entry::kOtherHeading, ph);
    const uint32_t qh = emu.Read16(q + slot_entry::kHeading);
    emu.Write16(p + slot_entry::kOtherHeading, qh);
    emu.Write16(q + slot_entry::kOwnHeading, qh);
  }
  emu.Finish(flag);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kContactSeparateAxisOne, ContactSeparateAxisOne)
REX_GUEST_FUNCTION(addr::kContactSeparateAxisTwo, ContactSeparateAxisTwo)
REX_GUEST_FUNCTION(addr::kObjectRouteOffsetUpdate, ObjectRouteOffsetUpdate)
REX_GUEST_FUNCTION(addr::kContactReactionSelect, ContactReactionSelect)
REX_GUEST_FUNCTION(addr::kContactImpactEffects, ContactImpactEffects)
REX_GUEST_FUNCTION(addr::kContactSpeedExchange, ContactSpeedExchange)

}  // namespace game::emu_native
