#pragma once
// The system-UI jobs' fixture: the platform scripted through FakeXam, the services' own start-up and
// per-frame poll, the real registry, the static jobs built by their initialisers, and recording fakes
// for the system views, the text lookup and the heaps. A frame is the services' poll, then the award
// flush, then the registry's update.

#include <set>
#include <memory>
#include <string>
#include <vector>

#include "game/screens/addresses.h"
#include "game/services/addresses.h"
#include "game/services/services_layout.h"
#include "game/shell/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "game/top_level/registry_layout.h"
#include "guest/imports.h"
#include "rex/testing/fake_xam.h"
#include "rex/testing/guest_test.h"

namespace game::services::testing {

// How a system view answers its call: it comes up and goes (the platform reports 9/1, then 9/0), it
// opens but its UI is never reported, or it does not open.
enum class View { kComes, kNeverComes, kFails };

class SystemUiTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    xam_ = std::make_unique<rex::testing::FakeXam>();
    heap_ = &UseFakeHeap(top_level::addr::kOperatorNew, top_level::addr::kOperatorDelete);
    texts_ = Alloc(0x1000);
    FakeAt(text_draw::addr::kTextGet).Does([this](PPCContext& c, uint8_t*) { c.r3 = Text(uint32_t(c.r3)); });
    FakeAt(shell::addr::kBroadcastSend);
    // No screen manager stands: its accessor answers 0.
    FakeAt(screens::addr::kScreenManagerGet);
    FakeAt(top_level::addr::kFrameClockStepCount).Returns(1);
    FakeAt(top_level::addr::kHeapAlloc).Does([this](PPCContext& c, uint8_t*) {
      c.r3 = Alloc(uint32_t(c.r4));
      heap7_.insert(uint32_t(c.r3));
    });
    FakeAt(top_level::addr::kHeapFree).Does([this](PPCContext& c, uint8_t*) { heap7_.erase(uint32_t(c.r4)); });
    for (uint32_t view : {guest::kXamShowGamerCardUIForXUID, guest::kXamShowPlayerReviewUI, guest::kXamShowAchievementsUI,
                          guest::kXamShowFriendsUI, guest::kXamShowGameInviteUI, guest::kXamShowQuickChatUI}) {
      FakeAt(view).Does([this, view](PPCContext& c, uint8_t*) {
        views_.push_back({view, uint32_t(c.r3), c.r4});
        c.r3 = view_ == View::kFails ? 1 : 0;
        if (view_ == View::kComes) {
          xam().Notify(9, 1);
          xam().Notify(9, 0);
        }
      });
    }
    Call(top_level::addr::kRegistryManagerAcquire);
    for (uint32_t initialiser : {addr::kMessageBoxInitialiser, addr::kProfileSetupInitialiser, addr::kAwardTableInitialiser,
                                 addr::kAwardWriterInitialiser, addr::kSystemUiRequestInitialiser}) {
      Call(initialiser);
    }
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

  // The services' start-up with the users the test signed in.
  void Start() { Call(addr::kSystemServicesStart); }
  void Frame() {
    Call(addr::kSystemServicesPoll);
    Call(addr::kAwardFlush);
    Call(top_level::addr::kRegistryUpdateAll);
  }
  // Frames until the object leaves the registry; the number of frames it took (0: never, within 20).
  int FramesUntilGone(uint32_t object) {
    for (int frame = 1; frame <= 20; ++frame) {
      Frame();
      if (!Registered(object)) return frame;
    }
    return 0;
  }
  bool Registered(uint32_t object) {
    Call(top_level::addr::kRegistryContains, {object});
    return Result() != 0;
  }
  // Enables a user and makes it the active user.
  void Play(uint32_t user) {
    Call(addr::kSetUserEnabled, {user, 1});
    Call(addr::kClaimActiveUser, {user});
  }
  bool CallBool(uint32_t address, std::initializer_list<uint64_t> args = {}) {
    Call(address, args);
    return uint8_t(Result()) != 0;
  }
  void AdvanceMs(uint64_t ms) { AdvanceClock(ms * 1'000'000); }

  uint32_t Signin(uint32_t field) { return rex::Load32(base(), addr::kSigninState + field); }
  void SetSignin(uint32_t field, uint32_t value) { rex::Store32(base(), addr::kSigninState + field, value); }
  uint32_t Word(uint32_t address) { return rex::Load32(base(), address); }

  struct ViewCall {
    uint32_t view, user;
    uint64_t second;  // the player id of a card or review
  };

  std::unique_ptr<rex::testing::FakeXam> xam_;
  rex::testing::FakeHeap* heap_ = nullptr;
  uint32_t texts_ = 0;
  View view_ = View::kComes;
  std::vector<ViewCall> views_;
  std::set<uint32_t> heap7_;  // live heap-7 blocks
};

}  // namespace game::services::testing
