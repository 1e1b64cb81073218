// The start-selection menu's draw against recorded calls (see menu_draw_test.h).
#include "menu_draw_test.h"

namespace game::screens::testing {
namespace {

// Runs the draw routine once on a laid-out menu and compares what it hands to the sprite, text and
// marker functions. SetUp plants layout constants, sprite keys and format strings in guest memory,
// then replaces the drawing functions with fakes that each append one readable line to calls_. A
// test chooses the panels through shown_, calls Draw and filters the log by the start of each
// line. Since the log keeps the call order, the expected lists also fix which item is drawn over
// which.
class StartSelectDrawTest : public MenuDrawTest {
 protected:
  static constexpr uint32_t kList = kStartSelect + start_select_menu::kListTransition;
  static constexpr uint32_t kPrompt = kStartSelect + start_select_menu::kPromptTransition;
  static constexpr uint32_t kNotice = kStartSelect + start_select_menu::kNoticeTransition;
  void SetUp() override {
    MenuDrawTest::SetUp();
    // Small, distinct offsets let each logged coordinate be traced to its source. A cell's x is
    // the row's x plus 20 plus 8 per cell, so cell 4 of a row at x 10 lies at 10 + 20 + 32 = 62.
    const std::pair<uint32_t, float> constants[] = {{addr::kMenuHoldOffset, 3.0f},        {addr::kStartSelectRowSpriteX, 5.0f},
                                                    {addr::kStartSelectCellX, 20.0f},      {addr::kStartSelectCellPitch, 8.0f},
                                                    {addr::kStartSelectLabelOffsetY, 7.0f}, {addr::kStartSelectLabelFontSize, 12.0f},
                                                    {addr::kStartSelectShadowOffset, 2.0f}};
    for (auto [at, v] : constants) rex::StoreF32(base(), at, v);
    for (uint32_t i = 0; i < 3; ++i) rex::Store32(base(), addr::kStartSelectRowSpriteKeys + 4 * i, 0x500 + i);
    // Ten keys for each of the three rows, in order: row 1, cell 9 is entry 19 and has key 0x1013.
    for (uint32_t i = 0; i < 30; ++i) rex::Store32(base(), addr::kStartSelectDoneCellKeys + 4 * i, 0x1000 + i);
    // The lengths count the terminating zero, so three characters take 4 bytes, and the next two
    // formats take 6 and 9.
    rex::CopyToGuest(base(), addr::kStartSelectNoteFormat, "n%s", 4);
    rex::CopyToGuest(base(), addr::kStartSelectPairFormat, "%s/%s", 6);
    rex::CopyToGuest(base(), addr::kStartSelectValueFormat, "%s %s %s", 9);
    SetS32(kStartSelect + start_select_menu::kMarkerId, 77);
    SetS32(kStartSelect + shell::ui_menu::kLastA, 2);
    // The selection is row 1, cell 4, which gives the marker position and the texts numbered 614
    // and 714.
    SetS32(kStartSelect + shell::ui_menu::kCursorA, 1);
    SetS32(kStartSelect + shell::ui_menu::kCursorB, 4);
    for (uint32_t r = 0; r < 3; ++r) SetS32(kStartSelect + start_select_menu::kRowNumbers + 4 * r, 4);
    progress(2, 10, 0);
    // A non-zero r4 hides the object and zero shows it.
    FakeAt(assets::addr::kIdObjectVcall16).Does([this](PPCContext& c, uint8_t*) {
      calls_.push_back("Marker(" + std::to_string(c.r3) + (c.r4 ? ",hide)" : ",show)"));
    });
    FakeAt(assets::addr::kIdObjectVcall27).Does([this](PPCContext& c, uint8_t*) {
      calls_.push_back("MarkerAt(" + std::to_string(c.r3) + "," + Num(c.f1) + "," + Num(c.f2) + "," + Num(c.f3) + ")");
    });
    // Replaced without logging, because these tests don't check this call.
    FakeAt(assets::addr::kIdObjectDescInit3D);
    FakeAt(hud::addr::kSpriteDescInit).Does([this](PPCContext&, uint8_t*) { calls_.push_back("SpriteDescInit"); });
    // The descriptor is read from guest memory at the moment it is queued. Key and flags are
    // written in hex, positions and the rest in decimal.
    FakeAt(text_draw::addr::kDrawQueueAddDesc).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t d = uint32_t(c.r3);
      std::ostringstream o;
      o << "Desc(" << std::hex << rex::Load32(b, d + text_draw::sprite_desc::kKey) << std::dec << "," << Num(rex::LoadF32(b, d + text_draw::sprite_desc::kTranslation)) << ","
        << Num(rex::LoadF32(b, d + text_draw::sprite_desc::kTranslation + 4)) << ",f=" << std::hex << rex::Load32(b, d + text_draw::sprite_desc::kFlags) << std::dec
        << ",lay=" << rex::Load32(b, d + text_draw::sprite_desc::kLayout) << ",slot=" << c.r4 << "," << c.r5 << "," << int32_t(c.r6) << ")";
      calls_.push_back(o.str());
    });
    // r4 points to four floats, logged as x, y, width and height.
    FakeAt(graphics::addr::kTextRecordSetPosition).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t box = uint32_t(c.r4);
      calls_.push_back("Box(" + Num(rex::LoadF32(b, box)) + "," + Num(rex::LoadF32(b, box + 4)) + "," + Num(rex::LoadF32(b, box + 8)) +
                       "," + Num(rex::LoadF32(b, box + 12)) + "," + std::to_string(c.r5) + ")");
    });
    // The text number encodes the arguments as 600 + 10 * row + cell, so a wrong row or cell would
    // show as another number. The name texts below do the same from 700.
    FakeAt(eh::kParamSetTitleText).Does([this](PPCContext& c, uint8_t*) { c.r3 = texts_ + 8 * (600 + uint32_t(c.r3) * 10 + uint32_t(c.r4)); });
    FakeAt(eh::kParamSetNameText).Does([this](PPCContext& c, uint8_t*) { c.r3 = texts_ + 8 * (700 + uint32_t(c.r3) * 10 + uint32_t(c.r4)); });
    // Fills the three summary fields that the draw reads: a byte at offset 0, a number at 4 and a
    // byte at 8. The two bytes come from members so that a test can switch them.
    FakeAt(eh::kParamSetSummary).Does([this](PPCContext& c, uint8_t* b) {
      rex::Store8(b, uint32_t(c.r3), hold_);
      rex::Store32(b, uint32_t(c.r3) + 4, 42);
      rex::Store8(b, uint32_t(c.r3) + 8, aux_);
    });
    // Besides logging, this must write the digits into the guest string, because the value line
    // prints that string afterwards.
    FakeAt(hud::addr::kDigitsToTextString).Does([this](PPCContext& c, uint8_t* b) {
      calls_.push_back("Digits(" + std::to_string(c.r4) + ")");
      guest::GuestString(c, b, uint32_t(c.r3)).Assign(std::to_string(c.r4));
    });
    // The multi-argument prints: the texts in their order.
    FakeAt(gfx::kTextPrintfDefault).Does([this](PPCContext& c, uint8_t* b) {
      // This format takes two texts, so it gets its own log line; any other format goes through
      // the shared logger, which takes one text.
      if (uint32_t(c.r4) == addr::kStartSelectPairFormat) {
        calls_.push_back("Pair(" + Str(uint32_t(c.r5)) + "," + Str(uint32_t(c.r6)) + ")");
        return;
      }
      Printed(b, uint32_t(c.r3), 1, uint32_t(c.r4), uint32_t(c.r5));
    });
    // The flags come in r4 here, which moves the format and its texts one register further than in
    // the fake above.
    FakeAt(gfx::kTextPrintfFlags).Does([this](PPCContext& c, uint8_t* b) {
      if (uint32_t(c.r5) == addr::kStartSelectValueFormat) {
        calls_.push_back("Value(" + std::to_string(c.r4) + "," + Str(uint32_t(c.r6)) + "," + Str(uint32_t(c.r7)) + "," +
                         Str(uint32_t(c.r8)) + ")");
        return;
      }
      Printed(b, uint32_t(c.r3), uint32_t(c.r4), uint32_t(c.r5), uint32_t(c.r6));
    });
    // Each element has an id, a position and an opacity. Ids 1344 and 1345 place rows 0 and 1 at y
    // 100 and 130, and row 2 is expected one more step of 30 down, at 160. Ids 1107 and 1108 are
    // opposite corners of the text box: 200,300 and 400,340 give a box 200 wide and 40 high.
    Element(kList, 1104, 10, 20, 1.0f);
    Element(kList, 1344, 10, 100, 1.0f);
    Element(kList, 1345, 10, 130, 1.0f);
    Element(kList, 1113, 10, 105, 1.0f);
    Element(kList, 1107, 200, 300, 1.0f);
    Element(kList, 1108, 400, 340, 1.0f);
  }
  // Returned by the summary fake. hold_ decides whether the prompt shows its note, and aux_
  // chooses between texts 327 and 326.
  uint8_t hold_ = 1, aux_ = 1;
};

TEST_F(StartSelectDrawTest, ListPanelFilesRowsCellsAndTheMarker) {
  shown_.insert(kList);
  Draw(addr::kStartSelectMenuDraw, kStartSelect);
  const auto descs = Only({"Desc"});
  // Each row files its own sprite and then ten cells, which makes 3 * 11 = 33. The check must stop
  // the test when it fails, because the lines below index into the list.
  ASSERT_EQ(descs.size(), 33u);
  // Row 0 (progress 2): done, done, current, locked...; row 1 (10): all done; row 2 (0): current first.
  EXPECT_EQ(descs[0], "Desc(500,15,100,f=400000,lay=13,slot=16,0,-1)");
  // Entry 1 is row 0, cell 0: x is 10 + 20 = 30, and the key comes from the table of done cells.
  EXPECT_EQ(descs[1], "Desc(1000,30,100,f=400000,lay=13,slot=16,0,-1)");
  EXPECT_EQ(descs[3], "Desc(26047e,46,100,f=400000,lay=13,slot=16,0,-1)");
  EXPECT_EQ(descs[4], "Desc(260481,54,100,f=400000,lay=13,slot=16,0,-1)");
  // Entry 21 is row 1, cell 9, at x 30 + 9 * 8 = 102. With a progress of 10 even the last cell is
  // done.
  EXPECT_EQ(descs[21], "Desc(1013,102,130,f=400000,lay=13,slot=16,0,-1)");
  EXPECT_EQ(descs[23], "Desc(260480,30,160,f=400000,lay=13,slot=16,0,-1)");
  EXPECT_EQ(descs[24], "Desc(260483,38,160,f=400000,lay=13,slot=16,0,-1)");
  // The marker is hidden first and shown again only after it has been placed at the selected cell.
  EXPECT_EQ(Only({"Marker", "HoldStep", "SpriteDescInit"}),
            (std::vector<std::string>{"Marker(77,hide)", "SpriteDescInit", "HoldStep(startselect.list,13,135,30)",
                                      "MarkerAt(77,62,130,0)", "Marker(77,show)", "SpriteDescInit", "SpriteDescInit"}));
  EXPECT_EQ(Only({"Text(", "Box"}), (std::vector<std::string>{
                                        "Text(1,t259,c=ee0000ff,at=10,20,slot=16,lay=13,font=6)",
                                        "Box(200,300,200,40,13)",
                                        "Text(2048,t614,c=ffffffff,at=10,20,slot=16,lay=13,font=1)",
                                        "Text(1,t315,c=ffffffff,at=200,307,slot=16,lay=13,font=1)",
                                        "Text(1,t714,c=ffc600ff,at=200,307,slot=16,lay=13,font=1)",
                                    }));
  // Hidden list: only the marker is hidden.
  shown_.clear();
  // The expected list below holds nothing from the first draw, because Draw begins with an empty
  // log.
  Draw(addr::kStartSelectMenuDraw, kStartSelect);
  EXPECT_EQ(Only({"Marker", "Desc", "Text(", "HoldStep"}), (std::vector<std::string>{"Marker(77,hide)"}));
}

TEST_F(StartSelectDrawTest, PromptAndNoticePanels) {
  shown_ = {kPrompt, kNotice};
  Element(kPrompt, 1104, 10, 20, 1.0f);
  Element(kPrompt, 1347, 11, 40, 1.0f);
  // Half opacity turns the alpha of the texts in this box from ff into 7f.
  Element(kPrompt, 1107, 200, 300, 0.5f);
  Element(kPrompt, 1108, 400, 340, 1.0f);
  Element(kPrompt, 1350, 12, 60, 1.0f);
  Element(kPrompt, 1351, 13, 80, 1.0f);
  Element(kNotice, 1343, 50, 60, 1.0f);
  Element(kNotice, 1107, 20, 30, 1.0f);
  Element(kNotice, 1108, 40, 50, 1.0f);
  Draw(addr::kStartSelectMenuDraw, kStartSelect);
  // The notice title is drawn twice: first at 52,62, moved by the shadow offset of 2, and then at
  // 50,60 on top of it. Its box runs from 20,30 to 40,50 and so measures 20 by 20. The 42 is the
  // number from the summary fake, turned into digits before the value line prints it.
  EXPECT_EQ(Only({"Text(", "Pair", "Value", "Digits", "Box"}),
            (std::vector<std::string>{
                "Text(1,t259,c=ee0000ff,at=10,20,slot=16,lay=13,font=6)",
                "Text(1,t322,c=ee0000ff,at=11,40,slot=16,lay=13,font=6)",
                "Box(200,300,200,40,13)",
                "Text(2048,t614,c=ffffff7f,at=11,40,slot=16,lay=13,font=1)",
                "Text(1,t328,plain,c=ffc6007f,at=11,40,slot=16,lay=13,font=1)",
                "Pair(t323,t325)",
                "Digits(42)",
                "Value(2,42,t324,t327)",
                "Text(8,t329,c=ffffffff,at=52,62,slot=20,lay=13,font=6)",
                "Text(8,t329,c=3c3f48ff,at=50,60,slot=20,lay=13,font=6)",
                "Box(20,30,20,20,13)",
                "Text(2048,t330,c=ffffffff,at=50,60,slot=20,lay=13,font=1)",
            }));
  // Without the flag no note; the other selector shows text 326.
  hold_ = 0, aux_ = 0;
  // Assigning the set instead of inserting into it also takes the notice away, so the lines
  // checked here come from the prompt alone.
  shown_ = {kPrompt};
  Draw(addr::kStartSelectMenuDraw, kStartSelect);
  EXPECT_TRUE(Only({"Text(1,t328"}).empty());
  EXPECT_EQ(Only({"Value"}), (std::vector<std::string>{"Value(2,42,t324,t326)"}));
}

}  // namespace
}  // namespace game::screens::testing
