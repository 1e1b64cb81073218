// The corner points of a slot entry: the four reference points of the outline turned into world
// coordinates on the coprocessor. The contact pass caches them in the entry until it clears the
// cache bit; the surface settling always recomputes them.
#include "game/emu_native/addresses.h"
#include "native_internal.h"
#include "rex/function_table.h"

namespace game::emu_native {
namespace {

constexpr uint32_t kBaseRegister = 19;

void TransformCorners(Emu& emu, uint32_t entry) {
  emu.Command(5);
  emu.Command(16);
  emu.EndCommand();
  uint32_t position[3];
  emu.Read96(entry + slot_entry::kX, position);
  emu.Issue(18, {position[0], position[1], position[2]});
  const uint32_t heading = SignExtend16(emu.Read16(entry + slot_entry::kHeading));
  const uint32_t tilt = SignExtend16(emu.Read16(entry + slot_entry::kTiltA));
  emu.Issue(21, {heading});
  emu.Issue(22, {tilt});
  for (uint32_t k = 0; k < 4; ++k) {
    emu.Command(26);
    const uint32_t point = emulated::kCornerReferencePoints + 12 * k;
    for (uint32_t j = 0; j < 3; ++j) emu.Param(emu.Read32(point + 4 * j));
    const uint32_t corner = entry + slot_entry::kCorners + slot_entry::kCornerStride * k;
    for (uint32_t j = 0; j < 3; ++j) emu.Write32(corner + 4 * j, emu.Result());
  }
  emu.Command(6);
  emu.EndCommand();
}

void SlotCornerPointsUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t entry = uint32_t(ctx.r3);
  Emu emu(ctx, base);
  if (emu.Read32(entry + slot_entry::kFlags) & slot_entry::kFlagCornersValid) return;
  TransformCorners(emu, entry);
  emu.Write32(entry + slot_entry::kFlags, emu.Read32(entry + slot_entry::kFlags) | slot_entry::kFlagCornersValid);
}

void SlotCornerPointsCompute(PPCContext& ctx, uint8_t* base) {
  const uint32_t flag = uint32_t(ctx.r3);
  Emu emu(ctx, base);
  TransformCorners(emu, emu.Reg(29));
  emu.SetReg(kBaseRegister, emulated::kCornerReferencePoints);
  emu.Finish(flag);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSlotCornerPointsUpdate, SlotCornerPointsUpdate)
REX_GUEST_FUNCTION(addr::kSlotCornerPointsCompute, SlotCornerPointsCompute)

}  // namespace game::emu_native
