/*
 * Checks the guest routines that attach, detach, unlink and count links between tree objects. Each
 * test builds objects straight in guest memory, calls a routine by its address, and then reads the
 * lists back word by word. One link sits on two lists at once, the owner side's and the receiver
 * side's, so most tests compare both. The allocation and notice records of the kit show what a
 * refused or failed call left behind.
 */
#include <vector>

#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_processing/testing/sndb_kit.h"

namespace game::sound_b_processing {
namespace {

class TreeTest : public testing::SndBTest {
 protected:
  void SetUp() override {
    SndBTest::SetUp();
    UseBaseServices();
  }
  // A tree object with the kit's allocator; `up` is its chain parent on both sides (0: a top object).
  uint32_t Object(uint32_t up = 0) {
    // Only three words are written here; the tests count on the two list heads of a new object
    // reading 0.
    const uint32_t o = Alloc(32);
    rex::Store32(base(), o + tree_object::kReceiverChain, up);
    rex::Store32(base(), o + tree_object::kOwnerChain, up);
    rex::Store32(base(), o + tree_object::kAllocator, allocator());
    return o;
  }
  uint32_t Attach(uint32_t owner, uint32_t receiver) {
    Call(addr::kSndBTreeAttach, {owner, receiver});
    return uint32_t(Result());
  }
  uint32_t Count(uint32_t object) {
    Call(addr::kSndBTreeCountLinks, {object});
    return uint32_t(Result());
  }
  // The links on a top object's list, head first.
  std::vector<uint32_t> List(uint32_t top, uint32_t head, uint32_t next) {
    std::vector<uint32_t> out;
    // The cap of 16 ends the walk if a broken list loops back on itself, so the comparison fails
    // instead of the test hanging.
    for (uint32_t l = rex::Load32(base(), top + head); l != 0 && out.size() < 16; l = rex::Load32(base(), l + next)) out.push_back(l);
    return out;
  }
  std::vector<uint32_t> Owned(uint32_t top) { return List(top, tree_object::kOwnedHead, tree_link::kNextOwned); }
  std::vector<uint32_t> Received(uint32_t top) { return List(top, tree_object::kReceivedHead, tree_link::kNextReceived); }
};

TEST_F(TreeTest, AttachPutsLinksOnTheTopObjectsNewestFirst) {
  const uint32_t owner_top = Object(), receiver_top = Object();
  const uint32_t owner = Object(owner_top), receiver = Object(receiver_top);
  const uint32_t first = Attach(owner, receiver);
  const uint32_t second = Attach(owner, receiver);  // the same pair twice gives two links
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  EXPECT_EQ(Owned(owner_top), (std::vector<uint32_t>{second, first}));
  EXPECT_EQ(Received(receiver_top), (std::vector<uint32_t>{second, first}));
  // The child itself holds no list: links are filed on the object at the end of its chain.
  EXPECT_TRUE(Owned(owner).empty());
  EXPECT_EQ(rex::Load32(base(), first + tree_link::kOwnerTop), owner_top);
  // Child and top both answer 2 because counting climbs the owner chain first; the receiver
  // answers 0 because received links are not counted.
  EXPECT_EQ(Count(owner), 2u);
  EXPECT_EQ(Count(owner_top), 2u);
  EXPECT_EQ(Count(receiver), 0u);
}

TEST_F(TreeTest, DetachKeepsTheRestInOrderAndReleasesTheLink) {
  const uint32_t owner = Object(), receiver = Object();
  const uint32_t a = Attach(owner, receiver), b = Attach(owner, receiver), c = Attach(owner, receiver);
  Call(addr::kSndBTreeDetach, {owner, receiver, b});  // a middle link
  EXPECT_EQ(Owned(owner), (std::vector<uint32_t>{c, a}));
  EXPECT_EQ(Received(receiver), (std::vector<uint32_t>{c, a}));
  Call(addr::kSndBTreeDetach, {owner, receiver, c});  // the head
  EXPECT_EQ(Owned(owner), (std::vector<uint32_t>{a}));
  EXPECT_EQ(Received(receiver), (std::vector<uint32_t>{a}));
  Call(addr::kSndBTreeDetach, {owner, 0, a});  // no receiver: only the owner side changes
  EXPECT_TRUE(Owned(owner).empty());
  // The link is already released, so only the head word is compared and nothing is read through
  // it.
  EXPECT_EQ(rex::Load32(base(), receiver + tree_object::kReceivedHead), a);
  Call(addr::kSndBTreeDetach, {owner, receiver, 0});  // a null link does nothing
  EXPECT_EQ(Count(owner), 0u);
  ExpectNoLeaks();
  EXPECT_TRUE(notices().empty());
}

TEST_F(TreeTest, AttachRefusesANullReceiverAndAFailedAllocation) {
  const uint32_t owner = Object(), receiver = Object();
  EXPECT_EQ(Attach(owner, 0), 0u);
  // No allocation was asked for, so the null receiver is refused before any memory is requested.
  EXPECT_EQ(allocations(), 0u);
  FailNthAllocation(1);
  EXPECT_EQ(Attach(owner, receiver), 0u);
  // A failed attach must leave neither list changed.
  EXPECT_EQ(Count(owner), 0u);
  EXPECT_TRUE(Received(receiver).empty());
  ASSERT_EQ(notices().size(), 1u);  // the list-record creation reports the shortage
  EXPECT_EQ(notices()[0].message, audio_b_modules::addr::kMsgListCreateNoMemory);
}

TEST_F(TreeTest, UnlinkingALinkThatIsNotListedStopsWithANotice) {
  const uint32_t owner = Object(), receiver = Object(), other = Object();
  const uint32_t a = Attach(owner, receiver), b = Attach(owner, receiver);
  // The stray is a complete link, but it is listed on a third object, so neither search below can
  // find it.
  const uint32_t stray = Attach(other, other);
  Call(addr::kSndBTreeUnlink, {owner, stray});
  Call(addr::kSndBTreeUnlinkReceived, {receiver, stray});
  EXPECT_EQ(Owned(owner), (std::vector<uint32_t>{b, a}));
  EXPECT_EQ(Received(receiver), (std::vector<uint32_t>{b, a}));
  EXPECT_EQ(NoticeMessages(), (std::vector<uint32_t>{addr::kMsgTreeLinkMissing, addr::kMsgTreeLinkMissing}));
  // An empty list is left alone without a notice.
  Call(addr::kSndBTreeUnlink, {Object(), stray});
  EXPECT_EQ(notices().size(), 2u);
}

TEST_F(TreeTest, RootDestructorAndConstructorStep) {
  const uint32_t o = Object();
  // The destructor step hands back its argument and leaves the root class in the object's first
  // word.
  Call(addr::kSndBBaseDestruct, {o});
  EXPECT_EQ(Result(), o);
  EXPECT_EQ(rex::Load32(base(), o), addr::kSndBRootClass);
  Call(addr::kSndBStoreGlobal4E88);
  EXPECT_EQ(rex::Load32(base(), addr::kSndBGlobal4E88), addr::kSndBGlobal4E88Value);
}

}  // namespace
}  // namespace game::sound_b_processing
