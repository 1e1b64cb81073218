#pragma once
// The fixture of the reader tests: the stream drivers' pools and the description pool started, a
// stub block decoder and a stub WAVE decode step (16-bit little-endian and 8-bit unsigned samples,
// converted the way the sound-file readers convert them), an input ring, two channel rings laid one
// after the other, and the reports captured.

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "game/audio_a_core/addresses.h"
#include "game/audio_a_core/sound_records.h"
#include "game/audio_a_core/stream_records.h"
#include "game/audio_a_platform/addresses.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace game::audio_a_core::testing {

class ReaderTest : public rex::testing::GuestTest {
 protected:
  static constexpr int32_t kChannelRingBytes = 16384, kChannelOverhang = 192;
  static constexpr uint32_t kRequests = 0x7DA2F000;  // where the stub hands out its decoder records

  void SetUp() override {
    GuestTest::SetUp();
    FakeAt(ap::kSndAPlatformErrorLog).Does([this](PPCContext& c, uint8_t* b) {
      std::lock_guard lock(mutex_);
      sink_.push_back(rex::LoadString(b, uint32_t(c.r4), 1024));
    });
    StubDecoder();
    Run(addr::kSndAGlobalLockAcquire);
    Run(addr::kSndAMemReaderModuleStart);
    Run(addr::kSndARingModuleStart);
    Run(addr::kSndAInfoPoolStart);
    rex::FillGuest(base(), addr::kStreamReaders, 0, stream_reader::kCount * stream_reader::kBytes);
  }
  void TearDown() override {
    Run(addr::kSndARingModuleStop);
    Run(addr::kSndAMemReaderModuleStop);
    Run(addr::kSndAGlobalLockRelease);
    GuestTest::TearDown();
  }

  uint32_t Run(uint32_t address, std::initializer_list<uint64_t> args = {}) {
    Call(address, args);
    return uint32_t(Result());
  }
  int32_t RunS(uint32_t address, std::initializer_list<uint64_t> args = {}) { return int32_t(Run(address, args)); }
  std::vector<std::string> TakeSink() {
    std::lock_guard lock(mutex_);
    return std::exchange(sink_, {});
  }

  // The stub block decoder: a request is a word of state, a word of blocks decoded.
  void StubDecoder() {
    FakeAt(ap::kSndABlockPoolClear).Does([this](PPCContext&, uint8_t* b) {
      rex::FillGuest(b, kRequests, 0, 32 * 8);
      requests_ = 0;
    });
    FakeAt(ap::kSndABlockRequestAlloc).Does([this](PPCContext& c, uint8_t*) {
      c.r3 = requests_ < request_limit_ ? kRequests + 8 * requests_++ : 0;
    });
    FakeAt(ap::kSndABlockGetState).Does([](PPCContext& c, uint8_t* b) { c.r3 = rex::Load32(b, uint32_t(c.r3)); });
    FakeAt(ap::kSndABlockReset).Does([](PPCContext& c, uint8_t* b) {
      if (c.r3 != 0) rex::Store32(b, uint32_t(c.r3), 0);
    });
    FakeAt(ap::kSndABlockAcknowledge).Does([](PPCContext& c, uint8_t* b) {
      if (rex::Load32(b, uint32_t(c.r3)) == 3) rex::Store32(b, uint32_t(c.r3), 0);
    });
    for (uint32_t a : {ap::kSndABlockRequestFree, ap::kSndABlockSetCutoff, ap::kSndABlockLoadHistory,
                       ap::kSndABlockSetScramble}) {
      FakeAt(a);
    }
    // The WAVE decode step: frames of the input into each channel's ring at the provider's offset.
    FakeAt(ap::kSndAChunkedDecode).Does([this](PPCContext& c, uint8_t* b) { WaveStep(c, b, uint32_t(c.r3)); });
  }
  void WaveStep(PPCContext& c, uint8_t* b, uint32_t info) {
    using rex::Load32;
    if (Load32(b, info + sound_info::kDecodeState) == 1) {
      rex::CallGuest(c, b, Load32(b, info + sound_info::kProvider),
                     {Load32(b, info + sound_info::kProviderUser), info + sound_info::kJobWriteOffset, info + sound_info::kJobContiguous,
                      info + sound_info::kJobRemaining});
      const int32_t at = int32_t(Load32(b, info + sound_info::kJobWriteOffset));
      int32_t n = int32_t(Load32(b, info + sound_info::kJobRingSamples)) - at;
      n = std::min({n, int32_t(Load32(b, info + sound_info::kJobContiguous)), int32_t(Load32(b, info + sound_info::kJobInputUnits))});
      n = std::max(n, 0);
      const uint32_t channels = rex::Load8(b, info + sound_info::kChannels);
      const bool eight = rex::Load16(b, info + sound_info::kSampleEncoding) == uint16_t(sound_info::kLinear8);
      const uint32_t in = Load32(b, info + sound_info::kJobInput), out = Load32(b, info + sound_info::kJobOutputBase);
      const uint32_t span = Load32(b, info + sound_info::kJobRingSpanSamples);
      for (int32_t i = 0; i < n; ++i) {
        for (uint32_t ch = 0; ch < channels; ++ch) {
          uint16_t v;
          if (eight) {
            v = uint16_t((rex::Load8(b, in + i * channels + ch) ^ 0x80) << 8);
          } else {
            const uint32_t p = in + 2 * (i * channels + ch);
            v = uint16_t(rex::Load8(b, p) | rex::Load8(b, p + 1) << 8);
          }
          rex::Store16(b, out + 2 * (ch * span + uint32_t(at + i)), v);
        }
      }
      rex::Store32(b, info + sound_info::kBlockSamples, uint32_t(n));
      rex::Store32(b, info + sound_info::kBlockInputBytes, uint32_t(n) * channels * (eight ? 1 : 2));
      rex::Store32(b, info + sound_info::kDecodeState, 2);
    }
    if (Load32(b, info + sound_info::kDecodeState) == 2) {
      rex::CallGuest(c, b, Load32(b, info + sound_info::kConsumer),
                     {Load32(b, info + sound_info::kConsumerUser), Load32(b, info + sound_info::kBlockInputBytes),
                      Load32(b, info + sound_info::kBlockSamples)});
      rex::Store32(b, info + sound_info::kDecodeState, 3);
    }
  }

  // A ring over a fresh buffer.
  uint32_t Ring(int32_t size, int32_t overhang, uint32_t buffer = 0) {
    if (buffer == 0) buffer = Alloc(uint32_t(size + overhang));
    return Run(addr::kSndARingOpen, {buffer, uint32_t(size), uint32_t(overhang)});
  }
  // Writes bytes into a ring's free side and commits them as data; returns the bytes written.
  int32_t Write(uint32_t ring, const std::vector<uint8_t>& bytes, size_t from = 0) {
    int32_t written = 0;
    while (from + size_t(written) < bytes.size()) {
      const uint32_t r = Alloc(region::kBytes);
      rex::CallVirtual(ctx, base(), ring, driver::kTake, {0, uint32_t(bytes.size() - from - written), r});
      const uint32_t p = rex::Load32(base(), r);
      const int32_t n = int32_t(rex::Load32(base(), r + 4));
      if (n <= 0) break;
      rex::CopyToGuest(base(), p, bytes.data() + from + written, size_t(n));
      rex::CallVirtual(ctx, base(), ring, driver::kCommit, {1, r});
      written += n;
    }
    return written;
  }
  int32_t Query(uint32_t ring, int32_t side) {
    return int32_t(uint32_t(rex::CallVirtual(ctx, base(), ring, driver::kQuery, {uint32_t(side)})));
  }
  // Takes every sample of a channel ring's data side.
  std::vector<int16_t> Drain(uint32_t ring) {
    std::vector<int16_t> out;
    for (;;) {
      const uint32_t r = Alloc(region::kBytes);
      rex::CallVirtual(ctx, base(), ring, driver::kTake, {1, 0x7FFFFFFF, r});
      const uint32_t p = rex::Load32(base(), r);
      const int32_t n = int32_t(rex::Load32(base(), r + 4));
      if (n <= 0) return out;
      for (int32_t i = 0; i < n / 2; ++i) out.push_back(int16_t(rex::Load16(base(), p + 2 * uint32_t(i))));
      rex::CallVirtual(ctx, base(), ring, driver::kCommit, {0, r});
    }
  }

  // Two channel rings laid as a player lays them (ring 1 after ring 0 and its overhang), and a
  // reader over the input.
  uint32_t Reader(uint32_t input, uint32_t channels = 2) {
    const uint32_t area = Alloc(2 * (kChannelRingBytes + kChannelOverhang));
    rings_[0] = Ring(kChannelRingBytes, kChannelOverhang, area);
    rings_[1] = Ring(kChannelRingBytes, kChannelOverhang, area + kChannelRingBytes + kChannelOverhang);
    const uint32_t list = Alloc(8);
    LayWords(list, {rings_[0], rings_[1]});
    return Run(addr::kSndAReaderCreate, {input, channels, list});
  }
  void Start(uint32_t reader) { rex::Store8(base(), reader + stream_reader::kState, uint8_t(stream_reader::kHeader)); }
  int8_t State(uint32_t reader) { return int8_t(rex::Load8(base(), reader + stream_reader::kState)); }
  uint32_t Info(uint32_t reader) { return rex::Load32(base(), reader + stream_reader::kInfo); }
  uint32_t W(uint32_t a) { return rex::Load32(base(), a); }
  uint32_t rings_[2] = {};
  uint32_t request_limit_ = 32;

 private:
  std::mutex mutex_;
  std::vector<std::string> sink_;
  uint32_t requests_ = 0;
};

}  // namespace game::audio_a_core::testing
