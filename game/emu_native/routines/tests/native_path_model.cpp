// Host models of the path routines: node checks, lateral target choice and lateral move.
#include <algorithm>
#include <cmath>

#include "guest/numeric.h"

#include "native_model.h"

namespace game::emu_native::testing {

namespace {

// Works modulo 0x10000 and is true when r lies 0x4000 or more, either way, from four times the
// node's signed direction. A difference of 0x3FFF gives 0x7FFF and is false, 0x4000 gives 0x8000
// and is true, and 0xC000 carries out of bit 15 and is false again.
bool NodePassed(uint32_t r, uint32_t dir16) { return ((r - 4 * S16(dir16) + 0x4000) & 0x8000) != 0; }

}  // namespace

// Tests the node at the entry's byte offset and moves on by at most one 28-byte node per call. r16
// is left on the node that was tested, even when the offset moves on, and ModelPathFollowStep
// builds on that.
void ModelNodeAdvanceCheck(Model& m, uint32_t flag) {
  const uint32_t f = m.r[29];
  const uint32_t a = m.Read(f + 0x134, 4);
  const uint32_t o = m.Read(f + 0x138, 2);
  const uint32_t c = a + o;
  m.r[16] = c;
  m.Begin(15);
  m.Param(m.Read(c + 8, 4));
  m.Param(m.Read(f + 0x1C, 4));
  m.Param(m.Read(f + 0x24, 4));
  m.Param(m.Read(c + 0, 4));
  const uint32_t r = m.Result();
  m.r[30] = 0;
  if (NodePassed(r, m.Read(c + 0x12, 2))) {
    const uint32_t n = m.Read(f + 0x138, 2) + 28;
    m.Write(f + 0x138, 2, n);
    const uint32_t len = 28 * m.Read(f + 0x130, 2);
    // The offset wraps to the start of a closed list: with 10 nodes, 252 + 28 = 280 becomes 0. The
    // unwrapped value is stored first, and both stores stay because write lists are compared as
    // well as final memory.
    if (n >= len) m.Write(f + 0x138, 2, n - len);
  }
  m.Write(f + 0x30, 4, m.Read(c + 0x1A, 2));
  m.Finish(flag);
}

// Mirror of the advance check: it tests the node before the current one, and entry and node trade
// places in the parameter list. The value for +0x30 still comes from the current node, and r16 is
// not set here.
void ModelNodeRetreatCheck(Model& m, uint32_t flag) {
  const uint32_t f = m.r[29];
  const uint32_t a = m.Read(f + 0x134, 4);
  const int32_t o = int16_t(m.Read(f + 0x138, 2));
  const uint32_t c = a + uint32_t(o);
  const uint32_t po = o >= 28 ? uint32_t(o - 28) : 28 * m.Read(f + 0x130, 2);
  const uint32_t p = a + po;
  m.Begin(15);
  m.Param(m.Read(f + 0x24, 4));
  m.Param(m.Read(p + 0, 4));
  m.Param(m.Read(p + 8, 4));
  m.Param(m.Read(f + 0x1C, 4));
  const uint32_t r = m.Result();
  m.r[30] = 0;
  if (NodePassed(r, m.Read(p + 0x12, 2))) m.Write(f + 0x138, 2, po);
  m.Write(f + 0x30, 4, m.Read(c + 0x1A, 2));
  m.Finish(flag);
}

namespace {

// Returns the raw float bits as a signed integer. Non-negative floats sort like their bit
// patterns, so callers compare against 0x40C00000 (6.0), 0x41200000 (10.0) and 0x41A00000 (20.0)
// without converting.
int32_t ModelDistance(Model& m, uint32_t f, uint32_t x) {
  m.Begin(67);
  m.Param(m.Read(f + 0x1C, 4));
  m.Param(m.Read(f + 0x24, 4));
  m.Param(m.Read(x + 0x1C, 4));
  m.Param(m.Read(x + 0x24, 4));
  const int32_t d = int32_t(m.Result());
  m.r[30] = 0;
  return d;
}

// Sets the lateral target, held to 0..0x700, and reloads the count at +0x146 that
// ModelPathFollowStep runs down while it steers toward that target.
void ModelStoreTarget(Model& m, uint32_t f, int32_t t) {
  t = t < 0 ? 0 : t > 0x700 ? 0x700 : t;
  m.r[30] = 0;
  m.Write(f + 0x144, 2, uint32_t(t));
  m.Write(f + 0x146, 2, 224);
}

// Picks a target 0x200 beside the other entry, but leaves everything alone when the two are more
// than 0x200 apart. Position 0x300 gives 0x500, while 0x400 is past 0x380 and gives 0x180. The
// other entry is remembered at +0x248 for ModelClose.
void ModelSide(Model& m, uint32_t f, uint32_t o) {
  const int32_t d = int32_t(m.Read(o + 0x142, 2) - m.Read(f + 0x142, 2));
  if (d < -0x200 || d > 0x200) return;
  const int32_t v = int32_t(m.Read(o + 0x142, 2));
  ModelStoreTarget(m, f, v > 0x380 ? 0x180 : v + 0x200);
  m.Write(f + 0x248, 4, o);
}

// The remembered entry is kept while it is nearer than 6.0, even if ModelSide then declines to
// store a target. At 6.0 or more it is forgotten and the entry at +0x8C is tried, with a limit of
// 20.0.
void ModelClose(Model& m, uint32_t f) {
  const uint32_t u = m.Read(f + 0x248, 4);
  if (u != 0) {
    if (ModelDistance(m, f, u) < 0x40C00000) return ModelSide(m, f, u);
    m.Write(f + 0x248, 4, 0);
  }
  const uint32_t t = m.Read(f + 0x8C, 4);
  if (ModelDistance(m, f, t) >= 0x41A00000) return;
  ModelSide(m, f, t);
}

// A ladder of early exits, so the order of the tests is the priority. r16 must point at a path
// node and r25 at the entry to compare with.
void ModelChoose(Model& m, uint32_t f) {
  const uint32_t r = m.r[25];
  if (m.Read(r + 4, 1) == m.Read(f + 4, 1)) return;
  if (m.Read(f + 0x18, 4) <= 100) return;
  // The node's own lateral value is the default that later branches may replace. The count is read
  // unsigned here, so one that has run below zero looks larger than 224 and skips this refresh.
  if (m.Read(f + 0x146, 2) <= 224) m.Write(f + 0x144, 2, m.Read(m.r[16] + 0x18, 2));
  if (m.Read(0x5014E0, 1) > 16) return;
  const uint32_t fl = m.Read(f, 4);
  if (!(fl & 0x100)) return;
  if (m.Read(f + 0x23A, 1) == 0) {
    const int32_t k = int16_t(m.Read(f + 0x14A, 2));
    if (k == 0) return;
    const int32_t a = int16_t(m.Read(r + 0x142, 2)), b = int16_t(m.Read(f + 0x142, 2));
    // With k = 1, a = 0x200 and b = 0x300 the target is 0x400; with a = 0x300 and b = 0x200 it is
    // 0x200.
    return ModelStoreTarget(m, f, a < b ? a + 256 * k + 256 : a - 256 * k);
  }
  if (fl & 0x80) {
    if (int32_t(m.Read(r + 0x18, 4)) >= int32_t(m.Read(f + 0x18, 4))) {
      m.Write(f + 0x144, 2, m.Read(f + 0x142, 2));
      m.Write(f + 0x146, 2, 224);
      return;
    }
    return ModelClose(m, f);
  }
  if (fl & 0x40) {
    const int32_t g = int32_t(m.Read(r + 0x142, 2));
    const uint32_t j = (uint32_t(g) >> 8) & 63;
    // Shifting a 32-bit value by 32 or more is undefined in C++, so those positions give an empty
    // bit.
    const uint32_t bit = j < 32 ? 1u << j : 0;
    if (m.Read(0x14274, 4) & bit) return ModelStoreTarget(m, f, g > 0x380 ? 0x180 : g + 0x200);
    const int32_t b = int16_t(m.Read(f + 0x142, 2));
    return ModelStoreTarget(m, f, g > b ? b - 0x200 : g + 0x200);
  }
  const uint32_t t = m.Read(f + 0x8C, 4);
  if (int32_t(m.Read(t + 0x18, 4)) >= int32_t(m.Read(f + 0x18, 4))) {
    if (ModelDistance(m, f, t) > 0x41200000) return;
    m.Write(f + 0x144, 2, m.Read(t + 0x142, 2));
    m.Write(f + 0x146, 2, 224);
    return;
  }
  ModelClose(m, f);
}

}  // namespace

void ModelLateralTargetChoice(Model& m, uint32_t flag) {
  ModelChoose(m, m.r[29]);
  m.Finish(flag);
}

// Moves the lateral position toward its target, then takes a point between two neighbouring
// columns of the 164-byte record: a 4-byte head with signed column limits, then eight columns of
// 20 bytes.
void ModelLateralMoveStep(Model& m, uint32_t flag) {
  const uint32_t f = m.r[29];
  const uint32_t x = m.Read(0x501448, 4) + 164 * m.Read(f + 0x12C, 2);
  const int32_t lo = int8_t(m.Read(x, 1)), hi = int8_t(m.Read(x + 1, 1));
  const int32_t diff = int16_t(m.Read(f + 0x144, 2)) - int16_t(m.Read(f + 0x142, 2));
  int32_t v = int16_t(m.Read(f + 0x148, 2)), step;
  if (diff <= -16) {
    // Speed changes by one unit per call up to 16 either way, so a reversal first has to work off
    // the old speed. Within 15 units of the target the speed is dropped and the step lands exactly
    // on it.
    if (v > -16) v -= 1;
    step = v;
  } else if (diff >= 16) {
    if (v < 16) v += 1;
    step = v;
  } else {
    v = 0;
    step = diff;
  }
  m.Write(f + 0x148, 2, uint32_t(v));
  if (int16_t(m.Read(f + 0x146, 2)) > 224) step = step >> 1;
  int32_t p = int16_t(m.Read(f + 0x142, 2)) + step;
  p = std::clamp(p, 0, 0x700);
  m.Write(f + 0x142, 2, uint32_t(p));
  const uint32_t w = m.Read(0x283DE60 + 4 * uint32_t(p & 0xFF), 4);
  const auto lim = [&](int32_t c) { return c < lo ? lo : (c > hi ? hi : c); };
  // The high part of the position picks the column and its low byte the weight. At 0x700 the next
  // column would be 8, so both indexes are held within the record's limits.
  const uint32_t ca = x + 4 + 20 * uint32_t(lim((p >> 8) + 1));
  const uint32_t cb = x + 4 + 20 * uint32_t(lim(p >> 8));
  const uint32_t regs[3] = {17, 18, 21}, offs[3] = {0, 8, 4};
  for (int i = 0; i < 3; ++i) {
    m.Cmd(36, {m.Read(ca + offs[i], 4)});
    m.Cmd(39, {m.Read(cb + offs[i], 4)});
    m.Cmd(40, {w});
    m.Cmd(38, {m.Read(cb + offs[i], 4)});
    m.Begin(37);
    m.r[regs[i]] = m.Result();
    m.r[30] = 0;
  }
  m.r[19] = S16(m.Read(ca + 0x0C, 2));
  m.r[20] = S16(m.Read(ca + 0x10, 2));
  m.r[22] = 4 * S16(m.Read(ca + 0x0E, 2));
  m.Finish(flag);
}

// One full step along the path: node check, target point, blend value, step count, heading,
// attitude, height, then movement. The position is written last, so everything before it works
// from the old one.
void ModelPathFollowStep(Model& m, uint32_t flag) {
  const uint32_t f = m.r[29];
  ModelNodeAdvanceCheck(m, 0);
  m.r[16] += 28;
  const uint32_t n_ = m.r[16];
  m.r[25] = m.Read(0x501220, 4);
  const uint32_t r = m.r[25];
  auto& wr = m.wram;
  bool lane = false;
  if (!(m.Read(r, 4) & 0x10000000) && int8_t(m.Read(f + 0x211, 1)) <= 0 && !(m.Read(f + 0x13C, 2) & 0x400)) {
    ModelLateralTargetChoice(m, 0);
    const int32_t k = int16_t(m.Read(f + 0x146, 2));
    // The count is stored before the test and k keeps the old value: 1 stores 0 and still moves, 0
    // stores 0xFFFF and falls back to the node.
    m.Write(f + 0x146, 2, uint32_t(k - 1));
    if (k > 0) {
      ModelLateralMoveStep(m, 0);
      wr[0x14E0] = uint8_t(wr[0x14E0] + 1);
      lane = true;
    }
  }
  if (!lane) {
    m.r[17] = m.Read(n_, 4);
    m.r[18] = m.Read(n_ + 8, 4);
    m.r[19] = S16(m.Read(n_ + 0x10, 2));
    m.r[20] = S16(m.Read(n_ + 0x14, 2));
    m.r[21] = m.Read(n_ + 4, 4);
    m.r[22] = 4 * S16(m.Read(n_ + 0x12, 2));
    // Following the node also resets the lateral state, so a later lateral move starts from the
    // node's position at zero speed.
    m.Write(f + 0x142, 2, m.Read(n_ + 0x18, 2));
    m.Write(f + 0x148, 2, 0);
  }
  // Blend source.
  uint32_t v = 0;
  const auto table = [&](int32_t l) {
    l = std::clamp(l, -63, 63);
    return m.Read(0x283BC50 + (m.Read(0x283BE50, 4) >> 1) + 4 * uint32_t(l), 4);
  };
  if (wr[0x40027] <= 1) {
    const float a = m.mem.ReadFloat(f + 0x244), b = m.mem.ReadFloat(f + 0x240);
    float d = b - a;
    // Once the value has reached its goal, a new goal is chosen and v stays 0 for this call.
    // Otherwise the value moves by at most k, and a NaN difference counts as the lower limit.
    if (F(d) == 0) {
      int32_t l = int16_t(m.Read(r + 0x60, 2)) - int16_t(m.Read(f + 0x60, 2));
      const uint32_t row = 0x231FE4 + 2 * uint32_t(wr[0x14F7]);
      const int32_t lo = int8_t(m.Read(row, 1)), hi = int8_t(m.Read(row + 1, 1));
      if (l < lo) l = lo;
      else if (l > hi) l = hi;
      l += int8_t(m.Read(0x231FB2 + uint32_t(int32_t(m.Read(f + 0x6C, 1)) - int32_t(m.Read(r + 0x6C, 1))), 1));
      m.Write(f + 0x240, 4, table(l));
    } else {
      const float k = m.mem.ReadFloat(0x283BC40);
      if (std::isnan(d) || d < -std::fabs(k)) d = -std::fabs(k);
      else if (d > k) d = k;
      m.Write(f + 0x244, 4, F(a + d));
      v = F(a + d);
    }
  } else if (wr[0x40028] == wr[0x40002]) {
    m.Write(f + 0x13A, 2, m.Read(f + 0x138, 2));
  } else {
    int32_t q = (int16_t(m.Read(f + 0x13A, 2)) - int16_t(m.Read(f + 0x138, 2))) / 28;
    const int32_t cnt = int32_t(m.Read(f + 0x130, 2));
    // Takes the shorter way round the closed list: with 100 nodes, a lead of 90 becomes -10 and
    // -90 becomes 10.
    if (q > cnt / 2) q -= cnt;
    else if (q <= ((-cnt) >> 1)) q += cnt;
    m.Begin(2);
    m.Param(0x42000000);
    m.Param(table(16 * q));
    v = m.Result();
    m.r[30] = 0;
  }
  m.Cmd(36, {m.Read(n_ + 0x0C, 4)});
  m.Cmd(40, {m.Read(f + 0x23C, 4)});
  m.Cmd(38, {v});
  m.Begin(37);
  m.Write(f + 0x44, 4, m.Result());
  m.r[30] = 0;
  // Step count.
  int32_t n = 32767;
  float s = 32767.0f;
  if (m.Read(f + 0x34, 4) != 0) {
    m.Begin(67);
    m.Param(m.Read(f + 0x1C, 4));
    m.Param(m.Read(f + 0x24, 4));
    m.Param(m.r[17]);
    m.Param(m.r[18]);
    const uint32_t x = m.Result();
    m.r[30] = 0;
    m.Begin(3);
    m.Param(x);
    m.Param(m.Read(f + 0x34, 4));
    s = AsF(m.Result());
    m.r[30] = 0;
    n = guest::TruncateToInt32(double(s));
    // The floor of 4 applies to both forms: 4.7 truncates to 4, so s becomes 4.0 too. A zero at
    // +0x34 skips the division and keeps 32767.
    if (n <= 4) {
      n = 4;
      s = 4.0f;
    }
  }
  m.Begin(65);
  m.Param(m.Read(f + 0x1C, 4));
  m.Param(m.Read(f + 0x24, 4));
  const uint32_t y = m.Result();
  m.r[30] = 0;
  if (y >> 31) {
    const int32_t d = int16_t(m.Read(r + 0x48, 2) - m.Read(f + 0x48, 2));
    const bool in = (m.Read(f, 4) & 0x20) ? (d >= -0x1800 && d <= 0) : (d >= 0 && d <= 0x1800);
    if (in) m.Write(f + 0x48, 2, m.Read(f + 0x48, 2) + uint32_t(d >> 2));
  }
  bool turn = true;
  // Setting n to 16 also changes the attitude divisions below, while the height still uses s.
  if (m.Read(f + 0x1BC, 2) & 0x21) n = 16;
  else if (m.Read(f + 0x211, 1) != 0) turn = false;
  if (turn) {
    m.Begin(15);
    m.Param(m.r[18]);
    m.Param(m.Read(f + 0x1C, 4));
    m.Param(m.Read(f + 0x24, 4));
    m.Param(m.r[17]);
    const uint32_t a = m.Result();
    m.r[30] = 0;
    const int32_t d = int16_t(a - m.Read(f + 0x48, 2));
    m.Write(f + 0x48, 2, m.Read(f + 0x48, 2) + uint32_t(d / n));
  }
  // Smoothing.
  const int32_t sh = int32_t(0x14E - m.Read(f + 0x18, 4)) >> 6;
  const int32_t in16 = int16_t(m.Read(n_ + 0x16, 2));
  // A shift count outside 0..31 leaves just the sign. At +0x18 = 14 the shift is 5, at 334 it is
  // 0, and at 335 it is negative, giving 0 or -1.
  const int32_t t = uint32_t(sh) >= 32 ? (in16 < 0 ? -1 : 0) : in16 >> sh;
  const int32_t sm = int16_t(m.Read(f + 0x18E, 2));
  m.Write(f + 0x18E, 2, uint32_t(sm + (int16_t(t - sm) >> 3)));
  m.Write(f + 0x2A, 2, m.Read(f + 0x48, 2) - m.Read(f + 0x18E, 2));
  // Attitude blends.
  m.r[22] = uint32_t(int32_t(int16_t(m.r[22] - m.Read(f + 0x272, 2))) / n);
  m.Write(f + 0x272, 2, m.Read(f + 0x272, 2) + m.r[22]);
  m.r[19] = uint32_t(int32_t(m.r[19] - S16(m.Read(f + 0x28, 2))) / n);
  m.Write(f + 0x28, 2, m.Read(f + 0x28, 2) + m.r[19]);
  m.r[20] = uint32_t(int32_t(m.r[20] - S16(m.Read(f + 0x2C, 2))) / n);
  m.Write(f + 0x2C, 2, m.Read(f + 0x2C, 2) + m.r[20]);
  // Height.
  m.Cmd(36, {m.r[21]});
  m.Cmd(39, {m.Read(f + 0x20, 4)});
  m.Cmd(41, {F(s)});
  m.Cmd(38, {m.Read(f + 0x20, 4)});
  m.Begin(37);
  m.Write(f + 0x20, 4, m.Result());
  m.r[30] = 0;
  // Movement.
  m.Begin(71);
  // Widened before negating, so -32768 becomes 32768 without overflow.
  m.Param(uint32_t(-int32_t(int16_t(m.Read(f + 0x48, 2)))));
  m.Param(m.Read(f + 0x34, 4));
  m.Param(m.Read(f + 0x1C, 4));
  m.Param(m.Read(f + 0x24, 4));
  uint32_t out[4];
  for (uint32_t& o : out) o = m.Result();
  m.r[30] = 0;
  m.Write(f + 0xA8, 4, out[0]);
  m.Write(f + 0xB0, 4, out[1]);
  m.Write(f + 0x1C, 4, out[2]);
  m.Write(f + 0x24, 4, out[3]);
  m.Finish(flag);
}

}  // namespace game::emu_native::testing
