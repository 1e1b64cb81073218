// The screen manager: the current scene and screen, the requests that change them and the per-frame
// step that runs their enter, update and exit functions and performs the switches.
//
// A switch that finds the requested screen outside the scene's list leaves no current screen. No
// screen can then report its exit, so the manager counts the missing screen as exited: a later scene
// or screen change still takes effect instead of the front end hanging for good.
#include "game/screens/addresses.h"
#include "game/screens/screen_manager_layout.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/logging.h"

namespace game::screens {
namespace {

int32_t Word(uint8_t* base, uint32_t field) { return int32_t(rex::Load32(base, addr::kScreenManager + field)); }
void SetWord(uint8_t* base, uint32_t field, int32_t v) { rex::Store32(base, addr::kScreenManager + field, uint32_t(v)); }
bool Flag(uint8_t* base, uint32_t field) { return rex::Load8(base, addr::kScreenManager + field) != 0; }
void SetFlag(uint8_t* base, uint32_t field, bool v) { rex::Store8(base, addr::kScreenManager + field, v ? 1 : 0); }

// The row of the id in a table of `count` rows of `size` bytes, 0 when none has it.
uint32_t FindRow(uint8_t* base, uint32_t table, int32_t count, uint32_t size, int32_t id) {
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t row = table + uint32_t(i) * size;
    if (int32_t(rex::Load32(base, row)) == id) return row;
  }
  return 0;
}
uint32_t SceneRow(uint8_t* base, int32_t id) {
  return FindRow(base, addr::kSceneTable, manager::kSceneCount, scene_row::kSize, id);
}
uint32_t ScreenRow(uint8_t* base, int32_t id) {
  return FindRow(base, addr::kScreenTable, manager::kScreenCount, screen_row::kSize, id);
}

// Calls a scene or screen function; a missing one (0) answers `missing`. True is a non-zero byte.
bool RunPhase(PPCContext& ctx, uint8_t* base, uint32_t function, bool missing) {
  if (function == 0) return missing;
  return (rex::CallGuest(ctx, base, function) & 0xFF) != 0;
}

void RequestScene(uint8_t* base, int32_t scene) {
  // A pending change to scene 7 is never overridden.
  if (Word(base, manager::kNextScene) == 7 && Flag(base, manager::kSceneChangePending)) return;
  SetWord(base, manager::kNextScene, scene);
  SetFlag(base, manager::kSceneChangePending, true);
  SetFlag(base, manager::kScreenChangePending, false);
}

void Switch(uint8_t* base, int32_t scene, int32_t screen) {
  if (scene != manager::kKeepScene) {
    SetWord(base, manager::kPreviousScene, Word(base, manager::kScene));
    SetWord(base, manager::kScene, scene);
    SetWord(base, manager::kNextScene, manager::kKeepScene);
    SetWord(base, manager::kScenePhase, manager::kPhaseEnter);
    SetFlag(base, manager::kSceneChangePending, false);
    SetWord(base, manager::kSceneStep, 0);
    if (const uint32_t row = SceneRow(base, scene)) {
      SetWord(base, manager::kNextScene, int32_t(rex::Load32(base, row + scene_row::kSuccessor)));
    }
  }
  SetWord(base, manager::kScreen, manager::kNoScreen);
  SetWord(base, manager::kNextScreen, manager::kNoScreen);
  SetWord(base, manager::kScreenPhase, manager::kPhaseEnter);
  SetFlag(base, manager::kScreenChangePending, false);
  SetWord(base, manager::kScreenStep, 0);

  const int32_t current = Word(base, manager::kScene);
  const uint32_t row = SceneRow(base, current);
  if (row == 0) return;
  const uint32_t list = row + scene_row::kScreens;
  auto entry = [&](uint32_t i) { return int32_t(rex::Load32(base, list + 4 * i)); };
  int32_t found = manager::kNoScreen;
  if (screen == manager::kNoScreen) {
    found = entry(0);
    if (found != manager::kNoScreen) SetWord(base, manager::kNextScreen, entry(1));
  } else {
    for (uint32_t i = 0; i < scene_row::kSearched && entry(i) != manager::kNoScreen; ++i) {
      if (entry(i) == screen) {
        found = screen;
        SetWord(base, manager::kNextScreen, entry(i + 1));
        break;
      }
    }
  }
  SetWord(base, manager::kScreen, found);
  if (found == manager::kNoScreen) {
    rex::LogWarn("core", "screen manager: screen {} is not in scene {}'s list; no screen is current", screen,
                 current);
    SetFlag(base, manager::kScreenExitDone, true);
  }
}

// Drives the current screen through its phases; true when its exit completed in this call.
bool RunScreen(PPCContext& ctx, uint8_t* base) {
  const uint32_t row = ScreenRow(base, Word(base, manager::kScreen));
  if (row == 0) return false;
  int32_t phase = Word(base, manager::kScreenPhase);
  if (phase == manager::kPhaseEnter) {
    if (!RunPhase(ctx, base, rex::Load32(base, row + screen_row::kEnter), true)) return false;
    phase = manager::kPhaseUpdate;
    SetWord(base, manager::kScreenPhase, phase);
  }
  if (phase == manager::kPhaseUpdate) {
    if (!RunPhase(ctx, base, rex::Load32(base, row + screen_row::kUpdate), true)) return false;
    phase = manager::kPhaseExit;
    SetWord(base, manager::kScreenPhase, phase);
  }
  if (phase == manager::kPhaseExit) return RunPhase(ctx, base, rex::Load32(base, row + screen_row::kExit), true);
  return false;
}

void Update(PPCContext& ctx, uint8_t* base) {
  // 1. A pending switch, once the exits it waits for have completed.
  if (Flag(base, manager::kSceneChangePending)) {
    if (Flag(base, manager::kSceneExitDone) && Flag(base, manager::kScreenExitDone)) {
      SetFlag(base, manager::kScreenExitDone, false);
      SetFlag(base, manager::kSceneExitDone, false);
      Switch(base, Word(base, manager::kNextScene),
             Flag(base, manager::kScreenChangePending) ? Word(base, manager::kNextScreen) : manager::kNoScreen);
    }
  } else if (Flag(base, manager::kScreenChangePending) && Flag(base, manager::kScreenExitDone)) {
    SetFlag(base, manager::kScreenExitDone, false);
    SetFlag(base, manager::kSceneExitDone, false);
    Switch(base, manager::kKeepScene, Word(base, manager::kNextScreen));
  }

  // 2. The scene.
  const uint32_t scene = SceneRow(base, Word(base, manager::kScene));
  if (scene == 0) return;
  if (Word(base, manager::kScenePhase) == manager::kPhaseEnter) {
    if (!RunPhase(ctx, base, rex::Load32(base, scene + scene_row::kEnter), true)) return;
    SetWord(base, manager::kScenePhase, manager::kPhaseUpdate);
  }
  if (Word(base, manager::kScenePhase) == manager::kPhaseUpdate &&
      RunPhase(ctx, base, rex::Load32(base, scene + scene_row::kUpdate), false)) {
    SetWord(base, manager::kScenePhase, manager::kPhaseExit);
  }

  // 3. The screen, driven straight to its exit while a change is pending.
  if (Flag(base, manager::kSceneChangePending) || Flag(base, manager::kScreenChangePending)) {
    SetWord(base, manager::kScreenPhase, manager::kPhaseExit);
  }
  const bool screen_finished = RunScreen(ctx, base);

  // 4. A screen that ended on its own hands over to the next of the list, or ends the scene.
  if (screen_finished) {
    if (!Flag(base, manager::kSceneChangePending) && !Flag(base, manager::kScreenChangePending)) {
      SetFlag(base, manager::kScreenChangePending, true);
      if (Word(base, manager::kNextScreen) == manager::kNoScreen) SetFlag(base, manager::kSceneChangePending, true);
    }
    SetFlag(base, manager::kScreenExitDone, true);
  }

  // 5. The scene's exit.
  const bool exit_wanted = Flag(base, manager::kSceneChangePending) && (screen_finished || Flag(base, manager::kScreenExitDone));
  if (exit_wanted) {
    SetWord(base, manager::kScenePhase, manager::kPhaseExit);
  } else if (Word(base, manager::kScenePhase) != manager::kPhaseExit) {
    return;
  }
  if (RunPhase(ctx, base, rex::Load32(base, scene + scene_row::kExit), false)) {
    if (!Flag(base, manager::kSceneChangePending)) {
      SetFlag(base, manager::kSceneChangePending, true);
      SetFlag(base, manager::kScreenChangePending, true);
    }
    SetFlag(base, manager::kSceneExitDone, true);
  }
}

// ScreenManagerGet () -> the record
void ScreenManagerGet(PPCContext& ctx, uint8_t*) { ctx.r3 = addr::kScreenManager; }

// ScreenManagerSceneIsOne () -> 1 while scene 1 is current
void ScreenManagerSceneIsOne(PPCContext& ctx, uint8_t* base) { ctx.r3 = Word(base, manager::kScene) == 1 ? 1 : 0; }

// ScreenManagerRequestScene (scene id)
void ScreenManagerRequestScene(PPCContext& ctx, uint8_t* base) { RequestScene(base, int32_t(ctx.r3)); }

// ScreenManagerRequestScreen (screen id): no check of the id
void ScreenManagerRequestScreen(PPCContext& ctx, uint8_t* base) {
  SetWord(base, manager::kNextScreen, int32_t(ctx.r3));
  SetFlag(base, manager::kScreenChangePending, true);
}

// ScreenManagerScreenFlag () -> the current screen row's freeze flag, 1 without a row
void ScreenManagerScreenFlag(PPCContext& ctx, uint8_t* base) {
  const uint32_t row = ScreenRow(base, Word(base, manager::kScreen));
  ctx.r3 = row != 0 ? rex::Load8(base, row + screen_row::kFreezeFlag) : 1;
}

// ScreenManagerRunScreen (manager) -> 1 when the current screen's exit completed in this call
void ScreenManagerRunScreen(PPCContext& ctx, uint8_t* base) { ctx.r3 = RunScreen(ctx, base) ? 1 : 0; }

// ScreenManagerSwitch (scene id or 8, screen id or 31)
void ScreenManagerSwitch(PPCContext& ctx, uint8_t* base) { Switch(base, int32_t(ctx.r3), int32_t(ctx.r4)); }

// ScreenManagerInit (): scene 0 with its first screen
void ScreenManagerInit(PPCContext&, uint8_t* base) { Switch(base, 0, manager::kNoScreen); }

// ScreenManagerUpdate (): the per-frame step
void ScreenManagerUpdate(PPCContext& ctx, uint8_t* base) { Update(ctx, base); }

}  // namespace

REX_GUEST_FUNCTION(addr::kScreenManagerGet, ScreenManagerGet)
REX_GUEST_FUNCTION(addr::kScreenManagerSceneIsOne, ScreenManagerSceneIsOne)
REX_GUEST_FUNCTION(addr::kScreenManagerRequestScene, ScreenManagerRequestScene)
REX_GUEST_FUNCTION(addr::kScreenManagerRequestScreen, ScreenManagerRequestScreen)
REX_GUEST_FUNCTION(addr::kScreenManagerScreenFlag, ScreenManagerScreenFlag)
REX_GUEST_FUNCTION(addr::kScreenManagerRunScreen, ScreenManagerRunScreen)
REX_GUEST_FUNCTION(addr::kScreenManagerSwitch, ScreenManagerSwitch)
REX_GUEST_FUNCTION(addr::kScreenManagerInit, ScreenManagerInit)
REX_GUEST_FUNCTION(addr::kScreenManagerUpdate, ScreenManagerUpdate)

}  // namespace game::screens
