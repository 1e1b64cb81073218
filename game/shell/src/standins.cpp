// Routines of the shell whose group is not built yet: each logs once and answers neutrally.
#include "game/shell/addresses.h"
#include "guest/standin.h"

namespace game::shell {
namespace {

GUEST_NEIGHBOUR_STANDIN(addr::kIdHandleClear, IdHandleClear)

// The emulated sprites of mode 3: none is shown.
GUEST_NEIGHBOUR_STANDIN(addr::kEmuSpriteShow, EmuSpriteShow)

// The heads-up display and the options record's statistics: nothing drawn.
GUEST_NEIGHBOUR_STANDIN(addr::kEmuHudSpritesUpdate, EmuHudSpritesUpdate)
GUEST_NEIGHBOUR_STANDIN(addr::kHudTextStep, HudTextStep)
GUEST_NEIGHBOUR_STANDIN(addr::kRunFinishStatistics, RunFinishStatistics)
GUEST_NEIGHBOUR_STANDIN(addr::kEmuObjectSpriteCheck, EmuObjectSpriteCheck)

// The mode-3 display state: nothing latched, level 0.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kPhaseRateValue, PhaseRateValue, 64 * 40)
GUEST_NEIGHBOUR_STANDIN(addr::kModeThreeLatchFlag, ModeThreeLatchFlag)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kModeThreeValue, ModeThreeValue, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kModeThreeValueClear, ModeThreeValueClear)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kModeThreeLevelValue, ModeThreeLevelValue, 0xAE2136)
GUEST_NEIGHBOUR_STANDIN(addr::kModeThreeFrameUpdate, ModeThreeFrameUpdate)
GUEST_NEIGHBOUR_STANDIN(addr::kModeThreeObjectsReset, ModeThreeObjectsReset)
GUEST_NEIGHBOUR_STANDIN(addr::kModeThreeSpriteSetUp, ModeThreeSpriteSetUp)
}  // namespace
}  // namespace game::shell
