#pragma once
// The fixture of the base services' tests: the library kit's allocator and fixture, the base started
// (global lock present), the empty hook faked, and a notifier callback that records each notice's
// message and text.

#include <string>
#include <vector>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/layouts.h"
#include "game/sound_b_engine/addresses.h"
#include "game/sound_b_processing/testing/sndb_kit.h"
#include "rex/guest_access.h"

namespace game::audio_b_base {

class AudioBTest : public sound_b_processing::testing::SndBTest {
 protected:
  using Fake = rex::testing::Fake;
  static constexpr uint32_t kCallback = addr::kTestHooks;

  void SetUp() override {
    SndBTest::SetUp();
    FakeAt(sound_b_engine::addr::kSndNoOp);
    FakeAt(kCallback).Does([this](PPCContext& c, uint8_t* b) {
      std::lock_guard lock(seen_mutex_);
      seen_.push_back({uint32_t(c.r3), rex::LoadString(b, uint32_t(c.r3), 512)});
    });
    rex::Store32(base(), addr::kNotifyCallback, kCallback);
    Call(addr::kSndBBaseInit);
  }

  struct Seen {
    uint32_t message;
    std::string text;
  };
  std::vector<uint32_t> Messages() {
    std::lock_guard lock(seen_mutex_);
    std::vector<uint32_t> out;
    for (const Seen& s : seen_) out.push_back(s.message);
    return out;
  }
  std::vector<Seen> SeenNotices() {
    std::lock_guard lock(seen_mutex_);
    return seen_;
  }
  void ClearSeen() {
    std::lock_guard lock(seen_mutex_);
    seen_.clear();
  }
  uint32_t Word(uint32_t a) const { return rex::Load32(base(), a); }
  int32_t SWord(uint32_t a) const { return int32_t(rex::Load32(base(), a)); }
  uint32_t CallR(uint32_t address, std::initializer_list<uint64_t> args = {}) {
    Call(address, args);
    return uint32_t(Result());
  }
  // A region record in fresh guest memory.
  uint32_t Region(uint32_t start = 0, uint32_t length = 0) {
    const uint32_t r = Alloc(8);
    LayWords(r, {start, length});
    return r;
  }
  std::pair<uint32_t, uint32_t> RegionAt(uint32_t r) const { return {Word(r), Word(r + 4)}; }

 private:
  std::mutex seen_mutex_;
  std::vector<Seen> seen_;
};

}  // namespace game::audio_b_base
