// Direct3D 9 textures of this platform and its texture-layout library: textures the device creates
// and headers the game sets up over memory of its own, level locks, the tiling of one mip level, and
// the samplers. A texture header carries the fetch constant the GPU reads; setting a texture on a
// sampler copies it into the sampler's fetch slot of the device, where the renderer decodes it, and
// the sampler's states patch their fields there.
//
// Memory of a texture: each face holds its mip chain, level 0 first and every further level at the
// next 4 KiB boundary; rows are padded to 32 texels (tiled or not) and a level to whole 32 x 32 tiles.

#include <algorithm>
#include <bit>
#include <cstring>

#include "d3d9_internal.h"
#include "guest/d3d9.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/gpu_tiling.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"

namespace guest {

d3d9::TexelSize d3d9::TexelSizeOf(uint32_t format) {
  switch (format & kD3DFormatGpuMask) {
    case 2: return {1, 1};                                      // 8
    case 3: case 4: case 10: case 15: case 24: return {2, 1};  // 1_5_5_5, 5_6_5, 8_8, 4_4_4_4, 16
    case 18: return {8, 4};                                     // DXT1
    case 19: case 20: return {16, 4};                           // DXT2/3, DXT4/5
    case 29: case 32: return {8, 1};                            // 16_16_16_16 expanded and float
    case 38: return {16, 1};                                    // 32_32_32_32 float
    default: return {4, 1};
  }
}

namespace {

using d3d9::Arg;
using d3d9::Device;
using d3d9::Header;

constexpr uint32_t kPage = 4096;
// The GPU fetches from physical memory: a fetch constant holds the page of the physical address.
constexpr uint32_t kGpuAddressMask = 0x1FFFF000;
constexpr uint32_t kMaxLevels = 16;
constexpr uint64_t kMaxTextureBytes = 512ull << 20;

constexpr uint64_t AlignUp(uint64_t v, uint64_t a) { return (v + a - 1) / a * a; }

// Where a texture's levels lie: offsets from the face's start and row pitches in bytes.
struct Layout {
  uint32_t levels = 0;
  uint32_t pitch_texels = 0;  // level 0's row in texels, a multiple of 32
  uint32_t face_bytes = 0;    // one face's chain, whole pages
  uint32_t offset[kMaxLevels] = {};
  uint32_t pitch[kMaxLevels] = {};
};

// One level's geometry in elements (texels, or 4 x 4 blocks): across, down, the row pitch, log2 bytes.
struct LevelShape {
  uint32_t across, down, pitch, log2_bytes, bytes;
};
LevelShape ShapeOf(uint32_t width0, uint32_t height0, uint32_t level, uint32_t format) {
  const d3d9::TexelSize t = d3d9::TexelSizeOf(format);
  const uint32_t w = std::max(1u, width0 >> std::min(level, 31u)), h = std::max(1u, height0 >> std::min(level, 31u));
  const uint32_t pitch_texels = uint32_t(AlignUp(w, 32));
  return {(w + t.block - 1) / t.block, (h + t.block - 1) / t.block, pitch_texels / t.block,
          uint32_t(std::countr_zero(t.bytes)), t.bytes};
}
// Bytes of a level laid out in whole 32 x 32 element tiles.
uint64_t LevelBytes(const LevelShape& s) { return AlignUp(s.pitch, 32) * AlignUp(s.down, 32) * s.bytes; }

// False when the texture is empty or larger than the platform's memory. Levels 0 stand for the whole
// chain; more levels than the chain has are cut to it.
bool LayOut(uint32_t width, uint32_t height, uint32_t levels, uint32_t format, Layout& out) {
  if (width == 0 || height == 0 || width > 8192 || height > 8192) return false;
  uint32_t chain = 1;
  while ((std::max(width, height) >> chain) != 0) ++chain;
  out.levels = levels == 0 ? chain : std::min({levels, chain, kMaxLevels});
  uint64_t at = 0;
  for (uint32_t l = 0; l < out.levels; ++l) {
    const LevelShape s = ShapeOf(width, height, l, format);
    at = AlignUp(at, kPage);
    out.offset[l] = uint32_t(at);
    out.pitch[l] = s.pitch * s.bytes;
    at += LevelBytes(s);
  }
  out.pitch_texels = uint32_t(AlignUp(width, 32));
  const uint64_t face = AlignUp(at, kPage);
  if (face > kMaxTextureBytes) return false;
  out.face_bytes = uint32_t(face);
  return true;
}

uint32_t Faces(uint32_t type) { return type == kD3DTextureCube ? 6 : 1; }

// The fetch constant of a texture at `data`: type 2 (texture), pitch in units of 32 texels, tiled bit;
// the physical page and the format with its endian swap; the size less one; the component selection.
void WriteFetch(uint8_t* h, uint32_t data, uint32_t width, uint32_t height, uint32_t format, uint32_t pitch_texels) {
  uint8_t* f = h + kD3DTextureHeaderFetchOffset;
  const uint32_t tiled = (format & kD3DFormatTiled) ? 1u : 0u;
  rex::StoreBE32(f, 2u | ((pitch_texels / 32) & 0x1FF) << 22 | tiled << 31);
  rex::StoreBE32(f + 4, (data & kGpuAddressMask) | (format & 0xFF));
  rex::StoreBE32(f + 8, ((width - 1) & 0x1FFF) | ((height - 1) & 0x1FFF) << 13);
  rex::StoreBE32(f + 12, ((format >> 18) & 0xFFF) << 1);
  rex::StoreBE32(f + 16, 0);
  rex::StoreBE32(f + 20, 0);
}

// Fills a texture header: one reference, no memory yet (`data`), the texture's size, format, faces and
// levels. Returns the bytes the texture's memory needs, 0 when it cannot be laid out.
uint32_t SetUpHeader(uint8_t* base, uint32_t header, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                     uint32_t format, uint32_t type, uint32_t data) {
  Layout layout;
  uint8_t* h = rex::GuestRangeWritablePointer(base, header, kD3DTextureHeaderSize);
  if (!h || !LayOut(width, height, levels, format, layout)) return 0;
  const uint32_t faces = Faces(type);
  std::memset(h, 0, kD3DTextureHeaderSize);
  rex::StoreBE32(h + kD3DResourceKindOffset, kD3DKindTexture);
  rex::StoreBE32(h + kD3DResourceRefCountOffset, 1);
  rex::StoreBE32(h + kD3DResourceDataOffset, data);
  rex::StoreBE32(h + kD3DResourceDataSizeOffset, layout.face_bytes * faces);
  rex::StoreBE32(h + kD3DResourceWidthOffset, width);
  rex::StoreBE32(h + kD3DResourceHeightOffset, height);
  rex::StoreBE32(h + kD3DResourceFormatOffset, format);
  rex::StoreBE32(h + kD3DTextureFacesOffset, faces);
  rex::StoreBE32(h + kD3DTextureLevelsOffset, layout.levels);
  rex::StoreBE32(h + kD3DTextureUsageOffset, usage);
  rex::StoreBE32(h + kD3DTextureTypeOffset, type);
  rex::StoreBE32(h + kD3DTexturePitchOffset, layout.pitch[0]);
  WriteFetch(h, data, width, height, format, layout.pitch_texels);
  return layout.face_bytes * faces;
}

// (width, height, depth, levels, usage, format, pool, resource type) -> texture or 0. A cube texture
// holds six faces.
void D3DDevice_CreateTexture(PPCContext& ctx, uint8_t* base) {
  const uint32_t width = Arg(ctx, 0), height = Arg(ctx, 1), levels = Arg(ctx, 3), format = Arg(ctx, 5);
  const uint32_t type = Arg(ctx, 7);
  Layout layout;
  const bool known = type == kD3DTexture2D || type == kD3DTextureCube || type == kD3DTextureRow;
  if (!known || !LayOut(width, height, levels, format, layout)) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t t = d3d9::NewResource(base, kD3DKindTexture, layout.face_bytes * Faces(type), kD3DTextureHeaderSize, true);
  if (t) {
    const uint32_t data = rex::Load32(base, t + kD3DResourceDataOffset);
    SetUpHeader(base, t, width, height, levels, Arg(ctx, 4), format, type, data);
    rex::Store32(base, t + kD3DTexturePoolOffset, Arg(ctx, 6));
  }
  ctx.r3 = t;
}

// The layout of a texture header, or false when the address holds none.
bool LayoutOf(uint8_t* base, uint32_t texture, Layout& layout, uint8_t** header) {
  uint8_t* h = texture ? rex::GuestRangeWritablePointer(base, texture, kD3DTextureHeaderSize) : nullptr;
  if (!h || (rex::LoadBE32(h + kD3DResourceKindOffset) & kD3DResourceKindMask) != kD3DKindTexture) return false;
  *header = h;
  return LayOut(rex::LoadBE32(h + kD3DResourceWidthOffset), rex::LoadBE32(h + kD3DResourceHeightOffset),
                rex::LoadBE32(h + kD3DTextureLevelsOffset), rex::LoadBE32(h + kD3DResourceFormatOffset), layout);
}

// A level's lock: {row pitch, data address} go to the output, {0, 0} for a level or face the texture
// does not have. The address stays the level's for the texture's life.
void LockLevel(PPCContext& ctx, uint8_t* base, uint32_t texture, uint32_t face, uint32_t level, uint32_t out) {
  uint8_t* o = rex::GuestRangeWritablePointer(base, out, 8);
  if (!o) {
    ctx.r3 = kD3DErrInvalidCall;
    return;
  }
  Layout layout;
  uint8_t* h = nullptr;
  const bool ok = LayoutOf(base, texture, layout, &h) && level < layout.levels &&
                  face < rex::LoadBE32(h + kD3DTextureFacesOffset) && rex::LoadBE32(h + kD3DResourceDataOffset) != 0;
  if (!ok) {
    rex::StoreBE32(o, 0);
    rex::StoreBE32(o + 4, 0);
    ctx.r3 = kD3DErrInvalidCall;
    return;
  }
  const uint32_t data = rex::LoadBE32(h + kD3DResourceDataOffset);
  rex::StoreBE32(o, layout.pitch[level]);
  rex::StoreBE32(o + 4, data + face * layout.face_bytes + layout.offset[level]);
  rex::StoreBE32(h + kD3DTextureLockCountOffset, rex::LoadBE32(h + kD3DTextureLockCountOffset) + 1);
  ctx.r3 = 0;
}

// (texture, level, output), (cube texture, face, level, output), (texture, level).
void LockTextureLevel(PPCContext& ctx, uint8_t* base) { LockLevel(ctx, base, Arg(ctx, 0), 0, Arg(ctx, 1), Arg(ctx, 2)); }
void LockCubeLevel(PPCContext& ctx, uint8_t* base) {
  LockLevel(ctx, base, Arg(ctx, 0), Arg(ctx, 1), Arg(ctx, 2), Arg(ctx, 3));
}
void UnlockTexture(PPCContext& ctx, uint8_t* base) {
  uint8_t* h = Header(base, Arg(ctx, 0), kD3DKindTexture);
  if (!h) return;
  const uint32_t locks = rex::LoadBE32(h + kD3DTextureLockCountOffset);
  if (locks != 0) rex::StoreBE32(h + kD3DTextureLockCountOffset, locks - 1);
}

// The texture-layout library's header set-ups; each returns the bytes the texture's memory needs.
void SetTextureHeader(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = SetUpHeader(base, rex::GuestArgument(ctx, base, 9), Arg(ctx, 0), Arg(ctx, 1), Arg(ctx, 2), Arg(ctx, 3),
                       Arg(ctx, 4), kD3DTexture2D, 0);
}
void SetTextureHeaderEx(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = SetUpHeader(base, rex::GuestArgument(ctx, base, 10), Arg(ctx, 0), Arg(ctx, 1), Arg(ctx, 2), Arg(ctx, 3),
                       Arg(ctx, 4), kD3DTexture2D, 0);
}
void SetCubeTextureHeader(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = SetUpHeader(base, Arg(ctx, 7), Arg(ctx, 0), Arg(ctx, 0), Arg(ctx, 1), Arg(ctx, 2), Arg(ctx, 3),
                       kD3DTextureCube, 0);
}
void SetRowTextureHeader(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = SetUpHeader(base, Arg(ctx, 7), Arg(ctx, 0), 1, Arg(ctx, 1), Arg(ctx, 2), Arg(ctx, 3), kD3DTextureRow, 0);
}

// (header, address[, 0]): the texture's memory starts at the address.
void OffsetResourceAddress(PPCContext& ctx, uint8_t* base) {
  uint8_t* h = Header(base, Arg(ctx, 0), kD3DKindTexture);
  if (!h) return;
  const uint32_t address = Arg(ctx, 1);
  rex::StoreBE32(h + kD3DResourceDataOffset, address);
  uint8_t* f = h + kD3DTextureHeaderFetchOffset;
  rex::StoreBE32(f + 4, (address & kGpuAddressMask) | (rex::LoadBE32(f + 4) & (kPage - 1)));
}

void TileLevel(uint8_t* destination, const uint8_t* source, uint32_t source_pitch, uint32_t width0,
               uint32_t height0, uint32_t level, uint32_t format) {
  const LevelShape s = ShapeOf(width0, height0, level, format);
  const uint32_t b = s.log2_bytes;
  // A tiled row is contiguous in runs of 8 elements up to 16 bytes.
  const uint32_t run = std::max(1u, std::min(8u, 16u >> b));
  const uint32_t run_bytes = run << b;
  const uint32_t row_bytes = s.across << b;
  if (b < 2) {
    for (uint32_t y = 0; y < s.down; ++y) {
      const uint8_t* src = source + size_t(y) * source_pitch;
      for (uint32_t x = 0; x < s.across; x += run) {
        const uint32_t bytes = std::min(run_bytes, row_bytes - (x << b));
        std::memcpy(destination + rex::TiledOffset2D(x, y, s.pitch, b), src + (size_t(x) << b), bytes);
      }
    }
    return;
  }
  // From 4-byte elements up, each 32 x 32 tile is one contiguous block laid out alike: the tiles are
  // filled one at a time from a table of the runs' places inside a tile.
  const uint32_t runs = 32 / run, tiles_across = (s.pitch + 31) / 32, tile_bytes = 1u << (b + 10);
  uint32_t place[32][32];
  for (uint32_t y = 0; y < 32; ++y) {
    for (uint32_t r = 0; r < runs; ++r) place[y][r] = rex::TiledOffset2D(r * run, y, s.pitch, b);
  }
  for (uint32_t ty = 0; ty * 32 < s.down; ++ty) {
    const uint32_t rows = std::min(32u, s.down - ty * 32);
    for (uint32_t tx = 0; tx * 32 < s.across; ++tx) {
      uint8_t* tile = destination + size_t(ty * tiles_across + tx) * tile_bytes;
      const uint8_t* src = source + size_t(ty) * 32 * source_pitch + (size_t(tx) * 32 << b);
      const uint32_t columns = std::min(32u, s.across - tx * 32);
      if (columns == 32) {
        // Rows 2k and 2k + 1 of a tile lie side by side, 16 bytes each.
        uint32_t y = 0;
        for (; y + 1 < rows; y += 2, src += 2 * size_t(source_pitch)) {
          const uint8_t* next = src + source_pitch;
          for (uint32_t r = 0; r < runs; ++r) {
            uint8_t pair[32];
            std::memcpy(pair, src + 16 * r, 16);
            std::memcpy(pair + 16, next + 16 * r, 16);
            std::memcpy(tile + place[y][r], pair, 32);
          }
        }
        for (; y < rows; ++y, src += source_pitch) {
          for (uint32_t r = 0; r < runs; ++r) std::memcpy(tile + place[y][r], src + 16 * r, 16);
        }
        continue;
      }
      for (uint32_t y = 0; y < rows; ++y, src += source_pitch) {
        for (uint32_t r = 0; r * run < columns; ++r) {
          std::memcpy(tile + place[y][r], src + 16 * r, std::min(16u, (columns - r * run) << b));
        }
      }
    }
  }
}

uint32_t LevelLayoutBytes(uint32_t width0, uint32_t height0, uint32_t level, uint32_t format) {
  return uint32_t(std::min<uint64_t>(LevelBytes(ShapeOf(width0, height0, level, format)), kMaxTextureBytes));
}

// (level-0 width, level-0 height, level, GPU format, flags, destination, point, source, source pitch,
// rectangle). The whole level goes; a point or rectangle is not taken (the game passes neither).
void LayoutTileLevel(PPCContext& ctx, uint8_t* base) {
  const uint32_t width0 = Arg(ctx, 0), height0 = Arg(ctx, 1), level = Arg(ctx, 2), format = Arg(ctx, 3);
  const uint32_t destination = Arg(ctx, 5), source = Arg(ctx, 7), source_pitch = rex::GuestArgument(ctx, base, 8);
  if (width0 == 0 || height0 == 0 || width0 > 8192 || height0 > 8192 || level >= kMaxLevels) return;
  const LevelShape s = ShapeOf(width0, height0, level, format);
  if (source_pitch < (s.across << s.log2_bytes)) return;
  const uint64_t source_bytes = uint64_t(s.down - 1) * source_pitch + (s.across << s.log2_bytes);
  const uint8_t* src = source_bytes <= kMaxTextureBytes ? rex::GuestRangePointer(base, source, uint32_t(source_bytes)) : nullptr;
  uint8_t* dst = rex::GuestRangeWritablePointer(base, destination, LevelLayoutBytes(width0, height0, level, format));
  if (src && dst) TileLevel(dst, src, source_pitch, width0, height0, level, format);
}

// The sampler's fetch slot with the texture's constant and the sampler's address and filter states.
void RefreshFetch(uint8_t* base, uint8_t* d, uint32_t sampler) {
  uint8_t* slot = d + kD3DTextureFetchOffset + kD3DFetchConstantSize * sampler;
  const uint8_t* h = Header(base, rex::LoadBE32(d + kD3DSamplerTexturesOffset + 4 * sampler), kD3DKindTexture);
  if (!h) {
    std::memset(slot, 0, kD3DFetchConstantSize);
    return;
  }
  std::memcpy(slot, h + kD3DTextureHeaderFetchOffset, kD3DFetchConstantSize);
  const uint8_t* states = d + kD3DSamplerStatesOffset + 4 * kD3DSamplerStateWords * sampler;
  auto state = [&](uint32_t s) { return rex::LoadBE32(states + 4 * s); };
  // Point and "none" sample the nearest texel; linear and anisotropic filter.
  auto filter = [](uint32_t v) { return v == 1 || v == 4 ? 1u : 0u; };
  const uint32_t d0 = rex::LoadBE32(slot) & ~(0x1FFu << 10);
  rex::StoreBE32(slot, d0 | (state(sampler_state::kAddressU) & 7) << 10 | (state(sampler_state::kAddressV) & 7) << 13 |
                           (state(sampler_state::kAddressW) & 7) << 16);
  const uint32_t d3 = rex::LoadBE32(slot + 12) & ~(0xFu << 19);
  rex::StoreBE32(slot + 12, d3 | filter(state(sampler_state::kMagFilter)) << 19 | filter(state(sampler_state::kMinFilter)) << 21);
}

// (device, sampler, texture or 0, 64-bit update mask). The device holds no reference.
void D3DDevice_SetTexture(PPCContext& ctx, uint8_t* base) {
  uint8_t* d = Device(base, Arg(ctx, 0));
  const uint32_t sampler = Arg(ctx, 1);
  if (!d || sampler >= kD3DSamplerCount) return;
  rex::StoreBE32(d + kD3DSamplerTexturesOffset + 4 * sampler, Arg(ctx, 2));
  RefreshFetch(base, d, sampler);
}

void AddReference(uint8_t* base, uint32_t resource) {
  if (uint8_t* h = resource ? rex::GuestRangeWritablePointer(base, resource, kD3DResourceHeaderSize) : nullptr) {
    rex::StoreBE32(h + kD3DResourceRefCountOffset, rex::LoadBE32(h + kD3DResourceRefCountOffset) + 1);
  }
}

// (device, sampler) -> the texture set there with a reference added, or 0.
void D3DDevice_GetTexture(PPCContext& ctx, uint8_t* base) {
  uint8_t* d = Device(base, Arg(ctx, 0));
  const uint32_t sampler = Arg(ctx, 1);
  const uint32_t texture = d && sampler < kD3DSamplerCount ? rex::LoadBE32(d + kD3DSamplerTexturesOffset + 4 * sampler) : 0;
  AddReference(base, texture);
  ctx.r3 = texture;
}

void StoreSamplerState(uint8_t* base, uint32_t device, uint32_t sampler, uint32_t state, uint32_t value) {
  uint8_t* d = Device(base, device);
  if (!d || sampler >= kD3DSamplerCount || state >= kD3DSamplerStateWords) return;
  rex::StoreBE32(d + kD3DSamplerStatesOffset + 4 * (kD3DSamplerStateWords * sampler + state), value);
  RefreshFetch(base, d, sampler);
}

// (device, sampler, state, value).
void SetSamplerState(PPCContext& ctx, uint8_t* base) {
  StoreSamplerState(base, Arg(ctx, 0), Arg(ctx, 1), Arg(ctx, 2), Arg(ctx, 3));
}
// (device, sampler, value): the setters of one state each.
template <uint32_t State>
void SetOneSamplerState(PPCContext& ctx, uint8_t* base) {
  StoreSamplerState(base, Arg(ctx, 0), Arg(ctx, 1), State, Arg(ctx, 2));
}

// (device, index) -> render target with a reference added; (device) -> depth surface likewise.
void D3DDevice_GetRenderTarget(PPCContext& ctx, uint8_t* base) {
  uint8_t* d = Device(base, Arg(ctx, 0));
  const uint32_t index = Arg(ctx, 1);
  const uint32_t surface = d && index < 4 ? rex::LoadBE32(d + kD3DDeviceRenderTargetsOffset + 4 * index) : 0;
  AddReference(base, surface);
  ctx.r3 = surface;
}
void D3DDevice_GetDepthStencilSurface(PPCContext& ctx, uint8_t* base) {
  uint8_t* d = Device(base, Arg(ctx, 0));
  const uint32_t surface = d ? rex::LoadBE32(d + kD3DDeviceDepthStencilOffset) : 0;
  AddReference(base, surface);
  ctx.r3 = surface;
}

// (width, height, format, multisample type, parameters or 0, header, tile count): a surface header in
// EDRAM from the parameters' base unit; it takes width x height texels of the format per sample.
void LayoutSetSurfaceHeader(PPCContext& ctx, uint8_t* base) {
  const uint32_t width = Arg(ctx, 0), height = Arg(ctx, 1), format = Arg(ctx, 2), samples = Arg(ctx, 3);
  const uint32_t params = Arg(ctx, 4);
  uint8_t* h = rex::GuestRangeWritablePointer(base, Arg(ctx, 5), kD3DSurfaceHeaderSize);
  if (!h) return;
  const uint32_t edram_base = params && rex::GuestRangePointer(base, params, 4) ? rex::Load32(base, params) : 0;
  const uint64_t bytes = uint64_t(std::min(width, 8192u)) * std::min(height, 8192u) *
                         d3d9::TexelSizeOf(format).bytes * (samples == 2 ? 4u : samples == 1 ? 2u : 1u);
  std::memset(h, 0, kD3DSurfaceHeaderSize);
  rex::StoreBE32(h + kD3DResourceKindOffset, kD3DKindSurface);
  rex::StoreBE32(h + kD3DResourceRefCountOffset, 1);
  rex::StoreBE32(h + kD3DSurfaceEdramBaseOffset, edram_base);
  rex::StoreBE32(h + kD3DResourceWidthOffset, width);
  rex::StoreBE32(h + kD3DResourceHeightOffset, height);
  rex::StoreBE32(h + kD3DResourceFormatOffset, format);
  rex::StoreBE32(h + kD3DResourceLevelsOffset, 1);
  rex::StoreBE32(h + kD3DResourcePoolOffset, samples);
  rex::StoreBE32(h + kD3DSurfaceEdramEndOffset,
                 uint32_t(std::min<uint64_t>(uint64_t(edram_base) * kD3DEdramUnit + AlignUp(bytes, kD3DEdramUnit),
                                             0xFFFFFFFFu)));
}
void LayoutSetSurfaceSampleMode(PPCContext& ctx, uint8_t* base) {
  if (uint8_t* h = Header(base, Arg(ctx, 0), kD3DKindSurface)) rex::StoreBE32(h + kD3DResourcePoolOffset, Arg(ctx, 1));
}

// (device, flags, tile count, rectangles, clear colour, f1 depth, stencil) and (device, ...): the tiling
// in progress.
void D3DDevice_BeginTiling(PPCContext& ctx, uint8_t* base) {
  if (uint8_t* d = Device(base, Arg(ctx, 0))) rex::StoreBE32(d + kD3DDeviceTileCountOffset, Arg(ctx, 2));
}
void D3DDevice_EndTiling(PPCContext& ctx, uint8_t* base) {
  if (uint8_t* d = Device(base, Arg(ctx, 0))) rex::StoreBE32(d + kD3DDeviceTileCountOffset, 0);
}

}  // namespace

REX_GUEST_STANDIN(kLayoutSetSurfaceHeader, LayoutSetSurfaceHeader)
REX_GUEST_STANDIN(kLayoutSetSurfaceSampleMode, LayoutSetSurfaceSampleMode)
REX_GUEST_STANDIN(kD3DDevice_BeginTiling, D3DDevice_BeginTiling)
REX_GUEST_STANDIN(kD3DDevice_EndTiling, D3DDevice_EndTiling)
REX_GUEST_STANDIN(kD3DDevice_CreateTexture, D3DDevice_CreateTexture)
REX_GUEST_STANDIN(kTraceHook98, LockTextureLevel)
REX_GUEST_STANDIN(kTraceHook99, LockCubeLevel)
REX_GUEST_STANDIN(kTraceHook91, UnlockTexture)
REX_GUEST_STANDIN(kLayoutSetTextureHeader, SetTextureHeader)
REX_GUEST_STANDIN(kLayoutSetTextureHeaderEx, SetTextureHeaderEx)
REX_GUEST_STANDIN(kLayoutSetCubeTextureHeader, SetCubeTextureHeader)
REX_GUEST_STANDIN(kLayoutSetRowTextureHeader, SetRowTextureHeader)
REX_GUEST_STANDIN(kLayoutPointHeaderAt, OffsetResourceAddress)
REX_GUEST_STANDIN(kLayoutPointBaseAt, OffsetResourceAddress)
REX_GUEST_STANDIN(kLayoutTileLevel, LayoutTileLevel)
REX_GUEST_STANDIN(kD3DDevice_SetTexture, D3DDevice_SetTexture)
REX_GUEST_STANDIN(kTraceHook101, D3DDevice_GetTexture)
REX_GUEST_STANDIN(kSetSamplerState, SetSamplerState)
REX_GUEST_STANDIN(kTraceHook24, SetOneSamplerState<sampler_state::kMinFilter>)
REX_GUEST_STANDIN(kTraceHook25, SetOneSamplerState<sampler_state::kMagFilter>)
REX_GUEST_STANDIN(kTraceHook26, SetOneSamplerState<sampler_state::kMipLodBias>)
REX_GUEST_STANDIN(kTraceHook27, SetOneSamplerState<sampler_state::kLargestMip>)
REX_GUEST_STANDIN(kTraceHook28, SetOneSamplerState<sampler_state::kSmallestMip>)
REX_GUEST_STANDIN(kD3DDevice_GetRenderTarget, D3DDevice_GetRenderTarget)
REX_GUEST_STANDIN(kD3DDevice_GetDepthStencilSurface, D3DDevice_GetDepthStencilSurface)

}  // namespace guest
