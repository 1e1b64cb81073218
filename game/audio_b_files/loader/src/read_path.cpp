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

// In these helpers l is the loader's guest address and field a byte offset inside its record; base
// turns the sum into host memory.
uint32_t Get(const uint8_t* base, uint32_t l, uint32_t field) { return rex::Load32(base, l + field); }
void Set(uint8_t* base, uint32_t l, uint32_t field, uint32_t value) { rex::Store32(base, l + field, value); }
int64_t Get64(const uint8_t* base, uint32_t l, uint32_t field) { return int64_t(rex::Load64(base, l + field)); }
void Set64(uint8_t* base, uint32_t l, uint32_t field, int64_t value) { rex::Store64(base, l + field, uint64_t(value)); }
// Read as an atomic because the status changes through an atomic exchange on server threads while
// callers look at it.
int32_t Status(uint8_t* base, uint32_t l) { return int32_t(LoadWordAtomic(base, l + loader::kStatus)); }
uint32_t Transfer(const uint8_t* base, uint32_t l) { return Get(base, l, loader::kTransferAddress); }

// function(user, priority, event, id, path copy, file offset, count, name | opened-file offset,
// binder, server index)
void CallAccessHook(PPCContext& ctx, uint8_t* base, uint32_t l, uint32_t event, int64_t file_offset, uint32_t count,
                    uint32_t name, int64_t opened_offset) {
  // The hook's function address sits in the first word and its user argument in the word after it;
  // a zero function means no hook is set and nothing is reported.
  const uint32_t hook = rex::Load32(base, addr::kSndBFsAccessHook);
  if (hook == 0) return;
  rex::CallGuestWithStack(ctx, base, hook,
                          {rex::Load32(base, addr::kSndBFsAccessHook + 4), Get(base, l, loader::kPriority), event,
                           Get(base, l, loader::kId), Get(base, l, loader::kPathCopy), Signed(file_offset), count, name,
                           Signed(opened_offset), Get(base, l, loader::kBinder), Get(base, l, loader::kServerIndex)});
}

// Issue cuts size and capacity down to 32 bits, so they are compared here while still 64 bits
// wide. A true answer means r3 already holds the error and the caller only has to return. Negative
// values pass this test and are left to the checks in Begin.
bool TooLarge(PPCContext& ctx, uint8_t* base, int64_t size, int64_t capacity) {
  if (size <= int64_t(loader::kMaxRange) && capacity <= int64_t(loader::kMaxRange)) return false;
  rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kLevelError, addr::fs_text::kLoaderTooLarge});
  ctx.r3 = Signed(kArgument);
  return true;
}

// Same contract as TooLarge: true means the error is reported and r3 is set.
bool NullLoader(PPCContext& ctx, uint8_t* base, uint32_t l) {
  if (l != 0) return false;
  rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                 {0, addr::fs_text::kLoaderArgument, Signed(kArgument)});
  ctx.r3 = Signed(kArgument);
  return true;
}

// The narrowing of size and capacity loses nothing for non-negative values that went through
// TooLarge first, so that call has to come before this one.
void Issue(PPCContext& ctx, uint8_t* base, uint32_t l, int64_t offset, int64_t size, uint32_t buffer, int64_t capacity) {
  ctx.r3 = rex::CallGuest(ctx, base, addr::kSndBLoaderIssue,
                          {l, Signed(offset), uint32_t(size), buffer, uint32_t(capacity)});
}

// Prepares with id -1 and no handle, so the file is found by path, through the binder when one is
// given.
void SndBLoaderRead(PPCContext& ctx, uint8_t* base) {
  const uint32_t l = rex::Low32(ctx.r3), binder = rex::Low32(ctx.r4), path = rex::Low32(ctx.r5), buffer = rex::Low32(ctx.r8);
  const int64_t offset = int64_t(ctx.r6), size = int64_t(ctx.r7), capacity = int64_t(ctx.r9);
  if (l == 0 || offset < 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode,
                   {0, addr::fs_text::kLoaderArgument, Signed(kArgument)});
    ctx.r3 = Signed(kArgument);
    return;
  }
  // The prepare takes and frees the busy word by itself, and the issue takes it again, so the
  // loader is not locked between the two. Any nonzero low word ends the read and is handed on as
  // the result.
  if (const uint64_t r = rex::CallGuest(ctx, base, addr::kSndBLoaderPrepareLocked, {l, binder, path, Signed(-1), 0});
      rex::Low32(r) != 0) {
    ctx.r3 = r;
    return;
  }
  // The range is checked after the prepare, so a refusal here leaves the loader prepared for the
  // file but with no load started.
  if (TooLarge(ctx, base, size, capacity)) return;
  Issue(ctx, base, l, offset, size, buffer, capacity);
}

// With binder 0 the prepare does no lookup: base offset stays 0 and both sizes stay -1, so the
// range is taken as given, without clamping or unpacking. The path still matters, because it
// becomes the name, and a load without a name is refused.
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

// No prepare here: device, name, handle, base offset and sizes are those the last prepare or load
// left in the loader. If that prepare failed, the request server is 0 and Begin refuses the load.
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
  // The busy word works as a lock that is tried once: an old value of 1 means another call holds
  // it, and this one answers busy instead of waiting.
  if (rex::CallGuestU32(ctx, base, addr::kSndBAtomicExchange, {l + loader::kBusy, 1}) == 1) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode, {0, addr::fs_text::kLoaderBusy, Signed(kBusy)});
    ctx.r3 = Signed(kBusy);
    return;
  }
  const uint64_t r = rex::CallGuest(ctx, base, addr::kSndBLoaderPrepare, {l, binder, path, id, handle});
  // Freed whatever the prepare answered, since a word left at 1 would make later prepares and
  // issues answer busy.
  rex::CallGuest(ctx, base, addr::kSndBAtomicExchange, {l + loader::kBusy, 0});
  ctx.r3 = r;
}

// Copies what the binder found over the defaults set by the prepare. The stored size is the byte
// count in the opened file and the located size the full one; Begin takes a difference between
// them as the sign of a packed file.
void TakeLocation(uint8_t* base, uint32_t l, uint32_t location) {
  Set(base, l, loader::kHandle, rex::Load32(base, location + loader::kLocSource));
  Set64(base, l, loader::kBaseOffset, int64_t(rex::Load64(base, location + loader::kLocOffset)));
  Set64(base, l, loader::kStoredSize, int64_t(rex::Load64(base, location + loader::kLocStoredSize)));
  Set64(base, l, loader::kLocatedSize, int64_t(rex::Load64(base, location + loader::kLocSize)));
  Set(base, l, loader::kName, rex::Load32(base, location + loader::kLocPath));
  Set(base, l, loader::kHolderId, rex::Load32(base, location + loader::kLocHolderId));
  Set(base, l, loader::kOwnerWord, rex::Load32(base, location + loader::kLocOwnerWord));
  // A handle that came with the location belongs to the binder's side, so this flag makes Begin
  // pass a close option of 0 and the file stays open after the load.
  StoreByteAtomic(base, l + loader::kSharedHandle, Get(base, l, loader::kHandle) != 0 ? 1 : 0);
}

// Finds what to open through the binder; false when the load cannot go on.
bool Locate(PPCContext& ctx, uint8_t* base, uint32_t l, uint32_t binder, uint32_t path, int32_t id) {
  // One frame holds three things: the location record, the found word right after it, and eight
  // bytes further the two status words, which makes 16 bytes beyond the record.
  rex::GuestStackFrame frame(ctx, base, loader::kLocationSize + 16);
  const uint32_t location = frame.Local(), found = frame.Local(loader::kLocationSize),
                 status = frame.Local(loader::kLocationSize + 8);
  // Zeroing the frame makes found read as 0 if the lookup writes nothing there.
  rex::FillGuest(base, location, 0, loader::kLocationSize + 16);
  if (path != 0) {
    // Path and id exclude each other: a path needs a negative id, and a missing path needs an id
    // of 0 or more. Both wrong pairings fail the load.
    if (id >= 0) {
      rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kLevelError, addr::fs_text::kLoaderBadLocate});
      return false;
    }
    rex::CallGuest(ctx, base, addr::kSndBBinderLocateForLoad,
                   {binder, path, location, Get(base, l, loader::kPathBuffer), Get(base, l, loader::kPathCapacity), found});
    rex::CallGuest(ctx, base, addr::kSndBBinderGetStatus, {binder, status});
    // This pair of status values is treated as an empty binder, for which the warning about an
    // unbound path is left out.
    const bool empty_binder = rex::Load32(base, status) == 2 && rex::Load32(base, status + 4) == 0;
    if (rex::Load32(base, found) == 0) {
      if (!empty_binder) rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify1, {kLevelWarning, addr::fs_text::kLoaderNotBound, path});
      // A path the binder does not know is no failure: the file is opened directly under the
      // copied path, with base offset 0 and unknown sizes.
      Set(base, l, loader::kName, Get(base, l, loader::kPathCopy));
    } else {
      TakeLocation(base, l, location);
    }
    return true;
  }
  if (id < 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kLevelError, addr::fs_text::kLoaderBadLocate});
    return false;
  }
  // The lookup sees only the low 16 bits, so id 0x10005 asks for entry 5, while the message below
  // shows the whole id.
  rex::CallGuest(ctx, base, addr::kSndBBinderLocateById, {binder, uint32_t(id) & 0xFFFF, location, found});
  // Unlike a path, an id gives no name to fall back on, so a miss ends the load.
  if (rex::Load32(base, found) == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify1, {kLevelError, addr::fs_text::kLoaderIdNotFound, uint32_t(id)});
    return false;
  }
  TakeLocation(base, l, location);
  return true;
}

// Runs with the busy word held by SndBLoaderPrepareLocked. Resets the loader, finds name, handle
// and offsets, then resolves the device and the servers.
void SndBLoaderPrepare(PPCContext& ctx, uint8_t* base) {
  const uint32_t l = rex::Low32(ctx.r3), binder = rex::Low32(ctx.r4), path = rex::Low32(ctx.r5);
  const int32_t id = S(ctx.r6);
  uint32_t handle = rex::Low32(ctx.r7);
  // The fields below are in use by the server threads during a load, so a loading loader is turned
  // away untouched and its status is not set to failed.
  if (Status(base, l) == loader::kLoading) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kLevelError, addr::fs_text::kLoaderLoading});
    ctx.r3 = Signed(-1);
    return;
  }
  // A path with the memory prefix is opened here and not by the transfer; the handle it yields
  // makes the transfer skip its own open. This happens before any loader field changes, so a
  // failed open leaves the loader as it was. The null test keeps strncmp from reading address 0.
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
  Set(base, l, loader::kBinder, binder);
  // The servers are cleared first and filled in last, so a prepare that fails midway leaves a
  // request server of 0 and a later issue cannot run with the previous file's server.
  for (uint32_t field : {loader::kRequestServer, loader::kUnpackServer, loader::kDevice, loader::kHolderId, loader::kName, loader::kOwnerWord}) {
    Set(base, l, field, 0);
  }
  // An index of -1 lies outside the accepted range, so the load fails below if the resolve does
  // not write one.
  Set(base, l, loader::kServerIndex, uint32_t(-1));
  Set(base, l, loader::kPathCopy,
      rex::CallGuestU32(ctx, base, addr::kSndBCopyPathBackslash,
                        {Get(base, l, loader::kPathBuffer), Get(base, l, loader::kPathCapacity), path}));
  Set(base, l, loader::kId, uint32_t(id));
  // Two equal sizes of -1 mean unknown: Begin sees no packed file, as they do not differ, and does
  // not clamp the range, as the stored size is negative.
  Set64(base, l, loader::kLocatedSize, -1);
  Set64(base, l, loader::kStoredSize, -1);
  Set64(base, l, loader::kBaseOffset, 0);
  Set64(base, l, loader::kRangeOffset, 0);
  Set(base, l, loader::kHandle, handle);
  Set(base, l, loader::kReservedWord, 0);
  Set64(base, l, loader::kReservedFirst, 0);
  Set64(base, l, loader::kReservedSecond, -1);
  rex::CallGuest(ctx, base, addr::kSndBAtomicExchange, {l + loader::kStatus, loader::kIdle});
  StoreByteAtomic(base, l + loader::kCancelled, 0);
  StoreByteAtomic(base, l + loader::kSharedHandle, 0);
  // Used once the reset is done; the returns above it leave the old status in place.
  auto fail = [&] {
    rex::CallGuest(ctx, base, addr::kSndBAtomicExchange, {l + loader::kStatus, loader::kFailed});
    ctx.r3 = Signed(-1);
  };
  if (binder == 0) {
    Set(base, l, loader::kName, Get(base, l, loader::kPathCopy));
  } else if (!Locate(ctx, base, l, binder, path, id)) {
    return fail();
  }
  const uint32_t name = Get(base, l, loader::kName);
  // The name is what the device resolve and the transfer's open work from, so nothing can go on
  // without one.
  if (name == 0) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kLevelError, addr::fs_text::kLoaderNoName});
    return fail();
  }
  // The resolve writes the server index and the device straight into the loader's fields.
  rex::CallGuest(ctx, base, addr::kSndBDeviceResolve, {name, l + loader::kServerIndex, l + loader::kDevice});
  const int32_t index = int32_t(Get(base, l, loader::kServerIndex));
  // The index picks a request server, so it has to lie in 0 to kRequestCount - 1 before it is
  // used.
  if (index < 0 || index >= int32_t(fs_servers::kRequestCount)) return fail();
  Set(base, l, loader::kRequestServer, rex::CallGuestU32(ctx, base, addr::kSndBRequestServerGet, {uint32_t(index)}));
  // The request server depends on the device, but the unpack server is number 0 for every loader.
  Set(base, l, loader::kUnpackServer, rex::CallGuestU32(ctx, base, addr::kSndBUnpackServerGet, {0}));
  ctx.r3 = 0;
}

// (loader, 64-bit offset, size, buffer, capacity)
void SndBLoaderIssue(PPCContext& ctx, uint8_t* base) {
  const uint32_t l = rex::Low32(ctx.r3);
  const uint64_t offset = ctx.r4, size = ctx.r5, buffer = ctx.r6, capacity = ctx.r7;
  // Covers the whole of Begin, so two threads cannot set up the same loader together.
  if (rex::CallGuestU32(ctx, base, addr::kSndBAtomicExchange, {l + loader::kBusy, 1}) == 1) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBReportCode, {0, addr::fs_text::kLoaderBusy, Signed(kBusy)});
    ctx.r3 = Signed(kBusy);
    return;
  }
  // The load works with its own copy, so a callback set on the loader while it runs takes effect
  // with the next issue.
  Set(base, l, loader::kActiveCallback, Get(base, l, loader::kCallback));
  Set(base, l, loader::kActiveArg, Get(base, l, loader::kCallbackArg));
  // Begin refuses a loader that is already loading and leaves its status alone, so the status
  // afterwards would look like a fresh load. Without this earlier look the same queue element
  // would be submitted twice.
  const bool was_loading = Status(base, l) == loader::kLoading;
  const uint64_t r = rex::CallGuest(ctx, base, addr::kSndBLoaderBegin, {l, offset, size, buffer, capacity});
  const int32_t status = Status(base, l);
  // Once the busy word is clear another thread may issue the next load, which sets a callback of
  // its own: this load's callback is read before.
  const uint32_t callback = Get(base, l, loader::kActiveCallback), arg = Get(base, l, loader::kActiveArg);
  rex::CallGuest(ctx, base, addr::kSndBAtomicExchange, {l + loader::kBusy, 0});
  if (!was_loading) {
    // The element was filled in by Begin; from the submit on, the server's thread may step the
    // loader.
    if (status == loader::kLoading) {
      rex::CallGuest(ctx, base, addr::kSndBFsSubmit, {Get(base, l, loader::kRequestServer), l + loader::kElement});
    } else if (callback != 0) {
      // A load that completed or failed inside Begin never reaches a server, so its callback runs
      // here, on the caller's thread and before the issue returns. The byte marks the loader for
      // as long as the callback runs.
      StoreByteAtomic(base, l + loader::kInCallback, 1);
      rex::CallGuest(ctx, base, callback, {arg, l});
      StoreByteAtomic(base, l + loader::kInCallback, 0);
    }
  }
  ctx.r3 = r;
}

// Checks the range against the located file, starts the transfer and sets the first status.
// Submitting the element and calling the callback are left to SndBLoaderIssue.
void SndBLoaderBegin(PPCContext& ctx, uint8_t* base) {
  const uint32_t l = rex::Low32(ctx.r3), buffer = rex::Low32(ctx.r6);
  const int64_t offset = int64_t(ctx.r4);
  int32_t size = S(ctx.r5);
  const int32_t capacity = S(ctx.r7);
  auto refuse = [&](uint32_t message) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kLevelError, message});
    rex::CallGuest(ctx, base, addr::kSndBAtomicExchange, {l + loader::kStatus, loader::kFailed});
    ctx.r3 = Signed(-1);
  };
  if (Status(base, l) == loader::kLoading) {
    // Not done through refuse, which would mark the running load as failed.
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
  const int64_t stored = Get64(base, l, loader::kStoredSize), located = Get64(base, l, loader::kLocatedSize);
  uint32_t unpack = 0, scratch = 0;
  // A packed file can only be read whole. With 600 bytes stored and 1000 located, the offset must
  // be 0, and size and capacity, when not zero, at least 1000.
  if (stored != located) {
    if (offset != 0) return refuse(addr::fs_text::kLoaderPackedOffset);
    if (size != 0 && size < located) return refuse(addr::fs_text::kLoaderPackedSize);
    if (capacity != 0 && capacity < located) return refuse(addr::fs_text::kLoaderPackedCapacity);
    // With size or capacity 0 nothing arrives to be expanded, so such a request only opens or
    // closes the file.
    if (size != 0 && capacity != 0) {
      unpack = 1;
      scratch = rex::CallGuestU32(ctx, base, addr::kSndBUnpackScratchGet, {0});
    }
  }
  // The unpack server is required only when this load will be handed to it.
  if (Get(base, l, loader::kRequestServer) == 0 || (unpack != 0 && Get(base, l, loader::kUnpackServer) == 0)) {
    return refuse(addr::fs_text::kLoaderNoServer);
  }
  // A range that starts past the stored end reads nothing rather than a negative count.
  if (LoadByteAtomic(base, l + loader::kKeepRange) == 0 && stored >= 0 && offset + size > stored) {
    // With 1000 bytes stored, offset 900 and size 200 leave 100. For the packed file of 600 bytes
    // a size of 1000 becomes 600, the count to read, while the capacity keeps room for the
    // expanded 1000.
    size = offset >= stored ? 0 : int32_t(stored - offset);
  }
  rex::CallGuest(ctx, base, addr::kSndBAtomicExchange, {l + loader::kStatus, loader::kIdle});
  StoreByteAtomic(base, l + loader::kCancelled, 0);
  const uint8_t close_at_end = LoadByteAtomic(base, l + loader::kCloseAtEnd);
  // A shared handle is never closed by the transfer, whatever the loader's own option says; the
  // option itself still chooses the event reported below.
  const uint8_t close = LoadByteAtomic(base, l + loader::kSharedHandle) != 0 ? 0 : close_at_end;
  Set64(base, l, loader::kRangeOffset, offset);
  const int64_t base_offset = Get64(base, l, loader::kBaseOffset);
  // Chosen after the clamp, so a range that starts past the stored end is reported as an open or a
  // close, not as a read.
  const uint32_t event = size > 0 ? loader::kHookRead : close_at_end != 0 ? loader::kHookCloseOnly : loader::kHookOpenOnly;
  // The hook gets both offsets: with base offset 4096 and offset 100 it sees 100 in the file and
  // 4196 in the opened file.
  CallAccessHook(ctx, base, l, event, offset, uint32_t(size), Get(base, l, loader::kName), base_offset + offset);
  const uint32_t t = Transfer(base, l);
  // The fifth argument, the stage-4 option, is fixed at 0, so after closing, a loader's transfer
  // goes to unpacking or straight to complete.
  const int32_t r = S(rex::CallGuestWithStack(
      ctx, base, addr::kSndBLoadTransferStart,
      {t, Get(base, l, loader::kDevice), Get(base, l, loader::kHandle), close, 0, Get(base, l, loader::kOwnerWord), unpack, scratch,
       Get(base, l, loader::kName), LoadByteAtomic(base, l + loader::kCheckExists), Signed(base_offset + offset),
       uint32_t(size), buffer, uint32_t(capacity)}));
  if (r != 0) {
    rex::CallGuest(ctx, base, addr::kSndBAtomicExchange, {l + loader::kStatus, loader::kFailed});
    ctx.r3 = Signed(-1);
    return;
  }
  // With nothing to read the transfer can be complete as soon as it starts. The handle is taken
  // back because it is 0 if the start closed the file.
  if (S(rex::CallGuest(ctx, base, sound_b_processing::addr::kSndBField12, {t})) == load_transfer::kComplete) {
    Set(base, l, loader::kHandle, rex::CallGuestU32(ctx, base, addr::kSndBInfoField4, {t}));
    rex::CallGuest(ctx, base, addr::kSndBAtomicExchange, {l + loader::kStatus, loader::kComplete});
  } else {
    // The element names the step function and the loader for the server. It is filled in before
    // the status says loading, as Issue submits it on seeing that status.
    rex::CallGuest(ctx, base, addr::kSndBQueueElementInit,
                   {l + loader::kElement, Get(base, l, loader::kPriority), addr::kSndBLoaderStep, l});
    rex::CallGuest(ctx, base, addr::kSndBAtomicExchange, {l + loader::kStatus, loader::kLoading});
  }
  ctx.r3 = 0;
}

// Called by the request server and, for a packed file, by the unpack server. Answers 2 when the
// load has ended or was submitted anew, and 0 or 1 while it stays where it is.
void SndBLoaderStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t l = rex::Low32(ctx.r3);
  if (Status(base, l) != loader::kLoading) {
    ctx.r3 = 2;
    return;
  }
  // Lets one thread step the loader at a time. The element can be submitted to another server
  // before this step has ended; that server then finds the word at 1, sleeps briefly and answers
  // 0.
  if (rex::CallGuestU32(ctx, base, addr::kSndBAtomicExchange, {l + loader::kStepWord, 1}) == 1) {
    rex::CallGuest(ctx, base, audio_b_base::addr::kSndBSleep, {loader::kStepBusySleepMs});
    ctx.r3 = 0;
    return;
  }
  const uint32_t t = Transfer(base, l);
  rex::CallGuest(ctx, base, addr::kSndBLoadTransferStep, {t});
  const int32_t state = S(rex::CallGuest(ctx, base, sound_b_processing::addr::kSndBField12, {t}));
  int32_t status = loader::kLoading;
  uint32_t result = 2;
  bool move = false, retry = false;
  // The transfer may have opened or closed the file, so its handle replaces the loader's; a file
  // left open is then reused by SndBLoaderReadAgain.
  auto take_handle = [&] { Set(base, l, loader::kHandle, rex::CallGuestU32(ctx, base, addr::kSndBInfoField4, {t})); };
  switch (state) {
    case load_transfer::kOpening:
    case load_transfer::kClosing: result = 0; break;
    case load_transfer::kReading: result = rex::CallGuest(ctx, base, addr::kSndBInfoField16, {t}) != 0 ? 1 : 0; break;
    case load_transfer::kStage4Pending:
    // The status stays loading during the move, so callers see one load from the first read to the
    // unpacked data.
    case load_transfer::kUnpacking: move = true; break;
    case load_transfer::kComplete:
      status = loader::kComplete;
      take_handle();
      break;
    // An idle transfer after a step is one whose cancellation has been carried out; the loader
    // becomes idle too and its callback is still called.
    case load_transfer::kIdle:
      status = loader::kIdle;
      take_handle();
      break;
    default:
      if (state != load_transfer::kFailed)
        rex::CallGuest(ctx, base, audio_b_base::addr::kSndBNotify0, {kLevelError, addr::fs_text::kLoaderBadState});
      // A successful retry has already put the transfer back to opening, so the status stays
      // loading and the handle is not taken.
      retry = rex::CallGuest(ctx, base, addr::kSndBLoaderRetry, {l}) == 1;
      if (!retry) {
        status = loader::kFailed;
        take_handle();
      }
      break;
  }
  // A load that ends here may be followed at once by the next one, issued on another thread as soon
  // as the status is out, with a callback of its own: this load's callback is read before.
  const uint32_t callback = Get(base, l, loader::kActiveCallback), arg = Get(base, l, loader::kActiveArg);
  // Published after the handle is stored, so a thread that sees the load ended also finds the
  // handle it ended with.
  rex::CallGuest(ctx, base, addr::kSndBAtomicExchange, {l + loader::kStatus, uint32_t(status)});
  if (move) {
    rex::CallGuest(ctx, base, addr::kSndBFsSubmit, {Get(base, l, loader::kUnpackServer), l + loader::kElement});
  } else if (retry) {
    rex::CallGuest(ctx, base, addr::kSndBFsSubmit, {Get(base, l, loader::kRequestServer), l + loader::kElement});
  } else if (status != loader::kLoading && callback != 0) {
    // The step word is still held here. If the callback issues the next load on this loader, a
    // server that picks it up waits in short sleeps until this step is over.
    StoreByteAtomic(base, l + loader::kInCallback, 1);
    rex::CallGuest(ctx, base, callback, {arg, l});
    StoreByteAtomic(base, l + loader::kInCallback, 0);
  }
  rex::CallGuest(ctx, base, addr::kSndBAtomicExchange, {l + loader::kStepWord, 0});
  ctx.r3 = result;
}

// A failed open or read starts the whole range again when the device answered busy (or when the
// switches ask for every failure to be retried).
void SndBLoaderRetry(PPCContext& ctx, uint8_t* base) {
  const uint32_t l = rex::Low32(ctx.r3), t = Transfer(base, l);
  rex::GuestStackFrame frame(ctx, base, 8);
  rex::CallGuest(ctx, base, addr::kSndBLoadTransferGetError, {t, frame.Local(0), frame.Local(4)});
  const int32_t kind = int32_t(rex::Load32(base, frame.Local(0))), code = int32_t(rex::Load32(base, frame.Local(4)));
  const bool busy = code == load_transfer::kDeviceBusy;
  // Only a failed open or a failed read can be retried, each with its own switch; a missing file
  // or failed unpacking is final.
  const bool again = (kind == load_transfer::kOpenFailed && (rex::Load32(base, addr::kSndBLoaderRetryOpenSwitch) != 0 || busy)) ||
                     (kind == load_transfer::kReadFailedKind && (rex::Load32(base, addr::kSndBLoaderRetryReadSwitch) != 0 || busy));
  if (!again) {
    ctx.r3 = 0;
    return;
  }
  // The position is computed as in Begin, base offset plus range offset. Size, buffer and capacity
  // are not passed, because the transfer keeps those of its start.
  rex::CallGuest(ctx, base, addr::kSndBLoadTransferRestart,
                 {t, Get(base, l, loader::kName), Get(base, l, loader::kHandle),
                  Signed(Get64(base, l, loader::kBaseOffset) + Get64(base, l, loader::kRangeOffset))});
  // The delay is spent on the server's thread before the step submits the loader again, so a busy
  // device is not asked at once.
  rex::CallGuest(ctx, base, audio_b_base::addr::kSndBSleep, {rex::Load32(base, addr::kSndBFsRetryDelay)});
  ctx.r3 = 1;
}

// (loader, transfer, event, name, 64-bit position, count): transfer events 1-6 reach the hook as 4-9.
void SndBLoaderObserve(PPCContext& ctx, uint8_t* base) {
  const uint32_t l = rex::Low32(ctx.r3), event = rex::Low32(ctx.r5), name = rex::Low32(ctx.r6), count = rex::Low32(ctx.r8);
  const int64_t position = int64_t(ctx.r7);
  // An event outside the transfer's range reaches the hook as 0.
  const bool known = event >= load_transfer::kBeforeOpen && event <= load_transfer::kAfterClose;
  const bool read = event == load_transfer::kBeforeRead || event == load_transfer::kAfterRead;
  // Read positions are turned back into offsets in the file: position 4196 with base offset 4096
  // gives 100. The other events carry no position, so they report 0 and not a negative offset.
  CallAccessHook(ctx, base, l, known ? event + loader::kHookTransferBase : 0,
                 read ? position - Get64(base, l, loader::kBaseOffset) : 0, count, name, position);
  ctx.r3 = 0;
}

}  // namespace

// Ties each guest address to its function; the functions above also reach each other through these
// addresses.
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
