// The block-format header reader and decode step over a recording block decoder: refusals and short
// data, the descrambling triple, the plan and the account of the Part's worked job, the fold past the
// ring's end, and one whole decode step with its provider and consumer.
#include <map>

#include "formats_test.h"
#include "rex/testing/oracle.h"

namespace game::audio_a_platform::testing {
namespace {


// Runs the header reader, the plan, the account and the decode step with the block decoder
// replaced by fakes that record their calls. A test lays a description in guest memory, runs one
// function, then checks the description's fields and the arguments the fakes received. What the
// decoder reports is set through two members of the fixture, which the state and result fakes read
// when they are called. The output ring holds two channel planes one after the other, each with
// room past its end for a block that runs over.
class BlockReaderTest : public FormatsTest {
 protected:
  // A handle that the tests only compare with what the fakes received.
  static constexpr uint32_t kDecoder = 0x5EC0DE00;
  static constexpr uint32_t kProvider = 0x8FFF2000, kConsumer = 0x8FFF2004;

  void SetUp() override {
    FormatsTest::SetUp();
    // Two planes of 8192 + 96 samples at 2 bytes each, plus 64 spare bytes.
    ring_ = Alloc(2 * (8192 + 96) * 2 + 64);
    // With 0 here an odd input address is refused, which RefusalsAndShortData relies on.
    FakeAt(audio_a_core::addr::kSndAInfoOddInputAllowed).Returns(0);
    for (uint32_t a : {addr::kSndABlockSetScramble, addr::kSndABlockSetCutoff, addr::kSndABlockLoadHistory,
                       addr::kSndABlockPrepareMono, addr::kSndABlockPreparePairs, addr::kSndABlockSubmit,
                       addr::kSndABlockProcess, addr::kSndABlockAcknowledge, kProvider, kConsumer}) {
      // The pointers are used for the whole test, so each fake has to stay where it is after
      // set-up.
      recorded_[a] = &FakeAt(a);
    }
    // The lambdas read the members at call time, so a test can change the decoder's answers
    // between runs or in the middle of one.
    FakeAt(addr::kSndABlockGetState).Does([this](PPCContext& c, uint8_t*) { c.r3 = decoder_state_; });
    FakeAt(addr::kSndABlockGetResult).Does([this](PPCContext& c, uint8_t*) { c.r3 = decoded_blocks_; });
  }
  // Only the addresses listed in SetUp are in the map; at() throws for others, such as the state
  // and result fakes.
  const Fake& Calls(uint32_t a) { return *recorded_.at(a); }

  uint32_t Description() {
    const uint32_t info = Info();
    rex::Store32(base(), info + audio_a_core::sound_info::kDecoder, kDecoder);
    rex::Store32(base(), info + audio_a_core::sound_info::kOutputBase, ring_);
    rex::Store32(base(), info + audio_a_core::sound_info::kRingSamples, 8192);
    // The span is also the distance between the two channel planes, so the second channel starts
    // 8288 samples after the first.
    rex::Store32(base(), info + audio_a_core::sound_info::kRingSpanSamples, 8192 + 96);
    return info;
  }
  // Version 4 header, flags, no loop, info chunk at 36: 72 bytes.
  static std::vector<uint8_t> V4(int encoding, int flags) {
    // The length field 68 plus 4 gives the 72 bytes the reader returns. The flags are the byte
    // right after the version.
    return Pack(">HHBBBBIIHBB 4x HHHH hH 4sI16sHHHH 4x",
                            "0x8000, 68, " + std::to_string(encoding) + ", 18, 4, 2, 48000, 65536, 700, 4, " +
                                std::to_string(flags) + ", 11, 22, 33, 44, 0, 0, b'AINF', 20, b'0123456789abcdef', 900, "
                                "0, 10, 65408");
  }
  // The length passed to the reader equals the bytes laid before the guard page, so it may not
  // exceed the size of h.
  int32_t Read(uint32_t info, const std::vector<uint8_t>& h, uint32_t bytes) {
    return RunS(addr::kSndAHeaderRead, {info, GuardedInput(std::span(h).first(bytes)), bytes});
  }

  uint32_t ring_ = 0;
  uint32_t decoder_state_ = 0, decoded_blocks_ = 0;

 private:
  std::map<uint32_t, Fake*> recorded_;
};

// One good header is followed to both of its destinations, the description and the decoder calls.
TEST_F(BlockReaderTest, HeaderFieldsGoToTheDescriptionAndTheDecoder) {
  const std::vector<uint8_t> h = V4(3, 0);
  ASSERT_EQ(h.size(), 72u);
  const uint32_t info = Description();
  EXPECT_EQ(Read(info, h, 72), 72);
  EXPECT_EQ(int16_t(H(info + audio_a_core::sound_info::kFormatCode)), audio_a_core::sound_info::kFormatBlock);
  EXPECT_EQ(B(info + audio_a_core::sound_info::kChannels), 2);
  EXPECT_EQ(W(info + audio_a_core::sound_info::kSamplesPerBlock), 32u);
  EXPECT_EQ(H(info + audio_a_core::sound_info::kCutoff), 700);
  EXPECT_EQ(B(info + audio_a_core::sound_info::kHeaderVersion), 4);
  EXPECT_EQ(W(info + audio_a_core::sound_info::kTagLength), 20u);
  EXPECT_EQ(H(info + audio_a_core::sound_info::kOwnLevel), 900);
  EXPECT_EQ(int16_t(H(info + audio_a_core::sound_info::kChannelPosition + 2)), -128);
  // Reading the header also copies the ring's layout into the job fields.
  EXPECT_EQ(W(info + audio_a_core::sound_info::kJobRingSpanSamples), 8288u);
  EXPECT_EQ(W(info + audio_a_core::sound_info::kJobOutputBase), ring_);
  // With flags 0 the triple is all zeros, yet it is still sent, so the decoder does not keep the
  // triple of an earlier stream.
  ASSERT_EQ(Calls(addr::kSndABlockSetScramble).count(), 1u);
  const FakeCall& s = Calls(addr::kSndABlockSetScramble).calls()[0];
  EXPECT_EQ(std::vector<uint64_t>({s.r3, s.r4, s.r5, s.r6}), std::vector<uint64_t>({kDecoder, 0, 0, 0}));
  const FakeCall& cut = Calls(addr::kSndABlockSetCutoff).calls().at(0);
  EXPECT_EQ(std::vector<uint64_t>({cut.r3, cut.r4, cut.r5}), std::vector<uint64_t>({kDecoder, 48000, 700}));
  // Pair A holds the words at 24 and 28, pair B those at 26 and 30.
  const FakeCall& pairs = Calls(addr::kSndABlockLoadHistory).calls().at(0);
  EXPECT_EQ(pairs.r3, kDecoder);
  // The pairs are passed by address, so the values are read through r4 and r5.
  EXPECT_EQ(W(uint32_t(pairs.r4)), 11u << 16 | 33u);
  EXPECT_EQ(W(uint32_t(pairs.r5)), 22u << 16 | 44u);
}

TEST_F(BlockReaderTest, RefusalsAndShortData) {
  const std::vector<uint8_t> h = V4(3, 0);
  const uint32_t info = Description();
  // An odd address is refused whatever the data.
  const uint32_t odd = Alloc(80) + 1;
  rex::CopyToGuest(base(), odd, h.data(), h.size());
  // The data itself is good and complete, so only the address can be the cause.
  EXPECT_EQ(RunS(addr::kSndAHeaderRead, {info, odd, 72}), -1);
  // Each refusal leaves exactly one message, and taking the messages empties the sink for the next
  // check.
  EXPECT_EQ(TakeSink().size(), 1u);
  EXPECT_EQ(Read(info, V4(5, 0), 72), -1);
  EXPECT_EQ(TakeSink().size(), 1u);
  EXPECT_EQ(Read(info, V4(4, 0), 72), 72);  // the last type this system decodes
  // Even lengths: a guarded input ends at a page boundary, so an odd length starts at an odd address.
  for (uint32_t n = 0; n < 32; n += 2) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Read(info, h, n), 0);  // more data is needed
  }
  EXPECT_EQ(Read(info, h, 32), 72);  // the reader waits for the rest itself
  // Waiting for data is not an error, so none of the short reads may have left a message.
  EXPECT_TRUE(TakeSink().empty());
}

// Runs the derivation on its own first, then checks which triple the reader chooses for each range
// of flags.
TEST_F(BlockReaderTest, DescramblingTriple) {
  // The descrambler's data, as the game would lay it.
  for (uint32_t i = 0; i < addr::kDescrambleTableEntries; ++i) {
    // The odd multiplier makes the table entries differ from one another modulo 65536.
    rex::Store16(base(), addr::kDescrambleTable + 2 * i, uint16_t(i * 40503u + 7));
  }
  // Read as 16-bit words these are 1, 2, 3, the triple the derivation starts from.
  LayWords(addr::kDescrambleStarts, {0x00010002, 0x00030000});
  LayString(addr::kDescrambleKeyFormat, "%08u");
  LayWords(addr::kDescrambleDefaults, {0x00050006, 0x00070000});
  const uint32_t key = Alloc(16);
  // The text that the format above gives for the 65536 samples in the V4 header, so the reader
  // must arrive at the same triple.
  LayString(key, "00065536");
  const uint32_t out = Alloc(8);
  ASSERT_EQ(RunS(addr::kSndADescrambleDerive, {key, 8, out, out + 2, out + 4}), 0);
  const std::vector<uint64_t> derived = {H(out), H(out + 2), H(out + 4)};
  // A result equal to the starting triple would mean that the key had no effect.
  EXPECT_NE(derived, std::vector<uint64_t>({1, 2, 3}));
  // A null key of length 0 succeeds and gives zeros, not the starting triple.
  EXPECT_EQ(RunS(addr::kSndADescrambleDerive, {0, 0, out, out + 2, out + 4}), 0);
  EXPECT_EQ(W(out), 0u);

  struct Case {
    int version_flags;
    std::vector<uint64_t> triple;
  } cases[] = {
      {16, derived},       // flags 16 and up: from the key text of the sample count
      {8, {5, 6, 7}},      // flags 8-15: the given triple, here the defaults
      {7, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version_flags);
    const uint32_t info = Description();
    // The fakes gather calls over the whole test, so the count before the read is the index of the
    // call it makes.
    const size_t before = Calls(addr::kSndABlockSetScramble).count();
    ASSERT_EQ(Read(info, V4(3, c.version_flags), 72), 72);
    const FakeCall& s = Calls(addr::kSndABlockSetScramble).calls().at(before);
    EXPECT_EQ(std::vector<uint64_t>({s.r4, s.r5, s.r6}), c.triple);
  }
  // A version 3 header never descrambles.
  const std::vector<uint8_t> v3 = Pack(">HHBBBBIIHBB hH 4sI16sHHHH 4x",
                                                   "0x8000, 56, 3, 18, 4, 2, 48000, 65536, 500, 3, 16, 0, 0, "
                                                   "b'AINF', 20, b'0123456789abcdef', 900, 0, 10, 65408");
  // The flags byte is 16 here, which in version 4 would select the derived triple.
  const size_t before = Calls(addr::kSndABlockSetScramble).count();
  ASSERT_EQ(Read(Description(), v3, 60), 60);
  const FakeCall& s = Calls(addr::kSndABlockSetScramble).calls().at(before);
  EXPECT_EQ(std::vector<uint64_t>({s.r4, s.r5, s.r6}), std::vector<uint64_t>({0, 0, 0}));
}

// The job fields of a description ready to plan.
void LayJob(uint8_t* base, uint32_t info, int32_t rem, int32_t wofs, int32_t contig, int32_t units, int32_t ch) {
  // Fixed for these tests: blocks of 18 bytes that hold 32 samples, in a ring of 8192 samples with
  // a span of 8288.
  rex::Store32(base, info + audio_a_core::sound_info::kJobSamplesPerBlock, 32);
  rex::Store32(base, info + audio_a_core::sound_info::kJobRemaining, uint32_t(rem));
  rex::Store32(base, info + audio_a_core::sound_info::kJobWriteOffset, uint32_t(wofs));
  rex::Store32(base, info + audio_a_core::sound_info::kJobRingSamples, 8192);
  rex::Store32(base, info + audio_a_core::sound_info::kJobRingSpanSamples, 8288);
  rex::Store32(base, info + audio_a_core::sound_info::kJobContiguous, uint32_t(contig));
  rex::Store32(base, info + audio_a_core::sound_info::kJobInputUnits, uint32_t(units));
  rex::Store32(base, info + audio_a_core::sound_info::kJobChannels, uint32_t(ch));
  rex::Store32(base, info + audio_a_core::sound_info::kJobBlockBytes, 18);
  rex::Store32(base, info + audio_a_core::sound_info::kJobInput, 0x40001000);
  // Taken from the description, so the ring's base must be set there first, as Description() does.
  rex::Store32(base, info + audio_a_core::sound_info::kJobOutputBase, rex::Load32(base, info + audio_a_core::sound_info::kOutputBase));
}

TEST_F(BlockReaderTest, PlanAndAccountOfTheWorkedJob) {
  const uint32_t info = Description();
  // 100 samples need 4 blocks of 32 per channel. That is less than the 40 input blocks (20 per
  // channel) or the 192 samples up to the ring's end would allow.
  LayJob(base(), info, 100, 8000, 192, 40, 2);
  Run(addr::kSndABlockPlan, {info});
  ASSERT_EQ(Calls(addr::kSndABlockPreparePairs).count(), 1u);
  const FakeCall& job = Calls(addr::kSndABlockPreparePairs).calls()[0];
  EXPECT_EQ(job.r3, kDecoder);
  EXPECT_EQ(job.r4, 0x40001000u);
  EXPECT_EQ(job.r5, 8u);  // n = 4 blocks per channel
  EXPECT_EQ(job.r6, ring_ + 2 * 8000);
  // The second channel writes at the same offset one span further on; the factor 2 turns samples
  // into bytes.
  EXPECT_EQ(job.r7, ring_ + 2 * (8288 + 8000));
  EXPECT_EQ(Calls(addr::kSndABlockSubmit).count(), 1u);

  // The decoder counts blocks over both channels, so 8 blocks are 4 per channel, 128 samples.
  decoded_blocks_ = 8;
  Run(addr::kSndABlockAccount, {info});
  EXPECT_EQ(W(info + audio_a_core::sound_info::kBlockSamples), 100u);  // 128 less the overshoot of 28
  // The input is charged for all 8 blocks, although 28 samples of the output are dropped.
  EXPECT_EQ(W(info + audio_a_core::sound_info::kBlockInputBytes), 8u * 18);

  // Mono, nothing left to decode: the decoder gets 0 blocks, never a negative count.
  LayJob(base(), info, -100, 0, 8192, 40, 1);
  Run(addr::kSndABlockPlan, {info});
  EXPECT_EQ(Calls(addr::kSndABlockPrepareMono).calls().at(0).r5, 0u);
}

TEST_F(BlockReaderTest, SamplesPastTheRingsEndFoldToItsStart) {
  const uint32_t info = Description();
  for (uint32_t plane = 0; plane < 2; ++plane) {
    // The room past each plane's end gets 1 to 96 and 1001 to 1096. No value is 0, so a copied
    // sample can be told from an untouched one.
    for (uint32_t i = 0; i < 96; ++i) {
      rex::Store16(base(), ring_ + 2 * (plane * 8288 + 8192 + i), uint16_t(plane * 1000 + i + 1));
    }
  }
  // Writing starts at 8150, so 128 samples reach 8278, which is 86 past 8192.
  LayJob(base(), info, 1000, 8150, 8192, 40, 2);
  decoded_blocks_ = 8;  // 128 samples per channel: 86 past the end
  Run(addr::kSndABlockAccount, {info});
  EXPECT_EQ(W(info + audio_a_core::sound_info::kBlockSamples), 128u);
  for (uint32_t plane = 0; plane < 2; ++plane) {
    EXPECT_EQ(H(ring_ + 2 * plane * 8288), plane * 1000 + 1);
    // Index 85 is the last of the 86 folded samples.
    EXPECT_EQ(H(ring_ + 2 * (plane * 8288 + 85)), plane * 1000 + 86);
    EXPECT_EQ(H(ring_ + 2 * (plane * 8288 + 86)), 0);  // no further
  }
}

TEST_F(BlockReaderTest, DecodeStepRunsProviderDecoderAndConsumer) {
  const uint32_t info = Description();
  // Offset, contiguous room and remaining count are left at 0, so the values seen later must come
  // from the provider.
  LayJob(base(), info, 0, 0, 0, 40, 1);
  rex::Store32(base(), info + audio_a_core::sound_info::kProvider, kProvider);
  rex::Store32(base(), info + audio_a_core::sound_info::kProviderUser, 0xAB);
  rex::Store32(base(), info + audio_a_core::sound_info::kConsumer, kConsumer);
  rex::Store32(base(), info + audio_a_core::sound_info::kConsumerUser, 0xCD);
  FakeAt(kProvider).Does([](PPCContext& c, uint8_t* b) {
    // The provider answers through the addresses in r4 to r6. Offset 64 and 8128 contiguous
    // samples together reach the ring's end at 8192.
    rex::Store32(b, uint32_t(c.r4), 64);    // offset
    rex::Store32(b, uint32_t(c.r5), 8128);  // contiguous
    rex::Store32(b, uint32_t(c.r6), 70);    // remaining: 3 blocks, overshoot 26
  });
  const Fake& consumer = FakeAt(kConsumer);
  // The decoder's answers change only when the process call runs, so the step has to ask for them
  // after it.
  FakeAt(addr::kSndABlockProcess).Does([this](PPCContext&, uint8_t*) { decoder_state_ = 3, decoded_blocks_ = 3; });

  rex::Store32(base(), info + audio_a_core::sound_info::kDecodeState, uint32_t(audio_a_core::sound_info::kIdle));
  Run(addr::kSndABlockDecodeStep, {info});
  EXPECT_EQ(consumer.count(), 0u);  // no input yet

  rex::Store32(base(), info + audio_a_core::sound_info::kDecodeState, uint32_t(audio_a_core::sound_info::kInputReady));
  Run(addr::kSndABlockDecodeStep, {info});
  // One step goes all the way from ready input to a finished block, because the fake decoder
  // completes at once.
  EXPECT_EQ(S(info + audio_a_core::sound_info::kDecodeState), audio_a_core::sound_info::kBlockFinished);
  // The job starts at the provider's offset of 64 samples, 128 bytes into the ring.
  EXPECT_EQ(Calls(addr::kSndABlockPrepareMono).calls().at(0).r6, ring_ + 2 * 64);
  EXPECT_EQ(Calls(addr::kSndABlockAcknowledge).count(), 1u);
  ASSERT_EQ(consumer.count(), 1u);
  EXPECT_EQ(consumer.calls()[0].r3, 0xCDu);
  // The consumer hears of the input used, 54 bytes, and of the samples gained: 3 x 32 = 96 less
  // the overshoot of 26, which is 70.
  EXPECT_EQ(consumer.calls()[0].r4, 3u * 18);
  EXPECT_EQ(consumer.calls()[0].r5, 70u);
}

}  // namespace
}  // namespace game::audio_a_platform::testing
