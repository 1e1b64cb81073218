/*
 * Checks device B's frame snapshot and the layer store by calling their guest entry points and
 * reading back guest memory. The device fixture allocates the frame block and a work RAM, and
 * replaces the bus read and the sprite calls with fakes that supply a halfword, report one empty
 * slot and record each move. The layer store test uses the frame fixture's records of acquired
 * textures and scene object calls instead. Compile-time checks tie the offsets and addresses used
 * here to those the neighbouring modules publish.
 */
#include <bit>

#include "frame_fixture.h"
#include "game/bridges/addresses.h"
#include "game/core/addresses.h"
#include "game/machine/addresses.h"
#include "game/machine/machine_layout.h"
#include "game/resources/addresses.h"

namespace game::shared_store::testing {
namespace {

// The neighbours this module names by number must be the ones their owners publish.
static_assert(addr::kMachineBusRead16 == machine::addr::kBusRead16);
static_assert(addr::kCoreMat4TransformPoints == core::addr::kMat4TransformPoints);
static_assert(addr::kCoreMat4TransformVectors == core::addr::kMat4TransformVectors);
static_assert(addr::kCoreVec3NearlyEqual == core::addr::kVec3NearlyEqual);
static_assert(addr::kDeviceBState == machine::addr::kDisplaySnapshot);
static_assert(addr::kBridgesWorkRamBase == bridges::addr::kWorkRamBase);
// Device B's frame block is the machine's; its fields here are the machine's too.
static_assert(device_b::kSlots == machine::snapshot::kRecords && device_b::kSlotSize == machine::snapshot::kRecordSize);
static_assert(device_b::kWriteSlot == machine::snapshot::kRecordSelect);
static_assert(device_b::kReadSlot == machine::snapshot::kReaderSelect);
static_assert(device_b::kDeviceWord == machine::snapshot::kFrameWord);
static_assert(device_b::kVideoData == machine::snapshot::kGraphics && device_b::kSize == machine::snapshot::kSize);

using namespace device_b;

class DeviceBTest : public SharedStoreTest {
 protected:
  void SetUp() override {
    SharedStoreTest::SetUp();
    state_ = Alloc(kSize, 16);
    work_ram_ = Alloc(0x2000);
    FakeAt(addr::kBridgesWorkRamBase).Returns(work_ram_);
    // Reads emu_halfword_ at the time of the call, so a test can change it between frames without
    // installing the fake again.
    FakeAt(addr::kMachineBusRead16).Does([this](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(uint32_t(c.r4), kEmuOffsetHalfword);
      rex::Store16(b, uint32_t(c.r3), emu_halfword_);
    });
    // Every other slot reports its own number as id, so slot 100 is the one case in the sprite
    // range that has to be skipped.
    FakeAt(resources::addr::kSpriteSlotGetId).Does([](PPCContext& c, uint8_t*) {
      const uint32_t s = uint32_t(c.r3);
      c.r3 = s == 100 ? 0 : s;  // slot 100 is empty
    });
    // Copies both floats during the call, because r4 points at memory the caller may reuse for the
    // next sprite.
    set_pos_ = &FakeAt(resources::addr::kSpriteSlotSetPos).Does([this](PPCContext& c, uint8_t* b) {
      positions_.push_back({uint32_t(c.r3), rex::LoadF32(b, uint32_t(c.r4)), rex::LoadF32(b, uint32_t(c.r4) + 4)});
    });
  }
  uint32_t SlotWord16(uint32_t slot, uint32_t offset) { return rex::Load16(base(), state_ + kSlots + kSlotSize * slot + offset); }
  void Snapshot() { Call(addr::kDeviceBSnapshot, {state_}); }

  struct Position {
    uint32_t slot;
    float x, y;
  };
  uint32_t state_ = 0, work_ram_ = 0;
  uint16_t emu_halfword_ = 0;
  std::vector<Position> positions_;
  rex::testing::Fake* set_pos_ = nullptr;
};

// Runs five frames, enough for the three-slot ring to wrap and for the frame count to stop rising.
TEST_F(DeviceBTest, TheRingAdvancesAndTheReadSlotFollowsTwoBehind) {
  struct Frame {
    uint32_t write, read, seen;
  };
  // Once the ring is full, the read slot is the one after the write slot modulo 3, which is the
  // slot written two steps earlier. In the first frame that would be slot 2, not yet filled, so 0
  // is expected. The count of frames seen stops at 3.
  const Frame frames[] = {{1, 0, 1}, {2, 0, 2}, {0, 1, 3}, {1, 2, 3}, {2, 0, 3}};
  rex::Store16(base(), state_ + kDeviceWord, 0x5A5A);
  for (uint32_t f = 0; f < 5; ++f) {
    SCOPED_TRACE(f + 1);
    // Taken before the snapshot, which advances the write slot; the checks below need the slot
    // that was just finished.
    const uint32_t w = rex::Load8(base(), state_ + kWriteSlot);
    emu_halfword_ = uint16_t(0x1230 + 0x10 * f);
    rex::Store32(base(), state_ + kSlots + kSlotSize * w + 4, 0xC0DE0000u + f);  // a register of this frame
    Snapshot();
    // The stored word is the bus halfword without its low four bits: 0x1230 gives 0x123, and the
    // next frame 0x124.
    EXPECT_EQ(SlotWord16(w, kSlotEmuWord), (0x1230u + 0x10 * f) >> 4);
    EXPECT_EQ(rex::Load8(base(), state_ + kWriteSlot), frames[f].write);
    EXPECT_EQ(rex::Load8(base(), state_ + kReadSlot), frames[f].read);
    EXPECT_EQ(rex::Load16(base(), state_ + kFramesSeen), frames[f].seen);
    const uint32_t next = frames[f].write;
    // The new write slot starts as a copy of the finished one, so a register nobody writes in the
    // next frame keeps its value.
    EXPECT_EQ(rex::Load32(base(), state_ + kSlots + kSlotSize * next + 4), 0xC0DE0000u + f) << "copied forward";
    EXPECT_EQ(SlotWord16(next, kSlotEmuWord), SlotWord16(w, kSlotEmuWord));
    EXPECT_EQ(SlotWord16(next, kSlotDeviceWord), 0x5A5Au);
  }
  EXPECT_TRUE(positions_.empty()) << "game mode 0 moves no sprite";
}

TEST_F(DeviceBTest, TheHorizontalOffsetMovesOccupiedSpritesInTheListedModes) {
  struct Case {
    uint8_t mode;
    uint16_t word0;
    bool moved;
    int16_t x;
  };
  // The expected x is the low nine bits of word 0 read as a signed number: 0x0105 is 261, and 261
  // - 512 = -251; 0x00FF stays 255; 0xFE00 has none of those bits set and gives 0.
  const Case cases[] = {{0x13, 0x0105, true, -251}, {0x16, 0x00FF, true, 255}, {0x14, 0xFE00, true, 0},
                        {0x17, 0x0105, false, 0}, {0x12, 0x0105, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    positions_.clear();
    // A marker that no case expects as an offset, so an unlisted mode can be seen to leave the
    // field alone.
    rex::Store16(base(), state_ + kOffset, 0x7777);
    rex::Store8(base(), work_ram_ + kGameModeOffset, c.mode);
    // The write slot is looked up again for each case because every snapshot moves it on.
    rex::Store16(base(), state_ + kSlots + kSlotSize * rex::Load8(base(), state_ + kWriteSlot), c.word0);
    Snapshot();
    EXPECT_EQ(rex::Load16(base(), state_ + kOffset), c.moved ? uint16_t(c.x) : 0x7777);
    if (!c.moved) {
      EXPECT_TRUE(positions_.empty());
      continue;
    }
    // Both ends belong to the range, so 92 to 196 is 105 slots; the empty one brings that to 104,
    // which equals last minus first.
    ASSERT_EQ(positions_.size(), kLastSprite - kFirstSprite) << "all of 92-196 but the empty slot 100";
    EXPECT_EQ(positions_.front().slot, kFirstSprite);
    EXPECT_EQ(positions_.back().slot, kLastSprite);
    for (const Position& p : positions_) {
      EXPECT_NE(p.slot, 100u);
      EXPECT_EQ(p.x, float(c.x));
      EXPECT_EQ(p.y, 0.0f);
    }
  }
}

class LayerStoreTest : public FrameTest {};

// Tries the refused blocks first, while no store is registered, so the same test can show that the
// renderer's entries do nothing until a registration succeeds.
TEST_F(LayerStoreTest, OnlyALargeEnoughAlignedBlockIsRegistered) {
  const uint32_t block = Alloc(layer_store::kMinSize + 64, 16);
  // A non-zero marker tells a size left untouched from one that was cleared.
  rex::Store32(base(), addr::kLayerStoreSize, 0x1234);
  acquired_.clear();  // the buffer's palette texture
  struct Case {
    uint32_t block, size, result;
  };
  // In turn: no block, a block 8 bytes off its 16-byte alignment, a size one byte short, and a
  // size with the top bit set, which would be negative as a signed number.
  for (const Case c : {Case{0, 0, 0}, Case{block + 8, layer_store::kMinSize, 0}, Case{block, layer_store::kMinSize - 1, 0},
                       Case{block, 0x80000000u, 0}}) {
    Call(addr::kLayerStoreRegister, {c.block, c.size});
    EXPECT_EQ(Result(), 0u) << c.size;
    EXPECT_EQ(rex::Load32(base(), addr::kLayerStoreAddress), 0u);
    EXPECT_EQ(rex::Load32(base(), addr::kLayerStoreSize), 0x1234u) << "the size keeps its value";
  }
  EXPECT_TRUE(acquired_.empty());
  // Without a store the renderer's entries touch nothing.
  Call(addr::kLayerFrameUpdate, {1, 1, Alloc(kSize, 16)});
  Call(addr::kLayerBind);
  EXPECT_EQ(scene_slots_[scene_slot::kLayerBind]->count(), 0u);
  EXPECT_EQ(Uses(), 1);

  // Fills the block with non-zero bytes so that the later check for 0 proves that registration
  // cleared it.
  rex::FillGuest(base(), block, 0xEE, layer_store::kMinSize);
  Call(addr::kLayerStoreRegister, {block, layer_store::kMinSize});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(rex::Load32(base(), addr::kLayerStoreAddress), block);
  EXPECT_EQ(rex::Load32(base(), addr::kLayerStoreSize), layer_store::kMinSize);
  ASSERT_EQ(acquired_.size(), 4u);
  // The four textures take consecutive keys, and each record must land in the store's table at the
  // index of its layer.
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(acquired_[k].key, layer_store::kTextureKey + k);
    EXPECT_EQ(acquired_[k].format, 0x8057u);
    EXPECT_EQ(acquired_[k].width, 512u);
    EXPECT_EQ(acquired_[k].height, 384u);
    EXPECT_EQ(rex::Load32(base(), block + layer_store::kTextures + 4 * k), acquired_[k].record);
  }
  EXPECT_EQ(rex::Load8(base(), block + layer_store::kEnable02), 0) << "zeroed";
  // With a store, bind passes the enabled layers' textures to the scene object.
  rex::Store8(base(), block + layer_store::kEnable13, 1);
  Call(addr::kLayerBind);
  const auto& binds = scene_slots_[scene_slot::kLayerBind]->calls();
  ASSERT_EQ(binds.size(), 2u);
  EXPECT_EQ(binds[0].r4, 1u);
  EXPECT_EQ(binds[0].r5, acquired_[1].record);
  EXPECT_EQ(binds[1].r4, 3u);
  EXPECT_EQ(Uses(), 1);
}

}  // namespace
}  // namespace game::shared_store::testing
