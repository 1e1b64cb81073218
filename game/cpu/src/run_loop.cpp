// The interpreter's engine: decode through the handler table, the step with its instruction-pointer
// folding, the run loop, running one instruction from anywhere, and the hook-format handlers that
// connect the emulated program to native code.
//
// Each step finds its handler through the dispatcher's lookup of the table word. A word that names no
// function runs as a 4-byte no-op, noted once per table index between resets. Instructions come only
// from program memory: a step whose instruction (or its displacement word) lies outside it stops the
// machine. The run loops give control back after a budget of steps, as if the program had yielded.
#include "cpu_internal.h"
#include "game/assets/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "guest/imports.h"
#include "rex/function_table.h"

namespace game::cpu {
namespace {

// (instruction pointer) -> the handler's guest address.
void EmuDecode(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::Load32(base, addr::kEmuHandlerTable + 4 * HandlerIndex(LoadEmulated32(base, uint32_t(ctx.r3))));
}

void EmuStep(PPCContext& ctx, uint8_t* base) {
  if (!MachineHalted(base)) Stepper(base).Step(ctx, base, *rex::runtime::CurrentDispatcher());
}

void EmuRunUntilYield(PPCContext& ctx, uint8_t* base) {
  if (MachineHalted(base)) return;
  rex::CallGuest(ctx, base, assets::addr::kEmptyDebugMessage);
  const rex::runtime::FunctionDispatcher& dispatcher = *rex::runtime::CurrentDispatcher();
  Stepper stepper(base);
  for (uint64_t left = kStepBudget;;) {
    if (!stepper.Step(ctx, base, dispatcher)) [[unlikely]] return;
    --left;
    // One test for both ends on the common path.
    if ((rex::Load8(base, addr::kYieldByte) != 0) | (left == 0)) [[unlikely]] {
      if (rex::Load8(base, addr::kYieldByte)) {
        rex::Store8(base, addr::kYieldByte, 0);
      } else {
        NoteBudgetSpent(base, "the run loop");
      }
      break;
    }
  }
  rex::CallGuest(ctx, base, assets::addr::kEmptyDebugMessage);
}

// (instruction pointer) -> byte count; the instruction pointer, R[70] and the yield byte stay.
void ExecuteInstructionAt(PPCContext& ctx, uint8_t* base) {
  const uint32_t p = uint32_t(ctx.r3);
  ctx.r3 = RunHandler(ctx, base, p, LoadEmulated32(base, p), *rex::runtime::CurrentDispatcher());
}

// (byte count) -> the count, or 0 once a raised interrupt has been taken at the advanced pointer.
void EmuApplyHookResult(PPCContext& ctx, uint8_t* base) {
  if (rex::Load8(base, addr::kInterruptRaisedByte) == 0) return;
  SetInstructionPointer(base, InstructionPointer(base) + uint32_t(ctx.r3));
  rex::Store8(base, addr::kInterruptRaisedByte, 0);
  rex::CallGuest(ctx, base, addr::kEmuSignalInterruptInput, {0});
  ctx.r3 = 0;
}

// The hook slot of a hook-format word: its 24-bit field sign-extended, shifted right unsigned by 2.
uint32_t HookSlot(const uint8_t* base, uint32_t p) {
  return uint32_t(int32_t(LoadEmulated32(base, p) << 8) >> 8) >> 2;
}

void HookOpcodeHandler(PPCContext& ctx, uint8_t* base) {
  const uint32_t n = uint32_t(rex::CallGuest(ctx, base, emu_hooks::addr::kRunNativeHook, {HookSlot(base, uint32_t(ctx.r3))}));
  rex::CallGuest(ctx, base, addr::kEmuApplyHookResult, {n});
}

void NullHookOpcodeHandler(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = HookSlot(base, uint32_t(ctx.r3));
  const uint32_t n = uint32_t(rex::CallGuest(ctx, base, guest::kPlatformSecondArgument, {slot, 4}));
  rex::CallGuest(ctx, base, addr::kEmuApplyHookResult, {n});
}

void EmuNopHandler(PPCContext& ctx, uint8_t*) { ctx.r3 = 4; }

}  // namespace

REX_GUEST_FUNCTION(addr::kEmuDecode, EmuDecode)
REX_GUEST_FUNCTION(addr::kEmuStep, EmuStep)
REX_GUEST_FUNCTION(addr::kEmuRunUntilYield, EmuRunUntilYield)
REX_GUEST_FUNCTION(addr::kExecuteInstructionAt, ExecuteInstructionAt)
REX_GUEST_FUNCTION(addr::kEmuApplyHookResult, EmuApplyHookResult)
REX_GUEST_FUNCTION(addr::kHookOpcodeHandler, HookOpcodeHandler)
REX_GUEST_FUNCTION(addr::kNullHookOpcodeHandler, NullHookOpcodeHandler)
REX_GUEST_FUNCTION(addr::kEmuNopHandler, EmuNopHandler)

}  // namespace game::cpu
