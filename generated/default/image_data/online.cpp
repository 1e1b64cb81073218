// Image data of online play's lobby: its class tables (the session half, the lobby's event table,
// the registry part, the dialogs, the node pool and the member state message), the session mode
// table with the modes' names and the three error formats, the static lobby's initialiser slot,
// and the music track table. Names of tracks and the name pieces are the game's data: zeros here.

#include <string>

#include "game/online/addresses.h"
#include "game/online/lobby_layout.h"
#include "game/top_level/addresses.h"
#include "game/top_level/registry_layout.h"
#include "guest/startup.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

namespace addr = game::online::addr;
namespace mr = game::online::mode_record;

void Table(uint8_t* base, uint32_t at, std::initializer_list<uint32_t> slots) {
  uint32_t i = 0;
  for (uint32_t s : slots) rex::Store32(base, at + 4 * i++, s);
}

void LayOnlineImageData(uint8_t* base) {
  using namespace game::top_level::registry_object;
  Table(base, addr::kOnlineSessionVtable, {addr::kOnlineSessionDelete});
  // The event table: every slot answers 0 until its operation is built; the lobby's own operations
  // take their slots (slot 0 its deleting destructor, slot 2 the mode reset's notification, slot 6
  // the room panel).
  for (uint32_t i = 0; i < 40; ++i) rex::Store32(base, addr::kOnlineLobbyVtable + 4 * i, addr::kLobbyEventStandIn);
  rex::Store32(base, addr::kOnlineLobbyVtable + 0, addr::kOnlineLobbyDelete);
  rex::Store32(base, addr::kOnlineLobbyVtable + 4 * 6, addr::kLobbyRoomShow);
  // Slot 21 the room's countdown start, 26 the round record's draw, 32 and 33 the cache of link
  // measurements (store, look up).
  rex::Store32(base, addr::kOnlineLobbyVtable + 4 * 21, addr::kReturnConstant3600);
  rex::Store32(base, addr::kOnlineLobbyVtable + 4 * 26, addr::kSettingsPickRandomChoice);
  rex::Store32(base, addr::kOnlineLobbyVtable + 4 * 32, addr::kMeasurementCacheStore);
  rex::Store32(base, addr::kOnlineLobbyVtable + 4 * 33, addr::kMeasurementCacheLookup);
  Table(base, addr::kLobbyRegistryVtable,
        {addr::kOnlineLobbyDeleteThunk, addr::kLobbyStart, addr::kLobbyUpdate, addr::kLobbyEnd, addr::kLobbyTimerTick,
         addr::kLobbyViewDraw});
  Table(base, addr::kLobbyDialogVtable,
        {game::top_level::addr::kRegistryObjectDeletingDestruct, addr::kLobbyEventStandIn, addr::kLobbyEventStandIn,
         addr::kLobbyEventStandIn, addr::kLobbyEventStandIn, addr::kLobbyEventStandIn});
  Table(base, addr::kLobbyNodePoolVtable,
        {addr::kLobbyNodePoolDelete, addr::kLobbyNodePoolReset, addr::kLobbyNodePoolAlloc, addr::kLobbyNodePoolFree});
  Table(base, addr::kMemberStateMessageVtable,
        {addr::kMemberStateMessageDestroy, addr::kMemberStateMessageSerialize, addr::kNetMessageStepPass,
         addr::kNetMessageStepPass});

  // Session modes: mode 0 forgets the last error when entered; mode 1 (the error mode) shows the
  // notice. The rooms (3, 6) and the error mode run the session step each frame; the modes before a
  // session exists (base, joining, beginning) have no state to step.
  for (uint32_t m = 0; m < game::online::kModeCount; ++m) {
    const uint32_t rec = addr::kSessionModeTable + m * mr::kSize;
    const bool steps = m == game::online::kModeError || m == game::online::kModeHostRoom ||
                       m == game::online::kModeClientRoom;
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

  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (addr::kOnlineLobbyInitialiserSlot - 1),
               addr::kOnlineLobbyInitialiser);

  // Track names: every track but 16 points at its (empty) name text.
  for (uint32_t t = 0; t < 18; ++t) {
    rex::Store32(base, addr::kMusicTrackNames + 4 * t, t == 16 ? 0 : addr::kMusicNameArea + 32 * t);
  }
}

}  // namespace

REX_IMAGE_DATA("online", LayOnlineImageData)
