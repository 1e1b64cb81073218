// Image data of online play's lobby: its class tables (the session half, the lobby's event table,
// the registry part, the dialogs, the node pool and the member state message), the session mode
// table with the modes' names and the three error formats, the static lobby's initialiser slot,
// and the music track table. Names of tracks and the name pieces are the game's data: zeros here.

#include <string>

#include "game/online/addresses.h"
#include "game/online/lobby_layout.h"
#include "game/shell/addresses.h"
#include "game/top_level/registry_addresses.h"
#include "game/top_level/registry_layout.h"
#include "guest/startup.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void Table(uint8_t* base, uint32_t at, std::initializer_list<uint32_t> slots) {
  uint32_t i = 0;
  for (uint32_t s : slots) rex::Store32(base, at + 4 * i++, s);
}

void LayOnlineImageData(uint8_t* base) {
  using namespace game::top_level::registry_object;
  Table(base, game::on::kOnlineSessionVtable, {game::on::kOnlineSessionDelete});
  // The event table: every slot answers 0 until its operation is built. Slot 6 is the room panel;
  // slot 0, raised when a leave is shown, closes the panels, and slot 1, asked until the leave may
  // finish, waits for them to be idle.
  for (uint32_t i = 0; i < 40; ++i) rex::Store32(base, game::on::kOnlineLobbyVtable + 4 * i, game::on::kLobbyEventStandIn);
  auto slot = [base](uint32_t i, uint32_t handler) { rex::Store32(base, game::on::kOnlineLobbyVtable + 4 * i, handler); };
  slot(0, game::on::kLobbyCloseAll);
  slot(1, game::on::kLobbyPanelsIdle);
  slot(3, game::on::kLobbyCloseAll);
  slot(4, game::on::kLobbyRoomStartUpdate);
  slot(5, game::on::kLobbyStatusShow);      // a search or a quick match's wait started
  slot(6, game::on::kLobbyRoomShow);
  slot(7, game::on::kLobbyBrowserShow);     // searching
  slot(8, game::on::kLobbyBrowserHide);     // a session was chosen, or the browser was left
  slot(9, game::on::kLobbyStatusHide);      // the room is open
  slot(10, game::on::kLobbyRoomPanelsHide);
  slot(13, game::on::kLobbyRoomSound);
  slot(15, game::on::kLobbyVoiceTableSet);
  slot(18, game::on::kLobbySessionBrowserUpdate);
  slot(19, game::on::kLobbyBackLeaves);
  slot(20, game::on::kLobbyStatusHide);     // the lone host opens its room
  // Slot 21 the room's countdown start, 26 the round record's draw.
  slot(21, game::on::kReturnConstant3600);
  slot(22, game::on::kLobbyRoomUpdate);
  slot(23, game::on::kLobbyRoomWaitUpdate);
  // Slot 24 is asked in state 5 only while the local member holds a slot: it announces at once.
  slot(24, game::on::kOnlineLobbyLocalHasSlot);
  slot(25, game::on::kLobbyConfirmUpdate);
  slot(26, game::on::kSettingsPickRandomChoice);
  slot(28, game::on::kLobbyRowsUpdate);
  // 32 and 33 the cache of link measurements (store, look up).
  slot(32, game::on::kMeasurementCacheStore);
  slot(33, game::on::kMeasurementCacheLookup);
  // The view draws in the first draw pass, from the rows the frame's update built; the timer tick,
  // which empties the rows, runs in the second.
  Table(base, game::on::kLobbyRegistryVtable,
        {game::on::kOnlineLobbyDeleteThunk, game::on::kLobbyStart, game::on::kLobbyUpdate, game::on::kLobbyEnd, game::on::kLobbyViewDraw,
         game::on::kLobbyTimerTick});
  // The two dialogs are message boxes embedded in the lobby.
  Table(base, game::on::kLobbyDialogVtable,
        {game::top_level::addr::kRegistryObjectDeletingDestruct, game::sh::kResultTaskStart, game::sh::kResultTaskUpdate,
         game::sh::kResultTaskEnd, game::sh::kResultTaskDraw, game::sh::kUiLayerNoOperation});
  Table(base, game::on::kLobbyNodePoolVtable,
        {game::on::kLobbyNodePoolDelete, game::on::kLobbyNodePoolReset, game::on::kLobbyNodePoolAlloc, game::on::kLobbyNodePoolFree});
  Table(base, game::on::kMemberStateMessageVtable,
        {game::on::kMemberStateMessageDestroy, game::on::kMemberStateMessageSerialize, game::on::kNetMessageStepPass,
         game::on::kNetMessageStepPass});

  // Session modes: mode 0 forgets the last error when entered; mode 1 (the error mode) shows the
  // notice and waits for its answer. The rooms (3, 6) run the session step each frame; the modes
  // before a session exists (base, joining, beginning) have no state to step.
  for (uint32_t m = 0; m < game::online::kModeCount; ++m) {
    const uint32_t rec = game::on::kSessionModeTable + m * game::online::mode_record::kSize;
    const bool steps = m == game::online::kModeHostRoom || m == game::online::kModeClientRoom;
    rex::Store32(base, rec + game::online::mode_record::kUpdate, steps ? game::on::kLobbySessionModeUpdate : 0);
    const std::u16string name = u"mode " + std::u16string(1, char16_t(u'0' + m / 10)) + char16_t(u'0' + m % 10);
    rex::StoreWString(base, game::on::kModeNameTexts + 32 * m, name);
    rex::Store32(base, game::on::kSessionModeNames + 4 * m, game::on::kModeNameTexts + 32 * m);
  }
  auto bind = [base](uint32_t mode, uint32_t word, uint32_t handler) {
    rex::Store32(base, game::on::kSessionModeTable + mode * game::online::mode_record::kSize + word, handler);
  };
  bind(game::online::kModeBase, game::online::mode_record::kEnter, game::on::kLobbyModeReset);
  bind(game::online::kModeError, game::online::mode_record::kEnter, game::on::kLobbyNoticeEnter);
  bind(game::online::kModeError, game::online::mode_record::kUpdate, game::on::kLobbyNoticeUpdate);
  bind(game::online::kModeError, game::online::mode_record::kExit, game::on::kLobbyNoticeExit);
  // Creating the local side of a session in the lobby's role, polled until it exists.
  bind(game::online::kModeCreate, game::online::mode_record::kEnter, game::on::kLobbyCreateSessionAsRole);
  bind(game::online::kModeCreate, game::online::mode_record::kUpdate, game::on::kLobbyCreatePoll);
  bind(game::online::kModeHostRoom, game::online::mode_record::kEnter, game::on::kLobbyOpenRoom);
  // Browsing: the search starts on entering and stops on leaving.
  bind(game::online::kModeBrowse, game::online::mode_record::kEnter, game::on::kLobbyStartSearch);
  bind(game::online::kModeBrowse, game::online::mode_record::kUpdate, game::on::kLobbyBrowseUpdate);
  bind(game::online::kModeBrowse, game::online::mode_record::kExit, game::on::kLobbyStopSearch);
  bind(game::online::kModeJoin, game::online::mode_record::kEnter, game::on::kLobbyJoinHost);
  bind(game::online::kModeClientRoom, game::online::mode_record::kEnter, game::on::kLobbyRoomReset);
  // Leaving: abandon, then tear down until the lobby closes (after the player's confirmation, or
  // by unwinding every mode).
  bind(game::online::kModeLeave, game::online::mode_record::kEnter, game::on::kLobbyAbandonSession);
  bind(game::online::kModeLeave, game::online::mode_record::kUpdate, game::on::kLobbyFinishLeave);
  bind(game::online::kModeUnwind, game::online::mode_record::kEnter, game::on::kLobbyAbandonSession);
  bind(game::online::kModeUnwind, game::online::mode_record::kUpdate, game::on::kLobbyUnwindModes);
  // Beginning runs again when the modes above it were left: a back-out, or a host that found
  // nothing, then ends the lobby or shows the notice.
  bind(game::online::kModeBegin, game::online::mode_record::kEnter, game::on::kLobbyBeginSession);
  bind(game::online::kModeBegin, game::online::mode_record::kReenter, 1);
  rex::StoreWString(base, game::on::kModeErrorTextA, u"entering %s failed (%X)");
  rex::StoreWString(base, game::on::kModeErrorTextB, u"leaving %s failed (%X)");
  rex::StoreWString(base, game::on::kModeErrorTextC, u"re-entering %s failed (%X)");

  rex::StoreString(base, game::on::kLobbyRegistryName, "OnlineLobby");
  rex::StoreString(base, game::on::kNoticeDialogName, "LobbyNotice");
  rex::StoreString(base, game::on::kConfirmDialogName, "LobbyConfirm");

  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (game::on::kOnlineLobbyInitialiserSlot - 1),
               game::on::kOnlineLobbyInitialiser);

  // Track names: every track but 16 points at its (empty) name text.
  for (uint32_t t = 0; t < 18; ++t) {
    rex::Store32(base, game::on::kMusicTrackNames + 4 * t, t == 16 ? 0 : game::on::kMusicNameArea + 32 * t);
  }
}

}  // namespace

REX_IMAGE_DATA("online", LayOnlineImageData)
