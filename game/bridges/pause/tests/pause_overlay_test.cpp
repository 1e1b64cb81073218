// The pause overlay: the rewind panel's counter, symbol and legend on laid layout entries, the result
// banner's words by mode, the upload message's box, and the cases that draw nothing.
#include <gtest/gtest.h>

#include "pause_test.h"

namespace game::bridges::testing {
namespace {

// Runs the pause controller's drawing against recorded text and sprite lists. Each test lays
// entries or points as x, y and opacity, sets the controller's fields and the answers of the faked
// calls, then draws and compares positions, colours and flags. SetUp gives the offsets and sizes
// different values, so a mix-up between two of them shows in the expected coordinates.
class PauseOverlayTest : public PauseTest {
 protected:
  void SetUp() override {
    PauseTest::SetUp();
    rex::StoreF32(base(), assets::addr::kColourFactor, 255.0f);
    rex::StoreF32(base(), assets::addr::kHermiteA, 2.0f);
    rex::StoreF32(base(), assets::addr::kHermiteB, 3.0f);
    rex::StoreF32(base(), addr::kBridgeBlendFactor, 0.5f);
    rex::StoreF32(base(), addr::kPauseListFontSize, 20.0f);
    rex::StoreF32(base(), addr::kPauseTitleWidth, 30.0f);
    rex::StoreF32(base(), addr::kPauseTitleHeight, 40.0f);
    rex::StoreF32(base(), addr::kPauseCounterOffsetX, 7.0f);
    rex::StoreF32(base(), addr::kPauseCounterOffsetY, 5.0f);
    rex::StoreF32(base(), addr::kPauseSymbolOffsetX, 11.0f);
    rex::StoreF32(base(), addr::kPauseLegendColumn, 60.0f);
    LayString(addr::kPausePlainFormat, "%s");
    LayString(addr::kPauseLegendFormat, "%s");
    LayString(addr::kPauseNumberFormat, "%d");
    picture_time_ = Alloc(4);
    // An unusual value, so that finding it in applied_time_ later proves it was read from the
    // picture.
    rex::StoreF32(base(), picture_time_, 1.25f);
  }
  // Both lists are emptied first, so the counts in a test describe a single frame.
  void Draw() {
    prints_.clear();
    sprites_.clear();
    Call(addr::kPauseControllerDraw, {kC});
  }
  // Meets all the conditions for the panel at once: the browsing state, a picture id that is not
  // 0, and a kind. The tests then break one condition at a time.
  void InPanel(int32_t kind) {
    SetField(pause_controller::kState, pause_controller::kRewindBrowse);
    SetField(pause_controller::kPictureId, 5);
    SetField(pause_controller::kPictureKind, kind);
  }
};

TEST_F(PauseOverlayTest, CounterColourByPictureKind) {
  entries_[1398] = {400.0f, 80.0f, 1.0f};
  answers_["RewindAllowanceShown"] = 7;
  for (int32_t kind = 2; kind <= 6; ++kind) {
    SCOPED_TRACE(kind);
    InPanel(kind);
    Draw();
    // Kinds 3 to 5, a step running, no step further back and playing forward, are highlighted; 2
    // and 6 stay white. The sprite and the number must share the colour.
    const uint32_t colour = kind >= 3 && kind <= 5 ? 0xFFC600FFu : 0xFFFFFFFFu;
    ASSERT_EQ(sprites_.size(), 1u);
    EXPECT_EQ(sprites_[0].key, 0x002604A6u);
    EXPECT_EQ(sprites_[0].x, 400.0f);
    EXPECT_EQ(sprites_[0].y, 80.0f);
    EXPECT_EQ(sprites_[0].colour, colour);
    EXPECT_EQ(sprites_[0].flags, 0x400000u);
    ASSERT_EQ(prints_.size(), 1u);
    EXPECT_EQ(prints_[0].text, "7");
    EXPECT_EQ(prints_[0].flags, 8u);
    EXPECT_EQ(prints_[0].colour, colour);
    // The horizontal offset is added and the vertical one subtracted: 400 + 7 = 407 and 80 - 5 =
    // 75.
    EXPECT_EQ(prints_[0].x, 407.0f);
    EXPECT_EQ(prints_[0].y, 75.0f);
    EXPECT_EQ(prints_[0].font, 6);
  }
  EXPECT_EQ(applied_time_, 1.25f) << "the panel is laid out at the picture's time";
}

TEST_F(PauseOverlayTest, UnlimitedAllowanceShowsTheSymbol) {
  entries_[1398] = {400.0f, 80.0f, 0.5f};
  answers_["RewindUnlimited"] = 1;
  InPanel(2);
  Draw();
  EXPECT_TRUE(prints_.empty());
  // The first sprite is the one drawn beside the number too; the symbol comes second and takes the
  // place of the text.
  ASSERT_EQ(sprites_.size(), 2u);
  EXPECT_EQ(sprites_[1].key, 0x002604A7u);
  // The symbol has its own horizontal offset, 400 + 11, but shares the counter's vertical one, 80
  // - 5.
  EXPECT_EQ(sprites_[1].x, 411.0f);
  EXPECT_EQ(sprites_[1].y, 75.0f);
  EXPECT_EQ(sprites_[1].colour, 0xFFFFFF7Fu);
  EXPECT_EQ(sprites_[1].flags, 0x40000u);
}

TEST_F(PauseOverlayTest, LegendRowsFollowTheButtonTexts) {
  entries_[1468] = {10.0f, 100.0f, 1.0f};
  entries_[1469] = {10.0f, 120.0f, 1.0f};
  entries_[1470] = {10.0f, 140.0f, 1.0f};
  // A row with opacity 0 is still printed, with colour 0, so the count stays at eight texts.
  entries_[1471] = {10.0f, 160.0f, 0.0f};
  for (int64_t byte20 : {0, 1}) {
    SCOPED_TRACE(byte20);
    answers_["ServicesByte20"] = byte20;
    InPanel(2);
    Draw();
    EXPECT_TRUE(sprites_.empty()) << "no counter entry";
    ASSERT_EQ(prints_.size(), 8u);
    // The byte swaps the first texts of rows three and four. Their second texts, T229 and T228,
    // stay where they are.
    const char* third = byte20 ? "T498" : "T497";
    const char* fourth = byte20 ? "T497" : "T498";
    const std::vector<std::string> texts = {"T496", "T227", "T499", "T226", third, "T229", fourth, "T228"};
    for (size_t i = 0; i < 8; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(prints_[i].text, texts[i]);
      EXPECT_EQ(prints_[i].colour, i >= 6 ? 0x00000000u : 0x000000FFu);
      EXPECT_EQ(prints_[i].font, 1);
    }
    // The row's x of 10 plus the laid column of 60.
    EXPECT_EQ(prints_[1].x, 70.0f) << "the second column";
    EXPECT_EQ(prints_[5].x, 10.0f) << "the third row's second text follows the first";
    EXPECT_EQ(prints_[7].y, 160.0f);
  }
}

TEST_F(PauseOverlayTest, NoPanelWithoutAPicture) {
  entries_[1398] = {400.0f, 80.0f, 1.0f};
  // The kind is deliberately one without a picture; the missing id is what has to stop the
  // drawing.
  InPanel(9);
  SetField(pause_controller::kPictureId, 0);
  Draw();
  EXPECT_TRUE(prints_.empty());
  EXPECT_TRUE(sprites_.empty());
  // The id is put back so that the state is the reason nothing is drawn the second time.
  SetField(pause_controller::kPictureId, 5);
  SetField(pause_controller::kState, pause_controller::kRewindIntro);
  Draw();
  EXPECT_TRUE(sprites_.empty()) << "only while the view takes input";
}

TEST_F(PauseOverlayTest, ResultBannerByMode) {
  points_[1104] = {100.0f, 50.0f, 1.0f};
  points_[1348] = {200.0f, 60.0f, 0.2f};
  points_[1349] = {300.0f, 70.0f, 0.3f};
  LayWords(options_ + 0x20, {6400, 3200});  // the first and the second result word
  // Writes the raw number into the string, so the expected texts show which result word reached
  // the formatter and that it was not converted on the way.
  FakeAt(emu_hooks::addr::kFormatTimeMinSecHundredths).Does([](PPCContext& c, uint8_t* b) {
    guest::GuestString(c, b, uint32_t(c.r3)).Assign("time " + std::to_string(uint32_t(c.r4)) + " in 64ths");
  });
  SetField(pause_controller::kState, pause_controller::kBanner22);
  Draw();
  EXPECT_TRUE(prints_.empty()) << "the banner transition is not shown";

  answers_["UiTransitionIsShown(banner)"] = 1;
  // Counted before the banner is first drawn in full, to be compared once all the modes have run.
  const size_t blocks = live_blocks().size();
  struct Case {
    int64_t mode;
    std::vector<std::string> texts;
  };
  // Mode 1 formats the words as times, mode 3 prints them as plain numbers and mode 0 shows the
  // heading alone. The second word comes first and twice, as shadow and text; the first word
  // follows.
  const Case cases[] = {{1, {"T334", "time 3200 in 64ths", "time 3200 in 64ths", "time 6400 in 64ths"}}, {3, {"T334", "3200", "3200", "6400"}}, {0, {"T334"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    answers_["GetMode"] = c.mode;
    Draw();
    ASSERT_EQ(prints_.size(), c.texts.size());
    for (size_t i = 0; i < c.texts.size(); ++i) EXPECT_EQ(prints_[i].text, c.texts[i]);
    EXPECT_EQ(prints_[0].colour, 0x000000FFu);
    EXPECT_EQ(prints_[0].x, 100.0f);
    if (c.texts.size() < 4) continue;
    // The laid opacities 0.2 and 0.3 of the two result points must not show: the results take the
    // 1.0 of point 1104, hence FF in the last byte.
    EXPECT_EQ(prints_[1].colour, 0xFFFFFFFFu) << "the shadow, in A's opacity";
    // The shadow lies 3 to the right of and 3 below the text at 200, 60.
    EXPECT_EQ(prints_[1].x, 203.0f);
    EXPECT_EQ(prints_[1].y, 63.0f);
    EXPECT_EQ(prints_[2].colour, 0x3C3F48FFu);
    EXPECT_EQ(prints_[2].x, 200.0f);
    EXPECT_EQ(prints_[3].colour, 0xEE0000FFu);
    EXPECT_EQ(prints_[3].x, 300.0f);
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(prints_[i].flags, 8u);
  }
  EXPECT_EQ(live_blocks().size(), blocks) << "the time strings and the maps are released";
}

TEST_F(PauseOverlayTest, UploadMessageIsCentredInItsBoxInAnyState) {
  points_[1427] = {100.0f, 200.0f, 1.0f};
  // The second point serves as the opposite corner. Its opacity of 0 must not reach the text,
  // which is expected fully opaque from the first point.
  points_[1428] = {300.0f, 260.0f, 0.0f};
  answers_["UiTransitionIsShown(upload)"] = 1;
  SetField(pause_controller::kState, 15);  // a dialog is up
  Draw();
  ASSERT_EQ(prints_.size(), 1u);
  EXPECT_EQ(prints_[0].text, "T710");
  EXPECT_EQ(prints_[0].flags, 0x800u);
  EXPECT_EQ(prints_[0].colour, 0xFFFFFFFFu);
  // Left edge, y, width and height. The sizes are the differences of the corners, 300 - 100 = 200
  // and 260 - 200 = 60, while y lies inside the box, not on its upper edge at 200.
  EXPECT_EQ(box_[0], 100.0f);
  EXPECT_EQ(box_[1], 225.0f);
  EXPECT_EQ(box_[2], 200.0f);
  EXPECT_EQ(box_[3], 60.0f);
}

}  // namespace
}  // namespace game::bridges::testing
