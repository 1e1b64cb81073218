// The file module: registered devices (tables of operations under short names), the open-file
// table, the default device, and the forwarding of each file operation to its device. Names that
// do not fit their fields, and paths longer than 297 characters, are refused and reported rather
// than cut; the caller's texts are never changed.
#include <string>
#include <vector>

#include "files_internal.h"
#include "game/audio_a_core/global_hold.h"
#include "rex/atomic_word.h"

namespace game::audio_a_platform {
namespace {

using rex::Load32;
using rex::Store32;

// The limit counts characters without the terminator, so a text of 297 characters needs these 298
// bytes. The guest's own path buffers have the same size.
constexpr uint32_t kPathBuffer = kFilePathLimit + 1;
// One byte of each name field stays back for the terminator.
constexpr uint32_t kLongestDeviceName = device_entry::kNameBytes - 1;
constexpr uint32_t kLongestDefaultName = kDefaultDeviceNameBytes - 1;

// Reports through the error callback, when one is set.
void FileError(PPCContext& ctx, uint8_t* base, FileReport report) {
  // The callback is two guest words: the function, then at +4 the user word handed back as its
  // first argument. The third argument is 0 here; only SndAFileReportForward passes a real one.
  if (const uint32_t fn = Load32(base, addr::kFileErrorCallback)) {
    rex::CallGuest(ctx, base, fn, {Load32(base, addr::kFileErrorCallback + 4), FileReportText(report), 0});
  }
}

using audio_a_core::GlobalHold;

// Works on its own copy, so the text it was given stays as it was.
std::string Upper(std::string s) {
  for (char& c : s) c = files::Upper(c);
  return s;
}

// Gives an address only and checks no range: i must stay below device_entry::kCount.
uint32_t Entry(uint32_t i) { return addr::kDeviceTable + i * device_entry::kBytes; }
// The first byte of the name is the in-use mark. There is no separate flag, so clearing the table
// to zero frees every entry.
bool Registered(const uint8_t* base, uint32_t entry) { return rex::Load8(base, entry + device_entry::kName) != 0; }
// A null device answers 0, the same as an empty slot. Callers can therefore pass the result of
// FindDevice straight in and test only the operation.
uint32_t Operation(const uint8_t* base, uint32_t device, uint32_t slot) {
  return device == 0 ? 0 : Load32(base, device::Slot(device, slot));
}

// ---- paths and devices, over host texts ----

struct SplitName {
  // An empty device means the input named none, and Resolve then turns to the default device.
  std::string device, path;
};

// Nothing when the input is longer than the module's paths.
std::optional<SplitName> Split(const std::string& input) {
  if (input.size() > kFilePathLimit) return std::nullopt;
  const size_t colon = input.find(':');
  // A colon at index 1 is taken as a drive letter, not a device: "D:\a.bin" stays whole with an
  // empty device. A colon at index 0 goes on to the next line and also gives an empty device, but
  // loses the colon.
  if (colon == std::string::npos || colon == 1) return SplitName{"", input};
  // Only the first colon splits: "DVD:a:b" gives device "DVD" and path "a:b". The device name is
  // folded here because FindDevice compares exactly and the table holds folded names.
  return SplitName{Upper(input.substr(0, colon)), input.substr(colon + 1)};
}

// The first registered entry whose name begins with the text (an empty text: the first entry).
uint32_t FindDevice(const uint8_t* base, const std::string& name) {
  // Table order decides between several matches: "DV" finds whichever of "DVD" and "DVX" sits in
  // the lower entry. The comparison is case exact, so the name has to be in the folded form that
  // registration stores. A free entry has an empty name and can match nothing but an empty text.
  for (uint32_t i = 0; i < device_entry::kCount; ++i) {
    const std::string entry = rex::LoadString(base, Entry(i) + device_entry::kName, kLongestDeviceName);
    if (entry.compare(0, name.size(), name) == 0 && entry.size() >= name.size()) return Load32(base, Entry(i) + device_entry::kDevice);
  }
  return 0;
}

// Runs a device operation whose arguments are guest words, a host path among them written to a
// buffer of the caller's frame first.
uint32_t CallWithPath(PPCContext& ctx, uint8_t* base, uint32_t fn, const std::string& path,
                      std::initializer_list<uint64_t> after) {
  // The path lives in this frame, so the address given to the operation is good only while the
  // call runs. The path must already fit the 297 characters; nothing here measures it again.
  rex::GuestStackFrame frame(ctx, base, kPathBuffer);
  const uint32_t text = frame.Local();
  rex::StoreString(base, text, path);
  std::vector<uint64_t> args{text};
  args.insert(args.end(), after.begin(), after.end());
  // Each argument count needs its own call, and just two are served: the path alone (size by path)
  // or the path with two more words (open). An `after` list of one word would make the default
  // case read past the end of args, so a new count needs a new case.
  switch (args.size()) {
    case 1: return uint32_t(rex::CallGuest(ctx, base, fn, {args[0]}));
    default: return uint32_t(rex::CallGuest(ctx, base, fn, {args[0], args[1], args[2]}));
  }
}

// Resolves the device of a split name; the path may gain the device's prefix or, when the named
// device is unknown, become the whole input. 0 when no device takes it.
uint32_t Resolve(PPCContext& ctx, uint8_t* base, std::string device_name, std::string* path, const std::string& input) {
  // Both names are host copies, so the guest calls below cannot change them halfway through.
  const std::string default_name = rex::LoadString(base, addr::kDefaultDeviceName, kLongestDefaultName);
  // With neither a device in the name nor a default set, nothing can take the path. This case
  // makes no report itself; the file functions that call here report the missing device.
  if (device_name.empty()) {
    if (default_name.empty()) return 0;
    device_name = default_name;
  }
  // Devices that want their name in the path say so through control code 100.
  const uint32_t found = FindDevice(base, device_name);
  // An unknown device gives operation 0 here, which skips the prefix step and leaves the path for
  // the fallback below.
  if (const uint32_t control = Operation(base, found, device::kControl)) {
    // The first argument is the place of the file handle; it is 0 because no file is open yet.
    // Only an answer of exactly 1 asks for the prefix.
    if (rex::LowS32(rex::CallGuest(ctx, base, control, {0, control::kPathPrefix, 0, 0})) == 1) {
      // The prefix is the name that was looked up, not the full name in the table: if "DV" found
      // "DVD", the path becomes "DV:a.bin".
      const std::string joined = device_name + ":" + *path;
      // The path alone may fit while the joined text does not: "DVD", the colon and 295 characters
      // make 299. The 0 returned makes SndAFileOpen and TargetOf report kNoDevice as well, so the
      // callback hears two reports.
      if (joined.size() > kFilePathLimit) {
        FileError(ctx, base, FileReport::kFilePathTooLong);
        return 0;
      }
      *path = joined;
    }
  }
  if (found != 0) return found;
  if (default_name.empty()) return 0;
  // An unknown prefix may be part of a name the default device understands, so it gets the whole
  // input: "XYZ:a.bin" arrives as "XYZ:a.bin", not "a.bin". The fallback is not asked whether it
  // wants its own prefix.
  if (const uint32_t fallback = FindDevice(base, default_name)) {
    *path = input;
    return fallback;
  }
  return 0;
}

// ---- the guest entry points of the path functions ----

// SndAFileSplitPath (r3 = device out, r4 = path out, r5 = input): both outputs 298 bytes. -1 (both
// empty) for an input that cannot be read or is longer than 297 characters.
void SndAFileSplitPath(PPCContext& ctx, uint8_t* base) {
  // The registers are copied first because r3 is both the first argument and the result.
  const uint32_t device_out = uint32_t(ctx.r3), path_out = uint32_t(ctx.r4);
  const std::optional<std::string> input = files::ReadText(base, uint32_t(ctx.r5), kFilePathLimit);
  // The input is already in host memory here, so clearing the outputs does no harm even if one of
  // them is the input's own buffer. Clearing comes before the split so that the failure path
  // leaves both empty.
  rex::Store8(base, device_out, 0);
  rex::Store8(base, path_out, 0);
  const std::optional<SplitName> split = input ? Split(*input) : std::nullopt;
  if (!split) {
    ctx.r3 = uint32_t(-1);
    return;
  }
  rex::StoreString(base, device_out, split->device);
  rex::StoreString(base, path_out, split->path);
  ctx.r3 = 0;
}

// SndAFileFindDevice (r3 = name) -> device or 0
void SndAFileFindDevice(PPCContext& ctx, uint8_t* base) {
  // The name is not folded on this path, so the guest has to pass it in the table's form. An
  // unreadable or overlong name gives 0, like an unknown one.
  const std::optional<std::string> name = files::ReadText(base, uint32_t(ctx.r3), kFilePathLimit);
  ctx.r3 = name ? FindDevice(base, *name) : 0;
}

// SndAFileDevicePath (r3 = device name, r4 = path buffer of 298 bytes): writes the device's prefix
// into the path when the device asks for it.
void SndAFileDevicePath(PPCContext& ctx, uint8_t* base) {
  const uint32_t name_address = uint32_t(ctx.r3), path_address = uint32_t(ctx.r4);
  const std::optional<std::string> name = files::ReadText(base, name_address, kFilePathLimit);
  std::optional<std::string> path = files::ReadText(base, path_address, kFilePathLimit);
  // This and the later early returns leave the path buffer untouched. Only the overlong join is
  // reported.
  if (!name || !path) return;
  // The default device plays no part here: an unknown name gives operation 0 and the path stays as
  // it is.
  const uint32_t control = Operation(base, FindDevice(base, *name), device::kControl);
  if (control == 0 || rex::LowS32(rex::CallGuest(ctx, base, control, {0, control::kPathPrefix, 0, 0})) != 1) return;
  const std::string joined = *name + ":" + *path;
  if (joined.size() > kFilePathLimit) {
    FileError(ctx, base, FileReport::kFilePathTooLong);
    return;
  }
  rex::StoreString(base, path_address, joined);
}

// SndAFileResolveDevice (r3 = device name, r4 = path buffer of 298 bytes, r5 = input) -> device or 0
void SndAFileResolveDevice(PPCContext& ctx, uint8_t* base) {
  const uint32_t path_address = uint32_t(ctx.r4);
  const std::optional<std::string> device = files::ReadText(base, uint32_t(ctx.r3), kFilePathLimit);
  // The buffer is input and output: it holds the split path on entry, which Resolve may extend or
  // replace in the host copy.
  std::optional<std::string> path = files::ReadText(base, path_address, kFilePathLimit);
  const std::optional<std::string> input = files::ReadText(base, uint32_t(ctx.r5), kFilePathLimit);
  if (!device || !path || !input) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t found = Resolve(ctx, base, *device, &*path, *input);
  // The guest's buffer is written only on success. Resolve keeps the path within 297 characters,
  // so it fits the 298 bytes.
  if (found != 0) rex::StoreString(base, path_address, *path);
  ctx.r3 = found;
}

// SndAFileRegisterDevice (r3 = name, r4 = descriptor function) -> device or 0. A name longer than
// the table's field is refused.
void SndAFileRegisterDevice(PPCContext& ctx, uint8_t* base) {
  const uint32_t fn = uint32_t(ctx.r4);
  // ReadText gives nothing for any name it cannot deliver within the limit, and all such cases are
  // reported as a name too long.
  const std::optional<std::string> name = files::ReadText(base, uint32_t(ctx.r3), kLongestDeviceName);
  ctx.r3 = 0;
  if (!name) {
    FileError(ctx, base, FileReport::kDeviceNameTooLong);
    ctx.r3 = 0;
    return;
  }
  const std::string upper = Upper(*name);
  // The descriptor function runs before the table is searched, so it is called again when a name
  // is registered twice; its result is also the return value in that case.
  const uint32_t device = uint32_t(rex::CallGuest(ctx, base, fn, {}));
  // This search goes by prefix too. With "DVDX" in the table, registering "DVD" adds no entry; in
  // the opposite order both get one.
  if (FindDevice(base, upper) != 0) {
    ctx.r3 = device;
    return;
  }
  for (uint32_t i = 0; i < device_entry::kCount; ++i) {
    if (Registered(base, Entry(i))) continue;
    // The device goes in before the name, because the name is what marks the entry as in use.
    Store32(base, Entry(i) + device_entry::kDevice, device);
    rex::StoreString(base, Entry(i) + device_entry::kName, upper);
    ctx.r3 = device;
    return;
  }
  // The table is full. SndAFileAddDevice turns this 0 into its kAddDeviceFailed report.
  ctx.r3 = 0;
}

// ---- module life ----

void SndAFileTablesInit(PPCContext&, uint8_t* base) {
  // Later starts must not pass this line, since the fills below would wipe files and devices
  // already in use.
  if (!files::TakeFirst(base, addr::kFileTablesRefs)) return;
  // Zero is the empty state of all three: a zero handle is a free file, an empty name a free
  // device entry, and an empty default means none is set.
  rex::FillGuest(base, addr::kOpenFileTable, 0, open_file::kCount * open_file::kBytes);
  rex::FillGuest(base, addr::kDeviceTable, 0, device_entry::kCount * device_entry::kBytes);
  rex::FillGuest(base, addr::kDefaultDeviceName, 0, kDefaultDeviceNameBytes);
}

void SndAFileTablesFinish(PPCContext& ctx, uint8_t* base) {
  if (!files::ReleaseLast(base, addr::kFileTablesRefs)) return;
  // Files still open are closed before the tables are cleared, because the close operation is
  // found through the file's device word. A device without a close operation is passed over with
  // no report.
  for (uint32_t i = 0; i < open_file::kCount; ++i) {
    const uint32_t file = addr::kOpenFileTable + i * open_file::kBytes;
    const uint32_t handle = Load32(base, file + open_file::kHandle);
    if (handle == 0) continue;
    if (const uint32_t close = Operation(base, Load32(base, file + open_file::kDevice), device::kClose)) {
      rex::CallGuest(ctx, base, close, {handle});
    }
  }
  rex::FillGuest(base, addr::kOpenFileTable, 0, open_file::kCount * open_file::kBytes);
  rex::FillGuest(base, addr::kDeviceTable, 0, device_entry::kCount * device_entry::kBytes);
  rex::FillGuest(base, addr::kDefaultDeviceName, 0, kDefaultDeviceNameBytes);
}

void SndAFileModuleStart(PPCContext& ctx, uint8_t* base) {
  if (!files::TakeFirst(base, addr::kFileModuleStarts)) return;
  // The lock is acquired before the copy module starts, and SndAFileModuleStop undoes the two in
  // reverse order.
  rex::CallGuest(ctx, base, ac::kSndAGlobalLockAcquire, {});
  rex::CallGuest(ctx, base, addr::kSndACopyModuleStart, {});
}

void SndAFileModuleStop(PPCContext& ctx, uint8_t* base) {
  if (!files::ReleaseLast(base, addr::kFileModuleStarts)) return;
  rex::CallGuest(ctx, base, addr::kSndACopyModuleStop, {});
  rex::CallGuest(ctx, base, ac::kSndAGlobalLockRelease, {});
}

// SndAFileSetErrorCallback (r3 = function or 0, r4 = user word) -> function
void SndAFileSetErrorCallback(PPCContext& ctx, uint8_t* base) {
  const uint32_t fn = uint32_t(ctx.r3);
  Store32(base, addr::kFileErrorCallback, fn);
  // Removing the callback clears the user word too, so no stale word stays behind.
  Store32(base, addr::kFileErrorCallback + 4, fn != 0 ? uint32_t(ctx.r4) : 0);
  ctx.r3 = fn;
}

// SndAFileReportForward (r3 = ignored, r4 = text, r5 = argument): the reporter devices receive.
void SndAFileReportForward(PPCContext& ctx, uint8_t* base) {
  const uint32_t text = uint32_t(ctx.r4), argument = uint32_t(ctx.r5);
  // The callback is looked up at each report, so a device that was handed this function once
  // follows later changes of the callback. The incoming r3 is replaced by the stored user word.
  if (const uint32_t fn = Load32(base, addr::kFileErrorCallback)) {
    rex::CallGuest(ctx, base, fn, {Load32(base, addr::kFileErrorCallback + 4), text, argument});
  }
}

// SndAFileAddDevice (r3 = name, r4 = descriptor function)
void SndAFileAddDevice(PPCContext& ctx, uint8_t* base) {
  const uint32_t name = uint32_t(ctx.r3), fn = uint32_t(ctx.r4);
  if (name == 0) return FileError(ctx, base, FileReport::kAddDeviceNameNull);
  if (fn == 0) return FileError(ctx, base, FileReport::kAddDeviceFunctionNull);
  const uint32_t device = uint32_t(rex::CallGuest(ctx, base, addr::kSndAFileRegisterDevice, {name, fn}));
  if (device == 0) return FileError(ctx, base, FileReport::kAddDeviceFailed);
  // Registration also returns a device for a name already present, so adding the same device again
  // runs its init again.
  if (const uint32_t init = Operation(base, device, device::kInit)) {
    rex::CallGuest(ctx, base, init, {addr::kSndAFileReportForward, 0});
  }
}

// SndAFileSetDefaultDevice (r3 = name): a name longer than the default's field is refused.
void SndAFileSetDefaultDevice(PPCContext& ctx, uint8_t* base) {
  const uint32_t address = uint32_t(ctx.r3);
  if (address == 0) return FileError(ctx, base, FileReport::kDefaultDeviceNull);
  // Any name ReadText does not deliver, not only a long one, is reported as too long.
  const std::optional<std::string> name = files::ReadText(base, address, kLongestDefaultName);
  if (!name) return FileError(ctx, base, FileReport::kDefaultDeviceTooLong);
  // An empty name is a valid request: it removes the default.
  if (name->empty()) {
    rex::FillGuest(base, addr::kDefaultDeviceName, 0, kDefaultDeviceNameBytes);
    return;
  }
  const std::string upper = Upper(*name);
  // The device must be registered before it can be the default. What is kept is the name, not the
  // device, and Resolve looks it up afresh each time.
  if (FindDevice(base, upper) == 0) return FileError(ctx, base, FileReport::kDefaultDeviceUnknown);
  rex::FillGuest(base, addr::kDefaultDeviceName, 0, kDefaultDeviceNameBytes);
  rex::StoreString(base, addr::kDefaultDeviceName, upper);
}

// ---- service ----

// Runs one operation of every registered device that has it, in table order.
void EachDevice(PPCContext& ctx, uint8_t* base, uint32_t slot, std::initializer_list<uint64_t> args) {
  for (uint32_t i = 0; i < device_entry::kCount; ++i) {
    if (!Registered(base, Entry(i))) continue;
    // Every device gets the same arguments, and results are dropped. A device without the
    // operation is skipped silently.
    if (const uint32_t fn = Operation(base, Load32(base, Entry(i) + device_entry::kDevice), slot)) rex::CallGuest(ctx, base, fn, args);
  }
}

void SndAFileServiceDevicesLocked(PPCContext& ctx, uint8_t* base) {
  // The hold lasts to the end of the function, so all devices are serviced under it.
  GlobalHold hold(ctx, base);
  EachDevice(ctx, base, device::kService, {});
}

void SndAFileRunRequests(PPCContext& ctx, uint8_t* base) {
  GlobalHold hold(ctx, base);
  rex::CallGuest(ctx, base, addr::kSndACopyServiceAll, {});
}

void SndAFileServiceRequests(PPCContext& ctx, uint8_t* base) {
  // This runs before the hold below is taken, since the called function takes its own. The two
  // steps are therefore separate holds, and other work may come between them.
  rex::CallGuest(ctx, base, addr::kSndAFileRunRequests, {});
  GlobalHold hold(ctx, base);
  // No single file is meant, so the handle argument is 0.
  EachDevice(ctx, base, device::kControl, {0, control::kDispatch, 0, 0});
}

// ---- files ----

// The name's split and resolved form; nothing (reported) when there is none.
struct Target {
  // May be 0 even when a Target is returned: the missing device has been reported by then, and the
  // caller must still test for it.
  uint32_t device;
  std::string path;
};
std::optional<Target> TargetOf(PPCContext& ctx, uint8_t* base, uint32_t name_address) {
  if (name_address == 0) {
    FileError(ctx, base, FileReport::kFileNameNull);
    return std::nullopt;
  }
  // ReadText gives nothing for several reasons; this flag picks out the overlong text so that it
  // gets its own report.
  bool too_long = false;
  const std::optional<std::string> name = files::ReadText(base, name_address, kFilePathLimit, &too_long);
  const std::optional<SplitName> split = name ? Split(*name) : std::nullopt;
  if (!split) {
    FileError(ctx, base, too_long ? FileReport::kFilePathTooLong : FileReport::kFileNameNull);
    return std::nullopt;
  }
  // An input such as "DVD:" names a device but no file.
  if (split->path.empty()) {
    FileError(ctx, base, FileReport::kFilePathEmpty);
    return std::nullopt;
  }
  Target t{0, split->path};
  t.device = Resolve(ctx, base, split->device, &t.path, *name);
  if (t.device == 0) FileError(ctx, base, FileReport::kNoDevice);
  return t;
}

// SndAFileOpen (r3 = name, r4 = flags, r5 = argument) -> file or 0
void SndAFileOpen(PPCContext& ctx, uint8_t* base) {
  const uint32_t name = uint32_t(ctx.r3), flags = uint32_t(ctx.r4), argument = uint32_t(ctx.r5);
  ctx.r3 = 0;
  bool too_long = false;
  const std::optional<std::string> text = name ? files::ReadText(base, name, kFilePathLimit, &too_long) : std::nullopt;
  const std::optional<SplitName> split = text ? Split(*text) : std::nullopt;
  if (!split || split->path.empty()) {
    // The order of the tests matters: too long first, then a split that worked but has an empty
    // path, and what remains is a null or unreadable name.
    FileError(ctx, base, too_long ? FileReport::kFilePathTooLong : split ? FileReport::kFilePathEmpty : FileReport::kFileNameNull);
    ctx.r3 = 0;
    return;
  }
  uint32_t file = 0;
  for (uint32_t i = 0; i < open_file::kCount && file == 0; ++i) {
    // A zero handle marks a free entry. The loop condition stops at the first one found.
    if (Load32(base, addr::kOpenFileTable + i * open_file::kBytes + open_file::kHandle) == 0) file = addr::kOpenFileTable + i * open_file::kBytes;
  }
  if (file == 0) {
    FileError(ctx, base, FileReport::kNoFreeFile);
    ctx.r3 = 0;
    return;
  }
  std::string path = split->path;
  const uint32_t device = Resolve(ctx, base, split->device, &path, *text);
  // The entry counts as taken only once its handle is stored below; if the open fails, this device
  // word is cleared again.
  Store32(base, file + open_file::kDevice, device);
  const uint32_t open = Operation(base, device, device::kOpen);
  uint32_t handle = 0;
  // A null device also gives open == 0, so it has to be tested first to get its own report.
  if (device == 0) {
    FileError(ctx, base, FileReport::kNoDevice);
  } else if (open == 0) {
    FileError(ctx, base, FileReport::kNoOpenSlot);
  } else {
    handle = CallWithPath(ctx, base, open, path, {flags, argument});
    if (handle == 0) FileError(ctx, base, FileReport::kOpenFailed);
  }
  Store32(base, file + open_file::kHandle, handle);
  if (handle == 0) Store32(base, file + open_file::kDevice, 0);
  // The caller receives the address of the table entry, not the device's handle. The other file
  // functions expect that address.
  ctx.r3 = handle != 0 ? file : 0;
}

// The file's device operation, or 0 (reported) for a null file or an empty slot.
uint32_t FileOperation(PPCContext& ctx, uint8_t* base, uint32_t file, uint32_t slot, FileReport missing) {
  if (file == 0) {
    FileError(ctx, base, FileReport::kFileNull);
    return 0;
  }
  // The address is not checked against the table. A closed entry has a zero device word, so using
  // it ends in the `missing` report and no device is called.
  const uint32_t fn = Operation(base, Load32(base, file + open_file::kDevice), slot);
  if (fn == 0) FileError(ctx, base, missing);
  return fn;
}

uint32_t Handle(const uint8_t* base, uint32_t file) { return Load32(base, file + open_file::kHandle); }

void SndAFileClose(PPCContext& ctx, uint8_t* base) {
  const uint32_t file = uint32_t(ctx.r3);
  const uint32_t close = FileOperation(ctx, base, file, device::kClose, FileReport::kNoCloseSlot);
  if (close == 0) return;
  // The handle must be read before the entry is cleared. The clearing then frees the entry for the
  // next open; without a close operation it is never reached and the entry stays taken.
  rex::CallGuest(ctx, base, close, {Handle(base, file)});
  rex::FillGuest(base, file, 0, open_file::kBytes);
}

void SndAFileSeek(PPCContext& ctx, uint8_t* base) {
  const uint32_t file = uint32_t(ctx.r3), sector = uint32_t(ctx.r4), whence = uint32_t(ctx.r5);
  const uint32_t fn = FileOperation(ctx, base, file, device::kSeek, FileReport::kNoSeekSlot);
  // A failure gives 0, which looks the same as a 0 from the device; only the error callback tells
  // them apart. Tell and read work likewise.
  ctx.r3 = fn ? uint32_t(rex::CallGuest(ctx, base, fn, {Handle(base, file), sector, whence})) : 0;
}

void SndAFileTell(PPCContext& ctx, uint8_t* base) {
  const uint32_t file = uint32_t(ctx.r3);
  const uint32_t fn = FileOperation(ctx, base, file, device::kTell, FileReport::kNoTellSlot);
  ctx.r3 = fn ? uint32_t(rex::CallGuest(ctx, base, fn, {Handle(base, file)})) : 0;
}

void SndAFileRead(PPCContext& ctx, uint8_t* base) {
  const uint32_t file = uint32_t(ctx.r3), sectors = uint32_t(ctx.r4), buffer = uint32_t(ctx.r5);
  const uint32_t fn = FileOperation(ctx, base, file, device::kRead, FileReport::kNoReadSlot);
  ctx.r3 = fn ? uint32_t(rex::CallGuest(ctx, base, fn, {Handle(base, file), sectors, buffer})) : 0;
}

void SndAFileStatus(PPCContext& ctx, uint8_t* base) {
  const uint32_t file = uint32_t(ctx.r3);
  const uint32_t fn = FileOperation(ctx, base, file, device::kStatus, FileReport::kNoStatusSlot);
  // A file that cannot be asked counts as failed rather than 0, so the result does not depend on
  // what state 0 means.
  ctx.r3 = fn ? uint32_t(rex::CallGuest(ctx, base, fn, {Handle(base, file)})) : uint32_t(transfer_state::kFailed);
}

// A control code on the file's device: `no_control` when the device has no control operation,
// `null_file` (reported) for a null file.
uint64_t Control(PPCContext& ctx, uint8_t* base, uint32_t file, uint32_t code, uint64_t no_control, uint64_t null_file) {
  if (file == 0) {
    FileError(ctx, base, FileReport::kFileNull);
    return null_file;
  }
  const uint32_t fn = Operation(base, Load32(base, file + open_file::kDevice), device::kControl);
  // A missing control operation is not reported, since control is optional; the caller chooses the
  // answer that suits its question.
  if (fn == 0) return no_control;
  return uint32_t(rex::CallGuest(ctx, base, fn, {Handle(base, file), code, 0, 0}));
}

// A device without control has nothing to wait for, so its files count as open at once (1). A null
// file gives 0.
void SndAFileIsOpenDone(PPCContext& ctx, uint8_t* base) { ctx.r3 = Control(ctx, base, uint32_t(ctx.r3), control::kOpenDone, 1, 0); }
void SndAFileRetry(PPCContext& ctx, uint8_t* base) { ctx.r3 = Control(ctx, base, uint32_t(ctx.r3), control::kRetry, 1, 0); }
void SndAFileCancel(PPCContext& ctx, uint8_t* base) {
  const uint32_t file = uint32_t(ctx.r3);
  // Tested here to keep a null file silent, as Control would report it.
  if (file == 0) return;
  Control(ctx, base, file, control::kCancel, 0, 0);
}

// SndAFileGetSize (r3 = file) -> s64 bytes, -1 on failure, 0x7FFFFFFF without a control operation
void SndAFileGetSize(PPCContext& ctx, uint8_t* base) {
  const uint32_t file = uint32_t(ctx.r3);
  if (file == 0) {
    FileError(ctx, base, FileReport::kFileNull);
    ctx.r3 = ~uint64_t{0};
    return;
  }
  // Asked separately because Control returns 0 for both halves without the operation, which would
  // read as an empty file.
  if (Operation(base, Load32(base, file + open_file::kDevice), device::kControl) == 0) {
    ctx.r3 = 0x7FFFFFFF;
    return;
  }
  const uint32_t high = uint32_t(Control(ctx, base, file, control::kSizeHigh, 0, 0));
  const uint32_t low = uint32_t(Control(ctx, base, file, control::kSizeLow2, 0, 0));
  // Either half being all ones means failure, since each control call returns just 32 bits.
  if (high == 0xFFFFFFFFu || low == 0xFFFFFFFFu) {
    FileError(ctx, base, FileReport::kSizeFailed);
    ctx.r3 = ~uint64_t{0};
    return;
  }
  // High 1 and low 0x10 give 0x100000010. The high half is widened before the shift, as shifting a
  // 32-bit value by 32 is undefined.
  ctx.r3 = uint64_t(high) << 32 | low;
}

// SndAFileSizeByName (r3 = name) -> s32 bytes, 0 when it cannot be asked
void SndAFileSizeByName(PPCContext& ctx, uint8_t* base) {
  const std::optional<Target> target = TargetOf(ctx, base, uint32_t(ctx.r3));
  ctx.r3 = 0;
  // TargetOf has already reported both cases, so the 0 is returned without a further report.
  if (!target || target->device == 0) return;
  const uint32_t fn = Operation(base, target->device, device::kSizeByPath);
  if (fn == 0) {
    FileError(ctx, base, FileReport::kNoSizeSlot);
    ctx.r3 = 0;
    return;
  }
  // The path goes straight to the device, and no entry of the open-file table is used. The result
  // is sign-extended: 0xFFFFFFFF from the device reaches the guest as a 64-bit -1.
  ctx.r3 = uint64_t(int64_t(rex::LowS32(CallWithPath(ctx, base, fn, target->path, {}))));
}

}  // namespace

// These lines tie each guest address to its function. The module relies on them itself:
// SndAFileAddDevice calls registration by address, SndAFileServiceRequests does the same with
// SndAFileRunRequests, and devices receive the address of SndAFileReportForward.
REX_GUEST_FUNCTION(addr::kSndAFileSplitPath, SndAFileSplitPath)
REX_GUEST_FUNCTION(addr::kSndAFileFindDevice, SndAFileFindDevice)
REX_GUEST_FUNCTION(addr::kSndAFileDevicePath, SndAFileDevicePath)
REX_GUEST_FUNCTION(addr::kSndAFileResolveDevice, SndAFileResolveDevice)
REX_GUEST_FUNCTION(addr::kSndAFileRegisterDevice, SndAFileRegisterDevice)
REX_GUEST_FUNCTION(addr::kSndAFileTablesInit, SndAFileTablesInit)
REX_GUEST_FUNCTION(addr::kSndAFileTablesFinish, SndAFileTablesFinish)
REX_GUEST_FUNCTION(addr::kSndAFileModuleStart, SndAFileModuleStart)
REX_GUEST_FUNCTION(addr::kSndAFileModuleStop, SndAFileModuleStop)
REX_GUEST_FUNCTION(addr::kSndAFileSetErrorCallback, SndAFileSetErrorCallback)
REX_GUEST_FUNCTION(addr::kSndAFileReportForward, SndAFileReportForward)
REX_GUEST_FUNCTION(addr::kSndAFileAddDevice, SndAFileAddDevice)
REX_GUEST_FUNCTION(addr::kSndAFileSetDefaultDevice, SndAFileSetDefaultDevice)
REX_GUEST_FUNCTION(addr::kSndAFileServiceDevicesLocked, SndAFileServiceDevicesLocked)
REX_GUEST_FUNCTION(addr::kSndAFileRunRequests, SndAFileRunRequests)
REX_GUEST_FUNCTION(addr::kSndAFileServiceRequests, SndAFileServiceRequests)
REX_GUEST_FUNCTION(addr::kSndAFileOpen, SndAFileOpen)
REX_GUEST_FUNCTION(addr::kSndAFileClose, SndAFileClose)
REX_GUEST_FUNCTION(addr::kSndAFileSeek, SndAFileSeek)
REX_GUEST_FUNCTION(addr::kSndAFileTell, SndAFileTell)
REX_GUEST_FUNCTION(addr::kSndAFileRead, SndAFileRead)
REX_GUEST_FUNCTION(addr::kSndAFileStatus, SndAFileStatus)
REX_GUEST_FUNCTION(addr::kSndAFileIsOpenDone, SndAFileIsOpenDone)
REX_GUEST_FUNCTION(addr::kSndAFileCancel, SndAFileCancel)
REX_GUEST_FUNCTION(addr::kSndAFileRetry, SndAFileRetry)
REX_GUEST_FUNCTION(addr::kSndAFileGetSize, SndAFileGetSize)
REX_GUEST_FUNCTION(addr::kSndAFileSizeByName, SndAFileSizeByName)

}  // namespace game::audio_a_platform
