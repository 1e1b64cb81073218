#pragma once
// Record layouts of the file slots and archive images.

#include <cstdint>

namespace game::resources {

// One of the eight file slots.
namespace file_slot {
constexpr uint32_t kCount = 8;
constexpr uint32_t kInUse = 0;      // u8
constexpr uint32_t kId = 4;         // 1-8, fixed at start-up
constexpr uint32_t kHandle = 8;     // the open file, 0 when closed
constexpr uint32_t kPosition = 16;  // u64
constexpr uint32_t kEvent = 24;
constexpr uint32_t kRequest = 28;   // the overlapped request: five words
constexpr uint32_t kState = 48;     // s32
constexpr uint32_t kPath = 52;      // as opened, '\' separators, terminated
constexpr uint32_t kPathSize = 256;
constexpr uint32_t kSize = 312;
// States.
constexpr int32_t kClosed = 0;
constexpr int32_t kOpen = 1;
constexpr int32_t kReading = 2;
constexpr int32_t kComplete = 4;
constexpr int32_t kFailed = -1;
}  // namespace file_slot

// What FileSlotGetInfo and FileQueryInfo fill.
namespace file_info {
constexpr uint32_t kAttributes = 0;
constexpr uint32_t kFileSize = 8;  // u64
constexpr uint32_t kCreationTime = 16;
constexpr uint32_t kLastAccessTime = 24;
constexpr uint32_t kLastWriteTime = 32;
constexpr uint32_t kSize = 40;
}  // namespace file_info

// An archive over an image it does not own.
namespace archive {
constexpr uint32_t kImage = 0;            // 0 while closed
constexpr uint32_t kMagic = 4;
constexpr uint32_t kDirectoryLength = 8;  // D: bytes from image offset 8 to the directory's end
constexpr uint32_t kHeaderWord = 12;
constexpr uint32_t kDirectory = 16;       // vector of entries: first, last, end of storage
constexpr uint32_t kSize = 28;
constexpr uint32_t kMagicStored = 0x46417263;  // "FArc"
constexpr uint32_t kMagicPacked = 0x46417243;  // "FArC": entries carry an unpacked size
constexpr uint32_t kHeaderSize = 12;           // magic, D, header word
constexpr uint32_t kDirectoryStart = 8;        // D counts from here
}  // namespace archive

namespace archive_entry {
constexpr uint32_t kName = 0;
constexpr uint32_t kNameSize = 128;  // a name is at most 127 bytes
constexpr uint32_t kOffset = 128;
constexpr uint32_t kStoredSize = 132;
constexpr uint32_t kUnpackedSize = 136;  // 0: stored plain
constexpr uint32_t kData = 140;          // used in place of image + offset when not 0
constexpr uint32_t kSize = 144;
}  // namespace archive_entry

}  // namespace game::resources
