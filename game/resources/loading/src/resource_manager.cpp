// The resource manager's life: constructed by the first start-up reference and destroyed by the
// last, stepped once per frame, flushed at teardown; and the blocking wait on one handle.
#include <cstdint>

#include "game/assets/addresses.h"
#include "game/audio_a_core/addresses.h"
#include "game/resources/addresses.h"
#include "game/resources/resource_records.h"
#include "game/support/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

#include "resource_internal.h"

namespace game::resources {
namespace {

using internal::LoadS32;
using internal::Manager;
using internal::Queue;
using rex::CallGuest;
using rex::Load32;
using rex::Load8;
using rex::Store32;
using rex::Store8;

// Allocation and free must name the same heap, so both the constructor and the destructor use this
// constant.
constexpr int32_t kBufferHeap = 6;

// Guest address of staging record k, which is 0 or 1 here; k = 1 lies one record size past the
// first.
uint32_t Staging(uint32_t m, uint32_t k) { return m + resource_manager::kStaging + k * staging_buffer::kRecordSize; }

// Works from the address in r3, because Manager still gives 0 until ResourceManagerAcquire stores
// the pointer afterwards. The zero fill has to come first, since it would wipe anything set up
// before it.
void ResourceManagerConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = uint32_t(ctx.r3);
  rex::FillGuest(base, m, 0, resource_manager::kRecordSize);
  guest::GuestVector queue = Queue(ctx, base, m);
  queue.Construct();
  queue.Reserve(resource_manager::kQueueReserve);
  // Stays 1 until the end of the first ResourceManagerUpdate. While it is set, OpenStep uses file
  // slots even in audio mode and ResourceWait leaves out its message.
  Store8(base, m + resource_manager::kStartupPhase, 1);
  CallGuest(ctx, base, addr::kResourceHandleInit, {m + resource_manager::kArchiveHandle});
  CallGuest(ctx, base, addr::kArchiveInit, {m + resource_manager::kArchive});
  CallGuest(ctx, base, support::addr::kInflateStreamInit, {m + resource_manager::kInflater});
  for (uint32_t k = 0; k < 2; ++k) {
    const uint32_t buffer =
        uint32_t(CallGuest(ctx, base, top_level::addr::kHeapAlloc, {kBufferHeap, staging_buffer::kBytes, addr::kResourceLabelStaging, 0}));
    Store32(base, Staging(m, k) + staging_buffer::kBuffer, buffer);
  }
  Store32(base, m + resource_manager::kInflateBuffer,
          uint32_t(CallGuest(ctx, base, top_level::addr::kHeapAlloc,
                             {kBufferHeap, resource_manager::kInflateBufferBytes, addr::kResourceLabelInflate, 0})));
}

// Flushes the queue once; later calls find it shut down.
void ShutDownQueue(PPCContext& ctx, uint8_t* base, uint32_t m) {
  if (Load8(base, m + resource_manager::kShutDown) != 0) return;
  // The flush finds the queue through the manager pointer, which must still be set here. It
  // aborts, cancels and frees each queued handle, so it has to run before the queue is cleared.
  CallGuest(ctx, base, addr::kResourceManagerFlush);
  Queue(ctx, base, m).Clear();
  Store8(base, m + resource_manager::kShutDown, 1);
}

// Takes the manager down while its pointer is still set, as the flush and the tidy both look it
// up.
void ResourceManagerDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = uint32_t(ctx.r3);
  ShutDownQueue(ctx, base, m);
  CallGuest(ctx, base, support::addr::kInflateStreamEnd, {m + resource_manager::kInflater});
  CallGuest(ctx, base, addr::kArchiveClose, {m + resource_manager::kArchive});
  // The archive handle lives inside the manager and may not be in the queue, so the flush may have
  // missed it. Cancel closes its file or audio handle before its buffer is freed.
  CallGuest(ctx, base, addr::kResourceCancel, {m + resource_manager::kArchiveHandle});
  CallGuest(ctx, base, addr::kResourceFreeData, {m + resource_manager::kArchiveHandle});
  // The tidy walks the queue, so it must come before the queue's own storage is released.
  CallGuest(ctx, base, addr::kResourceQueueTidy);
  Queue(ctx, base, m).Release();
  // The staging and inflate buffers go back to their heap with the manager.
  for (uint32_t k = 0; k < 2; ++k) {
    const uint32_t buffer = Load32(base, Staging(m, k) + staging_buffer::kBuffer);
    // An address of 0 means there is no buffer to give back. Storing 0 afterwards leaves no stale
    // address in the record.
    if (buffer != 0) CallGuest(ctx, base, top_level::addr::kHeapFree, {kBufferHeap, buffer});
    Store32(base, Staging(m, k) + staging_buffer::kBuffer, 0);
  }
  const uint32_t inflate = Load32(base, m + resource_manager::kInflateBuffer);
  if (inflate != 0) CallGuest(ctx, base, top_level::addr::kHeapFree, {kBufferHeap, inflate});
  Store32(base, m + resource_manager::kInflateBuffer, 0);
}

// Only the step from 0 to 1 constructs; a second call takes the count from 1 to 2 and does nothing
// more.
void ResourceManagerAcquire(PPCContext& ctx, uint8_t* base) {
  const int32_t count = LoadS32(base, addr::kResourceManagerRefCount);
  Store32(base, addr::kResourceManagerRefCount, uint32_t(count + 1));
  if (count == 0) {
    CallGuest(ctx, base, addr::kResourceManagerConstruct, {addr::kResourceManagerStorage});
    // The pointer is published after construction, so Manager does not hand out a half-built
    // manager.
    Store32(base, addr::kResourceManagerPointer, addr::kResourceManagerStorage);
  }
}

void ResourceManagerGuardInit(PPCContext& ctx, uint8_t* base) { CallGuest(ctx, base, addr::kResourceManagerAcquire); }

// With two references the first release only lowers the count to 1; the second takes it to 0 and
// destroys the manager.
void ResourceManagerGuardRelease(PPCContext& ctx, uint8_t* base) {
  const int32_t count = LoadS32(base, addr::kResourceManagerRefCount);
  if (count <= 0) return;  // more releases than references: nothing is left to destroy
  Store32(base, addr::kResourceManagerRefCount, uint32_t(count - 1));
  if (count == 1) {
    CallGuest(ctx, base, addr::kResourceManagerDestruct, {addr::kResourceManagerStorage});
    // Cleared only after the destructor, which needs the pointer. From here on ResourceLoadStart
    // refuses new loads and the pump returns at once.
    Store32(base, addr::kResourceManagerPointer, 0);
  }
}

void ResourceManagerAudioInit(PPCContext& ctx, uint8_t* base) { CallGuest(ctx, base, ac::kSndAInit); }

// Loads advance before the audio library is served. The start-up phase ends after the pump, so the
// first frame's pump still runs under the start-up rules.
void ResourceManagerUpdate(PPCContext& ctx, uint8_t* base) {
  CallGuest(ctx, base, addr::kResourceManagerPump);
  CallGuest(ctx, base, ac::kSndAServe);
  const uint32_t m = Manager(base);
  if (m != 0) Store8(base, m + resource_manager::kStartupPhase, 0);
}

// The queue is flushed before the audio library finishes, because cancelling a handle may have to
// close an audio handle. The manager itself stays until its last reference goes.
void ResourceManagerShutdown(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = Manager(base);
  if (m != 0) ShutDownQueue(ctx, base, m);
  CallGuest(ctx, base, ac::kSndAFinish);
}

// Only raises a flag. The pump frees the archive at the end of a step and lowers the flag again,
// so the archive's data is still there when this returns.
void ResourceRequestArchiveRelease(PPCContext&, uint8_t* base) {
  const uint32_t m = Manager(base);
  if (m != 0 && Load8(base, m + resource_manager::kArchiveReleaseRequested) == 0) Store8(base, m + resource_manager::kArchiveReleaseRequested, 1);
}

// Returns at once for a handle that is loaded, empty or was never started. It can also return on
// failure, so the caller still has to check the handle.
void ResourceWait(PPCContext& ctx, uint8_t* base) {
  const uint32_t h = uint32_t(ctx.r3);
  const uint32_t m = Manager(base);
  if (m == 0) return;
  if (Load8(base, m + resource_manager::kStartupPhase) == 0) CallGuest(ctx, base, assets::addr::kEmptyDebugMessage, {addr::kResourceTextWait});
  // Both tests are needed, as a failed handle remains busy. After a fatal error the pump does
  // nothing, and ResourceHasFailed is what ends the loop.
  while (CallGuest(ctx, base, addr::kResourceIsBusy, {h}) != 0 && CallGuest(ctx, base, addr::kResourceHasFailed, {h}) == 0) {
    // A step advances the first active handle in queue order, not necessarily h, so this may
    // finish other loads first. Their completion callbacks run inside this wait.
    CallGuest(ctx, base, addr::kResourceManagerPump);
  }
}

}  // namespace

// Where a function also has a window entry, both addresses lead to the same handler, so a change
// to it affects both.
REX_GUEST_FUNCTION(addr::kResourceManagerConstruct, ResourceManagerConstruct)
REX_GUEST_FUNCTION(addr::kResourceManagerConstructWindowEntry, ResourceManagerConstruct)
REX_GUEST_FUNCTION(addr::kResourceManagerDestruct, ResourceManagerDestruct)
REX_GUEST_FUNCTION(addr::kResourceManagerDestructWindowEntry, ResourceManagerDestruct)
REX_GUEST_FUNCTION(addr::kResourceManagerAcquire, ResourceManagerAcquire)
REX_GUEST_FUNCTION(addr::kResourceManagerAcquireWindowEntry, ResourceManagerAcquire)
REX_GUEST_FUNCTION(addr::kResourceManagerGuardInit, ResourceManagerGuardInit)
REX_GUEST_FUNCTION(addr::kResourceManagerGuardInitWindowEntry, ResourceManagerGuardInit)
REX_GUEST_FUNCTION(addr::kResourceManagerGuardRelease, ResourceManagerGuardRelease)
REX_GUEST_FUNCTION(addr::kResourceManagerGuardReleaseWindowEntry, ResourceManagerGuardRelease)
REX_GUEST_FUNCTION(addr::kResourceManagerAudioInit, ResourceManagerAudioInit)
REX_GUEST_FUNCTION(addr::kResourceManagerUpdate, ResourceManagerUpdate)
REX_GUEST_FUNCTION(addr::kResourceManagerShutdown, ResourceManagerShutdown)
REX_GUEST_FUNCTION(addr::kResourceRequestArchiveRelease, ResourceRequestArchiveRelease)
REX_GUEST_FUNCTION(addr::kResourceWait, ResourceWait)

}  // namespace game::resources
