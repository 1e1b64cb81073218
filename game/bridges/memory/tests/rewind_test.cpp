/*
 * Lays the small race that the rewind tests start from and steps it one frame at a time. Frames
 * depend on the pointers, phase and fakes laid during setup.
 */
#include "rewind_test.h"

#include "game/emu_hooks/addresses.h"
#include "game/screens/addresses.h"
#include "game/shell/addresses.h"

namespace game::bridges::testing {

void RewindTest::SetUp() {
  BridgesTest::SetUp();
  UseRewindHeap();
  options_ = Alloc(64);
  rex::Store8(base(), options_ + 28, 5);
  FakeAt(shell::addr::kOptionsRecord0).Returns(options_);
  save_pending_ = &FakeAt(screens::addr::kSetProfileSavePending);
  mode_is_zero_ = &FakeAt(emu_hooks::addr::kModeIsZero).Returns(1);
  SetStateByte(rewind_state::kAllowance, 5);
  Poke(emu::kPhase, 22, 1);
  Poke(emu::kEntity0, kEntity0, 4);
  Poke(emu::kEntityTable, kEntityTable, 4);
  Poke(kEntityTable + emu::kEntityStrideOffset, kEntityStride, 4);
  Poke(emu::kObjectTable, kObjects, 4);
  Poke(emu::kMiscRecord, kMisc, 4);
}

void RewindTest::Frame(uint32_t counter) {
  Poke(emu::kCounter, counter, 4);
  Call(addr::kRewindFrameBegin);
  // The ready test gates the three hooks together, so outside the race phase a frame still begins
  // and ends but copies nothing.
  if (Run(addr::kBridgeTestPhase22Ready) != 0) {
    Call(addr::kRewindSyncEntities);
    Call(addr::kRewindSyncObjects);
    Call(addr::kRewindSyncMisc);
  }
  Call(addr::kRewindFrameEnd);
}

}  // namespace game::bridges::testing
