// The WAVE header reader: files made by sox and ffmpeg against python3's wave module and soxi, and
// python-made files with the quirks the chunk walk must handle, each read against a guard page.
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "formats_test.h"
#include "rex/testing/oracle.h"

namespace game::audio_a_platform::testing {
namespace {

using rex::testing::RunCommand;

// Calls the real WAVE reader on whole files held in memory. Riff, Fmt, Chunk and Cat build such
// files piece by piece; WaveRead lays one in guest memory, runs the reader and copies the
// resulting fields out for comparison.
class WaveHeaderTest : public FormatsTest {
 protected:
  // The reader's result with the description fields it fills. Byte-wide fields are widened so they
  // compare directly with the unsigned numbers the oracles print.
  struct Read {
    int32_t result;
    uint32_t channels, rate, bits, total, block_bytes, samples_per_block;
    int16_t sample_encoding, format_code;
    uint8_t encoding;
  };
  // Each call starts from a fresh description. The ring fields are filled beforehand because the
  // reader is expected to carry the output base and the ring span over into the job part.
  Read WaveRead(const std::vector<uint8_t>& file, uint32_t ring_base = 0x1000) {
    const uint32_t info = Info();
    rex::Store32(base(), info + audio_a_core::sound_info::kOutputBase, ring_base);
    rex::Store32(base(), info + audio_a_core::sound_info::kRingSamples, 8192);
    rex::Store32(base(), info + audio_a_core::sound_info::kRingSpanSamples, 8288);
    // A planted value that shows whether the reader wrote the field; the 24-bit case relies on it
    // staying 0x7777.
    rex::Store16(base(), info + audio_a_core::sound_info::kSampleEncoding, 0x7777);
    Read r{};
    r.result = RunS(addr::kSndAWaveRead, {info, GuardedInput(file), uint32_t(file.size())});
    r.channels = B(info + audio_a_core::sound_info::kChannels);
    r.rate = W(info + audio_a_core::sound_info::kSampleRate);
    r.bits = B(info + audio_a_core::sound_info::kBits);
    r.total = W(info + audio_a_core::sound_info::kTotalSamples);
    r.block_bytes = B(info + audio_a_core::sound_info::kBlockBytes);
    r.samples_per_block = W(info + audio_a_core::sound_info::kSamplesPerBlock);
    r.sample_encoding = int16_t(H(info + audio_a_core::sound_info::kSampleEncoding));
    r.format_code = int16_t(H(info + audio_a_core::sound_info::kFormatCode));
    r.encoding = B(info + audio_a_core::sound_info::kEncoding);
    // A positive result is the header length, and the job fields are checked just then. With 0
    // (more data needed) or -1 (refused) nothing is claimed about them.
    if (r.result > 0) {
      EXPECT_EQ(H(info + audio_a_core::sound_info::kHeaderRead), 1);
      EXPECT_EQ(W(info + audio_a_core::sound_info::kJobChannels), r.channels);
      EXPECT_EQ(W(info + audio_a_core::sound_info::kJobBlockBytes), r.block_bytes);
      EXPECT_EQ(W(info + audio_a_core::sound_info::kJobOutputBase), ring_base);
      EXPECT_EQ(W(info + audio_a_core::sound_info::kJobRingSpanSamples), 8288u);
    }
    return r;
  }
  // A file that can't be opened gives an empty vector.
  static std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  // RIFF WAVE with the given chunks after the form header.
  static std::vector<uint8_t> Riff(const std::vector<uint8_t>& chunks) {
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    // The form's size covers the "WAVE" tag as well as the chunks, hence the 4. For a 24-byte
    // format chunk and a 408-byte data chunk it is 436, stored low byte first as B4 01 00 00.
    const uint32_t size = uint32_t(chunks.size() + 4);
    for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(size >> (8 * i));
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
  }
  // A complete 24-byte format chunk: 8 bytes of header and 16 of fields. Nothing is checked here,
  // so refused values such as rate 0 or 3 channels can be written too.
  static std::vector<uint8_t> Fmt(int tag, int channels, int rate, int bits) {
    // Whole bytes per frame, rounded down: 2 channels of 24 bits give 6, and 2 channels of 4 bits
    // give 1.
    const int align = channels * bits / 8;
    return Pack("<4sIHHIIHH", "b'fmt ', 16, " + std::to_string(tag) + ", " + std::to_string(channels) + ", " +
                                              std::to_string(rate) + ", " + std::to_string(rate * align) + ", " +
                                              std::to_string(align) + ", " + std::to_string(bits));
  }
  static std::vector<uint8_t> Chunk(const char* tag, uint32_t size, uint8_t fill = 0x11) {
    std::vector<uint8_t> out(tag, tag + 4);
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(size >> (8 * i)));
    // An odd body gets one pad byte that the size field doesn't count: size 13 writes 14 bytes
    // after the header.
    out.insert(out.end(), size + (size & 1), fill);
    return out;
  }
  static std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }
};

// channels, rate, bits, frames and data offset as python3's wave module and soxi read them.
constexpr const char* kWaveScript = R"(
import sys, wave, subprocess
path = sys.argv[1]
with open(path, 'rb') as f:
    w = wave.open(f)
    offset = f.tell()
    print(w.getnchannels(), w.getframerate(), 8 * w.getsampwidth(), w.getnframes(), offset)
for option in ('-c', '-r', '-b', '-s'):
    print(subprocess.run(['soxi', option, path], capture_output=True, text=True).stdout.strip())
)";

// Sixteen files, twelve from sox and four from ffmpeg, are read by two independent oracles and
// then by the guest reader.
TEST_F(WaveHeaderTest, SoxAndFfmpegFilesEqualPythonWaveAndSoxi) {
  if (!rex::testing::HasSox()) GTEST_SKIP() << "sox is not installed";
  rex::testing::OracleFiles files;
  {
    // The stream lives in its own block so that it is closed, and the script fully written, before
    // Python runs it.
    std::ofstream script(files.Path("wave_oracle.py"));
    script << kWaveScript;
  }
  struct Case {
    std::string name, command;
  };
  std::vector<Case> cases;
  for (int bits : {8, 16}) {
    for (int channels : {1, 2}) {
      for (int rate : {8000, 44100, 96000}) {
        const std::string name = "sox_" + std::to_string(bits) + "_" + std::to_string(channels) + "_" + std::to_string(rate);
        // WAVE holds 8-bit samples as unsigned and 16-bit ones as signed, so the encoding follows
        // the width.
        cases.push_back({name, "sox -R -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b " +
                                   std::to_string(bits) + (bits == 8 ? " -e unsigned " : " -e signed ") +
                                   files.Path(name + ".wav") + " synth 0.03 sine 440"});
      }
    }
  }
  for (int channels : {1, 2}) {
    for (const char* codec : {"pcm_u8", "pcm_s16le"}) {
      const std::string name = std::string("ffmpeg_") + codec + "_" + std::to_string(channels);
      cases.push_back({name, "ffmpeg -v quiet -y -f lavfi -i sine=frequency=440:sample_rate=48000:duration=0.03 -ac " +
                                 std::to_string(channels) + " -c:a " + codec + " " + files.Path(name + ".wav")});
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(RunCommand(c.command + " >/dev/null 2>&1"));
    const std::string path = files.Path(c.name + ".wav");
    ASSERT_TRUE(RunCommand("/usr/bin/python3 " + files.Path("wave_oracle.py") + " " + path + " > " + files.Path("out.txt")));
    std::istringstream expected(files.ReadText("out.txt"));
    uint32_t channels, rate, bits, frames, offset, sox_channels, sox_rate, sox_bits, sox_samples;
    // The script prints five numbers from the wave module and then one per line from soxi;
    // extraction skips the line breaks, so the order here must match the order printed there.
    ASSERT_TRUE(expected >> channels >> rate >> bits >> frames >> offset >> sox_channels >> sox_rate >> sox_bits >>
                sox_samples);
    // The oracles must agree with each other first, so that a later mismatch points at the reader.
    ASSERT_EQ(channels, sox_channels);
    ASSERT_EQ(rate, sox_rate);
    ASSERT_EQ(bits, sox_bits);
    ASSERT_EQ(frames, sox_samples);
    const Read r = WaveRead(FileBytes(path));
    // The result is compared with where Python stands after opening the file, at the first data
    // byte, and not with a fixed 44, since a tool may put other chunks before the data.
    EXPECT_EQ(r.result, int32_t(offset));
    EXPECT_EQ(r.channels, channels);
    EXPECT_EQ(r.rate, rate);
    EXPECT_EQ(r.bits, bits);
    EXPECT_EQ(r.total, frames);
    // One frame across all channels: 2 channels of 16 bits make 4 bytes.
    EXPECT_EQ(r.block_bytes, channels * bits / 8);
    EXPECT_EQ(r.samples_per_block, 1u);
    EXPECT_EQ(r.sample_encoding, bits == 16 ? audio_a_core::sound_info::kLinear16 : audio_a_core::sound_info::kLinear8);
    EXPECT_EQ(r.format_code, audio_a_core::sound_info::kFormatWave);
    EXPECT_EQ(r.encoding, 0xFF);
  }
}

TEST_F(WaveHeaderTest, ChunkWalkQuirks) {
  const auto data = Chunk("data", 400);
  // A LIST chunk of odd length whose body spells a data chunk header.
  std::vector<uint8_t> list = Pack("<4sI4sI", "b'LIST', 13, b'data', 2");
  // The packed pieces come to 16 bytes; this stretches them to the 8-byte header, the 13-byte body
  // and its pad byte, 22 in all. The false data header then lies wholly inside the body, and a
  // walk that searched for tags would stop there with 2 bytes of data.
  list.resize(8 + 13 + 1, 0);
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    int32_t result;
    uint32_t total;
  } cases[] = {
      {"canonical", Riff(Cat({Fmt(1, 2, 44100, 16), data})), 44, 100},
      {"format tag 0", Riff(Cat({Fmt(0, 1, 8000, 16), data})), 44, 200},
      {"floating point refused", Riff(Cat({Fmt(3, 2, 44100, 16), data})), -1, 0},
      {"three channels refused", Riff(Cat({Fmt(1, 3, 44100, 16), data})), -1, 0},
      {"24-bit passes", Riff(Cat({Fmt(1, 2, 44100, 24), data})), 44, 66},
      {"rate 0 refused", Riff(Cat({Fmt(1, 1, 0, 16), data})), -1, 0},
      {"bits 0 refused", Riff(Cat({Fmt(1, 1, 8000, 0), data})), -1, 0},
      // A header longer than a signed 16-bit length holds.
      {"data past 32759", Riff(Cat({Fmt(1, 1, 8000, 16), Chunk("JUNK", 40000), data})), 36 + 40008 + 8, 200},
      // The walk skips a chunk's contents, tags inside it included; odd sizes are padded.
      {"data inside LIST", Riff(Cat({Fmt(1, 1, 8000, 16), list, data})), 36 + 22 + 8, 200},
      {"data before fmt", Riff(Cat({data, Fmt(1, 1, 8000, 16)})), -1, 0},
  };
  // The expected total is the data size over the frame size, rounded down: 400 / 4 is 100 for
  // 16-bit stereo, and 400 / 6 is 66 for 24-bit stereo. It is compared just for files that are
  // accepted.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read r = WaveRead(c.file);
    EXPECT_EQ(r.result, c.result);
    if (c.result > 0) {
      EXPECT_EQ(r.total, c.total);
    }
  }
  // Index 4 is the 24-bit entry, so a case inserted above it in the table would shift this.
  const Read bits24 = WaveRead(cases[4].file);
  EXPECT_EQ(bits24.sample_encoding, 0x7777);  // left as it was
}

// The format chunk says 4 bits and a block of 1 byte, yet the description must show the decoded
// form: 16 bits and 4 bytes per stereo frame. The 400 data bytes therefore count as 100 samples.
TEST_F(WaveHeaderTest, FourBitDataCountsDecodedSamples) {
  const Read r = WaveRead(Riff(Cat({Fmt(1, 2, 22050, 4), Chunk("data", 400)})));
  EXPECT_EQ(r.result, 44);
  EXPECT_EQ(r.bits, 16u);
  EXPECT_EQ(r.block_bytes, 4u);
  EXPECT_EQ(r.samples_per_block, 1u);
  EXPECT_EQ(r.total, 100u);  // one sample per channel from every four bytes
  EXPECT_EQ(r.sample_encoding, audio_a_core::sound_info::kFourBit);
}

TEST_F(WaveHeaderTest, CutHeaderNeedsMoreDataAtEveryLength) {
  const std::vector<uint8_t> file = Riff(Cat({Fmt(1, 2, 44100, 16), Chunk("LIST", 26), Chunk("data", 40)}));
  // The form header, the format chunk, the LIST chunk with its 8-byte header, and the data chunk's
  // header: 78 bytes up to the first sample.
  const int32_t header = 12 + 24 + 34 + 8;
  // Starts at an empty input and ends one byte short of the whole 118-byte file, while the sizes
  // written inside it stay those of the full file.
  for (uint32_t n = 0; n < file.size(); ++n) {
    SCOPED_TRACE(n);
    const Read r = WaveRead(std::vector<uint8_t>(file.begin(), file.begin() + n));
    // Below 78 bytes the answer is 0, never -1, so a caller can tell a short header from a refused
    // one. From 78 on it is 78, even though the sample data is still cut.
    EXPECT_EQ(r.result, int32_t(n) < header ? 0 : header);
  }
}

}  // namespace
}  // namespace game::audio_a_platform::testing
