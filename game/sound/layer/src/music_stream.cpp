// The music stream over one of audio library A's stream players: play, stop and pause wishes that
// the per-frame update carries out against the player's state, the level, and the length and play
// position in sixtieths of a second.
#include "game/audio_a_core/addresses.h"
#include "game/resources/addresses.h"
#include "guest/startup.h"
#include "layer_internal.h"
#include "rex/function_table.h"

namespace game::sound::layer {
namespace {

using rex::Load32;
using rex::Load8;
using rex::Store32;
using rex::Store8;

// 0 until SoundStreamStart has made a player; after that the same player serves every later start.
uint32_t Player(const uint8_t* base, uint32_t s) { return Load32(base, s + stream::kPlayer); }
int32_t RequestOf(const uint8_t* base, uint32_t s) { return int32_t(Load32(base, s + stream::kRequest)); }
// A play wish counts as active before the update has started it, and a stream with a stop wish
// stays active until an update clears its playing word.
bool Active(const uint8_t* base, uint32_t s) {
  return RequestOf(base, s) == stream::kRequestPlay || int32_t(Load32(base, s + stream::kPlaying)) == 1;
}
uint32_t Instance(uint32_t index) { return index == 0 ? addr::kSoundStream : 0; }

// (index) -> the stream, or 0 for every index but 0
void SoundStreamInstance(PPCContext& ctx, uint8_t*) { ctx.r3 = Instance(uint32_t(ctx.r3)); }

// (stream, name, hold) -> 1
void SoundStreamRequestPlay(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3), name = uint32_t(ctx.r4);
  const uint8_t hold = uint8_t(ctx.r5);
  // The text is copied out first, so the name may even point into the stream's own name, as
  // SoundStreamNameText hands it out, and still survive the assignment below.
  const std::string text = NameText(base, name);
  ctx.r3 = 1;
  // Only a request without hold may resume in place; one with hold is queued as a new start even
  // for the same name.
  if (hold == 0) {
    const uint32_t player = Player(base, s);
    const bool paused = player != 0 && rex::CallGuest(ctx, base, ac::kSndAIsPlayerPaused, {player}) == 1;
    // The same stream, active and paused (held, or paused by the game): resume it in place.
    if (StringEquals(ctx, base, s + stream::kName, text) && Active(base, s) && paused) {
      rex::CallGuest(ctx, base, ac::kSndASetPlayerPaused, {player, 0});
      // With the hold cleared, SoundStreamApplyPause acts on this stream again.
      Store8(base, s + stream::kHold, 0);
      ctx.r3 = 1;
      return;
    }
  }
  // The new wish replaces one still waiting, so the last request before an update wins. The name
  // changes at once, even while the player is still busy with the previous stream.
  StringAssign(ctx, base, s + stream::kName, text);
  Store32(base, s + stream::kRequest, uint32_t(stream::kRequestPlay));
  Store8(base, s + stream::kHold, hold);
  ctx.r3 = 1;
}

// Only records the wish, overwriting a waiting play. SoundStreamUpdate does the halting.
void SoundStreamRequestStop(PPCContext& ctx, uint8_t* base) {
  Store32(base, uint32_t(ctx.r3) + stream::kRequest, uint32_t(stream::kRequestStop));
  ctx.r3 = 1;
}

// (stream, paused): a held stream ignores pause wishes
void SoundStreamApplyPause(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3), paused = uint32_t(ctx.r4) & 0xFF;
  const uint32_t player = Player(base, s);
  if (player == 0 || !Active(base, s) || Load8(base, s + stream::kHold) != 0) return;
  const bool is_paused = rex::CallGuest(ctx, base, ac::kSndAIsPlayerPaused, {player}) == 1;
  // The player is called only when its state differs from the wish, so repeating a pause or a
  // resume does nothing.
  if (is_paused && paused == 0) {
    rex::CallGuest(ctx, base, ac::kSndASetPlayerPaused, {player, 0});
  } else if (!is_paused && paused != 0) {
    rex::CallGuest(ctx, base, ac::kSndASetPlayerPaused, {player, 1});
  }
}

// Zero is the ceiling: 5 becomes 0, a level under kLevelFloor becomes kLevelFloor, and one in
// between passes unchanged.
int32_t ClampLevel(int32_t level) { return level > 0 ? 0 : (level < stream::kLevelFloor ? stream::kLevelFloor : level); }

// The level is only stored here. It reaches the player at the next start, or at the next update
// that finds the player busy, so it may be set before a player exists.
void SoundStreamSetLevel(PPCContext& ctx, uint8_t* base) {
  Store32(base, uint32_t(ctx.r3) + stream::kLevel, uint32_t(ClampLevel(int32_t(uint32_t(ctx.r4)))));
}

// Length and position are the values of the last SoundStreamUpdate, and 0 if that update found the
// player idle.
void SoundStreamLengthTicks(PPCContext& ctx, uint8_t* base) { ctx.r3 = Load32(base, uint32_t(ctx.r3) + stream::kLengthTicks); }
void SoundStreamPositionTicks(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Load32(base, uint32_t(ctx.r3) + stream::kPositionTicks);
}
// The result points into the stream's own string, so a later play request can change or move the
// text under whoever holds it.
void SoundStreamNameText(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = guest::GuestString(ctx, base, uint32_t(ctx.r3) + stream::kName).data();
}

// (stream) -> 1 when a player was stopped and unpaused
void SoundStreamHalt(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = Player(base, uint32_t(ctx.r3));
  if (player == 0) {
    ctx.r3 = 0;
    return;
  }
  // Stop comes before unpause, since the other order would release a paused player while it still
  // had a stream to play. Lifting the pause keeps it from carrying over to the next use of the
  // player.
  rex::CallGuest(ctx, base, ac::kSndAStopPlayback, {player});
  rex::CallGuest(ctx, base, ac::kSndASetPlayerPaused, {player, 0});
  ctx.r3 = 1;
}

// (stream) -> 1, also when no player could be made
void SoundStreamStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3);
  ctx.r3 = 1;
  if (Player(base, s) == 0) {
    // The player works in memory inside the stream's own storage, so that area must not be cleared
    // or reused once the player exists.
    Store32(base, s + stream::kPlayer,
            uint32_t(rex::CallGuest(ctx, base, ac::kSndACreatePlayer,
                                    {stream::kPlayerCount, s + stream::kWorkArea, stream::kWorkAreaSize})));
  }
  const uint32_t player = Player(base, s);
  ctx.r3 = 1;
  if (player == 0) return;
  // Set before the stream is prepared, so a held stream is already paused when it becomes ready.
  // With no hold this also lifts a pause left on a reused player.
  rex::CallGuest(ctx, base, ac::kSndASetPlayerPaused, {player, Load8(base, s + stream::kHold) != 0 ? 1u : 0u});
  // The full path: the last file-search root, the separator, the name.
  uint32_t root = 0;
  // The walk ends at the first index that gives 0 and keeps the root before it: with roots at 0
  // and 1 and none at 2, root 1 is used. With none at all the path begins with the separator.
  for (uint32_t i = 0;; ++i) {
    const uint32_t r = uint32_t(rex::CallGuest(ctx, base, resources::addr::kResourceSearchRoot, {i}));
    if (r == 0) break;
    root = r;
  }
  // The path is built in guest memory because the player takes a guest address. The frame holds
  // only the string's fields, so the string must be constructed before use and released before the
  // frame ends.
  rex::GuestStackFrame frame(ctx, base, kStringField);
  const uint32_t path = frame.Local(0);
  guest::GuestString full(ctx, base, path);
  full.Construct();
  if (root != 0) full.Append(NameText(base, root));
  full.Append(NameText(base, addr::kSoundPathSeparator).substr(0, 1));
  full.Append(guest::GuestString(ctx, base, s + stream::kName).Get());
  // The factor is a float argument passed in f1 to the call right below.
  ctx.f1 = double(rex::LoadF32(base, addr::kSoundStreamRateFactor));
  rex::CallGuest(ctx, base, ac::kSndASetPlayerPrefetch, {player, 0, stream::kChannels, stream::kRate});
  rex::CallGuest(ctx, base, ac::kSndAPlayerPrepareNamed, {player, full.data()});
  // The update that starts a stream returns before its own volume call, so the stored level has to
  // be applied here.
  rex::CallGuest(ctx, base, ac::kSndASetPlayerVolume, {player, Load32(base, s + stream::kLevel)});
  full.Release();
  ctx.r3 = 1;
}

// Sixtieths of a second of a sample count at a rate (the rate positive). The product is taken in 64
// bits: in 32 it wraps for sources past about twelve minutes at 48 kHz.
uint32_t Ticks(int32_t count, int32_t rate) { return uint32_t(int64_t(count) * 60 / int64_t(rate)); }

// Carries out a wish only when the player is idle (states 0, 5 and 6). A busy player is first
// halted, so changing streams takes at least two updates: one to halt, a later one to start the
// new name.
void SoundStreamUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3);
  const uint32_t player = Player(base, s);
  // A missing player counts as state 0, which lets the first play wish through to
  // SoundStreamStart, where the player is made.
  const uint32_t state = player != 0 ? uint32_t(rex::CallGuest(ctx, base, ac::kSndAGetPlayerState, {player})) : 0;
  // Cleared up front so that no early return leaves the previous update's values behind.
  Store32(base, s + stream::kLengthTicks, 0);
  Store32(base, s + stream::kPositionTicks, 0);
  Store32(base, s + stream::kPlaying, 0);
  // A negative state becomes a large unsigned number and leaves here too. The waiting wish is
  // kept.
  if (state > 6) return;
  if (state == 0 || state == 5 || state == 6) {
    if (RequestOf(base, s) == stream::kRequestPlay) {
      rex::CallGuest(ctx, base, addr::kSoundStreamStart, {s});
      // The wish is used up even when no player could be made. The playing word set next keeps the
      // stream active until the next update reads the player's real state.
      Store32(base, s + stream::kRequest, 0);
      Store32(base, s + stream::kPlaying, 1);
    } else {
      // Reached with a stop wish and also with no wish, so an idle player is stopped and unpaused
      // at each update; without a player the halt does nothing.
      Store32(base, s + stream::kRequest, 0);
      rex::CallGuest(ctx, base, addr::kSoundStreamHalt, {s});
    }
    return;
  }
  Store32(base, s + stream::kPlaying, 1);
  const int32_t length = int32_t(uint32_t(rex::CallGuest(ctx, base, ac::kSndAGetPlayerLength, {player})));
  const int32_t rate = int32_t(uint32_t(rex::CallGuest(ctx, base, ac::kSndAGetPlayerSampleRate, {player})));
  uint32_t length_ticks = 0, position_ticks = 0;
  // 96000 samples at 48000 per second give 96000 * 60 / 48000 = 120 ticks. A rate of 0 or less
  // leaves the length at 0 and avoids the division.
  if (rate > 0) length_ticks = Ticks(length, rate);
  {
    rex::GuestStackFrame frame(ctx, base, 8);
    const uint32_t out = frame.Local(0);
    // Both words start at 0, so if the call writes nothing the rate reads 0 and the position stays
    // 0.
    Store32(base, out, 0);
    Store32(base, out + 4, 0);
    rex::CallGuest(ctx, base, ac::kSndAGetPlayerPosition, {player, out, out + 4});
    const int32_t count = int32_t(Load32(base, out)), count_rate = int32_t(Load32(base, out + 4));
    if (count_rate > 0) position_ticks = Ticks(count, count_rate);
  }
  // With a length of 7200 ticks, position 7500 becomes 300, while exactly 7200 stays 7200. The
  // zero test guards the remainder.
  if (length_ticks != 0 && position_ticks > length_ticks) position_ticks %= length_ticks;  // looping
  Store32(base, s + stream::kLengthTicks, length_ticks);
  Store32(base, s + stream::kPositionTicks, position_ticks);
  rex::CallGuest(ctx, base, ac::kSndASetPlayerVolume, {player, Load32(base, s + stream::kLevel)});
  // A wish waits while the player is just prepared; otherwise the player halts and the next update
  // carries the wish out.
  if (state != 1 && RequestOf(base, s) != 0) rex::CallGuest(ctx, base, addr::kSoundStreamHalt, {s});
}

void SoundStreamUpdateAll(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSoundStreamUpdate, {addr::kSoundStream});
}

// (index, name, hold byte) -> 1 accepted
void SoundStreamPlay(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = Instance(uint32_t(ctx.r3));
  // Starting also needs the stream switch; stopping does not check it, so a stream can still be
  // stopped while that switch is off.
  if (!Enabled(base) || Load8(base, Block() + block::kStreamEnabled) == 0 || s == 0) {
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = rex::CallGuest(ctx, base, addr::kSoundStreamRequestPlay, {s, uint32_t(ctx.r4), uint32_t(ctx.r5) & 0xFF});
}

// (index) -> 1 accepted
void SoundStreamStop(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = Instance(uint32_t(ctx.r3));
  if (!Enabled(base) || s == 0) {
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = rex::CallGuest(ctx, base, addr::kSoundStreamRequestStop, {s});
}

void SoundStreamIsActive(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = Instance(uint32_t(ctx.r3));
  // A disabled layer reports 0 even if the stream's own words say it is active.
  ctx.r3 = Enabled(base) && s != 0 && Active(base, s) ? 1 : 0;
}

void SoundStreamSetPaused(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = Instance(uint32_t(ctx.r3));
  if (!Enabled(base) || s == 0) return;
  rex::CallGuest(ctx, base, addr::kSoundStreamApplyPause, {s, uint32_t(ctx.r4) & 0xFF});
}

// (stream index, music level) -> 1 when the level was stored
void SoundStreamApplyIfReady(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = Instance(uint32_t(ctx.r3));
  if (!Enabled(base) || s == 0) {
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, addr::kSoundStreamSetLevel, {s, uint32_t(ctx.r4)});
  ctx.r3 = 1;
}

// Widened as a signed number, so a negative floor keeps its sign in the 64-bit register.
void SoundVolumeFloor(PPCContext& ctx, uint8_t*) { ctx.r3 = uint64_t(int64_t(stream::kLevelFloor)); }

// The stream's storage: the work area cleared, the fields as the image lays them (an empty name).
void SoundStreamInitialiser(PPCContext& ctx, uint8_t* base) {
  rex::FillGuest(base, addr::kSoundStream + stream::kWorkArea, 0, stream::kWorkAreaSize);
  // Registers SoundStreamExit to run at exit, where it releases the name's buffer.
  rex::CallGuest(ctx, base, guest::kRegisterAtExit, {addr::kSoundStreamExit});
}
void SoundStreamExit(PPCContext& ctx, uint8_t* base) {
  guest::GuestString(ctx, base, addr::kSoundStream + stream::kName).Release();
}

}  // namespace

// The functions above call one another through these guest addresses, as SoundStreamUpdate does
// for start and halt, so each needs its registration here.
REX_GUEST_FUNCTION(addr::kSoundStreamInstance, SoundStreamInstance)
REX_GUEST_FUNCTION(addr::kSoundStreamRequestPlay, SoundStreamRequestPlay)
REX_GUEST_FUNCTION(addr::kSoundStreamRequestStop, SoundStreamRequestStop)
REX_GUEST_FUNCTION(addr::kSoundStreamApplyPause, SoundStreamApplyPause)
REX_GUEST_FUNCTION(addr::kSoundStreamSetLevel, SoundStreamSetLevel)
REX_GUEST_FUNCTION(addr::kSoundStreamLengthTicks, SoundStreamLengthTicks)
REX_GUEST_FUNCTION(addr::kSoundStreamPositionTicks, SoundStreamPositionTicks)
REX_GUEST_FUNCTION(addr::kSoundStreamNameText, SoundStreamNameText)
REX_GUEST_FUNCTION(addr::kSoundStreamHalt, SoundStreamHalt)
REX_GUEST_FUNCTION(addr::kSoundStreamStart, SoundStreamStart)
REX_GUEST_FUNCTION(addr::kSoundStreamUpdate, SoundStreamUpdate)
REX_GUEST_FUNCTION(addr::kSoundStreamUpdateAll, SoundStreamUpdateAll)
REX_GUEST_FUNCTION(addr::kSoundStreamPlay, SoundStreamPlay)
REX_GUEST_FUNCTION(addr::kSoundStreamStop, SoundStreamStop)
REX_GUEST_FUNCTION(addr::kSoundStreamIsActive, SoundStreamIsActive)
REX_GUEST_FUNCTION(addr::kSoundStreamSetPaused, SoundStreamSetPaused)
REX_GUEST_FUNCTION(addr::kSoundStreamApplyIfReady, SoundStreamApplyIfReady)
REX_GUEST_FUNCTION(addr::kSoundVolumeFloor, SoundVolumeFloor)
REX_GUEST_FUNCTION(addr::kSoundStreamInitialiser, SoundStreamInitialiser)
REX_GUEST_FUNCTION(addr::kSoundStreamExit, SoundStreamExit)

}  // namespace game::sound::layer
