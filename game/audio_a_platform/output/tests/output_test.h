#pragma once
// The fixture of the output module's tests: the module started, the error sink's texts captured,
// real ring buffers as channel rings, and a recording engine whose operation tables lead to fakes
// (a source voice that keeps the descriptors queued on it until the test plays them).

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "game/audio_a_core/addresses.h"
#include "game/audio_a_core/stream_records.h"
#include "game/audio_a_platform/addresses.h"
#include "game/audio_a_platform/output_records.h"
#include "guest/audio_engine.h"
#include "guest/imports.h"
#include "rex/testing/guest_test.h"

namespace game::audio_a_platform::testing {

class OutputTest : public rex::testing::GuestTest {
 protected:
  // Fake operation tables: slot n of each object kind at its base + 4n.
  static constexpr uint32_t kEngineOps = 0x8FFE0000u;
  static constexpr uint32_t kDeviceOps = 0x8FFE0100u;
  static constexpr uint32_t kSourceOps = 0x8FFE0200u;
  static constexpr int32_t kRingBytes = 16384, kRingOverhang = 192;

  // One buffer descriptor queued on the recording source voice, with its samples as queued.
  struct Queued {
    uint32_t flags, bytes, data;
    std::vector<int16_t> samples;
  };
  struct EngineCall {
    uint32_t slot;
    std::vector<uint32_t> args;
    float f1;
  };

  void SetUp() override {
    GuestTest::SetUp();
    FakeAt(addr::kSndAPlatformErrorLog).Does([this](PPCContext& c, uint8_t* b) {
      std::lock_guard lock(mutex_);
      sink_.push_back(rex::LoadString(b, uint32_t(c.r4), 256));
    });
    FakeAt(guest::kSleepMs);
    Run(ac::kSndAGlobalLockAcquire);
    Run(ac::kSndARingModuleStart);
    ASSERT_EQ(Run(addr::kSndAOutputStartup), 0u);
  }
  void TearDown() override {
    Run(addr::kSndAOutputShutdown);
    Run(ac::kSndARingModuleStop);
    Run(ac::kSndAGlobalLockRelease);
    GuestTest::TearDown();
  }

  uint32_t Run(uint32_t address, std::initializer_list<uint64_t> args = {}) {
    Call(address, args);
    return uint32_t(Result());
  }
  int32_t RunS(uint32_t address, std::initializer_list<uint64_t> args = {}) { return int32_t(Run(address, args)); }
  uint32_t RunWithFloat(uint32_t address, float f1, std::initializer_list<uint64_t> args) {
    ctx.f1 = double(f1);
    return Run(address, args);
  }
  std::vector<std::string> TakeSink() {
    std::lock_guard lock(mutex_);
    return std::exchange(sink_, {});
  }

  // ---- the recording engine ----

  // Lays the engine, an output voice of `channels` channels and the source voice the engine hands
  // out, and makes them the module's.
  void UseRecordingEngine(uint32_t channels = 6) {
    device_channels_ = channels;
    engine_ = Object(kEngineOps, guest::audio_engine::kEngineSlots);
    device_ = Object(kDeviceOps, guest::audio_engine::kOutputVoiceSlots);
    source_ = Object(kSourceOps, guest::audio_engine::kInputVoiceSlots);
    for (uint32_t slot = 0; slot < guest::audio_engine::kInputVoiceSlots; ++slot) {
      FakeAt(kSourceOps + 4 * slot).Does([this, slot](PPCContext& c, uint8_t* b) { SourceOp(slot, c, b); });
    }
    for (uint32_t slot : {guest::audio_engine::kEngineCreateSourceVoice, guest::audio_engine::kEngineCommitChanges}) {
      FakeAt(kEngineOps + 4 * slot).Does([this, slot](PPCContext& c, uint8_t* b) {
        Record(slot, c, 7);
        if (slot == guest::audio_engine::kEngineCreateSourceVoice) {
          // The send list as the call sees it: count, then the descriptor's flags and destination.
          const uint32_t list = uint32_t(c.r9), send = rex::Load32(b, list + 4);
          send_list_ = {rex::Load32(b, list), rex::Load32(b, send), rex::Load32(b, send + 4)};
          if (int32_t(create_status_) >= 0) rex::Store32(b, uint32_t(c.r4), source_);
          c.r3 = create_status_;
        } else {
          c.r3 = 0;
        }
      });
    }
    FakeAt(kDeviceOps + 4 * guest::audio_engine::kVoiceGetDetails).Does([this](PPCContext& c, uint8_t* b) {
      rex::Store32(b, uint32_t(c.r4), 0);
      rex::Store32(b, uint32_t(c.r4) + 4, device_channels_);
      rex::Store32(b, uint32_t(c.r4) + 8, 48000);
      c.r3 = 0;
    });
    Run(addr::kSndAOutputSetEngine, {engine_});
    ASSERT_EQ(Run(addr::kSndAOutputSetDevice, {device_}), 0u);
  }
  uint32_t Object(uint32_t ops, uint32_t slots) {
    const uint32_t table = Alloc(4 * slots), object = Alloc(8);
    for (uint32_t i = 0; i < slots; ++i) rex::Store32(base(), table + 4 * i, ops + 4 * i);
    rex::Store32(base(), object, table);
    return object;
  }
  void Record(uint32_t slot, const PPCContext& c, uint32_t count) {
    const uint64_t regs[] = {c.r4, c.r5, c.r6, c.r7, c.r8, c.r9, c.r10};
    EngineCall call{slot, {}, float(c.f1)};
    for (uint32_t i = 0; i < count; ++i) call.args.push_back(uint32_t(regs[i]));
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  void SourceOp(uint32_t slot, PPCContext& c, uint8_t* b) {
    Record(slot, c, 5);
    c.r3 = 0;
    std::lock_guard lock(mutex_);
    if (slot == guest::audio_engine::kVoiceSubmitBuffer) {
      if (int32_t(submit_status_) < 0) {
        c.r3 = submit_status_;
        return;
      }
      const uint32_t record = uint32_t(c.r4);
      Queued q{rex::Load32(b, record), rex::Load32(b, record + 4), rex::Load32(b, record + 8), {}};
      for (uint32_t i = 0; i < q.bytes / 2; ++i) q.samples.push_back(int16_t(rex::Load16(b, q.data + 2 * i)));
      queue_.push_back(q);
      submitted_.push_back(std::move(q));
    } else if (slot == guest::audio_engine::kVoiceFlushBuffers) {
      queue_.clear();
    } else if (slot == guest::audio_engine::kVoiceGetState) {
      const uint32_t out = uint32_t(c.r4);
      rex::Store32(b, out, 0);
      rex::Store32(b, out + 4, uint32_t(queue_.size()) + extra_queued_);
      rex::Store64(b, out + 8, played_);
    }
  }
  // The source voice plays its `n` oldest buffers.
  void PlayBuffers(size_t n) {
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < n && !queue_.empty(); ++i) {
      played_ += queue_.front().bytes / 4;
      queue_.pop_front();
    }
  }
  size_t QueuedNow() {
    std::lock_guard lock(mutex_);
    return queue_.size();
  }
  std::vector<EngineCall> CallsOf(uint32_t slot) {
    std::lock_guard lock(mutex_);
    std::vector<EngineCall> out;
    for (const EngineCall& c : calls_) {
      if (c.slot == slot) out.push_back(c);
    }
    return out;
  }
  void ClearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
    submitted_.clear();
  }
  std::vector<Queued> Submitted() {
    std::lock_guard lock(mutex_);
    return submitted_;
  }

  // ---- voices and rings ----

  uint32_t NewVoice() {
    const uint32_t out = Alloc(4);
    EXPECT_EQ(Run(addr::kSndAVoiceCreate, {out}), 0u);
    return rex::Load32(base(), out);
  }
  // A ring buffer of a channel ring's size, over memory of its own.
  uint32_t NewRing() {
    const uint32_t ring = Run(ac::kSndARingOpen, {Alloc(kRingBytes + kRingOverhang), uint32_t(kRingBytes),
                                                    uint32_t(kRingOverhang)});
    EXPECT_NE(ring, 0u);
    return ring;
  }
  // Gives the voice its channel rings, with the ring size a player output gives.
  void SetSource(uint32_t voice, std::vector<uint32_t> rings) {
    const uint32_t array = Alloc(8);
    for (size_t i = 0; i < rings.size(); ++i) rex::Store32(base(), array + 4 * uint32_t(i), rings[i]);
    ASSERT_EQ(Run(addr::kSndAVoiceSetSource, {voice, array, rings.size(), uint32_t(kPlayerVoiceRingSize)}), 0u);
  }
  // Writes samples into a ring as its producer does: take free space, fill it, commit it as data.
  void Produce(uint32_t ring, const std::vector<int16_t>& samples) {
    const uint32_t region = Alloc(audio_a_core::region::kBytes);
    size_t done = 0;
    while (done < samples.size()) {
      rex::CallVirtual(ctx, base(), ring, audio_a_core::driver::kTake, {0, uint32_t(2 * (samples.size() - done)), region});
      const uint32_t at = rex::Load32(base(), region);
      const int32_t length = int32_t(rex::Load32(base(), region + 4));
      ASSERT_GT(length, 0) << "the ring is full";
      for (int32_t i = 0; i < length / 2; ++i) rex::Store16(base(), at + 2 * uint32_t(i), uint16_t(samples[done + size_t(i)]));
      rex::CallVirtual(ctx, base(), ring, audio_a_core::driver::kCommit, {1, region});
      done += size_t(length / 2);
    }
  }
  // Takes `bytes` of data out of a ring as a consumer would (moves its read position).
  void Consume(uint32_t ring, int32_t bytes) {
    const uint32_t region = Alloc(audio_a_core::region::kBytes);
    while (bytes > 0) {
      rex::CallVirtual(ctx, base(), ring, audio_a_core::driver::kTake, {1, uint32_t(bytes), region});
      bytes -= int32_t(rex::Load32(base(), region + 4));
      rex::CallVirtual(ctx, base(), ring, audio_a_core::driver::kCommit, {0, region});
    }
  }
  int32_t DataIn(uint32_t ring) {
    return int32_t(rex::CallVirtual(ctx, base(), ring, audio_a_core::driver::kQuery, {1}));
  }
  static std::vector<int16_t> Ramp(int16_t first, size_t n, int16_t step = 1) {
    std::vector<int16_t> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = int16_t(first + int16_t(i) * step);
    return out;
  }

  int32_t VoiceS32(uint32_t voice, uint32_t field) { return int32_t(rex::Load32(base(), voice + field)); }
  int64_t VoiceS64(uint32_t voice, uint32_t field) { return int64_t(rex::Load64(base(), voice + field)); }
  float VoiceF32(uint32_t voice, uint32_t field) { return rex::LoadF32(base(), voice + field); }

  uint32_t engine_ = 0, device_ = 0, source_ = 0;
  uint32_t device_channels_ = 6;
  uint32_t create_status_ = 0, submit_status_ = 0;
  uint32_t extra_queued_ = 0;  // buffers the state reports beyond those the test holds
  uint64_t played_ = 0;
  std::vector<uint32_t> send_list_;

 private:
  std::mutex mutex_;
  std::vector<std::string> sink_;
  std::vector<EngineCall> calls_;
  std::deque<Queued> queue_;
  std::vector<Queued> submitted_;
};

}  // namespace game::audio_a_platform::testing
