#pragma once
// The mirrored ring's acquire, submit and give back on its guest record, and the buffer calls' direct
// way to them. Header-only, so that the modules that stream samples through rings (the voice's
// decoders, its source node) run a buffer call on an unlocked ring of the library's in place, without
// the dispatch, and without depending on the base services' objects: the base services publish their
// buffer calls and ring operations here at start-up, and a caller runs a body directly only while
// every one of them still stands at its address (no hook or fake there) and the ring's table names
// the ring's own operations. Anything else goes through the address as before.
//
// The ring's amounts are read without its lock, so they are accessed atomically: a release store
// after the bytes it counts, an acquire load before they are read.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <iterator>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/layouts.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace game::audio_b_base::ring_direct {

// The lock calls, out of line: most objects have no lock, and their operations stay small.
[[gnu::noinline]] inline void LockCall(PPCContext& ctx, uint8_t* base, uint32_t address, uint32_t lock) {
  rex::CallGuest(ctx, base, address, {lock});
}
inline void LockEnter(PPCContext& ctx, uint8_t* base, uint32_t lock) {
  if (lock != 0) [[unlikely]] LockCall(ctx, base, addr::kSndBLockEnter, lock);
}
inline void LockLeave(PPCContext& ctx, uint8_t* base, uint32_t lock) {
  if (lock != 0) [[unlikely]] LockCall(ctx, base, addr::kSndBLockLeave, lock);
}

// The guest's memmove of the mirror copies, out of line: most submits make none.
[[gnu::noinline]] inline void MirrorCopy(PPCContext& ctx, uint8_t* base, uint32_t to, uint32_t from, uint32_t n) {
  rex::CallGuest(ctx, base, guest::kMemmove, {to, from, n});
}

// The ring's state and its side-dependent fields, through one host pointer to the record (no heap
// spans the start of the high window, so no record does).
struct Ring {
  PPCContext& ctx;
  uint8_t* base;
  uint32_t at;
  uint8_t* p;
  // Set by a caller that has just found the lock word 0 and runs no guest code until the operation:
  // the operation then reads no lock word. A mirror copy (guest code) clears it.
  bool unlocked = false;
  Ring(PPCContext& c, uint8_t* b, uint32_t a) : ctx(c), base(b), at(a), p(rex::HostPtr(b, a)) {}
  uint32_t Get(uint32_t field) const { return rex::LoadBE32(p + field); }
  void Set(uint32_t field, uint32_t v) { rex::StoreBE32(p + field, v); }
  uint32_t lock() const { return Get(ring::kLock); }
  uint32_t area() const { return Get(ring::kArea); }
  uint32_t size() const { return Get(ring::kRing); }
  uint32_t mirror() const { return Get(ring::kMirror); }
  // An amount word through the record's host pointer (as rex::AtomicWord32 accesses it).
  struct AmountWord {
    std::atomic_ref<uint32_t> word;
    uint32_t Load() const { return rex::ByteSwap32(word.load(std::memory_order_acquire)); }
    void Store(uint32_t v) { word.store(rex::ByteSwap32(v), std::memory_order_release); }
  };
  AmountWord Amount(uint32_t side) const {
    return {std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(p + (side == 1 ? ring::kData : ring::kFree)))};
  }
  static uint32_t PositionField(uint32_t side) { return side == 1 ? ring::kReadPos : ring::kWritePos; }
  static uint32_t AcquiredField(uint32_t side) { return side == 1 ? ring::kAcquiredRead : ring::kAcquiredWrite; }
  void Add(uint32_t field, uint32_t n) { Set(field, Get(field) + n); }
  // A position within two ring lengths (every one a region of this ring gives) wraps by one
  // subtraction; only others pay for the division.
  uint32_t Wrap(uint64_t position) const {
    const uint32_t n = size();
    if (position < n) return uint32_t(position);
    if (n != 0 && position - n < n) return uint32_t(position - n);
    return n != 0 ? uint32_t(position % n) : 0;
  }

  // The operations on side 0 or 1, each under the ring's lock when it has one; regions as values.
  // Inlined where they are used, so that the record's host pointer stays in a register across the
  // stores to the record.
  [[gnu::always_inline]] inline void Acquire(uint32_t side, uint32_t wanted, uint32_t out) {
    Acquire(side, wanted, rex::HostPtr(base, out));
  }
  // The same with the region's host address.
  [[gnu::always_inline]] inline void Acquire(uint32_t side, uint32_t wanted, uint8_t* region_at);
  [[gnu::always_inline]] inline void Submit(uint32_t side, uint32_t start, uint32_t length);
  [[gnu::always_inline]] inline void GiveBack(uint32_t side, uint32_t start, uint32_t length);
  // The buffer's commit: the first `count` bytes of the region (start, length) submitted to side
  // `to`, the rest given back to side `from`.
  [[gnu::always_inline]] inline void Commit(uint32_t to, uint32_t from, uint32_t start, uint32_t length,
                                            uint32_t count);
};
struct Held {
  Ring& ring;
  explicit Held(Ring& r) : ring(r) {
    if (!r.unlocked) LockEnter(r.ctx, r.base, r.lock());
  }
  ~Held() {
    if (!ring.unlocked) LockLeave(ring.ctx, ring.base, ring.lock());
  }
};

inline void Ring::Acquire(uint32_t side, uint32_t wanted, uint8_t* region_at) {
  Held held(*this);
  const uint32_t position = Get(PositionField(side));
  auto amount = Amount(side);
  const uint32_t room = size() + mirror() - position;
  const uint32_t n = std::min({amount.Load(), room, wanted});
  rex::StoreBE32(region_at + region::kStart, area() + position);
  rex::StoreBE32(region_at + region::kLength, n);
  Set(PositionField(side), Wrap(uint64_t(position) + n));
  amount.Store(amount.Load() - n);
  Add(AcquiredField(side), n);
}

inline void Ring::Submit(uint32_t side, uint32_t start, uint32_t length) {
  if (side == 1) {
    const uint32_t area = this->area(), size = this->size(), mirror = this->mirror();
    const uint64_t o = uint64_t(start - area);
    // Only a region inside the ring's byte area is mirrored.
    if (start >= area && o + length <= uint64_t(size) + mirror) {
      if (o < mirror) {
        MirrorCopy(ctx, base, area + size + uint32_t(o), start, uint32_t(std::min<uint64_t>(length, mirror - o)));
        unlocked = false;
      }
      if (o + length > size) {
        const uint32_t n = uint32_t(std::min<uint64_t>(o + length - size, length));
        MirrorCopy(ctx, base, area, start + length - n, n);
        unlocked = false;
      }
    }
  }
  Held held(*this);
  auto amount = Amount(side);
  amount.Store(amount.Load() + length);
  Add(side == 1 ? ring::kWritten : ring::kFreed, length);
}

inline void Ring::GiveBack(uint32_t side, uint32_t start, uint32_t length) {
  Held held(*this);
  const uint32_t position = Get(PositionField(side));
  const uint32_t offset = Wrap(start - area());
  if (Wrap(uint32_t(position - length + size())) != offset) return;
  Set(PositionField(side), offset);
  auto amount = Amount(side);
  amount.Store(amount.Load() + length);
  Add(AcquiredField(side), 0u - length);
}

inline void Ring::Commit(uint32_t to, uint32_t from, uint32_t start, uint32_t length, uint32_t count) {
  const uint32_t n = std::min(count, length);
  if (start != 0 && n != 0) Submit(to, start, n);
  if (length != n && start + n != 0) GiveBack(from, start + n, length - n);
}

// The ring operation a ring table names at a slot.
constexpr uint32_t RingOperation(uint32_t slot) {
  return slot == region::kSlotAcquire    ? addr::kSndBRingAcquire
         : slot == region::kSlotSubmit   ? addr::kSndBRingSubmit
         : slot == region::kSlotGiveBack ? addr::kSndBRingGiveBack
                                         : addr::kSndBRingAmount;
}

// True when the ring record at `p` is unlocked and its table (one of the ring tables) names the
// ring's operation at each of `kSlots`.
template <uint32_t... kSlots>
[[gnu::always_inline]] inline bool RingTableNames(const uint8_t* base, const uint8_t* p) {
  const uint32_t table = rex::LoadBE32(p + ring::kTable);
  if (table != addr::kOwnedRingTable && table != addr::kRingTable) return false;
  // Either one, translated as a constant.
  const uint8_t* slots =
      table == addr::kOwnedRingTable ? rex::HostPtr(base, addr::kOwnedRingTable) : rex::HostPtr(base, addr::kRingTable);
  return ((rex::LoadBE32(slots + 4 * kSlots) == RingOperation(kSlots)) && ...) && rex::LoadBE32(p + ring::kLock) == 0;
}

// ---- the buffer calls, run in place ----

// Stands for a function not published yet; never entered in a dispatcher, so a list holding it
// never stands.
inline void Unpublished(PPCContext&, uint8_t*) {}

// The base services' buffer calls and ring operations, each entered at start-up by the base services
// (Publish); Unpublished until then, and for good in a program without them.
inline constinit rex::OwnFunction g_functions[] = {
    {addr::kSndBBufferAcquireRead, &Unpublished}, {addr::kSndBBufferAcquireWrite, &Unpublished},
    {addr::kSndBBufferCommitRead, &Unpublished},  {addr::kSndBBufferCommitWrite, &Unpublished},
    {addr::kSndBBufferDataAmount, &Unpublished},  {addr::kSndBIfaceCall5, &Unpublished},
    {addr::kSndBRingAcquire, &Unpublished},       {addr::kSndBRingSubmit, &Unpublished},
    {addr::kSndBRingGiveBack, &Unpublished},      {addr::kSndBRingAmount, &Unpublished}};

// Enters the function at one of the listed addresses (static initialisation only).
inline bool Publish(uint32_t address, rex::runtime::GuestFunction function) {
  for (rex::OwnFunction& f : g_functions) {
    if (f.address == address) f.function = function;
  }
  return true;
}

// True while every listed function is published and stands at its address.
[[gnu::always_inline]] inline bool BufferCallsStand() { return rex::OwnFunctionsStand<g_functions>(); }

// Each call leaves the registers a call through the address leaves: r3 the buffer (the amounts: the
// amount), the arguments in r4 onwards.
[[gnu::always_inline]] inline void Acquire(PPCContext& ctx, uint8_t* base, uint32_t address, uint32_t side,
                                           uint32_t buffer, uint32_t out) {
  rex::detail::SetArgumentRegisters(ctx, 3, {buffer, out});
  if (BufferCallsStand()) [[likely]] {
    Ring ring(ctx, base, buffer);
    if (RingTableNames<region::kSlotAcquire>(base, ring.p)) [[likely]] {
      ring.unlocked = true;
      ring.Acquire(side, region::kAll, out);
      ctx.r3 = buffer;
      return;
    }
  }
  rex::runtime::CurrentDispatcher()->Call(ctx, address, base);
}
[[gnu::always_inline]] inline void Commit(PPCContext& ctx, uint8_t* base, uint32_t address, uint32_t to,
                                          uint32_t from, uint32_t buffer, uint32_t region_at, uint32_t count) {
  rex::detail::SetArgumentRegisters(ctx, 3, {buffer, region_at, count});
  if (BufferCallsStand()) [[likely]] {
    Ring ring(ctx, base, buffer);
    if (RingTableNames<region::kSlotSubmit, region::kSlotGiveBack>(base, ring.p)) [[likely]] {
      ring.unlocked = true;
      const uint8_t* at = rex::HostPtr(base, region_at);
      ring.Commit(to, from, rex::LoadBE32(at + region::kStart), rex::LoadBE32(at + region::kLength), count);
      ctx.r3 = buffer;
      return;
    }
  }
  rex::runtime::CurrentDispatcher()->Call(ctx, address, base);
}
// Answers the amount of `side` (the available amount's side argument goes in r4 when `address` takes
// one).
[[gnu::always_inline]] inline uint32_t Amount(PPCContext& ctx, uint8_t* base, uint32_t address, uint32_t side,
                                              uint32_t buffer) {
  ctx.r3 = buffer;
  if (address == addr::kSndBIfaceCall5) ctx.r4 = side;
  if (BufferCallsStand()) [[likely]] {
    const Ring ring(ctx, base, buffer);
    if (RingTableNames<region::kSlotAmount>(base, ring.p)) [[likely]] {
      ctx.r3 = side <= 1 ? ring.Amount(side).Load() : 0;
      return uint32_t(ctx.r3);
    }
  }
  rex::runtime::CurrentDispatcher()->Call(ctx, address, base);
  return uint32_t(ctx.r3);
}

// The stream calls of the voice's decoders and source node.
inline void LockForRead(PPCContext& ctx, uint8_t* base, uint32_t stream, uint32_t out) {
  Acquire(ctx, base, addr::kSndBStreamLockForRead, 1, stream, out);
}
inline void LockForWrite(PPCContext& ctx, uint8_t* base, uint32_t stream, uint32_t out) {
  Acquire(ctx, base, addr::kSndBStreamLockForWrite, 0, stream, out);
}
// The first n bytes are consumed (become writable again), the rest goes back to the reading side.
inline void CommitRead(PPCContext& ctx, uint8_t* base, uint32_t stream, uint32_t region_at, uint32_t n) {
  Commit(ctx, base, addr::kSndBStreamCommitRead, 0, 1, stream, region_at, n);
}
// The first n bytes become readable, the rest stays writable.
inline void CommitWrite(PPCContext& ctx, uint8_t* base, uint32_t stream, uint32_t region_at, uint32_t n) {
  Commit(ctx, base, addr::kSndBStreamCommitWrite, 1, 0, stream, region_at, n);
}
inline uint32_t Readable(PPCContext& ctx, uint8_t* base, uint32_t stream) {
  return Amount(ctx, base, addr::kSndBStreamReadable, 1, stream);
}
inline uint32_t Available(PPCContext& ctx, uint8_t* base, uint32_t stream, uint32_t side) {
  return Amount(ctx, base, addr::kSndBStreamAvailable, side, stream);
}

// One stream's locks and commits over a stretch of host work: the ring is looked at once for all of
// them (the buffer calls stand, as the caller found, the ring unlocked and its table naming its
// acquire, submit and give back), and each then runs in place, leaving the registers its call through
// the address leaves; a stream that did not pass makes each call with its own look (through the
// address when that fails). The look holds only while no guest code runs: a caller with several
// streams uses them together only when all passed, and makes its calls after a commit that made a
// mirror copy (`RanGuestCode`) with their own looks.
class Stream {
 public:
  Stream(PPCContext& ctx, uint8_t* base, uint32_t buffer, bool calls_stand)
      : ring_(ctx, base, buffer),
        in_place_(calls_stand &&
                  RingTableNames<region::kSlotAcquire, region::kSlotSubmit, region::kSlotGiveBack>(base, ring_.p)) {}
  bool InPlace() const { return in_place_; }
  bool RanGuestCode() const { return ran_guest_code_; }

  // Each with the region's guest address and its host address.
  [[gnu::always_inline]] inline void LockForRead(uint32_t out, uint8_t* out_at) {
    Lock(addr::kSndBStreamLockForRead, 1, out, out_at);
  }
  [[gnu::always_inline]] inline void LockForWrite(uint32_t out, uint8_t* out_at) {
    Lock(addr::kSndBStreamLockForWrite, 0, out, out_at);
  }
  // The first n bytes are consumed (become writable again), the rest goes back to the reading side.
  [[gnu::always_inline]] inline void CommitRead(uint32_t region, const uint8_t* region_at, uint32_t n) {
    Commit(addr::kSndBStreamCommitRead, 0, 1, region, region_at, n);
  }
  // The first n bytes become readable, the rest stays writable.
  [[gnu::always_inline]] inline void CommitWrite(uint32_t region, const uint8_t* region_at, uint32_t n) {
    Commit(addr::kSndBStreamCommitWrite, 1, 0, region, region_at, n);
  }

 private:
  // A call with its own look, out of line (off the path of a stream that passed the look).
  [[gnu::noinline]] static void LockWithItsLook(PPCContext& ctx, uint8_t* base, uint32_t address, uint32_t side,
                                                uint32_t buffer, uint32_t out) {
    Acquire(ctx, base, address, side, buffer, out);
  }
  [[gnu::noinline]] static void CommitWithItsLook(PPCContext& ctx, uint8_t* base, uint32_t address, uint32_t to,
                                                  uint32_t from, uint32_t buffer, uint32_t region, uint32_t count) {
    ring_direct::Commit(ctx, base, address, to, from, buffer, region, count);
  }
  [[gnu::always_inline]] inline void Lock(uint32_t address, uint32_t side, uint32_t out, uint8_t* out_at) {
    if (!in_place_) [[unlikely]] return LockWithItsLook(ring_.ctx, ring_.base, address, side, ring_.at, out);
    rex::detail::SetArgumentRegisters(ring_.ctx, 3, {ring_.at, out});
    ring_.unlocked = true;
    ring_.Acquire(side, region::kAll, out_at);
    ring_.ctx.r3 = ring_.at;
  }
  [[gnu::always_inline]] inline void Commit(uint32_t address, uint32_t to, uint32_t from, uint32_t region,
                                            const uint8_t* region_at, uint32_t count) {
    if (!in_place_) [[unlikely]] {
      return CommitWithItsLook(ring_.ctx, ring_.base, address, to, from, ring_.at, region, count);
    }
    rex::detail::SetArgumentRegisters(ring_.ctx, 3, {ring_.at, region, count});
    ring_.unlocked = true;
    ring_.Commit(to, from, rex::LoadBE32(region_at + region::kStart), rex::LoadBE32(region_at + region::kLength),
                 count);
    ran_guest_code_ = ran_guest_code_ || !ring_.unlocked;  // a mirror copy cleared it
    ring_.ctx.r3 = ring_.at;
  }

  Ring ring_;
  bool in_place_;
  bool ran_guest_code_ = false;
};

// A region read and consumed: the lock for read at `out`, then `use(start, length)` with the region,
// answering how many of its bytes to consume, then the commit of those bytes. `use` does host work
// only (it runs no guest code), so one look at the ring serves both calls when they run in place.
template <typename Use>
[[gnu::always_inline]] inline void ReadAndConsume(PPCContext& ctx, uint8_t* base, uint32_t stream, uint32_t out,
                                                  Use use) {
  uint8_t* const out_at = rex::HostPtr(base, out);
  rex::detail::SetArgumentRegisters(ctx, 3, {stream, out});
  if (BufferCallsStand()) [[likely]] {
    Ring ring(ctx, base, stream);
    if (RingTableNames<region::kSlotAcquire, region::kSlotSubmit, region::kSlotGiveBack>(base, ring.p)) [[likely]] {
      ring.unlocked = true;
      ring.Acquire(1, region::kAll, out_at);
      const uint32_t start = rex::LoadBE32(out_at + region::kStart), length = rex::LoadBE32(out_at + region::kLength);
      const uint32_t n = use(start, length);
      ring.Commit(0, 1, start, length, n);
      rex::detail::SetArgumentRegisters(ctx, 3, {stream, out, n});
      return;
    }
  }
  rex::runtime::CurrentDispatcher()->Call(ctx, addr::kSndBStreamLockForRead, base);
  const uint32_t n = use(rex::LoadBE32(out_at + region::kStart), rex::LoadBE32(out_at + region::kLength));
  CommitRead(ctx, base, stream, out, n);
}

}  // namespace game::audio_b_base::ring_direct
