#include "heap_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "rex/sanitizers.h"

// clang's sanitizers link their own operator new into the program, so there the count comes from the
// sanitizer's allocation hook instead.
#if defined(__clang__) && (REX_ASAN || REX_TSAN)
#define HEAP_COUNT_BY_HOOK 1
#include <sanitizer/allocator_interface.h>
#endif

namespace {
std::atomic<uint64_t> g_allocations{0};
}  // namespace

#if defined(HEAP_COUNT_BY_HOOK)
namespace {
void OnAllocation(const volatile void*, size_t) { g_allocations.fetch_add(1, std::memory_order_relaxed); }
void OnFree(const volatile void*) {}
[[maybe_unused]] const int g_hooks = __sanitizer_install_malloc_and_free_hooks(OnAllocation, OnFree);
}  // namespace
#else
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace game::cpu::bench {
uint64_t HeapAllocations() { return g_allocations.load(std::memory_order_relaxed); }
}  // namespace game::cpu::bench
