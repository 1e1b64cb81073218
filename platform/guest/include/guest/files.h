#pragma once
// The platform library's Win32-style file calls over the game data folder: open (FileCreate), read
// with or without an overlapped request, the result of an overlapped read, the file position, the
// information by handle and by path (FileFindFirst), the calling thread's last error, the file-system
// cache size and the platform worker that serves overlapped reads.
//
// Paths name the "game:" device and resolve below the game data folder; ".." never leaves it.
// Overlapped reads are truly asynchronous: FileRead queues the read and answers 997, the platform's
// I/O thread reads into guest memory and then, under the platform's lock, fills the request's status
// and count and sets its event. Closing a file waits for its reads in flight, and PlatformWorkerStop
// finishes every queued read before the thread ends. The guest entry points are in guest/imports.h.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace guest::files {

// Access, share, disposition and flag words.
constexpr uint32_t kGenericRead = 0x80000000u;
constexpr uint32_t kGenericWrite = 0x40000000u;
constexpr uint32_t kGenericAll = 0x10000000u;
constexpr uint32_t kShareRead = 1u;
constexpr uint32_t kShareWrite = 2u;
constexpr uint32_t kCreateNew = 1u;         // a new file only: fails when it exists (user data device)
constexpr uint32_t kCreateAlways = 2u;      // a new file, or an existing one cut to 0 (user data device);
                                            // staged on a mounted device (MountDevice)
constexpr uint32_t kOpenExisting = 3u;      // an existing file only
constexpr uint32_t kTruncateExisting = 5u;  // an existing file only, cut to length 0 (needs write access)
constexpr uint32_t kOpenAlways = 4u;        // made when missing: on the user data device only
constexpr uint32_t kFlagWriteThrough = 0x80000000u;
constexpr uint32_t kFlagOverlapped = 0x40000000u;
constexpr uint32_t kFlagNoBuffering = 0x20000000u;
constexpr uint32_t kFlagSequentialScan = 0x08000000u;  // a hint; the host reads ahead anyway
constexpr uint32_t kAttributeReadOnly = 0x01u;
constexpr uint32_t kAttributeDirectory = 0x10u;
constexpr uint32_t kAttributeNormal = 0x80u;
// The failed result of FileCreate and FileFindFirst.
constexpr uint32_t kInvalidHandleValue = 0xFFFFFFFFu;
// Seek methods of FileSetPosition.
constexpr uint32_t kSeekBegin = 0, kSeekCurrent = 1, kSeekEnd = 2;

// The last errors the calls leave.
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorPathNotFound = 3;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorInvalidHandle = 6;
constexpr uint32_t kErrorCrc = 23;  // the data could not be read
constexpr uint32_t kErrorGenFailure = 31;
constexpr uint32_t kErrorSharingViolation = 32;
constexpr uint32_t kErrorFileExists = 80;
constexpr uint32_t kErrorHandleEof = 38;
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorInvalidName = 123;
constexpr uint32_t kErrorAlreadyExists = 183;
constexpr uint32_t kErrorNegativeSeek = 131;
constexpr uint32_t kErrorFilenameTooLong = 206;
constexpr uint32_t kErrorDiskFull = 112;
constexpr uint32_t kErrorIoIncomplete = 996;
constexpr uint32_t kErrorIoPending = 997;
constexpr uint32_t kErrorNoAccess = 998;  // a buffer or record the call cannot touch

// Paths are at most this many bytes with their terminator.
constexpr uint32_t kMaxPath = 260;

// The overlapped request: five words. The platform owns the status and the count; the caller sets
// the offset and the event (or 0). The status reads kStatusPending while the read is queued or
// running, then kStatusSuccess, kStatusEndOfFile or another failure status.
namespace overlapped {
constexpr uint32_t kStatus = 0;
constexpr uint32_t kTransferred = 4;
constexpr uint32_t kOffsetLow = 8;
constexpr uint32_t kOffsetHigh = 12;
constexpr uint32_t kEvent = 16;
constexpr uint32_t kSize = 20;
}  // namespace overlapped
constexpr uint32_t kStatusSuccess = 0;
constexpr uint32_t kStatusPending = 0x103u;
constexpr uint32_t kStatusUnsuccessful = 0xC0000001u;
constexpr uint32_t kStatusAccessViolation = 0xC0000005u;
constexpr uint32_t kStatusEndOfFile = 0xC0000011u;
constexpr uint32_t kStatusDeviceDataError = 0xC000009Cu;
constexpr uint32_t kStatusDiskFull = 0xC000007Fu;

// FileGetInfoByHandle's record. File times are the platform's 64-bit counts of 100 ns since
// 1601-01-01, low word first.
namespace handle_info {
constexpr uint32_t kAttributes = 0;
constexpr uint32_t kCreationTime = 4;
constexpr uint32_t kLastAccessTime = 12;
constexpr uint32_t kLastWriteTime = 20;
constexpr uint32_t kVolumeSerial = 28;
constexpr uint32_t kSizeHigh = 32;
constexpr uint32_t kSizeLow = 36;
constexpr uint32_t kLinks = 40;
constexpr uint32_t kIndexHigh = 44;
constexpr uint32_t kIndexLow = 48;
constexpr uint32_t kSize = 52;
}  // namespace handle_info

// FileFindFirst's record.
namespace find_data {
constexpr uint32_t kAttributes = 0;
constexpr uint32_t kCreationTime = 4;
constexpr uint32_t kLastAccessTime = 12;
constexpr uint32_t kLastWriteTime = 20;
constexpr uint32_t kSizeHigh = 28;
constexpr uint32_t kSizeLow = 32;
constexpr uint32_t kFileName = 44;            // the last part of the path, terminated
constexpr uint32_t kFileNameSize = 260;
constexpr uint32_t kAlternateName = 304;      // 14 bytes, left empty
constexpr uint32_t kSize = 320;
}  // namespace find_data

// The platform worker's configuration record (36 bytes). The worker is the I/O thread; the hardware
// thread and priority are hints, as for every host thread.
namespace worker_config {
constexpr uint32_t kRecordSize = 0;      // 36
constexpr uint32_t kHardwareThread = 4;  // 0-5
constexpr uint32_t kPriority = 8;        // -15..15
constexpr uint32_t kSize = 36;           // the words from +12 on are reserved (0)
}  // namespace worker_config

// The cache the platform keeps for the file system is counted in elements of this size.
constexpr uint32_t kCacheElementSize = 4096;

// The folder the "game:" device resolves to, for this runtime (set by the program at start-up).
void SetGameDataRoot(const std::filesystem::path& root);
// The user data device: its name and the folder it resolves to (set by the program at start-up).
// It is the only device on which files are created, and the only one files are moved on.
constexpr const char* kUserDevice = "usr";
void SetUserDataRoot(const std::filesystem::path& root);
// The folder of the user data device (empty until set).
std::filesystem::path UserDataRoot();

// A device of its own name onto a folder (the platform's contents): "name:\\path" resolves below the
// folder. Files created on it with kCreateAlways are staged: written to a temporary beside their
// target, synced when their handle closes, and put in the target's place by CommitDevice only when
// every write to them succeeded; until then, and after any failure, the old file stays as it was.
// False when the name is taken.
bool MountDevice(const std::string& name, const std::filesystem::path& folder);
// Commits the device's staged files and removes the device: 0, or the error of the first file that
// could not take its target's place (that file's old version stays; its temporary is removed).
uint32_t CommitDevice(const std::string& name);
// Writes a whole file the same way: a synced temporary that is renamed over the target only when
// every byte was written. 0, or the error (the old file stays).
uint32_t ReplaceFile(const std::filesystem::path& target, const void* bytes, size_t size);

// The cache elements the last FileCacheSetSize asked for.
uint32_t CacheElementCount();
// Whether the I/O thread runs.
bool WorkerRunning();
// Whether the I/O thread sleeps for want of reads (the next read queued wakes it).
bool WorkerAsleep();

// How many descriptors of closed game data files are kept for the next open of the same path. An
// open for reading of an existing game data file takes a kept descriptor while neither the file nor a
// folder on its way changed (watched); any change drops them all.
size_t KeptFileCount();
// Whether the kept descriptors' watch is looked at through a change ring (shared memory the kernel
// marks, no system call) where the host gives rings, rather than one system call a look: on unless a
// test turns it off. A change drops the kept descriptors.
void UseChangeRing(bool use);
// Whether the watch runs on a change ring now (it is made with the first watched file).
bool ChangeRingActive();

// Seams for tests, run while they are set.
struct ReadJob {
  uint32_t buffer;
  uint32_t count;
  uint64_t offset;
};
struct IoHooks {
  // Before each read, on the thread that does it (the I/O thread, or one that was about to wait for
  // that read); it may block (a gate). A result other than 0 fails the read with that error instead
  // of reading.
  std::function<uint32_t(const ReadJob&)> before_read{};
  // On a thread about to wait for reads in flight (a close, the worker's stop, a request reused, a
  // wait that does a queued read itself).
  std::function<void()> waiting_for_reads{};
  // In place of rename(2) when a staged file takes its target's place: 0 or an errno value.
  std::function<int(const std::filesystem::path& from, const std::filesystem::path& to)> rename{};
};
void SetIoHooks(IoHooks hooks);

}  // namespace guest::files
