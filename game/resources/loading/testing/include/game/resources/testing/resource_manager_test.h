#pragma once
// The resource manager's fixture: a temporary game data folder, the manager acquired, heaps that
// record what is still allocated, and the disc-error screen replaced by a counter.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "game/audio_a_core/addresses.h"
#include "game/resources/addresses.h"
#include "game/resources/resource_records.h"
#include "game/shell/addresses.h"
#include "game/services/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "game/resources/testing/loading_test.h"
#include "rex/guest_access.h"

namespace game::resources::testing {

class ResourceManagerTest : public LoadingTest {
 protected:
  void SetUp() override {
    LoadingTest::SetUp();
    // The options archive is not open: every file comes from the disc (UseOptionsArchive lays one).
    FakeAt(shell::addr::kOptionsArchiveLoadFile);
    // Audio library A is not linked: its set-up and file routines do nothing and answer 0 unless a
    // test scripts them.
    for (uint32_t routine : {ac::kSndAStartupOnce, ac::kSndAInit, ac::kSndAFinish, ac::kSndAGetFileSize,
                             ac::kSndAGetSectorCount, ac::kSndAGetHandleState, ac::kSndAStartRead,
                             ac::kSndACloseHandle}) {
      FakeAt(routine);
    }
    FakeAt(top_level::addr::kHeapAlloc).Does([this](PPCContext& c, uint8_t*) {
      if (refuse_allocations_ || (refuse_if_ && refuse_if_(int32_t(uint32_t(c.r3)), uint32_t(c.r4)))) {
        c.r3 = 0;
        return;
      }
      const uint32_t size = uint32_t(c.r4);
      const uint32_t block = Alloc(size == 0 ? 1 : size);
      live_[block] = {int32_t(uint32_t(c.r3)), size};
      c.r3 = block;
    });
    FakeAt(top_level::addr::kHeapFree).Does([this](PPCContext& c, uint8_t*) {
      const auto it = live_.find(uint32_t(c.r4));
      ASSERT_NE(it, live_.end()) << "freed a block that is not allocated";
      EXPECT_EQ(it->second.heap, int32_t(uint32_t(c.r3))) << "freed to another heap";
      live_.erase(it);
    });
    // The blocking header read of a directory-only archive sleeps while it waits; nothing needs time.
    FakeAt(guest::kSleepMs).Returns(0);
    disc_error_ = &FakeAt(services::addr::kStartDiscErrorUiThread).Returns(0);
    // One search root, the game data folder.
    const uint32_t root = Text("game:");
    FakeAt(services::addr::kFileSearchRoot).Does([root](PPCContext& c, uint8_t*) { c.r3 = uint32_t(c.r3) == 0 ? root : 0; });
    Call(addr::kResourceManagerAcquire);
    manager_ = rex::Load32(base(), addr::kResourceManagerPointer);
  }
  void TearDown() override {
    if (rex::Load32(base(), addr::kResourceManagerRefCount) != 0) Call(addr::kResourceManagerGuardRelease);
    LoadingTest::TearDown();
  }

  uint32_t NewHandle() {
    const uint32_t h = Alloc(resource_handle::kRecordSize);
    Call(addr::kResourceHandleInit, {h});
    return h;
  }
  uint32_t Start(uint32_t h, std::string_view name, int32_t heap = 6) {
    Call(addr::kResourceLoadStartSimple, {h, Text(name), uint32_t(heap)});
    return uint32_t(Result());
  }
  uint32_t StartMember(uint32_t h, std::string_view archive, std::string_view name, bool whole) {
    Call(addr::kResourceLoadStart, {h, Text(archive), Text(name), 6, whole ? 1u : 0u});
    return uint32_t(Result());
  }
  void Pump() { Call(addr::kResourceManagerPump); }
  void Wait(uint32_t h) { Call(addr::kResourceWait, {h}); }
  uint32_t Get(uint32_t record, uint32_t field) { return rex::Load32(base(), record + field); }
  int32_t State(uint32_t h) { return int32_t(Get(h, resource_handle::kState)); }
  std::string NameAt(uint32_t h, uint32_t field) {
    const uint32_t text = Get(h, field);
    return text == 0 ? std::string() : rex::LoadString(base(), text);
  }
  // The loaded bytes of a handle in state 5.
  std::string Loaded(uint32_t h) {
    Call(addr::kResourceGetData, {h});
    const uint32_t data = uint32_t(Result());
    Call(addr::kResourceGetSize, {h});
    const uint32_t size = uint32_t(Result());
    return data == 0 ? std::string() : GuestBytes(data, size);
  }
  bool Fatal() { return rex::Load8(base(), manager_ + resource_manager::kFatalError) != 0; }
  // A fatal manager stays fatal: a case that needs a sound one starts a new manager.
  void RenewManager() {
    Call(addr::kResourceManagerGuardRelease);
    Call(addr::kResourceManagerAcquire);
    manager_ = rex::Load32(base(), addr::kResourceManagerPointer);
  }
  uint32_t SlotsInUse() {
    uint32_t n = 0;
    for (uint32_t id = 1; id <= file_slot::kCount; ++id) n += rex::Load8(base(), Slot(id) + file_slot::kInUse);
    return n;
  }
  uint32_t QueueLength() {
    return (Get(manager_ + resource_manager::kQueue, 4) - Get(manager_ + resource_manager::kQueue, 0)) / 4;
  }
  // Blocks allocated from the game heaps and not freed, beyond the manager's own buffers.
  size_t LiveBlocks() const { return live_.size(); }
  // Waits for the read in flight on the handle's file slot to finish.
  void WaitForRead(uint32_t h) {
    const uint32_t id = Get(h, resource_handle::kFileSlot);
    ASSERT_NE(id, 0u);
    Call(guest::kWaitForObject, {rex::Load32(base(), Slot(id) + file_slot::kEvent), guest::kInfinite});
  }

  struct Block {
    int32_t heap;
    uint32_t size;
  };
  std::map<uint32_t, Block> live_;
  bool refuse_allocations_ = false;
  std::function<bool(int32_t heap, uint32_t size)> refuse_if_;  // refuses the allocations it names
  rex::testing::Fake* disc_error_ = nullptr;
  uint32_t manager_ = 0;
};

}  // namespace game::resources::testing
