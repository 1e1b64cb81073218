#pragma once
// Guest addresses of the models, meshes and camera (subsystem 23) that other subsystems call.

#include <cstdint>

namespace game::models::addr {

// No image address fixes these functions; they take the subsystem's window of the table.
constexpr uint32_t kWindow = 0x8F170000;
// (two-word handle) copies the scene object's counted handle {object, block} into it, one use added.
constexpr uint32_t kModelSetShareHandle = kWindow + 0x0;

}  // namespace game::models::addr
