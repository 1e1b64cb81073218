#pragma once
// The fixture of the core service's tests: the platform error sink's texts are captured, in order, and
// guest texts are laid on demand.

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/audio_a_core/addresses.h"
#include "game/audio_a_core/service_records.h"
#include "game/audio_a_platform/addresses.h"
#include "rex/testing/guest_test.h"

namespace game::audio_a_core::testing {

class ServiceTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    FakeAt(ap::kSndAPlatformErrorLog).Does([this](PPCContext& c, uint8_t* b) {
      std::lock_guard lock(sink_mutex_);
      sink_.push_back(rex::LoadString(b, uint32_t(c.r4), 1024));
    });
  }
  uint32_t Run(uint32_t address, std::initializer_list<uint64_t> args = {}) {
    Call(address, args);
    return uint32_t(Result());
  }
  uint32_t Text(std::string_view s) {
    const uint32_t a = Alloc(uint32_t(s.size() + 1));
    LayString(a, s);
    return a;
  }
  std::string TextAt(uint32_t address) { return rex::LoadString(base(), address, 1024); }
  // Texts the sink received since the last call.
  std::vector<std::string> TakeSink() {
    std::lock_guard lock(sink_mutex_);
    return std::exchange(sink_, {});
  }
 private:
  std::mutex sink_mutex_;
  std::vector<std::string> sink_;
};

}  // namespace game::audio_a_core::testing
