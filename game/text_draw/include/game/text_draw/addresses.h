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
constexpr uint32_t kModeSprites = 0x82E1F460;
constexpr uint32_t kTextTableHandle = 0x82E1F490;

// No image address fixes these functions; they take the subsystem's window of the table.
constexpr uint32_t kWindow = 0x8F140000;
constexpr uint32_t kConvertShiftJisText = kWindow + 0x0;  // (out, in) -> UTF-8 bytes written, 0-3
constexpr uint32_t kModeAssetsReset = kWindow + 0x4;      // () forgets the mode sprites' assets
constexpr uint32_t kModeSpritesFollow = kWindow + 0x8;    // (display snapshot) places or hides them
constexpr uint32_t kTextGet = kWindow + 0x100;  // (text id) -> the text, 0 without a table or past 728

// The offscreen draw target's element (36 bytes: the vtable word, then eight words) and the shader
// programs' switch-off.
constexpr uint32_t kDrawTargetElementVtable = 0x820769F4;
constexpr uint32_t kDrawTargetElementInit = 0x821DB7D8;      // (element) -> element
constexpr uint32_t kDrawTargetElementRelease = 0x821DB9B0;   // (element): textures and framebuffer freed
constexpr uint32_t kGlobalCAA0Destruct = 0x821DBB10;         // (element): the vtable word, then the release
constexpr uint32_t kDrawTargetElementBind = kWindow + 0xE000;    // (element): its framebuffer drawn into
constexpr uint32_t kDrawTargetElementUnbind = kWindow + 0xE004;  // (element): framebuffer 0 again
// (element, width, height, colour internal format, depth internal format): both textures made and
// attached; their names land in the element's words (draw_target_element at the end of this header).
constexpr uint32_t kDrawTargetCreateTextures = kWindow + 0xE008;
constexpr uint32_t kShaderProgramsDisable = kWindow + 0xE00C;
// (context, a, b, c) -> c: the sound callback forwarder, the audio worker's render source (with library
// B's mixer, channel count, channel-buffer array and frame count).
constexpr uint32_t kSoundRenderCallback = kWindow + 0xC;
constexpr uint32_t kSoundCallbackForward = kSoundRenderCallback;

// (stream 0-3) -> the next unsigned 32-bit number of that random stream.
constexpr uint32_t kRandomStreamNext = kWindow + 0x400;

// The random streams' start and end, which the application's start-up and shutdown run.
constexpr uint32_t kRandomStreamsInit = kWindow + 0x404;
constexpr uint32_t kRandomStreamsShutdown = kWindow + 0x408;

// The draw queue's entries for display descriptors (IdObjectDesc3D): (descriptor, slot a, sub-index b,
// queue, -1 the current one) files a draw command built from it; (descriptor) -> a command built
// the same way but not filed, or 0.
constexpr uint32_t kDrawQueueAddDesc = kWindow + 0x500;
constexpr uint32_t kObject252Create = kWindow + 0x504;

// The deferred draw queue: a rectangle record or a text command is copied and filed under (layer,
// queue offset, queue; -1 the current queue).
constexpr uint32_t kDrawQueueAddQuad = kWindow + 0x600;  // (rectangle record, layer, queue offset, queue)
constexpr uint32_t kDrawQueueAddText = kWindow + 0x604;  // (text command, layer, queue offset, queue)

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
constexpr uint32_t kAssetSetTableDestroy = kWindow + 0x330;   // (table)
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

}  // namespace game::text_draw::addr

namespace game::text_draw::draw_target_element {
// The offscreen draw target's element, 36 bytes: the vtable word, the framebuffer, the colour and the
// depth texture names, and five words of its own.
constexpr uint32_t kVtable = 0, kFramebuffer = 4, kColourTexture = 8, kDepthTexture = 12;
constexpr uint32_t kSize = 36;
}  // namespace game::text_draw::draw_target_element
