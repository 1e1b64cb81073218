// Host models of the route node lookup, the route flag watch and the display-list emitters.
#include <algorithm>

#include "native_model.h"

namespace game::emu_native::testing {

// Without the 0x50C bits, the index at +0x30 looks up a new route number and flags, after the old
// pair is saved at +0x12E and +0x13E. With one of them set, a node check refreshes +0x30 first,
// and the flag pair that ModelRouteFlagWatch compares stays as it was.
void ModelNativeProcD(Model& m, uint32_t flag) {
  const uint32_t f = m.r[29];
  if (!(m.Read(f + 0x1BC, 2) & 0x50C)) {
    m.Write(f + 0x12E, 2, m.Read(f + 0x12C, 2));
    m.Write(f + 0x13E, 2, m.Read(f + 0x13C, 2));
    m.r[16] = 4 * m.Read(f + 0x30, 4) + m.Read(0x501430, 4);
    const uint32_t p = m.Read(m.r[16], 2), q = m.Read(m.r[16] + 2, 2);
    const uint32_t r = m.Read(m.Read(0x501450, 4) + 2 * p, 2);
    m.Write(f + 0x12C, 2, p);
    m.Write(f + 0x13C, 2, q | r);
  } else {
    m.Write(f + 0x12E, 2, m.Read(f + 0x12C, 2));
    if (m.Read(f, 4) & 0x10000000) {
      ModelNodeRetreatCheck(m, 0);
    } else {
      ModelNodeAdvanceCheck(m, 0);
    }
    const uint32_t k = m.Read(f + 0x30, 2);
    m.Write(f + 0x12C, 2, m.Read(m.Read(0x501430, 4) + 4 * k, 2));
  }
  m.Finish(flag);
}

void ModelDeviceWrite(Model& m, uint32_t address, uint32_t value) {
  m.Write(address, 4, value);
  const uint32_t d = m.r[26];
  // The position is advanced through m.mem, apart from the traced write of the word itself.
  if (address == d + m.r[28]) m.mem.Write(d + 0x2008, 4, m.mem.Read(d + 0x2008, 4) + 4);
}

namespace {

// Tells whether a whole 8-byte record lies in the same memory region as the list's first one, so
// an unterminated list stops at the region's end. For a list at 0x5010A0 the last record that fits
// is at 0x5FFFF8.
bool StoreHolds(uint32_t first, uint32_t rec) {
  const uint32_t last = first < 0x3000000 ? (first | 0xFFFFF) : (first | 0x0FFFFFFF);
  return rec >= first && rec + 7 <= last;
}

uint32_t OpenPacket(Model& m, uint32_t head) {
  const uint32_t d = m.r[26], port = d + m.r[28];
  ModelDeviceWrite(m, d + 0x40, 0);
  ModelDeviceWrite(m, port, head);
  // Read after the head word and before the placeholder, so start is the placeholder's own
  // position, which ClosePacket fills in.
  const uint32_t start = m.Read(d + 0x2008, 4);
  ModelDeviceWrite(m, port, 0);
  return start;
}

void ClosePacket(Model& m, uint32_t start) {
  const uint32_t end = m.Read(m.r[26] + 0x2008, 4);
  // The placeholder itself is not counted: with six data words, end - start is 28, and 28 / 4 - 1
  // = 6.
  m.Write(start + 0x900000, 4, ((end - start) >> 2) - 1);
}

}  // namespace

// Sends the listed points moved by r17 and r18, and the points lying between two records
// unchanged, all in one packet. A first record of 0xFFFF sends nothing.
void ModelPointListEmit(Model& m, uint32_t flag) {
  const uint32_t first = m.r[16];
  const uint32_t port = m.r[26] + m.r[28];
  if (m.Read(first, 2) != 0xFFFF) {
    m.r[21] = 0x805000 + m.Read(first + 6, 2);
    const uint32_t start = OpenPacket(m, m.r[21]);
    m.r[20] = 0x28F5000 + 2 * m.Read(first + 6, 2);
    for (;;) {
      m.r[22] = m.Read(m.r[16], 2);
      // A count of zero still sends one point.
      for (uint32_t i = 0; i < std::max(m.r[22], 1u); ++i) {
        m.r[23] = m.r[17] + m.Read(m.r[20], 2);
        m.r[24] = m.r[18] + m.Read(m.r[20] + 2, 2);
        ModelDeviceWrite(m, port, m.r[23]);
        ModelDeviceWrite(m, port, m.r[24]);
        m.r[20] += 4;
      }
      m.r[16] += 8;
      if (!StoreHolds(first, m.r[16]) || m.Read(m.r[16], 2) == 0xFFFF) break;
      m.r[19] = 2 * (0x147A800 + S16(m.Read(m.r[16] + 6, 2)));
      // If the next record starts at or before the read position, nothing is filled in and reading
      // simply continues from r20.
      if (m.r[19] > m.r[20]) {
        m.r[19] = (m.r[19] - m.r[20]) >> 2;
        for (uint32_t i = 0; i < std::max(m.r[19], 1u); ++i) {
          ModelDeviceWrite(m, port, m.Read(m.r[20], 2));
          ModelDeviceWrite(m, port, m.Read(m.r[20] + 2, 2));
          m.r[20] += 4;
        }
      }
    }
    ClosePacket(m, start);
  }
  m.Finish(flag);
}

// The upper half of each of r17 to r20 is a mask and the lower half the bits to put there:
// 0x1FFF0C0C replaces the low 13 bits with 0x0C0C. A zero register passes its source word through,
// so four zeros send the source data unchanged.
void ModelMaskedListEmit(Model& m, uint32_t flag) {
  uint32_t mask[4], value[4];
  for (uint32_t i = 0; i < 4; ++i) {
    mask[i] = m.r[17 + i] >> 16;
    value[i] = m.r[17 + i] & mask[i];
    m.r[17 + i] = value[i];
  }
  const uint32_t first = m.r[16];
  const uint32_t port = m.r[26] + m.r[28];
  if (m.Read(first, 2) != 0xFFFF) {
    const uint32_t start = OpenPacket(m, 0x800000 | m.Read(first + 4, 2));
    m.r[22] = 0x28F0000 + 2 * m.Read(first + 4, 2);
    for (;;) {
      for (uint32_t i = 0; i < 4; ++i) ModelDeviceWrite(m, port, (m.Read(m.r[22] + 2 * i, 2) & ~mask[i]) | value[i]);
      m.r[22] += 8;
      m.r[16] += 8;
      if (!StoreHolds(first, m.r[16]) || m.Read(m.r[16], 2) == 0xFFFF) break;
      m.r[21] = 2 * (0x1478000 + m.Read(m.r[16] + 4, 2));
      if (m.r[21] > m.r[22]) {
        const uint32_t n = (m.r[21] - m.r[22]) >> 3;
        for (uint32_t k = 0; k < std::max(n, 1u); ++k) {
          for (uint32_t i = 0; i < 4; ++i) ModelDeviceWrite(m, port, m.Read(m.r[22] + 2 * i, 2));
          m.r[22] += 8;
        }
      }
    }
    ClosePacket(m, start);
  }
  m.Finish(flag);
}

// Acts on changes of bit 0x100 between the previous and current flags: a rise sends the masked
// list, a fall sends it unmasked. With no change of its own, the entry at +0x8C is checked for a
// fall before the point list is handled.
void ModelRouteFlagWatch(Model& m, uint32_t flag) {
  const uint32_t r = m.Read(0x501220, 4);
  const uint32_t f = m.r[25];
  const uint32_t cur = m.Read(f + 0x13C, 2), prev = m.Read(f + 0x13E, 2);
  m.r[16] = m.Read(0x503588, 4);
  const auto masked = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    m.r[17] = a;
    m.r[18] = b;
    m.r[19] = c;
    m.r[20] = d;
    ModelMaskedListEmit(m, 0);
  };
  if (cur & ~prev & 0x100) {
    if (m.mem.Get(0x501460) == 2) masked(0x03C003C0, 0, 0x1FFF0C0C, 0);
  } else if (prev & ~cur & 0x100) {
    masked(0, 0, 0, 0);
  } else {
    const uint32_t t = m.Read(f + 0x8C, 4);
    m.r[17] = t;
    const uint32_t tc = m.Read(t + 0x13E, 2) & ~m.Read(t + 0x13C, 2);
    m.r[16] = m.Read(0x503584, 4);
    if (tc & 0x100) {
      masked(0, 0, 0, 0);
    } else {
      m.r[17] = S16(m.Read(0x5014A8, 2)) >> 4;
      m.r[18] = m.Read(r + 6, 2);
      if ((m.Read(0x540058, 4) & 7) == 0) m.r[18] += 1;
      const uint32_t d = m.Read(r + 0x18, 4);
      // The amount is four times larger while bit 0x100 is set: 128 takes off 2 or 8. The result
      // is stored even when the list is not sent.
      m.r[18] -= (cur & 0x100) ? (4 * d) >> 6 : d >> 6;
      m.Write(r + 6, 2, m.r[18]);
      if (m.mem.Get(0x5010A4) == m.mem.Get(0x5010A0)) {
        m.r[17] &= 0x7FFF;
        m.r[18] &= 0x7FFF;
        m.r[16] = m.Read(0x503588, 4);
        ModelPointListEmit(m, 0);
      }
    }
  }
  m.Finish(flag);
}

}  // namespace game::emu_native::testing
