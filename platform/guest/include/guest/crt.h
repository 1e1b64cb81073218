#pragma once
// The C run time of the game image, as far as the game calls it: memory and string routines on
// guest memory, strtol, the mathematical functions, calendar time, the per-thread errno, the
// run-time heap and formatted output to the standard streams. The guest entry points are at the
// addresses in guest/imports.h; the stand-ins there and host code call these functions directly,
// while game code reaches the run time by address (the Call* helpers below for the routines that
// take doubles).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/ppc_context.h"

namespace guest {

constexpr int32_t kEINVAL = 22;
constexpr int32_t kERANGE = 34;

// Stream designators of the standard streams (addresses in the platform's data page).
constexpr uint32_t kStdoutStream = 0x8345F0C0u;
constexpr uint32_t kStderrStream = 0x8345F0D0u;

// Longest text the string routines look at; a longer one is taken as cut there.
constexpr uint32_t kMaxGuestText = 1u << 20;

uint32_t Strlen(const uint8_t* base, uint32_t s);
uint32_t Strnlen(const uint8_t* base, uint32_t s, uint32_t limit);
int32_t Strcmp(const uint8_t* base, uint32_t a, uint32_t b);
int32_t Strncmp(const uint8_t* base, uint32_t a, uint32_t b, uint32_t n);
int32_t StringCompareNoCaseN(const uint8_t* base, uint32_t a, uint32_t b, uint32_t n);
void Strcpy(uint8_t* base, uint32_t dst, uint32_t src);
// Copies at most n bytes and pads with zeroes up to n (no terminator when src is n or longer).
void Strncpy(uint8_t* base, uint32_t dst, uint32_t src, uint32_t n);
// The checked copy: the text and its terminator when they fit in `size` bytes (result 0); otherwise
// an empty destination and ERANGE (EINVAL for a null pointer or a size of 0).
int32_t StrcpyBounded(uint8_t* base, uint32_t dst, uint32_t size, uint32_t src);
// The counted checked copy: at most `count` characters of the text and a terminator (result 0), else
// as StrcpyBounded.
int32_t StrncpyBounded(uint8_t* base, uint32_t dst, uint32_t size, uint32_t src, uint32_t count);
// The checked appends: the destination must hold a terminator within `size`; the text (at most
// `count` characters of it) goes after it when the whole fits, otherwise the destination is left
// empty (ERANGE; EINVAL for a null pointer, a size of 0 or an unterminated destination).
int32_t StrcatBounded(uint8_t* base, uint32_t dst, uint32_t size, uint32_t src);
int32_t StrncatBounded(uint8_t* base, uint32_t dst, uint32_t size, uint32_t src, uint32_t count);
uint32_t Strstr(const uint8_t* base, uint32_t haystack, uint32_t needle);
void Memcpy(uint8_t* base, uint32_t dst, uint32_t src, uint32_t n);
void Memmove(uint8_t* base, uint32_t dst, uint32_t src, uint32_t n);
void Memset(uint8_t* base, uint32_t dst, uint8_t value, uint32_t n);
int32_t Memcmp(const uint8_t* base, uint32_t a, uint32_t b, uint32_t n);
uint32_t Memchr(const uint8_t* base, uint32_t p, uint8_t value, uint32_t n);
// The first occurrence of the character in the text (the terminator itself for 0), or 0.
uint32_t Strchr(const uint8_t* base, uint32_t s, uint8_t c);

// The order qsort leaves `count` elements in: a heap sort by `less(x, y)`, where x and y are positions
// in the unsorted array (which stays as it is until the sort ends); answers, for each place of the
// sorted array, the position its element came from. Host code that compares on the host sorts into
// the same order the guest's qsort gives with an equivalent comparison.
template <typename Less>
std::vector<uint32_t> QsortOrder(uint32_t count, Less less) {
  std::vector<uint32_t> order(count);
  for (uint32_t i = 0; i < count; ++i) order[i] = i;
  auto sift = [&](size_t root, size_t end) {
    for (size_t child; (child = 2 * root + 1) < end; root = child) {
      if (child + 1 < end && less(order[child], order[child + 1])) ++child;
      if (!less(order[root], order[child])) return;
      std::swap(order[root], order[child]);
    }
  };
  for (size_t i = count / 2; i-- > 0;) sift(i, count);
  for (size_t end = count; end-- > 1;) {
    std::swap(order[0], order[end]);
    sift(0, end);
  }
  return order;
}
// qsort(array, count, width, compare) at kQsort and strcmp(a, b) at kStrcmp: for a caller that sorts
// or compares on the host while they still stand there.
void GuestQsort(PPCContext& c, uint8_t* b);
void GuestStrcmp(PPCContext& c, uint8_t* b);

// strtol with a 32-bit long: out-of-range values saturate and set errno to ERANGE; *end (when
// given) receives the guest address where the parse stopped (the text itself when no digit).
int32_t Strtol(const uint8_t* base, uint32_t text, uint32_t* end, int radix);

double Modf(double x, double* integer_part);
double Floor(double x);
double Ceil(double x);
double Sin(double x);
double Cos(double x);
double Pow(double x, double y);
double Log10(double x);
double Log(double x);
double Nextafter(double x, double y);
double Atan2(double y, double x);
double Sqrt(double x);
double Tan(double x);
double Atan(double x);
double Fmod(double x, double y);

// Calendar time: seconds since 1970-01-01 UTC. Tests set their own clock.
int64_t Time();
void SetCalendarClock(std::function<int64_t()> clock);  // null: the host's clock
// The error-code UTC conversion: fills the 9-word broken-down record (tm order, tm_yday from 0,
// Sunday = 0, isdst 0) and returns 0; EINVAL for a null pointer or a time before 1970 or after
// the year 3000 (the record is then filled with -1).
int32_t GmtimeToGuest(uint8_t* base, uint32_t record, int64_t time);

// The calling thread's errno, a word in guest memory (made on first use).
int32_t GetErrno();
void SetErrno(int32_t value);
uint32_t ErrnoAddress();

// Formatted output to a standard stream (stdout or stderr designator); other streams write nothing
// and answer -1. The text goes to the stream sink: the host's own stream unless a test set one.
using StreamSink = std::function<void(uint32_t stream, std::string_view text)>;
void SetStreamSink(StreamSink sink);  // null: the host's stdout and stderr
int32_t WriteToStream(uint32_t stream, std::string_view text);

// Calls of the run time's math routines through the dispatcher at their addresses, so that a hook or
// a test's fake stands in for every caller: double arguments travel in f1 and f2, the result comes
// back in f1 (r3 for the tests), and the other registers stay as the caller left them.
inline double CallFloor(PPCContext& ctx, uint8_t* base, double x) {
  ctx.f1 = x;
  rex::CallGuest(ctx, base, kFloor);
  return ctx.f1;
}
inline double CallLog10(PPCContext& ctx, uint8_t* base, double x) {
  ctx.f1 = x;
  rex::CallGuest(ctx, base, kLog10);
  return ctx.f1;
}
inline double CallLog(PPCContext& ctx, uint8_t* base, double x) {
  ctx.f1 = x;
  rex::CallGuest(ctx, base, kLog);
  return ctx.f1;
}
inline double CallPow(PPCContext& ctx, uint8_t* base, double x, double y) {
  ctx.f1 = x;
  ctx.f2 = y;
  rex::CallGuest(ctx, base, kPow);
  return ctx.f1;
}
inline double CallNextafter(PPCContext& ctx, uint8_t* base, double x, double y) {
  ctx.f1 = x;
  ctx.f2 = y;
  rex::CallGuest(ctx, base, kNextafter);
  return ctx.f1;
}
// The integer part goes to the 8 bytes at the guest address `integer_part`; the fraction is returned.
inline double CallModf(PPCContext& ctx, uint8_t* base, double x, uint32_t integer_part) {
  ctx.f1 = x;
  rex::CallGuest(ctx, base, kModf, {ctx.r3, integer_part});  // the double takes r3's slot
  return ctx.f1;
}
inline double CallAtan2(PPCContext& ctx, uint8_t* base, double y, double x) {
  ctx.f1 = y;
  ctx.f2 = x;
  rex::CallGuest(ctx, base, kAtan2);
  return ctx.f1;
}
inline double CallSqrt(PPCContext& ctx, uint8_t* base, double x) {
  ctx.f1 = x;
  rex::CallGuest(ctx, base, kSqrt);
  return ctx.f1;
}
inline double CallTan(PPCContext& ctx, uint8_t* base, double x) {
  ctx.f1 = x;
  rex::CallGuest(ctx, base, kTan);
  return ctx.f1;
}
inline double CallSin(PPCContext& ctx, uint8_t* base, double x) {
  ctx.f1 = x;
  rex::CallGuest(ctx, base, kSin);
  return ctx.f1;
}
inline double CallCos(PPCContext& ctx, uint8_t* base, double x) {
  ctx.f1 = x;
  rex::CallGuest(ctx, base, kCos);
  return ctx.f1;
}
inline double CallAtan(PPCContext& ctx, uint8_t* base, double x) {
  ctx.f1 = x;
  rex::CallGuest(ctx, base, kAtan);
  return ctx.f1;
}
inline double CallFmod(PPCContext& ctx, uint8_t* base, double x, double y) {
  ctx.f1 = x;
  ctx.f2 = y;
  rex::CallGuest(ctx, base, kFmod);
  return ctx.f1;
}
inline bool CallIsNan(PPCContext& ctx, uint8_t* base, double x) {
  ctx.f1 = x;
  return uint8_t(rex::CallGuest(ctx, base, kIsNan)) != 0;
}
inline bool CallIsFinite(PPCContext& ctx, uint8_t* base, double x) {
  ctx.f1 = x;
  return uint8_t(rex::CallGuest(ctx, base, kIsFinite)) != 0;
}

}  // namespace guest
