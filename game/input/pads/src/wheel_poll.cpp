// Wheel records: start-up and reset, the per-poll read of a wheel's properties (range, pedals,
// steering, shift paddles, selector), the accessors the player layer reads and the force-feedback
// settings it writes.

#include <bit>
#include <cmath>

#include "game/input/addresses.h"
#include "game/input/pad_layout.h"
#include "guest/imports.h"
#include "pads_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::input {
namespace {

using rex::Load32;
using rex::Load8;
using rex::LoadF32;
using rex::Store32;
using rex::Store8;
using rex::StoreF32;

// The parameter is unsigned, so a negative port arrives as a huge value and fails this one
// comparison too.
constexpr bool ValidPort(uint32_t port) { return port < kPortCount; }

// The fields a reset gives their start values; the request blocks and event handles stay.
void ResetRecord(uint8_t* base, uint32_t r) {
  // The cleared flag makes the next poll read the rotation range and the selector again, even when
  // the device reports no new data.
  Store8(base, r + wheel_record::kPropertiesRead, 0);
  StoreF32(base, r + wheel_record::kPedalOne, 0.0f);
  StoreF32(base, r + wheel_record::kPedalTwo, 0.0f);
  StoreF32(base, r + wheel_record::kSteering, 0.0f);
  Store8(base, r + wheel_record::kShiftEvent, 0);
  Store8(base, r + wheel_record::kSelector, 0);
  Store8(base, r + wheel_record::kShiftHoldOff, 0);
  StoreF32(base, r + wheel_record::kRange, LoadF32(base, addr::kWheelRangeReset));
  Store8(base, r + wheel_record::kSelectorPresent, 0);
  // From this state the force-feedback steps reset the device and upload the effects again before
  // anything plays.
  Store32(base, r + wheel_record::kForceState, force_state::kResetNeeded);
  Store8(base, r + wheel_record::kOutstanding, 0);
  // Current and requested set start out different, so the first ready step finds a switch to make
  // and starts set 0.
  Store32(base, r + wheel_record::kCurrentSet, force_effect_set::kNone);
  Store32(base, r + wheel_record::kRequestedSet, 0);
  StoreF32(base, r + wheel_record::kForceScale, 1.0f);
  // Level and level sent start equal, so the level alone causes no request; it goes out with the
  // first set switch.
  StoreF32(base, r + wheel_record::kLevelSent, 1.0f);
  StoreF32(base, r + wheel_record::kLevel, 1.0f);
}

// The six effect records: {identifier, word +4, word +8, word +12, word +44, +48, +52, +56, +60}.
constexpr int32_t kEffectWords[force_effect::kCount][9] = {
    {1, 1, 12, 255, 127, 0, 0, 0, 0},          {2, 1, 4, 255, 127, 0, 0, 0, 0},
    {3, 11, 4, 255, 0, 127, 127, 255, 255},    {4, 8, 4, 255, 0, 127, 127, 255, 255},
    {5, 10, 4, 255, 0, -127, -127, 255, 255},  {6, 8, 4, 255, 0, -127, -127, 255, 255},
};
// Column w of kEffectWords goes to byte kEffectWordOffsets[w] of its record, so the two arrays
// must keep the same order. For example, column 5 of the fifth effect, -127, lands at byte 48.
constexpr uint32_t kEffectWordOffsets[9] = {0, 4, 8, 12, 44, 48, 52, 56, 60};

// WheelRecordsInit (device base)
void WheelRecordsInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t devices = uint32_t(ctx.r3);
  for (uint32_t port = 0; port < kPortCount; ++port) {
    const uint32_t r = WheelRecordOf(devices, port);
    ResetRecord(base, r);
    // Start-up alone clears the event handles here; a reset that did so would lose events that are
    // still open.
    Store32(base, r + wheel_record::kEventA, 0);
    Store32(base, r + wheel_record::kEventB, 0);
  }
  // The loop below writes only nine words of each record, so the fill is what makes the bytes
  // between them, such as 16 to 43, zero.
  rex::FillGuest(base, addr::kForceEffectTable, 0, force_effect::kTableSize);
  for (uint32_t e = 0; e < force_effect::kCount; ++e) {
    for (uint32_t w = 0; w < 9; ++w) {
      Store32(base, addr::kForceEffectTable + force_effect::kRecordSize * e + kEffectWordOffsets[w],
              uint32_t(kEffectWords[e][w]));
    }
  }
}

// WheelRecordReset (device base, port)
void WheelRecordReset(PPCContext& ctx, uint8_t* base) {
  const uint32_t devices = uint32_t(ctx.r3), port = uint32_t(ctx.r4);
  if (ValidPort(port)) ResetRecord(base, WheelRecordOf(devices, port));
}

// The property queries take the 16-byte identifier by value, in two doublewords.
bool QueryProperty(PPCContext& ctx, uint8_t* base, uint32_t function, uint32_t device, uint32_t id, uint32_t out) {
  // The identifier sits in guest memory and is passed as its two halves; a nonzero result means
  // the property was read into out.
  return rex::CallGuest(ctx, base, function, {device, rex::Load64(base, id), rex::Load64(base, id + 8), out}) != 0;
}

// Steering rescaled to the steering lock: the share r of the rotation range maps to full steering.
float RescaleSteering(float steering, float range, float lock) {
  // Written as a negated comparison so that a NaN range also returns the steering unchanged, as
  // zero and negative ranges do.
  if (!(range > 0.0f)) return steering;
  const float share = lock / range;
  // A lock at or beyond the wheel's range needs no stretching, and a zero or negative one has no
  // meaningful share.
  if (!(share > 0.0f && share < 1.0f)) return steering;
  // Clamping before the division keeps the result within 1. With a range of 900 and a lock of 270
  // the share is 0.3: steering 0.15 gives 0.5, and 0.6 is cut to 0.3 and gives 1.
  const float magnitude = std::fmin(std::fabs(steering), share) / share;
  // The sign was dropped by fabs and is put back here; negative zero comes out as plain zero.
  return std::signbit(steering) && steering != 0.0f ? -magnitude : magnitude;
}

// The rotation range, the selector: read once after each reset. False when the range cannot be read.
bool ReadOneTimeProperties(PPCContext& ctx, uint8_t* base, uint32_t r, uint32_t device, uint32_t value) {
  // On failure the read flag stays 0, so the next poll tries again.
  if (!QueryProperty(ctx, base, guest::kInputDeviceGetInt, device, guest::kInputPropertyRotationRange, value)) {
    return false;
  }
  int32_t range = int32_t(Load32(base, value));
  // These three readings are replaced by 270 degrees of range. The comparison is on 32 bits, so
  // 0xFFFF means 65535 here, not -1.
  if (range == 0 || range == 0xFFFF || range == 0xFFC0) range = 270;
  StoreF32(base, r + wheel_record::kRange, float(range));
  Store8(base, r + wheel_record::kSelectorPresent, 0);
  // The selector counts as present only if both queries succeed, the kind is at least 4 and the
  // fitted word is nonzero. Both use the same out word, so the kind must be tested before the
  // second query overwrites it.
  if (QueryProperty(ctx, base, guest::kInputDeviceGetInt, device, guest::kInputPropertySelectorKind, value) &&
      int32_t(Load32(base, value)) >= 4 &&
      QueryProperty(ctx, base, guest::kInputDeviceGetInt, device, guest::kInputPropertySelectorFitted, value) &&
      Load32(base, value) != 0) {
    Store8(base, r + wheel_record::kSelectorPresent, 1);
  }
  // Set even when the selector queries fail: a selector missed here is not looked for again until
  // the record is reset.
  Store8(base, r + wheel_record::kPropertiesRead, 1);
  return true;
}

// A paddle reports one shift, then holds off for a number of polls.
void ReadShift(PPCContext& ctx, uint8_t* base, uint32_t r, uint32_t device, uint32_t value) {
  // WheelPoll has already counted this poll off. With a hold-off of 3, a shift at poll 0 is
  // followed by counts 2 and 1, which suppress the paddles, and poll 3 reads them again. A paddle
  // still held then reports another shift.
  if (int8_t(Load8(base, r + wheel_record::kShiftHoldOff)) > 0) {
    Store8(base, r + wheel_record::kShiftEvent, 0);
    return;
  }
  Store32(base, value, 0);
  const bool down_read =
      QueryProperty(ctx, base, guest::kInputDeviceGetBool, device, guest::kInputPropertyShiftDown, value);
  // Down is asked first, so it wins when both paddles are pressed.
  if (down_read && Load32(base, value) != 0) {
    Store8(base, r + wheel_record::kShiftHoldOff, wheel_record::kShiftHoldOffPolls);
    Store8(base, r + wheel_record::kShiftEvent, uint8_t(-1));
    return;
  }
  // The word can be nonzero here only after a failed query; the up paddle is then not asked and
  // the event keeps its value.
  if (Load32(base, value) != 0) return;
  Store32(base, value, 0);
  if (QueryProperty(ctx, base, guest::kInputDeviceGetBool, device, guest::kInputPropertyShiftUp, value) &&
      Load32(base, value) != 0) {
    Store8(base, r + wheel_record::kShiftEvent, 1);
    Store8(base, r + wheel_record::kShiftHoldOff, wheel_record::kShiftHoldOffPolls);
  } else {
    Store8(base, r + wheel_record::kShiftEvent, 0);
  }
}

// WheelPoll (device base, port) -> 1 when the device could be read, else 0
void WheelPoll(PPCContext& ctx, uint8_t* base) {
  const uint32_t devices = uint32_t(ctx.r3), port = uint32_t(ctx.r4);
  if (!ValidPort(port)) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t r = WheelRecordOf(devices, port);
  // Three guest words, since the called guest functions write their results through guest
  // addresses.
  rex::GuestStackFrame frame(ctx, base, 12);
  const uint32_t handle = frame.Local(), new_data = frame.Local(4), value = frame.Local(8);
  Store32(base, handle, 0);
  Store32(base, new_data, 0);
  if (rex::CallGuest(ctx, base, guest::kInputGetRawState, {port, handle, new_data}) == 0) {
    ctx.r3 = 0;
    return;
  }
  // The hold-off counts successful reads, including those without new data, and must drop before
  // ReadShift tests it.
  const int8_t hold_off = int8_t(Load8(base, r + wheel_record::kShiftHoldOff));
  if (hold_off > 0) Store8(base, r + wheel_record::kShiftHoldOff, uint8_t(hold_off - 1));
  // Without new data the pedals, steering and selector keep their values, but the shift event is
  // cleared so that one shift is not seen twice. While the one-time properties are still unread,
  // the poll goes on regardless.
  if (Load32(base, new_data) == 0 && Load8(base, r + wheel_record::kPropertiesRead) == 1) {
    Store8(base, r + wheel_record::kShiftEvent, 0);
    ctx.r3 = 1;
    return;
  }
  const uint32_t device = Load32(base, handle);
  if (Load8(base, r + wheel_record::kPropertiesRead) == 0 && !ReadOneTimeProperties(ctx, base, r, device, value)) {
    ctx.r3 = 0;
    return;
  }
  // The float is copied as its raw bits; a failed query leaves the previous pedal value in place.
  if (QueryProperty(ctx, base, guest::kInputDeviceGetFloat, device, guest::kInputPropertyPedalOne, value)) {
    Store32(base, r + wheel_record::kPedalOne, Load32(base, value));
  }
  if (QueryProperty(ctx, base, guest::kInputDeviceGetFloat, device, guest::kInputPropertyPedalTwo, value)) {
    Store32(base, r + wheel_record::kPedalTwo, Load32(base, value));
  }
  if (QueryProperty(ctx, base, guest::kInputDeviceGetFloat, device, guest::kInputPropertySteering, value)) {
    // The lock is one value for all ports, read afresh here, so a change takes effect with the
    // next new data.
    const float lock = LoadF32(base, devices + wheel_record::kSteeringLockFromDevices);
    StoreF32(base, r + wheel_record::kSteering, RescaleSteering(LoadF32(base, value), LoadF32(base, r + wheel_record::kRange), lock));
  }
  ReadShift(ctx, base, r, device, value);
  if (Load8(base, r + wheel_record::kSelectorPresent) == 1) {
    // Unlike the pedals, a selector that cannot be read falls back to 0 instead of keeping its
    // last position.
    const bool read =
        QueryProperty(ctx, base, guest::kInputDeviceGetInt, device, guest::kInputPropertySelectorPosition, value);
    Store8(base, r + wheel_record::kSelector, read ? uint8_t(Load32(base, value)) : 0);
  }
  ctx.r3 = 1;
}

// The accessors: (block, port); a port outside 0-3 reads 0.
uint32_t WheelField(const PPCContext& ctx, uint32_t offset) {
  // The accessors receive the pad block, not the device base the poll gets, hence the added
  // kWheels. The port is not checked here, so callers must test it first.
  return uint32_t(ctx.r3) + pad_block::kWheels + wheel_record::kSize * uint32_t(ctx.r4) + offset;
}

void WheelFloat(PPCContext& ctx, uint8_t* base, uint32_t offset) {
  ctx.f1 = ValidPort(uint32_t(ctx.r4)) ? double(LoadF32(base, WheelField(ctx, offset))) : 0.0;
}

void WheelPedalOne(PPCContext& ctx, uint8_t* base) { WheelFloat(ctx, base, wheel_record::kPedalOne); }
void WheelPedalTwo(PPCContext& ctx, uint8_t* base) { WheelFloat(ctx, base, wheel_record::kPedalTwo); }
void WheelSteering(PPCContext& ctx, uint8_t* base) { WheelFloat(ctx, base, wheel_record::kSteering); }

void WheelShiftEvent(PPCContext& ctx, uint8_t* base) {
  // The event is a signed byte: 0xFF is widened to -1 across the whole register, which callers
  // need to tell down from up.
  ctx.r3 = ValidPort(uint32_t(ctx.r4)) ? uint64_t(int64_t(int8_t(Load8(base, WheelField(ctx, wheel_record::kShiftEvent))))) : 0;
}

void WheelSelector(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = ValidPort(uint32_t(ctx.r4)) ? uint64_t(int64_t(int8_t(Load8(base, WheelField(ctx, wheel_record::kSelector))))) : 0;
}

// PadSetEffectRequest (block, port, effect set, f1 scale)
void PadSetEffectRequest(PPCContext& ctx, uint8_t* base) {
  if (!ValidPort(uint32_t(ctx.r4))) return;
  // This only records the request; the set number is not range-checked here, and nothing reaches
  // the device until a force-feedback step.
  Store32(base, WheelField(ctx, wheel_record::kRequestedSet), uint32_t(ctx.r5));
  StoreF32(base, WheelField(ctx, wheel_record::kForceScale), float(ctx.f1));
}

// PadSetRecordFloat (block, port, f1 level)
void PadSetRecordFloat(PPCContext& ctx, uint8_t* base) {
  // A level that differs from the level last sent makes a ready force-feedback step send a new
  // gain.
  if (ValidPort(uint32_t(ctx.r4))) StoreF32(base, WheelField(ctx, wheel_record::kLevel), float(ctx.f1));
}

}  // namespace

REX_GUEST_FUNCTION(addr::kWheelRecordsInit, WheelRecordsInit)
REX_GUEST_FUNCTION(addr::kWheelRecordReset, WheelRecordReset)
REX_GUEST_FUNCTION(addr::kWheelPoll, WheelPoll)
REX_GUEST_FUNCTION(addr::kWheelPedalOne, WheelPedalOne)
REX_GUEST_FUNCTION(addr::kWheelPedalTwo, WheelPedalTwo)
REX_GUEST_FUNCTION(addr::kWheelSteering, WheelSteering)
REX_GUEST_FUNCTION(addr::kWheelShiftEvent, WheelShiftEvent)
REX_GUEST_FUNCTION(addr::kWheelSelector, WheelSelector)
REX_GUEST_FUNCTION(addr::kPadSetEffectRequest, PadSetEffectRequest)
REX_GUEST_FUNCTION(addr::kPadSetRecordFloat, PadSetRecordFloat)

}  // namespace game::input
