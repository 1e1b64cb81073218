#pragma once
// Record layouts of the emulated run's display: the notification state, the count triggers, the
// emulated run record's fields, the display's float constants and the credits roll.

#include <cstdint>

namespace game::shell {

// EmuNotifyState, one static block.
namespace notify_state {
constexpr uint32_t kRing = 0;            // six s32 notification indexes, kEmpty when free
constexpr uint32_t kMarkerArmed = 24;    // u8
constexpr uint32_t kMarkerPending = 25;  // u8
constexpr uint32_t kMagnitudeState = 28; // 0 idle, 1 active, 2 reported
constexpr uint32_t kLastAmount = 32;     // 1/64 units
constexpr uint32_t kBurst = 36;          // burst record
constexpr uint32_t kAmountTotal = 68;    // 1/64 units
constexpr uint32_t kKeyTable = 72;       // key table
constexpr uint32_t kAnchorsLoaded = 152; // u8
constexpr uint32_t kStackStep = 156;     // f32
constexpr uint32_t kRingPosition = 160;  // s32, 0-5
constexpr uint32_t kLabelPoint = 164;    // f32 x, y
constexpr uint32_t kValuePoint = 172;    // f32 x, y
constexpr uint32_t kBasePoint = 180;     // f32 x, y
constexpr uint32_t kSize = 188;

constexpr uint32_t kRingSize = 6;
constexpr int32_t kEmpty = 17;
constexpr uint32_t kNotificationCount = 17;
}  // namespace notify_state

// EmuBurstRecord: a count, five clock samples (newest first), the required count, the pending byte.
namespace burst_record {
constexpr uint32_t kCount = 0, kSamples = 4, kRequired = 24, kPending = 28;
constexpr uint32_t kSampleCount = 5;
constexpr uint32_t kSize = 32;
}  // namespace burst_record

// EmuKeyTable: a count, nine 8-byte entries {u16 key, pad, u32 value}, the last key seen.
namespace key_table {
constexpr uint32_t kCount = 0, kEntries = 4, kLastKey = 76;
constexpr uint32_t kEntrySize = 8, kEntryValue = 4, kCapacity = 9;
constexpr uint32_t kSize = 80;
constexpr uint16_t kNoKey = 0xFFFF;
// A per-variant header of the game data: entry count, address of the entries.
constexpr uint32_t kHeaderCount = 0, kHeaderEntries = 4, kHeaderSize = 8;
}  // namespace key_table

// EmuCountTrigger, 12 bytes: interface (three slots: destructor, condition, required count), the
// notification it shows, the counter.
namespace count_trigger {
constexpr uint32_t kVtable = 0, kIndex = 4, kCounter = 8;
constexpr uint32_t kSize = 12;
constexpr uint32_t kSlotDestruct = 0, kSlotCondition = 1, kSlotRequired = 2;
constexpr uint32_t kVtableStride = 16;
}  // namespace count_trigger

// Fields of the emulated run record (little-endian, in work RAM) that the display reads.
namespace emu_run_record {
constexpr uint32_t kFlagsWord = 0x00;     // receives bit 0x200000 when a notification shows
constexpr uint32_t kValue = 0x18;         // V
constexpr uint32_t kFlagByte = 0x70;
constexpr uint32_t kByteB = 0x9A;
constexpr uint32_t kWordB4 = 0xB4;
constexpr uint32_t kMarkerFlags = 0x13C;  // u16, mask 0xC0
constexpr uint32_t kMagnitude = 0x18E;    // s16
constexpr uint32_t kFlags1BC = 0x1BC;     // u16, bits 5 and 8
constexpr uint32_t kProgress = 0x12C;     // u16, C
constexpr uint32_t kStride = 0x08;        // of the first further record: the step between them
}  // namespace emu_run_record

// The heads-up display's float constants, in this order from the data address.
namespace hud_floats {
constexpr uint32_t kLabelSize = 0, kLabelAdjust1 = 4, kLabelAdjust2 = 8, kValueAdjust = 12;
constexpr uint32_t kCaptionAdjust = 16, kCaptionOffsetX = 20, kCaptionOffsetY = 24;
constexpr uint32_t kSignOffsetTwoDigits = 28, kSignOffsetOneDigit = 32, kOnesOffsetX = 36;
constexpr uint32_t kDigitOffsetY = 40, kDigitScale = 44, kValueDigitStep = 48, kAnchorAlphaScale = 52;
constexpr uint32_t kSize = 56;
}  // namespace hud_floats

// CreditsRoll: a RegistryObject (76 bytes), then these.
namespace credits_roll {
constexpr uint32_t kLayer = 76;         // UiLayer of the second layer class
constexpr uint32_t kPlayerMode = 228;
constexpr uint32_t kScroll = 232;       // f32
constexpr uint32_t kFinished = 236;     // u8
constexpr uint32_t kSize = 240;
}  // namespace credits_roll

// The credits' float constants, in this order from the data address.
namespace credits_floats {
constexpr uint32_t kHeadingSize = 0, kHeadingSpacing = 4, kPlusSize = 8, kPlusSpacing = 12;
constexpr uint32_t kPlainSize = 16, kPlainSpacing = 20, kLeftMargin = 24, kPlainMargin = 28;
constexpr uint32_t kShadowOffset = 32, kFastSpeed1 = 36, kFastSpeed2 = 40, kFastSpeed3 = 44;
constexpr uint32_t kSize = 48;
}  // namespace credits_floats

}  // namespace game::shell
