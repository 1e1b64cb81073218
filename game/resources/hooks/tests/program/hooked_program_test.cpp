// A hand-assembled emulated program whose hook words reach the byte-wait hook and the frame-end
// event hook through the real hook list, within one logic step; a registered listener hears the event.
#include "game/cpu/testing/cpu_test_support.h"
#include "game/emu_hooks/addresses.h"
#include "game/resources/addresses.h"
#include "game/resources/hook_records.h"
#include "game/top_level/heap_addresses.h"
#include "rex/function_table.h"

namespace game::resources {
namespace {

using cpu::testing::Am;
using cpu::testing::Assembler;
using cpu::testing::Ctrl;
using cpu::testing::Lit;
using cpu::testing::MemInsn;
using cpu::testing::R;
using cpu::testing::Reg;

class HookedProgramTest : public cpu::testing::CpuTest {
 protected:
  void SetUp() override {
    CpuTest::SetUp();
    // The CPU's fixture fakes the hook dispatch; this test runs the real one over a hook list.
    for (const auto& r : rex::runtime::RegisteredFunctions()) {
      if (r.address == emu_hooks::addr::kRunNativeHook && r.kind == rex::runtime::FunctionKind::kTranslated) {
        dispatcher().SetFunction(r.address, r.function);
      }
    }
    list_ = Alloc(64);
    LayWords(emu_hooks::addr::kImageDataHeader, {list_});
    UseFakeHeap(top_level::addr::kOperatorNew, top_level::addr::kOperatorDelete);
    FakeAt(machine::addr::kMachineSnapshotFrame);
    frame_syncs_ = &FakeAt(emu_hooks::addr::kModeFrameUpdate);
  }
  uint32_t list_ = 0;
  rex::testing::Fake* frame_syncs_ = nullptr;
};

TEST_F(HookedProgramTest, WaitLoopAndFrameEndEventInOneLogicStep) {
  Assembler a(kCode);
  a << Reg(cpu::testing::op::kAlu, cpu::testing::kAdd, Lit(1), R(17), R(17));              // R17 += 1
  a << MemInsn(cpu::testing::op::kStoreByte, Am::kBaseOffset, {.reg = 17, .base = 18});     // byte at 0x500000 := R17
  const uint32_t wait = a.Here();
  a << Ctrl(cpu::testing::op::kNop, 0);                                                     // hooked: the byte wait
  const uint32_t frame_end = a.Here();
  a << Ctrl(cpu::testing::op::kNop, 0);                                                     // hooked: the frame end
  a << Reg(cpu::testing::op::kAlu, cpu::testing::kMove, Lit(1), R(0), R(10));               // the next step's work
  a << Ctrl(cpu::testing::op::kNop, 0) << Ctrl(cpu::testing::op::kNop, 0);
  Boot(a);
  LayWords(list_, {wait, addr::kHookWaitByteChange, frame_end, addr::kHookFrameEndEventsEntry, 0, 0});
  Call(emu_hooks::addr::kInstallHooks);

  // A listener whose OnEmuEvent notes the record.
  constexpr uint32_t kOnEvent = 0x8F11FF80;
  const uint32_t listener = Alloc(16), vtable = Alloc(16);
  LayWords(vtable, {0, kOnEvent});
  LayWords(listener, {vtable});
  std::vector<std::pair<uint8_t, uint8_t>> heard;
  FakeAt(kOnEvent).Does([&](PPCContext& c, uint8_t* b) {
    heard.emplace_back(rex::Load8(b, uint32_t(c.r4) + emu_event::kRamByteA4), rex::Load8(b, uint32_t(c.r4) + emu_event::kRamByteA0));
  });
  Call(addr::kEmuEventAddListener, {listener});
  rex::Store32(base(), addr::kHookFlagBlock + hook_flags::kEventValue, 0xFFFFFFFFu);
  PutEmulated(0x5010A4, {6});
  PutEmulated(0x5010A0, {5});

  // The first pass stores 3, which equals R16: the wait runs the two instructions again.
  SetRegister(16, 3);
  SetRegister(17, 2);
  SetRegister(18, 0x500000);
  SetIp(kCode);
  RunUntilYield();
  EXPECT_EQ(Register(17), 4u) << "two passes over the stretch";
  EXPECT_EQ(Register(3), 4u) << "the byte the wait saw last";
  EXPECT_EQ(Register(10), 0u) << "nothing after the frame end ran in this step";
  EXPECT_EQ(Ip(), frame_end + 4);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0], (std::pair<uint8_t, uint8_t>{6, 5}));
  EXPECT_EQ(frame_syncs_->count(), 1u);
}

}  // namespace
}  // namespace game::resources
