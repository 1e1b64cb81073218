/*
 * Checks how a source node turns one byte stream per channel into float samples on a bus, from
 * either float or 16-bit input. The stream functions are faked over a two-word stream in memory,
 * so what a render consumed shows in the stream's remaining count. A render calls the fill hook
 * with the voice and the bus, calls it once more if a stream is short of a block, copies what is
 * there, and ends with the after-fill hook. The faked hooks add no data, so a short stream stays
 * short.
 */
#include "game/audio_b_base/addresses.h"
#include "game/sound_b_engine/testing/engine_test.h"

namespace game::sound_b_engine {
namespace {

constexpr uint32_t kFill = kTestWindow + 0x20;
constexpr uint32_t kAfterFill = kTestWindow + 0x24;
// An arbitrary marker that is only compared with the first argument of both hooks; nothing is
// stored at it.
constexpr uint32_t kVoice = 0x5A5A0000;

class SourceNodeTest : public SoundBEngineTest {
 protected:
  void SetUp() override {
    SoundBEngineTest::SetUp();
    // A stream is {next readable byte, readable count}.
    FakeAt(ba::kSndBStreamReadable).Does([](PPCContext& c, uint8_t* b) { c.r3 = rex::Load32(b, uint32_t(c.r3) + 4); });
    // Locking copies the stream's pointer and count into the region at r4 and consumes nothing;
    // only the commit moves the stream on.
    FakeAt(ba::kSndBStreamLockForRead).Does([](PPCContext& c, uint8_t* b) {
      rex::Store32(b, uint32_t(c.r4), rex::Load32(b, uint32_t(c.r3)));
      rex::Store32(b, uint32_t(c.r4) + 4, rex::Load32(b, uint32_t(c.r3) + 4));
    });
    commits_ = &FakeAt(ba::kSndBStreamCommitRead).Does([](PPCContext& c, uint8_t* b) {
      const uint32_t stream = uint32_t(c.r3);
      // Limited to the locked count, so a commit of 512 on a region of 200 takes 200 and the
      // stream's count cannot wrap below zero.
      const uint32_t n = std::min(uint32_t(c.r5), rex::Load32(b, uint32_t(c.r4) + 4));
      rex::Store32(b, stream, rex::Load32(b, stream) + n);
      rex::Store32(b, stream + 4, rex::Load32(b, stream + 4) - n);
    });
    fill_ = &FakeAt(kFill);
    after_ = &FakeAt(kAfterFill);
  }
  uint32_t NewStream(const std::vector<uint8_t>& bytes) {
    // The 16 spare bytes give even an empty stream a block of its own.
    const uint32_t data = Alloc(uint32_t(bytes.size()) + 16);
    for (size_t i = 0; i < bytes.size(); ++i) rex::Store8(base(), data + uint32_t(i), bytes[i]);
    const uint32_t stream = Alloc(8);
    LayWords(stream, {data, uint32_t(bytes.size())});
    return stream;
  }
  static std::vector<uint8_t> FloatBytes(uint32_t count, float first) {
    std::vector<uint8_t> out;
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t v = std::bit_cast<uint32_t>(first + float(k));
      // Highest byte first, as the big-endian guest reads it: 1.0f is 0x3F800000 and becomes 3F 80
      // 00 00.
      for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
    }
    return out;
  }
  uint32_t NewNode(uint32_t format, std::vector<uint32_t> streams) {
    const uint32_t node = Alloc(source_node::kSize);
    rex::Store32(base(), node, addr::kSndBSourceNodeClass);
    rex::Store32(base(), node + source_node::kFormat, format);
    rex::Store32(base(), node + source_node::kChannelCount, uint32_t(streams.size()));
    for (size_t i = 0; i < streams.size(); ++i) rex::Store32(base(), node + source_node::kStreams + 4 * uint32_t(i), streams[i]);
    // The two hooks come first, then the word that both receive as their first argument.
    LayWords(node + source_node::kFillHook, {kFill, kAfterFill, kVoice, 0});
    return node;
  }
  uint32_t Remaining(uint32_t stream) { return rex::Load32(base(), stream + 4); }
  rex::testing::Fake *commits_ = nullptr, *fill_ = nullptr, *after_ = nullptr;
};

TEST_F(SourceNodeTest, FloatStreamsTable) {
  struct Case {
    const char* what;
    uint32_t bytes;
    uint32_t copied;  // floats taken from the stream
    uint32_t fills;
    uint8_t written;  // the flag afterwards (it was 7 before)
  };
  // A block is 128 floats or 512 bytes. Of 600 bytes 88 stay unread; 200 bytes give 50 samples and
  // a second fill; 3 bytes stay in the stream and leave the flag at 7.
  const Case cases[] = {
      {"a whole block", 512, 128, 1, 1},
      {"more than a block", 600, 128, 1, 1},
      {"a short stream", 200, 50, 2, 1},
      {"less than one sample", 3, 0, 2, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Installing the fake again starts its count afresh for each case, while after_ is kept and
    // adds up to 4 over the table.
    fill_ = &FakeAt(kFill);
    // Rounded up to whole floats and then cut, so the 3-byte case is a float without its last
    // byte.
    std::vector<uint8_t> bytes = FloatBytes((c.bytes + 3) / 4, 1.0f);
    bytes.resize(c.bytes);
    const uint32_t stream = NewStream(bytes);
    const uint32_t node = NewNode(0, {stream});
    // Starting from 1000 shows that the render adds to the count: the short stream gives 1050.
    rex::Store32(base(), node + source_node::kFramesRead, 1000);
    const uint32_t bus = NewBus(8, 128, -5.0f);
    rex::Store8(base(), bus + sound_b_processing::channel_set::kPresence, 7);
    Call(addr::kSndBSourceNodeRender, {node, bus});
    EXPECT_EQ(fill_->count(), c.fills);
    EXPECT_EQ(fill_->calls()[0].r3, kVoice);
    EXPECT_EQ(fill_->calls()[0].r4, bus);
    EXPECT_EQ(Remaining(stream), c.bytes - 4 * c.copied);
    const auto out = Floats(Channel(bus, 0), 128);
    // Even with nothing copied, the -5.0 left in the buffer must be replaced by 128 zeros.
    for (uint32_t k = 0; k < 128; ++k) EXPECT_EQ(out[k], k < c.copied ? 1.0f + float(k) : 0.0f) << k;
    EXPECT_EQ(WrittenFlag(bus, 0), c.written);
    EXPECT_EQ(rex::Load32(base(), node + source_node::kFramesRead), 1000 + c.copied);
    // Counts the node's single channel, not the bus's eight.
    EXPECT_EQ(Produced(bus), 1u);
    EXPECT_EQ(after_->calls().back().r3, kVoice);
  }
  EXPECT_EQ(after_->count(), 4u);
}

TEST_F(SourceNodeTest, SixteenBitSamplesKeepTheirIntegerValue) {
  // Big-endian pairs, so 03 E8 is 1000 and 80 00 is -32768; the floats are not scaled down to the
  // range of -1 to 1.
  const uint32_t stream = NewStream({0x80, 0x00, 0x03, 0xE8, 0x7F, 0xFF, 0xFF, 0xFF});
  const uint32_t node = NewNode(1, {stream});
  const uint32_t bus = NewBus(2, 128, 9.0f);
  Call(addr::kSndBSourceNodeRender, {node, bus});
  const auto out = Floats(Channel(bus, 0), 6);
  EXPECT_EQ(out, (std::vector<float>{-32768.0f, 1000.0f, 32767.0f, -1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(Remaining(stream), 0u);
  EXPECT_EQ(fill_->count(), 2u);  // 8 bytes are fewer than 2 * 128
}

TEST_F(SourceNodeTest, EmptySecondStreamAndAChannelWithoutBusBuffer) {
  const uint32_t s0 = NewStream(FloatBytes(40, 1.0f)), s1 = NewStream({}), s2 = NewStream(FloatBytes(20, 5.0f));
  const uint32_t node = NewNode(0, {s0, s1, s2});
  const uint32_t bus = NewBus(2, 128, 3.0f);  // no buffer for the third channel
  // Set to 1 first, so the 0 found later shows that an empty stream clears the flag, although it
  // leaves the samples alone.
  rex::Store8(base(), bus + sound_b_processing::channel_set::kPresence + 1, 1);
  Call(addr::kSndBSourceNodeRender, {node, bus});
  EXPECT_EQ(WrittenFlag(bus, 0), 1);
  EXPECT_EQ(WrittenFlag(bus, 1), 0);
  EXPECT_EQ(Floats(Channel(bus, 1), 128), std::vector<float>(128, 3.0f));  // untouched
  EXPECT_EQ(WrittenFlag(bus, 2), 0);
  // Mended: the third channel's data is consumed although it has nowhere to go.
  EXPECT_EQ(Remaining(s2), 0u);
  // The frame count is the last non-empty channel's.
  EXPECT_EQ(rex::Load32(base(), node + source_node::kFramesRead), 20u);
  // All three channels of the node count, the empty one and the one without a buffer included.
  EXPECT_EQ(Produced(bus), 3u);
}

}  // namespace
}  // namespace game::sound_b_engine
