#pragma once
// Records of the layer's 2D services: coordinate spaces, the font set with its entries, fonts and
// glyphs, the font reference and text-draw record that callers own, the glyph metrics, the text
// vertices and the queued text command, the font data file's fields, the join-aware message box's
// own fields and the lobby's voice-chat record.

#include <cstdint>

namespace game::graphics {

// CoordSpaceTable entry, 12 bytes (16 entries).
namespace coord_space_entry {
constexpr uint32_t kWidth = 0;   // s32
constexpr uint32_t kHeight = 4;  // s32
constexpr uint32_t kFlag = 8;    // u8
constexpr uint32_t kSize = 12;
constexpr int32_t kCount = 16;
constexpr int32_t kPrimaryIndex = 16;  // stands for the primary record as last selected
}  // namespace coord_space_entry

// CoordSpaceRecord, 32 bytes.
namespace coord_space_record {
constexpr uint32_t kIndex = 0;    // s32
constexpr uint32_t kWidth = 4;    // s32
constexpr uint32_t kHeight = 8;   // s32
constexpr uint32_t kAspect = 16;  // f64
constexpr uint32_t kFlag = 24;    // u8
constexpr uint32_t kSize = 32;
}  // namespace coord_space_record

// GlyphRecord, six bytes.
namespace glyph_record {
constexpr uint32_t kDefined = 0;
constexpr uint32_t kNarrow = 1;
constexpr uint32_t kColumn = 2;
constexpr uint32_t kRow = 3;
constexpr uint32_t kXOffset = 4;
constexpr uint32_t kAdvance = 5;
constexpr uint32_t kSize = 6;
}  // namespace glyph_record

// FontRecord, 48 bytes.
namespace font_record {
constexpr uint32_t kImageId = 0;
constexpr uint32_t kGlyphWidth = 4;   // u8
constexpr uint32_t kGlyphHeight = 5;  // u8
constexpr uint32_t kCellWidth = 6;    // u8
constexpr uint32_t kCellHeight = 7;   // u8
constexpr uint32_t kNumerator = 8;    // u8
constexpr uint32_t kDenominator = 9;  // u8
constexpr uint32_t kFileFontId = 12;  // s32, -1 never refined
constexpr uint32_t kRatio = 16;       // f32
constexpr uint32_t kGridGlyphCount = 20;
constexpr uint32_t kGridColumns = 24;
constexpr uint32_t kGlyphs = 28;      // vector of GlyphRecord (16-byte field)
constexpr uint32_t kProportional = 44;  // u8
constexpr uint32_t kSize = 48;
constexpr uint32_t kGridGlyphs = 256;
constexpr uint32_t kFullGlyphs = 65536;
}  // namespace font_record

// FontEntry, 16 bytes.
namespace font_entry {
constexpr uint32_t kFont = 0;
constexpr uint32_t kWidth = 4;    // s16
constexpr uint32_t kHeight = 6;   // s16
constexpr uint32_t kExtraX = 8;   // s16
constexpr uint32_t kExtraY = 10;  // s16
constexpr uint32_t kProportionalRequest = 12;  // u8
constexpr uint32_t kSize = 16;
}  // namespace font_entry

// FontSet: the font file's resource handle (88 bytes), the processed flag, 8 entries, 8 fonts.
namespace font_set {
constexpr uint32_t kFileHandle = 0;
constexpr uint32_t kProcessed = 88;  // u8
constexpr uint32_t kEntries = 92;
constexpr uint32_t kFonts = kEntries + 8 * font_entry::kSize;  // 220
constexpr uint32_t kSize = kFonts + 8 * font_record::kSize;    // 604
constexpr uint32_t kCount = 8;
constexpr uint32_t Entry(uint32_t n) { return kEntries + n * font_entry::kSize; }
constexpr uint32_t Font(uint32_t k) { return kFonts + k * font_record::kSize; }
}  // namespace font_set

// FontRef, 52 bytes.
namespace font_ref {
constexpr uint32_t kFontNumber = 0;  // s32, -1 before the first binding
constexpr uint32_t kFont = 4;        // FontRecord or 0
constexpr uint32_t kVariant = 8;     // 0 fixed cells, 1 ratio, 2 proportional
constexpr uint32_t kGlyphWidth = 12;  // the f32 fields follow
constexpr uint32_t kGlyphHeight = 16;
constexpr uint32_t kCellWidth = 20;
constexpr uint32_t kCellHeight = 24;
constexpr uint32_t kDisplayWidth = 28;
constexpr uint32_t kDisplayHeight = 32;
constexpr uint32_t kXScale = 36;
constexpr uint32_t kYScale = 40;
constexpr uint32_t kExtraX = 44;
constexpr uint32_t kExtraY = 48;
constexpr uint32_t kSize = 52;
}  // namespace font_ref

// TextDrawRecord, 64 bytes.
namespace text_record {
constexpr uint32_t kTextColour = 0;   // 4 bytes
constexpr uint32_t kQuadColour = 4;   // 4 bytes
constexpr uint32_t kBoxFlag = 8;      // u8
constexpr uint32_t kBoxX = 12;        // f32 x4
constexpr uint32_t kBoxY = 16;
constexpr uint32_t kBoxWidth = 20;
constexpr uint32_t kBoxHeight = 24;
constexpr uint32_t kLayer = 28;       // s32
constexpr uint32_t kQueueOffset = 32; // s32
constexpr uint32_t kSpace = 36;       // s32
constexpr uint32_t kDrawFlags = 40;
constexpr uint32_t kPenX = 44;        // f32 x4
constexpr uint32_t kPenY = 48;
constexpr uint32_t kLineStartX = 52;
constexpr uint32_t kLineStartY = 56;
constexpr uint32_t kFontRef = 60;
constexpr uint32_t kSize = 64;
}  // namespace text_record

// The rectangle record DrawQueueAddQuad copies, 28 bytes.
namespace quad_record {
constexpr uint32_t kX = 0, kY = 4, kWidth = 8, kHeight = 12;  // f32
constexpr uint32_t kBlendMode = 16;
constexpr uint32_t kColour = 20;  // 4 bytes
constexpr uint32_t kSpace = 24;   // s32
constexpr uint32_t kSize = 28;
}  // namespace quad_record

// GlyphInfo, six f32.
namespace glyph_info {
constexpr uint32_t kTextureX = 0, kTextureY = 4, kWidth = 8, kHeight = 12, kXOffset = 16, kAdvance = 20;
constexpr uint32_t kSize = 24;
}  // namespace glyph_info

// TextVertex, 24 bytes: x, y, z, u, v (f32), colour (the record's four bytes).
namespace text_vertex {
constexpr uint32_t kX = 0, kY = 4, kZ = 8, kU = 12, kV = 16, kColour = 20;
constexpr uint32_t kSize = 24;
}  // namespace text_vertex

// TextQueueCommand, 76 bytes.
namespace text_command {
constexpr uint32_t kImageId = 0;
constexpr uint32_t kPivotFlags = 4;
constexpr uint32_t kVertices = 8;  // vector of TextVertex (16-byte field)
constexpr uint32_t kOriginX = 24, kOriginY = 28, kOriginZ = 32;
constexpr uint32_t kRotationX = 36, kRotationY = 40, kRotationZ = 44;
constexpr uint32_t kScaleX = 48, kScaleY = 52, kScaleZ = 56;
constexpr uint32_t kBlendMode = 60;
constexpr uint32_t kSecondFlag = 64;
constexpr uint32_t kSpace = 68, kSpace2 = 72;
constexpr uint32_t kSize = 76;
}  // namespace text_command

// Text flags.
namespace text_flags {
constexpr uint32_t kStartAtPen = 0x1, kEndAtPen = 0x2, kCentreX = 0x4, kCentreOnPen = 0x8;
constexpr uint32_t kCentreY = 0x10, kPenMiddle = 0x20;
constexpr uint32_t kBoxed = 0x200, kTightCells = 0x400, kWrap = 0x800, kWordWrap = 0x1000;
}  // namespace text_flags

// The font data file (little-endian): header, record offset table, 28-byte records, 8-byte glyphs.
namespace font_file {
constexpr uint32_t kMagic = 0x33484D46;  // "FMH3" read little-endian
constexpr uint32_t kRecordCount = 8;
constexpr uint32_t kTableOffset = 12;
constexpr uint32_t kHeaderSize = 16;
constexpr uint32_t kRecordSize = 28;
constexpr uint32_t kRecordFontId = 0, kRecordFlags = 8, kRecordNumerator = 9, kRecordDenominator = 10;
constexpr uint32_t kRecordColumns = 16, kRecordGlyphCount = 20, kRecordGlyphOffset = 24;
constexpr uint32_t kGlyphSize = 8;
}  // namespace font_file

// The join-aware message box's own fields after its base, the message-box task (180 bytes).
namespace join_message_box {
constexpr uint32_t kCountdown = 180;   // s32
constexpr uint32_t kIconHandle = 184;  // id holder
constexpr uint32_t kSize = 188;
constexpr int32_t kCountdownStart = 180;
constexpr uint32_t kTextId = 727;
}  // namespace join_message_box

// VoiceChatRecord, 1732 bytes.
namespace voice_chat_record {
constexpr uint32_t kEngine = 0;
constexpr uint32_t kWords = 4;         // 8 words
constexpr uint32_t kBlock = 36;        // 1680 bytes the start leaves alone
constexpr uint32_t kHalfwords = 1716;  // 4 halfwords
constexpr uint32_t kTail = 1724;       // 2 words
constexpr uint32_t kSize = 1732;
constexpr uint32_t kEngineSlotRelease = 1;
}  // namespace voice_chat_record

}  // namespace game::graphics
