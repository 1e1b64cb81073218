// The voice's controls: start, release, stop and pause; pitch, envelope, filter, start delay, volume
// and send gains; play and loop positions; and the hooks that tie the voice to its decoder (the
// segment-length report) and to its source node (fill and after-fill). Gains changed while the voice
// is audible keep the old value as the start of the mixer's next ramp.
#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/decoder_layouts.h"
#include "guest/crt.h"
#include "guest/numeric.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "engine_internal.h"

namespace game::sound_b_engine {
namespace {

uint32_t V(const uint8_t* base, uint32_t voice, uint32_t off) { return rex::Load32(base, voice + off); }
void SetV(uint8_t* base, uint32_t voice, uint32_t off, uint32_t v) { rex::Store32(base, voice + off, v); }
uint32_t DecoderOf(const uint8_t* base, uint32_t voice) { return V(base, voice, voice::kDecoder); }
uint32_t SourceOf(const uint8_t* base, uint32_t voice) { return V(base, voice, voice::kSource); }
// The caller's status word, when it gave one.
void SetStatus(uint8_t* base, uint32_t voice, uint32_t value) {
  if (const uint32_t word = V(base, voice, voice::kStatusWord); word != 0) rex::Store32(base, word, value);
}

// SndBVoiceStart (r3 voice): a decoder that is idle or finished starts over; a running one goes on.
void SndBVoiceStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = rex::Low32(ctx.r3);
  const uint32_t decoder = DecoderOf(base, voice);
  if (const uint32_t state = rex::Load32(base, decoder + audio_b_base::decoder_base::kRunState); state == audio_b_base::decoder_base::kIdle || state == audio_b_base::decoder_base::kFinished) {
    rex::Store32(base, decoder + audio_b_base::decoder_base::kEnable, 1);
    rex::Store32(base, decoder + audio_b_base::decoder_base::kRunState, audio_b_base::decoder_base::kRunning);
    rex::Store8(base, decoder + audio_b_base::decoder_base::kInputEnded, 0);
    rex::Store32(base, decoder + audio_b_base::decoder_base::kProduced, 0);
  }
  rex::CallGuest(ctx, base, addr::kSndBEnvelopeNodeStart, {voice + voice::kEnvelope});
  rex::Store32(base, voice + voice::kDelay + delay_node::kElapsed, 0);
  rex::Store32(base, voice + voice::kDelay + delay_node::kEnabled, rex::LoadF32(base, voice + voice::kDelay + delay_node::kDelayTime) > 0.0f ? 1 : 0);
  SetV(base, voice, voice::kPlaying, 1);
  SetStatus(base, voice, 1);
}

// SndBVoiceRelease / SndBVoiceStop (r3 voice): the start delay ends, the envelope releases or fades.
void SndBVoiceRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = rex::Low32(ctx.r3);
  rex::Store32(base, voice + voice::kDelay + delay_node::kEnabled, 0);
  rex::CallGuest(ctx, base, addr::kSndBEnvelopeNodeRelease, {voice + voice::kEnvelope});
}
void SndBVoiceStop(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = rex::Low32(ctx.r3);
  rex::Store32(base, voice + voice::kDelay + delay_node::kEnabled, 0);
  rex::CallGuest(ctx, base, addr::kSndBEnvelopeNodeStop, {voice + voice::kEnvelope});
}

void SndBVoiceSetPaused(PPCContext& ctx, uint8_t* base) { rex::Store32(base, rex::Low32(ctx.r3) + voice::kPause + pause_node::kPaused, rex::Low32(ctx.r4)); }
void SndBVoiceIsPaused(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::Load32(base, rex::Low32(ctx.r3) + voice::kPause + pause_node::kPaused); }

// SndBVoiceEndOfInput (r3 voice): no more bytes will arrive in the input stream.
void SndBVoiceEndOfInput(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = rex::Low32(ctx.r3);
  SetV(base, voice, voice::kEndOfInput, 1);
  rex::Store8(base, DecoderOf(base, voice) + audio_b_base::decoder_base::kInputEnded, 1);
}

// SndBVoiceSetFillCallback (r3 object, r4 function, r5 user word).
void SndBVoiceSetFillCallback(PPCContext& ctx, uint8_t* base) {
  SetV(base, rex::Low32(ctx.r3), voice::kFillCallback, rex::Low32(ctx.r4));
  SetV(base, rex::Low32(ctx.r3), voice::kFillUser, rex::Low32(ctx.r5));
}

// SndBVoiceSetPitch (r3 voice, f1 pitch): ratio PitchBase^(pitch x PitchScale), pitch kept in range.
void SndBVoiceSetPitch(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = rex::Low32(ctx.r3);
  float p = float(ctx.f1);
  const float lo = Cell(base, addr::kPitchMin), hi = Cell(base, addr::kPitchMax);
  if (p < lo) {
    p = lo;
  } else if (p > hi) {
    p = hi;
  }
  const float e = p * Cell(base, addr::kPitchScale);
  const float r = guest::RoundToSingle(guest::CallPow(ctx, base, rex::LoadF64(base, addr::kPitchBase), e));
  rex::StoreF32(base, voice + voice::kPitchRatio, r);
  ctx.f1 = rex::LoadF32(base, voice + voice::kRateRatio) * r;
  rex::CallGuest(ctx, base, addr::kSndBResamplerNodeSetStep, {voice + voice::kResampler});
}

// Time in seconds to frames: EnvelopeTimeScale x (source rate x time), truncated, saturating.
uint32_t Frames(const uint8_t* base, uint32_t voice, float t) {
  const float frames = Cell(base, addr::kEnvelopeTimeScale) * (rex::LoadF32(base, voice + voice::kSourceRate) * t);
  return uint32_t(uint64_t(guest::TruncateToInt64(frames)));
}

// SndBVoiceSetEnvelope (r3 voice, f1..f5 delay, attack, hold, decay and release times, f6 level).
void SndBVoiceSetEnvelope(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = rex::Low32(ctx.r3);
  const float t[voice::kEnvelopeTimes] = {float(ctx.f1), float(ctx.f2), float(ctx.f3), float(ctx.f4), float(ctx.f5)};
  const float level = float(ctx.f6);
  for (uint32_t i = 0; i < voice::kEnvelopeTimes; ++i) rex::StoreF32(base, voice + voice::kEnvelopeTime + 4 * i, t[i]);
  rex::StoreF32(base, voice + voice::kEnvelopeLevel, level);
  uint32_t frames[voice::kEnvelopeTimes];
  for (uint32_t i = 0; i < voice::kEnvelopeTimes; ++i) frames[i] = Frames(base, voice, t[i]);
  ctx.f1 = level;
  rex::CallGuest(ctx, base, addr::kSndBEnvelopeNodeSetParams,
                 {voice + voice::kEnvelope, frames[0], frames[1], frames[2], frames[3], frames[4]});
}

float Corner(PPCContext& ctx, uint8_t* base, float level) {
  ctx.f1 = level;
  rex::CallGuest(ctx, base, addr::kSndBFilterCornerFromLevel);
  return float(ctx.f1);
}

// SndBVoiceSetFilter (r3 voice, f1 low, f2 high): (0, 1) turns the filter off.
void SndBVoiceSetFilter(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = rex::Low32(ctx.r3);
  const float low = float(ctx.f1), high = float(ctx.f2);
  const float c_low = Corner(ctx, base, low);
  const float c_high = Corner(ctx, base, high);
  const bool off = low == 0.0f && high == 1.0f;
  ctx.f1 = off ? 0.0f : c_low;
  ctx.f2 = off ? 0.0f : c_high;
  rex::CallGuest(ctx, base, ba::decoders::kSndBFilterNodeSetCorners, {voice + voice::kFilter});
}

void SndBVoiceSetStartDelay(PPCContext& ctx, uint8_t* base) {
  rex::StoreF32(base, rex::Low32(ctx.r3) + voice::kDelay + delay_node::kDelayTime, float(ctx.f1));
}

// Audible: playing and not paused (only the value 1 counts as paused here).
bool Ramps(const uint8_t* base, uint32_t voice) {
  return V(base, voice, voice::kPlaying) != 0 && rex::Load32(base, voice + voice::kPause + pause_node::kPaused) != 1;
}
// A gain field and its applied field: while audible the applied field keeps the old value (the mixer
// ramps from it), otherwise both take the new value.
void SetRamped(uint8_t* base, uint32_t voice, uint32_t value, uint32_t applied, float v, bool keep_applied = false) {
  if (Ramps(base, voice)) {
    if (!keep_applied) rex::StoreF32(base, applied, rex::LoadF32(base, value));
  } else {
    rex::StoreF32(base, applied, v);
  }
  rex::StoreF32(base, value, v);
}

void SndBVoiceSetVolume(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = rex::Low32(ctx.r3), s = voice + voice::kSend;
  SetRamped(base, voice, s + send::kGain, s + send::kAppliedGain, float(ctx.f1));
}
// SndBVoiceSetSend (r3 voice, r4 channel, r5 output, f1 gain): channel and output 0 to 7.
void SndBVoiceSetSend(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = rex::Low32(ctx.r3), s = voice + voice::kSend;
  const uint32_t cell = 4 * ((rex::Low32(ctx.r4) & 7) * send::kRows + (rex::Low32(ctx.r5) & 7));
  SetRamped(base, voice, s + send::kTarget + cell, s + send::kApplied + cell, float(ctx.f1));
}
// SndBVoiceSetExtraSend (r3 voice, r4 index, f1 gain): a negative gain is 0; a ramp keeps the applied
// value it had.
void SndBVoiceSetExtraSend(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = rex::Low32(ctx.r3), s = voice + voice::kSend;
  float gain = float(ctx.f1);
  if (gain < 0.0f) gain = 0.0f;
  const uint32_t cell = 4 * (rex::Low32(ctx.r4) & 7);
  SetRamped(base, voice, s + send::kTargetExtra + cell, s + send::kAppliedExtra + cell, gain, true);
}

void SndBVoicePlayedFrames(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::Load32(base, SourceOf(base, rex::Low32(ctx.r3)) + source_node::kFramesRead); }

// SndBVoiceLoopPosition (r3 voice) -> the play position folded into the loop segments.
void SndBVoiceLoopPosition(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = rex::Low32(ctx.r3);
  const uint32_t pos = rex::Load32(base, SourceOf(base, voice) + source_node::kFramesRead);
  const uint32_t a = V(base, voice, voice::kSegmentLength), b = V(base, voice, voice::kSegmentLength + 4);
  uint32_t result = 0;
  if (pos != 0) {
    switch (rex::Load8(base, voice + voice::kSegmentCount)) {
      case 1: result = a == 0 ? 0 : pos % a; break;
      case 2: result = pos <= a + b ? pos : a + (b == 0 ? pos - a : (pos - a) % b); break;
      default: break;
    }
  }
  ctx.r3 = result;
}

void SndBVoiceSetSegmentCount(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = rex::Low32(ctx.r3);
  if (rex::Load8(base, voice + voice::kSegmentCount) == 0) rex::Store8(base, voice + voice::kSegmentCount, uint8_t(ctx.r4));
}

// SndBVoiceOnSegmentLength (r3 voice, r4 length): the decoder's stream-length report.
void SndBVoiceOnSegmentLength(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = rex::Low32(ctx.r3);
  const uint32_t index = rex::Load8(base, voice + voice::kSegmentIndex) & 1;
  SetV(base, voice, voice::kSegmentLength + 4 * index, rex::Low32(ctx.r4));
  if (rex::Load8(base, voice + voice::kSegmentCount) != 1) rex::Store8(base, voice + voice::kSegmentIndex, 1);
}

// The decoder's process slot, called on every fill: when the slot names the PCM decoder's process and
// that still stands at its address, it runs directly (the same registers); any other slot, or a hook
// or fake at that address, goes through the dispatcher.
constexpr rex::OwnFunction kOwnPcmProcess[] = {{addr::kSndBPcmDecoderProcess, &SndBPcmDecoderProcess}};
void Process(PPCContext& ctx, uint8_t* base, uint32_t decoder, uint32_t samples) {
  const uint32_t fn = rex::Load32(base, rex::Load32(base, decoder + audio_b_base::decoder_base::kClass) + 4 * audio_b_base::decoder_base::kSlotProcess);
  if (fn == addr::kSndBPcmDecoderProcess && rex::OwnFunctionsStand<kOwnPcmProcess>()) [[likely]] {
    ctx.r3 = decoder;
    ctx.r4 = samples;
    SndBPcmDecoderProcess(ctx, base);
    return;
  }
  rex::CallVirtual(ctx, base, decoder, audio_b_base::decoder_base::kSlotProcess, {samples});
}

// SndBVoiceFill (r3 voice, r4 bus): the user's callback, then the decoder for one block.
void Fill(PPCContext& ctx, uint8_t* base, uint32_t voice, uint32_t bus) {
  const uint32_t samples = rex::Load32(base, bus + sound_b_processing::channel_set::kSampleCount);
  const uint8_t* v = rex::HostPtr(base, voice);  // no record spans the start of the high window
  if (const uint32_t fn = rex::LoadBE32(v + voice::kFillCallback); fn != 0) {
    rex::CallGuest(ctx, base, fn, {rex::LoadBE32(v + voice::kFillUser), rex::Load32(base, bus + sound_b_processing::channel_set::kBufferCount), samples});
  }
  Process(ctx, base, rex::LoadBE32(v + voice::kDecoder), samples);
}
void SndBVoiceFill(PPCContext& ctx, uint8_t* base) { Fill(ctx, base, rex::Low32(ctx.r3), rex::Low32(ctx.r4)); }
void SndBVoiceFillHook(PPCContext& ctx, uint8_t* base) {
  if (const uint32_t bus = rex::Low32(ctx.r4); bus != 0) Fill(ctx, base, rex::Low32(ctx.r3), bus);
}

// The envelope's state, asked after every fill: its function runs directly while it stands at its
// address (the same registers), through the address otherwise.
constexpr rex::OwnFunction kOwnEnvelopeState[] = {{addr::kSndBEnvelopeNodeState, &SndBEnvelopeNodeState}};
uint32_t EnvelopeState(PPCContext& ctx, uint8_t* base, uint32_t voice) {
  if (rex::OwnFunctionsStand<kOwnEnvelopeState>()) [[likely]] {
    ctx.r3 = voice + voice::kEnvelope;
    SndBEnvelopeNodeState(ctx, base);
    return rex::Low32(ctx.r3);
  }
  return rex::CallGuestU32(ctx, base, addr::kSndBEnvelopeNodeState, {voice + voice::kEnvelope});
}

bool IsDrained(PPCContext& ctx, uint8_t* base, uint32_t voice) {
  if (EnvelopeState(ctx, base, voice) == envelope::kFinished) return true;
  if (V(base, voice, voice::kEndOfInput) != 1) return false;
  // A voice without channels has no first output: nothing readable there.
  const uint32_t first = V(base, voice, voice::kOutput);
  const uint32_t out = first == 0 ? 0 : rex::CallGuestU32(ctx, base, ba::kSndBStreamReadable, {first});
  if ((out & ~3u) != 0) return false;
  return rex::CallGuestU32(ctx, base, ba::kSndBStreamReadable, {V(base, voice, voice::kInput)}) == 0;
}
void SndBVoiceIsDrained(PPCContext& ctx, uint8_t* base) { ctx.r3 = IsDrained(ctx, base, rex::Low32(ctx.r3)) ? 1 : 0; }

// SndBVoiceAfterFill (r3 voice): a drained voice stops its decoder and says so.
void SndBVoiceAfterFill(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = rex::Low32(ctx.r3);
  if (!IsDrained(ctx, base, voice)) return;
  rex::Store32(base, DecoderOf(base, voice) + audio_b_base::decoder_base::kEnable, 0);
  SetV(base, voice, voice::kPlaying, 0);
  SetStatus(base, voice, 0);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBVoiceStart, SndBVoiceStart)
REX_GUEST_FUNCTION(addr::kSndBVoiceRelease, SndBVoiceRelease)
REX_GUEST_FUNCTION(addr::kSndBVoiceStop, SndBVoiceStop)
REX_GUEST_FUNCTION(addr::kSndBVoiceSetPaused, SndBVoiceSetPaused)
REX_GUEST_FUNCTION(addr::kSndBVoiceIsPaused, SndBVoiceIsPaused)
REX_GUEST_FUNCTION(addr::kSndBVoiceEndOfInput, SndBVoiceEndOfInput)
REX_GUEST_FUNCTION(addr::kSndBVoiceSetFillCallback, SndBVoiceSetFillCallback)
REX_GUEST_FUNCTION(addr::kSndBVoiceSetPitch, SndBVoiceSetPitch)
REX_GUEST_FUNCTION(addr::kSndBVoiceSetEnvelope, SndBVoiceSetEnvelope)
REX_GUEST_FUNCTION(addr::kSndBVoiceSetFilter, SndBVoiceSetFilter)
REX_GUEST_FUNCTION(addr::kSndBVoiceSetStartDelay, SndBVoiceSetStartDelay)
REX_GUEST_FUNCTION(addr::kSndBVoiceSetVolume, SndBVoiceSetVolume)
REX_GUEST_FUNCTION(addr::kSndBVoiceSetSend, SndBVoiceSetSend)
REX_GUEST_FUNCTION(addr::kSndBVoiceSetExtraSend, SndBVoiceSetExtraSend)
REX_GUEST_FUNCTION(addr::kSndBVoicePlayedFrames, SndBVoicePlayedFrames)
REX_GUEST_FUNCTION(addr::kSndBVoiceLoopPosition, SndBVoiceLoopPosition)
REX_GUEST_FUNCTION(addr::kSndBVoiceSetSegmentCount, SndBVoiceSetSegmentCount)
REX_GUEST_FUNCTION(addr::kSndBVoiceOnSegmentLength, SndBVoiceOnSegmentLength)
REX_GUEST_FUNCTION(addr::kSndBVoiceFill, SndBVoiceFill)
REX_GUEST_FUNCTION(addr::kSndBVoiceFillHook, SndBVoiceFillHook)
REX_GUEST_FUNCTION(addr::kSndBVoiceIsDrained, SndBVoiceIsDrained)
REX_GUEST_FUNCTION(addr::kSndBVoiceAfterFill, SndBVoiceAfterFill)

}  // namespace game::sound_b_engine
