#pragma once
// Guest addresses of the streams, shared store and loader worker (subsystem 18): its routines, its
// globals and the image data it reads.

#include <cstdint>

namespace game::shared_store::addr {

// (control block of a counted handle) drops one use.
constexpr uint32_t kRefHandleRelease = 0x8218C1E0;

// No image address fixes these functions; they take the subsystem's window of the table.
constexpr uint32_t kWindow = 0x8F120000;
constexpr uint32_t kSharedBufferCreate = kWindow + 0x0;  // () -> 1; the loader worker's shared buffer
constexpr uint32_t kWorkerBufferCopyIn = kWindow + 0x4;  // (2 MB texture memory)
// (frame record, 8 KB parameter and attribute block, 32 KB lookup table, attribute-dirty byte,
//  table-dirty byte, shared memory, register word 0x98000C): the emulated display list's frame.
constexpr uint32_t kDisplayListFrame = kWindow + 0x8;
constexpr uint32_t kDeviceBSnapshot = kWindow + 0xC;     // (display snapshot)
constexpr uint32_t kLayerStoreRegister = kWindow + 0x10;  // (buffer, size) -> 1 registered
constexpr uint32_t kLayerFrameUpdate = kWindow + 0x14;    // (graphics changed, colours changed, snapshot)
constexpr uint32_t kLayerBind = kWindow + 0x18;           // ()

// ---- shared buffer and counted handle ----
constexpr uint32_t kSharedBufferConstruct = kWindow + 0x100;     // (buffer) -> buffer
constexpr uint32_t kSharedBufferReset = kWindow + 0x104;         // (buffer)
constexpr uint32_t kRefHandleAssign = kWindow + 0x108;           // (destination block slot, source block slot) -> destination
constexpr uint32_t kSceneObjectPassStoreWord = kWindow + 0x10C;  // (flag)

// ---- model conversion ----
constexpr uint32_t kModelConvert = kWindow + 0x200;     // (mesh, model description, id)
constexpr uint32_t kPolygonUvCompute = kWindow + 0x204; // (four out pairs, coordinates, texture word, n) -> adjusted word (u64)
constexpr uint32_t kMeshArrayErase = kWindow + 0x208;   // (array of 12-byte elements, first, last)

// ---- record orders: ranges are [first, last) of guest addresses ----
constexpr uint32_t kStoreEntrySortStable = kWindow + 0x300;  // (first, last)
constexpr uint32_t kStoreEntryUnique = kWindow + 0x304;      // (first, last) -> new last
constexpr uint32_t kStoreEntryLowerBound = kWindow + 0x308;  // (first, last, key entry) -> position
constexpr uint32_t kStoreEntryUpperBound = kWindow + 0x30C;  // (first, last, key entry) -> position
constexpr uint32_t kModelRecordSort = kWindow + 0x310;       // (first, last)
constexpr uint32_t kModelRecordFind = kWindow + 0x314;       // (result word, vector, three key words)

// ---- colour levels, palette and texture decoding ----
constexpr uint32_t kLevelColour = kWindow + 0x400;        // (out four bytes, level table, colour, level)
constexpr uint32_t kPaletteImageBuild = kWindow + 0x404;  // (handle object, handle block): the handle by value
// (out record slot, texture word, cache key, table row, transparent) -> 0 or -1
constexpr uint32_t kEmuTextureBuild = kWindow + 0x408;

// ---- entry store ----
constexpr uint32_t kEntryStoreLookup = kWindow + 0x500;        // (set, texture word, table row, transparent) -> value slot or 0
constexpr uint32_t kEntryListCommitPending = kWindow + 0x504;  // (set's entries)
constexpr uint32_t kEntryListFind = kWindow + 0x508;           // (result word, set's entries, key entry)
constexpr uint32_t kEntrySetClear = kWindow + 0x50C;           // (set)
constexpr uint32_t kEntrySetPrepareStep = kWindow + 0x510;     // (selector, budget, restart) -> 1 done
constexpr uint32_t kLoadFixedEntrySet = kWindow + 0x514;       // (selector)

// The emulated machine's (subsystem 9) word memory: (offset) -> its 16 MB block + offset. The
// machine's module includes this header, so this one cannot include the machine's back without a
// cycle of modules; a test holds the two equal.
constexpr uint32_t kMachineEmuBlock16MB = 0x8F090228;

// No image address fixes this data; it takes the subsystem's data window, laid by the image data.
constexpr uint32_t kData = 0x7D200000;
constexpr uint32_t kSharedBufferAddress = kData + 0x0;  // u32: the shared buffer or 0
constexpr uint32_t kPrepareCursor = kData + 0x4;        // u32: next fixed texture word to enter
constexpr uint32_t kLookupResultWord = kData + 0x8;     // u32: record of the texture made last
constexpr uint32_t kHeapTag = kData + 0x10;             // the shared buffer's heap tag text
constexpr uint32_t kDefaultMatrixPointer = kData + 0x30;  // -> the default 4 x 4 matrix
constexpr uint32_t kDefaultMatrix = kData + 0x40;         // 16 f32
constexpr uint32_t kSizeTable = kData + 0x100;            // 8 u16: texels of a size code
constexpr uint32_t kScaleTable = kData + 0x120;           // 8 f32
constexpr uint32_t kScaleK = kData + 0x140;               // f32 K: coordinate scale factor
constexpr uint32_t kTexelScaleA = kData + 0x144;          // f32 A: applied to the 4-bit texel
constexpr uint32_t kTexelScaleB = kData + 0x148;          // f32 B: applied to the intensity byte
// The three fixed texture-word tables (8 bytes a word) of the sets 0, 1 and 2.
constexpr uint32_t kFixedTextureWords[3] = {kData + 0x1000, kData + 0x2000, kData + 0x4000};
constexpr uint32_t kFixedTextureWordCounts[3] = {310, 937, 587};

// ---- the start-up loader: vertex welding, the worker thread and the loader job ----
// (builder, vertex count n): three u32 vectors of n, an empty position map and position vector.
constexpr uint32_t kMeshWeldBuilderCreate = kWindow + 0x2000;
constexpr uint32_t kMeshWeldCountUses = kWindow + 0x2004;       // (builder, polygon array, position array)
constexpr uint32_t kMeshWeldAssignIndices = kWindow + 0x2008;   // (builder)
constexpr uint32_t kMeshWeldCompact = kWindow + 0x200C;         // (builder, polygon array, position array)
constexpr uint32_t kMeshWeldBuilderDestroy = kWindow + 0x2010;  // (builder)
constexpr uint32_t kLoaderWorkerThread = kWindow + 0x2014;      // (job): the worker thread's entry
constexpr uint32_t kLoaderWorkerRun = kWindow + 0x2018;         // (): the model table into the model cache
constexpr uint32_t kWorkMeshReallocate = kWindow + 0x201C;      // (buffer, large)
constexpr uint32_t kLoaderJobReset = kWindow + 0x2020;          // () -> the job
constexpr uint32_t kLoaderJobStep = kWindow + 0x2024;           // (job) -> 1 busy, 0 done
constexpr uint32_t kLoaderStep = kWindow + 0x2028;              // () -> LoaderJobStep on the job

// Neighbours the loader job calls whose modules include this header (the machine's, and the
// bridges' through it), so they cannot be included back; tests hold the numbers equal.
constexpr uint32_t kMachineDeviceMemoryPublishIfDirty = 0x8F090424;  // ()
constexpr uint32_t kBridgeReadByte501460 = 0x8F0E0008;               // () -> the emulated mode byte
constexpr uint32_t kBridgeWriteByte501460 = 0x8F0E000C;              // (value)
constexpr uint32_t kBridgeEmuCopyBlockByMode = 0x8F0E0110;           // (): the mode's bank into texture memory

// The loader job: u32 state, u8 saved mode, u8 running flag.
constexpr uint32_t kLoaderJob = 0x825029B0;
constexpr uint32_t kInitialColourBlock = kData + 0x80000;     // 8 KB: 1024 RGB555 colours, then levels
constexpr uint32_t kInitialIntensityTables = kData + 0x82000;  // 32 KB: 256 rows of 128 bytes

}  // namespace game::shared_store::addr
