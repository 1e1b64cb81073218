// The control configuration draw as recorded prints: the six bindings' names at the square size and
// values, the vibration row, the arrows on the cursor's value, the legend's glyphs and labels in
// their order and sizes, and the table's labels printed as texts at the pen its divisor sets.
#include "game/services/addresses.h"
#include "game/top_level/registry_layout.h"
#include "options_draw_test.h"

namespace game::hud {
namespace {

using namespace testing;

constexpr uint32_t kM3 = addr::kOptionsMenuSet + options_set::kControlConfigMenu;
constexpr uint32_t kWhiteFull = 0xFFFFFFFF, kAmberFull = 0xFFC600FF, kRedFull = 0xEE0000FF;
constexpr uint32_t kValueFormat = addr::kControlConfigValueFormat;

class ControlDrawTest : public OptionsDrawTest {
 protected:
  void SetUp() override {
    OptionsDrawTest::SetUp();
    shown_[kM3 + options_set::kControlConfigTransition] = 1;
    for (auto [e, x, y] : {std::tuple{1104u, 50.0f, 20.0f}, {1107u, 10.0f, 100.0f}, {1169u, 300.0f, 100.0f},
                           {1315u, 100.0f, 600.0f}, {1316u, 400.0f, 600.0f}}) {
      elements_[e] = {x, y, 1.0f};
    }
    for (uint32_t e = 1304; e <= 1314; ++e) elements_[e] = {float(e) - 1000.0f, 500.0f, 1.0f};
    for (auto [at, v] : {std::pair{addr::kControlConfigListFontSize, 20.0f}, {addr::kOptionsDescriptionFontSize, 14.0f},
                         {addr::kOptionsListCharSpacing, 2.0f}, {addr::kControlConfigTableDivisor, 3.0f},
                         {addr::kControlConfigArrowScale, 1.5f}}) {
      rex::StoreF32(base(), at, v);
    }
    for (auto [at, s] : {std::pair{addr::kLegendGlyph0, "G0"}, {addr::kLegendGlyph1, "G1"}, {addr::kLegendGlyph3, "G3"},
                         {addr::kLegendGlyph4, "G4"}, {addr::kLegendGlyph5, "G5"}}) {
      rex::StoreString(base(), at, s);
    }
    Bindings({0, 7, 10, 3, 5, 1}, 1);
    FakeAt(gfx::kFontRefGetWidth).Does([](PPCContext& c, uint8_t*) { c.f1 = 16.0; });
    FakeAt(services::addr::kLanguageFlag).Does([this](PPCContext& c, uint8_t*) { c.r3 = language_flag_; });
    // The size each text is printed at: "L<size>" localized, "S<width>x<height>" set directly.
    FakeAt(gfx::kFontRefSetSizeLocalized).Does([this](PPCContext& c, uint8_t* b) {
      rex::StoreF32(b, uint32_t(c.r3) + graphics::font_ref::kDisplayHeight, 20.0f);
      size_ = "L" + std::to_string(int(c.f1));
    });
    FakeAt(gfx::kFontRefSetSize).Does([this](PPCContext& c, uint8_t* b) {
      rex::StoreF32(b, uint32_t(c.r3) + graphics::font_ref::kDisplayHeight, float(c.f2));
      size_ = "S" + std::to_string(int(c.f1)) + "x" + std::to_string(int(c.f2));
    });
    FakeAt(gfx::kTextPrintfDefault).Does([this](PPCContext& c, uint8_t* b) {
      Record(b, uint32_t(c.r3), 1, uint32_t(c.r4), {c.r5, c.r6, c.r7});
      sizes_.push_back(size_);
    });
    FakeAt(gfx::kTextPrintfFlags).Does([this](PPCContext& c, uint8_t* b) {
      Record(b, uint32_t(c.r3), uint32_t(c.r4), uint32_t(c.r5), {c.r6, c.r7, c.r8});
      sizes_.push_back(size_);
    });
  }
  void Bindings(std::vector<int32_t> indices, int32_t vibration) {
    for (uint32_t i = 0; i < 6; ++i) rex::Store32(base(), kM3 + options_set::kControlConfigBindings + 4 * i, uint32_t(indices[i]));
    rex::Store32(base(), kM3 + options_set::kControlConfigVibration, uint32_t(vibration));
  }
  void Draw(int32_t last, int32_t cursor) {
    rex::Store32(base(), kM3 + shell::ui_menu::kLastA, uint32_t(last));
    rex::Store32(base(), kM3 + shell::ui_menu::kCursorA, uint32_t(cursor));
    Clear();
    sizes_.clear();
    // Through the menu's table, as the registry's first draw pass calls it.
    rex::Store32(base(), kM3, addr::kControlConfigMenuVtable);
    rex::CallVirtual(ctx, base(), kM3, top_level::registry_object::kSlotDrawA, {kM3});
  }
  // The prints after the rows: the legend and the table.
  static std::vector<Print> LegendAndTable(float table_x) {
    std::vector<Print> out;
    for (auto [text, e] : {std::pair{"G0", 1304}, {"G1", 1306}, {"G3", 1309}, {"G4", 1311}, {"G5", 1313}}) {
      out.push_back({text, kWhiteFull, float(e - 1000), 500, 16, 0x28, kFormat});
    }
    for (auto [id, e] : {std::pair{533, 1305}, {535, 1307}, {531, 1308}, {532, 1310}, {534, 1312}, {536, 1314}}) {
      out.push_back({"T" + std::to_string(id), kWhiteFull, float(e - 1000), 500, 16, 0x28, kFormat});
    }
    for (int i = 0; i < 4; ++i) {
      out.push_back({"T" + std::to_string(516 + i), kWhiteFull, table_x, 600, 16, 2, kFormat});
      out.push_back({"T" + std::to_string(430 + i), kWhiteFull, table_x, 600, 16, 1, kValueFormat});
    }
    return out;
  }

  uint32_t language_flag_ = 0;
  std::string size_;
  std::vector<std::string> sizes_;
};

TEST_F(ControlDrawTest, RowsLegendAndTableInOrder) {
  Draw(6, 0);
  // Names of rows 0-5 centred one square width in, white even on the cursor row; values end at the
  // value column; the table's pen a half of its span in (divisor 2).
  std::vector<Print> want = {
      {"T423", kRedFull, 50, 20, 16, 1, kFormat},       {"T499", kWhiteFull, 26, 100, 16, 8, kFormat},
      {"T524", kAmberFull, 300, 100, 16, 2, kFormat},   {"T498", kWhiteFull, 26, 124, 16, 8, kFormat},
      {"T430", kWhiteFull, 300, 124, 16, 2, kFormat},   {"T496", kWhiteFull, 26, 148, 16, 8, kFormat},
      {"T433", kWhiteFull, 300, 148, 16, 2, kFormat},   {"T497", kWhiteFull, 26, 172, 16, 8, kFormat},
      {"T527", kWhiteFull, 300, 172, 16, 2, kFormat},   {"T500", kWhiteFull, 26, 196, 16, 8, kFormat},
      {"T529", kWhiteFull, 300, 196, 16, 2, kFormat},   {"T503", kWhiteFull, 26, 220, 16, 8, kFormat},
      {"T525", kWhiteFull, 300, 220, 16, 2, kFormat},   {"T537", kWhiteFull, 10, 244, 16, 1, kFormat},
      {"T539", kWhiteFull, 300, 244, 16, 2, kFormat},
  };
  const std::vector<Print> rest = LegendAndTable(250);
  want.insert(want.end(), rest.begin(), rest.end());
  EXPECT_EQ(prints_, want);
  EXPECT_EQ(holds_, (std::vector<Hold>{{10, 100, 20}}));
  EXPECT_EQ(arrows_, (std::vector<Hold>{{300, 110, 40}}));
  // Names at the square size, values at the list size; the first glyph at the size the list left,
  // the others square; labels at the description size; the table at the list size.
  ASSERT_EQ(sizes_.size(), want.size());
  EXPECT_EQ(sizes_[1], "S20x20");
  EXPECT_EQ(sizes_[2], "L20");
  EXPECT_EQ(sizes_[14], "L20");
  const std::vector<std::string> legend(sizes_.begin() + 15, sizes_.end());
  EXPECT_EQ(legend, (std::vector<std::string>{"L20", "S20x20", "S20x20", "S20x20", "S20x20", "L14", "L14", "L14",
                                              "L14", "L14", "L14", "L20", "L20", "L20", "L20", "L20", "L20", "L20",
                                              "L20"}));
}

TEST_F(ControlDrawTest, TheCursorRowBindingsOutsideTheTableAndMissingTexts) {
  struct Case {
    const char* name;
    int32_t last, cursor;
    std::vector<int32_t> bindings;
    bool null_first_button;
    std::vector<Hold> holds, arrows;
    std::vector<std::string> values;  // the texts printed at the value column
    std::vector<std::string> amber;   // the texts in the cursor's colour
  };
  const std::vector<int32_t> plain = {0, 7, 10, 3, 5, 1};
  const std::vector<std::string> values = {"T524", "T430", "T433", "T527", "T529", "T525", "T539"};
  const Case cases[] = {
      // Row 6 lights both its name and its value.
      {"vibration row", 6, 6, plain, false, {{10, 244, 20}}, {{300, 254, 40}}, values, {"T537", "T539"}},
      {"binding row", 6, 3, plain, false, {{10, 172, 20}}, {{300, 182, 40}}, values, {"T527"}},
      // Indices past either end of the eleven buttons draw no value and leave no arrows.
      {"index 11 on the cursor",
       6,
       2,
       {0, 7, 11, 3, -1, 1},
       false,
       {{10, 148, 20}},
       {},
       {"T524", "T430", "T527", "T525", "T539"},
       {}},
      // Rows past the vibration row take space and show nothing; the cursor there moves the marker.
      {"rows past 6", 8, 8, plain, false, {{10, 292, 20}}, {}, values, {}},
      {"no rows", -1, 0, plain, false, {}, {}, {}, {}},
      // Last: the missing text stays for the rest of the test.
      {"null value on the cursor",
       6,
       0,
       plain,
       true,
       {{10, 100, 20}},
       {},
       {"T430", "T433", "T527", "T529", "T525", "T539"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bindings(c.bindings, 1);
    if (c.null_first_button) {
      FakeAt(text_draw::addr::kTextGet).Does([this](PPCContext& ctx, uint8_t* b) {
        const uint32_t id = uint32_t(ctx.r3), at = texts_ + 8 * (id & 0x7FF);
        rex::StoreString(b, at, "T" + std::to_string(id));
        ctx.r3 = id == 524 ? 0 : at;
      });
    }
    Draw(c.last, c.cursor);
    EXPECT_EQ(holds_, c.holds);
    EXPECT_EQ(arrows_, c.arrows);
    EXPECT_EQ(releases_, c.arrows.empty() ? 1 : 0);
    std::vector<std::string> at_values, amber;
    for (const Print& p : prints_) {
      if (p.x == 300.0f) at_values.push_back(p.text);
      if (p.colour == kAmberFull) amber.push_back(p.text);
    }
    EXPECT_EQ(at_values, c.values);
    EXPECT_EQ(amber, c.amber);
    // Title, legend and table whatever the rows.
    ASSERT_GE(prints_.size(), 20u);
    EXPECT_EQ(prints_.front().text, "T423");
    const std::vector<Print> tail(prints_.end() - 19, prints_.end());
    EXPECT_EQ(tail, LegendAndTable(250));
  }
}

TEST_F(ControlDrawTest, TheLanguageFlagPicksTheTableDivisorAndNotHoldingDrawsNothing) {
  language_flag_ = 1;
  Draw(6, 0);
  const std::vector<Print> tail(prints_.end() - 19, prints_.end());
  EXPECT_EQ(tail, LegendAndTable(200));  // 100 + 300 / 3
  shown_[kM3 + options_set::kControlConfigTransition] = 0;
  Draw(6, 0);
  EXPECT_TRUE(prints_.empty());
  EXPECT_TRUE(arrows_.empty());
  EXPECT_EQ(releases_, 0);
}

}  // namespace
}  // namespace game::hud
