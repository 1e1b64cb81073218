// The voice unit with a scripted voice: creation by codec kind, the pump over real stream buffers
// (four region pairs, end of input), failures that leave nothing behind, and the work sizes.
#include <numeric>

#include "game/sound_b_engine/testing/voice_decoder_test.h"

namespace game::sound_b_engine {
namespace {

class VoiceUnitTest : public VoiceDecoderTest {
 protected:
  void SetUp() override {
    VoiceDecoderTest::SetUp();
    voice_ = Alloc(64);
    create_ = &FakeAt(addr::kSndBVoiceCreate).Does([this](PPCContext& c, uint8_t* b) {
      seen_.clear();
      for (uint32_t i = 0; i < voice_config::kSize / 4; ++i) seen_.push_back(rex::Load32(b, uint32_t(c.r3) + 4 * i));
      // Like the voice's factory: no voice without an input stream.
      c.r3 = rex::Load32(b, uint32_t(c.r3) + voice_config::kInput) == 0 ? 0 : voice_;
    });
    destroy_ = &FakeAt(addr::kSndBVoiceDestroy);
    fill_ = &FakeAt(addr::kSndBVoiceSetFillCallback);
    end_ = &FakeAt(addr::kSndBVoiceEndOfInput);
  }
  uint32_t Config(uint32_t kind, uint32_t channels, uint32_t input) {
    const uint32_t cfg = Alloc(voice_unit::kCfgSize);
    LayWords(cfg, {0x1111, allocator(), allocator(), input, channels, Bits(32000.0f), 0x77, 0x2222, kind, 0xA1, 0xA2});
    return cfg;
  }
  uint32_t voice_ = 0;
  std::vector<uint32_t> seen_;
  rex::testing::Fake *create_ = nullptr, *destroy_ = nullptr, *fill_ = nullptr, *end_ = nullptr;
};

TEST_F(VoiceUnitTest, CreationMakesTheVoiceInputAndPassesTheConfiguration) {
  input_ = NewRing(kInputBytes);
  const uint32_t unit = uint32_t(CallR(addr::kSndBVoiceUnitCreate, {Config(2, 4, input_)}));
  ASSERT_NE(unit, 0u);
  const uint32_t voice_input = Word(unit + voice_unit::kVoiceInput);
  EXPECT_EQ(CallR(ba::kSndBStreamAvailable, {voice_input, 0}), 1200u);
  EXPECT_EQ(Word(unit + voice_unit::kInput), input_);
  EXPECT_EQ(Word(unit + voice_unit::kVoice), voice_);
  EXPECT_EQ(seen_, (std::vector<uint32_t>{0x1111, allocator(), allocator(), addr::kVoiceUnitContext, 4, Bits(32000.0f),
                                          voice_input, 0x77, 0x2222, 2, 0xA1, 0xA2}));
  ASSERT_EQ(fill_->count(), 1u);
  EXPECT_EQ(uint32_t(fill_->calls()[0].r3), voice_);
  EXPECT_EQ(uint32_t(fill_->calls()[0].r4), addr::kSndBVoiceUnitFillHook);
  EXPECT_EQ(uint32_t(fill_->calls()[0].r5), unit);
  // Capacities of the other kinds.
  for (auto [kind, bytes] : {std::pair{0u, 136u * 3}, {1u, 512u * 3}, {5u, 512u * 3}}) {
    const uint32_t u = uint32_t(CallR(addr::kSndBVoiceUnitCreate, {Config(kind, 3, input_)}));
    EXPECT_EQ(CallR(ba::kSndBStreamAvailable, {Word(u + voice_unit::kVoiceInput), 0}), bytes) << kind;
  }
  Call(addr::kSndBVoiceUnitDestroy, {unit});
  EXPECT_EQ(destroy_->count(), 1u);
  EXPECT_EQ(live_blocks().count(unit), 0u);
}

TEST_F(VoiceUnitTest, FailuresLeaveNothingBehind) {
  input_ = NewRing(kInputBytes);
  const size_t live = live_blocks().size();
  // Kind 3 has no voice input, so no voice either.
  EXPECT_EQ(CallR(addr::kSndBVoiceUnitCreate, {Config(3, 2, input_)}), 0u);
  EXPECT_EQ(seen_.at(voice_config::kInput / 4), 0u);
  EXPECT_EQ(live_blocks().size(), live);
  // No memory for the voice input (the unit is the first allocation, the buffer the second).
  FailNthAllocation(2);
  EXPECT_EQ(CallR(addr::kSndBVoiceUnitCreate, {Config(2, 2, input_)}), 0u);
  EXPECT_EQ(live_blocks().size(), live);
  ClearNotices();
  FailNthAllocation(1);
  EXPECT_EQ(CallR(addr::kSndBVoiceUnitCreate, {Config(2, 2, input_)}), 0u);
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0].message, addr::kMsgVoiceUnitNoMemory);
  EXPECT_EQ(notices()[0].words.at(0), uint32_t(-3));
  EXPECT_EQ(destroy_->count(), 0u);
}

TEST_F(VoiceUnitTest, PumpMovesBytesInOrderAndMarksTheEndOfInput) {
  input_ = NewRing(kInputBytes);
  const uint32_t unit = uint32_t(CallR(addr::kSndBVoiceUnitCreate, {Config(2, 1, input_)}));  // 300 bytes
  const uint32_t voice_input = Word(unit + voice_unit::kVoiceInput);
  std::vector<uint8_t> bytes(1000);
  std::iota(bytes.begin(), bytes.end(), uint8_t(1));
  size_t written = 0;
  std::vector<uint8_t> got;
  const uint32_t region = Alloc(8);
  // The voice takes 70 bytes per fill, so the voice input wraps and the pump needs two region pairs.
  for (int round = 0; round < 100 && got.size() < bytes.size(); ++round) {
    written += Write(bytes, written, 130);
    if (written == bytes.size() && round % 2 == 1) Call(addr::kSndBVoiceUnitSetInputEnded, {unit});
    Call(addr::kSndBVoiceUnitFillHook, {unit});
    Call(ba::kSndBStreamLockForRead, {voice_input, region});
    const uint32_t n = std::min(Word(region + 4), 70u);
    for (uint32_t i = 0; i < n; ++i) got.push_back(rex::Load8(base(), Word(region) + i));
    Call(ba::kSndBStreamCommitRead, {voice_input, region, n});
    if (Readable(input_) != 0) {
      EXPECT_EQ(end_->count(), 0u);
    }
  }
  EXPECT_EQ(got, bytes);
  ASSERT_GE(end_->count(), 1u);
  EXPECT_EQ(uint32_t(end_->calls()[0].r3), voice_);
  // An empty input still checks the end of input; a full voice input copies nothing.
  const size_t ends = end_->count();
  Call(addr::kSndBVoiceUnitPump, {unit});
  EXPECT_EQ(end_->count(), ends + 1);
  Call(addr::kSndBVoiceUnitDestroy, {unit});
}

TEST_F(VoiceUnitTest, WorkSizesAddTheVoicesOwn) {
  FakeAt(addr::kSndBVoiceWorkSize).Returns(4240);
  FakeAt(addr::kSndBVoiceStreamWorkSize).Returns(1000);
  EXPECT_EQ(CallR(addr::kSndBVoiceUnitWorkSize, {}), 4308u);
  const uint32_t ring = uint32_t(CallR(ba::kSndBStreamBufferWorkSize, {1200, 144, 4}));
  EXPECT_EQ(CallR(addr::kSndBVoiceUnitStreamWorkSize, {4, 2}), ring + 1000u);
  EXPECT_EQ(CallR(addr::kSndBVoiceUnitStreamWorkSize, {4, 3}), uint32_t(CallR(ba::kSndBStreamBufferWorkSize, {0, 144, 4})) + 1000u);
}

}  // namespace
}  // namespace game::sound_b_engine
