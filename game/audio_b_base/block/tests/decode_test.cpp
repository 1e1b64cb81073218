// Block input (sync, resync drop counts, two pieces) and the decode steps with their skip and remaining
// counts.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "game/audio_b_base/block_layouts.h"
#include "game/audio_b_base/testing/audio_b_test.h"
#include "game/audio_b_base/testing/stream_exercise.h"
#include "header_bytes.h"

namespace game::audio_b_base {
namespace {

using namespace block;
using namespace block::testing;

constexpr uint32_t kBlockSize = 200;

class BlockDecodeTest : public AudioBTest {
 protected:
  void SetUp() override {
    AudioBTest::SetUp();
    Call(addr::kSndBBlockDecoderInit);
  }
  uint32_t Make(uint32_t channels = 1, bool plain = false) {
    const uint32_t size = 3584 * channels + 1024;
    const uint32_t work = Alloc(size, 16), out = Alloc(4);
    EXPECT_EQ(CallR(addr::kSndBBlockDecoderCreate, {channels, plain ? 1u : 0u, work, size, out}), kDecoderOk);
    d_ = Word(out);
    HeaderBytes h;
    h.channels = channels, h.block_size = kBlockSize, h.pairing = 0;
    const Bytes bytes = h.Build();
    EXPECT_EQ(CallR(addr::kSndBBlockDecoderSetUp, {d_, GuardedInput(std::span<const uint8_t>(bytes)), bytes.size(), 0, 0, 0}),
              kDecoderOk);
    consumed_ = Alloc(4);
    count_ = Alloc(4);
    return d_;
  }
  uint32_t Put(const Bytes& bytes, size_t split = SIZE_MAX) {
    // The default split is clamped to the whole size, which puts everything in the first piece. An
    // empty piece is passed as address 0 with size 0, so split 0 tests a block that arrives only
    // in the second.
    split = std::min(split, bytes.size());
    const uint32_t a = split ? GuardedInput(std::span<const uint8_t>(bytes.data(), split)) : 0;
    const uint32_t b = bytes.size() > split ? GuardedInput(std::span<const uint8_t>(bytes.data() + split, bytes.size() - split)) : 0;
    return CallR(addr::kSndBBlockDecoderPutBlock, {d_, a, split, b, bytes.size() - split, consumed_});
  }
  static Bytes Block() {
    Bytes b(kBlockSize, 0);
    b[0] = b[1] = 0xFF;
    return b;
  }
  // One step into fresh output areas; answers the delivered count.
  int32_t Step(uint32_t outputs) {
    // A count no step delivers, so a decode call that left it unwritten would show.
    rex::Store32(base(), count_, 0xDDDD);
    EXPECT_EQ(CallR(addr::kSndBBlockDecoderDecode, {d_, outputs, 128, 1, count_}), kDecoderOk);
    return SWord(count_);
  }
  int32_t State() const { return SWord(d_ + decoder::kBlockState); }
  int64_t Skip() const { return int64_t(rex::Load64(base(), d_ + decoder::kSkip)); }
  void Range(int64_t skip, int64_t count) { Call(addr::kSndBBlockDecoderSetRange, {d_, uint64_t(skip), uint64_t(count)}); }

  uint32_t d_ = 0, consumed_ = 0, count_ = 0;
};

TEST_F(BlockDecodeTest, PutBlockResults) {
  Make();
  EXPECT_EQ(Put({}), kDecoderNeedMore);
  EXPECT_EQ(Word(consumed_), 0u);
  // The bytes before the first 0xFF are to be dropped, so the next attempt starts on a possible
  // sync.
  EXPECT_EQ(Put({1, 2, 3, 0xFF, 5, 6, 7, 8, 9, 10}), kDecoderDrop);
  EXPECT_EQ(Word(consumed_), 3u);
  // The sync is there but only 3 of the 200 bytes are: the answer is still a drop, of 0 bytes.
  EXPECT_EQ(Put({0xFF, 0xFF, 0}), kDecoderDrop);
  EXPECT_EQ(Word(consumed_), 0u);
  EXPECT_EQ(Put({1, 2, 0xFF}, 0), kDecoderDrop);  // only a second piece
  EXPECT_EQ(Word(consumed_), 2u);
  Bytes lost = Block();
  // With the second sync byte gone, the search starts after byte 0, or it would find that 0xFF
  // again and drop nothing; it stops at byte 40.
  lost[1] = 0;
  lost[40] = 0xFF;
  EXPECT_EQ(Put(lost), kDecoderDrop);
  EXPECT_EQ(Word(consumed_), 40u);
  lost[40] = 0;
  EXPECT_EQ(Put(lost), kDecoderDrop);
  EXPECT_EQ(Word(consumed_), kBlockSize);
  EXPECT_EQ(State(), 0);
  // Split 1 divides the two sync bytes between the pieces. The marker at byte 150 differs for each
  // split (201, 2, 78, 1), so a copy left from the round before cannot pass.
  for (size_t split : {size_t(kBlockSize), size_t(1), size_t(77), size_t(0)}) {
    Bytes b = Block();
    b[150] = uint8_t(split + 1);
    EXPECT_EQ(Put(b, split), kDecoderOk) << split;
    EXPECT_EQ(Word(consumed_), kBlockSize);
    EXPECT_EQ(State(), 1);
    EXPECT_EQ(rex::Load8(base(), Word(d_ + decoder::kBlockBuffer) + 150), uint8_t(split + 1));
  }
}

TEST_F(BlockDecodeTest, LostSyncLeavesABlockBeingDecodedIntact) {
  Make();
  Bytes b = Block();
  b[100] = 0x5A;
  ASSERT_EQ(Put(b), kDecoderOk);
  Range(0, 1 << 20);
  const uint32_t outputs = Alloc(4), area = Alloc(512);
  rex::Store32(base(), outputs, area);
  EXPECT_EQ(Step(outputs), 128);
  // Without a 0xFF the sync check fails. The buffer still has to serve the later subblocks of the
  // current block, so a rejected block may not be copied over it.
  Bytes lost(kBlockSize, 0x11);
  EXPECT_EQ(Put(lost), kDecoderDrop);
  EXPECT_EQ(rex::Load8(base(), Word(d_ + decoder::kBlockBuffer) + 100), 0x5A);
  EXPECT_EQ(rex::Load8(base(), Word(d_ + decoder::kBlockBuffer)), 0xFF);
}

TEST_F(BlockDecodeTest, NotSetUp) {
  const uint32_t work = Alloc(5000, 16), out = Alloc(4);
  ASSERT_EQ(CallR(addr::kSndBBlockDecoderCreate, {1, 0, work, 5000, out}), kDecoderOk);
  d_ = Word(out);
  consumed_ = Alloc(4);
  count_ = Alloc(4);
  EXPECT_EQ(Put(Block()), kDecoderNotSetUp);
  EXPECT_EQ(CallR(addr::kSndBBlockDecoderDecode, {d_, 0, 128, 1, count_}), kDecoderNotSetUp);
}

// The counts and block states a sequence of steps goes through, from a fresh block each time one is
// needed.
struct Trace {
  std::vector<int32_t> counts;
  std::vector<int64_t> skips;  // at each step's start
};

TEST_F(BlockDecodeTest, SkipAndRemainingSequences) {
  const uint32_t outputs = Alloc(4), area = Alloc(512);
  rex::Store32(base(), outputs, area);
  const auto run = [&](int64_t skip, int64_t remaining, int steps) {
    Make();
    Range(skip, remaining);
    Trace t;
    const uint32_t needs = Alloc(4);
    for (int i = 0; i < steps; ++i) {
      Call(addr::kSndBBlockDecoderNeedsBlock, {d_, needs});
      if (Word(needs)) { EXPECT_EQ(Put(Block()), kDecoderOk); }
      // Taken before the step, so skips[i] goes with counts[i]: 200 - 128 = 72 at step 1, which
      // then delivers 128 - 72 = 56.
      t.skips.push_back(Skip());
      t.counts.push_back(Step(outputs));
    }
    return t;
  };
  // Skip 200: subblock 0 synthesised without delivery, then 56, then 128s.
  Trace t = run(200, 10000, 4);
  EXPECT_EQ(t.counts, (std::vector<int32_t>{0, 56, 128, 128}));
  EXPECT_EQ(t.skips, (std::vector<int64_t>{200, 72, 0, 0}));
  // Skip 2000: 7 passed over, one read, six read in the next block, one synthesised, 48 delivered.
  t = run(2000, 100000, 17);
  EXPECT_EQ(t.counts, (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 48, 128}));
  // A step takes 128 off the skip whether its subblock is passed over, read or synthesised: 2000 -
  // 8 * 128 = 976, six more steps leave 208 and one more 80, so step 15 delivers 128 - 80 = 48.
  EXPECT_EQ(t.skips[8], 976);
  EXPECT_EQ(t.skips[14], 208);
  EXPECT_EQ(t.skips[15], 80);
  // Remaining 100: one step of 100 finishes the block.
  t = run(0, 100, 1);
  EXPECT_EQ(t.counts, (std::vector<int32_t>{100}));
  // State 11 marks a used-up block, so NeedsBlock would ask for a new one before another step.
  EXPECT_EQ(State(), 11);
  // Block count × 1024 with no skip: 128 each; the eighth step finishes the block, the last one too.
  t = run(0, 2048, 16);
  EXPECT_EQ(t.counts, std::vector<int32_t>(16, 128));
  EXPECT_EQ(State(), 11);
}

TEST_F(BlockDecodeTest, PassOverMovesTheStateWithoutReading) {
  Make();
  ASSERT_EQ(Put(Block()), kDecoderOk);
  Range(2000, 100000);
  // Outputs address 0 suffices, as a step inside the skip delivers nothing.
  Step(0);
  EXPECT_EQ(State(), 3);
  EXPECT_EQ(Word(d_ + decoder::kBitPosition), 0u);
}

TEST_F(BlockDecodeTest, NullCountAndPlainMode) {
  Make(1, true);
  ASSERT_EQ(Put(Block()), kDecoderOk);
  Range(0, 1 << 20);
  const uint32_t outputs = Alloc(4), area = Alloc(512);
  rex::Store32(base(), outputs, area);
  rex::FillGuest(base(), area, 0x7E, 512);
  // A count address of 0 is accepted; the state checked next shows that the step still ran.
  EXPECT_EQ(CallR(addr::kSndBBlockDecoderDecode, {d_, outputs, 128, 1, 0}), kDecoderOk);
  EXPECT_EQ(State(), 3);
  EXPECT_EQ(Step(outputs), 128);
  // In plain mode a step reports 128 samples and moves the state but leaves the output area alone,
  // here over two steps.
  for (uint32_t i = 0; i < 512; ++i) ASSERT_EQ(rex::Load8(base(), area + i), 0x7E) << i;
}

// Any bytes through the player's loop: a header and blocks with seeded flips and cuts, in two pieces
// that each end at a no-access page, into outputs of exactly one subblock.
TEST_F(BlockDecodeTest, FlippedAndCutStreams) {
  rex::Store32(base(), addr::kNotifyCallback, 0);
  auto call = [&](uint32_t address, std::initializer_list<uint64_t> args) { return uint64_t(CallR(address, args)); };
  const auto zeros = [&](uint32_t n) { return GuardedInput(Bytes(n, 0)); };
  std::mt19937 rng(88);
  uint64_t decoded = 0;
  for (int round = 0; round < 40; ++round) {
    HeaderBytes h;
    h.channels = 1 + rng() % 4;
    h.pairing = h.channels % 2 == 0 ? 1 : 0;
    h.block_size = 0x100;
    h.blocks = 3;
    h.leading = rng() % 300;
    Bytes bytes = h.Build();
    for (int b = 0; b < 3; ++b) {
      bytes.insert(bytes.end(), {0xFF, 0xFF});
      for (uint32_t i = 2; i < h.block_size; ++i) bytes.push_back(uint8_t(rng()));
    }
    // Flips come before the cut: the cut may leave 0 bytes, and a remainder by a size of 0 is
    // undefined.
    for (int f = int(rng() % 6); f > 0; --f) bytes[rng() % bytes.size()] ^= uint8_t(1u << (rng() % 8));
    if (rng() % 3 == 0) bytes.resize(rng() % bytes.size());
    audio_b_base::testing::BlockPlaces at{};
    at.size = uint32_t(bytes.size());
    // The + 1 lets the split fall on either end, leaving one piece empty, and keeps the remainder
    // defined for an empty stream.
    at.split = uint32_t(rng() % (at.size + 1));
    at.piece1 = GuardedInput(std::span<const uint8_t>(bytes.data(), at.split));
    at.piece2 = GuardedInput(std::span<const uint8_t>(bytes.data() + at.split, at.size - at.split));
    at.words = zeros(16);
    at.outputs = zeros(4 * kMaxChannels);
    // Outputs exist for kMaxChannels, not just h.channels, and each holds exactly one subblock, so
    // a write past its end is caught.
    for (uint32_t c = 0; c < kMaxChannels; ++c) rex::Store32(base(), at.outputs + 4 * c, zeros(4 * kCoefficients));
    at.work_size = 3584 * h.channels + 1024;
    at.work = zeros(at.work_size);
    decoded += audio_b_base::testing::ExerciseBlockStream(base(), at, h.channels, rng() % 2 == 0, call,
        [&](bool ok, const char* what) { EXPECT_TRUE(ok) << what << ", round " << round; });
  }
  // Keeps the test from passing merely because each stream was rejected early.
  EXPECT_GT(decoded, 0u) << "no round got as far as decoding";
}

}  // namespace
}  // namespace game::audio_b_base
