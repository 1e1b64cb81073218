// The eight file slots: the game's thin layer over the platform's Win32-style file calls. Each slot
// holds one open file, its overlapped read request, the event the platform sets when a read
// completes, the file position and the path. A slot is named by its id (1-8); the slots keep no lock
// and are used from the main thread only.
#include <cstdint>

#include "game/core/addresses.h"
#include "game/resources/addresses.h"
#include "game/resources/loading_records.h"
#include "guest/containers.h"
#include "guest/files.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::resources {
namespace {

using rex::CallGuest;
using rex::Load32;
using rex::Store32;

constexpr uint32_t kCacheBytes = 65536;
constexpr uint32_t kGuestPathLimit = 4096;

uint32_t SlotAt(uint32_t index) { return addr::kFileSlots + index * file_slot::kSize; }

// The slot whose id is `id`, scanning in index order without looking at the in-use flag; 0 for an id
// outside 1-8.
uint32_t FindSlot(uint8_t* base, uint32_t id) {
  if (id == 0 || id > file_slot::kCount) return 0;
  for (uint32_t i = 0; i < file_slot::kCount; ++i) {
    if (Load32(base, SlotAt(i) + file_slot::kId) == id) return SlotAt(i);
  }
  return 0;
}

int32_t State(uint8_t* base, uint32_t slot) { return int32_t(Load32(base, slot + file_slot::kState)); }
void SetState(uint8_t* base, uint32_t slot, int32_t state) { Store32(base, slot + file_slot::kState, uint32_t(state)); }
void Advance(uint8_t* base, uint32_t slot, uint32_t count) {
  rex::Store64(base, slot + file_slot::kPosition, rex::Load64(base, slot + file_slot::kPosition) + count);
}

// Clears the slot's request and points it at the offset (below 4 GiB) and the slot's event.
uint32_t PrepareRequest(uint8_t* base, uint32_t slot, uint64_t offset) {
  const uint32_t request = slot + file_slot::kRequest;
  rex::FillGuest(base, request, 0, guest::files::overlapped::kSize);
  Store32(base, request + guest::files::overlapped::kOffsetLow, uint32_t(offset));
  Store32(base, request + guest::files::overlapped::kEvent, Load32(base, slot + file_slot::kEvent));
  return request;
}

// A path copied into a string and a copy of it with every '/' turned into '\', on the caller's
// guest stack; both strings are released when it goes.
class PlatformPath {
 public:
  PlatformPath(PPCContext& ctx, uint8_t* base, uint32_t path)
      : frame_(ctx, base, 2 * guest::GuestString::kSize),
        copy_(ctx, base, frame_.Local(0)),
        converted_(ctx, base, frame_.Local(guest::GuestString::kSize)) {
    copy_.Construct();
    copy_.Assign(path ? rex::LoadString(base, path, kGuestPathLimit) : std::string());
    CallGuest(ctx, base, core::addr::kStringReplaceChar, {frame_.Local(guest::GuestString::kSize), frame_.Local(0), '/', '\\'});
  }
  ~PlatformPath() {
    converted_.Release();
    copy_.Release();
  }
  uint32_t text() const { return converted_.data(); }

 private:
  rex::GuestStackFrame frame_;
  guest::GuestString copy_;
  guest::GuestString converted_;
};

void FileSlotsInit(PPCContext& ctx, uint8_t* base) {
  rex::FillGuest(base, addr::kFileSlots, 0, file_slot::kCount * file_slot::kSize);
  for (uint32_t i = 0; i < file_slot::kCount; ++i) {
    Store32(base, SlotAt(i) + file_slot::kId, i + 1);
    const uint32_t event = uint32_t(CallGuest(ctx, base, guest::kCreateEventObject, {0, 0, 0, 0}));
    Store32(base, SlotAt(i) + file_slot::kEvent, event);
  }
  CallGuest(ctx, base, guest::kFileCacheSetSize, {kCacheBytes});
  CallGuest(ctx, base, guest::kPlatformWorkerStart, {addr::kPlatformWorkerConfig});
}

// r3 = id: closes the slot's file (a failure of the close is ignored) and frees the slot.
void FileSlotClose(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = FindSlot(base, uint32_t(ctx.r3));
  if (!slot) return;
  CallGuest(ctx, base, guest::kCloseObjectHandle, {Load32(base, slot + file_slot::kHandle)});
  Store32(base, slot + file_slot::kHandle, 0);
  rex::Store8(base, slot + file_slot::kInUse, 0);
  SetState(base, slot, file_slot::kClosed);
}

// The platform worker goes first, so no read lands after its slot is gone. Files still open are
// closed too, so nothing is left open at the program's end.
void FileSlotsShutdown(PPCContext& ctx, uint8_t* base) {
  CallGuest(ctx, base, guest::kPlatformWorkerStop);
  for (uint32_t i = 0; i < file_slot::kCount; ++i) {
    CallGuest(ctx, base, guest::kCloseObjectHandle, {Load32(base, SlotAt(i) + file_slot::kEvent)});
  }
  for (uint32_t i = 0; i < file_slot::kCount; ++i) {
    if (rex::Load8(base, SlotAt(i) + file_slot::kInUse)) CallGuest(ctx, base, addr::kFileSlotClose, {i + 1});
  }
}

// r3 = path, r4 = read flag, r5 = unbuffered flag -> r3 = id, or 0 (no free slot, or the platform
// refused the open; no slot changes then).
void FileSlotOpen(PPCContext& ctx, uint8_t* base) {
  const uint32_t path = uint32_t(ctx.r3);
  const bool read = uint8_t(ctx.r4) != 0, unbuffered = uint8_t(ctx.r5) != 0;
  const PlatformPath platform_path(ctx, base, path);
  uint32_t slot = 0;
  for (uint32_t i = 0; i < file_slot::kCount && !slot; ++i) {
    if (rex::Load8(base, SlotAt(i) + file_slot::kInUse) == 0) slot = SlotAt(i);
  }
  if (!slot) {
    ctx.r3 = 0;
    return;
  }
  uint32_t handle;
  if (read) {
    const uint32_t flags = guest::files::kFlagOverlapped | guest::files::kAttributeNormal | (unbuffered ? guest::files::kFlagNoBuffering : 0);
    handle = uint32_t(CallGuest(ctx, base, guest::kFileCreate,
                                {platform_path.text(), guest::files::kGenericRead, guest::files::kShareRead, 0, guest::files::kOpenExisting, flags, 0}));
  } else {
    handle = uint32_t(CallGuest(ctx, base, guest::kFileCreate,
                                {platform_path.text(), guest::files::kGenericWrite, guest::files::kShareRead, 0, guest::files::kTruncateExisting,
                                 guest::files::kAttributeNormal, 0}));
  }
  if (handle == guest::files::kInvalidHandleValue) {
    ctx.r3 = 0;
    return;
  }
  Store32(base, slot + file_slot::kHandle, handle);
  rex::Store64(base, slot + file_slot::kPosition, 0);
  rex::Store8(base, slot + file_slot::kInUse, 1);
  SetState(base, slot, file_slot::kOpen);
  CallGuest(ctx, base, core::addr::kStrCopyBounded, {slot + file_slot::kPath, platform_path.text(), file_slot::kPathSize});
  ctx.r3 = Load32(base, slot + file_slot::kId);
}

// r3 = id, r4 = offset (u64; reads start below 4 GiB), r5 = count, r6 = buffer -> r3 = 1 when the
// read completed or is in flight, 0 when it failed or the id names no slot.
void FileSlotReadAsync(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = FindSlot(base, uint32_t(ctx.r3));
  const uint64_t offset = ctx.r4;
  const uint32_t count = uint32_t(ctx.r5), buffer = uint32_t(ctx.r6);
  if (!slot) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t request = PrepareRequest(base, slot, offset);
  rex::Store64(base, slot + file_slot::kPosition, offset);
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t transferred = frame.Local(0);
  Store32(base, transferred, 0);
  const uint32_t handle = Load32(base, slot + file_slot::kHandle);
  if (CallGuest(ctx, base, guest::kFileRead, {handle, buffer, count, transferred, request}) != 0) {
    SetState(base, slot, file_slot::kComplete);
    Advance(base, slot, Load32(base, transferred));
    ctx.r3 = 1;
    return;
  }
  SetState(base, slot, file_slot::kReading);
  const uint32_t error = rex::CallGuestU32(ctx, base, guest::kThreadLastError);
  if (error == guest::files::kErrorHandleEof) {
    SetState(base, slot, file_slot::kComplete);
    Advance(base, slot, Load32(base, transferred));
    ctx.r3 = 1;
    return;
  }
  ctx.r3 = error == guest::files::kErrorIoPending ? 1 : 0;
}

// r3 = id -> r3 = the slot's state after looking at a read in flight (or one that failed); 4 for an
// id that names no slot.
void FileSlotPoll(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = FindSlot(base, uint32_t(ctx.r3));
  if (!slot) {
    ctx.r3 = uint32_t(file_slot::kComplete);
    return;
  }
  const int32_t state = State(base, slot);
  if (state == file_slot::kReading || state == file_slot::kFailed) {
    rex::GuestStackFrame frame(ctx, base, 4);
    const uint32_t transferred = frame.Local(0);
    Store32(base, transferred, 0);
    const uint64_t done = CallGuest(ctx, base, guest::kOverlappedGetResult,
                                    {Load32(base, slot + file_slot::kHandle), slot + file_slot::kRequest, transferred, 0});
    const uint32_t error = done ? 0 : rex::CallGuestU32(ctx, base, guest::kThreadLastError);
    if (done || error == guest::files::kErrorHandleEof) {
      SetState(base, slot, file_slot::kComplete);
      Advance(base, slot, Load32(base, transferred));
    } else if (error != guest::files::kErrorIoIncomplete) {
      SetState(base, slot, file_slot::kFailed);
    }
  }
  ctx.r3 = uint32_t(State(base, slot));
}

// r3 = id, r4 = count, r5 = buffer: reads at the slot's position and waits -> r3 = 1 read, 0 failed
// (an end of file reported at the start included) or no slot.
void FileSlotRead(PPCContext& ctx, uint8_t* base) {
  const uint32_t id = uint32_t(ctx.r3), count = uint32_t(ctx.r4), buffer = uint32_t(ctx.r5);
  const uint32_t slot = FindSlot(base, id);
  if (!slot) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t request = PrepareRequest(base, slot, rex::Load64(base, slot + file_slot::kPosition));
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t transferred = frame.Local(0);
  Store32(base, transferred, 0);
  const uint32_t handle = Load32(base, slot + file_slot::kHandle);
  const uint64_t done = CallGuest(ctx, base, guest::kFileRead, {handle, buffer, count, transferred, request});
  SetState(base, slot, file_slot::kReading);
  if (done) {
    SetState(base, slot, file_slot::kComplete);
    Advance(base, slot, Load32(base, transferred));
    ctx.r3 = 1;
    return;
  }
  if (rex::CallGuestU32(ctx, base, guest::kThreadLastError) != guest::files::kErrorIoPending) {
    ctx.r3 = 0;
    return;
  }
  CallGuest(ctx, base, guest::kOverlappedGetResult, {handle, request, transferred, 1});
  CallGuest(ctx, base, guest::kSleepMs, {1});
  ctx.r3 = CallGuest(ctx, base, addr::kFileSlotPoll, {id}) == uint32_t(file_slot::kComplete) ? 1 : 0;
}

// r3 = id, r4 = distance (s64), r5 = method (0 start, 1 current, 2 end) -> r3 = 1 done, 0 failed; the
// slot's position holds the new position.
void FileSlotSeek(PPCContext& ctx, uint8_t* base) {
  const uint32_t id = uint32_t(ctx.r3), method = uint32_t(ctx.r5);
  const uint64_t distance = ctx.r4;
  const uint32_t slot = method > guest::files::kSeekEnd ? 0 : FindSlot(base, id);
  if (!slot) {
    ctx.r3 = 0;
    return;
  }
  const uint64_t done = CallGuest(ctx, base, guest::kFileSetPosition,
                                  {Load32(base, slot + file_slot::kHandle), distance, slot + file_slot::kPosition, method});
  ctx.r3 = done ? 1 : 0;
}

// Fills a FileInfoRecord from the platform's words.
void FillInfo(uint8_t* base, uint32_t record, uint32_t attributes, uint32_t size_high, uint32_t size_low,
              uint32_t creation, uint32_t access, uint32_t write) {
  Store32(base, record + file_info::kAttributes, attributes);
  rex::Store64(base, record + file_info::kFileSize, uint64_t(size_high) << 32 | size_low);
  rex::Store64(base, record + file_info::kCreationTime, rex::Load64(base, creation));
  rex::Store64(base, record + file_info::kLastAccessTime, rex::Load64(base, access));
  rex::Store64(base, record + file_info::kLastWriteTime, rex::Load64(base, write));
}

// r3 = id, r4 = FileInfoRecord or 0 -> r3 = 1 done, 0 failed or no slot.
void FileSlotGetInfo(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = FindSlot(base, uint32_t(ctx.r3));
  const uint32_t record = uint32_t(ctx.r4);
  if (!slot) {
    ctx.r3 = 0;
    return;
  }
  rex::GuestStackFrame frame(ctx, base, guest::files::handle_info::kSize);
  const uint32_t info = frame.Local(0);
  if (!CallGuest(ctx, base, guest::kFileGetInfoByHandle, {Load32(base, slot + file_slot::kHandle), info})) {
    ctx.r3 = 0;
    return;
  }
  if (record) {
    FillInfo(base, record, Load32(base, info + guest::files::handle_info::kAttributes), Load32(base, info + guest::files::handle_info::kSizeHigh),
             Load32(base, info + guest::files::handle_info::kSizeLow), info + guest::files::handle_info::kCreationTime, info + guest::files::handle_info::kLastAccessTime,
             info + guest::files::handle_info::kLastWriteTime);
  }
  ctx.r3 = 1;
}

// r3 = id, r4 = u32 out -> r3 = 1 with the size's low 32 bits stored, or 0 with 0 stored.
void FileSlotGetSize(PPCContext& ctx, uint8_t* base) {
  const uint32_t id = uint32_t(ctx.r3), out = uint32_t(ctx.r4);
  rex::GuestStackFrame frame(ctx, base, file_info::kSize);
  const uint32_t record = frame.Local(0);
  const bool done = CallGuest(ctx, base, addr::kFileSlotGetInfo, {id, record}) != 0;
  const uint32_t size = done ? uint32_t(rex::Load64(base, record + file_info::kFileSize)) : 0;
  if (out) Store32(base, out, size);
  ctx.r3 = done ? 1 : 0;
}

// r3 = path, r4 = FileInfoRecord or 0 -> r3 = 1 when the file exists (the record filled), else 0.
void FileQueryInfo(PPCContext& ctx, uint8_t* base) {
  const uint32_t path = uint32_t(ctx.r3), record = uint32_t(ctx.r4);
  rex::GuestStackFrame frame(ctx, base, guest::files::find_data::kSize);
  const uint32_t found = frame.Local(0);
  uint32_t search;
  {
    const PlatformPath platform_path(ctx, base, path);
    search = uint32_t(CallGuest(ctx, base, guest::kFileFindFirst, {platform_path.text(), found}));
  }
  if (search == guest::files::kInvalidHandleValue) {
    ctx.r3 = 0;
    return;
  }
  CallGuest(ctx, base, guest::kCloseObjectHandle, {search});
  if (record) {
    FillInfo(base, record, Load32(base, found + guest::files::find_data::kAttributes), Load32(base, found + guest::files::find_data::kSizeHigh),
             Load32(base, found + guest::files::find_data::kSizeLow), found + guest::files::find_data::kCreationTime, found + guest::files::find_data::kLastAccessTime,
             found + guest::files::find_data::kLastWriteTime);
  }
  ctx.r3 = 1;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kFileSlotsInit, FileSlotsInit)
REX_GUEST_FUNCTION(addr::kFileSlotsShutdown, FileSlotsShutdown)
REX_GUEST_FUNCTION(addr::kFileSlotOpen, FileSlotOpen)
REX_GUEST_FUNCTION(addr::kFileSlotClose, FileSlotClose)
REX_GUEST_FUNCTION(addr::kFileSlotReadAsync, FileSlotReadAsync)
REX_GUEST_FUNCTION(addr::kFileSlotPoll, FileSlotPoll)
REX_GUEST_FUNCTION(addr::kFileSlotRead, FileSlotRead)
REX_GUEST_FUNCTION(addr::kFileSlotSeek, FileSlotSeek)
REX_GUEST_FUNCTION(addr::kFileSlotGetInfo, FileSlotGetInfo)
REX_GUEST_FUNCTION(addr::kFileSlotGetSize, FileSlotGetSize)
REX_GUEST_FUNCTION(addr::kFileQueryInfo, FileQueryInfo)

}  // namespace game::resources
