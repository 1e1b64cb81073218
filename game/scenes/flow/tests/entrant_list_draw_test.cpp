// The entrant list's draw as recorded calls: the title, the rows' sprites and names (absent,
// unranked and marked entrants), the highlight on the cursor row and the countdown's two digits.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "game/graphics/text_layout.h"
#include "game/hud/draw_desc_layout.h"
#include "guest/containers.h"
#include "scenes_test.h"

namespace game::scenes {
namespace {

using testing::ScenesTest;

constexpr uint32_t kMenu = scenes::addr::kEntrantListMenu;
// Both transitions are embedded in the menu. Their addresses serve as keys in shown_, which
// decides what the draw takes as visible.
constexpr uint32_t kT1 = kMenu + entrant_list_menu::kTitleTransition, kT2 = kMenu + entrant_list_menu::kListTransition;

// The table's records start after its first word, hence the 4.
uint32_t Rec(uint32_t i) { return scenes::addr::kEntrantTable + 4 + entrant_record::kSize * i; }

// Runs the real constructor and draw of the menu while the drawing, text and transition calls are
// replaced by fakes. Each noting fake adds one line of text, so a test compares the calls, their
// arguments and their order in one go.
class EntrantListDrawTest : public ScenesTest {
 protected:
  void SetUp() override {
    ScenesTest::SetUp();
    Call(scenes::addr::kEntrantListMenuConstruct, {kMenu});
    texts_ = Alloc(64);
    // The percent sign shows that the title is passed as an argument to "%s" and not used as the
    // format itself.
    LayString(texts_, "Entrants 100%");
    // Only text id 401 has a string; any other id gives a null pointer.
    FakeAt(text_draw::addr::kTextGet).Does([this](PPCContext& c, uint8_t*) { c.r3 = c.r3 == 401 ? texts_ : 0; });
    // These initialisers do nothing and leave no line in the record.
    for (uint32_t at : {graphics::addr::kTextDrawRecordInit, graphics::addr::kFontRefInit, assets::addr::kIdObjectDescInit3D}) FakeAt(at);
    FakeAt(graphics::addr::kFontRefBind).Does([this](PPCContext& c, uint8_t*) { Note("font " + std::to_string(c.r4)); });
    FakeAt(graphics::addr::kFontRefSetSize).Does([this](PPCContext& c, uint8_t*) { Note("size " + F(c.f1) + " " + F(c.f2)); });
    FakeAt(sh::kUiTransitionIsShown).Does([this](PPCContext& c, uint8_t*) { c.r3 = shown_.count(uint32_t(c.r3)); });
    // Derives the position from the anchor key, so the expected numbers can be worked out by hand:
    // x is the last two digits, y ten times the tens digit. Key 1629 gives (29, 20). The opacity
    // is always 0.5.
    FakeAt(sh::kUiTransitionRefresh).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t key = uint32_t(c.r5);
      Note("anchor " + std::to_string(key) + (c.r6 ? " reload" : ""));
      const float x = float(key % 100), y = float(key / 10 % 10) * 10.0f;
      rex::StoreF32(b, uint32_t(c.r4), x);
      rex::StoreF32(b, uint32_t(c.r4) + 4, y);
      rex::StoreF32(b, uint32_t(c.r4) + 8, 0.5f);
      c.r3 = 1;
    });
    FakeAt(sh::kUiTransitionHoldStep).Does([this](PPCContext& c, uint8_t*) { Note("hold " + F(c.f1) + " " + F(c.f2) + " " + F(c.f3)); });
    // Notes key and flags in hex, the rest in decimal. r6 is cast to signed so that 0xFFFFFFFF
    // reads as -1.
    FakeAt(text_draw::addr::kDrawQueueAddDesc).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t d = uint32_t(c.r3);
      std::ostringstream s;
      s << "sprite " << std::hex << rex::Load32(b, d + hud::sprite_desc::kKey) << std::dec << " " << F(rex::LoadF32(b, d + hud::sprite_desc::kX)) << " "
        << F(rex::LoadF32(b, d + hud::sprite_desc::kY)) << " " << std::hex << rex::Load32(b, d + hud::sprite_desc::kFlags) << std::dec << " "
        << rex::Load32(b, d + hud::sprite_desc::kSpace) << " " << c.r4 << "," << c.r5 << "," << int32_t(c.r6);
      // The rest of the descriptor keeps SpriteDescInit's defaults.
      EXPECT_EQ(rex::LoadF32(b, d + hud::sprite_desc::kScale), 1.0f);
      Note(s.str());
    });
    // Common to both print fakes, whose arguments sit in different registers: the variant with
    // flags takes them in r4 and moves format and text up by one. The default variant is noted
    // with flags 1.
    auto text = [this](const char* kind, uint32_t record, uint32_t format, uint32_t arg, uint64_t flags) {
      std::ostringstream s;
      s << kind << " " << flags << " \"" << rex::LoadString(base(), format) << "\" \"" << rex::LoadString(base(), arg) << "\" "
        << std::hex << rex::Load32(base(), record + graphics::text_record::kTextColour) << std::dec << " " << F(rex::LoadF32(base(), record + graphics::text_record::kPenX))
        << " " << F(rex::LoadF32(base(), record + graphics::text_record::kPenY)) << " layer " << rex::Load32(base(), record + graphics::text_record::kLayer);
      Note(s.str());
    };
    FakeAt(graphics::addr::kTextPrintfDefault).Does([text](PPCContext& c, uint8_t*) { text("text", uint32_t(c.r3), uint32_t(c.r4), uint32_t(c.r5), 1); });
    FakeAt(graphics::addr::kTextPrintfFlags).Does([text](PPCContext& c, uint8_t*) { text("text", uint32_t(c.r3), uint32_t(c.r5), uint32_t(c.r6), c.r4); });
    Log("OnlineLobbyIsActive", online::addr::kOnlineLobbyIsActive, 0);
    Log("JoinRequestPendingFor", services::addr::kJoinRequestPendingFor, 1);
    rex::StoreString(base(), top_level::addr::kOneTextFormat, "%s");
    // Turns opacity into alpha: 0.5 times 255 is 127.5, cut to 127, the 7f that ends each expected
    // colour.
    rex::StoreF32(base(), assets::addr::kColourFactor, 255.0f);
    // Small, distinct offsets let a coordinate be traced to its source. With the first row at (29,
    // 20), the slot sprite lands at (49, 22) and the name at (69, 23).
    const std::pair<uint32_t, float> floats[] = {
        {scenes::addr::kEntrantHighlightX, 1}, {scenes::addr::kEntrantHighlightExtent, 2}, {scenes::addr::kEntrantRankX, 10}, {scenes::addr::kEntrantRankY, 1},
        {scenes::addr::kEntrantSlotX, 20},     {scenes::addr::kEntrantSlotY, 2},           {scenes::addr::kEntrantMarkerX, 30}, {scenes::addr::kEntrantTextX, 40},
        {scenes::addr::kEntrantTextY, 3},      {scenes::addr::kEntrantFontWidth, 24},      {scenes::addr::kEntrantFontHeight, 26}};
    for (auto [at, v] : floats) rex::StoreF32(base(), at, v);
    // Digit d gets key 0xD0 + d, printed as d0 to d9, which lets Countdown pick these sprites out
    // by their prefix.
    for (uint32_t d = 0; d < 10; ++d) rex::Store32(base(), scenes::addr::kEntrantDigitKeys + 4 * d, 0xD0 + d);
  }
  static std::string F(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
  }
  void Note(const std::string& line) { calls_.push_back(line); }
  // Entrants as the start would list them: the records in the given order.
  void List(const std::vector<uint32_t>& records) {
    // Works on the menu's own vector, so the constructor call in SetUp must have run. The old
    // content is cleared, and each test call sets the whole list.
    guest::GuestVector v(ctx, base(), kMenu + entrant_list_menu::kEntrants, 4);
    v.Clear();
    for (uint32_t r : records) {
      // Guest memory is big-endian and PushBack takes raw bytes, so the address is split from the
      // highest byte down.
      const uint8_t w[4] = {uint8_t(r >> 24), uint8_t(r >> 16), uint8_t(r >> 8), uint8_t(r)};
      v.PushBack(w);
    }
  }
  void Entrant(uint32_t i, int32_t ranking, uint32_t slot, uint8_t marker, uint8_t absent, const std::string& name) {
    // Zeroes the whole record first, so that fields not set below hold no leftovers.
    std::memset(rex::HostPtr(base(), Rec(i)), 0, entrant_record::kSize);
    rex::Store32(base(), Rec(i) + entrant_record::kRanking, uint32_t(ranking));
    rex::Store32(base(), Rec(i) + entrant_record::kSlot, slot);
    rex::Store8(base(), Rec(i) + entrant_record::kMarker, marker);
    rex::Store8(base(), Rec(i) + entrant_record::kAbsent, absent);
    rex::StoreString(base(), Rec(i) + entrant_record::kName, name);
  }
  std::vector<std::string> Draw() {
    // Drops what earlier steps noted, so the result holds this one draw only.
    calls_.clear();
    Call(scenes::addr::kEntrantListMenuDraw, {kMenu});
    return TakeCalls();
  }
  std::vector<std::string> Countdown(int32_t frames) {
    rex::Store32(base(), kMenu + entrant_list_menu::kCountdown, uint32_t(frames));
    std::vector<std::string> out;
    for (const std::string& c : Draw()) {
      // Row sprites have keys starting with 26 and are filtered out; only digit sprites remain,
      // tens before units.
      if (c.rfind("sprite d", 0) == 0) out.push_back(c);
    }
    return out;
  }
  std::set<uint32_t> shown_;
  uint32_t texts_ = 0;
};

TEST_F(EntrantListDrawTest, TitleAndRowsWithAbsentUnrankedAndMarkedEntrants) {
  Entrant(0, -1, 0, 0, 0, "Unranked");
  Entrant(1, 0, 1, 0, 1, "");  // absent: slot sprite and empty name only
  Entrant(2, 2, 2, 1, 0, "Marked");
  Entrant(3, 9, 9, 0, 0, "Off");  // ranking and slot past the sprites
  List({Rec(0), Rec(1), Rec(2), Rec(3)});
  // The cursor is on row 1, so the highlight's hold step comes just before that row's sprite. It
  // starts at x 29 + 1 and y 30, with extent 2.
  rex::Store32(base(), kMenu + shell::ui_menu::kCursorA, 1);
  shown_ = {kT1, kT2};
  // Anchors: 1165 -> (65, 60), 1629 -> (29, 20), 1630 -> (30, 30): row step 10; opacity 0.5 -> alpha 127.
  EXPECT_EQ(Draw(), (std::vector<std::string>{
                        "anchor 1165 reload", "font 6", "text 8 \"%s\" \"Entrants 100%\" ffffb97f 65 60 layer 12",
                        "anchor 1629 reload", "anchor 1630", "font 1", "size 24 26",
                        "sprite 260507 49 22 400000 13 12,0,-1", "text 1 \"%s\" \"Unranked\" ffffff7f 69 23 layer 16",
                        "hold 30 30 2", "sprite 260508 49 32 400000 13 12,0,-1", "text 1 \"%s\" \"\" ffc6007f 69 33 layer 16",
                        "sprite 260516 39 41 400000 13 12,0,-1", "sprite 260509 49 42 400000 13 12,0,-1",
                        "sprite 26051c 59 42 400000 13 12,0,-1", "text 1 \"%s\" \"Marked\" ffffff7f 69 43 layer 16",
                        "text 1 \"%s\" \"Off\" ffffff7f 69 53 layer 16", "OnlineLobbyIsActive()", "JoinRequestPendingFor(-1)"}));
  // Nothing but the title while the list is hidden, nothing at all while both are.
  shown_ = {kT1};
  // The three lines are the title's anchor, font and text. The lobby and join questions are
  // missing too, so they are asked only while the list is shown.
  EXPECT_EQ(Draw().size(), 3u);
  shown_ = {};
  EXPECT_EQ(Draw(), std::vector<std::string>{});
}

TEST_F(EntrantListDrawTest, CountdownShowsTwoDigitSeconds) {
  List({});
  shown_ = {kT2};
  // An active lobby is enough for the countdown to appear; the join request is tried separately at
  // the end.
  answers_["OnlineLobbyIsActive"] = 1;
  auto digits = [](uint32_t tens, uint32_t units) {
    std::ostringstream a, b;
    // Both digits have the same position and differ only in key and flags.
    a << "sprite d" << tens << " 22 20 800000 13 12,0,-1";
    b << "sprite d" << units << " 22 20 200000 13 12,0,-1";
    return std::vector<std::string>{a.str(), b.str()};
  };
  // Anchor 1622 -> (22, 20); an empty list still shows the countdown.
  EXPECT_EQ(Countdown(600), digits(1, 0));
  // Sixty frames make a second, rounded down. 6000 frames would be 100 seconds and are held at 99,
  // which 5999 frames reach without the limit; 59 frames already show 00.
  EXPECT_EQ(Countdown(6000), digits(9, 9));
  EXPECT_EQ(Countdown(5999), digits(9, 9));
  EXPECT_EQ(Countdown(59), digits(0, 0));
  EXPECT_EQ(Countdown(61), digits(0, 1));
  EXPECT_EQ(Countdown(0), digits(0, 0));
  // With neither an active lobby nor a pending join request no digits are drawn. The pending
  // request alone, set next, brings them back.
  answers_["OnlineLobbyIsActive"] = 0;
  EXPECT_EQ(Countdown(600), std::vector<std::string>{});
  answers_["JoinRequestPendingFor(-1)"] = 1;
  EXPECT_EQ(Countdown(600), digits(1, 0));
}

}  // namespace
}  // namespace game::scenes
