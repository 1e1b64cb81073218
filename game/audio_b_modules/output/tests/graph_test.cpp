// The effect graph as built and the renderer's second lock level.
#include <gtest/gtest.h>

#include "../src/layouts.h"
#include "output_fixture.h"

namespace game::audio_b_modules::output {
namespace {

class GraphTest : public OutputTest {
 protected:
  uint32_t Word(uint32_t object, uint32_t offset) { return rex::Load32(base(), object + offset); }
  uint32_t Links(uint32_t node, uint32_t head, uint32_t next) {
    uint32_t n = 0;
    for (uint32_t l = Word(node, head); l != 0; l = Word(l, next)) ++n;
    return n;
  }
};

TEST_F(GraphTest, ACompleteGraphRedirectsToItsFirstAndLastNodes) {
  Call(bm::kSndBEffectGraphCreate, {allocator(), 0});
  const uint32_t g = uint32_t(Result());
  ASSERT_NE(g, 0u);
  const uint32_t input = Word(g, graph::kInput), gain = Word(g, graph::kGain);
  EXPECT_EQ(Word(g, sound_b_processing::tree_object::kReceiverChain), input);
  EXPECT_EQ(Word(g, sound_b_processing::tree_object::kOwnerChain), gain);
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(Word(Word(g, graph::kMap1), map_node::kMap + 4 * i), i);
    EXPECT_EQ(Word(Word(g, graph::kMap2), map_node::kMap + 4 * i), i == 0 ? 1 : i);
    EXPECT_EQ(rex::LoadF32(base(), gain + gain_node::kGains + 4 * i), i < 4 ? 1.0f : 0.0f);
  }
  EXPECT_EQ(Word(gain, gain_node::kMode), 1u);
  EXPECT_EQ(Links(Word(g, graph::kReverbBuffer), sound_b_processing::tree_object::kReceivedHead, sound_b_processing::tree_link::kNextReceived), 2u);
  EXPECT_EQ(Links(Word(g, graph::kMap1), sound_b_processing::tree_object::kOwnedHead, sound_b_processing::tree_link::kNextOwned), 2u);
  // A link into the graph lands on the input node, a link out of it leaves from the gain node.
  const uint32_t other = Alloc(32);
  rex::Store32(base(), other + sound_b_processing::tree_object::kAllocator, allocator());
  Call(bp::kSndBTreeAttach, {other, g});
  const uint32_t in = uint32_t(Result());
  EXPECT_EQ(Word(input, sound_b_processing::tree_object::kReceivedHead), in);
  Call(bp::kSndBTreeAttach, {g, other});
  EXPECT_EQ(Word(uint32_t(Result()), sound_b_processing::tree_link::kOwnerTop), gain);
  Call(bp::kSndBTreeDetach, {other, g, in});
  Call(bp::kSndBTreeDetach, {g, other, Word(other, sound_b_processing::tree_object::kReceivedHead)});
  Call(bm::kSndBEffectGraphDestroy, {g});
  ExpectNoLeaks();
}

// A graph whose fourth node cannot be made: the three made are released in reverse order, then the
// graph itself.
TEST_F(GraphTest, AFailedNodeReleasesTheNodesMadeInReverseOrder) {
  std::vector<uint32_t> made, released;
  FakeAt(ba::kSndBNewMode1).Does([&](PPCContext& c, uint8_t* b) {
    rex::CallGuest(c, b, ba::kSndBNew, {c.r3, c.r4, 1, c.r5, c.r6});
    if (c.r3 != 0) made.push_back(uint32_t(c.r3));
  });
  FakeAt(ba::kSndBDelete).Does([&](PPCContext& c, uint8_t* b) {
    const uint32_t block = uint32_t(c.r3);
    released.push_back(block);
    rex::CallVirtual(c, b, rex::Load32(b, block + uint32_t(c.r4)), ba::kAllocatorSlotRelease, {block});
  });
  FailNthAllocation(5);  // the graph, three nodes, then the reverb node
  Call(bm::kSndBEffectGraphCreate, {allocator(), 0});
  EXPECT_EQ(Result(), 0u);
  ASSERT_EQ(made.size(), 4u);
  EXPECT_EQ(released, (std::vector<uint32_t>{made[3], made[2], made[1], made[0]}));
  ExpectNoLeaks();
}

TEST_F(GraphTest, LockAllTakesLockBAndEveryPortLockInOrder) {
  std::vector<uint32_t> entered, left;
  FakeAt(ba::kSndBLockEnter).Does([&](PPCContext& c, uint8_t*) { entered.push_back(uint32_t(c.r3)); });
  FakeAt(ba::kSndBLockLeave).Does([&](PPCContext& c, uint8_t*) { left.push_back(uint32_t(c.r3)); });
  const uint32_t locks[3] = {Alloc(4), 0, Alloc(4)};
  FakeAt(bp::kSndBLookupTable72).Does([&](PPCContext& c, uint8_t*) { c.r3 = locks[c.r4]; });
  // (A port count of 0 asks the allocator for a copy of 0 bytes, which the kit's arena would hand out
  // twice; only the program's allocator can answer that case.)
  for (uint32_t count : {1u, 3u}) {
    entered.clear();
    left.clear();
    const uint32_t ports = Alloc(12);
    LayWords(ports, {10, 20, 30});
    Call(bm::kSndBRendererCreate, {allocator(), 0, 2, ports, count});
    const uint32_t r = uint32_t(Result());
    ASSERT_NE(r, 0u);
    entered.clear();
    CallVirtual(r, renderer::kSlotLockAll);
    CallVirtual(r, renderer::kSlotUnlockAll);
    const uint32_t b = Word(r, renderer::kLockB);
    if (count == 1) {
      EXPECT_EQ(entered, (std::vector<uint32_t>{b, locks[0]}));
      EXPECT_EQ(left, (std::vector<uint32_t>{locks[0], b}));
    } else {
      EXPECT_EQ(entered, (std::vector<uint32_t>{b, locks[0], locks[2]}));
      EXPECT_EQ(left, (std::vector<uint32_t>{locks[0], locks[2], b}));
      EXPECT_EQ(ports_seen_, (std::vector<uint32_t>{10, 20, 30}));
    }
    CallVirtual(r, renderer::kSlotDestroy);
  }
  ExpectNoLeaks();
}

}  // namespace
}  // namespace game::audio_b_modules::output
