// The per-tick step of a stream player: opening (header read: step size, loop set-up, output rate
// and levels), buffering until enough samples wait, playing until the reader has finished and the
// channel rings have run dry, draining until the voice has stopped; and in every state the checks
// for the end of the input and for a failed source or request queue.
#include <algorithm>

#include "players_internal.h"
#include "rex/guest_range.h"

namespace game::audio_a_platform::players {

namespace {

using rex::Load32;
using rex::Load8;
using rex::Store32;
using rex::Store8;

// Signed, so that dividing the signed loop-end byte and taking its remainder stay in signed
// arithmetic.
constexpr int32_t kSector = int32_t(audio_a_core::kStreamSectorBytes);
// Upper bound on what Buffering waits for: a step of 9600 samples starts the output at 8192, a
// step of 1216 at 1216.
constexpr int32_t kStartSamplesCap = 8192;
// Playing takes a ring as run dry below this many waiting bytes: 63 lets the player move on, 64
// keeps it waiting.
constexpr int32_t kRunDryBytes = 64;
constexpr int16_t kUnscaledFormat = 10;  // a step of plain ticks: no reader of this system sets it

uint32_t F(const uint8_t* base, uint32_t player, uint32_t field) { return Load32(base, player + field); }
uint32_t Reader(const uint8_t* base, uint32_t player) { return F(base, player, audio_a_core::player::kReader); }
uint32_t Output(const uint8_t* base, uint32_t player) { return F(base, player, audio_a_core::player::kOutput); }
void SetState(uint8_t* base, uint32_t player, int8_t state) { Store8(base, player + audio_a_core::player::kState, uint8_t(state)); }
int8_t ReaderState(PPCContext& ctx, uint8_t* base, uint32_t player) {
  // Narrowing to a signed byte means that only the low eight bits of the call's result take part
  // in the comparisons with the state constants.
  return int8_t(rex::CallGuestS32(ctx, base, ac::kSndAGetStateByte, {Reader(base, player)}));
}

// Samples the reader may decode per tick: a tick's samples (three ticks' worth for a looping sound,
// a tick and a half otherwise) rounded up to whole pairs of blocks, one pair more when already whole.
int32_t SamplesPerTick(int32_t rate, int32_t ticks, bool looped, int16_t format, int32_t samples_per_block) {
  // Example: 48000 Hz at 60 ticks gives 800; unlooped that becomes 2400 / 2 = 1200, and with 32
  // samples per block the unit is 64, so (1200 + 64) / 64 = 19 units or 1216 samples. Looped, 2400
  // becomes 2432. With zero ticks n is 0 and the result is a single unit.
  int32_t n = ticks != 0 ? rate / ticks : 0;
  if (format != kUnscaledFormat) {
    n = 3 * n;
    // Halving after the multiplication loses at most half a sample: 735 becomes 2205 and then
    // 1102, where halving first would give 1101.
    if (!looped) n /= 2;
  }
  const int32_t unit = 2 * samples_per_block;
  // Adding a full unit before dividing is what moves an already whole n up by one more: 1280 with
  // a unit of 64 gives 1344. A block size of zero yields a step of 0 instead of a division by
  // zero.
  return unit != 0 ? ((n + unit) / unit) * unit : 0;
}

// Sends the stored positions to the output side again, channel 0 in every case and channel 1
// unless the reader reports exactly one channel. The fields are signed 16-bit values, so they are
// sign-extended before they go into a 64-bit argument.
void ApplyChannelPositions(PPCContext& ctx, uint8_t* base, uint32_t player) {
  const int32_t p0 = int16_t(rex::Load16(base, player + audio_a_core::player::kChannelPosition));
  rex::CallGuest(ctx, base, ac::kSndASetChannelPosition, {player, 0, Signed(p0)});
  if (rex::CallGuestS32(ctx, base, ac::kSndAReaderChannels, {Reader(base, player)}) != 1) {
    const int32_t p1 = int16_t(rex::Load16(base, player + audio_a_core::player::kChannelPosition + 2));
    rex::CallGuest(ctx, base, ac::kSndASetChannelPosition, {player, 1, Signed(p1)});
  }
}

// Runs once per tick while the state is kOpening. Each early return that leaves the state alone
// means "try again next tick"; once the reader reports kData, the whole set-up happens in one call
// and ends with the change to kBuffering.
void Opening(PPCContext& ctx, uint8_t* base, uint32_t player) {
  const uint8_t kind = Load8(base, player + audio_a_core::player::kSourceKind);
  const uint32_t source = F(base, player, audio_a_core::player::kSource);
  // A named read waits for the source to leave its previous run. Returning here keeps the request
  // flag set, so the same test is made again on the next tick.
  if (kind <= 1 && Load8(base, player + audio_a_core::player::kReadRequested) == 1) {
    if (rex::CallGuestS32(ctx, base, ac::kSndASourceGetStateLocked, {source}) == audio_a_core::source::kRunning) return;
    // The main ring, if there is one, is reset before the new read is started; doing it afterwards
    // could throw away bytes of the new file.
    if (const uint32_t ring = F(base, player, audio_a_core::player::kMainRing)) DriverOp(ctx, base, ring, audio_a_core::driver::kReset);
    rex::CallGuest(ctx, base, ac::kSndAPlayerStartNamedRead,
                   {player, F(base, player, audio_a_core::player::kReadName), F(base, player, audio_a_core::player::kReadFlags), F(base, player, audio_a_core::player::kReadStartSector),
                    F(base, player, audio_a_core::player::kReadSectors)});
    // Cleared once the read has been started, so later ticks in this state go straight to the
    // reader check.
    Store8(base, player + audio_a_core::player::kReadRequested, 0);
  }
  const int8_t reader_state = ReaderState(ctx, base, player);
  if (reader_state == audio_a_core::stream_reader::kHeaderFailed) {
    SetState(base, player, audio_a_core::player::kFailed);
    return;
  }
  // In any other state the header is not ready yet, and none of the sound's properties below can
  // be asked for.
  if (reader_state != audio_a_core::stream_reader::kData) return;
  const int32_t sound_channels = rex::CallGuestS32(ctx, base, ac::kSndAReaderChannels, {Reader(base, player)});
  const int32_t player_channels = S8(base, player + audio_a_core::player::kChannelCount);
  // A sound may have fewer channels than the player but not more: two channels on a one-channel
  // player are reported and playback is stopped, while one channel on a two-channel player goes
  // on.
  if (sound_channels > player_channels) {
    // The callees take guest addresses, so the text buffer has to lie on the guest stack. The
    // frame must stay open until the report that reads the text has returned.
    rex::GuestStackFrame frame(ctx, base, 16);
    const uint32_t text = frame.Local(0);
    rex::CallGuest(ctx, base, ac::kSndAFormatPair, {Signed(sound_channels), Signed(player_channels), text, 16});
    rex::CallGuest(ctx, base, ac::kSndAReportError2,
                   {ac::kPlayerReports + uint32_t(PlayerReport::kTooManySoundChannels) * audio_a_core::kPlayerReportStride, text});
    rex::CallGuest(ctx, base, ac::kSndAStopPlayback, {player});
    return;
  }
  const int32_t rate = rex::CallGuestS32(ctx, base, ac::kSndAReaderSampleRate, {Reader(base, player)});
  // Only a positive result counts as looping; zero and negative values take the unlooped path.
  const bool looped = rex::CallGuestS32(ctx, base, ac::kSndAReaderLoopEnabled, {Reader(base, player)}) > 0;
  const int16_t format = int16_t(rex::CallGuestS32(ctx, base, ac::kSndAReaderFormatCode, {Reader(base, player)}));
  const int32_t step =
      SamplesPerTick(rate, rex::LoadS32(base, player + audio_a_core::player::kTicksPerSecond), looped, format,
                     rex::CallGuestS32(ctx, base, ac::kSndAReaderSamplesPerBlock, {Reader(base, player)}));
  // The step is kept in the player as well as given to the reader, because Buffering derives its
  // start threshold and the amount of closing silence from it.
  SetS32(base, player + audio_a_core::player::kSamplesPerTick, step);
  const uint32_t reader = Reader(base, player);
  rex::CallGuest(ctx, base, ac::kSndAReaderSetStepSize, {reader, Signed(step)});

  uint32_t callback;
  if (looped) {
    // A looping sound in memory has no file source to stop at a sector, so the sector end and the
    // source callback are set up only for the other kinds.
    if (kind == audio_a_core::player::kMemory) {
      SetS32(base, player + audio_a_core::player::kStepWords, 0);
    } else {
      const int32_t end = rex::CallGuestS32(ctx, base, ac::kSndAReaderLoopEndByte, {Reader(base, player)});
      // Rounds up, so that the sector holding the loop end is still read. If a sector had 2048
      // bytes, a loop end at byte 5000 would give end sector 3, with 2048 - 904 = 1144 bytes left
      // over behind the loop end.
      const int32_t end_sector = end / kSector + (end % kSector != 0 ? 1 : 0);
      SetS32(base, player + audio_a_core::player::kEndSector, end_sector);
      // The outer remainder matters when the loop end falls exactly on a sector boundary: it turns
      // a whole sector of leftover into 0.
      SetS32(base, player + audio_a_core::player::kStepWords, (kSector - end % kSector) % kSector);
      rex::CallGuest(ctx, base, ac::kSndASourceSetEndLocked, {source, Signed(end_sector)});
      rex::CallGuest(ctx, base, ac::kSndASourceSetEndCallback, {source, addr::kSndAPlayerSourceEndReached, player});
      // A short file may have been read to its end, past the loop end, before its header was
      // known: the source has stopped, so it is sent back to the loop start now. (A source still
      // reading calls back at its next step.)
      SetS32(base, player + audio_a_core::player::kStepWords + 4, 0);
      // Cleared ahead of the direct call below, so that nothing the call stores here is wiped
      // afterwards.
      SetS32(base, player + audio_a_core::player::kPendingDrop, 0);
      // Both conditions are needed: a source that finished short of the end sector has not passed
      // the loop end and is left as it is.
      if (rex::CallGuestS32(ctx, base, ac::kSndASourceGetStateLocked, {source}) == audio_a_core::source::kFinished &&
          rex::CallGuestS32(ctx, base, ac::kSndASourceGetPositionLocked, {source}) >= end_sector) {
        rex::CallGuest(ctx, base, addr::kSndAPlayerSourceEndReached, {player});
      }
    }
    // The first limit of a looping sound is its loop start, not its end; the callback chosen here
    // takes over when the reader gets there.
    const int32_t loop_start = rex::CallGuestS32(ctx, base, ac::kSndAReaderLoopStartSample, {Reader(base, player)});
    SetS32(base, player + audio_a_core::player::kLoopSamples, loop_start);
    rex::CallGuest(ctx, base, ac::kSndAReaderSetLimit, {reader, Signed(loop_start)});
    callback = addr::kSndAPlayerLoopStartReached;
  } else {
    // Replaces a sector end that an earlier looping sound may have left on the source. Without a
    // source there is nothing to lift.
    if (source != 0) rex::CallGuest(ctx, base, ac::kSndASourceSetEndLocked, {source, uint64_t(audio_a_core::source::kNoLimit)});
    rex::CallGuest(
        ctx, base, ac::kSndAReaderSetLimit,
        {reader, Signed(rex::CallGuestS32(ctx, base, ac::kSndAReaderTotalSamples, {Reader(base, player)}))});
    callback = addr::kSndAPlayerSoundEndReached;
  }
  rex::CallGuest(ctx, base, ac::kSndAReaderSetMarkBytes, {reader, 0});
  rex::CallGuest(ctx, base, ac::kSndAReaderSetMarkSamples, {reader, 0});
  // The callback is registered with the player as its argument, after limit and marks have their
  // values for this sound.
  rex::CallGuest(ctx, base, ac::kSndAReaderSetLimitCallback, {reader, callback, player});

  const uint32_t output = Output(base, player);
  rex::CallGuest(ctx, base, ac::kSndAOutputSetRate, {output, Signed(rate)});
  // The output gets the sound's channel count, which may be lower than the player's.
  rex::CallGuest(ctx, base, ac::kSndAOutputSetChannelCount, {output, Signed(sound_channels)});

  // Hands the setter the value the player already stores, which applies the level again now that
  // the output has its rate and channel count.
  rex::CallGuest(ctx, base, ac::kSndASetPlayerVolume, {player, Signed(int16_t(rex::Load16(base, player + audio_a_core::player::kVolume)))});
  {
    rex::GuestStackFrame frame(ctx, base, 8);
    const uint32_t semitones = frame.Local(0), cents = frame.Local(4);
    // Zeroed first, so that a getter which writes nothing reads as "no pitch change".
    Store32(base, semitones, 0);
    Store32(base, cents, 0);
    rex::CallGuest(ctx, base, ac::kSndAGetPlayerPitch, {player, semitones, cents});
    const uint32_t s = Load32(base, semitones), c = Load32(base, cents);
    // With both parts zero the setter is not called and the rate set above stands.
    if (s != 0 || c != 0) rex::CallGuest(ctx, base, ac::kSndASetPlayerPitch, {player, s, c});
  }
  ApplyChannelPositions(ctx, base, player);
  rex::CallGuest(ctx, base, ac::kSndAOutputResetIf, {output, 1});
  // Comes last, once everything Buffering reads has been stored. Its first run is on the next
  // tick, since a step handles one state.
  SetState(base, player, audio_a_core::player::kBuffering);
}

// Fills up to `bytes` of the ring's free side with zeros and hands them to its data side.
void WriteSilence(PPCContext& ctx, uint8_t* base, uint32_t ring, int32_t bytes) {
  // The region record is filled in by the driver through a guest address, so it too must be on the
  // guest stack.
  rex::GuestStackFrame frame(ctx, base, audio_a_core::region::kBytes);
  const uint32_t rg = frame.Local(0);
  DriverOp(ctx, base, ring, audio_a_core::driver::kTake, {0, Signed(bytes), rg});
  const uint32_t pointer = Load32(base, rg + audio_a_core::region::kPointer);
  const int32_t length = rex::LoadS32(base, rg + audio_a_core::region::kLength);
  // The ring may grant less than was asked for, or nothing. Only the granted length is cleared,
  // and the fill is skipped when the range cannot be written from here.
  if (length > 0) {
    if (uint8_t* p = rex::GuestRangeWritablePointer(base, pointer, uint32_t(length))) std::fill_n(p, length, uint8_t(0));
  }
  // The commit passes back the same region record, so exactly what was taken from side 0 goes over
  // to side 1.
  DriverOp(ctx, base, ring, audio_a_core::driver::kCommit, {1, rg});
}

void Buffering(PPCContext& ctx, uint8_t* base, uint32_t player) {
  const uint32_t output = Output(base, player);
  const int32_t step = rex::LoadS32(base, player + audio_a_core::player::kSamplesPerTick);
  const int32_t buffered = rex::CallGuestS32(ctx, base, ac::kSndAOutputBufferedSamples, {output});
  const bool finished = ReaderState(ctx, base, player) == audio_a_core::stream_reader::kFinished;
  // A finished reader also ends the wait: a sound shorter than the threshold would never reach it
  // and would stay in this state.
  if (buffered >= std::min(step, kStartSamplesCap) || finished) {
    // While the start is held, the player only notes that it is ready and stays in kBuffering, so
    // this test is repeated on every tick until the hold is gone.
    if (Load8(base, player + audio_a_core::player::kHoldStart) != 0) {
      Store8(base, player + audio_a_core::player::kStarted, 1);
    } else {
      // With the output held the player still moves to kPlaying, but the voice is not started and
      // no start time or position is recorded.
      if (Load8(base, player + audio_a_core::player::kOutputHeld) == 0) {
        rex::CallGuest(ctx, base, ac::kSndAOutputStartOrStop, {output, 1});
        Store32(base, player + audio_a_core::player::kStartPosition, 0);
        Store32(base, player + audio_a_core::player::kStartTime, Load32(base, ac::kPlayerTime));
      }
      SetState(base, player, audio_a_core::player::kPlaying);
      Store8(base, player + audio_a_core::player::kStarted, 1);
    }
  }
  if (finished) {
    const int32_t channels = std::min(rex::CallGuestS32(ctx, base, ac::kSndAGetPlayerChannels, {player}), audio_a_core::player::kMaxChannels);
    // For two channels and a step of 1216 each ring is asked to take 2 * 1216 * 2 = 4864 bytes.
    // The product is formed in 64 bits and clamped, so it cannot wrap to a negative request.
    const int64_t bytes = std::min<int64_t>(int64_t(channels) * step * 2, 0x7FFFFFFF);
    for (int32_t i = 0; i < channels; ++i) {
      if (const uint32_t ring = F(base, player, audio_a_core::player::kChannelRings + 4 * uint32_t(i))) {
        WriteSilence(ctx, base, ring, int32_t(bytes));
      }
    }
  }
}

void Playing(PPCContext& ctx, uint8_t* base, uint32_t player) {
  const uint32_t reader = Reader(base, player);
  const int32_t stop_position = rex::LoadS32(base, player + audio_a_core::player::kStopPosition);
  // A stop position of 0 means that none is set. Otherwise the reader's limit is changed once the
  // bytes it has consumed reach that position.
  if (Load8(base, player + audio_a_core::player::kStopCheckOff) == 0 && stop_position != 0 &&
      rex::LoadS32(base, reader + audio_a_core::stream_reader::kConsumedBytes) >= stop_position) {
    rex::CallGuest(ctx, base, ac::kSndAReaderSetLimit, {reader, Signed(-1)});
  }
  if (ReaderState(ctx, base, player) != audio_a_core::stream_reader::kFinished) return;
  // Reached on every tick between the reader's end and the last ring running dry, so the call is
  // repeated during that time.
  rex::CallGuest(ctx, base, ac::kSndAOutputSetEndOfData, {Output(base, player)});
  const int32_t channels =
      std::min(rex::CallGuestS32(ctx, base, ac::kSndAReaderChannels, {Reader(base, player)}), audio_a_core::player::kMaxChannels);
  for (int32_t i = 0; i < channels; ++i) {
    const uint32_t ring = F(base, player, audio_a_core::player::kChannelRings + 4 * uint32_t(i));
    // One ring with enough data left keeps the whole player in kPlaying; missing rings do not hold
    // it back.
    if (ring != 0 && rex::LowS32(DriverOp(ctx, base, ring, audio_a_core::driver::kQuery, {1})) >= kRunDryBytes) return;
  }
  SetState(base, player, audio_a_core::player::kDraining);
}

void Draining(PPCContext& ctx, uint8_t* base, uint32_t player) {
  // The voice is polled once per tick, and any state but 2 ends the player.
  if (rex::CallGuestS32(ctx, base, ac::kSndAOutputVoiceState, {Output(base, player)}) != 2) SetState(base, player, audio_a_core::player::kEnded);
}

void CheckInputEnd(PPCContext& ctx, uint8_t* base, uint32_t player) {
  const uint32_t source = F(base, player, audio_a_core::player::kSource);
  if (source == 0 || rex::CallGuestS32(ctx, base, ac::kSndAGetPlayerState, {player}) == 0) return;
  const uint8_t kind = Load8(base, player + audio_a_core::player::kSourceKind);
  // Input in memory is complete from the start, so it counts as ended at once; the lower kinds
  // count only when their source has finished, and higher kinds never do. The hook call is
  // repeated on each tick for as long as this holds.
  const bool ended = kind == audio_a_core::player::kMemory ||
                     (kind < audio_a_core::player::kMemory && rex::CallGuestS32(ctx, base, ac::kSndASourceGetStateLocked, {source}) == audio_a_core::source::kFinished);
  if (ended) rex::CallGuest(ctx, base, ac::kSndAReaderRunHook3, {Reader(base, player)});
}

void CheckFailure(PPCContext& ctx, uint8_t* base, uint32_t player) {
  const uint32_t source = F(base, player, audio_a_core::player::kSource), queue = F(base, player, audio_a_core::player::kRequestQueue);
  // Either side alone is enough to fail the player; a null source or queue is skipped and not
  // queried.
  const bool failed = (source != 0 && rex::CallGuestS32(ctx, base, ac::kSndASourceGetStateLocked, {source}) == audio_a_core::source::kFailed) ||
                      (queue != 0 && rex::CallGuestS32(ctx, base, addr::kSndAGetQueueState, {queue}) == request_queue::kFailed);
  if (!failed) return;
  rex::Store16(base, player + audio_a_core::player::kErrorCode, uint16_t(-1));
  // CheckFailure runs last in the step, so kFailed replaces whatever state the same tick has just
  // set.
  SetState(base, player, audio_a_core::player::kFailed);
}

// SndAPlayerStep (r3 = player)
void SndAPlayerStep(PPCContext& ctx, uint8_t* base) {
  // Taken from the register before any guest call, because those calls use the same context.
  const uint32_t player = uint32_t(ctx.r3);
  GlobalHold hold(ctx, base);
  if (player == 0) {
    rex::CallGuest(ctx, base, ac::kSndAReportError,
                   {ac::kPlayerReports + uint32_t(PlayerReport::kStepNull) * audio_a_core::kPlayerReportStride});
    return;
  }
  // The state is read once, so a player advances through at most one handler per tick. States
  // without a handler still go through the two checks below.
  switch (S8(base, player + audio_a_core::player::kState)) {
    case audio_a_core::player::kOpening: Opening(ctx, base, player); break;
    case audio_a_core::player::kBuffering: Buffering(ctx, base, player); break;
    case audio_a_core::player::kPlaying: Playing(ctx, base, player); break;
    case audio_a_core::player::kDraining: Draining(ctx, base, player); break;
    default: break;
  }
  CheckInputEnd(ctx, base, player);
  CheckFailure(ctx, base, player);
}

// Adapts a body to the guest calling form by reading the player from r3. It adds neither the
// global hold nor a null check, which SndAPlayerStep does itself, so callers of these entry points
// must bring both.
template <void (*kBody)(PPCContext&, uint8_t*, uint32_t)>
void OnPlayer(PPCContext& ctx, uint8_t* base) {
  kBody(ctx, base, uint32_t(ctx.r3));
}
void SndAPlayerStepOpening(PPCContext& ctx, uint8_t* base) { OnPlayer<Opening>(ctx, base); }
void SndAPlayerStepBuffering(PPCContext& ctx, uint8_t* base) { OnPlayer<Buffering>(ctx, base); }
void SndAPlayerStepPlaying(PPCContext& ctx, uint8_t* base) { OnPlayer<Playing>(ctx, base); }
void SndAPlayerStepDraining(PPCContext& ctx, uint8_t* base) { OnPlayer<Draining>(ctx, base); }
void SndAPlayerCheckFailure(PPCContext& ctx, uint8_t* base) { OnPlayer<CheckFailure>(ctx, base); }
void SndAPlayerCheckInputEnd(PPCContext& ctx, uint8_t* base) { OnPlayer<CheckInputEnd>(ctx, base); }
void SndAPlayerApplyChannelPositions(PPCContext& ctx, uint8_t* base) { OnPlayer<ApplyChannelPositions>(ctx, base); }

}  // namespace

REX_GUEST_FUNCTION(addr::kSndAPlayerStep, SndAPlayerStep)
REX_GUEST_FUNCTION(addr::kSndAPlayerStepOpening, SndAPlayerStepOpening)
REX_GUEST_FUNCTION(addr::kSndAPlayerStepBuffering, SndAPlayerStepBuffering)
REX_GUEST_FUNCTION(addr::kSndAPlayerStepPlaying, SndAPlayerStepPlaying)
REX_GUEST_FUNCTION(addr::kSndAPlayerStepDraining, SndAPlayerStepDraining)
REX_GUEST_FUNCTION(addr::kSndAPlayerCheckFailure, SndAPlayerCheckFailure)
REX_GUEST_FUNCTION(addr::kSndAPlayerCheckInputEnd, SndAPlayerCheckInputEnd)
REX_GUEST_FUNCTION(addr::kSndAPlayerApplyChannelPositions, SndAPlayerApplyChannelPositions)

}  // namespace game::audio_a_platform::players
