// Arrow pairs of value selectors and the display-object holders.
#include <gtest/gtest.h>

#include <limits>

#include "front_test.h"

namespace game::shell {
namespace {

// Drives the arrow pairs and single-object holders through their guest addresses and checks the
// fake display objects that result. SetUp lays the constants and one initialised trio; Place
// passes a placement in the float registers, and Left and Right read back the current object ids.
// Most tests compare ids before and after a call, since a rebuilt arrow shows up as a new id. The
// last two cover the variant with two free points and the holder that owns a single id.
class ArrowsTest : public testing::FrontTest {
 protected:
  void SetUp() override {
    FrontTest::SetUp();
    LayFrontConstants();  // alignment factor 0.5
    LayF32(addr::kArrowOffset, 6.0f);
    trio_ = Alloc(sprite_trio::kPointsSize);
    Call(addr::kSpriteTrioInit, {trio_});
  }
  // Position, width and scale travel in f1 to f4, the alignment and draw layer 27 as integer
  // arguments.
  void Place(float x, float y, float width, float scale = 1.0f, int32_t alignment = 0) {
    ctx.f1 = x;
    ctx.f2 = y;
    ctx.f3 = width;
    ctx.f4 = scale;
    Call(addr::kSpriteTrioPlace, {trio_, uint32_t(alignment), 27});
  }
  uint32_t Left() { return rex::Load32(base(), trio_ + sprite_trio::kLeftArrow); }
  uint32_t Right() { return rex::Load32(base(), trio_ + sprite_trio::kRightArrow); }
  // Side -1 is the left arrow and 1 the right; 0 addresses neither.
  void SetSide(int32_t side, uint32_t shown) { Call(addr::kSpriteTrioSetSideFlag, {trio_, uint32_t(side), shown}); }
  uint32_t trio_ = 0;
};

TEST_F(ArrowsTest, FirstPlacementBuildsBothArrowsAroundTheCentre) {
  // The shift is width times factor, 40 x 0.5 = 20: alignment 1 moves the centre from 100 to 120,
  // 4 moves it to 80, and 0 and 2 leave it.
  for (auto [alignment, centre] : {std::pair{0, 100.0f}, std::pair{1, 120.0f}, std::pair{4, 80.0f}, std::pair{2, 100.0f}}) {
    SCOPED_TRACE(alignment);
    // Without the release, the arrows of the previous alignment would still exist and this would
    // not be a first placement.
    Call(addr::kSpriteTrioRelease, {trio_});
    Place(100.0f, 50.0f, 40.0f, 2.0f, alignment);
    const testing::FakeObject &left = Object(Left()), &right = Object(Right());
    // 40 x 0.5 + 6 = 26 on either side of the centre, so alignment 1 gives 94 and 146.
    EXPECT_EQ(left.position[0], centre - 26.0f) << "width x factor + arrow offset";
    EXPECT_EQ(right.position[0], centre + 26.0f);
    EXPECT_EQ(left.position[1], 50.0f);
    EXPECT_EQ(left.scale[0], -1.0f) << "mirrored";
    EXPECT_EQ(right.scale[0], 1.0f);
    // The scale argument reaches the vertical axis only; the horizontal one carries just the
    // mirroring.
    EXPECT_EQ(left.scale[1], 2.0f);
    EXPECT_EQ(left.scale[2], 1.0f);
    EXPECT_EQ(left.key, 0x110041u);
    EXPECT_EQ(left.sequence, 1142u);
    EXPECT_EQ(left.flags, 0x20000u);
    EXPECT_EQ(left.layer, 27);
    // The record keeps the aligned centre, not the x that was passed in.
    EXPECT_EQ(rex::LoadF32(base(), trio_ + sprite_trio::kX), centre);
  }
}

TEST_F(ArrowsTest, MarksFollowShownAndPressed) {
  // Start and end labels per case. Equal labels are a steady look, 1268 bright and 1269 dim;
  // different ones play from one look to another, such as 1268 to 1256 for a press.
  const struct {
    uint32_t shown;
    bool pressed;
    int32_t first, second;
  } cases[] = {{1, false, 1268, 1268}, {1, true, 1268, 1256}, {0, false, 1269, 1269}, {0, true, 1268, 1269}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "shown " << c.shown << " pressed " << c.pressed);
    Call(addr::kSpriteTrioRelease, {trio_});
    // Set again for each case, because an earlier case may have left the side switched off.
    SetSide(-1, 1);
    Place(100.0f, 50.0f, 40.0f);  // an existing left arrow
    SetSide(-1, c.shown);
    if (c.pressed) Call(addr::kSpriteTrioSetValue, {trio_, uint32_t(-1)});
    // Dropping the arrow here makes the dim case a build from nothing. The last case keeps its
    // arrow and so expects the change from 1268 to 1269.
    if (!c.shown && !c.pressed) Call(addr::kSpriteTrioRelease, {trio_});
    Place(100.0f, 50.0f, 40.0f);
    EXPECT_EQ(Object(Left()).start_label, c.first);
    EXPECT_EQ(Object(Left()).end_label, c.second);
  }
}

TEST_F(ArrowsTest, AMoveRebuildsOnlyItsSideOnce) {
  Place(100.0f, 50.0f, 40.0f);
  const uint32_t left = Left(), right = Right();
  // A pending move to the right; the next Place acts on it and clears it.
  Call(addr::kSpriteTrioSetValue, {trio_, 1});
  Place(100.0f, 50.0f, 40.0f);
  EXPECT_EQ(Left(), left);
  EXPECT_NE(Right(), right);
  EXPECT_TRUE(Object(right).destroyed);
  EXPECT_EQ(Object(Right()).end_label, 1256);
  EXPECT_EQ(rex::Load32(base(), trio_ + sprite_trio::kLastMove), 0u);
  // Kept to show that a further Place with no new move leaves the pressed arrow in place.
  const uint32_t pressed = Right();
  Place(100.0f, 50.0f, 40.0f);
  EXPECT_EQ(Right(), pressed) << "the move was consumed";
  // A changed side flag rebuilds that arrow in its dim look.
  SetSide(1, 0);
  SetSide(0, 0);  // side 0 changes nothing
  Place(100.0f, 50.0f, 40.0f);
  EXPECT_EQ(Left(), left);
  EXPECT_EQ(Object(Right()).start_label, 1269);
}

TEST_F(ArrowsTest, MovingResizingOrNaNRebuildsBoth) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float x, y, width;
    bool rebuilt;
  } steps[] = {{100, 50, 40, true}, {100, 50, 40, false}, {101, 50, 40, true}, {101, 51, 40, true},
               {101, 51, 30, true}, {nan, 51, 30, true},  {nan, 51, 30, true}, {101, 51, 30, true}};
  for (const auto& s : steps) {
    // Read before placing; a changed id is the sign of a rebuild. On the first step both are still
    // 0.
    const uint32_t left = Left(), right = Right();
    Place(s.x, s.y, s.width);
    EXPECT_EQ(Left() != left, s.rebuilt);
    EXPECT_EQ(Right() != right, s.rebuilt);
  }
}

TEST_F(ArrowsTest, ReleaseQueuesAllThreeIdsEvenEmptyOnes) {
  Place(100.0f, 50.0f, 40.0f);
  const uint32_t left = Left(), right = Right();
  destroyed_.clear();
  Call(addr::kSpriteTrioRelease, {trio_});
  // The third slot is unused here, yet its 0 is queued after the two arrows. Code that listens to
  // the queue has to accept an id of 0.
  EXPECT_EQ(destroyed_, (std::vector<uint32_t>{left, right, 0}));
  EXPECT_EQ(Left(), 0u);
  EXPECT_EQ(rex::Load32(base(), trio_ + sprite_trio::kLeftState), 0u);
}

TEST_F(ArrowsTest, PointsPlaceTheTwoArrowsAtTheirOwnPoints) {
  Call(addr::kSpriteTrioPointsInit, {trio_});
  // Two separate points, (10, 20) and (30, 40), with no centre or width involved.
  ctx.f1 = 10.0f;
  ctx.f2 = 20.0f;
  ctx.f3 = 30.0f;
  ctx.f4 = 40.0f;
  Call(addr::kSpriteTrioPointsPlace, {trio_, 12});
  const testing::FakeObject &first = Object(Left()), &second = Object(Right());
  EXPECT_EQ(first.sequence, 1262u);
  EXPECT_EQ(first.position[0], 10.0f);
  EXPECT_EQ(first.position[1], 20.0f);
  EXPECT_EQ(second.position[0], 30.0f);
  EXPECT_EQ(second.position[1], 40.0f);
  EXPECT_EQ(first.scale[1], 1.0f);
  EXPECT_EQ(second.scale[1], -1.0f) << "upside down";
  EXPECT_EQ(second.scale[0], 1.0f);
  EXPECT_EQ(first.layer, 12);
  // Moving the second point rebuilds both.
  const uint32_t a = Left();
  ctx.f1 = 10.0f;
  ctx.f2 = 20.0f;
  ctx.f3 = 30.0f;
  ctx.f4 = 41.0f;
  Call(addr::kSpriteTrioPointsPlace, {trio_, 12});
  EXPECT_NE(Left(), a);
}

TEST_F(ArrowsTest, HoldersCreateHiddenAndReleaseOrForget) {
  // A holder is a single word: the id of the object it owns, or 0.
  const uint32_t holder = Alloc(4);
  ctx.f1 = 5.0f;
  ctx.f2 = 6.0f;
  // After the holder come key, sequence and layer; the position is in f1 and f2.
  Call(addr::kIdHandleCreate, {holder, 0x110041, 1500, 9});
  const uint32_t first = rex::Load32(base(), holder);
  const testing::FakeObject& o = Object(first);
  EXPECT_TRUE(o.hidden);
  EXPECT_EQ(o.flags, 0x10000u);
  EXPECT_EQ(o.layer, 9);
  EXPECT_EQ(o.position[0], 5.0f);
  // Flag 1 shows the object, which is created hidden.
  Call(addr::kIdHandleSetFlag, {holder, 1});
  EXPECT_FALSE(Object(first).hidden);
  ctx.f1 = 7.0f;
  ctx.f2 = 8.0f;
  Call(addr::kIdHandleSetPosition, {holder});
  EXPECT_EQ(Object(first).position[1], 8.0f);
  // Creating again replaces the object.
  Call(addr::kIdHandleCreatePresetB, {holder});
  EXPECT_TRUE(Object(first).destroyed);
  const uint32_t preset = rex::Load32(base(), holder);
  EXPECT_EQ(Object(preset).sequence, 1624u);
  EXPECT_EQ(Object(preset).layer, 27);
  EXPECT_FALSE(Object(preset).hidden) << "preset B is shown";
  // Preset A takes its position from these two guest floats, not from the registers.
  LayF32(addr::kPresetAPosition, 11.0f);
  LayF32(addr::kPresetAPosition + 4, 12.0f);
  Call(addr::kIdHandleCreatePresetA, {holder});
  const uint32_t a = rex::Load32(base(), holder);
  EXPECT_EQ(Object(a).key, 0x110040u);
  EXPECT_EQ(Object(a).sequence, 1423u);
  EXPECT_EQ(Object(a).position[1], 12.0f);
  EXPECT_TRUE(Object(a).hidden);
  Call(addr::kIdHandleClear, {holder});
  EXPECT_EQ(rex::Load32(base(), holder), 0u);
  EXPECT_FALSE(Object(a).destroyed) << "forgotten, not destroyed";
  // Clear left the object alive but lost its id, so the id is put back to give Release something
  // to destroy.
  LayWords(holder, {a});
  Call(addr::kIdHandleRelease, {holder});
  EXPECT_TRUE(Object(a).destroyed);
  EXPECT_EQ(rex::Load32(base(), holder), 0u);
}

}  // namespace
}  // namespace game::shell
