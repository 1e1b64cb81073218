// Construction and destruction of the front end's global menus and the menus they embed: the main
// menu with its setting and mode select menus, the mode select menu with its two sub-menus, the
// online entry menu with its match menu, message dialog and text. Members are destroyed in the
// reverse order of their construction; only the deleting destructors free memory.
#include "game/hud/addresses.h"
#include "game/resources/addresses.h"
#include "guest/startup.h"
#include "rex/function_table.h"
#include "scenes_internal.h"

namespace game::scenes {
namespace {

// Builds and tears down menu objects that lie inside one another in guest memory. A constructor
// runs the base menu constructor, stores its own vtable and builds the members in place; an
// embedding menu calls its sub-menus' constructors on addresses within itself, so one call on the
// main menu builds the whole tree. The destructors finish with the base menu destructor. Two
// static initialisers construct the global menus and register the exit routines that destroy them.
constexpr uint32_t kDialogTransition = 120;  // the message dialog's UiTransition

// The object arrives in r3. Callers take it into a local before their first guest call, because
// that call may overwrite the register.
uint32_t Obj(PPCContext& ctx) { return uint32_t(ctx.r3); }

// The vtable address is the object's first word. It is stored after the base constructor has run,
// so whatever that constructor leaves in the word is replaced by the derived menu's table.
void MenuBase(PPCContext& ctx, uint8_t* base, uint32_t menu, uint32_t vtable) {
  rex::CallGuest(ctx, base, sh::kUiMenuConstruct, {menu});
  rex::Store32(base, menu, vtable);
}
// The position is zeroed before the init call, so the init already finds a defined x and y in the
// trio.
void SpriteTrio(PPCContext& ctx, uint8_t* base, uint32_t trio) {
  const float zero = rex::LoadF32(base, assets::addr::kFloatZero);
  rex::StoreF32(base, trio + shell::sprite_trio::kX, zero);
  rex::StoreF32(base, trio + shell::sprite_trio::kY, zero);
  rex::CallGuest(ctx, base, sh::kSpriteTrioInit, {trio});
}
// Follows the same pattern as MenuBase: base constructor, then the vtable in the first word, then
// the transition embedded 120 bytes into the dialog.
void Dialog(PPCContext& ctx, uint8_t* base, uint32_t dialog) {
  rex::CallGuest(ctx, base, tl::kRegistryObjectConstruct, {dialog});
  rex::Store32(base, dialog, sh::kResultTaskVtable);
  ConstructTransition(ctx, base, dialog + kDialogTransition);
}
// Undoes Dialog in reverse. The dialog is embedded in a menu, so its memory belongs to that menu
// and is not freed here.
void DialogDestruct(PPCContext& ctx, uint8_t* base, uint32_t dialog) {
  DestroyTransition(ctx, base, dialog + kDialogTransition);
  rex::CallGuest(ctx, base, tl::kRegistryObjectDestruct, {dialog});
}
// A deleting destructor: the destructor, then the memory when bit 0 of the flags is set.
// A deleting destructor: (object, flags) -> object; frees the object when flag bit 0 is set.
template <class Destruct>
void DeleteWith(PPCContext& ctx, uint8_t* base, Destruct destruct) {
  // Both arguments are saved first: the destructor makes guest calls, which may overwrite r3 and
  // r4.
  const uint32_t object = Obj(ctx), flags = uint32_t(ctx.r4);
  destruct(object);
  // Other flag bits are ignored: flags 1 and 3 free the object, 0 and 2 leave its memory alone. An
  // embedded or static menu must therefore be deleted with bit 0 clear.
  if (flags & 1) rex::CallGuest(ctx, base, tl::kOperatorDelete, {object});
  // The address is returned even when the memory has just been freed, so a caller that set bit 0
  // must not read through it.
  ctx.r3 = object;
}
// Serves menus whose plain destructor has a guest address of its own. The setting and match menus
// have no such entry here and pass a lambda to DeleteWith instead.
void Delete(PPCContext& ctx, uint8_t* base, uint32_t destruct) {
  DeleteWith(ctx, base, [&](uint32_t object) { rex::CallGuest(ctx, base, destruct, {object}); });
}

// ---- The setting menu (five value rows) ----
void SettingsStartMenuConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = Obj(ctx);
  MenuBase(ctx, base, menu, scr::kSettingsStartMenuVtable);
  ConstructTransition(ctx, base, menu + screens::settings_start_menu::kTitleTransition);
  ConstructTransition(ctx, base, menu + screens::settings_start_menu::kListTransition);
  // The arrows are plain initialised data as far as this menu goes: SettingsStartMenuDestruct has
  // no step for them.
  SpriteTrio(ctx, base, menu + screens::settings_start_menu::kValueArrows);
  // The constructor returns the object, so r3 is restored after the calls above have used it.
  ctx.r3 = menu;
}
// Takes the menu as a parameter rather than from r3, because MainMenuDestruct also calls it
// directly for the copy embedded in the main menu. It leaves r3 unset; DeleteWith sets it for the
// deleting form.
void SettingsStartMenuDestruct(PPCContext& ctx, uint8_t* base, uint32_t menu) {
  DestroyTransition(ctx, base, menu + screens::settings_start_menu::kListTransition);
  DestroyTransition(ctx, base, menu + screens::settings_start_menu::kTitleTransition);
  rex::CallGuest(ctx, base, hud::addr::kUiMenuDestruct, {menu});
}
void SettingsStartMenuDelete(PPCContext& ctx, uint8_t* base) {
  DeleteWith(ctx, base, [&](uint32_t menu) { SettingsStartMenuDestruct(ctx, base, menu); });
}

// ---- The mode-four setup menu and the online match menu ----
void ModeFourSetupMenuConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = Obj(ctx);
  MenuBase(ctx, base, menu, scr::kModeFourSetupMenuVtable);
  // This menu has no destructor function here. ModeSelectMenuDestruct destroys this transition and
  // the base menu itself, so a member added here that needs destroying needs a step there too.
  ConstructTransition(ctx, base, menu + screens::mode_four_menu::kListTransition);
  SpriteTrio(ctx, base, menu + screens::mode_four_menu::kValueArrows);
  ctx.r3 = menu;
}
void OnlineMatchMenuConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = Obj(ctx);
  MenuBase(ctx, base, menu, scr::kOnlineMatchMenuVtable);
  // The one member that OnlineMatchMenuDestruct has to destroy before the base menu.
  ConstructTransition(ctx, base, menu + screens::online_match_menu::kListTransition);
  SpriteTrio(ctx, base, menu + screens::online_match_menu::kValueArrows);
  ctx.r3 = menu;
}
// Shared by the deleting destructor below and by OnlineEntryMenuDestruct, which passes the address
// of its embedded match menu.
void OnlineMatchMenuDestruct(PPCContext& ctx, uint8_t* base, uint32_t menu) {
  DestroyTransition(ctx, base, menu + screens::online_match_menu::kListTransition);
  rex::CallGuest(ctx, base, hud::addr::kUiMenuDestruct, {menu});
}
void OnlineMatchMenuDelete(PPCContext& ctx, uint8_t* base) {
  DeleteWith(ctx, base, [&](uint32_t menu) { OnlineMatchMenuDestruct(ctx, base, menu); });
}

// ---- The start-selection menu (three rows of levels) ----
void StartSelectMenuConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = Obj(ctx);
  MenuBase(ctx, base, menu, scr::kStartSelectMenuVtable);
  ConstructTransition(ctx, base, menu + screens::start_select_menu::kListTransition);
  ConstructTransition(ctx, base, menu + screens::start_select_menu::kPromptTransition);
  ConstructTransition(ctx, base, menu + screens::start_select_menu::kNoticeTransition);
  // The handle is initialised last and so is the first thing the destructor lets go.
  rex::CallGuest(ctx, base, resources::addr::kResourceHandleInit, {menu + screens::start_select_menu::kStateHandle});
  ctx.r3 = menu;
}
void StartSelectMenuDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = Obj(ctx);
  // The state resource is released while the menu's transitions still exist; they are destroyed
  // after it, in the order notice, prompt, list.
  rex::CallGuest(ctx, base, resources::addr::kResourceRelease, {menu + screens::start_select_menu::kStateHandle});
  DestroyTransition(ctx, base, menu + screens::start_select_menu::kNoticeTransition);
  DestroyTransition(ctx, base, menu + screens::start_select_menu::kPromptTransition);
  DestroyTransition(ctx, base, menu + screens::start_select_menu::kListTransition);
  rex::CallGuest(ctx, base, hud::addr::kUiMenuDestruct, {menu});
  // Restored because the callers through the guest address may use the returned object, as with
  // the constructors.
  ctx.r3 = menu;
}
// Goes through the guest address, so the deleting form and the embedding menu's destructor run the
// same registered routine.
void StartSelectMenuDelete(PPCContext& ctx, uint8_t* base) { Delete(ctx, base, scenes::addr::kStartSelectMenuDestruct); }

// ---- The mode select menu: title and list panels, the two sub-menus ----
void ModeSelectMenuConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = Obj(ctx);
  MenuBase(ctx, base, menu, scr::kModeSelectMenuVtable);
  ConstructTransition(ctx, base, menu + screens::mode_select_menu::kTitleTransition);
  ConstructTransition(ctx, base, menu + screens::mode_select_menu::kListTransition);
  // Each sub-menu constructor receives an address inside this menu and sets up its own base and
  // vtable there. Nothing is allocated, so the sub-menus live exactly as long as this menu's
  // memory.
  rex::CallGuest(ctx, base, scenes::addr::kModeFourSetupMenuConstruct, {menu + screens::mode_select_menu::kModeFourMenu});
  rex::CallGuest(ctx, base, scenes::addr::kStartSelectMenuConstruct, {menu + screens::mode_select_menu::kStartSelectMenu});
  ctx.r3 = menu;
}
void ModeSelectMenuDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = Obj(ctx);
  // The start-selection menu was built last and goes first, through its own destructor, which also
  // releases its resource handle.
  rex::CallGuest(ctx, base, scenes::addr::kStartSelectMenuDestruct, {menu + screens::mode_select_menu::kStartSelectMenu});
  // Two offsets add up here: the mode-four menu within this menu, then the list transition within
  // the mode-four menu. With offsets of 0x100 and 0x40, for example, the transition would lie at
  // menu + 0x140.
  DestroyTransition(ctx, base, menu + screens::mode_select_menu::kModeFourMenu + screens::mode_four_menu::kListTransition);
  // The embedded menu needs its own base destructor call; the one at the end covers the enclosing
  // menu alone.
  rex::CallGuest(ctx, base, hud::addr::kUiMenuDestruct, {menu + screens::mode_select_menu::kModeFourMenu});
  DestroyTransition(ctx, base, menu + screens::mode_select_menu::kListTransition);
  DestroyTransition(ctx, base, menu + screens::mode_select_menu::kTitleTransition);
  rex::CallGuest(ctx, base, hud::addr::kUiMenuDestruct, {menu});
  ctx.r3 = menu;
}
void ModeSelectMenuDelete(PPCContext& ctx, uint8_t* base) { Delete(ctx, base, scenes::addr::kModeSelectMenuDestruct); }

// ---- The main menu ----
void MainMenuConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = Obj(ctx);
  MenuBase(ctx, base, menu, scr::kMainMenuVtable);
  ConstructTransition(ctx, base, menu + screens::main_menu::kTitleTransition);
  ConstructTransition(ctx, base, menu + screens::main_menu::kListTransition);
  // The two dialogs are separate objects, each with its own transition, so each needs its own
  // DialogDestruct.
  Dialog(ctx, base, menu + screens::main_menu::kNoticeDialog);
  Dialog(ctx, base, menu + screens::main_menu::kQuitDialog);
  rex::CallGuest(ctx, base, scenes::addr::kSettingsStartMenuConstruct, {menu + screens::main_menu::kSettingsStartMenu});
  // This call builds the mode select menu together with the two menus inside it, so the main menu
  // need not know about them.
  rex::CallGuest(ctx, base, scenes::addr::kModeSelectMenuConstruct, {menu + screens::main_menu::kModeSelectMenu});
  ctx.r3 = menu;
}
void MainMenuDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = Obj(ctx);
  // Takes down the mode select menu and both of its sub-menus before anything else in the main
  // menu is touched.
  rex::CallGuest(ctx, base, scenes::addr::kModeSelectMenuDestruct, {menu + screens::main_menu::kModeSelectMenu});
  // A direct host call with the embedded address; it does not read r3, so nothing has to be loaded
  // there first.
  SettingsStartMenuDestruct(ctx, base, menu + screens::main_menu::kSettingsStartMenu);
  DialogDestruct(ctx, base, menu + screens::main_menu::kQuitDialog);
  DialogDestruct(ctx, base, menu + screens::main_menu::kNoticeDialog);
  DestroyTransition(ctx, base, menu + screens::main_menu::kListTransition);
  DestroyTransition(ctx, base, menu + screens::main_menu::kTitleTransition);
  rex::CallGuest(ctx, base, hud::addr::kUiMenuDestruct, {menu});
  ctx.r3 = menu;
}
void MainMenuDelete(PPCContext& ctx, uint8_t* base) { Delete(ctx, base, scenes::addr::kMainMenuDestruct); }

// ---- The online entry menu ----
void OnlineEntryMenuConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = Obj(ctx);
  MenuBase(ctx, base, menu, scr::kOnlineEntryMenuVtable);
  ConstructTransition(ctx, base, menu + screens::online_entry_menu::kTitleTransition);
  ConstructTransition(ctx, base, menu + screens::online_entry_menu::kListTransition);
  rex::CallGuest(ctx, base, scenes::addr::kOnlineMatchMenuConstruct, {menu + screens::online_entry_menu::kMatchMenu});
  // Despite the field's name this is built by the same Dialog helper as the main menu's dialogs,
  // and must be destroyed with DialogDestruct.
  Dialog(ctx, base, menu + screens::online_entry_menu::kResultTask);
  // The GuestString is a temporary host wrapper; the string itself lies in the menu and outlives
  // it. Its release is therefore an explicit step in the destructor.
  guest::GuestString(ctx, base, menu + screens::online_entry_menu::kMessageText).Construct();
  ctx.r3 = menu;
}
void OnlineEntryMenuDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = Obj(ctx);
  // The text goes before the dialog, since it was constructed after it.
  guest::GuestString(ctx, base, menu + screens::online_entry_menu::kMessageText).Release();
  DialogDestruct(ctx, base, menu + screens::online_entry_menu::kResultTask);
  // The match menu is destroyed by the direct helper, although it was constructed through its
  // guest address.
  OnlineMatchMenuDestruct(ctx, base, menu + screens::online_entry_menu::kMatchMenu);
  DestroyTransition(ctx, base, menu + screens::online_entry_menu::kListTransition);
  DestroyTransition(ctx, base, menu + screens::online_entry_menu::kTitleTransition);
  rex::CallGuest(ctx, base, hud::addr::kUiMenuDestruct, {menu});
  ctx.r3 = menu;
}
void OnlineEntryMenuDelete(PPCContext& ctx, uint8_t* base) { Delete(ctx, base, scenes::addr::kOnlineEntryMenuDestruct); }

// ---- The static initialisers and exit routines of the two global menus ----
void MainMenuInitialiser(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, scenes::addr::kMainMenuConstruct, {scr::kMainMenu});
  // Registered after the constructor has returned, so the exit routine cannot meet a menu that has
  // not been built.
  rex::CallGuest(ctx, base, guest::kRegisterAtExit, {scenes::addr::kMainMenuExit});
}
// Uses the plain destructor, not the deleting one: the global menu sits at a fixed address and
// must never reach operator delete.
void MainMenuExit(PPCContext& ctx, uint8_t* base) { rex::CallGuest(ctx, base, scenes::addr::kMainMenuDestruct, {scr::kMainMenu}); }
void OnlineEntryMenuInitialiser(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, scenes::addr::kOnlineEntryMenuConstruct, {scr::kOnlineEntryMenu});
  // Same order as for the main menu: construct first, then register the routine that destroys it.
  rex::CallGuest(ctx, base, guest::kRegisterAtExit, {scenes::addr::kOnlineEntryMenuExit});
}
void OnlineEntryMenuExit(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, scenes::addr::kOnlineEntryMenuDestruct, {scr::kOnlineEntryMenu});
}

}  // namespace

// The registered functions take the context and base alone and find their object in r3. Helpers
// with an explicit menu parameter do not fit that form and stay internal.
REX_GUEST_FUNCTION(scenes::addr::kSettingsStartMenuConstruct, SettingsStartMenuConstruct)
REX_GUEST_FUNCTION(scenes::addr::kSettingsStartMenuDelete, SettingsStartMenuDelete)
REX_GUEST_FUNCTION(scenes::addr::kModeFourSetupMenuConstruct, ModeFourSetupMenuConstruct)
REX_GUEST_FUNCTION(scenes::addr::kOnlineMatchMenuConstruct, OnlineMatchMenuConstruct)
REX_GUEST_FUNCTION(scenes::addr::kOnlineMatchMenuDelete, OnlineMatchMenuDelete)
REX_GUEST_FUNCTION(scenes::addr::kStartSelectMenuConstruct, StartSelectMenuConstruct)
REX_GUEST_FUNCTION(scenes::addr::kStartSelectMenuDestruct, StartSelectMenuDestruct)
REX_GUEST_FUNCTION(scenes::addr::kStartSelectMenuDelete, StartSelectMenuDelete)
REX_GUEST_FUNCTION(scenes::addr::kModeSelectMenuConstruct, ModeSelectMenuConstruct)
REX_GUEST_FUNCTION(scenes::addr::kModeSelectMenuDestruct, ModeSelectMenuDestruct)
REX_GUEST_FUNCTION(scenes::addr::kModeSelectMenuDelete, ModeSelectMenuDelete)
REX_GUEST_FUNCTION(scenes::addr::kMainMenuConstruct, MainMenuConstruct)
REX_GUEST_FUNCTION(scenes::addr::kMainMenuDestruct, MainMenuDestruct)
REX_GUEST_FUNCTION(scenes::addr::kMainMenuDelete, MainMenuDelete)
REX_GUEST_FUNCTION(scenes::addr::kOnlineEntryMenuConstruct, OnlineEntryMenuConstruct)
REX_GUEST_FUNCTION(scenes::addr::kOnlineEntryMenuDestruct, OnlineEntryMenuDestruct)
REX_GUEST_FUNCTION(scenes::addr::kOnlineEntryMenuDelete, OnlineEntryMenuDelete)
REX_GUEST_FUNCTION(scenes::addr::kMainMenuInitialiser, MainMenuInitialiser)
REX_GUEST_FUNCTION(scenes::addr::kMainMenuExit, MainMenuExit)
REX_GUEST_FUNCTION(scenes::addr::kOnlineEntryMenuInitialiser, OnlineEntryMenuInitialiser)
REX_GUEST_FUNCTION(scenes::addr::kOnlineEntryMenuExit, OnlineEntryMenuExit)

}  // namespace game::scenes
