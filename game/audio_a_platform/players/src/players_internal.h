/*
 * Lets both source files pass 32-bit values in 64-bit guest registers, read and write signed
 * fields, and call a driver by its slot.
 */
#pragma once
// Field access and the lock bracket the request queues and the player steps share.
#include <cstdint>

#include "game/audio_a_core/addresses.h"
#include "game/audio_a_core/global_hold.h"
#include "game/audio_a_core/player_records.h"
#include "game/audio_a_core/sound_records.h"
#include "game/audio_a_core/stream_records.h"
#include "game/audio_a_platform/addresses.h"
#include "game/audio_a_platform/queue_records.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"

namespace game::audio_a_platform::players {

using audio_a_core::PlayerReport;

// Sign-extends for a 64-bit register: -1 becomes 0xFFFFFFFFFFFFFFFF, not 0x00000000FFFFFFFF.
inline uint64_t Signed(int32_t v) { return uint64_t(int64_t(v)); }
inline void SetS32(uint8_t* base, uint32_t a, int32_t v) { rex::Store32(base, a, uint32_t(v)); }
inline int8_t S8(const uint8_t* base, uint32_t a) { return int8_t(rex::Load8(base, a)); }

// Calls through the handle's own slot, so the handle must not be null; the result keeps its low 32
// bits.
inline uint32_t DriverOp(PPCContext& ctx, uint8_t* base, uint32_t handle, uint32_t slot,
                         std::initializer_list<uint64_t> args = {}) {
  return uint32_t(rex::CallVirtual(ctx, base, handle, slot, args));
}

using audio_a_core::GlobalHold;

}  // namespace game::audio_a_platform::players
