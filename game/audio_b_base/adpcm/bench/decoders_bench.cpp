// The ADPCM decoder's samples per second against ffmpeg decoding a standard 4-bit ADPCM file (IMA
// ADPCM in WAV) that it encoded itself from the same two-channel, two-minute source, in the same run;
// the block-audio decoder's steps per second beside them.
//
// The two formats differ, so "the same output" is checked as: both sides give every sample of both
// channels, and both give the source back to within 20 dB (our side through a small encoder of its
// own with the decoder's constants). ffmpeg's time is its own transcode time ("-benchmark": the
// demuxer, the decoder and a null output), measured in a child process; a run of a very short file is
// subtracted to leave out its set-up.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "corvane_bench/ratios.h"
#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/adpcm_layouts.h"
#include "game/audio_b_base/block_layouts.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {
constexpr uint32_t kRate = 48000, kChannels = 2, kSeconds = 120;
constexpr uint32_t kSamples = kRate * kSeconds;  // per channel
constexpr uint32_t kRoom = 4096;                 // output ring per channel, in samples
constexpr uint32_t kBlockSize = 0x200, kBlocks = 64;

// The decoder's constants: a stable predictor c1 = 2c, c2 = -c^2 from the cutoff, codes -8..7.
constexpr float kAngle = 6.2831855f, kCoef1 = 8192, kCoef2 = -4096, kCoefToFloat = 1.0f / 4096;
constexpr float kHistToFloat = 1.0f / 32768, kScaleToFloat = 1.0f / 8192;
constexpr double kRoot = 2.0;
constexpr uint32_t kCutoff = 500;
float Nibble(uint32_t q) { return float(q < 8 ? int(q) : int(q) - 16); }

std::filesystem::path Scratch() {
  static const std::filesystem::path p = [] {
    auto d = std::filesystem::temp_directory_path() / ("corvane_adpcm_bench_" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return p;
}
std::string In(const char* name) { return (Scratch() / name).string(); }
bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "decoders_bench: %s\n", what);
  std::filesystem::remove_all(Scratch());
  std::exit(1);
}
std::vector<float> ReadFloats(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<float> v(bytes.size() / 4);
  std::memcpy(v.data(), bytes.data(), v.size() * 4);
  return v;
}
// Signal-to-noise of `got` (interleaved) against `want` over the source's length, in dB.
double Snr(const std::vector<float>& want, const std::vector<float>& got) {
  double s = 0, e = 0;
  for (size_t i = 0; i < want.size(); ++i) s += double(want[i]) * want[i], e += std::pow(double(got[i]) - want[i], 2);
  return 10 * std::log10(s / std::max(e, 1e-30));
}

struct Guest {
  rex::Runtime runtime;
  PPCContext ctx;
  uint32_t next = 0;
  std::vector<float> source;  // interleaved
  uint32_t stream = 0, stream_size = 0, state = 0, outputs = 0, consumed = 0;
  double c1 = 0, c2 = 0;
  // The block-audio decoder, its header and blocks.
  uint32_t decoder = 0, blocks = 0, header = 0, header_size = 0, block_outputs = 0, words = 0;

  Guest() {
    if (!runtime.Setup(rex::PPCImageInfo{})) Fail("no runtime");
    rex::memory::BaseHeap* heap = runtime.memory()->LookupHeap(0x40000000u);
    uint32_t arena = 0;
    if (!heap->Alloc(64 << 20, 0x10000, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                     rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &arena)) {
      Fail("no guest memory");
    }
    ctx.r1 = arena + (1 << 20) - 0x100;
    next = arena + (1 << 20);
    LayConstants();
    Call(game::ba::kSndBBaseInit, {});
    state = Bytes(game::audio_b_base::adpcm::state::kSize);
    outputs = Bytes(4 * kChannels);
    for (uint32_t c = 0; c < kChannels; ++c) rex::Store32(base(), outputs + 4 * c, Bytes(4 * kRoom));
    consumed = Bytes(4);
    SetUpState();
    c1 = rex::LoadF32(base(), state + game::audio_b_base::adpcm::state::kVectors);
    c2 = rex::LoadF32(base(), state + game::audio_b_base::adpcm::state::kVectors + 16);
  }
  uint8_t* base() { return runtime.base(); }
  uint32_t Bytes(uint32_t n) {
    const uint32_t a = next;
    next += (n + 15) & ~15u;
    return a;
  }
  uint32_t Call(uint32_t address, std::initializer_list<uint64_t> args) {
    return uint32_t(rex::CallGuest(ctx, base(), address, args));
  }
  void LayConstants() {
    rex::StoreF32(base(), game::ba::kAdpcmAngle, kAngle);
    rex::StoreF64(base(), game::ba::kAdpcmRoot, kRoot);
    rex::StoreF32(base(), game::ba::kAdpcmCoef1Scale, kCoef1);
    rex::StoreF32(base(), game::ba::kAdpcmCoef2Scale, kCoef2);
    rex::StoreF32(base(), game::ba::kAdpcmCoefToFloat, kCoefToFloat);
    rex::StoreF32(base(), game::ba::kAdpcmHistoryToFloat, kHistToFloat);
    rex::StoreF32(base(), game::ba::kAdpcmScaleToFloat, kScaleToFloat);
    rex::StoreF32(base(), game::ba::kAdpcmBias, 0.0f);
    for (uint32_t q = 0; q < 16; ++q) rex::StoreF32(base(), game::ba::kSndBAdpcmNibbleTable + 4 * q, Nibble(q));
  }
  void SetUpState() {
    Call(game::ba::kSndBAdpcmStateClear, {state});
    Call(game::ba::kSndBAdpcmSetChannels, {state, kChannels});
    Call(game::ba::kSndBAdpcmInitCoefficients, {state, kCutoff, kRate});
    for (uint32_t c = 0; c < kChannels; ++c) Call(game::ba::kSndBAdpcmSetHistory, {state, c, 0, 0});
  }

  // A greedy encoder: per block the scale that covers the open-loop residual, then each code the
  // nearest to what the closed loop needs.
  void Encode() {
    std::vector<uint8_t> out;
    std::array<double, 2> y1{}, y2{};
    const uint32_t blocks_per_channel = uint32_t(source.size() / kChannels / game::audio_b_base::adpcm::kSamplesPerBlock);
    for (uint32_t b = 0; b < blocks_per_channel; ++b) {
      for (uint32_t c = 0; c < kChannels; ++c) {
        const auto x = [&](uint32_t n) { return double(source[(b * game::audio_b_base::adpcm::kSamplesPerBlock + n) * kChannels + c]); };
        double peak = 0, a1 = y1[c], a2 = y2[c];
        for (uint32_t n = 0; n < game::audio_b_base::adpcm::kSamplesPerBlock; ++n) {
          peak = std::max(peak, std::abs(x(n) - c1 * a1 - c2 * a2));
          a2 = a1, a1 = x(n);
        }
        const uint32_t scale = std::clamp<uint32_t>(uint32_t(std::ceil(peak / 7 / kScaleToFloat)), 1, 8192);
        const double s = scale * double(kScaleToFloat);
        out.push_back(uint8_t((scale - 1) >> 8));
        out.push_back(uint8_t(scale - 1));
        uint8_t pending = 0;
        for (uint32_t n = 0; n < game::audio_b_base::adpcm::kSamplesPerBlock; ++n) {
          const double pred = c1 * y1[c] + c2 * y2[c];
          const int q = int(std::clamp(std::lround((x(n) - pred) / s), -8L, 7L));
          const double y = pred + s * q;
          y2[c] = y1[c], y1[c] = y;
          const uint8_t code = uint8_t(q & 15);
          if (n % 2 == 0) pending = uint8_t(code << 4);
          else out.push_back(pending | code);
        }
      }
    }
    stream_size = uint32_t(out.size());
    stream = Bytes(stream_size);
    rex::CopyToGuest(base(), stream, out.data(), out.size());
  }

  // The whole stream through the output ring as a player pulls it; `sink` sees each piece.
  template <typename Sink>
  uint64_t DecodeAll(Sink sink) {
    SetUpState();
    uint64_t total = 0;
    for (uint32_t at = 0; at < stream_size;) {
      const uint32_t got = Call(game::ba::kSndBAdpcmDecode, {state, kRoom, stream + at, stream_size - at, consumed, kChannels,
                                                         outputs, kRoom});
      if (got == 0) break;
      sink(got);
      at += rex::Load32(base(), consumed);
      total += got;
    }
    return total;
  }

  // Block-audio: a header for one-channel streams and a set of blocks that start with the sync word.
  void SetUpBlocks() {
    const uint8_t h[] = {0x48, 0x43, 0x41, 0x00, 0x01, 0x02, 0x00, 36,   0x66, 0x6D, 0x74, 0x00,
                         kChannels, 0x00, 0xBB, 0x80, 0x00, 0x00, 0x00, kBlocks, 0x00, 0x00, 0x00, 0x00,
                         0x64, 0x65, 0x63, 0x00, kBlockSize >> 8, kBlockSize & 0xFF, 1, 15, 127, 90, 0x20, 0x01};
    header_size = sizeof h;
    header = Bytes(header_size);
    rex::CopyToGuest(base(), header, h, sizeof h);
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    for (uint32_t i = 0; i < 64; ++i) rex::StoreF32(base(), game::ba::kBlockScaleGains + 4 * i, d(rng));
    for (uint32_t i = 0; i < 16; ++i) rex::StoreF32(base(), game::ba::kBlockResolutionGains + 4 * i, d(rng));
    for (uint32_t i = 0; i < 128; ++i) rex::StoreF32(base(), game::ba::kBlockWindow + 4 * i, d(rng));
    for (uint32_t i = 0; i < 2 * 7 * 64; ++i) rex::StoreF32(base(), game::ba::kBlockRotationSin + 4 * i, d(rng));
    blocks = Bytes(kBlocks * kBlockSize);
    for (uint32_t i = 0; i < kBlocks * kBlockSize; ++i)
      rex::Store8(base(), blocks + i, i % kBlockSize < 2 ? 0xFF : uint8_t(rng()));
    Call(game::ba::kSndBBlockDecoderInit, {});
    const uint32_t size = 3584 * kChannels + 1024, work = Bytes(size);
    words = Bytes(16);
    if (Call(game::ba::kSndBBlockDecoderCreate, {kChannels, 0, work, size, words}) != game::audio_b_base::block::kDecoderOk) Fail("block create");
    decoder = rex::Load32(base(), words);
    if (Call(game::ba::kSndBBlockDecoderSetUp, {decoder, header, header_size, 0, 0, words}) != game::audio_b_base::block::kDecoderOk)
      Fail("block set-up");
    block_outputs = Bytes(4 * kChannels);
    for (uint32_t c = 0; c < kChannels; ++c) rex::Store32(base(), block_outputs + 4 * c, Bytes(4 * game::audio_b_base::block::kCoefficients));
  }
  // Every block in, each decoded in its eight steps; answers the steps taken.
  uint32_t DecodeBlocks() {
    Call(game::ba::kSndBBlockDecoderSetRange, {decoder, 0, uint64_t(INT64_MAX)});
    uint32_t steps = 0;
    for (uint32_t b = 0; b < kBlocks; ++b) {
      if (Call(game::ba::kSndBBlockDecoderPutBlock, {decoder, blocks + b * kBlockSize, kBlockSize, 0, 0, words}) != 0)
        Fail("block refused");
      for (uint32_t s = 0; s < 8; ++s, ++steps) Call(game::ba::kSndBBlockDecoderDecode, {decoder, block_outputs, 128, kChannels, words + 4});
    }
    return steps;
  }
};

Guest& G() {
  static Guest* g = new Guest();
  return *g;
}

// ffmpeg's own time to decode the IMA ADPCM file at `path` to a null output, in seconds.
double FfmpegSeconds(const std::string& path) {
  const std::string log = In("ffmpeg.log");
  if (!Run("ffmpeg -nostdin -hide_banner -loglevel info -benchmark -i " + path + " -f null - >" + log + " 2>&1"))
    Fail("ffmpeg could not decode the file");
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  const size_t at = text.rfind("rtime=");
  if (at == std::string::npos) Fail("ffmpeg printed no benchmark line");
  return std::atof(text.c_str() + at + 6);
}

void Prepare() {
  Guest& g = G();
  const std::string src = In("source.wav"), ima = In("ima.wav"), tiny = In("tiny.wav");
  if (!Run("sox -R -r " + std::to_string(kRate) + " -n -c 2 -b 16 " + src + " synth " + std::to_string(kSeconds) +
           " sine 440 sine 1000 gain -6") ||
      !Run("sox -R " + src + " -t raw -e floating-point -b 32 " + In("source.f32")) ||
      !Run("ffmpeg -nostdin -loglevel error -y -i " + src + " -c:a adpcm_ima_wav " + ima) ||
      !Run("ffmpeg -nostdin -loglevel error -y -i " + src + " -t 0.01 -c:a adpcm_ima_wav " + tiny) ||
      !Run("ffmpeg -nostdin -loglevel error -y -i " + ima + " -f f32le " + In("ima.f32"))) {
    Fail("sox or ffmpeg is missing or failed");
  }
  g.source = ReadFloats(In("source.f32"));
  if (g.source.size() != size_t(kSamples) * kChannels) Fail("sox made a source of another length");
  g.Encode();
  // Same output: every sample of both channels from both sides, each within 20 dB of the source.
  std::vector<float> ours;
  ours.reserve(g.source.size());
  const uint64_t total = g.DecodeAll([&](uint32_t got) {
    for (uint32_t i = 0; i < got; ++i)
      for (uint32_t c = 0; c < kChannels; ++c)
        ours.push_back(rex::LoadF32(g.base(), rex::Load32(g.base(), g.outputs + 4 * c) + 4 * i));
  });
  const std::vector<float> theirs = ReadFloats(In("ima.f32"));
  if (total != kSamples || theirs.size() < g.source.size()) Fail("the decoders do not give every sample");
  const double snr_ours = Snr(g.source, ours), snr_theirs = Snr(g.source, theirs);
  std::printf("source back to within: SndBAdpcmDecode %.1f dB, ffmpeg adpcm_ima_wav %.1f dB\n", snr_ours, snr_theirs);
  if (snr_ours < 20 || snr_theirs < 20) Fail("a decoder does not give the source back");
  g.SetUpBlocks();
}

void BM_SndBAdpcmDecode(benchmark::State& state) {
  Guest& g = G();
  uint64_t samples = 0;
  for (auto _ : state) samples += g.DecodeAll([](uint32_t) {}) * kChannels;
  state.SetItemsProcessed(int64_t(samples));
}
void BM_FfmpegImaDecode(benchmark::State& state) {
  const std::string ima = In("ima.wav"), tiny = In("tiny.wav");
  for (auto _ : state) {
    const double whole = FfmpegSeconds(ima), setup = FfmpegSeconds(tiny);
    state.SetIterationTime(std::max(whole - setup, 1e-6));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSamples * kChannels);
}
void BM_BlockDecodeSteps(benchmark::State& state) {
  Guest& g = G();
  uint64_t steps = 0;
  for (auto _ : state) steps += g.DecodeBlocks();
  state.SetItemsProcessed(int64_t(steps));
  state.counters["samples/s"] = benchmark::Counter(double(steps) * 128 * kChannels, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SndBAdpcmDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FfmpegImaDecode)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_BlockDecodeSteps)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  Prepare();
  const int r = corvane_bench::RunWithRatios(
      argc, argv,
      {{"BM_SndBAdpcmDecode/real_time", "BM_FfmpegImaDecode/iterations:3/manual_time",
        "SndBAdpcmDecode / ffmpeg IMA ADPCM, time per sample (goal <= 1)", true}});
  std::filesystem::remove_all(Scratch());
  return r;
}
