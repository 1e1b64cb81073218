// The run time's sscanf against glibc's: the same texts and formats, the same counts and the same
// values in every place, on a table of the forms the game uses and on random formats.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "guest/imports.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace {

using rex::testing::GuestTest;

enum class Kind { kI8, kI16, kI32, kI64, kF32, kF64, kText, kChars, kNone };

struct Conversion {
  const char* spec;
  Kind kind;
  int chars = 0;  // bytes a %c field writes
};

// Conversions the host and the guest both take with the same object sizes.
const Conversion kConversions[] = {
    {"%d", Kind::kI32},     {"%i", Kind::kI32},    {"%u", Kind::kI32},     {"%x", Kind::kI32},
    {"%o", Kind::kI32},     {"%hd", Kind::kI16},   {"%hhu", Kind::kI8},    {"%lld", Kind::kI64},
    {"%llx", Kind::kI64},   {"%5d", Kind::kI32},   {"%2x", Kind::kI32},    {"%4hx", Kind::kI16},
    {"%f", Kind::kF32},     {"%lf", Kind::kF64},   {"%e", Kind::kF32},     {"%lg", Kind::kF64},
    {"%s", Kind::kText},    {"%3s", Kind::kText},  {"%c", Kind::kChars, 1}, {"%2c", Kind::kChars, 2},
    {"%[a-z]", Kind::kText}, {"%[^:]", Kind::kText}, {"%n", Kind::kI32},   {"%*d", Kind::kNone},
    {"%*s", Kind::kNone},   {"%9d", Kind::kI32},
};

class ScanTest : public GuestTest {
 protected:
  uint32_t Text(std::string_view s) {
    const uint32_t a = Alloc(uint32_t(s.size() + 1));
    LayString(a, s);
    return a;
  }

  // Runs both scanners over the text with the conversions (at most 6 places) and compares.
  void Compare(const std::string& text, const std::string& format, const std::vector<const Conversion*>& convs) {
    SCOPED_TRACE("text '" + text + "' format '" + format + "'");
    constexpr size_t kSlot = 128;
    std::vector<std::vector<uint8_t>> host(6, std::vector<uint8_t>(kSlot, 0xEE));
    const int want = std::sscanf(text.c_str(), format.c_str(), host[0].data(), host[1].data(), host[2].data(),
                                 host[3].data(), host[4].data(), host[5].data());
    const uint32_t places = Alloc(6 * kSlot);
    rex::FillGuest(base(), places, 0xEE, 6 * kSlot);
    Call(guest::kSscanf, {Text(text), Text(format), places, places + kSlot, places + 2 * kSlot, places + 3 * kSlot,
                          places + 4 * kSlot, places + 5 * kSlot});
    ASSERT_EQ(int32_t(Result()), want);
    size_t slot = 0;
    for (const Conversion* c : convs) {
      if (c->kind == Kind::kNone) continue;
      const uint8_t* h = host[slot].data();
      const uint32_t g = places + uint32_t(slot * kSlot);
      ++slot;
      uint64_t hv = 0;
      switch (c->kind) {
        case Kind::kI8: EXPECT_EQ(rex::Load8(base(), g), h[0]) << c->spec; break;
        case Kind::kI16: std::memcpy(&hv, h, 2); EXPECT_EQ(rex::Load16(base(), g), uint16_t(hv)) << c->spec; break;
        case Kind::kI32: case Kind::kF32: std::memcpy(&hv, h, 4); EXPECT_EQ(rex::Load32(base(), g), uint32_t(hv)) << c->spec; break;
        case Kind::kI64: case Kind::kF64: std::memcpy(&hv, h, 8); EXPECT_EQ(rex::Load64(base(), g), hv) << c->spec; break;
        case Kind::kText: {
          const std::string hs(reinterpret_cast<const char*>(h), strnlen(reinterpret_cast<const char*>(h), kSlot));
          EXPECT_EQ(rex::LoadString(base(), g, kSlot), hs) << c->spec;
          break;
        }
        case Kind::kChars:
          for (int k = 0; k < c->chars; ++k) EXPECT_EQ(rex::Load8(base(), g + k), h[k]) << c->spec;
          break;
        case Kind::kNone: break;
      }
    }
  }
};

TEST_F(ScanTest, FormsOfTheDateAndTimeReadersMatchGlibc) {
  const Conversion* d = &kConversions[0];
  const Conversion* n = &kConversions[22];
  const Conversion* d9 = &kConversions[25];
  struct Case {
    const char* text;
    const char* format;
    std::vector<const Conversion*> convs;
  };
  const Case cases[] = {
      {"2002-01-31", "%d-%d-%d", {d, d, d}},
      {"2002-01", "%d-%d-%d", {d, d, d}},
      {"x2002-01-31", "%d-%d-%d", {d, d, d}},
      {"", "%d-%d-%d", {d, d, d}},
      {"  -7-+3- 4tail", "%d-%d-%d", {d, d, d}},
      {"10:00:01.12", "%d:%d:%d%n", {d, d, d, n}},
      {"-00:30:00", "%d:%d:%d%n", {d, d, d, n}},
      {"100:00:00", "%d:%d:%d%n", {d, d, d, n}},
      {"10:00", "%d:%d:%d%n", {d, d, d, n}},
      {".123456789", ".%9d%n", {d9, n}},
      {".1234567890123", ".%9d%n", {d9, n}},
      {". 12", ".%9d%n", {d9, n}},
      {"x", ".%9d%n", {d9, n}},
      {"", ".%9d%n", {d9, n}},
      {"5", "%d %n", {d, n}},
      {"", "%n", {n}},
      {"   ", " %n", {n}},
      {"ab", "abc", {}},
      {"abc", "abd", {}},
      {"%5", "%%%d", {d}},
  };
  for (const Case& c : cases) Compare(c.text, c.format, c.convs);
}

// Text fields whose width passes the rest of the text: the host is handed a place as large as the
// width allows, however little it then stores, and a width past any text reads as glibc reads it.
TEST_F(ScanTest, FieldsWiderThanTheRestOfTheTextMatchGlibc) {
  const Conversion s3{"%3s", Kind::kText}, c5{"%5c", Kind::kChars, 1};
  const Conversion set{"%4[a-z]", Kind::kText};
  struct Case {
    const char* text;
    const char* format;
    std::vector<const Conversion*> convs;
  };
  const Case cases[] = {
      {"a", "%3s", {&s3}},          {"ab:c", "ab:%3s", {&s3}}, {"x", "%5c", {&c5}},
      {"ab", "%4[a-z]", {&set}},    {"", "%3s", {&s3}},
  };
  for (const Case& c : cases) Compare(c.text, c.format, c.convs);
  // A width no buffer could take (glibc's own call is not asked: it would be handed a place that
  // small).
  const uint32_t place = Alloc(16);
  Call(guest::kSscanf, {Text(" abc d"), Text("%99999999999s"), place});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(rex::LoadString(base(), place, 16), "abc");
}

TEST_F(ScanTest, RandomFormatsMatchGlibc) {
  std::mt19937 rng(19);
  const char* literals[] = {"-", ":", " ", "ab", "%%", "\t", ".", "x"};
  const char* fragments[] = {"12", "-7", "+3", " ", "  ", "abc", ":", "-", "0x1F", "077", "3.5", "e5", "1e-3",
                             "inf", "nan", "\t", "zz", ".", "%", "99999999999", "-0", "x", "AB"};
  for (int round = 0; round < 3000; ++round) {
    std::string format;
    std::vector<const Conversion*> convs;
    size_t places = 0;
    const int pieces = 1 + int(rng() % 5);
    for (int k = 0; k < pieces; ++k) {
      if (rng() % 3 == 0) format += literals[rng() % std::size(literals)];
      const Conversion* c = &kConversions[rng() % std::size(kConversions)];
      if (c->kind != Kind::kNone && places == 6) continue;
      places += c->kind != Kind::kNone;
      format += c->spec;
      convs.push_back(c);
    }
    if (rng() % 4 == 0) format += literals[rng() % std::size(literals)];
    std::string text;
    const int parts = int(rng() % 7);
    for (int k = 0; k < parts; ++k) text += fragments[rng() % std::size(fragments)];
    Compare(text, format, convs);
    if (HasFailure()) break;
  }
}

TEST_F(ScanTest, ThirtyTwoBitLongAndPlacesPastTheRegisters) {
  // %ld stores 32 bits, as the guest's long is; the eighth place comes from the parameter area.
  const uint32_t places = Alloc(64);
  rex::FillGuest(base(), places, 0xEE, 64);
  ctx.r1 -= 256;
  rex::Store64(base(), uint32_t(ctx.r1) + 16 + 8 * 8, places + 32);
  Call(guest::kSscanf, {Text("1 2 3 4 5 6 -7"), Text("%d %d %d %d %d %d %ld"), places, places + 4, places + 8,
                        places + 12, places + 16, places + 20});
  ctx.r1 += 256;
  EXPECT_EQ(Result(), 7u);
  EXPECT_EQ(rex::Load32(base(), places + 20), 6u);
  EXPECT_EQ(rex::Load32(base(), places + 32), uint32_t(-7));
  EXPECT_EQ(rex::Load32(base(), places + 36), 0xEEEEEEEEu) << "nothing past the 32-bit long";
}

}  // namespace
