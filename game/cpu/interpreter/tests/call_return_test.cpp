// Procedure call and return: frames at 64-byte boundaries holding the caller's locals, both depth
// counters, interrupt returns, running an emulated procedure from native code, frames the machine's
// memory does not hold, and the range table.
#include <gmock/gmock.h>

#include "game/cpu/testing/cpu_test_support.h"

namespace game::cpu::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class CallReturnTest : public CpuTest {
 protected:
  static constexpr uint32_t kDeepestSlot = 5, kCallFromNativeSlot = 9;

  // fact(R16) -> R17, recursing through the branch-format call; its own n kept in local R4. The
  // program starts by calling fact(5) through a memory-format call, then yields.
  struct Factorial {
    uint32_t fact, call_site, main_call, end;
  };
  Factorial LayFactorial(bool call_from_native = false) {
    Assembler a(kCode);
    const auto fact = a.NewLabel(), recurse = a.NewLabel(), main = a.NewLabel();
    a.Branch(op::kBranch, main);
    a.Bind(fact);
    a << Reg(op::kAlu, kMove, R(16), R(0), R(4));
    a.CompareBranch(op::kCompareInt + 4, Lit(1), 4, recurse);  // 1 < n
    a << Reg(op::kAlu, kMove, Lit(1), R(0), R(17)) << HookWord(kDeepestSlot) << Ctrl(op::kReturn, 0);
    a.Bind(recurse);
    a << Reg(op::kAlu, kSubtract, Lit(1), R(16), R(16));
    const uint32_t call_site = a.Here();
    a.Branch(op::kCall, fact);
    a << Reg(op::kAlu, kMultiply, R(4), R(17), R(17)) << Ctrl(op::kReturn, 0);
    a.Bind(main);
    const uint32_t main_call = a.Here();
    if (call_from_native) {
      a << HookWord(kCallFromNativeSlot);
    } else {
      a << Reg(op::kAlu, kMove, Lit(5), R(0), R(16)) << MemInsn(op::kCallExt, Am::kDisp, {.value = a.AddressOf(fact)});
    }
    a << HookWord(kYieldSlot);
    Boot(a);
    return {a.AddressOf(fact), call_site, call_from_native ? main_call : main_call + 4, a.Here()};
  }

  struct SavedFrame {
    uint32_t frame, previous, return_address, n;
    bool operator==(const SavedFrame&) const = default;
  };
  // The frames of the callers, from the current procedure's R[0] down `count` links.
  std::vector<SavedFrame> Chain(uint32_t count) {
    std::vector<SavedFrame> out;
    uint32_t f = Register(0) & ~reg::kFrameMask;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t g = Guest(f);
      out.push_back({f, Word(g) & ~reg::kFrameMask, Word(g + 8), Word(g + 16)});
      f = Word(g) & ~reg::kFrameMask;
    }
    return out;
  }
};

TEST_F(CallReturnTest, ACallOpensTheNextFrameAndTheReturnRestoresTheLocals) {
  LayBootRecord();
  Reset();
  for (uint32_t n = 0; n < 16; ++n) SetRegister(n, 0x100 + n);
  SetRegister(0, 0x5FDE00 | 0x2D);  // bits 3-5 travel on, bits 0-2 become the return kind
  SetRegister(1, 0x5FE010);
  SetRegister(31, 0x5FDF80 | 0x15);
  SetIp(0x3004);
  Call(addr::kEmuCall, {0x200100});
  EXPECT_EQ(Ip(), 0x100u) << "the target folds";
  EXPECT_EQ(Register(2), 0x3004u);
  EXPECT_EQ(Register(0), 0x5FDF80u | 0x28);
  EXPECT_EQ(Register(31), 0x5FE040u | 0x15);
  EXPECT_EQ(Register(1), 0x5FE080u);
  EXPECT_EQ(Word(addr::kCallDepth), 1u);
  // The caller's locals, raw in the game's byte order, R[2] already the return address.
  EXPECT_EQ(Word(Guest(0x5FDF80)), 0x5FDE2Du);
  EXPECT_EQ(Word(Guest(0x5FDF80 + 4)), 0x5FE010u);
  EXPECT_EQ(Word(Guest(0x5FDF80 + 8)), 0x3004u);
  EXPECT_EQ(Word(Guest(0x5FDF80 + 60)), 0x10Fu);

  for (uint32_t n = 3; n < 16; ++n) SetRegister(n, 0xDEAD);
  Call(addr::kEmuReturn);
  EXPECT_EQ(Ip(), 0x3004u);
  EXPECT_EQ(Register(0), 0x5FDE2Du);
  EXPECT_EQ(Register(1), 0x5FE010u);
  EXPECT_EQ(Register(15), 0x10Fu);
  EXPECT_EQ(Register(31), 0x5FDF80u | 0x15);
  EXPECT_EQ(Word(addr::kCallDepth), 0u);

  // A stack pointer already on a boundary opens the frame there.
  SetRegister(1, 0x5FE040);
  Call(addr::kEmuCall, {0x3000});
  EXPECT_EQ(Register(31) & ~reg::kFrameMask, 0x5FE040u);
}

TEST_F(CallReturnTest, AnInterruptReturnRestoresTheControlWordsAndLetsPendingInterruptsIn) {
  LayBootRecord();
  Reset();
  auto& deliver = FakeAt(addr::kEmuDeliverPending);
  const uint32_t frame = 0x5F0100, caller = 0x5F00C0;
  for (uint32_t n = 0; n < 16; ++n) LayWords(Guest(caller) + 4 * n, {100 + n});
  LayWords(Guest(frame - 16), {0x00012002, 0x40000001, 9});
  SetRegister(0, caller | 3);
  SetRegister(31, frame | 0x15);
  SetRegister(reg::kProcessControl, 0x00092002);
  rex::Store8(base(), addr::kServicedVector, 9);
  LayWords(addr::kInterruptedDepth, {1});
  Call(addr::kEmuReturn);
  EXPECT_EQ(Register(reg::kProcessControl), 0x00012002u);
  EXPECT_EQ(Register(reg::kArithControl), 0x40000001u);
  EXPECT_EQ(Register(31), caller | 0x15);
  EXPECT_EQ(Register(0), 100u);
  EXPECT_EQ(Register(15), 115u);
  EXPECT_EQ(Ip(), 102u);
  EXPECT_EQ(rex::Load8(base(), addr::kServicedVector), 0);
  EXPECT_EQ(Word(addr::kInterruptedDepth), 0u);
  EXPECT_EQ(Word(addr::kCallDepth), 0u);
  EXPECT_EQ(deliver.count(), 1u);
}

// Recursion in either state: frames at 64-byte boundaries from the supervisor stack up, each caller's
// own n and return address saved in its frame, the state's depth counter counting, the other still.
class RecursionTest : public CallReturnTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RecursionTest, FactorialKeepsEveryCallersFrame) {
  const bool interrupted = GetParam();
  const Factorial f = LayFactorial();
  if (interrupted) SetRegister(reg::kProcessControl, Register(reg::kProcessControl) | reg::kInterruptedState);
  const uint32_t counting = interrupted ? addr::kInterruptedDepth : addr::kCallDepth;
  const uint32_t still = interrupted ? addr::kCallDepth : addr::kInterruptedDepth;
  std::vector<SavedFrame> chain;
  uint32_t depth = 0, frame = 0;
  OnHook(kDeepestSlot, [&](PPCContext&, uint8_t*) {
    depth = Word(counting);
    frame = Register(31) & ~reg::kFrameMask;
    chain = Chain(5);
    return 4u;
  });
  RunUntilYield();

  EXPECT_EQ(Register(17), 120u);
  EXPECT_EQ(depth, 5u);
  EXPECT_EQ(frame, 0x5F0140u);
  const uint32_t after_call = f.call_site + 4;
  EXPECT_THAT(chain, ElementsAreArray(std::vector<SavedFrame>{
                         {0x5F0100, 0x5F00C0, after_call, 2}, {0x5F00C0, 0x5F0080, after_call, 3},
                         {0x5F0080, 0x5F0040, after_call, 4}, {0x5F0040, 0x5F0000, after_call, 5},
                         {0x5F0000, 0x000000, f.main_call + 8, 0}}));
  EXPECT_EQ(Word(counting), 0u);
  EXPECT_EQ(Word(still), 0u);
  EXPECT_EQ(Register(31), 0x5F0000u);
  EXPECT_EQ(Register(1), 0x5F0040u);
  EXPECT_EQ(Ip(), f.end);
}

INSTANTIATE_TEST_SUITE_P(States, RecursionTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Interrupted" : "Normal"; });

// Native code calling an emulated procedure runs it to its return, in the interrupted state too,
// where the call counts on the other counter.
class CallFromNativeTest : public CallReturnTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CallFromNativeTest, RunsTheProcedureToItsReturn) {
  const Factorial f = LayFactorial(true);
  if (GetParam()) SetRegister(reg::kProcessControl, Register(reg::kProcessControl) | reg::kInterruptedState);
  uint32_t result = 0, resumes_at = 0;
  OnHook(kCallFromNativeSlot, [&](PPCContext& ctx, uint8_t* base) {
    rex::CallGuest(ctx, base, addr::kEmuSetRegister, {16, 4});
    rex::CallGuest(ctx, base, addr::kEmuCallAndRun, {f.fact});
    result = Register(17);
    resumes_at = Ip();
    return 4u;
  });
  RunUntilYield();
  EXPECT_EQ(result, 24u);
  EXPECT_EQ(resumes_at, f.main_call) << "back at the hook instruction that called";
  EXPECT_EQ(Ip(), f.end);
  EXPECT_EQ(Word(addr::kCallDepth), 0u);
  EXPECT_EQ(Word(addr::kInterruptedDepth), 0u);
}

INSTANTIATE_TEST_SUITE_P(States, CallFromNativeTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Interrupted" : "Normal"; });

TEST_F(CallReturnTest, FramesOutsideTheMachinesMemoryAreDroppedAndReadAsZeros) {
  LayBootRecord();
  Reset();
  for (uint32_t n = 0; n < 16; ++n) SetRegister(n, 0x100 + n);
  SetRegister(1, 0x400000);
  SetRegister(31, 0x400000);
  SetIp(0x3000);
  Call(addr::kEmuCall, {0x3100});
  Call(addr::kEmuCall, {0x3200});
  Call(addr::kEmuReturn);
  for (uint32_t n = 0; n < 16; ++n) EXPECT_EQ(Register(n), 0u) << n;
  EXPECT_EQ(Ip(), 0u);
  EXPECT_THAT(LogTexts(), ElementsAre("cpu: frame or interrupt record at 00400000 lies outside the machine's "
                                      "memory; what is saved there is dropped and what is loaded from there reads 0"));
}

TEST_F(CallReturnTest, RangeTableLookupTakesTheLastRecordAtOrBelow) {
  const uint32_t out = Alloc(4);
  LayWords(addr::kRangeTable, {0x100, 0xA, 0x200, 0xB, 0x300, 0});
  const std::tuple<uint32_t, uint32_t, uint32_t> cases[] = {
      {0x250, 0xB, 0x50}, {0x80, 0, 0x80}, {0x1000, 0xB, 0xE00}, {0x100, 0xA, 0}};
  for (auto [x, value, rest] : cases) {
    Call(addr::kEmuRangeTableLookup, {x, out});
    EXPECT_EQ(Result(), value) << std::hex << x;
    EXPECT_EQ(Word(out), rest) << std::hex << x;
  }
  LayWords(addr::kRangeTable, {0x100, 0});
  Call(addr::kEmuRangeTableLookup, {0x250, out});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(Word(out), 0x250u);
}

}  // namespace
}  // namespace game::cpu::testing
