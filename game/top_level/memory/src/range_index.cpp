#include "range_index_internal.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

namespace game::top_level::memory_detail {

void RangeIndex::Clear() {
  last_valid_ = false;
  leaves_.assign(1, Leaf());
  spare_leaves_.clear();
  order_.assign(1, 0);
  first_key_.assign(1, 0);
  PadFirstKeys();
  live_ = 0;
  RebuildTree();
}

namespace {

// How many of n sorted keys lie at or below the key, without branches that depend on the keys:
// searches of the index land anywhere.
size_t CountAtOrBelow(const uint32_t* keys, size_t n, uint32_t key) {
  if (n == 0) return 0;
  const uint32_t* b = keys;
  for (size_t len = n; len > 1;) {
    const size_t half = len / 2;
    b += half & (size_t(0) - size_t(b[half - 1] <= key));  // a mask, not a branch: compilers keep it so
    len -= half;
  }
  return size_t(b - keys) + (*b <= key);
}

// How many of sixteen sorted keys lie at or below the key, compared at once: those form a prefix,
// whose length is the count of low clear bits in the mask of the keys above it.
uint32_t CountAtOrBelow16(const uint32_t* keys, uint32_t key) {
  // k > key, unsigned: a signed compare once both have the top bit flipped.
  const __m128i flip = _mm_set1_epi32(INT_MIN);
  const __m128i limit = _mm_xor_si128(_mm_set1_epi32(int32_t(key)), flip);
  __m128i above[4];
  for (uint32_t q = 0; q < 4; ++q) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keys + 4 * q));
    above[q] = _mm_cmpgt_epi32(_mm_xor_si128(v, flip), limit);
  }
  const __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(above[0], above[1]), _mm_packs_epi32(above[2], above[3]));
  return uint32_t(std::countr_zero(uint32_t(_mm_movemask_epi8(bytes)) | 0x10000u));
}

// How many of a leaf's keys lie below the key, the unused ones holding the largest key. Probes pick
// the run of sixteen where the count ends (every key before it is below), and the sixteen are
// compared at once. The keys are sorted, so those below form a prefix of the run: its length is the
// count of low set bits in the comparisons' mask.
template <size_t kCapacity>
uint32_t CountBelow(const uint32_t (&keys)[kCapacity], uint32_t key) {
  static_assert(kCapacity % 16 == 0);
  uint32_t run = 0;
  for (uint32_t probe = 15; probe + 1 < kCapacity; probe += 16) run += 16 * uint32_t(keys[probe] < key);
  // key > k, unsigned: a signed compare once both have the top bit flipped.
  const __m128i flip = _mm_set1_epi32(INT_MIN);
  const __m128i limit = _mm_xor_si128(_mm_set1_epi32(int32_t(key)), flip);
  __m128i below[4];
  for (uint32_t q = 0; q < 4; ++q) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keys + run + 4 * q));
    below[q] = _mm_cmpgt_epi32(limit, _mm_xor_si128(v, flip));
  }
  // All-ones or zero lanes narrow to bytes without change.
  const __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(below[0], below[1]), _mm_packs_epi32(below[2], below[3]));
  const uint32_t mask = uint32_t(_mm_movemask_epi8(bytes));
  return run + uint32_t(std::countr_zero(~mask | 0x10000u));
}

// Bit i set when entry i of a leaf (of `count`) offers at least `need`: all thirty-two compared at
// once, so a fit search within a leaf takes no branch per entry (the one that ends a scan is
// mispredicted on every search).
[[gnu::always_inline]] inline uint32_t FitMask(const uint32_t (&sizes)[32], uint32_t count, uint64_t need) {
  if (need > UINT32_MAX) return 0;
  const uint32_t in_use = count >= 32 ? ~0u : (1u << count) - 1;
  if (need == 0) return in_use;
  // size >= need is size > need - 1, unsigned: a signed compare once both have the top bit flipped.
  const __m128i flip = _mm_set1_epi32(INT_MIN);
  const __m128i limit = _mm_xor_si128(_mm_set1_epi32(int32_t(uint32_t(need) - 1)), flip);
  __m128i fits[8];
  for (uint32_t q = 0; q < 8; ++q) {
    const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sizes + 4 * q)), flip);
    fits[q] = _mm_cmpgt_epi32(v, limit);
  }
  // All-ones or zero lanes narrow to bytes without change: sixteen entries a mask.
  const __m128i low = _mm_packs_epi16(_mm_packs_epi32(fits[0], fits[1]), _mm_packs_epi32(fits[2], fits[3]));
  const __m128i high = _mm_packs_epi16(_mm_packs_epi32(fits[4], fits[5]), _mm_packs_epi32(fits[6], fits[7]));
  const uint32_t mask = uint32_t(_mm_movemask_epi8(low)) | uint32_t(_mm_movemask_epi8(high)) << 16;
  return mask & in_use;
}

// The lowest set bit of the mask at or above `from`, the highest below `to` (both up to 32), or -1.
int LowestFrom(uint32_t mask, uint32_t from) {
  const uint64_t m = mask & (~uint64_t(0) << from);
  return m ? std::countr_zero(m) : -1;
}
int HighestBelow(uint32_t mask, uint32_t to) {
  const uint64_t m = mask & ((uint64_t(1) << to) - 1);
  return m ? 63 - std::countl_zero(m) : -1;
}

}  // namespace

RangeIndex::Slot RangeIndex::Locate(uint32_t key) const {
  if (last_valid_ && last_key_ == key) return last_slot_;
  // The last leaf whose lowest key is not above the key (the first leaf takes every lower key): a
  // heap's index has a few leaves, whose lowest keys are compared sixteen at a time with no branch
  // on the keys, since a free's address lands anywhere; a larger one is searched.
  const size_t leaves = order_.size();
  size_t position;
  if (leaves <= kCountedLeaves) {
    size_t at_or_below = 0;
    for (size_t c = 0; c < first_key_.size(); c += 16) at_or_below += CountAtOrBelow16(first_key_.data() + c, key);
    position = std::min(at_or_below, leaves) - 1;  // the padding counts for the largest key
  } else {
    position = CountAtOrBelow(first_key_.data() + 1, leaves - 1, key);
  }
  const Leaf& l = LeafAt(position);
  const uint32_t index = CountBelow(l.key, key);
  const Slot s{position, index, index < l.count && l.key[index] == key};
  Remember(key, s);
  return s;
}

void RangeIndex::PadFirstKeys() {
  first_key_[0] = 0;
  first_key_.resize((order_.size() + 15) / 16 * 16, kUnusedKey);
}

void RangeIndex::SetLeafBound(size_t position, uint32_t bound) {
  LeafAt(position).bound = bound;
  size_t i = width_ + position;
  tree_[i] = bound;
  for (i >>= 1; i; i >>= 1) {
    const uint32_t m = std::max(tree_[2 * i], tree_[2 * i + 1]);
    if (tree_[i] == m) break;
    tree_[i] = m;
  }
}

void RangeIndex::TightenLeafBound(size_t position) {
  const Leaf& l = LeafAt(position);
  uint32_t m = 0;
  for (uint32_t i = 0; i < l.count; ++i) m = std::max(m, l.size[i]);
  SetLeafBound(position, m);
}

void RangeIndex::RebuildTree() {
  width_ = std::bit_ceil(order_.size());
  tree_.assign(2 * width_, 0);
  for (size_t p = 0; p < order_.size(); ++p) tree_[width_ + p] = LeafAt(p).bound;
  for (size_t i = width_ - 1; i >= 1; --i) tree_[i] = std::max(tree_[2 * i], tree_[2 * i + 1]);
}

size_t RangeIndex::FirstLeafFrom(size_t position, uint64_t need) const {
  if (position >= order_.size()) return kNone;
  size_t i = width_ + position;
  while (true) {
    if (tree_[i] >= need) {
      while (i < width_) i = tree_[2 * i] >= need ? 2 * i : 2 * i + 1;
      return i - width_ < order_.size() ? i - width_ : kNone;
    }
    while (i & 1) i >>= 1;  // up while a right child; past the root i becomes 0
    if (i == 0) return kNone;
    ++i;  // the right sibling
  }
}

size_t RangeIndex::LastLeafUpTo(size_t position, uint64_t need) const {
  size_t i = width_ + position;
  while (true) {
    if (tree_[i] >= need) {
      while (i < width_) i = tree_[2 * i + 1] >= need ? 2 * i + 1 : 2 * i;
      return i - width_;
    }
    while (i > 1 && !(i & 1)) i >>= 1;  // up while a left child
    if (i == 1) return kNone;
    --i;  // the left sibling
  }
}

uint32_t RangeIndex::NewLeaf() {
  if (!spare_leaves_.empty()) {
    const uint32_t n = spare_leaves_.back();
    spare_leaves_.pop_back();
    leaves_[n].Empty();
    return n;
  }
  leaves_.emplace_back();
  return uint32_t(leaves_.size() - 1);
}

void RangeIndex::SplitLeaf(size_t position) {
  const uint32_t n = NewLeaf();  // may move the leaves: take references only now
  Leaf& l = LeafAt(position);
  Leaf& upper = leaves_[n];
  const uint32_t keep = l.count / 2;
  upper.count = l.count - keep;
  std::memcpy(upper.key, l.key + keep, 4 * upper.count);
  std::memcpy(upper.size, l.size + keep, 4 * upper.count);
  std::memcpy(upper.payload, l.payload + keep, 4 * upper.count);
  l.count = keep;
  std::fill(l.key + keep, l.key + kLeafCapacity, kUnusedKey);
  l.bound = *std::max_element(l.size, l.size + l.count);
  upper.bound = *std::max_element(upper.size, upper.size + upper.count);
  order_.insert(order_.begin() + position + 1, n);
  first_key_.insert(first_key_.begin() + position + 1, upper.key[0]);
  PadFirstKeys();
  RebuildTree();
}

void RangeIndex::RemoveLeaf(size_t position) {
  spare_leaves_.push_back(order_[position]);
  order_.erase(order_.begin() + position);
  first_key_.erase(first_key_.begin() + position);
  PadFirstKeys();
  RebuildTree();
}

// A leaf a quarter full joins a neighbour when the two fit in three quarters of a leaf, so that the
// leaves stay well filled after many erasures.
void RangeIndex::MergeWithNeighbour(size_t position) {
  const uint32_t limit = kLeafCapacity * 3 / 4;
  size_t left;
  if (position + 1 < order_.size() && LeafAt(position).count + LeafAt(position + 1).count <= limit) {
    left = position;
  } else if (position > 0 && LeafAt(position - 1).count + LeafAt(position).count <= limit) {
    left = position - 1;
  } else {
    return;
  }
  Leaf& l = LeafAt(left);
  const Leaf& r = LeafAt(left + 1);
  std::memcpy(l.key + l.count, r.key, 4 * r.count);
  std::memcpy(l.size + l.count, r.size, 4 * r.count);
  std::memcpy(l.payload + l.count, r.payload, 4 * r.count);
  l.count += r.count;
  l.bound = std::max(l.bound, r.bound);
  RemoveLeaf(left + 1);
}

void RangeIndex::Resize(const Slot& s, uint32_t size) {
  Leaf& l = LeafAt(s.position);
  l.size[s.index] = size;
  if (size > l.bound) SetLeafBound(s.position, size);
}

void RangeIndex::Update(const Slot& s, uint32_t size, uint32_t payload) {
  LeafAt(s.position).payload[s.index] = payload;
  Resize(s, size);
}

void RangeIndex::SetKey(const Slot& s, uint32_t key) {
  LeafAt(s.position).key[s.index] = key;
  if (s.index == 0 && s.position > 0) first_key_[s.position] = key;
}

void RangeIndex::Put(uint32_t key, uint32_t size, uint32_t payload) {
  const Slot s = LocateForChange(key);
  if (s.found) {
    Update(s, size, payload);
    return;
  }
  InsertAt(s, key, size, payload);
}

void RangeIndex::InsertAt(Slot s, uint32_t key, uint32_t size, uint32_t payload) {
  if (LeafAt(s.position).count == kLeafCapacity) {
    SplitLeaf(s.position);
    s = LocateForChange(key);
  }
  Leaf& l = LeafAt(s.position);
  l.Move(s.index + 1, s.index, l.count - s.index);
  ++l.count;
  ++live_;
  SetKey(s, key);
  Update(s, size, payload);
}

bool RangeIndex::Erase(uint32_t key) {
  const Slot s = LocateForChange(key);
  if (!s.found) return false;
  EraseAt(s);
  return true;
}

void RangeIndex::EraseAt(const Slot& s) {
  Leaf& l = LeafAt(s.position);
  l.Move(s.index, s.index + 1, l.count - s.index - 1);
  --l.count;
  l.key[l.count] = kUnusedKey;
  --live_;
  if (l.count == 0 && order_.size() > 1) {
    RemoveLeaf(s.position);
    return;
  }
  if (s.index == 0 && s.position > 0) first_key_[s.position] = l.key[0];
  if (l.count < kLeafCapacity / 4) MergeWithNeighbour(s.position);
}

void RangeIndex::Join(uint32_t key, uint32_t size, uint32_t payload, Joined& joined) {
  joined.with_below = joined.with_above = false;
  const Slot s = LocateForChange(key);
  const Leaf& l = LeafAt(s.position);
  // The entries on either side, across leaf boundaries (every leaf but a lone first one holds some).
  // An empty entry at the key lies just below the range: it is the one below. A range that is empty
  // itself lies just below an entry at its key: that is the one above.
  const bool empty_at_key = s.found && l.size[s.index] == 0;
  if (s.found && !empty_at_key && size != 0) {  // a range overlapping one in the index: as Put
    Update(s, size, payload);
    return;
  }
  Slot below{s.position, s.index - 1, true}, above{s.position, s.index + (empty_at_key ? 1 : 0), true};
  if (empty_at_key) {
    below = s;
  } else if (s.index == 0) {
    below = {s.position - 1, 0, s.position > 0};
    if (below.found) below.index = LeafAt(below.position).count - 1;
  }
  if (above.index == l.count) above = {s.position + 1, 0, s.position + 1 < order_.size()};
  // Keys and sizes only: the payloads lie on other lines of the leaves.
  if (below.found) {
    const Leaf& b = LeafAt(below.position);
    joined.below_size = b.size[below.index];
    joined.with_below = uint64_t(b.key[below.index]) + joined.below_size == key;
  }
  if (above.found) {
    const Leaf& a = LeafAt(above.position);
    joined.above_size = a.size[above.index];
    joined.with_above = uint64_t(key) + size == a.key[above.index];
  }
  if (joined.with_below) {
    // The entry below grows over the range (and the one above, which goes): its size first, since
    // the erasure may move entries.
    Resize(below, joined.below_size + size + (joined.with_above ? joined.above_size : 0));
    if (joined.with_above) EraseAt(above);
  } else if (joined.with_above) {
    // The entry above moves down to the range's start, with nothing between: in place.
    SetKey(above, key);
    Update(above, size + joined.above_size, payload);
  } else {
    InsertAt(s, key, size, payload);
  }
}

bool RangeIndex::SetSize(uint32_t key, uint32_t size) {
  const Slot s = Locate(key);
  if (!s.found) return false;
  Put(key, size, LeafAt(s.position).payload[s.index]);
  return true;
}

bool RangeIndex::Rekey(uint32_t key, uint32_t new_key, uint32_t size, uint32_t payload) {
  const Slot s = LocateForChange(key);
  if (!s.found) return false;
  Leaf& l = LeafAt(s.position);
  // In place unless another entry lies between the two keys: only the neighbour on the side the key
  // moves to can (across a leaf boundary), and a cut that keeps its key has none to ask.
  bool in_place = true;
  if (new_key > key) {
    if (s.index + 1 < l.count) {
      in_place = new_key < l.key[s.index + 1];
    } else if (s.position + 1 < order_.size()) {
      in_place = new_key < first_key_[s.position + 1];
    }
  } else if (new_key < key) {
    if (s.index > 0) {
      in_place = l.key[s.index - 1] < new_key;
    } else if (s.position > 0) {
      const Leaf& before = LeafAt(s.position - 1);
      in_place = before.key[before.count - 1] < new_key;
    }
  }
  if (!in_place) {
    Erase(key);
    Put(new_key, size, payload);
    return true;
  }
  SetKey(s, new_key);
  Update(s, size, payload);
  return true;
}

bool RangeIndex::Absorb(uint32_t key, uint32_t count, uint32_t size, uint32_t payload) {
  if (count == 0) return false;
  const Slot s = LocateForChange(key);
  if (!s.found) return false;
  Leaf& l = LeafAt(s.position);
  if (s.index + count <= l.count) {
    // One leaf: the absorbed entries go in one move.
    const uint32_t gone = count - 1;
    l.Move(s.index + 1, s.index + count, l.count - s.index - count);
    l.count -= gone;
    std::fill(l.key + l.count, l.key + l.count + gone, kUnusedKey);
    live_ -= gone;
    l.size[s.index] = size;
    l.payload[s.index] = payload;
    if (size > l.bound) SetLeafBound(s.position, size);
    if (gone && l.count < kLeafCapacity / 4) MergeWithNeighbour(s.position);
    return true;
  }
  // Across leaves: the keys of the absorbed entries first, then one erase each (a free absorbs one
  // or two neighbours: those keys need no allocation).
  uint32_t few[4];
  std::vector<uint32_t> many;
  uint32_t* absorbed = few;
  if (count - 1 > std::size(few)) {
    many.resize(count - 1);
    absorbed = many.data();
  }
  size_t position = s.position;
  uint32_t index = s.index + 1;
  for (uint32_t n = 0; n + 1 < count;) {
    if (index >= LeafAt(position).count) {
      if (++position >= order_.size()) return false;
      index = 0;
      continue;
    }
    absorbed[n++] = LeafAt(position).key[index++];
  }
  for (uint32_t n = 0; n + 1 < count; ++n) Erase(absorbed[n]);
  Put(key, size, payload);
  return true;
}

bool RangeIndex::Split(uint32_t key, uint32_t size, uint32_t payload, const Entry& upper) {
  const Slot s = LocateForChange(key);
  if (!s.found) return false;
  Leaf& l = LeafAt(s.position);
  const uint32_t at = s.index + 1;
  const bool before_next = at < l.count ? upper.key < l.key[at]
                                        : s.position + 1 == order_.size() || upper.key < first_key_[s.position + 1];
  if (upper.key > key && before_next && l.count < kLeafCapacity) {
    l.Move(at + 1, at, l.count - at);
    l.key[at] = upper.key;
    l.size[at] = upper.size;
    l.payload[at] = upper.payload;
    ++l.count;
    ++live_;
    l.size[s.index] = size;
    l.payload[s.index] = payload;
    const uint32_t larger = std::max(size, upper.size);
    if (larger > l.bound) SetLeafBound(s.position, larger);
    return true;
  }
  Update(s, size, payload);
  Put(upper.key, upper.size, upper.payload);
  return true;
}

std::optional<RangeIndex::Entry> RangeIndex::Find(uint32_t key) const {
  const Slot s = Locate(key);
  if (!s.found) return std::nullopt;
  return At(s.position, s.index);
}

std::optional<RangeIndex::Entry> RangeIndex::LowerBound(uint32_t key) const {
  const Slot s = Locate(key);
  if (s.index < LeafAt(s.position).count) return At(s.position, s.index);
  if (s.position + 1 < order_.size()) return At(s.position + 1, 0);  // leaves past the first hold entries
  return std::nullopt;
}

bool RangeIndex::FirstFit(uint32_t from, uint64_t need, Entry& found) {
  // A search from the lowest address (the usual one) starts at the first entry: nothing to locate.
  const Slot s = from == 0 ? Slot{0, 0, false} : Locate(from);
  size_t position = s.position;
  uint32_t index = s.index;
  while (true) {
    const Leaf& l = LeafAt(position);
    if (l.bound >= need) {
      const uint32_t fits = FitMask(l.size, l.count, need);
      const int i = LowestFrom(fits, index);
      if (i >= 0) {
        Found(position, uint32_t(i), found);
        return true;
      }
      if (fits == 0) TightenLeafBound(position);  // the bound was above every size left
    }
    position = FirstLeafFrom(position + 1, need);
    if (position == kNone) return false;
    index = 0;
  }
}

bool RangeIndex::LastFit(uint32_t to, uint64_t need, Entry& found) {
  // A search from the highest address (the usual one) starts past the last entry.
  const size_t last = order_.size() - 1;
  const Slot s = to == kUnusedKey ? Slot{last, LeafAt(last).count, false} : Locate(to);
  size_t position = s.position;
  uint32_t below = s.found ? s.index + 1 : s.index;
  while (true) {
    const Leaf& l = LeafAt(position);
    if (l.bound >= need) {
      const uint32_t fits = FitMask(l.size, l.count, need);
      const int i = HighestBelow(fits, below);
      if (i >= 0) {
        Found(position, uint32_t(i), found);
        return true;
      }
      if (fits == 0) TightenLeafBound(position);  // the bound was above every size left
    }
    if (position == 0) return false;
    position = LastLeafUpTo(position - 1, need);
    if (position == kNone) return false;
    below = LeafAt(position).count;
  }
}

std::vector<RangeIndex::Entry> RangeIndex::Entries() const {
  std::vector<Entry> out;
  out.reserve(live_);
  for (size_t p = 0; p < order_.size(); ++p) {
    for (uint32_t i = 0; i < LeafAt(p).count; ++i) out.push_back(At(p, i));
  }
  return out;
}

void StartMap::Grow() {
  std::vector<Entry> old = std::move(slots_);
  const size_t capacity = old.empty() ? 64 : 2 * old.size();
  slots_.assign(capacity, Entry{0, 0});
  mask_ = capacity - 1;
  shift_ = 32 - uint32_t(std::countr_zero(capacity));
  for (const Entry& e : old) {
    if (e.record == 0) continue;
    size_t i = Home(e.key);
    while (slots_[i].record != 0) i = (i + 1) & mask_;
    slots_[i] = e;
  }
}

void StartMap::Put(uint32_t key, uint32_t record) {
  if (2 * (live_ + 1) > slots_.size()) Grow();
  for (size_t i = Home(key);; i = (i + 1) & mask_) {
    Entry& e = slots_[i];
    if (e.record == 0) {
      e = {key, record};
      ++live_;
      return;
    }
    if (e.key == key) {
      e.record = record;
      return;
    }
  }
}

void StartMap::EraseAt(size_t slot) {
  size_t i = slot;
  // Backward shift: later entries of the probe run move into the hole when their home allows it, so
  // that no search stops early at it.
  for (size_t j = (i + 1) & mask_; slots_[j].record != 0; j = (j + 1) & mask_) {
    const size_t home = Home(slots_[j].key);
    // j may move to i when its home does not lie cyclically within (i, j].
    if (((j - home) & mask_) >= ((j - i) & mask_)) {
      slots_[i] = slots_[j];
      i = j;
    }
  }
  slots_[i] = {0, 0};
  --live_;
}

std::vector<StartMap::Entry> StartMap::Entries() const {
  std::vector<Entry> out;
  out.reserve(live_);
  for (const Entry& e : slots_) {
    if (e.record != 0) out.push_back(e);
  }
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  return out;
}

}  // namespace game::top_level::memory_detail
