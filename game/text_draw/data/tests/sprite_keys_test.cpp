// The sprite key set on recording sprite-slot fakes: known and unknown keys, shows per binding row,
// single, group and full removal with their slot resets, and the key-0 sprite.
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "data_test.h"
#include "game/assets/addresses.h"
#include "game/assets/id_object_layout.h"
#include "guest/containers.h"

namespace game::text_draw::testing {
namespace {

constexpr uint32_t kTableKeyA = 0x03000001, kTableKeyB = 0x03000002, kUnbound = 0x03000003;

class SpriteKeysTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    // Known keys in the 31-row table (two rows, the last column of the last row too).
    rex::Store32(base(), addr::kSpriteKeyTable + 4 * 0, kTableKeyA);
    rex::Store32(base(), addr::kSpriteKeyTable + 4 * 4, kTableKeyB);
    rex::Store32(base(), addr::kSpriteKeyTable + 4 * (31 * 3 - 1), kUnbound);
    // Bindings: {key, slot, kind, value, group}; key A is bound twice, a fixed key once.
    Row(0, {kTableKeyA, 10, 1, 7, 0});
    Row(1, {sprite_keys::kFixed[1], 11, 2, 7, 1});
    Row(2, {kTableKeyA, 12, 3, 8, 1});
    Row(3, {kTableKeyB, 13, 4, 9, 1});
    shows_ = &FakeAt(resources::addr::kSpriteSlotShow);
    resets_ = &FakeAt(resources::addr::kSpriteSlotReset);
    rex::StoreF32(base(), addr::kSpriteKeyZeroLayout, 320.0f);
    rex::StoreF32(base(), addr::kSpriteKeyZeroLayout + 4, 48.5f);
    FakeAt(assets::addr::kIdObjectDescInit3D).Does([](PPCContext& c, uint8_t* b) {
      rex::FillGuest(b, uint32_t(c.r3), 0xAB, assets::id_desc_3d::kSize);
    });
    queued_ = &FakeAt(addr::kDrawQueueAddDesc).Does([this](PPCContext& c, uint8_t* b) {
      std::vector<uint8_t> bytes(assets::id_desc_3d::kSize);
      rex::CopyFromGuest(b, uint32_t(c.r3), bytes.data(), bytes.size());
      descs_.push_back(bytes);
    });
  }
  void TearDown() override {
    guest::GuestVector(ctx, base(), addr::kSpriteKeySet, 4).Release();
    DataTest::TearDown();
  }
  void Row(uint32_t r, std::initializer_list<uint32_t> words) {
    LayWords(addr::kSpriteKeyBindings + r * sprite_keys::kBindingSize, words);
  }
  std::vector<uint32_t> Keys() {
    guest::GuestVector v(ctx, base(), addr::kSpriteKeySet, 4);
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < v.size(); ++i) out.push_back(Get(v.At(i)));
    return out;
  }
  std::vector<uint32_t> Slots(const rex::testing::Fake& f) {
    std::vector<uint32_t> out;
    for (const auto& c : f.calls()) out.push_back(uint32_t(c.r3));
    return out;
  }

  rex::testing::Fake* shows_ = nullptr;
  rex::testing::Fake* resets_ = nullptr;
  rex::testing::Fake* queued_ = nullptr;
  std::vector<std::vector<uint8_t>> descs_;
};

TEST_F(SpriteKeysTest, OnlyKnownKeysEnterOnceInOrder) {
  struct Case {
    uint32_t key, result;
  };
  for (const Case& c : {Case{kTableKeyB, 1}, Case{0x12345678, 0}, Case{0, 1}, Case{kTableKeyB, 1}, Case{sprite_keys::kFixed[3], 1},
                        Case{kUnbound, 1}, Case{sprite_keys::kFixed[0] + 1, 0}}) {
    EXPECT_EQ(Op(addr::kSpriteKeyRegister, {c.key}), c.result) << std::hex << c.key;
  }
  EXPECT_EQ(Keys(), (std::vector<uint32_t>{kTableKeyB, 0, sprite_keys::kFixed[3], kUnbound}));
}

TEST_F(SpriteKeysTest, ShowAllFollowsBindingRowsAndRemovalsResetTheirSlots) {
  for (uint32_t k : {kTableKeyA, kTableKeyB, kUnbound, 0u, sprite_keys::kFixed[1]}) Call(addr::kSpriteKeyRegister, {k});
  Call(addr::kSpriteKeysShowFrame);
  // Row order: row 0 (A), row 1 (fixed key), row 2 (A again), row 3 (B); with kind, value, group.
  ASSERT_EQ(shows_->count(), 4u);
  const uint32_t expected[4][4] = {{10, 1, 7, 0}, {11, 2, 7, 1}, {12, 3, 8, 1}, {13, 4, 9, 1}};
  for (size_t i = 0; i < 4; ++i) {
    const auto& c = shows_->calls()[i];
    EXPECT_EQ((std::vector<uint64_t>{c.r3, c.r4, c.r5, c.r6}),
              (std::vector<uint64_t>{expected[i][0], expected[i][1], expected[i][2], expected[i][3]}));
  }
  // A key two rows bind resets both slots; a key no row binds is erased with no reset.
  EXPECT_EQ(Op(addr::kSpriteKeyRemove, {kTableKeyA}), 1u);
  EXPECT_EQ(Slots(*resets_), (std::vector<uint32_t>{10, 12}));
  EXPECT_EQ(Op(addr::kSpriteKeyRemove, {kUnbound}), 1u);
  EXPECT_EQ(resets_->count(), 2u);
  EXPECT_EQ(Op(addr::kSpriteKeyRemove, {kUnbound}), 0u);
  // Group 1 leaves key 0; group 0 then erases key 0 without a reset.
  Call(addr::kSpriteKeyGroupRemove, {1});
  EXPECT_EQ(Slots(*resets_), (std::vector<uint32_t>{10, 12, 11, 13}));
  EXPECT_EQ(Keys(), (std::vector<uint32_t>{0}));
  Call(addr::kSpriteKeyGroupRemove, {0});
  EXPECT_TRUE(Keys().empty());
  EXPECT_EQ(resets_->count(), 4u);
}

TEST_F(SpriteKeysTest, ClearResetsEveryBoundSlotOnceAndEmptiesTheSet) {
  for (uint32_t k : {kTableKeyA, 0u, kTableKeyB}) Call(addr::kSpriteKeyRegister, {k});
  Call(addr::kSpriteKeysClear);
  EXPECT_EQ(Slots(*resets_), (std::vector<uint32_t>{10, 12, 13}));
  EXPECT_TRUE(Keys().empty());
  // Both groups: the group-0 row's key and key 0, then group 1's.
  for (uint32_t k : {kTableKeyA, 0u, sprite_keys::kFixed[1]}) Call(addr::kSpriteKeyRegister, {k});
  Call(addr::kSpriteKeyGroupsRemoveBoth);
  EXPECT_TRUE(Keys().empty());
  EXPECT_EQ(Slots(*resets_), (std::vector<uint32_t>{10, 12, 13, 10, 11}));
}

TEST_F(SpriteKeysTest, KeyZeroFilesOneSpriteEachDrawPassWhileOn) {
  Call(addr::kSpriteKeyZeroDraw);
  EXPECT_EQ(queued_->count(), 0u);
  Call(addr::kSpriteKeyRegister, {kTableKeyA});
  Call(addr::kSpriteKeyRegister, {0});
  Call(addr::kSpriteKeyZeroDraw);
  Call(addr::kSpriteKeyZeroDraw);
  ASSERT_EQ(queued_->count(), 2u);
  const auto& c = queued_->calls()[0];
  EXPECT_EQ((std::vector<uint64_t>{c.r4, c.r5, c.r6}), (std::vector<uint64_t>{0, 0, 0}));  // slot 0 of queue 0
  const std::vector<uint8_t>& d = descs_[0];
  EXPECT_EQ(rex::LoadBE32(&d[assets::id_desc_3d::kKey]), 0u);
  EXPECT_EQ(rex::LoadBE32(&d[assets::id_desc_3d::kDrawFlags]), 0u);
  EXPECT_EQ(std::bit_cast<float>(rex::LoadBE32(&d[assets::id_desc_3d::kFloats])), 320.0f);
  EXPECT_EQ(std::bit_cast<float>(rex::LoadBE32(&d[assets::id_desc_3d::kFloats + 4])), 48.5f);
  EXPECT_EQ(rex::LoadBE32(&d[assets::id_desc_3d::kSpace]), 13u);
  EXPECT_EQ(d[assets::id_desc_3d::kBlend], 0xAB);  // the rest keeps the defaults
  EXPECT_EQ(Keys(), (std::vector<uint32_t>{kTableKeyA, 0}));  // the set is unchanged
  Call(addr::kSpriteKeyGroupRemove, {0});
  Call(addr::kSpriteKeyZeroDraw);
  EXPECT_EQ(queued_->count(), 2u);
}

}  // namespace
}  // namespace game::text_draw::testing
