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

// ==== The emulated 3-D frame: emission, display-list walker, device B, lighting, prompt, channels ====
// Functions of ours: kWindow + 0x600 to kWindow + 0x1FFF.
// (mesh, scene, command word, polygon limit, colour block)
constexpr uint32_t kModelInstanceEmit = kWindow + 0x600;
// (lighting record, normal, light, mesh id, index, specular byte; f1 view dot) -> level byte
constexpr uint32_t kPolygonLightLevel = kWindow + 0x604;
constexpr uint32_t kDepthSortKey = kWindow + 0x608;     // (f1 depth, bias, offset) -> 16-bit key
// (handle object, handle block, list RAM, start word): the handle by value, its use released
constexpr uint32_t kDisplayListWalk = kWindow + 0x60C;

// The scene lighting. LightSetInit is the light set's static construction.
constexpr uint32_t kLightSetInit = 0x8218B110;            // (set) -> set
constexpr uint32_t kLightSetInitialiser = 0x824FB7C8;     // () constructs the light set
constexpr uint32_t kLightSetInitialiserSlot = 65;
constexpr uint32_t kLightRecordInit = kWindow + 0x700;    // (light)
constexpr uint32_t kSceneLightingInit = kWindow + 0x704;  // ()
constexpr uint32_t kLightSetDirectional = kWindow + 0x708;  // (light, direction)
constexpr uint32_t kLightApply = kWindow + 0x70C;         // (light or 0, index)
constexpr uint32_t kLightSetApply = kWindow + 0x710;      // (set or 0)
constexpr uint32_t kLightSetApplyIndex = kWindow + 0x714; // (n), n = 0
constexpr uint32_t kGlDisableAllLights = kWindow + 0x718; // ()

// The blinking prompt: a static registry object. Screens reach it through the pointer.
constexpr uint32_t kPromptInitialiser = 0x824FB700;
constexpr uint32_t kPromptInitialiserSlot = 62;
constexpr uint32_t kPromptExit = 0x824FDE48;
constexpr uint32_t kPendingValuePost = kWindow + 0x800;   // (prompt, mode)
constexpr uint32_t kPendingFlagSet = kWindow + 0x804;     // (prompt, flag)
constexpr uint32_t kPromptStart = kWindow + 0x808;        // (prompt) -> 1
constexpr uint32_t kPromptUpdate = kWindow + 0x80C;       // (prompt) -> 0
constexpr uint32_t kPromptEnd = kWindow + 0x810;          // (prompt) -> 1
constexpr uint32_t kPromptDraw = kWindow + 0x814;         // (prompt)
constexpr uint32_t kPromptDrawNothing = kWindow + 0x818;  // (prompt): the other draw pass
constexpr uint32_t kPromptDrawMode = kWindow + 0x81C;     // (blink state)
constexpr uint32_t kPromptDrawMessage = kWindow + 0x820;  // ()
constexpr uint32_t kPromptDrawImage = kWindow + 0x824;    // ()
constexpr uint32_t kTextDrawAt = kWindow + 0x828;         // (text, flags; f1 x, f2 y)

// The stub channel set: a static registry object.
constexpr uint32_t kStubChannelSetRegister = 0x8218AE88;  // ()
constexpr uint32_t kChannelSetInitialiser = 0x824FB780;
constexpr uint32_t kChannelSetInitialiserSlot = 64;
constexpr uint32_t kChannelSetExit = 0x824FDE68;
constexpr uint32_t kStubChannelSetRequestEnd = kWindow + 0x900;  // ()
constexpr uint32_t kStubChannelSetStart = kWindow + 0x904;       // (set) -> 1
constexpr uint32_t kStubChannelSetUpdate = kWindow + 0x908;      // (set) -> 0
constexpr uint32_t kStubChannelSetEnd = kWindow + 0x90C;         // (set) -> 1
constexpr uint32_t kStubChannelSetDraw = kWindow + 0x910;        // (set), both draw passes
constexpr uint32_t kStubChannelCall = kWindow + 0x914;           // (channel, up to three words)
constexpr uint32_t kStubChannelCallAll = kWindow + 0x918;        // ()
constexpr uint32_t kStubChannelQuery = kWindow + 0x91C;          // (channel, words) -> 0
constexpr uint32_t kStubChannelTest = kWindow + 0x920;           // (channel, words) -> 1 for 0-6
constexpr uint32_t kStubChannelOperation = kWindow + 0x924;      // (channel record, words): empty

// Neighbours whose modules include this header, so theirs cannot be included here without a cycle
// of modules; a test holds each equal to its owner's constant.
constexpr uint32_t kMachineBusRead16 = 0x821ED488;         // (out u16, emulated address)
constexpr uint32_t kCoreMat4TransformPoints = 0x821D0AF0;  // (matrix, in, out, count)
constexpr uint32_t kCoreMat4TransformVectors = 0x821D0C80; // (matrix, in, out, count)
constexpr uint32_t kCoreVec3NearlyEqual = 0x821CFD00;      // (a, b; f1 epsilon) -> 1 when near
constexpr uint32_t kBridgesWorkRamBase = 0x8F0E0000;       // () -> the work-RAM copy

// Image data of the frame.
constexpr uint32_t kPrompt = 0x82B3A380;          // BlinkingPrompt (84 bytes)
constexpr uint32_t kPromptVtable = 0x82064198;    // 6 slots
constexpr uint32_t kPromptPointer = 0x8206414C;   // -> the prompt, as screens reach it
constexpr uint32_t kChannelSet = 0x82B3A3DC;      // StubChannelSet (216 bytes)
constexpr uint32_t kChannelSetVtable = 0x820641F4;  // 6 slots
constexpr uint32_t kChannelSetName = 0x8206420C;  // its registration name
constexpr uint32_t kLightSet = 0x82B3A4B8;        // LightSet (1232 bytes)
constexpr uint32_t kLayerStoreSize = 0x82B3A9C0;     // u32: size at the last registration
constexpr uint32_t kLayerStoreAddress = 0x82B3A9C4;  // u32: the registered store or 0
constexpr uint32_t kDeviceBState = 0x8335DF80;       // DeviceBFrameState

// Our own data of the frame: kData + 0x10000 to kData + 0x7FFFF.
constexpr uint32_t kListBeginA = kData + 0x10000;  // f32 pair passed to SceneListBegin
constexpr uint32_t kListBeginB = kData + 0x10004;
constexpr uint32_t kLogFloor = kData + 0x10008;    // f32: SetLogValue's floor, base, offset, scale, ceiling
constexpr uint32_t kLogBase = kData + 0x1000C;
constexpr uint32_t kLogOffset = kData + 0x10010;
constexpr uint32_t kLogScale = kData + 0x10014;
constexpr uint32_t kLogCeiling = kData + 0x10018;
constexpr uint32_t kLightK1 = kData + 0x10020;     // f32 k1: level offset (also the palette offset)
constexpr uint32_t kLightKr = kData + 0x10024;     // f32 kr: specular reflection factor
constexpr uint32_t kLightK7 = kData + 0x10028;     // f32 k7: record 7's specular factor for flagged meshes
constexpr uint32_t kLightKmax = kData + 0x1002C;   // f32 kmax: highest level
constexpr uint32_t kPaletteK2 = kData + 0x10030;   // f32 k2: palette coordinate scale
constexpr uint32_t kDefaultLightColourPointer = kData + 0x10040;  // -> 4 f32
constexpr uint32_t kLightZeroColourPointer = kData + 0x10044;     // -> 4 f32
constexpr uint32_t kDefaultLightColour = kData + 0x10050;         // 4 f32
constexpr uint32_t kLightZeroColour = kData + 0x10060;            // 4 f32
constexpr uint32_t kDefaultAmbientLevel = kData + 0x10070;        // f32
constexpr uint32_t kDefaultSpotCutoff = kData + 0x10074;          // f32
constexpr uint32_t kMaxSpotCutoff = kData + 0x10078;              // f32
constexpr uint32_t kLightDirectionEpsilon = kData + 0x1007C;      // f32
constexpr uint32_t kDefaultLightDirectionX = kData + 0x10080;     // f32
constexpr uint32_t kPromptBlinkState = kData + 0x10100;  // PromptBlinkState
constexpr uint32_t kPromptTextX = kData + 0x10110;       // f32 pair, layout space 12
constexpr uint32_t kPromptTextY = kData + 0x10114;
constexpr uint32_t kPromptImageX = kData + 0x10118;      // f32 pair
constexpr uint32_t kPromptImageY = kData + 0x1011C;
constexpr uint32_t kPromptMessage = kData + 0x10120;     // text
constexpr uint32_t kPromptFormat = kData + 0x10160;      // format taking the text
constexpr uint32_t kPromptName = kData + 0x10170;        // registration name the screens pass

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

namespace game {
// The book's short name, the one alias of it (CONTRIBUTING.md lists them all).
namespace ss = shared_store::addr;
}  // namespace game
