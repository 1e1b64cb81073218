// The notifier of audio library B: leveled notices, counted and handed to one callback, and code
// reports assembled in one report buffer. One lock covers the counters, the report buffer and the
// callback, so reports from several threads neither mix their texts nor lose counts.
#include <mutex>

#include "base_internal.h"
#include "rex/logging.h"

namespace game::audio_b_base {
namespace {

using namespace internal;

std::recursive_mutex& NotifyMutex() {
  static std::recursive_mutex m;
  return m;
}

// SndBNotify(level, message, a, b, c).
void SndBNotify(PPCContext& ctx, uint8_t* base) {
  const uint32_t level = rex::Low32(ctx.r3), message = rex::Low32(ctx.r4);
  const uint64_t a = rex::Low32(ctx.r5), b = rex::Low32(ctx.r6), c = rex::Low32(ctx.r7);
  std::lock_guard guard(NotifyMutex());
  if (S(rex::Load32(base, addr::kNotifyMode)) == 1 && level == 1) {
    rex::Store32(base, addr::kNotifySuppressed, rex::Load32(base, addr::kNotifySuppressed) + 1);
    return;
  }
  rex::Store32(base, addr::kNotifyReported, rex::Load32(base, addr::kNotifyReported) + 1);
  const uint32_t callback = rex::Load32(base, addr::kNotifyCallback);
  if (callback != 0) rex::CallGuest(ctx, base, callback, {message, a, b, c});
}

void SndBNotify0(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSndBNotify, {ctx.r3, ctx.r4, 0, 0, 0});
}
void SndBNotify1(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSndBNotify, {ctx.r3, ctx.r4, ctx.r5, 0, 0});
}
void SndBNotify2(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSndBNotify, {ctx.r3, ctx.r4, ctx.r5, ctx.r6, 0});
}

// SndBReportCode(level, message, code): message, separator and the code's text in the report buffer.
void SndBReportCode(PPCContext& ctx, uint8_t* base) {
  const uint32_t level = rex::Low32(ctx.r3), message = rex::Low32(ctx.r4);
  const int32_t code = S(ctx.r5);
  std::lock_guard guard(NotifyMutex());
  uint32_t code_text = addr::text::kCodeDefault;
  for (uint32_t e = addr::kCodeTable; rex::Load32(base, e + 4) != 0; e += 8) {
    if (S(rex::Load32(base, e)) == code) {
      code_text = rex::Load32(base, e + 4);
      break;
    }
  }
  const uint32_t buffer = addr::kReportBuffer, size = addr::kReportBufferSize;
  if (rex::CallGuest(ctx, base, addr::kSndBStrCopyN, {buffer, size, message}) == 0) {
    // A message too long for the buffer is cut rather than leaving the previous report in place.
    rex::CallGuest(ctx, base, addr::kSndBStrNCopy, {buffer, size, message, size - 1});
    rex::Store8(base, buffer + size - 1, 0);
  }
  rex::CallGuest(ctx, base, addr::kSndBStrAppendN, {buffer, size, addr::text::kSeparator});
  rex::CallGuest(ctx, base, addr::kSndBStrAppendN, {buffer, size, code_text});
  rex::CallGuest(ctx, base, addr::kSndBNotify, {level, buffer, 0, 0, 0});
}

// Ours: the callback the program installs; it logs each notice with its three words.
void SndBNotifyLog(PPCContext& ctx, uint8_t* base) {
  const uint32_t message = rex::Low32(ctx.r3);
  rex::LogWarn("core", "audio library B: {} ({:#x}, {:#x}, {:#x})",
               message ? rex::LoadString(base, message, 256) : std::string("(no text)"), rex::Low32(ctx.r4), rex::Low32(ctx.r5),
               rex::Low32(ctx.r6));
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBNotify, SndBNotify)
REX_GUEST_FUNCTION(addr::kSndBNotify0, SndBNotify0)
REX_GUEST_FUNCTION(addr::kSndBNotify1, SndBNotify1)
REX_GUEST_FUNCTION(addr::kSndBNotify2, SndBNotify2)
REX_GUEST_FUNCTION(addr::kSndBReportCode, SndBReportCode)
REX_GUEST_FUNCTION(addr::kSndBNotifyLog, SndBNotifyLog)

}  // namespace game::audio_b_base
