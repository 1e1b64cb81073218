// The entry list senders against their host model and the guards' edges.
#include "native_model.h"
#include "native_test_support.h"
#include "send_fixture.h"

namespace game::emu_native::testing {
namespace {

class EntryListTest : public NativeTest {
 protected:
  void SetUp() override {
    NativeTest::SetUp();
    std::mt19937 rng(7);
    LaySendWorld(model_, rng);
  }
  // Runs the routine on the guest and its model on the same start.
  void RunBoth(bool with_block, uint32_t flag) {
    // Loading first gives the guest the model's current state, so a second RunBoth in the same
    // test starts from what the first one left behind, apart from the test's own writes in
    // between.
    Load(model_);
    Run(with_block ? addr::kEntryListSendWithBlock : addr::kEntryListSend, flag);
    if (with_block) {
      ModelEntryListSendWithBlock(model_, flag);
    } else {
      ModelEntryListSend(model_, flag);
    }
    ExpectSameAs(model_);
    EXPECT_EQ(Result(), 0u);
  }
  Model model_;
};

TEST_F(EntryListTest, RandomListsMatchTheModel) {
  // Block choice follows seed parity and the flag follows divisibility by three, so any six
  // consecutive seeds cover all four pairings.
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    model_ = Model();
    LaySendWorld(model_, rng);
    const uint32_t list = 0x2840000 + 16 * (rng() % 64);
    LayEntryList(model_, rng, list, rng() % 5);
    model_.r[16] = list;
    RunBoth(seed % 2 == 0, seed % 3 == 0 ? 1 : 0);
  }
}

// The list's address range and the running total against the limit.
TEST_F(EntryListTest, GuardsRefuseOutsideTheRangeAndPastTheLimit) {
  // Each edge is tested from both sides: starts 0x283FBB4 and 0x284F4E8 are accepted while the
  // words just outside them are refused, and a total equal to the limit still sends, whereas 101
  // against 100 does not.
  struct Case {
    uint32_t list, total, limit;
    bool sent;
  };
  const Case cases[] = {
      {0x284F4EC, 0, 100, false}, {0x284F4E8, 0, 100, true},  {0x283FBB0, 0, 100, false},
      {0x283FBB4, 0, 100, true},  {0x2840000, 100, 100, true}, {0x2840000, 101, 100, false},
  };
  for (const Case& c : cases) {
    for (bool with_block : {false, true}) {
      SCOPED_TRACE(::testing::Message() << std::hex << c.list << " " << c.total << " " << with_block);
      std::mt19937 rng(3);
      model_ = Model();
      LaySendWorld(model_, rng);
      // One entry is needed here: without a block, an empty list also writes nothing and leaves
      // r16 alone, which would look like a refusal.
      LayEntryList(model_, rng, c.list, 1);
      model_.mem.Write(0x5010E8, 4, c.total);
      model_.mem.Write(0x5010F4, 4, c.limit);
      model_.r[16] = c.list;
      RunBoth(with_block, 0);
      EXPECT_EQ(!writes_.empty(), c.sent);
      EXPECT_EQ(Reg(16) != c.list, c.sent);
    }
  }
}

TEST_F(EntryListTest, EmptyListStillSendsTheBlockButNoEntry) {
  model_.mem.Write(0x2840000, 4, 0);
  // Zero here makes the next run send the context, which the count of 20 writes below relies on.
  model_.mem.Write(0x501360, 4, 0);
  model_.r[16] = 0x2840000;
  const uint32_t sent_before = model_.Read(0x501094, 4);
  RunBoth(true, 0);
  // With the block, r16 moves past the zero word that ends the list; the later run without it
  // leaves r16 on that word.
  EXPECT_EQ(Reg(16), 0x2840004u);
  EXPECT_EQ(mem().Read(0x501094, 4), sent_before);
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Commands()[0].command, 17u);
  // Context (select, 2 words, select, 3 words), then the block (select, 12 words).
  EXPECT_EQ(writes_.size(), 3u + 4u + 13u);

  model_.r[16] = 0x2840000;
  RunBoth(false, 0);
  EXPECT_TRUE(writes_.empty());
  EXPECT_EQ(Reg(16), 0x2840000u);
}

TEST_F(EntryListTest, SameContextGoesOutOnlyOnce) {
  model_.mem.Write(0x501360, 4, 0);
  model_.mem.Write(0x2840000, 4, 0);
  model_.r[16] = 0x2840000;
  RunBoth(true, 0);
  const size_t first = writes_.size();
  model_.r[16] = 0x2840000;
  RunBoth(true, 0);
  // The second run keeps the word at 0x501360 from the first, so 13 block writes remain of 20.
  EXPECT_EQ(first - writes_.size(), 7u);  // the two selects and five context words
}

TEST_F(EntryListTest, TwoEntriesReachThePortInOrder) {
  const uint32_t list = 0x2840000;
  const uint32_t e[2][4] = {{0x11, 0x12, 0x13, 5}, {0x21, 0x22, 0x23, 7}};
  for (uint32_t i = 0; i < 2; ++i) {
    for (uint32_t j = 0; j < 4; ++j) model_.mem.Write(list + 16 * i + 4 * j, 4, e[i][j]);
  }
  model_.mem.Write(list + 32, 4, 0);
  model_.mem.Write(0x5010E8, 4, 10);
  model_.mem.Write(0x5010F4, 4, 300);
  model_.mem.Write(0x501094, 4, 4);
  model_.r[16] = list;
  RunBoth(false, 1);
  const uint32_t port = SendScene::kDevice + SendScene::kPort;
  const uint32_t select = SendScene::kDevice + model_.Read(SendScene::kContextA, 4) + 0x10;
  // Each entry goes out as its words 1, 2 and 0, followed by the limit 300 from 0x5010F4. Word 3
  // is not sent but added to the running total: 10 + 5 + 7 = 22.
  const std::vector<BusWrite> expected = {
      {select, 4, 0}, {port, 4, 0x12}, {port, 4, 0x13}, {port, 4, 0x11}, {port, 4, 300},
      {select, 4, 0}, {port, 4, 0x22}, {port, 4, 0x23}, {port, 4, 0x21}, {port, 4, 300},
  };
  EXPECT_EQ(writes_, expected);
  EXPECT_EQ(mem().Read(0x501094, 4), 6u);
  EXPECT_EQ(mem().Read(0x5010E8, 4), 22u);
  EXPECT_EQ(Reg(16), list + 32);
  EXPECT_EQ(returns_, 1u);
}

}  // namespace
}  // namespace game::emu_native::testing
