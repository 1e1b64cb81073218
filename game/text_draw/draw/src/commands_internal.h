#pragma once
// What the sprite and batch commands share: a record's fields read and written at its host place,
// and a command's preparation steps as its draw makes them through the command's vtable.

#include <bit>
#include <initializer_list>
#include <limits>

#include "draw_internal.h"

namespace game::text_draw {

// A float field at a record's host place: a command finds a record's place once and reaches its
// fields from there (a record never straddles the window at 0xE0000000).
inline float FloatAt(const uint8_t* p) { return std::bit_cast<float>(rex::LoadBE32(p)); }
inline void SetFloatAt(uint8_t* p, float v) { rex::StoreBE32(p, std::bit_cast<uint32_t>(v)); }

// The reciprocals of a texture record's width and height, by which texture coordinates are
// normalised. The last pair is kept by the two words it came from (items drawn in a row mostly share
// a texture size): the same quotients as dividing again, without the two divisions.
struct TexelSize {
  float x, y;
};
inline TexelSize TexelSizeOf(const uint8_t* record) {
  static constinit thread_local struct {
    uint64_t words;
    TexelSize size;
  } last{0, {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()}};  // 1/0
  const uint32_t w = rex::LoadBE32(record + texture_record::kWidth);
  const uint32_t h = rex::LoadBE32(record + texture_record::kHeight);
  const uint64_t words = uint64_t(w) | uint64_t(h) << 32;
  if (words != last.words) [[unlikely]] {
    last.words = words;
    last.size = {1.0f / float(w), 1.0f / float(h)};
  }
  return last.size;
}

// One step: r3 the command, r4 onwards the arguments. The draw calls the step's body directly while
// the steps of kSteps stand at their addresses and the command's vtable slot holds the step's
// address; a hook or a test's fake at any of them, or a vtable leading elsewhere, sends the step
// through the vtable and the dispatcher. The slot is read again for every step (`at` is the
// command's host place), as the virtual call reads it.
template <const auto& kSteps, rex::runtime::GuestFunction kStep, uint32_t kAddress>
[[gnu::always_inline]] inline void RunStep(PPCContext& ctx, uint8_t* base, uint32_t command, const uint8_t* at,
                                           uint32_t slot, std::initializer_list<uint64_t> args = {}) {
  const uint32_t fn = rex::Load32(base, rex::LoadBE32(at) + 4 * slot);
  if (fn == kAddress && rex::OwnFunctionsStand<kSteps>()) [[likely]] {
    ctx.r3 = command;
    rex::detail::SetArgumentRegisters(ctx, 4, args);
    kStep(ctx, base);
  } else {
    rex::CallVirtual(ctx, base, command, slot, args);
  }
}

}  // namespace game::text_draw
