// The platform audio engine as the sound layer holds it: one engine with one output voice, created
// by the holder that takes the first reference and destroyed by the one that drops the last.
#include "game/sound/addresses.h"
#include "game/sound/output_records.h"
#include "guest/audio_engine.h"
#include "guest/imports.h"
#include "rex/atomic_word.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound {
namespace {

using rex::Load32;
using rex::Store32;

rex::AtomicWord32 UseCount(uint8_t* base) { return rex::AtomicWord32(base, addr::kEngineUseCount); }

void AudioEngineRelease(PPCContext& ctx, uint8_t* base) {
  if (UseCount(base).FetchAdd(uint32_t(-1)) != 1) return;
  if (const uint32_t voice = Load32(base, addr::kOutputVoice)) {
    rex::CallVirtual(ctx, base, voice, guest::audio_engine::kVoiceDestroy);
    Store32(base, addr::kOutputVoice, 0);
  }
  if (const uint32_t engine = Load32(base, addr::kEngine)) {
    rex::CallVirtual(ctx, base, engine, guest::audio_engine::kEngineRelease);
    Store32(base, addr::kEngine, 0);
  }
}

// -> 1 when the engine exists afterwards (made now or before), 0 when a creation failed.
void AudioEngineAcquire(PPCContext& ctx, uint8_t* base) {
  if (UseCount(base).FetchAdd(1) + 1 != 1) {
    ctx.r3 = 1;
    return;
  }
  const uint32_t status = uint32_t(
      rex::CallGuest(ctx, base, guest::kAudioEngineCreate, {addr::kEngine, 0, kEngineProcessorWord}));
  if (int32_t(status) < 0) {
    rex::CallGuest(ctx, base, addr::kAudioEngineRelease);
    ctx.r3 = 0;
    return;
  }
  // Output voice: the platform's default channel count at 48000 Hz, no flags, device 0, no effects.
  const uint32_t engine = Load32(base, addr::kEngine);
  const uint32_t created = uint32_t(rex::CallVirtual(ctx, base, engine, guest::audio_engine::kEngineCreateMasteringVoice,
                                                     {addr::kOutputVoice, 0, kOutputRate, 0, 0, 0}));
  if (int32_t(created) < 0) {
    rex::CallGuest(ctx, base, addr::kAudioEngineRelease);
    ctx.r3 = 0;
    return;
  }
  rex::CallVirtual(ctx, base, Load32(base, addr::kOutputVoice), guest::audio_engine::kVoiceGetDetails,
                   {addr::kOutputVoiceDetails});
  ctx.r3 = 1;
}

void AudioEngineReleaseIfHeld(PPCContext& ctx, uint8_t* base) {
  if (int32_t(UseCount(base).Load()) >= 1) rex::CallGuest(ctx, base, addr::kAudioEngineRelease);
}

void AudioEnginePointer(PPCContext& ctx, uint8_t* base) { ctx.r3 = Load32(base, addr::kEngine); }
void AudioOutputVoicePointer(PPCContext& ctx, uint8_t* base) { ctx.r3 = Load32(base, addr::kOutputVoice); }
void StatusRecordForIndex(PPCContext& ctx, uint8_t*) { ctx.r3 = addr::kStatusRecord; }

}  // namespace

REX_GUEST_FUNCTION(addr::kAudioEngineAcquire, AudioEngineAcquire)
REX_GUEST_FUNCTION(addr::kAudioEngineRelease, AudioEngineRelease)
REX_GUEST_FUNCTION(addr::kAudioEngineReleaseIfHeld, AudioEngineReleaseIfHeld)
REX_GUEST_FUNCTION(addr::kAudioEnginePointer, AudioEnginePointer)
REX_GUEST_FUNCTION(addr::kAudioOutputVoicePointer, AudioOutputVoicePointer)
REX_GUEST_FUNCTION(addr::kStatusRecordForIndex, StatusRecordForIndex)

}  // namespace game::sound
