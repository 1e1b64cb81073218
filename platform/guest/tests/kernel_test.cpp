#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "guest/imports.h"
#include "guest/kernel.h"
#include "rex/testing/guest_test.h"

namespace {

using rex::testing::GuestTest;
using namespace guest;

class KernelTest : public GuestTest {
 protected:
  // Runs fn on another host thread and returns its result.
  template <typename F>
  static auto OnOtherThread(F fn) {
    decltype(fn()) result{};
    std::thread t([&] { result = fn(); });
    t.join();
    return result;
  }
};

TEST_F(KernelTest, PhysicalMemoryIsAlignedAndReportsItsProtection) {
  struct Case {
    uint32_t protect;
    uint32_t reported;
  } cases[] = {{0x20000004u, 4u}, {0x20000404u, 0x404u}, {0x20000204u, 0x204u}};
  for (const Case& c : cases) {
    Call(kMmAllocatePhysicalMemoryEx, {0, 0x12345, c.protect, 0, 0xFFFFFFFFu, 0x10000});
    const uint32_t a = uint32_t(Result());
    ASSERT_NE(a, 0u) << std::hex << c.protect;
    EXPECT_EQ(a & 0xFFFFu, 0u);
    for (uint32_t probe : {a, a + 0x12344}) {
      Call(kMmQueryAddressProtect, {probe});
      EXPECT_EQ(Result(), c.reported) << std::hex << c.protect << " at " << probe;
    }
    // The memory is usable through the address handed out.
    rex::Store32(base(), a + 0x12340, 0xCAFEF00Du);
    EXPECT_EQ(rex::Load32(base(), a + 0x12340), 0xCAFEF00Du);
  }
}

TEST_F(KernelTest, ProtectionOfOrdinaryAndMissingMemory) {
  const uint32_t plain = Alloc(0x100);
  EXPECT_EQ(QueryAddressProtect(plain), 4u);
  EXPECT_EQ(QueryAddressProtect(0x82000000u), 4u);  // the image
  EXPECT_EQ(QueryAddressProtect(0x30000000u), 0u);  // never committed
}

TEST_F(KernelTest, FreeReleasesOnlyRangesItHandedOut) {
  const uint32_t a = AllocatePhysicalMemory(0x20000, 0x20000404u);
  ASSERT_NE(a, 0u);
  EXPECT_FALSE(FreePhysicalMemory(a + 0x10000));
  Call(kMmFreePhysicalMemory, {0, a});
  EXPECT_EQ(QueryAddressProtect(a), 0u);
  EXPECT_FALSE(FreePhysicalMemory(a));
  // Zero size, an alignment that is not a power of two, and a range above the highest address fail.
  EXPECT_EQ(AllocatePhysicalMemory(0, 0x20000004u), 0u);
  EXPECT_EQ(AllocatePhysicalMemory(0x10000, 0x20000004u, 0x30000), 0u);
  EXPECT_EQ(AllocatePhysicalMemory(0x10000, 0x20000004u, 0x10000, 0, 0x8000), 0u);
}

TEST_F(KernelTest, MutexWaitResultsIncludingTheOwnersNestedWait) {
  const uint32_t h = CreateMutexObject(false);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(WaitForObject(h, 0), 0u);
  EXPECT_EQ(WaitForObject(h, 0), 0u) << "the owner's nested wait succeeds";
  EXPECT_EQ(OnOtherThread([&] { return WaitForObject(h, 0); }), 258u);
  EXPECT_FALSE(OnOtherThread([&] { return ReleaseMutexObject(h); })) << "only the owner releases";
  EXPECT_TRUE(ReleaseMutexObject(h));
  EXPECT_EQ(OnOtherThread([&] { return WaitForObject(h, 0); }), 258u) << "still held once";
  EXPECT_TRUE(ReleaseMutexObject(h));
  EXPECT_FALSE(ReleaseMutexObject(h));
  EXPECT_EQ(OnOtherThread([&] {
              const uint32_t r = WaitForObject(h, 0);
              ReleaseMutexObject(h);
              return r;
            }),
            0u);
  EXPECT_EQ(WaitForObject(0x1234, 0), 0xFFFFFFFFu);
  const uint32_t event = CreateEventObject(true, false);
  EXPECT_FALSE(ReleaseMutexObject(event));
}

TEST_F(KernelTest, MutexHeldByAnEndedGuestThreadIsAbandoned) {
  const uint32_t h = CreateMutexObject(false);
  auto* t = new rex::system::XHostThread(&kernel(), 0, 0, [h] { return int(WaitForObject(h, 0)); });
  t->Create();
  t->Join();
  EXPECT_EQ(t->exit_code(), 0u);
  t->Release();
  EXPECT_EQ(WaitForObject(h, 0), 128u);
  EXPECT_EQ(WaitForObject(h, 0), 0u) << "the new owner holds it normally";
}

// Waiters blocked without a timeout when the owning guest thread ends are woken, and one gets the
// mutex abandoned; when its guest thread ends holding it too, the other waiter, still blocked, is
// woken the same way.
TEST_F(KernelTest, WaitersBlockedWhenTheOwningGuestThreadEndsAreWokenWithTheMutexAbandoned) {
  const uint32_t h = CreateMutexObject(false);
  Mutant* m = HandleRef<Mutant>(h).get();  // the handle keeps it
  ASSERT_NE(m, nullptr);
  std::atomic<bool> release_owner{false};
  std::atomic<bool> owner_holds{false};
  auto* owner = new rex::system::XHostThread(&kernel(), 0, 0, [&] {
    if (WaitForObject(h, 0) != kWaitObject0) return 1;
    owner_holds = true;
    while (!release_owner) std::this_thread::yield();
    return 0;  // ends holding it
  });
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<uint32_t> results;
  std::vector<rex::system::XThread*> waiters;
  for (int i = 0; i < 2; ++i) {
    waiters.push_back(new rex::system::XHostThread(&kernel(), 0, 0, [&, h] {
      const uint32_t r = WaitForObject(h, kInfinite);
      std::lock_guard lock(mutex);
      results.push_back(r);
      cv.notify_all();
      return 0;  // ends holding it
    }));
  }
  owner->Create();
  while (!owner_holds) std::this_thread::yield();
  for (auto* w : waiters) w->Create();
  while (m->Waiters() != 2) std::this_thread::yield();
  release_owner = true;
  owner->Join();
  {
    // Only a guard against a waiter that is never woken: they are done long before it.
    std::unique_lock lock(mutex);
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return results.size() == 2; }))
        << "a blocked waiter was not woken";
  }
  const auto finished = [&] {
    std::lock_guard lock(mutex);
    return results.size();
  };
  while (finished() != 2) {
    // Let them out: the mutex taken (abandoned) and given back wakes them.
    WaitForObject(h, 0);
    ReleaseMutexObject(h);
    std::this_thread::yield();
  }
  for (auto* t : waiters) t->Join();
  EXPECT_EQ(results, (std::vector<uint32_t>{kWaitAbandoned, kWaitAbandoned}));
  EXPECT_EQ(WaitForObject(h, 0), kWaitAbandoned) << "the last waiter ended holding it";
  EXPECT_TRUE(ReleaseMutexObject(h));
  for (auto* t : waiters) t->Release();
  owner->Release();
  EXPECT_TRUE(CloseHandle(h));
}

// A mutex its last owner takes again without the object's lock: an ended guest thread that holds it
// that way still leaves it abandoned, however it came to hold it.
TEST_F(KernelTest, MutexHeldByAnEndedGuestThreadIsAbandonedHoweverItWasTaken) {
  struct Case {
    const char* name;
    int takes_before;  // taken and given back first, so the last take needs no lock
    int depth;         // acquisitions held at the end
  } cases[] = {{"first take", 0, 1}, {"taken again", 2, 1}, {"taken again, nested", 2, 3}};
  for (const Case& c : cases) {
    const uint32_t h = CreateMutexObject(false);
    auto* t = new rex::system::XHostThread(&kernel(), 0, 0, [h, c] {
      for (int i = 0; i < c.takes_before; ++i) {
        if (WaitForObjectRepeated(h, 0) != kWaitObject0 || !ReleaseMutexObjectRepeated(h)) return 1;
      }
      for (int i = 0; i < c.depth; ++i) {
        if (WaitForObjectRepeated(h, 0) != kWaitObject0) return 2;
      }
      return 0;
    });
    t->Create();
    t->Join();
    EXPECT_EQ(t->exit_code(), 0u) << c.name;
    t->Release();
    EXPECT_EQ(WaitForObject(h, 0), kWaitAbandoned) << c.name;
    EXPECT_TRUE(ReleaseMutexObject(h)) << c.name << ": the new owner holds it once";
    EXPECT_FALSE(ReleaseMutexObject(h)) << c.name;
    EXPECT_TRUE(CloseHandle(h));
  }
}

// A thread that takes a mutex after its last owner (a guest thread) has ended owns it itself, even
// when the host gives it the ended thread's id again: another thread's wait times out, no abandonment.
TEST_F(KernelTest, MutexTakenAfterItsLastOwnerEndedIsNotAbandoned) {
  const uint32_t h = CreateMutexObject(false);
  for (int round = 0; round < 4; ++round) {
    auto* t = new rex::system::XHostThread(&kernel(), 0, 0, [h] {
      const bool ok = WaitForObjectRepeated(h, 0) == kWaitObject0 && ReleaseMutexObjectRepeated(h) &&
                      WaitForObjectRepeated(h, 0) == kWaitObject0 && ReleaseMutexObjectRepeated(h);
      return ok ? 0 : 1;
    });
    t->Create();
    t->Join();
    ASSERT_EQ(t->exit_code(), 0u);
    t->Release();
    std::atomic<int> stage{0};
    uint32_t taken = 0, released = 0;
    std::thread holder([&] {
      taken = WaitForObjectRepeated(h, 0);
      stage = 1;
      while (stage != 2) std::this_thread::yield();
      released = ReleaseMutexObjectRepeated(h);
    });
    while (stage != 1) std::this_thread::yield();
    EXPECT_EQ(WaitForObject(h, 0), kWaitTimeout) << round;
    stage = 2;
    holder.join();
    EXPECT_EQ(taken, kWaitObject0) << round;
    EXPECT_TRUE(released) << round;
  }
}

// Once the handle numbers have gone round, the numbers of handles still open are passed over, and so
// is 0: each handle goes on naming its own object.
TEST_F(KernelTest, HandleNumbersThatGoRoundPassOverOpenHandlesAndZero) {
  SetNextHandleForTest(0xFFFFFFF8u);
  const uint32_t signalled = CreateEventObject(true, true);
  const uint32_t mutex = CreateMutexObject(false);
  const uint32_t after_wrap = CreateEventObject(true, false);
  EXPECT_EQ(signalled, 0xFFFFFFF8u);
  EXPECT_EQ(mutex, 0xFFFFFFFCu);
  EXPECT_EQ(after_wrap, 4u) << "0 names no object";
  SetNextHandleForTest(0xFFFFFFF8u);  // the numbers come round to the open handles again
  const uint32_t unsignalled = CreateEventObject(true, false);
  EXPECT_EQ(unsignalled, 8u);
  EXPECT_EQ(WaitForObject(signalled, 0), kWaitObject0) << "the first event is still the one its handle names";
  EXPECT_EQ(WaitForObject(unsignalled, 0), kWaitTimeout);
  EXPECT_EQ(WaitForObject(mutex, 0), kWaitObject0);
  EXPECT_TRUE(ReleaseMutexObject(mutex));
  for (const uint32_t h : {signalled, mutex, after_wrap, unsignalled}) EXPECT_TRUE(CloseHandle(h)) << std::hex << h;
  // A closed number is free again.
  SetNextHandleForTest(0xFFFFFFF8u);
  const uint32_t again = CreateEventObject(true, false);
  EXPECT_EQ(again, 0xFFFFFFF8u);
  EXPECT_TRUE(CloseHandle(again));
}

// Threads taking one mutex at once (zero-timeout retries on the repeated form, waits without a
// timeout on the plain one), each nesting up to three deep: one thread inside at a time, nested
// releases counted back with their previous counts, and free at the end.
TEST_F(KernelTest, ContendedMutexExcludesAndCountsNesting) {
  const uint32_t h = CreateMutexObject(false);
  Mutant* m = HandleRef<Mutant>(h).get();
  ASSERT_NE(m, nullptr);
  constexpr int kThreads = 4, kRounds = 2000;
  std::atomic<int> inside{0}, overlaps{0}, faults{0};
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 rng(t + 1);
      for (int i = 0; i < kRounds; ++i) {
        if (t % 2 == 0) {
          while (WaitForObjectRepeated(h, 0) != kWaitObject0) std::this_thread::yield();
        } else if (WaitForObject(h, kInfinite) != kWaitObject0) {
          ++faults;
          continue;
        }
        if (inside.fetch_add(1) != 0) ++overlaps;
        ++counter;
        const int nested = int(rng() % 3);
        for (int d = 0; d < nested; ++d) faults += WaitForObjectRepeated(h, 0) != kWaitObject0;
        for (int d = nested; d > 0; --d) {
          int32_t previous = 1;
          faults += m->ReleaseMutant(&previous) != kStatusSuccess || previous != -d;
        }
        inside.fetch_sub(1);
        faults += !(t % 2 == 0 ? ReleaseMutexObjectRepeated(h) : ReleaseMutexObject(h));
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, kThreads * kRounds);
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(faults.load(), 0);
  EXPECT_FALSE(ReleaseMutexObject(h));
  EXPECT_EQ(WaitForObject(h, 0), kWaitObject0) << "free at the end";
  EXPECT_EQ(OnOtherThread([&] { return WaitForObject(h, 0); }), kWaitTimeout);
  EXPECT_TRUE(ReleaseMutexObject(h));
}

TEST_F(KernelTest, NtMutantCallsThroughTheTable) {
  const uint32_t out = Alloc(16);
  Call(kNtCreateMutant, {out, 0, 1});
  EXPECT_EQ(Result(), 0u);
  const uint32_t h = rex::Load32(base(), out);
  ASSERT_NE(h, 0u);
  rex::Store64(base(), out + 8, 0);  // zero timeout: just a test
  const uint32_t status = OnOtherThread([&] {
    PPCContext c = ctx;
    c.r3 = h;
    c.r4 = 0;
    c.r5 = 0;
    c.r6 = out + 8;
    dispatcher().Call(c, kNtWaitForSingleObjectEx);
    return uint32_t(c.r3);
  });
  EXPECT_EQ(status, kStatusTimeout);
  Call(kNtReleaseMutant, {h, out + 4});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(int32_t(rex::Load32(base(), out + 4)), 0) << "previous count of a singly held mutant";
  Call(kNtReleaseMutant, {h, 0});
  EXPECT_EQ(Result(), kStatusMutantNotOwned);
  Call(kNtClose, {h});
  EXPECT_EQ(Result(), 0u);
  Call(kNtReleaseMutant, {h, 0});
  EXPECT_EQ(Result(), kStatusInvalidHandle);
}

// Many handles opened and closed in a random order (past the table's first size, with long runs of
// closed handles): each open handle finds its own object and kind, a closed one nothing.
TEST_F(KernelTest, HandlesFindTheirObjectsThroughManyOpensAndCloses) {
  std::mt19937 rng(7);
  struct Open {
    rex::system::XObject* object;
    bool mutex;
  };
  std::map<uint32_t, Open> open;
  std::vector<uint32_t> closed;
  auto check = [&] {
    for (const auto& [h, o] : open) {
      HandleRef<rex::system::XObject> ref(h);
      ASSERT_EQ(ref.object(), o.object) << std::hex << h;
      EXPECT_EQ(HandleRef<Mutant>(h).get() != nullptr, o.mutex) << std::hex << h;
      EXPECT_EQ(HandleRef<rex::system::XEvent>(h).get() != nullptr, !o.mutex) << std::hex << h;
    }
    for (uint32_t h : closed) EXPECT_EQ(HandleRef<rex::system::XObject>(h).object(), nullptr) << std::hex << h;
  };
  for (int step = 0; step < 6000; ++step) {
    const size_t limit = step < 3000 ? 700 : 40;  // fill well past 256, then mostly close
    if (open.empty() || (open.size() < limit && rng() % 3 != 0)) {
      const bool mutex = rng() % 2;
      const uint32_t h = mutex ? CreateMutexObject(false) : CreateEventObject(true, false);
      ASSERT_NE(h, 0u);
      ASSERT_EQ(open.count(h), 0u) << std::hex << h;
      open[h] = {HandleRef<rex::system::XObject>(h).object(), mutex};
    } else {
      auto it = std::next(open.begin(), rng() % open.size());
      EXPECT_TRUE(CloseHandle(it->first));
      EXPECT_FALSE(CloseHandle(it->first));
      closed.push_back(it->first);
      open.erase(it);
    }
    if (step % 500 == 499) check();
  }
  check();
  for (const auto& [h, o] : open) EXPECT_TRUE(CloseHandle(h));
}

// The repeated forms keep each handle's object per thread: after any close they must look again, so
// a closed handle fails at once even while its object lives on (the cache keeps it). A model of each
// mutex's recursion on this thread checks plain and repeated forms used at random on the same handles.
TEST_F(KernelTest, RepeatedWaitsAndReleasesAgreeWithThePlainFormsThroughCloses) {
  std::mt19937 rng(11);
  std::map<uint32_t, int> held;  // open mutex handle -> acquisitions by this thread
  std::vector<uint32_t> closed;
  for (int step = 0; step < 4000; ++step) {
    const uint32_t r = rng() % 100;
    if (held.empty() || r < 8) {
      const uint32_t h = CreateMutexObject(false);
      ASSERT_NE(h, 0u);
      held[h] = 0;
      continue;
    }
    auto it = std::next(held.begin(), rng() % held.size());
    const uint32_t h = it->first;
    const bool repeated = rng() % 2;
    if (r < 14) {
      // Closed while held or not: the object may stay alive, its handle must not.
      ASSERT_TRUE(CloseHandle(h));
      closed.push_back(h);
      held.erase(it);
    } else if (r < 57) {
      ASSERT_EQ(repeated ? WaitForObjectRepeated(h, 0) : WaitForObject(h, 0), kWaitObject0) << step;
      ++it->second;
    } else {
      ASSERT_EQ(repeated ? ReleaseMutexObjectRepeated(h) : ReleaseMutexObject(h), it->second > 0) << step;
      if (it->second > 0) --it->second;
    }
    if (!closed.empty() && rng() % 4 == 0) {
      const uint32_t gone = closed[rng() % closed.size()];
      ASSERT_EQ(WaitForObjectRepeated(gone, 0), kWaitFailed) << std::hex << gone;
      ASSERT_FALSE(ReleaseMutexObjectRepeated(gone)) << std::hex << gone;
    }
  }
  // A mutex taken through the repeated form is held against other threads, and released by its
  // owner only; an event is waited on as an event and is no mutex to release.
  const uint32_t h = CreateMutexObject(false);
  EXPECT_EQ(WaitForObjectRepeated(h, 0), kWaitObject0);
  EXPECT_EQ(OnOtherThread([&] { return WaitForObjectRepeated(h, 0); }), kWaitTimeout);
  EXPECT_FALSE(OnOtherThread([&] { return ReleaseMutexObjectRepeated(h); }));
  EXPECT_TRUE(ReleaseMutexObjectRepeated(h));
  EXPECT_EQ(OnOtherThread([&] {
              const uint32_t r = WaitForObjectRepeated(h, 0);
              ReleaseMutexObject(h);
              return r;
            }),
            kWaitObject0);
  const uint32_t event = CreateEventObject(false, true);
  EXPECT_EQ(WaitForObjectRepeated(event, 0), kWaitObject0);
  EXPECT_EQ(WaitForObjectRepeated(event, 0), kWaitTimeout) << "an auto-reset event was consumed";
  EXPECT_FALSE(ReleaseMutexObjectRepeated(event));
}

// The handle the repeated forms used last is the one they look at first: closing it (held or not)
// makes both fail at once, while another handle's close leaves the others working.
TEST_F(KernelTest, RepeatedFormsFailOnTheHandleTheyUsedLastOnceItIsClosed) {
  for (const bool held : {false, true}) {
    const uint32_t kept = CreateMutexObject(false), h = CreateMutexObject(false);
    ASSERT_EQ(WaitForObjectRepeated(kept, 0), kWaitObject0);
    ASSERT_TRUE(ReleaseMutexObjectRepeated(kept));
    ASSERT_EQ(WaitForObjectRepeated(h, 0), kWaitObject0);
    if (!held) {
      ASSERT_TRUE(ReleaseMutexObjectRepeated(h));
    }
    ASSERT_TRUE(CloseHandle(h));
    EXPECT_EQ(WaitForObjectRepeated(h, 0), kWaitFailed) << held;
    EXPECT_FALSE(ReleaseMutexObjectRepeated(h)) << held;
    EXPECT_EQ(WaitForObjectRepeated(kept, 0), kWaitObject0) << held;
    EXPECT_TRUE(ReleaseMutexObjectRepeated(kept)) << held;
    EXPECT_TRUE(CloseHandle(kept));
  }
}

// A RepeatedMutex kept beside a handle gives the repeated forms' results without looking the handle
// up again: against a model of this thread's acquisitions through closes, against other threads
// (which keep their own), for an event, and for a handle number that a new kernel state gives to a
// new mutex while the old object is gone.
TEST_F(KernelTest, AKeptRepeatedMutexFollowsItsHandle) {
  const MutexCaller me;
  std::mt19937 rng(17);
  struct Kept {
    RepeatedMutex mutex;
    int held = 0;
  };
  std::map<uint32_t, Kept> open;
  std::vector<uint32_t> closed;
  RepeatedMutex stale;  // used on closed handles only
  for (int step = 0; step < 3000; ++step) {
    const uint32_t r = rng() % 100;
    if (open.empty() || r < 8) {
      open[CreateMutexObject(false)];
      continue;
    }
    auto it = std::next(open.begin(), rng() % open.size());
    const uint32_t h = it->first;
    Kept& k = it->second;
    if (r < 14) {
      ASSERT_TRUE(CloseHandle(h));
      closed.push_back(h);
      // The kept entry found the object before the close: it must fail now all the same.
      ASSERT_EQ(k.mutex.TryWait(h, me), kWaitFailed) << step;
      ASSERT_FALSE(k.mutex.Release(h, me)) << step;
      open.erase(it);
    } else if (r < 57) {
      ASSERT_EQ(k.mutex.TryWait(h, me), kWaitObject0) << step;
      ++k.held;
    } else {
      ASSERT_EQ(k.mutex.Release(h, me), k.held > 0) << step;
      if (k.held > 0) --k.held;
    }
    if (!closed.empty() && rng() % 4 == 0) {
      ASSERT_EQ(stale.TryWait(closed[rng() % closed.size()], me), kWaitFailed);
    }
  }

  // Held through a kept entry against another thread; taken by that thread, it is not taken here.
  const uint32_t h = CreateMutexObject(false);
  RepeatedMutex mine;
  ASSERT_EQ(mine.TryWait(h, me), kWaitObject0);
  EXPECT_EQ(OnOtherThread([&] {
              RepeatedMutex theirs;
              const MutexCaller them;
              return theirs.TryWait(h, them) * 2 + theirs.Release(h, them);
            }),
            kWaitTimeout * 2);
  EXPECT_TRUE(mine.Release(h, me));
  EXPECT_EQ(OnOtherThread([&] {
              RepeatedMutex theirs;
              return theirs.TryWait(h, MutexCaller{});  // and kept: that thread ends owning it
            }),
            kWaitObject0);
  EXPECT_EQ(mine.TryWait(h, me), kWaitTimeout);
  EXPECT_FALSE(mine.Release(h, me));

  const uint32_t event = CreateEventObject(false, true);
  RepeatedMutex on_event;
  EXPECT_EQ(on_event.TryWait(event, me), kWaitObject0);
  EXPECT_EQ(on_event.TryWait(event, me), kWaitTimeout) << "an auto-reset event was consumed";
  EXPECT_FALSE(on_event.Release(event, me));

  // A new kernel state numbers its handles from the start again.
  TearDown();
  SetUp();
  uint32_t again = 0;
  while (again < h) again = CreateMutexObject(false);
  ASSERT_EQ(again, h);
  EXPECT_EQ(mine.TryWait(h, me), kWaitObject0);
  EXPECT_EQ(OnOtherThread([&] { return WaitForObject(h, 0); }), kWaitTimeout) << "the new mutex is held";
  EXPECT_TRUE(ReleaseMutexObject(h));
  EXPECT_FALSE(mine.Release(h, me));
}

TEST_F(KernelTest, EventsAutoAndManualReset) {
  const uint32_t automatic = CreateEventObject(false, false);
  const uint32_t manual = CreateEventObject(true, true);
  EXPECT_EQ(WaitForObject(automatic, 0), 258u);
  EXPECT_TRUE(SetEventObject(automatic));
  EXPECT_EQ(WaitForObject(automatic, 0), 0u);
  EXPECT_EQ(WaitForObject(automatic, 0), 258u) << "an automatic event is consumed by one wait";
  EXPECT_EQ(WaitForObject(manual, 0), 0u);
  EXPECT_EQ(WaitForObject(manual, 0), 0u);
  EXPECT_TRUE(ResetEventObject(manual));
  EXPECT_EQ(WaitForObject(manual, 0), 258u);
  EXPECT_TRUE(CloseHandle(manual));
  EXPECT_FALSE(SetEventObject(manual));
  const uint32_t mutex = CreateMutexObject(false);
  EXPECT_FALSE(SetEventObject(mutex));

  const uint32_t out = Alloc(8);
  Call(kNtCreateEvent, {out, 0, 1, 0});
  const uint32_t h = rex::Load32(base(), out);
  Call(kNtSetEvent, {h, out + 4});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(rex::Load32(base(), out + 4), 0u);
  Call(kWaitForObject, {h, 0});
  EXPECT_EQ(Result(), 0u);
}

TEST_F(KernelTest, WaitTimeoutsRelativeAndAbsolute) {
  AdvanceClock(5'000'000'000ull);
  const int64_t now = int64_t(SystemTime());
  const uint32_t out = Alloc(8);
  Call(kKeQuerySystemTime, {out});
  EXPECT_EQ(int64_t(rex::Load64(base(), out)), now);
  struct Case {
    int64_t timeout;
    int64_t microseconds;
  } cases[] = {
      {-10, 1}, {-15'000'000, 1'500'000}, {0, 0}, {now - 1, 0}, {now, 0},
      {now + 10'000'000, 1'000'000},  // a deadline one second ahead
      {INT64_MIN, 922337203685477580},
  };
  for (const Case& c : cases) EXPECT_EQ(WaitTimeoutMicroseconds(c.timeout), c.microseconds) << c.timeout;
}

TEST_F(KernelTest, CriticalSectionIsRecursiveForItsOwnerOnly) {
  const uint32_t cs = Alloc(28);
  rex::FillGuest(base(), cs, 0xAB, 28);
  Call(kRtlInitializeCriticalSection, {cs});
  EXPECT_EQ(rex::Load32(base(), cs + 16), 0xFFFFFFFFu);
  EXPECT_EQ(rex::Load32(base(), cs + 24), 0u);
  Call(kRtlEnterCriticalSection, {cs});
  Call(kRtlEnterCriticalSection, {cs});
  EXPECT_EQ(rex::Load32(base(), cs + 16), 1u);
  EXPECT_EQ(rex::Load32(base(), cs + 20), 2u);
  EXPECT_EQ(rex::Load32(base(), cs + 24), CurrentGuestThreadId());
  EXPECT_FALSE(OnOtherThread([&] { return TryEnterCriticalSection(base(), cs); }));
  OnOtherThread([&] {
    LeaveCriticalSection(base(), cs);  // not the owner: no effect
    return 0;
  });
  EXPECT_EQ(rex::Load32(base(), cs + 20), 2u);
  Call(kRtlLeaveCriticalSection, {cs});
  EXPECT_FALSE(OnOtherThread([&] { return TryEnterCriticalSection(base(), cs); }));
  Call(kRtlLeaveCriticalSection, {cs});
  EXPECT_EQ(rex::Load32(base(), cs + 24), 0u);
  EXPECT_TRUE(OnOtherThread([&] {
    const bool entered = TryEnterCriticalSection(base(), cs);
    LeaveCriticalSection(base(), cs);
    return entered;
  }));
}

TEST_F(KernelTest, CriticalSectionExcludesConcurrentThreads) {
  const uint32_t cs = Alloc(28);
  const uint32_t counter = Alloc(4);
  InitializeCriticalSection(base(), cs);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        EnterCriticalSection(base(), cs);
        rex::Store32(base(), counter, rex::Load32(base(), counter) + 1);
        LeaveCriticalSection(base(), cs);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(rex::Load32(base(), counter), 8000u);
}

TEST_F(KernelTest, PerformanceCounterFollowsTheClock) {
  const uint32_t out = Alloc(16);
  Call(kReadPerformanceFrequency, {out});
  EXPECT_EQ(Result(), 1u);
  EXPECT_EQ(rex::Load64(base(), out), 50'000'000u);
  Call(kReadPerformanceCounter, {out});
  const uint64_t t0 = rex::Load64(base(), out);
  AdvanceClock(2'000'000);  // 2 ms
  Call(kReadPerformanceCounter, {out + 8});
  EXPECT_EQ(rex::Load64(base(), out + 8) - t0, 100'000u);
  Call(kReadTickCount);
  EXPECT_EQ(Result(), 2u);
  Call(kReadPerformanceCounter, {0});
  EXPECT_EQ(Result(), 0u);
  Call(kKeQueryPerformanceFrequency);
  EXPECT_EQ(Result(), 50'000'000u);
}

TEST_F(KernelTest, ThreadIdsAreNonzeroStableAndDistinct) {
  Call(kCurrentGuestThreadId);
  const uint32_t mine = uint32_t(Result());
  EXPECT_NE(mine, 0u);
  EXPECT_EQ(CurrentGuestThreadId(), mine);
  const uint32_t other = OnOtherThread([] { return CurrentGuestThreadId(); });
  EXPECT_NE(other, 0u);
  EXPECT_NE(other, mine);
  auto* t = new rex::system::XHostThread(&kernel(), 0, 0, [] { return int(CurrentGuestThreadId()); });
  t->Create();
  t->Join();
  EXPECT_EQ(t->exit_code(), t->thread_id());
  t->Release();
}

TEST_F(KernelTest, DebugPrintLogsTheFormattedText) {
  const uint32_t fmt = Alloc(64);
  LayString(fmt, "main returned %d (%s)\n");
  const uint32_t text = Alloc(16);
  LayString(text, "ok");
  Call(kDbgPrint, {fmt, uint64_t(-3), text});
  EXPECT_TRUE(Logged("main returned -3 (ok)"));
}

TEST_F(KernelTest, EndingTheTitleUnwindsAndIsRecorded) {
  EXPECT_FALSE(LastTitleEnd().ended);
  EXPECT_THROW(Call(kXamLoaderTerminateTitle), TitleEnd);
  EXPECT_TRUE(LastTitleEnd().ended);
  EXPECT_EQ(LastTitleEnd().kind, TitleEndKind::kTerminateTitle);
  try {
    Call(kKeBugCheck, {0xF4});
    FAIL() << "a bug check returned";
  } catch (const TitleEnd& e) {
    EXPECT_EQ(e.kind(), TitleEndKind::kBugCheck);
    EXPECT_EQ(e.code(), 0xF4u);
  }
  EXPECT_TRUE(Logged("bug check 000000F4: the title stops"));
}

}  // namespace
