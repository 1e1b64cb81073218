// StringFormatV with a formatted length no guest string can hold: the guest's allocation failure,
// with no host allocation of that length on the way.
#include <atomic>
#include <cstdlib>
#include <new>

#include "core_test.h"
#include "guest/exceptions.h"

namespace {
// The largest single host allocation asked for since the last reset; a request of 1 GiB or more is
// refused outright, as a host short of memory would.
std::atomic<size_t> g_largest_host_allocation{0};
}  // namespace

void* operator new(size_t size) {
  size_t seen = g_largest_host_allocation.load();
  while (size > seen && !g_largest_host_allocation.compare_exchange_weak(seen, size)) {
  }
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
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace game::core::testing {
namespace {

using StringFormatTest = CoreTest;

TEST_F(StringFormatTest, AWidthNoGuestStringCanHoldEndsInTheGuestsAllocationFailure) {
  auto& allocate = FakeAt(top_level::addr::kOperatorNew).Returns(0);  // no guest heap has 2 GiB to give
  const uint32_t out = Scratch(24), format = Text("%2147483647d"), args = ArgList({7});
  g_largest_host_allocation = 0;
  try {
    Call(addr::kStringFormatV, {out, format, args});
    ADD_FAILURE() << "no guest exception";
  } catch (const guest::GuestThrow& e) {
    EXPECT_EQ(e.vtable(), guest::kGuestAllocationFailureVtable);
  }
  ASSERT_EQ(allocate.count(), 1u);
  EXPECT_GE(allocate.calls()[0].r3, 0x80000000u) << "room for the whole text and its terminator";
  EXPECT_LT(g_largest_host_allocation.load(), size_t(1) << 20);
}

}  // namespace
}  // namespace game::core::testing
