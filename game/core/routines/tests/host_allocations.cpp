#include "host_allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "rex/sanitizers.h"

// clang's sanitizers link their own operator new into the program, so there the sizes come from the
// sanitizer's allocation hook instead (without the refusal of 1 GiB, which the sanitizer's allocator
// does not know).
#if defined(__clang__) && (REX_ASAN || REX_TSAN)
#define HOST_ALLOCATIONS_BY_HOOK 1
#include <sanitizer/allocator_interface.h>
#endif

namespace {
std::atomic<size_t> g_largest_host_allocation{0};

void NoteAllocation(size_t size) {
  size_t seen = g_largest_host_allocation.load();
  while (size > seen && !g_largest_host_allocation.compare_exchange_weak(seen, size)) {
  }
}
}  // namespace

#if defined(HOST_ALLOCATIONS_BY_HOOK)
namespace {
void OnAllocation(const volatile void*, size_t size) { NoteAllocation(size); }
void OnFree(const volatile void*) {}
[[maybe_unused]] const int g_hooks = __sanitizer_install_malloc_and_free_hooks(OnAllocation, OnFree);
}  // namespace
#else
void* operator new(size_t size) {
  NoteAllocation(size);
  if (size >= (size_t(1) << 30)) throw std::bad_alloc();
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
#endif

namespace game::core::testing {
size_t LargestHostAllocation() { return g_largest_host_allocation.load(); }
void ResetLargestHostAllocation() { g_largest_host_allocation = 0; }
}  // namespace game::core::testing
