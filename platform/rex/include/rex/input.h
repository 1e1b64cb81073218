#pragma once
// Controllers for the guest's input library. The first four SDL game controllers and wheels (joysticks
// of SDL's wheel type) take the ports 0-3 in the order they connect and keep them until they are
// removed. The UI thread feeds SDL's events in and writes each port's snapshot under one lock; the
// guest main thread reads the snapshots and drives the motors. Every change of a port raises its
// packet number, so a reader can tell new state from old.
//
// Force feedback goes to a back end: on SDL no device reports force feedback; tests put a scripted
// one in its place.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

union SDL_Event;

namespace rex::input {

constexpr uint32_t kPortCount = 4;

// Button bits of a snapshot, in the console controller's layout.
namespace button {
constexpr uint16_t kDpadUp = 0x0001;
constexpr uint16_t kDpadDown = 0x0002;
constexpr uint16_t kDpadLeft = 0x0004;
constexpr uint16_t kDpadRight = 0x0008;
constexpr uint16_t kStart = 0x0010;
constexpr uint16_t kBack = 0x0020;
constexpr uint16_t kLeftThumb = 0x0040;
constexpr uint16_t kRightThumb = 0x0080;
constexpr uint16_t kLeftShoulder = 0x0100;
constexpr uint16_t kRightShoulder = 0x0200;
constexpr uint16_t kA = 0x1000;
constexpr uint16_t kB = 0x2000;
constexpr uint16_t kX = 0x4000;
constexpr uint16_t kY = 0x8000;
}  // namespace button

enum class DeviceKind : uint8_t { kNone, kGamepad, kWheel };

struct PadSnapshot {
  DeviceKind kind = DeviceKind::kNone;
  bool has_motors = false;
  uint32_t packet = 0;  // never 0 while a device is on the port
  uint16_t buttons = 0;
  uint8_t left_trigger = 0, right_trigger = 0;
  int16_t left_x = 0, left_y = 0, right_x = 0, right_y = 0;  // Y is positive upwards
  // Wheels: steering -1 (left) to 1 (right), pedals 0 (released) to 1, the two shift paddles. A
  // wheel's state also fills the fields above: steering as the left stick's X, pedal one as the right
  // trigger, pedal two as the left trigger.
  float steering = 0.0f;
  float pedal_one = 0.0f, pedal_two = 0.0f;
  bool shift_down = false, shift_up = false;
};

// The port's state; kind kNone for an empty port or one outside 0-3.
PadSnapshot Snapshot(uint32_t port);

// Sends the motor speeds (left = low frequency, right = high frequency) to the port's device for a
// short while; the reader renews them on every poll, so the motors stop soon after polling stops.
// False when the port has no device.
bool SetMotorSpeeds(uint32_t port, uint16_t left, uint16_t right);

// How long one SetMotorSpeeds keeps the motors running without a renewal.
constexpr uint32_t kMotorRenewalMs = 250;

// One SDL event on the UI thread: arrivals and removals of game controllers and joysticks, their
// buttons, axes and hats. True when the event was a controller's.
bool HandleEvent(const SDL_Event& event);

// Closes every device and empties the ports (before SDL's joystick subsystem goes down).
void CloseAll();

// ---- force feedback ----

struct ForceRequest {
  enum class Kind : uint8_t { kReset, kDefineEffects, kPlayEffects, kSetGain };
  Kind kind = Kind::kReset;
  uint32_t port = 0;
  // kDefineEffects: every word of the effect records; kPlayEffects: {effect id, operation} pairs.
  std::vector<uint32_t> words;
  uint32_t count = 0;  // effects or pairs
  uint32_t value = 0;  // kPlayEffects: the mode; kSetGain: the gain
};

// A request either starts (result 997) and finishes later with the extended error (0 for success),
// or is refused with the result as its error code.
struct ForceOutcome {
  uint32_t result = 0;
  uint32_t extended_error = 0;
};

class ForceFeedbackBackend {
 public:
  virtual ~ForceFeedbackBackend() = default;
  // The four capability words of the port's force-feedback device; false when it has none.
  virtual bool Capabilities(uint32_t port, std::array<uint32_t, 4>& words) = 0;
  virtual ForceOutcome Start(const ForceRequest& request) = 0;
};

// The back end the guest's input library uses: SDL's (no device reports force feedback, every request
// is refused as not connected) until another is put in place; null puts SDL's back.
void SetForceFeedbackBackend(std::shared_ptr<ForceFeedbackBackend> backend);
std::shared_ptr<ForceFeedbackBackend> ForceFeedback();

}  // namespace rex::input
