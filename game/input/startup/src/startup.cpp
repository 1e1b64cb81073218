// The subsystem's object initialisers and the exit thunks they register.

#include "game/assets/addresses.h"
#include "game/input/addresses.h"
#include "game/input/player_layout.h"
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

void PadBlockExitThunk(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, assets::addr::kEmptyDebugMessage, {addr::kPadBlock});
}

// The 20 bytes before the player records.
void InputHeaderInitialiser(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kInputHeaderInit, {addr::kInputHeader});
  rex::CallGuest(ctx, base, guest::kRegisterAtExit, {addr::kInputHeaderExitThunk});
}
void InputHeaderExitThunk(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, assets::addr::kEmptyDebugMessage, {addr::kInputHeader});
}

// The action blocks inside both player records, player 0 first.
void PlayerBlocksInitialiser(PPCContext& ctx, uint8_t* base) {
  for (uint32_t p = 0; p < kPlayerCount; ++p) {
    rex::CallGuest(ctx, base, addr::kPlayerActionBlockInit,
                   {addr::kPlayerRecords + player_record::kSize * p + player_record::kBlock});
  }
}

// Both players' input states; their exit thunk has nothing to release.
void InputSystemInitialiser(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kInputSystemConstruct, {addr::kInputSystem});
  rex::CallGuest(ctx, base, guest::kRegisterAtExit, {addr::kInputSystemExitThunk});
}
void InputSystemExitThunk(PPCContext&, uint8_t*) {}

}  // namespace

REX_GUEST_FUNCTION(addr::kPadBlockInitialiser, PadBlockInitialiser)
REX_GUEST_FUNCTION(addr::kPadBlockExitThunk, PadBlockExitThunk)
REX_GUEST_FUNCTION(addr::kInputHeaderInitialiser, InputHeaderInitialiser)
REX_GUEST_FUNCTION(addr::kInputHeaderExitThunk, InputHeaderExitThunk)
REX_GUEST_FUNCTION(addr::kPlayerBlocksInitialiser, PlayerBlocksInitialiser)
REX_GUEST_FUNCTION(addr::kInputSystemInitialiser, InputSystemInitialiser)
REX_GUEST_FUNCTION(addr::kInputSystemExitThunk, InputSystemExitThunk)

}  // namespace game::input
