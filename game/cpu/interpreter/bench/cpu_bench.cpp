// Emulated instructions per second on a realistic mix (register arithmetic and logic, a
// compare-and-branch loop, work-RAM stores and loads through the bus, calls and returns), and on a
// float and divide mix (conversions, single-precision multiply, add and divide, integer divide and
// remainder), beside a
// plain switch loop over the same instructions decoded once beforehand. Both sides first run the
// program once from the same state and must leave the same registers and work-RAM words; the
// counters give each side's instructions per second, nanoseconds per instruction, the dispatch
// overhead per instruction and the ratio of the times, and the heap allocations made while the
// emulated side ran (there must be none).
#include <benchmark/benchmark.h>

#include <array>
#include <bit>
#include <ctime>
#include <cstring>
#include <cstdlib>
#include <utility>
#include <vector>

#include "game/cpu/addresses.h"
#include "game/cpu/cpu_layout.h"
#include "game/emu_hooks/addresses.h"
#include "game/machine/addresses.h"
#include "game/cpu/testing/opcode_map.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

#include "heap_count.h"

namespace {

using namespace game::cpu::testing;

// Emulated address of the first program word. Branch targets and the reference's instruction
// pointer are emulated addresses too, so (ip - kCode) / 4 is an index into Program::words and into
// the decoded list.
constexpr uint32_t kCode = 0x2000;
constexpr uint32_t kSystemTable = 0x1000, kProcedureTable = 0x1100, kControlBlock = 0x1200;
// The stack and the buffer below must lie in emulated work RAM, because Machine turns an address
// into an offset by subtracting kWorkRamStart.
constexpr uint32_t kStack = 0x5F0000;
constexpr uint32_t kBuffer = 0x580000;
constexpr uint32_t kLoops = 20000;

// The native hook of every hook word here: ask for the yield and go on past it.
void YieldHook(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, game::cp::kEmuRequestYield);
  // The length of the hook word: the next run resumes at the word after it, which is
  // Program::start.
  ctx.r3 = 4;
}

struct Program {
  std::vector<uint32_t> words;
  uint32_t start;  // the branch back to the top, where each run begins
};

// The mix; without memory and calls, only the register arithmetic and the loop remain.
Program Assemble(bool memory_and_calls) {
  Assembler a(kCode);
  const auto top = a.NewLabel(), loop = a.NewLabel(), leaf = a.NewLabel();
  a.Bind(top);
  // Clearing the accumulators at the top makes each run repeat the same work, however many runs
  // went before.
  a << Reg(op::kAlu, kMove, Lit(0), R(0), R(3)) << Reg(op::kAlu, kMove, Lit(0), R(0), R(4))
    << Reg(op::kAlu, kMove, Lit(0), R(0), R(16));
  // The constant sits in a second word, so this instruction is 8 bytes long.
  a << MemInsn(op::kLoadAddress, Am::kDisp, {.reg = 20, .value = kLoops});
  a << MemInsn(op::kLoadAddress, Am::kDisp, {.reg = 21, .value = kBuffer});
  a.Bind(loop);
  a << Reg(op::kAlu, kAdd, R(20), R(3), R(3)) << Reg(op::kAlu, kXor, R(3), R(4), R(4));
  if (memory_and_calls) {
    // The load after this store reads the same address, so r5 becomes r3 by way of work RAM.
    a << MemInsn(op::kStoreWord, Am::kBaseOffset, {.reg = 3, .base = 21});
    a << MemInsn(op::kLoadWord, Am::kBaseOffset, {.reg = 5, .base = 21});
  } else {
    // Gives r5 a value without touching memory, so the AND below has its input in both variants.
    a << Reg(op::kAlu, kOr, R(3), R(4), R(5));
  }
  a << Reg(op::kAlu, kAnd, R(5), R(4), R(6));
  if (memory_and_calls) a.Branch(op::kCall, leaf);
  a << Reg(op::kAlu, kSubtract, Lit(1), R(20), R(20));
  // Branches back while 0 < r20. The counter runs from 20000 down to 1 inside the loop; at 0 the
  // compare gives equal and control falls through to the hook.
  a.CompareBranch(op::kCompareInt + 4, Lit(0), 20, loop);
  a << HookWord(0);
  const uint32_t start = a.Here();
  a.Branch(op::kBranch, top);
  // The leaf sits behind the closing branch, so only a call reaches it; without calls it is laid
  // out but does not run.
  a.Bind(leaf);
  a << Reg(op::kAlu, kAdd, Lit(3), R(6), R(7));
  a << MemInsn(op::kStoreWord, Am::kBaseOffset, {.reg = 7, .base = 21, .value = 4});
  a << MemInsn(op::kLoadWord, Am::kBaseOffset, {.reg = 8, .base = 21, .value = 4});
  // The return restores r0 to r15 from the caller's frame, so r7 and r8 are lost. The result is
  // gathered in r16, which lies outside the saved set, as do the counter r20 and the buffer
  // address r21.
  a << Reg(op::kAlu, kOr, R(8), R(16), R(16)) << Ctrl(op::kReturn, 0);
  return {a.Words(), start};
}

// The float and divide mix: per loop two conversions to float, a multiply, an add and a divide in
// single precision, a truncation back, a signed divide and an unsigned remainder.
Program AssembleFloatDivide() {
  Assembler a(kCode);
  const auto top = a.NewLabel(), loop = a.NewLabel();
  // Float operations are numbered across two opcodes of 16 each: number 18, for example, becomes
  // opcode kFloat + 1 with function 2. Predecode joins the two parts again.
  const auto fl = [](Float x, Operand src1, Operand src2, Operand dst) {
    return Reg(uint8_t(op::kFloat + x / 16), x % 16, src1, src2, dst);
  };
  a.Bind(top);
  a << Reg(op::kAlu, kMove, Lit(0), R(0), R(3)) << Reg(op::kAlu, kMove, Lit(0), R(0), R(16));
  a << MemInsn(op::kLoadAddress, Am::kDisp, {.reg = 9, .value = std::bit_cast<uint32_t>(1.5f)});
  a << MemInsn(op::kLoadAddress, Am::kDisp, {.reg = 20, .value = kLoops});
  a.Bind(loop);
  a << Reg(op::kAlu, kAdd, R(20), R(3), R(3));
  a << fl(kIntToFloat, R(3), R(0), R(8)) << fl(kIntToFloat, R(20), R(0), R(11));
  a << fl(kFloatMultiply, R(9), R(8), R(10)) << fl(kFloatAdd, R(9), R(10), R(10));
  // The second source is divided by the first: r12 = r10 / r11. The quotient is largest in the
  // last pass, where r3 is 200,010,000 and r20 is 1: about 300,015,000, which still fits a signed
  // 32-bit integer, as the truncation needs.
  a << fl(kFloatDivide, R(11), R(10), R(12)) << fl(kFloatToIntTrunc, R(12), R(0), R(13));
  // r14 = r3 / r20 and r15 = r13 % r20. The counter drops only after this, so the divisor is never
  // below 1.
  a << Reg(op::kDivide, kDivideSigned, R(20), R(3), R(14)) << Reg(op::kDivide, kRemainderUnsigned, R(20), R(13), R(15));
  a << Reg(op::kAlu, kXor, R(14), R(15), R(15)) << Reg(op::kAlu, kAdd, R(15), R(16), R(16));
  a << Reg(op::kAlu, kSubtract, Lit(1), R(20), R(20));
  a.CompareBranch(op::kCompareInt + 4, Lit(0), 20, loop);
  a << HookWord(0);
  const uint32_t start = a.Here();
  a.Branch(op::kBranch, top);
  return {a.Words(), start};
}

// ---- The reference: a switch over instructions decoded once ----
struct Decoded {
  enum Kind : uint8_t { kAlu, kLoadAddress, kStore, kLoad, kCall, kReturn, kCompareLess, kYield, kBranch, kFloat,
                       kDivide } kind;
  // Indexes into Machine::r, except opx, which selects the operation within a kind.
  uint8_t opx = 0, a = 0, b = 0, d = 0;
  uint32_t value = 0;  // offset, displacement, or the branch target
  uint32_t length = 4;
};

struct Machine {
  std::array<uint32_t, game::cpu::reg::kCount> r{};
  std::vector<uint8_t> work = std::vector<uint8_t>(game::cpu::kWorkRamSize);
  uint32_t ip = 0, depth = 0;
  uint64_t steps = 0;

  // Work RAM holds least significant bytes first, as the host does.
  uint32_t Word(uint32_t a) const {
    uint32_t v;
    std::memcpy(&v, work.data() + (a - game::cpu::kWorkRamStart), 4);
    return v;
  }
  void SetWord(uint32_t a, uint32_t v) { std::memcpy(work.data() + (a - game::cpu::kWorkRamStart), &v, 4); }
};

// Makes one entry per program word, so an address converts straight to an index. The constant word
// of a load-address gets an entry too, which execution skips because that instruction's length is
// 8. An opcode without a case here keeps the default entry, so a new instruction in a mix needs a
// case both here and in RunReference.
std::vector<Decoded> Predecode(const Program& p) {
  std::vector<Decoded> out(p.words.size());
  for (size_t i = 0; i < p.words.size(); ++i) {
    const uint32_t w = p.words[i], at = kCode + 4 * uint32_t(i);
    const uint8_t opcode = uint8_t(w >> 24);
    Decoded& d = out[i];
    // Sign-extends the low bits of v: the 13-bit value 0x1FFC becomes 0xFFFFFFFC, that is -4.
    const auto sext = [](uint32_t v, int bits) { return uint32_t(int32_t(v << (32 - bits)) >> (32 - bits)); };
    if (opcode == op::kAlu) {
      // A literal n becomes index 32 + n. Those slots of the register file are copied from the
      // emulated machine after its reset, so RunReference reads registers and literals alike, with
      // no test.
      d = {Decoded::kAlu, uint8_t((w >> 7) & 15), uint8_t((w & 31) + 32 * ((w >> 11) & 1)),
           uint8_t(((w >> 14) & 31) + 32 * ((w >> 12) & 1)), uint8_t(((w >> 19) & 31) + 32 * ((w >> 13) & 1))};
    } else if (opcode == op::kFloat || opcode == op::kFloat + 1 || opcode == op::kDivide) {
      // Register operands only; the float opx counts on from the first float opcode.
      const uint8_t opx = uint8_t(((w >> 7) & 15) + (opcode == op::kFloat + 1 ? 16 : 0));
      d = {opcode == op::kDivide ? Decoded::kDivide : Decoded::kFloat, opx, uint8_t(w & 31), uint8_t((w >> 14) & 31),
           uint8_t((w >> 19) & 31)};
    } else if (opcode == op::kLoadAddress) {
      d = {Decoded::kLoadAddress, 0, 0, 0, uint8_t((w >> 19) & 31), p.words[i + 1], 8};
    } else if (opcode == op::kStoreWord || opcode == op::kLoadWord) {
      // For a store, d names the register whose value is written out, not a destination.
      d = {opcode == op::kStoreWord ? Decoded::kStore : Decoded::kLoad, 0, 0, uint8_t((w >> 14) & 31),
           uint8_t((w >> 19) & 31), w & 0xFFF};
    } else if (opcode == op::kCall || opcode == op::kBranch) {
      d = {opcode == op::kCall ? Decoded::kCall : Decoded::kBranch, 0, 0, 0, 0, at + sext(w & 0xFFFFFF, 24)};
    } else if (opcode == op::kReturn) {
      d = {Decoded::kReturn};
    } else if (opcode == op::kCompareInt + 4) {
      // Bits 0-1 of the displacement are dropped, as the emulated handler does; bit 13 marks a
      // literal first operand.
      d = {Decoded::kCompareLess, 0, uint8_t(((w >> 19) & 31) + 32 * ((w >> 13) & 1)), uint8_t((w >> 14) & 31), 0,
           at + (sext(w & 0x1FFF, 13) & ~3u)};
    } else if (opcode == game::cpu::kHookOpcode) {
      d = {Decoded::kYield};
    }
  }
  return out;
}

// Runs from m.ip to the yielding hook.
[[gnu::noinline]] void RunReference(Machine& m, const std::vector<Decoded>& code) {
  auto& r = m.r;
  for (;;) {
    const Decoded& d = code[(m.ip - kCode) >> 2];
    ++m.steps;
    uint32_t next = m.ip + d.length;
    switch (d.kind) {
      case Decoded::kAlu: {
        // Both operands are read before the write, since the destination may be one of them.
        const uint32_t a = r[d.a], b = r[d.b];
        // The second source is the left operand: subtract with literal 1 and r20 gives r20 - 1.
        // The final arm stands for OR.
        r[d.d] = d.opx == kMove ? a : d.opx == kAdd ? b + a : d.opx == kSubtract ? b - a
               : d.opx == kXor ? b ^ a : d.opx == kAnd ? b & a : b | a;
        break;
      }
      case Decoded::kFloat: {
        const float a = std::bit_cast<float>(r[d.a]), b = std::bit_cast<float>(r[d.b]);
        // The integer conversion takes the raw register bits, not the float view in a.
        r[d.d] = d.opx == kIntToFloat        ? std::bit_cast<uint32_t>(float(int32_t(r[d.a])))
                 : d.opx == kFloatToIntTrunc ? uint32_t(int32_t(a))
                 : d.opx == kFloatMultiply   ? std::bit_cast<uint32_t>(b * a)
                 : d.opx == kFloatAdd        ? std::bit_cast<uint32_t>(b + a)
                                             : std::bit_cast<uint32_t>(b / a);
        break;
      }
      case Decoded::kDivide:
        r[d.d] = d.opx == kDivideSigned ? uint32_t(int32_t(r[d.b]) / int32_t(r[d.a])) : r[d.b] % r[d.a];
        break;
      case Decoded::kLoadAddress: r[d.d] = d.value; break;
      case Decoded::kStore: m.SetWord(r[d.b] + d.value, r[d.d]); break;
      case Decoded::kLoad: r[d.d] = m.Word(r[d.b] + d.value); break;
      case Decoded::kBranch: next = d.value; break;
      case Decoded::kCall: {
        r[game::cpu::reg::kReturnAddress] = next;
        // The new frame starts at the next 64-byte boundary: a stack pointer of 0x5F0044 gives
        // frame 0x5F0080, and r[1] then becomes 0x5F00C0.
        const uint32_t frame = (r[1] + 63) & ~63u, current = r[31] & ~63u;
        // Saves the caller's r0 to r15 into its own frame. This has to come before r[0] and r[1]
        // are changed below, or the return would restore the callee's values.
        std::memcpy(m.work.data() + (current - game::cpu::kWorkRamStart), r.data(), 64);
        ++m.depth;
        r[0] = current | (r[0] & 63);
        r[31] = frame | (r[31] & 63);
        r[1] = frame + 64;
        r[0] &= ~7u;
        next = d.value;
        break;
      }
      case Decoded::kReturn: {
        // The caller's frame must be taken from r[0] first, because the copy below overwrites
        // r[0]; r[31] lies outside the 16 registers copied.
        r[31] = (r[0] & ~63u) | (r[31] & 63);
        std::memcpy(r.data(), m.work.data() + ((r[31] & ~63u) - game::cpu::kWorkRamStart), 64);
        --m.depth;
        next = r[game::cpu::reg::kReturnAddress];
        break;
      }
      case Decoded::kCompareLess: {
        const int32_t a = int32_t(r[d.a]), b = int32_t(r[d.b]);
        const uint32_t cc = a < b ? 4 : a == b ? 2 : 1;
        // Replaces only the three condition bits; SameState compares this register as well.
        r[game::cpu::reg::kArithControl] = (r[game::cpu::reg::kArithControl] & ~7u) | cc;
        if (cc & 4) next = d.value;
        break;
      }
      case Decoded::kYield:
        // Keeps the address after the hook, so the next call starts with the branch back to the
        // top.
        m.ip = next;
        return;
    }
    m.ip = next;
  }
}

struct Bench {
  rex::Runtime runtime;
  PPCContext ctx;
  Program program;
  // Must stay declared after program: members are initialized in declaration order, and the
  // constructor decodes the member, its argument having been moved from.
  std::vector<Decoded> decoded;
  Machine reference;

  explicit Bench(bool memory_and_calls) : Bench(Assemble(memory_and_calls)) {}
  explicit Bench(Program p) : program(std::move(p)), decoded(Predecode(program)) {
    if (!runtime.Setup(rex::PPCImageInfo{})) std::abort();
    auto* heap = runtime.memory()->LookupHeap(0x40000000u);
    uint32_t stack = 0;
    heap->Alloc(0x40000, 0x10000, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                rex::memory::kProtectRead | rex::memory::kProtectWrite, true, &stack);
    ctx.r1 = stack + 0x40000 - 0x100;
    runtime.dispatcher()->SetFunction(game::emu_hooks::addr::kRunNativeHook, &YieldHook);
    LayOpcodeMap(base());
    rex::Store32(base(), game::mc::kWorkRamPointerWord, game::mc::kWorkRam);
    const auto lay = [&](uint32_t emulated, uint32_t word) {
      Assembler::LayEmulatedWord(base(), game::mc::kProgramMemory + emulated, word);
    };
    // The boot words, tables and program must all be in place before kEmuReset is called below.
    lay(0, kSystemTable);
    lay(4, kControlBlock);
    lay(12, program.start);
    lay(kSystemTable + game::cpu::boot::kProcedureTable, kProcedureTable);
    lay(kProcedureTable + game::cpu::boot::kSupervisorStack, kStack);
    lay(kControlBlock + game::cpu::boot::kInterruptTable, 0x1300);
    for (size_t i = 0; i < program.words.size(); ++i) lay(kCode + 4 * uint32_t(i), program.words[i]);
    rex::CallGuest(ctx, base(), game::cp::kEmuReset);

    // The reference starts where the reset leaves the emulated machine.
    for (uint32_t n = 0; n < game::cpu::reg::kCount; ++n) reference.r[n] = rex::Load32(base(), game::cp::kRegisterFile + 4 * n);
    reference.ip = program.start;
  }
  uint8_t* base() { return runtime.base(); }

  // Compares the registers up to and including the arithmetic controls, the two buffer words the
  // mix stores, the instruction pointer and the call depth. Saved frames in work RAM are not
  // compared.
  bool SameState() {
    for (uint32_t n = 0; n < game::cpu::reg::kArithControl + 1; ++n) {
      if (rex::Load32(base(), game::cp::kRegisterFile + 4 * n) != reference.r[n]) return false;
    }
    for (uint32_t k = 0; k < 8; ++k) {
      if (rex::Load8(base(), game::mc::kWorkRam + (kBuffer - game::cpu::kWorkRamStart) + k) !=
          reference.work[kBuffer - game::cpu::kWorkRamStart + k]) {
        return false;
      }
    }
    // The emulated machine keeps its pointer as a guest address; subtracting the start of program
    // memory gives the emulated address the reference uses.
    const uint32_t ip = rex::Load32(base(), game::cp::kInstructionPointer) - game::mc::kProgramMemory;
    return ip == reference.ip && rex::Load32(base(), game::cp::kCallDepth) == reference.depth;
  }
};

// The calling thread's processor time, so other work on the machine does not count.
double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}
template <typename F>
double Seconds(F&& f) {
  const double t0 = ThreadSeconds();
  f();
  return ThreadSeconds() - t0;
}

// Runs both sides once untimed and compares them, then times them in pairs and compares again. The
// Bench outlives this call, so both machines must always advance by the same number of runs.
void Measure(benchmark::State& state, Bench& b) {
  const uint64_t before = b.reference.steps;
  rex::CallGuest(b.ctx, b.base(), game::cp::kEmuRunUntilYield);
  RunReference(b.reference, b.decoded);
  // One run of the full mix is 260,007 instructions: 6 before the loop, 20000 passes of 13, and
  // the hook.
  const uint64_t per_run = b.reference.steps - before;
  if (!b.SameState()) {
    state.SkipWithError("the emulated machine and the switch loop left different states");
    return;
  }
  double emulated_s = 0, switch_s = 0;
  uint64_t allocations = 0;
  for (auto _ : state) {
    // The count is a running total, so the difference around the emulated run leaves out
    // allocations made elsewhere.
    const uint64_t a0 = game::cpu::bench::HeapAllocations();
    emulated_s += Seconds([&] { rex::CallGuest(b.ctx, b.base(), game::cp::kEmuRunUntilYield); });
    allocations += game::cpu::bench::HeapAllocations() - a0;
    switch_s += Seconds([&] { RunReference(b.reference, b.decoded); });
  }
  if (!b.SameState()) {
    state.SkipWithError("the emulated machine and the switch loop drifted apart");
    return;
  }
  const double n = double(state.iterations()) * double(per_run);
  // The library divides this by its own loop time, which covers both sides; the emulated side's
  // own rate is emulated_insn_per_s.
  state.SetItemsProcessed(int64_t(n));
  state.counters["insn_per_run"] = double(per_run);
  state.counters["emulated_insn_per_s"] = n / emulated_s;
  state.counters["emulated_ns_per_insn"] = 1e9 * emulated_s / n;
  state.counters["switch_ns_per_insn"] = 1e9 * switch_s / n;
  // The switch loop's time stands for the work itself: 10 ns emulated against 2 ns in the switch
  // gives an overhead of 8 and a ratio of 5.
  state.counters["dispatch_overhead_ns_per_insn"] = 1e9 * (emulated_s - switch_s) / n;
  state.counters["emulated_time_ratio"] = emulated_s / switch_s;
  state.counters["heap_allocations"] = double(allocations);
  if (allocations != 0) state.SkipWithError("the run loop allocated on the heap");
}

// The library may call this several times with different iteration counts; the static pointer sets
// the machine up once and keeps its state between calls.
void BM_EmulatedMix(benchmark::State& state) {
  static Bench* bench = new Bench(true);
  Measure(state, *bench);
}
void BM_RegisterLoop(benchmark::State& state) {
  static Bench* bench = new Bench(false);
  Measure(state, *bench);
}

void BM_FloatDivideMix(benchmark::State& state) {
  static Bench* bench = new Bench(AssembleFloatDivide());
  Measure(state, *bench);
}

BENCHMARK(BM_EmulatedMix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegisterLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloatDivideMix)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
