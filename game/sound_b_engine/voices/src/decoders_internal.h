#pragma once
// The voice decoders' stream buffer regions on the caller's guest frame and the decoder record's
// fields, shared by the PCM decoder (voice_decoders.cpp) and the ADPCM one (adpcm_decoder.cpp).
#include <cstdint>
#include <cstring>

#include "game/audio_b_base/adpcm_layouts.h"
#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/decoder_layouts.h"
#include "game/audio_b_base/layouts.h"
#include "game/audio_b_base/ring_direct.h"
#include "engine_internal.h"

namespace game::sound_b_engine::decoders_detail {

// ---- stream buffer regions on the caller's guest frame ----
struct Region {
  uint32_t at;
  uint32_t start(const uint8_t* base) const { return rex::LoadBE32(rex::HostPtr(base, at) + audio_b_base::region::kStart); }
  uint32_t size(const uint8_t* base) const { return rex::LoadBE32(rex::HostPtr(base, at) + audio_b_base::region::kLength); }
};
inline void ClearRegion(uint8_t* base, uint32_t at) { std::memset(rex::HostPtr(base, at), 0, audio_b_base::region::kSize); }
// The stream calls run in place on the library's rings while nothing else stands at their addresses
// (ring_direct.h); each the same call through the address otherwise. Inlined where they are used,
// so that each runs with its side fixed.
[[gnu::always_inline]] inline Region LockRead(PPCContext& ctx, uint8_t* base, uint32_t stream, uint32_t at) {
  ClearRegion(base, at);
  audio_b_base::ring_direct::LockForRead(ctx, base, stream, at);
  return {at};
}
// The first n bytes are consumed (become writable again), the rest goes back to the reading side.
[[gnu::always_inline]] inline void Consume(PPCContext& ctx, uint8_t* base, uint32_t stream, Region r, uint32_t n) {
  audio_b_base::ring_direct::CommitRead(ctx, base, stream, r.at, n);
}
[[gnu::always_inline]] inline Region LockWrite(PPCContext& ctx, uint8_t* base, uint32_t stream, uint32_t at) {
  ClearRegion(base, at);
  audio_b_base::ring_direct::LockForWrite(ctx, base, stream, at);
  return {at};
}
// The first n bytes become readable, the rest stays writable.
[[gnu::always_inline]] inline void Commit(PPCContext& ctx, uint8_t* base, uint32_t stream, Region r, uint32_t n) {
  audio_b_base::ring_direct::CommitWrite(ctx, base, stream, r.at, n);
}
[[gnu::always_inline]] inline uint32_t Readable(PPCContext& ctx, uint8_t* base, uint32_t stream) { return audio_b_base::ring_direct::Readable(ctx, base, stream); }

// A decoder's fields from the host address of the record (no record spans the start of the high
// window), so that a function reading several of them translates the address once.
inline uint32_t Field(const uint8_t* base, uint32_t decoder, uint32_t off) { return rex::LoadBE32(rex::HostPtr(base, decoder) + off); }
inline void SetField(uint8_t* base, uint32_t decoder, uint32_t off, uint32_t v) { rex::StoreBE32(rex::HostPtr(base, decoder) + off, v); }
inline uint32_t Output(const uint8_t* base, uint32_t decoder, uint32_t i) { return Field(base, decoder, audio_b_base::decoder_base::kOutputs + 4 * i); }

// The number of leading output streams that exist (the voice's channels).
inline uint32_t OutputCount(const uint8_t* base, uint32_t decoder) {
  uint32_t n = 0;
  while (n < audio_b_base::decoder_base::kMaxOutputs && Output(base, decoder, n) != 0) ++n;
  return n;
}

inline void ReportLength(PPCContext& ctx, uint8_t* base, uint32_t decoder, uint32_t total) {
  if (const uint32_t fn = Field(base, decoder, audio_b_base::decoder_base::kLengthCallback); fn != 0) {
    rex::CallGuest(ctx, base, fn, {Field(base, decoder, audio_b_base::decoder_base::kCallbackContext), total});
  }
}

// A stream the decoder cannot read: one notice, the readable input consumed, the decoder finished.
inline void Drain(PPCContext& ctx, uint8_t* base, uint32_t decoder, uint32_t region_at) {
  const uint32_t input = Field(base, decoder, audio_b_base::decoder_base::kInput);
  const Region r = LockRead(ctx, base, input, region_at);
  Consume(ctx, base, input, r, r.size(base));
  SetField(base, decoder, audio_b_base::decoder_base::kPhase, audio_b_base::decoder_base::kError);
  SetField(base, decoder, audio_b_base::decoder_base::kRunState, audio_b_base::decoder_base::kFinished);
}
inline void BadStream(PPCContext& ctx, uint8_t* base, uint32_t decoder, uint32_t message, uint32_t region_at) {
  rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, message});
  Drain(ctx, base, decoder, region_at);
}

}  // namespace game::sound_b_engine::decoders_detail
