// Frames the platform audio engine mixes per second: 1 and 8 resampled six-channel voices (the audio
// worker's format at a ratio of 0.9), each frame 256 samples at 48000 Hz, through the dispatcher as
// the kernel's render client calls it. The counter x_real_time is frames per second over the
// 187.5 frames a second that real time takes; the floor is 100.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "corvane_bench/discarding_audio.h"
#include "guest/audio_engine.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {

using namespace guest;
using namespace guest::audio_engine;

// Builds a guest runtime once, then in each benchmark run creates an engine, its mastering voice
// and the asked number of source voices, and times frames rendered through them. The runtime, the
// memory arena and the call context are shared by the runs through G(), while engine and voices
// belong to one run. Before a frame is rendered each voice is topped up to two queued blocks, so
// the mixer has samples to resample. Formats, buffer records and results pass through guest
// memory, and calls go by guest address or operation slot.
constexpr double kRealTimeFramesPerSecond = double(kOutputRate) / kFrameSamples;
constexpr uint32_t kBlockFrames = 1024;
constexpr uint32_t kChannels = 6;

using corvane_bench::DiscardingAudioSystem;

struct Guest {
  rex::Runtime runtime;
  std::unique_ptr<DiscardingAudioSystem> audio;
  PPCContext ctx;
  uint32_t arena = 0, next = 0;
  Guest() {
    if (!runtime.Setup(rex::PPCImageInfo{})) std::abort();
    audio = std::make_unique<DiscardingAudioSystem>(runtime.dispatcher());
    audio->Setup(runtime.kernel_state());
    runtime.kernel_state()->set_audio_system(audio.get());
    rex::memory::BaseHeap* heap = runtime.memory()->LookupHeap(0x40000000u);
    if (!heap->Alloc(8 << 20, 0x10000, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                     rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &arena)) {
      std::abort();
    }
    // The first 1 MiB of the arena serves as guest stack, growing down from just under this point;
    // Bytes hands out the rest upwards.
    next = arena + (1 << 20);
    ctx.r1 = next - 0x100;
  }
  uint8_t* base() { return runtime.base(); }
  uint32_t Bytes(uint32_t n) {
    const uint32_t a = next;
    // Rounds up to 16 bytes, so a request for 40 takes 48. Nothing is given back, and each run
    // takes fresh memory.
    next += (n + 15) & ~15u;
    return a;
  }
  uint32_t Virtual(uint32_t object, uint32_t slot, std::initializer_list<uint64_t> args, double f1 = 0.0) {
    // The argument list carries integers, so a float argument has to be in f1 before the call.
    ctx.f1 = f1;
    return uint32_t(rex::CallVirtual(ctx, base(), object, slot, args));
  }
};

Guest& G() {
  static Guest* g = new Guest();
  return *g;
}

void BM_MixFrames(benchmark::State& state) {
  Guest& g = G();
  const uint32_t out = g.Bytes(16);
  // The 16 bytes at out collect results: the engine in word 0, the mastering voice in word 1, each
  // new source voice in word 2.
  rex::CallGuest(g.ctx, g.base(), kAudioEngineCreate, {out, 0, 0x30});
  const uint32_t engine = rex::Load32(g.base(), out);
  if (g.Virtual(engine, kEngineCreateMasteringVoice, {out + 4, 0, kOutputRate, 0, 0, 0}) != kOk) std::abort();

  const uint32_t format = g.Bytes(40);
  rex::Store16(g.base(), format + kFormatTag, kTagFloat);
  rex::Store16(g.base(), format + kFormatChannels, kChannels);
  rex::Store32(g.base(), format + kFormatRate, kOutputRate);
  rex::Store16(g.base(), format + kFormatBlockAlign, kChannels * 4);
  rex::Store16(g.base(), format + kFormatBits, 32);
  // One block of a slow sweep that every voice plays, over and over.
  const uint32_t block = g.Bytes(kBlockFrames * kChannels * 4);
  for (uint32_t i = 0; i < kBlockFrames * kChannels; ++i) rex::StoreF32(g.base(), block + 4 * i, float(i % 977) / 977.0f - 0.5f);
  const uint32_t record = g.Bytes(kBufferRecordSize);
  rex::Store32(g.base(), record + kBufferBytes, kBlockFrames * kChannels * 4);
  rex::Store32(g.base(), record + kBufferData, block);
  const uint32_t state_out = g.Bytes(kStateSize);

  std::vector<uint32_t> voices;
  for (int64_t v = 0; v < state.range(0); ++v) {
    g.Virtual(engine, kEngineCreateSourceVoice, {out + 8, format, 0, 0, 0, 0, 0}, 2.0);
    const uint32_t voice = rex::Load32(g.base(), out + 8);
    g.Virtual(voice, kVoiceSetFrequencyRatio, {0, 0}, 0.9);
    g.Virtual(voice, kVoiceStart, {0, 0});
    voices.push_back(voice);
  }
  // The clock starts after the voices exist, so set-up is left out, while topping up the queues is
  // counted.
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (uint32_t voice : voices) {
      g.Virtual(voice, kVoiceGetState, {state_out, 0});
      // At ratio 0.9 a frame uses about 230 of a block's 1024 source frames, so most passes submit
      // nothing.
      while (rex::Load32(g.base(), state_out + 4) < 2) {
        g.Virtual(voice, kVoiceSubmitBuffer, {record, 0});
        g.Virtual(voice, kVoiceGetState, {state_out, 0});
      }
    }
    rex::CallGuest(g.ctx, g.base(), kAudioEngineRenderFrame, {engine});
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // For example, 37500 iterations in 2 seconds are 18750 frames a second, and 18750 / 187.5 gives
  // 100.
  const double ratio = double(state.iterations()) / seconds / kRealTimeFramesPerSecond;
  state.counters["x_real_time"] = ratio;
  state.SetLabel(ratio >= 100.0 ? "floor 100 met" : "BELOW THE FLOOR OF 100");
  g.Virtual(engine, kEngineRelease, {});
}
BENCHMARK(BM_MixFrames)->Arg(1)->Arg(8);

}  // namespace

BENCHMARK_MAIN();
