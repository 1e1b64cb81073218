// The callbacks through which a player's stream reader and stream source report a loop point or
// the end of a sound: the loop region repeats without a gap (the input is moved back to the loop
// start and the decoder gets the state it had there), and a looping player goes on with the sound
// that follows in its input.
#include "players_internal.h"

namespace game::audio_a_platform::players {

namespace {

using rex::Load32;
using rex::Load8;
using rex::Store16;
using rex::Store32;

constexpr int32_t kSector = int32_t(audio_a_core::kStreamSectorBytes);
constexpr int32_t kFree = 0, kData = 1;
constexpr int32_t kWholeSide = 0x7FFFFFFF;

struct Loop {
  int32_t start_sample, start_byte, end_sample;
};

Loop LoopOf(PPCContext& ctx, uint8_t* base, uint32_t reader) {
  return {rex::CallGuestS32(ctx, base, ac::kSndAReaderLoopStartSample, {reader}), rex::CallGuestS32(ctx, base, ac::kSndAReaderLoopStartByte, {reader}),
          rex::CallGuestS32(ctx, base, ac::kSndAReaderLoopEndSample, {reader})};
}

// The reader counts the loop length from the loop start again.
void Rearm(PPCContext& ctx, uint8_t* base, uint32_t player, uint32_t reader, const Loop& loop) {
  const int32_t length = loop.end_sample - loop.start_sample;
  rex::CallGuest(ctx, base, ac::kSndAReaderSetMarkSamples, {reader, 0});
  SetS32(base, player + audio_a_core::player::kLoopSamples, length);
  rex::CallGuest(ctx, base, ac::kSndAReaderSetLimit, {reader, Signed(length)});
  rex::CallGuest(ctx, base, ac::kSndAReaderSetMarkBytes, {reader, Signed(loop.start_byte)});
  rex::CallGuest(ctx, base, ac::kSndAReaderSetPosition, {reader, Signed(loop.start_sample)});
}

// Drops up to `bytes` from the front of the input's data side; answers the bytes dropped.
int32_t Drop(PPCContext& ctx, uint8_t* base, uint32_t input, int32_t bytes) {
  rex::GuestStackFrame frame(ctx, base, audio_a_core::region::kBytes);
  const uint32_t rg = frame.Local(0);
  DriverOp(ctx, base, input, audio_a_core::driver::kTake, {uint32_t(kData), Signed(bytes), rg});
  const int32_t taken = rex::LoadS32(base, rg + audio_a_core::region::kLength);
  DriverOp(ctx, base, input, audio_a_core::driver::kCommit, {uint32_t(kFree), rg});
  return taken;
}

// Drops `bytes` from the input across the ring's wrap; answers the bytes dropped.
int32_t DropAll(PPCContext& ctx, uint8_t* base, uint32_t input, int32_t bytes) {
  int32_t dropped = 0;
  while (dropped < bytes) {
    const int32_t n = Drop(ctx, base, input, bytes - dropped);
    if (n <= 0) break;
    dropped += n;
  }
  return dropped;
}

void LoopStartReached(PPCContext& ctx, uint8_t* base, uint32_t player) {
  const uint32_t reader = Load32(base, player + audio_a_core::player::kReader);
  const Loop loop = LoopOf(ctx, base, reader);
  rex::CallGuest(ctx, base, ac::kSndAReaderGetDecoderParams, {reader});
  Rearm(ctx, base, player, reader, loop);
  rex::CallGuest(ctx, base, ac::kSndAReaderSetLimitCallback, {reader, addr::kSndAPlayerLoopEndReached, player});
}

void LoopEndReached(PPCContext& ctx, uint8_t* base, uint32_t player) {
  const uint32_t reader = Load32(base, player + audio_a_core::player::kReader), input = Load32(base, player + audio_a_core::player::kInput);
  const uint8_t kind = Load8(base, player + audio_a_core::player::kSourceKind);
  const Loop loop = LoopOf(ctx, base, reader);
  if ((kind == 2 || kind == 3) && Load8(base, player + audio_a_core::player::kStopCheckOff) == 0) {
    rex::CallGuest(ctx, base, ac::kSndAReaderSetLimit, {reader, Signed(-1)});
    return;
  }
  // The bytes of the loop end's last sector after the loop end are not part of the sound. When the
  // source was sent back to the loop start's sector, so are the sectors it read past the loop end
  // before the loop was known, and the bytes of that sector before the loop start.
  const int32_t pending = rex::LoadS32(base, player + audio_a_core::player::kPendingDrop);
  int32_t skip = pending;
  if (pending == 0) {
    skip = rex::LoadS32(base, player + audio_a_core::player::kStepWords);
    if (kind < audio_a_core::player::kMemory && Load8(base, player + audio_a_core::player::kStopCheckOff) != 0) {
      skip += rex::LoadS32(base, player + audio_a_core::player::kStepWords + 4) + loop.start_byte % kSector;
      SetS32(base, player + audio_a_core::player::kStepWords + 4, 0);
    }
  }
  const int32_t left = skip - DropAll(ctx, base, input, skip);
  SetS32(base, player + audio_a_core::player::kPendingDrop, 0);
  if (left > 0) {
    // A source still reading (the rewound read is late) delivers the rest later: the loop stays at
    // its end, so the reader decodes nothing and calls back again, until all of them are dropped.
    const uint32_t source = Load32(base, player + audio_a_core::player::kSource);
    if (kind < audio_a_core::player::kMemory && source != 0 &&
        rex::CallGuestS32(ctx, base, ac::kSndASourceGetStateLocked, {source}) == audio_a_core::source::kRunning) {
      SetS32(base, player + audio_a_core::player::kPendingDrop, left);
      return;
    }
    rex::CallGuest(ctx, base, ac::kSndAReportError,
                   {ac::kPlayerReports + uint32_t(PlayerReport::kLoopEndShort) * audio_a_core::kPlayerReportStride});
  }
  Rearm(ctx, base, player, reader, loop);
  if (kind == audio_a_core::player::kMemory) {
    DriverOp(ctx, base, input, audio_a_core::driver::kReset);
    Drop(ctx, base, input, loop.start_byte);
  }
  rex::CallGuest(ctx, base, ac::kSndAReaderSetDecoderParams, {reader});
  SetS32(base, player + audio_a_core::player::kLoopRewinds, rex::LoadS32(base, player + audio_a_core::player::kLoopRewinds) + 1);
}

void SourceEndReached(PPCContext& ctx, uint8_t* base, uint32_t player) {
  const uint32_t source = Load32(base, player + audio_a_core::player::kSource), reader = Load32(base, player + audio_a_core::player::kReader);
  if (source == 0 || reader == 0) return;
  const int32_t start_byte = rex::CallGuestS32(ctx, base, ac::kSndAReaderLoopStartByte, {reader});
  const uint8_t kind = Load8(base, player + audio_a_core::player::kSourceKind);
  if (kind == 4) {
    rex::CallGuest(ctx, base, ac::kSndASourceSetEndLocked, {source, uint64_t(audio_a_core::source::kNoLimit)});
  } else if (Load8(base, player + audio_a_core::player::kStopCheckOff) != 0) {
    // The source reads on from the loop start's sector; its end stays the loop end's. Sectors it
    // read past the end sector (before the loop was known) are dropped at the next loop end.
    const int32_t past = rex::CallGuestS32(ctx, base, ac::kSndASourceGetPositionLocked, {source}) - rex::LoadS32(base, player + audio_a_core::player::kEndSector);
    if (past > 0) SetS32(base, player + audio_a_core::player::kStepWords + 4, rex::LoadS32(base, player + audio_a_core::player::kStepWords + 4) + past * kSector);
    rex::CallGuest(ctx, base, ac::kSndASourceSetPositionLocked, {source, Signed(start_byte / kSector)});
    // A source that had read to its file's end before the loop was known reads again.
    if (rex::CallGuestS32(ctx, base, ac::kSndASourceGetStateLocked, {source}) == audio_a_core::source::kFinished) {
      rex::CallGuest(ctx, base, ac::kSndASourceStart, {source});
    }
  } else {
    if (rex::LoadS32(base, reader + audio_a_core::stream_reader::kConsumedBytes) >= rex::LoadS32(base, player + audio_a_core::player::kStopPosition)) {
      rex::CallGuest(ctx, base, ac::kSndAReaderSetLimit, {reader, Signed(-1)});
    }
    rex::CallGuest(ctx, base, ac::kSndASourceSetEndLocked, {source, uint64_t(audio_a_core::source::kNoLimit)});
  }
}


uint32_t RegionPointer(const uint8_t* base, uint32_t rg) { return Load32(base, rg + audio_a_core::region::kPointer); }
int32_t RegionLength(const uint8_t* base, uint32_t rg) { return rex::LoadS32(base, rg + audio_a_core::region::kLength); }

// Looks for the next sound's header in the region from `from` on; answers its offset in the region.
bool FindHeader(PPCContext& ctx, uint8_t* base, int16_t format, uint32_t rg, int32_t from, uint32_t out16, int32_t* at) {
  const int32_t length = RegionLength(base, rg);
  if (from > length) return false;
  const uint32_t finder = format == audio_a_core::sound_info::kFormatWave ? addr::kSndAFindFormatTag : addr::kSndABlockFindMarker;
  Store16(base, out16, 0);
  if (rex::CallGuestS32(ctx, base, finder, {RegionPointer(base, rg) + uint32_t(from), Signed(length - from), out16}) != 0) return false;
  *at = from + rex::Load16(base, out16);
  return true;
}

// Drops the region's first `at` bytes and gives the rest back to the data side.
void DropFront(PPCContext& ctx, uint8_t* base, uint32_t input, uint32_t rg, int32_t at, uint32_t first, uint32_t rest) {
  rex::CallGuest(ctx, base, ac::kSndARingRegion, {rg, Signed(at), first, rest});
  DriverOp(ctx, base, input, audio_a_core::driver::kCommit, {uint32_t(kFree), first});
  DriverOp(ctx, base, input, audio_a_core::driver::kGiveBack, {uint32_t(kData), rest});
}

void SoundEndReached(PPCContext& ctx, uint8_t* base, uint32_t player) {
  if (Load8(base, player + audio_a_core::player::kLoop) == 0) return;
  const uint32_t reader = Load32(base, player + audio_a_core::player::kReader), input = Load32(base, player + audio_a_core::player::kInput);
  rex::GuestStackFrame frame(ctx, base, 4 * audio_a_core::region::kBytes + 8);
  const uint32_t a = frame.Local(0), b = frame.Local(audio_a_core::region::kBytes);
  const uint32_t first = frame.Local(2 * audio_a_core::region::kBytes), rest = frame.Local(3 * audio_a_core::region::kBytes);
  const uint32_t out16 = frame.Local(4 * audio_a_core::region::kBytes);
  DriverOp(ctx, base, input, audio_a_core::driver::kTake, {uint32_t(kData), uint32_t(kWholeSide), a});
  DriverOp(ctx, base, input, audio_a_core::driver::kTake, {uint32_t(kData), uint32_t(kWholeSide), b});
  auto give_up = [&] {
    DriverOp(ctx, base, input, audio_a_core::driver::kGiveBack, {uint32_t(kData), b});
    DriverOp(ctx, base, input, audio_a_core::driver::kGiveBack, {uint32_t(kData), a});
    rex::CallGuest(ctx, base, ac::kSndASetPlayerLoop, {player, 0});
  };
  const int16_t format = int16_t(rex::CallGuestS32(ctx, base, ac::kSndAReaderFormatCode, {reader}));
  int32_t skip = 0;
  if (format == audio_a_core::sound_info::kFormatBlock) {
    Store16(base, out16, 0);
    if (rex::CallGuestS32(ctx, base, addr::kSndABlockEndLength, {RegionPointer(base, a), Signed(RegionLength(base, a)), out16}) < 0) {
      give_up();
      return;
    }
    skip = rex::Load16(base, out16);
  }
  int32_t at = 0;
  if (FindHeader(ctx, base, format, a, skip, out16, &at)) {
    DriverOp(ctx, base, input, audio_a_core::driver::kGiveBack, {uint32_t(kData), b});
    DropFront(ctx, base, input, a, at, first, rest);
  } else if (FindHeader(ctx, base, format, b, 0, out16, &at)) {
    DriverOp(ctx, base, input, audio_a_core::driver::kCommit, {uint32_t(kFree), a});
    DropFront(ctx, base, input, b, at, first, rest);
  } else {
    give_up();
    return;
  }
  SetS32(base, player + audio_a_core::player::kFollowOnSamples,
         rex::LoadS32(base, player + audio_a_core::player::kFollowOnSamples) + rex::LoadS32(base, reader + audio_a_core::stream_reader::kDeliveredSamples));
  rex::CallGuest(ctx, base, ac::kSndAReaderStop, {reader});
  rex::CallGuest(ctx, base, ac::kSndAReaderReset, {reader});
  rex::CallGuest(ctx, base, ac::kSndAReaderService, {reader});
  if (rex::CallGuestS32(ctx, base, ac::kSndAGetStateByte, {reader}) == audio_a_core::stream_reader::kData) {
    rex::CallGuest(ctx, base, ac::kSndAReaderSetStepSize, {reader, Signed(rex::LoadS32(base, player + audio_a_core::player::kSamplesPerTick))});
    rex::CallGuest(ctx, base, ac::kSndAReaderSetLimit, {reader, Signed(rex::CallGuestS32(ctx, base, ac::kSndAReaderTotalSamples, {reader}))});
    rex::CallGuest(ctx, base, ac::kSndAReaderSetMarkBytes, {reader, 0});
    rex::CallGuest(ctx, base, ac::kSndAReaderSetMarkSamples, {reader, 0});
  } else {
    rex::CallGuest(ctx, base, ac::kSndASetPlayerLoop, {player, 0});
  }
}

void SndAPlayerLoopStartReached(PPCContext& ctx, uint8_t* base) { LoopStartReached(ctx, base, uint32_t(ctx.r3)); }
void SndAPlayerLoopEndReached(PPCContext& ctx, uint8_t* base) { LoopEndReached(ctx, base, uint32_t(ctx.r3)); }
void SndAPlayerSourceEndReached(PPCContext& ctx, uint8_t* base) { SourceEndReached(ctx, base, uint32_t(ctx.r3)); }
void SndAPlayerSoundEndReached(PPCContext& ctx, uint8_t* base) { SoundEndReached(ctx, base, uint32_t(ctx.r3)); }

}  // namespace

REX_GUEST_FUNCTION(addr::kSndAPlayerLoopStartReached, SndAPlayerLoopStartReached)
REX_GUEST_FUNCTION(addr::kSndAPlayerLoopEndReached, SndAPlayerLoopEndReached)
REX_GUEST_FUNCTION(addr::kSndAPlayerSourceEndReached, SndAPlayerSourceEndReached)
REX_GUEST_FUNCTION(addr::kSndAPlayerSoundEndReached, SndAPlayerSoundEndReached)

}  // namespace game::audio_a_platform::players
