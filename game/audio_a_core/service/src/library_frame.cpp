// The library's frame: the reference-counted start and finish of the core with the order in which
// its modules start and stop, the three periodic steps it registers, and the entry points the sound
// layer calls for the file layer, the output module, the prefix list and the allocation callbacks.
// The file layer's and the output module's finishes are refused while the core runs.
#include "game/audio_a_core/addresses.h"
#include "game/audio_a_core/player_records.h"
#include "game/audio_a_platform/addresses.h"
#include "rex/atomic_word.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"

namespace game::audio_a_core {
namespace {

using rex::Load32;
using rex::Load8;
using rex::Store32;

// Passed to the service rate call in SndAInit; it matches the 1/60-second tick the library threads
// wait on.
constexpr int32_t kServiceRate = 60;
constexpr uint32_t kDrainRounds = 1024;
// Groups must stay within the step registry's 0-7 and slots within 0-5. Thread 1 runs group 2 and
// thread 2 runs group 4, so a changed number moves the step to another thread or to none; group 5
// belongs to none of the three library threads.
constexpr uint32_t kPlayerGroup = 2, kPlayerSlot = 1, kHandleGroup = 4, kEmptyGroup = 5;

// The count rises only at the end of a start and drops at the beginning of a finish, so this
// answers false while the modules are being started or stopped.
bool Initialised(const uint8_t* base) { return Load32(base, addr::kInitCount) != 0; }

// Only the call that finds the count at 0 starts anything; a nested call goes straight to the
// increment, so two inits leave 2 and need two finishes.
void SndAInit(PPCContext& ctx, uint8_t* base) {
  if (rex::LoadS32(base, addr::kInitCount) == 0) {
    // The core's own reference on the global lock comes before the module starts, because the
    // public functions they may reach enter that lock.
    rex::CallGuest(ctx, base, addr::kSndAGlobalLockAcquire);
    for (uint32_t start : {addr::kSndABlockQueueModuleStart, addr::kSndARingModuleStart, addr::kSndAMemReaderModuleStart,
                           addr::kSndAErrorReset, addr::kSndASourceModuleStart, addr::kSndAReaderModuleStart,
                           addr::kSndAHandleModuleStart, addr::kSndAPlayerOutputModuleStart,
                           addr::kSndARequestQueueModuleStart, addr::kSndARegistryInit}) {
      // The list runs in order. The registry comes last in it, yet still ahead of the step
      // registrations below, which need its slots.
      rex::CallGuest(ctx, base, start);
    }
    rex::CallGuest(ctx, base, addr::kSndASetLayerErrorCallback, {addr::kSndALayerErrorForward, 0});
    // Clears the whole player table, including the in-use bytes that the last sweep of SndAFinish
    // tests.
    rex::FillGuest(base, addr::kPlayers, 0, size_t(player::kCount) * player::kBytes);
    rex::CallGuest(ctx, base, addr::kSndARegisterStepAt,
                   {kPlayerGroup, kPlayerSlot, addr::kSndAPlayerVoiceStep, 0, addr::kTextPlayerStepName});
    // The registry picks the slot for this step and the next one, so the answers are kept for
    // SndAFinish to unregister by. The player step has a fixed slot and needs no such word.
    Store32(base, addr::kHandleStepSlot,
            rex::CallGuestU32(ctx, base, addr::kSndARegisterStep, {kHandleGroup, addr::kSndAHandleServiceStep, 0, addr::kTextHandleStepName}));
    Store32(base, addr::kEmptyStepSlot,
            rex::CallGuestU32(ctx, base, addr::kSndARegisterStep, {kEmptyGroup, addr::kSndAEmptyStep, 0, addr::kTextEmptyStepName}));
    Store32(base, addr::kCentredPositions, 0);
    Store32(base, addr::kPlayerTime, 0);
    rex::CallGuest(ctx, base, addr::kSndASetServiceRate, {uint32_t(kServiceRate)});
  }
  Store32(base, addr::kInitCount, Load32(base, addr::kInitCount) + 1);
}

// An extra finish only reports a notice and leaves the count at 0. With two inits, the first
// finish takes 2 to 1 and returns; the second takes 1 to 0 and runs the teardown.
void SndAFinish(PPCContext& ctx, uint8_t* base) {
  const int32_t count = rex::LoadS32(base, addr::kInitCount);
  if (count <= 0) {
    rex::CallGuest(ctx, base, addr::kSndAReportNotice, {addr::kTextFinishWithoutInit});
    return;
  }
  Store32(base, addr::kInitCount, uint32_t(count - 1));
  if (count != 1) return;
  // Players go first, while the output, handle and source modules they were started with are still
  // up.
  for (uint32_t stop : {addr::kSndADestroyAllPlayers, addr::kSndAPlayerOutputModuleStop, addr::kSndAHandleModuleStop,
                        addr::kSndASourceModuleStop, addr::kSndARequestQueueModuleStop}) {
    rex::CallGuest(ctx, base, stop);
  }
  // The steps leave the registry before its finish below, so no later group run picks them up from
  // their slots.
  rex::CallGuest(ctx, base, addr::kSndAUnregisterStep, {kPlayerGroup, kPlayerSlot});
  rex::CallGuest(ctx, base, addr::kSndAUnregisterStep, {kHandleGroup, Load32(base, addr::kHandleStepSlot)});
  rex::CallGuest(ctx, base, addr::kSndAUnregisterStep, {kEmptyGroup, Load32(base, addr::kEmptyStepSlot)});
  for (uint32_t stop : {addr::kSndARegistryFinish, addr::kSndAReaderModuleStop, addr::kSndAErrorReset,
                        addr::kSndAMemReaderModuleStop, addr::kSndARingModuleStop, addr::kSndABlockQueueModuleStop}) {
    rex::CallGuest(ctx, base, stop);
  }
  // A library thread waiting for the lock gets it between these rounds and finishes its step.
  for (uint32_t i = 0; i < kDrainRounds; ++i) {
    rex::CallGuest(ctx, base, addr::kSndALock);
    rex::CallGuest(ctx, base, addr::kSndAUnlock);
  }
  rex::CallGuest(ctx, base, addr::kSndAGlobalLockRelease);
  // A player still marked in use after the destroy-all call is reported and then destroyed on its
  // own.
  for (uint32_t i = 0; i < player::kCount; ++i) {
    const uint32_t p = addr::kPlayers + i * player::kBytes;
    if (Load8(base, p + player::kInUse) == 0) continue;
    rex::CallGuest(ctx, base, addr::kSndAReportNotice, {addr::kTextPlayerLeftInUse});
    rex::CallGuest(ctx, base, addr::kSndADestroyPlayer, {p});
  }
}

void SndAIsInitialised(PPCContext& ctx, uint8_t* base) { ctx.r3 = Initialised(base) ? 1 : 0; }

// SndAFileModuleInit (r3 = configuration or 0: its first word a base path)
void SndAFileModuleInit(PPCContext& ctx, uint8_t* base) {
  // Read before any guest call, since those calls reuse r3.
  const uint32_t configuration = uint32_t(ctx.r3);
  // The exchange sets the word and tells its old value in one step, so of two callers racing here
  // just one goes on to set up the file layer.
  if (rex::AtomicWord32(base, addr::kFileLayerStarted).Exchange(1) != 0) {
    rex::CallGuest(ctx, base, addr::kSndAPlatformError, {addr::kTextFileLayerStartedTwice});
    return;
  }
  rex::CallGuest(ctx, base, ap::kSndAFileTablesInit);
  // Installed before the devices are added, so that errors from there on have a way to the
  // platform error sink.
  rex::CallGuest(ctx, base, ap::kSndAFileSetErrorCallback, {addr::kSndAFileLayerErrorSink, 0});
  rex::CallGuest(ctx, base, ap::kSndAFileAddDevice, {ap::kMemoryDeviceName, ap::kSndAMemDeviceDescriptor});
  rex::CallGuest(ctx, base, ap::kSndAPlatformInitOnce);
  rex::CallGuest(ctx, base, ap::kSndAFileAddDevice, {ap::kPlatformDeviceName, ap::kSndAPlatformDeviceDescriptor});
  // The default is chosen by name, so the device must have been added first.
  rex::CallGuest(ctx, base, ap::kSndAFileSetDefaultDevice, {ap::kPlatformDeviceName});
  rex::CallGuest(ctx, base, addr::kSndAGlobalLockAcquire);
  rex::CallGuest(ctx, base, addr::kSndAPrefixListAcquire);
  rex::CallGuest(ctx, base, ap::kSndAFileModuleStart);
  rex::CallGuest(ctx, base, ap::kSndAPlatSetBasePathLocked, {configuration != 0 ? Load32(base, configuration) : 0});
}

void SndAFileModuleFinish(PPCContext& ctx, uint8_t* base) {
  // Tested before the exchange below, so a refused finish leaves the started word at 1 and a later
  // finish can still succeed.
  if (Initialised(base)) {
    rex::CallGuest(ctx, base, addr::kSndAPlatformError, {addr::kTextFileLayerFinishWhileRunning});
    return;
  }
  if (rex::AtomicWord32(base, addr::kFileLayerStarted).Exchange(0) == 0) {
    rex::CallGuest(ctx, base, addr::kSndAPlatformError, {addr::kTextFileLayerNotStarted});
    return;
  }
  // The prefix list and lock references given back here are the ones SndAFileModuleInit took. The
  // lock itself lives on if another module still holds a reference.
  for (uint32_t stop : {ap::kSndAFileModuleStop, addr::kSndAPrefixListRelease, addr::kSndAGlobalLockRelease,
                        ap::kSndAFileTablesFinish, ap::kSndAPlatformFinish}) {
    rex::CallGuest(ctx, base, stop);
  }
}

// SndAOutputInit (r3 = engine, r4 = output voice) -> 0, or -1
void SndAOutputInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t engine = uint32_t(ctx.r3), voice = uint32_t(ctx.r4);
  if (rex::AtomicWord32(base, addr::kOutputStarted).Exchange(1) != 0) {
    rex::CallGuest(ctx, base, addr::kSndAPlatformError, {addr::kTextOutputStartedTwice});
    ctx.r3 = uint64_t(int64_t(-1));
    return;
  }
  // Engine and voice are handed over before startup runs.
  rex::CallGuest(ctx, base, ap::kSndAOutputSetEngine, {engine});
  rex::CallGuest(ctx, base, ap::kSndAOutputSetDevice, {voice});
  // The 32-bit answer is sign-extended to the full register: 0xFFFFFFFF becomes a 64-bit -1. The
  // started word stays 1 whatever the answer, so another init needs a finish first.
  ctx.r3 = uint64_t(int64_t(int32_t(rex::CallGuestU32(ctx, base, ap::kSndAOutputStartup))));
}

void SndAOutputFinish(PPCContext& ctx, uint8_t* base) {
  // While the core runs, the first condition decides and the exchange is never evaluated, so the
  // started word keeps its value. A result of 0 means the finish may go ahead.
  const uint32_t refused = Initialised(base) ? addr::kTextOutputFinishWhileRunning
                           : rex::AtomicWord32(base, addr::kOutputStarted).Exchange(0) == 0 ? addr::kTextOutputNotStarted
                                                                                            : 0;
  if (refused != 0) {
    rex::CallGuest(ctx, base, addr::kSndAPlatformError, {refused});
    ctx.r3 = uint64_t(int64_t(-1));
    return;
  }
  rex::CallGuest(ctx, base, ap::kSndAOutputShutdown);
  rex::CallGuest(ctx, base, ap::kSndAOutputSetEngine, {0});
  rex::CallGuest(ctx, base, ap::kSndAOutputSetDevice, {0});
  ctx.r3 = 0;
}

// One body for both callback setters, with the setter's guest address as template argument.
// Function and user word are saved first because the lock call overwrites the registers, and the
// global lock keeps the pair from changing in the middle of locked work.
template <uint32_t kSetter>
void HandOver(PPCContext& ctx, uint8_t* base) {
  const uint64_t function = ctx.r3, user = ctx.r4;
  rex::CallGuest(ctx, base, addr::kSndALock);
  rex::CallGuest(ctx, base, kSetter, {function, user});
  rex::CallGuest(ctx, base, addr::kSndAUnlock);
}
void SndASetAllocCallback(PPCContext& ctx, uint8_t* base) { HandOver<ap::kSndAOutputSetAllocFn>(ctx, base); }
void SndASetFreeCallback(PPCContext& ctx, uint8_t* base) { HandOver<ap::kSndAOutputSetFreeFn>(ctx, base); }

void SndARemovePrefix(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = uint64_t(int64_t(int32_t(rex::CallGuestU32(ctx, base, ap::kSndAPrefixRemoveLocked, {ctx.r3}))));
}

void SndAPrefixListAcquire(PPCContext& ctx, uint8_t* base) {
  // FetchAdd answers the old count, so only the step from 0 to 1 builds the list. A failed build
  // is just reported; the reference stays counted and its release is still due.
  if (rex::AtomicWord32(base, addr::kPrefixListRefs).FetchAdd(1) == 0) {
    if (int32_t(rex::CallGuestU32(ctx, base, ap::kSndAPrefixListInit)) < 0)
      rex::CallGuest(ctx, base, addr::kSndAPlatformError, {addr::kTextPrefixListFailed});
  }
}

// A release without a reference is refused, so the count never goes below 0.
void SndAPrefixListRelease(PPCContext& ctx, uint8_t* base) {
  rex::AtomicWord32 refs(base, addr::kPrefixListRefs);
  uint32_t before = refs.Load();
  // Another thread may change the count between the load and the exchange. The loop then tests the
  // refreshed value again, including the check for 0 or less.
  do {
    if (int32_t(before) <= 0) return;
  } while (!refs.CompareExchange(before, before - 1));
  // `before` is the count this call replaced: 2 leaves one holder and the list stays, 1 means the
  // last holder has gone.
  if (before == 1) rex::CallGuest(ctx, base, ap::kSndAPrefixListFinish);
}

// ---- the periodic steps (r3 = user word) -> 0 ----

void SndAQueueStep(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSndALock);
  rex::CallGuest(ctx, base, ap::kSndAServeQueues);
  rex::CallGuest(ctx, base, addr::kSndAUnlock);
  // Set last, because the unlock call leaves its own value in r3.
  ctx.r3 = 0;
}

// The service step runs before this function takes the global lock; only the queue pass is held
// under it. The answer 0 comes from SndAQueueStep.
void SndAPlayerVoiceStep(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSndAServiceStep);
  SndAQueueStep(ctx, base);
}

void SndAHandleServiceStep(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSndAServicePass);
  ctx.r3 = 0;
}

// Does no work; it only fills the slot taken in group 5 and answers 0 as the other steps do.
void SndAEmptyStep(PPCContext& ctx, uint8_t*) { ctx.r3 = 0; }

}  // namespace

// The functions above are local to this file, so callers reach them through these guest addresses.
// Even SndAFileModuleInit calls SndAPrefixListAcquire that way, and the registered steps are
// passed on as addresses too.
REX_GUEST_FUNCTION(addr::kSndAInit, SndAInit)
REX_GUEST_FUNCTION(addr::kSndAFinish, SndAFinish)
REX_GUEST_FUNCTION(addr::kSndAIsInitialised, SndAIsInitialised)
REX_GUEST_FUNCTION(addr::kSndAFileModuleInit, SndAFileModuleInit)
REX_GUEST_FUNCTION(addr::kSndAFileModuleFinish, SndAFileModuleFinish)
REX_GUEST_FUNCTION(addr::kSndAOutputInit, SndAOutputInit)
REX_GUEST_FUNCTION(addr::kSndAOutputFinish, SndAOutputFinish)
REX_GUEST_FUNCTION(addr::kSndASetAllocCallback, SndASetAllocCallback)
REX_GUEST_FUNCTION(addr::kSndASetFreeCallback, SndASetFreeCallback)
REX_GUEST_FUNCTION(addr::kSndARemovePrefix, SndARemovePrefix)
REX_GUEST_FUNCTION(addr::kSndAPrefixListAcquire, SndAPrefixListAcquire)
REX_GUEST_FUNCTION(addr::kSndAPrefixListRelease, SndAPrefixListRelease)
REX_GUEST_FUNCTION(addr::kSndAQueueStep, SndAQueueStep)
REX_GUEST_FUNCTION(addr::kSndAPlayerVoiceStep, SndAPlayerVoiceStep)
REX_GUEST_FUNCTION(addr::kSndAHandleServiceStep, SndAHandleServiceStep)
REX_GUEST_FUNCTION(addr::kSndAEmptyStep, SndAEmptyStep)

}  // namespace game::audio_a_core
