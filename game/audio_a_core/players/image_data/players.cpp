// Data of audio library A's players and player outputs: the players' refill fraction, time unit,
// named-read end and report texts; for the outputs the level factor (1: player levels are the
// voices' levels, tenths of a decibel), the pitch as 2 ^ (semitones / 12 + cents / 1200), the gains of the
// channel positions, and the texts of the sound controls. The position gains are levels in the same
// scale: at distance d of 15 from a speaker the gain is cos(d pi / 30), a constant-power pan, which
// is silence (-960) at 15; the speakers a position does not steer (low frequency and surround) get
// silence too. All values and wording are this port's.

#include <cmath>
#include <cstdint>
#include <iterator>
#include <numbers>

#include "game/audio_a_core/addresses.h"
#include "game/audio_a_core/player_records.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

constexpr float kSilence = -960.0f;

struct Text {
  uint32_t address;
  const char* text;
};

constexpr Text kTexts[] = {
    {game::ac::kTextVolumeNullPlayer, "set player volume: null player"},
    {game::ac::kTextPositionNullPlayer, "set channel position: null player"},
    {game::ac::kTextPositionBadChannel, "set channel position: channel must be 0 or 1"},
    {game::ac::kTextPositionMissingChannel, "set channel position: the player has no such channel"},
    {game::ac::kTextSetPitchNullPlayer, "set player pitch: null player"},
    {game::ac::kTextGetPitchNullPlayer, "get player pitch: null player"},
    {game::ac::kTextSetPausedNullPlayer, "set player paused: null player"},
    {game::ac::kTextIsPausedNullPlayer, "is player paused: null player"},
};

// The players' reports, in the order of PlayerReport.
constexpr const char* kPlayerReportTexts[] = {
    "create player: channel count below 1, null work area or negative size",
    "create player: more than two channels",
    "create player: all 32 players are in use",
    "create player: work area too small or not writable",
    "destroy player: null player",
    "prepare player: null player or null name",
    "start player stream: null player or null data",
    "start player stream: no memory reader could be opened",
    "stop player: null player",
    "player state: null player",
    "player loop: null player",
    "player position: null player or null out pointer",
    "player length: null player",
    "player sample rate: null player",
    "player channels: null player",
    "player prefetch: null player",
    "player step: null player",
    "sound has more channels than the player (sound/player):",
    "loop end: fewer bytes waiting than lie after the loop end",
    "player pool stopped without a start",
};
static_assert(std::size(kPlayerReportTexts) == size_t(game::audio_a_core::PlayerReport::kCount));

void LayAudioAPlayersData(uint8_t* base) {
  rex::StoreF32(base, game::ac::kLevelFactor, 1.0f);
  rex::StoreF32(base, game::ac::kSemitoneFactor, float(1.0 / 12.0));
  rex::StoreF32(base, game::ac::kCentFactor, float(1.0 / 1200.0));
  rex::StoreF64(base, game::ac::kPitchBase, 2.0);
  for (uint32_t d = 0; d < game::audio_a_core::player_output::kGainTableEntries; ++d) {
    const double amplitude = std::cos(double(d) * std::numbers::pi / 30.0);
    const float level = d < uint32_t(game::audio_a_core::player_output::kFarthest) ? float(200.0 * std::log10(amplitude)) : kSilence;
    rex::StoreF32(base, game::ac::kPositionGains + 4 * d, level);
  }
  rex::StoreF32(base, game::ac::kFixedGain, kSilence);
  for (const Text& t : kTexts) rex::StoreString(base, t.address, t.text);
  // Half the buffer is refilled at a time, times are in milliseconds, and a named read runs to the
  // file's end.
  rex::StoreF32(base, game::ac::kRefillFraction, 0.5f);
  rex::StoreF32(base, game::ac::kTimeUnitFactor, 1000.0f);
  rex::Store32(base, game::ac::kDefaultSourceEnd, 0x7FFFFFFF);
  for (uint32_t i = 0; i < std::size(kPlayerReportTexts); ++i) {
    rex::StoreString(base, game::ac::kPlayerReports + i * game::audio_a_core::kPlayerReportStride, kPlayerReportTexts[i]);
  }
}

}  // namespace

REX_IMAGE_DATA("audio_a_players", LayAudioAPlayersData)
