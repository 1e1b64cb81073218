/*
 * Checks the append routine of a counted, doubly linked list by reading its guest words directly.
 * The list is three words: first node at 0, last at 4 and count at 8; a node holds its previous at
 * 0 and next at 4. One test builds a consistent list, and the other starts from contradictory
 * words.
 */
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_processing/testing/sndb_kit.h"

namespace game::sound_b_processing {
namespace {

class List2Test : public testing::SndBTest {
 protected:
  void SetUp() override {
    SndBTest::SetUp();
    UseBaseServices();
    list_ = Alloc(12);
  }
  // With no arguments the node is unlinked, both words 0; other values make it look as if it were
  // already on a list.
  uint32_t Node(uint32_t previous = 0, uint32_t next = 0) {
    const uint32_t n = Alloc(8);
    LayWords(n, {previous, next});
    return n;
  }
  void Append(uint32_t node) { Call(addr::kSndBListAppend2, {list_, node}); }
  uint32_t Word(uint32_t a) { return rex::Load32(base(), a); }
  uint32_t list_ = 0;
};

TEST_F(List2Test, AppendsAtTheTailLinkingBothWays) {
  const uint32_t a = Node(), b = Node(), c = Node();
  Append(a);
  EXPECT_EQ(Word(list_), a);
  EXPECT_EQ(Word(list_ + 4), a);
  EXPECT_EQ(Word(list_ + 8), 1u);
  EXPECT_EQ(Word(a), 0u);
  EXPECT_EQ(Word(a + 4), 0u);
  Append(b);
  Append(c);
  EXPECT_EQ(Word(list_), a);
  EXPECT_EQ(Word(list_ + 4), c);
  EXPECT_EQ(Word(list_ + 8), 3u);
  EXPECT_EQ(Word(a + 4), b);
  EXPECT_EQ(Word(b), a);
  EXPECT_EQ(Word(b + 4), c);
  EXPECT_EQ(Word(c), b);
  EXPECT_EQ(Word(c + 4), 0u);
  EXPECT_TRUE(notices().empty());
}

// A contradiction is reported but does not stop the append, so the list's last word must name the
// new node in each case.
TEST_F(List2Test, InconsistenciesAreReportedOnceAndTheAppendGoesAhead) {
  struct Case {
    const char* name;
    bool stale_first;         // the empty list's first word is set
    uint32_t previous, next;  // the new node's words (after a first node when the list is not empty)
    uint32_t notice;
  };
  const Case cases[] = {
      {"linked node, previous set", false, 0x1234, 0, addr::kMsgListNodeLinked},
      {"linked node, both words set", false, 0x1234, 0x5678, addr::kMsgListNodeLinked},
      {"empty list with a first node", true, 0, 0, addr::kMsgListFirstSet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearNotices();
    LayWords(list_, {c.stale_first ? 0x4444u : 0u, 0, 0});
    uint32_t first = 0;
    // The check for a linked node is made only when there is a last node to link after, so those
    // cases need a first node in place.
    if (!c.stale_first) Append(first = Node());
    const uint32_t node = Node(c.previous, c.next);
    // Cleared again so that only the append under test can supply the expected notice.
    ClearNotices();
    Append(node);
    EXPECT_EQ(NoticeMessages(), (std::vector<uint32_t>{c.notice}));
    EXPECT_EQ(Word(list_ + 4), node);
    if (c.stale_first) {
      // The list counts as empty because its last word is 0, whatever its first word says, so the
      // stale 0x4444 is overwritten.
      EXPECT_EQ(Word(list_), node);
    } else {
      EXPECT_EQ(Word(node), first);
      EXPECT_EQ(Word(first + 4), node);
    }
  }
}

}  // namespace
}  // namespace game::sound_b_processing
