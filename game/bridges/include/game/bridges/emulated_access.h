#pragma once
// Reads and writes of one emulated value through the work-RAM accessors or the bus dispatchers, as
// every group of the bridges reaches the emulated machine: both take the guest address of a
// big-endian variable.

#include <cstdint>

#include "game/machine/addresses.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"

namespace game::bridges {

// A big-endian guest value of 1, 2 or 4 bytes, zero-extended; its store keeps the low bytes.
inline uint32_t LoadWidth(const uint8_t* base, uint32_t address, uint32_t width) {
  return width == 1 ? rex::Load8(base, address) : width == 2 ? rex::Load16(base, address) : rex::Load32(base, address);
}
inline void StoreWidth(uint8_t* base, uint32_t address, uint32_t value, uint32_t width) {
  if (width == 1) {
    rex::Store8(base, address, uint8_t(value));
  } else if (width == 2) {
    rex::Store16(base, address, uint16_t(value));
  } else {
    rex::Store32(base, address, value);
  }
}

// Reads `width` bytes (1, 2 or 4) at an emulated address through a reader taking (variable,
// address); the value, zero-extended.
inline uint32_t ReadThrough(PPCContext& ctx, uint8_t* base, uint32_t reader, uint32_t address, uint32_t width) {
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t variable = frame.Local();
  rex::Store32(base, variable, 0);
  rex::CallGuest(ctx, base, reader, {variable, address});
  return LoadWidth(base, variable, width);
}

// Writes the low `width` bytes of value to an emulated address through a writer taking (address,
// variable).
inline void WriteThrough(PPCContext& ctx, uint8_t* base, uint32_t writer, uint32_t address, uint32_t value,
                         uint32_t width) {
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t variable = frame.Local();
  StoreWidth(base, variable, value, width);
  rex::CallGuest(ctx, base, writer, {address, variable});
}

// The accessor or dispatcher of one width (1, 2 or 4 bytes): reads take (variable, address), writes
// (address, variable).
constexpr uint32_t WorkRamReader(uint32_t width) {
  return width == 1 ? mc::kWorkRamRead8 : width == 2 ? mc::kWorkRamRead16 : mc::kWorkRamRead32;
}
constexpr uint32_t WorkRamWriter(uint32_t width) {
  return width == 1 ? mc::kWorkRamWrite8 : width == 2 ? mc::kWorkRamWrite16 : mc::kWorkRamWrite32;
}
constexpr uint32_t BusReader(uint32_t width) {
  return width == 1 ? mc::kBusRead8 : width == 2 ? mc::kBusRead16 : mc::kBusRead32;
}
constexpr uint32_t BusWriter(uint32_t width) {
  return width == 1 ? mc::kBusWrite8 : width == 2 ? mc::kBusWrite16 : mc::kBusWrite32;
}

inline uint32_t BusRead(PPCContext& ctx, uint8_t* base, uint32_t address, uint32_t width) {
  return ReadThrough(ctx, base, BusReader(width), address, width);
}
inline void BusWrite(PPCContext& ctx, uint8_t* base, uint32_t address, uint32_t value, uint32_t width) {
  WriteThrough(ctx, base, BusWriter(width), address, value, width);
}
inline uint32_t AccessorRead(PPCContext& ctx, uint8_t* base, uint32_t address, uint32_t width) {
  return ReadThrough(ctx, base, WorkRamReader(width), address, width);
}

}  // namespace game::bridges
