// The second processing part's hot paths on guest memory through the dispatcher, each beside a plain
// C++ loop of the same arithmetic on host arrays: a send mixing an 8-channel source into 8 bus channels
// with every gain ramping, the envelope over 8 channels crossing its segments, the channel filter over
// 8 channels, and the resampler at step 1.5 over 2 channels. Each pair is checked to give the same
// samples first; the ratio of plain-loop speed to guest speed is printed at the end (goal: at least
// 0.5). Nothing is allocated while rendering: every request lives on the guest stack.
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_engine/addresses.h"
#include "game/sound_b_engine/layouts.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {

constexpr uint32_t kN = 128;
constexpr uint32_t kChannels = 8;
constexpr uint32_t kSourceRender = 0x8FFE8000;  // the bench's scripted source
constexpr uint32_t kSourceFrames = 1 << 16;

// The source every guest path pulls from: kChannels channels of prepared big-endian samples played from
// a cursor (wrapping), all written.
struct Source {
  std::vector<std::vector<float>> host;
  uint32_t guest = 0;  // channel c at guest + 4 * kSourceFrames * c
  uint32_t cursor = 0;
  uint32_t channels = kChannels;  // the channels the source produces (a voice's channel count)
} g_source;

void SourceRender(PPCContext& ctx, uint8_t* base) {
  const uint32_t bus = uint32_t(ctx.r4);
  const uint32_t n = rex::Load32(base, bus + game::sound_b_processing::channel_set::kSampleCount);
  // A bus with fewer buffers than the source has channels gets only what it can hold; buffers past
  // this count are neither written nor marked present.
  const uint32_t channels = std::min(rex::Load32(base, bus + game::sound_b_processing::channel_set::kBufferCount), g_source.channels);
  for (uint32_t c = 0; c < channels; ++c) {
    const uint32_t from = g_source.guest + 4 * (kSourceFrames * c + g_source.cursor);
    // The samples already lie in guest memory in big-endian order, so a raw copy is enough and the
    // scripted source adds little to the measured time.
    std::memcpy(rex::HostPtr(base, rex::Load32(base, bus + 4 * c)), rex::HostPtr(base, from), 4 * n);
    rex::Store8(base, bus + game::sound_b_processing::channel_set::kPresence + c, 1);
  }
  rex::Store32(base, bus + game::sound_b_processing::channel_set::kChannelCount, channels);
  // The wrap point is 65536 - 256 = 65280 frames, which is 510 blocks of 128, so a cursor moving
  // by whole blocks lands exactly on 0: 65152 + 128 wraps to 0. The 256 frames kept behind it let
  // a request of up to 256 frames start at any cursor without reading past the channel.
  g_source.cursor = (g_source.cursor + n) % (kSourceFrames - 256);
}

// The modules' plain add, as that subsystem will do it (not built yet: its stand-in adds nothing).
void MixAdd(PPCContext& ctx, uint8_t* base) {
  // r3 is the buffer added into, r4 the one added from and r5 the sample count; each sample is
  // swapped to host order, added and swapped back.
  uint8_t* out = rex::HostPtr(base, uint32_t(ctx.r3));
  const uint8_t* in = rex::HostPtr(base, uint32_t(ctx.r4));
  for (uint32_t k = 0; k < uint32_t(ctx.r5); ++k) {
    const float v = std::bit_cast<float>(rex::LoadBE32(out + 4 * k)) + std::bit_cast<float>(rex::LoadBE32(in + 4 * k));
    rex::StoreBE32(out + 4 * k, std::bit_cast<uint32_t>(v));
  }
}

// Each instance has its own runtime and memory, but g_source is global and the constructor points
// it at the newest instance's samples. Building a second one while the first still renders would
// make the first read from the wrong address.
struct Guest {
  rex::Runtime runtime;
  PPCContext ctx;
  uint32_t next = 0;
  uint8_t* base() { return runtime.base(); }
  uint32_t Bytes(uint32_t n) {
    const uint32_t at = next;
    // Sizes round up to 16 bytes, so 20 takes 32 and each block starts where the last rounded one
    // ended. Blocks are not given back singly; they last as long as the arena.
    next += (n + 15) & ~15u;
    return at;
  }
  Guest() {
    if (!runtime.Setup(rex::PPCImageInfo{})) std::abort();
    uint32_t arena = 0;
    rex::memory::BaseHeap* heap = runtime.memory()->LookupHeap(0x40000000u);
    if (!heap->Alloc(32 << 20, 0x10000, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                     rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &arena)) {
      std::abort();
    }
    // The first MiB of the arena is the guest stack. It grows downwards, so r1 starts near the top
    // with 0x100 bytes left above it, and objects are taken from the second MiB on.
    ctx.r1 = arena + (1 << 20) - 0x100;
    next = arena + (1 << 20);
    runtime.dispatcher()->SetFunction(kSourceRender, &SourceRender);
    runtime.dispatcher()->SetFunction(game::bm::kSndBMixAdd, &MixAdd);
    // Takes 4 * 65536 * 8 bytes, 2 MiB of the arena. g_source.host must be filled before this
    // constructor runs, as the loop below copies from it.
    g_source.guest = Bytes(4 * kSourceFrames * kChannels);
    for (uint32_t c = 0; c < kChannels; ++c) {
      for (uint32_t k = 0; k < kSourceFrames; ++k) rex::StoreF32(base(), g_source.guest + 4 * (kSourceFrames * c + k), g_source.host[c][k]);
    }
    g_source.cursor = 0;
    // Set again for each instance because ResamplerGuest lowers it to 2.
    g_source.channels = kChannels;
  }
  uint32_t Object(uint32_t node_class) {
    const uint32_t o = Bytes(64);
    rex::Store32(base(), o, node_class);
    return o;
  }
  uint32_t SourceObject() { return Object(Bytes(16)); }
  uint32_t Bus(uint32_t channels) {
    const uint32_t bus = Bytes(game::sound_b_processing::channel_set::kSize);
    // The zero fill leaves presence flags and channel count clear until a render sets them; the
    // fields stored below must come after it.
    rex::FillGuest(base(), bus, 0, game::sound_b_processing::channel_set::kSize);
    rex::Store32(base(), bus + game::sound_b_processing::channel_set::kBufferCount, channels);
    rex::Store32(base(), bus + game::sound_b_processing::channel_set::kSampleCount, kN);
    rex::StoreF32(base(), bus + game::sound_b_processing::channel_set::kSingle76, 48000.0f);
    for (uint32_t c = 0; c < channels; ++c) {
      const uint32_t b = Bytes(4 * kN);
      rex::FillGuest(base(), b, 0, 4 * kN);
      rex::Store32(base(), bus + 4 * c, b);
    }
    return bus;
  }
  void LinkParent(uint32_t node, uint32_t parent) {
    const uint32_t link = Bytes(16);
    // The node holds the address of a small link cell whose first word is the parent, not the
    // parent's own address.
    rex::Store32(base(), link, parent);
    rex::Store32(base(), node + game::sound_b_engine::node::kParentLink, link);
  }
  std::vector<float> Channel(uint32_t bus, uint32_t c) {
    std::vector<float> v(kN);
    for (uint32_t k = 0; k < kN; ++k) v[k] = rex::LoadF32(base(), rex::Load32(base(), bus + 4 * c) + 4 * k);
    return v;
  }
};

// A source object whose class table's slot 0 is the scripted render.
uint32_t NewSourceObject(Guest& g) {
  const uint32_t table = g.Bytes(16);
  rex::Store32(g.base(), table, kSourceRender);
  return g.Object(table);
}

// ---- send mix: every block the master gain moves (0.9 <-> 0.4), so every column ramps ----
struct SendGuest : Guest {
  uint32_t send = 0, bus = 0, block = 0;
  SendGuest() {
    send = Bytes(game::sound_b_engine::send::kSize);
    rex::FillGuest(base(), send, 0, game::sound_b_engine::send::kSize);
    rex::Store32(base(), send + game::sound_b_engine::send::kSource, NewSourceObject(*this));
    for (uint32_t ch = 0; ch < 8; ++ch) {
      for (uint32_t o = 0; o < 8; ++o) {
        // No entry is near zero, so all 64 source and bus pairs are mixed. Target and applied
        // start equal, which leaves the master gain as the only thing that moves.
        const float v = ch == o ? 1.0f : 0.25f;
        rex::StoreF32(base(), send + game::sound_b_engine::send::kTarget + 4 * (8 * ch + o), v);
        rex::StoreF32(base(), send + game::sound_b_engine::send::kApplied + 4 * (8 * ch + o), v);
      }
    }
    bus = Bus(8);
  }
  void Render() {
    // The old block number picks the gain: block 0 gets 0.9, block 1 gets 0.4, block 2 gets 0.9
    // again. SendPlain must keep the same order.
    rex::StoreF32(base(), send + game::sound_b_engine::send::kGain, (block++ & 1) ? 0.4f : 0.9f);
    rex::CallGuest(ctx, base(), game::be::kSndBSendMix, {bus, send});
  }
};
// The same mix on host floats: the matrix and its applied copy as host arrays, each entry's gains
// from them, an unchanged entry added at its constant gain (or skipped inside the band), a changed
// one ramped and its applied copy updated.
struct SendPlain {
  // Never cleared between blocks: the mix adds to what is there, so a difference in one block also
  // shows in later ones.
  std::vector<float> out = std::vector<float>(8 * kN, 0.0f);
  float target[8][8], applied[8][8];
  // Starting from 0 makes the first block ramp up from silence, the diagonal entries to 0.9 and
  // the others to 0.225.
  float applied_gain = 0.0f;
  uint32_t block = 0, cursor = 0;
  SendPlain() {
    for (uint32_t ch = 0; ch < 8; ++ch) {
      for (uint32_t o = 0; o < 8; ++o) target[ch][o] = applied[ch][o] = ch == o ? 1.0f : 0.25f;
    }
  }
  void Render() {
    const float gain = (block++ & 1) ? 0.4f : 0.9f;
    for (uint32_t ch = 0; ch < 8; ++ch) {
      const float* in = g_source.host[ch].data() + cursor;
      for (uint32_t o = 0; o < 8; ++o) {
        // Start uses the gain and entry of the last block, end those of this one. For an
        // off-diagonal entry in block 1 that is 0.9 * 0.25 = 0.225 down to 0.4 * 0.25 = 0.1, a
        // step of about -0.00098 per sample.
        const float start = applied_gain * applied[ch][o], end = gain * target[ch][o];
        float* y = out.data() + kN * o;
        if (start == end) {
          if (-1e-5f < end && end < 1e-5f) continue;
          for (uint32_t j = 0; j < kN; ++j) y[j] = in[j] * end + y[j];
          continue;
        }
        const float step = (end - start) / float(kN);
        // j runs from 0 to 127, so the block begins exactly at start and stops one step short of
        // end; the next block begins at end, which keeps the ramp even across the border.
        for (uint32_t j = 0; j < kN; ++j) y[j] = std::fmaf(in[j], std::fmaf(float(j), step, start), y[j]);
        applied[ch][o] = target[ch][o];
      }
    }
    // Must wait until all 64 entries are done, since each one's start gain is built from the old
    // value.
    applied_gain = gain;
    cursor = (cursor + kN) % (kSourceFrames - 256);
  }
};

// ---- envelope: attack 100, hold 50, decay 300 to 0.4, so blocks cross segment ends ----
struct EnvelopeGuest : Guest {
  uint32_t node = 0, bus = 0;
  EnvelopeGuest() {
    node = Bytes(game::sound_b_engine::envelope::kSize);
    rex::CallGuest(ctx, base(), game::be::kSndBEnvelopeNodeConstruct, {node, 0, 0});
    LinkParent(node, NewSourceObject(*this));
    bus = Bus(8);
    Restart();
  }
  void Restart() {
    rex::Store32(base(), node + game::sound_b_engine::envelope::kState, 0);
    // The sustain level goes in f1, while the attack, hold and decay lengths of 100, 50 and 300
    // frames go as integers.
    ctx.f1 = 0.4;
    rex::CallGuest(ctx, base(), game::be::kSndBEnvelopeNodeSetParams, {node, 0, 100, 50, 300, 0});
    rex::CallGuest(ctx, base(), game::be::kSndBEnvelopeNodeStart, {node});
  }
  void Render() {
    // The segments end at frame 450, inside the fourth block (384 to 511), so the envelope starts
    // again every four blocks. Without this, nearly all measured blocks would only apply the
    // constant sustain gain.
    if (rex::Load32(base(), node + game::sound_b_engine::envelope::kState) == game::sound_b_engine::envelope::kSustaining) Restart();
    rex::CallGuest(ctx, base(), game::be::kSndBEnvelopeNodeRender, {node, bus});
  }
};
struct EnvelopePlain {
  // Within a segment the gain at frame t is slope * t + offset; end is the first frame that no
  // longer belongs to it.
  struct Seg { float slope, offset; uint32_t end; };
  std::vector<Seg> seg;
  std::vector<float> out = std::vector<float>(8 * kN);
  uint32_t t = 0, cursor = 0;
  bool sustain = false;
  EnvelopePlain() { Restart(); }
  void Restart() {
    const float sa = 1.0f / 100.0f, sd = -(0.6f / 300.0f);
    // The first segment ends at 0 and is passed at once. Attack gives 0.5 at frame 50, hold stays
    // at 1. Decay has slope -0.002 and offset 1 + 150 * 0.002 = 1.3, so it gives 1.0 at frame 150
    // and reaches 0.4 at frame 450.
    seg = {{0.0f, 0.0f, 0}, {sa, -(0.0f * sa), 100}, {0.0f, 1.0f, 150}, {sd, std::fmaf(-150.0f, sd, 1.0f), 450}};
    t = 0;
    sustain = false;
  }
  void Render() {
    if (sustain) Restart();
    uint32_t t0 = t;
    for (uint32_t c = 0; c < 8; ++c) {
      const float* in = g_source.host[c].data() + cursor;
      float* y = out.data() + kN * c;
      uint32_t i = 0;
      // Every channel replays the same stretch of time; without going back to t0 the second
      // channel would carry on where the first stopped.
      t = t0;
      for (uint32_t k = 0; k < kN; ++k, ++t) {
        while (i < 4 && t >= seg[i].end) ++i;
        y[k] = i < 4 ? in[k] * std::fmaf(seg[i].slope, float(t), seg[i].offset) : in[k] * 0.4f;
      }
      // Time has moved past the block only after the last channel. The extra advance counts a
      // segment end falling exactly on the block border, which the sample loop would notice only
      // at the next sample.
      if (c == 7) {
        while (i < 4 && t >= seg[i].end) ++i;
        sustain = i >= 4;
      }
    }
    cursor = (cursor + kN) % (kSourceFrames - 256);
  }
};

// ---- filter: a low-pass section on 8 channels ----
constexpr double kB0 = 0.0675, kB1 = 0.135, kB2 = 0.0675, kA1 = -1.143, kA2 = 0.4128;
// c[var][j] is the weight of input value var in output j of a group of four, which turns the
// recursive filter into a sum of eight columns.
struct Columns {
  float c[8][4];
  float g = 1.0f;
};
// The filter is linear, so each column is found by setting one of the eight values to 1 and the
// rest to 0, then running the recurrence for four outputs. The values are the four inputs, newest
// first, then the two earlier inputs and the two earlier outputs, also newest first.
Columns MakeColumns() {
  Columns out{};
  for (int var = 0; var < 8; ++var) {
    double x[6] = {}, y[6] = {};
    if (var < 4) x[2 + (3 - var)] = 1;
    if (var == 4) x[1] = 1;
    if (var == 5) x[0] = 1;
    if (var == 6) y[1] = 1;
    if (var == 7) y[0] = 1;
    // For var 3, the oldest of the four inputs, the first output is 0.0675 and the second 0.135 +
    // 1.143 * 0.0675, about 0.2122. For var 0, the newest, only the fourth output is nonzero.
    for (int n = 0; n < 4; ++n) y[n + 2] = kB0 * x[n + 2] + kB1 * x[n + 1] + kB2 * x[n] - kA1 * y[n + 1] - kA2 * y[n];
    for (int j = 0; j < 4; ++j) out.c[var][j] = float(y[j + 2]);
  }
  return out;
}
struct FilterGuest : Guest {
  uint32_t node = 0, bus = 0;
  FilterGuest() {
    node = Bytes(game::sound_b_engine::filter_node::kSize);
    rex::CallGuest(ctx, base(), game::be::kSndBFilterNodeConstruct, {node, 0, 0});
    LinkParent(node, NewSourceObject(*this));
    const Columns cols = MakeColumns();
    for (uint32_t i = 0; i < 8; ++i) {
      // The coefficients are written straight into the node's memory, the same set for all eight
      // channels, so this has to follow the construct call.
      const uint32_t f = node + game::sound_b_engine::filter_node::kFilters + game::sound_b_engine::channel_filter::kSize * i;
      rex::StoreF32(base(), f + game::sound_b_engine::channel_filter::kGain, 1.0f);
      for (uint32_t l = 0; l < 4; ++l) rex::StoreF32(base(), f + game::sound_b_engine::channel_filter::kVectors + 4 * l, 1.0f);
      for (uint32_t v = 0; v < 8; ++v) {
        // Column v sits in vector v + 1, 16 bytes each, after the vector of ones: column 2, lane 3
        // is at byte 3 * 16 + 12 = 60.
        for (uint32_t l = 0; l < 4; ++l) rex::StoreF32(base(), f + game::sound_b_engine::channel_filter::kVectors + 16 * (v + 1) + 4 * l, cols.c[v][l]);
      }
    }
    rex::StoreF32(base(), node + game::sound_b_engine::filter_node::kCornerLow, 100.0f);
    rex::StoreF32(base(), node + game::sound_b_engine::filter_node::kCornerHigh, 5000.0f);
    bus = Bus(8);
  }
  void Render() { rex::CallGuest(ctx, base(), game::be::kSndBFilterNodeRender, {node, bus}); }
};
struct FilterPlain {
  Columns cols = MakeColumns();
  // The last two inputs and outputs of each channel carry the filter across groups and blocks;
  // zeros mean silence before the first block.
  float xp1[8] = {}, xp2[8] = {}, yp1[8] = {}, yp2[8] = {};
  std::vector<float> out = std::vector<float>(8 * kN);
  uint32_t cursor = 0;
  void Render() {
    for (uint32_t c = 0; c < 8; ++c) {
      const float* in = g_source.host[c].data() + cursor;
      float* y = out.data() + kN * c;
      for (uint32_t k = 0; k < kN; k += 4) {
        // The order has to match the columns of MakeColumns: the group's inputs newest first, then
        // the history.
        const float x[8] = {in[k + 3], in[k + 2], in[k + 1], in[k], xp1[c], xp2[c], yp1[c], yp2[c]};
        float s[4];
        for (int l = 0; l < 4; ++l) s[l] = cols.c[0][l] * x[0];
        for (int v = 1; v < 8; ++v) {
          // Columns are added strictly in order 0 to 7. Float addition depends on order, so
          // regrouping the sum could change the last bits and fail the bitwise check.
          for (int l = 0; l < 4; ++l) s[l] = s[l] + cols.c[v][l] * x[v];
        }
        xp1[c] = x[0];
        xp2[c] = x[1];
        // The history keeps the outputs before the final multiplication, as the recurrence needs
        // them unscaled.
        yp1[c] = s[3];
        yp2[c] = s[2];
        for (int l = 0; l < 4; ++l) y[k + l] = s[l] * 1.0f;
      }
    }
    cursor = (cursor + kN) % (kSourceFrames - 256);
  }
};

// ---- resampler: step 1.5 over 2 channels ----
constexpr float kStep = 1.5f;
struct ResamplerGuest : Guest {
  uint32_t node = 0, bus = 0;
  ResamplerGuest() {
    node = Bytes(game::sound_b_engine::resampler_node::kSize);
    rex::CallGuest(ctx, base(), game::be::kSndBResamplerNodeConstruct, {node, 0, 0});
    LinkParent(node, NewSourceObject(*this));
    // The step is a float argument, so it goes in f1 just before the call.
    ctx.f1 = kStep;
    rex::CallGuest(ctx, base(), game::be::kSndBResamplerNodeSetStep, {node});
    bus = Bus(2);
    // The base constructor has set 8 channels; this has to come after it and before the first
    // render.
    g_source.channels = 2;
  }
  void Render() { rex::CallGuest(ctx, base(), game::be::kSndBResamplerNodeRender, {node, bus}); }
};
struct ResamplerPlain {
  // Each channel keeps the two source samples around the read position; p is the position between
  // them in source frames and is shared by both channels.
  float prev[2] = {}, cur[2] = {}, p = 0.0f;
  uint32_t used = 0;  // source frames taken
  bool started = false;
  std::vector<float> out = std::vector<float>(2 * kN);
  void Render() {
    // Both channels must start from the same position and frame count, so the new values wait here
    // until the loop is over.
    float final_p = p;
    uint32_t final_used = used;
    for (uint32_t c = 0; c < 2; ++c) {
      const std::vector<float>& in = g_source.host[c];
      float q = p, a = prev[c], b = cur[c];
      uint32_t u = used;
      // The first block interpolates from silence to the first sample. With step 1.5 the outputs
      // begin 0, then halfway between samples 0 and 1, then sample 2 itself.
      if (!started) {
        b = in[0];
        a = 0.0f;
        u = 1;
      }
      for (uint32_t k = 0; k < kN; ++k) {
        while (!(q < 1.0f)) {
          q = q - 1.0f;
          a = b;
          b = in[u++ % (kSourceFrames - 256)];
        }
        out[kN * c + k] = std::fmaf(1.0f - q, a, b * q);
        // The position is left at 1 or more when the block ends, and the next block takes the
        // whole frames off. After the first block it is 2.0, so the second begins by taking two
        // source samples.
        q = q + kStep;
      }
      prev[c] = a;
      cur[c] = b;
      final_p = q;
      final_used = u;
    }
    started = true;
    p = final_p;
    used = final_used;
  }
};

std::map<std::string, double> g_ns;

template <typename G>
void GuestBench(benchmark::State& st) {
  // Built before the timed loop, so runtime setup and the copying of samples are not counted.
  G g;
  for (auto _ : st) g.Render();
  st.counters["blocks_per_s"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
}
template <typename P>
void PlainBench(benchmark::State& st) {
  P p;
  for (auto _ : st) {
    p.Render();
    // Makes the compiler treat the output as used, so the plain loop cannot be dropped.
    benchmark::DoNotOptimize(p.out.data());
  }
}
BENCHMARK(GuestBench<SendGuest>)->Name("Guest/SendMix")->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainBench<SendPlain>)->Name("Plain/SendMix")->Unit(benchmark::kMicrosecond);
BENCHMARK(GuestBench<EnvelopeGuest>)->Name("Guest/Envelope")->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainBench<EnvelopePlain>)->Name("Plain/Envelope")->Unit(benchmark::kMicrosecond);
BENCHMARK(GuestBench<FilterGuest>)->Name("Guest/Filter")->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainBench<FilterPlain>)->Name("Plain/Filter")->Unit(benchmark::kMicrosecond);
BENCHMARK(GuestBench<ResamplerGuest>)->Name("Guest/Resampler")->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainBench<ResamplerPlain>)->Name("Plain/Resampler")->Unit(benchmark::kMicrosecond);

class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // The key is the full benchmark name, which main looks up again. An option that adds to the
    // name, such as a fixed iteration count, would make that lookup miss.
    for (const Run& run : runs) g_ns[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

// Both sides over the same 40 blocks: the same samples, bit for bit.
template <typename G, typename P>
bool Same(const char* what, uint32_t channels) {
  // Building the guest side resets the shared source cursor to 0, where the plain side's own
  // position also starts.
  G g;
  P p;
  for (int n = 0; n < 40; ++n) {
    g.Render();
    p.Render();
    for (uint32_t c = 0; c < channels; ++c) {
      const auto got = g.Channel(g.bus, c);
      for (uint32_t k = 0; k < kN; ++k) {
        // Comparing bits instead of values also tells 0 from -0, and lets equal NaN patterns
        // match.
        if (std::bit_cast<uint32_t>(got[k]) != std::bit_cast<uint32_t>(p.out[kN * c + k])) {
          std::fprintf(stderr, "%s: block %d channel %u sample %u: guest %.9g, plain %.9g\n", what, n, c, k, got[k], p.out[kN * c + k]);
          return false;
        }
      }
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The fixed seed gives the same noise on every run with the same library.
  std::mt19937 rng(98);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  // Has to be filled before any guest or plain side is used, since both read it.
  g_source.host.assign(kChannels, std::vector<float>(kSourceFrames));
  for (auto& ch : g_source.host) {
    for (auto& v : ch) v = u(rng);
  }
  // Stops at the first pair that differs, and then nothing is timed, so a ratio is only printed
  // for sides that agreed.
  const bool same = Same<SendGuest, SendPlain>("send mix", 8) && Same<EnvelopeGuest, EnvelopePlain>("envelope", 8) &&
                    Same<FilterGuest, FilterPlain>("filter", 8) && Same<ResamplerGuest, ResamplerPlain>("resampler", 2);
  if (!same) return 1;
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const char* name : {"SendMix", "Envelope", "Filter", "Resampler"}) {
    // A benchmark left out by a filter reads as 0 here and its line is skipped. The values are
    // times, so plain / guest is the guest's relative speed: 2 us plain against 4 us guest gives
    // 0.5.
    const double guest = g_ns[std::string("Guest/") + name], plain = g_ns[std::string("Plain/") + name];
    if (guest > 0 && plain > 0) std::printf("%-10s guest %.2f us, plain %.2f us per block: speed ratio %.2f (goal >= 0.5)\n", name, guest, plain, plain / guest);
  }
  return 0;
}
