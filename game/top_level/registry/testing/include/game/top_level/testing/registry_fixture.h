#pragma once
// Registry objects for tests: each object's virtual steps are fakes that log "step name" and answer
// from the object's script, and can run a callback (to register or post requests from inside a step).
// OperatorNew and OperatorDelete are the shared fixture's fake heap, and the frame clock's step count
// is a fake that answers the test's number.

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "game/core/addresses.h"
#include "game/top_level/addresses.h"
#include "game/top_level/registry_layout.h"
#include "guest/imports.h"
#include "rex/testing/guest_test.h"

namespace game::top_level::testing {

struct Script {
  bool start = true;
  bool update = false;
  bool end = true;
  std::function<void()> on_step;  // runs inside every step of the object, before it answers
};

// (life state, run mode, pending request, next life state, next run mode)
using State = std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t>;

// The C run time's strnlen and strncpy for fakes, over glibc's: the registry copies names with them.
inline void RunTimeStrnlen(PPCContext& c, uint8_t* b) {
  c.r3 = strnlen(reinterpret_cast<const char*>(rex::HostPtr(b, uint32_t(c.r3))), uint32_t(c.r4));
}
// strncpy: copy up to n bytes, stopping at the terminator, and pad the rest with zeros.
inline void RunTimeStrncpy(PPCContext& c, uint8_t* b) {
  const uint32_t dst = uint32_t(c.r3), src = uint32_t(c.r4), n = uint32_t(c.r5);
  bool ended = false;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t ch = ended ? 0 : rex::Load8(b, src + i);
    ended = ended || ch == 0;
    rex::Store8(b, dst + i, ch);
  }
}

class RegistryTest : public rex::testing::GuestTest {
 protected:
  static constexpr uint32_t kFakeSlots = 0x8FFE0000;
  static constexpr const char* kStepNames[6] = {"destroy", "start", "update", "end", "drawA", "drawB"};

  void SetUp() override {
    GuestTest::SetUp();
    heap_ = &UseFakeHeap(addr::kOperatorNew, addr::kOperatorDelete);
    next_object_ = Alloc(0x10000);
    next_name_ = Alloc(0x1000);
    vtable_ = Alloc(32);
    for (uint32_t slot = 0; slot < 6; ++slot) {
      rex::Store32(base(), vtable_ + 4 * slot, kFakeSlots + 4 * slot);
      FakeAt(kFakeSlots + 4 * slot).Does([this, slot](PPCContext& c, uint8_t*) {
        const uint32_t object = uint32_t(c.r3);
        Script& s = scripts_[object];
        log_.push_back(std::string(kStepNames[slot]) + " " + object_names_[object]);
        if (s.on_step) s.on_step();
        c.r3 = slot == 1 ? s.start : slot == 2 ? s.update : slot == 3 ? s.end : object;
      });
    }
    FakeAt(core::addr::kPerfTimerStart);
    FakeAt(core::addr::kPerfTimerElapsedUs).Does([this](PPCContext& c, uint8_t* b) {
      rex::Store64(b, uint32_t(c.r3), elapsed_us_);
    });
    // The C run time's string routines, over glibc's.
    FakeAt(guest::kStrnlen).Does(&RunTimeStrnlen);
    FakeAt(guest::kStrncpy).Does(&RunTimeStrncpy);
    FakeAt(addr::kFrameClockStepCount).Does([this](PPCContext& c, uint8_t*) { c.r3 = uint32_t(steps_); });
    rex::StoreString(base(), addr::kRegistryDefaultName, "unnamed");
    Call(addr::kRegistryManagerAcquire);
    SetSteps(1);
  }

  // A constructed registry object with the test's virtual table; `name` is also its name text.
  uint32_t Make(const std::string& name) {
    const uint32_t object = next_object_;
    next_object_ += 128;
    Call(addr::kRegistryObjectConstruct, {object});
    rex::Store32(base(), object, vtable_);
    object_names_[object] = name;
    name_texts_[object] = next_name_;
    LayString(next_name_, name);
    next_name_ += uint32_t(name.size() + 8) & ~3u;
    scripts_[object];
    return object;
  }
  bool Add(uint32_t object, int32_t priority = 2, uint32_t parent = 0) {
    Call(addr::kRegistryAdd, {object, parent, name_texts_[object], uint32_t(priority)});
    return Result() != 0;
  }
  uint32_t Made(const std::string& name, int32_t priority = 2) {
    const uint32_t object = Make(name);
    EXPECT_TRUE(Add(object, priority));
    return object;
  }
  uint32_t NameText(uint32_t object) { return name_texts_[object]; }

  // A whole frame: update, then both draw passes.
  void Frame() {
    Call(addr::kRegistryUpdateAll);
    Call(addr::kRegistryDrawPassA);
    Call(addr::kRegistryDrawPassB);
  }
  void Update() { Call(addr::kRegistryUpdateAll); }
  void SetSteps(int32_t n) { steps_ = n; }
  // Blocks of the fake heap not yet freed.
  const std::map<uint32_t, uint32_t>& live_blocks() const { return heap_->live_blocks(); }

  int32_t Word(uint32_t object, uint32_t offset) { return int32_t(rex::Load32(base(), object + offset)); }
  void SetWord(uint32_t object, uint32_t offset, int32_t v) { rex::Store32(base(), object + offset, uint32_t(v)); }
  State StateOf(uint32_t object) {
    using namespace registry_object;
    return {Word(object, kLifeState), Word(object, kRunMode), Word(object, kPendingRequest),
            Word(object, kNextLifeState), Word(object, kNextRunMode)};
  }
  void Force(uint32_t object, int32_t life, int32_t run) {
    using namespace registry_object;
    SetWord(object, kLifeState, life);
    SetWord(object, kNextLifeState, life);
    SetWord(object, kRunMode, run);
    SetWord(object, kNextRunMode, run);
    SetWord(object, kPendingRequest, 0);
  }
  uint32_t CallOn(uint32_t function, uint32_t object, uint32_t arg = 0) {
    Call(function, {object, arg});
    return uint32_t(Result());
  }

  uint32_t Manager() { return rex::Load32(base(), addr::kRegistryManagerPointer); }
  uint32_t Count() { return rex::Load32(base(), Manager() + registry_manager::kCount); }
  // Names of the listed objects in list order.
  std::vector<std::string> Listed() {
    std::vector<std::string> out;
    const uint32_t head = rex::Load32(base(), Manager());
    for (uint32_t n = rex::Load32(base(), head); n != head; n = rex::Load32(base(), n)) {
      const uint32_t object = rex::Load32(base(), n + 8);
      out.push_back(object ? object_names_[object] : "-");
    }
    return out;
  }
  std::vector<std::string> TakeLog() { return std::exchange(log_, {}); }

  std::map<uint32_t, Script> scripts_;
  std::vector<std::string> log_;
  uint64_t elapsed_us_ = 7;

 private:
  rex::testing::FakeHeap* heap_ = nullptr;
  int32_t steps_ = 0;
  uint32_t vtable_ = 0;
  uint32_t next_object_ = 0, next_name_ = 0;
  std::map<uint32_t, std::string> object_names_;
  std::map<uint32_t, uint32_t> name_texts_;
};

}  // namespace game::top_level::testing
