#include "range_index_internal.h"

#include <algorithm>

namespace game::top_level::memory_detail {

void RangeIndex::Clear() {
  nodes_.clear();
  spare_.clear();
  root_ = kNil;
  live_ = 0;
}

uint32_t RangeIndex::NextPriority() {
  // xorshift: a fixed sequence, so an index built twice from the same operations has the same shape.
  seed_ ^= seed_ << 13;
  seed_ ^= seed_ >> 17;
  seed_ ^= seed_ << 5;
  return seed_;
}

void RangeIndex::Pull(int32_t t) {
  Node& n = nodes_[t];
  n.max = std::max({n.size, Max(n.left), Max(n.right)});
}

// below: keys < key; rest: keys >= key.
void RangeIndex::Split(int32_t t, uint32_t key, int32_t& below, int32_t& rest) {
  if (t == kNil) {
    below = rest = kNil;
    return;
  }
  if (nodes_[t].key < key) {
    Split(nodes_[t].right, key, nodes_[t].right, rest);
    below = t;
  } else {
    Split(nodes_[t].left, key, below, nodes_[t].left);
    rest = t;
  }
  Pull(t);
}

// Every key of a is below every key of b.
int32_t RangeIndex::Merge(int32_t a, int32_t b) {
  if (a == kNil) return b;
  if (b == kNil) return a;
  if (nodes_[a].priority > nodes_[b].priority) {
    nodes_[a].right = Merge(nodes_[a].right, b);
    Pull(a);
    return a;
  }
  nodes_[b].left = Merge(a, nodes_[b].left);
  Pull(b);
  return b;
}

int32_t RangeIndex::InsertNode(int32_t t, int32_t n) {
  if (t == kNil) return n;
  if (nodes_[n].priority > nodes_[t].priority) {
    Split(t, nodes_[n].key, nodes_[n].left, nodes_[n].right);
    Pull(n);
    return n;
  }
  if (nodes_[n].key < nodes_[t].key) {
    nodes_[t].left = InsertNode(nodes_[t].left, n);
  } else {
    nodes_[t].right = InsertNode(nodes_[t].right, n);
  }
  Pull(t);
  return t;
}

void RangeIndex::Put(uint32_t key, uint32_t size, uint32_t payload) {
  // An existing entry is updated in place.
  for (int32_t t = root_; t != kNil;) {
    if (nodes_[t].key == key) {
      nodes_[t].payload = payload;
      SetSize(key, size);
      return;
    }
    t = key < nodes_[t].key ? nodes_[t].left : nodes_[t].right;
  }
  int32_t n;
  if (!spare_.empty()) {
    n = spare_.back();
    spare_.pop_back();
  } else {
    n = int32_t(nodes_.size());
    nodes_.emplace_back();
  }
  nodes_[n] = {key, size, payload, size, NextPriority(), kNil, kNil};
  root_ = InsertNode(root_, n);
  ++live_;
}

int32_t RangeIndex::EraseKey(int32_t t, uint32_t key, bool& erased) {
  if (t == kNil) return kNil;
  if (nodes_[t].key == key) {
    erased = true;
    spare_.push_back(t);
    return Merge(nodes_[t].left, nodes_[t].right);
  }
  if (key < nodes_[t].key) {
    nodes_[t].left = EraseKey(nodes_[t].left, key, erased);
  } else {
    nodes_[t].right = EraseKey(nodes_[t].right, key, erased);
  }
  if (erased) Pull(t);
  return t;
}

bool RangeIndex::Erase(uint32_t key) {
  bool erased = false;
  root_ = EraseKey(root_, key, erased);
  if (erased) --live_;
  return erased;
}

bool RangeIndex::SetSizeAt(int32_t t, uint32_t key, uint32_t size) {
  if (t == kNil) return false;
  bool found;
  if (nodes_[t].key == key) {
    nodes_[t].size = size;
    found = true;
  } else {
    found = SetSizeAt(key < nodes_[t].key ? nodes_[t].left : nodes_[t].right, key, size);
  }
  if (found) Pull(t);
  return found;
}

bool RangeIndex::SetSize(uint32_t key, uint32_t size) { return SetSizeAt(root_, key, size); }

std::optional<RangeIndex::Entry> RangeIndex::Find(uint32_t key) const {
  for (int32_t t = root_; t != kNil;) {
    if (nodes_[t].key == key) return At(t);
    t = key < nodes_[t].key ? nodes_[t].left : nodes_[t].right;
  }
  return std::nullopt;
}

std::optional<RangeIndex::Entry> RangeIndex::LowerBound(uint32_t key) const {
  int32_t best = kNil;
  for (int32_t t = root_; t != kNil;) {
    if (nodes_[t].key >= key) {
      best = t;
      t = nodes_[t].left;
    } else {
      t = nodes_[t].right;
    }
  }
  if (best == kNil) return std::nullopt;
  return At(best);
}

int32_t RangeIndex::First(int32_t t, uint32_t from, uint64_t need) const {
  while (t != kNil && nodes_[t].max >= need) {
    const Node& n = nodes_[t];
    if (n.key < from) {
      t = n.right;
      continue;
    }
    if (const int32_t found = First(n.left, from, need); found != kNil) return found;
    if (n.size >= need) return t;
    t = n.right;
  }
  return kNil;
}

int32_t RangeIndex::Last(int32_t t, uint32_t to, uint64_t need) const {
  while (t != kNil && nodes_[t].max >= need) {
    const Node& n = nodes_[t];
    if (n.key > to) {
      t = n.left;
      continue;
    }
    if (const int32_t found = Last(n.right, to, need); found != kNil) return found;
    if (n.size >= need) return t;
    t = n.left;
  }
  return kNil;
}

std::optional<RangeIndex::Entry> RangeIndex::FirstFit(uint32_t from, uint64_t need) const {
  const int32_t t = First(root_, from, need);
  if (t == kNil) return std::nullopt;
  return At(t);
}

std::optional<RangeIndex::Entry> RangeIndex::LastFit(uint32_t to, uint64_t need) const {
  const int32_t t = Last(root_, to, need);
  if (t == kNil) return std::nullopt;
  return At(t);
}

std::vector<RangeIndex::Entry> RangeIndex::Entries() const {
  std::vector<Entry> out;
  out.reserve(live_);
  std::vector<int32_t> stack;
  for (int32_t t = root_; t != kNil || !stack.empty();) {
    while (t != kNil) {
      stack.push_back(t);
      t = nodes_[t].left;
    }
    t = stack.back();
    stack.pop_back();
    out.push_back(At(t));
    t = nodes_[t].right;
  }
  return out;
}

}  // namespace game::top_level::memory_detail
