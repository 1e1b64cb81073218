// Host models of the surface probe, the corner points of the surface settling and the settling.
#include <cmath>

#include "guest/numeric.h"
#include "native_model.h"

namespace game::emu_native::testing {

// Fills in both answer words before clearing the status, since a zero status is what
// ModelSurfaceProbe takes as answered. The parameter list needs at least three entries.
void AnswerSurfaceProbe(EmulatedMemory& mem, const std::vector<uint32_t>& params) {
  if (mem.Read(kProbeStuck, 4) == 1) return;
  const uint32_t e = params[2];
  mem.Write(0x91FFF4, 4, mem.Read(kProbeAnswers + 8 * e, 4));
  mem.Write(0x91FFF8, 4, mem.Read(kProbeAnswers + 8 * e + 4, 4));
  mem.Write(0x91FFF0, 4, 0);
}

// Sends the entry's position and two angles, then puts four fixed points through command 26 and
// stores the results as three words each from +0xF8. r19 is left on the table, as registers are
// compared too.
void ModelSlotCornerPointsCompute(Model& m, uint32_t flag) {
  const uint32_t e = m.r[29];
  m.Cmd(5, {});
  m.Cmd(16, {});
  m.Cmd(18, {m.Read(e + 0x1C, 4), m.Read(e + 0x20, 4), m.Read(e + 0x24, 4)});
  const uint32_t h = S16(m.Read(e + 0x58, 2)), b = S16(m.Read(e + 0x2C, 2));
  m.Cmd(21, {h});
  m.Cmd(22, {b});
  m.r[19] = 0x231F20;
  for (uint32_t k = 0; k < 4; ++k) {
    m.Begin(26);
    for (uint32_t j = 0; j < 3; ++j) m.Param(m.Read(0x231F20 + 12 * k + 4 * j, 4));
    uint32_t out[3];
    for (uint32_t& o : out) o = m.Result();
    m.r[30] = 0;
    for (uint32_t j = 0; j < 3; ++j) m.Write(e + 0xF8 + 12 * k + 4 * j, 4, out[j]);
  }
  m.Cmd(6, {});
  m.Finish(flag);
}

// Turns two coordinates into an index in a 128 by 128 grid of 16-unit cells that repeats. 1056
// gives column 2, and 1023 wraps round to column 127. Column and row use the model's rounding.
void ModelSurfaceGridCell(Model& m, uint32_t flag) {
  const uint32_t x = uint32_t(m.Round(AsF(m.r[21])));
  const uint32_t col = ((x - 1024) >> 4) & 127;
  m.r[21] = col;
  const uint32_t z = uint32_t(m.Round(AsF(m.r[22])));
  const uint32_t row = ((z - 1024) >> 4) & 127;
  m.r[22] = row * 128;
  m.r[21] = col + row * 128;
  m.Finish(flag);
}

// Takes a point in r16 to r18 and earlier indexes in r19 and r20. Returns the height in r16, the
// two indexes in r17 and r18, and a one-bit surface mask in r19.
void ModelSurfaceProbe(Model& m) {
  m.r[21] = m.r[16];
  m.r[22] = m.r[18];
  ModelSurfaceGridCell(m, 0);
  const uint32_t e = m.Read(m.Read(0x501428, 4) + 2 * m.r[21], 2);
  // The status is set to a non-zero value before the command, so a zero left from an earlier probe
  // is not taken for an answer.
  m.Write(0x91FFF0, 4, 0xFFFFFFFF);
  m.Begin(54);
  for (uint32_t p : {0x17FFCu, m.r[17], e, m.r[16], m.r[18]}) m.Param(p);
  AnswerSurfaceProbe(m.mem, m.copro.log().back().parameters);
  m.r[30] = 0;
  bool answered = false;
  // The wait is limited to 1000 reads, after which an unanswered probe is handled like an empty
  // one.
  for (int i = 0; i < 1000 && !answered; ++i) answered = m.Read(0x91FFF0, 4) == 0;
  if (answered) {
    m.r[16] = m.Read(0x91FFF4, 4);
    m.r[17] = m.Read(0x91FFF8, 4);
  }
  if (answered && m.r[16] != 0) {
    m.r[20] = m.r[17];
    m.r[21] = 1u << (m.Read(m.Read(0x50142C, 4) + m.r[17], 1) & 15);
    // r19 follows the index just for mask 2; for other surfaces the caller's earlier index is
    // returned.
    if (m.r[21] == 2) m.r[19] = m.r[20];
  } else {
    // No surface gives mask 1 and height -0.1, and the incoming indexes pass through.
    // ModelSurfaceProbeAround rejects mask bit 0.
    m.r[21] = 1;
    m.r[16] = 0xBDCCCCCD;
  }
  m.r[17] = m.r[19];
  m.r[18] = m.r[20];
  m.r[19] = m.r[21];
}

// Tries the point itself, then up to three points around it at offset k2, stopping at the first
// usable one. If none is usable, the last attempt's result stands.
void ModelSurfaceProbeAround(Model& m, uint32_t flag, float k1, float k2) {
  const uint32_t x = m.r[16], y = m.r[17], z = m.r[18], a = m.r[19], b = m.r[20];
  // Usable means mask bit 0 is clear and the height is within k1 of the starting height. The
  // negated comparison lets NaN pass.
  const auto ok = [&] { return !(m.r[19] & 1) && !(std::fabs(AsF(m.r[16]) - AsF(y)) > k1); };
  const auto again = [&](float px, float pz) {
    // A probe overwrites all five registers, so each attempt reloads them. The height stays the
    // original one.
    m.r[16] = F(px);
    m.r[17] = y;
    m.r[18] = F(pz);
    m.r[19] = a;
    m.r[20] = b;
    ModelSurfaceProbe(m);
  };
  ModelSurfaceProbe(m);
  if (!ok()) {
    again(AsF(x), AsF(z) - k2);
    if (!ok()) {
      again(AsF(x) - k2, AsF(z) + k2);
      if (!ok()) again(AsF(x) + k2, AsF(z) + k2);
    }
  }
  m.Finish(flag);
}

// Probes under the four corners, eases two angles toward the slope between them, probes the
// centre, and then sets the height to the corners' average.
void ModelNativeProcC(Model& m, uint32_t flag, float k1, float k2) {
  const uint32_t e = m.r[29];
  ModelSlotCornerPointsCompute(m, 0);
  // The height words are swapped within each pair, so corner 0 uses the second word and corner 1
  // the first.
  const uint32_t hw[4] = {0x501104, 0x501100, 0x50110C, 0x501108};
  for (uint32_t k = 0; k < 4; ++k) {
    m.r[16] = m.Read(e + 0xF8 + 12 * k, 4);
    m.r[17] = m.Read(hw[k], 4);
    m.r[18] = m.Read(e + 0x100 + 12 * k, 4);
    // r19 is not loaded here, as the index it would return in r17 is not used for corners.
    m.r[20] = m.Read(e + 0x1AC + 4 * k, 4);
    ModelSurfaceProbeAround(m, 0, k1, k2);
    m.mem.Write(hw[k], 4, m.r[16]);  // a work-RAM poke, not a bus write
    m.Write(e + 0x1AC + 4 * k, 4, m.r[18]);
    m.Write(e + 0x1BE + 2 * k, 2, m.r[19]);
  }
  const auto p = [&](uint32_t k, uint32_t c) { return m.mem.ReadFloat(0x231F20 + 12 * (k - 1) + 4 * c); };
  const auto h = [&](uint32_t k) { return m.mem.ReadFloat(hw[k - 1]); };
  const auto fl = [&](uint32_t k) { return m.Read(e + 0x1BE + 2 * (k - 1), 2); };
  const auto ease = [&](uint32_t field, float a, float b) {
    m.r[16] = F(a);
    m.r[17] = F(b);
    m.Begin(10);
    m.Param(m.r[16]);
    m.Param(m.r[17]);
    m.r[18] = m.Result();
    m.r[30] = 0;
    const uint32_t t = S16(m.Read(field, 2));
    // Moves a quarter of the way: from 0x100 toward 0x200 gives 0x140.
    m.r[18] = t + uint32_t(int32_t(m.r[18] - t) >> 2);
    m.Write(field, 2, m.r[18]);
  };
  m.r[21] = 0x231F20;
  // If either corner of the first pair has mask bit 0 or 5 set, the opposite pair supplies the
  // slope instead, without a check of its own masks.
  if (!((fl(2) | fl(1)) & 0x21)) ease(e + 0x2C, p(2, 0) - p(1, 0), h(1) - h(2));
  else ease(e + 0x2C, p(4, 0) - p(3, 0), h(3) - h(4));
  if (!((fl(2) | fl(4)) & 0x21)) ease(e + 0x28, p(2, 2) - p(4, 2), h(2) - h(4));
  else ease(e + 0x28, p(1, 2) - p(3, 2), h(1) - h(3));
  m.r[16] = m.Read(e + 0x1C, 4);
  m.r[17] = m.Read(e + 0x20, 4);
  m.r[18] = m.Read(e + 0x24, 4);
  m.r[19] = m.Read(e + 0x30, 4);
  m.r[20] = m.Read(e + 0x1A8, 4);
  ModelSurfaceProbeAround(m, 0, k1, k2);
  // This height is replaced by the corner average below; the two indexes are what remains of the
  // centre probe.
  m.Write(e + 0x20, 4, m.r[16]);
  m.Write(e + 0x30, 4, m.r[17]);
  m.Write(e + 0x1A8, 4, m.r[18]);
  m.mem.Write(0x5018B0, 2, m.r[19] & 0xFFFF);
  // Height: 36 under marker 0, then 38 three times, 40, 37.
  m.r[30] = 0;
  m.copro.Command(36 * 16, 0);
  m.copro.Parameter(m.Read(hw[0], 4), 0);
  m.r[30] = 0x2626;
  for (uint32_t k = 1; k < 4; ++k) {
    m.copro.Command(38 * 16, 0x2626);
    m.copro.Parameter(m.Read(hw[k], 4), 0x2626);
  }
  m.r[30] = 0x2828;
  m.copro.Command(40 * 16, 0x2828);
  // 0x3E800000 is 0.25, which turns the sum of four heights into their average.
  m.copro.Parameter(0x3E800000, 0x2828);
  m.r[30] = 0x2525;
  m.copro.Command(37 * 16, 0x2525);
  m.Write(e + 0x20, 4, m.copro.ReadResult(0x2525));
  m.r[30] = 0;
  m.Write(e + 0x1BC, 2, fl(1) | fl(2) | fl(3) | fl(4));
  m.Begin(42);
  m.Param(m.Read(e + 0x30, 4));
  m.Param(m.Read(e + 0x1C, 4));
  m.Param(m.Read(e + 0x24, 4));
  // The offsets follow the order in which results arrive, so the first goes to +0x1CC and the
  // second to +0x1C8.
  for (uint32_t off : {0x1CCu, 0x1C8u, 0x1D0u, 0x1D4u, 0x1D8u, 0x1DCu}) m.Write(e + off, 4, m.Result());
  m.r[30] = 0;
  m.Begin(48);
  m.Param(m.Read(e + 0x30, 4));
  m.Write(e + 0x1C6, 2, m.Result() & 0xFFFF);
  m.r[30] = 0;
  m.Finish(flag);
}

}  // namespace game::emu_native::testing
