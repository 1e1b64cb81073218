// Framebuffer objects: render to textures through two surfaces in the GPU's embedded render memory,
// optionally with predicated tiling, resolved into the attached textures when the framebuffer is
// finished (on the next bind, or when framebuffer 0 brings the default target back).

#include <algorithm>

#include "game/graphics/framebuffer_layout.h"
#include "guest/d3d9.h"
#include "guest/imports.h"
#include "rex/function_table.h"
#include "rex/guest_range.h"
#include "textures_internal.h"

namespace game::graphics::textures {
namespace {

namespace fr = framebuffer_record;
namespace fm = framebuffer_manager;
namespace as = attachment_slot;
namespace pc = pending_clear;

constexpr uint32_t kGlFramebuffer = 0x8D40, kGlFramebufferComplete = 0x8CD5;
constexpr uint32_t kGlColorAttachment0 = 0x8CE0, kGlColorAttachment15 = 0x8CEF, kGlDepthAttachment = 0x8D00,
                   kGlStencilAttachment = 0x8D20;
constexpr uint32_t kTileOffsetRegister = 40, kTileOffsetRegisters = 4;
constexpr uint32_t kResolveDepth = 4, kResolveDepthMultisampled = 0x14, kResolveClears = 0x300;

void SetWord(uint8_t* base, uint32_t a, uint32_t v) { rex::Store32(base, a, v); }
uint8_t Byte(const uint8_t* base, uint32_t a) { return rex::Load8(base, a); }
void SetByte(uint8_t* base, uint32_t a, uint8_t v) { rex::Store8(base, a, v); }

// The record of a name 1..64, or 0: the manager holds 64 records and no other name reaches them.
uint32_t RecordOfName(uint32_t manager, uint32_t name) {
  return name >= 1 && name <= fm::kRecordCount ? manager + fm::Record(name - 1) : 0;
}
void ZeroRecord(uint8_t* base, uint32_t record) { rex::FillGuest(base, record, 0, fr::kSize); }

uint32_t Tile(uint32_t record, uint32_t i) { return record + fr::kTiles + fr::kTileSize * i; }
void LayRect(uint8_t* base, uint32_t at, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  SetWord(base, at, uint32_t(left));
  SetWord(base, at + 4, uint32_t(top));
  SetWord(base, at + 8, uint32_t(right));
  SetWord(base, at + 12, uint32_t(bottom));
}

}  // namespace

uint32_t RenderTargetFormat(uint32_t format, bool alternate) {
  uint32_t low = format & 0x3F;
  switch (low) {
    case 2: case 3: case 4: case 5: case 8: case 9: case 10: case 14: case 15: low = 6; break;
    case 16: case 17: case 26: case 55: case 56: low = 21; break;
    case 24: case 25: low = 13; break;
    case 27: case 30: low = 36; break;
    case 28: low = 31; break;
    case 29: case 32: low = alternate ? 63 : 32; break;
    case 38: low = alternate ? 32 : 38; break;
    default: break;
  }
  return (format & ~0x3Fu) | low;
}

namespace {

void GlComputeTileRects(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = Arg(ctx, 0);
  const int32_t width = int32_t(rex::Load32(base, record + fr::kColorSlot + as::kRenderWidth));
  const int32_t height = int32_t(rex::Load32(base, record + fr::kColorSlot + as::kRenderHeight));
  const uint32_t flags = rex::Load32(base, record + fr::kFlags);
  if (!(flags & fr::kTiled)) {
    SetWord(base, record + fr::kTileCount, 1);
    LayRect(base, Tile(record, 0), 0, 0, width, height);
    return;
  }
  const int32_t count = std::clamp(int32_t(rex::Load32(base, record + fr::kTileCount)), 1, int32_t(fr::kMaxTiles));
  SetWord(base, record + fr::kTileCount, uint32_t(count));
  const bool columns = (flags & fr::kColumnTiles) != 0;
  const int32_t extent = columns ? width : height;
  // Each tile takes the rest's even share rounded to whole 32-pixel bands; the last ends at the edge.
  int32_t at = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t share = i == count - 1 ? extent - at : std::min(((extent - at) / (count - i) + 31) & ~31, extent - at);
    const int32_t end = at + std::max(share, 0);
    if (columns) {
      LayRect(base, Tile(record, uint32_t(i)), at, 0, end, height);
    } else {
      LayRect(base, Tile(record, uint32_t(i)), 0, at, width, end);
    }
    at = end;
  }
}

// Fills a slot's surface header with the first tile's size, the slot's format and the sample mode.
void BuildSurface(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t slot, uint32_t edram_base, uint32_t tiles) {
  const uint32_t sample_mode = rex::Load32(base, record + fr::kSampleMode);
  const uint32_t tile = Tile(record, 0);
  const uint32_t width = rex::Load32(base, tile + 8) - rex::Load32(base, tile), height = rex::Load32(base, tile + 12) - rex::Load32(base, tile + 4);
  rex::GuestStackFrame frame(ctx, base, 16);
  const uint32_t params = frame.Local();
  rex::FillGuest(base, params, 0, 16);
  SetWord(base, params, edram_base);
  const uint32_t header = slot + as::kSurfaceHeader;
  rex::CallGuest(ctx, base, guest::kLayoutSetSurfaceHeader,
                 {width, height, rex::Load32(base, slot + as::kSurfaceFormat), sample_mode, params, header, tiles});
  rex::CallGuest(ctx, base, guest::kLayoutSetSurfaceSampleMode, {header, sample_mode});
  SetByte(base, slot + as::kSurfaceValid, 1);
}

void GlCreateFramebufferSurfaces(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = Arg(ctx, 1);
  const int32_t render_width = int32_t(Arg(ctx, 2)), render_height = int32_t(Arg(ctx, 3));
  const uint32_t colour = record + fr::kColorSlot, depth = record + fr::kDepthSlot;
  if (Byte(base, colour + as::kAttached)) {
    auto fit = [](uint32_t size, int32_t render) { return uint32_t(std::min(int64_t(size), (int64_t(render) + 7) & ~int64_t(7))); };
    SetWord(base, colour + as::kRenderWidth, fit(rex::Load32(base, colour + as::kWidth), render_width));
    SetWord(base, colour + as::kRenderHeight, fit(rex::Load32(base, colour + as::kHeight), render_height));
    rex::CallGuest(ctx, base, addr::kGlComputeTileRects, {record});
    BuildSurface(ctx, base, record, colour, 0, rex::Load32(base, record + fr::kTileCount));
  }
  if (Byte(base, depth + as::kAttached) && Byte(base, colour + as::kSurfaceValid)) {
    SetWord(base, depth + as::kRenderWidth, rex::Load32(base, colour + as::kRenderWidth));
    SetWord(base, depth + as::kRenderHeight, rex::Load32(base, colour + as::kRenderHeight));
    // The depth surface starts where the colour surface ends.
    const uint32_t end = rex::Load32(base, colour + as::kSurfaceHeader + guest::kD3DSurfaceEdramEndOffset);
    BuildSurface(ctx, base, record, depth, end / guest::kD3DEdramUnit, 0);
  }
}

void GlGenFramebuffers(PPCContext& ctx, uint8_t* base) {
  const int32_t n = int32_t(Arg(ctx, 0));
  const uint32_t names = Arg(ctx, 1), manager = addr::kGlFramebufferManager;
  if (n <= 0 || names == 0 || !rex::GuestRangeWritablePointer(base, names, 4 * uint32_t(n))) return;
  int32_t written = 0;
  for (uint32_t i = 0; i < fm::kRecordCount && written < n; ++i) {
    const uint32_t record = manager + fm::Record(i);
    if (rex::Load32(base, record + fr::kFlags) & fr::kAllocated) continue;
    ZeroRecord(base, record);
    SetWord(base, record + fr::kFlags, fr::kAllocated);
    SetWord(base, names + 4 * uint32_t(written++), i + 1);
  }
  if (written == n) return;
  // Too few free records: all or none. Every output becomes 0, so no caller uses a name it never got.
  for (int32_t k = 0; k < written; ++k) ZeroRecord(base, manager + fm::Record(rex::Load32(base, names + 4 * uint32_t(k)) - 1));
  rex::FillGuest(base, names, 0, 4 * uint32_t(n));
}

void GlDeleteFramebuffers(PPCContext& ctx, uint8_t* base) {
  const int32_t n = int32_t(Arg(ctx, 0));
  const uint32_t names = Arg(ctx, 1), manager = addr::kGlFramebufferManager;
  if (n <= 0 || names == 0 || !rex::GuestRangePointer(base, names, 4 * uint32_t(n))) return;
  for (int32_t k = n - 1; k >= 0; --k) {
    const uint32_t record = RecordOfName(manager, rex::Load32(base, names + 4 * uint32_t(k)));
    if (record == 0 || !(rex::Load32(base, record + fr::kFlags) & fr::kAllocated)) continue;
    // The bound framebuffer is finished and the default target restored before its record goes.
    if (rex::Load32(base, manager + fm::kBound) == record) {
      Bracketed(ctx, base, [&] { rex::CallGuest(ctx, base, addr::kFrameRender, {manager, kGlFramebuffer, 0}); });
    }
    ZeroRecord(base, record);
  }
}

void SetTileOffset(PPCContext& ctx, uint8_t* base, uint32_t device, float left, float top) {
  const uint32_t registers = uint32_t(rex::CallGuest(ctx, base, guest::kGpuBeginShaderConstantF4,
                                                     {device, 1, kTileOffsetRegister, kTileOffsetRegisters}));
  if (registers == 0) return;
  rex::StoreF32(base, registers, left);
  rex::StoreF32(base, registers + 4, top);
  rex::StoreF32(base, registers + 8, 0.0f);
  rex::StoreF32(base, registers + 12, 0.0f);
}

void ReleaseSaved(PPCContext& ctx, uint8_t* base, uint32_t cell) {
  if (const uint32_t surface = rex::Load32(base, cell)) rex::CallGuest(ctx, base, guest::kD3DResource_Release, {surface});
  SetWord(base, cell, 0);
}

void ClearInUse(uint8_t* base, uint32_t record) {
  SetByte(base, record + fr::kColorSlot + as::kInUse, 0);
  SetByte(base, record + fr::kDepthSlot + as::kInUse, 0);
}

void FrameRender(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0), target = Arg(ctx, 1), name = Arg(ctx, 2);
  if (target != kGlFramebuffer) return;
  const uint32_t device = ActiveDevice(base);
  const uint32_t bound = rex::Load32(base, manager + fm::kBound);
  if (name == 0) {
    if (bound == 0) return;
    rex::CallGuest(ctx, base, addr::kSceneRender, {manager, bound});
    ClearInUse(base, bound);
    rex::CallGuest(ctx, base, guest::kD3DBootBind, {device, 0, rex::Load32(base, manager + fm::kSavedColorSurface)});
    ReleaseSaved(ctx, base, manager + fm::kSavedColorSurface);
    rex::CallGuest(ctx, base, guest::kD3DDevice_SetDepthStencilSurface, {device, rex::Load32(base, manager + fm::kSavedDepthSurface)});
    ReleaseSaved(ctx, base, manager + fm::kSavedDepthSurface);
    SetWord(base, manager + fm::kBound, 0);
    return;
  }
  const uint32_t record = RecordOfName(manager, name);
  if (record == 0) return;
  if (bound == 0) {
    if (rex::Load32(base, manager + fm::kSavedColorSurface) == 0) {
      SetWord(base, manager + fm::kSavedColorSurface, uint32_t(rex::CallGuest(ctx, base, guest::kD3DDevice_GetRenderTarget, {device, 0})));
    }
    if (rex::Load32(base, manager + fm::kSavedDepthSurface) == 0) {
      SetWord(base, manager + fm::kSavedDepthSurface,
              uint32_t(rex::CallGuest(ctx, base, guest::kD3DDevice_GetDepthStencilSurface, {device})));
    }
  } else if (bound != record) {
    rex::CallGuest(ctx, base, addr::kSceneRender, {manager, bound});
    ClearInUse(base, bound);
  }
  const uint32_t colour = record + fr::kColorSlot, depth = record + fr::kDepthSlot;
  if (!Byte(base, colour + as::kSurfaceValid) && !Byte(base, depth + as::kSurfaceValid)) {
    rex::CallGuest(ctx, base, addr::kGlCreateFramebufferSurfaces,
                   {manager, record, rex::Load32(base, colour + as::kWidth), rex::Load32(base, colour + as::kHeight)});
  }
  auto surface_of = [&](uint32_t slot) {
    if (!Byte(base, slot + as::kSurfaceValid)) return 0u;
    SetByte(base, slot + as::kInUse, 1);
    return slot + as::kSurfaceHeader;
  };
  rex::CallGuest(ctx, base, guest::kD3DBootBind, {device, 0, surface_of(colour)});
  rex::CallGuest(ctx, base, guest::kD3DDevice_SetDepthStencilSurface, {device, surface_of(depth)});
  if (bound == record) return;
  SetWord(base, manager + fm::kBound, record);
  const uint32_t flags = rex::Load32(base, record + fr::kFlags);
  if (!(flags & fr::kTiled)) {
    SetTileOffset(ctx, base, device, 0.0f, 0.0f);
    return;
  }
  SetWord(base, record + fr::kFlags, flags | fr::kTilingActive);
  // In suspend mode the device stays resumed from here until the tiling ends.
  if (rex::Load32(base, addr::kGlDeviceBlock + device_block::kSavedDevice) != 0) rex::CallGuest(ctx, base, addr::kGlResumeForCall);
  const uint32_t tiles = std::min(rex::Load32(base, record + fr::kTileCount), fr::kMaxTiles);
  const uint32_t clear = manager + fm::kPendingClear;
  rex::CallGuest(ctx, base, addr::kDeviceStateBitsSet, {addr::kGlDeviceBlock});
  ctx.f1 = rex::LoadF32(base, clear + pc::kDepth);
  rex::CallGuest(ctx, base, guest::kD3DDevice_BeginTiling,
                 {device, 1, tiles, record + fr::kTiles, clear + pc::kRed, rex::Load32(base, clear + pc::kStencil)});
  rex::CallGuest(ctx, base, addr::kDeviceStateBitsClear, {addr::kGlDeviceBlock});
  for (uint32_t i = 0; i < tiles; ++i) {
    rex::CallGuest(ctx, base, guest::kD3DDevice_SetPredication, {device, 3u << (2 * i)});
    SetTileOffset(ctx, base, device, float(int32_t(rex::Load32(base, Tile(record, i)))), float(int32_t(rex::Load32(base, Tile(record, i) + 4))));
  }
  rex::CallGuest(ctx, base, guest::kD3DDevice_SetPredication, {device, 0});
}

// D3DDevice_Resolve (device, flags, source rectangle, texture, destination point, level, face, clear
// colour, f1 depth, stencil, parameters): the depth's doubleword is the ninth, stencil and parameters
// follow it in the argument area.
void Resolve(PPCContext& ctx, uint8_t* base, uint32_t device, uint32_t flags, uint32_t rect, uint32_t texture,
             uint32_t point, uint32_t level, uint32_t face, uint32_t colour, float depth, uint32_t stencil) {
  ctx.f1 = depth;
  rex::CallGuestWithStack(ctx, base, guest::kD3DDevice_Resolve,
                          {device, flags, rect, texture, point, level, face, colour, 0, stencil, 0});
}

void GlResolveAttachment(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0), flags = Arg(ctx, 1), record = Arg(ctx, 2), slot = Arg(ctx, 3);
  const uint32_t texture_record = rex::Load32(base, slot + as::kTexture);
  if (!Byte(base, slot + as::kSurfaceValid) || !Byte(base, slot + as::kInUse) || texture_record == 0) return;
  const uint32_t device = ActiveDevice(base), texture = rex::Load32(base, texture_record + tr::kMainTexture);
  const uint32_t level = rex::Load32(base, slot + as::kLevel), face = rex::Load32(base, slot + as::kFace);
  if (!(rex::Load32(base, record + fr::kFlags) & fr::kTiled)) {
    Resolve(ctx, base, device, flags, Tile(record, 0), texture, 0, level, face, 0, 0.0f, 0);
    return;
  }
  const uint32_t clear = manager + fm::kPendingClear;
  const int32_t tiles = std::min(int32_t(rex::Load32(base, record + fr::kTileCount)), int32_t(fr::kMaxTiles));
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t point = frame.Local();
  for (int32_t i = 0; i < tiles; ++i) {
    const uint32_t tile = Tile(record, uint32_t(i));
    rex::CallGuest(ctx, base, guest::kD3DDevice_SetPredication, {device, 3u << (2 * i)});
    SetWord(base, point, rex::Load32(base, tile));
    SetWord(base, point + 4, rex::Load32(base, tile + 4));
    // The last tile is not cleared.
    const uint32_t tile_flags = i == tiles - 1 ? flags & ~kResolveClears : flags;
    Resolve(ctx, base, device, tile_flags, tile, texture, point, level, face, clear + pc::kRed,
            rex::LoadF32(base, clear + pc::kDepth), rex::Load32(base, clear + pc::kStencil));
  }
  rex::CallGuest(ctx, base, guest::kD3DDevice_SetPredication, {device, 0});
}

void SceneRender(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0), record = Arg(ctx, 1);
  const uint32_t flags = rex::Load32(base, record + fr::kFlags);
  if (!(flags & fr::kNoDepthResolve)) {
    const uint32_t depth_flags = rex::Load32(base, record + fr::kSampleMode) ? kResolveDepthMultisampled : kResolveDepth;
    rex::CallGuest(ctx, base, addr::kGlResolveAttachment, {manager, depth_flags, record, record + fr::kDepthSlot});
  }
  if (!(flags & fr::kNoColorResolve)) {
    const uint32_t mask = rex::Load32(base, manager + fm::kPendingClear + pc::kMask);
    SetWord(base, manager + fm::kPendingClear + pc::kMask, 0);
    rex::CallGuest(ctx, base, addr::kGlResolveAttachment, {manager, mask, record, record + fr::kColorSlot});
  }
  if (rex::Load32(base, record + fr::kFlags) & fr::kTilingActive) {
    SetWord(base, record + fr::kFlags, rex::Load32(base, record + fr::kFlags) & ~fr::kTilingActive);
    rex::CallGuest(ctx, base, addr::kDeviceStateBitsSet, {addr::kGlDeviceBlock});
    rex::CallGuest(ctx, base, guest::kD3DDevice_EndTiling, {ActiveDevice(base), 0, 0, 0, 0, 0, 0, 0});
    rex::CallGuest(ctx, base, addr::kDeviceStateBitsClear, {addr::kGlDeviceBlock});
    if (rex::Load32(base, addr::kGlDeviceBlock + device_block::kSavedDevice) != 0) {
      rex::CallGuest(ctx, base, addr::kGlSuspendAfterCall);
    }
  }
}

void GlBindFramebuffer(PPCContext& ctx, uint8_t* base) {
  const uint32_t target = Arg(ctx, 0), name = Arg(ctx, 1);
  Bracketed(ctx, base, [&] { rex::CallGuest(ctx, base, addr::kFrameRender, {addr::kGlFramebufferManager, target, name}); });
}

void GlFramebufferTexture2D(PPCContext& ctx, uint8_t* base) {
  const uint32_t target = Arg(ctx, 0), attachment = Arg(ctx, 1), texture_target = Arg(ctx, 2), name = Arg(ctx, 3),
                 level = Arg(ctx, 4);
  const uint32_t record = rex::Load32(base, addr::kGlFramebufferManager + fm::kBound);
  if (target != kGlFramebuffer || record == 0) return;
  uint32_t texture = 0;
  if (name != 0) {
    // Names and levels outside the texture manager's tables attach nothing.
    if (name > tm::kRecordCount || level >= tr::kLevels) return;
    texture = addr::kGlTextureManager + tm::Record(name - 1);
    if (!(rex::Load32(base, texture + tr::kFlags) & tr::kInUse) || rex::Load32(base, texture + tr::kMainTexture) == 0) return;
  }
  uint32_t slot;
  if (attachment >= kGlColorAttachment0 && attachment <= kGlColorAttachment15) {
    slot = record + fr::kColorSlot;
  } else if (attachment == kGlDepthAttachment || attachment == kGlStencilAttachment) {
    slot = record + fr::kDepthSlot;
  } else {
    return;
  }
  if (name == 0) {
    SetByte(base, slot + as::kAttached, 0);
  } else {
    SetByte(base, slot + as::kAttached, 1);
    SetWord(base, slot + as::kWidth, rex::Load32(base, texture + tr::kLevelWidths + 4 * level));
    SetWord(base, slot + as::kHeight, rex::Load32(base, texture + tr::kLevelHeights + 4 * level));
    SetWord(base, slot + as::kLevel, level);
    SetWord(base, slot + as::kSurfaceFormat, RenderTargetFormat(rex::Load32(base, texture + tr::kFormatWord), false));
    const bool face = texture_target >= texture_target::kCubeFaceFirst && texture_target <= texture_target::kCubeFaceLast;
    SetWord(base, slot + as::kFace, face ? texture_target - texture_target::kCubeFaceFirst : 0);
    SetWord(base, slot + as::kTexture, texture);
    SetWord(base, slot + as::kRenderWidth, 0);
    SetWord(base, slot + as::kRenderHeight, 0);
  }
  SetByte(base, record + fr::kColorSlot + as::kSurfaceValid, 0);
  SetByte(base, record + fr::kDepthSlot + as::kSurfaceValid, 0);
}

void GlCheckFramebufferStatus(PPCContext& ctx, uint8_t*) { ctx.r3 = kGlFramebufferComplete; }

void GlFramebufferOptions(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = addr::kGlFramebufferManager;
  const uint32_t record = RecordOfName(manager, Arg(ctx, 0));
  int32_t render_width = int32_t(Arg(ctx, 1)), render_height = int32_t(Arg(ctx, 2));
  const uint32_t options = Arg(ctx, 3);
  const uint32_t colour = record + fr::kColorSlot, depth = record + fr::kDepthSlot;
  if (record == 0 || Byte(base, colour + as::kInUse) || Byte(base, depth + as::kInUse)) return;
  uint32_t flags = rex::Load32(base, record + fr::kFlags);
  if (options & 0x1) {
    flags &= ~fr::kAlternateFormat;
  } else if (options & 0x2) {
    flags |= fr::kAlternateFormat;
  }
  if (options & 0x4) {
    SetWord(base, record + fr::kSampleMode, 0);
  } else if (options & 0x8) {
    SetWord(base, record + fr::kSampleMode, 1);
  } else if (options & 0x10) {
    SetWord(base, record + fr::kSampleMode, 2);
  }
  if (options & 0x20) {
    flags &= ~fr::kNoColorResolve;
  } else if (options & 0x80) {
    flags |= fr::kNoColorResolve;
  }
  if (options & 0x40) {
    flags &= ~fr::kNoDepthResolve;
  } else if (options & 0x100) {
    flags |= fr::kNoDepthResolve;
  }
  for (const uint32_t slot : {colour, depth}) {
    if (!Byte(base, slot + as::kAttached)) continue;
    const uint32_t texture = rex::Load32(base, slot + as::kTexture);
    SetWord(base, slot + as::kSurfaceFormat,
            RenderTargetFormat(rex::Load32(base, texture + tr::kFormatWord), (flags & fr::kAlternateFormat) != 0));
  }
  const uint32_t mode = (options >> 16) & 0xF;
  if (mode == 1 || (mode == 0 && int32_t(rex::Load32(base, record + fr::kTileCount)) <= 0)) {
    SetWord(base, record + fr::kTileCount, 1);
    flags &= ~(fr::kTiled | fr::kColumnTiles);
  } else {
    if (mode != 0) SetWord(base, record + fr::kTileCount, mode);
    flags |= fr::kTiled;
    if (options & 0x200) {
      flags &= ~fr::kColumnTiles;
    } else if (options & 0x400) {
      flags |= fr::kColumnTiles;
    }
  }
  SetWord(base, record + fr::kFlags, flags);
  if (render_width <= 0) render_width = int32_t(rex::Load32(base, colour + as::kWidth));
  if (render_height <= 0) render_height = int32_t(rex::Load32(base, colour + as::kHeight));
  rex::CallGuest(ctx, base, addr::kGlCreateFramebufferSurfaces,
                 {manager, record, uint32_t(render_width), uint32_t(render_height)});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kGlGenFramebuffers, GlGenFramebuffers)
REX_GUEST_FUNCTION(addr::kGlDeleteFramebuffers, GlDeleteFramebuffers)
REX_GUEST_FUNCTION(addr::kGlBindFramebuffer, GlBindFramebuffer)
REX_GUEST_FUNCTION(addr::kGlFramebufferTexture2D, GlFramebufferTexture2D)
REX_GUEST_FUNCTION(addr::kGlCheckFramebufferStatus, GlCheckFramebufferStatus)
REX_GUEST_FUNCTION(addr::kGlFramebufferOptions, GlFramebufferOptions)
REX_GUEST_FUNCTION(addr::kGlCreateFramebufferSurfaces, GlCreateFramebufferSurfaces)
REX_GUEST_FUNCTION(addr::kGlComputeTileRects, GlComputeTileRects)
REX_GUEST_FUNCTION(addr::kGlResolveAttachment, GlResolveAttachment)
REX_GUEST_FUNCTION(addr::kFrameRender, FrameRender)
REX_GUEST_FUNCTION(addr::kSceneRender, SceneRender)

}  // namespace game::graphics::textures
