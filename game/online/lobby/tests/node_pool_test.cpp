// The eight-node pool and the member list over it.
#include <bit>
#include <list>
#include <random>

#include "lobby_test.h"

namespace game::online::testing {
namespace {

class NodePoolTest : public LobbyTest {
 protected:
  uint32_t Alloc() {
    Call(addr::kLobbyNodePoolAlloc, {Pool(), 1, member_node::kSize});
    return uint32_t(Result());
  }
  void Free(uint32_t at) { Call(addr::kLobbyNodePoolFree, {Pool(), at}); }
  uint32_t Bitmap() const { return U32(lobby::kPoolBitmap); }
  // Erases through the pool as its owner, as the lobby's callers do: the following node comes back in
  // the out word, whose address is the result.
  uint32_t Erase(uint32_t node) {
    const uint32_t out = Alloc32();
    rex::Store32(base(), out, 0xDEADBEEF);
    Call(addr::kMemberListErase, {out, Pool(), node});
    EXPECT_EQ(Result(), out);
    return rex::Load32(base(), out);
  }
  uint32_t Alloc32() { return GuestTest::Alloc(4); }
};

TEST_F(NodePoolTest, TakesLowestFreeNodeAndReleasesByAnyAddressInside) {
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(Alloc(), Node(i));
  EXPECT_EQ(Alloc(), 0u) << "a full pool answers 0";
  Free(Node(3));
  EXPECT_EQ(Alloc(), Node(3));
  Free(Node(5) + 97);
  EXPECT_EQ(Bitmap(), 0xFFu & ~(1u << 5)) << "an address inside node 5 frees node 5";
  Free(Node(5));
  EXPECT_EQ(Bitmap(), 0xDFu) << "freeing a free node keeps its bit clear";
  for (uint32_t foreign : {Node(0) - 1, lobby_ + lobby::kPoolBitmap, lobby_ + lobby::kPoolBitmap + 4, 0u}) {
    Free(foreign);
    EXPECT_EQ(Bitmap(), 0xDFu) << std::hex << foreign;
  }
  Call(addr::kLobbyNodePoolReset, {Pool()});
  EXPECT_EQ(Bitmap(), 0u);
  EXPECT_EQ(Alloc(), Node(0));
}

TEST_F(NodePoolTest, ResetLeavesNodeContentsAndDeleteFreesOnlyWithFlag) {
  rex::Store32(base(), Alloc() + 40, 0x12345678u);
  Call(addr::kLobbyNodePoolReset, {Pool()});
  EXPECT_EQ(rex::Load32(base(), Node(0) + 40), 0x12345678u);
  Call(addr::kLobbyNodePoolDelete, {Pool(), 0});
  EXPECT_EQ(Result(), Pool());
  EXPECT_EQ(rex::Load32(base(), Pool()), addr::kLobbyNodePoolVtable);
  EXPECT_EQ(heap_->frees(), 0u);
}

// Random appends and erases against a std::list model, the pool's bitmap and the links checked after
// every step; a full pool drops the append.
TEST_F(NodePoolTest, MemberListFollowsListModelOnRandomRuns) {
  for (uint32_t seed : {1u, 7u, 2024u}) {
    std::mt19937 rng(seed);
    std::list<uint32_t> model;
    // Empty the list between runs.
    while (!Members().empty()) Erase(Members().front() - member_node::kMember);
    uint32_t next_key = 100;
    for (int step = 0; step < 400; ++step) {
      if (model.empty() || rng() % 3 != 0) {
        Push({.key = next_key});
        if (model.size() < 8) model.push_back(next_key);
        ++next_key;
      } else {
        const size_t i = rng() % model.size();
        const uint32_t node = Members()[i] - member_node::kMember;
        const uint32_t expected_next = i + 1 < model.size() ? Members()[i + 1] - member_node::kMember
                                                            : L() + lobby::kListSentinel;
        EXPECT_EQ(Erase(node), expected_next);
        model.erase(std::next(model.begin(), long(i)));
      }
      ASSERT_EQ(MemberKeys(), std::vector<uint32_t>(model.begin(), model.end())) << "seed " << seed << " step " << step;
      ASSERT_EQ(U32(lobby::kListCount), model.size());
      uint32_t bits = 0;
      for (uint32_t m : Members()) bits |= 1u << ((m - member_node::kMember - Node(0)) / member_node::kSize);
      ASSERT_EQ(Bitmap(), bits) << "exactly the linked nodes are taken";
    }
  }
}

TEST_F(NodePoolTest, MemberListTakesItsNodesThroughThePoolsOwnSlots) {
  // The pool is the owner: its allocate and release slots are the ones asked, with the pool as the
  // object, whatever else the lobby holds.
  uint32_t given = Node(6);
  auto& alloc = FakeAt(addr::kLobbyNodePoolAlloc).Does([this, &given](PPCContext& c, uint8_t*) {
    EXPECT_EQ(uint32_t(c.r3), Pool());
    c.r3 = given;
  });
  auto& free = FakeAt(addr::kLobbyNodePoolFree);
  Push({.key = 41});
  EXPECT_EQ(alloc.count(), 1u);
  EXPECT_EQ(Members(), std::vector<uint32_t>{Node(6) + member_node::kMember});
  EXPECT_EQ(U32(lobby::kListCount), 1u);
  EXPECT_EQ(Erase(Node(6)), L() + lobby::kListSentinel);
  ASSERT_EQ(free.count(), 1u);
  EXPECT_EQ(free.calls()[0].r3, Pool());
  EXPECT_EQ(free.calls()[0].r4, Node(6));
  EXPECT_TRUE(Members().empty());
  EXPECT_EQ(U32(lobby::kListCount), 0u);

  // A pool that gives no node drops the append.
  given = 0;
  Push({.key = 42});
  EXPECT_TRUE(Members().empty());
  EXPECT_EQ(U32(lobby::kListCount), 0u);
}

TEST_F(NodePoolTest, ErasingTheSentinelOnlyAnswersItsNext) {
  Push({.key = 1});
  Push({.key = 2});
  const uint32_t first = Members()[0] - member_node::kMember;
  EXPECT_EQ(Erase(L() + lobby::kListSentinel), first);
  EXPECT_EQ(MemberKeys(), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(U32(lobby::kListCount), 2u);
  EXPECT_EQ(Bitmap(), 0x3u);
}

}  // namespace
}  // namespace game::online::testing
