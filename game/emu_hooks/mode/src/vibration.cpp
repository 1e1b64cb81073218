// Player 0's pad vibration: effects from the game image's tables started by priority and hold time,
// motor ramps stepped once per pass of the emulated program's hook, and new effects triggered from
// the state of the player's emulated object.
#include <algorithm>
#include <bit>
#include <cmath>

#include "game/bridges/addresses.h"
#include "game/emu_hooks/hook_layout.h"
#include "game/input/addresses.h"
#include "game/machine/addresses.h"
#include "guest/numeric.h"
#include "mode_internal.h"
#include "rex/function_table.h"

namespace game::emu_hooks {
namespace {

// Each frame step chooses an effect table, advances the running effect's motors, then reads the
// player's object from emulated RAM and asks Start for new effects. The state in the mode block
// holds the running effect, its priority and hold count, each motor's strength and remaining
// frames, and the previous wheel words. A forced start must outrank the running effect, or equal
// it once its hold is used up, so triggers within one step compete by priority. VibrationReset
// clears the table pointer, which blocks starts until the next frame step sets it again.
uint32_t State(uint32_t field) { return ModeField(mode_block::kEffectState) + field; }
int32_t Get(const uint8_t* base, uint32_t field) { return int32_t(rex::Load32(base, State(field))); }
void Put(uint8_t* base, uint32_t field, int32_t v) { rex::Store32(base, State(field), uint32_t(v)); }
float GetFloat(const uint8_t* base, uint32_t field) { return rex::LoadF32(base, State(field)); }
void PutFloat(uint8_t* base, uint32_t field, float v) { rex::StoreF32(base, State(field), v); }
float ImageFloat(const uint8_t* base, uint32_t word) {
  return rex::LoadF32(base, rex::Load32(base, addr::kImageDataHeader + 4 * word));
}

// The effect record, or 0 for a number outside the table.
uint32_t EffectRecord(const uint8_t* base, int32_t effect) {
  const uint32_t table = uint32_t(Get(base, vibration_state::kTable));
  // A cleared table and the idle effect number -1 both end here, so callers only need to test for
  // 0.
  if (table == 0 || effect < 0 || uint32_t(effect) >= vibration_effect::kCount) return 0;
  return table + vibration_effect::kSize * uint32_t(effect);
}

// Sends what the state holds at that moment, so strength, frames and priority must be stored
// before the call. The strength travels in f1, outside the argument list.
void MotorCommand(PPCContext& ctx, uint8_t* base, uint32_t motor) {
  ctx.f1 = double(GetFloat(base, vibration_state::kMotorStrength + 4 * motor));
  rex::CallGuest(ctx, base, input::addr::kPlayerVibrationStart,
                 {0, 0, uint32_t(Get(base, vibration_state::kMotorFrames + 4 * motor)), uint32_t(Get(base, vibration_state::kPriority)), motor, 0});
}

// The fraction is dropped: 5 scaled by 0.5 gives 2, and a scale of 0 gives 0.
int32_t Scaled(int32_t value, float scale) { return guest::TruncateToInt32(float(value) * scale); }

// A nonzero force tries to replace the running effect. Zero only sends the motors' current state
// again, and then the scale is not used.
void Start(PPCContext& ctx, uint8_t* base, int32_t effect, uint32_t force, float scale) {
  if (Get(base, vibration_state::kTable) == 0) return;
  if (rex::CallGuest(ctx, base, bridges::addr::kRewindIsBrowsing) != 0) return;
  // These checks stop refreshes as well as new effects. StepRunningEffect has already advanced its
  // counters and strengths by then.
  if (rex::CallGuest(ctx, base, bridges::addr::kStateFlagsFirstOnly) == 1) return;
  const uint32_t rec = EffectRecord(base, effect);
  if (rec == 0) return;
  if (force != 0) {
    const int32_t priority = int32_t(rex::Load32(base, rec + vibration_effect::kPriority));
    const int32_t running = Get(base, vibration_state::kPriority);
    // Against priority 3 with hold 5, another 3 is refused and a 4 is accepted. When idle, the
    // stored priority of -1 lets any effect of priority 0 or more in.
    if (!(priority > running || (priority == running && Get(base, vibration_state::kHold) <= 0))) return;
    Put(base, vibration_state::kEffect, effect);
    Put(base, vibration_state::kPriority, priority);
    Put(base, vibration_state::kHold, Scaled(int32_t(rex::Load32(base, rec + vibration_effect::kHold)), scale));
    for (uint32_t motor = 0; motor < 2; ++motor) {
      // The strength is taken unscaled; the scale only changes the hold and the run times.
      PutFloat(base, vibration_state::kMotorStrength + 4 * motor, rex::LoadF32(base, rec + vibration_effect::kStart + 4 * motor));
      const int32_t frames = Scaled(int32_t(rex::Load32(base, rec + vibration_effect::kRunTime + 4 * motor)), scale);
      Put(base, vibration_state::kMotorFrames + 4 * motor, frames);
      if (frames > 0) MotorCommand(ctx, base, motor);
    }
    return;
  }
  const float threshold = ImageFloat(base, image_data::kVibrationRefreshThreshold);
  for (uint32_t motor = 0; motor < 2; ++motor) {
    // A motor is sent again only if its strength changes enough over the run, rising or falling. A
    // steady one needs no refresh, as its starting command already carried its frame count.
    if (std::fabs(rex::LoadF32(base, rec + vibration_effect::kChange + 4 * motor)) > threshold &&
        Get(base, vibration_state::kMotorFrames + 4 * motor) > 0)
      MotorCommand(ctx, base, motor);
  }
}

// r3 = effect number, r4 = force byte, f1 = scale.
void VibrationStart(PPCContext& ctx, uint8_t* base) {
  Start(ctx, base, int32_t(ctx.r3), uint32_t(ctx.r4) & 0xFF, float(ctx.f1));
}

void VibrationReset(PPCContext&, uint8_t* base) {
  Put(base, vibration_state::kTable, 0);
  // The hold count can stay as it is: with priority -1, an effect of priority 0 or more is
  // accepted without looking at it.
  Put(base, vibration_state::kEffect, -1);
  Put(base, vibration_state::kPriority, -1);
  for (uint32_t i = 0; i < 2; ++i) {
    Put(base, vibration_state::kMotorFrames + 4 * i, 0);
    PutFloat(base, vibration_state::kMotorStrength + 4 * i, 0.0f);
  }
  for (uint32_t i = 0; i < 4; ++i) Put(base, vibration_state::kPrevWheel + 4 * i, 0);
}

void StepRunningEffect(PPCContext& ctx, uint8_t* base) {
  const int32_t effect = Get(base, vibration_state::kEffect);
  if (effect == -1) return;
  const uint32_t rec = EffectRecord(base, effect);
  if (rec == 0) return;
  bool running = false;
  for (uint32_t motor = 0; motor < 2; ++motor) {
    const int32_t frames = Get(base, vibration_state::kMotorFrames + 4 * motor);
    if (frames > 0) {
      Put(base, vibration_state::kMotorFrames + 4 * motor, frames - 1);
      const int32_t run = int32_t(rex::Load32(base, rec + vibration_effect::kRunTime + 4 * motor));
      if (run != 0) {
        // The change is spread over the table's unscaled run time: a change of -0.5 over 10 frames
        // moves the strength by -0.05 a pass. An effect started at scale 0.5 runs 5 frames and so
        // covers half the change. The zero test above avoids the division.
        const float step = rex::LoadF32(base, rec + vibration_effect::kChange + 4 * motor) / float(run);
        const float strength = GetFloat(base, vibration_state::kMotorStrength + 4 * motor) + step;
        PutFloat(base, vibration_state::kMotorStrength + 4 * motor, std::clamp(strength, 0.0f, 1.0f));
      }
    }
    running = running || Get(base, vibration_state::kMotorFrames + 4 * motor) > 0;
  }
  if (running) {
    // Called after the ramp so that the pad receives the new strengths.
    Start(ctx, base, effect, 0, 1.0f);
    Put(base, vibration_state::kHold, Get(base, vibration_state::kHold) - 1);
  } else if (Get(base, vibration_state::kHold) > 0) {
    // With both motors stopped, the effect keeps its priority while hold remains. The pass that
    // takes hold from 1 to 0 sets effect and priority to -1 and leaves hold at -1.
    Put(base, vibration_state::kHold, Get(base, vibration_state::kHold) - 1);
    if (Get(base, vibration_state::kHold) <= 0) {
      Put(base, vibration_state::kEffect, -1);
      Put(base, vibration_state::kPriority, -1);
      Put(base, vibration_state::kHold, Get(base, vibration_state::kHold) - 1);
    }
  }
}

// The effect a speed difference against a neighbour starts.
int32_t PairEffect(int32_t d) { return d > 40 ? 8 : d >= 21 ? 9 : 10; }

// Codes without an effect give -1, which the caller filters out.
int32_t StateCodeEffect(uint32_t code) {
  switch (code) {
    case 169: case 179: return 20;
    case 189: case 195: case 563: case 569: return 21;
    case 449: case 459: case 469: case 479: return 22;
    case 257: case 267: case 277: case 287: return 23;
    case 531: case 541: return 19;
    default: return -1;
  }
}

void VibrationFrameStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t kind = uint32_t(rex::CallGuest(ctx, base, input::addr::kPlayerPadCapsFlag, {0})) & 0xFF;
  const uint32_t tables = addr::kImageDataHeader + 4 * image_data::kVibrationTables;
  // Must be set before StepRunningEffect, which looks up its record through it. It is chosen anew
  // each pass, so after a change of pad kind the running effect number is looked up in the other
  // table.
  Put(base, vibration_state::kTable, int32_t(rex::Load32(base, tables + (kind == 0 ? 0 : 4))));
  // Runs before the triggers, so an effect started in this pass does not lose a frame at once.
  StepRunningEffect(ctx, base);

  const uint32_t state_code = rex::CallGuestU32(ctx, base, mc::kWorkRamPeek32, {addr::kEmuStateCode});
  const uint32_t record = rex::CallGuestU32(ctx, base, mc::kWorkRamPeek32, {addr::kEmuObjectPointerWord});
  const int32_t speed = int32_t(rex::CallGuestU32(ctx, base, mc::kWorkRamPeek32, {record + player_record::kSpriteWord}));
  // Follows the neighbour pointer in the player's record and reads the same word there, making the
  // values directly comparable.
  const int32_t a = int32_t(rex::CallGuestU32(
      ctx, base, mc::kWorkRamPeek32,
      {rex::CallGuestU32(ctx, base, mc::kWorkRamPeek32, {record + player_record::kNeighbourA}) + player_record::kSpriteWord}));
  const int32_t b = int32_t(rex::CallGuestU32(
      ctx, base, mc::kWorkRamPeek32,
      {rex::CallGuestU32(ctx, base, mc::kWorkRamPeek32, {record + player_record::kNeighbourB}) + player_record::kSpriteWord}));
  auto start = [&](int32_t effect, float scale) { Start(ctx, base, effect, 1, scale); };
  auto repeat = [&](int32_t first) {
    const int32_t running = Get(base, vibration_state::kEffect);
    // The first request asks for the opening effect, and later ones for its successor while either
    // is running: repeat(6) gives 6, then 7 for as long as 7 runs.
    return running == first || running == first + 1 ? first + 1 : first;
  };

  // The sign matters: a half-word of 0x8000 or more becomes negative and counts as no code. A
  // positive code that is not listed starts nothing, yet still keeps the flags below from being
  // examined.
  const int32_t code = int16_t(rex::CallGuestU32(ctx, base, mc::kWorkRamPeek16, {record + player_record::kTriggerCode}));
  if (code > 0) {
    const int32_t effect = code == 256 ? 0 : code == 168 ? 1 : code == 102 ? 2 : code == 62 ? 3 : -1;
    if (effect >= 0) start(effect, 1.0f);
  } else if (rex::CallGuestU32(ctx, base, mc::kWorkRamPeek8, {record + player_record::kTriggerFlagA}) != 0) {
    start(4, 1.0f);
  } else if (const uint32_t level =
                 rex::CallGuestU32(ctx, base, mc::kWorkRamPeek8, {record + player_record::kTriggerLevelB});
             level >= 32) {
    start(5, 1.0f);
  } else if (level == 0 &&
             rex::CallGuestU32(ctx, base, mc::kWorkRamPeek8, {record + player_record::kTriggerFlagC}) != 0 && speed > 0) {
    // Reached only at level 0; levels 1 to 31 start nothing.
    start(repeat(6), 1.0f);
  }

  switch (rex::CallGuestU32(ctx, base, mc::kWorkRamPeek8, {record + player_record::kPairState})) {
    // The two cases subtract in opposite directions. Speed 100 against 70 gives 30 and effect 9;
    // above 40 gives 8, and 20 or less, negatives included, gives 10.
    case 3: start(PairEffect(speed - a), 1.0f); break;
    case 1: start(PairEffect(b - speed), 1.0f); break;
    case 0:
    case 2: start(repeat(11), 1.0f); break;
    default: break;
  }

  uint32_t wheel[4];
  uint32_t pressed = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    wheel[i] = rex::CallGuestU32(ctx, base, mc::kWorkRamPeek16, {uint32_t(record + player_record::kWheelWords + 2 * i)});
    pressed += (wheel[i] & 0xC) != 0;
  }
  if (pressed > 0) {
    const float k = ImageFloat(base, image_data::kVibrationSpeedFactor);
    // One to four wheels select effects 14 to 17, and higher speed shortens them: a factor of 0.01
    // at speed 25 would give a scale of 0.75. The clamp keeps a negative speed from lengthening
    // them.
    start(int32_t(13 + pressed), std::clamp(1.0f - float(speed) * k, 0.0f, 1.0f));
  } else {
    bool changed = false;
    for (uint32_t i = 0; i < 4; ++i) {
      const uint32_t before = uint32_t(Get(base, vibration_state::kPrevWheel + 4 * i));
      // Detects a wheel going from bit 0x2 to bit 0x100 or back since the last pass. It is tested
      // only when no wheel has a 0xC bit set.
      changed = changed || ((wheel[i] & 0x100) && (before & 0x2)) || ((wheel[i] & 0x2) && (before & 0x100));
    }
    if (changed) start(13, 1.0f);
  }

  if (state_code != 0 && speed <= 0) {
    const int32_t effect = StateCodeEffect(state_code);
    if (effect >= 0) start(effect, 1.0f);
  }
  // Saved last and in every case; saving before the comparison would overwrite the old words it
  // needs.
  for (uint32_t i = 0; i < 4; ++i) Put(base, vibration_state::kPrevWheel + 4 * i, int32_t(wheel[i]));
}

}  // namespace

REX_GUEST_FUNCTION(addr::kVibrationStart, VibrationStart)
REX_GUEST_FUNCTION(addr::kVibrationFrameStep, VibrationFrameStep)
REX_GUEST_FUNCTION(addr::kVibrationReset, VibrationReset)

}  // namespace game::emu_hooks
