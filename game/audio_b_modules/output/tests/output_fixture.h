/*
 * Replaces the guest functions around the output path with host lambdas, so a test drives the real
 * system object while its sources, locks and port table stay under the test's control. SetUp
 * installs the fakes, and a derived SetUp calls it before adding its own. Creation draws blocks
 * for the faked parts through the guest allocation routine, and the matching release fakes return
 * them with the same sizes, which the leak checks rely on. During a render the tone fake advances
 * played_ and the reverb fake reverb_steps_, which tests compare with the frames requested.
 */
#pragma once
// The output path's test fixture: the kit's allocator and base-service fakes, recursive locks, a
// worker and a port table of fakes, the mix bus's source list, a 1 kHz tone as the system's sources
// and a reverb step that passes its input to its four outputs.
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <vector>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_engine/addresses.h"
#include "game/sound_b_processing/testing/sndb_kit.h"

namespace game::audio_b_modules::output {

// Offsets 0x00 to 0x08 are taken here; a derived test's own fakes need others, as kCallback at
// +0x40 does.
constexpr uint32_t kFakes = 0x8FFD6000;
constexpr uint32_t kPortTableDelete = kFakes + 0x00;
constexpr uint32_t kToneRender = kFakes + 0x04;
constexpr uint32_t kToneRelease = kFakes + 0x08;
constexpr uint32_t kToneSize = 32;
constexpr float kRate = 48000.0f;

// The argument is an absolute sample index, not a block offset. One period is 48 samples, so
// Tone(12) is sin(pi/2) = 1.
inline float Tone(uint64_t n) { return float(std::sin(2.0 * std::numbers::pi * 1000.0 * double(n) / 48000.0)); }

class OutputTest : public sound_b_processing::testing::SndBTest {
 protected:
  void SetUp() override {
    SndBTest::SetUp();
    UseBaseServices();
    LayDouble(bp::kDesignZero, 0.0);
    LayDouble(bp::kDesignOne, 1.0);
    LayDouble(bp::kDesignMinusOne, -1.0);
    LayDouble(bp::kDesignBilinear, 2.0);
    LayDouble(bp::kDesignPrewarp, std::numbers::pi);
    LayDouble(bp::kDesignToAngular, 2.0 * std::numbers::pi);
    LayDouble(bp::kDesignDiscFactor, 4.0);
    LayDouble(bp::kDesignHalf, 0.5);
    LayDouble(bp::kDesignNegHalf, -0.5);
    LaySingle(bm::kFrequencyLimit, 0.45f);
    LaySingle(bp::kDownmixFilterRate, kRate);
    LaySingle(bp::kDownmixFilterEdge, 120.0f);
    FakeAt(ba::kSndBAllocSlot1).Does([](PPCContext& c, uint8_t* b) {
      rex::CallVirtual(c, b, uint32_t(c.r3), ba::kAllocatorSlotAllocate2, {c.r4, c.r5, c.r6});
    });
    // A null block in r4 never reaches the allocator's release slot.
    FakeAt(ba::kSndBAllocatorFree).Does([](PPCContext& c, uint8_t* b) {
      if (uint32_t(c.r4) != 0) rex::CallVirtual(c, b, uint32_t(c.r3), ba::kAllocatorSlotRelease, {c.r4});
    });
    // Recursive locks: the work area is the lock.
    FakeAt(ba::kSndBLockCreate2).Does([this](PPCContext& c, uint8_t*) {
      // Refused creations count too, so comparing made with destroyed locks only makes sense while
      // fail_locks_ is false. On success r3 is left alone and the work area comes back as the
      // lock.
      ++locks_made_;
      if (fail_locks_) c.r3 = 0;
    });
    FakeAt(ba::kSndBLockDestroy).Does([this](PPCContext&, uint8_t*) { ++locks_destroyed_; });
    FakeAt(ba::kSndBLockEnter).Does([this](PPCContext& c, uint8_t*) { Mutex(uint32_t(c.r3)).lock(); });
    FakeAt(ba::kSndBLockLeave).Does([this](PPCContext& c, uint8_t*) { Mutex(uint32_t(c.r3)).unlock(); });
    // The worker and the port table: records of their own sizes, so the walk sees their allocations.
    FakeAt(bp::kSndBProcessDriverCreate).Does([](PPCContext& c, uint8_t* b) {
      // A failed allocation leaves 0 in r3, which the creator sees as its result. The 16 here must
      // match the size in the destroy fake below.
      c.r3 = rex::CallGuest(c, b, ba::kSndBNewMode1, {16, c.r3, 0, 4});
    });
    FakeAt(bp::kSndBProcessDriverDestroy).Does([](PPCContext& c, uint8_t* b) { rex::CallGuest(c, b, ba::kSndBDelete, {c.r3, 16}); });
    port_table_class_ = NewClass({{0, kPortTableDelete}});
    FakeAt(bp::kSndBVoiceManagerCreate).Does([this](PPCContext& c, uint8_t* b) {
      ports_seen_.assign(uint32_t(c.r6), 0);
      for (uint32_t i = 0; i < uint32_t(c.r6); ++i) ports_seen_[i] = rex::Load32(b, uint32_t(c.r5) + 4 * i);
      const uint32_t t = uint32_t(rex::CallGuest(c, b, ba::kSndBNewMode1, {28, c.r3, 0, 4}));
      if (t != 0) rex::Store32(b, t, port_table_class_);
      c.r3 = t;
    });
    FakeAt(bp::kSndBVoiceManagerReleasePools).Does([](PPCContext&, uint8_t*) {});
    FakeAt(kPortTableDelete).Does([](PPCContext& c, uint8_t* b) {
      // Only bit 0 of the flags frees the block: flags of 2 leave it allocated, 3 release it.
      if (c.r4 & 1) rex::CallGuest(c, b, ba::kSndBDelete, {c.r3, 28});
    });
    // The member is read when the fake is called, so allocating it on the next line is early
    // enough.
    FakeAt(bp::kSndBLookupTable72).Does([this](PPCContext& c, uint8_t*) { c.r3 = port_lock_; });
    port_lock_ = Alloc(16);
    // The mix bus's source list.
    FakeAt(be::kSndBSourceListCreate).Does([](PPCContext& c, uint8_t* b) {
      c.r3 = rex::CallGuest(c, b, ba::kSndBNewMode1, {16, c.r3, 0, 4});
    });
    FakeAt(be::kSndBSourceListMix).Does([](PPCContext&, uint8_t*) {});
    FakeAt(be::kSndBSourceListRelease).Does([](PPCContext& c, uint8_t* b) { rex::CallGuest(c, b, ba::kSndBDelete, {c.r3, 16}); });
    // The sources: a node that plays the tone into the bus's first send channel.
    tone_class_ = NewClass({{0, kToneRender}, {2, kToneRelease}});
    FakeAt(bp::kSndBEngineCreateSources).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t e = uint32_t(c.r3);
      const uint32_t n = uint32_t(rex::CallGuest(c, b, ba::kSndBNewMode1, {kToneSize, rex::Load32(b, e + 4), 0, 4}));
      if (n != 0) {
        rex::FillGuest(b, n, 0, kToneSize);
        rex::Store32(b, n, tone_class_);
        // The allocator is kept in the node's own word at 0x18.
        rex::Store32(b, n + 0x18, rex::Load32(b, e + 4));
      }
      c.r3 = n;
    });
    FakeAt(kToneRender).Does([this](PPCContext& c, uint8_t* b) {
      const uint32_t set = uint32_t(c.r4);
      // The set begins with 4-byte channel pointers, so channel 8 is read at byte 32.
      const uint32_t ch = rex::Load32(b, set + 4 * 8);
      const uint32_t n = rex::Load32(b, set + sound_b_processing::channel_set::kSampleCount);
      // Starting from played_ keeps the phase across blocks: after a first pull of 128 samples the
      // next begins at Tone(128).
      for (uint32_t i = 0; i < n; ++i) rex::StoreF32(b, ch + 4 * i, Tone(played_ + i));
      played_ += n;
      rex::Store8(b, set + sound_b_processing::channel_set::kPresence + 8, 1);
      // The count is the highest index plus one: 9 covers channels 0 to 8.
      rex::Store32(b, set + sound_b_processing::channel_set::kChannelCount, 9);
    });
    FakeAt(kToneRelease).Does([](PPCContext& c, uint8_t* b) { rex::CallGuest(c, b, ba::kSndBDelete, {c.r3, kToneSize}); });
    // A reverb step that passes its four inputs to each of its four outputs.
    FakeAt(bp::kSndBReverbBlock).Does([this](PPCContext& c, uint8_t* b) {
      // Each call handles four samples, so a block of 128 takes 32 steps.
      ++reverb_steps_;
      for (uint32_t o = 0; o < 4; ++o) {
        const uint32_t out = uint32_t(std::array<uint64_t, 4>{c.r5, c.r6, c.r7, c.r8}[o]);
        for (uint32_t i = 0; i < 4; ++i) rex::Store32(b, out + 4 * i, c.v1.u32[i]);
      }
    });
  }

  // Calls slot `slot` of the object's class table with the object in r3.
  template <typename... A>
  void CallVirtual(uint32_t object, uint32_t slot, A... args) {
    // The object's first word is its class table, with 4-byte entries: slot 3 is read at byte 12.
    Call(rex::Load32(base(), rex::Load32(base(), object) + 4 * slot), {uint64_t(object), uint64_t(args)...});
  }

  std::recursive_mutex& Mutex(uint32_t lock) {
    // The guard covers only the map lookup and ends on return, before the caller locks the result.
    // A thread waiting for one guest lock therefore doesn't stop others from finding theirs.
    std::lock_guard g(mutexes_guard_);
    auto& m = mutexes_[lock];
    if (!m) m = std::make_unique<std::recursive_mutex>();
    return *m;
  }

  uint32_t port_table_class_ = 0, tone_class_ = 0, port_lock_ = 0;
  uint64_t played_ = 0;
  uint32_t reverb_steps_ = 0;
  uint32_t locks_made_ = 0, locks_destroyed_ = 0;
  bool fail_locks_ = false;
  std::vector<uint32_t> ports_seen_;
  std::mutex mutexes_guard_;
  std::map<uint32_t, std::unique_ptr<std::recursive_mutex>> mutexes_;
};

}  // namespace game::audio_b_modules::output
