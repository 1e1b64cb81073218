#pragma once
// Guest addresses of the screen manager, scenes and screens (subsystem 21) that other subsystems
// call.

#include <cstdint>

namespace game::screens::addr {

// No image address fixes these routines; they take the subsystem's window of the table.
constexpr uint32_t kWindow = 0x8F150000;
constexpr uint32_t kScreenManagerGet = kWindow + 0x000;  // -> the ScreenManager (+0: the current scene)

}  // namespace game::screens::addr
