#pragma once
// The name a guest function goes by when nothing else names it: "sub_" and its address in eight
// upper-case hexadecimal digits, built at compile time from the address so no text repeats it.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace kv_guest_mem {

// A string literal as a template argument.
template <size_t N>
struct FixedText {
  char text[N];
  constexpr FixedText(const char (&s)[N]) { std::copy_n(s, N, text); }
};

inline constexpr size_t kSubNameLength = 12;

// Writes "sub_XXXXXXXX" for the address at `out` (kSubNameLength characters, no terminator).
constexpr void WriteSubName(uint32_t address, char* out) {
  constexpr char kHex[] = "0123456789ABCDEF";
  out[0] = 's';
  out[1] = 'u';
  out[2] = 'b';
  out[3] = '_';
  for (int i = 0; i < 8; ++i) out[4 + i] = kHex[(address >> (28 - 4 * i)) & 0xF];
}

template <uint32_t Address, FixedText Suffix>
inline constexpr auto kSubNameText = [] {
  std::array<char, kSubNameLength + sizeof(Suffix.text)> out{};
  WriteSubName(Address, out.data());
  std::copy_n(Suffix.text, sizeof(Suffix.text), out.data() + kSubNameLength);
  return out;
}();

// "sub_XXXXXXXX" followed by the suffix (as " enter"), with static storage.
template <uint32_t Address, FixedText Suffix = "">
constexpr const char* SubName() {
  return kSubNameText<Address, Suffix>.data();
}

}  // namespace kv_guest_mem
