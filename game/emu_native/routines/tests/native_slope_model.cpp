// Host models of the slope and limit routine, the scale factors and the counter re-arms.
#include <cmath>

#include "native_model.h"

namespace game::emu_native::testing {

namespace {

uint32_t Ask(Model& m, uint32_t c, std::initializer_list<uint32_t> params) {
  m.Begin(c);
  for (uint32_t p : params) m.Param(p);
  const uint32_t v = m.Result();
  m.r[30] = 0;
  return v;
}

// The parameter list copies its values before the call, so a and b may be the same registers that
// were passed in. Both results are read before r30 is cleared.
void Ask2(Model& m, uint32_t c, std::initializer_list<uint32_t> params, uint32_t& a, uint32_t& b) {
  m.Begin(c);
  for (uint32_t p : params) m.Param(p);
  a = m.Result();
  b = m.Result();
  m.r[30] = 0;
}

// A chain whose first command is 36 under marker 0; then each command under its own marker.
uint32_t Chain(Model& m, uint32_t first, std::initializer_list<std::pair<uint32_t, uint32_t>> steps) {
  // The first command goes straight to the coprocessor instead of through Begin, since its marker
  // must be 0 and the marker is passed along with each command.
  m.r[30] = 0;
  m.copro.Command(36 * 16, 0);
  m.copro.Parameter(first, 0);
  for (const auto& [c, p] : steps) {
    m.Begin(c);
    m.Param(p);
  }
  m.Begin(37);
  const uint32_t v = m.Result();
  m.r[30] = 0;
  return v;
}

}  // namespace

// Refills a counter that is at 4 or below, negatives included. The second one gets 0x20 from
// exactly 0 and 0x18 otherwise; the first gets 0x18, and then just when +0x18 is above 20.
void ModelCounterRearm(Model& m, bool second, uint32_t flag) {
  const uint32_t e = m.r[29];
  const uint32_t at = e + (second ? 0x9A : 0x99);
  const int8_t c = int8_t(m.Read(at, 1));
  if (c <= 4) {
    if (second) {
      m.Write(at, 1, c == 0 ? 0x20 : 0x18);
    } else if (int32_t(m.Read(e + 0x18, 4)) > 20) {
      m.Write(at, 1, 0x18);
    }
  }
  m.Finish(flag);
}

// Derives a load ratio and compares it with a table value, then lowers the factor at +0x184 by the
// amount at +0x264. ModelNativeProcE stores a fresh +0x184 before calling this.
void ModelScaleFactorsUpdate(Model& m, uint32_t flag) {
  const uint32_t e = m.r[29];
  uint32_t z = 0;
  if (int16_t(m.Read(e + 0x18, 2)) > 0) {
    const uint32_t n = m.Read(e + 0x154, 4);
    const float f = float(double(n));
    uint32_t x = F(8500.0f - f);
    // 0x4604D000 is 8500.0, so n = 1700 gives 6800 / 8500 = 0.8.
    x = Ask(m, 3, {x, 0x4604D000});
    x = Ask(m, 2, {m.Read(e + 0x16C, 4), x});
    const uint32_t y = Ask(m, 2, {m.Read(e + 0x184, 4), m.Read(e + 0x19C, 4)});
    const uint32_t l = Ask(m, 3, {x, y});
    const uint32_t t = m.Read((m.Read(e + 0x14C, 4) + 0x4141) * 4, 4);
    m.Write(e + 0x2A4, 4, Ask(m, 3, {t, l}));
    // Written as a negated less-than, so a NaN on either side also takes this branch.
    if (!(AsF(l) < AsF(t))) {
      ModelCounterRearm(m, true, 0);
      if (int8_t(m.Read(e + 0x269, 1)) <= 0) {
        z = 2 * n;
        m.Write(e + 0x264, 4, Ask(m, 3, {F(f), 0x460CA000}));
      }
    }
  }
  // Read after the branch above, so an amount set in this call already counts. The difference is
  // held to 0.1..1.0, with NaN becoming 0.1.
  const float a = m.mem.ReadFloat(e + 0x184), b = m.mem.ReadFloat(e + 0x264);
  float d = a - b;
  if (std::isnan(d) || d < 0.1f) d = 0.1f;
  else if (d > 1.0f) d = 1.0f;
  // The amount shrinks by 0.01 per call until its sign bit is set; 0.0 still goes to -0.01 and
  // then stays.
  if (!(F(b) >> 31)) m.Write(e + 0x264, 4, F(b - 0.01f));
  m.Write(e + 0x184, 4, F(d));
  m.Write(e + 0x250, 4, z);
  m.Finish(flag);
}

// Combines the values for two sides, derives a limiting factor for each, applies the override
// flags, and ends with one blended value at +0x3C.
void ModelNativeProcE(Model& m, uint32_t flag) {
  const uint32_t e = m.r[29];
  const auto rd = [&](uint32_t off) { return m.Read(e + off, 4); };
  const auto fl = [&](uint32_t off) { return m.mem.ReadFloat(e + off); };
  uint32_t* r = m.r;
  r[19] = 0u - S16(m.Read(e + 0x2C, 2));
  r[16] = Ask(m, 28, {r[19]}) ^ 0x80000000u;
  r[17] = m.Read(0x283B8C8, 4);
  r[18] = m.Read(0x283B8CC, 4);
  r[17] = Ask(m, 29, {r[19], r[17]});
  r[18] = Ask(m, 29, {r[19], r[18]});
  const uint32_t a = Chain(m, rd(0x170), {{40, r[16]}, {38, r[17]}});
  const uint32_t b = Chain(m, rd(0x174), {{40, r[16]}, {38, r[18]}});
  m.Write(e + 0x1A4, 4, b);
  r[16] = 0;
  r[17] = rd(0x178);
  r[18] = 0x8000;
  r[19] = rd(0x164);
  r[20] = 0x4000;
  r[21] = a;
  Ask2(m, 70, {r[16], r[17], r[18], r[19]}, r[22], r[23]);
  // Command 70 takes two pairs and returns one, so the second call folds a third pair into the
  // first call's result.
  Ask2(m, 70, {r[20], r[21], r[22], r[23]}, r[22], r[23]);
  const uint32_t c = Ask(m, 3, {rd(0x198), r[23]});
  // The quotient is requested even when 1.0 is stored, because the command sequence itself is
  // compared.
  m.Write(e + 0x180, 4, AsF(r[23]) > fl(0x198) ? c : 0x3F800000);
  r[17] ^= 0x80000000u;
  r[19] = F(AsF(r[19]) + fl(0x2A0));
  Ask2(m, 70, {r[16], r[17], r[18], r[19]}, r[22], r[23]);
  Ask2(m, 70, {r[20], r[21], r[22], r[23]}, r[22], r[23]);
  Ask2(m, 68, {r[22], r[23]}, r[22], r[23]);
  r[16] = 0;
  r[18] = 0x8000;
  r[17] = F(fl(0x17C) - fl(0x16C));
  r[19] = rd(0x164);
  r[20] = 0x4000;
  r[21] = b;
  Ask2(m, 70, {r[16], r[17], r[18], r[19]}, r[24], r[25]);
  Ask2(m, 70, {r[20], r[21], r[24], r[25]}, r[24], r[25]);
  const uint32_t d = Ask(m, 3, {rd(0x19C), r[25]});
  // 1.0 is stored first and replaced if the limit is exceeded, which makes two writes in that
  // case.
  m.Write(e + 0x184, 4, 0x3F800000);
  if (AsF(r[25]) > fl(0x19C)) {
    m.Write(e + 0x184, 4, d);
    const int32_t s = int32_t(r[24]);
    if (s > -0x2000 && s < 0x2000 && !(AsF(d) > m.mem.ReadFloat(0x283B934)) && int8_t(m.Read(e + 0x160, 1)) <= 0) {
      ModelCounterRearm(m, false, 0);
    }
  }
  r[17] ^= 0x80000000u;
  r[19] = F(AsF(r[19]) + fl(0x2A0));
  Ask2(m, 70, {r[16], r[17], r[18], r[19]}, r[24], r[25]);
  Ask2(m, 70, {r[20], r[21], r[24], r[25]}, r[24], r[25]);
  Ask2(m, 68, {r[24], r[25]}, r[24], r[25]);
  // The negation comes before the shift, which rounds down: 100 gives -13.
  r[16] = uint32_t(-int32_t(S16(m.Read(e + 0xBC, 2))) >> 3);
  m.Write(e + 0x128, 2, r[16]);
  if (m.Read(e + 0x9D, 1) != 0) {
    const int32_t p = int16_t(m.Read(e + 0x18C, 2)), q = int16_t(m.Read(e + 0x18E, 2));
    // Takes a quarter of q off both values: p = 40 and q = 100 become 15 and 75. The fields
    // cleared below were used earlier in this call, so clearing them shows in the next one.
    const int32_t dd = (-q) >> 2;
    m.Write(e + 0x18C, 2, uint32_t(p + dd));
    m.Write(e + 0x18E, 2, uint32_t(q + dd));
    m.Write(e + 0x170, 4, 0);
    m.Write(e + 0x174, 4, 0);
  }
  if (m.Read(e + 0xF0, 1) != 0) {
    m.Write(e + 0x128, 2, 0);
    m.Write(e + 0x18C, 2, 0);
    m.Write(e + 0x18E, 2, 0);
    m.Write(e + 0x170, 4, 0);
    m.Write(e + 0x174, 4, 0);
    // This is -1.0. Its sign bit stops the countdown in ModelScaleFactorsUpdate, so it must be
    // stored before that call.
    m.Write(e + 0x264, 4, 0xBF800000);
  }
  ModelScaleFactorsUpdate(m, 0);
  // Read after the update, which rewrites +0x184.
  const uint32_t f180 = rd(0x180), f184 = rd(0x184), f168 = rd(0x168), k = m.Read(0x283B898, 4);
  r[23] = Ask(m, 2, {r[23], f180});
  m.Write(e + 0x3C, 4, Chain(m, r[25], {{40, f184}, {38, r[23]}, {39, f168}, {40, k}}));
  m.Finish(flag);
}

}  // namespace game::emu_native::testing
