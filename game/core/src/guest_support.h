#pragma once
// Helpers the routines of this module share: calling neighbours by address, the guest argument list
// of the variadic routines, and the guest string records the routines construct.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/addresses.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace game::support {

using rex::Load16;
using rex::Load32;
using rex::Load64;
using rex::Load8;
using rex::Store16;
using rex::Store32;
using rex::Store64;
using rex::Store8;

// Calls the guest function at addr with r3.. set from the list; returns r3.
inline uint64_t Invoke(PPCContext& ctx, uint8_t* base, uint32_t addr, std::initializer_list<uint64_t> gprs) {
  unsigned r = 3;
  for (uint64_t v : gprs) ctx.gpr(r++) = v;
  rex::CallGuest(ctx, base, addr);
  return ctx.r3;
}

// Where argument slot i of the current call lives in the caller's parameter area: r3-r10 carry
// slots 0-7, and slot i is homed at r1 + 0x10 + 8i (slots 8 and up are passed there).
inline uint32_t ArgSlotAddress(const PPCContext& ctx, unsigned slot) {
  return uint32_t(ctx.r1) + 0x10 + 8 * slot;
}

// A variadic entry spills its register arguments from slot `first` on into their home slots, so the
// variadic arguments lie in consecutive 8-byte slots; returns the address of the first.
inline uint32_t SpillVarArgs(PPCContext& ctx, uint8_t* base, unsigned first) {
  for (unsigned slot = first; slot < 8; ++slot) Store64(base, ArgSlotAddress(ctx, slot), ctx.gpr(3 + slot));
  return ArgSlotAddress(ctx, first);
}

// A reader over a guest argument list: each argument rounds the pointer up to 8 and takes one slot.
struct ArgReader {
  const uint8_t* base;
  uint32_t next;
  uint64_t Take64() {
    next = (next + 7) & ~7u;
    const uint64_t v = Load64(base, next);
    next += 8;
    return v;
  }
  uint32_t Take32() { return uint32_t(Take64()); }
};

// --- Guest strings (24 bytes: inline buffer or heap pointer, size at +16, capacity at +20) ---------
namespace gstr {
constexpr uint32_t kSize = 16;
constexpr uint32_t kCapacity = 20;
constexpr uint32_t kInlineCapacity = 15;
constexpr uint32_t kWideInlineCapacity = 7;

inline uint32_t Data(const uint8_t* base, uint32_t s, uint32_t inline_capacity = kInlineCapacity) {
  return Load32(base, s + kCapacity) > inline_capacity ? Load32(base, s) : s;
}
inline uint32_t Size(const uint8_t* base, uint32_t s) { return Load32(base, s + kSize); }

inline void InitEmpty(uint8_t* base, uint32_t s, uint32_t inline_capacity = kInlineCapacity) {
  rex::FillGuest(base, s, 0, 16);
  Store32(base, s + kSize, 0);
  Store32(base, s + kCapacity, inline_capacity);
}

inline void Release(PPCContext& ctx, uint8_t* base, uint32_t s, uint32_t inline_capacity = kInlineCapacity) {
  if (Load32(base, s + kCapacity) > inline_capacity) Invoke(ctx, base, addr::kOperatorDelete, {Load32(base, s)});
  InitEmpty(base, s, inline_capacity);
}

// Makes s hold the n units of `units` (unit_bytes 1 or 2, host order) and a terminator; s must be
// constructed. The old heap block, if any, is released first.
inline void AssignUnits(PPCContext& ctx, uint8_t* base, uint32_t s, const void* units, uint32_t n,
                        uint32_t unit_bytes, uint32_t inline_capacity) {
  Release(ctx, base, s, inline_capacity);
  uint32_t data = s;
  if (n > inline_capacity) {
    data = uint32_t(Invoke(ctx, base, addr::kOperatorNew, {uint64_t(n + 1) * unit_bytes}));
    Store32(base, s, data);
    Store32(base, s + kCapacity, n);
  }
  if (unit_bytes == 1) {
    rex::CopyToGuest(base, data, units, n);
    Store8(base, data + n, 0);
  } else {
    const uint16_t* u = static_cast<const uint16_t*>(units);
    for (uint32_t i = 0; i < n; ++i) Store16(base, data + 2 * i, u[i]);
    Store16(base, data + 2 * n, 0);
  }
  Store32(base, s + kSize, n);
}

inline void Assign(PPCContext& ctx, uint8_t* base, uint32_t s, std::string_view bytes) {
  AssignUnits(ctx, base, s, bytes.data(), uint32_t(bytes.size()), 1, kInlineCapacity);
}
inline void AssignWide(PPCContext& ctx, uint8_t* base, uint32_t s, const std::vector<uint16_t>& units) {
  AssignUnits(ctx, base, s, units.data(), uint32_t(units.size()), 2, kWideInlineCapacity);
}

// Moves the record from `from` into `to` (no copy of the characters); `from` is left empty.
inline void Move(uint8_t* base, uint32_t to, uint32_t from, uint32_t inline_capacity = kInlineCapacity) {
  uint8_t record[24];
  rex::CopyFromGuest(base, from, record, 24);
  rex::CopyToGuest(base, to, record, 24);
  InitEmpty(base, from, inline_capacity);
}

inline std::string Bytes(const uint8_t* base, uint32_t s) {
  std::string out(Size(base, s), '\0');
  if (!out.empty()) rex::CopyFromGuest(base, Data(base, s), out.data(), out.size());
  return out;
}
}  // namespace gstr

// Stores ERANGE in the calling thread's errno word of the run time.
inline void SetErrnoRange(PPCContext& ctx, uint8_t* base) {
  constexpr uint32_t kERange = 34;
  const uint32_t where = uint32_t(Invoke(ctx, base, addr::kCrtErrnoLocation, {}));
  if (where) Store32(base, where, kERange);
}

}  // namespace game::support
