// The start-selection menu run in the registry: its list input, the prompt and the state-file load.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/top_level/tasks_layout.h"
#include "menus_test.h"

namespace game::screens::testing {
namespace {

using ::testing::ElementsAre;

// The menu has two input modes, the list of rows and cells and the prompt for the chosen cell, and
// Lay puts it straight into either. A in the prompt, or a state file that loads, closes the menu,
// and the frame after that starts the run, so tests clear the log between the two frames. The
// resource fakes report a load as accepted and still busy until a test changes answers_, which
// lets it decide in which frame the load ends. RunCalls filters out the calls that make up a run.
class StartSelectTest : public MenusTest {
 protected:
  static constexpr uint32_t kList = kStartSelect + start_select_menu::kListTransition;
  static constexpr uint32_t kPrompt = kStartSelect + start_select_menu::kPromptTransition;

  void SetUp() override {
    MenusTest::SetUp();
    // The last cell of each row is 9, so any lower limit in these tests comes from the progress
    // values.
    Table(addr::kStartSelectRowLast, {9, 9, 9});
    answers_["ResourceLoadStartSimple"] = 1;
    answers_["ResourceIsBusy"] = 1;
    // Builds the name of the state file from the two numbers, for example E2-3 for row 2, cell 3.
    FakeAt(emu_hooks::addr::kFormatLetterNumber).Does([](PPCContext& c, uint8_t* b) {
      guest::GuestString(c, b, uint32_t(c.r3)).Assign("E" + std::to_string(c.r4) + "-" + std::to_string(c.r5));
    });
    // Logs the two parameter bytes, which are the chosen row and cell.
    FakeAt(emu_hooks::addr::kModeSetTwo).Does([this](PPCContext& c, uint8_t* b) {
      calls_.push_back("ModeSetTwo(" + std::to_string(rex::Load8(b, uint32_t(c.r3))) + "," +
                       std::to_string(rex::Load8(b, uint32_t(c.r3) + 1)) + ")");
    });
  }
  // The menu as its start operation leaves it, on a row and cell, in list or prompt mode.
  void Lay(int32_t row, int32_t cell, bool prompt = false) {
    // Everything is written before Open, and no frame is run here, so the caller's first Frame
    // already carries its input. Whichever transition is put in shown_ decides whether the menu
    // reads that input as list or prompt.
    SetS32(kStartSelect + shell::ui_menu::kCursorA, row);
    SetS32(kStartSelect + shell::ui_menu::kCursorB, cell);
    SetS32(kStartSelect + shell::ui_menu::kLastA, 2);
    SetU8(kStartSelect + shell::ui_menu::kWrapA, 1);
    SetS32(kStartSelect + shell::ui_menu::kLastB, 9);
    layers_alive_.insert(kStartSelect);
    shown_.insert(prompt ? kPrompt : kList);
    Open(kStartSelect);
  }
  // Returns these calls in the order they were made; an empty result means that no run was
  // started.
  std::vector<std::string> RunCalls() {
    return Only({"ModeSetTwo", "ModeEnterFromState", "SecondsClockMark", "MachineSetRequestLatch", "OverlayPost",
                 "ModeObjectAttach", "PendingValuePost", "ScreenManagerRequestScene"});
  }
};

TEST_F(StartSelectTest, TheCellIsCarriedDownToWhatTheNextRowAllows) {
  // The progress of a row is also its highest selectable cell. Cell 7 in row 0 is therefore cut to
  // 3 on entering row 1, and to 0 on entering row 2.
  progress(10, 3, 0);
  Lay(0, 7);
  Frame({.vertical = 1});
  EXPECT_EQ(S32(kStartSelect + shell::ui_menu::kCursorA), 1);
  EXPECT_EQ(S32(kStartSelect + shell::ui_menu::kCursorB), 3);
  EXPECT_EQ(S32(kStartSelect + start_select_menu::kRowNumbers + 4), 3);
  Frame({.vertical = 1});
  EXPECT_EQ(S32(kStartSelect + shell::ui_menu::kCursorB), 0);
  calls_.clear();
  Frame({.horizontal = 1});  // row 2 has progress 0: only its cell 0
  EXPECT_EQ(S32(kStartSelect + shell::ui_menu::kCursorB), 0);
  EXPECT_THAT(Only({"UiSoundMove"}), ElementsAre());
  EXPECT_EQ(CaptionA(kStartSelect), 107);
  EXPECT_EQ(CaptionB(kStartSelect), 3);
}

TEST_F(StartSelectTest, AInTheListShowsThePromptWithoutClosing) {
  Lay(1, 2);
  Frame({.a = true});
  EXPECT_THAT(Only({"UiSoundConfirm", "UiTransitionHide", "UiTransitionShow"}),
              ElementsAre("UiSoundConfirm()", "UiTransitionHide(startselect.list)", "UiTransitionShow(startselect.prompt,37)"));
  EXPECT_FALSE(Closing(kStartSelect));
  calls_.clear();
  Frame({.b = true});
  // B in the prompt goes back to the list, while B in the list closes the menu, as the last test
  // shows.
  EXPECT_THAT(Only({"UiSoundCancel", "UiTransitionHide", "UiTransitionShow"}),
              ElementsAre("UiSoundCancel()", "UiTransitionHide(startselect.prompt)", "UiTransitionShow(startselect.list,36)"));
}

TEST_F(StartSelectTest, ARunFromThePromptUsesTheChosenEntry) {
  // Row 1 has a progress of 5, so cell 4 lies within reach. The three values add up to the 15
  // checked at the end.
  progress(4, 5, 6);
  Lay(1, 4, true);
  Frame({.a = true});
  EXPECT_TRUE(Closing(kStartSelect));
  EXPECT_EQ(U8(kStartSelect + start_select_menu::kFadeOutStarted), 1);
  // The frame with A only closes the menu and starts the fade; everything checked below belongs to
  // the next one.
  calls_.clear();
  Frame();
  EXPECT_THAT(RunCalls(), ElementsAre("ModeSetTwo(1,4)", "SecondsClockMark(0)", "MachineSetRequestLatch(1)",
                                      "OverlayPostVariant(overlay,1,0)", "ModeObjectAttach()", "PendingValuePost(30583,2)",
                                      "ScreenManagerRequestScene(2)"));
  EXPECT_EQ(U8(kStartSelect + start_select_menu::kRunStarted), 1);
  EXPECT_EQ(U8(kStartSelect + start_select_menu::kProgressSumAtRun), 15);
}

TEST_F(StartSelectTest, ARunFromThePromptPostsTheRowAsTheOverlaysKindNineVariant) {
  // The overlay's own variant post in place of the logging fake; the post below it is recorded.
  Unfake(tl::kOverlayPostVariant);
  // Records the arguments of each call as pairs. The single pair expected is the overlay object
  // with kind 9, while the row goes into the object's variant field.
  auto& post = FakeAt(tl::kOverlayPost);
  Lay(1, 4, true);
  Frame({.a = true});
  Frame();
  EXPECT_EQ(rex::Load32(base(), tl::kOverlayObject + top_level::overlay::kVariant), 1u);
  EXPECT_EQ(post.Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{tl::kOverlayObject, 9}}));
}

TEST_F(StartSelectTest, TheLoadButtonWinsOverAAndB) {
  Lay(2, 3, true);
  std::string name;
  // Takes the place of the default fake, so it has to log the call and set the result itself. It
  // also collects the zero-terminated name at r4.
  FakeAt(resources::addr::kResourceLoadStartSimple).Does([&](PPCContext& c, uint8_t* b) {
    calls_.push_back("ResourceLoadStartSimple(" + Arg(uint32_t(c.r3)) + "," + std::to_string(c.r5) + ")");
    for (uint32_t at = uint32_t(c.r4); rex::Load8(b, at) != 0; ++at) name.push_back(char(rex::Load8(b, at)));
    c.r3 = 1;
  });
  Frame({.a = true, .b = true, .pressing = 8});
  // All three buttons are down, yet there is one confirm sound, one load and no hidden transition,
  // so neither A nor B was acted on.
  EXPECT_THAT(Only({"UiSound", "ResourceLoadStartSimple", "UiTransitionHide"}),
              ElementsAre("UiSoundConfirm()", "ResourceLoadStartSimple(startselect.handle,7)"));
  EXPECT_EQ(name, "E2-3");
  EXPECT_EQ(U8(kStartSelect + start_select_menu::kLoadRequested), 1);
  EXPECT_FALSE(Closing(kStartSelect));
}

// The outcomes of a state-file load from the prompt.
TEST_F(StartSelectTest, StateFileLoads) {
  // queued is the result of the load call, failed says whether the resource reports an error, and
  // parsed is the result of reading the loaded data. A run follows only when the first and last
  // are 1 and failed is 0.
  struct Case {
    const char* name;
    int queued, failed, parsed;
    bool runs;
  };
  for (const Case& c : {Case{"refused", 0, 0, 0, false}, Case{"failed", 1, 1, 0, false}, Case{"unparsable", 1, 0, 0, false},
                        Case{"loaded", 1, 0, 1, true}}) {
    SCOPED_TRACE(c.name);
    // Each case needs a new fixture, since a loaded file closes the menu and the answers would
    // carry over.
    TearDown();
    SetUp();
    answers_["ResourceLoadStartSimple"] = c.queued;
    answers_["StateBlobLoad"] = c.parsed;
    Lay(0, 1, true);
    Frame({.pressing = 8});
    EXPECT_EQ(U8(kStartSelect + start_select_menu::kLoadRequested), c.queued);
    Frame();  // still loading
    answers_["ResourceIsBusy"] = 0;
    answers_["ResourceHasFailed"] = c.failed;
    calls_.clear();
    Frame();
    // A refused load never began, so the release of its handle is checked only for loads that were
    // queued.
    if (c.queued) {
      // Every finished load gives its handle back, a failed one too.
      EXPECT_THAT(Only({"ResourceReleaseEx"}), ElementsAre("ResourceReleaseEx(startselect.handle,1)"));
    }
    // A failed or unreadable file clears the request, which lets the player try again; a loaded
    // one keeps it set while the menu closes.
    EXPECT_EQ(U8(kStartSelect + start_select_menu::kLoadRequested), c.runs ? 1 : 0);
    EXPECT_EQ(shown_.count(kPrompt), c.runs ? 0u : 1u) << "the prompt stays unless the file loaded";
    calls_.clear();
    Frame();
    if (c.runs) {
      // A loaded state enters through ModeEnterFromState and posts overlay kind 1, in place of the
      // ModeSetTwo and variant post of a run chosen by row and cell.
      EXPECT_THAT(RunCalls(), ElementsAre("ModeEnterFromState()", "SecondsClockMark(0)", "MachineSetRequestLatch(1)",
                                          "OverlayPostKind1(overlay)", "PendingValuePost(30583,2)",
                                          "ScreenManagerRequestScene(2)"));
    } else {
      EXPECT_THAT(RunCalls(), ElementsAre());
    }
  }
}

TEST_F(StartSelectTest, AFailedLoadLeavesTheNextLoadFree) {
  Lay(0, 1, true);
  Frame({.pressing = 8});
  answers_["ResourceIsBusy"] = 0;
  answers_["ResourceHasFailed"] = 1;
  Frame();
  // From here on loads succeed. The resource is also no longer busy, so the second load is already
  // finished when the next frame looks at it.
  answers_["ResourceHasFailed"] = 0;
  answers_["StateBlobLoad"] = 1;
  calls_.clear();
  Frame({.pressing = 8});
  EXPECT_THAT(Only({"ResourceLoadStartSimple"}), ElementsAre("ResourceLoadStartSimple(startselect.handle)"));
  Frame();
  EXPECT_TRUE(Closing(kStartSelect));
}

TEST_F(StartSelectTest, BFadesOutWithoutARunAndTheEndDropsTheMarker) {
  Lay(0, 0);
  // A non-zero id stands for a marker that exists; the end must queue it for destruction and set
  // the field to 0.
  SetS32(kStartSelect + start_select_menu::kMarkerId, 77);
  Frame({.b = true});
  Frame();
  EXPECT_THAT(RunCalls(), ElementsAre());
  EXPECT_THAT(Only({"UiSoundCancel", "IdObjectQueueDestroy", "InputEnablePlayers"}),
              ElementsAre("InputEnablePlayers(0)", "UiSoundCancel()", "InputEnablePlayers(2)", "InputEnablePlayers(0)",
                          "InputEnablePlayers(2)", "IdObjectQueueDestroy(77)"));
  EXPECT_EQ(S32(kStartSelect + start_select_menu::kMarkerId), 0);
}

}  // namespace
}  // namespace game::screens::testing
