// The device block's services: suspend mode and the call bracket, the state bits of a hand-over, the
// allocation callbacks, the transient rings and vertical-blank timing.

#include <limits>

#include "game/graphics/testing/device_fixture.h"
#include "game/graphics/render_state_layout.h"
#include "game/services/addresses.h"

namespace game::graphics::testing {
namespace {

// Adds a spy list for the hand-over calls to the shared device fixture. The tests drive the
// layer's routines by guest address and then compare three things: the trace of spied calls, the
// words of the layer's device block (BlockWord and BlockByte take offsets into it) and the words
// of the device itself. Tests that need a device call StartUp first; the callback and colour-word
// tests run without it.
class DeviceBlockTest : public DeviceTest {
 protected:
  // Called after StartUp, so that start-up's own calls to these routines stay out of the trace.
  // The two numbers after a name are the first argument to record, counted from 0, and how many:
  // GPR with 2, 2 skips the first two and gives "GPR(0,0)".
  void SpyHandOver() {
    Spy({{guest::kD3DDevice_Resume, "Resume"},
         {guest::kD3DDevice_Suspend, "Suspend"},
         {guest::kD3DDeviceFlagRoutine, "Flag", 1, 1},
         {guest::kD3DDevice_SetShaderGPRAllocation, "GPR", 2, 2},
         {addr::kDeviceStateBitsSet, "BitsSet"},
         {addr::kDeviceStateBitsClear, "BitsClear"},
         {guest::kD3DSetDepthTestEnable, "DepthTest", 1, 1}});
  }
};

TEST_F(DeviceBlockTest, SuspendModeNestsCallsAndHandsTheDeviceOverOnce) {
  ASSERT_TRUE(StartUp());
  const uint32_t device = Device();
  SpyHandOver();
  Call(addr::kGlEnterSuspendMode);
  Call(addr::kGlEnterSuspendMode);  // already on: nothing
  // One comparison covers both calls above: a second hand-over would show up as four more entries.
  EXPECT_EQ(trace, (std::vector<std::string>{"Flag(0)", "BitsSet", "GPR(0,0)", "Suspend"}));
  // While the mode is on, the active-device word reads 0 and the pointer waits in kSavedDevice,
  // from where leaving the mode puts it back.
  EXPECT_EQ(Device(), 0u);
  EXPECT_EQ(BlockWord(device_block::kSavedDevice), device);
  EXPECT_EQ(BlockByte(device_block::kPresentSync), 0);
  EXPECT_EQ(rex::Load32(base(), device + guest::kD3DDeviceSuspendedOffset), 1u);

  // An outer bracket around a public call: resumed once, suspended once when the outer one ends.
  trace.clear();
  // GlEnable opens and closes a bracket of its own inside this one. The inner one takes the
  // nesting to 2 and back to 1, so the device is neither resumed again before DepthTest nor
  // suspended after it.
  Call(addr::kGlResumeForCall);
  Call(addr::kGlEnable, {0x0B71});
  EXPECT_EQ(int32_t(BlockWord(device_block::kNesting)), 1);
  Call(addr::kGlSuspendAfterCall);
  // Flag is missing here on purpose: it belongs to entering and leaving the mode, while a bracket
  // just resumes the device and hands it back.
  EXPECT_EQ(trace, (std::vector<std::string>{"Resume", "GPR(48,80)", "BitsClear", "DepthTest(1)", "BitsSet", "GPR(0,0)",
                                             "Suspend"}));
  EXPECT_EQ(Device(), 0u);
  EXPECT_EQ(int32_t(BlockWord(device_block::kNesting)), 0);

  trace.clear();
  Call(addr::kGlLeaveSuspendMode);
  Call(addr::kGlLeaveSuspendMode);  // already off: nothing
  // Leaving undoes entering: the device is resumed before its registers and state bits are
  // restored, and Flag(1) comes last.
  EXPECT_EQ(trace, (std::vector<std::string>{"Resume", "GPR(48,80)", "BitsClear", "Flag(1)"}));
  EXPECT_EQ(Device(), device);
  EXPECT_EQ(BlockWord(device_block::kSavedDevice), 0u);
  EXPECT_EQ(BlockByte(device_block::kPresentSync), 1);
  EXPECT_EQ(BlockByte(device_block::kSuspendFlag), 0);
  EXPECT_EQ(rex::Load32(base(), device + guest::kD3DDeviceFlagWordOffset) & guest::kD3DDeviceFlagBit, 1u);

  // Outside suspend mode the bracket does nothing.
  trace.clear();
  Call(addr::kGlEnable, {0x0B71});
  EXPECT_EQ(trace, (std::vector<std::string>{"DepthTest(1)"}));
}

TEST_F(DeviceBlockTest, StateBitsSetAndClearTheHighBitsOfBothWords) {
  ASSERT_TRUE(StartUp());
  // Two adjacent 64-bit words in the device. The routines are given the layer's block, not the
  // device, and reach these words through it.
  const uint32_t words = Device() + guest::kD3DDeviceStateWordsOffset;
  struct Case {
    uint64_t a, b;
    uint32_t routine;
    uint64_t a_out, b_out;
  } cases[] = {
      {0, 0, addr::kDeviceStateBitsSet, 0xFFFFFFFE00000000ull, 0xFFE0000000000000ull},
      {0x0000000123456789ull, 0x001FFFFFFFFFFFFFull, addr::kDeviceStateBitsSet, 0xFFFFFFFF23456789ull,
       0xFFFFFFFFFFFFFFFFull},
      {~0ull, ~0ull, addr::kDeviceStateBitsClear, 0x00000001FFFFFFFFull, 0x001FFFFFFFFFFFFFull},
  };
  // The sets cover the top 31 bits of the first word and the top 11 of the second. Bit 32 of the
  // first lies outside the mask: it is 1 in the second case before the set, and it survives the
  // clear in the third.
  for (const Case& c : cases) {
    rex::Store64(base(), words, c.a);
    rex::Store64(base(), words + 8, c.b);
    Call(c.routine, {addr::kGlDeviceBlock});
    EXPECT_EQ(rex::Load64(base(), words), c.a_out);
    EXPECT_EQ(rex::Load64(base(), words + 8), c.b_out);
  }
}

TEST_F(DeviceBlockTest, AllocationCallbacks) {
  // A null argument keeps the stored callback.
  Call(addr::kGlSetAllocHooks, {0, addr::kWindow + 0xFF10});
  // The fixture has already installed kTestAlloc, which is what the null first argument must leave
  // in place.
  EXPECT_EQ(rex::Load32(base(), addr::kGlAllocCallbackCell), kTestAlloc);
  EXPECT_EQ(rex::Load32(base(), addr::kGlFreeCallbackCell), addr::kWindow + 0xFF10);
  // Puts the fixture's free callback back, as the fake at kTestFree below would otherwise not be
  // reached.
  Call(addr::kGlSetAllocHooks, {0, kTestFree});

  // The allocation's registers reach the callback unchanged, its result comes back as it is.
  auto& alloc = FakeAt(kTestAlloc).Returns(0);
  Call(addr::kGlAllocHook, {64, 0x1234});
  EXPECT_EQ(Result(), 0u);
  ASSERT_EQ(alloc.count(), 1u);
  EXPECT_EQ(alloc.Args()[0], (std::pair<uint32_t, uint32_t>{64, 0x1234}));

  auto& free = FakeAt(kTestFree);
  Call(addr::kGlFreeHook, {0});
  Call(addr::kGlFreeHook, {0x40001000});
  ASSERT_EQ(free.count(), 1u) << "a null pointer is not passed on";
  EXPECT_EQ(uint32_t(free.calls()[0].r3), 0x40001000u);
}

TEST_F(DeviceBlockTest, TransientAllocationTakesWholeSixteensUpToTheCapacity) {
  ASSERT_TRUE(StartUp());
  // A guest address for the direct loads and stores below, whereas BlockWord takes the offset
  // within the block.
  const uint32_t r = addr::kGlDeviceBlock + device_block::kVertexRings;  // ring 0, the current one
  const uint32_t start = BlockWord(device_block::kVertexRings + transient_ring::kBase);
  const uint32_t out = Alloc(4);
  struct Case {
    uint32_t used_before, size;
    uint32_t result_offset;  // from the ring's base; kRefused for 0
    uint32_t used_after;
  };
  constexpr uint32_t kRefused = ~0u, kCap = device_block::kVertexRingBytes;
  // Sizes are rounded up to 16 before the check: 17 takes 32 bytes, and 49 takes 64, which no
  // longer fit in the last 48. A size of 0 succeeds, giving the current position and moving
  // nothing.
  const Case cases[] = {
      {0, 0, 0, 0},
      {0, 17, 0, 32},
      {32, 16, 32, 48},
      {kCap - 48, 48, kCap - 48, kCap},   // ends exactly at the capacity
      {kCap - 48, 49, kRefused, kCap - 48},
      {16, 0xFFFFFFF8u, kRefused, 16},    // would wrap to 0 bytes in 32 bits
      {16, 0xFFFFFFFFu, kRefused, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("used {} size {}", c.used_before, c.size));
    // Used and current are laid together because the ring keeps current equal to base plus used;
    // the checks below expect that to hold after a refusal too.
    rex::Store32(base(), r + transient_ring::kUsed, c.used_before);
    rex::Store32(base(), r + transient_ring::kCurrent, start + c.used_before);
    // A marker that shows whether the out word was written. On success it receives the block's
    // byte offset in the ring, while the result is its full address; a refusal leaves the marker.
    rex::Store32(base(), out, 0xAAAAAAAA);
    Call(addr::kGlTransientVertexAlloc, {c.size, out});
    EXPECT_EQ(uint32_t(Result()), c.result_offset == kRefused ? 0 : start + c.result_offset);
    EXPECT_EQ(rex::Load32(base(), r + transient_ring::kUsed), c.used_after);
    EXPECT_EQ(rex::Load32(base(), r + transient_ring::kCurrent), start + c.used_after);
    EXPECT_EQ(rex::Load32(base(), out), c.result_offset == kRefused ? 0xAAAAAAAAu : c.used_before);
  }
  // The last refused case left 16 bytes used, so there is room and a null out pointer is the one
  // thing under test.
  Call(addr::kGlTransientVertexAlloc, {16, 0});  // no out word
  EXPECT_NE(Result(), 0u);
}

TEST_F(DeviceBlockTest, FrameTimingFollowsTheVerticalBlanksAndReadsZeroWhereTheClockWraps) {
  // The services' clock as the fake clock in microseconds, started 40 ms before its low word wraps.
  constexpr uint64_t kStart = (uint64_t(1) << 32) - 40000;
  // Subtracting this reading makes the faked clock start at exactly kStart, whatever the host
  // clock shows. The fake goes in before StartUp so that the layer sees no other time.
  const uint64_t origin = rex::chrono::Clock::QueryHostMicroseconds();
  FakeAt(services::addr::kElapsedMicroseconds).Does([origin](PPCContext& c, uint8_t*) {
    c.r3 = kStart + rex::chrono::Clock::QueryHostMicroseconds() - origin;
  });
  ASSERT_TRUE(StartUp());
  const uint32_t out = Alloc(4);
  auto delta = [&] {
    // 0x5555 shows that a call returning 0 leaves the output word alone.
    rex::Store32(base(), out, 0x5555);
    Call(addr::kGlFrameDelta, {out});
    return std::pair<uint32_t, uint32_t>(uint32_t(Result()), rex::Load32(base(), out));
  };
  using P = std::pair<uint32_t, uint32_t>;
  VerticalBlank();
  EXPECT_EQ(delta(), P(0, 0x5555)) << "one vertical blank gives no difference";
  // The step is in nanoseconds, 16667 microseconds. From 40000 before the wrap, the second and
  // third blanks fall 23333 and 6666 before it, and the fourth 10001 after it.
  AdvanceClock(16'667'000);
  VerticalBlank();
  EXPECT_EQ(delta(), P(1, 16667));
  AdvanceClock(16'667'000);
  VerticalBlank();
  EXPECT_EQ(delta(), P(1, 16667));
  AdvanceClock(16'667'000);
  VerticalBlank();  // the low word wrapped past 2^32 here
  EXPECT_EQ(delta(), P(0, 0x5555));
  AdvanceClock(16'667'000);
  VerticalBlank();
  // Both stored times now lie past the wrap, 10001 and 26668, so the difference is valid again
  // after a single zero reading.
  EXPECT_EQ(delta(), P(1, 16667));
  EXPECT_EQ(BlockWord(device_block::kTimingLast), uint32_t(kStart + 4 * 16667));
  Call(addr::kGlFrameDelta, {0});
  EXPECT_EQ(Result(), 0u) << "no output word";
  // The record the interrupt hands the callback: vertical blanks and retired swaps.
  EXPECT_EQ(DeviceWord(guest::kD3DDeviceVblankRecordOffset), 5u);
  // The one retired swap is that of the frame start-up presents.
  EXPECT_EQ(DeviceWord(guest::kD3DDeviceVblankRecordOffset + 4), 1u);
}

TEST_F(DeviceBlockTest, BackgroundColourWord) {
  const uint32_t out = Alloc(4);
  Call(addr::kSharedWordSet, {0x11223344});
  // The getter writes through a pointer instead of returning the value. The cell is also read
  // directly, since code that loads kBackgroundColorWord itself must see the same word.
  Call(addr::kSharedWordGet, {out});
  EXPECT_EQ(rex::Load32(base(), out), 0x11223344u);
  EXPECT_EQ(rex::Load32(base(), addr::kBackgroundColorWord), 0x11223344u);
}

}  // namespace
}  // namespace game::graphics::testing
