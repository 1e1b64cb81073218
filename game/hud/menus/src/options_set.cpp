// The options menu set: one global registry object holding the top menu and the eight menus its rows
// open. It shows the top menu, opens the member chosen there, waits for it and shows the top menu
// again, until the top menu is left without a choice. Its starters register it (and the asset-backed
// page screen) for the front-end screens, the in-game menu and its own update.
#include "options_internal.h"
#include "game/assets/addresses.h"
#include "game/hud/addresses.h"
#include "game/hud/options_set_layout.h"
#include "game/screens/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/front_layout.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "guest/containers.h"
#include "guest/startup.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::hud {
namespace {

using namespace options;

constexpr int32_t kSetTransitionParam = 14, kSetTransitionKind = 19;
constexpr int32_t kOptionsScreen = 15;  // the screen row 6 asks for
// These two rows have no entry in kRowMembers; OpenChosen handles them before or apart from the
// table lookup.
constexpr uint32_t kRowPagesScreen = 6, kRowAssetPages = 7;

// Names lie 16 bytes apart. Index 0 is the top menu and row n of the table uses index n + 1, so
// row 2 takes the name at byte 48.
uint32_t MemberName(uint32_t index) { return addr::kOptionsMemberNames + 16 * index; }

// ---- Construction and destruction ----
void OptionsMenuSetConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, tl::kRegistryObjectConstruct, {set});
  // Stored after the base constructor has run, so that this table is the one left in place.
  rex::Store32(base, set, addr::kOptionsMenuSetVtable);
  // The menus live inside the set's own memory. Those built here need two steps, the menu base
  // with its table and then the transition; the others have constructors of their own.
  MenuBase(ctx, base, set + options_set::kTopMenu, addr::kOptionsTopMenuVtable);
  ConstructTransition(ctx, base, set + options_set::kTopMenu + options_set::kTopMenuTransition);
  MenuBase(ctx, base, set + options_set::kPagesMenu, addr::kOptionsPagesMenuVtable);
  ConstructTransition(ctx, base, set + options_set::kPagesMenu + options_set::kPagesTransition);
  rex::CallGuest(ctx, base, addr::kControlConfigMenuConstruct, {set + options_set::kControlConfigMenu});
  rex::CallGuest(ctx, base, addr::kOptionsSettingsMenuConstruct, {set + options_set::kSettingsMenu});
  rex::CallGuest(ctx, base, addr::kRangeSettingsMenuConstruct, {set + options_set::kRangeSettingsMenu});
  MenuBase(ctx, base, set + options_set::kRecordsMenu, addr::kRecordsMenuVtable);
  ConstructTransition(ctx, base, set + options_set::kRecordsMenu + options_set::kRecordsTransition);
  rex::CallGuest(ctx, base, addr::kRecordsViewMenuConstruct, {set + options_set::kRecordsViewMenu});
  rex::CallGuest(ctx, base, addr::kProfileSaveLoadMenuConstruct, {set + options_set::kProfileSaveLoadMenu});
  rex::CallGuest(ctx, base, addr::kOptionsAssetPagesMenuConstruct, {set + options_set::kAssetPagesMenu});
  ConstructTransition(ctx, base, set + options_set::kTransition);
  // The rest is the state before any start: no member running and both cursors on the first row.
  // The player mode of 2 holds until a starter stores another.
  SetS32(base, set + options_set::kState, options_set::kShowingTop);
  SetS32(base, set + options_set::kPlayerMode, 2);
  rex::Store32(base, set + options_set::kRunningMember, 0);
  SetS32(base, set + options_set::kTopMenu + shell::ui_menu::kCursorA, 0);
  SetS32(base, set + options_set::kTopMenu + options_set::kTopMenuSavedCursor, 0);
  // The calls above pass their arguments through the same registers, so the set's address is put
  // back as the result.
  ctx.r3 = set;
}

// Takes the parts down in the reverse order of their construction, with the registry base last,
// since the parts lie inside the object.
void OptionsMenuSetDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = uint32_t(ctx.r3);
  DestroyTransition(ctx, base, set + options_set::kTransition);
  rex::CallGuest(ctx, base, addr::kOptionsAssetPagesMenuDestruct, {set + options_set::kAssetPagesMenu});
  rex::CallGuest(ctx, base, addr::kProfileSaveLoadMenuDestruct, {set + options_set::kProfileSaveLoadMenu});
  rex::CallGuest(ctx, base, addr::kRecordsMenuDestruct, {set + options_set::kRecordsMenu});
  rex::CallGuest(ctx, base, addr::kRangeSettingsMenuDestruct, {set + options_set::kRangeSettingsMenu});
  MenuDestruct(ctx, base, set + options_set::kSettingsMenu, options_set::kSettingsTransition);
  rex::CallGuest(ctx, base, addr::kControlConfigMenuDestruct, {set + options_set::kControlConfigMenu});
  MenuDestruct(ctx, base, set + options_set::kPagesMenu, options_set::kPagesTransition);
  MenuDestruct(ctx, base, set + options_set::kTopMenu, options_set::kTopMenuTransition);
  rex::CallGuest(ctx, base, tl::kRegistryObjectDestruct, {set});
  ctx.r3 = set;
}

// The deletion is shared code; it is given the address of the set's destructor.
void OptionsMenuSetDelete(PPCContext& ctx, uint8_t* base) { DeleteMenu(ctx, base, addr::kOptionsMenuSetDestruct); }

// The asset-backed page screen (M9): the menu, its page transition and its caption layer.
void OptionsAssetPagesMenuConstruct(PPCContext& ctx, uint8_t* base) {
  // The caption layer is a second registry object embedded in the menu, with its own table and
  // transition.
  const uint32_t menu = uint32_t(ctx.r3), layer = menu + option_pages::kCaptionLayer;
  MenuBase(ctx, base, menu, addr::kOptionsAssetPagesMenuVtable);
  ConstructTransition(ctx, base, menu + option_pages::kTransition);
  rex::CallGuest(ctx, base, tl::kRegistryObjectConstruct, {layer});
  rex::Store32(base, layer, sh::kUiLayerVtableB);
  ConstructTransition(ctx, base, layer + shell::ui_layer::kTransition);
  ctx.r3 = menu;
}
// The layer is taken down before the menu that contains it, and its transition before its registry
// base.
void OptionsAssetPagesMenuDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), layer = menu + option_pages::kCaptionLayer;
  DestroyTransition(ctx, base, layer + shell::ui_layer::kTransition);
  rex::CallGuest(ctx, base, tl::kRegistryObjectDestruct, {layer});
  MenuDestruct(ctx, base, menu, option_pages::kTransition);
  ctx.r3 = menu;
}

// ---- The registry's operations ----
void OptionsMenuSetStart(PPCContext& ctx, uint8_t* base) {
  // Shows the set's own transition, hands the player mode to the top menu and registers that menu.
  // State and running member are reset too, so a set that ended in the middle of a state starts
  // from the top again.
  const uint32_t set = uint32_t(ctx.r3), transition = set + options_set::kTransition, top = set + options_set::kTopMenu;
  ShowTransition(ctx, base, transition, kSetTransitionParam, kSetTransitionKind);
  SetS32(base, set + options_set::kState, options_set::kShowingTop);
  // The top menu has its own copy of the mode, written before it is registered so that the value
  // is in place when the menu starts.
  SetS32(base, top + options_set::kTopMenuPlayerMode, rex::LoadS32(base, set + options_set::kPlayerMode));
  rex::CallGuestU8(ctx, base, tl::kRegistryAddChild, {top, uint32_t(MemberName(0))}) != 0;
  rex::Store32(base, set + options_set::kRunningMember, 0);
  ctx.r3 = 1;
}

// The first offset is counted from the set, the second from the member itself.
struct Member {
  uint32_t offset, player_mode;
};
// The members rows 0-5 open (row 5 opens M8; M6 and M7 share row 4's entry).
constexpr Member kRowMembers[6] = {{options_set::kPagesMenu, options_set::kPagesPlayerMode},
                                   {options_set::kControlConfigMenu, options_set::kControlConfigPlayerMode},
                                   {options_set::kSettingsMenu, options_set::kSettingsPlayerMode},
                                   {options_set::kRangeSettingsMenu, options_set::kRangeSettingsPlayerMode},
                                   {options_set::kRecordsMenu, options_set::kRecordsPlayerMode},
                                   {options_set::kProfileSaveLoadMenu, options_set::kProfileSaveLoadPlayerMode}};

// The top menu has gone: open what its row asks for. Returns true when the set is finished.
bool OpenChosen(PPCContext& ctx, uint8_t* base, uint32_t set) {
  const uint32_t top = set + options_set::kTopMenu;
  // The cursor can still be read after the top menu has gone, because the menu's memory belongs to
  // the set and is not freed when it leaves the registry.
  const int32_t row = rex::LoadS32(base, top + shell::ui_menu::kCursorA), mode = rex::LoadS32(base, set + options_set::kPlayerMode);
  // Leaving without a choice finishes the set. A row outside 0 to 7 does the same, which also
  // keeps the table lookup below within its six entries.
  if (rex::Load8(base, top + shell::ui_menu::kChoiceTaken) == 0 || row < 0 || row > int32_t(kRowAssetPages)) return true;
  // This row leads out of the set: it requests another screen and reports the set as finished, so
  // the top menu is not shown again.
  if (uint32_t(row) == kRowPagesScreen) {
    rex::CallGuest(ctx, base, tl::kOverlayPostKind2);
    rex::CallGuest(ctx, base, screens::addr::kScreenManagerRequestScreen, {uint32_t(kOptionsScreen)});
    return true;
  }
  uint32_t member = 0;
  bool registered = false;
  if (uint32_t(row) == kRowAssetPages) {
    member = set + options_set::kAssetPagesMenu;
    // This member goes through its own open call, which stores the mode, registers the menu and
    // requests its assets.
    registered = rex::CallGuestU8(ctx, base, addr::kOptionsAssetPagesMenuOpen, {member, uint32_t(mode)}) != 0;
  } else {
    const Member& m = kRowMembers[row];
    member = set + m.offset;
    // The mode is written before registration, at an offset that differs from member to member.
    SetS32(base, member + m.player_mode, mode);
    registered =
        rex::CallGuestU8(ctx, base, tl::kRegistryAddChild, {member, uint32_t(MemberName(uint32_t(row) + 1))}) != 0;
  }
  // When the registry refuses the member, the running member stays 0. The next update then finds
  // nothing to wait for and goes on to reopen the top menu, so a refusal does not leave the set
  // stuck.
  if (registered) rex::Store32(base, set + options_set::kRunningMember, member);
  SetS32(base, set + options_set::kState, options_set::kMemberRunning);
  return false;
}

// Runs one step of the state machine and returns 1 when the set is finished, otherwise 0. Choosing
// row 3 goes from kShowingTop to kMemberRunning, stays there while the member is alive, then
// passes through kReopenTop back to kShowingTop.
void OptionsMenuSetUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = uint32_t(ctx.r3), top = set + options_set::kTopMenu;
  // Updated before the state is looked at, so the set's transition moves on in every state.
  rex::CallGuest(ctx, base, sh::kUiTransitionUpdate, {set + options_set::kTransition});
  bool finished = false;
  switch (rex::LoadS32(base, set + options_set::kState)) {
    case options_set::kShowingTop:
      // While the top menu is alive there is nothing to do. Its cursor and its choice are read
      // once it has gone.
      if (rex::CallGuestU8(ctx, base, tl::kRegistryIsAlive, {top}) == 0) finished = OpenChosen(ctx, base, set);
      break;
    case options_set::kMemberRunning: {
      const uint32_t member = rex::Load32(base, set + options_set::kRunningMember);
      // The zero test comes first, so the registry is not asked about a member that was never
      // registered.
      if (member != 0 && rex::CallGuestU8(ctx, base, tl::kRegistryIsAlive, {member}) != 0) break;
      rex::Store32(base, set + options_set::kRunningMember, 0);
      // The top menu is registered by the next update, not in this one.
      SetS32(base, set + options_set::kState, options_set::kReopenTop);
      break;
    }
    case options_set::kReopenTop:
      // The mode is copied again from the set, so one stored by a starter while a member was
      // running reaches the top menu here.
      SetS32(base, top + options_set::kTopMenuPlayerMode, rex::LoadS32(base, set + options_set::kPlayerMode));
      rex::CallGuestU8(ctx, base, tl::kRegistryAddChild, {top, uint32_t(MemberName(0))}) != 0;
      SetS32(base, set + options_set::kState, options_set::kShowingTop);
      break;
    // An unknown state ends the set, so it cannot run on without a menu.
    default:
      finished = true;
  }
  ctx.r3 = finished ? 1 : 0;
}

// Resets the set's own transition and returns 1. It does not touch the top menu or the members.
void OptionsMenuSetEnd(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, sh::kUiTransitionReset, {uint32_t(ctx.r3) + options_set::kTransition});
  ctx.r3 = 1;
}

// ---- Starters ----
// (player mode, context, reset) -> the set when registered, else 0. Mode and context are stored, and
// the cursors cleared, even when the set still runs and the registry refuses it.
void GlobalTaskFD80Start(PPCContext& ctx, uint8_t* base) {
  // There is a single set at a fixed address, so a second start while it runs changes the stored
  // values of that same set.
  const uint32_t set = addr::kOptionsMenuSet, top = set + options_set::kTopMenu;
  const int32_t mode = int32_t(ctx.r3), context = int32_t(ctx.r4);
  // The flag is taken from the lowest byte of the argument; the higher bits are ignored.
  const bool reset = (ctx.r5 & 0xFF) != 0;
  SetS32(base, set + options_set::kPlayerMode, mode);
  SetS32(base, addr::kOptionsContext, context);
  // Without a reset both cursors keep the values from the previous visit.
  if (reset) {
    SetS32(base, top + shell::ui_menu::kCursorA, 0);
    SetS32(base, top + options_set::kTopMenuSavedCursor, 0);
  }
  // The registry's answer becomes the set's address or 0, so the caller can use the result both as
  // a test and as a handle.
  ctx.r3 = rex::CallGuestU8(ctx, base, tl::kRegistryAddChild, {set, addr::kOptionsMenuSetName}) != 0 ? set : 0;
}

// Brings the registry's answer for the global set to exactly 0 or 1.
void OptionsMenuSetAlive(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuestU8(ctx, base, tl::kRegistryIsAlive, {addr::kOptionsMenuSet}) != 0 ? 1 : 0;
}

// (menu, player mode) -> 1 when registered; only then are its assets requested (its end releases them).
void OptionsAssetPagesMenuOpen(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  // Stored before the registration, and so also when the registry then refuses the menu.
  SetS32(base, menu + option_pages::kAssetPlayerMode, int32_t(ctx.r4));
  // A refusal returns before the requests below, so opening a menu that is already registered does
  // not request its assets a second time without an end to match.
  if (rex::CallGuestU8(ctx, base, tl::kRegistryAddChild, {menu, addr::kOptionsAssetPagesMenuName}) == 0) {
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, text_draw::addr::kAssetSetRequest, {uint32_t(option_pages::kAssetSet)});
  rex::CallGuest(ctx, base, assets::addr::kAssetCatalogRequest, {uint32_t(option_pages::kAssetPackage)});
  ctx.r3 = 1;
}

// ---- Static initialisation and exit ----
void OptionsMenuSetInitialiser(PPCContext& ctx, uint8_t* base) {
  // The exit function is registered after the construction, so it is not in the exit list before
  // there is a set to destroy.
  rex::CallGuest(ctx, base, addr::kOptionsMenuSetConstruct, {addr::kOptionsMenuSet});
  rex::CallGuest(ctx, base, guest::kRegisterAtExit, {addr::kOptionsMenuSetExit});
}
// Destroys the set in place. Its memory is a fixed global block, so nothing is freed here.
void OptionsMenuSetExit(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kOptionsMenuSetDestruct, {addr::kOptionsMenuSet});
}

}  // namespace

// Binds the functions to their guest addresses. The calls above go by address, so the set's
// construction and OpenChosen reach the asset page menu's functions in this way.
REX_GUEST_FUNCTION(addr::kOptionsMenuSetConstruct, OptionsMenuSetConstruct)
REX_GUEST_FUNCTION(addr::kOptionsMenuSetDestruct, OptionsMenuSetDestruct)
REX_GUEST_FUNCTION(addr::kOptionsMenuSetDelete, OptionsMenuSetDelete)
REX_GUEST_FUNCTION(addr::kOptionsAssetPagesMenuConstruct, OptionsAssetPagesMenuConstruct)
REX_GUEST_FUNCTION(addr::kOptionsAssetPagesMenuDestruct, OptionsAssetPagesMenuDestruct)
REX_GUEST_FUNCTION(addr::kOptionsMenuSetStart, OptionsMenuSetStart)
REX_GUEST_FUNCTION(addr::kOptionsMenuSetUpdate, OptionsMenuSetUpdate)
REX_GUEST_FUNCTION(addr::kOptionsMenuSetEnd, OptionsMenuSetEnd)
REX_GUEST_FUNCTION(addr::kGlobalTaskFD80Start, GlobalTaskFD80Start)
REX_GUEST_FUNCTION(addr::kGlobalTaskFD80Alive, OptionsMenuSetAlive)
REX_GUEST_FUNCTION(addr::kOptionsAssetPagesMenuOpen, OptionsAssetPagesMenuOpen)
REX_GUEST_FUNCTION(addr::kOptionsMenuSetInitialiser, OptionsMenuSetInitialiser)
REX_GUEST_FUNCTION(addr::kOptionsMenuSetExit, OptionsMenuSetExit)

}  // namespace game::hud
