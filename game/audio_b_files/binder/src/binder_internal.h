#pragma once
// Helpers the binder's bodies share: argument words, the binder's global record, its locks, and
// bounded reads of names that come from archives and callers.

#include <cstdint>
#include <string>
#include <vector>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_files/addresses.h"
#include "game/audio_b_files/layouts.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace game::audio_b_files::binder_internal {

inline int32_t S(uint64_t r) { return int32_t(uint32_t(r)); }
inline uint64_t Signed(int64_t v) { return uint64_t(v); }

constexpr uint32_t kState = addr::kSndBBinderState;
inline uint32_t Global(uint8_t* base, uint32_t field) { return rex::Load32(base, kState + field); }
inline void SetGlobal(uint8_t* base, uint32_t field, uint32_t v) { rex::Store32(base, kState + field, v); }
inline uint32_t Root() { return kState + binder_state::kRoot; }
inline bool Running(uint8_t* base) { return Global(base, binder_state::kMarker) != 0; }

inline uint32_t Field(uint8_t* base, uint32_t node, uint32_t f) { return rex::Load32(base, node + f); }
inline void SetField(uint8_t* base, uint32_t node, uint32_t f, uint32_t v) { rex::Store32(base, node + f, v); }

constexpr uint32_t kError = 0, kWarning = 1;

// One of the binder's locks, held for a scope (a lock word of 0 is skipped: the binder is stopped).
class Held {
 public:
  Held(PPCContext& ctx, uint8_t* base, uint32_t field) : ctx_(ctx), base_(base), lock_(Global(base, field)) {
    if (lock_ != 0) rex::CallGuest(ctx_, base_, audio_b_base::addr::kSndBLockEnter, {lock_});
  }
  // Leaving keeps r3: a body may have stored its result before the scope ends.
  ~Held() {
    if (lock_ == 0) return;
    const uint64_t r3 = ctx_.r3;
    rex::CallGuest(ctx_, base_, audio_b_base::addr::kSndBLockLeave, {lock_});
    ctx_.r3 = r3;
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

 private:
  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t lock_;
};

// The byte at a + i of a text, 0 once a terminator was passed (never reads past it).
inline uint32_t Length(const uint8_t* base, uint32_t text, uint32_t limit = 0x7FFFFFFF) {
  if (text == 0) return 0;
  uint32_t n = 0;
  while (n < limit && rex::Load8(base, text + n) != 0) ++n;
  return n;
}

// Path rules and name hash (paths.cpp), usable from the other bodies without a guest call.
void PathCopy(uint8_t* base, uint32_t dst, uint32_t dst_size, uint32_t src, uint32_t src_length);
void PathJoin(uint8_t* base, uint32_t dst, uint32_t dst_size, uint32_t dir, uint32_t name);
int32_t NameHash(const uint8_t* base, uint32_t name);
int32_t CharCompare(uint8_t a, uint8_t b);

}  // namespace game::audio_b_files::binder_internal

namespace game::audio_b_files::binder_internal {
// Copies n bytes of guest memory (the ranges may overlap).
inline void CopyGuest(uint8_t* base, uint32_t dst, uint32_t src, uint32_t n) {
  std::vector<uint8_t> bytes(n);
  rex::CopyFromGuest(base, src, bytes.data(), n);
  rex::CopyToGuest(base, dst, bytes.data(), n);
}
}  // namespace game::audio_b_files::binder_internal
