// The start operations of the start-selection menu (three rows of levels, each bounded by the
// options' progress byte of its row) and of the online entry menu (the checks that the active user
// may go online, the message for a failed one, the match menu re-entered, the one warning per run).
#include <algorithm>
#include <string>

#include "game/assets/id_object_layout.h"
#include "game/emu_hooks/addresses.h"
#include "game/scenes/scenes_layout.h"
#include "game/services/addresses.h"
#include "game/text_draw/addresses.h"
#include "rex/function_table.h"
#include "scenes_internal.h"

namespace game::scenes {
namespace {

using rex::Load8;
using rex::Store32;
using rex::Store8;

// Prepares two menus each time they are started: a start opens the base menu with both layers off,
// sets the cursor bounds, initialises the transitions and shows those that the stored state calls
// for. The start-selection menu reads the flags left by its last use to tell a return from a run,
// then clears them. The online entry menu either reports a failed check, reopens its match menu as
// the running child, or shows its list, with a warning on top at most once.
constexpr uint32_t kRows = 3;
constexpr int32_t kLastLevel = 9;
constexpr uint32_t kFullProgress = 30, kCompletionAward = 80;
// The message dialog's fields: its answer mode and its text.
constexpr uint32_t kDialogPlayer = 116, kDialogText = 96;
// Texts are read up to this many bytes.
constexpr uint32_t kMaxTextBytes = 0x10000;

// Both layers are set to 0 before the open call, so the menu already has them off when it opens.
void OpenWithoutLayers(PPCContext& ctx, uint8_t* base, uint32_t menu) {
  rex::CallGuest(ctx, base, sh::kUiMenuSetLayerAAnimated, {menu, 0});
  rex::CallGuest(ctx, base, sh::kUiMenuSetLayerBAnimated, {menu, 0});
  rex::CallGuest(ctx, base, sh::kUiMenuOpen, {menu});
}
// The parameter is set after the init, which could otherwise overwrite it; callers show the
// transition after both.
void InitTransition(PPCContext& ctx, uint8_t* base, uint32_t t, uint32_t param) {
  rex::CallGuest(ctx, base, sh::kUiTransitionInit, {t});
  rex::CallGuest(ctx, base, sh::kUiTransitionSetParameter, {t, param});
}

// StartSelectMenuStart (menu) -> 1
void StartSelectMenuStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  OpenWithoutLayers(ctx, base, menu);
  // The row selects the table word and the saved column; the cursor never leaves 0-2 by itself.
  const uint32_t row = std::min(rex::Load32(base, menu + shell::ui_menu::kCursorA), kRows - 1);
  // The rows 0 to 2 wrap around, while the levels along a row, bounded just below, stop at their
  // ends.
  Store32(base, menu + shell::ui_menu::kLastA, 2);
  Store8(base, menu + shell::ui_menu::kWrapA, 1);
  // One 4-byte word per row gives the last level: row 2 reads the word at offset 8.
  Store32(base, menu + shell::ui_menu::kLastB, rex::Load32(base, scr::kStartSelectRowLast + 4 * row));
  Store8(base, menu + shell::ui_menu::kWrapB, 0);
  for (uint32_t i = 0; i < screens::start_select_menu::kRows; ++i) Store8(base, menu + screens::start_select_menu::kRowDisabled + i, 0);
  // Taken now because both flags are cleared at the end. A run that started together with a load
  // request does not count as a return.
  const bool returned = Load8(base, menu + screens::start_select_menu::kRunStarted) != 0 && Load8(base, menu + screens::start_select_menu::kLoadRequested) == 0;
  const uint32_t saved = menu + screens::start_select_menu::kRowNumbers + 4 * row;
  // Moves the saved level on by one after a return when the flag call reports nonzero: 4 becomes
  // 5, while 9 stays 9. It happens before the cursor is read from the same word, so the menu opens
  // on the new level.
  if (returned && rex::CallGuestU8(ctx, base, emu_hooks::addr::kSpriteBlockFlag) != 0 && rex::LoadS32(base, saved) < kLastLevel) {
    Store32(base, saved, rex::Load32(base, saved) + 1);
  }
  Store32(base, menu + shell::ui_menu::kCursorB, rex::Load32(base, saved));
  InitTransition(ctx, base, menu + screens::start_select_menu::kListTransition, 14);
  InitTransition(ctx, base, menu + screens::start_select_menu::kPromptTransition, 14);
  InitTransition(ctx, base, menu + screens::start_select_menu::kNoticeTransition, 19);
  // All three transitions are initialised, but the list and the prompt are alternatives: a pending
  // load request shows the prompt.
  if (Load8(base, menu + screens::start_select_menu::kLoadRequested) == 0)
    rex::CallGuest(ctx, base, sh::kUiTransitionShow, {menu + screens::start_select_menu::kListTransition, 36});
  else rex::CallGuest(ctx, base, sh::kUiTransitionShow, {menu + screens::start_select_menu::kPromptTransition, 37});
  Store8(base, menu + screens::start_select_menu::kFadeOutStarted, 0);
  {
    // The inner block gives the descriptor's guest stack space back before the award and notice
    // calls.
    rex::GuestStackFrame frame(ctx, base, assets::id_desc::kSize);
    const uint32_t desc = frame.Local();
    rex::CallGuest(ctx, base, assets::addr::kIdObjectDescInit, {desc});
    Store32(base, desc + assets::id_desc::kKey, 0x110040);
    Store32(base, desc + assets::id_desc::kElementKey, 1323);
    Store32(base, desc + assets::id_desc::kFlags, 0x10000);
    Store32(base, desc + assets::id_desc::kQueueSlot, 16);
    Store32(base, desc + assets::id_desc::kSpace, 13);
    const uint32_t id = rex::CallGuestU32(ctx, base, assets::addr::kIdObjectCreate, {desc});
    Store32(base, menu + screens::start_select_menu::kMarkerId, id);
    // The descriptor is raw guest memory with no destructor of its own, so its key map is released
    // by hand once the object has been created.
    guest::GuestMap(ctx, base, desc + assets::id_desc::kKeyMap, assets::kKeyMapNodeSize).Release();
    rex::CallGuest(ctx, base, assets::addr::kIdObjectVcall16, {id, 1});
  }
  if (returned) {
    const uint32_t progress = rex::CallGuestU32(ctx, base, sh::kOptionsBytes1332);
    // Adds the three rows' progress bytes: 10, 10 and 10 reach the full 30, while 10, 10 and 9 do
    // not.
    const uint8_t total = uint8_t(Load8(base, progress) + Load8(base, progress + 1) + Load8(base, progress + 2));
    if (total == kFullProgress) {
      // The award's number lies beyond the record's mask; the options bound it.
      rex::CallGuest(ctx, base, sh::kAwardAchievement, {kCompletionAward, 0xFFFFFFFFu});
      // The notice appears only when the sum stored for the run was still below or otherwise
      // different from 30; the award call above is made on each full return.
      if (Load8(base, menu + screens::start_select_menu::kProgressSumAtRun) != kFullProgress)
        rex::CallGuest(ctx, base, sh::kUiTransitionShow, {menu + screens::start_select_menu::kNoticeTransition, 39});
    }
  }
  Store8(base, menu + screens::start_select_menu::kRunStarted, 0);
  Store8(base, menu + screens::start_select_menu::kLoadRequested, 0);
  // The result goes in last, since the guest calls above overwrite r3.
  ctx.r3 = 1;
}

// The dialog is attached to the registry first and given its answer mode and text afterwards. The
// text is stored as an address, so it must stay valid while the dialog shows it.
void OpenMessage(PPCContext& ctx, uint8_t* base, uint32_t menu, uint32_t name, uint32_t text) {
  const uint32_t dialog = menu + screens::online_entry_menu::kResultTask;
  rex::CallGuest(ctx, base, top_level::addr::kRegistryAddChild, {dialog, name});
  Store32(base, dialog + kDialogPlayer, 0);
  Store32(base, dialog + kDialogText, text);
}

// The first failing check's text, or 0 when the active user may go online.
uint32_t EligibilityFailure(PPCContext& ctx, uint8_t* base) {
  // Read as signed, so that a negative index means no user; the test below then skips the ready
  // call for it.
  const int32_t user = int32_t(rex::CallGuestU32(ctx, base, sv::kActiveUserIndex));
  if (user < 0 || rex::CallGuestU8(ctx, base, sv::kIsUserReady, {uint32_t(user)}) == 0) return 85;
  if (rex::CallGuestU8(ctx, base, sv::kUserSigninFlagsIsOne, {uint32_t(user)}) == 0) return 83;
  if (rex::CallGuestU8(ctx, base, sv::kActiveUserOnlineReady) == 0) return 84;
  // The sense is reversed here: a nonzero answer is the failure. The order of the checks decides
  // which message wins when several would fail.
  if (rex::CallGuestU8(ctx, base, scr::kOnlineLobbyIsRegistered) != 0) return 84;
  if (rex::CallGuestU8(ctx, base, sv::kUserCanUsePrivilege254) == 0) return 83;
  return 0;
}

std::string GuestText(uint8_t* base, uint32_t text) {
  std::string out;
  if (text == 0) return out;  // no text table: nothing to append
  // Copies up to the terminating zero. The limit ends the loop after 65536 bytes if no zero is
  // found.
  for (uint32_t i = 0; i < kMaxTextBytes; ++i) {
    const char c = char(Load8(base, text + i));
    if (c == 0) break;
    out.push_back(c);
  }
  return out;
}

// OnlineEntryMenuStart (menu) -> 1
void OnlineEntryMenuStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t menu = uint32_t(ctx.r3);
  OpenWithoutLayers(ctx, base, menu);
  Store32(base, menu + shell::ui_menu::kLastA, 2);
  Store8(base, menu + shell::ui_menu::kWrapA, 1);
  for (uint32_t i = 0; i < 3; ++i) Store8(base, menu + screens::online_entry_menu::kRowDisabled + i, 0);
  InitTransition(ctx, base, menu + screens::online_entry_menu::kTitleTransition, 12);
  rex::CallGuest(ctx, base, sh::kUiTransitionShow, {menu + screens::online_entry_menu::kTitleTransition, 19});
  InitTransition(ctx, base, menu + screens::online_entry_menu::kListTransition, 14);
  rex::CallGuest(ctx, base, sh::kResultTaskInit, {menu + screens::online_entry_menu::kResultTask});
  guest::GuestString text(ctx, base, menu + screens::online_entry_menu::kMessageText);
  // Empties the string in place: length 0 and a zero first byte, with the buffer kept for the
  // append below.
  Store32(base, menu + screens::online_entry_menu::kMessageText + 16, 0);
  Store8(base, text.data(), 0);
  // These fields are cleared before the checks, because the branches below set them again and the
  // final test reads them.
  Store8(base, menu + screens::online_entry_menu::kCloseAfterMessage, 0);
  Store8(base, menu + screens::online_entry_menu::kStayAfterMessage, 0);
  Store8(base, menu + screens::online_entry_menu::kFinished, 0);
  Store32(base, menu + screens::online_entry_menu::kRunningChild, 0);

  if (const uint32_t failure = EligibilityFailure(ctx, base)) {
    OpenMessage(ctx, base, menu, scenes::addr::kOnlineMessageFailureName,
                rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {failure}));
    // Keeps the list from being shown underneath a failure message.
    Store8(base, menu + screens::online_entry_menu::kCloseAfterMessage, 1);
  } else if (Load8(base, menu + screens::online_entry_menu::kMatchMenu + shell::ui_menu::kChoiceTaken) != 0) {
    // Row 2 opens the match menu in mode 1, any other row in mode 0.
    const uint32_t mode = rex::Load32(base, menu + shell::ui_menu::kCursorA) == 2 ? 1 : 0;
    // The match menu becomes the running child only if it reports that it opened; otherwise the
    // list is shown below as usual.
    if (rex::CallGuestU8(ctx, base, scr::kOnlineMatchMenuOpen, {menu + screens::online_entry_menu::kMatchMenu, mode}) != 0) {
      Store32(base, menu + screens::online_entry_menu::kRunningChild, menu + screens::online_entry_menu::kMatchMenu);
    }
  } else {
    // The old value is read before the flag is set, so the state is queried on the first pass
    // through this branch and not again, whether or not it led to a warning.
    const bool first = Load8(base, menu + screens::online_entry_menu::kOnlineStateChecked) == 0;
    Store8(base, menu + screens::online_entry_menu::kOnlineStateChecked, 1);
    if (first && rex::CallGuestU8(ctx, base, sv::kOnlineStateNotThree) == 0) {
      text.Append(GuestText(base, rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {691})));
      Store8(base, menu + screens::online_entry_menu::kStayAfterMessage, 1);
    }
    if (Load8(base, menu + screens::online_entry_menu::kStayAfterMessage) != 0) {
      // Passes the menu's own string rather than a temporary, because the dialog keeps the address
      // after this function returns.
      OpenMessage(ctx, base, menu, scenes::addr::kOnlineMessageWarningName, text.data());
    }
  }
  // A warning does not hold the list back: the list is shown with it, unless a child is running or
  // the menu is to close.
  if (rex::Load32(base, menu + screens::online_entry_menu::kRunningChild) == 0 && Load8(base, menu + screens::online_entry_menu::kCloseAfterMessage) == 0) {
    rex::CallGuest(ctx, base, sh::kUiTransitionShow, {menu + screens::online_entry_menu::kListTransition, 13});
  }
  ctx.r3 = 1;
}

}  // namespace

REX_GUEST_FUNCTION(scenes::addr::kStartSelectMenuStart, StartSelectMenuStart)
REX_GUEST_FUNCTION(scenes::addr::kOnlineEntryMenuStart, OnlineEntryMenuStart)

}  // namespace game::scenes
