/*
 * Implements C run-time functions (memory, strings, number parsing, maths, time, errno, stream
 * output) over guest memory, where a pointer is a 32-bit guest address added to a host base. The
 * work is done by functions that host code can call directly. Thin Guest... wrappers below them
 * take arguments from the PowerPC registers, call them and put any result back in r3 or f1. The
 * table at the end ties the wrappers to the names they stand in for. The clock and output hooks
 * share one mutex, while errno lives in a guest memory cell per host thread.
 */
#include "guest/crt.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "guest/allocation.h"
#include "guest/imports.h"
#include "guest/variadic.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "rex/kernel.h"
#include "rex/kernel_clones.h"

namespace guest {
namespace {

using rex::Load8;

// Limit handed to LoadString for the text that Strtol converts.
constexpr size_t kMaxNumberText = 4096;
// The limit is inclusive: this second still converts, the next one is refused by GmtimeToGuest.
constexpr int64_t kLatestGmtime = 32535215999;  // 3000-12-31 23:59:59

// Guards both hooks below. They are called with it held, so a hook must not call Time,
// WriteToStream or either setter: the mutex is not recursive.
std::mutex g_hooks_mutex;
// While empty, Time falls back to the host clock.
std::function<int64_t()> g_calendar_clock;
// While empty, WriteToStream writes to the host's stdout or stderr.
StreamSink g_stream_sink;

// Guest addresses of the errno cells, one per host thread that has asked for one. It is kept as an
// extension of the kernel state, whose memory the cells are allocated from.
struct ErrnoCells {
  explicit ErrnoCells(rex::system::KernelState* ks) : kernel(ks) {}
  rex::system::KernelState* kernel;
  std::mutex mutex;
  std::unordered_map<std::thread::id, uint32_t> cells;
};

// Only the start address is translated. Callers then run over consecutive host bytes, so they rely
// on a guest range being contiguous in host memory.
const char* Ptr(const uint8_t* base, uint32_t a) { return reinterpret_cast<const char*>(rex::HostPtr(base, a)); }
char* Ptr(uint8_t* base, uint32_t a) { return reinterpret_cast<char*>(rex::HostPtr(base, a)); }

}  // namespace

// Answers limit itself when no terminator lies within limit bytes; the bounded copies below use
// that to detect text that does not fit.
uint32_t Strnlen(const uint8_t* base, uint32_t s, uint32_t limit) { return uint32_t(strnlen(Ptr(base, s), limit)); }
// The scan is capped, so text without a terminator yields kMaxGuestText rather than running on.
uint32_t Strlen(const uint8_t* base, uint32_t s) { return Strnlen(base, s, kMaxGuestText); }

// Bytes compare unsigned, so 0x80 sorts after 'z'. The result is exactly -1, 0 or 1, and n of 0
// compares equal.
int32_t Strncmp(const uint8_t* base, uint32_t a, uint32_t b, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t x = Load8(base, a + i), y = Load8(base, b + i);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
  return 0;
}
// Strings that agree over the first kMaxGuestText bytes count as equal.
int32_t Strcmp(const uint8_t* base, uint32_t a, uint32_t b) { return Strncmp(base, a, b, kMaxGuestText); }

// ASCII letters only are folded: the other bytes compare as they stand, unsigned.
int32_t StringCompareNoCaseN(const uint8_t* base, uint32_t a, uint32_t b, uint32_t n) {
  // Folding goes to lower case, which decides the order against the characters between the two
  // alphabets: 'Z' becomes 122 and sorts after '_' (95), though 90 would sort before it.
  auto fold = [](uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + ('a' - 'A')) : c; };
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t x = fold(Load8(base, a + i)), y = fold(Load8(base, b + i));
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
  return 0;
}

// The length is taken before anything is written, and memmove copes with overlap. The terminator
// goes in last, at dst + n.
void Strcpy(uint8_t* base, uint32_t dst, uint32_t src) {
  const uint32_t n = Strlen(base, src);
  std::memmove(Ptr(base, dst), Ptr(base, src), n);
  rex::Store8(base, dst + n, 0);
}

// Always fills exactly n bytes: "ab" with n = 5 gives two characters and three zeros. Text of n
// characters or more leaves no terminator.
void Strncpy(uint8_t* base, uint32_t dst, uint32_t src, uint32_t n) {
  const uint32_t len = Strnlen(base, src, n);
  std::memmove(Ptr(base, dst), Ptr(base, src), len);
  std::memset(Ptr(base, dst + len), 0, n - len);
}

// Copies at most count characters and always terminates, or else leaves an empty string and an
// error code. A null dst or a size of 0 is refused without writing, as there is no room even for
// the terminator.
int32_t StrncpyBounded(uint8_t* base, uint32_t dst, uint32_t size, uint32_t src, uint32_t count) {
  if (!dst || size == 0) return kEINVAL;
  if (!src) {
    rex::Store8(base, dst, 0);
    return kEINVAL;
  }
  // Looking no further than size bytes is enough to tell whether the text fits. With size 4, "abc"
  // gives 3 and is copied; "abcd" gives 4 and fails with kERANGE; "abcd" with count 2 gives 2 and
  // is cut to "ab" successfully.
  const uint32_t len = Strnlen(base, src, count < size ? count : size);
  if (len >= size) {
    rex::Store8(base, dst, 0);
    return kERANGE;
  }
  std::memmove(Ptr(base, dst), Ptr(base, src), len);
  rex::Store8(base, dst + len, 0);
  return 0;
}

// Appends under the same rules as StrncpyBounded; a failure empties the whole of dst, including
// the text that was already there.
int32_t StrncatBounded(uint8_t* base, uint32_t dst, uint32_t size, uint32_t src, uint32_t count) {
  if (!dst || size == 0) return kEINVAL;
  // A result equal to size means dst has no terminator within its buffer, so there is no end to
  // append to.
  const uint32_t have = Strnlen(base, dst, size);
  if (!src || have == size) {
    rex::Store8(base, dst, 0);
    return kEINVAL;
  }
  const uint32_t room = size - have;  // bytes left, the terminator's among them
  // With size 8 and 5 characters present, room is 3: "xy" fits with its terminator, while "xyz"
  // gives len 3 and fails with kERANGE.
  const uint32_t len = Strnlen(base, src, count < room ? count : room);
  if (len >= room) {
    rex::Store8(base, dst, 0);
    return kERANGE;
  }
  std::memmove(Ptr(base, dst + have), Ptr(base, src), len);
  rex::Store8(base, dst + have + len, 0);
  return 0;
}

int32_t StrcpyBounded(uint8_t* base, uint32_t dst, uint32_t size, uint32_t src) {
  // The largest count never undercuts size, so the text is copied whole or refused, not cut.
  return StrncpyBounded(base, dst, size, src, 0xFFFFFFFFu);
}

int32_t StrcatBounded(uint8_t* base, uint32_t dst, uint32_t size, uint32_t src) {
  return StrncatBounded(base, dst, size, src, 0xFFFFFFFFu);
}

// Turns the host offset back into a guest address, 0 meaning not found. An empty needle matches at
// once and answers haystack.
uint32_t Strstr(const uint8_t* base, uint32_t haystack, uint32_t needle) {
  const std::string_view h(Ptr(base, haystack), Strlen(base, haystack));
  const std::string_view n(Ptr(base, needle), Strlen(base, needle));
  const size_t at = h.find(n);
  return at == std::string_view::npos ? 0 : haystack + uint32_t(at);
}

// Uses memmove, so overlapping ranges copy correctly here too.
void Memcpy(uint8_t* base, uint32_t dst, uint32_t src, uint32_t n) { std::memmove(Ptr(base, dst), Ptr(base, src), n); }
void Memmove(uint8_t* base, uint32_t dst, uint32_t src, uint32_t n) { std::memmove(Ptr(base, dst), Ptr(base, src), n); }
void Memset(uint8_t* base, uint32_t dst, uint8_t value, uint32_t n) { std::memset(Ptr(base, dst), value, n); }
int32_t Memcmp(const uint8_t* base, uint32_t a, uint32_t b, uint32_t n) {
  const int r = std::memcmp(Ptr(base, a), Ptr(base, b), n);
  // std::memcmp promises only the sign of its result, so it is reduced to -1, 0 or 1 for the guest
  // to see the same values on any host.
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}
uint32_t Memchr(const uint8_t* base, uint32_t p, uint8_t value, uint32_t n) {
  const void* hit = std::memchr(Ptr(base, p), value, n);
  return hit ? p + uint32_t(static_cast<const char*>(hit) - Ptr(base, p)) : 0;
}

// Parses a host copy with strtoll, then narrows to the guest's 32-bit long. Out-of-range values
// are clamped and set the guest's errno: "3000000000" gives 2147483647 and kERANGE.
int32_t Strtol(const uint8_t* base, uint32_t text, uint32_t* end, int radix) {
  const std::string copy = rex::LoadString(base, text, kMaxNumberText);
  char* stop = nullptr;
  // The host's errno is cleared because strtoll sets it only on failure, then put back so that the
  // caller's value survives.
  const int saved = errno;
  errno = 0;
  long long v = std::strtoll(copy.c_str(), &stop, radix);
  const bool overflow = errno == ERANGE;
  errno = saved;
  // The stop position is an offset into the copy, moved over to the guest text. If no digits were
  // found it is the start of the text.
  if (end) *end = text + uint32_t(stop - copy.c_str());
  if (overflow || v > INT32_MAX || v < INT32_MIN) {
    SetErrno(kERANGE);
    // On overflow strtoll returns its own largest or smallest value, so the sign still picks the
    // right limit.
    v = v < 0 ? INT32_MIN : INT32_MAX;
  }
  return int32_t(v);
}

// Formatting calls these once per digit, so they are built for the processor at hand where it has a
// rounding instruction (the results are the same bit for bit).
REX_KERNEL_CLONES("sse4.1", double, Modf, (double x, double* integer_part), (x, integer_part)) {
  // Truncation goes toward zero: -2.75 splits into -2 and -0.75. For an infinity x - whole would
  // be NaN, hence the separate case below.
  const double whole = std::trunc(x);
  *integer_part = whole;
  // An infinity has no fraction; the fraction keeps the sign of x (also for -0.0 and negative whole numbers).
  return std::copysign(std::isinf(x) ? 0.0 : x - whole, x);
}
REX_KERNEL_CLONES("sse4.1", double, Floor, (double x), (x)) { return std::floor(x); }
double Ceil(double x) { return std::ceil(x); }
double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Pow(double x, double y) { return std::pow(x, y); }
double Log10(double x) { return std::log10(x); }
double Log(double x) { return std::log(x); }
double Nextafter(double x, double y) { return std::nextafter(x, y); }
double Atan2(double y, double x) { return std::atan2(y, x); }
double Sqrt(double x) { return std::sqrt(x); }
double Tan(double x) { return std::tan(x); }
double Atan(double x) { return std::atan(x); }
double Fmod(double x, double y) { return std::fmod(x, y); }

uint32_t Strchr(const uint8_t* base, uint32_t s, uint8_t c) {
  const uint32_t n = Strlen(base, s);
  // The terminator counts as part of the string: searching for 0 finds its address, which the n
  // bytes given to Memchr would not include.
  if (c == 0) return s + n;
  return Memchr(base, s, c, n);
}

// Seconds from the installed clock, or from the host if there is none. The inner block releases
// the lock before the host clock is read.
int64_t Time() {
  {
    std::lock_guard lock(g_hooks_mutex);
    if (g_calendar_clock) return g_calendar_clock();
  }
  return int64_t(std::time(nullptr));
}

// Passing an empty function restores the host clock.
void SetCalendarClock(std::function<int64_t()> clock) {
  std::lock_guard lock(g_hooks_mutex);
  g_calendar_clock = std::move(clock);
}

// Writes the UTC calendar fields as nine consecutive 32-bit values. Time 0 gives 0, 0, 0, 1, 0,
// 70, 4, 0, 0: 1 January 1970, a Thursday.
int32_t GmtimeToGuest(uint8_t* base, uint32_t record, int64_t time) {
  if (!record) return kEINVAL;
  std::tm tm{};
  const time_t t = time_t(time);
  if (time < 0 || time > kLatestGmtime || !gmtime_r(&t, &tm)) {
    // A refused time still overwrites the record, with -1 in all nine fields; only a null record
    // is left alone.
    for (uint32_t i = 0; i < 9; ++i) rex::Store32(base, record + 4 * i, 0xFFFFFFFFu);
    return kEINVAL;
  }
  // The order is the guest record's layout, so it must not change. The last field, daylight
  // saving, is 0 because the time is UTC.
  const int fields[9] = {tm.tm_sec, tm.tm_min, tm.tm_hour, tm.tm_mday, tm.tm_mon,
                         tm.tm_year, tm.tm_wday, tm.tm_yday, 0};
  for (uint32_t i = 0; i < 9; ++i) rex::Store32(base, record + 4 * i, uint32_t(fields[i]));
  return 0;
}

// The cell is allocated and zeroed on a thread's first call, then found again by thread id, so the
// guest may keep the address. The lock protects the map; the cell itself is used by its own thread
// without it.
uint32_t ErrnoAddress() {
  rex::system::KernelState* ks = rex::system::kernel_state();
  ErrnoCells& e = ks->Extension<ErrnoCells>();
  std::lock_guard lock(e.mutex);
  uint32_t& cell = e.cells[std::this_thread::get_id()];
  if (!cell) {
    cell = ks->memory()->SystemHeapAlloc(4, 4);
    rex::Store32(ks->memory()->virtual_membase(), cell, 0);
  }
  return cell;
}
int32_t GetErrno() {
  return int32_t(rex::Load32(rex::system::kernel_state()->memory()->virtual_membase(), ErrnoAddress()));
}
// Acts on the calling thread's cell, the same one the guest reaches through GuestErrnoAddress.
void SetErrno(int32_t value) {
  rex::Store32(rex::system::kernel_state()->memory()->virtual_membase(), ErrnoAddress(), uint32_t(value));
}

void SetStreamSink(StreamSink sink) {
  std::lock_guard lock(g_hooks_mutex);
  g_stream_sink = std::move(sink);
}

// Accepts only the two stream values that GuestStreamStdout and GuestStreamStderr hand out; any
// other gives -1. A sink replaces the host stream entirely.
int32_t WriteToStream(uint32_t stream, std::string_view text) {
  if (stream != kStdoutStream && stream != kStderrStream) return -1;
  {
    std::lock_guard lock(g_hooks_mutex);
    if (g_stream_sink) {
      // Called under the lock, so writes from several threads reach the sink one at a time.
      g_stream_sink(stream, text);
      return int32_t(text.size());
    }
  }
  std::FILE* f = stream == kStderrStream ? stderr : stdout;
  std::fwrite(text.data(), 1, text.size(), f);
  // Flushed on each write, so the text does not wait in the host's buffer.
  std::fflush(f);
  return int32_t(text.size());
}

// ---- guest entry points ----

namespace {

// Arguments arrive in r3, r4 and so on, of which Low32 takes the 32-bit part. The C function
// returns dst, which is already in r3, so this wrapper and those for memmove, memset, strcpy and
// strncpy leave r3 untouched.
void GuestMemcpy(PPCContext& c, uint8_t* b) { Memcpy(b, rex::Low32(c.r3), rex::Low32(c.r4), rex::Low32(c.r5)); }
void GuestMemmove(PPCContext& c, uint8_t* b) { Memmove(b, rex::Low32(c.r3), rex::Low32(c.r4), rex::Low32(c.r5)); }
void GuestMemset(PPCContext& c, uint8_t* b) { Memset(b, rex::Low32(c.r3), uint8_t(c.r4), rex::Low32(c.r5)); }
// Signed results are widened through int64_t, so -1 fills all 64 bits of r3 and stays negative
// whichever width the guest tests.
void GuestMemcmp(PPCContext& c, uint8_t* b) { c.r3 = uint64_t(int64_t(Memcmp(b, rex::Low32(c.r3), rex::Low32(c.r4), rex::Low32(c.r5)))); }
void GuestMemchr(PPCContext& c, uint8_t* b) { c.r3 = Memchr(b, rex::Low32(c.r3), uint8_t(c.r4), rex::Low32(c.r5)); }
void GuestStrlen(PPCContext& c, uint8_t* b) { c.r3 = Strlen(b, rex::Low32(c.r3)); }
void GuestStrnlen(PPCContext& c, uint8_t* b) { c.r3 = Strnlen(b, rex::Low32(c.r3), rex::Low32(c.r4)); }
void GuestStrncmp(PPCContext& c, uint8_t* b) { c.r3 = uint64_t(int64_t(Strncmp(b, rex::Low32(c.r3), rex::Low32(c.r4), rex::Low32(c.r5)))); }
void GuestStringCompareNoCaseN(PPCContext& c, uint8_t* b) {
  c.r3 = uint64_t(int64_t(StringCompareNoCaseN(b, rex::Low32(c.r3), rex::Low32(c.r4), rex::Low32(c.r5))));
}
void GuestStrcpy(PPCContext& c, uint8_t* b) { Strcpy(b, rex::Low32(c.r3), rex::Low32(c.r4)); }
void GuestStrncpy(PPCContext& c, uint8_t* b) { Strncpy(b, rex::Low32(c.r3), rex::Low32(c.r4), rex::Low32(c.r5)); }
void GuestStrcpyBounded(PPCContext& c, uint8_t* b) { c.r3 = uint32_t(StrcpyBounded(b, rex::Low32(c.r3), rex::Low32(c.r4), rex::Low32(c.r5))); }
void GuestStrncpyBounded(PPCContext& c, uint8_t* b) {
  c.r3 = uint32_t(StrncpyBounded(b, rex::Low32(c.r3), rex::Low32(c.r4), rex::Low32(c.r5), rex::Low32(c.r6)));
}
void GuestStrcatBounded(PPCContext& c, uint8_t* b) { c.r3 = uint32_t(StrcatBounded(b, rex::Low32(c.r3), rex::Low32(c.r4), rex::Low32(c.r5))); }
void GuestStrncatBounded(PPCContext& c, uint8_t* b) {
  c.r3 = uint32_t(StrncatBounded(b, rex::Low32(c.r3), rex::Low32(c.r4), rex::Low32(c.r5), rex::Low32(c.r6)));
}
// vsnprintf: at most size - 1 characters and a terminator (nothing is written for a size of 0);
// answers the length the whole text needs, or -1 for a format that cannot be taken.
void GuestVsnprintf(PPCContext& c, uint8_t* b) {
  VariadicArgs args = VariadicArgs::FromList(b, rex::Low32(c.r6));
  int written = 0;
  const std::string text = FormatGuest(b, rex::Low32(c.r5), args, &written);
  const uint32_t dst = rex::Low32(c.r3), size = rex::Low32(c.r4);
  if (dst && size > 0) {
    // With size 4, "hello" is stored as "hel" and a terminator, while r3 still gets 5, which tells
    // the guest how much room it needs.
    const uint32_t n = uint32_t(std::min<size_t>(text.size(), size - 1));
    rex::CopyToGuest(b, dst, text.data(), n);
    rex::Store8(b, dst + n, 0);
  }
  c.r3 = uint64_t(int64_t(written < 0 ? -1 : written));
}
void GuestStrcat(PPCContext& c, uint8_t* b) {
  const uint32_t dst = rex::Low32(c.r3);
  Strcpy(b, dst + Strlen(b, dst), rex::Low32(c.r4));
  c.r3 = dst;
}
// qsort: a heap sort of the element order (any comparison, consistent or not, stays inside the
// array), then the elements are laid in that order. Not stable, as the run time's is not.
void GuestStrstr(PPCContext& c, uint8_t* b) { c.r3 = Strstr(b, rex::Low32(c.r3), rex::Low32(c.r4)); }
void GuestStrtol(PPCContext& c, uint8_t* b) {
  uint32_t end = 0;
  const int32_t v = Strtol(b, rex::Low32(c.r3), &end, int(int32_t(rex::Low32(c.r5))));
  // The end pointer is optional, so Strtol writes to a local that is stored only if r4 is not
  // null.
  if (rex::Low32(c.r4)) rex::Store32(b, rex::Low32(c.r4), end);
  c.r3 = uint64_t(int64_t(v));
}
void GuestModf(PPCContext& c, uint8_t* b) {
  double integer = 0;
  c.f1 = Modf(c.f1, &integer);
  // A null r4 drops the integer part; the fraction is still returned in f1.
  if (rex::Low32(c.r4)) rex::StoreF64(b, rex::Low32(c.r4), integer);
}
void GuestFloor(PPCContext& c, uint8_t*) { c.f1 = Floor(c.f1); }
void GuestCeil(PPCContext& c, uint8_t*) { c.f1 = Ceil(c.f1); }
void GuestSin(PPCContext& c, uint8_t*) { c.f1 = Sin(c.f1); }
void GuestCos(PPCContext& c, uint8_t*) { c.f1 = Cos(c.f1); }
void GuestPow(PPCContext& c, uint8_t*) { c.f1 = Pow(c.f1, c.f2); }
void GuestLog10(PPCContext& c, uint8_t*) { c.f1 = Log10(c.f1); }
void GuestLog(PPCContext& c, uint8_t*) { c.f1 = Log(c.f1); }
void GuestNextafter(PPCContext& c, uint8_t*) { c.f1 = Nextafter(c.f1, c.f2); }
void GuestAtan2(PPCContext& c, uint8_t*) { c.f1 = Atan2(c.f1, c.f2); }
void GuestSqrt(PPCContext& c, uint8_t*) { c.f1 = Sqrt(c.f1); }
void GuestTan(PPCContext& c, uint8_t*) { c.f1 = Tan(c.f1); }
void GuestAtan(PPCContext& c, uint8_t*) { c.f1 = Atan(c.f1); }
void GuestFmod(PPCContext& c, uint8_t*) { c.f1 = Fmod(c.f1, c.f2); }
void GuestStrchr(PPCContext& c, uint8_t* b) { c.r3 = Strchr(b, rex::Low32(c.r3), uint8_t(c.r4)); }
void GuestSscanf(PPCContext& c, uint8_t* b) {
  // Two fixed arguments, the text and the format, come before the variadic ones.
  VariadicArgs args(c, b, 2);
  c.r3 = uint64_t(int64_t(ScanGuest(b, rex::Low32(c.r3), rex::Low32(c.r4), args)));
}
void GuestIsNan(PPCContext& c, uint8_t*) { c.r3 = std::isnan(c.f1) ? 1 : 0; }
void GuestIsFinite(PPCContext& c, uint8_t*) { c.r3 = std::isfinite(c.f1) ? 1 : 0; }
void GuestTime(PPCContext& c, uint8_t* b) {
  // The clock is read once, so the stored value and the returned one agree.
  const int64_t t = Time();
  if (rex::Low32(c.r3)) rex::Store64(b, rex::Low32(c.r3), uint64_t(t));
  c.r3 = uint64_t(t);
}
void GuestGmtimeS(PPCContext& c, uint8_t* b) {
  if (!rex::Low32(c.r4)) {
    // With no time to read, -1 is passed because GmtimeToGuest refuses negative times and so fills
    // the record with -1.
    if (rex::Low32(c.r3)) GmtimeToGuest(b, rex::Low32(c.r3), -1);
    c.r3 = kEINVAL;
    return;
  }
  c.r3 = uint32_t(GmtimeToGuest(b, rex::Low32(c.r3), int64_t(rex::Load64(b, rex::Low32(c.r4)))));
}
void GuestErrnoAddress(PPCContext& c, uint8_t*) { c.r3 = ErrnoAddress(); }
void GuestFprintf(PPCContext& c, uint8_t* b) {
  VariadicArgs args(c, b, 2);
  int written = 0;
  const std::string text = FormatGuest(b, rex::Low32(c.r4), args, &written);
  // The text is written before the format's outcome is looked at, so a bad format answers -1 even
  // if some text went out.
  const int32_t r = WriteToStream(rex::Low32(c.r3), text);
  c.r3 = uint64_t(int64_t(written < 0 ? -1 : r));
}
void GuestStreamStdout(PPCContext& c, uint8_t*) { c.r3 = kStdoutStream; }
void GuestStreamStderr(PPCContext& c, uint8_t*) { c.r3 = kStderrStream; }
void GuestMalloc(PPCContext& c, uint8_t*) { c.r3 = DefaultHeapAllocate(rex::Low32(c.r3)); }
void GuestFree(PPCContext& c, uint8_t*) {
  // Freeing null does nothing, as in C.
  if (rex::Low32(c.r3)) DefaultHeapFree(rex::Low32(c.r3));
}

}  // namespace

// This and GuestQsort stand outside the unnamed namespace and so have external linkage.
void GuestStrcmp(PPCContext& c, uint8_t* b) { c.r3 = uint64_t(int64_t(Strcmp(b, rex::Low32(c.r3), rex::Low32(c.r4)))); }

void GuestQsort(PPCContext& c, uint8_t* b) {
  // Taken out of the registers first, since the guest comparison is run on this same context.
  const uint32_t array = rex::Low32(c.r3), count = rex::Low32(c.r4), width = rex::Low32(c.r5), compare = rex::Low32(c.r6);
  // Computed in 64 bits, as a 32-bit product could wrap: 0x10000 elements of 0x10000 bytes would
  // come out as 0. A size beyond 32 bits, or a range that is not accessible, leaves the array as
  // it was.
  const uint64_t bytes = uint64_t(count) * width;
  if (count < 2 || width == 0 || bytes > 0xFFFFFFFFu || !rex::GuestRangeAccessible(array, uint32_t(bytes))) return;
  // Sorts indices, not elements. The array stays unmoved while guest code runs, so the addresses
  // given to the comparison keep pointing at the original elements.
  const std::vector<uint32_t> order = QsortOrder(count, [&](uint32_t x, uint32_t y) {
    return int32_t(uint32_t(rex::CallGuest(c, b, compare, {array + x * width, array + y * width}))) < 0;
  });
  std::vector<uint8_t> sorted(static_cast<size_t>(bytes));
  // order[i] is the old index of the element for place i: if order starts with 2 and width is 4,
  // the first place takes the bytes at array + 8. Gathering into a separate buffer keeps elements
  // from being overwritten before they are read.
  for (uint32_t i = 0; i < count; ++i) rex::CopyFromGuest(b, array + order[i] * width, &sorted[size_t(i) * width], width);
  rex::CopyToGuest(b, array, sorted.data(), sorted.size());
}

}  // namespace guest

using namespace guest;
// Pairs each name with its wrapper, so a new wrapper needs its own line here. Two names may share
// one, as kMemcpy and kMemcpyCacheable do.
REX_GUEST_STANDIN(kMemcpy, GuestMemcpy)
REX_GUEST_STANDIN(kMemcpyCacheable, GuestMemcpy)
REX_GUEST_STANDIN(kMemmove, GuestMemmove)
REX_GUEST_STANDIN(kMemset, GuestMemset)
REX_GUEST_STANDIN(kMemcmp, GuestMemcmp)
REX_GUEST_STANDIN(kMemchr, GuestMemchr)
REX_GUEST_STANDIN(kStrlen, GuestStrlen)
REX_GUEST_STANDIN(kStrnlen, GuestStrnlen)
REX_GUEST_STANDIN(kStrcmp, GuestStrcmp)
REX_GUEST_STANDIN(kStrncmp, GuestStrncmp)
REX_GUEST_STANDIN(kStringCompareNoCaseN, GuestStringCompareNoCaseN)
REX_GUEST_STANDIN(kStrcpy, GuestStrcpy)
REX_GUEST_STANDIN(kStrncpy, GuestStrncpy)
REX_GUEST_STANDIN(kStrcpyBounded, GuestStrcpyBounded)
REX_GUEST_STANDIN(kStrncpyBounded, GuestStrncpyBounded)
REX_GUEST_STANDIN(kStrcatBounded, GuestStrcatBounded)
REX_GUEST_STANDIN(kStrncatBounded, GuestStrncatBounded)
REX_GUEST_STANDIN(kVsnprintf, GuestVsnprintf)
REX_GUEST_STANDIN(kStrstr, GuestStrstr)
REX_GUEST_STANDIN(kStrcat, GuestStrcat)
REX_GUEST_STANDIN(kQsort, GuestQsort)
REX_GUEST_STANDIN(kStrtol, GuestStrtol)
REX_GUEST_STANDIN(kModf, GuestModf)
REX_GUEST_STANDIN(kFloor, GuestFloor)
REX_GUEST_STANDIN(kCeil, GuestCeil)
REX_GUEST_STANDIN(kSin, GuestSin)
REX_GUEST_STANDIN(kCos, GuestCos)
REX_GUEST_STANDIN(kPow, GuestPow)
REX_GUEST_STANDIN(kLog10, GuestLog10)
REX_GUEST_STANDIN(kLog, GuestLog)
REX_GUEST_STANDIN(kNextafter, GuestNextafter)
REX_GUEST_STANDIN(kAtan2, GuestAtan2)
REX_GUEST_STANDIN(kSqrt, GuestSqrt)
REX_GUEST_STANDIN(kTan, GuestTan)
REX_GUEST_STANDIN(kAtan, GuestAtan)
REX_GUEST_STANDIN(kFmod, GuestFmod)
REX_GUEST_STANDIN(kStrchr, GuestStrchr)
REX_GUEST_STANDIN(kSscanf, GuestSscanf)
REX_GUEST_STANDIN(kIsNan, GuestIsNan)
REX_GUEST_STANDIN(kIsFinite, GuestIsFinite)
REX_GUEST_STANDIN(kTime, GuestTime)
REX_GUEST_STANDIN(kGmtimeS, GuestGmtimeS)
REX_GUEST_STANDIN(kErrnoAddress, GuestErrnoAddress)
REX_GUEST_STANDIN(kFprintf, GuestFprintf)
REX_GUEST_STANDIN(kStreamStdout, GuestStreamStdout)
REX_GUEST_STANDIN(kStreamStderr, GuestStreamStderr)
REX_GUEST_STANDIN(kMalloc, GuestMalloc)
REX_GUEST_STANDIN(kFree, GuestFree)
