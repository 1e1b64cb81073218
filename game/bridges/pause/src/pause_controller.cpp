// The in-race pause controller as a registry object: its construction and destruction with the
// static instance's initialiser, the race screen's start and stop entries, and the registry steps.

#include "game/emu_hooks/addresses.h"
#include "game/hud/addresses.h"
#include "game/services/addresses.h"
#include "guest/containers.h"
#include "guest/startup.h"
#include "pause_internal.h"
#include "rex/function_table.h"

namespace game::bridges::pause {

namespace {

using rex::Load32;
using rex::Load8;
using rex::Store32;
using rex::Store8;

// Builds, starts, steps and ends the one static pause controller, a guest object that carries its
// menu, question dialog, caption layer and two further transitions at fixed offsets. The
// initialiser constructs it and registers its destruction; the start entry then hands it to the
// registry, which reaches the steps through the virtual table. Each update advances the banner and
// upload transitions before the controller's own step decides what happens. The end step may put
// itself off while a save job could still be reading the state stream. The functions after the
// unnamed namespace are shared with the controller's other files.
constexpr uint32_t kMapNodeSize = 116;
// Offset from the controller, not from the menu, so it is added to the controller's address
// directly.
constexpr uint32_t kMenuTitle = pause_controller::kMenu + pause_menu::kTitle;
constexpr uint32_t kTransitionFloats = 52;  // x and y of a transition, 0.0 until it is placed

// Construct and Release both reach the map through here, which keeps the offset and the 116-byte
// node size the same at both ends of its life.
guest::GuestMap TransitionMap(PPCContext& ctx, uint8_t* base, uint32_t transition) {
  return guest::GuestMap(ctx, base, transition + shell::ui_transition::kAnchors, kMapNodeSize);
}
void ZeroFloats(uint8_t* base, uint32_t transition) {
  const float zero = rex::LoadF32(base, kZeroCell);
  rex::StoreF32(base, transition + kTransitionFloats, zero);
  rex::StoreF32(base, transition + kTransitionFloats + 4, zero);
}
void ConstructTransition(PPCContext& ctx, uint8_t* base, uint32_t transition) {
  TransitionMap(ctx, base, transition).Construct();
  ZeroFloats(base, transition);
}
// The virtual table is stored after the base constructor has run, so it replaces whatever that
// constructor leaves in the word. The transition lies inside the object and is built last.
void ConstructSubObject(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t vtable, uint32_t transition) {
  rex::CallGuest(ctx, base, tl::kRegistryObjectConstruct, {object});
  Store32(base, object + top_level::registry_object::kVtable, vtable);
  ConstructTransition(ctx, base, transition);
}

// Builds the base object first, then the parts in a fixed order that the destructor undoes
// backwards. A part added here needs its release at the mirrored place there.
void PauseControllerConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, tl::kRegistryObjectConstruct, {c});
  Store32(base, c + top_level::registry_object::kVtable, addr::kPauseControllerVtable);
  rex::CallGuest(ctx, base, sh::kUiMenuConstruct, {Menu(c)});
  Store32(base, Menu(c) + top_level::registry_object::kVtable, addr::kPauseMenuVtable);
  ConstructTransition(ctx, base, c + kMenuTitle);
  ConstructSubObject(ctx, base, Dialog(c), sh::kResultTaskVtable, DialogTransition(c));
  ConstructSubObject(ctx, base, Layer(c), sh::kUiLayerVtableB, LayerTransition(c));
  ConstructTransition(ctx, base, c + pause_controller::kBanner);
  ConstructTransition(ctx, base, c + pause_controller::kUpload);
  // The calls above overwrite r3, so the object's address is put back as the constructor's result.
  ctx.r3 = c;
}

// Exact reverse of the construction: upload, banner, layer, dialog, menu title, menu, and the base
// last. Each transition's map is released before the object that contains it is destructed.
void PauseControllerDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = uint32_t(ctx.r3);
  TransitionMap(ctx, base, c + pause_controller::kUpload).Release();
  TransitionMap(ctx, base, c + pause_controller::kBanner).Release();
  TransitionMap(ctx, base, LayerTransition(c)).Release();
  rex::CallGuest(ctx, base, tl::kRegistryObjectDestruct, {Layer(c)});
  TransitionMap(ctx, base, DialogTransition(c)).Release();
  rex::CallGuest(ctx, base, tl::kRegistryObjectDestruct, {Dialog(c)});
  TransitionMap(ctx, base, c + kMenuTitle).Release();
  rex::CallGuest(ctx, base, hud::addr::kUiMenuDestruct, {Menu(c)});
  rex::CallGuest(ctx, base, tl::kRegistryObjectDestruct, {c});
  ctx.r3 = c;
}

void PauseControllerDeletingDestruct(PPCContext& ctx, uint8_t* base) {
  // Both arguments are copied before the first call, since the call reuses the registers. Bit 0 of
  // the flags asks for the memory to be freed as well.
  const uint32_t c = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  rex::CallGuest(ctx, base, addr::kPauseControllerDestruct, {c});
  if (flags & 1) rex::CallGuest(ctx, base, tl::kOperatorDelete, {c});
  ctx.r3 = c;
}

// The exit thunk is registered only after construction, so the destructor never runs on an unbuilt
// controller. The static instance is destroyed through the plain destructor, which does not pass
// it to operator delete.
void PauseControllerInitialiser(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kPauseControllerConstruct, {addr::kPauseController});
  rex::CallGuest(ctx, base, guest::kRegisterAtExit, {addr::kPauseControllerExitThunk});
}
void PauseControllerExitThunk(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kPauseControllerDestruct, {addr::kPauseController});
}

// () -> 1 when the registry took the controller under the running object.
void PauseControllerStart(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuest(ctx, base, tl::kRegistryAddChildPriority, {addr::kPauseController, addr::kPauseControllerName, 0});
}
void PauseControllerStop(PPCContext& ctx, uint8_t* base) {
  // Only asks for the end. The end step can answer 0 and be asked again, so the controller may
  // still be registered after this returns.
  ctx.r3 = rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {addr::kPauseController});
}

void InitTransition(PPCContext& ctx, uint8_t* base, uint32_t transition) {
  rex::CallGuest(ctx, base, sh::kUiTransitionInit, {transition});
  rex::CallGuest(ctx, base, sh::kUiTransitionSetParameter, {transition, 14});
}

// The same static object serves every start, so the fields of the previous run are set back here.
// The player is -1 until one pauses.
void PauseControllerStartStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = uint32_t(ctx.r3);
  SetS32(base, c + pause_controller::kState, pause_controller::kWatching);
  SetS32(base, c + pause_controller::kPlayer, -1);
  SetS32(base, c + pause_controller::kPauseKind, 0);
  Store8(base, c + pause_controller::kRewindPlay, 0);
  // These are overwritten, not released: a stream or picture still held at this point would lose
  // its only reference here. The end step has to let go of both beforehand.
  for (uint32_t field : {pause_controller::kCountdown, pause_controller::kUploadTimer, pause_controller::kPictureId, pause_controller::kPictureKind, pause_controller::kStateStream}) {
    Store32(base, c + field, 0);
  }
  InitTransition(ctx, base, c + pause_controller::kBanner);
  InitTransition(ctx, base, c + pause_controller::kUpload);
  rex::CallGuest(ctx, base, sh::kUiLayerReset, {Layer(c)});
  if (rex::CallGuestU8(ctx, base, emu_hooks::addr::kModeFlagC) != 0) {
    SetLayerText(base, c, rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {9}));
    const uint32_t flags = Layer(c) + shell::ui_layer::kFlags;
    // Clears the animated bit, sets the bar bit and leaves the others alone. Without the animated
    // bit, LayerStep judges this layer by whether it is running in the registry and not by its
    // transition.
    Store8(base, flags, uint8_t((Load8(base, flags) & ~shell::ui_layer::kAnimated) | shell::ui_layer::kBar));
    rex::CallGuestU8(ctx, base, tl::kRegistryAddChild, {uint32_t(Layer(c)), addr::kPauseLayerNameFlagC}) != 0;
  }
  ctx.r3 = 1;
}

// Both transitions advance before the step, so it sees this update's phases. Its result goes back
// to the registry unchanged.
void PauseControllerUpdateStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, sh::kUiTransitionUpdate, {c + pause_controller::kBanner});
  rex::CallGuest(ctx, base, sh::kUiTransitionUpdate, {c + pause_controller::kUpload});
  ctx.r3 = rex::CallGuest(ctx, base, addr::kPauseControllerStep, {c});
}

// The save-content job started at a race's end reads the state stream's bytes until it is over: in
// the states that follow its start (the result banner and the wait for the job) an end first ends
// the job and waits for it to leave the registry, so the stream is never freed under it.
bool SaveMayReadStream(PPCContext& ctx, uint8_t* base, uint32_t c) {
  const int32_t state = rex::LoadS32(base, c + pause_controller::kState);
  // In any other state the job is not asked about at all, and the end goes ahead.
  if (state != pause_controller::kEntered && state != pause_controller::kBanner22 && state != pause_controller::kBanner22 + 1) return false;
  return rex::CallGuestU8(ctx, base, services::addr::kContentTaskIdle) == 0;
}

void PauseControllerEndStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = uint32_t(ctx.r3);
  // A null stream needs no wait, so the job is left alone.
  if (Load32(base, c + pause_controller::kStateStream) != 0 && SaveMayReadStream(ctx, base, c)) {
    rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {services::addr::kContentTask});
    // Nothing has been torn down yet, so the whole step can run again from the top.
    ctx.r3 = 0;  // asked again next update
    return;
  }
  // Must come after the wait above. With the state already at watching, the next call would find
  // no reason to wait and would free the stream while the job still reads it.
  SetS32(base, c + pause_controller::kState, pause_controller::kWatching);
  if (const uint32_t id = Load32(base, c + pause_controller::kPictureId)) {
    rex::CallGuest(ctx, base, assets::addr::kIdObjectQueueDestroy, {id});
    // 0 means no picture, so clearing the id keeps a second end from destroying it twice.
    Store32(base, c + pause_controller::kPictureId, 0);
  }
  rex::CallGuest(ctx, base, sh::kUiTransitionReset, {c + pause_controller::kBanner});
  rex::CallGuest(ctx, base, sh::kUiTransitionReset, {c + pause_controller::kUpload});
  rex::CallGuest(ctx, base, sh::kUiLayerEnd, {Layer(c)});
  FreeStateStream(ctx, base, c);
  ctx.r3 = 1;
}

}  // namespace

// The stream's contents are reset before its memory is deleted. Zeroing the field makes a repeated
// call return at the null test.
void FreeStateStream(PPCContext& ctx, uint8_t* base, uint32_t controller) {
  const uint32_t stream = Load32(base, controller + pause_controller::kStateStream);
  if (stream == 0) return;
  rex::CallGuest(ctx, base, emu_hooks::addr::kStateStreamReset, {stream});
  rex::CallGuest(ctx, base, tl::kOperatorDelete, {stream});
  Store32(base, controller + pause_controller::kStateStream, 0);
}

bool OpenDialog(PPCContext& ctx, uint8_t* base, uint32_t c, uint32_t text_id, uint32_t dialog_name,
                uint32_t layer_name) {
  // The text and the player are stored before the dialog is added, so they are in place when the
  // registry starts it.
  Store32(base, Dialog(c) + shell::result_task::kMessageText, rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {text_id}));
  Store32(base, Dialog(c) + shell::result_task::kPlayerMode, Load32(base, c + pause_controller::kPlayer));
  // On refusal the caption layer is left as it was. Once the dialog is in, the result is true
  // whether or not the layer could also be added.
  if (rex::CallGuestU8(ctx, base, tl::kRegistryAddChild, {uint32_t(Dialog(c)), dialog_name}) == 0) return false;
  SetLayerText(base, c, rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {0}));
  rex::CallGuestU8(ctx, base, tl::kRegistryAddChild, {uint32_t(Layer(c)), layer_name}) != 0;
  return true;
}

void LayerStep(PPCContext& ctx, uint8_t* base, uint32_t c) {
  const uint8_t flags = Load8(base, Layer(c) + shell::ui_layer::kFlags);
  // An animated layer counts as up while its transition is in the shown phase, any other while it
  // runs in the registry. A layer that is no longer up is not asked to end again.
  const bool up = (flags & shell::ui_layer::kAnimated)
                      ? rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {LayerTransition(c)}) != 0
                      : rex::CallGuestU8(ctx, base, tl::kRegistryIsRunning, {Layer(c)}) != 0;
  if (up && rex::CallGuestU8(ctx, base, sh::kUiTransitionIsShown, {DialogTransition(c)}) == 0) {
    rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {Layer(c)});
  }
}

// Ties each guest address to its function. The initialiser, the exit thunk and the deleting
// destructor also call the construction and destruction by address, so they depend on these
// entries.
REX_GUEST_FUNCTION(addr::kPauseControllerConstruct, PauseControllerConstruct)
REX_GUEST_FUNCTION(addr::kPauseControllerDestruct, PauseControllerDestruct)
REX_GUEST_FUNCTION(addr::kPauseControllerDeletingDestruct, PauseControllerDeletingDestruct)
REX_GUEST_FUNCTION(addr::kPauseControllerInitialiser, PauseControllerInitialiser)
REX_GUEST_FUNCTION(addr::kPauseControllerExitThunk, PauseControllerExitThunk)
REX_GUEST_FUNCTION(addr::kPauseControllerStart, PauseControllerStart)
REX_GUEST_FUNCTION(addr::kPauseControllerStop, PauseControllerStop)
REX_GUEST_FUNCTION(addr::kPauseControllerStartStep, PauseControllerStartStep)
REX_GUEST_FUNCTION(addr::kPauseControllerUpdateStep, PauseControllerUpdateStep)
REX_GUEST_FUNCTION(addr::kPauseControllerEndStep, PauseControllerEndStep)

}  // namespace game::bridges::pause
