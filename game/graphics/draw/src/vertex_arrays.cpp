// Client vertex arrays and the non-indexed draw: one array record per attribute slot, bound to its
// Direct3D stream at pointer time when a buffer object holds it, otherwise copied into the current
// transient vertex ring at draw time and drawn through one of the device block's prebuilt vertex
// declarations.

#include <algorithm>
#include <bit>
#include <cstring>

#include "draw_internal.h"
#include "game/graphics/addresses.h"
#include "game/graphics/device_layout.h"
#include "game/graphics/draw_layout.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"

namespace game::graphics {
namespace {

using draw::ActiveDevice;
using draw::Arg;
using rex::Load32;
using rex::Load8;
using rex::Store32;
using rex::Store8;

constexpr uint32_t kGlVertexArray = 0x8074, kGlNormalArray = 0x8075, kGlColorArray = 0x8076;
constexpr uint32_t kGlTextureCoordArray = 0x8078, kGlPrimitiveRestart = 0x8558;
constexpr uint32_t kGlTexture0 = 0x84C0;
constexpr uint32_t kGlUnsignedByte = 0x1401, kGlFloat = 0x1406;
constexpr uint32_t kPrimitiveRestartBit = 1u << 31;

// Bytes per component of the types a pointer call takes; 0 for the others.
uint32_t TypeBytes(uint32_t type) {
  switch (type) {
    case 0x1400: case 0x1401: return 1;            // byte, unsigned byte
    case 0x1402: case 0x140B: case 0x140C: return 2;  // short, half float, fixed (2 bytes as well)
    case 0x1406: case 0x6020: return 4;            // float, the layer's own 4-byte type
    default: return 0;
  }
}

constexpr uint32_t FetchMask(uint32_t stream) { return 1u << (stream / 3); }

uint32_t BoundArrayBuffer(const uint8_t* base) {
  return draw::BoundBufferRecord(base, addr::kGlBufferManager, draw::kGlArrayBuffer);
}

// (state, size, type, stride, pointer, slot). A slot past the sixteen records is ignored.
void GlArrayPointerImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0), size = Arg(ctx, 1), type = Arg(ctx, 2), pointer = Arg(ctx, 4), slot = Arg(ctx, 5);
  uint32_t stride = Arg(ctx, 3);
  const uint32_t bytes = TypeBytes(type);
  if (bytes == 0 || slot >= vertex_array_state::kSlots) return;
  const uint32_t element = size * bytes;
  if (stride == 0) stride = element;
  const uint32_t r = state + vertex_array_state::Record(slot);
  Store32(base, r + array_record::kStride, stride);
  Store32(base, r + array_record::kSize, size);
  Store32(base, r + array_record::kType, type);
  Store32(base, r + array_record::kPointer, pointer);
  const uint32_t buffer = BoundArrayBuffer(base);
  Store8(base, r + array_record::kInBuffer, buffer != 0);
  if (buffer == 0) return;
  // Interleaved data binds only slots 0 and 1; the pointer is never an offset into the buffer.
  if (stride > element && slot > 1) return;
  rex::CallGuest(
      ctx, base, guest::kD3DDevice_SetStreamSource,
      {ActiveDevice(base), slot, Load32(base, buffer + buffer_record::kVertexBuffer), 0, stride, FetchMask(slot)});
}

// (state, slot, enable): disabling clears the slot's stream.
void GlArrayEnableImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0), slot = Arg(ctx, 1), enable = Arg(ctx, 2);
  if (slot >= vertex_array_state::kSlots) return;
  Store8(base, state + vertex_array_state::Record(slot) + array_record::kEnabled, uint8_t(enable));
  if (enable == 0)
    rex::CallGuest(ctx, base, guest::kD3DDevice_SetStreamSource, {ActiveDevice(base), slot, 0, 0, 0, FetchMask(slot)});
}

// The slot of the client active unit's texture coordinates, or kSlots for a unit past the eight.
uint32_t TexCoordSlot(const uint8_t* base, uint32_t state) {
  const uint32_t unit = Load32(base, state + vertex_array_state::kClientActiveUnit);
  return unit < vertex_array_state::kClientUnits ? vertex_array_state::kTexCoordSlot + unit : vertex_array_state::kSlots;
}

// (state, array, enable).
void GlClientStateImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0), array = Arg(ctx, 1), enable = Arg(ctx, 2);
  uint32_t slot = vertex_array_state::kSlots;
  switch (array) {
    case kGlVertexArray: slot = vertex_array_state::kPositionSlot; break;
    case kGlNormalArray: slot = vertex_array_state::kNormalSlot; break;
    case kGlColorArray: slot = vertex_array_state::kColorSlot; break;
    case kGlTextureCoordArray: {
      const uint32_t tex = TexCoordSlot(base, state);
      if (tex < vertex_array_state::kSlots) rex::CallGuest(ctx, base, addr::kGlArrayEnableImpl, {state, tex, enable});
      return;
    }
    case kGlPrimitiveRestart: {
      const uint32_t word = Load32(base, state + vertex_array_state::kPrimitiveRestart) & ~kPrimitiveRestartBit;
      Store32(base, state + vertex_array_state::kPrimitiveRestart, word | (enable ? kPrimitiveRestartBit : 0));
      rex::CallGuest(ctx, base, guest::kD3DSetPrimitiveResetEnable, {ActiveDevice(base), enable ? 1u : 0u});
      return;
    }
    default: return;
  }
  Store8(base, state + vertex_array_state::Record(slot) + array_record::kEnabled, uint8_t(enable));
  if (enable == 0)
    rex::CallGuest(ctx, base, guest::kD3DDevice_SetStreamSource, {ActiveDevice(base), slot, 0, 0, 0, FetchMask(slot)});
}

void GlClientActiveTextureImpl(PPCContext& ctx, uint8_t* base) {
  Store32(base, Arg(ctx, 0) + vertex_array_state::kClientActiveUnit, Arg(ctx, 1) - kGlTexture0);
}

// The Direct3D primitive type of a GL mode and vertex count.
uint32_t PrimitiveFor(uint32_t mode, uint32_t count) {
  constexpr uint32_t kPointList = 1, kLineList = 2, kLineStrip = 3, kTriangleList = 4, kTriangleFan = 5,
                     kTriangleStrip = 6, kQuadList = 13;
  constexpr uint32_t kTypes[] = {kPointList,     kLineList,    kTriangleList, kLineStrip,   kTriangleList,
                                 kTriangleStrip, kTriangleFan, kQuadList,     kTriangleList};
  if (mode < std::size(kTypes)) return kTypes[mode];
  constexpr uint32_t kPolygon = 9;
  return mode == kPolygon && count == 4 ? kQuadList : kTriangleList;
}

// (mode, count) -> the Direct3D primitive type.
void GlPrimitiveToD3D(PPCContext& ctx, uint8_t*) { ctx.r3 = PrimitiveFor(Arg(ctx, 0), Arg(ctx, 1)); }

// (state, 16 ring offsets): every client array's stream, on the current ring's buffer.
void GlBindClientArrayStreams(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0), offsets = Arg(ctx, 1);
  const uint32_t index = Load32(base, addr::kGlDeviceBlock + device_block::kRingIndex);
  if (index >= device_block::kRingCount) return;
  const uint32_t ring = Load32(base, addr::kGlDeviceBlock + device_block::kVertexRings + index * transient_ring::kSize +
                                         transient_ring::kBuffer);
  for (uint32_t slot = 0; slot < vertex_array_state::kSlots; ++slot) {
    const uint32_t r = state + vertex_array_state::Record(slot);
    if (Load8(base, r + array_record::kEnabled) == 0 || Load8(base, r + array_record::kInBuffer) != 0) continue;
    rex::CallGuest(ctx, base, guest::kD3DDevice_SetStreamSource,
                   {ActiveDevice(base), slot, ring, Load32(base, offsets + 4 * slot), Load32(base, r + array_record::kStride),
                    FetchMask(slot)});
  }
}

// The prebuilt declaration in `column` (see DeclarationFor), in row 1 when slot 3 holds byte colours.
uint32_t DeclarationAt(const uint8_t* base, uint32_t state, uint32_t column) {
  const uint32_t colour = state + vertex_array_state::Record(vertex_array_state::kColorSlot);
  const uint32_t row = Load8(base, colour + array_record::kEnabled) != 0 && Load32(base, colour + array_record::kType) == kGlUnsignedByte;
  return Load32(base, addr::kGlDeviceBlock + device_block::kDeclarations +
                          4 * (row * device_block::kDeclarationColumns + column));
}

// The slots of `state` whose records are enabled, and those of them that no buffer object holds
// (the client arrays a draw copies), one bit per slot.
struct EnabledArrays {
  uint32_t enabled = 0, client = 0;
};
template <typename ByteAt>
EnabledArrays ScanRecords(ByteAt byte_at) {
  EnabledArrays a;
  for (uint32_t slot = 0; slot < vertex_array_state::kSlots; ++slot) {
    const uint32_t r = vertex_array_state::Record(slot);
    if (byte_at(r + array_record::kEnabled) == 0) continue;
    a.enabled |= 1u << slot;
    if (byte_at(r + array_record::kInBuffer) == 0) a.client |= 1u << slot;
  }
  return a;
}
EnabledArrays ScanRecords(const uint8_t* base, uint32_t state) {
  // The records are read through one host pointer when they all lie on one side of the high window's
  // start and do not wrap; otherwise each byte is translated on its own.
  constexpr uint32_t kSpan = vertex_array_state::kPrimitiveRestart;
  const bool one_side =
      state >= rex::kHighWindowBase ? state <= 0xFFFFFFFFu - kSpan : state <= rex::kHighWindowBase - kSpan;
  if (one_side) {
    const uint8_t* records = rex::HostPtr(base, state);
    return ScanRecords([records](uint32_t offset) { return records[offset]; });
  }
  return ScanRecords([base, state](uint32_t offset) { return Load8(base, state + offset); });
}

// Every client array of `state` copied into the ring (its extent stride x (first + count)) and its
// stream bound. False, with nothing bound, when one of them could not be copied (the ring is full,
// the extent does not fit 32 bits, or the array is not readable guest memory), so that the draw never
// goes out on the streams of an earlier draw.
// With `declaration`, also the prebuilt declaration for `state` (as DeclarationFor), from the same walk
// over the records.
// Kept out of line so that the draw around it makes its own device calls inline.
[[gnu::noinline]] bool CopyClientArrays(PPCContext& ctx, uint8_t* base, uint32_t device, uint32_t state,
                                        uint32_t first, uint32_t count, uint32_t* declaration = nullptr) {
  const uint32_t index = Load32(base, addr::kGlDeviceBlock + device_block::kRingIndex);
  const uint32_t ring = addr::kGlDeviceBlock + device_block::kVertexRings +
                        (index < device_block::kRingCount ? index : 0) * transient_ring::kSize;
  const uint32_t ring_base = Load32(base, ring + transient_ring::kBase);
  const uint32_t ring_capacity = Load32(base, addr::kGlDeviceBlock + device_block::kVertexRingCapacity);
  const EnabledArrays arrays = ScanRecords(base, state);
  struct Array {
    uint32_t slot, stride, source, offset;
    uint64_t extent;
  };
  Array copied[vertex_array_state::kSlots];
  uint32_t n = 0;
  // One check of the short span that holds every array stands for the check of each (every page of
  // it readable means every page of each); when it fails, each array is checked on its own.
  uint64_t low = ~0ull, high = 0;
  for (uint32_t left = arrays.client; left != 0; left &= left - 1, ++n) {
    const uint32_t slot = uint32_t(std::countr_zero(left));
    const uint32_t r = state + vertex_array_state::Record(slot);
    Array& a = copied[n];
    a = {slot, Load32(base, r + array_record::kStride), Load32(base, r + array_record::kPointer), 0, 0};
    a.extent = uint64_t(a.stride) * (uint64_t(first) + count);
    if (a.extent == 0) continue;
    low = std::min<uint64_t>(low, a.source);
    high = std::max<uint64_t>(high, a.source + a.extent);
  }
  constexpr uint64_t kSpanChecked = 0x10000;
  const bool all_readable = high > low && high - low <= kSpanChecked && high <= 0x100000000ull &&
                            rex::GuestRangeAccessible(uint32_t(low), uint32_t(high - low));
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t slot = copied[i].slot, stride = copied[i].stride, source = copied[i].source;
    const uint64_t extent = copied[i].extent;
    if (extent > 0xFFFFFFFFull) {
      draw::LogOnce(base, addr::kGlClientDataNoted,
                    "GL-style layer: a draw from client arrays skipped: slot {} would read {} bytes ({} x ({} + {}))",
                    slot, extent, stride, first, count);
      return false;
    }
    const uint32_t bytes = uint32_t(extent);
    uint32_t& offset = copied[i].offset;
    const uint32_t space = TransientVertexAlloc(base, bytes, &offset);
    if (space == 0) {
      draw::LogOnce(base, addr::kGlRingFullNoted,
                    "GL-style layer: a draw from client arrays skipped: the transient vertex ring is full");
      return false;
    }
    // The space lies inside the ring the device made (checked against its bounds, without a page
    // walk); the array is the game's memory and is checked as any input.
    const uint8_t* from = bytes == 0      ? nullptr
                          : all_readable ? rex::HostPtr(base, source)
                                         : rex::GuestRangePointer(base, source, bytes);
    const bool inside = ring_base != 0 && space >= ring_base && uint64_t(space - ring_base) + bytes <= ring_capacity;
    if (bytes != 0 && (from == nullptr || !inside)) {
      draw::LogOnce(base, addr::kGlClientDataNoted,
                    "GL-style layer: a draw from client arrays skipped: slot {} reads {} bytes at {:08X}, which "
                    "are not readable",
                    slot, bytes, source);
      return false;
    }
    if (bytes != 0) std::memmove(rex::HostPtr(base, space), from, bytes);
    rex::CallGuest(ctx, base, guest::kD3DDevice_InvalidateGpuCache, {device, space, bytes, 0});
  }
  // The same streams GlBindClientArrayStreams binds, without walking the records again.
  if (n != 0 && index < device_block::kRingCount) {
    const uint32_t buffer = Load32(base, ring + transient_ring::kBuffer);
    for (uint32_t i = 0; i < n; ++i) {
      rex::CallGuest(ctx, base, guest::kD3DDevice_SetStreamSource,
                     {device, copied[i].slot, buffer, copied[i].offset, copied[i].stride, FetchMask(copied[i].slot)});
    }
  }
  // Column 1 + the highest enabled texture-coordinate slot's set, 0 without one.
  if (declaration != nullptr) {
    *declaration = DeclarationAt(base, state, uint32_t(std::bit_width(arrays.enabled >> vertex_array_state::kTexCoordSlot)));
  }
  return true;
}

// (state, first, count) -> 1 when the draw may go out (see CopyClientArrays).
void GlCopyClientArrays(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = CopyClientArrays(ctx, base, ActiveDevice(base), Arg(ctx, 0), Arg(ctx, 1), Arg(ctx, 2)) ? 1 : 0;
}

// The prebuilt declaration for `state`: row 1 for byte colours in slot 3, column 1 + the highest
// enabled texture-coordinate slot's set (0 without one).
uint32_t DeclarationFor(const uint8_t* base, uint32_t state) {
  uint32_t column = 0;
  for (uint32_t slot = vertex_array_state::kTexCoordSlot; slot < vertex_array_state::kSlots; ++slot) {
    if (Load8(base, state + vertex_array_state::Record(slot) + array_record::kEnabled) != 0) column = 1 + slot - vertex_array_state::kTexCoordSlot;
  }
  return DeclarationAt(base, state, column);
}

// (state) -> the prebuilt declaration.
void GlSelectVertexDeclaration(PPCContext& ctx, uint8_t* base) { ctx.r3 = DeclarationFor(base, Arg(ctx, 0)); }

// A draw is the layer's hottest path: its device calls are made inline (the copy stays out of line).
[[gnu::flatten]] void DrawArrays(PPCContext& ctx, uint8_t* base, uint32_t state, uint32_t mode, uint32_t first,
                                 uint32_t count) {
  if (int32_t(count) <= 0) return;
  const uint32_t device = ActiveDevice(base);
  const uint32_t primitive = PrimitiveFor(mode, count);
  if (BoundArrayBuffer(base) != 0) {
    rex::CallGuest(ctx, base, guest::kD3DDevice_DrawVertices, {device, primitive, first, count});
    return;
  }
  uint32_t declaration = 0;
  if (!CopyClientArrays(ctx, base, device, state, first, count, &declaration)) return;
  rex::CallGuest(ctx, base, guest::kD3DDevice_SetVertexDeclaration, {device, declaration});
  rex::CallGuest(ctx, base, guest::kD3DDevice_DrawVertices, {device, primitive, first, count});
  rex::CallGuest(ctx, base, guest::kD3DDevice_SetVertexDeclaration, {device, 0});
}

// (state, mode, first, count).
void GlDrawArraysImpl(PPCContext& ctx, uint8_t* base) { DrawArrays(ctx, base, Arg(ctx, 0), Arg(ctx, 1), Arg(ctx, 2), Arg(ctx, 3)); }

// (state): every record disabled, 4 floats, stride 16 (through the pointer call, which also binds a
// buffer bound at this moment), and every stream cleared.
void GlArrayStateDefaults(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0);
  constexpr uint32_t kDefaultSize = 4;
  rex::FillGuest(base, state + vertex_array_state::kClientActiveUnit, 0, vertex_array_state::kPrimitiveRestart - vertex_array_state::kClientActiveUnit);
  for (uint32_t slot = 0; slot < vertex_array_state::kSlots; ++slot) {
    Store32(base, state + vertex_array_state::Record(slot) + array_record::kSize, kDefaultSize);
    Store32(base, state + vertex_array_state::Record(slot) + array_record::kType, kGlFloat);
  }
  rex::CallGuest(ctx, base, addr::kGlClientActiveTextureImpl,
                 {state, kGlTexture0 + Load32(base, state + vertex_array_state::kClientActiveUnit)});
  for (uint32_t slot = 0; slot < vertex_array_state::kSlots; ++slot) {
    const uint32_t r = state + vertex_array_state::Record(slot);
    rex::CallGuest(ctx, base, addr::kGlArrayPointerImpl,
                   {state, Load32(base, r + array_record::kSize), Load32(base, r + array_record::kType), Load32(base, r + array_record::kStride),
                    Load32(base, r + array_record::kPointer), slot});
    rex::CallGuest(ctx, base, addr::kGlArrayEnableImpl, {state, slot, 0});
  }
}

// ---- public entry points: the single array state, inside the call bracket ----

template <uint32_t Slot>
void PointerOnSlot(PPCContext& ctx, uint8_t* base) {
  const uint32_t size = Arg(ctx, 0), type = Arg(ctx, 1), stride = Arg(ctx, 2), pointer = Arg(ctx, 3);
  draw::Bracketed(ctx, base, [&] {
    rex::CallGuest(ctx, base, addr::kGlArrayPointerImpl, {addr::kGlVertexArrayState, size, type, stride, pointer, Slot});
  });
}
void GlVertexPointer(PPCContext& ctx, uint8_t* base) { PointerOnSlot<vertex_array_state::kPositionSlot>(ctx, base); }
void GlColorPointer(PPCContext& ctx, uint8_t* base) { PointerOnSlot<vertex_array_state::kColorSlot>(ctx, base); }

void GlTexCoordPointer(PPCContext& ctx, uint8_t* base) {
  const uint32_t size = Arg(ctx, 0), type = Arg(ctx, 1), stride = Arg(ctx, 2), pointer = Arg(ctx, 3);
  draw::Bracketed(ctx, base, [&] {
    const uint32_t slot = TexCoordSlot(base, addr::kGlVertexArrayState);
    if (slot >= vertex_array_state::kSlots) return;
    rex::CallGuest(ctx, base, addr::kGlArrayPointerImpl, {addr::kGlVertexArrayState, size, type, stride, pointer, slot});
  });
}

// (index, size, type, normalized, stride, pointer): the normalized flag is not used.
void GlVertexAttribPointer(PPCContext& ctx, uint8_t* base) {
  const uint32_t index = Arg(ctx, 0), size = Arg(ctx, 1), type = Arg(ctx, 2), stride = Arg(ctx, 4), pointer = Arg(ctx, 5);
  draw::Bracketed(ctx, base, [&] {
    rex::CallGuest(ctx, base, addr::kGlArrayPointerImpl, {addr::kGlVertexArrayState, size, type, stride, pointer, index});
  });
}

template <uint32_t Enable>
void ClientState(PPCContext& ctx, uint8_t* base) {
  const uint32_t array = Arg(ctx, 0);
  draw::Bracketed(ctx, base, [&] {
    rex::CallGuest(ctx, base, addr::kGlClientStateImpl, {addr::kGlVertexArrayState, array, Enable});
  });
}
void GlEnableClientState(PPCContext& ctx, uint8_t* base) { ClientState<1>(ctx, base); }
void GlDisableClientState(PPCContext& ctx, uint8_t* base) { ClientState<0>(ctx, base); }

void GlEnableVertexAttribArray(PPCContext& ctx, uint8_t* base) {
  const uint32_t index = Arg(ctx, 0);
  draw::Bracketed(ctx, base, [&] {
    rex::CallGuest(ctx, base, addr::kGlArrayEnableImpl, {addr::kGlVertexArrayState, index, 1});
  });
}

void GlClientActiveTexture(PPCContext& ctx, uint8_t* base) {
  Store32(base, addr::kGlVertexArrayState + vertex_array_state::kClientActiveUnit, Arg(ctx, 0) - kGlTexture0);
}

void GlDrawArrays(PPCContext& ctx, uint8_t* base) {
  const uint32_t mode = Arg(ctx, 0), first = Arg(ctx, 1), count = Arg(ctx, 2);
  draw::Bracketed(ctx, base, [&] {
    DrawArrays(ctx, base, addr::kGlVertexArrayState, mode, first, count);
  });
}

}  // namespace

REX_GUEST_FUNCTION(addr::kGlArrayPointerImpl, GlArrayPointerImpl)
REX_GUEST_FUNCTION(addr::kGlArrayEnableImpl, GlArrayEnableImpl)
REX_GUEST_FUNCTION(addr::kGlClientStateImpl, GlClientStateImpl)
REX_GUEST_FUNCTION(addr::kGlClientActiveTextureImpl, GlClientActiveTextureImpl)
// The draw (GlDrawArrays into GlDrawArraysImpl) calls the primitive mapping, the copy, the stream
// binding and the declaration choice directly: nothing replaces them at their addresses, and a draw
// is the layer's hottest path.
REX_GUEST_FUNCTION(addr::kGlPrimitiveToD3D, GlPrimitiveToD3D)
REX_GUEST_FUNCTION(addr::kGlBindClientArrayStreams, GlBindClientArrayStreams)
REX_GUEST_FUNCTION(addr::kGlCopyClientArrays, GlCopyClientArrays)
REX_GUEST_FUNCTION(addr::kGlSelectVertexDeclaration, GlSelectVertexDeclaration)
REX_GUEST_FUNCTION(addr::kGlDrawArraysImpl, GlDrawArraysImpl)
REX_GUEST_FUNCTION(addr::kGlArrayStateDefaults, GlArrayStateDefaults)
REX_GUEST_FUNCTION(addr::kGlVertexPointer, GlVertexPointer)
REX_GUEST_FUNCTION(addr::kGlColorPointer, GlColorPointer)
REX_GUEST_FUNCTION(addr::kGlTexCoordPointer, GlTexCoordPointer)
REX_GUEST_FUNCTION(addr::kGlVertexAttribPointer, GlVertexAttribPointer)
REX_GUEST_FUNCTION(addr::kGlEnableClientState, GlEnableClientState)
REX_GUEST_FUNCTION(addr::kGlDisableClientState, GlDisableClientState)
REX_GUEST_FUNCTION(addr::kGlEnableVertexAttribArray, GlEnableVertexAttribArray)
REX_GUEST_FUNCTION(addr::kGlClientActiveTexture, GlClientActiveTexture)
REX_GUEST_FUNCTION(addr::kGlDrawArrays, GlDrawArrays)

}  // namespace game::graphics
