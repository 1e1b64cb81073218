// The per-frame service and the library clock: SndAServe runs the step groups its service mode names
// on the game's thread, and the 60 Hz tick wait paces the library threads.
#include "game/audio_a_core/addresses.h"
#include "game/audio_a_core/service_records.h"
#include "guest/imports.h"
#include "rex/atomic_word.h"
#include "rex/dispatcher.h"

namespace game::audio_a_core {
namespace {

using rex::Load32;
using rex::Store32;

constexpr int64_t kTicksPerSecond = 60;
constexpr uint32_t kLongestTickSleepMs = 17;

// SndAServeAll: every group, in the order 0, 1, 2, 3, 5, 4, 6, 7.
void SndAServeAll(PPCContext& ctx, uint8_t* base) {
  for (uint32_t group : {0u, 1u, 2u, 3u, 5u, 4u, 6u, 7u}) rex::CallGuest(ctx, base, addr::kSndARunGroup, {group});
}

// SndAServeByMode -> 0
void SndAServeByMode(PPCContext& ctx, uint8_t* base) {
  int32_t mode = int32_t(Load32(base, addr::kServiceMode));
  if (mode == service_mode::kAutomatic) {
    if (rex::CallGuest(ctx, base, addr::kSndAThreadsRunning) == 1) {
      rex::CallGuest(ctx, base, addr::kSndARunGroup, {5});
      ctx.r3 = 0;
      return;
    }
    mode = service_mode::kAllGroups;
  }
  switch (mode) {
    case service_mode::kAllGroups: rex::CallGuest(ctx, base, addr::kSndAServeAll); break;
    case service_mode::kGameGroupOnly: rex::CallGuest(ctx, base, addr::kSndARunGroup, {5}); break;
    case service_mode::kLateGroups:
      rex::CallGuest(ctx, base, addr::kSndARunGroup, {6});
      rex::CallGuest(ctx, base, addr::kSndARunGroup, {7});
      break;
    default: break;
  }
  ctx.r3 = 0;
}

// SndAServe -> 0: called every frame by the resource manager.
void SndAServe(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSndAServeByMode);
  ctx.r3 = 0;
}

// SndASetServiceMode (r3 = mode)
void SndASetServiceMode(PPCContext& ctx, uint8_t* base) { Store32(base, addr::kServiceMode, uint32_t(ctx.r3)); }

// SndAThreadsRunning -> 1 while the library threads hold a reference, else 0
void SndAThreadsRunning(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::AtomicWord32(base, addr::kThreadRefs).Load() != 0 ? 1 : 0;
}

// SndAGetTimeMs64 -> the platform's millisecond tick count with its wraps counted, under the global
// lock.
void SndAGetTimeMs64(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSndALock);
  const uint32_t now = uint32_t(rex::CallGuest(ctx, base, guest::kReadTickCount));
  uint32_t wraps = Load32(base, addr::kTickWraps);
  if (now < Load32(base, addr::kLastTick)) Store32(base, addr::kTickWraps, ++wraps);
  Store32(base, addr::kLastTick, now);
  rex::CallGuest(ctx, base, addr::kSndAUnlock);
  ctx.r3 = uint64_t(wraps) << 32 | now;
}

// SndAWaitNextTick: sleeps to just past the start of the next tick, 1 to 17 ms.
void SndAWaitNextTick(PPCContext& ctx, uint8_t* base) {
  const int64_t now = int64_t(rex::CallGuest(ctx, base, addr::kSndAGetTimeMs64));
  const int64_t tick = now * kTicksPerSecond / 1000;
  const int64_t next = (tick * 1000 + 1000) / kTicksPerSecond;  // the millisecond tick + 1 begins in
  uint32_t sleep = uint32_t(next - now) + 1;
  if (sleep == 0) sleep = 1;
  if (sleep > kLongestTickSleepMs) sleep = kLongestTickSleepMs;
  rex::CallGuest(ctx, base, guest::kSleepMs, {sleep});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndAServe, SndAServe)
REX_GUEST_FUNCTION(addr::kSndAServeByMode, SndAServeByMode)
REX_GUEST_FUNCTION(addr::kSndAServeAll, SndAServeAll)
REX_GUEST_FUNCTION(addr::kSndASetServiceMode, SndASetServiceMode)
REX_GUEST_FUNCTION(addr::kSndAThreadsRunning, SndAThreadsRunning)
REX_GUEST_FUNCTION(addr::kSndAGetTimeMs64, SndAGetTimeMs64)
REX_GUEST_FUNCTION(addr::kSndAWaitNextTick, SndAWaitNextTick)

}  // namespace game::audio_a_core
