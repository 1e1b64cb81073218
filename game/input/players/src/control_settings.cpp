// Control presets and settings: the ControlBlock defaults, the comparison with the tolerance, the
// preset row's codes and a configuration applied to a player record.

#include <cmath>

#include "game/input/addresses.h"
#include "players_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::input {
namespace {

using rex::Load16;
using rex::Load8;
using rex::LoadF32;
using rex::Store16;

// Every preset number selects row 0, the only row the table is known to hold.
uint32_t PresetRow(int32_t /*preset*/) { return addr::kControlPresetTable; }

// The base may be a preset row or a player record, since both use the same entry layout. Passing a
// record directly relies on its bindings starting at offset 0.
uint32_t CodeOf(uint32_t bindings, uint32_t i) { return bindings + binding_entry::kSize * i + binding_entry::kActionCode; }

// OptionsControlDefaults (block)
void OptionsControlDefaults(PPCContext& ctx, uint8_t* base) {
  const uint32_t b = uint32_t(ctx.r3);
  rex::Store8(base, b + control_block::kVibration, 1);
  rex::Store8(base, b + control_block::kShiftInverted, 0);
  // The order must follow the block's floats from kOutputLevel upward, so moving a cell here
  // changes which setting it fills. The filter gain and pad pedal limits are also read by the
  // gamepad shaping, so changing those cells affects both uses.
  const uint32_t cells[control_block::kFloatCount] = {addr::kFilterGain,    addr::kDefaultDeadZone, addr::kDefaultSaturation,
                                           addr::kPadPedalLow,   addr::kPadPedalHigh,    addr::kPadPedalLow,
                                           addr::kDefaultPedalTwoHigh};
  // The defaults move as raw 32-bit words, so no rounding can make a fresh block differ from its
  // source cells.
  for (uint32_t i = 0; i < control_block::kFloatCount; ++i) rex::Store32(base, b + control_block::kOutputLevel + 4 * i, rex::Load32(base, cells[i]));
}

// ControlBlockDiffers (a, b) -> 1 when the blocks differ
void ControlBlockDiffers(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = uint32_t(ctx.r3), b = uint32_t(ctx.r4);
  uint32_t differs = 0;
  if (Load8(base, a + control_block::kVibration) != Load8(base, b + control_block::kVibration) ||
      Load8(base, a + control_block::kShiftInverted) != Load8(base, b + control_block::kShiftInverted)) {
    differs = 1;
  } else {
    // The two flag bytes must match exactly, but the floats get this tolerance, which is the same
    // cell the steering filter uses as its snap distance.
    const float tolerance = LoadF32(base, addr::kFilterStep);
    // The scan stops at the first float that is too far apart. A difference equal to the tolerance
    // still counts as the same.
    for (uint32_t i = 0; i < control_block::kFloatCount && differs == 0; ++i) {
      const float d = LoadF32(base, a + control_block::kOutputLevel + 4 * i) - LoadF32(base, b + control_block::kOutputLevel + 4 * i);
      if (std::fabs(d) > tolerance) differs = 1;  // a NaN difference compares false: equal
    }
  }
  ctx.r3 = differs;
}

// ControlPresetLoad (codes, preset)
void ControlPresetLoad(PPCContext& ctx, uint8_t* base) {
  const uint32_t codes = uint32_t(ctx.r3);
  const uint32_t row = PresetRow(int32_t(ctx.r4));
  // The output is packed, two bytes per code, while the row is read at the stride of a whole
  // entry. Button masks are not exported.
  for (uint32_t i = 0; i < binding_entry::kConfigurable; ++i) Store16(base, codes + 2 * i, Load16(base, CodeOf(row, i)));
}

// PadApplyControlConfig (player, preset, codes or 0, block or 0)
void PadApplyControlConfig(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3), codes = uint32_t(ctx.r5), block = uint32_t(ctx.r6);
  if (!IsPlayer(player)) return;
  const uint32_t record = PlayerRecord(player);
  const uint32_t row = PresetRow(int32_t(ctx.r4));
  // A zero pointer leaves that half of the record alone, so codes and settings can be applied
  // separately.
  if (codes != 0) {
    for (uint32_t i = 0; i < binding_entry::kConfigurable; ++i) Store16(base, CodeOf(record, i), Load16(base, codes + 2 * i));
    // The codes past the configurable ones are restored from the preset row, so none survive from
    // an earlier configuration. Button masks stay as they were in both loops.
    for (uint32_t i = binding_entry::kConfigurable; i < binding_entry::kCount; ++i) Store16(base, CodeOf(record, i), Load16(base, CodeOf(row, i)));
    rex::Store32(base, record + player_record::kPreset, 0);
  }
  if (block != 0) {
    for (uint32_t i = 0; i < control_block::kSize; i += 4) rex::Store32(base, record + player_record::kControls + i, rex::Load32(base, block + i));
    const int32_t pad = BoundPad(base, record);
    // Only a bound wheel is told its output level. The level is read after the copy above, so the
    // call gets the new value, passed in f1.
    if (pad >= 0 && PadIsWheel(base, pad)) {
      ctx.f1 = double(LoadF32(base, record + player_record::kControls + control_block::kOutputLevel));
      rex::CallGuest(ctx, base, addr::kPadSetRecordFloat, {PadBlockAddress(base), uint32_t(pad)});
    }
  }
}

}  // namespace

REX_GUEST_FUNCTION(addr::kOptionsControlDefaults, OptionsControlDefaults)
REX_GUEST_FUNCTION(addr::kControlBlockDiffers, ControlBlockDiffers)
REX_GUEST_FUNCTION(addr::kControlPresetLoad, ControlPresetLoad)
REX_GUEST_FUNCTION(addr::kPadApplyControlConfig, PadApplyControlConfig)

}  // namespace game::input
