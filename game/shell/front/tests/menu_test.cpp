// Display layers and menus: the menu's input step over scripted pads, layers on the real registry,
// and the caption and text-box drawing of still and animated layers.
#include <gtest/gtest.h>

#include <set>

#include "front_test.h"

namespace game::shell {
namespace {

constexpr uint32_t kPanel = 0x110041;
constexpr uint32_t kDown = 0x44000, kUp = 0x11000, kRight = 0x22000;

// Runs a constructed menu whose accept, cancel and confirm slots log to calls_, so a test sees
// which handler ran, in what order and with what argument.
class MenuTest : public testing::FrontTest {
 protected:
  void SetUp() override {
    FrontTest::SetUp();
    LayFrontConstants();
    LayKind(10, kPanel, 1400, 0);
    LayKind(11, kPanel, 1401, 0);
    menu_ = Alloc(ui_menu::kSize);
    Call(addr::kUiMenuConstruct, {menu_});
    // A derived class: the base table with the move, cancel and confirm slots scripted.
    vtable_ = Alloc(4 * ui_menu::kSlotCount);
    for (uint32_t slot = 0; slot < ui_menu::kSlotCount; ++slot) {
      rex::Store32(base(), vtable_ + 4 * slot, rex::Load32(base(), addr::kUiMenuVtable + 4 * slot));
    }
    // The order must follow the slots from kSlotAcceptVertical on, since k picks the slot, the
    // name and the fake's address together.
    const char* names[4] = {"v", "h", "cancel", "confirm"};
    for (uint32_t k = 0; k < 4; ++k) {
      const uint32_t slot = ui_menu::kSlotAcceptVertical + k, fake = kDerivedSlots + 4 * k;
      rex::Store32(base(), vtable_ + 4 * slot, fake);
      FakeAt(fake).Does([this, k, name = std::string(names[k])](PPCContext& c, uint8_t* b) {
        // Read at the time of the call, so the log shows the cursor already in its new place: a
        // step down from 1 is logged as v+2.
        const uint32_t cursor = rex::Load32(b, menu_ + (k == 1 ? ui_menu::kCursorB : ui_menu::kCursorA));
        if (k < 2) {
          calls_.push_back(name + (int32_t(c.r4) < 0 ? "-" : "+") + std::to_string(cursor));
          c.r3 = k == 0 && refused_.count(int32_t(cursor)) ? 0 : 1;  // the horizontal list takes all
          // Ends an endless search: after 50 entries the move is accepted, so the test fails with
          // a message and does not hang. The count covers one case only if calls_ is cleared
          // before it.
          if (calls_.size() > 50) {
            ADD_FAILURE() << "the input step does not stop";
            c.r3 = 1;
          }
        } else {
          // The number is the handler's argument and not the cursor: a confirm with the cursor on
          // 2 is logged as confirm0, since the pad fakes answer 0 for a pressed button.
          calls_.push_back(name + std::to_string(uint32_t(c.r4)));
        }
      });
    }
    rex::Store32(base(), menu_, vtable_);
  }
  int32_t Word(uint32_t offset) { return int32_t(rex::Load32(base(), menu_ + offset)); }
  void SetWord(uint32_t offset, int32_t v) { rex::Store32(base(), menu_ + offset, uint32_t(v)); }
  uint32_t LayerA() { return menu_ + ui_menu::kLayerA; }
  uint32_t LayerB() { return menu_ + ui_menu::kLayerB; }

  static constexpr uint32_t kDerivedSlots = 0x8FFC0000;
  uint32_t menu_ = 0, vtable_ = 0;
  std::vector<std::string> calls_;
  std::set<int32_t> refused_;
};

TEST_F(MenuTest, ConstructionLaysTheDefaults) {
  EXPECT_EQ(Word(ui_menu::kCaptionA), 729);
  EXPECT_EQ(Word(ui_menu::kCaptionB), 729);
  EXPECT_EQ(Word(ui_menu::kLayerADrawLayer), 19);
  EXPECT_EQ(rex::Load8(base(), menu_ + ui_menu::kLayerAAnimated), 1u);
  EXPECT_EQ(rex::Load32(base(), LayerA()), addr::kUiLayerVtableA);
  EXPECT_EQ(rex::Load32(base(), LayerB()), addr::kUiLayerVtableB);
  EXPECT_NE(rex::Load32(base(), LayerA() + ui_layer::kTransition + ui_transition::kAnchors + 4), 0u) << "the cache's head node";
}

TEST_F(MenuTest, DeletingDestructorFreesOnlyWhenAsked) {
  // The destructor is replaced by a fake, so the block counts below show only the freeing done by
  // the deleting wrapper around it.
  auto& destruct = FakeAt(hud::addr::kUiMenuDestruct);
  Call(top_level::addr::kOperatorNew, {ui_menu::kSize});
  const uint32_t heap_menu = uint32_t(Result());
  Call(addr::kUiMenuConstruct, {heap_menu});
  const size_t blocks = live_blocks().size();
  Call(addr::kUiMenuDeletingDestruct, {menu_, 0});
  EXPECT_EQ(Result(), menu_);
  EXPECT_EQ(live_blocks().size(), blocks);
  Call(addr::kUiMenuDeletingDestruct, {heap_menu, 1});
  EXPECT_EQ(live_blocks().count(heap_menu), 0u);
  ASSERT_EQ(destruct.count(), 2u);
  EXPECT_EQ(uint32_t(destruct.calls()[0].r3), menu_);
  EXPECT_EQ(uint32_t(destruct.calls()[1].r3), heap_menu);
}

// Each row gives the menu's state and the pads for one input step, then the cursors and the log
// expected after it. An accepted move ends the step, so a confirm pressed in the same frame is not
// logged; a move that leaves the cursor in place lets the confirm through.
TEST_F(MenuTest, InputStepOverScriptedPads) {
  struct Case {
    const char* name;
    uint8_t skip;
    int32_t last_a, wrap_a, cursor_a, last_b, cursor_b;
    uint32_t repeat, held, pressed;
    std::set<int32_t> refused;
    int32_t want_a, want_b;
    std::vector<std::string> calls;
  };
  // In "all refused" the search goes from 0 to 1 and 2 and wraps back to 0, its start, without
  // asking about it; the cursor has not changed, so confirm runs. In "cursor outside" the start,
  // 5, lies past the last index 2 and cannot be met again: the step asks about 0, 1 and 2 and
  // leaves the cursor on 5. In "cancel over confirm" both buttons are pressed and only cancel is
  // called.
  const Case cases[] = {
      {"skip frame", 1, 3, 0, 1, 0, 0, kDown, 0, 4, {}, 1, 0, {}},
      {"last 0", 0, 0, 0, 0, 0, 0, kDown, 0, 4, {}, 0, 0, {"confirm0"}},
      {"down accepted", 0, 3, 0, 1, 0, 0, kDown, 0, 4, {}, 2, 0, {"v+2"}},
      {"up held", 0, 3, 0, 1, 0, 0, kUp, kUp, 0, {}, 0, 0, {"v-0"}},
      {"wrap", 0, 2, 1, 2, 0, 0, kDown, 0, 0, {}, 0, 0, {"v+0"}},
      {"end without wrap", 0, 2, 0, 2, 0, 0, kDown, 0, 4, {}, 2, 0, {"confirm0"}},
      {"refused skipped", 0, 3, 0, 1, 0, 0, kDown, 0, 0, {2}, 3, 0, {"v+2", "v+3"}},
      {"all refused", 0, 2, 1, 0, 0, 0, kDown, 0, 4, {0, 1, 2}, 0, 0, {"v+1", "v+2", "confirm0"}},
      {"cancel over confirm", 0, 0, 0, 0, 0, 0, 0, 0, 2 | 4, {}, 0, 0, {"cancel0"}},
      {"cancel button mask", 0, 0, 0, 0, 0, 0, 0, 0, 0x100, {}, 0, 0, {"cancel0"}},
      {"confirm button mask", 0, 0, 0, 0, 0, 0, 0, 0, 0x200, {}, 0, 0, {"confirm0"}},
      {"horizontal", 0, 0, 0, 0, 2, 0, kRight, 0, 4, {}, 0, 1, {"h+1"}},
      {"refused vertical falls to horizontal", 0, 2, 0, 0, 2, 0, kDown | kRight, 0, 0, {1, 2}, 0, 1,
       {"v+1", "v+2", "h+1"}},
      {"cursor outside", 0, 2, 1, 5, 0, 0, kDown, 0, 0, {0, 1, 2}, 5, 0, {"v+0", "v+1", "v+2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls_.clear();
    refused_ = c.refused;
    rex::Store8(base(), menu_ + ui_menu::kSkipInput, c.skip);
    SetWord(ui_menu::kLastA, c.last_a);
    rex::Store8(base(), menu_ + ui_menu::kWrapA, uint8_t(c.wrap_a));
    SetWord(ui_menu::kCursorA, c.cursor_a);
    SetWord(ui_menu::kLastB, c.last_b);
    SetWord(ui_menu::kCursorB, c.cursor_b);
    repeat_ = c.repeat;
    held_ = c.held;
    pressed_ = c.pressed;
    Call(addr::kUiMenuHandleInput, {menu_});
    EXPECT_EQ(Result(), 0u);
    EXPECT_EQ(Word(ui_menu::kCursorA), c.want_a);
    EXPECT_EQ(Word(ui_menu::kCursorB), c.want_b);
    EXPECT_EQ(calls_, c.calls);
    // The skip flag lasts one step: the row that sets it loses its move and its confirm, and finds
    // the flag cleared.
    EXPECT_EQ(rex::Load8(base(), menu_ + ui_menu::kSkipInput), 0u);
  }
}

TEST_F(MenuTest, DefaultHandlersPlayTheirSoundsAndCaptionsFollowTheLanguage) {
  Call(addr::kUiMenuOnMoveDefault, {menu_, 1});
  EXPECT_EQ(Result(), 1u);
  Call(addr::kUiMenuOnCancelDefault, {menu_, 0});
  Call(addr::kUiMenuOnConfirmDefault, {menu_, 0});
  EXPECT_EQ(sounds_, (std::vector<std::string>{"move", "cancel", "confirm"}));
  EXPECT_EQ(rex::Load8(base(), menu_ + ui_menu::kChoiceTaken), 1u);
  const uint32_t english = LayText(30, "Options");
  Call(addr::kUiMenuSetCaptionA, {menu_, 30});
  EXPECT_EQ(rex::Load32(base(), LayerA() + ui_layer::kText), english);
  // The same id now has a new address, so the comparison below shows that the caption was looked
  // up again. The skip flag set next shows that this does not depend on input being handled.
  const uint32_t french = LayText(30, "Reglages");
  rex::Store8(base(), menu_ + ui_menu::kSkipInput, 1);
  Call(addr::kUiMenuHandleInput, {menu_});
  EXPECT_EQ(rex::Load32(base(), LayerA() + ui_layer::kText), french) << "refreshed even in the skipped frame";
  Call(addr::kUiMenuSetCaptionB, {menu_, 729});
  EXPECT_EQ(rex::Load32(base(), LayerB() + ui_layer::kText), 0u);
}

TEST_F(MenuTest, OpenStartsBothLayersOnTheRegistryAndCloseEndsThem) {
  SetWord(ui_menu::kCursorA, 2);
  Call(addr::kUiMenuSetLayerBAnimated, {menu_, 0});
  // Draw order 22 puts the intro object on 21, one below it; in the caption tests a layer with 19
  // draws its text on 20, one above.
  Call(addr::kUiMenuSetLayerADrawOrder, {menu_, 22});
  Call(addr::kUiMenuOpen, {menu_});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(Word(ui_menu::kCursorA), 2) << "the cursors are kept";
  EXPECT_EQ(rex::Load8(base(), menu_ + ui_menu::kSkipInput), 1u);
  Update();
  Update();
  Call(addr::kUiMenuLayersAlive, {menu_});
  EXPECT_EQ(Result(), 1u);
  const uint32_t intro = rex::Load32(base(), LayerA() + ui_layer::kTransition + ui_transition::kMainObject);
  ASSERT_NE(intro, 0u);
  EXPECT_EQ(Object(intro).sequence, 1400u) << "kind 10";
  EXPECT_EQ(Object(intro).layer, 21);
  EXPECT_EQ(rex::Load8(base(), LayerA() + ui_layer::kFlags), 0xC0u);
  // Bit 0x40 is the animated one: without it B creates no main object, and its frame count runs.
  EXPECT_EQ(rex::Load8(base(), LayerB() + ui_layer::kFlags), 0x80u) << "layer B is still";
  EXPECT_EQ(rex::Load32(base(), LayerB() + ui_layer::kTransition + ui_transition::kMainObject), 0u);
  EXPECT_GE(rex::Load32(base(), LayerB() + ui_layer::kFrameCount), 1u);
  Call(addr::kUiMenuClose, {menu_});
  EXPECT_EQ(Word(ui_menu::kCaptionA), 729);
  // The object goes at once, before another update; the layers are checked only after four more
  // updates.
  EXPECT_TRUE(Object(intro).destroyed);
  for (int i = 0; i < 4; ++i) Update();
  Call(addr::kUiMenuLayersAlive, {menu_});
  EXPECT_EQ(Result(), 0u);
}

// Builds a layer by hand, with its own table, and follows its states one update at a time, so the
// number of updates between the checks is part of what is tested.
TEST_F(MenuTest, TransientLayerPlaysOneOutroAndEndsItself) {
  const uint32_t vtable = Alloc(4 * ui_layer::kSlotCount);
  LayWords(vtable, {addr::kUiLayerNoOperation, addr::kUiLayerStart, addr::kUiLayerUpdateTransient,
                    addr::kUiLayerNoOperation, addr::kUiLayerNoOperation, addr::kUiLayerNoOperation,
                    addr::kUiLayerNoOperation});
  const uint32_t layer = Alloc(ui_layer::kSize), name = Alloc(16);
  LayString(name, "banner");
  // The object is constructed before its table is replaced, and the map, the reset and the flags
  // are done before AddChild, after which the registry's updates run the layer.
  Call(top_level::addr::kRegistryObjectConstruct, {layer});
  rex::Store32(base(), layer, vtable);
  guest::GuestMap(ctx, base(), layer + ui_layer::kTransition + ui_transition::kAnchors, assets::kLayoutPointNodeSize).Construct();
  Call(addr::kUiLayerReset, {layer});
  rex::Store8(base(), layer + ui_layer::kFlags, 0xC8);  // the marker bit picks kind 11
  Call(top_level::addr::kRegistryAddChild, {layer, name});
  const uint32_t transition = layer + ui_layer::kTransition;
  auto main = [&] { return rex::Load32(base(), transition + ui_transition::kMainObject); };
  auto outros = [&] {
    int n = 0;
    // objects_ keeps destroyed objects, so this counts the outros made so far and not those still
    // alive.
    for (auto& [id, o] : objects_) n += o.start_label == 1070;
    return n;
  };
  Update();
  Update();
  ASSERT_NE(main(), 0u);
  EXPECT_EQ(Object(main()).sequence, 1401u);
  Finish(main());
  Update();  // hold reached: the outro is asked for at once
  EXPECT_EQ(rex::Load32(base(), transition + ui_transition::kState), uint32_t(ui_transition::kHideRequested));
  // The request is taken up one update later, which creates the outro object.
  Update();
  EXPECT_EQ(outros(), 1);
  // The derived class shows it again: no second outro request.
  Call(addr::kUiTransitionShow, {transition, 11});
  Update();
  Finish(main());
  Update();
  Update();
  // Finishing the second intro leaves the transition in its hold, where the first one went
  // straight on to HideRequested.
  EXPECT_EQ(rex::Load32(base(), transition + ui_transition::kState), uint32_t(ui_transition::kHolding));
  EXPECT_EQ(outros(), 1);
  Call(addr::kUiTransitionHide, {transition});
  Update();
  Finish(main());
  Update();  // the outro ends
  Update();  // the layer ends itself
  Update();
  Update();
  Call(top_level::addr::kRegistryContains, {layer});
  EXPECT_EQ(Result(), 0u);
}

class CaptionTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    layer_ = LayerA();
    text_ = LayText(40, "Options");
    rex::Store32(base(), layer_ + ui_layer::kText, text_);
    rex::Store32(base(), layer_ + ui_layer::kDrawLayer, 19);
    measure_width_ = 60.0f;
    measure_height_ = 20.0f;
  }
  // Bit 0x80 without 0x40 makes a still layer, whose pose is evaluated at a time taken from the
  // frame count.
  void Still(uint8_t extra_flags, int32_t frames) {
    rex::Store8(base(), layer_ + ui_layer::kFlags, uint8_t(0x80 | extra_flags));
    rex::Store32(base(), layer_ + ui_layer::kFrameCount, uint32_t(frames));
  }
  // An animated layer whose transition has reached the hold.
  void Animated(uint8_t extra_flags) {
    // The first update creates the main object; the second finds it finished and enters the hold,
    // the state in which an animated caption is drawn.
    rex::Store8(base(), layer_ + ui_layer::kFlags, uint8_t(0xC0 | extra_flags));
    Call(addr::kUiLayerStart, {layer_});
    const uint32_t transition = layer_ + ui_layer::kTransition;
    Call(addr::kUiTransitionUpdate, {transition});
    Finish(rex::Load32(base(), transition + ui_transition::kMainObject));
    Call(addr::kUiTransitionUpdate, {transition});
  }
  void Draw() { Call(addr::kUiLayerDrawCaption, {layer_}); }
  uint32_t layer_ = 0, text_ = 0;
};

TEST_F(CaptionTest, NothingIsDrawnHiddenWithoutTextOrDuringTheIntro) {
  // The caption takes its y from 1105 and its x from 1106, and needs both.
  Script(kPanel, 1118, {{1105, 0.0f, 50.0f, 1.0f}, {1106, 100.0f, 0.0f, 1.0f}});
  Still(0, 0);
  rex::Store8(base(), layer_ + ui_layer::kFlags, 0x00);
  Draw();
  Still(0, 0);
  rex::Store32(base(), layer_ + ui_layer::kText, 0);
  Draw();
  rex::Store32(base(), layer_ + ui_layer::kText, text_);
  rex::Store8(base(), layer_ + ui_layer::kFlags, 0xC0);
  Call(addr::kUiLayerStart, {layer_});
  Call(addr::kUiTransitionUpdate, {layer_ + ui_layer::kTransition});  // intro
  Draw();
  EXPECT_TRUE(prints_.empty());
  Still(0, 0);
  Draw();
  EXPECT_EQ(prints_.size(), 1u);
}

// Poses exist at exactly 10 and 30. With 45 frames the time stays at 30; an evaluation at 45 would
// find no anchors and print nothing.
TEST_F(CaptionTest, StillCaptionFollowsTheLayoutForThirtyFrames) {
  ScriptAt(kPanel, 1118, 10.0f, {{1105, 0.0f, 40.0f, 1.0f}, {1106, 90.0f, 0.0f, 1.0f}});
  ScriptAt(kPanel, 1118, 30.0f, {{1105, 0.0f, 50.0f, 1.0f}, {1106, 100.0f, 0.0f, 1.0f}});
  for (int32_t frames : {10, 30, 45}) {
    prints_.clear();
    Still(0, frames);
    Draw();
    ASSERT_EQ(prints_.size(), 1u);
    EXPECT_EQ(prints_[0].pen_x, frames == 10 ? 90.0f : 100.0f);
    EXPECT_EQ(prints_[0].pen_y, frames == 10 ? 40.0f : 50.0f);
    EXPECT_EQ(evaluations_.back().time, frames == 10 ? 10.0f : 30.0f);
  }
  EXPECT_EQ(prints_[0].flags, 2u);
  EXPECT_EQ(prints_[0].text, "Options");
  EXPECT_EQ(prints_[0].colour[3], 255);
  EXPECT_EQ(prints_[0].layer, 20);
  EXPECT_TRUE(sprites_.empty()) << "no bar without bit 4";
  // A missing anchor draws nothing.
  ScriptAt(kPanel, 1118, 5.0f, {{1105, 0.0f, 40.0f, 1.0f}});
  prints_.clear();
  Still(0, 5);
  const size_t blocks = live_blocks().size();
  Draw();
  EXPECT_TRUE(prints_.empty());
  EXPECT_EQ(live_blocks().size(), blocks) << "the pose's maps are freed";
}

TEST_F(CaptionTest, StillLayerWithBarBitGetsTheDarkBarAnimatedDoesNot) {
  Script(kPanel, 1118, {{1105, 0.0f, 50.0f, 1.0f}, {1106, 100.0f, 0.0f, 1.0f}});
  Still(0x10, 30);
  Draw();
  ASSERT_EQ(sprites_.size(), 1u);
  // x 100, y 50, caption 60 x 20, glyph 16 x 20, factor 0.5, screen width 1280.
  EXPECT_EQ(sprites_[0].x, 36.0f);
  EXPECT_EQ(sprites_[0].y, 45.0f);
  // The caption ends at x 100, so it starts at 100 - 60 = 40, and 1280 - 40 = 1240 is the rest of
  // the screen. The bar's x of 36 is that start less the margin of 4.
  EXPECT_EQ(sprites_[0].width, 1240.0f);
  EXPECT_EQ(sprites_[0].height, 30.0f);
  EXPECT_EQ(sprites_[0].colour, 0x0000007Fu);
  EXPECT_EQ(sprites_[0].layer, 20);
  Script(kPanel, 1400, {{1105, 0.0f, 50.0f, 1.0f}, {1106, 100.0f, 0.0f, 0.5f}});
  Animated(0x10);
  Draw();
  EXPECT_EQ(sprites_.size(), 1u);
  ASSERT_EQ(prints_.size(), 2u);
  // 0.5 x 255 = 127.5 is cut to 127, not rounded up.
  EXPECT_EQ(prints_[1].colour[3], 127) << "the opacity of anchor 1106";
}

// Bit 0x08 picks kind 11 and so sequence 1401. With a caption 60 wide at (100, 50) and a font 20
// high, the companion's x is 100 - 60 - 8 = 32 and its y is 50 + 20 x 0.5 = 60.
TEST_F(CaptionTest, MarkerPlacesTheCompanionBesideTheCaptionWithoutABar) {
  Script(kPanel, 1401, {{1105, 0.0f, 50.0f, 1.0f}, {1106, 100.0f, 0.0f, 1.0f}, {1113, 0.0f, 0.0f, 1.0f},
                        {1114, 10.0f, 0.0f, 1.0f}});
  Animated(0x08);
  const uint32_t companion = rex::Load32(base(), layer_ + ui_layer::kTransition + ui_transition::kCompanionObject);
  ASSERT_NE(companion, 0u);
  Draw();
  EXPECT_EQ(Object(companion).position[0], 32.0f) << "x - caption width - cursor offset";
  EXPECT_EQ(Object(companion).position[1], 60.0f) << "y + font height x cursor factor";
  EXPECT_TRUE(quads_.empty());
  EXPECT_EQ(rex::Load8(base(), layer_ + ui_layer::kTransition + ui_transition::kCompanionShown), 1u);
}

TEST_F(CaptionTest, TextBoxWrapsBetweenTheCorners) {
  Script(kPanel, 1058, {{1108, 300.0f, 200.0f, 1.0f}});
  Still(0, 3);
  Call(addr::kUiLayerDrawTextBox, {layer_});
  ASSERT_EQ(prints_.size(), 1u);
  EXPECT_EQ(prints_[0].flags, 0x800u);
  EXPECT_TRUE(prints_[0].in_box);
  EXPECT_EQ(prints_[0].box[2], 300.0f) << "without anchor 1107 the box starts at zero";
  // The opacity comes from 1107 as well, so without that anchor the text is still printed, but
  // with opacity 0.
  EXPECT_EQ(prints_[0].colour[3], 0);
  Script(kPanel, 1058, {{1107, 20.0f, 40.0f, 1.0f}, {1108, 300.0f, 200.0f, 1.0f}});
  Call(addr::kUiLayerDrawTextBox, {layer_});
  ASSERT_EQ(prints_.size(), 2u);
  EXPECT_EQ(prints_[1].box[0], 20.0f);
  EXPECT_EQ(prints_[1].box[1], 40.0f);
  // The box is kept as a corner and a size: 300 - 20 = 280 wide and 200 - 40 = 160 high.
  EXPECT_EQ(prints_[1].box[2], 280.0f);
  EXPECT_EQ(prints_[1].box[3], 160.0f);
  EXPECT_EQ(prints_[1].colour[3], 255);
  // An animated layer reads its anchors from its kind's sequence, here 1400, where the still one
  // used 1058.
  Script(kPanel, 1400, {{1107, 20.0f, 40.0f, 0.5f}, {1108, 300.0f, 200.0f, 1.0f}});
  Animated(0);
  Call(addr::kUiLayerDrawTextBox, {layer_});
  ASSERT_EQ(prints_.size(), 3u);
  EXPECT_EQ(prints_[2].box[3], 160.0f);
  EXPECT_EQ(prints_[2].colour[3], 127);
}

}  // namespace
}  // namespace game::shell
