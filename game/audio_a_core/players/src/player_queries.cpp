// What the sound layer asks of a player every frame (state, position, time, length, rate,
// channels), the prefetch and service-rate settings, and the operations the players run on their
// stream readers.
#include <algorithm>

#include "players_internal.h"

namespace game::audio_a_core::players {

namespace {

using rex::Load32;
using rex::Load8;
using rex::Store32;
using rex::Store8;

// The defaults are what a player that is neither playing, draining nor ended answers: 0 samples at
// rate 1, so dividing the two gives 0.
struct Position {
  int32_t samples = 0, rate = 1;
};

// Chooses the source of the count by state: the output's voice while playing or draining, the
// reader's own totals once ended. It takes no lock itself, and the player must not be null. The
// out words lie in a guest stack frame because the called function writes through guest addresses.
Position GetPosition(PPCContext& ctx, uint8_t* base, uint32_t player) {
  Position p;
  const uint32_t reader = Field(base, player, player::kReader);
  switch (S8(base, player + player::kState)) {
    case player::kPlaying:
    case player::kDraining: {
      rex::GuestStackFrame frame(ctx, base, 8);
      const uint32_t position = frame.Local(0), rate = frame.Local(4);
      // SndAOutputGetPosition returns without writing when the output has no voice. Zeroing both
      // words first makes that case read as 0 samples at rate 0, which SndAGetPlayerTime tests
      // for.
      Store32(base, position, 0);
      Store32(base, rate, 0);
      rex::CallGuest(ctx, base, addr::kSndAOutputGetPosition, {Field(base, player, player::kOutput), position, rate});
      p = {rex::LoadS32(base, position), rex::LoadS32(base, rate)};
      break;
    }
    case player::kEnded: {
      const int32_t bits = rex::LowS32(rex::CallGuestU32(ctx, base, addr::kSndAReaderSourceBits, {reader}));
      const int32_t total = rex::LowS32(rex::CallGuestU32(ctx, base, addr::kSndAReaderTotalSamples, {reader}));
      // The total is scaled by 16 / bits in whole numbers: a total of 1000 gives 4000 at 4 bits,
      // 2000 at 8 and 1000 at 16. A reader that reports 0 bits answers 0 samples instead of
      // dividing by zero.
      p.samples = bits != 0 ? int32_t(uint32_t(total) * uint32_t(16 / bits)) : 0;
      p.rate = rex::LowS32(rex::CallGuestU32(ctx, base, addr::kSndAReaderSampleRate, {reader}));
      break;
    }
    default: break;
  }
  // The base is added in every state, the idle default included. The sum is made in unsigned
  // arithmetic, so a long-running count wraps around instead of overflowing a signed value.
  p.samples = int32_t(uint32_t(p.samples) + Load32(base, player + player::kPositionBase));
  return p;
}

// SndAPlayerGetPosition (r3 = player, r4 = out position, r5 = out rate)
void SndAPlayerGetPosition(PPCContext& ctx, uint8_t* base) {
  // The addresses are taken out of the registers first, since the guest calls inside GetPosition
  // can overwrite r3 to r5.
  const uint32_t player = uint32_t(ctx.r3), out_position = uint32_t(ctx.r4), out_rate = uint32_t(ctx.r5);
  const Position p = GetPosition(ctx, base, player);
  SetS32(base, out_position, p.samples);
  SetS32(base, out_rate, p.rate);
}

// Refuses the query when the player or an out address is null. After a refusal the out words stay
// as the caller left them.
bool Checked(PPCContext& ctx, uint8_t* base, uint32_t player, uint32_t out_position, uint32_t out_rate) {
  if (player == 0 || out_position == 0 || out_rate == 0) {
    rex::CallGuest(ctx, base, addr::kSndAReportError, {ReportText(PlayerReport::kPositionNull)});
    return false;
  }
  return true;
}

// Needs no reload of the registers: when Checked passes it has made no guest call, so r3 to r5
// still hold the arguments SndAPlayerGetPosition reads.
void SndAPlayerPositionChecked(PPCContext& ctx, uint8_t* base) {
  if (Checked(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5))) SndAPlayerGetPosition(ctx, base);
}

void SndAGetPlayerPosition(PPCContext& ctx, uint8_t* base) {
  // The hold is given the context and can change the argument registers. They are saved before it
  // and put back, because the function called below reads its arguments from them.
  const uint64_t args[3] = {ctx.r3, ctx.r4, ctx.r5};
  GlobalHold hold(ctx, base);
  ctx.r3 = args[0], ctx.r4 = args[1], ctx.r5 = args[2];
  SndAPlayerPositionChecked(ctx, base);
}

// SndAGetPlayerTime (r3 = player) -> position / rate x the time-unit factor; 0 for a null player
void SndAGetPlayerTime(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3);
  GlobalHold hold(ctx, base);
  int32_t time = 0;
  if (player == 0) {
    rex::CallGuest(ctx, base, addr::kSndAReportError, {ReportText(PlayerReport::kPositionNull)});
  } else {
    const Position p = GetPosition(ctx, base, player);
    // A voice that reports no rate yet has played nothing.
    if (p.rate != 0) {
      // Both values become floats before the division, so fractions of a second survive: 24000
      // samples at 48000 give 0.5, where whole numbers would give 0.
      const float seconds = float(p.samples) / float(p.rate);
      time = TruncSaturate(seconds * rex::LoadF32(base, addr::kTimeUnitFactor));
    }
  }
  ctx.r3 = Signed(time);
}

// Answers the state byte with its sign, or -1 after a report for a null player.
void SndAGetPlayerState(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3);
  GlobalHold hold(ctx, base);
  int32_t state = -1;
  if (player == 0) {
    rex::CallGuest(ctx, base, addr::kSndAReportError, {ReportText(PlayerReport::kStateNull)});
  } else {
    state = S8(base, player + player::kState);
  }
  ctx.r3 = Signed(state);
}

// A value of the sound's description, answered once the header has been read (state above 1).
template <uint32_t kAccessor, PlayerReport kNull>
void SoundValue(PPCContext& ctx, uint8_t* base) {
  // A null player answers -1 and a player still opening or idle answers 0, so a caller can tell
  // misuse from "not known yet".
  const uint32_t player = uint32_t(ctx.r3);
  GlobalHold hold(ctx, base);
  int32_t value = -1;
  if (player == 0) {
    rex::CallGuest(ctx, base, addr::kSndAReportError, {ReportText(kNull)});
  } else if (S8(base, player + player::kState) > player::kOpening) {
    value = rex::LowS32(rex::CallGuestU32(ctx, base, kAccessor, {Field(base, player, player::kReader)}));
  } else {
    value = 0;
  }
  ctx.r3 = Signed(value);
}

// The length is the reader's total as it stands, without the 16 / bits scaling GetPosition applies
// to an ended player.
void SndAGetPlayerLength(PPCContext& ctx, uint8_t* base) {
  SoundValue<addr::kSndAReaderTotalSamples, PlayerReport::kLengthNull>(ctx, base);
}
void SndAGetPlayerSampleRate(PPCContext& ctx, uint8_t* base) {
  SoundValue<addr::kSndAReaderSampleRate, PlayerReport::kRateNull>(ctx, base);
}
void SndAGetPlayerChannels(PPCContext& ctx, uint8_t* base) {
  SoundValue<addr::kSndAReaderChannels, PlayerReport::kChannelsNull>(ctx, base);
}

// SndASetPlayerPrefetch (r3 = player, r4 ignored, r5 = channels, r6 = sample rate, f1 = seconds)
void SndASetPlayerPrefetch(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3);
  const int32_t channels = rex::LowS32(ctx.r5), rate = rex::LowS32(ctx.r6);
  // f1 is read before the hold for the same reason as the integer registers: code run by the hold
  // may use it.
  const float seconds = float(ctx.f1);
  GlobalHold hold(ctx, base);
  if (player == 0) {
    rex::CallGuest(ctx, base, addr::kSndAReportError, {ReportText(PlayerReport::kPrefetchNull)});
    return;
  }
  const int32_t samples = TruncSaturate(float(rate) * seconds);
  // Counts 18 bytes per channel for each whole 32 samples, then divides down to sectors. At 48000
  // Hz, 1 second and 2 channels: 48000 / 32 = 1500, times 2 times 18 = 54000, divided by 2048 =
  // 26. The 64-bit product cannot overflow here.
  const int64_t wide = ((int64_t(samples / 32) * channels * 18) / 2048);
  const int32_t buffer = int16_t(rex::Load16(base, player + player::kBufferSectors));
  // The refill mark is capped at the buffer: 26 sectors wanted from a buffer of 20 become 20. The
  // lower bound keeps the narrowing to 32 bits exact.
  const int32_t sectors = wide >= buffer ? buffer : int32_t(std::max<int64_t>(wide, INT32_MIN));
  rex::Store16(base, player + player::kRefillSectors, uint16_t(sectors));
  // A source that exists learns the new mark at once, in bytes. SndAPlayerStartNamedRead passes
  // the stored sector count on again at the next start.
  if (const uint32_t source = Field(base, player, player::kSource)) {
    rex::CallGuest(ctx, base, addr::kSndASourceSetFill,
                   {source, Signed(int32_t(uint32_t(sectors) * kStreamSectorBytes)), Signed(buffer * int32_t(kStreamSectorBytes))});
  }
}

// Build copies this word into a new player's kTicksPerSecond, so storing it leaves the copies in
// built players alone.
void SndASetServiceRate(PPCContext& ctx, uint8_t* base) { Store32(base, addr::kServiceRate, uint32_t(ctx.r3)); }

// ---- operations on a player's stream reader ----

uint32_t InfoOf(const uint8_t* base, uint32_t reader) { return reader != 0 ? Load32(base, reader + stream_reader::kInfo) : 0; }

// Reads the byte at offset 1 of the record in r3 with its sign.
void SndAGetStateByte(PPCContext& ctx, uint8_t* base) { ctx.r3 = Signed(S8(base, uint32_t(ctx.r3) + 1)); }

// Stores the input but leaves the counts alone. Attach therefore calls SndAReaderReset right after
// it.
void SndAReaderAttach(PPCContext& ctx, uint8_t* base) {
  const uint32_t reader = uint32_t(ctx.r3);
  Store32(base, reader + stream_reader::kInput, uint32_t(ctx.r4));
  rex::CallGuest(ctx, base, addr::kSndAInfoExtAttach, {InfoOf(base, reader)});
}

// The size is kept in the reader and handed to its info as well. SndAReaderReset puts the reader's
// copy back to kNoLimit, so a step size meant for a new input is set after the reset.
void SndAReaderSetStepSize(PPCContext& ctx, uint8_t* base) {
  const uint32_t reader = uint32_t(ctx.r3), samples = uint32_t(ctx.r4);
  Store32(base, reader + stream_reader::kMaxStepSamples, samples);
  rex::CallGuest(ctx, base, addr::kSndAInfoSetStepSize, {InfoOf(base, reader), samples});
}

// A null reader is passed on as info 0.
void SndAReaderRunHook3(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSndAInfoExtHook3, {InfoOf(base, uint32_t(ctx.r3))});
}

// SndAReaderReset: ready for a new input. The delivered and consumed counts start again with it, so
// a following sound and the stop position count from its own start.
void SndAReaderReset(PPCContext& ctx, uint8_t* base) {
  // kInput and kInfo are deliberately not in the list: the input has just been attached when
  // Attach calls this, and the info stays with the reader until it is destroyed.
  const uint32_t reader = uint32_t(ctx.r3);
  for (uint32_t field : {stream_reader::kDeliveredSamples, stream_reader::kConsumedBytes, stream_reader::kPosition, stream_reader::kMarkSamples, stream_reader::kMarkBytes}) {
    Store32(base, reader + field, 0);
  }
  SetS32(base, reader + stream_reader::kMaxStepSamples, kNoLimit);
  SetS32(base, reader + stream_reader::kLimit, -1);
  Store8(base, reader + stream_reader::kEndAtInputEnd, 0);
  Store8(base, reader + stream_reader::kState, uint8_t(stream_reader::kHeader));
}

void SndAReaderDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t reader = uint32_t(ctx.r3);
  if (reader == 0) return;
  if (const uint32_t info = InfoOf(base, reader)) {
    // The link is cleared before the info is freed, so the reader never points at a freed info.
    // The rings and the input are not closed here; the player's Destroy and Reset see to those.
    Store32(base, reader + stream_reader::kInfo, 0);
    rex::CallGuest(ctx, base, addr::kSndAInfoFree, {info});
  }
  rex::FillGuest(base, reader, 0, stream_reader::kBytes);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndAPlayerGetPosition, SndAPlayerGetPosition)
REX_GUEST_FUNCTION(addr::kSndAPlayerPositionChecked, SndAPlayerPositionChecked)
REX_GUEST_FUNCTION(addr::kSndAGetPlayerPosition, SndAGetPlayerPosition)
REX_GUEST_FUNCTION(addr::kSndAGetPlayerTime, SndAGetPlayerTime)
REX_GUEST_FUNCTION(addr::kSndAGetPlayerState, SndAGetPlayerState)
REX_GUEST_FUNCTION(addr::kSndAGetPlayerLength, SndAGetPlayerLength)
REX_GUEST_FUNCTION(addr::kSndAGetPlayerSampleRate, SndAGetPlayerSampleRate)
REX_GUEST_FUNCTION(addr::kSndAGetPlayerChannels, SndAGetPlayerChannels)
REX_GUEST_FUNCTION(addr::kSndASetPlayerPrefetch, SndASetPlayerPrefetch)
REX_GUEST_FUNCTION(addr::kSndASetServiceRate, SndASetServiceRate)
REX_GUEST_FUNCTION(addr::kSndAGetStateByte, SndAGetStateByte)
REX_GUEST_FUNCTION(addr::kSndAReaderAttach, SndAReaderAttach)
REX_GUEST_FUNCTION(addr::kSndAReaderSetStepSize, SndAReaderSetStepSize)
REX_GUEST_FUNCTION(addr::kSndAReaderRunHook3, SndAReaderRunHook3)
REX_GUEST_FUNCTION(addr::kSndAReaderReset, SndAReaderReset)
REX_GUEST_FUNCTION(addr::kSndAReaderDestroy, SndAReaderDestroy)

}  // namespace game::audio_a_core::players
