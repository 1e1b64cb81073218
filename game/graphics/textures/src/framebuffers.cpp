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

constexpr uint32_t kGlFramebuffer = 0x8D40, kGlFramebufferComplete = 0x8CD5;
constexpr uint32_t kGlColorAttachment0 = 0x8CE0, kGlColorAttachment15 = 0x8CEF, kGlDepthAttachment = 0x8D00,
                   kGlStencilAttachment = 0x8D20;
// SetTileOffset opens these four shader constants, starting at number 40, to give the shaders the
// corner of the tile being drawn.
constexpr uint32_t kTileOffsetRegister = 40, kTileOffsetRegisters = 4;
// Resolve flags. The multisampled depth value is the plain one plus the 0x10 bit. kResolveClears
// masks the two clear bits that GlResolveAttachment strips from the last tile's flags.
constexpr uint32_t kResolveDepth = 4, kResolveDepthMultisampled = 0x14, kResolveClears = 0x300;

void SetWord(uint8_t* base, uint32_t a, uint32_t v) { rex::Store32(base, a, v); }
uint8_t Byte(const uint8_t* base, uint32_t a) { return rex::Load8(base, a); }
void SetByte(uint8_t* base, uint32_t a, uint8_t v) { rex::Store8(base, a, v); }

// The record of a name 1..64, or 0: the manager holds 64 records and no other name reaches them.
uint32_t RecordOfName(uint32_t manager, uint32_t name) {
  return name >= 1 && name <= framebuffer_manager::kRecordCount ? manager + framebuffer_manager::Record(name - 1) : 0;
}
// Zeroing drops kAllocated along with everything else, so this is also how a record is freed.
void ZeroRecord(uint8_t* base, uint32_t record) { rex::FillGuest(base, record, 0, framebuffer_record::kSize); }

// Guest address of tile rectangle i. LayRect writes it as left, top, right, bottom, and the device
// reads the same words in BeginTiling and Resolve, so the order must stay.
uint32_t Tile(uint32_t record, uint32_t i) { return record + framebuffer_record::kTiles + framebuffer_record::kTileSize * i; }
void LayRect(uint8_t* base, uint32_t at, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  SetWord(base, at, uint32_t(left));
  SetWord(base, at + 4, uint32_t(top));
  SetWord(base, at + 8, uint32_t(right));
  SetWord(base, at + 12, uint32_t(bottom));
}

}  // namespace

// Turns a texture format into one used for rendering by replacing its low six bits and keeping the
// rest: 0x182 has low bits 2, which become 6, giving 0x186. Low values not listed pass through
// unchanged.
uint32_t RenderTargetFormat(uint32_t format, bool alternate) {
  uint32_t low = format & 0x3F;
  switch (low) {
    case 2: case 3: case 4: case 5: case 8: case 9: case 10: case 14: case 15: low = 6; break;
    case 16: case 17: case 26: case 55: case 56: low = 21; break;
    case 24: case 25: low = 13; break;
    case 27: case 30: low = 36; break;
    case 28: low = 31; break;
    // Just 29, 32 and 38 depend on the alternate choice: 29 and 32 give 63 with it and 32 without,
    // while 38 gives 32 with it and stays 38 without.
    case 29: case 32: low = alternate ? 63 : 32; break;
    case 38: low = alternate ? 32 : 38; break;
    default: break;
  }
  return (format & ~0x3Fu) | low;
}

namespace {

// Splits the render area into the rectangles used by BuildSurface, BeginTiling and the resolves.
// It reads the colour slot's render size, so that must be stored before the call.
void GlComputeTileRects(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = Arg(ctx, 0);
  const int32_t width = int32_t(rex::Load32(base, record + framebuffer_record::kColorSlot + attachment_slot::kRenderWidth));
  const int32_t height = int32_t(rex::Load32(base, record + framebuffer_record::kColorSlot + attachment_slot::kRenderHeight));
  const uint32_t flags = rex::Load32(base, record + framebuffer_record::kFlags);
  // An untiled record still gets one rectangle covering the whole area, because BuildSurface takes
  // its size from tile 0 and the untiled resolve uses tile 0 as its source.
  if (!(flags & framebuffer_record::kTiled)) {
    SetWord(base, record + framebuffer_record::kTileCount, 1);
    LayRect(base, Tile(record, 0), 0, 0, width, height);
    return;
  }
  // The count is compared as signed, so zero or a negative value becomes 1. The clamped count is
  // stored back, so later readers agree with the number of rectangles laid here.
  const int32_t count = std::clamp(int32_t(rex::Load32(base, record + framebuffer_record::kTileCount)), 1, int32_t(framebuffer_record::kMaxTiles));
  SetWord(base, record + framebuffer_record::kTileCount, uint32_t(count));
  const bool columns = (flags & framebuffer_record::kColumnTiles) != 0;
  const int32_t extent = columns ? width : height;
  // Each tile takes the rest's even share rounded to whole 32-pixel bands; the last ends at the edge.
  int32_t at = 0;
  for (int32_t i = 0; i < count; ++i) {
    // With 720 rows and 3 tiles, 720 / 3 = 240 rounds up to 256, the remaining 464 / 2 = 232
    // rounds up to 256, and the last takes 208. The min stops a rounded share from passing the
    // edge: 40 rows in 3 tiles give 32, 8 and 0, so a tile can be empty.
    const int32_t share = i == count - 1 ? extent - at : std::min(((extent - at) / (count - i) + 31) & ~31, extent - at);
    // A negative extent gives empty rectangles rather than ones whose end lies before their start.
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
  const uint32_t sample_mode = rex::Load32(base, record + framebuffer_record::kSampleMode);
  const uint32_t tile = Tile(record, 0);
  // Tile 0 alone sets the surface size, since every tile is drawn into the same piece of embedded
  // memory in turn. GlComputeTileRects must therefore have run first.
  const uint32_t width = rex::Load32(base, tile + 8) - rex::Load32(base, tile), height = rex::Load32(base, tile + 12) - rex::Load32(base, tile + 4);
  // The parameter block lives on the guest stack because the callee needs a guest address. Its
  // first word is the surface's start in embedded memory and the other three stay zero.
  rex::GuestStackFrame frame(ctx, base, 16);
  const uint32_t params = frame.Local();
  rex::FillGuest(base, params, 0, 16);
  SetWord(base, params, edram_base);
  const uint32_t header = slot + attachment_slot::kSurfaceHeader;
  rex::CallGuest(ctx, base, guest::kLayoutSetSurfaceHeader,
                 {width, height, rex::Load32(base, slot + attachment_slot::kSurfaceFormat), sample_mode, params, header, tiles});
  rex::CallGuest(ctx, base, guest::kLayoutSetSurfaceSampleMode, {header, sample_mode});
  // Marks the header as usable. FrameRender binds a slot only with this byte set, and
  // GlCreateFramebufferSurfaces tests the colour slot's byte before it lays out depth.
  SetByte(base, slot + attachment_slot::kSurfaceValid, 1);
}

// Lays out the colour surface, then the depth surface behind it. Colour comes first because depth
// takes both its size and its start from it; without a valid colour surface no depth surface is
// built. An unattached slot is left as it was.
void GlCreateFramebufferSurfaces(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = Arg(ctx, 1);
  const int32_t render_width = int32_t(Arg(ctx, 2)), render_height = int32_t(Arg(ctx, 3));
  const uint32_t colour = record + framebuffer_record::kColorSlot, depth = record + framebuffer_record::kDepthSlot;
  if (Byte(base, colour + attachment_slot::kAttached)) {
    // Rounds the requested size up to a multiple of 8 but never beyond the attachment: a request
    // of 100 gives 104 on a 128-wide texture and 100 on a 100-wide one. The 64-bit arithmetic
    // keeps the + 7 from overflowing near the largest int32_t.
    auto fit = [](uint32_t size, int32_t render) { return uint32_t(std::min(int64_t(size), (int64_t(render) + 7) & ~int64_t(7))); };
    SetWord(base, colour + attachment_slot::kRenderWidth, fit(rex::Load32(base, colour + attachment_slot::kWidth), render_width));
    SetWord(base, colour + attachment_slot::kRenderHeight, fit(rex::Load32(base, colour + attachment_slot::kHeight), render_height));
    rex::CallGuest(ctx, base, addr::kGlComputeTileRects, {record});
    BuildSurface(ctx, base, record, colour, 0, rex::Load32(base, record + framebuffer_record::kTileCount));
  }
  if (Byte(base, depth + attachment_slot::kAttached) && Byte(base, colour + attachment_slot::kSurfaceValid)) {
    // Depth follows the colour slot's render size, not its own texture's, because both surfaces
    // share one set of tile rectangles.
    SetWord(base, depth + attachment_slot::kRenderWidth, rex::Load32(base, colour + attachment_slot::kRenderWidth));
    SetWord(base, depth + attachment_slot::kRenderHeight, rex::Load32(base, colour + attachment_slot::kRenderHeight));
    // The depth surface starts where the colour surface ends.
    const uint32_t end = rex::Load32(base, colour + attachment_slot::kSurfaceHeader + guest::kD3DSurfaceEdramEndOffset);
    BuildSurface(ctx, base, record, depth, end / guest::kD3DEdramUnit, 0);
  }
}

// Hands out the lowest free records, with names one above the record index: if records 0 and 2 are
// taken, a request for two gives names 2 and 4. The output range is checked before any record is
// claimed.
void GlGenFramebuffers(PPCContext& ctx, uint8_t* base) {
  const int32_t n = int32_t(Arg(ctx, 0));
  const uint32_t names = Arg(ctx, 1), manager = addr::kGlFramebufferManager;
  if (n <= 0 || names == 0 || !rex::GuestRangeWritablePointer(base, names, 4 * uint32_t(n))) return;
  int32_t written = 0;
  for (uint32_t i = 0; i < framebuffer_manager::kRecordCount && written < n; ++i) {
    const uint32_t record = manager + framebuffer_manager::Record(i);
    if (rex::Load32(base, record + framebuffer_record::kFlags) & framebuffer_record::kAllocated) continue;
    // Zeroing before the flag is set gives a new framebuffer no attachments, valid surfaces or
    // options. The zero tile count also matters: GlFramebufferOptions reads it as untiled.
    ZeroRecord(base, record);
    SetWord(base, record + framebuffer_record::kFlags, framebuffer_record::kAllocated);
    SetWord(base, names + 4 * uint32_t(written++), i + 1);
  }
  if (written == n) return;
  // Too few free records: all or none. Every output becomes 0, so no caller uses a name it never got.
  for (int32_t k = 0; k < written; ++k) ZeroRecord(base, manager + framebuffer_manager::Record(rex::Load32(base, names + 4 * uint32_t(k)) - 1));
  // This has to follow the rollback above, which reads the names back to find the records it must
  // free.
  rex::FillGuest(base, names, 0, 4 * uint32_t(n));
}

// Frees the named records from the last name to the first. Name 0, names out of range and
// unallocated records are skipped, so a name listed twice is harmless the second time.
void GlDeleteFramebuffers(PPCContext& ctx, uint8_t* base) {
  const int32_t n = int32_t(Arg(ctx, 0));
  const uint32_t names = Arg(ctx, 1), manager = addr::kGlFramebufferManager;
  if (n <= 0 || names == 0 || !rex::GuestRangePointer(base, names, 4 * uint32_t(n))) return;
  for (int32_t k = n - 1; k >= 0; --k) {
    const uint32_t record = RecordOfName(manager, rex::Load32(base, names + 4 * uint32_t(k)));
    if (record == 0 || !(rex::Load32(base, record + framebuffer_record::kFlags) & framebuffer_record::kAllocated)) continue;
    // The bound framebuffer is finished and the default target restored before its record goes.
    if (rex::Load32(base, manager + framebuffer_manager::kBound) == record) {
      // Binding name 0 through FrameRender resolves the contents, restores the saved surfaces and
      // sets kBound to 0, so the manager keeps no pointer to the zeroed record.
      Bracketed(ctx, base, [&] { rex::CallGuest(ctx, base, addr::kFrameRender, {manager, kGlFramebuffer, 0}); });
    }
    ZeroRecord(base, record);
  }
}

// Writes the tile's left and top, then two zeros, straight into the constant storage the device
// hands back. A null result means there is nowhere to write, and the offset is left alone.
void SetTileOffset(PPCContext& ctx, uint8_t* base, uint32_t device, float left, float top) {
  const uint32_t registers = uint32_t(rex::CallGuest(ctx, base, guest::kGpuBeginShaderConstantF4,
                                                     {device, 1, kTileOffsetRegister, kTileOffsetRegisters}));
  if (registers == 0) return;
  rex::StoreF32(base, registers, left);
  rex::StoreF32(base, registers + 4, top);
  rex::StoreF32(base, registers + 8, 0.0f);
  rex::StoreF32(base, registers + 12, 0.0f);
}

// Drops the reference held in a saved-surface cell and empties the cell. FrameRender takes an
// empty cell as its cue to fetch the surface again on the next move away from the default target.
void ReleaseSaved(PPCContext& ctx, uint8_t* base, uint32_t cell) {
  if (const uint32_t surface = rex::Load32(base, cell)) rex::CallGuest(ctx, base, guest::kD3DResource_Release, {surface});
  SetWord(base, cell, 0);
}

// Without kInUse, GlResolveAttachment skips the slots and GlFramebufferOptions may change the
// record again.
void ClearInUse(uint8_t* base, uint32_t record) {
  SetByte(base, record + framebuffer_record::kColorSlot + attachment_slot::kInUse, 0);
  SetByte(base, record + framebuffer_record::kDepthSlot + attachment_slot::kInUse, 0);
}

// Switches the render target. Name 0 finishes the bound framebuffer and restores the default
// target; another framebuffer's name finishes the bound one first; the bound framebuffer's own
// name only sets its surfaces again, building them if needed. Any other target value is ignored.
void FrameRender(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0), target = Arg(ctx, 1), name = Arg(ctx, 2);
  if (target != kGlFramebuffer) return;
  const uint32_t device = ActiveDevice(base);
  const uint32_t bound = rex::Load32(base, manager + framebuffer_manager::kBound);
  if (name == 0) {
    if (bound == 0) return;
    // The resolve has to run while the surfaces are still bound and marked in use, since
    // GlResolveAttachment ignores a slot without kInUse. Hence ClearInUse and the restoring calls
    // come after it.
    rex::CallGuest(ctx, base, addr::kSceneRender, {manager, bound});
    ClearInUse(base, bound);
    rex::CallGuest(ctx, base, guest::kD3DBootBind, {device, 0, rex::Load32(base, manager + framebuffer_manager::kSavedColorSurface)});
    // The reference is released only after the device has been given the surface back, so the
    // surface cannot lose its last holder in between.
    ReleaseSaved(ctx, base, manager + framebuffer_manager::kSavedColorSurface);
    rex::CallGuest(ctx, base, guest::kD3DDevice_SetDepthStencilSurface, {device, rex::Load32(base, manager + framebuffer_manager::kSavedDepthSurface)});
    ReleaseSaved(ctx, base, manager + framebuffer_manager::kSavedDepthSurface);
    SetWord(base, manager + framebuffer_manager::kBound, 0);
    return;
  }
  const uint32_t record = RecordOfName(manager, name);
  // A name outside 1..64 leaves the current binding untouched.
  if (record == 0) return;
  if (bound == 0) {
    // The default surfaces are fetched only when leaving the default target. Going from one
    // framebuffer to another keeps the saved pair, and a filled cell is not fetched again, which
    // would add a second reference.
    if (rex::Load32(base, manager + framebuffer_manager::kSavedColorSurface) == 0) {
      SetWord(base, manager + framebuffer_manager::kSavedColorSurface, uint32_t(rex::CallGuest(ctx, base, guest::kD3DDevice_GetRenderTarget, {device, 0})));
    }
    if (rex::Load32(base, manager + framebuffer_manager::kSavedDepthSurface) == 0) {
      SetWord(base, manager + framebuffer_manager::kSavedDepthSurface,
              uint32_t(rex::CallGuest(ctx, base, guest::kD3DDevice_GetDepthStencilSurface, {device})));
    }
  } else if (bound != record) {
    // Each record's colour surface starts at 0 in embedded memory, so the old contents must reach
    // their textures before the next framebuffer draws over them.
    rex::CallGuest(ctx, base, addr::kSceneRender, {manager, bound});
    ClearInUse(base, bound);
  }
  const uint32_t colour = record + framebuffer_record::kColorSlot, depth = record + framebuffer_record::kDepthSlot;
  // Surfaces are built on demand. GlFramebufferTexture2D clears both valid bytes, so new
  // attachments take effect at the next bind, at the colour texture's full size. Surfaces already
  // laid out by GlFramebufferOptions are kept with the size chosen there.
  if (!Byte(base, colour + attachment_slot::kSurfaceValid) && !Byte(base, depth + attachment_slot::kSurfaceValid)) {
    rex::CallGuest(ctx, base, addr::kGlCreateFramebufferSurfaces,
                   {manager, record, rex::Load32(base, colour + attachment_slot::kWidth), rex::Load32(base, colour + attachment_slot::kHeight)});
  }
  // Returns the header address to bind, or 0 for a slot without a surface, and also marks the slot
  // in use, which the later resolve depends on.
  auto surface_of = [&](uint32_t slot) {
    if (!Byte(base, slot + attachment_slot::kSurfaceValid)) return 0u;
    SetByte(base, slot + attachment_slot::kInUse, 1);
    return slot + attachment_slot::kSurfaceHeader;
  };
  rex::CallGuest(ctx, base, guest::kD3DBootBind, {device, 0, surface_of(colour)});
  rex::CallGuest(ctx, base, guest::kD3DDevice_SetDepthStencilSurface, {device, surface_of(depth)});
  // A repeated bind stops here, so tiling already begun for this record is not begun twice.
  if (bound == record) return;
  SetWord(base, manager + framebuffer_manager::kBound, record);
  const uint32_t flags = rex::Load32(base, record + framebuffer_record::kFlags);
  if (!(flags & framebuffer_record::kTiled)) {
    // Puts the offset back to zero, as an earlier tiled framebuffer may have left its last tile's
    // corner there.
    SetTileOffset(ctx, base, device, 0.0f, 0.0f);
    return;
  }
  // SceneRender ends the tiling only if it finds this flag, which pairs each BeginTiling with one
  // EndTiling.
  SetWord(base, record + framebuffer_record::kFlags, flags | framebuffer_record::kTilingActive);
  // In suspend mode the device stays resumed from here until the tiling ends.
  if (rex::Load32(base, addr::kGlDeviceBlock + device_block::kSavedDevice) != 0) rex::CallGuest(ctx, base, addr::kGlResumeForCall);
  const uint32_t tiles = std::min(rex::Load32(base, record + framebuffer_record::kTileCount), framebuffer_record::kMaxTiles);
  const uint32_t clear = manager + framebuffer_manager::kPendingClear;
  rex::CallGuest(ctx, base, addr::kDeviceStateBitsSet, {addr::kGlDeviceBlock});
  // The depth is a float argument and travels in f1. It is loaded after the state-bits call
  // because a guest call may overwrite that register.
  ctx.f1 = rex::LoadF32(base, clear + pending_clear::kDepth);
  rex::CallGuest(ctx, base, guest::kD3DDevice_BeginTiling,
                 {device, 1, tiles, record + framebuffer_record::kTiles, clear + pending_clear::kRed, rex::Load32(base, clear + pending_clear::kStencil)});
  rex::CallGuest(ctx, base, addr::kDeviceStateBitsClear, {addr::kGlDeviceBlock});
  for (uint32_t i = 0; i < tiles; ++i) {
    // The predication mask has two bits per tile: 0x3 for tile 0, 0xC for tile 1, 0x30 for tile 2.
    // Recorded commands are replayed for each tile, so each offset write must be limited to its
    // own tile or the last one would win everywhere.
    rex::CallGuest(ctx, base, guest::kD3DDevice_SetPredication, {device, 3u << (2 * i)});
    SetTileOffset(ctx, base, device, float(int32_t(rex::Load32(base, Tile(record, i)))), float(int32_t(rex::Load32(base, Tile(record, i) + 4))));
  }
  // Mask 0 lifts the restriction, so the draws that follow go to all tiles.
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

// Copies one slot's surface into its attached texture, at the level and face chosen when it was
// attached. Nothing happens unless the surface is valid, in use and has a texture.
void GlResolveAttachment(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0), flags = Arg(ctx, 1), record = Arg(ctx, 2), slot = Arg(ctx, 3);
  const uint32_t texture_record = rex::Load32(base, slot + attachment_slot::kTexture);
  if (!Byte(base, slot + attachment_slot::kSurfaceValid) || !Byte(base, slot + attachment_slot::kInUse) || texture_record == 0) return;
  const uint32_t device = ActiveDevice(base), texture = rex::Load32(base, texture_record + texture_record::kMainTexture);
  const uint32_t level = rex::Load32(base, slot + attachment_slot::kLevel), face = rex::Load32(base, slot + attachment_slot::kFace);
  if (!(rex::Load32(base, record + framebuffer_record::kFlags) & framebuffer_record::kTiled)) {
    // Tile 0 covers the whole render area here, so one resolve without a destination point is
    // enough.
    Resolve(ctx, base, device, flags, Tile(record, 0), texture, 0, level, face, 0, 0.0f, 0);
    return;
  }
  const uint32_t clear = manager + framebuffer_manager::kPendingClear;
  const int32_t tiles = std::min(int32_t(rex::Load32(base, record + framebuffer_record::kTileCount)), int32_t(framebuffer_record::kMaxTiles));
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t point = frame.Local();
  for (int32_t i = 0; i < tiles; ++i) {
    const uint32_t tile = Tile(record, uint32_t(i));
    // The same masks as in FrameRender, so each resolve runs only in the pass that drew its tile.
    rex::CallGuest(ctx, base, guest::kD3DDevice_SetPredication, {device, 3u << (2 * i)});
    // The tile's left and top become the destination point, which puts each piece in its place in
    // the texture. With 720 rows in 3 tiles, tile 1 lands at (0, 256).
    SetWord(base, point, rex::Load32(base, tile));
    SetWord(base, point + 4, rex::Load32(base, tile + 4));
    // The last tile is not cleared.
    const uint32_t tile_flags = i == tiles - 1 ? flags & ~kResolveClears : flags;
    // Clearing during the resolve readies the embedded memory for the next tile. With flags 0x300
    // and 3 tiles, tiles 0 and 1 pass 0x300 and tile 2 passes 0. SceneRender's depth flags, 4 and
    // 0x14, hold no clear bits, so clears come only with the colour mask.
    Resolve(ctx, base, device, tile_flags, tile, texture, point, level, face, clear + pending_clear::kRed,
            rex::LoadF32(base, clear + pending_clear::kDepth), rex::Load32(base, clear + pending_clear::kStencil));
  }
  rex::CallGuest(ctx, base, guest::kD3DDevice_SetPredication, {device, 0});
}

// Finishes a framebuffer: depth resolve, colour resolve, then the end of tiling. Depth goes first
// because the colour resolve may carry clear bits. Both must come before EndTiling, as they are
// predicated per tile.
void SceneRender(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0), record = Arg(ctx, 1);
  const uint32_t flags = rex::Load32(base, record + framebuffer_record::kFlags);
  if (!(flags & framebuffer_record::kNoDepthResolve)) {
    const uint32_t depth_flags = rex::Load32(base, record + framebuffer_record::kSampleMode) ? kResolveDepthMultisampled : kResolveDepth;
    rex::CallGuest(ctx, base, addr::kGlResolveAttachment, {manager, depth_flags, record, record + framebuffer_record::kDepthSlot});
  }
  if (!(flags & framebuffer_record::kNoColorResolve)) {
    // The pending mask is taken and zeroed before use, so a requested clear is applied once and
    // not repeated by the next framebuffer. When colour resolves are turned off, the mask is left
    // as it is.
    const uint32_t mask = rex::Load32(base, manager + framebuffer_manager::kPendingClear + pending_clear::kMask);
    SetWord(base, manager + framebuffer_manager::kPendingClear + pending_clear::kMask, 0);
    rex::CallGuest(ctx, base, addr::kGlResolveAttachment, {manager, mask, record, record + framebuffer_record::kColorSlot});
  }
  if (rex::Load32(base, record + framebuffer_record::kFlags) & framebuffer_record::kTilingActive) {
    SetWord(base, record + framebuffer_record::kFlags, rex::Load32(base, record + framebuffer_record::kFlags) & ~framebuffer_record::kTilingActive);
    rex::CallGuest(ctx, base, addr::kDeviceStateBitsSet, {addr::kGlDeviceBlock});
    rex::CallGuest(ctx, base, guest::kD3DDevice_EndTiling, {ActiveDevice(base), 0, 0, 0, 0, 0, 0, 0});
    rex::CallGuest(ctx, base, addr::kDeviceStateBitsClear, {addr::kGlDeviceBlock});
    // Counterpart of the resume in FrameRender: in suspend mode the device was kept resumed while
    // tiling ran and is suspended again here.
    if (rex::Load32(base, addr::kGlDeviceBlock + device_block::kSavedDevice) != 0) {
      rex::CallGuest(ctx, base, addr::kGlSuspendAfterCall);
    }
  }
}

void GlBindFramebuffer(PPCContext& ctx, uint8_t* base) {
  const uint32_t target = Arg(ctx, 0), name = Arg(ctx, 1);
  Bracketed(ctx, base, [&] { rex::CallGuest(ctx, base, addr::kFrameRender, {addr::kGlFramebufferManager, target, name}); });
}

// Attaches a texture level to the bound framebuffer, or detaches with name 0. The checks come
// before any write, so a rejected call leaves the slot unchanged.
void GlFramebufferTexture2D(PPCContext& ctx, uint8_t* base) {
  const uint32_t target = Arg(ctx, 0), attachment = Arg(ctx, 1), texture_target = Arg(ctx, 2), name = Arg(ctx, 3),
                 level = Arg(ctx, 4);
  const uint32_t record = rex::Load32(base, addr::kGlFramebufferManager + framebuffer_manager::kBound);
  if (target != kGlFramebuffer || record == 0) return;
  uint32_t texture = 0;
  if (name != 0) {
    // Names and levels outside the texture manager's tables attach nothing.
    if (name > texture_manager::kRecordCount || level >= texture_record::kLevels) return;
    texture = addr::kGlTextureManager + texture_manager::Record(name - 1);
    // The texture must be in use and have its main texture, because GlResolveAttachment later
    // hands that texture to the device.
    if (!(rex::Load32(base, texture + texture_record::kFlags) & texture_record::kInUse) || rex::Load32(base, texture + texture_record::kMainTexture) == 0) return;
  }
  uint32_t slot;
  // All sixteen colour attachment points share the one colour slot, and depth and stencil share
  // the other, so the latest attachment to a slot replaces the one before.
  if (attachment >= kGlColorAttachment0 && attachment <= kGlColorAttachment15) {
    slot = record + framebuffer_record::kColorSlot;
  } else if (attachment == kGlDepthAttachment || attachment == kGlStencilAttachment) {
    slot = record + framebuffer_record::kDepthSlot;
  } else {
    return;
  }
  if (name == 0) {
    // Detaching leaves the other fields in place. The valid bytes cleared at the end keep
    // GlResolveAttachment from using the old texture.
    SetByte(base, slot + attachment_slot::kAttached, 0);
  } else {
    SetByte(base, slot + attachment_slot::kAttached, 1);
    SetWord(base, slot + attachment_slot::kWidth, rex::Load32(base, texture + texture_record::kLevelWidths + 4 * level));
    SetWord(base, slot + attachment_slot::kHeight, rex::Load32(base, texture + texture_record::kLevelHeights + 4 * level));
    SetWord(base, slot + attachment_slot::kLevel, level);
    // The format starts without the alternate choice; GlFramebufferOptions works it out again from
    // the record's flag.
    SetWord(base, slot + attachment_slot::kSurfaceFormat, RenderTargetFormat(rex::Load32(base, texture + texture_record::kFormatWord), false));
    // Cube faces are stored as an index from the first face; any other texture target gives face
    // 0.
    const bool face = texture_target >= texture_target::kCubeFaceFirst && texture_target <= texture_target::kCubeFaceLast;
    SetWord(base, slot + attachment_slot::kFace, face ? texture_target - texture_target::kCubeFaceFirst : 0);
    SetWord(base, slot + attachment_slot::kTexture, texture);
    SetWord(base, slot + attachment_slot::kRenderWidth, 0);
    SetWord(base, slot + attachment_slot::kRenderHeight, 0);
  }
  // Both surfaces are dropped even if one slot changed, since the depth surface's size and start
  // come from the colour surface.
  SetByte(base, record + framebuffer_record::kColorSlot + attachment_slot::kSurfaceValid, 0);
  SetByte(base, record + framebuffer_record::kDepthSlot + attachment_slot::kSurfaceValid, 0);
}

// Reports complete whatever is attached, without looking at the bound record.
void GlCheckFramebufferStatus(PPCContext& ctx, uint8_t*) { ctx.r3 = kGlFramebufferComplete; }

// Sets a framebuffer's formats, sample mode, resolves and tiling from option bits, then rebuilds
// its surfaces. It does nothing while either slot is in use, as the device may be drawing through
// those headers.
void GlFramebufferOptions(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = addr::kGlFramebufferManager;
  const uint32_t record = RecordOfName(manager, Arg(ctx, 0));
  int32_t render_width = int32_t(Arg(ctx, 1)), render_height = int32_t(Arg(ctx, 2));
  const uint32_t options = Arg(ctx, 3);
  const uint32_t colour = record + framebuffer_record::kColorSlot, depth = record + framebuffer_record::kDepthSlot;
  if (record == 0 || Byte(base, colour + attachment_slot::kInUse) || Byte(base, depth + attachment_slot::kInUse)) return;
  uint32_t flags = rex::Load32(base, record + framebuffer_record::kFlags);
  // In each group of option bits the first match wins, and with none set the record keeps its
  // setting: 0x3 acts as 0x1, and 0 changes nothing here.
  if (options & 0x1) {
    flags &= ~framebuffer_record::kAlternateFormat;
  } else if (options & 0x2) {
    flags |= framebuffer_record::kAlternateFormat;
  }
  // Sample mode 0, 1 or 2. Any nonzero mode makes SceneRender use the multisampled depth flags.
  if (options & 0x4) {
    SetWord(base, record + framebuffer_record::kSampleMode, 0);
  } else if (options & 0x8) {
    SetWord(base, record + framebuffer_record::kSampleMode, 1);
  } else if (options & 0x10) {
    SetWord(base, record + framebuffer_record::kSampleMode, 2);
  }
  if (options & 0x20) {
    flags &= ~framebuffer_record::kNoColorResolve;
  } else if (options & 0x80) {
    flags |= framebuffer_record::kNoColorResolve;
  }
  if (options & 0x40) {
    flags &= ~framebuffer_record::kNoDepthResolve;
  } else if (options & 0x100) {
    flags |= framebuffer_record::kNoDepthResolve;
  }
  // The alternate flag may just have changed, so the surface formats are derived again from the
  // textures. Unattached slots are skipped because their texture word may be 0 or out of date.
  for (const uint32_t slot : {colour, depth}) {
    if (!Byte(base, slot + attachment_slot::kAttached)) continue;
    const uint32_t texture = rex::Load32(base, slot + attachment_slot::kTexture);
    SetWord(base, slot + attachment_slot::kSurfaceFormat,
            RenderTargetFormat(rex::Load32(base, texture + texture_record::kFormatWord), (flags & framebuffer_record::kAlternateFormat) != 0));
  }
  // Bits 16 to 19 hold the tile count: 1 means untiled, 2 to 15 ask for that many tiles, and 0
  // keeps the stored count, or means untiled if none is stored. For example, 0x30400 asks for
  // three tiles laid out as columns.
  const uint32_t mode = (options >> 16) & 0xF;
  if (mode == 1 || (mode == 0 && int32_t(rex::Load32(base, record + framebuffer_record::kTileCount)) <= 0)) {
    SetWord(base, record + framebuffer_record::kTileCount, 1);
    flags &= ~(framebuffer_record::kTiled | framebuffer_record::kColumnTiles);
  } else {
    if (mode != 0) SetWord(base, record + framebuffer_record::kTileCount, mode);
    flags |= framebuffer_record::kTiled;
    if (options & 0x200) {
      flags &= ~framebuffer_record::kColumnTiles;
    } else if (options & 0x400) {
      flags |= framebuffer_record::kColumnTiles;
    }
  }
  // The flags must be stored before the surfaces are built, because GlComputeTileRects reads the
  // tiling bits from the record.
  SetWord(base, record + framebuffer_record::kFlags, flags);
  // A width or height of zero or less stands for the colour attachment's full size.
  if (render_width <= 0) render_width = int32_t(rex::Load32(base, colour + attachment_slot::kWidth));
  if (render_height <= 0) render_height = int32_t(rex::Load32(base, colour + attachment_slot::kHeight));
  // Building now marks the surfaces valid, so the next bind uses this render size instead of
  // building them at full size.
  rex::CallGuest(ctx, base, addr::kGlCreateFramebufferSurfaces,
                 {manager, record, uint32_t(render_width), uint32_t(render_height)});
}

}  // namespace

// The functions above call one another through these same addresses, for example FrameRender
// calling addr::kSceneRender. A change to a function's argument order must therefore be matched at
// each CallGuest that names its address.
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
