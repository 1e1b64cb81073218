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
#include "rex/logging.h"

namespace game::cpu {

// ---- Fast forms ----
// Every handler with a fast form enters it here at static initialisation. Form 0, for a function
// without one, runs the function the table names the protocol's way.
namespace {
constexpr uint32_t kMaxFastForms = 512;
rex::runtime::GuestFunction g_fast_form_handlers[kMaxFastForms];
uint32_t g_fast_form_count = 1;

uint64_t RunTableEntryForm(PPCContext& ctx, uint8_t* base, uint32_t p, uint32_t, uint32_t word) {
  return CalledOut(RunTableEntry(ctx, base, p, LookUpHandlerIndex(word), *g_fast_form_cache.dispatcher));
}
}  // namespace

FastHandler g_fast_forms[kMaxFastForms] = {&RunTableEntryForm};

void RegisterFastForm(rex::runtime::GuestFunction handler, FastHandler fast) {
  if (g_fast_form_count == kMaxFastForms) {
    rex::LogError("cpu", "cpu: more than {} handlers with a fast form; the rest run the handler protocol's way",
                  kMaxFastForms - 1);
    return;
  }
  g_fast_form_handlers[g_fast_form_count] = handler;
  g_fast_forms[g_fast_form_count++] = fast;
}

uint32_t FastFormIndex(rex::runtime::GuestFunction handler) {
  if (!handler) return 0;
  for (uint32_t i = 1; i < g_fast_form_count; ++i) {
    if (g_fast_form_handlers[i] == handler) return i;
  }
  return 0;
}

constinit thread_local FastFormCache g_fast_form_cache;

void ResetFastFormCache(const rex::runtime::FunctionDispatcher& dispatcher) {
  FastFormCache& cache = g_fast_form_cache;
  cache.stamp = dispatcher.stamp();
  cache.dispatcher = &dispatcher;
  cache.call_stands = dispatcher.Lookup(addr::kEmuCall) == &EmuCall;
  cache.return_stands = dispatcher.Lookup(addr::kEmuReturn) == &EmuReturn;
  std::memset(cache.slots, 0, sizeof(cache.slots));
}

void FillFastFormSlot(FastFormCache::Slot& slot, const uint8_t* base, uint32_t index,
                      const rex::runtime::FunctionDispatcher& dispatcher) {
  const uint32_t word = rex::Load32(base, addr::kEmuHandlerTable + 4 * index);
  slot = {rex::ByteSwap32(word), FastFormIndex(dispatcher.Lookup(word))};
  if constexpr (std::endian::native == std::endian::big) slot.word = word;
}

StepperState ReadBackState(const uint8_t* base, const rex::runtime::FunctionDispatcher& dispatcher) {
  if (dispatcher.stamp() != g_fast_form_cache.stamp) [[unlikely]] ResetFastFormCache(dispatcher);
  const uint32_t program = ProgramBase(base);
  return {InstructionPointer(base), program,
          rex::Load32(base, addr::kRegisterFilePointer) == addr::kRegisterFile &&
              uint64_t(program) + kProgramSize <= rex::kHighWindowBase};
}

StepperState AdvanceAfterHandler(uint8_t* base, const rex::runtime::FunctionDispatcher& dispatcher, uint32_t bytes) {
  StepperState state = ReadBackState(base, dispatcher);
  uint32_t d = state.ip + bytes - state.program;
  if (d >= kFoldStart) d = FoldCodeAddress(d);
  state.ip = state.program + d;
  SetInstructionPointer(base, state.ip);
  RegisterFile(base).Set(reg::kNextAddress, d);
  return state;
}

StepperState StepWithoutFastForm(PPCContext& ctx, uint8_t* base, uint32_t p, uint32_t index,
                                 const rex::runtime::FunctionDispatcher& dispatcher) {
  FillFastFormSlot(g_fast_form_cache.slots[index], base, index, dispatcher);
  return AdvanceAfterHandler(base, dispatcher, RunTableEntry(ctx, base, p, index, dispatcher));
}

namespace {

// (instruction pointer) -> the handler's guest address.
void EmuDecode(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::Load32(base, addr::kEmuHandlerTable + 4 * HandlerIndex(LoadEmulated32(base, uint32_t(ctx.r3))));
}

void EmuStep(PPCContext& ctx, uint8_t* base) {
  if (!MachineHalted(base)) Stepper(base, *rex::runtime::CurrentDispatcher()).Step(ctx, base);
}

void EmuRunUntilYield(PPCContext& ctx, uint8_t* base) {
  if (MachineHalted(base)) return;
  rex::CallGuest(ctx, base, assets::addr::kEmptyDebugMessage);
  Stepper stepper(base, *rex::runtime::CurrentDispatcher());
  StepEnd end = stepper.Step(ctx, base);
  for (uint64_t left = kStepBudget - 1;;) {
    if (end == StepEnd::kStopped) [[unlikely]] return;
    if ((rex::Load8(base, addr::kYieldByte) != 0) | (left == 0)) [[unlikely]] {
      if (rex::Load8(base, addr::kYieldByte)) {
        rex::Store8(base, addr::kYieldByte, 0);
      } else {
        NoteBudgetSpent(base, "the run loop");
      }
      break;
    }
    // Only a step that called out can have asked for the yield (or stopped the machine).
    end = stepper.Step(ctx, base);
    --left;
    while (end == StepEnd::kRan && left != 0) {
      end = stepper.FastStep(ctx, base);
      --left;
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
