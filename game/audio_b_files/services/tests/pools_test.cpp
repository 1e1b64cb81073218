/*
 * Calls the guest's fixed-block pool and memory hook functions and compares their answers, the
 * guest words they leave and the messages they report with expected values. The pool fixture
 * builds its pools in a dirty, misaligned area, while the hook tests start from a freshly
 * initialised block and put fakes at test addresses. Messages pile up during a test, so loops that
 * check them clear the record first.
 */
#include <random>
#include <vector>

#include "game/audio_b_base/testing/audio_b_test.h"
#include "game/audio_b_files/addresses.h"
#include "game/audio_b_files/layouts.h"

namespace game::audio_b_files {
namespace {

using Msgs = std::vector<uint32_t>;

class PoolTest : public audio_b_base::AudioBTest {
 protected:
  uint32_t Create(uint32_t block_size, uint32_t count) {
    const uint32_t size = CallR(addr::kSndBFixedPoolWorkSize, {block_size, count});
    // A work size has 112 fixed bytes but the blocks start 104 past the pool, which leaves 8 spare
    // to round the start up to a multiple of 8. The extra 8 bytes here keep the shifted area
    // inside its own allocation.
    const uint32_t area = Alloc(size + 8) + 4;  // deliberately misaligned
    // The fill must come before the create call: fields the tests expect to be zero then read zero
    // only if the pool code cleared them.
    rex::FillGuest(base(), area, 0xAB, size);
    return CallR(addr::kSndBFixedPoolCreate, {block_size, count, area, size});
  }
  // The word at kFlags is the address of an array with one byte per block, 1 while the block is
  // out.
  uint32_t Flag(uint32_t pool, uint32_t i) { return rex::Load8(base(), Word(pool + fixed_pool::kFlags) + i); }
};

TEST_F(PoolTest, WorkSizes) {
  // Blocks round up to 8 bytes, the flag bytes together round up to 8, and 112 is fixed: 144 x 5
  // gives 720 + 8 + 112 = 840, and 9 x 9 gives 144 + 16 + 112 = 272.
  const struct {
    uint32_t s, n, size;
  } cases[] = {{1, 1, 128}, {144, 5, 840}, {8, 0, 112}, {9, 9, 8 * (2 * 9 + 2 + 14)}};
  for (const auto& c : cases) EXPECT_EQ(CallR(addr::kSndBFixedPoolWorkSize, {c.s, c.n}), c.size) << c.s << "x" << c.n;
  EXPECT_TRUE(Messages().empty());
}

TEST_F(PoolTest, WorkSizesThatWouldWrapAreRefused) {
  // 32-bit arithmetic would give 8 * (0x20000000 * 1 + 1 + 14) = 120 for these.
  const std::pair<uint32_t, uint32_t> cases[] = {{0xFFFFFFF8, 1}, {8, 0x20000000}, {0x10000, 0x10000}, {0xFFFFFFFF, 2}};
  for (const auto& [s, n] : cases) {
    ClearSeen();
    EXPECT_EQ(CallR(addr::kSndBFixedPoolWorkSize, {s, n}), 0u) << s << "x" << n;
    // A size that wrapped to a small number would seem to fit this 128-byte area, so the refusal
    // has to come from the overflow itself.
    EXPECT_EQ(CallR(addr::kSndBFixedPoolCreate, {s, n, Alloc(128), 128}), 0u);
    EXPECT_EQ(Messages(), (Msgs{addr::text::kMsgPoolBadSize, addr::text::kMsgPoolBadSize}));
  }
  EXPECT_EQ(CallR(addr::kSndBFixedPoolWorkSize, {0x10000, 0x7FF0}), 0x7FF08060u) << "large sizes below the limit answer";
}

TEST_F(PoolTest, LayoutAllocOrderReuseAndClearing) {
  const uint32_t pool = Create(5, 3);
  ASSERT_NE(pool, 0u);
  EXPECT_EQ(pool % 8, 0u);
  EXPECT_EQ(Word(pool + fixed_pool::kStride), 8u);
  EXPECT_EQ(Word(pool + fixed_pool::kCount), 3u);
  EXPECT_EQ(Word(pool + fixed_pool::kFirstBlock), pool + 104);
  EXPECT_EQ(Word(pool + fixed_pool::kFlags), pool + 104 + 24);
  EXPECT_NE(Word(pool + fixed_pool::kLock), 0u);

  const uint32_t stride_out = Alloc(4);
  std::vector<uint32_t> blocks;
  for (int i = 0; i < 3; ++i) blocks.push_back(CallR(addr::kSndBFixedPoolAlloc, {pool, stride_out}));
  EXPECT_EQ(blocks, (std::vector<uint32_t>{pool + 104, pool + 112, pool + 120}));
  EXPECT_EQ(Word(stride_out), 8u);
  EXPECT_EQ(CallR(addr::kSndBFixedPoolAlloc, {pool, 0}), 0u) << "exhaustion answers 0";
  EXPECT_TRUE(Messages().empty()) << "exhaustion is silent";
  EXPECT_EQ(Word(pool + fixed_pool::kInUse), 3u);

  // The block is dirtied before it goes back, so the zeros read after the next alloc show that the
  // pool cleared it.
  rex::FillGuest(base(), blocks[1], 0x5A, 8);
  Call(addr::kSndBFixedPoolFree, {pool, blocks[1]});
  EXPECT_EQ(Word(pool + fixed_pool::kInUse), 2u);
  EXPECT_EQ(CallR(addr::kSndBFixedPoolGet, {pool, 1}), 0u) << "a free block's index answers 0";
  EXPECT_EQ(CallR(addr::kSndBFixedPoolAlloc, {pool, 0}), blocks[1]);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(rex::Load8(base(), blocks[1] + i), 0u);
  EXPECT_EQ(Word(pool + fixed_pool::kPeak), 3u);
  EXPECT_EQ(CallR(addr::kSndBFixedPoolGet, {pool, 2}), blocks[2]);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(PoolTest, BadFreesAndIndicesReportAndChangeNothing) {
  const uint32_t pool = Create(16, 2);
  const uint32_t a = CallR(addr::kSndBFixedPoolAlloc, {pool, 0});
  Call(addr::kSndBFixedPoolFree, {pool, a});
  ClearSeen();
  // In order: a block already free, an address inside a block (the stride is 16), one stride
  // before the first block, the first address past both blocks, and null. The count is already 0,
  // so a bad free that was still counted would wrap it.
  for (uint32_t bad : {a, a + 8, a - 16, a + 32, 0u}) {
    Call(addr::kSndBFixedPoolFree, {pool, bad});
    EXPECT_EQ(Word(pool + fixed_pool::kInUse), 0u) << bad;
  }
  EXPECT_EQ(Messages(), Msgs(5, addr::text::kMsgPoolBadFree));
  ClearSeen();
  for (uint32_t index : {0xFFFFFFFFu, 2u}) EXPECT_EQ(CallR(addr::kSndBFixedPoolGet, {pool, index}), 0u);
  const auto seen = SeenNotices();
  ASSERT_EQ(seen.size(), 2u);
  for (const auto& notice : seen) EXPECT_EQ(notice.text, "SndBFixedPool: block index out of range: invalid argument");
}

TEST_F(PoolTest, DestroyReportsBlocksInUseAndReleasesTheLock) {
  for (bool held : {false, true}) {
    ClearSeen();
    const uint32_t pool = Create(8, 4);
    if (held) CallR(addr::kSndBFixedPoolAlloc, {pool, 0});
    // Blocks still out cause a message but do not stop the destroy: the lock word is cleared in
    // both passes.
    Call(addr::kSndBFixedPoolDestroy, {pool});
    EXPECT_EQ(Word(pool + fixed_pool::kLock), 0u);
    EXPECT_EQ(Messages(), held ? Msgs{addr::text::kMsgPoolInUseAtDestroy} : Msgs{});
  }
}

TEST_F(PoolTest, SeededRunsMatchAHostModel) {
  std::mt19937 rng(89);
  for (int run = 0; run < 20; ++run) {
    const uint32_t size = 1 + rng() % 40, count = 1 + rng() % 20;
    const uint32_t pool = Create(size, count);
    const uint32_t stride = (size + 7) & ~7u;
    std::vector<bool> used(count);
    uint32_t peak = 0, in_use = 0;
    for (int step = 0; step < 200; ++step) {
      if (rng() % 2) {
        // The model hands out the lowest free index; when all blocks are used expect stays 0, the
        // answer of an exhausted pool.
        uint32_t expect = 0;
        for (uint32_t i = 0; i < count; ++i)
          if (!used[i]) {
            used[i] = true;
            expect = Word(pool + fixed_pool::kFirstBlock) + i * stride;
            peak = std::max(peak, ++in_use);
            break;
          }
        ASSERT_EQ(CallR(addr::kSndBFixedPoolAlloc, {pool, 0}), expect);
        if (expect) rex::FillGuest(base(), expect, 0xCC, stride);  // dirty it for the next owner
      } else {
        const uint32_t i = rng() % count;
        // The index may belong to a block that is already free. The model then changes nothing, so
        // the pool's count must stay put as well.
        Call(addr::kSndBFixedPoolFree, {pool, Word(pool + fixed_pool::kFirstBlock) + i * stride});
        if (used[i]) used[i] = false, --in_use;
      }
      ASSERT_EQ(Word(pool + fixed_pool::kInUse), in_use);
      ASSERT_EQ(Word(pool + fixed_pool::kPeak), peak);
    }
    for (uint32_t i = 0; i < count; ++i) ASSERT_EQ(Flag(pool, i), used[i] ? 1u : 0u);
  }
}

class MemHooksTest : public audio_b_base::AudioBTest {
 protected:
  static constexpr uint32_t kAllocate = addr::kTestHooks, kRelease = addr::kTestHooks + 4;
  static constexpr uint32_t kOther = addr::kTestHooks + 8;
  void SetUp() override {
    AudioBTest::SetUp();
    hooks_ = Alloc(mem_hooks::kSize);
    rex::FillGuest(base(), hooks_, 0xEE, mem_hooks::kSize);
    Call(addr::kSndBMemHooksInit, {hooks_});
  }
  int32_t Outstanding() { return SWord(hooks_ + mem_hooks::kOutstanding); }
  uint32_t hooks_ = 0;
};

TEST_F(MemHooksTest, AllocAndFreeGoThroughTheInstalledFunctionsWithTheirUserWords) {
  for (uint32_t i = 0; i < mem_hooks::kSize; i += 4) EXPECT_EQ(Word(hooks_ + i), 0u);
  Fake& allocate = FakeAt(kAllocate).Returns(0x40001000);
  Fake& release = FakeAt(kRelease);
  Call(addr::kSndBMemHooksSetAlloc, {hooks_, kAllocate, 0x11});
  Call(addr::kSndBMemHooksSetFree, {hooks_, kRelease, 0x22});
  EXPECT_EQ(CallR(addr::kSndBMemHooksAlloc, {hooks_, 100}), 0x40001000u);
  EXPECT_EQ(allocate.Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{0x11, 100}}));
  EXPECT_EQ(Outstanding(), 1);

  // Replacing either function while memory is out is refused.
  Call(addr::kSndBMemHooksSetAlloc, {hooks_, kOther, 0});
  Call(addr::kSndBMemHooksSetFree, {hooks_, kOther, 0});
  EXPECT_EQ(Word(hooks_ + mem_hooks::kAlloc), kAllocate);
  EXPECT_EQ(Word(hooks_ + mem_hooks::kFree), kRelease);
  EXPECT_EQ(Messages(), Msgs(2, addr::text::kMsgHooksBusy));

  Call(addr::kSndBMemHooksFree, {hooks_, 0x40001000});
  EXPECT_EQ(release.Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{0x22, 0x40001000}}));
  EXPECT_EQ(Outstanding(), 0);
  // With the count back at 0 the same replacement is accepted, and the user word changes with the
  // function.
  Call(addr::kSndBMemHooksSetAlloc, {hooks_, kOther, 3});
  EXPECT_EQ(Word(hooks_ + mem_hooks::kAlloc), kOther);
  EXPECT_EQ(Word(hooks_ + mem_hooks::kAllocUser), 3u);
}

TEST_F(MemHooksTest, FailedAllocationsAreNotCountedAsOutstanding) {
  // Without an allocate function, with one that fails, and with a negative size: nothing is out,
  // so the hooks can still be installed afterwards.
  FakeAt(kAllocate).Returns(0);
  EXPECT_EQ(CallR(addr::kSndBMemHooksAlloc, {hooks_, 8}), 0u);
  Call(addr::kSndBMemHooksSetAlloc, {hooks_, kAllocate, 0});
  EXPECT_EQ(CallR(addr::kSndBMemHooksAlloc, {hooks_, 8}), 0u);
  // The size is taken as signed, so 0xFFFFFFFF is -1 and is refused with a message; the installed
  // function's own failure one line earlier adds none.
  EXPECT_EQ(CallR(addr::kSndBMemHooksAlloc, {hooks_, 0xFFFFFFFF}), 0u);
  EXPECT_EQ(Outstanding(), 0);
  EXPECT_EQ(Messages(), (Msgs{addr::text::kMsgHooksNoAlloc, addr::text::kMsgHooksNegativeSize}));
  // This install would be refused if one of the three failed allocations had been counted.
  Call(addr::kSndBMemHooksSetFree, {hooks_, kRelease, 0});
  EXPECT_EQ(Word(hooks_ + mem_hooks::kFree), kRelease);
}

TEST_F(MemHooksTest, FreeWithoutAReleaseFunctionKeepsTheCount) {
  FakeAt(kAllocate).Returns(0x40002000);
  Call(addr::kSndBMemHooksSetAlloc, {hooks_, kAllocate, 0});
  CallR(addr::kSndBMemHooksAlloc, {hooks_, 4});
  Call(addr::kSndBMemHooksFree, {hooks_, 0x40002000});
  // The free could not be carried out, so the memory still counts as out.
  EXPECT_EQ(Outstanding(), 1);
  EXPECT_EQ(Messages(), (Msgs{addr::text::kMsgHooksNoFree}));
}

}  // namespace
}  // namespace game::audio_b_files
