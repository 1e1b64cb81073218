// Voices on guest memory through the dispatcher and the real base services.
//  - Voices: 16 kind-2 mono voices at 32 kHz (a 16-bit wave each, its input topped up every fourth
//    block) rendered through their whole chain into the owner's 48 kHz send table, beside a plain host
//    loop doing the same arithmetic (16-bit to float, envelope at its sustain level, linear
//    interpolation at step 2/3, the sum into the bus). Both sides give the same samples first; printed: the speed ratio (goal at
//    least 0.5) and how many such voices one core renders at real time.
//  - PCM decoding: a 60 s stereo 44.1 kHz wave made by sox through the kind-2 decoder, beside
//    `sox in.wav -t f32` on the same file (its CPU time less that of a one-frame file); the decoder's
//    floats equal sox's bit for bit first. Printed: the speed ratio (audio seconds per CPU second).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/decoder_layouts.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_engine/addresses.h"
#include "game/sound_b_engine/layouts.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {

constexpr uint32_t kN = 128;
constexpr uint32_t kVoices = 16;
constexpr uint32_t kSourceFrames = 1 << 15;  // each voice's samples, played in a cycle
constexpr float kStep = 32000.0f / 48000.0f;

// A 16-bit mono or stereo wave header announcing `bytes` of samples.
std::vector<uint8_t> WaveHeader(uint32_t channels, uint32_t rate, uint32_t bytes) {
  std::vector<uint8_t> w;
  auto put = [&](uint32_t v, int n) { for (int i = 0; i < n; ++i) w.push_back(uint8_t(v >> (8 * i))); };
  auto tag = [&](const char* t) { for (int i = 0; i < 4; ++i) w.push_back(uint8_t(t[i])); };
  tag("RIFF"); put(36 + bytes, 4); tag("WAVE");
  tag("fmt "); put(16, 4); put(1, 2); put(channels, 2); put(rate, 4); put(rate * 2 * channels, 4); put(2 * channels, 2); put(16, 2);
  tag("data"); put(bytes, 4);
  return w;
}

struct Guest {
  rex::Runtime runtime;
  PPCContext ctx;
  uint32_t heap = 0;
  uint8_t* base() { return runtime.base(); }
  Guest() {
    if (!runtime.Setup(rex::PPCImageInfo{})) std::abort();
    uint32_t arena = 0;
    rex::memory::BaseHeap* h = runtime.memory()->LookupHeap(0x40000000u);
    if (!h->Alloc(64 << 20, 0x10000, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                  rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &arena)) {
      std::abort();
    }
    ctx.r1 = arena + (1 << 20) - 0x100;
    rex::CallGuest(ctx, base(), game::ba::kSndBBaseInit);
    heap = rex::CallGuestU32(ctx, base(), game::ba::kSndBHeapCreate, {arena + (1 << 20), 60u << 20});
    if (heap == 0) std::abort();
  }
  ~Guest() { rex::CallGuest(ctx, base(), game::ba::kSndBBaseFinish); }
  uint32_t Ring(uint32_t size) { return rex::CallGuestU32(ctx, base(), game::ba::kSndBRingNew, {heap, size, 1024, 4}); }
  uint32_t Block(uint32_t size) { return rex::CallGuestU32(ctx, base(), game::ba::kSndBNewMode1, {size, heap, 0, 16}); }
  // Writes what fits of bytes[from...] (cyclically past `wrap_from`) into the stream; answers the count.
  size_t Feed(uint32_t stream, const std::vector<uint8_t>& bytes, size_t from, uint32_t region) {
    rex::CallGuest(ctx, base(), game::ba::kSndBStreamLockForWrite, {stream, region});
    const size_t n = std::min<size_t>(rex::Load32(base(), region + 4), bytes.size() - from);
    if (n != 0) std::memcpy(rex::HostPtr(base(), rex::Load32(base(), region)), bytes.data() + from, n);
    rex::CallGuest(ctx, base(), game::ba::kSndBStreamCommitWrite, {stream, region, n});
    return n;
  }
};

// ---------------- voices ----------------
std::vector<std::vector<int16_t>> g_samples;  // per voice

struct VoicesGuest : Guest {
  uint32_t table = 0, bus = 0, region = 0;
  std::vector<uint32_t> voices, inputs;
  std::vector<size_t> fed;
  std::vector<uint8_t> header = WaveHeader(1, 32000, 0x7FFFFF00u);
  std::vector<std::vector<uint8_t>> bytes;
  VoicesGuest() {
    const uint32_t owner = Block(16);
    table = rex::CallGuestU32(ctx, base(), game::be::kSndBSendTableCreate, {heap, 0, kVoices, 0});
    rex::Store32(base(), owner + game::sound_b_engine::mixer_unit::kSendTable, table);
    rex::StoreF32(base(), owner + game::sound_b_engine::mixer_unit::kOutputRate, 48000.0f);
    region = Block(8);
    bus = Block(game::sound_b_processing::channel_set::kSize);
    rex::FillGuest(base(), bus, 0, game::sound_b_processing::channel_set::kSize);
    rex::Store32(base(), bus + game::sound_b_processing::channel_set::kBufferCount, 1);
    rex::Store32(base(), bus + game::sound_b_processing::channel_set::kSampleCount, kN);
    rex::StoreF32(base(), bus + game::sound_b_processing::channel_set::kSingle76, 48000.0f);
    rex::Store32(base(), bus, Block(4 * kN));
    const uint32_t status = Block(4);
    for (uint32_t v = 0; v < kVoices; ++v) {
      const uint32_t input = Ring(4096);
      const uint32_t cfg = Block(game::sound_b_engine::voice_config::kSize);
      const uint32_t words[] = {owner, heap, heap, 0, 1, std::bit_cast<uint32_t>(32000.0f), input, v, status, game::audio_b_base::decoder_base::kKindPcm, 0, 0};
      for (uint32_t i = 0; i < game::sound_b_engine::voice_config::kSize / 4; ++i) rex::Store32(base(), cfg + 4 * i, words[i]);
      const uint32_t voice = rex::CallGuestU32(ctx, base(), game::be::kSndBVoiceCreate, {cfg});
      if (voice == 0) std::abort();
      ctx.f1 = 1.0;
      rex::CallGuest(ctx, base(), game::be::kSndBVoiceSetVolume, {voice});
      ctx.f1 = 1.0;
      rex::CallGuest(ctx, base(), game::be::kSndBVoiceSetSend, {voice, 0, 0});
      rex::CallGuest(ctx, base(), game::be::kSndBVoiceStart, {voice});
      voices.push_back(voice);
      inputs.push_back(input);
      std::vector<uint8_t> b(header);
      for (int16_t s : g_samples[v]) {
        b.push_back(uint8_t(s));
        b.push_back(uint8_t(uint16_t(s) >> 8));
      }
      bytes.push_back(std::move(b));
      fed.push_back(0);
    }
  }
  // The inputs are topped up every fourth block, as a feeder that waits for room does: a voice takes
  // about 171 bytes a block, and its 4096-byte input holds some 24 blocks.
  static constexpr uint32_t kFeedEvery = 4;
  uint32_t blocks = 0;
  void Render() {
    if (blocks++ % kFeedEvery == 0) {
      for (uint32_t v = 0; v < kVoices; ++v) {
        fed[v] += Feed(inputs[v], bytes[v], fed[v], region);
        if (fed[v] == bytes[v].size()) fed[v] = header.size();  // the samples again
      }
    }
    rex::CallGuest(ctx, base(), game::be::kSndBSendTableRender, {table, bus});
  }
  std::vector<float> Out() {
    std::vector<float> o(kN);
    for (uint32_t k = 0; k < kN; ++k) o[k] = rex::LoadF32(base(), rex::Load32(base(), bus) + 4 * k);
    return o;
  }
};

// The same arithmetic on host arrays: per voice 16-bit to float, the envelope's sustain gain 1.0, the
// interpolation from a history that starts empty, and the sum in the table's order.
struct VoicesPlain {
  struct V {
    float p = 0, a = 0, b = 0;
    uint32_t used = 0;
    bool started = false;
  };
  std::vector<V> v = std::vector<V>(kVoices);
  std::vector<float> out = std::vector<float>(kN);
  std::vector<float> y = std::vector<float>(kN);
  void Render() {
    std::fill(out.begin(), out.end(), 0.0f);
    for (uint32_t i = 0; i < kVoices; ++i) {
      V& s = v[i];
      const int16_t* in = g_samples[i].data();
      auto sample = [&](uint32_t k) { return float(in[k % kSourceFrames]) * (1.0f / 32768.0f) * 1.0f; };
      if (!s.started) {
        s.b = sample(0);
        s.a = 0.0f;
        s.used = 1;
        s.started = true;
      }
      float q = s.p, a = s.a, b = s.b;
      uint32_t u = s.used;
      for (uint32_t k = 0; k < kN; ++k) {
        while (!(q < 1.0f)) {
          q = q - 1.0f;
          a = b;
          b = sample(u++);
        }
        y[k] = std::fmaf(1.0f - q, a, b * q);
        q = q + kStep;
      }
      s.p = q;
      s.a = a;
      s.b = b;
      s.used = u;
      for (uint32_t k = 0; k < kN; ++k) out[k] = out[k] + y[k];
    }
  }
};

// ---------------- PCM decoding ----------------
std::vector<uint8_t> g_wave;      // the sox file
std::vector<float> g_sox_floats;  // sox's conversion, interleaved
std::string g_folder;

struct PcmGuest : Guest {
  uint32_t decoder = 0, input = 0, region = 0;
  uint32_t outputs[2] = {};
  std::vector<float> got;  // interleaved, when kept
  // Decodes the whole file; keeps the floats when asked.
  void Run(bool keep) {
    input = Ring(16384);
    for (uint32_t& o : outputs) o = Ring(8192);
    decoder = rex::CallGuestU32(ctx, base(), game::be::kSndBPcmDecoderCreate, {heap});
    if (decoder == 0) std::abort();
    rex::Store32(base(), decoder + game::audio_b_base::decoder_base::kInput, input);
    for (uint32_t k = 0; k < 2; ++k) rex::Store32(base(), decoder + game::audio_b_base::decoder_base::kOutputs + 4 * k, outputs[k]);
    rex::Store32(base(), decoder + game::audio_b_base::decoder_base::kEnable, 1);
    rex::Store32(base(), decoder + game::audio_b_base::decoder_base::kRunState, game::audio_b_base::decoder_base::kRunning);
    if (region == 0) region = Block(8);
    size_t fed = 0;
    std::vector<float> ch[2];
    while (true) {
      fed += Feed(input, g_wave, fed, region);
      if (fed == g_wave.size()) rex::Store8(base(), decoder + game::audio_b_base::decoder_base::kInputEnded, 1);
      rex::CallGuest(ctx, base(), game::be::kSndBPcmDecoderProcess, {decoder, 2048});
      for (uint32_t k = 0; k < 2; ++k) {
        for (int twice = 0; twice < 2; ++twice) {
          rex::CallGuest(ctx, base(), game::ba::kSndBStreamLockForRead, {outputs[k], region});
          const uint32_t n = rex::Load32(base(), region + 4), at = rex::Load32(base(), region);
          if (keep) {
            for (uint32_t i = 0; i + 4 <= n; i += 4) ch[k].push_back(rex::LoadF32(base(), at + i));
          } else {
            benchmark::DoNotOptimize(rex::Load32(base(), at));
          }
          rex::CallGuest(ctx, base(), game::ba::kSndBStreamCommitRead, {outputs[k], region, n});
        }
      }
      if (fed == g_wave.size() && rex::Load32(base(), decoder + game::audio_b_base::decoder_base::kRunState) != game::audio_b_base::decoder_base::kRunning) break;
    }
    rex::CallVirtual(ctx, base(), decoder, game::audio_b_base::decoder_base::kSlotDestroy, {});
    for (uint32_t o : outputs) rex::CallGuest(ctx, base(), game::ba::kSndBObjectDestroy, {o});
    rex::CallGuest(ctx, base(), game::ba::kSndBObjectDestroy, {input});
    if (keep) {
      got.clear();
      for (size_t i = 0; i < ch[0].size(); ++i) {
        got.push_back(ch[0][i]);
        got.push_back(i < ch[1].size() ? ch[1][i] : NAN);
      }
    }
  }
};

double ChildCpuSeconds() {
  rusage r{};
  getrusage(RUSAGE_CHILDREN, &r);
  return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + 1e-6 * double(r.ru_utime.tv_usec + r.ru_stime.tv_usec);
}
double SoxCpu(const std::string& wav) {
  const double before = ChildCpuSeconds();
  if (std::system(("sox -R -V1 " + wav + " -t f32 " + g_folder + "/out.f32").c_str()) != 0) std::abort();
  return ChildCpuSeconds() - before;
}

std::map<std::string, double> g_ns;

void BM_VoicesGuest(benchmark::State& st) {
  VoicesGuest g;
  for (auto _ : st) g.Render();
  st.counters["voice_blocks_per_s"] = benchmark::Counter(double(st.iterations()) * kVoices, benchmark::Counter::kIsRate);
}
void BM_VoicesPlain(benchmark::State& st) {
  VoicesPlain p;
  for (auto _ : st) {
    p.Render();
    benchmark::DoNotOptimize(p.out.data());
  }
}
void BM_PcmGuest(benchmark::State& st) {
  PcmGuest g;
  for (auto _ : st) g.Run(false);
}
void BM_PcmSox(benchmark::State& st) {
  const double empty = SoxCpu(g_folder + "/tiny.wav");
  for (auto _ : st) st.SetIterationTime(std::max(1e-6, SoxCpu(g_folder + "/in.wav") - empty));
}
BENCHMARK(BM_VoicesGuest)->Name("Guest/Voices16")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VoicesPlain)->Name("Plain/Voices16")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PcmGuest)->Name("Guest/Pcm60s")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PcmSox)->Name("Sox/Pcm60s")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) g_ns[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

bool Run(const std::string& cmd) { return std::system(cmd.c_str()) == 0; }

}  // namespace

int main(int argc, char** argv) {
  // Voices: 16 different tones.
  g_samples.assign(kVoices, std::vector<int16_t>(kSourceFrames));
  for (uint32_t v = 0; v < kVoices; ++v) {
    for (uint32_t k = 0; k < kSourceFrames; ++k) {
      g_samples[v][k] = int16_t(std::lround(3000.0 * std::sin(2 * 3.14159265358979 * (200.0 + 37.0 * v) * k / 32000.0)));
    }
  }
  {
    VoicesGuest g;
    VoicesPlain p;
    for (int n = 0; n < 600; ++n) {  // past the first cycle of the samples
      g.Render();
      p.Render();
      const auto got = g.Out();
      for (uint32_t k = 0; k < kN; ++k) {
        if (std::bit_cast<uint32_t>(got[k]) != std::bit_cast<uint32_t>(p.out[k])) {
          std::fprintf(stderr, "voices: block %d sample %u: guest %.9g, plain %.9g\n", n, k, got[k], p.out[k]);
          return 1;
        }
      }
    }
  }
  // PCM: a sox file and sox's own conversion of it.
  char folder[] = "/tmp/voice_bench_XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  g_folder = folder;
  if (!Run("sox -R -V1 -r 44100 -n -c 2 -b 16 " + g_folder + "/in.wav synth 60 whitenoise vol 0.8") ||
      !Run("sox -R -V1 -r 44100 -n -c 2 -b 16 " + g_folder + "/tiny.wav synth 1s trim 0 1s") ||
      !Run("sox -R -V1 " + g_folder + "/in.wav -t f32 " + g_folder + "/ref.f32")) {
    std::fprintf(stderr, "sox is missing or failed\n");
    return 1;
  }
  {
    std::ifstream in(g_folder + "/in.wav", std::ios::binary);
    g_wave.assign(std::istreambuf_iterator<char>(in), {});
    std::ifstream ref(g_folder + "/ref.f32", std::ios::binary);
    const std::vector<char> raw((std::istreambuf_iterator<char>(ref)), {});
    g_sox_floats.resize(raw.size() / 4);
    std::memcpy(g_sox_floats.data(), raw.data(), raw.size());
    PcmGuest g;
    g.Run(true);
    if (g.got.size() != g_sox_floats.size() ||
        std::memcmp(g.got.data(), g_sox_floats.data(), 4 * g_sox_floats.size()) != 0) {
      std::fprintf(stderr, "pcm: the decoder's %zu floats differ from sox's %zu\n", g.got.size(), g_sox_floats.size());
      return 1;
    }
  }
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double guest = g_ns["Guest/Voices16"], plain = g_ns["Plain/Voices16"];
  if (guest > 0 && plain > 0) {
    const double block_us = 1e6 * kN / 48000.0;
    std::printf("voices: guest %.2f us, plain %.2f us per block of %u voices: speed ratio %.2f (goal >= 0.5); %.0f voices "
                "per core at real time\n",
                guest, plain, kVoices, plain / guest, kVoices * block_us / guest);
  }
  const double pcm = g_ns["Guest/Pcm60s"], sox = g_ns["Sox/Pcm60s"];
  if (pcm > 0 && sox > 0) {
    std::printf("pcm: decoder %.1f ms, sox %.1f ms CPU for 60 s of stereo 44.1 kHz: speed ratio %.2f (sox / decoder)\n",
                pcm, sox, sox / pcm);
  }
  Run("rm -rf " + g_folder);
  return 0;
}
