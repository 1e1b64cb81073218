// How a loader reads: a start prepares the loader (what to open, on which device and server), then
// issues the load (checks the range, starts the transfer, queues the loader on its request server).
// The servers then step the load; each step advances the transfer, maps its state to the loader's
// status, moves a packed file to the unpack server, retries a busy device, and calls the completion
// callback at the end. An observer in every transfer reports the device calls to the access hook.
#include "game/audio_b_files/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "guest/imports.h"
#include "loader_internal.h"

namespace game::audio_b_files {
namespace {

using namespace internal;
namespace ld = loader;
namespace lt = load_transfer;

uint32_t Get(const uint8_t* base, uint32_t l, uint32_t field) { return rex::Load32(base, l + field); }
void Set(uint8_t* base, uint32_t l, uint32_t field, uint32_t value) { rex::Store32(base, l + field, value); }
int64_t Get64(const uint8_t* base, uint32_t l, uint32_t field) { return int64_t(rex::Load64(base, l + field)); }
void Set64(uint8_t* base, uint32_t l, uint32_t field, int64_t value) { rex::Store64(base, l + field, uint64_t(value)); }
int32_t Status(uint8_t* base, uint32_t l) { return int32_t(LoadWordAtomic(base, l + ld::kStatus)); }
uint32_t Transfer(const uint8_t* base, uint32_t l) { return Get(base, l, ld::kTransferAddress); }

// function(user, priority, event, id, path copy, file offset, count, name | opened-file offset,
// binder, server index)
void CallAccessHook(PPCContext& ctx, uint8_t* base, uint32_t l, uint32_t event, int64_t file_offset, uint32_t count,
                    uint32_t name, int64_t opened_offset) {
  const uint32_t hook = rex::Load32(base, addr::kSndBFsAccessHook);
  if (hook == 0) return;
  rex::CallGuestWithStack(ctx, base, hook,
                          {rex::Load32(base, addr::kSndBFsAccessHook + 4), Get(base, l, ld::kPriority), event,
                           Get(base, l, ld::kId), Get(base, l, ld::kPathCopy), Signed(file_offset), count, name,
                           Signed(opened_offset), Get(base, l, ld::kBinder), Get(base, l, ld::kServerIndex)});
}

bool TooLarge(PPCContext& ctx, uint8_t* base, int64_t size, int64_t capacity) {
  if (size <= int64_t(ld::kMaxRange) && capacity <= int64_t(ld::kMaxRange)) return false;
  rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kLevelError, addr::fs_text::kLoaderTooLarge});
  ctx.r3 = Signed(kArgument);
  return true;
}

bool NullLoader(PPCContext& ctx, uint8_t* base, uint32_t l) {
  if (l != 0) return false;
  rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                 {0, addr::fs_text::kLoaderArgument, Signed(kArgument)});
  ctx.r3 = Signed(kArgument);
  return true;
}

void Issue(PPCContext& ctx, uint8_t* base, uint32_t l, int64_t offset, int64_t size, uint32_t buffer, int64_t capacity) {
  ctx.r3 = rex::CallGuest(ctx, base, addr::kSndBLoaderIssue,
                          {l, Signed(offset), uint32_t(size), buffer, uint32_t(capacity)});
}

void SndBLoaderRead(PPCContext& ctx, uint8_t* base) {
  const uint32_t l = rex::Low32(ctx.r3), binder = rex::Low32(ctx.r4), path = rex::Low32(ctx.r5), buffer = rex::Low32(ctx.r8);
  const int64_t offset = int64_t(ctx.r6), size = int64_t(ctx.r7), capacity = int64_t(ctx.r9);
  if (l == 0 || offset < 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::fs_text::kLoaderArgument, Signed(kArgument)});
    ctx.r3 = Signed(kArgument);
    return;
  }
  if (const uint64_t r = rex::CallGuest(ctx, base, addr::kSndBLoaderPrepareLocked, {l, binder, path, Signed(-1), 0});
      rex::Low32(r) != 0) {
    ctx.r3 = r;
    return;
  }
  if (TooLarge(ctx, base, size, capacity)) return;
  Issue(ctx, base, l, offset, size, buffer, capacity);
}

void SndBLoaderReadWithHandle(PPCContext& ctx, uint8_t* base) {
  const uint32_t l = rex::Low32(ctx.r3), handle = rex::Low32(ctx.r4), path = rex::Low32(ctx.r5), buffer = rex::Low32(ctx.r8);
  const int64_t offset = int64_t(ctx.r6), size = int64_t(ctx.r7), capacity = int64_t(ctx.r9);
  if (NullLoader(ctx, base, l)) return;
  if (const uint64_t r = rex::CallGuest(ctx, base, addr::kSndBLoaderPrepareLocked, {l, 0, path, Signed(-1), handle});
      rex::Low32(r) != 0) {
    ctx.r3 = r;
    return;
  }
  if (TooLarge(ctx, base, size, capacity)) return;
  Issue(ctx, base, l, offset, size, buffer, capacity);
}

void SndBLoaderReadAgain(PPCContext& ctx, uint8_t* base) {
  const uint32_t l = rex::Low32(ctx.r3), buffer = rex::Low32(ctx.r6);
  const int64_t offset = int64_t(ctx.r4), size = int64_t(ctx.r5), capacity = int64_t(ctx.r7);
  if (NullLoader(ctx, base, l)) return;
  if (TooLarge(ctx, base, size, capacity)) return;
  Issue(ctx, base, l, offset, size, buffer, capacity);
}

void SndBLoaderPrepareLocked(PPCContext& ctx, uint8_t* base) {
  const uint32_t l = rex::Low32(ctx.r3);
  const uint64_t binder = ctx.r4, path = ctx.r5, id = ctx.r6, handle = ctx.r7;
  if (rex::CallGuestU32(ctx, base, addr::kSndBAtomicExchange, {l + ld::kBusy, 1}) == 1) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode, {0, addr::fs_text::kLoaderBusy, Signed(kBusy)});
    ctx.r3 = Signed(kBusy);
    return;
  }
  const uint64_t r = rex::CallGuest(ctx, base, addr::kSndBLoaderPrepare, {l, binder, path, id, handle});
  rex::CallGuest(ctx, base, addr::kSndBAtomicExchange, {l + ld::kBusy, 0});
  ctx.r3 = r;
}

void TakeLocation(uint8_t* base, uint32_t l, uint32_t location) {
  Set(base, l, ld::kHandle, rex::Load32(base, location + ld::kLocSource));
  Set64(base, l, ld::kBaseOffset, int64_t(rex::Load64(base, location + ld::kLocOffset)));
  Set64(base, l, ld::kStoredSize, int64_t(rex::Load64(base, location + ld::kLocStoredSize)));
  Set64(base, l, ld::kLocatedSize, int64_t(rex::Load64(base, location + ld::kLocSize)));
  Set(base, l, ld::kName, rex::Load32(base, location + ld::kLocPath));
  Set(base, l, ld::kHolderId, rex::Load32(base, location + ld::kLocHolderId));
  Set(base, l, ld::kOwnerWord, rex::Load32(base, location + ld::kLocOwnerWord));
  StoreByteAtomic(base, l + ld::kSharedHandle, Get(base, l, ld::kHandle) != 0 ? 1 : 0);
}

// Finds what to open through the binder; false when the load cannot go on.
bool Locate(PPCContext& ctx, uint8_t* base, uint32_t l, uint32_t binder, uint32_t path, int32_t id) {
  rex::GuestStackFrame frame(ctx, base, ld::kLocationSize + 16);
  const uint32_t location = frame.Local(), found = frame.Local(ld::kLocationSize),
                 status = frame.Local(ld::kLocationSize + 8);
  rex::FillGuest(base, location, 0, ld::kLocationSize + 16);
  if (path != 0) {
    if (id >= 0) {
      rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kLevelError, addr::fs_text::kLoaderBadLocate});
      return false;
    }
    rex::CallGuest(ctx, base, addr::kSndBBinderLocateForLoad,
                   {binder, path, location, Get(base, l, ld::kPathBuffer), Get(base, l, ld::kPathCapacity), found});
    rex::CallGuest(ctx, base, addr::kSndBBinderGetStatus, {binder, status});
    const bool empty_binder = rex::Load32(base, status) == 2 && rex::Load32(base, status + 4) == 0;
    if (rex::Load32(base, found) == 0) {
      if (!empty_binder) rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify1, {kLevelWarning, addr::fs_text::kLoaderNotBound, path});
      Set(base, l, ld::kName, Get(base, l, ld::kPathCopy));
    } else {
      TakeLocation(base, l, location);
    }
    return true;
  }
  if (id < 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kLevelError, addr::fs_text::kLoaderBadLocate});
    return false;
  }
  rex::CallGuest(ctx, base, addr::kSndBBinderLocateById, {binder, uint32_t(id) & 0xFFFF, location, found});
  if (rex::Load32(base, found) == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify1, {kLevelError, addr::fs_text::kLoaderIdNotFound, uint32_t(id)});
    return false;
  }
  TakeLocation(base, l, location);
  return true;
}

void SndBLoaderPrepare(PPCContext& ctx, uint8_t* base) {
  const uint32_t l = rex::Low32(ctx.r3), binder = rex::Low32(ctx.r4), path = rex::Low32(ctx.r5);
  const int32_t id = S(ctx.r6);
  uint32_t handle = rex::Low32(ctx.r7);
  if (Status(base, l) == ld::kLoading) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kLevelError, addr::fs_text::kLoaderLoading});
    ctx.r3 = Signed(-1);
    return;
  }
  if (handle == 0 && path != 0 &&
      rex::CallGuest(ctx, base, guest::kStrncmp, {path, addr::kMemoryPrefix, device::kMemoryPrefixLength}) == 0) {
    rex::GuestStackFrame frame(ctx, base, 4);
    const uint32_t memory = rex::CallGuestU32(ctx, base, addr::kSndBMemoryDevice);
    if (rex::CallGuest(ctx, base, addr::kSndBDeviceOpen, {memory, path, device::kModeOpenExisting, 0, frame.Local()}) != 0) {
      rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kLevelError, addr::fs_text::kLoaderMemoryOpen});
      ctx.r3 = Signed(kNoMemory);
      return;
    }
    handle = rex::Load32(base, frame.Local());
  }
  Set(base, l, ld::kBinder, binder);
  for (uint32_t field : {ld::kRequestServer, ld::kUnpackServer, ld::kDevice, ld::kHolderId, ld::kName, ld::kOwnerWord}) {
    Set(base, l, field, 0);
  }
  Set(base, l, ld::kServerIndex, uint32_t(-1));
  Set(base, l, ld::kPathCopy,
      rex::CallGuestU32(ctx, base, addr::kSndBCopyPathBackslash,
                        {Get(base, l, ld::kPathBuffer), Get(base, l, ld::kPathCapacity), path}));
  Set(base, l, ld::kId, uint32_t(id));
  Set64(base, l, ld::kLocatedSize, -1);
  Set64(base, l, ld::kStoredSize, -1);
  Set64(base, l, ld::kBaseOffset, 0);
  Set64(base, l, ld::kRangeOffset, 0);
  Set(base, l, ld::kHandle, handle);
  Set(base, l, ld::kReservedWord, 0);
  Set64(base, l, ld::kReservedFirst, 0);
  Set64(base, l, ld::kReservedSecond, -1);
  rex::CallGuest(ctx, base, addr::kSndBAtomicExchange, {l + ld::kStatus, ld::kIdle});
  StoreByteAtomic(base, l + ld::kCancelled, 0);
  StoreByteAtomic(base, l + ld::kSharedHandle, 0);
  auto fail = [&] {
    rex::CallGuest(ctx, base, addr::kSndBAtomicExchange, {l + ld::kStatus, ld::kFailed});
    ctx.r3 = Signed(-1);
  };
  if (binder == 0) {
    Set(base, l, ld::kName, Get(base, l, ld::kPathCopy));
  } else if (!Locate(ctx, base, l, binder, path, id)) {
    return fail();
  }
  const uint32_t name = Get(base, l, ld::kName);
  if (name == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kLevelError, addr::fs_text::kLoaderNoName});
    return fail();
  }
  rex::CallGuest(ctx, base, addr::kSndBDeviceResolve, {name, l + ld::kServerIndex, l + ld::kDevice});
  const int32_t index = int32_t(Get(base, l, ld::kServerIndex));
  if (index < 0 || index >= int32_t(fs_servers::kRequestCount)) return fail();
  Set(base, l, ld::kRequestServer, rex::CallGuestU32(ctx, base, addr::kSndBRequestServerGet, {uint32_t(index)}));
  Set(base, l, ld::kUnpackServer, rex::CallGuestU32(ctx, base, addr::kSndBUnpackServerGet, {0}));
  ctx.r3 = 0;
}

// (loader, 64-bit offset, size, buffer, capacity)
void SndBLoaderIssue(PPCContext& ctx, uint8_t* base) {
  const uint32_t l = rex::Low32(ctx.r3);
  const uint64_t offset = ctx.r4, size = ctx.r5, buffer = ctx.r6, capacity = ctx.r7;
  if (rex::CallGuestU32(ctx, base, addr::kSndBAtomicExchange, {l + ld::kBusy, 1}) == 1) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode, {0, addr::fs_text::kLoaderBusy, Signed(kBusy)});
    ctx.r3 = Signed(kBusy);
    return;
  }
  Set(base, l, ld::kActiveCallback, Get(base, l, ld::kCallback));
  Set(base, l, ld::kActiveArg, Get(base, l, ld::kCallbackArg));
  const bool was_loading = Status(base, l) == ld::kLoading;
  const uint64_t r = rex::CallGuest(ctx, base, addr::kSndBLoaderBegin, {l, offset, size, buffer, capacity});
  const int32_t status = Status(base, l);
  // Once the busy word is clear another thread may issue the next load, which sets a callback of
  // its own: this load's callback is read before.
  const uint32_t callback = Get(base, l, ld::kActiveCallback), arg = Get(base, l, ld::kActiveArg);
  rex::CallGuest(ctx, base, addr::kSndBAtomicExchange, {l + ld::kBusy, 0});
  if (!was_loading) {
    if (status == ld::kLoading) {
      rex::CallGuest(ctx, base, addr::kSndBFsSubmit, {Get(base, l, ld::kRequestServer), l + ld::kElement});
    } else if (callback != 0) {
      StoreByteAtomic(base, l + ld::kInCallback, 1);
      rex::CallGuest(ctx, base, callback, {arg, l});
      StoreByteAtomic(base, l + ld::kInCallback, 0);
    }
  }
  ctx.r3 = r;
}

void SndBLoaderBegin(PPCContext& ctx, uint8_t* base) {
  const uint32_t l = rex::Low32(ctx.r3), buffer = rex::Low32(ctx.r6);
  const int64_t offset = int64_t(ctx.r4);
  int32_t size = S(ctx.r5);
  const int32_t capacity = S(ctx.r7);
  auto refuse = [&](uint32_t message) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kLevelError, message});
    rex::CallGuest(ctx, base, addr::kSndBAtomicExchange, {l + ld::kStatus, ld::kFailed});
    ctx.r3 = Signed(-1);
  };
  if (Status(base, l) == ld::kLoading) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kLevelError, addr::fs_text::kLoaderLoading});
    ctx.r3 = Signed(-1);
    return;
  }
  if (size < 0 || capacity < 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::fs_text::kLoaderArgument, Signed(kArgument)});
    ctx.r3 = Signed(-1);
    return;
  }
  const int64_t stored = Get64(base, l, ld::kStoredSize), located = Get64(base, l, ld::kLocatedSize);
  uint32_t unpack = 0, scratch = 0;
  if (stored != located) {
    if (offset != 0) return refuse(addr::fs_text::kLoaderPackedOffset);
    if (size != 0 && size < located) return refuse(addr::fs_text::kLoaderPackedSize);
    if (capacity != 0 && capacity < located) return refuse(addr::fs_text::kLoaderPackedCapacity);
    if (size != 0 && capacity != 0) {
      unpack = 1;
      scratch = rex::CallGuestU32(ctx, base, addr::kSndBUnpackScratchGet, {0});
    }
  }
  if (Get(base, l, ld::kRequestServer) == 0 || (unpack != 0 && Get(base, l, ld::kUnpackServer) == 0)) {
    return refuse(addr::fs_text::kLoaderNoServer);
  }
  // A range that starts past the stored end reads nothing rather than a negative count.
  if (LoadByteAtomic(base, l + ld::kKeepRange) == 0 && stored >= 0 && offset + size > stored) {
    size = offset >= stored ? 0 : int32_t(stored - offset);
  }
  rex::CallGuest(ctx, base, addr::kSndBAtomicExchange, {l + ld::kStatus, ld::kIdle});
  StoreByteAtomic(base, l + ld::kCancelled, 0);
  const uint8_t close_at_end = LoadByteAtomic(base, l + ld::kCloseAtEnd);
  const uint8_t close = LoadByteAtomic(base, l + ld::kSharedHandle) != 0 ? 0 : close_at_end;
  Set64(base, l, ld::kRangeOffset, offset);
  const int64_t base_offset = Get64(base, l, ld::kBaseOffset);
  const uint32_t event = size > 0 ? ld::kHookRead : close_at_end != 0 ? ld::kHookCloseOnly : ld::kHookOpenOnly;
  CallAccessHook(ctx, base, l, event, offset, uint32_t(size), Get(base, l, ld::kName), base_offset + offset);
  const uint32_t t = Transfer(base, l);
  const int32_t r = S(rex::CallGuestWithStack(
      ctx, base, addr::kSndBLoadTransferStart,
      {t, Get(base, l, ld::kDevice), Get(base, l, ld::kHandle), close, 0, Get(base, l, ld::kOwnerWord), unpack, scratch,
       Get(base, l, ld::kName), LoadByteAtomic(base, l + ld::kCheckExists), Signed(base_offset + offset),
       uint32_t(size), buffer, uint32_t(capacity)}));
  if (r != 0) {
    rex::CallGuest(ctx, base, addr::kSndBAtomicExchange, {l + ld::kStatus, ld::kFailed});
    ctx.r3 = Signed(-1);
    return;
  }
  if (S(rex::CallGuest(ctx, base, sound_b_processing::addr::kSndBField12, {t})) == lt::kComplete) {
    Set(base, l, ld::kHandle, rex::CallGuestU32(ctx, base, addr::kSndBInfoField4, {t}));
    rex::CallGuest(ctx, base, addr::kSndBAtomicExchange, {l + ld::kStatus, ld::kComplete});
  } else {
    rex::CallGuest(ctx, base, addr::kSndBQueueElementInit,
                   {l + ld::kElement, Get(base, l, ld::kPriority), addr::kSndBLoaderStep, l});
    rex::CallGuest(ctx, base, addr::kSndBAtomicExchange, {l + ld::kStatus, ld::kLoading});
  }
  ctx.r3 = 0;
}

void SndBLoaderStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t l = rex::Low32(ctx.r3);
  if (Status(base, l) != ld::kLoading) {
    ctx.r3 = 2;
    return;
  }
  if (rex::CallGuestU32(ctx, base, addr::kSndBAtomicExchange, {l + ld::kStepWord, 1}) == 1) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBSleep, {ld::kStepBusySleepMs});
    ctx.r3 = 0;
    return;
  }
  const uint32_t t = Transfer(base, l);
  rex::CallGuest(ctx, base, addr::kSndBLoadTransferStep, {t});
  const int32_t state = S(rex::CallGuest(ctx, base, sound_b_processing::addr::kSndBField12, {t}));
  int32_t status = ld::kLoading;
  uint32_t result = 2;
  bool move = false, retry = false;
  auto take_handle = [&] { Set(base, l, ld::kHandle, rex::CallGuestU32(ctx, base, addr::kSndBInfoField4, {t})); };
  switch (state) {
    case lt::kOpening:
    case lt::kClosing: result = 0; break;
    case lt::kReading: result = rex::CallGuest(ctx, base, addr::kSndBInfoField16, {t}) != 0 ? 1 : 0; break;
    case lt::kStage4Pending:
    case lt::kUnpacking: move = true; break;
    case lt::kComplete:
      status = ld::kComplete;
      take_handle();
      break;
    case lt::kIdle:
      status = ld::kIdle;
      take_handle();
      break;
    default:
      if (state != lt::kFailed)
        rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kLevelError, addr::fs_text::kLoaderBadState});
      retry = rex::CallGuest(ctx, base, addr::kSndBLoaderRetry, {l}) == 1;
      if (!retry) {
        status = ld::kFailed;
        take_handle();
      }
      break;
  }
  // A load that ends here may be followed at once by the next one, issued on another thread as soon
  // as the status is out, with a callback of its own: this load's callback is read before.
  const uint32_t callback = Get(base, l, ld::kActiveCallback), arg = Get(base, l, ld::kActiveArg);
  rex::CallGuest(ctx, base, addr::kSndBAtomicExchange, {l + ld::kStatus, uint32_t(status)});
  if (move) {
    rex::CallGuest(ctx, base, addr::kSndBFsSubmit, {Get(base, l, ld::kUnpackServer), l + ld::kElement});
  } else if (retry) {
    rex::CallGuest(ctx, base, addr::kSndBFsSubmit, {Get(base, l, ld::kRequestServer), l + ld::kElement});
  } else if (status != ld::kLoading && callback != 0) {
    StoreByteAtomic(base, l + ld::kInCallback, 1);
    rex::CallGuest(ctx, base, callback, {arg, l});
    StoreByteAtomic(base, l + ld::kInCallback, 0);
  }
  rex::CallGuest(ctx, base, addr::kSndBAtomicExchange, {l + ld::kStepWord, 0});
  ctx.r3 = result;
}

// A failed open or read starts the whole range again when the device answered busy (or when the
// switches ask for every failure to be retried).
void SndBLoaderRetry(PPCContext& ctx, uint8_t* base) {
  const uint32_t l = rex::Low32(ctx.r3), t = Transfer(base, l);
  rex::GuestStackFrame frame(ctx, base, 8);
  rex::CallGuest(ctx, base, addr::kSndBLoadTransferGetError, {t, frame.Local(0), frame.Local(4)});
  const int32_t kind = int32_t(rex::Load32(base, frame.Local(0))), code = int32_t(rex::Load32(base, frame.Local(4)));
  const bool busy = code == lt::kDeviceBusy;
  const bool again = (kind == lt::kOpenFailed && (rex::Load32(base, addr::kSndBLoaderRetryOpenSwitch) != 0 || busy)) ||
                     (kind == lt::kReadFailedKind && (rex::Load32(base, addr::kSndBLoaderRetryReadSwitch) != 0 || busy));
  if (!again) {
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, addr::kSndBLoadTransferRestart,
                 {t, Get(base, l, ld::kName), Get(base, l, ld::kHandle),
                  Signed(Get64(base, l, ld::kBaseOffset) + Get64(base, l, ld::kRangeOffset))});
  rex::CallGuest(ctx, base, audio_b_base::addr::kSndBSleep, {rex::Load32(base, addr::kSndBFsRetryDelay)});
  ctx.r3 = 1;
}

// (loader, transfer, event, name, 64-bit position, count): transfer events 1-6 reach the hook as 4-9.
void SndBLoaderObserve(PPCContext& ctx, uint8_t* base) {
  const uint32_t l = rex::Low32(ctx.r3), event = rex::Low32(ctx.r5), name = rex::Low32(ctx.r6), count = rex::Low32(ctx.r8);
  const int64_t position = int64_t(ctx.r7);
  const bool known = event >= lt::kBeforeOpen && event <= lt::kAfterClose;
  const bool read = event == lt::kBeforeRead || event == lt::kAfterRead;
  CallAccessHook(ctx, base, l, known ? event + ld::kHookTransferBase : 0,
                 read ? position - Get64(base, l, ld::kBaseOffset) : 0, count, name, position);
  ctx.r3 = 0;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBLoaderRead, SndBLoaderRead)
REX_GUEST_FUNCTION(addr::kSndBLoaderReadWithHandle, SndBLoaderReadWithHandle)
REX_GUEST_FUNCTION(addr::kSndBLoaderReadAgain, SndBLoaderReadAgain)
REX_GUEST_FUNCTION(addr::kSndBLoaderPrepareLocked, SndBLoaderPrepareLocked)
REX_GUEST_FUNCTION(addr::kSndBLoaderPrepare, SndBLoaderPrepare)
REX_GUEST_FUNCTION(addr::kSndBLoaderIssue, SndBLoaderIssue)
REX_GUEST_FUNCTION(addr::kSndBLoaderBegin, SndBLoaderBegin)
REX_GUEST_FUNCTION(addr::kSndBLoaderStep, SndBLoaderStep)
REX_GUEST_FUNCTION(addr::kSndBLoaderRetry, SndBLoaderRetry)
REX_GUEST_FUNCTION(addr::kSndBLoaderObserve, SndBLoaderObserve)

}  // namespace game::audio_b_files
