// The entrant list menu: one row per entrant of the entrant table ordered by ranking, a countdown
// that closes the menu while a lobby or a join request waits, the gamer card of the entrant under
// the cursor; and the backdrop that shows one display object behind it.
//
// The table's count comes from the race set-up and the member listeners; the list takes at most the
// table's eight records whatever the count says.
#include <algorithm>
#include <vector>

#include "game/assets/id_object_layout.h"
#include "game/hud/addresses.h"
#include "game/input/addresses.h"
#include "game/online/addresses.h"
#include "game/scenes/scenes_layout.h"
#include "game/services/addresses.h"
#include "game/sound/addresses.h"
#include "guest/startup.h"
#include "rex/function_table.h"
#include "scenes_internal.h"

namespace game::scenes {
namespace {

using rex::Load8;
using rex::Store32;
using rex::Store8;

// Implements two static guest objects, the list menu and its backdrop, whose operations the guest
// reaches through virtual tables. Arguments arrive in r3 and r4 and results go back in r3. An
// initialiser constructs each object and registers its exit; Start opens it, Update runs once per
// step until it returns 1, and End puts it back so that it can start again. In the menu the
// kEnding byte links the operations: the countdown or a confirm sets it through CloseList, and
// from then on Update only waits for the fade-out.
constexpr uint32_t kMenu = scenes::addr::kEntrantListMenu;
constexpr uint32_t kBackdrop = scenes::addr::kEntrantListBackdrop;

// Wraps the vector stored inside the menu. Its 4-byte elements are guest addresses of table
// records, not copies, so changes to a record show through while the order stays as it was filled.
guest::GuestVector Entrants(PPCContext& ctx, uint8_t* base, uint32_t menu) {
  return guest::GuestVector(ctx, base, menu + entrant_list_menu::kEntrants, 4);
}

// The valid records of the table: the count, bounded by the table's capacity.
uint32_t EntrantCount(uint8_t* base) {
  // The comparison is unsigned, so a count that had gone below zero would look huge and be cut to
  // the capacity as well.
  const uint32_t count = rex::Load32(base, scenes::addr::kEntrantTable + entrant_table::kCount);
  return std::min(count, entrant_table::kCapacity);
}
uint32_t Record(uint32_t i) { return scenes::addr::kEntrantTable + entrant_table::kRecords + i * entrant_record::kSize; }

// The vector rebuilt from the table in table order, then stably sorted by the signed ranking.
void FillEntrants(PPCContext& ctx, uint8_t* base, uint32_t menu) {
  guest::GuestVector v = Entrants(ctx, base, menu);
  // The word at +4 is the vector's end. Setting it to the first element empties the list but keeps
  // its storage for the elements pushed below.
  Store32(base, menu + entrant_list_menu::kEntrants + 4, v.first());
  const uint32_t count = EntrantCount(base);
  if (count == 0) return;
  std::vector<uint32_t> records;
  for (uint32_t i = 0; i < count; ++i) records.push_back(Record(i));
  // Lower rankings come first. As the value is signed, 0xFFFFFFFF is -1 and stands before 0;
  // entrants with equal rankings keep their table order.
  std::stable_sort(records.begin(), records.end(), [base](uint32_t a, uint32_t b) {
    return rex::LoadS32(base, a + entrant_record::kRanking) < rex::LoadS32(base, b + entrant_record::kRanking);
  });
  for (uint32_t r : records) {
    // Guest memory is big-endian and PushBack takes raw bytes, so the address is split high byte
    // first: 0x82001234 becomes 82 00 12 34.
    uint8_t word[4] = {uint8_t(r >> 24), uint8_t(r >> 16), uint8_t(r >> 8), uint8_t(r)};
    v.PushBack(word);
  }
}

// t is the address of the transition itself, not of its owner, so the menu and the backdrop can
// share this.
void Transition(PPCContext& ctx, uint8_t* base, uint32_t t, uint32_t param, uint32_t kind) {
  rex::CallGuest(ctx, base, sh::kUiTransitionInit, {t});
  rex::CallGuest(ctx, base, sh::kUiTransitionSetParameter, {t, param});
  rex::CallGuest(ctx, base, sh::kUiTransitionShow, {t, kind});
}

// ---- The menu's operations ----

void EntrantListMenuStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kUiMenuSetLayerAAnimated, {menu, 0});
  rex::CallGuest(ctx, base, sh::kUiMenuSetLayerBAnimated, {menu, 1});
  rex::CallGuest(ctx, base, sh::kUiMenuOpen, {menu});
  Store8(base, menu + shell::ui_menu::kWrapA, 1);
  // The index of the last row: three entrants give 2, an empty table gives -1.
  Store32(base, menu + shell::ui_menu::kLastA, EntrantCount(base) - 1);
  rex::CallGuest(ctx, base, input::addr::kInputEnablePlayers, {2});
  Store32(base, menu + shell::ui_menu::kCursorA, 0);
  Transition(ctx, base, menu + entrant_list_menu::kTitleTransition, 10, 19);
  Transition(ctx, base, menu + entrant_list_menu::kListTransition, 10, 46);
  Store8(base, menu + entrant_list_menu::kEnding, 0);
  // Counted in updates, not in time, and only lowered while a lobby or join request waits.
  Store32(base, menu + entrant_list_menu::kCountdown, uint32_t(entrant_list_menu::kCountdownStart));
  // The only place that fills the list. Entrants joining or rankings changing while the menu is
  // open do not reorder it.
  FillEntrants(ctx, base, menu);
  rex::CallGuest(ctx, base, on::kMusicPlayTrack, {4, 0});
  ctx.r3 = 1;
}

void EntrantListMenuEnd(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kUiMenuClose, {menu});
  rex::CallGuest(ctx, base, sh::kUiTransitionReset, {menu + entrant_list_menu::kTitleTransition});
  rex::CallGuest(ctx, base, sh::kUiTransitionReset, {menu + entrant_list_menu::kListTransition});
  // Empties the list by moving its end back to its start; the storage is released only when the
  // menu is destructed.
  Store32(base, menu + entrant_list_menu::kEntrants + 4, rex::Load32(base, menu + entrant_list_menu::kEntrants));
  rex::CallGuest(ctx, base, sound::addr::kSoundStreamStop, {0});
  ctx.r3 = 1;
}

// Only begins the fade-out. The menu is finished when a later Update finds the layers gone and
// both transitions idle.
void CloseList(PPCContext& ctx, uint8_t* base, uint32_t menu) {
  rex::CallGuest(ctx, base, sh::kUiMenuEndLayers, {menu});
  rex::CallGuest(ctx, base, sh::kUiTransitionHide, {menu + entrant_list_menu::kTitleTransition});
  rex::CallGuest(ctx, base, sh::kUiTransitionHide, {menu + entrant_list_menu::kListTransition});
  Store8(base, menu + entrant_list_menu::kEnding, 1);
}

// EntrantListMenuUpdate (menu) -> 1 once the menu has faded out completely.
void EntrantListMenuUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  const uint32_t t1 = menu + entrant_list_menu::kTitleTransition, t2 = menu + entrant_list_menu::kListTransition;
  rex::CallGuest(ctx, base, sh::kUiTransitionUpdate, {t1});
  rex::CallGuest(ctx, base, sh::kUiTransitionUpdate, {t2});
  // Undone by finish, which is why every return below goes through it; a plain return would leave
  // the input setting at 0 for the rest of the game.
  rex::CallGuest(ctx, base, input::addr::kInputEnablePlayers, {0});
  // Both captions are cleared on each update, so one set earlier vanishes unless the path taken
  // below sets it again.
  rex::CallGuest(ctx, base, sh::kUiMenuSetCaptionA, {menu, uint32_t(shell::ui_menu::kNoCaption)});
  rex::CallGuest(ctx, base, sh::kUiMenuSetCaptionB, {menu, uint32_t(shell::ui_menu::kNoCaption)});
  // Sampled before this update can close the list, so the update that starts the closing does not
  // also report the end.
  const bool done = rex::CallGuestU8(ctx, base, sh::kUiMenuLayersAlive, {menu}) == 0 && rex::CallGuestU8(ctx, base, sh::kUiTransitionIsIdle, {t1}) != 0 &&
                    rex::CallGuestU8(ctx, base, sh::kUiTransitionIsIdle, {t2}) != 0;
  const auto finish = [&] {
    rex::CallGuest(ctx, base, input::addr::kInputEnablePlayers, {2});
    ctx.r3 = done ? 1 : 0;
  };
  // Once closing has begun there is no more countdown, input or caption, and the list cannot be
  // closed twice.
  if (Load8(base, menu + entrant_list_menu::kEnding) != 0) return finish();
  // A lobby notice takes precedence: the countdown stands still and the menu sees no input while
  // it lasts.
  if (rex::CallGuestU8(ctx, base, on::kOnlineLobbyHasNotice) != 0) {
    rex::CallGuest(ctx, base, sh::kUiMenuSetCaptionB, {menu, 0});
    return finish();
  }
  const bool lobby = rex::CallGuestU8(ctx, base, on::kOnlineLobbyIsActive) != 0;
  if (lobby || rex::CallGuestU8(ctx, base, sv::kJoinRequestPendingFor, {0xFFFFFFFFu}) != 0) {
    // Closes when the value reaches 0: a countdown starting at 3 goes 2, 1, 0 and closes on the
    // third waiting update. With neither a lobby nor a request it keeps its value.
    const int32_t left = rex::LoadS32(base, menu + entrant_list_menu::kCountdown) - 1;
    Store32(base, menu + entrant_list_menu::kCountdown, uint32_t(left));
    if (left < 1) {
      CloseList(ctx, base, menu);
      return finish();
    }
  }
  // While a system window is being handled the menu takes no input and shows no caption, but the
  // countdown above has already run on.
  if (rex::CallGuestU8(ctx, base, sv::kSystemUiRequestIdle) != 0) {
    const bool local = Load8(base, scenes::addr::kLobbyRequest + lobby_request::kLocalNetwork) != 0;
    // The query gives a negative value when no player is pressing. Gamer cards are not offered on
    // a local network.
    if (!local && int32_t(rex::CallGuestU32(ctx, base, input::addr::kInputPlayerPressing, {1, 0})) >= 0) {
      const uint32_t cursor = rex::Load32(base, menu + shell::ui_menu::kCursorA);
      guest::GuestVector v = Entrants(ctx, base, menu);
      // Guards against a cursor with no row under it, as in an empty list; the press then goes on
      // to the menu's own input.
      if (cursor < v.size()) {
        rex::CallGuest(ctx, base, input::addr::kUiSoundConfirm);
        const uint32_t record = rex::Load32(base, v.At(cursor));
        rex::CallGuest(ctx, base, sv::kRequestGamerCardUi, {record + entrant_record::kPlayerId});
        // Returns before the menu's input handling, so the press that opened the card does not act
        // on the list too.
        return finish();
      }
    }
    rex::CallGuest(ctx, base, sh::kUiMenuHandleInput, {menu});
    // Asked again instead of reusing the earlier answer, so the caption fits the lobby as it is
    // after the input was handled.
    const bool active = rex::CallGuestU8(ctx, base, on::kOnlineLobbyIsActive) != 0;
    uint32_t caption = 16;
    if (Load8(base, scenes::addr::kLobbyRequest + lobby_request::kNoFurtherRace) == 0 && active) caption = 17;
    // The local network overrides the choice above. An active lobby gives 20 there, and elsewhere
    // 17, or 16 if no further race is to come; without a lobby it is 8 or 16.
    if (local) caption = active ? 20 : 8;
    rex::CallGuest(ctx, base, sh::kUiMenuSetCaptionB, {menu, caption});
  }
  finish();
}

// Keeps the default move but replaces its result, so the caller gets 1 whatever the default
// returned.
void EntrantListMoveSlot(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, sh::kUiMenuOnMoveDefault, {ctx.r3, ctx.r4});
  ctx.r3 = 1;
}

void EntrantListConfirmSlot(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kUiMenuOnConfirmDefault, {menu, ctx.r4});
  // Confirming ends the menu the same way as the countdown, by fading out.
  CloseList(ctx, base, menu);
}

// Fills virtual table slots that need no action. It leaves r3 untouched, so a caller gets its own
// first argument back.
void EntrantListNoOperation(PPCContext&, uint8_t*) {}

// ---- Construction and destruction ----

void EntrantListMenuConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kUiMenuConstruct, {menu});
  // Must follow the base constructor, so that the object ends up with this menu's table and not
  // the base's.
  Store32(base, menu, scenes::addr::kEntrantListMenuVtable);
  ConstructTransition(ctx, base, menu + entrant_list_menu::kTitleTransition);
  ConstructTransition(ctx, base, menu + entrant_list_menu::kListTransition);
  Entrants(ctx, base, menu).Construct();
  ctx.r3 = menu;
}

void EntrantListMenuDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  // Members go in the reverse order of their construction, and the base menu last.
  Entrants(ctx, base, menu).Release();
  DestroyTransition(ctx, base, menu + entrant_list_menu::kListTransition);
  DestroyTransition(ctx, base, menu + entrant_list_menu::kTitleTransition);
  rex::CallGuest(ctx, base, hud::addr::kUiMenuDestruct, {menu});
  ctx.r3 = menu;
}

void EntrantListMenuDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  rex::CallGuest(ctx, base, scenes::addr::kEntrantListMenuDestruct, {menu});
  // Bit 0 of the flags asks for the memory to be freed as well. The static menu must not be freed,
  // so its exit routine calls the destructor directly.
  if (flags & 1) rex::CallGuest(ctx, base, tl::kOperatorDelete, {menu});
  ctx.r3 = menu;
}

void EntrantListMenuInitialiser(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, scenes::addr::kEntrantListMenuConstruct, {kMenu});
  // Registered after the construction, so the exit routine only ever meets a constructed menu.
  rex::CallGuest(ctx, base, guest::kRegisterAtExit, {scenes::addr::kEntrantListMenuExit});
}
void EntrantListMenuExit(PPCContext& ctx, uint8_t* base) { rex::CallGuest(ctx, base, scenes::addr::kEntrantListMenuDestruct, {kMenu}); }

// ---- The backdrop ----

void BackdropConstruct(PPCContext& ctx, uint8_t* base, uint32_t backdrop) {
  rex::CallGuest(ctx, base, tl::kRegistryObjectConstruct, {backdrop});
  Store32(base, backdrop, scenes::addr::kEntrantListBackdropVtable);
  ConstructTransition(ctx, base, backdrop + entrant_list_backdrop::kTransition);
  // 0 stands for no display object, which lets End run safely on a backdrop that never started.
  Store32(base, backdrop + entrant_list_backdrop::kObjectId, 0);
}
void BackdropDestruct(PPCContext& ctx, uint8_t* base, uint32_t backdrop) {
  DestroyTransition(ctx, base, backdrop + entrant_list_backdrop::kTransition);
  rex::CallGuest(ctx, base, tl::kRegistryObjectDestruct, {backdrop});
}

void EntrantListBackdropInitialiser(PPCContext& ctx, uint8_t* base) {
  BackdropConstruct(ctx, base, kBackdrop);
  rex::CallGuest(ctx, base, guest::kRegisterAtExit, {scenes::addr::kEntrantListBackdropExit});
}
void EntrantListBackdropExit(PPCContext& ctx, uint8_t* base) { BackdropDestruct(ctx, base, kBackdrop); }

void EntrantListBackdropStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t backdrop = uint32_t(ctx.r3);
  {
    // The descriptor is needed only for the create call, so it lives on the guest stack and the
    // inner block gives it back before the transition starts.
    rex::GuestStackFrame frame(ctx, base, assets::id_desc::kSize);
    const uint32_t desc = frame.Local();
    rex::CallGuest(ctx, base, assets::addr::kIdObjectDescInit, {desc});
    Store32(base, desc + assets::id_desc::kKey, 0x8001A);
    Store32(base, desc + assets::id_desc::kElementKey, 597);
    Store32(base, desc + assets::id_desc::kFlags, 0x10000);
    Store32(base, desc + assets::id_desc::kQueueSlot, 9);
    Store32(base, desc + assets::id_desc::kSpace, 13);
    Store32(base, backdrop + entrant_list_backdrop::kObjectId, rex::CallGuestU32(ctx, base, assets::addr::kIdObjectCreate, {desc}));
    // The frame returns only the stack space. The descriptor's key map has to be released by hand,
    // and before the frame goes.
    guest::GuestMap(ctx, base, desc + assets::id_desc::kKeyMap, assets::kKeyMapNodeSize).Release();
  }
  Transition(ctx, base, backdrop + entrant_list_backdrop::kTransition, 10, 10);
  ctx.r3 = 1;
}

// The backdrop never finishes by itself. While the online scene owes its clean-up the backdrop is
// still listed: it settles the clean-up (ending itself) once the lobby has ended.
void EntrantListBackdropUpdate(PPCContext& ctx, uint8_t* base) {
  // The backdrop's address is read from r3 here, before a guest call can overwrite the register.
  rex::CallGuest(ctx, base, sh::kUiTransitionUpdate, {uint32_t(ctx.r3) + entrant_list_backdrop::kTransition});
  // Waits for the lobby to be inactive; until then the debt stays and is looked at again on the
  // next update.
  if (Load8(base, kOnlineCleanUpOwed) != 0 && rex::CallGuestU8(ctx, base, on::kOnlineLobbyIsActive) == 0) {
    SettleOwedOnlineCleanUp(ctx, base);
  }
  // Set last, because the calls above leave their own results in r3.
  ctx.r3 = 0;
}

void EntrantListBackdropEnd(PPCContext& ctx, uint8_t* base) {
  const uint32_t backdrop = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kUiTransitionReset, {backdrop + entrant_list_backdrop::kTransition});
  if (const uint32_t id = rex::Load32(base, backdrop + entrant_list_backdrop::kObjectId)) {
    rex::CallGuest(ctx, base, assets::addr::kIdObjectQueueDestroy, {id});
    // Cleared so that a second End does not queue the same object for destruction again.
    Store32(base, backdrop + entrant_list_backdrop::kObjectId, 0);
  }
  ctx.r3 = 1;
}

void EntrantListBackdropDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t backdrop = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  BackdropDestruct(ctx, base, backdrop);
  // Same rule as for the menu: only bit 0 frees the memory, and the static backdrop's exit does
  // not come through here.
  if (flags & 1) rex::CallGuest(ctx, base, tl::kOperatorDelete, {backdrop});
  ctx.r3 = backdrop;
}

}  // namespace

// Binds the guest addresses to the functions above. The virtual tables and the guest calls in this
// code hold only those addresses, so an operation missing from this list could not be reached
// through them.
REX_GUEST_FUNCTION(scenes::addr::kEntrantListMenuStart, EntrantListMenuStart)
REX_GUEST_FUNCTION(scenes::addr::kEntrantListMenuEnd, EntrantListMenuEnd)
REX_GUEST_FUNCTION(scenes::addr::kEntrantListMenuUpdate, EntrantListMenuUpdate)
REX_GUEST_FUNCTION(scenes::addr::kEntrantListMoveSlot, EntrantListMoveSlot)
REX_GUEST_FUNCTION(scenes::addr::kEntrantListConfirmSlot, EntrantListConfirmSlot)
REX_GUEST_FUNCTION(scenes::addr::kEntrantListNoOperation, EntrantListNoOperation)
REX_GUEST_FUNCTION(scenes::addr::kEntrantListMenuConstruct, EntrantListMenuConstruct)
REX_GUEST_FUNCTION(scenes::addr::kEntrantListMenuDestruct, EntrantListMenuDestruct)
REX_GUEST_FUNCTION(scenes::addr::kEntrantListMenuDelete, EntrantListMenuDelete)
REX_GUEST_FUNCTION(scenes::addr::kEntrantListMenuInitialiser, EntrantListMenuInitialiser)
REX_GUEST_FUNCTION(scenes::addr::kEntrantListMenuExit, EntrantListMenuExit)
REX_GUEST_FUNCTION(scenes::addr::kEntrantListBackdropInitialiser, EntrantListBackdropInitialiser)
REX_GUEST_FUNCTION(scenes::addr::kEntrantListBackdropExit, EntrantListBackdropExit)
REX_GUEST_FUNCTION(scenes::addr::kEntrantListBackdropStart, EntrantListBackdropStart)
REX_GUEST_FUNCTION(scenes::addr::kEntrantListBackdropUpdate, EntrantListBackdropUpdate)
REX_GUEST_FUNCTION(scenes::addr::kEntrantListBackdropEnd, EntrantListBackdropEnd)
REX_GUEST_FUNCTION(scenes::addr::kEntrantListBackdropDelete, EntrantListBackdropDelete)

}  // namespace game::scenes
