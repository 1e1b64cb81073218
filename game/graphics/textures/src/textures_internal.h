#pragma once
// Helpers the texture group's files share: the manager, its records and the active device.

#include <cstdint>

#include "game/graphics/addresses.h"
#include "game/graphics/device_layout.h"
#include "game/graphics/texture_layout.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace game::graphics::textures {

namespace tm = texture_manager;
namespace tr = texture_record;

inline uint32_t Arg(const PPCContext& ctx, unsigned n) { return uint32_t(ctx.gpr(3 + n)); }

inline uint32_t ActiveDevice(const uint8_t* base) {
  return rex::Load32(base, addr::kGlDeviceBlock + device_block::kActiveDevice);
}

inline uint32_t ActiveUnit(const uint8_t* base, uint32_t manager) {
  return rex::Load32(base, manager + tm::kActiveUnit);
}
inline uint32_t UnitCurrentCell(uint32_t manager, uint32_t unit) { return manager + tm::kCurrentPerUnit + 4 * unit; }
inline uint32_t SlotCell(uint32_t manager, uint32_t slot) { return manager + tm::kBindingSlots + 4 * slot; }

// A public entry point's work inside the call bracket, which resumes a suspended device for it (only
// suspend mode keeps a saved device, so without one the bracket has nothing to do).
template <typename Body>
void Bracketed(PPCContext& ctx, uint8_t* base, Body&& body) {
  const bool suspended = rex::Load32(base, addr::kGlDeviceBlock + device_block::kSavedDevice) != 0;
  if (suspended) rex::CallGuest(ctx, base, addr::kGlResumeForCall);
  body();
  if (suspended) rex::CallGuest(ctx, base, addr::kGlSuspendAfterCall);
}

}  // namespace game::graphics::textures
