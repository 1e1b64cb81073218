// Routines of audio library B's modules that the sound layer calls before this subsystem is built.
#include "game/audio_b_modules/addresses.h"
#include "guest/standin.h"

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

}  // namespace
}  // namespace game::audio_b_modules
