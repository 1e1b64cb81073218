// The subsystem's object initialisers and the exit thunks they register.

#include "game/assets/addresses.h"
#include "game/input/addresses.h"
#include "guest/startup.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"

namespace game::input {
namespace {

// The pad block is built where it stands; its class has nothing to do at exit, but a thunk is
// registered all the same.
void PadBlockInitialiser(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kPadBlockInit, {addr::kPadBlock});
  rex::CallGuest(ctx, base, guest::kRegisterAtExit, {addr::kPadBlockExitThunk});
}

void PadBlockExitThunk(PPCContext& ctx, uint8_t* base) { rex::CallGuest(ctx, base, assets::addr::kEmptyDebugMessage); }

}  // namespace

REX_GUEST_FUNCTION(addr::kPadBlockInitialiser, PadBlockInitialiser)
REX_GUEST_FUNCTION(addr::kPadBlockExitThunk, PadBlockExitThunk)

}  // namespace game::input
