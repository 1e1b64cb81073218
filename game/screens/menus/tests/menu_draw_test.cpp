// The menus' draw operations against recorded calls (see menu_draw_test.h).
#include "menu_draw_test.h"

namespace game::screens::testing {
namespace {

// ---- The main menu ----

class MainMenuDrawTest : public MenuDrawTest {
 protected:
  // The transition that holds the two elements the rows are laid out between. The draw shows
  // nothing unless it is in shown_.
  static constexpr uint32_t kList = kMain + main_menu::kListTransition;
  void SetUp() override {
    MenuDrawTest::SetUp();
    shown_.insert(kList);
    // The first element gives the rows their x, the top y and their fade; the second gives the
    // lower y. The fades differ on purpose: every row is expected at alpha ff, whereas 0.25 would
    // have given 3f.
    Element(kList, 1102, 100, 50, 1.0f);
    Element(kList, 1103, 100, 190, 0.25f);
    // Row 6 is disabled, which leaves seven of the eight rows to draw.
    for (uint32_t r = 0; r < 8; ++r) SetU8(kMain + main_menu::kRowDisabled + r, r == 6 ? 1 : 0);
    SetS32(kMain + shell::ui_menu::kLastA, 7);
    SetS32(kMain + shell::ui_menu::kCursorA, 2);
    SetS32(kMain + main_menu::kRunningChild, 0);
  }
};

// The cursor is on row 2, at 50 + 2 x 20 = 90. Its marker, text measurement and bar come before
// its own text, between rows 1 and 3. Colours carry alpha in the low byte, so ff is opaque black
// and ffc600ff opaque amber.
TEST_F(MainMenuDrawTest, SpreadsSevenRowsWithTheBarUnderTheCursorRow) {
  Draw(addr::kMainMenuDraw, kMain);
  // Pitch (190 - 50) / 7 = 20; row 7 one pitch below row 5; font 6 has display height 30.
  EXPECT_EQ(Drawn(), (std::vector<std::string>{
                         "Text(1,t209,c=ff,at=100,50,slot=12,lay=13,font=6)",
                         "Text(1,t210,c=ff,at=100,70,slot=12,lay=13,font=6)",
                         "HoldStep(main.list,98,90,30)",
                         "TextMeasure(t211,4,-1)",
                         "Quad(94,86,52,32,blend=0,c=11223344,lay=13,slot=10,0,-1)",
                         "Text(1,t211,c=ffc600ff,at=100,90,slot=12,lay=13,font=6)",
                         "Text(1,t212,c=ff,at=100,110,slot=12,lay=13,font=6)",
                         "Text(1,t214,c=ff,at=100,130,slot=12,lay=13,font=6)",
                         "Text(1,t215,c=ff,at=100,150,slot=12,lay=13,font=6)",
                         "Text(1,t217,c=ff,at=100,170,slot=12,lay=13,font=6)",
                     }));
  EXPECT_EQ(Only({"Refresh"}), (std::vector<std::string>{"Refresh(main.list,1102,1)", "Refresh(main.list,1103,0)"}));
}

// The pitch stays 140 / 7 = 20 although only six rows remain; dividing by the rows left would give
// about 23. The rows close up from the top, so the last lands at 50 + 5 x 20 = 150.
TEST_F(MainMenuDrawTest, RowZeroDisabledStillCountsInTheSpread) {
  SetU8(kMain + main_menu::kRowDisabled, 1);
  Draw(addr::kMainMenuDraw, kMain);
  const auto texts = Only({"Text("});
  // An ASSERT, because front and back must not be called on an empty list.
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts.front(), "Text(1,t210,c=ff,at=100,50,slot=12,lay=13,font=6)");
  EXPECT_EQ(texts.back(), "Text(1,t217,c=ff,at=100,150,slot=12,lay=13,font=6)");
}

TEST_F(MainMenuDrawTest, CursorOnADisabledRowDrawsNoBarAndNoMarker) {
  SetS32(kMain + shell::ui_menu::kCursorA, 6);
  Draw(addr::kMainMenuDraw, kMain);
  EXPECT_TRUE(Only({"Quad", "HoldStep", "TextMeasure"}).empty());
  // The comma matters: without it the amber ffc600ff would match as well, and a highlighted row
  // would pass.
  for (const std::string& t : Only({"Text("})) EXPECT_NE(t.find("c=ff,"), std::string::npos) << t;
}

// A nonzero child stops the marker's step, but the cursor row keeps its bar and amber colour.
TEST_F(MainMenuDrawTest, ARunningChildKeepsTheBarButNotTheMarker) {
  SetS32(kMain + main_menu::kRunningChild, 0x1234);
  Draw(addr::kMainMenuDraw, kMain);
  EXPECT_TRUE(Only({"HoldStep"}).empty());
  EXPECT_EQ(Only({"Quad"}).size(), 1u);
  EXPECT_EQ(Only({"Text(1,t211"}).at(0), "Text(1,t211,c=ffc600ff,at=100,90,slot=12,lay=13,font=6)");
}

TEST_F(MainMenuDrawTest, NothingWhileThePanelIsNotHolding) {
  shown_.erase(kList);
  Draw(addr::kMainMenuDraw, kMain);
  EXPECT_TRUE(Only({"Text(", "Quad", "HoldStep", "Refresh"}).empty());
}

// The panel counts as holding here but its elements are gone. The text calls are still made, with
// position 0,0 and alpha 0: c=0 for plain rows and ffc60000 for the cursor row.
TEST_F(MainMenuDrawTest, MissingElementsPlaceEveryRowAtTheOriginUnseen) {
  elements_.clear();
  Draw(addr::kMainMenuDraw, kMain);
  for (const std::string& t : Only({"Text("})) {
    EXPECT_TRUE(t.find("c=0,at=0,0,") != std::string::npos || t.find("c=ffc60000,at=0,0,") != std::string::npos) << t;
  }
}

// Seven texts are the eight rows less the disabled one. The draw must stop there, since a last
// index of 40 would otherwise run past the row tables. Cursor -1 matches no row.
TEST_F(MainMenuDrawTest, ALastRowBeyondTheListStopsAtItsEnd) {
  SetS32(kMain + shell::ui_menu::kLastA, 40);
  SetS32(kMain + shell::ui_menu::kCursorA, -1);
  Draw(addr::kMainMenuDraw, kMain);
  EXPECT_EQ(Only({"Text("}).size(), 7u);
}

// Reads the draw entry of each menu's function table. Entries are four-byte addresses, hence the
// factor 4. All seven must point into the 0x100 bytes from kMenuDrawWindow, and the main menu's
// must be exactly its own draw.
TEST_F(MainMenuDrawTest, TheDrawTakesTheFirstDrawSlot) {
  for (uint32_t table : {addr::kMainMenuVtable, addr::kSettingsStartMenuVtable, addr::kModeSelectMenuVtable,
                         addr::kModeFourSetupMenuVtable, addr::kOnlineEntryMenuVtable, addr::kOnlineMatchMenuVtable,
                         addr::kStartSelectMenuVtable}) {
    const uint32_t routine = rex::Load32(base(), table + 4 * top_level::registry_object::kSlotDrawA);
    EXPECT_GE(routine, addr::kMenuDrawWindow) << std::hex << table;
    EXPECT_LT(routine, addr::kMenuDrawWindow + 0x100) << std::hex << table;
  }
  EXPECT_EQ(rex::Load32(base(), addr::kMainMenuVtable + 4 * top_level::registry_object::kSlotDrawA), addr::kMainMenuDraw);
}

// The alpha byte of a fade against numpy's single-precision product, truncated as the guest does.
TEST_F(MainMenuDrawTest, AlphaByteMatchesTheSinglePrecisionProduct) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "numpy is not installed";
  // Besides plain fades, these cover the conversion's edges. 0.5 gives 127.5, cut to 7f. 1.5 gives
  // 382, whose low byte is 7e, so the alpha wraps and is not clamped. -0.5 gives -127, low byte
  // 81. 1e30 saturates to the largest 64-bit integer, low byte ff, and NaN gives 0.
  const float fades[] = {1.0f, 0.5f, 0.0f, std::numeric_limits<float>::quiet_NaN(), 1e30f, 0.999f, -0.5f, 1.5f};
  std::string input;
  std::vector<uint32_t> got;
  for (float fade : fades) {
    Element(kList, 1102, 100, 50, fade);
    Draw(addr::kMainMenuDraw, kMain);
    // The first text is row 0, away from the cursor, so its colour is black and the low byte is
    // the alpha under test.
    const std::string first = Only({"Text("}).at(0);
    const size_t at = first.find("c=") + 2;
    got.push_back(uint32_t(std::stoul(first.substr(at, first.find(',', at) - at), nullptr, 16)) & 0xFF);
    char buf[64];
    // Hexadecimal float notation carries the exact value to Python, with no decimal rounding that
    // could shift the product.
    std::snprintf(buf, sizeof buf, "%a\n", double(fade));
    input += buf;
  }
  // The script multiplies in single precision, as the draw does, and only then widens to truncate.
  // Python's integers have no upper limit, so the 64-bit saturation has to be written out: ff at
  // the top, 0 at the bottom and for NaN.
  const auto r = support::testing::RunPython(R"(
import sys, numpy as np
for line in sys.stdin:
    p = np.float32(float.fromhex(line.strip())) * np.float32(255.0)
    if np.isnan(p): print(0)
    elif float(p) >= 2.0**63: print(255)
    elif float(p) < -2.0**63: print(0)
    else: print(int(float(p)) & 0xFF)
)", input);
  ASSERT_TRUE(r.ok);
  std::istringstream want(r.out);
  for (size_t i = 0; i < got.size(); ++i) {
    uint32_t w = 0;
    want >> w;
    EXPECT_EQ(got[i], w) << fades[i];
  }
}

// ---- The titled lists ----

TEST_F(MenuDrawTest, TitledListShowsOnlyItsTitleWhileTheListFadesIn) {
  const uint32_t title = kModeSelect + mode_select_menu::kTitleTransition, list = kModeSelect + mode_select_menu::kListTransition;
  // Only the title is marked as holding. The list's element is already in place, so its rows are
  // missing because of the panel's state and not for want of a position.
  shown_.insert(title);
  Element(title, 1165, 320, 30, 1.0f);
  Element(list, 1107, 40, 100, 1.0f);
  SetS32(kModeSelect + shell::ui_menu::kLastA, 3);
  SetS32(kModeSelect + shell::ui_menu::kCursorA, 2);
  // The title is no format of its own: a '%' in it prints as it stands.
  rex::CopyToGuest(base(), texts_ + 8 * 210, "50%s", 5);
  Draw(addr::kModeSelectMenuDraw, kModeSelect);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"Text(8,50%s,plain,c=ffffb9ff,at=320,30,slot=12,lay=13,font=6)"}));
  EXPECT_EQ(Str(addr::kMenuPlainFormat), "%s");

  // With the list holding as well, row 1 is disabled and takes no space: row 2 moves up to 120 and
  // row 3 to 140.
  shown_.insert(list);
  SetU8(kModeSelect + mode_select_menu::kRowDisabled + 1, 1);
  Draw(addr::kModeSelectMenuDraw, kModeSelect);
  // List font 16 plus line spacing 4: pitch 20; row 1 left out.
  EXPECT_EQ(Drawn(), (std::vector<std::string>{
                         "Text(8,50%s,plain,c=ffffb9ff,at=320,30,slot=12,lay=13,font=6)",
                         "Text(1,t254,c=ffffffff,at=40,100,slot=16,lay=13,font=1)",
                         "HoldStep(modeselect.list,40,120,16)",
                         "Text(1,t252,c=ffc600ff,at=40,120,slot=16,lay=13,font=1)",
                         "Text(1,t255,c=ffffffff,at=40,140,slot=16,lay=13,font=1)",
                     }));
  // The title is drawn with font 6, and the list then binds font 1 with its own variant and size.
  // The order shows that the title is finished before the list's font is set up.
  EXPECT_EQ(Only({"Refresh", "FontRef"}),
            (std::vector<std::string>{"Refresh(modeselect.title,1165,1)", "FontRefBind(6)", "Refresh(modeselect.list,1107,1)",
                                      "FontRefBind(1)", "FontRefSelectVariant(2)", "FontRefSetSizeLocalized(16)"}));
}

// The cursor sits on the left-out row 1, so no marker is stepped and no row turns amber. Row 2
// takes the free place at 120.
TEST_F(MenuDrawTest, TitledListCursorOnALeftOutRowAndNullTexts) {
  const uint32_t list = kEntry + online_entry_menu::kListTransition;
  shown_.insert(list);
  Element(list, 1107, 40, 100, 1.0f);
  SetS32(kEntry + shell::ui_menu::kLastA, 2);
  SetS32(kEntry + shell::ui_menu::kCursorA, 1);
  SetU8(kEntry + online_entry_menu::kRowDisabled + 1, 1);
  Draw(addr::kOnlineEntryMenuDraw, kEntry);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"Text(1,t336,c=ffffffff,at=40,100,slot=16,lay=13,font=1)",
                                                "Text(1,t338,c=ffffffff,at=40,120,slot=16,lay=13,font=1)"}));
  // Without a text table nothing is printed, and the marker still follows the cursor.
  FakeAt(text_draw::addr::kTextGet).Returns(0);
  // Row 1 is back, so the cursor has a place again at 100 + 20 = 120, and the marker is stepped
  // there even though no row can print.
  SetU8(kEntry + online_entry_menu::kRowDisabled + 1, 0);
  Draw(addr::kOnlineEntryMenuDraw, kEntry);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"HoldStep(entry.list,40,120,16)"}));
}

// ---- The option lists ----

class OptionListDrawTest : public MenuDrawTest {
 protected:
  // Lays out three elements: the heading's place, the label column with the first row's y, and the
  // value column. The last has y 0 and fade 0 on purpose. Values are still expected at their row's
  // y and fully opaque, which shows that only its x is used.
  void Lay(uint32_t list) {
    shown_.insert(list);
    Element(list, 1104, 10, 20, 1.0f);
    Element(list, 1107, 40, 100, 1.0f);
    Element(list, 1169, 300, 0, 0.0f);
  }
  // Fills the match menu with eight enabled rows. Rows 0 to 6 have a value and row 7 is a label
  // alone. Passing last as -1 leaves no rows, and a larger number tests the upper limit.
  void Match(int32_t cursor, int32_t last = 7) {
    Lay(kMatch + online_match_menu::kListTransition);
    Table(addr::kOnlineMatchValueMax, {5, 5, 5, 5, 5, 5, 5});
    for (uint32_t r = 0; r < 8; ++r) SetU8(kMatch + online_match_menu::kRowDisabled + r, 0);
    // Alternating 0 and 1 makes the value show in the text number. Row 1 has label 347 and value
    // 1, which prints 347 + 1 + 1 = 349.
    for (uint32_t r = 0; r < 7; ++r) SetS32(kMatch + online_match_menu::kRowValues + 4 * r, int32_t(r % 2));
    SetS32(kMatch + shell::ui_menu::kLastA, last);
    SetS32(kMatch + shell::ui_menu::kCursorA, cursor);
  }
};

TEST_F(OptionListDrawTest, MatchMenuRowsValuesGapAndArrows) {
  // Rows stand 20 apart from 100, but row 7 is at 260 instead of 240: one blank pitch sets it off
  // from the options. Row 3's value of 6 prints text 387, where the pattern of the other rows
  // would give 371. The arrows come after all rows, at half the 16-high line: 160 + 8 = 168.
  Match(3);
  SetS32(kMatch + online_match_menu::kRowValues + 12, 6);  // one past row 3's maximum
  Draw(addr::kOnlineMatchMenuDraw, kMatch);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{
                         "Text(1,t424,c=ee0000ff,at=10,20,slot=16,lay=13,font=6)",
                         "Text(1,t339,c=ffffffff,at=40,100,slot=16,lay=13,font=1)",
                         "Text(2,t340,c=ffffffff,at=300,100,slot=16,lay=13,font=1)",
                         "Text(1,t347,c=ffffffff,at=40,120,slot=16,lay=13,font=1)",
                         "Text(2,t349,c=ffffffff,at=300,120,slot=16,lay=13,font=1)",
                         "Text(1,t356,c=ffffffff,at=40,140,slot=16,lay=13,font=1)",
                         "Text(2,t357,c=ffffffff,at=300,140,slot=16,lay=13,font=1)",
                         "HoldStep(match.list,40,160,16)",
                         "Text(1,t364,c=ffc600ff,at=40,160,slot=16,lay=13,font=1)",
                         "Text(2,t387,c=ffc600ff,at=300,160,slot=16,lay=13,font=1)",
                         "Text(1,t377,c=ffffffff,at=40,180,slot=16,lay=13,font=1)",
                         "Text(2,t378,c=ffffffff,at=300,180,slot=16,lay=13,font=1)",
                         "Text(1,t380,c=ffffffff,at=40,200,slot=16,lay=13,font=1)",
                         "Text(2,t382,c=ffffffff,at=300,200,slot=16,lay=13,font=1)",
                         "Text(1,t384,c=ffffffff,at=40,220,slot=16,lay=13,font=1)",
                         "Text(2,t385,c=ffffffff,at=300,220,slot=16,lay=13,font=1)",
                         "Text(1,t171,c=ffffffff,at=40,260,slot=16,lay=13,font=1)",
                         "TextMeasure(t387,4,-1)",
                         "Arrows(match.arrows,anchor=4,layer=16,300,168,w=40,s=1)",
                     }));
  // The bracket in the filter keeps out FontRefSetSizeLocalized, whose name begins the same way.
  EXPECT_EQ(Only({"FontRefSetSize("}), (std::vector<std::string>{"FontRefSetSize(24,26)"}));
  EXPECT_EQ(Only({"Refresh"}), (std::vector<std::string>{"Refresh(match.list,1104,1)", "Refresh(match.list,1107,0)",
                                                         "Refresh(match.list,1169,0)"}));
}

// Leaving out row 6 also removes the blank pitch, so row 7 follows row 5 directly at 220. With the
// cursor on the missing row there is nothing to point at, and the arrows are released.
TEST_F(OptionListDrawTest, MatchMenuLeftOutRowsAndTheirCursor) {
  Match(6);
  SetU8(kMatch + online_match_menu::kRowDisabled + 6, 1);
  Draw(addr::kOnlineMatchMenuDraw, kMatch);
  EXPECT_EQ(Only({"Text(1,t171"}), (std::vector<std::string>{"Text(1,t171,c=ffffffff,at=40,220,slot=16,lay=13,font=1)"}));
  EXPECT_TRUE(Only({"HoldStep", "Arrows"}).empty());
  EXPECT_EQ(Only({"SpriteTrioRelease"}), (std::vector<std::string>{"SpriteTrioRelease(match.arrows)"}));
  // No rows: the arrows go; a last row beyond the list stops at its end.
  Match(0, -1);
  Draw(addr::kOnlineMatchMenuDraw, kMatch);
  EXPECT_EQ(Only({"SpriteTrioRelease", "HoldStep", "Text(1,t3"}), (std::vector<std::string>{"SpriteTrioRelease(match.arrows)"}));
  Match(0, 30);
  Draw(addr::kOnlineMatchMenuDraw, kMatch);
  // Nine is the heading and eight labels; values are drawn with a leading 2 and do not match this
  // filter.
  EXPECT_EQ(Only({"Text(1,"}).size(), 9u);
  // A panel that is not holding leaves the arrows as they were.
  shown_.clear();
  Draw(addr::kOnlineMatchMenuDraw, kMatch);
  EXPECT_TRUE(Drawn().empty());
}

// Unlike the match menu, this list keeps a disabled row in its place and draws it at half alpha,
// with the marker and arrows still on it.
TEST_F(OptionListDrawTest, SettingsDimsADisabledRow) {
  const uint32_t title = kSettings + settings_start_menu::kTitleTransition;
  Lay(kSettings + settings_start_menu::kListTransition);
  shown_.insert(title);
  Element(title, 1165, 320, 30, 1.0f);
  for (uint32_t r = 0; r < 5; ++r) {
    SetU8(kSettings + settings_start_menu::kRowDisabled + r, r == 2 ? 1 : 0);
    SetS32(kSettings + settings_start_menu::kRowValues + 4 * r, 1);
  }
  SetS32(kSettings + shell::ui_menu::kLastA, 4);
  SetS32(kSettings + shell::ui_menu::kCursorA, 2);
  Draw(addr::kSettingsStartMenuDraw, kSettings);
  const auto texts = Only({"Text(", "HoldStep", "Arrows"});
  // Thirteen is the title, five labels, five values, one marker step and one arrow call. Rows 0
  // and 1 fill entries 1 to 4, so the cursor row starts at 5 with its marker.
  ASSERT_EQ(texts.size(), 13u);
  EXPECT_EQ(texts[0], "Text(8,t209,plain,c=ffffb9ff,at=320,30,slot=12,lay=13,font=6)");
  // Fade 1 x 0.5 x 255 = 127.5: alpha 0x7f, still amber under the cursor.
  EXPECT_EQ(texts[5], "HoldStep(settings.list,40,140,16)");
  EXPECT_EQ(texts[6], "Text(1,t240,c=ffc6007f,at=40,140,slot=16,lay=13,font=1)");
  EXPECT_EQ(texts[7], "Text(2,t242,c=ffc6007f,at=300,140,slot=16,lay=13,font=1)");
  EXPECT_EQ(texts[12], "Arrows(settings.arrows,anchor=4,layer=16,300,148,w=40,s=1)");
  // The cursor beyond row 4: a marker step, no value, the arrows released.
  SetS32(kSettings + shell::ui_menu::kLastA, 5);
  SetS32(kSettings + shell::ui_menu::kCursorA, 5);
  Draw(addr::kSettingsStartMenuDraw, kSettings);
  EXPECT_EQ(Only({"HoldStep", "Arrows", "SpriteTrioRelease"}),
            (std::vector<std::string>{"HoldStep(settings.list,40,200,16)", "SpriteTrioRelease(settings.arrows)"}));
}

// Row 0 prints only its value, centred, with no label. The other rows have a label on the left and
// a value on the right, and start after an extra half pitch.
TEST_F(OptionListDrawTest, ModeFourCentresRowZeroBetweenTheColumns) {
  Lay(kModeFour + mode_four_menu::kListTransition);
  for (uint32_t r = 0; r < 3; ++r) {
    SetU8(kModeFour + mode_four_menu::kRowDisabled + r, 0);
    SetS32(kModeFour + mode_four_menu::kRowValues + 4 * r, 2);
  }
  SetS32(kModeFour + shell::ui_menu::kLastA, 2);
  SetS32(kModeFour + shell::ui_menu::kCursorA, 0);
  Draw(addr::kModeFourSetupMenuDraw, kModeFour);
  // Half a pitch is 10: row 0 at 110, centred at 40 + 260 x 0.5; row 1 at 140, row 2 at 160.
  EXPECT_EQ(Drawn(), (std::vector<std::string>{
                         "Text(1,t258,c=ee0000ff,at=10,20,slot=16,lay=13,font=6)",
                         "HoldStep(modefour.list,40,110,16)",
                         "Text(8,t281,c=ffc600ff,at=170,110,slot=16,lay=13,font=1)",
                         "Text(1,t268,c=ffffffff,at=40,140,slot=16,lay=13,font=1)",
                         "Text(2,t271,c=ffffffff,at=300,140,slot=16,lay=13,font=1)",
                         "Text(1,t265,c=ffffffff,at=40,160,slot=16,lay=13,font=1)",
                         "Text(2,t268,c=ffffffff,at=300,160,slot=16,lay=13,font=1)",
                         "TextMeasure(t281,4,-1)",
                         "Arrows(modefour.arrows,anchor=2,layer=16,170,118,w=40,s=1)",
                     }));
  // On row 1 the arrows move to the value column at x 300 and change from anchor 2 to 4, because
  // that text is right-aligned and not centred. Their y is 140 + 8 = 148.
  SetS32(kModeFour + shell::ui_menu::kCursorA, 1);
  Draw(addr::kModeFourSetupMenuDraw, kModeFour);
  EXPECT_EQ(Only({"Arrows"}), (std::vector<std::string>{"Arrows(modefour.arrows,anchor=4,layer=16,300,148,w=40,s=1)"}));
}

// ---- The start-selection menu ----

TEST_F(MenuDrawTest, StartSelectCellKeys) {
  // The three numbers are the finished cells per row: none in row 0, all ten in row 1 and three in
  // row 2.
  progress(0, 10, 3);
  // Each of the 30 entries holds a distinct key, so a result shows which index was read: 10 x row
  // + cell.
  for (uint32_t i = 0; i < 30; ++i) rex::Store32(base(), addr::kStartSelectDoneCellKeys + 4 * i, 0x1000 + i);
  const struct {
    int32_t row, cell;
    // A cell below its row's progress is done and reads the table; row 2, cell 2 gives entry 22.
    // The cell equal to the progress has a key of its own, as do later ones, and these differ
    // between rows 0 and 2. The comparison is signed with no lower limit, so cell -1 of row 2
    // counts as done and reads entry 19. Rows outside 0 to 2 get 0x00260481.
    uint32_t key;
  } cases[] = {{0, 0, 0x0026047E}, {0, 1, 0x00260481}, {0, 9, 0x00260481}, {1, 0, 0x1000 + 10}, {1, 9, 0x1000 + 19},
               {2, 2, 0x1000 + 22},  {2, 3, 0x00260480}, {2, 4, 0x00260483}, {2, -1, 0x1000 + 19},
               {-1, 0, 0x00260481},  {3, 0, 0x00260481}};
  for (const auto& c : cases) {
    Call(addr::kStartSelectCellKey, {kStartSelect, uint32_t(c.row), uint32_t(c.cell)});
    EXPECT_EQ(uint32_t(Result()), c.key) << c.row << "," << c.cell;
  }
  // Done cells whose entries lie outside the table: before its first entry, and past its last below
  // a progress byte above ten.
  progress(0, 10, 200);
  // Progress 200 makes cells 0 to 199 of row 2 count as done, but the table ends at entry 29. Cell
  // 9 is that last entry, and cell 10 would be entry 30, so it gets the fallback 0x00260481. Row
  // 1, cell -11 gives index -1 and falls back too. Cell 200 equals the progress and never reaches
  // the table.
  const struct {
    int32_t row, cell;
    uint32_t key;
  } outside[] = {{0, -1, 0x00260481}, {1, -11, 0x00260481}, {2, INT32_MIN, 0x00260481}, {2, 9, 0x1000 + 29},
                 {2, 10, 0x00260481},  {2, 199, 0x00260481}, {2, 200, 0x00260480}};
  for (const auto& c : outside) {
    // Negative rows and cells go through the unsigned argument list with their bit pattern intact,
    // and the routine treats them as signed.
    Call(addr::kStartSelectCellKey, {kStartSelect, uint32_t(c.row), uint32_t(c.cell)});
    EXPECT_EQ(uint32_t(Result()), c.key) << c.row << "," << c.cell;
  }
}

}  // namespace
}  // namespace game::screens::testing
