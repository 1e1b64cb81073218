#pragma once
// What the CPU's routines and instruction handlers share: the register file and instruction pointer
// in the state block, little-endian instruction words, address translation with its range checks,
// the decoder, the handlers' cores and fast forms, and the step.

#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "game/cpu/addresses.h"
#include "game/cpu/cpu_layout.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"

namespace game::cpu {

// ---- Emulated words: least significant byte first ----
inline uint32_t LoadEmulated32(const uint8_t* base, uint32_t address) {
  uint32_t v;
  // Instruction words lie in program memory, below the high window: a test the processor predicts
  // rather than the offset's arithmetic on every fetch.
  if (address < rex::kHighWindowBase) [[likely]] {
    std::memcpy(&v, base + address, 4);
  } else {
    std::memcpy(&v, rex::HostPtr(base, address), 4);
  }
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

// ---- Register file, through the register-file pointer of the state block ----
struct Registers {
  uint8_t* base;
  uint32_t file;  // guest address of R[0]

  uint32_t operator[](uint32_t n) const { return rex::LoadBE32(Host() + 4 * n); }
  void Set(uint32_t n, uint32_t value) const { rex::StoreBE32(Host() + 4 * n, value); }
  uint32_t Address(uint32_t n) const { return file + 4 * n; }
  // Host pointer of R[0]. The pointer word only ever holds EmuRegisterFile, which lies wholly below the
  // high window, so R[n] is n words on in host memory too and a handler finds the file's place once.
  uint8_t* Host() const {
    if (file == addr::kRegisterFile) [[likely]] return base + addr::kRegisterFile;
    return rex::HostPtr(base, file);
  }
};
static_assert(addr::kRegisterFile + 4 * reg::kCount <= rex::kHighWindowBase);
inline Registers RegisterFile(uint8_t* base) { return {base, rex::Load32(base, addr::kRegisterFilePointer)}; }

// ---- Register-format operands: a = src1 + 32 x lit1, b = src2 + 32 x lit2, d = dst + 32 x lit3 ----
struct Operands {
  uint32_t a, b, d;
};
[[gnu::always_inline]] inline Operands Decode(uint32_t word) {
  return {(word & 31) + 32 * ((word >> 11) & 1), ((word >> 14) & 31) + 32 * ((word >> 12) & 1),
          ((word >> 19) & 31) + 32 * ((word >> 13) & 1)};
}
// The operands of the register-format instruction at the current step (its address in r3).
[[gnu::always_inline]] inline Operands DecodeAt(const uint8_t* base, uint32_t word_address) {
  return Decode(LoadEmulated32(base, word_address));
}

// Guest address of a multi-word source: R[field] on, or with the literal flag the literal record of
// field & 15.
inline uint32_t WideSource(const Registers& r, uint32_t field, bool literal) {
  return literal ? addr::kEmuLiteralTable + kLiteralRecordSize * (field & 15) : r.Address(field);
}

// ---- Instruction pointer: a guest pointer into program memory ----
inline uint32_t ProgramBase(const uint8_t* base) { return rex::Load32(base, addr::kProgramBase); }
inline uint32_t InstructionPointer(const uint8_t* base) { return rex::Load32(base, addr::kInstructionPointer); }
inline void SetInstructionPointer(uint8_t* base, uint32_t ip) { rex::Store32(base, addr::kInstructionPointer, ip); }
inline uint32_t InstructionAddress(const uint8_t* base) { return InstructionPointer(base) - ProgramBase(base); }

// The folding of an emulated code address that the step and a call apply.
inline uint32_t FoldCodeAddress(uint32_t a) {
  if (a - kFoldStart < kFoldSize) return a - kFoldStart;
  if (a >= kHighFoldStart) return a & kHighFoldMask;
  return a;
}

// ---- Address translation ----
// Guest pointer of emulated address a in program memory, its upper half or work RAM, else 0.
inline uint32_t TranslateAddress(const uint8_t* base, uint32_t a) {
  if (a < kProgramSize) return ProgramBase(base) + a;
  if (a - kUpperHalfStart < kUpperHalfSize) return rex::Load32(base, addr::kUpperHalfBase) + (a - kUpperHalfStart);
  if (a - kWorkRamStart < kWorkRamSize) return rex::Load32(base, addr::kWorkRamBase) + (a - kWorkRamStart);
  return 0;
}
// As TranslateAddress, for n bytes from a that must all lie in the same one of those ranges.
// Work RAM is tried first: the ranges do not overlap, and the frames every call and return copies lie there.
inline uint32_t TranslateRange(const uint8_t* base, uint32_t a, uint32_t n) {
  if (a - kWorkRamStart < kWorkRamSize) [[likely]] {
    return n <= kWorkRamSize - (a - kWorkRamStart) ? rex::Load32(base, addr::kWorkRamBase) + (a - kWorkRamStart) : 0;
  }
  if (a < kProgramSize) return n <= kProgramSize - a ? ProgramBase(base) + a : 0;
  if (a - kUpperHalfStart < kUpperHalfSize) {
    return n <= kUpperHalfSize - (a - kUpperHalfStart)
               ? rex::Load32(base, addr::kUpperHalfBase) + (a - kUpperHalfStart)
               : 0;
  }
  return 0;
}

// ---- Emulated words through the bus ----
// A word read (0 where the bus answers nothing) and a word written, by emulated address.
uint32_t BusWord(PPCContext& ctx, uint8_t* base, uint32_t a);
void BusPutWord(PPCContext& ctx, uint8_t* base, uint32_t a, uint32_t value);

// ---- Frames: R[0]-R[15] kept raw (game byte order) in emulated memory ----
// A frame or record whose bytes lie outside the translated ranges has no storage: a save is dropped
// and a load gives zeros, noted once between resets.
// Inline, so that a call's or return's fixed size becomes a fixed-size copy.
[[gnu::noinline]] void NoteFrameOutside(uint32_t emulated);
[[gnu::always_inline]] inline void SaveFrameWords(uint8_t* base, uint32_t from, uint32_t emulated, uint32_t bytes) {
  if (const uint32_t to = TranslateRange(base, emulated, bytes)) [[likely]] {
    std::memcpy(rex::HostPtr(base, to), rex::HostPtr(base, from), bytes);
    return;
  }
  NoteFrameOutside(emulated);
}
[[gnu::always_inline]] inline void LoadFrameWords(uint8_t* base, uint32_t to, uint32_t emulated, uint32_t bytes) {
  if (const uint32_t from = TranslateRange(base, emulated, bytes)) [[likely]] {
    std::memcpy(rex::HostPtr(base, to), rex::HostPtr(base, from), bytes);
    return;
  }
  rex::FillGuest(base, to, 0, bytes);
  NoteFrameOutside(emulated);
}

// ---- Decode ----
// Handler-table index of an instruction word: opcode x 16 + the sub-field of its opcode group.
constexpr uint32_t HandlerIndex(uint32_t word) {
  const uint32_t opcode = word >> 24;
  const uint32_t group = opcode >> 4;
  uint32_t sub = 0;
  if (group - 5 < 3) {
    sub = (word >> 7) & 15;
  } else if (group - 8 < 5) {
    sub = (word & 0x1000) ? (word >> 10) & 15 : (word & 0x2000) ? 8 : 0;
  }
  return opcode * 16 + sub;
}

// The same, looked up: the index depends only on the opcode and bits 7-13 of the word.
struct HandlerIndexTable {
  static constexpr uint32_t Key(uint32_t word) { return ((word >> 17) & 0x7F80) | ((word >> 7) & 0x7F); }
  constexpr HandlerIndexTable() {
    for (uint32_t k = 0; k < std::size(index); ++k) index[k] = uint16_t(HandlerIndex((k >> 7) << 24 | (k & 0x7F) << 7));
  }
  uint16_t index[1 << 15] = {};
};
inline constexpr HandlerIndexTable kHandlerIndices{};
[[gnu::always_inline]] inline uint32_t LookUpHandlerIndex(uint32_t word) {
  return kHandlerIndices.index[HandlerIndexTable::Key(word)];
}

// True for a memory-format long form with a displacement word after the instruction.
inline bool HasDisplacementWord(uint32_t word) {
  const uint32_t group = word >> 28;
  if (group - 8 >= 5 || !(word & 0x1000)) return false;
  const uint32_t mode = (word >> 10) & 15;
  return mode == 5 || mode >= 12;
}

// A handler-table word that names no function: noted once per index between resets.
[[gnu::noinline]] void NoteUnknownHandler(uint32_t index, uint32_t word);
// Runs the handler that handler-table entry `index` names, for the instruction at guest pointer p, and
// returns its byte count. The handler is looked up in the function table on every call, so a hook or a
// fake put there is always found. RunHandler does so for the entry of an instruction word.
[[gnu::always_inline]] inline uint32_t RunTableEntry(PPCContext& ctx, uint8_t* base, uint32_t p, uint32_t index,
                                                     const rex::runtime::FunctionDispatcher& dispatcher) {
  const uint32_t word = rex::Load32(base, addr::kEmuHandlerTable + 4 * index);
  if (const rex::runtime::GuestFunction handler = dispatcher.Lookup(word)) [[likely]] {
    ctx.r3 = p;
    handler(ctx, base);
    return uint32_t(ctx.r3);
  }
  NoteUnknownHandler(index, word);
  return 4;
}
[[gnu::always_inline]] inline uint32_t RunHandler(PPCContext& ctx, uint8_t* base, uint32_t p, uint32_t instruction,
                                                  const rex::runtime::FunctionDispatcher& dispatcher) {
  return RunTableEntry(ctx, base, p, HandlerIndex(instruction), dispatcher);
}

// ---- Handlers and their fast forms ----
// A handler's work is written once, as a core that takes the instruction already fetched: its guest
// pointer p, its emulated address and its word, and the register file. From the core come the handler
// as the table names it (argument: the instruction pointer in r3, result: the byte count in r3) and its
// fast form, which the run loops call directly, without the round trips through the context and the
// state block, for as long as the function table still holds the handler itself at the table word.
struct Instruction {
  uint32_t p;     // guest pointer of the instruction
  uint32_t at;    // emulated address of the executing instruction (the instruction pointer's)
  uint32_t word;  // the instruction word
  uint32_t bias;  // added to a byte count: 0 for the handler, `at` for the fast form

  // A core's result for byte count n: the handler's n, the fast form's emulated address the step goes on at.
  uint64_t Next(uint32_t n) const { return uint32_t(bias + n); }
};
// A core's result: i.Next(the byte count), or CalledOut(the byte count) when the core called through the
// function table or placed the instruction pointer itself; the step then reads the pointer and program
// base back from the state block, as it does after any handler called the table's way.
constexpr uint64_t kCalledOut = uint64_t(1) << 63;
inline uint64_t CalledOut(uint32_t bytes) { return kCalledOut | bytes; }

// A fast form returns the emulated address the instruction leads to (before folding), or CalledOut(the
// byte count) when the core called out.
using FastHandler = uint64_t (*)(PPCContext& ctx, uint8_t* base, uint32_t p, uint32_t at, uint32_t word);

// The fast form of a handler, entered at static initialisation. FastFormIndex gives its index in
// g_fast_forms, or 0 for a function that has none: form 0 runs the function the protocol's way.
void RegisterFastForm(rex::runtime::GuestFunction handler, FastHandler fast);
uint32_t FastFormIndex(rex::runtime::GuestFunction handler);
extern FastHandler g_fast_forms[];

// The handler: the core with the instruction at r3 and the register file the state block names.
template <auto Core>
void RunCore(PPCContext& ctx, uint8_t* base) {
  const uint32_t p = uint32_t(ctx.r3);
  ctx.r3 = uint32_t(Core(ctx, base, RegisterFile(base), Instruction{p, InstructionAddress(base), LoadEmulated32(base, p), 0}));
}
// The fast form: the run loop calls it only while the register-file pointer holds EmuRegisterFile.
template <auto Core>
uint64_t RunCoreFast(PPCContext& ctx, uint8_t* base, uint32_t p, uint32_t at, uint32_t word) {
  return Core(ctx, base, Registers{base, addr::kRegisterFile}, Instruction{p, at, word, at});
}

#define CPU_FAST_FORM_AT(n, Name, ...)                                                                  \
  [[maybe_unused]] const bool cpu_fast_form_##n =                                                       \
      (::game::cpu::RegisterFastForm(&Name, &::game::cpu::RunCoreFast<&__VA_ARGS__>), true);
#define CPU_FAST_FORM(n, Name, ...) CPU_FAST_FORM_AT(n, Name, __VA_ARGS__)
// Defines handler Name from a core and enters its fast form.
#define CPU_HANDLER(Name, ...)                                                                          \
  void Name(PPCContext& ctx, uint8_t* base) { ::game::cpu::RunCore<&__VA_ARGS__>(ctx, base); }         \
  CPU_FAST_FORM(__COUNTER__, Name, __VA_ARGS__)

// The fast form of a handler written to the handler protocol that works on the register file alone and
// calls nothing: the handler itself, called directly (CallsOut: one that may call out, such as a trap).
template <rex::runtime::GuestFunction Handler, bool CallsOut = false>
uint64_t RunProtocolFast(PPCContext& ctx, uint8_t* base, uint32_t p, uint32_t at, uint32_t) {
  ctx.r3 = p;
  Handler(ctx, base);
  return CallsOut ? CalledOut(uint32_t(ctx.r3)) : uint32_t(ctx.r3) + at;
}
#define CPU_PROTOCOL_FAST_FORM(Name, ...)                                                               \
  [[maybe_unused]] const bool cpu_fast_form_##Name =                                                    \
      (::game::cpu::RegisterFastForm(&Name, &::game::cpu::RunProtocolFast<&Name __VA_OPT__(, ) __VA_ARGS__>), true);

// The same, for a core template named without its closing bracket (as the mode families pass it).
#define CPU_HANDLER_OF(Name, ...) CPU_HANDLER(Name, __VA_ARGS__>)

// Defines handler Name from a core template whose last argument says which form it runs in (true: the
// fast form), for a core that must leave the state block as the handler protocol has it.
#define CPU_SPLIT_HANDLER(Name, ...)                                                                    \
  void Name(PPCContext& ctx, uint8_t* base) { ::game::cpu::RunCore<&__VA_ARGS__, false>>(ctx, base); } \
  CPU_FAST_FORM(__COUNTER__, Name, __VA_ARGS__, true>)

// The call and return the call handlers make, as the function table's EmuCall and EmuReturn do them.
void EmuCall(PPCContext& ctx, uint8_t* base);
void EmuReturn(PPCContext& ctx, uint8_t* base);
// The depth counter a call or plain return counts on: the interrupted state's while R[69] bit 13 is set.
inline uint32_t DepthCounter(const Registers& r) {
  return (r[reg::kProcessControl] & reg::kInterruptedState) ? addr::kInterruptedDepth : addr::kCallDepth;
}
inline void AddToCounter(uint8_t* base, uint32_t counter, uint32_t delta) {
  rex::Store32(base, counter, rex::Load32(base, counter) + delta);
}
// A call's frame: the return address kept in R[2], the caller's locals saved, the depth counted on;
// returns the folded target, where the instruction pointer goes.
[[gnu::always_inline]] inline uint32_t EnterCallFrame(uint8_t* base, const Registers& r, uint32_t return_address,
                                                      uint32_t target) {
  r.Set(reg::kReturnAddress, return_address);
  const uint32_t frame = (r[reg::kStackPointer] + kFrameSize - 1) & ~reg::kFrameMask;
  const uint32_t current = r[reg::kFramePointer] & ~reg::kFrameMask;
  SaveFrameWords(base, r.Address(0), current, 4 * reg::kLocals);
  AddToCounter(base, DepthCounter(r), 1);
  r.Set(reg::kPreviousFrame, current | (r[reg::kPreviousFrame] & reg::kFrameMask));
  r.Set(reg::kFramePointer, frame | (r[reg::kFramePointer] & reg::kFrameMask));
  r.Set(reg::kStackPointer, frame + kFrameSize);
  r.Set(reg::kPreviousFrame, r[reg::kPreviousFrame] & ~reg::kReturnKindMask);
  return FoldCodeAddress(target);
}
// The plain (not interrupt) return: back to the caller's frame; returns the emulated address in its R[2].
[[gnu::always_inline]] inline uint32_t LeavePlainFrame(uint8_t* base, const Registers& r) {
  r.Set(reg::kFramePointer, (r[reg::kPreviousFrame] & ~reg::kFrameMask) | (r[reg::kFramePointer] & reg::kFrameMask));
  LoadFrameWords(base, r.Address(0), r[reg::kFramePointer] & ~reg::kFrameMask, 4 * reg::kLocals);
  AddToCounter(base, DepthCounter(r), uint32_t(-1));
  return r[reg::kReturnAddress];
}
// True when R[0] marks the frame as an interrupt's.
inline bool InterruptFrame(const Registers& r) { return (r[reg::kPreviousFrame] & reg::kReturnKindMask) != 0; }

// ---- Step ----
// Stops the machine for an instruction pointer outside program memory: one error naming the emulated
// address, and the machine's halt word set until the next reset.
[[gnu::noinline]] void StopMachine(uint8_t* base, uint32_t emulated);
bool MachineHalted(const uint8_t* base);

// Which handlers' fast forms stand for the table words, for the function table of one stamp: one slot
// per table index holding the table word it was found for (as stored, most significant byte first) and
// the fast form (form 0 runs the function the table names the handler protocol's way), and whether
// EmuCall and EmuReturn stand at their addresses. Kept per thread; the fast forms read it only while
// the stamp it was made for is the table's.
struct FastFormCache {
  struct Slot {
    uint32_t word;
    uint32_t form;
  };
  uint64_t stamp = 0;  // stamps start at 1
  const rex::runtime::FunctionDispatcher* dispatcher = nullptr;
  bool call_stands = false, return_stands = false;
  Slot slots[kHandlerTableSize] = {};
};
extern constinit thread_local FastFormCache g_fast_form_cache;
[[gnu::noinline]] void ResetFastFormCache(const rex::runtime::FunctionDispatcher& dispatcher);
// Looks up the function at table index `index` and keeps it with its fast form.
[[gnu::noinline]] void FillFastFormSlot(FastFormCache::Slot& slot, const uint8_t* base, uint32_t index,
                                        const rex::runtime::FunctionDispatcher& dispatcher);

// How a step ended.
enum class StepEnd {
  kRan,        // a fast form ran without calling out: nothing but the instruction pointer and R[70] moved
  kCalledOut,  // a handler ran the protocol's way or called out: anything in the state block may have changed
  kStopped,    // the machine stopped instead
};

// Where a step that called out (or ran a handler the protocol's way) leaves the stepper: the state
// block read back after the handler (it may have reset the machine, or changed the function table, whose
// stamp the fast-form cache follows), the instruction pointer advanced by the handler's byte count and
// folded, and R[70] stored. `fast`: whether the fast forms may run (they take R[n] at EmuRegisterFile and
// fetch below the high window).
struct StepperState {
  uint32_t ip, program;
  bool fast;
};
[[gnu::noinline]] StepperState ReadBackState(const uint8_t* base, const rex::runtime::FunctionDispatcher& dispatcher);
[[gnu::noinline]] StepperState AdvanceAfterHandler(uint8_t* base, const rex::runtime::FunctionDispatcher& dispatcher,
                                                   uint32_t bytes);
// A step at guest pointer p whose table entry `index` changed since its slot was filled: the entry's
// function is kept with its fast form, and run the protocol's way this once (a 4-byte no-op when the
// entry names no function).
[[gnu::noinline]] StepperState StepWithoutFastForm(PPCContext& ctx, uint8_t* base, uint32_t p, uint32_t index,
                                                   const rex::runtime::FunctionDispatcher& dispatcher);

// Steps the machine. One step runs the instruction at the instruction pointer, advances by its byte
// count, folds and stores the new pointer and R[70]. A run loop keeps one stepper across its steps:
// the pointer and program base a step leaves are where the next one starts, as nothing between two
// steps moves them, so only a handler's changes are read back from the state block.
//
// Each step finds its handler from the table word through the function table. While the function
// table's stamp stays, the function found for a table word is kept with its fast form. The stamp is
// read when the stepper starts and after every step that called out (on this thread only a handler
// or what it calls changes the table), and a changed table word or stamp looks the function up again,
// so a hook or fake put at a handler's address takes its steps from then on.
class Stepper {
 public:
  Stepper(const uint8_t* base, const rex::runtime::FunctionDispatcher& dispatcher)
      : dispatcher_(dispatcher), slots_(g_fast_form_cache.slots) {
    Take(ReadBackState(base, dispatcher));
  }

  [[gnu::always_inline]] StepEnd Step(PPCContext& ctx, uint8_t* base) {
    if (fast_) [[likely]] return FastStep(ctx, base);
    const uint32_t at = ip_ - program_;
    if (!InProgramMemory(base, at)) [[unlikely]] return StepEnd::kStopped;
    return AfterHandler(base, RunHandler(ctx, base, ip_, LoadEmulated32(base, ip_), dispatcher_));
  }

  // A step that may take a fast form: after a step that ran one (kRan), or when Step would.
  [[gnu::always_inline]] StepEnd FastStep(PPCContext& ctx, uint8_t* base) {
    const uint32_t at = ip_ - program_;
    if (!InProgramMemory(base, at)) [[unlikely]] return StepEnd::kStopped;
    uint32_t word;
    std::memcpy(&word, base + ip_, 4);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
    const uint32_t index = LookUpHandlerIndex(word);
    uint32_t stored;
    std::memcpy(&stored, base + addr::kEmuHandlerTable + 4 * index, 4);
    FastFormCache::Slot& slot = slots_[index];
    if (slot.word != stored) [[unlikely]] {
      Take(StepWithoutFastForm(ctx, base, ip_, index, dispatcher_));
      return StepEnd::kCalledOut;
    }
    const uint64_t result = g_fast_forms[slot.form](ctx, base, ip_, at, word);
    if (result & kCalledOut) [[unlikely]] return AfterHandler(base, uint32_t(result));
    uint32_t d = uint32_t(result);
    static_assert(kHighFoldStart >= kFoldStart);
    if (d >= kFoldStart) [[unlikely]] d = FoldCodeAddress(d);  // both folds lie above program memory
    ip_ = program_ + d;
    SetInstructionPointer(base, ip_);
    rex::StoreBE32(base + addr::kRegisterFile + 4 * reg::kNextAddress, d);
    return StepEnd::kRan;
  }

 private:
  // False, with the machine stopped, when the instruction at emulated address `at` lies outside program
  // memory. The last word of program memory runs unless its displacement word would lie past the end.
  [[gnu::always_inline]] bool InProgramMemory(uint8_t* base, uint32_t at) {
    if (at >= kProgramSize - 4) [[unlikely]] {
      if (at != kProgramSize - 4 || HasDisplacementWord(LoadEmulated32(base, ip_))) {
        StopMachine(base, at);
        return false;
      }
    }
    return true;
  }
  [[gnu::always_inline]] StepEnd AfterHandler(uint8_t* base, uint32_t bytes) {
    Take(AdvanceAfterHandler(base, dispatcher_, bytes));
    return StepEnd::kCalledOut;
  }
  void Take(const StepperState& state) {
    ip_ = state.ip;
    program_ = state.program;
    fast_ = state.fast;
  }

  uint32_t ip_ = 0, program_ = 0;
  bool fast_ = false;
  const rex::runtime::FunctionDispatcher& dispatcher_;
  FastFormCache::Slot* slots_;
};

[[gnu::noinline]] void NoteBudgetSpent(uint8_t* base, const char* loop);

// A start-up table (procedure table, interrupt table, the control block's kept pointer) outside the
// machine's memory: noted once between resets.
[[gnu::noinline]] void NoteTableOutside(const char* table, uint32_t emulated, bool refused);

// Clears the once-between-resets notes of every part of the CPU.
void ClearCpuNotes();

}  // namespace game::cpu
