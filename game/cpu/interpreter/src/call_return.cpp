// Procedure call and return: 64-byte frames in emulated memory holding the caller's sixteen local
// registers, the two call-depth counters, running an emulated procedure to its return from native
// code, and the range table that maps return addresses.
#include "cpu_internal.h"
#include "rex/function_table.h"

namespace game::cpu {

// (target): a new frame above the stack pointer, the instruction pointer at the folded target.
void EmuCall(PPCContext& ctx, uint8_t* base) {
  const uint32_t program = ProgramBase(base);
  const uint32_t target = EnterCallFrame(base, RegisterFile(base), InstructionPointer(base) - program, uint32_t(ctx.r3));
  SetInstructionPointer(base, program + target);
}

// Back to the caller's frame and to the address in its R[2]; an interrupt return also restores the
// control words from the record below the frame and lets a pending interrupt in.
void EmuReturn(PPCContext& ctx, uint8_t* base) {
  const Registers r = RegisterFile(base);
  if (!InterruptFrame(r)) {
    SetInstructionPointer(base, ProgramBase(base) + LeavePlainFrame(base, r));
    return;
  }
  const uint32_t frame = r[reg::kFramePointer] & ~reg::kFrameMask;
  LoadFrameWords(base, r.Address(reg::kProcessControl), frame - kInterruptRecordSize, 4);
  LoadFrameWords(base, r.Address(reg::kArithControl), frame - kInterruptRecordSize + 4, 4);
  r.Set(reg::kFramePointer, (r[reg::kPreviousFrame] & ~reg::kFrameMask) | (r[reg::kFramePointer] & reg::kFrameMask));
  LoadFrameWords(base, r.Address(0), r[reg::kFramePointer] & ~reg::kFrameMask, 4 * reg::kLocals);
  rex::Store8(base, addr::kServicedVector, 0);
  AddToCounter(base, addr::kInterruptedDepth, uint32_t(-1));
  SetInstructionPointer(base, ProgramBase(base) + r[reg::kReturnAddress]);
  rex::CallGuest(ctx, base, addr::kEmuDeliverPending);
}

namespace {

// (target): calls the emulated procedure and runs it until it has returned, that is until the depth
// counter its call raised is back where it was.
void EmuCallAndRun(PPCContext& ctx, uint8_t* base) {
  if (MachineHalted(base)) return;
  const uint32_t counter = DepthCounter(RegisterFile(base));
  const uint32_t depth = rex::Load32(base, counter);
  rex::CallGuest(ctx, base, addr::kEmuCall, {uint32_t(ctx.r3)});
  Stepper stepper(base, *rex::runtime::CurrentDispatcher());
  StepEnd end = StepEnd::kCalledOut;
  for (uint64_t steps = 1;; ++steps) {
    end = end == StepEnd::kRan ? stepper.FastStep(ctx, base) : stepper.Step(ctx, base);
    if (end == StepEnd::kStopped) [[unlikely]] return;
    if (rex::Load32(base, counter) == depth) return;
    if (steps == kStepBudget) [[unlikely]] {
      NoteBudgetSpent(base, "a call from native code");
      return;
    }
  }
}

// (x, out) -> the value word of the last record whose key <= x; x minus its key goes through out.
void EmuRangeTableLookup(PPCContext& ctx, uint8_t* base) {
  const uint32_t x = uint32_t(ctx.r3), out = uint32_t(ctx.r4);
  uint32_t result = 0, key = 0;
  if (rex::Load32(base, addr::kRangeTable + 4) != 0) {
    for (uint32_t record = addr::kRangeTable;; record += 8) {
      const uint32_t k = rex::Load32(base, record);
      if (k > x) break;
      key = k;
      result = rex::Load32(base, record + 4);
      if (rex::Load32(base, record + 12) == 0) break;
    }
  }
  rex::Store32(base, out, x - key);
  ctx.r3 = result;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kEmuCall, EmuCall)
REX_GUEST_FUNCTION(addr::kEmuReturn, EmuReturn)
REX_GUEST_FUNCTION(addr::kEmuCallAndRun, EmuCallAndRun)
REX_GUEST_FUNCTION(addr::kEmuRangeTableLookup, EmuRangeTableLookup)

}  // namespace game::cpu
