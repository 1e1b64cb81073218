// The contact test of a pair of slot entries (the corners of each inside the other's outline) and
// the three resolution entries that separate the pair and run the follow-ups.
#include "contact_internal.h"
#include "game/emu_native/addresses.h"
#include "rex/function_table.h"

namespace game::emu_native {
namespace {

constexpr uint32_t kCornerX = 18, kCornerZ = 19;
constexpr uint32_t kOtherX = 20, kOtherZ = 21;
constexpr uint32_t kDirection = 22;
constexpr uint32_t kCounter = 23;
// Register 19 has two uses: a tested corner's Z while the contact is measured, then the cost of
// the call. ContactScan subtracts it from its budget, so it must hold the cost on return.
constexpr uint32_t kCost = 19;

constexpr uint32_t kSignBit = 0x80000000;
// A quarter turn where 0x10000 is a full turn; shifting an angle difference right by 14 therefore
// yields its quadrant in the low two bits.
constexpr uint32_t kQuarter = 0x4000;

// Command 49 with the outline of an entry's corners 0, 1, 3, 2.
void GiveOutline(Emu& emu, uint32_t entry) {
  emu.Command(49);
  for (uint32_t corner : {0u, 1u, 3u, 2u}) {
    for (uint32_t j = 0; j < 3; ++j) emu.Param(emu.Read32(entry + slot_entry::kCorners + slot_entry::kCornerStride * corner + 4 * j));
  }
  emu.EndCommand();
}

// Tests the entry's corners against the last outline, the counter in register 23 running 4 to 1;
// true at the first corner inside (the counter then names it).
bool CornerInside(Emu& emu, uint32_t entry) {
  // The counter falls only after a miss, so a hit on corner 0 leaves 4 and a hit on corner 3
  // leaves 1. If all four miss it ends at 0, which the callers do not use as an index.
  emu.SetReg(kCounter, 4);
  uint32_t cursor = entry + slot_entry::kCorners;
  for (;;) {
    emu.ReadToRegister(kCornerX, cursor);
    // X is the first word of a corner and Z the third. Both registers keep the corner that hit,
    // and Depth reads them afterwards, so nothing may overwrite them between the two calls.
    emu.ReadToRegister(kCornerZ, cursor + 8);
    const uint32_t r = emu.Ask(50, {emu.Reg(kCornerX), 0, emu.Reg(kCornerZ)});
    emu.EndCommand();
    if (r & kSignBit) return true;
    cursor += slot_entry::kCornerStride;
    const uint32_t k = emu.Reg(kCounter);
    emu.SetReg(kCounter, k - 1);
    if (k < 2) return false;
  }
}

// Code 0 adds 0x4000, code 1 adds 0x8000 and code 3 wraps to 0, leaving the heading itself. The
// sum is not cut back to 16 bits.
uint32_t EdgeAngle(uint32_t code, uint32_t heading) { return (((code + 1) * kQuarter) & 0xFFFF) + heading; }

// The depth of the tested corner behind the other entry's edge: the corner's offset from the edge's
// measured corner, split along the edge angle.
uint32_t Depth(Emu& emu, uint32_t other, uint32_t code, uint32_t angle) {
  // The table turns an edge code into the byte offset of a corner inside the entry, so the same
  // code picks both the edge angle and the point the depth is measured from.
  const uint32_t offset = emu.Read32(emulated::kAxisOffsetTable + 4 * code);
  emu.ReadToRegister(kOtherX, other + offset);
  emu.ReadToRegister(kOtherZ, other + offset + 8);
  const float dx = AsFloat(emu.Reg(kCornerX)) - AsFloat(emu.Reg(kOtherX));
  const float dz = AsFloat(emu.Reg(kCornerZ)) - AsFloat(emu.Reg(kOtherZ));
  const float r1 = AsFloat(emu.Ask(29, {angle, Bits(dx)}));
  const float r2 = AsFloat(emu.Ask(30, {angle, Bits(dz)}));
  emu.EndCommand();
  // The result is a float's raw bits with its sign kept. Separate uses the sign, while
  // ResolveSecondContact masks it off to compare sizes.
  return Bits(r1 - r2);
}

uint32_t Heading(Emu& emu, uint32_t entry) { return SignExtend16(emu.Read16(entry + slot_entry::kHeading)); }

void ContactPairCheck(PPCContext& ctx, uint8_t* base) {
  const uint32_t flag = uint32_t(ctx.r3);
  Emu emu(ctx, base);
  const uint32_t p = emu.Reg(kRegP), q = emu.Reg(kRegQ), c = emu.Reg(kRegWork);
  // The state works as two bits: 1 for a corner of P inside Q, 2 for a corner of Q inside P, 3 for
  // both. It is cleared first because the second test reads it to learn whether the first one hit.
  emu.Write32(c + contact_work::kState, 0);
  emu.Call(addr::kSlotCornerPointsUpdate, {p});
  emu.Call(addr::kSlotCornerPointsUpdate, {q});

  GiveOutline(emu, q);
  if (CornerInside(emu, p)) {
    const uint32_t ci = emu.Read32(emulated::kCornerIndexTable + 4 * emu.Reg(kCounter));
    emu.Write32(c + contact_work::kPInQCorner, ci);
    // 0xFF marks that no corner of Q has been found inside P. The second test replaces it if it
    // hits; ImpactFlagBits masks the byte with 3, so a remaining 0xFF selects row 3 there.
    emu.Write8(q + slot_entry::kCornerByte, 0xFF);
    emu.Write32(c + contact_work::kState, 1);
    const uint32_t hp = Heading(emu, p), hq = Heading(emu, q);
    // The subtraction may go below zero, leaving high bits set after the shift. They are stored as
    // they are, and the later masks with 3 remove them: a difference of -0x4000 gives 0x3FFFF,
    // which counts as quadrant 3.
    const uint32_t quad = (hp - hq) >> 14;
    emu.Write32(c + contact_work::kPInQQuadrant, quad);
    // The mask makes the unsigned wrap harmless: corner 1 with quadrant 0 gives (1 + 0 - 2) & 3 =
    // 3.
    const uint32_t e = (ci + quad - 2) & 3;
    emu.Write32(c + contact_work::kPInQCode, e);
    const uint32_t angle = EdgeAngle(e, Heading(emu, q));
    emu.Write32(c + contact_work::kPInQAngle, angle);
    emu.Write32(c + contact_work::kPInQDepth, Depth(emu, q, emu.Read32(c + contact_work::kPInQCode), angle));
  }

  GiveOutline(emu, p);
  if (CornerInside(emu, q)) {
    const uint32_t own = emu.Direct8(emulated::kOwnSlot);
    if (emu.Read8(q + slot_entry::kSlotIndex) == own && int16_t(emu.Read16(q + slot_entry::kExchangeSelect)) == 0) {
      emu.Poke16(emulated::kCornerWordCell, emu.Read32(emulated::kCornerWordTable + 4 * emu.Reg(kCounter)) & 0xFFFF);
    }
    emu.Write32(c + contact_work::kQInPCounter, emu.Reg(kCounter));
    const uint32_t ci = emu.Read32(emulated::kCornerIndexTable + 4 * emu.Reg(kCounter));
    emu.Write8(q + slot_entry::kCornerByte, ci);
    emu.Write32(c + contact_work::kQInPCorner, ci);
    uint32_t quad;
    if (emu.Read32(c + contact_work::kState) == 1) {
      emu.Write32(c + contact_work::kState, 3);
      // This matches the formula in the other branch without reading the headings again, because
      // -d - 1 equals ~d. With d = 0x5000, P's quadrant is 1 and ~d shifted right by 14 ends in 2,
      // which is 3 - 1.
      quad = 3 - emu.Read32(c + contact_work::kPInQQuadrant);
    } else {
      emu.Write32(c + contact_work::kState, 2);
      const uint32_t hq = Heading(emu, q), hp = Heading(emu, p);
      quad = (hq - hp - 1) >> 14;
    }
    const uint32_t e = (emu.Read32(c + contact_work::kQInPCorner) + quad - 2) & 3;
    emu.Write32(c + contact_work::kQInPCode, e);
    const uint32_t angle = EdgeAngle(e, Heading(emu, p));
    emu.Write32(c + contact_work::kQInPAngle, angle);
    emu.Write32(c + contact_work::kQInPDepth, Depth(emu, p, emu.Read32(c + contact_work::kQInPCode), angle));
  }

  // 150 is the price of a test that resolves nothing; a call that goes on to a resolution costs
  // 300.
  uint32_t cost = 150;
  const uint32_t state = emu.Read32(c + contact_work::kState);
  if (state == 3) {
    emu.Call(addr::kContactResolveChooseAxis, {0});
    cost = 300;
  } else if (state == 1 || state == 2) {
    const uint32_t hq = Heading(emu, q), hp = Heading(emu, p);
    const uint32_t dd = SignExtend16(hp - hq);
    emu.SetReg(16, 0x40);
    emu.SetReg(17, 0x80);
    emu.SetReg(16, dd + 0x40);
    // One unsigned comparison covers both ends of a range: heading differences from -0x40 to 0x40
    // skip the resolution. A difference of 0x41 gives 0x81 and passes, and -0x41 wraps to
    // 0xFFFFFFFF and passes too. State 3 is resolved whatever the headings are.
    if (dd + 0x40 > 0x80) {
      emu.Call(state == 2 ? addr::kContactResolveAxisTwo : addr::kContactResolveAxisOne, {0});
      cost = 300;
    }
  }
  // Written after the resolution, since ContactReactionSelect leaves its own value in register 19.
  emu.SetReg(kCost, cost);
  emu.Finish(flag);
}

// The separation must already have run, because it writes the edge codes read here. The order
// matters as well: ContactImpactEffects leaves the rounded impact in register 20 and, for the own
// entry, the distance in register 22, and ContactSpeedExchange uses both.
void FollowUps(Emu& emu) {
  emu.Call(addr::kContactReactionSelect, {0});
  emu.Call(addr::kContactImpactEffects, {0});
  emu.Call(addr::kContactSpeedExchange, {0});
}

// Chooses the contact to resolve: the one with the smaller depth when the larger exceeds the
// relative movement, else by the direction between the two contact corners.
bool ResolveSecondContact(Emu& emu, uint32_t p, uint32_t q, uint32_t c) {
  const float qmx = emu.ReadFloat(q + slot_entry::kMoveX), pmx = emu.ReadFloat(p + slot_entry::kMoveX);
  const float qmz = emu.ReadFloat(q + slot_entry::kMoveZ), pmz = emu.ReadFloat(p + slot_entry::kMoveZ);
  const uint32_t dx = Bits(qmx - pmx), dz = Bits(qmz - pmz);
  const int32_t moved = int32_t(emu.Ask(67, {0, 0, dx, dz}));
  emu.EndCommand();
  // With the sign bit cleared, float bit patterns sort in the same order as their values, so
  // depths and movement are compared as integers.
  const uint32_t a = emu.Read32(c + contact_work::kPInQDepth) & 0x7FFFFFFF;
  const uint32_t b = emu.Read32(c + contact_work::kQInPDepth) & 0x7FFFFFFF;
  // True selects axis two. With depths a = 1.5 and b = 0.5 and a movement of 1.0, a is the larger
  // and exceeds the movement, so the shallower contact b is resolved. Equal depths take the second
  // branch; if the larger depth does not exceed the movement, the direction test below decides.
  if (a > b) {
    if (int32_t(a) > moved) return true;
  } else if (int32_t(b) > moved) {
    return false;
  }
  const uint32_t d = emu.Ask(10, {dx, dz});
  emu.EndCommand();
  const auto corner = [&](uint32_t entry, uint32_t index_field, uint32_t rx, uint32_t rz) {
    const uint32_t t = emu.Read32(emulated::kAxisOffsetTable + 4 * emu.Read32(c + index_field));
    emu.ReadToRegister(rx, entry + t);
    emu.ReadToRegister(rz, entry + t + 8);
  };
  corner(q, contact_work::kQInPCorner, kCornerX, kCornerZ);
  corner(p, contact_work::kPInQCorner, kOtherX, kOtherZ);
  emu.SetReg(kDirection, emu.Ask(15, {emu.Reg(kOtherZ), emu.Reg(kCornerX), emu.Reg(kCornerZ), emu.Reg(kOtherX)}));
  emu.EndCommand();
  const uint32_t u = emu.Read32(c + contact_work::kPInQAngle) - emu.Reg(kDirection);
  const uint32_t v = (d - kQuarter) - emu.Reg(kDirection);
  // Bit 15 tells which half turn an angle lies in, so the result is true when u and v fall in
  // different halves: 0x2000 and 0x9000 differ in that bit and select axis two.
  return ((u ^ v) & 0x8000) != 0;
}

void ContactResolveChooseAxis(PPCContext& ctx, uint8_t* base) {
  const uint32_t flag = uint32_t(ctx.r3);
  Emu emu(ctx, base);
  const bool two = ResolveSecondContact(emu, emu.Reg(kRegP), emu.Reg(kRegQ), emu.Reg(kRegWork));
  emu.Call(two ? addr::kContactSeparateAxisTwo : addr::kContactSeparateAxisOne, {0});
  FollowUps(emu);
  emu.Finish(flag);
}

void ContactResolveAxisOne(PPCContext& ctx, uint8_t* base) {
  const uint32_t flag = uint32_t(ctx.r3);
  Emu emu(ctx, base);
  emu.Call(addr::kContactSeparateAxisOne, {0});
  FollowUps(emu);
  emu.Finish(flag);
}

void ContactResolveAxisTwo(PPCContext& ctx, uint8_t* base) {
  const uint32_t flag = uint32_t(ctx.r3);
  Emu emu(ctx, base);
  emu.Call(addr::kContactSeparateAxisTwo, {0});
  FollowUps(emu);
  emu.Finish(flag);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kContactPairCheck, ContactPairCheck)
REX_GUEST_FUNCTION(addr::kContactResolveChooseAxis, ContactResolveChooseAxis)
REX_GUEST_FUNCTION(addr::kContactResolveAxisOne, ContactResolveAxisOne)
REX_GUEST_FUNCTION(addr::kContactResolveAxisTwo, ContactResolveAxisTwo)

}  // namespace game::emu_native
