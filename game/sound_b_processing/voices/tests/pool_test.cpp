// The voice pool: its build over a real heap, the order voices are handed out in, release, take-over
// and teardown.
#include "game/sound_b_engine/addresses.h"
#include "voices_fixture.h"

namespace game::sound_b_processing {
namespace {

class PoolTest : public VoicesTest {
 protected:
  void SetUp() override {
    VoicesTest::SetUp();
    LayPoolClasses();
    // The pool's callback word points at this record. A zero first word means there is no function
    // to tell of a take-over, so a test that wants the announcement stores an address here.
    Set(sound_b_engine::addr::kSndBStaticRecord, 0);
  }
  uint32_t NewPool(uint32_t capacity, uint32_t number = 0) {
    Call(addr::kSndBVoicePoolCreate, {allocator(), capacity, number});
    return uint32_t(Result());
  }
  // The order matters: teardown still needs the pool's memory, and the delete call with flag 1
  // gives that memory back too, which the leak checks rely on.
  void Destroy(uint32_t pool) {
    Call(addr::kSndBVoicePoolTeardown, {pool});
    Call(addr::kSndBVoicePoolDelete, {pool, 1});
  }
  // The pool keeps a pointer to an array of 4-byte voice addresses, indexed in the order the
  // voices were made.
  uint32_t Voice(uint32_t pool, uint32_t i) { return Word(Word(pool + voice_pool::kVoices) + 4 * i); }
  uint32_t Acquire(uint32_t pool, uint32_t channels = 2) {
    Call(addr::kSndBVoicePoolAcquire, {pool, channels, 0});
    return uint32_t(Result());
  }
  // The voices of a list from first to last.
  std::vector<uint32_t> List(uint32_t list) {
    std::vector<uint32_t> out;
    // The links point at the link field inside each voice, not at its start, so kLink is
    // subtracted. The next link sits 4 bytes into the node, and 0 ends the list.
    for (uint32_t n = Word(list); n != 0; n = Word(n + 4)) out.push_back(n - voice::kLink);
    return out;
  }
};

TEST_F(PoolTest, BuildsItsVoicesAndHandsOutTheLastMadeFirst) {
  const uint32_t pool = NewPool(3, 2);
  ASSERT_NE(pool, 0u);
  const uint32_t v0 = Voice(pool, 0), v1 = Voice(pool, 1), v2 = Voice(pool, 2);
  // Each new voice goes in at the front, so the free list is the reverse of the voice array.
  EXPECT_EQ(List(pool + voice_pool::kFree), (std::vector<uint32_t>{v2, v1, v0}));
  EXPECT_EQ(Word(pool + voice_pool::kFreeCount), 3u);
  EXPECT_NE(Word(pool + voice_pool::kLock), 0u);
  EXPECT_EQ(Word(pool + voice_pool::kCallback), sound_b_engine::addr::kSndBStaticRecord);
  for (uint32_t i = 0; i < 3; ++i) {
    // Each voice has a 16-byte record in the pool, so voice 2's begins at byte 32. Its first two
    // words must repeat the addresses of the voice's queue record and parameter block.
    const uint32_t v = Voice(pool, i), record = Word(pool + voice_pool::kRecords) + 16 * i;
    EXPECT_EQ(Word(v + voice::kPoolNumber), 2u);
    EXPECT_EQ(Word(record), Queue(v));
    EXPECT_EQ(Word(record + 4), Params(v));
  }

  EXPECT_EQ(Acquire(pool), v2);
  // Buffer 1 takes 512 bytes per channel, so 3 channels give 1536.
  EXPECT_EQ(Acquire(pool, 3), v1);
  EXPECT_EQ(Word(Queue(v1) + voice_queue::kBuffer1Size), 3u * 512);
  EXPECT_NE(Word(Queue(v1) + voice_queue::kBuffer0), 0u);
  EXPECT_EQ(List(pool + voice_pool::kBusy), (std::vector<uint32_t>{v2, v1}));
  // A released voice queues up behind the voices already free.
  Call(addr::kSndBVoicePoolRelease, {pool, v2});
  EXPECT_EQ(Word(Queue(v2) + voice_queue::kBuffer0), 0u);
  EXPECT_EQ(List(pool + voice_pool::kFree), (std::vector<uint32_t>{v0, v2}));
  EXPECT_EQ(Acquire(pool), v0);
  EXPECT_EQ(Acquire(pool), v2);
  // With all three voices busy the acquisition returns 0; it takes over nobody, which is left to
  // the steal routine.
  EXPECT_EQ(Acquire(pool), 0u);
  // Every voice holds buffers from its acquisition, and release is what frees them, so this comes
  // before the pool goes and the leaks are counted.
  for (uint32_t v : {v0, v1, v2}) Call(addr::kSndBVoicePoolRelease, {pool, v});
  Destroy(pool);
  ExpectNoLeaks();
}

TEST_F(PoolTest, AFailedBuildLeavesNothingAllocated) {
  const auto before = allocations();
  Destroy(NewPool(2));
  // A successful build and teardown measures how many allocations there are to fail, so the loop
  // below follows the pool if its build changes.
  const uint32_t needed = allocations() - before;
  // Guards against a count so small that the loop would prove next to nothing.
  ASSERT_GE(needed, 4u);
  for (uint32_t n = 1; n <= needed; ++n) {
    SCOPED_TRACE(n);
    FailNthAllocation(n);
    EXPECT_EQ(NewPool(2), 0u);
    ExpectNoLeaks();
  }
}

TEST_F(PoolTest, AFailedAcquisitionLeavesTheVoiceFreeWithoutBuffers) {
  const uint32_t pool = NewPool(1);
  const uint32_t v = Voice(pool, 0);
  // Acquisition allocates buffer 0 first and buffer 1 second. With n = 2 the first buffer already
  // exists and has to be given back before the voice returns to the free list.
  for (uint32_t n : {1u, 2u}) {
    SCOPED_TRACE(n);
    ClearNotices();
    FailNthAllocation(n);
    EXPECT_EQ(Acquire(pool), 0u);
    EXPECT_EQ(List(pool + voice_pool::kFree), std::vector<uint32_t>{v});
    EXPECT_EQ(Word(Queue(v) + voice_queue::kBuffer0), 0u);
    EXPECT_EQ(Word(Queue(v) + voice_queue::kBuffer1), 0u);
    EXPECT_EQ(NoticeMessages().back(), n == 1 ? addr::kMsgAcquireBuffer0NoMemory : addr::kMsgAcquireBuffer1NoMemory);
  }
  Destroy(pool);
  ExpectNoLeaks();
}

class PoolStealTest : public PoolTest {
 protected:
  void SetUp() override {
    PoolTest::SetUp();
    description_ = Alloc(32);
    // The owners in these tests are bare blocks with only a kind word set, so the routine that
    // would release a voice from a real player is replaced.
    FakeAt(addr::kSndBPlayerReleaseVoice);
  }
  // A pool whose busy voices (in list order) have these priorities and player kinds.
  uint32_t BusyPool(std::vector<std::pair<int32_t, uint32_t>> voices) {
    // The capacity equals the number of entries, so every voice gets acquired and none stays free.
    // Acquisition appends to the busy list, which makes busy_ match the list order.
    const uint32_t pool = NewPool(uint32_t(voices.size()));
    for (auto [priority, kind] : voices) {
      const uint32_t v = Acquire(pool);
      const uint32_t player = Alloc(64);
      // The kind is stored in the owning player while the priority is stored in the voice itself;
      // the victim search needs both.
      Set(player + player::kKind, kind);
      Set(v + voice::kOwner, player);
      Set(v + voice::kPriority, uint32_t(priority));
      busy_.push_back(v);
    }
    return pool;
  }
  uint32_t Steal(uint32_t pool, int32_t priority, uint32_t kind, uint32_t channels = 2) {
    Set(description_ + player_desc::kPriority, uint32_t(priority));
    Set(description_ + player_desc::kKind, kind);
    // The last argument, 0x4B, comes back as the second word of the record passed to the take-over
    // callback.
    Call(addr::kSndBVoicePoolSteal, {pool, description_, channels, 0, 0x4B});
    return uint32_t(Result());
  }
  uint32_t description_ = 0;
  std::vector<uint32_t> busy_;
};

TEST_F(PoolStealTest, ChoosesTheVictimByPriorityAndKind) {
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, uint32_t>> busy;
    int32_t request;
    int victim;  // index in list order, -1 none
  };
  // The victim is not simply the lowest priority: 5, 3, 4 against 5 picks index 2, the last voice
  // below the request, although 3 is lower. In 2, 5 against 5 the later equal voice does not
  // displace the lower one. An equal priority can still be taken, as the next test does with 1
  // against 1.
  const Case cases[] = {
      {"5, 3, 4 against 5", {{5, 1}, {3, 1}, {4, 1}}, 5, 2},
      {"2, 5 against 5", {{2, 1}, {5, 1}}, 5, 0},
      {"all higher", {{6, 1}, {9, 1}}, 5, -1},
      {"other kinds never", {{0, 2}, {-4, 0}}, 5, -1},
      {"negative priorities are signed", {{-1, 1}, {7, 1}}, 0, 0},
      {"only the same kind counts", {{1, 2}, {4, 1}, {0, 2}}, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // BusyPool only appends, so voices of the previous case's pool would shift the victim's index.
    busy_.clear();
    const uint32_t pool = BusyPool(c.busy);
    const uint32_t got = Steal(pool, c.request, 1);
    EXPECT_EQ(got, c.victim < 0 ? 0u : busy_[c.victim]);
    if (c.victim >= 0) { EXPECT_EQ(List(pool + voice_pool::kBusy).back(), got); }  // moved to the end
    for (uint32_t v : busy_) Call(addr::kSndBVoicePoolRelease, {pool, v});
    Destroy(pool);
  }
  ExpectNoLeaks();
}

TEST_F(PoolStealTest, ATakeOverRestartsTheVictimAndAnnouncesItOnceTheBufferHasGrown) {
  const uint32_t pool = BusyPool({{1, 1}});
  const uint32_t v = busy_[0];
  const uint32_t player = Word(v + voice::kOwner);
  Set(v + voice::kClientKey, 0xC1);
  const uint32_t kCallback = 0x8FFE0100;
  auto& callback = FakeAt(kCallback).Does([this](PPCContext& c, uint8_t*) {
    EXPECT_EQ(Word(uint32_t(c.r3)), 1u);
    EXPECT_EQ(Word(uint32_t(c.r3) + 4), 0x4Bu);
    EXPECT_EQ(Word(uint32_t(c.r3) + 8), 0xC1u);
    EXPECT_EQ(uint32_t(c.r4), 0x55u);
  });
  Set(sound_b_engine::addr::kSndBStaticRecord, kCallback);
  Set(sound_b_engine::addr::kSndBStaticRecord + 4, 0x55);
  // Any head word other than 1 selects the partial restart, which keeps the head, clears kWord50
  // and marks the control word as restarted.
  Set(Queue(v) + voice_queue::kHead, 3);
  Set(Queue(v) + voice_queue::kWord50, 9);

  // A growth that fails: no take-over, nobody told.
  FailNthAllocation(1);
  // The voice was acquired with 2 channels, 1024 bytes, and 8 channels need 4096, so this request
  // must allocate. The growth comes before the restart and the callback, which is why a failure
  // leaves both undone.
  EXPECT_EQ(Steal(pool, 1, 1, 8), 0u);
  EXPECT_EQ(callback.count(), 0u);
  EXPECT_EQ(NoticeMessages().back(), addr::kMsgStealBufferNoMemory);

  EXPECT_EQ(Steal(pool, 1, 1, 8), v);
  EXPECT_EQ(callback.count(), 1u);
  EXPECT_EQ(Word(Queue(v) + voice_queue::kBuffer1Size), 8u * 512);
  EXPECT_EQ(Word(Queue(v) + voice_queue::kHead), 3u);  // kept
  EXPECT_EQ(Word(Queue(v) + voice_queue::kWord50), 0u);
  EXPECT_EQ(Word(Queue(v) + voice_queue::kControl), voice_queue::kRestarted);
  EXPECT_EQ(Word(v + voice::kOwner), 0u);

  // With head word 1 the whole queue record is reset, head included.
  Set(v + voice::kOwner, player);
  Set(Queue(v) + voice_queue::kHead, 1);
  // The default 2 channels fit in the 4096 bytes already there, so nothing is allocated. The owner
  // had to be put back first, because the search reads the kind through it.
  EXPECT_EQ(Steal(pool, 1, 1), v);
  EXPECT_EQ(Word(Queue(v) + voice_queue::kHead), 0u);
  EXPECT_EQ(Word(Queue(v) + voice_queue::kControl), 0u);
  Call(addr::kSndBVoicePoolRelease, {pool, v});
  Destroy(pool);
  ExpectNoLeaks();
}

TEST_F(PoolStealTest, ARestartReleasesTheOwnerOnlyWhenThereIsOne) {
  const uint32_t pool = BusyPool({{1, 1}});
  const uint32_t v = busy_[0];
  const uint32_t player = Word(v + voice::kOwner);
  auto& release = FakeAt(addr::kSndBPlayerReleaseVoice);
  Set(Queue(v) + voice_queue::kHead, 0xAB);
  // Called directly, without a steal, so only the restart itself can account for the release call.
  Call(addr::kSndBVoiceRestart, {v});
  ASSERT_EQ(release.count(), 1u);
  EXPECT_EQ(release.Args()[0].first, player);
  EXPECT_EQ(Word(Queue(v) + voice_queue::kHead), 0xABu);
  Call(addr::kSndBVoiceRestart, {v});  // the owner word is gone now
  EXPECT_EQ(release.count(), 1u);
  EXPECT_EQ(Word(Queue(v) + voice_queue::kAcquiredInUse), 1u);
  Call(addr::kSndBVoicePoolRelease, {pool, v});
  Destroy(pool);
  ExpectNoLeaks();
}

}  // namespace
}  // namespace game::sound_b_processing
