// Samples per second of each PCM converter against ffmpeg decoding the same file (made by sox from one
// two-channel, one-minute source), and of each block ADPCM decoder against a plain host loop over the
// same blocks, in the same run.
//
// Same output first: every converter's planes equal ffmpeg's big-endian 16-bit decoding of its file
// (byte-swapped for Sun 16-bit, which this library takes low byte first), and every block decoder's
// output equals the host loop's. ffmpeg's time is its own ("-benchmark": demuxer, decoder, a null
// output) in a child process, less a run of a very short file for its set-up.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "corvane_bench/ratios.h"
#include "game/audio_a_core/sound_records.h"
#include "game/audio_a_platform/addresses.h"
#include "game/audio_a_platform/block_request.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {
// 48000 * 60 = 2880000 frames, the length each converted file must have.
constexpr uint32_t kRate = 48000, kSeconds = 60, kFrames = kRate * kSeconds;
constexpr uint32_t kRoom = 4096;  // frames per conversion, as a player's ring hands them out
constexpr uint32_t kBlocks = 20000;  // per channel
// Guest addresses at which Guest registers host functions, so that the library can call them as
// its space query and its consumer.
constexpr uint32_t kQuery = 0x8FFE0000, kNotify = 0x8FFE0004;

// The directory is made on the first call and stays the same for the process. The random suffix
// keeps runs at the same time apart; Fail and the end of main remove it.
std::filesystem::path Scratch() {
  static const std::filesystem::path p = [] {
    auto d = std::filesystem::temp_directory_path() / ("corvane_readers_bench_" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return p;
}
std::string In(const std::string& name) { return (Scratch() / name).string(); }
bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }
[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "readers_bench: %s\n", what.c_str());
  std::filesystem::remove_all(Scratch());
  std::exit(1);
}
// A file that cannot be opened gives an empty vector, not an error, so callers have to check the
// size.
std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct File {
  const char* name;       // benchmark suffix
  const char* sox;        // sox output options
  const char* ext;
  bool swapped;           // compare byte-swapped
  // Guest address and byte size of the loaded file, set by Prepare, then the sample data's offset
  // and the frame count, which ConvertAll reads from the header each time.
  uint32_t data = 0, size = 0, offset = 0, frames = 0;
};
File g_files[] = {
    {"Be16_aiff", "-e signed-integer -b 16", "aiff", false},
    {"S8_aiff", "-e signed-integer -b 8", "aiff", false},
    {"Le16_snd", "-e signed-integer -b 16", "au", true},
    {"MuLaw_snd", "-e mu-law -b 8", "au", false},
    {"Le16_wave", "-e signed-integer -b 16", "wav", false},
    {"U8_wave", "-e unsigned-integer -b 8", "wav", false},
};

// The guest side of the bench: one arena with the stack in its first megabyte and a bump allocator
// above it, plus the sound record and the output planes that the conversions share.
struct Guest {
  rex::Runtime runtime;
  PPCContext ctx;
  uint32_t next = 0, info = 0, out = 0;
  uint32_t pos = 0;  // the ring's write position the space query answers

  Guest() {
    if (!runtime.Setup(rex::PPCImageInfo{})) Fail("no runtime");
    rex::memory::BaseHeap* heap = runtime.memory()->LookupHeap(0x40000000u);
    uint32_t arena = 0;
    if (!heap->Alloc(256 << 20, 0x10000, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                     rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &arena)) {
      Fail("no guest memory");
    }
    // The stack grows down from 0x100 bytes below the first megabyte's end, and allocations start
    // right at that end, so the two grow away from each other.
    ctx.r1 = arena + (1 << 20) - 0x100;
    next = arena + (1 << 20);
    info = Bytes(game::audio_a_core::sound_info::kBytes);
    // Two planes of 16-bit samples, 2 * 2 * 2880000 = 11520000 bytes, and 64 bytes to spare.
    out = Bytes(4 * kFrames + 64);
    // r3 is the address of the word ConvertAll keeps its position in. The answer is that position,
    // room for 4096 frames, and zero in the third result.
    runtime.dispatcher()->SetFunction(kQuery, [](PPCContext& c, uint8_t* b) {
      rex::Store32(b, uint32_t(c.r4), rex::Load32(b, uint32_t(c.r3)));
      rex::Store32(b, uint32_t(c.r5), kRoom);
      rex::Store32(b, uint32_t(c.r6), 0);
    });
    // Nothing to do here: ConvertAll reads the progress from the record after each step.
    runtime.dispatcher()->SetFunction(kNotify, [](PPCContext&, uint8_t*) {});
  }
  uint8_t* base() { return runtime.base(); }
  // Sizes are rounded up to 16, so a request for 4 bytes takes 16 and each address stays 16-byte
  // aligned. Memory is never given back.
  uint32_t Bytes(uint32_t n) {
    const uint32_t a = next;
    next += (n + 15) & ~15u;
    return a;
  }
  uint64_t Call(uint32_t address, std::initializer_list<uint64_t> args) {
    return rex::CallGuestWithStack(ctx, base(), address, args);
  }

  // Opens the file and converts all of it, kRoom frames a call, into planes kFrames samples apart.
  void ConvertAll(File& f) {
    // The record is cleared so that nothing from the file before is left in it.
    rex::FillGuest(base(), info, 0, game::audio_a_core::sound_info::kBytes);
    rex::Store32(base(), info + game::audio_a_core::sound_info::kOutputBase, out);
    // Ring size and span are the whole length, which puts the second channel's plane kFrames
    // samples after the first. Prepare relies on this distance when it compares.
    rex::Store32(base(), info + game::audio_a_core::sound_info::kRingSamples, kFrames);
    rex::Store32(base(), info + game::audio_a_core::sound_info::kRingSpanSamples, kFrames);
    // Only a positive answer is a data offset; the low 32 bits are read as signed so that -1 is
    // seen as a refusal.
    const int32_t offset = int32_t(uint32_t(Call(game::ap::kSndAInfoRecognise, {info, f.data, f.size})));
    if (offset <= 0) Fail(std::string("cannot open ") + f.name);
    f.offset = uint32_t(offset);
    f.frames = rex::Load32(base(), info + game::audio_a_core::sound_info::kTotalSamples);
    // Bytes of one frame over both channels, 4 for two 16-bit samples. After 4096 frames the input
    // has then moved on by 16384 bytes.
    const uint32_t frame_bytes = rex::Load8(base(), info + game::audio_a_core::sound_info::kBlockBytes);
    const uint32_t pos_word = Bytes(4);
    rex::Store32(base(), info + game::audio_a_core::sound_info::kProvider, kQuery);
    rex::Store32(base(), info + game::audio_a_core::sound_info::kProviderUser, pos_word);
    rex::Store32(base(), info + game::audio_a_core::sound_info::kConsumer, kNotify);
    // Each turn offers all the remaining input, but the space query grants 4096 frames. If every
    // step uses that room, 2880000 frames take 704 calls, the last one for 512 frames.
    for (uint32_t done = 0; done < f.frames;) {
      rex::Store32(base(), pos_word, done);
      rex::Store32(base(), info + game::audio_a_core::sound_info::kJobInput, f.data + f.offset + done * frame_bytes);
      rex::Store32(base(), info + game::audio_a_core::sound_info::kJobInputUnits, f.frames - done);
      // The ready state is stored anew for each step, together with the new input position and
      // count.
      rex::Store32(base(), info + game::audio_a_core::sound_info::kDecodeState, uint32_t(game::audio_a_core::sound_info::kInputReady));
      Call(game::ap::kSndAInfoDecodeStep, {info});
      const uint32_t n = rex::Load32(base(), info + game::audio_a_core::sound_info::kBlockSamples);
      // Without this check a step that converts nothing would repeat the loop forever.
      if (n == 0) Fail("a conversion made no progress");
      done += n;
    }
  }
};

// Made on first use and never deleted, so no runtime teardown runs at exit.
Guest& G() {
  static Guest* g = new Guest();
  return *g;
}

// Wall time in seconds that ffmpeg reports for decoding the file to a null output, process
// start-up excluded from neither side: the caller subtracts a short run.
double FfmpegSeconds(const std::string& path) {
  const std::string log = In("ffmpeg.log");
  // The info level is needed for the benchmark line, which goes to standard error; hence the 2>&1
  // after the redirection to the log.
  if (!Run("ffmpeg -nostdin -hide_banner -loglevel info -benchmark -i " + path + " -f null - >" + log + " 2>&1"))
    Fail("ffmpeg could not decode " + path);
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  const size_t at = text.rfind("rtime=");
  if (at == std::string::npos) Fail("ffmpeg printed no benchmark line");
  // Skips the six characters of "rtime="; atof then stops at the unit letter after the number.
  return std::atof(text.c_str() + at + 6);
}

// ---- the block decoder's reference: a plain host loop with the same arithmetic ----
struct HostBlocks {
  std::vector<uint8_t> input;  // kBlocks pairs, left block then right block
  int16_t c1 = 0, c2 = 0, mul = 0, inc = 0, state0 = 0;
  std::vector<int16_t> left, right;
  // Copied from the guest's table in Prepare, so both decoders work from the same values.
  int32_t nibble[16];

  // Starts from state0 and zero history on each call, as GuestDecode does, and writes by index
  // into vectors that Prepare has sized. It has no test for end markers, so the input must not
  // contain one. Mono puts all 40000 blocks into left; stereo splits them into 20000 pairs.
  void Decode(bool stereo) {
    int16_t state = state0;
    int32_t h[2][2] = {};
    std::vector<int16_t>* outs[2] = {&left, &right};
    const uint32_t channels = stereo ? 2 : 1;
    const uint32_t count = stereo ? kBlocks : 2 * kBlocks;
    for (uint32_t k = 0; k < count; ++k) {
      int32_t scale[2];
      // The channels share one scramble state, so the headers are read left then right before any
      // code. With state 77 a zero header gives scale 78, and the next state is (77 * 1103 +
      // 12345) & 0x7FFF = 31740.
      for (uint32_t c = 0; c < channels; ++c) {
        const uint8_t* b = &input[18 * (channels * k + c)];
        const uint16_t header = uint16_t(b[0] << 8 | b[1]);
        scale[c] = int32_t((uint16_t(state) ^ header) & 0x1FFF) + 1;
        state = int16_t((uint32_t(state * mul) + uint32_t(inc)) & 0x7FFF);
      }
      for (uint32_t j = 0; j < 16; ++j) {
        for (uint32_t c = 0; c < channels; ++c) {
          const uint8_t code = input[18 * (channels * k + c) + 2 + j];
          // The sum wraps in unsigned arithmetic and is shifted as signed, so a coefficient of
          // 4096 stands for 1.0. h[c][0] is the newest sample and h[c][1] the one before it.
          const int32_t p = int32_t(uint32_t(c1) * uint32_t(h[c][0]) + uint32_t(c2) * uint32_t(h[c][1])) >> 12;
          // The high nibble comes first, with its sign from the arithmetic shift: code 0xF3 gives
          // -1 here and entry 3 of the table for the second sample.
          const int32_t s1 = std::clamp((int8_t(code) >> 4) * scale[c] + p, -32768, 32767);
          const int32_t q = int32_t(uint32_t(c1) * uint32_t(s1) + uint32_t(c2) * uint32_t(h[c][0])) >> 12;
          const int32_t s2 = std::clamp(nibble[code & 15] * scale[c] + q, -32768, 32767);
          // The history may change only now, since the second prediction still needs the old
          // newest sample.
          h[c][1] = s1, h[c][0] = s2;
          (*outs[c])[32 * k + 2 * j] = int16_t(s1);
          (*outs[c])[32 * k + 2 * j + 1] = int16_t(s2);
        }
      }
    }
  }
};
HostBlocks g_host;
// Guest addresses of the input blocks, the two outputs and 16 bytes of decoder words: left history
// at 0, right history at 4, scramble state at 8.
uint32_t g_blocks = 0, g_left = 0, g_right = 0, g_words = 0;

void GuestDecode(bool stereo) {
  Guest& g = G();
  // The decoder writes history and state back, so they are reset before each run. Otherwise a
  // repeated run would go on from the last one and no longer match the host loop.
  rex::FillGuest(g.base(), g_words, 0, 16);
  rex::Store16(g.base(), g_words + 8, uint16_t(g_host.state0));
  if (stereo) {
    g.Call(game::ap::kSndABlockDecodeStereo, {g_blocks, 2 * kBlocks, g_left, g_words, g_right, g_words + 4,
                                          uint16_t(g_host.c1), uint16_t(g_host.c2), g_words + 8, uint16_t(g_host.mul),
                                          uint16_t(g_host.inc)});
  } else {
    g.Call(game::ap::kSndABlockDecodeMono, {g_blocks, 2 * kBlocks, g_left, g_words, uint16_t(g_host.c1),
                                        uint16_t(g_host.c2), g_words + 8, uint16_t(g_host.mul), uint16_t(g_host.inc)});
  }
}

// Makes the files, loads them into guest memory and checks both kinds of output. It must finish
// before any benchmark runs, because they use the addresses, buffers and coefficients set here.
void Prepare() {
  Guest& g = G();
  const std::string src = In("source.wav");
  // One channel carries 440 Hz and the other 1000 Hz, so exchanged planes would fail the
  // comparison.
  if (!Run("sox -R -V1 -r " + std::to_string(kRate) + " -n -c 2 -b 16 " + src + " synth " + std::to_string(kSeconds) +
           " sine 440 sine 1000 gain -3"))
    Fail("sox is missing or failed");
  for (File& f : g_files) {
    // The tiny file holds 0.01 seconds, 480 frames; BM_Ffmpeg uses its time as the set-up cost.
    const std::string path = In(std::string(f.name) + "." + f.ext), tiny = In(std::string(f.name) + "_tiny." + f.ext);
    if (!Run("sox -R -V1 -D " + src + " " + f.sox + " " + path) ||
        !Run("sox -R -V1 -D " + src + " " + f.sox + " " + tiny + " trim 0 0.01") ||
        !Run("ffmpeg -nostdin -loglevel error -y -i " + path + " -f s16be " + path + ".s16be"))
      Fail("sox or ffmpeg failed on " + path);
    const auto bytes = FileBytes(path);
    f.size = uint32_t(bytes.size());
    f.data = g.Bytes(f.size + 16);
    rex::CopyToGuest(g.base(), f.data, bytes.data(), bytes.size());
    g.ConvertAll(f);
    if (f.frames != kFrames) Fail(std::string(f.name) + ": another length");
    const auto theirs = FileBytes(path + ".s16be");
    if (theirs.size() != 4 * size_t(kFrames)) Fail(std::string(f.name) + ": ffmpeg gave another length");
    for (uint32_t i = 0; i < kFrames; ++i) {
      for (uint32_t c = 0; c < 2; ++c) {
        // ffmpeg's samples are interleaved and the guest's lie in planes. Frame 3 of channel 1 is
        // bytes 14 and 15 of theirs and byte offset 2 * (2880000 + 3) = 5760006 of ours.
        uint16_t want = uint16_t(theirs[4 * i + 2 * c] << 8 | theirs[4 * i + 2 * c + 1]);
        if (f.swapped) want = uint16_t(want << 8 | want >> 8);
        if (rex::Load16(g.base(), g.out + 2 * (c * kFrames + i)) != want) Fail(std::string(f.name) + ": output differs");
      }
    }
  }
  // Blocks: random codes and headers (end markers cleared), the default coefficients.
  std::mt19937 rng(83);
  g_host.input.resize(18 * 2 * kBlocks);
  for (size_t i = 0; i < g_host.input.size(); ++i) g_host.input[i] = uint8_t(rng());
  // Clears bit 15 of each header, the end marker, at which the guest decoder would stop early.
  for (size_t k = 0; k < 2 * kBlocks; ++k) g_host.input[18 * k] &= 0x7F;
  const uint32_t coefficients = g.Bytes(4);
  g.Call(game::ap::kSndAPredictorCoefficients, {500, 44100, coefficients, coefficients + 2});
  g_host.c1 = int16_t(rex::Load16(g.base(), coefficients));
  g_host.c2 = int16_t(rex::Load16(g.base(), coefficients + 2));
  g_host.mul = 1103, g_host.inc = 12345, g_host.state0 = 77;
  for (uint32_t i = 0; i < 16; ++i) g_host.nibble[i] = int32_t(rex::Load32(g.base(), game::ap::kSndANibbleTable + 4 * i));
  g_blocks = g.Bytes(uint32_t(g_host.input.size()));
  rex::CopyToGuest(g.base(), g_blocks, g_host.input.data(), g_host.input.size());
  // Mono fills the left output with 40000 blocks of 64 bytes, 2560000 in all; stereo needs half of
  // that in each output.
  g_left = g.Bytes(128 * kBlocks);
  g_right = g.Bytes(128 * kBlocks);
  g_words = g.Bytes(16);
  for (bool stereo : {false, true}) {
    g_host.left.assign(64 * kBlocks, 0);
    g_host.right.assign(64 * kBlocks, 0);
    g_host.Decode(stereo);
    GuestDecode(stereo);
    // Mono has 1280000 samples in the one output, stereo 640000 in each of two.
    const size_t per_channel = stereo ? 32 * kBlocks : 64 * kBlocks;
    for (size_t i = 0; i < per_channel; ++i) {
      if (int16_t(rex::Load16(g.base(), g_left + 2 * uint32_t(i))) != g_host.left[i] ||
          (stereo && int16_t(rex::Load16(g.base(), g_right + 2 * uint32_t(i))) != g_host.right[i]))
        Fail("the block decoder differs from the host loop");
    }
  }
}

// An iteration includes opening the file as well as converting it, and counts the samples of both
// channels.
void BM_Convert(benchmark::State& state, File* f) {
  for (auto _ : state) G().ConvertAll(*f);
  state.SetItemsProcessed(int64_t(state.iterations()) * 2 * kFrames);
}
void BM_Ffmpeg(benchmark::State& state, File* f) {
  const std::string path = In(std::string(f->name) + "." + f->ext), tiny = In(std::string(f->name) + "_tiny." + f->ext);
  // The difference can come out as zero or negative when the timings are noisy, so it is held to
  // at least a microsecond. For example, 0.050 s less 0.020 s counts as 0.030 s.
  for (auto _ : state) state.SetIterationTime(std::max(FfmpegSeconds(path) - FfmpegSeconds(tiny), 1e-6));
  state.SetItemsProcessed(int64_t(state.iterations()) * 2 * kFrames);
}
void BM_BlockGuest(benchmark::State& state, bool stereo) {
  for (auto _ : state) GuestDecode(stereo);
  // Both modes decode 40000 blocks of 32 samples, so the count is 1280000 for either.
  state.SetItemsProcessed(int64_t(state.iterations()) * 64 * kBlocks);
}
void BM_BlockHost(benchmark::State& state, bool stereo) {
  for (auto _ : state) {
    g_host.Decode(stereo);
    benchmark::DoNotOptimize(g_host.left.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 64 * kBlocks);
}

}  // namespace

// The outputs are compared before anything is timed, and a difference ends the process there. The
// scratch directory goes last, since the ffmpeg benchmarks still read its files.
int main(int argc, char** argv) {
  Prepare();
  std::vector<corvane_bench::Ratio> ratios;
  for (File& f : g_files) {
    const std::string ours = std::string("BM_Convert/") + f.name, theirs = std::string("BM_Ffmpeg/") + f.name;
    benchmark::RegisterBenchmark(ours.c_str(), BM_Convert, &f)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(theirs.c_str(), BM_Ffmpeg, &f)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
    // These must equal the names the benchmark library builds: UseRealTime adds "/real_time", and
    // Iterations(3) with UseManualTime adds "/iterations:3/manual_time". A change to the
    // registration above has to be made here too.
    ratios.push_back({ours + "/real_time", theirs + "/iterations:3/manual_time",
                      std::string(f.name) + " / ffmpeg, time per sample (goal <= 1)", true});
  }
  for (bool stereo : {false, true}) {
    const std::string kind = stereo ? "Stereo" : "Mono";
    benchmark::RegisterBenchmark(("BM_BlockDecode" + kind).c_str(), BM_BlockGuest, stereo)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_HostLoop" + kind).c_str(), BM_BlockHost, stereo)->Unit(benchmark::kMillisecond);
    // The block benchmarks set neither a time source nor an iteration count, so their names carry
    // no suffix.
    ratios.push_back({"BM_BlockDecode" + kind, "BM_HostLoop" + kind,
                      "SndABlockDecode" + kind + " / host loop, time per sample (goal <= 2)"});
  }
  const int r = corvane_bench::RunWithRatios(argc, argv, ratios);
  std::filesystem::remove_all(Scratch());
  return r;
}
