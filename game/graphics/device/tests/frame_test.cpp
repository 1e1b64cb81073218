// Clear and present: the clear mask, the pending clear of a tiled framebuffer, the front textures and
// rings a present rotates, the bounded present wait, and the release queue.

#include <bit>

#include "game/graphics/testing/device_fixture.h"
#include "game/graphics/framebuffer_layout.h"
#include "game/graphics/render_state_layout.h"
#include "rex/chrono.h"

namespace game::graphics::testing {
namespace {

// Drives the guest's clear, present and release-queue routines by address through Call, after
// laying their inputs straight into guest memory. D3D entry points are spied on or faked. Spied
// calls and the ClearF fake append to the shared trace, so a comparison checks both arguments and
// order, while other results are read back as guest words. Tests empty the trace before each call
// they compare, because it accumulates.
class FrameTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // A fatal assertion in SetUp keeps the test body from running, so no test works on a layer
    // that failed to start.
    ASSERT_TRUE(StartUp());
  }
  // Writes the three values directly into the render-state record, so a test depends on no GL
  // setter. The colour is packed alpha, red, green, blue from the top byte down: 0x80FF4020
  // reaches ClearF as red 0xFF, green 0x40, blue 0x20, alpha 0x80.
  void LayClearValues(uint32_t colour, float depth, uint32_t stencil) {
    rex::Store32(base(), addr::kGlRenderState + render_state::kPackedClearColor, colour);
    rex::StoreF32(base(), addr::kGlRenderState + render_state::kClearDepth, depth);
    rex::Store32(base(), addr::kGlRenderState + render_state::kClearStencil, stencil);
  }
  // Binds framebuffer record 5 with the flags (0 binds none).
  void Bind(uint32_t flags) {
    const uint32_t record = addr::kGlFramebufferManager + framebuffer_manager::Record(5);
    rex::Store32(base(), record + framebuffer_record::kFlags, flags);
    // The bound word holds the guest address of the record, not its index, and 0 stands for no
    // framebuffer. The flags are stored either way, so flags of 0 also wipe what an earlier case
    // left in record 5.
    rex::Store32(base(), addr::kGlFramebufferManager + framebuffer_manager::kBound, flags ? record : 0);
  }
  // Returns the raw word. The colour and depth fields hold float bits, so callers bit_cast them.
  uint32_t Pending(uint32_t offset) {
    return rex::Load32(base(), addr::kGlFramebufferManager + framebuffer_manager::kPendingClear + offset);
  }
};

TEST_F(FrameTest, ClearMapsTheGlMaskAndPassesTheRecordsValues) {
  LayClearValues(0x80FF4020, 0.25f, 7);
  // The two numbers are the first argument to record and how many to record, counted from 0 at r3.
  // Here 1 and 4 skip the device and print r4 to r7, which puts the clear flags third and the
  // packed colour last.
  Spy({{guest::kD3DDeviceSceneSetup, "Clear", 1, 4}});
  // ClearF gets a fake of its own because its float arguments are checked later from the recorded
  // call. It still writes to the same trace, which proves that it runs after the scene set-up.
  auto& clearf = FakeAt(guest::kD3DDevice_ClearF).Does([this](PPCContext& c, uint8_t*) {
    trace.push_back(fmt::format("ClearF({})", uint32_t(c.r4)));
  });
  // Each mask bit adds its own device flags: 0x4000 gives 15, 0x0100 gives 16 and 0x0400 gives 32,
  // so 0x4500 gives 15 + 16 + 32 = 63. A mask with none of these bits, such as 0 or 0x0800, must
  // not reach the device at all.
  struct Case {
    uint32_t mask;
    std::vector<std::string> calls;
  } cases[] = {
      {0, {}},
      {0x0800, {}},
      {0x4500, {"Clear(0,0,63,0x80FF4020)", "ClearF(63)"}},
      {0x4100, {"Clear(0,0,31,0x80FF4020)", "ClearF(31)"}},
      {0x4000, {"Clear(0,0,15,0x80FF4020)", "ClearF(15)"}},
      {0x0400, {"Clear(0,0,32,0x80FF4020)", "ClearF(32)"}},
  };
  for (const Case& c : cases) {
    trace.clear();
    Call(addr::kGlClear, {c.mask});
    EXPECT_EQ(trace, c.calls) << std::hex << c.mask;
  }
  // What ClearF received for the last clear: the colour as four floats, the depth, the stencil.
  const rex::testing::FakeCall& last = clearf.calls().back();
  // r6 is the guest address of four consecutive floats in the order red, green, blue, alpha. The
  // last case clears with 0x0400 alone, so the values are passed even when the mask does not ask
  // for colour or depth.
  const uint32_t floats = uint32_t(last.r6);
  EXPECT_EQ(rex::LoadF32(base(), floats), 1.0f);
  EXPECT_EQ(rex::LoadF32(base(), floats + 4), float(0x40) / 255.0f);
  EXPECT_EQ(rex::LoadF32(base(), floats + 8), float(0x20) / 255.0f);
  EXPECT_EQ(rex::LoadF32(base(), floats + 12), float(0x80) / 255.0f);
  EXPECT_EQ(last.f1, 0.25);
  EXPECT_EQ(uint32_t(last.r8), 7u);
}

TEST_F(FrameTest, TiledFramebufferClearsUnderPredicationAndRecordsThePendingClear) {
  LayClearValues(0x80FF4000, 0.5f, 3);
  Spy({{guest::kD3DDevice_SetPredication, "Predication", 1, 1}, {guest::kD3DDeviceSceneSetup, "Clear", 3, 1}});
  // A pending clear is expected only for a tiled framebuffer without kNoColorResolve. Colour
  // contributes 0x100 and depth or stencil contributes 0x200, so 0x4500 records 0x300 while 0x0100
  // and 0x0400 each record 0x200.
  struct Case {
    uint32_t flags, mask, clear_flags;
    bool predicated;
    uint32_t pending;
  } cases[] = {
      {framebuffer_record::kAllocated | framebuffer_record::kTiled, 0x4000, 15, true, 0x100},
      {framebuffer_record::kAllocated | framebuffer_record::kTiled, 0x0100, 16, true, 0x200},
      {framebuffer_record::kAllocated | framebuffer_record::kTiled, 0x0400, 32, true, 0x200},
      {framebuffer_record::kAllocated | framebuffer_record::kTiled, 0x4500, 63, true, 0x300},
      {framebuffer_record::kAllocated | framebuffer_record::kTiled | framebuffer_record::kNoColorResolve, 0x4500, 63, false, 0},
      {framebuffer_record::kAllocated, 0x4500, 63, false, 0},
      {0, 0x4500, 63, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("flags {:08X} mask {:04X}", c.flags, c.mask));
    // The stale 0x300 shows that a clear replaces the mask and does not add to it: the colour-only
    // case must end at 0x100, and the cases without predication must end at 0.
    rex::Store32(base(), addr::kGlFramebufferManager + framebuffer_manager::kPendingClear, 0x300);  // an earlier one
    Bind(c.flags);
    trace.clear();
    Call(addr::kGlClear, {c.mask});
    const std::string clear = fmt::format("Clear({})", c.clear_flags);
    // Predication has to be set to 3 before the clear and put back to 0 after it, since a value
    // left behind would also govern later work on the device.
    const std::vector<std::string> expected =
        c.predicated ? std::vector<std::string>{"Predication(3)", clear, "Predication(0)"} : std::vector<std::string>{clear};
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(Pending(pending_clear::kMask), c.pending);
    // With no pending mask the remaining fields carry no expectation. When there is one, all
    // values are expected: the first case clears colour only and still records depth and stencil.
    if (!c.pending) continue;
    EXPECT_EQ(std::bit_cast<float>(Pending(pending_clear::kDepth)), 0.5f);
    EXPECT_EQ(Pending(pending_clear::kStencil), 3u);
    const float rgba[4] = {std::bit_cast<float>(Pending(pending_clear::kRed)), std::bit_cast<float>(Pending(pending_clear::kRed + 4)),
                           std::bit_cast<float>(Pending(pending_clear::kRed + 8)), std::bit_cast<float>(Pending(pending_clear::kRed + 12))};
    EXPECT_EQ(rgba[0], 1.0f);
    // Scaled by the reciprocal here, where the test above divides. 0x40 and 0x80 are powers of
    // two, so both forms give the same float; another channel value could differ in the last bit.
    EXPECT_EQ(rgba[1], float(0x40) * (1.0f / 255.0f));
    EXPECT_EQ(rgba[2], 0.0f);
    EXPECT_EQ(rgba[3], float(0x80) * (1.0f / 255.0f));
  }
}

TEST_F(FrameTest, PresentsAlternateTheFrontTexturesAndRotateTheRings) {
  const uint32_t front[2] = {BlockWord(device_block::kFrontTextures), BlockWord(device_block::kFrontTextures + 4)};
  Spy({{guest::kD3DDevice_Resolve, "Resolve", 3, 1}, {guest::kD3DDevice_Swap, "Swap", 1, 1}});
  // Four presents separate the two cycles. The front index runs 1, 0, 1, 0 while the ring index
  // runs 1, 2, 0, 1, so ring 1 is reached once with front texture 1 and once with front texture 0.
  for (uint32_t n = 1; n <= 4; ++n) {
    SCOPED_TRACE(fmt::format("present {}", n));
    // Something written this frame in the ring the present moves to.
    const uint32_t next = n % 3;
    for (uint32_t rings : {device_block::kVertexRings, device_block::kIndexRings}) {
      const uint32_t r = addr::kGlDeviceBlock + rings + next * transient_ring::kSize;
      // Dirties the ring about to be entered: 64 bytes used and the current pointer 64 past the
      // base. Without this, the checks after the present could pass on a ring that was never
      // reset.
      rex::Store32(base(), r + transient_ring::kUsed, 64);
      rex::Store32(base(), r + transient_ring::kCurrent, rex::Load32(base(), r + transient_ring::kBase) + 64);
    }
    trace.clear();
    VerticalBlank();
    Call(addr::kGlSwapBuffers);
    const std::string texture = fmt::format("0x{:X}", front[n % 2]);
    // The frame is resolved into the very texture that is then swapped, and in that order;
    // swapping first would show the texture's previous contents.
    EXPECT_EQ(trace, (std::vector<std::string>{"Resolve(" + texture + ")", "Swap(" + texture + ")"}));
    EXPECT_EQ(BlockWord(device_block::kFrontIndex), n % 2);
    EXPECT_EQ(BlockWord(device_block::kRingIndex), next);
    for (uint32_t rings : {device_block::kVertexRings, device_block::kIndexRings}) {
      const uint32_t r = rings + next * transient_ring::kSize;
      EXPECT_EQ(BlockWord(r + transient_ring::kUsed), 0u);
      EXPECT_EQ(BlockWord(r + transient_ring::kCurrent), BlockWord(r + transient_ring::kBase));
    }
    EXPECT_EQ(rex::Load16(base(), addr::kGlReleaseQueue + release_queue::kFrameCounter), n) << "the queue was serviced";
  }
}

TEST_F(FrameTest, PresentWaitsForOutstandingSwapsAndGivesUpAfterABound) {
  auto& wait = FakeAt(guest::kD3DPresentWait);
  // The platform reports swaps outstanding until the third poll.
  wait.Does([&](PPCContext& c, uint8_t* b) {
    // The poll's answer goes into the structure r4 points to. count() already includes the running
    // call, so polls 1 and 2 store 1, poll 3 stores 0, and the present stops after exactly three.
    rex::Store32(b, uint32_t(c.r4) + guest::kPresentWaitOutstanding, wait.count() < 3 ? 1 : 0);
  });
  Call(addr::kGlSwapBuffers);
  EXPECT_EQ(wait.count(), 3u);

  // A platform whose swaps never complete: the present goes on after 100 ms of the runtime's clock,
  // however long one poll takes, and says so.
  uint64_t poll_ns = 0;
  // Faking the address again starts a new count at zero. The lambda captures poll_ns by reference,
  // so the loop below changes the cost of a poll without installing another fake.
  auto& never = FakeAt(guest::kD3DPresentWait).Does([&](PPCContext& c, uint8_t* b) {
    rex::Store32(b, uint32_t(c.r4) + guest::kPresentWaitOutstanding, 2);
    rex::chrono::Clock::AdvanceFake(poll_ns);
  });
  auto& swap = FakeAt(guest::kD3DDevice_Swap);
  // The elapsed time is tested after a poll and ends the wait once it reaches 100 ms. Polls of 30
  // ms stop at 120 ms, after the fourth; 99,999,999 ns is one nanosecond short, so a second poll
  // is needed; a 250 ms poll ends the wait by itself.
  const struct {
    uint64_t poll_ns;
    uint32_t polls;
  } machines[] = {{1'000'000, 100}, {30'000'000, 4}, {99'999'999, 2}, {250'000'000, 1}};
  uint32_t give_ups = 0, polls = 0;
  for (const auto& m : machines) {
    poll_ns = m.poll_ns;
    Call(addr::kGlSwapBuffers);
    // The fake's count runs on across presents, so the expectation is a running sum: 100, 104,
    // 106, 107.
    polls += m.polls;
    EXPECT_EQ(never.count(), polls) << m.poll_ns << " ns a poll";
    EXPECT_EQ(swap.count(), ++give_ups);
  }
  EXPECT_TRUE(Logged("GL-style layer: 2 swap(s) still outstanding after 100 ms; presenting without waiting (#1)"));
  // Four give-ups, one for each machine; the present at the top of the test saw its swaps complete
  // and does not count.
  EXPECT_EQ(rex::Load32(base(), addr::kGlPresentWaitGiveUps), give_ups);

  // In suspend mode the present synchronises to the presentation interval instead.
  Call(addr::kGlEnterSuspendMode);
  auto& sync = FakeAt(guest::kD3DDevice_SynchronizeToPresentationInterval);
  Call(addr::kGlSwapBuffers);
  EXPECT_EQ(sync.count(), 1u);
  // An unchanged poll count proves that the interval wait replaces the polling and is not added to
  // it.
  EXPECT_EQ(never.count(), polls);
}

TEST_F(FrameTest, ReleaseQueueKeepsEntriesForTwoFramesAcrossTheCounterWrap) {
  const uint32_t q = addr::kGlReleaseQueue;
  auto entry = [&](uint32_t index) { return q + release_queue::kEntries + index * release_queue::kEntrySize; };
  // Builds a tag with the 16-bit frame number in bits 13 to 28 and the flags above it. The low 13
  // bits are filled with ones so that a reader which fails to shift them out gets a wrong frame.
  auto stamp = [](uint32_t frame, uint32_t flags) { return (frame << 13) | flags | 0x1FFF; };
  auto& release = FakeAt(guest::kD3DResource_Release);
  // Pending in this order: entry 7 (frame 65535, release), entry 2 (frame 65533, no release flag),
  // entry 9 (frame 65534, bit 29 but no resource), entry 4 (frame 65535, release).
  const struct {
    uint32_t index, tag, resource;
  } entries[] = {{7, stamp(65535, 1u << 30), 0x40007000}, {2, stamp(65533, 0), 0x40002000},
                 {9, stamp(65534, 1u << 29), 0}, {4, stamp(65535, 1u << 29), 0x40004000}};
  uint32_t n = 0;
  for (const auto& e : entries) {
    rex::Store32(base(), entry(e.index) + release_queue::kEntryTag, e.tag);
    rex::Store32(base(), entry(e.index) + release_queue::kEntryWord, 0x77);
    rex::Store32(base(), entry(e.index) + release_queue::kEntryResource, e.resource);
    // The pending list holds 16-bit entry indices, hence the step of two bytes. The order 7, 2, 9,
    // 4 differs from index order, so the checks below notice if removing an entry reorders the
    // rest.
    rex::Store16(base(), q + release_queue::kPending + 2 * n++, uint16_t(e.index));
  }
  rex::Store32(base(), q + release_queue::kCount, n);
  rex::Store16(base(), q + release_queue::kFrameCounter, 65535);
  auto pending = [&] {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < rex::Load32(base(), q + release_queue::kCount); ++i) out.push_back(rex::Load16(base(), q + release_queue::kPending + 2 * i));
    return out;
  };
  auto released = [&] {
    std::vector<uint32_t> out;
    for (const auto& call : release.calls()) out.push_back(uint32_t(call.r3));
    return out;
  };
  Call(addr::kGlReleaseQueueProcess, {q});  // counter 65535: entry 2 is two frames old
  EXPECT_EQ(pending(), (std::vector<uint32_t>{7, 9, 4}));
  EXPECT_TRUE(released().empty()) << "no release flag";
  EXPECT_EQ(rex::Load32(base(), entry(2) + release_queue::kEntryWord), 0u) << "the entry is cleared";
  EXPECT_EQ(rex::Load16(base(), q + release_queue::kFrameCounter), 0u) << "wraps at 65536";
  // The age is taken modulo 65536: 0 - 65534 wraps to 2, so entry 9 retires. A plain comparison of
  // frame numbers would go wrong once the counter has wrapped.
  Call(addr::kGlReleaseQueueProcess, {q});  // counter 0: entry 9 goes, nothing to release
  EXPECT_EQ(pending(), (std::vector<uint32_t>{7, 4}));
  EXPECT_TRUE(released().empty());
  Call(addr::kGlReleaseQueueProcess, {q});  // counter 1: the entries of frame 65535 go
  EXPECT_EQ(pending(), (std::vector<uint32_t>{}));
  // Either flag bit leads to a release, bit 30 for entry 7 and bit 29 for entry 4, and the calls
  // follow the pending order.
  EXPECT_EQ(released(), (std::vector<uint32_t>{0x40007000, 0x40004000}));
  EXPECT_EQ(rex::Load32(base(), entry(7) + release_queue::kEntryResource), 0u);

  // A count beyond the queue is bounded by it; a pending index beyond it is dropped unread.
  rex::Store32(base(), q + release_queue::kCount, 0x7FFFFFFF);
  // Two bytes per index, so the whole list reads as 0xFFFF. The count must still come down to 0: a
  // bad index is removed, not kept for a later frame.
  rex::FillGuest(base(), q + release_queue::kPending, 0xFF, 2 * release_queue::kCapacity);
  Call(addr::kGlReleaseQueueProcess, {q});
  EXPECT_EQ(rex::Load32(base(), q + release_queue::kCount), 0u);
}

TEST_F(FrameTest, LastFlagReadsBitThirtyOfTheMostRecentEntry) {
  const uint32_t q = addr::kGlReleaseQueue;
  rex::Store32(base(), q + release_queue::kEntries + 5 * release_queue::kEntrySize, 1u << 30);
  struct Case {
    // The most recent entry is the one before next, so 6 reads entry 5, which has the bit, and 5
    // reads entry 4. A next of 0 has no predecessor, and 4097 and 0xFFFFFFFF must give 0 as well.
    uint32_t next;
    uint64_t flag;
  } cases[] = {{0, 0}, {6, 1}, {5, 0}, {4097, 0}, {0xFFFFFFFF, 0}};
  for (const Case& c : cases) {
    rex::Store32(base(), q + release_queue::kNextEntry, c.next);
    Call(addr::kGlReleaseQueueLastFlag);
    EXPECT_EQ(Result(), c.flag) << c.next;
  }
}

}  // namespace
}  // namespace game::graphics::testing
