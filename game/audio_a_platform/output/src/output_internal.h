#pragma once
// Helpers the output group's files share: the voice's fields, the output lock, the reports and the
// engine operations whose results the group reads.

#include <bit>
#include <cstdint>

#include "game/audio_a_core/addresses.h"
#include "game/audio_a_platform/addresses.h"
#include "game/audio_a_platform/output_records.h"
#include "guest/audio_engine.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"

namespace game::audio_a_platform::output {

inline void SetS32(uint8_t* base, uint32_t a, int32_t x) { rex::Store32(base, a, uint32_t(x)); }
inline int64_t S64(const uint8_t* base, uint32_t a) { return int64_t(rex::Load64(base, a)); }
inline void SetS64(uint8_t* base, uint32_t a, int64_t x) { rex::Store64(base, a, uint64_t(x)); }
inline float F32(const uint8_t* base, uint32_t a) { return rex::LoadF32(base, a); }
inline void SetF32(uint8_t* base, uint32_t a, float x) { rex::StoreF32(base, a, x); }
inline int32_t ArgS32(uint64_t r) { return int32_t(uint32_t(r)); }

// Formats a platform status into the module's error text and reports it.
inline void ReportStatus(PPCContext& ctx, uint8_t* base, OutputReport r, uint32_t status) {
  rex::GuestStackFrame frame(ctx, base, 0);
  rex::CallGuest(ctx, base, ac::kSndAFormatV, {addr::kOutputErrorText, kOutputErrorTextBytes, OutputReportText(r), status});
  rex::CallGuest(ctx, base, ac::kSndAPlatformError, {addr::kOutputErrorText});
}

// The output lock for a scope; a missing lock is reported by the lock operations and the scope
// still runs.
class OutputLock {
 public:
  OutputLock(PPCContext& ctx, uint8_t* base) : ctx_(ctx), base_(base) {
    rex::CallGuest(ctx_, base_, addr::kSndALockEnter, {rex::Load32(base_, addr::kOutputLock)});
  }
  ~OutputLock() { rex::CallGuest(ctx_, base_, addr::kSndALockLeave, {rex::Load32(base_, addr::kOutputLock)}); }
  OutputLock(const OutputLock&) = delete;
  OutputLock& operator=(const OutputLock&) = delete;

 private:
  PPCContext& ctx_;
  uint8_t* base_;
};

struct SourceState {
  uint32_t queued = 0;
  uint64_t played = 0;
};

// Reads the source voice's state (slot 25); with kQueuedCountOnly the played count is not wanted.
inline SourceState ReadSourceState(PPCContext& ctx, uint8_t* base, uint32_t source, uint32_t flags) {
  rex::GuestStackFrame frame(ctx, base, guest::audio_engine::kStateSize);
  const uint32_t out = frame.Local(0);
  rex::FillGuest(base, out, 0, guest::audio_engine::kStateSize);
  rex::CallVirtual(ctx, base, source, guest::audio_engine::kVoiceGetState, {out, flags});
  return {rex::Load32(base, out + 4), rex::Load64(base, out + 8)};
}

// The channel count an output voice reports (slot 0).
inline uint32_t OutputChannels(PPCContext& ctx, uint8_t* base, uint32_t output) {
  rex::GuestStackFrame frame(ctx, base, guest::audio_engine::kDetailsSize);
  const uint32_t details = frame.Local(0);
  rex::FillGuest(base, details, 0, guest::audio_engine::kDetailsSize);
  rex::CallVirtual(ctx, base, output, guest::audio_engine::kVoiceGetDetails, {details});
  return rex::Load32(base, details + 4);
}

inline uint32_t QueuedBuffers(PPCContext& ctx, uint8_t* base, uint32_t voice) {
  return ReadSourceState(ctx, base, rex::Load32(base, voice + voice::kPlatformVoice), engine_flags::kQueuedCountOnly).queued;
}

// Runs one of the voice's own operations (the table entries hold guest functions).
inline void RunVoiceOp(PPCContext& ctx, uint8_t* base, uint32_t voice, uint32_t entry) {
  if (const uint32_t fn = rex::Load32(base, voice + entry)) rex::CallGuest(ctx, base, fn, {voice});
}

// Calls a voice operation whose float argument travels in f1 (its general register left unused).
inline uint64_t CallVirtualWithFloat(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t slot, float value,
                                     std::initializer_list<uint64_t> args) {
  ctx.f1 = double(value);
  return rex::CallVirtual(ctx, base, object, slot, args);
}

}  // namespace game::audio_a_platform::output
