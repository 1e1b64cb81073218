// DDS files into cached textures, and every DDS file of a texture archive under the caller's keys.

#include <algorithm>

#include "game/graphics/addresses.h"
#include "game/resources/addresses.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "rex/logging.h"
#include "texture_cache_internal.h"

namespace game::graphics::texture_cache_impl {

namespace {

// The first character lands in the low byte, matching what LE32 reads from a file: 'D', 'X', 'T',
// '1' gives 0x31545844. The uint8_t casts stop a negative char from spreading its sign into the
// upper bytes.
constexpr uint32_t FourCc(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}
// Bounds the doubling in PowerOfTwo: past 2^31 its 32-bit p would wrap to 0 and the loop would not
// end.
constexpr uint32_t kLargestSide = 1u << 30;

// DDS fields are little-endian while guest words are big-endian, so rex::Load32 would return them
// byte-swapped.
uint32_t LE32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The order of the tests decides when several flags are set: four-character code, then RGB, then
// 8-bit alpha, then 8-bit luminance. A code or bit count outside the lists gives no format, and
// ReadDds then refuses the file without a log line.
std::optional<uint32_t> FormatOfHeader(const uint8_t* h) {
  const uint32_t flags = LE32(h + dds_header::kPixelFlags), code = LE32(h + dds_header::kFourCc), bits = LE32(h + dds_header::kBitCount);
  const bool alpha = flags & dds_header::kFlagAlpha;
  if (flags & dds_header::kFlagFourCc) {
    if (code == FourCc('D', 'X', 'T', '1')) return alpha ? 0x83F1 : 0x83F0;
    if (code == FourCc('D', 'X', 'T', '2') || code == FourCc('D', 'X', 'T', '3')) return 0x83F2;
    if (code == FourCc('D', 'X', 'T', '4') || code == FourCc('D', 'X', 'T', '5')) return 0x83F3;
    if (code == 113) return 0x881A;
    if (code == 114) return 0x8818;
    if (code == 116) return 0x8814;
    return std::nullopt;
  }
  if (flags & dds_header::kFlagRgb) {
    if (bits == 16) return alpha ? 0x8056 : 0x8050;
    if (bits == 32) return alpha ? 0x8058 : 0x8051;
    return std::nullopt;
  }
  if ((flags & dds_header::kFlagAlpha) && bits == 8) return 0x803C;
  if ((flags & dds_header::kFlagLuminance) && bits == 8) return 0x8040;
  return std::nullopt;
}

// The smallest power of two not below the side, so a side is a power of two when it comes back
// unchanged: 8 gives 8, 5 gives 8. A side of 0 gives 1.
uint32_t PowerOfTwo(uint32_t side) {
  uint32_t p = 1;
  while (side >= 2 && p < side) p *= 2;
  return p;
}

}  // namespace

std::optional<DdsImage> ReadDds(const uint8_t* base, uint32_t file, uint32_t size) {
  // Has to come before any field is read, as the header reads below have no check of their own.
  if (size < dds_header::kFieldsEnd) {
    rex::LogWarn("core", "DDS file at {:08X}: {} bytes are too few for its header", file, size);
    return std::nullopt;
  }
  const uint8_t* h = rex::HostPtr(base, file);
  const std::optional<uint32_t> format = FormatOfHeader(h);
  if (!format) return std::nullopt;
  // The size field does not count the 4 bytes in front of the header, so 124 puts the pixels at
  // byte 128. The 64-bit sum keeps a huge field from wrapping to a small offset that would pass
  // the check below.
  const uint64_t data_offset = 4 + uint64_t(LE32(h + dds_header::kHeaderSize));
  const uint32_t width = LE32(h + dds_header::kWidth), height = LE32(h + dds_header::kHeight);
  if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide) {
    rex::LogWarn("core", "DDS file at {:08X}: a {} x {} image is refused", file, width, height);
    return std::nullopt;
  }
  if (data_offset > size) {
    rex::LogWarn("core", "DDS file at {:08X}: its header of {} bytes runs past its {} bytes", file, data_offset, size);
    return std::nullopt;
  }
  // Both sides must qualify: 256 x 100 goes to the single-level target.
  const bool pot = PowerOfTwo(width) == width && PowerOfTwo(height) == height;
  DdsImage image{*format, pot ? texture_cache::kTargetMipmapped : texture_cache::kTargetSingleLevel, width, height, 0,
                 uint32_t(file + data_offset)};
  // The count includes level 0; a single-level target takes level 0 only, a chain ends at 1 x 1, and
  // no level is read past the file's bytes.
  const uint32_t count = std::max(1u, LE32(h + dds_header::kMipCount));
  // The larger side sets the length: 256 x 64 has bit width 9, for levels 256 x 64 down to 1 x 1.
  const uint32_t chain = uint32_t(std::bit_width(std::max(width, height)));  // levels down to 1 x 1
  const uint32_t wanted = pot ? std::min(count, chain) : 1;
  uint64_t used = 0;
  uint32_t levels = 0;
  for (uint32_t level = 0; level < wanted; ++level) {
    const uint64_t bytes = LevelBytes(*format, std::max(1u, width >> level), std::max(1u, height >> level));
    // Stops at the first level that does not fit, so the accepted levels are contiguous. With
    // 8-byte blocks an 8 x 8 image needs 32, 8, 8 and 8 bytes; 45 bytes of pixels hold the first
    // two, giving max_level 1.
    if (data_offset + used + bytes > size) break;
    used += bytes;
    levels = level + 1;
  }
  if (levels == 0) {
    rex::LogWarn("core", "DDS file at {:08X}: {} x {} pixels do not fit in its {} bytes", file, width, height, size);
    return std::nullopt;
  }
  if (levels < count && pot) {
    rex::LogWarn("core", "DDS file at {:08X}: {} of its {} levels are used", file, levels, count);
  }
  image.max_level = levels - 1;
  return image;
}

namespace {

uint32_t AcquireDds(PPCContext& ctx, uint8_t* base, uint32_t cache, uint32_t key, uint32_t file, uint32_t size) {
  // ReadDds reads through a host pointer, so the range is checked before it is called.
  if (!file || !rex::GuestRangeAccessible(file, size)) {
    rex::LogWarn("core", "DDS file at {:08X}: its {} bytes are not readable", file, size);
    return 0;
  }
  const std::optional<DdsImage> image = ReadDds(base, file, size);
  if (!image) return 0;
  // The file is parsed before the key is looked up, so a refused file returns 0 even if the key is
  // cached. For a key already held, the create call just adds a reference and these pixels are not
  // uploaded.
  return uint32_t(rex::CallGuest(ctx, base, addr::kTexCacheCreate,
                                 {cache, key, image->target, image->internal_format, image->width, image->height,
                                  image->max_level, image->pixels}));
}

// (cache, key, file, byte count) -> entry or 0
void TexCacheAcquireDds(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = AcquireDds(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5), uint32_t(ctx.r6));
}

// (key vector, archive, entry vector): one texture per plain file of the archive.
void TexCacheLoadArchive(PPCContext& ctx, uint8_t* base) {
  const uint32_t keys = uint32_t(ctx.r3), archive = uint32_t(ctx.r4), results = uint32_t(ctx.r5);
  guest::GuestVector out(ctx, base, results, 4);
  // A result vector that already has elements, or a key count that differs from the archive's,
  // ends the call with the vector as it was.
  if (out.size() != 0) return;
  guest::GuestVector key_list(ctx, base, keys, 4);
  const uint32_t count = uint32_t(rex::CallGuest(ctx, base, res::kArchiveEntryCount, {archive}));
  if (count != key_list.size()) return;
  // Sized up front so that slot i belongs to archive file i and key i even when files before it
  // are skipped.
  out.Resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    // The word after the size: 0 for a file stored as it is.
    if (uint32_t(rex::CallGuest(ctx, base, res::kArchiveEntryUnpackedSize, {archive, i})) != 0) continue;
    const uint32_t data = uint32_t(rex::CallGuest(ctx, base, res::kArchiveEntryData, {archive, i}));
    const uint32_t size = uint32_t(rex::CallGuest(ctx, base, res::kArchiveEntrySize, {archive, i}));
    const uint32_t entry = AcquireDds(ctx, base, rex::Load32(base, addr::kTextureCachePointer),
                                      rex::Load32(base, key_list.At(i)), data, size);
    // A refused file stores 0 in its slot and the loop goes on to the next.
    rex::Store32(base, out.At(i), entry);
  }
}

}  // namespace

REX_GUEST_FUNCTION(addr::kTexCacheAcquireDds, TexCacheAcquireDds)
REX_GUEST_FUNCTION(addr::kTexCacheLoadArchive, TexCacheLoadArchive)

}  // namespace game::graphics::texture_cache_impl
