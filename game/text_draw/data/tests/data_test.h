/*
 * Test fakes stand in for the heap and resource manager that guest code calls. A start call files
 * a Load under the handle's address and marks the handle queued; Pump() settles it from scripts_,
 * and the busy, failed, data and size queries answer from the handle's state word and that record.
 * Loads advance only in Pump(), which the wait fake also calls, so a test chooses the frame on
 * which a load ends. A script must be set before its load starts, because the delay is copied
 * then, while the bytes are read when the load settles.
 */
#pragma once
// The data components' fixture: recording game heaps, a scripted resource manager (a load named by
// its archive path and member, or by its file name, is loaded from given bytes on the next Pump(),
// or fails), and the python oracles of these tests.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/resources/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/text_draw/data_layout.h"
#include "game/top_level/addresses.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"
#include "rex/testing/oracle.h"

namespace game::text_draw::testing {

// A file that cannot be opened yields an empty string, not an error.
inline std::string ReadHost(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Runs one of this module's python oracles with the scratch folder as its last argument; false when
// python3 cannot run.
inline bool RunOracle(const rex::testing::OracleFiles& files, std::string_view script, const std::string& args) {
  return rex::testing::RunCommand(std::string("/usr/bin/python3 ") + TEXT_DRAW_ORACLES + "/" + std::string(script) + " " +
                                  args + " " + files.folder().string());
}

class DataTest : public rex::testing::GuestTest {
 protected:
  static constexpr uint32_t kEmpty = 6, kQueued = 7, kLoaded = 5, kFailed = 15, kStateOffset = 8;

  struct Script {
    std::string bytes;
    bool fail = false;
    int pumps = 0;  // pumps before it settles
  };
  struct Load {
    std::string key;
    int pumps = 0;
    uint32_t data = 0;
  };

  void SetUp() override {
    GuestTest::SetUp();
    FakeAt(tl::kHeapAlloc).Does([this](PPCContext& c, uint8_t*) {
      const int32_t heap = int32_t(uint32_t(c.r3));
      // Setting refuse_heap_ to a heap's number makes every allocation from that heap return 0.
      c.r3 = heap == refuse_heap_ ? 0 : HeapBlock(heap, uint32_t(c.r4));
    });
    FakeAt(tl::kHeapFree).Does([this](PPCContext& c, uint8_t*) { FreeHeapBlock(int32_t(uint32_t(c.r3)), uint32_t(c.r4)); });
    FakeAt(tl::kMemCopy).Does([](PPCContext& c, uint8_t* b) {
      std::memmove(b + uint32_t(c.r3), b + uint32_t(c.r4), uint32_t(c.r5));
    });
    FakeAt(res::kResourceHandleInit).Does([this](PPCContext& c, uint8_t*) {
      // The clear must come before SetState(), since the state word at offset 8 lies inside these
      // 88 bytes.
      rex::FillGuest(base(), uint32_t(c.r3), 0, 88);
      SetState(uint32_t(c.r3), kEmpty);
    });
    // starts_ counts these starts only; loads begun through the simple variant below are not in
    // it.
    starts_ = &FakeAt(res::kResourceLoadStart).Does([this](PPCContext& c, uint8_t*) {
      c.r3 = Start(uint32_t(c.r3), uint32_t(c.r4), uint32_t(c.r5));
    });
    FakeAt(res::kResourceLoadStartSimple).Does([this](PPCContext& c, uint8_t*) {
      c.r3 = Start(uint32_t(c.r3), 0, uint32_t(c.r4));
    });
    FakeAt(res::kResourceIsBusy).Does([this](PPCContext& c, uint8_t*) { c.r3 = Busy(uint32_t(c.r3)); });
    FakeAt(res::kResourceHasFailed).Does([this](PPCContext& c, uint8_t*) { c.r3 = State(uint32_t(c.r3)) == kFailed; });
    FakeAt(res::kResourceGetData).Does([this](PPCContext& c, uint8_t*) {
      const uint32_t h = uint32_t(c.r3);
      c.r3 = State(h) == kLoaded ? loads_[h].data : 0;
    });
    FakeAt(res::kResourceGetSize).Does([this](PPCContext& c, uint8_t*) {
      const uint32_t h = uint32_t(c.r3);
      // The size comes from the script at query time, so keep a script's bytes unchanged while a
      // handle loaded from it is in use.
      c.r3 = State(h) == kLoaded ? uint32_t(scripts_[loads_[h].key].bytes.size()) : 0;
    });
    releases_ = &FakeAt(res::kResourceReleaseEx).Does([this](PPCContext& c, uint8_t*) { Release(uint32_t(c.r3)); });
    FakeAt(res::kResourceRelease).Does([this](PPCContext& c, uint8_t*) { Release(uint32_t(c.r3)); });
    // Looping on kQueued rather than Busy() lets a failure end the wait, because a failed handle
    // still counts as busy.
    FakeAt(res::kResourceWait).Does([this](PPCContext& c, uint8_t*) {
      const uint32_t h = uint32_t(c.r3);
      while (State(h) == kQueued) Pump();  // until loaded or failed
    });
  }

  // One frame of the manager: each queued load counts down, then loads or fails.
  void Pump() {
    for (auto& [h, load] : loads_) {
      if (!Busy(h)) continue;
      // With pumps = 2, two calls only count down and the third settles the load.
      if (load.pumps > 0) {
        --load.pumps;
        continue;
      }
      const auto it = scripts_.find(load.key);
      if (it == scripts_.end() || it->second.fail) {
        SetState(h, kFailed);
        continue;
      }
      const uint32_t size = uint32_t(it->second.bytes.size());
      load.data = GuardedInput(it->second.bytes);
      (void)size;
      SetState(h, kLoaded);
    }
  }

  uint32_t HeapBlock(int32_t heap, uint32_t size) {
    const uint32_t block = Alloc(size == 0 ? 1 : size);
    // The 0xCD fill makes code that relies on fresh memory being zero show up in results.
    rex::FillGuest(base(), block, 0xCD, size);
    live_[block] = heap;
    return block;
  }
  void FreeHeapBlock(int32_t heap, uint32_t block) {
    const auto it = live_.find(block);
    // The assertion leaves only this function, before an end iterator could be dereferenced or
    // erased.
    ASSERT_NE(it, live_.end()) << "freed a block that is not allocated";
    EXPECT_EQ(it->second, heap) << "freed to another heap";
    live_.erase(it);
  }

  uint32_t State(uint32_t h) { return rex::Load32(base(), h + kStateOffset); }
  void SetState(uint32_t h, uint32_t s) { rex::Store32(base(), h + kStateOffset, s); }
  // Failed counts as busy too, so Start() refuses a failed handle until Release() empties it.
  uint32_t Busy(uint32_t h) {
    const uint32_t s = State(h);
    return s == kQueued || s == kFailed;
  }
  uint32_t Op(uint32_t address, std::initializer_list<uint64_t> args = {}) {
    Call(address, args);
    return uint32_t(Result());
  }
  uint32_t Get(uint32_t a) { return rex::Load32(base(), a); }
  size_t Errors() {
    size_t n = 0;
    for (const auto& line : LogLines()) n += line.level == spdlog::level::err;
    return n;
  }
  bool Mentioned(std::string_view part) {
    for (const std::string& t : LogTexts()) {
      if (t.find(part) != std::string::npos) return true;
    }
    return false;
  }

  std::map<std::string, Script> scripts_;  // by "path|member", or by file name for plain files
  std::map<uint32_t, Load> loads_;
  std::map<uint32_t, int32_t> live_;
  int32_t refuse_heap_ = -1;
  rex::testing::Fake* starts_ = nullptr;
  rex::testing::Fake* releases_ = nullptr;

 protected:
  uint32_t Start(uint32_t h, uint32_t source, uint32_t name) {
    if (Busy(h)) return 0;
    const std::string key = source != 0 ? rex::LoadString(base(), source) + "|" + rex::LoadString(base(), name)
                                        : rex::LoadString(base(), name);
    const auto it = scripts_.find(key);
    // A key without a script is still queued and reported as started; it fails at the next Pump().
    loads_[h] = Load{key, it == scripts_.end() ? 0 : it->second.pumps, 0};
    SetState(h, kQueued);
    return 1;
  }
  // The loads_ record stays behind, but Pump() skips an empty handle and the next Start()
  // overwrites the record.
  void Release(uint32_t h) { SetState(h, kEmpty); }
};

}  // namespace game::text_draw::testing
