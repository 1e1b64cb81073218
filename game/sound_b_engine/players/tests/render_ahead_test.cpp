// Render-ahead outputs stepped on the test's thread (1 and 7 slots, consumer buses of 2, 16 and 256
// samples), Init failing at each step, the placed worker's thread placement, and the output set's
// outputs over a recorded port table.
#include <functional>

#include "game/sound_b_processing/addresses.h"
#include "players_test.h"

namespace game::sound_b_engine {
namespace {

// Steps render-ahead outputs over a scripted renderer with no second thread: the thread service is
// faked, so the test plays the worker with Step and the consumer with Pull. Rendered blocks carry
// their number, channel and sample in each value, which lets a pull prove which block it received.
// The fakes append to one shared trace, so tests that check order clear it first and compare it
// whole. Creation must come before any step or pull, and each object is destroyed before the leak
// check. The output set's tests reuse this fixture and capture the outputs made through the set.
class RenderAheadTest : public PlayersTest {
 protected:
  static constexpr uint32_t kRendererRelease = kTestWindow + 0x80;
  static constexpr uint32_t kPoolLock = kTestWindow + 0x84;
  static constexpr uint32_t kPoolUnlock = kTestWindow + 0x88;

  void SetUp() override {
    PlayersTest::SetUp();
    // Reset by hand because the Init failure test runs SetUp again on the same fixture; a failure
    // flag or trace left from the previous case would spoil the next one.
    fail_renderer_ = fail_thread_ = false;
    rendered_ = 0;
    trace_.clear();
    renderer_args_.clear();
    released_renderers_.clear();
    FakeAt(kRendererRelease).Does([this](PPCContext& c, uint8_t*) {
      trace_.push_back("release renderer");
      released_renderers_.push_back(uint32_t(c.r3));
    });
    FakeAt(kPoolLock).Does([this](PPCContext&, uint8_t*) { trace_.push_back("lock"); });
    FakeAt(kPoolUnlock).Does([this](PPCContext&, uint8_t*) { trace_.push_back("unlock"); });
    FakeAt(addr::kSndBPlayerPoolUpdate).Does([this](PPCContext&, uint8_t*) { trace_.push_back("update"); });
    renderer_create_ = &FakeAt(bp::kSndBSourceHolderCreate).Does([this](PPCContext& c, uint8_t* b) {
      // r9 is left out because the float argument in f1 takes up its place in the calling
      // convention. The rate is narrowed from the register's double to a float and kept as bits,
      // so all eight arguments compare as words.
      renderer_args_.push_back({uint32_t(c.r3), uint32_t(c.r4), uint32_t(c.r5), uint32_t(c.r6), uint32_t(c.r7),
                                uint32_t(c.r8), uint32_t(c.r10), Bits(float(c.f1))});
      if (fail_renderer_) {
        c.r3 = 0;
        return;
      }
      const uint32_t holder = Alloc(100), pool = Alloc(player_pool::kSize), table = Alloc(64);
      // The class words are read when the fake runs, not when it is installed, so it does not
      // matter that both classes are made further down in SetUp.
      rex::Store32(b, holder, renderer_class_);
      rex::Store32(b, holder + render_ahead::kRendererPool, pool);
      rex::Store32(b, holder + render_ahead::kRendererSendTable, table);
      // The pool gets a class of its own because the step locks and unlocks it through its slots,
      // which is how those two calls reach the trace.
      rex::Store32(b, pool, pool_class_);
      c.r3 = holder;
    });
    renderer_class_ = NewClass({{0, kRendererRelease}});
    pool_class_ = NewClass({{player_pool::kSlotLock, kPoolLock}, {player_pool::kSlotUnlock, kPoolUnlock}});
    // The send table's tree root is the scripted renderer; detaching releases the link record.
    FakeAt(bp::kSndBTreeLinkFirst).Does([this](PPCContext& c, uint8_t* b) { rex::Store32(b, uint32_t(c.r4), root_); });
    detach_ = &FakeAt(bp::kSndBTreeDetach).Does([](PPCContext& c, uint8_t* b) {
      rex::CallGuest(c, b, ba::kSndBDelete, {c.r5, 12});
    });
    // Adds the index to a marker, so the word for port 1 comes back as 0xB001 and shows which
    // index was asked for.
    FakeAt(bp::kSndBLookupTable72).Does([](PPCContext& c, uint8_t*) { c.r3 = 0xB000 + uint32_t(c.r4); });
    thread_create_ = &FakeAt(ba::kSndBThreadCreate).Does([this](PPCContext& c, uint8_t*) {
      thread_words_.clear();
      // Kept as whole 64-bit registers, since a routine and its argument travel packed in one
      // register.
      for (uint32_t r = 5; r <= 10; ++r) thread_words_.push_back(c.gpr(r));
      // The handle is 8 bytes past the area passed in, so it differs from that area and the
      // placement test can tell which of the two is used. Zero is the failure answer.
      c.r3 = fail_thread_ ? 0 : uint32_t(c.r3) + 8;
    });
    FakeAt(ba::kSndBThreadStop).Does([this](PPCContext&, uint8_t*) { trace_.push_back("stop thread"); });
    wake_ = &FakeAt(ba::kSndBThreadWake);
    placement_ = &FakeAt(ba::kSndBThreadSetAffinity).Does([this](PPCContext& c, uint8_t*) {
      trace_.push_back("affinity " + std::to_string(uint32_t(c.r4)));
    });
    FakeAt(ba::kSndBThreadSetPriority).Does([this](PPCContext& c, uint8_t*) { trace_.push_back("priority " + std::to_string(uint32_t(c.r4))); });
    // Block n of the scene: channel c, sample k holds n + c / 16 + k / 4096.
    root_ = NewScripted([this](uint32_t, uint32_t bus) {
      // The block is filled with the count before it is raised, so the first block after a reset
      // is block 0.
      trace_.push_back("render");
      for (uint32_t c = 0; c < 16; ++c) {
        for (uint32_t k = 0; k < 128; ++k) rex::StoreF32(base(), Channel(bus, c) + 4 * k, Sample(rendered_, c, k));
      }
      param_seen_ = Word(bus + sound_b_processing::channel_set::kSingle76);
      ++rendered_;
    });
    ports_ = NewPorts(4);
  }
  // k / 4096 stays below 1 / 16 for k up to 127, so no two channels or samples share a value, and
  // at the small block numbers used here a float holds each one exactly. Sample(1, 2, 127) is 1 +
  // 0.125 + 0.031005859375 = 1.156005859375.
  static float Sample(uint32_t n, uint32_t c, uint32_t k) { return float(n) + float(c) / 16.0f + float(k) / 4096.0f; }
  // A port table of `n` entries: entry i's first word 0xA000 + i, its record at +28.
  uint32_t NewPorts(uint32_t n) {
    const uint32_t table = Alloc(32), entries = Alloc(4 * n);
    rex::Store32(base(), table + render_ahead::kPortEntries, entries);
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t e = Alloc(64);
      rex::Store32(base(), entries + 4 * i, e);
      rex::Store32(base(), e + render_ahead::kEntryWordA, 0xA000 + i);
    }
    return table;
  }
  uint32_t Entry(uint32_t i) { return Word(Word(ports_ + render_ahead::kPortEntries) + 4 * i); }
  // The words lie in the order Init reads them: two renderer words, the port table, the rate, the
  // port index, the slot count, then priority and processor. The last two matter just to the
  // placed worker.
  uint32_t Config(uint32_t slots, uint32_t port = 1, uint32_t priority = 9, uint32_t processor = 4) {
    const uint32_t cfg = Alloc(render_ahead::kCfgSize);
    LayWords(cfg, {0x11, 0x22, ports_, Bits(48000.0f), port, slots, priority, processor});
    return cfg;
  }
  uint32_t Create(uint32_t routine, uint32_t config) { return uint32_t(CallR(routine, {allocator(), 0x0A0A, config})); }
  // Answers 1 while there is room for another block, and 0 once the ring is full, including on the
  // step that filled it.
  uint32_t Step(uint32_t object) { return uint32_t(CallR(addr::kSndBRenderAheadStep, {object})); }
  uint32_t Filled(uint32_t object) { return Word(object + render_ahead::kFilled); }
  // Pulls one block into `bus` and answers its produced count.
  uint32_t Pull(uint32_t object, uint32_t bus) {
    Call(addr::kSndBRenderAheadRender, {object, bus});
    return Produced(bus);
  }
  // Goes through the object's own class, so the same helper serves the plain buffer and the placed
  // worker.
  void Destroy(uint32_t object) { rex::CallVirtual(ctx, base(), object, render_ahead::kSlotDestroy, {}); }

  uint32_t renderer_class_ = 0, pool_class_ = 0, root_ = 0, ports_ = 0, rendered_ = 0, param_seen_ = 0;
  bool fail_renderer_ = false, fail_thread_ = false;
  std::vector<std::string> trace_;
  std::vector<std::vector<uint32_t>> renderer_args_;
  std::vector<uint32_t> released_renderers_;
  std::vector<uint64_t> thread_words_;
  rex::testing::Fake *renderer_create_ = nullptr, *detach_ = nullptr, *thread_create_ = nullptr, *wake_ = nullptr,
                     *placement_ = nullptr;
};

TEST_F(RenderAheadTest, InitBuildsTheRendererFromItsPortAndStartsTheWorker) {
  const uint32_t object = Create(addr::kSndBRenderAheadCreate, Config(3));
  ASSERT_NE(object, 0u);
  ASSERT_EQ(renderer_args_.size(), 1u);
  // The defaults pick port 1, hence 0xA001, entry 1's record and 0xB001; a wrong index would show
  // in all three.
  EXPECT_EQ(renderer_args_[0], (std::vector<uint32_t>{allocator(), addr::kRenderAheadRendererTag, 0x11, 0x22, 0xA001,
                                                      Entry(1) + render_ahead::kEntryRecord, 0xB001, Bits(48000.0f)}));
  EXPECT_EQ(Word(object + render_ahead::kOwnerWord), 0x0A0Au);
  EXPECT_EQ(Word(object + render_ahead::kDimA), 16u);
  EXPECT_EQ(Word(object + render_ahead::kDimB), 128u);
  EXPECT_EQ(Word(object + render_ahead::kBufferCount), 3u);
  // Two loads: the object holds the link record, and the record's first word is the tree root that
  // gets rendered.
  EXPECT_EQ(Word(Word(object + render_ahead::kLink)), root_);
  // Splits a packed register: the routine or name is in the high half, the argument handed to it
  // in the low half.
  auto hi = [](uint64_t v) { return uint32_t(v >> 32); };
  auto lo = [](uint64_t v) { return uint32_t(v); };
  ASSERT_EQ(thread_words_.size(), 6u);
  EXPECT_EQ(hi(thread_words_[0]), addr::kSndBRenderAheadThreadBody);
  EXPECT_EQ(lo(thread_words_[0]), object);
  EXPECT_EQ(hi(thread_words_[1]), addr::kSndBRenderAheadWait);
  EXPECT_EQ(hi(thread_words_[2]), addr::kSndBRenderAheadWake);
  EXPECT_EQ(lo(thread_words_[2]), object);
  EXPECT_EQ(hi(thread_words_[3]), addr::kRenderAheadThreadName);
  EXPECT_EQ(lo(thread_words_[3]) | thread_words_[4] | thread_words_[5], 0u);
  // The plain render-ahead buffer places nothing.
  EXPECT_EQ(placement_->count(), 0u);
  trace_.clear();
  Destroy(object);
  // The thread has to stop before the renderer goes, or the worker could still be rendering
  // through a released one.
  EXPECT_EQ(trace_, (std::vector<std::string>{"stop thread", "release renderer"}));
  EXPECT_EQ(detach_->count(), 1u);
  ExpectNoLeaks();
}

TEST_F(RenderAheadTest, SteppedRingCopiesBlocksInOrderAndRendersSilenceWhenEmpty) {
  for (uint32_t slots : {1u, 7u}) {
    // Block numbers start again for the new object, since the pulls below count from block 0.
    rendered_ = 0;
    const uint32_t object = Create(addr::kSndBRenderAheadCreate, Config(slots));
    ASSERT_NE(object, 0u);
    // Filled with 9 so that silence has to be written by the pull; a bus left untouched would fail
    // the zero check.
    const uint32_t bus = NewBus(16, 128, 9.0f);
    // Before anything is rendered: silence, nothing written, produced 0, and the worker is woken.
    const size_t wakes = wake_->count();
    EXPECT_EQ(Pull(object, bus), 0u);
    EXPECT_EQ(Floats(Channel(bus, 3), 128), std::vector<float>(128, 0.0f));
    EXPECT_EQ(WrittenFlag(bus, 3), 0u);
    EXPECT_EQ(wake_->count(), wakes + 1);
    // The worker runs ahead until the ring is full, then reports that it must wait.
    trace_.clear();
    // With 7 slots, six steps answer 1 and the seventh, which fills the ring, answers 0. With 1
    // slot this loop does not run and the first step already answers 0.
    for (uint32_t i = 1; i < slots; ++i) EXPECT_EQ(Step(object), 1u) << slots;
    EXPECT_EQ(Step(object), 0u) << slots;
    EXPECT_EQ(Step(object), 0u) << "a full ring renders nothing";
    EXPECT_EQ(rendered_, slots);
    // Four entries per rendered block, 28 for 7 slots, so the refused step took no lock and ran no
    // pool update. The update comes before the render and both happen under the lock.
    EXPECT_EQ(trace_.size(), 4u * slots);
    EXPECT_EQ((std::vector<std::string>(trace_.begin(), trace_.begin() + 4)),
              (std::vector<std::string>{"lock", "update", "render", "unlock"}));
    EXPECT_EQ(param_seen_, Bits(48000.0f));
    // Reading frees a slot and wakes the worker; blocks come out in render order across the wrap.
    uint32_t next = 0;
    // Three laps of the ring, 21 pulls for 7 slots, so reading and writing positions both wrap
    // more than once.
    for (uint32_t round = 0; round < 3 * slots; ++round) {
      ASSERT_EQ(Pull(object, bus), 16u);
      for (uint32_t c : {0u, 15u}) {
        EXPECT_EQ(rex::LoadF32(base(), Channel(bus, c) + 4 * 5), Sample(next, c, 5)) << slots << " " << round;
        EXPECT_EQ(WrittenFlag(bus, c), 1u);
      }
      ++next;
      EXPECT_EQ(Filled(object), slots - 1);
      // One block was read, so this step refills that slot and the ring is full again: the answer
      // is 0 although a block was rendered.
      EXPECT_EQ(Step(object), 0u);
    }
    Destroy(object);
  }
  ExpectNoLeaks();
}

TEST_F(RenderAheadTest, NarrowAndLongConsumerBusesTakeWhatFitsOfASlot) {
  const uint32_t object = Create(addr::kSndBRenderAheadCreate, Config(2));
  Step(object);
  Step(object);
  // Two channels: only they are copied; the slot still counts as read.
  const uint32_t narrow = NewBus(2, 128, 9.0f);
  // The produced count is the slot's 16 even though the bus has two channels; it does not report
  // how many were copied.
  EXPECT_EQ(Pull(object, narrow), 16u);
  EXPECT_EQ(rex::LoadF32(base(), Channel(narrow, 1)), Sample(0, 1, 0));
  EXPECT_EQ(Filled(object), 1u);
  // 256 samples: the slot's 128, then silence, and nothing read past the slot.
  const uint32_t wide = NewBus(3, 256, 9.0f);
  EXPECT_EQ(Pull(object, wide), 16u);
  const auto samples = Floats(Channel(wide, 2), 256);
  // The narrow pull used up block 0, so the long bus gets block 1 and its last real sample is at
  // index 127.
  EXPECT_EQ(samples[127], Sample(1, 2, 127));
  EXPECT_EQ(std::vector<float>(samples.begin() + 128, samples.end()), std::vector<float>(128, 0.0f));
  // An empty ring gives the long bus silence over all of it.
  SetFloats(Channel(wide, 0), std::vector<float>(256, 9.0f));
  EXPECT_EQ(Pull(object, wide), 0u);
  EXPECT_EQ(Floats(Channel(wide, 0), 256), std::vector<float>(256, 0.0f));
  Destroy(object);
  ExpectNoLeaks();
}

// Fails one step of Init at a time and checks that what was built before it is undone: the
// renderer is released from the link step on, and the link is detached from the lock step on.
TEST_F(RenderAheadTest, InitFailingAtEachStepUnwindsWithItsCode) {
  struct Case {
    const char* what;
    // Run after SetUp and not while the table is built, because SetUp reinstalls the fakes and
    // clears the flags that a case changes.
    std::function<void()> arrange;
    std::vector<uint32_t> messages;
    uint32_t code;
    size_t renderers_released, detaches;
  };
  const Case cases[] = {
      {"buffer table", [&] { FailNthAllocation(2); }, {addr::kMsgMixBufferTableNoMemory}, uint32_t(-3), 0, 0},
      {"a buffer", [&] { FailNthAllocation(4); }, {addr::kMsgMixBufferNoMemory}, uint32_t(-3), 0, 0},
      {"renderer", [&] { fail_renderer_ = true; }, {addr::kMsgRenderAheadRenderer}, uint32_t(-3), 0, 0},
      {"link", [&] { FailNthAllocation(5); }, {bm::kMsgListCreateNoMemory, addr::kMsgRenderAheadLink}, uint32_t(-3), 1, 0},
      {"lock", [&] { FakeAt(ba::kSndBLockCreate).Returns(0); }, {addr::kMsgRenderAheadLock}, uint32_t(-1), 1, 1},
      {"event", [&] { FakeAt(ba::kSndBEventCreate).Returns(0); }, {addr::kMsgRenderAheadEvent}, uint32_t(-1), 1, 1},
      {"thread", [&] { fail_thread_ = true; }, {addr::kMsgRenderAheadThread}, uint32_t(-1), 1, 1},
  };
  bool first = true;
  for (const Case& k : cases) {
    // The first case uses the SetUp the test framework has already run. Later ones need a new
    // start, since the expected detach counts are per case and not running totals.
    if (!first) {
      TearDown();
      SetUp();
    }
    first = false;
    ClearNotices();
    k.arrange();
    // Two slots: allocations are the object, the table, two buffers, the link.
    EXPECT_EQ(Create(addr::kSndBPlacedMixWorkerCreate, Config(2)), 0u) << k.what;
    // Moves the failure point out of reach, so nothing allocated after this creation is made to
    // fail.
    FailNthAllocation(1000000);
    // A failed link reports twice, the list's own message first and then Init's; the last notice
    // carries the code that is checked below.
    EXPECT_EQ(NoticeMessages(), k.messages) << k.what;
    EXPECT_EQ(notices().back().words.at(0), k.code) << k.what;
    EXPECT_EQ(released_renderers_.size(), k.renderers_released) << k.what;
    EXPECT_EQ(detach_->count(), k.detaches) << k.what;
    EXPECT_EQ(placement_->count(), 0u) << k.what << ": a failed Init places no thread";
    ExpectNoLeaks();
  }
}

TEST_F(RenderAheadTest, PlacedWorkerSetsAffinityThenPriorityAfterAGoodInit) {
  // One slot, port 0, priority 17, processor 5: all different, so swapped fields would show in the
  // trace.
  const uint32_t object = Create(addr::kSndBPlacedMixWorkerCreate, Config(1, 0, 17, 5));
  ASSERT_NE(object, 0u);
  EXPECT_EQ(Word(object), addr::kSndBPlacedMixWorkerClass);
  EXPECT_EQ(trace_, (std::vector<std::string>{"affinity 5", "priority 17"}));
  // Placement acts on the handle that thread creation returned, 8 bytes into the thread area, and
  // not on the area's start.
  EXPECT_EQ(uint32_t(placement_->calls()[0].r3), object + render_ahead::kThreadArea + 8);
  // Buffering below one block still gives one slot to step over.
  const uint32_t small = Create(addr::kSndBPlacedMixWorkerCreate, Config(0));
  EXPECT_EQ(Word(small + render_ahead::kBufferCount), 1u);
  EXPECT_EQ(Step(small), 0u);
  EXPECT_EQ(Pull(small, NewBus(16, 128)), 16u);
  Destroy(small);
  Destroy(object);
  ExpectNoLeaks();
}

class OutputSetTest : public RenderAheadTest {
 protected:
  // Output i gets the word 0x700 + i and the pair {priority 20 + i, processor 2 * i}; output 1
  // therefore has 0x701, priority 21 and processor 2.
  uint32_t SetConfig(uint32_t outputs, uint32_t buffer_samples) {
    const uint32_t cfg = Alloc(output_set::kCfgSize), words = Alloc(4 * outputs), pairs = Alloc(8 * outputs);
    for (uint32_t i = 0; i < outputs; ++i) {
      rex::Store32(base(), words + 4 * i, 0x700 + i);
      LayWords(pairs + 8 * i, {20 + i, 2 * i});
    }
    LayWords(cfg, {0xDE, ports_, Bits(32000.0f), buffer_samples, outputs, words, pairs});
    return cfg;
  }
};

TEST_F(OutputSetTest, EachOutputTakesItsPortWordAndPlacementAndTheSlotsOfTheBuffering) {
  // The node group's construction and build stand in: the build makes every output through the
  // set's class, as the base does.
  FakeAt(bp::kSndBSourceGroupConstruct).Does([](PPCContext& c, uint8_t* b) {
    // Stands in for the base part of the set: the allocator and the owner word are stored where
    // the base would leave them.
    rex::Store32(b, uint32_t(c.r3) + render_ahead::kAllocator, uint32_t(c.r4));
    rex::Store32(b, uint32_t(c.r3) + 4, uint32_t(c.r5));
  });
  FakeAt(bp::kSndBRenderBaseDestruct);
  std::vector<uint32_t> outputs;
  FakeAt(bp::kSndBSourceGroupBuild).Does([&](PPCContext& c, uint8_t* b) {
    // Both are read before the loop because the virtual calls run on the same context and may
    // overwrite r3 and r4. For the same reason the success answer is set after the loop.
    const uint32_t set = uint32_t(c.r3), cfg = uint32_t(c.r4);
    for (uint32_t i = 0; i < rex::Load32(b, cfg + output_set::kCfgOutputCount); ++i) {
      outputs.push_back(uint32_t(rex::CallVirtual(c, b, set, output_set::kSlotCreateOutput, {cfg, i})));
    }
    c.r3 = 1;
  });
  // Slots are whole blocks of 128 samples, rounded down but at least one: 1000 / 128 gives 7, 127
  // gives 0 and is raised to 1, and 4096 gives 32.
  for (auto [samples, slots] : {std::pair{1000u, 7u}, {127u, 1u}, {128u, 1u}, {4096u, 32u}}) {
    outputs.clear();
    renderer_args_.clear();
    trace_.clear();
    const uint32_t set = uint32_t(CallR(addr::kSndBOutputSetCreate, {allocator(), 0x5E, SetConfig(3, samples)}));
    ASSERT_NE(set, 0u);
    EXPECT_EQ(Word(set), addr::kSndBOutputSetClass);
    ASSERT_EQ(outputs.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(Word(outputs[i] + render_ahead::kBufferCount), slots) << samples;
      // The outputs carry their own name word, not the 0x5E given to the set.
      EXPECT_EQ(Word(outputs[i] + render_ahead::kOwnerWord), addr::kOutputName);
      EXPECT_EQ(renderer_args_[i][2], 0x700 + i);
      // This word and the rate are shared by all outputs; the other renderer arguments checked
      // here change with the index.
      EXPECT_EQ(renderer_args_[i][3], 0xDEu);
      EXPECT_EQ(renderer_args_[i][4], 0xA000 + i);
      EXPECT_EQ(renderer_args_[i][5], Entry(i) + render_ahead::kEntryRecord);
      EXPECT_EQ(renderer_args_[i][6], 0xB000 + i);
      EXPECT_EQ(renderer_args_[i][7], Bits(32000.0f));
    }
    // Each output is placed completely before the next is made. The pair's second word is the
    // affinity and its first the priority, in the order the placed worker sets them.
    EXPECT_EQ(trace_, (std::vector<std::string>{"affinity 0", "priority 20", "affinity 2", "priority 21", "affinity 4", "priority 22"}));
    for (uint32_t o : outputs) Call(addr::kSndBOutputSetDestroyOutput, {set, o});
    rex::CallVirtual(ctx, base(), set, output_set::kSlotDelete, {1});
  }
  ExpectNoLeaks();
  // A failed build leaves no set.
  FakeAt(bp::kSndBSourceGroupBuild).Returns(0);
  // No output exists at this point, so the leak check that follows covers the set's own memory,
  // which a failed creation has to give back.
  EXPECT_EQ(CallR(addr::kSndBOutputSetCreate, {allocator(), 0x5E, SetConfig(1, 1000)}), 0u);
  ExpectNoLeaks();
}

}  // namespace
}  // namespace game::sound_b_engine
