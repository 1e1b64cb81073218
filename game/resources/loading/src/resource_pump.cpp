// The resource manager's pump: one step tidies and sorts the queue and advances the first active
// handle through its load. Plain files are opened (options archive, file slot or audio library
// data handle), given a buffer and read whole with one overlapped read that later steps poll. An
// archive member first waits for its archive to be resident in the manager's own handle. Any read
// failure ends all loading.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/assets/addresses.h"
#include "game/audio_a_core/addresses.h"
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
#include "rex/logging.h"

#include "resource_internal.h"

namespace game::resources {
namespace {

using internal::Busy;
using internal::LoadS32;
using internal::Manager;
using internal::Queue;
using internal::SameName;
using internal::SetState;
using internal::State;
using rex::CallGuest;
using rex::Load32;
using rex::Load8;
using rex::Store32;
using rex::Store8;

constexpr uint32_t kSector = 2048;
// The largest size whose buffer, rounded up to whole sectors, still fits 32 bits.
constexpr uint32_t kMaxLoadSize = 0xFFFFF800u;
constexpr uint32_t kAudioHandleComplete = 3;
constexpr uint32_t kSeekFromStart = 0;
// A load that waits on something that may never come (an options file that will not copy, an audio
// data handle that never opens or never completes, a buffer never granted, a file slot never free)
// fails after this long without progress, so the queue and ResourceWait move on.
constexpr uint32_t kStallBoundMs = 30000;

// The file a load reads, for messages: a plain file's path, or an archive member's archive and name.
std::string FileOf(const uint8_t* base, uint32_t h) {
  const auto text = [&](uint32_t field) {
    const uint32_t at = Load32(base, h + field);
    return at == 0 ? std::string() : rex::LoadString(base, at, 1024);
  };
  if (!text(resource_handle::kPath).empty()) return text(resource_handle::kPath);
  if (!text(resource_handle::kSourceName).empty()) return text(resource_handle::kSourceName) + " member " + text(resource_handle::kName);
  return text(resource_handle::kName).empty() ? "(unnamed)" : text(resource_handle::kName);
}

}  // namespace

// Logs the failed step of a load once, then takes the fatal path.
void internal::ReadFailed(PPCContext& ctx, uint8_t* base, uint32_t h, const char* step) {
  const uint32_t m = Manager(base);
  if (m != 0 && Load8(base, m + resource_manager::kFatalError) == 0) {
    rex::LogError("core", "resource: {} failed for {}", step, FileOf(base, h));
  }
  CallGuest(ctx, base, addr::kResourceReadFailed, {h});
}

namespace {

using internal::ReadFailed;

void ResourceReadFailed(PPCContext& ctx, uint8_t* base) {
  const uint32_t h = uint32_t(ctx.r3), m = Manager(base);
  if (Load8(base, m + resource_manager::kFatalError) != 0) {
    ctx.r3 = 1;
    return;
  }
  const int32_t failures = LoadS32(base, h + resource_handle::kFailureCount) + 1;
  Store32(base, h + resource_handle::kFailureCount, uint32_t(failures));
  if (failures >= 1) {
    Store8(base, m + resource_manager::kFatalError, 1);
    CallGuest(ctx, base, services::addr::kStartDiscErrorUiThread);
  }
  ctx.r3 = Load8(base, m + resource_manager::kFatalError);
}

void ResourceCancel(PPCContext& ctx, uint8_t* base) {
  const uint32_t h = uint32_t(ctx.r3);
  const uint32_t audio = Load32(base, h + resource_handle::kAudioHandle);
  if (audio != 0) {
    CallGuest(ctx, base, ac::kSndACloseHandle, {audio});
    Store32(base, h + resource_handle::kAudioHandle, 0);
  }
  const uint32_t slot = Load32(base, h + resource_handle::kFileSlot);
  if (slot != 0) {
    CallGuest(ctx, base, addr::kFileSlotClose, {slot});
    Store32(base, h + resource_handle::kFileSlot, 0);
  }
  if (LoadS32(base, h + resource_handle::kKind) == resource_handle::kKindFile && LoadS32(base, h + resource_handle::kMode) == resource_handle::kModeOptions) {
    Store32(base, h + resource_handle::kMode, resource_handle::kModeSlot);
  }
  ctx.r3 = 1;
}

void ResourceQueueTidy(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = Manager(base);
  if (m == 0) return;
  const uint32_t archive_handle = m + resource_manager::kArchiveHandle;
  bool idle = Load8(base, m + resource_manager::kArchiveReleaseRequested) == 0 && Load8(base, m + resource_manager::kArchiveImageResident) == 0 &&
              State(base, archive_handle) == resource_handle::kLoaded;
  const uint32_t archive_name = Load32(base, archive_handle + resource_handle::kName);
  guest::GuestVector queue = Queue(ctx, base, m);
  for (uint32_t i = 0; i < queue.size();) {
    const uint32_t h = Load32(base, queue.At(i));
    const int32_t state = State(base, h);
    if (state == resource_handle::kNever || state == resource_handle::kEmpty) {
      queue.Erase(i);
      continue;
    }
    if (Busy(base, h) && SameName(base, Load32(base, h + resource_handle::kSourceName), archive_name)) idle = false;
    ++i;
  }
  if (idle) Store8(base, m + resource_manager::kArchiveReleaseRequested, 1);
  // The queue order's predicate is guest code; the handles are sorted on the host and written back.
  // The tidy runs on every pump step, so a queue of the usual few handles is sorted on the stack.
  const uint32_t count = queue.size();
  if (count < 2) return;
  constexpr uint32_t kOnStack = 32;
  uint32_t on_stack[kOnStack];
  std::vector<uint32_t> on_heap(count > kOnStack ? count : 0);
  uint32_t* const handles = count > kOnStack ? on_heap.data() : on_stack;
  for (uint32_t i = 0; i < count; ++i) handles[i] = Load32(base, queue.At(i));
  std::sort(handles, handles + count, [&](uint32_t a, uint32_t b) {
    return rex::CallGuest(ctx, base, addr::kResourceQueueBefore, {a, b}) != 0;
  });
  for (uint32_t i = 0; i < count; ++i) Store32(base, queue.At(i), handles[i]);
}

// Whether every file slot is taken (an open that fails for that is retried, not a disc error).
bool SlotTableFull(const uint8_t* base) {
  for (uint32_t i = 0; i < file_slot::kCount; ++i) {
    if (Load8(base, addr::kFileSlots + i * file_slot::kSize + file_slot::kInUse) == 0) return false;
  }
  return true;
}

// The open's failure path: the slot is closed and the manager made fatal.
uint32_t OpenFailed(PPCContext& ctx, uint8_t* base, uint32_t h, const char* step) {
  const uint32_t slot = Load32(base, h + resource_handle::kFileSlot);
  if (slot != 0) {
    CallGuest(ctx, base, addr::kFileSlotClose, {slot});
    Store32(base, h + resource_handle::kFileSlot, 0);
  }
  ReadFailed(ctx, base, h, step);
  return 0;
}

// The archive's header and directory, read to learn how much of the image is its directory.
uint32_t OpenArchiveDirectory(PPCContext& ctx, uint8_t* base, uint32_t h, uint32_t slot) {
  const uint32_t path = Load32(base, h + resource_handle::kPath);
  rex::GuestStackFrame frame(ctx, base, 4 + kSector);
  const uint32_t file_size = frame.Local(0), header = frame.Local(4);
  if (CallGuest(ctx, base, addr::kFileSlotGetSize, {slot, file_size}) == 0) return OpenFailed(ctx, base, h, "size");
  if (CallGuest(ctx, base, addr::kFileSlotRead, {slot, kSector, header}) == 0) return OpenFailed(ctx, base, h, "header");
  const uint32_t magic = Load32(base, header);
  if (magic != archive::kMagicStored && magic != archive::kMagicPacked) {
    CallGuest(ctx, base, assets::addr::kEmptyDebugMessage, {addr::kResourceTextBadHeader, path});
    return OpenFailed(ctx, base, h, "header");
  }
  // The directory's length comes from the disc: it must lie inside the file.
  const uint64_t directory_end = uint64_t(Load32(base, header + 4)) + archive::kDirectoryStart;
  if (directory_end > Load32(base, file_size)) return OpenFailed(ctx, base, h, "header");
  Store32(base, h + resource_handle::kSize, uint32_t(directory_end));
  if (CallGuest(ctx, base, addr::kFileSlotSeek, {slot, 0, kSeekFromStart}) == 0) return OpenFailed(ctx, base, h, "header");
  return 1;
}

uint32_t OpenStep(PPCContext& ctx, uint8_t* base, uint32_t h) {
  const uint32_t m = Manager(base);
  Store32(base, h + resource_handle::kAudioHandle, 0);
  Store32(base, h + resource_handle::kFileSlot, 0);
  int32_t mode = LoadS32(base, h + resource_handle::kMode);
  if (mode == 0) mode = LoadS32(base, m + resource_manager::kDefaultMode);
  const uint32_t name = Load32(base, h + resource_handle::kName), path = Load32(base, h + resource_handle::kPath);
  if (CallGuest(ctx, base, shell::addr::kOptionsArchiveLoadFile, {name}) != 0) {
    Store32(base, h + resource_handle::kMode, resource_handle::kModeOptions);
    // Found by its name, so sized by its name too.
    Store32(base, h + resource_handle::kSize, uint32_t(CallGuest(ctx, base, shell::addr::kOptionsArchiveFileSize, {name})));
    return 1;
  }
  if (mode != resource_handle::kModeAudio || Load8(base, m + resource_manager::kStartupPhase) != 0) {
    const uint32_t slot = uint32_t(CallGuest(ctx, base, addr::kFileSlotOpen, {path, 1, 1}));
    Store32(base, h + resource_handle::kFileSlot, slot);
    if (slot == 0) {
      if (SlotTableFull(base)) return 0;  // every slot busy: tried again on the next step
      return OpenFailed(ctx, base, h, "open");
    }
    const bool directory_only = h == m + resource_manager::kArchiveHandle && Load8(base, m + resource_manager::kArchiveImageResident) == 0;
    if (directory_only) return OpenArchiveDirectory(ctx, base, h, slot);
    if (CallGuest(ctx, base, addr::kFileSlotGetSize, {slot, h + resource_handle::kSize}) == 0) return OpenFailed(ctx, base, h, "size");
    Store32(base, h + resource_handle::kFullSize, Load32(base, h + resource_handle::kSize));
    const uint32_t limit = Load32(base, h + resource_handle::kSizeLimit);
    if (limit != 0) Store32(base, h + resource_handle::kSize, limit);
    return 1;
  }
  const uint32_t audio = uint32_t(CallGuest(ctx, base, ac::kSndAPollHandle, {path, 0}));
  Store32(base, h + resource_handle::kAudioHandle, audio);
  if (audio == 0) {
    CallGuest(ctx, base, assets::addr::kEmptyDebugMessage, {addr::kResourceTextNoAudioHandle, path});
    return 0;
  }
  Store32(base, h + resource_handle::kSize, uint32_t(CallGuest(ctx, base, ac::kSndAGetFileSize, {audio})));
  return 1;
}

}  // namespace

void internal::FreeBuffer(PPCContext& ctx, uint8_t* base, uint32_t h) {
  const uint32_t data = Load32(base, h + resource_handle::kData);
  const int32_t heap = LoadS32(base, h + resource_handle::kHeapIndex);
  if (data != 0 && LoadS32(base, h + resource_handle::kKind) == resource_handle::kKindFile) {
    if (heap == resource_handle::kRuntimeHeap) {
      CallGuest(ctx, base, guest::kFree, {data});
    } else {
      CallGuest(ctx, base, top_level::addr::kHeapFree, {uint32_t(heap), data});
    }
  }
  Store32(base, h + resource_handle::kData, 0);
}

uint32_t internal::AllocStep(PPCContext& ctx, uint8_t* base, uint32_t h) {
  const uint32_t size = Load32(base, h + resource_handle::kSize);
  // A size near 4 GiB (an audio library error code among them) would wrap the rounded buffer size.
  if (size > kMaxLoadSize) {
    ReadFailed(ctx, base, h, "size");
    return 0;
  }
  const uint32_t bytes = ((size == 0 ? 1 : size) + kSector - 1) & ~(kSector - 1);
  const int32_t heap = LoadS32(base, h + resource_handle::kHeapIndex);
  const uint32_t buffer = heap == resource_handle::kRuntimeHeap
                              ? uint32_t(CallGuest(ctx, base, guest::kMalloc, {bytes}))
                              : uint32_t(CallGuest(ctx, base, top_level::addr::kHeapAlloc,
                                                   {uint32_t(heap), bytes, Load32(base, h + resource_handle::kName), 0}));
  Store32(base, h + resource_handle::kData, buffer);
  if (buffer == 0) return 0;
  const uint32_t audio = Load32(base, h + resource_handle::kAudioHandle);
  if (audio != 0) {
    const uint32_t sectors = uint32_t(CallGuest(ctx, base, ac::kSndAGetSectorCount, {audio}));
    CallGuest(ctx, base, ac::kSndAStartRead, {audio, sectors, buffer});
    CallGuest(ctx, base, ac::kSndAStartupOnce);
    return 1;
  }
  if (State(base, h) == resource_handle::kOpened && LoadS32(base, h + resource_handle::kMode) != resource_handle::kModeOptions) {
    const uint32_t slot = Load32(base, h + resource_handle::kFileSlot);
    if (CallGuest(ctx, base, addr::kFileSlotReadAsync, {slot, 0, bytes, buffer}) != 1) {
      FreeBuffer(ctx, base, h);
      ReadFailed(ctx, base, h, "read");
      return 0;
    }
  }
  return 1;
}

namespace {

using internal::AllocStep;
using internal::FreeBuffer;

uint32_t PollStep(PPCContext& ctx, uint8_t* base, uint32_t h) {
  if (LoadS32(base, h + resource_handle::kMode) == resource_handle::kModeOptions) {
    return CallGuest(ctx, base, shell::addr::kOptionsArchiveReadFile,
                     {Load32(base, h + resource_handle::kName), Load32(base, h + resource_handle::kData), Load32(base, h + resource_handle::kSize)}) != 0;
  }
  const uint32_t audio = Load32(base, h + resource_handle::kAudioHandle);
  if (audio != 0) {
    CallGuest(ctx, base, ac::kSndAStartupOnce);
    return CallGuest(ctx, base, ac::kSndAGetHandleState, {audio}) == kAudioHandleComplete;
  }
  const uint32_t slot = Load32(base, h + resource_handle::kFileSlot);
  if (slot == 0) return 0;
  const int32_t state = int32_t(uint32_t(CallGuest(ctx, base, addr::kFileSlotPoll, {slot})));
  if (state == file_slot::kComplete) return 1;
  if (state == file_slot::kFailed) ReadFailed(ctx, base, h, "read");
  return 0;
}

void Complete(PPCContext& ctx, uint8_t* base, uint32_t h) {
  Store32(base, h + resource_handle::kQueueRank, resource_handle::kRankDone);
  SetState(base, h, resource_handle::kLoaded);
  const uint32_t on_complete = Load32(base, h + resource_handle::kOnComplete);
  if (on_complete != 0) {
    CallGuest(ctx, base, on_complete, {Load32(base, h + resource_handle::kCompleteArg), Load32(base, h + resource_handle::kData)});
  }
}

// One step of a handle's load; 1 while the handle is active.
uint32_t HandleStep(PPCContext& ctx, uint8_t* base, uint32_t h) {
  const uint32_t m = Manager(base);
  const int32_t state = State(base, h);
  switch (state) {
    case resource_handle::kQueuedFile:
      if (!OpenStep(ctx, base, h)) return 1;
      SetState(base, h, resource_handle::kOpened);
      [[fallthrough]];
    case resource_handle::kOpened:
      if (!AllocStep(ctx, base, h)) return 1;
      SetState(base, h, resource_handle::kReading);
      return 1;
    case resource_handle::kReading: {
      if (!PollStep(ctx, base, h)) return 1;
      const bool keeps_directory_open = h == m + resource_manager::kArchiveHandle && Load8(base, m + resource_manager::kArchiveImageResident) == 0;
      if (Load32(base, h + resource_handle::kSizeLimit) == 0 && !keeps_directory_open) CallGuest(ctx, base, addr::kResourceCancel, {h});
      SetState(base, h, resource_handle::kReadDone);
      Complete(ctx, base, h);
      return 1;
    }
    case resource_handle::kReadDone:
      Complete(ctx, base, h);
      return 1;
    case resource_handle::kQueuedMember:
    case resource_handle::kAwaitArchive:
    case resource_handle::kLocateMember:
    case resource_handle::kMemberFirstPiece:
    case resource_handle::kMemberStored:
    case resource_handle::kMemberPackedFirst:
    case resource_handle::kMemberInflating:
    case resource_handle::kMemberPackedNext:
      internal::StepArchiveMember(ctx, base, h, state);
      return 1;
    default:
      return 0;
  }
}

void ResourceHandleStep(PPCContext& ctx, uint8_t* base) { ctx.r3 = HandleStep(ctx, base, uint32_t(ctx.r3)); }

void ReleaseResidentArchive(PPCContext& ctx, uint8_t* base, uint32_t m) {
  const uint32_t archive_handle = m + resource_manager::kArchiveHandle;
  CallGuest(ctx, base, addr::kResourceCancel, {archive_handle});
  CallGuest(ctx, base, addr::kResourceFreeData, {archive_handle});
  CallGuest(ctx, base, addr::kResourceQueueTidy);
  CallGuest(ctx, base, addr::kArchiveClear, {m + resource_manager::kArchive});
  Store8(base, m + resource_manager::kArchiveReleaseRequested, 0);
}

// The step a handle that stays in the state waits on, or null when its wait has an end of its own
// (a file slot's read completes or fails).
const char* WaitingStep(const uint8_t* base, uint32_t h, int32_t state) {
  switch (state) {
    case resource_handle::kQueuedFile:
      return "open";
    case resource_handle::kOpened:
    case resource_handle::kLocateMember:
      return "buffer";
    case resource_handle::kReading:
      if (LoadS32(base, h + resource_handle::kMode) == resource_handle::kModeOptions || Load32(base, h + resource_handle::kAudioHandle) != 0) return "read";
      return nullptr;
    case resource_handle::kQueuedMember:
    case resource_handle::kAwaitArchive:
      return "archive";
    default:
      return nullptr;
  }
}

// After a step of the handle that began in `before`: a handle that keeps waiting in the same state
// for the bound fails (state 15) with its file or audio handle closed; its buffer stays its own
// until it is released.
void BoundStall(PPCContext& ctx, uint8_t* base, uint32_t m, uint32_t h, int32_t before) {
  const uint32_t record = addr::kResourceStallRecord;
  const int32_t state = State(base, h);
  const char* step = state == before ? WaitingStep(base, h, state) : nullptr;
  if (step == nullptr || Load8(base, m + resource_manager::kFatalError) != 0) {
    Store32(base, record, 0);
    return;
  }
  const uint32_t now = uint32_t(CallGuest(ctx, base, guest::kReadTickCount));
  if (Load32(base, record) != h || LoadS32(base, record + 4) != state) {
    Store32(base, record, h);
    Store32(base, record + 4, uint32_t(state));
    Store32(base, record + 8, now);
    return;
  }
  if (now - Load32(base, record + 8) < kStallBoundMs) return;
  rex::LogWarn("core", "resource: {} made no progress for {}; the load fails", step, FileOf(base, h));
  CallGuest(ctx, base, addr::kResourceCancel, {h});
  SetState(base, h, resource_handle::kFailed);
  Store32(base, record, 0);
}

void ResourceManagerPump(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = Manager(base);
  if (m == 0 || Load8(base, m + resource_manager::kFatalError) != 0) return;
  CallGuest(ctx, base, addr::kResourceQueueTidy);
  guest::GuestVector queue = Queue(ctx, base, m);
  for (uint32_t i = 0; i < queue.size(); ++i) {
    const uint32_t h = Load32(base, queue.At(i));
    if (LoadS32(base, h + resource_handle::kKind) != resource_handle::kKindFile) continue;
    const int32_t before = State(base, h);
    if (CallGuest(ctx, base, addr::kResourceHandleStep, {h}) != 0) {
      BoundStall(ctx, base, m, h, before);
      break;
    }
  }
  if (Load8(base, m + resource_manager::kArchiveHandleStarted) != 0) {
    Store32(base, queue.PushBack(), m + resource_manager::kArchiveHandle);
    Store8(base, m + resource_manager::kArchiveHandleStarted, 0);
  }
  if (Load8(base, m + resource_manager::kArchiveReleaseRequested) != 0) ReleaseResidentArchive(ctx, base, m);
}

void ResourceManagerFlush(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = Manager(base);
  CallGuest(ctx, base, addr::kResourceQueueTidy);
  guest::GuestVector queue = Queue(ctx, base, m);
  while (queue.size() != 0) {
    const uint32_t h = Load32(base, queue.At(0));
    const bool file = LoadS32(base, h + resource_handle::kKind) == resource_handle::kKindFile;
    const uint32_t on_abort = Load32(base, h + resource_handle::kOnAbort);
    if (file && on_abort != 0) {
      CallGuest(ctx, base, on_abort, {Load32(base, h + resource_handle::kAbortArg), Load32(base, h + resource_handle::kData)});
    }
    CallGuest(ctx, base, addr::kResourceCancel, {h});
    FreeBuffer(ctx, base, h);
    CallGuest(ctx, base, addr::kResourceHandleFreeNames, {h});
    SetState(base, h, resource_handle::kEmpty);
    CallGuest(ctx, base, addr::kResourceQueueTidy);
  }
}

void Release(PPCContext& ctx, uint8_t* base, uint32_t h, bool tidy) {
  CallGuest(ctx, base, addr::kResourceCancel, {h});
  CallGuest(ctx, base, addr::kResourceFreeData, {h});
  if (tidy) CallGuest(ctx, base, addr::kResourceQueueTidy);
}
void ResourceRelease(PPCContext& ctx, uint8_t* base) { Release(ctx, base, uint32_t(ctx.r3), true); }
void ResourceReleaseEx(PPCContext& ctx, uint8_t* base) { Release(ctx, base, uint32_t(ctx.r3), uint8_t(ctx.r4) != 0); }

}  // namespace

REX_GUEST_FUNCTION(addr::kResourceReadFailed, ResourceReadFailed)
REX_GUEST_FUNCTION(addr::kResourceCancel, ResourceCancel)
REX_GUEST_FUNCTION(addr::kResourceQueueTidy, ResourceQueueTidy)
REX_GUEST_FUNCTION(addr::kResourceHandleStep, ResourceHandleStep)
REX_GUEST_FUNCTION(addr::kResourceManagerPump, ResourceManagerPump)
REX_GUEST_FUNCTION(addr::kResourceManagerFlush, ResourceManagerFlush)
REX_GUEST_FUNCTION(addr::kResourceRelease, ResourceRelease)
REX_GUEST_FUNCTION(addr::kResourceReleaseWindowEntry, ResourceRelease)
REX_GUEST_FUNCTION(addr::kResourceReleaseEx, ResourceReleaseEx)

}  // namespace game::resources
