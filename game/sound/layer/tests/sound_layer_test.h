#pragma once
// The sound layer tests' fixture: library B's manager, 20 units and data objects as guest objects
// whose operation tables hold recording fakes (each call noted in one order, "u<entry>.<op>"), the
// units' statuses scripted per unit, and the layer brought up over them.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "game/audio_b_modules/addresses.h"
#include "game/audio_b_modules/object_slots.h"
#include "game/resources/addresses.h"
#include "game/sound/addresses.h"
#include "game/sound/layer_records.h"
#include "guest/containers.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace game::sound::testing {

class SoundLayerTest : public rex::testing::GuestTest {
 protected:
  static constexpr uint32_t kAllocator = 0x40F00000u, kMixer = 0x40F00100u;
  static constexpr uint32_t kFakeFunctions = 0x82F40000u;

  void SetUp() override {
    GuestTest::SetUp();
    units_.clear();
    unit_calls_.clear();
    status_.clear();
    starts_.clear();
    next_object_ = 0;
    unit_table_ = 0;
    unit_numbers_.clear();
    on_unit_ = nullptr;
    ClearOrder();
    FakeAt(addr::kSoundAllocatorGet).Returns(kAllocator);
    FakeAt(addr::kSoundMixerGet).Returns(kMixer);
    FakeAt(bm::kSndBUpdateAll2).Does([this](PPCContext& c, uint8_t* m) {
      EXPECT_EQ(uint32_t(c.r3), addr::kSoundResultWord);
      rex::Store32(m, uint32_t(c.r3), 0);
      Note("SndBUpdateAll");
    });
    // Every fake is laid here, before any call: a fake must not be laid while another one runs.
    manager_ = MakeObject("manager", {"Destroy", "AttachData", "DetachData", "Shutdown"});
    MakeUnitTable();
    create_manager_ = &FakeAt(bm::kSndBCreateManager2).Does([this](PPCContext& c, uint8_t* m) {
      rex::Store32(m, uint32_t(c.r7), refuse_manager_ ? uint32_t(-3) : 0);
      c.r3 = refuse_manager_ ? 0 : manager_;
    });
    FakeAt(bm::kSndBCreateUnit2).Does([this](PPCContext& c, uint8_t* m) {
      const uint32_t n = uint32_t(units_.size());
      const bool refuse = refused_units_.count(n) != 0;
      rex::Store32(m, uint32_t(c.r4), refuse ? uint32_t(-3) : 0);
      units_.push_back(refuse ? 0 : MakeUnit(n));
      c.r3 = units_.back();
    });
    // Sound-data handles: nothing loads unless a test says so.
    FakeAt(resources::addr::kResourceHandleInit);
    FakeAt(resources::addr::kResourceRelease);
  }

  // The block constructed and the layer started over the fakes.
  void Up() {
    Call(addr::kSoundBlockConstruct, {addr::kSoundBlock});
    Call(addr::kSoundLayerInit);
    ClearOrder();
  }

  // ---- the order of noted calls ----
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

  // A guest object whose table slots hold fakes that note "<name>.<op>" (and the first integer
  // argument where `with_argument` names the slot) and return `results` or the status script.
  uint32_t MakeObject(const std::string& name, const std::vector<std::string>& ops,
                      std::function<void(uint32_t slot, uint32_t self, PPCContext&, uint8_t*)> more = {}) {
    const uint32_t functions = kFakeFunctions + 0x100 * next_object_++;
    const uint32_t object = Alloc(16);
    const uint32_t table = Alloc(4 * uint32_t(ops.size()));
    rex::Store32(base(), object, table);
    for (uint32_t slot = 0; slot < ops.size(); ++slot) {
      if (ops[slot].empty()) continue;
      rex::Store32(base(), table + 4 * slot, functions + 4 * slot);
      const std::string op = name + "." + ops[slot];
      FakeAt(functions + 4 * slot).Does([this, op, slot, more](PPCContext& c, uint8_t* m) {
        Note(op);
        const uint32_t self = uint32_t(c.r3);
        c.r3 = 0;
        if (more) more(slot, self, c, m);
      });
    }
    return object;
  }
  static std::vector<std::string> UnitOps() {
    std::vector<std::string> ops(audio_b_modules::unit_op::kSlots);
    ops[audio_b_modules::unit_op::kDestroy] = "Destroy";
    ops[audio_b_modules::unit_op::kGetStatus] = "GetStatus";
    ops[audio_b_modules::unit_op::kSelectByName] = "SelectByName";
    ops[audio_b_modules::unit_op::kResetStep1] = "ResetStep1";
    ops[audio_b_modules::unit_op::kResetStep2] = "ResetStep2";
    ops[audio_b_modules::unit_op::kStart] = "Start";
    ops[audio_b_modules::unit_op::kCommit] = "Commit";
    ops[audio_b_modules::unit_op::kStop] = "Stop";
    ops[audio_b_modules::unit_op::kSetPaused] = "SetPaused";
    ops[audio_b_modules::unit_op::kSetLevel] = "SetLevel";
    ops[audio_b_modules::unit_op::kSetParamByName] = "SetParamByName";
    ops[audio_b_modules::unit_op::kBindParam] = "BindParam";
    ops[audio_b_modules::unit_op::kUnbindParam] = "UnbindParam";
    return ops;
  }
  // Every unit shares one table of fakes and is told apart by its address: unit n answers GetStatus
  // from status_[n] (1, playing, by default), records what it selects, levels and parameters, and
  // notes Stop with its mode.
  void MakeUnitTable() {
    {
      const uint32_t prototype = MakeObject("u", UnitOps(), [this](uint32_t slot, uint32_t self, PPCContext& c, uint8_t* m) {
        const uint32_t n = unit_numbers_.at(self);
        UnitCall call{slot, uint32_t(c.r4), uint32_t(c.r5), uint32_t(c.r6), float(c.f1), ""};
        if (slot == audio_b_modules::unit_op::kSelectByName || slot == audio_b_modules::unit_op::kSetParamByName || slot == audio_b_modules::unit_op::kBindParam) {
          call.text = rex::LoadString(m, uint32_t(c.r4));
        }
        unit_calls_[n].push_back(call);
        {
          std::lock_guard lock(order_mutex_);
          std::string& noted = order_.back();  // "u.<op>"
          noted.insert(1, std::to_string(n));
          if (slot == audio_b_modules::unit_op::kStop) noted += "(" + std::to_string(uint32_t(c.r4)) + ")";
        }
        if (slot == audio_b_modules::unit_op::kGetStatus) c.r3 = uint32_t(status_.count(n) ? status_[n] : 1);
        if (slot == audio_b_modules::unit_op::kStart) ++starts_[n];
        if (slot == audio_b_modules::unit_op::kDestroy && destroy_error_ != 0) rex::Store32(m, uint32_t(c.r4), destroy_error_);
        if (on_unit_) on_unit_(n, slot, c, m);
      });
      unit_table_ = rex::Load32(base(), prototype);
    }
  }
  uint32_t MakeUnit(uint32_t n) {
    const uint32_t unit = Alloc(16);
    rex::Store32(base(), unit, unit_table_);
    unit_numbers_[unit] = n;
    return unit;
  }

  struct UnitCall {
    uint32_t slot, r4, r5, r6;
    float f1;
    std::string text;
  };
  std::vector<UnitCall> CallsOf(uint32_t n, uint32_t slot) {
    std::vector<UnitCall> out;
    for (const auto& c : unit_calls_[n]) {
      if (c.slot == slot) out.push_back(c);
    }
    return out;
  }

  // ---- guest data ----
  uint32_t Text(const std::string& text) {
    const uint32_t a = Alloc(uint32_t(text.size()) + 1);
    LayString(a, text);
    return a;
  }
  uint32_t Run(uint32_t address, std::initializer_list<uint64_t> args = {}) {
    Call(address, args);
    return uint32_t(Result());
  }
  uint32_t Request(int32_t category, const std::string& name) {
    return Run(addr::kSoundRequestByName, {uint32_t(category), Text(name)});
  }
  uint32_t Word(uint32_t a) { return rex::Load32(base(), a); }
  float Float(uint32_t a) { return rex::LoadF32(base(), a); }
  std::string String(uint32_t s) { return guest::GuestString(ctx, base(), s).Get(); }

  static uint32_t EntryAt(uint32_t i) { return addr::kSoundBlock + block::kEntries + i * entry::kSize; }
  static uint32_t RequestAt(uint32_t i) { return addr::kSoundBlock + block::kRequests + i * request::kSize; }
  static uint32_t DataSlotAt(uint32_t i) { return addr::kSoundBlock + block::kDataSlots + i * data_slot::kSize; }
  std::string EntryName(uint32_t i) { return String(EntryAt(i) + entry::kName); }
  uint32_t EntrySerial(uint32_t i) { return Word(EntryAt(i) + entry::kSerial); }
  bool Enabled() { return rex::Load8(base(), addr::kSoundBlock + block::kEnabled) != 0; }

  // Names the 20 entries "s0".."s19" in category `category` through one frame each of requests.
  void FillEntries(int32_t category = 1) {
    for (uint32_t i = 0; i < 20; ++i) ASSERT_NE(Request(category, "s" + std::to_string(i)), 0u);
    Call(addr::kSoundLayerUpdate);
    ClearOrder();
  }

  uint32_t manager_ = 0;
  rex::testing::Fake* create_manager_ = nullptr;
  bool refuse_manager_ = false;
  std::map<uint32_t, bool> refused_units_;  // entry numbers whose unit creation fails
  std::vector<uint32_t> units_;
  std::map<uint32_t, int32_t> status_;
  std::map<uint32_t, std::vector<UnitCall>> unit_calls_;
  std::map<uint32_t, int> starts_;
  uint32_t destroy_error_ = 0;
  // More behaviour of every unit call (unit number, slot).
  std::function<void(uint32_t n, uint32_t slot, PPCContext&, uint8_t*)> on_unit_;

  std::mutex order_mutex_;
  std::vector<std::string> order_;
  uint32_t next_object_ = 0;
  uint32_t unit_table_ = 0;
  std::map<uint32_t, uint32_t> unit_numbers_;
};

}  // namespace game::sound::testing
