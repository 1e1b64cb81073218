#pragma once
// Atomic access to big-endian words in guest memory. Guest records that several threads touch (lock
// owner words, created flags, counters) go through these instead of casting guest addresses.

#include <atomic>
#include <cstdint>

#include "rex/guest_access.h"

namespace rex {

// A 32-bit big-endian guest word, accessed atomically. Values are in host order; the word in guest
// memory stays big-endian. The address must be 4-byte aligned.
class AtomicWord32 {
 public:
  AtomicWord32(uint8_t* base, uint32_t address)
      : ref_(*reinterpret_cast<uint32_t*>(HostPtr(base, address))) {}

  uint32_t Load(std::memory_order order = std::memory_order_seq_cst) const {
    return ByteSwap32(ref_.load(order));
  }
  void Store(uint32_t value, std::memory_order order = std::memory_order_seq_cst) {
    ref_.store(ByteSwap32(value), order);
  }
  uint32_t Exchange(uint32_t value, std::memory_order order = std::memory_order_seq_cst) {
    return ByteSwap32(ref_.exchange(ByteSwap32(value), order));
  }
  // On failure `expected` receives the word's current value.
  bool CompareExchange(uint32_t& expected, uint32_t desired, std::memory_order order = std::memory_order_seq_cst) {
    uint32_t raw = ByteSwap32(expected);
    const bool ok = ref_.compare_exchange_strong(raw, ByteSwap32(desired), order);
    if (!ok) expected = ByteSwap32(raw);
    return ok;
  }
  // Adds in host order (the stored word is big-endian, so this is a compare-exchange loop); returns
  // the value before the addition.
  uint32_t FetchAdd(uint32_t delta, std::memory_order order = std::memory_order_seq_cst) {
    uint32_t raw = ref_.load(std::memory_order_relaxed);
    while (!ref_.compare_exchange_weak(raw, ByteSwap32(ByteSwap32(raw) + delta), order)) {
    }
    return ByteSwap32(raw);
  }

 private:
  std::atomic_ref<uint32_t> ref_;
};

// A 64-bit big-endian guest doubleword that one thread writes while others read it (a running
// count). The guest's doubleword accesses are single-copy atomic only when 8-aligned, and so is this:
// an 8-aligned doubleword is one atomic access; one that is only 4-aligned is two atomic words, high
// word first, as the guest's own access may split it.
class AtomicDoubleword {
 public:
  AtomicDoubleword(uint8_t* base, uint32_t address) : p_(HostPtr(base, address)) {}

  uint64_t Load(std::memory_order order = std::memory_order_relaxed) const {
    if (Aligned()) return ByteSwap64(std::atomic_ref<uint64_t>(*reinterpret_cast<uint64_t*>(p_)).load(order));
    const uint64_t high = ByteSwap32(Half(0).load(order)), low = ByteSwap32(Half(4).load(order));
    return high << 32 | low;
  }
  void Store(uint64_t value, std::memory_order order = std::memory_order_relaxed) {
    if (Aligned()) {
      std::atomic_ref<uint64_t>(*reinterpret_cast<uint64_t*>(p_)).store(ByteSwap64(value), order);
      return;
    }
    Half(0).store(ByteSwap32(uint32_t(value >> 32)), order);
    Half(4).store(ByteSwap32(uint32_t(value)), order);
  }

 private:
  bool Aligned() const { return (reinterpret_cast<uintptr_t>(p_) & 7) == 0; }
  std::atomic_ref<uint32_t> Half(uint32_t at) const { return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(p_ + at)); }
  uint8_t* p_;
};

// A guest byte accessed atomically (flags).
class AtomicByte {
 public:
  AtomicByte(uint8_t* base, uint32_t address) : ref_(*HostPtr(base, address)) {}
  uint8_t Load(std::memory_order order = std::memory_order_seq_cst) const { return ref_.load(order); }
  void Store(uint8_t value, std::memory_order order = std::memory_order_seq_cst) { ref_.store(value, order); }
  uint8_t Exchange(uint8_t value, std::memory_order order = std::memory_order_seq_cst) {
    return ref_.exchange(value, order);
  }

 private:
  std::atomic_ref<uint8_t> ref_;
};

}  // namespace rex
