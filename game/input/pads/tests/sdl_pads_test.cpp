// The pad layer end to end, headless: SDL's virtual controllers and wheels under the dummy video
// driver, their events through the UI context into rex::input, PadPollAll called by address.

#include <SDL2/SDL.h>

#include <bit>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "pads_test.h"
#include "rex/input.h"
#include "rex/ui/window.h"

namespace game::input::testing {
namespace {

// Runs the guest poll against real SDL events. The app context must outlive the virtual devices,
// because attaching and detaching both pump events through it.
class SdlPadsTest : public PadTest {
 protected:
  void SetUp() override {
    PadTest::SetUp();
    // SDL reads this variable when its video part starts, so it has to be set before Initialize.
    // The last argument replaces a value already in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    app_ = std::make_unique<rex::ui::SDLWindowedAppContext>();
    ASSERT_TRUE(app_->Initialize());
  }
  // Devices go first, while app_ can still pump their removal. Detach erases the entry it is
  // given, which is what ends the loop.
  void TearDown() override {
    while (!attached_.empty()) Detach(attached_.back());
    app_.reset();
    PadTest::TearDown();
  }

  // Devices are remembered by instance ID because SDL's device indices shift when another device
  // comes or goes.
  struct Virtual {
    SDL_JoystickID instance;
    SDL_Joystick* joystick;
  };

  Virtual Attach(SDL_JoystickType type, int axes, int buttons, int hats, const char* name) {
    SDL_VirtualJoystickDesc desc;
    // Leaves the callbacks that are not set below null and the remaining fields zero.
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = Uint16(type);
    desc.naxes = Uint16(axes);
    desc.nbuttons = Uint16(buttons);
    desc.nhats = Uint16(hats);
    desc.name = name;
    desc.userdata = this;
    // SDL takes a plain function pointer here, so the lambda captures nothing and finds the test
    // through userdata. Returning 0 reports success to SDL.
    desc.Rumble = [](void* self, Uint16 low, Uint16 high) {
      auto* test = static_cast<SdlPadsTest*>(self);
      std::lock_guard lock(test->rumble_mutex_);
      test->rumbles_.emplace_back(low, high);
      return 0;
    };
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    // The index is only good until the device list changes, so it is turned at once into an
    // instance ID and an open handle. The handle is what the cases use to move axes and press
    // buttons.
    const Virtual v{SDL_JoystickGetDeviceInstanceID(index), SDL_JoystickOpen(index)};
    attached_.push_back(v);
    // Delivers the arrival before returning, so two calls in a row connect their devices in call
    // order.
    app_->PumpEvents();
    return v;
  }
  Virtual AttachGamepad(const char* name = "virtual pad") {
    // With as many axes and buttons as SDL's controller enums have, an enum value serves directly
    // as the virtual joystick's axis or button index.
    return Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0, name);
  }
  // Takes its argument by value, since TearDown passes an element of attached_ that is erased
  // here.
  void Detach(Virtual v) {
    SDL_JoystickClose(v.joystick);
    // Looks up the device's present index from its instance ID, because SDL detaches by index.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == v.instance) SDL_JoystickDetachVirtual(i);
    }
    // Erasing by instance keeps TearDown from closing the same joystick a second time.
    std::erase_if(attached_, [&](const Virtual& a) { return a.instance == v.instance; });
    app_->PumpEvents();
  }

  void PollAll() {
    // Values set on a virtual joystick reach the input layer as events, so they are pumped before
    // the guest polls. Without this the poll would see the state from before the change.
    app_->PumpEvents();
    Call(addr::kPadPollAll, {kBlock});
  }
  // Returns a copy made under the lock, so the caller can compare it while the callback remains
  // free to append.
  std::vector<std::pair<uint16_t, uint16_t>> Rumbles() {
    std::lock_guard lock(rumble_mutex_);
    return rumbles_;
  }

  std::unique_ptr<rex::ui::SDLWindowedAppContext> app_;
  std::vector<Virtual> attached_;
  std::mutex rumble_mutex_;
  // Grows for the whole case and is not cleared by reading, so expectations list every rumble
  // since SetUp.
  std::vector<std::pair<uint16_t, uint16_t>> rumbles_;
};

// A virtual trigger axis runs over the whole range; SDL halves it into the trigger's 0-32767, so this
// value reads 133, which is trigger byte 1.
constexpr int16_t kTriggerByteOne = -32500;

// Each row moves one control from rest, polls, checks the edge, puts the control back and polls
// again. The stick rows sit on both sides of the limit: 18000 sets no held bit, 18001 does.
TEST_F(SdlPadsTest, EveryButtonAndAxisEdgeReachesThePadRecord) {
  const Virtual pad = AttachGamepad();
  struct Row {
    bool axis;
    int index;
    int16_t value;
    // Expected in the held and pressed sets after the change, and in the released set after the
    // control goes back. Zero means the control sets no bit, as for the guide button.
    uint32_t held;
  };
  const Row rows[] = {
      {false, SDL_CONTROLLER_BUTTON_Y, 1, 0x1},          {false, SDL_CONTROLLER_BUTTON_B, 1, 0x2},
      {false, SDL_CONTROLLER_BUTTON_A, 1, 0x4},          {false, SDL_CONTROLLER_BUTTON_X, 1, 0x8},
      {false, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1, 0x40}, {false, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1, 0x80},
      {false, SDL_CONTROLLER_BUTTON_BACK, 1, 0x100},     {false, SDL_CONTROLLER_BUTTON_START, 1, 0x200},
      {false, SDL_CONTROLLER_BUTTON_RIGHTSTICK, 1, 0x400}, {false, SDL_CONTROLLER_BUTTON_LEFTSTICK, 1, 0x800},
      {false, SDL_CONTROLLER_BUTTON_DPAD_UP, 1, 0x1000}, {false, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1, 0x2000},
      {false, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1, 0x4000}, {false, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1, 0x8000},
      {false, SDL_CONTROLLER_BUTTON_GUIDE, 1, 0},
      // SDL's sticks point down for positive Y; the pad's point up.
      {true, SDL_CONTROLLER_AXIS_LEFTY, -18000, 0},      {true, SDL_CONTROLLER_AXIS_LEFTY, -18001, 0x10000},
      {true, SDL_CONTROLLER_AXIS_LEFTX, 18000, 0},       {true, SDL_CONTROLLER_AXIS_LEFTX, 18001, 0x20000},
      {true, SDL_CONTROLLER_AXIS_LEFTY, 18000, 0},       {true, SDL_CONTROLLER_AXIS_LEFTY, 18001, 0x40000},
      {true, SDL_CONTROLLER_AXIS_LEFTX, -18000, 0},      {true, SDL_CONTROLLER_AXIS_LEFTX, -18001, 0x80000},
      {true, SDL_CONTROLLER_AXIS_RIGHTY, -18001, 0x100000}, {true, SDL_CONTROLLER_AXIS_RIGHTX, 18001, 0x200000},
      {true, SDL_CONTROLLER_AXIS_RIGHTY, 18001, 0x400000},  {true, SDL_CONTROLLER_AXIS_RIGHTX, -18001, 0x800000},
      {true, SDL_CONTROLLER_AXIS_RIGHTX, -18000, 0},
      {true, SDL_CONTROLLER_AXIS_TRIGGERLEFT, kTriggerByteOne, 0x10},
      {true, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, kTriggerByteOne, 0x20},
  };
  // One poll with the pad at rest, so the first row's press is measured against an empty held set.
  PollAll();
  for (const Row& row : rows) {
    const std::string name = std::string(row.axis ? "axis " : "button ") + std::to_string(row.index) + " at " +
                             std::to_string(row.value);
    if (row.axis) {
      SDL_JoystickSetVirtualAxis(pad.joystick, row.index, row.value);
    } else {
      SDL_JoystickSetVirtualButton(pad.joystick, row.index, SDL_PRESSED);
    }
    PollAll();
    EXPECT_EQ(Pad(0, pad_record::kHeld), row.held) << name;
    // Every row starts with nothing held, so the newly pressed bits equal the held ones.
    EXPECT_EQ(Pad(0, pad_record::kPressed), row.held) << name;
    if (row.axis) {
      const uint32_t field = row.index == SDL_CONTROLLER_AXIS_LEFTX    ? pad_record::kLeftX
                             : row.index == SDL_CONTROLLER_AXIS_LEFTY  ? pad_record::kLeftY
                             : row.index == SDL_CONTROLLER_AXIS_RIGHTX ? pad_record::kRightX
                             : row.index == SDL_CONTROLLER_AXIS_RIGHTY ? pad_record::kRightY
                             : row.index == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? pad_record::kLeftTrigger
                                                                            : pad_record::kRightTrigger;
      const bool trigger = field == pad_record::kLeftTrigger || field == pad_record::kRightTrigger;
      const bool y = field == pad_record::kLeftY || field == pad_record::kRightY;
      // Trigger byte 1 is expected as 128 in the record. A stick keeps its value with Y negated,
      // so -18001 on SDL's left Y reads 18001. The value is checked even on rows whose held bits
      // are 0.
      const int32_t expected = trigger ? 128 : y ? -row.value : row.value;
      EXPECT_EQ(int32_t(Pad(0, field)), expected) << name;
      // A trigger rests at the bottom of its range; 0 would leave it half pulled and its bit still
      // held. Sticks rest at 0.
      SDL_JoystickSetVirtualAxis(pad.joystick, row.index, trigger ? -32768 : 0);
    } else {
      SDL_JoystickSetVirtualButton(pad.joystick, row.index, SDL_RELEASED);
    }
    PollAll();
    EXPECT_EQ(Pad(0, pad_record::kHeld), 0u) << name;
    // A row that set no bit must release none either, so the same value serves here.
    EXPECT_EQ(Pad(0, pad_record::kReleased), row.held) << name;
  }
}

TEST_F(SdlPadsTest, MotorSpeedsReachTheRumbleWhileTheMotorRuns) {
  AttachGamepad();
  PollAll();
  ASSERT_EQ(rex::Load8(base(), PadField(0, pad_record::kHasMotors)), 1);
  const uint32_t motor = PadField(0, pad_record::kMotors);
  // Half of the 65535 scale is 32767.5, which arrives as 32767. The other motor gets no level and
  // stays at 0.
  rex::StoreF32(base(), motor + pad_record::kMotorLevel, 0.5f);
  // The count covers exactly the ten polls of the loop below, so no stop is expected until after
  // it.
  rex::Store32(base(), motor + pad_record::kMotorPollsLeft, 10);
  for (int poll = 0; poll < 10; ++poll) PollAll();
  // SDL passes on changes only: the speed once, then the stop.
  EXPECT_EQ(Rumbles(), (std::vector<std::pair<uint16_t, uint16_t>>{{32767, 0}}));
  // Two polls past the end of the count: together they add a single stop, so the second shows that
  // it is not repeated.
  PollAll();
  PollAll();
  EXPECT_EQ(Rumbles(), (std::vector<std::pair<uint16_t, uint16_t>>{{32767, 0}, {0, 0}}));
}

// Ports are filled lowest first, and a removal must not move the controllers that remain.
TEST_F(SdlPadsTest, PortsFollowConnectionOrderAndARemovalReleasesEveryHeldBit) {
  const Virtual first = AttachGamepad("first");
  const Virtual second = AttachGamepad("second");
  SDL_JoystickSetVirtualButton(first.joystick, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
  SDL_JoystickSetVirtualButton(first.joystick, SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_PRESSED);
  SDL_JoystickSetVirtualButton(second.joystick, SDL_CONTROLLER_BUTTON_B, SDL_PRESSED);
  PollAll();
  // 0x1000 for d-pad up plus 0x4 for A.
  EXPECT_EQ(Pad(0, pad_record::kHeld), 0x1004u);
  EXPECT_EQ(Pad(1, pad_record::kHeld), 0x2u);
  EXPECT_EQ(rex::Load8(base(), PadField(2, pad_record::kConnected)), 0);

  // The buttons are still down when the device goes, so the release seen below comes from the
  // removal and not from a button event.
  Detach(first);
  PollAll();
  EXPECT_EQ(rex::Load8(base(), PadField(0, pad_record::kConnected)), 0);
  EXPECT_EQ(Pad(0, pad_record::kReleased), 0x1004u);
  EXPECT_EQ(Pad(0, pad_record::kHeld), 0u);
  // The second controller keeps port 1 and its held button although port 0 is now empty.
  EXPECT_EQ(Pad(1, pad_record::kHeld), 0x2u);

  // The freed port goes to the next controller; its first state is applied.
  const Virtual third = AttachGamepad("third");
  SDL_JoystickSetVirtualButton(third.joystick, SDL_CONTROLLER_BUTTON_X, SDL_PRESSED);
  PollAll();
  EXPECT_EQ(Pad(0, pad_record::kHeld), 0x8u);
  EXPECT_EQ(Pad(1, pad_record::kHeld), 0x2u);
}

TEST_F(SdlPadsTest, AWheelsAxesAndPaddlesComeThroughItsProperties) {
  const uint32_t ids[] = {guest::kInputPropertyRotationRange, guest::kInputPropertySelectorKind,
                          guest::kInputPropertySelectorFitted, guest::kInputPropertySelectorPosition,
                          guest::kInputPropertyPedalOne,       guest::kInputPropertyPedalTwo,
                          guest::kInputPropertySteering,       guest::kInputPropertyShiftDown,
                          guest::kInputPropertyShiftUp};
  // Gives each property identifier its own 16-byte pattern, 0xA0 for the first up to 0xA8 for the
  // last, so that a lookup can match only one of them.
  for (uint32_t i = 0; i < std::size(ids); ++i) rex::FillGuest(base(), ids[i], uint8_t(0xA0 + i), 16);
  const Virtual wheel = Attach(SDL_JOYSTICK_TYPE_WHEEL, 3, 18, 1, "virtual wheel");
  // Axis 0 steers and axes 1 and 2 are the pedals. Steering is divided by 32767, so 16384 gives
  // just over a half. A pedal maps its whole range to 0 to 1, so 32767 gives 1 and -32768 gives 0.
  SDL_JoystickSetVirtualAxis(wheel.joystick, 0, 16384);
  SDL_JoystickSetVirtualAxis(wheel.joystick, 1, 32767);
  SDL_JoystickSetVirtualAxis(wheel.joystick, 2, -32768);
  SDL_JoystickSetVirtualButton(wheel.joystick, 16, SDL_PRESSED);  // shift down
  SDL_JoystickSetVirtualButton(wheel.joystick, 0, SDL_PRESSED);   // A
  SDL_JoystickSetVirtualHat(wheel.joystick, 0, SDL_HAT_LEFT);
  PollAll();

  EXPECT_EQ(Pad(0, pad_record::kWheel), 1u);
  EXPECT_EQ(Pad(0, pad_record::kHeld), 0x8004u | 0x20);  // A, d-pad left, pedal one as the right trigger
  EXPECT_EQ(rex::LoadF32(base(), WheelField(0, wheel_record::kRange)), 270.0f);
  EXPECT_EQ(rex::LoadF32(base(), WheelField(0, wheel_record::kSteering)), 16384.0f / 32767.0f);
  EXPECT_EQ(rex::LoadF32(base(), WheelField(0, wheel_record::kPedalOne)), 1.0f);
  EXPECT_EQ(rex::LoadF32(base(), WheelField(0, wheel_record::kPedalTwo)), 0.0f);
  // The byte is signed: a shift down is stored as 0xFF and reads as -1.
  EXPECT_EQ(int8_t(rex::Load8(base(), WheelField(0, wheel_record::kShiftEvent))), -1);
  EXPECT_EQ(rex::Load8(base(), WheelField(0, wheel_record::kSelectorPresent)), 0);
  // No force feedback on SDL: the wheel stays in state 0 without requests.
  EXPECT_EQ(rex::Load32(base(), WheelField(0, wheel_record::kForceState)), 0u);
  EXPECT_EQ(rex::Load32(base(), WheelField(0, wheel_record::kBlockA)), 0u);

  // Unknown identifiers, and known ones asked as another kind, are not answered.
  const uint32_t out = Alloc(4);
  // Device handles are the port number plus one, so device + 1 further down asks for port 1.
  const uint32_t device = 1;  // port 0
  auto ask = [&](uint32_t function, uint32_t id) {
    // The 16-byte identifier travels by value in two 64-bit registers, so both halves are loaded
    // from guest memory.
    Call(function, {device, rex::Load64(base(), id), rex::Load64(base(), id + 8), out});
    return Result();
  };
  EXPECT_EQ(ask(guest::kInputDeviceGetFloat, guest::kInputPropertySteering), 1u);
  EXPECT_EQ(ask(guest::kInputDeviceGetInt, guest::kInputPropertySteering), 0u);
  EXPECT_EQ(ask(guest::kInputDeviceGetBool, guest::kInputPropertyRotationRange), 0u);
  // A known pattern in the output shows that an unanswered query leaves the caller's word alone.
  rex::FillGuest(base(), out, 0x55, 4);
  Call(guest::kInputDeviceGetFloat, {device, 0x0102030405060708ull, 0x090A0B0C0D0E0F10ull, out});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(rex::Load32(base(), out), 0x55555555u);
  Call(guest::kInputDeviceGetFloat, {device + 1, rex::Load64(base(), guest::kInputPropertySteering),
                                     rex::Load64(base(), guest::kInputPropertySteering + 8), out});
  EXPECT_EQ(Result(), 0u);  // nothing on port 1
}

}  // namespace
}  // namespace game::input::testing
