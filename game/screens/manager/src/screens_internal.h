#pragma once
// What the scene and screen functions share: their step words in the screen manager, the emulated
// work-RAM bytes they watch, the overlay they post to and the machine task they start and stop.

#include <cstdint>

#include "game/bridges/addresses.h"
#include "game/screens/addresses.h"
#include "game/screens/screen_manager_layout.h"
#include "game/top_level/addresses.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"

namespace game::screens {

// Emulated work-RAM places the front end watches (the machine's little-endian order).
namespace emu {
constexpr uint32_t kStateByte = 0x5010A0;     // the program's state (16: ready for the hand-over)
constexpr uint32_t kSubStateWord = 0x5010A4;  // sub-state byte, and the hand-over's command word
}  // namespace emu

inline uint32_t ManagerField(uint32_t field) { return addr::kScreenManager + field; }
inline int32_t ScreenStep(uint8_t* base) { return int32_t(rex::Load32(base, ManagerField(manager::kScreenStep))); }
inline void SetScreenStep(uint8_t* base, int32_t step) {
  rex::Store32(base, ManagerField(manager::kScreenStep), uint32_t(step));
}
inline int32_t SceneStep(uint8_t* base) { return int32_t(rex::Load32(base, ManagerField(manager::kSceneStep))); }
inline void SetSceneStep(uint8_t* base, int32_t step) {
  rex::Store32(base, ManagerField(manager::kSceneStep), uint32_t(step));
}

// A byte of the emulated work RAM, read through the bridges' copy of it.
inline uint8_t EmulatedByte(PPCContext& ctx, uint8_t* base, uint32_t emulated) {
  const uint32_t ram = uint32_t(rex::CallGuest(ctx, base, bridges::addr::kWorkRamBase));
  return rex::Load8(base, ram + (emulated - bridges::emu::kWorkRamStart));
}

}  // namespace game::screens
