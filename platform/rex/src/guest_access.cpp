#include "rex/guest_access.h"

#include <sys/mman.h>

#include "rex/kernel.h"
#include "rex/memory.h"
#include "rex/sanitizers.h"
#if REX_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace rex {

namespace {

constexpr uintptr_t kHostPage = 0x1000;
// Shorter ranges are written: below this a system call costs more than the bytes.
constexpr size_t kDroppedFrom = 16 * kHostPage;

// True when the range lies in one heap of the guest's own private memory (not the physical memory
// that the windows share, where dropping a view's pages would not drop its bytes) and every page of
// it is readable and writable.
bool PrivateWritable(const uint8_t* base, uint32_t a, size_t n) {
  system::KernelState* ks = system::kernel_state();
  if (!ks || !ks->memory() || ks->memory()->virtual_membase() != base || uint64_t(a) + n > (uint64_t(1) << 32)) {
    return false;
  }
  memory::BaseHeap* heap = ks->memory()->LookupHeap(a);
  if (!heap || dynamic_cast<memory::PhysicalHeap*>(heap) || !heap->Contains(uint32_t(a + (n - 1)))) return false;
  const uint32_t rw = memory::kProtectRead | memory::kProtectWrite;
  return heap->QueryRangeAccess(a, uint32_t(a + (n - 1))) == rw;
}

}  // namespace

void ClearGuest(uint8_t* base, uint32_t a, size_t n) {
  if (n == 0) return;
  uint8_t* const p = HostPtr(base, a);
  uint8_t* const first = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + kHostPage - 1) & ~(kHostPage - 1));
  uint8_t* const last = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + n) & ~(kHostPage - 1));
  bool drop = last > first && size_t(last - first) >= kDroppedFrom && PrivateWritable(base, a, n);
#if REX_ASAN
  // A range with a poisoned byte is written whole, so that the sanitizer reports it as before.
  drop = drop && __asan_region_is_poisoned(p, n) == nullptr;
#endif
  // Private anonymous pages dropped read zero from their next touch, and pages never touched cost
  // nothing to drop.
  if (drop && madvise(first, size_t(last - first), MADV_DONTNEED) == 0) {
    std::memset(p, 0, size_t(first - p));
    std::memset(last, 0, size_t(p + n - last));
    return;
  }
  std::memset(p, 0, n);
}

}  // namespace rex
