// Routines of audio library B's modules that the sound layer calls before this subsystem is built.
#include "game/audio_b_modules/addresses.h"
#include "guest/standin.h"
#include "rex/guest_access.h"

namespace game::audio_b_modules {
namespace {

// No mixer: the audio worker stays silent.
void SndBCreateSystem(PPCContext& ctx, uint8_t*) {
  static std::atomic<bool> noted{false};
  guest::NoteStandIn(noted, "SndBCreateSystem", addr::kSndBCreateSystem);
  ctx.r3 = 0;
}
REX_GUEST_STANDIN(addr::kSndBCreateSystem, SndBCreateSystem)

// No list record: callers take it as out of memory.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBListCreate, SndBListCreate, 0)

// No manager: the game's sound layer stays disabled and refuses its requests quietly.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBCreateManager2, SndBCreateManager2, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBCreateUnit2, SndBCreateUnit2, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBCreateDataObject2, SndBCreateDataObject2, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBUpdateAll2, SndBUpdateAll2)

// The getter is whole in itself: the word at +8, so the file requests that read a state with it work.
void SndBField8(PPCContext& ctx, uint8_t* base) {
  static std::atomic<bool> noted{false};
  guest::NoteStandIn(noted, "SndBField8", addr::kSndBField8);
  ctx.r3 = rex::Load32(base, uint32_t(ctx.r3) + 8);
}
REX_GUEST_STANDIN(addr::kSndBField8, SndBField8)

}  // namespace
}  // namespace game::audio_b_modules
