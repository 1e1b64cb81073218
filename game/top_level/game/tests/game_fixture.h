#pragma once
// A guest fixture whose neighbours are recording fakes that append their names to one event list,
// so a test reads the order of the calls across all of them.

#include <cstdint>
#include <string>
#include <vector>

#include "rex/testing/guest_test.h"

namespace game::top_level {

class GameFixture : public rex::testing::GuestTest {
 protected:
  // A fake at the address that records its name (and answers the given result).
  rex::testing::Fake& Record(uint32_t address, std::string name, uint64_t result = 0) {
    return FakeAt(address).Does([this, name, result](PPCContext& c, uint8_t*) {
      events_.push_back(name);
      c.r3 = result;
    });
  }
  std::vector<std::string> events_;
};

}  // namespace game::top_level
