// Voices without an engine source voice: they drain their channel rings as data comes and keep a
// play position paced by the platform's performance counter, so a player without sound output still
// runs through its sounds.
#include <algorithm>

#include "game/audio_a_core/stream_records.h"
#include "guest/imports.h"
#include "output_internal.h"

namespace game::audio_a_platform::output {
namespace {

int32_t Available(PPCContext& ctx, uint8_t* base, uint32_t voice) {
  rex::GuestStackFrame frame(ctx, base, 4);
  rex::CallGuest(ctx, base, addr::kSndAVoiceAvailable, {voice, frame.Local(0)});
  return rex::LoadS32(base, frame.Local(0));
}

// Reads the counter or its frequency into `*value`; false when the platform could not.
bool ReadCounter(PPCContext& ctx, uint8_t* base, uint32_t which, int64_t* value) {
  rex::GuestStackFrame frame(ctx, base, 8);
  if (uint32_t(rex::CallGuest(ctx, base, which, {frame.Local(0)})) == 0) return false;
  *value = S64(base, frame.Local(0));
  return true;
}

// SndAVoiceDiscard (r3 = voice, r4 = bytes) -> 0: whole packets taken out of every channel ring.
void SndAVoiceDiscard(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = uint32_t(ctx.r3);
  const int32_t bytes = ArgS32(ctx.r4);
  const int32_t packet_bytes = rex::LoadS32(base, voice + voice::kPacketFrames) * 2;
  const int32_t amount = packet_bytes != 0 ? bytes / packet_bytes * packet_bytes : 0;
  if (amount > 0) {
    rex::GuestStackFrame frame(ctx, base, audio_a_core::region::kBytes);
    const uint32_t region = frame.Local(0);
    const int32_t channels = std::clamp(rex::LoadS32(base, voice + voice::kChannelCount), 0, 2);
    for (int32_t i = 0; i < channels; ++i) {
      const uint32_t ring = rex::Load32(base, voice + voice::kSourceRings + 4 * uint32_t(i));
      // A take ends at the end of the ring's overhang: the rest of a wrapped amount is a second one.
      int32_t left = amount;
      for (int pass = 0; pass < 2 && left > 0; ++pass) {
        rex::CallVirtual(ctx, base, ring, audio_a_core::driver::kTake, {1, uint32_t(left), region});
        const int32_t got = std::max(rex::LoadS32(base, region + audio_a_core::region::kLength), 0);
        rex::CallVirtual(ctx, base, ring, audio_a_core::driver::kCommit, {0, region});
        left -= got;
      }
    }
    SetS64(base, voice + voice::kPacketsTaken, S64(base, voice + voice::kPacketsTaken) + amount / packet_bytes);
  }
  ctx.r3 = 0;
}

// SndAVoiceSimStart (r3 = voice) -> 0: the starting state's step without an engine.
void SndAVoiceSimStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = uint32_t(ctx.r3);
  ctx.r3 = 0;
  if (rex::Load32(base, voice + voice::kPaused) == 1) return;
  const int32_t bytes = Available(ctx, base, voice);
  const int32_t rate = rex::LoadS32(base, voice + voice::kAppliedRate);
  if (rex::Load32(base, voice + voice::kEndOfData) == 0 &&
      bytes < std::min(2 * (rate / 15), rex::LoadS32(base, voice + voice::kRingSize) / 2)) {
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, addr::kSndAVoiceDiscard, {voice, uint32_t(bytes)});
  int64_t frequency = 0;
  if (!ReadCounter(ctx, base, guest::kReadPerformanceFrequency, &frequency) || frequency <= 0) frequency = 1;
  SetS64(base, voice + voice::kCounterFrequency, frequency);
  int64_t counter = 0;
  if (!ReadCounter(ctx, base, guest::kReadPerformanceCounter, &counter)) {
    counter = S64(base, voice + voice::kLastCounter) + rate;
  }
  SetS64(base, voice + voice::kLastCounter, counter);
  SetS32(base, voice + voice::kState, voice::kPlaying);
  ctx.r3 = 0;
}

// SndAVoiceSimPlay (r3 = voice) -> 0: at most a sixtieth of a second of play per step.
void SndAVoiceSimPlay(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = uint32_t(ctx.r3);
  const int64_t last = S64(base, voice + voice::kLastCounter);
  const int64_t frequency = S64(base, voice + voice::kCounterFrequency);
  int64_t now = 0;
  if (!ReadCounter(ctx, base, guest::kReadPerformanceCounter, &now)) now = last + frequency;
  const int32_t rate = rex::LoadS32(base, voice + voice::kAppliedRate);
  // Wide arithmetic: a long stall times the rate must not overflow before the limit applies.
  __int128 frames = frequency != 0 ? (__int128(now) - last) * rate / frequency : 0;
  frames = std::clamp<__int128>(frames, 0, rate / 60);
  SetS64(base, voice + voice::kLastCounter, now);
  if (rex::Load32(base, voice + voice::kPaused) == 0) {
    SetS64(base, voice + voice::kSimPosition, S64(base, voice + voice::kSimPosition) + int64_t(frames));
  }
  const int32_t bytes = Available(ctx, base, voice);
  if (bytes > 0) rex::CallGuest(ctx, base, addr::kSndAVoiceDiscard, {voice, uint32_t(bytes)});
  if (rex::Load32(base, voice + voice::kEndOfData) != 0 && bytes <= 0 &&
      S64(base, voice + voice::kSimPosition) >= S64(base, voice + voice::kPacketsTaken) * rex::LoadS32(base, voice + voice::kPacketFrames)) {
    SetS32(base, voice + voice::kState, voice::kFinished);
    rex::Store32(base, voice + voice::kEndOfData, 0);
  }
  ctx.r3 = 0;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndAVoiceSimStart, SndAVoiceSimStart)
REX_GUEST_FUNCTION(addr::kSndAVoiceSimPlay, SndAVoiceSimPlay)
REX_GUEST_FUNCTION(addr::kSndAVoiceDiscard, SndAVoiceDiscard)

}  // namespace game::audio_a_platform::output
