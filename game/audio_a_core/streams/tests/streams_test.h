#pragma once
// The fixture of the streams' tests: the pools started as the library's start does, the error sink's
// texts captured, guest texts and regions laid on demand, and events of a handle recorded.

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/audio_a_core/addresses.h"
#include "game/audio_a_core/stream_records.h"
#include "game/audio_a_platform/addresses.h"
#include "rex/testing/guest_test.h"

namespace game::audio_a_core::testing {

class StreamsTest : public rex::testing::GuestTest {
 protected:
  static constexpr uint32_t kEventFn = 0x8FFF1000u;  // records (user word, code)

  void SetUp() override {
    GuestTest::SetUp();
    FakeAt(ap::kSndAPlatformErrorLog).Does([this](PPCContext& c, uint8_t* b) {
      std::lock_guard lock(sink_mutex_);
      sink_.push_back(rex::LoadString(b, uint32_t(c.r4), 1024));
    });
    FakeAt(kEventFn).Does([this](PPCContext& c, uint8_t*) {
      std::lock_guard lock(sink_mutex_);
      events_.push_back({uint32_t(c.r3), int32_t(uint32_t(c.r4))});
    });
    Run(addr::kSndAGlobalLockAcquire);
    for (uint32_t start : {addr::kSndAMemReaderModuleStart, addr::kSndARingModuleStart, addr::kSndABlockQueueModuleStart,
                           addr::kSndASourceModuleStart, addr::kSndAHandleModuleStart}) {
      Run(start);
    }
  }
  void TearDown() override {
    for (uint32_t stop : {addr::kSndAHandleModuleStop, addr::kSndASourceModuleStop, addr::kSndABlockQueueModuleStop,
                          addr::kSndARingModuleStop, addr::kSndAMemReaderModuleStop}) {
      Run(stop);
    }
    Run(addr::kSndAGlobalLockRelease);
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
  std::string TextAt(uint32_t address) { return rex::LoadString(base(), address, 1024); }
  std::vector<std::string> TakeSink() {
    std::lock_guard lock(sink_mutex_);
    return std::exchange(sink_, {});
  }
  std::vector<std::pair<uint32_t, int32_t>> TakeEvents() {
    std::lock_guard lock(sink_mutex_);
    return std::exchange(events_, {});
  }

  // A region record in guest memory.
  uint32_t NewRegion(uint32_t pointer = 0, int32_t length = 0) {
    const uint32_t r = Alloc(region::kBytes);
    SetRegion(r, pointer, length);
    return r;
  }
  void SetRegion(uint32_t r, uint32_t pointer, int32_t length) {
    rex::Store32(base(), r + region::kPointer, pointer);
    rex::Store32(base(), r + region::kLength, uint32_t(length));
  }
  std::pair<uint32_t, int32_t> RegionAt(uint32_t r) {
    return {rex::Load32(base(), r + region::kPointer), int32_t(rex::Load32(base(), r + region::kLength))};
  }

  // The driver operations through the handle's table, as the library's callers reach them.
  std::pair<uint32_t, int32_t> Take(uint32_t h, int32_t side, int32_t max) {
    const uint32_t out = NewRegion(0xDEAD, -7);
    Op(h, driver::kTake, {uint32_t(side), uint32_t(max), out});
    return RegionAt(out);
  }
  void GiveBack(uint32_t h, int32_t side, uint32_t pointer, int32_t length) {
    Op(h, driver::kGiveBack, {uint32_t(side), NewRegion(pointer, length)});
  }
  void Commit(uint32_t h, int32_t side, uint32_t pointer, int32_t length) {
    Op(h, driver::kCommit, {uint32_t(side), NewRegion(pointer, length)});
  }
  int32_t Query(uint32_t h, int32_t side) { return int32_t(Op(h, driver::kQuery, {uint32_t(side)})); }
  std::pair<uint32_t, int32_t> Peek(uint32_t h, int32_t side, int32_t wanted) {
    const uint32_t out = Alloc(4);
    const uint32_t result = Op(h, driver::kPeek, {uint32_t(side), uint32_t(wanted), out});
    return {result, int32_t(rex::Load32(base(), out))};
  }
  uint32_t Op(uint32_t h, uint32_t slot, std::initializer_list<uint64_t> args) {
    return uint32_t(rex::CallVirtual(ctx, base(), h, slot, args));
  }

 private:
  std::mutex sink_mutex_;
  std::vector<std::string> sink_;
  std::vector<std::pair<uint32_t, int32_t>> events_;
};

}  // namespace game::audio_a_core::testing
