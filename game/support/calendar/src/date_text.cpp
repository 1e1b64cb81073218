// The text forms of dates and times: the compact and extended ISO 8601 writers through the game's
// FormatString, and the readers through the C library's sscanf, from strings and stream tokens.
// Texts are GuestStrings; a writer constructs its out string.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "calendar_internal.h"
#include "game/core/addresses.h"
#include "game/support/addresses.h"
#include "guest/containers.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::support::calendar {
namespace {

using guest::GuestString;

constexpr uint32_t kStringField = GuestString::kFieldSize;
constexpr internal::Date kUnreadableDate{1900, 1, 1};

// A variadic callee stores its register arguments in the caller's parameter area (eight
// doublewords above the link area), so locals of a frame that calls one lie above that area.
constexpr uint32_t kParameterArea = 64;

// FormatString into a buffer of `size` bytes on the guest stack; the text it left there.
std::string Format(PPCContext& ctx, uint8_t* base, uint32_t size, uint32_t format, std::initializer_list<uint64_t> values) {
  rex::GuestStackFrame frame(ctx, base, kParameterArea + size);
  const uint32_t buffer = frame.Local(kParameterArea);
  ctx.r3 = buffer;
  ctx.r4 = size;
  ctx.r5 = format;
  unsigned reg = 6;
  for (uint64_t v : values) ctx.gpr(reg++) = v;
  rex::CallGuest(ctx, base, core::addr::kFormatString);
  return rex::LoadString(base, buffer, size);
}

// A string on the caller's frame, released when it goes.
class TempString {
 public:
  TempString(PPCContext& ctx, uint8_t* base, uint32_t address) : s_(ctx, base, address), address_(address) {
    s_.Construct();
  }
  ~TempString() { s_.Release(); }
  uint32_t address() const { return address_; }
  GuestString& get() { return s_; }

 private:
  GuestString s_;
  uint32_t address_;
};

// ---- writers ----

void WriteDate(PPCContext& ctx, uint8_t* base, uint32_t size, uint32_t format) {
  const uint32_t out = rex::Low32(ctx.r3);
  const internal::Date d = internal::LoadDate(base, rex::Low32(ctx.r4));
  const std::string text = Format(ctx, base, size, format, {d.year, d.month, d.day});
  GuestString s(ctx, base, out);
  s.Construct();
  s.Assign(text);
  ctx.r3 = out;
}
// r3 = out string, r4 = date: YYYYMMDD (at most 8 characters) or YYYY-MM-DD (at most 10).
void DateToCompactText(PPCContext& ctx, uint8_t* base) { WriteDate(ctx, base, 9, addr::kFormatDateCompact); }
void DateToExtendedText(PPCContext& ctx, uint8_t* base) { WriteDate(ctx, base, 11, addr::kFormatDateExtended); }

void WriteDuration(PPCContext& ctx, uint8_t* base, uint32_t format) {
  const uint32_t out = rex::Low32(ctx.r3);
  const int64_t d = internal::LoadDuration(base, rex::Low32(ctx.r4));
  GuestString s(ctx, base, out);
  s.Construct();
  if (d < 0) s.Append("-");
  const uint64_t magnitude = d < 0 ? 0 - uint64_t(d) : uint64_t(d);
  // Whole seconds in 64 bits: hours beyond 68 years' worth are written whole.
  const uint64_t seconds = magnitude / uint64_t(kNanosPerSecond);
  const uint64_t hours = seconds / 3600;
  s.Append(Format(ctx, base, 256, format, {hours, seconds / 60 - hours * 60, seconds % 60}));
  const uint64_t fraction = magnitude % uint64_t(kNanosPerSecond);
  if (fraction != 0) {
    s.Append(".");
    s.Append(Format(ctx, base, 256, addr::kFormatFraction, {fraction}));
  }
  ctx.r3 = out;
}
// r3 = out string, r4 = duration: [-]hhmmss[.fffffffff] or [-]hh:mm:ss[.fffffffff].
void DurationToCompactText(PPCContext& ctx, uint8_t* base) { WriteDuration(ctx, base, addr::kFormatTimeCompact); }
void DurationToExtendedText(PPCContext& ctx, uint8_t* base) { WriteDuration(ctx, base, addr::kFormatTimeExtended); }

// The date's text, 'T', the time of day's text.
void WriteDateTime(PPCContext& ctx, uint8_t* base, uint32_t date_writer, uint32_t duration_writer) {
  const uint32_t out = rex::Low32(ctx.r3), t = rex::Low32(ctx.r4);
  rex::CallGuest(ctx, base, date_writer, {out, t + kDate});
  rex::GuestStackFrame frame(ctx, base, kStringField);
  const uint32_t tod = frame.Local();
  rex::CallGuest(ctx, base, duration_writer, {tod, t + kTimeOfDay});
  GuestString tod_text(ctx, base, tod);
  GuestString(ctx, base, out).Append("T" + tod_text.Get());
  tod_text.Release();
  ctx.r3 = out;
}
void DateTimeToCompactText(PPCContext& ctx, uint8_t* base) {
  WriteDateTime(ctx, base, addr::kDateToCompactText, addr::kDurationToCompactText);
}
void DateTimeToExtendedText(PPCContext& ctx, uint8_t* base) {
  WriteDateTime(ctx, base, addr::kDateToExtendedText, addr::kDurationToExtendedText);
}

// r3 = out string, r4 = period: the opening mark, the extended begin, '/', the extended end, ')'.
void TimePeriodToText(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = rex::Low32(ctx.r3), period = rex::Low32(ctx.r4);
  std::string text = rex::LoadString(base, addr::kPeriodOpeningMark, 1);
  rex::GuestStackFrame frame(ctx, base, kStringField);
  const uint32_t part = frame.Local();
  for (uint32_t which : {kBegin, kEnd}) {
    rex::CallGuest(ctx, base, addr::kDateTimeToExtendedText, {part, period + which});
    GuestString part_text(ctx, base, part);
    text += part_text.Get() + (which == kBegin ? "/" : ")");
    part_text.Release();
  }
  GuestString s(ctx, base, out);
  s.Construct();
  s.Assign(text);
  ctx.r3 = out;
}

// ---- readers ----

// sscanf of the 0-terminated text at `text` into `count` places of 4 bytes on the guest stack.
int32_t Scan(PPCContext& ctx, uint8_t* base, uint32_t text, uint32_t format, uint32_t places, uint32_t count) {
  ctx.r3 = text;
  ctx.r4 = format;
  for (uint32_t k = 0; k < count; ++k) ctx.gpr(5 + k) = places + 4 * k;
  return int32_t(rex::CallGuest(ctx, base, guest::kSscanf));
}
int64_t Place(const uint8_t* base, uint32_t places, uint32_t k) { return int32_t(rex::Load32(base, places + 4 * k)); }

// r3 = out date, r4 = text: year-month-day as decimal numbers, each cut to 16 bits; 1900-01-01
// when the three are not there.
void DateFromText(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = rex::Low32(ctx.r3);
  const uint32_t text = GuestString(ctx, base, rex::Low32(ctx.r4)).data();
  rex::GuestStackFrame frame(ctx, base, 12);
  const uint32_t places = frame.Local();
  const bool read = Scan(ctx, base, text, addr::kScanDate, places, 3) == 3;
  internal::StoreDate(base, out, read ? internal::Date{uint16_t(Place(base, places, 0)), uint16_t(Place(base, places, 1)),
                                           uint16_t(Place(base, places, 2))}
                                : kUnreadableDate);
  ctx.r3 = out;
}

// r3 = out duration, r4 = text: hours:minutes:seconds, then an optional '.' and a fraction of
// which the first nine digits count; a leading '-' makes the whole duration negative; 0 when the
// three numbers are not there.
void DurationFromText(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = rex::Low32(ctx.r3);
  const uint32_t text = GuestString(ctx, base, rex::Low32(ctx.r4)).data();
  rex::GuestStackFrame frame(ctx, base, 24);
  const uint32_t places = frame.Local();  // hours, minutes, seconds, head length, fraction, tail length
  rex::FillGuest(base, places, 0, 24);
  int64_t value = 0;
  if (Scan(ctx, base, text, addr::kScanTime, places, 4) >= 3) {
    const int64_t h = Place(base, places, 0), m = Place(base, places, 1), s = Place(base, places, 2);
    const uint32_t head = uint32_t(Place(base, places, 3));
    int64_t fraction = 0;
    if (Scan(ctx, base, text + head, addr::kScanFraction, places + 16, 2) == 1) {
      fraction = Place(base, places, 4);
      for (int64_t tail = Place(base, places, 5); tail < 10; ++tail) fraction *= 10;
    }
    uint32_t first = text;
    while (true) {
      const uint8_t c = rex::Load8(base, first);
      if (c != ' ' && (c < '\t' || c > '\r')) break;
      ++first;
    }
    if (rex::Load8(base, first) == '-') {
      auto abs = [](int64_t v) { return v < 0 ? -v : v; };
      value = internal::Neg(internal::DurationFromHms(abs(h), abs(m), abs(s), abs(fraction)));
    } else {
      value = internal::DurationFromHms(h, m, s, fraction);
    }
  }
  internal::StoreDuration(base, out, value);
  ctx.r3 = out;
}

// The date before the separator, the time of day after it, normalised together.
void ReadParts(PPCContext& ctx, uint8_t* base, uint32_t out, uint32_t date_text, uint32_t time_text) {
  rex::GuestStackFrame frame(ctx, base, kDateSize + 4 + kDurationSize);
  const uint32_t date = frame.Local(), tod = date + kDateSize + 4;
  rex::CallGuest(ctx, base, addr::kDateFromText, {date, date_text});
  rex::CallGuest(ctx, base, addr::kDurationFromText, {tod, time_text});
  rex::CallGuest(ctx, base, addr::kDateTimeMake, {out, date, tod});
}

// r3 = out date-time, r4 = text: date, 'T' or the second separator, time of day;
// 1900-01-01T00:00:00 without a separator.
void DateTimeFromText(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = rex::Low32(ctx.r3);
  const std::string text = GuestString(ctx, base, rex::Low32(ctx.r4)).Get();
  const size_t at = text.find_first_of(rex::LoadString(base, addr::kDateTimeSeparators, 2));
  if (at == std::string::npos) {
    internal::StoreDateTime(base, out, {kUnreadableDate, 0});
  } else {
    rex::GuestStackFrame frame(ctx, base, 2 * kStringField);
    TempString date(ctx, base, frame.Local()), time(ctx, base, frame.Local(kStringField));
    date.get().Assign(std::string_view(text).substr(0, at));
    time.get().Assign(std::string_view(text).substr(at + 1));
    ReadParts(ctx, base, out, date.address(), time.address());
  }
  ctx.r3 = out;
}

// r3 = input stream, r4 = date -> r3 = stream: one token read as a date (1900-01-01 when the
// stream gave none).
void ReadDate(PPCContext& ctx, uint8_t* base) {
  const uint32_t stream = rex::Low32(ctx.r3), date = rex::Low32(ctx.r4);
  rex::GuestStackFrame frame(ctx, base, kStringField);
  TempString token(ctx, base, frame.Local());
  rex::CallGuest(ctx, base, guest::kIStreamReadToken, {stream, token.address()});
  rex::CallGuest(ctx, base, addr::kDateFromText, {date, token.address()});
  ctx.r3 = stream;
}

// r3 = input stream, r4 = date-time -> r3 = stream: one token with 'T', or a date token and a
// time token.
void ReadDateTime(PPCContext& ctx, uint8_t* base) {
  const uint32_t stream = rex::Low32(ctx.r3), t = rex::Low32(ctx.r4);
  rex::GuestStackFrame frame(ctx, base, 2 * kStringField);
  TempString first(ctx, base, frame.Local()), second(ctx, base, frame.Local(kStringField));
  rex::CallGuest(ctx, base, guest::kIStreamReadToken, {stream, first.address()});
  if (first.get().Get().find('T') == std::string::npos) {
    rex::CallGuest(ctx, base, guest::kIStreamReadToken, {stream, second.address()});
    ReadParts(ctx, base, t, first.address(), second.address());
  } else {
    rex::CallGuest(ctx, base, addr::kDateTimeFromText, {t, first.address()});
  }
  ctx.r3 = stream;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kDateToCompactText, DateToCompactText)
REX_GUEST_FUNCTION(addr::kDateToExtendedText, DateToExtendedText)
REX_GUEST_FUNCTION(addr::kDurationToCompactText, DurationToCompactText)
REX_GUEST_FUNCTION(addr::kDurationToExtendedText, DurationToExtendedText)
REX_GUEST_FUNCTION(addr::kDateTimeToCompactText, DateTimeToCompactText)
REX_GUEST_FUNCTION(addr::kDateTimeToExtendedText, DateTimeToExtendedText)
REX_GUEST_FUNCTION(addr::kTimePeriodToText, TimePeriodToText)
REX_GUEST_FUNCTION(addr::kDateFromText, DateFromText)
REX_GUEST_FUNCTION(addr::kDurationFromText, DurationFromText)
REX_GUEST_FUNCTION(addr::kDateTimeFromText, DateTimeFromText)
REX_GUEST_FUNCTION(addr::kReadDate, ReadDate)
REX_GUEST_FUNCTION(addr::kReadDateTime, ReadDateTime)

}  // namespace game::support::calendar
