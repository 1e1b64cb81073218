// The system object over the output path: creation and start, the render through the effect graph,
// destruction, the allocator failing at each allocation, and lock A between render and parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <string>
#include <thread>

#include "output_fixture.h"
#include "rex/testing/oracle.h"

namespace game::audio_b_modules::output {
namespace {

constexpr uint32_t kCallback = kFakes + 0x40;
constexpr uint32_t kRenderSlot = 3;  // the render the game's audio worker calls
constexpr uint32_t kRendererSlot = 12;
constexpr uint32_t kMixerFlagSlot = 11;

class SystemTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    status_ = Alloc(4);
    FakeAt(kCallback).Does([this](PPCContext& c, uint8_t*) {
      callbacks_.push_back({uint32_t(c.r3), uint32_t(c.r4)});
      // The test clears hold_ while this thread may be between its two steps: read it once.
      std::latch* hold = hold_.load();
      if (hold != nullptr && c.r3 == 0) {
        held_.load()->count_down();
        hold->wait();
      }
    });
  }
  uint32_t Create() {
    rex::Store32(base(), status_, 0x5555);
    ctx.f1 = kRate;
    Call(bm::kSndBCreateSystem, {allocator(), status_, 0, 128});
    return uint32_t(Result());
  }
  int32_t Status() const { return int32_t(rex::Load32(base(), status_)); }
  uint32_t Engine(uint32_t system) const { return system + sound_b_processing::system_object::kEngine; }
  uint32_t Word(uint32_t system, uint32_t offset) const { return rex::Load32(base(), Engine(system) + offset); }
  // Renders `frames` into `outputs` arrays of `capacity` floats each (filled with a marker first).
  std::vector<std::vector<float>> Render(uint32_t system, uint32_t outputs, uint32_t frames, uint32_t capacity) {
    const uint32_t table = Alloc(4 * outputs);
    std::vector<uint32_t> arrays;
    for (uint32_t j = 0; j < outputs; ++j) {
      arrays.push_back(Alloc(4 * capacity, 16));
      for (uint32_t i = 0; i < capacity; ++i) rex::StoreF32(base(), arrays[j] + 4 * i, 7.0f);
      rex::Store32(base(), table + 4 * j, arrays[j]);
    }
    CallVirtual(system, kRenderSlot, outputs, frames, table, status_);
    std::vector<std::vector<float>> out(outputs);
    for (uint32_t j = 0; j < outputs; ++j) {
      for (uint32_t i = 0; i < capacity; ++i) out[j].push_back(rex::LoadF32(base(), arrays[j] + 4 * i));
    }
    return out;
  }
  uint64_t ClockTime(uint32_t system) {
    Call(bp::kSndBClockSetTime, {Word(system, sound_b_processing::engine::kClocks)});
    return Result();
  }
  void Destroy(uint32_t system) {
    rex::Store32(base(), status_, 0x5555);
    CallVirtual(system, 0, status_);
  }

  uint32_t status_ = 0;
  std::vector<std::pair<uint32_t, uint32_t>> callbacks_;
  std::atomic<std::latch*> hold_{nullptr};
  std::atomic<std::latch*> held_{nullptr};
};

TEST_F(SystemTest, CreatesAStartedSystemWithEveryPartOfTheOutputPath) {
  const uint32_t system = Create();
  ASSERT_NE(system, 0u);
  EXPECT_EQ(Status(), 0);
  for (uint32_t offset : {sound_b_processing::engine::kCore, sound_b_processing::engine::kRenderLink, 32u, sound_b_processing::engine::kSources, sound_b_processing::engine::kRouter, 44u, 48u, sound_b_processing::engine::kInsertPoint, sound_b_processing::engine::kClocks}) {
    EXPECT_NE(Word(system, offset), 0u) << offset;
  }
  EXPECT_EQ(Word(system, sound_b_processing::engine::kWord60), 0u);
  EXPECT_EQ(rex::Load32(base(), system + sound_b_processing::system_object::kConfig), 0u);
  EXPECT_EQ(ports_seen_, std::vector<uint32_t>{100});
  // The renderer query answers the renderer.
  CallVirtual(system, kRendererSlot);
  EXPECT_EQ(uint32_t(Result()), Word(system, sound_b_processing::engine::kCore));
  Destroy(system);
  EXPECT_EQ(Status(), 0);
  ExpectNoLeaks();
  EXPECT_EQ(locks_made_, locks_destroyed_);
}

TEST_F(SystemTest, TheGamesCallRendersTheToneThroughTheGraphIntoOutputsZeroToThree) {
  const uint32_t system = Create();
  ASSERT_NE(system, 0u);
  const auto out = Render(system, 6, 256, 256);
  EXPECT_EQ(Status(), 0);
  EXPECT_EQ(played_, 256u);       // two pulls of 128
  EXPECT_EQ(reverb_steps_, 64u);  // 32 steps a block
  EXPECT_EQ(ClockTime(system), 256u);
  rex::testing::OracleFiles files;
  ASSERT_TRUE(rex::testing::RunCommand(std::string("/usr/bin/python3 ") + OUTPUT_ORACLE + " tone " + files.folder().string() + " 256"));
  const std::vector<float> tone = files.ReadFloats("y.f32");
  ASSERT_EQ(tone.size(), 256u);
  for (uint32_t j = 0; j < 4; ++j) {
    for (uint32_t i = 0; i < 256; ++i) ASSERT_NEAR(out[j][i], tone[i], 1e-7f) << "output " << j << " frame " << i;
  }
  for (uint32_t j = 4; j < 6; ++j) {
    for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(out[j][i], 0.0f) << "output " << j << " frame " << i;
  }
  Destroy(system);
  ExpectNoLeaks();
}

TEST_F(SystemTest, AFrameCountOfZeroRendersNothingButStillRunsTheCallback) {
  const uint32_t system = Create();
  ASSERT_NE(system, 0u);
  CallVirtual(system, 18, kCallback);
  const auto out = Render(system, 2, 0, 4);
  EXPECT_EQ(played_, 0u);
  EXPECT_EQ(ClockTime(system), 0u);
  EXPECT_EQ(callbacks_, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {1, 0}}));
  for (const auto& o : out) {
    for (float x : o) EXPECT_EQ(x, 7.0f);
  }
  // A callback of 0 is not called.
  CallVirtual(system, 18, 0);
  Render(system, 1, 128, 128);
  EXPECT_EQ(callbacks_.size(), 2u);
  Destroy(system);
}

TEST_F(SystemTest, TwoHundredFramesWriteNothingPastFrameTwoHundred) {
  const uint32_t system = Create();
  ASSERT_NE(system, 0u);
  CallVirtual(system, 18, kCallback);
  const auto out = Render(system, 6, 200, 256);
  EXPECT_EQ(ClockTime(system), 200u);
  EXPECT_EQ(callbacks_.back(), (std::pair<uint32_t, uint32_t>{1, 200}));
  for (uint32_t j = 0; j < 6; ++j) {
    for (uint32_t i = 200; i < 256; ++i) ASSERT_EQ(out[j][i], 7.0f) << "output " << j << " frame " << i;
    EXPECT_EQ(out[j][199], j < 4 ? Tone(199) : 0.0f) << j;
  }
  Destroy(system);
  ExpectNoLeaks();
}

// Every allocation of the creation in turn: the creation gives null, -1 (or -3 for the object itself),
// and hands every block back: the parts made in reverse order of their making, the clock set last of
// them, the object itself at the very end. A reverb line is the exception (the reverb then stays a pass-through,
// not ready, with its notice, and the system starts), and so is the clock set's first clock (the set
// starts empty).
TEST_F(SystemTest, TheAllocatorFailingAtEachAllocationLeavesNothingBehind) {
  const uint32_t before = allocations();
  ClearBlockEvents();
  const uint32_t system = Create();
  ASSERT_NE(system, 0u);
  const uint32_t total = allocations() - before;
  // The allocations of a whole creation in order, and where each part begins: a block's rank is that
  // of the last part begun before it, the rank the order of release. The object is the first
  // allocation and the renderer's making follows it at once; every later part begins with its own
  // block, named by the engine's fields: port bus +36, output link +28, output filter +40, insert
  // point +52, clock set +56.
  std::vector<uint32_t> order;
  for (const int64_t event : block_events()) {
    if (event > 0) order.push_back(uint32_t(event));
  }
  ASSERT_EQ(order.size(), total);
  const std::pair<uint32_t, int> parts[] = {{sound_b_processing::engine::kSources, 3},     {sound_b_processing::engine::kRenderLink, 4}, {sound_b_processing::engine::kRouter, 5},
                                            {sound_b_processing::engine::kInsertPoint, 6}, {sound_b_processing::engine::kClocks, 1}};
  std::vector<std::pair<size_t, int>> begins{{0, 0}, {1, 2}};  // the object (released last), the renderer
  for (const auto& [field, rank] : parts) {
    const auto at = std::find(order.begin(), order.end(), Word(system, field));
    ASSERT_NE(at, order.end()) << field;
    begins.push_back({size_t(at - order.begin()), rank});
  }
  std::sort(begins.begin(), begins.end());
  const auto rank_of = [&](size_t index) {
    int rank = 0;
    for (const auto& [begin, r] : begins) rank = begin <= index ? r : rank;
    return rank;
  };
  Destroy(system);
  ExpectNoLeaks();
  ASSERT_GT(total, 20u);
  uint32_t started = 0;
  for (uint32_t n = 1; n <= total; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    ClearNotices();
    locks_made_ = locks_destroyed_ = 0;
    FailNthAllocation(n);
    ClearBlockEvents();
    const uint32_t made = Create();
    FailNthAllocation(0);
    if (made == 0) {
      // Until the refused one the allocations are those of the whole creation, in the same order;
      // the releases after it are the unwinding.
      std::map<uint32_t, size_t> index;
      std::vector<int> ranks;
      bool refused = false;
      for (const int64_t event : block_events()) {
        if (event > 0) {
          const size_t k = index.size();
          index[uint32_t(event)] = k;
        } else if (event == 0) {
          refused = true;
        } else if (const auto it = index.find(uint32_t(-event)); refused && it != index.end()) {
          ranks.push_back(rank_of(it->second));
        }
      }
      EXPECT_TRUE(std::is_sorted(ranks.rbegin(), ranks.rend())) << "parts released out of reverse order";
    }
    uint32_t reports = 0;
    bool reverb_notice = false, start_report = false;
    for (const auto& notice : notices()) {
      reports += notice.report ? 1 : 0;
      reverb_notice = reverb_notice || notice.message == bm::kMsgReverbLines;
      start_report = start_report || (notice.report && notice.message >= bm::kMsgStartSteps &&
                                      notice.message < bm::kMsgStartSteps + 32 * 9);
    }
    if (made != 0) {
      ++started;
      EXPECT_TRUE(reverb_notice || n == total);
      EXPECT_EQ(Status(), 0);
      Destroy(made);
    } else {
      EXPECT_EQ(Status(), n == 1 ? -3 : -1);
      // The object's own failure reports once; a failure inside the start also with the start's own
      // step message.
      EXPECT_GE(reports, 1u);
      EXPECT_EQ(start_report, n != 1);
    }
    ExpectNoLeaks();
    EXPECT_EQ(locks_made_, locks_destroyed_);
  }
  EXPECT_EQ(started, 16u);  // pre-delay, nine combs, five all-passes; the first clock
}

TEST_F(SystemTest, AFailedLockFailsTheStartAndReleasesTheRest) {
  fail_locks_ = true;
  EXPECT_EQ(Create(), 0u);
  EXPECT_EQ(Status(), -1);
  ExpectNoLeaks();
}

// The interface roots' deleting destructors: the destroyed class goes in, the rest of the object stays,
// and only flag bit 0 frees it, with the class's size.
TEST_F(SystemTest, TheInterfaceRootsDeletingDestructorsFreeOnlyWithTheFlag) {
  auto& del = FakeAt(ba::kSndBDelete);
  struct Case {
    uint32_t destructor, size;
  } cases[] = {{bm::kSndBInterfaceDelete, 4}, {bm::kSndBInterfaceObjectDelete, sound_b_processing::engine::kSize}};
  for (const Case& c : cases) {
    for (uint32_t flags : {0u, 2u, 1u, 3u}) {
      SCOPED_TRACE(::testing::Message() << std::hex << c.destructor << " flags " << flags);
      const uint32_t object = Alloc(sound_b_processing::engine::kSize + 4);
      for (uint32_t w = 0; w < sound_b_processing::engine::kSize; w += 4) rex::Store32(base(), object + w, 0x1000 + w);
      const size_t before = del.count();
      Call(c.destructor, {object, flags});
      EXPECT_EQ(Result(), object);
      EXPECT_EQ(rex::Load32(base(), object), bm::kSndBSystemDestructedClass);
      for (uint32_t w = 4; w < sound_b_processing::engine::kSize; w += 4) EXPECT_EQ(rex::Load32(base(), object + w), 0x1000 + w) << w;
      ASSERT_EQ(del.count() - before, flags & 1);
      if (flags & 1) {
        EXPECT_EQ(del.calls().back().r3, object);
        EXPECT_EQ(del.calls().back().r4, c.size);
      }
    }
  }
}

// A parameter call from another thread waits for a render that its callback holds inside lock A.
TEST_F(SystemTest, AParameterCallWaitsForARenderHeldInItsCallback) {
  const uint32_t system = Create();
  ASSERT_NE(system, 0u);
  CallVirtual(system, 18, kCallback);
  std::latch hold(1), held(1);
  hold_ = &hold;
  held_ = &held;
  std::thread render = OnHostThread([&](PPCContext& c) {
    const uint32_t table = Alloc(4), array = Alloc(512, 16);
    rex::Store32(base(), table, array);
    c.r3 = system;
    c.r4 = 1;
    c.r5 = 128;
    c.r6 = table;
    c.r7 = 0;
    rex::CallGuest(c, base(), rex::Load32(base(), rex::Load32(base(), system) + 4 * kRenderSlot));
  });
  held.wait();
  std::atomic<bool> done{false};
  std::latch started(1);
  std::thread setter = OnHostThread([&](PPCContext& c) {
    started.count_down();
    c.r3 = system;
    c.r4 = 0;
    c.r5 = 0;
    rex::CallGuest(c, base(), rex::Load32(base(), rex::Load32(base(), system) + 4 * kMixerFlagSlot));
    done = true;
  });
  started.wait();
  // The setter has started; it cannot pass lock A while the render holds it.
  for (int i = 0; i < 1000 && !done; ++i) std::this_thread::yield();
  EXPECT_FALSE(done.load());
  hold_ = nullptr;
  hold.count_down();
  render.join();
  setter.join();
  EXPECT_TRUE(done.load());
  CallVirtual(system, 13, status_);
  EXPECT_EQ(Result(), 0u);  // the setter's value
  Destroy(system);
}

}  // namespace
}  // namespace game::audio_b_modules::output
