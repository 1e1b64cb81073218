// The date and time readers over texts the input chooses, from strings and from a stream: a date is
// what glibc's sscanf reads with the same format (or 1900-01-01), a duration what its two scans
// give under the readers' rules, and a date-time always has its time of day within one day.

#include <cstdio>
#include <string>

#include "game/support/addresses.h"
#include "game/support/calendar_layout.h"
#include "guest/containers.h"
#include "guest/streams.h"
#include "rex/fuzzing/harness.h"

namespace {
// Turns one raw input into a guest string and runs three text readers on it, then feeds the same
// bytes through a string stream. ExpectedDuration recomputes on the host what the duration reader
// must store, while dates are compared with a direct sscanf. For date-times just the range of the
// time of day is checked.
int64_t ExpectedDuration(const std::string& text) {
  int h = 0, m = 0, s = 0, head = 0, frac = 0, tail = 0;
  // %n is not counted in the result and is stored only once all three numbers are read, so head is
  // then the offset where the fraction may start.
  if (std::sscanf(text.c_str(), "%d:%d:%d%n", &h, &m, &s, &head) < 3) return 0;
  int64_t f = 0;
  if (std::sscanf(text.c_str() + head, ".%9d%n", &frac, &tail) == 1) {
    f = frac;
    // tail counts the point as well as the digits: ".5" gives tail 2, eight multiplications and
    // 500000000 ns.
    for (int k = tail; k < 10; ++k) f *= 10;
  }
  // Skips the white space sscanf skips, because in "-0:30:00" the sign is lost from the hours,
  // which read as 0.
  size_t first = 0;
  while (first < text.size() && (text[first] == ' ' || (text[first] >= '\t' && text[first] <= '\r'))) ++first;
  auto abs = [](int64_t v) { return uint64_t(v < 0 ? -v : v); };
  const bool negative = (first < text.size() && text[first] == '-') || h < 0 || m < 0 || s < 0 || f < 0;
  // Unsigned arithmetic lets huge hour counts wrap, as the reader's do.
  const uint64_t whole = (abs(h) * 3600 + abs(m) * 60 + abs(s)) * uint64_t(game::support::calendar::kNanosPerSecond) + abs(f);
  return negative ? int64_t(0 - whole) : int64_t(whole);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& h = rex::fuzzing::Harness::Get();
  uint8_t* base = h.base();
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The guest string holds the whole input, but sscanf stops at the first zero byte.
  const std::string c_text = text.substr(0, text.find('\0'));
  PPCContext ctx = h.Context();
  const uint32_t str = h.guarded().Allocate(guest::GuestString::kFieldSize);
  guest::GuestString s(ctx, base, str);
  s.Construct();
  s.Assign(text);
  const uint32_t out = h.guarded().Allocate(game::support::calendar::kDateTimeSize);

  h.Call(ctx, game::sup::kDateFromText, {out, str});
  int y = 0, mo = 0, d = 0;
  const bool read = std::sscanf(c_text.c_str(), "%d-%d-%d", &y, &mo, &d) == 3;
  // Fields keep 16 bits, so year 65537 is stored as 1.
  FUZZ_CHECK(rex::Load32(base, out + game::support::calendar::kYear) == (read ? uint16_t(y) : 1900u));
  FUZZ_CHECK(rex::Load32(base, out + game::support::calendar::kMonth) == (read ? uint16_t(mo) : 1u));
  FUZZ_CHECK(rex::Load32(base, out + game::support::calendar::kDayOfMonth) == (read ? uint16_t(d) : 1u));

  h.Call(ctx, game::sup::kDurationFromText, {out, str});
  FUZZ_CHECK(int64_t(rex::Load64(base, out)) == ExpectedDuration(c_text));

  h.Call(ctx, game::sup::kDateTimeFromText, {out, str});
  const int64_t tod = int64_t(rex::Load64(base, out + game::support::calendar::kTimeOfDay));
  FUZZ_CHECK(tod >= 0 && tod < game::support::calendar::kNanosPerDay);

  const uint32_t stream = h.guarded().Allocate(guest::stream_layout::kSize);
  guest::GuestStringStream(ctx, base, stream).Construct(guest::kModeIn, text);
  // Repeated reads carry on from where the last one stopped, so short inputs also exercise an
  // exhausted stream.
  for (int i = 0; i < 4; ++i) {
    h.Call(ctx, game::sup::kReadDateTime, {stream, out});
    const int64_t t = int64_t(rex::Load64(base, out + game::support::calendar::kTimeOfDay));
    FUZZ_CHECK(t >= 0 && t < game::support::calendar::kNanosPerDay);
  }
  guest::GuestStringStream(ctx, base, stream).Destruct();
  s.Release();
  h.EndInput();
  return 0;
}
