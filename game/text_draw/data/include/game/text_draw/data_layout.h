#pragma once
// Record layouts of the data components: the text table file, the mode sprites, the random streams,
// the asset-set registry and its table, the sprite key bindings and the draw keys.

#include <cstdint>

namespace game::text_draw {

// The text table: ids 0-728, the alternative forms of ids 0-36 at entries 37-73, 729 = no text.
namespace text_table {
constexpr uint32_t kEntries = 729;
constexpr uint32_t kNone = 729;
constexpr uint32_t kAlternativeCount = 37;
constexpr uint32_t kHeap = 6, kLoadHeap = 7;
constexpr uint32_t kExtensionLength = 4;
constexpr uint32_t kLanguageSuffixes = 6;
}  // namespace text_table

// ModeSprites, 24 bytes.
namespace mode_sprites {
constexpr uint32_t kSpriteKey = 0;  // s32, -1 while the mode's assets are not ready
constexpr uint32_t kMode = 4;       // s32
constexpr uint32_t kSpriteIds = 8;  // 4 x s32
constexpr uint32_t kSpriteCount = 4;
constexpr uint32_t kSize = 24;
// The device-B snapshot: three 32-byte offset records and the selector byte.
constexpr uint32_t kOffsetRecords = 0x9000, kOffsetRecordSize = 32, kOffsetRecordCount = 3;
constexpr uint32_t kHorizontal = 16, kVertical = 18;  // u16 each
constexpr uint32_t kSelector = 0x9061;
constexpr int32_t kFromLayout = 12, kToLayout = 13;
}  // namespace mode_sprites

// RandomStream, 16 bytes; the table is an array of 4 behind a count word.
namespace random_stream {
constexpr uint32_t kVtable = 0, kGenerator = 4, kSeed = 8, kSeededFromValue = 12;
constexpr uint32_t kSize = 16;
constexpr uint32_t kCount = 4;
constexpr uint32_t kCookie = 4;  // the count word in front of the first element
constexpr uint32_t kKeyWords = 3;
// Deleting destructor flags: bit 0 frees the memory, bit 1 deletes the whole array.
constexpr uint32_t kFree = 1, kArray = 2;
}  // namespace random_stream

// AssetSetSprite, 48 bytes copied verbatim from the sprite table member.
namespace asset_sprite {
constexpr uint32_t kTexturePosition = 0;
constexpr uint32_t kX = 32, kY = 36, kWidth = 40, kHeight = 44;  // f32
constexpr uint32_t kSize = 48;
}  // namespace asset_sprite

// AssetSetEntry, 224 bytes.
namespace asset_entry {
constexpr uint32_t kDescriptor = 0;
constexpr uint32_t kSpriteHandle = 4;      // ResourceHandle, 88 bytes
constexpr uint32_t kSpriteDone = 92;       // u8
constexpr uint32_t kTextureHandle = 96;    // ResourceHandle
constexpr uint32_t kTextureDone = 184;     // u8
constexpr uint32_t kSprites = 188;         // vector of AssetSetSprite
constexpr uint32_t kTextures = 204;        // vector of texture-record pointers
constexpr uint32_t kRequestCount = 220;    // u32
constexpr uint32_t kSize = 224;
constexpr uint32_t kHandleSize = 88;
}  // namespace asset_entry

// AssetItem, 36 bytes: key, value, name (a GuestString field).
namespace asset_item {
constexpr uint32_t kKey = 0, kValue = 4, kName = 8;
constexpr uint32_t kSize = 36;
}  // namespace asset_item

// AssetSetDesc, 92 bytes; a map pair is the u32 key and the descriptor, 96 bytes.
namespace asset_desc {
constexpr uint32_t kKeyWord = 0, kFirstName = 4, kSecondName = 32, kListA = 60, kListB = 76;
constexpr uint32_t kSize = 92;
}  // namespace asset_desc
namespace asset_pair {
constexpr uint32_t kKey = 0, kDescriptor = 4;
constexpr uint32_t kSize = 96;
}  // namespace asset_pair

// AssetSetTable: the two sorted maps.
namespace asset_table {
constexpr uint32_t kByKey = 4, kByIndex = 20;
constexpr uint32_t kSize = 36;
}  // namespace asset_table

// The asset-set table file: S, R; 20-byte set records; lists {M, I}; 8-byte items.
namespace asset_table_file {
constexpr uint32_t kSetCount = 0, kRecords = 4, kHeaderSize = 8;
constexpr uint32_t kSetKey = 0, kFirstName = 4, kSecondName = 8, kListA = 12, kListB = 16;
constexpr uint32_t kRecordSize = 20;
constexpr uint32_t kItemCount = 0, kItems = 4, kListSize = 8;
constexpr uint32_t kItemId = 0, kItemName = 4, kItemSize = 8;
}  // namespace asset_table_file

// The sprite table member: {unused, N, T}, then N record offsets at T.
namespace sprite_table_file {
constexpr uint32_t kCount = 4, kOffsets = 8, kHeaderSize = 12;
}  // namespace sprite_table_file

// Draw keys: bits 17-27 the set key, bit 16 a texture, bits 0-16 the item id. Resolved keys carry the
// set index in bits 17-27 and the position in bits 0-16.
namespace draw_key {
constexpr uint32_t kSetShift = 17, kSetMask = 0x7FF;
constexpr uint32_t kTextureBit = 1u << 16;
constexpr uint32_t kItemMask = 0x1FFFF;
constexpr uint32_t kUnresolved = 0xFFFFFFFFu;
constexpr uint32_t kTextureCacheBit = 0x10000000;  // texture-cache key: bit | set key << 17 | item id
}  // namespace draw_key

// Sprite keys: the 31 x 3 known keys, the four fixed ones and the 4 binding rows.
namespace sprite_keys {
constexpr uint32_t kTableRows = 31, kTableColumns = 3;
constexpr uint32_t kFixed[4] = {0x0282936E, 0x02825F7A, 0x02836FF0, 0x0282A776};
constexpr uint32_t kBindingRows = 4;
constexpr uint32_t kKey = 0, kSlot = 4, kKind = 8, kValue = 12, kGroup = 16;
constexpr uint32_t kBindingSize = 20;
}  // namespace sprite_keys

// The sound callback forwarder: the context object's operation it calls.
namespace sound_forward {
constexpr uint32_t kSlot = 3;
}  // namespace sound_forward

}  // namespace game::text_draw
