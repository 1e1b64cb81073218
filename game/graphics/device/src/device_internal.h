#pragma once
// Helpers the device group's files share: the device block's fields, the call bracket around a
// public entry point, and the hand-over pair around every span the platform owns the device.

#include <cstdint>

#include "layer_internal.h"
#include "game/graphics/addresses.h"
#include "game/graphics/device_layout.h"
#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace game::graphics::internal {

using rex::Arg;

constexpr uint32_t Block(uint32_t offset) { return addr::kGlDeviceBlock + offset; }

inline uint32_t ActiveDevice(const uint8_t* base) { return rex::Load32(base, Block(device_block::kActiveDevice)); }
inline uint32_t SavedDevice(const uint8_t* base) { return rex::Load32(base, Block(device_block::kSavedDevice)); }

// The active device for a call that reaches it, or 0: the layer has no device (its set-up failed or
// never ran), which is logged the first time.
uint32_t DeviceForCall(uint8_t* base);
// False, logged the first time, when the layer has no device at all (neither active nor saved).
bool LayerHasDevice(uint8_t* base);

using graphics::Bracketed;

// The device goes to the platform: state bits set, no shader registers.
void HandDeviceOver(PPCContext& ctx, uint8_t* base, uint32_t device);
// The device comes back: 48 vertex and 80 pixel shader registers, state bits cleared.
void TakeDeviceBack(PPCContext& ctx, uint8_t* base, uint32_t device);

// Resolves the render surface into the texture: flags 0, whole surface, level 0, no clear.
void ResolveInto(PPCContext& ctx, uint8_t* base, uint32_t device, uint32_t texture);

}  // namespace game::graphics::internal
