// The input queries and outputs the emulated machine's ports reach before the pad layer offers
// them: player 0's state at 0, nothing held, no analog deflection; overrides and pad output dropped.
#include "game/input/addresses.h"
#include "guest/standin.h"

namespace game::input {
namespace {

GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kInputStateGet, InputStateGet, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kInputAnalogValue, InputAnalogValue, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kInputActionDown, InputActionDown, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kInputOverrideSet, InputOverrideSet)
GUEST_NEIGHBOUR_STANDIN(addr::kPlayerPadSetFloat, PlayerPadSetFloat)
// A run's restart: no vibration to stop, no mode-4 record to fill.
GUEST_NEIGHBOUR_STANDIN(addr::kPlayerVibrationStop, PlayerVibrationStop)
GUEST_NEIGHBOUR_STANDIN(addr::kPlayerPadHookCall, PlayerPadHookCall)
GUEST_NEIGHBOUR_STANDIN(addr::kModeFourApplyParams, ModeFourApplyParams)
// The pad's motors: a plain pad, no motor runs.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kPlayerPadKindByte, PlayerPadKindByte, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kPlayerVibrationStart, PlayerVibrationStart)

// Pad queries: no action held, nobody pressing, no valid pad.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kInputActionPressed, InputActionPressed, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kInputPlayerPressing, InputPlayerPressing, uint32_t(-1))
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kInputPlayerPressedA, InputPlayerPressedA, uint32_t(-1))
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kPlayerPadState, PlayerPadState, 0)

// Control configuration: the settings block and bindings stay as they are, nothing differs, and no
// pad is configured.
GUEST_NEIGHBOUR_STANDIN(addr::kOptionsControlDefaults, OptionsControlDefaults)
GUEST_NEIGHBOUR_STANDIN(addr::kControlPresetLoad, ControlPresetLoad)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kControlSettingsDiffer, ControlSettingsDiffer, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kInputCopyPlayerState, InputCopyPlayerState)
GUEST_NEIGHBOUR_STANDIN(addr::kPadApplyControlConfig, PadApplyControlConfig)

// Players and pads: no player is bound to a pad; the players the queries listen to are not kept.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kInputPlayerPad, InputPlayerPad, uint32_t(-1))
GUEST_NEIGHBOUR_STANDIN(addr::kInputEnablePlayers, InputEnablePlayers)

// The front end's queries: nobody holds or presses, lists never move, no sound plays.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kInputPlayerHolding, InputPlayerHolding, uint32_t(-1))
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kInputPlayerPressedB, InputPlayerPressedB, uint32_t(-1))
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kMenuNavigateVertical, MenuNavigateVertical, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kMenuNavigateHorizontal, MenuNavigateHorizontal, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kUiSoundMove, UiSoundMove)
GUEST_NEIGHBOUR_STANDIN(addr::kUiSoundCancel, UiSoundCancel)
GUEST_NEIGHBOUR_STANDIN(addr::kUiSoundConfirm, UiSoundConfirm)
}  // namespace
}  // namespace game::input
