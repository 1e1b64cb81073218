// The caption track's draw as recorded prints: the reached and plain runs and their colours with the
// '$' break before, at and after the reached count, the entry gates, the banners with their time
// text, backdrop and shadow pass, and the mode and phase gate of both entry points.
#include <map>
#include <string>
#include <vector>

#include "game/emu_hooks/addresses.h"
#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/hud/addresses.h"
#include "game/input/addresses.h"
#include "game/online/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "guest/containers.h"
#include "rex/testing/guest_test.h"

namespace game::hud {
namespace {

// Runs the caption track's draw and step over guest memory laid out by hand, and compares what
// reaches the text and quad calls. Entry writes one caption and the track's state, Draw clears the
// recordings and makes the call, and the fakes from SetUp turn the calls they receive into short
// strings. Those fakes read the fixture's fields at call time, so a test can change a field
// between two draws without installing a fake again. Entry has to run before a test's first Draw,
// since the track's words are laid there.
constexpr uint32_t kTrack = input::addr::kModeFourSequence;

class CaptionsTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    UseFakeHeap(top_level::addr::kOperatorNew, top_level::addr::kOperatorDelete);
    texts_ = Alloc(0x1000);
    entries_ = Alloc(256);
    chars_ = Alloc(256);
    // All seven values differ, so a mixed-up one shows in the recorded positions: x 100, y 300 for
    // position 0 and 50 for position 1, and 24 from one line to the next (300 to 324).
    for (auto [at, v] : std::initializer_list<std::pair<uint32_t, float>>{
             {0x82046A60, 100}, {0x82046A5C, 300}, {0x82046A58, 50}, {0x820447D8, 24}, {0x820023C0, 2},
             {0x82046A64, 6}, {0x82000B68, 1}}) {
      rex::StoreF32(base(), at, v);
    }
    rex::Store32(base(), addr::kCaptionPositionsFlag, 0);
    LayString(0x82046A78, "<<");
    LayString(0x82046A74, "//");
    LayString(addr::kDigitBlank, "  ");
    for (uint32_t d = 0; d < 10; ++d) Text(182 + d, std::to_string(d));
    Text(283, "Title"), Text(284, "Other"), Text(324, "Lbl"), Text(0, "");
    // An id with no text laid gets address 0, because the map's operator[] adds a zero entry for
    // it.
    FakeAt(text_draw::addr::kTextGet).Does([this](PPCContext& c, uint8_t*) { c.r3 = text_at_[uint32_t(c.r3)]; });
    FakeAt(emu_hooks::addr::kModeFourInPhase).Does([this](PPCContext& c, uint8_t*) { c.r3 = in_phase_; });
    step_ = &FakeAt(input::addr::kModeFourSequenceStep);
    for (uint32_t f : {gfx::kFontRefInit, gfx::kFontRefInitKind, gfx::kFontRefBind, gfx::kFontRefSelectVariant,
                       gfx::kFontRefSetSize, gfx::kFontRefSetSizeLocalized}) {
      FakeAt(f);
    }
    // A zeroed record has colour 0, which the print fake reports as "?", so a print made before
    // its colour is set stands out.
    FakeAt(gfx::kTextDrawRecordInit).Does([](PPCContext& c, uint8_t* b) { std::memset(rex::HostPtr(b, uint32_t(c.r3)), 0, 64); });
    // Width is 10 per character and height is 8, which keeps banner positions easy to work out:
    // "Title" is 50 wide, "<<60//30" is 80.
    FakeAt(gfx::kTextMeasure).Does([](PPCContext& c, uint8_t* b) {
      rex::StoreF32(b, uint32_t(c.r3), 10.0f * float(uint32_t(c.r6)));
      rex::StoreF32(b, uint32_t(c.r3) + 4, 8.0f);
    });
    FakeAt(online::addr::kMusicStreamInfoWord).Returns(5000);
    FakeAt(gfx::kTextPrintfFlags).Does([this](PPCContext& c, uint8_t* b) {
      // A failed assertion leaves this callback alone: the test goes on, with the failure reported
      // and the print missing from the list.
      ASSERT_EQ(uint32_t(c.r5), top_level::addr::kOneTextFormat);  // never a caption text as the format
      ASSERT_EQ(uint32_t(c.r4), 1u);
      const uint32_t r = uint32_t(c.r3);
      const uint32_t colour = rex::Load32(b, r + graphics::text_record::kTextColour);
      const std::string tone = colour == 0xFFC600FF ? "A" : colour == 0xFFFFFFFF ? "W" : colour == 0x000000FF ? "K" : "?";
      // The fake does not advance the pen, so the characters of one line all report the same x.
      prints_.push_back(tone + std::string(reinterpret_cast<const char*>(rex::HostPtr(b, uint32_t(c.r6)))) + "@" +
                        std::to_string(int(rex::LoadF32(b, r + graphics::text_record::kPenX))) + "," + std::to_string(int(rex::LoadF32(b, r + graphics::text_record::kPenY))));
    });
    FakeAt(gfx::kSpriteQueueDraw).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t rect = uint32_t(c.r4);
      char line[96];
      std::snprintf(line, sizeof line, "%08X %g,%g %gx%g", rex::Load32(b, uint32_t(c.r3) + graphics::text_record::kQuadColour), rex::LoadF32(b, rect),
                    rex::LoadF32(b, rect + 4), rex::LoadF32(b, rect + 8), rex::LoadF32(b, rect + 12));
      quads_.push_back(line);
    });
  }
  void Text(uint32_t id, const std::string& s) {
    // Texts sit in 32-byte slots, so one may have at most 31 characters before its terminator.
    text_at_[id] = texts_ + next_;
    LayString(texts_ + next_, s);
    next_ += 32;
  }
  // One entry at index 0: kind, duration, text (each character a unit with delay 1).
  void Entry(uint32_t kind, const std::string& text, uint32_t reached, uint8_t position = 0) {
    // The low byte of a unit is the character and the high byte its delay. The buffer holds 128
    // units.
    for (size_t i = 0; i < text.size(); ++i) rex::Store16(base(), chars_ + 2 * uint32_t(i), uint16_t(0x100 | uint8_t(text[i])));
    LayWords(entries_, {kind, 0x00050000u | 1800u, uint32_t(text.size()), chars_});
    // In order: entry count, entries address, the word whose first byte is the waiting flag, start
    // time 1400, a zero, entry index and reached count. These seven words end at +28, so the two
    // bytes that follow are stored separately.
    LayWords(kTrack, {1, entries_, 0, 1400, 0, 0, reached});
    rex::Store8(base(), kTrack + 28, 0);
    rex::Store8(base(), kTrack + 29, position);
  }
  std::vector<std::string> Draw() {
    prints_.clear();
    quads_.clear();
    Call(addr::kCaptionTrackDraw);
    return prints_;
  }

  uint32_t texts_ = 0, entries_ = 0, chars_ = 0, next_ = 0, in_phase_ = 1;
  std::map<uint32_t, uint32_t> text_at_;
  std::vector<std::string> prints_, quads_;
  rex::testing::Fake* step_ = nullptr;
};

using Lines = std::vector<std::string>;

// The '$' takes up a unit of the reached count and prints as a space at the start of the next
// line. With "ab$cd", a count of 2 colours a and b, 3 adds the space, and 4 would be needed to
// reach c.
TEST_F(CaptionsTest, RunsAndColoursAroundTheBreak) {
  struct Row {
    const char* text;
    uint32_t reached;
    Lines want;
  } rows[] = {
      {"a%c", 1, {"Aa@100,300", "W%@100,300", "Wc@100,300"}},  // no '$': one line; '%' prints as it stands
      {"ab$cd", 0, {"Wa@100,300", "Wb@100,300", "W @100,324", "Wc@100,324", "Wd@100,324"}},
      {"ab$cd", 2, {"Aa@100,300", "Ab@100,300", "W @100,324", "Wc@100,324", "Wd@100,324"}},  // at the break
      {"ab$cd", 3, {"Aa@100,300", "Ab@100,300", "A @100,324", "Wc@100,324", "Wd@100,324"}},  // after it
      {"ab$cd", 5, {"Aa@100,300", "Ab@100,300", "A @100,324", "Ac@100,324", "Ad@100,324"}},
      {"ab", 9, {"Aa@100,300", "Ab@100,300"}},  // a count past the length stops at the end
  };
  for (const Row& r : rows) {
    Entry(0, r.text, r.reached);
    EXPECT_EQ(Draw(), r.want) << r.text << " reached " << r.reached;
  }
  Entry(0, "x", 0, 1);  // the second position
  EXPECT_EQ(Draw(), Lines{"Wx@100,50"});
}

TEST_F(CaptionsTest, EntriesThatDrawNothing) {
  const auto none = [&](const char* why) { EXPECT_TRUE(Draw().empty()) << why; };
  Entry(0, "ab", 1);
  // With one entry laid, index 1 is the first one out of range. Calling Entry again before the
  // next case resets this word, so the cases stay independent.
  rex::Store32(base(), kTrack + 20, 1);
  none("index past the entries");
  Entry(0, "ab", 1, 2);
  none("track off");
  Entry(0, "ab", 1);
  rex::Store8(base(), kTrack + 8, 1);
  none("waiting");
  Entry(0, "ab", 1);
  rex::Store8(base(), kTrack + 28, 1);
  none("between entries");
  Entry(3, "ab", 1);
  none("kind 3");
}

TEST_F(CaptionsTest, BannersShowTitleTimeAndLabel) {
  Entry(1, "", 0);
  // Time text: "<<", (5000 - 1400) / 60 = 60 in two places, "//", 1800 / 60 = 30.
  EXPECT_EQ(Draw(), (Lines{"KTitle@101,301", "K<<60//30@151,301", "KLbl@231,301", "WTitle@100,300", "W<<60//30@150,300",
                           "WLbl@230,300"}));
  // One backdrop serves the whole row, although the texts are printed twice, first in the shadow
  // colour one pixel right and down, then in white.
  ASSERT_EQ(quads_.size(), 1u);
  EXPECT_EQ(quads_[0], "0000007F 0,298 266x14");  // x 100 + widths 50 + 80 + 30 + margin 6; height 8 + 6
  Entry(2, "", 0);
  // Replaces the 5000 from SetUp: (1700 - 1400) / 60 = 5. The time text grows to nine characters
  // here, as the blank is two wide where a digit is one.
  FakeAt(online::addr::kMusicStreamInfoWord).Returns(1700);
  EXPECT_EQ(Draw()[1], "K<<  5//30@151,301");  // one digit: the two-character blank for the leading zero
  EXPECT_EQ(prints_[0], "KOther@101,301");
}

TEST_F(CaptionsTest, ModeAndPhaseGateBothEntryPoints) {
  Entry(0, "ab", 1);
  in_phase_ = 0;
  EXPECT_TRUE(Draw().empty());
  Call(addr::kCaptionTrackStep);
  // The step's entry point must stop before it reaches the sequence step, so the count is taken
  // while the phase answer is still 0.
  EXPECT_EQ(step_->count(), 0u);
  in_phase_ = 1;
  EXPECT_EQ(Draw().size(), 2u);
  Call(addr::kCaptionTrackStep);
  ASSERT_EQ(step_->count(), 1u);
  EXPECT_EQ(uint32_t(step_->calls()[0].r3), kTrack);
}

}  // namespace
}  // namespace game::hud
