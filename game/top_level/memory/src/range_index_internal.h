#pragma once
// A host-side index of guest ranges ordered by their start address, kept beside a heap's guest lists
// so that first-fit searches and look-ups by address take logarithmic time instead of a walk of the
// list. Each entry carries a size that the fit searches compare (0 for an entry no search may take)
// and a payload word (the guest record that describes the range, where there is one).
//
// Entries sit in sorted leaves of up to 32, the leaves in key order; each leaf keeps a bound on its
// sizes and a max tree over the leaves knows the largest bound in every run of leaves, so a first-fit
// search skips whole runs that hold nothing large enough and scans one leaf. A bound may stay above
// the sizes after an entry shrinks or goes (no rescan of the leaf then): a search that the bound
// leads to a leaf with nothing large enough lowers it to the leaf's largest size and goes on. The
// arrays are contiguous, which keeps each step of a search a few cache lines. Not thread-safe: a
// heap's index is used under the heap's own lock.

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace game::top_level::memory_detail {

class RangeIndex {
 public:
  RangeIndex() { Clear(); }
  struct Entry {
    uint32_t key, size, payload;
    bool operator==(const Entry&) const = default;
  };

  void Clear();
  size_t size() const { return live_; }

  // Sets the entry at the key, adding it when there is none.
  void Put(uint32_t key, uint32_t size, uint32_t payload = 0);
  // False when there is no entry at the key.
  bool Erase(uint32_t key);
  bool SetSize(uint32_t key, uint32_t size);
  // Moves the entry at `key` to `new_key` with a new size (and payload): in place when no other entry
  // lies between the two keys, as when a free block is replaced by the rest of itself. False when
  // there is no entry at `key`.
  bool Rekey(uint32_t key, uint32_t new_key, uint32_t size, uint32_t payload = 0);

  // A range that absorbed the `count - 1` entries after it (its neighbours): those go, and the entry at
  // `key` takes the new size and payload. The same as erasing them one by one and putting the entry,
  // in one step when they share a leaf. False (nothing changed) without `count` entries from `key` on.
  bool Absorb(uint32_t key, uint32_t count, uint32_t size, uint32_t payload = 0);
  // A range [key, key + size) that no entry holds joins the entries beside it that it touches: the
  // one below when that ends at `key`, the one above when it starts at `key + size`. The entry below
  // keeps its key and payload and grows over the range (and over the one above, which goes); else
  // the entry above moves down to `key` with the range's payload; else the range is added. The
  // neighbours are found by the one look-up that places the range. `joined` tells what happened,
  // with the sizes the two neighbours had; their payloads are neither read nor written (the entry
  // below keeps its own). An empty entry at `key` is the one below; any other entry there is the one
  // above when the range is empty, and is otherwise updated as Put does, joining none.
  struct Joined {
    uint32_t below_size, above_size;
    bool with_below, with_above;
  };
  void Join(uint32_t key, uint32_t size, uint32_t payload, Joined& joined);
  // A range cut in two: the entry at `key` takes the new size and payload and `upper` is put beside
  // it. The same as the two puts, in one step when `upper` falls between `key` and the next entry
  // in the same leaf. False (nothing changed) when there is no entry at `key`.
  bool Split(uint32_t key, uint32_t size, uint32_t payload, const Entry& upper);

  std::optional<Entry> Find(uint32_t key) const;
  // The entry with the lowest key not below `key`.
  std::optional<Entry> LowerBound(uint32_t key) const;
  // The entry with the lowest key not below `from` whose size is at least `need`.
  // (Not const: a search lowers the bounds it finds too high.)
  std::optional<Entry> FirstFit(uint32_t from, uint64_t need) {
    Entry e;
    if (!FirstFit(from, need, e)) return std::nullopt;
    return e;
  }
  // The entry with the highest key not above `to` whose size is at least `need`.
  std::optional<Entry> LastFit(uint32_t to, uint64_t need) {
    Entry e;
    if (!LastFit(to, need, e)) return std::nullopt;
    return e;
  }
  // The same searches answering into `found` (false when nothing fits): the entry reaches the caller
  // as three words, which it reads back at once, where an optional returned from out of line is
  // assembled in memory by narrower stores and read back by one wider load that has to wait for them.
  bool FirstFit(uint32_t from, uint64_t need, Entry& found);
  bool LastFit(uint32_t to, uint64_t need, Entry& found);

  // Every entry in key order (for checks against the guest structures).
  std::vector<Entry> Entries() const;

 private:
  static constexpr uint32_t kLeafCapacity = 32;
  static constexpr size_t kNone = ~size_t(0);
  // Up to this many leaves, Locate compares all their lowest keys.
  static constexpr size_t kCountedLeaves = 64;
  // Keys past the count hold the largest key, so a search can compare all of them at once.
  static constexpr uint32_t kUnusedKey = 0xFFFFFFFFu;
  struct Leaf {
    Leaf() { Empty(); }
    void Empty() {
      count = bound = 0;
      for (uint32_t& k : key) k = kUnusedKey;
    }
    uint32_t count;
    uint32_t bound;  // at least every size in the leaf
    // Moves n entries from `from` to `to` (the two runs may overlap). An entry added or taken at the
    // leaf's end moves nothing, which the first-fit searches from the high end make common.
    void Move(uint32_t to, uint32_t from, uint32_t n) {
      if (n == 0) return;
      std::memmove(key + to, key + from, 4 * n);
      std::memmove(size + to, size + from, 4 * n);
      std::memmove(payload + to, payload + from, 4 * n);
    }
    uint32_t key[kLeafCapacity];
    uint32_t size[kLeafCapacity];
    uint32_t payload[kLeafCapacity];
  };
  struct Slot {
    size_t position;  // in order_
    uint32_t index;   // in the leaf
    bool found;
  };

  Leaf& LeafAt(size_t position) { return leaves_[order_[position]]; }
  const Leaf& LeafAt(size_t position) const { return leaves_[order_[position]]; }
  // The leaf that holds (or would hold) the key, and the key's place in it.
  Slot Locate(uint32_t key) const;
  // The same for a change of the index: the finding kept from the last search is used once more and
  // dropped, since the change moves entries.
  Slot LocateForChange(uint32_t key) {
    const Slot s = Locate(key);
    last_valid_ = false;
    return s;
  }
  // Keeps a search's finding for the next look-up of the same key (a free finds its range, then
  // merges it; a fit search finds a range, then cuts it).
  void Remember(uint32_t key, const Slot& s) const {
    last_key_ = key;
    last_slot_ = s;
    last_valid_ = true;
  }
  Entry At(size_t position, uint32_t index) const {
    const Leaf& l = LeafAt(position);
    return {l.key[index], l.size[index], l.payload[index]};
  }
  // The entry a fit search found, remembered for the change that follows.
  void Found(size_t position, uint32_t index, Entry& found) const {
    found = At(position, index);
    Remember(found.key, {position, index, true});
  }
  // Put's insertion at the slot Locate gave for a key no entry holds, and Erase's removal of the
  // entry at a slot.
  void InsertAt(Slot s, uint32_t key, uint32_t size, uint32_t payload);
  void EraseAt(const Slot& s);
  // Sets the size (and payload) of the entry at the slot, raising the bound where it grows past it.
  void Resize(const Slot& s, uint32_t size);
  void Update(const Slot& s, uint32_t size, uint32_t payload);
  // Gives the entry at the slot another key, which keeps its place among the others (and the
  // leaf's lowest key where it is the first).
  void SetKey(const Slot& s, uint32_t key);
  void SetLeafBound(size_t position, uint32_t bound);
  // After a leaf came or went: the first leaf's key and the padding of first_key_.
  void PadFirstKeys();
  // The bound becomes the leaf's largest size.
  void TightenLeafBound(size_t position);
  // The first (last) leaf at or after (before) the position whose bound is at least need.
  size_t FirstLeafFrom(size_t position, uint64_t need) const;
  size_t LastLeafUpTo(size_t position, uint64_t need) const;
  uint32_t NewLeaf();
  void SplitLeaf(size_t position);
  void RemoveLeaf(size_t position);
  void MergeWithNeighbour(size_t position);
  void RebuildTree();

  std::vector<Leaf> leaves_;
  std::vector<uint32_t> spare_leaves_;
  std::vector<uint32_t> order_;      // leaf numbers in key order; never empty
  // Each ordered leaf's lowest key (0 for the first leaf, which takes every lower key), then the
  // largest key up to a multiple of sixteen.
  std::vector<uint32_t> first_key_;
  std::vector<uint32_t> tree_;       // max tree over the ordered leaves: leaf i at tree_[width_ + i]
  size_t width_ = 0;
  size_t live_ = 0;
  // The last search's key and finding, while no change came after it.
  mutable uint32_t last_key_ = 0;
  mutable Slot last_slot_{};
  mutable bool last_valid_ = false;
};

// A host-side map from a range's start address to the guest record that describes it, for the
// look-ups by address that need no order (a free finds its allocated range). Open addressing with
// linear probing over a power-of-two table that doubles at half full; a record address is never 0,
// which marks an empty slot. Not thread-safe, like the range index beside it.
class StartMap {
 public:
  struct Entry {
    uint32_t key, record;
    bool operator==(const Entry&) const = default;
  };

  void Clear() {
    slots_.clear();
    live_ = 0;
  }
  size_t size() const { return live_; }
  // Sets the record at the key (a record address, never 0).
  void Put(uint32_t key, uint32_t record);
  // False when there is no entry at the key.
  bool Erase(uint32_t key) {
    const size_t slot = SlotOf(key);
    if (slot == kNoSlot) return false;
    EraseAt(slot);
    return true;
  }
  // The record at the key, or 0.
  uint32_t Find(uint32_t key) const {
    const size_t slot = SlotOf(key);
    return slot == kNoSlot ? 0 : slots_[slot].record;
  }

  // A look-up that may be followed by the erasure of what it found, without a second probe: the
  // slot of the key (kNoSlot when there is none), its record, and the erasure of the slot's entry.
  static constexpr size_t kNoSlot = ~size_t(0);
  size_t SlotOf(uint32_t key) const {
    if (slots_.empty()) return kNoSlot;
    for (size_t i = Home(key);; i = (i + 1) & mask_) {
      const Entry& e = slots_[i];
      if (e.record == 0) return kNoSlot;
      if (e.key == key) return i;
    }
  }
  uint32_t RecordAt(size_t slot) const { return slots_[slot].record; }
  void EraseAt(size_t slot);
  // Every entry in key order (for checks against the guest structures).
  std::vector<Entry> Entries() const;

 private:
  // Starts are multiples of 32 as a rule: the low bits carry nothing.
  size_t Home(uint32_t key) const { return size_t(((key >> 5) * 0x9E3779B1u) >> shift_) & mask_; }
  void Grow();

  std::vector<Entry> slots_;
  size_t mask_ = 0;
  uint32_t shift_ = 32;
  size_t live_ = 0;
};

}  // namespace game::top_level::memory_detail
