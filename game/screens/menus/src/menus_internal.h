#pragma once
// What the menus' files share: calls by address, field access, the menu base's steps they all take
// and the common start of a run of the game.

#include <array>
#include <cstdint>
#include <initializer_list>

#include "game/core/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/input/addresses.h"
#include "game/machine/addresses.h"
#include "game/screens/addresses.h"
#include "game/screens/menus_layout.h"
#include "game/shared_store/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/front_layout.h"
#include "game/shell/shell_layout.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"

namespace game::screens::menus {

constexpr int32_t kNoText = shell::ui_menu::kNoCaption;
constexpr uint32_t kBothPlayers = 2, kPlayerZeroOnly = 0;
constexpr int32_t kGameScene = 2;

inline void SetS32(uint8_t* base, uint32_t address, int32_t v) { rex::Store32(base, address, uint32_t(v)); }
inline uint8_t U8(uint8_t* base, uint32_t address) { return rex::Load8(base, address); }
inline void SetU8(uint8_t* base, uint32_t address, uint8_t v) { rex::Store8(base, address, v); }

inline int32_t VerticalCursor(uint8_t* base, uint32_t menu) { return rex::LoadS32(base, menu + shell::ui_menu::kCursorA); }
inline int32_t HorizontalCursor(uint8_t* base, uint32_t menu) { return rex::LoadS32(base, menu + shell::ui_menu::kCursorB); }
inline bool Closing(uint8_t* base, uint32_t menu) { return U8(base, menu + shell::ui_menu::kChoiceTaken) != 0; }
inline void SetClosing(uint8_t* base, uint32_t menu, bool v) { SetU8(base, menu + shell::ui_menu::kChoiceTaken, v ? 1 : 0); }

inline void Captions(PPCContext& ctx, uint8_t* base, uint32_t menu, int32_t a, int32_t b) {
  rex::CallGuest(ctx, base, sh::kUiMenuSetCaptionA, {menu, uint32_t(a)});
  rex::CallGuest(ctx, base, sh::kUiMenuSetCaptionB, {menu, uint32_t(b)});
}

// A transition: set up with its hold parameter, shown, hidden, stepped, asked.
inline void TransitionSetUp(PPCContext& ctx, uint8_t* base, uint32_t t, uint32_t hold) {
  rex::CallGuest(ctx, base, sh::kUiTransitionInit, {t});
  rex::CallGuest(ctx, base, sh::kUiTransitionSetParameter, {t, hold});
}

// The menu has gone: its layers are no longer listed and every given transition is idle, asked in
// that order and stopping at the first that is not.
inline bool AllGone(PPCContext& ctx, uint8_t* base, uint32_t menu, std::initializer_list<uint32_t> transitions) {
  if (rex::CallGuestU8(ctx, base, sh::kUiMenuLayersAlive, {menu}) != 0) return false;
  for (uint32_t t : transitions) {
    if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsIdle, {t}) == 0) return false;
  }
  return true;
}

// A message dialog: prepared, registered, its text and style word 0.
inline void OpenDialog(PPCContext& ctx, uint8_t* base, uint32_t dialog, uint32_t text_id) {
  rex::CallGuest(ctx, base, sh::kResultTaskInit, {dialog});
  rex::CallGuestU8(ctx, base, tl::kRegistryAddChild, {dialog, addr::kMenuDialogName}) != 0;
  rex::Store32(base, dialog + shell::result_task::kMessageText, rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {text_id}));
  rex::Store32(base, dialog + shell::result_task::kPlayerMode, 0);
}

inline uint32_t Overlay(uint8_t* base) { return rex::Load32(base, addr::kOverlayPointer); }

// Sets a mode with five parameter bytes.
inline void ModeSet(PPCContext& ctx, uint8_t* base, uint32_t mode, const std::array<uint8_t, 5>& params) {
  rex::GuestStackFrame frame(ctx, base, 16);
  rex::CopyToGuest(base, frame.Local(), params.data(), params.size());
  rex::CallGuest(ctx, base, emu_hooks::addr::kModeSet, {mode, frame.Local()});
}
// What follows the mode when a menu starts a run: the clock, the latch, the overlay kind given (a
// routine taking the overlay, or 0 when the caller posted already), the pending run and scene 2.
inline void StartRun(PPCContext& ctx, uint8_t* base, uint32_t overlay_post) {
  rex::CallGuest(ctx, base, core::addr::kSecondsClockMark, {0});
  rex::CallGuest(ctx, base, machine::addr::kMachineSetRequestLatch, {1});
  if (overlay_post != 0) rex::CallGuest(ctx, base, overlay_post, {Overlay(base)});
  rex::CallGuest(ctx, base, shared_store::addr::kPendingValuePost, {rex::Load32(base, shared_store::addr::kPromptPointer), 2});
  rex::CallGuest(ctx, base, addr::kScreenManagerRequestScene, {kGameScene});
}

// The two arrows beside a value from 0 to last.
inline void Arrows(PPCContext& ctx, uint8_t* base, uint32_t trio, int32_t value, int32_t last) {
  rex::CallGuest(ctx, base, sh::kSpriteTrioSetSideFlag, {trio, uint32_t(-1), value > 0 ? 1u : 0u});
  rex::CallGuest(ctx, base, sh::kSpriteTrioSetSideFlag, {trio, 1, value < last ? 1u : 0u});
}
inline int32_t TableWord(uint8_t* base, uint32_t table, uint32_t index) { return rex::LoadS32(base, table + 4 * index); }

// Embedded menus as their parents open them afresh (mode select, main menu).
void ResetStartSelect(uint8_t* base, uint32_t menu);
void ResetModeFour(uint8_t* base, uint32_t menu);
// The online entry menu and its match menu at their defaults (main menu).
void ResetOnlineEntry(uint8_t* base, uint32_t menu);

}  // namespace game::screens::menus
