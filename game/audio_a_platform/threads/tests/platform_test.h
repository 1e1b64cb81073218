#pragma once
// The fixture of the platform threads' tests: the error sink's texts are captured, and the
// worker-thread module's lock exists as the file layer's start makes it.

#include <mutex>
#include <string>
#include <vector>

#include "game/audio_a_platform/addresses.h"
#include "game/audio_a_platform/thread_records.h"
#include "rex/testing/guest_test.h"

namespace game::audio_a_platform::testing {

class PlatformTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    FakeAt(addr::kSndAPlatformErrorLog).Does([this](PPCContext& c, uint8_t* b) {
      std::lock_guard lock(sink_mutex_);
      sink_.push_back(rex::LoadString(b, uint32_t(c.r4), 256));
    });
    rex::Store32(base(), addr::kPlatThreadModuleLock, Run(addr::kSndALockCreate, {addr::kPlatThreadModuleLockArea, 32}));
  }
  uint32_t Run(uint32_t address, std::initializer_list<uint64_t> args = {}) {
    Call(address, args);
    return uint32_t(Result());
  }
  // Texts the sink received since the last call.
  std::vector<std::string> TakeSink() {
    std::lock_guard lock(sink_mutex_);
    return std::exchange(sink_, {});
  }
  std::string TextAt(uint32_t address) { return rex::LoadString(base(), address); }

 private:
  std::mutex sink_mutex_;
  std::vector<std::string> sink_;
};

}  // namespace game::audio_a_platform::testing
