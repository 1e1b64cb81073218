// Starting a load: path resolution (the options archive first, then the file search roots, with the
// Q form of a P-prefixed name tried before the name itself), the handle's name copies, and giving a
// handle's buffer and names back.
#include <cstdint>
#include <string>

#include "game/core/addresses.h"
#include "game/resources/addresses.h"
#include "game/resources/resource_records.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "guest/containers.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

#include "resource_internal.h"

namespace game::resources {
namespace {

using internal::Busy;
using internal::LoadS32;
using internal::Manager;
using internal::SetState;
using rex::CallGuest;
using rex::Load32;
using rex::Store32;
using rex::Store8;

constexpr int32_t kNameHeap = 7;
// Names longer than this are not names of any file the game reads.
constexpr uint32_t kMaxNameLength = 1023;
constexpr uint32_t kPrefixLength = 3;

std::string GuestText(const uint8_t* base, uint32_t a) { return rex::LoadString(base, a, kMaxNameLength + 1); }

// (name, out GuestString) -> 1 when found; the out holds the path.
void ResourceResolvePath(PPCContext& ctx, uint8_t* base) {
  const uint32_t name = uint32_t(ctx.r3), out = uint32_t(ctx.r4);
  const std::string text = GuestText(base, name);
  guest::GuestString path(ctx, base, out);
  if (text.size() > kMaxNameLength) {
    ctx.r3 = 0;
    return;
  }
  if (CallGuest(ctx, base, shell::addr::kOptionsArchiveLoadFile, {name}) != 0) {
    path.Assign(text);
    ctx.r3 = 1;
    return;
  }
  const std::string separator = GuestText(base, addr::kResourceSeparator);
  for (uint32_t i = 0;; ++i) {
    const uint32_t root = uint32_t(CallGuest(ctx, base, services::addr::kFileSearchRoot, {i}));
    if (root == 0) break;
    path.Assign(GuestText(base, root) + separator + text);
    if (CallGuest(ctx, base, addr::kFileQueryInfo, {path.data(), 0}) != 0) {
      ctx.r3 = 1;
      return;
    }
  }
  ctx.r3 = 0;
}

void ResourceHandleFreeNames(PPCContext& ctx, uint8_t* base) {
  const uint32_t h = uint32_t(ctx.r3);
  for (uint32_t field : {resource_handle::kSourceName, resource_handle::kName, resource_handle::kPath}) {
    const uint32_t copy = Load32(base, h + field);
    if (copy != 0) CallGuest(ctx, base, top_level::addr::kHeapFree, {kNameHeap, copy});
    Store32(base, h + field, 0);
  }
}

// (handle, source name, name, path) -> 1, or 0 with all three copies freed.
void ResourceHandleSetNames(PPCContext& ctx, uint8_t* base) {
  const uint32_t h = uint32_t(ctx.r3);
  const uint32_t texts[3] = {uint32_t(ctx.r4), uint32_t(ctx.r5), uint32_t(ctx.r6)};
  const uint32_t fields[3] = {resource_handle::kSourceName, resource_handle::kName, resource_handle::kPath};
  const uint32_t labels[3] = {addr::kResourceLabelSource, addr::kResourceLabelName, addr::kResourceLabelPath};
  for (int i = 0; i < 3; ++i) {
    if (texts[i] == 0) continue;
    const uint32_t bytes = uint32_t(GuestText(base, texts[i]).size()) + 1;
    const uint32_t copy = uint32_t(CallGuest(ctx, base, top_level::addr::kHeapAlloc, {kNameHeap, bytes, labels[i], 0}));
    if (copy == 0) {
      CallGuest(ctx, base, addr::kResourceHandleFreeNames, {h});
      ctx.r3 = 0;
      return;
    }
    CallGuest(ctx, base, core::addr::kStrCopyBounded, {copy, texts[i], bytes});
    Store32(base, h + fields[i], copy);
  }
  ctx.r3 = 1;
}

void ResourceFreeData(PPCContext& ctx, uint8_t* base) {
  const uint32_t h = uint32_t(ctx.r3);
  internal::FreeBuffer(ctx, base, h);
  CallGuest(ctx, base, addr::kResourceHandleFreeNames, {h});
  SetState(base, h, resource_handle::kEmpty);
}

// Resolves a plain file's name into `out`: the Q form of a P-prefixed name when that exists.
bool ResolvePlainFile(PPCContext& ctx, uint8_t* base, uint32_t name, uint32_t out) {
  const std::string text = GuestText(base, name);
  const std::string prefix = GuestText(base, addr::kResourcePrefixP);
  if (text.size() >= kPrefixLength && text.compare(0, kPrefixLength, prefix, 0, kPrefixLength) == 0) {
    const std::string q_form = GuestText(base, addr::kResourcePrefixQ) + text;
    rex::GuestStackFrame frame(ctx, base, guest::GuestString::kFieldSize);
    guest::GuestString q(ctx, base, frame.Local());
    q.Construct();
    q.Assign(q_form);
    const bool found = CallGuest(ctx, base, addr::kResourceResolvePath, {q.data(), out}) != 0;
    q.Release();
    if (found) return true;
  }
  return CallGuest(ctx, base, addr::kResourceResolvePath, {name, out}) != 0;
}

// (handle, source name or 0, name, heap index, whole-archive flag) -> 1 started
void ResourceLoadStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t h = uint32_t(ctx.r3), source = uint32_t(ctx.r4), name = uint32_t(ctx.r5);
  const int32_t heap = int32_t(uint32_t(ctx.r6));
  const uint8_t whole = uint8_t(ctx.r7);
  const uint32_t m = Manager(base);
  // Without a manager (before the start-up references or after the last one) nothing can be queued.
  if (name == 0 || m == 0 || Busy(base, h)) {
    ctx.r3 = 0;
    return;
  }
  rex::GuestStackFrame frame(ctx, base, guest::GuestString::kFieldSize);
  guest::GuestString path(ctx, base, frame.Local());
  path.Construct();
  if (source == 0 && !ResolvePlainFile(ctx, base, name, frame.Local())) {
    path.Release();
    ctx.r3 = 0;
    return;
  }
  // A loaded handle started again gives its buffer, names and file back first.
  if (internal::State(base, h) == resource_handle::kLoaded && LoadS32(base, h + resource_handle::kKind) == resource_handle::kKindFile) {
    CallGuest(ctx, base, addr::kResourceRelease, {h});
  }
  const uint32_t path_text = source == 0 ? path.data() : 0;
  const bool named = CallGuest(ctx, base, addr::kResourceHandleSetNames, {h, source, name, path_text}) != 0;
  path.Release();
  if (!named) {
    ctx.r3 = 0;
    return;
  }
  Store32(base, h + resource_handle::kKind, resource_handle::kKindFile);
  Store32(base, h + resource_handle::kQueueRank, resource_handle::kRankQueued);
  SetState(base, h, source == 0 ? resource_handle::kQueuedFile : resource_handle::kQueuedMember);
  Store8(base, h + resource_handle::kWholeArchive, whole);
  Store32(base, h + resource_handle::kHeapIndex, uint32_t(heap));
  for (uint32_t field : {resource_handle::kSizeLimit, resource_handle::kFailureCount, resource_handle::kAudioHandle, resource_handle::kFileSlot, resource_handle::kSize, resource_handle::kData}) {
    Store32(base, h + field, 0);
  }
  // A handle started again waits afresh.
  if (Load32(base, addr::kResourceStallRecord) == h) Store32(base, addr::kResourceStallRecord, 0);
  if (h == m + resource_manager::kArchiveHandle) {
    Store8(base, m + resource_manager::kArchiveHandleStarted, 1);
  } else {
    guest::GuestVector queue(ctx, base, m + resource_manager::kQueue, 4);
    const uint32_t entry = queue.PushBack();
    Store32(base, entry, h);
  }
  ctx.r3 = 1;
}

void ResourceLoadStartSimple(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = CallGuest(ctx, base, addr::kResourceLoadStart, {uint32_t(ctx.r3), 0, uint32_t(ctx.r4), uint32_t(ctx.r5), 0});
}

void ResourceSearchRoot(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = CallGuest(ctx, base, services::addr::kFileSearchRoot, {uint32_t(ctx.r3)});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kResourceResolvePath, ResourceResolvePath)
REX_GUEST_FUNCTION(addr::kResourceHandleFreeNames, ResourceHandleFreeNames)
REX_GUEST_FUNCTION(addr::kResourceHandleSetNames, ResourceHandleSetNames)
REX_GUEST_FUNCTION(addr::kResourceFreeData, ResourceFreeData)
REX_GUEST_FUNCTION(addr::kResourceLoadStart, ResourceLoadStart)
REX_GUEST_FUNCTION(addr::kResourceLoadStartSimple, ResourceLoadStartSimple)
REX_GUEST_FUNCTION(addr::kResourceSearchRoot, ResourceSearchRoot)

}  // namespace game::resources
