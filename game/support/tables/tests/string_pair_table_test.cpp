// The string pair table against a std::map model on random operations, then its documented cases:
// first duplicate kept, parents, expansion, writing, clearing, and a cyclic parent chain.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <string>

#include "game/top_level/addresses.h"
#include "guest/allocation.h"
#include "tables_fixture.h"

namespace {

using namespace game::support::tables;

// Drives the guest's string pair table through its entry points and reads the results back as host
// strings. Add leaves entries pending; a lookup or a write commits them, which sorts the entries
// by key and lets the first of several pending duplicates replace an older committed value. The
// random test mirrors these two stages with two maps, while the later tests fix single cases for
// ordering, parent chains and reference expansion.
class StringPairTableTest : public fixtures::TablesTest {
 protected:
  uint32_t Table() { return Mem(kStringPairTableSize); }
  // Assignment goes through a key reference, two words holding the table and the key's address,
  // and the call answers that same reference.
  void Add(uint32_t table, std::string_view key, std::string_view value) {
    const uint32_t ref = Mem(kKeyRefSize);
    LayWords(ref, {table, String(key)});
    Call(game::sup::kStringPairTableAdd, {ref, String(value)});
    EXPECT_EQ(Result(), ref);
  }
  // A zero address means the key is absent. An empty value still has an address, so it comes back
  // as an empty string and not as nullopt.
  std::optional<std::string> Lookup(uint32_t table, std::string_view key) {
    Call(game::sup::kStringPairTableLookup, {table, String(key)});
    if (Result() == 0) return std::nullopt;
    return Get(uint32_t(Result()));
  }
  std::string Write(uint32_t table) {
    const uint32_t s = Stream(guest::kModeOut);
    Call(game::sup::kStringPairTableWrite, {table, s});
    return StreamText(s);
  }
  std::string Expand(uint32_t table, std::string_view text) {
    const uint32_t out = Mem(28);
    Call(game::sup::kStringPairTableExpand, {out, String(text), table});
    return Get(out);
  }
};

TEST_F(StringPairTableTest, RandomOperationsMatchAMapModel) {
  // The model: committed entries, and the entries added since, of which the first per key wins.
  std::mt19937 rng(107);
  const uint32_t table = Table();
  std::map<std::string, std::string> model;
  std::map<std::string, std::string> pending;
  auto commit = [&] {
    // Pending values overwrite committed ones here, although among themselves the first was kept.
    for (auto& [k, v] : pending) model[k] = v;
    pending.clear();
  };
  auto key = [&] {
    // The keys cover the awkward cases: empty, upper case, a byte above 0x7F, and an embedded
    // zero, which needs the explicit length to survive construction.
    static const std::string keys[] = {"a", "b", "ab", "", "a\xE9", "z", std::string("a\0b", 3), "A", "key.sub"};
    std::string k = keys[rng() % 9];
    // The extra letter can also produce a listed key, as "a" plus "b" gives "ab", so duplicates
    // arise in more than one way.
    if (rng() % 4 == 0) k += char('a' + rng() % 26);
    return k;
  };
  for (int step = 0; step < 3000; ++step) {
    const std::string k = key();
    switch (rng() % 6) {
      case 0: case 1: case 2: {
        // The step number makes each value unique, so a wrong choice between duplicates shows up.
        const std::string v = std::to_string(step);
        Add(table, k, v);
        pending.emplace(k, v);  // emplace keeps the first
        break;
      }
      case 3: {
        // Lookup and write commit the table's pending entries, so the model must do so first or
        // the two would drift apart.
        commit();
        const auto got = Lookup(table, k);
        const auto it = model.find(k);
        ASSERT_EQ(got.has_value(), it != model.end()) << k;
        if (got) {
          ASSERT_EQ(*got, it->second) << k;
        }
        break;
      }
      case 4: {
        commit();
        std::string want;
        // std::map orders std::string keys by unsigned bytes, the same order in which the table
        // writes them.
        for (auto& [mk, mv] : model) want += mk + "=" + mv + "\n";
        ASSERT_EQ(Write(table), want);
        break;
      }
      case 5:
        // Clearing happens in about one step of 120, which lets the table grow between clears.
        if (rng() % 20 == 0) {
          Call(game::sup::kStringPairTableClear, {table});
          model.clear();
          pending.clear();
        }
        break;
    }
  }
  const uint32_t live = guest::DefaultHeapLiveBlocks();
  Call(game::sup::kStringPairTablesDestruct, {table});
  EXPECT_LT(guest::DefaultHeapLiveBlocks(), live);
}

TEST_F(StringPairTableTest, DocumentedCases) {
  const uint32_t t = Table();
  Add(t, "b", "1");
  Add(t, "a", "2");
  Add(t, "b", "3");
  // Both "b" entries were pending together, so the first, "1", wins over "3"; the output is in key
  // order, not in order of insertion.
  EXPECT_EQ(Write(t), "a=2\nb=1\n");
  Add(t, "b", "new");
  EXPECT_EQ(Lookup(t, "b"), "new") << "an entry added since the commit replaces the older one";
  // Find: the entry, or the end of the entries.
  const uint32_t pos = Mem(4);
  Call(game::sup::kStringPairTableFind, {pos, t, String("a")});
  EXPECT_EQ(Result(), pos);
  // The lookup above has committed everything, so the vector holds "a" at index 0 and "b" at index
  // 1.
  const guest::GuestVector sorted(ctx, base(), t + kSorted, kStringPairSize);
  EXPECT_EQ(rex::Load32(base(), pos), sorted.At(0));
  Call(game::sup::kStringPairTableFind, {pos, t, String("c")});
  // An absent key yields the position past the last entry, not zero.
  EXPECT_EQ(rex::Load32(base(), pos), sorted.last());
  // Byte order: a before a\0b, 0x7A before 0xE9.
  const uint32_t bytes = Table();
  // Added in an order that differs from the expected one, so the output shows real sorting.
  Add(bytes, std::string("a\0b", 3), "2");
  Add(bytes, "a", "1");
  Add(bytes, "\xE9", "4");
  Add(bytes, "z", "3");
  EXPECT_EQ(Write(bytes), std::string("a=1\na") + '\0' + "b=2\nz=3\n\xE9=4\n");
  const uint32_t empty = Table();
  Call(game::sup::kStringPairTableFind, {pos, empty, String("a")});
  EXPECT_EQ(rex::Load32(base(), pos), 0u) << "the end of an empty vector";
  EXPECT_EQ(Write(empty), "");
}

TEST_F(StringPairTableTest, ParentsAndGet) {
  const uint32_t parent = Table(), child = Table();
  Add(parent, "p", "from parent");
  Add(parent, "both", "parent's");
  Add(child, "both", "child's");
  // The link is written straight into the table's parent field.
  rex::Store32(base(), child + kParent, parent);
  EXPECT_EQ(Lookup(child, "p"), "from parent");
  EXPECT_EQ(Lookup(child, "both"), "child's");
  EXPECT_EQ(Lookup(child, "none"), std::nullopt);
  const uint32_t out = Mem(28);
  // Unlike a lookup, this fills a string of the caller's and uses the fallback when neither the
  // table nor its parent has the key.
  Call(game::sup::kStringPairTableGet, {out, child, String("none"), String("fallback")});
  EXPECT_EQ(Result(), out);
  EXPECT_EQ(Get(out), "fallback");
  Call(game::sup::kStringPairTableGet, {out, child, String("p"), String("fallback")});
  EXPECT_EQ(Get(out), "from parent");
  Call(game::sup::kStringPairTableClear, {child});
  EXPECT_EQ(Write(child), "");
  EXPECT_EQ(Lookup(child, "both"), "parent's") << "the parent is still consulted after a clear";
}

// A chain that comes back to a table it passed ends there: the absent key is reported absent.
TEST_F(StringPairTableTest, ACyclicParentChainEnds) {
  // The links form the ring a, b, c, a. The search for "in c" must still get through to the third
  // table before the ring closes.
  const uint32_t a = Table(), b = Table(), c = Table();
  Add(c, "in c", "found");
  rex::Store32(base(), a + kParent, b);
  rex::Store32(base(), b + kParent, c);
  rex::Store32(base(), c + kParent, a);
  EXPECT_EQ(Lookup(a, "absent"), std::nullopt);
  EXPECT_EQ(Lookup(a, "in c"), "found");
  // The shortest cycle: a table that is its own parent.
  rex::Store32(base(), a + kParent, a);
  EXPECT_EQ(Lookup(a, "absent"), std::nullopt);
}

TEST_F(StringPairTableTest, Expand) {
  const uint32_t t = Table();
  Add(t, "a", "1");
  // This value looks like a reference itself, to show that replaced text is not expanded again:
  // "${b}" gives "${a}", not "1".
  Add(t, "b", "${a}");
  Add(t, "", "empty name");
  const std::pair<const char*, const char*> cases[] = {
      {"no references", "no references"}, {"x${y", "x${y"},         {"${a}${a}", "11"},
      {"${b}", "${a}"},                   {"[${missing}]", "[]"},   {"${}", "empty name"},
      {"$${a}}", "$1}"},                  {"${a", "${a"},           {"}${a}{", "}1{"},
  };
  // A missing name expands to nothing, and an opener without a closer is copied as it stands. In
  // "$${a}}" the first dollar and the last brace are plain text around "${a}", hence "$1}".
  for (auto [text, want] : cases) EXPECT_EQ(Expand(t, text), want) << text;
  // The opener and closer strings are made once and released at exit.
  EXPECT_EQ(Get(game::sup::kExpandOpener), "${");
  EXPECT_EQ(Get(game::sup::kExpandCloser), "}");
}

}  // namespace
