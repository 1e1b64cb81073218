// The pause controller's state machine: when a race is paused and resumed, what the menu's choices
// lead to (sub-screens, restart, quit, the rewind view), and after a finished race the result
// banner, the saving of the run's state blob and the upload of the course result.

#include "game/emu_hooks/addresses.h"
#include "game/hud/addresses.h"
#include "game/input/addresses.h"
#include "game/machine/addresses.h"
#include "game/resources/addresses.h"
#include "game/screens/addresses.h"
#include "game/services/addresses.h"
#include "game/sound/addresses.h"
#include "pause_internal.h"
#include "rex/function_table.h"

namespace game::bridges::pause {
namespace {

using rex::Load32;
using rex::Load8;
using rex::Store32;
using rex::Store8;

constexpr uint32_t kStartButton = 0x200;
constexpr int32_t kResultWordFinished = 130;
constexpr uint8_t kPhaseFinished = 26;
// Mode 2 watches one of these two sprite slots, picked by kSpriteBlockFlag.
constexpr uint32_t kModeTwoSlotA = 197, kModeTwoSlotB = 198;
constexpr uint32_t kEndSlotA = 187, kEndSlotB = 188;

// Declared early because UploadStep and Step call each other.
uint32_t Step(PPCContext& ctx, uint8_t* base, uint32_t c);

uint32_t Controller(PPCContext& ctx) { return uint32_t(ctx.r3); }
int32_t State(uint8_t* base, uint32_t c) { return rex::LoadS32(base, c + pause_controller::kState); }
void SetState(uint8_t* base, uint32_t c, int32_t state) { SetS32(base, c + pause_controller::kState, state); }
int32_t Player(uint8_t* base, uint32_t c) { return rex::LoadS32(base, c + pause_controller::kPlayer); }

// Maps an emulated address into guest memory by its distance from the start of work RAM. The
// address must not lie below kWorkRamStart, since the unsigned subtraction would wrap.
uint8_t EmuByte(PPCContext& ctx, uint8_t* base, uint32_t emulated) {
  const uint32_t ram = uint32_t(rex::CallGuest(ctx, base, addr::kWorkRamBase));
  return Load8(base, ram + (emulated - emu::kWorkRamStart));
}
// Puts the word together byte by byte, lowest byte first, so it does not depend on Load32's byte
// order. The bytes 82 00 00 00 give 0x82, which is 130, the finished result word.
uint32_t EmuWord(PPCContext& ctx, uint8_t* base, uint32_t emulated) {
  const uint32_t ram = uint32_t(rex::CallGuest(ctx, base, addr::kWorkRamBase));
  const uint32_t at = ram + (emulated - emu::kWorkRamStart);
  return uint32_t(Load8(base, at)) | uint32_t(Load8(base, at + 1)) << 8 | uint32_t(Load8(base, at + 2)) << 16 |
         uint32_t(Load8(base, at + 3)) << 24;
}

// The pause's side effects on the machine task, the sprites and the sounds: 1 freezes, 0 releases.
void Freeze(PPCContext& ctx, uint8_t* base, uint32_t flag) {
  // The same flag goes to every part, so whatever RequestCheck stops with 1 is let go by a call
  // with 0, from CountDown or PauseResumeEffects.
  rex::CallGuest(ctx, base, tl::kMachineTaskSetPaused, {flag});
  rex::CallGuest(ctx, base, res::kSpriteSlotsSendWordUpper, {flag});
  rex::CallGuest(ctx, base, sound::addr::kSoundCategorySetPaused, {2, flag});
  rex::CallGuest(ctx, base, sound::addr::kSoundCategorySetPaused, {3, flag});
  if (rex::CallGuestU8(ctx, base, eh::kModeFourInPhase) != 0)
    rex::CallGuest(ctx, base, sound::addr::kSoundStreamSetPaused, {0, flag});
}

// Looks for a reason to pause and returns the next state. A player of -1 means there is none. Kind
// 0 is a pause during play, 1 a finished race, 2 a finished sprite slot in mode 2.
int32_t RequestCheck(PPCContext& ctx, uint8_t* base, uint32_t c) {
  int32_t player = -1, kind = 0;
  // Cleared on each check, so a check that finds nothing leaves no player or kind from the last
  // pause behind.
  SetS32(base, c + pause_controller::kPlayer, -1);
  SetS32(base, c + pause_controller::kPauseKind, 0);
  const uint8_t phase = EmuByte(ctx, base, emu::kPhase);
  if (rex::CallGuestU8(ctx, base, eh::kModeFlagC) != 0) {
    // With this mode flag there is no pause menu. The layer is visible only in phases 19 to 26,
    // and B then leads straight to kQuit; in other phases B is not even read.
    const bool exit_phase = phase >= 19 && phase <= 26;
    rex::CallGuest(ctx, base, sh::kUiLayerSetVisible, {Layer(c), exit_phase ? 1u : 0u});
    return exit_phase && rex::CallGuestS32(ctx, base, in::kInputPlayerPressedB) >= 0 ? pause_controller::kQuit : pause_controller::kWatching;
  }
  if (rex::CallGuestU8(ctx, base, addr::kBridgeTestPhase21Or22) != 0) {
    // Forces a pause when an enabled player's pad is gone, or when the system UI is open and the
    // pad belongs to the active user. The first match wins: if both pads are gone, player 0 gets
    // the menu.
    for (int32_t p = 0; p < 2 && player < 0; ++p) {
      if (rex::CallGuestU8(ctx, base, in::kInputPlayerEnabled, {uint32_t(p)}) == 0) continue;
      const int32_t pad = rex::CallGuestS32(ctx, base, in::kInputPlayerPad, {uint32_t(p)});
      if (pad < 0) continue;
      if (rex::CallGuestU8(ctx, base, in::kPlayerPadConnected, {uint32_t(p)}) == 0 ||
          (rex::CallGuestU8(ctx, base, sv::kSystemUiBusy) != 0 &&
           pad == rex::CallGuestS32(ctx, base, sv::kActiveUserIndex))) {
        player = p;
      }
    }
    // The start button is asked only when nothing has forced a pause.
    if (player < 0) player = rex::CallGuestS32(ctx, base, in::kInputPlayerPressing, {kStartButton, 0});
  } else {
    const int32_t mode = rex::CallGuestS32(ctx, base, eh::kGetMode);
    if (mode == 2) {
      const uint32_t slot = rex::CallGuestU8(ctx, base, eh::kSpriteBlockFlag) != 0 ? kModeTwoSlotA : kModeTwoSlotB;
      // An id of 0 means that the slot holds nothing, so it cannot count as finished.
      if (rex::CallGuest(ctx, base, res::kSpriteSlotGetId, {slot}) != 0 &&
          rex::CallGuestU8(ctx, base, res::kSpriteSlotIsFinished, {slot}) != 0) {
        player = 0, kind = 2;
        // Emptied at once, so the same finished sprite does not bring up the menu again after this
        // pause ends.
        rex::CallGuest(ctx, base, res::kSpriteSlotReset, {slot});
      }
    } else if ((mode == 1 || mode == 3) && phase == kPhaseFinished &&
               EmuWord(ctx, base, emu::kResultWord) == uint32_t(kResultWordFinished)) {
      // Nobody pressed a button here. Player 0 is filled in because a player of 0 or more is what
      // makes this a pause.
      player = 0, kind = 1;
    }
  }
  SetS32(base, c + pause_controller::kPlayer, player);
  SetS32(base, c + pause_controller::kPauseKind, kind);
  if (player < 0) return pause_controller::kWatching;
  // The menu is set up once per pause, here. kOpenMenu only adds it to the registry, and does so
  // again after each sub-screen.
  rex::CallGuest(ctx, base, addr::kPauseMenuSetup, {Menu(c), uint32_t(player), uint32_t(kind)});
  Freeze(ctx, base, 1);
  return pause_controller::kEntered;
}

// The guest entry points take the controller in r3 and return through r3. The controller is read
// before the work starts, and the result is stored after the last guest call.
void PauseRequestCheck(PPCContext& ctx, uint8_t* base) { ctx.r3 = uint32_t(RequestCheck(ctx, base, Controller(ctx))); }
void PauseResumeEffects(PPCContext& ctx, uint8_t* base) { Freeze(ctx, base, 0); }

// While the menu is alive this returns the current state, so the caller can store the result
// without a check. A menu that ended without a choice means resume.
int32_t ChoiceToState(PPCContext& ctx, uint8_t* base, uint32_t c) {
  if (rex::CallGuestU8(ctx, base, tl::kRegistryIsAlive, {Menu(c)}) != 0) return State(base, c);
  if (Load8(base, Menu(c) + shell::ui_menu::kChoiceTaken) == 0) return pause_controller::kResume;
  // Restart and quit ask first only while a race is still under way. Cursor 5 gives kRestartAsk
  // for kind 0, but kRestart directly for kinds 1 and 2.
  const bool race = rex::LoadS32(base, c + pause_controller::kPauseKind) == 0;
  switch (rex::LoadS32(base, Menu(c) + shell::ui_menu::kCursorA)) {
    case 1: return 4;
    case 2: return 6;
    case 3: return 8;
    case 5: return race ? pause_controller::kRestartAsk : pause_controller::kRestart;
    case 6: return pause_controller::kQuitToResults;
    case 7: return race ? pause_controller::kQuitAsk : pause_controller::kQuit;
    case 8: return pause_controller::kRewind;
    default: return pause_controller::kResume;
  }
}
void PauseMenuChoiceToState(PPCContext& ctx, uint8_t* base) { ctx.r3 = uint32_t(ChoiceToState(ctx, base, Controller(ctx))); }

// Returns the next state: 25 when an upload has started, 27 when there is nothing to send,
// kOpenMenu when the user is not signed in.
int32_t UploadStart(PPCContext& ctx, uint8_t* base, uint32_t c) {
  // Each way out without an upload must also end the layer, as no upload states will follow to do
  // it.
  const auto no_upload = [&](int32_t next) {
    rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {Layer(c)});
    return next;
  };
  if (rex::CallGuestU8(ctx, base, sv::kUserSigninFlagsIsOne, {rex::CallGuest(ctx, base, sv::kActiveUserIndex)}) == 0)
    return no_upload(pause_controller::kOpenMenu);
  rex::GuestStackFrame frame(ctx, base, 16);
  const uint32_t allowed = frame.Local(), record = frame.Local(4);
  // Starts at 1, so the blob is held back only if the check returns 0 and has also cleared this
  // byte.
  Store8(base, allowed, 1);
  const bool privilege = rex::CallGuestU8(ctx, base, sv::kUsersContentPrivilegeCheck, {allowed}) != 0;
  const bool attach = privilege || Load8(base, allowed) != 0;
  Store32(base, record, 0);
  Store32(base, record + 4, 0);
  uint32_t data = 0, size = 0, count = 0, flags = 0;
  const uint32_t course = uint32_t(rex::CallGuest(ctx, base, addr::kEmuReadMode501460));
  const int32_t mode = rex::CallGuestS32(ctx, base, eh::kGetMode);
  if (mode == 1) {
    const uint32_t table = uint32_t(rex::CallGuest(ctx, base, sh::kOptionsRecordsTable));
    // Each course has a row of 80 bytes with two values 40 bytes apart; for course 2 they lie at
    // 1124 and 1164.
    const uint32_t a = Load32(base, table + 964 + 80 * course), b = Load32(base, table + 1004 + 80 * course);
    const uint32_t value = a < b ? a : b;
    Store32(base, record, value);
    // The smaller value is sent with the number of its place: 5000 and 4800 give the record {4800,
    // 1}. A tie also gives 1.
    Store32(base, record + 4, a < b ? 0 : 1);
    count = 2, flags = 0x201;
    // 0 and anything from 0x7FFFFFFF up are not taken as results, and the upload is skipped.
    if (value == 0 || value >= 0x7FFFFFFFu) return no_upload(27);
    const uint32_t stream = Load32(base, c + pause_controller::kStateStream);
    // The stream is the one RaceEndStep kept. Without it, or without permission, the result still
    // goes out, with no data and without the 0x2000 flag.
    if (stream != 0 && attach) {
      data = uint32_t(rex::CallGuest(ctx, base, eh::kStateStreamData, {stream}));
      size = uint32_t(rex::CallGuest(ctx, base, eh::kStateStreamSize, {stream}));
      flags = 0x2201;
    }
  } else if (mode == 3) {
    // Mode 3 has a single 4-byte value per course, so only the first word of the record counts.
    Store32(base, record, Load32(base, uint32_t(rex::CallGuest(ctx, base, sh::kOptionsBestValues)) + 4 * course));
    count = 1, flags = 0x102;
  } else {
    return no_upload(27);
  }
  // Adds one bit for the course; any course other than 1 and 2 gets 0x10. Mode 1 with a blob on
  // course 2 ends up as 0x2241.
  flags |= course == 1 ? 0x20 : course == 2 ? 0x40 : 0x10;
  // The data still belongs to the stream in kStateStream. For a started upload it is freed only
  // after UploadStep's poll has reported the end.
  rex::CallGuest(ctx, base, sv::kStartLeaderboardWrite, {record, count, flags, data, size});
  rex::CallGuest(ctx, base, sh::kUiTransitionShow, {c + pause_controller::kUpload, 47});
  SetLayerText(base, c, 0);
  // Until this timer has run out, the layer's text stays empty and B is ignored.
  SetS32(base, c + pause_controller::kUploadTimer, pause_controller::kUploadDelay);
  return 25;
}
void PauseScoreUploadStart(PPCContext& ctx, uint8_t* base) { ctx.r3 = uint32_t(UploadStart(ctx, base, Controller(ctx))); }

// State 1 after a finished race: saves the run's state blob (mode 1) and shows the result banner when
// the two result words differ. False while an earlier save-content job still runs.
bool RaceEndStep(PPCContext& ctx, uint8_t* base, uint32_t c) {
  const int32_t mode = rex::CallGuestS32(ctx, base, eh::kGetMode);
  uint32_t banner = 0;
  if (mode == 1) {
    // False leaves the controller in kEntered, so the whole state runs again on the next step
    // until the earlier job is done.
    if (rex::CallGuestU8(ctx, base, sh::kOptionsContentTaskIdle) == 0) return false;
    if (rex::CallGuestU8(ctx, base, addr::kStateBlobSaveWanted) != 0) {
      // Drops a stream left from an earlier race before its pointer is overwritten below.
      FreeStateStream(ctx, base, c);
      const uint32_t stream = uint32_t(rex::CallGuest(ctx, base, tl::kOperatorNew, {32}));
      rex::CallGuest(ctx, base, eh::kStateStreamInitWrite, {stream});
      // Stored in the controller before the save is tried, so that the failure branch can free it
      // through FreeStateStream.
      Store32(base, c + pause_controller::kStateStream, stream);
      if (rex::CallGuestU8(ctx, base, addr::kStateBlobSave, {stream, 0}) == 0) {
        FreeStateStream(ctx, base, c);
      } else {
        const uint32_t pad = uint32_t(rex::CallGuest(ctx, base, in::kInputPlayerPad, {uint32_t(Player(base, c))}));
        const uint32_t auto_save = uint32_t(rex::CallGuest(ctx, base, sh::kOptionsAutoSaveWord));
        // The automatic save is optional. Whether or not it starts, the stream is kept, because
        // UploadStart may attach it to the result.
        if (Load32(base, auto_save) != 0 && rex::CallGuestU8(ctx, base, sv::kUserSlotState, {pad, 1}) != 0) {
          const uint32_t data = uint32_t(rex::CallGuest(ctx, base, eh::kStateStreamData, {stream}));
          const uint32_t size = uint32_t(rex::CallGuest(ctx, base, eh::kStateStreamSize, {stream}));
          rex::CallGuest(ctx, base, sv::kContentTaskSaveSlot, {pad, data, size, rex::CallGuest(ctx, base, addr::kEmuReadMode501460)});
        }
      }
    }
    banner = 38;
  } else if (mode == 3) {
    banner = 40;
  }
  if (banner != 0 && rex::CallGuestU8(ctx, base, eh::kModeAuxPairDiffers) != 0) {
    rex::CallGuest(ctx, base, sh::kUiTransitionShow, {c + pause_controller::kBanner, banner});
    SetLayerText(base, c, rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {21}));
    rex::CallGuestU8(ctx, base, tl::kRegistryAddChild, {uint32_t(Layer(c)), addr::kPauseLayerNameBanner}) != 0;
  }
  return true;
}

// States 14 and 30: a question with a pre-set answer. A dialog still up from before is ended first.
void DialogStep(PPCContext& ctx, uint8_t* base, uint32_t c, uint32_t answer, uint32_t text, uint32_t name) {
  // The dialog is one reused object. It is asked to end while alive, then left alone until the
  // registry has dropped it, and only then initialised again, which can take several steps.
  if (rex::CallGuestU8(ctx, base, tl::kRegistryIsAlive, {Dialog(c)}) != 0) {
    rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {Dialog(c)});
    return;
  }
  if (rex::CallGuestU8(ctx, base, tl::kRegistryContains, {Dialog(c)}) != 0) return;
  rex::CallGuest(ctx, base, sh::kResultTaskInit, {Dialog(c)});
  rex::CallGuest(ctx, base, sh::kResultTaskAskChoice, {Dialog(c), answer});
  OpenDialog(ctx, base, c, text, name, addr::kPauseLayerNameDialog);
  // Relies on the numbering: the state that waits for the answer must be the one right after the
  // question.
  SetState(base, c, State(base, c) + 1);
}

// States 15 and 31: the answer of the question; 0 goes on to `yes`, any other answer back to the menu.
void AnswerStep(PPCContext& ctx, uint8_t* base, uint32_t c, int32_t yes) {
  const int32_t answer = rex::CallGuestS32(ctx, base, sh::kResultTaskGetResult, {Dialog(c)});
  // -1 means not answered yet, and the layer has to be stepped meanwhile. Of the answers, 0 in
  // kQuitAsk + 1 leads to kQuit and 1 back to the menu.
  if (answer == -1) {
    LayerStep(ctx, base, c);
    return;
  }
  SetState(base, c, answer == 0 ? yes : pause_controller::kOpenMenu);
  rex::CallGuest(ctx, base, sh::kUiLayerEnd, {Layer(c)});
}

// States 13 and 17: one frame less before the machine is released; true once it is.
bool CountDown(PPCContext& ctx, uint8_t* base, uint32_t c) {
  // Never stores less than 0. A count of 3 is stored as 2, then 1, and the third call stores 0 and
  // releases the machine in that same step.
  const int32_t left = rex::LoadS32(base, c + pause_controller::kCountdown) - 1;
  SetS32(base, c + pause_controller::kCountdown, left > 0 ? left : 0);
  if (left > 0) return false;
  Freeze(ctx, base, 0);
  return true;
}

// States 25 and 26: the upload message's timer, B to cancel once it has run out, and the upload's end.
void UploadStep(PPCContext& ctx, uint8_t* base, uint32_t c) {
  // State 26, a cancelled upload, skips the timer and the button and only waits for the job's end.
  if (State(base, c) == 25) {
    const int32_t timer = rex::LoadS32(base, c + pause_controller::kUploadTimer);
    if (timer >= 1) {
      SetS32(base, c + pause_controller::kUploadTimer, timer - 1);
      // True exactly once, on the step from 1 to 0, so the layer is added a single time. B is
      // first read on the step after that.
      if (timer - 1 == 0) {
        SetLayerText(base, c,
                     rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet,
                                       {uint32_t(rex::CallGuestS32(ctx, base, eh::kGetMode) == 1 ? 5 : 4)}));
        rex::CallGuestU8(ctx, base, tl::kRegistryAddChild, {uint32_t(Layer(c)), addr::kPauseLayerNameUpload}) != 0;
      }
    } else if (rex::CallGuestS32(ctx, base, in::kInputPlayerPressedB) >= 0) {
      rex::CallGuest(ctx, base, in::kUiSoundCancel);
      // Cancelling does not finish the job. The poll below still decides when it has ended,
      // starting in this same step.
      rex::CallGuest(ctx, base, sv::kOnlineServiceTaskCancel);
      rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {Layer(c)});
      SetState(base, c, 26);
    }
  }
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t success = frame.Local();
  // Preset to failure, so the upload counts as successful only if the poll writes something else.
  Store8(base, success, 0);
  if (rex::CallGuestU8(ctx, base, sv::kOnlineServiceTaskPoll, {success, 0}) == 0) return;
  rex::CallGuest(ctx, base, sh::kUiTransitionHide, {c + pause_controller::kUpload});
  const bool ok = Load8(base, success) != 0;
  if (ok && rex::CallGuestS32(ctx, base, eh::kGetMode) == 1) rex::CallGuest(ctx, base, eh::kModeForwardToScreen, {7});
  // A cancelled upload also ends without success, but it gets no error dialog, since the player
  // asked for it.
  if (!ok && State(base, c) != 26) {
    const uint32_t text = rex::CallGuestU8(ctx, base, sv::kActiveUserOnlineReady) != 0 ? 717 : 718;
    rex::CallGuest(ctx, base, sh::kResultTaskInit, {Dialog(c)});
    if (OpenDialog(ctx, base, c, text, addr::kPauseDialogNameUploadFailed, addr::kPauseLayerNameUploadFailed)) {
      // This path goes from the dialog to the menu and bypasses state 27, so the stream has to be
      // freed here. If the dialog cannot be opened, state 27 does it.
      FreeStateStream(ctx, base, c);
      SetState(base, c, pause_controller::kUploadFailed);
      return;
    }
  }
  SetState(base, c, 27);
  // Runs state 27 within this step, so the follow-up screen starts without losing a frame.
  Step(ctx, base, c);
}

// Gives 1, the only nonzero result Step ever returns. The current state must still be the quit
// state here, as it decides about the screen request.
uint32_t Quit(PPCContext& ctx, uint8_t* base, uint32_t c) {
  rex::CallGuest(ctx, base, tl::kOverlayPostKind8, {Load32(base, addr::kPauseQuitOverlayWord)});
  rex::CallGuest(ctx, base, tl::kMachineTaskSetSuspended, {1});
  rex::CallGuest(ctx, base, eh::kModeConditionalUpdate, {1});
  rex::CallGuest(ctx, base, machine::addr::kMachineRestart);
  rex::CallGuest(ctx, base, screens::addr::kScreenManagerRequestScene, {3});
  if (State(base, c) == pause_controller::kQuitToResults) {
    const int32_t mode = rex::CallGuestS32(ctx, base, eh::kGetMode);
    // Only kQuitToResults asks for a screen besides the scene: 16 for mode 1 and 17 for mode 3.
    // Other modes get the scene alone.
    if (mode == 1) rex::CallGuest(ctx, base, screens::addr::kScreenManagerRequestScreen, {16});
    if (mode == 3) rex::CallGuest(ctx, base, screens::addr::kScreenManagerRequestScreen, {17});
  }
  return 1;
}

// Runs one state per call. Where a case calls Step again after setting the next state, that state
// runs in the same call; otherwise it waits for the next one.
uint32_t Step(PPCContext& ctx, uint8_t* base, uint32_t c) {
  const int32_t player = Player(base, c);
  switch (State(base, c)) {
    case pause_controller::kWatching:
      SetState(base, c, RequestCheck(ctx, base, c));
      return 0;
    case pause_controller::kEntered:
      rex::CallGuest(ctx, base, in::kPlayerVibrationStop, {0, 0xFFFFFFFFu});
      // The float argument of the pad call, passed in f1.
      ctx.f1 = 0.0;
      rex::CallGuest(ctx, base, in::kPlayerPadSetFloat, {0, 0});
      // Only a finished race, kind 1, goes through the banner and upload states; kinds 0 and 2
      // open the menu in the same step.
      if (rex::LoadS32(base, c + pause_controller::kPauseKind) != 1) {
        SetState(base, c, pause_controller::kOpenMenu);
        return Step(ctx, base, c);
      }
      if (!RaceEndStep(ctx, base, c)) return 0;
      // Reset only after RaceEndStep has gone through, so a step spent waiting for the earlier job
      // leaves both slots alone.
      rex::CallGuest(ctx, base, res::kSpriteSlotReset, {kEndSlotA});
      rex::CallGuest(ctx, base, res::kSpriteSlotReset, {kEndSlotB});
      SetState(base, c, pause_controller::kBanner22);
      return 0;
    case pause_controller::kOpenMenu:
      // If the menu cannot be added, the state stays as it is and the next step tries again.
      if (rex::CallGuestU8(ctx, base, tl::kRegistryAddChild, {uint32_t(Menu(c)), addr::kPauseMenuName}) != 0)
        SetState(base, c, pause_controller::kMenuRunning);
      return 0;
    case pause_controller::kMenuRunning:
      SetState(base, c, ChoiceToState(ctx, base, c));
      return 0;
    case 4:
      // The even state starts the sub-screen and the odd one waits until it is gone, then reopens
      // the menu. States 6 to 9 follow the same pattern.
      rex::CallGuest(ctx, base, hud::addr::kGlobalTaskFD80Start, {uint32_t(player), 1, 1});
      SetState(base, c, 5);
      return 0;
    case 5:
      if (rex::CallGuestU8(ctx, base, hud::addr::kGlobalTaskFD80Alive) == 0) SetState(base, c, pause_controller::kOpenMenu);
      return 0;
    case 6:
      rex::CallGuest(ctx, base, hud::addr::kGlobalTask1598Start, {uint32_t(player), 1, 1});
      SetState(base, c, 7);
      return 0;
    case 7:
      if (rex::CallGuestU8(ctx, base, hud::addr::kGlobalTask1598Alive) == 0) SetState(base, c, pause_controller::kOpenMenu);
      return 0;
    case 8:
      rex::CallGuest(ctx, base, sv::kRequestAchievementsUi);
      SetState(base, c, 9);
      return 0;
    case 9:
      if (rex::CallGuestU8(ctx, base, sv::kSystemUiRequestIdle) != 0) SetState(base, c, pause_controller::kOpenMenu);
      return 0;
    case pause_controller::kResume:
      SetS32(base, c + pause_controller::kCountdown, pause_controller::kCountdownStart);
      SetState(base, c, pause_controller::kResuming);
      // The first count is taken in this very step, so the delay includes the frame of the choice.
      return Step(ctx, base, c);
    case pause_controller::kResuming:
      if (CountDown(ctx, base, c)) SetState(base, c, pause_controller::kWatching);
      return 0;
    case pause_controller::kRestartAsk:
      DialogStep(ctx, base, c, 0, 664, addr::kPauseDialogNameRestart);
      return 0;
    case pause_controller::kRestartAsk + 1:
      AnswerStep(ctx, base, c, pause_controller::kRestart);
      return 0;
    case pause_controller::kRestart:
      // Set before the countdown, so the flag is already in place when CountDown releases the
      // machine.
      rex::CallGuest(ctx, base, eh::kModeSetFlagB);
      SetS32(base, c + pause_controller::kCountdown, pause_controller::kCountdownStart);
      SetState(base, c, pause_controller::kRestart + 1);
      return Step(ctx, base, c);
    case pause_controller::kRestart + 1:
      if (CountDown(ctx, base, c)) SetState(base, c, pause_controller::kRestart + 2);
      return 0;
    case pause_controller::kRestart + 2:
      // Costs one more step after the release before RequestCheck looks for a new pause.
      SetState(base, c, pause_controller::kWatching);
      return 0;
    case pause_controller::kRewind:
      rex::CallGuest(ctx, base, addr::kPauseShowRewindPicture, {c, 1});
      SetState(base, c, pause_controller::kRewindIntro);
      return 0;
    case pause_controller::kRewindIntro:
      // Waits for the first stage of the picture to report its end before the second is shown.
      // Browsing then begins in the same step, so input is read at once.
      if (rex::CallGuestU8(ctx, base, assets::addr::kIdObjectVcall13, {Load32(base, c + pause_controller::kPictureId)}) == 0)
        return 0;
      rex::CallGuest(ctx, base, addr::kPauseShowRewindPicture, {c, 2});
      SetState(base, c, pause_controller::kRewindBrowse);
      return Step(ctx, base, c);
    case pause_controller::kRewindBrowse:
      if (rex::CallGuestU8(ctx, base, addr::kPauseRewindInputStep, {c}) != 0) SetState(base, c, pause_controller::kResume);
      return 0;
    case pause_controller::kBanner22:
      // A only starts hiding the banner. The state moves on when a later step finds the transition
      // idle.
      if (rex::CallGuestU8(ctx, base, sh::kUiTransitionIsIdle, {c + pause_controller::kBanner}) != 0) {
        SetState(base, c, 23);
      } else if (rex::CallGuestS32(ctx, base, in::kInputPlayerPressedA) >= 0) {
        rex::CallGuest(ctx, base, in::kUiSoundConfirm);
        rex::CallGuest(ctx, base, sh::kUiTransitionHide, {c + pause_controller::kBanner});
        SetLayerText(base, c, 0);
      }
      return 0;
    case 23:
      // RaceEndStep may have started a save that was given the stream's data, so the upload waits
      // until that job is idle.
      if (rex::CallGuestU8(ctx, base, sv::kContentTaskIdle) != 0) SetState(base, c, 24);
      return 0;
    case 24:
      SetState(base, c, UploadStart(ctx, base, c));
      return 0;
    case 25:
    case 26:
      UploadStep(ctx, base, c);
      return 0;
    case 27:
      // Reached after an upload has ended and also when there was nothing to send. The stream is
      // no longer needed in either case.
      FreeStateStream(ctx, base, c);
      rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {Layer(c)});
      rex::CallGuest(ctx, base, hud::addr::kGlobalTask1598Start, {uint32_t(player), 2, 1});
      SetState(base, c, 28);
      return Step(ctx, base, c);
    case 28:
      if (rex::CallGuestU8(ctx, base, hud::addr::kGlobalTask1598Alive) == 0) SetState(base, c, pause_controller::kOpenMenu);
      return 0;
    case pause_controller::kUploadFailed:
      if (rex::CallGuestS32(ctx, base, sh::kResultTaskGetResult, {Dialog(c)}) != -1) {
        SetState(base, c, pause_controller::kOpenMenu);
        rex::CallGuest(ctx, base, sh::kUiLayerEnd, {Layer(c)});
      }
      return 0;
    case pause_controller::kQuitAsk:
      // The preset answer is 1 here, while the restart question uses 0. As 0 is the answer that
      // goes ahead, quitting is not the preselected choice.
      DialogStep(ctx, base, c, 1, 663, addr::kPauseDialogNameQuit);
      return 0;
    case pause_controller::kQuitAsk + 1:
      AnswerStep(ctx, base, c, pause_controller::kQuit);
      return 0;
    case pause_controller::kQuit:
    case pause_controller::kQuitToResults:
      return Quit(ctx, base, c);
    // A state without a case of its own does nothing and stays as it is.
    default:
      return 0;
  }
}
void PauseControllerStep(PPCContext& ctx, uint8_t* base) { ctx.r3 = Step(ctx, base, Controller(ctx)); }

}  // namespace

// The four helpers below are called directly by Step and can also be reached at their own guest
// addresses, so a change to one affects both ways in.
REX_GUEST_FUNCTION(addr::kPauseControllerStep, PauseControllerStep)
REX_GUEST_FUNCTION(addr::kPauseRequestCheck, PauseRequestCheck)
REX_GUEST_FUNCTION(addr::kPauseResumeEffects, PauseResumeEffects)
REX_GUEST_FUNCTION(addr::kPauseMenuChoiceToState, PauseMenuChoiceToState)
REX_GUEST_FUNCTION(addr::kPauseScoreUploadStart, PauseScoreUploadStart)

}  // namespace game::bridges::pause
