// The ranking menu's draw recorded through fakes of the text layer, the layout elements and the
// draw queue: a page of ten rows on a time board and on a number board, the cursor beyond the rows,
// the fixed-board view, board 6, the status texts, a stale first position, names of 16 bytes without
// terminator or with '%', and the loading notice centred in its box against numpy's float32.
#include <cmath>
#include <cstring>

#include "game/assets/addresses.h"
#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/hud/draw_desc_layout.h"
#include "guest/containers.h"
#include "online_ranking_test.h"

namespace game::hud {
namespace {

using namespace ranking_testing;

// One print as it stood when the text layer was called, copied out of the guest's text record. The
// format field holds "plain" or "rank" for the two formats the recorder knows and the hex address
// for another one.
struct Print {
  std::string format, arg;  // the format's address as text for the known ones, the argument's text
  uint32_t flags = 0, colour = 0, layer = 0, font = 0;
  float x = 0, y = 0;
};
// The fields of one sprite descriptor, read while the queue call is running; the order of these
// entries in sprites_ is the order of queueing.
struct Sprite {
  uint32_t key = 0, flags = 0;
  float x = 0, y = 0, scale = 0;
};

constexpr float kK = 0.55f, kStep = 20.5f, kBarHeight = 7.25f, kInset = 3.5f, kGap = 2.0f;

// Runs the draw with its callees replaced: the answers come from members that a test may change up
// to the call, and the prints, bars and sprites land in vectors in call order. Arrow placements go
// to the shared log instead.
class RankingDrawTest : public RankingTest {
 protected:
  void SetUp() override {
    RankingTest::SetUp();
    texts_ = Alloc(0x4000);
    // Text id n becomes the string "tn" in a slot of 16 bytes, so a print's argument tells which
    // id was asked for. The 0x4000 bytes hold ids up to 1023; text 712, the highest one expected
    // below, sits at offset 11392.
    Answer(text_draw::addr::kTextGet, [this](PPCContext& c) {
      const uint32_t id = uint32_t(c.r3), at = texts_ + 16 * id;
      LayString(at, "t" + std::to_string(id));
      c.r3 = at;
    });
    LayString(addr::kRankingGlyphLeft, "<");
    LayString(addr::kRankingGlyphRight, ">");
    LayString(addr::kRankingMarkerSet, "*");
    LayString(addr::kRankingMarkerClear, "-");
    // The draw reads these tuning values from guest memory, so they are laid before it runs. Each
    // has a value of its own, which lets a wrong one show up in a coordinate.
    rex::StoreF32(base(), shell::addr::kCursorFactor, kK);
    rex::StoreF32(base(), assets::addr::kFloatOne, 1.0f);
    rex::StoreF32(base(), assets::addr::kColourFactor, 255.0f);
    rex::StoreF32(base(), addr::kRankingRowStep, kStep);
    rex::StoreF32(base(), addr::kRankingRankFontWidth, kBarHeight);
    rex::StoreF32(base(), addr::kRankingHighlightInset, kInset);
    rex::StoreF32(base(), addr::kRankingGlyphGap, kGap);
    rex::StoreF32(base(), addr::kRankingStatusOffset, 4.0f);
    // The text set-up calls are faked with no answer given. What the tests compare is the text
    // record itself, read back at the moment of printing.
    for (uint32_t a : {gfx::kTextDrawRecordInit, gfx::kFontRefInit, gfx::kFontRefBind, gfx::kFontRefSelectVariant,
                       gfx::kFontRefSetSizeLocalized, gfx::kFontRefSetSize, assets::addr::kIdObjectDescInit3D,
}) {
      FakeAt(a);
    }
    // Visibility is looked up by the transition's offset from kMenu, so shown_ holds field offsets
    // and not guest addresses.
    Answer(sh::kUiTransitionIsShown, [this](PPCContext& c) { c.r3 = shown_.count(uint32_t(c.r3) - kMenu) ? 1 : 0; });
    // Takes the element's key in r5 and writes its x, y and third value to the address in r4. The
    // map is read at call time, so a test can move an element after SetUp; a key without an entry
    // writes nothing.
    Answer(sh::kUiTransitionRefresh, [this](PPCContext& c) {
      const auto it = elements_.find(uint32_t(c.r5));
      if (it == elements_.end()) return;
      const float v[3] = {std::get<0>(it->second), std::get<1>(it->second), std::get<2>(it->second)};
      for (uint32_t i = 0; i < 3; ++i) rex::StoreF32(base(), uint32_t(c.r4) + 4 * i, v[i]);
      c.r3 = 1;
    });
    // Shared by both print entry points, which pass their arguments in different registers. The
    // fields are copied at once because a later print may reuse the same record with other values.
    auto print = [this](PPCContext& c, uint32_t flags, uint32_t format, uint64_t arg) {
      const uint32_t record = uint32_t(c.r3);
      Print p;
      p.flags = flags;
      p.format = format == top_level::addr::kOneTextFormat ? "plain" : format == addr::kRankFormat ? "rank" : Hex(format);
      // The rank format takes its argument as a number, the others as the address of a string, of
      // which at most 64 bytes are read.
      p.arg = p.format == "rank" ? std::to_string(uint32_t(arg)) : rex::LoadString(base(), uint32_t(arg), 64);
      p.colour = rex::Load32(base(), record + graphics::text_record::kTextColour);
      p.layer = rex::Load32(base(), record + graphics::text_record::kLayer);
      p.font = rex::Load32(base(), record + graphics::text_record::kFontRef);
      p.x = rex::LoadF32(base(), record + graphics::text_record::kPenX);
      p.y = rex::LoadF32(base(), record + graphics::text_record::kPenY);
      prints_.push_back(p);
    };
    Answer(gfx::kTextPrintfFlags, [print](PPCContext& c) { print(c, uint32_t(c.r4), uint32_t(c.r5), c.r6); });
    // This entry point has no flags argument, so format and argument sit one register earlier; its
    // prints are recorded with flags 1.
    Answer(gfx::kTextPrintfDefault, [print](PPCContext& c) { print(c, 1, uint32_t(c.r4), c.r5); });
    // Keeps the three float arguments, which the tests read as the left edge, the top and the
    // height of a bar.
    Answer(sh::kUiTransitionHoldStep, [this](PPCContext& c) {
      holds_.push_back({float(c.f1), float(c.f2), float(c.f3)});
    });
    Note("place", sh::kSpriteTrioPlace, [](PPCContext& c) {
      return Where(uint32_t(c.r3)) + "," + std::to_string(uint32_t(c.r4)) + "," + std::to_string(uint32_t(c.r5));
    });
    Note("points", sh::kSpriteTrioPointsPlace, [](PPCContext& c) { return Where(uint32_t(c.r3)) + "," + std::to_string(uint32_t(c.r4)); });
    // The checks on r4 and r6 sit in the fake, so they hold for every sprite queued in whichever
    // test is running.
    Answer(text_draw::addr::kDrawQueueAddDesc, [this](PPCContext& c) {
      const uint32_t d = uint32_t(c.r3);
      EXPECT_EQ(uint32_t(c.r4), 16u);
      EXPECT_EQ(uint32_t(c.r6), 0xFFFFFFFFu);
      sprites_.push_back({rex::Load32(base(), d + sprite_desc::kKey), rex::Load32(base(), d + sprite_desc::kFlags),
                          rex::LoadF32(base(), d + sprite_desc::kX), rex::LoadF32(base(), d + sprite_desc::kY),
                          rex::LoadF32(base(), d + sprite_desc::kScale)});
    });
    // The letter tells which formatter the draw chose and the digits which value it passed: 640
    // comes back as "T640" on a time board and "N640" on a number board. The string is constructed
    // in the caller's storage before it is assigned.
    for (auto [at, letter] : {std::pair{addr::kTimeDigitString, "T"}, std::pair{addr::kNumberDigitString, "N"}}) {
      const std::string l = letter;
      Answer(at, [this, l](PPCContext& c) {
        guest::GuestString s(c, base(), uint32_t(c.r3));
        s.Construct();
        s.Assign(l + std::to_string(uint32_t(c.r4)));
      });
    }
    Answer(sv::kActiveUserOnlineReady, [this](PPCContext& c) { c.r3 = online_; });
    Answer(sv::kActiveUserIndex, [this](PPCContext& c) { c.r3 = uint32_t(user_); });
    // Only user 0 can get a 1 here; another index, such as the default -1, gets 0 even with
    // signin_one_ set.
    Answer(sv::kUserSigninFlagsIsOne, [this](PPCContext& c) { c.r3 = uint32_t(c.r3) == 0 && signin_one_; });
    // The layout: every element at its own place.
    const uint32_t keys[] = {1165, 1280, 1285, 1287, 1286, 1113, 1641, 1282, 1374, 1289,
                             1283, 1284, 1277, 1279, 1278, 1264, 1263, 1427, 1428};
    // The positions are x = 10, 20, 30 and so on with y = 2x + 1, so 1165 is at (10, 21) and 1280
    // at (20, 41). As no two share an x, a print can be traced to its element by x alone. The
    // third value, 0.5, ends up as the text's opacity.
    float x = 10.0f;
    for (uint32_t k : keys) {
      elements_[k] = {x, 2.0f * x + 1.0f, 0.5f};
      x += 10.0f;
    }
    shown_ = {online_ranking::kTitle, online_ranking::kPanel};
  }

  // Puts the menu in the state of a finished request: list active, results valid, nothing running.
  // It overwrites those three flags each time, so a test that wants another value must store it
  // after this call.
  void Menu(int32_t entry, int32_t board, int32_t view, int32_t first, int32_t cursor) {
    SetWord(addr::kOnlineRankingEntryMode, 0, entry);
    SetWord(kMenu, online_ranking::kBoard, board);
    SetWord(kMenu, online_ranking::kLastBoard, 6);
    SetWord(kMenu, shell::ui_menu::kCursorB, view);
    SetWord(kMenu, online_ranking::kFirst, first);
    SetWord(kMenu, shell::ui_menu::kCursorA, cursor);
    rex::Store8(base(), kMenu + online_ranking::kListActive, 1);
    rex::Store8(base(), kMenu + online_ranking::kResultsValid, 1);
    rex::Store8(base(), kMenu + online_ranking::kRequesting, 0);
  }
  // Empties the recordings and the log first, so what a test sees afterwards comes from one draw.
  void Draw() {
    prints_.clear(), holds_.clear(), sprites_.clear();
    Take();
    Call(addr::kOnlineRankingMenuDraw, {kMenu});
  }
  // The lookup uses operator[], which would add a place at zero for a key outside the layout, and
  // the refresh fake would then report it as found. Ask only for keys laid out in SetUp.
  float X(uint32_t e) { return std::get<0>(elements_[e]); }
  float Y(uint32_t e) { return std::get<1>(elements_[e]); }
  // Matches x exactly and keeps the order of printing, so in a column of the list, index r is row
  // r.
  std::vector<Print> At(float x) {
    std::vector<Print> out;
    for (const Print& p : prints_) {
      if (p.x == x) out.push_back(p);
    }
    return out;
  }
  std::vector<std::string> Args(float x) {
    std::vector<std::string> out;
    for (const Print& p : At(x)) out.push_back(p.arg);
    return out;
  }
  bool Printed(const std::string& arg) {
    return std::any_of(prints_.begin(), prints_.end(), [&](const Print& p) { return p.arg == arg; });
  }

  uint32_t texts_ = 0, online_ = 0, signin_one_ = 0;
  int32_t user_ = -1;
  std::map<uint32_t, std::tuple<float, float, float>> elements_;
  std::set<uint32_t> shown_;
  std::vector<Print> prints_;
  std::vector<std::array<float, 3>> holds_;
  std::vector<Sprite> sprites_;
};

// Ten ranks whose fields vary at different rhythms, so that each icon and marker has rows with it
// and rows without it.
std::vector<Row> TenRows() {
  std::vector<Row> rows = Ranks(1, 10);
  for (uint32_t i = 0; i < 10; ++i) {
    rows[i].rating = int64_t(0x100000000ll * 3 + 640 * (i + 1));  // only the low 32 bits are shown
    rows[i].flags = i;                                             // bits 0-2 cycle through the markers and icons
    rows[i].data = i % 3 == 0 ? 5 : 0;
    // Selects between the two data icons: of the rows with data, 0 and 6 get key 0x260454, 3 and 9
    // get 0x260529.
    rows[i].second = i % 2;
  }
  return rows;
}

// 250 results in total but ten held, so the printed total "N250" can only come from the total. The
// page starts at rank 1 with the cursor on row 3.
TEST_F(RankingDrawTest, APageOfTenRowsOnATimeBoard) {
  SetResults(250, 10, -1, TenRows());
  Menu(0, 0, 2, 1, 3);
  Draw();
  // Title, board and view names, glyphs, total.
  EXPECT_EQ(prints_[0].arg, "t212");
  // The low byte is the opacity: the element's 0.5 times 255 is 127.5, cut to 127 or 0x7F.
  EXPECT_EQ(prints_[0].colour, 0xFFFFB97Fu);
  EXPECT_EQ(prints_[0].layer, 15u);
  EXPECT_EQ(prints_[0].flags, 8u);
  EXPECT_EQ(Args(X(1280)), (std::vector<std::string>{"t405", "t413"}));
  // The glyphs stand on both sides of the board name: w is 50 - 30 = 20, so the reach is 20 * 0.55
  // + 2 = 13 and they land at x = 7 and x = 33.
  const float w = X(1286) - X(1285), reach = w * kK + kGap;
  ASSERT_EQ(At(X(1280) - reach).size(), 1u);
  EXPECT_EQ(At(X(1280) - reach)[0].arg, "<");
  // Dimming multiplies by kK as well: 0.5 * 0.55 * 255 is cut to 70, against 127 for the right
  // glyph, which has a next board to lead to.
  EXPECT_EQ(At(X(1280) - reach)[0].colour & 0xFF, uint32_t(0.5f * kK * 255.0f));  // board 0: dimmed left
  EXPECT_EQ(At(X(1280) + reach)[0].colour & 0xFF, uint32_t(0.5f * 255.0f));
  EXPECT_EQ(Args(X(1374)), (std::vector<std::string>{"t414"}));
  EXPECT_EQ(Args(X(1289)), (std::vector<std::string>{"N250"}));
  EXPECT_EQ(Take(), (Log{"place(+720,2,14)", "place(+760,2,14)", "points(+800,14)"}));
  // Ten names, ranks, markers and times, the cursor row in amber, one selection bar on it.
  const std::vector<Print> names = At(X(1282));
  ASSERT_EQ(names.size(), 10u);
  for (uint32_t r = 0; r < 10; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(names[r].arg, "P" + std::to_string(r + 1));
    EXPECT_EQ(names[r].y, Y(1282) + float(r) * kStep);
    // Shifting the opacity out leaves the colour alone: 0xFFC600 is amber on the cursor's row,
    // white elsewhere.
    EXPECT_EQ(names[r].colour >> 8, r == 3 ? 0xFFC600u : 0xFFFFFFu);
    EXPECT_EQ(At(X(1641))[r].arg, std::to_string(r + 1));
    EXPECT_EQ(At(X(1641))[r].flags, 0x28u);
    EXPECT_EQ(At(X(1283))[r].arg, r & 1 ? "*" : "-");
    EXPECT_EQ(At(X(1284))[r].arg, "T" + std::to_string(640 * (r + 1)));
    EXPECT_EQ(At(X(1284))[r].flags, 2u);
  }
  ASSERT_EQ(holds_.size(), 1u);
  // With the layout above this is x = 70 - 3.5 = 66.5 and y = 121 + 3 * 20.5 = 182.5.
  EXPECT_EQ(holds_[0], (std::array<float, 3>{X(1641) - kInset, Y(1113) + 3 * kStep, kBarHeight}));
  // Flag bit 1: icon 0x4008A (rows 2, 3, 6, 7), bit 2: 0x40089 (rows 4-7), data: rows 0, 3, 6, 9.
  std::vector<std::string> got;
  // Turns each sprite back into key and row: the distance from its own element's y divided by the
  // row step. The "k" marks a sprite scaled by kK, which holds for the flag icons and not for the
  // data icons.
  for (const Sprite& s : sprites_) {
    EXPECT_EQ(s.flags, 0x400000u);
    got.push_back(Hex(s.key) + "@" + std::to_string(int((s.y - Y(s.key == 0x4008A ? 1279 : s.key == 0x40089 ? 1278 : 1277)) / kStep)) +
                  (s.scale == kK ? "k" : ""));
  }
  // Row 6 shows the order within a row: flags 6 set bits 1 and 2 and data is 5, so both flag icons
  // come first and the data icon last. Row 8 has flags 8, with bits 0 to 2 clear, and no data, so
  // it draws nothing.
  EXPECT_EQ(got, (std::vector<std::string>{"260454@0", "4008a@2k", "4008a@3k", "260529@3", "40089@4k", "40089@5k",
                                           "4008a@6k", "40089@6k", "260454@6", "4008a@7k", "40089@7k", "260529@9"}));
}

TEST_F(RankingDrawTest, NumberBoardsBoardSixAndTheFixedBoardView) {
  SetResults(10, 10, -1, TenRows());
  struct Case {
    int32_t entry, board;
    const char* name;
    bool glyphs;
  };
  // The board name is text 409 for board 4, in step with 405 for board 0, while board 6 takes text
  // 404. Entry 2 is the view with a fixed board, so it has no glyphs for changing it.
  for (const Case& c : {Case{0, 4, "t409", true}, Case{1, 6, "t404", true}, Case{2, 6, "t404", false}}) {
    SCOPED_TRACE(c.board);
    Menu(c.entry, c.board, 0, 0, 0);
    Draw();
    EXPECT_EQ(Args(X(1280))[0], c.name);
    EXPECT_EQ(At(X(1282)).size(), 10u);
    EXPECT_TRUE(At(X(1283)).empty());  // no markers
    std::vector<std::string> scores;
    for (uint32_t r = 1; r <= 10; ++r) scores.push_back("N" + std::to_string(640 * r));
    EXPECT_EQ(Args(X(1284)), scores);
    // No flag icons on number boards; the data icons (rows 0, 3, 6, 9) only in full access.
    EXPECT_EQ(sprites_.size(), c.entry == 0 ? 4u : 0u);
    for (const Sprite& s : sprites_) EXPECT_TRUE(s.key == 0x260454 || s.key == 0x260529);
    EXPECT_EQ(Printed("<"), c.glyphs);
    // Without a board to change, the trio at +720 is left out; the other two are placed in either
    // case.
    const Log places = c.glyphs ? Log{"place(+720,2,14)", "place(+760,2,14)", "points(+800,14)"}
                                : Log{"place(+760,2,14)", "points(+800,14)"};
    EXPECT_EQ(Take(), places);
  }
}

TEST_F(RankingDrawTest, CursorBeyondTheRowsAndAStaleFirstPosition) {
  SetResults(4, 4, -1, Ranks(1, 4));
  Menu(0, 0, 2, 1, 7);
  Draw();
  EXPECT_EQ(At(X(1282)).size(), 4u);
  ASSERT_EQ(holds_.size(), 1u);
  // The bar follows the cursor and not the rows: 121 + 7 * 20.5 = 264.5, although the list ends at
  // row 3.
  EXPECT_EQ(holds_[0][1], Y(1113) + 7 * kStep);
  // View 2 at rank 41 with a buffer of ranks 1-4: the total, no rows, no bar.
  Menu(0, 0, 2, 41, 0);
  Draw();
  EXPECT_EQ(Args(X(1289)), (std::vector<std::string>{"N4"}));
  EXPECT_TRUE(At(X(1282)).empty());
  EXPECT_TRUE(holds_.empty());
}

TEST_F(RankingDrawTest, NamesOfSixteenBytesAndPercentSignsPrintAsTheyStand) {
  std::vector<Row> rows = Ranks(1, 2);
  rows[0].name = "ABCDEFGHIJKLMNOP";  // 16 bytes, no terminator: the rating follows at once
  // Each byte of this rating is the letter Z, so a read that ran past the sixteenth byte would
  // show as Zs after the P.
  rows[0].rating = 0x5A5A5A5A5A5A5A5All;
  rows[1].name = "%s%n%d 100%";
  SetResults(2, 2, -1, rows);
  Menu(0, 0, 2, 1, 0);
  Draw();
  const std::vector<Print> names = At(X(1282));
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].arg, "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(names[0].format, "plain");
  EXPECT_EQ(names[1].arg, "%s%n%d 100%");
  // "plain" proves that the name went in as the argument of the one-text format; a name used as
  // the format itself would be recorded by its address, and its percent signs would be
  // interpreted.
  EXPECT_EQ(names[1].format, "plain");
}

TEST_F(RankingDrawTest, StatusTexts) {
  struct Case {
    bool active, valid, buffer;
    uint32_t online, signin_one;
    int32_t user;
    const char* text;
  };
  // In order: active without valid results gives 693 when the user is online and 694 when only the
  // sign-in flag answers one; no buffer, or neither of the two, gives 707; an inactive list gives
  // 705 whatever the rest says.
  const Case cases[] = {{true, false, true, 1, 0, 0, "t693"},  {true, false, true, 0, 1, 0, "t694"},
                        {true, true, false, 0, 1, -1, "t707"}, {true, false, true, 0, 0, 0, "t707"},
                        {false, true, true, 1, 1, 0, "t705"}};
  SetResults(4, 4, -1, Ranks(1, 4));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Comes before the case's own flags because it sets them all to a shown list.
    Menu(0, 0, 2, 1, 0);
    rex::Store8(base(), kMenu + online_ranking::kListActive, c.active);
    rex::Store8(base(), kMenu + online_ranking::kResultsValid, c.valid);
    have_results_ = c.buffer;
    online_ = c.online, signin_one_ = c.signin_one, user_ = c.user;
    Draw();
    EXPECT_EQ(Args(X(1641) - kInset), (std::vector<std::string>{c.text}));
    EXPECT_EQ(At(X(1641) - kInset)[0].y, Y(1282));
    ASSERT_EQ(holds_.size(), 1u);
    // A status text still gets a bar, but with height 0 and shifted down by the status offset: y =
    // 121 + 4 = 125.
    EXPECT_EQ(holds_[0], (std::array<float, 3>{X(1641) - kInset, Y(1113) + 4.0f, 0.0f}));
    EXPECT_TRUE(At(X(1374)).empty());
  }
  // A request running: no list part at all, the arrows still placed.
  Menu(0, 0, 2, 1, 0);
  rex::Store8(base(), kMenu + online_ranking::kRequesting, 1);
  Draw();
  EXPECT_TRUE(holds_.empty());
  EXPECT_EQ(Args(X(1641) - kInset).size(), 0u);
  EXPECT_EQ(Take(), (Log{"place(+720,2,14)", "place(+760,2,14)", "points(+800,14)"}));
}

TEST_F(RankingDrawTest, LoadingNoticeIsCentredInItsBox) {
  // Values with no exact binary form, so that a different order of float operations could change
  // the last bit of the result.
  elements_[1427] = {100.3f, 50.7f, 0.8f};
  elements_[1428] = {300.1f, 90.9f, 0.0f};
  const float text_height = 13.37f;
  float wrap = -1.0f;
  // Reports a fixed text size and keeps the wrap width it was given. The 42 is a width that must
  // not reach the box; only the height takes part in the centring.
  Answer(gfx::kTextMeasure, [&](PPCContext& c) {
    wrap = float(c.f1);
    rex::StoreF32(base(), uint32_t(c.r3), 42.0f);
    rex::StoreF32(base(), uint32_t(c.r3) + 4, text_height);
  });
  std::array<float, 4> box{};
  Answer(gfx::kTextRecordSetPosition, [&](PPCContext& c) {
    EXPECT_EQ(uint32_t(c.r5), 13u);
    for (uint32_t i = 0; i < 4; ++i) box[i] = rex::LoadF32(base(), uint32_t(c.r4) + 4 * i);
  });
  shown_ = {online_ranking::kNotice};
  Menu(0, 0, 2, 1, 0);
  Draw();
  // Each step is rounded to float32, as single-precision code would do it. The height is 40.2, so
  // y is 50.7 + 40.2 * 0.55 - 13.37 * 0.55, about 65.46. The input string repeats the elements, kK
  // and text_height, so change them together.
  const auto want = support::testing::RunPython(R"PY(
import numpy as np, sys
ax, ay, bx, by, k, th = (np.float32(v) for v in sys.stdin.read().split())
h = np.float32(by - ay)
y = np.float32(np.float32(ay + np.float32(h * k)) - np.float32(th * k))
print(*(repr(float(v)) for v in (ax, y, np.float32(bx - ax), h)))
)PY",
                                                "100.3 50.7 300.1 90.9 0.55 13.37");
  ASSERT_TRUE(want.ok);
  std::istringstream in(want.out);
  std::array<double, 4> w{};
  for (double& v : w) in >> v;
  // repr prints enough digits to read the number back unchanged, so narrowing it to float gives
  // numpy's value and the comparison can be exact.
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(box[i], float(w[i])) << i;
  EXPECT_EQ(wrap, box[2]);
  ASSERT_EQ(prints_.size(), 1u);
  EXPECT_EQ(prints_[0].arg, "t692");
  EXPECT_EQ(prints_[0].flags, 2048u);
  // The notice element's third value gives the opacity: 0.8 * 255 = 204.
  EXPECT_EQ(prints_[0].colour, 0xFFFFFF00u | uint32_t(0.8f * 255.0f));
  EXPECT_EQ(prints_[0].layer, 16u);
  // The task's notice: text 712 from its own transition.
  shown_ = {online_ranking::kLoading - online_ranking::kMenu};
  prints_.clear();
  // Called directly because Draw runs the menu's draw and not the task's. The visibility fake
  // measures from kMenu, which is why the task offset put in shown_ has the menu's own offset
  // taken off.
  Call(addr::kOnlineRankingTaskDraw, {kTask});
  ASSERT_EQ(prints_.size(), 1u);
  EXPECT_EQ(prints_[0].arg, "t712");
}

}  // namespace
}  // namespace game::hud
