#pragma once
// Helpers the file layer's translation units share: reports, lock holds and bounded reads of guest
// texts.
#include <optional>
#include <string>

#include "game/audio_a_core/addresses.h"
#include "game/audio_a_platform/addresses.h"
#include "game/audio_a_platform/file_records.h"
#include "game/audio_a_platform/thread_records.h"
#include "rex/atomic_word.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"

namespace game::audio_a_platform::files {

// Formats a report into the layer's message text (at most 323 characters) and reports it. The
// arguments are words: numbers and guest text addresses.
inline void ReportFormatted(PPCContext& ctx, uint8_t* base, FileReport report, std::initializer_list<uint64_t> args) {
  rex::GuestStackFrame frame(ctx, base, 0);
  switch (args.size()) {
    case 1:
      rex::CallGuest(ctx, base, audio_a_core::addr::kSndAFormatV,
                     {addr::kMessageText, kMessageTextBytes, FileReportText(report), args.begin()[0]});
      break;
    case 2:
      rex::CallGuest(ctx, base, audio_a_core::addr::kSndAFormatV,
                     {addr::kMessageText, kMessageTextBytes, FileReportText(report), args.begin()[0], args.begin()[1]});
      break;
    default:
      rex::CallGuest(ctx, base, audio_a_core::addr::kSndAFormatV,
                     {addr::kMessageText, kMessageTextBytes, FileReportText(report), args.begin()[0], args.begin()[1],
                      args.begin()[2]});
      break;
  }
  rex::CallGuest(ctx, base, audio_a_core::addr::kSndAPlatformError, {addr::kMessageText});
}

// Holds one of the layer's locks (the word at lock_word names it) for a scope; a failed enter or
// leave is reported with the texts given and the operation goes on. The caller's r3 survives.
class LockHold {
 public:
  LockHold(PPCContext& ctx, uint8_t* base, uint32_t lock_word, uint32_t enter_failed = addr::kTextLayerLockEnterFailed,
           uint32_t leave_failed = addr::kTextLayerLockLeaveFailed)
      : ctx_(ctx), base_(base), lock_(rex::Load32(base, lock_word)), leave_failed_(leave_failed) {
    if (int32_t(rex::CallGuest(ctx_, base_, addr::kSndALockEnter, {lock_})) < 0) {
      rex::CallGuest(ctx_, base_, audio_a_core::addr::kSndAPlatformError, {enter_failed});
    }
  }
  ~LockHold() {
    const uint64_t result = ctx_.r3;
    if (int32_t(rex::CallGuest(ctx_, base_, addr::kSndALockLeave, {lock_})) < 0) {
      rex::CallGuest(ctx_, base_, audio_a_core::addr::kSndAPlatformError, {leave_failed_});
    }
    ctx_.r3 = result;
  }
  LockHold(const LockHold&) = delete;
  LockHold& operator=(const LockHold&) = delete;

 private:
  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t lock_;
  uint32_t leave_failed_;
};

// Calls `enter` now and `leave` at the end of the scope (A's global lock, the registry guard). The
// caller's r3 survives the leave.
class CallBracket {
 public:
  CallBracket(PPCContext& ctx, uint8_t* base, uint32_t enter, uint32_t leave) : ctx_(ctx), base_(base), leave_(leave) {
    rex::CallGuest(ctx, base, enter, {});
  }
  ~CallBracket() {
    const uint64_t result = ctx_.r3;
    rex::CallGuest(ctx_, base_, leave_, {});
    ctx_.r3 = result;
  }
  CallBracket(const CallBracket&) = delete;
  CallBracket& operator=(const CallBracket&) = delete;

 private:
  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t leave_;
};

// Reference counts other threads may change: true for the first reference taken, and for the last
// one dropped. A count at 0 stays there: a release without a take changes nothing.
inline bool TakeFirst(uint8_t* base, uint32_t word) { return rex::AtomicWord32(base, word).FetchAdd(1) + 1 == 1; }
inline bool ReleaseLast(uint8_t* base, uint32_t word) {
  rex::AtomicWord32 count(base, word);
  uint32_t now = count.Load();
  do {
    if (int32_t(now) <= 0) return false;
  } while (!count.CompareExchange(now, now - 1));
  return now == 1;
}

// The guest text at `address`, read up to `limit` characters. Nothing when the text cannot be read
// or goes on past the limit (then `too_long` is set when given).
inline std::optional<std::string> ReadText(const uint8_t* base, uint32_t address, uint32_t limit,
                                           bool* too_long = nullptr) {
  if (too_long) *too_long = false;
  std::string out;
  for (uint32_t i = 0; i <= limit; ++i) {
    const uint32_t at = address + i;
    if ((i == 0 || (at & 0xFFF) == 0) && !rex::GuestRangeAccessible(at, 1)) return std::nullopt;
    const char c = char(rex::Load8(base, at));
    if (c == '\0') return out;
    out.push_back(c);
  }
  if (too_long) *too_long = true;
  return std::nullopt;
}

inline char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Case-insensitive comparison of the first n characters, stopping at a terminator.
inline bool EqualNoCase(std::string_view a, std::string_view b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const char x = i < a.size() ? a[i] : '\0', y = i < b.size() ? b[i] : '\0';
    if (Upper(x) != Upper(y)) return false;
    if (x == '\0') return true;
  }
  return true;
}

}  // namespace game::audio_a_platform::files
