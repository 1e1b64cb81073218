#pragma once
// The fixture of the readers' tests: the library's data laid, guest bytes and descriptions laid on
// demand, calls with arguments past r10, and a description set up for one conversion.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/audio_a_core/sound_records.h"
#include "game/audio_a_platform/addresses.h"
#include "game/audio_a_platform/block_request.h"
#include "game/sound_b_processing/addresses.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/testing/guest_test.h"

namespace game::audio_a_platform::testing {

class ReadersTest : public rex::testing::GuestTest {
 protected:
  uint32_t Run(uint32_t address, std::initializer_list<uint64_t> args = {}) {
    Call(address, args);
    return uint32_t(Result());
  }
  int32_t RunS(uint32_t address, std::initializer_list<uint64_t> args = {}) { return int32_t(Run(address, args)); }
  int32_t RunStack(uint32_t address, std::initializer_list<uint64_t> args) {
    return int32_t(uint32_t(rex::CallGuestWithStack(ctx, base(), address, args)));
  }
  uint32_t Bytes(const std::vector<uint8_t>& bytes) {
    const uint32_t a = Alloc(uint32_t(bytes.size() + 16));
    if (!bytes.empty()) rex::CopyToGuest(base(), a, bytes.data(), bytes.size());
    return a;
  }
  std::vector<uint8_t> Read(uint32_t a, size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = rex::Load8(base(), a + uint32_t(i));
    return v;
  }
  std::vector<int16_t> Samples(uint32_t a, size_t n) {
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = int16_t(rex::Load16(base(), a + 2 * uint32_t(i)));
    return v;
  }
  uint32_t Info() {
    const uint32_t info = Alloc(audio_a_core::sound_info::kBytes);
    rex::FillGuest(base(), info, 0, audio_a_core::sound_info::kBytes);
    return info;
  }
  uint32_t W(uint32_t a) { return rex::Load32(base(), a); }
  int32_t S(uint32_t a) { return int32_t(W(a)); }
  uint16_t H(uint32_t a) { return rex::Load16(base(), a); }
  int16_t SH(uint32_t a) { return int16_t(H(a)); }
  uint8_t B(uint32_t a) { return rex::Load8(base(), a); }

  // A description opened for conversion: output planes of `capacity` samples, `stride` apart, input
  // of `frames` frames at `input`; the space query answers position `pos` and room `room`, and the
  // notify callback records (bytes, frames).
  struct Conversion {
    uint32_t info = 0, out = 0;
    std::vector<std::pair<int32_t, int32_t>> notified;
    int queries = 0;
  };
  void SetUpConversion(Conversion& c, uint32_t input, int32_t frames, int32_t capacity, int32_t stride, int32_t pos,
                       int32_t room) {
    c.info = c.info != 0 ? c.info : Info();
    c.out = Alloc(uint32_t(4 * (stride + capacity) + 16));
    rex::Store32(base(), c.info + audio_a_core::sound_info::kJobOutputBase, c.out);
    rex::Store32(base(), c.info + audio_a_core::sound_info::kJobRingSamples, uint32_t(capacity));
    rex::Store32(base(), c.info + audio_a_core::sound_info::kJobRingSpanSamples, uint32_t(stride));
    rex::Store32(base(), c.info + audio_a_core::sound_info::kJobInput, input);
    rex::Store32(base(), c.info + audio_a_core::sound_info::kJobInputUnits, uint32_t(frames));
    rex::Store32(base(), c.info + audio_a_core::sound_info::kDecodeState, uint32_t(audio_a_core::sound_info::kInputReady));
    rex::Store32(base(), c.info + audio_a_core::sound_info::kProvider, kQuery);
    rex::Store32(base(), c.info + audio_a_core::sound_info::kConsumer, kNotify);
    FakeAt(kQuery).Does([&c, pos, room](PPCContext& x, uint8_t* b) {
      ++c.queries;
      rex::Store32(b, uint32_t(x.r4), uint32_t(pos));
      rex::Store32(b, uint32_t(x.r5), uint32_t(room));
      rex::Store32(b, uint32_t(x.r6), 0);
    });
    FakeAt(kNotify).Does([&c](PPCContext& x, uint8_t*) { c.notified.emplace_back(int32_t(x.r4), int32_t(x.r5)); });
  }
  // Guest addresses the callbacks stand at (outside every window of the program).
  static constexpr uint32_t kQuery = 0x8FFE0000, kNotify = 0x8FFE0004;
};

// Hex text to bytes ("-" is empty).
inline std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> v;
  if (hex == "-") return v;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) v.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return v;
}

}  // namespace game::audio_a_platform::testing
