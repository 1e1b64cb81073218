// Data of audio library A's file layer: the two devices' operation tables, the title device's
// prefix ("game:", the runtime's device), the default base path on the user data device
// ("usr:\"), the device names, the workers' initial priority and the layer's report texts. The
// wording and these choices are this port's.

#include <array>
#include <cstdint>

#include "game/audio_a_platform/addresses.h"
#include "game/audio_a_platform/file_records.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

using game::audio_a_platform::FileReport;

// Fills the guest memory that the file layer reads as ready-made data. Two tables pair operation
// numbers with guest function addresses, one table per device, and a third pairs report numbers
// with their texts. A single function walks them, stores each entry at the address its number
// gives and adds a few strings and a priority; the registration at the end makes that function
// known to the runtime. The tables here are constants on the host side and guest code sees only
// the copies, so the function has to run before guest code uses a device or a report.
struct Slot {
  uint32_t slot, function;
};

// Operations missing from this list get no store, so their words keep what guest memory already
// holds; here those are slot 1 and slots 12 to 23. Slots 3, 9 and 10 are plain numbers because the
// device namespace has no name for them. Closing through this table goes to
// kSndAPlatDiscardLocked, the same function the copy machine uses to give up a slot.
constexpr Slot kPlatformDevice[] = {
    {game::audio_a_platform::device::kService, game::ap::kSndAPlatService},      {game::audio_a_platform::device::kSizeByPath, game::ap::kSndAPlatSizeByName},
    {3, game::ap::kSndAPlatSectorSize},               {game::audio_a_platform::device::kOpen, game::ap::kSndAPlatOpen},
    {game::audio_a_platform::device::kClose, game::ap::kSndAPlatDiscardLocked},  {game::audio_a_platform::device::kSeek, game::ap::kSndAPlatSeek},
    {game::audio_a_platform::device::kTell, game::ap::kSndAPlatTell},            {game::audio_a_platform::device::kRead, game::ap::kSndAPlatStartReadLocked},
    {9, game::ap::kSndAPlatStartWriteLocked},         {10, game::ap::kSndAPlatFileExists},
    {game::audio_a_platform::device::kStatus, game::ap::kSndAPlatDeviceStatus},  {game::audio_a_platform::device::kControl, game::ap::kSndAPlatControl},
};

// Slots 9 and 10 are bound to other operations here than in the platform table: 9 to a cancel
// instead of a write start, 10 to the unit size instead of the existence test. Code that calls
// these slots must therefore know which device it holds. Slots 0, 3 and 14 to 23 get no store.
constexpr Slot kMemoryDevice[] = {
    {game::audio_a_platform::device::kInit, game::ap::kSndAMemSetReporter}, {game::audio_a_platform::device::kSizeByPath, game::ap::kSndAMemSizeByPath}, {game::audio_a_platform::device::kOpen, game::ap::kSndAMemOpen},
    {game::audio_a_platform::device::kClose, game::ap::kSndAMemClose},      {game::audio_a_platform::device::kSeek, game::ap::kSndAMemSeek},             {game::audio_a_platform::device::kTell, game::ap::kSndAMemTell},
    {game::audio_a_platform::device::kRead, game::ap::kSndAMemRead},        {9, game::ap::kSndAMemCancel},                    {10, game::ap::kSndAMemUnitBytes},
    {game::audio_a_platform::device::kStatus, game::ap::kSndAMemStatus},    {12, game::ap::kSndAMemSetUnitBytes},             {13, game::ap::kSndAMemLastBytes},
    {game::audio_a_platform::device::kControl, game::ap::kSndAMemControl},
};

// One text with its number. The number alone decides the guest address, so the order of the
// entries in the table has no effect on where a text lands.
struct Report {
  FileReport id;
  const char* text;
};

// Each text has 0x40 bytes of room, terminator included; a longer one would run into the text of
// the next number. kNameTooLong, for example, is number 6 and lies 0x180 bytes past kFileReports.
// The placeholders must match in kind and order what the reporting code passes: kRenameFailed
// takes an error number and then two string addresses. Limits such as 80, 297 and 11 are written
// out in the words, so a change of the matching constants has to be repeated here.
constexpr Report kReports[] = {
    {FileReport::kPlatformLockCreateFailed, "platform file lock could not be created"},
    {FileReport::kTitleWorkerFailed, "title file worker could not be created"},
    {FileReport::kSecondWorkerFailed, "storage file worker could not be created"},
    {FileReport::kBasePathTooShort, "base path is shorter than 2 characters"},
    {FileReport::kBasePathNoDevice, "base path names no device"},
    {FileReport::kBasePathTooLong, "base path is too long or cannot be read"},
    {FileReport::kNameTooLong, "file name too long for a platform path: %s"},
    {FileReport::kSizeByNameNull, "size by name: null name"},
    {FileReport::kSizeByNameHighNull, "size by name (high word): null name"},
    {FileReport::kSizeByNameLowNull, "size by name (low word): null name"},
    {FileReport::kExistsNull, "file exists: null name"},
    {FileReport::kUnsupported, "unsupported platform file operation"},
    {FileReport::kPrefixLockCreateFailed, "prefix list lock could not be created"},
    {FileReport::kPrefixLockEnterFailed, "prefix list lock could not be entered"},
    {FileReport::kPrefixLockLeaveFailed, "prefix list lock could not be left"},
    {FileReport::kPrefixRemoveNull, "prefix remove: null entry"},
    {FileReport::kPrefixMatchEntryNull, "prefix match entry: null argument"},
    {FileReport::kPrefixMatchNull, "prefix match: null name or match word"},
    {FileReport::kSlotNull, "null file slot given to operation %08X"},
    {FileReport::kSlotFree, "free file slot given to operation %08X"},
    {FileReport::kBufferNull, "file transfer: null buffer"},
    {FileReport::kSectorsNegative, "file transfer: negative sector count"},
    {FileReport::kReadFromWriteSlot, "read from a file opened for writing"},
    {FileReport::kWriteToReadSlot, "write to a file opened for reading"},
    {FileReport::kResizeNegative, "resize to a negative size"},
    {FileReport::kResizeReadSlot, "resize of a file opened for reading"},
    {FileReport::kOpenNameNull, "file open: null name"},
    {FileReport::kOpenModeBad, "file open: unknown mode"},
    {FileReport::kNoFreeSlot, "file open: all 80 file slots are in use"},
    {FileReport::kEventFailed, "file open: event could not be created"},
    {FileReport::kWriteOnTitleDevice, "file open: the title device is never written"},
    {FileReport::kRenameNull, "rename: null request"},
    {FileReport::kImmediateOpenFailed, "immediate open failed (error %u): %s"},
    {FileReport::kOpenReadFailed, "open for reading failed (error %u): %s"},
    {FileReport::kOpenWriteFailed, "open for writing failed (error %u): %s"},
    {FileReport::kReadFailed, "read failed (error %u): %s"},
    {FileReport::kWriteFailed, "write failed (error %u): %s"},
    {FileReport::kResizeFailed, "resize failed (error %u): %s"},
    {FileReport::kCloseFailed, "close failed (error %u): %s"},
    {FileReport::kRenameFailed, "rename failed (error %u): %s to %s"},
    {FileReport::kCopyLockCreateFailed, "file copy lock could not be created"},
    {FileReport::kCopyRequestNull, "file copy: null request"},
    {FileReport::kFileNameNull, "file: null or unreadable name"},
    {FileReport::kFilePathEmpty, "file: empty path"},
    {FileReport::kFilePathTooLong, "file: path longer than 297 characters"},
    {FileReport::kNoFreeFile, "file: all 80 open files are in use"},
    {FileReport::kNoDevice, "file: no device for the name"},
    {FileReport::kNoOpenSlot, "file: the device cannot open"},
    {FileReport::kOpenFailed, "file: the device did not open the file"},
    {FileReport::kFileNull, "file: null file"},
    {FileReport::kNoCloseSlot, "file: the device cannot close"},
    {FileReport::kNoSeekSlot, "file: the device cannot seek"},
    {FileReport::kNoTellSlot, "file: the device cannot tell"},
    {FileReport::kNoReadSlot, "file: the device cannot read"},
    {FileReport::kNoStatusSlot, "file: the device has no status"},
    {FileReport::kSizeFailed, "file: size could not be read"},
    {FileReport::kNoSizeSlot, "file: the device has no size by name"},
    {FileReport::kAddDeviceNameNull, "add device: null name"},
    {FileReport::kAddDeviceFunctionNull, "add device: null descriptor function"},
    {FileReport::kAddDeviceFailed, "add device: registration failed"},
    {FileReport::kDeviceNameTooLong, "device name longer than 11 characters"},
    {FileReport::kDefaultDeviceNull, "default device: null name"},
    {FileReport::kDefaultDeviceUnknown, "default device: no such device"},
    {FileReport::kDefaultDeviceTooLong, "default device: name longer than 8 characters"},
    {FileReport::kMemPathTooLong, "memory path %s is not shorter than %u characters"},
    {FileReport::kMemFileNull, "memory device: null file"},
    {FileReport::kMemPathNull, "memory device: null path"},
    {FileReport::kMemArgument, "memory device: unsupported open argument"},
    {FileReport::kMemNoFreeFile, "memory device: all 80 files are open"},
    {FileReport::kMemUnitsNegative, "memory device: negative unit count"},
    {FileReport::kMemBufferNull, "memory device: null buffer"},
    {FileReport::kMemRangeOutside, "memory device: %08X + %u bytes is not guest memory"},
};
// Stops the build when a report number is added without a text. Only the totals are compared, so
// one number entered twice could hide a missing one.
static_assert(std::size(kReports) == size_t(FileReport::kCount));

// Every store goes to a fixed guest address and depends on no earlier one, so the order of the
// lines is free and a second run writes the same values.
void LayAudioAFilesData(uint8_t* base) {
  // A slot is 4 bytes, so control, slot 24, ends up 96 bytes past the start of the table.
  for (const Slot& s : kPlatformDevice) rex::Store32(base, game::audio_a_platform::device::Slot(game::ap::kPlatformDevice, s.slot), s.function);
  for (const Slot& s : kMemoryDevice) rex::Store32(base, game::audio_a_platform::device::Slot(game::ap::kMemoryDevice, s.slot), s.function);
  rex::StoreString(base, game::ap::kTitleDevicePrefix, "game:");
  rex::StoreString(base, game::ap::kTitleDeviceShort, "D:");
  // The doubled backslash is C++ escaping; the stored path has five characters and ends in one
  // backslash.
  rex::StoreString(base, game::ap::kDefaultBasePath, "usr:\\");
  rex::StoreString(base, game::ap::kPlatThreadModuleText, "platform worker threads");
  // A device name may have 11 characters and a default device name 8; PLATFORM has exactly 8, so
  // it fits both.
  rex::StoreString(base, game::ap::kPlatformDeviceName, "PLATFORM");
  rex::StoreString(base, game::ap::kMemoryDeviceName, "MEMORY");
  rex::Store32(base, game::ap::kWorkerPriority, 1);
  for (const Report& r : kReports) rex::StoreString(base, game::audio_a_platform::FileReportText(r.id), r.text);
}

}  // namespace

REX_IMAGE_DATA("audio_a_files", LayAudioAFilesData)
