// The set's caption and the top menu's rows as recorded prints: texts "T<id>", colour, alpha, pen,
// layer and flags, over a fake transition whose layout elements the test places.
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "game/assets/addresses.h"
#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/hud/addresses.h"
#include "game/hud/options_set_layout.h"
#include "game/shell/addresses.h"
#include "game/shell/front_layout.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "rex/testing/guest_test.h"

namespace game::hud {
namespace {

namespace gfx = graphics::addr;
namespace tr = graphics::text_record;
namespace sh = shell::addr;
namespace um = shell::ui_menu;
namespace os = options_set;

// Both draw routines run against fakes, and the tests compare what reaches the text printer. The
// transition fake serves placements from elements_ by element id, the text fake writes a
// recognisable string into guest memory, and the two print fakes copy the record's fields into
// prints_. A test sets shown_, elements_ and the menu's words, calls a routine by its guest
// address and then checks prints_ and holds_.
constexpr uint32_t kSet = addr::kOptionsMenuSet, kTop = kSet + os::kTopMenu;

struct Print {
  std::string text;
  uint32_t colour;  // rgba
  float x, y;
  uint32_t layer, flags, format;
  // Floats are compared exactly, so the expected positions are values a float holds without
  // rounding.
  bool operator==(const Print&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Print& p) {
  // The stream is switched back to decimal after the colour, because std::hex would otherwise stay
  // in force for the layer and flags.
  return o << p.text << " " << std::hex << p.colour << std::dec << " (" << p.x << ", " << p.y << ") layer " << p.layer
           << " flags " << p.flags;
}

class OptionsDrawTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    texts_ = Alloc(0x4000);
    // With scale 255, opacity 1.0 becomes alpha 0xFF and a dimmed row, at 0.5, becomes 0x7F.
    rex::StoreF32(base(), assets::addr::kColourFactor, 255.0f);
    rex::StoreF32(base(), addr::kOptionsDimFactor, 0.5f);
    rex::StoreF32(base(), addr::kOptionsListLineGap, 4.0f);
    // A transition absent from the map reads as 0, so nothing counts as shown until a test says
    // so.
    FakeAt(sh::kUiTransitionIsShown).Does([this](PPCContext& c, uint8_t*) { c.r3 = shown_[uint32_t(c.r3)]; });
    FakeAt(sh::kUiTransitionRefresh).Does([this](PPCContext& c, uint8_t* b) {
      auto it = elements_.find(uint32_t(c.r5));
      // An unknown element writes nothing, leaving the caller's own placement values in force; the
      // missing-element test depends on that.
      if (it == elements_.end()) return;
      // Three floats are copied, so every entry in elements_ needs at least three values.
      for (uint32_t i = 0; i < 3; ++i) rex::StoreF32(b, uint32_t(c.r4) + 4 * i, it->second[i]);
    });
    FakeAt(sh::kUiTransitionHoldStep).Does([this](PPCContext& c, uint8_t*) { holds_.push_back(float(c.f2)); });
    for (uint32_t a : {gfx::kTextDrawRecordInit, gfx::kFontRefInit, gfx::kFontRefInitKind, gfx::kFontRefBind,
                       gfx::kFontRefSelectVariant}) {
      FakeAt(a);
    }
    FakeAt(gfx::kFontRefSetSizeLocalized).Does([](PPCContext& c, uint8_t* b) {
      // The height appears only when the size is set, so code that read it earlier would get the
      // wrong row pitch. Here the pitch is 20 + 4 = 24.
      rex::StoreF32(b, uint32_t(c.r3) + graphics::font_ref::kDisplayHeight, 20.0f);
    });
    FakeAt(text_draw::addr::kTextGet).Does([this](PPCContext& c, uint8_t* b) {
      // Each id has an 8-byte slot chosen by its low 11 bits: 0x800 slots fill the 0x4000 bytes
      // exactly, and "T415" with its terminator takes five. The id is read before r3 is
      // overwritten with the address.
      const uint32_t at = texts_ + 8 * (uint32_t(c.r3) & 0x7FF);
      rex::StoreString(b, at, "T" + std::to_string(uint32_t(c.r3)));
      c.r3 = at;
    });
    FakeAt(gfx::kTextPrintfDefault).Does([this](PPCContext& c, uint8_t* b) {
      // The default print has no flags argument, so it is recorded as flags 1, which the row tests
      // expect.
      Record(b, uint32_t(c.r3), 1, uint32_t(c.r4), uint32_t(c.r5));
    });
    FakeAt(gfx::kTextPrintfFlags).Does([this](PPCContext& c, uint8_t* b) {
      Record(b, uint32_t(c.r3), uint32_t(c.r4), uint32_t(c.r5), uint32_t(c.r6));
    });
  }
  void Record(uint8_t* b, uint32_t record, uint32_t flags, uint32_t format, uint32_t text) {
    // The fields are copied during the call, because the record is in the routine's stack frame
    // and does not outlast it.
    prints_.push_back({rex::LoadString(b, text), rex::Load32(b, record + tr::kTextColour),
                       rex::LoadF32(b, record + tr::kPenX), rex::LoadF32(b, record + tr::kPenY),
                       rex::Load32(b, record + tr::kLayer), flags, format});
  }

  uint32_t texts_ = 0;
  std::map<uint32_t, uint32_t> shown_;
  std::map<uint32_t, std::vector<float>> elements_;
  std::vector<float> holds_;
  std::vector<Print> prints_;
};

constexpr uint32_t kFormat = top_level::addr::kOneTextFormat;

TEST_F(OptionsDrawTest, CaptionPrintsTextTwoHundredFifteenAsAnArgumentWhileTheSetHolds) {
  elements_[1165] = {100.0f, 50.0f, 0.5f};
  Call(addr::kOptionsMenuSetDraw, {kSet});
  // The element is already placed, so the hidden transition is the one thing that keeps the
  // caption from printing.
  EXPECT_TRUE(prints_.empty());
  shown_[kSet + os::kTransition] = 1;
  Call(addr::kOptionsMenuSetDraw, {kSet});
  // Opacity 0.5 times 255 is 127.5, truncated to 0x7F below the cream colour; 8 is the flags value
  // the caption passes.
  EXPECT_EQ(prints_, (std::vector<Print>{{"T215", 0xFFFFB97F, 100.0f, 50.0f, 15, 8, kFormat}}));
}

TEST_F(OptionsDrawTest, RowsFollowLastRowCursorAndDimming) {
  shown_[kTop + os::kTopMenuTransition] = 1;
  elements_[1107] = {10.0f, 100.0f, 1.0f};
  struct Case {
    int32_t last, cursor;
    std::vector<int> dimmed;
    std::vector<Print> prints;
    size_t holds;
  };
  // Rows start at y 100 and step by 24. In the second case row 2 is dimmed to 0x7F, while dimmed
  // row 5 lies past last row 3 and has no effect. The hold step is expected once when the cursor
  // is on a drawn row and otherwise not at all.
  const Case cases[] = {
      {-1, 0, {}, {}, 0},
      {3, 1, {2, 5}, {{"T415", 0xFFFFFFFF, 10, 100, 16, 1, kFormat}, {"T416", 0xFFC600FF, 10, 124, 16, 1, kFormat},
                       {"T417", 0xFFFFFF7F, 10, 148, 16, 1, kFormat}, {"T418", 0xFFFFFFFF, 10, 172, 16, 1, kFormat}},
       1},
      // The cursor outside the rows highlights none; a dimmed cursor row is still highlighted.
      {1, 9, {}, {{"T415", 0xFFFFFFFF, 10, 100, 16, 1, kFormat}, {"T416", 0xFFFFFFFF, 10, 124, 16, 1, kFormat}}, 0},
      {0, 0, {0}, {{"T415", 0xFFC6007F, 10, 100, 16, 1, kFormat}}, 1},
  };
  for (const Case& c : cases) {
    // The last row differs in every case, so it is enough to identify a failing one.
    SCOPED_TRACE(c.last);
    prints_.clear();
    holds_.clear();
    rex::Store32(base(), kTop + um::kLastA, uint32_t(c.last));
    rex::Store32(base(), kTop + um::kCursorA, uint32_t(c.cursor));
    // The cases share one menu in guest memory, so the disabled bytes of the previous case must be
    // cleared.
    for (uint32_t r = 0; r < 8; ++r) rex::Store8(base(), kTop + os::kTopMenuDisabled + r, 0);
    for (int r : c.dimmed) rex::Store8(base(), kTop + os::kTopMenuDisabled + uint32_t(r), 1);
    Call(addr::kOptionsTopMenuDraw, {kTop});
    EXPECT_EQ(prints_, c.prints);
    EXPECT_EQ(holds_.size(), c.holds);
  }
}

TEST_F(OptionsDrawTest, LastRowBeyondTheTableStopsAtItsEndAndMissingElementDrawsAtOriginWithAlphaZero) {
  shown_[kTop + os::kTopMenuTransition] = 1;
  rex::Store32(base(), kTop + um::kLastA, 40);
  rex::Store32(base(), kTop + um::kCursorA, 0);
  // A stale opacity on the stack must not leak into the placement.
  Call(addr::kOptionsTopMenuDraw, {kTop});
  // A last row of 40 would mean 41 rows; the text table ends at row 7, so eight are printed.
  ASSERT_EQ(prints_.size(), 8u);
  EXPECT_EQ(prints_[7].text, "T421");
  // Row 0 is the cursor's row, so it keeps the amber colour even though its alpha is 0.
  EXPECT_EQ(prints_[0], (Print{"T415", 0xFFC60000, 0, 0, 16, 1, kFormat}));
  // The pitch still applies without a placed element: 0 + 24.
  EXPECT_EQ(prints_[1].y, 24.0f);
}

TEST_F(OptionsDrawTest, AlphaIsTheLowByteOfTheSaturatedSinglePrecisionProduct) {
  shown_[kSet + os::kTransition] = 1;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // opacity -> alpha byte (scale 255): 0.5 -> 127.5 truncates; NaN gives the most negative value;
  // beyond the range saturates to the largest; -1 gives -255, whose low byte is 1; 2 gives 510.
  for (auto [opacity, alpha] : {std::pair{0.5f, 0x7Fu}, {nan, 0x00u}, {1e30f, 0xFFu}, {-1.0f, 0x01u}, {2.0f, 0xFEu}}) {
    prints_.clear();
    elements_[1165] = {0.0f, 0.0f, opacity};
    Call(addr::kOptionsMenuSetDraw, {kSet});
    ASSERT_EQ(prints_.size(), 1u);
    // The upper 24 bits are the caption's colour, so just the alpha byte is compared. 510 is
    // 0x1FE, which leaves 0xFE.
    EXPECT_EQ(prints_[0].colour & 0xFF, alpha) << opacity;
  }
}

}  // namespace
}  // namespace game::hud
