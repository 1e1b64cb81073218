/*
 * Tests how shared handles count their uses, first in plain assignment and then in a call that
 * borrows the scene object. A block's two functions are fakes that write to a common event list,
 * so the tests see both whether and in which order they run. The second fixture builds on the
 * first: its fake hands out a handle with one more use, and the caller has to give that use back
 * whether or not it finds an object.
 */
#include "game/models/addresses.h"
#include "shared_store_fixture.h"

namespace game::shared_store::testing {
namespace {

// Stand-in addresses for a block's two functions and the scene object's slot 4.
constexpr uint32_t kDispose = addr::kWindow + 0xFF00;
constexpr uint32_t kDestroy = addr::kWindow + 0xFF04;
constexpr uint32_t kSceneStoreWord = addr::kWindow + 0xFF08;

class RefHandleTest : public SharedStoreTest {
 protected:
  void SetUp() override {
    SharedStoreTest::SetUp();
    // The dispose function gets the object in r4, while the destroy function below gets the block
    // itself in r3.
    FakeAt(kDispose).Does([this](PPCContext& c, uint8_t*) { events_.push_back("dispose " + std::to_string(c.r4)); });
    FakeAt(kDestroy).Does([this](PPCContext& c, uint8_t*) { events_.push_back("destroy " + std::to_string(c.r3)); });
  }

  // The five words are uses, weak count, object, destroy and dispose. Destroy is stored before
  // dispose although it is called after it.
  uint32_t Block(int32_t uses, int32_t weak, uint32_t object) {
    const uint32_t b = Alloc(ref_block::kSize);
    LayWords(b, {uint32_t(uses), uint32_t(weak), object, kDestroy, kDispose});
    return b;
  }
  // Signed, so that one release too many would read as -1.
  int32_t Uses(uint32_t b) { return int32_t(rex::Load32(base(), b + ref_block::kUses)); }
  int32_t Weak(uint32_t b) { return int32_t(rex::Load32(base(), b + ref_block::kWeak)); }

  std::vector<std::string> events_;
};

TEST_F(RefHandleTest, AssignKeepsTheCountsRight) {
  struct Case {
    const char* name;
    int dst;  // block index held by the destination, -1 empty
    int src;
    std::array<int32_t, 2> uses_before, weak_before;
    std::array<int32_t, 2> uses_after, weak_after;
    std::vector<std::string> events;
  };
  // When the last use goes, the object is disposed and the weak count drops by one; the block is
  // destroyed only if that count reaches 0. With a weak count of 2 it stops at 1 and the block
  // stays. In the self assign, a release made before the new use is added would take the only use
  // to 0 and dispose of the object.
  const std::vector<Case> cases = {
      {"self assign", 0, 0, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {}},
      {"empty to empty", -1, -1, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {}},
      {"empty source releases the last use", 0, -1, {1, 1}, {1, 1}, {0, 1}, {0, 1}, {"dispose 7", "destroy B0"}},
      {"weak count above 1 survives the dispose", 0, -1, {1, 1}, {2, 1}, {0, 1}, {1, 1}, {"dispose 7"}},
      {"a use left calls nothing", 0, -1, {2, 1}, {1, 1}, {1, 1}, {1, 1}, {}},
      {"other block", 0, 1, {1, 1}, {1, 1}, {0, 2}, {0, 1}, {"dispose 7", "destroy B0"}},
      {"into an empty handle", -1, 1, {1, 1}, {1, 1}, {1, 2}, {1, 1}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events_.clear();
    // Each case gets fresh blocks, and the objects 7 and 8 tell which of them was disposed.
    const uint32_t blocks[2] = {Block(c.uses_before[0], c.weak_before[0], 7), Block(c.uses_before[1], c.weak_before[1], 8)};
    const uint32_t slots = Alloc(8);
    // Destination and source are separate words even in the self assign, where both hold the same
    // block.
    LayWords(slots, {c.dst < 0 ? 0 : blocks[c.dst], c.src < 0 ? 0 : blocks[c.src]});
    Call(addr::kRefHandleAssign, {slots, slots + 4});
    EXPECT_EQ(Result(), slots);
    EXPECT_EQ(rex::Load32(base(), slots), c.src < 0 ? 0 : blocks[c.src]);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(Uses(blocks[i]), c.uses_after[i]) << i;
      EXPECT_EQ(Weak(blocks[i]), c.weak_after[i]) << i;
    }
    std::vector<std::string> expected = c.events;
    for (std::string& e : expected) {
      // The block's address is known only after allocation, so the table carries a name that is
      // replaced here.
      if (e == "destroy B0") e = "destroy " + std::to_string(blocks[0]);
    }
    EXPECT_EQ(events_, expected);
  }
}

class PassStoreWordTest : public RefHandleTest {
 protected:
  void SetUp() override {
    RefHandleTest::SetUp();
    scene_ = Alloc(440);
    const uint32_t vtable = Alloc(64);
    rex::Store32(base(), scene_, vtable);
    // A table entry takes 4 bytes, so only the slot the call should use leads to the fake.
    rex::Store32(base(), vtable + 4 * kSceneSlotStoreWord, kSceneStoreWord);
    store_word_ = &FakeAt(kSceneStoreWord);
    block_ = Block(1, 1, scene_);
    // Fills in the object and block words of the handle and counts a use, as a real copy would.
    // The block is counted even when object_ is 0.
    FakeAt(models::addr::kModelSetShareHandle).Does([this](PPCContext& c, uint8_t* b) {
      rex::Store32(b, uint32_t(c.r3), object_);
      rex::Store32(b, uint32_t(c.r3) + 4, block_);
      rex::Store32(b, block_ + ref_block::kUses, rex::Load32(b, block_) + 1);
    });
  }
  uint32_t scene_ = 0, block_ = 0, object_ = 0;
  rex::testing::Fake* store_word_ = nullptr;
};

TEST_F(PassStoreWordTest, PassesThePaletteRecordOnlyWhenAskedAndTheBufferExists) {
  struct Case {
    const char* name;
    bool buffer, object;
    uint32_t flag;
    bool call;
    bool palette;
  };
  // The row without a buffer has to come first, since a buffer once created stays for the rows
  // after it.
  for (const Case c : {Case{"flag without buffer", false, true, 1, true, false},
                       Case{"flag with buffer", true, true, 1, true, true},
                       Case{"no flag with buffer", true, true, 0, true, false},
                       Case{"no scene object", true, false, 1, false, false}}) {
    SCOPED_TRACE(c.name);
    if (c.buffer && buffer_ == 0) CreateBuffer();
    object_ = c.object ? scene_ : 0;
    const size_t calls = store_word_->count();
    Call(addr::kSceneObjectPassStoreWord, {c.flag});
    ASSERT_EQ(store_word_->count(), calls + (c.call ? 1 : 0));
    if (c.call) {
      const auto& call = store_word_->calls().back();
      EXPECT_EQ(call.r3, scene_);
      // Without the flag or without the buffer the call is still made, but with 0 in place of the
      // palette record.
      EXPECT_EQ(call.r4, c.palette ? acquired_.at(0).record : 0u);
    }
    // The fake raised the count from 1 to 2, so 1 means the borrowed use was returned. This holds
    // for the row without a scene object too.
    EXPECT_EQ(Uses(block_), 1) << "the copy's use is given back";
  }
}

}  // namespace
}  // namespace game::shared_store::testing
