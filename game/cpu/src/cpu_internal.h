#pragma once
// What the CPU's routines and instruction handlers share: the register file and instruction pointer
// in the state block, little-endian instruction words, address translation with its range checks,
// the decoder and the step.

#include <bit>
#include <cstdint>
#include <cstring>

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
inline uint32_t HandlerIndex(uint32_t word) {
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

// True for a memory-format long form with a displacement word after the instruction.
inline bool HasDisplacementWord(uint32_t word) {
  const uint32_t group = word >> 28;
  if (group - 8 >= 5 || !(word & 0x1000)) return false;
  const uint32_t mode = (word >> 10) & 15;
  return mode == 5 || mode >= 12;
}

// A handler-table word that names no function: noted once per index between resets.
[[gnu::noinline]] void NoteUnknownHandler(uint32_t index, uint32_t word);
// Runs the handler of the instruction at guest pointer p and returns its byte count. The handler is
// looked up in the function table on every call, so a hook or a fake put there is always found.
[[gnu::always_inline]] inline uint32_t RunHandler(PPCContext& ctx, uint8_t* base, uint32_t p, uint32_t instruction,
                                                  const rex::runtime::FunctionDispatcher& dispatcher) {
  const uint32_t index = HandlerIndex(instruction);
  const uint32_t word = rex::Load32(base, addr::kEmuHandlerTable + 4 * index);
  if (const rex::runtime::GuestFunction handler = dispatcher.Lookup(word)) [[likely]] {
    ctx.r3 = p;
    handler(ctx, base);
    return uint32_t(ctx.r3);
  }
  NoteUnknownHandler(index, word);
  return 4;
}

// ---- Step ----
// Stops the machine for an instruction pointer outside program memory: one error naming the emulated
// address, and the machine's halt word set until the next reset.
[[gnu::noinline]] void StopMachine(uint8_t* base, uint32_t emulated);
bool MachineHalted(const uint8_t* base);

// Steps the machine. One step runs the instruction at the instruction pointer, advances by its byte
// count, folds and stores the new pointer and R[70]. A run loop keeps one stepper across its steps:
// the pointer and program base a step leaves are where the next one starts, as nothing between two
// steps moves them, so only a handler's changes are read back from the state block.
class Stepper {
 public:
  explicit Stepper(const uint8_t* base) : ip_(InstructionPointer(base)), program_(ProgramBase(base)) {}

  // False when the machine stopped instead.
  [[gnu::always_inline]] bool Step(PPCContext& ctx, uint8_t* base, const rex::runtime::FunctionDispatcher& dispatcher) {
    const uint32_t at = ip_ - program_;
    if (at >= kProgramSize - 4) [[unlikely]] {
      // The last word of program memory runs unless its displacement word would lie past the end.
      if (at != kProgramSize - 4 || HasDisplacementWord(LoadEmulated32(base, ip_))) {
        StopMachine(base, at);
        return false;
      }
    }
    const uint32_t n = RunHandler(ctx, base, ip_, LoadEmulated32(base, ip_), dispatcher);
    program_ = ProgramBase(base);  // a handler may have reset the machine
    uint32_t d = InstructionPointer(base) + n - program_;
    static_assert(kHighFoldStart >= kFoldStart);
    if (d >= kFoldStart) [[unlikely]] d = FoldCodeAddress(d);  // both folds lie above program memory
    ip_ = program_ + d;
    SetInstructionPointer(base, ip_);
    RegisterFile(base).Set(reg::kNextAddress, d);
    return true;
  }

 private:
  uint32_t ip_, program_;
};

[[gnu::noinline]] void NoteBudgetSpent(uint8_t* base, const char* loop);

// A start-up table (procedure table, interrupt table, the control block's kept pointer) outside the
// machine's memory: noted once between resets.
[[gnu::noinline]] void NoteTableOutside(const char* table, uint32_t emulated, bool refused);

// Clears the once-between-resets notes of every part of the CPU.
void ClearCpuNotes();

}  // namespace game::cpu
