#pragma once
// The fixture of the players' and the library frame's tests: the library started as the resource
// manager starts it (SndAInit), and every report that reaches the platform error sink captured.
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/audio_a_core/addresses.h"
#include "game/audio_a_core/player_records.h"
#include "game/audio_a_core/sound_records.h"
#include "game/audio_a_core/stream_records.h"
#include "game/audio_a_platform/addresses.h"
#include "game/audio_a_platform/queue_records.h"
#include "rex/testing/guest_test.h"

namespace game::audio_a_core::testing {

namespace platform = audio_a_platform::addr;
namespace pl = player;

class LibraryTest : public rex::testing::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    FakeAt(platform::kSndAPlatformErrorLog).Does([this](PPCContext& c, uint8_t* b) {
      std::lock_guard lock(sink_mutex_);
      sink_.push_back(rex::LoadString(b, uint32_t(c.r4), 1024));
    });
    if (start_library_) Run(addr::kSndAInit);
  }
  void TearDown() override {
    if (start_library_) {
      while (rex::Load32(base(), addr::kInitCount) != 0) Run(addr::kSndAFinish);
    }
    GuestTest::TearDown();
  }

  uint32_t Run(uint32_t address, std::initializer_list<uint64_t> args = {}) {
    Call(address, args);
    return uint32_t(Result());
  }
  int32_t RunS(uint32_t address, std::initializer_list<uint64_t> args = {}) { return int32_t(Run(address, args)); }
  uint32_t Text(std::string_view s) {
    const uint32_t a = Alloc(uint32_t(s.size() + 1));
    LayString(a, s);
    return a;
  }
  std::vector<std::string> TakeSink() {
    std::lock_guard lock(sink_mutex_);
    return std::exchange(sink_, {});
  }
  // A work area of `size` bytes starting `offset` bytes past a 64-byte boundary.
  uint32_t Area(uint32_t size, uint32_t offset = 0) { return Alloc(size + 64, 64) + offset; }
  uint32_t NewPlayer(int32_t channels = 2, uint32_t size = 143844) {
    return Run(addr::kSndACreatePlayer, {uint32_t(channels), Area(size), size});
  }
  void Prefetch(uint32_t player, float seconds, int32_t channels, int32_t rate) {
    ctx.f1 = double(seconds);
    Run(addr::kSndASetPlayerPrefetch, {player, 0, uint32_t(channels), uint32_t(rate)});
  }
  int32_t S32(uint32_t a) { return int32_t(rex::Load32(base(), a)); }
  int16_t S16(uint32_t a) { return int16_t(rex::Load16(base(), a)); }
  uint8_t U8(uint32_t a) { return rex::Load8(base(), a); }
  // Whether every byte of the range is zero.
  bool Cleared(uint32_t address, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; ++i) {
      if (U8(address + i) != 0) return false;
    }
    return true;
  }

  bool start_library_ = true;

 private:
  std::mutex sink_mutex_;
  std::vector<std::string> sink_;
};

}  // namespace game::audio_a_core::testing
