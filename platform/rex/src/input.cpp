/*
 * Turns SDL device and input events into one PadSnapshot per port, which readers copy out with
 * Snapshot. HandleEvent is the way in: a device event goes to Attach or Detach, and a button, axis
 * or hat event goes through Change to an Apply function that edits the port's snapshot. The same
 * Apply functions build the first snapshot when a device is opened, so both paths scale values
 * alike. Ports, packet numbers and the force-feedback backend share one mutex.
 */
#include "rex/input.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "rex/logging.h"

namespace rex::input {
namespace {

// A port in use holds either a controller or a wheel handle, never both. The handles are raw
// pointers and copying a Port copies them, so a port is cleared in the shared array before Close
// runs on the copy.
struct Port {
  SDL_JoystickID instance = -1;  // -1: no device on the port
  SDL_GameController* controller = nullptr;
  SDL_Joystick* wheel = nullptr;
  PadSnapshot snapshot;
};

// SDL knows no force-feedback wheel here: nothing qualifies and nothing starts.
class SdlForceFeedback : public ForceFeedbackBackend {
 public:
  bool Capabilities(uint32_t, std::array<uint32_t, 4>&) override { return false; }
  ForceOutcome Start(const ForceRequest&) override { return {kErrorDeviceNotConnected, 0}; }

 private:
  static constexpr uint32_t kErrorDeviceNotConnected = 1167;
};

struct InputState {
  std::mutex mutex;
  std::array<Port, kPortCount> ports;
  // The last packet number of each port; kept across devices, so a new device's first state never
  // repeats the number its reader stored for the old one.
  std::array<uint32_t, kPortCount> packets{};
  std::shared_ptr<ForceFeedbackBackend> force_feedback = std::make_shared<SdlForceFeedback>();
};

InputState& State() {
  static InputState state;
  return state;
}

// SDL's game-controller buttons in their order, as console bits (the guide and extra buttons have none).
constexpr uint16_t kControllerButtons[] = {
    button::kA,         button::kB,          button::kX,           button::kY,
    button::kBack,      0,                   button::kStart,       button::kLeftThumb,
    button::kRightThumb, button::kLeftShoulder, button::kRightShoulder, button::kDpadUp,
    button::kDpadDown,  button::kDpadLeft,   button::kDpadRight,
};
// Bounds both the table lookup and the polling loop in ReadControllerState, so the two cannot
// drift apart.
constexpr int kControllerButtonCount = int(std::size(kControllerButtons));

// A wheel's joystick buttons: the same order as a game controller's, then its two shift paddles
// where SDL puts a controller's first two paddles.
constexpr int kWheelShiftDownButton = 16;
// Both paddle numbers lie past the button table, whose last index is 14, so a paddle sets its
// shift flag and no console button bit.
constexpr int kWheelShiftUpButton = 17;
// A wheel's axes: steering, pedal one, pedal two.
constexpr int kWheelSteeringAxis = 0;
constexpr int kWheelPedalOneAxis = 1;
constexpr int kWheelPedalTwoAxis = 2;

// SDL's y axis grows downwards, the snapshot's upwards. Negating -32768 would give 32768, which 16
// bits cannot hold, so that value becomes 32767.
int16_t UpPositive(int16_t sdl_y) { return sdl_y == -32768 ? int16_t(32767) : int16_t(-sdl_y); }
// Scales 0..32767 to 0..255 by dropping seven bits: 32767 gives 255, 128 gives 1 and 127 still
// gives 0.
uint8_t TriggerByte(int16_t value) { return value <= 0 ? 0 : uint8_t(value >> 7); }

// A bit of 0 leaves the word as it was, which is how the table's empty entry for the guide button
// has no effect.
void SetBit(uint16_t& word, uint16_t bit, bool on) { word = on ? uint16_t(word | bit) : uint16_t(word & ~bit); }

void ApplyControllerButton(PadSnapshot& s, int button, bool down) {
  if (button >= 0 && button < kControllerButtonCount) SetBit(s.buttons, kControllerButtons[button], down);
}

void ApplyControllerAxis(PadSnapshot& s, int axis, int16_t value) {
  switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: s.left_x = value; break;
    case SDL_CONTROLLER_AXIS_LEFTY: s.left_y = UpPositive(value); break;
    case SDL_CONTROLLER_AXIS_RIGHTX: s.right_x = value; break;
    case SDL_CONTROLLER_AXIS_RIGHTY: s.right_y = UpPositive(value); break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: s.left_trigger = TriggerByte(value); break;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: s.right_trigger = TriggerByte(value); break;
    default: break;
  }
}

void ApplyWheelButton(PadSnapshot& s, int button, bool down) {
  if (button == kWheelShiftDownButton) s.shift_down = down;
  if (button == kWheelShiftUpButton) s.shift_up = down;
  ApplyControllerButton(s, button, down);
}

// Pedals run from -32768 (released) to 32767 (pressed through).
void ApplyWheelAxis(PadSnapshot& s, int axis, int16_t value) {
  // Shifting the range up to 0..65535 first keeps the arithmetic unsigned in effect: released
  // gives 0, a raw value of 0 gives 32768 >> 8 = 128, and pressed through gives 255.
  const uint8_t pedal_byte = uint8_t((int32_t(value) + 32768) >> 8);
  const float pedal = float(int32_t(value) + 32768) / 65535.0f;
  switch (axis) {
    case kWheelSteeringAxis:
      s.left_x = value;
      // -32768 / 32767 falls just below -1, so the result is clamped to keep steering within
      // -1..1.
      s.steering = std::max(-1.0f, float(value) / 32767.0f);
      break;
    case kWheelPedalOneAxis:
      s.pedal_one = pedal;
      s.right_trigger = pedal_byte;
      break;
    case kWheelPedalTwoAxis:
      s.pedal_two = pedal;
      s.left_trigger = pedal_byte;
      break;
    default: break;
  }
}

// A hat value is the whole position, so all four bits are written each time and a direction let go
// is cleared. A diagonal carries two SDL bits and sets two buttons.
void ApplyWheelHat(PadSnapshot& s, uint8_t hat) {
  SetBit(s.buttons, button::kDpadUp, hat & SDL_HAT_UP);
  SetBit(s.buttons, button::kDpadDown, hat & SDL_HAT_DOWN);
  SetBit(s.buttons, button::kDpadLeft, hat & SDL_HAT_LEFT);
  SetBit(s.buttons, button::kDpadRight, hat & SDL_HAT_RIGHT);
}

// Compares everything except the packet number, which is raised on the strength of this answer. A
// field added to PadSnapshot has to be added here too, or a change in it alone will not raise the
// packet.
bool SameState(const PadSnapshot& a, const PadSnapshot& b) {
  return a.kind == b.kind && a.has_motors == b.has_motors && a.buttons == b.buttons &&
         a.left_trigger == b.left_trigger && a.right_trigger == b.right_trigger && a.left_x == b.left_x &&
         a.left_y == b.left_y && a.right_x == b.right_x && a.right_y == b.right_y && a.steering == b.steering &&
         a.pedal_one == b.pedal_one && a.pedal_two == b.pedal_two && a.shift_down == b.shift_down &&
         a.shift_up == b.shift_up;
}

void RaisePacket(InputState& st, size_t index) {
  uint32_t& packet = st.packets[index];
  // Zero is skipped when the counter wraps: 0xFFFFFFFF is followed by 1.
  if (++packet == 0) packet = 1;
  st.ports[index].snapshot.packet = packet;
}

Port* PortOf(InputState& st, SDL_JoystickID instance) {
  for (Port& p : st.ports) {
    // Free ports hold -1, so the sign test keeps a negative id from matching one of them.
    if (p.instance >= 0 && p.instance == instance) return &p;
  }
  return nullptr;
}

// Applies a change to the port of the device, of the kind given, and raises its packet number when
// anything changed. Called with the lock held.
template <typename F>
void Change(InputState& st, SDL_JoystickID instance, DeviceKind kind, F&& change) {
  Port* port = PortOf(st, instance);
  // SDL reports a game controller's input twice, as controller events and as raw joystick events.
  // Matching the kind lets only the mapped set reach a gamepad and only the raw set reach a wheel.
  if (!port || port->snapshot.kind != kind) return;
  const PadSnapshot before = port->snapshot;
  change(port->snapshot);
  if (!SameState(before, port->snapshot)) RaisePacket(st, size_t(port - st.ports.data()));
}

void ReadControllerState(SDL_GameController* c, PadSnapshot& s) {
  for (int b = 0; b < kControllerButtonCount; ++b) {
    // Polled because events tell only of changes: a button already held when the device is opened
    // would otherwise be missed.
    ApplyControllerButton(s, b, SDL_GameControllerGetButton(c, SDL_GameControllerButton(b)) != 0);
  }
  for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) {
    ApplyControllerAxis(s, a, SDL_GameControllerGetAxis(c, SDL_GameControllerAxis(a)));
  }
}

void ReadWheelState(SDL_Joystick* j, PadSnapshot& s) {
  // A wheel may have fewer axes or buttons than are mapped here, or more. Only the mapped ones
  // that exist are read: at most axes 0 to 2 and buttons 0 to 17.
  const int axes = std::min(SDL_JoystickNumAxes(j), kWheelPedalTwoAxis + 1);
  for (int a = 0; a < axes; ++a) ApplyWheelAxis(s, a, SDL_JoystickGetAxis(j, a));
  const int buttons = std::min(SDL_JoystickNumButtons(j), kWheelShiftUpButton + 1);
  for (int b = 0; b < buttons; ++b) ApplyWheelButton(s, b, SDL_JoystickGetButton(j, b) != 0);
  if (SDL_JoystickNumHats(j) > 0) ApplyWheelHat(s, SDL_JoystickGetHat(j, 0));
}

const char* KindName(DeviceKind kind) { return kind == DeviceKind::kWheel ? "wheel" : "game controller"; }

Port* FreePort(InputState& st) {
  for (Port& p : st.ports) {
    if (p.instance < 0) return &p;
  }
  return nullptr;
}

// Ports change only on the UI thread; devices are opened and closed outside the lock, so the guest's
// reads never wait on SDL.
void Attach(int device_index) {
  // The device index is valid only around the added event and shifts as devices come and go. The
  // instance id stays with the device, so ports are keyed by it.
  const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(device_index);
  if (instance < 0) return;
  const bool wheel = SDL_JoystickGetDeviceType(device_index) == SDL_JOYSTICK_TYPE_WHEEL;
  if (!wheel && !SDL_IsGameController(device_index)) return;
  const char* sdl_name = SDL_JoystickNameForIndex(device_index);
  const std::string name = sdl_name ? sdl_name : "";
  InputState& st = State();
  {
    std::lock_guard lock(st.mutex);
    // A game controller is announced by both a joystick and a controller event; the second one
    // ends here.
    if (PortOf(st, instance)) return;
    if (!FreePort(st)) {
      LogWarn("core", "input: all {} ports are taken; \"{}\" is not used", kPortCount, name);
      return;
    }
  }
  // The port is filled in a local copy, so no reader sees a device whose first state is only half
  // read.
  Port opened;
  opened.instance = instance;
  PadSnapshot& s = opened.snapshot;
  if (wheel) {
    opened.wheel = SDL_JoystickOpen(device_index);
    if (!opened.wheel) {
      LogWarn("core", "input: cannot open the wheel \"{}\": {}", name, SDL_GetError());
      return;
    }
    s.kind = DeviceKind::kWheel;
    s.has_motors = SDL_JoystickHasRumble(opened.wheel) == SDL_TRUE;
    ReadWheelState(opened.wheel, s);
  } else {
    opened.controller = SDL_GameControllerOpen(device_index);
    if (!opened.controller) {
      LogWarn("core", "input: cannot open the game controller \"{}\": {}", name, SDL_GetError());
      return;
    }
    s.kind = DeviceKind::kGamepad;
    s.has_motors = SDL_GameControllerHasRumble(opened.controller) == SDL_TRUE;
    ReadControllerState(opened.controller, s);
  }
  size_t index;
  {
    std::lock_guard lock(st.mutex);
    // Looked up again because the lock was let go in between. Ports are taken only in this
    // function, on one thread, so the free port seen above is still there and the result is not
    // null.
    Port* port = FreePort(st);
    *port = opened;
    index = size_t(port - st.ports.data());
    // The snapshot just copied in carries no number of its own; this gives it the next one in the
    // port's sequence.
    RaisePacket(st, index);
  }
  LogInfo("core", "input: port {} is the {} \"{}\"", index, KindName(s.kind), name);
}

void Close(Port& port) {
  if (port.controller) SDL_GameControllerClose(port.controller);
  if (port.wheel) SDL_JoystickClose(port.wheel);
}

void Detach(SDL_JoystickID instance) {
  InputState& st = State();
  Port removed;
  size_t index;
  {
    std::lock_guard lock(st.mutex);
    Port* port = PortOf(st, instance);
    if (!port) return;
    // The port is emptied under the lock before the device is closed, so SetMotorSpeeds, which
    // uses the handle under the same lock, cannot reach a closed one. A second removal event for
    // the device finds no port and returns.
    removed = *port;
    *port = Port{};
    index = size_t(port - st.ports.data());
  }
  Close(removed);
  LogInfo("core", "input: the {} on port {} was removed", KindName(removed.snapshot.kind), index);
}

}  // namespace

PadSnapshot Snapshot(uint32_t port) {
  if (port >= kPortCount) return {};
  InputState& st = State();
  std::lock_guard lock(st.mutex);
  // Copied whole under the lock, so the fields and the packet number belong to the same moment. A
  // port out of range gives a default snapshot.
  return st.ports[port].snapshot;
}

// True means that a device is on the port; SDL's own answer is not passed on. The rumble runs for
// kMotorRenewalMs and then stops by itself, so a caller that wants it to last must call again
// before that. Two zero speeds stop it.
bool SetMotorSpeeds(uint32_t port, uint16_t left, uint16_t right) {
  if (port >= kPortCount) return false;
  InputState& st = State();
  std::lock_guard lock(st.mutex);
  Port& p = st.ports[port];
  if (p.controller) {
    SDL_GameControllerRumble(p.controller, left, right, kMotorRenewalMs);
  } else if (p.wheel) {
    SDL_JoystickRumble(p.wheel, left, right, kMotorRenewalMs);
  } else {
    return false;
  }
  return true;
}

// Returns true for events that belong to input, even if they changed nothing, and false for the
// rest. For an added event `which` is a device index, for a removed one an instance id, as Attach
// and Detach expect.
bool HandleEvent(const SDL_Event& event) {
  InputState& st = State();
  switch (event.type) {
    case SDL_JOYDEVICEADDED:
      Attach(event.jdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEADDED:
      Attach(event.cdevice.which);
      return true;
    case SDL_JOYDEVICEREMOVED:
      Detach(event.jdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      Detach(event.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMAPPED:
    case SDL_JOYBALLMOTION:
    case SDL_JOYBATTERYUPDATED:
      return true;
    default:
      break;
  }
  // Locked only after the device events are dealt with: Attach and Detach lock this same
  // non-recursive mutex themselves.
  std::lock_guard lock(st.mutex);
  switch (event.type) {
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      Change(st, event.cbutton.which, DeviceKind::kGamepad, [&](PadSnapshot& s) {
        ApplyControllerButton(s, event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN);
      });
      return true;
    case SDL_CONTROLLERAXISMOTION:
      Change(st, event.caxis.which, DeviceKind::kGamepad,
             [&](PadSnapshot& s) { ApplyControllerAxis(s, event.caxis.axis, event.caxis.value); });
      return true;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      Change(st, event.jbutton.which, DeviceKind::kWheel, [&](PadSnapshot& s) {
        ApplyWheelButton(s, event.jbutton.button, event.type == SDL_JOYBUTTONDOWN);
      });
      return true;
    case SDL_JOYAXISMOTION:
      Change(st, event.jaxis.which, DeviceKind::kWheel,
             [&](PadSnapshot& s) { ApplyWheelAxis(s, event.jaxis.axis, event.jaxis.value); });
      return true;
    case SDL_JOYHATMOTION:
      // Only the first hat drives the direction buttons; events from further hats are taken and
      // ignored.
      if (event.jhat.hat == 0) {
        Change(st, event.jhat.which, DeviceKind::kWheel, [&](PadSnapshot& s) { ApplyWheelHat(s, event.jhat.value); });
      }
      return true;
    default:
      return false;
  }
}

void CloseAll() {
  InputState& st = State();
  std::array<Port, kPortCount> ports;
  {
    std::lock_guard lock(st.mutex);
    // Swapping in empty ports takes the handles away from other threads before they are closed.
    // The packet numbers stay, so a device attached later continues the sequence.
    ports.swap(st.ports);
  }
  for (Port& p : ports) Close(p);
}

void SetForceFeedbackBackend(std::shared_ptr<ForceFeedbackBackend> backend) {
  InputState& st = State();
  std::lock_guard lock(st.mutex);
  // Null brings back the built-in backend, so ForceFeedback never returns null.
  st.force_feedback = backend ? std::move(backend) : std::make_shared<SdlForceFeedback>();
}

std::shared_ptr<ForceFeedbackBackend> ForceFeedback() {
  InputState& st = State();
  std::lock_guard lock(st.mutex);
  // The caller gets its own reference, so a backend replaced meanwhile lives on until that caller
  // is done with it.
  return st.force_feedback;
}

}  // namespace rex::input
