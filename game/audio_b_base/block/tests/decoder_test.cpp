// The block-audio decoder's creation in a work area, its set-up from one or two pieces of stream, the
// getters, the range and the module start and stop.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "game/audio_b_base/block_layouts.h"
#include "game/audio_b_base/testing/audio_b_test.h"
#include "header_bytes.h"

namespace game::audio_b_base {
namespace {

using namespace block;
using namespace block::testing;

class BlockDecoderTest : public AudioBTest {
 protected:
  void SetUp() override {
    AudioBTest::SetUp();
    Call(addr::kSndBBlockDecoderInit);
  }
  // Creates a decoder in a fresh 16-aligned area of `size` bytes (plus `misalign`); answers the result.
  uint32_t Create(int32_t channels, uint32_t size, bool plain = false, uint32_t misalign = 0) {
    // The 16 extra bytes keep a misaligned area inside the allocation, while the decoder is told
    // only `size`.
    work_ = Alloc(size + 16, 16) + misalign;
    out_ = Alloc(4);
    // Marks the result slot, so a test can tell an untouched slot from one cleared to 0.
    rex::Store32(base(), out_, 0xCAFEF00D);
    return CallR(addr::kSndBBlockDecoderCreate, {uint32_t(channels), plain ? 1u : 0u, work_, size, out_});
  }
  uint32_t Decoder() const { return Word(out_); }
  uint32_t D(uint32_t offset) const { return Word(Decoder() + offset); }
  // Sets the decoder up from bytes split after `split` bytes (the rest as the second piece).
  uint32_t SetUpFrom(const Bytes& bytes, size_t split = SIZE_MAX, uint32_t size2_override = 0) {
    split = std::min(split, bytes.size());
    const uint32_t a = split ? GuardedInput(std::span<const uint8_t>(bytes.data(), split)) : 0;
    const uint32_t b = bytes.size() > split
                           ? GuardedInput(std::span<const uint8_t>(bytes.data() + split, bytes.size() - split))
                           : 0;
    const uint32_t size2 = size2_override ? size2_override : uint32_t(bytes.size() - split);
    consumed_ = Alloc(4);
    rex::Store32(base(), consumed_, 0xEEEEEEEE);
    return CallR(addr::kSndBBlockDecoderSetUp, {Decoder(), a, split, b, size2, consumed_});
  }
  uint32_t Consumed() const { return Word(consumed_); }

  uint32_t work_ = 0, out_ = 0, consumed_ = 0;
};

TEST_F(BlockDecoderTest, WorkSizes) {
  const struct {
    int32_t channels;
    uint32_t size;
    bool plain;
    uint32_t want;
  } cases[] = {
      {2, 7184, false, kDecoderOk},         {2, 7183, false, kDecoderAreaTooSmall},
      {2, 4016, true, kDecoderOk},          {2, 4015, true, kDecoderAreaTooSmall},
      {1, 3000, false, kDecoderRecordsDoNotFit}, {16, 3584 * 16 + 1024, false, kDecoderOk},
      {17, 3584 * 17 + 1024, false, kDecoderAreaTooSmall}, {-1, 4096, false, kDecoderAreaTooSmall},
  };
  // For two channels 7184 bytes are just enough, or 4016 in plain mode, 3168 less. One channel
  // with 3000 bytes passes the minimum check, but its records do not fit, which has a result of
  // its own.
  for (const auto& c : cases) {
    EXPECT_EQ(Create(c.channels, c.size, c.plain), c.want) << c.channels << " channels, " << c.size;
    // A channel count below 0 or above 16 leaves the slot as it was; the other failures clear it
    // to 0.
    if (c.want != kDecoderOk) { EXPECT_EQ(Decoder(), c.channels > 16 || c.channels < 0 ? 0xCAFEF00Du : 0u); }
  }
}

TEST_F(BlockDecoderTest, CreationLaysTheRecordsOutInTheArea) {
  // The area starts 1 past a 16-byte boundary, so the decoder moves up 15 bytes to the next one.
  // The 15 extra bytes make up for that and leave exactly the 7184 that two channels need.
  ASSERT_EQ(Create(2, 7184 + 15, false, 1), kDecoderOk);
  const uint32_t d = Decoder();
  EXPECT_EQ(d, work_ + 15);
  EXPECT_EQ(D(decoder::kCapacity), 2u);
  // The area is filled from front to back: the decoder record, then for each channel its record
  // and its synthesis part, and the block buffer last.
  const uint32_t c0 = D(decoder::kChannelSlots), c1 = D(decoder::kChannelSlots + 4);
  EXPECT_EQ(c0, d + decoder::kSize);
  EXPECT_EQ(Word(c0 + channel::kSynthesis), c0 + channel::kSize);
  EXPECT_EQ(c1, c0 + channel::kSize + synthesis::kReserved);
  EXPECT_EQ(D(decoder::kBlockBuffer), c1 + channel::kSize + synthesis::kReserved);
  // The buffer takes what is left up to the end of the given area; a later set-up refuses a block
  // size above it.
  EXPECT_EQ(D(decoder::kBlockBufferCapacity), work_ + 7184 + 15 - D(decoder::kBlockBuffer));
  EXPECT_EQ(int64_t(rex::Load64(base(), d + decoder::kSkip)), 0);
  // Until a range is set, nothing is skipped and the remaining count is practically endless.
  EXPECT_EQ(int64_t(rex::Load64(base(), d + decoder::kRemaining)), std::numeric_limits<int64_t>::max());

  const uint32_t out = Alloc(4);
  // Before the set-up the getter writes -1 besides answering kDecoderNotSetUp, and it accepts 0 as
  // the output address.
  EXPECT_EQ(CallR(addr::kSndBBlockDecoderGetChannels, {d, out}), kDecoderNotSetUp);
  EXPECT_EQ(SWord(out), -1);
  EXPECT_EQ(CallR(addr::kSndBBlockDecoderGetChannels, {d, 0}), kDecoderNotSetUp);
  rex::Store32(base(), out, 0);
  EXPECT_EQ(CallR(addr::kSndBBlockDecoderNeedsBlock, {d, out}), kDecoderOk);
  EXPECT_EQ(Word(out), 1u);

  // Release clears the links to the synthesis parts; the records stay in the caller's area, so
  // they can still be read here.
  Call(addr::kSndBBlockDecoderRelease, {d});
  EXPECT_EQ(Word(c0 + channel::kSynthesis), 0u);
  EXPECT_EQ(Word(c1 + channel::kSynthesis), 0u);
}

TEST_F(BlockDecoderTest, RecordsThatDoNotFitAreNotWritten) {
  // The pattern lies directly after the 3000 bytes in the same allocation, so an overrun would
  // change it. The area is aligned, so no bytes go to rounding.
  const uint32_t guard = Alloc(3000 + 4096, 16);
  rex::FillGuest(base(), guard + 3000, 0x5A, 4096);
  out_ = Alloc(4);
  EXPECT_EQ(CallR(addr::kSndBBlockDecoderCreate, {1, 0, guard, 3000, out_}), kDecoderRecordsDoNotFit);
  for (uint32_t i = 0; i < 4096; ++i) ASSERT_EQ(rex::Load8(base(), guard + 3000 + i), 0x5A) << i;
}

TEST_F(BlockDecoderTest, CreateRefusesBeforeTheModuleStarts) {
  // Undoes the single start made in SetUp, which brings the use counts to 0.
  Call(addr::kSndBBlockDecoderFinish);
  EXPECT_EQ(Create(2, 8000), kDecoderNotStarted);
  EXPECT_EQ(Decoder(), 0xCAFEF00Du);
}

TEST_F(BlockDecoderTest, ModuleStartAndStopAreCounted) {
  EXPECT_EQ(Word(addr::kBlockKernelUseCount), 1u);
  EXPECT_EQ(Word(addr::kBlockHeaderUseCount), 1u);
  // The second start raises the counts to 2, so one stop leaves the module started and only the
  // stop after it brings them to 0.
  Call(addr::kSndBBlockDecoderInit);
  Call(addr::kSndBBlockDecoderFinish);
  EXPECT_EQ(Word(addr::kBlockKernelUseCount), 1u);
  EXPECT_EQ(Word(addr::kBlockHeaderUseCount), 1u);
  Call(addr::kSndBBlockDecoderFinish);
  EXPECT_EQ(Word(addr::kBlockKernelUseCount), 0u);
  EXPECT_EQ(Word(addr::kBlockHeaderUseCount), 0u);
  EXPECT_EQ(Word(addr::kBlockHeaderUseCount2), 0u);
}

TEST_F(BlockDecoderTest, SetUpInOneAndInTwoPieces) {
  HeaderBytes h;
  h.ath = 0;
  h.loop = true;
  // The declared size goes with the optional parts: 58 with both ath and loop set, against 36 for
  // the default header.
  h.header_size = 58;
  const Bytes bytes = h.Build();
  // Covers a header in one piece, one cut after 5 or after 40 bytes, and one wholly in the second
  // piece with the first empty.
  for (size_t split : {bytes.size(), size_t(5), size_t(40), size_t(0)}) {
    ASSERT_EQ(Create(2, 8000), kDecoderOk);
    const uint32_t d = Decoder();
    rex::Store64(base(), d + decoder::kSkip, 77);
    ASSERT_EQ(SetUpFrom(bytes, split), kDecoderOk) << "split " << split;
    EXPECT_EQ(Consumed(), 58u);
    EXPECT_EQ(D(decoder::kHeaderSize), 58u);
    EXPECT_EQ(rex::Load64(base(), d + decoder::kSkip), 77u) << "the range survives the set-up";
    const uint32_t out = Alloc(12);
    EXPECT_EQ(CallR(addr::kSndBBlockDecoderGetChannels, {d, out}), kDecoderOk);
    EXPECT_EQ(Word(out), 2u);
    EXPECT_EQ(CallR(addr::kSndBBlockDecoderGetSampleRate, {d, out}), kDecoderOk);
    EXPECT_EQ(Word(out), 48000u);
    EXPECT_EQ(CallR(addr::kSndBBlockDecoderGetBlockSize, {d, out}), kDecoderOk);
    EXPECT_EQ(Word(out), 0x200u);
    EXPECT_EQ(CallR(addr::kSndBBlockDecoderGetLength, {d, out, out + 4, out + 8}), kDecoderOk);
    EXPECT_EQ(Word(out), 100u);
    EXPECT_EQ(Word(out + 4), 7u);
    EXPECT_EQ(Word(out + 8), 9u);
    EXPECT_EQ(D(decoder::kBlockBits), 0x200u * 8);
    EXPECT_EQ(D(decoder::kLoopStart), 3u);
    EXPECT_EQ(D(decoder::kLoopValue1), 0x1234u);
    EXPECT_EQ(D(decoder::kLoopEnd), 50u);
    EXPECT_EQ(D(decoder::kLoopValue2), 0x5678u);
    for (uint32_t i = 0; i < 128; ++i) ASSERT_EQ(rex::Load8(base(), d + decoder::kAthTable + i), 0) << i;
    EXPECT_EQ(Word(D(decoder::kChannelSlots) + channel::kRole), 1u);
    EXPECT_EQ(Word(D(decoder::kChannelSlots + 4) + channel::kRole), 2u);
  }
}

TEST_F(BlockDecoderTest, SetUpResults) {
  HeaderBytes good;
  const Bytes bytes = good.Build();
  ASSERT_EQ(Create(2, 8000), kDecoderOk);
  // Still incomplete after both pieces.
  EXPECT_EQ(SetUpFrom(Bytes(bytes.begin(), bytes.begin() + 20), 10), kDecoderNeedMore);
  EXPECT_EQ(Consumed(), 0u);
  // No tag; the next 0x48 after the first byte is the third byte.
  EXPECT_EQ(SetUpFrom({0x48, 1, 0x48, 3, 4, 5, 6, 7, 8}), kDecoderDrop);
  EXPECT_EQ(Consumed(), 2u);
  EXPECT_EQ(SetUpFrom({1, 2, 3, 4, 5, 6, 7, 8}), kDecoderDrop);
  EXPECT_EQ(Consumed(), 8u);
  // A header rejected from the copied pieces with an empty first piece: drop one byte.
  Bytes bad = bytes;
  bad[1] = 'X';
  EXPECT_EQ(SetUpFrom(bad, 0), kDecoderDrop);
  EXPECT_EQ(Consumed(), 1u);
  // A second size that would wrap the clamp is clamped, not wrapped.
  const uint32_t first = GuardedInput(std::span<const uint8_t>(bytes.data(), 30));
  const uint32_t second = Alloc(8192);
  rex::CopyToGuest(base(), second, bytes.data() + 30, bytes.size() - 30);
  // In 32 bits 30 + 0xFFFFFFF0 would wrap to 14, less than the 36 header bytes. The second area
  // has 8192 bytes to give the clamped copy room.
  EXPECT_EQ(CallR(addr::kSndBBlockDecoderSetUp, {Decoder(), first, 30, second, 0xFFFFFFF0u, consumed_}), kDecoderOk);
  EXPECT_EQ(Consumed(), 36u);
  EXPECT_EQ(D(decoder::kHeaderSize), 36u);
  EXPECT_EQ(SetUpFrom(bytes, SIZE_MAX), kDecoderOk);
}

// A header that parses but declares a size of 0 would leave the decoder set up with the size that
// means "not set up": it is dropped instead, and the decoder stays as it was.
TEST_F(BlockDecoderTest, AHeaderOfSizeZeroIsDroppedLikeABadOne) {
  HeaderBytes zero;
  zero.header_size = 0;
  ASSERT_EQ(Create(2, 8000), kDecoderOk);
  EXPECT_EQ(SetUpFrom(zero.Build()), kDecoderDrop);
  EXPECT_EQ(Consumed(), zero.Build().size());  // no further 0x48 after the first byte
  EXPECT_EQ(D(decoder::kHeaderSize), 0u);
  HeaderBytes good;
  // The dropped header leaves the decoder usable: the same one takes a good header next, without
  // being created again.
  EXPECT_EQ(SetUpFrom(good.Build()), kDecoderOk);
  EXPECT_EQ(D(decoder::kHeaderSize), 36u);
}

TEST_F(BlockDecoderTest, UnsupportedHeadersLeaveTheDecoderAsItWas) {
  const struct {
    const char* name;
    void (*edit)(HeaderBytes&);
  } cases[] = {
      {"3 channels", [](HeaderBytes& h) { h.channels = 3; }},
      {"block size above the buffer", [](HeaderBytes& h) { h.block_size = 0x4000; }},
      {"lowest resolution 0", [](HeaderBytes& h) { h.lowest = 0; }},
      {"highest resolution 14", [](HeaderBytes& h) { h.highest = 14; }},
      {"ath type 2", [](HeaderBytes& h) { h.ath = 2; }},
      {"last coefficient 128", [](HeaderBytes& h) { h.last = 128; }},
      {"role-2 last above last", [](HeaderBytes& h) { h.last = 60, h.last2 = 61; }},
  };
  // These headers parse, so the result is kDecoderUnsupported and not a drop. A block of 0x4000
  // bytes exceeds the whole 8000-byte area, 128 is past the last coefficient index of 127, and
  // last2 may equal last at most.
  for (const auto& c : cases) {
    ASSERT_EQ(Create(2, 8000), kDecoderOk);
    HeaderBytes h;
    c.edit(h);
    EXPECT_EQ(SetUpFrom(h.Build()), kDecoderUnsupported) << c.name;
    EXPECT_EQ(D(decoder::kChannels), 0u) << c.name;
    EXPECT_EQ(D(decoder::kBlockSize), 0u) << c.name;
    EXPECT_EQ(D(decoder::kHeaderSize), 0u) << c.name;
  }
}

TEST_F(BlockDecoderTest, AthTypeOneFollowsTheRate) {
  // Curve entry i holds i + 1 modulo 256, so a result points back to its entry: the 6 expected
  // first in the table fits curve entry 5.
  for (uint32_t i = 0; i < addr::kBlockAthCurveSize; ++i) rex::Store8(base(), addr::kBlockAthCurve + i, uint8_t(i + 1));
  ASSERT_EQ(Create(2, 8000), kDecoderOk);
  HeaderBytes h;
  ASSERT_EQ(SetUpFrom(h.Build()), kDecoderOk);
  EXPECT_EQ(rex::Load8(base(), Decoder() + decoder::kAthTable), 6);
  EXPECT_EQ(rex::Load8(base(), Decoder() + decoder::kAthTable + 127), 0xFF);
}

TEST_F(BlockDecoderTest, RangeAndNeedsBlock) {
  ASSERT_EQ(Create(1, 5000), kDecoderOk);
  const uint32_t d = Decoder();
  // Both counts are signed 64-bit values; the negative one is stored as given, without a clamp.
  Call(addr::kSndBBlockDecoderSetRange, {d, uint64_t(200), uint64_t(-5)});
  EXPECT_EQ(rex::Load64(base(), d + decoder::kSkip), 200u);
  EXPECT_EQ(int64_t(rex::Load64(base(), d + decoder::kRemaining)), -5);
  const uint32_t out = Alloc(4);
  // In states 1 to 10 a block is held and not yet used up. State 0 has no block, 11 is a finished
  // one, and the out-of-range -1 also asks for a new block.
  for (int32_t state : {0, 1, 5, 10, 11, -1}) {
    rex::Store32(base(), d + decoder::kBlockState, uint32_t(state));
    Call(addr::kSndBBlockDecoderNeedsBlock, {d, out});
    EXPECT_EQ(Word(out), state >= 1 && state <= 10 ? 0u : 1u) << state;
  }
}

}  // namespace
}  // namespace game::audio_b_base
