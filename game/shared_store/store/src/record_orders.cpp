// The orders of the entry store's StoreEntry and the model cache's ModelRecord, and the sorting,
// duplicate removal and searches done under them. Key fields compare unsigned, field 0 first; the
// value word and the converted mesh never take part.
#include <algorithm>
#include <array>
#include <vector>

#include "record_orders_internal.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "shared_store_internal.h"

namespace game::shared_store {

// Guest words are big-endian, so field 0 lands in the top 16 bits and one integer compare orders
// all four fields: {1, 0, 0, 0} loads as 0x0001000000000000, above {0, 0xFFFF, 0xFFFF, 0xFFFF}.
uint64_t StoreEntryKey(const uint8_t* base, uint32_t entry) { return rex::Load64(base, entry + store_entry::kKey); }

// Sorts host copies and writes them back in place, so the guest range holds the old order until
// the sort is done. An empty range reads and writes nothing.
void StoreEntriesSortStable(uint8_t* base, uint32_t first, uint32_t last) {
  struct Entry {
    uint64_t key;
    uint32_t value;
  };
  std::vector<Entry> entries;
  for (uint32_t e = first; e < last; e += store_entry::kSize) {
    entries.push_back({StoreEntryKey(base, e), rex::Load32(base, e + store_entry::kValue)});
  }
  // Stability decides which duplicate survives: entries with equal keys and values A then B stay
  // in that order, and StoreEntriesUnique then keeps A.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  uint32_t e = first;
  for (const Entry& entry : entries) {
    rex::Store64(base, e + store_entry::kKey, entry.key);
    rex::Store32(base, e + store_entry::kValue, entry.value);
    e += store_entry::kSize;
  }
}

// Compares each entry only with the last one kept, so equal keys must already be adjacent. Keys 1,
// 1, 2, 2, 3 become 1, 2, 3 and the result is first + 36; the bytes from there to the old last
// keep their stale contents.
uint32_t StoreEntriesUnique(uint8_t* base, uint32_t first, uint32_t last) {
  // Without this test an empty range would return first + 12 and claim an entry that does not
  // exist.
  if (first >= last) return last;
  uint32_t kept = first;
  for (uint32_t e = first + store_entry::kSize; e < last; e += store_entry::kSize) {
    if (StoreEntryKey(base, e) == StoreEntryKey(base, kept)) continue;
    kept += store_entry::kSize;
    if (kept != e) {
      rex::Store64(base, kept + store_entry::kKey, StoreEntryKey(base, e));
      rex::Store32(base, kept + store_entry::kValue, rex::Load32(base, e + store_entry::kValue));
    }
  }
  return kept + store_entry::kSize;
}

namespace {

// The first element in [first, last) (stride `size`) for which `before(element)` is false.
template <typename Before>
uint32_t Partition(uint32_t first, uint32_t last, uint32_t size, Before before) {
  // The elements that pass `before` must all precede those that fail. With five elements the probe
  // is index 2: a pass leaves indices 3 and 4, a failure leaves 0 and 1. If all pass, the result
  // is last.
  uint32_t count = (last - first) / size;
  while (count > 0) {
    const uint32_t half = count / 2;
    const uint32_t middle = first + half * size;
    if (before(middle)) {
      first = middle + size;
      count -= half + 1;
    } else {
      // The middle element leaves the searched part but is still a possible answer: if everything
      // ahead of it passes, first ends up on it.
      count = half;
    }
  }
  return first;
}

}  // namespace

// `key` is a guest address, read once before the search starts.
uint32_t StoreEntriesLowerBound(const uint8_t* base, uint32_t first, uint32_t last, uint32_t key) {
  const uint64_t k = StoreEntryKey(base, key);
  return Partition(first, last, store_entry::kSize, [&](uint32_t e) { return StoreEntryKey(base, e) < k; });
}

uint32_t StoreEntriesUpperBound(const uint8_t* base, uint32_t first, uint32_t last, uint32_t key) {
  const uint64_t k = StoreEntryKey(base, key);
  // Passes entries that are less than or equal to k. For keys 1, 3, 3, 5 and k = 3 the lower bound
  // is index 1 and the upper bound index 3, which brackets the equal run; for k = 4 both give
  // index 3.
  return Partition(first, last, store_entry::kSize, [&](uint32_t e) { return !(k < StoreEntryKey(base, e)); });
}

namespace {

using ModelKey = std::array<uint32_t, 3>;

// std::array compares element by element, so the result orders by the first word, then the second,
// then the third.
ModelKey LoadModelKey(const uint8_t* base, uint32_t a) {
  return {rex::Load32(base, a), rex::Load32(base, a + 4), rex::Load32(base, a + 8)};
}

void StoreEntrySortStable(PPCContext& ctx, uint8_t* base) { StoreEntriesSortStable(base, uint32_t(ctx.r3), uint32_t(ctx.r4)); }
void StoreEntryUnique(PPCContext& ctx, uint8_t* base) { ctx.r3 = StoreEntriesUnique(base, uint32_t(ctx.r3), uint32_t(ctx.r4)); }
void StoreEntryLowerBound(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = StoreEntriesLowerBound(base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5));
}
void StoreEntryUpperBound(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = StoreEntriesUpperBound(base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5));
}

// Moves whole records as raw bytes, so everything after the key travels with it. std::sort is not
// stable: records with equal keys may end up in either order.
void ModelRecordSort(PPCContext& ctx, uint8_t* base) {
  const uint32_t first = uint32_t(ctx.r3), last = uint32_t(ctx.r4);
  using Record = std::array<uint8_t, model_record::kSize>;
  std::vector<Record> records((last - first) / model_record::kSize);
  for (size_t i = 0; i < records.size(); ++i) rex::CopyFromGuest(base, first + uint32_t(i) * model_record::kSize, records[i].data(), model_record::kSize);
  const auto key = [](const Record& r) {
    return ModelKey{rex::LoadBE32(r.data()), rex::LoadBE32(r.data() + 4), rex::LoadBE32(r.data() + 8)};
  };
  std::sort(records.begin(), records.end(), [&](const Record& a, const Record& b) { return key(a) < key(b); });
  for (size_t i = 0; i < records.size(); ++i) rex::CopyToGuest(base, first + uint32_t(i) * model_record::kSize, records[i].data(), model_record::kSize);
}

// r4 is the address of a {first, last} pair, not of the records. The range must already be in
// ModelRecordSort's order; the found address, or last when the key is absent, is written through
// r3.
void ModelRecordFind(PPCContext& ctx, uint8_t* base) {
  const uint32_t result = uint32_t(ctx.r3), records = uint32_t(ctx.r4), key_address = uint32_t(ctx.r5);
  const uint32_t first = rex::Load32(base, records), last = rex::Load32(base, records + 4);
  const ModelKey key = LoadModelKey(base, key_address);
  const uint32_t found =
      Partition(first, last, model_record::kSize, [&](uint32_t r) { return LoadModelKey(base, r + model_record::kKey) < key; });
  // The test against last comes first because no record lies there. The search already ensures the
  // found key is not less than the wanted one, so one more compare settles equality.
  const bool equal = found != last && !(key < LoadModelKey(base, found + model_record::kKey));
  rex::Store32(base, result, equal ? found : last);
  ctx.r3 = result;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kStoreEntrySortStable, StoreEntrySortStable)
REX_GUEST_FUNCTION(addr::kStoreEntryUnique, StoreEntryUnique)
REX_GUEST_FUNCTION(addr::kStoreEntryLowerBound, StoreEntryLowerBound)
REX_GUEST_FUNCTION(addr::kStoreEntryUpperBound, StoreEntryUpperBound)
REX_GUEST_FUNCTION(addr::kModelRecordSort, ModelRecordSort)
REX_GUEST_FUNCTION(addr::kModelRecordFind, ModelRecordFind)

}  // namespace game::shared_store
