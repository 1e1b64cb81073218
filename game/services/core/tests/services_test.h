#pragma once
// The services core's fixture: the platform scripted through FakeXam, every neighbour of another
// subsystem a recording fake, and helpers to read the sign-in block and the services record.

#include <set>
#include <string>
#include <vector>

#include "game/emu_hooks/addresses.h"
#include "game/hud/addresses.h"
#include "game/screens/addresses.h"
#include "game/services/addresses.h"
#include "game/services/services_layout.h"
#include "game/shell/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "guest/imports.h"
#include "rex/testing/fake_xam.h"
#include "rex/testing/guest_test.h"

namespace game::services::testing {

class ServicesTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    xam_ = std::make_unique<rex::testing::FakeXam>();
    texts_ = Alloc(0x1000);
    broadcast_ = &FakeAt(shell::addr::kBroadcastSend);
    update_callback_ = &FakeAt(shell::addr::kSetUpdateCallback);
    render_callback_ = &FakeAt(shell::addr::kSetRenderCallback);
    request_exit_ = &FakeAt(top_level::addr::kRequestExit);
    set_context_ = &FakeAt(guest::kXUserSetContext);
    // No screen manager stands: its accessor answers 0.
    FakeAt(screens::addr::kScreenManagerGet);
    // A text is its id as "T<id>", laid on first use.
    FakeAt(text_draw::addr::kTextGet).Does([this](PPCContext& c, uint8_t*) { c.r3 = Text(uint32_t(c.r3)); });
    // The registry holds exactly the objects the test lists.
    FakeAt(top_level::addr::kRegistryContains).Does([this](PPCContext& c, uint8_t*) {
      c.r3 = registered_.count(uint32_t(c.r3)) ? 1 : 0;
    });
    // Message boxes: what each asked for is kept at the call (its texts live on the caller's stack).
    message_box_ = &FakeAt(addr::kMessageBoxStart).Does([this](PPCContext& c, uint8_t* b) {
      Box box{uint32_t(c.r3), uint32_t(c.r4), uint32_t(c.r5), "", "", uint32_t(c.r8), uint32_t(c.r10)};
      if (c.r6) box.text = TextAt(uint32_t(c.r6));
      if (box.count) box.button = TextAt(rex::Load32(b, uint32_t(c.r7)));
      boxes_.push_back(box);
      c.r3 = 1;
    });
  }
  void TearDown() override {
    xam_.reset();
    GuestTest::TearDown();
  }

  rex::testing::FakeXam& xam() { return *xam_; }

  uint32_t Text(uint32_t id) {
    const uint32_t at = texts_ + 16 * (id % 256);
    LayString(at, "T" + std::to_string(id));
    return at;
  }
  std::string TextAt(uint32_t address) { return rex::LoadString(base(), address); }

  uint32_t Signin(uint32_t field) { return rex::Load32(base(), addr::kSigninState + field); }
  void SetSignin(uint32_t field, uint32_t value) { rex::Store32(base(), addr::kSigninState + field, value); }
  uint64_t UserId(uint32_t user) { return rex::Load64(base(), addr::kSigninState + signin_state::kUserIds + 8 * user); }
  uint8_t Services8(uint32_t field) { return rex::Load8(base(), addr::kSystemServices + field); }
  uint32_t Services32(uint32_t field) { return rex::Load32(base(), addr::kSystemServices + field); }
  int32_t ActiveUser() { return int32_t(rex::Load32(base(), addr::kActiveUser)); }

  uint64_t CallResult(uint32_t address, std::initializer_list<uint64_t> args = {}) {
    Call(address, args);
    return Result();
  }
  int32_t CallInt(uint32_t address, std::initializer_list<uint64_t> args = {}) {
    return int32_t(CallResult(address, args));
  }

  // The services' start-up with the sign-in listener as the game creates it.
  void Start() { Call(addr::kSystemServicesStart); }
  // One frame of the services: returns the system poll's result.
  int32_t Frame() {
    Call(addr::kSystemServicesPoll);
    return int32_t(rex::Load32(base(), addr::kLastPollResult));
  }
  // Enables a user and claims it as the active user.
  void Play(uint32_t user) {
    Call(addr::kSetUserEnabled, {user, 1});
    Call(addr::kClaimActiveUser, {user});
  }
  void AdvanceMs(uint64_t ms) { AdvanceClock(ms * 1'000'000); }

  // The channels BroadcastSend was called with.
  std::vector<uint32_t> Broadcasts() const {
    std::vector<uint32_t> out;
    for (const auto& c : broadcast_->calls()) out.push_back(uint32_t(c.r3));
    return out;
  }

  struct Box {
    uint32_t object, user, title;
    std::string text, button;
    uint32_t count, flags;
  };
  std::vector<Box> boxes_;

  std::unique_ptr<rex::testing::FakeXam> xam_;
  uint32_t texts_ = 0;
  std::set<uint32_t> registered_;
  rex::testing::Fake* broadcast_ = nullptr;
  rex::testing::Fake* update_callback_ = nullptr;
  rex::testing::Fake* render_callback_ = nullptr;
  rex::testing::Fake* request_exit_ = nullptr;
  rex::testing::Fake* set_context_ = nullptr;
  rex::testing::Fake* message_box_ = nullptr;
};

}  // namespace game::services::testing
