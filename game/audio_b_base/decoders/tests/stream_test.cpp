// Whole streams made by sox and encoded by twolame and ffmpeg: the core's allocations, scale-factor
// indices and requantised samples against a Python frame reader, and the front object's output and
// counts through a whole input and through a small ring fed in pieces.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "game/support/testing/oracle.h"
#include "mpeg_test.h"

namespace game::audio_b_base::mpeg {
namespace {

using game::support::testing::RunTool;

// One test signal and the way to encode it. The name becomes a file name in the shell command, so
// it must hold no spaces and neither of the keys IN and OUT.
struct Source {
  const char* name;
  const char* sox;      // the synth arguments
  // Goes into the sox command, and the tests also write it into the stream header, where it has to
  // agree with the encoded frames.
  uint32_t rate;
  std::string encode;   // the command, with IN and OUT
};

std::vector<uint8_t> ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Encodes `seconds` of the source; answers the raw frames (empty when a tool is missing).
std::vector<uint8_t> Encode(const Source& s, double seconds) {
  // The process id keeps test processes that run at the same time out of each other's files.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("corvane_layer2_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string wav = (dir / (std::string(s.name) + ".wav")).string(), mp2 = (dir / (std::string(s.name) + ".mp2")).string();
  // The -R switch makes sox repeat the same random numbers, so noise sources come out alike on
  // every run. The encoder starts only if sox succeeded.
  std::string cmd = "sox -R -n -r " + std::to_string(s.rate) + " -c 1 -b 16 " + wav + " synth " + std::to_string(seconds) +
                    " " + s.sox + " 2>/dev/null && " + s.encode + " >/dev/null 2>&1";
  // A key is replaced wherever it stands, also inside a longer word: the stereo test's IN.2.wav
  // turns into a second file beside the mono one.
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"IN", wav}, {"OUT", mp2}})
    for (size_t at; (at = cmd.find(key)) != std::string::npos;) cmd.replace(at, key.size(), value);
  if (std::system(cmd.c_str()) != 0) return {};
  auto bytes = ReadFile(mp2);
  std::filesystem::remove_all(dir);
  return bytes;
}

// The container: a version 6 mono stream header with the total, the frames, the end marker.
std::vector<uint8_t> Wrap(const std::vector<uint8_t>& frames, uint32_t rate, uint32_t total) {
  // The offset field is 28 and the frames begin four bytes after it, at 32. Rate and total are
  // stored high byte first, so 44100 becomes 00 00 AC 44. The last four bytes hold the end marker
  // that the sync search reports as 2.
  std::vector<uint8_t> h(32 + frames.size() + 4, 0);
  h[0] = 0x80, h[3] = 28, h[4] = 1, h[6] = 16, h[7] = 1;
  for (uint32_t i = 0; i < 4; ++i) h[8 + i] = uint8_t(rate >> (24 - 8 * i)), h[12 + i] = uint8_t(total >> (24 - 8 * i));
  h[18] = 6;
  std::copy(frames.begin(), frames.end(), h.begin() + 32);
  const uint8_t marker[4] = {0x80, 0x01, 0x00, 0x0C};
  std::copy(marker, marker + 4, h.end() - 4);
  return h;
}

const std::vector<Source>& Sources() {
  static const std::vector<Source> s = {
      {"sweep44", "sine 100-12000", 44100, "twolame -m m -b 128 IN OUT"},
      {"noise44crc", "whitenoise gain -6", 44100, "twolame -m m -p -b 192 IN OUT"},
      {"square32", "square 440 gain -10", 32000, "twolame -m m -b 96 IN OUT"},
      {"sweep48", "sine 200-9000", 48000, "ffmpeg -nostdin -y -i IN -ac 1 -c:a mp2 -b:a 128k OUT"},
      {"noise32low", "pinknoise gain -8", 32000, "ffmpeg -nostdin -y -i IN -ac 1 -c:a mp2 -b:a 48k OUT"},
      {"sweep24", "sine 100-8000", 24000, "twolame -m m -b 64 IN OUT"},
      {"silence16", "sine 0 gain -200", 16000, "ffmpeg -nostdin -y -i IN -ac 1 -c:a mp2 -b:a 32k OUT"},
      {"noise22", "pinknoise gain -6", 22050, "twolame -m m -b 48 IN OUT"},
  };
  return s;
}

// Reads up to the end of the line or the first word that is not a number; callers check the count
// where a short line would matter.
std::vector<double> Numbers(std::istringstream& line) {
  std::vector<double> v;
  for (double x; line >> x;) v.push_back(x);
  return v;
}

// Adds a complete front object run to the decoder fixture. Play feeds a wrapped stream through the
// input adapter and leaves the delivered samples in pcm_, which the next Play clears, so tests
// copy them before playing again.
class StreamTest : public MpegTest {
 protected:
  void SetUp() override {
    MpegTest::SetUp();
    // Takes one hold on the shared tables before each test. The thread test gives this hold back
    // so that it can start from unbuilt tables.
    Call(ba::decoders::kSndBMpegTablesAcquire);
  }
  // Builds the tables again from a seeded random window, so the output carries every step's work.
  void RandomWindow() {
    // The fixed seed gives the same window on every run, so a mismatch can be reproduced.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-0.05f, 0.05f);
    for (uint32_t i = 0; i < 512; ++i) rex::StoreF32(base(), ba::decoders::kWindowStorage + 4 * i, u(rng));
    // The tables count as unbuilt again, so the build below works from the window just written.
    rex::Store32(base(), ba::decoders::kSynthBuilt, 0);
    Call(ba::decoders::kSndBMpegSynthTablesBuild);
  }
  // Runs a front over the input through a ring of `capacity` bytes fed `piece` bytes per step (0: all
  // at once); answers the steps taken until state 3.
  uint32_t front_ = 0;
  uint32_t Play(const std::vector<uint8_t>& bytes, uint32_t capacity, uint32_t piece, uint32_t room = 1 << 20) {
    // With pieces, nothing is readable at first and the loop feeds the ring; without them, the
    // whole input counts as written from the start.
    SetInput(bytes, capacity, piece == 0 ? ~0u : 0);
    SetOutput(room);
    const uint32_t outputs = Alloc(8);
    rex::Store32(base(), outputs, output_);
    // The work area ends at a no-access page.
    const uint32_t area = GuardedInput(std::vector<uint8_t>(front::kMinArea, 0xCD));
    const uint32_t f = CallR3(ba::decoders::kSndBMpegFrontCreate, {input_, 1, outputs, area, front::kMinArea});
    EXPECT_NE(f, 0u);
    Call(ba::decoders::kSndBMpegFrontStart, {f});
    Call(ba::decoders::kSndBMpegFrontSetOutputBits, {f, 32});
    uint32_t steps = 0;
    // Kept so that a test can still ask the front for its state after Play has returned.
    front_ = f;
    // The step limit turns a decoder that stops making progress into a failed state check below
    // instead of a test that hangs.
    for (; steps < 200000 && CallR3(ba::decoders::kSndBMpegFrontState, {f}) != front::kEnded; ++steps) {
      if (piece != 0) {
        Feed(piece);
        // Feed may add less than a piece when the ring is full, so the end is announced only once
        // every byte has really been written. The call then repeats on each further step, which
        // the front has to accept.
        if (fed_ == in_size_) Call(ba::decoders::kSndBMpegFrontEndInput, {f});
      } else if (steps == 0) {
        // All input is already there, so its end is announced once, ahead of the first step.
        Call(ba::decoders::kSndBMpegFrontEndInput, {f});
      }
      Call(ba::decoders::kSndBMpegFrontStep, {f});
    }
    // The front's own count must agree with the floats that the output adapter collected.
    EXPECT_EQ(CallR3(ba::decoders::kSndBMpegFrontProduced, {f}), uint32_t(pcm_.size()));
    EXPECT_EQ(CallR3(ba::decoders::kSndBMpegFrontState, {f}), front::kEnded) << "every stream ends once its input has";
    return steps;
  }
};

TEST_F(StreamTest, SideInformationAndSamplesMatchAFrameReaderWrittenFromTheStandard) {
  for (const Source& s : Sources()) {
    SCOPED_TRACE(s.name);
    const std::vector<uint8_t> frames = Encode(s, 0.5);
    if (frames.empty()) GTEST_SKIP() << "sox, twolame or ffmpeg missing";
    const auto want = RunTool(std::string("/usr/bin/python3 ") + LAYER2_FRAMES_ORACLE,
                              std::string(frames.begin(), frames.end()));
    ASSERT_TRUE(want.ok);
    // A total of 1 << 30 samples lies far beyond the half second encoded, so the total never cuts
    // the output here.
    SetInput(Wrap(frames, s.rate, 1 << 30), 1 << 20);
    const uint32_t r = CallR3(ba::decoders::kSndBBitReaderCreate, {input_, Alloc(64), reader::kArea});
    const uint32_t c = CallR3(ba::decoders::kSndBMpegCoreCreate, {Alloc(core::kMinArea), core::kMinArea});
    ASSERT_NE(c, 0u);
    // No front object is involved in this test, so the core is joined to its reader by hand before
    // it can read anything.
    rex::Store32(base(), c + core::kReader, r);
    EXPECT_EQ(CallR3(ba::decoders::kSndBMpegCoreReadStreamHeader, {c}), 1u);
    EXPECT_EQ(rex::Load32(base(), c + core::kInfo + info::kValid), 1u);
    std::istringstream lines(want.out);
    uint32_t frame = 0;
    const uint32_t out = Alloc(384);
    // The reference prints three lines per frame: 32 allocations, 96 scale-factor indices (three
    // for each of 32 subbands) and 1152 samples. Taking all three before decoding keeps the two
    // sides on the same frame.
    for (std::string a, sf, q; std::getline(lines, a) && std::getline(lines, sf) && std::getline(lines, q); ++frame) {
      ASSERT_EQ(int32_t(CallR3(ba::decoders::kSndBMpegCoreStartFrame, {c})), 0) << frame;
      // Skips the two-character tag at the start of each line, which would otherwise stop the
      // number parser at once.
      std::istringstream la(a.substr(2)), ls(sf.substr(2)), lq(q.substr(2));
      const auto wa = Numbers(la), ws = Numbers(ls), wq = Numbers(lq);
      ASSERT_EQ(wa.size(), 32u);
      for (uint32_t sb = 0; sb < 32; ++sb)
        ASSERT_EQ(rex::Load32(base(), c + core::kAllocation + 4 * sb), uint32_t(wa[sb])) << frame << ' ' << sb;
      for (uint32_t i = 0; i < 96; ++i)
        ASSERT_EQ(rex::Load32(base(), c + core::kScaleFactorIndex + 4 * i), uint32_t(ws[i])) << frame << ' ' << i;
      // This buffer holds the requantised subband samples, the stage before synthesis, and they
      // are what is compared. The synthesised output goes to `out` and is not looked at.
      const uint32_t samples = rex::Load32(base(), c + core::kSamples);
      for (uint32_t g = 0; g < 12; ++g) {
        ASSERT_EQ(CallR3(ba::decoders::kSndBMpegCoreDecodeGranule, {c, out}), 96u);
        for (uint32_t i = 0; i < 96; ++i) {
          const double w = wq[g * 96 + i];
          // The bound is close to absolute for small samples and relative for large ones, since
          // single precision cannot hold a fixed error at every size.
          ASSERT_NEAR(rex::LoadF32(base(), samples + 4 * i), w, 1e-6 * (1 + std::abs(w))) << frame << ' ' << g << ' ' << i;
        }
      }
      // Twelve granules of 96 use up the 1152 samples of a frame, so a thirteenth request must
      // yield nothing.
      EXPECT_EQ(CallR3(ba::decoders::kSndBMpegCoreDecodeGranule, {c, out}), 0u);
    }
    // Keeps the test from passing on empty reference output. The shortest stream, half a second at
    // 16 kHz, is 8000 samples or nearly seven frames.
    EXPECT_GT(frame, 5u);
    EXPECT_EQ(int32_t(CallR3(ba::decoders::kSndBMpegCoreStartFrame, {c})), 1) << "the end marker follows the last frame";
  }
}

TEST_F(StreamTest, FrontDeliversTheSameSamplesThroughASmallRingAndStopsAtTheTotal) {
  RandomWindow();
  for (const Source& s : {Sources()[0], Sources()[1], Sources()[4]}) {
    SCOPED_TRACE(s.name);
    const std::vector<uint8_t> frames = Encode(s, 0.6);
    if (frames.empty()) GTEST_SKIP() << "sox, twolame or ffmpeg missing";
    const auto read = RunTool(std::string("/usr/bin/python3 ") + LAYER2_FRAMES_ORACLE,
                              std::string(frames.begin(), frames.end()));
    ASSERT_TRUE(read.ok);
    uint32_t n = 0;
    // Counts frames by the lines that begin with the allocation tag. Testing for position 0 first
    // avoids reading the character before the text.
    for (size_t at = 0; (at = read.out.find("A ", at)) != std::string::npos; ++at) n += at == 0 || read.out[at - 1] == '\n';
    // The three totals are one that never cuts, one that ends 220 samples before the full output,
    // and one that ends inside the first frame.
    for (uint32_t total : {1u << 30, n * 1152 - 700, 500u}) {
      const auto bytes = Wrap(frames, s.rate, total);
      Play(bytes, 1 << 20, 0);
      const std::vector<float> whole = pcm_;
      // The front leaves out the first 480 samples, the filter bank delay, so ten frames give
      // 11520 - 480 = 11040 unless the total is lower.
      EXPECT_EQ(whole.size(), std::min<size_t>(total, n * 1152 - 480)) << total;
      // At 192 kbit/s and 44.1 kHz a frame takes about 626 bytes, more than this ring holds, so
      // the decoder must carry a frame across several locks. The result still has to be bit for
      // bit the same.
      Play(bytes, 512, 37);
      EXPECT_EQ(pcm_, whole) << "a 512-byte ring fed 37 bytes at a time, total " << total;
    }
  }
}

// A reference decoder's 32-bit float output of the raw frames (empty when the tool is missing or fails).
std::vector<float> Reference(const std::string& command, const std::vector<uint8_t>& frames) {
  const auto r = RunTool(command + " 2>/dev/null", std::string(frames.begin(), frames.end()));
  if (!r.ok) return {};
  // Takes the tool's bytes as native 32-bit floats; bytes beyond the last full float are dropped.
  std::vector<float> pcm(r.out.size() / 4);
  std::memcpy(pcm.data(), r.out.data(), pcm.size() * 4);
  return pcm;
}

// The lag in [0, 1152] at which `ref` best matches `got` (normalised cross-correlation).
size_t BestLag(const std::vector<float>& got, const std::vector<float>& ref) {
  size_t best = 0;
  double best_score = -2;
  for (size_t lag = 0; lag <= 1152; ++lag) {
    double dot = 0, e1 = 0, e2 = 0;
    for (size_t i = 0; i < got.size() && i + lag < ref.size(); ++i)
      dot += double(got[i]) * ref[i + lag], e1 += double(got[i]) * got[i], e2 += double(ref[i + lag]) * ref[i + lag];
    // Dividing by both energies keeps a louder overlap from winning through its level alone. A
    // silent side scores -1, and the strict comparison below keeps the smallest lag among equals.
    const double score = e1 > 0 && e2 > 0 ? dot / std::sqrt(e1 * e2) : -1;
    if (score > best_score) best_score = score, best = lag;
  }
  return best;
}

TEST_F(StreamTest, PcmMatchesMpg123AndFfmpegAfterTheFilterBankDelay) {
  const std::pair<const char*, std::string> references[] = {
      {"mpg123", "mpg123 -q -e f32 -s -"},
      {"ffmpeg", "ffmpeg -nostdin -loglevel error -f mp3 -c:a mp2float -i pipe:0 -f f32le -c:a pcm_f32le pipe:1"},
  };
  for (const Source& s : Sources()) {
    SCOPED_TRACE(s.name);
    const std::vector<uint8_t> frames = Encode(s, 1.0);
    if (frames.empty()) GTEST_SKIP() << "sox, twolame or ffmpeg missing";
    Play(Wrap(frames, s.rate, 1 << 30), 1 << 20, 0);
    const std::vector<float> whole = pcm_;
    for (const auto& [name, command] : references) {
      SCOPED_TRACE(name);
      const std::vector<float> ref = Reference(command, frames);
      if (ref.empty()) GTEST_SKIP() << name << " missing";
      // The references give whole frames with the delay still in them, so the frame count follows
      // from their length.
      ASSERT_EQ(ref.size() % 1152, 0u);
      const size_t n = ref.size() / 1152;
      ASSERT_EQ(whole.size(), n * 1152 - 480);
      double signal = 0, noise = 0, worst = 0;
      for (size_t i = 0; i < whole.size(); ++i) {
        // The front has already dropped 480 samples, so its sample i stands against reference
        // sample i + 480.
        const double e = double(whole[i]) - ref[i + 480];
        signal += double(ref[i + 480]) * ref[i + 480], noise += e * e, worst = std::max(worst, std::abs(e));
      }
      EXPECT_LE(worst, 1e-4);
      // The ratio only where the signal stands well above single-precision rounding (RMS over -60 dB
      // of full scale); the near-silent stream is held by the error bound alone.
      if (signal / double(whole.size()) > 1e-6) {
        // Finds the alignment independently of the fixed 480 used above, so a shifted output
        // cannot hide behind a slow signal.
        EXPECT_EQ(BestLag(whole, ref), 480u);
        // The tiny floor on the noise avoids a division by zero when both outputs are identical.
        EXPECT_GE(10 * std::log10(signal / std::max(noise, 1e-300)), 90.0);
      }
    }
    // A total short of the frames cuts the same output.
    const uint32_t total = uint32_t(whole.size()) - 1000;
    Play(Wrap(frames, s.rate, total), 1 << 20, 0);
    // The shortened run must be an exact prefix: a total may end the output early but not change
    // what comes before.
    EXPECT_EQ(pcm_, std::vector<float>(whole.begin(), whole.begin() + total));
  }
}

TEST_F(StreamTest, StereoStreamsGiveNoOutput) {
  RandomWindow();
  // Encode always makes a mono file, so the command first copies it into two channels and then
  // encodes that as stereo.
  std::vector<uint8_t> frames = Encode({"stereo", "sine 300", 44100, "sox -R IN -c 2 IN.2.wav && twolame -m s -b 192 IN.2.wav OUT"}, 0.3);
  if (frames.empty()) GTEST_SKIP() << "sox or twolame missing";
  // The stream header still says mono, so it is the stereo mode in the frame headers that has to
  // keep the output empty. Play itself checks that the front reaches its end state.
  Play(Wrap(frames, 44100, 1 << 30), 512, 97);
  EXPECT_TRUE(pcm_.empty());
}

// A first frame whose header cannot be read is skipped like any later one; so is one of another
// layer, which has no allocation table to be read through.
TEST_F(StreamTest, AFirstFrameThatCannotBeReadIsSkipped) {
  RandomWindow();
  const std::vector<uint8_t> frames = Encode(Sources()[0], 0.3);
  if (frames.empty()) GTEST_SKIP() << "sox or twolame missing";
  Play(Wrap(frames, 44100, 1 << 30), 1 << 20, 0);
  const std::vector<float> whole = pcm_;
  // The edit below relies on the first frame starting at byte 0 with its sync.
  ASSERT_EQ(frames[0], 0xFF);
  for (const uint8_t layer_bits : {0x00, 0x06, 0x02}) {  // the reserved layer, Layer I, Layer III
    SCOPED_TRACE(int(layer_bits));
    std::vector<uint8_t> damaged = frames;
    // The layer is held in two bits of the second header byte, and the mask clears just those. A
    // Layer II byte of 0xFD becomes 0xF9, 0xFF or 0xFB, with sync and protection bits unchanged.
    damaged[1] = uint8_t((damaged[1] & 0xF9) | layer_bits);
    Play(Wrap(damaged, 44100, 1 << 30), 512, 37);
    // Exactly one frame of 1152 samples goes missing; the 480 samples dropped at the start are the
    // same in both runs.
    ASSERT_EQ(pcm_.size(), whole.size() - 1152);
    // Once the synthesis has forgotten the missing frame, the samples are the same.
    EXPECT_EQ(std::vector<float>(pcm_.end() - 1152 * 4, pcm_.end()), std::vector<float>(whole.end() - 1152 * 4, whole.end()));
  }
}

TEST_F(StreamTest, HostileInputEndsWithoutFaults) {
  RandomWindow();
  const std::vector<uint8_t> frames = Encode(Sources()[0], 0.2);
  if (frames.empty()) GTEST_SKIP() << "sox or twolame missing";
  const std::vector<uint8_t> good = Wrap(frames, 44100, 1 << 30);
  std::mt19937 rng(102);
  std::vector<std::vector<uint8_t>> inputs;
  // Cuts fall at every length up to 16 bytes and then ever further apart, so the header is covered
  // closely without trying each length of the whole stream.
  for (size_t cut = 0; cut < good.size(); cut += 1 + cut / 16) inputs.emplace_back(good.begin(), good.begin() + long(cut));
  for (uint32_t i = 0; i < 40; ++i) {
    std::vector<uint8_t> v = good;
    // Flips between one and eight bits, at random places in the header, the frames or the marker.
    for (uint32_t k = 0; k < 1 + i % 8; ++k) v[rng() % v.size()] ^= uint8_t(1u << (rng() % 8));
    inputs.push_back(v);
  }
  for (uint32_t i = 0; i < 20; ++i) {
    std::vector<uint8_t> v(rng() % 3000);
    for (uint8_t& b : v) b = uint8_t(rng());
    // Every second random input starts like a stream header, so the parser goes on to the random
    // fields behind it.
    if (i % 2 == 0 && v.size() > 4) v[0] = 0x80, v[1] = 0;
    inputs.push_back(v);
  }
  // Huge header offsets, counts and reserved indices.
  std::vector<uint8_t> huge = good;
  // The offset 0xFFFF puts the first frame far behind the end of this short input.
  huge[2] = huge[3] = 0xFF;
  inputs.push_back(huge);
  std::vector<uint8_t> loops = good;
  // In a version 6 header bytes 22 and 23 are the loop count, here 0x7FFF, and byte 7 is the
  // channel count, here 127.
  loops[22] = 0x7F, loops[23] = 0xFF, loops[7] = 0x7F;
  inputs.push_back(loops);
  std::vector<uint8_t> reserved = good;
  // Starts after the 32 header bytes and changes whatever looks like a sync, including chance
  // matches inside frame data.
  for (size_t i = 32; i + 2 < reserved.size(); ++i)
    if (reserved[i] == 0xFF && (reserved[i + 1] & 0xF0) == 0xF0) reserved[i + 2] |= 0xF0;  // bit-rate index 15
  inputs.push_back(reserved);
  // A ring smaller than a frame start is read as it comes, not waited on for ever.
  Play(good, 64, 13);
  for (const auto& v : inputs) {
    // The cut at length 0 leaves an empty vector, which is not played.
    if (v.empty()) continue;
    // Input and work area both end at guarded memory, so a read past either one faults here
    // instead of passing unnoticed.
    Play(v, 512, 61);
    ASSERT_EQ(CallR3(ba::decoders::kSndBMpegFrontState, {front_}), front::kEnded) << v.size();
  }
}

TEST_F(StreamTest, FourColdDecodersOnFourThreadsMatchOneAlone) {
  // Fresh tables: the first acquires race to build them.
  Call(ba::decoders::kSndBMpegTablesRelease);
  // Together with the release above, this leaves the synthesis tables unbuilt, and the window
  // written next is the one they will be built from.
  rex::Store32(base(), ba::decoders::kSynthBuilt, 0);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-0.05f, 0.05f);
  for (uint32_t i = 0; i < 512; ++i) rex::StoreF32(base(), ba::decoders::kWindowStorage + 4 * i, u(rng));
  const std::vector<uint8_t> frames = Encode(Sources()[2], 0.3);
  if (frames.empty()) GTEST_SKIP() << "sox or twolame missing";
  const std::vector<uint8_t> bytes = Wrap(frames, 32000, 1 << 30);
  // All lanes read the same copy of the stream; only their read positions are separate.
  const uint32_t data = GuardedInput(std::span<const uint8_t>(bytes.data(), bytes.size()));
  // Each thread decodes the whole stream through its own core, reading from a plain input adapter.
  struct Lane {
    // The reader and core fields first hold the addresses of the work areas, and decode then
    // replaces them with the objects created there.
    uint32_t input, reader, core, out;
    std::vector<float> pcm;
  };
  // Lanes 1 to 4 run on threads, and lane 0 runs alone afterwards as the result to compare with.
  std::vector<Lane> lanes(5);
  for (Lane& l : lanes) {
    l.out = Alloc(4 * 96);
    l.input = Alloc(16);
    rex::Store32(base(), l.input, table_);
  }
  // A lock-free input adapter per lane: the whole stream is readable, regions handed out in order.
  std::mutex m;
  // Read positions, keyed by adapter address. The lock is needed even though each lane has its own
  // entry, because a first lookup inserts into the shared map.
  std::map<uint32_t, uint32_t> pos;
  FakeAt(kLockFn).Does([&](PPCContext& c, uint8_t* b) {
    std::lock_guard lock(m);
    uint32_t& p = pos[uint32_t(c.r3)];
    const uint32_t size = std::min<uint32_t>(uint32_t(c.r5), uint32_t(bytes.size()) - p);
    rex::Store32(b, uint32_t(c.r6), data + p);
    rex::Store32(b, uint32_t(c.r6) + 4, size);
    p += size;
  });
  FakeAt(kReturnFn).Does([&](PPCContext& c, uint8_t* b) {
    std::lock_guard lock(m);
    const uint32_t size = rex::Load32(b, uint32_t(c.r5) + 4);
    // An unread tail moves the position back to where the tail starts: of 100 bytes locked at 0,
    // returning the last 40 sets it to 60.
    if (size) pos[uint32_t(c.r3)] = rex::Load32(b, uint32_t(c.r5)) - data;
  });
  // Replaces the fixture's ring bookkeeping with a fake that does nothing, as the whole stream
  // stays readable and no space has to be freed.
  FakeAt(kDeliverFn);
  FakeAt(kAvailableFn).Does([&](PPCContext& c, uint8_t*) {
    std::lock_guard lock(m);
    c.r3 = uint32_t(c.r4) == adapter::kSideRead ? uint32_t(bytes.size()) - pos[uint32_t(c.r3)] : 0;
  });
  const auto decode = [&](PPCContext& c, Lane& l) {
    const auto call = [&](uint32_t fn, std::initializer_list<uint64_t> args) {
      // Each lane calls with the context it was given; the fixture's Call works on the test's own
      // context, which threads must not share.
      return uint32_t(rex::CallGuest(c, base(), fn, args));
    };
    call(ba::decoders::kSndBMpegTablesAcquire, {});
    l.reader = call(ba::decoders::kSndBBitReaderCreate, {l.input, l.reader, reader::kArea});
    l.core = call(ba::decoders::kSndBMpegCoreCreate, {l.core, core::kMinArea});
    rex::Store32(base(), l.core + core::kReader, l.reader);
    call(ba::decoders::kSndBMpegCoreReadStreamHeader, {l.core});
    // Any result other than 0, such as the 1 for the end marker, ends the lane.
    while (int32_t(call(ba::decoders::kSndBMpegCoreStartFrame, {l.core})) == 0)
      for (uint32_t g = 0; g < 12; ++g) {
        call(ba::decoders::kSndBMpegCoreDecodeGranule, {l.core, l.out});
        for (uint32_t i = 0; i < 96; ++i) l.pcm.push_back(rex::LoadF32(base(), l.out + 4 * i));
      }
  };
  // All guest memory is allocated before the threads start, so none of them uses the fixture's
  // allocator.
  for (Lane& l : lanes) l.reader = Alloc(64), l.core = Alloc(core::kMinArea);
  std::vector<std::thread> threads;
  for (uint32_t t = 1; t < 5; ++t) threads.push_back(OnHostThread([&, t](PPCContext& c) { decode(c, lanes[t]); }));
  for (auto& t : threads) t.join();
  // Runs only after the join, with nothing else decoding, so its samples are free of any
  // interference between lanes.
  decode(ctx, lanes[0]);
  ASSERT_GT(lanes[0].pcm.size(), 1152u * 5);
  // Equal lanes would prove nothing if every one of them were silent.
  EXPECT_NE(*std::max_element(lanes[0].pcm.begin(), lanes[0].pcm.end()), 0.0f);
  for (uint32_t t = 1; t < 5; ++t) EXPECT_EQ(lanes[t].pcm, lanes[0].pcm) << t;
  // Each of the five lanes acquired the tables once and none released them; the hold from SetUp
  // was given back at the start.
  EXPECT_EQ(rex::Load32(base(), ba::decoders::kTableUsers), 5u);
  EXPECT_EQ(rex::Load32(base(), ba::decoders::kTableBuilds), 1u);
}

}  // namespace
}  // namespace game::audio_b_base::mpeg
