// The start-up self-checks of the text, number and formatting routines: constructors of one-byte
// static objects that run the routines over fixed samples. Every outcome and every measured time is
// dropped; nothing else reads what they leave behind.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "game/core/addresses.h"
#include "guest/crt.h"
#include "support_internal.h"
#include "rex/function_table.h"

namespace game::core {
namespace {
using namespace internal;

// A guest stack frame with a bump allocator for sample data. Its first 0x100 bytes stay free: they
// are the argument area that a variadic callee spills its registers into.
class Scratch {
 public:
  // Asks for 0x100 bytes more than the caller's size and starts allocating behind them.
  // Allocations are not checked against the size, so it has to cover every sample, terminator and
  // alignment gap of a check.
  Scratch(PPCContext& ctx, uint8_t* base, uint32_t size) : base_(base), frame_(ctx, base, size + 0x100), next_(frame_.Local(0x100)) {}
  uint32_t Bytes(uint32_t n, uint32_t align = 8) {
    // Rounds up to the alignment, which must be a power of two: 0x1005 with alignment 8 becomes
    // 0x1008.
    next_ = (next_ + align - 1) & ~(align - 1);
    const uint32_t at = next_;
    // Clears the block, so objects and result slots start from zero instead of old stack contents.
    rex::FillGuest(base_, at, 0, n);
    next_ += n;
    return at;
  }
  uint32_t Text(std::string_view s) {
    // One byte more than the text, for the terminating 0 that the parsers and formats rely on.
    const uint32_t at = Bytes(uint32_t(s.size()) + 1);
    rex::StoreString(base_, at, s);
    return at;
  }
  uint32_t WText(std::u16string_view s) {
    const uint32_t at = Bytes(uint32_t(2 * s.size()) + 2);
    rex::StoreWString(base_, at, s);
    return at;
  }

 private:
  uint8_t* base_;
  // Must stay declared before next_, because members are initialised in declaration order and
  // next_ is taken from the frame.
  rex::GuestStackFrame frame_;
  uint32_t next_;
};

// The parsers write errno only on a range error, so without this a sample would still show the
// error of an earlier one.
void ClearErrno(PPCContext& ctx, uint8_t* base) { SetErrno(ctx, base, 0); }

// Starts a timer; the matching Elapsed reads it into a local that nobody uses.
struct Timing {
  PPCContext& ctx;
  uint8_t* base;
  uint32_t timer;
  uint32_t elapsed;
  // Both blocks come from the Scratch and live in its frame, so the Scratch must be created first
  // and outlive the Timing.
  Timing(PPCContext& c, uint8_t* b, Scratch& s) : ctx(c), base(b), timer(s.Bytes(16)), elapsed(s.Bytes(8)) {}
  void Start() { rex::CallGuest(ctx, base, addr::kPerfTimerStart, {timer}); }
  uint64_t Elapsed() {
    // The routine writes its result through its first argument, so the value is read back from
    // guest memory.
    rex::CallGuest(ctx, base, addr::kPerfTimerElapsedUs, {elapsed, timer});
    return Load64(base, elapsed);
  }
};

// r3 = the check object (ignored).
void FormatSelfCheck(PPCContext& ctx, uint8_t* base) {
  Scratch s(ctx, base, 4096);
  Timing timing(ctx, base, s);
  const uint32_t str = s.Bytes(24);
  const uint32_t sample = s.Text("corvane");
  struct Check {
    // Each row is one call. The kind selects the argument, and value is used by the 'd' rows
    // alone; the other kinds take fixed arguments in the loop below.
    const char* format;
    char kind;  // 'i' integer, 'd' double, 's' text, 'c' character, 'w' 16-bit character, 0 none
    double value;
  };
  static constexpr Check kChecks[] = {
      {"%d", 'i', 0}, {"%6d", 'i', 0}, {"%-6d|", 'i', 0}, {"%x", 'i', 0}, {"%08o", 'i', 0},
      {"%f", 'd', 0.0}, {"%f", 'd', 1.5}, {"%.2f", 'd', 3.14159}, {"%.0f", 'd', 2.7}, {"%#.0f", 'd', 5.0},
      {"%10.3f", 'd', -12.625}, {"%-10.1f|", 'd', 99.95}, {"%+f", 'd', 0.5}, {"%e", 'd', 0.0},
      {"%.0e", 'd', 5.0}, {"%E", 'd', 2500.0}, {"%.3e", 'd', 1.0e-5}, {"%e", 'd', 6.02214076e23},
      {"%g", 'd', 1234567.0}, {"%g", 'd', 100000.0}, {"%g", 'd', 2000000.0}, {"%g", 'd', 0.5},
      {"%g", 'd', 0.0001}, {"%#g", 'd', 5.0}, {"%G", 'd', 1.0e-10}, {"%.3g", 'd', 3.14159},
      {"%f", 'd', 1.0e15}, {"%.10f", 'd', 0.1}, {"%5.1f", 'd', -0.0}, {"%f", 'd', INFINITY},
      {"%F", 'd', -INFINITY}, {"%f", 'd', NAN}, {"%012.4f", 'd', -3.5}, {"%a", 'd', 1.0},
      {"%s", 's', 0}, {"%10s", 's', 0}, {"%-10s|", 's', 0}, {"%.3s", 's', 0}, {"[%s]", 's', 0},
      {"%.0s", 's', 0}, {"%3s", 's', 0}, {"%-3s", 's', 0}, {"%s%s", 's', 0}, {"<%12.5s>", 's', 0},
      {"%.7s", 's', 0}, {"%.8s", 's', 0}, {"%20s", 's', 0}, {"%-20s|", 's', 0},
      {"%c", 'c', 0}, {"%3c", 'c', 0}, {"%lc", 'w', 0}, {"100%%", 0, 0},
  };
  // Stops the build when a row is added or removed without adjusting the number here.
  static_assert(sizeof(kChecks) / sizeof(kChecks[0]) == 52);
  timing.Start();
  for (const Check& check : kChecks) {
    const uint32_t format = s.Text(check.format);
    uint64_t arg = 0;
    switch (check.kind) {
      case 'i': arg = 1234; break;
      // A double travels as its bit pattern in a 64-bit argument slot, the same way as the
      // integers and addresses.
      case 'd': arg = std::bit_cast<uint64_t>(check.value); break;
      case 's': arg = sample; break;
      case 'c': arg = 0x61; break;
      case 'w': arg = 0x3042; break;
      default: break;
    }
    // The argument is passed twice because "%s%s" reads two. The other formats use at most the
    // first.
    rex::CallGuest(ctx, base, addr::kStringFormatShort, {str, format, arg, arg});
    // The next row builds a new string in the same object, so this one has to give up its storage
    // first.
    gstr::Release(ctx, base, str);
  }
  timing.Elapsed();
}

// r3 = the check object -> r3 = the measured microseconds (unused by the caller).
void SelfCheckScanTiming(PPCContext& ctx, uint8_t* base) {
  Scratch s(ctx, base, 256);
  Timing timing(ctx, base, s);
  const uint32_t word = s.Bytes(4);
  const uint32_t length = s.Bytes(4);
  const uint32_t format = s.Text("%d");
  const uint32_t hex_format = s.Text("%2x");
  timing.Start();
  // With "%d" these read 12345, then -678 after skipped spaces, then 0 for "0x1F", as base 10
  // accepts no prefix and stops at the x.
  for (std::string_view sample : {"12345", "  -678", "0x1F"}) {
    Store32(base, word, 0);
    rex::CallGuest(ctx, base, addr::kScanString, {s.Text(sample), format, word});
  }
  Store32(base, word, 0);
  // The length limits the input to "7F", so "%2x" stores 0x7F, that is 127. It must be set before
  // the call, and the scanner overwrites it with the 2 bytes consumed.
  Store32(base, length, 2);
  rex::CallGuest(ctx, base, addr::kScanStringN, {s.Text("7Fzz"), length, hex_format, word});
  ctx.r3 = timing.Elapsed();
}

// r3 = the check object -> r3 unchanged.
void SelfCheckStrings(PPCContext& ctx, uint8_t* base) {
  // Kept aside because the calls below use r3 for their own arguments and results.
  const uint64_t object = ctx.r3;
  Scratch s(ctx, base, 2048);
  const uint32_t small = s.Bytes(16), other = s.Bytes(16);
  const uint32_t text = s.Text("bounded"), tail = s.Text("copy");
  // Bounded copies and appends.
  for (uint32_t size : {0u, 1u, 4u, 8u, 16u}) rex::CallGuest(ctx, base, addr::kStrCopyBounded, {small, text, size});
  // The full size is used once more so that the append starts from a complete "bounded". Its 7
  // characters, the 4 of "copy" and a terminator make 12 of the 16 bytes.
  rex::CallGuest(ctx, base, addr::kStrCopyBounded, {small, text, 16});
  rex::CallGuest(ctx, base, addr::kStrAppendBounded, {small, tail, 16});
  // Three bytes cannot hold the four characters of "copy", so this takes the path for text that
  // does not fit.
  rex::CallGuest(ctx, base, addr::kStrCopyBounded, {other, tail, 3});
  // Strings assigned and released.
  const uint32_t str = s.Bytes(24), str2 = s.Bytes(24);
  gstr::InitEmpty(ctx, base, str);
  gstr::Assign(ctx, base, str, "short");
  // The second assignment replaces a short text with a longer one in the same object, so a single
  // release is enough afterwards.
  gstr::Assign(ctx, base, str, "a text longer than the inline buffer");
  gstr::Release(ctx, base, str);
  // Fixed-capacity strings.
  const uint32_t f8 = s.Bytes(8), f7 = s.Bytes(7), f10 = s.Bytes(10), f16 = s.Bytes(16), c8 = s.Bytes(8), sub = s.Bytes(10);
  // Nine characters are more than the 8-byte and 7-byte objects can hold, yet fit the 10-byte and
  // 16-byte ones, so both outcomes are exercised.
  const uint32_t nine = s.Text("abcdefghi");
  rex::CallGuest(ctx, base, addr::kFixedString8AssignText, {f8, nine, 9});
  rex::CallGuest(ctx, base, addr::kFixedString8AssignTextB, {f8, nine, 9});
  rex::CallGuest(ctx, base, addr::kFixedString10AssignText, {f10, nine, 9});
  // This call and the next read f8 as their source, so they must follow the assignments to it.
  rex::CallGuest(ctx, base, addr::kFixedString7AssignFixed8, {f7, f8});
  rex::CallGuest(ctx, base, addr::kFixedString16AssignFixed8, {f16, f8});
  rex::CallGuest(ctx, base, addr::kFixedChars8Assign, {c8, nine, 9});
  rex::CallGuest(ctx, base, addr::kFixedChars10Assign, {s.Bytes(10), nine, 9});
  rex::CallGuest(ctx, base, addr::kFixedStringAssign, {s.Bytes(12), 12, nine, 9});
  // Four characters from offset 2 of "abcdefghi" are "cdef", the text that sub is compared with
  // below.
  rex::CallGuest(ctx, base, addr::kFixedString10AssignSub, {sub, f10, 2, 4});
  rex::CallGuest(ctx, base, addr::kFixedString8Equals, {f8, s.Text("abcdefg")});
  rex::CallGuest(ctx, base, addr::kFixedString10Equals, {sub, s.Text("cdef")});
  // Percent and hex codings, string and buffer forms.
  const uint32_t plain = s.Bytes(24), coded = s.Bytes(24), back = s.Bytes(24);
  gstr::InitEmpty(ctx, base, plain);
  gstr::Assign(ctx, base, plain, "a b&c=d/e");
  // coded and back get no InitEmpty, since the coding routines build their results in them. They
  // are released before the hex pair uses them again, while plain stays alive until its last
  // reader is done.
  rex::CallGuest(ctx, base, addr::kUrlEncodeString, {coded, plain});
  rex::CallGuest(ctx, base, addr::kUrlDecodeString, {back, coded});
  gstr::Release(ctx, base, coded);
  gstr::Release(ctx, base, back);
  const uint32_t buffer = s.Bytes(64), buffer2 = s.Bytes(64);
  // The 9 is the length of "a b&c=d/e". The returned length tells the decoder how much of the
  // buffer to read, so encoding has to come first.
  const uint32_t n =
      uint32_t(rex::CallGuest(ctx, base, addr::kUrlEncodeToBuffer, {buffer, 64, gstr::Data(ctx, base, plain), 9}));
  rex::CallGuest(ctx, base, addr::kUrlDecodeToBuffer, {buffer2, 64, buffer, n});
  rex::CallGuest(ctx, base, addr::kHexEncodeString, {coded, plain});
  rex::CallGuest(ctx, base, addr::kHexDecodeString, {back, coded});
  gstr::Release(ctx, base, coded);
  gstr::Release(ctx, base, back);
  gstr::Release(ctx, base, plain);
  // 256 and 272 digits through StringFormat: both take its second pass.
  for (uint32_t count : {256u, 272u}) {
    std::string digits;
    // Repeats the digits 0 to 9 until the wanted length is reached.
    for (uint32_t i = 0; i < count; ++i) digits.push_back(char('0' + i % 10));
    const uint32_t digits_text = s.Text(digits);
    rex::CallGuest(ctx, base, addr::kStringFormat, {str2, s.Text("%s"), digits_text});
    gstr::Release(ctx, base, str2);
  }
  ctx.r3 = object;
}

// r3 = the check object -> r3 unchanged.
void SelfCheckTextConversion(PPCContext& ctx, uint8_t* base) {
  const uint64_t object = ctx.r3;
  Scratch s(ctx, base, 512);
  const uint32_t unit = s.Bytes(2);
  // One character each of one, two and three UTF-8 bytes. The size passed leaves out the
  // terminator.
  for (std::string_view sample : {"A", "\xC3\xA9", "\xE2\x82\xAC"}) {
    rex::CallGuest(ctx, base, addr::kUtf8DecodeChar, {unit, s.Text(sample), uint32_t(sample.size())});
  }
  const uint32_t wide = s.WText(u"Caf\u00E9 \u20AC 12345 text");
  const uint32_t guarded = s.Bytes(32);
  // Fills the block with a non-zero byte, so that written bytes stand out from untouched ones.
  rex::FillGuest(base, guarded, 0x40, 32);
  rex::CallGuest(ctx, base, addr::kWideToUtf8, {0, wide, 0});
  // The text has 17 units. The accented letter takes one extra byte and the euro sign two, which
  // makes 20 bytes in UTF-8, so a size of 19 is one byte short.
  rex::CallGuest(ctx, base, addr::kWideToUtf8, {guarded, wide, 19});
  const uint32_t units = s.Bytes(32);
  const uint32_t hello = s.Text("h\xC3\xA9llo");
  // The sample is 5 units long. A capacity of 6 has room for a terminator as well, 5 fits the text
  // alone, and 4 is too small.
  for (uint32_t capacity : {6u, 5u, 4u}) rex::CallGuest(ctx, base, addr::kUtf8ToWide, {units, hello, capacity});
  rex::CallGuest(ctx, base, addr::kUtf8ToWide, {units, s.Text("a\xE2\x82\xAC"), 8});
  // The sample takes 11 bytes. The limit of 10 falls between two ASCII characters, behind the
  // multi-byte ones.
  rex::CallGuest(ctx, base, addr::kUtf8WholeCharPrefix, {s.Text("a\xC3\xA9\xE2\x82\xAC text"), 10});
  const uint32_t narrow = s.Bytes(24), converted = s.Bytes(24);
  gstr::InitEmpty(ctx, base, narrow);
  gstr::Assign(ctx, base, narrow, "wide \xE2\x82\xAC string");
  // Reads straight from the storage of narrow, which is therefore released only after the
  // conversion. The result is a 16-bit string and needs the matching ReleaseWide.
  rex::CallGuest(ctx, base, addr::kUtf8ToWideString, {converted, gstr::Data(ctx, base, narrow), gstr::Size(ctx, base, narrow)});
  gstr::ReleaseWide(ctx, base, converted);
  gstr::Release(ctx, base, narrow);
  ctx.r3 = object;
}

// Parses each sample with the end one element before its start, so the parser stops at its 0.
template <bool kWide>
void IntegerChecks(PPCContext& ctx, uint8_t* base) {
  Scratch s(ctx, base, 1024);
  Timing timing(ctx, base, s);
  const uint32_t end_ref = s.Bytes(4);
  // Widens byte by byte, which is correct only for ASCII samples such as the ones used here.
  auto text = [&](std::string_view t) { return kWide ? s.WText(std::u16string(t.begin(), t.end())) : s.Text(t); };
  const uint32_t step = kWide ? 2 : 1;
  struct Sample {
    uint32_t function;
    const char* text;
  };
  // For each type the samples sit at a limit and one past it. "18446744073709551615" still fits 64
  // bits; with a final 6 the last digit exceeds the remainder 5 of the cutoff test, and the value
  // is clamped with ERANGE.
  const Sample samples[] = {
      {kWide ? addr::kWStrToInt32 : addr::kStrToInt32, "0"},
      {kWide ? addr::kWStrToInt32 : addr::kStrToInt32, "-2147483648"},
      {kWide ? addr::kWStrToInt32 : addr::kStrToInt32, "2147483648"},
      {kWide ? addr::kWStrToInt32 : addr::kStrToInt32, "  +17xyz"},
      {kWide ? addr::kWStrToUInt32 : addr::kStrToUInt32, "4294967295"},
      {kWide ? addr::kWStrToUInt32 : addr::kStrToUInt32, "4294967296"},
      {kWide ? addr::kWStrToUInt32 : addr::kStrToUInt32, "-1"},
      {kWide ? addr::kWStrToInt64 : addr::kStrToInt64, "9223372036854775807"},
      {kWide ? addr::kWStrToInt64 : addr::kStrToInt64, "-9223372036854775808"},
      {kWide ? addr::kWStrToInt64 : addr::kStrToInt64, "9223372036854775808"},
      {kWide ? addr::kWStrToInt64 : addr::kStrToInt64, "12"},
      {kWide ? addr::kWStrToUInt64 : addr::kStrToUInt64, "18446744073709551615"},
      {kWide ? addr::kWStrToUInt64 : addr::kStrToUInt64, "18446744073709551616"},
  };
  timing.Start();
  for (const Sample& sample : samples) {
    const uint32_t first = text(sample.text);
    ClearErrno(ctx, base);
    // Has to be set anew before each call, since the parser replaces it with its stop position.
    Store32(base, end_ref, first - step);
    rex::CallGuest(ctx, base, sample.function, {first, end_ref, 10});
  }
  const uint32_t int32 = kWide ? addr::kWStrToInt32 : addr::kStrToInt32;
  const uint32_t ranged = text("1234abc");
  // Pairs of length and base over "1234abc". They give 1234, then 123, then 0x123, that is 291.
  // Here the end of the range stops the parser, not a character that is no digit.
  const std::pair<uint32_t, uint32_t> ranges[] = {{4, 10}, {3, 10}, {3, 16}};
  for (auto [length, radix] : ranges) {
    Store32(base, end_ref, ranged + length * step);
    rex::CallGuest(ctx, base, int32, {ranged, end_ref, radix});
  }
  const uint32_t hex = text("ff0");
  // All three characters lie in the range, so base 16 gives 0xFF0, that is 4080.
  Store32(base, end_ref, hex + 3 * step);
  rex::CallGuest(ctx, base, int32, {hex, end_ref, 16});
  timing.Elapsed();
}

// Runs the floating parsers over ordinary, special and out-of-range samples, then compares a few
// results bit for bit. The timer covers everything after the first parse of "0".
template <bool kWide>
void RealChecks(PPCContext& ctx, uint8_t* base) {
  Scratch s(ctx, base, 2048);
  Timing timing(ctx, base, s);
  const uint32_t end_ref = s.Bytes(4);
  const uint32_t step = kWide ? 2 : 1;
  auto parse = [&](uint32_t function, std::string_view t) {
    const uint32_t first = kWide ? s.WText(std::u16string(t.begin(), t.end())) : s.Text(t);
    // The end lies one element before the text, so the cursor never meets it and the terminating 0
    // ends the number.
    Store32(base, end_ref, first - step);
    rex::CallGuest(ctx, base, function, {first, end_ref});
    // Both parsers return in f1. A float result arrives there widened, so converting it back to
    // float loses nothing.
    return ctx.f1;
  };
  const uint32_t to_double = kWide ? addr::kWStrToDouble : addr::kStrToDouble;
  const uint32_t to_float = kWide ? addr::kWStrToFloat : addr::kStrToFloat;
  parse(to_double, "0");
  timing.Start();
  static constexpr const char* kDoubles[] = {"1.5", ".5", "5.", "-0", "1e5", "1E-2", "123.456", "1e400", "-1e400",
                                             "1e-400", "0e500", "inf", "-infinity", "nan", "nan(abc)",
                                             "  42", "3.14159265358979", "2.2250738585072014e-308", "1.7976931348623157e308",
                                             "0.1", "1e22"};
  static constexpr const char* kFloats[] = {"1.5", ".5", "-0", "1e5", "1e39", "-1e39", "1e-50", "3.4028235e38",
                                            "1.17549435e-38", "inf", "nan", "0.1", "16777217", "2.5e-3", "  7",
                                            "1e10", "-2.75", "1234567", "0.3"};
  int cleared = 0;
  for (const char* text : kDoubles) {
    if (cleared++ < 10) ClearErrno(ctx, base);
    const double v = parse(to_double, text);
    // A NaN skips the finiteness test. Infinities, such as the result of "1e400", go through it.
    if (guest::CallIsNan(ctx, base, v)) continue;
    guest::CallIsFinite(ctx, base, v);
  }
  for (const char* text : kFloats) {
    if (cleared++ < 18) ClearErrno(ctx, base);
    parse(to_float, text);
  }
  // Bit-for-bit comparisons with the expected values; a mismatch steps once towards the expectation.
  const std::pair<const char*, double> expected_doubles[] = {{"0.1", 0.1}, {"1e22", 1e22}};
  for (auto [text, want] : expected_doubles) {
    const double got = parse(to_double, text);
    // Comparing bits is stricter than ==, which treats 0 and -0 as equal and a NaN as unequal to
    // itself.
    if (std::bit_cast<uint64_t>(got) != std::bit_cast<uint64_t>(want)) guest::CallNextafter(ctx, base, got, want);
  }
  const std::pair<const char*, float> expected_floats[] = {{"0.1", 0.1f}, {"2.5e-3", 2.5e-3f}};
  for (auto [text, want] : expected_floats) {
    const float got = float(parse(to_float, text));
    if (std::bit_cast<uint32_t>(got) != std::bit_cast<uint32_t>(want)) {
      // The floating arguments are placed in f1 and f2 by hand, as the call itself is given no
      // argument list.
      ctx.f1 = got;
      ctx.f2 = want;
      rex::CallGuest(ctx, base, addr::kNextAfterFloat);
    }
  }
  timing.Elapsed();
}

// r3 = the check object (ignored).
void StrToIntSelfCheck(PPCContext& ctx, uint8_t* base) { IntegerChecks<false>(ctx, base); }
// The same samples run through the 16-bit parsers. The template flag selects the function
// addresses, the text encoding and the element size.
void WStrToIntSelfCheck(PPCContext& ctx, uint8_t* base) { IntegerChecks<true>(ctx, base); }
void StrToRealSelfCheck(PPCContext& ctx, uint8_t* base) { RealChecks<false>(ctx, base); }
void WStrToRealSelfCheck(PPCContext& ctx, uint8_t* base) { RealChecks<true>(ctx, base); }

// r3 = the check object (ignored): range and string comparisons.
void StringStreamSelfCheck(PPCContext& ctx, uint8_t* base) {
  Scratch s(ctx, base, 128);
  const uint32_t a = s.Text("abc"), b = s.Text("abd");
  // The texts differ in their third byte, so all 3 bytes have to be compared before the difference
  // shows.
  for (int i = 0; i < 2; ++i) rex::CallGuest(ctx, base, guest::kMemcmp, {a, b, 3});
  const uint32_t written = s.Bytes(24), expected = s.Bytes(24);
  // Both objects are made valid empty strings first, because Assign works on an existing string.
  gstr::InitEmpty(ctx, base, written);
  gstr::InitEmpty(ctx, base, expected);
  gstr::Assign(ctx, base, written, "abc");
  gstr::Assign(ctx, base, expected, "xyz");
  (void)(gstr::Bytes(ctx, base, written) == gstr::Bytes(ctx, base, expected));
  gstr::Release(ctx, base, written);
  gstr::Release(ctx, base, expected);
}

// r3 = its one-byte object -> r3 unchanged. The start-up routine that builds the subsystem's global
// tables: what the tables hold is the game's own, so this build keeps none; it leaves memory, errno
// and the exit list as they were.
void StaticSetupC131(PPCContext&, uint8_t*) {}

}  // namespace

// The empty setup routine is bound like the others, so a call to its address returns at once with
// r3 unchanged.
REX_GUEST_FUNCTION(addr::kStaticSetupC131, StaticSetupC131)
REX_GUEST_FUNCTION(addr::kFormatSelfCheck, FormatSelfCheck)
REX_GUEST_FUNCTION(addr::kSelfCheckScanTiming, SelfCheckScanTiming)
REX_GUEST_FUNCTION(addr::kSelfCheckStrings, SelfCheckStrings)
REX_GUEST_FUNCTION(addr::kSelfCheckTextConversion, SelfCheckTextConversion)
REX_GUEST_FUNCTION(addr::kStrToIntSelfCheck, StrToIntSelfCheck)
REX_GUEST_FUNCTION(addr::kWStrToIntSelfCheck, WStrToIntSelfCheck)
REX_GUEST_FUNCTION(addr::kStrToRealSelfCheck, StrToRealSelfCheck)
REX_GUEST_FUNCTION(addr::kWStrToRealSelfCheck, WStrToRealSelfCheck)
REX_GUEST_FUNCTION(addr::kStringStreamSelfCheck, StringStreamSelfCheck)

}  // namespace game::core
