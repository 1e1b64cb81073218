#pragma once
// What the voice decoders' tests share: real stream buffers for a decoder's input and outputs, a pump
// that feeds the input in pieces, runs Process and drains every output, and the stream-length reports.

#include <cstring>
#include <vector>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/decoder_layouts.h"
#include "game/audio_b_base/layouts.h"
#include "engine_test.h"

namespace game::sound_b_engine {

// A plain wave header for 16-bit PCM, then `data` bytes announced as `data_size`.
inline std::vector<uint8_t> Wave(uint32_t channels, uint32_t rate, const std::vector<uint8_t>& data, int64_t data_size = -1,
                          uint32_t format = 1, uint32_t bits = 16, uint32_t align = 0) {
  if (align == 0) align = channels * bits / 8;
  std::vector<uint8_t> w;
  auto put = [&](uint32_t v, int n) { for (int i = 0; i < n; ++i) w.push_back(uint8_t(v >> (8 * i))); };
  auto tag = [&](const char* t) { for (int i = 0; i < 4; ++i) w.push_back(uint8_t(t[i])); };
  tag("RIFF"); put(uint32_t(36 + data.size()), 4); tag("WAVE");
  tag("fmt "); put(16, 4); put(format, 2); put(channels, 2); put(rate, 4); put(rate * align, 4); put(align, 2); put(bits, 2);
  tag("data"); put(uint32_t(data_size < 0 ? data.size() : uint64_t(data_size)), 4);
  w.insert(w.end(), data.begin(), data.end());
  return w;
}
inline std::vector<uint8_t> Samples(std::initializer_list<int16_t> s) {
  std::vector<uint8_t> b;
  for (int16_t v : s) { b.push_back(uint8_t(v)); b.push_back(uint8_t(uint16_t(v) >> 8)); }
  return b;
}

class VoiceDecoderTest : public SoundBEngineTest {
 protected:
  static constexpr uint32_t kLengthHook = kTestWindow + 0x10;
  static constexpr uint32_t kInputBytes = 4096, kOutputBytes = 2048;

  void SetUp() override {
    SoundBEngineTest::SetUp();
    FakeAt(kLengthHook).Does([this](PPCContext& c, uint8_t*) {
      EXPECT_EQ(uint32_t(c.r3), 0xC0FFEEu);
      lengths_.push_back(uint32_t(c.r4));
    });
  }

  uint64_t CallR(uint32_t address, std::initializer_list<uint64_t> args) {
    Call(address, args);
    return Result();
  }
  uint32_t Word(uint32_t at) { return rex::Load32(base(), at); }
  uint32_t NewRing(uint32_t size) {
    const uint32_t ring = uint32_t(CallR(ba::kSndBRingNew, {allocator(), size, 1024, 4}));
    EXPECT_NE(ring, 0u);
    return ring;
  }
  // Gives the decoder a fresh input stream and `outputs` output streams, and the length hook.
  void Attach(uint32_t decoder, uint32_t outputs) {
    input_ = NewRing(kInputBytes);
    outputs_.clear();
    rex::Store32(base(), decoder + audio_b_base::decoder_base::kInput, input_);
    for (uint32_t k = 0; k < 8; ++k) {
      const uint32_t out = k < outputs ? NewRing(kOutputBytes) : 0;
      if (out != 0) outputs_.push_back(out);
      rex::Store32(base(), decoder + audio_b_base::decoder_base::kOutputs + 4 * k, out);
    }
    rex::Store32(base(), decoder + audio_b_base::decoder_base::kLengthCallback, kLengthHook);
    rex::Store32(base(), decoder + audio_b_base::decoder_base::kCallbackContext, 0xC0FFEE);
    lengths_.clear();
  }
  // What the voice does to start a decoder.
  void Start(uint32_t decoder) {
    rex::Store32(base(), decoder + audio_b_base::decoder_base::kEnable, 1);
    rex::Store32(base(), decoder + audio_b_base::decoder_base::kRunState, audio_b_base::decoder_base::kRunning);
    rex::Store8(base(), decoder + audio_b_base::decoder_base::kInputEnded, 0);
    rex::Store32(base(), decoder + audio_b_base::decoder_base::kProduced, 0);
  }
  void Destroy(uint32_t decoder) {
    rex::CallVirtual(ctx, base(), decoder, audio_b_base::decoder_base::kSlotDestroy, {});
    Call(ba::kSndBObjectDestroy, {input_});
    for (uint32_t out : outputs_) Call(ba::kSndBObjectDestroy, {out});
    ExpectNoLeaks();
  }
  uint32_t Scratch() {
    if (scratch_ == 0) scratch_ = Alloc(8);
    return scratch_;
  }
  uint32_t Readable(uint32_t stream) { return uint32_t(CallR(ba::kSndBStreamReadable, {stream})); }

  // Writes as much of `bytes` as the input takes; answers the count written.
  size_t Write(const std::vector<uint8_t>& bytes, size_t from = 0, size_t most = ~size_t(0)) {
    const uint32_t region = Scratch();
    Call(ba::kSndBStreamLockForWrite, {input_, region});
    const size_t n = std::min({size_t(Word(region + 4)), bytes.size() - from, most});
    if (n != 0) std::memcpy(rex::HostPtr(base(), Word(region)), bytes.data() + from, n);
    Call(ba::kSndBStreamCommitWrite, {input_, region, n});
    return n;
  }
  // Everything readable in output k, consumed.
  void Drain(std::vector<std::vector<float>>& got) {
    const uint32_t region = Scratch();
    got.resize(8);
    for (size_t k = 0; k < outputs_.size(); ++k) {
      for (int twice = 0; twice < 2; ++twice) {  // a ring hands out its wrapped part second
        Call(ba::kSndBStreamLockForRead, {outputs_[k], region});
        const uint32_t n = Word(region + 4);
        EXPECT_EQ(n % 4, 0u);
        for (uint32_t i = 0; i + 4 <= n; i += 4) got[k].push_back(rex::LoadF32(base(), Word(region) + i));
        Call(ba::kSndBStreamCommitRead, {outputs_[k], region, n});
      }
    }
  }
  // Feeds `bytes` in pieces of at most `chunk`, ends the input, and runs Process(128) until the
  // decoder finishes; answers each output's samples.
  std::vector<std::vector<float>> Pump(uint32_t decoder, const std::vector<uint8_t>& bytes, size_t chunk,
                                       uint32_t process = ::game::sound_b_engine::addr::kSndBPcmDecoderProcess) {
    std::vector<std::vector<float>> got(8);
    size_t written = 0;
    for (int round = 0; round < 20000; ++round) {
      written += Write(bytes, written, chunk);
      if (written == bytes.size()) rex::Store8(base(), decoder + audio_b_base::decoder_base::kInputEnded, 1);
      Call(process, {decoder, 128});
      Drain(got);
      if (written == bytes.size() && Word(decoder + audio_b_base::decoder_base::kRunState) != audio_b_base::decoder_base::kRunning) break;
    }
    EXPECT_EQ(written, bytes.size());
    return got;
  }
  static void ExpectBits(const std::vector<float>& got, const std::vector<float>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(std::bit_cast<uint32_t>(got[i]), std::bit_cast<uint32_t>(want[i])) << "sample " << i << ": " << got[i]
                                                                                      << " want " << want[i];
    }
  }

  uint32_t scratch_ = 0;
  uint32_t input_ = 0;
  std::vector<uint32_t> outputs_;
  std::vector<uint32_t> lengths_;
};

}  // namespace game::sound_b_engine
