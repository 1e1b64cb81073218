#pragma once
// The shared buffer's fixed layout and the records that live in it. Every user of the buffer
// addresses it by these offsets, so none of them may move.

#include <cstdint>

namespace game::shared_store {

namespace buffer {
constexpr uint32_t kSize = 0x1A8D51C;
constexpr uint32_t kHeap = 6;
constexpr uint32_t kReservedStart = 0x0;  // 0x3000 bytes
constexpr uint32_t kReservedStartSize = 0x3000;
constexpr uint32_t kTextureMemory = 0x3000;  // 2 MB: two pages of 1024 lines of 1024 bytes
constexpr uint32_t kTextureMemorySize = 0x200000;
constexpr uint32_t kTexturePageSize = 0x100000;
constexpr uint32_t kIntensityTables = 0x203000;  // 256 rows of 128 bytes
constexpr uint32_t kIntensityTablesSize = 0x8000;
constexpr uint32_t kWordTable = 0x20B000;  // 0x8000 u32
constexpr uint32_t kWordTableWords = 0x8000;
constexpr uint32_t kLightingTable = 0x22B000;  // 32 records of 20 bytes
constexpr uint32_t kLightingRecordCount = 32;
constexpr uint32_t kLightingRecordSize = 20;
constexpr uint32_t kHalfwordTable = 0x22B280;  // 65,536 u16
constexpr uint32_t kHalfwordTableHalfwords = 0x10000;
constexpr uint32_t kCurrentMatrix = 0x24B280;  // 16 f32
constexpr uint32_t kLightVector = 0x24B2C0;    // 3 f32
constexpr uint32_t kWindowRecords = 0x24B2CC;  // 8 records of 24 bytes
constexpr uint32_t kWindowRecordsSize = 8 * 24;
constexpr uint32_t kWindowRecordCount = 0x24B38C;
constexpr uint32_t kWindowFloats = 0x24B390;  // 12 f32
constexpr uint32_t kFloatPair = 0x24B3C0;     // 2 f32
constexpr uint32_t kLightingFlag = 0x24B3C8;
constexpr uint32_t kDepthKeyWord = 0x24B3CC;
constexpr uint32_t kLastDepth = 0x24B3D0;  // f32
constexpr uint32_t kLogValue = 0x24B3D4;   // f32
constexpr uint32_t kModelDrawEnable = 0x24B3D8;
constexpr uint32_t kFrameParity = 0x24B3DC;
constexpr uint32_t kColourBlock = 0x24B3E0;  // 8 KB: 1024 colours, then the level table
constexpr uint32_t kColourBlockSize = 0x2000;
constexpr uint32_t kColourTable = kColourBlock;
constexpr uint32_t kLevelTable = 0x24BBE0;  // three sections of 0x800 bytes
constexpr uint32_t kReservedLarge = 0x24D3E0;  // 16 MB
constexpr uint32_t kReservedLargeSize = 0x1000000;
constexpr uint32_t kReservedWord = 0x124D3E0;
constexpr uint32_t kPaletteImage = 0x124D3E4;  // 1024 rows of 64 RGBA words
constexpr uint32_t kPaletteImageSize = 0x40000;
constexpr uint32_t kPaletteRecord = 0x128D3E4;
constexpr uint32_t kEntrySets = 0x128D3E8;  // three EntrySets of 52 bytes
constexpr uint32_t kCurrentSet = 0x128D484;
constexpr uint32_t kTexelCount = 0x128D488;
constexpr uint32_t kStaging = 0x128D48C;  // 8 MB of staged texels
constexpr uint32_t kStagingSize = 0x800000;
constexpr uint32_t kTransformedPositions = 0x1A8D48C;  // vector of Vec3
constexpr uint32_t kTransformedFaces = 0x1A8D49C;      // vector of Vec3
constexpr uint32_t kVertexStore = 0x1A8D4AC;           // vector of DlVertex
constexpr uint32_t kVertexStoreUsed = 0x1A8D4BC;
constexpr uint32_t kModelCache = 0x1A8D4C0;  // vector of ModelRecord
constexpr uint32_t kWorkMesh = 0x1A8D4D4;    // ConvertedMesh
constexpr uint32_t kWorkMeshBlocks = 0x1A8D50C;  // 4 u32

constexpr uint32_t kTransformedPositionCount = 2048;
constexpr uint32_t kTransformedFaceCount = 1024;
constexpr uint32_t kVec3Size = 12;
constexpr uint32_t kDlVertexSize = 36;
constexpr uint32_t kVertexStoreCount = 65535;
}  // namespace buffer

// EntrySet, 52 bytes; set i at kEntrySets + 52 i.
namespace entry_set {
constexpr uint32_t kCount = 0;     // entries added since the last clear, at most kCapacity
constexpr uint32_t kEntries = 4;   // vector of StoreEntry (16-byte field)
constexpr uint32_t kDirty = 20;    // entries appended since the last commit
constexpr uint32_t kKeyBase = 24;  // 0x100000 << set
constexpr uint32_t kSize = 52;
constexpr uint32_t kSetCount = 3;
constexpr uint32_t kCapacity = 1600;
constexpr uint32_t kKeyPrefix = 0x27000000;
constexpr uint32_t kKeyFirst = 16;
}  // namespace entry_set

// StoreEntry, 12 bytes: four u16 key fields, then the value.
namespace store_entry {
constexpr uint32_t kKey = 0;
constexpr uint32_t kValue = 8;
constexpr uint32_t kSize = 12;
}  // namespace store_entry

// RefHandle, 8 bytes, and RefCountBlock, 20 bytes.
namespace ref_handle {
constexpr uint32_t kObject = 0;
constexpr uint32_t kBlock = 4;
constexpr uint32_t kSize = 8;
}  // namespace ref_handle
namespace ref_block {
constexpr uint32_t kUses = 0;     // s32
constexpr uint32_t kWeak = 4;     // s32
constexpr uint32_t kObject = 8;
constexpr uint32_t kDestroy = 12;  // (block)
constexpr uint32_t kDispose = 16;  // (block, object)
constexpr uint32_t kSize = 20;
}  // namespace ref_block

// The scene object's slot that receives the palette record word.
constexpr uint32_t kSceneSlotStoreWord = 4;

// MeshArray, 12 bytes.
namespace mesh_array {
constexpr uint32_t kCount = 0;
constexpr uint32_t kCapacity = 4;
constexpr uint32_t kData = 8;
constexpr uint32_t kSize = 12;
}  // namespace mesh_array

// ConvertedMesh, 56 bytes.
namespace converted_mesh {
constexpr uint32_t kId = 0;
constexpr uint32_t kExtra = 4;
constexpr uint32_t kPolygons = 8;
constexpr uint32_t kPositions = 20;
constexpr uint32_t kNormals = 32;
constexpr uint32_t kTexCoords = 44;
constexpr uint32_t kSize = 56;
constexpr uint32_t kPolygonSize = 32;
constexpr uint32_t kPositionSize = 12;
constexpr uint32_t kNormalSize = 12;
constexpr uint32_t kTexCoordSize = 8;
}  // namespace converted_mesh

// PolygonRecord, 32 bytes.
namespace polygon_record {
constexpr uint32_t kFlags0 = 0;
constexpr uint32_t kFlags1 = 2;
constexpr uint32_t kFlags2 = 4;
constexpr uint32_t kCorners = 6;  // four u16
constexpr uint32_t kNormal = 14;
constexpr uint32_t kTexCoord = 16;
constexpr uint32_t kTextureWord = 18;  // 8 bytes
constexpr uint32_t kTextureIdCache = 28;
constexpr uint32_t kSize = 32;
}  // namespace polygon_record

// EmuPolygonRecord, 40 bytes, as the emulated program lays it.
namespace emu_polygon {
constexpr uint32_t kHeader = 0;
constexpr uint32_t kNormal = 4;
constexpr uint32_t kVertexA = 16;
constexpr uint32_t kVertexB = 28;
constexpr uint32_t kSize = 40;
}  // namespace emu_polygon

// ModelRecord, 72 bytes: three key words, the extra word, a ConvertedMesh.
namespace model_record {
constexpr uint32_t kKey = 0;
constexpr uint32_t kExtra = 12;
constexpr uint32_t kMesh = 16;
constexpr uint32_t kSize = 72;
}  // namespace model_record

// Emulated list ranges.
namespace emu_lists {
constexpr uint32_t kWordMemoryStart = 0x800000;
constexpr uint32_t kWordMemoryLast = 0xFFFFFF;
constexpr uint32_t kWordMemoryBytes = 0x1000000;  // the 16 MB block
constexpr uint32_t kHalfwordTableStart = 0x800000;
constexpr uint32_t kHalfwordTableLast = 0x80FFFF;
}  // namespace emu_lists

// MeshWeldBuilder, 80 bytes: three u32 vectors (one per input vertex), the position map (12-byte
// keys, u32 payload), the vector of positions and the count of distinct used positions.
namespace weld_builder {
constexpr uint32_t kUseCount = 0;
constexpr uint32_t kNewIndex = 16;
constexpr uint32_t kFirstIndex = 32;
constexpr uint32_t kPositionIndex = 48;
constexpr uint32_t kPositions = 60;
constexpr uint32_t kUniqueCount = 76;
constexpr uint32_t kSize = 80;
constexpr uint32_t kMapNodeSize = 32;
constexpr uint32_t kNoIndex = 0xFFFFFFFF;
}  // namespace weld_builder

// ModelTableEntry, 20 bytes of little-endian words, as the emulated program lays it.
namespace model_table_entry {
constexpr uint32_t kPolygonList = 0;
constexpr uint32_t kCoordList = 4;
constexpr uint32_t kWordList = 8;
constexpr uint32_t kExtra = 12;
constexpr uint32_t kSize = 20;
}  // namespace model_table_entry

// LoaderJob: the state, the saved emulated mode byte and the running flag.
namespace loader_job {
constexpr uint32_t kState = 0;
constexpr uint32_t kSavedMode = 4;
constexpr uint32_t kRunning = 5;
constexpr uint32_t kDone = 9;
}  // namespace loader_job

}  // namespace game::shared_store
