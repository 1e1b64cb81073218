// The screens' job query, reached before this subsystem is built: not alive.
#include "game/hud/addresses.h"
#include "guest/standin.h"

namespace game::hud {
namespace {

GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kScreenJobAlive, ScreenJobAlive, 0)

// The records display's selection by mode: nothing is selected.
GUEST_NEIGHBOUR_STANDIN(addr::kRecordsSelectForMode, RecordsSelectForMode)
GUEST_NEIGHBOUR_STANDIN(addr::kRecordsSelectDefaultForMode, RecordsSelectDefaultForMode)
GUEST_NEIGHBOUR_STANDIN(addr::kRecordsSubmitResult, RecordsSubmitResult)
GUEST_NEIGHBOUR_STANDIN(addr::kModeFourFrameStep, ModeFourFrameStep)
GUEST_NEIGHBOUR_STANDIN(addr::kModeFourDisplayStep, ModeFourDisplayStep)

// Settings word 8: neither 0 nor 2.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kOptionsSettingIsZero, OptionsSettingIsZero, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kOptionsSettingIsTwo, OptionsSettingIsTwo, 0)

// The default records table: the record keeps the bytes it has.
GUEST_NEIGHBOUR_STANDIN(addr::kRecordsCopyDefaults, RecordsCopyDefaults)

// The menu base's destructor: the menu's memory is left as it is.
GUEST_NEIGHBOUR_STANDIN(addr::kUiMenuDestruct, UiMenuDestruct)

// No global task to tell, no result table to write.
GUEST_NEIGHBOUR_STANDIN(addr::kGlobalTaskSetValue, GlobalTaskSetValue)
GUEST_NEIGHBOUR_STANDIN(addr::kModeStoreResult, ModeStoreResult)

// A sprite descriptor keeps the defaults it was built with.
GUEST_NEIGHBOUR_STANDIN(addr::kSpriteDescInit, SpriteDescInit)
// The digits of a value: the string stays as the caller built it (empty).
GUEST_NEIGHBOUR_STANDIN(addr::kDigitsToTextString, DigitsToTextString)
// The online lobby's view reset and the music's options query, until they are built.
GUEST_NEIGHBOUR_STANDIN(addr::kLobbyViewReset, LobbyViewReset)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kOptionsSettingNineSet, OptionsSettingNineSet, 0)

}  // namespace
}  // namespace game::hud
