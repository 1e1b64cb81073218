// The platform's system UI and system requests: the message box on a headless window driven by
// synthesized keys, without a window, refused and cancelled; the disc-error screen without a window;
// the missing exports; the achievement and gamer-picture writes; the profile-settings read and the
// user id.
#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "guest/d3d9.h"
#include "guest/imports.h"
#include "guest/system_ui.h"
#include "rex/testing/fake_xam.h"
#include "rex/testing/guest_test.h"
#include "rex/ui/imgui_drawer.h"
#include "rex/ui/window.h"

namespace guest {
namespace {

// These are the Win32 codes for a pending and a cancelled operation. They appear both as results
// of calls and as the status in a request block's first word.
constexpr uint32_t kPending = 997, kCancelled = 1223;

// Holds the guest memory that the requests share: an area for texts, one request block and one
// result word. ShowBox resets the block and the word for each box, so a test has to read an answer
// before it shows the next box.
class SystemUiTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    listener_ = Status(kXamNotifyCreateListener, {1, 8});
    // Texts are laid one behind the other and not given back, so all texts of a test must fit into
    // these 0x1000 bytes. One box uses 112 of them.
    texts_ = Alloc(0x1000);
    block_ = Alloc(32);
    result_ = Alloc(16);
  }
  void TearDown() override {
    // The drawer is a global setting and must not stay behind for the next test.
    SetSystemUiDrawer(nullptr);
    GuestTest::TearDown();
  }
  uint32_t Status(uint32_t address, std::initializer_list<uint64_t> args) {
    Call(address, args);
    return uint32_t(Result());
  }
  uint32_t Wide(const std::u16string& text) {
    const uint32_t at = texts_ + next_text_;
    rex::StoreWString(base(), at, text);
    // Adds two bytes for the terminator and rounds up to 16: "Later" needs 12 bytes and takes 16,
    // and the 19 characters of the question need 40 and take 48.
    next_text_ += uint32_t(2 * text.size() + 2 + 15) & ~15u;
    return at;
  }
  // A box with three buttons; the request block travels in the ninth argument's slot.
  uint32_t ShowBox(uint32_t user, uint32_t focus, uint32_t count = 3) {
    const uint32_t buttons = Alloc(16);
    LayWords(buttons, {Wide(u"Yes"), Wide(u"No"), Wide(u"Later")});
    if (block_) rex::FillGuest(base(), block_, 0, 28);
    // 0xEE is no button's index, so a box that ends without an answer can be told from one
    // answered with button 0.
    rex::Store32(base(), result_, 0xEE);
    // The guest passes the first eight arguments in registers, which the list below fills
    // completely. The ninth is read from the stack and has to be there before the call.
    rex::Store32(base(), uint32_t(ctx.r1) + rex::GuestArgumentOffset(8), block_);
    return Status(kUiShowMessageBoxEx, {user, Wide(u"Title"), Wide(u"Save over the file?"), count, buttons, focus, 0, result_});
  }
  uint32_t BlockStatus() { return rex::Load32(base(), block_); }
  // The extended error is the block's word at offset 24, apart from the status at offset 0.
  uint32_t BlockError() { return rex::Load32(base(), block_ + 24); }
  uint32_t Answer() { return rex::Load32(base(), result_); }
  // The system-UI notifications delivered so far, in order.
  std::vector<uint32_t> SystemUiReports() {
    // Reading takes the notifications out of the queue, so each call returns only those since the
    // last one. Notifications with an id other than 9 are dropped on the way. A value of 1 means
    // the UI is shown, 0 that it is gone.
    std::vector<uint32_t> out;
    const uint32_t cells = Alloc(16);
    while (Status(kXNotifyGetNext, {listener_, 0, cells, cells + 4}) == 1) {
      if (rex::Load32(base(), cells) == 9) out.push_back(rex::Load32(base(), cells + 4));
    }
    return out;
  }

  // A block_ of 0 makes ShowBox pass no request block, and a test may exchange it to have two
  // requests at once.
  uint32_t listener_ = 0, texts_ = 0, next_text_ = 0, block_ = 0, result_ = 0;
};

// A headless window with the overlay the system UI draws on; keys reach it as SDL events.
class WindowedSystemUiTest : public SystemUiTest {
 protected:
  void SetUp() override {
    SystemUiTest::SetUp();
    // SDL reads this variable when its video part starts, so it must be set before the app context
    // is initialised.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(app_.Initialize());
    window_ = std::make_unique<rex::ui::Window>(&app_, "system ui", 640, 360);
    ASSERT_TRUE(window_->Open());
    drawer_ = std::make_unique<rex::ui::ImGuiDrawer>(window_.get(), 64);
    SetSystemUiDrawer(drawer_.get());
  }
  void TearDown() override {
    // The order matters: the system UI lets go of the drawer before it is destroyed, and the
    // drawer goes before the window whose address it was given.
    SetSystemUiDrawer(nullptr);
    drawer_.reset();
    window_.reset();
    SystemUiTest::TearDown();
  }
  void Draw() {
    rex::ui::AppUIDrawContext context(nullptr, 640, 360);
    drawer_->Draw(context);
  }
  // A key pressed and released, each in a frame of its own.
  void Press(SDL_Scancode key) {
    // Drawing after each event lets the dialog see the key down in one frame and up in the next.
    // The event carries the window's id so that it is taken as that window's input.
    for (uint32_t type : {uint32_t(SDL_KEYDOWN), uint32_t(SDL_KEYUP)}) {
      SDL_Event e{};
      e.type = type;
      e.key.windowID = window_->id();
      e.key.keysym.scancode = key;
      SDL_PushEvent(&e);
      app_.PumpEvents();
      Draw();
    }
  }

  rex::ui::SDLWindowedAppContext app_;
  std::unique_ptr<rex::ui::Window> window_;
  std::unique_ptr<rex::ui::ImGuiDrawer> drawer_;
};

TEST_F(WindowedSystemUiTest, TheChosenButtonComesBackAfterTheUiWasReportedShownAndBeforeItIsReportedGone) {
  ASSERT_EQ(ShowBox(0, 1), kPending);
  EXPECT_TRUE(drawer_->HasDialogs());
  Draw();
  Press(SDL_SCANCODE_RIGHT);  // focus 1 -> 2
  EXPECT_EQ(BlockStatus(), kPending) << "moving the focus answers nothing";
  // This also empties the queue, so the check after the return key sees only the closing report.
  EXPECT_EQ(SystemUiReports(), std::vector<uint32_t>{1}) << "shown, not yet gone";
  Press(SDL_SCANCODE_RETURN);
  EXPECT_EQ(BlockStatus(), 0u);
  EXPECT_EQ(BlockError(), 0u);
  EXPECT_EQ(Answer(), 2u);
  EXPECT_EQ(SystemUiReports(), std::vector<uint32_t>{0});
  EXPECT_FALSE(drawer_->HasDialogs());

  // Focus moves wrap around; escape backs out with an extended error.
  ASSERT_EQ(ShowBox(4, 0), kPending);
  Draw();
  // One step left from button 0 wraps around to button 2, and escape then drops that choice.
  Press(SDL_SCANCODE_LEFT);
  Press(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(BlockStatus(), kCancelled);
  EXPECT_NE(BlockError(), 0u);
  // The result word still holds the 0xEE that ShowBox laid, since backing out writes no button.
  EXPECT_EQ(Answer(), 0xEEu);
  EXPECT_EQ(SystemUiReports(), (std::vector<uint32_t>{1, 0}));
}

TEST_F(WindowedSystemUiTest, ABoxOnScreenIsCancelledAtOnceAndRefusesASecondBoxMeanwhile) {
  ASSERT_EQ(ShowBox(0, 0), kPending);
  // ShowBox clears the block it passes, so the second box needs one of its own, or the first box's
  // pending status would be wiped out.
  const uint32_t other = block_;
  block_ = Alloc(32);
  EXPECT_EQ(ShowBox(0, 0), 170u) << "one box at a time";
  // The first box's block is put back because the cancel finds its request by the block's address.
  block_ = other;
  EXPECT_EQ(Status(kCancelAsyncRequest, {block_}), 0u);
  EXPECT_EQ(BlockStatus(), kCancelled) << "finished when the cancel returns";
  EXPECT_EQ(SystemUiReports(), (std::vector<uint32_t>{1, 0}));
  Draw();  // the dialog leaves at its next drawing without answering again
  EXPECT_FALSE(drawer_->HasDialogs());
  EXPECT_EQ(BlockStatus(), kCancelled);
  EXPECT_EQ(Status(kCancelAsyncRequest, {block_}), 1168u) << "nothing pending any more";
}

TEST_F(SystemUiTest, WithoutAWindowABoxIsLoggedAndAnswersItsFocusButton) {
  // The call reports a pending request even though the block is already final when it returns, so
  // callers see the same protocol with and without a window.
  ASSERT_EQ(ShowBox(1, 2), kPending);
  EXPECT_EQ(BlockStatus(), 0u);
  EXPECT_EQ(Answer(), 2u);
  EXPECT_EQ(SystemUiReports(), (std::vector<uint32_t>{1, 0}));
  EXPECT_TRUE(Logged("message box for user 1: \"Title\" \"Save over the file?\"; no window shows it, so it answers "
                     "its focus button \"Later\""));
}

TEST_F(SystemUiTest, ScriptedBoxesAndRefusedArguments) {
  rex::testing::FakeXam xam;
  // The scripted boxes are used up one for each ShowBox, in this order: one refused at the start,
  // one answered with button 0 although the focus is on 1, and one cancelled.
  xam.Box({.start_status = 1627}).Box({.button = 0, .reports_closed = false}).Box({.cancelled = true});
  EXPECT_EQ(ShowBox(0, 1), 1627u);
  // A box refused at the start never reports the UI as shown.
  EXPECT_EQ(SystemUiReports(), std::vector<uint32_t>{});
  EXPECT_EQ(ShowBox(0, 1), kPending);
  EXPECT_EQ(Answer(), 0u);
  EXPECT_EQ(SystemUiReports(), std::vector<uint32_t>{1}) << "never reported gone";
  EXPECT_EQ(ShowBox(0, 1), kPending);
  EXPECT_EQ(BlockStatus(), kCancelled);
  EXPECT_EQ(SystemUiReports(), (std::vector<uint32_t>{1, 0}));

  EXPECT_EQ(ShowBox(0, 0, 0), 87u) << "no buttons";
  EXPECT_EQ(ShowBox(0, 0, 4), 87u) << "more than three";
  // With three buttons the focus may be 0 to 2.
  EXPECT_EQ(ShowBox(0, 3, 3), 87u) << "focus past the buttons";
  block_ = 0;
  EXPECT_EQ(ShowBox(0, 0), 87u) << "no request block";
}

TEST_F(SystemUiTest, MissingExportsAndTheDiscErrorScreenWithoutAWindow) {
  // 120 is the Win32 code for a call that is not implemented.
  EXPECT_EQ(Status(kSystemExport773, {0}), 120u);
  EXPECT_EQ(Status(kSystemExport779, {0, 1}), 120u);
  EXPECT_EQ(Status(kXamShowDirtyDiscErrorUI, {255}), 0u);
  EXPECT_EQ(SystemUiReports(), (std::vector<uint32_t>{1, 0}));
  EXPECT_TRUE(Logged("disc error for user 255: The disc could not be read. The game will end."));
}

TEST_F(SystemUiTest, AwardWritesAreLoggedAndFinishAsTheScriptSays) {
  rex::testing::FakeXam xam;
  const uint32_t list = Alloc(16);
  // The list holds pairs of user and achievement id, so the count passed below is 2 for these four
  // words.
  LayWords(list, {0, 3, 1, 12});
  // Filling the block with 0xAB first proves that the zeros checked below were written by the
  // request.
  rex::FillGuest(base(), block_, 0xAB, 28);
  EXPECT_EQ(Status(kWriteAchievements, {2, list, block_}), kPending);
  EXPECT_EQ(BlockStatus(), 0u);
  EXPECT_EQ(BlockError(), 0u);
  EXPECT_TRUE(Logged("achievements written: user 0 id 3, user 1 id 12"));
  EXPECT_EQ(Status(kXamWriteGamerTile, {1, 0, 0x20001, 0x10001, 1, block_}), kPending);
  EXPECT_TRUE(Logged("gamer picture written for user 1: ids 00020001 00010001"));

  // From here on requests stay pending until FinishRequests ends them with a given status, and its
  // result is the number it finished.
  xam.Answer([](auto& a) { a.requests_finish_at_once = false; });
  EXPECT_EQ(Status(kXamWriteGamerTile, {1, 0, 0x20001, 0x10001, 1, block_}), kPending);
  EXPECT_EQ(BlockStatus(), kPending);
  EXPECT_EQ(xam.FinishRequests(1627), 1u);
  EXPECT_EQ(BlockStatus(), 1627u);
  EXPECT_EQ(BlockError(), 1627u);
  // A failure at the start comes back as the call's own result, not as a pending request.
  xam.Answer([](auto& a) { a.request_start_status = 1627; });
  EXPECT_EQ(Status(kWriteAchievements, {2, list, block_}), 1627u);
  EXPECT_EQ(Status(kWriteAchievements, {0, list, block_}), 87u);
}

TEST_F(SystemUiTest, ProfileSettingsAnswerTheSizeQueryAndThenTheHeldSettingsInTheOrderAsked) {
  rex::testing::FakeXam xam;
  // Two of the settings asked for below are held. 0x10040099 is held but not asked for, and must
  // not turn up in the answer.
  xam.SignIn(1, 1, 0x1234).Setting(1, 0x10040003, 1, 3).Setting(1, 0x10040015, 1, 2).Setting(1, 0x10040099, 1, 9);
  const uint32_t ids = Alloc(16), size = Alloc(4), results = Alloc(0x200);
  LayWords(ids, {0x10040015, 0x10040027, 0x10040026, 0x10040003});
  EXPECT_EQ(Status(kXamUserReadProfileSettings, {0, 1, 4, ids, size, 0, 0}), 122u);
  // The size covers a header of 8 bytes and a 40-byte record for each of the four ids asked, 168
  // in all, though only two are held.
  EXPECT_EQ(rex::Load32(base(), size), 8u + 4 * 40);
  rex::FillGuest(base(), block_, 0, 28);
  EXPECT_EQ(Status(kXamUserReadProfileSettings, {0, 1, 4, ids, size, results, block_}), kPending);
  EXPECT_EQ(BlockStatus(), 0u);
  ASSERT_EQ(rex::Load32(base(), results), 2u);
  const uint32_t records = rex::Load32(base(), results + 4);
  EXPECT_EQ(records, results + 8);
  // The order is that of the ids asked, not that in which the settings were added, and ids without
  // a setting leave no gap.
  const std::pair<uint32_t, int32_t> expected[] = {{0x10040015, 2}, {0x10040003, 3}};
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t r = records + 40 * i;
    // Each record has the user's id at offset 8, the setting's id at 16, its type in the byte at
    // 24 and its value at 32.
    EXPECT_EQ(rex::Load64(base(), r + 8), 0x1234u);
    EXPECT_EQ(rex::Load32(base(), r + 16), expected[i].first);
    EXPECT_EQ(rex::Load8(base(), r + 24), 1u);
    EXPECT_EQ(int32_t(rex::Load32(base(), r + 32)), expected[i].second);
  }
  rex::Store32(base(), size, 8);
  EXPECT_EQ(Status(kXamUserReadProfileSettings, {0, 1, 4, ids, size, results, 0}), 122u) << "too small";
  // User 2 is not signed in, which gives 1317, the Win32 code for no such user.
  EXPECT_EQ(Status(kXamUserReadProfileSettings, {0, 2, 4, ids, size, 0, 0}), 1317u);
  EXPECT_EQ(Status(kXamUserReadProfileSettings, {0, 1, 0, ids, size, 0, 0}), 87u);

  const uint32_t id = Alloc(8);
  EXPECT_EQ(Status(kXamUserGetXUID, {1, id}), 0u);
  EXPECT_EQ(rex::Load64(base(), id), 0x1234u);
  EXPECT_EQ(Status(kXamUserGetXUID, {0, id}), 1317u);
}

// No script is set up here, and the read still succeeds with a count of 0. As no block is passed,
// the result is final at once instead of pending.
TEST_F(SystemUiTest, ARunReadsNoSettings) {
  const uint32_t ids = Alloc(16), size = Alloc(4), results = Alloc(0x200);
  LayWords(ids, {0x10040015, 0x10040027, 0x10040026, 0x10040003});
  rex::Store32(base(), size, 0x200);
  EXPECT_EQ(Status(kXamUserReadProfileSettings, {0, 0, 4, ids, size, results, 0}), 0u);
  EXPECT_EQ(rex::Load32(base(), results), 0u);
}

}  // namespace
}  // namespace guest
