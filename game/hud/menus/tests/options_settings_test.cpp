// The settings menu through the real input step: the record copied at start, the volumes applied
// while moving, values bounded without wrap, the end's commit and its save or deferred save, the
// restricted start from the in-game menu, hidden rows passed over, and A held back by a save job.
#include "options_edit_test.h"

namespace game::hud {
namespace {

using namespace testing;

constexpr uint32_t kM4 = addr::kOptionsMenuSet + options_set::kSettingsMenu;
constexpr int32_t kLargest[8] = {10, 10, 2, 3, 1, 2, 1, 1};

class OptionsSettingsTest : public OptionsEditTest {
 protected:
  void SetUp() override {
    OptionsEditTest::SetUp();
    for (uint32_t i = 0; i < 8; ++i) rex::Store32(base(), addr::kOptionsSettingsLargestValues + 4 * i, kLargest[i]);
    LayRecord();
    Call(addr::kOptionsSettingsMenuConstruct, {kM4});
    SetWord(kM4, options_set::kSettingsPlayerMode, 1);
  }
  void LayRecord() {
    SetRecordWord(shell::options_record::kEffectsLevel, 3);       // first level
    SetRecordWord(shell::options_record::kEffectsLevel + 4, 7);   // second level
    const int32_t words[10] = {9, 9, 9, 9, 9, 1, 2, 0, 1, 0};
    for (uint32_t i = 0; i < 10; ++i) SetRecordWord(shell::options_record::kSettingsWords + 4 * i, words[i]);
    SetRecordWord(shell::options_record::kSaveEnabled, 1);
  }
  void Start() {
    Call(addr::kOptionsSettingsMenuStart, {kM4});
    ASSERT_EQ(Result(), 1u);
  }
  void Step(int32_t vertical, int32_t horizontal) { Frame(addr::kOptionsSettingsMenuUpdate, kM4, vertical, horizontal); }
  int32_t Value(uint32_t row) { return Word(kM4, options_set::kSettingsValues + 4 * row); }
  void End() {
    Call(rex::Load32(base(), addr::kOptionsSettingsMenuVtable + 4 * 3), {kM4});
    ASSERT_EQ(Result(), 1u);
  }
};

TEST_F(OptionsSettingsTest, StartCopiesTheRecordAndVolumesActWhileMoving) {
  Start();
  EXPECT_EQ(kinds_, std::vector<int32_t>{18});
  EXPECT_EQ(Word(kM4, shell::ui_menu::kLastA), 7);
  std::vector<int32_t> values;
  for (uint32_t r = 0; r < 8; ++r) values.push_back(Value(r));
  EXPECT_EQ(values, (std::vector<int32_t>{7, 3, 1, 2, 0, 1, 0, 1}));
  EXPECT_EQ(Word(kM4, shell::ui_menu::kCursorB), 7);
  EXPECT_EQ(Word(kM4, shell::ui_menu::kLastB), 10);
  EXPECT_EQ(std::pair(left_, right_), std::pair(1, 1));
  // Row 0 is the second level: each step applies the pair at once, up to the largest value.
  for (int i = 0; i < 4; ++i) Step(0, 1);
  EXPECT_EQ(Value(0), 10);
  EXPECT_EQ(volume_pairs_, (std::vector<std::pair<int32_t, int32_t>>{{3, 8}, {3, 9}, {3, 10}}));
  EXPECT_EQ(std::pair(left_, right_), std::pair(1, 0));
  EXPECT_EQ(Word(kM4, shell::ui_menu::kCaptionA), 140);
  EXPECT_EQ(Word(kM4, shell::ui_menu::kCaptionB), 0);
  // Row 1 is the first level; at 0 the left arrow goes and the value does not wrap.
  Step(1, 0);
  EXPECT_EQ(Word(kM4, shell::ui_menu::kCursorB), 3);
  for (int i = 0; i < 4; ++i) Step(0, -1);
  EXPECT_EQ(Value(1), 0);
  EXPECT_EQ(volume_pairs_.back(), std::pair(0, 10));
  EXPECT_EQ(std::pair(left_, right_), std::pair(0, 1));
  EXPECT_EQ(Word(kM4, shell::ui_menu::kCaptionA), 141);
  // The auto-save row (7) keeps its own caption; rows 2-6 change nothing live.
  const size_t pairs = volume_pairs_.size();
  Step(1, 0);
  Step(0, 1);
  EXPECT_EQ(Value(2), 2);
  EXPECT_EQ(volume_pairs_.size(), pairs);
  SetWord(kM4, shell::ui_menu::kCursorA, 6);
  Step(1, 0);
  EXPECT_EQ(Word(kM4, shell::ui_menu::kCaptionA), 142);
}

TEST_F(OptionsSettingsTest, EndCommitsTheRowsAndSavesOnlyAChange) {
  struct Case {
    const char* name;
    int32_t context;
    std::vector<std::pair<int32_t, int32_t>> moves;  // (row, horizontal step), in order
    std::vector<Op> saves;
  };
  const std::vector<Op> save = {{sh::kOptionsSave, {1, kPad}}};
  const std::vector<Op> pending = {{screens::addr::kSetProfileSavePending, {1}}};
  const Case cases[] = {
      {"nothing", 0, {}, {}},
      {"volume moved back", 0, {{0, 1}, {0, -1}}, {}},
      {"volume moved", 0, {{1, 1}}, save},
      {"auto-save off", 0, {{7, -1}}, save},
      {"word, in-game", 1, {{1, -1}}, pending},
      {"word", 0, {{3, 1}}, save},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayRecord();
    saves_.clear();
    releases_ = 0;
    SetContext(c.context);
    Start();
    for (auto [row, step] : c.moves) {
      SetWord(kM4, shell::ui_menu::kCursorA, row);
      SetWord(kM4, shell::ui_menu::kCursorB, Value(uint32_t(row)));
      Step(0, step);
    }
    const std::vector<int32_t> before = {Value(0), Value(1), Value(3), Value(7)};
    End();
    EXPECT_EQ(saves_, c.saves);
    EXPECT_EQ((std::vector<int32_t>{RecordWord(shell::options_record::kEffectsLevel + 4), RecordWord(shell::options_record::kEffectsLevel),
                                    RecordWord(shell::options_record::kSettingsWords + 4 * 6), RecordWord(shell::options_record::kSaveEnabled)}),
              before);
    EXPECT_EQ(RecordWord(shell::options_record::kSettingsWords), 9);  // words 0-4 untouched
    EXPECT_EQ(releases_, 1);
  }
}

TEST_F(OptionsSettingsTest, InGameStartShowsTheVolumesOnlyAndHiddenRowsArePassed) {
  SetContext(1);
  SetScene(3);
  Start();
  EXPECT_EQ(kinds_, std::vector<int32_t>{12});
  EXPECT_EQ(Word(kM4, shell::ui_menu::kLastA), 1);
  EXPECT_EQ(rex::Load8(base(), kM4 + shell::ui_menu::kLayerAAnimated), 0);
  Step(1, 0);
  Step(1, 0);
  EXPECT_EQ(Word(kM4, shell::ui_menu::kCursorA), 0);  // wraps within the two volume rows

  SetContext(0);
  SetScene(0);
  Start();
  EXPECT_EQ(rex::Load8(base(), kM4 + shell::ui_menu::kLayerAAnimated), 1);
  rex::Store8(base(), kM4 + options_set::kSettingsHidden + 1, 1);
  Step(1, 0);
  EXPECT_EQ(Word(kM4, shell::ui_menu::kCursorA), 2);
  EXPECT_EQ(Word(kM4, shell::ui_menu::kCursorB), 1);
  EXPECT_EQ(Word(kM4, shell::ui_menu::kLastB), 2);
}

TEST_F(OptionsSettingsTest, ASaveJobHoldsBackConfirmAndTheMenuFinishesAfterLeaving) {
  Start();
  content_idle_ = 0;
  press_a_ = true;
  Step(0, 0);
  EXPECT_EQ(Word(kM4, shell::ui_menu::kCaptionB), shell::ui_menu::kNoCaption);
  EXPECT_EQ(rex::Load8(base(), kM4 + options_set::kSettingsDone), 0);
  EXPECT_EQ(confirm_sounds_, 0);
  content_idle_ = 1;
  Step(0, 0);
  press_a_ = false;
  EXPECT_EQ(rex::Load8(base(), kM4 + options_set::kSettingsDone), 1);
  EXPECT_EQ(confirm_sounds_, 1);
  EXPECT_EQ(hides_, 1);
  EXPECT_EQ(releases_, 1);
  EXPECT_EQ(Result(), 0u);
  layers_ = 0;
  idle_transition_ = 1;
  Step(0, 1);
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(Value(0), 7);  // leaving: input no longer read
}

}  // namespace
}  // namespace game::hud
