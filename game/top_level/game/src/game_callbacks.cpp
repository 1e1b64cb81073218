// The game's top-level callbacks: the shell's start-up hands over the command line, and from then
// on the game runs inside the update and render callbacks, which move from start to run to exit.

#include "game/graphics/addresses.h"
#include "game/assets/addresses.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/top_level/addresses.h"
#include "game/top_level/frame_layout.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::top_level {
namespace {

using rex::CallGuest;

// The size table has this many entries; a size index of this value means "not chosen".
constexpr int32_t kSizeIndexUnset = 16;

// Signed, so that a size index compares directly with kSizeIndexUnset.
int32_t ContextWord(const uint8_t* base, uint32_t offset) {
  return int32_t(rex::Load32(base, addr::kGameContext + offset));
}

// The configuration word is stored as sizeIndexA before the command line is parsed, so that the
// parser can still override it. With a word of 13 and sizeIndexB left at 16 the selected pair is
// 13, 13; with sizeIndexB parsed as 3 it is 13, 3.
void GamePreInit(PPCContext& ctx, uint8_t* base) {
  CallGuest(ctx, base, addr::kHeapsInit);
  CallGuest(ctx, base, addr::kFrameClockInit);
  const uint32_t word = uint32_t(CallGuest(ctx, base, services::addr::kConfigurationWord));
  rex::Store32(base, addr::kGameContext + game_context::kSizeIndexA, word);
  CallGuest(ctx, base, addr::kGameParseCommandLine,
            {rex::Load32(base, addr::kGameContext + game_context::kArgc), rex::Load32(base, addr::kGameContext + game_context::kArgv)});
  if (ContextWord(base, game_context::kSizeIndexB) == kSizeIndexUnset) {
    rex::Store32(base, addr::kGameContext + game_context::kSizeIndexB, uint32_t(ContextWord(base, game_context::kSizeIndexA)));
  }
  CallGuest(ctx, base, graphics::addr::kCoordSpaceSelect,
            {uint32_t(ContextWord(base, game_context::kSizeIndexA)), uint32_t(ContextWord(base, game_context::kSizeIndexB))});
  ctx.r3 = 0;
}

// (argc, argv) -> 0
void GamePreInitCallback(PPCContext& ctx, uint8_t* base) {
  // Both registers are saved before the first guest call, because calls share ctx and may
  // overwrite r3 and r4.
  rex::Store32(base, addr::kGameContext + game_context::kArgc, uint32_t(ctx.r3));
  rex::Store32(base, addr::kGameContext + game_context::kArgv, uint32_t(ctx.r4));
  CallGuest(ctx, base, addr::kGamePreInit);
  CallGuest(ctx, base, shell::addr::kSetUpdateCallback, {addr::kGameStartCallback});
  ctx.r3 = 0;
}

// Runs once, since it replaces itself as the update callback. The render callback is installed
// only after GameInit has returned, so no frame is drawn from uninitialised state.
void GameStartCallback(PPCContext& ctx, uint8_t* base) {
  CallGuest(ctx, base, addr::kGameInit);
  CallGuest(ctx, base, shell::addr::kSetUpdateCallback, {addr::kGameRunCallback});
  CallGuest(ctx, base, shell::addr::kSetRenderCallback, {addr::kGameFrameCallback});
}

void GameRunCallback(PPCContext& ctx, uint8_t* base) {
  // Only the low byte is the answer: 0x100 means no exit. The frame that sees the request still
  // renders, and GameExitCallback takes over in the next one.
  if ((CallGuest(ctx, base, addr::kIsExitRequested) & 0xFF) != 0) {
    CallGuest(ctx, base, shell::addr::kSetUpdateCallback, {addr::kGameExitCallback});
  }
  for (int i = 0; i < 4; ++i) CallGuest(ctx, base, assets::addr::kEmptyDebugMessage);
}

// A nonzero answer leaves this callback installed, so the teardown is tried again next frame. Zero
// clears the update callback, which ends the shell's loop.
void GameExitCallback(PPCContext& ctx, uint8_t* base) {
  if (uint32_t(CallGuest(ctx, base, addr::kGameTeardown)) == 0) {
    CallGuest(ctx, base, shell::addr::kSetUpdateCallback, {0});
  }
}

// Installed as the render callback, yet it runs the update too, so both continue while the
// teardown is waiting.
void GameFrameCallback(PPCContext& ctx, uint8_t* base) {
  CallGuest(ctx, base, addr::kGameUpdate);
  CallGuest(ctx, base, addr::kGameDraw);
}

}  // namespace

// The shell is given guest addresses, so each callback must be registered under the address that
// is passed to the setters.
REX_GUEST_FUNCTION(addr::kGamePreInit, GamePreInit)
REX_GUEST_FUNCTION(addr::kGamePreInitCallback, GamePreInitCallback)
REX_GUEST_FUNCTION(addr::kGameStartCallback, GameStartCallback)
REX_GUEST_FUNCTION(addr::kGameRunCallback, GameRunCallback)
REX_GUEST_FUNCTION(addr::kGameExitCallback, GameExitCallback)
REX_GUEST_FUNCTION(addr::kGameFrameCallback, GameFrameCallback)

}  // namespace game::top_level
