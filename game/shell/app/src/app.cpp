// The game's main and the application object: start-up, one update and one render step per frame
// through the two callbacks the game's top level installs, and shutdown.
#include <cstdint>

#include "game/assets/addresses.h"
#include "game/graphics/addresses.h"
#include "game/resources/addresses.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/shell_layout.h"
#include "game/sound/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::shell {
namespace {

using rex::CallGuest;
using rex::CallVirtual;

// OpenGL clear masks: colour 0x4000 plus depth 0x0100, and in the second also stencil 0x0400.
constexpr uint32_t kClearColourDepth = 0x4100;
constexpr uint32_t kClearColourDepthStencil = 0x4500;

// Reads guest memory on every call, so a callback changed during a frame is seen by the next step
// that asks.
uint32_t Global(uint8_t* base, uint32_t field) { return rex::Load32(base, addr::kShellGlobals + field); }
// A boolean answer counts as true when its low byte is nonzero.
bool Truth(uint64_t r3) { return (r3 & 0xFF) != 0; }

// GameMain(argc, argv) -> 0: one application object, constructed and run.
void GameMain(PPCContext& ctx, uint8_t* base) {
  // The arguments are copied out first because the guest calls below reuse the same registers.
  // Construction has to come before the virtual call, as it installs the table that call goes
  // through.
  const uint32_t argc = uint32_t(ctx.r3), argv = uint32_t(ctx.r4);
  const uint32_t app = uint32_t(CallGuest(ctx, base, top_level::addr::kOperatorNew, {app::kSize}));
  CallGuest(ctx, base, addr::kAppConstruct, {app, argc, argv});
  CallVirtual(ctx, base, app, app::kSlotRun);
  ctx.r3 = 0;
}

// Installs the base table; AppConstruct replaces it with its own once this returns.
void AppBaseConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t app = uint32_t(ctx.r3);
  rex::Store32(base, app + app::kVtable, addr::kAppBaseVtable);
  rex::Store32(base, app + app::kBaseWordA, 6);
  rex::Store32(base, app + app::kBaseWordB, 0);
  ctx.r3 = app;
}

// (app, argc, argv) -> app
void AppConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t app = uint32_t(ctx.r3), argc = uint32_t(ctx.r4), argv = uint32_t(ctx.r5);
  CallGuest(ctx, base, addr::kAppBaseConstruct, {app});
  // Must follow the base constructor, which would otherwise overwrite this table with its own.
  rex::Store32(base, app + app::kVtable, addr::kAppVtable);
  rex::Store32(base, app + app::kWord, 0);
  // Kept in the shell globals rather than the object, where AppForwardArgs picks them up during
  // start-up.
  rex::Store32(base, addr::kShellGlobals + shell_globals::kArgc, argc);
  rex::Store32(base, addr::kShellGlobals + shell_globals::kArgv, argv);
  ctx.r3 = app;
}

// Bit 0 of the flags asks for the memory to be freed as well. The address is returned either way,
// so after a free it must not be used as an object.
void AppDeletingDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t app = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  rex::Store32(base, app + app::kVtable, addr::kAppBaseVtable);  // the base destructor's own table
  if (flags & 1) CallGuest(ctx, base, top_level::addr::kOperatorDelete, {app});
  ctx.r3 = app;
}
// The derived class has nothing of its own to tear down, so one body serves both tables.
void AppBaseDeletingDestruct(PPCContext& ctx, uint8_t* base) { AppDeletingDestruct(ctx, base); }

// Slot 8: start-up, then frames while the update step answers true, then shutdown.
void AppRunLoop(PPCContext& ctx, uint8_t* base) {
  const uint32_t app = uint32_t(ctx.r3);
  // A failed start-up returns at once, without running the shutdown slot.
  if (!Truth(CallVirtual(ctx, base, app, app::kSlotStartup))) return;
  // The readiness query answers true at once; one call keeps the slot's place in the sequence.
  CallVirtual(ctx, base, app, app::kSlotReady);
  // The update step comes first, so when it answers false that frame is neither begun, rendered
  // nor ended, and shutdown follows directly.
  while (Truth(CallVirtual(ctx, base, app, app::kSlotUpdate))) {
    CallVirtual(ctx, base, app, app::kSlotBeginFrame);
    CallVirtual(ctx, base, app, app::kSlotRender);
    CallVirtual(ctx, base, app, app::kSlotEndFrame);
  }
  CallVirtual(ctx, base, app, app::kSlotShutdown);
}

void AppReady(PPCContext& ctx, uint8_t*) { ctx.r3 = 1; }

// The base start-up: services, files, sound, the device and one white frame presented.
void BootGraphicsInit(PPCContext& ctx, uint8_t* base) {
  CallGuest(ctx, base, services::addr::kSystemServicesStart);  // the services record filled
  CallGuest(ctx, base, resources::addr::kFileSlotsInit);
  CallGuest(ctx, base, sound::addr::kSoundOutputStartup);
  CallGuest(ctx, base, graphics::addr::kGraphicsDeviceSetup);
  CallGuest(ctx, base, graphics::addr::kGlSetupShaders);
  // The clear colour's four components travel in floating-point registers, so they are set on the
  // context instead of in the call's argument list.
  ctx.f1 = ctx.f2 = ctx.f3 = ctx.f4 = 1.0;
  CallGuest(ctx, base, graphics::addr::kGlClearColor);
  CallGuest(ctx, base, graphics::addr::kGlClear, {kClearColourDepth});
  CallGuest(ctx, base, graphics::addr::kGlSwapBuffers);
  CallGuest(ctx, base, services::addr::kSystemServicesSetBootFlag);
  ctx.r3 = 1;
}

void AppStartup(PPCContext& ctx, uint8_t* base) {
  // Answering 0 makes AppRunLoop give up before the first frame.
  if (!Truth(CallGuest(ctx, base, addr::kBootGraphicsInit))) {
    ctx.r3 = 0;
    return;
  }
  // The game's entry runs last, so its callback finds the heaps, options, random streams and
  // broadcast already initialised. An update callback has to be installed by the end of the first
  // update step, or the loop ends without drawing a frame.
  CallGuest(ctx, base, top_level::addr::kHeapsInit);
  CallGuest(ctx, base, addr::kOptionsInit);
  CallGuest(ctx, base, text_draw::addr::kRandomStreamsInit);
  CallGuest(ctx, base, addr::kBroadcastInit);
  CallGuest(ctx, base, services::addr::kGameEntryRun);  // runs AppForwardArgs
  ctx.r3 = 1;
}

// Its answer is 1 every time; AppFrameStep ignores it and decides from the callback instead.
void AppBaseUpdate(PPCContext& ctx, uint8_t* base) {
  CallGuest(ctx, base, services::addr::kSystemServicesPoll);
  ctx.r3 = 1;
}

// Slot 2: the callback is read twice, so one that replaces or removes itself takes effect at once.
void AppFrameStep(PPCContext& ctx, uint8_t* base) {
  // Services are polled and options updated before the game's callback, and this happens even when
  // no callback is installed.
  CallGuest(ctx, base, addr::kAppBaseUpdate);
  CallGuest(ctx, base, addr::kOptionsFrameUpdate);
  const uint32_t update = Global(base, shell_globals::kUpdateCallback);
  if (update != 0) CallGuest(ctx, base, update);
  // If the callback stored 0 during its own call, this second read answers 0 and the loop stops.
  ctx.r3 = Global(base, shell_globals::kUpdateCallback) != 0;
}

// Slots 3-5 read the render callback afresh: without one the shell clears and presents.
void AppBeginFrame(PPCContext& ctx, uint8_t* base) {
  // With a render callback installed the shell neither clears nor presents, so the callback has to
  // see to both itself.
  if (Global(base, shell_globals::kRenderCallback) == 0) CallGuest(ctx, base, graphics::addr::kGlClear, {kClearColourDepthStencil});
}
void AppRenderStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t render = Global(base, shell_globals::kRenderCallback);
  if (render != 0) CallGuest(ctx, base, render);
}
void AppEndFrame(PPCContext& ctx, uint8_t* base) {
  // Looks at the callback again after rendering: one that removes itself while drawing has its
  // last frame presented here, although AppBeginFrame did not clear for it.
  if (Global(base, shell_globals::kRenderCallback) == 0) CallGuest(ctx, base, graphics::addr::kGlSwapBuffers);
}
// The base versions of begin and end clear and present unconditionally, without looking at the
// render callback.
void AppBaseBeginFrame(PPCContext& ctx, uint8_t* base) {
  CallGuest(ctx, base, graphics::addr::kGlClear, {kClearColourDepthStencil});
}
void AppBaseEndFrame(PPCContext& ctx, uint8_t* base) { CallGuest(ctx, base, graphics::addr::kGlSwapBuffers); }

// Presents a cleared frame first, while the device is still in use. Sound then stops before the
// file slots, the reverse of the order in BootGraphicsInit.
void AppBaseShutdown(PPCContext& ctx, uint8_t* base) {
  CallGuest(ctx, base, graphics::addr::kGlClear, {kClearColourDepthStencil});
  CallGuest(ctx, base, graphics::addr::kGlSwapBuffers);
  CallGuest(ctx, base, sound::addr::kSoundOutputShutdown);
  CallGuest(ctx, base, resources::addr::kFileSlotsShutdown);
  CallGuest(ctx, base, services::addr::kTitleExit);
  CallGuest(ctx, base, assets::addr::kEmptyDebugMessage);
}

// Undoes AppStartup backwards: broadcast was started after the random streams and stops before
// them, and the base shutdown comes last.
void AppShutdown(PPCContext& ctx, uint8_t* base) {
  CallGuest(ctx, base, addr::kBroadcastShutdown);
  CallGuest(ctx, base, text_draw::addr::kRandomStreamsShutdown);
  CallGuest(ctx, base, addr::kAppBaseShutdown);
}

void AppNoOperation(PPCContext& ctx, uint8_t*) { ctx.r3 = 0; }

// Takes the callback's guest address in r3, with 0 removing it. Removal is how the game quits: the
// current or next AppFrameStep answers 0 and the run loop goes to shutdown.
void SetUpdateCallback(PPCContext& ctx, uint8_t* base) {
  rex::Store32(base, addr::kShellGlobals + shell_globals::kUpdateCallback, uint32_t(ctx.r3));
}
// Storing 0 hands clearing and presenting back to the shell; unlike the update callback, it does
// not end the loop.
void SetRenderCallback(PPCContext& ctx, uint8_t* base) {
  rex::Store32(base, addr::kShellGlobals + shell_globals::kRenderCallback, uint32_t(ctx.r3));
}

// -> what the game's first top-level callback answers
void AppForwardArgs(PPCContext& ctx, uint8_t* base) {
  // Relies on AppConstruct having stored both values, which holds because start-up runs on a
  // constructed application.
  CallGuest(ctx, base, top_level::addr::kGamePreInitCallback, {Global(base, shell_globals::kArgc), Global(base, shell_globals::kArgv)});
}

}  // namespace

// Binds each host function to its guest address. The functions above call one another through
// these addresses and the virtual tables, not directly, so a new one needs an entry here to be
// reached that way.
REX_GUEST_FUNCTION(addr::kGameMain, GameMain)
REX_GUEST_FUNCTION(addr::kAppConstruct, AppConstruct)
REX_GUEST_FUNCTION(addr::kAppBaseConstruct, AppBaseConstruct)
REX_GUEST_FUNCTION(addr::kAppDeletingDestruct, AppDeletingDestruct)
REX_GUEST_FUNCTION(addr::kAppBaseDeletingDestruct, AppBaseDeletingDestruct)
REX_GUEST_FUNCTION(addr::kAppRunLoop, AppRunLoop)
REX_GUEST_FUNCTION(addr::kAppReady, AppReady)
REX_GUEST_FUNCTION(addr::kBootGraphicsInit, BootGraphicsInit)
REX_GUEST_FUNCTION(addr::kAppStartup, AppStartup)
REX_GUEST_FUNCTION(addr::kAppBaseUpdate, AppBaseUpdate)
REX_GUEST_FUNCTION(addr::kAppFrameStep, AppFrameStep)
REX_GUEST_FUNCTION(addr::kAppBeginFrame, AppBeginFrame)
REX_GUEST_FUNCTION(addr::kAppRenderStep, AppRenderStep)
REX_GUEST_FUNCTION(addr::kAppEndFrame, AppEndFrame)
REX_GUEST_FUNCTION(addr::kAppBaseBeginFrame, AppBaseBeginFrame)
REX_GUEST_FUNCTION(addr::kAppBaseEndFrame, AppBaseEndFrame)
REX_GUEST_FUNCTION(addr::kAppBaseShutdown, AppBaseShutdown)
REX_GUEST_FUNCTION(addr::kAppShutdown, AppShutdown)
REX_GUEST_FUNCTION(addr::kAppNoOperation, AppNoOperation)
REX_GUEST_FUNCTION(addr::kSetUpdateCallback, SetUpdateCallback)
REX_GUEST_FUNCTION(addr::kSetRenderCallback, SetRenderCallback)
REX_GUEST_FUNCTION(addr::kAppForwardArgs, AppForwardArgs)

}  // namespace game::shell
