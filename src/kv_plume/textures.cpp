// Guest texture formats: fetch constants, the tiled layout, alias search and per-format decoding.

#include "kv_plume/textures.h"

#include <algorithm>
#include <cstring>

#include "kv_plume/internal.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "rex/memory.h"

namespace kv_plume {

namespace {

// Address bits to OR into a base, in the order ResolveTextureMemory tries them.
constexpr uint32_t kAliases[] = {0xA0000000u, 0xC0000000u, 0xE0000000u, 0x80000000u};
// Caps the search for a nonzero byte at 256 KiB per alias, however large the texture.
constexpr uint32_t kZeroTestWindow = 262144;
// Fetch constants of the device's eight samplers: 24 bytes each from device + 1152.
constexpr uint32_t kDeviceFetchConstants = 1152;
constexpr uint32_t kFetchBytes = 24;

void DecodeFetchBytes(TextureFetch& out, const uint8_t* p) {
  // Four big-endian words are enough for the fields used, so the last 8 of the 24 bytes are not
  // decoded.
  out = DecodeFetchWords(rex::LoadBE32(p), rex::LoadBE32(p + 4), rex::LoadBE32(p + 8), rex::LoadBE32(p + 12));
}

}  // namespace

// Has to list the same formats as the switch in PlanDecode: EnsureTexture uses it to tell an
// unhandled format from other decode failures.
bool GuestFormatHandled(uint32_t format) {
  return format == kGuestFormat8888 || format == kGuestFormat88 || format == kGuestFormatDxt1 ||
         format == kGuestFormatDxt23 || format == kGuestFormatDxt45;
}

TextureFetch DecodeFetchWords(uint32_t d0, uint32_t d1, uint32_t d2, uint32_t d3) {
  TextureFetch f;
  f.signX = (d0 >> 2) & 3;
  f.signY = (d0 >> 4) & 3;
  f.signZ = (d0 >> 6) & 3;
  f.signW = (d0 >> 8) & 3;
  f.clampX = (d0 >> 10) & 7;
  f.clampY = (d0 >> 13) & 7;
  f.pitch = (d0 >> 22) & 0x1FF;
  f.tiled = uint8_t(d0 >> 31);
  f.format = d1 & 0x3F;
  f.endianness = (d1 >> 6) & 3;
  // The low 12 bits of this word hold the format, endianness and other fields, so a base is always
  // 4 KiB aligned.
  f.base = d1 & 0xFFFFF000u;
  // Sizes are stored minus one: 0x000FE0FF holds 0xFF and 0x7F, which is 256 by 128.
  f.width = (d2 & 0x1FFF) + 1;
  f.height = ((d2 >> 13) & 0x1FFF) + 1;
  f.numberFormat = d3 & 1;
  f.swizzle = (d3 >> 1) & 0xFFF;
  f.magFilter = (d3 >> 19) & 3;
  f.minFilter = (d3 >> 21) & 3;
  f.valid = f.base != 0 && (d0 & 3) == 2 ? 1 : 0;
  return f;
}

// An unreadable range leaves the default fetch, so no stale fields from an earlier call survive in
// out.
void DecodeFetchAt(TextureFetch& out, uint32_t address, uint8_t* base) {
  out = TextureFetch{};
  if (const uint8_t* p = rex::GuestRangePointer(base, address, kFetchBytes)) DecodeFetchBytes(out, p);
}

void DecodeFetchSlot(TextureFetch& out, uint32_t slot, uint8_t* base) {
  out = TextureFetch{};
  const uint32_t device = state().draw.device;
  if (slot >= 8 || device == 0) return;
  // Slot 2 is read from device + 1152 + 48. The sum is 64-bit so that an address past 4 GiB is
  // rejected rather than wrapped.
  const uint64_t address = uint64_t(device) + kDeviceFetchConstants + kFetchBytes * slot;
  if (address > 0xFFFFFFFFu) return;
  DecodeFetchAt(out, uint32_t(address), base);
}

std::string SwizzleText(uint32_t swizzle) {
  static constexpr char kNames[] = "xyzw01?_";
  std::string text(4, ' ');
  for (uint32_t c = 0; c < 4; ++c) text[c] = kNames[SwizzleSelector(swizzle, c)];
  return text;
}

// Finds where the last 32x32 tile starts and adds a tail for the bytes within it; b is the log2 of
// the element size. For 256x256 at pitch 256 and b = 2 the last tile is 7 + 7 * 8 = 63, m is
// 32256, origin is 258048, and the 4096 tail makes 262144, which is 256 * 256 * 4.
uint32_t TiledExtent2D(uint32_t width, uint32_t height, uint32_t pitch, uint32_t b) {
  if (width == 0 || height == 0) return 0;
  const uint32_t m = (((width - 1) >> 5) + ((height - 1) >> 5) * ((pitch + 31) >> 5)) << (b + 7);
  const uint32_t origin = ((m & ~511u) << 3) + ((m & 448) << 2) + (m & 63);
  const uint32_t tail = b == 0 ? 2560 : b == 1 ? 3072 : 1024u << b;
  return origin + tail;
}

// Sizes are in elements, meaning texels or blocks. Linear data is P * H elements; tiled data takes
// the tile bound or rounds both sides up to 32. With P = 100, H = 50 and b = 2 that is 20000 bytes
// linear and 128 * 64 * 4 = 32768 rounded.
uint64_t SourceExtent(uint32_t P, uint32_t H, uint32_t b, bool tiled, bool tilerBound) {
  if (!tiled) return (uint64_t(P) * H) << b;
  if (tilerBound) return TiledExtent2D(P, H, P, b);
  return (uint64_t((P + 31) & ~31u) * ((H + 31) & ~31u)) << b;
}

// Prefers the first alias that is readable over the whole extent and shows a nonzero byte in the
// window. If all readable ones look empty, the first of them is still returned, so a black texture
// uploads. Null means no alias was readable, and alias is then left unset.
const uint8_t* ResolveTextureMemory(const TextureFetch& f, uint8_t* base, uint32_t extent, uint32_t& alias) {
  const uint32_t window = std::min(extent, kZeroTestWindow);
  const uint8_t* first = nullptr;
  uint32_t firstAlias = 0;
  for (uint32_t a : kAliases) {
    const uint8_t* p = rex::GuestRangePointer(base, f.base | a, extent);
    if (!p) continue;
    if (std::any_of(p, p + window, [](uint8_t v) { return v != 0; })) {
      alias = a;
      return p;
    }
    if (!first) {
      first = p;
      firstAlias = a;
    }
  }
  if (!first) return nullptr;
  alias = firstAlias;
  if (state().textures.zeroWarned.insert(f.base).second) {
    Warn("plume: texture {:08X} reads as ALL ZERO through every alias -- either the art is not there yet or the "
         "address is wrong",
         f.base);
  }
  return first;
}

// Bytes AA BB CC DD become BB AA DD CC for 1, DD CC BB AA for 2 and CC DD AA BB for 3. Trailing
// bytes short of a full group are left alone.
void SwapEndian(uint8_t* bytes, size_t length, uint32_t endianness) {
  switch (endianness) {
    case 1:
      for (size_t i = 0; i + 2 <= length; i += 2) std::swap(bytes[i], bytes[i + 1]);
      break;
    case 2:
      for (size_t i = 0; i + 4 <= length; i += 4) {
        std::swap(bytes[i], bytes[i + 3]);
        std::swap(bytes[i + 1], bytes[i + 2]);
      }
      break;
    case 3:
      for (size_t i = 0; i + 4 <= length; i += 4) {
        std::swap(bytes[i], bytes[i + 2]);
        std::swap(bytes[i + 1], bytes[i + 3]);
      }
      break;
    default:
      break;
  }
}

bool PlanDecode(const TextureFetch& f, DecodedTexture& out, DecodePlan& plan, uint64_t& extent) {
  // The pitch field counts 32-texel units; one that is zero or too small is raised to the width.
  const uint32_t pitchTexels = std::max(f.pitch * 32, f.width);
  plan.tiled = f.tiled != 0;
  switch (f.format) {
    case kGuestFormat8888:
    case kGuestFormat88:
      out.hostFormat = uint32_t(plume::RenderFormat::R8G8B8A8_UNORM);
      out.blockSize = 1;
      out.rowBytes = f.width * 4;
      out.rows = f.height;
      // b describes the guest element, 4 or 2 bytes, while the output row is 4 bytes per texel for
      // both formats.
      plan.b = f.format == kGuestFormat8888 ? 2 : 1;
      plan.P = pitchTexels;
      plan.W = f.width;
      plan.H = f.height;
      break;
    case kGuestFormatDxt1:
    case kGuestFormatDxt23:
    case kGuestFormatDxt45: {
      const bool dxt1 = f.format == kGuestFormatDxt1;
      out.hostFormat = uint32_t(dxt1 ? plume::RenderFormat::BC1_UNORM
                                     : f.format == kGuestFormatDxt23 ? plume::RenderFormat::BC2_UNORM
                                                                     : plume::RenderFormat::BC3_UNORM);
      out.blockSize = 4;
      plan.b = dxt1 ? 3 : 4;
      // Compressed formats are planned in 4x4 blocks. DXT1 at width 100 and pitch field 4 gives P
      // = 32, W = 25 and rows of 25 << 3 = 200 bytes.
      plan.P = (pitchTexels + 3) / 4;
      plan.W = (f.width + 3) / 4;
      plan.H = (f.height + 3) / 4;
      out.rowBytes = plan.W << plan.b;
      out.rows = plan.H;
      break;
    }
    default:
      return false;
  }
  extent = SourceExtent(plan.P, plan.H, plan.b, plan.tiled, state().sw.texExtent);
  return true;
}

// Plans the layout, checks the extent, picks the alias and then decodes all rows. False means
// there is nothing to upload, though out may be partly filled by then.
bool DecodeTexture(const TextureFetch& f, uint8_t* base, DecodedTexture& out) {
  out = DecodedTexture{};
  DecodePlan plan;
  uint64_t extent = 0;
  if (!PlanDecode(f, out, plan, extent)) return false;
  // A texture that would reach past the end of guest physical memory is nonsense: reported once per
  // address.
  if (uint64_t(f.base) + extent > rex::memory::kPhysicalSize) {
    if (state().textures.sizeWarned.insert(f.base).second) {
      Warn("plume: texture {:08X} {}x{} format {} spans {} bytes, past the end of guest memory -- not uploaded",
           f.base, f.width, f.height, f.format, extent);
    }
    return false;
  }
  out.extent = uint32_t(extent);
  const uint8_t* source = ResolveTextureMemory(f, base, out.extent, out.alias);
  if (!source) return false;
  // Starts from zero, so any output the row decoder does not write has a defined value.
  out.pixels.assign(size_t(out.rowBytes) * out.rows, 0);
  DecodeRows(f, plan, source, out.extent, out, 0, out.rows);
  return true;
}

}  // namespace kv_plume
