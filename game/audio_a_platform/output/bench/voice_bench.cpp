// 64 output voices on stereo channel rings, as 32 stereo players would drive them: each step the
// rings get one engine frame's worth of samples (256 at 48000 Hz), every voice is serviced (packets
// queued on its source voice) and the engine mixes one frame into a six-channel output. The counter
// x_real_time is audio seconds per second of one core's time (thread CPU time); the goal is 20 (under 5 % of a core). The
// reference mixes the same 64 int16 buffers into float frames with a plain loop; before timing, one
// frame of the engine's mix is checked against it.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "corvane_bench/ratios.h"
#include "corvane_bench/discarding_audio.h"
#include "game/audio_a_core/addresses.h"
#include "game/audio_a_core/stream_records.h"
#include "game/audio_a_platform/addresses.h"
#include "game/audio_a_platform/output_records.h"
#include "guest/audio_engine.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {

constexpr uint32_t kVoices = 64;
constexpr uint32_t kFrame = guest::audio_engine::kFrameSamples;
constexpr uint32_t kSourceFrames = 4096;  // each voice's buffer, played round and round
constexpr int32_t kRingBytes = 16384, kRingOverhang = 192;
constexpr uint32_t kOutChannels = 6;

using corvane_bench::DiscardingAudioSystem;

int16_t Sample(uint32_t voice, uint32_t channel, uint32_t i) {
  return int16_t(int32_t((i * 37 + voice * 101 + channel * 577) % 2000) - 1000);
}

struct Bench {
  rex::Runtime runtime;
  std::unique_ptr<DiscardingAudioSystem> audio;
  PPCContext ctx;
  uint32_t arena = 0, next = 0;
  uint32_t engine = 0, region = 0;
  std::vector<uint32_t> voices, rings;  // rings: left and right of each voice
  uint32_t produced = 0;                // frames each voice's rings have had
  std::vector<int16_t> buffers;         // [voice][frame][channel], the reference's input
  std::vector<uint8_t> ring_samples;    // [voice][channel][frame], big-endian, as the rings take them

  Bench() {
    if (!runtime.Setup(rex::PPCImageInfo{})) std::abort();
    audio = std::make_unique<DiscardingAudioSystem>(runtime.dispatcher());
    audio->Setup(runtime.kernel_state());
    runtime.kernel_state()->set_audio_system(audio.get());
    rex::memory::BaseHeap* heap = runtime.memory()->LookupHeap(0x40000000u);
    if (!heap->Alloc(32 << 20, 0x10000, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                     rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &arena)) {
      std::abort();
    }
    next = arena + (1 << 20);
    ctx.r1 = next - 0x100;
    buffers.resize(size_t(kVoices) * kSourceFrames * 2);
    for (uint32_t v = 0; v < kVoices; ++v) {
      for (uint32_t i = 0; i < kSourceFrames; ++i) {
        for (uint32_t c = 0; c < 2; ++c) buffers[(size_t(v) * kSourceFrames + i) * 2 + c] = Sample(v, c, i);
      }
    }
    ring_samples.resize(buffers.size() * 2);
    for (uint32_t v = 0; v < kVoices; ++v) {
      for (uint32_t c = 0; c < 2; ++c) {
        for (uint32_t i = 0; i < kSourceFrames; ++i) {
          rex::StoreBE16(ring_samples.data() + ((size_t(v) * 2 + c) * kSourceFrames + i) * 2, uint16_t(Sample(v, c, i)));
        }
      }
    }
    SetUpLibrary();
  }
  uint8_t* base() { return runtime.base(); }
  uint32_t Bytes(uint32_t n) {
    const uint32_t at = next;
    next += (n + 15) & ~15u;
    return at;
  }
  uint32_t Call(uint32_t address, std::initializer_list<uint64_t> args = {}, double f1 = 0.0) {
    ctx.f1 = f1;
    return uint32_t(rex::CallGuest(ctx, base(), address, args));
  }

  void SetUpLibrary() {
    Call(game::ac::kSndAGlobalLockAcquire);
    Call(game::ac::kSndARingModuleStart);
    Call(game::ap::kSndAOutputStartup);
    const uint32_t out = Bytes(16);
    Call(guest::kAudioEngineCreate, {out, 0, 0});
    engine = rex::Load32(base(), out);
    ctx.f1 = 0.0;
    if (uint32_t(rex::CallVirtual(ctx, base(), engine, guest::audio_engine::kEngineCreateMasteringVoice, {out + 4, kOutChannels, 48000, 0, 0, 0})) != 0) {
      std::abort();
    }
    Call(game::ap::kSndAOutputSetEngine, {engine});
    if (Call(game::ap::kSndAOutputSetDevice, {rex::Load32(base(), out + 4)}) != 0) std::abort();
    region = Bytes(8);
    const uint32_t array = Bytes(8), voice_out = Bytes(4);
    for (uint32_t v = 0; v < kVoices; ++v) {
      if (Call(game::ap::kSndAVoiceCreate, {voice_out}) != 0) std::abort();
      const uint32_t voice = rex::Load32(base(), voice_out);
      for (uint32_t c = 0; c < 2; ++c) {
        const uint32_t ring = Call(game::ac::kSndARingOpen, {Bytes(kRingBytes + kRingOverhang), uint32_t(kRingBytes), uint32_t(kRingOverhang)});
        if (ring == 0) std::abort();
        rex::Store32(base(), array + 4 * c, ring);
        rings.push_back(ring);
      }
      Call(game::ap::kSndAVoiceSetSource, {voice, array, 2, uint32_t(game::audio_a_platform::kPlayerVoiceRingSize)});
      Call(game::ap::kSndAVoiceSetSendLevel, {voice, 0, 0, 0}, 0.0);  // left to front left, right to front right
      Call(game::ap::kSndAVoiceSetSendLevel, {voice, 1, 1, 0}, 0.0);
      Call(game::ap::kSndAVoiceSetLevel, {voice, 0}, 0.0);
      Call(game::ap::kSndAVoiceStart, {voice});
      voices.push_back(voice);
    }
    // Fill and service until every voice plays.
    for (int step = 0; step < 64; ++step) {
      ProduceFrame();
      ServiceAll();
    }
    for (uint32_t voice : voices) {
      if (int32_t(rex::Load32(base(), voice + game::audio_a_platform::voice::kState)) != game::audio_a_platform::voice::kPlaying) std::abort();
    }
  }

  // One engine frame of samples into every ring, as a player's reader delivers them.
  void ProduceFrame() {
    for (uint32_t v = 0; v < kVoices; ++v) {
      for (uint32_t c = 0; c < 2; ++c) {
        const uint32_t ring = rings[2 * v + c];
        uint32_t done = 0;
        while (done < kFrame) {
          rex::CallVirtual(ctx, base(), ring, game::audio_a_core::driver::kTake, {0, 2 * (kFrame - done), region});
          const uint32_t at = rex::Load32(base(), region);
          const uint32_t n = rex::Load32(base(), region + 4) / 2;
          if (n == 0) std::abort();
          // Steps of 256 frames never cross the end of the 4096-frame buffer.
          const size_t first = (produced + done) % kSourceFrames;
          std::memcpy(rex::HostPtr(base(), at), ring_samples.data() + ((size_t(v) * 2 + c) * kSourceFrames + first) * 2, 2 * n);
          rex::CallVirtual(ctx, base(), ring, game::audio_a_core::driver::kCommit, {1, region});
          done += n;
        }
      }
    }
    produced += kFrame;
  }
  void ServiceAll() {
    for (uint32_t voice : voices) Call(game::ap::kSndAVoiceService, {voice});
    Call(game::ap::kSndAOutputCommit);
  }
  void Step() {
    ProduceFrame();
    ServiceAll();
    Call(guest::kAudioEngineRenderFrame, {engine});
  }
};

Bench& B() {
  static Bench* b = new Bench();
  return *b;
}

// The plain loop: 64 stereo int16 buffers into a six-channel float frame (left to channel 0, right
// to channel 1), voice after voice.
void PlainMix(const std::vector<int16_t>& buffers, uint32_t first, float* out) {
  std::fill_n(out, kOutChannels * kFrame, 0.0f);
  for (uint32_t v = 0; v < kVoices; ++v) {
    const int16_t* in = buffers.data() + size_t(v) * kSourceFrames * 2;
    for (uint32_t c = 0; c < 2; ++c) {
      float* o = out + c * kFrame;
      for (uint32_t i = 0; i < kFrame; ++i) o[i] += 1.0f * (float(in[((first + i) % kSourceFrames) * 2 + c]) / 32768.0f);
    }
  }
}

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The engine's next frame against the plain loop over the samples it plays.
bool SameOutput() {
  Bench& b = B();
  uint64_t played = 0;
  {
    const uint32_t state = b.Bytes(guest::audio_engine::kStateSize);
    rex::CallVirtual(b.ctx, b.base(), rex::Load32(b.base(), b.voices[0] + game::audio_a_platform::voice::kPlatformVoice), guest::audio_engine::kVoiceGetState, {state, 0});
    played = rex::Load64(b.base(), state + 8);
  }
  b.Step();
  std::vector<float> expected(kOutChannels * kFrame);
  PlainMix(b.buffers, uint32_t(played % kSourceFrames), expected.data());
  const uint32_t frame = rex::Load32(b.base(), b.engine + guest::audio_engine::kEngineFrameBlock);
  for (uint32_t i = 0; i < kOutChannels * kFrame; ++i) {
    if (std::fabs(rex::LoadF32(b.base(), frame + 4 * i) - expected[i]) > 1e-6f) {
      std::fprintf(stderr, "engine mix differs from the plain loop at %u\n", i);
      return false;
    }
  }
  return true;
}

void BM_VoicesThroughServiceAndMix(benchmark::State& state) {
  Bench& b = B();
  if (!SameOutput()) {
    state.SkipWithError("outputs differ");
    return;
  }
  // CPU time of this thread: what the work costs one core, whatever else the machine runs.
  const double start = ThreadSeconds();
  for (auto _ : state) b.Step();
  const double seconds = ThreadSeconds() - start;
  const double ratio = double(state.iterations()) * kFrame / 48000.0 / seconds;
  state.counters["x_real_time"] = ratio;
  state.SetLabel(ratio >= 20.0 ? "goal 20 met" : "BELOW THE GOAL OF 20");
}
BENCHMARK(BM_VoicesThroughServiceAndMix);

void BM_PlainLoopMix(benchmark::State& state) {
  const std::vector<int16_t>& buffers = B().buffers;
  std::vector<float> out(kOutChannels * kFrame);
  uint32_t first = 0;
  for (auto _ : state) {
    PlainMix(buffers, first, out.data());
    benchmark::DoNotOptimize(out.data());
    first = (first + kFrame) % kSourceFrames;
  }
}
BENCHMARK(BM_PlainLoopMix);

}  // namespace

int main(int argc, char** argv) {
  return corvane_bench::RunWithRatios(
      argc, argv, {{"BM_VoicesThroughServiceAndMix", "BM_PlainLoopMix", "voice service and engine mix vs plain loop"}});
}
