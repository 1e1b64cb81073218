// Error and notice reports of audio library A and the bounded string helpers they use. Every text
// ends at the platform error sink. The three report buffers are shared by every thread of the
// library, so each report runs whole under one recursive lock (made by the first report).
#include <algorithm>
#include <string>
#include <thread>

#include "game/audio_a_core/addresses.h"
#include "game/audio_a_core/service_records.h"
#include "game/audio_a_platform/addresses.h"
#include "game/audio_a_platform/thread_records.h"
#include "guest/imports.h"
#include "guest/variadic.h"
#include "rex/atomic_word.h"
#include "rex/dispatcher.h"

namespace game::audio_a_core {
namespace {

using rex::Load32;
using rex::Store32;

constexpr uint32_t kLongestReport = kTextBufferSize - 1;
// Room below the stack pointer for the parameter area a variadic callee homes its arguments in.
constexpr uint32_t kCallFrame = 64;

enum ReportLockState : uint32_t { kNoLock = 0, kMakingLock = 1, kLockMade = 2 };

uint32_t ReportLock(PPCContext& ctx, uint8_t* base) {
  rex::AtomicWord32 state(base, addr::kReportLockState);
  uint32_t expected = kNoLock;
  if (state.CompareExchange(expected, kMakingLock)) {
    const uint32_t lock = uint32_t(rex::CallGuest(ctx, base, ap::kSndALockCreate,
                                                  {addr::kReportLockArea, audio_a_platform::lock_object::kAreaSize}));
    rex::AtomicWord32(base, addr::kReportLock).Store(lock);
    state.Store(kLockMade);
  } else {
    while (state.Load() != kLockMade) std::this_thread::yield();
  }
  return rex::AtomicWord32(base, addr::kReportLock).Load();
}

// One report, from its first buffer write to the sink's return. The caller's r3 survives.
class ReportHold {
 public:
  ReportHold(PPCContext& ctx, uint8_t* base) : ctx_(ctx), base_(base), lock_(ReportLock(ctx, base)) {
    if (lock_) rex::CallGuest(ctx_, base_, ap::kSndALockEnter, {lock_});
  }
  ~ReportHold() {
    const uint64_t result = ctx_.r3;
    if (lock_) rex::CallGuest(ctx_, base_, ap::kSndALockLeave, {lock_});
    ctx_.r3 = result;
  }
  ReportHold(const ReportHold&) = delete;
  ReportHold& operator=(const ReportHold&) = delete;

 private:
  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t lock_;
};

// The notice stage of an error report: the text goes into the notice buffer as plain text (a
// percent sign in it is no directive) and on to the sink.
void NoticeStage(PPCContext& ctx, uint8_t* base, uint32_t text) {
  rex::GuestStackFrame frame(ctx, base, kCallFrame);
  rex::CallGuest(ctx, base, guest::kMemset, {addr::kNoticeText, 0, kTextBufferSize});
  rex::CallGuest(ctx, base, addr::kSndAFormatV, {addr::kNoticeText, kTextBufferSize, addr::kTextPlainFormat, text});
  rex::CallGuest(ctx, base, addr::kSndAPlatformError, {addr::kNoticeText});
}

// SndAReportError (r3 = text or 0)
void SndAReportError(PPCContext& ctx, uint8_t* base) {
  const uint32_t text = uint32_t(ctx.r3);
  ReportHold hold(ctx, base);
  uint32_t shown = addr::kTextDefaultError;
  if (text != 0) {
    rex::CallGuest(ctx, base, addr::kSndAStrCopyN, {addr::kErrorText, kTextBufferSize, text, kLongestReport});
    shown = addr::kErrorText;
  }
  NoticeStage(ctx, base, shown);
}

// SndAReportError2 (r3 = first text, r4 = second text): either missing gives the default text.
void SndAReportError2(PPCContext& ctx, uint8_t* base) {
  const uint32_t first = uint32_t(ctx.r3), second = uint32_t(ctx.r4);
  ReportHold hold(ctx, base);
  uint32_t shown = addr::kTextDefaultError;
  if (first != 0 && second != 0) {
    rex::CallGuest(ctx, base, addr::kSndAStrCopyN, {addr::kErrorText, kTextBufferSize, first, kLongestReport});
    rex::CallGuest(ctx, base, addr::kSndAStrAppendN, {addr::kErrorText, kTextBufferSize, second, kLongestReport});
    shown = addr::kErrorText;
  }
  NoticeStage(ctx, base, shown);
}

// SndAReportNotice (r3 = text or 0): a null text reports nothing.
void SndAReportNotice(PPCContext& ctx, uint8_t* base) {
  const uint32_t text = uint32_t(ctx.r3);
  if (text == 0) return;
  ReportHold hold(ctx, base);
  rex::CallGuest(ctx, base, addr::kSndAStrCopyN, {addr::kNoticeText, kTextBufferSize, text, kLongestReport});
  rex::CallGuest(ctx, base, addr::kSndAPlatformError, {addr::kNoticeText});
}

// SndAReportNoticeF (r3 = format, variadic)
void SndAReportNoticeF(PPCContext& ctx, uint8_t* base) {
  const uint32_t format = uint32_t(ctx.r3);
  const uint32_t arguments = guest::HomeVariadicArgs(ctx, base, 1);
  rex::GuestStackFrame frame(ctx, base, kCallFrame);
  ReportHold hold(ctx, base);
  rex::CallGuest(ctx, base, guest::kMemset, {addr::kNoticeText, 0, kTextBufferSize});
  rex::CallGuest(ctx, base, addr::kSndAFormatVa, {addr::kNoticeText, kTextBufferSize, format, arguments});
  rex::CallGuest(ctx, base, addr::kSndAPlatformError, {addr::kNoticeText});
}

// SndAReportErrorF (r3 = format, variadic): reaches the installed layer error callback, which is the
// core's error path while the core is started; otherwise the text goes nowhere.
void SndAReportErrorF(PPCContext& ctx, uint8_t* base) {
  const uint32_t format = uint32_t(ctx.r3);
  const uint32_t arguments = guest::HomeVariadicArgs(ctx, base, 1);
  rex::GuestStackFrame frame(ctx, base, kCallFrame);
  ReportHold hold(ctx, base);
  rex::CallGuest(ctx, base, addr::kSndAFormatVa, {addr::kLayerErrorText, kTextBufferSize, format, arguments});
  if (const uint32_t fn = Load32(base, addr::kLayerErrorCallback)) {
    rex::CallGuest(ctx, base, fn, {Load32(base, addr::kLayerErrorCallback + 4), addr::kLayerErrorText});
  }
}

// SndASetLayerErrorCallback (r3 = function or 0, r4 = user word)
void SndASetLayerErrorCallback(PPCContext& ctx, uint8_t* base) {
  const uint32_t fn = uint32_t(ctx.r3), user = uint32_t(ctx.r4);
  ReportHold hold(ctx, base);
  Store32(base, addr::kLayerErrorCallback, fn);
  Store32(base, addr::kLayerErrorCallback + 4, fn != 0 ? user : 0);
}

// SndALayerErrorForward (r3 = user word, r4 = text)
void SndALayerErrorForward(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSndAReportError, {uint32_t(ctx.r4)});
}

// SndAFileLayerErrorSink (r3 = user word, r4 = text)
void SndAFileLayerErrorSink(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kSndAPlatformError, {uint32_t(ctx.r4)});
}

// SndAPlatformError (r3 = text): the sink and its user word are fixed when the program is built.
void SndAPlatformError(PPCContext& ctx, uint8_t* base) {
  const uint32_t text = uint32_t(ctx.r3);
  if (const uint32_t sink = Load32(base, ap::kPlatformErrorSink)) {
    rex::CallGuest(ctx, base, sink, {Load32(base, ap::kPlatformErrorSink + 4), text});
  }
}

// SndAErrorReset
void SndAErrorReset(PPCContext& ctx, uint8_t* base) {
  ReportHold hold(ctx, base);
  rex::CallGuest(ctx, base, guest::kMemset, {addr::kErrorText, 0, kTextBufferSize});
}

// ---- bounded string helpers: each answers its destination ----

// SndAStrCopy (r3 = destination, r4 = size, r5 = source): a text that does not fit leaves the
// destination empty.
void SndAStrCopy(PPCContext& ctx, uint8_t* base) {
  const uint32_t dst = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, guest::kStrcpyBounded, {dst, uint32_t(ctx.r4), uint32_t(ctx.r5)});
  ctx.r3 = dst;
}

// SndAStrCopyN (r3 = destination, r4 = size, r5 = source, r6 = count): at most `count` characters,
// cut to the space the destination has.
void SndAStrCopyN(PPCContext& ctx, uint8_t* base) {
  const uint32_t dst = uint32_t(ctx.r3), size = uint32_t(ctx.r4), src = uint32_t(ctx.r5);
  uint32_t count = uint32_t(ctx.r6);
  if (size != 0 && count > size - 1) count = size - 1;
  rex::CallGuest(ctx, base, guest::kStrncpyBounded, {dst, size, src, count});
  ctx.r3 = dst;
}

// SndAStrAppend (r3 = destination, r4 = size, r5 = source): a result that does not fit leaves the
// destination empty.
void SndAStrAppend(PPCContext& ctx, uint8_t* base) {
  const uint32_t dst = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, guest::kStrcatBounded, {dst, uint32_t(ctx.r4), uint32_t(ctx.r5)});
  ctx.r3 = dst;
}

// SndAStrAppendN (r3 = destination, r4 = size, r5 = source, r6 = count): at most `count`
// characters, cut to the space left.
void SndAStrAppendN(PPCContext& ctx, uint8_t* base) {
  const uint32_t dst = uint32_t(ctx.r3), size = uint32_t(ctx.r4), src = uint32_t(ctx.r5);
  uint32_t count = uint32_t(ctx.r6);
  if (dst != 0 && size != 0) {
    const uint32_t have = uint32_t(rex::CallGuest(ctx, base, guest::kStrnlen, {dst, size}));
    if (have < size && count > size - 1 - have) count = size - 1 - have;
  }
  rex::CallGuest(ctx, base, guest::kStrncatBounded, {dst, size, src, count});
  ctx.r3 = dst;
}

// SndAFormatVa (r3 = buffer, r4 = size, r5 = format, r6 = argument list): always terminated.
void SndAFormatVa(PPCContext& ctx, uint8_t* base) {
  const uint32_t buffer = uint32_t(ctx.r3), size = uint32_t(ctx.r4);
  if (buffer != 0 && size != 0) {
    rex::CallGuest(ctx, base, guest::kVsnprintf, {buffer, size, uint32_t(ctx.r5), uint32_t(ctx.r6)});
  }
  ctx.r3 = buffer;
}

// SndAFormatV (r3 = buffer, r4 = size, r5 = format, variadic)
void SndAFormatV(PPCContext& ctx, uint8_t* base) {
  const uint32_t buffer = uint32_t(ctx.r3), size = uint32_t(ctx.r4), format = uint32_t(ctx.r5);
  const uint32_t arguments = guest::HomeVariadicArgs(ctx, base, 3);
  rex::GuestStackFrame frame(ctx, base, kCallFrame);
  rex::CallGuest(ctx, base, addr::kSndAFormatVa, {buffer, size, format, arguments});
  ctx.r3 = buffer;
}

// SndAIntToText (r3 = value, r4 = buffer, r5 = size): the decimal digits, at most size - 1 of them,
// then a terminator. A negative value gets a minus sign before its digits.
void SndAIntToText(PPCContext& ctx, uint8_t* base) {
  const int64_t value = int32_t(uint32_t(ctx.r3));
  const uint32_t buffer = uint32_t(ctx.r4), size = uint32_t(ctx.r5);
  if (buffer != 0 && size != 0) {
    const std::string digits = std::to_string(value);
    const uint32_t n = std::min<uint32_t>(uint32_t(digits.size()), size - 1);
    rex::CopyToGuest(base, buffer, digits.data(), n);
    rex::Store8(base, buffer + n, 0);
  }
  ctx.r3 = buffer;
}

// SndAFormatPair (r3 = first, r4 = second, r5 = buffer, r6 = size): first, the separator, second.
void SndAFormatPair(PPCContext& ctx, uint8_t* base) {
  const uint32_t first = uint32_t(ctx.r3), second = uint32_t(ctx.r4), buffer = uint32_t(ctx.r5);
  const uint32_t size = uint32_t(ctx.r6);
  if (buffer != 0 && size != 0) {
    rex::CallGuest(ctx, base, addr::kSndAIntToText, {first, buffer, size});
    uint32_t length = uint32_t(rex::CallGuest(ctx, base, guest::kStrlen, {buffer}));
    rex::CallGuest(ctx, base, addr::kSndAStrAppendN, {buffer, size, addr::kTextPairSeparator, size - length - 1});
    length = uint32_t(rex::CallGuest(ctx, base, guest::kStrlen, {buffer}));
    rex::CallGuest(ctx, base, addr::kSndAIntToText, {second, buffer + length, size - length});
  }
  ctx.r3 = buffer;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndAReportError, SndAReportError)
REX_GUEST_FUNCTION(addr::kSndAReportError2, SndAReportError2)
REX_GUEST_FUNCTION(addr::kSndAReportNotice, SndAReportNotice)
REX_GUEST_FUNCTION(addr::kSndAReportNoticeF, SndAReportNoticeF)
REX_GUEST_FUNCTION(addr::kSndAReportErrorF, SndAReportErrorF)
REX_GUEST_FUNCTION(addr::kSndASetLayerErrorCallback, SndASetLayerErrorCallback)
REX_GUEST_FUNCTION(addr::kSndALayerErrorForward, SndALayerErrorForward)
REX_GUEST_FUNCTION(addr::kSndAFileLayerErrorSink, SndAFileLayerErrorSink)
REX_GUEST_FUNCTION(addr::kSndAPlatformError, SndAPlatformError)
REX_GUEST_FUNCTION(addr::kSndAErrorReset, SndAErrorReset)
REX_GUEST_FUNCTION(addr::kSndAStrCopy, SndAStrCopy)
REX_GUEST_FUNCTION(addr::kSndAStrCopyN, SndAStrCopyN)
REX_GUEST_FUNCTION(addr::kSndAStrAppend, SndAStrAppend)
REX_GUEST_FUNCTION(addr::kSndAStrAppendN, SndAStrAppendN)
REX_GUEST_FUNCTION(addr::kSndAFormatVa, SndAFormatVa)
REX_GUEST_FUNCTION(addr::kSndAFormatV, SndAFormatV)
REX_GUEST_FUNCTION(addr::kSndAIntToText, SndAIntToText)
REX_GUEST_FUNCTION(addr::kSndAFormatPair, SndAFormatPair)

}  // namespace game::audio_a_core
