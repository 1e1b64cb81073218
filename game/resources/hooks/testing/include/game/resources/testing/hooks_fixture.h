/*
 * Runs one native handler at a time against faked neighbours and checks what it leaves behind. A
 * table row carries the inputs and the expectations; Run lays the inputs down, Hook calls the
 * handler with an entry number, and the count, registers, noted calls and flag fields are then
 * compared. The fakes and the checks share calls_, memory_ and answers_, so SetUp must have
 * allocated the register file and installed the fakes before a handler is called. Derived fixtures
 * call this SetUp first and then add neighbours of their own with Note.
 */
#pragma once
// The hooks' fixture: a register file of 72 words, an emulated memory of loose little-endian bytes
// behind faked bus and work-RAM accessors (bus accesses noted), the hook flag block, and neighbours
// faked by name whose calls are noted in order with their arguments.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/cpu/addresses.h"
#include "game/machine/addresses.h"
#include "game/resources/addresses.h"
#include "game/resources/hook_records.h"
#include "rex/testing/guest_test.h"
#include "rex/testing/oracle.h"

namespace game::resources::testing {

using Calls = std::vector<std::string>;
using Regs = std::vector<std::pair<uint32_t, uint32_t>>;
using Flags = std::vector<std::pair<uint32_t, uint32_t>>;  // flag-block field offset, value

// The width is in bytes, and the low bytes of the value are laid down lowest first: {0x2008,
// 0x8000, 2} puts 00 at 0x2008 and 80 at 0x2009.
struct Mem {
  uint32_t address, value, width;
};

// One row of a handler family's table.
struct HookCase {
  const char* name;
  uint32_t handler;
  // Register number and value pairs. Registers 0 to 31 that are not listed hold 0xDEAD0000 plus
  // their number when the handler starts.
  Regs in;
  std::vector<Mem> memory;
  // Integer results by the name given to Note; a name left out answers 0.
  std::map<std::string, uint32_t> answers;
  // The flag block is not cleared between rows, so a row that depends on a field has to list it
  // here.
  Flags flags_in;
  // Signed, because a handler can step backwards: the byte wait expects -8.
  int32_t count;
  Regs out;
  // Compared as a whole and in order, so an empty list demands that no noted call was made.
  // Work-RAM peeks leave no note and never belong here.
  Calls calls;
  Flags flags_out;
};

class HooksTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    file_ = Alloc(72 * 4);
    FakeAt(cpu::addr::kEmuRegisters).Returns(file_);
    // A register number of 32 or more is noted but stored nowhere. The note holds the number
    // alone; the value is checked through the register file.
    FakeAt(cpu::addr::kEmuSetRegister).Does([this](PPCContext& c, uint8_t* b) {
      if (uint32_t(c.r3) < 32) rex::Store32(b, file_ + 4 * uint32_t(c.r3), uint32_t(c.r4));
      calls_.push_back("EmuSetRegister(" + std::to_string(uint32_t(c.r3)) + ")");
    });
    const uint32_t readers[3] = {machine::addr::kBusRead8, machine::addr::kBusRead16, machine::addr::kBusRead32};
    const uint32_t writers[3] = {machine::addr::kBusWrite8, machine::addr::kBusWrite16, machine::addr::kBusWrite32};
    for (uint32_t k = 0; k < 3; ++k) {
      // k of 0, 1 and 2 gives 1, 2 and 4 bytes, and 8 * width then yields the 8, 16 or 32 in the
      // noted name.
      const uint32_t width = 1u << k;
      // A read gets a guest pointer for the result in r3 and the emulated address in r4; the value
      // goes out through the pointer, not in r3.
      FakeAt(readers[k]).Does([this, width](PPCContext& c, uint8_t* b) {
        const uint32_t v = Emulated(uint32_t(c.r4), width);
        calls_.push_back("BusRead" + std::to_string(8 * width) + "(" + Hex(uint32_t(c.r4)) + ")");
        if (width == 1) rex::Store8(b, uint32_t(c.r3), uint8_t(v));
        if (width == 2) rex::Store16(b, uint32_t(c.r3), uint16_t(v));
        if (width == 4) rex::Store32(b, uint32_t(c.r3), v);
      });
      // The arguments are the other way round from a read: the emulated address is in r3 and the
      // guest pointer to the source in r4.
      FakeAt(writers[k]).Does([this, width](PPCContext& c, uint8_t* b) {
        const uint32_t src = uint32_t(c.r4);
        const uint32_t v = width == 1 ? rex::Load8(b, src) : width == 2 ? rex::Load16(b, src) : rex::Load32(b, src);
        PutEmulated(uint32_t(c.r3), v, width);
        calls_.push_back("BusWrite" + std::to_string(8 * width) + "(" + Hex(uint32_t(c.r3)) + "," + Hex(v) + ")");
      });
    }
    const uint32_t peeks[3] = {machine::addr::kWorkRamPeek8, machine::addr::kWorkRamPeek16, machine::addr::kWorkRamPeek32};
    for (uint32_t k = 0; k < 3; ++k) {
      // Peeks return the value in r3 itself and add nothing to calls_, so a row can tell a peek
      // from a bus read.
      FakeAt(peeks[k]).Does([this, k](PPCContext& c, uint8_t*) { c.r3 = Emulated(uint32_t(c.r3), 1u << k); });
    }
    Note("EmuRaiseInterrupt", cpu::addr::kEmuRaiseInterrupt, 0);
    Note("EmuRequestYield", cpu::addr::kEmuRequestYield, 0);
    Note("EmuReturn", cpu::addr::kEmuReturn, 0);
  }

  static std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", v);
    return text;
  }

  // A fake that notes "Name(a,b,...)" with its first `arity` integer arguments (decimal, signed), and
  // with `with_float` the float in f1 after them; it answers answers_[name] in r3 and
  // float_answers_[name] in f1.
  rex::testing::Fake& Note(const std::string& name, uint32_t address, int arity, bool with_float = false) {
    // Name and arity are captured by value because the fake runs long after Note has returned.
    // Arity may be at most 6, the size of the argument array.
    return FakeAt(address).Does([this, name, arity, with_float](PPCContext& c, uint8_t*) {
      const uint64_t args[6] = {c.r3, c.r4, c.r5, c.r6, c.r7, c.r8};
      std::string text = name + "(";
      // Arguments print as signed 32-bit decimals: 0x0282936E appears as 42111854 and 0xFFFFFFFF
      // as -1.
      for (int i = 0; i < arity; ++i) text += (i ? "," : "") + std::to_string(int32_t(uint32_t(args[i])));
      if (with_float) text += std::string(arity ? "," : "") + FloatText(float(c.f1));
      calls_.push_back(text + ")");
      c.r3 = answers_.count(name) ? answers_[name] : 0;
      if (float_answers_.count(name)) c.f1 = double(float_answers_[name]);
    });
  }
  static std::string FloatText(float f) {
    char text[32];
    // Nine significant digits are enough to tell any two different floats apart.
    std::snprintf(text, sizeof text, "%.9g", double(f));
    return text;
  }

  // ---- Registers ----
  uint32_t Reg(uint32_t n) { return rex::Load32(base(), file_ + 4 * n); }
  float RegF(uint32_t n) { return std::bit_cast<float>(Reg(n)); }
  void SetReg(uint32_t n, uint32_t v) { rex::Store32(base(), file_ + 4 * n, v); }
  void SetRegF(uint32_t n, float v) { SetReg(n, std::bit_cast<uint32_t>(v)); }

  // ---- Emulated memory, little-endian ----
  uint32_t Emulated(uint32_t a, uint32_t width) {
    uint32_t v = 0;
    // A byte that was never written reads as 0, since the map creates it on first access.
    for (uint32_t i = 0; i < width; ++i) v |= uint32_t(memory_[a + i]) << (8 * i);
    return v;
  }
  void PutEmulated(uint32_t a, uint32_t v, uint32_t width) {
    for (uint32_t i = 0; i < width; ++i) memory_[a + i] = uint8_t(v >> (8 * i));
  }

  // ---- The hook flag block ----
  uint8_t Flag8(uint32_t field) { return rex::Load8(base(), addr::kHookFlagBlock + field); }
  uint32_t Flag32(uint32_t field) { return rex::Load32(base(), addr::kHookFlagBlock + field); }
  void SetFlag8(uint32_t field, uint8_t v) { rex::Store8(base(), addr::kHookFlagBlock + field, v); }
  void SetFlag32(uint32_t field, uint32_t v) { rex::Store32(base(), addr::kHookFlagBlock + field, v); }

  void SetHookFloat(uint32_t offset, float v) { rex::StoreF32(base(), addr::kHookFloats + offset, v); }

  static bool IsByteField(uint32_t f) {
    // Fields must be accessed at their own width: a word store to a byte field would overwrite the
    // three bytes after it.
    return f < 8 || f == hook_flags::kSharedFlag || f == hook_flags::kScreenFlag || f == hook_flags::kEmuStartedFlag;
  }

  // Runs a row: fresh registers and memory, the row's inputs, then its expectations.
  void Run(const HookCase& c) {
    SCOPED_TRACE(c.name);
    calls_.clear();
    memory_.clear();
    answers_ = c.answers;
    // The recognisable fill makes a register that the handler failed to write stand out in the
    // comparison.
    for (uint32_t r = 0; r < 32; ++r) SetReg(r, 0xDEAD0000 + r);
    for (const auto& [r, v] : c.in) SetReg(r, v);
    for (const auto& m : c.memory) PutEmulated(m.address, m.value, m.width);
    for (const auto& [f, v] : c.flags_in) IsByteField(f) ? SetFlag8(f, uint8_t(v)) : SetFlag32(f, v);
    EXPECT_EQ(Hook(c.handler), c.count);
    for (const auto& [r, v] : c.out) EXPECT_EQ(Reg(r), v) << "R" << r;
    EXPECT_EQ(calls_, c.calls);
    for (const auto& [f, v] : c.flags_out) EXPECT_EQ(IsByteField(f) ? Flag8(f) : Flag32(f), v) << "field +" << f;
  }

  // Runs a handler with its entry number; the signed count.
  int32_t Hook(uint32_t handler, uint32_t entry = 7) {
    // The default entry number 7 equals none of the counts the tests expect, so a handler that
    // merely handed its entry back would fail.
    Call(handler, {entry});
    return int32_t(uint32_t(Result()));
  }

  // numpy's float32 results of Python expressions, as bit patterns; f(0x...) makes a float32 of a bit
  // pattern. Empty when numpy is missing or the script fails.
  static std::vector<uint32_t> NumpyFloatBits(const std::vector<std::string>& expressions) {
    rex::testing::OracleFiles files;
    std::string script =
        "import numpy as np, struct, sys\n"
        "def f(h): return np.frombuffer(struct.pack('<I', h), dtype='<f4')[0]\n"
        "out = []\n";
    // Each result is narrowed to float32 and printed as the decimal value of its bits, so no
    // precision is lost in the text.
    for (const auto& e : expressions) script += "out.append(int(np.float32(" + e + ").view(np.uint32)))\n";
    script += "open(sys.argv[1], 'w').write(' '.join(map(str, out)))\n";
    {
      FILE* py = std::fopen(files.Path("oracle.py").c_str(), "w");
      std::fputs(script.c_str(), py);
      std::fclose(py);
    }
    // The empty result is the only sign of failure; callers check the size before they index into
    // it.
    if (!rex::testing::RunCommand("/usr/bin/python3 " + files.Path("oracle.py") + " " + files.Path("out"))) return {};
    std::vector<uint32_t> bits;
    const std::string text = files.ReadText("out");
    size_t at = 0;
    while (at < text.size()) {
      size_t used = 0;
      // stoul reports how many characters it consumed; the position moves past the number and then
      // past the spaces before the next one.
      bits.push_back(uint32_t(std::stoul(text.substr(at), &used)));
      at += used;
      while (at < text.size() && text[at] == ' ') ++at;
    }
    return bits;
  }
  // Passing the bit pattern instead of a decimal literal hands Python exactly the same float.
  static std::string F(float v) { return "f(" + std::to_string(std::bit_cast<uint32_t>(v)) + ")"; }

  uint32_t file_ = 0;
  std::map<uint32_t, uint8_t> memory_;
  Calls calls_;
  std::map<std::string, uint32_t> answers_;
  std::map<std::string, float> float_answers_;
};

}  // namespace game::resources::testing
