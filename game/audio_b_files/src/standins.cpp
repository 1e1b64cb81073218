// Routines of the binder that the file system and the loader call before it is built. The file
// system reserves the binder's work area already; nothing binds, so nothing is ever found.
#include "game/audio_b_files/addresses.h"
#include "guest/standin.h"

namespace game::audio_b_files {
namespace {

// The area the binder will need: count x (path length + 72) + 96 bytes, none without nodes.
void SndBBinderWorkSize(PPCContext& ctx, uint8_t*) {
  static std::atomic<bool> noted{false};
  guest::NoteStandIn(noted, "SndBBinderWorkSize", addr::kSndBBinderWorkSize);
  const uint32_t count = uint32_t(ctx.r3), path = uint32_t(ctx.r4);
  ctx.r3 = count == 0 ? 0 : count * (path + 72) + 96;
}
REX_GUEST_STANDIN(addr::kSndBBinderWorkSize, SndBBinderWorkSize)

GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBBinderInit, SndBBinderInit, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBBinderFinish, SndBBinderFinish)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBBinderSetMemoryHooks, SndBBinderSetMemoryHooks, uint64_t(int64_t(-1)))
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBBinderGetStatus, SndBBinderGetStatus, uint64_t(int64_t(-1)))
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBBinderLocateForLoad, SndBBinderLocateForLoad, uint64_t(int64_t(-1)))
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBBinderLocateById, SndBBinderLocateById, uint64_t(int64_t(-1)))
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBFileGetSize, SndBFileGetSize, uint64_t(int64_t(-1)))

}  // namespace
}  // namespace game::audio_b_files
