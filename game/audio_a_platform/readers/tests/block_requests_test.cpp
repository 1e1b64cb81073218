// The pool of block decode requests and a request's states: allocation in index order, prepare while
// idle, submit, process, acknowledge, reset; the description's histories and scramble words moved in
// and out; a job decoded through the request as the decoders decode it.
#include <gtest/gtest.h>

#include "readers_test.h"

namespace game::audio_a_platform::testing {
namespace {

class BlockRequestsTest : public ReadersTest {
 protected:
  void SetUp() override {
    ReadersTest::SetUp();
    Run(addr::kSndABlockPoolClear);
  }
  uint32_t State(uint32_t r) { return Run(addr::kSndABlockGetState, {r}); }
};

TEST_F(BlockRequestsTest, PoolOfThirtyTwo) {
  int16_t c1 = 0, c2 = 0;
  {
    const uint32_t out = Alloc(4);
    Call(addr::kSndAPredictorCoefficients, {500, 44100, out, out + 2});
    c1 = SH(out), c2 = SH(out + 2);
  }
  std::vector<uint32_t> taken;
  for (uint32_t i = 0; i < 32; ++i) {
    const uint32_t r = Run(addr::kSndABlockRequestAlloc);
    ASSERT_EQ(r, addr::kSndABlockPool + i * block_request::kBytes);
    EXPECT_EQ(W(r + block_request::kInUse), 1u);
    EXPECT_EQ(W(r + block_request::kPoolIndex), i);
    EXPECT_EQ(SH(r + block_request::kCoefficient1), c1);
    EXPECT_EQ(SH(r + block_request::kCoefficient2), c2);
    taken.push_back(r);
  }
  EXPECT_EQ(Run(addr::kSndABlockRequestAlloc), 0u);
  // Free five, then five come back, each cleared, in index order.
  for (uint32_t i : {5u, 9u, 17u, 30u, 31u}) {
    rex::Store32(base(), taken[i] + block_request::kHistory0, 0x12345678);
    Run(addr::kSndABlockRequestFree, {taken[i]});
  }
  Run(addr::kSndABlockRequestFree, {0});
  for (uint32_t i : {5u, 9u, 17u, 30u, 31u}) {
    const uint32_t r = Run(addr::kSndABlockRequestAlloc);
    EXPECT_EQ(r, taken[i]);
    EXPECT_EQ(W(r + block_request::kPoolIndex), i);
    EXPECT_EQ(W(r + block_request::kHistory0), 0u);
    EXPECT_EQ(W(r + block_request::kHistory1), 0u);
  }
  EXPECT_EQ(Run(addr::kSndABlockRequestAlloc), 0u);
}

TEST_F(BlockRequestsTest, StatesAndTheirGuards) {
  const uint32_t r = Run(addr::kSndABlockRequestAlloc);
  const uint32_t in = Bytes(std::vector<uint8_t>(36, 0)), out = Alloc(256);
  // Processing an idle request decodes nothing.
  Run(addr::kSndABlockProcess, {r});
  EXPECT_EQ(State(r), block_request::kIdle);
  EXPECT_EQ(Run(addr::kSndABlockPrepareMono, {r, in, 2, out, 0}), 1u);
  Run(addr::kSndABlockSubmit, {r});
  EXPECT_EQ(State(r), block_request::kSubmitted);
  // A submitted job is kept: prepare answers 0, a second submit changes nothing.
  EXPECT_EQ(Run(addr::kSndABlockPrepareMono, {r, in + 18, 1, out + 64, 0}), 0u);
  EXPECT_EQ(Run(addr::kSndABlockPreparePairs, {r, in + 18, 1, out + 64, 0}), 0u);
  rex::Store32(base(), r + block_request::kResult, 77);
  Run(addr::kSndABlockSubmit, {r});
  EXPECT_EQ(S(r + block_request::kResult), 77);
  EXPECT_EQ(W(r + block_request::kInputBlocks), in);
  EXPECT_EQ(W(r + block_request::kKind), block_request::kMono);
  Run(addr::kSndABlockProcess, {r});
  EXPECT_EQ(State(r), block_request::kDone);
  EXPECT_EQ(RunS(addr::kSndABlockGetResult, {r}), 2);
  // Done: processing again decodes nothing more, submit waits for the acknowledgement.
  rex::Store32(base(), r + block_request::kResult, 5);
  Run(addr::kSndABlockProcess, {r});
  Run(addr::kSndABlockSubmit, {r});
  EXPECT_EQ(RunS(addr::kSndABlockGetResult, {r}), 5);
  EXPECT_EQ(State(r), block_request::kDone);
  Run(addr::kSndABlockAcknowledge, {r});
  EXPECT_EQ(State(r), block_request::kIdle);
  Run(addr::kSndABlockAcknowledge, {r});
  EXPECT_EQ(State(r), block_request::kIdle);
  // Reset: any state back to idle, both histories cleared.
  Run(addr::kSndABlockSubmit, {r});
  rex::Store32(base(), r + block_request::kHistory0, 0x11112222);
  rex::Store32(base(), r + block_request::kHistory1, 0x33334444);
  Run(addr::kSndABlockReset, {r});
  EXPECT_EQ(State(r), block_request::kIdle);
  EXPECT_EQ(W(r + block_request::kHistory0), 0u);
  EXPECT_EQ(W(r + block_request::kHistory1), 0u);
}

TEST_F(BlockRequestsTest, HistoriesAndScrambleWordsMoveBetweenDescriptionAndRequest) {
  const uint32_t r = Run(addr::kSndABlockRequestAlloc);
  const uint32_t words = Alloc(32);
  LayWords(words, {0x00010002, 0x00030004});  // newest[2], older[2]
  Run(addr::kSndABlockLoadHistory, {r, words, words + 4});
  EXPECT_EQ(W(r + block_request::kHistory0), 0x00010003u);
  EXPECT_EQ(W(r + block_request::kHistory1), 0x00020004u);
  rex::FillGuest(base(), words, 0, 8);
  Run(addr::kSndABlockSaveHistory, {r, words, words + 4});
  EXPECT_EQ(W(words), 0x00010002u);
  EXPECT_EQ(W(words + 4), 0x00030004u);
  Run(addr::kSndABlockSetScramble, {r, 0x1234, 0xFFFF, 0x8001});
  Run(addr::kSndABlockGetScramble, {r, words + 16, words + 18, words + 20});
  EXPECT_EQ(H(words + 16), 0x1234u);
  EXPECT_EQ(H(words + 18), 0xFFFFu);
  EXPECT_EQ(H(words + 20), 0x8001u);
  // The cutoff sets the coefficients as the predictor computes them.
  Run(addr::kSndABlockSetCutoff, {r, 22050, 1000});
  const uint32_t out = Alloc(4);
  Call(addr::kSndAPredictorCoefficients, {1000, 22050, out, out + 2});
  EXPECT_EQ(H(r + block_request::kCoefficient1), H(out));
  EXPECT_EQ(H(r + block_request::kCoefficient2), H(out + 2));
}

// A two-channel job decodes through the pairs decoder with the request's words; an odd count is
// decoded as its pairs, reported as such, and raises the odd-count flag.
TEST_F(BlockRequestsTest, TwoChannelJobs) {
  const uint32_t r = Run(addr::kSndABlockRequestAlloc);
  Run(addr::kSndABlockSetScramble, {r, 7, 3, 1});
  std::vector<uint8_t> blocks(7 * 18, 0x21);
  for (size_t k = 0; k < 7; ++k) blocks[18 * k] = 0;  // small positive headers
  const uint32_t in = Bytes(blocks), left = Alloc(512), right = Alloc(512);
  EXPECT_EQ(W(addr::kSndABlockOddCount), 0u);
  ASSERT_EQ(Run(addr::kSndABlockPreparePairs, {r, in, 7, left, right}), 1u);
  Run(addr::kSndABlockSubmit, {r});
  Run(addr::kSndABlockProcess, {r});
  EXPECT_EQ(RunS(addr::kSndABlockGetResult, {r}), 6);
  EXPECT_EQ(W(addr::kSndABlockOddCount), 1u);
  // The same blocks through the decoder directly give the same samples, state and histories.
  const uint32_t words = Alloc(32), l2 = Alloc(512), r2 = Alloc(512);
  rex::Store16(base(), words + 8, 7);
  const uint32_t c1 = H(r + block_request::kCoefficient1), c2 = H(r + block_request::kCoefficient2);
  EXPECT_EQ(RunStack(addr::kSndABlockDecodeStereo, {in, 6, l2, words, r2, words + 4, c1, c2, words + 8, 3, 1}), 6);
  EXPECT_EQ(Read(left, 192), Read(l2, 192));
  EXPECT_EQ(Read(right, 192), Read(r2, 192));
  EXPECT_EQ(H(r + block_request::kScrambleState), H(words + 8));
  EXPECT_EQ(W(r + block_request::kHistory0), W(words));
  EXPECT_EQ(W(r + block_request::kHistory1), W(words + 4));
}

}  // namespace
}  // namespace game::audio_a_platform::testing
