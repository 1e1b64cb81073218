// Player outputs: the record each stream player holds its output voice in, with the level, pitch
// and channel positions last applied, so a new voice gets them again. Every operation acts on the
// voice only when there is one. They run under the library's global lock.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game/audio_a_core/addresses.h"
#include "game/audio_a_core/player_records.h"
#include "game/audio_a_core/stream_records.h"
#include "game/audio_a_platform/addresses.h"
#include "game/audio_a_platform/output_records.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"

namespace game::audio_a_core {
namespace {

using rex::Load32;
using rex::Store32;

int32_t ArgS32(uint64_t r) { return int32_t(uint32_t(r)); }
uint32_t Voice(const uint8_t* base, uint32_t output) { return Load32(base, output + player_output::kVoice); }

// Calls a voice operation whose last argument is a float (f1).
void CallWithFloat(PPCContext& ctx, uint8_t* base, uint32_t function, float value, std::initializer_list<uint64_t> args) {
  ctx.f1 = double(value);
  rex::CallGuest(ctx, base, function, args);
}

// Runs a voice operation on the output's voice, when it has one.
void OnVoice(PPCContext& ctx, uint8_t* base, uint32_t output, uint32_t function) {
  if (const uint32_t voice = Voice(base, output)) rex::CallGuest(ctx, base, function, {voice});
}

// A word a voice getter writes through its out pointer (r4), 0 without a voice.
uint32_t VoiceWord(PPCContext& ctx, uint8_t* base, uint32_t voice, uint32_t getter) {
  if (voice == 0) return 0;
  rex::GuestStackFrame frame(ctx, base, 4);
  Store32(base, frame.Local(0), 0);
  rex::CallGuest(ctx, base, getter, {voice, frame.Local(0)});
  return Load32(base, frame.Local(0));
}

// SndAPlayerOutputCreate (r3 = ring array, r4 = count) -> output or 0
void SndAPlayerOutputCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t rings = uint32_t(ctx.r3);
  const int32_t count = std::clamp(ArgS32(ctx.r4), 0, 2);
  uint32_t output = 0;
  for (uint32_t i = 0; i < player_output::kCount && output == 0; ++i) {
    const uint32_t o = addr::kPlayerOutputs + i * player_output::kBytes;
    if (Load32(base, o + player_output::kInUse) == 0) output = o;
  }
  ctx.r3 = 0;
  if (output == 0) return;
  rex::FillGuest(base, output, 0, player_output::kBytes);
  const int32_t status = int32_t(uint32_t(rex::CallGuest(ctx, base, ap::kSndAVoiceCreate, {output + player_output::kVoice})));
  const uint32_t voice = Voice(base, output);
  if (status < 0 || voice == 0) {
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, ap::kSndAVoiceSetSource,
                 {voice, rings, uint32_t(count), uint32_t(audio_a_platform::kPlayerVoiceRingSize)});
  for (int32_t i = 0; i < count; ++i) {
    Store32(base, output + player_output::kChannelRings + 4 * uint32_t(i), Load32(base, rings + 4 * uint32_t(i)));
  }
  Store32(base, output + player_output::kChannelCount, uint32_t(count));
  Store32(base, output + player_output::kInUse, 1);
  ctx.r3 = output;
}

// SndAPlayerOutputDestroy (r3 = output)
void SndAPlayerOutputDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t output = uint32_t(ctx.r3);
  if (const uint32_t voice = Voice(base, output)) {
    rex::CallGuest(ctx, base, ap::kSndAVoiceReset, {voice});
    rex::CallGuest(ctx, base, ap::kSndAVoiceDestroy, {voice});
  }
  rex::FillGuest(base, output, 0, player_output::kBytes);
}

void SndAOutputReset(PPCContext& ctx, uint8_t* base) { OnVoice(ctx, base, uint32_t(ctx.r3), ap::kSndAVoiceReset); }

void SndAOutputResetIf(PPCContext& ctx, uint8_t* base) {
  if (uint32_t(ctx.r4) != 0) OnVoice(ctx, base, uint32_t(ctx.r3), ap::kSndAVoiceReset);
}

void SndAOutputStartOrStop(PPCContext& ctx, uint8_t* base) {
  OnVoice(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4) == 1 ? ap::kSndAVoiceStart : ap::kSndAVoiceReset);
}

// SndAOutputGetPosition (r3 = output, r4 = out position, r5 = out rate)
void SndAOutputGetPosition(PPCContext& ctx, uint8_t* base) {
  const uint32_t output = uint32_t(ctx.r3), position = uint32_t(ctx.r4), rate = uint32_t(ctx.r5);
  const uint32_t voice = Voice(base, output);
  if (voice == 0) return;
  rex::GuestStackFrame frame(ctx, base, 16);
  const uint32_t played = frame.Local(0), hz = frame.Local(8);
  rex::Store64(base, played, 0);
  Store32(base, hz, 0);
  rex::CallGuest(ctx, base, ap::kSndAVoiceGetPosition, {voice, played});
  rex::CallGuest(ctx, base, ap::kSndAVoiceGetRate, {voice, hz});
  Store32(base, position, uint32_t(rex::Load64(base, played)));
  Store32(base, rate, Load32(base, hz));
}

// SndAOutputBufferedSamples (r3 = output) -> the 16-bit samples waiting in the first channel ring
void SndAOutputBufferedSamples(PPCContext& ctx, uint8_t* base) {
  const uint32_t ring = Load32(base, uint32_t(ctx.r3) + player_output::kChannelRings);
  ctx.r3 = uint32_t(rex::CallVirtual(ctx, base, ring, driver::kQuery, {1})) >> 1;
}

void SndAOutputNoLimit(PPCContext& ctx, uint8_t*) { ctx.r3 = 0x7FFFFFFF; }

// SndAOutputVoiceState (r3 = output) -> 2 while the voice plays, else 0
void SndAOutputVoiceState(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = VoiceWord(ctx, base, Voice(base, uint32_t(ctx.r3)), ap::kSndAVoiceGetState);
  ctx.r3 = state == uint32_t(audio_a_platform::voice::kPlaying) ? 2 : 0;
}

void SndAOutputSetChannelCount(PPCContext& ctx, uint8_t* base) {
  if (const uint32_t voice = Voice(base, uint32_t(ctx.r3))) rex::CallGuest(ctx, base, ap::kSndAVoiceSetChannelCount, {voice, ctx.r4});
}

void SndAOutputSetRate(PPCContext& ctx, uint8_t* base) {
  if (const uint32_t voice = Voice(base, uint32_t(ctx.r3))) rex::CallGuest(ctx, base, ap::kSndAVoiceSetRate, {voice, ctx.r4});
}

void SndAOutputSetEndOfData(PPCContext& ctx, uint8_t* base) {
  OnVoice(ctx, base, uint32_t(ctx.r3), ap::kSndAVoiceSetEndOfData);
}

// SndAOutputSetLevel (r3 = output, r4 = level)
void SndAOutputSetLevel(PPCContext& ctx, uint8_t* base) {
  const uint32_t output = uint32_t(ctx.r3);
  const int32_t level = ArgS32(ctx.r4);
  if (const uint32_t voice = Voice(base, output)) {
    CallWithFloat(ctx, base, ap::kSndAVoiceSetLevel, float(level) * rex::LoadF32(base, addr::kLevelFactor), {voice, 0});
  }
  Store32(base, output + player_output::kLevel, uint32_t(level));
}

// SndAOutputSetPitch (r3 = output, r4 = semitones, r5 = cents)
void SndAOutputSetPitch(PPCContext& ctx, uint8_t* base) {
  const uint32_t output = uint32_t(ctx.r3);
  const int32_t semitones = ArgS32(ctx.r4), cents = ArgS32(ctx.r5);
  Store32(base, output + player_output::kPitch, uint32_t(semitones * 100 + cents));
  if (const uint32_t voice = Voice(base, output)) {
    const float exponent = float(semitones) * rex::LoadF32(base, addr::kSemitoneFactor) +
                           float(cents) * rex::LoadF32(base, addr::kCentFactor);
    const double ratio = std::pow(rex::LoadF64(base, addr::kPitchBase), double(exponent));
    CallWithFloat(ctx, base, ap::kSndAVoiceSetPitch, float(ratio), {voice, 0});
  }
}

// SndAOutputGetPitch (r3 = output, r4 = out semitones or 0, r5 = out cents or 0)
void SndAOutputGetPitch(PPCContext& ctx, uint8_t* base) {
  const int32_t pitch = rex::LoadS32(base, uint32_t(ctx.r3) + player_output::kPitch);
  const int32_t semitones = pitch / 100, cents = pitch - semitones * 100;
  if (const uint32_t a = uint32_t(ctx.r4)) Store32(base, a, uint32_t(semitones));
  if (const uint32_t a = uint32_t(ctx.r5)) Store32(base, a, uint32_t(cents));
}

// SndAOutputSetChannelPosition (r3 = output, r4 = channel 0 or 1, r5 = position): speakers 0-2 get
// the table's gain for the position's distance from them (-15 left, 15 right, 0 centre), speakers
// 3-5 the fixed gain.
void SndAOutputSetChannelPosition(PPCContext& ctx, uint8_t* base) {
  const uint32_t output = uint32_t(ctx.r3);
  const int32_t channel = ArgS32(ctx.r4), p = ArgS32(ctx.r5);
  if (channel != 0 && channel != 1) return;
  Store32(base, output + player_output::kChannelPosition + 4 * uint32_t(channel), uint32_t(p));
  const uint32_t voice = Voice(base, output);
  if (voice == 0) return;
  auto distance = [](int64_t d) { return uint32_t(std::min<int64_t>(std::llabs(d), player_output::kFarthest)); };
  const uint32_t speaker_distance[3] = {distance(int64_t(p) + 15), distance(int64_t(p) - 15), distance(p)};
  for (uint32_t speaker = 0; speaker < player_output::kSpeakers; ++speaker) {
    const float gain = speaker < 3 ? rex::LoadF32(base, addr::kPositionGains + 4 * speaker_distance[speaker])
                                   : rex::LoadF32(base, addr::kFixedGain);
    CallWithFloat(ctx, base, ap::kSndAVoiceSetSendLevel, gain, {voice, uint32_t(channel), speaker, 0});
  }
}

// SndAOutputSetPaused (r3 = output, r4 = flag): also without a voice, which the voice reports.
void SndAOutputSetPaused(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = Voice(base, uint32_t(ctx.r3));
  rex::CallGuest(ctx, base, uint32_t(ctx.r4) != 0 ? ap::kSndAVoicePause : ap::kSndAVoiceResume, {voice});
}

// SndAOutputIsPaused (r3 = output) -> 1 or 0
void SndAOutputIsPaused(PPCContext& ctx, uint8_t* base) {
  const uint32_t paused = VoiceWord(ctx, base, Voice(base, uint32_t(ctx.r3)), ap::kSndAVoiceIsPaused);
  ctx.r3 = paused != 0 ? 1 : 0;
}

// SndAOutputServiceAll: every voice's step, then the engine's deferred changes once.
void SndAOutputServiceAll(PPCContext& ctx, uint8_t* base) {
  bool any = false;
  for (uint32_t i = 0; i < player_output::kCount; ++i) {
    const uint32_t o = addr::kPlayerOutputs + i * player_output::kBytes;
    if (Load32(base, o + player_output::kInUse) == 0) continue;
    any = true;
    OnVoice(ctx, base, o, ap::kSndAVoiceService);
  }
  if (any) rex::CallGuest(ctx, base, ap::kSndAOutputCommit);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndAPlayerOutputCreate, SndAPlayerOutputCreate)
REX_GUEST_FUNCTION(addr::kSndAPlayerOutputDestroy, SndAPlayerOutputDestroy)
REX_GUEST_FUNCTION(addr::kSndAOutputReset, SndAOutputReset)
REX_GUEST_FUNCTION(addr::kSndAOutputResetIf, SndAOutputResetIf)
REX_GUEST_FUNCTION(addr::kSndAOutputStartOrStop, SndAOutputStartOrStop)
REX_GUEST_FUNCTION(addr::kSndAOutputGetPosition, SndAOutputGetPosition)
REX_GUEST_FUNCTION(addr::kSndAOutputBufferedSamples, SndAOutputBufferedSamples)
REX_GUEST_FUNCTION(addr::kSndAOutputNoLimit, SndAOutputNoLimit)
REX_GUEST_FUNCTION(addr::kSndAOutputVoiceState, SndAOutputVoiceState)
REX_GUEST_FUNCTION(addr::kSndAOutputSetChannelCount, SndAOutputSetChannelCount)
REX_GUEST_FUNCTION(addr::kSndAOutputSetRate, SndAOutputSetRate)
REX_GUEST_FUNCTION(addr::kSndAOutputSetEndOfData, SndAOutputSetEndOfData)
REX_GUEST_FUNCTION(addr::kSndAOutputSetLevel, SndAOutputSetLevel)
REX_GUEST_FUNCTION(addr::kSndAOutputSetPitch, SndAOutputSetPitch)
REX_GUEST_FUNCTION(addr::kSndAOutputGetPitch, SndAOutputGetPitch)
REX_GUEST_FUNCTION(addr::kSndAOutputSetChannelPosition, SndAOutputSetChannelPosition)
REX_GUEST_FUNCTION(addr::kSndAOutputSetPaused, SndAOutputSetPaused)
REX_GUEST_FUNCTION(addr::kSndAOutputIsPaused, SndAOutputIsPaused)
REX_GUEST_FUNCTION(addr::kSndAOutputServiceAll, SndAOutputServiceAll)

}  // namespace game::audio_a_core
