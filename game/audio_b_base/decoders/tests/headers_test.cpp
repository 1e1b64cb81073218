// Stream headers, the frame sync search and frame headers.
#include "mpeg_test.h"

namespace game::audio_b_base::mpeg {
namespace {

// A stream header of offset `o` (version 6 unless given), mono, with `loops` loop entries.
std::vector<uint8_t> StreamHeader(uint16_t o, uint8_t version = 6, int16_t loops = 0, uint8_t channels = 1) {
  std::vector<uint8_t> h(o + 4, 0);
  h[0] = 0x80, h[2] = uint8_t(o >> 8), h[3] = uint8_t(o);
  h[4] = 3, h[5] = 2, h[6] = 16, h[7] = channels;
  h[8] = 0, h[9] = 0, h[10] = 0xAC, h[11] = 0x44;  // 44100
  h[12] = 0, h[13] = 1, h[14] = 0x23, h[15] = 0x45;
  h[18] = version, h[19] = 0x5A;
  const uint32_t p = version == 4 ? 32 : 20;
  if (p + 4 <= h.size()) h[p + 2] = uint8_t(uint16_t(loops) >> 8), h[p + 3] = uint8_t(loops);
  for (uint32_t i = p + 4; i + 2 < h.size(); ++i) h[i] = uint8_t(0x10 + i);
  return h;
}

class HeadersTest : public MpegTest {
 protected:
  int32_t Parse(const std::vector<uint8_t>& bytes, uint32_t size, uint32_t* offset, uint32_t info) {
    const uint32_t at = GuardedInput(std::span<const uint8_t>(bytes.data(), bytes.size()));
    const uint32_t out = Alloc(4);
    Call(ba::decoders::kSndBStreamHeaderParse, {at, size, out, info});
    *offset = rex::Load32(base(), out);
    return int32_t(Result());
  }
};

TEST_F(HeadersTest, StreamHeaderResultsAndFields) {
  struct Case {
    std::vector<uint8_t> bytes;
    uint32_t size;
    bool info;
    int32_t result;
    uint32_t offset;
  };
  const std::vector<Case> cases = {
      {{0x80, 0x00, 0x00}, 3, true, -1, 0},
      {{0x80, 0x01, 0x00, 0x20}, 4, true, -4, 0},
      {{0x80, 0x00, 0x01, 0x00}, 4, false, 0, 256},
      {StreamHeader(21), 25, true, -2, 21},
      {StreamHeader(40), 43, true, -2, 40},
      {StreamHeader(22), 26, true, 0, 22},
      {StreamHeader(0xFFFF), 0xFFFF + 4, true, 0, 0xFFFF},
  };
  for (const Case& c : cases) {
    uint32_t offset = 7;
    const uint32_t info = c.info ? Alloc(64) : 0;
    EXPECT_EQ(Parse(c.bytes, c.size, &offset, info), c.result) << c.size;
    EXPECT_EQ(offset, c.offset) << c.size;
  }
  const uint32_t info = Alloc(64);
  uint32_t offset = 0;
  ASSERT_EQ(Parse(StreamHeader(22), 26, &offset, info), 0);
  EXPECT_EQ(rex::Load8(base(), info + stream::kChannelCount), 1u);
  EXPECT_EQ(rex::Load32(base(), info + stream::kSampleRate), 44100u);
  EXPECT_EQ(rex::Load32(base(), info + stream::kTotalSamples), 0x12345u);
  EXPECT_EQ(rex::Load8(base(), info + stream::kVersion), 6u);
  EXPECT_EQ(rex::Load8(base(), info + stream::kFlags), 0x5Au);
  EXPECT_EQ(rex::Load16(base(), info + stream::kLoopCount), 0u) << "version and flags stay out of the loop count";
}

TEST_F(HeadersTest, LoopAndChannelEntriesStayInsideTheRecord) {
  // Version 4, three loop entries and two channels (the record holds one loop entry, two channels).
  std::vector<uint8_t> h = StreamHeader(34 + 4 + 60 + 24, 4, 3, 2);
  const uint32_t guard = Alloc(128);
  const uint32_t info = guard + 32;
  for (uint32_t i = 0; i < 128; ++i) rex::Store8(base(), guard + i, 0xEE);
  uint32_t offset = 0;
  ASSERT_EQ(Parse(h, uint32_t(h.size()), &offset, info), 0);
  for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(rex::Load8(base(), info + stream::kLoopEntry + i), h[36 + i]);
  // Channel 0 follows all three loop entries: bytes 96..107.
  EXPECT_EQ(rex::Load16(base(), info + stream::kChannelEntries), uint16_t(h[96] << 8 | h[97]));
  for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(rex::Load8(base(), guard + i), 0xEE);
  for (uint32_t i = 96; i < 128; ++i) EXPECT_EQ(rex::Load8(base(), guard + i), 0xEE);

  // Presence rules of a channel entry: A = 0 and C = -1 store only A and C.
  const uint32_t src = Alloc(16), dst = Alloc(16);
  LayWords(src, {0x00001234, 0xFF770000, 0x05060000});
  LayWords(dst, {0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA});
  Call(ba::decoders::kSndBStreamChannelEntry, {src, dst});
  EXPECT_EQ(rex::Load32(base(), dst), 0x0000AAAAu);
  EXPECT_EQ(rex::Load32(base(), dst + 4), 0xFFAA00AAu);
  EXPECT_EQ(rex::Load32(base(), dst + 8), 0x050600AAu);
}

class SyncTest : public MpegTest {
 protected:
  uint32_t Reader(const std::vector<uint8_t>& bytes) {
    SetInput(bytes, 4096);
    return CallR3(ba::decoders::kSndBBitReaderCreate, {input_, Alloc(64), reader::kArea});
  }
};

TEST_F(SyncTest, FindsSyncsAndTheEndMarker) {
  struct Case {
    std::vector<uint8_t> bytes;
    uint32_t skip;  // bits read before the search
    int32_t result;
    uint32_t consumed;  // bits consumed when it returns
  };
  const std::vector<Case> cases = {
      {{0xFF, 0xF4, 0x00, 0x00}, 0, 1, 12},
      {{0x0F, 0xFF, 0x34, 0x00}, 0, 1, 16},
      {{0x12, 0x1F, 0xFF, 0x40, 0x00}, 3, 1, 8 + 16},
      {{0x80, 0x01, 0x00, 0x0C, 0x00}, 0, 2, 32},
      {{0x00, 0x00, 0x00, 0x00}, 0, -1, 32},
      {{0x00, 0x0F, 0xFF}, 0, -1, 24},  // the last bits complete a sync, but nothing is left
  };
  for (const Case& c : cases) {
    const uint32_t r = Reader(c.bytes);
    if (c.skip) Call(ba::decoders::kSndBBitReaderRead, {r, c.skip});
    EXPECT_EQ(int32_t(CallR3(ba::decoders::kSndBMpegFindSync, {r})), c.result) << c.bytes.size();
    EXPECT_EQ(rex::Load32(base(), r + reader::kBitsConsumed), c.consumed) << c.bytes.size();
  }
}

TEST_F(SyncTest, AcceptsOnlyMonoLayerTwoFrames) {
  // The 20 bits after the sync: id, layer, protection, bit rate, rate, padding, private, mode, extension,
  // copyright, original, emphasis; then a check word when protected.
  struct Case {
    uint32_t bits20;
    int32_t result;
    uint32_t consumed;
  };
  const auto h = [](uint32_t id, uint32_t layer_bits, uint32_t unprotected, uint32_t br, uint32_t fs, uint32_t mode,
                    uint32_t ext) {
    return id << 19 | layer_bits << 17 | unprotected << 16 | br << 12 | fs << 10 | mode << 6 | ext << 4;
  };
  const std::vector<Case> cases = {
      {h(1, 2, 1, 8, 0, 3, 0), 0, 20},
      {h(1, 2, 0, 8, 0, 3, 0), 0, 36},   // the check word is read past
      {h(0, 2, 1, 8, 2, 3, 0), 0, 20},   // lower rates
      {h(1, 2, 1, 8, 0, 3, 1), -1, 20},  // extension with mono
      {h(1, 2, 1, 8, 0, 0, 0), -1, 20},  // stereo
      {h(1, 1, 1, 8, 0, 3, 0), -1, 20},  // layer III
      {h(1, 3, 1, 8, 0, 3, 0), -1, 20},  // layer I
      {h(1, 0, 1, 8, 0, 3, 0), -1, 20},  // reserved layer
      {h(1, 3, 0, 8, 0, 3, 0), -1, 20},  // a protected layer I header: no check word read
      {h(1, 2, 1, 15, 0, 3, 0), 0, 20},  // the bit rate and the rate are not tested
      {h(1, 2, 1, 8, 3, 3, 0), 0, 20},
  };
  for (const Case& c : cases) {
    const uint32_t v = c.bits20 << 12;
    const uint32_t r = Reader({uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), 0xAB, 0xCD, 0xEF});
    const uint32_t header = Alloc(48);
    EXPECT_EQ(int32_t(CallR3(ba::decoders::kSndBMpegReadHeader, {r, header})), c.result) << std::hex << c.bits20;
    EXPECT_EQ(rex::Load32(base(), r + reader::kBitsConsumed), c.consumed) << std::hex << c.bits20;
    EXPECT_EQ(rex::Load32(base(), header + header::kLayer), 4 - ((c.bits20 >> 17) & 3));
    EXPECT_EQ(rex::Load32(base(), header + header::kMode), (c.bits20 >> 6) & 3);
  }
}

TEST_F(SyncTest, FrameParametersPickTheStandardsAllocationTable) {
  struct Case {
    uint32_t id, fs, br;
    uint32_t table, limit, rate;
  };
  const std::vector<Case> cases = {
      {1, 0, 8, qclass::kTableB, 30, 44100},  // 44.1 kHz 128 kbit/s
      {1, 1, 8, qclass::kTableA, 27, 48000},  // 48 kHz 128 kbit/s
      {1, 2, 10, qclass::kTableB, 30, 32000}, // 32 kHz 192 kbit/s
      {1, 0, 4, qclass::kTableA, 27, 44100},  // 44.1 kHz 64 kbit/s
      {1, 0, 2, qclass::kTableC, 8, 44100},   // 44.1 kHz 48 kbit/s
      {1, 2, 2, qclass::kTableD, 12, 32000},  // 32 kHz 48 kbit/s
      {0, 1, 8, qclass::kTableLowRate, 30, 24000},
      {0, 2, 3, qclass::kTableLowRate, 30, 16000},
  };
  for (const Case& c : cases) {
    const uint32_t header = Alloc(48), info = Alloc(64);
    LayWords(header, {c.id, 2, 0, c.br, c.fs, 0, 0, 3, 0, 0, 0, 0});
    Call(ba::decoders::kSndBMpegFrameParams, {header, info});
    EXPECT_EQ(rex::Load32(base(), info + info::kChannels), 1u);
    EXPECT_EQ(rex::Load32(base(), info + info::kSampleRate), c.rate);
    EXPECT_EQ(rex::Load32(base(), info + info::kSubbandLimit), c.limit);
    EXPECT_EQ(rex::Load32(base(), info + info::kJointBound), c.limit);
    EXPECT_EQ(rex::Load32(base(), info + info::kClassTable), ba::decoders::kClassTables + c.table * ba::decoders::kClassTableStride);
  }
  // A stream header's channels and rate stay.
  const uint32_t header = Alloc(48), info = Alloc(64);
  LayWords(header, {1, 2, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0});
  LayWords(info, {1, 1, 22050});
  Call(ba::decoders::kSndBMpegFrameParams, {header, info});
  EXPECT_EQ(rex::Load32(base(), info + info::kChannels), 1u);
  EXPECT_EQ(rex::Load32(base(), info + info::kSampleRate), 22050u);
}

}  // namespace
}  // namespace game::audio_b_base::mpeg
