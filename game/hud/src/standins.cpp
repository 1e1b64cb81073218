// Routines of this subsystem that are not built yet, reached by their neighbours: each says so once
// and answers neutrally. The screens' job query: not alive.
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

// The default records table: the record keeps the bytes it has.
GUEST_NEIGHBOUR_STANDIN(addr::kRecordsCopyDefaults, RecordsCopyDefaults)

// No global task to tell, no result table to write.
GUEST_NEIGHBOUR_STANDIN(addr::kGlobalTaskSetValue, GlobalTaskSetValue)
GUEST_NEIGHBOUR_STANDIN(addr::kModeStoreResult, ModeStoreResult)

// The digits of a value: the string stays as the caller built it (empty).
GUEST_NEIGHBOUR_STANDIN(addr::kDigitsToTextString, DigitsToTextString)

}  // namespace
}  // namespace game::hud
