#pragma once
// Guest addresses of the text, draw queue and data components (subsystem 20) that other subsystems
// and the host's hooks call.

#include <cstdint>

namespace game::text_draw::addr {

// (key) -> 1 when the key is one of the known sprite keys (it is then on), else 0. The host's trace
// hook stands here and counts the calls (it knows the routine as kIdTable31Lookup).
constexpr uint32_t kSpriteKeyRegister = 0x821DC0E0;
constexpr uint32_t kIdTable31Lookup = kSpriteKeyRegister;

// Records of the image: the sprite key set (a vector of keys), the asset-set registry's entry vector
// and its table, the mode sprites and the text table's resource handle.
constexpr uint32_t kSpriteKeySet = 0x82E1CB50;
constexpr uint32_t kAssetSetEntries = 0x82E1ED30;
constexpr uint32_t kAssetSetTable = 0x82E1ED40;
// Their exit-time destruction.
constexpr uint32_t kAssetSetEntriesDestroy = 0x821E1EC0;  // (first, last): destroys the entries in between
constexpr uint32_t kAssetSetTableDestroy = 0x821E48E0;    // (table)
constexpr uint32_t kModeSprites = 0x82E1F460;
constexpr uint32_t kTextTableHandle = 0x82E1F490;

// No image address fixes these functions; they take the subsystem's window of the table.
constexpr uint32_t kWindow = 0x8F140000;
constexpr uint32_t kConvertShiftJisText = kWindow + 0x0;  // (out, in) -> UTF-8 bytes written, 0-3
constexpr uint32_t kModeAssetsReset = kWindow + 0x4;      // () forgets the mode sprites' assets
constexpr uint32_t kModeSpritesFollow = kWindow + 0x8;    // (display snapshot) places or hides them
constexpr uint32_t kTextGet = kWindow + 0x100;  // (text id) -> the text, 0 without a table or past 728

// (context, a, b, c) -> c: the sound callback forwarder, the audio worker's render source (with library
// B's mixer, channel count, channel-buffer array and frame count).
constexpr uint32_t kSoundRenderCallback = kWindow + 0xC;
constexpr uint32_t kSoundCallbackForward = kSoundRenderCallback;

// (stream 0-3) -> the next unsigned 32-bit number of that random stream.
constexpr uint32_t kRandomStreamNext = kWindow + 0x400;

// The random streams' start and end, which the application's start-up and shutdown run.
constexpr uint32_t kRandomStreamsInit = kWindow + 0x404;
constexpr uint32_t kRandomStreamsShutdown = kWindow + 0x408;

// The draw queue's entries for sprite descriptors (SpriteDesc, the identifier objects'
// IdObjectDesc3D): (descriptor, slot, queue offset, queue, -1 the current one) files a sprite
// command built from it; (descriptor) -> a sprite command built the same way but not filed.
constexpr uint32_t kDrawQueueAddDesc = kWindow + 0x500;
constexpr uint32_t kSpriteCommandCreate = kWindow + 0x504;
constexpr uint32_t kObject252Create = kSpriteCommandCreate;

// The deferred draw queue: a quad record or a quad batch descriptor (the text layer's text command)
// is copied and filed under (slot, queue offset, queue; -1 the current queue).
constexpr uint32_t kDrawQueueAddQuad = kWindow + 0x600;       // (quad record, slot, queue offset, queue)
constexpr uint32_t kDrawQueueAddQuadBatch = kWindow + 0x604;  // (batch descriptor, slot, queue offset, queue)
constexpr uint32_t kDrawQueueAddText = kDrawQueueAddQuadBatch;

// ---- The data components: routines no image address fixes (the window above) ----
// Shift-JIS conversion.
constexpr uint32_t kSjisToJis = kWindow + 0x10;      // (lead << 8 | trail) -> row << 8 | cell, or 0
constexpr uint32_t kSjisToUnicode = kWindow + 0x14;  // (lead << 8 | trail) -> code point, or 0
// Text table.
constexpr uint32_t kTextTableLoadStart = kWindow + 0x104;
constexpr uint32_t kTextTablePoll = kWindow + 0x108;  // -> 0 installed, 1 still loading
constexpr uint32_t kTextTableFree = kWindow + 0x10C;
constexpr uint32_t kTextTableCheck = kWindow + 0x110;  // (file, size) -> entries before the terminator, 0 damaged
// Mode assets and mode sprites.
constexpr uint32_t kModeAssetsRequest = kWindow + 0x200;
constexpr uint32_t kModeAssetsPoll = kWindow + 0x204;  // -> 1 while loading, 0 ready
constexpr uint32_t kModeAssetsRelease = kWindow + 0x208;
constexpr uint32_t kModeSpritesUpdate = kWindow + 0x20C;
constexpr uint32_t kModeSpritesShow = kWindow + 0x210;
constexpr uint32_t kModeSpritesPosition = kWindow + 0x214;  // (record, snapshot)
constexpr uint32_t kModeSpritePlace = kWindow + 0x218;      // (record, index, x, y)
constexpr uint32_t kPadsShutdownStep = kWindow + 0x21C;
// Asset sets: registry, table and draw keys.
constexpr uint32_t kAssetSetRequest = kWindow + 0x300;        // (set key) -> 1 first request
constexpr uint32_t kAssetSetPoll = kWindow + 0x304;           // (set key) -> 1 while loading
constexpr uint32_t kAssetSetRelease = kWindow + 0x308;        // (set key)
constexpr uint32_t kAssetSetKeyToIndex = kWindow + 0x30C;     // (set key) -> index or -1
constexpr uint32_t kAssetSetInit = kWindow + 0x310;
constexpr uint32_t kAssetSetShutdown = kWindow + 0x314;
constexpr uint32_t kAssetSetRequestEntry = kWindow + 0x318;   // (entry) -> 1 first request
constexpr uint32_t kAssetSetPollEntry = kWindow + 0x31C;      // (entry) -> 1 while loading
constexpr uint32_t kAssetSetReleaseEntry = kWindow + 0x320;   // (entry)
constexpr uint32_t kAssetSetClearEntry = kWindow + 0x324;     // (entry)
constexpr uint32_t kAssetSetTableLoad = kWindow + 0x328;      // (table)
constexpr uint32_t kAssetSetTableClear = kWindow + 0x32C;     // (table)
constexpr uint32_t kAssetSetResolveSprite = kWindow + 0x334;  // (draw key) -> resolved key or -1
constexpr uint32_t kAssetSetResolveTexture = kWindow + 0x338; // (draw key) -> resolved key or -1
constexpr uint32_t kAssetSetGetSprite = kWindow + 0x33C;      // (draw key) -> AssetSetSprite or 0
constexpr uint32_t kAssetSetGetTexture = kWindow + 0x340;     // (draw key) -> texture record or 0
// (table, file, size) -> 1 both maps built from the file, 0 refused (the maps are left as they were).
constexpr uint32_t kAssetSetTableBuild = kWindow + 0x344;
// (entry, member, size) -> 1 the sprite table member's records were copied, 0 refused (none copied).
constexpr uint32_t kAssetSetSpritesCopy = kWindow + 0x348;
// Random streams (next, init and shutdown above).
constexpr uint32_t kRandomStreamChance = kWindow + 0x40C;     // (stream, f1 probability) -> 1/0
constexpr uint32_t kRandomStreamReseed = kWindow + 0x410;     // (seed, stream)
constexpr uint32_t kRandomStreamSeedFromEntropy = kWindow + 0x414;  // (stream)
constexpr uint32_t kRandomStreamSeed = kWindow + 0x418;       // (seed, stream)
constexpr uint32_t kRandomStreamSeedByKey = kWindow + 0x41C;  // (entry, key words, length)
constexpr uint32_t kRandomStreamRelease = kWindow + 0x420;    // (entry)
constexpr uint32_t kRandomStreamsReleaseAll = kWindow + 0x424;
constexpr uint32_t kRandomStreamDestroy = kWindow + 0x428;    // (entry)
constexpr uint32_t kRandomStreamDeleteArray = kWindow + 0x42C;  // (entry, flags) -> entry
constexpr uint32_t kMtGeneratorDelete = kWindow + 0x430;      // (generator, flags) -> generator
// Sprite key set.
constexpr uint32_t kSpriteKeyRemove = kWindow + 0x700;        // (key) -> 1 removed
constexpr uint32_t kSpriteKeyGroupRemove = kWindow + 0x704;   // (group)
constexpr uint32_t kSpriteKeyGroupsRemoveBoth = kWindow + 0x708;
constexpr uint32_t kSpriteKeysShowFrame = kWindow + 0x70C;
constexpr uint32_t kSpriteKeysClear = kWindow + 0x710;
constexpr uint32_t kSpriteKeyZeroDraw = kWindow + 0x714;
constexpr uint32_t kSpriteKeySetShowAll = kWindow + 0x718;    // (set)
constexpr uint32_t kSpriteKeySetRemove = kWindow + 0x71C;     // (set, key) -> 1 removed
constexpr uint32_t kSpriteKeySetRemoveGroup = kWindow + 0x720;  // (set, group)
constexpr uint32_t kSpriteKeySetClear = kWindow + 0x724;      // (set)

// ---- Data of the data components that no image address fixes: the subsystem's data window ----
constexpr uint32_t kData = 0x7D400000;
constexpr uint32_t kTextTable = kData + 0x000;           // guest pointer to the installed table, or 0
constexpr uint32_t kRandomStreamTable = kData + 0x004;   // guest pointer to stream 0, or 0
constexpr uint32_t kTextTableGivenUp = kData + 0x008;    // u8: the load failed or the file was damaged
// Virtual tables: slot 0 the deleting destructor.
constexpr uint32_t kRandomStreamVtable = kData + 0x010;
constexpr uint32_t kMtGeneratorVtable = kData + 0x014;
// Texts of the game's data, 64 bytes of room each (the image's own; zero here).
constexpr uint32_t kTextFileBaseName = kData + 0x100;
constexpr uint32_t kTextFileSuffixA = kData + 0x140;  // language value 0
constexpr uint32_t kTextFileSuffixB = kData + 0x180;  // language values 1-5
constexpr uint32_t kTextFileExtension = kData + 0x1C0;
constexpr uint32_t kTextFileSource = kData + 0x200;
constexpr uint32_t kTextTableTag = kData + 0x240;
constexpr uint32_t kAssetSetPathPrefix = kData + 0x280;
constexpr uint32_t kAssetSetSpriteMember = kData + 0x2C0;
constexpr uint32_t kAssetSetTextureMember = kData + 0x300;
constexpr uint32_t kAssetSetTableFile = kData + 0x340;
constexpr uint32_t kTextTextsRoom = 64;
// Sprite keys: the 31 x 3 known keys, the 4 binding rows and the key-0 sprite's position (2 f32).
constexpr uint32_t kSpriteKeyTable = kData + 0x400;
constexpr uint32_t kSpriteKeyBindings = kData + 0x600;
constexpr uint32_t kSpriteKeyZeroLayout = kData + 0x680;
// The 94 x 94 JIS X 0208 to Unicode table (u16 each).
constexpr uint32_t kSjisUnicodeTable = kData + 0x1000;

// ---- Drawing: the draw-state cache, the draw queue and its commands, render targets, the frame
// stage list and the shader program sets. Records of the image:
constexpr uint32_t kDrawQueueSavedLayout = 0x82E1EE4C;  // s32 layout, then x, y, width, height (f32)
constexpr uint32_t kDrawQueueLists = 0x82E1EE60;        // 96 vectors of command pointers, 16 bytes each
constexpr uint32_t kPostEffectPointer = 0x82E1CB24;     // the post-effect target (never cleared)
constexpr uint32_t kFrameStageListPointer = 0x82E1CB28; // the FrameStageList, or 0
constexpr uint32_t kProgramSetsLoaded = 0x82E1CBA0;     // u8: set 1 is loaded
constexpr uint32_t kRenderTargetVtable = 0x820769F4;
// Routines the image fixes.
constexpr uint32_t kRenderTargetConstruct = 0x821DB7D8;      // (target) -> target
constexpr uint32_t kRenderTargetRelease = 0x821DB9B0;        // (target)
constexpr uint32_t kRenderTargetDestroyStatic = 0x821DBB10;  // () the draw target's render target at exit

// No image address fixes these; they take the window's block from 0x1000.
// The draw-state cache (flags compare their low byte; units 0-7).
constexpr uint32_t kDrawStateSetBlend = kWindow + 0x1000;          // (enable)
constexpr uint32_t kDrawStateSetBlendMode = kWindow + 0x1004;      // (blend code)
constexpr uint32_t kDrawStateSetTextureUnit = kWindow + 0x1008;    // (unit)
constexpr uint32_t kDrawStateSetTextureEnabled = kWindow + 0x100C; // (target, enable)
constexpr uint32_t kDrawStateBindTexture = kWindow + 0x1010;       // (target, texture name)
constexpr uint32_t kDrawStateSetTexEnvMode = kWindow + 0x1014;     // (code)
constexpr uint32_t kDrawStateSetVertexArray = kWindow + 0x1018;    // (enable)
constexpr uint32_t kDrawStateVertexPointer = kWindow + 0x101C;     // (stride, pointer)
constexpr uint32_t kDrawStateSetClientUnit = kWindow + 0x1020;     // (unit)
constexpr uint32_t kDrawStateSetTexCoordArray = kWindow + 0x1024;  // (enable)
constexpr uint32_t kDrawStateTexCoordPointer = kWindow + 0x1028;   // (stride, pointer)
constexpr uint32_t kDrawStateSetColorArray = kWindow + 0x102C;     // (enable)
constexpr uint32_t kDrawStateColorPointer = kWindow + 0x1030;      // (stride, pointer)
constexpr uint32_t kDrawStateSetWrap = kWindow + 0x1034;           // (target, wrap code)
constexpr uint32_t kDrawStateSetFilter = kWindow + 0x1038;         // (target, filter code)
constexpr uint32_t kDrawStateReset = kWindow + 0x103C;             // ()
// The draw queue.
constexpr uint32_t kDrawQueuePush = kWindow + 0x1100;       // (command, slot, queue offset, queue or -1)
constexpr uint32_t kDrawQueueFlush = kWindow + 0x1104;      // (queue 0-2)
constexpr uint32_t kDrawQueueClearAll = kWindow + 0x1108;   // ()
constexpr uint32_t kDrawQueueClearAtExit = kWindow + 0x110C; // () the teardown's entry, same effect
constexpr uint32_t kDrawQueueSaveLayout = kWindow + 0x1110; // ()
// The commands: the base and the quad, the sprite with its steps and helpers, the quad batch.
constexpr uint32_t kDrawCommandDestroy = kWindow + 0x1200;   // (command, flags) -> command
constexpr uint32_t kQuadCommandDraw = kWindow + 0x1204;      // (command)
constexpr uint32_t kDrawCommandDraw = kWindow + 0x1208;      // (command) the base draws nothing
constexpr uint32_t kSpriteCommandInit = kWindow + 0x1300;    // (command, descriptor) -> command
constexpr uint32_t kSpriteCommandDestroy = kWindow + 0x1304; // (command, flags) -> command
constexpr uint32_t kSpriteCommandDraw = kWindow + 0x1308;    // (command)
constexpr uint32_t kSpriteCommandToLayout = kWindow + 0x130C;    // (command, translation, scale, layout)
constexpr uint32_t kSpriteCommandBuildMatrix = kWindow + 0x1310; // (command)
constexpr uint32_t kSpriteCommandBuildCorners = kWindow + 0x1314; // (command)
constexpr uint32_t kSpriteCommandBuildTexCoords = kWindow + 0x1318; // (command, geometry command)
constexpr uint32_t kVec3TransformInPlace = kWindow + 0x131C; // (matrix, point)
constexpr uint32_t kPointOutcode = kWindow + 0x1320;         // (rect 4 f32, point) -> region code
constexpr uint32_t kQuadOnScreen = kWindow + 0x1324;         // (4 corners of 3 f32) -> 1 may be visible
constexpr uint32_t kSpriteVertexBuild = kWindow + 0x1328;    // (vertex, position, pair vector, colour)
constexpr uint32_t kQuadBatchCommandInit = kWindow + 0x1400;    // (command, descriptor) -> command
constexpr uint32_t kQuadBatchCommandDestroy = kWindow + 0x1404; // (command, flags) -> command
constexpr uint32_t kQuadBatchCommandDraw = kWindow + 0x1408;    // (command)
constexpr uint32_t kQuadBatchCommandToLayout = kWindow + 0x140C;   // (command)
constexpr uint32_t kQuadBatchCommandBounds = kWindow + 0x1410;     // (command)
constexpr uint32_t kQuadBatchCommandBuildMatrix = kWindow + 0x1414; // (command)
constexpr uint32_t kQuadBatchCommandTransform = kWindow + 0x1418;  // (command)
// Render targets (results 0 or -1).
constexpr uint32_t kRenderTargetCreate = kWindow + 0x1500;  // (target, width, height, last index, colour format, depth format)
constexpr uint32_t kRenderTargetBind = kWindow + 0x1504;    // (target, index) -> 0 / -1
constexpr uint32_t kRenderTargetUnbind = kWindow + 0x1508;  // (target)
constexpr uint32_t kRenderTargetOptions = kWindow + 0x150C; // (target, a, b, index, c)
constexpr uint32_t kRenderTargetDelete = kWindow + 0x1510;  // (target, flags) -> target
constexpr uint32_t kRenderTargetMakeFramebuffers = kWindow + 0x1514; // (target, last index) -> 0 / -1
constexpr uint32_t kRenderTargetAttach = kWindow + 0x1518;  // (target, texture target, colour name, index, depth name) -> 0 / -1
// The frame stage list and its counted handles.
constexpr uint32_t kFrameStageListInit = kWindow + 0x1600;     // ()
constexpr uint32_t kFrameStageListRun = kWindow + 0x1604;      // ()
constexpr uint32_t kFrameStageListShutdown = kWindow + 0x1608; // ()
constexpr uint32_t kFrameStageCreate = kWindow + 0x160C;       // (out handle, kind)
constexpr uint32_t kRefHandleCreate = kWindow + 0x1610;        // (out block word, object)
constexpr uint32_t kFrameStageListConstruct = kWindow + 0x1614; // (list) -> list
constexpr uint32_t kFrameStageListDestroy = kWindow + 0x1618;  // (list)
constexpr uint32_t kFrameStageDelete = kWindow + 0x161C;       // (stage, flags) -> stage
constexpr uint32_t kPostEffectBeginStageRun = kWindow + 0x1620; // (stage)
constexpr uint32_t kDrawQueuePass1StageRun = kWindow + 0x1624;
constexpr uint32_t kMeshStageRun = kWindow + 0x1628;
constexpr uint32_t kModelObjectStageRun = kWindow + 0x162C;
constexpr uint32_t kPostEffectEndStageRun = kWindow + 0x1630;
constexpr uint32_t kDrawQueuePass0StageRun = kWindow + 0x1634;
constexpr uint32_t kClearStageRun = kWindow + 0x1638;
constexpr uint32_t kRefCountBlockDestroy = kWindow + 0x163C;   // (block) frees it
constexpr uint32_t kRefCountBlockDispose = kWindow + 0x1640;   // (block, object) deletes the object
// The shader program sets.
constexpr uint32_t kShaderProgramsReset = kWindow + 0x1700;   // ()
constexpr uint32_t kShaderProgramsLoad = kWindow + 0x1704;    // ()
constexpr uint32_t kShaderProgramsUse = kWindow + 0x1708;     // (set)
constexpr uint32_t kShaderProgramsSelect = kWindow + 0x170C;  // (set entry, key) -> 0 / -1
constexpr uint32_t kShaderProgramsDisable = kWindow + 0x1710; // ()
constexpr uint32_t kShaderParamsReset = kWindow + 0x1714;     // ()

// Data of the drawing that no image address fixes: the data window's block from 0x10000.
constexpr uint32_t kDrawData = kData + 0x10000;
constexpr uint32_t kDrawStateCache = kDrawData + 0x000;  // draw_state_cache layout
// The game's constants (zero here; tests lay them): the blend table (rows of four GL factors),
// the wrap and filter tables (one GL value per code), the border colour (4 f32), the drawing
// threshold, the centre factor C and the batch bounds' two starting values (f32), the matrix a
// batch starts with, and the clear's scale per colour byte.
constexpr uint32_t kDrawBlendTable = kDrawData + 0x100;   // 16 rows of 16 bytes
constexpr uint32_t kDrawBlendRows = 16;
constexpr uint32_t kDrawWrapTable = kDrawData + 0x200;    // 16 words
constexpr uint32_t kDrawFilterTable = kDrawData + 0x240;  // 16 words
constexpr uint32_t kDrawTableCodes = 16;
constexpr uint32_t kDrawBorderColour = kDrawData + 0x280;
constexpr uint32_t kDrawThreshold = kDrawData + 0x290;
constexpr uint32_t kDrawCentreFactor = kDrawData + 0x294;
constexpr uint32_t kBatchBoundsMinStart = kDrawData + 0x298;
constexpr uint32_t kBatchBoundsMaxStart = kDrawData + 0x29C;
constexpr uint32_t kBatchStartMatrix = kDrawData + 0x2C0;  // Mat4
constexpr uint32_t kClearColourScale = kDrawData + 0x300;  // f32
constexpr uint32_t kDrawQueueCurrent = kDrawData + 0x304;  // s32 currentQueue
constexpr uint32_t kRenderTargetTextureSerial = kDrawData + 0x308;  // u32
constexpr uint32_t kDrawMisuseNoted = kDrawData + 0x30C;   // bytes: a refused push / layer was logged
constexpr uint32_t kRenderTargetHeapTag = kDrawData + 0x340;  // text (32 bytes of room)
// Virtual tables: the command kinds (slot 0 destroy, 1 draw, 2-5 steps), the seven stage kinds
// (slot 0 delete, 1 run) with their tag pointers and the tags' data.
constexpr uint32_t kDrawCommandVtable = kDrawData + 0x400;
constexpr uint32_t kQuadCommandVtable = kDrawData + 0x410;
constexpr uint32_t kSpriteCommandVtable = kDrawData + 0x420;
constexpr uint32_t kQuadBatchCommandVtable = kDrawData + 0x440;
constexpr uint32_t kFrameStageVtables = kDrawData + 0x460;  // 7 tables of 2 slots
constexpr uint32_t kFrameStageTagPointers = kDrawData + 0x4A0;  // 7 pointers
constexpr uint32_t kFrameStageTags = kDrawData + 0x4C0;     // 5 tags of 4 bytes
// The shader program sets: the two runtime sets, the parameter values, the two current program
// names; the game's description of set 1, the source text of the program files and the pair table
// of selection functions (ended by key 2).
constexpr uint32_t kShaderProgramSets = kDrawData + 0x600;   // 2 x ShaderProgramSet
constexpr uint32_t kShaderParams = kDrawData + 0x640;        // 16 s32
constexpr uint32_t kShaderParamCount = 16;
// Parameter 1: the texture-bound flag, 1 while a quad texture is bound on unit 0 (the mesh drawing
// sets it; ShaderParamsReset clears it with parameter 0).
constexpr uint32_t kShaderParamTextureBound = kShaderParams + 4;
constexpr uint32_t kCurrentVertexProgram = kDrawData + 0x680;
constexpr uint32_t kCurrentFragmentProgram = kDrawData + 0x684;
constexpr uint32_t kShaderSetDescription = kDrawData + 0x6A0;  // A, B, variant count, sources, parameter count, ids
constexpr uint32_t kShaderSourceString = kDrawData + 0x6C0;    // text (64 bytes of room)
constexpr uint32_t kShaderSelectionPairs = kDrawData + 0x700;  // {key, function} rows

// ---- The machine task's names for the sprite key set at 0x82E1CB50 ----
constexpr uint32_t kListOwnerShowPending = kSpriteKeysShowFrame;  // (): shows the slots of the keys that are on
constexpr uint32_t kListOwnerResetAll = kSpriteKeysClear;         // (): resets those slots, empties the set
constexpr uint32_t kListOwnerQueueDraw = kSpriteKeyZeroDraw;      // (): files key 0's sprite
// (): the display parameters: the draw queue's record of the current screen layout.
constexpr uint32_t kDisplayParamsUpdate = kDrawQueueSaveLayout;

}  // namespace game::text_draw::addr

namespace game {
// The book's short name, the one alias of it (CONTRIBUTING.md lists them all).
namespace td = text_draw::addr;
}  // namespace game
