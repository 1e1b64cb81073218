#pragma once
// Helpers the routines of this module share: the guest string records the routines construct, and
// the run time's errno.

#include <cstdint>
#include <string>
#include <string_view>

#include "guest/containers.h"
#include "guest/crt.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace game::core::internal {

using rex::Load16;
using rex::Load32;
using rex::Load64;
using rex::Load8;
using rex::Store16;
using rex::Store32;
using rex::Store64;
using rex::Store8;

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

// Stores a value in the calling thread's errno word of the run time.
inline void SetErrno(PPCContext& ctx, uint8_t* base, uint32_t value) {
  const uint32_t where = uint32_t(rex::CallGuest(ctx, base, guest::kErrnoAddress));
  if (where) Store32(base, where, value);
}

}  // namespace game::core::internal
