#pragma once
// What the instance and its set share: the unit's counter move, the lock pair of the manager's engine
// core, the delay conversion and the retire bound.
#include <cmath>
#include <cstdint>

#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing::instances {

// The unit's counter move (unit, old state, new state) belongs to the modules; its name stands in
// their header on the branch that builds the units.
constexpr uint32_t kSndBUnitMoveCategory = 0x824A5918;

// Attempts of a take-over or a waiting stop (1 ms apart) before a victim that does not end is
// retired by force.
constexpr uint32_t kMaxRetireAttempts = 1000;

inline uint32_t L(const uint8_t* base, uint32_t a) { return rex::Load32(base, a); }
inline void S(uint8_t* base, uint32_t a, uint32_t v) { rex::Store32(base, a, v); }

// The instance's state word changes and the unit hears of it.
inline void SetState(PPCContext& ctx, uint8_t* base, uint32_t e, uint32_t state) {
  const uint32_t old = L(base, e + instance::kState);
  S(base, e + instance::kState, state);
  rex::CallGuest(ctx, base, kSndBUnitMoveCategory, {uint32_t(L(base, e + instance::kUnit)), old, state});
}

inline uint32_t CoreOfManager(const uint8_t* base, uint32_t manager) { return L(base, manager + sound_manager::kCore); }
inline uint32_t CoreOf(const uint8_t* base, uint32_t e) { return CoreOfManager(base, L(base, e + instance::kManager)); }
inline void CoreSlot(PPCContext& ctx, uint8_t* base, uint32_t core, uint32_t slot) {
  rex::CallVirtual(ctx, base, core, slot);
}
inline void EnterLock(PPCContext& ctx, uint8_t* base, uint32_t core) {
  CoreSlot(ctx, base, core, sound_manager::kSlotEnter);
  CoreSlot(ctx, base, core, sound_manager::kSlotLock);
}
inline void UnlockLeave(PPCContext& ctx, uint8_t* base, uint32_t core) {
  CoreSlot(ctx, base, core, sound_manager::kSlotUnlock);
  CoreSlot(ctx, base, core, sound_manager::kSlotLeave);
}

// A single converted to a signed 32-bit integer as the processor's truncating conversion does:
// saturating, NaN the most negative value.
inline int32_t TruncSat32(float v) {
  if (std::isnan(v) || v <= -2147483648.0f) return INT32_MIN;
  if (v >= 2147483648.0f) return INT32_MAX;
  return int32_t(v);
}
// The same into 64 bits.
inline int64_t TruncSat64(float v) {
  if (std::isnan(v) || v <= -9223372036854775808.0f) return INT64_MIN;
  if (v >= 9223372036854775808.0f) return INT64_MAX;
  return int64_t(v);
}

}  // namespace game::sound_b_processing::instances
