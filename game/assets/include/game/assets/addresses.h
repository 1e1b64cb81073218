#pragma once
// Guest addresses of the asset catalogue, identifier objects and core classes (subsystem 5) that
// other subsystems and the host's hooks call.

#include <cstdint>

namespace game::assets::addr {

// (message text, ...): the game's diagnostic message sink and its shared empty routine; many
// routines call it, and table slots that have nothing to do name it.
constexpr uint32_t kEmptyDebugMessage = 0x82126280;

}  // namespace game::assets::addr
