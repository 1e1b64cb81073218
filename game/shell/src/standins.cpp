// Stand-ins of the shell's routines for builds and tests that do not link their translated group
// (game/shell/app), which outranks them wherever it is linked. Each logs once and answers neutrally.
#include "game/shell/addresses.h"
#include "guest/standin.h"

namespace game::shell {
namespace {

GUEST_NEIGHBOUR_STANDIN(addr::kBootGraphicsInit, BootGraphicsInit)
GUEST_NEIGHBOUR_STANDIN(addr::kApplyVolumeOptions, ApplyVolumeOptions)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kAppForwardArgs, AppForwardArgs, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kSetUpdateCallback, SetUpdateCallback)
GUEST_NEIGHBOUR_STANDIN(addr::kSetRenderCallback, SetRenderCallback)
GUEST_NEIGHBOUR_STANDIN(addr::kBroadcastSend, BroadcastSend)
GUEST_NEIGHBOUR_STANDIN(addr::kIdHandleClear, IdHandleClear)

// The message box and the object-id holders: no box is shown; a start or end finishes at once and an
// update ends the box.
GUEST_NEIGHBOUR_STANDIN(addr::kResultTaskInit, ResultTaskInit)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kResultTaskStart, ResultTaskStart, 1)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kResultTaskUpdate, ResultTaskUpdate, 1)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kResultTaskEnd, ResultTaskEnd, 1)
GUEST_NEIGHBOUR_STANDIN(addr::kResultTaskDraw, ResultTaskDraw)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kResultTaskPanelCentre, ResultTaskPanelCentre, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kIdHandleSetFlag, IdHandleSetFlag)
GUEST_NEIGHBOUR_STANDIN(addr::kIdHandleSetPosition, IdHandleSetPosition)
GUEST_NEIGHBOUR_STANDIN(addr::kIdHandleCreatePresetB, IdHandleCreatePresetB)

// The record's place is fixed; only the options block around it is not built yet.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kOptionsRecord0, OptionsRecord0, addr::kOptionsRecord0Data)

// The emulated sprites of mode 3: none is shown.
GUEST_NEIGHBOUR_STANDIN(addr::kEmuSpriteShow, EmuSpriteShow)

// The progress bytes of options record 0: where they stand; a write of them is dropped.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kOptionsExtraBytes, OptionsExtraBytes, addr::kOptionsRecord0Data + 1332)
GUEST_NEIGHBOUR_STANDIN(addr::kOptionsSetExtraBytes, OptionsSetExtraBytes)

// The options archive is empty: every file comes from the disc.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kImageArchiveHasFile, ImageArchiveHasFile, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kImageArchiveFileSize, ImageArchiveFileSize, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kImageArchiveReadFile, ImageArchiveReadFile, 0)

// Until the application loop exists, the title's main says so once and ends with exit code 0.
void GameMain(PPCContext& ctx, uint8_t*) {
  static std::atomic<bool> noted{false};
  ::guest::NoteStandIn(noted, "GameMain", addr::kGameMain);
  ctx.r3 = 0;
}
REX_GUEST_STANDIN(addr::kGameMain, GameMain)

// The heads-up display and the options record's statistics: nothing drawn, no award recorded.
GUEST_NEIGHBOUR_STANDIN(addr::kEmuRunHudDraw, EmuRunHudDraw)
GUEST_NEIGHBOUR_STANDIN(addr::kBestValueRecord, BestValueRecord)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kAwardAchievement, AwardAchievement, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kEmuNotifyOnValue, EmuNotifyOnValue)

// The mode-3 display state (nothing latched, level 0) and the settings words (none to read).
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kPhaseRateValue, PhaseRateValue, 64 * 40)
GUEST_NEIGHBOUR_STANDIN(addr::kEmuBurstMarkPending, EmuBurstMarkPending)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kEmuAmountTotalGet, EmuAmountTotalGet, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kEmuAmountTotalClear, EmuAmountTotalClear)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kEmuAmountClassValue, EmuAmountClassValue, 0xAE2136)
GUEST_NEIGHBOUR_STANDIN(addr::kEmuNotifyTriggersStep, EmuNotifyTriggersStep)
GUEST_NEIGHBOUR_STANDIN(addr::kEmuRunFlagsClear, EmuRunFlagsClear)
GUEST_NEIGHBOUR_STANDIN(addr::kEmuNotifyByVariantTable, EmuNotifyByVariantTable)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kOptionsSettingsWords, OptionsSettingsWords, 0)

// Display transitions and the indicator: nothing is drawn, and a transition that is not there holds
// at once and never moves, so a job waiting for one goes on.
GUEST_NEIGHBOUR_STANDIN(addr::kUiTransitionInit, UiTransitionInit)
GUEST_NEIGHBOUR_STANDIN(addr::kUiTransitionUpdate, UiTransitionUpdate)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kUiTransitionIsShown, UiTransitionIsShown, 1)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kUiTransitionIsIdle, UiTransitionIsIdle, 1)
GUEST_NEIGHBOUR_STANDIN(addr::kUiTransitionShow, UiTransitionShow)
GUEST_NEIGHBOUR_STANDIN(addr::kUiTransitionSetDrawOrder, UiTransitionSetDrawOrder)
GUEST_NEIGHBOUR_STANDIN(addr::kUiTransitionSetAuxFlag, UiTransitionSetAuxFlag)
GUEST_NEIGHBOUR_STANDIN(addr::kUiTransitionHide, UiTransitionHide)
GUEST_NEIGHBOUR_STANDIN(addr::kUiTransitionReset, UiTransitionReset)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kUiTransitionRefresh, UiTransitionRefresh, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kIdHandleRelease, IdHandleRelease)

// No track is known to play.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kMusicIsTrackPlaying, MusicIsTrackPlaying, 0)

}  // namespace
}  // namespace game::shell
