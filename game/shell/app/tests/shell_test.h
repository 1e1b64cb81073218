#pragma once
// The fixture the shell's tests share: the game's allocator on a fake heap, the neighbours the shell
// calls as recording fakes, and a log of the calls whose order matters.

#include <cstdint>
#include <string>
#include <vector>

#include "game/assets/addresses.h"
#include "game/graphics/addresses.h"
#include "game/resources/addresses.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/shell_layout.h"
#include "game/sound/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace game::shell::testing {

class ShellTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    UseFakeHeap(top_level::addr::kOperatorNew, top_level::addr::kOperatorDelete);
  }

  // A fake that adds `name` to the event log on every call.
  rex::testing::Fake& Logs(uint32_t address, std::string name) {
    return FakeAt(address).Does([this, name](PPCContext&, uint8_t*) { events_.push_back(name); });
  }

  // A fresh guest function address that runs `body` when called.
  uint32_t Callback(std::function<void(PPCContext&, uint8_t*)> body) {
    const uint32_t address = kCallbackWindow + 4 * next_callback_++;
    FakeAt(address).Does(std::move(body));
    return address;
  }

  uint32_t Word(uint32_t address) const { return rex::Load32(base(), address); }

  static constexpr uint32_t kCallbackWindow = 0x8FFD0000;
  uint32_t next_callback_ = 0;
  std::vector<std::string> events_;
};

}  // namespace game::shell::testing
