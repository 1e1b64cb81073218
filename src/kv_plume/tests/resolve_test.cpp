// Resolves: the frame closed and mirrored on the GPU, its pixels written back into the destination's
// guest memory in the destination's layout, size and channel order; resolve flags; the worker pool.

#include <mutex>
#include <set>
#include <tuple>

#include "kv_plume/testing/heap_fixture.h"

namespace kv_plume::testing {
namespace {

using ResolveTest = HeapTest;

// A guest texture object whose fetch constant sits at `offset`; its destination memory is returned.
struct Destination {
  uint32_t object, physical;
};

class ResolveFixture : public HeapTest {
 protected:
  Destination Dest(const FetchFields& fields, uint32_t size, uint32_t offset = 28) {
    Destination d{Alloc(64), Physical(size)};
    FetchFields f = fields;
    f.base = d.physical;
    LayFetch(d.object + offset, f);
    return d;
  }
  // The frame target as read back, blue, green, red, alpha.
  void FrameFromClears(const plume::RenderColor& all, const plume::RenderRect& rect, const plume::RenderColor& inside) {
    std::lock_guard lock(RendererMutex());
    ASSERT_TRUE(BeginFrame());
    state().frame.list->clearColor(0, all);
    state().frame.list->clearColor(0, inside, &rect);
  }
};

uint8_t Byte(float v) { return uint8_t(v * 255.0f + 0.5f); }

TEST_F(ResolveFixture, ResolveWritesTheFrameIntoGuestMemoryAndTheMirror) {
  setenv("KV_PLUME_SCATTER", "1", 1);
  BringUp();
  const plume::RenderColor grey{0.2f, 0.4f, 0.6f, 1.0f}, red{1.0f, 0.0f, 0.0f, 0.5f};
  const plume::RenderRect rect{100, 50, 300, 200};
  FrameFromClears(grey, rect, red);
  // 1280 x 720, linear, pitch 40 (1280 texels), swizzle x y z w; fetch constant at +16 (after +28 fails).
  const Destination d = Dest({.width = 1280, .height = 720, .pitch = 40}, 1280 * 720 * 4, 16);
  ClearLog();
  OnResolve(d.object, base());
  EXPECT_TRUE(Logged(fmt::format("plume: RESOLVE #1 -- frame -> guest {:08X} 1280x720 linear (fetch at +0x10)",
                                 d.physical)));
  const uint8_t* guest = PhysicalHost(d.physical);
  size_t wrong = 0;
  for (uint32_t y = 0; y < 720; ++y) {
    for (uint32_t x = 0; x < 1280; ++x) {
      const bool in = x >= 100 && x < 300 && y >= 50 && y < 200;
      const plume::RenderColor& c = in ? red : grey;
      const uint8_t want[4] = {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)};
      wrong += std::memcmp(guest + (size_t(y) * 1280 + x) * 4, want, 4) != 0;
    }
  }
  EXPECT_EQ(wrong, 0u) << "texels that differ from the frame";

  // The GPU path: the destination is now sampled from the mirror.
  EXPECT_EQ(state().textures.mirrorRefreshes, 1u);
  EXPECT_EQ(state().textures.mirrorGenerations[d.physical], 1u);
  Bind(0, {.base = d.physical, .width = 1280, .height = 720, .pitch = 40});
  const int32_t slot = Ensure(0);
  EXPECT_GE(slot, 1);
  EXPECT_EQ(Uploads(), 0);
  const std::vector<Rgba> shown = Sample(slot, 0, 64, 36);  // 1 pixel per 20 x 20 of the frame
  EXPECT_EQ(shown[4 * 64 + 10], (Rgba{255, 0, 0, 128})) << "inside the rectangle";
  EXPECT_EQ(shown[20 * 64 + 40], (Rgba{Byte(0.2f), Byte(0.4f), Byte(0.6f), 255}));

  // A second resolve into it in the same renderer frame writes nothing.
  std::memset(PhysicalHost(d.physical), 0, 16);
  OnResolve(d.object, base());
  EXPECT_EQ(PhysicalHost(d.physical)[0], 0);
  EXPECT_EQ(state().resolves.resolves, 2u);
}

// A guest clear between frames waits for the next frame's begin, yet a resolve before any draw
// copies the target as the guest left it: the clear is in what the resolve mirrors. A clear the
// resolve itself asks for comes after it, in the next frame.
TEST_F(ResolveFixture, AClearBetweenFramesIsInTheResolvedTarget) {
  BringUp();
  FrameFromClears({0.2f, 0.4f, 0.6f, 1.0f}, {100, 50, 300, 200}, {1.0f, 0.0f, 0.0f, 0.5f});
  OnSwap();
  const uint32_t colour = Alloc(16), green = Alloc(16), stack = Alloc(256);
  LayWords(colour, {0x00000000u, 0x00000000u, 0x3F800000u, 0x3F800000u});  // blue
  LayWords(green, {0x00000000u, 0x3F800000u, 0x00000000u, 0x3F800000u});
  LayWords(stack + 92, {green});  // the resolve's own clear colour
  const Destination d = Dest({.width = 1280, .height = 720, .pitch = 40}, 1280 * 720 * 4, 16);
  auto shown = [&] {
    Bind(0, {.base = d.physical, .width = 1280, .height = 720, .pitch = 40});
    const int32_t slot = Ensure(0);
    EXPECT_GE(slot, 1);
    const std::vector<Rgba> all = Sample(slot, 0, 64, 36);
    std::set<std::tuple<int, int, int, int>> colours;
    for (const Rgba& p : all) colours.insert({p.r, p.g, p.b, p.a});
    return colours;
  };
  using Colours = std::set<std::tuple<int, int, int, int>>;

  OnClear(0x1, 0, colour, 1.0f, 0, base());
  OnResolve(d.object, base());
  EXPECT_EQ(shown(), (Colours{{0, 0, 255, 255}})) << "the clear before the resolve, not the frame before it";
  EXPECT_FALSE(state().frame.open);

  LayWords(colour + 4, {0x3F800000u});  // cyan
  OnClear(0x1, 0, colour, 1.0f, 0, base());
  OnResolveFlags(0x100, stack, 1.0f, base());
  OnResolve(d.object, base());
  EXPECT_EQ(shown(), (Colours{{0, 255, 255, 255}})) << "the waiting clear, not the resolve's own";
  {
    std::lock_guard lock(RendererMutex());
    ASSERT_TRUE(BeginFrame());
  }
  OnResolve(d.object, base());
  EXPECT_EQ(shown(), (Colours{{0, 255, 0, 255}})) << "the resolve's own clear in the frame after it";
}

TEST_F(ResolveFixture, DestinationsOfOtherSizesLayoutsAndSwizzles) {
  setenv("KV_PLUME_SCATTER", "1", 1);
  BringUp();
  {
    std::lock_guard lock(RendererMutex());
    state().frame.pixels.resize(kFrameBytes);
    for (size_t i = 0; i < kFrameBytes; ++i) state().frame.pixels[i] = uint8_t(i * 7 + (i >> 12));
  }
  const uint8_t* frame = state().frame.pixels.data();
  struct Case {
    uint32_t width, height, pitch;
    bool tiled;
    uint32_t swizzle;
  } cases[] = {
      {640, 360, 20, true, 0x688},
      {640, 360, 20, false, 0 | 0 << 3 | 0 << 6 | 3 << 9},
      {100, 64, 4, true, 2 | 1 << 3 | 0 << 6 | 3 << 9},
  };
  for (const Case& c : cases) {
    const uint32_t P = c.pitch * 32;
    const uint32_t size = c.tiled ? P * ((c.height + 31) & ~31u) * 4 : P * c.height * 4;
    const Destination d = Dest({.width = c.width, .height = c.height, .pitch = c.pitch, .tiled = c.tiled,
                                .swizzle = c.swizzle},
                               size);
    std::memset(PhysicalHost(d.physical), 0xEE, size);
    state().frame.number += 1;  // a new renderer frame for each resolve
    OnResolve(d.object, base());
    const uint8_t* guest = PhysicalHost(d.physical);
    for (uint32_t y = 0; y < c.height; ++y) {
      for (uint32_t x = 0; x < c.width; ++x) {
        const uint8_t* px = frame + (size_t(y * 720 / c.height) * 1280 + x * 1280 / c.width) * 4;
        const uint8_t rgba[4] = {px[2], px[1], px[0], px[3]};
        const uint64_t o = c.tiled ? ReferenceTiledOffset(x, y, P, 2) : (uint64_t(y) * P + x) * 4;
        for (uint32_t k = 0; k < 4; ++k) {
          // Guest byte k is read as the channel whose selector names it; unnamed bytes keep their value.
          int want = 0xEE;
          for (uint32_t ch = 0; ch < 4; ++ch) {
            if (((c.swizzle >> (3 * ch)) & 7) == k) want = rgba[ch];
          }
          ASSERT_EQ(guest[o + k], want) << c.width << "x" << c.height << " (" << x << "," << y << ") byte " << k;
        }
      }
    }
  }
  EXPECT_EQ(state().resolves.mapsBuilt, 3u);
}

TEST_F(ResolveFixture, ResolvesThatFindNothingWriteNothing) {
  BringUp();
  const Destination small = Dest({.width = 32, .height = 32}, 4096);
  const Destination dxt = Dest({.width = 256, .height = 256, .format = 18}, 4096);
  const Destination unmapped = Dest({.width = 256, .height = 256, .pitch = 8}, 4096);
  ClearLog();
  OnResolve(small.object, base());
  OnResolve(dxt.object, base());
  OnResolve(unmapped.object, base());
  OnResolve(0, base());
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{
                            fmt::format("plume: RESOLVE #1 -- no fetch constant found in texture {:08X}", small.object),
                            fmt::format("plume: RESOLVE #2 -- no fetch constant found in texture {:08X}", dxt.object),
                            fmt::format("plume: RESOLVE #3 -- dest {:08X} (256x256) not writable", unmapped.physical),
                            "plume: RESOLVE entry #4 early-out (enabled=true init=true dest=00000000)"}));
  EXPECT_TRUE(state().textures.resolveStamps.empty());
}

// A destination the guest may only read keeps its bytes (the host view of such memory is read-only
// too); the resolve still stamps it, so the texture heap sees it as resolved into.
TEST_F(ResolveFixture, AReadOnlyDestinationIsNotWrittenBack) {
  setenv("KV_PLUME_SCATTER", "1", 1);
  BringUp();
  FrameFromClears({0.2f, 0.4f, 0.6f, 1.0f}, {0, 0, 1, 1}, {0.2f, 0.4f, 0.6f, 1.0f});
  const uint32_t size = 1280 * 720 * 4;
  const Destination d = Dest({.width = 1280, .height = 720, .pitch = 40}, size);
  std::memset(PhysicalHost(d.physical), 0xEE, size);
  const uint32_t view = d.physical | 0xA0000000u;
  ASSERT_TRUE(memory().LookupHeap(view)->Protect(view, size, rex::memory::kProtectRead));
  OnResolve(d.object, base());
  EXPECT_TRUE(Logged(fmt::format("plume: RESOLVE #1 -- dest {:08X} (1280x720) not writable", d.physical)));
  EXPECT_EQ(PhysicalHost(d.physical)[0], 0xEE);
  EXPECT_EQ(state().textures.resolveStamps.at(d.physical), 2u) << "the frame the resolve closed was frame 1";
}

TEST_F(ResolveFixture, ResolveFlagsFoldClearsIntoTheFrameTarget) {
  BringUp();
  const uint32_t stack = Alloc(256);
  const uint32_t colour = Alloc(16);
  LayWords(colour, {0x3F800000u, 0x3F000000u, 0x00000000u, 0x3F800000u});  // 1, 0.5, 0, 1
  LayWords(stack + 92, {colour});
  LayWords(stack + 108, {7});
  ClearLog();
  OnResolveFlags(0x301, stack, 0.25f, base());
  OnResolveFlags(0x301, stack, 0.25f, base());
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{
                            "plume: RESOLVE FLAGS 0x0301 (new, call #1) -- source RT1 fragments 0x0 exp-bias 0  *** "
                            "CLEARRENDERTARGET ***  *** CLEARDEPTHSTENCIL *** (frame 0)",
                            fmt::format("plume:   resolve-clear colour ptr {:08X} -> (1.000,0.500,0.000,1.000) "
                                        "z=0.250 stencil=7 -- APPLIED to the frame target",
                                        colour)}));
  const PendingClear& p = state().target.pendingClear;
  EXPECT_EQ(p.flags, 0x31u);
  EXPECT_EQ(p.color[1], 0.5f);
  EXPECT_EQ(p.depth, 0.25f);
  EXPECT_EQ(p.stencil, 7u);
  EXPECT_EQ(state().resolves.flagsApplied, 2u);

  // An unreadable colour is reported so; the pending colour stays.
  ClearLog();
  LayWords(stack + 92, {0x10});
  OnResolveFlags(0x100 | 0xFC000000u, stack, 1.0f, base());
  EXPECT_EQ(LogTexts()[0], "plume: RESOLVE FLAGS 0xfc000100 (new, call #3) -- source RT0 fragments 0x0 exp-bias -1  *** "
                           "CLEARRENDERTARGET *** (frame 0)");
  EXPECT_EQ(LogTexts()[1], "plume:   resolve-clear colour ptr 00000010 -> (unreadable) z=1.000 stencil=7 -- APPLIED to "
                           "the frame target");
  EXPECT_EQ(p.color[1], 0.5f);

  // 24 distinct words are kept; the rest only counted.
  for (uint32_t f = 0; f < 30; ++f) OnResolveFlags(0x10 * f + 4, 0, 0.0f, base());
  EXPECT_EQ(state().resolves.flags.size(), 24u);
  EXPECT_EQ(state().resolves.flagsOverflow, 8u);
  EXPECT_EQ(std::string(ResolveSourceName(4)), "DEPTHSTENCIL");
  EXPECT_EQ(std::string(ResolveSourceName(5)), "?");
}

TEST_F(ResolveFixture, ResolveClearCanBeSwitchedOff) {
  setenv("KV_PLUME_RESOLVECLEAR", "0", 1);
  BringUp();
  ClearLog();
  OnResolveFlags(0x100, 0, 0.0f, base());
  const uint32_t stack = Alloc(256);
  OnResolveFlags(0x200, stack, 0.5f, base());
  EXPECT_EQ(state().target.pendingClear.flags, 0u);
  EXPECT_EQ(LogTexts().back(), "plume:   resolve-clear colour ptr 00000000 -> (unreadable) z=0.500 stencil=0 -- IGNORED "
                               "(KV_PLUME_RESOLVECLEAR=0)");
}

TEST(WorkerPoolTest, ThreadCountFollowsTheMachine) {
  StopWorkerPool();  // a pool an earlier resolve started
  for (const auto& [hw, workers] : {std::pair{4u, 0u}, {5u, 2u}, {8u, 5u}, {16u, 5u}}) {
    StartWorkerPool(hw);
    EXPECT_EQ(WorkerCount(), workers) << hw << " hardware threads";
    StopWorkerPool();
  }
}

// The first use of the pool in a process, then the process's ordinary end: its threads are joined, not
// destroyed while they run.
TEST(WorkerPoolDeathTest, AProcessThatStartedThePoolEndsCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        EnsureWorkerPool();
        std::exit(WorkerCount() == 0 && std::thread::hardware_concurrency() >= 5 ? 2 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(WorkerPoolTest, JobsAreCutIntoChunksOfThirtyTwoRows) {
  StopWorkerPool();
  StartWorkerPool(8);
  for (const uint32_t count : {0u, 32u, 33u, 720u}) {
    std::mutex m;
    std::set<std::pair<uint32_t, uint32_t>> ranges;
    std::set<std::thread::id> threads;
    std::vector<std::atomic<int>> hits(count);
    ParallelFor(
        [&](uint32_t first, uint32_t end) {
          std::lock_guard lock(m);
          ranges.emplace(first, end);
          threads.insert(std::this_thread::get_id());
          for (uint32_t i = first; i < end; ++i) ++hits[i];
        },
        count);
    for (uint32_t i = 0; i < count; ++i) ASSERT_EQ(hits[i], 1) << "item " << i << " of " << count;
    if (count <= 32) {
      EXPECT_EQ(ranges, (std::set<std::pair<uint32_t, uint32_t>>{{0, count}}));
      EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
    } else {
      EXPECT_EQ(ranges.size(), (count + 31) / 32);
      EXPECT_TRUE(ranges.count({count / 32 * 32, count}) || count % 32 == 0);
    }
  }
  StopWorkerPool();
  EXPECT_EQ(WorkerCount(), 0u);
}

}  // namespace
}  // namespace kv_plume::testing
