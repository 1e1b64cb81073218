// The synchronous-open prefix list: path prefixes under which a file is opened at once on the
// calling thread. Nothing in the library adds an entry, so the list stays empty and every lookup
// answers no match; removal releases an entry's handles and heap block.
#include <string>

#include "files_internal.h"
#include "guest/imports.h"
#include "rex/atomic_word.h"

namespace game::audio_a_platform {
namespace {

using rex::Load32;
using rex::Store32;

// Guards a doubly linked list in guest memory with one lock, made by the first start and destroyed
// by the last finish. Starts and finishes are counted, so they must be paired. Removal itself
// takes no lock: its callers here hold it already, either for one entry or while emptying the
// whole list. A lookup turns the name into a platform path once, then passes that path to the
// per-entry matcher until one entry matches. Arguments and results travel in guest registers, and
// the match answer goes to a guest word.
files::LockHold ListHold(PPCContext& ctx, uint8_t* base) {
  return files::LockHold(ctx, base, addr::kPrefixLock, FileReportText(FileReport::kPrefixLockEnterFailed),
                         FileReportText(FileReport::kPrefixLockLeaveFailed));
}

// SndAPrefixListInit -> 0, or -1 when the lock cannot be made
void SndAPrefixListInit(PPCContext& ctx, uint8_t* base) {
  if (!files::TakeFirst(base, addr::kPrefixRefs)) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t lock =
      uint32_t(rex::CallGuest(ctx, base, addr::kSndALockCreate, {addr::kPrefixLockArea, lock_object::kAreaSize}));
  // Stored even when it is 0, so that the finish finds no lock to destroy after a failed creation.
  Store32(base, addr::kPrefixLock, lock);
  if (lock == 0) {
    rex::CallGuest(ctx, base, audio_a_core::addr::kSndAPlatformError,
                   {FileReportText(FileReport::kPrefixLockCreateFailed)});
    ctx.r3 = uint32_t(-1);
    return;
  }
  { auto hold = ListHold(ctx, base); }
  ctx.r3 = 0;
}

// SndAPrefixRemove (r3 = entry) -> 0, or -1 for a null entry
void SndAPrefixRemove(PPCContext& ctx, uint8_t* base) {
  const uint32_t entry = uint32_t(ctx.r3);
  if (entry == 0) {
    rex::CallGuest(ctx, base, audio_a_core::addr::kSndAPlatformError, {FileReportText(FileReport::kPrefixRemoveNull)});
    ctx.r3 = uint32_t(-1);
    return;
  }
  // Both links are read before the entry's leading fields are cleared below. An entry with no
  // previous one is the head, so its successor becomes the new head.
  const uint32_t previous = Load32(base, entry + prefix_entry::kPrevious), next = Load32(base, entry + prefix_entry::kNext);
  if (previous != 0) {
    Store32(base, previous + prefix_entry::kNext, next);
  } else {
    Store32(base, addr::kPrefixHead, next);
  }
  if (next != 0) Store32(base, next + prefix_entry::kPrevious, previous);
  // The count is signed, so zero or a negative value closes no handles.
  const int32_t count = int32_t(Load32(base, entry + prefix_entry::kHandleCount));
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t at = entry + prefix_entry::kHandles + 4 * uint32_t(i);
    if (const uint32_t handle = Load32(base, at)) {
      rex::CallGuest(ctx, base, guest::kCloseObjectHandle, {handle});
      // Cleared here one by one because the fill below stops where the handle words begin.
      Store32(base, at, 0);
    }
  }
  // Picked up before the fill and freed after it, so the entry is not written again once the block
  // is gone. An entry that does not own its block leaves 0 here and skips the free.
  const uint32_t block = Load32(base, entry + prefix_entry::kOwnsBlock) != 0 ? Load32(base, entry + prefix_entry::kBlock) : 0;
  rex::FillGuest(base, entry, 0, prefix_entry::kHandles);
  if (block != 0) {
    const uint32_t heap = uint32_t(rex::CallGuest(ctx, base, guest::kProcessHeapGet, {}));
    rex::CallGuest(ctx, base, guest::kProcessHeapFree, {heap, 0, block});
  }
  ctx.r3 = 0;
}

// SndAPrefixRemoveLocked (r3 = entry)
void SndAPrefixRemoveLocked(PPCContext& ctx, uint8_t* base) {
  // Read before the lock is taken, since the guest calls made for the lock may overwrite r3.
  const uint32_t entry = uint32_t(ctx.r3);
  auto hold = ListHold(ctx, base);
  rex::CallGuest(ctx, base, addr::kSndAPrefixRemove, {entry});
}

// SndAPrefixListFinish -> 0
void SndAPrefixListFinish(PPCContext& ctx, uint8_t* base) {
  if (files::ReleaseLast(base, addr::kPrefixRefs)) {
    {
      // The inner scope lets go of the lock before it is destroyed below.
      auto hold = ListHold(ctx, base);
      // Each removal moves the head to the next entry, which ends the loop. This relies on the
      // head's previous link being 0, as removal changes the head only then.
      while (const uint32_t head = Load32(base, addr::kPrefixHead)) {
        rex::CallGuest(ctx, base, addr::kSndAPrefixRemove, {head});
      }
    }
    if (const uint32_t lock = Load32(base, addr::kPrefixLock)) {
      rex::CallGuest(ctx, base, addr::kSndALockDestroy, {lock});
      Store32(base, addr::kPrefixLock, 0);
    }
  }
  ctx.r3 = 0;
}

// SndAPrefixMatchEntry (r3 = entry, r4 = platform path, r5 = match word) -> 0
void SndAPrefixMatchEntry(PPCContext& ctx, uint8_t* base) {
  const uint32_t entry = uint32_t(ctx.r3), path_address = uint32_t(ctx.r4), out = uint32_t(ctx.r5);
  ctx.r3 = 0;
  if (entry == 0 || path_address == 0 || out == 0) {
    rex::CallGuest(ctx, base, audio_a_core::addr::kSndAPlatformError,
                   {FileReportText(FileReport::kPrefixMatchEntryNull)});
    // Set again because the report call may have left its own result in r3.
    ctx.r3 = 0;
    return;
  }
  const std::string path = rex::LoadString(base, path_address, kPlatPathBytes);
  const std::string prefix = rex::LoadString(base, entry + prefix_entry::kPrefix, kPlatPathBytes - 1);
  const int32_t length = std::min(int32_t(Load32(base, entry + prefix_entry::kPrefixLength)), int32_t(kPlatPathBytes - 1));
  const int32_t depth_limit = int32_t(Load32(base, entry + prefix_entry::kDepthLimit));
  uint32_t match = 0;
  // A length of zero or less matches every path. Otherwise the comparison is by characters, not
  // whole folder names: prefix d:\snd with length 6 also matches d:\sndx\a.bin.
  if (length <= 0 || (path.size() >= size_t(length) && files::EqualNoCase(path, prefix, size_t(length)))) {
    if (depth_limit == -1) {
      match = 1;
    } else {
      int32_t depth = 0;
      // Counting starts one past the prefix, so the separator that follows it is free. With prefix
      // d:\snd (length 6), the path d:\snd\a\b.bin is scanned from index 7 and has depth 1: limit
      // 0 refuses it, limit 1 accepts it.
      for (size_t i = size_t(std::max(length, 0)) + 1; i < path.size(); ++i) depth += path[i] == '\\';
      match = depth <= depth_limit ? 1 : 0;
    }
  }
  Store32(base, out, match);
}

// SndAPrefixMatch (r3 = name, r4 = match word) -> 0, or -1 for a null argument
void SndAPrefixMatch(PPCContext& ctx, uint8_t* base) {
  const uint32_t name = uint32_t(ctx.r3), out = uint32_t(ctx.r4);
  auto hold = ListHold(ctx, base);
  if (name == 0 || out == 0) {
    rex::CallGuest(ctx, base, audio_a_core::addr::kSndAPlatformError, {FileReportText(FileReport::kPrefixMatchNull)});
    ctx.r3 = uint32_t(-1);
    return;
  }
  // Cleared first, so an empty list or a failed conversion reads as no match.
  Store32(base, out, 0);
  rex::GuestStackFrame frame(ctx, base, kPlatPathBytes);
  const uint32_t path = frame.Local();
  if (rex::CallGuestS32(ctx, base, addr::kSndAPathToPlatform, {name, path}) < 0) {
    ctx.r3 = 0;  // a name that makes no platform path matches nothing
    return;
  }
  for (uint32_t entry = Load32(base, addr::kPrefixHead); entry != 0; entry = Load32(base, entry + prefix_entry::kNext)) {
    rex::CallGuest(ctx, base, addr::kSndAPrefixMatchEntry, {entry, path, out});
    // Stopping here matters: the matcher writes its answer for each entry, so a later entry could
    // replace the 1 with 0.
    if (Load32(base, out) == 1) break;
  }
  ctx.r3 = 0;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndAPrefixListInit, SndAPrefixListInit)
REX_GUEST_FUNCTION(addr::kSndAPrefixListFinish, SndAPrefixListFinish)
REX_GUEST_FUNCTION(addr::kSndAPrefixMatch, SndAPrefixMatch)
REX_GUEST_FUNCTION(addr::kSndAPrefixMatchEntry, SndAPrefixMatchEntry)
REX_GUEST_FUNCTION(addr::kSndAPrefixRemoveLocked, SndAPrefixRemoveLocked)
REX_GUEST_FUNCTION(addr::kSndAPrefixRemove, SndAPrefixRemove)

}  // namespace game::audio_a_platform
