// The snapshot and track hooks with the bridges they call, as the program links them: the three
// snapshot sets and the clear of the rewind ring in a mode-0 run, the recording's steps in a record
// run.
#include "game/bridges/addresses.h"
#include "game/bridges/bridges_layout.h"
#include "game/bridges/recording_layout.h"
#include "game/shell/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "hook_handler_fixture.h"

namespace game::emu_hooks {
namespace {

constexpr uint32_t kEntity0 = 0x520000;  // emulated records the captures read
constexpr uint32_t kMiscRecord = 0x521000;
constexpr uint32_t kObjects = 0x522000;

class SnapshotBridgesTest : public testing::HookHandlerTest {
 protected:
  void SetUp() override {
    HookHandlerTest::SetUp();
    // The hooks' other work is not the point here.
    for (uint32_t at : {addr::kModeDistanceStep, addr::kModeLineAward, shell::addr::kModeThreeFrameUpdate,
                        shell::addr::kEmuSpriteShow, shell::addr::kModeThreeObjectsReset,
                        shell::addr::kModeThreeSpriteSetUp}) {
      FakeAt(at);
    }
    FakeAt(top_level::addr::kHeapAlloc).Does([this](PPCContext& c, uint8_t*) { c.r3 = Alloc(uint32_t(c.r4)); });
    PutEmulatedWord(0x501220, kEntity0);
    PutEmulatedWord(0x501224, kEntity0 + 0x400);
    PutEmulatedWord(0x501270, kMiscRecord);
    PutEmulatedWord(0x501254, kObjects);
    PutEmulatedWord(0x501854, 0);
    PutEmulatedWord(0x501A8C, 0);
  }
  uint32_t Ring(uint32_t field) { return rex::Load32(base(), br::kRewindRing + field); }
  uint32_t Rec(uint32_t field) { return rex::Load32(base(), br::kRecording + field); }
};

TEST_F(SnapshotBridgesTest, InPhase22OfAModeZeroRunEachSnapshotHookCapturesItsSetIntoTheRing) {
  SetMode(0);
  PutByte(0x5010A0, 22);
  rex::Store8(base(), br::kRewindState + bridges::rewind_state::kAllowance, 3);
  Call(br::kRewindRingSetup, {br::kRewindRing, 1, 1});
  PutEmulatedWord(0x5010CC, 0x1234);           // globals +0, with the entity set
  PutByte(0x501747, 0x5A);                     // misc +0
  PutEmulatedWord(kMiscRecord + 12, 0xBEEF);   // misc +24
  PutEmulatedWord(0x503600, 0xCAFE);           // block word 0, with the object set
  PutHalf(kObjects + 128 + 6, 0x77);           // object 0's +6, at snapshot +0
  const struct {
    const char* name;
    uint32_t hook;
    uint32_t buffer, offset, width, value;
  } cases[] = {
      {"step A: the misc set", addr::kHookSnapshotStepA, bridges::rewind_ring::kMiscBuffer, 0, 1, 0x5A},
      {"step A: the misc set's record word", addr::kHookSnapshotStepA, bridges::rewind_ring::kMiscBuffer, 24, 4, 0xBEEF},
      {"step B: the entities with the globals", addr::kHookFrameBridgeSteps, bridges::rewind_ring::kGlobalsBuffer, 0, 4, 0x1234},
      {"step C: the objects with the block", addr::kHookSnapshotStepC, bridges::rewind_ring::kBlockBuffer, 0, 4, 0xCAFE},
      {"step C: the objects", addr::kHookSnapshotStepC, bridges::rewind_ring::kObjectBuffer, 0, 2, 0x77},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t at = Ring(c.buffer) + c.offset;
    ASSERT_NE(Ring(c.buffer), 0u);
    rex::Store32(base(), at, 0);
    EXPECT_EQ(Hook(c.hook), kRanCount);
    const uint32_t got = c.width == 1 ? rex::Load8(base(), at) : c.width == 2 ? rex::Load16(base(), at) : rex::Load32(base(), at);
    EXPECT_EQ(got, c.value);
  }
  // The restart hook empties the ring.
  rex::Store32(base(), br::kRewindRing + bridges::rewind_ring::kPosition, 7);
  rex::Store32(base(), br::kRewindRing + bridges::rewind_ring::kCount, 5);
  EXPECT_EQ(Hook(addr::kHookSnapshotRestart), kRanCount);
  EXPECT_EQ(Ring(bridges::rewind_ring::kPosition), 0u);
  EXPECT_EQ(Ring(bridges::rewind_ring::kCount), 0u);
}

TEST_F(SnapshotBridgesTest, InARecordRunTheTrackHooksStepTheRecording) {
  SetMode(1);
  PutByte(0x5010A0, 21);
  Call(br::kRecordingRestart);  // recording, as a restarted record run
  Call(br::kRunStartBridge);    // the entity count and the arrays
  ASSERT_NE(Rec(bridges::recording::kSamples), 0u);
  PutHalf(kEntity0 + 0x48, 0x1111);
  PutHalf(kEntity0 + 0x12C, 0x2222);
  EXPECT_EQ(Hook(addr::kHookTrackStepB), kRanCount);
  EXPECT_EQ(Hook(addr::kHookTrackStepC), kRanCount);
  EXPECT_EQ(Hook(addr::kHookFrameBridgeSteps), kRanCount);
  const uint32_t sample = Rec(bridges::recording::kSamples);
  EXPECT_EQ(rex::Load16(base(), sample + bridges::sample_entry::kExtraA), 0x1111);
  EXPECT_EQ(rex::Load16(base(), sample + bridges::sample_entry::kExtraB), 0x2222);
  EXPECT_EQ(Rec(bridges::recording::kCursor), 1u);
  EXPECT_EQ(Rec(bridges::recording::kSampleCount), 1u);
}

}  // namespace
}  // namespace game::emu_hooks
