// Texture images: the GL internal format and pixel format become the platform's format word; the
// first image of a record creates its storage (by the device, or as a header the layer sets up over
// heap memory); the pixels go into the level, expanded, converted to 16-bit floats or tiled as the
// format asks, or the image aliases the memory of the buffer bound last.

#include <algorithm>
#include <cstring>
#include <optional>

#include "game/graphics/draw_layout.h"
#include "game/top_level/heap_addresses.h"
#include "guest/d3d9.h"
#include "guest/imports.h"
#include "rex/function_table.h"
#include "rex/guest_range.h"
#include "textures_internal.h"

namespace game::graphics::textures {
namespace {

constexpr uint32_t kGlFloat = 0x1406;
constexpr uint32_t kTextureHeap = 2;
constexpr uint32_t kAllMipsAfterBase = 0xFFFFFFFF;  // the layout library puts the mips after the base
constexpr uint32_t kRgba16fWord = 0x1A22AB5D;       // GL_RGBA16F with the RGBA selection
constexpr uint32_t kRgba16fExactWord = 0x1A22AB60;  // the same memory read as exact 16-bit floats
constexpr uint32_t kGlRgb8 = 0x8051;
constexpr uint32_t kGlBgra = 0x80E1;
constexpr uint32_t kGlRgba16f = 0x881A, kGlLuminanceAlpha16f = 0x881F;

enum class Kind { k2D, kCubeFace, kRow, kNone };

}  // namespace

std::optional<uint32_t> ComponentCode(uint32_t format) {
  switch (format) {
    case 0: return 0x688;
    case 0x1902: return 0xB68;
    case 0x1903: return 0xA24;
    case 0x1904: return 0xB04;
    case 0x1905: return 0xB20;
    case 0x1906: return 0x124;
    case 0x1907: return 0xA88;
    case 0x1908: return 0x688;
    case 0x1909: return 0xA00;
    case 0x190A: return 0x200;
    case 0x8049: return 0x000;
    case 0x80E0: return 0xA0A;
    case 0x80E1: return 0x60A;
    default: return std::nullopt;
  }
}

std::optional<TextureFormat> FormatOf(uint32_t internal_format, uint32_t code, bool tiled) {
  const uint32_t t = tiled ? 1u : 0u;
  auto plain = [&](uint32_t gpu, uint32_t size, uint32_t source) {
    return TextureFormat{code << 18 | t << 8 | gpu, size, source};
  };
  switch (internal_format) {
    case 0x1902:
    case 0x81A6: return TextureFormat{0x2DA00196, 4, 4, true};
    case 0x81A5: return TextureFormat{0x1A220158, 2, 2, true};
    case 0x803C:
    case 0x8040: return plain(0x02, 1, 1);
    case 0x8045: return plain(0x0A, 2, 2);
    case 0x8050:
    case 0x8057: return plain(0x03, 2, 2);
    case 0x8056: return plain(0x0F, 2, 2);
    case kGlRgb8: return plain(0x06, 4, 3);
    case 0x8058:
    case 0x8059: return plain(0x06, 4, 4);
    case 0x83F0: return TextureFormat{t << 8 | 0x2A200012, 8, 0, false, true};
    case 0x83F1: return TextureFormat{t << 8 | 0x1A200012, 8, 0, false, true};
    case 0x83F2: return TextureFormat{t << 8 | 0x1A200013, 16, 0, false, true};
    case 0x83F3: return TextureFormat{t << 8 | 0x1A200014, 16, 0, false, true};
    case 0x8814: return TextureFormat{code << 18 | 0x2ABA6, 16, 16};
    case 0x8818: return TextureFormat{code << 18 | 0x2ABA4, 4, 4};
    case kGlRgba16f: return TextureFormat{code << 18 | 0x2AB5D, 8, 16};
    case kGlLuminanceAlpha16f: return TextureFormat{code << 18 | 0x2AA9C, 4, 8};
    default: return std::nullopt;
  }
}

uint16_t FloatToHalf(uint32_t bits) {
  const uint32_t sign = (bits >> 16) & 0x8000;
  const uint32_t exponent = (bits >> 23) & 0xFF, mantissa = bits & 0x7FFFFF;
  if (exponent == 0xFF) return uint16_t(sign | (mantissa ? 0x7FFF : 0x7C00));  // NaN stays NaN, infinity stays
  if (exponent >= 143) return uint16_t(sign | 0x7BFF);                         // beyond the range: the largest
  if (exponent >= 113) return uint16_t(sign | (exponent - 112) << 10 | mantissa >> 13);
  if (exponent >= 82) return uint16_t(sign | ((mantissa >> 13) | 0x400) >> (113 - exponent));
  return uint16_t(sign);
}

namespace {

uint32_t Field(const uint8_t* base, uint32_t record, uint32_t field) { return rex::Load32(base, record + field); }
void SetField(uint8_t* base, uint32_t record, uint32_t field, uint32_t v) { rex::Store32(base, record + field, v); }

// A 32-bit shift whose count is taken modulo 64, as the console shifts: 32 or more gives 0.
uint32_t ShiftLeft(uint32_t v, uint32_t count) {
  count &= 63;
  return count >= 32 ? 0 : v << count;
}

// Sets up a header of the kind; returns the bytes its memory needs.
uint32_t SetUpHeader(PPCContext& ctx, uint8_t* base, Kind kind, uint32_t header, uint32_t width, uint32_t height,
                     uint32_t levels, uint32_t format) {
  switch (kind) {
    case Kind::kCubeFace:
      return uint32_t(rex::CallGuestWithStack(ctx, base, guest::kLayoutSetCubeTextureHeader,
                                              {width, levels, 0, format, 0, 0, kAllMipsAfterBase, header, 0, 0}));
    case Kind::kRow:
      return uint32_t(rex::CallGuestWithStack(ctx, base, guest::kLayoutSetRowTextureHeader,
                                              {width, levels, 0, format, 0, 0, kAllMipsAfterBase, header, 0, 0}));
    default:
      return uint32_t(rex::CallGuestWithStack(ctx, base, guest::kLayoutSetTextureHeader,
                                              {width, height, levels, 0, format, 0, 0, kAllMipsAfterBase, 0, header, 0, 0}));
  }
}

void ClearMappedLevels(uint8_t* base, uint32_t record) {
  rex::FillGuest(base, record + texture_record::kMappedData, 0, texture_record::kFaces * texture_record::kLevels * 4);
  rex::FillGuest(base, record + texture_record::kMappedPitch, 0, texture_record::kFaces * texture_record::kLevels * 4);
}

// Takes the record's storage off the active unit and gives it back: the main texture (deleted when
// it is a buffer header, released otherwise), the alternate header and the layer's heap memory. The
// level addresses kept for it go too. Returns whether the texture was on the unit.
bool DropStorage(PPCContext& ctx, uint8_t* base, uint32_t manager, uint32_t record) {
  const uint32_t main = Field(base, record, texture_record::kMainTexture);
  if (main == 0) return false;
  const bool was_set =
      rex::CallGuest(ctx, base, addr::kGlTextureUnsetFromUnit, {manager, ActiveUnit(base, manager), record}) != 0;
  uint32_t flags = Field(base, record, texture_record::kFlags);
  if (flags & texture_record::kOwnsImageMemory) {
    rex::CallGuest(ctx, base, top_level::addr::kHeapFree, {kTextureHeap, Field(base, record, texture_record::kImageMemory)});
    SetField(base, record, texture_record::kImageMemory, 0);
  }
  if (flags & texture_record::kBufferAliased) {
    rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {main});
  } else {
    rex::CallGuest(ctx, base, guest::kD3DResource_Release, {main});
  }
  if (const uint32_t alternate = Field(base, record, texture_record::kAltTexture)) {
    rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {alternate});
  }
  SetField(base, record, texture_record::kMainTexture, 0);
  SetField(base, record, texture_record::kAltTexture, 0);
  SetField(base, record, texture_record::kFlags, flags & ~(texture_record::kOwnsImageMemory | texture_record::kBufferAliased | texture_record::kHasImage));
  ClearMappedLevels(base, record);
  return was_set;
}

// The storage's level-0 size and format word as the platform's header holds them.
struct Storage {
  uint32_t width, height, format;
};
Storage StorageOf(const uint8_t* base, uint32_t texture) {
  return {rex::Load32(base, texture + guest::kD3DResourceWidthOffset),
          rex::Load32(base, texture + guest::kD3DResourceHeightOffset),
          rex::Load32(base, texture + guest::kD3DResourceFormatOffset)};
}

// Creates the record's storage; false when none could be made.
bool CreateStorage(PPCContext& ctx, uint8_t* base, uint32_t record, Kind kind, uint32_t width, uint32_t height,
                   uint32_t format, bool has_pixels) {
  const uint32_t limit = Field(base, record, texture_record::kMipLevelLimit);
  const uint32_t levels = limit + 1;
  uint32_t texture = 0;
  switch (kind) {
    case Kind::k2D: {
      const uint32_t width0 = Field(base, record, texture_record::kLevelWidths), height0 = Field(base, record, texture_record::kLevelHeights);
      const bool device_made = has_pixels || limit == 0 || ((width0 >> std::min(limit, 31u)) > 16 &&
                                                            (height0 >> std::min(limit, 31u)) > 16);
      if (device_made) {
        texture = uint32_t(rex::CallGuest(ctx, base, guest::kD3DDevice_CreateTexture,
                                          {width, height, 1, levels, 0, format, 0, guest::kD3DTexture2D}));
        break;
      }
      // Small mip chains: the layer sets the header up itself over memory of heap 2.
      const uint32_t header =
          rex::CallGuestU32(ctx, base, top_level::addr::kOperatorNew, {guest::kD3DTextureHeaderSize});
      const uint32_t bytes = uint32_t(rex::CallGuestWithStack(
          ctx, base, guest::kLayoutSetTextureHeaderEx,
          {width, height, levels, 0, format, 0, 1, 0, kAllMipsAfterBase, 0, header, 0, 0}));
      const uint32_t memory =
          bytes ? uint32_t(rex::CallGuest(ctx, base, top_level::addr::kHeapAlloc, {kTextureHeap, bytes, addr::kGlTextureMemoryTag, 0}))
                : 0;
      if (memory == 0) {
        rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {header});
        return false;
      }
      rex::CallGuest(ctx, base, guest::kLayoutPointHeaderAt, {header, memory});
      rex::Store32(base, header, rex::Load32(base, header) | guest::kD3DResourceGameMemory);
      SetField(base, record, texture_record::kImageMemory, memory);
      SetField(base, record, texture_record::kFlags, Field(base, record, texture_record::kFlags) | texture_record::kOwnsImageMemory);
      texture = header;
      break;
    }
    case Kind::kCubeFace:
      texture = uint32_t(rex::CallGuest(ctx, base, guest::kD3DDevice_CreateTexture,
                                        {width, width, 6, levels, 0, format, 0, guest::kD3DTextureCube}));
      break;
    case Kind::kRow:
      texture = uint32_t(rex::CallGuest(ctx, base, guest::kD3DDevice_CreateTexture,
                                        {width, 1, 1, levels, 0, format, 0, guest::kD3DTextureRow}));
      break;
    case Kind::kNone: return false;
  }
  if (texture == 0) return false;
  SetField(base, record, texture_record::kMainTexture, texture);
  if (kind == Kind::k2D && format == kRgba16fWord) {
    // The same memory as exact 16-bit floats, sampled instead for pure point sampling.
    const uint32_t alternate =
        rex::CallGuestU32(ctx, base, top_level::addr::kOperatorNew, {guest::kD3DTextureHeaderSize});
    SetUpHeader(ctx, base, Kind::k2D, alternate, width, height, levels, kRgba16fExactWord);
    rex::CallGuest(ctx, base, guest::kLayoutPointBaseAt,
                   {alternate, rex::Load32(base, texture + guest::kD3DResourceDataOffset), 0});
    SetField(base, record, texture_record::kAltTexture, alternate);
  }
  return true;
}

// The image aliases the buffer's memory: a header of the layer's own points into it.
void AliasBuffer(PPCContext& ctx, uint8_t* base, uint32_t manager, uint32_t record, Kind kind, uint32_t width,
                 uint32_t height, uint32_t format, uint32_t source) {
  const uint32_t unit = ActiveUnit(base, manager);
  bool taken_off = false;
  if (Field(base, record, texture_record::kMainTexture) != 0 && !(Field(base, record, texture_record::kFlags) & texture_record::kBufferAliased)) {
    taken_off = DropStorage(ctx, base, manager, record);
  }
  const uint32_t levels = Field(base, record, texture_record::kMipLevelLimit) + 1;
  if (kind == Kind::kNone) return;
  if (Field(base, record, texture_record::kMainTexture) == 0) {
    const uint32_t header = rex::CallGuestU32(ctx, base, top_level::addr::kOperatorNew, {guest::kD3DTextureHeaderSize});
    SetUpHeader(ctx, base, kind, header, width, height, levels, format);
    SetField(base, record, texture_record::kMainTexture, header);
    SetField(base, record, texture_record::kFlags, Field(base, record, texture_record::kFlags) | texture_record::kBufferAliased);
    rex::CallGuest(ctx, base, guest::kLayoutPointHeaderAt, {header, source});
  } else {
    const uint32_t header = Field(base, record, texture_record::kMainTexture);
    taken_off = rex::CallGuest(ctx, base, addr::kGlTextureUnsetFromUnit, {manager, unit, record}) != 0 || taken_off;
    SetUpHeader(ctx, base, kind, header, width, height, levels, format);
    if (source != 0) rex::CallGuest(ctx, base, guest::kLayoutPointHeaderAt, {header, source});
  }
  if (taken_off) rex::CallGuest(ctx, base, addr::kGlTextureApplyToUnit, {manager, unit, record});
}

// The level's memory, mapped once: the texture comes off the active unit for the lock and goes back
// after the unlock. Returns {address, pitch}, address 0 when the level has none.
std::pair<uint32_t, uint32_t> MapLevel(PPCContext& ctx, uint8_t* base, uint32_t manager, uint32_t record, Kind kind,
                                       uint32_t face, uint32_t level) {
  const uint32_t data_cell = record + texture_record::MappedData(face, level), pitch_cell = record + texture_record::MappedPitch(face, level);
  if (const uint32_t kept = rex::Load32(base, data_cell)) return {kept, rex::Load32(base, pitch_cell)};
  const uint32_t unit = ActiveUnit(base, manager), texture = Field(base, record, texture_record::kMainTexture);
  const bool taken_off = rex::CallGuest(ctx, base, addr::kGlTextureUnsetFromUnit, {manager, unit, record}) != 0;
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t out = frame.Local();
  rex::Store32(base, out, 0);
  rex::Store32(base, out + 4, 0);
  if (kind == Kind::kCubeFace) {
    rex::CallGuest(ctx, base, guest::kTraceHook99, {texture, face, level, out});
  } else {
    rex::CallGuest(ctx, base, guest::kTraceHook98, {texture, level, out});
  }
  rex::CallGuest(ctx, base, guest::kTraceHook91, {texture, level});
  if (taken_off) rex::CallGuest(ctx, base, addr::kGlTextureApplyToUnit, {manager, unit, record});
  const uint32_t pitch = rex::Load32(base, out), address = rex::Load32(base, out + 4);
  rex::Store32(base, data_cell, address);
  rex::Store32(base, pitch_cell, pitch);
  return {address, pitch};
}

struct Upload {
  uint32_t internal_format, type;
  TextureFormat format;
  uint32_t width, height;            // of this level, as the call names it
  uint32_t across, down;             // blocks (or texels)
  uint32_t storage_across, storage_down;  // what the storage's level holds
  uint32_t width0, height0;          // the storage's level 0
  uint32_t level;
};

bool FloatConverted(const Upload& u) {
  return u.type == kGlFloat && (u.internal_format == kGlRgba16f || u.internal_format == kGlLuminanceAlpha16f);
}

// One row of the caller's pixels in the texture's own texel form.
void ConvertRow(const Upload& u, const uint8_t* from, uint8_t* to, uint32_t texels) {
  if (u.internal_format == kGlRgb8) {
    const uint32_t stride = u.format.source_size;  // 3, or 4 for pixels given as BGRA
    for (uint32_t x = 0; x < texels; ++x) {
      std::memcpy(to + 4 * x, from + stride * x, 3);
      to[4 * x + 3] = 0xFF;
    }
  } else {
    const uint32_t values = u.format.source_size / 4 * texels;
    for (uint32_t i = 0; i < values; ++i) rex::StoreBE16(to + 2 * i, FloatToHalf(rex::LoadBE32(from + 4 * i)));
  }
}

// Writes the pixels into the mapped level.
void UploadLevel(PPCContext& ctx, uint8_t* base, const Upload& u, uint32_t source, uint32_t address, uint32_t pitch) {
  const bool convert = u.internal_format == kGlRgb8 || FloatConverted(u);
  const uint32_t source_row = convert ? u.format.source_size * u.width : u.across * u.format.texel_size;
  const uint64_t source_bytes = uint64_t(source_row) * u.down;
  const uint8_t* from = source_bytes <= 0x20000000 ? rex::GuestRangePointer(base, source, uint32_t(source_bytes)) : nullptr;
  if (!from) return;
  if (u.format.word & guest::kD3DFormatTiled) {
    // The tiler lays out the whole level: only an image of the level's own size goes.
    if (u.across != u.storage_across || u.down != u.storage_down) return;
    uint32_t tile_source = source, tile_pitch = source_row, scratch = 0;
    if (convert) {
      tile_pitch = u.width * u.format.texel_size;
      scratch = uint32_t(rex::CallGuest(ctx, base, top_level::addr::kOperatorNew, {tile_pitch * u.height}));
      uint8_t* to = rex::GuestRangeWritablePointer(base, scratch, tile_pitch * u.height);
      if (!to) return;
      for (uint32_t y = 0; y < u.height; ++y) ConvertRow(u, from + size_t(y) * source_row, to + size_t(y) * tile_pitch, u.width);
      tile_source = scratch;
    }
    rex::CallGuestWithStack(ctx, base, guest::kLayoutTileLevel,
                            {u.width0, u.height0, u.level, u.format.word & guest::kD3DFormatGpuMask, 0, address, 0,
                             tile_source, tile_pitch, 0});
    if (scratch) rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {scratch});
    return;
  }
  // Untiled: rows one pitch apart, cut to what the storage's level holds.
  const uint32_t rows = std::min(u.down, u.storage_down), across = std::min(u.across, u.storage_across);
  const uint32_t row_bytes = across * u.format.texel_size;
  if (rows == 0 || pitch < row_bytes) return;
  uint8_t* to = rex::GuestRangeWritablePointer(base, address, pitch * (rows - 1) + row_bytes);
  if (!to) return;
  for (uint32_t y = 0; y < rows; ++y) {
    if (convert) {
      ConvertRow(u, from + size_t(y) * source_row, to + size_t(y) * pitch, across);
    } else {
      rex::CallGuest(ctx, base, top_level::addr::kMemCopy, {address + y * pitch, source + y * source_row, row_bytes});
    }
  }
}

uint32_t Blocks(uint32_t size, bool compressed) {
  // Whole 4 x 4 blocks: a partial block at the edge still counts.
  return compressed ? std::max(1u, (size + 3) / 4) : size;
}

void GlTexImageImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0), target = Arg(ctx, 1), level = Arg(ctx, 2), internal_format = Arg(ctx, 3);
  const uint32_t width = Arg(ctx, 4), height = Arg(ctx, 5), format = Arg(ctx, 7);
  const uint32_t type = rex::GuestArgument(ctx, base, 8), pixels = rex::GuestArgument(ctx, base, 9);
  const bool cube_face = target >= texture_target::kCubeFaceFirst && target <= texture_target::kCubeFaceLast;
  uint32_t face = cube_face ? target - texture_target::kCubeFaceFirst : 0;
  const bool tiled = !(target == texture_target::kRow ||
                       (pixels != 0 && (ShiftLeft(width, level) < 32 || ShiftLeft(height, level) < 32)));

  // A buffer bound last with memory of its own is the image's source.
  const uint32_t buffer = rex::Load32(base, addr::kGlLastBoundBuffer);
  const uint32_t block = buffer ? rex::Load32(base, buffer + buffer_record::kHeapBlock) : 0;
  const bool aliased = block != 0;
  if (aliased || target == texture_target::kSingleLevel) {
    if (const uint32_t single = rex::Load32(base, SlotCell(manager, 3))) SetField(base, single, texture_record::kMipLevelLimit, 0);
    face = 0;
  }

  const std::optional<uint32_t> code = ComponentCode(format);
  if (!code) return;
  std::optional<TextureFormat> f = FormatOf(internal_format, *code, tiled);
  if (!f) return;
  // 32-bit RGB given as BGRA keeps four bytes per pixel (the fourth made opaque), as the texture
  // cache steps through its levels.
  if (internal_format == kGlRgb8 && format == kGlBgra) f->source_size = 4;

  Kind kind;
  switch (target) {
    case texture_target::k2D:
    case texture_target::kSingleLevel: kind = Kind::k2D; break;
    case texture_target::kRow: kind = Kind::kRow; break;
    case texture_target::kUnbacked: kind = Kind::kNone; break;
    default:
      if (!cube_face) return;
      kind = Kind::kCubeFace;
  }
  const int32_t slot = texture_target::BindingSlot(target);
  const uint32_t record = rex::Load32(base, SlotCell(manager, uint32_t(slot)));
  if (record == 0 || level >= texture_record::kLevels) return;

  uint32_t flags = Field(base, record, texture_record::kFlags) & ~(texture_record::kDepthFormat | texture_record::kCompressed);
  SetField(base, record, texture_record::kFlags, flags | (f->depth ? texture_record::kDepthFormat : 0) | (f->compressed ? texture_record::kCompressed : 0));
  SetField(base, record, texture_record::kTexelSize, f->texel_size);
  SetField(base, record, texture_record::kFormatWord, f->word);
  SetField(base, record, texture_record::kLevelWidths + 4 * level, width);
  SetField(base, record, texture_record::kLevelHeights + 4 * level, height);

  if (aliased) {
    AliasBuffer(ctx, base, manager, record, kind, width, height, f->word, block + pixels);
    return;
  }

  // Storage of another format, or a level 0 of another size, is made anew: the old one could not hold
  // the image.
  bool was_set = false;
  if (const uint32_t main = Field(base, record, texture_record::kMainTexture);
      main != 0 && !(Field(base, record, texture_record::kFlags) & texture_record::kBufferAliased)) {
    const Storage s = StorageOf(base, main);
    const uint32_t want_height = kind == Kind::kCubeFace ? width : kind == Kind::kRow ? 1 : height;
    if (s.format != f->word || (level == 0 && (s.width != width || s.height != want_height))) {
      was_set = DropStorage(ctx, base, manager, record);
    }
  }
  if (Field(base, record, texture_record::kMainTexture) == 0 &&
      !CreateStorage(ctx, base, record, kind, width, height, f->word, pixels != 0)) {
    return;
  }
  if (was_set) rex::CallGuest(ctx, base, addr::kGlTextureApplyToUnit, {manager, ActiveUnit(base, manager), record});
  const uint32_t main = Field(base, record, texture_record::kMainTexture);
  if (pixels == 0 || kind == Kind::kNone) return;

  const auto [address, pitch] = MapLevel(ctx, base, manager, record, kind, face, level);
  if (address == 0) return;
  const Storage s = StorageOf(base, main);
  Upload u{internal_format, type, *f, width, height, Blocks(width, f->compressed), Blocks(height, f->compressed),
           0, 0, s.width, s.height, level};
  u.storage_across = Blocks(std::max(1u, s.width >> level), f->compressed);
  u.storage_down = Blocks(std::max(1u, s.height >> level), f->compressed);
  UploadLevel(ctx, base, u, pixels, address, pitch);
  SetField(base, record, texture_record::kFlags, Field(base, record, texture_record::kFlags) | texture_record::kHasImage);
}

void GlTexImage2D(PPCContext& ctx, uint8_t* base) {
  const uint32_t pixels = rex::GuestArgument(ctx, base, 8);
  Bracketed(ctx, base, [&] {
    rex::CallGuestWithStack(ctx, base, addr::kGlTexImageImpl,
                            {addr::kGlTextureManager, Arg(ctx, 0), Arg(ctx, 1), Arg(ctx, 2), Arg(ctx, 3), Arg(ctx, 4),
                             Arg(ctx, 5), Arg(ctx, 6), Arg(ctx, 7), pixels, 0});
  });
}

void GlCompressedTexImage2D(PPCContext& ctx, uint8_t* base) {
  const uint32_t a[8] = {Arg(ctx, 0), Arg(ctx, 1), Arg(ctx, 2), Arg(ctx, 3), Arg(ctx, 4), Arg(ctx, 5), Arg(ctx, 6), Arg(ctx, 7)};
  Bracketed(ctx, base, [&] {
    rex::CallGuestWithStack(ctx, base, addr::kGlTexImageImpl,
                            {addr::kGlTextureManager, a[0], a[1], a[2], a[3], a[4], a[5], 0, 0, a[7], a[6]});
  });
}

}  // namespace

REX_GUEST_FUNCTION(addr::kGlTexImage2D, GlTexImage2D)
REX_GUEST_FUNCTION(addr::kGlCompressedTexImage2D, GlCompressedTexImage2D)
REX_GUEST_FUNCTION(addr::kGlTexImageImpl, GlTexImageImpl)

}  // namespace game::graphics::textures
