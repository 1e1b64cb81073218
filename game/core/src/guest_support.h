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
#include "guest/containers.h"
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
  return rex::CallGuest(ctx, base, addr, gprs);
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

// --- Guest strings (the guest standard library's layout, guest/containers.h) -----------------------
namespace gstr {
using guest::GuestString;
using guest::GuestWideString;
constexpr uint32_t kSize = 16;  // offset of the length word

inline void InitEmpty(PPCContext& ctx, uint8_t* base, uint32_t s) { GuestString(ctx, base, s).Construct(); }
inline void InitEmptyWide(PPCContext& ctx, uint8_t* base, uint32_t s) { GuestWideString(ctx, base, s).Construct(); }
inline uint32_t Data(PPCContext& ctx, uint8_t* base, uint32_t s) { return GuestString(ctx, base, s).data(); }
inline uint32_t Size(PPCContext& ctx, uint8_t* base, uint32_t s) { return GuestString(ctx, base, s).size(); }
inline std::string Bytes(PPCContext& ctx, uint8_t* base, uint32_t s) { return GuestString(ctx, base, s).Get(); }
inline void Assign(PPCContext& ctx, uint8_t* base, uint32_t s, std::string_view text) {
  GuestString(ctx, base, s).Assign(text);
}
inline void AssignWide(PPCContext& ctx, uint8_t* base, uint32_t s, std::u16string_view text) {
  GuestWideString(ctx, base, s).Assign(text);
}
inline void Release(PPCContext& ctx, uint8_t* base, uint32_t s) { GuestString(ctx, base, s).Release(); }
inline void ReleaseWide(PPCContext& ctx, uint8_t* base, uint32_t s) { GuestWideString(ctx, base, s).Release(); }

// Moves the record from `from` into `to` (no copy of the characters); `from` is left empty.
inline void Move(PPCContext& ctx, uint8_t* base, uint32_t to, uint32_t from) {
  uint8_t record[GuestString::kSize];
  rex::CopyFromGuest(base, from, record, sizeof record);
  rex::CopyToGuest(base, to, record, sizeof record);
  InitEmpty(ctx, base, from);
}
}  // namespace gstr

// Stores ERANGE in the calling thread's errno word of the run time.
inline void SetErrnoRange(PPCContext& ctx, uint8_t* base) {
  constexpr uint32_t kERange = 34;
  const uint32_t where = uint32_t(Invoke(ctx, base, addr::kCrtErrnoLocation, {}));
  if (where) Store32(base, where, kERange);
}

}  // namespace game::support
