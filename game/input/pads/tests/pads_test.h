/*
 * Builds a new pad block in guest memory before each case and gives the cases a scripted
 * controller library to poll against. A case calls ScriptControllers, fills in ports, runs Poll
 * and reads the record back through Pad or the field helpers. The fakes look at ports when they
 * are called, so a case may change a port between polls without installing them again. Motor
 * speeds sent by the polled code collect in sent, in call order.
 */
#pragma once
// The pad layer's tests: a pad block built at start-up, the image constants the cases need, and the
// input library's controller calls scripted per port.

#include <array>
#include <utility>
#include <vector>

#include "game/input/addresses.h"
#include "game/input/pad_layout.h"
#include "guest/imports.h"
#include "guest/input.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace game::input::testing {

constexpr uint32_t kBlock = addr::kPadBlock;
// The wheel records lie inside the pad block, so functions that work on wheels take this address
// while those that work on pads take kBlock.
constexpr uint32_t kDevices = kBlock + pad_block::kWheels;
constexpr float kMotorScale = 65535.0f;
constexpr float kRangeAtReset = 200.0f;

inline uint32_t PadField(uint32_t port, uint32_t offset) { return kBlock + pad_record::kSize * port + offset; }
inline uint32_t WheelField(uint32_t port, uint32_t offset) { return kDevices + wheel_record::kSize * port + offset; }

// One port as the scripted library reports it.
struct ScriptedPort {
  bool connected = false;
  bool capabilities_fail = false;
  uint8_t subtype = guest::input::capabilities::kSubTypeGamepad;
  // Reported for both motors, so a case cannot give the two different capabilities.
  uint16_t motor_speed = 0xFFFF;
  uint32_t packet = 1;
  uint16_t buttons = 0;
  uint8_t left_trigger = 0, right_trigger = 0;
  int16_t left_x = 0, left_y = 0, right_x = 0, right_y = 0;
};

class PadTest : public rex::testing::GuestTest {
 protected:
  // The constants are stored before the init call, so they are in place when guest code first
  // runs.
  void SetUp() override {
    GuestTest::SetUp();
    rex::StoreF32(base(), addr::kStickDeadZone, 0.25f);
    rex::StoreF32(base(), addr::kMotorSpeedScale, kMotorScale);
    rex::StoreF32(base(), addr::kWheelRangeReset, kRangeAtReset);
    Call(addr::kPadBlockInit, {kBlock});
  }

  // Puts the scripted controller calls in place of the library's.
  void ScriptControllers() {
    FakeAt(guest::kInputGetState).Does([this](PPCContext& c, uint8_t* b) {
      const ScriptedPort& p = ports[c.r3];
      const uint32_t out = uint32_t(c.r4);
      // r3 carries the port in and the result out, so the port's entry is looked up before r3 is
      // overwritten.
      c.r3 = p.connected ? 0 : guest::input::kErrorDeviceNotConnected;
      // The caller's buffer stays untouched for an unconnected port, so whatever it held before is
      // still there.
      if (!p.connected) return;
      rex::Store32(b, out + guest::input::state::kPacketNumber, p.packet);
      const uint32_t g = out + guest::input::state::kGamepad;
      rex::Store16(b, g + guest::input::gamepad::kButtons, p.buttons);
      rex::Store8(b, g + guest::input::gamepad::kLeftTrigger, p.left_trigger);
      rex::Store8(b, g + guest::input::gamepad::kRightTrigger, p.right_trigger);
      rex::Store16(b, g + guest::input::gamepad::kLeftX, uint16_t(p.left_x));
      rex::Store16(b, g + guest::input::gamepad::kLeftY, uint16_t(p.left_y));
      rex::Store16(b, g + guest::input::gamepad::kRightX, uint16_t(p.right_x));
      rex::Store16(b, g + guest::input::gamepad::kRightY, uint16_t(p.right_y));
    });
    FakeAt(guest::kInputGetCapabilities).Does([this](PPCContext& c, uint8_t* b) {
      const ScriptedPort& p = ports[c.r3];
      const uint32_t out = uint32_t(c.r5);
      // capabilities_fail affects this call alone: the port still answers state reads as
      // connected.
      c.r3 = p.connected && !p.capabilities_fail ? 0 : guest::input::kErrorDeviceNotConnected;
      if (c.r3 != 0) return;
      // Fields that are not set below read as zero instead of leftovers in the caller's buffer.
      rex::FillGuest(b, out, 0, guest::input::capabilities::kSize);
      rex::Store8(b, out + guest::input::capabilities::kType, guest::input::capabilities::kTypeGamepad);
      rex::Store8(b, out + guest::input::capabilities::kSubType, p.subtype);
      rex::Store16(b, out + guest::input::capabilities::kLeftMotorSpeed, p.motor_speed);
      rex::Store16(b, out + guest::input::capabilities::kRightMotorSpeed, p.motor_speed);
    });
    FakeAt(guest::kInputSetState).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t vib = uint32_t(c.r4);
      // Recorded before r3 becomes the result, and for unconnected ports too, so a case can see
      // speeds sent to an empty port.
      sent[c.r3].emplace_back(rex::Load16(b, vib + guest::input::vibration::kLeftMotorSpeed),
                              rex::Load16(b, vib + guest::input::vibration::kRightMotorSpeed));
      c.r3 = 0;
    });
  }

  void Poll(uint32_t port = 0) { Call(addr::kPadPoll, {kBlock, port}); }
  uint32_t Pad(uint32_t port, uint32_t offset) { return rex::Load32(base(), PadField(port, offset)); }

  void SetOverlay(uint32_t a, uint32_t b) {
    rex::Store32(base(), addr::kSigninOverlayA, a);
    rex::Store32(base(), addr::kSigninOverlayB, b);
  }

  std::array<ScriptedPort, 4> ports;
  std::array<std::vector<std::pair<uint16_t, uint16_t>>, 4> sent;  // motor speeds sent per port
};

}  // namespace game::input::testing
