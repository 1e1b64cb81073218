// The pad block: start-up, the per-frame poll of the four ports (button word, edges, auto-repeat,
// sticks and triggers, motor output) and stopping the motors.

#include <utility>

#include "game/input/addresses.h"
#include "game/input/pad_layout.h"
#include "guest/imports.h"
#include "guest/input.h"
#include "guest/numeric.h"
#include "pads_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::input {
namespace {

using rex::Load16;
using rex::Load32;
using rex::Load8;
using rex::LoadF32;
using rex::Store16;
using rex::Store32;
using rex::Store8;
using rex::StoreF32;

// Controller buttons to the game's button word.
constexpr std::pair<uint16_t, uint32_t> kButtonBits[] = {
    {0x8000, 0x00000001}, {0x2000, 0x00000002}, {0x1000, 0x00000004}, {0x4000, 0x00000008},
    {0x0100, 0x00000040}, {0x0200, 0x00000080}, {0x0020, 0x00000100}, {0x0010, 0x00000200},
    {0x0080, 0x00000400}, {0x0040, 0x00000800}, {0x0001, 0x00001000}, {0x0008, 0x00002000},
    {0x0002, 0x00004000}, {0x0004, 0x00008000},
};
// The trigger bits fill the gap in the button word between 0x08 and 0x40 that the table above
// leaves.
constexpr uint32_t kLeftTriggerBit = 0x10;
constexpr uint32_t kRightTriggerBit = 0x20;
// A stick direction counts beyond this value; the four directions of a stick in the order up, right,
// down, left, from the given first bit.
constexpr int32_t kStickThreshold = 18000;

// The comparisons are strict, so exactly 18000 sets nothing. A diagonal sets two bits: x and y of
// 20000 with first bit 0x00010000 give 0x00030000.
uint32_t StickBits(int32_t x, int32_t y, uint32_t first_bit) {
  uint32_t bits = 0;
  if (y > kStickThreshold) bits |= first_bit;
  if (x > kStickThreshold) bits |= first_bit << 1;
  if (y < -kStickThreshold) bits |= first_bit << 2;
  if (x < -kStickThreshold) bits |= first_bit << 3;
  return bits;
}

// The port is unsigned, so a guest value of -1 becomes a very large number and fails the test too.
constexpr bool ValidPort(uint32_t port) { return port < kPortCount; }

// Takes the address of one 12-byte motor entry. Only the record changes here; the pad itself gets
// the zero speed at the next DriveMotors.
void StopMotor(uint8_t* base, uint32_t motor) {
  StoreF32(base, motor + pad_record::kMotorLevel, 0.0f);
  Store32(base, motor + pad_record::kMotorPollsLeft, 0);
  Store32(base, motor + pad_record::kMotorPriority, 0);
}

// PadVibrationA (block, port, motor): stops one motor of a port 0-3.
void PadVibrationA(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = uint32_t(ctx.r3), port = uint32_t(ctx.r4), motor = uint32_t(ctx.r5);
  if (!ValidPort(port) || motor > 1) return;
  StopMotor(base, PadRecordOf(block, port) + pad_record::kMotors + pad_record::kMotorSize * motor);
}

// PadVibrationB (block, port): stops both motors of a port 0-3.
void PadVibrationB(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = uint32_t(ctx.r3), port = uint32_t(ctx.r4);
  if (!ValidPort(port)) return;
  for (uint32_t m = 0; m < 2; ++m) StopMotor(base, PadRecordOf(block, port) + pad_record::kMotors + pad_record::kMotorSize * m);
}

// PadRecordsInit (block) -> block
void PadRecordsInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = uint32_t(ctx.r3);
  for (uint32_t port = 0; port < kPortCount; ++port) {
    const uint32_t r = PadRecordOf(block, port);
    rex::FillGuest(base, r, 0, pad_record::kSize);
    // The dead zone comes from guest memory and must be written after the clear, which would zero
    // it.
    StoreF32(base, r + pad_record::kDeadZone, LoadF32(base, addr::kStickDeadZone));
    rex::CallGuest(ctx, base, addr::kPadVibrationB, {block, port});
  }
  // These three belong to the block and serve all four ports, so they are set once, after the
  // loop.
  Store32(base, block + pad_block::kRepeatMask, pad_block::kStartRepeatMask);
  Store8(base, block + pad_block::kRepeatDelay, pad_block::kStartRepeatDelay);
  Store8(base, block + pad_block::kRepeatInterval, pad_block::kStartRepeatInterval);
  ctx.r3 = block;
}

// PadBlockInit (block) -> block
void PadBlockInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, addr::kPadRecordsInit, {block});
  // The wheel functions count from the device base, not from the start of the block.
  rex::CallGuest(ctx, base, addr::kWheelRecordsInit, {block + pad_block::kWheels});
  ctx.r3 = block;
}

// A new connection: the dead zone, then what the capabilities tell. A failed capability read keeps
// the fields (and the motors) as they were.
void Connect(PPCContext& ctx, uint8_t* base, uint32_t block, uint32_t port, uint32_t r, uint32_t caps) {
  // Marked before the capability read, so Connect runs once per connection even if that read
  // fails.
  Store8(base, r + pad_record::kConnected, 1);
  StoreF32(base, r + pad_record::kDeadZone, LoadF32(base, addr::kStickDeadZone));
  if (rex::CallGuest(ctx, base, guest::kInputGetCapabilities, {port, guest::input::capabilities::kQueryGamepad, caps}) != 0) return;
  // One motor with a nonzero speed is enough. The byte is only ever raised here; PadPoll clears it
  // when the port stops answering.
  if (Load16(base, caps + guest::input::capabilities::kLeftMotorSpeed) != 0 || Load16(base, caps + guest::input::capabilities::kRightMotorSpeed) != 0) {
    Store8(base, r + pad_record::kHasMotors, 1);
  }
  rex::CallGuest(ctx, base, addr::kPadVibrationB, {block, port});
  Store8(base, r + pad_record::kCapsFlag2, (Load16(base, caps + guest::input::capabilities::kFlags) & 0x0002) != 0 ? 1 : 0);
  // This word decides whether PadPollAll goes on to poll a wheel on the port.
  Store32(base, r + pad_record::kWheel, Load8(base, caps + guest::input::capabilities::kSubType) == guest::input::capabilities::kSubTypeWheel ? 1 : 0);
}

// Turns one controller state into the record's held word, sticks and triggers. Edges are left to
// UpdateEdgesAndRepeat, which compares the held word with that of the poll before.
void ApplyState(uint8_t* base, uint32_t r, uint32_t state) {
  const uint32_t g = state + guest::input::state::kGamepad;
  const uint16_t buttons = Load16(base, g + guest::input::gamepad::kButtons);
  const uint8_t lt = Load8(base, g + guest::input::gamepad::kLeftTrigger), rt = Load8(base, g + guest::input::gamepad::kRightTrigger);
  // The cast to int16_t restores the sign: a raw 0x8000 becomes -32768, where a plain widening
  // would give 32768 and count as up or right.
  const int32_t lx = int16_t(Load16(base, g + guest::input::gamepad::kLeftX)), ly = int16_t(Load16(base, g + guest::input::gamepad::kLeftY));
  const int32_t rx = int16_t(Load16(base, g + guest::input::gamepad::kRightX)), ry = int16_t(Load16(base, g + guest::input::gamepad::kRightY));
  uint32_t held = 0;
  for (auto [from, to] : kButtonBits) {
    if (buttons & from) held |= to;
  }
  // Triggers have no threshold here: a value of 1 already counts as held.
  if (lt != 0) held |= kLeftTriggerBit;
  if (rt != 0) held |= kRightTriggerBit;
  // The left stick takes bits 16-19 and the right stick bits 20-23, above the buttons and
  // triggers.
  held |= StickBits(lx, ly, 0x00010000) | StickBits(rx, ry, 0x00100000);
  Store32(base, r + pad_record::kHeld, held);
  Store32(base, r + pad_record::kLeftX, uint32_t(lx));
  Store32(base, r + pad_record::kLeftY, uint32_t(ly));
  Store32(base, r + pad_record::kRightX, uint32_t(rx));
  Store32(base, r + pad_record::kRightY, uint32_t(ry));
  // The shift brings the trigger byte near the positive range of a stick: 255 becomes 32640.
  Store32(base, r + pad_record::kLeftTrigger, uint32_t(lt) << 7);
  Store32(base, r + pad_record::kRightTrigger, uint32_t(rt) << 7);
  // Kept so that PadPoll can skip a state whose packet number has not changed; the held word then
  // simply stays.
  Store32(base, r + pad_record::kPacketNumber, Load32(base, state + guest::input::state::kPacketNumber));
}

// Each motor's speed, then its countdown: the speed sent is the one from before the countdown.
void DriveMotors(PPCContext& ctx, uint8_t* base, uint32_t block, uint32_t port, uint32_t r, uint32_t vibration) {
  // A pad without motors still gets a vibration request, with both speeds zero.
  uint16_t speeds[2] = {0, 0};
  if (Load8(base, r + pad_record::kHasMotors) != 0) {
    const float scale = LoadF32(base, addr::kMotorSpeedScale);
    for (uint32_t m = 0; m < 2; ++m) {
      const uint32_t motor = r + pad_record::kMotors + pad_record::kMotorSize * m;
      const float product = LoadF32(base, motor + pad_record::kMotorLevel) * scale;
      // Only the low 16 bits are kept, so level times scale has to lie within 0-65535.
      speeds[m] = uint16_t(guest::TruncateToInt32(product));
      const int32_t left = int32_t(Load32(base, motor + pad_record::kMotorPollsLeft));
      // A count of 0 means no time limit, and the level lasts until something stops the motor. A
      // count of 3 sends the level on three polls; the third brings the count to 0 and clears the
      // entry, so the fourth poll sends 0.
      if (left > 0) {
        Store32(base, motor + pad_record::kMotorPollsLeft, uint32_t(left - 1));
        if (left - 1 == 0) rex::CallGuest(ctx, base, addr::kPadVibrationA, {block, port, m});
      }
    }
  }
  Store16(base, vibration + guest::input::vibration::kLeftMotorSpeed, speeds[0]);
  Store16(base, vibration + guest::input::vibration::kRightMotorSpeed, speeds[1]);
  rex::CallGuest(ctx, base, guest::kInputSetState, {port, vibration});
}

void UpdateEdgesAndRepeat(uint8_t* base, uint32_t block, uint32_t r) {
  // Both words are read before kPrevious is overwritten below. With previous 0x5 and held 0x6,
  // pressed is 0x2 and released is 0x1.
  const uint32_t prev = Load32(base, r + pad_record::kPrevious), held = Load32(base, r + pad_record::kHeld);
  const uint32_t pressed = held & ~prev;
  Store32(base, r + pad_record::kRepeat, 0);
  Store32(base, r + pad_record::kPressed, pressed);
  Store32(base, r + pad_record::kReleased, prev & ~held);
  Store32(base, r + pad_record::kPrevious, held);

  const uint32_t mask = Load32(base, block + pad_block::kRepeatMask);
  const uint32_t delay = Load8(base, block + pad_block::kRepeatDelay);
  const uint32_t interval = Load8(base, block + pad_block::kRepeatInterval);
  // A new press of a masked button reports at once and restarts the delay for the others still
  // held. With no masked button held, the counter rests at 0 and the repeat word is empty.
  if ((mask & held) == 0 || (mask & pressed) != 0) {
    Store16(base, r + pad_record::kRepeatCounter, 0);
    Store32(base, r + pad_record::kRepeat, mask & pressed);
    return;
  }
  uint16_t counter = Load16(base, r + pad_record::kRepeatCounter);
  // Steps back by one interval before the increment, so the counter does not wrap to 0 and the
  // rhythm holds: with interval 3, 65535 becomes 65532 and then 65533, the same phase as 65536.
  if (counter == 0xFFFF) counter = uint16_t(0xFFFF - interval);
  ++counter;
  Store16(base, r + pad_record::kRepeatCounter, counter);
  // An interval of 0 never divides: the button does not repeat.
  if (interval != 0 && counter > delay && (counter - delay) % interval == 0) {
    // One counter serves the whole port, so all masked buttons that are held repeat together.
    Store32(base, r + pad_record::kRepeat, mask & held);
  }
}

// PadPoll (block, port)
void PadPoll(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = uint32_t(ctx.r3), port = uint32_t(ctx.r4);
  if (!ValidPort(port)) return;
  const uint32_t r = PadRecordOf(block, port);
  // One stack frame holds the state, capabilities and vibration buffers, one after the other.
  rex::GuestStackFrame frame(ctx, base,
                             guest::input::state::kSize + guest::input::capabilities::kSize +
                                 guest::input::vibration::kSize);
  const uint32_t state = frame.Local();
  const uint32_t caps = frame.Local(guest::input::state::kSize);
  const uint32_t vibration = frame.Local(guest::input::state::kSize + guest::input::capabilities::kSize);

  if (rex::CallGuest(ctx, base, guest::kInputGetState, {port, state}) == 0) {
    // Must come before DriveMotors, which relies on the motor byte that Connect fills in.
    if (Load8(base, r + pad_record::kConnected) == 0) Connect(ctx, base, block, port, r, caps);
    if (!SystemOverlayShowing(base)) {
      if (Load32(base, state + guest::input::state::kPacketNumber) != Load32(base, r + pad_record::kPacketNumber)) {
        ApplyState(base, r, state);
      }
    } else {
      // Held buttons count as released while the overlay shows, so a press made in it does not
      // reach the game.
      Store32(base, r + pad_record::kHeld, 0);
      // With the stored number at 0, the next nonzero packet number differs, and buttons still
      // held after the overlay closes are read again even if the pad has not changed.
      Store32(base, r + pad_record::kPacketNumber, 0);
      // Stopped before DriveMotors runs, so the speeds sent on this same poll are already zero.
      rex::CallGuest(ctx, base, addr::kPadVibrationB, {block, port});
    }
    DriveMotors(ctx, base, block, port, r, vibration);
  } else {
    // The port did not answer. With the connected byte at 0, the next successful read goes through
    // Connect again.
    Store8(base, r + pad_record::kConnected, 0);
    Store8(base, r + pad_record::kHasMotors, 0);
    Store8(base, r + pad_record::kCapsFlag2, 0);
    Store32(base, r + pad_record::kWheel, 0);
    Store32(base, r + pad_record::kHeld, 0);
    rex::CallGuest(ctx, base, addr::kPadVibrationB, {block, port});
  }
  // Runs for a lost pad too: the held word is then 0, so buttons that were down report one
  // release.
  UpdateEdgesAndRepeat(base, block, r);
}

// PadPollAll (block) -> 1: every port, and the wheel behind a port that has one.
void PadPollAll(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = uint32_t(ctx.r3);
  const uint32_t devices = block + pad_block::kWheels;
  for (uint32_t port = 0; port < kPortCount; ++port) {
    rex::CallGuest(ctx, base, addr::kPadPoll, {block, port});
    // Read after the poll, since PadPoll may have just set or cleared the word.
    const bool wheel = Load32(base, PadRecordOf(block, port) + pad_record::kWheel) == 1;
    // The force feedback step runs only after a wheel poll with a nonzero result. A port without a
    // wheel, or with a failed wheel poll, has its wheel record reset on each pass.
    if (wheel && rex::CallGuest(ctx, base, addr::kWheelPoll, {devices, port}) != 0) {
      rex::CallGuest(ctx, base, addr::kForceFeedbackUpdate, {devices, port});
    } else {
      rex::CallGuest(ctx, base, addr::kWheelRecordReset, {devices, port});
    }
  }
  ctx.r3 = 1;
}

}  // namespace

// The functions call one another by these guest addresses through CallGuest, so each has to be
// registered here.
REX_GUEST_FUNCTION(addr::kPadBlockInit, PadBlockInit)
REX_GUEST_FUNCTION(addr::kPadRecordsInit, PadRecordsInit)
REX_GUEST_FUNCTION(addr::kPadPollAll, PadPollAll)
REX_GUEST_FUNCTION(addr::kPadPoll, PadPoll)
REX_GUEST_FUNCTION(addr::kPadVibrationA, PadVibrationA)
REX_GUEST_FUNCTION(addr::kPadVibrationB, PadVibrationB)

}  // namespace game::input
