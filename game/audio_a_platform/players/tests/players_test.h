/*
 * Sets up the guest state shared by the queue and player step tests, and records what the code
 * under test reports and asks of its source. The global lock is taken first and held until the end
 * of the test, with the ring and memory reader modules started under it and stopped in reverse
 * order. Source operations are faked only after a derived fixture calls FakeSource; rings are
 * real, so byte counts come from the actual ring code.
 */
#pragma once
// The fixture of the request queues' and player steps' tests: the global lock and the ring module
// started, the reports captured, and recording fakes for the stream source's operations.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/audio_a_core/addresses.h"
#include "game/audio_a_core/player_records.h"
#include "game/audio_a_core/stream_records.h"
#include "game/audio_a_platform/addresses.h"
#include "game/audio_a_platform/queue_records.h"
#include "rex/testing/guest_test.h"

namespace game::audio_a_platform::testing {

class PlayersTest : public rex::testing::GuestTest {
 protected:
  struct SourceCall {
    uint32_t function;
    uint64_t a, b, c, d, e;
  };

  void SetUp() override {
    GuestTest::SetUp();
    Run(ac::kSndAGlobalLockAcquire);
    Run(ac::kSndARingModuleStart);
    Run(ac::kSndAMemReaderModuleStart);
    // Reports are collected instead of printed, so a test can check that a misuse was reported and
    // how often.
    for (uint32_t f : {ac::kSndAReportError, ac::kSndAReportErrorF}) {
      FakeAt(f).Does([this](PPCContext& c, uint8_t* b) { reports_.push_back(rex::LoadString(b, uint32_t(c.r3), 256)); });
    }
    // Both strings are joined into one entry, so one report still counts as one in reports_.
    FakeAt(ac::kSndAReportError2).Does([this](PPCContext& c, uint8_t* b) {
      reports_.push_back(rex::LoadString(b, uint32_t(c.r3), 256) + " " + rex::LoadString(b, uint32_t(c.r4), 256));
    });
    // The queue pool lies at a fixed guest address. Zeroing it frees every slot, so the first
    // queue a test creates is slot 0.
    rex::FillGuest(base(), addr::kRequestQueues, 0, request_queue::kCount * request_queue::kBytes);
  }
  void TearDown() override {
    Run(ac::kSndAMemReaderModuleStop);
    Run(ac::kSndARingModuleStop);
    Run(ac::kSndAGlobalLockRelease);
    GuestTest::TearDown();
  }

  // Fakes every stream-source operation the queues and steps call; the state and position
  // queries answer source_state_ and source_position_.
  void FakeSource() {
    for (uint32_t f : {ac::kSndASourceStop, ac::kSndASourceClose, ac::kSndASourceStopWait, ac::kSndASourceSetFile,
                       ac::kSndASourceSetEndLocked, ac::kSndASourceSetFill, ac::kSndASourceSetPositionLocked,
                       ac::kSndASourceStart, ac::kSndASourceSetEndCallback}) {
      // The function address is captured by value, so each fake records its own address although
      // all share this code.
      FakeAt(f).Does([this, f](PPCContext& c, uint8_t*) { source_calls_.push_back({f, c.r3, c.r4, c.r5, c.r6, c.r7}); });
    }
    FakeAt(ac::kSndASourceGetStateLocked).Does([this](PPCContext& c, uint8_t*) { c.r3 = uint32_t(source_state_); });
    FakeAt(ac::kSndASourceGetPositionLocked).Does([this](PPCContext& c, uint8_t*) { c.r3 = uint32_t(source_position_); });
  }
  // Returns copies in call order, so a result doesn't change when later steps record more calls.
  std::vector<SourceCall> CallsTo(uint32_t function) const {
    std::vector<SourceCall> out;
    for (const SourceCall& c : source_calls_) {
      if (c.function == function) out.push_back(c);
    }
    return out;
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
  // A real ring over a fresh buffer, with `data` bytes committed to its data side.
  uint32_t NewRing(int32_t size, int32_t data = 0, int32_t overhang = 0) {
    const uint32_t buffer = Alloc(uint32_t(size + overhang));
    const uint32_t ring = Run(ac::kSndARingOpen, {buffer, uint32_t(size), uint32_t(overhang)});
    EXPECT_NE(ring, 0u);
    // Takes free space from side 0 and commits it to side 1, where it counts as data. The bytes
    // themselves are not written.
    if (data > 0) {
      const uint32_t rg = Alloc(8);
      rex::CallVirtual(ctx, base(), ring, audio_a_core::driver::kTake, {0, uint32_t(data), rg});
      rex::CallVirtual(ctx, base(), ring, audio_a_core::driver::kCommit, {1, rg});
    }
    return ring;
  }
  // Side 0 gives the free bytes and side 1 the bytes waiting to be read.
  int32_t Query(uint32_t handle, int32_t side) {
    return int32_t(uint32_t(rex::CallVirtual(ctx, base(), handle, audio_a_core::driver::kQuery, {uint32_t(side)})));
  }
  int32_t S32(uint32_t a) { return int32_t(rex::Load32(base(), a)); }
  uint8_t U8(uint32_t a) { return rex::Load8(base(), a); }

  std::vector<std::string> reports_;
  std::vector<SourceCall> source_calls_;
  // The default of 1 lets a new read start. Tests set 2 for a running source, 3 for a finished one
  // and 4 for a failed one; the fakes read the value at each query.
  int32_t source_state_ = 1, source_position_ = 0;
};

}  // namespace game::audio_a_platform::testing
