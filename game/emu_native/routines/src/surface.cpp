// The surface under a point: the cell of the 128 x 128 surface grid, the probe that asks the
// coprocessor for the surface in that cell (and its attribute type), the probe around a point that
// tries three offset points until the surface lies near the reference height, and the settling of
// a slot entry onto the surface under its four corners.
#include <atomic>
#include <cmath>

#include "game/emu_native/addresses.h"
#include "guest/numeric.h"
#include "native_internal.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/logging.h"

namespace game::emu_native {
namespace {

constexpr uint32_t kX = 16, kY = 17, kZ = 18, kKeptA = 19, kKeptB = 20, kCellX = 21, kCellZ = 22;
constexpr uint32_t kEntryRegister = 29;

constexpr uint32_t kGridOrigin = 1024;
constexpr uint32_t kCellShift = 4;  // 16 units a cell
constexpr uint32_t kGridMask = 127;
constexpr uint32_t kProbeCommand = 54;
constexpr uint32_t kProbeRequest = 0x17FFC;
constexpr uint32_t kMissHeight = 0xBDCCCCCD;  // -0.1
constexpr uint32_t kMissType = 1;
constexpr uint32_t kTypeOne = 2;  // the type bit of surface type 1
// The coprocessor has finished a probe long before this many status reads.
constexpr uint32_t kStatusReads = 1000;

uint32_t GridIndex(Emu& emu, uint32_t reg) {
  const uint32_t rounded = uint32_t(emu.Round(AsFloat(emu.Reg(reg))));
  return guest::ShiftRightLogical32(rounded - kGridOrigin, kCellShift) & kGridMask;
}

void SurfaceGridCell(PPCContext& ctx, uint8_t* base) {
  const uint32_t flag = uint32_t(ctx.r3);
  Emu emu(ctx, base);
  const uint32_t column = GridIndex(emu, kCellX);
  emu.SetReg(kCellX, column);
  const uint32_t row = GridIndex(emu, kCellZ);
  emu.SetReg(kCellZ, row * 128);
  emu.SetReg(kCellX, column + row * 128);
  emu.Finish(flag);
}

std::atomic<bool> stuck_noted{false};

// Waits for the probe's result block; false when the status word never clears.
bool AwaitProbe(Emu& emu) {
  for (uint32_t i = 0; i < kStatusReads; ++i) {
    if (emu.Read32(emulated::kProbeStatus) == 0) return true;
  }
  if (!stuck_noted.exchange(true)) {
    rex::LogError("core", "SurfaceProbe: the coprocessor left the probe status set; taken as no surface");
  }
  return false;
}

void SurfaceProbe(PPCContext& ctx, uint8_t* base) {
  Emu emu(ctx, base);
  emu.SetReg(kCellX, emu.Reg(kX));
  emu.SetReg(kCellZ, emu.Reg(kZ));
  emu.Call(addr::kSurfaceGridCell, {0});
  const uint32_t cell = emu.Reg(kCellX);
  const uint32_t entry = emu.Read16(emu.Ram32(emulated::kSurfaceCells) + 2 * cell);
  emu.Write32(emulated::kProbeStatus, 0xFFFFFFFF);
  emu.Issue(kProbeCommand, {kProbeRequest, emu.Reg(kY), entry, emu.Reg(kX), emu.Reg(kZ)});
  bool hit = false;
  if (AwaitProbe(emu)) {
    emu.SetReg(kX, emu.Read32(emulated::kProbeValue));
    emu.SetReg(kY, emu.Read32(emulated::kProbeIndex));
    // A height of +0.0 cannot be told from no surface at all.
    hit = emu.Reg(kX) != 0;
  }
  if (hit) {
    const uint32_t index = emu.Reg(kY);
    emu.SetReg(kKeptB, index);
    const uint32_t type = emu.Read8(emu.Ram32(emulated::kSurfaceAttributes) + index) & 0x0F;
    emu.SetReg(kCellX, 1u << type);
    if (emu.Reg(kCellX) == kTypeOne) emu.SetReg(kKeptA, index);
  } else {
    emu.SetReg(kCellX, kMissType);
    emu.SetReg(kX, kMissHeight);
  }
  emu.SetReg(kY, emu.Reg(kKeptA));
  emu.SetReg(kZ, emu.Reg(kKeptB));
  emu.SetReg(kKeptA, emu.Reg(kCellX));
}

// A surface of a type other than 0 within the tolerance of the reference height.
bool Usable(Emu& emu, float y, float tolerance) {
  if (emu.Reg(kKeptA) & 1) return false;
  return !(std::fabs(AsFloat(emu.Reg(kX)) - y) > tolerance);
}

void SurfaceProbeAround(PPCContext& ctx, uint8_t* base) {
  const uint32_t flag = uint32_t(ctx.r3);
  Emu emu(ctx, base);
  const uint32_t x = emu.Reg(kX), y = emu.Reg(kY), z = emu.Reg(kZ), a = emu.Reg(kKeptA), b = emu.Reg(kKeptB);
  const float tolerance = rex::LoadF32(base, addr::kSurfaceTolerance);
  const float offset = rex::LoadF32(base, addr::kSurfaceOffset);
  const float fx = AsFloat(x), fz = AsFloat(z);
  // The point itself, then behind it, then to either side ahead of it.
  const uint32_t points[3][2] = {{x, Bits(fz - offset)}, {Bits(fx - offset), Bits(fz + offset)},
                                 {Bits(fx + offset), Bits(fz + offset)}};
  emu.Call(addr::kSurfaceProbe);
  for (uint32_t i = 0; i < 3 && !Usable(emu, AsFloat(y), tolerance); ++i) {
    emu.SetReg(kX, points[i][0]);
    emu.SetReg(kY, y);
    emu.SetReg(kZ, points[i][1]);
    emu.SetReg(kKeptA, a);
    emu.SetReg(kKeptB, b);
    emu.Call(addr::kSurfaceProbe);
  }
  emu.Finish(flag);
}

// ---- Surface settling ----

constexpr uint32_t kUnusableCorner = 0x21;  // type 0, type 5 or no surface
constexpr uint32_t kQuarter = 0x3E800000;   // 0.25

float ReferencePoint(Emu& emu, uint32_t k, uint32_t coordinate) {
  return emu.ReadFloat(emulated::kCornerReferencePoints + 12 * (k - 1) + 4 * coordinate);
}
float Height(Emu& emu, uint32_t k) { return AsFloat(emu.Ram32(emulated::kCornerHeights[k - 1])); }
uint32_t CornerFlags(Emu& emu, uint32_t entry, uint32_t k) {
  return emu.Read16(entry + slot_entry::kCornerSurfaceFlags + 2 * (k - 1));
}

// Eases a tilt angle a quarter of the way towards the slope's direction (rounding towards minus
// infinity).
void EaseTilt(Emu& emu, uint32_t field, float a, float b) {
  emu.SetReg(16, Bits(a));
  emu.SetReg(17, Bits(b));
  const uint32_t direction = emu.Ask(10, {emu.Reg(16), emu.Reg(17)});
  emu.SetReg(18, direction);
  emu.EndCommand();
  const uint32_t t = SignExtend16(emu.Read16(field));
  emu.SetReg(18, t + uint32_t(guest::ShiftRightArithmetic32(int32_t(emu.Reg(18) - t), 2)));
  emu.WriteRegister16(field, 18);
}

void NativeProcC(PPCContext& ctx, uint8_t* base) {
  const uint32_t flag = uint32_t(ctx.r3);
  Emu emu(ctx, base);
  const uint32_t entry = emu.Reg(kEntryRegister);
  emu.Call(addr::kSlotCornerPointsCompute, {0});

  for (uint32_t k = 1; k <= 4; ++k) {
    const uint32_t corner = entry + slot_entry::kCorners + slot_entry::kCornerStride * (k - 1);
    const uint32_t index_field = entry + slot_entry::kCornerSurfaceIndex + 4 * (k - 1);
    emu.SetReg(kX, emu.Read32(corner + 0));
    emu.SetReg(kY, emu.Ram32(emulated::kCornerHeights[k - 1]));
    emu.SetReg(kZ, emu.Read32(corner + 8));
    emu.SetReg(kKeptB, emu.Read32(index_field));
    emu.Call(addr::kSurfaceProbeAround, {0});
    emu.Poke32(emulated::kCornerHeights[k - 1], emu.Reg(kX));
    emu.Write32(index_field, emu.Reg(kZ));
    emu.WriteRegister16(entry + slot_entry::kCornerSurfaceFlags + 2 * (k - 1), kKeptA);
  }

  // The slopes take the corner pairs whose surfaces are usable.
  emu.SetReg(21, emulated::kCornerReferencePoints);
  if (!((CornerFlags(emu, entry, 2) | CornerFlags(emu, entry, 1)) & kUnusableCorner)) {
    EaseTilt(emu, entry + slot_entry::kTiltA, ReferencePoint(emu, 2, 0) - ReferencePoint(emu, 1, 0), Height(emu, 1) - Height(emu, 2));
  } else {
    EaseTilt(emu, entry + slot_entry::kTiltA, ReferencePoint(emu, 4, 0) - ReferencePoint(emu, 3, 0), Height(emu, 3) - Height(emu, 4));
  }
  if (!((CornerFlags(emu, entry, 2) | CornerFlags(emu, entry, 4)) & kUnusableCorner)) {
    EaseTilt(emu, entry + slot_entry::kTiltB, ReferencePoint(emu, 2, 2) - ReferencePoint(emu, 4, 2), Height(emu, 2) - Height(emu, 4));
  } else {
    EaseTilt(emu, entry + slot_entry::kTiltB, ReferencePoint(emu, 1, 2) - ReferencePoint(emu, 3, 2), Height(emu, 1) - Height(emu, 3));
  }

  emu.SetReg(kX, emu.Read32(entry + slot_entry::kX));
  emu.SetReg(kY, emu.Read32(entry + slot_entry::kY));
  emu.SetReg(kZ, emu.Read32(entry + slot_entry::kZ));
  emu.SetReg(kKeptA, emu.Read32(entry + slot_entry::kSection));
  emu.SetReg(kKeptB, emu.Read32(entry + slot_entry::kOwnSurfaceIndex));
  emu.Call(addr::kSurfaceProbeAround, {0});
  emu.Write32(entry + slot_entry::kY, emu.Reg(kX));
  emu.Write32(entry + slot_entry::kSection, emu.Reg(kY));
  emu.Write32(entry + slot_entry::kOwnSurfaceIndex, emu.Reg(kZ));
  emu.Poke16(emulated::kOwnProbeFlags, emu.Reg(kKeptA) & 0xFFFF);

  // The height is the mean of the four corner heights.
  uint32_t heights[4];
  for (uint32_t k = 0; k < 4; ++k) heights[k] = emu.Ram32(emulated::kCornerHeights[k]);
  emu.CommandMarked(36, 0);
  emu.Param(heights[0]);
  for (uint32_t k = 1; k < 4; ++k) {
    emu.CommandMarked(38, 0x2626);
    emu.Param(heights[k]);
  }
  emu.CommandMarked(40, 0x2828);
  emu.Param(kQuarter);
  emu.CommandMarked(37, 0x2525);
  emu.Write32(entry + slot_entry::kY, emu.Result());
  emu.EndCommand();

  uint32_t all = 0;
  for (uint32_t k = 1; k <= 4; ++k) all |= CornerFlags(emu, entry, k);
  emu.Write16(entry + slot_entry::kSurfaceFlags, all);

  emu.Command(42);
  emu.Param(emu.Read32(entry + slot_entry::kSection));
  emu.Param(emu.Read32(entry + slot_entry::kX));
  emu.Param(emu.Read32(entry + slot_entry::kZ));
  constexpr uint32_t kSurfaceWordOrder[6] = {1, 0, 2, 3, 4, 5};
  for (uint32_t i : kSurfaceWordOrder) emu.Write32(entry + slot_entry::kSurfaceWords + 4 * i, emu.Result());
  emu.EndCommand();

  const uint32_t surface = emu.Ask(48, {emu.Read32(entry + slot_entry::kSection)});
  emu.Write16(entry + slot_entry::kSurfaceDirection, surface);
  emu.EndCommand();
  emu.Finish(flag);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSurfaceGridCell, SurfaceGridCell)
REX_GUEST_FUNCTION(addr::kSurfaceProbe, SurfaceProbe)
REX_GUEST_FUNCTION(addr::kSurfaceProbeAround, SurfaceProbeAround)
REX_GUEST_FUNCTION(addr::kNativeProcC, NativeProcC)

}  // namespace game::emu_native
