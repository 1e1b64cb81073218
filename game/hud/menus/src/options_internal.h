#pragma once
// Helpers the options menus share: calls by address, words, member transitions and menu bases.

#include <cstdint>
#include <initializer_list>

#include "game/assets/addresses.h"
#include "game/hud/addresses.h"
#include "game/screens/addresses.h"
#include "game/screens/screen_manager_layout.h"
#include "game/shell/addresses.h"
#include "game/shell/front_layout.h"
#include "game/shell/shell_layout.h"
#include "game/top_level/addresses.h"
#include "guest/containers.h"
#include "guest/numeric.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"

namespace game::hud::options {

constexpr uint32_t kAnchorNodeSize = 116;  // a node of a transition's anchor cache

inline void SetS32(uint8_t* base, uint32_t at, int32_t v) { rex::Store32(base, at, uint32_t(v)); }

// Opacity times the alpha scale in single precision, truncated to 64 bits (saturating, NaN the
// most negative value), its low byte.
inline uint8_t Alpha(uint8_t* base, float opacity) {
  const float product = opacity * rex::LoadF32(base, assets::addr::kColourFactor);
  return uint8_t(uint64_t(guest::TruncateToInt64(product)) & 0xFF);
}

// A transition member as constructed: an empty anchor cache and position (0.0, 0.0).
inline void ConstructTransition(PPCContext& ctx, uint8_t* base, uint32_t transition) {
  guest::GuestMap(ctx, base, transition + shell::ui_transition::kAnchors, kAnchorNodeSize).Construct();
  const float zero = rex::LoadF32(base, assets::addr::kFloatZero);
  rex::StoreF32(base, transition + shell::ui_transition::kX, zero);
  rex::StoreF32(base, transition + shell::ui_transition::kY, zero);
}
inline void DestroyTransition(PPCContext& ctx, uint8_t* base, uint32_t transition) {
  guest::GuestMap(ctx, base, transition + shell::ui_transition::kAnchors, kAnchorNodeSize).Release();
}
inline void MenuBase(PPCContext& ctx, uint8_t* base, uint32_t menu, uint32_t vtable) {
  rex::CallGuest(ctx, base, sh::kUiMenuConstruct, {menu});
  rex::Store32(base, menu, vtable);
}
// The question dialog a menu holds as a member: a registry object with the result task's table and
// its own transition; destroyed in the reverse order.
inline void ConstructResultDialog(PPCContext& ctx, uint8_t* base, uint32_t dialog) {
  rex::CallGuest(ctx, base, top_level::addr::kRegistryObjectConstruct, {dialog});
  rex::Store32(base, dialog, sh::kResultTaskVtable);
  ConstructTransition(ctx, base, dialog + shell::result_task::kTransition);
}
inline void DestroyResultDialog(PPCContext& ctx, uint8_t* base, uint32_t dialog) {
  DestroyTransition(ctx, base, dialog + shell::result_task::kTransition);
  rex::CallGuest(ctx, base, top_level::addr::kRegistryObjectDestruct, {dialog});
}
// A member's own transition, then the menu base.
inline void MenuDestruct(PPCContext& ctx, uint8_t* base, uint32_t menu, uint32_t transition) {
  DestroyTransition(ctx, base, menu + transition);
  rex::CallGuest(ctx, base, addr::kUiMenuDestruct, {menu});
}

// The screen manager is in scene 3 (the in-game menus), where the menus open without animation.
inline bool SceneThree(uint8_t* base) {
  return rex::LoadS32(base, screens::addr::kScreenManager + screens::manager::kScene) == 3;
}

// A menu with a question dialog as constructed: the menu base with the menu's table, its own
// transition at `transition`, the dialog at `dialog` (offsets in the menu).
inline void ConstructDialogMenu(PPCContext& ctx, uint8_t* base, uint32_t menu, uint32_t vtable, uint32_t transition,
                                uint32_t dialog) {
  MenuBase(ctx, base, menu, vtable);
  ConstructTransition(ctx, base, menu + transition);
  ConstructResultDialog(ctx, base, menu + dialog);
}
// The destructor of such a menu (r3 the menu, answered): the dialog, the transition, the menu base.
inline void DestructDialogMenu(PPCContext& ctx, uint8_t* base, uint32_t transition, uint32_t dialog) {
  const uint32_t menu = uint32_t(ctx.r3);
  DestroyResultDialog(ctx, base, menu + dialog);
  MenuDestruct(ctx, base, menu, transition);
  ctx.r3 = menu;
}

// The confirm step of a menu of value rows with arrows (r3 the menu, r4 the player): nothing while the
// content task is busy (A waits for the save job), else the default confirm, the layers ended, the
// transition at `transition` hidden, the arrows at `arrows` released and the byte at `done` set
// (offsets in the menu).
inline void ConfirmArrowsMenu(PPCContext& ctx, uint8_t* base, uint32_t transition, uint32_t arrows, uint32_t done) {
  const uint32_t menu = uint32_t(ctx.r3), player = uint32_t(ctx.r4);
  if (rex::CallGuestU8(ctx, base, sh::kOptionsContentTaskIdle) == 0) return;
  rex::CallGuest(ctx, base, sh::kUiMenuOnConfirmDefault, {menu, player});
  rex::CallGuest(ctx, base, sh::kUiMenuEndLayers, {menu});
  rex::CallGuest(ctx, base, sh::kUiTransitionHide, {menu + transition});
  rex::CallGuest(ctx, base, sh::kSpriteTrioRelease, {menu + arrows});
  rex::Store8(base, menu + done, 1);
}

// A menu's deleting destructor (r3 the menu, answered; r4 the flags): the menu's destructor by its
// address, then the menu's memory freed when bit 0 of the flags is set.
inline void DeleteMenu(PPCContext& ctx, uint8_t* base, uint32_t destruct) {
  const uint32_t menu = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  rex::CallGuest(ctx, base, destruct, {menu});
  if (flags & 1) rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {menu});
  ctx.r3 = menu;
}
// The same for a menu whose destructor is only its transition at `transition` and the menu base,
// which the deleting destructor does in place.
inline void DeleteTransitionMenu(PPCContext& ctx, uint8_t* base, uint32_t transition) {
  const uint32_t menu = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  MenuDestruct(ctx, base, menu, transition);
  if (flags & 1) rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {menu});
  ctx.r3 = menu;
}

// The start of a menu's opening: the animation switches of its two layers, then the open.
inline void OpenMenu(PPCContext& ctx, uint8_t* base, uint32_t menu, uint32_t layer_a, uint32_t layer_b) {
  rex::CallGuest(ctx, base, sh::kUiMenuSetLayerAAnimated, {menu, layer_a});
  rex::CallGuest(ctx, base, sh::kUiMenuSetLayerBAnimated, {menu, layer_b});
  rex::CallGuest(ctx, base, sh::kUiMenuOpen, {menu});
}
// A menu's transition shown from its start: set up, put in its draw order, shown as `kind`.
inline void ShowTransition(PPCContext& ctx, uint8_t* base, uint32_t transition, int32_t draw_order, int32_t kind) {
  rex::CallGuest(ctx, base, sh::kUiTransitionInit, {transition});
  rex::CallGuest(ctx, base, sh::kUiTransitionSetDrawOrder, {transition, uint32_t(draw_order)});
  rex::CallGuest(ctx, base, sh::kUiTransitionShow, {transition, uint32_t(kind)});
}

}  // namespace game::hud::options
