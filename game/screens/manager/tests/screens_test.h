#pragma once
// The screens' fixture: scene and screen tables laid by the test, scene and screen functions that
// record their calls by name and answer what the test says, and readers of the manager's record.

#include <map>
#include <string>
#include <vector>

#include "game/screens/addresses.h"
#include "game/screens/screen_manager_layout.h"
#include "rex/testing/guest_test.h"

namespace game::screens::testing {

class ScreensTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // No row matches until the test lays one.
    for (uint32_t i = 0; i < uint32_t(manager::kSceneCount); ++i) {
      rex::Store32(base(), addr::kSceneTable + i * scene_row::kSize, 0xFFFFFFFF);
    }
    for (uint32_t i = 0; i < uint32_t(manager::kScreenCount); ++i) {
      rex::Store32(base(), addr::kScreenTable + i * screen_row::kSize, 0xFFFFFFFF);
    }
  }

  // A recording scene or screen function named `name`, answering answers_[name] (default 1).
  // Returns its guest address ("" gives 0: no function).
  uint32_t Fn(const std::string& name) {
    if (name.empty()) return 0;
    auto it = functions_.find(name);
    if (it != functions_.end()) return it->second;
    const uint32_t at = kFunctions + 4 * uint32_t(functions_.size());
    functions_[name] = at;
    FakeAt(at).Does([this, name](PPCContext& c, uint8_t*) {
      calls_.push_back(name);
      auto a = answers_.find(name);
      c.r3 = a == answers_.end() ? 1 : a->second;
    });
    return at;
  }
  void Answer(const std::string& name, uint32_t value) { answers_[name] = value; }

  // A neighbour recorded as "name" or, with `args` > 0, "name(r3,r4...)" among the calls; it answers
  // answers_[name] (default `result`: a value no caller may rely on, so a result left in r3 shows).
  rex::testing::Fake& Neighbour(uint32_t at, const std::string& name, int args = 0, uint32_t result = kJunk) {
    answers_.emplace(name, result);
    return FakeAt(at).Does([this, name, args](PPCContext& c, uint8_t*) {
      std::string call = name;
      if (args > 0) {
        const uint64_t regs[3] = {c.r3, c.r4, c.r5};
        call += "(";
        for (int i = 0; i < args; ++i) call += (i ? "," : "") + std::to_string(uint32_t(regs[i]));
        call += ")";
      }
      calls_.push_back(call);
      c.r3 = answers_[name];
    });
  }

  // Lays scene row `slot`: functions by name, the list (31 is appended), the successor.
  void LayScene(uint32_t slot, int32_t id, const std::string& enter, const std::string& update,
                const std::string& exit, std::vector<int32_t> list, int32_t successor) {
    const uint32_t row = addr::kSceneTable + slot * scene_row::kSize;
    LayWords(row, {uint32_t(id), Fn(enter), Fn(update), Fn(exit)});
    list.resize(scene_row::kListLength, manager::kNoScreen);
    for (uint32_t i = 0; i < scene_row::kListLength; ++i) {
      rex::Store32(base(), row + scene_row::kScreens + 4 * i, uint32_t(list[i]));
    }
    rex::Store32(base(), row + scene_row::kSuccessor, uint32_t(successor));
  }
  // Lays screen row `slot`; its functions are "<name>E", "<name>U", "<name>X".
  void LayScreen(uint32_t slot, int32_t id, const std::string& name, uint8_t freeze = 0) {
    const uint32_t row = addr::kScreenTable + slot * screen_row::kSize;
    LayWords(row, {uint32_t(id), 0, Fn(name + "E"), Fn(name + "U"), Fn(name + "X")});
    rex::Store8(base(), row + screen_row::kFreezeFlag, freeze);
  }

  int32_t Field(uint32_t field) { return int32_t(rex::Load32(base(), addr::kScreenManager + field)); }
  void SetField(uint32_t field, int32_t v) { rex::Store32(base(), addr::kScreenManager + field, uint32_t(v)); }
  uint8_t Byte(uint32_t field) { return rex::Load8(base(), addr::kScreenManager + field); }

  // The calls made since the last take.
  std::vector<std::string> TakeCalls() { return std::exchange(calls_, {}); }

  static constexpr uint32_t kFunctions = addr::kWindow + 0x7000;
  static constexpr uint32_t kJunk = 0x5A5A5A5A;

  std::map<std::string, uint32_t> functions_;
  std::map<std::string, uint32_t> answers_;
  std::vector<std::string> calls_;
};

}  // namespace game::screens::testing
