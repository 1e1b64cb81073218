#pragma once
// Field access and the lock bracket the players' translation units share.
#include <cmath>
#include <cstdint>
#include <limits>

#include "game/audio_a_core/addresses.h"
#include "game/audio_a_core/global_hold.h"
#include "game/audio_a_core/player_records.h"
#include "game/audio_a_core/sound_records.h"
#include "game/audio_a_core/stream_records.h"
#include "game/audio_a_platform/addresses.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"

namespace game::audio_a_core::players {

// 0x7FFFFFFF in a sector or sample field: no limit, or not yet determined.
constexpr int32_t kNoLimit = std::numeric_limits<int32_t>::max();

// The integer part of a float, saturated to the signed 32-bit range (NaN gives 0).
inline int32_t TruncSaturate(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return int32_t(v);
}

inline uint64_t Signed(int32_t v) { return uint64_t(int64_t(v)); }
inline void SetS32(uint8_t* base, uint32_t a, int32_t v) { rex::Store32(base, a, uint32_t(v)); }
inline int8_t S8(const uint8_t* base, uint32_t a) { return int8_t(rex::Load8(base, a)); }
inline uint32_t Field(const uint8_t* base, uint32_t player, uint32_t field) { return rex::Load32(base, player + field); }

inline uint32_t ReportText(PlayerReport r) { return addr::kPlayerReports + uint32_t(r) * kPlayerReportStride; }

using audio_a_core::GlobalHold;

// A stream-driver operation through the handle's table.
inline uint32_t DriverOp(PPCContext& ctx, uint8_t* base, uint32_t handle, uint32_t slot,
                         std::initializer_list<uint64_t> args = {}) {
  return uint32_t(rex::CallVirtual(ctx, base, handle, slot, args));
}

}  // namespace game::audio_a_core::players
