// Format recognition and the decode dispatch: the probe order over sox-made files (the probes and
// readers of the other formats recorded), the block format taken first, the job set-up and the
// decode states.
#include <fstream>
#include <iterator>
#include <string>

#include "formats_test.h"
#include "rex/testing/oracle.h"

namespace game::audio_a_platform::testing {
namespace {

// Runs the real recognition function with the four format probes and three of the readers faked.
// The WAVE reader is left real, so a WAVE file answers its true header length where the others
// answer a mark.
class RecogniseTest : public FormatsTest {
 protected:
  void SetUp() override {
    FormatsTest::SetUp();
    FakeAt(audio_a_core::addr::kSndAInfoOddInputAllowed).Returns(0);
    // The probes compare the tags the readers' formats carry; each reader answers its own mark.
    Probe(addr::kSndAIsPagedHeader, "PAGE", nullptr);
    Probe(addr::kSndAIsChunkedHeader, "RIFF", "WAVE");
    Probe(addr::kSndAIsAiffHeader, "FORM", "AIFF");
    Probe(addr::kSndAIsSunHeader, ".snd", nullptr);
    // Distinct marks, so the result alone tells which reader was chosen.
    FakeAt(addr::kSndAPagedOpen).Returns(1002);
    FakeAt(addr::kSndAAiffOpen).Returns(1003);
    FakeAt(addr::kSndASunOpen).Returns(1004);
  }
  // Fakes one probe: it notes its address, then answers 1 when the four bytes at 0 equal at0 and,
  // unless at8 is null, the four at 8 equal at8. "FORM" with "AIFF" needs both; ".snd" needs just
  // the first.
  void Probe(uint32_t address, const char* at0, const char* at8) {
    FakeAt(address).Does([this, address, at0, at8](PPCContext& c, uint8_t* b) {
      probed_.push_back(address);
      const std::string head = rex::LoadString(b, uint32_t(c.r3), 4).substr(0, 4);
      const std::string form = rex::LoadString(b, uint32_t(c.r3) + 8, 4).substr(0, 4);
      // The answer goes back in r3, over the data address, so both tags have to be loaded before
      // this.
      c.r3 = head == at0 && (at8 == nullptr || form == at8) ? 1 : 0;
    });
  }
  // Clears the record of probes first, so probed_ describes this call alone. The input is guarded
  // and passed with its exact size, which makes a read past the end show up.
  int32_t Recognise(uint32_t info, const std::vector<uint8_t>& bytes) {
    probed_.clear();
    return RunS(addr::kSndAInfoRecognise, {info, GuardedInput(bytes), uint32_t(bytes.size())});
  }
  static std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

  // Probe addresses in the order they were called; its size tells how far down the list
  // recognition went.
  std::vector<uint32_t> probed_;
};

// The probe count fixes the order: a WAVE file stops at the second probe, AIFF at the third and
// Sun at the fourth. The raw file has no header, so all four refuse it and the result is -1.
TEST_F(RecogniseTest, ProbeOrderOverSoxFiles) {
  if (!rex::testing::HasSox()) GTEST_SKIP() << "sox is not installed";
  rex::testing::OracleFiles files;
  struct Case {
    const char* file;
    int32_t result;
    size_t probes;
  } cases[] = {
      {"tone.aiff", 1003, 3},
      {"tone.au", 1004, 4},
      {"tone.wav", 44, 2},
      {"tone.raw", -1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(rex::testing::RunCommand("sox -R -n -r 8000 -c 1 -b 16 -e signed " + files.Path(c.file) +
                                         " synth 0.01 sine 300 >/dev/null 2>&1"));
    const uint32_t info = Info();
    // Info returns a zeroed record, so nonzero values are planted here; otherwise a field that was
    // never cleared would still read 0.
    rex::Store32(base(), info + audio_a_core::sound_info::kTagLength, 99);
    rex::Store16(base(), info + audio_a_core::sound_info::kChannelPosition, 5);
    EXPECT_EQ(Recognise(info, FileBytes(files.Path(c.file))), c.result);
    EXPECT_EQ(probed_.size(), c.probes);
    // The info chunk's fields are cleared for every stream.
    EXPECT_EQ(W(info + audio_a_core::sound_info::kTagLength), 0u);
    // The cleared position is -128, not 0, so the halfword has to be read as signed (0xFF80).
    EXPECT_EQ(int16_t(H(info + audio_a_core::sound_info::kChannelPosition)), -128);
  }
}

TEST_F(RecogniseTest, BlockMarkerWinsOverEveryProbe) {
  // 0x80 0x00 first, and "WAVE" at 8 as the chunked probe would want it: still the block format.
  std::vector<uint8_t> h = {0x80, 0x00, 0x00, 0x20, 0x03, 0x12, 0x04, 0x02, 'W', 'A', 'V', 'E', 0, 0, 0, 0};
  const uint32_t info = Info();
  EXPECT_EQ(Recognise(info, h), 0);  // the block reader wants its version bytes
  // No probe ran at all: the marker is looked at before them, even with a matching "WAVE" at 8.
  EXPECT_TRUE(probed_.empty());
  // The header-read mark is set although the reader answered 0.
  EXPECT_EQ(H(info + audio_a_core::sound_info::kHeaderRead), 1);
  EXPECT_EQ(Recognise(info, {0x80}), 0);
  EXPECT_EQ(Recognise(info, {'R', 'I', 'F', 'F', 0, 0}), 0);  // too short for any probe
  EXPECT_TRUE(probed_.empty());
}

// Units are whole ones, rounded down. For 16 bits and 2 channels a unit is 4 bytes, so 1000 bytes
// give 250. The block format divides by its block size instead: 1000 / 18 gives 55, with 10 bytes
// left over.
TEST_F(RecogniseTest, JobSetUpAndDecodeStates) {
  struct Case {
    int16_t format;
    uint8_t bits, channels, block_bytes;
    int32_t bytes;
    uint32_t units;
  } cases[] = {
      {audio_a_core::sound_info::kFormatWave, 16, 2, 4, 1000, 250},
      {audio_a_core::sound_info::kFormatBlock, 4, 2, 18, 1000, 55},
      {audio_a_core::sound_info::kFormatAiff, 8, 1, 1, 1000, 1000},
      {audio_a_core::sound_info::kFormatWave, 4, 1, 2, 1000, 0},  // a unit of 0 bytes gives no units
  };
  for (const Case& c : cases) {
    const uint32_t info = Info();
    rex::Store16(base(), info + audio_a_core::sound_info::kFormatCode, uint16_t(c.format));
    rex::Store8(base(), info + audio_a_core::sound_info::kBits, c.bits);
    rex::Store8(base(), info + audio_a_core::sound_info::kChannels, c.channels);
    rex::Store8(base(), info + audio_a_core::sound_info::kBlockBytes, c.block_bytes);
    // A nonzero start value, so that the reset to 0 checked below can be seen.
    rex::Store32(base(), info + audio_a_core::sound_info::kBlockSamples, 7);
    // The test lays nothing at this address; it is just expected back unchanged in the job's input
    // field.
    Run(addr::kSndAInfoSetInput, {info, 0x40000000, uint32_t(c.bytes)});
    EXPECT_EQ(W(info + audio_a_core::sound_info::kJobInputUnits), c.units);
    EXPECT_EQ(W(info + audio_a_core::sound_info::kJobInput), 0x40000000u);
    EXPECT_EQ(W(info + audio_a_core::sound_info::kBlockSamples), 0u);
  }

  const uint32_t info = Info();
  Run(addr::kSndAInfoMarkInputReady, {info});
  EXPECT_EQ(S(info + audio_a_core::sound_info::kDecodeState), audio_a_core::sound_info::kInputReady);
  rex::Store16(base(), info + audio_a_core::sound_info::kFormatCode, 7);
  Run(addr::kSndAInfoDecodeStep, {info});
  EXPECT_EQ(S(info + audio_a_core::sound_info::kDecodeState), audio_a_core::sound_info::kInputReady);  // no decoder for code 7

  const Fake& acknowledge = FakeAt(addr::kSndABlockAcknowledge);
  // Finishing a block acts on kBlockFinished. While the state is still kDecoding the call must
  // leave both the state and the write offset of 5 alone.
  rex::Store32(base(), info + audio_a_core::sound_info::kDecodeState, uint32_t(audio_a_core::sound_info::kDecoding));
  rex::Store32(base(), info + audio_a_core::sound_info::kWriteOffset, 5);
  Run(addr::kSndAInfoFinishBlock, {info});
  EXPECT_EQ(S(info + audio_a_core::sound_info::kDecodeState), audio_a_core::sound_info::kDecoding);
  EXPECT_EQ(W(info + audio_a_core::sound_info::kWriteOffset), 5u);
  rex::Store32(base(), info + audio_a_core::sound_info::kDecodeState, uint32_t(audio_a_core::sound_info::kBlockFinished));
  Run(addr::kSndAInfoFinishBlock, {info});
  EXPECT_EQ(S(info + audio_a_core::sound_info::kDecodeState), audio_a_core::sound_info::kIdle);
  EXPECT_EQ(W(info + audio_a_core::sound_info::kWriteOffset), 0u);
  // Counted over both finish calls, so exactly one acknowledge is allowed.
  EXPECT_EQ(acknowledge.count(), 1u);

  // Each other format code reaches its reader's decode step.
  const uint32_t steps[] = {addr::kSndAChunkedDecode, addr::kSndAConvertBe16, addr::kSndAAiffDecode,
                            addr::kSndASunDecode};
  // The table is indexed by code - 1, so code 3 must reach kSndAAiffDecode. The state is still
  // kIdle from the finish above, and the step is expected all the same.
  for (int16_t code = 1; code <= 4; ++code) {
    const Fake& step = FakeAt(steps[code - 1]);
    rex::Store16(base(), info + audio_a_core::sound_info::kFormatCode, uint16_t(code));
    Run(addr::kSndAInfoDecodeStep, {info});
    EXPECT_EQ(step.count(), 1u);
    // The step must be handed the same description record, in r3.
    EXPECT_EQ(step.calls()[0].r3, info);
  }
}

}  // namespace
}  // namespace game::audio_a_platform::testing
