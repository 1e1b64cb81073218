// The Layer II front object decoding 600 s of mono 44.1 kHz 128 kbit/s audio (a sox sweep encoded by
// twolame; sox's dither off so every run decodes the same stream), in audio seconds per CPU second, against mpg123 -t on the same file in the same run (its
// children's CPU time minus that of a one-frame file, so start-up is not counted). Before timing, the
// decoder's PCM is checked against mpg123 -e f32 on the same file.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "corvane_bench/ratios.h"
#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/mpeg_layouts.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {
constexpr uint32_t kSeconds = 600, kRate = 44100;
// Guest addresses, one word apart, for the host functions below. SetUp writes them into the method
// table of the two stream objects, and the registrations at the end of the file tie them to the
// functions.
constexpr uint32_t kLockFn = game::ba::decoders::kTestHooks, kReturnFn = game::ba::decoders::kTestHooks + 4, kDeliverFn = game::ba::decoders::kTestHooks + 8,
                   kAvailableFn = game::ba::decoders::kTestHooks + 12, kNothingFn = game::ba::decoders::kTestHooks + 16;

// The input: the whole stream readable; the output: room for one granule, drained on delivery.
struct Streams {
  // The hooks receive just the register context and the memory base, so their state is global. The
  // members input, output, data and out are guest addresses, and pos is the read offset from data.
  uint32_t input = 0, output = 0, data = 0, size = 0, pos = 0, out = 0;
  uint64_t delivered = 0;
  std::vector<float>* pcm = nullptr;  // where delivered samples are kept, when set
} s;

// Answers a region as two words, start and size, at the address in r6. The input grants what is
// left of the request and moves pos at once, so size 0 marks the end. The output always offers the
// same buffer, at most 384 bytes.
void BenchLock(PPCContext& c, uint8_t* b) {
  uint32_t start = s.out, size = std::min<uint32_t>(uint32_t(c.r5), 4 * 96);
  if (uint32_t(c.r3) == s.input) {
    size = std::min(uint32_t(c.r5), s.size - s.pos);
    start = s.data + s.pos;
    s.pos += size;
  }
  rex::Store32(b, uint32_t(c.r6), start);
  rex::Store32(b, uint32_t(c.r6) + 4, size);
}
void BenchReturn(PPCContext& c, uint8_t* b) {
  const uint32_t start = rex::Load32(b, uint32_t(c.r5)), size = rex::Load32(b, uint32_t(c.r5) + 4);
  // Returning the unread rest moves the read position back to where it starts: after locking 1000
  // bytes at 0 and returning the last 400, pos is 600. An empty return changes nothing.
  if (uint32_t(c.r3) == s.input && size != 0) s.pos = start - s.data;
}
void BenchDeliver(PPCContext& c, uint8_t* b) {
  if (uint32_t(c.r3) != s.output) return;
  // The second word is in bytes, so dividing by 4 gives the number of float samples.
  const uint32_t start = rex::Load32(b, uint32_t(c.r5)), count = rex::Load32(b, uint32_t(c.r5) + 4) / 4;
  s.delivered += count;
  if (s.pcm != nullptr)
    for (uint32_t i = 0; i < count; ++i) s.pcm->push_back(rex::LoadF32(b, start + 4 * i));
}
void BenchAvailable(PPCContext& c, uint8_t*) {
  const bool read = uint32_t(c.r4) == game::audio_b_base::mpeg::adapter::kSideRead;
  // Each object works in one direction: the input can only be read, the output only written. The
  // output always reports its full 384 bytes, because a delivery is used up on the spot.
  c.r3 = uint32_t(c.r3) == s.input ? (read ? s.size - s.pos : 0) : (read ? 0 : 4 * 96);
}
void BenchNothing(PPCContext& c, uint8_t*) { c.r3 = 0; }

std::filesystem::path Scratch() {
  // The static runs its initialiser once, so every caller gets the same randomly named folder.
  static const std::filesystem::path p = [] {
    auto dir = std::filesystem::temp_directory_path() / ("corvane_layer2_bench_" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(dir);
    return dir;
  }();
  return p;
}
std::string In(const char* name) { return (Scratch() / name).string(); }
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "layer2_bench: %s\n", what);
  // std::exit does not unwind main, so the scratch folder is removed here before leaving.
  std::filesystem::remove_all(Scratch());
  std::exit(1);
}
std::vector<uint8_t> ReadFile(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// One runtime with one decoder, used for the check and for every timed run. Memory is handed out
// by moving next forward and is never given back, so SetUp is meant to be called once.
struct Guest {
  rex::Runtime runtime;
  PPCContext ctx;
  uint32_t next = 0, front = 0, area = 0, outputs = 0;
  uint32_t frames = 0;
  Guest() {
    if (!runtime.Setup(rex::PPCImageInfo{})) Fail("no runtime");
    rex::memory::BaseHeap* heap = runtime.memory()->LookupHeap(0x40000000u);
    uint32_t arena = 0;
    if (!heap->Alloc(128 << 20, 0x10000, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                     rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &arena))
      Fail("no guest memory");
    // The first MiB of the arena is the guest stack, which grows down from just below its end.
    // Allocations begin right after it.
    ctx.r1 = arena + (1 << 20) - 0x100;
    next = arena + (1 << 20);
  }
  uint8_t* base() { return runtime.base(); }
  uint32_t Bytes(uint32_t n) {
    const uint32_t a = next;
    // Rounds up to 32 bytes, so every block starts on a 32-byte boundary: 40 bytes take 64.
    next += (n + 31) & ~31u;
    return a;
  }
  uint32_t Call(uint32_t address, std::initializer_list<uint64_t> args) {
    return uint32_t(rex::CallGuest(ctx, base(), address, args));
  }
  void SetUp(const std::vector<uint8_t>& raw) {
    const uint32_t table = Bytes(40);
    // Every slot first gets the hook that does nothing and answers 0, so a call to a method that
    // the benchmark does not supply still lands on a valid function. The four that matter are
    // replaced next.
    for (uint32_t i = 0; i < 10; ++i) rex::Store32(base(), table + 4 * i, kNothingFn);
    rex::Store32(base(), table + 4 * game::audio_b_base::mpeg::adapter::kLock, kLockFn);
    rex::Store32(base(), table + 4 * game::audio_b_base::mpeg::adapter::kReturn, kReturnFn);
    rex::Store32(base(), table + 4 * game::audio_b_base::mpeg::adapter::kDeliver, kDeliverFn);
    rex::Store32(base(), table + 4 * game::audio_b_base::mpeg::adapter::kAvailable, kAvailableFn);
    s.input = Bytes(4), s.output = Bytes(4);
    // A stream object is a single word pointing at the method table. Both share one table, and the
    // hooks tell them apart by the object address in r3.
    rex::Store32(base(), s.input, table);
    rex::Store32(base(), s.output, table);
    std::vector<uint8_t> h(32, 0);
    h[0] = 0x80, h[3] = 28, h[7] = 1, h[18] = 6;
    // The rate goes in highest byte first: 44100 becomes 00 00 AC 44. The encoded stream follows
    // directly after these 32 bytes, and s.size counts both.
    for (uint32_t i = 0; i < 4; ++i) h[8 + i] = uint8_t(kRate >> (24 - 8 * i)), h[12 + i] = 0x7F;
    h.insert(h.end(), raw.begin(), raw.end());
    s.size = uint32_t(h.size());
    s.data = Bytes(s.size);
    rex::CopyToGuest(base(), s.data, h.data(), h.size());
    s.out = Bytes(4 * 96);
    outputs = Bytes(4);
    rex::Store32(base(), outputs, s.output);
    area = Bytes(game::audio_b_base::mpeg::front::kMinArea);
    // The shared tables are acquired before the front object is created and are kept for the whole
    // run.
    Call(game::ba::decoders::kSndBMpegTablesAcquire, {});
    front = Call(game::ba::decoders::kSndBMpegFrontCreate, {s.input, 1, outputs, area, game::audio_b_base::mpeg::front::kMinArea});
    if (front == 0) Fail("no front");
  }
  // The whole stream; answers the samples delivered.
  uint64_t DecodeAll() {
    // Going back to the start makes the call repeatable on the same front object. The end of input
    // is announced right after the start because the whole stream is already in memory, and
    // stepping then goes on until the object reports that it has ended.
    s.pos = 0, s.delivered = 0;
    Call(game::ba::decoders::kSndBMpegFrontStart, {front});
    Call(game::ba::decoders::kSndBMpegFrontEndInput, {front});
    while (Call(game::ba::decoders::kSndBMpegFrontState, {front}) != game::audio_b_base::mpeg::front::kEnded) Call(game::ba::decoders::kSndBMpegFrontStep, {front});
    return s.delivered;
  }
};

Guest& G() {
  // Built on first use, which is in Prepare, so setting up the runtime is not part of a timed run.
  // It is never destroyed.
  static Guest* g = new Guest();
  return *g;
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}
double ChildCpuSeconds() {
  // This total covers only children that have ended and been waited for. std::system waits, so the
  // difference around a call holds the whole run, shell included.
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}
double Mpg123Seconds(const std::string& path) {
  const double before = ChildCpuSeconds();
  if (std::system(("mpg123 -q -t " + path + " >/dev/null 2>&1").c_str()) != 0) Fail("mpg123 failed");
  return ChildCpuSeconds() - before;
}

void Prepare() {
  const std::string wav = In("source.wav"), mp2 = In("source.mp2"), one = In("one.mp2");
  const std::string sox = "sox -R -n -r 44100 -c 1 -b 16 " + wav + " synth " + std::to_string(kSeconds) + " sine 100-15000 gain -3";
  if (std::system((sox + " 2>/dev/null").c_str()) != 0 ||
      std::system(("twolame -m m -b 128 " + wav + " " + mp2 + " >/dev/null 2>&1").c_str()) != 0)
    Fail("sox or twolame is missing or failed");
  const std::vector<uint8_t> raw = ReadFile(mp2);
  // One frame alone: 144000 * 128 / 44100 bytes, without padding.
  std::ofstream(one, std::ios::binary).write(reinterpret_cast<const char*>(raw.data()), 417);
  G().SetUp(raw);
  // An estimate used only in the printout, since padded frames are one byte longer than 417.
  G().frames = uint32_t(raw.size() / 417);
  std::vector<float> pcm;
  // Samples are kept for this pass only. Resetting the pointer afterwards spares the timed runs
  // the cost of storing them.
  s.pcm = &pcm;
  const uint64_t samples = G().DecodeAll();
  s.pcm = nullptr;
  std::printf("SndBMpegFront delivered %llu samples of %u s (%u frames)\n", (unsigned long long)samples, kSeconds,
              G().frames);
  // Up to two frames of 1152 samples may be missing out of 26460000, which leaves room for delay
  // at the ends but not for an early stop.
  if (samples + 2 * 1152 < uint64_t(kSeconds) * kRate) Fail("the decoder does not deliver the whole stream");
  // Same output: mpg123's float PCM of the same file, which starts 480 samples (the filter bank's
  // delay) before ours.
  const std::string ref_path = In("reference.f32");
  if (std::system(("mpg123 -q -e f32 -s " + mp2 + " > " + ref_path + " 2>/dev/null").c_str()) != 0) Fail("mpg123 failed");
  const std::vector<uint8_t> ref_bytes = ReadFile(ref_path);
  std::vector<float> ref(ref_bytes.size() / 4);
  std::memcpy(ref.data(), ref_bytes.data(), ref.size() * 4);
  // The reference must be whole frames and exactly 480 samples longer than ours. Otherwise the
  // comparison below would pair the wrong samples or run past its end.
  if (ref.size() % 1152 != 0 || pcm.size() + 480 != ref.size()) Fail("the decoder's sample count differs from mpg123's");
  double signal = 0, noise = 0, worst = 0;
  for (size_t i = 0; i < pcm.size(); ++i) {
    const double r = ref[i + 480], e = double(pcm[i]) - r;
    signal += r * r, noise += e * e, worst = std::max(worst, std::abs(e));
  }
  // The lower limit on the noise keeps the division defined when both decoders agree exactly.
  const double snr = 10 * std::log10(signal / std::max(noise, 1e-300));
  uint64_t hash = 1469598103934665603ull;
  // Folds the bits of every sample in order into one number, so two runs can be compared exactly
  // by their printed hashes. It takes no part in the pass or fail decision.
  for (const float x : pcm) hash = (hash ^ std::bit_cast<uint32_t>(x)) * 1099511628211ull;
  std::printf("PCM hash %016llx\n", (unsigned long long)hash);
  std::printf("PCM against mpg123: largest error %.3g, SNR %.1f dB\n", worst, snr);
  // The peak limit catches a short glitch that an average over ten minutes would hide, and the SNR
  // limit catches a small error spread over the whole stream. Failing here ends the program before
  // anything is timed.
  if (worst > 1e-4 || snr < 90) Fail("the decoder's PCM differs from mpg123's");
}

void BM_SndBMpegFrontDecode(benchmark::State& state) {
  uint64_t samples = 0;
  double cpu = 0;
  // CPU time of this thread, as mpg123's side counts its child's CPU time: a busy machine does not
  // tilt the ratio.
  for (auto _ : state) {
    const double before = ThreadCpuSeconds();
    samples += G().DecodeAll();
    // The floor of one microsecond keeps the time positive, as it is a divisor in the counter
    // below.
    const double used = std::max(ThreadCpuSeconds() - before, 1e-6);
    state.SetIterationTime(used);
    cpu += used;
  }
  // Samples delivered divided by the rate are seconds of audio: a full decode of 600 s in 2 s of
  // CPU time reads as about 300.
  state.counters["audio s per CPU s"] = double(samples) / kRate / cpu;
}
void BM_Mpg123Decode(benchmark::State& state) {
  const std::string mp2 = In("source.mp2"), one = In("one.mp2");
  double cpu = 0;
  for (auto _ : state) {
    // The one-frame run costs about the same process start, shell and file opening, so subtracting
    // it leaves the decoding. It is measured anew each time, so both figures come from similar
    // conditions.
    const double whole = Mpg123Seconds(mp2), setup = Mpg123Seconds(one);
    const double used = std::max(whole - setup, 1e-6);
    state.SetIterationTime(used);
    cpu += used;
  }
  state.counters["audio s per CPU s"] = double(kSeconds) * double(state.iterations()) / cpu;
}
// One decode per repetition on either side, the repetitions of both interleaved at random, and the
// ratio taken of the medians: a burst of load on the machine moves single repetitions, not the ratio.
constexpr int kRepetitions = 9;
// The iteration and repetition counts and the manual timing become part of the benchmark's
// reported name, which main looks up as text. Changing kRepetitions or these settings means
// changing the names there as well.
BENCHMARK(BM_SndBMpegFrontDecode)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(kRepetitions);
BENCHMARK(BM_Mpg123Decode)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(kRepetitions);

}  // namespace

// Ties each hook address to its host function, so a guest call through the method table arrives
// there.
REX_GUEST_FUNCTION(kLockFn, BenchLock)
REX_GUEST_FUNCTION(kReturnFn, BenchReturn)
REX_GUEST_FUNCTION(kDeliverFn, BenchDeliver)
REX_GUEST_FUNCTION(kAvailableFn, BenchAvailable)
REX_GUEST_FUNCTION(kNothingFn, BenchNothing)

int main(int argc, char** argv) {
  // Must come first: it creates the audio files that both benchmarks read and the decoder that
  // they share.
  Prepare();
  const int r = corvane_bench::RunWithRatios(
      argc, argv,
      {{"BM_SndBMpegFrontDecode/iterations:1/repeats:9/manual_time", "BM_Mpg123Decode/iterations:1/repeats:9/manual_time",
        "SndBMpegFront / mpg123 -t, CPU time for the same 600 s stream (goal <= 1)", true}});
  // The files are needed until the last repetition, so the folder is removed only after the run.
  std::filesystem::remove_all(Scratch());
  return r;
}
