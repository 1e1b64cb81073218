// Host models of the contact pass, written from the descriptions of each routine.
#include <cmath>
#include <cstring>

#include "guest/numeric.h"
#include "native_model.h"

namespace game::emu_native::testing {
namespace {

int32_t S8(uint32_t v) { return int8_t(v); }
// Runs one full exchange and returns the single result as raw bits. r[30] goes along with each
// parameter and result read, so it is cleared once the exchange is over.
uint32_t Cmd1(Model& m, uint32_t c, std::initializer_list<uint32_t> params) {
  m.Begin(c);
  for (uint32_t p : params) m.Param(p);
  const uint32_t r = m.Result();
  m.r[30] = 0;
  return r;
}
void SetBit(Model& m, uint32_t entry, uint32_t bit) {
  m.Write(entry, 4, m.Read(entry, 4) | guest::ShiftLeft32(1, bit & 63));
}
float AddF(float a, float b) { return a + b; }

}  // namespace

// Pushes the pair apart along one contact. With two set it uses the angle at C + 0x4C and the
// depth at 0xA0, stored for a corner of Q inside P; otherwise 0x38 and 0xA4, for a corner of P
// inside Q. P, Q and C come in r[24], r[25] and r[29].
void ModelSeparate(Model& m, bool two, uint32_t flag) {
  const uint32_t P = m.r[24], Q = m.r[25], C = m.r[29];
  const uint32_t A = m.Read(C + (two ? 0x4C : 0x38), 4);
  const uint32_t V = m.Read(C + (two ? 0xA0 : 0xA4), 4);
  m.r[16] = m.mem.Get(0x503691);
  m.r[16] = m.Read(0x156B4 + 4 * m.r[16], 4);
  if (m.mode == 5) m.r[16] = 0x3F800000;
  m.Begin(2);
  m.Param(m.r[16]);
  m.Param(V);
  const uint32_t m1 = m.Result();
  m.Begin(2);
  m.Param(0x3F000000);
  m.Param(m1);
  const uint32_t m2 = m.Result();
  m.Begin(29);
  m.Param(A);
  m.Param(m2);
  const uint32_t X = m.Result();
  m.Begin(30);
  m.Param(A);
  m.Param(m2);
  const uint32_t Z = m.Result();
  m.r[30] = 0;
  // M, the side whose corner was inside, and N move by equal and opposite amounts. Flipping bit 31
  // negates a float exactly.
  const uint32_t M = two ? Q : P, N = two ? P : Q;
  m.Write(M + 0x1C, 4, F(AddF(m.mem.ReadFloat(M + 0x1C), AsF(X ^ 0x80000000))));
  m.Write(M + 0x24, 4, F(AddF(m.mem.ReadFloat(M + 0x24), AsF(Z))));
  m.Write(N + 0x1C, 4, F(AddF(m.mem.ReadFloat(N + 0x1C), AsF(X))));
  m.Write(N + 0x24, 4, F(AddF(m.mem.ReadFloat(N + 0x24), AsF(Z ^ 0x80000000))));
  if (m.mode == 5) m.linked.push_back(two ? std::pair{Q, P} : std::pair{P, Q});
  const uint32_t d = m.Read(C + (two ? 0x50 : 0x3C), 4);
  // The sides get opposite quadrants: d = 1 gives 1 and 3, d = 0 gives 0 and 2. The impact and
  // speed steps branch on Q's value, so this has to run before them.
  m.Write((two ? P : Q) + 0x281, 1, d & 0xFF);
  m.Write((two ? Q : P) + 0x281, 1, (d - 2) & 3);
  m.Finish(flag);
}

void ModelRouteOffset(Model& m, uint32_t flag) {
  const uint32_t O = m.r[29];
  const uint32_t rec = m.Read(0x501448, 4) + 164 * m.Read(O + 0x12C, 2);
  const float rx = m.mem.ReadFloat(rec + 0x54), ox = m.mem.ReadFloat(O + 0x1C);
  const float rz = m.mem.ReadFloat(rec + 0x5C), oz = m.mem.ReadFloat(O + 0x24);
  const float dx = ox - rx, dz = oz - rz;
  const uint32_t a = S16(m.Read(rec + 0x62, 2)) * 4;
  m.Begin(30);
  m.Param(a);
  m.Param(F(dx));
  const float c1 = AsF(m.Result());
  m.Begin(29);
  m.Param(a);
  m.Param(F(dz));
  const float c2 = AsF(m.Result());
  m.r[30] = 0;
  const float w = AsF(Cmd1(m, 2, {0xC2AA0000, F(c1 + c2)}));
  // The unsigned sum wraps instead of overflowing a signed int. The result is held in 0..0x700: w
  // = -170.6 truncates to -170 and gives 854, while w = 900 gives 1924 and is stored as 1792.
  int32_t v = int32_t(uint32_t(guest::TruncateToInt32(w)) + 0x400u);
  if (v < 0) v = 0;
  if (v > 0x700) v = 0x700;
  m.Write(O + 0x142, 2, uint32_t(v) & 0xFFFF);
  m.Finish(flag);
}

void ModelReactionSelect(Model& m, uint32_t flag) {
  const uint32_t P = m.r[24], Q = m.r[25];
  const uint32_t h = S16(m.Read(Q + 0x48, 2));
  const uint32_t qx = m.Read(Q + 0x1C, 4), qz = m.Read(Q + 0x24, 4), px = m.Read(P + 0x1C, 4), pz = m.Read(P + 0x24, 4);
  const uint32_t r = Cmd1(m, 15, {pz, qx, qz, px});
  m.r[19] = S16(r - h);
  m.r[23] = m.Read(0, 4);
  const uint32_t rec = m.Read(0x501448, 4) + 164 * m.Read(Q + 0x12C, 2);
  const int32_t s = int16_t(m.Read(rec + 2, 2));
  if (s != 0) {
    m.r[23] = s < 0 ? 1 : 2;
    const uint32_t saved = m.r[29];
    // ModelRouteOffset takes its object from r[29] and refreshes the +0x142 value compared below,
    // so it runs for both sides first. r[29] must be restored because ModelSpeedExchange later
    // reads the contact record through it.
    m.r[29] = P;
    ModelRouteOffset(m, 0);
    m.r[29] = Q;
    ModelRouteOffset(m, 0);
    m.r[29] = saved;
    // With s < 0, Q at 800 and P at 900, the row is 1 + 2 = 3, so Q reads 0x233974 and P 0x233976.
    // Equal offsets also add 2.
    if (int16_t(m.Read(Q + 0x142, 2)) <= int16_t(m.Read(P + 0x142, 2))) m.r[23] += 2;
  }
  const uint32_t i = m.r[23];
  m.Write(Q + 0x218, 1, m.Read(0x233968 + 4 * i, 2) & 0xFF);
  m.Write(P + 0x218, 1, m.Read(0x233968 + 4 * i + 2, 2) & 0xFF);
  m.Write(Q + 0x211, 1, m.Read(0x23397C + 4 * i, 2) & 0xFF);
  m.Write(P + 0x211, 1, m.Read(0x23397C + 4 * i + 2, 2) & 0xFF);
  m.Finish(flag);
}

namespace {

// Uses the corner code at Q + 0xF1; the 0xFF stored when only P's corner hit selects row 3. Bit 1
// of Q is cleared last, so it ends clear even if the table has just set it.
void FlagBits(Model& m, uint32_t P, uint32_t Q) {
  const uint32_t j = m.Read(Q + 0xF1, 1) & 3;
  SetBit(m, P, m.Read(0x232E50 + 4 * j, 4));
  SetBit(m, Q, m.Read(0x232E60 + 4 * j, 4));
  m.Write(Q, 4, m.Read(Q, 4) & ~2u);
}

// Grades the hit against three thresholds and marks the sides. It leaves the rounded strength in
// r[20] and, for an own Q, the magnitude before the angle is applied in r[22]; ModelSpeedExchange
// reads both.
void Impact(Model& m) {
  const uint32_t P = m.r[24], Q = m.r[25];
  const uint32_t own = m.mem.Get(0x501088);
  m.r[21] = m.Read(Q + 4, 1);
  m.r[21] = m.r[21] == own ? 0 : 1;
  if (m.Read(m.Read(0x501220, 4) + 0x6F, 1) != 0) m.r[21] += 2;
  const uint32_t pa = m.Read(P + 0xA8, 4), pb = m.Read(P + 0xB0, 4), qa = m.Read(Q + 0xA8, 4), qb = m.Read(Q + 0xB0, 4);
  m.r[20] = Cmd1(m, 67, {pa, pb, qa, qb});
  const uint32_t qi = m.Read(Q + 4, 1);
  if (qi == own) {
    const uint32_t r = Cmd1(m, 15, {qb, pa, pb, qa});
    const uint32_t e = S16(m.Read(Q + 0x1C6, 2)) - r;
    m.r[22] = m.r[20] & 0x7FFFFFFF;
    m.r[20] = Cmd1(m, 30, {e, m.r[20]}) & 0x7FFFFFFF;
  }
  m.r[20] = Cmd1(m, 2, {m.Read(0x283B870, 4), m.r[20]});
  m.r[20] = uint32_t(m.Round(AsF(m.r[20])));
  m.Write(P, 4, m.Read(P, 4) & ~0x04000000u);
  // Q's byte is sign-extended here but own is not, so an id of 0x80 or more does not count as own
  // below, although it matched above.
  const bool own_signed = S8(qi) == int32_t(own);
  if (own_signed && !(S8(m.Read(Q + 0x281, 1)) == 3 && m.Read(0x501124, 4) == 0)) return;
  const int32_t v = int32_t(m.r[20]);
  const uint32_t k = m.r[21];
  // Each row has four halfwords, one per value of r[21]: row 2, column 3 is at 0x159B0 + 16 + 6 =
  // 0x159C6.
  const auto row = [&](uint32_t r) { return int32_t(m.Read(0x159B0 + 8 * r + 2 * k, 2)); };
  if (v <= row(1)) {
    if (v < row(0)) return;
    if (S8(m.Read(Q + 0xD8, 1)) == 0 && S8(m.Read(P + 0xD8, 1)) == 0) return;
    if (own_signed && S8(m.mem.Get(0x501830)) == 0) m.mem.Set(0x501830, 0x10);
    FlagBits(m, P, Q);
    return;
  }
  // Written only while zero, so an earlier value is kept. ModelSpeedExchange makes the same test
  // later, so its 8 cannot replace this one.
  if (own_signed && S8(m.mem.Get(0x501830)) == 0) m.mem.Set(0x501830, 0x1E);
  if (v < row(2)) {
    m.r[16] = 0x20;
    m.Write(P + 0x163, 1, 0x20);
    FlagBits(m, P, Q);
    return;
  }
  m.r[16] = 0x20;
  m.Write(P + 0x163, 1, 0x20);
  m.Write(P, 4, m.Read(P, 4) | 0x10);
  if (own_signed) {
    m.r[16] = 0x20;
    m.Write(Q + 0x163, 1, 0x20);
    m.Write(Q, 4, m.Read(Q, 4) | 0x10);
    return;
  }
  if (int16_t(m.Read(Q + 0xD2, 2)) != 0) return;
  std::swap(m.r[25], m.r[29]);
  m.emulated_calls.push_back(m.mem.Get(0x503690) ? 0x166CC : 0x166D8);
  std::swap(m.r[25], m.r[29]);
}

}  // namespace

void ModelImpactEffects(Model& m, uint32_t flag) {
  Impact(m);
  m.Finish(flag);
}

void ModelSpeedExchange(Model& m, uint32_t flag) {
  const uint32_t P = m.r[24], Q = m.r[25], C = m.r[29];
  const uint32_t own = m.mem.Get(0x501088);
  const bool own_q = m.Read(Q + 4, 1) == own;
  bool go = true;
  if (own_q) {
    if (m.Read(0x5014EC, 4) != 0) {
      go = false;
    } else {
      // Closes the gate before the remaining tests, so a refused exchange uses it up too;
      // ModelNativeProcA counts it down by one per call. Writing through mem bypasses
      // Model::Write.
      m.mem.Write(0x5014EC, 4, 1);
      const int32_t w = S8(m.Read(P + 0xD8, 1));
      if (w > 48 || w < -48 || (m.Read(P, 4) & 0xC)) {
        go = false;
      } else {
        m.r[22] = Cmd1(m, 2, {m.Read(0x283B870, 4), m.r[22]});
        m.r[22] = uint32_t(m.Round(AsF(m.r[22])));
        if (int32_t(m.r[22]) >= 25) {
          if ((m.Read(C + 0x34, 4) & 2) && S8(m.Read(Q + 0x9C, 1)) == 0) m.Write(Q + 0x9C, 1, 16);
          m.mem.Write(0x501A04, 2, 1);
          if (S8(m.mem.Get(0x501830)) == 0) m.mem.Set(0x501830, 8);
        }
      }
    }
  }
  if (go) {
    const int32_t d = S8(m.Read(Q + 0x281, 1));
    uint32_t L1, L2;
    // Quadrants 1 and 3 pull the speeds at +0x34 together: s = 8 turns a = 10 and b = 20 into 18
    // and 12. One side gains what the other loses, so the sum holds apart from rounding.
    if (d == 1 || d == 3) {
      const float pa = m.mem.ReadFloat(P + 0xA8), qa = m.mem.ReadFloat(Q + 0xA8);
      const float pb = m.mem.ReadFloat(P + 0xB0), qb = m.mem.ReadFloat(Q + 0xB0);
      L1 = F(pa - qa);
      L2 = F(pb - qb);
      const uint32_t f = int16_t(m.Read(Q + 0xD2, 2)) == 0 ? F(0.8f) : F(0.55f);
      const float a = m.mem.ReadFloat(Q + 0x34), b = m.mem.ReadFloat(P + 0x34);
      const float s = AsF(Cmd1(m, 2, {f, F(b - a)}));
      m.Write(Q + 0x34, 4, F(a + s));
      m.Write(P + 0x34, 4, F(b - s));
    } else {
      L1 = m.Read(0, 4);
      L2 = m.Read(0, 4);
      const uint32_t a = m.Read(Q + 0x34, 4), b = m.Read(P + 0x34, 4);
      m.r[16] = m.Read(Q + 4, 1);
      m.r[17] = own;
      // Smallest r[20] that still changes speed. It drops to 10 when Q is own and P's id has its
      // bit in the mask; the test against 31 keeps that shift defined.
      uint32_t T = 30;
      if (own_q) {
        m.r[16] = m.Read(P + 4, 1);
        if (m.r[16] <= 31) {
          m.r[17] = m.Read(0x540030, 4);
          if ((m.r[17] >> m.r[16]) & 1) T = 10;
        }
      }
      if (m.r[20] >= T) {
        // a and b are still raw bits; comparing them as integers orders non-negative floats by
        // value. The comparison only picks the sign of the step.
        const float s = AsF(Cmd1(m, 2, {m.Read(0x283B86C, 4), a < b ? F(1.0f) : F(-1.0f)}));
        m.Write(Q + 0x34, 4, F(AsF(a) + s));
        m.Write(P + 0x34, 4, F(AsF(b) - s));
      }
    }
    m.Write(Q + 0x21C, 4, L1);
    m.Write(Q + 0x220, 4, L2);
    m.Write(P + 0x21C, 4, L1 ^ 0x80000000);
    m.Write(P + 0x220, 4, L2 ^ 0x80000000);
    const uint32_t ph = m.Read(P + 0x58, 2);
    m.Write(P + 0x21A, 2, ph);
    m.Write(Q + 0x216, 2, ph);
    const uint32_t qh = m.Read(Q + 0x58, 2);
    m.Write(P + 0x216, 2, qh);
    m.Write(Q + 0x21A, 2, qh);
  }
  m.Finish(flag);
}

// which = 1 or 2 names the contact; 0 means both corners hit and the choice is made here. The
// closing calls depend on their order: ModelSeparate writes the quadrants, then the impact step
// leaves r[20] and r[22] for the speed step. Flag 0 keeps nested calls out of the return count.
void ModelResolve(Model& m, int which, uint32_t flag) {
  bool two = which == 2;
  if (which == 0) {
    const uint32_t P = m.r[24], Q = m.r[25], C = m.r[29];
    const float qx = m.mem.ReadFloat(Q + 0x298), px = m.mem.ReadFloat(P + 0x298);
    const float qz = m.mem.ReadFloat(Q + 0x29C), pz = m.mem.ReadFloat(P + 0x29C);
    const uint32_t dx = F(qx - px), dz = F(qz - pz);
    // +0x298 and +0x29C hold each side's movement since ModelNativeProcA last stored its position,
    // so dx and dz are relative movement.
    const int32_t R = int32_t(Cmd1(m, 67, {0, 0, dx, dz}));
    const uint32_t a = m.Read(C + 0xA4, 4) & 0x7FFFFFFF, b = m.Read(C + 0xA0, 4) & 0x7FFFFFFF;
    bool decided = false;
    if (a > b) {
      // If the deeper contact exceeds R, the shallower one is used; otherwise the angles below
      // decide. Integer comparison works because non-negative floats sort like their bits.
      if (int32_t(a) > R) two = true, decided = true;
    } else if (int32_t(b) > R) {
      two = false, decided = true;
    }
    if (!decided) {
      const uint32_t D = Cmd1(m, 10, {dx, dz});
      uint32_t t = m.Read(0x233958 + 4 * m.Read(C + 0x54, 4), 4);
      m.r[18] = m.Read(Q + t, 4);
      m.r[19] = m.Read(Q + t + 8, 4);
      t = m.Read(0x233958 + 4 * m.Read(C + 0x48, 4), 4);
      m.r[20] = m.Read(P + t, 4);
      m.r[21] = m.Read(P + t + 8, 4);
      m.r[22] = Cmd1(m, 15, {m.r[21], m.r[18], m.r[19], m.r[20]});
      const uint32_t u = m.Read(C + 0x38, 4) - m.r[22];
      const uint32_t v = (D - 0x4000) - m.r[22];
      // Bit 15 is the sign of a 16-bit angle, so the second contact wins when u and v have
      // opposite signs: 0x1000 and 0x9000 give true.
      two = ((u ^ v) >> 15) & 1;
    }
  }
  ModelSeparate(m, two, 0);
  ModelReactionSelect(m, 0);
  ModelImpactEffects(m, 0);
  ModelSpeedExchange(m, 0);
  m.Finish(flag);
}

namespace {

// Finds the first corner of tested that lies inside outline, shown by the sign bit of the result.
// On a hit r[23] is 4 minus the corner's index, so the third corner leaves 2, and r[18] and r[19]
// hold its x and z. Four misses leave r[23] at 0.
bool CornerHit(Model& m, uint32_t outline, uint32_t tested) {
  m.Begin(49);
  for (uint32_t corner : {0u, 1u, 3u, 2u}) {
    for (uint32_t j = 0; j < 3; ++j) m.Param(m.Read(outline + 0xF8 + 12 * corner + 4 * j, 4));
  }
  m.r[30] = 0;
  m.r[23] = 4;
  uint32_t cursor = tested + 0xF8;
  while (true) {
    m.r[18] = m.Read(cursor, 4);
    m.r[19] = m.Read(cursor + 8, 4);
    const uint32_t r = Cmd1(m, 50, {m.r[18], 0, m.r[19]});
    if (r >> 31) return true;
    cursor += 12;
    const uint32_t k = m.r[23]--;
    if (k < 2) return false;
  }
}

// Measures from the corner CornerHit left in r[18] and r[19], so nothing may change those
// registers in between. Returns float bits.
uint32_t DepthOf(Model& m, uint32_t other, uint32_t code, uint32_t ang) {
  const uint32_t off = m.Read(0x233958 + 4 * code, 4);
  m.r[20] = m.Read(other + off, 4);
  m.r[21] = m.Read(other + off + 8, 4);
  const float dx = AsF(m.r[18]) - AsF(m.r[20]), dz = AsF(m.r[19]) - AsF(m.r[21]);
  m.Begin(29);
  m.Param(ang);
  m.Param(F(dx));
  const float r1 = AsF(m.Result());
  m.Begin(30);
  m.Param(ang);
  m.Param(F(dz));
  const float r2 = AsF(m.Result());
  m.r[30] = 0;
  return F(r1 - r2);
}

}  // namespace

// Tests the corners both ways and records the outcome in C + 0x34: 1 for P's corner in Q, 2 for
// Q's corner in P, 3 for both. r[19] returns the cost that ModelContactScan charges.
void ModelContactPairCheck(Model& m, uint32_t flag) {
  const uint32_t P = m.r[24], Q = m.r[25], C = m.r[29];
  m.Write(C + 0x34, 4, 0);
  ModelSlotCornerPointsUpdate(m, P);
  ModelSlotCornerPointsUpdate(m, Q);
  if (CornerHit(m, Q, P)) {
    const uint32_t ci = m.Read(0x233944 + 4 * m.r[23], 4);
    m.Write(C + 0x48, 4, ci);
    m.Write(Q + 0xF1, 1, 0xFF);
    m.Write(C + 0x34, 4, 1);
    // A heading difference of 0x4000 gives quad = 1; with ci = 2, e is (2 + 1 - 2) & 3 = 1 and ang
    // is 0x8000 plus Q's heading. Negative differences leave high bits that & 3 drops.
    const uint32_t quad = (S16(m.Read(P + 0x58, 2)) - S16(m.Read(Q + 0x58, 2))) >> 14;
    m.Write(C + 0x44, 4, quad);
    const uint32_t e = (ci + quad - 2) & 3;
    m.Write(C + 0x3C, 4, e);
    const uint32_t ang = (((e + 1) * 0x4000) & 0xFFFF) + S16(m.Read(Q + 0x58, 2));
    m.Write(C + 0x38, 4, ang);
    m.Write(C + 0xA4, 4, DepthOf(m, Q, m.Read(C + 0x3C, 4), ang));
  }
  if (CornerHit(m, P, Q)) {
    if (m.Read(Q + 4, 1) == m.mem.Get(0x501088) && m.Read(Q + 0xD2, 2) == 0) {
      m.mem.Write(0x501A02, 2, m.Read(0x233990 + 4 * m.r[23], 4) & 0xFFFF);
    }
    m.Write(C + 0x58, 4, m.r[23]);
    const uint32_t ci = m.Read(0x233944 + 4 * m.r[23], 4);
    m.Write(Q + 0xF1, 1, ci & 0xFF);
    m.Write(C + 0x54, 4, ci);
    uint32_t quad;
    if (m.Read(C + 0x34, 4) == 1) {
      m.Write(C + 0x34, 4, 3);
      // Agrees with the other branch modulo 4, because -x - 1 equals ~x: for hp - hq = 0x4000 this
      // gives 3 - 1 = 2, and the other branch also ends in 2.
      quad = 3 - m.Read(C + 0x44, 4);
    } else {
      m.Write(C + 0x34, 4, 2);
      const uint32_t hq = S16(m.Read(Q + 0x58, 2)), hp = S16(m.Read(P + 0x58, 2));
      quad = (hq - hp - 1) >> 14;
    }
    const uint32_t e = (m.Read(C + 0x54, 4) + quad - 2) & 3;
    m.Write(C + 0x50, 4, e);
    const uint32_t ang = (((e + 1) * 0x4000) & 0xFFFF) + S16(m.Read(P + 0x58, 2));
    m.Write(C + 0x4C, 4, ang);
    m.Write(C + 0xA0, 4, DepthOf(m, P, m.Read(C + 0x50, 4), ang));
  }
  const uint32_t s = m.Read(C + 0x34, 4);
  uint32_t cost = 150;
  if (s == 3) {
    ModelResolve(m, 0, 0);
    cost = 300;
  } else if (s == 1 || s == 2) {
    const uint32_t dd = S16(S16(m.Read(P + 0x58, 2)) - S16(m.Read(Q + 0x58, 2)));
    m.r[16] = 0x40;
    m.r[17] = 0x80;
    m.r[16] = dd + 0x40;
    // One unsigned compare covers both ends: dd from -0x40 to 0x40 is left unresolved, while 0x41
    // gives 0x81 and -0x41 wraps to a huge value.
    if (dd + 0x40 > 0x80) {
      ModelResolve(m, s == 2 ? 2 : 1, 0);
      cost = 300;
    }
  }
  // Set last because ModelReactionSelect uses r[19] for an angle.
  m.r[19] = cost;
  m.Finish(flag);
}

// Tests listed entries, in an order taken from a table, against their neighbours. The list and the
// +0x25E counts must be ready and n nonzero, since the body runs before the count is tested.
void ModelContactScan(Model& m, int32_t budget) {
  const uint32_t C = m.r[29];
  uint32_t tp = 0x149CC + 16 * m.mem.Get(0x503692);
  const uint32_t own = m.mem.Get(0x501088);
  const uint32_t n = m.Read(C + 0xAC, 4);
  uint32_t outer = n;
  do {
    const int32_t b = S8(m.Read(tp, 1));
    ++tp;
    m.r[25] = m.Read(C + 0xB4, 4);
    const uint32_t i = m.r[25] + uint32_t(b);
    m.r[25] = m.Read(C + 0x5C + 4 * i, 4);
    const uint32_t Q = m.r[25];
    const uint32_t v = m.Read(Q + 0x25E, 2);
    if (v != 0) {
      m.Cmd(64, {m.Read(Q + 0x1C, 4), m.Read(Q + 0x24, 4), 0x40A54413});
      m.r[24] = Q;
      budget -= 5;
      uint32_t inner = v;
      do {
        // Checked only before a candidate, so the last one may overrun. From 1000, three resolved
        // pairs take 5 + 3 * 310 = 935, and a fourth still starts with 65 left.
        if (budget <= 0) return;
        m.r[24] = m.Read(m.r[24] + 0x8C, 4);
        const uint32_t P = m.r[24];
        bool pass = !(m.mode == 5 && (SlotPairUsableHost(Q, P) & 0xFF) == 0);
        if (pass) {
          const uint32_t r = Cmd1(m, 65, {m.Read(P + 0x1C, 4), m.Read(P + 0x24, 4)});
          pass = (r >> 31) != 0;
        }
        if (pass) {
          const float dy = m.mem.ReadFloat(Q + 0x5C) - m.mem.ReadFloat(P + 0x5C);
          // Clearing bit 31 gives the absolute value; 0x3FD9999A is 1.7f.
          pass = (F(dy) & 0x7FFFFFFF) <= 0x3FD9999A;
        }
        if (pass) {
          // The impact and speed steps look for the own entry only in r[25], so it is moved there.
          // Swapping back keeps the walk through r[24] intact.
          if (m.Read(P + 4, 1) == own) {
            std::swap(m.r[24], m.r[25]);
            ModelContactPairCheck(m, 0);
            std::swap(m.r[24], m.r[25]);
          } else {
            ModelContactPairCheck(m, 0);
          }
          budget -= int32_t(m.r[19]);
        }
        budget -= 10;
      } while (inner-- > 1);
    }
  } while (outer-- > 1);
}

// Resets the entries, rebuilds the ordered list with movements and neighbour counts, then scans
// it. With a nonzero word at 0x501A8C, nothing after the reset runs.
void ModelNativeProcA(Model& m, uint32_t flag) {
  const uint32_t v = m.Read(0x5014EC, 4);
  if (v) m.mem.Write(0x5014EC, 4, v - 1);
  const int32_t budget = m.mem.Get(0x540027) > 1 ? 5000 : 1000;
  m.Write(m.Read(0x501220, 4) + 0x281, 1, 0xFF);
  uint32_t e = m.Read(0x501224, 4);
  uint32_t count = m.Read(0x501084, 4);
  const uint32_t stride = m.Read(e + 8, 4);
  do {
    // Clears 0x800 among other bits, so ModelSlotCornerPointsUpdate computes new corners for the
    // entry in this pass.
    m.Write(e, 4, m.Read(e, 4) & 0xFBFFF7E3);
    m.Write(e + 0x2A8, 1, 0x7F);
    m.Write(e + 0x281, 1, 0xFF);
    e += stride;
  } while (count-- > 1);
  if (m.Read(0x501A8C, 4) == 0) {
    const uint32_t C = m.r[29];
    uint32_t E = m.Read(0x501220, 4);
    uint32_t links = m.Read(C + 0xB4, 4);
    do E = m.Read(E + 0x90, 4);
    while (links-- > 1);
    const uint32_t d = m.Read(0x501434, 4);
    const uint32_t h0 = m.Read(m.Read(0x501220, 4) + 0x12C, 2);
    uint32_t ref = h0 + d / 2;
    // Division by zero is counted as a trap and ref stays unreduced.
    if (d == 0) {
      ++m.traps;
    } else {
      ref %= d;
    }
    const uint32_t n = m.Read(C + 0xAC, 4);
    if (n != 0) {
      uint32_t idx = m.Read(C + 0xB0, 4);
      uint32_t cursor = C + 0x5C;
      uint32_t k = n;
      do {
        const uint32_t x = m.Read(E + 0x1C, 4);
        m.Write(E + 0x298, 4, F(AsF(x) - m.mem.ReadFloat(E + 0x290)));
        m.Write(E + 0x290, 4, x);
        const uint32_t z = m.Read(E + 0x24, 4);
        m.Write(E + 0x29C, 4, F(AsF(z) - m.mem.ReadFloat(E + 0x294)));
        m.Write(E + 0x294, 4, z);
        m.Write(E + 0x2A8, 1, idx & 0xFF);
        ++idx;
        const uint32_t p = m.Read(E + 0x12C, 2);
        // Unwraps positions on a loop of length d: with d = 100 and h0 = 90, ref is 40, so p = 5
        // becomes 105 and ranks after 95.
        m.Write(E + 0x25C, 2, (int32_t(p) < int32_t(ref) ? p + d : p) & 0xFFFF);
        m.Write(cursor, 4, E);
        cursor += 4;
        E = m.Read(E + 0x8C, 4);
      } while (k-- > 1);
      const uint32_t L = m.Read(C + 0x58 + 4 * n, 4);
      uint32_t cur = m.Read(L + 0x25C, 2), prev = cur - 1, run = 0, base = 0;
      uint32_t walk = 2 * n;
      E = L;
      do {
        const uint32_t p = m.Read(E + 0x25C, 2);
        if (p != cur) {
          base = p == prev ? run : 0;
          run = 0;
          prev = p - 1;
          cur = p;
        }
        // Counts the entries just walked that share this position or lie exactly one above it:
        // positions 7, 7, 6, 4 give 0, 1, 2, 0. ModelContactScan tests that many candidates.
        m.Write(E + 0x25E, 2, (run + base) & 0xFFFF);
        ++run;
        // The walk may take 2n steps, so an entry can be written twice and the later count stands.
        // One run of n entries ends it early.
        if (run == n) break;
        E = m.Read(E + 0x90, 4);
      } while (walk-- > 1);
      ModelContactScan(m, budget);
    }
  }
  m.Finish(flag);
}

}  // namespace game::emu_native::testing
