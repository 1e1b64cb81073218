// The sorting core both key/value tables share: entries added since the last commit wait in a
// pending list (or, for the buffer-backed table, are counted as unsorted in place), and a commit
// merges them into one vector in key order with unique keys, the first of equal keys kept.
#include <algorithm>
#include <numeric>
#include <vector>

#include "rex/guest_range.h"
#include "tables_internal.h"

namespace game::support::tables::internal {

namespace {
guest::GuestVector Vector(PPCContext& ctx, uint8_t* base, uint32_t block, uint32_t field, const EntryKind& kind) {
  return guest::GuestVector(ctx, base, block + field, kind.size);
}
std::function<void(uint32_t)> Destroyer(const EntryKind& kind) { return kind.destroy; }
}  // namespace

EntryKind StringPairKind(PPCContext& ctx, uint8_t* base) {
  return {kStringPairSize,
          [&ctx, base](uint32_t e) { return guest::GuestString(ctx, base, e + kPairKey).Get(); },
          [&ctx, base](uint32_t e) {
            guest::GuestString(ctx, base, e + kPairKey).Release();
            guest::GuestString(ctx, base, e + kPairValue).Release();
          }};
}

EntryKind RangePairKind(PPCContext&, uint8_t* base) {
  return {kRangePairSize,
          [base](uint32_t e) {
            const View key{rex::Load32(base, e + kKeyBegin), rex::Load32(base, e + kKeyEnd)};
            return std::string(Chars(base, key));
          },
          nullptr};
}

void Commit(PPCContext& ctx, uint8_t* base, uint32_t block, const EntryKind& kind) {
  guest::GuestVector sorted = Vector(ctx, base, block, kSorted, kind);
  guest::GuestVector pending = Vector(ctx, base, block, kPending, kind);
  if (rex::Load32(base, block + kUnsortedCount) == 0 && pending.size() == 0) return;
  // The working list: the pending entries in the order they came, then the sorted ones. Records
  // move as raw bytes (no entry points into itself), so neither vector destroys them here.
  std::vector<std::vector<uint8_t>> work;
  std::vector<std::string> keys;
  for (guest::GuestVector* from : {&pending, &sorted}) {
    for (uint32_t i = 0; i < from->size(); ++i) {
      const uint32_t entry = from->At(i);
      keys.push_back(kind.key(entry));
      work.emplace_back(kind.size);
      rex::CopyFromGuest(base, entry, work.back().data(), kind.size);
    }
    from->Clear();
  }
  std::vector<size_t> order(work.size());
  std::iota(order.begin(), order.end(), size_t(0));
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  sorted.Reserve(uint32_t(work.size()));
  for (size_t k = 0; k < order.size(); ++k) {
    sorted.PushBack(work[order[k]].data());
    // A later entry with an equal key is destroyed; the first one stays.
    if (k > 0 && keys[order[k]] == keys[order[k - 1]]) sorted.PopBack(Destroyer(kind));
  }
  rex::Store32(base, block + kUnsortedCount, 0);
}

void ClearBlock(PPCContext& ctx, uint8_t* base, uint32_t block, const EntryKind& kind) {
  Vector(ctx, base, block, kSorted, kind).Clear(Destroyer(kind));
  Vector(ctx, base, block, kPending, kind).Clear(Destroyer(kind));
  rex::Store32(base, block + kUnsortedCount, 0);
}

void ReleaseBlock(PPCContext& ctx, uint8_t* base, uint32_t block, const EntryKind& kind) {
  Vector(ctx, base, block, kPending, kind).Release(Destroyer(kind));
  Vector(ctx, base, block, kSorted, kind).Release(Destroyer(kind));
}

}  // namespace game::support::tables::internal
