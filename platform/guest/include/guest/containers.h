#pragma once
// The guest standard library's containers, with their exact layouts in guest memory. Each class is
// a view of one container at a guest address; the operations allocate through OperatorNew and free
// through OperatorDelete (guest/allocation.h) and raise GuestLengthError past the largest size.
// Elements are moved as raw bytes, which is what the guest library's own elements allow (none
// points into itself); copying and destroying elements that own memory take callbacks.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace guest {

// ---------------------------------------------------------------------------------------------
// Strings: 24 bytes. +0 a 16-byte inline buffer, or, when the capacity is beyond the inline room,
// the heap pointer in its first word; +16 length; +20 capacity (15 for narrow and 7 for wide
// strings means inline). As a field of a record a string takes 28 bytes: these 24, then an
// allocator word that nothing reads. Heap buffers hold capacity + 1 units.
template <typename Unit>
class BasicGuestString {
 public:
  using HostString = std::basic_string<Unit>;
  using HostView = std::basic_string_view<Unit>;
  static constexpr uint32_t kSize = 24;
  static constexpr uint32_t kFieldSize = 28;
  static constexpr uint32_t kInlineCapacity = 16 / sizeof(Unit) - 1;
  static constexpr uint32_t kMaxSize = 0xFFFFFFFFu / sizeof(Unit) - 1;

  BasicGuestString(PPCContext& ctx, uint8_t* base, uint32_t address) : ctx_(ctx), base_(base), address_(address) {}

  // An empty string (no allocation).
  void Construct();
  // Frees a heap buffer; leaves an empty inline string.
  void Release();
  uint32_t size() const;
  uint32_t capacity() const;
  // Guest address of the characters (inline or on the heap).
  uint32_t data() const;
  HostString Get() const;
  void Assign(HostView text);
  void Append(HostView text);
  void PushBack(Unit c) { Append(HostView(&c, 1)); }
  // Capacity for at least n units (never shrinks).
  void Reserve(uint32_t n);
  // A constructed copy of `source` (this string must not be constructed yet).
  void CopyConstructFrom(uint32_t source);

 private:
  Unit LoadUnit(uint32_t a) const;
  void StoreUnit(uint32_t a, Unit u) const;
  // Makes room for `needed` units, keeping the first `keep`.
  void Grow(uint32_t needed, uint32_t keep);

  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t address_;
};
using GuestString = BasicGuestString<char>;
using GuestWideString = BasicGuestString<char16_t>;

// ---------------------------------------------------------------------------------------------
// Vector: {first, last, end of storage}, 12 bytes (16 as a field with the trailing allocator word).
class GuestVector {
 public:
  using ElementFn = std::function<void(uint32_t element)>;
  using CopyFn = std::function<void(uint32_t destination, uint32_t source)>;
  static constexpr uint32_t kFieldSize = 16;

  // Inline, so that a caller's constant element size reaches the inline members below (their
  // divisions become multiplications).
  GuestVector(PPCContext& ctx, uint8_t* base, uint32_t address, uint32_t element_size)
      : ctx_(ctx), base_(base), address_(address), element_size_(element_size ? element_size : 1) {}
  uint32_t max_size() const { return 0xFFFFFFFFu / element_size_; }

  void Construct();
  // Destroys every element (when given), frees the storage and zeroes the three words.
  void Release(const ElementFn& destroy);
  void Release();
  uint32_t first() const { return rex::Load32(base_, address_); }
  uint32_t last() const { return rex::Load32(base_, address_ + 4); }
  uint32_t size() const { return (last() - first()) / element_size_; }
  uint32_t capacity() const;
  uint32_t At(uint32_t index) const { return first() + index * element_size_; }
  // Appends an element: a copy of `bytes` (element_size of them) or zeroes; returns its address.
  uint32_t PushBack(const void* bytes = nullptr);
  void PopBack(const ElementFn& destroy = nullptr);
  // Removes the element at the index, moving the later ones down.
  void Erase(uint32_t index, const ElementFn& destroy = nullptr);
  void Reserve(uint32_t n);
  // Grows with zeroed elements or shrinks (destroying the removed ones).
  void Resize(uint32_t n, const ElementFn& destroy = nullptr);
  void Clear(const ElementFn& destroy = nullptr);
  // A constructed copy of the vector at `source` (this one must not be constructed yet); elements
  // are copied by `copy` or as raw bytes.
  void CopyConstructFrom(uint32_t source, const CopyFn& copy);
  void CopyConstructFrom(uint32_t source);

 private:
  // Storage for new_capacity elements; the first `n` (the current size) move over.
  void Reallocate(uint32_t new_capacity, uint32_t n);
  void Reallocate(uint32_t new_capacity) { Reallocate(new_capacity, size()); }
  // Whether n elements take more than `bytes` bytes (n > bytes / element size, without the division).
  bool Exceed(uint32_t n, uint32_t bytes) const { return uint64_t(n) * element_size_ > bytes; }
  void SetWords(uint32_t first, uint32_t last, uint32_t end) const;

  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t address_;
  uint32_t element_size_;
};

// ---------------------------------------------------------------------------------------------
// Ordered map (red-black tree) of 32-bit keys: the map is 12 bytes, +0 an unused word, +4 the head
// node, +8 the count. A node: +0 left, +4 parent, +8 right, +12 key, +16 payload, then the colour
// byte (0 red, 1 black) and the is-nil byte (1 only in the head), padded to the node size. The
// head's parent is the root, its left the smallest and its right the largest node; missing
// children point to the head; an empty map's head points to itself three times.
// A map may instead keep keys of several bytes under an order of its own: the key then fills
// +12 .. +12 + key size and the payload follows it.
class GuestMap {
 public:
  using CopyFn = std::function<void(uint32_t destination_payload, uint32_t source_payload)>;
  using NodeFn = std::function<void(uint32_t node)>;
  static constexpr uint32_t kSize = 12;
  static constexpr uint32_t kLeft = 0, kParent = 4, kRight = 8, kKey = 12, kPayload = 16;
  static constexpr uint8_t kRed = 0, kBlack = 1;

  // The order of keys of several bytes: true when the key at a is less than the key at b (host
  // pointers to the keys' bytes as guest memory holds them).
  using KeyLess = bool (*)(const uint8_t* a, const uint8_t* b);

  // node_size: 24 for a 4-byte payload, 28 for 8 bytes, 116 for 96 bytes, and so on.
  GuestMap(PPCContext& ctx, uint8_t* base, uint32_t address, uint32_t node_size, bool signed_keys = false);
  // Keys of key_size bytes (at most 64) in the given order; node_size counts key and payload.
  GuestMap(PPCContext& ctx, uint8_t* base, uint32_t address, uint32_t node_size, uint32_t key_size, KeyLess less);
  uint32_t colour_offset() const { return node_size_ - 4; }
  uint32_t nil_offset() const { return node_size_ - 3; }
  uint32_t key_size() const { return key_size_; }
  uint32_t payload_offset() const { return kKey + key_size_; }
  uint32_t payload_size() const { return node_size_ - 4 - payload_offset(); }

  // An empty map with a fresh head node.
  void Construct();
  // Erases every node (destroying payloads when given) and frees the head; the words become 0.
  void Release(const NodeFn& destroy = nullptr);
  void Clear(const NodeFn& destroy = nullptr);
  uint32_t head() const { return rex::Load32(base_, address_ + 4); }
  uint32_t size() const { return rex::Load32(base_, address_ + 8); }
  uint32_t root() const { return rex::Load32(base_, head() + kParent); }
  uint32_t Begin() const { return rex::Load32(base_, head() + kLeft); }  // the smallest node, or the head when empty
  uint32_t End() const { return head(); }
  // In-order successor and predecessor; the end's successor is the end. The walk re-reads the
  // links each step, so nodes inserted behind or ahead of the current one are seen in order.
  uint32_t Next(uint32_t node) const;
  uint32_t Prev(uint32_t node) const;
  uint32_t Key(uint32_t node) const;
  uint32_t KeyAddress(uint32_t node) const { return node + kKey; }
  uint32_t Payload(uint32_t node) const { return node + payload_offset(); }
  // The node of the key, or the head.
  uint32_t Find(uint32_t key) const;
  // Inserts a zero payload under the key unless the key is present; returns the node and whether
  // it was inserted.
  std::pair<uint32_t, bool> InsertUnique(uint32_t key);
  // The same for keys of key_size() bytes, given as the bytes guest memory holds.
  uint32_t FindKey(const uint8_t* key) const;
  std::pair<uint32_t, bool> InsertUniqueKey(const uint8_t* key);
  // Removes a node (not the head); returns its successor.
  uint32_t Erase(uint32_t node, const NodeFn& destroy = nullptr);
  // Removes the key when present; returns the number removed (0 or 1).
  uint32_t EraseKey(uint32_t key, const NodeFn& destroy = nullptr);
  // A constructed copy of the map at `source` with the same tree shape and colours (this map must
  // not be constructed yet); payloads copied by `copy` or as raw bytes.
  void CopyConstructFrom(uint32_t source, const CopyFn& copy = nullptr);

 private:
  bool Less(const uint8_t* a, const uint8_t* b) const { return less_(a, b); }
  const uint8_t* KeyBytes(uint32_t node) const { return base_ + node + kKey; }
  uint32_t L(uint32_t n) const;
  uint32_t P(uint32_t n) const;
  uint32_t R(uint32_t n) const;
  void SetL(uint32_t n, uint32_t v) const;
  void SetP(uint32_t n, uint32_t v) const;
  void SetR(uint32_t n, uint32_t v) const;
  uint8_t Colour(uint32_t n) const;
  void SetColour(uint32_t n, uint8_t c) const;
  bool IsNil(uint32_t n) const;
  uint32_t Min(uint32_t n) const;
  uint32_t Max(uint32_t n) const;
  void RotateLeft(uint32_t n) const;
  void RotateRight(uint32_t n) const;
  uint32_t NewNode(uint32_t parent, const uint8_t* key);
  uint32_t InsertAt(bool add_left, uint32_t where, const uint8_t* key);
  void EraseSubtree(uint32_t node, const NodeFn& destroy);
  uint32_t CopySubtree(uint32_t source_node, uint32_t source_head, uint32_t parent, const CopyFn& copy);

  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t address_;
  uint32_t node_size_;
  uint32_t key_size_;
  KeyLess less_;
};

// ---------------------------------------------------------------------------------------------
// Doubly linked circular lists in guest memory: every node, the head included, keeps a next and a
// previous word. The library's list keeps them first in the node; records that sit on several lists
// at once keep each list's pair at its own offsets.
struct ListLinks {
  uint32_t next = 0;
  uint32_t prev = 4;
};

// Links `node` in before `position`.
inline void ListLinkBefore(uint8_t* base, uint32_t position, uint32_t node, ListLinks links = {}) {
  const uint32_t before = rex::Load32(base, position + links.prev);
  rex::Store32(base, node + links.next, position);
  rex::Store32(base, node + links.prev, before);
  rex::Store32(base, before + links.next, node);
  rex::Store32(base, position + links.prev, node);
}

// Takes `node` out of its list; the node's own links keep their values.
inline void ListUnlink(uint8_t* base, uint32_t node, ListLinks links = {}) {
  const uint32_t after = rex::Load32(base, node + links.next), before = rex::Load32(base, node + links.prev);
  rex::Store32(base, before + links.next, after);
  rex::Store32(base, after + links.prev, before);
}

// List: +0 the head node, +4 the count. A node: +0 next, +4 previous, +8 payload; the head node is
// linked to itself when the list is empty (a 24-byte head for a 16-byte payload).
class GuestList {
 public:
  using NodeFn = std::function<void(uint32_t node)>;
  static constexpr uint32_t kNext = 0, kPrev = 4, kPayload = 8;

  GuestList(PPCContext& ctx, uint8_t* base, uint32_t address, uint32_t node_size);
  void Construct();
  void Release(const NodeFn& destroy = nullptr);
  void Clear(const NodeFn& destroy = nullptr);
  uint32_t head() const;
  uint32_t size() const;
  uint32_t Begin() const;
  uint32_t End() const { return head(); }
  uint32_t Next(uint32_t node) const;
  uint32_t Prev(uint32_t node) const;
  // Inserts a node with a zero payload before `position`; returns it.
  uint32_t InsertBefore(uint32_t position);
  uint32_t PushBack() { return InsertBefore(head()); }
  uint32_t PushFront() { return InsertBefore(Begin()); }
  // Removes a node (not the head); returns its successor.
  uint32_t Erase(uint32_t node, const NodeFn& destroy = nullptr);

 private:
  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t address_;
  uint32_t node_size_;
};

// ---------------------------------------------------------------------------------------------
// Double-ended queue: +0 an 8-byte control block {the deque's address, 0}, +4 the block map,
// +8 the map size, +12 the offset of the first element, +16 the count. Blocks hold 16 bytes of
// elements (one element when larger than 8 bytes); the map wraps around.
class GuestDeque {
 public:
  static constexpr uint32_t kSize = 20;

  GuestDeque(PPCContext& ctx, uint8_t* base, uint32_t address, uint32_t element_size);
  uint32_t elements_per_block() const { return per_block_; }
  uint32_t max_size() const { return 0xFFFFFFFFu / element_size_; }

  void Construct();
  // Frees every block, the map and the control block; the words become 0.
  void Release();
  // Frees every block and the map, keeping the control block.
  void Clear();
  uint32_t size() const;
  uint32_t At(uint32_t index) const;
  uint32_t PushBack(const void* bytes = nullptr);
  uint32_t PushFront(const void* bytes = nullptr);
  void PopBack();
  void PopFront();

 private:
  uint32_t map() const;
  uint32_t map_size() const;
  uint32_t offset() const;
  void GrowMap(uint32_t count);
  uint32_t BlockFor(uint32_t block_index);
  void Store(uint32_t element, const void* bytes) const;

  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t address_;
  uint32_t element_size_;
  uint32_t per_block_;
};

}  // namespace guest
