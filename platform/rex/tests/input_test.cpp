// Controller ports over SDL's virtual joysticks: packet numbers and the ports' snapshots.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "rex/input.h"

namespace rex::input {
namespace {

class InputPortsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError(); }
  void TearDown() override {
    CloseAll();
    while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
    Pump();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  void Pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e);
  }
  SDL_Joystick* AttachPad() {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    SDL_Joystick* j = SDL_JoystickOpen(index);
    Pump();
    return j;
  }
};

TEST_F(InputPortsTest, PacketNumbersRiseOnChangesOnlyAndNeverRepeatOnAPort) {
  SDL_Joystick* pad = AttachPad();
  const PadSnapshot attached = Snapshot(0);
  EXPECT_EQ(attached.kind, DeviceKind::kGamepad);
  EXPECT_NE(attached.packet, 0u);

  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
  Pump();
  const PadSnapshot pressed = Snapshot(0);
  EXPECT_EQ(pressed.buttons, button::kA);
  EXPECT_NE(pressed.packet, attached.packet);

  // An event that changes nothing (the guide button has no bit) keeps the number.
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_GUIDE, SDL_PRESSED);
  Pump();
  EXPECT_EQ(Snapshot(0).packet, pressed.packet);

  // A device that comes to the port later starts from a number its reader has not seen.
  SDL_JoystickClose(pad);
  SDL_JoystickDetachVirtual(0);
  Pump();
  EXPECT_EQ(Snapshot(0).kind, DeviceKind::kNone);
  SDL_Joystick* again = AttachPad();
  EXPECT_EQ(Snapshot(0).kind, DeviceKind::kGamepad);
  EXPECT_NE(Snapshot(0).packet, pressed.packet);
  EXPECT_NE(Snapshot(0).packet, attached.packet);
  SDL_JoystickClose(again);
  EXPECT_EQ(Snapshot(4).kind, DeviceKind::kNone);
  EXPECT_FALSE(SetMotorSpeeds(1, 100, 100));
}

}  // namespace
}  // namespace rex::input
