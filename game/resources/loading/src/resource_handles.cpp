// Resource handles as their owners see them: set-up, the busy/failed/loaded queries and the order of
// the manager's queue. Handles are used from the guest main thread only.
#include <cstdint>

#include "game/resources/addresses.h"
#include "game/resources/resource_records.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"

#include "resource_internal.h"

namespace game::resources {
namespace {

using internal::Busy;
using internal::CompareNames;
using internal::LoadS32;
using internal::Manager;
using internal::SameName;
using rex::Load32;
using rex::Load8;
using rex::Store32;
using rex::Store8;

// Clears the record word by word, then sets the fields that have a named starting value. It frees
// nothing, so a handle that still holds a buffer or names must be released first or their
// addresses are lost.
void ResourceHandleInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t h = uint32_t(ctx.r3);
  for (uint32_t off = 0; off < resource_handle::kRecordSize; off += 4) Store32(base, h + off, 0);
  Store32(base, h + resource_handle::kQueueRank, resource_handle::kRankQueued);
  Store32(base, h + resource_handle::kState, resource_handle::kEmpty);
  Store32(base, h + resource_handle::kHeapIndex, resource_handle::kDefaultHeap);
}

// A failed handle still counts as busy, because Busy excludes the never, loaded and empty states
// alone. A caller that waits must ask ResourceHasFailed as well.
void ResourceIsBusy(PPCContext& ctx, uint8_t* base) { ctx.r3 = Busy(base, uint32_t(ctx.r3)) ? 1 : 0; }

// The manager's fatal flag makes every handle report failure, even one already loaded. Without a
// manager the handle's own state decides.
void ResourceHasFailed(PPCContext& ctx, uint8_t* base) {
  const uint32_t h = uint32_t(ctx.r3);
  const uint32_t m = Manager(base);
  const bool fatal = m != 0 && Load8(base, m + resource_manager::kFatalError) != 0;
  ctx.r3 = (fatal || LoadS32(base, h + resource_handle::kState) == resource_handle::kFailed) ? 1 : 0;
}

// AllocStep stores the buffer address before the read has finished, so the state test keeps a
// partly filled buffer from the caller.
void ResourceGetData(PPCContext& ctx, uint8_t* base) {
  const uint32_t h = uint32_t(ctx.r3);
  ctx.r3 = LoadS32(base, h + resource_handle::kState) == resource_handle::kLoaded ? Load32(base, h + resource_handle::kData) : 0;
}

// The size is known from the open step on but is given out only once loaded. A loaded empty file
// also answers 0.
void ResourceGetSize(PPCContext& ctx, uint8_t* base) {
  const uint32_t h = uint32_t(ctx.r3);
  ctx.r3 = LoadS32(base, h + resource_handle::kState) == resource_handle::kLoaded ? Load32(base, h + resource_handle::kSize) : 0;
}

// The archive handle first, then the member being read, then queued handles (members of the
// resident archive, other members by archive name, plain files), finished ones, rank 0 last.
void ResourceQueueBefore(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = uint32_t(ctx.r3), b = uint32_t(ctx.r4);
  // std::sort in ResourceQueueTidy uses this as its predicate, so two equal handles must answer
  // false both ways round.
  const int32_t ra = LoadS32(base, a + resource_handle::kQueueRank), rb = LoadS32(base, b + resource_handle::kQueueRank);
  auto answer = [&](bool before) { ctx.r3 = before ? 1 : 0; };
  // kRankLast is settled before the numeric comparison, which would put the lower rank first.
  if (ra == resource_handle::kRankLast) return answer(false);
  if (rb == resource_handle::kRankLast) return answer(true);
  if (ra != rb) return answer(ra < rb);
  // Handles that share a rank other than queued are ties, and the sort does not keep their earlier
  // order.
  if (ra != resource_handle::kRankQueued) return answer(false);
  const uint32_t sa = Load32(base, a + resource_handle::kSourceName), sb = Load32(base, b + resource_handle::kSourceName);
  // A plain file has no source name, so it goes after every queued member, and two plain files
  // tie.
  if (sa == 0) return answer(false);
  if (sb == 0) return answer(true);
  const uint32_t m = Manager(base);
  const uint32_t resident = m ? Load32(base, m + resource_manager::kArchiveHandle + resource_handle::kName) : 0;
  if (resident != 0) {
    // With a and b both in the resident archive this answers false, a tie; with a alone in it,
    // true.
    if (SameName(base, sa, resident)) return answer(!SameName(base, sb, resident));
    if (SameName(base, sb, resident)) return answer(false);
  }
  // Byte order puts members of the same archive side by side: sources "b", "a", "b" sort to "a",
  // "b", "b".
  answer(CompareNames(base, sa, sb) < 0);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kResourceHandleInit, ResourceHandleInit)
REX_GUEST_FUNCTION(addr::kResourceHandleInitWindowEntry, ResourceHandleInit)
REX_GUEST_FUNCTION(addr::kResourceIsBusy, ResourceIsBusy)
REX_GUEST_FUNCTION(addr::kResourceHasFailed, ResourceHasFailed)
REX_GUEST_FUNCTION(addr::kResourceGetData, ResourceGetData)
REX_GUEST_FUNCTION(addr::kResourceGetSize, ResourceGetSize)
REX_GUEST_FUNCTION(addr::kResourceQueueBefore, ResourceQueueBefore)

}  // namespace game::resources
