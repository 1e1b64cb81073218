#pragma once
// Helpers the streams group's translation units share: lock holds, regions, the drivers' notices and
// events, and signed field access.
#include "game/audio_a_core/addresses.h"
#include "game/audio_a_core/stream_records.h"
#include "game/audio_a_platform/addresses.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"

namespace game::audio_a_core::streams {

// Calls `enter` now and `leave` at the end of the scope; the caller's r3 survives the leave.
class Hold {
 public:
  Hold(PPCContext& ctx, uint8_t* base, uint32_t enter, uint32_t leave) : ctx_(ctx), base_(base), leave_(leave) {
    const uint64_t r3 = ctx.r3;
    rex::CallGuest(ctx, base, enter, {});
    ctx.r3 = r3;
  }
  ~Hold() {
    const uint64_t r3 = ctx_.r3;
    rex::CallGuest(ctx_, base_, leave_, {});
    ctx_.r3 = r3;
  }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t leave_;
};

// The sub-module lock every driver operation holds, and A's global lock.
struct SubsysHold : Hold {
  SubsysHold(PPCContext& ctx, uint8_t* base) : Hold(ctx, base, ap::kSndASubsysLock, ap::kSndASubsysUnlock) {}
};
struct GlobalHold : Hold {
  GlobalHold(PPCContext& ctx, uint8_t* base) : Hold(ctx, base, addr::kSndALock, addr::kSndAUnlock) {}
};

inline void SetS32(uint8_t* base, uint32_t address, int32_t v) { rex::Store32(base, address, uint32_t(v)); }

struct Region {
  uint32_t pointer = 0;
  int32_t length = 0;
  bool Empty() const { return length <= 0 || pointer == 0; }
};
inline Region LoadRegion(const uint8_t* base, uint32_t address) {
  return {rex::Load32(base, address + region::kPointer), rex::LoadS32(base, address + region::kLength)};
}
inline void StoreRegion(uint8_t* base, uint32_t address, Region r) {
  rex::Store32(base, address + region::kPointer, r.pointer);
  SetS32(base, address + region::kLength, r.length);
}

// The problems a driver's notice names.
enum class Problem { kNullHandle, kNotOpen, kZeroSize };
inline uint32_t ProblemText(Problem p) {
  switch (p) {
    case Problem::kNullHandle: return addr::kTextNullHandle;
    case Problem::kNotOpen: return addr::kTextNotOpen;
    default: return addr::kTextZeroSize;
  }
}

// Raises an event on a handle whose event callback and user word sit at the given offsets.
inline void Event(PPCContext& ctx, uint8_t* base, uint32_t handle, uint32_t fn_field, uint32_t user_field, int32_t code) {
  const uint64_t r3 = ctx.r3;
  if (const uint32_t fn = rex::Load32(base, handle + fn_field)) {
    rex::CallGuest(ctx, base, fn, {rex::Load32(base, handle + user_field), uint32_t(code)});
  }
  ctx.r3 = r3;
}

// x mod n and x / n with the quotient 0 for n = 0, truncated toward zero.
inline int32_t Mod(int32_t x, int32_t n) { return n == 0 ? x : x % n; }

// Clears a pool's records under the sub-module lock.
inline void ClearPool(uint8_t* base, uint32_t pool, uint32_t count, uint32_t bytes) {
  rex::FillGuest(base, pool, 0, size_t(count) * bytes);
}

}  // namespace game::audio_a_core::streams
