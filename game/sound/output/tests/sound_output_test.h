#pragma once
// The sound output tests' fixture: recording fakes that note their calls in one order, and guest
// objects whose operation tables are made of such fakes.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "game/sound/addresses.h"
#include "game/sound/output_records.h"
#include "rex/testing/guest_test.h"

namespace game::sound::testing {

class SoundOutputTest : public rex::testing::GuestTest {
 protected:
  // A fake at the address that notes `name` in the order and returns `result` (or runs `more`).
  rex::testing::Fake& Noted(uint32_t address, std::string name, uint64_t result = 0,
                            std::function<void(PPCContext&, uint8_t*)> more = {}) {
    return FakeAt(address).Does([this, name, result, more](PPCContext& c, uint8_t* b) {
      Note(name);
      if (more) more(c, b);  // sees the call's own registers
      c.r3 = result;
    });
  }
  void Note(const std::string& name) {
    std::lock_guard lock(order_mutex_);
    order_.push_back(name);
  }
  std::vector<std::string> Order() {
    std::lock_guard lock(order_mutex_);
    return order_;
  }
  void ClearOrder() {
    std::lock_guard lock(order_mutex_);
    order_.clear();
  }

  // A guest object whose operation table holds a noting fake in each of the named slots
  // ("name.slotname"); the fakes are returned by slot.
  struct FakeObject {
    uint32_t address = 0;
    std::map<uint32_t, rex::testing::Fake*> ops;
    rex::testing::Fake& operator[](uint32_t slot) { return *ops.at(slot); }
  };
  FakeObject MakeObject(const std::string& name, std::map<uint32_t, std::string> slots,
                        std::map<uint32_t, uint64_t> results = {}) {
    const uint32_t functions = kFakeFunctions + 0x100 * next_object_++;
    FakeObject o;
    o.address = Alloc(64);
    const uint32_t table = Alloc(4 * 32);
    rex::Store32(base(), o.address, table);
    for (const auto& [slot, op] : slots) {
      rex::Store32(base(), table + 4 * slot, functions + 4 * slot);
      o.ops[slot] = &Noted(functions + 4 * slot, name + "." + op, results.count(slot) ? results[slot] : 0);
    }
    return o;
  }

  // A render callback at `address` that writes sample c * 1000 + i + 0.5 into channel c and returns
  // `frames`.
  rex::testing::Fake& RenderCallback(uint32_t address, int32_t frames) {
    return FakeAt(address).Does([frames](PPCContext& c, uint8_t* b) {
      for (uint32_t ch = 0; ch < worker::kChannelCount; ++ch) {
        const uint32_t buffer = rex::Load32(b, uint32_t(c.r5) + 4 * ch);
        for (uint32_t i = 0; i < worker::kChannelFrames; ++i) rex::StoreF32(b, buffer + 4 * i, Sample(ch, i));
      }
      c.r3 = uint32_t(frames);
    });
  }
  static float Sample(uint32_t channel, uint32_t i) { return float(channel * 1000 + i) + 0.5f; }
  void SetChannelOrder(const std::array<uint32_t, 6>& order) {
    for (uint32_t k = 0; k < 6; ++k) rex::Store32(base(), addr::kAudioChannelOrder + 4 * k, order[k]);
  }

  uint32_t Word(uint32_t address) { return rex::Load32(base(), address); }
  uint32_t Run(uint32_t address, std::initializer_list<uint64_t> args = {}) {
    Call(address, args);
    return uint32_t(Result());
  }

  static constexpr uint32_t kFakeFunctions = 0x82F40000u;

 private:
  std::mutex order_mutex_;
  std::vector<std::string> order_;
  uint32_t next_object_ = 0;
};

}  // namespace game::sound::testing
