// Stand-ins for neighbours' routines the screen functions call before their subsystems are built:
// the two display objects, the shell task, the state record's query, the emulated program's flags,
// the pad task and the sound-parameter edit.
#include "game/bridges/addresses.h"
#include "game/input/addresses.h"
#include "game/resources/addresses.h"
#include "game/shell/addresses.h"
#include "game/sound/addresses.h"
#include "game/top_level/addresses.h"
#include "guest/standin.h"

namespace game::screens {
namespace {

// Neither display object is registered.
GUEST_NEIGHBOUR_STANDIN(top_level::addr::kDisplayObjectAEnd, DisplayObjectAEnd)
GUEST_NEIGHBOUR_STANDIN_RESULT(top_level::addr::kDisplayObjectAIsAlive, DisplayObjectAIsAlive, 0)
GUEST_NEIGHBOUR_STANDIN(top_level::addr::kDisplayObjectBEnd, DisplayObjectBEnd)
GUEST_NEIGHBOUR_STANDIN_RESULT(top_level::addr::kDisplayObjectBIsAlive, DisplayObjectBIsAlive, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(resources::addr::kEmuStateFlagGet, EmuStateFlagGet, 0)
GUEST_NEIGHBOUR_STANDIN(resources::addr::kEmuGameFlagSet, EmuGameFlagSet)
// No pad task yet.
GUEST_NEIGHBOUR_STANDIN(input::addr::kPadTaskAdd, PadTaskAdd)
GUEST_NEIGHBOUR_STANDIN(input::addr::kPadTaskEnd, PadTaskEnd)
GUEST_NEIGHBOUR_STANDIN(sound::addr::kSoundParamEdit, SoundParamEdit)
GUEST_NEIGHBOUR_STANDIN_RESULT(shell::addr::kShellTaskStart, ShellTaskStart, 0)
// No saved state record yet.
GUEST_NEIGHBOUR_STANDIN_RESULT(bridges::addr::kStateRecordHasState, StateRecordHasState, 0)

}  // namespace
}  // namespace game::screens
