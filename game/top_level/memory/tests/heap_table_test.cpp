#include <atomic>
#include <cstring>
#include <tuple>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>

#include "game/assets/addresses.h"
#include "memory_test_support.h"
#include "guest/imports.h"
#include "guest/kernel.h"
#include "rex/guest_access.h"
#include "rex/kernel.h"

namespace game::top_level::testing {
namespace {

using rex::Load32;

class HeapTableTest : public HeapTest {
 protected:
  uint32_t Heap(uint32_t index) { return Load32(base(), addr::kHeapTable + 4 * index); }
  uint32_t Record(uint32_t n) { return addr::kHeapLockRecords + 8 * n; }
  // Runs a guest function on another context (another thread's).
  uint32_t RunOn(PPCContext& c, uint32_t address, std::initializer_list<uint64_t> args) {
    return uint32_t(rex::CallGuest(c, base(), address, args));
  }
  // A context with a guest stack of its own, for another host thread.
  PPCContext OtherContext() {
    PPCContext c;
    c.r1 = Alloc(0x10000) + 0x10000 - 0x100;
    return c;
  }
};

TEST_F(HeapTableTest, HeapsInitBuildsTheTableOnceFromTheDescriptors) {
  LaySmallDescriptors();
  EXPECT_EQ(Run(addr::kHeapIndexOf, {0x40001000u}), kHeapIndexNone);  // before the heaps exist
  Call(addr::kHeapsInit);
  const uint32_t general = addr::kGeneralHeapBlocks, size = general_heap::kControlBlockSize;
  const uint32_t expected[8] = {general, general, addr::kPhysicalHeapBlocks, addr::kPhysicalHeapBlocks,
                                general + size, general + size, general + 2 * size, general + 2 * size};
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(Heap(i), expected[i]) << i;
  EXPECT_EQ(rex::Load8(base(), addr::kHeapsCreated), 1);
  EXPECT_EQ(Load32(base(), addr::kGeneralHeapCount), 3u);
  EXPECT_EQ(Load32(base(), addr::kPhysicalHeapCount), 1u);
  EXPECT_EQ(Load32(base(), Heap(6) + general_heap::kArenaSize), 2u << 20);
  // The physical heap's arena is write-combined.
  EXPECT_EQ(guest::QueryAddressProtect(Load32(base(), Heap(2) + physical_heap::kArenaBase)), 0x404u);
  std::set<uint32_t> handles;
  for (uint32_t n = 0; n < kHeapLockRecordCount; ++n) {
    EXPECT_EQ(Load32(base(), Record(n)), 0u);
    handles.insert(Load32(base(), Record(n) + 4));
  }
  EXPECT_EQ(handles.size(), 5u);
  EXPECT_EQ(handles.count(0), 0u);

  auto& physical = FakeAt(guest::kMmAllocatePhysicalMemoryEx);
  Call(addr::kHeapsInit);
  EXPECT_EQ(physical.count(), 0u);
  EXPECT_EQ(Load32(base(), addr::kGeneralHeapCount), 3u);
}

TEST_F(HeapTableTest, FrontEndAllocatesFreesAndFindsTheOwningHeap) {
  LaySmallDescriptors();
  const uint32_t small = Alloc6(0, 6);  // creates the heaps on first use
  ASSERT_NE(small, 0u);
  EXPECT_EQ(Load32(base(), small - 32 + general_heap::kRequestedSize), 4u);
  const uint32_t low = Alloc6(100, 6), high = Alloc6(100, 7);
  const uint32_t arena = Load32(base(), Heap(6) + general_heap::kArenaBase);
  EXPECT_LT(low, high);
  EXPECT_GT(high, arena + (1u << 20));  // from the top of heap 6's 2 MB
  EXPECT_EQ(Run(addr::kHeapIndexOf, {high}), 6u);
  const uint32_t physical = Alloc6(100, 3);
  EXPECT_EQ(Run(addr::kHeapIndexOf, {physical}), 2u);
  EXPECT_EQ(Run(addr::kHeapIndexOf, {Alloc6(100, 5)}), 4u);
  EXPECT_EQ(Run(addr::kHeapIndexOf, {arena + (2u << 20)}), kHeapIndexNone);  // the end address is outside
  EXPECT_EQ(Run(addr::kHeapIndexOf, {arena + (2u << 20) - 1}), 6u);
  EXPECT_EQ(Run(addr::kHeapIndexOf, {0}), kHeapIndexNone);
  EXPECT_EQ(Run(addr::kHeapIndexOf, {0x40001000u}), kHeapIndexNone);

  Call(addr::kHeapFree, {7, high});
  EXPECT_EQ(Run(addr::kGeneralHeapBlockSize, {Heap(6), high}), 0xFFFFFFFFu);
  Call(addr::kHeapFree, {3, physical});
  EXPECT_EQ(ReadRanges(base(), Heap(2)).size(), 1u);
  EXPECT_TRUE(GeneralHeapConsistent(base(), Heap(6)));
}

TEST_F(HeapTableTest, IndexesWithoutAHeapLockTheirRecordOrNothing) {
  LaySmallDescriptors();
  Call(addr::kHeapsInit);
  auto& acquire = FakeAt(addr::kHeapMutexTryAcquire).Returns(0);
  auto& release = FakeAt(addr::kHeapMutexRelease).Returns(0);
  EXPECT_EQ(Alloc6(16, 8), 0u);
  Call(addr::kHeapFree, {9, 0x40001000u});
  Call(addr::kHeapDeferFrees, {8});
  EXPECT_EQ(acquire.Args().size(), 3u);
  EXPECT_EQ(acquire.calls()[0].r3, Record(4));
  EXPECT_EQ(release.count(), 3u);

  // Past index 9 there is no lock record: nothing is locked, nothing beyond the records is touched.
  const uint32_t table0 = Heap(0);
  EXPECT_EQ(Alloc6(16, 10), 0u);
  Call(addr::kHeapFree, {200, 0x40001000u});
  Call(addr::kHeapLock, {12, 1});
  EXPECT_EQ(acquire.count(), 3u);
  EXPECT_TRUE(Logged("heap lock: heap index 12 has no lock"));
  EXPECT_EQ(Heap(0), table0);
  EXPECT_EQ(rex::Load8(base(), addr::kAllocHooksInstalled), 0);
}

TEST_F(HeapTableTest, MutexResultsNestedAcquireAndAbandonedMutex) {
  LaySmallDescriptors();
  Call(addr::kHeapsInit);
  const uint32_t record = Record(3);
  const uint32_t self = guest::CurrentGuestThreadId();
  EXPECT_EQ(Run(addr::kHeapMutexTryAcquire, {record}), 0u);
  EXPECT_EQ(Load32(base(), record), self);
  EXPECT_EQ(Run(addr::kHeapMutexTryAcquire, {record}), 0xFFFFFFFFu);  // already held by the caller
  EXPECT_THROW(Call(addr::kHeapLock, {7, 1}), std::logic_error);
  EXPECT_TRUE(Logged(fmt::format("heap lock 3: thread {:08X} already holds it", self)));

  std::thread([&] {
    PPCContext other = OtherContext();
    EXPECT_EQ(RunOn(other, addr::kHeapMutexTryAcquire, {record}), 0xFFFFFFFFu);  // timed out
    EXPECT_EQ(RunOn(other, addr::kHeapMutexRelease, {record}), 0xFFFFFFFFu);     // not the owner
  }).join();
  EXPECT_EQ(Load32(base(), record), self) << "a release by another thread leaves the owner word";
  EXPECT_EQ(Run(addr::kHeapMutexRelease, {record}), 0u);
  EXPECT_EQ(Load32(base(), record), 0u);
  // One release frees the lock: the nested try gave its extra acquisition back.
  std::thread([&] {
    PPCContext other = OtherContext();
    EXPECT_EQ(RunOn(other, addr::kHeapMutexTryAcquire, {record}), 0u);
    EXPECT_EQ(RunOn(other, addr::kHeapMutexRelease, {record}), 0u);
  }).join();

  // A guest thread that ends holding the lock leaves its mutex abandoned: the next waiter owns it.
  auto* holder = new rex::system::XHostThread(&kernel(), 0, 0, [&] {
    PPCContext& c = *rex::system::XThread::GetCurrentThread()->thread_state()->context();
    return int(RunOn(c, addr::kHeapMutexTryAcquire, {record}));
  });
  holder->Create();
  holder->Join();
  EXPECT_EQ(holder->exit_code(), 0u);
  holder->Release();
  EXPECT_NE(Load32(base(), record), 0u);
  EXPECT_EQ(Run(addr::kHeapMutexTryAcquire, {record}), 0u);
  EXPECT_EQ(Load32(base(), record), self);
  EXPECT_EQ(Run(addr::kHeapMutexRelease, {record}), 0u);
  std::thread([&] {
    PPCContext other = OtherContext();
    EXPECT_EQ(RunOn(other, addr::kHeapMutexTryAcquire, {record}), 0u);
    EXPECT_EQ(RunOn(other, addr::kHeapMutexRelease, {record}), 0u);
  }).join();
}

// The front end takes its pair's lock directly while the lock path's steps stand at their addresses,
// and through the dispatcher once any of them is hooked. Both ways must leave the same guest state:
// heaps 0 and 4 (same size and alignment) run one sequence, the second under a pass-through hook of
// the thread id, and end block for block, byte for byte alike (links aside: they are addresses).
TEST_F(HeapTableTest, DirectAndDispatchedLockPathsLeaveTheSameHeaps) {
  LayDescriptors({{0, 1u << 20, 64, "HeapZero"}, {2, 1u << 20, 32, "HeapTwo"}, {4, 1u << 20, 64, "HeapFour"},
                  {6, 1u << 20, 32, "HeapSix"}});
  Call(addr::kHeapsInit);
  auto replay = [&](uint32_t even) {
    std::mt19937 rng(5);
    std::vector<uint32_t> live;
    for (int op = 0; op < 1500; ++op) {
      if (live.empty() || (live.size() < 200 && rng() % 3 != 0)) {
        const uint32_t block = Alloc6(1 + rng() % 2000, even + rng() % 2, 0x5000 + op, rng() % 5 == 0 ? 256 : 0);
        ASSERT_NE(block, 0u) << op;
        live.push_back(block);
      } else {
        const size_t j = rng() % live.size();
        Call(rng() % 4 == 0 ? addr::kHeapDeferFrees : addr::kHeapFree, {even, live[j]});
        Call(addr::kHeapFlushFrees, {even});
        live[j] = live.back();
        live.pop_back();
      }
    }
  };
  replay(0);
  auto& id = FakeAt(guest::kCurrentGuestThreadId).Does([](PPCContext& c, uint8_t*) { c.r3 = guest::CurrentGuestThreadId(); });
  replay(4);
  EXPECT_GT(id.count(), 0u) << "the second run took the dispatched path";

  const GeneralHeapView a = ReadGeneralHeap(base(), Heap(0)), b = ReadGeneralHeap(base(), Heap(4));
  ASSERT_EQ(a.ring.size(), b.ring.size());
  ASSERT_EQ(a.free_list.size(), b.free_list.size());
  for (size_t i = 0; i < a.ring.size(); ++i) {
    const GeneralBlock &x = a.ring[i], &y = b.ring[i];
    EXPECT_EQ(x.header - a.arena, y.header - b.arena) << i;
    EXPECT_EQ(std::tie(x.flags, x.requested, x.tag, x.serial), std::tie(y.flags, y.requested, y.tag, y.serial)) << i;
    // Everything past the links: the rest of the header and the block's fill (the last block links
    // to the sentinel and is a header only).
    const bool last = i + 1 == a.ring.size();
    if (!last) {
      EXPECT_EQ(x.size, y.size) << i;
    }
    const uint32_t length = last ? 32 : x.size;
    EXPECT_EQ(0, std::memcmp(base() + x.header + 16, base() + y.header + 16, length - 16)) << i;
  }
  for (size_t i = 0; i < a.free_list.size(); ++i) EXPECT_EQ(a.free_list[i] - a.arena, b.free_list[i] - b.arena) << i;
  EXPECT_TRUE(GeneralHeapConsistent(base(), Heap(0)));
  for (uint32_t n = 0; n < kHeapLockRecordCount; ++n) EXPECT_EQ(Load32(base(), Record(n)), 0u) << n;
}

// While a heap operation runs on the direct path, its pair's platform mutex is owned by the caller
// (another thread's wait times out) and the record names the caller; afterwards both are free.
TEST_F(HeapTableTest, DirectLockPathHoldsThePlatformMutexAroundTheOperation) {
  LaySmallDescriptors();
  Call(addr::kHeapsInit);
  const uint32_t record = Record(3), handle = Load32(base(), Record(3) + 4);
  uint32_t owner = 0, other_wait = 0;
  FakeAt(addr::kGeneralHeapAlloc).Does([&](PPCContext& c, uint8_t*) {
    owner = Load32(base(), record);
    std::thread([&] { other_wait = guest::WaitForObject(handle, 0); }).join();
    c.r3 = 0;
  });
  EXPECT_EQ(Alloc6(64, 7), 0u);
  EXPECT_EQ(owner, guest::CurrentGuestThreadId());
  EXPECT_EQ(other_wait, guest::kWaitTimeout);
  EXPECT_EQ(Load32(base(), record), 0u);
  std::thread([&] {
    other_wait = guest::WaitForObject(handle, 0);
    guest::ReleaseMutexObject(handle);
  }).join();
  EXPECT_EQ(other_wait, guest::kWaitObject0);
}

// The usual operation reads its arguments once its lock is taken on the direct path, which leaves the
// argument registers as the caller set them; the lock's dispatched steps change them (their own
// calls' arguments and results). On either path the heap's slot sees the caller's arguments.
TEST_F(HeapTableTest, TheHeapsSlotSeesTheCallersArgumentsOnEitherLockPath) {
  LaySmallDescriptors();
  Call(addr::kHeapsInit);
  auto& alloc = FakeAt(addr::kGeneralHeapAlloc).Returns(0x40001000u);
  auto& free = FakeAt(addr::kGeneralHeapFree);
  struct Case {
    uint32_t index, size, tag, alignment;
  };
  const Case cases[] = {{6, 0, 0x1234, 0}, {7, 100, 0xABCD0001u, 64}, {0, 1, 0, 4096}, {5, 0xFFFFFFF0u, 7, 16}};
  rex::testing::Fake* id = nullptr;
  for (const bool dispatched : {false, true}) {
    if (dispatched) {
      id = &FakeAt(guest::kCurrentGuestThreadId).Does([](PPCContext& c, uint8_t*) {
        c.r3 = guest::CurrentGuestThreadId();
        c.r4 = c.r5 = c.r6 = c.r7 = 0xBADu;
      });
    }
    for (const Case& k : cases) {
      SCOPED_TRACE(::testing::Message() << (dispatched ? "dispatched" : "direct") << " index " << k.index);
      EXPECT_EQ(Alloc6(k.size, k.index, k.tag, k.alignment), 0x40001000u);
      const rex::testing::FakeCall& a = alloc.calls().back();
      EXPECT_EQ(uint32_t(a.r3), Heap(k.index));
      EXPECT_EQ(uint32_t(a.r4), k.size ? k.size : 4u);
      EXPECT_EQ(uint32_t(a.r5), k.index);
      EXPECT_EQ(uint32_t(a.r6), k.tag);
      EXPECT_EQ(uint32_t(a.r7), k.alignment);
      Call(addr::kHeapFree, {k.index, 0x40002000u + k.index});
      const rex::testing::FakeCall& f = free.calls().back();
      EXPECT_EQ(uint32_t(f.r3), Heap(k.index));
      EXPECT_EQ(uint32_t(f.r4), 0x40002000u + k.index);
    }
  }
  EXPECT_EQ(alloc.count(), 2 * std::size(cases));
  EXPECT_EQ(free.count(), 2 * std::size(cases));
  ASSERT_NE(id, nullptr);
  EXPECT_GE(id->count(), 4 * std::size(cases)) << "each lock and unlock of the second half reached the fake";
  for (uint32_t n = 0; n < kHeapLockRecordCount; ++n) EXPECT_EQ(Load32(base(), Record(n)), 0u) << n;
}

TEST_F(HeapTableTest, StartUpStopsWhenALockCannotBeHad) {
  LaySmallDescriptors();
  FakeAt(guest::kCreateMutexObject).Returns(0);
  EXPECT_THROW(Call(addr::kHeapsInit), std::runtime_error);
  EXPECT_TRUE(Logged("heap lock 0: the platform could not create its mutex"));
}

TEST_F(HeapTableTest, PhysicalHeapWithoutArenaStopsStartUp) {
  LayDescriptors({{2, 0x10000, 32, "HeapTwo"}, {0, 0x10000, 32, "A"}, {4, 0x10000, 32, "B"}, {6, 0x10000, 32, "C"}});
  FakeAt(guest::kMmAllocatePhysicalMemoryEx).Returns(0);
  EXPECT_THROW(Call(addr::kHeapsInit), std::runtime_error);
  EXPECT_TRUE(Logged("heap 'HeapTwo': no arena of 65536 bytes"));
  EXPECT_EQ(Load32(base(), addr::kPhysicalHeapCount), 0u);
}

TEST_F(HeapTableTest, DescriptorWithAnInvalidIndexIsSkipped) {
  LayDescriptors({{0, 0x10000, 32, "A"}, {7, 0x10000, 32, "Bad"}, {4, 0x10000, 32, "B"}, {6, 0x10000, 32, "C"}});
  Call(addr::kHeapsInit);
  EXPECT_TRUE(Logged("heap descriptor 1: heap index 7 is not 0, 2, 4 or 6"));
  EXPECT_EQ(Heap(2), 0u);
  EXPECT_EQ(Heap(3), 0u);
  EXPECT_EQ(Alloc6(16, 2), 0u);
  EXPECT_NE(Alloc6(16, 4), 0u);
}

TEST_F(HeapTableTest, PrimeObjectCreatesTheHeapsAndServesOneBlockFromHeap6) {
  LaySmallDescriptors();
  EXPECT_EQ(Run(addr::kHeapPrimeConstruct, {addr::kHeapPrimeObject}), addr::kHeapPrimeObject);
  EXPECT_EQ(rex::Load8(base(), addr::kHeapsCreated), 1);
  EXPECT_EQ(Load32(base(), Heap(6) + general_heap::kSerial), 1u);
  EXPECT_EQ(ReadGeneralHeap(base(), Heap(6)).ring.size(), 3u);  // served and returned
  EXPECT_EQ(Load32(base(), Record(3)), 0u);
}

// Defer and flush do not create the heaps; before they exist the pair's lock has no mutex to wait
// on, and a wait on no mutex never succeeds.
TEST_F(HeapTableTest, DeferAndFlushBeforeTheHeapsExistReturnAtOnce) {
  LaySmallDescriptors();
  Call(addr::kHeapDeferFrees, {7});
  Call(addr::kHeapFlushFrees, {7});
  EXPECT_EQ(rex::Load8(base(), addr::kHeapsCreated), 0);
  EXPECT_EQ(Load32(base(), Record(3)), 0u);
  EXPECT_TRUE(Logged("heap lock 3: no mutex (the heaps are not created yet)"));
}

TEST_F(HeapTableTest, DeferAndFlushReachTheHeapUnderItsLock) {
  LaySmallDescriptors();
  const uint32_t block = Alloc6(16, 7);
  Call(addr::kHeapDeferFrees, {7});
  EXPECT_EQ(rex::Load8(base(), Heap(6) + general_heap::kDeferredMode), 1);
  Call(addr::kHeapFree, {6, block});
  EXPECT_EQ(Run(addr::kGeneralHeapBlockSize, {Heap(6), block}), 16u);
  Call(addr::kHeapFlushFrees, {7});
  EXPECT_EQ(Run(addr::kGeneralHeapBlockSize, {Heap(6), block}), 0xFFFFFFFFu);

  auto& empty = FakeAt(assets::addr::kEmptyDebugMessage);  // the physical heap has no deferred frees
  Call(addr::kHeapDeferFrees, {2});
  Call(addr::kHeapFlushFrees, {3});
  ASSERT_EQ(empty.count(), 2u);
  EXPECT_EQ(empty.calls()[1].r3, Heap(2));
  EXPECT_EQ(Load32(base(), Record(1)), 0u);
}

// Several guest threads allocate, write, check and free; blocks never overlap (each thread's pattern
// survives until it frees the block) and the heaps are whole afterwards.
// The direct lock path keeps each pair's mutex object per thread. A pair whose record names a new
// mutex (made again, the old one still open) is locked on the new one; a thread that waited for the
// pair's mutex during an operation owns it afterwards, and the next operation waits for it.
TEST_F(HeapTableTest, DirectLockPathFollowsThePairsMutexAndOtherThreads) {
  LaySmallDescriptors();
  Call(addr::kHeapsInit);
  const uint32_t record = Record(3), old_handle = Load32(base(), record + 4);
  ASSERT_NE(Alloc6(64, 7), 0u);  // this thread now keeps the pair's mutex object
  ASSERT_EQ(Run(addr::kHeapMutexInit, {record}), 0u);
  const uint32_t handle = Load32(base(), record + 4);
  ASSERT_NE(handle, old_handle);

  std::atomic<int> phase{0};
  uint32_t new_wait = 0, old_wait = 0, waited = 0;
  std::thread waiter;
  auto& alloc = FakeAt(addr::kGeneralHeapAlloc).Does([&](PPCContext& c, uint8_t*) {
    if (!waiter.joinable()) {
      std::thread([&] {
        new_wait = guest::WaitForObject(handle, 0);
        old_wait = guest::WaitForObject(old_handle, 0);
        guest::ReleaseMutexObject(old_handle);
      }).join();
      waiter = std::thread([&] {
        waited = guest::WaitForObject(handle, guest::kInfinite);  // until this operation's unlock
        phase = 1;
        while (phase != 2) std::this_thread::yield();
        phase = 3;
        guest::ReleaseMutexObject(handle);
      });
    } else {
      EXPECT_EQ(phase.load(), 3) << "the second operation ran while the waiter held the lock";
    }
    c.r3 = 0;
  });
  EXPECT_EQ(Alloc6(64, 7), 0u);
  EXPECT_EQ(new_wait, guest::kWaitTimeout) << "the operation held the record's new mutex";
  EXPECT_EQ(old_wait, guest::kWaitObject0) << "and not the old one";
  while (phase != 1) std::this_thread::yield();
  EXPECT_EQ(waited, guest::kWaitObject0);
  phase = 2;
  EXPECT_EQ(Alloc6(64, 7), 0u);
  waiter.join();
  EXPECT_EQ(alloc.count(), 2u);
  EXPECT_EQ(Load32(base(), record), 0u);
}

// A thread's first operation (which learns the thread's ids) and the ones after it (which use what it
// learned) hold the pair's mutex in the thread's name the same way.
TEST_F(HeapTableTest, AThreadsFirstAndLaterOperationsHoldThePairsMutex) {
  LaySmallDescriptors();
  Call(addr::kHeapsInit);
  const uint32_t record = Record(3), handle = Load32(base(), record + 4);
  std::vector<std::pair<uint32_t, uint32_t>> seen;  // (owner word, another thread's wait) per operation
  uint32_t id = 0;
  FakeAt(addr::kGeneralHeapAlloc).Does([&](PPCContext& c, uint8_t*) {
    uint32_t other = 0;
    std::thread([&] {
      other = guest::WaitForObject(handle, 0);
      if (other == guest::kWaitObject0) guest::ReleaseMutexObject(handle);
    }).join();
    seen.emplace_back(Load32(base(), record), other);
    c.r3 = 0;
  });
  std::thread worker = OnHostThread([&](PPCContext& c) {
    id = guest::CurrentGuestThreadId();
    for (int i = 0; i < 3; ++i) rex::CallGuest(c, base(), addr::kHeapAlloc, {7, 64, 0, 0});
  });
  worker.join();
  ASSERT_EQ(seen.size(), 3u);
  for (const auto& [owner, other] : seen) {
    EXPECT_EQ(owner, id);
    EXPECT_EQ(other, guest::kWaitTimeout);
  }
  EXPECT_EQ(Load32(base(), record), 0u);
  EXPECT_EQ(guest::WaitForObject(handle, 0), guest::kWaitObject0) << "given back by the worker";
  EXPECT_TRUE(guest::ReleaseMutexObject(handle));
}

// What the heap's own operation does to the pair's mutex is not undone by the unlock: a second
// acquisition by the same thread (made on the mutex's word or under its object lock) stays after the
// unlock gives back the lock's own; a wait by another thread in between still sees it held.
TEST_F(HeapTableTest, TheUnlockGivesBackOnlyTheLocksOwnAcquisition) {
  LaySmallDescriptors();
  Call(addr::kHeapsInit);
  const uint32_t record = Record(3), handle = Load32(base(), record + 4);
  ASSERT_NE(Alloc6(64, 7), 0u);
  uint32_t nested = 0;
  FakeAt(addr::kGeneralHeapAlloc).Does([&](PPCContext& c, uint8_t*) {
    nested = guest::WaitForObject(handle, 0);
    c.r3 = 0;
  });
  auto other_wait = [&] {
    uint32_t result = 0;
    std::thread([&] {
      result = guest::WaitForObject(handle, 0);
      if (result == guest::kWaitObject0) guest::ReleaseMutexObject(handle);
    }).join();
    return result;
  };
  EXPECT_EQ(Alloc6(64, 7), 0u);
  EXPECT_EQ(nested, guest::kWaitObject0);
  EXPECT_EQ(Load32(base(), record), 0u);
  EXPECT_EQ(other_wait(), guest::kWaitTimeout) << "the heap's own acquisition is still held";
  EXPECT_TRUE(guest::ReleaseMutexObject(handle));
  EXPECT_EQ(other_wait(), guest::kWaitObject0);
  EXPECT_FALSE(guest::ReleaseMutexObject(handle)) << "this thread holds nothing more";
}

// The lock path is looked at again for the unlock: a hook put at one of its steps while an operation
// runs on the direct path is reached by that operation's unlock, which then gives the mutex back
// through the dispatcher.
TEST_F(HeapTableTest, AHookPutInMidOperationIsReachedByItsUnlock) {
  LaySmallDescriptors();
  Call(addr::kHeapsInit);
  const uint32_t record = Record(3), handle = Load32(base(), record + 4);
  ASSERT_NE(Alloc6(64, 7), 0u);
  rex::testing::Fake* release = nullptr;
  FakeAt(addr::kGeneralHeapAlloc).Does([&](PPCContext& c, uint8_t*) {
    if (!release) {
      release = &FakeAt(guest::kReleaseMutexObject).Does([](PPCContext& r, uint8_t*) {
        r.r3 = guest::ReleaseMutexObject(uint32_t(r.r3)) ? 1 : 0;
      });
    }
    c.r3 = 0;
  });
  EXPECT_EQ(Alloc6(64, 7), 0u);
  ASSERT_NE(release, nullptr);
  ASSERT_EQ(release->count(), 1u);
  EXPECT_EQ(uint32_t(release->calls()[0].r3), handle);
  EXPECT_EQ(Load32(base(), record), 0u);
  uint32_t other = 0;
  std::thread([&] {
    other = guest::WaitForObject(handle, 0);
    guest::ReleaseMutexObject(handle);
  }).join();
  EXPECT_EQ(other, guest::kWaitObject0) << "the mutex was given back";
}

class HeapStressTest : public HeapTableTest {
 protected:
  void RunThreads(const std::vector<std::vector<uint32_t>>& indexes_per_thread, bool toggle_deferred) {
    LaySmallDescriptors(4u << 20);
    Call(addr::kHeapsInit);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (size_t t = 0; t < indexes_per_thread.size(); ++t) {
      PPCContext c = OtherContext();
      threads.emplace_back([&, c, t]() mutable {
        const std::vector<uint32_t>& indexes = indexes_per_thread[t];
        std::mt19937 rng(uint32_t(t) * 7919 + 1);
        const uint8_t pattern = uint8_t(0x10 + t);
        struct Live {
          uint32_t block, size, index;
        };
        std::vector<Live> live;
        bool deferred = false;
        auto release = [&](size_t j) {
          const Live l = live[j];
          if (!Filled(l.block, pattern, l.size)) ++failures;
          if (rng() % 2) {
            RunOn(c, addr::kHeapFree, {l.index, l.block});
          } else {
            RunOn(c, addr::kMemFree, {l.block});
          }
          live[j] = live.back();
          live.pop_back();
        };
        for (int op = 0; op < 3000; ++op) {
          if (toggle_deferred && t == 0 && op % 50 == 49) {
            RunOn(c, deferred ? addr::kHeapFlushFrees : addr::kHeapDeferFrees, {7});
            deferred = !deferred;
          }
          if (live.empty() || (live.size() < 48 && rng() % 2)) {
            const uint32_t index = indexes[rng() % indexes.size()];
            const uint32_t size = 1 + rng() % 3000;
            const uint32_t block = RunOn(c, addr::kHeapAlloc, {index, size, 0x1234, (rng() % 4 == 0) ? 256u : 0u});
            if (block == 0) {
              ++failures;
              continue;
            }
            rex::FillGuest(base(), block, pattern, size);
            live.push_back({block, size, index});
          } else {
            release(rng() % live.size());
          }
        }
        while (!live.empty()) release(live.size() - 1);
        if (deferred) RunOn(c, addr::kHeapFlushFrees, {7});
      });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    for (uint32_t index : {0u, 4u, 6u}) {
      EXPECT_TRUE(GeneralHeapConsistent(base(), Heap(index))) << index;
      EXPECT_EQ(ReadGeneralHeap(base(), Heap(index)).ring.size(), 3u) << index;
    }
    EXPECT_TRUE(PhysicalHeapConsistent(base(), Heap(2)));
    EXPECT_EQ(ReadRanges(base(), Heap(2)).size(), 1u);
    for (uint32_t n = 0; n < kHeapLockRecordCount; ++n) {
      EXPECT_EQ(Load32(base(), Record(n)), 0u) << n;
      EXPECT_EQ(Run(addr::kHeapMutexTryAcquire, {Record(n)}), 0u) << n;  // nobody kept the mutex
      EXPECT_EQ(Run(addr::kHeapMutexRelease, {Record(n)}), 0u) << n;
    }
  }
};

TEST_F(HeapStressTest, FourThreadsShareOneHeapPair) { RunThreads({{6, 7}, {6, 7}, {7}, {6}}, true); }

TEST_F(HeapStressTest, FourThreadsOnFourHeapPairs) { RunThreads({{0, 1}, {2, 3}, {4, 5}, {6, 7}}, false); }

}  // namespace
}  // namespace game::top_level::testing
