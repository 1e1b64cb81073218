// The range settings draw as recorded commands: the value rows and the three pairs' names, headings,
// highlight, spans and end markers, the range cursor's calls and the arrows for each cursor row, and
// the spans' and markers' floats against numpy's float32 arithmetic.
#include <bit>
#include <random>
#include <sstream>

#include "game/support/testing/oracle.h"
#include "rex/testing/oracle.h"
#include "game/top_level/registry_layout.h"
#include "options_draw_test.h"

namespace game::hud {
namespace {

using namespace testing;

constexpr uint32_t kM5 = addr::kOptionsMenuSet + options_set::kRangeSettingsMenu;
constexpr uint32_t kObject = 0x4321, kHighlight = 0x11223344, kBar = 0x3366CC;
constexpr uint32_t kWhiteFull = 0xFFFFFFFF, kAmberFull = 0xFFC600FF, kRedFull = 0xEE0000FF;
constexpr uint32_t kWhiteHalf = 0xFFFFFF7F, kAmberHalf = 0xFFC6007F;

struct Quad {
  float x, y, width, height;
  uint32_t colour, slot;
  bool operator==(const Quad&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Quad& q) {
  return o << "(" << q.x << ", " << q.y << ", " << q.width << ", " << q.height << ") " << std::hex << q.colour
           << std::dec << " slot " << q.slot;
}
// A call on the range cursor: the slot's address and its arguments (hidden flag, or three floats).
struct ObjectCall {
  uint32_t function;
  float a, b, c;
  bool operator==(const ObjectCall&) const = default;
};
std::ostream& operator<<(std::ostream& o, const ObjectCall& c) {
  return o << std::hex << c.function << std::dec << " (" << c.a << ", " << c.b << ", " << c.c << ")";
}
const ObjectCall kHide{assets::addr::kIdObjectVcall16, 1, 0, 0}, kShow{assets::addr::kIdObjectVcall16, 0, 0, 0};
ObjectCall Position(float x, float y) { return {assets::addr::kIdObjectVcall27, x, y, 0}; }
ObjectCall Turn(float z) { return {assets::addr::kIdObjectVcall29, 0, 0, z}; }

class RangeDrawTest : public OptionsDrawTest {
 protected:
  void SetUp() override {
    OptionsDrawTest::SetUp();
    shown_[kM5 + options_set::kRangeTransition] = 1;
    rex::Store32(base(), kM5 + options_set::kRangeObject, kObject);
    for (auto [e, x, y, o] : {std::tuple{1104u, 50.0f, 20.0f, 1.0f}, {1377u, 10.0f, 100.0f, 1.0f},
                              {1378u, 300.0f, 100.0f, 1.0f}, {1381u, 40.0f, 200.0f, 1.0f},
                              {1382u, 40.0f, 230.0f, 1.0f}, {1379u, 20.0f, 190.0f, 0.5f}, {1113u, 5.0f, 0.0f, 1.0f}}) {
      elements_[e] = {x, y, o};
    }
    blocks_[1386] = {100.0f, 210.0f, kBar, 1.0f};
    blocks_[1387] = {356.0f, 210.0f, 0x000000, 1.0f};
    for (auto [at, v] : {std::pair{addr::kRangeRowGap, 4.0f}, {addr::kRangePairStep, 80.0f},
                         {addr::kRangeHighlightRise, 6.0f}, {addr::kRangeHighlightHeight, 40.0f},
                         {addr::kRangeSpanScale, 0.0625f}, {addr::kRangeSpanRise, 2.0f},
                         {addr::kRangeSpanHeight, 4.0f}, {addr::kRangeHighEndTurn, 3.0f},
                         {addr::kRangeArrowScale, 0.75f}}) {
      rex::StoreF32(base(), at, v);
    }
    const uint32_t colour = Alloc(4);
    rex::Store32(base(), colour, kHighlight);
    rex::Store32(base(), sh::kHighlightColourPointer, colour);
    // Two value rows, then the pairs (2, 10), (0, 16), (4, 20).
    const int32_t values[8] = {3, 1, 2, 10, 0, 16, 4, 20};
    for (uint32_t i = 0; i < 8; ++i) rex::Store32(base(), kM5 + options_set::kRangeValues + 4 * i, uint32_t(values[i]));
    FakeAt(gfx::kFontRefGetWidth).Does([](PPCContext& c, uint8_t*) { c.f1 = 12.0; });
    FakeAt(text_draw::addr::kDrawQueueAddQuad).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t r = uint32_t(c.r3);
      quads_.push_back({rex::LoadF32(b, r + graphics::quad_record::kX), rex::LoadF32(b, r + graphics::quad_record::kY), rex::LoadF32(b, r + graphics::quad_record::kWidth),
                        rex::LoadF32(b, r + graphics::quad_record::kHeight), rex::Load32(b, r + graphics::quad_record::kColour), uint32_t(c.r4)});
      EXPECT_EQ(rex::Load32(b, r + graphics::quad_record::kBlendMode), 0u);
      EXPECT_EQ(rex::Load32(b, r + graphics::quad_record::kSpace), 13u);
      EXPECT_EQ(uint32_t(c.r5), 0u);
      EXPECT_EQ(uint32_t(c.r6), 0xFFFFFFFFu);
    });
    FakeAt(assets::addr::kIdObjectVcall16).Does([this](PPCContext& c, uint8_t*) {
      EXPECT_EQ(uint32_t(c.r3), kObject);
      objects_.push_back({assets::addr::kIdObjectVcall16, float(uint32_t(c.r4)), 0, 0});
    });
    for (uint32_t slot : {assets::addr::kIdObjectVcall27, assets::addr::kIdObjectVcall29}) {
      FakeAt(slot).Does([this, slot](PPCContext& c, uint8_t* b) {
        EXPECT_EQ(uint32_t(c.r3), kObject);
        const uint32_t v = uint32_t(c.r4);
        objects_.push_back({slot, rex::LoadF32(b, v), rex::LoadF32(b, v + 4), rex::LoadF32(b, v + 8)});
      });
    }
  }
  void Draw(int32_t last, int32_t cursor) {
    rex::Store32(base(), kM5 + shell::ui_menu::kLastA, uint32_t(last));
    rex::Store32(base(), kM5 + shell::ui_menu::kCursorA, uint32_t(cursor));
    Clear();
    quads_.clear();
    objects_.clear();
    // Through the menu's table, as the registry's first draw pass calls it.
    rex::Store32(base(), kM5, addr::kRangeSettingsMenuVtable);
    rex::CallVirtual(ctx, base(), kM5, top_level::registry_object::kSlotDrawA, {kM5});
  }

  std::vector<Quad> quads_;
  std::vector<ObjectCall> objects_;
};

// Rows 2-7 sit at 200, 230 | 280, 310 | 360, 390 (a pair's second row S = 30 below its first, the
// next pair g = 80 below the last); the bars at 210, 290, 370 run from x 100 to 356, f = 1/16.
const Quad kSpans[3] = {{132, 208, 128, 4, kBar << 8 | 0xFF, 14},
                        {100, 288, 256, 4, kBar << 8 | 0xFF, 14},
                        {164, 368, 256, 4, kBar << 8 | 0xFF, 14}};

TEST_F(RangeDrawTest, TextsOfTheRowsAndThePairs) {
  arrow_alignment_ = 2;
  Draw(7, 3);
  const std::vector<Print> want = {
      {"T425", kRedFull, 50, 20, 16, 1, kFormat},
      {"T540", kWhiteFull, 10, 100, 16, 1, kFormat},
      {"T453", kWhiteFull, 300, 100, 16, 2, kFormat},  // 450 + 3
      {"T541", kWhiteFull, 10, 124, 16, 1, kFormat},
      {"T543", kWhiteFull, 300, 124, 16, 2, kFormat},  // 542 + 1
      {"T547", kWhiteFull, 40, 200, 16, 32, kFormat},
      {"T544", kAmberHalf, 20, 190, 16, 32, kFormat},  // the heading lit for the pair's second row too
      {"T548", kAmberFull, 40, 230, 16, 32, kFormat},
      {"T547", kWhiteFull, 40, 280, 16, 32, kFormat},
      {"T545", kWhiteHalf, 20, 270, 16, 32, kFormat},
      {"T548", kWhiteFull, 40, 310, 16, 32, kFormat},
      {"T547", kWhiteFull, 40, 360, 16, 32, kFormat},
      {"T546", kWhiteHalf, 20, 350, 16, 32, kFormat},
      {"T548", kWhiteFull, 40, 390, 16, 32, kFormat},
  };
  EXPECT_EQ(prints_, want);
  // The highlight under the lit pair, in the colour the highlight pointer names, then the spans.
  EXPECT_EQ(quads_, (std::vector<Quad>{{5, 184, 31, 40, kHighlight, 14}, kSpans[0], kSpans[1], kSpans[2]}));
  // Both ends of each span, as the marker sprite.
  ASSERT_EQ(sprites_.size(), 6u);
  const float ends[6][2] = {{132, 210}, {260, 210}, {100, 290}, {356, 290}, {164, 370}, {420, 370}};
  for (uint32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sprites_[i].key, 0x2604A3u);
    EXPECT_EQ(sprites_[i].flags, 0x400000u);
    EXPECT_EQ(sprites_[i].space, 13u);
    EXPECT_EQ(sprites_[i].layer, 15u);
    EXPECT_EQ(sprites_[i].x, ends[i][0]);
    EXPECT_EQ(sprites_[i].y, ends[i][1]);
  }
}

TEST_F(RangeDrawTest, TheCursorRowPlacesTheMarkerTheRangeCursorAndTheArrows) {
  struct Case {
    const char* name;
    int32_t last, cursor;
    std::vector<Hold> holds;
    uint32_t alignment;
    std::vector<Hold> arrows;  // x, y, width
    std::vector<ObjectCall> objects;
    size_t quads;
  };
  const Case cases[] = {
      // Value rows: the arrows bracket the measured value ("T453", "T543": 40).
      {"row 0", 7, 0, {{10, 100, 20}}, 4, {{300, 110, 40}}, {kHide}, 3},
      {"row 1", 7, 1, {{10, 124, 20}}, 4, {{300, 134, 40}}, {kHide}, 3},
      // A pair's rows: the marker above the row, the range cursor on the span's low or high end.
      {"row 2", 7, 2, {{40, 189, 20}}, 2, {{132, 200, 12}}, {kHide, Position(132, 210), Turn(0), kShow}, 4},
      {"row 3", 7, 3, {{40, 219, 20}}, 2, {{260, 230, 12}}, {kHide, Position(260, 210), Turn(3), kShow}, 4},
      {"row 7", 7, 7, {{40, 379, 20}}, 2, {{420, 390, 12}}, {kHide, Position(420, 370), Turn(3), kShow}, 4},
      // Rows 0 and 1 whatever the last row index; no range part.
      {"last row 1", 1, 0, {{10, 100, 20}}, 4, {{300, 110, 40}}, {kHide}, 0},
      // A cursor on no row: w stays -1, the arrows go and the range cursor stays hidden.
      {"cursor past the rows", 7, 9, {}, 4, {}, {kHide}, 3},
      // Rows past the eighth are not drawn.
      {"last row 9", 9, 8, {}, 4, {}, {kHide}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    arrow_alignment_ = c.alignment;
    Draw(c.last, c.cursor);
    EXPECT_EQ(holds_, c.holds);
    EXPECT_EQ(arrows_, c.arrows);
    EXPECT_EQ(releases_, c.arrows.empty() ? 1 : 0);
    EXPECT_EQ(objects_, c.objects);
    EXPECT_EQ(quads_.size(), c.quads);
    EXPECT_EQ(prints_.size(), 5u + (c.last >= 7 ? 9u : 0u));
  }
}

TEST_F(RangeDrawTest, NotHoldingHidesTheRangeCursorOnlyAndAValueWithoutWidthReleases) {
  shown_[kM5 + options_set::kRangeTransition] = 0;
  Draw(7, 2);
  EXPECT_TRUE(prints_.empty());
  EXPECT_TRUE(quads_.empty());
  EXPECT_EQ(objects_, (std::vector<ObjectCall>{kHide}));
  EXPECT_EQ(releases_, 0);
  EXPECT_TRUE(arrows_.empty());
  // A null value text (row 0's 453) prints nothing and leaves nothing to frame; so does an empty one
  // (row 1's 543), which measures 0.
  shown_[kM5 + options_set::kRangeTransition] = 1;
  FakeAt(text_draw::addr::kTextGet).Does([this](PPCContext& c, uint8_t* b) {
    const uint32_t id = uint32_t(c.r3), at = texts_ + 8 * (id & 0x7FF);
    rex::StoreString(b, at, id == 543 ? "" : "T" + std::to_string(id));
    c.r3 = id == 453 ? 0 : at;
  });
  for (int32_t row : {0, 1}) {
    SCOPED_TRACE(row);
    Draw(1, row);
    EXPECT_EQ(releases_, 1);
    EXPECT_TRUE(arrows_.empty());
  }
  EXPECT_EQ(Texts(), (std::vector<std::string>{"T425", "T540", "T541", ""}));
}

// Awkward bar ends, scales and values (negative, reversed, large): the span is x0 + L·a·f wide
// L·(b − a)·f and the markers sit at its two ends, each product rounded to single precision.
TEST_F(RangeDrawTest, SpansAndMarkersMatchNumpyFloat32) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not available";
  struct Case {
    float x0, x1, f;
    int32_t a, b;
  };
  std::vector<Case> cases = {{101.3f, 357.9f, 0.0625f, 3, 17},   {0.1f, 640.7f, 1.0f / 21.0f, 0, 20},
                             {-33.3f, 12.71f, 0.047f, -5, 1000}, {999.99f, 7.77f, 0.333f, 19, 2},
                             {1.0e7f, 1.0e7f + 3.0f, 0.1f, 123456789, -987654321}};
  // And bars and values as a screen may have them.
  std::mt19937 random(64);
  std::uniform_real_distribution<float> end(-100.0f, 1300.0f), scale(0.01f, 0.2f);
  std::uniform_int_distribution<int32_t> value(0, 20);
  for (int i = 0; i < 40; ++i) cases.push_back({end(random), end(random), scale(random), value(random), value(random)});
  std::ostringstream in;
  std::vector<std::array<float, 4>> got;
  for (const Case& c : cases) {
    blocks_[1386] = {c.x0, 210.0f, kBar, 1.0f};
    blocks_[1387] = {c.x1, 210.0f, 0, 1.0f};
    rex::StoreF32(base(), addr::kRangeSpanScale, c.f);
    rex::Store32(base(), kM5 + options_set::kRangeValues + 8, uint32_t(c.a));
    rex::Store32(base(), kM5 + options_set::kRangeValues + 12, uint32_t(c.b));
    Draw(2, 0);
    ASSERT_EQ(quads_.size(), 1u);
    ASSERT_EQ(sprites_.size(), 2u);
    EXPECT_EQ(sprites_[0].x, quads_[0].x);
    got.push_back({quads_[0].x, quads_[0].width, sprites_[0].x, sprites_[1].x});
    in << std::hex << std::bit_cast<uint32_t>(c.x0) << " " << std::bit_cast<uint32_t>(c.x1) << " "
       << std::bit_cast<uint32_t>(c.f) << std::dec << " " << c.a << " " << c.b << "\n";
  }
  const auto out = support::testing::RunPython(R"PY(
import numpy as np, sys
f32 = lambda h: np.frombuffer(bytes.fromhex("%08x" % int(h, 16)), dtype=">f4")[0].astype(np.float32)
hexf = lambda v: "%08x" % int(np.float32(v).view(np.uint32))
for line in sys.stdin.read().split("\n"):
    if not line: continue
    v = line.split()
    x0, x1, f = f32(v[0]), f32(v[1]), f32(v[2])
    a, b = np.float32(int(v[3])), np.float32(int(v[4]))
    L = np.float32(x1 - x0)
    x = np.float32(x0 + np.float32(np.float32(L * a) * f))
    w = np.float32(np.float32(L * np.float32(b - a)) * f)
    print(hexf(x), hexf(w), hexf(x), hexf(np.float32(x + w)))
)PY",
                                               in.str());
  ASSERT_TRUE(out.ok);
  std::istringstream want(out.out);
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    for (float g : got[i]) {
      std::string h;
      want >> h;
      EXPECT_EQ(std::bit_cast<uint32_t>(g), uint32_t(std::stoul(h, nullptr, 16))) << g;
    }
  }
}

// A bar end missing from the layout leaves its record cleared whole: the span starts at 0 and draws
// at alpha 0.
TEST_F(RangeDrawTest, AMissingBarEndDrawsTheSpanTransparent) {
  blocks_.erase(1386);
  Draw(2, 0);
  ASSERT_EQ(quads_.size(), 1u);
  EXPECT_EQ(quads_[0], (Quad{44.5f, -2, 178, 4, 0, 14}));  // 356 * 2 / 16 and 356 * 8 / 16
}

}  // namespace
}  // namespace game::hud
