// The platform file layer's paths and globals: the base path, the conversion of library names into
// platform paths and their classification by device, the worker settings, the worker-thread
// module, the 64-bit size and pointer calls and the queries by name. A name whose platform path
// would not fit in 260 bytes is refused and reported rather than cut, so a shorter name never opens
// a different file.
#include <string>

#include "files_internal.h"
#include "guest/files.h"
#include "guest/imports.h"
#include "rex/atomic_word.h"

namespace game::audio_a_platform {
namespace {

using rex::Load32;
using rex::Store32;

// One byte of the 260 is kept for the terminator, so 259 characters is the longest path accepted.
constexpr uint32_t kLongestPlatformPath = kPlatPathBytes - 1;
// Names are read up to this length; a longer one can never make a platform path.
constexpr uint32_t kLongestName = 1024;

std::string BasePath(const uint8_t* base) { return rex::LoadString(base, addr::kBasePath, kLongestPlatformPath); }

// The title device's forms, and whether a platform path lies on it.
bool OnTitleDevice(const uint8_t* base, std::string_view path) {
  // Both forms are matched as prefixes without regard to case. A path shorter than a form does not
  // match, because EqualNoCase reads its missing characters as terminators.
  const std::string shorter = rex::LoadString(base, addr::kTitleDeviceShort, 8);
  const std::string prefix = rex::LoadString(base, addr::kTitleDevicePrefix, 8);
  return files::EqualNoCase(path, shorter, shorter.size()) || files::EqualNoCase(path, prefix, prefix.size());
}

// Index of the last colon at index 1 or later, or npos.
size_t LastColon(std::string_view s) {
  // The test runs before the decrement, so i goes from the last index down to 1 and an empty text
  // skips the loop. A colon at index 0 has no device name before it and does not count.
  for (size_t i = s.size(); i-- > 1;) {
    if (s[i] == ':') return i;
  }
  return std::string::npos;
}

void ToBackslashes(std::string& s) {
  for (char& c : s) {
    if (c == '/') c = '\\';
  }
}

// SndAPathToPlatform (r3 = name, r4 = output of 260 bytes) -> 0, or -1 when the platform path
// would not fit (reported; the output is left empty).
void SndAPathToPlatform(PPCContext& ctx, uint8_t* base) {
  const uint32_t name_address = uint32_t(ctx.r3), out = uint32_t(ctx.r4);
  std::optional<std::string> name;
  // The name is copied to host memory first. An empty optional then means the text was unreadable
  // or longer than 1024 characters, which is kept apart from a null or empty name.
  if (name_address != 0) name = files::ReadText(base, name_address, kLongestName);
  std::string path;
  if (name_address == 0 || (name && name->empty())) {
    // A null or empty name stands for the base path itself.
    path = BasePath(base);
  } else if (name) {
    const std::string prefix = rex::LoadString(base, addr::kTitleDevicePrefix, 8);
    if (LastColon(*name) != std::string::npos) {
      // A name with a colon already carries its device and ignores the base path. The title
      // device's prefix becomes "D", keeping the prefix's last character: with a prefix "dev:",
      // "dev:\a.bin" would become "D:\a.bin". An empty prefix is excluded because it would compare
      // equal to any name.
      path = !prefix.empty() && files::EqualNoCase(*name, prefix, prefix.size()) ? "D" + name->substr(prefix.size() - 1)
                                                                                  : *name;
    } else if ((*name)[0] == '\\' || (*name)[0] == '/') {
      const int32_t colon = int32_t(Load32(base, addr::kBasePathColon));
      // A rooted name keeps only the device of the base path: base "D:\snd\" with colon index 1
      // and name "\x.bin" give "D:\x.bin". The max keeps a negative stored index from turning into
      // a huge length.
      path = BasePath(base).substr(0, size_t(std::max(colon + 1, 0))) + *name;
    } else {
      // Joined without adding a separator; this relies on the trailing backslash that
      // SndASetBasePath puts on the paths it accepts.
      path = BasePath(base) + *name;
    }
  }
  // Emptied before either refusal below, so a caller that ignores the -1 finds an empty text and
  // not leftovers.
  rex::Store8(base, out, 0);
  if (!name && name_address != 0) {
    // This report is passed on unformatted, so the formatter is not handed a name that could not
    // be read within the limit.
    rex::CallGuest(ctx, base, audio_a_core::addr::kSndAPlatformError, {FileReportText(FileReport::kNameTooLong)});
    ctx.r3 = uint32_t(-1);
    return;
  }
  // Checked on the joined path, since a short name can still be too long once the base path stands
  // before it.
  if (path.size() > kLongestPlatformPath) {
    files::ReportFormatted(ctx, base, FileReport::kNameTooLong, {name_address});
    ctx.r3 = uint32_t(-1);
    return;
  }
  // Converted after joining, so slashes from the name and from the base path are both covered.
  ToBackslashes(path);
  rex::StoreString(base, out, path);
  ctx.r3 = 0;
}

// SndAPathIsOtherDevice (r3 = platform path) -> 0 for the title device, 1 for any other
void SndAPathIsOtherDevice(PPCContext& ctx, uint8_t* base) {
  const std::optional<std::string> path = files::ReadText(base, uint32_t(ctx.r3), kLongestName);
  // A path that cannot be read counts as another device.
  ctx.r3 = path && OnTitleDevice(base, *path) ? 0 : 1;
}

// SndASetBasePath (r3 = path or 0). Works on a copy: the caller's text stays as it is.
void SndASetBasePath(PPCContext& ctx, uint8_t* base) {
  const uint32_t path_address = uint32_t(ctx.r3);
  // Cleared before any check, so a refused path leaves the base path empty and does not bring back
  // the previous one.
  rex::FillGuest(base, addr::kBasePath, 0, kPlatPathBytes);
  if (path_address == 0) {
    rex::GuestStackFrame frame(ctx, base, 0);
    rex::CallGuest(ctx, base, audio_a_core::addr::kSndAFormatV, {addr::kBasePath, kPlatPathBytes, addr::kDefaultBasePath});
    // With index 3, a rooted name takes the first four characters of the default path as its
    // device.
    Store32(base, addr::kBasePathColon, 3);
    return;
  }
  std::optional<std::string> path = files::ReadText(base, path_address, kLongestName);
  // Rejects texts too short to hold a device letter and a colon. A text ReadText gave nothing for
  // falls to the next check and is reported as too long.
  if (path && path->size() < 2) {
    rex::CallGuest(ctx, base, audio_a_core::addr::kSndAPlatformError, {FileReportText(FileReport::kBasePathTooShort)});
    return;
  }
  if (!path) {
    rex::CallGuest(ctx, base, audio_a_core::addr::kSndAPlatformError, {FileReportText(FileReport::kBasePathTooLong)});
    return;
  }
  ToBackslashes(*path);
  const size_t colon = LastColon(*path);
  // A base path has to name its device, because rooted names borrow that part from it.
  if (colon == std::string::npos) {
    rex::CallGuest(ctx, base, audio_a_core::addr::kSndAPlatformError, {FileReportText(FileReport::kBasePathNoDevice)});
    return;
  }
  std::string result;
  uint32_t result_colon;
  if (OnTitleDevice(base, *path)) {
    // Everything before the last colon is replaced by "D", so "dev:\snd" becomes "D:\snd" and the
    // colon moves from index 3 to 1.
    result = "D" + path->substr(colon);
    result_colon = 1;
  } else {
    result = *path;
    result_colon = uint32_t(colon);
  }
  // SndAPathToPlatform appends relative names directly, so the separator has to be here. The
  // result holds at least a colon, so back() has a character to read.
  if (result.back() != '\\') result.push_back('\\');
  // Measured after the rewrite and the added backslash, since that is the text to be stored.
  if (result.size() > kLongestPlatformPath) {
    rex::CallGuest(ctx, base, audio_a_core::addr::kSndAPlatformError, {FileReportText(FileReport::kBasePathTooLong)});
    return;
  }
  rex::StoreString(base, addr::kBasePath, result);
  // Path and colon index belong together: SndAPathToPlatform uses the index to cut the device out
  // of this very text.
  Store32(base, addr::kBasePathColon, result_colon);
}

// SndAPlatSetBasePathLocked (r3 = path or 0)
void SndAPlatSetBasePathLocked(PPCContext& ctx, uint8_t* base) {
  // The argument is taken out of r3 before the lock is entered, because that call passes the lock
  // in r3. The lock is left when hold goes out of scope.
  const uint32_t path = uint32_t(ctx.r3);
  files::LockHold hold(ctx, base, addr::kPlatformLock);
  rex::CallGuest(ctx, base, addr::kSndASetBasePath, {path});
}

void SndAPathModuleInit(PPCContext&, uint8_t* base) {
  // Only the first reference clears the base path; later ones leave a path that has been set in
  // the meantime.
  if (files::TakeFirst(base, addr::kPathModuleRefs)) {
    rex::FillGuest(base, addr::kBasePath, 0, kPlatPathBytes);
  }
}

void SndAPathModuleFinish(PPCContext&, uint8_t* base) {
  // Clears the path when the last reference goes. A finish without a matching init changes
  // nothing.
  if (files::ReleaseLast(base, addr::kPathModuleRefs)) rex::FillGuest(base, addr::kBasePath, 0, kPlatPathBytes);
}

void SndAPlatThreadModuleInit(PPCContext& ctx, uint8_t* base) {
  const bool first = files::TakeFirst(base, addr::kPlatThreadModuleRefs);
  // The name is stored on each init, while the lock is created for the first reference only.
  Store32(base, addr::kPlatThreadModuleName, addr::kPlatThreadModuleText);
  if (first) {
    const uint32_t lock = uint32_t(
        rex::CallGuest(ctx, base, addr::kSndALockCreate, {addr::kPlatThreadModuleLockArea, lock_object::kAreaSize}));
    rex::AtomicWord32(base, addr::kPlatThreadModuleLock).Store(lock);
  }
}

void SndAPlatThreadModuleFinish(PPCContext& ctx, uint8_t* base) {
  if (!files::ReleaseLast(base, addr::kPlatThreadModuleRefs)) return;
  // The exchange takes the lock out of its word in one step, so only one caller gets it to
  // destroy. A 0 means there is none.
  if (const uint32_t lock = rex::AtomicWord32(base, addr::kPlatThreadModuleLock).Exchange(0)) {
    rex::CallGuest(ctx, base, addr::kSndALockDestroy, {lock});
  }
}

// SndAPlatSetWorkerPriority (r3 = priority)
void SndAPlatSetWorkerPriority(PPCContext& ctx, uint8_t* base) {
  const uint32_t priority = uint32_t(ctx.r3);
  // The setting is stored first, then applied to those of the two workers that exist; a worker
  // word of 0 is skipped.
  Store32(base, addr::kWorkerPriority, priority);
  for (const uint32_t worker : {addr::kTitleWorker, addr::kStorageWorker}) {
    if (const uint32_t thread = Load32(base, worker)) {
      rex::CallGuest(ctx, base, addr::kSndAPlatThreadSetPriority, {thread, priority});
    }
  }
}

// SndAPlatSetWorkerProcessor (r3 = processor)
void SndAPlatSetWorkerProcessor(PPCContext& ctx, uint8_t* base) {
  const uint32_t processor = uint32_t(ctx.r3);
  Store32(base, addr::kWorkerProcessor, processor);
  // Works as for the priority: the stored value stays even when neither worker exists yet.
  for (const uint32_t worker : {addr::kTitleWorker, addr::kStorageWorker}) {
    if (const uint32_t thread = Load32(base, worker)) {
      rex::CallGuest(ctx, base, addr::kSndAPlatThreadSetProcessor, {thread, processor});
    }
  }
}

bool PlatformCallFailed(PPCContext& ctx, uint8_t* base, uint32_t low) {
  // All ones in the low word is either the failure mark or a real value, as for a size of
  // 0x1FFFFFFFF. The last error decides, and it is asked for only in that case.
  return low == 0xFFFFFFFFu && uint32_t(rex::CallGuest(ctx, base, guest::kThreadLastError, {})) != 0;
}

// SndAPlatGetFileSize64 (r3 = handle, r4 = out u64) -> 1 or 0
void SndAPlatGetFileSize64(PPCContext& ctx, uint8_t* base) {
  const uint32_t handle = uint32_t(ctx.r3), out = uint32_t(ctx.r4);
  // Either null answers 0 without a report, and nothing is written.
  if (handle == 0 || out == 0) {
    ctx.r3 = 0;
    return;
  }
  rex::GuestStackFrame frame(ctx, base, 8);
  // The platform call returns the low word and writes the high one through a pointer, so it needs
  // a guest address; the frame lends one for the duration of this call.
  const uint32_t high = frame.Local();
  Store32(base, high, 0);
  const uint32_t low = uint32_t(rex::CallGuest(ctx, base, guest::kFileGetSize, {handle, high}));
  if (PlatformCallFailed(ctx, base, low)) {
    ctx.r3 = 0;
    return;
  }
  // Joins the halves: high 1 and low 0x800 give 0x100000800. The output is written only on
  // success.
  rex::Store64(base, out, uint64_t(Load32(base, high)) << 32 | low);
  ctx.r3 = 1;
}

// SndAPlatSetFilePointer64 (r3 = handle, r4 = distance s64, r5 = out u64 or 0, r6 = origin) -> 1 or 0
void SndAPlatSetFilePointer64(PPCContext& ctx, uint8_t* base) {
  const uint32_t handle = uint32_t(ctx.r3), out = uint32_t(ctx.r5), origin = uint32_t(ctx.r6);
  const uint64_t distance = ctx.r4;
  if (handle == 0) {
    ctx.r3 = 0;
    return;
  }
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t high = frame.Local();
  // This word works both ways: it carries the upper half of the distance in and the upper half of
  // the new position out. A distance of -1 goes in as 0xFFFFFFFF in both halves.
  Store32(base, high, uint32_t(distance >> 32));
  const uint32_t low =
      uint32_t(rex::CallGuest(ctx, base, guest::kFileSetPointer, {handle, uint32_t(distance), high, origin}));
  if (PlatformCallFailed(ctx, base, low)) {
    ctx.r3 = 0;
    return;
  }
  // The new position is optional here; with no output address the pointer still moves and the
  // answer is 1.
  if (out != 0) rex::Store64(base, out, uint64_t(Load32(base, high)) << 32 | low);
  ctx.r3 = 1;
}

// The named file's byte size, all ones when it cannot be found (or its name not converted).
uint64_t SizeByName(PPCContext& ctx, uint8_t* base, uint32_t name) {
  // One frame holds the converted path and, 264 bytes in, the find record.
  rex::GuestStackFrame frame(ctx, base, kPlatPathBytes + 4 + guest::files::find_data::kSize);
  const uint32_t path = frame.Local(), record = frame.Local(kPlatPathBytes + 4);
  // A refused name has already been reported by the conversion, so it only turns into the
  // not-found value here.
  if (rex::LowS32(rex::CallGuest(ctx, base, addr::kSndAPathToPlatform, {name, path})) < 0) return ~uint64_t{0};
  const uint32_t search = uint32_t(rex::CallGuest(ctx, base, guest::kFileFindFirst, {path, record}));
  if (search == guest::files::kInvalidHandleValue) return ~uint64_t{0};
  // Only the first match is wanted, so the search handle is closed at once; the size is then read
  // from the record, which the frame still holds.
  rex::CallGuest(ctx, base, guest::kCloseObjectHandle, {search});
  return uint64_t(Load32(base, record + guest::files::find_data::kSizeHigh)) << 32 | Load32(base, record + guest::files::find_data::kSizeLow);
}

// SndAPlatSizeByName (r3 = name) -> low word; 0 for a null name
void SndAPlatSizeByName(PPCContext& ctx, uint8_t* base) {
  const uint32_t name = uint32_t(ctx.r3);
  if (name == 0) {
    rex::CallGuest(ctx, base, audio_a_core::addr::kSndAPlatformError, {FileReportText(FileReport::kSizeByNameNull)});
    ctx.r3 = 0;
    return;
  }
  // A file that is not found gives 0xFFFFFFFF, the low half of all ones, while a null name gives
  // 0.
  ctx.r3 = uint32_t(SizeByName(ctx, base, name));
}

void SndAPlatSizeByNameHigh(PPCContext& ctx, uint8_t* base) {
  const uint32_t name = uint32_t(ctx.r3);
  if (name == 0) {
    rex::CallGuest(ctx, base, audio_a_core::addr::kSndAPlatformError,
                   {FileReportText(FileReport::kSizeByNameHighNull)});
    ctx.r3 = 0xFFFFFFFFu;
    return;
  }
  // A file of 0x140000000 bytes gives 1 here and 0x40000000 from the low-word call. A missing file
  // gives 0xFFFFFFFF from both.
  ctx.r3 = uint32_t(SizeByName(ctx, base, name) >> 32);
}

void SndAPlatSizeByNameLow(PPCContext& ctx, uint8_t* base) {
  const uint32_t name = uint32_t(ctx.r3);
  if (name == 0) {
    rex::CallGuest(ctx, base, audio_a_core::addr::kSndAPlatformError, {FileReportText(FileReport::kSizeByNameLowNull)});
    // A null name answers all ones, as in the high-word call, where SndAPlatSizeByName answers 0.
    ctx.r3 = 0xFFFFFFFFu;
    return;
  }
  ctx.r3 = uint32_t(SizeByName(ctx, base, name));
}

// SndAPlatFileExists (r3 = name) -> 1 for an existing file that is not a directory
void SndAPlatFileExists(PPCContext& ctx, uint8_t* base) {
  const uint32_t name = uint32_t(ctx.r3);
  // Covers the conversion as well as the lookup, so a base path set through
  // SndAPlatSetBasePathLocked does not change between them. The hold restores r3 after leaving, so
  // the answers set below survive.
  files::LockHold hold(ctx, base, addr::kPlatformLock);
  if (name == 0) {
    rex::CallGuest(ctx, base, audio_a_core::addr::kSndAPlatformError, {FileReportText(FileReport::kExistsNull)});
    ctx.r3 = 0;
    return;
  }
  rex::GuestStackFrame frame(ctx, base, kPlatPathBytes);
  const uint32_t path = frame.Local();
  if (rex::LowS32(rex::CallGuest(ctx, base, addr::kSndAPathToPlatform, {name, path})) < 0) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t attributes = uint32_t(rex::CallGuest(ctx, base, guest::kFileGetAttributes, {path}));
  // All ones is the platform's failure value and has the directory bit set like every other bit,
  // but it is tested first to keep the two cases apart.
  ctx.r3 = attributes != 0xFFFFFFFFu && !(attributes & guest::files::kAttributeDirectory) ? 1 : 0;
}

void SndAPlatSectorSize(PPCContext& ctx, uint8_t*) { ctx.r3 = kSectorBytes; }
// Only reports; it sets no answer of its own in r3.
void SndAPlatUnsupported(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, audio_a_core::addr::kSndAPlatformError, {FileReportText(FileReport::kUnsupported)});
}
// Both hooks do nothing and leave r3 as the caller passed it.
void SndAPlatEmptyHook(PPCContext&, uint8_t*) {}
void SndAPlatEmptyHook2(PPCContext&, uint8_t*) {}

}  // namespace

// Pairs each guest address with its function. SndAPlatSetBasePathLocked, SndAPlatFileExists and
// the size queries reach the path functions through these addresses.
REX_GUEST_FUNCTION(addr::kSndAPathToPlatform, SndAPathToPlatform)
REX_GUEST_FUNCTION(addr::kSndAPathIsOtherDevice, SndAPathIsOtherDevice)
REX_GUEST_FUNCTION(addr::kSndASetBasePath, SndASetBasePath)
REX_GUEST_FUNCTION(addr::kSndAPlatSetBasePathLocked, SndAPlatSetBasePathLocked)
REX_GUEST_FUNCTION(addr::kSndAPathModuleInit, SndAPathModuleInit)
REX_GUEST_FUNCTION(addr::kSndAPathModuleFinish, SndAPathModuleFinish)
REX_GUEST_FUNCTION(addr::kSndAPlatThreadModuleInit, SndAPlatThreadModuleInit)
REX_GUEST_FUNCTION(addr::kSndAPlatThreadModuleFinish, SndAPlatThreadModuleFinish)
REX_GUEST_FUNCTION(addr::kSndAPlatSetWorkerPriority, SndAPlatSetWorkerPriority)
REX_GUEST_FUNCTION(addr::kSndAPlatSetWorkerProcessor, SndAPlatSetWorkerProcessor)
REX_GUEST_FUNCTION(addr::kSndAPlatGetFileSize64, SndAPlatGetFileSize64)
REX_GUEST_FUNCTION(addr::kSndAPlatSetFilePointer64, SndAPlatSetFilePointer64)
REX_GUEST_FUNCTION(addr::kSndAPlatSizeByName, SndAPlatSizeByName)
REX_GUEST_FUNCTION(addr::kSndAPlatSizeByNameHigh, SndAPlatSizeByNameHigh)
REX_GUEST_FUNCTION(addr::kSndAPlatSizeByNameLow, SndAPlatSizeByNameLow)
REX_GUEST_FUNCTION(addr::kSndAPlatFileExists, SndAPlatFileExists)
REX_GUEST_FUNCTION(addr::kSndAPlatSectorSize, SndAPlatSectorSize)
REX_GUEST_FUNCTION(addr::kSndAPlatUnsupported, SndAPlatUnsupported)
REX_GUEST_FUNCTION(addr::kSndAPlatEmptyHook, SndAPlatEmptyHook)
REX_GUEST_FUNCTION(addr::kSndAPlatEmptyHook2, SndAPlatEmptyHook2)

}  // namespace game::audio_a_platform
