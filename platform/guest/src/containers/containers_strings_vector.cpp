// The guest standard library's strings and vectors.
#include "guest/containers.h"

#include "guest/allocation.h"
#include "guest/exceptions.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"

namespace guest {

using rex::Load32;
using rex::Load8;
using rex::Store32;
using rex::Store8;

// ---- strings ----

template <typename Unit>
Unit BasicGuestString<Unit>::LoadUnit(uint32_t a) const {
  // Units wider than a byte go through the 16-bit access, which keeps the guest's byte order.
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

// The first 16 bytes hold either the text itself or, in their first word, a pointer to a heap
// block. The size follows at 16 and the capacity at 20, both counted in units without the
// terminator.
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
template <typename Unit>
uint32_t BasicGuestString<Unit>::data() const {
  // The capacity alone tells which form is in use, so it must change together with the first word.
  return capacity() > kInlineCapacity ? Load32(base_, address_) : address_;
}

template <typename Unit>
void BasicGuestString<Unit>::Release() {
  // The block is freed while the capacity still marks the first word as a pointer. The writes
  // below then leave a valid empty inline string.
  if (capacity() > kInlineCapacity) GuestDelete(ctx_, base_, Load32(base_, address_));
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
// field is left to the caller, and a string is not shrunk here.
template <typename Unit>
void BasicGuestString<Unit>::Grow(uint32_t needed, uint32_t keep) {
  const uint32_t old_cap = capacity();
  if (needed <= old_cap) return;
  if (needed > kMaxSize) ThrowLengthError(ctx_, base_);
  // The guest library rounds up to the inline mask, or grows by half when that is larger.
  uint32_t new_cap = needed | kInlineCapacity;
  if (new_cap > kMaxSize) {
    new_cap = needed;
  } else if (new_cap / 3 < old_cap / 2 && old_cap <= kMaxSize - old_cap / 2) {
    new_cap = old_cap + old_cap / 2;
  }
  const uint32_t block = GuestNew(ctx_, base_, (new_cap + 1) * sizeof(Unit));
  // An inline string's text lies where the block pointer will be written, so it is copied out
  // before address_ is overwritten.
  const uint32_t old_data = data();
  for (uint32_t i = 0; i < keep; ++i) StoreUnit(block + i * sizeof(Unit), LoadUnit(old_data + i * sizeof(Unit)));
  StoreUnit(block + keep * sizeof(Unit), 0);
  if (old_cap > kInlineCapacity) GuestDelete(ctx_, base_, old_data);
  Store32(base_, address_, block);
  Store32(base_, address_ + 20, new_cap);
}

template <typename Unit>
void BasicGuestString<Unit>::Reserve(uint32_t n) { Grow(n, size()); }

template <typename Unit>
void BasicGuestString<Unit>::Assign(HostView text) {
  const HostString copy(text);  // the text may live in this string's own buffer
  // The length is checked at its full host width before it is narrowed to 32 bits.
  if (copy.size() > kMaxSize) ThrowLengthError(ctx_, base_);
  const uint32_t n = uint32_t(copy.size());
  // Nothing of the old text is kept, so a reallocation copies no units. A buffer that is already
  // large enough is reused.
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
  // Subtracting from the limit avoids a sum that could wrap.
  if (copy.size() > kMaxSize - old) ThrowLengthError(ctx_, base_);
  const uint32_t n = old + uint32_t(copy.size());
  Grow(n, old);
  const uint32_t d = data();
  for (uint32_t i = 0; i < copy.size(); ++i) StoreUnit(d + (old + i) * sizeof(Unit), copy[i]);
  StoreUnit(d + n * sizeof(Unit), 0);
  Store32(base_, address_ + 16, n);
}

template <typename Unit>
void BasicGuestString<Unit>::CopyConstructFrom(uint32_t source) {
  // The source is read into host memory before this string is constructed. A source whose size
  // exceeds its capacity is copied as empty.
  const HostString text = BasicGuestString(ctx_, base_, source).Get();
  Construct();
  Assign(text);
}

// The template's members are defined here, so these two instantiations are what other source files
// link against.
template class BasicGuestString<char>;
template class BasicGuestString<char16_t>;

// ---- vector ----

void GuestVector::SetWords(uint32_t first, uint32_t last, uint32_t end) const {
  // The three words through one host place, unless they straddle the window at 0xE0000000.
  if (rex::HostContiguous(address_, 12)) [[likely]] {
    uint8_t* p = rex::HostPtr(base_, address_);
    rex::StoreBE32(p, first);
    rex::StoreBE32(p + 4, last);
    rex::StoreBE32(p + 8, end);
    return;
  }
  Store32(base_, address_, first);
  Store32(base_, address_ + 4, last);
  Store32(base_, address_ + 8, end);
}
void GuestVector::Construct() { SetWords(0, 0, 0); }
// The words at 0, 4 and 8 are the first element, the end of the used elements and the end of the
// storage. The byte distance is divided to count elements.
uint32_t GuestVector::capacity() const { return (Load32(base_, address_ + 8) - first()) / element_size_; }

// Moves the first n elements as raw bytes, with no callback, and frees the old block. Element
// addresses taken earlier are invalid afterwards.
void GuestVector::Reallocate(uint32_t new_capacity, uint32_t n) {
  const uint32_t old = first();
  const uint32_t block = GuestNew(ctx_, base_, new_capacity * element_size_);
  if (n) std::memmove(rex::HostPtr(base_, block), rex::HostPtr(base_, old), size_t(n) * element_size_);
  if (old) GuestDelete(ctx_, base_, old);
  SetWords(block, block + n * element_size_, block + new_capacity * element_size_);
}

void GuestVector::Reserve(uint32_t n) {
  if (Exceed(n, 0xFFFFFFFFu)) ThrowLengthError(ctx_, base_);  // n > max_size()
  const uint32_t f = first();
  if (!Exceed(n, Load32(base_, address_ + 8) - f)) return;  // n <= capacity()
  // An empty vector (the usual one to reserve) has nothing to move.
  const uint32_t used = last() - f;
  Reallocate(n, used == 0 ? 0 : used / element_size_);
}

uint32_t GuestVector::PushBack(const void* bytes) {
  const uint32_t n = size();
  if (n == capacity()) {
    if (n >= max_size()) ThrowLengthError(ctx_, base_);
    // Grow by half, or to what is needed when that is more.
    const uint32_t cap = capacity();
    // Capacity 10 grows to 15. Capacity 1 gives 1 + 0, which the next line raises to 2, and
    // capacity 0 likewise becomes 1. Where adding half would pass max_size(), only the one element
    // needed is added.
    uint32_t new_cap = max_size() - cap / 2 < cap ? 0 : cap + cap / 2;
    if (new_cap < n + 1) new_cap = n + 1;
    Reallocate(new_cap);
  }
  // Read after the reallocation, which may have moved the storage.
  const uint32_t element = last();
  if (bytes) {
    rex::CopyToGuest(base_, element, bytes, element_size_);
  } else {
    rex::FillGuest(base_, element, 0, element_size_);
  }
  // The element is counted only once its bytes are written.
  Store32(base_, address_ + 4, element + element_size_);
  return element;
}

void GuestVector::PopBack(const ElementFn& destroy) {
  if (size() == 0) return;
  const uint32_t element = last() - element_size_;
  // The callback sees the element still inside the vector; last moves back afterwards.
  if (destroy) destroy(element);
  Store32(base_, address_ + 4, element);
}

void GuestVector::Erase(uint32_t index, const ElementFn& destroy) {
  const uint32_t n = size();
  if (index >= n) ThrowOutOfRange(ctx_, base_);
  const uint32_t element = At(index);
  if (destroy) destroy(element);
  // The ranges overlap, so memmove is required. Erasing index 1 of 4 moves two elements down by
  // one; the vacated last slot gets no destroy call, because its bytes now live one place lower.
  std::memmove(rex::HostPtr(base_, element), rex::HostPtr(base_, element + element_size_),
               size_t(n - index - 1) * element_size_);
  Store32(base_, address_ + 4, last() - element_size_);
}

// Shrinking destroys from the back and keeps the storage. Growing reserves n, without the extra
// half that PushBack adds, and zeroes the new elements.
void GuestVector::Resize(uint32_t n, const ElementFn& destroy) {
  while (size() > n) PopBack(destroy);
  if (n > size()) {
    Reserve(n);
    // Computed after Reserve, which may have changed first().
    const uint32_t end = first() + n * element_size_;
    rex::FillGuest(base_, last(), 0, end - last());
    Store32(base_, address_ + 4, end);
  }
}

// Destroys from front to back and keeps the storage for reuse.
void GuestVector::Clear(const ElementFn& destroy) {
  if (destroy) {
    for (uint32_t e = first(); e != last(); e += element_size_) destroy(e);
  }
  Store32(base_, address_ + 4, first());
}

// Leaves all three words 0, so releasing again frees nothing.
void GuestVector::Release(const ElementFn& destroy) {
  Clear(destroy);
  if (const uint32_t f = first()) GuestDelete(ctx_, base_, f);
  SetWords(0, 0, 0);
}
void GuestVector::Release() {
  const uint32_t f = first();
  Store32(base_, address_ + 4, f);  // cleared
  if (f) GuestDelete(ctx_, base_, f);
  SetWords(0, 0, 0);
}

// The source must be another vector, because Construct zeroes this one before the source's size is
// read. The copy's capacity is exactly the source's size, and an empty source allocates nothing.
void GuestVector::CopyConstructFrom(uint32_t source) {
  GuestVector src(ctx_, base_, source, element_size_);
  Construct();
  const uint32_t n = src.size();
  if (n == 0) return;
  Reallocate(n, 0);
  // Plain elements: the source's storage is one block, copied whole as it lies.
  const uint32_t d = last();
  std::memcpy(rex::HostPtr(base_, d), rex::HostPtr(base_, src.At(0)), size_t(n) * element_size_);
  Store32(base_, address_ + 4, d + n * element_size_);
}

// Without a callback the elements are copied as plain bytes by the overload above.
void GuestVector::CopyConstructFrom(uint32_t source, const CopyFn& copy) {
  if (!copy) return CopyConstructFrom(source);
  GuestVector src(ctx_, base_, source, element_size_);
  Construct();
  const uint32_t n = src.size();
  if (n == 0) return;
  Reallocate(n, 0);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t d = last();
    copy(d, src.At(i));
    // last advances after each copy, so the vector counts only the elements already built.
    Store32(base_, address_ + 4, d + element_size_);
  }
}
}  // namespace guest
