#pragma once
// Layout of the heads-up display handlers' game data at addr::kHudData: offsets of the digit sets,
// slot lists, texts, float constants and the animation pair tables.

#include <cstdint>

namespace game::resources::hud_data {

constexpr uint32_t kDigitCount = 10;  // every digit set: ten image keys, entry d the digit d

// Counters, gauge, icons and labels.
constexpr uint32_t kDigitKeysA = 0x000, kDigitKeysB = 0x028, kDigitKeysC = 0x050;
constexpr uint32_t kHudSlotListA = 0x080;  // 30 slot numbers, three groups of ten
constexpr uint32_t kHudSlotListACount = 30;
constexpr uint32_t kIconSlots = 0x100;     // 3 slot numbers
constexpr uint32_t kIconKeys = 0x110;      // 27 image keys
constexpr uint32_t kIconKeyCount = 27;
constexpr uint32_t kBlockedInitials = 0x180;  // 20 codes of 4 bytes: three characters and a terminator
constexpr uint32_t kBlockedInitialsCount = 20, kBlockedInitialsStride = 4;

// Record table and counters.
constexpr uint32_t kRecordDigits = 0x200, kCounterDigits = 0x228;
// Ten lists of five slots (one per row), in this order.
constexpr uint32_t kRecordTableSlots = 0x280;
constexpr uint32_t kRecordRows = 5;
enum RecordList : uint32_t {
  kRowText, kMinutesOnes, kMinutesTens, kSecondsOnes, kSecondsTens,
  kHundredthsOnes, kHundredthsTens, kRowCharacters, kRowIcon1, kRowIcon2, kRecordListCount
};
// Three lists of ten slots (one per row of the time list): number text, time text, box.
constexpr uint32_t kTimeListSlots = 0x380;
constexpr uint32_t kTimeListRows = 10;
enum TimeList : uint32_t { kTimeListNumber, kTimeListTime, kTimeListBox, kTimeListCount };

// Texts, 16 bytes each, terminated.
constexpr uint32_t kNumberFormat = 0x400;     // one integer
constexpr uint32_t kCharsFormat = 0x410;      // three characters
constexpr uint32_t kTimeFormat = 0x420;       // minutes, seconds, hundredths
constexpr uint32_t kTimePlaceholder = 0x430;  // 8 characters
constexpr uint32_t kPlaceholderLength = 8;
constexpr uint32_t kNumberTextFormat = 0x590; // one integer

// Gauge constants (f32): two scale factors and the upper bound.
constexpr uint32_t kGaugeK1 = 0x440, kGaugeK2 = 0x444, kGaugeK3 = 0x448;

// Time displays: the position digit sets and the places of slots 216 and 217 (two f32 pairs).
constexpr uint32_t kPositionDigits = 0x480, kResultDigits = 0x4A8;
constexpr uint32_t kPositionPlaces = 0x4D0;

// Counter, selector set-up and marker.
constexpr uint32_t kDigitImagesA = 0x500, kDigitImagesB = 0x528, kDigitImagesC = 0x550;
constexpr uint32_t kGroupAnchorSlots = 0x580;  // 3 slot numbers
constexpr uint32_t kGroupCount = 3;
// f32 each.
constexpr uint32_t kCounterPosTensX = 0x5A0, kCounterPosOnesX = 0x5A4, kCounterPosY = 0x5A8;
constexpr uint32_t kNumberTextPosX = 0x5AC, kNumberTextPosY = 0x5B0;
constexpr uint32_t kCounterScale = 0x5B4, kCounterBias = 0x5B8;

// The gauge's pair tables, 29 s32 each, indexed by step.
constexpr uint32_t kGaugeUpFirst = 0x600, kGaugeUpSecond = 0x680, kGaugeDownFirst = 0x700, kGaugeDownSecond = 0x780;
constexpr uint32_t kGaugeSteps = 29;

// The state sprite's pairs {first, second} (s32 each): steady by state (entry 0 for any state but
// 1-3), and transitions by target (1-3, then any other as entry 3) and source state 0-3; a pair of
// two kNoPair words is no transition.
constexpr uint32_t kStateSteady = 0x800;
constexpr uint32_t kStateTransitions = 0x820;
constexpr uint32_t kNoPair = 0xFFFFFFFFu;

// Ordinal image keys: places (1st, 2nd, 3rd, any other) and results (for 0, 1, 2, any other).
constexpr uint32_t kPlaceSuffixKeys = 0x8A0, kResultOrdinalKeys = 0x8B0;

constexpr uint32_t kSize = 0x8C0;

}  // namespace game::resources::hud_data
