// The platform file layer's start, finish and operation table. The resource manager asks for the
// start on every poll while the layer runs, so only the start that finds the layer stopped takes a
// reference: the file module's finish then still stops the workers.
#include "plat_files_internal.h"
#include "rex/atomic_word.h"

namespace game::audio_a_platform {
namespace {

using namespace files;
using rex::Load32;
using rex::Store32;

// SndAPlatSetup: under the platform lock.
void SndAPlatSetup(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSndAPathModuleInit, {});
  rex::CallGuest(ctx, base, addr::kSndAPrefixListInit, {});
  rex::FillGuest(base, addr::kPlatFileTable, 0, plat_file::kCount * plat_file::kBytes);
  rex::CallGuest(ctx, base, addr::kSndAPlatThreadModuleInit, {});
  const uint32_t title = uint32_t(rex::CallGuest(ctx, base, addr::kSndAPlatThreadCreate, {addr::kTitleWorkerArea, plat_thread::kAreaSize}));
  Store32(base, addr::kTitleWorker, title);
  if (title == 0) {
    rex::CallGuest(ctx, base, audio_a_core::addr::kSndAPlatformError, {FileReportText(FileReport::kTitleWorkerFailed)});
    return;
  }
  const uint32_t storage =
      uint32_t(rex::CallGuest(ctx, base, addr::kSndAPlatThreadCreate, {addr::kStorageWorkerArea, plat_thread::kAreaSize}));
  Store32(base, addr::kStorageWorker, storage);
  if (storage == 0) {
    rex::CallGuest(ctx, base, audio_a_core::addr::kSndAPlatformError,
                   {FileReportText(FileReport::kSecondWorkerFailed)});
    return;
  }
  const uint32_t priority = Load32(base, addr::kWorkerPriority), processor = Load32(base, addr::kWorkerProcessor);
  rex::CallGuest(ctx, base, addr::kSndAPlatThreadSetPriority, {title, priority});
  rex::CallGuest(ctx, base, addr::kSndAPlatThreadSetPriority, {storage, priority});
  rex::CallGuest(ctx, base, addr::kSndAPlatThreadSetProcessor, {title, processor});
  rex::CallGuest(ctx, base, addr::kSndAPlatThreadSetProcessor, {storage, processor});
}

// SndAPlatformInitOnce: starts the layer when it is stopped; a call while it runs changes nothing.
void SndAPlatformInitOnce(PPCContext& ctx, uint8_t* base) {
  uint32_t stopped = 0;
  if (!rex::AtomicWord32(base, addr::kPlatformStartCount).CompareExchange(stopped, 1)) return;
  const uint32_t lock = uint32_t(rex::CallGuest(ctx, base, addr::kSndALockCreate, {addr::kPlatformLockArea, lock_object::kAreaSize}));
  Store32(base, addr::kPlatformLock, lock);
  if (lock == 0) {
    rex::CallGuest(ctx, base, audio_a_core::addr::kSndAPlatformError,
                   {FileReportText(FileReport::kPlatformLockCreateFailed)});
    return;  // the count stays raised: later calls do not try again
  }
  LockHold hold(ctx, base, addr::kPlatformLock);
  rex::CallGuest(ctx, base, addr::kSndAPlatSetup, {});
}

// SndAPlatformFinish: the last reference tears everything down.
void SndAPlatformFinish(PPCContext& ctx, uint8_t* base) {
  if (!files::ReleaseLast(base, addr::kPlatformStartCount)) return;
  {
    LockHold hold(ctx, base, addr::kPlatformLock);
    for (uint32_t i = 0; i < plat_file::kCount; ++i) {
      if (Word(base, SlotAt(i), plat_file::kInUse) != 0) rex::CallGuest(ctx, base, addr::kSndAPlatDiscard, {SlotAt(i)});
    }
    for (const uint32_t worker : {addr::kTitleWorker, addr::kStorageWorker}) {
      if (const uint32_t thread = Load32(base, worker)) {
        rex::CallGuest(ctx, base, addr::kSndAPlatThreadDestroy, {thread});
        Store32(base, worker, 0);
      }
    }
    rex::CallGuest(ctx, base, addr::kSndAPlatThreadModuleFinish, {});
  }
  if (const uint32_t lock = Load32(base, addr::kPlatformLock)) {
    rex::CallGuest(ctx, base, addr::kSndALockDestroy, {lock});
    Store32(base, addr::kPlatformLock, 0);
  }
  rex::CallGuest(ctx, base, addr::kSndAPrefixListFinish, {});
  rex::CallGuest(ctx, base, addr::kSndAPathModuleFinish, {});
}

void SndAPlatformDeviceDescriptor(PPCContext& ctx, uint8_t*) { ctx.r3 = addr::kPlatformDevice; }

}  // namespace

REX_GUEST_FUNCTION(addr::kSndAPlatSetup, SndAPlatSetup)
REX_GUEST_FUNCTION(addr::kSndAPlatformInitOnce, SndAPlatformInitOnce)
REX_GUEST_FUNCTION(addr::kSndAPlatformFinish, SndAPlatformFinish)
REX_GUEST_FUNCTION(addr::kSndAPlatformDeviceDescriptor, SndAPlatformDeviceDescriptor)

}  // namespace game::audio_a_platform
