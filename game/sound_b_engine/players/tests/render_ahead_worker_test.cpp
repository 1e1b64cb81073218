// Group handles through a real pool (one update later), and the render-ahead output on the real thread
// service: 1,000 blocks pulled in order while another thread posts handles, then a clean Finalize.
#include <atomic>
#include <thread>

#include "game/sound_b_processing/addresses.h"
#include "guest/imports.h"
#include "players_test.h"

namespace game::sound_b_engine {
namespace {

class GroupHandleTest : public PlayersTest {
 protected:
  static constexpr uint32_t kGroupLock = kTestWindow + 0xC0;
  static constexpr uint32_t kGroupUnlock = kTestWindow + 0xC4;
  static constexpr uint32_t kCommands = 512;

  void SetUp() override {
    PlayersTest::SetUp();
    lock_ = uint32_t(CallR(ba::kSndBLockCreate, {Alloc(72), 72}));
    ASSERT_NE(lock_, 0u);
    // The output group's Lock and Unlock take the lock the pool updates under (a port's lock).
    FakeAt(kGroupLock).Does([this](PPCContext& c, uint8_t* b) {
      ++locks_;
      rex::CallGuest(c, b, ba::kSndBLockEnter, {lock_});
    });
    FakeAt(kGroupUnlock).Does([this](PPCContext& c, uint8_t* b) { rex::CallGuest(c, b, ba::kSndBLockLeave, {lock_}); });
    group_ = Alloc(184);
    rex::Store32(base(), group_, NewClass({{output_group::kSlotLock, kGroupLock}, {output_group::kSlotUnlock, kGroupUnlock}}));
    // The queue: {first record, last record}; records come from a pool laid before any thread runs.
    queue_ = Alloc(8);
    LayWords(queue_, {0, 0});
    rex::Store32(base(), group_ + output_group::kCommandQueue, queue_);
    records_ = Alloc(player_pool::kCmdSize * kCommands);
    auto post = [this](uint8_t* b, uint32_t kind, uint32_t key) -> bool {
      if (used_ == kCommands) return false;
      const uint32_t r = records_ + player_pool::kCmdSize * used_++;
      for (uint32_t w : {0u, 1u, 2u, 3u}) rex::Store32(b, r + 4 * w, 0);
      rex::Store32(b, r + player_pool::kCmdKind, kind);
      rex::Store32(b, r + player_pool::kCmdKey, key);
      if (const uint32_t last = rex::Load32(b, queue_ + 4); last != 0) {
        rex::Store32(b, last + player_pool::kCmdNext, r);
      } else {
        rex::Store32(b, queue_, r);
      }
      rex::Store32(b, queue_ + 4, r);
      return true;
    };
    FakeAt(bp::kSndBVoiceManagerNewHandle).Does([this, post](PPCContext& c, uint8_t* b) {
      const uint32_t key = (next_key_ += 256);
      c.r3 = post(b, player_pool::kKindAdd, key) ? key : 0;
    });
    FakeAt(bp::kSndBVoiceManagerPinHandle).Does([post](PPCContext& c, uint8_t* b) { c.r3 = post(b, player_pool::kKindStart, uint32_t(c.r4)) ? 1 : 0; });
    pool_ = uint32_t(CallR(addr::kSndBPlayerPoolCreate, {allocator(), 0xC0C0, 1, 0, RecordArray(), queue_, lock_}));
    ASSERT_NE(pool_, 0u);
  }
  uint32_t RecordArray() {
    const uint32_t r = NewRecord(), records = Alloc(player2::kPlayerRecordSize);
    for (uint32_t w = 0; w < 4; ++w) rex::Store32(base(), records + 4 * w, Word(r + 4 * w));
    return records;
  }
  uint32_t Find(uint32_t key) { return uint32_t(CallR(addr::kSndBPlayerPoolFindGroup, {pool_, key})); }

  uint32_t lock_ = 0, group_ = 0, queue_ = 0, records_ = 0, pool_ = 0, used_ = 0, next_key_ = 0;
  int locks_ = 0;
};

TEST_F(GroupHandleTest, HandlesAreDistinctAndActOneUpdateLater) {
  const uint32_t a = uint32_t(CallR(addr::kSndBOutputGroupAcquireHandle, {group_}));
  const uint32_t b = uint32_t(CallR(addr::kSndBOutputGroupAcquireHandle, {group_}));
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(locks_, 2);
  EXPECT_EQ(Find(a), 0u);
  Call(addr::kSndBPlayerPoolUpdate, {pool_});
  ASSERT_NE(Find(a), 0u);
  ASSERT_NE(Find(b), 0u);
  EXPECT_EQ(CallR(addr::kSndBOutputGroupReleaseHandle, {group_, a}), 1u);
  EXPECT_EQ(rex::Load8(base(), Find(a) + link_group::kStarted), 0u);
  Call(addr::kSndBPlayerPoolUpdate, {pool_});
  EXPECT_EQ(rex::Load8(base(), Find(a) + link_group::kStarted), 1u);
  // Started and empty, the group is finished and goes at the next group pass; b stays.
  Call(addr::kSndBPlayerPoolUpdate, {pool_});
  EXPECT_EQ(Find(a), 0u);
  EXPECT_NE(Find(b), 0u);
  // Out of command records, the queue answers 0 and so do the handle operations.
  used_ = kCommands;
  EXPECT_EQ(CallR(addr::kSndBOutputGroupAcquireHandle, {group_}), 0u);
  EXPECT_EQ(CallR(addr::kSndBOutputGroupReleaseHandle, {group_, b}), 0u);
  Call(addr::kSndBPlayerPoolRelease, {pool_});
  ExpectNoLeaks();
}

// The output on the real worker: the renderer is a holder over the real pool; its tree root renders
// block n of a fixed scene (channel c, sample k: n + c / 16 + k / 4096).
class RenderAheadWorkerTest : public GroupHandleTest {
 protected:
  static constexpr uint32_t kRendererRelease = kTestWindow + 0xD0;

  void SetUp() override {
    GroupHandleTest::SetUp();
    // The thread service's start-up and stop polls yield instead of sleeping.
    FakeAt(guest::kSleepMs).Does([](PPCContext&, uint8_t*) { std::this_thread::yield(); });
    FakeAt(ba::kSndBSleep).Does([](PPCContext&, uint8_t*) { std::this_thread::yield(); });
    FakeAt(kRendererRelease);
    renderer_ = Alloc(100);
    rex::Store32(base(), renderer_, NewClass({{0, kRendererRelease}}));
    rex::Store32(base(), renderer_ + render_ahead::kRendererPool, pool_);
    rex::Store32(base(), renderer_ + render_ahead::kRendererSendTable, Alloc(64));
    FakeAt(bp::kSndBSourceHolderCreate).Returns(renderer_);
    FakeAt(bp::kSndBLookupTable72).Returns(lock_);
    root_ = NewScripted([this](uint32_t, uint32_t bus) {
      const uint32_t n = rendered_.load(std::memory_order_relaxed);
      for (uint32_t c = 0; c < 16; ++c) {
        for (uint32_t k = 0; k < 128; ++k) rex::StoreF32(base(), Channel(bus, c) + 4 * k, Sample(n, c, k));
      }
      rendered_.store(n + 1, std::memory_order_release);
    });
    FakeAt(bp::kSndBTreeLinkFirst).Does([this](PPCContext& c, uint8_t* b) { rex::Store32(b, uint32_t(c.r4), root_); });
    FakeAt(bp::kSndBTreeDetach).Does([](PPCContext& c, uint8_t* b) { rex::CallGuest(c, b, ba::kSndBDelete, {c.r5, 12}); });
  }
  static float Sample(uint32_t n, uint32_t c, uint32_t k) { return float(n % 4096) + float(c) / 16.0f + float(k) / 4096.0f; }
  uint32_t Config(uint32_t slots) {
    const uint32_t ports = Alloc(32), entries = Alloc(4), entry = Alloc(64);
    rex::Store32(base(), ports + render_ahead::kPortEntries, entries);
    rex::Store32(base(), entries, entry);
    const uint32_t cfg = Alloc(render_ahead::kCfgSize);
    LayWords(cfg, {1, 2, ports, Bits(48000.0f), 0, slots, 8, 1});
    return cfg;
  }

  uint32_t renderer_ = 0, root_ = 0;
  std::atomic<uint32_t> rendered_{0};
};

TEST_F(RenderAheadWorkerTest, TheConsumerPullsAThousandBlocksInRenderOrderWhileHandlesArePosted) {
  constexpr uint32_t kBlocks = 1000;
  const uint32_t object = uint32_t(CallR(addr::kSndBPlacedMixWorkerCreate, {allocator(), 0x0A0A, Config(7)}));
  ASSERT_NE(object, 0u);
  std::atomic<bool> done{false};
  std::atomic<uint32_t> posted{0};
  std::thread poster = OnHostThread([&](PPCContext& c) {
    while (!done.load() && posted.load() < 200) {
      const uint32_t key = uint32_t(rex::CallGuest(c, base(), addr::kSndBOutputGroupAcquireHandle, {group_}));
      rex::CallGuest(c, base(), addr::kSndBOutputGroupReleaseHandle, {group_, key});
      posted.fetch_add(1);
      std::this_thread::yield();
    }
  });
  const uint32_t bus = NewBus(16, 128);
  uint32_t mismatches = 0, silent = 0;
  for (uint32_t n = 0; n < kBlocks;) {
    Call(addr::kSndBRenderAheadRender, {object, bus});
    if (Produced(bus) == 0) {
      ++silent;
      std::this_thread::yield();
      continue;
    }
    for (uint32_t c = 0; c < 16; ++c) {
      const uint32_t ch = Channel(bus, c);
      for (uint32_t k = 0; k < 128; ++k) mismatches += rex::LoadF32(base(), ch + 4 * k) != Sample(n, c, k);
    }
    ++n;
  }
  done.store(true);
  poster.join();
  EXPECT_EQ(mismatches, 0u);
  rex::CallVirtual(ctx, base(), object, render_ahead::kSlotDestroy, {});
  // The worker ran ahead by at most the ring; every posted command was run once it had a block.
  EXPECT_GE(rendered_.load(), kBlocks);
  EXPECT_LE(rendered_.load(), kBlocks + 7);
  Call(addr::kSndBPlayerPoolUpdate, {pool_});
  Call(addr::kSndBPlayerPoolUpdate, {pool_});
  for (uint32_t i = 0; i < used_; ++i) EXPECT_EQ(Word(records_ + player_pool::kCmdSize * i + player_pool::kCmdDone), 1u) << i;
  EXPECT_EQ(used_, 2 * posted.load());
  EXPECT_EQ(Word(pool_ + player_pool::kGroups + link_list::kCount), 0u);
  Call(addr::kSndBPlayerPoolRelease, {pool_});
  ExpectNoLeaks();
}

}  // namespace
}  // namespace game::sound_b_engine
