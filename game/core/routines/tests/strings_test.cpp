// Bounded copies, formatting into guest strings, replacement, the percent/hex/varint codings and
// the fixed-capacity strings.
#include <string>

#include "core_test.h"
#include "game/support/addresses.h"

namespace game::core::testing {
namespace {

// Runs guest string routines through Call on buffers in guest memory, then compares return values
// and raw bytes with literal expectations. GuestString builds the 24-byte string objects that the
// replacement and coding tests pass in, while GuestStringText reads such objects back. Bounds are
// checked by pre-filling a destination with 0x7E and confirming that the byte just past the limit
// keeps it. Routines that would reach a formatter, a stream or a throw helper are intercepted with
// FakeAt, which must be installed before the call it observes.
class StringsTest : public CoreTest {
 protected:
  // The size goes at offset 16 and the capacity at 20. Up to 15 characters sit inline at offset 0;
  // longer text goes to a separate block whose address is stored at offset 0, with one extra byte
  // for the terminator. A capacity above 15 marks the pointer form, so the two must be changed
  // together.
  uint32_t GuestString(std::string_view text) {
    const uint32_t s = Scratch(24);
    rex::Store32(base(), s + 20, 15);
    if (text.size() > 15) {
      const uint32_t data = Scratch(uint32_t(text.size()) + 1);
      rex::StoreString(base(), data, text);
      rex::Store32(base(), s, data);
      rex::Store32(base(), s + 20, uint32_t(text.size()));
    } else {
      rex::StoreString(base(), s, text);
    }
    rex::Store32(base(), s + 16, uint32_t(text.size()));
    return s;
  }
};

TEST_F(StringsTest, BoundedCopyAndAppend) {
  const uint32_t src = Text("abc");
  struct Case {
    uint32_t size;
    std::string want;
  };
  for (const Case& c : {Case{0, ""}, {1, ""}, {3, "ab"}, {4, "abc"}, {10, "abc"}}) {
    const uint32_t dst = Scratch(16);
    rex::FillGuest(base(), dst, 0x7E, 16);
    Call(addr::kStrCopyBounded, {dst, src, c.size});
    // The result is the full source length whatever the size, so a caller detects truncation by
    // result >= size: 3 for size 3, where only "ab" fits beside the terminator.
    EXPECT_EQ(Result(), 3u);
    // With size 0 there is no room even for a terminator, so the first byte must stay untouched.
    if (c.size == 0) {
      EXPECT_EQ(rex::Load8(base(), dst), 0x7E);
    } else {
      EXPECT_EQ(ReadString(dst), c.want) << c.size;
      EXPECT_EQ(rex::Load8(base(), dst + c.size), 0x7E) << c.size;
    }
  }
  const uint32_t dst = Scratch(16);
  rex::StoreString(base(), dst, "ab");
  Call(addr::kStrAppendBounded, {dst, Text("cd"), 3});
  // Size 3 is already full with "ab" and its zero, so nothing is added, yet the result is the
  // length the whole text would need: 2 + 2.
  EXPECT_EQ(Result(), 4u);
  EXPECT_EQ(ReadString(dst), "ab");
  Call(addr::kStrAppendBounded, {dst, Text("cd"), 10});
  EXPECT_EQ(Result(), 4u);
  EXPECT_EQ(ReadString(dst), "abcd");
  rex::FillGuest(base(), dst, 'x', 16);
  Call(addr::kStrAppendBounded, {dst, Text("cd"), 4});  // no terminator within the size
  // An unterminated destination counts as being as long as the size, giving 4 + 2, and is not
  // written.
  EXPECT_EQ(Result(), 6u);
  EXPECT_EQ(ReadBytes(dst, 4), "xxxx");
}

TEST_F(StringsTest, StringFormatTakesItsSecondPassOnlyForLongTexts) {
  auto& format_v = FakeAt(addr::kFormatStringV);
  // Forward to the real one and count the passes.
  auto real = [this]() { return dispatcher().Lookup(addr::kFormatStringCore); }();
  ASSERT_NE(real, nullptr);
  int passes = 0;
  // Stands in for the buffer-and-size formatter on top of the core, which takes the address of a
  // limit and leaves a length there. The buffer address is saved first because the core may change
  // the registers. Passing size - 1 reserves the terminator's byte, and the min keeps that byte
  // inside the buffer when the text is longer.
  format_v.Does([&](PPCContext& c, uint8_t* b) {
    ++passes;
    const uint32_t buf = uint32_t(c.r3), size = uint32_t(c.r4);
    const uint32_t limit = Scratch(4);
    rex::Store32(b, limit, size - 1);
    c.r4 = limit;
    real(c, b);
    rex::Store8(b, buf + std::min(rex::Load32(b, limit), size - 1), 0);
  });
  // 15 and 16 straddle the inline capacity of the result; 255 and 256 straddle the first pass,
  // where 255 characters and a terminator still fit in 256 bytes.
  for (uint32_t length : {0u, 15u, 16u, 255u, 256u, 272u, 1000u}) {
    std::string digits;
    for (uint32_t i = 0; i < length; ++i) digits.push_back(char('0' + i % 10));
    passes = 0;
    const uint32_t out = Scratch(24);
    CallSlots(addr::kStringFormat, {out, Text("%s"), Text(digits)});
    EXPECT_EQ(GuestStringText(out), digits) << length;
    EXPECT_EQ(rex::Load32(base(), out + 16), length);
    EXPECT_EQ(passes, length >= 256 ? 2 : 1) << length;
  }
}

TEST_F(StringsTest, StringFormatGivesAnEmptyStringOnFailure) {
  const uint32_t out = Scratch(24);
  CallSlots(addr::kStringFormat, {out, Text("ok %s"), Text("\xFF")});
  EXPECT_EQ(GuestStringText(out), "");
  EXPECT_EQ(rex::Load32(base(), out + 20), 15u);
  // 2.25 is exactly representable, so "%.1f" meets a true tie: it rounds away from zero to 2.3,
  // where glibc's default gives 2.2.
  CallSlots(addr::kStringFormat, {out, Text("%d-%s-%.1f"), 7, Text("x"), D(2.25)});
  EXPECT_EQ(GuestStringText(out), "7-x-2.3");
}

TEST_F(StringsTest, ReplaceChar) {
  const uint32_t src = GuestString("a/b/c"), out = Scratch(24);
  Call(addr::kStringReplaceChar, {out, src, '/', '\\'});
  EXPECT_EQ(GuestStringText(out), "a\\b\\c");
  EXPECT_EQ(GuestStringText(src), "a/b/c");
  const uint32_t high = GuestString("x\xFFy\xFFz long enough for the heap");
  // The character arrives sign-extended, as a signed char does in a 64-bit register, and must
  // still match the byte 0xFF.
  Call(addr::kStringReplaceChar, {out, high, uint64_t(int64_t(int8_t(0xFF))), '-'});
  EXPECT_EQ(GuestStringText(out), "x-y-z long enough for the heap");
}

TEST_F(StringsTest, PercentCoding) {
  // Encoding agrees with RFC 3986 unreserved characters and upper-case digits.
  const uint32_t out = Scratch(24);
  Call(addr::kUrlEncodeString, {out, GuestString("a b&c=d/e~_.-\xE9")});
  EXPECT_EQ(GuestStringText(out), "a%20b%26c%3Dd%2Fe~_.-%E9");
  // '+' becomes a space, %41 becomes 'A', and the cut-off "%4" at the end yields nothing.
  Call(addr::kUrlDecodeString, {out, GuestString("a+b%41%4")});
  EXPECT_EQ(GuestStringText(out), "a bA");
  Call(addr::kUrlDecodeString, {out, GuestString("%G1x")});
  EXPECT_EQ(GuestStringText(out), "");

  const uint32_t buf = Scratch(16);
  Call(addr::kUrlDecodeToBuffer, {buf, 2, Text("abc"), 3});
  EXPECT_EQ(Result(), 2u);
  EXPECT_EQ(ReadBytes(buf, 2), "ab");
  // The zero byte ends the input before the given length of 3 is reached.
  Call(addr::kUrlDecodeToBuffer, {buf, 16, Text("x\0y"), 3});
  EXPECT_EQ(Result(), 1u);
  Call(addr::kUrlEncodeToBuffer, {buf, 4, Text("ab c"), 4});  // only 2 bytes left for "%20"
  EXPECT_EQ(Result(), 2u);
  Call(addr::kUrlEncodeToBuffer, {buf, 16, Text("a c"), 3});
  EXPECT_EQ(ReadBytes(buf, uint32_t(Result())), "a%20c");
  Call(addr::kUrlEncodeToBuffer, {0, 16, Text("a"), 1});
  EXPECT_EQ(Result(), 0u);
}

TEST_F(StringsTest, HexCoding) {
  const uint32_t out = Scratch(24);
  Call(addr::kHexEncodeString, {out, GuestString(std::string("\x01\xAB\x00\xFF", 4))});
  EXPECT_EQ(GuestStringText(out), "01AB00FF");
  struct Case {
    const char* in;
    std::string want;
  };
  // An odd length makes the first digit a byte of its own, so "abc" gives 0A BC. A bad digit ends
  // decoding but keeps earlier bytes: "12zz" gives 12. The "00ff" result needs an explicit length
  // because it starts with a zero byte.
  for (const Case& c : {Case{"abc", "\x0A\xBC"}, {"1G23", ""}, {"12zz", "\x12"}, {"", ""}, {"G", ""}, {"00ff", std::string("\0\xFF", 2)}}) {
    Call(addr::kHexDecodeString, {out, GuestString(c.in)});
    EXPECT_EQ(GuestStringText(out), c.want) << c.in;
  }
}

TEST_F(StringsTest, VarUIntIsUnsignedLeb128) {
  std::vector<uint32_t> puts;
  FakeAt(guest::kOStreamPut).Does([&](PPCContext& c, uint8_t*) { puts.push_back(uint32_t(c.r4)); });
  struct Case {
    uint32_t v;
    std::vector<uint32_t> bytes;
  };
  // Seven bits go out at a time, lowest first, with 0x80 set while more follow: 300 gives 0x2C |
  // 0x80 = 0xAC, then 300 >> 7 = 2. The largest value needs five bytes, the last carrying the 4
  // remaining bits.
  for (const Case& c : {Case{0, {0}}, {0x7F, {0x7F}}, {0x80, {0x80, 0x01}}, {300, {0xAC, 0x02}},
                        {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}}}) {
    puts.clear();
    Call(addr::kStreamWriteVarUInt, {0x40001230, c.v});
    EXPECT_EQ(puts, c.bytes) << c.v;
  }
}

TEST_F(StringsTest, FixedCapacityStrings) {
  const uint32_t nine = Text("abcdefghi");
  struct Case {
    uint32_t fn;
    uint32_t size;
    std::string want;  // the whole array
  };
  // The FixedString kinds keep their last byte for a zero, so size 8 holds seven characters;
  // FixedChars8 fills all eight and has no terminator.
  for (const Case& c : {Case{addr::kFixedString8AssignText, 8, std::string("abcdefg\0", 8)},
                        {addr::kFixedString8AssignTextB, 8, std::string("abcdefg\0", 8)},
                        {addr::kFixedString10AssignText, 10, std::string("abcdefghi\0", 10)},
                        {addr::kFixedChars8Assign, 8, "abcdefgh"},
                        {addr::kFixedChars10Assign, 10, std::string("abcdefghi\0", 10)}}) {
    const uint32_t dst = Scratch(32);
    rex::FillGuest(base(), dst, 0x7E, 32);
    Call(c.fn, {dst, nine, 9});
    EXPECT_EQ(ReadBytes(dst, c.size), c.want);
    EXPECT_EQ(rex::Load8(base(), dst + c.size), 0x7E);
  }
  // The given maximum bounds the measured text; a short text is zero-filled.
  const uint32_t f8 = Scratch(8);
  Call(addr::kFixedString8AssignText, {f8, nine, 3});
  EXPECT_EQ(ReadBytes(f8, 8), std::string("abc\0\0\0\0\0", 8));
  Call(addr::kFixedString8AssignText, {f8, f8, 8});  // itself: nothing
  EXPECT_EQ(ReadBytes(f8, 8), std::string("abc\0\0\0\0\0", 8));
  rex::StoreString(base(), f8, "abcdefg");
  const uint32_t f7 = Scratch(8), f16 = Scratch(16);
  Call(addr::kFixedString7AssignFixed8, {f7, f8});
  EXPECT_EQ(ReadBytes(f7, 7), std::string("abcdef\0", 7));
  Call(addr::kFixedString16AssignFixed8, {f16, f8});
  EXPECT_EQ(ReadBytes(f16, 16), std::string("abcdefg") + std::string(9, '\0'));

  // Run-time capacity, including a zero-size array.
  const uint32_t arr = Scratch(16);
  rex::FillGuest(base(), arr, 0x7E, 16);
  Call(addr::kFixedStringAssign, {arr, 5, nine, 9});
  EXPECT_EQ(ReadBytes(arr, 6), std::string("abcd\0\x7E", 6));
  // A zero-size array gets no terminator either.
  Call(addr::kFixedStringAssign, {arr + 8, 0, nine, 9});
  EXPECT_EQ(ReadBytes(arr + 8, 8), std::string(8, '\x7E'));

  // Substring and equality.
  const uint32_t f10 = Scratch(10), sub = Scratch(10);
  Call(addr::kFixedString10AssignText, {f10, nine, 9});
  Call(addr::kFixedString10AssignSub, {sub, f10, 2, 4});
  EXPECT_EQ(ReadBytes(sub, 10), std::string("cdef\0\0\0\0\0\0", 10));
  // Position 9 equals the length and gives an empty string; only a position beyond it, such as 10,
  // is out of range.
  Call(addr::kFixedString10AssignSub, {sub, f10, 9, 4});
  EXPECT_EQ(ReadBytes(sub, 1), std::string("\0", 1));
  auto& thrown = FakeAt(support::addr::kThrowOutOfRangeText);
  Call(addr::kFixedString10AssignSub, {sub, f10, 10, 1});
  ASSERT_EQ(thrown.count(), 1u);
  EXPECT_EQ(ReadString(uint32_t(thrown.calls()[0].r3)), "invalid string position");
  Call(addr::kFixedString10Equals, {f10, Text("abcdefghi")});
  EXPECT_EQ(Result(), 1u);
  Call(addr::kFixedString10Equals, {f10, Text("abcdefgh")});
  EXPECT_EQ(Result(), 0u);
  Call(addr::kFixedString8Equals, {f8, Text("abcdefg")});
  EXPECT_EQ(Result(), 1u);

  // Writing goes through the stream's string insertion with a string of the text.
  std::string written;
  // The text is copied out during the call, while the string passed in r4 is still alive.
  FakeAt(support::addr::kOStreamWriteString).Does([&](PPCContext& c, uint8_t*) {
    written = GuestStringText(uint32_t(c.r4));
  });
  Call(addr::kFixedString10Write, {0x40001000, f10});
  EXPECT_EQ(Result(), 0x40001000u);
  EXPECT_EQ(written, "abcdefghi");
}

}  // namespace
}  // namespace game::core::testing
