#pragma once
// Record layouts of the native hooks' shared state: the hook flag block, the sprite slots, the
// emulated event and its listener list, and the game data the hooks read.

#include <cstdint>

namespace game::resources {

// HookFlagBlock, one static record.
namespace hook_flags {
constexpr uint32_t kAuxByte = 0;        // u8
constexpr uint32_t kEventRequest = 1;   // u8
constexpr uint32_t kEventFlagA = 2;     // u8
constexpr uint32_t kEventFlagB = 3;     // u8
constexpr uint32_t kEventFlagC = 4;     // u8
constexpr uint32_t kPatchLatch = 5;     // u8
constexpr uint32_t kWrapFlag = 6;       // u8
constexpr uint32_t kLevelByte = 7;      // u8
constexpr uint32_t kSavedAddress = 8;   // u32
constexpr uint32_t kWrapCount = 12;     // u32
constexpr uint32_t kSharedFlag = 16;    // u8
constexpr uint32_t kLevelTimer = 20;    // u32
constexpr uint32_t kMarkerIndex = 24;   // u32
// u8. The started flag the machine's reset sets is the bridges' byte (EmuSetFlag82502534 writes
// it), so EmuStartedFlagGet reads that byte; this field keeps the record's shape only.
constexpr uint32_t kEmuStartedFlag = 28;
constexpr uint32_t kEventValue = 32;    // s32, -1 = none
constexpr uint32_t kScreenFlag = 36;    // u8
constexpr uint32_t kGaugeLastStep = 40; // s32
constexpr uint32_t kMarkerGroup = 44;   // u32
constexpr uint32_t kSize = 48;
}  // namespace hook_flags

// SpriteSlot, 252 records.
namespace sprite_slot {
constexpr uint32_t kCount = 252;
constexpr uint32_t kObjectId = 0;     // u32, 0 = none
constexpr uint32_t kImageKey = 4;     // s32, -1 = none
constexpr uint32_t kObjectFlags = 8;  // u32
constexpr uint32_t kDrawFlags = 12;   // u32
constexpr uint32_t kLayer = 16;       // s32
constexpr uint32_t kPosX = 20, kPosY = 24, kScaleX = 28, kScaleY = 32, kOpacity = 36;  // f32
constexpr uint32_t kText = 40;        // 16 bytes, terminated
constexpr uint32_t kTextSize = 16;
constexpr uint32_t kFont = 56;        // s32
constexpr uint32_t kPairFirst = 60, kPairSecond = 64;  // s32
constexpr uint32_t kSize = 68;
// Defaults.
constexpr uint32_t kDefaultObjectFlags = 0x20000;
constexpr int32_t kDefaultLayer = 7;
constexpr int32_t kDefaultFont = 2;
constexpr int32_t kCoordinateCode = 13;
// SpriteSlotDefaults: 12 bytes a slot.
constexpr uint32_t kDefaultsKey = 4, kDefaultsValue = 8, kDefaultsSize = 12;
}  // namespace sprite_slot

// EmuEvent, built on the stack for one broadcast.
namespace emu_event {
constexpr uint32_t kRamByteA4 = 0, kRamByteA0 = 1, kEventFlagA = 2, kEventFlagB = 3;  // u8
constexpr uint32_t kValue = 4;        // s32
constexpr uint32_t kEventFlagC = 8;   // u8
constexpr uint32_t kSize = 12;
}  // namespace emu_event

// EmuEventListener: a virtual table whose slot 1 is OnEmuEvent(listener, event).
namespace emu_listener {
constexpr uint32_t kVtable = 0;
constexpr uint32_t kSlotOnEmuEvent = 1;
}  // namespace emu_listener

// EmuEventDispatcher, the one instance at addr::kEmuEventDispatcher: its virtual table, then its
// listener list, whose {first, last, end} words the list operations take by address.
namespace emu_dispatcher {
constexpr uint32_t kVtable = 0;
constexpr uint32_t kListeners = 8;
constexpr uint32_t kSize = 20;
}  // namespace emu_dispatcher

// Offsets of the f32 constants at addr::kHookFloats.
namespace hook_floats {
constexpr uint32_t kScale = 0, kOffsetA = 4, kOffsetB = 8, kOffsetY = 12, kDepth = 16, kR4A = 20;
constexpr uint32_t kByMode = 24;  // three values
constexpr uint32_t kR3A = 36, kR3B = 40, kR4B = 44, kR6 = 48, kDeviceScale = 52, kFillLevel = 56;
constexpr uint32_t kSoundUpdateK = 60;       // the sound-parameter hooks' factor of R13 and R15
constexpr uint32_t kWrapFactor = 64;         // the wrap countdown's factor of its limit
constexpr uint32_t kSoundParamScale = 68, kSoundParamSecondZero = 72, kSoundParamFirstOne = 76;
constexpr uint32_t kOne = 80;
constexpr uint32_t kSize = 84;
}  // namespace hook_floats

// The sound command tables.
namespace sound_tables {
constexpr uint32_t kEffectCount = 169, kEffectRecord = 8;   // {code, name}
constexpr uint32_t kPairedCount = 26, kPairedRecord = 12;   // {code, name, alternative name}
constexpr uint32_t kMusicCount = 45, kMusicRecord = 8;      // {code, name}
constexpr uint32_t kMusicLastTrack = 16;                    // records 0-16 start a music track
}  // namespace sound_tables

constexpr uint32_t kMarkerSlotCount = 29;

}  // namespace game::resources
