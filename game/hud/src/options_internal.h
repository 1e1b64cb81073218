#pragma once
// Helpers the options menus share: calls by address, words, member transitions and menu bases.

#include <cstdint>
#include <initializer_list>

#include "game/assets/addresses.h"
#include "game/hud/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/front_layout.h"
#include "game/shell/shell_layout.h"
#include "game/top_level/addresses.h"
#include "guest/containers.h"
#include "guest/numeric.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"

namespace game::hud::options {

namespace sh = shell::addr;
namespace ut = shell::ui_transition;

constexpr uint32_t kAnchorNodeSize = 116;  // a node of a transition's anchor cache

inline uint32_t Call(PPCContext& ctx, uint8_t* base, uint32_t function, std::initializer_list<uint64_t> args = {}) {
  return uint32_t(rex::CallGuest(ctx, base, function, args));
}
inline bool Yes(PPCContext& ctx, uint8_t* base, uint32_t function, std::initializer_list<uint64_t> args = {}) {
  return (rex::CallGuest(ctx, base, function, args) & 0xFF) != 0;
}
inline int32_t Signed(PPCContext& ctx, uint8_t* base, uint32_t function, std::initializer_list<uint64_t> args = {}) {
  return int32_t(uint32_t(rex::CallGuest(ctx, base, function, args)));
}
inline int32_t S32(uint8_t* base, uint32_t at) { return int32_t(rex::Load32(base, at)); }
inline void SetS32(uint8_t* base, uint32_t at, int32_t v) { rex::Store32(base, at, uint32_t(v)); }

// Opacity times the alpha scale in single precision, truncated to 64 bits (saturating, NaN the
// most negative value), its low byte.
inline uint8_t Alpha(uint8_t* base, float opacity) {
  const float product = opacity * rex::LoadF32(base, assets::addr::kColourFactor);
  return uint8_t(uint64_t(guest::TruncateToInt64(product)) & 0xFF);
}

// A transition member as constructed: an empty anchor cache and position (0.0, 0.0).
inline void ConstructTransition(PPCContext& ctx, uint8_t* base, uint32_t transition) {
  guest::GuestMap(ctx, base, transition + ut::kAnchors, kAnchorNodeSize).Construct();
  const float zero = rex::LoadF32(base, assets::addr::kFloatZero);
  rex::StoreF32(base, transition + ut::kX, zero);
  rex::StoreF32(base, transition + ut::kY, zero);
}
inline void DestroyTransition(PPCContext& ctx, uint8_t* base, uint32_t transition) {
  guest::GuestMap(ctx, base, transition + ut::kAnchors, kAnchorNodeSize).Release();
}
inline void MenuBase(PPCContext& ctx, uint8_t* base, uint32_t menu, uint32_t vtable) {
  Call(ctx, base, sh::kUiMenuConstruct, {menu});
  rex::Store32(base, menu, vtable);
}
// The question dialog a menu holds as a member: a registry object with the result task's table and
// its own transition; destroyed in the reverse order.
inline void ConstructResultDialog(PPCContext& ctx, uint8_t* base, uint32_t dialog) {
  Call(ctx, base, top_level::addr::kRegistryObjectConstruct, {dialog});
  rex::Store32(base, dialog, sh::kResultTaskVtable);
  ConstructTransition(ctx, base, dialog + shell::result_task::kTransition);
}
inline void DestroyResultDialog(PPCContext& ctx, uint8_t* base, uint32_t dialog) {
  DestroyTransition(ctx, base, dialog + shell::result_task::kTransition);
  Call(ctx, base, top_level::addr::kRegistryObjectDestruct, {dialog});
}
// A member's own transition, then the menu base.
inline void MenuDestruct(PPCContext& ctx, uint8_t* base, uint32_t menu, uint32_t transition) {
  DestroyTransition(ctx, base, menu + transition);
  Call(ctx, base, addr::kUiMenuDestruct, {menu});
}

}  // namespace game::hud::options
