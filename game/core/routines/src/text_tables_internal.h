#pragma once
// The constant tables of the text and number routines (C-locale classes, digit values, case fold,
// hexadecimal digits and the percent-coding safe set).

#include <array>
#include <cstdint>

namespace game::core::tables {

// Character class flags.
constexpr uint16_t kLower = 0x02, kDigit = 0x04, kSpace = 0x20, kUpper = 0x40;
constexpr uint16_t kAlnum = kLower | kDigit | kUpper;
constexpr uint8_t kNotDigit = 0x7F;  // a digit in no base up to 36; below 0x80, so signed reads reject it too

constexpr std::array<uint16_t, 256> MakeCharClass() {
  std::array<uint16_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    if (c == ' ' || (c >= '\t' && c <= '\r')) t[c] |= kSpace;
    if (c >= '0' && c <= '9') t[c] |= kDigit;
    if (c >= 'a' && c <= 'z') t[c] |= kLower;
    if (c >= 'A' && c <= 'Z') t[c] |= kUpper;
  }
  return t;
}
constexpr std::array<uint8_t, 256> MakeDigitValue() {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    t[c] = kNotDigit;
    if (c >= '0' && c <= '9') t[c] = uint8_t(c - '0');
    if (c >= 'a' && c <= 'z') t[c] = uint8_t(c - 'a' + 10);
    if (c >= 'A' && c <= 'Z') t[c] = uint8_t(c - 'A' + 10);
  }
  return t;
}
constexpr std::array<uint8_t, 256> MakeFold() {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = uint8_t(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return t;
}
constexpr std::array<uint8_t, 256> MakeHexValue() {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    t[c] = 0x80;
    if (c >= '0' && c <= '9') t[c] = uint8_t(c - '0');
    if (c >= 'a' && c <= 'f') t[c] = uint8_t(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') t[c] = uint8_t(c - 'A' + 10);
  }
  return t;
}
// The unreserved characters of URIs: letters, digits and "-._~".
constexpr std::array<uint8_t, 256> MakeSafe() {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    t[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
  }
  return t;
}

inline constexpr std::array<uint16_t, 256> kCharClass = MakeCharClass();
inline constexpr std::array<uint8_t, 256> kDigitValue = MakeDigitValue();
inline constexpr std::array<uint8_t, 256> kFold = MakeFold();
inline constexpr std::array<uint8_t, 256> kHexValue = MakeHexValue();
inline constexpr std::array<uint8_t, 256> kSafe = MakeSafe();
inline constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace game::core::tables
