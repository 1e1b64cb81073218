// The run loops' fast forms against the handlers they stand for: random programs leave the same machine
// whether every step runs a fast form or the handler the function table names, and a fake or a changed
// table word takes its steps as soon as it stands there.
#include <gmock/gmock.h>

#include <algorithm>
#include <random>

#include "game/cpu/testing/cpu_test_support.h"
#include "game/machine/addresses.h"

namespace game::cpu::testing {
namespace {

// Where the random programs keep their data (the stack lies at 0x5F0000 on).
constexpr uint32_t kData = 0x580000;
// Registers the random programs never write: frame words, the stack, the return address, the bases
// and the index.
constexpr uint32_t kBase0 = 20, kIndexRegister = 24;
constexpr uint32_t kBaseAddresses[4] = {kData, kData + 0x1000, kData + 0x2F00, 0x5FFFF8};

class FastPathTest : public CpuTest {
 protected:
  // Everything a run can change: the state block with the register file, the halt word, work RAM.
  struct Machine {
    Bytes state, work;
    uint32_t halt;
    bool operator==(const Machine&) const = default;
  };
  Machine Capture() {
    Machine m{Bytes(addr::kTraceBlock - addr::kCpuState), Bytes(kWorkRamSize), Word(machine::addr::kMachineHaltWord)};
    rex::CopyFromGuest(base(), addr::kCpuState, m.state.data(), uint32_t(m.state.size()));
    rex::CopyFromGuest(base(), machine::addr::kWorkRam, m.work.data(), uint32_t(m.work.size()));
    return m;
  }
  void Restore(const Machine& m) {
    rex::CopyToGuest(base(), addr::kCpuState, m.state.data(), uint32_t(m.state.size()));
    rex::CopyToGuest(base(), machine::addr::kWorkRam, m.work.data(), uint32_t(m.work.size()));
    rex::Store32(base(), machine::addr::kMachineHaltWord, m.halt);
  }

  // Puts a fake at every handler the random programs use that runs the handler itself, so that no
  // step finds a fast form; returns the fakes.
  std::vector<rex::testing::Fake*> ForwardEveryHandler() {
    std::vector<uint32_t> handlers;
    for (const auto& [index, handler] : OpcodeMapEntries()) {
      const uint32_t opcode = index / 16;
      if (opcode == op::kHook || opcode == op::kNullHook || opcode == op::kControl) continue;
      if (opcode == op::kBranchExt || opcode == op::kBranchLinkExt) continue;
      if (std::find(handlers.begin(), handlers.end(), handler) == handlers.end()) handlers.push_back(handler);
    }
    std::vector<rex::testing::Fake*> fakes;
    for (uint32_t handler : handlers) {
      const rex::runtime::GuestFunction own = dispatcher().Lookup(handler);
      fakes.push_back(&FakeAt(handler).Does([own](PPCContext& c, uint8_t* b) { own(c, b); }));
    }
    return fakes;
  }
};

// A random program of register-format, memory-format and control instructions: a leaf procedure, then
// the main part with forward branches and calls into the leaf, ended by a yielding hook word.
class RandomProgram {
 public:
  RandomProgram(uint32_t seed, uint32_t origin, uint32_t yield_slot) : rng_(seed), origin_(origin), yield_slot_(yield_slot) {}

  Assembler Make(uint32_t length) {
    Assembler a(origin_);
    const auto main = a.NewLabel();
    a.Branch(op::kBranch, main);
    leaf_ = a.Here();
    Body(a, 12, false);
    a << Ctrl(op::kReturn, 0);
    a.Bind(main);
    for (uint32_t k = 0; k < 4; ++k) {
      a << MemInsn(op::kLoadAddress, Am::kDisp, {.reg = kBase0 + k, .value = kBaseAddresses[k]});
    }
    a << MemInsn(op::kLoadAddress, Am::kDisp, {.reg = kIndexRegister, .value = Pick(0, 7)});
    Body(a, length, true);
    a << HookWord(yield_slot_);
    return a;
  }

 private:
  uint32_t Pick(uint32_t lo, uint32_t hi) { return std::uniform_int_distribution<uint32_t>(lo, hi)(rng_); }
  bool Chance(uint32_t percent) { return Pick(1, 100) <= percent; }
  uint32_t Written() { return Pick(3, 19); }
  Operand Source() { return Chance(20) ? Lit(Pick(0, 31)) : R(Pick(3, 24)); }
  Operand Destination() { return Chance(5) ? Lit(Pick(0, 31)) : R(Written()); }

  void Body(Assembler& a, uint32_t length, bool calls) {
    std::vector<std::pair<Assembler::Label, uint32_t>> pending;  // forward labels, instructions to go
    for (uint32_t n = 0; n < length; ++n) {
      for (auto it = pending.begin(); it != pending.end();) {
        if (it->second-- == 0) {
          a.Bind(it->first);
          it = pending.erase(it);
        } else {
          ++it;
        }
      }
      const uint32_t kind = Pick(0, 99);
      if (kind < 40) {
        RegisterInstruction(a);
      } else if (kind < 75) {
        MemoryInstruction(a);
      } else if (kind < 90) {
        const auto label = a.NewLabel();
        pending.emplace_back(label, Pick(0, 3));
        switch (Pick(0, 3)) {
          case 0: a.CompareBranch(uint8_t(op::kCompareInt + Pick(0, 7)), Source(), Pick(3, 24), label); break;
          case 1: a.CompareBranch(uint8_t(op::kCompareOrd + addr::kCompareOrdMasks[Pick(0, 6)]), Source(), Pick(3, 24), label); break;
          case 2: a.Branch(uint8_t(op::kBranchIf + Pick(0, 7)), label); break;
          default: a.CompareBranch(Chance(50) ? op::kBitSetBranch : op::kBitClearBranch, Source(), Pick(3, 24), label); break;
        }
      } else if (kind < 94 && calls) {
        if (Chance(50)) {
          const auto here = a.Here();
          a << Ctrl(op::kCall, int32_t(leaf_ - here));
        } else {
          const uint32_t here = a.Here();
          a << MemInsn(op::kCallExt, Am::kRelative, {.value = leaf_ - (here + 8)});
        }
      } else {
        a << TestNone(Destination());
      }
    }
    for (const auto& [label, left] : pending) a.Bind(label);
  }

  void RegisterInstruction(Assembler& a) {
    switch (Pick(0, 5)) {
      case 0: a << Reg(op::kAlu, Pick(0, std::size(kAluHandlers) - 1), Source(), Source(), Destination()); break;
      case 1: {
        // The multi-word moves write up to four registers from dst on.
        const uint32_t x = Pick(0, std::size(kAluMoreHandlers) - 1);
        a << Reg(op::kAluMore, x, Source(), Source(), x >= kMoveTwoWords ? R(Pick(3, 16)) : Destination());
        break;
      }
      case 2: a << Reg(op::kBits, Pick(0, std::size(kBitsHandlers) - 1), Source(), Source(), Destination()); break;
      case 3: a << Reg(op::kCompare, Pick(0, std::size(kCompareHandlers) - 1), Source(), Source(), Destination()); break;
      case 4: a << Reg(op::kDivide, Pick(0, kModuloSigned), Source(), Source(), Destination()); break;
      default: {
        const uint32_t x = Pick(0, std::size(kFloatHandlers) - 1);
        a << Reg(uint8_t(op::kFloat + x / 16), x % 16, Source(), Source(), Destination());
        break;
      }
    }
  }

  void MemoryInstruction(Assembler& a) {
    const MemoryFamily& f = kMemoryFamilies[Pick(0, 14)];  // loads, load address and stores
    const bool store = f.opcode >= op::kStoreWord;
    const uint32_t mode = Pick(0, 8);
    Mem m{.reg = Pick(3, 16), .base = kBase0 + Pick(0, 3), .index = kIndexRegister, .scale = Pick(0, 7)};
    Am am = kAllModes[mode];
    if (am == Am::kOffset && store) am = Am::kBaseOffset;  // offsets alone lie in program memory
    if (am == Am::kOffset || am == Am::kBaseOffset) m.value = Pick(0, 0xFFF);
    if (am == Am::kDisp) m.value = kData + Pick(0, 0x3FFF);
    if (am == Am::kBaseDisp || am == Am::kBaseIndexDisp) m.value = Pick(0, 0x400) - 0x200;
    if (am == Am::kIndexDisp) m.value = kData + Pick(0, 0x3FFF);
    if (am == Am::kRelative) m.value = kData + Pick(0, 0x3FFF) - (a.Here() + 8);
    if (!store && f.opcode != op::kLoadAddress) m.reg = Pick(3, 16);
    a << MemInsn(f.opcode, am, m);
  }

  std::mt19937 rng_;
  uint32_t origin_, yield_slot_;
  uint32_t leaf_ = 0;
};

class RandomProgramTest : public FastPathTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(RandomProgramTest, LeavesTheSameMachineWhenNoStepTakesAFastForm) {
  const uint32_t seed = GetParam();
  const Assembler program = RandomProgram(seed, kCode, kYieldSlot).Make(300);
  Boot(program);
  std::mt19937 rng(seed);
  for (uint32_t n = 3; n < 20; ++n) SetRegister(n, rng());
  const Machine start = Capture();
  RunUntilYield();
  const Machine fast = Capture();
  ASSERT_EQ(Ip(), program.Here()) << "the run ends at its hook word";
  ASSERT_EQ(Word(addr::kCallDepth), 0u);

  Restore(start);
  const std::vector<rex::testing::Fake*> fakes = ForwardEveryHandler();
  RunUntilYield();
  size_t steps = 0;
  for (const rex::testing::Fake* f : fakes) steps += f->count();
  EXPECT_GT(steps, 100u) << "the steps went the function table's way";
  EXPECT_TRUE(Capture() == fast);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomProgramTest, ::testing::Range(1u, 41u));

// A loop of 50 rounds: R[3] += R[4], a hook word (slot 5), a call to a leaf that ORs R[4] into R[16].
Assembler CountingLoop(uint32_t origin, uint32_t yield_slot) {
  Assembler a(origin);
  const auto top = a.NewLabel(), loop = a.NewLabel(), leaf = a.NewLabel();
  a.Bind(top);
  a << Reg(op::kAlu, kMove, Lit(0), R(0), R(3));
  a << MemInsn(op::kLoadAddress, Am::kDisp, {.reg = 20, .value = 50});
  a.Bind(loop);
  a << Reg(op::kAlu, kAdd, R(4), R(3), R(3)) << HookWord(5);
  a.Branch(op::kCall, leaf);
  a << Reg(op::kAlu, kSubtract, Lit(1), R(20), R(20));
  a.CompareBranch(op::kCompareInt + 4, Lit(0), 20, loop);
  a << HookWord(yield_slot);
  a.Branch(op::kBranch, top);
  a.Bind(leaf);
  a << Reg(op::kAlu, kOr, R(4), R(16), R(16)) << Ctrl(op::kReturn, 0);
  return a;
}

TEST_F(FastPathTest, AFakeOrAChangedTableWordTakesItsStepsAtOnce) {
  Boot(CountingLoop(kCode, kYieldSlot));
  SetRegister(4, 3);
  uint32_t round = 0;
  std::function<void()> at_round_10;
  OnHook(5, [&](PPCContext&, uint8_t*) {
    if (++round == 10 && at_round_10) at_round_10();
    return 4u;
  });
  RunUntilYield();
  EXPECT_EQ(Register(3), 150u);

  // A table word that names another handler after the first one's fast form ran.
  const uint32_t add_entry = addr::kEmuHandlerTable + 4 * (op::kAlu * 16 + kAdd);
  rex::Store32(base(), add_entry, addr::kEmuSubtract);
  RunUntilYield();
  EXPECT_EQ(Register(3), uint32_t(-150));

  // A fake put at a handler's address after its fast form ran.
  rex::Store32(base(), add_entry, addr::kEmuAdd);
  auto& add = FakeAt(addr::kEmuAdd).Returns(4);
  RunUntilYield();
  EXPECT_EQ(add.count(), 50u);
  EXPECT_EQ(Register(3), 0u);

  // Fakes put at a handler and at the call a call instruction makes by a hook in the middle of a run
  // take the rest of the run's steps and calls, and a fake at the return is called for every return.
  round = 0;
  rex::testing::Fake* or_fake = nullptr;
  rex::testing::Fake* calls = nullptr;
  const rex::runtime::GuestFunction call = dispatcher().Lookup(addr::kEmuCall);
  const rex::runtime::GuestFunction ret = dispatcher().Lookup(addr::kEmuReturn);
  at_round_10 = [&] {
    or_fake = &FakeAt(addr::kEmuOr).Returns(4);
    calls = &FakeAt(addr::kEmuCall).Does([call](PPCContext& c, uint8_t* b) { call(c, b); });
  };
  auto& returns = FakeAt(addr::kEmuReturn).Does([ret](PPCContext& c, uint8_t* b) { ret(c, b); });
  RunUntilYield();
  ASSERT_NE(or_fake, nullptr);
  EXPECT_EQ(or_fake->count(), 41u);
  EXPECT_EQ(calls->count(), 41u);
  EXPECT_EQ(returns.count(), 50u);
  EXPECT_EQ(add.count(), 100u);
  EXPECT_EQ(Register(3), 0u);
  EXPECT_EQ(Word(addr::kCallDepth), 0u);
}

}  // namespace
}  // namespace game::cpu::testing
