// G.711 μ-law over 14-bit magnitudes: the sample rounded to 14 bits (halves upward), its magnitude
// clipped to 8159 and biased by 33, a 3-bit segment and a 4-bit step, all bits inverted.
#include "guest/voice_codec.h"

#include <algorithm>
#include <bit>

namespace guest::voice {

namespace {
constexpr int kBias = 0x21, kClip = 8159;
}

uint8_t MuLawEncode(int16_t sample) {
  int value = std::min((int(sample) + 2) >> 2, 8191);
  uint8_t mask = 0xFF;
  if (value < 0) {
    value = -value;
    mask = 0x7F;
  }
  value = std::min(value, kClip) + kBias;
  if (value > 0x1FFF) return uint8_t(0x7F ^ mask);  // the loudest code
  // The segment: how far the biased magnitude reaches past 6 bits.
  const int segment = std::max(0, int(std::bit_width(unsigned(value))) - 6);
  return uint8_t(((segment << 4) | ((value >> (segment + 1)) & 0xF)) ^ mask);
}

int16_t MuLawDecode(uint8_t code) {
  const int u = ~code & 0xFF;
  const int t = (((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4);
  return int16_t((u & 0x80) ? 0x84 - t : t - 0x84);
}

size_t MuLawEncode(std::span<const int16_t> in, std::span<uint8_t> out) {
  const size_t n = std::min(in.size(), out.size());
  for (size_t i = 0; i < n; ++i) out[i] = MuLawEncode(in[i]);
  return n;
}

size_t MuLawDecode(std::span<const uint8_t> in, std::span<int16_t> out) {
  const size_t n = std::min(in.size(), out.size());
  for (size_t i = 0; i < n; ++i) out[i] = MuLawDecode(in[i]);
  return n;
}

}  // namespace guest::voice
