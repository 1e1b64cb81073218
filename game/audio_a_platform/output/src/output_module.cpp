// The output module: its reference-counted start and stop (the output lock), the engine and the
// output voice it makes source voices on, the game's allocation callbacks for voice records, and the
// commit of deferred engine changes.
#include "output_internal.h"
#include "rex/atomic_word.h"

namespace game::audio_a_platform::output {
namespace {

using rex::Load32;
using rex::Store32;

// SndAOutputStartup -> 0, or -1 when the lock could not be made (the count stays raised)
void SndAOutputStartup(PPCContext& ctx, uint8_t* base) {
  rex::AtomicWord32 refs(base, addr::kOutputRefs);
  ctx.r3 = 0;
  if (refs.FetchAdd(1) + 1 != 1) return;
  const uint32_t lock = uint32_t(rex::CallGuest(ctx, base, addr::kSndALockCreate, {addr::kOutputLockArea, 32}));
  Store32(base, addr::kOutputLock, lock);
  if (lock == 0) {
    rex::CallGuest(ctx, base, ac::kSndAPlatformError, {OutputReportText(OutputReport::kLockCreateFailed)});
    ctx.r3 = uint64_t(int64_t(-1));
    return;
  }
  ctx.r3 = 0;
}

// SndAOutputShutdown -> 0: the last stop takes the lock away.
void SndAOutputShutdown(PPCContext& ctx, uint8_t* base) {
  rex::AtomicWord32 refs(base, addr::kOutputRefs);
  if (refs.FetchAdd(uint32_t(-1)) - 1 == 0) {
    if (const uint32_t lock = Load32(base, addr::kOutputLock)) {
      rex::CallGuest(ctx, base, addr::kSndALockDestroy, {lock});
      Store32(base, addr::kOutputLock, 0);
    }
  }
  ctx.r3 = 0;
}

// SndAOutputSetEngine (r3 = engine or 0) -> 0
void SndAOutputSetEngine(PPCContext& ctx, uint8_t* base) {
  Store32(base, addr::kOutputEngine, uint32_t(ctx.r3));
  ctx.r3 = 0;
}

// SndAOutputSetDevice (r3 = output voice or 0) -> 0, or -1 for an output of more than six channels
void SndAOutputSetDevice(PPCContext& ctx, uint8_t* base) {
  const uint32_t device = uint32_t(ctx.r3);
  if (device == 0) {
    Store32(base, addr::kOutputVoice, 0);
    ctx.r3 = 0;
    return;
  }
  if (OutputChannels(ctx, base, device) > voice::kOutputChannels) {
    rex::CallGuest(ctx, base, ac::kSndAPlatformError, {OutputReportText(OutputReport::kDeviceTooManyChannels)});
    ctx.r3 = uint64_t(int64_t(-1));
    return;
  }
  Store32(base, addr::kOutputVoice, device);
  ctx.r3 = 0;
}

void StoreCallback(PPCContext& ctx, uint8_t* base, uint32_t at) {
  const uint32_t fn = uint32_t(ctx.r3), user = uint32_t(ctx.r4);
  {
    OutputLock lock(ctx, base);
    Store32(base, at, fn);
    Store32(base, at + 4, user);
  }
  ctx.r3 = 0;
}

// SndAOutputSetAllocFn / SndAOutputSetFreeFn (r3 = function or 0, r4 = user word) -> 0
void SndAOutputSetAllocFn(PPCContext& ctx, uint8_t* base) { StoreCallback(ctx, base, addr::kOutputAllocFn); }
void SndAOutputSetFreeFn(PPCContext& ctx, uint8_t* base) { StoreCallback(ctx, base, addr::kOutputFreeFn); }

// SndAOutputCommit -> 0: the engine applies the changes tagged with the module's operation set.
void SndAOutputCommit(PPCContext& ctx, uint8_t* base) {
  {
    OutputLock lock(ctx, base);
    if (const uint32_t engine = Load32(base, addr::kOutputEngine)) {
      rex::CallVirtual(ctx, base, engine, guest::audio_engine::kEngineCommitChanges, {Load32(base, addr::kOutputOperationSet)});
    }
  }
  ctx.r3 = 0;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndAOutputStartup, SndAOutputStartup)
REX_GUEST_FUNCTION(addr::kSndAOutputShutdown, SndAOutputShutdown)
REX_GUEST_FUNCTION(addr::kSndAOutputSetEngine, SndAOutputSetEngine)
REX_GUEST_FUNCTION(addr::kSndAOutputSetDevice, SndAOutputSetDevice)
REX_GUEST_FUNCTION(addr::kSndAOutputSetAllocFn, SndAOutputSetAllocFn)
REX_GUEST_FUNCTION(addr::kSndAOutputSetFreeFn, SndAOutputSetFreeFn)
REX_GUEST_FUNCTION(addr::kSndAOutputCommit, SndAOutputCommit)

}  // namespace game::audio_a_platform::output
