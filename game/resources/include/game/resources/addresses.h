#pragma once
// Guest addresses of the resource manager, file slots and archives (subsystem 17).

#include <cstdint>

namespace game::resources::addr {

// No image address fixes these functions; they take the subsystem's window of the table.
constexpr uint32_t kWindow = 0x8F110000;
constexpr uint32_t kResourceLoadStartSimple = kWindow + 0x0;  // (handle, file name, heap index) -> 1 started
constexpr uint32_t kResourceIsBusy = kWindow + 0x4;           // (handle) -> 1 while the load is pending
constexpr uint32_t kResourceGetSize = kWindow + 0x8;          // (handle) -> loaded size or 0
constexpr uint32_t kResourceGetData = kWindow + 0xC;          // (handle) -> loaded data or 0
constexpr uint32_t kResourceReleaseEx = kWindow + 0x10;       // (handle, tidy flag)

// The sprite-slot array: (slot, kind, 7, 0) shows a slot; (slot) clears it.
constexpr uint32_t kSpriteSlotShow = kWindow + 0x14;
constexpr uint32_t kSpriteSlotReset = kWindow + 0x18;
// The native hooks' state that the emulated machine's reset rebuilds.
constexpr uint32_t kHookFlagBlockReset = kWindow + 0xF00;
constexpr uint32_t kMachineBackupAreaBuild = kWindow + 0xF04;  // (five-byte settings record)

// ---- file slots: ids 1-8, 0 names no slot ----
constexpr uint32_t kFileSlotsInit = kWindow + 0x100;
constexpr uint32_t kFileSlotsShutdown = kWindow + 0x104;  // also closes the files still open
constexpr uint32_t kFileSlotOpen = kWindow + 0x108;       // (path, read flag, unbuffered flag) -> id or 0
constexpr uint32_t kFileSlotClose = kWindow + 0x10C;      // (id)
constexpr uint32_t kFileSlotReadAsync = kWindow + 0x110;  // (id, offset u64, count, buffer) -> 1 started or done, 0
constexpr uint32_t kFileSlotPoll = kWindow + 0x114;       // (id) -> state; 4 for an id that names no slot
constexpr uint32_t kFileSlotRead = kWindow + 0x118;       // (id, count, buffer) -> 1 read, 0 failed
constexpr uint32_t kFileSlotSeek = kWindow + 0x11C;       // (id, distance s64, method 0-2) -> 1/0
constexpr uint32_t kFileSlotGetInfo = kWindow + 0x120;    // (id, FileInfoRecord or 0) -> 1/0
constexpr uint32_t kFileSlotGetSize = kWindow + 0x124;    // (id, u32 out) -> 1/0 (the out is 0 on failure)
constexpr uint32_t kFileQueryInfo = kWindow + 0x128;      // (path, FileInfoRecord or 0) -> 1 the file exists

// ---- archive images ----
constexpr uint32_t kArchiveInit = kWindow + 0x200;              // (archive)
constexpr uint32_t kArchiveOpen = kWindow + 0x204;              // (archive, image, loaded length) -> 1/0
constexpr uint32_t kArchiveIsOpen = kWindow + 0x208;            // (archive) -> 1/0
constexpr uint32_t kArchiveEntryCount = kWindow + 0x20C;        // (archive) -> count
constexpr uint32_t kArchiveFind = kWindow + 0x210;              // (archive, name) -> index or -1
constexpr uint32_t kArchiveEntryOffset = kWindow + 0x214;       // (archive, index) -> offset or 0
constexpr uint32_t kArchiveEntrySize = kWindow + 0x218;         // (archive, index) -> stored size or 0
constexpr uint32_t kArchiveEntryUnpackedSize = kWindow + 0x21C; // (archive, index) -> unpacked size or 0
constexpr uint32_t kArchiveEntryData = kWindow + 0x220;         // (archive, index) -> address or 0
constexpr uint32_t kArchiveEntryExtract = kWindow + 0x224;      // (archive, destination, index, capacity) -> 1/0
constexpr uint32_t kArchiveClear = kWindow + 0x228;             // (archive): keeps the directory's storage
constexpr uint32_t kArchiveClose = kWindow + 0x22C;             // (archive): releases it

// ---- resource handles and the resource manager ----
constexpr uint32_t kResourceHandleInit = kWindow + 0x300;    // (handle)
constexpr uint32_t kResourceHasFailed = kWindow + 0x304;     // (handle) -> 1 failed or the manager fatal
constexpr uint32_t kResourceQueueBefore = kWindow + 0x308;   // (handle a, handle b) -> 1 a sorts first
// (handle, source name or 0, name, heap index, whole-archive flag) -> 1 started
constexpr uint32_t kResourceLoadStart = kWindow + 0x30C;
constexpr uint32_t kResourceRelease = kWindow + 0x310;         // (handle)
constexpr uint32_t kResourceSearchRoot = kWindow + 0x314;      // (index) -> root text or 0
constexpr uint32_t kResourceResolvePath = kWindow + 0x318;     // (name, out GuestString) -> 1 found
constexpr uint32_t kResourceHandleSetNames = kWindow + 0x31C;  // (handle, source name, name, path) -> 1/0
constexpr uint32_t kResourceHandleFreeNames = kWindow + 0x320; // (handle)
constexpr uint32_t kResourceFreeData = kWindow + 0x324;        // (handle)
constexpr uint32_t kResourceCancel = kWindow + 0x328;          // (handle) -> 1
constexpr uint32_t kResourceQueueTidy = kWindow + 0x32C;
constexpr uint32_t kResourceReadFailed = kWindow + 0x330;   // (handle) -> the manager's fatal flag
constexpr uint32_t kResourceHandleStep = kWindow + 0x334;   // (handle) -> 1 active
constexpr uint32_t kResourceManagerPump = kWindow + 0x338;
constexpr uint32_t kResourceManagerFlush = kWindow + 0x33C;
constexpr uint32_t kResourceWait = kWindow + 0x340;         // (handle): pump steps until it settles
constexpr uint32_t kResourceManagerGuardInit = kWindow + 0x344;
constexpr uint32_t kResourceManagerAcquire = kWindow + 0x348;
constexpr uint32_t kResourceManagerGuardRelease = kWindow + 0x34C;
constexpr uint32_t kResourceManagerConstruct = kWindow + 0x350;
constexpr uint32_t kResourceManagerDestruct = kWindow + 0x354;
constexpr uint32_t kResourceManagerAudioInit = kWindow + 0x358;
constexpr uint32_t kResourceManagerUpdate = kWindow + 0x35C;
constexpr uint32_t kResourceManagerShutdown = kWindow + 0x360;
constexpr uint32_t kResourceRequestArchiveRelease = kWindow + 0x364;
// Marks that a package load completed (the asset catalogue calls it once per load).
constexpr uint32_t kResourceManagerSetFlag155 = kWindow + 0x368;

// ---- Handler family: the send-class state and the count helpers of the object send ----
constexpr uint32_t kSendClassCounterReset = kWindow + 0xA00;  // () -> the counter's address
constexpr uint32_t kSendClassEnableClear = kWindow + 0xA04;   // () -> the enable byte's address
constexpr uint32_t kSendClassSet = kWindow + 0xA08;           // (emulated slot entry, count variable)
constexpr uint32_t kViewMarginTest = kWindow + 0xA0C;         // (value variable, margin, depth)
constexpr uint32_t kCountAdjustAndShift = kWindow + 0xA10;    // (shift byte, count variable)

// ---- loader address functions ----
// (emulated address) -> the guest address of its halfword in the 8 MB memory block.
constexpr uint32_t kEmuBlock8MBAddress = kWindow + 0xB00;

// ---- data (no image address fixes it: the subsystem's data window) ----
constexpr uint32_t kData = 0x7D100000;
constexpr uint32_t kFileSlots = kData + 0x000;             // 8 FileSlot records
constexpr uint32_t kPlatformWorkerConfig = kData + 0xA00;  // 36 bytes, read-only
constexpr uint32_t kResourceManagerStorage = kData + 0xC00;   // the ResourceManager record, 276 bytes
constexpr uint32_t kResourceManagerPointer = kData + 0xD20;   // the manager while it exists, else 0
constexpr uint32_t kResourceManagerRefCount = kData + 0xD24;  // s32: start-up references
// The load that last stepped without progress: handle, its state, tick count (ms) when it stopped.
constexpr uint32_t kResourceStallRecord = kData + 0xD28;  // 12 bytes
// Texts of the resource manager (values of this port).
constexpr uint32_t kResourcePrefixP = kData + 0xE00;     // 3 characters: names that may have a Q form
constexpr uint32_t kResourcePrefixQ = kData + 0xE04;     // 5 characters put in front of such a name
constexpr uint32_t kResourceSeparator = kData + 0xE0C;   // 1 character between a search root and a name
constexpr uint32_t kResourceLabelSource = kData + 0xE10; // heap labels of the three name copies
constexpr uint32_t kResourceLabelName = kData + 0xE30;
constexpr uint32_t kResourceLabelPath = kData + 0xE50;
constexpr uint32_t kResourceLabelStaging = kData + 0xE70;
constexpr uint32_t kResourceLabelInflate = kData + 0xE90;
constexpr uint32_t kResourceTextWait = kData + 0xEB0;         // a blocking wait during the game loop
constexpr uint32_t kResourceTextBadHeader = kData + 0xF00;    // (path) archive header magic wrong
constexpr uint32_t kResourceTextNoMember = kData + 0xF40;     // (name) member not in its archive
constexpr uint32_t kResourceTextNoAudioHandle = kData + 0xF80; // (path) audio data handle not opened

}  // namespace game::resources::addr
