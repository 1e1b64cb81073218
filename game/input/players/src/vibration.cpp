// Vibration requests: the pad's two motor slots with their priorities, a player's requests on the
// bound pad, and a wheel's force-effect request and level.

#include "game/assets/addresses.h"
#include "game/input/addresses.h"
#include "players_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::input {
namespace {

bool ValidPad(int32_t pad) { return pad >= 0 && pad < int32_t(kPortCount); }

// The lower bound first: a NaN level passes both tests and stays.
float ClampLevel(float level) {
  if (level < 0.0f) level = 0.0f;
  if (level > 1.0f) level = 1.0f;
  return level;
}

void StartSlot(uint8_t* base, uint32_t pad_record, uint32_t motor, int32_t frames, int32_t priority, float level) {
  const uint32_t slot = pad_record + pad_record::kMotors + pad_record::kMotorSize * motor;
  if (priority < int32_t(rex::Load32(base, slot + pad_record::kMotorPriority))) return;
  rex::StoreF32(base, slot + pad_record::kMotorLevel, ClampLevel(level));
  rex::Store32(base, slot + pad_record::kMotorPollsLeft, uint32_t(frames));
  rex::Store32(base, slot + pad_record::kMotorPriority, uint32_t(priority));
}

// PadMotorStart (block, pad, frames, priority, motor, f1 level)
void PadMotorStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = uint32_t(ctx.r3), motor = uint32_t(ctx.r7);
  const int32_t pad = int32_t(ctx.r4);
  if (!ValidPad(pad) || motor > 1) return;
  StartSlot(base, block + pad_record::kSize * uint32_t(pad), motor, int32_t(ctx.r5), int32_t(ctx.r6), float(ctx.f1));
}

// PadMotorsStart (block, pad, frames, priority, f1 level)
void PadMotorsStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = uint32_t(ctx.r3);
  const int32_t pad = int32_t(ctx.r4);
  if (!ValidPad(pad)) return;
  for (uint32_t motor = 0; motor < 2; ++motor) {
    StartSlot(base, block + pad_record::kSize * uint32_t(pad), motor, int32_t(ctx.r5), int32_t(ctx.r6), float(ctx.f1));
  }
}

// PlayerVibrationStart (player, ignored, frames, priority, motor, force, f1 level)
void PlayerVibrationStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3), frames = uint32_t(ctx.r5), priority = uint32_t(ctx.r6);
  const uint32_t motor = uint32_t(ctx.r7);
  const bool force = (ctx.r8 & 0xFF) != 0;
  if (!IsPlayer(player)) return;
  const uint32_t record = PlayerRecord(player);
  if (!force && rex::Load8(base, record + player_record::kControls + control_block::kVibration) == 0) return;
  const uint32_t pad = rex::Load32(base, record + player_record::kPad), block = PadBlockAddress(base);
  if (motor <= 1) {
    rex::CallGuest(ctx, base, addr::kPadMotorStart, {block, pad, frames, priority, motor});
  } else {
    rex::CallGuest(ctx, base, addr::kPadMotorsStart, {block, pad, frames, priority});
  }
}

// PlayerVibrationStop (player, motor)
void PlayerVibrationStop(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3), motor = uint32_t(ctx.r4);
  if (!IsPlayer(player)) return;
  const uint32_t pad = rex::Load32(base, PlayerRecord(player) + player_record::kPad), block = PadBlockAddress(base);
  if (motor <= 1) {
    rex::CallGuest(ctx, base, addr::kPadVibrationA, {block, pad, motor});
  } else {
    rex::CallGuest(ctx, base, addr::kPadVibrationB, {block, pad});
  }
}

// The bound pad of player 0 or 1 when it is a wheel, else -1.
int32_t WheelPadOf(const uint8_t* base, uint32_t player) {
  if (!IsPlayer(player)) return -1;
  const int32_t pad = BoundPad(base, PlayerRecord(player));
  return pad >= 0 && PadIsWheel(base, pad) ? pad : -1;
}

// PlayerPadSetFloat (player, effect set, f1 scale)
void PlayerPadSetFloat(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = uint32_t(ctx.r3), set = uint32_t(ctx.r4);
  const double scale = ctx.f1;
  const int32_t pad = WheelPadOf(base, player);
  if (pad < 0) return;
  const uint32_t block = PadBlockAddress(base);
  ctx.f1 = scale;
  rex::CallGuest(ctx, base, addr::kPadSetEffectRequest, {block, uint32_t(pad), set});
  ctx.f1 = double(rex::LoadF32(base, PlayerRecord(player) + player_record::kControls + control_block::kOutputLevel));
  rex::CallGuest(ctx, base, addr::kPadSetRecordFloat, {block, uint32_t(pad)});
}

// PlayerPadHookCall (player, value): nothing but the shared empty function for a wheel.
void PlayerPadHookCall(PPCContext& ctx, uint8_t* base) {
  if (WheelPadOf(base, uint32_t(ctx.r3)) >= 0) rex::CallGuest(ctx, base, assets::addr::kEmptyDebugMessage);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kPadMotorStart, PadMotorStart)
REX_GUEST_FUNCTION(addr::kPadMotorsStart, PadMotorsStart)
REX_GUEST_FUNCTION(addr::kPlayerVibrationStart, PlayerVibrationStart)
REX_GUEST_FUNCTION(addr::kPlayerVibrationStop, PlayerVibrationStop)
REX_GUEST_FUNCTION(addr::kPlayerPadSetFloat, PlayerPadSetFloat)
REX_GUEST_FUNCTION(addr::kPlayerPadHookCall, PlayerPadHookCall)

}  // namespace game::input
