// The public controls of how a player sounds: volume, channel position, pitch and pause. Each holds
// the library's global lock for its whole run; a null player is reported and changes nothing.
#include <algorithm>

#include "game/audio_a_core/addresses.h"
#include "game/audio_a_core/player_records.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"

namespace game::audio_a_core {
namespace {

using rex::Load32;

int32_t ArgS32(uint64_t r) { return int32_t(uint32_t(r)); }
int16_t S16(const uint8_t* base, uint32_t a) { return int16_t(rex::Load16(base, a)); }

// Runs `body` on a non-null player under the global lock; a null player reports `null_text`.
template <typename Body>
void WithPlayer(PPCContext& ctx, uint8_t* base, uint32_t null_text, Body body) {
  const uint32_t player = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, addr::kSndALock);
  if (player == 0) {
    rex::CallGuest(ctx, base, addr::kSndAReportError, {null_text});
  } else {
    body(player);
  }
  rex::CallGuest(ctx, base, addr::kSndAUnlock);
}

uint32_t Output(const uint8_t* base, uint32_t player) { return Load32(base, player + player::kOutput); }
bool UsesSoundLevels(const uint8_t* base, uint32_t player) { return rex::Load8(base, player + player::kUseSoundLevels) == 1; }

// SndASetPlayerVolume (r3 = player, r4 = level): the player's volume plus the sound's own level.
void SndASetPlayerVolume(PPCContext& ctx, uint8_t* base) {
  const int32_t level = ArgS32(ctx.r4);
  WithPlayer(ctx, base, addr::kTextVolumeNullPlayer, [&](uint32_t player) {
    rex::Store16(base, player + player::kVolume, uint16_t(level));
    int16_t own = 0;
    if (UsesSoundLevels(base, player)) {
      own = int16_t(rex::CallGuest(ctx, base, addr::kSndAReaderOwnLevel, {Load32(base, player + player::kReader)}));
    }
    const int32_t sum = int32_t(S16(base, player + player::kVolume)) + own;
    rex::CallGuest(ctx, base, addr::kSndAOutputSetLevel, {Output(base, player), uint32_t(sum)});
  });
  ctx.r3 = 0;
}

// SndASetChannelPosition (r3 = player, r4 = channel, r5 = position -15..15, or -128 automatic)
void SndASetChannelPosition(PPCContext& ctx, uint8_t* base) {
  const int32_t channel = ArgS32(ctx.r4), position = ArgS32(ctx.r5);
  WithPlayer(ctx, base, addr::kTextPositionNullPlayer, [&](uint32_t player) {
    if (channel != 0 && channel != 1) {
      rex::CallGuest(ctx, base, addr::kSndAReportError, {addr::kTextPositionBadChannel});
      return;
    }
    constexpr int32_t kAuto = player::kAutomaticPosition;
    const int32_t requested = position == kAuto ? kAuto : std::clamp(position, -15, 15);
    const uint32_t reader = Load32(base, player + player::kReader);
    int32_t own = 0;
    if (UsesSoundLevels(base, player)) {
      own = ArgS32(rex::CallGuest(ctx, base, addr::kSndAReaderChannelPosition, {reader, uint32_t(channel)}));
      if (own == kAuto) own = 0;
    }
    int32_t base_position = requested;
    if (requested == kAuto) {
      const int32_t channels = ArgS32(rex::CallGuest(ctx, base, addr::kSndAReaderChannels, {reader}));
      base_position = channels == 2 ? (channel == 0 ? -15 : 15) : 0;
    }
    rex::Store16(base, player + player::kChannelPosition + 2 * uint32_t(channel), uint16_t(int16_t(requested)));
    if (channel < int32_t(int8_t(rex::Load8(base, player + player::kChannelCount)))) {
      rex::CallGuest(ctx, base, addr::kSndAOutputSetChannelPosition,
                     {Output(base, player), uint32_t(channel), uint32_t(base_position + own)});
    } else {
      rex::CallGuest(ctx, base, addr::kSndAReportError, {addr::kTextPositionMissingChannel});
    }
  });
  ctx.r3 = 0;
}

// SndASetPlayerPitch (r3 = player, r4 = semitones, r5 = cents)
void SndASetPlayerPitch(PPCContext& ctx, uint8_t* base) {
  const uint64_t semitones = ctx.r4, cents = ctx.r5;
  WithPlayer(ctx, base, addr::kTextSetPitchNullPlayer, [&](uint32_t player) {
    rex::CallGuest(ctx, base, addr::kSndAOutputSetPitch, {Output(base, player), semitones, cents});
  });
  ctx.r3 = 0;
}

// SndAGetPlayerPitch (r3 = player, r4 = out semitones or 0, r5 = out cents or 0)
void SndAGetPlayerPitch(PPCContext& ctx, uint8_t* base) {
  const uint64_t semitones = ctx.r4, cents = ctx.r5;
  WithPlayer(ctx, base, addr::kTextGetPitchNullPlayer, [&](uint32_t player) {
    rex::CallGuest(ctx, base, addr::kSndAOutputGetPitch, {Output(base, player), semitones, cents});
  });
  ctx.r3 = 0;
}

// SndASetPlayerPaused (r3 = player, r4 = flag)
void SndASetPlayerPaused(PPCContext& ctx, uint8_t* base) {
  const uint64_t flag = ctx.r4;
  WithPlayer(ctx, base, addr::kTextSetPausedNullPlayer, [&](uint32_t player) {
    rex::CallGuest(ctx, base, addr::kSndAOutputSetPaused, {Output(base, player), flag});
  });
  ctx.r3 = 0;
}

// SndAIsPlayerPaused (r3 = player) -> 1 or 0; 0 for a null player
void SndAIsPlayerPaused(PPCContext& ctx, uint8_t* base) {
  uint32_t paused = 0;
  WithPlayer(ctx, base, addr::kTextIsPausedNullPlayer, [&](uint32_t player) {
    paused = uint32_t(rex::CallGuest(ctx, base, addr::kSndAOutputIsPaused, {Output(base, player)}));
  });
  ctx.r3 = paused;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndASetPlayerVolume, SndASetPlayerVolume)
REX_GUEST_FUNCTION(addr::kSndASetChannelPosition, SndASetChannelPosition)
REX_GUEST_FUNCTION(addr::kSndASetPlayerPitch, SndASetPlayerPitch)
REX_GUEST_FUNCTION(addr::kSndAGetPlayerPitch, SndAGetPlayerPitch)
REX_GUEST_FUNCTION(addr::kSndASetPlayerPaused, SndASetPlayerPaused)
REX_GUEST_FUNCTION(addr::kSndAIsPlayerPaused, SndAIsPlayerPaused)

}  // namespace game::audio_a_core
