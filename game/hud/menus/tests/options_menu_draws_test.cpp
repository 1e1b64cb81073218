// The records, profile, records-view and page-screen draws as recorded prints, and the alpha byte of
// the menu draws against numpy's float32 arithmetic.
#include <bit>
#include <cstring>
#include <limits>
#include <sstream>

#include "game/support/testing/oracle.h"
#include "rex/testing/oracle.h"
#include "options_draw_test.h"

namespace game::hud {
namespace {

using namespace testing;

constexpr uint32_t kSet = addr::kOptionsMenuSet;
// The menus lie inside the menu set at fixed offsets, so a draw can be called on one of them
// directly once its own fields are filled in.
constexpr uint32_t kM6 = kSet + options_set::kRecordsMenu, kM7 = kSet + options_set::kRecordsViewMenu;
constexpr uint32_t kM8 = kSet + options_set::kProfileSaveLoadMenu, kM2 = kSet + options_set::kPagesMenu;
constexpr uint32_t kM9 = kSet + options_set::kAssetPagesMenu;
// Alpha is the low byte: the dimmed amber expected below, 0xFFC6007F, is this amber with alpha
// 0x7F.
constexpr uint32_t kWhiteFull = 0xFFFFFFFF, kAmberFull = 0xFFC600FF, kRedFull = 0xEE0000FF;

// Sets up a chooser's rows. The last row is inclusive, so -1 means no rows, and flags is the
// offset of three bytes, one per row, that mean disabled in one menu and hidden in others. They
// are cleared first because guest memory keeps the previous case's values. Flagged rows must be 0
// to 2.
void SetRows(uint8_t* b, uint32_t menu, int32_t last, int32_t cursor, uint32_t flags, std::vector<int> flagged) {
  rex::Store32(b, menu + shell::ui_menu::kLastA, uint32_t(last));
  rex::Store32(b, menu + shell::ui_menu::kCursorA, uint32_t(cursor));
  for (uint32_t r = 0; r < 3; ++r) rex::Store8(b, menu + flags + r, 0);
  for (int r : flagged) rex::Store8(b, menu + flags + uint32_t(r), 1);
}

// ---- The records chooser and the profile menu ----
TEST_F(OptionsDrawTest, RecordsChooserRows) {
  // An element is a point and an opacity. 1104 places the title and 1107 the first row; further
  // rows follow 24 lower each, so three rows lie at 100, 124 and 148.
  elements_[1104] = {50.0f, 20.0f, 1.0f};
  elements_[1107] = {10.0f, 100.0f, 1.0f};
  const Print title{"T426", kRedFull, 50, 20, 16, 1, kFormat};
  struct Case {
    const char* name;
    bool shown, view_alive, list_element;
    int32_t last, cursor;
    std::vector<int> dimmed;
    std::vector<Print> prints;
    std::vector<Hold> holds;
  };
  // The first two cases expect no title either: a living view or a transition that is not shown
  // suppresses the whole draw. A dimmed cursor row keeps its amber and its marker and loses only
  // alpha. In the case with last row 3 the cursor is 7, which matches no drawn row, so the rows
  // stay white and no marker is held.
  const Case cases[] = {
      {"view alive", true, true, true, 2, 0, {}, {}, {}},
      {"not holding", false, false, true, 2, 0, {}, {}, {}},
      {"no rows", true, false, true, -1, 0, {}, {title}, {}},
      {"dimmed cursor row",
       true,
       false,
       true,
       2,
       1,
       {1},
       {title,
        {"T549", kWhiteFull, 10, 100, 16, 1, kFormat},
        {"T550", 0xFFC6007F, 10, 124, 16, 1, kFormat},
        {"T551", kWhiteFull, 10, 148, 16, 1, kFormat}},
       {{10, 124, 20}}},
      // A last row beyond the three texts stops at the table's end.
      {"last row 3",
       true,
       false,
       true,
       3,
       7,
       {},
       {title,
        {"T549", kWhiteFull, 10, 100, 16, 1, kFormat},
        {"T550", kWhiteFull, 10, 124, 16, 1, kFormat},
        {"T551", kWhiteFull, 10, 148, 16, 1, kFormat}},
       {}},
      // Without element 1107 the rows start at the title's point.
      {"list element missing",
       true,
       false,
       false,
       0,
       0,
       {},
       {title, {"T549", kAmberFull, 50, 20, 16, 1, kFormat}},
       {{50, 20, 20}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    shown_[kM6 + options_set::kRecordsTransition] = c.shown;
    alive_ = c.view_alive;
    // The element map outlives Clear, so each case has to put 1107 back or take it out itself.
    if (c.list_element) {
      elements_[1107] = {10.0f, 100.0f, 1.0f};
    } else {
      elements_.erase(1107);
    }
    SetRows(base(), kM6, c.last, c.cursor, options_set::kRecordsDisabled, c.dimmed);
    Call(addr::kRecordsMenuDraw, {kM6});
    EXPECT_EQ(prints_, c.prints);
    EXPECT_EQ(holds_, c.holds);
  }
}

// A row's place counts the rows shown before it, while the cursor is compared with the row's own
// index. With row 0 hidden, row 1 is drawn at 100 and row 2 at 124, and cursor 1 marks the print
// at 100.
TEST_F(OptionsDrawTest, ProfileRowsLeaveHiddenRowsOutAndCloseUp) {
  shown_[kM8 + options_set::kProfileSaveLoadTransition] = 1;
  elements_[1104] = {50.0f, 20.0f, 1.0f};
  elements_[1107] = {10.0f, 100.0f, 1.0f};
  const Print title{"T427", kRedFull, 50, 20, 16, 1, kFormat};
  // As its start leaves it: row 0 hidden, the cursor on row 1 at the first position.
  SetRows(base(), kM8, 2, 1, options_set::kProfileSaveLoadHidden, {0});
  Call(addr::kProfileSaveLoadMenuDraw, {kM8});
  EXPECT_EQ(prints_, (std::vector<Print>{title, {"T563", kAmberFull, 10, 100, 16, 1, kFormat},
                                         {"T565", kWhiteFull, 10, 124, 16, 1, kFormat}}));
  EXPECT_EQ(holds_, (std::vector<Hold>{{10, 100, 20}}));
  // A hidden row under the cursor gets neither the colour nor the marker.
  Clear();
  SetRows(base(), kM8, 2, 0, options_set::kProfileSaveLoadHidden, {0});
  Call(addr::kProfileSaveLoadMenuDraw, {kM8});
  EXPECT_EQ(prints_, (std::vector<Print>{title, {"T563", kWhiteFull, 10, 100, 16, 1, kFormat},
                                         {"T565", kWhiteFull, 10, 124, 16, 1, kFormat}}));
  EXPECT_TRUE(holds_.empty());
}

// ---- The records view ----
class RecordsViewDrawTest : public OptionsDrawTest {
 protected:
  void SetUp() override {
    OptionsDrawTest::SetUp();
    shown_[kM7 + options_set::kRecordsViewTransition] = 1;
    // 1200 bytes hold nine timed blocks of 80 bytes, indexed 3g + k, followed at 720 by twelve
    // records of 40 bytes: 720 + 480 = 1200. The fill makes a read of a word the test did not
    // write stand out, where a zero could pass for a real value.
    table_ = Alloc(1200);
    for (uint32_t i = 0; i < 1200; i += 4) rex::Store32(base(), table_ + i, 0xEEEEEEEE);
    // The line step spaces the table's entries and the sheet's two head times (300, 330), the
    // column step the smaller times (400, 412, 424).
    rex::StoreF32(base(), addr::kRecordsLineStep, 30.0f);
    rex::StoreF32(base(), addr::kRecordsColumnStep, 12.0f);
    LayString(addr::kRecordsHeadEmpty, "-");
    for (uint32_t a : {addr::kRecordsHeadA1, addr::kRecordsHeadA2, addr::kRecordsHeadA3, addr::kRecordsHeadB1,
                       addr::kRecordsHeadB2, addr::kRecordsHeadB3}) {
      // Each text is made from its own address, so a wrongly chosen head would name itself in the
      // print.
      LayString(a, "h" + std::to_string(a & 0xFF));
    }
    for (uint32_t i = 0; i < 3; ++i) LayString(addr::kRecordsHeading + 16 * i, "H" + std::to_string(i));
    // The x values separate the parts: 300 for selector values, 400 to 600 for the table's
    // columns, 700 and 800 for the sheet's. Heads and times share 700 and 800 and are told apart
    // by their format.
    for (auto [e, x, y] : {std::tuple{1104u, 50.0f, 20.0f}, {1107u, 10.0f, 100.0f}, {1169u, 300.0f, 100.0f},
                           {1232u, 400.0f, 300.0f}, {1233u, 500.0f, 300.0f}, {1234u, 600.0f, 300.0f},
                           {1270u, 700.0f, 400.0f}, {1271u, 800.0f, 400.0f}, {1272u, 700.0f, 380.0f},
                           {1273u, 800.0f, 380.0f}}) {
      elements_[e] = {x, y, 1.0f};
    }
  }
  // Draws the view once with fresh logs. The values are, in order, the group g, the column c and
  // the index k used in the table arithmetic below. A last row of -1 leaves the selector rows out,
  // so that only the title precedes the records.
  void View(int32_t mode, std::array<int32_t, 3> values, int32_t last = 2, int32_t cursor = 0,
            std::vector<int> hidden = {}) {
    rex::Store32(base(), kM7 + options_set::kRecordsViewMode, uint32_t(mode));
    for (uint32_t i = 0; i < 3; ++i) rex::Store32(base(), kM7 + options_set::kRecordsViewValues + 4 * i, uint32_t(values[i]));
    SetRows(base(), kM7, last, cursor, options_set::kRecordsViewHidden, hidden);
    Clear();
    Call(addr::kRecordsViewMenuDraw, {kM7});
  }
  std::vector<Print> PrintsAt(float x) const {
    std::vector<Print> out;
    for (const Print& p : prints_) {
      // Exact comparison works because the element positions are whole numbers that a float holds
      // exactly. The order of drawing is kept.
      if (p.x == x) out.push_back(p);
    }
    return out;
  }
};

TEST_F(RecordsViewDrawTest, SelectorsCloseUpOverHiddenRowsAndFrameTheCursorValue) {
  View(1, {1, 0, 2}, 2, 1);
  ASSERT_GE(prints_.size(), 7u);
  // The title comes first, then each row as its label at 10 and its value at 300. Later prints
  // belong to the records sheet and are not compared here.
  EXPECT_EQ(std::vector<Print>(prints_.begin(), prints_.begin() + 7),
            (std::vector<Print>{{"T553", kRedFull, 50, 20, 16, 1, kFormat},
                                {"T555", kWhiteFull, 10, 100, 16, 1, kFormat},
                                {"T557", kWhiteFull, 300, 100, 16, 2, kFormat},
                                {"T559", kAmberFull, 10, 124, 16, 1, kFormat},
                                {"T560", kAmberFull, 300, 124, 16, 2, kFormat},
                                {"T243", kWhiteFull, 10, 148, 16, 1, kFormat},
                                {"T246", kWhiteFull, 300, 148, 16, 2, kFormat}}));
  EXPECT_EQ(holds_, (std::vector<Hold>{{10, 124, 20}}));
  EXPECT_EQ(arrows_, (std::vector<Hold>{{300, 134, 40}}));  // "T560" measures 40
  EXPECT_EQ(releases_, 0);
  // Mode 0 hides row 1: row 2 takes its place; the cursor on the hidden row frames nothing.
  View(0, {1, 0, 2}, 2, 1, {1});
  // Index 3 follows the title and the first row's two prints, so it is the label of the second row
  // drawn.
  EXPECT_EQ(Texts()[3], "T243");
  EXPECT_EQ(prints_[3].y, 124.0f);
  EXPECT_TRUE(holds_.empty());
  EXPECT_TRUE(arrows_.empty());
  EXPECT_EQ(releases_, 1);
}

TEST_F(RecordsViewDrawTest, TitleClampsTheModeAndTheSheetFollowsItsRecords) {
  // Record index c + 2g (+6 unless mode 1): head value at +0 as "t<index>".
  for (uint32_t i = 0; i < 12; ++i) rex::Store32(base(), table_ + 720 + 40 * i, i);
  struct Case {
    int32_t mode;
    std::string title, head;  // head: the sheet's first time, empty for the timed table
  };
  // The title clamps the mode to 0..2, but the records go by the unclamped mode. Mode -1 therefore
  // has mode 0's title and still draws a sheet. With g 1 and c 1, mode 1 reads record 1 + 2 = 3,
  // and the other sheet modes read 3 + 6 = 9.
  const Case cases[] = {{-1, "T552", "t9"}, {0, "T552", ""}, {1, "T553", "t3"}, {2, "T554", "t9"}, {5, "T554", "t9"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    View(c.mode, {1, 1, 0});
    EXPECT_EQ(Texts()[0], c.title);
    const auto times = PrintsAt(600.0f);
    if (c.head.empty()) {
      ASSERT_EQ(times.size(), 5u);  // the timed table's five times
    } else {
      ASSERT_EQ(times.size(), 2u);
      EXPECT_EQ(times[0].text, c.head);
      EXPECT_EQ(times[1].y, 330.0f);
    }
  }
}

TEST_F(RecordsViewDrawTest, TimedTableShowsFiveEntriesWithTheirIcons) {
  // Bit 0 of an entry's icon word draws sprite 0x4008A at 1231 and bit 1 draws 0x40089 at 1230,
  // lowered by one line step per entry. Entry 2 holds 2, so its sprite lies at 210 + 2 * 30 = 270.
  blocks_[1231] = {40.0f, 200.0f, 0, 1.0f, {1.5f, 2.5f, 3.5f}};
  blocks_[1230] = {60.0f, 210.0f, 0, 1.0f, {0.5f, 0.25f, 0.75f}};
  const uint32_t block = table_ + 80 * (3 * 1 + 2);  // g 1, k 2
  // The 0x7F top bytes check that the other bits are ignored: entry 0 draws no icon, and entry 3
  // draws both.
  const uint32_t icons[5] = {0x7F000000, 1, 2, 0x7F000003, 0};
  for (uint32_t i = 0; i < 5; ++i) {
    // An entry is 16 bytes: number, time, four characters of name, icon word.
    const uint32_t e = block + 16 * i;
    rex::Store32(base(), e, 10 + i);
    rex::Store32(base(), e + 4, 100 + i);
    std::memcpy(rex::HostPtr(base(), e + 8), "ABCD", 4);  // no terminator: value C follows
    rex::Store32(base(), e + 12, icons[i]);
  }
  View(0, {1, 0, 2}, -1);
  EXPECT_EQ(releases_, 1);  // no selector rows: the arrows go, the records stay
  std::vector<Print> want;
  for (uint32_t i = 0; i < 5; ++i) {
    const float y = 300.0f + 30.0f * float(i);
    want.push_back({std::to_string(10 + i), kWhiteFull, 400, y, 16, 0x28, addr::kRecordsNumberFormat});
    want.push_back({"ABCD", kWhiteFull, 500, y, 16, 1, kFormat});
    want.push_back({"t" + std::to_string(100 + i), kWhiteFull, 600, y, 16, 2, kFormat});
  }
  EXPECT_EQ(std::vector<Print>(prints_.begin() + 1, prints_.end()), want);
  const uint32_t flags = 0x400000;
  EXPECT_EQ(sprites_, (std::vector<Sprite>{{0x4008A, 40, 230, {1.5f, 2.5f, 3.5f}, flags, 13, 16},
                                           {0x40089, 60, 270, {0.5f, 0.25f, 0.75f}, flags, 13, 16},
                                           {0x4008A, 40, 290, {1.5f, 2.5f, 3.5f}, flags, 13, 16},
                                           {0x40089, 60, 300, {0.5f, 0.25f, 0.75f}, flags, 13, 16}}));
  // Missing icon elements: queued at the origin plus the entry's step, scale 0.
  blocks_.clear();
  View(0, {1, 0, 2}, -1);
  ASSERT_EQ(sprites_.size(), 4u);
  // The first sprite belongs to entry 1, since entry 0 has no icon bits, hence y 30 and not 0.
  EXPECT_EQ(sprites_[0], (Sprite{0x4008A, 0, 30, {0, 0, 0}, flags, 13, 16}));
}

TEST_F(RecordsViewDrawTest, GroupZeroSheetShowsEmptyHeadsAndSixMissingTimes) {
  // Record 7 holds 1000 to 1009. Its words from 1004 on must not appear, because group 0 prints -1
  // for all six of the smaller times.
  const uint32_t record = table_ + 720 + 40 * (1 + 0 + 6);  // c 1, g 0, mode 2
  for (uint32_t i = 0; i < 10; ++i) rex::Store32(base(), record + 4 * i, 1000 + i);
  View(2, {0, 1, 2}, -1);
  EXPECT_EQ(PrintsAt(500.0f), (std::vector<Print>{{"H0|H1|H2", kWhiteFull, 500, 300, 16, 1,
                                                   addr::kRecordsThreeTextFormat}}));
  const Print head{"-|-|-", kWhiteFull, 700, 380, 16, 0x28, addr::kRecordsThreeTextFormat};
  EXPECT_EQ(PrintsAt(700.0f)[0], head);
  EXPECT_EQ(PrintsAt(800.0f)[0].text, "-|-|-");
  const auto head_times = PrintsAt(600.0f);
  ASSERT_EQ(head_times.size(), 2u);
  EXPECT_EQ(head_times[0].text, "t1000");
  EXPECT_EQ(head_times[1].text, "t1003");  // parameter 2 at +12
  std::vector<std::string> columns;
  std::vector<float> ys;
  for (float x : {700.0f, 800.0f}) {
    // Gathers the left column from top to bottom, then the right one. The format test drops the
    // heads, which share these x values.
    for (const Print& p : PrintsAt(x)) {
      if (p.format == kFormat) columns.push_back(p.text), ys.push_back(p.y);
    }
  }
  EXPECT_EQ(columns, std::vector<std::string>(6, "t-1"));
  EXPECT_EQ(ys, (std::vector<float>{400, 412, 424, 400, 412, 424}));
  // Group 2 shows the record's six further times.
  View(2, {2, 1, 2}, -1);
  const uint32_t r2 = table_ + 720 + 40 * (1 + 4 + 6);
  for (uint32_t i = 0; i < 10; ++i) rex::Store32(base(), r2 + 4 * i, 2000 + i);
  View(2, {2, 1, 2}, -1);
  std::vector<std::string> times;
  for (float x : {700.0f, 800.0f}) {
    for (const Print& p : PrintsAt(x)) {
      if (p.format == kFormat) times.push_back(p.text);
    }
  }
  // The six times alternate between the columns: words 4, 6 and 8 go left, words 5, 7 and 9 go
  // right.
  EXPECT_EQ(times, (std::vector<std::string>{"t2004", "t2006", "t2008", "t2005", "t2007", "t2009"}));
}

TEST_F(RecordsViewDrawTest, SelectorsOutsideTheTablesDrawNoRecords) {
  struct Case {
    int32_t mode;
    std::array<int32_t, 3> values;
  };
  // Each case puts one selector out of range: g and k run 0 to 2, c runs 0 to 1. The range has to
  // be checked per selector, since the combined index may still hit the table: c 2 with g 0 gives
  // record 2, which belongs to group 1.
  for (const Case& c : {Case{0, {3, 0, 0}}, {0, {0, 0, 3}}, {0, {-1, 0, 0}}, {1, {0, 2, 0}}, {2, {3, 0, 0}},
                        {1, {0, 0, -1}}}) {
    SCOPED_TRACE(::testing::Message() << c.mode << " " << c.values[0] << c.values[1] << c.values[2]);
    View(c.mode, c.values, -1);
    // Both the timed table and the sheet print times at 600, so an empty column means neither was
    // drawn.
    EXPECT_TRUE(PrintsAt(600.0f).empty());
    EXPECT_TRUE(sprites_.empty());
  }
}

// ---- The page screens ----
class PagesDrawTest : public OptionsDrawTest {
 protected:
  void SetUp() override {
    OptionsDrawTest::SetUp();
    shown_[kM2 + option_pages::kTransition] = 1;
    elements_[1104] = {50.0f, 20.0f, 1.0f};
    // The heading's colour and opacity are unlike the others', so the print shows whether they
    // come from its element: 0x123456 at 0.5 becomes 0x1234567F.
    blocks_[1453] = {640.0f, 60.0f, 0x123456, 0.5f};
    uint32_t e = 1449;
    // Fills 1449 to 1452, the places of the four captions, and ends just before the heading's
    // 1453.
    for (float y : {100.0f, 200.0f, 300.0f, 400.0f}) blocks_[e++] = {80.0f, y, 0xFFFFFF, 1.0f};
    // Each description box is given by two elements, its upper left and lower right corners: 400
    // wide and 80 high here.
    for (uint32_t j = 0; j < 4; ++j) {
      blocks_[1454 + 2 * j] = {200.0f, 100.0f * float(j + 1), 0xFFFFFF, 1.0f};
      blocks_[1455 + 2 * j] = {600.0f, 100.0f * float(j + 1) + 80.0f, 0xFFFFFF, 1.0f};
    }
  }
  void Page(int32_t page) {
    rex::Store32(base(), kM2 + option_pages::kPage, uint32_t(page));
    Clear();
    Call(addr::kOptionsPagesMenuDraw, {kM2});
  }
};

TEST_F(PagesDrawTest, EachPageDrawsItsEntriesAndLaterPagesDrawTheLast) {
  Page(0);
  // The captions of a page are drawn before its descriptions, so the text numbers jump: 570, 572,
  // 574, then 571, 573, 575.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"T422", "T569", "T570", "T572", "T574", "T571", "T573", "T575"}));
  Page(1);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"T422", "T576", "T578", "T580", "T582", "T577", "T579", "T581",
                                               "T583"}));
  Page(2);
  const auto two = Texts();
  EXPECT_EQ(two.size(), 10u);
  Page(3);
  EXPECT_EQ(Texts(), two);
  // The heading: centred at its element in its colour; the marker beside it, without a bar.
  EXPECT_EQ(prints_[1], (Print{"T584", 0x1234567F, 640, 60, 16, 0x28, kFormat}));
  // The marker starts at the heading's left edge: the text is 40 wide and centred on 640, which
  // gives 620.
  EXPECT_EQ(holds_, (std::vector<Hold>{{640 - 40 * 0.5f, 60, 0}}));
  EXPECT_EQ(prints_[2], (Print{"T585", kWhiteFull, 80, 100, 16, 1, kFormat}));
  EXPECT_EQ(prints_.back().flags, 0x800u);
  // Not holding: nothing.
  shown_.clear();
  Page(0);
  EXPECT_TRUE(prints_.empty());
}

TEST_F(PagesDrawTest, MissingElementsKeepThePreviousOneAndAMissingHeadingDrawsAtTheOriginUnseen) {
  // 1450 places the second caption, which then falls back to the first one's point, 80 and 100.
  blocks_.erase(1450);
  Page(2);
  EXPECT_EQ(prints_[3].text, "T587");
  EXPECT_EQ(std::pair(prints_[3].x, prints_[3].y), std::pair(80.0f, 100.0f));
  blocks_.erase(1453);
  Page(2);
  EXPECT_EQ(prints_[1], (Print{"T584", 0x00000000, 0, 0, 16, 0x28, kFormat}));
}

TEST_F(PagesDrawTest, DescriptionBoxAgainstNumpyFloat32) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not available";
  rex::StoreF32(base(), addr::kOptionsCentreFactor, 0.55f);
  // None of these fractions is exact in float32, so the result depends on rounding after each
  // operation, in the order the Python lines use.
  blocks_[1454] = {100.3f, 50.7f, 0xFFFFFF, 1.0f};
  blocks_[1455] = {300.1f, 90.9f, 0xFFFFFF, 1.0f};
  // The box is about 40.2 high, so y comes to about 50.7 + 22.11 - 33.75 = 39.06, above the corner
  // at 50.7.
  text_height_ = 61.37f;  // taller than its box: the box starts above its corner
  Page(0);
  ASSERT_EQ(boxes_.size(), 3u);
  const auto want = support::testing::RunPython(R"PY(
import numpy as np, sys
ax, ay, bx, by, k, th = (np.float32(v) for v in sys.stdin.read().split())
h = np.float32(by - ay)
y = np.float32(np.float32(ay + np.float32(h * k)) - np.float32(th * k))
print(*(repr(float(v)) for v in (ax, y, np.float32(bx - ax), h)))
)PY",
                                                "100.3 50.7 300.1 90.9 0.55 61.37");
  ASSERT_TRUE(want.ok);
  std::istringstream in(want.out);
  for (uint32_t i = 0; i < 4; ++i) {
    double w = 0;
    in >> w;
    // Exact equality is meant: Python prints each value so that it reads back to the same number.
    EXPECT_EQ(boxes_[0][i], float(w)) << i;
  }
  EXPECT_LT(boxes_[0][1], 50.7f);
  EXPECT_EQ(measures_.back(), boxes_.back()[2]);  // wrapped to the box width
}

TEST_F(OptionsDrawTest, AssetPagesDrawThreeLinesOnTheirLastPageOnly) {
  const uint32_t layout = addr::kAssetPageTextLayout;
  for (auto [page, shown, lines] : {std::tuple{2, 1u, 3u}, {1, 1u, 0u}, {2, 0u, 0u}}) {
    Clear();
    rex::Store32(base(), kM9 + option_pages::kPage, uint32_t(page));
    shown_[kM9 + option_pages::kTransition] = shown;
    Call(addr::kOptionsAssetPagesMenuDraw, {kM9});
    ASSERT_EQ(prints_.size(), lines) << page << shown;
  }
  // Expected positions come from the layout in guest memory: x at +8 is shared by the lines, and
  // their y values lie at +12, +20 and +28.
  const float x = rex::LoadF32(base(), layout + 8);
  Clear();
  // The loop's last case turned the transition off but left the page at 2, so only this has to be
  // restored.
  shown_[kM9 + option_pages::kTransition] = 1;
  Call(addr::kOptionsAssetPagesMenuDraw, {kM9});
  ASSERT_EQ(prints_.size(), 3u);
  const uint32_t formats[3] = {addr::kOptionsTwoTextFormat, addr::kOptionsTwoTextFormat, kFormat};
  const char* texts[3] = {"T601", "T598", "T599"};
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(prints_[i].text, texts[i]);
    EXPECT_EQ(prints_[i].format, formats[i]);
    EXPECT_EQ(prints_[i].layer, 27u);
    EXPECT_EQ(prints_[i].x, x);
    EXPECT_EQ(prints_[i].y, rex::LoadF32(base(), layout + 12 + 8 * i));
  }
}

// ---- Alpha ----
TEST_F(OptionsDrawTest, AlphaMatchesNumpyFloat32WithTheDimFactor) {
  if (!rex::testing::HasNumpy()) GTEST_SKIP() << "python3 with numpy is not available";
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // The conversion truncates and keeps the low byte without clamping. Opacity 2 gives 509.4, so
  // 509 and then 253; -1 gives -254 and then 2; 0.0039 gives 0.99 and then 0.
  const std::vector<float> opacities = {0.5f, 1.0f / 3.0f, 0.999f, 1e30f, -1.0f, 2.0f, nan, inf, -inf, 1e-40f,
                                        -0.0f, 0.0039f, 70.3f};
  const float scale = 254.7f, dim = 0.47f;
  rex::StoreF32(base(), assets::addr::kColourFactor, scale);
  rex::StoreF32(base(), addr::kOptionsDimFactor, dim);
  shown_[kSet + options_set::kTransition] = 1;
  shown_[kM6 + options_set::kRecordsTransition] = 1;
  // Values go over as hex bit patterns, so that NaN, the infinities, the denormal and negative
  // zero arrive unchanged. The hex setting sticks to the stream and covers the opacities written
  // in the loop too.
  std::ostringstream in;
  in << std::hex << std::bit_cast<uint32_t>(scale) << " " << std::bit_cast<uint32_t>(dim) << "\n";
  std::vector<uint32_t> plain, dimmed;
  for (float o : opacities) {
    in << std::bit_cast<uint32_t>(o) << "\n";
    Clear();
    elements_[1165] = {0.0f, 0.0f, o};
    Call(addr::kOptionsMenuSetDraw, {kSet});
    ASSERT_EQ(prints_.size(), 1u);
    plain.push_back(prints_[0].colour & 0xFF);
    Clear();
    elements_[1107] = {0.0f, 0.0f, o};
    SetRows(base(), kM6, 0, 0, options_set::kRecordsDisabled, {0});
    Call(addr::kRecordsMenuDraw, {kM6});
    // The title is print 0 and the flagged row is print 1, the one whose alpha takes the dim
    // factor.
    ASSERT_EQ(prints_.size(), 2u);
    dimmed.push_back(prints_[1].colour & 0xFF);
  }
  // The byte function follows PowerPC's truncating conversion to a 64-bit integer: too large a
  // value saturates to 2^63 - 1, low byte 0xFF, while NaN and negative infinity give -2^63, low
  // byte 0. The dimmed product is rounded after the dim factor and again after the scale.
  const auto out = support::testing::RunPython(R"PY(
import numpy as np, sys
lines = sys.stdin.read().split("\n")
f = lambda h: np.frombuffer(bytes.fromhex("%08x" % int(h, 16)), dtype=">f4")[0].astype(np.float32)
scale, dim = (f(v) for v in lines[0].split())
def byte(p):
    if np.isnan(p) or p <= -2.0**63: v = -2**63
    elif p >= 2.0**63: v = 2**63 - 1
    else: v = int(p)
    return v & 0xFF
with np.errstate(all="ignore"):
    for h in lines[1:]:
        if not h: continue
        o = f(h)
        print(byte(np.float32(o * scale)), byte(np.float32(np.float32(o * dim) * scale)))
)PY",
                                               in.str());
  ASSERT_TRUE(out.ok);
  std::istringstream got(out.out);
  for (size_t i = 0; i < opacities.size(); ++i) {
    uint32_t a = 0, b = 0;
    // One output line per opacity, in the order sent, plain before dimmed.
    got >> a >> b;
    EXPECT_EQ(plain[i], a) << opacities[i];
    EXPECT_EQ(dimmed[i], b) << opacities[i];
  }
}

}  // namespace
}  // namespace game::hud
