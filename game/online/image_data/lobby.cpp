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

namespace addr = game::online::addr;
namespace mr = game::online::mode_record;
namespace sh = game::shell::addr;

void Table(uint8_t* base, uint32_t at, std::initializer_list<uint32_t> slots) {
  uint32_t i = 0;
  for (uint32_t s : slots) rex::Store32(base, at + 4 * i++, s);
}

void LayOnlineImageData(uint8_t* base) {
  using namespace game::top_level::registry_object;
  Table(base, addr::kOnlineSessionVtable, {addr::kOnlineSessionDelete});
  // The event table: every slot answers 0 until its operation is built. Slot 6 is the room panel;
  // slot 0, raised when a leave is shown, closes the panels, and slot 1, asked until the leave may
  // finish, waits for them to be idle.
  for (uint32_t i = 0; i < 40; ++i) rex::Store32(base, addr::kOnlineLobbyVtable + 4 * i, addr::kLobbyEventStandIn);
  auto slot = [base](uint32_t i, uint32_t handler) { rex::Store32(base, addr::kOnlineLobbyVtable + 4 * i, handler); };
  slot(0, addr::kLobbyCloseAll);
  slot(1, addr::kLobbyPanelsIdle);
  slot(3, addr::kLobbyCloseAll);
  slot(4, addr::kLobbyRoomStartUpdate);
  slot(5, addr::kLobbyStatusShow);      // a search or a quick match's wait started
  slot(6, addr::kLobbyRoomShow);
  slot(7, addr::kLobbyBrowserShow);     // searching
  slot(8, addr::kLobbyBrowserHide);     // a session was chosen, or the browser was left
  slot(9, addr::kLobbyStatusHide);      // the room is open
  slot(10, addr::kLobbyRoomPanelsHide);
  slot(13, addr::kLobbyRoomSound);
  slot(15, addr::kLobbyVoiceTableSet);
  slot(18, addr::kLobbySessionBrowserUpdate);
  slot(19, addr::kLobbyBackLeaves);
  slot(20, addr::kLobbyStatusHide);     // the lone host opens its room
  // Slot 21 the room's countdown start, 26 the round record's draw.
  slot(21, addr::kReturnConstant3600);
  slot(22, addr::kLobbyRoomUpdate);
  slot(23, addr::kLobbyRoomWaitUpdate);
  // Slot 24 is asked in state 5 only while the local member holds a slot: it announces at once.
  slot(24, addr::kOnlineLobbyLocalHasSlot);
  slot(25, addr::kLobbyConfirmUpdate);
  slot(26, addr::kSettingsPickRandomChoice);
  slot(28, addr::kLobbyRowsUpdate);
  // 32 and 33 the cache of link measurements (store, look up).
  slot(32, addr::kMeasurementCacheStore);
  slot(33, addr::kMeasurementCacheLookup);
  // The view draws in the first draw pass, from the rows the frame's update built; the timer tick,
  // which empties the rows, runs in the second.
  Table(base, addr::kLobbyRegistryVtable,
        {addr::kOnlineLobbyDeleteThunk, addr::kLobbyStart, addr::kLobbyUpdate, addr::kLobbyEnd, addr::kLobbyViewDraw,
         addr::kLobbyTimerTick});
  // The two dialogs are message boxes embedded in the lobby.
  Table(base, addr::kLobbyDialogVtable,
        {game::top_level::addr::kRegistryObjectDeletingDestruct, sh::kResultTaskStart, sh::kResultTaskUpdate,
         sh::kResultTaskEnd, sh::kResultTaskDraw, sh::kUiLayerNoOperation});
  Table(base, addr::kLobbyNodePoolVtable,
        {addr::kLobbyNodePoolDelete, addr::kLobbyNodePoolReset, addr::kLobbyNodePoolAlloc, addr::kLobbyNodePoolFree});
  Table(base, addr::kMemberStateMessageVtable,
        {addr::kMemberStateMessageDestroy, addr::kMemberStateMessageSerialize, addr::kNetMessageStepPass,
         addr::kNetMessageStepPass});

  // Session modes: mode 0 forgets the last error when entered; mode 1 (the error mode) shows the
  // notice and waits for its answer. The rooms (3, 6) run the session step each frame; the modes
  // before a session exists (base, joining, beginning) have no state to step.
  for (uint32_t m = 0; m < game::online::kModeCount; ++m) {
    const uint32_t rec = addr::kSessionModeTable + m * mr::kSize;
    const bool steps = m == game::online::kModeHostRoom || m == game::online::kModeClientRoom;
    rex::Store32(base, rec + mr::kUpdate, steps ? addr::kLobbySessionModeUpdate : 0);
    const std::u16string name = u"mode " + std::u16string(1, char16_t(u'0' + m / 10)) + char16_t(u'0' + m % 10);
    rex::StoreWString(base, addr::kModeNameTexts + 32 * m, name);
    rex::Store32(base, addr::kSessionModeNames + 4 * m, addr::kModeNameTexts + 32 * m);
  }
  auto bind = [base](uint32_t mode, uint32_t word, uint32_t handler) {
    rex::Store32(base, addr::kSessionModeTable + mode * mr::kSize + word, handler);
  };
  namespace o = game::online;
  bind(o::kModeBase, mr::kEnter, addr::kLobbyModeReset);
  bind(o::kModeError, mr::kEnter, addr::kLobbyNoticeEnter);
  bind(o::kModeError, mr::kUpdate, addr::kLobbyNoticeUpdate);
  bind(o::kModeError, mr::kExit, addr::kLobbyNoticeExit);
  // Creating the local side of a session in the lobby's role, polled until it exists.
  bind(o::kModeCreate, mr::kEnter, addr::kLobbyCreateSessionAsRole);
  bind(o::kModeCreate, mr::kUpdate, addr::kLobbyCreatePoll);
  bind(o::kModeHostRoom, mr::kEnter, addr::kLobbyOpenRoom);
  // Browsing: the search starts on entering and stops on leaving.
  bind(o::kModeBrowse, mr::kEnter, addr::kLobbyStartSearch);
  bind(o::kModeBrowse, mr::kUpdate, addr::kLobbyBrowseUpdate);
  bind(o::kModeBrowse, mr::kExit, addr::kLobbyStopSearch);
  bind(o::kModeJoin, mr::kEnter, addr::kLobbyJoinHost);
  bind(o::kModeClientRoom, mr::kEnter, addr::kLobbyRoomReset);
  // Leaving: abandon, then tear down until the lobby closes (after the player's confirmation, or
  // by unwinding every mode).
  bind(o::kModeLeave, mr::kEnter, addr::kLobbyAbandonSession);
  bind(o::kModeLeave, mr::kUpdate, addr::kLobbyFinishLeave);
  bind(o::kModeUnwind, mr::kEnter, addr::kLobbyAbandonSession);
  bind(o::kModeUnwind, mr::kUpdate, addr::kLobbyUnwindModes);
  // Beginning runs again when the modes above it were left: a back-out, or a host that found
  // nothing, then ends the lobby or shows the notice.
  bind(o::kModeBegin, mr::kEnter, addr::kLobbyBeginSession);
  bind(o::kModeBegin, mr::kReenter, 1);
  rex::StoreWString(base, addr::kModeErrorTextA, u"entering %s failed (%X)");
  rex::StoreWString(base, addr::kModeErrorTextB, u"leaving %s failed (%X)");
  rex::StoreWString(base, addr::kModeErrorTextC, u"re-entering %s failed (%X)");

  rex::StoreString(base, addr::kLobbyRegistryName, "OnlineLobby");
  rex::StoreString(base, addr::kNoticeDialogName, "LobbyNotice");
  rex::StoreString(base, addr::kConfirmDialogName, "LobbyConfirm");

  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (addr::kOnlineLobbyInitialiserSlot - 1),
               addr::kOnlineLobbyInitialiser);

  // Track names: every track but 16 points at its (empty) name text.
  for (uint32_t t = 0; t < 18; ++t) {
    rex::Store32(base, addr::kMusicTrackNames + 4 * t, t == 16 ? 0 : addr::kMusicNameArea + 32 * t);
  }
}

}  // namespace

REX_IMAGE_DATA("online", LayOnlineImageData)
