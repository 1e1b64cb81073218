// The status panel and the session browser as recorded queue commands: panel texts 710/666 and the
// default status text, browser rows, status pairs, the empty list, and hostile entries (player
// counts, unterminated host names, a selection past the list, a list longer than any search keeps).
#include "view_test.h"

namespace game::online {
namespace {

using testing::ViewTest;

class StatusPanelTest : public ViewTest {
 protected:
  std::vector<std::string> Draw() { return Run(addr::kLobbyStatusPanelDraw); }
};

TEST_F(StatusPanelTest, PanelTextChoiceAndDefaultStatus) {
  shown_ = {T(1)};
  struct Case {
    uint8_t own, block, second;
    int32_t state;
    std::string text;
  };
  const Case cases[] = {{1, 1, 1, 2, "T710"}, {0, 0, 0, 2, "T666"}, {0, 0, 0, 3, "T666"}, {0, 0, 0, 1, "T710"},
                        {0, 0, 0, 4, "T710"}, {0, 1, 0, 1, "T666"}, {0, 0, 1, 1, "T666"}};
  for (const Case& c : cases) {
    Set8(lobby::kOwnTransport, c.own);
    Set8(lobby::kQuickMatch, c.block);
    Set8(lobby::kInvitationChoice, c.second);
    Set32(lobby::kStateWord, uint32_t(c.state));
    Set8(lobby::kStatusLatch, 0);
    const auto lines = Draw();
    // Anchors 1427 (27, 70) and 1428 (28, 80): box 1 x 10, text height 4 centred (margin 0.5).
    EXPECT_EQ(Only(lines, "box"), std::vector<std::string>{"box 27,73 1x10"});
    EXPECT_EQ(Only(lines, "text 2048"), std::vector<std::string>{"text 2048 " + c.text + " ffffff7f 0,0 L16 m13"});
    EXPECT_EQ(Only(lines, "text 2 T6 ").size(), 1u);
    EXPECT_EQ(Latch(), 1);
  }
  // A taken status line: the panel text only.
  EXPECT_EQ(Only(Draw(), "text 2 ").size(), 0u);
  // A missing text is not printed; a hidden panel draws nothing and leaves the latch free.
  missing_ = {710};
  Set8(lobby::kOwnTransport, 1);
  Set8(lobby::kStatusLatch, 0);
  EXPECT_EQ(Only(Draw(), "text 2048").size(), 0u);
  shown_ = {};
  Set8(lobby::kStatusLatch, 0);
  EXPECT_EQ(Draw(), std::vector<std::string>{});
  EXPECT_EQ(Latch(), 0);
}

class SessionListTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    shown_ = {T(2), T(4)};
    rex::StoreF32(base(), L() + lobby::kAnchorA, 1);
    rex::StoreF32(base(), L() + lobby::kAnchorA + 4, 2);
    rex::StoreF32(base(), L() + lobby::kAnchorB, 3);
  }
  uint32_t E(uint32_t i) const { return entries_ + session_entry::kSize * i; }
  void Entry(uint32_t i, const std::u16string& name, uint32_t players, uint32_t pub, uint32_t priv, uint16_t figure,
             uint8_t measured, std::initializer_list<uint8_t> settings = {}) {
    for (uint32_t k = 0; k < 16; ++k) rex::Store16(base(), E(i) + session_entry::kHostName + 2 * k, k < name.size() ? name[k] : 0);
    rex::Store32(base(), E(i) + session_entry::kPlayers, players);
    rex::Store32(base(), E(i) + session_entry::kPublicSlots, pub);
    rex::Store32(base(), E(i) + session_entry::kPrivateSlots, priv);
    rex::Store16(base(), E(i) + session_entry::kFigure2, figure);
    rex::Store8(base(), E(i) + session_entry::kMeasured, measured);
    uint32_t k = 1;
    for (uint8_t v : settings) rex::Store8(base(), E(i) + session_entry::kSettings + k++, v);
  }
  void List(uint32_t n, bool own = false) {
    const uint32_t list = own ? L() + lobby::kLocalSessions : L() + lobby::kOnlineSessions;
    rex::Store32(base(), list, entries_);
    rex::Store32(base(), list + 4, entries_ + session_entry::kSize * n);
    Set8(lobby::kOwnTransport, own ? 1 : 0);
  }
  std::vector<std::string> Draw() { return Run(addr::kLobbySessionListDraw); }
};

TEST_F(SessionListTest, RowsSettingsAndStatusPairs) {
  Entry(0, u"Ann", 2, 3, 1, 700, 1, {4, 1, 0, 0, 0});
  Entry(1, u"Bob", 1, 2, 0, 0xFFFF, 1, {6, 1});
  List(2);
  Set32(lobby::kSelectedEntry, 0);
  const auto lines = Draw();
  EXPECT_EQ(Only(lines, "text 8 T399"), std::vector<std::string>{"text 8 T399 ffffb97f 65,50 L12 m13"});
  // Rows from anchor 1579 (79, 90), pitch 1580 - 1579 = -90.
  EXPECT_EQ(Only(lines, "name"), (std::vector<std::string>{"name Ann ffc6007f 89,92 L12 m13", "name Bob ffffff7f 89,2 L12 m13"}));
  EXPECT_EQ(Only(lines, "text 8 T18"), (std::vector<std::string>{"text 8 T184/T186 ffc6007f 99,92 L12 m13",
                                                                   "text 8 T183/T184 ffffff7f 99,2 L12 m13"}));
  EXPECT_EQ(Only(lines, "sprite"), (std::vector<std::string>{
                                       "sprite 260510 109,91 400000 m13 L12 s1", "sprite 260523 119,91 400000 m13 L12 s1",
                                       "sprite 260527 129,91 400000 m13 L12 s1", "sprite 260513 109,1 400000 m13 L12 s1",
                                       "sprite 260523 119,1 400000 m13 L12 s1", "sprite 260527 129,1 400000 m13 L12 s1"}));
  EXPECT_EQ(Only(lines, "hold"), std::vector<std::string>{"hold 80,90 1"});
  EXPECT_EQ(Only(lines, "text 1 T372").size(), 1u);
  EXPECT_EQ(Only(lines, "text 2 "), std::vector<std::string>{"text 2 T388+T3 ffffffff 1,2 L12 m13"});
  EXPECT_EQ(Only(lines, "text 1 T390"), std::vector<std::string>{"text 1 T390 ffffffff 3,2 L12 m13"});
  // Entry 1: measured with 0xFFFF gives 388 + 6 and its settings (setting 1 of 6: text 366).
  Set32(lobby::kSelectedEntry, 1);
  Set8(lobby::kStatusLatch, 0);
  const auto second = Draw();
  EXPECT_EQ(Only(second, "text 2 "), std::vector<std::string>{"text 2 T388+T6 ffffffff 1,2 L12 m13"});
  EXPECT_EQ(Only(second, "text 1 T366").size(), 1u);
  // Search running and not done: no 390; a taken line: no status at all.
  Set32(lobby::kQosRunning, 1);
  Set8(lobby::kStatusLatch, 0);
  EXPECT_EQ(Only(Draw(), "text 1 T390").size(), 0u);
  EXPECT_EQ(Only(Draw(), "text 2 ").size(), 0u);
}

TEST_F(SessionListTest, OwnTransportEmptyListAndGates) {
  Entry(0, u"Lan", 1, 4, 0, 100, 1);
  List(1, true);
  auto lines = Draw();
  EXPECT_EQ(Only(lines, "text 2 "), std::vector<std::string>{"text 2 T3 ffffffff 1,2 L12 m13"});
  EXPECT_EQ(Only(lines, "sprite 260510").size() + Only(lines, "sprite 260512").size(), 0u);
  EXPECT_EQ(Only(lines, "text 1 T390").size(), 0u);
  // Empty list: status text 6, the empty text while word A is 0, no rows.
  List(0);
  Set8(lobby::kStatusLatch, 0);
  lines = Draw();
  EXPECT_EQ(Only(lines, "text 2 "), std::vector<std::string>{"text 2 T6 ffffffff 1,2 L12 m13"});
  EXPECT_EQ(Only(lines, "text 8 T667"), std::vector<std::string>{"text 8 T667 ffffff7f 86,60 L12 m13"});
  EXPECT_EQ(Only(lines, "name").size(), 0u);
  Set32(lobby::kSearchFlag, 1);
  EXPECT_EQ(Only(Draw(), "text 8 T667").size(), 0u);
  // Title hidden: the rest is drawn; browser hidden or a negative selection: nothing.
  shown_ = {T(2)};
  EXPECT_EQ(Only(Draw(), "text 8 T399").size(), 0u);
  EXPECT_FALSE(lines_.empty());
  Set32(lobby::kSelectedEntry, 0xFFFFFFFFu);
  EXPECT_EQ(Draw(), std::vector<std::string>{});
  Set32(lobby::kSelectedEntry, 0);
  shown_ = {};
  EXPECT_EQ(Draw(), std::vector<std::string>{});
}

TEST_F(SessionListTest, HostileEntries) {
  // 200 players, slots past 8, settings 255, an unterminated name, a selection past the list.
  Entry(0, u"", 200, 7, 9, 100, 1, {255, 255, 255, 255, 255});
  for (uint32_t k = 0; k < 16; ++k) rex::Store16(base(), E(0) + session_entry::kHostName + 2 * k, 'y');
  for (uint32_t k = 0; k < 8; ++k) rex::Store8(base(), E(0) + session_entry::kSettings + k, 255);
  Entry(1, u"Zed", 1, 1, 1, 100, 1, {255, 2, 0, 0, 0});
  rex::Store16(base(), E(1), 'y');
  List(2);
  Set32(lobby::kSelectedEntry, 50);
  const auto lines = Draw();
  ExpectOnlySaneIds();
  EXPECT_EQ(asked_.count(182 + 200), 0u);
  EXPECT_EQ(Only(lines, "name yyyyyyyyyyyyyyyy ").size(), 1u);
  // The selection clamps to the last entry: its row is highlighted and its settings (row 1 out of group) shown.
  EXPECT_EQ(Only(lines, "hold").size(), 1u);
  EXPECT_EQ(Only(lines, "name yed ffc6007f").size(), 1u);
  EXPECT_EQ(Only(lines, "text 8 T18").size(), 1u);  // entry 0's counts draw no text
  // A list longer than either search keeps draws the first 32 rows.
  for (uint32_t i = 0; i < 40; ++i) Entry(i, u"R", 1, 1, 0, 0xFFFF, 0);
  List(40);
  Set32(lobby::kSelectedEntry, 0);
  EXPECT_EQ(Only(Draw(), "name R ").size(), 32u);
}

}  // namespace
}  // namespace game::online
