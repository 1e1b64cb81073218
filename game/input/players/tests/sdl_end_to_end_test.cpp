// End to end, headless: a button of an SDL virtual controller through the pad layer, the preset row
// and the player record into player 0's action sets, one frame at a time.

#include <SDL2/SDL.h>

#include <cstdlib>
#include <memory>

#include "players_test.h"
#include "rex/ui/window.h"

namespace game::input::testing {
namespace {

class SdlEndToEndTest : public PlayersTest {
 protected:
  void SetUp() override {
    PlayersTest::SetUp();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    app_ = std::make_unique<rex::ui::SDLWindowedAppContext>();
    ASSERT_TRUE(app_->Initialize());
  }
  void TearDown() override {
    if (joystick_ != nullptr) {
      SDL_JoystickClose(joystick_);
      SDL_JoystickDetachVirtual(index_);
    }
    app_.reset();
    PlayersTest::TearDown();
  }
  void Frame() {
    app_->PumpEvents();
    Call(addr::kInputUpdateAll);
  }
  bool Ask(uint32_t function, uint32_t action) {
    Call(function, {State(0), action});
    return Result() != 0;
  }

  std::unique_ptr<rex::ui::SDLWindowedAppContext> app_;
  SDL_Joystick* joystick_ = nullptr;
  int index_ = -1;
};

TEST_F(SdlEndToEndTest, AButtonIsPressedForPlayerZeroOnItsFrameOnly) {
  SDL_VirtualJoystickDesc desc;
  SDL_zero(desc);
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = Uint16(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
  desc.naxes = Uint16(SDL_CONTROLLER_AXIS_MAX);
  desc.nbuttons = Uint16(SDL_CONTROLLER_BUTTON_MAX);
  desc.name = "virtual pad";
  index_ = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(index_, 0) << SDL_GetError();
  joystick_ = SDL_JoystickOpen(index_);
  Frame();
  EXPECT_FALSE(Ask(addr::kInputActionPressed, 2));

  SDL_JoystickSetVirtualButton(joystick_, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
  Frame();
  EXPECT_TRUE(Ask(addr::kInputActionPressed, 2));  // A holds action 2 in preset row 0
  EXPECT_TRUE(Ask(addr::kInputActionDown, 2));
  EXPECT_FALSE(Ask(addr::kInputActionPressed, 3));
  Frame();
  EXPECT_FALSE(Ask(addr::kInputActionPressed, 2));
  EXPECT_TRUE(Ask(addr::kInputActionDown, 2));
  // Player 1 has pad 1, which nobody holds.
  Call(addr::kInputActionDown, {State(1), 2});
  EXPECT_EQ(Result(), 0u);

  SDL_JoystickSetVirtualButton(joystick_, SDL_CONTROLLER_BUTTON_A, SDL_RELEASED);
  Frame();
  EXPECT_FALSE(Ask(addr::kInputActionDown, 2));
  EXPECT_TRUE(SetAt(State(0) + input_state::kReleased).Has(2));
}

}  // namespace
}  // namespace game::input::testing
