// The credits roll on the real registry: start and music, scroll speeds, the visibility window of
// the lines, the finish on the frame after the last line left the top, hold, B, and the end.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "front_test.h"
#include "game/online/addresses.h"
#include "game/shell/run_display_layout.h"
#include "game/sound/addresses.h"

namespace game::shell::testing {
namespace {

// Plays the credits roll frame by frame against faked text, music and input calls. SetUp lays
// twelve lines and the layout floats, then constructs the roll; each printed line is recorded with
// its text, colour and pen position. The tests set the scroll directly to reach a given moment,
// then run an update, a draw or a whole frame and compare the recorded lines, scroll and music
// calls.
constexpr uint32_t kRoll = addr::kCreditsRoll;
constexpr int32_t kScreenHeight = 720;

// One captured print; the roll prints each visible line twice, so these come in pairs.
struct Line {
  std::string text;
  uint8_t colour[4];
  float x, y;
};

class CreditsTest : public FrontTest {
 protected:
  void SetUp() override {
    FrontTest::SetUp();
    // The expected values below lean on these: 30 + 10, 20 + 6 and 16 + 4 match the line heights
    // 40, 26 and 20, the x positions are 100 and 200, and the faster scroll speeds are 2, 4 and 8.
    const float floats[] = {30, 10, 20, 6, 16, 4, 100, 200, 2, 2, 4, 8};
    for (uint32_t k = 0; k < 12; ++k) LayF32(addr::kCreditsFloats + 4 * k, floats[k]);
    // The first character selects the style and is not printed. The fourth line carries percent
    // signs to prove that text is passed as data and not as a format.
    const char* lines[] = {"*Heading", "+Plus", "-Minus", "Plain 100%s %n", "", "*",
                           "Name 6",   "Name 7", "Name 8", "Name 9",        "-", "+Last"};
    const uint32_t texts = Alloc(0x400);
    uint32_t at = texts;
    for (uint32_t i = 0; i < 12; ++i) {
      LayString(at, lines[i]);
      rex::Store32(base(), addr::kCreditsLines + 4 * i, at);
      // Each string gets 32 bytes, so a longer test line than 31 characters would run into the
      // next one.
      at += 32;
    }
    primary_ = Alloc(graphics::coord_space_record::kSize);
    rex::Store32(base(), primary_ + graphics::coord_space_record::kHeight, uint32_t(kScreenHeight));
    FakeAt(graphics::addr::kCoordSpacePrimary).Returns(primary_);
    // Stands in for the font setup by storing the requested size as the display height, so line
    // heights follow from the floats above.
    FakeAt(graphics::addr::kFontRefInitSized).Does([](PPCContext& c, uint8_t* b) {
      rex::FillGuest(b, uint32_t(c.r3), 0, graphics::font_ref::kSize);
      rex::StoreF32(b, uint32_t(c.r3) + graphics::font_ref::kDisplayHeight, float(c.f2));
      rex::Store32(b, uint32_t(c.r3), uint32_t(c.r4));
    });
    // The credits lines: format, length, text; captions of the layer are not lines.
    FakeAt(graphics::addr::kTextPrintfFlags).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t record = uint32_t(c.r3);
      if (rex::LoadString(b, uint32_t(c.r5)) != "%.*s") return;
      Line line{};
      // The text need not end at the length given in r6, so the copy is cut there just as the
      // format would do.
      line.text = rex::LoadString(b, uint32_t(c.r7)).substr(0, uint32_t(c.r6));
      for (uint32_t k = 0; k < 4; ++k) line.colour[k] = rex::Load8(b, record + graphics::text_record::kTextColour + k);
      line.x = rex::LoadF32(b, record + graphics::text_record::kPenX);
      line.y = rex::LoadF32(b, record + graphics::text_record::kPenY);
      EXPECT_EQ(rex::Load32(b, record + graphics::text_record::kLayer), 7u);
      EXPECT_EQ(rex::Load32(b, record + graphics::text_record::kSpace), 13u);
      EXPECT_EQ(c.r4, 1u);
      lines_.push_back(line);
    });
    FakeAt(online::addr::kMusicPlayTrack).Does([this](PPCContext& c, uint8_t*) {
      music_.push_back({uint32_t(c.r3), uint32_t(c.r4)});
    });
    FakeAt(sound::addr::kSoundStreamStop).Does([this](PPCContext& c, uint8_t*) { stopped_.push_back(uint32_t(c.r3)); });
    // An arbitrary token: the action fake below answers only when it gets this same state back.
    FakeAt(input::addr::kInputStateGet).Returns(0x1234);
    FakeAt(input::addr::kInputActionDown).Does([this](PPCContext& c, uint8_t*) {
      c.r3 = c.r3 == 0x1234 && actions_.count(uint32_t(c.r4)) ? 1 : 0;
    });
    Call(addr::kCreditsRollConstruct);
  }
  float Scroll() { return rex::LoadF32(base(), kRoll + credits_roll::kScroll); }
  void SetScroll(float s) { rex::StoreF32(base(), kRoll + credits_roll::kScroll, s); }
  bool Finished() { return rex::Load8(base(), kRoll + credits_roll::kFinished) != 0; }
  bool Running() {
    Call(addr::kCreditsRollIsRunning);
    return Result() != 0;
  }
  // Starts the roll and runs one frame, so the scroll may already have moved by one. A failed
  // assertion here ends only this helper, not the test that called it.
  void Start() {
    Call(addr::kCreditsRollStart, {0});
    ASSERT_EQ(Result(), kRoll);
    Frame();
  }
  // Draws without an update, so the scroll stays exactly where the test put it.
  void DrawOnce() {
    lines_.clear();
    Call(addr::kCreditsRollDraw, {kRoll});
  }

  uint32_t primary_ = 0;
  std::vector<Line> lines_;
  std::vector<std::pair<uint32_t, uint32_t>> music_;
  std::vector<uint32_t> stopped_;
  std::set<uint32_t> actions_;
};

// Heights: 40 + 26 + 20 + 20 + 16 + 40 + 4 x 20 + 20 + 26, then 510 blank lines of 16.
constexpr float kRollHeight = 288.0f + 510.0f * 16.0f;

TEST_F(CreditsTest, StartsTheMusicAndAPlainLayer) {
  Start();
  EXPECT_TRUE(Running());
  EXPECT_EQ(music_, (std::vector<std::pair<uint32_t, uint32_t>>{{17, 0}}));
  EXPECT_EQ(rex::Load8(base(), kRoll + credits_roll::kLayer + ui_layer::kFlags), 0x90);
  EXPECT_EQ(enabled_.front(), 0);
  EXPECT_EQ(enabled_.back(), 2);
}

TEST_F(CreditsTest, ScrollSpeeds) {
  Start();
  struct Case {
    std::set<uint32_t> actions;
    float speed;
  };
  // When two actions are held the lower number wins: 4 with 6 gives speed 2, and 5 with 6 gives 4.
  const Case cases[] = {{{}, 1}, {{4}, 2}, {{5}, 4}, {{6}, 8}, {{4, 6}, 2}, {{5, 6}, 4}};
  for (const Case& c : cases) {
    actions_ = c.actions;
    const float before = Scroll();
    Update();
    // Exact comparison works because the scroll holds small whole numbers.
    EXPECT_EQ(Scroll() - before, c.speed);
  }
}

TEST_F(CreditsTest, LinesDrawnOnlyWithinTheScreen) {
  // No frame is run here, so that only SetScroll determines the scroll.
  Call(addr::kCreditsRollStart, {0});
  struct Case {
    float scroll;
    std::vector<std::tuple<std::string, float, float>> lines;  // text, x, y of the white line
  };
  // A line's y is 720 - scroll + the heights above it. At scroll 66, Plus lies at 720 - 66 + 40 =
  // 694. At 790, Minus lies at -70 + 66 = -4 and is still drawn. The fully empty line takes 16 of
  // height but prints nothing, while a bare style mark prints an empty text.
  const Case cases[] = {
      {0, {}},                                           // the first line starts at the bottom edge
      {1, {{"Heading", 100, 719}}},
      {40, {{"Heading", 100, 680}}},
      {66, {{"Heading", 100, 654}, {"Plus", 100, 694}}},
      // Scrolled so the first lines have left the top: a line counts while y >= -h.
      {720 + 70, {{"Minus", 100, -4}, {"Plain 100%s %n", 200, 16}, {"", 100, 52}, {"Name 6", 200, 92},
                  {"Name 7", 200, 112}, {"Name 8", 200, 132}, {"Name 9", 200, 152}, {"", 100, 172},
                  {"Last", 100, 192}}},
  };
  for (const Case& c : cases) {
    SetScroll(c.scroll);
    DrawOnce();
    std::vector<std::tuple<std::string, float, float>> white;
    // Prints alternate between the black shadow, which comes first, and the white line on top of
    // it.
    for (size_t i = 0; i < lines_.size(); i += 2) {
      const Line& shadow = lines_[i];
      ASSERT_LT(i + 1, lines_.size());
      const Line& line = lines_[i + 1];
      EXPECT_EQ(shadow.text, line.text);
      EXPECT_EQ(shadow.x, line.x + 2);
      EXPECT_EQ(shadow.y, line.y + 2);
      EXPECT_EQ((std::vector<uint8_t>(shadow.colour, shadow.colour + 4)), (std::vector<uint8_t>{0, 0, 0, 255}));
      EXPECT_EQ((std::vector<uint8_t>(line.colour, line.colour + 4)), (std::vector<uint8_t>{255, 255, 255, 255}));
      white.emplace_back(line.text, line.x, line.y);
    }
    EXPECT_EQ(white, c.lines) << c.scroll;
    EXPECT_FALSE(Finished());
  }
}

TEST_F(CreditsTest, FinishesTheFrameAfterTheLastLineLeftTheTop) {
  Start();
  // The roll is 288 + 8160 = 8448 high, so this is 9167. One frame makes it 9168 and puts the end
  // at y 0; the next puts it at -1.
  SetScroll(float(kScreenHeight) + kRollHeight - 1.0f);
  Frame();  // scrolled by one more: the end lies exactly at 0, not above
  EXPECT_FALSE(Finished());
  Frame();  // now above the top
  EXPECT_TRUE(Finished());
  EXPECT_TRUE(Running());
  // Finishing only begins the end of the roll; it takes a few more frames to stop running, and the
  // bound keeps a failure from looping forever.
  for (int i = 0; i < 4 && Running(); ++i) Frame();
  EXPECT_FALSE(Running());
  EXPECT_EQ(stopped_, (std::vector<uint32_t>{0}));
}

TEST_F(CreditsTest, HoldFreezesScrollAndDrawingButBStillEnds) {
  Start();
  SetScroll(100);
  // Both buttons, 1 and 8, must be held together to freeze the roll.
  held_ = 1 | 8;
  lines_.clear();
  Frame();
  EXPECT_EQ(Scroll(), 100.0f);
  EXPECT_TRUE(lines_.empty());
  held_ = 1;  // one button alone does not hold
  Frame();
  EXPECT_EQ(Scroll(), 101.0f);
  EXPECT_FALSE(lines_.empty());

  // The hold is set again so that the cancel press is tested while the roll is frozen.
  held_ = 1 | 8;
  pressed_ = 2;
  Frame();
  EXPECT_EQ(sounds_, (std::vector<std::string>{"cancel"}));
  pressed_ = 0;
  for (int i = 0; i < 4 && Running(); ++i) Frame();
  EXPECT_FALSE(Running());
  EXPECT_EQ(stopped_, (std::vector<uint32_t>{0}));
}

TEST_F(CreditsTest, EndStopsMusicStreamZeroAndARestartBeginsAtTheTop) {
  Start();
  SetScroll(500);
  Call(addr::kCreditsRollEnd);
  EXPECT_EQ(Result(), 1u);
  for (int i = 0; i < 4 && Running(); ++i) Frame();
  EXPECT_FALSE(Running());
  EXPECT_EQ(stopped_, (std::vector<uint32_t>{0}));
  Start();
  EXPECT_TRUE(Running());
  // Not exactly 0, because Start has already run one frame.
  EXPECT_LE(Scroll(), 1.0f);
}

TEST_F(CreditsTest, ExitFreesTheLayersAnchorCache) {
  // The block was allocated by the construction in SetUp; exit must release exactly that one.
  const size_t live = live_blocks().size();
  Call(addr::kCreditsRollExitThunk);
  EXPECT_EQ(live_blocks().size(), live - 1);
}

}  // namespace
}  // namespace game::shell::testing
