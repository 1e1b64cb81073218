// The run loop over scripted update and render callbacks: the order of the steps, the clear masks
// and presents of each frame, start-up and shutdown; and GameMain reaching the game's first callback.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "shell_test.h"

namespace game::shell {
namespace {

using Events = std::vector<std::string>;

// Replaces the services the loop calls with fakes that append a short text to events_, so a test
// checks the order of steps by comparing one list.
class AppTest : public testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The mask becomes part of the event text; any other mask logs "clear ?", which no expected
    // list contains, so the comparison fails.
    FakeAt(graphics::addr::kGlClear).Does([this](PPCContext& c, uint8_t*) {
      events_.push_back(c.r3 == 0x4100 ? "clear 4100" : c.r3 == 0x4500 ? "clear 4500" : "clear ?");
    });
    Logs(graphics::addr::kGlSwapBuffers, "present");
    // Logs "white" only when all four components are exactly 1.0.
    FakeAt(graphics::addr::kGlClearColor).Does([this](PPCContext& c, uint8_t*) {
      events_.push_back(c.f1 == 1.0 && c.f2 == 1.0 && c.f3 == 1.0 && c.f4 == 1.0 ? "white" : "colour ?");
    });
    Logs(services::addr::kSystemServicesStart, "services init");
    Logs(resources::addr::kFileSlotsInit, "files init");
    Logs(sound::addr::kSoundOutputStartup, "sound start");
    Logs(graphics::addr::kGraphicsDeviceSetup, "device");
    Logs(graphics::addr::kGlSetupShaders, "shaders");
    Logs(services::addr::kSystemServicesSetBootFlag, "boot flag");
    Logs(top_level::addr::kHeapsInit, "heaps");
    Logs(addr::kOptionsInit, "options init");
    Logs(text_draw::addr::kRandomStreamsInit, "random init");
    Logs(addr::kBroadcastInit, "broadcast init");
    // This fake has to call kAppForwardArgs itself, as that call leads on to the pre-init
    // callback; with a plain log entry no update callback would ever be installed.
    FakeAt(services::addr::kGameEntryRun).Does([this](PPCContext& c, uint8_t* b) {
      events_.push_back("services start");
      rex::CallGuest(c, b, addr::kAppForwardArgs);
    });
    Logs(services::addr::kSystemServicesPoll, "services frame");
    Logs(addr::kOptionsFrameUpdate, "options frame");
    Logs(addr::kBroadcastShutdown, "broadcast end");
    Logs(text_draw::addr::kRandomStreamsShutdown, "random end");
    Logs(sound::addr::kSoundOutputShutdown, "sound end");
    Logs(resources::addr::kFileSlotsShutdown, "files end");
    Logs(services::addr::kTitleExit, "services end");
    Logs(assets::addr::kEmptyDebugMessage, "empty");
    // Logs argc and argv in decimal and installs the test's first update callback. With
    // first_update_ at 0 it installs none.
    FakeAt(top_level::addr::kGamePreInitCallback).Does([this](PPCContext& c, uint8_t* b) {
      events_.push_back("pre-init " + std::to_string(c.r3) + " " + std::to_string(c.r4));
      if (first_update_) rex::CallGuest(c, b, addr::kSetUpdateCallback, {first_update_});
    });
  }

  // Runs GameMain and answers the events from the first update step to the end.
  Events Run(uint32_t argc = 1, uint32_t argv = 0x1234) {
    // Clearing first keeps the list to this one GameMain call.
    events_.clear();
    Call(addr::kGameMain, {argc, argv});
    EXPECT_EQ(Result(), 0u);
    return events_;
  }
  // If the text is missing, find returns the end and the result is empty, so the test fails on the
  // comparison and not on a bad iterator.
  static Events Tail(const Events& all, const std::string& from) {
    auto it = std::find(all.begin(), all.end(), from);
    return Events(it, all.end());
  }

  // Guest address of the update callback that pre-init installs. It must be set before Run; 0
  // leaves the loop without one.
  uint32_t first_update_ = 0;
};

// Ends at "services start" because the pre-init text that follows depends on the arguments; a test
// that needs it adds it.
const Events kStartup = {"services init", "files init", "sound start", "device", "shaders", "white",
                         "clear 4100", "present", "boot flag", "heaps", "options init", "random init",
                         "broadcast init", "services start"};
// The last clear and present come after the broadcast and random shutdown and before the sound
// ends.
const Events kShutdown = {"broadcast end", "random end", "clear 4500", "present", "sound end",
                          "files end", "services end", "empty"};

// Four updates cover each way a frame can end: frame 1 has no render callback, frame 2 installs
// one, frame 3 removes it and frame 4 removes the update callback itself.
TEST_F(AppTest, GameMainStartsUpRunsFramesAndShutsDown) {
  int frames = 0;
  uint32_t render = 0;
  // The lambdas capture locals by reference, which holds because Run returns before they go out of
  // scope.
  render = Callback([&](PPCContext&, uint8_t*) { events_.push_back("render"); });
  const uint32_t update = Callback([&](PPCContext& c, uint8_t* b) {
    events_.push_back("update");
    ++frames;
    if (frames == 2) rex::CallGuest(c, b, addr::kSetRenderCallback, {render});  // applies to this frame
    if (frames == 3) rex::CallGuest(c, b, addr::kSetRenderCallback, {0});
    if (frames == 4) rex::CallGuest(c, b, addr::kSetUpdateCallback, {0});  // no begin, render or end
  });
  first_update_ = update;
  // 0x40001000 is 1073745920 in decimal, the form in which the pre-init event prints it.
  const Events all = Run(3, 0x40001000);
  Events expected = kStartup;
  expected.push_back("pre-init 3 1073745920");
  // Without a render callback the frame itself clears and presents; with one, only "render"
  // appears and the drawing is left to the callback.
  const Events frame_shell = {"services frame", "options frame", "update", "clear 4500", "present"};
  const Events frame_render = {"services frame", "options frame", "update", "render"};
  for (const Events* f : {&frame_shell, &frame_render, &frame_shell}) expected.insert(expected.end(), f->begin(), f->end());
  // Frame 4 stops right after its update, with no clear or present of its own, and shutdown
  // follows.
  expected.insert(expected.end(), {"services frame", "options frame", "update"});
  expected.insert(expected.end(), kShutdown.begin(), kShutdown.end());
  EXPECT_EQ(all, expected);
  EXPECT_EQ(Word(addr::kShellGlobals + shell_globals::kArgc), 3u);
  EXPECT_EQ(Word(addr::kShellGlobals + shell_globals::kArgv), 0x40001000u);
}

// first_update_ stays 0. The services and options steps still run once before the loop finds no
// update callback and shuts down, so the frame's clear and present are missing; the single pair in
// the list belongs to shutdown.
TEST_F(AppTest, NoUpdateCallbackMeansNoFrameAtAll) {
  const Events all = Run();
  EXPECT_EQ(Tail(all, "services frame"), (Events{"services frame", "options frame", "broadcast end", "random end",
                                                 "clear 4500", "present", "sound end", "files end", "services end",
                                                 "empty"}));
}

// A callback replaced by the update step runs from the next frame on.
TEST_F(AppTest, AnUpdateCallbackThatReplacesItselfHandsOverNextFrame) {
  // Created before the first callback, which captures its address by value.
  const uint32_t second = Callback([&](PPCContext& c, uint8_t* b) {
    events_.push_back("second");
    rex::CallGuest(c, b, addr::kSetUpdateCallback, {0});
  });
  first_update_ = Callback([&, second](PPCContext& c, uint8_t* b) {
    events_.push_back("first");
    rex::CallGuest(c, b, addr::kSetUpdateCallback, {second});
  });
  const Events all = Run();
  // The first callback's frame still finishes with a clear and present, and "second" appears only
  // after the next services and options steps. It then removes itself, so its own frame has no
  // such ending.
  EXPECT_EQ(Tail(all, "first"), (Events{"first", "clear 4500", "present", "services frame", "options frame",
                                        "second", "broadcast end", "random end", "clear 4500", "present",
                                        "sound end", "files end", "services end", "empty"}));
}

TEST_F(AppTest, AFailedStartUpSkipsFramesAndShutdown) {
  // An object whose start-up answers false, with the loop's own run step.
  const uint32_t table = Alloc(4 * app::kSlotCount);
  // Start-up's answer is judged by its low byte, so 0x100 counts as false although the whole
  // register is not 0.
  const uint32_t startup = Callback([&](PPCContext& c, uint8_t*) {
    events_.push_back("startup");
    c.r3 = 0x100;  // low byte 0: false
  });
  // Every slot first gets a callback that logs its number, so a call to any step other than
  // start-up would show up in the events. The start-up slot is overwritten afterwards, which is
  // why the order matters.
  for (uint32_t slot = 0; slot < app::kSlotCount; ++slot) {
    rex::Store32(base(), table + 4 * slot, Callback([&, slot](PPCContext&, uint8_t*) {
      events_.push_back("slot " + std::to_string(slot));
    }));
  }
  rex::Store32(base(), table + 4 * app::kSlotStartup, startup);
  const uint32_t object = Alloc(app::kSize);
  // The object's first word holds the address of its function table, through which the loop finds
  // its steps.
  rex::Store32(base(), object, table);
  // The loop is called directly, not through GameMain, so the object under test is the one built
  // here.
  Call(addr::kAppRunLoop, {object});
  EXPECT_EQ(events_, (Events{"startup"}));
}

}  // namespace
}  // namespace game::shell
