/*
 * Compares the guest's sort, search and unique routines with the standard algorithms on small
 * random arrays. Each round lays the same records in guest memory and in a host vector, runs both
 * versions and reads the guest side back. Sorting has to come first, since the searches and the
 * removal of duplicates need ordered input. Keys come from five values on both sides of the sign
 * bit, which makes duplicates frequent and exposes a signed comparison.
 */
#include <algorithm>
#include <random>

#include "shared_store_fixture.h"

namespace game::shared_store::testing {
namespace {

struct Entry {
  std::array<uint16_t, 4> key;
  uint32_t value;
  // Compares the value as well as the key, so equal vectors also prove that entries with equal
  // keys kept their order.
  bool operator==(const Entry&) const = default;
};
// Orders by the four fields from first to last, unsigned, and ignores the value: 0x8000 comes
// after 0x7FFF.
bool EntryLess(const Entry& a, const Entry& b) { return a.key < b.key; }

// Key fields drawn from few values, the signed edge among them, so runs of equal keys are common.
constexpr uint16_t kFields[] = {0, 1, 0x7FFF, 0x8000, 0xFFFF};
// In unsigned order 0x80000000 follows 0x7FFFFFFF; a signed comparison would put it first.
constexpr uint32_t kModelWords[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};

class RecordOrdersTest : public SharedStoreTest {
 protected:
  std::vector<Entry> RandomEntries(std::mt19937& rng, uint32_t n) {
    std::vector<Entry> entries(n);
    for (uint32_t i = 0; i < n; ++i) {
      // The sum gives an index from 0 to 4. Index 2 is reached both as 2 + 0 and as 0 + 2, so
      // 0x7FFF turns up more often than the others.
      for (uint16_t& f : entries[i].key) f = kFields[rng() % 3 + (rng() % 2) * 2];
      // The value is the entry's original position, which tells equal keys apart after the sort.
      entries[i].value = i;
    }
    return entries;
  }
  uint32_t Lay(const std::vector<Entry>& entries) {
    // One spare entry of 12 bytes keeps the allocation above zero for an empty list.
    const uint32_t a = Alloc(uint32_t(entries.size()) * 12 + 12);
    for (uint32_t i = 0; i < entries.size(); ++i) {
      for (uint32_t k = 0; k < 4; ++k) rex::Store16(base(), a + 12 * i + 2 * k, entries[i].key[k]);
      rex::Store32(base(), a + 12 * i + 8, entries[i].value);
    }
    return a;
  }
  std::vector<Entry> Read(uint32_t a, uint32_t n) {
    std::vector<Entry> entries(n);
    for (uint32_t i = 0; i < n; ++i) {
      for (uint32_t k = 0; k < 4; ++k) entries[i].key[k] = rex::Load16(base(), a + 12 * i + 2 * k);
      entries[i].value = rex::Load32(base(), a + 12 * i + 8);
    }
    return entries;
  }
};

TEST_F(RecordOrdersTest, StoreEntriesSortUniqueAndBoundsMatchTheStandardAlgorithms) {
  std::mt19937 rng(7);
  for (uint32_t round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    // From 0 to 59 entries, so empty ranges are tried as well.
    std::vector<Entry> entries = RandomEntries(rng, rng() % 60);
    const uint32_t a = Lay(entries), n = uint32_t(entries.size());
    Call(addr::kStoreEntrySortStable, {a, a + 12 * n});
    std::stable_sort(entries.begin(), entries.end(), EntryLess);
    ASSERT_EQ(Read(a, n), entries);

    const std::vector<Entry> probes = RandomEntries(rng, 10);
    for (const Entry& probe : probes) {
      const uint32_t key = Lay({probe});
      Call(addr::kStoreEntryLowerBound, {a, a + 12 * n, key});
      // Turns the returned address into an index: a + 36 is entry 3. A result at the end of the
      // range gives n, as the standard search does.
      EXPECT_EQ((uint32_t(Result()) - a) / 12, std::lower_bound(entries.begin(), entries.end(), probe, EntryLess) - entries.begin());
      Call(addr::kStoreEntryUpperBound, {a, a + 12 * n, key});
      EXPECT_EQ((uint32_t(Result()) - a) / 12, std::upper_bound(entries.begin(), entries.end(), probe, EntryLess) - entries.begin());
    }

    // Runs after the searches because it shortens the array they work on.
    Call(addr::kStoreEntryUnique, {a, a + 12 * n});
    const auto end = std::unique(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) { return x.key == y.key; });
    entries.erase(end, entries.end());
    ASSERT_EQ((uint32_t(Result()) - a) / 12, entries.size());
    // Only the survivors are compared; what lies behind the new end is not defined by std::unique.
    EXPECT_EQ(Read(a, uint32_t(entries.size())), entries) << "the first of equal keys survives with its value";
  }
}

TEST_F(RecordOrdersTest, ModelRecordsSortAndFindTheFirstOfEqualKeys) {
  using Key = std::array<uint32_t, 3>;
  std::mt19937 rng(11);
  for (uint32_t round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const uint32_t n = rng() % 40;
    std::vector<Key> keys(n);
    for (Key& k : keys) {
      for (uint32_t& w : k) w = kModelWords[rng() % 5];
    }
    const uint32_t vector = Alloc(12), first = Alloc(72 * n + 72);
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t r = first + 72 * i;
      // The fourth word holds the record's original index and the rest are derived from it: the
      // last word of record 3 is 3 * 1000 + 68 = 3068. A record that was only partly moved would
      // mix two origins.
      LayWords(r, {keys[i][0], keys[i][1], keys[i][2], i});
      for (uint32_t w = 16; w < 72; w += 4) rex::Store32(base(), r + w, i * 1000 + w);
    }
    // Start, end of the used part and end of the storage; the last two are equal, so the vector is
    // exactly full.
    LayWords(vector, {first, first + 72 * n, first + 72 * n});
    Call(addr::kModelRecordSort, {first, first + 72 * n});
    std::vector<Key> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    std::vector<uint32_t> seen;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t r = first + 72 * i, extra = rex::Load32(base(), r + 12);
      ASSERT_EQ((Key{rex::Load32(base(), r), rex::Load32(base(), r + 4), rex::Load32(base(), r + 8)}), sorted[i]);
      // Accepts equal keys in any order, since std::sort does not keep theirs either. Only the key
      // at the record's origin has to match.
      ASSERT_EQ(keys[extra], sorted[i]) << "the record moves whole";
      EXPECT_EQ(rex::Load32(base(), r + 68), extra * 1000 + 68);
      seen.push_back(extra);
    }
    std::sort(seen.begin(), seen.end());
    // No origin may appear twice, which would mean that one record was copied over another.
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());

    const uint32_t result = Alloc(4), key = Alloc(12);
    for (uint32_t probe = 0; probe < 10; ++probe) {
      const Key k = {kModelWords[rng() % 5], kModelWords[rng() % 5], kModelWords[rng() % 5]};
      LayWords(key, {k[0], k[1], k[2]});
      Call(addr::kModelRecordFind, {result, vector, key});
      const auto it = std::lower_bound(sorted.begin(), sorted.end(), k);
      // A key that is found gives the first record carrying it, for index 2 first + 144. Otherwise
      // the vector's end is expected, even when the lower bound stops earlier.
      const uint32_t expected = it != sorted.end() && *it == k ? first + 72 * uint32_t(it - sorted.begin()) : first + 72 * n;
      EXPECT_EQ(rex::Load32(base(), result), expected);
      EXPECT_EQ(Result(), result);
    }
  }
}

}  // namespace
}  // namespace game::shared_store::testing
