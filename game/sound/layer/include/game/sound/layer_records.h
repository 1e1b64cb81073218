#pragma once
// Record layouts of the game sound layer: the sound block with its sound-data slots, entries and
// request slots, the music stream, the stream information record and the sound-parameter map's
// nodes (big-endian guest records; strings take 28 bytes as record fields).

#include <cstdint>

namespace game::sound {

constexpr uint32_t kStringField = 28;

// SoundDataSlot: name, data object, ready byte, the 88-byte resource handle.
namespace data_slot {
constexpr uint32_t kName = 0;
constexpr uint32_t kDataObject = 28;
constexpr uint32_t kReady = 32;  // u8
constexpr uint32_t kHandle = 36;
constexpr uint32_t kSize = 124;
constexpr uint32_t kCount = 16;
}  // namespace data_slot

// SoundEntry: unit, status, serial, category, name, base and category levels, handle cell, eight
// parameter slots (a name each).
namespace entry {
constexpr uint32_t kUnit = 0;
constexpr uint32_t kStatus = 4;    // s32: 0 and 3 inactive
constexpr uint32_t kSerial = 8;
constexpr uint32_t kCategory = 12;  // s32: 0-3, 4 after a reset
constexpr uint32_t kName = 16;
constexpr uint32_t kBaseLevel = 44;      // float
constexpr uint32_t kCategoryLevel = 48;  // float
constexpr uint32_t kHandle = 52;         // the SoundHandle cell: one word holding the entry's address
constexpr uint32_t kParams = 56;
constexpr uint32_t kParamCount = 8;
constexpr uint32_t kSize = kParams + kParamCount * kStringField;  // 280
constexpr uint32_t kCount = 20;
}  // namespace entry

// SoundRequestSlot: serial, category, name, base level, category level.
namespace request {
constexpr uint32_t kSerial = 0;
constexpr uint32_t kCategory = 4;
constexpr uint32_t kName = 8;
constexpr uint32_t kBaseLevel = 36;
constexpr uint32_t kCategoryLevel = 40;
constexpr uint32_t kSize = 44;
constexpr uint32_t kCount = 20;
}  // namespace request

// SoundBlock.
namespace block {
constexpr uint32_t kEnabled = 0;  // u8
constexpr uint32_t kAllocator = 4;
constexpr uint32_t kMixer = 8;
constexpr uint32_t kManager = 12;
constexpr uint32_t kDataSlots = 16;
constexpr uint32_t kEntries = kDataSlots + data_slot::kCount * data_slot::kSize;  // 2000
constexpr uint32_t kRequests = kEntries + entry::kCount * entry::kSize;        // 7600
constexpr uint32_t kSerialCounter = kRequests + request::kCount * request::kSize;  // 8480
constexpr uint32_t kCategoryEnabled = kSerialCounter + 4;  // four bytes
constexpr uint32_t kCategoryLevels = kCategoryEnabled + 4;  // four floats
constexpr uint32_t kStreamEnabled = kCategoryLevels + 16;   // u8
constexpr uint32_t kSize = 8508;
constexpr uint32_t kCategories = 4;
constexpr int32_t kNoCategory = 4;
}  // namespace block

// SoundStream: the library A player's work area first.
namespace stream {
constexpr uint32_t kWorkArea = 0;
constexpr uint32_t kWorkAreaSize = 143844;
constexpr uint32_t kName = kWorkAreaSize;
constexpr uint32_t kPlayer = kName + kStringField;
constexpr uint32_t kLevel = kPlayer + 4;          // s32, -960..0
constexpr uint32_t kLengthTicks = kLevel + 4;     // sixtieths of a second
constexpr uint32_t kPositionTicks = kLengthTicks + 4;
constexpr uint32_t kHold = kPositionTicks + 4;    // u8
constexpr uint32_t kRequest = kHold + 4;          // s32: 0 none, 1 play, 2 stop
constexpr uint32_t kPlaying = kRequest + 4;       // s32
constexpr uint32_t kSize = kPlaying + 4;
constexpr int32_t kLevelFloor = -960;
constexpr int32_t kRequestNone = 0, kRequestPlay = 1, kRequestStop = 2;
// The player: two buffers, two channels at 48000 samples per second.
constexpr uint32_t kPlayerCount = 2;
constexpr uint32_t kChannels = 2;
constexpr uint32_t kRate = 48000;
}  // namespace stream

// SoundStreamInfo: length and position in sixtieths of a second, name.
namespace stream_info {
constexpr uint32_t kLength = 0;
constexpr uint32_t kPosition = 4;
constexpr uint32_t kName = 8;
constexpr uint32_t kSize = 8 + kStringField;
}  // namespace stream_info

// The sound-parameter map: an ordered map keyed by the name pointer's address; a node's payload is
// the parameter value and the level (floats).
namespace param_map {
constexpr uint32_t kNodeSize = 28;
constexpr uint32_t kFirst = 0;   // payload offsets
constexpr uint32_t kSecond = 4;
constexpr uint32_t kSounds = 5;  // entries of SoundParamNameTable
constexpr int32_t kCategory = 3;
}  // namespace param_map

}  // namespace game::sound
