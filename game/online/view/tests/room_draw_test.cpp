// The lobby room's draw as recorded queue commands: the gate, settings rows, countdown and clock
// icon, member rows (quality, host, reminder, ready, identity indicator, name, side tag), closed
// bands, the prompts (message box, banner, status line) and hostile entries.
#include "view_test.h"

namespace game::online {
namespace {

using testing::ViewTest;

class RoomDrawTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    shown_ = {T(0)};
    Members(2);
    Lay(0, u"Me", 300, 0, 0);
    Lay(1, u"Host", 700, 1, 1);
    host_ = Member(1);
    Rows({Member(0), Member(1)});
    Set32(lobby::kPublicSlots, 3);
  }
  std::vector<std::string> Draw() { return Run(addr::kLobbyRoomDraw); }
};

TEST_F(RoomDrawTest, HiddenPanelQueuesNothingAndLeavesTheLatch) {
  shown_ = {T(5)};
  Set8(lobby::kStatusLatch, 0);
  EXPECT_EQ(Draw(), std::vector<std::string>{});
  EXPECT_EQ(Latch(), 0);
}

TEST_F(RoomDrawTest, TitleSubtitleAndSettingsRows) {
  Settings({4, 1, 1, 2, 0});
  const auto texts = Only(Draw(), "text 1 T");
  ASSERT_GE(texts.size(), 12u);
  EXPECT_EQ(texts[0], "text 1 T400 ee00007f 7,70 L16 m13");
  EXPECT_EQ(texts[1], "text 1 T391 ee00007f 13,30 L12 m13");
  const std::vector<std::string> rows = {
      "text 1 T356 7f 8,80 L12 m13",   "text 1 T361 ffffff7f 8,85 L12 m13",  "text 1 T364 7f 9,90 L12 m13",
      "text 1 T372 ffffff7f 9,95 L12 m13", "text 1 T377 7f 11,10 L12 m13", "text 1 T379 ffffff7f 11,15 L12 m13",
      "text 1 T380 7f 10,0 L12 m13",   "text 1 T383 ffffff7f 10,5 L12 m13",  "text 1 T384 7f 12,20 L12 m13",
      "text 1 T385 ffffff7f 12,25 L12 m13"};
  EXPECT_EQ(std::vector<std::string>(texts.begin() + 2, texts.begin() + 12), rows);
  // Setting 1 of 6 or more leaves the grouping: row 2 shows 365 + setting 2.
  Settings({6, 1});
  EXPECT_EQ(Only(Draw(), "text 1 T366").size(), 1u);
}

TEST_F(RoomDrawTest, CountdownDigitsAndClockIcon) {
  struct Case {
    uint32_t rows, ticks, host, toggle;
    std::string tens, units;
    bool clock;
  };
  const Case cases[] = {{1, 600, 1, 0, "d0", "d0", false},  {2, 5999, 1, 0, "d9", "d9", false},
                        {2, 6000, 1, 1, "d9", "d9", true},  {2, 59, 0, 0, "d0", "d0", false},
                        {2, 60, 0, 0, "d0", "d1", false},   {2, 0, 0, 0, "d0", "d0", true},
                        {2, 0, 1, 0, "d0", "d0", false}};
  for (const Case& c : cases) {
    Rows({});
    Set32(lobby::kRowCount, c.rows);
    Set32(lobby::kCountdown, c.ticks);
    Set32(lobby::kHostFlag, c.host);
    Set8(lobby::kStartToggle, uint8_t(c.toggle));
    const auto lines = Draw();
    std::vector<std::string> want = {"sprite " + c.tens + " 22,20 800000 m13 L12 s2", "sprite " + c.units + " 22,20 200000 m13 L12 s2"};
    if (c.clock) want.push_back("sprite 260526 22,20 400000 m13 L12 s1");
    std::vector<std::string> got = Only(lines, "sprite d");
    for (const auto& l : Only(lines, "sprite 260526")) got.push_back(l);
    EXPECT_EQ(got, want) << c.rows << " " << c.ticks;
  }
}

TEST_F(RoomDrawTest, MemberRowsIconsNamesAndSideTags) {
  rex::Store32(base(), L() + lobby::kSelectedRow, 1);
  Set32(lobby::kStateWord, 5);  // room phase: ready boxes
  const auto lines = Draw();
  // Row 0 (local, not ready, setting 4 = 0): no quality icon, the reminder (in the colour the record
  // last had), the ready box, side A.
  // Row 1 (host): the local member's link value 300 (icon 0x260512, n = 3), host icon, box and mark, side B.
  const std::vector<std::string> want = {
      "sprite 260506 314,41 400000 m13 L12 s1", "text 40 remind ffffff7f 414,52 L12 m13",
      "sprite 260524 514,41 400000 m13 L12 s1", "name Me ffffff7f 714,42 L12 m13", "text 40 A ff5f007f 314,43 L12 m13",
      "hold 15,50 9",
      "sprite 260512 114,51 400000 m13 L12 s1", "sprite 260523 214,51 400000 m13 L12 s1",
      "sprite 260524 514,51 400000 m13 L12 s1", "sprite 260525 514,51 400000 m13 L12 s1",
      "name Host ffc6007f 714,52 L12 m13", "text 40 B ff5f007f 314,53 L12 m13"};
  std::vector<std::string> rows;
  bool in = false;
  for (const auto& l : lines) {
    if (l == "sprite 260506 314,41 400000 m13 L12 s1") in = true;
    if (in && l.rfind("font", 0) != 0 && l.rfind("size", 0) != 0 && l.rfind("quad", 0) != 0 && l.rfind("text 2", 0) != 0 &&
        l.rfind("text 1", 0) != 0)
      rows.push_back(l);
  }
  EXPECT_EQ(rows, want);
  // Setting 4 = 2 gives every row the second tag; a client's host row then shows its own link value.
  Settings({0, 0, 0, 2});
  rex::Store32(base(), L() + lobby::kHostFlag, 0);
  Lay(0, u"Me", 0xFFFF, 0, 0);
  const auto again = Draw();
  EXPECT_EQ(Only(again, "text 40 B").size(), 2u);
  EXPECT_EQ(Only(again, "text 40 remind").size(), 0u);
  EXPECT_EQ(Only(again, "sprite 260513").size(), 1u);
}

TEST_F(RoomDrawTest, LinkQualityIconBands) {
  const std::pair<uint32_t, uint32_t> cases[] = {{0xFFFF, 0x260513}, {0, 0x260512},   {499, 0x260512}, {500, 0x260511},
                                                 {699, 0x260511},    {700, 0x260510}, {899, 0x260510}, {900, 0x26050F},
                                                 {65534, 0x26050F}};
  for (auto [value, key] : cases) {
    Call(addr::kLinkQualityIcon, {L(), value});
    EXPECT_EQ(uint32_t(Result()), key) << value;
  }
}

TEST_F(RoomDrawTest, IdentityIndicatorOnlyForListedIdentityAndSetObject) {
  Lay(1, u"Host", 700, 1, 1, 0x1122334455667788ull);
  rex::Store64(base(), L() + lobby::kVoiceTable + 3 * lobby::kVoiceEntrySize, 0x1122334455667788ull);
  rex::Store32(base(), L() + lobby::kTalkIndicators + 4, 77);
  EXPECT_EQ(Only(Draw(), "place").size(), 1u);
  EXPECT_EQ(Only(lines_, "place")[0], "place 77 614,51,0");
  EXPECT_EQ(Only(lines_, "update")[0], "update 77 0");
  rex::Store32(base(), L() + lobby::kTalkIndicators + 4, 0);
  EXPECT_EQ(Only(Draw(), "place").size(), 0u);
}

TEST_F(RoomDrawTest, ClosedBandsAgainstCapacity) {
  // Row count 0, capacity 3: bands at indexes 3-7 from the first row's y, pitch 10.
  Rows({});
  auto quads = Only(Draw(), "quad");
  ASSERT_EQ(quads.size(), 5u);
  EXPECT_EQ(quads[0], "quad 13,70 1x8 66 m13 L12");
  EXPECT_EQ(quads[4], "quad 13,110 1x8 66 m13 L12");
  // A null row member is skipped without moving the pen; bands follow from the pen.
  Rows({Member(0), 0, Member(1)});
  Set32(lobby::kPublicSlots, 2);
  quads = Only(Draw(), "quad");
  ASSERT_EQ(quads.size(), 5u);
  EXPECT_EQ(quads[0], "quad 13,60 1x8 66 m13 L12");
  Rows({Member(0), Member(0), Member(0), Member(0), Member(0), Member(0), Member(0), Member(0)});
  EXPECT_EQ(Only(Draw(), "quad").size(), 0u);
}

TEST_F(RoomDrawTest, MessageBoxTexts) {
  shown_ = {T(0), T(5)};
  struct Case {
    int32_t state;
    uint32_t any, active, ready, language;
    std::string text;
    bool wide;
  };
  const Case cases[] = {{1, 1, 1, 1, 0, "T129", false}, {5, 0, 0, 1, 0, "T130", false}, {5, 1, 0, 0, 0, "T130", false},
                        {5, 1, 1, 1, 0, "T687", false}, {5, 1, 0, 1, 0, "T688", false}, {17, 1, 0, 1, 1, "T688", true}};
  for (const Case& c : cases) {
    Set32(lobby::kStateWord, uint32_t(c.state));
    pending_any_ = c.any;
    pending_active_ = c.active;
    language_ = c.language;
    Lay(0, u"Me", 300, 0, uint8_t(c.ready));
    const auto lines = Draw();
    const auto box = Only(lines, "text 2048");
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0].rfind("text 2048 " + c.text + " ffffff7f ", 0), 0u) << box[0];
    EXPECT_EQ(Only(lines, "size 30x10").size(), c.wide ? 1u : 0u);
    EXPECT_EQ(Only(lines, "box 7,70 1x10").size(), 1u);
  }
}

TEST_F(RoomDrawTest, MissingElementKeepsTheStaleAnchor) {
  // Without element 1108 the box's second corner is what the second record last held: the left row
  // edge 1113 at (13, 30).
  shown_ = {T(0), T(5)};
  absent_ = {1108};
  EXPECT_EQ(Only(Draw(), "box"), std::vector<std::string>{"box 7,70 6x-40"});
}

TEST_F(RoomDrawTest, BannerShadowThenFace) {
  shown_ = {T(0), T(3)};
  rex::Store8(base(), T(3) + 9, 1);
  Set8(lobby::kStartToggle, 1);
  Set8(lobby::kStatusLatch, 1);
  const auto lines = Draw();
  // Anchor 1606 at (6, 60); pen (6 + 10 + 2, 60 + 2), then one shadow offset back.
  EXPECT_EQ(Only(lines, "text 1 T393"), (std::vector<std::string>{"text 1 T393|T394 7f 18,62 L16 m13",
                                                                 "text 1 T393|T394 ffffff7f 16,60 L16 m13"}));
  EXPECT_EQ(Only(lines, "text 2 tail"), (std::vector<std::string>{"text 2 tail 7f 18,62 L16 m13", "text 2 tail ffffff7f 16,60 L16 m13"}));
  rex::Store8(base(), T(3) + 9, 0);
  EXPECT_EQ(Only(Draw(), "text 1 T393").size(), 0u);
}

TEST_F(RoomDrawTest, StatusLineBranches) {
  rex::StoreF32(base(), L() + lobby::kAnchorA, 1);
  rex::StoreF32(base(), L() + lobby::kAnchorA + 4, 2);
  rex::StoreF32(base(), L() + lobby::kAnchorB, 3);
  struct Case {
    int32_t state;
    uint8_t network, block, ready;
    uint32_t rows, in_list, count;
    std::vector<std::string> want;
  };
  const std::string at = " ffffffff 1,2 L12 m13";
  const Case cases[] = {
      {1, 1, 0, 0, 2, 0, 1, {"text 2 T13" + at}},
      {1, 0, 0, 0, 2, 0, 1, {"text 2 T388+T13" + at, "text 1 stail ffffffff 3,2 L12 m13", "text 1 T396 ffffffff 3,2 L12 m13"}},
      {1, 0, 0, 0, 2, 1, 2, {"text 2 T388+T13" + at, "text 1 stail ffffffff 3,2 L12 m13", "text 1 T395 ffffffff 3,2 L12 m13"}},
      {1, 0, 1, 0, 2, 0, 1, {}},
      {1, 0, 0, 0, 3, 0, 1, {}},  // the room is full
      {5, 1, 0, 0, 2, 0, 1, {"text 2 T14" + at}},
      {5, 1, 0, 1, 2, 0, 1, {}},
      {5, 0, 0, 1, 2, 0, 1, {"text 2 T388" + at}},
      {5, 0, 0, 0, 2, 0, 1, {"text 2 T388+T14" + at}}};
  for (const Case& c : cases) {
    Set32(lobby::kStateWord, uint32_t(c.state));
    Set8(lobby::kOwnTransport, c.network);
    Set8(lobby::kQuickMatch, c.block);
    Lay(0, u"Me", 300, 0, c.ready);
    std::vector<uint32_t> rows(c.rows, Member(1));
    Set32(lobby::kRowCount, c.rows);
    for (uint32_t i = 0; i < c.rows; ++i) Set32(lobby::kRowMembers + 4 * i, Member(1));
    in_list_ = c.in_list;
    member_count_ = c.count;
    Set8(lobby::kStatusLatch, 0);
    std::vector<std::string> got;
    for (const auto& l : Draw()) {
      if (l.find(" 1,2 L12") != std::string::npos || l.find(" 3,2 L12") != std::string::npos) got.push_back(l);
    }
    EXPECT_EQ(got, c.want) << c.state << " " << int(c.network) << int(c.block) << int(c.ready) << c.rows;
    EXPECT_EQ(Latch(), 1);
  }
  // A taken line stays taken and draws nothing.
  Set8(lobby::kStatusLatch, 1);
  EXPECT_EQ(Only(Draw(), "text 2 T").size(), 0u);
}

TEST_F(RoomDrawTest, HostileEntriesAskNoOutOfRangeIdAndReadNoFurther) {
  Settings({255, 255, 255, 255, 255});
  // An unterminated name: 16 units and then more non-zero bytes.
  for (uint32_t k = 0; k < 20; ++k) rex::Store16(base(), Member(1) + member::kName + 2 * k, 'x');
  Set32(lobby::kRowCount, 200);
  rex::Store32(base(), L() + lobby::kSelectedRow, 9999);
  Set32(lobby::kStateWord, 5);
  const auto lines = Draw();
  ExpectOnlySaneIds();
  for (uint32_t id : {357u + 255u, 365u + 255u, 378u + 255u, 381u + 255u, 385u + 255u}) EXPECT_EQ(asked_.count(id), 0u);
  // No value texts at all; the side tag keeps bit 0 of (setting 4 - 1).
  EXPECT_EQ(Only(lines, "text 1 T").size(), 2u + 5u);
  EXPECT_EQ(Only(lines, "name xxxxxxxxxxxxxxxx ").size(), 1u);
  EXPECT_EQ(Only(lines, "hold").size(), 0u);
  // An empty member list: the prompts treat the local member as not ready.
  Members(0);
  host_ = 0;
  Rows({});
  shown_ = {T(0), T(5)};
  pending_any_ = 1;
  Set8(lobby::kStatusLatch, 0);
  const auto empty = Draw();
  EXPECT_EQ(Only(empty, "text 2048 T130").size(), 1u);
  EXPECT_EQ(Only(empty, "text 2 T388+T14").size(), 1u);
}

}  // namespace
}  // namespace game::online
