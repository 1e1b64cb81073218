// The render device's memories as the emulated program writes them: the command list in the shared
// memory, the parameter and attribute areas, the texture memory of 4-bit texels and the lookup table.
//
// The list never grows past the 128 KB shared memory and always starts from its fixed place. Area
// accesses stay inside their area; a 1-byte attribute write stores the byte written.
#include "game/machine/addresses.h"
#include "game/machine/machine_layout.h"
#include "machine_internal.h"
#include "rex/dispatcher.h"

namespace game::machine {
namespace {

using namespace render;

constexpr uint32_t R = addr::kRenderDeviceState;
constexpr uint32_t kBit31 = 0x80000000u;            // a register value's flag; the list-disable bit
constexpr uint32_t kRegisterValueBits = 0x800FFFFF;  // what a flagged register value adds to its word

void MarkDirty(uint8_t* base, uint32_t flag) { rex::Store8(base, R + flag, 1); }

void AppendListWord(uint8_t* base, uint32_t word) {
  const uint32_t pointer = rex::Load32(base, R + kListWritePointer);
  if (pointer > kSharedMemorySize - 4) return;
  rex::Store32(base, addr::kMachineSharedMemory + pointer, word);
  rex::Store32(base, R + kListWritePointer, pointer + 4);
}

// (emulated address, source word).
void RenderListWrite(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = uint32_t(ctx.r3), w = rex::Load32(base, uint32_t(ctx.r4));
  if (a == kListStartAddress) {
    rex::Store32(base, R + kListStart, w & 0x7FFFC);
    rex::Store32(base, R + kListWritePointer, w & 0x7FFFC);
  } else if (a == kListPointerAddress) {
    // The write pointer moves only with the list start.
  } else if (a == kListEndAddress) {
    rex::Store32(base, R + kListEnd, w & 0x7FFFC);
  } else if (a < kListDataAddress) {
    // A register write: address bits 12-14 into bits 20-22, bits 4-11 into bits 23-30, and with the
    // value's bit 31 set its bit 31 and low 20 bits.
    uint32_t word = ((a & 0x7000) | ((a << 11) & 0x7F8000)) << 8;
    if (w & kBit31) word |= w & kRegisterValueBits;
    AppendListWord(base, word);
  } else if (!(rex::Load32(base, addr::kRenderRegisterWords + kRegListDisable) & kBit31)) {
    AppendListWord(base, w);
  }
}

// (destination word, emulated address).
void RenderListRead(PPCContext& ctx, uint8_t* base) {
  const uint32_t destination = uint32_t(ctx.r3), a = uint32_t(ctx.r4);
  if (a == kListStartAddress) rex::Store32(base, destination, rex::Load32(base, R + kListStart));
  if (a == kListPointerAddress) rex::Store32(base, destination, rex::Load32(base, R + kListWritePointer));
  if (a == kListEndAddress) rex::Store32(base, destination, rex::Load32(base, R + kListEnd));
}

// The parameter window covers the parameter area and the attribute areas after it; halfwords move
// unchanged.
uint32_t ParamOffset(uint32_t a) { return (a - display::kParamAreaStart) & ~1u; }

// (emulated address, destination, width).
void ParamAreaRead(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = uint32_t(ctx.r3), destination = uint32_t(ctx.r4), width = uint32_t(ctx.r5) & ~1u;
  uint8_t bytes[16];
  if (width == 0 || width > sizeof bytes) return;
  GatherConfined(rex::HostPtr(base, R + kParamArea), kAreasSize, ParamOffset(a), bytes, width);
  rex::CopyToGuest(base, destination, bytes, width);
}

// (emulated address, source, width).
void ParamAreaWrite(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = uint32_t(ctx.r3), source = uint32_t(ctx.r4), width = uint32_t(ctx.r5) & ~1u;
  uint8_t bytes[16];
  if (width != 0 && width <= sizeof bytes) {
    rex::CopyFromGuest(base, source, bytes, width);
    ScatterConfined(rex::HostPtr(base, R + kParamArea), kAreasSize, ParamOffset(a), bytes, width);
  }
  MarkDirty(base, kAttributeDirty);
}

// An attribute address: its area (0-2) and its byte index in that area (row (A - area) >> 9,
// column (A >> 1) & 63).
struct AttributePlace {
  uint8_t* area;
  uint32_t index;
};
AttributePlace AttributePlaceOf(uint8_t* base, uint32_t a) {
  const uint32_t n = a <= display::kAttributeStart + 0x3FFF ? 0 : a <= display::kAttributeStart + 0x7FFF ? 1 : 2;
  const uint32_t start = display::kAttributeStart + display::kAttributeAreaSpan * n;
  const uint32_t index = (((a - start) >> 3) & ~0x3Fu) | ((a >> 1) & 0x3F);
  return {rex::HostPtr(base, R + kAttributeArea0 + kAttributeAreaSize * n), index};
}

// (emulated address, destination, width): one destination halfword per stored byte, the byte first
// and 0 second; a 1-byte read delivers the byte alone.
void AttributeAreaRead(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = uint32_t(ctx.r3), destination = uint32_t(ctx.r4), width = uint32_t(ctx.r5);
  const AttributePlace place = AttributePlaceOf(base, a);
  if (width == 1) {
    uint8_t b;
    GatherConfined(place.area, kAttributeAreaSize, place.index, &b, 1);
    rex::Store8(base, destination, b);
    return;
  }
  uint8_t stored[8];
  const uint32_t count = width / 2 < sizeof stored ? width / 2 : sizeof stored;
  GatherConfined(place.area, kAttributeAreaSize, place.index, stored, count);
  for (uint32_t k = 0; k < count; ++k) rex::Store16(base, destination + 2 * k, uint16_t(stored[k] << 8));
}

// (emulated address, source, width): the low byte of each source halfword to consecutive bytes, or
// the byte itself for a 1-byte write; nothing with address bit 8 set. Always marks the areas dirty.
void AttributeAreaWrite(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = uint32_t(ctx.r3), source = uint32_t(ctx.r4), width = uint32_t(ctx.r5);
  if (!(a & 0x100) && width >= 1 && width <= 16) {
    const AttributePlace place = AttributePlaceOf(base, a);
    uint8_t bytes[8];
    uint32_t count = 0;
    if (width == 1) {
      bytes[count++] = rex::Load8(base, source);
    } else {
      for (uint32_t k = 0; k < (width - 1) / 2 + 1; ++k) bytes[count++] = rex::Load8(base, source + 2 * k + 1);
    }
    ScatterConfined(place.area, kAttributeAreaSize, place.index, bytes, count);
  }
  MarkDirty(base, kAttributeDirty);
}

// (texture memory, page 0 or 1, halfword index, game halfword): the two bytes' high nibbles go to
// column x, their low nibbles to column x + 1, of the row in the half the texel level chooses.
void TextureMemoryWrite(PPCContext& ctx, uint8_t* base) {
  const uint32_t memory = uint32_t(ctx.r3), page = uint32_t(ctx.r4), n = uint32_t(ctx.r5);
  if ((n & 1) || n >= kTextureHalfSize) return;
  const uint16_t v = rex::Load16(base, uint32_t(ctx.r6));
  const uint32_t x = n & 0x3FF, row = n >> 10;
  uint32_t level = 0;
  if (row >= 768) {
    level = 1;
    for (uint32_t k = 1; k <= 8 && ((row >> (8 - k)) & 1) && ((x >> (10 - k)) & 1); ++k) ++level;
  }
  const uint32_t half = (page ^ level) & 1;
  const uint32_t at = memory + half * kTextureHalfSize + x * 1024 + row;
  const uint8_t b0 = uint8_t(v), b1 = uint8_t(v >> 8);
  rex::Store8(base, at, uint8_t((b0 & 0xF0) | (b1 >> 4)));
  rex::Store8(base, at + 1024, uint8_t(((b0 & 0x0F) << 4) | (b1 & 0x0F)));
}

// The texture page an address lies in (0 or 1), or -1.
int TexturePage(uint32_t a) {
  if (a - kTexturePage0 < kTexturePageSize) return 0;
  if (a - kTexturePage1 < kTexturePageSize) return 1;
  return -1;
}

void WriteLookupTable(uint8_t* base, uint32_t a, uint8_t value) {
  const uint32_t i = (a - kLookupTableStart) >> 2;
  if (a - kLookupTableStart >= kLookupTableWindow || i >= kLookupTableSize) return;
  rex::Store8(base, R + kLookupTable + i, value);
  MarkDirty(base, kTableDirty);
}

// Row 0x31's write handlers, (emulated address, source).
void RenderTextureWrite16(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = uint32_t(ctx.r3), source = uint32_t(ctx.r4);
  if (const int page = TexturePage(a); page >= 0) {
    if (a & 2) return;
    rex::CallGuest(ctx, base, addr::kTextureMemoryWrite,
                   {R + kTextureMemory, uint32_t(page), uint32_t((a & 0x1FFFFF) >> 1), uint32_t(source)});
    MarkDirty(base, kTextureDirty);
  } else {
    WriteLookupTable(base, a, rex::Load8(base, source + 1));
  }
}

void RenderTextureWrite32(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = uint32_t(ctx.r3), source = uint32_t(ctx.r4);
  if (const int page = TexturePage(a); page >= 0) {
    rex::CallGuest(ctx, base, addr::kTextureMemoryWrite,
                   {R + kTextureMemory, uint32_t(page), uint32_t((a & 0x1FFFFF) >> 1), uint32_t(source + 2)});
    MarkDirty(base, kTextureDirty);
  } else {
    WriteLookupTable(base, a, rex::Load8(base, source + 3));
  }
}

void RenderTextureWrite128(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = uint32_t(ctx.r3), source = uint32_t(ctx.r4);
  const int page = TexturePage(a);
  if (page < 0) return;
  const uint32_t n = (a & 0x1FFFFF) >> 1;
  for (uint32_t k = 0; k < 4; ++k)
    rex::CallGuest(ctx, base, addr::kTextureMemoryWrite,
                   {R + kTextureMemory, uint32_t(page), uint32_t(n + 2 * k), uint32_t(source + 4 * k + 2)});
  MarkDirty(base, kTextureDirty);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kRenderListWrite, RenderListWrite)
REX_GUEST_FUNCTION(addr::kRenderListRead, RenderListRead)
REX_GUEST_FUNCTION(addr::kParamAreaRead, ParamAreaRead)
REX_GUEST_FUNCTION(addr::kParamAreaWrite, ParamAreaWrite)
REX_GUEST_FUNCTION(addr::kAttributeAreaRead, AttributeAreaRead)
REX_GUEST_FUNCTION(addr::kAttributeAreaWrite, AttributeAreaWrite)
REX_GUEST_FUNCTION(addr::kTextureMemoryWrite, TextureMemoryWrite)
REX_GUEST_FUNCTION(addr::kRenderTextureWrite16, RenderTextureWrite16)
REX_GUEST_FUNCTION(addr::kRenderTextureWrite32, RenderTextureWrite32)
REX_GUEST_FUNCTION(addr::kRenderTextureWrite128, RenderTextureWrite128)

}  // namespace game::machine
