/*
 * Checks the guest's physical allocation, free and memory copy wrappers, mainly by putting fakes
 * in place of the kernel and copy routines and comparing the arguments they receive. Allocation
 * turns a type into a protection word, and the copy routine reads such words back to choose
 * between two copy functions. The last test runs the copy without fakes and looks at the bytes.
 */
#include <map>

#include "memory_test_support.h"
#include "rex/guest_access.h"
#include "guest/imports.h"

namespace game::top_level::testing {
namespace {

using Calls = std::vector<std::pair<uint32_t, uint32_t>>;

class PhysicalMemoryTest : public HeapTest {};

TEST_F(PhysicalMemoryTest, TypeChoosesTheProtectionWord) {
  auto& mm = FakeAt(guest::kMmAllocatePhysicalMemoryEx).Returns(0xA0120000u);
  // Types 3 to 6 add 0x400 to the common word 0x20000004, type 7 has 0x200 in its place, and the
  // others use the word unchanged.
  const uint32_t expected[10] = {0x20000004u, 0x20000004u, 0x20000004u, 0x20000404u, 0x20000404u,
                                 0x20000404u, 0x20000404u, 0x20000204u, 0x20000004u, 0x20000004u};
  for (uint32_t type = 0; type < 10; ++type) {
    EXPECT_EQ(Run(addr::kPhysicalAlloc, {0x3000, type}), 0xA0120000u);
    const auto& c = mm.calls().back();
    EXPECT_EQ(std::tuple(c.r3, c.r4, c.r5, c.r6, c.r7, c.r8),
              std::tuple(0ull, 0x3000ull, uint64_t(expected[type]), 0ull, 0xFFFFFFFFull, 0x10000ull))
        << type;
  }
  // A failed kernel allocation must come back to the caller as 0.
  mm.Returns(0);
  EXPECT_EQ(Run(addr::kPhysicalAlloc, {0x3000, 0}), 0u);

  auto& mm_free = FakeAt(guest::kMmFreePhysicalMemory);
  Call(addr::kPhysicalFree, {0xA0120000u});
  // The address travels in the second argument; the first is 0.
  EXPECT_EQ(mm_free.Args(), (Calls{{0, 0xA0120000u}}));
}

TEST_F(PhysicalMemoryTest, MemCopyUsesTheCacheableCopyOnlyWhenBothSidesAreCached) {
  const uint32_t cached_a = 0x40010000u, cached_b = 0x40020000u, combined = 0xA0030000u;
  const std::map<uint32_t, uint32_t> protection = {{cached_a, 4}, {cached_b, 4}, {combined, 0x404}};
  // Answers from the table with the word for the queried address. An address outside the table
  // makes at() throw, so an unexpected query cannot go unnoticed.
  auto& query = FakeAt(guest::kMmQueryAddressProtect).Does([&](PPCContext& c, uint8_t*) {
    c.r3 = protection.at(uint32_t(c.r3));
  });
  auto& crt_copy = FakeAt(guest::kMemcpy);
  auto& cacheable_copy = FakeAt(guest::kMemcpyCacheable);
  struct Case {
    uint32_t dest, src;
    bool cacheable;
    std::vector<uint32_t> queried;
  };
  // The source is queried first. When it is not plain 4, as with 0x404, the choice is already made
  // and the destination is not queried, so the third case lists one address.
  const Case cases[] = {{cached_b, cached_a, true, {cached_a, cached_b}},
                        {combined, cached_a, false, {cached_a, combined}},
                        {cached_a, combined, false, {combined}}};
  for (const Case& c : cases) {
    // The fakes keep their calls across cases, so each case compares against the counts from
    // before its own copy.
    const size_t queries = query.count(), crt = crt_copy.count(), fast = cacheable_copy.count();
    EXPECT_EQ(Run(addr::kMemCopy, {c.dest, c.src, 123}), c.dest);
    std::vector<uint32_t> queried;
    for (size_t i = queries; i < query.count(); ++i) queried.push_back(uint32_t(query.calls()[i].r3));
    EXPECT_EQ(queried, c.queried);
    auto& used = c.cacheable ? cacheable_copy : crt_copy;
    // Exactly one of the two copy routines may run, and only once.
    ASSERT_EQ(crt_copy.count() + cacheable_copy.count(), crt + fast + 1);
    EXPECT_EQ(std::tuple(used.calls().back().r3, used.calls().back().r4, used.calls().back().r5),
              std::tuple(uint64_t(c.dest), uint64_t(c.src), 123ull));
  }
}

TEST_F(PhysicalMemoryTest, MemCopyCopiesTheBytes) {
  const uint32_t src = Alloc(0x1000), dest = Alloc(0x1000);
  LayString(src, "copied through the guest");
  // The text has 24 characters, so 25 bytes include its terminator.
  EXPECT_EQ(Run(addr::kMemCopy, {dest, src, 25}), dest);
  EXPECT_EQ(rex::LoadString(base(), dest), "copied through the guest");
}

}  // namespace
}  // namespace game::top_level::testing
