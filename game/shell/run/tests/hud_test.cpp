// The emulated run's heads-up text and digits: the label, the run value, each live notification's
// caption, sign and amount, and the second group on the anchors of slot 208's animation.
#include <gtest/gtest.h>

#include "game/assets/addresses.h"
#include "game/assets/id_object_layout.h"
#include "game/resources/hook_records.h"
#include "run_test.h"

namespace game::shell::testing {
namespace {

// Checks what the emulated run's display prints and queues in one draw. The set-up lays the
// offsets, formats, digit keys, captions and points that the drawing reads from guest memory; a
// test then fills sprite slots, ring entries or anchor poses, calls Draw and compares the recorded
// prints and queued sprites. Slot 201 enables the first group, made of label, run value and
// notifications, and slot 208 the second, which takes its positions from an animation's anchors.
constexpr uint32_t kNotify = addr::kEmuNotifyState;
constexpr uint32_t kSign = 0x2604B2;
uint32_t Digit(uint32_t d) { return 0xD1600 + d; }

class HudTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    // The values all differ, so a mixed-up offset shows. 10 and -5 move a caption from its sprite,
    // -20 is the sign's x beside two digits, -10 that of the tens digit or of the sign beside one
    // digit, 5 that of the ones digit, 8 the y of the row, 0.75 the digit scale and 12 the digit
    // step of the second group.
    const float floats[] = {24, 1.5f, 2.5f, 3.5f, 4.5f, 10, -5, -20, -10, 5, 8, 0.75f, 12, 255};
    for (uint32_t k = 0; k < 14; ++k) rex::StoreF32(base(), addr::kEmuHudFloats + 4 * k, floats[k]);
    LayString(addr::kEmuHudFormatA, "%s");
    LayString(addr::kEmuHudFormatB, "%d");
    for (uint32_t d = 0; d < 10; ++d) rex::Store32(base(), addr::kEmuDigitTable + 4 * d, Digit(d));
    // 16 bytes each are enough for the longest caption, "caption 16", with its terminator.
    const uint32_t captions = Alloc(17 * 16);
    for (uint32_t i = 0; i < 17; ++i) {
      LayString(captions + 16 * i, "caption " + std::to_string(i));
      rex::Store32(base(), addr::kEmuCaptionTable + 4 * i, captions + 16 * i);
    }
    rex::StoreF32(base(), kNotify + notify_state::kLabelPoint, 40);
    rex::StoreF32(base(), kNotify + notify_state::kLabelPoint + 4, 50);
    rex::StoreF32(base(), kNotify + notify_state::kValuePoint, 300);
    rex::StoreF32(base(), kNotify + notify_state::kValuePoint + 4, 60);
    // 17 is one past the last notification index, 16, and marks a ring position as empty.
    for (uint32_t k = 0; k < 6; ++k) rex::Store32(base(), kNotify + notify_state::kRing + 4 * k, 17);
  }
  // A live notification at ring position k with its sprite's transform at (tx, ty).
  void Live(uint32_t k, int32_t index, uint32_t amount, float tx, float ty) {
    rex::Store32(base(), kNotify + notify_state::kRing + 4 * k, uint32_t(index));
    // The amount belongs to the notification index, not to the ring position. An index outside 0
    // to 16 is kept from writing beside the table.
    if (index >= 0 && index < 17) rex::Store32(base(), addr::kEmuAmountTable + 4 * uint32_t(index), amount);
    // Ring position k is shown by sprite slot 202 + k.
    Slot& s = slots_[202 + k];
    s.id = 500 + k;
    s.has_transform = true;
    s.tx = tx;
    s.ty = ty;
  }
  void Draw() { Call(addr::kEmuRunHudDraw); }
};

TEST_F(HudTest, LabelValueAndAmountsNewestFirst) {
  slots_[201].id = 77;
  Live(0, 3, 9, 100, 200);
  Live(1, 4, 10, 110, 230);
  Live(2, 5, 150, 120, 260);
  // The position is the one to be written next, so the newest entry is at 2 and the drawing goes
  // back through 1 and 0.
  rex::Store32(base(), kNotify + notify_state::kRingPosition, 3);
  run_value_ = 12345678.9;
  Draw();

  ASSERT_EQ(prints_.size(), 5u);
  const Print& label = prints_[0];
  EXPECT_EQ(label.format, "%s");
  EXPECT_EQ(label.text, "RUN");
  EXPECT_EQ((std::vector<uint8_t>(label.colour, label.colour + 4)), (std::vector<uint8_t>{255, 198, 0, 255}));
  EXPECT_EQ(label.x, 40.0f);
  EXPECT_EQ(label.y, 50.0f);
  EXPECT_EQ(label.layer, 7);
  EXPECT_EQ(label.code, 13);
  EXPECT_EQ(label.extra_x, 1.5f);
  EXPECT_EQ(label.extra_y, 2.5f);
  const Print& value = prints_[1];
  EXPECT_EQ(value.flags, 2u);
  EXPECT_EQ(value.format, "%d");
  // The fraction of 12345678.9 is cut off and all eight digits are printed; the limit of seven
  // digits holds for the second group.
  EXPECT_EQ(value.argument, 12345678u);
  EXPECT_EQ(value.x, 300.0f);
  EXPECT_EQ(value.extra_x, 3.5f);
  const char* captions[3] = {"caption 5", "caption 4", "caption 3"};
  const float origins[3][2] = {{120, 260}, {110, 230}, {100, 200}};
  for (uint32_t n = 0; n < 3; ++n) {
    const Print& p = prints_[2 + n];
    EXPECT_EQ(p.text, captions[n]);
    EXPECT_EQ(p.x, origins[n][0] + 10);
    EXPECT_EQ(p.y, origins[n][1] - 5);
    EXPECT_EQ((std::vector<uint8_t>(p.colour, p.colour + 4)), (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(p.extra_x, 4.5f);
  }
  EXPECT_EQ(fonts_, (std::vector<int32_t>{1, 6, 7, 7, 7}));

  // 150 shows as 99, 10 as sign-left, tens and ones, 9 as a sign and one digit.
  struct Expected {
    uint32_t key;
    float x, y;
  };
  // For the 150 at (120, 260) the sign is at 120 - 20 = 100, the ones digit at 120 + 5 = 125 and
  // the tens digit at 120 - 10 = 110, all at y 260 + 8 = 268. The ones digit is queued before the
  // tens. Beside the single digit of 9 at (100, 200) the sign moves in to 100 - 10 = 90.
  const std::vector<Expected> expected = {
      {kSign, 100, 268}, {Digit(9), 125, 268}, {Digit(9), 110, 268},
      {kSign, 90, 238},  {Digit(0), 115, 238}, {Digit(1), 100, 238},
      {kSign, 90, 208},  {Digit(9), 105, 208},
  };
  ASSERT_EQ(queued_.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(queued_[i].key, expected[i].key) << i;
    EXPECT_EQ(queued_[i].x, expected[i].x) << i;
    EXPECT_EQ(queued_[i].y, expected[i].y) << i;
    EXPECT_EQ(queued_[i].flags, 0x400000u) << i;
    EXPECT_EQ((std::vector<uint32_t>{queued_[i].a, queued_[i].b, queued_[i].queue}),
              (std::vector<uint32_t>{7, 0, 0xFFFFFFFFu}));
  }
  EXPECT_EQ(queued_[0].scale_x, 1.0f);  // the sign keeps the descriptor's scale
  EXPECT_EQ(queued_[1].scale_x, 0.75f);
  EXPECT_EQ(queued_[2].scale_y, 0.75f);
}

TEST_F(HudTest, ANotificationStandsAtTheAnchorPointOfItsSlotsLayoutPoint) {
  // The sprite slots' own query: the slot's object fills a whole 96-byte layout point.
  Unfake(resources::addr::kSpriteSlotQueryState);
  slots_[201].id = 77;
  // The fixture's own transform stays at (0, 0), so the expected 100 and 200 can only come from
  // the point written below.
  Live(0, 3, 9, 0, 0);
  // With the real query in place the slot is read from guest memory, so the object id has to be in
  // the slot's record as well.
  rex::Store32(base(), resources::addr::kSpriteSlots + resources::sprite_slot::kSize * 202 + resources::sprite_slot::kObjectId, 500);
  rex::Store32(base(), kNotify + notify_state::kRingPosition, 1);
  FakeAt(assets::addr::kIdObjectVcall35).Does([](PPCContext& c, uint8_t* b) {
    const uint32_t point = uint32_t(c.r4);
    // Filling the whole point first overwrites whatever lies behind a caller's buffer that is
    // smaller than layout_point::kSize.
    rex::FillGuest(b, point, 0, assets::layout_point::kSize);
    rex::StoreF32(b, point + assets::layout_point::kPoint, 100);
    rex::StoreF32(b, point + assets::layout_point::kPoint + 4, 200);
    rex::StoreF32(b, point + assets::layout_point::kWidth, 7);  // width and height are no position
    rex::StoreF32(b, point + assets::layout_point::kHeight, 8);
    rex::StoreF32(b, point + assets::layout_point::kOpacity, 1);
    // r3 holds the object on entry and the result on return, so it is compared before it is
    // replaced; objects other than 500 report no point.
    c.r3 = uint32_t(c.r3) == 500 ? 1 : 0;
  });
  Draw();
  ASSERT_EQ(prints_.size(), 3u);
  EXPECT_EQ(prints_[2].text, "caption 3");
  EXPECT_EQ(prints_[2].x, 100.0f + 10);
  EXPECT_EQ(prints_[2].y, 200.0f - 5);
}

TEST_F(HudTest, SkipsEmptyFinishedAndForeignEntries) {
  slots_[201].id = 77;
  Live(0, 3, 1, 100, 200);
  Live(1, -4, 1, 100, 200);  // a negative ring entry names no notification
  Live(2, 17, 1, 100, 200);
  Live(3, 6, 1, 100, 200);
  slots_[205].finished = true;
  Live(4, 7, 1, 100, 200);
  slots_[206].has_transform = false;
  // From position 0 the walk wraps to entry 5 and reaches the live entry 0 last, so none of the
  // skipped entries may end it.
  rex::Store32(base(), kNotify + notify_state::kRingPosition, 0);
  Draw();
  ASSERT_EQ(prints_.size(), 3u);
  EXPECT_EQ(prints_[2].text, "caption 3");
  // Amount 1 queues a sign and a single digit.
  EXPECT_EQ(queued_.size(), 2u);
}

TEST_F(HudTest, NothingWithoutSlot201OrOutsideModeThree) {
  Live(0, 3, 9, 100, 200);
  rex::Store32(base(), kNotify + notify_state::kRingPosition, 1);
  Draw();
  EXPECT_TRUE(prints_.empty());
  EXPECT_TRUE(queued_.empty());
  slots_[201].id = 77;
  slots_[208].id = 78;
  // Both groups are enabled by now, so the mode alone has to stop them, before the anchors are
  // evaluated.
  mode_ = 2;
  Draw();
  EXPECT_TRUE(prints_.empty());
  EXPECT_TRUE(queued_.empty());
  EXPECT_TRUE(evaluations_.empty());
}

TEST_F(HudTest, GroupTwoOnTheAnchorsAtTheSlotsTime) {
  slots_[208].id = 78;
  slots_[208].time = 0.25f;
  // Each anchor is given as part, x, y and opacity: 0x589 places the label and 0x588 the value.
  poses_[{0x110040, 0x58B}] = {{0x589, 500, 90, 0.5f}, {0x588, 700, 120, 1.0f}};
  run_value_ = 12345678.0;
  Draw();
  // One evaluation serves both anchors.
  ASSERT_EQ(evaluations_.size(), 1u);
  EXPECT_EQ(evaluations_[0].time, 0.25f);
  ASSERT_EQ(prints_.size(), 1u);
  EXPECT_EQ(prints_[0].text, "RUN");
  EXPECT_EQ(prints_[0].x, 500.0f);
  // The label's alpha is 255 * 0.5 = 127.5, cut to 127.
  EXPECT_EQ((std::vector<uint8_t>(prints_[0].colour, prints_[0].colour + 4)), (std::vector<uint8_t>{255, 198, 0, 127}));
  // Seven digits, right to left from the anchor: 2345678.
  ASSERT_EQ(queued_.size(), 7u);
  // The 8 stands on the anchor at x 700, the 7 at 688 and so on down to the 2 at 700 - 72 = 628;
  // the leading 1 is dropped.
  for (uint32_t i = 0; i < 7; ++i) {
    EXPECT_EQ(queued_[i].key, Digit(8 - i)) << i;
    EXPECT_EQ(queued_[i].x, 700.0f - 12.0f * float(i)) << i;
    EXPECT_EQ(queued_[i].y, 120.0f);
    EXPECT_EQ(queued_[i].flags, 0x100000u);
  }
}

TEST_F(HudTest, GroupTwoValueZeroNegativeAndMissingAnchors) {
  slots_[208].id = 78;
  poses_[{0x110040, 0x58B}] = {{0x588, 700, 120, 1.0f}};
  // Zero still gives one digit, and a negative value is drawn as 0 without a sign.
  for (double v : {0.0, -42.0}) {
    queued_.clear();
    run_value_ = v;
    Draw();
    ASSERT_EQ(queued_.size(), 1u) << v;
    EXPECT_EQ(queued_[0].key, Digit(0)) << v;
  }
  // The pose lacks the label's anchor, 0x589, which leaves out the label but not the value.
  EXPECT_TRUE(prints_.empty());
  poses_.clear();
  queued_.clear();
  Draw();
  EXPECT_TRUE(queued_.empty());
}

}  // namespace
}  // namespace game::shell::testing
