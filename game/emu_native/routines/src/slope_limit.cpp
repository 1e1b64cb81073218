// The slope and limit routine: a fixed chain of coprocessor commands from an entry's tilt that
// yields its two limit factors, the counter re-arms, the decay and reset switches, and the scale
// factors that bound the second limit factor.
#include <cmath>

#include "game/emu_native/addresses.h"
#include "guest/numeric.h"
#include "native_internal.h"
#include "rex/function_table.h"

namespace game::emu_native {
namespace {

constexpr uint32_t kEntryRegister = 29;
// Floats travel as raw words here, so flipping this bit negates one; 0.0 becomes -0.0.
constexpr uint32_t kSignBit = 1u << 31;
constexpr uint32_t kOne = 0x3F800000;
constexpr float kMinusOne = -1.0f;

uint32_t Negate(uint32_t v) { return v ^ kSignBit; }
uint32_t Add(uint32_t a, uint32_t b) { return Bits(AsFloat(a) + AsFloat(b)); }

uint32_t Ask(Emu& emu, uint32_t command, std::initializer_list<uint32_t> params) {
  // Closes the command group before returning, so a call must not be made while a chain is still
  // open.
  const uint32_t result = emu.Ask(command, params);
  emu.EndCommand();
  return result;
}

// A command with two results, as one group.
void AskPair(Emu& emu, uint32_t command, std::initializer_list<uint32_t> params, uint32_t& first, uint32_t& second) {
  emu.Command(command);
  for (uint32_t p : params) emu.Param(p);
  first = emu.Result();
  second = emu.Result();
  emu.EndCommand();
}

// ---- Counter re-arms ----

constexpr int32_t kRunDown = 4;
constexpr uint32_t kRearmFromZero = 0x20;
constexpr uint32_t kRearm = 0x18;
constexpr int32_t kRearmASpeed = 20;

void CounterRearmA(PPCContext& ctx, uint8_t* base) {
  const uint32_t flag = uint32_t(ctx.r3);
  Emu emu(ctx, base);
  const uint32_t entry = emu.Reg(kEntryRegister);
  // The counter is a signed byte, so negative values also count as run down. Both tests must hold:
  // counter 4 with speed 21 re-arms, speed 20 does not.
  if (int32_t(SignExtend8(emu.Read8(entry + slot_entry::kCounterA))) <= kRunDown &&
      int32_t(emu.Read32(entry + slot_entry::kSpeed)) > kRearmASpeed) {
    // The emulated procedure picks 0x20 when its tested value is 0, but it tests the speed its
    // gate has just found above 20.
    emu.Write8(entry + slot_entry::kCounterA, kRearm);
  }
  emu.Finish(flag);
}

void CounterRearmB(PPCContext& ctx, uint8_t* base) {
  const uint32_t flag = uint32_t(ctx.r3);
  Emu emu(ctx, base);
  const uint32_t entry = emu.Reg(kEntryRegister);
  const int32_t counter = int32_t(SignExtend8(emu.Read8(entry + slot_entry::kCounterB)));
  // A counter of 0 goes to 0x20; 1 to 4 and negative values go to 0x18; 5 and above are left to
  // run.
  if (counter <= kRunDown) emu.Write8(entry + slot_entry::kCounterB, counter == 0 ? kRearmFromZero : kRearm);
  emu.Finish(flag);
}

// ---- Scale factors ----

constexpr uint32_t kScaleBase = 0x4604D000;     // 8500.0
constexpr uint32_t kCountdownBase = 0x460CA000; // 9000.0
constexpr float kFactorLow = 0.1f;
constexpr float kFactorHigh = 1.0f;
constexpr float kCountdownStep = 0.01f;

// Takes the second limit factor that NativeProcE has just stored, lowers it by the running
// countdown, bounds it and writes it back to the same field.
void ScaleFactorsUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t flag = uint32_t(ctx.r3);
  Emu emu(ctx, base);
  const uint32_t entry = emu.Reg(kEntryRegister);
  uint32_t doubled = 0;
  // With no forward speed the level is not worked out and the doubled count is stored as 0, but
  // the bounding at the end still runs.
  if (int16_t(emu.Read16(entry + slot_entry::kSpeed)) > 0) {
    const uint32_t n = emu.Read32(entry + slot_entry::kScaleCount);
    const float count = float(n);  // unsigned: 2^31 stays positive
    // The share of the base left after the count: 1700 leaves 6800 of 8500, or 0.8.
    uint32_t x = Bits(AsFloat(kScaleBase) - count);
    x = Ask(emu, 3, {x, kScaleBase});
    x = Ask(emu, 2, {emu.Read32(entry + slot_entry::kChainInputB), x});
    const uint32_t y = Ask(emu, 2, {emu.Read32(entry + slot_entry::kLimitFactorB), emu.Read32(entry + slot_entry::kLimitB)});
    const uint32_t level = Ask(emu, 3, {x, y});
    // The index is added in words and then scaled to bytes, so index 3 reads 12 bytes into the
    // table.
    const uint32_t threshold = emu.Read32((emu.Read32(entry + slot_entry::kScaleIndex) + emulated::kScaleTable / 4) * 4);
    emu.Write32(entry + slot_entry::kScaleValue, Ask(emu, 3, {threshold, level}));
    // Written as a negated less-than so that a NaN level also takes this branch.
    if (!(AsFloat(level) < AsFloat(threshold))) {
      emu.Call(addr::kCounterRearmB, {0});
      if (int32_t(SignExtend8(emu.Read8(entry + slot_entry::kScaleGate))) <= 0) {
        doubled = 2 * n;
        // Starts the countdown in proportion to the count: 4500 against 9000 gives 0.5. It is set
        // before the factor is worked out, so it applies in this same call.
        emu.Write32(entry + slot_entry::kCountdownFloat, Ask(emu, 3, {Bits(count), kCountdownBase}));
      }
    }
  }
  const float factor = emu.ReadFloat(entry + slot_entry::kLimitFactorB);
  const uint32_t countdown = emu.Read32(entry + slot_entry::kCountdownFloat);
  // A factor of 0.8 with a countdown of 0.5 gives 0.3. A negative countdown raises the factor
  // instead: the reset value -1.0 turns 0.8 into 1.8, which is then bounded to 1.0.
  float d = factor - AsFloat(countdown);
  // A NaN fails every comparison, so it is tested for by name and takes the low bound.
  if (d < kFactorLow || std::isnan(d)) {
    d = kFactorLow;
  } else if (d > kFactorHigh) {
    d = kFactorHigh;
  }
  // Looks at the sign bit alone, so the countdown takes one last step below zero and then stays
  // there: 0.005 becomes -0.005 and is not lowered again.
  if (!(countdown & kSignBit)) emu.WriteFloat(entry + slot_entry::kCountdownFloat, AsFloat(countdown) - kCountdownStep);
  emu.WriteFloat(entry + slot_entry::kLimitFactorB, d);
  emu.Write32(entry + slot_entry::kScaleDouble, doubled);
  emu.Finish(flag);
}

// ---- Slope and limits ----

constexpr uint32_t kHalfTurn = 0x8000;
constexpr uint32_t kQuarterTurn = 0x4000;
constexpr int32_t kRearmWindow = 0x2000;

// A chain 36, 40, 38, 37 (36 under marker 0): the result.
uint32_t Blend(Emu& emu, uint32_t start, uint32_t factor, uint32_t end) {
  emu.CommandMarked(36, 0);
  emu.Param(start);
  emu.Command(40);
  emu.Param(factor);
  emu.Command(38);
  emu.Param(end);
  emu.Command(37);
  const uint32_t result = emu.Result();
  emu.EndCommand();
  return result;
}

// Two turns of a point on the coprocessor: (r16..r19), then (r20, r21) with the first's results.
void Turn(Emu& emu, const uint32_t (&r)[4], uint32_t r20, uint32_t r21, uint32_t& out_a, uint32_t& out_b) {
  AskPair(emu, 70, {r[0], r[1], r[2], r[3]}, out_a, out_b);
  // The first turn's results are both input and output here. That works because the parameter list
  // copies them before the outputs are written.
  AskPair(emu, 70, {r20, r21, out_a, out_b}, out_a, out_b);
}

// The order matters throughout: the tilt chain gives a and b, the turns use those for the two
// limit factors, the switches change fields that the scale update then reads, and the closing
// chain takes the bounded factors. The working values end up in registers 16 to 25.
void NativeProcE(PPCContext& ctx, uint8_t* base) {
  const uint32_t flag = uint32_t(ctx.r3);
  Emu emu(ctx, base);
  const uint32_t entry = emu.Reg(kEntryRegister);

  // Negated at full width after sign extension, so a tilt of 0x0100 becomes 0xFFFFFF00.
  const uint32_t angle = 0u - SignExtend16(emu.Read16(entry + slot_entry::kTiltA));
  const uint32_t slope = Negate(Ask(emu, 28, {angle}));
  const uint32_t split_a = Ask(emu, 29, {angle, emu.Read32(emulated::kSlopeConstantA)});
  const uint32_t split_b = Ask(emu, 29, {angle, emu.Read32(emulated::kSlopeConstantB)});
  // The start values are read before the decay and reset switches clear them, so a clear shows in
  // a and b from the next call on.
  const uint32_t a = Blend(emu, emu.Read32(entry + slot_entry::kChainStartA), slope, split_a);
  const uint32_t b = Blend(emu, emu.Read32(entry + slot_entry::kChainStartB), slope, split_b);
  emu.Write32(entry + slot_entry::kResultB, b);

  // The first limit: the point (0, +0x178) turned by a half and a quarter turn about +0x164.
  uint32_t r[4] = {0, emu.Read32(entry + slot_entry::kChainInputC), kHalfTurn, emu.Read32(entry + slot_entry::kChainInput)};
  uint32_t r22 = 0, r23 = 0;
  Turn(emu, r, kQuarterTurn, a, r22, r23);
  // The quotient is asked for whether or not it is used. A limit of 6 against 8 gives 0.75; at or
  // under the limit the factor is 1.0.
  const uint32_t c = Ask(emu, 3, {emu.Read32(entry + slot_entry::kLimitA), r23});
  emu.Write32(entry + slot_entry::kLimitFactorA, AsFloat(r23) > emu.ReadFloat(entry + slot_entry::kLimitA) ? c : kOne);
  // The same turns for the opposite point, moved by the chain offset. They overwrite r22 and r23,
  // so the first limit has to be stored before this.
  r[1] = Negate(r[1]);
  r[3] = Add(r[3], emu.Read32(entry + slot_entry::kChainOffset));
  Turn(emu, r, kQuarterTurn, a, r22, r23);
  AskPair(emu, 68, {r22, r23}, r22, r23);

  // The second limit, from +0x17C - +0x16C and B.
  r[1] = Bits(emu.ReadFloat(entry + slot_entry::kChainInputD) - emu.ReadFloat(entry + slot_entry::kChainInputB));
  // Undoes the offset added for the first limit's second point.
  r[3] = emu.Read32(entry + slot_entry::kChainInput);
  uint32_t r24 = 0, r25 = 0;
  Turn(emu, r, kQuarterTurn, b, r24, r25);
  const uint32_t d = Ask(emu, 3, {emu.Read32(entry + slot_entry::kLimitB), r25});
  emu.Write32(entry + slot_entry::kLimitFactorB, kOne);
  if (AsFloat(r25) > emu.ReadFloat(entry + slot_entry::kLimitB)) {
    emu.Write32(entry + slot_entry::kLimitFactorB, d);
    // The first result is compared as a signed integer, and the window leaves out both ends:
    // 0x1FFF passes, 0x2000 does not.
    const int32_t side = int32_t(r24);
    if (side > -kRearmWindow && side < kRearmWindow && !(AsFloat(d) > emu.ReadFloat(emulated::kRearmLimit)) &&
        int32_t(SignExtend8(emu.Read8(entry + slot_entry::kRearmGate))) <= 0) {
      // Only a request: the routine still applies its own tests on counter and speed.
      emu.Call(addr::kCounterRearmA, {0});
    }
  }
  r[1] = Negate(r[1]);
  r[3] = Add(r[3], emu.Read32(entry + slot_entry::kChainOffset));
  Turn(emu, r, kQuarterTurn, b, r24, r25);
  AskPair(emu, 68, {r24, r25}, r24, r25);

  const uint32_t shifted =
      uint32_t(guest::ShiftRightArithmetic32(-int32_t(SignExtend16(emu.Read16(entry + slot_entry::kSlopeSource))), 3));
  emu.Write16(entry + slot_entry::kSlopeShifted, shifted);
  if (emu.Read8(entry + slot_entry::kDecaySwitch) != 0) {
    const int32_t p = int32_t(SignExtend16(emu.Read16(entry + slot_entry::kDecayPairA)));
    const int32_t q = int32_t(SignExtend16(emu.Read16(entry + slot_entry::kDecayPairB)));
    // Both values move by a quarter of the second one. With p = 100 and q = 40 the step is -10,
    // giving 90 and 30. Rounding down brings q = 1 to 0 but leaves -1 to -3 where they are.
    const int32_t step = guest::ShiftRightArithmetic32(-q, 2);
    emu.Write16(entry + slot_entry::kDecayPairA, uint32_t(p + step));
    emu.Write16(entry + slot_entry::kDecayPairB, uint32_t(q + step));
    emu.Write32(entry + slot_entry::kChainStartA, 0);
    emu.Write32(entry + slot_entry::kChainStartB, 0);
  }
  // Comes after the decay so that its zeros win when both switches are set. The local shifted
  // value is not cleared and still goes to register 16.
  if (emu.Read8(entry + slot_entry::kResetSwitch) != 0) {
    emu.Write16(entry + slot_entry::kSlopeShifted, 0);
    emu.Write16(entry + slot_entry::kDecayPairA, 0);
    emu.Write16(entry + slot_entry::kDecayPairB, 0);
    emu.Write32(entry + slot_entry::kChainStartA, 0);
    emu.Write32(entry + slot_entry::kChainStartB, 0);
    emu.WriteFloat(entry + slot_entry::kCountdownFloat, kMinusOne);
  }
  // Must run after the second limit factor is stored and before it is read back below, since it
  // replaces that field with the bounded value.
  emu.Call(addr::kScaleFactorsUpdate, {0});

  const uint32_t factor_a = emu.Read32(entry + slot_entry::kLimitFactorA);
  const uint32_t factor_b = emu.Read32(entry + slot_entry::kLimitFactorB);
  const uint32_t parameter = emu.Read32(entry + slot_entry::kChainParameter);
  const uint32_t final_factor = emu.Read32(emulated::kSlopeFinalFactor);
  // Has a command group of its own, so it is finished before the chain below opens.
  r23 = Ask(emu, 2, {r23, factor_a});
  emu.CommandMarked(36, 0);
  emu.Param(r25);
  emu.Command(40);
  emu.Param(factor_b);
  emu.Command(38);
  emu.Param(r23);
  emu.Command(39);
  emu.Param(parameter);
  emu.Command(40);
  emu.Param(final_factor);
  emu.Command(37);
  emu.Write32(entry + slot_entry::kSlopeResult, emu.Result());
  emu.EndCommand();

  // Listed in register order from 16, so b, at index 5, lands in register 21. The second and
  // fourth entries are those of the second limit's opposite point.
  const uint32_t registers[] = {shifted, r[1], kHalfTurn, r[3], kQuarterTurn, b, r22, r23, r24, r25};
  for (uint32_t i = 0; i < 10; ++i) emu.SetReg(16 + i, registers[i]);
  emu.Finish(flag);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kNativeProcE, NativeProcE)
REX_GUEST_FUNCTION(addr::kScaleFactorsUpdate, ScaleFactorsUpdate)
REX_GUEST_FUNCTION(addr::kCounterRearmA, CounterRearmA)
REX_GUEST_FUNCTION(addr::kCounterRearmB, CounterRearmB)

}  // namespace game::emu_native
