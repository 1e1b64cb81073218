#pragma once
// Layouts of the hook list, the slot table, the image-data header and the state stream.

#include <cstdint>

#include "game/emu_hooks/state_stream_layout.h"

namespace game::emu_hooks {

// ---- Hook list: NativeHookEntry records {emulated address, handler guest address}, big-endian,
// ended by an address of 0 ----
namespace hook_entry {
constexpr uint32_t kAddress = 0;
constexpr uint32_t kHandler = 4;
constexpr uint32_t kSize = 8;
}  // namespace hook_entry

constexpr uint32_t kHookSlotCount = 1000;      // slots the table stores
constexpr uint32_t kHookDispatchSlots = 372;   // slots RunNativeHook dispatches
constexpr uint32_t kHookSlotSize = 8;          // the displaced instruction and the word after it
constexpr uint32_t kHookOpcodeByte = 0x04;

// The hook word for slot n, as the emulated CPU reads it (stored least significant byte first).
constexpr uint32_t HookWord(uint32_t n) { return ((n >> 22) | kHookOpcodeByte) << 24 | ((n * 4) & 0xFFFFFF); }

// ---- Image-data header: word offsets of the pointers to the game image's data ----
namespace image_data {
constexpr uint32_t kHookList = 0;
constexpr uint32_t kCueSoundNames = 1;    // four words: the countdown's cue sound names
constexpr uint32_t kModeParamFactors = 5;  // three floats
constexpr uint32_t kParamSetTable = 6;     // 30 rows {filler, name text offset, 3 unused bytes}
constexpr uint32_t kParamTitleIds = 7;     // 30 text ids
constexpr uint32_t kParamFallbackText = 8;
constexpr uint32_t kParamScaleK = 9;       // the long sets' scale
constexpr uint32_t kParamExtraK = 10;      // the extra value's factor
constexpr uint32_t kMarkCountTable = 11;  // 3 rows of 12 bytes, first word the marks required
constexpr uint32_t kMarkEntryTable = 12;  // 3 rows {count, base, entries of 16 bytes}
constexpr uint32_t kLineAward = 13;       // eight floats: point A, point B, d's x, |d|^2 (d = A - B)
constexpr uint32_t kLabelFormat = 14;     // text: a letter and a number
constexpr uint32_t kTimeFormat = 15;      // text: minutes, seconds, hundredths
constexpr uint32_t kTimePlaceholder = 16; // 8-character text for no time
constexpr uint32_t kVibrationTables = 17; // two words: the effect tables of pad kind 0 and of the others
constexpr uint32_t kVibrationRefreshThreshold = 19;  // float: the smallest ramp a refresh resends
constexpr uint32_t kVibrationSpeedFactor = 20;       // float: how fast speed weakens the wheel effects
constexpr uint32_t kWords = 21;
}  // namespace image_data

// ---- The second image-data header: word offsets of the pointers to the image constants and cell
// tables the hooks read ----
namespace hook_data {
// ImageConstantK1 to K14 at words 0-13 (K n at word n - 1); K8 and K14 are doubles, the rest floats.
constexpr uint32_t kConstantK1 = 0;
constexpr uint32_t kCellRangeTableA = 14;  // 3 rows of 256 16-bit entries
constexpr uint32_t kCellRangeTableB = 15;
constexpr uint32_t kWords = 16;
}  // namespace hook_data

}  // namespace game::emu_hooks
