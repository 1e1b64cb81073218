// The guest standard library's list and double-ended queue.
#include "guest/containers.h"

#include "guest/allocation.h"
#include "guest/exceptions.h"
#include "rex/guest_access.h"

namespace guest {

using rex::Load32;
using rex::Load8;
using rex::Store32;
using rex::Store8;

// ---- list ----

GuestList::GuestList(PPCContext& ctx, uint8_t* base, uint32_t address, uint32_t node_size)
    : ctx_(ctx), base_(base), address_(address), node_size_(node_size < 8 ? 8 : node_size) {}

uint32_t GuestList::head() const { return Load32(base_, address_); }
uint32_t GuestList::size() const { return Load32(base_, address_ + 4); }
// The head is a sentinel that holds no element, so an empty list begins at the head itself.
uint32_t GuestList::Begin() const { return Next(head()); }
uint32_t GuestList::Next(uint32_t node) const { return Load32(base_, node + kNext); }
uint32_t GuestList::Prev(uint32_t node) const { return Load32(base_, node + kPrev); }

// The head is a full-sized zeroed node linked to itself both ways, so linking and unlinking need
// no test for a missing neighbour.
void GuestList::Construct() {
  const uint32_t h = GuestNew(ctx_, base_, node_size_);
  rex::FillGuest(base_, h, 0, node_size_);
  Store32(base_, h + kNext, h);
  Store32(base_, h + kPrev, h);
  Store32(base_, address_, h);
  Store32(base_, address_ + 4, 0);
}

// Passing the head appends, because the head follows the last node in the ring. The new node's
// payload is left zeroed for the caller to fill.
uint32_t GuestList::InsertBefore(uint32_t position) {
  if (size() >= 0xFFFFFFFFu / node_size_) ThrowLengthError(ctx_, base_);
  const uint32_t n = GuestNew(ctx_, base_, node_size_);
  rex::FillGuest(base_, n, 0, node_size_);
  ListLinkBefore(base_, position, n);
  Store32(base_, address_ + 4, size() + 1);
  return n;
}

// The next node is read first, because the erased node is gone afterwards. Erasing the head, which
// is the end position, changes nothing. The callback runs once the node is out of the ring but
// while size() still counts it.
uint32_t GuestList::Erase(uint32_t node, const NodeFn& destroy) {
  if (node == head()) return node;
  const uint32_t next = Next(node);
  ListUnlink(base_, node);
  if (destroy) destroy(node);
  GuestDelete(ctx_, base_, node);
  Store32(base_, address_ + 4, size() - 1);
  return next;
}

void GuestList::Clear(const NodeFn& destroy) {
  const uint32_t h = head();
  if (!h) return;
  // The ring's links are stale until the loop is done, so destroy must not walk the list.
  for (uint32_t n = Next(h); n != h;) {
    const uint32_t next = Next(n);
    if (destroy) destroy(n);
    GuestDelete(ctx_, base_, n);
    n = next;
  }
  Store32(base_, h + kNext, h);
  Store32(base_, h + kPrev, h);
  Store32(base_, address_ + 4, 0);
}

// Storing 0 as the head makes a second Release return at once.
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
// Elements of 1, 2, 4 or 8 bytes fill 16-byte blocks. A 3-byte element also gets 4 per block (12
// bytes), and one over 8 bytes has a block to itself.
uint32_t ElementsPerBlock(uint32_t e) { return e <= 1 ? 16 : e <= 2 ? 8 : e <= 4 ? 4 : e <= 8 ? 2 : 1; }
}  // namespace

GuestDeque::GuestDeque(PPCContext& ctx, uint8_t* base, uint32_t address, uint32_t element_size)
    : ctx_(ctx), base_(base), address_(address), element_size_(element_size ? element_size : 1),
      per_block_(ElementsPerBlock(element_size_)) {}

uint32_t GuestDeque::map() const { return Load32(base_, address_ + 4); }
uint32_t GuestDeque::map_size() const { return Load32(base_, address_ + 8); }
uint32_t GuestDeque::offset() const { return Load32(base_, address_ + 12); }
uint32_t GuestDeque::size() const { return Load32(base_, address_ + 16); }

void GuestDeque::Construct() {
  rex::FillGuest(base_, address_, 0, kSize);
  // The control block's first word points back at the deque. The map and the element blocks wait
  // for the first push.
  const uint32_t control = GuestNew(ctx_, base_, 8);
  Store32(base_, control, address_);
  Store32(base_, control + 4, 0);
  Store32(base_, address_, control);
}

// The map is a ring of block pointers. With 4 elements per block, 8 blocks and offset 30, index 3
// gives off 33 and block 8, which wraps to block 0, element 1. One subtraction is enough only
// while index is below size(), which is not checked here.
uint32_t GuestDeque::At(uint32_t index) const {
  const uint32_t off = offset() + index;
  uint32_t block = off / per_block_;
  if (map_size() <= block) block -= map_size();
  return Load32(base_, map() + 4 * block) + (off % per_block_) * element_size_;
}

void GuestDeque::GrowMap(uint32_t count) {
  const uint32_t old_size = map_size();
  if (max_size() / per_block_ - old_size < count) ThrowLengthError(ctx_, base_);
  // The map grows by half, but by at least 8 blocks: 0 becomes 8, 8 becomes 16, 32 becomes 48.
  uint32_t inc = old_size / 2;
  if (inc < kMinMapSize) inc = kMinMapSize;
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
  // The wrapped blocks fit in the new slots. With 8 blocks growing by 8 and block_off 3, blocks 0
  // to 2 move to slots 8 to 10, and slots 11 to 15 and 0 to 2 are zeroed.
  if (block_off <= count) {
    p = copy(0, block_off, p);
    zero(p, count - block_off);
    zero(new_map, block_off);
  } else {
    // Too many wrapped blocks for the new slots. With 32 growing by 16 and block_off 20, blocks 0
    // to 15 go to slots 32 to 47, 16 to 19 go to 0 to 3, and slots 4 to 19 are zeroed.
    copy(0, count, p);
    p = copy(count, block_off, new_map);
    zero(p, count);
  }
  if (old_map) GuestDelete(ctx_, base_, old_map);
  Store32(base_, address_ + 4, new_map);
  Store32(base_, address_ + 8, old_size + count);
}

// A zero slot means no block yet. Pops leave blocks in place, so a slot may already hold one to
// reuse.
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
  // The map is checked only when the push starts a block. It grows while a block is still spare:
  // with 4 per block, 8 blocks and offset 0, the push at size 28 grows it. Only the map moves, so
  // element addresses stay valid.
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
  // Offset 0 steps back to the ring's last element slot: 8 blocks of 4 give 32, then 31.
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
  // An emptied deque starts again at offset 0, so later pushes reuse the first block.
  if (size() == 0) Store32(base_, address_ + 12, 0);
}

void GuestDeque::PopFront() {
  if (size() == 0) return;
  uint32_t off = offset() + 1;
  // Past the last slot of the map the front wraps to the first block.
  if (map_size() * per_block_ <= off) off = 0;
  Store32(base_, address_ + 12, off);
  Store32(base_, address_ + 16, size() - 1);
  if (size() == 0) Store32(base_, address_ + 12, 0);
}

// Frees the blocks and the map but keeps the control block, so the deque can be pushed to again.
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
