// UTF-8 / UTF-16 conversion against glibc's iconv, and the rules where the game's one-unit-per-
// character model and its Shift-JIS fallback differ from a standard decoder.
#include <iconv.h>

#include <random>
#include <string>

#include "core_test.h"
#include "game/text_draw/addresses.h"

namespace game::core::testing {
namespace {

// Converts with iconv; false when iconv rejects the input.
bool Iconv(const char* to, const char* from, const std::string& in, std::string* out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == iconv_t(-1)) return false;
  std::string buf(in.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  char* dst = buf.data();
  size_t dst_left = buf.size();
  const size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (r == size_t(-1)) return false;
  buf.resize(buf.size() - dst_left);
  *out = buf;
  return true;
}

std::string ToUtf16Be(const std::u16string& s) {
  std::string out;
  for (char16_t u : s) {
    out.push_back(char(u >> 8));
    out.push_back(char(u & 0xFF));
  }
  return out;
}

class UtfTest : public CoreTest {
 protected:
  int32_t Decode(const std::string& bytes, uint32_t n, uint16_t* unit) {
    const uint32_t src = Text(bytes), dst = Scratch(4);
    rex::Store16(base(), dst, 0xBEEF);
    Call(addr::kUtf8DecodeChar, {dst, src, n});
    *unit = rex::Load16(base(), dst);
    return int32_t(Result());
  }
  std::u16string ReadUnits(uint32_t a, size_t n) {
    std::u16string out;
    for (size_t i = 0; i < n; ++i) out.push_back(char16_t(rex::Load16(base(), a + 2 * uint32_t(i))));
    return out;
  }
};

TEST_F(UtfTest, DecodeCharAcceptsExactlyWellFormedSequences) {
  // Every 1-4 byte sequence whose lead is not a Shift-JIS lead (0x81-0x9F): valid exactly when
  // iconv accepts it, and then the unit is the low 16 bits of the code point.
  std::mt19937 rng(6);
  int valid = 0;
  for (int i = 0; i < 30000; ++i) {
    std::string bytes;
    const int len = 1 + int(rng() % 4);
    for (int k = 0; k < len; ++k) bytes.push_back(char(k == 0 ? 0x80 + rng() % 0x80 : 0x70 + rng() % 0x60));
    if (i % 3 == 0) bytes[0] = char(0xC0 + rng() % 0x40);
    const uint8_t lead = uint8_t(bytes[0]);
    if (lead >= 0x81 && lead <= 0x9F) continue;
    uint16_t unit;
    const int32_t r = Decode(bytes + std::string(4, '\0'), uint32_t(bytes.size()), &unit);
    std::string utf32;
    // The first character only: iconv over exactly the bytes that the decoder used.
    const bool accepted = r > 0 && Iconv("UTF-32BE", "UTF-8", bytes.substr(0, size_t(r)), &utf32) && utf32.size() == 4;
    if (r > 0) {
      ASSERT_TRUE(accepted) << std::hex << int(lead) << " r=" << r;
      const uint32_t cp = uint32_t(uint8_t(utf32[0])) << 24 | uint32_t(uint8_t(utf32[1])) << 16 |
                          uint32_t(uint8_t(utf32[2])) << 8 | uint8_t(utf32[3]);
      EXPECT_EQ(unit, uint16_t(cp));
      ++valid;
    } else if (r == -1) {
      // Rejected: iconv rejects every prefix the length table would have taken.
      std::string ignored;
      for (size_t n = 1; n <= bytes.size(); ++n) {
        if (Iconv("UTF-32BE", "UTF-8", bytes.substr(0, n), &ignored) && ignored.size() == 4 && n > 1) {
          ADD_FAILURE() << "iconv accepts a rejected sequence, lead " << std::hex << int(lead);
        }
      }
    }
  }
  EXPECT_GT(valid, 1000);

  struct Case {
    std::string bytes;
    uint32_t n;
    int32_t result;
    uint16_t unit;
  };
  const Case cases[] = {
      {"\xC3\xA9", 2, 2, 0xE9},          {"\xE2\x82\xAC", 3, 3, 0x20AC},   {"\xF0\x9F\x98\x80", 4, 4, 0xF600},
      {"\xC0\x80", 2, -1, 0xBEEF},       {"\xE0\x80\x80", 3, -1, 0xBEEF},  {"\xED\xA0\x80", 3, -1, 0xBEEF},
      {"\xF4\x90\x80\x80", 4, -1, 0xBEEF}, {"\xE2\x82", 2, -2, 0xBEEF},    {"\x80", 1, -1, 0xBEEF},
      {"\xA0", 1, -1, 0xBEEF},           {std::string("\0", 1), 1, 0, 0},  {"A", 0, -1, 0xBEEF},
  };
  for (const Case& c : cases) {
    uint16_t unit;
    EXPECT_EQ(Decode(c.bytes, c.n, &unit), c.result) << c.bytes;
    EXPECT_EQ(unit, c.unit) << c.bytes;
  }
  Call(addr::kUtf8DecodeChar, {0, 0, 4});
  EXPECT_EQ(Result(), 0u);
}

TEST_F(UtfTest, ShiftJisLeadsGoThroughTheTextConversion) {
  auto& sjis = FakeAt(text_draw::addr::kConvertShiftJisText).Does([](PPCContext& c, uint8_t* b) {
    // 0x82 0xA0 is HIRAGANA LETTER A (U+3042); anything else is unmapped.
    if (rex::Load8(b, uint32_t(c.r4)) == 0x82 && rex::Load8(b, uint32_t(c.r4) + 1) == 0xA0) {
      rex::CopyToGuest(b, uint32_t(c.r3), "\xE3\x81\x82", 3);
      c.r3 = 3;
    } else {
      c.r3 = 0;
    }
  });
  uint16_t unit;
  EXPECT_EQ(Decode("\x82\xA0", 2, &unit), 2);
  EXPECT_EQ(unit, 0x3042);
  EXPECT_EQ(Decode("\x82\xA1", 2, &unit), -1);
  EXPECT_EQ(Decode("\x82", 1, &unit), -2);
  EXPECT_EQ(sjis.count(), 2u);
  const uint32_t dst = Scratch(32);
  Call(addr::kUtf8ToWide, {dst, Text("a\x82\xA0z"), 8});
  EXPECT_EQ(Result(), 3u);
  EXPECT_EQ(ReadUnits(dst, 4), (std::u16string{u'a', u'\u3042', u'z', 0}));
}

TEST_F(UtfTest, WideToUtf8MatchesIconvAndNeverWritesPastTheCapacity) {
  std::mt19937 rng(10);
  for (int i = 0; i < 2000; ++i) {
    std::u16string text;
    for (int k = int(rng() % 30); k > 0; --k) {
      char16_t u;
      do {
        const int kind = rng() % 3;
        u = char16_t(kind == 0 ? 1 + rng() % 0x7F : kind == 1 ? 0x80 + rng() % 0x780 : 0x800 + rng() % 0xF800);
      } while (u >= 0xD800 && u <= 0xDFFF);
      text.push_back(u);
    }
    std::string want;
    ASSERT_TRUE(Iconv("UTF-8", "UTF-16BE", ToUtf16Be(text), &want));
    const uint32_t src = WText(text);
    // Counting with a null destination.
    Call(addr::kWideToUtf8, {0, src, 0});
    EXPECT_EQ(Result(), want.size());
    // Room for everything: the whole text and its terminator.
    const uint32_t capacity = uint32_t(want.size()) + 1;
    const uint32_t dst = Scratch(capacity + 16);
    rex::FillGuest(base(), dst, 0x40, capacity + 16);
    Call(addr::kWideToUtf8, {dst, src, capacity});
    EXPECT_EQ(Result(), want.size());
    EXPECT_EQ(ReadBytes(dst, capacity), want + std::string(1, '\0'));
    EXPECT_EQ(rex::Load8(base(), dst + capacity), 0x40);
    // A smaller capacity: a prefix of whole characters, terminated inside the capacity.
    const uint32_t small = uint32_t(rng() % capacity);
    rex::FillGuest(base(), dst, 0x40, capacity + 16);
    Call(addr::kWideToUtf8, {dst, src, small});
    const uint32_t n = uint32_t(Result());
    if (small == 0) {
      EXPECT_EQ(n, 0u);
      EXPECT_EQ(rex::Load8(base(), dst), 0x40);  // no room even for the terminator
    } else {
      EXPECT_LT(n, small);
      EXPECT_EQ(ReadBytes(dst, n), want.substr(0, n));
      EXPECT_EQ(rex::Load8(base(), dst + n), 0);
      // Cut at the last whole character that fits before the terminator.
      EXPECT_TRUE(n == want.size() || (uint8_t(want[n]) & 0xC0) != 0x80);
      EXPECT_GT(n + 3, small - 1);
      for (uint32_t k = n + 1; k < capacity + 16; ++k) EXPECT_EQ(rex::Load8(base(), dst + k), 0x40) << k;
    }
  }
  // The cursor form leaves the source reference on the first unit not converted.
  const uint32_t src = WText(u"abc\u20AC");
  const uint32_t ref = Scratch(4), dst = Scratch(16);
  rex::Store32(base(), ref, src);
  Call(addr::kWideToUtf8Cursor, {dst, ref, 5});
  EXPECT_EQ(Result(), 3u);
  EXPECT_EQ(rex::Load32(base(), ref), src + 6);
  rex::Store32(base(), ref, src);
  Call(addr::kWideToUtf8Cursor, {dst, ref, 7});
  EXPECT_EQ(Result(), 6u);
  EXPECT_EQ(rex::Load32(base(), ref), 0u);
  // Surrogate units are encoded one by one (as CESU-8 does).
  rex::StoreWString(base(), src, u"\xD83D\xDE00");
  Call(addr::kWideToUtf8, {dst, src, 16});
  EXPECT_EQ(ReadBytes(dst, 7), std::string("\xED\xA0\xBD\xED\xB8\x80\0", 7));
}

TEST_F(UtfTest, Utf8ToWideMatchesIconvAndCountsUnits) {
  std::mt19937 rng(12);
  for (int i = 0; i < 2000; ++i) {
    std::u16string text;
    for (int k = int(rng() % 20); k > 0; --k) {
      char16_t u;
      do u = char16_t(1 + rng() % 0xFFFE);
      while (u >= 0xD800 && u <= 0xDFFF);
      text.push_back(u);
    }
    std::string utf8;
    ASSERT_TRUE(Iconv("UTF-8", "UTF-16BE", ToUtf16Be(text), &utf8));
    const uint32_t src = Text(utf8), dst = Scratch(2 * 32);
    Call(addr::kUtf8ToWide, {dst, src, 32});
    EXPECT_EQ(Result(), text.size());
    EXPECT_EQ(ReadUnits(dst, text.size() + 1), text + char16_t(0));
    Call(addr::kUtf8ToWideN, {dst, src, 32, utf8.size()});
    EXPECT_EQ(Result(), text.size());
    EXPECT_EQ(ReadUnits(dst, text.size()), text);
    const uint32_t ws = Scratch(24);
    Call(addr::kUtf8ToWideString, {ws, src, utf8.size()});
    const uint32_t cap = rex::Load32(base(), ws + 20);
    EXPECT_EQ(rex::Load32(base(), ws + 16), text.size());
    EXPECT_EQ(ReadUnits(cap > 7 ? rex::Load32(base(), ws) : ws, text.size() + 1), text + char16_t(0));
  }
  // Capacities 6, 5 and 4 for "héllo": terminated, full, full.
  const uint32_t hello = Text("h\xC3\xA9llo"), dst = Scratch(32);
  for (auto [capacity, want] : {std::pair{6u, 5u}, {5u, 5u}, {4u, 4u}}) {
    rex::FillGuest(base(), dst, 0xFF, 32);
    Call(addr::kUtf8ToWide, {dst, hello, capacity});
    EXPECT_EQ(Result(), want);
    EXPECT_EQ(rex::Load16(base(), dst + 2 * 5), capacity == 6 ? 0 : 0xFFFF) << capacity;
  }
  Call(addr::kUtf8ToWide, {dst, Text("ok\xFF"), 8});
  EXPECT_EQ(int32_t(Result()), -1);
  // A sequence cut off by the end of the source ends the conversion.
  Call(addr::kUtf8ToWideN, {dst, Text("a\xE2\x82"), 8, 3});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(ReadUnits(dst, 2), (std::u16string{u'a', 0}));
  // Invalid text gives an empty wide string.
  const uint32_t ws = Scratch(24);
  Call(addr::kUtf8ToWideString, {ws, Text("a\xC0\x80"), 3});
  EXPECT_EQ(rex::Load32(base(), ws + 16), 0u);
}

TEST_F(UtfTest, EncodeUnitLengthWithinAndWholeCharPrefix) {
  const uint32_t dst = Scratch(8);
  for (auto [unit, bytes] : {std::pair<uint16_t, std::string>{0x41, "A"}, {0xE9, "\xC3\xA9"}, {0x20AC, "\xE2\x82\xAC"},
                             {0xD800, "\xED\xA0\x80"}}) {
    Call(addr::kUtf8EncodeUnit, {dst, unit});
    EXPECT_EQ(Result(), bytes.size());
    EXPECT_EQ(ReadBytes(dst, bytes.size()), bytes);
  }
  Call(addr::kUtf8EncodeUnit, {0, 0x41});
  EXPECT_EQ(Result(), 0u);
  const uint32_t w = WText(u"A\u00E9\u20AC");
  for (auto [limit, want] : {std::pair{4u, 3u}, {6u, 6u}, {0u, 0u}, {0xFFFFFFFFu, 6u}, {1u, 1u}}) {
    Call(addr::kUtf8LengthWithin, {w, limit});
    EXPECT_EQ(Result(), want) << limit;
  }
  const uint32_t t = Text("a\xC3\xA9\xE2\x82\xAC");
  for (auto [length, want] : {std::pair{4u, 3}, {6u, 6}, {0u, 0}, {2u, 1}, {0xFFFFFFFFu, 6}}) {
    Call(addr::kUtf8WholeCharPrefix, {t, length});
    EXPECT_EQ(int32_t(Result()), want) << length;
  }
  Call(addr::kUtf8WholeCharPrefix, {Text("ab\xFF"), 3});
  EXPECT_EQ(int32_t(Result()), -1);
}

}  // namespace
}  // namespace game::core::testing
