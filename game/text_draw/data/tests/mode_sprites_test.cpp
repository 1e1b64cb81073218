// Mode assets and sprites: the pair of each mode requested, polled and released; sprites shown and
// hidden by the emulated state byte; positions from the snapshot's offset records with the Part's
// numbers; a selector past the three records leaves the sprites where they are.
#include <bit>
#include <cstdint>
#include <vector>

#include "data_test.h"
#include "game/assets/addresses.h"
#include "game/assets/id_object_layout.h"
#include "game/bridges/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/graphics/addresses.h"
#include "game/input/addresses.h"

namespace game::text_draw::testing {
namespace {

// One recorded kIdObjectVcall27 call: the object id from r3 and the three floats that r4 points
// to.
struct Placed {
  uint32_t id;
  float x, y, z;
};

// The fakes read their replies from the members below at each call, so a test changes the world by
// assigning mode_, flag_a_ or hide_ without installing a fake again. Results are read from the
// guest structure through Field() or from the recorded calls.
class ModeSpritesTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    FakeAt(bridges::addr::kEmuReadMode501460).Does([this](PPCContext& c, uint8_t*) { c.r3 = mode_; });
    catalog_requests_ = &FakeAt(as::kAssetCatalogRequest);
    catalog_releases_ = &FakeAt(as::kAssetCatalogRelease);
    FakeAt(as::kAssetCatalogPoll).Does([this](PPCContext& c, uint8_t*) { c.r3 = catalog_busy_; });
    set_requests_ = &FakeAt(addr::kAssetSetRequest);
    set_releases_ = &FakeAt(addr::kAssetSetRelease);
    FakeAt(addr::kAssetSetPoll).Does([this](PPCContext& c, uint8_t*) { c.r3 = set_busy_; });
    FakeAt(emu_hooks::addr::kModeFlagA).Does([this](PPCContext& c, uint8_t*) { c.r3 = flag_a_; });
    // The descriptor is copied word by word during the call, so later reuse of the caller's buffer
    // cannot change what was recorded. Ids start at 101 and are never 0 here, because a zero id
    // slot means that no sprite exists.
    creates_ = &FakeAt(as::kIdObjectCreate).Does([this](PPCContext& c, uint8_t* b) {
      std::vector<uint32_t> words(assets::id_desc::kSize / 4);
      for (uint32_t i = 0; i < words.size(); ++i) words[i] = rex::Load32(b, uint32_t(c.r3) + 4 * i);
      descs_.push_back(words);
      c.r3 = next_id_++;
    });
    destroys_ = &FakeAt(as::kIdObjectQueueDestroy);
    FakeAt(as::kIdObjectVcall27).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t v = uint32_t(c.r4);
      placed_.push_back({uint32_t(c.r3), rex::LoadF32(b, v), rex::LoadF32(b, v + 4), rex::LoadF32(b, v + 8)});
    });
    FakeAt(graphics::addr::kCoordSpaceGet).Does([this](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(c.r4, 12u);
      rex::Store32(b, uint32_t(c.r3) + 4, uint32_t(width_));
    });
    // From layout 12 into 13, checked, as the identity so the integer positions show.
    FakeAt(graphics::addr::kCoordSpaceMapPoint).Does([](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(c.r4, 13u);
      EXPECT_EQ(c.r6, 12u);
      // Both coordinates are copied as raw 32-bit words, which keeps the floats bit for bit. The
      // third component is not written.
      rex::Store32(b, uint32_t(c.r3), rex::Load32(b, uint32_t(c.r5)));
      rex::Store32(b, uint32_t(c.r3) + 4, rex::Load32(b, uint32_t(c.r5) + 4));
    });
    ram_ = Alloc(0x2000);
    FakeAt(bridges::addr::kWorkRamBase).Returns(ram_);
    FakeAt(bridges::addr::kEmuIsByte5fe626One).Does([this](PPCContext& c, uint8_t*) { c.r3 = hide_; });
    snapshot_ = Alloc(0xA000);
    Call(addr::kModeAssetsReset);
  }
  uint32_t Field(uint32_t offset) { return Get(addr::kModeSprites + offset); }
  // This byte of the fake work RAM is what kModeSpritesUpdate goes by when it shows or hides the
  // sprites.
  void SetPhase(uint8_t b) { rex::Store8(base(), ram_ + 0x10A0, b); }
  // The order matters: the poll that returns 0 sets the sprite key, and without a key the update
  // creates nothing. Phase 2 is one of the values that show the sprites, so all four exist
  // afterwards.
  void Ready() {
    Call(addr::kModeAssetsRequest);
    EXPECT_EQ(Op(addr::kModeAssetsPoll), 0u);
    SetPhase(2);
    Call(addr::kModeSpritesUpdate);
  }
  void Offsets(uint32_t record, uint16_t horizontal, uint16_t vertical) {
    const uint32_t r = snapshot_ + mode_sprites::kOffsetRecords + mode_sprites::kOffsetRecordSize * record;
    rex::Store16(base(), r + mode_sprites::kHorizontal, horizontal);
    rex::Store16(base(), r + mode_sprites::kVertical, vertical);
  }

  uint32_t mode_ = 0, catalog_busy_ = 0, set_busy_ = 0, flag_a_ = 0, hide_ = 0, next_id_ = 101;
  // Half of this width is the 160 in the expected positions below.
  int32_t width_ = 320;
  uint32_t ram_ = 0, snapshot_ = 0;
  rex::testing::Fake *catalog_requests_, *catalog_releases_, *set_requests_, *set_releases_, *creates_, *destroys_;
  std::vector<std::vector<uint32_t>> descs_;
  std::vector<Placed> placed_;
};

TEST_F(ModeSpritesTest, EachModeRequestsPollsAndReleasesItsPair) {
  struct Case {
    uint32_t mode, package, set_key, sprite_key;
  };
  // Modes 1 and 2 have pairs of their own, while 0 and 3 share package 6 and set 8. The upper half
  // of each sprite key repeats the package, as the 5 in 0x00050016.
  for (const Case& c : {Case{1, 5, 7, 0x00050016}, Case{2, 7, 9, 0x00070018}, Case{0, 6, 8, 0x00060017}, Case{3, 6, 8, 0x00060017}}) {
    SCOPED_TRACE(c.mode);
    mode_ = c.mode;
    Call(addr::kModeAssetsRequest);
    EXPECT_EQ(catalog_requests_->calls().back().r3, c.package);
    EXPECT_EQ(set_requests_->calls().back().r3, c.set_key);
    EXPECT_EQ(Field(mode_sprites::kMode), c.mode);
    // Either member still loading keeps the key unset; both polls run every time.
    for (auto [catalog, set] : {std::pair{1u, 0u}, std::pair{0u, 1u}}) {
      catalog_busy_ = catalog;
      set_busy_ = set;
      EXPECT_EQ(Op(addr::kModeAssetsPoll), 1u);
      EXPECT_EQ(Field(mode_sprites::kSpriteKey), 0xFFFFFFFFu);
    }
    catalog_busy_ = set_busy_ = 0;
    EXPECT_EQ(Op(addr::kModeAssetsPoll), 0u);
    EXPECT_EQ(Field(mode_sprites::kSpriteKey), c.sprite_key);
    Call(addr::kModeAssetsRelease);
    EXPECT_EQ(catalog_releases_->calls().back().r3, c.package);
    EXPECT_EQ(set_releases_->calls().back().r3, c.set_key);
    EXPECT_EQ(Field(mode_sprites::kMode), 0u);
    EXPECT_EQ(Field(mode_sprites::kSpriteKey), 0xFFFFFFFFu);
  }
  // A release after a release releases the default pair once more.
  Call(addr::kModeAssetsRelease);
  EXPECT_EQ(catalog_releases_->calls().back().r3, 6u);
  EXPECT_EQ(set_releases_->calls().back().r3, 8u);
}

TEST_F(ModeSpritesTest, StateByteShowsOrHidesTheFourSprites) {
  SetPhase(2);
  Call(addr::kModeSpritesUpdate);  // no key yet: nothing is created
  EXPECT_EQ(creates_->count(), 0u);
  mode_ = 2;
  Call(addr::kModeAssetsRequest);
  Call(addr::kModeAssetsPoll);
  // The values sit on both sides of each edge of the two shown ranges, 2 to 7 and 19 to 28. Hidden
  // ones come first, so the sprites are created once, at phase 2, and must survive 7, 19 and 28
  // without being created again.
  for (uint8_t phase : {1, 8, 18, 29, 2, 7, 19, 28}) {
    SCOPED_TRACE(int(phase));
    SetPhase(phase);
    Call(addr::kModeSpritesUpdate);
    const bool shown = (phase >= 2 && phase <= 7) || (phase >= 19 && phase <= 28);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Field(mode_sprites::kSpriteIds + 4 * i) != 0, shown);
    // A second update in the same state creates nothing more.
    const size_t after = creates_->count();
    Call(addr::kModeSpritesUpdate);
    EXPECT_EQ(creates_->count(), after);
  }
  ASSERT_FALSE(descs_.empty());
  // Indices count 32-bit words, so w[17] is the descriptor's float at byte 68.
  const std::vector<uint32_t>& w = descs_[0];
  EXPECT_EQ(w[0], 0x00070018u);
  EXPECT_EQ(w[1], 545u);
  EXPECT_EQ(w[6], 0x00810000u);
  EXPECT_EQ(w[7], 1u);
  EXPECT_EQ(w[9], 1u);
  EXPECT_EQ(w[10], 13u);
  EXPECT_NE(std::bit_cast<float>(w[17]), -1.0f);  // the descriptor's default scale without flag A
  // With flag A the scale becomes (-1, 1, 1).
  flag_a_ = 1;
  // The scale is part of the creation descriptor, and an update in an unchanged state creates
  // nothing. The sprites must therefore be hidden and shown again before the flag can appear in a
  // descriptor.
  SetPhase(1);
  Call(addr::kModeSpritesUpdate);
  SetPhase(3);
  Call(addr::kModeSpritesUpdate);
  EXPECT_EQ(std::bit_cast<float>(descs_.back()[17]), -1.0f);
  EXPECT_EQ(std::bit_cast<float>(descs_.back()[18]), 1.0f);
  EXPECT_EQ(std::bit_cast<float>(descs_.back()[19]), 1.0f);
  // Every sprite destroyed was one created.
  EXPECT_EQ(destroys_->count() + 4, creates_->count());
}

TEST_F(ModeSpritesTest, PositionsFollowTheSelectedOffsetRecord) {
  Ready();
  struct Case {
    uint32_t flag;
    uint16_t horizontal, vertical;
    int x0, x1, top, bottom;
  };
  // With flag 0 the x0 values fit 160 + horizontal - 4592, shifted by 4096 where needed: 0 gives
  // -4432 and then -336, while 5000 gives 568 directly. x1 lies 4096 below x0 with flag 0 and 4096
  // above it with flag 1. Vertically, top is 2048 minus the offset modulo 2048, and bottom is 2048
  // less: 0x0801 is 2049, which leaves 1, so top is 2047 and bottom is -1.
  const Case cases[] = {
      {0, 0, 0, -336, -4432, 2048, 0},
      {0, 5000, 0x0801, 568, -3528, 2047, -1},
      {1, 0, 0x7FF, 656, 4752, 1, -2047},  // m = 160 + 4592 = 4752 -> 656
      {1, 9000, 5, -152, 3944, 2043, -5},  // m = 160 - 9000 + 4592 = -4248 -> -152
  };
  for (uint32_t selector = 0; selector < 3; ++selector) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "selector " << selector << " h " << c.horizontal << " flag " << c.flag);
      flag_a_ = c.flag;
      // The two records not selected get 1234 and 99, so reading the wrong record gives positions
      // that match no case.
      for (uint32_t r = 0; r < 3; ++r) Offsets(r, r == selector ? c.horizontal : 1234, r == selector ? c.vertical : 99);
      rex::Store8(base(), snapshot_ + mode_sprites::kSelector, uint8_t(selector));
      placed_.clear();
      Call(addr::kModeSpritesPosition, {addr::kModeSprites, snapshot_});
      ASSERT_EQ(placed_.size(), 4u);
      const float expected[4][2] = {{float(c.x0), float(c.top)}, {float(c.x1), float(c.top)},
                                    {float(c.x0), float(c.bottom)}, {float(c.x1), float(c.bottom)}};
      // Placement runs from the last id slot to the first: slot 3 goes to (x0, top) and slot 0 to
      // (x1, bottom). The expected rows are in call order, not slot order.
      const uint32_t order[4] = {3, 2, 1, 0};
      for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(placed_[i].id, Field(mode_sprites::kSpriteIds + 4 * order[i]));
        // Exact comparison is sound because these are small whole numbers, which a float holds
        // without rounding.
        EXPECT_EQ(placed_[i].x, expected[i][0]);
        EXPECT_EQ(placed_[i].y, expected[i][1]);
        EXPECT_EQ(placed_[i].z, 0.0f);
      }
    }
  }
  // A selector of 3 or more names no record: nothing moves.
  for (uint8_t selector : {3, 4, 255}) {
    rex::Store8(base(), snapshot_ + mode_sprites::kSelector, selector);
    placed_.clear();
    Call(addr::kModeSpritesPosition, {addr::kModeSprites, snapshot_});
    EXPECT_TRUE(placed_.empty());
  }
}

TEST_F(ModeSpritesTest, PositionWaitsForAllFourAndFollowHidesOnTheFlag) {
  // A valid selector leaves the missing sprites as the only reason for nothing to be placed.
  rex::Store8(base(), snapshot_ + mode_sprites::kSelector, 0);
  Call(addr::kModeSpritesPosition, {addr::kModeSprites, snapshot_});
  EXPECT_TRUE(placed_.empty());
  Ready();
  // Clearing the third slot alone shows that three sprites out of four are not enough to place
  // any.
  rex::Store32(base(), addr::kModeSprites + mode_sprites::kSpriteIds + 8, 0);
  Call(addr::kModeSpritesPosition, {addr::kModeSprites, snapshot_});
  EXPECT_TRUE(placed_.empty());
  hide_ = 1;
  Call(addr::kModeSpritesFollow);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Field(mode_sprites::kSpriteIds + 4 * i), 0u);
  // Three destructions, not four, because the slot cleared above holds no id to destroy.
  EXPECT_EQ(destroys_->count(), 3u);
}

TEST_F(ModeSpritesTest, PadsShutdownStepForwards) {
  auto& shutdown = FakeAt(input::addr::kInputShutdownPads);
  Call(addr::kPadsShutdownStep);
  EXPECT_EQ(shutdown.count(), 1u);
}

}  // namespace
}  // namespace game::text_draw::testing
