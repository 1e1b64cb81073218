// The guest standard library's ordered map (a red-black tree).
#include "guest/containers.h"

#include <cstring>

#include "guest/allocation.h"
#include "guest/exceptions.h"
#include "rex/guest_access.h"

namespace guest {

using rex::Load32;
using rex::Load8;
using rex::Store32;
using rex::Store8;

// ---- ordered map ----

namespace {

// Keys lie in guest memory in big-endian order, so they are loaded as numbers before comparing.
// The signed form puts 0xFFFFFFFF (-1) before 0; the unsigned form puts it last.
bool UnsignedLess(const uint8_t* a, const uint8_t* b) { return rex::LoadBE32(a) < rex::LoadBE32(b); }
bool SignedLess(const uint8_t* a, const uint8_t* b) { return int32_t(rex::LoadBE32(a)) < int32_t(rex::LoadBE32(b)); }

constexpr uint32_t kMaxKeySize = 64;

}  // namespace

GuestMap::GuestMap(PPCContext& ctx, uint8_t* base, uint32_t address, uint32_t node_size, bool signed_keys)
    : GuestMap(ctx, base, address, node_size, 4, signed_keys ? &SignedLess : &UnsignedLess) {}

GuestMap::GuestMap(PPCContext& ctx, uint8_t* base, uint32_t address, uint32_t node_size, uint32_t key_size,
                   KeyLess less)
    : ctx_(ctx),
      base_(base),
      address_(address),
      key_size_(key_size == 0 ? 4 : key_size > kMaxKeySize ? kMaxKeySize : key_size),
      less_(less ? less : &UnsignedLess) {
  // Room for the links, the key, the colour and nil bytes at the least.
  const uint32_t least = kKey + key_size_ + 4;
  // A node size too small for the layout is raised, so the colour and nil bytes lie inside the
  // allocation.
  node_size_ = node_size < least ? least : node_size;
}

inline uint32_t GuestMap::L(uint32_t n) const { return Load32(base_, n + kLeft); }
inline uint32_t GuestMap::P(uint32_t n) const { return Load32(base_, n + kParent); }
inline uint32_t GuestMap::R(uint32_t n) const { return Load32(base_, n + kRight); }
inline void GuestMap::SetL(uint32_t n, uint32_t v) const { Store32(base_, n + kLeft, v); }
inline void GuestMap::SetP(uint32_t n, uint32_t v) const { Store32(base_, n + kParent, v); }
inline void GuestMap::SetR(uint32_t n, uint32_t v) const { Store32(base_, n + kRight, v); }
inline uint8_t GuestMap::Colour(uint32_t n) const { return Load8(base_, n + colour_offset()); }
inline void GuestMap::SetColour(uint32_t n, uint8_t c) const { Store8(base_, n + colour_offset(), c); }
inline bool GuestMap::IsNil(uint32_t n) const { return Load8(base_, n + nil_offset()) != 0; }
// Reads the first four key bytes only; longer keys are compared through KeyBytes and less_.
uint32_t GuestMap::Key(uint32_t node) const { return Load32(base_, node + kKey); }

uint32_t GuestMap::Min(uint32_t n) const {
  while (!IsNil(L(n))) n = L(n);
  return n;
}
uint32_t GuestMap::Max(uint32_t n) const {
  while (!IsNil(R(n))) n = R(n);
  return n;
}

// Without a right subtree, the successor is the first ancestor reached from its left side. From
// the largest node the climb ends at the head, which is the end position.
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

// The head doubles as the nil leaf and the end position. Its parent link holds the root, its left
// link the smallest node and its right link the largest; in an empty map all three point at the
// head. It is black so that colour tests on missing children and on the root's parent need no
// special case.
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

uint32_t GuestMap::Find(uint32_t key) const {
  uint8_t bytes[4];
  rex::StoreBE32(bytes, key);
  return FindKey(bytes);
}

// Finds the first node whose key is not less than the wanted one, then checks that it is not
// greater. With keys 10, 20 and 30 and 20 at the root, looking for 25 leaves where at 30; 25 is
// less than 30, so the head is returned for "not found".
uint32_t GuestMap::FindKey(const uint8_t* key) const {
  const uint32_t h = head();
  // A map whose header was never set up (all zero) holds nothing; its head would be guest address 0.
  if (h == 0) return h;
  uint32_t where = h;
  // Missing children are the head, the only node marked nil.
  for (uint32_t n = P(h); n != h;) {
    if (Less(KeyBytes(n), key)) {
      n = R(n);
    } else {
      where = n;
      n = L(n);
    }
  }
  return (where == h || Less(key, KeyBytes(where))) ? h : where;
}

// The right child p rises into w's place and w becomes its left child, which keeps the key order.
// w must have a real right child.
void GuestMap::RotateLeft(uint32_t w) const {
  const uint32_t p = R(w);
  SetR(w, L(p));
  // The head must be skipped here: its parent link is the root, and writing w there would lose the
  // tree.
  if (!IsNil(L(p))) SetP(L(p), w);
  SetP(p, P(w));
  // These tests need w's old parent, so w's own parent link is changed last.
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

// The mirror of RotateLeft: the left child rises, so w must have a real left child.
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

// The node points at its parent, but the caller must link the parent to it. The zero fill leaves
// the nil byte 0, marking a real node. It starts red, which leaves the number of black nodes on
// each path unchanged.
uint32_t GuestMap::NewNode(uint32_t parent, const uint8_t* key) {
  const uint32_t h = head();
  const uint32_t n = GuestNew(ctx_, base_, node_size_);
  rex::FillGuest(base_, n, 0, node_size_);
  SetL(n, h);
  SetP(n, parent);
  SetR(n, h);
  std::memcpy(rex::HostPtr(base_, n + kKey), key, key_size_);
  SetColour(n, kRed);
  return n;
}

// where must be the place found by a descent, with the chosen side free, or the head when the map
// is empty. The length check and the allocation come before any link or the size changes, so a
// throw there leaves the map as it was.
uint32_t GuestMap::InsertAt(bool add_left, uint32_t where, const uint8_t* key) {
  const uint32_t h = head();
  // The same bound as size() >= 0xFFFFFFFF / node size, without a division on every insert.
  if ((uint64_t(size()) + 1) * node_size_ > 0xFFFFFFFFu) ThrowLengthError(ctx_, base_);
  const uint32_t n = NewNode(where, key);
  Store32(base_, address_ + 8, size() + 1);
  if (where == h) {
    SetP(h, n);
    SetL(h, n);
    SetR(h, n);
  } else if (add_left) {
    SetL(where, n);
    // The head's smallest and largest links are kept current here, and likewise on the right.
    if (where == L(h)) SetL(h, n);
  } else {
    SetR(where, n);
    if (where == R(h)) SetR(h, n);
  }
  // Only a red node under a red parent needs repair. The root is black before the insertion, so a
  // red parent has a real grandparent, and the head's black colour ends the loop at the top.
  for (uint32_t p = n; Colour(P(p)) == kRed;) {
    const uint32_t parent = P(p);
    const uint32_t grand = P(parent);
    if (parent == L(grand)) {
      const uint32_t uncle = R(grand);
      // With a red uncle, recolouring is enough here, but the grandparent is now red and may clash
      // with its own parent, so the check moves up two levels.
      if (Colour(uncle) == kRed) {
        SetColour(parent, kBlack);
        SetColour(uncle, kBlack);
        SetColour(grand, kRed);
        p = grand;
      } else {
        // An inner child is first rotated to the outside, so that the one rotation at the
        // grandparent then settles the clash.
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
  // Recolouring may have reached the root and left it red.
  SetColour(root(), kBlack);
  return n;
}

std::pair<uint32_t, bool> GuestMap::InsertUnique(uint32_t key) {
  uint8_t bytes[4];
  rex::StoreBE32(bytes, key);
  return InsertUniqueKey(bytes);
}

std::pair<uint32_t, bool> GuestMap::InsertUniqueKey(const uint8_t* key) {
  const uint32_t h = head();
  uint32_t where = h;
  bool add_left = true;
  // An equal key goes right, so the descent alone does not reveal a duplicate. where ends as the
  // parent for the new node.
  for (uint32_t t = P(h); t != h;) {
    where = t;
    add_left = Less(key, KeyBytes(t));
    t = add_left ? L(t) : R(t);
  }
  uint32_t probe = where;
  if (add_left) {
    // A key that goes left of the smallest node has no predecessor to compare with.
    if (probe == Begin()) return {InsertAt(true, where, key), true};
    probe = Prev(probe);
  }
  // Only the predecessor can equal the key. With 10, 20 and 30, inserting 20 ends left of 30; the
  // predecessor 20 is not less than 20, so that node is returned with false. Inserting 25 passes
  // the test and is added.
  if (Less(KeyBytes(probe), key)) return {InsertAt(add_left, where, key), true};
  return {probe, false};
}

uint32_t GuestMap::Erase(uint32_t erased, const NodeFn& destroy) {
  const uint32_t h = head();
  if (IsNil(erased)) return erased;
  const uint32_t next = Next(erased);
  // fix is the child that moves up and may be the head. Its parent is tracked separately, because
  // the head's parent link is the root and not the place where it now hangs.
  uint32_t fix, fix_parent;
  uint32_t p = erased;
  if (IsNil(L(p))) {
    fix = R(p);
  } else if (IsNil(R(p))) {
    fix = L(p);
  } else {
    // The successor is the smallest node of the right subtree, so it has no left child and at most
    // a right one to move up.
    p = next;
    fix = R(p);
  }
  if (p == erased) {  // at most one child: splice it in
    fix_parent = P(erased);
    if (!IsNil(fix)) SetP(fix, fix_parent);
    if (root() == erased) {
      SetP(h, fix);
    } else if (L(fix_parent) == erased) {
      SetL(fix_parent, fix);
    } else {
      SetR(fix_parent, fix);
    }
    // If the erased node was an extreme, its neighbour takes over. Erasing the last node gives
    // fix_parent as the head, so both links return to the head.
    if (L(h) == erased) SetL(h, IsNil(fix) ? fix_parent : Min(fix));
    if (R(h) == erased) SetR(h, IsNil(fix) ? fix_parent : Max(fix));
  } else {  // two children: the successor takes the erased node's place
    SetP(L(erased), p);
    SetL(p, L(erased));
    // When the successor is the direct right child it keeps its own right subtree; otherwise it is
    // first detached from its parent.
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
    // The successor takes the colour of the place it fills. The erased node then carries the
    // colour that really left the tree, which the test below reads.
    const uint8_t c = Colour(p);
    SetColour(p, Colour(erased));
    SetColour(erased, c);
  }
  // Removing a black node leaves the paths through fix one black short. Removing a red one needs
  // no repair.
  if (Colour(erased) == kBlack) {
    for (; fix != root() && Colour(fix) == kBlack; fix = fix_parent, fix_parent = P(fix)) {
      if (fix == L(fix_parent)) {
        uint32_t s = R(fix_parent);
        // A red sibling is rotated above the parent, which gives fix a black sibling for the cases
        // below.
        if (Colour(s) == kRed) {
          SetColour(s, kBlack);
          SetColour(fix_parent, kRed);
          RotateLeft(fix_parent);
          s = R(fix_parent);
        }
        if (IsNil(s)) {
          continue;
        } else if (Colour(L(s)) == kBlack && Colour(R(s)) == kBlack) {
          // Reddening the sibling makes both sides equally short, so the shortage moves up to the
          // parent.
          SetColour(s, kRed);
        } else {
          // If only the sibling's near child is red, this turns it into the far-child case handled
          // next.
          if (Colour(R(s)) == kBlack) {
            SetColour(L(s), kBlack);
            SetColour(s, kRed);
            RotateRight(s);
            s = R(fix_parent);
          }
          // The rotation adds the missing black on fix's side and keeps the subtree's top colour,
          // so nothing above changes and the loop ends.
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
    // A red fix absorbs the missing black here. If fix is the head, it was black already.
    SetColour(fix, kBlack);
  }
  // By now the tree is whole without the node, but size() still counts it while the callback runs.
  if (destroy) destroy(erased);
  GuestDelete(ctx_, base_, erased);
  Store32(base_, address_ + 8, size() - 1);
  return next;
}

// Returns the number of nodes erased, 0 or 1.
uint32_t GuestMap::EraseKey(uint32_t key, const NodeFn& destroy) {
  const uint32_t n = Find(key);
  if (n == head()) return 0;
  Erase(n, destroy);
  return 1;
}

void GuestMap::EraseSubtree(uint32_t node, const NodeFn& destroy) {
  // Right subtrees recursively, left spines iteratively: the depth of a red-black tree is bounded.
  while (!IsNil(node)) {
    EraseSubtree(R(node), destroy);
    // The left link has to be read before the node is freed.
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

// A zero head makes a second Release return at once and lets FindKey report nothing found.
void GuestMap::Release(const NodeFn& destroy) {
  const uint32_t h = head();
  if (!h) return;
  Clear(destroy);
  GuestDelete(ctx_, base_, h);
  Store32(base_, address_ + 4, 0);
  Store32(base_, address_ + 8, 0);
}

// Copies shape and colours as they are, so no rebalancing is needed. Both maps must share the same
// node layout, because this map's offsets and payload size are used to read the source.
uint32_t GuestMap::CopySubtree(uint32_t source_node, uint32_t source_head, uint32_t parent, const CopyFn& copy) {
  const uint32_t h = head();
  // A missing child in the source is the source's head and must become this map's head.
  if (source_node == source_head) return h;
  const uint32_t n = NewNode(parent, KeyBytes(source_node));
  SetColour(n, Colour(source_node));
  if (copy) {
    copy(Payload(n), Payload(source_node));
  } else {
    std::memcpy(rex::HostPtr(base_, Payload(n)), rex::HostPtr(base_, Payload(source_node)), payload_size());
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
  // For an empty source, r is this map's own head, and the links set by Construct already fit.
  if (r != h) {
    SetL(h, Min(r));
    SetR(h, Max(r));
  }
}
}  // namespace guest
