// Two hooks that stand in for planar geometry of the emulated program: placing a follower object
// relative to its leader, and listing the cells of the 16 x 16 grid in view of an object. Single
// precision after every step, fused exactly where the console fuses, and the C run time's sine and
// cosine on the single-precision angle.
#include <array>
#include <cmath>

#include "hook_handlers_internal.h"

namespace game::emu_hooks {
namespace {

// Object fields.
constexpr uint32_t kX = 28;             // f32
constexpr uint32_t kZ = 36;             // f32
constexpr uint32_t kAngle = 40;         // s16
constexpr uint32_t kSecondAngle = 42;   // s16, the leader's
constexpr uint32_t kCell = 46;          // u16
constexpr uint32_t kOffsetU = 192;      // f32, the leader's
constexpr uint32_t kOffsetV = 200;      // f32, the leader's

// ---- Follow placement ----

constexpr uint32_t kLeader = 0x501240;
constexpr uint32_t kPlacementFlag = 0x5014A4;

float Sin(float t) { return float(std::sin(double(t))); }
float Cos(float t) { return float(std::cos(double(t))); }

// A 16-bit angle in radians: n x K7 in single precision, then x K8 in double, rounded once.
float Angle(HookCall& h, int16_t n) { return float(double(float(n) * h.K(7)) * h.KDouble(8)); }

uint32_t HookFollowPlacementBody(HookCall& h) {
  const uint32_t o = h.R(29), p = h.Peek32(kLeader);
  const uint32_t m = h.Peek32(kPlacementFlag);
  const float t2 = Angle(h, int16_t(h.Peek16(emu::kViewAngle)));
  const float px = h.PeekF(p + kX), pz = h.PeekF(p + kZ);
  const uint32_t leader_angle = h.Peek16(p + kAngle);
  if (m == 1) {
    const int16_t second = int16_t(h.Peek16(p + kSecondAngle));
    const float t1 = Angle(h, int16_t(uint16_t(-second)));
    const float u = h.PeekF(p + kOffsetU), v = h.PeekF(p + kOffsetV);
    const float s1 = Sin(t1), c1 = Cos(t1);
    const float a = std::fmaf(c1, -u, -(s1 * -v));
    const float b = std::fmaf(c1, -v, s1 * -u);
    h.PokeF(o + kX, px - (h.K(9) * Sin(t2) + a));
    h.PokeF(o + kZ, pz - (h.K(10) * Cos(t2) + b));
    h.Poke16(o + kAngle, leader_angle);
  } else {
    const float d = h.K(11) - h.PeekF(p + kOffsetV);
    h.PokeF(o + kX, px + Sin(t2) * d);
    h.PokeF(o + kZ, pz - Cos(t2) * d);
    h.Poke16(o + kAngle, uint16_t(-leader_angle));
  }
  return 400;
}

// ---- Visible cell list ----

constexpr uint32_t kNarrowingA = 0x501A8C;
constexpr uint32_t kNarrowingB = 0x50112C;
constexpr uint32_t kListCount = 0x5016C0;
constexpr uint32_t kListCells = 0x5016C1;
constexpr uint32_t kMaxListed = 63;
constexpr uint32_t kTableRows = 3;
constexpr uint32_t kCells = 256;

struct Extents {
  int32_t low_column, high_column, low_row, high_row;
};
Extents Unpack(uint32_t e) {
  return {int32_t(e >> 12 & 15), int32_t(e >> 8 & 15), int32_t(e >> 4 & 15), int32_t(e & 15)};
}
bool Within(const Extents& e, int32_t dx, int32_t dz) {
  return -e.low_column <= dx && dx <= e.high_column && -e.low_row <= dz && dz <= e.high_row;
}

uint32_t HookVisibleCellListBody(HookCall& h) {
  const uint32_t object = h.R(29);
  const uint32_t s = h.Bus8(emu::kStateByte);
  const uint32_t w1 = h.Bus32(kNarrowingA), w2 = h.Bus32(kNarrowingB);
  const float x = h.BusF(object + kX), z = h.BusF(object + kZ);
  const uint32_t c = h.Bus16(object + kCell);
  const float t = Angle(h, int16_t(h.Bus16(emu::kViewAngle)));
  std::array<uint8_t, kMaxListed> listed{};
  uint32_t count = 0;
  // A state byte or a cell outside the tables lists nothing.
  if (s < kTableRows && c < kCells) {
    const uint32_t table_a = h.ImageDatum(hook_data::kCellRangeTableA) + 2 * kCells * s;
    const uint32_t table_b = h.ImageDatum(hook_data::kCellRangeTableB) + 2 * kCells * s;
    const float gx = h.K(13) * (h.K(12) + x), gz = h.K(13) * (h.K(12) + z);
    const float dir_x = -Sin(t), dir_z = Cos(t);
    const float k = float(std::cos(h.KDouble(14)));
    const Extents own = Unpack(rex::Load16(h.base(), table_a + 2 * c));
    const int32_t c0 = int32_t(c & 15), r0 = int32_t(c >> 4 & 15);
    const int32_t reach = w1 >= 128 && w2 >= 128 ? 1 : 9;
    const auto corner_in_view = [&](int32_t column, int32_t row) {
      const float ddx = float(column) - gx, ddz = float(row) - gz;
      const float proj = std::fmaf(ddx, dir_x, ddz * dir_z);
      const float reach_k = std::sqrt(std::fmaf(ddx, ddx, ddz * ddz)) * k;
      return !(reach_k > proj);  // passes also when either side is a NaN
    };
    for (int32_t dz = -reach; dz <= reach && count < kMaxListed; ++dz) {
      const int32_t row = r0 + dz;
      if (row < 0 || row > 15) continue;
      for (int32_t dx = -reach; dx <= reach && count < kMaxListed; ++dx) {
        const int32_t column = c0 + dx;
        if (column < 0 || column > 15) continue;
        const uint32_t cell = uint32_t(row * 16 + column);
        if (cell != c) {
          const Extents other = Unpack(rex::Load16(h.base(), table_b + 2 * cell));
          if (!Within(own, dx, dz) && !Within(other, -dx, -dz)) continue;
          if (!corner_in_view(column, row) && !corner_in_view(column + 1, row) &&
              !corner_in_view(column, row + 1) && !corner_in_view(column + 1, row + 1))
            continue;
        }
        listed[count++] = uint8_t(cell);
      }
    }
  }
  h.BusWrite8(kListCount, count);
  for (uint32_t i = 0; i < count; ++i) h.BusWrite8(kListCells + i, listed[i]);
  return h.Run();
}

EMU_HOOK(addr::kHookFollowPlacement, HookFollowPlacement)
EMU_HOOK(addr::kHookVisibleCellList, HookVisibleCellList)

}  // namespace
}  // namespace game::emu_hooks
