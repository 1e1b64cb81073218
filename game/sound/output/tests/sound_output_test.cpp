/*
 * Runs the sound output's start-up, shutdown, allocator and callbacks with the engine, worker,
 * heap and both audio libraries replaced by fakes. The fixture's fakes write their names into one
 * shared list, so a test can compare the order of calls across all of them, and then inspect the
 * registers a single fake recorded. Platform places the fakes whose results differ between tests,
 * so it has to run before the output is started. Clearing the list between start-up and shutdown
 * lets each phase be compared on its own.
 */
#include "game/audio_a_core/addresses.h"
#include "game/audio_b_base/addresses.h"
#include "game/audio_b_files/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_engine/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "sound_output_test.h"

namespace game::sound::testing {
namespace {

using rex::Load32;
using rex::Store32;

// The fake size query reports this size and the fake heap returns the area below, so both can be
// followed from there into the file system's init, and the area on into the final free.
constexpr uint32_t kFsWorkSize = 0x1800;
constexpr uint32_t kFsWorkArea = 0x40ABC000u;
// These are the values stored for the engine and the voice; addr::kEngine and addr::kOutputVoice
// are the guest words that hold them.
constexpr uint32_t kEngine = 0x40E00000u, kOutputVoice = 0x40E00100u;

// Fixture that stands in for everything start-up and shutdown call. It keeps pointers to those
// fakes whose arguments the tests examine later.
class SoundOutputStartupTest : public SoundOutputTest {
 protected:
  void SetUp() override {
    SoundOutputTest::SetUp();
    worker_ = MakeObject("worker", {{worker::kOpRelease, "release"},
                                    {worker::kOpSetRenderCallback, "callback"},
                                    {worker::kOpStart, "start"}});
    mixer_ = MakeObject("mixer", {{kMixerOpDestroy, "destroy"}});
    Noted(audio_b_base::addr::kSndBBaseInit, "SndBBaseInit");
    Noted(audio_b_base::addr::kSndBBaseFinish, "SndBBaseFinish");
    // The size goes out through the pointer in r4, while r3 carries the result, which Noted sets
    // to 0 after this lambda has run.
    Noted(audio_b_files::addr::kSndBFsWorkSize, "SndBFsWorkSize", 0, [](PPCContext& c, uint8_t* b) {
      Store32(b, uint32_t(c.r4), kFsWorkSize);
    });
    fs_init_ = &Noted(audio_b_files::addr::kSndBFsInit, "SndBFsInit");
    Noted(audio_b_files::addr::kSndBFsFinish, "SndBFsFinish");
    streaming_start_ = &Noted(sound_b_engine::addr::kSndBStreamingStart, "SndBStreamingStart");
    Noted(sound_b_engine::addr::kSndBStreamingFinish, "SndBStreamingFinish");
    Noted(audio_b_files::addr::kSndBDevicesInit, "SndBDevicesInit");
    // The status word is read while the call is in progress, because its value after shutdown
    // would not tell what the callee was shown.
    devices_finish_ = &Noted(audio_b_files::addr::kSndBDevicesFinish, "SndBDevicesFinish", 0,
                             [this](PPCContext& c, uint8_t* b) { status_at_finish_ = Load32(b, uint32_t(c.r3)); });
    heap_alloc_ = &Noted(top_level::addr::kHeapAlloc, "HeapAlloc", kFsWorkArea);
    heap_free_ = &Noted(top_level::addr::kHeapFree, "HeapFree");
    for (auto [address, name] : std::initializer_list<std::pair<uint32_t, const char*>>{
             {ac::kSndAFileModuleInit, "SndAFileModuleInit"},
             {ac::kSndAFileModuleFinish, "SndAFileModuleFinish"},
             {ac::kSndAOutputInit, "SndAOutputInit"},
             {ac::kSndAOutputFinish, "SndAOutputFinish"},
             {ac::kSndAStartThreads, "SndAStartThreads"},
             {ac::kSndAStopThreads, "SndAStopThreads"},
             {ac::kSndASetAllocCallback, "SndASetAllocCallback"},
             {ac::kSndASetFreeCallback, "SndASetFreeCallback"}}) {
      lib_a_[name] = &Noted(address, name);
    }
  }
  // What the engine holder and the worker give: the engine made or not, a worker or none.
  void Platform(bool engine, bool worker, bool mixer) {
    Noted(addr::kAudioEngineAcquire, "AudioEngineAcquire", engine ? 1 : 0, [engine](PPCContext&, uint8_t* b) {
      if (!engine) return;
      Store32(b, addr::kEngine, kEngine);
      Store32(b, addr::kOutputVoice, kOutputVoice);
      Store32(b, addr::kEngineUseCount, 1);
    });
    Noted(addr::kAudioWorkerCreate, "AudioWorkerCreate", worker ? worker_.address : 0);
    Noted(addr::kAudioEngineReleaseIfHeld, "AudioEngineReleaseIfHeld");
    create_system_ = &Noted(bm::kSndBCreateSystem, "SndBCreateSystem", mixer ? mixer_.address : 0);
  }
  uint32_t Getter(uint32_t address) { return Run(address); }

  FakeObject worker_, mixer_;
  rex::testing::Fake *fs_init_ = nullptr, *devices_finish_ = nullptr, *heap_alloc_ = nullptr, *heap_free_ = nullptr;
  rex::testing::Fake* create_system_ = nullptr;
  rex::testing::Fake* streaming_start_ = nullptr;
  std::map<std::string, rex::testing::Fake*> lib_a_;
  // Starts as all ones, so a later 0 proves that the finish fake ran and read a cleared word.
  uint32_t status_at_finish_ = 0xFFFFFFFFu;
};

TEST_F(SoundOutputStartupTest, StartUpAndShutdownRunInTheirOrderAndTheGettersFollowThem) {
  Platform(true, true, true);
  EXPECT_EQ(Getter(addr::kSoundAllocatorGet), 0u);
  EXPECT_EQ(Getter(addr::kSoundMixerGet), 0u);
  Call(addr::kSoundOutputStartup);
  // The worker is started last, after its callback is installed, so it cannot ask for samples
  // before the mixer and the libraries are up.
  EXPECT_EQ(Order(), (std::vector<std::string>{
                         "AudioEngineAcquire", "AudioWorkerCreate", "SndBBaseInit", "SndBFsWorkSize", "HeapAlloc",
                         "SndBFsInit", "SndBStreamingStart", "SndBDevicesInit", "SndBCreateSystem", "SndAFileModuleInit", "SndAOutputInit",
                         "SndAStartThreads", "SndASetAllocCallback", "SndASetFreeCallback", "worker.callback",
                         "worker.start"}));
  // Library B's file system gets its work area from heap 6 with the sound layer's label.
  const auto& alloc = heap_alloc_->calls()[0];
  EXPECT_EQ(std::vector<uint64_t>({alloc.r3, alloc.r4, alloc.r5, alloc.r6}),
            std::vector<uint64_t>({6, kFsWorkSize, addr::kSoundFsWorkTag, 0}));
  const auto& fs = fs_init_->calls()[0];
  EXPECT_EQ(std::vector<uint64_t>({fs.r4, fs.r5}), std::vector<uint64_t>({kFsWorkArea, kFsWorkSize}));
  // The nine configuration words are read through the pointer recorded in r3, after start-up has
  // returned, so no other guest code should run before this loop.
  std::vector<uint32_t> config;
  for (uint32_t i = 0; i < 9; ++i) config.push_back(Load32(base(), uint32_t(fs.r3) + 4 * i));
  EXPECT_EQ(config, (std::vector<uint32_t>{0, 16, 16, 2, 16, 0, 16, 16, 256}));
  EXPECT_EQ(uint32_t(streaming_start_->calls()[0].r3), addr::kSoundLibBAllocator);
  const auto& system = create_system_->calls()[0];
  EXPECT_EQ(uint32_t(system.r3), addr::kSoundLibBAllocator);
  EXPECT_EQ(system.r6, 128u);
  EXPECT_EQ(system.f1, 48000.0);
  EXPECT_EQ(lib_a_["SndAFileModuleInit"]->Args()[0].first, 0u);
  // Args lists r3 and r4 of each call as a pair. Comparing with a one-element list therefore also
  // checks that the call was made exactly once.
  EXPECT_EQ(lib_a_["SndAOutputInit"]->Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{kEngine, kOutputVoice}}));
  EXPECT_EQ(lib_a_["SndAStartThreads"]->Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{2, 0}}));
  EXPECT_EQ(lib_a_["SndASetAllocCallback"]->Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{addr::kSoundLibAAlloc, 0}}));
  EXPECT_EQ(lib_a_["SndASetFreeCallback"]->Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{addr::kSoundLibAFree, 0}}));
  // An operation gets its object in r3, so its own arguments begin at r4: first the render
  // callback, then the mixer as the callback's user word.
  const auto& callback = worker_[worker::kOpSetRenderCallback].calls()[0];
  EXPECT_EQ(std::vector<uint64_t>({callback.r4, callback.r5}),
            std::vector<uint64_t>({text_draw::addr::kSoundRenderCallback, mixer_.address}));
  EXPECT_EQ(Getter(addr::kSoundAllocatorGet), addr::kSoundLibBAllocator);
  EXPECT_EQ(Word(addr::kSoundLibBAllocator), addr::kSoundLibBAllocatorTable);
  EXPECT_EQ(Getter(addr::kSoundMixerGet), mixer_.address);

  ClearOrder();
  Call(addr::kSoundOutputShutdown);
  // The worker is released before the mixer is destroyed, since its callback renders through that
  // mixer. The work area is freed only after the file system that uses it has finished.
  EXPECT_EQ(Order(), (std::vector<std::string>{"SndAStopThreads", "SndAOutputFinish", "SndAFileModuleFinish",
                                               "worker.release", "AudioEngineReleaseIfHeld", "mixer.destroy",
                                               "SndBDevicesFinish", "SndBStreamingFinish", "SndBFsFinish", "HeapFree",
                                               "SndBBaseFinish"}));
  // The mixer's destroy operation gets the address of the shared result word in r4, after the
  // object in r3.
  EXPECT_EQ(mixer_[kMixerOpDestroy].Args()[0].second, addr::kSoundResultWord);
  EXPECT_EQ(status_at_finish_, 0u);
  EXPECT_EQ(heap_free_->Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{6, kFsWorkArea}}));
  EXPECT_EQ(Getter(addr::kSoundAllocatorGet), 0u);
  EXPECT_EQ(Getter(addr::kSoundMixerGet), 0u);
  EXPECT_EQ(Word(addr::kWorker), 0u);
}

// Without an engine library A gets no output (it would ask a null voice for its details); without a
// worker nothing is installed or started; without a mixer the worker starts silent.
TEST_F(SoundOutputStartupTest, WhatFailedToStartIsSkippedAtStartUpAndAtShutdown) {
  struct Case {
    const char* what;
    bool engine, worker, mixer;
    std::vector<std::string> startup_tail, shutdown;
  };
  // With no mixer, "worker.callback" is missing from the start-up tail but "worker.start" remains,
  // and shutdown has no "mixer.destroy". With no engine, both worker calls and both of library A's
  // output calls drop out.
  const Case cases[] = {
      {"no engine",
       false, false, true,
       {"SndAFileModuleInit", "SndAStartThreads", "SndASetAllocCallback", "SndASetFreeCallback"},
       {"SndAStopThreads", "SndAFileModuleFinish", "AudioEngineReleaseIfHeld", "mixer.destroy", "SndBDevicesFinish",
        "SndBStreamingFinish", "SndBFsFinish", "HeapFree", "SndBBaseFinish"}},
      {"no mixer",
       true, true, false,
       {"SndAFileModuleInit", "SndAOutputInit", "SndAStartThreads", "SndASetAllocCallback", "SndASetFreeCallback",
        "worker.start"},
       {"SndAStopThreads", "SndAOutputFinish", "SndAFileModuleFinish", "worker.release", "AudioEngineReleaseIfHeld",
        "SndBDevicesFinish", "SndBStreamingFinish", "SndBFsFinish", "HeapFree", "SndBBaseFinish"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearOrder();
    // The fake acquire writes these words only when the engine is made, so a value left by another
    // case would look like a live engine.
    Store32(base(), addr::kEngine, 0);
    Store32(base(), addr::kOutputVoice, 0);
    Platform(c.engine, c.worker, c.mixer);
    Call(addr::kSoundOutputStartup);
    const std::vector<std::string> order = Order();
    // The first nine names, which in the full run go from AudioEngineAcquire to SndBCreateSystem,
    // are left out of the comparison. This check keeps begin() + 9 within the list.
    ASSERT_GE(order.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(order.begin() + 9, order.end()), c.startup_tail);
    ClearOrder();
    Call(addr::kSoundOutputShutdown);
    EXPECT_EQ(Order(), c.shutdown);
  }
}

TEST_F(SoundOutputStartupTest, LibraryBsBlocksComeFromHeapsSixAndSevenAndGoBackThroughSix) {
  Platform(true, true, true);
  Call(addr::kSoundOutputOpen);
  EXPECT_EQ(Result(), 1u);
  const uint32_t allocator = Getter(addr::kSoundAllocatorGet);
  ClearOrder();
  // The fake heap adds the heap number from r3 to a fixed base, so the returned address shows
  // which heap was asked: 0x40100006 came from heap 6 and 0x40100007 from heap 7.
  heap_alloc_->Does([](PPCContext& c, uint8_t*) { c.r3 = 0x40100000u + uint32_t(c.r3); });
  const auto op = [&](uint32_t slot, std::initializer_list<uint64_t> args) {
    return uint32_t(rex::CallVirtual(ctx, base(), allocator, slot, args));
  };
  const uint32_t a = op(lib_b_allocator::kOpAlloc, {0x40, 0x82001000u, 64});
  const uint32_t b = op(lib_b_allocator::kOpAllocAlt, {0x80, 0x82001000u, 128});
  EXPECT_EQ(a, 0x40100006u);
  EXPECT_EQ(b, 0x40100007u);
  // This block came from heap 7, yet the free is expected to name heap 6, as the comparison of the
  // recorded frees below requires.
  EXPECT_EQ(op(lib_b_allocator::kOpFree, {b}), 0u);
  EXPECT_EQ(op(lib_b_allocator::kOpFree, {a}), 0u);
  // Heap, size, label and alignment of each allocation: the alignment asked for never reaches the heap.
  std::vector<std::vector<uint64_t>> allocs;
  for (const auto& c : heap_alloc_->calls()) allocs.push_back({c.r3, c.r4, c.r5, c.r6});
  // Only the last two allocations are compared, because opening the output may have recorded its
  // own before them. The requested alignments of 64 and 128 both appear as 0.
  EXPECT_EQ(allocs.back(), (std::vector<uint64_t>{7, 0x80, 0x82001000u, 0}));
  EXPECT_EQ(allocs[allocs.size() - 2], (std::vector<uint64_t>{6, 0x40, 0x82001000u, 0}));
  EXPECT_EQ(heap_free_->Args(), (std::vector<std::pair<uint32_t, uint32_t>>{{6, b}, {6, a}}));

  // Library A's callbacks: (user word, size) and (user word, block) on heap 6 with the sound layer's label.
  const uint32_t c = Run(addr::kSoundLibAAlloc, {0, 0x200});
  EXPECT_EQ(c, 0x40100006u);
  const auto& last = heap_alloc_->calls().back();
  EXPECT_EQ(std::vector<uint64_t>({last.r4, last.r5, last.r6}), std::vector<uint64_t>({0x200, addr::kSoundLibATag, 0}));
  Call(addr::kSoundLibAFree, {0, c});
  EXPECT_EQ(heap_free_->Args().back(), std::make_pair(6u, c));
}

TEST_F(SoundOutputStartupTest, TheRenderCallbackAsksTheMixerForTheFramesAndReturnsTheirCount) {
  FakeObject mixer = MakeObject("mixer", {{kMixerOpRender, "render"}});
  uint32_t status = 0xFFFFFFFFu;
  // The mixer gets the address of a status word in r7. The word is read during the call, and the
  // local starts as all ones, so the final 0 shows that it was cleared beforehand.
  mixer[kMixerOpRender].Does([&](PPCContext& c, uint8_t* b) {
    status = Load32(b, uint32_t(c.r7));
    // An arbitrary result that differs from the 256 frames asked for, so the test can tell that
    // the callback returns the frame count and not the mixer's result.
    c.r3 = 0x77;
  });
  EXPECT_EQ(Run(text_draw::addr::kSoundRenderCallback, {mixer.address, 6, 0x40001000u, 256}), 256u);
  const auto& render = mixer[kMixerOpRender].calls().at(0);
  // The callback takes channels, buffers, frames, but the mixer expects channels, frames, buffers,
  // so the last two must be swapped on the way through.
  EXPECT_EQ(std::vector<uint64_t>({render.r3, render.r4, render.r5, render.r6}),
            std::vector<uint64_t>({mixer.address, 6, 256, 0x40001000u}));
  EXPECT_EQ(status, 0u);
}

}  // namespace
}  // namespace game::sound::testing
