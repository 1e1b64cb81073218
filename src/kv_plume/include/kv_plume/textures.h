#pragma once
// Guest textures: the texture fetch constant, the console GPU's tiled layout, finding a texture's bytes
// in guest memory and converting its base level into an image plume can upload. Everything here reads
// guest memory only inside the range it was given and writes only into the result it returns.

#include <cstdint>
#include <string>
#include <vector>

#include "rex/gpu_tiling.h"

namespace kv_plume {

// A decoded texture fetch constant. The defaults are the values before decoding.
struct TextureFetch {
  uint32_t base = 0;    // guest physical address, low 12 bits zero
  uint32_t width = 0;   // texels
  uint32_t height = 0;  // texels
  uint32_t format = 0;  // guest format 0..63
  uint32_t pitch = 0;   // row pitch in units of 32 texels
  uint8_t tiled = 0;
  uint32_t endianness = 0;
  uint32_t swizzle = 0x688;  // four 3-bit selectors, x in bits 0-2
  uint32_t magFilter = 1, minFilter = 1;
  uint32_t clampX = 0, clampY = 0;
  uint32_t signX = 0, signY = 0, signZ = 0, signW = 0;
  uint32_t numberFormat = 0;
  uint8_t valid = 0;
};

struct DecodedTexture {
  std::vector<uint8_t> pixels;  // rows back to back, zero wherever nothing was read
  uint32_t hostFormat = 0;      // plume format number
  uint32_t rowBytes = 0;
  uint32_t rows = 0;
  uint32_t blockSize = 1;  // 1 for texels, 4 for 4 x 4 blocks
  uint32_t extent = 0;     // guest bytes the texture occupies from its base
  uint32_t alias = 0;      // the virtual window the bytes were read through
};

// The guest formats that are decoded.
inline constexpr uint32_t kGuestFormat8888 = 6;
inline constexpr uint32_t kGuestFormat88 = 10;
inline constexpr uint32_t kGuestFormatDxt1 = 18;
inline constexpr uint32_t kGuestFormatDxt23 = 19;
inline constexpr uint32_t kGuestFormatDxt45 = 20;
bool GuestFormatHandled(uint32_t format);

// Decodes the first four big-endian words of a fetch constant (host-order values).
TextureFetch DecodeFetchWords(uint32_t d0, uint32_t d1, uint32_t d2, uint32_t d3);
// Fetch constant s (0..7) of the device of the last captured draw; initial values when there is no
// device, s is 8 or more, or the constant cannot be read.
void DecodeFetchSlot(TextureFetch& out, uint32_t slot, uint8_t* base);
// The fetch constant at a guest address.
void DecodeFetchAt(TextureFetch& out, uint32_t address, uint8_t* base);

// "xyzw01?_" per selector, x first.
std::string SwizzleText(uint32_t swizzle);
// Selector c (0 x, 1 y, 2 z, 3 w) of a swizzle.
inline uint32_t SwizzleSelector(uint32_t swizzle, uint32_t c) { return (swizzle >> (3 * c)) & 7; }

// Byte offset of element (x, y) of a tiled surface of `pitch` elements; b = log2(bytes per element).
// The platform's tiling routine lays textures out with the same function.
using rex::TiledOffset2D;
// The highest byte the tiler touches for a width x height surface, plus the tail of its last tile.
uint32_t TiledExtent2D(uint32_t width, uint32_t height, uint32_t pitch, uint32_t b);
// The source extent of a P x H element surface by the layout and the KV_PLUME_TEXEXTENT rule; 64-bit
// so that sizes no guest memory can hold are seen as such.
uint64_t SourceExtent(uint32_t P, uint32_t H, uint32_t b, bool tiled, bool tilerBound);

// Host pointer to the texture's first byte through the first alias readable over the whole extent
// (preferring one that holds a non-zero byte), or null; the alias is stored in `alias`.
const uint8_t* ResolveTextureMemory(const TextureFetch& f, uint8_t* base, uint32_t extent, uint32_t& alias);

// Byte-order swap in place: 1 swaps bytes in 16-bit units, 2 reverses 32-bit units, 3 swaps the 16-bit
// halves of 32-bit units; other codes do nothing. A trailing partial unit is left alone.
void SwapEndian(uint8_t* bytes, size_t length, uint32_t endianness);

// Decodes a valid fetch constant's base level; false for a format outside the table or memory that
// cannot be read.
bool DecodeTexture(const TextureFetch& f, uint8_t* base, DecodedTexture& out);

// The geometry of a decode, and one band of its rows, for callers that spread rows over threads. The
// pixel vector must already be sized rowBytes x rows; `source` holds `extent` readable bytes.
struct DecodePlan {
  uint32_t b = 0;      // log2 bytes per element
  uint32_t P = 0;      // pitch in elements
  uint32_t W = 0, H = 0;  // elements to decode
  bool tiled = false;
};
bool PlanDecode(const TextureFetch& f, DecodedTexture& out, DecodePlan& plan, uint64_t& extent);
void DecodeRows(const TextureFetch& f, const DecodePlan& plan, const uint8_t* source, uint32_t extent,
                DecodedTexture& out, uint32_t firstRow, uint32_t endRow);

// The row conversion runs on the widest instruction set the processor has; each gives the same bytes.
// Ordered: a kernel runs wherever a later one does.
enum class UntileIsa : uint8_t { kPortable, kSsse3, kAvx2 };
UntileIsa BestUntileIsa();
// DecodeRows with a chosen kernel (one the processor lacks falls back to the best it has).
void DecodeRowsWith(UntileIsa isa, const TextureFetch& f, const DecodePlan& plan, const uint8_t* source,
                    uint32_t extent, DecodedTexture& out, uint32_t firstRow, uint32_t endRow);

}  // namespace kv_plume
