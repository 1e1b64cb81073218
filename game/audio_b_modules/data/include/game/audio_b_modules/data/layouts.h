#pragma once
// Records of audio library B's sound banks: the data object, the table wrapper, the row records of
// the five section tables and the parameter set (big-endian guest layouts, byte offsets).
#include <cstdint>

namespace game::audio_b_modules::data {

// SndBDataObject (340 bytes).
namespace data_object {
constexpr uint32_t kClass = 0;
constexpr uint32_t kAllocator = 4;
constexpr uint32_t kTag = 8;
constexpr uint32_t kData = 12;
constexpr uint32_t kOwnCopy = 16;
constexpr uint32_t kSize = 20;
constexpr uint32_t kDirectory = 24;
constexpr uint32_t kEntries = 28;
constexpr uint32_t kParams = 32;
constexpr uint32_t kBlocks = 36;
constexpr uint32_t kElementTable = 40;
constexpr uint32_t kElementCount = 44;
constexpr uint32_t kElements = 48;
constexpr uint32_t kNamedValues = 52;
constexpr uint32_t kSpare = 56;
constexpr uint32_t kSource = 60;
constexpr uint32_t kBinder = 64;
constexpr uint32_t kPath = 68;
constexpr uint32_t kPathSize = 256;
constexpr uint32_t kCompanion = 324;
constexpr uint32_t kState = 328;
constexpr uint32_t kSourceUses = 332;
constexpr uint32_t kUnitUses = 336;
constexpr uint32_t kObjectSize = 340;
// Load states.
constexpr uint32_t kNone = 0, kLoading = 1, kLoaded = 2, kFailed = 3;
}  // namespace data_object

// SndBTableWrapper (12 bytes) and its operations.
namespace table_wrapper {
constexpr uint32_t kClass = 0;
constexpr uint32_t kHandle = 4;
constexpr uint32_t kRows = 8;
constexpr uint32_t kSize = 12;
constexpr uint32_t kSlotRelease = 0, kSlotDelete = 1, kSlotOpen = 2, kSlotClose = 3;
}  // namespace table_wrapper

// SndBDirEntry (16 bytes).
namespace dir_entry {
constexpr uint32_t kName = 0, kKind = 4, kData = 8, kDataSize = 12, kSize = 16;
}
// SndBRecordRef (20 bytes).
namespace record_ref {
constexpr uint32_t kName = 0, kId = 4, kParamSet = 8, kText2 = 12, kFlags = 16, kSize = 20;
}
// SndBBlockRecord (28 bytes).
namespace block_record {
constexpr uint32_t kName = 0, kData = 4, kDataSize = 8, kCode1 = 12, kValue1 = 16, kCode2 = 20, kCode3 = 21,
                   kValue2 = 24, kSize = 28;
}
// SndBElementRecord (24 bytes).
namespace element_record {
constexpr uint32_t kName = 0, kText = 4, kCode = 8, kData = 12, kDataSize = 16, kScale = 20, kSize = 24;
}
// SndBNamedValue (8 bytes).
namespace named_value {
constexpr uint32_t kName = 0, kValue = 4, kSize = 8;
}
// SndBElement: the words the data object reads.
namespace element {
constexpr uint32_t kLabel = 8, kName = 12;
constexpr uint32_t kSlotRelease = 0;
}

// SndBParamSet (348 bytes).
namespace param_set {
constexpr uint32_t kName = 0;
constexpr uint32_t kKind = 4;
constexpr uint32_t kGroupMode = 8;
constexpr uint32_t kChildText = 12;
constexpr uint32_t kNameList = 16;
constexpr uint32_t kLevel5 = 20;
constexpr uint32_t kLevel6 = 24;
constexpr uint32_t kValue7 = 28;
constexpr uint32_t kValues9 = 32;  // 5 floats, columns 9-13
constexpr uint32_t kValue14 = 52;
constexpr uint32_t kCode74 = 56;
constexpr uint32_t kValue75 = 60;
constexpr uint32_t kValue76 = 64;
constexpr uint32_t kZeroValue = 68;
constexpr uint32_t kUnitValue = 72;
constexpr uint32_t kValue77 = 76;
constexpr uint32_t kValue78 = 80;
constexpr uint32_t kFixedByte = 84;  // u8
constexpr uint32_t kFixedWord = 88;
constexpr uint32_t kBand = 92;  // 4 floats
constexpr uint32_t kBandFloor = 108;
constexpr uint32_t kBandCeiling = 112;
constexpr uint32_t kCode19 = 116;  // u8
constexpr uint32_t kCode48 = 120;
constexpr uint32_t kText47 = 124;
constexpr uint32_t kCode49 = 128;
constexpr uint32_t kValue50 = 132;
constexpr uint32_t kCode51 = 136;  // u8
constexpr uint32_t kSpare = 140;
constexpr uint32_t kLevelsA = 144;  // 8 floats each
constexpr uint32_t kLevelsB = 176;
constexpr uint32_t kText20 = 208;
constexpr uint32_t kText21 = 212;
constexpr uint32_t kLevelsC = 216;
constexpr uint32_t kLevelsD = 248;
constexpr uint32_t kText30 = 280;
constexpr uint32_t kTextList = 284;  // 8 strings
constexpr uint32_t kValues52 = 316;  // 6 floats, columns 52-57
constexpr uint32_t kCode84 = 340;    // u8
constexpr uint32_t kCode85 = 341;    // u8
constexpr uint32_t kCode86 = 342;    // u8
constexpr uint32_t kCode88 = 343;    // u8
constexpr uint32_t kValue87 = 344;
constexpr uint32_t kSize = 348;
}  // namespace param_set

// Text limits: a line, key or collected name holds at most 127 bytes plus its terminator; group walks
// go at most this deep.
constexpr uint32_t kLineSize = 128;
constexpr uint32_t kMaxDepth = 32;

}  // namespace game::audio_b_modules::data
