#pragma once
// The linked race's fixture on the bridges' emulated memory: an emulated register file behind
// EmuRegisters, slot objects in work RAM, the link table, and the coprocessor's command 48 answering
// a heading per area word.

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <numbers>

#include "bridges_test.h"
#include "game/bridges/slot_records.h"
#include "game/coprocessor/addresses.h"
#include "game/cpu/addresses.h"
#include "game/machine/addresses.h"
#include "rex/guest_access.h"

namespace game::bridges::testing {

class LinkedTest : public BridgesTest {
 protected:
  static constexpr uint32_t kObjects = 0x520000;  // emulated slot-object table

  void SetUp() override {
    BridgesTest::SetUp();
    regs_ = Alloc(72 * 4);
    FakeAt(cpu::addr::kEmuRegisters).Returns(regs_);
    FakeAt(machine::addr::kCoproBusCommand).Does([this](PPCContext& ctx, uint8_t*) { commands_.push_back(uint32_t(ctx.r3)); });
    FakeAt(machine::addr::kCoproBusParameter).Does([this](PPCContext& ctx, uint8_t*) { area_ = uint32_t(ctx.r3); });
    FakeAt(machine::addr::kCoproBusReadResult).Does([this](PPCContext& ctx, uint8_t*) {
      const auto it = headings_.find(area_);
      ctx.r3 = it == headings_.end() ? 0xABCD0000u | (area_ & 0xFFFF) : it->second;
    });
    // The angle factors of the image: a full turn of 65,536 units.
    rex::StoreF64(base(), addr::kAngleScale, 2 * std::numbers::pi / 65536.0);
    rex::StoreF64(base(), addr::kRadiansToAngle, 65536.0 / (2 * std::numbers::pi));
    rex::StoreF32(base(), coprocessor::addr::kOne, 1.0f);
    rex::StoreF32(base(), coprocessor::addr::kMinusOne, -1.0f);
  }

  uint32_t Object(uint32_t i) const { return kObjects + slot_object::kSize * i; }
  uint32_t Reg(uint32_t n) const { return rex::Load32(base(), regs_ + 4 * n); }
  void SetReg(uint32_t n, uint32_t v) { rex::Store32(base(), regs_ + 4 * n, v); }
  float RamFloat(uint32_t a) const { return std::bit_cast<float>(Peek(a, 4)); }
  void SetRamFloat(uint32_t a, float v) { Poke(a, std::bit_cast<uint32_t>(v), 4); }
  static uint32_t Record(uint32_t slot) { return addr::kBridgeSlotRecords + slot_record::kSize * slot; }
  static uint32_t Block(uint32_t offset) { return addr::kBridgeBlock + offset; }
  static uint32_t Prev(uint32_t slot) { return addr::kSlotPrevSamples + prev_sample::kSize * slot; }

  // Slot objects in table order with these slot bytes, and the link table's slot count.
  void ListSlots(std::initializer_list<uint32_t> slots) {
    uint32_t i = 0;
    for (uint32_t s : slots) Poke(Object(i++) + slot_object::kSlot, s, 1);
    Poke(emu::kSlotCount, i, 1);
    Poke(emu::kEntity0, kObjects, 4);
  }

  uint32_t regs_ = 0;
  uint32_t area_ = 0;
  std::vector<uint32_t> commands_;
  std::map<uint32_t, uint32_t> headings_;  // command 48's answer per area word
};

}  // namespace game::bridges::testing
