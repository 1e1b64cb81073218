#pragma once
// Record layouts of the asset catalogue: the catalogue, its packages and table entries, the table
// file and the package data with its item record trees.

#include <cstdint>

namespace game::assets {

namespace catalog {
constexpr uint32_t kHandle = 0;      // ResourceHandle, 88 bytes
constexpr uint32_t kLoaded = 88;     // u8
constexpr uint32_t kKeyTable = 92;   // GuestVector of catalog_entry, by group key
constexpr uint32_t kIndexTable = 112;  // GuestVector of catalog_entry, by package index
constexpr uint32_t kSize = 124;
}  // namespace catalog

// AssetCatalogEntry: a key, then an AssetDescriptor.
namespace catalog_entry {
constexpr uint32_t kKey = 0;
constexpr uint32_t kDescriptor = 4;
constexpr uint32_t kSize = 88;
}  // namespace catalog_entry

namespace descriptor {
constexpr uint32_t kWord = 0;       // package index (key table) or group key (index table)
constexpr uint32_t kLabel = 4;      // GuestString field
constexpr uint32_t kFileName = 32;  // GuestString field
constexpr uint32_t kValue = 60;
constexpr uint32_t kItems = 64;     // GuestVector of item_entry
constexpr uint32_t kReservedByte = 80;
constexpr uint32_t kSize = 84;
}  // namespace descriptor

namespace item_entry {
constexpr uint32_t kFirst = 0;   // sort key: item key (key table) or ordinal (index table)
constexpr uint32_t kSecond = 4;
constexpr uint32_t kName = 8;    // GuestString field
constexpr uint32_t kSize = 36;
}  // namespace item_entry

namespace package {
constexpr uint32_t kVtable = 0;
constexpr uint32_t kDescriptor = 4;
constexpr uint32_t kHandle = 8;   // ResourceHandle, 88 bytes
constexpr uint32_t kLoaded = 96;  // u8
constexpr uint32_t kAllocationFailureNoted = 97;  // u8, in the reserved bytes
constexpr uint32_t kData = 100;
constexpr uint32_t kRequests = 104;  // s32
constexpr uint32_t kSize = 108;

constexpr uint32_t kSlotDestruct = 0, kSlotInit = 1, kSlotUnload = 2, kSlotRequest = 3, kSlotPoll = 4,
                   kSlotRelease = 5, kSlotIsLoaded = 6, kSlotGetItem = 7, kSlotCount = 8;
constexpr int32_t kDataHeap = 6;
}  // namespace package

// The catalogue table file.
namespace table_file {
constexpr uint32_t kCount = 0, kRecords = 4, kHeaderSize = 8;
constexpr uint32_t kGroupKey = 0, kLabel = 4, kFileName = 8, kValue = 12, kItemList = 16, kRecordSize = 20;
constexpr uint32_t kItemCount = 0, kItemRefs = 4, kItemListSize = 8;
constexpr uint32_t kItemKey = 0, kItemName = 4, kItemRefSize = 8;
}  // namespace table_file

// Package data: a header, the item table and one record tree per item.
namespace package_data {
constexpr uint32_t kItemCount = 0, kItemTable = 4, kHeaderSize = 8;
}  // namespace package_data

namespace asset_item {
constexpr uint32_t kFirstBlock = 24;  // 13 offset fields at +4, +12, ... +100
constexpr uint32_t kGroupCount = 28;
constexpr uint32_t kGroups = 32;      // element_list array
constexpr uint32_t kSequenceCount = 36;
constexpr uint32_t kSequences = 40;   // frame_sequence array
constexpr uint32_t kFurtherBlock = 48;
constexpr uint32_t kSize = 52;
constexpr uint32_t kFirstBlockFields = 13, kFirstBlockSize = 104;
}  // namespace asset_item

namespace element_list {
constexpr uint32_t kCount = 0, kElements = 4, kSize = 8;
}

namespace item_element {
constexpr uint32_t kOffset0 = 0;
constexpr uint32_t kKey = 4;
constexpr uint32_t kKind = 27;        // u8: 1 frames (+28 a frame_sequence), 3 a nested list (+28 an element_list)
constexpr uint32_t kOffset28 = 28;
constexpr uint32_t kOffset32 = 32;     // a linked item_element, whose transform applies first
constexpr uint8_t kKindFrames = 1, kKindList = 3;
constexpr uint32_t kEntryCount = 36;
constexpr uint32_t kEntries = 40;     // element_marker array
constexpr uint32_t kCurveSet = 44;    // ElementCurveSet
constexpr uint32_t kThirdBlock = 48;  // 4 offset fields at +4, +12, +20, +28
constexpr uint32_t kSize = 52;
constexpr uint32_t kThirdBlockFields = 4, kThirdBlockSize = 32;
}  // namespace item_element

namespace element_marker {
constexpr uint32_t kValue = 0, kOffset = 4, kKey = 8, kSize = 12;
}

// ElementCurveSet: curve records {point count, table offset} at +4, +12, ... +60, so offset fields
// at +8, +16, ... +64, then the 3D set's offset at +68.
namespace curve_set {
constexpr uint32_t kFirstField = 8, kFields = 8, kCurveSet3D = 68, kSize = 72;
}
// ElementCurveSet3D: curve records at +0, +8, ... +56, so offset fields at +4, +12, ... +60.
namespace curve_set_3d {
constexpr uint32_t kFirstField = 4, kFields = 8, kSize = 64;
}
// A curve's table: its keys, then a value and a tangent per key; the count is the word before the
// table's offset field.
namespace curve_table {
constexpr uint32_t kCountBefore = 4, kPointSize = 12;
}

// FrameSequence: +12 the frame count, +16 the offset of that many 20-byte frame records.
namespace frame_sequence {
constexpr uint32_t kCount = 12, kOffset = 16, kSize = 20, kFrameSize = 20;
}

}  // namespace game::assets
