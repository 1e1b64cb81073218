#pragma once
// The cache's format table (level sizes and the upload's format and type, one table for both) and
// the DDS header reader, shared by the cache and the DDS and archive loaders.

#include <cstdint>
#include <optional>

#include "game/graphics/texture_cache_layout.h"

namespace game::graphics::texture_cache_impl {

struct CacheFormat {
  uint32_t texel_bytes;  // bytes per pixel, or per 4 x 4 block when compressed
  bool compressed;
  uint32_t upload_format, upload_type;
};
// The table's row of an internal format, or none for a format outside it.
std::optional<CacheFormat> CacheFormatOf(uint32_t internal_format);
// Bytes of one level of the format (compressed formats count whole blocks); 0 outside the table.
uint64_t LevelBytes(uint32_t internal_format, uint32_t width, uint32_t height);

// What a DDS file describes, checked against its byte count.
struct DdsImage {
  uint32_t internal_format, target, width, height, max_level, pixels;
};
// Reads the DDS file of `size` bytes at `file`. Refused (none, and logged when the file lies) for a
// pixel format outside the table, a header that does not fit, a side of 0 or beyond 2^30, or a level
// 0 larger than the data. The level count includes level 0 and is cut to the levels the target has
// and the bytes hold.
std::optional<DdsImage> ReadDds(const uint8_t* base, uint32_t file, uint32_t size);

}  // namespace game::graphics::texture_cache_impl
