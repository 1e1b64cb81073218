/*
 * Builds header images as big-endian bytes, so that a test changes a member of HeaderBytes and
 * gets the matching vector from Build. Build lays the fixed chunks with Put and then appends the
 * optional ones that are switched on. Nothing is range-checked and header_size is not worked out
 * from the chunks, so a test that adds chunks sets it itself, or leaves it wrong on purpose.
 */
#pragma once
// Block-audio stream headers built byte by byte for the tests.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace game::audio_b_base::block::testing {

using Bytes = std::vector<uint8_t>;

// Writes the low n bytes of v, highest first, and grows the vector with zeros when needed: 48000
// in 3 bytes becomes 00 BB 80.
inline void Put(Bytes& b, size_t at, uint32_t v, int n) {
  if (b.size() < at + n) b.resize(at + n);
  for (int i = 0; i < n; ++i) b[at + i] = uint8_t(v >> (8 * (n - 1 - i)));
}

// A valid header: 2 channels, 48000 Hz, 100 blocks, block size 0x200, resolutions 1..15.
struct HeaderBytes {
  uint32_t version = 0x0102, header_size = 36, channels = 2, rate = 48000, blocks = 100, leading = 7,
           trailing = 9, block_size = 0x200, lowest = 1, highest = 15, last = 127, last2 = 90, grouping = 0x20,
           pairing = 1;
  // Optional chunks in order; each is appended when set.
  int ath = -1, cipher = -1;
  bool loop = false;
  uint32_t loop_start = 3, loop_end = 50, loop1 = 0x1234, loop2 = 0x5678;

  Bytes Build() const {
    Bytes b;
    Put(b, 0, 0x48434100, 4);
    Put(b, 4, version, 2);
    Put(b, 6, header_size, 2);
    Put(b, 8, 0x666D7400, 4);
    Put(b, 12, channels, 1);
    Put(b, 13, rate, 3);
    Put(b, 16, blocks, 4);
    Put(b, 20, leading, 2);
    Put(b, 22, trailing, 2);
    Put(b, 24, 0x64656300, 4);
    Put(b, 28, block_size, 2);
    Put(b, 30, lowest, 1);
    Put(b, 31, highest, 1);
    Put(b, 32, last, 1);
    Put(b, 33, last2, 1);
    Put(b, 34, grouping, 1);
    Put(b, 35, pairing, 1);
    // With all three chunks on, "ath" starts at 36, "loop" at 42 and "cipher" at 58, and the
    // vector ends at 64.
    size_t at = 36;
    if (ath >= 0) {
      Put(b, at, 0x61746800, 4);
      Put(b, at + 4, uint32_t(ath), 2);
      at += 6;
    }
    if (loop) {
      Put(b, at, 0x6C6F6F70, 4);
      Put(b, at + 4, loop_start, 4);
      Put(b, at + 8, loop_end, 4);
      Put(b, at + 12, loop1, 2);
      Put(b, at + 14, loop2, 2);
      at += 16;
    }
    if (cipher >= 0) {
      Put(b, at, 0x63697068, 4);
      Put(b, at + 4, uint32_t(cipher), 2);
    }
    return b;
  }
};

}  // namespace game::audio_b_base::block::testing
