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

namespace rh = resource_handle;
namespace rm = resource_manager;
namespace fs = file_slot;
namespace snd = audio_a_core::addr;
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
  if (!text(rh::kPath).empty()) return text(rh::kPath);
  if (!text(rh::kSourceName).empty()) return text(rh::kSourceName) + " member " + text(rh::kName);
  return text(rh::kName).empty() ? "(unnamed)" : text(rh::kName);
}

}  // namespace

// Logs the failed step of a load once, then takes the fatal path.
void internal::ReadFailed(PPCContext& ctx, uint8_t* base, uint32_t h, const char* step) {
  const uint32_t m = Manager(base);
  if (m != 0 && Load8(base, m + rm::kFatalError) == 0) {
    rex::LogError("core", "resource: {} failed for {}", step, FileOf(base, h));
  }
  CallGuest(ctx, base, addr::kResourceReadFailed, {h});
}

namespace {

using internal::ReadFailed;

void ResourceReadFailed(PPCContext& ctx, uint8_t* base) {
  const uint32_t h = uint32_t(ctx.r3), m = Manager(base);
  if (Load8(base, m + rm::kFatalError) != 0) {
    ctx.r3 = 1;
    return;
  }
  const int32_t failures = LoadS32(base, h + rh::kFailureCount) + 1;
  Store32(base, h + rh::kFailureCount, uint32_t(failures));
  if (failures >= 1) {
    Store8(base, m + rm::kFatalError, 1);
    CallGuest(ctx, base, services::addr::kStartDiscErrorUiThread);
  }
  ctx.r3 = Load8(base, m + rm::kFatalError);
}

void ResourceCancel(PPCContext& ctx, uint8_t* base) {
  const uint32_t h = uint32_t(ctx.r3);
  const uint32_t audio = Load32(base, h + rh::kAudioHandle);
  if (audio != 0) {
    CallGuest(ctx, base, snd::kSndACloseHandle, {audio});
    Store32(base, h + rh::kAudioHandle, 0);
  }
  const uint32_t slot = Load32(base, h + rh::kFileSlot);
  if (slot != 0) {
    CallGuest(ctx, base, addr::kFileSlotClose, {slot});
    Store32(base, h + rh::kFileSlot, 0);
  }
  if (LoadS32(base, h + rh::kKind) == rh::kKindFile && LoadS32(base, h + rh::kMode) == rh::kModeOptions) {
    Store32(base, h + rh::kMode, rh::kModeSlot);
  }
  ctx.r3 = 1;
}

void ResourceQueueTidy(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = Manager(base);
  if (m == 0) return;
  const uint32_t archive_handle = m + rm::kArchiveHandle;
  bool idle = Load8(base, m + rm::kArchiveReleaseRequested) == 0 && Load8(base, m + rm::kArchiveImageResident) == 0 &&
              State(base, archive_handle) == rh::kLoaded;
  const uint32_t archive_name = Load32(base, archive_handle + rh::kName);
  guest::GuestVector queue = Queue(ctx, base, m);
  for (uint32_t i = 0; i < queue.size();) {
    const uint32_t h = Load32(base, queue.At(i));
    const int32_t state = State(base, h);
    if (state == rh::kNever || state == rh::kEmpty) {
      queue.Erase(i);
      continue;
    }
    if (Busy(base, h) && SameName(base, Load32(base, h + rh::kSourceName), archive_name)) idle = false;
    ++i;
  }
  if (idle) Store8(base, m + rm::kArchiveReleaseRequested, 1);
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
  for (uint32_t i = 0; i < fs::kCount; ++i) {
    if (Load8(base, addr::kFileSlots + i * fs::kSize + fs::kInUse) == 0) return false;
  }
  return true;
}

// The open's failure path: the slot is closed and the manager made fatal.
uint32_t OpenFailed(PPCContext& ctx, uint8_t* base, uint32_t h, const char* step) {
  const uint32_t slot = Load32(base, h + rh::kFileSlot);
  if (slot != 0) {
    CallGuest(ctx, base, addr::kFileSlotClose, {slot});
    Store32(base, h + rh::kFileSlot, 0);
  }
  ReadFailed(ctx, base, h, step);
  return 0;
}

// The archive's header and directory, read to learn how much of the image is its directory.
uint32_t OpenArchiveDirectory(PPCContext& ctx, uint8_t* base, uint32_t h, uint32_t slot) {
  const uint32_t path = Load32(base, h + rh::kPath);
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
  Store32(base, h + rh::kSize, uint32_t(directory_end));
  if (CallGuest(ctx, base, addr::kFileSlotSeek, {slot, 0, kSeekFromStart}) == 0) return OpenFailed(ctx, base, h, "header");
  return 1;
}

uint32_t OpenStep(PPCContext& ctx, uint8_t* base, uint32_t h) {
  const uint32_t m = Manager(base);
  Store32(base, h + rh::kAudioHandle, 0);
  Store32(base, h + rh::kFileSlot, 0);
  int32_t mode = LoadS32(base, h + rh::kMode);
  if (mode == 0) mode = LoadS32(base, m + rm::kDefaultMode);
  const uint32_t name = Load32(base, h + rh::kName), path = Load32(base, h + rh::kPath);
  if (CallGuest(ctx, base, shell::addr::kOptionsArchiveLoadFile, {name}) != 0) {
    Store32(base, h + rh::kMode, rh::kModeOptions);
    // Found by its name, so sized by its name too.
    Store32(base, h + rh::kSize, uint32_t(CallGuest(ctx, base, shell::addr::kOptionsArchiveFileSize, {name})));
    return 1;
  }
  if (mode != rh::kModeAudio || Load8(base, m + rm::kStartupPhase) != 0) {
    const uint32_t slot = uint32_t(CallGuest(ctx, base, addr::kFileSlotOpen, {path, 1, 1}));
    Store32(base, h + rh::kFileSlot, slot);
    if (slot == 0) {
      if (SlotTableFull(base)) return 0;  // every slot busy: tried again on the next step
      return OpenFailed(ctx, base, h, "open");
    }
    const bool directory_only = h == m + rm::kArchiveHandle && Load8(base, m + rm::kArchiveImageResident) == 0;
    if (directory_only) return OpenArchiveDirectory(ctx, base, h, slot);
    if (CallGuest(ctx, base, addr::kFileSlotGetSize, {slot, h + rh::kSize}) == 0) return OpenFailed(ctx, base, h, "size");
    Store32(base, h + rh::kFullSize, Load32(base, h + rh::kSize));
    const uint32_t limit = Load32(base, h + rh::kSizeLimit);
    if (limit != 0) Store32(base, h + rh::kSize, limit);
    return 1;
  }
  const uint32_t audio = uint32_t(CallGuest(ctx, base, snd::kSndAPollHandle, {path, 0}));
  Store32(base, h + rh::kAudioHandle, audio);
  if (audio == 0) {
    CallGuest(ctx, base, assets::addr::kEmptyDebugMessage, {addr::kResourceTextNoAudioHandle, path});
    return 0;
  }
  Store32(base, h + rh::kSize, uint32_t(CallGuest(ctx, base, snd::kSndAGetFileSize, {audio})));
  return 1;
}

}  // namespace

void internal::FreeBuffer(PPCContext& ctx, uint8_t* base, uint32_t h) {
  const uint32_t data = Load32(base, h + rh::kData);
  const int32_t heap = LoadS32(base, h + rh::kHeapIndex);
  if (data != 0 && LoadS32(base, h + rh::kKind) == rh::kKindFile) {
    if (heap == rh::kRuntimeHeap) {
      CallGuest(ctx, base, guest::kFree, {data});
    } else {
      CallGuest(ctx, base, top_level::addr::kHeapFree, {uint32_t(heap), data});
    }
  }
  Store32(base, h + rh::kData, 0);
}

uint32_t internal::AllocStep(PPCContext& ctx, uint8_t* base, uint32_t h) {
  const uint32_t size = Load32(base, h + rh::kSize);
  // A size near 4 GiB (an audio library error code among them) would wrap the rounded buffer size.
  if (size > kMaxLoadSize) {
    ReadFailed(ctx, base, h, "size");
    return 0;
  }
  const uint32_t bytes = ((size == 0 ? 1 : size) + kSector - 1) & ~(kSector - 1);
  const int32_t heap = LoadS32(base, h + rh::kHeapIndex);
  const uint32_t buffer = heap == rh::kRuntimeHeap
                              ? uint32_t(CallGuest(ctx, base, guest::kMalloc, {bytes}))
                              : uint32_t(CallGuest(ctx, base, top_level::addr::kHeapAlloc,
                                                   {uint32_t(heap), bytes, Load32(base, h + rh::kName), 0}));
  Store32(base, h + rh::kData, buffer);
  if (buffer == 0) return 0;
  const uint32_t audio = Load32(base, h + rh::kAudioHandle);
  if (audio != 0) {
    const uint32_t sectors = uint32_t(CallGuest(ctx, base, snd::kSndAGetSectorCount, {audio}));
    CallGuest(ctx, base, snd::kSndAStartRead, {audio, sectors, buffer});
    CallGuest(ctx, base, snd::kSndAStartupOnce);
    return 1;
  }
  if (State(base, h) == rh::kOpened && LoadS32(base, h + rh::kMode) != rh::kModeOptions) {
    const uint32_t slot = Load32(base, h + rh::kFileSlot);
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
  if (LoadS32(base, h + rh::kMode) == rh::kModeOptions) {
    return CallGuest(ctx, base, shell::addr::kOptionsArchiveReadFile,
                     {Load32(base, h + rh::kName), Load32(base, h + rh::kData), Load32(base, h + rh::kSize)}) != 0;
  }
  const uint32_t audio = Load32(base, h + rh::kAudioHandle);
  if (audio != 0) {
    CallGuest(ctx, base, snd::kSndAStartupOnce);
    return CallGuest(ctx, base, snd::kSndAGetHandleState, {audio}) == kAudioHandleComplete;
  }
  const uint32_t slot = Load32(base, h + rh::kFileSlot);
  if (slot == 0) return 0;
  const int32_t state = int32_t(uint32_t(CallGuest(ctx, base, addr::kFileSlotPoll, {slot})));
  if (state == fs::kComplete) return 1;
  if (state == fs::kFailed) ReadFailed(ctx, base, h, "read");
  return 0;
}

void Complete(PPCContext& ctx, uint8_t* base, uint32_t h) {
  Store32(base, h + rh::kQueueRank, rh::kRankDone);
  SetState(base, h, rh::kLoaded);
  const uint32_t on_complete = Load32(base, h + rh::kOnComplete);
  if (on_complete != 0) {
    CallGuest(ctx, base, on_complete, {Load32(base, h + rh::kCompleteArg), Load32(base, h + rh::kData)});
  }
}

// One step of a handle's load; 1 while the handle is active.
uint32_t HandleStep(PPCContext& ctx, uint8_t* base, uint32_t h) {
  const uint32_t m = Manager(base);
  const int32_t state = State(base, h);
  switch (state) {
    case rh::kQueuedFile:
      if (!OpenStep(ctx, base, h)) return 1;
      SetState(base, h, rh::kOpened);
      [[fallthrough]];
    case rh::kOpened:
      if (!AllocStep(ctx, base, h)) return 1;
      SetState(base, h, rh::kReading);
      return 1;
    case rh::kReading: {
      if (!PollStep(ctx, base, h)) return 1;
      const bool keeps_directory_open = h == m + rm::kArchiveHandle && Load8(base, m + rm::kArchiveImageResident) == 0;
      if (Load32(base, h + rh::kSizeLimit) == 0 && !keeps_directory_open) CallGuest(ctx, base, addr::kResourceCancel, {h});
      SetState(base, h, rh::kReadDone);
      Complete(ctx, base, h);
      return 1;
    }
    case rh::kReadDone:
      Complete(ctx, base, h);
      return 1;
    case rh::kQueuedMember:
    case rh::kAwaitArchive:
    case rh::kLocateMember:
    case rh::kMemberFirstPiece:
    case rh::kMemberStored:
    case rh::kMemberPackedFirst:
    case rh::kMemberInflating:
    case rh::kMemberPackedNext:
      internal::StepArchiveMember(ctx, base, h, state);
      return 1;
    default:
      return 0;
  }
}

void ResourceHandleStep(PPCContext& ctx, uint8_t* base) { ctx.r3 = HandleStep(ctx, base, uint32_t(ctx.r3)); }

void ReleaseResidentArchive(PPCContext& ctx, uint8_t* base, uint32_t m) {
  const uint32_t archive_handle = m + rm::kArchiveHandle;
  CallGuest(ctx, base, addr::kResourceCancel, {archive_handle});
  CallGuest(ctx, base, addr::kResourceFreeData, {archive_handle});
  CallGuest(ctx, base, addr::kResourceQueueTidy);
  CallGuest(ctx, base, addr::kArchiveClear, {m + rm::kArchive});
  Store8(base, m + rm::kArchiveReleaseRequested, 0);
}

// The step a handle that stays in the state waits on, or null when its wait has an end of its own
// (a file slot's read completes or fails).
const char* WaitingStep(const uint8_t* base, uint32_t h, int32_t state) {
  switch (state) {
    case rh::kQueuedFile:
      return "open";
    case rh::kOpened:
    case rh::kLocateMember:
      return "buffer";
    case rh::kReading:
      if (LoadS32(base, h + rh::kMode) == rh::kModeOptions || Load32(base, h + rh::kAudioHandle) != 0) return "read";
      return nullptr;
    case rh::kQueuedMember:
    case rh::kAwaitArchive:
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
  if (step == nullptr || Load8(base, m + rm::kFatalError) != 0) {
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
  SetState(base, h, rh::kFailed);
  Store32(base, record, 0);
}

void ResourceManagerPump(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = Manager(base);
  if (m == 0 || Load8(base, m + rm::kFatalError) != 0) return;
  CallGuest(ctx, base, addr::kResourceQueueTidy);
  guest::GuestVector queue = Queue(ctx, base, m);
  for (uint32_t i = 0; i < queue.size(); ++i) {
    const uint32_t h = Load32(base, queue.At(i));
    if (LoadS32(base, h + rh::kKind) != rh::kKindFile) continue;
    const int32_t before = State(base, h);
    if (CallGuest(ctx, base, addr::kResourceHandleStep, {h}) != 0) {
      BoundStall(ctx, base, m, h, before);
      break;
    }
  }
  if (Load8(base, m + rm::kArchiveHandleStarted) != 0) {
    Store32(base, queue.PushBack(), m + rm::kArchiveHandle);
    Store8(base, m + rm::kArchiveHandleStarted, 0);
  }
  if (Load8(base, m + rm::kArchiveReleaseRequested) != 0) ReleaseResidentArchive(ctx, base, m);
}

void ResourceManagerFlush(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = Manager(base);
  CallGuest(ctx, base, addr::kResourceQueueTidy);
  guest::GuestVector queue = Queue(ctx, base, m);
  while (queue.size() != 0) {
    const uint32_t h = Load32(base, queue.At(0));
    const bool file = LoadS32(base, h + rh::kKind) == rh::kKindFile;
    const uint32_t on_abort = Load32(base, h + rh::kOnAbort);
    if (file && on_abort != 0) {
      CallGuest(ctx, base, on_abort, {Load32(base, h + rh::kAbortArg), Load32(base, h + rh::kData)});
    }
    CallGuest(ctx, base, addr::kResourceCancel, {h});
    FreeBuffer(ctx, base, h);
    CallGuest(ctx, base, addr::kResourceHandleFreeNames, {h});
    SetState(base, h, rh::kEmpty);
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
