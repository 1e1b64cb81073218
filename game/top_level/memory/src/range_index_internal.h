#pragma once
// A host-side index of guest ranges ordered by their start address, kept beside a heap's guest lists
// so that first-fit searches and look-ups by address take logarithmic time instead of a walk of the
// list. Each entry carries a size that the fit searches compare (0 for an entry no search may take)
// and a payload word (the guest record that describes the range, where there is one).
//
// A treap in one node pool: every subtree knows the largest size in it, so a first-fit search skips
// whole subtrees that hold nothing large enough. Not thread-safe: a heap's index is used under the
// heap's own lock.

#include <cstdint>
#include <optional>
#include <vector>

namespace game::top_level::memory_detail {

class RangeIndex {
 public:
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

  std::optional<Entry> Find(uint32_t key) const;
  // The entry with the lowest key not below `key`.
  std::optional<Entry> LowerBound(uint32_t key) const;
  // The entry with the lowest key not below `from` whose size is at least `need`.
  std::optional<Entry> FirstFit(uint32_t from, uint64_t need) const;
  // The entry with the highest key not above `to` whose size is at least `need`.
  std::optional<Entry> LastFit(uint32_t to, uint64_t need) const;

  // Every entry in key order (for checks against the guest structures).
  std::vector<Entry> Entries() const;

 private:
  static constexpr int32_t kNil = -1;
  struct Node {
    uint32_t key, size, payload, max, priority;
    int32_t left, right;
  };

  uint32_t Max(int32_t t) const { return t == kNil ? 0 : nodes_[t].max; }
  void Pull(int32_t t);
  void Split(int32_t t, uint32_t key, int32_t& below, int32_t& rest);
  int32_t Merge(int32_t a, int32_t b);
  int32_t InsertNode(int32_t t, int32_t n);
  int32_t EraseKey(int32_t t, uint32_t key, bool& erased);
  bool SetSizeAt(int32_t t, uint32_t key, uint32_t size);
  int32_t First(int32_t t, uint32_t from, uint64_t need) const;
  int32_t Last(int32_t t, uint32_t to, uint64_t need) const;
  Entry At(int32_t t) const { return {nodes_[t].key, nodes_[t].size, nodes_[t].payload}; }
  uint32_t NextPriority();

  std::vector<Node> nodes_;
  std::vector<int32_t> spare_;
  int32_t root_ = kNil;
  size_t live_ = 0;
  uint32_t seed_ = 0x9E3779B9u;
};

}  // namespace game::top_level::memory_detail
