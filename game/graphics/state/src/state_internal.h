#pragma once
// Helpers the render-state group's files share: call arguments, the record's fields and changed-group
// mask, device setters on the active device, the call bracket of the public entry points, and workers
// called with float arguments.

#include <bit>
#include <cstdint>
#include <initializer_list>

#include "../../device/src/layer_internal.h"
#include "game/graphics/addresses.h"
#include "game/graphics/device_layout.h"
#include "game/graphics/render_state_layout.h"
#include "guest/numeric.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace game::graphics::state {

using rex::Arg;
// Float argument n of the call, f1 onwards.
inline float FloatArg(const PPCContext& ctx, unsigned n) { return float(ctx.fpr(1 + n)); }

inline float F32(const uint8_t* base, uint32_t a) { return rex::LoadF32(base, a); }
inline uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }

// ORs the groups into the record's changed-group mask.
inline void Mark(uint8_t* base, uint32_t state, uint32_t groups) {
  const uint32_t mask = state + render_state::kChangedGroups;
  rex::Store32(base, mask, rex::Load32(base, mask) | groups);
}

// A Direct3D setter on the layer's active device with the arguments after the device; without an
// active device there is nothing to set.
inline void Setter(PPCContext& ctx, uint8_t* base, uint32_t address, std::initializer_list<uint32_t> args) {
  const uint32_t device = rex::Load32(base, addr::kGlDeviceBlock + device_block::kActiveDevice);
  if (device == 0) return;
  uint64_t words[4] = {device, 0, 0, 0};
  unsigned n = 1;
  for (uint32_t a : args) words[n++] = a;
  switch (n) {
    case 2: rex::CallGuest(ctx, base, address, {words[0], words[1]}); break;
    case 3: rex::CallGuest(ctx, base, address, {words[0], words[1], words[2]}); break;
    default: rex::CallGuest(ctx, base, address, {words[0], words[1], words[2], words[3]}); break;
  }
}

// A worker called with integer arguments and float arguments in f1 onwards.
inline void CallWithFloats(PPCContext& ctx, uint8_t* base, uint32_t address, std::initializer_list<uint64_t> args,
                           std::initializer_list<float> floats) {
  unsigned f = 1;
  for (float v : floats) ctx.fpr(f++) = v;
  rex::CallGuest(ctx, base, address, args);
}

// The argument registers of a call (r3-r10, f1-f8), kept across calls made before the arguments are
// used.
struct CallArguments {
  explicit CallArguments(const PPCContext& ctx) {
    for (unsigned i = 0; i < 8; ++i) {
      gpr[i] = ctx.gpr(3 + i);
      fpr[i] = ctx.fpr(1 + i);
    }
  }
  void Restore(PPCContext& ctx) const {
    for (unsigned i = 0; i < 8; ++i) {
      ctx.gpr(3 + i) = gpr[i];
      ctx.fpr(1 + i) = fpr[i];
    }
  }
  uint64_t gpr[8];
  double fpr[8];
};

using graphics::Bracketed;
using graphics::PackColor;

// GL names the group's files share.
constexpr uint32_t kGlFront = 0x404, kGlBack = 0x405, kGlFrontAndBack = 0x408;
constexpr uint32_t kGlLight0 = 0x4000, kLightCount = 8;

// Group bits of the changed-group mask.
namespace group {
constexpr uint32_t kPoint = 0x2, kLine = 0x4, kPolygon = 0x8, kLighting = 0x40, kFog = 0x80, kDepth = 0x100,
                   kStencil = 0x400, kViewport = 0x800, kTransform = 0x1000, kEnable = 0x2000,
                   kColorBuffer = 0x4000, kTexture = 0x40000, kScissor = 0x80000;
}

}  // namespace game::graphics::state
