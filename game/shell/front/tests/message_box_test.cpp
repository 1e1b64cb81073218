// The message box: size classes from the measured text, its drawing on the live panel, and the
// question's answer read by its owner once the box has left the registry.
#include <gtest/gtest.h>

#include <limits>

#include "front_test.h"

namespace game::shell {
namespace {

constexpr uint32_t kPanel = 0x110041;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Runs one message box without its owner: the text, the panel kinds and the reference pose are
// laid in guest memory, and the tests call the box's start, update, draw and end steps directly
// or, in the question test, let the registry run them.
class MessageBoxTest : public testing::FrontTest {
 protected:
  void SetUp() override {
    FrontTest::SetUp();
    LayFrontConstants();
    // Kind k plays sequence 1300 + k, so a test scripts 1301 for the small plain box and 1302 for
    // the small question. Kind 2 alone gets companion style 1; the others get style 0.
    for (int32_t kind : {1, 2, 4, 5, 7, 8}) LayKind(kind, kPanel, 1300 + uint32_t(kind), kind == 2 ? 1 : 0);
    // The reference pose the start step measures against: text area from x 40 to 440.
    Script(kPanel, 1065, {{1107, 40.0f, 0.0f, 1.0f}, {1108, 440.0f, 0.0f, 1.0f}});
    box_ = Alloc(result_task::kSize);
    Call(top_level::addr::kRegistryObjectConstruct, {box_});
    // The class table goes in after the base constructor has run, so the box's own steps are the
    // ones the registry finds. The anchor map must also exist before the init step and anything
    // that looks up an anchor.
    rex::Store32(base(), box_, addr::kResultTaskVtable);
    guest::GuestMap(ctx, base(), box_ + result_task::kTransition + ui_transition::kAnchors, assets::kLayoutPointNodeSize).Construct();
    Call(addr::kResultTaskInit, {box_});
    message_ = LayText(500, "Save the game?");
    rex::Store32(base(), box_ + result_task::kMessageText, message_);
    LayText(167, "Yes");
    LayText(168, "No");
    LayText(171, "OK");
  }
  int32_t Word(uint32_t offset) { return int32_t(rex::Load32(base(), box_ + offset)); }
  uint32_t Transition() { return box_ + result_task::kTransition; }
  // Read afresh on each call because each phase replaces the main object. An address kept from the
  // intro would name a destroyed object by the time of the hold.
  uint32_t Main() { return rex::Load32(base(), Transition() + ui_transition::kMainObject); }
  void Start() { Call(addr::kResultTaskStart, {box_}); }
  // Runs the box's transition into its hold.
  void Settle() {
    // The start step only requests the show. The first update creates the intro's object, which
    // Finish needs, and the second sees it finished and enters the hold.
    Call(addr::kUiTransitionUpdate, {Transition()});
    Finish(Main());
    Call(addr::kUiTransitionUpdate, {Transition()});
    ASSERT_EQ(Word(result_task::kTransition + ui_transition::kState), ui_transition::kHolding);
  }
  uint32_t box_ = 0, message_ = 0;
};

TEST_F(MessageBoxTest, SizeClassFollowsTheMeasuredHeightAndTheOverride) {
  // Font height 20, line spacing 4: small limit 1 + 20 x 4 + 4 = 85; middle factor 6: middle limit
  // 1 + 20 x 6 + 4 x 4 = 137.
  LayF32(addr::kMiddleSizeFactor, 6.0f);
  // Both limits are inclusive: 85 is still small and 85.5 is middle, 137 is middle and 137.5 is
  // large. Plain boxes take kinds 1, 4 and 7, questions 2, 5 and 8. A NaN height ends up small.
  // Overrides 1 to 3 force small, middle and large whatever the height, so 500 with override 1 and
  // a question gives kind 2; 4 and -1 fall back to the measured height.
  const struct {
    float height;
    int32_t override_size, two_choice, kind;
  } cases[] = {{85.0f, 0, 0, 1},   {85.0f, 0, 1, 2},    {85.5f, 0, 0, 4},   {137.0f, 0, 1, 5}, {137.5f, 0, 0, 7},
               {137.5f, 0, 1, 8},  {kNaN, 0, 0, 1},     {0.0f, 3, 0, 7},    {500.0f, 1, 1, 2}, {500.0f, 2, 0, 4},
               {10.0f, 4, 0, 1},   {500.0f, 4, 1, 8},   {10.0f, -1, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.height << " override " << c.override_size << " question " << c.two_choice);
    measure_height_ = c.height;
    rex::Store32(base(), box_ + result_task::kSizeOverride, uint32_t(c.override_size));
    rex::Store32(base(), box_ + result_task::kTwoChoice, uint32_t(c.two_choice));
    Start();
    EXPECT_EQ(Result(), 1u);
    EXPECT_EQ(Word(result_task::kTransition + ui_transition::kKind), c.kind);
    EXPECT_EQ(Word(result_task::kTransition + ui_transition::kState), ui_transition::kShowRequested);
    // The panel is drawn one layer below this and the message one above, at 25.
    EXPECT_EQ(Word(result_task::kTransition + ui_transition::kDrawLayer), 24);
  }
  // The text was measured against the reference pose's text area, without the margin.
  EXPECT_EQ(measured_.back().first, "Save the game?");
  // 440 - 40 = 400, taken from the pose of sequence 1065 and not from the sequence of the kind
  // that is finally chosen.
  EXPECT_EQ(measured_.back().second, 400.0f);
  // The reference pose is taken at the label where the hold phase ends, so the text is measured
  // against the opened panel.
  EXPECT_EQ(evaluations_.back().label, 1101);
}

TEST_F(MessageBoxTest, NaNMiddleLimitTakesTheMiddleSize) {
  LayF32(addr::kMiddleSizeFactor, kNaN);
  // 1000 is above the small limit of 85, which leaves the decision to the NaN limit. Ordered
  // comparisons with NaN are false, so the direction in which the limit is tested fixes the
  // outcome.
  measure_height_ = 1000.0f;
  Start();
  EXPECT_EQ(Word(result_task::kSizeClass), 2);
}

TEST_F(MessageBoxTest, BoxWithoutTextIsMeasuredEmpty) {
  // A null text pointer still goes through the measuring step, once and as an empty string.
  rex::Store32(base(), box_ + result_task::kMessageText, 0);
  rex::StoreF32(base(), box_ + result_task::kMargin, 10.0f);
  Start();
  ASSERT_EQ(measured_.size(), 1u);
  EXPECT_EQ(measured_[0].first, "");
  EXPECT_EQ(measured_[0].second, 390.0f) << "text area minus the margin";
  EXPECT_EQ(Word(result_task::kSizeClass), 0);
}

TEST_F(MessageBoxTest, DrawsTextAndDismissPromptOnlyWhileHolding) {
  Script(kPanel, 1301, {{1107, 40.0f, 100.0f, 0.5f}, {1108, 440.0f, 300.0f, 1.0f}, {1109, 200.0f, 320.0f, 1.0f}});
  rex::StoreF32(base(), box_ + result_task::kMargin, 10.0f);
  Start();
  // Drawing is tried twice before the hold, with the show only requested and then during the
  // intro. Neither may print.
  Call(addr::kResultTaskDraw, {box_});
  Call(addr::kUiTransitionUpdate, {Transition()});
  Call(addr::kResultTaskDraw, {box_});
  const uint32_t point = Alloc(12);
  Call(addr::kResultTaskPanelCentre, {box_, point});
  EXPECT_EQ(Result(), 0u) << "during the intro";
  EXPECT_TRUE(prints_.empty());
  Finish(Main());
  Call(addr::kUiTransitionUpdate, {Transition()});
  Call(addr::kResultTaskDraw, {box_});
  ASSERT_EQ(prints_.size(), 2u);
  const testing::Print& text = prints_[0];
  EXPECT_EQ(text.text, "Save the game?");
  EXPECT_EQ(text.format, "%s");
  EXPECT_EQ(text.flags, 0x800u);
  EXPECT_TRUE(text.in_box);
  EXPECT_EQ(text.box[0], 50.0f) << "x1107 + margin";
  EXPECT_EQ(text.box[1], 100.0f);
  // The margin moves the left edge only: the right edge stays at 440, so the width is 440 - 50 =
  // 390. The height is 300 - 100 = 200.
  EXPECT_EQ(text.box[2], 390.0f);
  EXPECT_EQ(text.box[3], 200.0f);
  EXPECT_EQ(text.colour[3], 127) << "opacity 0.5 x 255";
  EXPECT_EQ(text.layer, 25);
  const testing::Print& prompt = prints_[1];
  EXPECT_EQ(prompt.text, "OK");
  EXPECT_FALSE(prompt.in_box);
  EXPECT_EQ(prompt.pen_x, 200.0f);
  EXPECT_EQ(prompt.pen_y, 320.0f);
  EXPECT_EQ(prompt.colour[3], 255);
  Call(addr::kResultTaskPanelCentre, {box_, point});
  EXPECT_EQ(Result(), 1u);
  // The midpoint of the two corner anchors, (40 + 440) / 2 and (100 + 300) / 2. The margin plays
  // no part, and the opacity is that of anchor 1107, not the 1.0 of 1108.
  EXPECT_EQ(rex::LoadF32(base(), point), 240.0f);
  EXPECT_EQ(rex::LoadF32(base(), point + 4), 200.0f);
  EXPECT_EQ(rex::LoadF32(base(), point + 8), 0.5f);
}

TEST_F(MessageBoxTest, MissingAnchorsDrawAtZero) {
  // No pose is scripted for sequence 1301 here, so the anchor lookups fail. Both prints are still
  // issued, at zero position and, for the message, zero alpha.
  Start();
  Settle();
  Call(addr::kResultTaskDraw, {box_});
  ASSERT_EQ(prints_.size(), 2u);
  EXPECT_EQ(prints_[0].box[0], 0.0f);
  EXPECT_EQ(prints_[0].colour[3], 0);
  EXPECT_EQ(prints_[1].pen_x, 0.0f);
}

TEST_F(MessageBoxTest, AlphaIsTheLowByteOfTheTruncatedScaledOpacity) {
  Start();
  Settle();
  const struct {
    float opacity;
    uint8_t alpha;
  } cases[] = {{0.5f, 127}, {1.0f, 255}, {0.0f, 0}, {2.0f, 254}, {-0.5f, 129}, {kNaN, 0}, {1e30f, 0xFF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opacity);
    // The pose changes while the box holds, so each draw has to evaluate it again; a cached pose
    // would keep the first row's alpha.
    Script(kPanel, 1301, {{1107, 40.0f, 100.0f, c.opacity}});
    prints_.clear();
    Call(addr::kResultTaskDraw, {box_});
    ASSERT_FALSE(prints_.empty());
    EXPECT_EQ(prints_[0].colour[3], c.alpha);
  }
}

TEST_F(MessageBoxTest, ChoiceOneSwapsColoursAndMovesTheCompanionALine) {
  Script(kPanel, 1302, {{1111, 200.0f, 320.0f, 1.0f}});
  // The question must be set before the start step, which picks the kind from it: kind 2 here,
  // hence the script for sequence 1302.
  Call(addr::kResultTaskAskChoice, {box_, 0});
  Start();
  Settle();
  const uint32_t companion = rex::Load32(base(), Transition() + ui_transition::kCompanionObject);
  ASSERT_NE(companion, 0u);
  // The companion's y is 320 + 20 x 0.5 = 330 beside the first answer and 330 + 24 = 354 beside
  // the second.
  for (uint32_t choice : {0u, 1u}) {
    prints_.clear();
    rex::Store32(base(), box_ + result_task::kChoice, choice);
    Call(addr::kResultTaskDraw, {box_});
    ASSERT_EQ(prints_.size(), 3u);
    const testing::Print &first = prints_[1], &second = prints_[2];
    EXPECT_EQ(first.text, "Yes");
    EXPECT_EQ(first.format, "%s\n");
    EXPECT_EQ(second.text, "No");
    const testing::Print& orange = choice == 0 ? first : second;
    const testing::Print& white = choice == 0 ? second : first;
    EXPECT_EQ(orange.colour[1], 198);
    EXPECT_EQ(orange.colour[2], 0);
    EXPECT_EQ(white.colour[1], 255);
    // Font height 20 plus line spacing 4 for the second answer; the factor 0.5 of the height on top.
    EXPECT_EQ(Object(companion).position[1], 320.0f + (choice ? 24.0f : 0.0f) + 10.0f);
  }
}

TEST_F(MessageBoxTest, QuestionIsAnsweredAfterTheOutroAndTheRegistryDropsIt) {
  const uint32_t name = Alloc(16);
  LayString(name, "box");
  Call(top_level::addr::kRegistryAddChild, {box_, name});
  Call(addr::kResultTaskAskChoice, {box_, 1});
  Update();  // the start step
  auto result = [&] {
    Call(addr::kResultTaskGetResult, {box_});
    return int32_t(Result());
  };
  Update();  // intro
  repeat_ = 0x44000;  // down: nothing moves before the hold
  pressed_ = 4;
  // Confirm is held together with down, and the empty sound list shows that the intro takes
  // neither.
  Update();
  EXPECT_EQ(Word(result_task::kChoice), 1);
  EXPECT_TRUE(sounds_.empty());
  Finish(Main());
  repeat_ = 0;
  pressed_ = 0;
  Update();  // hold
  repeat_ = 0x44000;  // down at the last answer: no move, no wrap
  Update();
  EXPECT_EQ(Word(result_task::kChoice), 1);
  pressed_ = 2;  // cancel never answers
  repeat_ = 0;
  Update();
  EXPECT_EQ(rex::Load8(base(), box_ + result_task::kAnswered), 0u);
  repeat_ = 0x11000;  // up moves the highlight, and nothing else happens that frame
  pressed_ = 4;
  // Up and confirm arrive in the same frame. The move wins and the confirm is dropped, so the only
  // sound is the move.
  Update();
  EXPECT_EQ(Word(result_task::kChoice), 0);
  EXPECT_EQ(sounds_, (std::vector<std::string>{"move"}));
  repeat_ = 0x44000;
  pressed_ = 0;
  Update();
  repeat_ = 0;
  pressed_ = 4;
  Update();  // confirms the second answer
  // The sound follows the answer, not the button: confirming the second answer plays the cancel
  // sound.
  EXPECT_EQ(sounds_.back(), "cancel");
  EXPECT_EQ(result(), -1);
  pressed_ = 0;
  Update();  // the outro starts
  EXPECT_EQ(result(), -1) << "still on screen";
  // Main() now names the outro's object, created by the update above.
  Finish(Main());
  Update();  // the outro ends: the box ends
  Update();
  Update();
  EXPECT_EQ(result(), 1);
  EXPECT_EQ(enabled_.back(), 2) << "both players enabled again";
}

TEST_F(MessageBoxTest, PlainMessageAnswersZeroWithTheConfirmSound) {
  rex::Store32(base(), box_ + result_task::kPlayerMode, 0);
  Start();
  Settle();
  pressed_ = 4;
  Call(addr::kResultTaskUpdate, {box_});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(sounds_, (std::vector<std::string>{"confirm"}));
  EXPECT_EQ(enabled_, (std::vector<int32_t>{0, 2}));
  // The hide is still only requested after this update, so the box steps its transition before it
  // reads the input. The next transition update creates the outro's object.
  EXPECT_EQ(Word(result_task::kTransition + ui_transition::kState), ui_transition::kHideRequested);
  Call(addr::kUiTransitionUpdate, {Transition()});
  Finish(Main());
  Call(addr::kResultTaskUpdate, {box_});
  EXPECT_EQ(Result(), 1u);
  Call(addr::kResultTaskGetResult, {box_});
  EXPECT_EQ(Result(), 0u) << "not registered, answered";
  Call(addr::kResultTaskEnd, {box_});
  EXPECT_EQ(Result(), 1u);
}

}  // namespace
}  // namespace game::shell
