#pragma once
// Layouts of the file layer's records in guest memory (big-endian, 32-bit guest pointers, 64-bit
// words on 8-byte boundaries), and the numbering of its report texts.

#include <cstdint>

#include "game/audio_a_platform/addresses.h"

namespace game::audio_a_platform {

constexpr uint32_t kSectorBytes = 2048;
constexpr uint32_t kPlatPathBytes = 260;    // a platform path with its terminator
constexpr uint32_t kFilePathLimit = 297;    // the file module's paths, without the terminator
constexpr uint32_t kMessageTextBytes = 324;

// A platform file slot.
namespace plat_file {
constexpr uint32_t kCount = 80;
constexpr uint32_t kInUse = 0;
constexpr uint32_t kState = 4;          // transfer_state
constexpr uint32_t kPendingKind = 8;    // job_kind
constexpr uint32_t kWriteMode = 12;
constexpr uint32_t kPath = 16;          // 260 bytes
constexpr uint32_t kHandle = 276;
constexpr uint32_t kSize = 280;         // u64
constexpr uint32_t kSectorCount = 288;
constexpr uint32_t kPosition = 292;
constexpr uint32_t kLastSectors = 296;
constexpr uint32_t kTransferred = 304;  // u64
constexpr uint32_t kTicket = 312;
// The open block.
constexpr uint32_t kOpen = 320;
namespace open_block {
constexpr uint32_t kPath = 0, kHandle = 4, kSize = 8, kSectorCount = 16, kStatus = 20, kError = 24;
}
// The transfer block; its overlapped request is the platform's five words.
constexpr uint32_t kTransfer = 352;
namespace transfer_block {
constexpr uint32_t kHandle = 0;
constexpr uint32_t kOverlapped = 4;     // 20 bytes: two platform words, offset low, offset high, event
constexpr uint32_t kOffsetLow = 12, kOffsetHigh = 16, kEvent = 20;
constexpr uint32_t kPosition = 24;      // u64 bytes
// The byte count is what the transfer asks for; a job that ends cancelled leaves there the bytes it
// moved.
constexpr uint32_t kBuffer = 32, kByteCount = 36, kStatus = 40, kError = 44, kCancel = 48;
}  // namespace transfer_block
constexpr uint32_t kResize = 408;
namespace resize_block {
constexpr uint32_t kHandle = 0, kNewSize = 8, kSectorCount = 16, kStatus = 20, kError = 24;
}
constexpr uint32_t kClose = 440;
namespace close_block {
constexpr uint32_t kHandle = 0, kTime = 4, kStatus = 8, kError = 12;
}
constexpr uint32_t kWorker = 456;
constexpr uint32_t kBytes = 464;
}  // namespace plat_file

// Transfer states of a slot. A transfer stopped by a cancel is an outcome of its own: it moved only
// the bytes its slot reports as transferred.
namespace transfer_state {
constexpr int32_t kIdle = 0, kDone = 1, kBusy = 2, kFailed = 3, kCancelled = 4;
}
// Pending job kinds of a slot.
namespace job_kind {
constexpr uint32_t kNone = 0, kOpenRead = 1, kOpenWrite = 2, kRead = 3, kWrite = 4, kResize = 5, kClose = 6;
}
// Statuses a transfer job leaves in its block.
namespace job_status {
constexpr int32_t kOk = 0, kFailed = -1, kCancelled = 1;
}

// A rename request, owned by its caller until done.
namespace rename_request {
constexpr uint32_t kSource = 0, kDestination = 4, kDone = 8, kStatus = 12, kError = 16, kBytes = 20;
}

// An entry of the synchronous-open prefix list; its handles follow the fixed part.
namespace prefix_entry {
constexpr uint32_t kPrevious = 0, kNext = 4, kBlock = 8, kOwnsBlock = 12, kPrefix = 16;  // 260 bytes
constexpr uint32_t kPrefixLength = 276, kDepthLimit = 280, kHandleCount = 284, kHandles = 288;
}

// A file copy request.
namespace copy_request {
constexpr uint32_t kState = 0, kCopyStage = 4, kHold = 8;
constexpr uint32_t kFinalName = 12, kTempName = 272;  // 260 bytes each
constexpr uint32_t kSource = 532, kDest = 536;
constexpr uint32_t kSourceBytes = 544, kBytesWritten = 552;  // u64
constexpr uint32_t kTotalSectors = 560, kLastSectors = 564, kChunk = 568, kBuffers = 572;  // two pointers
constexpr uint32_t kRename = 580;                                                          // a rename request
constexpr uint32_t kRenameQueued = 600, kPrevious = 604, kNext = 608, kBytes = 616;
constexpr uint32_t kChunkSectors = 64;
}  // namespace copy_request
namespace copy_state {
constexpr int32_t kIdle = 0, kStart = 1, kCopying = 2, kFinished = 3, kFailed = 4;
}
namespace copy_stage {
constexpr int32_t kTransfer = 2, kTrim = 3, kClose = 4, kRename = 5;
}

// A device's operation table: slots of 4 bytes.
namespace device {
constexpr uint32_t kService = 0, kInit = 1, kSizeByPath = 2, kOpen = 4, kClose = 5, kSeek = 6, kTell = 7, kRead = 8;
constexpr uint32_t kStatus = 11, kControl = 24, kSlots = 25;
constexpr uint32_t Slot(uint32_t table, uint32_t slot) { return table + 4 * slot; }
}  // namespace device
// The file module's tables.
namespace device_entry {
constexpr uint32_t kCount = 32, kDevice = 0, kName = 4, kNameBytes = 12, kBytes = 16;
}
namespace open_file {
constexpr uint32_t kCount = 80, kDevice = 0, kHandle = 4, kBytes = 8;
}
constexpr uint32_t kDefaultDeviceNameBytes = 9;
// Control codes the file module sends.
namespace control {
constexpr uint32_t kPathPrefix = 100, kTransferredHigh = 200, kTransferredLow = 201, kSizeByNameHigh = 202;
constexpr uint32_t kSizeByNameLow = 203, kSizeLow = 300, kSizeHigh = 301, kSizeLow2 = 302, kRetry = 400;
constexpr uint32_t kDispatch = 500, kCancel = 501, kOpenDone = 600;
}  // namespace control

// A file of the memory device.
namespace mem_file {
constexpr uint32_t kCount = 80;
constexpr uint32_t kInUse = 0, kState = 1;  // u8 each
constexpr uint32_t kUnitBytes = 4, kSizeBytes = 8, kUnitCount = 12, kPosition = 16, kLastBytes = 20, kLastUnits = 24;
constexpr uint32_t kPath = 28, kPathBytes = 18;
constexpr uint32_t kReadOffset = 48, kReadBytes = 52, kBytes = 56;
constexpr uint8_t kStateIdle = 0, kStateDone = 1, kStateCopying = 2, kStateFailed = 3;
}  // namespace mem_file
constexpr uint32_t kMemReportTextBytes = 300;

// The layer's report texts, at kFileReports + 0x40 x number. Texts marked "format" take the
// arguments named beside them.
enum class FileReport : uint32_t {
  kPlatformLockCreateFailed,
  kTitleWorkerFailed,
  kSecondWorkerFailed,
  kBasePathTooShort,
  kBasePathNoDevice,
  kBasePathTooLong,
  kNameTooLong,          // format: the name
  kSizeByNameNull,
  kSizeByNameHighNull,
  kSizeByNameLowNull,
  kExistsNull,
  kUnsupported,
  kPrefixLockCreateFailed,
  kPrefixLockEnterFailed,
  kPrefixLockLeaveFailed,
  kPrefixRemoveNull,
  kPrefixMatchEntryNull,
  kPrefixMatchNull,
  kSlotNull,             // format: the operation
  kSlotFree,             // format: the operation
  kBufferNull,
  kSectorsNegative,
  kReadFromWriteSlot,
  kWriteToReadSlot,
  kResizeNegative,
  kResizeReadSlot,
  kOpenNameNull,
  kOpenModeBad,
  kNoFreeSlot,
  kEventFailed,
  kWriteOnTitleDevice,
  kRenameNull,
  kImmediateOpenFailed,  // format: error code, path
  kOpenReadFailed,       // format: error code, path
  kOpenWriteFailed,      // format: error code, path
  kReadFailed,           // format: error code, path
  kWriteFailed,          // format: error code, path
  kResizeFailed,         // format: error code, path
  kCloseFailed,          // format: error code, path
  kRenameFailed,         // format: error code, source, destination
  kCopyLockCreateFailed,
  kCopyRequestNull,
  kFileNameNull,
  kFilePathEmpty,
  kFilePathTooLong,
  kNoFreeFile,
  kNoDevice,
  kNoOpenSlot,
  kOpenFailed,
  kFileNull,
  kNoCloseSlot,
  kNoSeekSlot,
  kNoTellSlot,
  kNoReadSlot,
  kNoStatusSlot,
  kSizeFailed,
  kNoSizeSlot,
  kAddDeviceNameNull,
  kAddDeviceFunctionNull,
  kAddDeviceFailed,
  kDeviceNameTooLong,
  kDefaultDeviceNull,
  kDefaultDeviceUnknown,
  kDefaultDeviceTooLong,
  kMemPathTooLong,       // format: the path, the limit
  kMemFileNull,
  kMemPathNull,
  kMemArgument,
  kMemNoFreeFile,
  kMemUnitsNegative,
  kMemBufferNull,
  kMemRangeOutside,      // format: address, bytes
  kCount,
};
constexpr uint32_t kFileReportStride = 0x40;
constexpr uint32_t FileReportText(FileReport r) { return addr::kFileReports + uint32_t(r) * kFileReportStride; }

}  // namespace game::audio_a_platform
