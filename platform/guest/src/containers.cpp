/*
 * Reads and edits a guest program's strings, vectors, ordered maps, linked lists and deques
 * directly in guest memory. Each host object is only a view: it holds a base pointer, a 32-bit
 * guest address and element or node sizes, while lengths, links and pointers are loaded from the
 * guest record when asked for, so a saved guest address goes stale once its storage is reallocated
 * or freed. Construct or CopyConstructFrom must run on raw memory before other calls, and neither
 * frees what the record held before; Release gives the storage back. Storage comes from GuestNew
 * and goes back through GuestDelete. Element and node callbacks receive guest addresses, and
 * without them elements are treated as plain bytes.
 */
#include "guest/containers.h"

#include <vector>

#include "guest/allocation.h"
#include "guest/exceptions.h"
#include "rex/guest_access.h"

namespace guest {

using rex::Load32;
using rex::Load8;
using rex::Store32;
using rex::Store8;

// ---- strings ----

template <typename Unit>
Unit BasicGuestString<Unit>::LoadUnit(uint32_t a) const {
  if constexpr (sizeof(Unit) == 1) {
    return Unit(Load8(base_, a));
  } else {
    return Unit(rex::Load16(base_, a));
  }
}

template <typename Unit>
void BasicGuestString<Unit>::StoreUnit(uint32_t a, Unit u) const {
  if constexpr (sizeof(Unit) == 1) {
    Store8(base_, a, uint8_t(u));
  } else {
    rex::Store16(base_, a, uint16_t(u));
  }
}

// The record is 16 bytes that hold either the characters or a block pointer, then the size at 16
// and the capacity at 20. Both count units, not bytes, and leave out the terminator.
template <typename Unit>
void BasicGuestString<Unit>::Construct() {
  rex::FillGuest(base_, address_, 0, 16);
  Store32(base_, address_ + 16, 0);
  Store32(base_, address_ + 20, kInlineCapacity);
}

template <typename Unit>
uint32_t BasicGuestString<Unit>::size() const { return Load32(base_, address_ + 16); }
template <typename Unit>
uint32_t BasicGuestString<Unit>::capacity() const { return Load32(base_, address_ + 20); }
// The capacity alone tells which form the first 16 bytes have, so capacity and block pointer must
// change together. Above kInlineCapacity the first word is a pointer; otherwise the characters
// start at the record itself.
template <typename Unit>
uint32_t BasicGuestString<Unit>::data() const {
  return capacity() > kInlineCapacity ? Load32(base_, address_) : address_;
}

template <typename Unit>
void BasicGuestString<Unit>::Release() {
  if (capacity() > kInlineCapacity) GuestDelete(ctx_, base_, Load32(base_, address_));
  // Restoring the inline capacity makes the stale pointer word count as character storage again,
  // so a second Release frees nothing and the string can be reused.
  Store32(base_, address_ + 20, kInlineCapacity);
  Store32(base_, address_ + 16, 0);
  StoreUnit(address_, 0);
}

template <typename Unit>
typename BasicGuestString<Unit>::HostString BasicGuestString<Unit>::Get() const {
  const uint32_t n = size();
  const uint32_t cap = capacity();
  HostString out;
  if (n > cap) return out;  // not a string: a corrupt record reads as empty
  const uint32_t d = data();
  out.resize(n);
  for (uint32_t i = 0; i < n; ++i) out[i] = LoadUnit(d + i * sizeof(Unit));
  return out;
}

// Makes room for needed units plus a terminator and carries over the first keep units. The size
// word is left alone, so the caller stores it after writing its text. It never shrinks.
template <typename Unit>
void BasicGuestString<Unit>::Grow(uint32_t needed, uint32_t keep) {
  const uint32_t old_cap = capacity();
  if (needed <= old_cap) return;
  if (needed > kMaxSize) ThrowLengthError(ctx_, base_);
  // The guest library rounds up to the inline mask, or grows by half when that is larger.
  uint32_t new_cap = needed | kInlineCapacity;
  // With an inline capacity of 15, going from 31 to 32 units gives 32|15 = 47, which stands
  // because 47/3 = 15 is not below 31/2 = 15. Going from 47 to 48 gives 63, and 63/3 = 21 is below
  // 47/2 = 23, so the result is 47 + 23 = 70.
  if (new_cap > kMaxSize) {
    new_cap = needed;
  } else if (new_cap / 3 < old_cap / 2 && old_cap <= kMaxSize - old_cap / 2) {
    new_cap = old_cap + old_cap / 2;
  }
  const uint32_t block = GuestNew(ctx_, base_, (new_cap + 1) * sizeof(Unit));
  // The old characters must be copied before the new pointer is stored, because in the inline form
  // that pointer overwrites the first of them.
  const uint32_t old_data = data();
  for (uint32_t i = 0; i < keep; ++i) StoreUnit(block + i * sizeof(Unit), LoadUnit(old_data + i * sizeof(Unit)));
  StoreUnit(block + keep * sizeof(Unit), 0);
  if (old_cap > kInlineCapacity) GuestDelete(ctx_, base_, old_data);
  Store32(base_, address_, block);
  Store32(base_, address_ + 20, new_cap);
}

template <typename Unit>
void BasicGuestString<Unit>::Reserve(uint32_t n) { Grow(n, size()); }

// Replaces the whole text. Grow is told to keep nothing since every unit is rewritten, and the
// size is stored last, after the characters and terminator are in place.
template <typename Unit>
void BasicGuestString<Unit>::Assign(HostView text) {
  const HostString copy(text);  // the text may live in this string's own buffer
  if (copy.size() > kMaxSize) ThrowLengthError(ctx_, base_);
  const uint32_t n = uint32_t(copy.size());
  Grow(n, 0);
  const uint32_t d = data();
  for (uint32_t i = 0; i < n; ++i) StoreUnit(d + i * sizeof(Unit), copy[i]);
  StoreUnit(d + n * sizeof(Unit), 0);
  Store32(base_, address_ + 16, n);
}

template <typename Unit>
void BasicGuestString<Unit>::Append(HostView text) {
  const HostString copy(text);
  const uint32_t old = size();
  // Comparing with the room left, rather than with the sum, keeps the addition below from wrapping
  // around 32 bits.
  if (copy.size() > kMaxSize - old) ThrowLengthError(ctx_, base_);
  const uint32_t n = old + uint32_t(copy.size());
  Grow(n, old);
  const uint32_t d = data();
  for (uint32_t i = 0; i < copy.size(); ++i) StoreUnit(d + (old + i) * sizeof(Unit), copy[i]);
  StoreUnit(d + n * sizeof(Unit), 0);
  Store32(base_, address_ + 16, n);
}

// The source is read into host memory before Construct wipes this record, and the old contents are
// not released, so the target must be raw memory or already released.
template <typename Unit>
void BasicGuestString<Unit>::CopyConstructFrom(uint32_t source) {
  const HostString text = BasicGuestString(ctx_, base_, source).Get();
  Construct();
  Assign(text);
}

// The member templates are defined in this file, so these two instantiations are what other files
// link against; another unit type needs its own line here.
template class BasicGuestString<char>;
template class BasicGuestString<char16_t>;

// ---- vector ----

GuestVector::GuestVector(PPCContext& ctx, uint8_t* base, uint32_t address, uint32_t element_size)
    : ctx_(ctx), base_(base), address_(address), element_size_(element_size ? element_size : 1) {}

// Three guest addresses describe the vector: the first element, one past the last element, and one
// past the allocated block. All three are zero when there is no block.
void GuestVector::SetWords(uint32_t first, uint32_t last, uint32_t end) const {
  Store32(base_, address_, first);
  Store32(base_, address_ + 4, last);
  Store32(base_, address_ + 8, end);
}
void GuestVector::Construct() { SetWords(0, 0, 0); }
uint32_t GuestVector::first() const { return Load32(base_, address_); }
uint32_t GuestVector::last() const { return Load32(base_, address_ + 4); }
// Sizes come from byte distances, so last must stay a whole number of elements past first. The
// constructor turns an element size of 0 into 1, which keeps this division defined.
uint32_t GuestVector::size() const { return (last() - first()) / element_size_; }
uint32_t GuestVector::capacity() const { return (Load32(base_, address_ + 8) - first()) / element_size_; }
uint32_t GuestVector::At(uint32_t index) const { return first() + index * element_size_; }

// Moves the elements to a new block as raw bytes, with no copy or destroy callback, so every
// element address taken earlier becomes invalid. new_capacity must be at least size().
void GuestVector::Reallocate(uint32_t new_capacity) {
  const uint32_t n = size();
  const uint32_t old = first();
  const uint32_t block = GuestNew(ctx_, base_, new_capacity * element_size_);
  if (n) std::memmove(rex::HostPtr(base_, block), rex::HostPtr(base_, old), size_t(n) * element_size_);
  if (old) GuestDelete(ctx_, base_, old);
  SetWords(block, block + n * element_size_, block + new_capacity * element_size_);
}

// Allocates exactly n elements, without the growth by half that PushBack uses, and never shrinks.
void GuestVector::Reserve(uint32_t n) {
  if (n > max_size()) ThrowLengthError(ctx_, base_);
  if (n > capacity()) Reallocate(n);
}

// Returns the guest address of the new element. A null bytes pointer gives a zero-filled element
// that the caller can then build in place.
uint32_t GuestVector::PushBack(const void* bytes) {
  const uint32_t n = size();
  if (n == capacity()) {
    if (n >= max_size()) ThrowLengthError(ctx_, base_);
    // Grow by half, or to what is needed when that is more.
    const uint32_t cap = capacity();
    // The subtraction detects that cap + cap / 2 would pass the limit, and 0 then falls through to
    // n + 1. From empty, the capacities run 1, 2, 3, 4, 6, 9: half of 1 rounds down to 0, so the n
    // + 1 floor is what gets small vectors growing.
    uint32_t new_cap = max_size() - cap / 2 < cap ? 0 : cap + cap / 2;
    if (new_cap < n + 1) new_cap = n + 1;
    Reallocate(new_cap);
  }
  const uint32_t element = last();
  if (bytes) {
    rex::CopyToGuest(base_, element, bytes, element_size_);
  } else {
    rex::FillGuest(base_, element, 0, element_size_);
  }
  Store32(base_, address_ + 4, element + element_size_);
  return element;
}

// The callback runs while the element still counts as part of the vector; the block and its
// capacity are kept.
void GuestVector::PopBack(const ElementFn& destroy) {
  if (size() == 0) return;
  const uint32_t element = last() - element_size_;
  if (destroy) destroy(element);
  Store32(base_, address_ + 4, element);
}

void GuestVector::Erase(uint32_t index, const ElementFn& destroy) {
  const uint32_t n = size();
  if (index >= n) ThrowOutOfRange(ctx_, base_);
  const uint32_t element = At(index);
  if (destroy) destroy(element);
  // The later elements slide down one place as bytes, so the vacated last slot is not destroyed.
  // Erasing index 1 of 4 moves two elements; erasing the last one moves none.
  std::memmove(rex::HostPtr(base_, element), rex::HostPtr(base_, element + element_size_),
               size_t(n - index - 1) * element_size_);
  Store32(base_, address_ + 4, last() - element_size_);
}

// Shrinking destroys elements from the back. Growing zero-fills the new ones and reserves exactly
// n, so repeated small increases reallocate each time.
void GuestVector::Resize(uint32_t n, const ElementFn& destroy) {
  while (size() > n) PopBack(destroy);
  if (n > size()) {
    Reserve(n);
    // The addresses are read after Reserve because it may have moved the block.
    const uint32_t end = first() + n * element_size_;
    rex::FillGuest(base_, last(), 0, end - last());
    Store32(base_, address_ + 4, end);
  }
}

// Destroys from front to back and keeps the block for reuse. The loop ends on equality, so it
// relies on last being a whole number of elements past first.
void GuestVector::Clear(const ElementFn& destroy) {
  if (destroy) {
    for (uint32_t e = first(); e != last(); e += element_size_) destroy(e);
  }
  Store32(base_, address_ + 4, first());
}

void GuestVector::Release(const ElementFn& destroy) {
  Clear(destroy);
  if (const uint32_t f = first()) GuestDelete(ctx_, base_, f);
  SetWords(0, 0, 0);
}

// The source must be another record, because Construct zeroes this one before the source's size is
// read. The new capacity equals the source's size, not its capacity.
void GuestVector::CopyConstructFrom(uint32_t source, const CopyFn& copy) {
  GuestVector src(ctx_, base_, source, element_size_);
  Construct();
  const uint32_t n = src.size();
  if (n == 0) return;
  Reallocate(n);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t d = last();
    if (copy) {
      copy(d, src.At(i));
    } else {
      std::memcpy(rex::HostPtr(base_, d), rex::HostPtr(base_, src.At(i)), element_size_);
    }
    // Advancing last after each copy means the vector never counts an element whose copy has not
    // finished.
    Store32(base_, address_ + 4, d + element_size_);
  }
}

// ---- ordered map ----

GuestMap::GuestMap(PPCContext& ctx, uint8_t* base, uint32_t address, uint32_t node_size, bool signed_keys)
    : ctx_(ctx), base_(base), address_(address), node_size_(node_size < 20 ? 20 : node_size), signed_keys_(signed_keys) {}

uint32_t GuestMap::L(uint32_t n) const { return Load32(base_, n + kLeft); }
uint32_t GuestMap::P(uint32_t n) const { return Load32(base_, n + kParent); }
uint32_t GuestMap::R(uint32_t n) const { return Load32(base_, n + kRight); }
void GuestMap::SetL(uint32_t n, uint32_t v) const { Store32(base_, n + kLeft, v); }
void GuestMap::SetP(uint32_t n, uint32_t v) const { Store32(base_, n + kParent, v); }
void GuestMap::SetR(uint32_t n, uint32_t v) const { Store32(base_, n + kRight, v); }
uint8_t GuestMap::Colour(uint32_t n) const { return Load8(base_, n + colour_offset()); }
void GuestMap::SetColour(uint32_t n, uint8_t c) const { Store8(base_, n + colour_offset(), c); }
bool GuestMap::IsNil(uint32_t n) const { return Load8(base_, n + nil_offset()) != 0; }
// The head is a sentinel node: its parent link is the root, its left link the smallest node and
// its right link the largest. Missing children point to it too, and its nil byte marks it, so it
// also serves as the end position.
uint32_t GuestMap::head() const { return Load32(base_, address_ + 4); }
uint32_t GuestMap::size() const { return Load32(base_, address_ + 8); }
uint32_t GuestMap::root() const { return P(head()); }
uint32_t GuestMap::Begin() const { return L(head()); }
uint32_t GuestMap::Key(uint32_t node) const { return Load32(base_, node + kKey); }

// The same 32-bit word orders differently by mode: 0xFFFFFFFF is -1 and sorts before 0 with signed
// keys, but sorts last with unsigned ones.
bool GuestMap::Less(uint32_t a, uint32_t b) const { return signed_keys_ ? int32_t(a) < int32_t(b) : a < b; }

// The starting node must be a real one, since the head's left link leads back into the tree.
uint32_t GuestMap::Min(uint32_t n) const {
  while (!IsNil(L(n))) n = L(n);
  return n;
}
uint32_t GuestMap::Max(uint32_t n) const {
  while (!IsNil(R(n))) n = R(n);
  return n;
}

// In-order successor: the leftmost node of the right subtree, or else the first ancestor reached
// from its left side. From the largest node the climb ends at the head, which is the end position.
uint32_t GuestMap::Next(uint32_t node) const {
  if (IsNil(node)) return node;
  if (!IsNil(R(node))) return Min(R(node));
  uint32_t p = P(node);
  while (!IsNil(p) && node == R(p)) {
    node = p;
    p = P(node);
  }
  return p;
}

// Mirror of Next. The smallest node has no predecessor, so callers rule it out first, as
// InsertUnique does with its Begin test.
uint32_t GuestMap::Prev(uint32_t node) const {
  if (IsNil(node)) return R(node);  // the end's predecessor is the largest node
  if (!IsNil(L(node))) return Max(L(node));
  uint32_t p = P(node);
  while (!IsNil(p) && node == L(p)) {
    node = p;
    p = P(node);
  }
  return IsNil(p) ? node : p;
}

// An empty map still owns a head linked to itself. The head is black so that missing children
// count as black and the recolouring in InsertAt stops above the root.
void GuestMap::Construct() {
  Store32(base_, address_, 0);
  const uint32_t h = GuestNew(ctx_, base_, node_size_);
  rex::FillGuest(base_, h, 0, node_size_);
  SetL(h, h);
  SetP(h, h);
  SetR(h, h);
  SetColour(h, kBlack);
  Store8(base_, h + nil_offset(), 1);
  Store32(base_, address_ + 4, h);
  Store32(base_, address_ + 8, 0);
}

// Descends to the first node whose key is not less than the wanted one, then checks for equality.
// With 10, 20 and 30, looking for 15 stops at 20, and as 15 is less than 20 the head is returned
// for not found.
uint32_t GuestMap::Find(uint32_t key) const {
  const uint32_t h = head();
  uint32_t where = h;
  for (uint32_t n = P(h); !IsNil(n);) {
    if (Less(Key(n), key)) {
      n = R(n);
    } else {
      where = n;
      n = L(n);
    }
  }
  return (where == h || Less(key, Key(where))) ? h : where;
}

// Lifts w's right child into w's place and makes w its left child; that child must be a real node.
// Key order does not change, so the head's smallest and largest links need no update.
void GuestMap::RotateLeft(uint32_t w) const {
  const uint32_t p = R(w);
  SetR(w, L(p));
  // The guard keeps the head's parent link, which is the root pointer, from being overwritten when
  // the inner subtree is empty.
  if (!IsNil(L(p))) SetP(L(p), w);
  SetP(p, P(w));
  if (w == root()) {
    SetP(head(), p);
  } else if (w == L(P(w))) {
    SetL(P(w), p);
  } else {
    SetR(P(w), p);
  }
  SetL(p, w);
  SetP(w, p);
}

void GuestMap::RotateRight(uint32_t w) const {
  const uint32_t p = L(w);
  SetL(w, R(p));
  if (!IsNil(R(p))) SetP(R(p), w);
  SetP(p, P(w));
  if (w == root()) {
    SetP(head(), p);
  } else if (w == R(P(w))) {
    SetR(P(w), p);
  } else {
    SetL(P(w), p);
  }
  SetR(p, w);
  SetP(w, p);
}

// Creates a red node with both children missing. The zero fill also clears the nil byte, marking
// it as a real node. The parent's link and the size are left to the caller.
uint32_t GuestMap::NewNode(uint32_t parent, uint32_t key) {
  const uint32_t h = head();
  const uint32_t n = GuestNew(ctx_, base_, node_size_);
  rex::FillGuest(base_, n, 0, node_size_);
  SetL(n, h);
  SetP(n, parent);
  SetR(n, h);
  Store32(base_, n + kKey, key);
  SetColour(n, kRed);
  return n;
}

// Links a new node under where, on the side the caller chose by key order, then restores the
// red-black rules. Passing the head as where means the tree is empty.
uint32_t GuestMap::InsertAt(bool add_left, uint32_t where, uint32_t key) {
  const uint32_t h = head();
  if (size() >= 0xFFFFFFFFu / node_size_) ThrowLengthError(ctx_, base_);
  const uint32_t n = NewNode(where, key);
  Store32(base_, address_ + 8, size() + 1);
  if (where == h) {
    SetP(h, n);
    SetL(h, n);
    SetR(h, n);
  } else if (add_left) {
    SetL(where, n);
    if (where == L(h)) SetL(h, n);
  } else {
    SetR(where, n);
    if (where == R(h)) SetR(h, n);
  }
  // The loop runs while a red node has a red parent. The root is black between calls, so a red
  // parent has a real grandparent. A red uncle only needs recolouring and moves the conflict two
  // levels up; a black uncle is settled by one or two rotations.
  for (uint32_t p = n; Colour(P(p)) == kRed;) {
    const uint32_t parent = P(p);
    const uint32_t grand = P(parent);
    if (parent == L(grand)) {
      const uint32_t uncle = R(grand);
      if (Colour(uncle) == kRed) {
        SetColour(parent, kBlack);
        SetColour(uncle, kBlack);
        SetColour(grand, kRed);
        p = grand;
      } else {
        // An inner child is first rotated to the outside, so that the single rotation at the
        // grandparent can balance the subtree. Inserting 10, 20, 30 is already the outer case: 20
        // turns black, 10 turns red, and 20 becomes the root.
        if (p == R(parent)) {
          p = parent;
          RotateLeft(p);
        }
        SetColour(P(p), kBlack);
        SetColour(P(P(p)), kRed);
        RotateRight(P(P(p)));
      }
    } else {
      const uint32_t uncle = L(grand);
      if (Colour(uncle) == kRed) {
        SetColour(parent, kBlack);
        SetColour(uncle, kBlack);
        SetColour(grand, kRed);
        p = grand;
      } else {
        if (p == L(parent)) {
          p = parent;
          RotateRight(p);
        }
        SetColour(P(p), kBlack);
        SetColour(P(P(p)), kRed);
        RotateLeft(P(P(p)));
      }
    }
  }
  // Recolouring may have turned the root red, and the next insertion relies on it being black.
  SetColour(root(), kBlack);
  return n;
}

// Returns the new node and true, or the existing node with an equal key and false.
std::pair<uint32_t, bool> GuestMap::InsertUnique(uint32_t key) {
  const uint32_t h = head();
  uint32_t where = h;
  bool add_left = true;
  for (uint32_t t = P(h); !IsNil(t);) {
    where = t;
    add_left = Less(key, Key(t));
    t = add_left ? L(t) : R(t);
  }
  // Equal keys send the descent right, so a duplicate can only be the insertion point or its
  // predecessor. With 10, 20, 30 and 20 at the root, inserting 20 stops left of 30; the
  // predecessor is 20, which is not less, so that node is returned.
  uint32_t probe = where;
  if (add_left) {
    // A key going in before the smallest node cannot be a duplicate. This also covers the empty
    // map, where both where and Begin are the head.
    if (probe == Begin()) return {InsertAt(true, where, key), true};
    probe = Prev(probe);
  }
  if (Less(Key(probe), key)) return {InsertAt(add_left, where, key), true};
  return {probe, false};
}

// Unlinks a node, rebalances, frees it and returns its successor. Passing the head does nothing.
// Nodes are relinked rather than having their contents moved, so addresses of the other nodes stay
// valid.
uint32_t GuestMap::Erase(uint32_t erased, const NodeFn& destroy) {
  const uint32_t h = head();
  if (IsNil(erased)) return erased;
  // The successor is found first, while the links are intact; with two children it is also the
  // replacement node.
  const uint32_t next = Next(erased);
  uint32_t fix, fix_parent;
  uint32_t p = erased;
  if (IsNil(L(p))) {
    fix = R(p);
  } else if (IsNil(R(p))) {
    fix = L(p);
  } else {
    p = next;
    fix = R(p);
  }
  if (p == erased) {  // at most one child: splice it in
    // fix is the subtree that moves up and may be the head, whose parent link means the root. Its
    // real parent is therefore tracked separately in fix_parent.
    fix_parent = P(erased);
    if (!IsNil(fix)) SetP(fix, fix_parent);
    if (root() == erased) {
      SetP(h, fix);
    } else if (L(fix_parent) == erased) {
      SetL(fix_parent, fix);
    } else {
      SetR(fix_parent, fix);
    }
    // A smallest node has no left child, so the new smallest is in its right subtree or is its
    // parent. Removing the only node sets this link back to the head. A node with two children is
    // neither end, so the other branch skips this.
    if (L(h) == erased) SetL(h, IsNil(fix) ? fix_parent : Min(fix));
    if (R(h) == erased) SetR(h, IsNil(fix) ? fix_parent : Max(fix));
  } else {  // two children: the successor takes the erased node's place
    SetP(L(erased), p);
    SetL(p, L(erased));
    // When the successor is the erased node's own right child it keeps its right subtree.
    // Otherwise its right child first takes its old place, and then it adopts the erased node's
    // right subtree.
    if (p == R(erased)) {
      fix_parent = p;
    } else {
      fix_parent = P(p);
      if (!IsNil(fix)) SetP(fix, fix_parent);
      SetL(fix_parent, fix);
      SetR(p, R(erased));
      SetP(R(erased), p);
    }
    if (root() == erased) {
      SetP(h, p);
    } else if (L(P(erased)) == erased) {
      SetL(P(erased), p);
    } else {
      SetR(P(erased), p);
    }
    SetP(p, P(erased));
    // Swapping colours leaves the tree's colours at this position unchanged and makes the erased
    // node carry the colour that was really lost, which the test below reads.
    const uint8_t c = Colour(p);
    SetColour(p, Colour(erased));
    SetColour(erased, c);
  }
  if (Colour(erased) == kBlack) {
    // Paths through fix are one black node short. Each pass either settles this with rotations and
    // breaks, or moves the shortage up to the parent.
    for (; fix != root() && Colour(fix) == kBlack; fix = fix_parent, fix_parent = P(fix)) {
      if (fix == L(fix_parent)) {
        uint32_t s = R(fix_parent);
        // A red sibling is rotated above the parent, so the cases below deal with a black one.
        if (Colour(s) == kRed) {
          SetColour(s, kBlack);
          SetColour(fix_parent, kRed);
          RotateLeft(fix_parent);
          s = R(fix_parent);
        }
        if (IsNil(s)) {
          continue;
        } else if (Colour(L(s)) == kBlack && Colour(R(s)) == kBlack) {
          // Both of the sibling's children are black, so turning it red evens out the two sides,
          // and the whole subtree is now short by one.
          SetColour(s, kRed);
        } else {
          // The final rotation needs a red child on the sibling's far side; if only the near one
          // is red, this rotation moves the red there.
          if (Colour(R(s)) == kBlack) {
            SetColour(L(s), kBlack);
            SetColour(s, kRed);
            RotateRight(s);
            s = R(fix_parent);
          }
          SetColour(s, Colour(fix_parent));
          SetColour(fix_parent, kBlack);
          SetColour(R(s), kBlack);
          RotateLeft(fix_parent);
          break;
        }
      } else {
        uint32_t s = L(fix_parent);
        if (Colour(s) == kRed) {
          SetColour(s, kBlack);
          SetColour(fix_parent, kRed);
          RotateRight(fix_parent);
          s = L(fix_parent);
        }
        if (IsNil(s)) {
          continue;
        } else if (Colour(R(s)) == kBlack && Colour(L(s)) == kBlack) {
          SetColour(s, kRed);
        } else {
          if (Colour(L(s)) == kBlack) {
            SetColour(R(s), kBlack);
            SetColour(s, kRed);
            RotateLeft(s);
            s = L(fix_parent);
          }
          SetColour(s, Colour(fix_parent));
          SetColour(fix_parent, kBlack);
          SetColour(L(s), kBlack);
          RotateRight(fix_parent);
          break;
        }
      }
    }
    // Blackening a red fix makes up for the missing black node; at the root the shortage affects
    // all paths equally and vanishes.
    SetColour(fix, kBlack);
  }
  // The node is already out of the tree, but its memory is still valid and size() still counts it.
  if (destroy) destroy(erased);
  GuestDelete(ctx_, base_, erased);
  Store32(base_, address_ + 8, size() - 1);
  return next;
}

// Returns the number of nodes removed, 0 or 1.
uint32_t GuestMap::EraseKey(uint32_t key, const NodeFn& destroy) {
  const uint32_t n = Find(key);
  if (n == head()) return 0;
  Erase(n, destroy);
  return 1;
}

// Frees nodes in descending key order without rebalancing or touching the links above them, so the
// caller must reset the head's links, as Clear does.
void GuestMap::EraseSubtree(uint32_t node, const NodeFn& destroy) {
  // Right subtrees recursively, left spines iteratively: the depth of a red-black tree is bounded.
  while (!IsNil(node)) {
    EraseSubtree(R(node), destroy);
    // The left link has to be read before its node is freed.
    const uint32_t left = L(node);
    if (destroy) destroy(node);
    GuestDelete(ctx_, base_, node);
    node = left;
  }
}

void GuestMap::Clear(const NodeFn& destroy) {
  const uint32_t h = head();
  if (!h) return;
  EraseSubtree(P(h), destroy);
  SetP(h, h);
  SetL(h, h);
  SetR(h, h);
  Store32(base_, address_ + 8, 0);
}

void GuestMap::Release(const NodeFn& destroy) {
  const uint32_t h = head();
  if (!h) return;
  Clear(destroy);
  GuestDelete(ctx_, base_, h);
  // A zero head marks the map as released, so a later Clear or Release returns at once; inserting
  // again needs Construct.
  Store32(base_, address_ + 4, 0);
  Store32(base_, address_ + 8, 0);
}

// Copies shape and colours node by node, so the result is as balanced as the source and needs no
// rotations. Links to the source's head become links to this map's own head.
uint32_t GuestMap::CopySubtree(uint32_t source_node, uint32_t source_head, uint32_t parent, const CopyFn& copy) {
  const uint32_t h = head();
  if (source_node == source_head) return h;
  const uint32_t n = NewNode(parent, Key(source_node));
  SetColour(n, Colour(source_node));
  if (copy) {
    copy(n + kPayload, source_node + kPayload);
  } else {
    std::memcpy(rex::HostPtr(base_, n + kPayload), rex::HostPtr(base_, source_node + kPayload), payload_size());
  }
  SetL(n, CopySubtree(L(source_node), source_head, n, copy));
  SetR(n, CopySubtree(R(source_node), source_head, n, copy));
  return n;
}

void GuestMap::CopyConstructFrom(uint32_t source, const CopyFn& copy) {
  Construct();
  const uint32_t source_head = Load32(base_, source + 4);
  const uint32_t h = head();
  const uint32_t r = CopySubtree(P(source_head), source_head, h, copy);
  SetP(h, r);
  Store32(base_, address_ + 8, Load32(base_, source + 8));
  // An empty source leaves the head linked to itself. Otherwise the ends are found again, because
  // the source's end links name its own nodes.
  if (r != h) {
    SetL(h, Min(r));
    SetR(h, Max(r));
  }
}

// ---- list ----

GuestList::GuestList(PPCContext& ctx, uint8_t* base, uint32_t address, uint32_t node_size)
    : ctx_(ctx), base_(base), address_(address), node_size_(node_size < 8 ? 8 : node_size) {}

uint32_t GuestList::head() const { return Load32(base_, address_); }
uint32_t GuestList::size() const { return Load32(base_, address_ + 4); }
uint32_t GuestList::Begin() const { return Next(head()); }
uint32_t GuestList::Next(uint32_t node) const { return Load32(base_, node + kNext); }
uint32_t GuestList::Prev(uint32_t node) const { return Load32(base_, node + kPrev); }

// The list is a ring through a sentinel head whose next is the first node and whose previous is
// the last. An empty list is the head linked to itself, so inserting and erasing need no end
// cases.
void GuestList::Construct() {
  const uint32_t h = GuestNew(ctx_, base_, node_size_);
  rex::FillGuest(base_, h, 0, node_size_);
  Store32(base_, h + kNext, h);
  Store32(base_, h + kPrev, h);
  Store32(base_, address_, h);
  Store32(base_, address_ + 4, 0);
}

// Returns a node that is zeroed apart from its links, for the caller to fill. Passing head()
// appends and passing Begin() prepends; in an empty list both are the head, and the two neighbour
// stores then update that one node.
uint32_t GuestList::InsertBefore(uint32_t position) {
  if (size() >= 0xFFFFFFFFu / node_size_) ThrowLengthError(ctx_, base_);
  const uint32_t n = GuestNew(ctx_, base_, node_size_);
  rex::FillGuest(base_, n, 0, node_size_);
  const uint32_t prev = Prev(position);
  Store32(base_, n + kNext, position);
  Store32(base_, n + kPrev, prev);
  Store32(base_, prev + kNext, n);
  Store32(base_, position + kPrev, n);
  Store32(base_, address_ + 4, size() + 1);
  return n;
}

// Returns the following node, so a loop can erase while walking. The head is not an element and is
// returned untouched.
uint32_t GuestList::Erase(uint32_t node, const NodeFn& destroy) {
  if (node == head()) return node;
  const uint32_t next = Next(node);
  const uint32_t prev = Prev(node);
  Store32(base_, prev + kNext, next);
  Store32(base_, next + kPrev, prev);
  if (destroy) destroy(node);
  GuestDelete(ctx_, base_, node);
  Store32(base_, address_ + 4, size() - 1);
  return next;
}

void GuestList::Clear(const NodeFn& destroy) {
  const uint32_t h = head();
  if (!h) return;
  for (uint32_t n = Next(h); n != h;) {
    // The next link is saved because the node is gone once it has been freed.
    const uint32_t next = Next(n);
    if (destroy) destroy(n);
    GuestDelete(ctx_, base_, n);
    n = next;
  }
  Store32(base_, h + kNext, h);
  Store32(base_, h + kPrev, h);
  Store32(base_, address_ + 4, 0);
}

void GuestList::Release(const NodeFn& destroy) {
  const uint32_t h = head();
  if (!h) return;
  Clear(destroy);
  GuestDelete(ctx_, base_, h);
  Store32(base_, address_, 0);
}

// ---- deque ----

namespace {
constexpr uint32_t kMinMapSize = 8;
// Small elements share a block of up to 16 bytes: 4-byte elements go four to a block, and those
// over 8 bytes get one block each.
uint32_t ElementsPerBlock(uint32_t e) { return e <= 1 ? 16 : e <= 2 ? 8 : e <= 4 ? 4 : e <= 8 ? 2 : 1; }
}  // namespace

GuestDeque::GuestDeque(PPCContext& ctx, uint8_t* base, uint32_t address, uint32_t element_size)
    : ctx_(ctx), base_(base), address_(address), element_size_(element_size ? element_size : 1),
      per_block_(ElementsPerBlock(element_size_)) {}

uint32_t GuestDeque::map() const { return Load32(base_, address_ + 4); }
uint32_t GuestDeque::map_size() const { return Load32(base_, address_ + 8); }
uint32_t GuestDeque::offset() const { return Load32(base_, address_ + 12); }
uint32_t GuestDeque::size() const { return Load32(base_, address_ + 16); }

// The deque starts with no map or blocks, only an 8-byte control block that holds the deque's own
// address and a zero word. Release frees the control block; Clear keeps it.
void GuestDeque::Construct() {
  rex::FillGuest(base_, address_, 0, kSize);
  const uint32_t control = GuestNew(ctx_, base_, 8);
  Store32(base_, control, address_);
  Store32(base_, control + 4, 0);
  Store32(base_, address_, control);
}

// The map is a circular array of block pointers, and offset is the first element's position in it.
// With 8 blocks of 4, offset 30 and index 5 give 35: block 8 wraps to 0, slot 3. The index is not
// checked and must be below size().
uint32_t GuestDeque::At(uint32_t index) const {
  const uint32_t off = offset() + index;
  uint32_t block = off / per_block_;
  if (map_size() <= block) block -= map_size();
  return Load32(base_, map() + 4 * block) + (off % per_block_) * element_size_;
}

// Enlarges the circular map while offset and the blocks stay as they are, so elements do not move
// in memory.
void GuestDeque::GrowMap(uint32_t count) {
  const uint32_t old_size = map_size();
  if (max_size() / per_block_ - old_size < count) ThrowLengthError(ctx_, base_);
  uint32_t inc = old_size / 2;
  if (inc < kMinMapSize) inc = kMinMapSize;
  // The request is raised to half the old size, at least 8, if the limit allows. The first growth
  // therefore goes from 0 to 8 blocks even though the callers ask for 1.
  if (count < inc && old_size <= max_size() / per_block_ - inc) count = inc;
  const uint32_t block_off = offset() / per_block_;
  const uint32_t old_map = map();
  const uint32_t new_map = GuestNew(ctx_, base_, (old_size + count) * 4);
  auto copy = [&](uint32_t from, uint32_t to, uint32_t dest) {
    for (uint32_t i = from; i < to; ++i, dest += 4) Store32(base_, dest, Load32(base_, old_map + 4 * i));
    return dest;
  };
  auto zero = [&](uint32_t dest, uint32_t n) { rex::FillGuest(base_, dest, 0, size_t(n) * 4); };
  // Blocks from the first element's block on keep their index; those before it move past them.
  uint32_t p = copy(block_off, old_size, new_map + 4 * block_off);
  // Growing 8 by 8 with the first block at 3 keeps blocks 3 to 7, moves 0 to 2 to 8 to 10, and
  // zeroes the rest. Zeroed slots matter because BlockFor takes any other value for a block.
  if (block_off <= count) {
    p = copy(0, block_off, p);
    zero(p, count - block_off);
    zero(new_map, block_off);
  } else {
    // More blocks precede the first one than the new space holds, so the rest wrap to the start.
    // Growing 32 by 16 with the first block at 20 puts 0 to 15 at 32 to 47 and 16 to 19 at 0 to 3.
    copy(0, count, p);
    p = copy(count, block_off, new_map);
    zero(p, count);
  }
  if (old_map) GuestDelete(ctx_, base_, old_map);
  Store32(base_, address_ + 4, new_map);
  Store32(base_, address_ + 8, old_size + count);
}

// Blocks are allocated on first use and stay in the map after pops, ready for reuse until Clear.
// The index must already be wrapped into the map.
uint32_t GuestDeque::BlockFor(uint32_t block_index) {
  const uint32_t slot = map() + 4 * block_index;
  uint32_t block = Load32(base_, slot);
  if (!block) {
    block = GuestNew(ctx_, base_, per_block_ * element_size_);
    Store32(base_, slot, block);
  }
  return block;
}

void GuestDeque::Store(uint32_t element, const void* bytes) const {
  if (bytes) {
    rex::CopyToGuest(base_, element, bytes, element_size_);
  } else {
    rex::FillGuest(base_, element, 0, element_size_);
  }
}

uint32_t GuestDeque::PushBack(const void* bytes) {
  // Growth is considered only when the new element starts a block. Growing here keeps the tail
  // from wrapping into the partly used first block: with 8 blocks of 4 and offset 1, the 32nd
  // element triggers it.
  if ((offset() + size()) % per_block_ == 0 && map_size() <= (size() + per_block_) / per_block_) GrowMap(1);
  const uint32_t new_off = offset() + size();
  uint32_t block = new_off / per_block_;
  if (map_size() <= block) block -= map_size();
  const uint32_t element = BlockFor(block) + (new_off % per_block_) * element_size_;
  Store(element, bytes);
  Store32(base_, address_ + 16, size() + 1);
  return element;
}

uint32_t GuestDeque::PushFront(const void* bytes) {
  if (offset() % per_block_ == 0 && map_size() <= (size() + per_block_) / per_block_) GrowMap(1);
  // An offset of 0 steps back to the last position of the map: with 8 blocks of 4, the first
  // PushFront lands at position 31.
  uint32_t new_off = offset() != 0 ? offset() : map_size() * per_block_;
  --new_off;
  const uint32_t element = BlockFor(new_off / per_block_) + (new_off % per_block_) * element_size_;
  Store(element, bytes);
  Store32(base_, address_ + 12, new_off);
  Store32(base_, address_ + 16, size() + 1);
  return element;
}

void GuestDeque::PopBack() {
  if (size() == 0) return;
  Store32(base_, address_ + 16, size() - 1);
  // An empty deque restarts at offset 0, so later pushes reuse blocks from the start of the map.
  if (size() == 0) Store32(base_, address_ + 12, 0);
}

void GuestDeque::PopFront() {
  if (size() == 0) return;
  uint32_t off = offset() + 1;
  // The front wraps to position 0 after the last slot of the map.
  if (map_size() * per_block_ <= off) off = 0;
  Store32(base_, address_ + 12, off);
  Store32(base_, address_ + 16, size() - 1);
  if (size() == 0) Store32(base_, address_ + 12, 0);
}

// Frees the blocks and the map without any callback per element, so elements that own something
// must be dealt with by the caller first. The deque can be pushed to again, and the next push
// builds a new map.
void GuestDeque::Clear() {
  Store32(base_, address_ + 16, 0);
  Store32(base_, address_ + 12, 0);
  const uint32_t m = map();
  for (uint32_t i = map_size(); i > 0; --i) {
    if (const uint32_t block = Load32(base_, m + 4 * (i - 1))) GuestDelete(ctx_, base_, block);
  }
  if (m) GuestDelete(ctx_, base_, m);
  Store32(base_, address_ + 4, 0);
  Store32(base_, address_ + 8, 0);
}

void GuestDeque::Release() {
  Clear();
  if (const uint32_t control = Load32(base_, address_)) GuestDelete(ctx_, base_, control);
  Store32(base_, address_, 0);
}

}  // namespace guest
