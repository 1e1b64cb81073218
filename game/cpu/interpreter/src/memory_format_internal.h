#pragma once
// The memory format's nine addressing modes, which the load, store and address handlers and the
// memory-format control transfers share: the effective address and the instruction's length.

#include "cpu_internal.h"

namespace game::cpu {

// In the order of the handler families' address lists (decode subs 0, 8, 4, 5, 7, 12, 13, 14, 15).
enum class Mode : uint32_t {
  kOffset,                  // offset
  kBaseOffset,              // R[base] + offset
  kBase,                    // R[base]
  kRelative,                // instruction address + 8 + disp
  kBaseIndex,               // R[base] + (R[index] << scale)
  kDisplacement,            // disp
  kBaseDisplacement,        // R[base] + disp
  kIndexDisplacement,       // (R[index] << scale) + disp
  kBaseIndexDisplacement,   // R[base] + (R[index] << scale) + disp
};

// The five modes with a displacement word after the instruction are 8 bytes long.
constexpr uint32_t LengthOf(Mode m) {
  return m == Mode::kRelative || m >= Mode::kDisplacement ? 8 : 4;
}

// Fields of a memory-format word.
namespace memory_field {
inline uint32_t Reg(uint32_t word) { return (word >> 19) & 31; }
inline uint32_t Base(uint32_t word) { return (word >> 14) & 31; }
inline uint32_t Offset(uint32_t word) { return word & 0xFFF; }  // unsigned, never sign-extended
inline uint32_t Scale(uint32_t word) { return (word >> 7) & 7; }
inline uint32_t Index(uint32_t word) { return word & 31; }
}  // namespace memory_field

// The effective address of the instruction word at p (modulo 2^32). The relative mode counts from
// the executing instruction's emulated address, not from p.
template <Mode M>
[[gnu::always_inline]] inline uint32_t EffectiveAddress(const uint8_t* base, const Registers& r, const Instruction& i) {
  using namespace memory_field;
  const uint32_t word = i.word;
  [[maybe_unused]] uint32_t disp = 0;
  if constexpr (LengthOf(M) == 8) disp = LoadEmulated32(base, i.p + 4);
  [[maybe_unused]] const auto scaled = [&] { return r[Index(word)] << Scale(word); };
  if constexpr (M == Mode::kOffset) return Offset(word);
  if constexpr (M == Mode::kBaseOffset) return r[Base(word)] + Offset(word);
  if constexpr (M == Mode::kBase) return r[Base(word)];
  if constexpr (M == Mode::kRelative) return i.at + 8 + disp;
  if constexpr (M == Mode::kBaseIndex) return r[Base(word)] + scaled();
  if constexpr (M == Mode::kDisplacement) return disp;
  if constexpr (M == Mode::kBaseDisplacement) return r[Base(word)] + disp;
  if constexpr (M == Mode::kIndexDisplacement) return scaled() + disp;
  if constexpr (M == Mode::kBaseIndexDisplacement) return r[Base(word)] + scaled() + disp;
}

}  // namespace game::cpu

// Defines the nine members of a memory-format family, Name##Offset to Name##BaseIndexDisplacement, with
// Handler (CPU_HANDLER or CPU_SPLIT_HANDLER) from a core template whose last arguments are the mode (and,
// for CPU_SPLIT_HANDLER, the form).
#define CPU_MODE_HANDLER(Handler, Name, ...) Handler(Name, __VA_ARGS__)
#define CPU_MODE_FAMILY(Handler, Name, ...)                                                          \
  CPU_MODE_HANDLER(Handler, Name##Offset, __VA_ARGS__, Mode::kOffset)                                \
  CPU_MODE_HANDLER(Handler, Name##BaseOffset, __VA_ARGS__, Mode::kBaseOffset)                        \
  CPU_MODE_HANDLER(Handler, Name##Base, __VA_ARGS__, Mode::kBase)                                    \
  CPU_MODE_HANDLER(Handler, Name##Relative, __VA_ARGS__, Mode::kRelative)                            \
  CPU_MODE_HANDLER(Handler, Name##BaseIndex, __VA_ARGS__, Mode::kBaseIndex)                          \
  CPU_MODE_HANDLER(Handler, Name##Displacement, __VA_ARGS__, Mode::kDisplacement)                    \
  CPU_MODE_HANDLER(Handler, Name##BaseDisplacement, __VA_ARGS__, Mode::kBaseDisplacement)            \
  CPU_MODE_HANDLER(Handler, Name##IndexDisplacement, __VA_ARGS__, Mode::kIndexDisplacement)          \
  CPU_MODE_HANDLER(Handler, Name##BaseIndexDisplacement, __VA_ARGS__, Mode::kBaseIndexDisplacement)
