/*
 * Runs guest routines against doubles of the machine and compares the outcome with a Model. SetUp
 * replaces the bus, coprocessor and helper functions with fakes that work on the fixture's own
 * memory and record what they are asked to do. A test prepares a Model and calls Load to give the
 * guest side the same starting state. After the guest routine and its model have both run,
 * ExpectSameAs compares memory, registers and recorded traces. Load has to come before either side
 * runs, because it clears the traces of both.
 */
#include "native_test_support.h"

#include "game/bridges/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/resources/addresses.h"

namespace game::emu_native::testing {

// ---- Guest side ----

void NativeTest::SetUp() {
  GuestTest::SetUp();
  // The emulated memory is built over the guest's own work RAM, so direct guest accesses and bus
  // calls see the same bytes.
  mem_ = std::make_unique<EmulatedMemory>(rex::HostPtr(base(), mc::kWorkRam));
  LayWords(cpu::addr::kRegisterFilePointer, {cpu::addr::kRegisterFile});
  const auto reader = [this](uint32_t width) {
    return [this, width](PPCContext& c, uint8_t* b) {
      // The bus functions pass data through guest memory: reads take the destination in r3 and the
      // bus address in r4, writes take the address in r3 and a pointer to the value in r4.
      const uint32_t dest = uint32_t(c.r3), a = uint32_t(c.r4);
      if (width == 1) rex::Store8(b, dest, uint8_t(mem_->Read(a, 1)));
      if (width == 2) rex::Store16(b, dest, uint16_t(mem_->Read(a, 2)));
      if (width == 4) rex::Store32(b, dest, mem_->Read(a, 4));
      if (width == 12) {
        for (uint32_t i = 0; i < 3; ++i) rex::Store32(b, dest + 4 * i, mem_->Read(a + 4 * i, 4));
      }
    };
  };
  FakeAt(mc::kBusRead8).Does(reader(1));
  FakeAt(mc::kBusRead16).Does(reader(2));
  FakeAt(mc::kBusRead32).Does(reader(4));
  FakeAt(mc::kBusRead96).Does(reader(12));
  const auto writer = [this](uint32_t width) {
    return [this, width](PPCContext& c, uint8_t* b) {
      const uint32_t a = uint32_t(c.r3), src = uint32_t(c.r4);
      const uint32_t v = width == 1 ? rex::Load8(b, src) : width == 2 ? rex::Load16(b, src) : rex::Load32(b, src);
      mem_->Write(a, width, v);
      writes_.push_back({a, width, v});
    };
  };
  FakeAt(mc::kBusWrite8).Does(writer(1));
  FakeAt(mc::kBusWrite16).Does(writer(2));
  FakeAt(mc::kBusWrite32).Does(writer(4));
  // When a test turns the coprocessor double off, these three functions are not replaced. The
  // double receives register 30 as the marker with each access.
  if (FakeCoprocessor()) {
    FakeAt(mc::kCoproBusCommand).Does([this](PPCContext& c, uint8_t*) { copro_.Command(uint32_t(c.r3), Reg(30)); });
    FakeAt(mc::kCoproBusParameter).Does([this](PPCContext& c, uint8_t*) { copro_.Parameter(uint32_t(c.r3), Reg(30)); });
    FakeAt(mc::kCoproBusReadResult).Does([this](PPCContext& c, uint8_t*) { c.r3 = copro_.ReadResult(Reg(30)); });
  }
  FakeAt(cpu::addr::kEmuReturn).Does([this](PPCContext&, uint8_t*) { ++returns_; });
  FakeAt(emu_hooks::addr::kGetMode).Does([this](PPCContext& c, uint8_t*) { c.r3 = mode_; });
  FakeAt(bridges::addr::kBridgeSlotPairUsable).Does([](PPCContext& c, uint8_t*) {
    c.r3 = SlotPairUsableHost(uint32_t(c.r3), uint32_t(c.r4));
  });
  FakeAt(bridges::addr::kBridgeLinkSlotPair).Does([this](PPCContext& c, uint8_t*) {
    linked_.push_back({uint32_t(c.r3), uint32_t(c.r4)});
  });
  // The target address is recorded and the emulated code is not run.
  FakeAt(cpu::addr::kEmuCallAndRun).Does([this](PPCContext& c, uint8_t*) { emulated_calls_.push_back(uint32_t(c.r3)); });
  FakeAt(emu_hooks::addr::kModeFlagA).Does([this](PPCContext& c, uint8_t*) { c.r3 = mode_flag_a_; });
  FakeAt(res::kWrapCountClear).Does([this](PPCContext&, uint8_t*) { send_.counter = 0; });
  FakeAt(res::kWrapFlagClear).Does([this](PPCContext&, uint8_t*) { send_.enable = 0; });
  FakeAt(res::kWrapStep).Does([this](PPCContext& c, uint8_t* b) {
    const uint32_t entry = uint32_t(c.r3), variable = uint32_t(c.r4);
    uint32_t count = rex::Load32(b, variable);
    const uint32_t byte = SendClassSetHost(send_, *mem_, count);
    rex::Store32(b, variable, count);
    mem_->Write(entry + slot_entry::kSendClass, 1, byte);
    // This store does not pass through the faked bus writer, so it is added to the write list by
    // hand.
    writes_.push_back({entry + slot_entry::kSendClass, 1, byte});
  });
  FakeAt(res::kWrapCountdown).Does([this](PPCContext& c, uint8_t* b) {
    uint32_t v = rex::Load32(b, uint32_t(c.r3));
    ViewMarginTestHost(send_, v, uint32_t(c.r4), uint32_t(c.r5));
    rex::Store32(b, uint32_t(c.r3), v);
  });
  FakeAt(res::kWrapAdjust).Does([this](PPCContext& c, uint8_t* b) {
    uint32_t count = rex::Load32(b, uint32_t(c.r4));
    CountAdjustAndShiftHost(send_, *mem_, uint32_t(c.r3), count);
    rex::Store32(b, uint32_t(c.r4), count);
  });
}

// Replaces the top two bits of the control register and keeps the rest. Modes are 0 to 3, as
// higher bits are lost in the shift.
void NativeTest::SetRounding(uint32_t mode) {
  SetReg(cpu::reg::kArithControl, (Reg(cpu::reg::kArithControl) & 0x3FFFFFFF) | (mode << 30));
}

// Clears what a run records, but keeps memory, registers and send state.
void Model::ClearTraces() {
  copro.ClearLog();
  writes.clear();
  returns = 0;
  linked.clear();
  emulated_calls.clear();
  traps = 0;
}

// Copies the model's full starting state to the guest side. The model is not const because its
// traces are cleared as well.
void NativeTest::Load(Model& model) {
  model.ClearTraces();
  mem_->CopyFrom(model.mem);
  for (uint32_t n = 0; n < 72; ++n) SetReg(n, model.r[n]);
  mode_flag_a_ = model.mode_flag_a;
  mode_ = model.mode;
  linked_.clear();
  emulated_calls_.clear();
  ClearLog();
  rex::StoreF32(base(), addr::kObjectSendFactor, model.factor_k);
  rex::StoreF32(base(), cpu::addr::kRoundingBias, model.rounding_bias);
  send_ = model.send;
  copro_ = model.copro;
  // The copy brings the coprocessor's state along with its log, so the log is cleared after it.
  copro_.ClearLog();
  writes_.clear();
  returns_ = 0;
}

// Most checks let the test go on, so one run shows several differences. The write lists must match
// in order and width as well as in value, so a model has to repeat intermediate stores too.
void NativeTest::ExpectSameAs(const Model& model) {
  const uint32_t at = mem_->FirstDifference(model.mem);
  EXPECT_EQ(at, 0xFFFFFFFFu) << std::hex << "memory differs at 0x" << at << ": guest " << uint32_t(mem_->Get(at))
                             << ", model " << uint32_t(model.mem.Get(at));
  for (uint32_t n = 0; n < 72; ++n) EXPECT_EQ(Reg(n), model.r[n]) << "register " << n;
  EXPECT_EQ(Commands().size(), model.copro.log().size());
  for (size_t i = 0; i < std::min(Commands().size(), model.copro.log().size()); ++i) {
    // ASSERT_EQ returns from this function at the first differing command, so the checks below it
    // do not run in that case.
    ASSERT_EQ(Commands()[i], model.copro.log()[i]) << "command " << i << " (" << Commands()[i].command << " vs "
                                                   << model.copro.log()[i].command << ")";
  }
  EXPECT_EQ(writes_, model.writes);
  EXPECT_EQ(returns_, model.returns);
  EXPECT_EQ(send_.counter, model.send.counter);
  EXPECT_EQ(send_.enable, model.send.enable);
  EXPECT_EQ(linked_, model.linked);
  EXPECT_EQ(emulated_calls_, model.emulated_calls);
  uint32_t traps = 0;
  // Guest traps are counted from their log lines, so this text has to match the logged message
  // exactly.
  for (const auto& line : LogLines()) traps += line.category == "cpu" && line.text == "tw/td trap hit (type 0)";
  EXPECT_EQ(traps, model.traps);
}


}  // namespace game::emu_native::testing
