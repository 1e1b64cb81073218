// The lobby's draw pass as recorded calls: the inactive gate, status-line arbitration (notice,
// session states 2/19/20, the child view), the notice banner, the three views in order and the
// join-request prompt.
#include "game/top_level/registry_addresses.h"
#include "view_test.h"

namespace game::online {
namespace {

using testing::ViewTest;

// Runs the whole lobby draw with the three view draws replaced by markers, so these tests see only
// what the pass itself decides: who holds the status line, the notice banner and the prompt.
class ViewDrawTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    for (auto [at, name] : {std::pair{addr::kLobbyStatusPanelDraw, "panel"}, std::pair{addr::kLobbySessionListDraw, "browser"},
                            std::pair{addr::kLobbyRoomDraw, "room"}}) {
      // The latch is read at the moment of the call, so each marker shows what the arbitration had
      // settled before that view ran. The name is copied into the closure as a std::string because
      // the fake runs long after the loop variable is gone.
      FakeAt(at).Does([this, name = std::string(name)](PPCContext& c, uint8_t* b) {
        Note(name + (c.r3 == L() ? "" : " wrong lobby") + " latch " + std::to_string(rex::Load8(b, L() + lobby::kStatusLatch)));
      });
    }
    // The set holds guest addresses, so count() answers 1 or 0 for the dialog or child view being
    // asked about.
    FakeAt(top_level::addr::kRegistryIsRunning).Does([this](PPCContext& c, uint8_t*) { c.r3 = running_.count(uint32_t(c.r3)); });
    FakeAt(graphics::addr::kFontRefGetWidth).Does([](PPCContext& c, uint8_t*) { c.f1 = 4.0; });
    FakeAt(graphics::addr::kCoordSpaceGet).Does([](PPCContext& c, uint8_t* b) { rex::Store32(b, uint32_t(c.r3) + 4, 640); });
    // r4 points at four floats (x, y, width, height), while the colour comes from the record in
    // r3. It prints in hex without leading zeros, so 0x0000007f reads as 7f.
    FakeAt(graphics::addr::kSpriteQueueDraw).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t r = uint32_t(c.r4);
      std::ostringstream s;
      s << "rect " << F(rex::LoadF32(b, r)) << "," << F(rex::LoadF32(b, r + 4)) << " " << F(rex::LoadF32(b, r + 8)) << "x"
        << F(rex::LoadF32(b, r + 12)) << " " << std::hex << rex::Load32(b, uint32_t(c.r3) + graphics::text_record::kQuadColour);
      Note(s.str());
    });
    rex::StoreF32(base(), L() + lobby::kAnchorA, 100);
    rex::StoreF32(base(), L() + lobby::kAnchorA + 4, 200);
    rex::StoreF32(base(), on::view::kMeasureWidth, 300);
    rex::StoreF32(base(), on::view::kPromptMargin1, 1);
    rex::StoreF32(base(), on::view::kPromptMargin2, 2);
  }
  std::vector<std::string> Draw() {
    lines_.clear();
    // The draw is entered with the address of the registry part inside the lobby, not the lobby
    // itself. The view fakes compare r3 with L(), so a wrong step back to the base shows up as
    // "wrong lobby".
    Call(addr::kLobbyViewDraw, {L() + lobby::kRegistryPart});
    return lines_;
  }
  std::set<uint32_t> running_;
};

TEST_F(ViewDrawTest, InactiveDrawsNothingAndKeepsTheLatch) {
  Set8(lobby::kClosing, 1);
  // A draw that got past the gate would clear this 1, so finding it unchanged proves the early
  // exit came first.
  Set8(lobby::kStatusLatch, 1);
  EXPECT_EQ(Draw(), std::vector<std::string>{});
  EXPECT_EQ(Latch(), 1);
}

TEST_F(ViewDrawTest, StatusLineArbitration) {
  const uint32_t confirm = L() + lobby::kDialogB, notice = L() + lobby::kDialogA;
  struct Case {
    uint32_t code;
    int32_t state;
    uint32_t child;
    bool notice_running, child_running;
    uint8_t latch;
    size_t rects, dialog_texts;
  };
  // A notice code takes the line even when its dialog is not running, but the banner needs both:
  // code 1 gives latch 1 with 0 rects, then 1 rect once it runs. A child view also takes the line,
  // yet only the running confirm dialog prints a text. In the last case both compete and the
  // notice wins: 1 rect, 0 dialog texts.
  const Case cases[] = {{0, 1, 0, false, false, 0, 0, 0},       {1, 1, 0, false, false, 1, 0, 0},
                        {1, 1, 0, true, false, 1, 1, 0},        {0, 2, 0, false, false, 1, 0, 0},
                        {0, 19, 0, false, false, 1, 0, 0},      {0, 20, 0, false, false, 1, 0, 0},
                        {0, 1, 0x1234, false, true, 1, 0, 0},   {0, 1, confirm, false, false, 1, 0, 0},
                        {0, 1, confirm, false, true, 1, 0, 1},  {1, 1, confirm, true, true, 1, 1, 0}};
  for (const Case& c : cases) {
    Set32(lobby::kNoticeCode, c.code);
    Set32(lobby::kStateWord, uint32_t(c.state));
    Set32(lobby::kChildView, c.child);
    running_.clear();
    if (c.notice_running) running_.insert(notice);
    if (c.child_running) running_.insert(c.child);
    Set8(lobby::kStatusLatch, 1);  // cleared at the frame's start
    const auto lines = Draw();
    const std::string l = " latch " + std::to_string(c.latch);
    EXPECT_EQ(Only(lines, "panel"), std::vector<std::string>{"panel" + l}) << c.code << " " << c.state << " " << c.child;
    EXPECT_EQ(Only(lines, "browser"), std::vector<std::string>{"browser" + l});
    EXPECT_EQ(Only(lines, "room"), std::vector<std::string>{"room" + l});
    EXPECT_EQ(Only(lines, "rect").size(), c.rects);
    // The banner and the confirm dialog both print through the flagged printf as text 0, so one
    // prefix counts the two together and the sum must match.
    EXPECT_EQ(Only(lines, "text 2 T0 ").size(), c.rects + c.dialog_texts);
  }
  // The banner: text 50 x 4 measured, font 4 wide, display height 0, right edge 640, margin 0.5.
  Set32(lobby::kNoticeCode, 1);
  Set32(lobby::kChildView, 0);
  running_ = {notice};
  const auto lines = Draw();
  EXPECT_EQ(Only(lines, "rect"), std::vector<std::string>{"rect 49,200 592x4 7f"});
  EXPECT_EQ(Only(lines, "text 2 T0 "), std::vector<std::string>{"text 2 T0 ffffffff 100,200 L12 m13"});
}

TEST_F(ViewDrawTest, JoinRequestPrompt) {
  const uint32_t t5 = T(5);
  struct Case {
    uint32_t any, active, language;
    uint8_t enable, shown, aux;
    std::string text;
    bool wide;
  };
  // The first three cases pick the text: a request for the active user gives T687, one for another
  // user only gives T688. Each of the last four breaks a single condition (no request, prompt
  // disabled, transition 5 hidden, its byte 9 set) and must draw neither text nor backing quad.
  const Case cases[] = {{1, 1, 0, 1, 1, 0, "T687", false}, {1, 0, 0, 1, 1, 0, "T688", false}, {1, 0, 1, 1, 1, 0, "T688", true},
                        {0, 0, 0, 1, 1, 0, "", false},     {1, 1, 0, 0, 1, 0, "", false},     {1, 1, 0, 1, 0, 0, "", false},
                        {1, 1, 0, 1, 1, 1, "", false}};
  for (const Case& c : cases) {
    pending_any_ = c.any;
    pending_active_ = c.active;
    language_ = c.language;
    Set8(lobby::kJoinPromptEnable, c.enable);
    shown_ = c.shown ? std::set<uint32_t>{t5} : std::set<uint32_t>{};
    rex::Store8(base(), t5 + 9, c.aux);
    const auto lines = Draw();
    const auto texts = Only(lines, "text 2048");
    if (c.text.empty()) {
      EXPECT_TRUE(texts.empty());
      EXPECT_TRUE(Only(lines, "rect").empty());
      continue;
    }
    // Anchors 1107 (7, 70) and 1108 (8, 80): box 1 x 10, its quad widened by the margins at alpha 127.
    EXPECT_EQ(Only(lines, "rect"), std::vector<std::string>{"rect 6,69 3x12 7f"});
    // The pen stays 0,0 because the position fake logs the box and stores only the space in the
    // record. The alpha 7f is the fade 0.5 times 255, cut down to 127.
    EXPECT_EQ(texts, std::vector<std::string>{"text 2048 " + c.text + " ffffff7f 0,0 L12 m13"});
    EXPECT_EQ(Only(lines, "size 30x10").size(), c.wide ? 1u : 0u);
  }
}

}  // namespace
}  // namespace game::online
