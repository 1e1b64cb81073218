#pragma once
// Helpers the scenes' routines share: calls by address with a byte or word answer, the screen
// manager's fields, and the construction of the members the front end's objects embed.

#include <cstdint>
#include <initializer_list>

#include "game/assets/addresses.h"
#include "game/scenes/addresses.h"
#include "game/screens/addresses.h"
#include "game/screens/menus_layout.h"
#include "game/screens/screen_manager_layout.h"
#include "game/shell/addresses.h"
#include "game/shell/front_layout.h"
#include "game/top_level/addresses.h"
#include "game/top_level/registry_layout.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"

namespace game::scenes {

constexpr uint32_t kOnlineCleanUpOwed = scenes::addr::kOnlineCleanUpOwed;

inline int32_t ManagerWord(uint8_t* base, uint32_t field) { return rex::LoadS32(base, scr::kScreenManager + field); }
inline void SetManagerWord(uint8_t* base, uint32_t field, int32_t v) {
  rex::Store32(base, scr::kScreenManager + field, uint32_t(v));
}

// A transition member as the constructors leave it: an empty anchor cache and position (0.0, 0.0),
// the rest set when the owner starts it. Its destruction frees every node and the head.
constexpr uint32_t kAnchorNodeSize = 116;
inline guest::GuestMap TransitionAnchors(PPCContext& ctx, uint8_t* base, uint32_t transition) {
  return guest::GuestMap(ctx, base, transition + shell::ui_transition::kAnchors, kAnchorNodeSize);
}
inline void ConstructTransition(PPCContext& ctx, uint8_t* base, uint32_t transition) {
  TransitionAnchors(ctx, base, transition).Construct();
  const float zero = rex::LoadF32(base, assets::addr::kFloatZero);
  rex::StoreF32(base, transition + shell::ui_transition::kX, zero);
  rex::StoreF32(base, transition + shell::ui_transition::kY, zero);
}
inline void DestroyTransition(PPCContext& ctx, uint8_t* base, uint32_t transition) {
  TransitionAnchors(ctx, base, transition).Release();
}

}  // namespace game::scenes

namespace game::scenes {
// Runs the clean-up the online scene's exit left owed, if any (the backdrop's update, the scenes' enters).
void SettleOwedOnlineCleanUp(PPCContext& ctx, uint8_t* base);
}  // namespace game::scenes
