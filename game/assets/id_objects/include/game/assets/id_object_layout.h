#pragma once
// Record layouts of the identifier objects: the descriptors, the object and its collecting subclass,
// the matrix and layout-point records, the fields of the item tree they read, and the virtual slots.

#include <cstdint>

namespace game::assets {

// IdObjectDesc, 124 bytes.
namespace id_desc {
constexpr uint32_t kKey = 0, kElementKey = 4, kStartMarker = 8, kEndMarker = 12;
constexpr uint32_t kStartOverride = 16, kEndOverride = 20, kFlags = 24;
constexpr uint32_t kQueue = 28, kQueueSub = 32, kQueueSlot = 36, kSpace = 40;
constexpr uint32_t kPosition = 44, kRotation = 56, kScale = 68, kPivot = 80, kSpeed = 92, kColour = 96;
constexpr uint32_t kKeyMap = 112;
constexpr uint32_t kSize = 124;
constexpr uint32_t kCopiedFirst = 28, kCopiedWords = 21;  // +28 ... +108 reach the object unchanged
}  // namespace id_desc

// IdObjectDesc3D, 168 bytes.
namespace id_desc_3d {
constexpr uint32_t kKey = 0, kStaticBytes = 4, kBlend = 20, kPersistentState = 24, kFlag = 28;
constexpr uint32_t kPersistentMode = 32, kDrawFlags = 36, kMatrix = 40, kFloats = 104, kScale = 128;
constexpr uint32_t kOffsets = 140, kColour = 152, kSpace = 156, kSpace2 = 160, kPersistent = 164;
constexpr uint32_t kSize = 168;
}  // namespace id_desc_3d

// IdObject, 152 bytes; IdObjectCollector adds the layout point map at +152.
namespace id_object {
constexpr uint32_t kVtable = 0, kItem = 4, kRootList = 8, kElement = 12, kStart = 16, kEnd = 20, kFlags = 24;
constexpr uint32_t kQueue = 28, kQueueSub = 32, kQueueSlot = 36, kSpace = 40;
constexpr uint32_t kPosition = 44, kRotation = 56, kScale = 68, kPivot = 80, kSpeed = 92, kColour = 96;
constexpr uint32_t kOpacity = 108, kTime = 112, kItemSpace = 116, kSigns = 120, kSignY = 124;
constexpr uint32_t kPersistentMode = 128, kPersistent = 132, kKeyMap = 136;
constexpr uint32_t kSize = 152;
constexpr uint32_t kCollectorPoints = 152, kCollectorSize = 156;

// Flag word bits.
constexpr uint32_t kFinished = 0x1, kReversed = 0x2, kPaused = 0x4, kHidden = 0x8;
constexpr uint32_t kLoop = 0x10000, kHold = 0x20000, kMirrorX = 0x40000, kMirrorY = 0x80000;
constexpr uint32_t kCentrePivot = 0x100000, kDrawFlag = 0x800000;

// Virtual slots.
constexpr uint32_t kSlotDestruct = 0, kSlotEvaluateNow = 1, kSlotDraw = 2, kSlotUpdate = 3, kSlotDrawList = 4;
constexpr uint32_t kSlotEvaluateList = 5, kSlotDrawElement = 6, kSlotEvaluateElement = 7, kSlotDrawLeaf = 8;
constexpr uint32_t kSlotDrawFrame = 9, kSlotElementTransform = 10, kSlotAssignParams = 11, kSlotZeroPair = 12;
constexpr uint32_t kSlotIsFinished = 13, kSlotIsPaused = 14, kSlotSetPaused = 15, kSlotSetHidden = 16;
constexpr uint32_t kSlotSetLooping = 17, kSlotSetRangeByMarkers = 18, kSlotIsHidden = 19, kSlotIsLooping = 20;
constexpr uint32_t kSlotGetPosition = 21, kSlotGetScale = 22, kSlotGetRotation = 23, kSlotGetTime = 24;
constexpr uint32_t kSlotGetStart = 25, kSlotGetEnd = 26, kSlotSetPosition = 27, kSlotSetScale = 28;
constexpr uint32_t kSlotSetRotation = 29, kSlotGetColor = 30, kSlotSetColor = 31, kSlotSetTime = 32;
constexpr uint32_t kSlotGetSpeed = 33, kSlotRestart = 34, kSlotGetLayoutPoint = 35, kSlotSetSpeed = 36;
constexpr uint32_t kSlotStepScale = 37, kSlotCount = 38;
}  // namespace id_object

// Ordered maps of the identifier objects: the key map and the id map (24-byte nodes, u32 payload)
// and the layout point map (116-byte nodes, a LayoutPoint payload).
constexpr uint32_t kKeyMapNodeSize = 24;
constexpr uint32_t kLayoutPointNodeSize = 116;

// MatrixRecord, 88 bytes; LayoutPoint, 96 bytes, continues it.
namespace layout_point {
constexpr uint32_t kMatrix = 0, kPoint = 64, kBytes = 76, kWidth = 80, kHeight = 84;
constexpr uint32_t kMatrixRecordSize = 88;
constexpr uint32_t kOpacity = 88, kSpace = 92, kSize = 96;
}  // namespace layout_point

// Item tree fields read by the identifier objects (beside catalogue_records.h).
namespace id_item {
constexpr uint32_t kRangeStart = 0, kFrameCount = 4, kRate = 8, kWidth = 16, kHeight = 20;
}
namespace id_element {
constexpr uint32_t kKey = 4, kStart = 8, kEnd = 12, kBase = 16, kRate = 20, kFlags = 24, kByte26 = 26;
constexpr uint32_t kKind = 27, kChild = 28, kLinked = 32, kMarkerCount = 36, kMarkers = 40, kCurveSet = 44;
constexpr uint32_t kSize = 52;
constexpr uint16_t kDrawn = 0x1, kEvaluated = 0x2, kBlended = 0x8;
constexpr uint8_t kKindTransform = 0, kKindFrames = 1, kKindHidden = 2, kKindList = 3;
}  // namespace id_element
namespace id_sequence {
constexpr uint32_t kBytes = 0, kWidth = 4, kHeight = 6, kFramesPerUnit = 8, kCount = 12, kFrames = 16;
constexpr uint32_t kFrameSize = 20;
}  // namespace id_sequence
namespace id_curves {
// ElementCurveSet: +0 blend type byte, +2 persistent byte, curve records, +68 the 3D set.
constexpr uint32_t kBlendType = 0, kPersistent = 2;
constexpr uint32_t kAnchorX = 4, kAnchorY = 12, kPositionX = 20, kPositionY = 28, kSecondZ = 36;
constexpr uint32_t kScaleX = 44, kScaleY = 52, kOpacity = 60, kSet3D = 68;
// ElementCurveSet3D.
constexpr uint32_t kAnchorZ = 0, kPositionZ = 8, kFirstX = 16, kFirstY = 24, kFirstZ = 32, kSecondX = 40;
constexpr uint32_t kSecondY = 48, kScaleZ = 56;
constexpr uint32_t kRecordSize = 8;  // CurveRecord {count, table}
}  // namespace id_curves

}  // namespace game::assets
