#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "rex/atomic_word.h"
#include "rex/guest_range.h"
#include "rex/testing/guest_test.h"

namespace rex {
namespace {

using testing::GuestTest;
using memory::kProtectRead;
using memory::kProtectWrite;

class MemoryTest : public GuestTest {};

TEST_F(MemoryTest, PhysicalAliasesSharePagesAndTheHighWindowIsShifted) {
  const uint32_t a = AllocPhysical(0x1000000, 0xC0000000u);  // one 16 MiB page
  const uint32_t phys = a & 0x1FFFFFFFu;
  // The same physical page, committed through each of the other windows as a view of it.
  for (uint32_t window : {0x80000000u, 0xA0000000u, 0xE0000000u}) {
    memory::BaseHeap* heap = memory().LookupHeap(window | phys);
    ASSERT_TRUE(heap->AllocFixed(window | phys, 0x1000, 0, memory::kAllocationCommit | memory::kAllocationReserve,
                                 kProtectRead | kProtectWrite))
        << std::hex << window;
  }
  Store32(base(), a + 8, 0x11223344u);
  EXPECT_EQ(Load32(base(), 0xA0000000u | (phys + 8)), 0x11223344u);
  EXPECT_EQ(Load32(base(), 0x80000000u | (phys + 8)), 0x11223344u);
  Store32(base(), 0xE0000000u | (phys + 12), 0xCAFEF00Du);
  EXPECT_EQ(Load32(base(), a + 12), 0xCAFEF00Du);
  // The 0xE0000000 window sits 0x1000 further on in host memory.
  EXPECT_EQ(memory().TranslateVirtual(0xE0000000u | phys), base() + (0xE0000000u | phys) + 0x1000);
  EXPECT_EQ(HostPtr(base(), 0xDFFFFFFFu), base() + 0xDFFFFFFFu);
  EXPECT_EQ(HostPtr(base(), 0xE0000000u), base() + 0xE0000000u + 0x1000);
  EXPECT_EQ(HostPtr(base(), 0xFFFFFFFFu), base() + 0xFFFFFFFFu + 0x1000);
  EXPECT_EQ(HostPtr(base(), 0x7FFFFFFFu), base() + 0x7FFFFFFFu);
  EXPECT_EQ(LoadBE32(memory().TranslatePhysical(phys + 8)), 0x11223344u);
}

TEST_F(MemoryTest, TheUpperSmallPageWindowSeesTheUpperPhysicalHalf) {
  const uint32_t v = AllocPhysical(0x1000, 0x90000000u);
  auto* heap = static_cast<memory::PhysicalHeap*>(memory().LookupHeap(v));
  EXPECT_EQ(heap->GetPhysicalAddress(v), v & 0x1FFFFFFFu);
  EXPECT_GE(heap->GetPhysicalAddress(v), 0x10000000u);
  Store32(base(), v + 4, 0x5A5A1234u);
  EXPECT_EQ(LoadBE32(memory().TranslatePhysical((v & 0x1FFFFFFFu) + 4)), 0x5A5A1234u);
  ASSERT_TRUE(heap->Release(v));
  EXPECT_EQ(memory().physical_heap()->QueryRangeAccess(v & 0x1FFFFFFFu, (v & 0x1FFFFFFFu) + 0xFFF), 0u);
}

TEST_F(MemoryTest, AliasesNeverHandOutTheSamePhysicalPages) {
  const uint32_t a = AllocPhysical(0x10000, 0xA0000000u);
  const uint32_t e = AllocPhysical(0x10000, 0xE0000000u);
  EXPECT_NE(a & 0x1FFFFFFFu, e & 0x1FFFFFFFu);
  EXPECT_GE(e & 0x1FFFFFFFu, (a & 0x1FFFFFFFu) + 0x10000);
}

TEST_F(MemoryTest, RangeAccessCoversTheWholeRange) {
  const uint32_t a = Alloc(0x20000);
  memory::BaseHeap* heap = memory().LookupHeap(a);
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(heap->QueryRangeAccess(a, a + 0x1FFFF), kProtectRead | kProtectWrite);
  // Half mapped: the page after the allocation is not committed.
  EXPECT_EQ(heap->QueryRangeAccess(a + 0x10000, a + 0x20000), 0u);
  ASSERT_TRUE(heap->Protect(a, 0x10000, kProtectRead));
  EXPECT_EQ(heap->QueryRangeAccess(a, a + 0xFFFF), kProtectRead);
  EXPECT_EQ(heap->QueryRangeAccess(a, a + 0x1FFFF), kProtectRead);
  ASSERT_TRUE(heap->Release(a));
  EXPECT_EQ(heap->QueryRangeAccess(a, a), 0u);
  // Reserved is not accessible until a later call commits the range in place.
  uint32_t r = 0;
  ASSERT_TRUE(heap->Alloc(0x20000, 0, memory::kAllocationReserve, kProtectRead | kProtectWrite, false, &r));
  EXPECT_EQ(heap->QueryRangeAccess(r, r + 0x1FFFF), 0u);
  ASSERT_TRUE(heap->AllocFixed(r, 0x10000, 0, memory::kAllocationCommit, kProtectRead | kProtectWrite));
  EXPECT_EQ(heap->QueryRangeAccess(r, r + 0xFFFF), kProtectRead | kProtectWrite);
  EXPECT_EQ(heap->QueryRangeAccess(r, r + 0x10000), 0u);
  ASSERT_TRUE(heap->Release(r));
  // Only physical windows see an allocation made through them.
  const uint32_t e = AllocPhysical(0x1000, 0xE0000000u);
  EXPECT_NE(memory().LookupHeap(e)->QueryRangeAccess(e, e + 0xFFF), 0u);
  const uint32_t as_a = (e & 0x1FFFFFFFu) | 0xA0000000u;
  EXPECT_EQ(memory().LookupHeap(as_a)->QueryRangeAccess(as_a, as_a + 0xFFF), 0u);
}

TEST_F(MemoryTest, ReleaseTakesOnlyTheStartOfAnAllocation) {
  const uint32_t a = Alloc(0x20000);
  memory::BaseHeap* heap = memory().LookupHeap(a);
  EXPECT_FALSE(heap->Release(a + 0x10000));  // the second page of the allocation
  EXPECT_EQ(heap->QueryRangeAccess(a, a + 0x1FFFF), kProtectRead | kProtectWrite);
  uint32_t size = 0;
  EXPECT_TRUE(heap->Release(a, &size));
  EXPECT_EQ(size, 0x20000u);
  EXPECT_FALSE(heap->Release(a));
}

// A search steps over whole allocations, yet still lands on the lowest free range that fits: a hole
// too small is passed, one just large enough is taken, and an aligned request skips to its boundary.
TEST_F(MemoryTest, AnAllocationTakesTheLowestFreeRangeThatFits) {
  constexpr uint32_t kPage = 0x1000;
  memory::BaseHeap* heap = memory().LookupHeap(testing::kGuardedVirtualHeap);
  ASSERT_EQ(heap->page_size(), kPage);
  const auto alloc = [&](uint32_t size, uint32_t alignment) {
    uint32_t a = 0;
    EXPECT_TRUE(heap->Alloc(size, alignment, memory::kAllocationReserve | memory::kAllocationCommit,
                            kProtectRead | kProtectWrite, false, &a));
    return a;
  };
  // Past whatever the fixture holds: a run of allocations of several pages, then free space.
  const uint32_t a = alloc(16 * kPage, 16 * kPage);
  const uint32_t b = alloc(kPage, kPage), c = alloc(3 * kPage, kPage), d = alloc(2 * kPage, kPage);
  const uint32_t e = alloc(5 * kPage, kPage);
  ASSERT_EQ(b, a + 16 * kPage);
  ASSERT_EQ(c, b + kPage);
  ASSERT_EQ(d, c + 3 * kPage);
  ASSERT_EQ(e, d + 2 * kPage);
  ASSERT_TRUE(heap->Release(b));
  ASSERT_TRUE(heap->Release(d));
  EXPECT_EQ(alloc(3 * kPage, kPage), e + 5 * kPage);  // neither hole holds three pages
  EXPECT_EQ(alloc(2 * kPage, kPage), d);              // the second hole does
  EXPECT_EQ(alloc(kPage, kPage), b);                  // and the first one page
  EXPECT_EQ(alloc(kPage, 16 * kPage) % (16 * kPage), 0u);
}

// A host that refuses a protection (here a hole in the reservation; a process past its most mappings
// gets the same ENOMEM) fails the allocation or the change, with an error, instead of handing the
// guest pages that fault on first touch or reporting a protection its pages do not have.
TEST_F(MemoryTest, PagesTheHostRefusesAreNeitherHandedOutNorReprotected) {
  constexpr uint32_t kPage = 0x1000;
  memory::BaseHeap* heap = memory().LookupHeap(0x7F000000u);  // 4 KiB pages
  ASSERT_EQ(heap->page_size(), kPage);
  const auto rw = memory::kAllocationReserve | memory::kAllocationCommit;
  uint32_t first = 0;
  ASSERT_TRUE(heap->Alloc(kPage, 0, rw, kProtectRead | kProtectWrite, false, &first));
  ASSERT_TRUE(heap->Release(first));
  uint8_t* host = memory().virtual_membase() + first + heap->host_address_offset();
  auto punch = [&] { ASSERT_EQ(munmap(host, kPage), 0); };
  auto restore = [&](int protection) {
    ASSERT_EQ(mmap(host, kPage, protection, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE, -1, 0),
              static_cast<void*>(host));
  };

  punch();
  uint32_t got = 0;
  EXPECT_FALSE(heap->Alloc(kPage, 0, rw, kProtectRead | kProtectWrite, false, &got));
  EXPECT_FALSE(heap->AllocFixed(first, kPage, 0, rw, kProtectRead | kProtectWrite));
  EXPECT_FALSE(heap->IsCommitted(first));
  EXPECT_EQ(heap->QueryRangeAccess(first, first + kPage - 1), 0u);
  EXPECT_FALSE(LogTexts().empty());
  restore(PROT_NONE);
  // Nothing was entered: the same pages are the next allocation's.
  ASSERT_TRUE(heap->Alloc(kPage, 0, rw, kProtectRead | kProtectWrite, false, &got));
  EXPECT_EQ(got, first);
  Store32(base(), first, 0x12345678u);

  punch();
  EXPECT_FALSE(heap->Protect(first, kPage, kProtectRead));
  uint32_t protect = 0;
  ASSERT_TRUE(heap->QueryProtect(first, &protect));
  EXPECT_EQ(protect, kProtectRead | kProtectWrite);
  EXPECT_EQ(heap->QueryRangeAccess(first, first + kPage - 1), kProtectRead | kProtectWrite);
  restore(PROT_READ | PROT_WRITE);
  EXPECT_TRUE(heap->Release(first));
}

TEST_F(MemoryTest, GuestRangeCheck) {
  const uint32_t a = Alloc(0x20000);
  ASSERT_TRUE(memory().LookupHeap(a)->Protect(a + 0x10000, 0x10000, kProtectRead));
  struct Case {
    uint32_t address, length, access;
    bool ok;
  } cases[] = {
      {a, 0x20000, kProtectRead, true},
      {a, 0x10000, kProtectRead | kProtectWrite, true},
      {a + 0xFFFF, 2, kProtectRead | kProtectWrite, false},  // second byte on the read-only page
      {a + 0x10000, 0x10000, kProtectRead, true},
      {a, 0x20001, kProtectRead, false},  // one byte past the allocation
      {a, 0, kProtectRead, false},
      {0, 4, kProtectRead, false},
      {0xFFFFFFF0u, 0x20, kProtectRead, false},  // wraps past the top
      {0x7FFF0000u, 4, kProtectRead, false},     // no heap there
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GuestRangeAccessible(c.address, c.length, c.access), c.ok) << std::hex << c.address << " " << c.length;
  }
  EXPECT_EQ(GuestRangePointer(base(), a + 0x10000, 4), HostPtr(base(), a + 0x10000));
  EXPECT_EQ(GuestRangeWritablePointer(base(), a + 0x10000, 4), nullptr);
  EXPECT_EQ(GuestRangeWritablePointer(base(), a, 4), HostPtr(base(), a));
  EXPECT_EQ(GuestRangePointer(nullptr, a, 4), nullptr);
}

TEST(GuestRangeTest, OverlapsCountEveryWindowAsTheOnePhysicalMemory) {
  struct Case {
    uint32_t a, n, b, m;
    bool overlap;
  } cases[] = {
      {0x40000000u, 16, 0x40000008u, 16, true},
      {0x40000000u, 8, 0x40000008u, 8, false},   // adjacent
      {0x40000000u, 0, 0x40000000u, 8, false},   // empty
      {0x00001000u, 16, 0xA0001000u, 16, false},  // plain memory is no window
      {0xA0001000u, 16, 0xC0001008u, 4, true},
      {0xA0001000u, 16, 0xE0001010u, 4, false},
      {0x80001000u, 4, 0xE0001000u, 4, true},
      {0x9FFFFFF8u, 16, 0xC0000004u, 4, true},   // runs on into the next window: physical 0 on
      {0xBFFFFFFCu, 8, 0xA0000000u, 4, true},
      {0xBFFFFFFCu, 4, 0xA0000000u, 4, false},
      {0x7FFFFFF8u, 16, 0xA0000000u, 4, true},   // from plain memory into the first window
      {0x7FFFFFF8u, 16, 0x7FFFFFFCu, 2, true},
      {0x7FFFFFF8u, 8, 0xA0000000u, 4, false},
      {0x80000000u, 0x40000000u, 0xE1234567u, 4, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GuestRangesOverlap(c.a, c.n, c.b, c.m), c.overlap) << std::hex << c.a << " " << c.n << " " << c.b;
    EXPECT_EQ(GuestRangesOverlap(c.b, c.m, c.a, c.n), c.overlap) << std::hex << c.b << " " << c.m << " " << c.a;
  }
}

TEST_F(MemoryTest, AtomicGuestWordsStayBigEndian) {
  const uint32_t a = Alloc(16);
  AtomicWord32 w(base(), a);
  w.Store(0x01020304u);
  EXPECT_EQ(Load32(base(), a), 0x01020304u);
  EXPECT_EQ(w.FetchAdd(0xFF), 0x01020304u);  // the carry crosses bytes, as in the guest's order
  EXPECT_EQ(Load32(base(), a), 0x01020403u);
  uint32_t expected = 5;
  EXPECT_FALSE(w.CompareExchange(expected, 9));
  EXPECT_EQ(expected, 0x01020403u);
  EXPECT_TRUE(w.CompareExchange(expected, 9));
  EXPECT_EQ(w.Exchange(10), 9u);
  EXPECT_EQ(w.Load(), 10u);
  AtomicByte flag(base(), a + 5);
  flag.Store(1);
  EXPECT_EQ(Load8(base(), a + 5), 1u);
  EXPECT_EQ(flag.Exchange(0), 1u);
}

TEST_F(MemoryTest, AtomicDoublewordsStayBigEndianAlignedOrNot) {
  const uint32_t a = Alloc(32);
  ASSERT_EQ(a % 8, 0u);
  for (const uint32_t at : {a + 8, a + 20}) {  // one 8-aligned, one only 4-aligned
    SCOPED_TRACE(at - a);
    AtomicDoubleword d(base(), at);
    d.Store(0x0102030405060708ull);
    EXPECT_EQ(Load64(base(), at), 0x0102030405060708ull);
    Store64(base(), at, 0xFFFFFFFF00000001ull);
    EXPECT_EQ(d.Load(), 0xFFFFFFFF00000001ull);
  }
}

TEST_F(MemoryTest, FreedPhysicalMemoryComesBackZeroed) {
  const uint32_t a = AllocPhysical(0x10000, 0xA0000000u);
  Store32(base(), a, 0xDEADBEEFu);
  ASSERT_TRUE(memory().LookupHeap(a)->Release(a));
  const uint32_t b = AllocPhysical(0x10000, 0xA0000000u);
  EXPECT_EQ(a, b);
  EXPECT_EQ(Load32(base(), b), 0u);
}

TEST_F(MemoryTest, ImageRangeIsCommitted) {
  memory::BaseHeap* heap = memory().LookupHeap(memory::kImageBase);
  ASSERT_NE(heap, nullptr);
  EXPECT_NE(heap->QueryRangeAccess(memory::kImageBase, memory::kImageBase + memory::kImageSize - 1), 0u);
  EXPECT_EQ(heap->QueryRangeAccess(memory::kImageBase + memory::kImageSize,
                                   memory::kImageBase + memory::kImageSize),
            0u);
}

struct MmioProbe {
  std::vector<std::pair<uint32_t, uint32_t>> writes;
  static uint32_t Read(PPCContext*, void*, uint32_t address) { return address ^ 0xFFFF0000u; }
  static void Write(PPCContext*, void* self, uint32_t address, uint32_t value) {
    static_cast<MmioProbe*>(self)->writes.emplace_back(address, value);
  }
};

TEST_F(MemoryTest, MappedRangeRoutesToItsHandlers) {
  MmioProbe probe;
  ASSERT_TRUE(memory().AddVirtualMappedRange(0x7FC80000u, 0xFFFF0000u, 0x0000FFFFu, &probe,
                                             &MmioProbe::Read, &MmioProbe::Write));
  // A second range overlapping the first is refused.
  EXPECT_FALSE(memory().AddVirtualMappedRange(0x7FC80000u, 0xFFFF0000u, 0x10, &probe, &MmioProbe::Read,
                                              &MmioProbe::Write));
  uint32_t v = 0;
  ASSERT_TRUE(memory().ReadMmio(0x7FC80714u, &v));
  EXPECT_EQ(v, 0x7FC80714u ^ 0xFFFF0000u);
  EXPECT_TRUE(memory().WriteMmio(0x7FC8FFFCu, 42));
  EXPECT_FALSE(memory().WriteMmio(0x7FC90000u, 1));
  EXPECT_FALSE(memory().ReadMmio(0x7FC7FFFCu, &v));
  EXPECT_EQ(probe.writes, (std::vector<std::pair<uint32_t, uint32_t>>{{0x7FC8FFFCu, 42}}));
  // Only the owner of the range removes it; afterwards the window answers nothing.
  int other = 0;
  EXPECT_FALSE(memory().RemoveVirtualMappedRange(0x7FC80000u, &other));
  EXPECT_TRUE(memory().RemoveVirtualMappedRange(0x7FC80000u, &probe));
  EXPECT_FALSE(memory().ReadMmio(0x7FC80714u, &v));
}

TEST(RingBufferTest, WrapsAndCountsAvailableWords) {
  uint8_t bytes[16];
  for (int i = 0; i < 16; ++i) bytes[i] = uint8_t(i);
  memory::RingBuffer ring(bytes, 16);
  ring.set_read_offset(12);
  ring.set_write_offset(4);
  EXPECT_EQ(ring.read_count(), 8u);
  EXPECT_EQ(ring.ReadAndSwap32(), 0x0C0D0E0Fu);
  EXPECT_EQ(ring.read_offset(), 0u);
  EXPECT_EQ(ring.ReadAndSwap32(), 0x00010203u);
  EXPECT_TRUE(ring.empty());
}

TEST(GuestAccessTest, BigEndianRoundTrips) {
  alignas(8) uint8_t mem[32] = {};
  StoreBE32(mem, 0x01020304u);
  EXPECT_EQ(mem[0], 1);
  EXPECT_EQ(mem[3], 4);
  StoreBE64(mem + 8, 0x0102030405060708ull);
  EXPECT_EQ(mem[8], 1);
  EXPECT_EQ(LoadBE64(mem + 8), 0x0102030405060708ull);
  StoreBE16(mem + 16, 0xABCD);
  EXPECT_EQ(mem[16], 0xAB);
  EXPECT_EQ(LoadBE16(mem + 16), 0xABCD);
}

TEST_F(MemoryTest, StringsAndFloatsThroughGuestAddresses) {
  const uint32_t a = Alloc(64);
  StoreF32(base(), a, 1.5f);
  EXPECT_EQ(Load32(base(), a), 0x3FC00000u);
  StoreF64(base(), a + 8, -2.0);
  EXPECT_EQ(Load64(base(), a + 8), 0xC000000000000000ull);
  StoreString(base(), a + 16, "abc");
  EXPECT_EQ(LoadString(base(), a + 16), "abc");
  EXPECT_EQ(LoadString(base(), a + 16, 2), "ab");
  StoreWString(base(), a + 32, u"hé");
  EXPECT_EQ(Load16(base(), a + 32), 0x0068);
  EXPECT_EQ(LoadWString(base(), a + 32), u"hé");
}

// A cleared range reads zero to its last byte, whatever page its bytes sit on, and the bytes around
// it are kept, in the guest's private memory and in the physical memory the windows share. In private
// memory the range's pages are not written: the host says which pages hold memory of this process's
// own (/proc/self/pagemap's exclusively-mapped bit: a written page has it, a page never touched has
// not), and the pages written before the clear show that the bit is there to see.
TEST_F(MemoryTest, ClearingZeroesTheRangeAndLeavesItsPagesUnwritten) {
  constexpr uint32_t kPage = 0x1000, kPages = 40;
  const int pagemap = open("/proc/self/pagemap", O_RDONLY);
  ASSERT_GE(pagemap, 0);
  for (const bool physical : {false, true}) {
    SCOPED_TRACE(physical ? "physical" : "private");
    const uint32_t a = physical ? AllocPhysical(kPages * kPage, 0xA0000000u) : Alloc(kPages * kPage);
    auto own = [&](uint32_t page) {
      uint64_t entry = 0;
      const uintptr_t host = reinterpret_cast<uintptr_t>(HostPtr(base(), a + page * kPage));
      EXPECT_EQ(pread(pagemap, &entry, 8, off_t(host / kPage * 8)), 8);
      return (entry >> 56 & 1) != 0;
    };
    for (uint32_t at : {0u, kPage - 1, kPage, 3 * kPage + 4, kPages * kPage - 2, kPages * kPage - 1}) {
      Store8(base(), a + at, 0xA5);
    }
    if (!physical) {
      ASSERT_TRUE(own(0) && own(3));
      ASSERT_FALSE(own(2) || own(20));
    }
    ClearGuest(base(), a + 1, kPages * kPage - 2);
    std::vector<uint8_t> bytes(kPages * kPage);
    CopyFromGuest(base(), a, bytes.data(), bytes.size());
    EXPECT_EQ(bytes.front(), 0xA5);
    EXPECT_EQ(bytes.back(), 0xA5);
    EXPECT_EQ(std::count(bytes.begin() + 1, bytes.end() - 1, 0), ptrdiff_t(bytes.size() - 2));
    if (!physical) {
      for (uint32_t page = 1; page + 1 < kPages; ++page) EXPECT_FALSE(own(page)) << page;
    }
    ClearGuest(base(), a, 0);  // an empty range touches nothing
    EXPECT_EQ(Load8(base(), a), 0xA5);
  }
  close(pagemap);
}

}  // namespace
}  // namespace rex
