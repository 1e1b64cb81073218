/*
 * Replaces the global allocation operators to keep the largest single size requested since the
 * last reset, refused requests included.
 */
#include "host_allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<size_t> g_largest_host_allocation{0};
}  // namespace

void* operator new(size_t size) {
  size_t seen = g_largest_host_allocation.load();
  // A failed exchange reloads seen, so the loop ends once this size is stored or another thread's
  // is at least as large.
  while (size > seen && !g_largest_host_allocation.compare_exchange_weak(seen, size)) {
  }
  if (size >= (size_t(1) << 30)) throw std::bad_alloc();
  // malloc(0) may return null, which would pass for exhaustion, so zero asks for one byte.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (...) {
    return nullptr;
  }
}
// The pair of the allocation above, which takes its memory from malloc.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace game::core::testing {
size_t LargestHostAllocation() { return g_largest_host_allocation.load(); }
void ResetLargestHostAllocation() { g_largest_host_allocation = 0; }
}  // namespace game::core::testing
