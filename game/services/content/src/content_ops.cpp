// The content operations of the save-content task: the device selector, the enumeration of the
// game's contents on a device, opening and reading a data file, the creator test, and creating (or
// reopening) a content and writing its data file. Each works on the one task and returns at once;
// the long-running ones are polled each frame through the task's request blocks.

#include "content_internal.h"
#include "game/core/addresses.h"
#include "game/resources/addresses.h"
#include "guest/files.h"
#include "rex/function_table.h"

namespace game::services::content {
namespace {

constexpr uint32_t kSelectorForLoad = 0x100;
constexpr uint32_t kAllUnits = 0xFFFFFFFFu;

uint32_t User(const uint8_t* base, uint32_t task) { return Field(base, task, content_task::kUser); }
uint32_t Request(uint32_t task) { return task + content_task::kRequest; }
uint64_t FreeBytes(const uint8_t* base, uint32_t task) {
  return rex::Load64(base, task + content_task::kDeviceData + device_data::kFreeBytes);
}
uint64_t FileSize(const uint8_t* base, uint32_t task) { return rex::Load64(base, task + content_task::kFileSize); }

void ClearRequest(uint8_t* base, uint32_t task, uint32_t event = 0) {
  rex::FillGuest(base, Request(task), 0, request_block::kSize);
  rex::Store32(base, Request(task) + request_block::kEvent, event);
}

// The request's result: 996 while it runs, else its status.
uint32_t RequestResult(const uint8_t* base, uint32_t task) {
  const uint32_t status = rex::Load32(base, Request(task) + request_block::kStatus);
  return status == request_block::kPending ? kRunning : status;
}

uint32_t KilobytesMissing(uint64_t needed, uint64_t free) { return uint32_t((needed - free + 1023) / 1024); }

void CloseEvent(PPCContext& ctx, uint8_t* base, uint32_t task) {
  rex::CallGuest(ctx, base, guest::kCloseObjectHandle, {Field(base, task, content_task::kContentEvent)});
  SetField(base, task, content_task::kContentEvent, 0);
}

// XamContentCreateEx (user, root name, record, flags, none, none, cache 0, size 0, request block).
uint32_t CreateContent(PPCContext& ctx, uint8_t* base, uint32_t task, uint32_t record, uint32_t flags) {
  return uint32_t(rex::CallGuestWithStack(ctx, base, guest::kXamContentCreateEx,
                                          {User(base, task), addr::kContentRootName, record, flags, 0, 0, 0, 0,
                                           Request(task)}));
}

// A new unnamed auto-reset event, not signalled, as the content event; false without one.
bool NewContentEvent(PPCContext& ctx, uint8_t* base, uint32_t task) {
  const uint32_t event = rex::CallGuestU32(ctx, base, guest::kCreateEventObject, {0, 0, 0, 0});
  SetField(base, task, content_task::kContentEvent, event);
  return event != 0;
}

// Closes the open content (committing what was written to it), waits for the close and releases the
// event. The close's status: a content whose new files could not be put in place fails here.
uint32_t CloseContent(PPCContext& ctx, uint8_t* base, uint32_t task) {
  const uint32_t event = Field(base, task, content_task::kContentEvent);
  ClearRequest(base, task, event);
  uint32_t status = rex::CallGuestU32(ctx, base, guest::kXamContentClose, {addr::kContentRootName, Request(task)});
  if (status == kStarted) {
    if (RequestResult(base, task) == kRunning) rex::CallGuest(ctx, base, guest::kWaitForObject, {event, kAllUnits});
    status = rex::Load32(base, Request(task) + request_block::kStatus);
  }
  CloseEvent(ctx, base, task);
  return status;
}

// Frees the buffer, closes the file and the content; a write also lets go of its record. The code,
// or the close's failure when the code was success (what was written did not reach its place).
uint32_t CleanUp(PPCContext& ctx, uint8_t* base, uint32_t task, uint32_t code) {
  if (const uint32_t buffer = Field(base, task, content_task::kIoBuffer)) {
    rex::CallGuest(ctx, base, top_level::addr::kHeapFree, {kContentHeap, buffer});
    SetField(base, task, content_task::kIoBuffer, 0);
  }
  if (const uint32_t file = Field(base, task, content_task::kFile)) {
    rex::CallGuest(ctx, base, guest::kCloseObjectHandle, {file});
    SetField(base, task, content_task::kFile, 0);
  }
  const bool writing = Field(base, task, content_task::kWriteData) != 0;
  SetField(base, task, content_task::kWriteData, 0);
  if (Field(base, task, content_task::kContentEvent) != 0) {
    const uint32_t closed = CloseContent(ctx, base, task);
    if (writing && code == kDone && closed != kDone) code = closed;
  }
  return code;
}

// A file's 64-bit size through the size call; false (the last error set) when it fails.
bool FileSize64(PPCContext& ctx, uint8_t* base, uint32_t file, uint64_t* size) {
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t high = frame.Local();
  rex::Store32(base, high, 0);
  const uint32_t low = rex::CallGuestU32(ctx, base, guest::kFileGetSize, {file, high});
  if (low == kAllUnits && rex::CallGuestU32(ctx, base, guest::kThreadLastError) != 0) return false;
  *size = uint64_t(rex::Load32(base, high)) << 32 | low;
  return true;
}

// Runs the accept routine over what was read: 0, or 1627 with the damaged-data error set.
uint32_t AcceptRead(PPCContext& ctx, uint8_t* base, uint32_t task, uint32_t length) {
  const uint32_t accept = Field(base, task, content_task::kAcceptData);
  if (accept == 0) return kDone;
  if (rex::CallGuestU8(ctx, base, accept, {Field(base, task, content_task::kIoBuffer), length}) != 0) return kDone;
  SetField(base, task, content_task::kErrorCode, uint32_t(kErrorDamaged));
  return kFunctionFailed;
}

// A failed write: a full device is the no-space error, with the bytes that did not fit missing.
uint32_t WriteFailed(uint8_t* base, uint32_t task, uint32_t error, uint32_t written) {
  if (error == kDiskFull) {
    const uint64_t size = FileSize(base, task);
    SetField(base, task, content_task::kErrorCode, uint32_t(kErrorNoSpace));
    SetField(base, task, content_task::kKilobytesMissing, std::max(1u, KilobytesMissing(size, std::min<uint64_t>(written, size))));
  }
  return error == kDone ? kFunctionFailed : error;
}

// ---- device selector and enumeration ----

// (task) -> bool: the selector was started.
void ContentDeviceSelectStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3);
  if (rex::Load32(base, addr::kSigninState + signin_state::kSystemUiShown) != 0 ||
      rex::Load32(base, addr::kSigninState + signin_state::kSigninUiRequested) != 0) {
    ReturnBool(ctx, false);
    return;
  }
  ClearRequest(base, task);
  SetField(base, task, content_task::kDevice, 0);
  const uint32_t flags = int32_t(Field(base, task, content_task::kMode)) == 1 ? kSelectorForLoad : 0;
  const uint32_t status = rex::CallGuestU32(ctx, base, guest::kXamShowDeviceSelectorUI,
                                            {User(base, task), content_data::kTypeSavedGame, flags, rex::Load64(base, task + content_task::kBytesNeeded),
                                             task + content_task::kDevice, Request(task)});
  ReturnBool(ctx, status == kStarted);
}

void NextPage(PPCContext& ctx, uint8_t* base, uint32_t task) {
  ClearRequest(base, task);
  rex::CallGuest(ctx, base, guest::kXamEnumerate,
                 {Field(base, task, content_task::kEnumerator), 0, task + content_task::kPage, content_task::kPageRecords * content_data::kSize, 0, Request(task)});
}

// (task, content type) -> bool: the enumeration of the task's device was started.
void ContentEnumerateStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3), type = uint32_t(ctx.r4);
  SetField(base, task, content_task::kFoundCount, 0);
  const uint32_t device = Field(base, task, content_task::kDevice);
  if (device == 0 || rex::CallGuestU32(ctx, base, guest::kXamContentGetDeviceData, {device, task + content_task::kDeviceData}) != 0) {
    ReturnBool(ctx, false);
    return;
  }
  uint32_t status;
  {
    rex::GuestStackFrame frame(ctx, base, 8);
    status = rex::CallGuestU32(ctx, base, guest::kXamContentCreateEnumerator,
                               {User(base, task), device, type, 0, content_task::kPageRecords, frame.Local(), task + content_task::kEnumerator});
  }
  if (status != 0) {
    ReturnBool(ctx, false);
    return;
  }
  NextPage(ctx, base, task);
  ReturnBool(ctx, true);
}

// (task, file-name filter) -> bool: the enumeration is over. Each page's records whose file name
// contains the filter are kept, up to the found array's capacity; the rest are dropped.
void ContentEnumerateStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3), filter = uint32_t(ctx.r4);
  const uint32_t result = RequestResult(base, task);
  if (result == kRunning) {
    ReturnBool(ctx, false);
    return;
  }
  // The count comes from the platform: never more records than the page holds.
  const uint32_t count = std::min(rex::Load32(base, Request(task) + request_block::kTransferred), content_task::kPageRecords);
  if (result != kDone || count == 0) {
    rex::CallGuest(ctx, base, guest::kCloseObjectHandle, {Field(base, task, content_task::kEnumerator)});
    SetField(base, task, content_task::kEnumerator, 0);
    ReturnBool(ctx, true);
    return;
  }
  const uint32_t found = Field(base, task, content_task::kFound);
  const uint32_t name = rex::CallGuestU32(ctx, base, top_level::addr::kOperatorNew, {content_data::kFileNameSize + 1});
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t record = task + content_task::kPage + i * content_data::kSize;
    rex::CallGuest(ctx, base, guest::kMemcpy, {name, record + content_data::kFileName, content_data::kFileNameSize});
    rex::Store8(base, name + content_data::kFileNameSize, 0);
    const bool match = rex::CallGuestU32(ctx, base, guest::kStrstr, {name, filter}) != 0;
    const uint32_t kept = Field(base, task, content_task::kFoundCount);
    if (match && found != 0 && kept < content_task::kMaxFound) {
      rex::CallGuest(ctx, base, guest::kMemcpy, {found + kept * content_data::kSize, record, content_data::kSize});
      SetField(base, task, content_task::kFoundCount, kept + 1);
    }
  }
  rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {name});
  NextPage(ctx, base, task);
  ReturnBool(ctx, false);
}

// ---- reading ----

// (task, record, path) -> status: 997 while the content opens to be read.
void ContentOpenForRead(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3), record = uint32_t(ctx.r4), path = uint32_t(ctx.r5);
  if (record == 0 || !NewContentEvent(ctx, base, task)) {
    ctx.r3 = kNoEvent;
    return;
  }
  ClearRequest(base, task, Field(base, task, content_task::kContentEvent));
  const uint32_t status = CreateContent(ctx, base, task, record, kOpenExistingContent);
  if (status == kStarted) {
    SetField(base, task, content_task::kReadPath, path);
  } else {
    CloseEvent(ctx, base, task);
  }
  ctx.r3 = status;
}

// The content opened: opens the data file, takes a buffer for all of it and starts reading it.
uint32_t ReadFile(PPCContext& ctx, uint8_t* base, uint32_t task) {
  const uint32_t opened = RequestResult(base, task);
  if (opened == kRunning) return kRunning;
  if (opened != kDone) return CleanUp(ctx, base, task, opened);
  const uint32_t file = rex::CallGuestU32(ctx, base, guest::kFileCreate,
                                          {Field(base, task, content_task::kReadPath), guest::files::kGenericRead, guest::files::kShareRead, 0,
                                           guest::files::kOpenExisting, guest::files::kFlagOverlapped | guest::files::kAttributeNormal, 0});
  if (file == guest::files::kInvalidHandleValue) {
    SetField(base, task, content_task::kFile, 0);
    return CleanUp(ctx, base, task, rex::CallGuestU32(ctx, base, guest::kThreadLastError));
  }
  SetField(base, task, content_task::kFile, file);
  uint64_t size = 0;
  if (!FileSize64(ctx, base, file, &size))
    return CleanUp(ctx, base, task, rex::CallGuestU32(ctx, base, guest::kThreadLastError));
  // The file is outside input: one larger than the requester can take is damaged, and is refused
  // before a buffer is taken for it.
  if (size > uint64_t(Field(base, task, content_task::kPayloadLength)) + data_blob::kHeaderSize) {
    SetField(base, task, content_task::kErrorCode, uint32_t(kErrorDamaged));
    return CleanUp(ctx, base, task, kFunctionFailed);
  }
  const uint32_t buffer = rex::CallGuestU32(ctx, base, top_level::addr::kHeapAlloc, {kContentHeap, size, addr::kContentBufferTag, 0});
  if (buffer == 0) return CleanUp(ctx, base, task, kFunctionFailed);
  SetField(base, task, content_task::kIoBuffer, buffer);
  const uint32_t request = task + content_task::kFileRequest;
  rex::FillGuest(base, request, 0, file_request::kSize);
  if (rex::CallGuestU8(ctx, base, guest::kFileRead, {file, buffer, size, 0, request}) != 0) {
    return CleanUp(ctx, base, task, AcceptRead(ctx, base, task, uint32_t(size)));
  }
  const uint32_t error = rex::CallGuestU32(ctx, base, guest::kThreadLastError);
  if (error == kStarted) return kStarted;
  return CleanUp(ctx, base, task, error);
}

uint32_t FinishRead(PPCContext& ctx, uint8_t* base, uint32_t task) {
  const uint32_t request = task + content_task::kFileRequest;
  uint32_t code;
  if (rex::CallGuestU8(ctx, base, guest::kOverlappedGetResult, {Field(base, task, content_task::kFile), request, 0, 0}) != 0) {
    code = AcceptRead(ctx, base, task, rex::Load32(base, request + file_request::kTransferred));
  } else {
    code = rex::CallGuestU32(ctx, base, guest::kThreadLastError);
    if (code == kRunning) return kRunning;
  }
  return CleanUp(ctx, base, task, code);
}

// (task) -> status: 996 while the read runs, 0 once the data was read and accepted.
void ContentReadStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3);
  if (Field(base, task, content_task::kContentEvent) == 0) {
    ctx.r3 = kDone;
    return;
  }
  if (Field(base, task, content_task::kFile) == 0) {
    const uint32_t status = ReadFile(ctx, base, task);
    ctx.r3 = status == kStarted ? kRunning : status;
    return;
  }
  ctx.r3 = FinishRead(ctx, base, task);
}

// (task, record) -> bool: the task's user created the content.
void ContentIsCreator(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3), record = uint32_t(ctx.r4);
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t answer = frame.Local();
  rex::Store32(base, answer, 0);
  const uint32_t status = rex::CallGuestU32(ctx, base, guest::kXamContentGetCreator, {User(base, task), record, answer, 0, 0});
  ReturnBool(ctx, status == 0 && rex::Load32(base, answer) == 1);
}

// ---- writing ----

// Creates (or recreates) the content of the write record under the task's display name.
uint32_t CreateForWrite(PPCContext& ctx, uint8_t* base, uint32_t task) {
  const uint32_t record = Field(base, task, content_task::kWriteData);
  rex::CallGuest(ctx, base, guest::kMemcpy, {record + content_data::kDisplayName, task + content_task::kDisplayName, 2 * content_task::kDisplayNameUnits});
  rex::Store16(base, record + content_data::kDisplayName + 2 * (content_task::kDisplayNameUnits - 1), 0);
  ClearRequest(base, task, Field(base, task, content_task::kContentEvent));
  const uint32_t status = CreateContent(ctx, base, task, record, kCreateAlwaysContent);
  if (status != kStarted) {
    CloseEvent(ctx, base, task);
    SetField(base, task, content_task::kWriteData, 0);
  }
  return status;
}

uint32_t NoSpace(PPCContext& ctx, uint8_t* base, uint32_t task, uint64_t needed, uint64_t free) {
  CloseEvent(ctx, base, task);
  SetField(base, task, content_task::kErrorCode, uint32_t(kErrorNoSpace));
  SetField(base, task, content_task::kKilobytesMissing, KilobytesMissing(needed, free));
  return kNoEvent;
}

// (task, existing record or 0) -> status: 997 while the content opens (an existing one first opens
// to have its old data file measured).
void ContentCreateForSave(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3), existing = uint32_t(ctx.r4);
  if (!NewContentEvent(ctx, base, task)) {
    ctx.r3 = kNoEvent;
    return;
  }
  ClearRequest(base, task, Field(base, task, content_task::kContentEvent));
  if (existing != 0) {
    const uint32_t status = CreateContent(ctx, base, task, existing, kOpenExistingContent);
    if (status == kStarted) {
      SetField(base, task, content_task::kReopenData, existing);
    } else {
      CloseEvent(ctx, base, task);
    }
    ctx.r3 = status;
    return;
  }
  const uint32_t record = addr::kNewContentRecord;
  rex::FillGuest(base, record, 0, content_data::kSize);
  const uint64_t needed = rex::Load64(base, task + content_task::kBytesNeeded), free = FreeBytes(base, task);
  if (free < needed) {
    ctx.r3 = NoSpace(ctx, base, task, needed, free);
    return;
  }
  rex::CallGuest(ctx, base, core::addr::kStrCopyBounded, {record + content_data::kFileName, task + content_task::kFileName, content_data::kFileNameSize});
  rex::Store32(base, record + content_data::kContentType, content_data::kTypeSavedGame);
  rex::Store32(base, record + content_data::kDeviceId, Field(base, task, content_task::kDevice));
  SetField(base, task, content_task::kWriteData, record);
  ctx.r3 = CreateForWrite(ctx, base, task);
}

// The existing content opened: measures its old data file, closes it and checks the space the
// growth needs, then recreates it for writing.
uint32_t Reopened(PPCContext& ctx, uint8_t* base, uint32_t task) {
  const uint32_t opened = RequestResult(base, task);
  if (opened == kRunning) return kRunning;
  auto give_up = [&](uint32_t code, bool close_content) {
    if (close_content) rex::CallGuest(ctx, base, guest::kXamContentClose, {addr::kContentRootName, 0});
    CloseEvent(ctx, base, task);
    SetField(base, task, content_task::kReopenData, 0);
    return code;
  };
  if (opened != kDone) return give_up(opened, false);
  const int64_t new_size = int64_t(FileSize(base, task));
  int64_t growth = new_size;
  const uint32_t file = rex::CallGuestU32(ctx, base, guest::kFileCreate,
                                          {task + content_task::kFilePath, guest::files::kGenericRead, 0, 0, guest::files::kOpenExisting,
                                           guest::files::kAttributeNormal, 0});
  if (file == guest::files::kInvalidHandleValue) {
    const uint32_t error = rex::CallGuestU32(ctx, base, guest::kThreadLastError);
    if (error != kFileNotFound) return give_up(error, true);
  } else {
    uint64_t old_size = 0;
    const bool sized = FileSize64(ctx, base, file, &old_size);
    const uint32_t error = sized ? 0 : rex::CallGuestU32(ctx, base, guest::kThreadLastError);
    rex::CallGuest(ctx, base, guest::kCloseObjectHandle, {file});
    if (!sized) return give_up(error, true);
    growth = new_size - int64_t(old_size);
  }
  rex::CallGuest(ctx, base, guest::kXamContentClose, {addr::kContentRootName, 0});
  const uint64_t free = FreeBytes(base, task);
  if (growth > 0 && free < uint64_t(growth)) {
    SetField(base, task, content_task::kReopenData, 0);
    return NoSpace(ctx, base, task, uint64_t(growth), free);
  }
  SetField(base, task, content_task::kWriteData, Field(base, task, content_task::kReopenData));
  SetField(base, task, content_task::kReopenData, 0);
  return CreateForWrite(ctx, base, task);
}

// The content created: sets its thumbnail, opens the data file, builds the data file and writes it.
uint32_t WriteFile(PPCContext& ctx, uint8_t* base, uint32_t task) {
  const uint32_t created = RequestResult(base, task);
  if (created == kRunning) return kRunning;
  if (created != kDone) return CleanUp(ctx, base, task, created);
  const uint32_t archive = task + content_task::kThumbnailArchive;
  const uint32_t image = rex::CallGuestU32(ctx, base, resources::addr::kArchiveEntryData, {archive, 0});
  const uint32_t image_size = rex::CallGuestU32(ctx, base, resources::addr::kArchiveEntrySize, {archive, 0});
  // Without an image in the thumbnail archive the content keeps the thumbnail it has.
  if (image != 0 && image_size != 0) {
    const uint32_t status = rex::CallGuestU32(ctx, base, guest::kXamContentSetThumbnail,
                                              {User(base, task), Field(base, task, content_task::kWriteData), image, image_size, 0});
    if (status != 0) return CleanUp(ctx, base, task, status);
  }
  const uint32_t file = rex::CallGuestU32(ctx, base, guest::kFileCreate,
                                          {task + content_task::kFilePath, guest::files::kGenericWrite, 0, 0, guest::files::kCreateAlways,
                                           guest::files::kFlagOverlapped | guest::files::kAttributeNormal, 0});
  if (file == guest::files::kInvalidHandleValue) {
    SetField(base, task, content_task::kFile, 0);
    return CleanUp(ctx, base, task, rex::CallGuestU32(ctx, base, guest::kThreadLastError));
  }
  SetField(base, task, content_task::kFile, file);
  const uint64_t size = FileSize(base, task);
  const uint32_t length = Field(base, task, content_task::kPayloadLength);
  if (size != uint64_t(length) + data_blob::kHeaderSize) return CleanUp(ctx, base, task, kFunctionFailed);
  const uint32_t buffer = rex::CallGuestU32(ctx, base, top_level::addr::kHeapAlloc, {kContentHeap, size, addr::kContentBufferTag, 0});
  if (buffer == 0) return CleanUp(ctx, base, task, kFunctionFailed);
  SetField(base, task, content_task::kIoBuffer, buffer);
  rex::Store32(base, buffer + data_blob::kMagic, data_blob::kMagicWord);
  rex::Store32(base, buffer + data_blob::kVersion, Field(base, task, content_task::kVersion));
  rex::Store32(base, buffer + data_blob::kLength, length);
  rex::CallGuest(ctx, base, guest::kMemcpy, {buffer + data_blob::kPayload, Field(base, task, content_task::kPayload), length});
  rex::Store32(base, buffer + data_blob::kCrc, rex::CallGuestU32(ctx, base, addr::kCrc32, {buffer + data_blob::kPayload, length}));
  const uint32_t request = task + content_task::kFileRequest;
  rex::FillGuest(base, request, 0, file_request::kSize);
  if (rex::CallGuestU8(ctx, base, guest::kFileWrite, {file, buffer, size, 0, request}) != 0) {
    const uint32_t written = rex::Load32(base, request + file_request::kTransferred);
    return CleanUp(ctx, base, task, written == size ? kDone : WriteFailed(base, task, kDone, written));
  }
  const uint32_t error = rex::CallGuestU32(ctx, base, guest::kThreadLastError);
  if (error == kStarted) return kStarted;
  return CleanUp(ctx, base, task, WriteFailed(base, task, error, rex::Load32(base, request + file_request::kTransferred)));
}

uint32_t FinishWrite(PPCContext& ctx, uint8_t* base, uint32_t task) {
  const uint32_t request = task + content_task::kFileRequest;
  const uint32_t written = rex::Load32(base, request + file_request::kTransferred);
  uint32_t code;
  if (rex::CallGuestU8(ctx, base, guest::kOverlappedGetResult, {Field(base, task, content_task::kFile), request, 0, 0}) != 0) {
    // A write that fell short lost the rest of the save: it failed.
    code = rex::Load32(base, request + file_request::kTransferred) == FileSize(base, task)
               ? kDone
               : WriteFailed(base, task, kDone, rex::Load32(base, request + file_request::kTransferred));
  } else {
    const uint32_t error = rex::CallGuestU32(ctx, base, guest::kThreadLastError);
    if (error == kRunning) return kRunning;
    code = WriteFailed(base, task, error, written);
  }
  return CleanUp(ctx, base, task, code);
}

// (task) -> status: 996 while the content opens or the write runs, 0 once the data file was written
// and the content closed.
void ContentWriteStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t task = uint32_t(ctx.r3);
  if (Field(base, task, content_task::kContentEvent) == 0) {
    ctx.r3 = kDone;
    return;
  }
  uint32_t status;
  if (Field(base, task, content_task::kReopenData) != 0) {
    status = Reopened(ctx, base, task);
  } else if (Field(base, task, content_task::kFile) != 0) {
    status = FinishWrite(ctx, base, task);
  } else {
    status = WriteFile(ctx, base, task);
  }
  ctx.r3 = status == kStarted ? kRunning : status;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kContentDeviceSelectStart, ContentDeviceSelectStart)
REX_GUEST_FUNCTION(addr::kContentEnumerateStart, ContentEnumerateStart)
REX_GUEST_FUNCTION(addr::kContentEnumerateStep, ContentEnumerateStep)
REX_GUEST_FUNCTION(addr::kContentOpenForRead, ContentOpenForRead)
REX_GUEST_FUNCTION(addr::kContentReadStep, ContentReadStep)
REX_GUEST_FUNCTION(addr::kContentIsCreator, ContentIsCreator)
REX_GUEST_FUNCTION(addr::kContentCreateForSave, ContentCreateForSave)
REX_GUEST_FUNCTION(addr::kContentWriteStep, ContentWriteStep)

}  // namespace game::services::content
