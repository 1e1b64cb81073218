// The play heads-up task: beside the running game it offers the quit prompt (phases 1 and 3) and the
// load of a saved machine state (mode 1, phase 1) from the save content into a 1 MB buffer, pausing
// the machine task, the sprite slots' objects and sound stream 0 while either is under way.
#include "game/bridges/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/hud/addresses.h"
#include "game/hud/play_hud_layout.h"
#include "game/input/addresses.h"
#include "game/machine/addresses.h"
#include "game/resources/addresses.h"
#include "game/screens/addresses.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/sound/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "guest/containers.h"
#include "guest/startup.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"

namespace game::hud {
namespace {

// The task is one object at a fixed address. The GlobalTask functions use this address, while the
// step functions take the task from r3.
constexpr uint32_t kTask = addr::kPlayHudTask;
constexpr uint32_t kCancelPhaseA = 1, kCancelPhaseB = 3, kLoadPhase = 1, kLoadMode = 1;
constexpr uint32_t kLoadButton = 0x100;
constexpr uint32_t kSaveSlotByte = 0x501468;  // work RAM: the slot the emulated program offers
// Decides in PromptStep which of two tests tells whether the banner is up.
constexpr uint32_t kBannerShownBit = 0x40;
constexpr int32_t kPromptCaptionText = 663, kBannerText = 0;
constexpr uint32_t kSceneOfPlay = 3, kScreenAfterLoad = 18;

// Pause and resume: the machine task, the display objects of sprite slots 65-91, sound stream 0.
void SetPaused(PPCContext& ctx, uint8_t* base, uint32_t paused) {
  // OpenPrompt and StartLoad pause with 1. The paths that let the game go on resume with 0, while
  // the two that return 1, restart and loaded state, request a scene and do not resume here.
  rex::CallGuest(ctx, base, tl::kMachineTaskSetPaused, {paused});
  rex::CallGuest(ctx, base, resources::addr::kSpriteSlotsSendWordLower, {paused});
  rex::CallGuest(ctx, base, sound::addr::kSoundStreamSetPaused, {0, paused});
}

void GlobalTask1B4CStart(PPCContext& ctx, uint8_t* base) {
  // The player is stored before the task is registered, and the start step does not reset it;
  // Update reads it on each call.
  rex::Store32(base, kTask + play_hud::kPlayer, uint32_t(ctx.r3));
  // The caller gets the task's address on success and 0 when the registry does not take it.
  ctx.r3 = rex::CallGuestU8(ctx, base, tl::kRegistryAddChild, {kTask, addr::kPlayHudTaskName}) != 0 ? kTask : 0;
}
// This only asks for the end; the banner and the buffer are dealt with in PlayHudTaskEndStep.
void GlobalTask1B4CEnd(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {kTask}) & 0xFF;
}
void GlobalTask1B4CSetWord(PPCContext& ctx, uint8_t* base) {
  // The phase is taken out of r3 first, since the call below returns its result there.
  const uint32_t phase = uint32_t(ctx.r3);
  // A phase sent while the task is not alive is dropped. One sent before the start step would be
  // lost as well, because that step sets the phase to 0.
  if (rex::CallGuestU8(ctx, base, tl::kRegistryIsAlive, {kTask}) != 0) rex::Store32(base, kTask + play_hud::kPhase, phase);
}

// Brings the task to its idle state: no prompt, no load, phase 0, in which Update opens neither.
// The buffer word is zeroed without a free, which relies on the end step having released the
// block.
void PlayHudTaskStartStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kResultTaskInit, {task + play_hud::kPrompt});
  rex::CallGuest(ctx, base, sh::kUiLayerReset, {task + play_hud::kBanner});
  rex::Store8(base, task + play_hud::kPromptOpen, 0);
  rex::Store8(base, task + play_hud::kLoading, 0);
  rex::Store32(base, task + play_hud::kBuffer, 0);
  rex::Store32(base, task + play_hud::kPhase, 0);
  ctx.r3 = 1;
}

// A save-content read still running into the buffer keeps the task in its end step until the job is
// idle, so the buffer is never released under it.
void PlayHudTaskEndStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3);
  // The job is asked about only while a load is marked as under way; the result 0 means the end is
  // not finished yet.
  if (rex::Load8(base, task + play_hud::kLoading) != 0 && rex::CallGuestU8(ctx, base, sv::kContentTaskIdle) == 0) {
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, sh::kUiLayerEnd, {task + play_hud::kBanner});
  // The block may have been kept from a load that finished long before. Zeroing the word after the
  // free keeps a later end step from freeing it twice.
  if (const uint32_t buffer = rex::Load32(base, task + play_hud::kBuffer)) {
    rex::CallGuest(ctx, base, tl::kHeapFree, {play_hud::kBufferHeap, buffer});
    rex::Store32(base, task + play_hud::kBuffer, 0);
  }
  ctx.r3 = 1;
}

// The prompt is up: its answer, or the banner's close once the prompt has left its holding state.
uint32_t PromptStep(PPCContext& ctx, uint8_t* base, uint32_t task) {
  // The result is -1 while there is no answer, 0 for the quit choice, and any other value means
  // the game goes on.
  const int32_t res = rex::CallGuestS32(ctx, base, sh::kResultTaskGetResult, {task + play_hud::kPrompt});
  if (res == -1) {
    // With the flag bit set the banner's own transition is asked; without it, being run by the
    // registry counts as shown.
    const bool shown = (rex::Load8(base, task + play_hud::kBannerFlags) & kBannerShownBit)
                           ? rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {task + play_hud::kBannerTransition}) != 0
                           : rex::CallGuestU8(ctx, base, tl::kRegistryIsRunning, {task + play_hud::kBanner}) != 0;
    // The banner is told to end once the prompt's transition is no longer shown, even though the
    // answer may still be outstanding.
    if (shown && rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {task + play_hud::kPromptTransition}) == 0) {
      rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {task + play_hud::kBanner});
    }
    return 0;
  }
  // Cleared for either answer, so the next update does not ask a finished prompt again.
  rex::Store8(base, task + play_hud::kPromptOpen, 0);
  if (res == 0) {
    rex::CallGuest(ctx, base, tl::kOverlayPostKind8);
    rex::CallGuest(ctx, base, machine::addr::kMachineRestart);
    rex::CallGuest(ctx, base, emu_hooks::addr::kModeConditionalUpdate, {0});
    rex::CallGuest(ctx, base, screens::addr::kScreenManagerRequestScene, {kSceneOfPlay});
    rex::CallGuest(ctx, base, sh::kUiLayerEnd, {task + play_hud::kBanner});
    // Update passes this 1 on as its own result; the machine has been restarted and the scene
    // requested by then.
    return 1;
  }
  // The answer was to stay: everything OpenPrompt paused is resumed and the task carries on.
  SetPaused(ctx, base, 0);
  rex::CallGuest(ctx, base, sh::kUiLayerEnd, {task + play_hud::kBanner});
  return 0;
}

// A load under way: nothing until the content job is idle, then the state is taken or the game goes
// on. A size past the buffer is a failed read.
uint32_t LoadStep(PPCContext& ctx, uint8_t* base, uint32_t task) {
  if (rex::CallGuestU8(ctx, base, sv::kContentTaskIdle) == 0) return 0;
  uint32_t r = 0;
  {
    rex::GuestStackFrame frame(ctx, base, 16);
    const uint32_t size_word = frame.Local();
    // Zeroed first, so the size is 0 and not leftover stack content if the job reports none.
    rex::Store32(base, size_word, 0);
    const bool read = rex::CallGuestU8(ctx, base, sv::kContentTaskResult, {size_word, 0, 0}) != 0;
    const uint32_t size = rex::Load32(base, size_word), buffer = rex::Load32(base, task + play_hud::kBuffer);
    // The order of the tests matters: the state is loaded only after the read succeeded, a buffer
    // exists and the size fits. A size equal to kBufferSize passes, one byte more does not.
    if (read && buffer != 0 && size <= play_hud::kBufferSize && rex::CallGuestU8(ctx, base, bridges::addr::kStateBlobLoad, {size, buffer, 0}) != 0) {
      rex::CallGuest(ctx, base, tl::kOverlayPostKind4);
      rex::CallGuest(ctx, base, screens::addr::kScreenManagerRequestScene, {kSceneOfPlay});
      rex::CallGuest(ctx, base, screens::addr::kScreenManagerRequestScreen, {kScreenAfterLoad});
      r = 1;
    }
  }
  // Resuming is for the failed load alone; after a loaded state the requested scene takes over.
  if (r == 0) SetPaused(ctx, base, 0);
  // Cleared on success and failure alike. The buffer is not freed here: StartLoad uses it again,
  // and the end step releases it.
  rex::Store8(base, task + play_hud::kLoading, 0);
  return r;
}

void OpenPrompt(PPCContext& ctx, uint8_t* base, uint32_t task) {
  rex::CallGuest(ctx, base, input::addr::kUiSoundCancel);
  SetPaused(ctx, base, 1);
  // The start step prepares the prompt only once, so it is initialised again here to drop the
  // answer of an earlier prompt.
  rex::CallGuest(ctx, base, sh::kResultTaskInit, {task + play_hud::kPrompt});
  rex::CallGuest(ctx, base, sh::kResultTaskAskChoice, {task + play_hud::kPrompt, 1});
  rex::Store32(base, task + play_hud::kPromptCaption, uint32_t(rex::CallGuest(ctx, base, text_draw::addr::kTextGet, {uint32_t(kPromptCaptionText)})));
  // The prompt gets this task's player, and like the caption it is filled in before the prompt is
  // registered.
  rex::Store32(base, task + play_hud::kPromptPlayer, rex::Load32(base, task + play_hud::kPlayer));
  rex::CallGuest(ctx, base, tl::kRegistryAddChild, {task + play_hud::kPrompt, addr::kPlayHudPromptName});
  rex::Store32(base, task + play_hud::kBannerText, uint32_t(rex::CallGuest(ctx, base, text_draw::addr::kTextGet, {uint32_t(kBannerText)})));
  rex::CallGuest(ctx, base, tl::kRegistryAddChild, {task + play_hud::kBanner, addr::kPlayHudBannerName});
  // From the next update on, this flag sends control to PromptStep and keeps a load from being
  // started.
  rex::Store8(base, task + play_hud::kPromptOpen, 1);
}

// A buffer that cannot be had starts no read: the game goes on and no load is under way.
void StartLoad(PPCContext& ctx, uint8_t* base, uint32_t task) {
  rex::CallGuest(ctx, base, input::addr::kUiSoundConfirm);
  SetPaused(ctx, base, 1);
  // Allocated on the first load only; a block kept from an earlier load is used again.
  if (rex::Load32(base, task + play_hud::kBuffer) == 0) {
    const uint32_t block = uint32_t(rex::CallGuest(ctx, base, tl::kHeapAlloc, {play_hud::kBufferHeap, play_hud::kBufferSize, addr::kPlayHudBufferTag, 0}));
    rex::Store32(base, task + play_hud::kBuffer, block);
  }
  const uint32_t buffer = rex::Load32(base, task + play_hud::kBuffer);
  if (buffer == 0) {
    // Takes back the pause made above, since with kLoading still 0 no LoadStep would come to do
    // it.
    SetPaused(ctx, base, 0);
    return;
  }
  uint32_t slot;
  {
    rex::GuestStackFrame frame(ctx, base, 16);
    const uint32_t cell = frame.Local();
    // The cell is cleared before the read, so the slot is 0 if nothing is stored into it.
    rex::Store32(base, cell, 0);
    rex::CallGuest(ctx, base, machine::addr::kWorkRamRead8, {cell, kSaveSlotByte});
    slot = rex::Load8(base, cell);
  }
  // The read goes on after this call returns, so the buffer must stay allocated until the content
  // job is idle.
  rex::CallGuest(ctx, base, sv::kContentTaskLoadSlot,
                 {rex::CallGuestU32(ctx, base, input::addr::kInputPlayerPad, {rex::Load32(base, task + play_hud::kPlayer)}),
                  buffer, play_hud::kBufferSize, slot});
  // Makes LoadStep poll the job on later updates and makes the end step wait for it.
  rex::Store8(base, task + play_hud::kLoading, 1);
}

void PlayHudTaskUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3);
  // Input is narrowed to this task's player for the length of the update. The closing call with 2
  // must follow on each path, which is why the result is collected in r and nothing returns early.
  rex::CallGuest(ctx, base, input::addr::kInputEnablePlayers, {rex::Load32(base, task + play_hud::kPlayer)});
  uint32_t r = 0;
  // An open prompt comes before a load, and both before new input, so cancel cannot open the
  // prompt while a load is running.
  if (rex::Load8(base, task + play_hud::kPromptOpen) != 0) {
    r = PromptStep(ctx, base, task);
  } else if (rex::Load8(base, task + play_hud::kLoading) != 0) {
    r = LoadStep(ctx, base, task);
  } else {
    const uint32_t phase = rex::Load32(base, task + play_hud::kPhase);
    // The input functions give an index, negative when nobody pressed, so index 0 counts as a
    // press.
    const bool cancel = rex::CallGuestS32(ctx, base, input::addr::kInputPlayerPressedB) >= 0;
    // Cancel wins over the load button: in phase 1 with both active the prompt opens. Phase 3
    // offers the prompt alone, since a load needs phase 1 and mode 1.
    if (cancel && (phase == kCancelPhaseA || phase == kCancelPhaseB)) {
      OpenPrompt(ctx, base, task);
    } else if (uint32_t(rex::CallGuest(ctx, base, emu_hooks::addr::kGetMode)) == kLoadMode && phase == kLoadPhase &&
               rex::CallGuestS32(ctx, base, input::addr::kInputPlayerHolding, {kLoadButton}) >= 0 &&
               rex::CallGuestU8(
                   ctx, base, sv::kUserSlotState,
                   {rex::CallGuestU32(ctx, base, input::addr::kInputPlayerPad, {rex::Load32(base, task + play_hud::kPlayer)}),
                    0}) != 0) {
      StartLoad(ctx, base, task);
    }
  }
  rex::CallGuest(ctx, base, input::addr::kInputEnablePlayers, {2});
  // Set last, because the input call above also returns through r3.
  ctx.r3 = r;
}

// ---- Construction and destruction ----

void PlayHudTaskConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, tl::kRegistryObjectConstruct, {task});
  // The vtable is stored after the base construction, so whatever that call put in the first word
  // is replaced. The prompt and the banner inside the task follow the same order.
  rex::Store32(base, task, addr::kPlayHudTaskVtable);
  rex::CallGuest(ctx, base, tl::kRegistryObjectConstruct, {task + play_hud::kPrompt});
  rex::Store32(base, task + play_hud::kPrompt, sh::kResultTaskVtable);
  guest::GuestMap(ctx, base, task + play_hud::kPromptElements, play_hud::kElementNodeSize).Construct();
  rex::StoreF32(base, task + play_hud::kPromptFloats, 0.0f);
  rex::StoreF32(base, task + play_hud::kPromptFloats + 4, 0.0f);
  rex::CallGuest(ctx, base, tl::kRegistryObjectConstruct, {task + play_hud::kBanner});
  rex::Store32(base, task + play_hud::kBanner, sh::kUiLayerVtableB);
  guest::GuestMap(ctx, base, task + play_hud::kBannerElements, play_hud::kElementNodeSize).Construct();
  rex::StoreF32(base, task + play_hud::kBannerFloats, 0.0f);
  rex::StoreF32(base, task + play_hud::kBannerFloats + 4, 0.0f);
  ctx.r3 = task;
}

void PlayHudTaskDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3);
  // Undoes the construction in reverse, banner, prompt, then the task itself, with each map
  // released before the object it lies in. The load buffer is not touched here; the end step owns
  // that.
  guest::GuestMap(ctx, base, task + play_hud::kBannerElements, play_hud::kElementNodeSize).Release();
  rex::CallGuest(ctx, base, tl::kRegistryObjectDestruct, {task + play_hud::kBanner});
  guest::GuestMap(ctx, base, task + play_hud::kPromptElements, play_hud::kElementNodeSize).Release();
  rex::CallGuest(ctx, base, tl::kRegistryObjectDestruct, {task + play_hud::kPrompt});
  rex::CallGuest(ctx, base, tl::kRegistryObjectDestruct, {task});
  ctx.r3 = task;
}

void PlayHudTaskDeletingDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  rex::CallGuest(ctx, base, addr::kPlayHudTaskDestruct, {task});
  // Bit 0 of the flags asks for the memory to be freed as well; without it only the destructor
  // runs.
  if (flags & 1) rex::CallGuest(ctx, base, tl::kOperatorDelete, {task});
  ctx.r3 = task;
}

void PlayHudTaskInitialiser(PPCContext& ctx, uint8_t* base) {
  // Constructed before the exit function is registered, so that function cannot find an
  // unconstructed object.
  rex::CallGuest(ctx, base, addr::kPlayHudTaskConstruct, {kTask});
  rex::CallGuest(ctx, base, guest::kRegisterAtExit, {addr::kPlayHudTaskExit});
}
// Calls the plain destructor and not the deleting one, as the task lies at a fixed address and was
// not taken from a heap.
void PlayHudTaskExit(PPCContext& ctx, uint8_t* base) { rex::CallGuest(ctx, base, addr::kPlayHudTaskDestruct, {kTask}); }

}  // namespace

// Binds each function to its guest address; the initialiser, the exit function and the deleting
// destructor above call through these bindings.
REX_GUEST_FUNCTION(addr::kGlobalTask1B4CStart, GlobalTask1B4CStart)
REX_GUEST_FUNCTION(addr::kGlobalTask1B4CEnd, GlobalTask1B4CEnd)
REX_GUEST_FUNCTION(addr::kGlobalTask1B4CSetWord, GlobalTask1B4CSetWord)
REX_GUEST_FUNCTION(addr::kPlayHudTaskStartStep, PlayHudTaskStartStep)
REX_GUEST_FUNCTION(addr::kPlayHudTaskEndStep, PlayHudTaskEndStep)
REX_GUEST_FUNCTION(addr::kPlayHudTaskUpdate, PlayHudTaskUpdate)
REX_GUEST_FUNCTION(addr::kPlayHudTaskConstruct, PlayHudTaskConstruct)
REX_GUEST_FUNCTION(addr::kPlayHudTaskDestruct, PlayHudTaskDestruct)
REX_GUEST_FUNCTION(addr::kPlayHudTaskDeletingDestruct, PlayHudTaskDeletingDestruct)
REX_GUEST_FUNCTION(addr::kPlayHudTaskInitialiser, PlayHudTaskInitialiser)
REX_GUEST_FUNCTION(addr::kPlayHudTaskExit, PlayHudTaskExit)

}  // namespace game::hud
