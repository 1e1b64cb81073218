#pragma once
// The platform's saved content: one storage device over the user data folder. A content is the
// folder content/<user id>/<file name>/ below it (user id: the signed-in user's 16 hex digits), which
// holds the game's files, a thumbnail and a metadata file of this platform (display name, creator).
// Opening or creating a content mounts it as a device of the caller's root name ("root:\file"), on
// which the file calls stage new files (guest/files.h); closing it commits them. Every write of a
// content (data, thumbnail, metadata) goes to a synced temporary that replaces its target only once
// every byte was written. The guest entry points are in guest/imports.h.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace guest::content {

// The one device's id; 0 names none (and the content calls refuse it with 87).
constexpr uint32_t kDevice = 1;
constexpr uint32_t kDeviceTypeHardDrive = 1;
constexpr uint32_t kContentTypeSavedGame = 1;

// Statuses the calls answer besides the file errors of guest/files.h.
constexpr uint32_t kErrorNoMoreFiles = 18;     // the end of an enumeration
constexpr uint32_t kErrorFileExists = 80;
constexpr uint32_t kErrorDeviceNotConnected = 1167;
constexpr uint32_t kErrorNoSuchUser = 1317;
constexpr uint32_t kErrorFileCorrupt = 1392;   // a content whose metadata is damaged

// The platform's content-data record (308 bytes).
namespace content_data {
constexpr uint32_t kDeviceId = 0;
constexpr uint32_t kContentType = 4;
constexpr uint32_t kDisplayName = 8;        // 128 UTF-16 units, terminated
constexpr uint32_t kDisplayNameUnits = 128;
constexpr uint32_t kFileName = 264;         // 42 bytes, zero-padded, not necessarily terminated
constexpr uint32_t kFileNameSize = 42;
constexpr uint32_t kSize = 308;
}  // namespace content_data

// The device-data record: id, type, total bytes, free bytes, name (27 UTF-16 units).
namespace device_data {
constexpr uint32_t kDeviceId = 0;
constexpr uint32_t kDeviceType = 4;
constexpr uint32_t kTotalBytes = 8;
constexpr uint32_t kFreeBytes = 16;
constexpr uint32_t kName = 24;
constexpr uint32_t kNameUnits = 27;
constexpr uint32_t kSize = 80;
}  // namespace device_data

// The files of a content folder that belong to the platform.
constexpr const char* kMetadataFile = ".metadata";
constexpr const char* kThumbnailFile = ".thumbnail";
// The largest thumbnail the platform keeps.
constexpr uint32_t kMaxThumbnailBytes = 256 * 1024;

// A content's metadata as stored: who created it and its display name (UTF-16 units).
struct Metadata {
  uint64_t creator = 0;
  std::u16string display_name;
};
std::string FormatMetadata(const Metadata& metadata);
// Reads a metadata file's bytes; nothing when they are damaged (outside input: bounded, checked).
std::optional<Metadata> ParseMetadata(std::string_view bytes);

// Whether a content file name is one the platform keeps: 1-42 bytes, printable, no path separators,
// no "." or "..", no device colon.
bool ValidFileName(std::string_view name);

// Seams for tests: the device's total and free bytes (in place of statvfs on the user data folder).
struct Space {
  uint64_t total = 0;
  uint64_t free = 0;
};
void SetSpaceSource(std::function<std::optional<Space>(const std::filesystem::path&)> source);

}  // namespace guest::content
