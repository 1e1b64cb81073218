#pragma once
// The native hook handlers' fixture: hooks installed over program memory and dispatched through
// RunNativeHook, a displaced instruction that records its runs (and may change registers), the
// mode block's word and parameters, and neighbours faked by name with their calls in order.
#include <gmock/gmock.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/cpu/testing/cpu_test_support.h"
#include "game/emu_hooks/addresses.h"
#include "game/emu_hooks/hook_layout.h"
#include "game/emu_hooks/mode_layout.h"
#include "rex/function_table.h"

namespace game::emu_hooks::testing {

using Names = std::vector<std::string>;

class HookHandlerTest : public cpu::testing::CpuTest {
 protected:
  static constexpr uint32_t kHooked = 0x10000;   // emulated address of slot 0's hook
  static constexpr uint32_t kRanCount = 0x44;    // the recording instruction's byte count
  static constexpr uint32_t kSkipCount = 4;      // slot 0 holds a 4-byte instruction
  static constexpr uint32_t kFarSlot = 1000;     // a slot past the table: runs nothing, skips 4

  void SetUp() override {
    CpuTest::SetUp();
    // The CPU's fixture fakes the dispatch; these tests run the real one.
    for (const auto& r : rex::runtime::RegisteredFunctions()) {
      if (r.address == addr::kRunNativeHook && r.kind == rex::runtime::FunctionKind::kTranslated) {
        dispatcher().SetFunction(r.address, r.function);
      }
    }
    LayWords(cpu::addr::kRegisterFilePointer, {cpu::addr::kRegisterFile});
    list_ = Alloc(64);
    LayWords(addr::kImageDataHeader, {list_});
    LayWords(list_, {kHooked, 0, 0, 0});
    PutEmulated(kHooked, {0x00, 0x00, 0x00, 0x10, 0, 0, 0, 0});
    Call(addr::kInstallHooks);
    // Image constants and cell tables: each header word leads to its own zeroed datum.
    data_ = Alloc(0x1000, 8);
    for (uint32_t w = 0; w < hook_data::kWords; ++w) LayWords(addr::kHookImageDataHeader + 4 * w, {Datum(w)});
    FakeAt(cpu::addr::kExecuteInstructionAt).Does([this](PPCContext& c, uint8_t*) {
      calls_.push_back("Displaced");
      displaced_at_.push_back(uint32_t(c.r3));
      if (displaced_) displaced_();
      c.r3 = kRanCount;
    });
  }

  // Guest address of the datum header word w leads to (cell tables 512 bytes per row, 3 rows).
  uint32_t Datum(uint32_t w) const {
    return w < hook_data::kCellRangeTableA ? data_ + 8 * w : data_ + 0x100 + 0x600 * (w - hook_data::kCellRangeTableA);
  }
  void SetK(uint32_t n, float v) { rex::StoreF32(base(), Datum(n - 1), v); }
  void SetKDouble(uint32_t n, double v) { rex::Store64(base(), Datum(n - 1), std::bit_cast<uint64_t>(v)); }

  // Runs a handler as slot 0's hook through the dispatch; the byte count it returns.
  uint32_t Hook(uint32_t handler) {
    LayWords(list_ + 4, {handler});
    Call(addr::kRunNativeHook, {0});
    return uint32_t(Result());
  }
  // Runs a handler directly with a slot number (the dispatch never passes one of 372 or more).
  uint32_t HookAtSlot(uint32_t handler, uint32_t slot) {
    Call(handler, {slot});
    return uint32_t(Result());
  }

  // A fake that notes its name and answers `answers_[name]` in r3 (and f1 from `float_answers_`).
  rex::testing::Fake& Record(const std::string& name, uint32_t address) {
    return FakeAt(address).Does([this, name](PPCContext& c, uint8_t*) {
      calls_.push_back(name);
      args_[name].push_back({uint32_t(c.r3), uint32_t(c.r4)});
      float_args_[name].push_back(float(c.f1));
      c.r3 = answers_.count(name) ? answers_[name] : 0;
      if (float_answers_.count(name)) c.f1 = double(float_answers_[name]);
    });
  }

  // The first arguments a recorded neighbour was called with.
  std::vector<uint32_t> Firsts(const std::string& name) {
    std::vector<uint32_t> out;
    for (const auto& a : args_[name]) out.push_back(a.first);
    return out;
  }

  void SetMode(uint32_t mode, std::vector<uint8_t> params = {0, 0, 0, 0, 0}) {
    rex::Store32(base(), addr::kModeWord, mode);
    rex::CopyToGuest(base(), addr::kModeParams, params.data(), params.size());
  }
  void SetModeByte(uint32_t offset, uint8_t v) { rex::Store8(base(), addr::kModeBlock + offset, v); }

  float RegisterFloat(uint32_t n) { return std::bit_cast<float>(Register(n)); }
  void SetRegisterFloat(uint32_t n, float v) { SetRegister(n, std::bit_cast<uint32_t>(v)); }
  void PutByte(uint32_t emulated, uint8_t v) { PutEmulated(emulated, {v}); }
  void PutHalf(uint32_t emulated, uint16_t v) { PutEmulated(emulated, {uint8_t(v), uint8_t(v >> 8)}); }
  void PutFloat(uint32_t emulated, float v) { PutEmulatedWord(emulated, std::bit_cast<uint32_t>(v)); }
  uint8_t Byte(uint32_t emulated) { return Emulated(emulated, 1)[0]; }
  uint16_t Half(uint32_t emulated) {
    const auto b = Emulated(emulated, 2);
    return uint16_t(b[0] | b[1] << 8);
  }
  float FloatAt(uint32_t emulated) { return std::bit_cast<float>(EmulatedWord(emulated)); }
  bool Ran() const { return std::count(calls_.begin(), calls_.end(), "Displaced") != 0; }
  void Forget() {
    calls_.clear();
    args_.clear();
    float_args_.clear();
    displaced_at_.clear();
  }

  uint32_t list_ = 0, data_ = 0;
  Names calls_;
  std::map<std::string, std::vector<std::pair<uint32_t, uint32_t>>> args_;
  std::map<std::string, std::vector<float>> float_args_;
  std::map<std::string, uint32_t> answers_;
  std::map<std::string, float> float_answers_;
  std::vector<uint32_t> displaced_at_;
  std::function<void()> displaced_;
};

}  // namespace game::emu_hooks::testing
