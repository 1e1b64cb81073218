// The platform's saved content over the user data folder (see guest/content.h): the device selector,
// the device's data and state, enumeration, content create/open and close, the creator and the
// thumbnail. Requests on a request block answer 997 and are finished before the call returns (status,
// transferred count, extended error, then the block's event).

#include "guest/content.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <vector>

#include "guest/files.h"
#include "guest/imports.h"
#include "guest/kernel.h"
#include "net/online_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "rex/kernel.h"
#include "rex/logging.h"
#include "rex/xam_state.h"
#include "utf16_internal.h"

namespace guest::content {
namespace {

// Serves the guest's content calls from a host folder per user, with one subfolder per content
// holding a metadata file and perhaps a thumbnail. The calls validate guest pointers first, then
// the device, the record and the user, and pass their outcome to Answer, which either returns it
// or finishes the request block. Creating or opening a content ends by mounting its folder under
// the guest's root name, and closing commits that mount by the same name. Enumeration takes a
// snapshot of records that later calls hand out piece by piece. Metadata is written by
// FormatMetadata and accepted back only in that exact form. The one piece of shared service state
// is the replaceable source of free space, guarded by a mutex.
constexpr uint32_t kSuccess = 0;
constexpr uint32_t kPending = 997;
constexpr uint32_t kInvalidParameter = files::kErrorInvalidParameter;
constexpr uint32_t kSystemUiNotification = 9;

// The request block: status, transferred count, event handle, extended error.
constexpr uint32_t kBlockStatus = 0, kBlockTransferred = 4, kBlockEvent = 12, kBlockExtendedError = 24;
// Ends just after the extended error (24 + 4), so the range BlockUsable checks covers every field
// Answer touches.
constexpr uint32_t kBlockSize = 28;

// Content-create flags: the disposition in the low bits.
constexpr uint32_t kCreateNew = 1, kCreateAlways = 2, kOpenExisting = 3, kOpenAlways = 4;
// Flags of 0x14, for example, give disposition 4, kOpenAlways; the higher bits are ignored here.
constexpr uint32_t kDispositionMask = 0xF;
constexpr uint32_t kDispositionCreated = 1, kDispositionOpened = 2;

// Characters without the terminating zero.
constexpr uint32_t kMaxRootName = 16;
constexpr size_t kMaxMetadataBytes = 1024;
// Compared as a whole line when parsing, so changing it makes every content already saved count as
// damaged.
constexpr const char* kMetadataMagic = "corvane-content 1";
constexpr const char16_t* kDeviceName = u"Hard Drive";

// Kept as an extension of the kernel state, so Service needs a current kernel state to exist.
struct ContentService {
  explicit ContentService(rex::system::KernelState*) {}
  std::mutex mutex;
  // While empty, DeviceSpace asks the host file system instead.
  std::function<std::optional<Space>(const std::filesystem::path&)> space;
};
ContentService& Service() { return rex::system::kernel_state()->Extension<ContentService>(); }

// Arguments are counted from 0, starting at r3. This reaches the eight register arguments; a ninth
// has to be fetched with rex::GuestArgument.
uint32_t Arg(const PPCContext& ctx, int n) { return uint32_t(ctx.gpr(3 + unsigned(n))); }

void Broadcast(uint32_t id, uint32_t param) {
  if (rex::system::KernelState* kernel = rex::system::kernel_state()) kernel->BroadcastNotification(id, param);
}

// Block 0 is accepted because it means the caller wants the status returned directly. Any other
// block must be 4-byte aligned and writable over its whole length.
bool BlockUsable(uint8_t* base, uint32_t block) {
  return block == 0 || (block % 4 == 0 && rex::GuestRangeWritablePointer(base, block, kBlockSize) != nullptr);
}

// Answers a call: with a request block, 997 and the block finished; without one, the status itself.
uint32_t Answer(uint8_t* base, uint32_t block, uint32_t status, uint32_t transferred = 0) {
  // The transferred count is dropped here, so a call that has one to report without a block needs
  // an out parameter of its own.
  if (block == 0) return status;
  rex::Store32(base, block + kBlockTransferred, transferred);
  rex::Store32(base, block + kBlockExtendedError, status);
  rex::Store32(base, block + kBlockStatus, status);
  // The event is set after the three words are stored, so a thread it wakes finds the request
  // finished. An event of 0 means there is none to set.
  if (const uint32_t event = rex::Load32(base, block + kBlockEvent)) SetEventObject(event);
  return kPending;
}

// ---- UTF-8 and UTF-16 ----

// Strict UTF-8 (no overlong forms, no surrogates) to UTF-16; nothing for bad input.
std::optional<std::u16string> Utf16FromUtf8(std::string_view in) {
  std::u16string out;
  for (size_t i = 0; i < in.size();) {
    const uint8_t c = uint8_t(in[i]);
    uint32_t cp, need;
    // The lead byte gives the first payload bits and the number of continuation bytes, each of
    // which adds six bits. E2 82 AC starts with 0x2, becomes 0x82 and ends as 0x20AC.
    if (c < 0x80) cp = c, need = 0;
    else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, need = 1;
    else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, need = 2;
    else if ((c & 0xF8) == 0xF0) cp = c & 0x07, need = 3;
    else return std::nullopt;
    for (uint32_t k = 1; k <= need; ++k) {
      // The input ends in the middle of a sequence.
      if (i + k >= in.size()) return std::nullopt;
      const uint8_t t = uint8_t(in[i + k]);
      if ((t & 0xC0) != 0x80) return std::nullopt;
      cp = cp << 6 | (t & 0x3F);
    }
    // Lowest code point allowed for each sequence length. C0 80 decodes to 0, which is below 0x80,
    // and is therefore refused as overlong.
    static constexpr uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[need] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    if (cp >= 0x10000) {
      // Splits the code point into a surrogate pair: 0x1F600 leaves 0xF600, whose upper bits give
      // D83D and whose low ten bits give DE00.
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 + (cp >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
    i += need + 1;
  }
  return out;
}

// ---- the device ----

std::filesystem::path DeviceFolder() { return files::UserDataRoot(); }

bool DevicePresent() {
  const std::filesystem::path root = DeviceFolder();
  std::error_code ec;
  // The error_code overload makes a missing or unreadable folder read as an absent device instead
  // of throwing.
  return !root.empty() && std::filesystem::is_directory(root, ec);
}

std::optional<Space> DeviceSpace() {
  std::function<std::optional<Space>(const std::filesystem::path&)> source;
  {
    ContentService& s = Service();
    std::lock_guard lock(s.mutex);
    // Copied under the lock and called after it is released, so a slow source does not hold the
    // mutex, and one that calls SetSpaceSource does not deadlock.
    source = s.space;
  }
  const std::filesystem::path root = DeviceFolder();
  if (source) return source(root);
  struct statvfs st {};
  if (::statvfs(root.c_str(), &st) != 0) return std::nullopt;
  // The block counts are widened before multiplying so that large disks do not overflow. f_bavail
  // counts what an unprivileged process may use, which can be less than all free blocks.
  return Space{uint64_t(st.f_blocks) * st.f_frsize, uint64_t(st.f_bavail) * st.f_frsize};
}

// The folder of a user's contents; nothing for a user who is not signed in.
std::optional<std::filesystem::path> UserFolder(uint32_t user, uint64_t* xuid) {
  const rex::system::XamUser profile = rex::system::xam_state().User(user);
  if (user >= rex::system::XamState::kUserCount || profile.signin_state == 0) return std::nullopt;
  if (xuid) *xuid = profile.xuid;
  // The folder is named by the profile's xuid, not the user index, so a profile finds its contents
  // at whichever index it signs in. The path is only built here; the folder need not exist yet.
  return DeviceFolder() / "content" / fmt::format("{:016X}", profile.xuid);
}

// ---- content records ----

std::string RecordFileName(const uint8_t* base, uint32_t record) {
  // The record must already be known to be readable. A name filling the whole field has no
  // terminating zero and is taken at full length.
  std::string name;
  for (uint32_t i = 0; i < content_data::kFileNameSize; ++i) {
    const char c = char(rex::Load8(base, record + content_data::kFileName + i));
    if (c == '\0') break;
    name.push_back(c);
  }
  return name;
}

std::u16string RecordDisplayName(const uint8_t* base, uint32_t record) {
  std::u16string name;
  // Stops one unit before the field's end, so the name stays within the length ParseMetadata
  // accepts when it is read back.
  for (uint32_t i = 0; i + 1 < content_data::kDisplayNameUnits; ++i) {
    const uint16_t unit = rex::Load16(base, record + content_data::kDisplayName + 2 * i);
    if (unit == 0) break;
    name.push_back(char16_t(unit));
  }
  return name;
}

// Checks a content-data record the guest gives: readable, the one device, a kept file name. The
// status refusing it, or 0.
uint32_t CheckRecord(uint8_t* base, uint32_t record) {
  if (!rex::GuestRangePointer(base, record, content_data::kSize)) return kInvalidParameter;
  const uint32_t device = rex::Load32(base, record + content_data::kDeviceId);
  // Device 0 is a bad argument, while any other unknown device, or the known one with its folder
  // gone, counts as not connected. The file name is judged last, so a device error takes
  // precedence over a bad name.
  if (device == 0) return kInvalidParameter;
  if (device != kDevice || !DevicePresent()) return kErrorDeviceNotConnected;
  if (!ValidFileName(RecordFileName(base, record))) return kInvalidParameter;
  return kSuccess;
}

std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // One byte more than the limit is requested, which tells an oversized file from one that just
  // fits without reading it all. With a limit of 1024, a 5000-byte file yields 1025 bytes and is
  // refused.
  std::string bytes(limit + 1, '\0');
  in.read(bytes.data(), std::streamsize(bytes.size()));
  bytes.resize(size_t(in.gcount()));
  if (bytes.size() > limit) return std::nullopt;
  return bytes;
}

void LogDamagedOnce(const std::filesystem::path& folder) {
  // One flag for the whole process: after the first report, damage in other folders is not logged
  // either. The exchange lets exactly one thread write the message.
  static std::atomic<bool> told{false};
  if (!told.exchange(true)) {
    rex::LogWarn("core", "the saved content in {} has damaged metadata; it is left out", folder.string());
  }
}

// A content's metadata: nothing when it is missing or damaged (damage is logged once).
std::optional<Metadata> ReadMetadata(const std::filesystem::path& folder) {
  std::optional<std::string> bytes = ReadSmallFile(folder / kMetadataFile, kMaxMetadataBytes);
  std::optional<Metadata> metadata = bytes ? ParseMetadata(*bytes) : std::nullopt;
  if (!metadata) LogDamagedOnce(folder);
  return metadata;
}

void LayRecord(uint8_t* out, const std::string& file_name, const Metadata& metadata) {
  // Clearing first supplies the terminating zeros. The display name always keeps its last unit
  // zero, whereas a file name of full length fills its field with no terminator, which
  // RecordFileName allows for.
  std::memset(out, 0, content_data::kSize);
  rex::StoreBE32(out + content_data::kDeviceId, kDevice);
  rex::StoreBE32(out + content_data::kContentType, kContentTypeSavedGame);
  for (size_t i = 0; i < metadata.display_name.size() && i + 1 < content_data::kDisplayNameUnits; ++i) {
    rex::StoreBE16(out + content_data::kDisplayName + 2 * i, uint16_t(metadata.display_name[i]));
  }
  std::memcpy(out + content_data::kFileName, file_name.data(), std::min<size_t>(file_name.size(), content_data::kFileNameSize));
}

// ---- enumerators ----

class Enumerator : public rex::system::XObject {
 public:
  Enumerator(rex::system::KernelState* kernel, uint32_t per_call) : XObject(kernel), per_call(per_call) {}
  uint32_t per_call;
  // Already in the guest's big-endian layout, ready to be copied as they are.
  std::vector<std::array<uint8_t, content_data::kSize>> records;
  // Index of the first record not yet handed out; it only moves forward.
  size_t next = 0;

 protected:
  bool IsSignalledLocked() const override { return false; }
};

// ---- the calls ----

// (user, content type, content flags, bytes needed (u64), device out, block) -> 997: the one device
// is chosen at once when it is there, else none (0).
void XamShowDeviceSelectorUI(PPCContext& ctx, uint8_t* base) {
  const uint32_t device_out = Arg(ctx, 4), block = Arg(ctx, 5);
  // Unlike in the other calls, a block is mandatory here.
  if (!rex::GuestRangeWritablePointer(base, device_out, 4) || block == 0 || !BlockUsable(base, block)) {
    ctx.r3 = kInvalidParameter;
    return;
  }
  Broadcast(kSystemUiNotification, 1);
  // A missing device is not an error: the request still succeeds, and the guest learns of it from
  // the 0 stored here. The store comes before Answer because that may wake the guest.
  rex::Store32(base, device_out, DevicePresent() ? kDevice : 0);
  ctx.r3 = Answer(base, block, kSuccess);
  Broadcast(kSystemUiNotification, 0);
}

// (device, device data out) -> status.
void XamContentGetDeviceData(PPCContext& ctx, uint8_t* base) {
  const uint32_t device = Arg(ctx, 0), out = Arg(ctx, 1);
  if (device == 0 || !rex::GuestRangeWritablePointer(base, out, device_data::kSize)) {
    ctx.r3 = kInvalidParameter;
    return;
  }
  // A failed space query is reported like an absent device.
  const std::optional<Space> space = device == kDevice && DevicePresent() ? DeviceSpace() : std::nullopt;
  if (!space) {
    ctx.r3 = kErrorDeviceNotConnected;
    return;
  }
  // The zero fill also terminates the name, since the loop below leaves at least the last unit
  // untouched.
  rex::FillGuest(base, out, 0, device_data::kSize);
  rex::Store32(base, out + device_data::kDeviceId, kDevice);
  rex::Store32(base, out + device_data::kDeviceType, kDeviceTypeHardDrive);
  rex::Store64(base, out + device_data::kTotalBytes, space->total);
  rex::Store64(base, out + device_data::kFreeBytes, space->free);
  const std::u16string name = kDeviceName;
  for (size_t i = 0; i < name.size() && i + 1 < device_data::kNameUnits; ++i) {
    rex::Store16(base, out + device_data::kName + uint32_t(2 * i), uint16_t(name[i]));
  }
  ctx.r3 = kSuccess;
}

// (device, block or 0) -> 0 while the device is there.
void XamContentGetDeviceState(PPCContext& ctx, uint8_t* base) {
  const uint32_t device = Arg(ctx, 0), block = Arg(ctx, 1);
  // An unusable block cannot carry a status, so this refusal is returned directly; the device's
  // own status goes through the block.
  if (!BlockUsable(base, block)) {
    ctx.r3 = kInvalidParameter;
    return;
  }
  const uint32_t status = device == 0 ? kInvalidParameter
                          : device == kDevice && DevicePresent() ? kSuccess : kErrorDeviceNotConnected;
  ctx.r3 = Answer(base, block, status);
}

// (user, device, content type, flags, records per call, buffer size out, handle out) -> status. The
// user's contents of the type on the device, in file-name order; contents with damaged metadata are
// left out.
void XamContentCreateEnumerator(PPCContext& ctx, uint8_t* base) {
  const uint32_t user = Arg(ctx, 0), device = Arg(ctx, 1), type = Arg(ctx, 2), per_call = Arg(ctx, 4);
  const uint32_t size_out = Arg(ctx, 5), handle_out = Arg(ctx, 6);
  constexpr uint32_t kMaxPerCall = 256;
  if (device == 0 || per_call == 0 || per_call > kMaxPerCall || !rex::GuestRangeWritablePointer(base, handle_out, 4) ||
      (size_out && !rex::GuestRangeWritablePointer(base, size_out, 4))) {
    ctx.r3 = kInvalidParameter;
    return;
  }
  if (device != kDevice || !DevicePresent()) {
    ctx.r3 = kErrorDeviceNotConnected;
    return;
  }
  // The user is looked up before the enumerator is allocated, so none of the early returns has an
  // object to release.
  const std::optional<std::filesystem::path> folder = UserFolder(user, nullptr);
  if (!folder) {
    ctx.r3 = kErrorNoSuchUser;
    return;
  }
  auto* enumerator = new Enumerator(rex::system::kernel_state(), per_call);
  // For any other type the guest still gets a valid handle, and its first XamEnumerate answers
  // kErrorNoMoreFiles.
  if (type == kContentTypeSavedGame) {
    std::vector<std::string> names;
    std::error_code ec;
    // A user who has saved nothing may have no folder; the iterator then sets ec, the loop does
    // not run and the enumerator stays empty.
    for (std::filesystem::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec)) {
      // Names that CheckRecord would refuse are skipped, because the guest could not open such a
      // content by the record it was given.
      const std::string name = it->path().filename().string();
      if (ValidFileName(name) && it->is_directory(ec)) names.push_back(name);
    }
    // Directory iteration has no defined order. This sorts by byte value, so "B" comes before "a".
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const std::optional<Metadata> metadata = ReadMetadata(*folder / name);
      if (!metadata) continue;
      LayRecord(enumerator->records.emplace_back().data(), name, *metadata);
    }
  }
  // Room for a full batch, even when fewer records were found.
  if (size_out) rex::Store32(base, size_out, per_call * content_data::kSize);
  rex::Store32(base, handle_out, CreateHandle(enumerator));
  // The handle keeps the enumerator alive from here on, so the creator's reference is dropped.
  enumerator->Release();
  ctx.r3 = kSuccess;
}

// (handle, flags, buffer, buffer size, count out or 0, block or 0) -> status: the next records, as
// many as the enumerator gives per call and the buffer holds; 18 once none are left.
void XamEnumerate(PPCContext& ctx, uint8_t* base) {
  const uint32_t buffer = Arg(ctx, 2), size = Arg(ctx, 3), count_out = Arg(ctx, 4), block = Arg(ctx, 5);
  HandleRef<Enumerator> ref(Arg(ctx, 0));
  Enumerator* enumerator = dynamic_cast<Enumerator*>(static_cast<rex::system::XObject*>(ref.get()));
  if (!enumerator) {
    // A handle that is not a content enumerator is offered to the online service, which has set
    // the answer itself when this returns true.
    if (online::EnumerateOnline(ctx, base)) return;  // the statistics and friends enumerators
    ctx.r3 = files::kErrorInvalidHandle;
    return;
  }
  if (!BlockUsable(base, block) || (count_out && !rex::GuestRangeWritablePointer(base, count_out, 4))) {
    ctx.r3 = kInvalidParameter;
    return;
  }
  const size_t left = enumerator->records.size() - enumerator->next;
  // With 5 records left, 4 per call and a buffer for 3, this gives 3; the next call gives 2, and
  // the one after finds none left and answers kErrorNoMoreFiles.
  const uint32_t n = uint32_t(std::min<size_t>({left, enumerator->per_call, size / content_data::kSize}));
  // A buffer too small for even one record is a bad argument while records remain, not the end of
  // the list. Once none are left the buffer is not looked at.
  if (left != 0 && (n == 0 || !rex::GuestRangeWritablePointer(base, buffer, n * content_data::kSize))) {
    ctx.r3 = kInvalidParameter;
    return;
  }
  uint8_t* out = n ? rex::GuestRangeWritablePointer(base, buffer, n * content_data::kSize) : nullptr;
  for (uint32_t i = 0; i < n; ++i) {
    // The position advances only after all checks have passed, so a refused call skips no records.
    std::memcpy(out + i * content_data::kSize, enumerator->records[enumerator->next++].data(), content_data::kSize);
  }
  if (count_out) rex::Store32(base, count_out, n);
  ctx.r3 = Answer(base, block, n == 0 ? kErrorNoMoreFiles : kSuccess, n);
}

std::optional<std::string> RootName(uint8_t* base, uint32_t address) {
  std::string root;
  // The bound is inclusive to leave room for the terminator after 16 characters. A 17th character
  // makes the name too long and is refused below.
  for (uint32_t i = 0; i <= kMaxRootName; ++i) {
    // Checked byte by byte, so a short name that ends right at the edge of accessible memory is
    // still accepted.
    if (!rex::GuestRangeAccessible(address + i, 1)) return std::nullopt;
    const char c = char(rex::Load8(base, address + i));
    if (c == '\0') break;
    // The cast matters because isalnum is undefined for negative char values.
    if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
    root.push_back(c);
  }
  if (root.empty() || root.size() > kMaxRootName) return std::nullopt;
  return root;
}

uint32_t CreateContent(uint8_t* base, uint32_t user, uint32_t root_address, uint32_t record, uint32_t flags,
                       uint32_t disposition_out) {
  // Every argument is checked before anything on disk changes. The result is a plain status; the
  // caller decides whether it goes into a block.
  const std::optional<std::string> root = RootName(base, root_address);
  if (!root || (disposition_out && !rex::GuestRangeWritablePointer(base, disposition_out, 4))) return kInvalidParameter;
  if (const uint32_t refused = CheckRecord(base, record)) return refused;
  uint64_t xuid = 0;
  const std::optional<std::filesystem::path> user_folder = UserFolder(user, &xuid);
  if (!user_folder) return kErrorNoSuchUser;
  // CheckRecord has ruled out separators and dot names, so this is always a direct child of the
  // user's folder.
  const std::filesystem::path folder = *user_folder / RecordFileName(base, record);
  const uint32_t disposition = flags & kDispositionMask;
  std::error_code ec;
  const bool exists = std::filesystem::is_directory(folder, ec);
  switch (disposition) {
    case kCreateNew:
      if (exists) return kErrorFileExists;
      break;
    case kOpenExisting:
      if (!exists) return files::kErrorFileNotFound;
      // Opening an existing content requires readable metadata, so a damaged one is reported as
      // corrupt before it is mounted.
      if (!ReadMetadata(folder)) return kErrorFileCorrupt;
      break;
    case kCreateAlways:
    case kOpenAlways: break;
    default: return kInvalidParameter;
  }
  const bool create = disposition != kOpenExisting && !(disposition == kOpenAlways && exists);
  // Flags of 4 on an existing folder give false and report disposition 2; with the folder missing
  // they give true and report 1.
  if (create) {
    std::filesystem::create_directories(folder, ec);
    if (ec) return ec == std::errc::no_space_on_device ? files::kErrorDiskFull : files::kErrorAccessDenied;
    // The signed-in user's xuid is recorded as creator, which XamContentGetCreator later compares
    // with the asking user's.
    const std::string metadata = FormatMetadata({xuid, RecordDisplayName(base, record)});
    if (const uint32_t error = files::ReplaceFile(folder / kMetadataFile, metadata.data(), metadata.size())) return error;
  }
  // Mounting comes last, so a newly created content has its metadata in place before the guest can
  // reach it through the root name.
  if (!files::MountDevice(*root, folder)) return files::kErrorAccessDenied;  // the root is in use
  if (disposition_out) rex::Store32(base, disposition_out, create ? kDispositionCreated : kDispositionOpened);
  return kSuccess;
}

// (user, root name, content data, flags, disposition out or 0, license out or 0, cache size, content
// size (u64), [ninth] block or 0) -> status.
void XamContentCreateEx(PPCContext& ctx, uint8_t* base) {
  // The block is the ninth argument, one past what Arg can read from registers.
  const uint32_t block = rex::GuestArgument(ctx, base, 8), license_out = Arg(ctx, 5);
  if (!BlockUsable(base, block) || (license_out && !rex::GuestRangeWritablePointer(base, license_out, 4))) {
    ctx.r3 = kInvalidParameter;
    return;
  }
  // Stored before the content is tried, so the guest reads 0 here even if the create fails.
  if (license_out) rex::Store32(base, license_out, 0);
  const uint32_t status = CreateContent(base, Arg(ctx, 0), Arg(ctx, 1), Arg(ctx, 2), Arg(ctx, 3), Arg(ctx, 4));
  ctx.r3 = Answer(base, block, status);
}

// (root name, block or 0) -> status: commits the content's new files and closes it. A file that
// could not take its old version's place makes the close fail (the old version stays).
void XamContentClose(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = Arg(ctx, 1);
  const std::optional<std::string> root = RootName(base, Arg(ctx, 0));
  if (!root || !BlockUsable(base, block)) {
    ctx.r3 = kInvalidParameter;
    return;
  }
  // The commit's result becomes the request's status, so with a block a failed close shows there
  // while the call itself returns 997.
  ctx.r3 = Answer(base, block, files::CommitDevice(*root));
}

// The folder of the content a record names for the user, or the status refusing it.
uint32_t ContentFolder(uint8_t* base, uint32_t user, uint32_t record, std::filesystem::path* folder, uint64_t* xuid) {
  // The user's xuid and the path may already be filled in when the status is a refusal, so callers
  // must go by the status alone.
  if (const uint32_t refused = CheckRecord(base, record)) return refused;
  const std::optional<std::filesystem::path> user_folder = UserFolder(user, xuid);
  if (!user_folder) return kErrorNoSuchUser;
  *folder = *user_folder / RecordFileName(base, record);
  std::error_code ec;
  return std::filesystem::is_directory(*folder, ec) ? kSuccess : files::kErrorFileNotFound;
}

// (user, content data, answer out (u32), creator out (u64) or 0, block or 0) -> status; the answer is
// 1 when the user created the content.
void XamContentGetCreator(PPCContext& ctx, uint8_t* base) {
  const uint32_t answer = Arg(ctx, 2), creator_out = Arg(ctx, 3), block = Arg(ctx, 4);
  if (!rex::GuestRangeWritablePointer(base, answer, 4) || (creator_out && !rex::GuestRangeWritablePointer(base, creator_out, 8)) ||
      !BlockUsable(base, block)) {
    ctx.r3 = kInvalidParameter;
    return;
  }
  std::filesystem::path folder;
  uint64_t xuid = 0;
  uint32_t status = ContentFolder(base, Arg(ctx, 0), Arg(ctx, 1), &folder, &xuid);
  std::optional<Metadata> metadata;
  // The metadata is read only once the folder is known to exist, which keeps a missing content
  // (not found) apart from a damaged one (corrupt).
  if (status == kSuccess && !(metadata = ReadMetadata(folder))) status = kErrorFileCorrupt;
  // On failure neither output is written; the guest has to look at the status first.
  if (status == kSuccess) {
    rex::Store32(base, answer, metadata->creator == xuid ? 1 : 0);
    if (creator_out) rex::Store64(base, creator_out, metadata->creator);
  }
  ctx.r3 = Answer(base, block, status);
}

// (user, content data, image, size, block or 0) -> status: the content's thumbnail.
void XamContentSetThumbnail(PPCContext& ctx, uint8_t* base) {
  const uint32_t image = Arg(ctx, 2), size = Arg(ctx, 3), block = Arg(ctx, 4);
  // A size of 0 skips the range lookup and is refused just below, together with oversized images
  // and unreadable ones.
  const uint8_t* bytes = size ? rex::GuestRangePointer(base, image, size) : nullptr;
  if (size == 0 || size > kMaxThumbnailBytes || !bytes || !BlockUsable(base, block)) {
    ctx.r3 = kInvalidParameter;
    return;
  }
  std::filesystem::path folder;
  uint32_t status = ContentFolder(base, Arg(ctx, 0), Arg(ctx, 1), &folder, nullptr);
  if (status == kSuccess) status = files::ReplaceFile(folder / kThumbnailFile, bytes, size);
  ctx.r3 = Answer(base, block, status);
}

}  // namespace

// The guest's file name becomes a folder name on the host, so separators, colons and the two dot
// names are refused to keep the path inside the user's folder. A name may fill the record's field
// completely.
bool ValidFileName(std::string_view name) {
  if (name.empty() || name.size() > content_data::kFileNameSize || name == "." || name == "..") return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    // Where char is signed, bytes from 0x80 up would compare as negative; the cast puts them above
    // 0x7F, where they are refused.
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u < 0x7F && c != '/' && c != '\\' && c != ':';
  });
}

// Writes the three lines ParseMetadata expects. A creator of 0x1F gives "creator
// 000000000000001f", always 16 lower-case digits.
std::string FormatMetadata(const Metadata& metadata) {
  return fmt::format("{}\ncreator {:016x}\nname {}\n", kMetadataMagic, metadata.creator,
                     Utf8FromUtf16(metadata.display_name));
}

std::optional<Metadata> ParseMetadata(std::string_view bytes) {
  if (bytes.size() > kMaxMetadataBytes) return std::nullopt;
  std::vector<std::string_view> lines;
  for (size_t start = 0; start < bytes.size();) {
    const size_t end = bytes.find('\n', start);
    // A file cut off in its last line is caught here, as the final newline is missing.
    if (end == std::string_view::npos) return std::nullopt;  // every line ends
    lines.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  // Exactly three lines: a line break inside the name would add a fourth and be refused.
  if (lines.size() != 3 || lines[0] != kMetadataMagic) return std::nullopt;
  constexpr std::string_view kCreator = "creator ", kName = "name ";
  if (!lines[1].starts_with(kCreator) || !lines[2].starts_with(kName)) return std::nullopt;
  const std::string_view hex = lines[1].substr(kCreator.size());
  if (hex.size() != 16) return std::nullopt;
  Metadata metadata;
  for (char c : hex) {
    // Only lower-case digits are accepted, as FormatMetadata writes them; the user's folder name,
    // by contrast, uses upper case.
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return std::nullopt;
    metadata.creator = metadata.creator << 4 | uint64_t(digit);
  }
  const std::string_view name = lines[2].substr(kName.size());
  if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
    return std::nullopt;
  }
  std::optional<std::u16string> wide = Utf16FromUtf8(name);
  // The name must be shorter than the field, because LayRecord keeps the last unit as terminator
  // and would otherwise cut the name.
  if (!wide || wide->size() >= content_data::kDisplayNameUnits) return std::nullopt;
  metadata.display_name = std::move(*wide);
  return metadata;
}

// Replaces the source used by later DeviceSpace calls; an empty function goes back to statvfs. A
// query that has already copied the old source still finishes with it.
void SetSpaceSource(std::function<std::optional<Space>(const std::filesystem::path&)> source) {
  ContentService& s = Service();
  std::lock_guard lock(s.mutex);
  s.space = std::move(source);
}

}  // namespace guest::content

using namespace guest;
// The calls live in an unnamed namespace, so they can only be registered from within this source
// file.
REX_GUEST_STANDIN(kXamShowDeviceSelectorUI, content::XamShowDeviceSelectorUI)
REX_GUEST_STANDIN(kXamContentGetDeviceData, content::XamContentGetDeviceData)
REX_GUEST_STANDIN(kXamContentGetDeviceState, content::XamContentGetDeviceState)
REX_GUEST_STANDIN(kXamContentCreateEnumerator, content::XamContentCreateEnumerator)
REX_GUEST_STANDIN(kXamEnumerate, content::XamEnumerate)
REX_GUEST_STANDIN(kXamContentCreateEx, content::XamContentCreateEx)
REX_GUEST_STANDIN(kXamContentClose, content::XamContentClose)
REX_GUEST_STANDIN(kXamContentGetCreator, content::XamContentGetCreator)
REX_GUEST_STANDIN(kXamContentSetThumbnail, content::XamContentSetThumbnail)
