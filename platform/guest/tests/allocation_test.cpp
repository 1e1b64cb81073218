#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "test_operators.h"
#include "guest/allocation.h"
#include "guest/exceptions.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/kernel.h"
#include "rex/runtime.h"
#include "rex/testing/guest_test.h"

namespace {

using namespace guest;
using rex::testing::GuestTest;

using DefaultHeapTest = GuestTest;

// A long churn of allocations and frees of mixed sizes (small ones and ones past a page) against a
// host model: live blocks never overlap, the live count is exact, a freed block comes back for the
// next allocation of its rounded size (last freed first), and a second free is ignored.
TEST_F(DefaultHeapTest, ChurnKeepsBlocksDisjointCountsExactAndReusesFreedBlocksBySize) {
  const uint32_t baseline = DefaultHeapLiveBlocks();
  std::mt19937 random(44);
  std::map<uint32_t, uint32_t> live;  // block -> rounded size
  std::map<uint32_t, std::vector<uint32_t>> freed;
  const auto rounded = [](uint32_t size) { return size == 0 ? 16u : (size + 15) & ~15u; };
  for (int step = 0; step < 20000; ++step) {
    if (live.empty() || random() % 5 < 3) {
      const uint32_t size = random() % 8 == 0 ? 4000 + random() % 9000 : random() % 200;
      const uint32_t block = DefaultHeapAllocate(size);
      ASSERT_NE(block, 0u);
      ASSERT_EQ(block % 16, 0u);
      auto& list = freed[rounded(size)];
      if (!list.empty()) {
        ASSERT_EQ(block, list.back()) << "size " << size;
        list.pop_back();
      }
      const auto after = live.lower_bound(block);
      if (after != live.end()) { ASSERT_LE(block + rounded(size), after->first); }
      if (after != live.begin()) { ASSERT_LE(std::prev(after)->first + std::prev(after)->second, block); }
      live[block] = rounded(size);
    } else {
      auto it = std::next(live.begin(), long(random() % live.size()));
      DefaultHeapFree(it->first);
      freed[it->second].push_back(it->first);
      const uint32_t block = it->first;
      live.erase(it);
      if (step % 7 == 0) DefaultHeapFree(block);  // a second free changes nothing
    }
    ASSERT_EQ(DefaultHeapLiveBlocks() - baseline, live.size());
  }
  for (const auto& [block, size] : live) DefaultHeapFree(block);
  EXPECT_EQ(DefaultHeapLiveBlocks(), baseline);
}

// A free of an address that no live block starts at changes nothing, whether it lies inside a small
// or a large live block, off the granule, at a freed block or where nothing was handed out; the live
// blocks stay live (each frees exactly once afterwards) and no such address is ever handed out.
TEST_F(DefaultHeapTest, FreesOfAddressesNoLiveBlockStartsAtChangeNothing) {
  const uint32_t baseline = DefaultHeapLiveBlocks();
  const uint32_t small = DefaultHeapAllocate(40), large = DefaultHeapAllocate(5000);
  const uint32_t freed = DefaultHeapAllocate(64);
  DefaultHeapFree(freed);
  ASSERT_EQ(DefaultHeapLiveBlocks() - baseline, 2u);
  const uint32_t bad[] = {small + 16, small + 32, small + 4, large + 16, large + 4096, large + 4, freed,
                          0x10000u, 0xFFFFFFF0u, 0};
  for (uint32_t address : bad) {
    DefaultHeapFree(address);
    EXPECT_EQ(DefaultHeapLiveBlocks() - baseline, 2u) << std::hex << address;
  }
  std::vector<uint32_t> taken;
  for (uint32_t size : {16u, 32u, 48u, 64u, 4096u, 4992u}) {
    for (int i = 0; i < 3; ++i) taken.push_back(DefaultHeapAllocate(size));
  }
  for (uint32_t address : bad) {
    if (address != freed) {
      EXPECT_EQ(std::count(taken.begin(), taken.end(), address), 0) << std::hex << address;
    }
  }
  for (uint32_t block : taken) DefaultHeapFree(block);
  for (uint32_t block : {small, large}) {
    DefaultHeapFree(block);
    DefaultHeapFree(block);
  }
  EXPECT_EQ(DefaultHeapLiveBlocks(), baseline);
}

// One thread's share of a churn: blocks of 16 to 64 bytes allocated and freed at random, each held
// block marked with `mark` and checked when freed; at_step(step) runs before each step. Returns the
// number of failed allocations and changed marks.
template <typename AtStep>
int ChurnMarkedBlocks(uint8_t* base, uint32_t mark, uint32_t seed, int steps, AtStep&& at_step) {
  std::mt19937 random(seed);
  std::vector<uint32_t> held;
  int faults = 0;
  for (int step = 0; step < steps; ++step) {
    at_step(step);
    if (held.empty() || random() % 2 == 0) {
      const uint32_t block = DefaultHeapAllocate(16 * (1 + random() % 4));
      if (block == 0) {
        ++faults;
        continue;
      }
      rex::Store32(base, block, mark);
      held.push_back(block);
    } else {
      const size_t i = random() % held.size();
      if (rex::Load32(base, held[i]) != mark) ++faults;
      DefaultHeapFree(held[i]);
      held[i] = held.back();
      held.pop_back();
    }
  }
  for (uint32_t block : held) {
    if (rex::Load32(base, block) != mark) ++faults;
    DefaultHeapFree(block);
  }
  return faults;
}

// Threads allocating and freeing at once never hold the same block together: each writes its mark
// into every block it holds and finds it unchanged when it frees the block, and the live count comes
// back to where it was.
TEST_F(DefaultHeapTest, ThreadsAllocatingAtOnceNeverShareABlock) {
  const uint32_t baseline = DefaultHeapLiveBlocks();
  constexpr int kThreads = 4, kSteps = 20000;
  std::vector<int> faults(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t, &faults] {
      faults[t] = ChurnMarkedBlocks(base(), uint32_t(t), uint32_t(100 + t), kSteps, [](int) {});
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(faults, std::vector<int>(kThreads, 0));
  EXPECT_EQ(DefaultHeapLiveBlocks(), baseline);
}

// The thread that made the heap keeps allocating and freeing while other threads join in part way
// through: from the first of them on, no block is held by two threads at once, and the counts add up.
TEST_F(DefaultHeapTest, TheHeapsMakerAndLaterThreadsNeverShareABlock) {
  const uint32_t baseline = DefaultHeapLiveBlocks();  // this thread makes the heap
  constexpr int kThreads = 3, kSteps = 30000;
  std::vector<int> faults(kThreads + 1, 0);
  std::vector<std::thread> threads;
  faults[kThreads] = ChurnMarkedBlocks(base(), kThreads, 200 + kThreads, kSteps, [&](int step) {
    if (step % 5000 != 1000 || threads.size() == size_t(kThreads)) return;
    const int t = int(threads.size());
    threads.emplace_back([this, t, &faults] {
      faults[t] = ChurnMarkedBlocks(base(), uint32_t(t), uint32_t(200 + t), kSteps, [](int) {});
    });
  });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(faults, std::vector<int>(kThreads + 1, 0));
  EXPECT_EQ(DefaultHeapLiveBlocks(), baseline);
}

// Each kernel state has a heap of its own, also one made where an earlier one stood: blocks left live
// in a runtime that is gone count in none after it.
TEST_F(DefaultHeapTest, EachKernelStateMadeAgainHasAHeapOfItsOwn) {
  std::vector<uint32_t> counts;
  for (int round = 0; round < 3; ++round) {
    rex::Runtime other;
    ASSERT_TRUE(other.Setup(rex::PPCImageInfo{}));
    counts.push_back(DefaultHeapLiveBlocks());
    for (int i = 0; i < 3; ++i) ASSERT_NE(DefaultHeapAllocate(24), 0u);
    EXPECT_EQ(DefaultHeapLiveBlocks(), counts.back() + 3);
  }
  EXPECT_EQ(counts, std::vector<uint32_t>(3, counts[0]));
  rex::system::set_kernel_state(&kernel());
  rex::runtime::SetCurrentDispatcher(&dispatcher());
  const uint32_t before = DefaultHeapLiveBlocks();
  const uint32_t block = DefaultHeapAllocate(24);
  EXPECT_EQ(DefaultHeapLiveBlocks(), before + 1);
  DefaultHeapFree(block);
  EXPECT_EQ(DefaultHeapLiveBlocks(), before);
}

// One scripted run of allocations (sizes around the small blocks' bound among them), frees of live
// blocks and of addresses no live block starts at, through both entry points: every address handed
// out and every live count, in order.
std::vector<uint32_t> ScriptedHeapRun(uint8_t* base) {
  std::mt19937 random(57);
  PPCContext ctx{};
  std::vector<std::pair<uint32_t, uint32_t>> live;  // block, size
  std::vector<uint32_t> seen;
  constexpr uint32_t kSizes[] = {0, 1, 16, 17, 32, 168, 252, 4079, 4080, 4081, 4096, 6000};
  for (int step = 0; step < 6000; ++step) {
    const uint32_t pick = random() % 10;
    if (live.empty() || pick < 5) {
      const uint32_t size = random() % 3 == 0 ? kSizes[random() % std::size(kSizes)] : random() % 300;
      live.emplace_back(step % 2 ? GuestNew(ctx, base, size) : DefaultHeapAllocate(size), size);
      seen.push_back(live.back().first);
    } else if (pick < 9) {
      const size_t i = random() % live.size();
      if (step % 2) {
        GuestDelete(ctx, base, live[i].first);
      } else {
        DefaultHeapFree(live[i].first);
      }
      if (random() % 4 == 0) DefaultHeapFree(live[i].first);  // already freed
      live[i] = live.back();
      live.pop_back();
    } else {
      const auto [block, size] = live[random() % live.size()];
      DefaultHeapFree(block + 8);
      if (size > 16) DefaultHeapFree(block + 16);
    }
    seen.push_back(DefaultHeapLiveBlocks());
  }
  return seen;
}

// The heap's maker runs the common cases on a path of its own; any other thread takes the general
// path. The same script hands out the same blocks in the same order and counts the same on both.
TEST_F(DefaultHeapTest, TheMakersPathAndTheGeneralPathHandOutTheSameBlocks) {
  std::vector<uint32_t> by_maker, by_other;
  {
    rex::Runtime fresh;
    ASSERT_TRUE(fresh.Setup(rex::PPCImageInfo{}));
    by_maker = ScriptedHeapRun(fresh.base());
  }
  {
    rex::Runtime fresh;
    ASSERT_TRUE(fresh.Setup(rex::PPCImageInfo{}));
    DefaultHeapLiveBlocks();  // this thread makes the heap
    std::thread other([&] { by_other = ScriptedHeapRun(fresh.base()); });
    other.join();
  }
  rex::system::set_kernel_state(&kernel());
  rex::runtime::SetCurrentDispatcher(&dispatcher());
  ASSERT_EQ(by_maker.size(), by_other.size());
  EXPECT_TRUE(by_maker == by_other);
}

// Blocks freed in runs: the same blocks handed out afterwards, in the same order, and the same live
// counts as freeing each of them in turn. The runs mix sizes (small and searched ones), reach past a
// size's free room (which grows), and hold blocks freed before and addresses that were never blocks.
std::vector<uint32_t> RunsOfFrees(uint8_t* base, bool together) {
  std::mt19937 random(99);
  PPCContext ctx{};
  std::vector<uint32_t> live, seen;
  constexpr uint32_t kSizes[] = {1, 16, 32, 32, 32, 168, 4079, 4096, 6000};
  for (int step = 0; step < 400; ++step) {
    for (uint32_t n = random() % 40; n > 0; --n) {
      live.push_back(GuestNew(ctx, base, kSizes[random() % std::size(kSizes)]));
      seen.push_back(live.back());
    }
    std::shuffle(live.begin(), live.end(), random);
    std::vector<uint32_t> run(live.begin(), live.begin() + random() % (live.size() + 1));
    live.erase(live.begin(), live.begin() + run.size());
    if (!run.empty() && random() % 4 == 0) run.insert(run.begin() + random() % run.size(), run.front() + 16);
    if (!run.empty() && random() % 4 == 0) run.push_back(run.front());  // freed already
    if (together) {
      DefaultHeapFreeEach(run.data(), run.size());
    } else {
      for (uint32_t block : run) DefaultHeapFree(block);
    }
    seen.push_back(DefaultHeapLiveBlocks());
  }
  return seen;
}

TEST_F(DefaultHeapTest, BlocksFreedTogetherComeBackAsWhenFreedOneAfterAnother) {
  EXPECT_TRUE(DefaultHeapServesDelete());
  std::vector<uint32_t> together, each;
  for (auto [into, runs] : {std::pair{&together, true}, std::pair{&each, false}}) {
    rex::Runtime fresh;
    ASSERT_TRUE(fresh.Setup(rex::PPCImageInfo{}));
    *into = RunsOfFrees(fresh.base(), runs);
  }
  rex::system::set_kernel_state(&kernel());
  rex::runtime::SetCurrentDispatcher(&dispatcher());
  ASSERT_EQ(together.size(), each.size());
  EXPECT_TRUE(together == each);
  FakeAt(guest_tests::kTestOperatorDelete);
  EXPECT_FALSE(DefaultHeapServesDelete());
}

// The library's allocation goes to whatever stands at OperatorNew and OperatorDelete, with the
// caller's registers untouched, whether the default stand-in or a replacement serves them.
TEST_F(DefaultHeapTest, GuestNewAndDeleteKeepTheCallersRegistersAndHonourAReplacement) {
  ctx.r3 = 0x1111;
  ctx.r4 = 0x2222;
  const uint32_t block = GuestNew(ctx, base(), 40);
  EXPECT_NE(block, 0u);
  GuestDelete(ctx, base(), block);
  EXPECT_EQ(ctx.r3, 0x1111u);
  EXPECT_EQ(ctx.r4, 0x2222u);
  EXPECT_EQ(GuestNew(ctx, base(), 40), block);  // the freed block came back

  FakeAt(guest_tests::kTestOperatorNew).Returns(0x40001230u);
  auto& deleted = FakeAt(guest_tests::kTestOperatorDelete);
  EXPECT_EQ(GuestNew(ctx, base(), 40), 0x40001230u);
  GuestDelete(ctx, base(), 0x40001230u);
  EXPECT_EQ(deleted.count(), 1u);
  EXPECT_EQ(ctx.r3, 0x1111u);
}

// A replacement at one of the two operators leaves the other one's calls with the default heap, also
// right after both took the common path, and the default one put back is used again.
TEST_F(DefaultHeapTest, AReplacementAtOneOperatorLeavesTheOtherOnTheDefaultHeap) {
  GuestDelete(ctx, base(), GuestNew(ctx, base(), 24));  // both stand
  const rex::runtime::GuestFunction default_delete = dispatcher().Lookup(guest_tests::kTestOperatorDelete);
  auto& deleted = FakeAt(guest_tests::kTestOperatorDelete);
  const uint32_t before = DefaultHeapLiveBlocks();
  const uint32_t block = GuestNew(ctx, base(), 24);
  EXPECT_EQ(DefaultHeapLiveBlocks(), before + 1);
  GuestDelete(ctx, base(), block);
  EXPECT_EQ(deleted.count(), 1u);
  EXPECT_EQ(DefaultHeapLiveBlocks(), before + 1);

  dispatcher().SetFunction(guest_tests::kTestOperatorDelete, default_delete);
  auto& made = FakeAt(guest_tests::kTestOperatorNew).Returns(0x40001230u);
  EXPECT_EQ(GuestNew(ctx, base(), 24), 0x40001230u);
  EXPECT_EQ(made.count(), 1u);
  GuestDelete(ctx, base(), block);
  EXPECT_EQ(deleted.count(), 1u);
  EXPECT_EQ(DefaultHeapLiveBlocks(), before);
}

// A test or tool that links no owner of the game's operator addresses names none: GuestNew and
// GuestDelete are then served by the default heap, and a heap with nothing left throws the guest's
// allocation failure instead of calling address 0.
TEST_F(DefaultHeapTest, WithNoOperatorsNamedTheDefaultHeapServesNewAndDelete) {
  struct NamedAgain {
    ~NamedAgain() { NameAllocatorOperators(guest_tests::kTestOperatorNew, guest_tests::kTestOperatorDelete); }
  } named_again;
  NameAllocatorOperators(0, 0);
  const uint32_t before = DefaultHeapLiveBlocks();
  const uint32_t block = GuestNew(ctx, base(), 48);
  EXPECT_NE(block, 0u);
  EXPECT_EQ(DefaultHeapLiveBlocks(), before + 1);
  GuestDelete(ctx, base(), block);
  EXPECT_EQ(DefaultHeapLiveBlocks(), before);
  EXPECT_THROW(GuestNew(ctx, base(), 0xF0000000u), GuestThrow);  // more than the heap ever gives
}

}  // namespace
