// A hooked 4-byte instruction against the same instruction unhooked, each run by the interpreter's
// step: the hooked one goes through the hook instruction, the dispatch by slot and a handler that
// runs the displaced instruction from its slot. Both sides run the same number of steps from the
// same register state and must leave the same register; the ratio of their times is printed (goal:
// at most 4).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>

#include "game/cpu/addresses.h"
#include "game/cpu/cpu_layout.h"
#include "game/emu_hooks/addresses.h"
#include "game/emu_hooks/hook_layout.h"
#include "game/machine/addresses.h"
#include "hook_table_internal.h"
#include "game/cpu/testing/opcode_map.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {

using namespace game::cpu::testing;

constexpr uint32_t kPlain = 0x2000, kHooked = 0x3000;
constexpr uint32_t kHandler = 0x82144438;
constexpr uint32_t kSteps = 100000;

// A step-before handler with no native work: it runs the displaced instruction.
void RunDisplacedHandler(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = game::emu_hooks::RunDisplaced(ctx, base, uint32_t(ctx.r3));
}

struct Bench {
  rex::Runtime runtime;
  PPCContext ctx;
  uint32_t list = 0;

  Bench() {
    if (!runtime.Setup(rex::PPCImageInfo{})) std::abort();
    auto* heap = runtime.memory()->LookupHeap(0x40000000u);
    uint32_t stack = 0;
    heap->Alloc(0x40000, 0x10000, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                rex::memory::kProtectRead | rex::memory::kProtectWrite, true, &stack);
    ctx.r1 = stack + 0x40000 - 0x100;
    list = stack;  // the hook list at the stack's far end
    LayOpcodeMap(base());
    rex::Store32(base(), game::mc::kWorkRamPointerWord, game::mc::kWorkRam);
    const auto lay = [&](uint32_t emulated, uint32_t word) {
      Assembler::LayEmulatedWord(base(), game::mc::kProgramMemory + emulated, word);
    };
    lay(0, 0x1000);
    lay(4, 0x1200);
    lay(12, kPlain);
    lay(0x1000 + game::cpu::boot::kProcedureTable, 0x1100);
    lay(0x1100 + game::cpu::boot::kSupervisorStack, 0x5F0000);
    lay(0x1200 + game::cpu::boot::kInterruptTable, 0x1300);
    const uint32_t add = Reg(op::kAlu, kAdd, Lit(5), R(3), R(3));
    lay(kPlain, add);
    lay(kHooked, add);
    rex::Store32(base(), list, kHooked);
    rex::Store32(base(), list + 4, kHandler);
    rex::Store32(base(), list + 8, 0);
    rex::Store32(base(), game::eh::kImageDataHeader, list);
    runtime.dispatcher()->SetFunction(kHandler, &RunDisplacedHandler);
    rex::CallGuest(ctx, base(), game::cp::kEmuReset);
    rex::CallGuest(ctx, base(), game::eh::kInstallHooks);
  }
  uint8_t* base() { return runtime.base(); }
  uint32_t R3() { return rex::Load32(base(), game::cp::kRegisterFile + 4 * 3); }
  void SetR3(uint32_t v) { rex::Store32(base(), game::cp::kRegisterFile + 4 * 3, v); }
  // Steps the instruction at `at` kSteps times; returns R[3] afterwards (from 0).
  uint32_t Run(uint32_t at) {
    SetR3(0);
    for (uint32_t i = 0; i < kSteps; ++i) {
      rex::Store32(base(), game::cp::kInstructionPointer, game::mc::kProgramMemory + at);
      rex::CallGuest(ctx, base(), game::cp::kEmuStep);
    }
    return R3();
  }
};

double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

void BM_HookedAgainstPlainInstruction(benchmark::State& state) {
  static Bench* b = new Bench();
  if (b->Run(kPlain) != b->Run(kHooked) || b->R3() != 5 * kSteps) {
    state.SkipWithError("the hooked and the plain instruction left different registers");
    return;
  }
  double plain_s = 0, hooked_s = 0;
  for (auto _ : state) {
    double t0 = ThreadSeconds();
    benchmark::DoNotOptimize(b->Run(kPlain));
    plain_s += ThreadSeconds() - t0;
    t0 = ThreadSeconds();
    benchmark::DoNotOptimize(b->Run(kHooked));
    hooked_s += ThreadSeconds() - t0;
  }
  const double n = double(state.iterations()) * kSteps;
  state.counters["plain_ns_per_insn"] = 1e9 * plain_s / n;
  state.counters["hooked_ns_per_insn"] = 1e9 * hooked_s / n;
  state.counters["hooked_time_ratio"] = hooked_s / plain_s;
}

BENCHMARK(BM_HookedAgainstPlainInstruction)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
