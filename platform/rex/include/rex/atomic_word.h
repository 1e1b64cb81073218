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
