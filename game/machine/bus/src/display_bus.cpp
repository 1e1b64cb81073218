// The display device's bus handlers: row 0x10 (maps, line tables, registers, direct tables, the
// window onto the device state, graphics memory) and row 0x18 (colour table, the render device's
// parameter and attribute areas, the three auxiliary tables, the render status byte).
//
// The device keeps game byte order: bytes move unchanged, except that graphics-memory writes of two
// bytes or more are stored nibble-swapped. Every access stays inside the range it starts in: bytes
// past its end read 0 and writes there are dropped.
#include "game/machine/addresses.h"
#include "game/machine/machine_layout.h"
#include "machine_internal.h"
#include "rex/dispatcher.h"

namespace game::machine {
namespace {

using namespace display;

struct Range {
  uint32_t start;  // emulated address
  uint32_t size;
  uint32_t store;  // guest address of the backing bytes
};

// Row 0x10's plain ranges (graphics memory is handled on its own).
constexpr Range kPlainRanges[] = {
    {kMapsAndTablesStart, kMapsAndTablesSize, addr::kDisplayState},
    {kRegsStart, kRegsSize, addr::kDisplayState + kRegs},
    {kDirectTable0Start, kDirectTableSize, addr::kDisplaySnapshot + snapshot::kDirectTable0},
    {kDirectTable1Start, kDirectTableSize, addr::kDisplaySnapshot + snapshot::kDirectTable1},
    {kWindowStart, kWindowSize, addr::kDisplayState},
};

constexpr uint32_t kGraphics = addr::kDisplaySnapshot + snapshot::kGraphics;

const Range* PlainRangeOf(uint32_t address) {
  for (const Range& r : kPlainRanges) {
    if (address - r.start < r.size) return &r;
  }
  return nullptr;
}

uint8_t NibbleSwap(uint8_t b) { return uint8_t(b << 4 | b >> 4); }

// Graphics memory takes each game halfword h of the source as nibble-swap(low byte), then
// nibble-swap(high byte).
void StoreGraphicsTransformed(uint8_t* base, uint32_t offset, uint32_t source, uint32_t width) {
  uint8_t bytes[16];
  for (uint32_t i = 0; i < width; i += 2) {
    const uint16_t h = rex::Load16(base, source + i);
    bytes[i] = NibbleSwap(uint8_t(h));
    bytes[i + 1] = NibbleSwap(uint8_t(h >> 8));
  }
  ScatterConfined(rex::HostPtr(base, kGraphics), kGraphicsSize, offset, bytes, width);
}

template <uint32_t W>
void DisplayRead(PPCContext& ctx, uint8_t* base) {
  const uint32_t destination = uint32_t(ctx.r3), address = uint32_t(ctx.r4);
  uint8_t bytes[W];
  if (const Range* r = PlainRangeOf(address)) {
    GatherConfined(rex::HostPtr(base, r->store), r->size, address - r->start, bytes, W);
  } else if (address - kGraphicsStart < kGraphicsSize) {
    GatherConfined(rex::HostPtr(base, kGraphics), kGraphicsSize, address - kGraphicsStart, bytes, W);
  } else {
    return;
  }
  rex::CopyToGuest(base, destination, bytes, W);
}

template <uint32_t W>
void DisplayWrite(PPCContext& ctx, uint8_t* base) {
  const uint32_t address = uint32_t(ctx.r3), source = uint32_t(ctx.r4);
  if (const Range* r = PlainRangeOf(address)) {
    uint8_t bytes[W];
    rex::CopyFromGuest(base, source, bytes, W);
    ScatterConfined(rex::HostPtr(base, r->store), r->size, address - r->start, bytes, W);
    return;
  }
  if (address - kGraphicsStart >= kGraphicsSize) return;
  rex::Store8(base, addr::kDisplayState + kGfxWritten, 1);
  if constexpr (W == 1) {
    const uint8_t b = rex::Load8(base, source);
    ScatterConfined(rex::HostPtr(base, kGraphics), kGraphicsSize, address - kGraphicsStart, &b, 1);
  } else if constexpr (W == 16) {
    rex::CallGuest(ctx, base, addr::kDisplayGraphicsWrite16, {address, source});
  } else {
    StoreGraphicsTransformed(base, address - kGraphicsStart, source, W);
  }
}

// (emulated address, source): 16 bytes into graphics memory, transformed.
void DisplayGraphicsWrite16(PPCContext& ctx, uint8_t* base) {
  StoreGraphicsTransformed(base, uint32_t(ctx.r3) - kGraphicsStart, uint32_t(ctx.r4), 16);
}

// Row 0x18. Attribute-area addresses have bit 7 clear; with it set they name the auxiliary tables,
// one entry per 512 bytes of address, each entry the first byte of a buffer halfword.
bool InAttributeRange(uint32_t address) { return address - kAttributeStart < kAttributeEnd - kAttributeStart; }

uint32_t AuxEntryAddress(uint32_t address) {
  const uint32_t table = (address - kAttributeStart) / kAttributeAreaSpan;
  return addr::kDisplayState + kAuxTables + table * kAuxTableSize;
}
uint32_t AuxIndex(uint32_t address) { return ((address - kAttributeStart) % kAttributeAreaSpan) >> 9; }

template <uint32_t W>
void DisplayTableRead(PPCContext& ctx, uint8_t* base) {
  const uint32_t destination = uint32_t(ctx.r3), address = uint32_t(ctx.r4);
  if (address - kColourTableStart < kColourTableSize) {
    if constexpr (W >= 2) {
      uint8_t bytes[W];
      GatherConfined(rex::HostPtr(base, addr::kDisplayState + kColourTable), kColourTableSize,
                     (address - kColourTableStart) & ~1u, bytes, W);
      rex::CopyToGuest(base, destination, bytes, W);
    }
  } else if (address >= kParamAreaStart && address < kParamAreaEnd) {
    rex::CallGuest(ctx, base, addr::kParamAreaRead, {address, destination, W});
  } else if (InAttributeRange(address) && !(address & 0x80)) {
    rex::CallGuest(ctx, base, addr::kAttributeAreaRead, {address, destination, W});
  } else if (InAttributeRange(address)) {
    const uint32_t table = AuxEntryAddress(address), first = AuxIndex(address);
    for (uint32_t k = 0; k < W / 2; ++k) {
      const uint32_t i = first + k;
      rex::Store8(base, destination + 2 * k, i < kAuxTableSize ? rex::Load8(base, table + i) : 0);
    }
  }
}

template <uint32_t W>
void DisplayTableWrite(PPCContext& ctx, uint8_t* base) {
  const uint32_t address = uint32_t(ctx.r3), source = uint32_t(ctx.r4);
  if (address - kColourTableStart < kColourTableSize) {
    rex::Store8(base, addr::kDisplayState + kColourChanged, 1);
    if constexpr (W >= 2) {
      uint8_t bytes[W];
      rex::CopyFromGuest(base, source, bytes, W);
      ScatterConfined(rex::HostPtr(base, addr::kDisplayState + kColourTable), kColourTableSize,
                      (address - kColourTableStart) & ~1u, bytes, W);
    }
  } else if (address >= kParamAreaStart && address < kParamAreaEnd) {
    rex::CallGuest(ctx, base, addr::kParamAreaWrite, {address, source, W});
  } else if (InAttributeRange(address) && !(address & 0x80)) {
    rex::CallGuest(ctx, base, addr::kAttributeAreaWrite, {address, source, W});
  } else if (InAttributeRange(address)) {
    const uint32_t table = AuxEntryAddress(address), first = AuxIndex(address);
    for (uint32_t k = 0; k < W / 2 && first + k < kAuxTableSize; ++k) {
      rex::Store8(base, table + first + k, rex::Load8(base, source + 2 * k));
    }
  } else if (address == kRenderStatusAddress && W == 1) {
    const uint8_t b = rex::Load8(base, source);
    const uint32_t status = uint32_t(rex::CallGuest(ctx, base, addr::kRenderStatusByteAddress));
    rex::Store8(base, status, b);
  }
}

MACHINE_WIDTH_FAMILY(DisplayRead, DisplayRead)
MACHINE_WIDTH_FAMILY(DisplayWrite, DisplayWrite)
MACHINE_WIDTH_FAMILY(DisplayTableRead, DisplayTableRead)
MACHINE_WIDTH_FAMILY(DisplayTableWrite, DisplayTableWrite)

}  // namespace

REX_GUEST_FUNCTION(addr::kDisplayRead[0], DisplayRead8)
REX_GUEST_FUNCTION(addr::kDisplayRead[1], DisplayRead16)
REX_GUEST_FUNCTION(addr::kDisplayRead[2], DisplayRead32)
REX_GUEST_FUNCTION(addr::kDisplayRead[3], DisplayRead64)
REX_GUEST_FUNCTION(addr::kDisplayRead[4], DisplayRead96)
REX_GUEST_FUNCTION(addr::kDisplayRead[5], DisplayRead128)
REX_GUEST_FUNCTION(addr::kDisplayWrite[0], DisplayWrite8)
REX_GUEST_FUNCTION(addr::kDisplayWrite[1], DisplayWrite16)
REX_GUEST_FUNCTION(addr::kDisplayWrite[2], DisplayWrite32)
REX_GUEST_FUNCTION(addr::kDisplayWrite[3], DisplayWrite64)
REX_GUEST_FUNCTION(addr::kDisplayWrite[4], DisplayWrite96)
REX_GUEST_FUNCTION(addr::kDisplayWrite[5], DisplayWrite128)
REX_GUEST_FUNCTION(addr::kDisplayGraphicsWrite16, DisplayGraphicsWrite16)
REX_GUEST_FUNCTION(addr::kDisplayTableRead[0], DisplayTableRead8)
REX_GUEST_FUNCTION(addr::kDisplayTableRead[1], DisplayTableRead16)
REX_GUEST_FUNCTION(addr::kDisplayTableRead[2], DisplayTableRead32)
REX_GUEST_FUNCTION(addr::kDisplayTableRead[3], DisplayTableRead64)
REX_GUEST_FUNCTION(addr::kDisplayTableRead[4], DisplayTableRead96)
REX_GUEST_FUNCTION(addr::kDisplayTableRead[5], DisplayTableRead128)
REX_GUEST_FUNCTION(addr::kDisplayTableWrite[0], DisplayTableWrite8)
REX_GUEST_FUNCTION(addr::kDisplayTableWrite[1], DisplayTableWrite16)
REX_GUEST_FUNCTION(addr::kDisplayTableWrite[2], DisplayTableWrite32)
REX_GUEST_FUNCTION(addr::kDisplayTableWrite[3], DisplayTableWrite64)
REX_GUEST_FUNCTION(addr::kDisplayTableWrite[4], DisplayTableWrite96)
REX_GUEST_FUNCTION(addr::kDisplayTableWrite[5], DisplayTableWrite128)

}  // namespace game::machine
