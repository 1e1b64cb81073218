// 64 voices rendered into 8 output channels, one 128-sample block at a time, as the library's voice
// path does it through the dispatcher: a prepared source block through the block biquad, an envelope
// gain from a curve applied with the scaled copy, the pan gains in output order and the scaled add
// into each channel. The block then goes through the render graph: the mix bus takes the eight
// channels directly and as reverb sends (channels 8-15), its effect node runs the reverb block on the
// first send and the bus adds the return, and the downmix router folds the result to stereo (mode 7).
// Beside it, a plain C++ loop of the same arithmetic on host arrays. Both are checked to give the
// same channels first; the real-time factor at 48 kHz and the ratio of the two are printed at the end.
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_engine/addresses.h"
#include "guest/numeric.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {

// Measures one audio workload in two forms, guest routines called through the dispatcher and host
// C++ loops, after proving that they agree bit for bit. Both paths read the same constant Scene
// but keep their own filter, ring and block counters, so they match only when advanced block for
// block from a fresh start. In each, RenderBlock mixes all voices into the channels and then runs
// the graph on them. main checks first, then lets the benchmarks run while the reporter stores
// their times in two globals, from which the final ratio is printed.
constexpr uint32_t kVoices = 64;
// Must stay a multiple of four, since the filter and reverb loops take four samples per step.
constexpr uint32_t kBlock = 128;
constexpr uint32_t kChannels = 8;
constexpr uint32_t kSourceBlocks = 16;  // each voice cycles through this much prepared source
constexpr double kRate = 48000.0;

// The graph's settings: the send level of every voice channel, the router's level L (fold F is not
// used by mode 7), and the reverb: pre-delay, all-pass and comb delays, gains, mix weights.
constexpr float kSendLevel = 0.3f;
constexpr float kLevel = 0.70710677f;
// Must be a power of two, because indices wrap with the mask kRing - 1. The delays below are
// multiples of four, which keeps each four-sample read inside the ring.
constexpr uint32_t kRing = 256;  // floats per delay ring
constexpr uint32_t kPreDelay = 8;
constexpr float kAllpassG = 0.5f, kAllpassA = -0.5f, kAllpassB = 1.0f, kCombFeedback = 0.4f;
uint32_t AllpassDelay(uint32_t k) { return 4 * (k + 1); }
// Gives 20, 32, 44 and so on; at k = 8 it is 116, still shorter than the ring.
uint32_t CombDelay(uint32_t k) { return 4 * (5 + 3 * k); }
float MixWeight(uint32_t i) { return 0.05f * float(i + 1); }  // the ten weight vectors W
// Cell i receives MixWeight(i), so the position here is the number that the left and right weight
// tables refer to.
constexpr uint32_t kMixCells[10] = {game::bp::kReverbMix5570, game::bp::kReverbMix5580, game::bp::kReverbMix5590, game::bp::kReverbMix55A0,
                                    game::bp::kReverbMix55B0, game::bp::kReverbMix55C0, game::bp::kReverbMix55D0, game::bp::kReverbMix55E0,
                                    game::bp::kReverbMix55F0, game::bp::kReverbMix5600};
// Which weight the reverb gives each comb on the left and the right (-1: unweighted).
constexpr int kLeftWeight[9] = {1, 7, -1, 6, 4, 3, 2, 5, 0};
constexpr int kRightWeight[9] = {4, 8, -1, 9, 1, 2, 3, 0, 5};

// Biquad columns of a low-pass section (b = 0.0675, 0.135, 0.0675; a = 1, -1.143, 0.4128), lane by
// lane for in3, in2, in1, in0, xp1, xp2, yp1, yp2.
struct Columns {
  float c[8][4];
};
// Finds the columns by superposition: one input or history value is set to 1, the rest to 0, and
// the recurrence is run for four samples. With in0 = 1 the first lane is b0 = 0.0675 and the
// second is 0.135 + 1.143 * 0.0675 = 0.2122. A filter step is then a weighted sum of eight
// columns, with no lane waiting for another.
Columns MakeColumns() {
  const double b0 = 0.0675, b1 = 0.135, b2 = 0.0675, a1 = -1.143, a2 = 0.4128;
  Columns out{};
  for (int var = 0; var < 8; ++var) {
    double x[6] = {}, y[6] = {};  // x[0] = xp2, x[1] = xp1, x[2..5] = in0..in3; y likewise
    // The inputs are numbered backwards, so var 0 sets x[5], which is in3, and var 3 sets x[2],
    // which is in0.
    if (var < 4) x[2 + (3 - var)] = 1;
    if (var == 4) x[1] = 1;
    if (var == 5) x[0] = 1;
    if (var == 6) y[1] = 1;
    if (var == 7) y[0] = 1;
    for (int n = 0; n < 4; ++n) y[n + 2] = b0 * x[n + 2] + b1 * x[n + 1] + b2 * x[n] - a1 * y[n + 1] - a2 * y[n];
    for (int j = 0; j < 4; ++j) out.c[var][j] = float(y[j + 2]);
  }
  return out;
}

// The scene draws azimuth between -3 and 3 radians, and focus and envelope_x between 0 and 1.
struct VoiceSetup {
  float azimuth, focus, envelope_x;
};

// Input shared by both paths, which hold it by reference, so it must outlive them.
struct Scene {
  Columns columns = MakeColumns();
  std::vector<std::vector<float>> source;  // per voice, kSourceBlocks * kBlock samples
  std::vector<VoiceSetup> voices;
  // Points as (x, y) with x rising; the segment search in Envelope depends on that order.
  float curve[4][2] = {{0.0f, 0.0f}, {0.1f, 1.0f}, {0.6f, 0.5f}, {1.0f, 0.0f}};
  // Entries 1 to 4 are the speakers in rising angle. The guest layout is told the same with a
  // count of 4 and a first index of 1.
  float angles[8] = {0, -2.0f, -0.5f, 0.5f, 2.0f, 0, 0, 0};
  Scene() {
    // A fixed seed gives the same samples and voices on each run, so times and mismatches can be
    // compared between runs.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> s(-1.0f, 1.0f), u(0.0f, 1.0f);
    source.assign(kVoices, std::vector<float>(kSourceBlocks * kBlock));
    for (auto& v : source) {
      for (auto& x : v) x = s(rng);
    }
    for (uint32_t i = 0; i < kVoices; ++i) voices.push_back({s(rng) * 3.0f, u(rng), u(rng)});
  }
};

// Four big-endian samples as the vector register, written whole (the callee reads it as one vector).
PPCVectorRegister Block(const uint8_t* samples) {
  uint32_t w[4];
  std::memcpy(w, samples, 16);
  // Swaps bytes within each word and keeps the words in order, so sample 0 stays in element 0.
  for (uint32_t& x : w) x = __builtin_bswap32(x);
  return std::bit_cast<PPCVectorRegister>(w);
}

struct GuestPath;
// The callbacks are static and receive just the context and the memory base, so they find their
// path here. BuildGraph sets it, which means that the path built last is the one that may render.
GuestPath* g_path = nullptr;  // the path whose runtime runs the bench's own functions below

// Guest addresses of the bench's own functions: the allocator's slots, the modules' list record and
// block kernels, the second part's source list, the node that feeds the voice channels into the bus
// and the bus's effect node.
constexpr uint32_t kBenchWindow = 0x8FFB0000;
constexpr uint32_t kBenchAllocate = kBenchWindow + 0x00;
constexpr uint32_t kBenchRelease = kBenchWindow + 0x04;
constexpr uint32_t kBenchVoiceSource = kBenchWindow + 0x08;
constexpr uint32_t kBenchEffectNode = kBenchWindow + 0x0C;

// The voice path through the dispatcher on guest memory.
struct GuestPath {
  rex::Runtime runtime;
  PPCContext ctx;
  uint32_t arena = 0, next = 0;
  uint32_t source[kVoices] = {}, state[kVoices] = {}, curve_at = 0, layout = 0, work = 0, filtered = 0, gains = 0;
  uint32_t channels = 0;
  uint32_t block_index = 0;
  // The render graph.
  uint32_t allocator = 0, bus = 0, router = 0, voice_node = 0, effect_node = 0, effect_set = 0, reverb = 0, out_set = 0;
  const Scene& scene;

  uint8_t* base() { return runtime.base(); }
  // Bump allocation rounded up to 16 bytes, so vectors are aligned: 12 takes 16 and 20 takes 32.
  // The memory is not cleared; Zeroed does that.
  uint32_t Bytes(uint32_t n) {
    const uint32_t at = next;
    next += (n + 15) & ~15u;
    return at;
  }

  // Lays out everything the guest routines read before the first block. Constants, layout, curve
  // and voice states come first, and BuildGraph runs last because it takes more memory from the
  // same arena and calls guest code that needs the stack.
  explicit GuestPath(const Scene& s) : scene(s) {
    if (!runtime.Setup(rex::PPCImageInfo{})) std::abort();
    rex::memory::BaseHeap* heap = runtime.memory()->LookupHeap(0x40000000u);
    if (!heap->Alloc(16 << 20, 0x10000, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                     rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &arena)) {
      std::abort();
    }
    // The first megabyte is the guest stack, which grows down from near its top; data starts at
    // the second megabyte. The 0x100 bytes above r1 leave room for what a callee stores in its
    // caller's frame.
    ctx.r1 = arena + (1 << 20) - 0x100;
    next = arena + (1 << 20);
    // Constants of the pan law (radians; cos/sin over a quarter turn) and the start-up layout.
    rex::StoreF32(base(), game::bp::kZeroF, 0.0f);
    rex::StoreF32(base(), game::bp::kOneF, 1.0f);
    rex::StoreF32(base(), game::bp::kMinusOneF, -1.0f);
    rex::StoreF32(base(), game::bp::kPanHalf, std::numbers::pi_v<float>);
    rex::StoreF32(base(), game::bp::kPanTurn, 2 * std::numbers::pi_v<float>);
    rex::StoreF64(base(), game::bp::kPanTurnDouble, 2 * std::numbers::pi);
    rex::StoreF32(base(), game::bp::kPanLow, -std::numbers::pi_v<float>);
    rex::StoreF32(base(), game::bp::kPanMid, 0.5f);
    rex::StoreF32(base(), game::bp::kPanQ, 1.0f);
    rex::StoreF32(base(), game::bp::kPanQNeg, -1.0f);
    // The pan position runs from -1 to 1; adding 1 and multiplying by a quarter of pi spreads it
    // over a quarter turn, as PlainPath::Pan does.
    rex::StoreF32(base(), game::bp::kPanPhase, std::numbers::pi_v<float> / 4);
    layout = Bytes(game::sound_b_processing::speaker_layout::kSize);
    rex::Store32(base(), layout + game::sound_b_processing::speaker_layout::kCount, 4);
    rex::Store32(base(), layout + game::sound_b_processing::speaker_layout::kFirst, 1);
    for (uint32_t i = 0; i < 8; ++i) rex::StoreF32(base(), layout + game::sound_b_processing::speaker_layout::kAngles + 4 * i, scene.angles[i]);
    curve_at = Bytes(game::sound_b_processing::curve::kSize);
    const uint32_t points = Bytes(32);
    for (uint32_t i = 0; i < 4; ++i) {
      rex::StoreF32(base(), points + 8 * i, scene.curve[i][0]);
      rex::StoreF32(base(), points + 8 * i + 4, scene.curve[i][1]);
    }
    rex::Store32(base(), curve_at + game::sound_b_processing::curve::kPointCount, 4);
    rex::Store32(base(), curve_at + game::sound_b_processing::curve::kPoints, points);
    for (uint32_t v = 0; v < kVoices; ++v) {
      source[v] = Bytes(4 * kSourceBlocks * kBlock);
      for (uint32_t i = 0; i < kSourceBlocks * kBlock; ++i) rex::StoreF32(base(), source[v] + 4 * i, scene.source[v][i]);
      // Each voice needs its own filter record because the history of its last samples lives there
      // between calls. The columns are the same in all of them.
      state[v] = Bytes(game::sound_b_processing::biquad_block::kSize);
      for (uint32_t k = 0; k < 8; ++k) {
        for (uint32_t j = 0; j < 4; ++j) rex::StoreF32(base(), state[v] + game::sound_b_processing::biquad_block::kColumnIn3 + 16 * k + 4 * j, scene.columns.c[k][j]);
      }
      for (uint32_t j = 0; j < 4; ++j) rex::StoreF32(base(), state[v] + game::sound_b_processing::biquad_block::kGain + 4 * j, 1.0f);
    }
    filtered = Bytes(4 * kBlock);
    work = Bytes(4 * kBlock);
    gains = Bytes(32);
    channels = Bytes(4 * kBlock * kChannels);
    BuildGraph();
  }

  uint32_t Zeroed(uint32_t n) {
    const uint32_t at = Bytes(n);
    rex::FillGuest(base(), at, 0, n);
    return at;
  }
  uint32_t Vector(float v) {
    const uint32_t at = Bytes(16);
    for (uint32_t j = 0; j < 4; ++j) rex::StoreF32(base(), at + 4 * j, v);
    return at;
  }
  void LayVector(uint32_t at, float v) {
    for (uint32_t j = 0; j < 4; ++j) rex::StoreF32(base(), at + 4 * j, v);
  }
  // Sets up a cleared ring with its write index at 0, the same silent start that PlainPath::Ring
  // has. The mask is 255 for 256 floats.
  void Delay(uint32_t record, uint32_t samples) {
    rex::Store32(base(), record + game::sound_b_processing::delay_line::kRing, Zeroed(4 * kRing));
    rex::Store32(base(), record + game::sound_b_processing::delay_line::kDelay, samples);
    rex::Store32(base(), record + game::sound_b_processing::delay_line::kWriteIndex, 0);
    rex::Store32(base(), record + game::sound_b_processing::delay_line::kMask, kRing - 1);
  }
  // Makes a minimal tree object whose class record holds the given function in slot 0, so a
  // virtual call on slot 0 ends in one of the callbacks below.
  uint32_t Node(uint32_t process) {
    const uint32_t cls = Zeroed(16), node = Zeroed(64);
    rex::Store32(base(), cls, process);
    rex::Store32(base(), node + game::sound_b_processing::tree_object::kClass, cls);
    rex::Store32(base(), node + game::sound_b_processing::tree_object::kAllocator, allocator);
    return node;
  }

  // The bench's own functions: a bump allocator, list records from it, the two block kernels, the
  // voice channels into the bus (direct and as sends), the effect node running the reverb block.
  static void Allocate(PPCContext& c, uint8_t*) {
    const uint32_t align = uint32_t(c.r6) < 16 ? 16 : uint32_t(c.r6);
    g_path->next = (g_path->next + align - 1) & ~(align - 1);
    c.r3 = g_path->Bytes(uint32_t(c.r4));
  }
  // Does nothing, since a bump allocator has no way to take a single block back.
  static void Release(PPCContext&, uint8_t*) {}
  static void ListCreate(PPCContext& c, uint8_t*) { c.r3 = g_path->Zeroed(12); }
  static void SourceListCreate(PPCContext& c, uint8_t*) { c.r3 = g_path->Zeroed(16); }
  static void Nothing(PPCContext&, uint8_t*) {}
  // Silences a channel set: each buffer is filled with zero and its presence flag cleared. The
  // walk stops at 16 entries even if the set gives a larger count.
  static void ClearSet(PPCContext& c, uint8_t* b) {
    const uint32_t set = uint32_t(c.r3);
    for (uint32_t i = 0; i < rex::Load32(b, set + game::sound_b_processing::channel_set::kBufferCount) && i < 16; ++i) {
      rex::FillGuest(b, rex::Load32(b, set + 4 * i), 0, 4 * rex::Load32(b, set + game::sound_b_processing::channel_set::kSampleCount));
      rex::Store8(b, set + game::sound_b_processing::channel_set::kPresence + i, 0);
    }
  }
  static void AddSamples(PPCContext& c, uint8_t* b) {
    for (uint32_t k = 0; k < uint32_t(c.r5); ++k) {
      const uint32_t d = uint32_t(c.r3) + 4 * k;
      rex::StoreF32(b, d, rex::LoadF32(b, d) + rex::LoadF32(b, uint32_t(c.r4) + 4 * k));
    }
  }
  // Feeds the mixed voice channels into the graph, so RenderBlock must have finished all voices
  // before the graph is pulled. Channel ch goes to buffer ch unscaled and to buffer 8 + ch at the
  // send level, and both are flagged present.
  static void VoiceSource(PPCContext& c, uint8_t* b) {
    const uint32_t set = uint32_t(c.r4);
    for (uint32_t ch = 0; ch < kChannels; ++ch) {
      const uint32_t from = g_path->channels + 4 * kBlock * ch;
      const uint32_t direct = rex::Load32(b, set + 4 * ch), send = rex::Load32(b, set + 4 * (8 + ch));
      // Both sides are big-endian guest memory, so a raw copy is enough; the send has to be
      // converted to be scaled.
      std::memcpy(rex::HostPtr(b, direct), rex::HostPtr(b, from), 4 * kBlock);
      for (uint32_t k = 0; k < kBlock; ++k) rex::StoreF32(b, send + 4 * k, rex::LoadF32(b, from + 4 * k) * kSendLevel);
      rex::Store8(b, set + game::sound_b_processing::channel_set::kPresence + ch, 1);
      rex::Store8(b, set + game::sound_b_processing::channel_set::kPresence + 8 + ch, 1);
    }
  }
  // Pulls the bus's output into effect_set, then runs the reverb over its first buffer and writes
  // four return channels. The register arguments are copied out first because the calls below use
  // the same context.
  static void EffectNode(PPCContext& c, uint8_t* b) {
    const uint32_t node = uint32_t(c.r3), ret = uint32_t(c.r4), mine = g_path->effect_set;
    const uint32_t port = rex::Load32(b, rex::Load32(b, node + game::sound_b_processing::tree_object::kReceivedHead) + game::sound_b_processing::tree_link::kOwnerTop);
    rex::CallVirtual(c, b, port, 0, {mine});
    // Read after the pull on purpose: effect_set starts zeroed and the bench gives it no buffers,
    // so there is no address here before the call.
    const uint32_t send = rex::Load32(b, mine);
    uint32_t outs[4];
    for (uint32_t j = 0; j < 4; ++j) outs[j] = rex::Load32(b, ret + 4 * j);
    for (uint32_t k = 0; k < kBlock; k += 4) {
      c.v1 = Block(rex::HostPtr(b, send + 4 * k));
      const uint32_t r = g_path->reverb;
      // One call handles four samples, so a block takes 32 calls in order, with the reverb record
      // carrying the rings between them. At k = 4 the buffers advance by 16 bytes.
      rex::CallGuest(c, b, game::bp::kSndBReverbBlock, {r, r, outs[0] + 4 * k, outs[1] + 4 * k, outs[2] + 4 * k, outs[3] + 4 * k});
    }
    // Marks the four channels just written as present and the next four as absent, in line with
    // the channel count of 4.
    for (uint32_t j = 0; j < 8; ++j) rex::Store8(b, ret + game::sound_b_processing::channel_set::kPresence + j, j < 4 ? 1 : 0);
    rex::Store32(b, ret + game::sound_b_processing::channel_set::kChannelCount, 4);
  }

  void BuildGraph() {
    // Set before any create call, because the allocator's slots lead to callbacks that use it.
    g_path = this;
    rex::runtime::FunctionDispatcher& d = *runtime.dispatcher();
    d.SetFunction(kBenchAllocate, &Allocate);
    d.SetFunction(kBenchRelease, &Release);
    d.SetFunction(kBenchVoiceSource, &VoiceSource);
    d.SetFunction(kBenchEffectNode, &EffectNode);
    d.SetFunction(game::bm::kSndBListCreate, &ListCreate);
    d.SetFunction(game::bm::kSndBBlockKernel12, &ClearSet);
    d.SetFunction(game::bm::kSndBBlockKernel13, &AddSamples);
    d.SetFunction(game::be::kSndBSourceListCreate, &SourceListCreate);
    d.SetFunction(game::be::kSndBSourceListMix, &Nothing);
    // The allocator object is one word pointing to this slot table. Both allocate slots share one
    // function.
    const uint32_t table = Zeroed(16);
    rex::Store32(base(), table + 4 * game::ba::kAllocatorSlotAllocate, kBenchAllocate);
    rex::Store32(base(), table + 4 * game::ba::kAllocatorSlotAllocate2, kBenchAllocate);
    rex::Store32(base(), table + 4 * game::ba::kAllocatorSlotRelease, kBenchRelease);
    allocator = Zeroed(16);
    rex::Store32(base(), allocator, table);

    // Cells: the router's level, the reverb's input scale P (Z stays 0) and mix weights W.
    rex::StoreF32(base(), game::bp::kDownmixLevel, kLevel);
    LayVector(game::bp::kReverbInputScale, 1.0f);
    for (uint32_t i = 0; i < 10; ++i) LayVector(kMixCells[i], MixWeight(i));
    // Zeroed so that filter history and ring indices start as they do in PlainPath; any leftover
    // value would show up in the comparison.
    reverb = Zeroed(4096);
    LayVector(reverb + game::sound_b_processing::reverb::kInputGain, 1.0f);
    Delay(reverb + game::sound_b_processing::reverb::kPreDelay, kPreDelay);
    for (uint32_t k = 0; k < game::sound_b_processing::reverb::kAllpassCount; ++k) {
      const uint32_t stage = reverb + game::sound_b_processing::reverb::kAllpasses + game::sound_b_processing::allpass_stage::kSize * k;
      // The delay helpers are shared with PlainPath, so changing one changes both paths together.
      Delay(stage, AllpassDelay(k));
      LayVector(stage + game::sound_b_processing::allpass_stage::kFeedback, kAllpassG);
      LayVector(stage + game::sound_b_processing::allpass_stage::kDelayedGain, kAllpassA);
      LayVector(stage + game::sound_b_processing::allpass_stage::kInputGain, kAllpassB);
    }
    for (uint32_t k = 0; k < game::sound_b_processing::reverb::kCombCount; ++k) {
      const uint32_t comb = reverb + game::sound_b_processing::reverb::kCombs + game::sound_b_processing::filtered_comb::kSize * k;
      Delay(comb, CombDelay(k));
      LayVector(comb + game::sound_b_processing::filtered_comb::kFeedback, kCombFeedback);
      for (uint32_t v = 0; v < 8; ++v) {
        // The combs use the same low-pass columns as the voices, each with a history of its own.
        for (uint32_t j = 0; j < 4; ++j) rex::StoreF32(base(), comb + game::sound_b_processing::filtered_comb::kBiquad + game::sound_b_processing::biquad_block::kColumnIn3 + 16 * v + 4 * j, scene.columns.c[v][j]);
      }
      LayVector(comb + game::sound_b_processing::filtered_comb::kBiquad + game::sound_b_processing::biquad_block::kGain, 1.0f);
    }

    auto call = [&](uint32_t fn, std::initializer_list<uint64_t> args) { return uint32_t(rex::CallGuest(ctx, base(), fn, args)); };
    bus = call(game::bp::kSndBMixBusCreate, {allocator, 0});
    router = call(game::bp::kSndBDownmixCreate, {allocator, 0});
    // A result of 0 means the object was not created, and the attaches below need both.
    if (bus == 0 || router == 0) std::abort();
    voice_node = Node(kBenchVoiceSource);
    effect_node = Node(kBenchEffectNode);
    effect_set = Zeroed(game::sound_b_processing::channel_set::kSize);
    // Builds the chain from source to output: the voice node feeds the bus, the effect node hangs
    // on the bus, and the bus feeds the router. Rendering goes the other way, by pulling from the
    // router.
    call(game::bp::kSndBTreeAttach, {voice_node, bus});
    call(game::bp::kSndBMixBusAttach, {bus, effect_node});
    call(game::bp::kSndBTreeAttach, {bus, router});
    call(game::bp::kSndBDownmixSetMode, {router, 7});
    out_set = Zeroed(game::sound_b_processing::channel_set::kSize);
    // Unlike effect_set, the final set gets its buffers here, since Stereo reads the result from
    // them.
    for (uint32_t ch = 0; ch < kChannels; ++ch) rex::Store32(base(), out_set + 4 * ch, Zeroed(4 * kBlock));
    rex::Store32(base(), out_set + game::sound_b_processing::channel_set::kBufferCount, kChannels);
    rex::Store32(base(), out_set + game::sound_b_processing::channel_set::kSampleCount, kBlock);
  }
  // The engine's pull of one block: the router renders its input (the bus) into the out set.
  void RenderGraph() {
    // Written again before each pull, so each block asks for the same channel count whatever the
    // last one left in the set.
    rex::Store32(base(), out_set + game::sound_b_processing::channel_set::kChannelCount, kChannels);
    ctx.r3 = router;
    rex::CallVirtual(ctx, base(), router, 0, {out_set});
  }
  // Returns the left block followed by the right one, so right sample k is at 128 + k. Meaningful
  // after RenderBlock.
  std::vector<float> Stereo() {
    std::vector<float> out(2 * kBlock);
    for (uint32_t ch = 0; ch < 2; ++ch) {
      const uint32_t buf = rex::Load32(base(), out_set + 4 * ch);
      for (uint32_t k = 0; k < kBlock; ++k) out[ch * kBlock + k] = rex::LoadF32(base(), buf + 4 * k);
    }
    return out;
  }

  void RenderBlock() {
    uint8_t* b = base();
    // The scaled add accumulates, so without this clear each block would add onto the one before.
    rex::FillGuest(b, channels, 0, 4 * kBlock * kChannels);
    // A byte offset: block 17 wraps to source block 1, which is 512 bytes in. The filter history
    // does not restart at the wrap.
    const uint32_t offset = 4 * kBlock * (block_index++ % kSourceBlocks);
    for (uint32_t v = 0; v < kVoices; ++v) {
      const uint8_t* src = rex::HostPtr(b, source[v] + offset);
      for (uint32_t i = 0; i < kBlock; i += 4) {
        ctx.v1 = Block(src + 4 * i);
        rex::CallGuest(ctx, b, game::bp::kSndBBlockBiquad, {filtered + 4 * i, state[v]});
      }
      ctx.f1 = scene.voices[v].envelope_x;
      rex::CallGuest(ctx, b, game::bp::kSndBCurveEval, {curve_at});
      rex::CallGuest(ctx, b, game::bp::kSndBScaledCopy, {work, filtered, kBlock});  // f1 holds the envelope
      // Overwrites the envelope in f1, so the scaled copy has to come before this.
      ctx.f1 = scene.voices[v].azimuth;
      ctx.f2 = scene.voices[v].focus;
      rex::CallGuest(ctx, b, game::bp::kSndBPanGainsToOutputs, {layout, 0, 0, gains});
      for (uint32_t c = 0; c < kChannels; ++c) {
        ctx.f1 = rex::LoadF32(b, gains + 4 * c);
        // Channels with a gain of zero are added as well, so each voice costs eight adds however
        // it is panned.
        rex::CallGuest(ctx, b, game::bp::kSndBMixScaledAdd, {channels + 4 * kBlock * c, work, kBlock});
      }
    }
    RenderGraph();
  }
  // Returns the mixed channels as they entered the graph; the graph works on copies of them.
  std::vector<float> Channels() {
    std::vector<float> out(kBlock * kChannels);
    for (uint32_t i = 0; i < out.size(); ++i) out[i] = rex::LoadF32(base(), channels + 4 * i);
    return out;
  }
};

// The same arithmetic as a plain loop on host arrays.
struct PlainPath {
  const Scene& scene;
  // The last two inputs and outputs, newest first, which is all that a second-order section needs
  // to continue.
  struct State {
    float xp1 = 0, xp2 = 0, yp1 = 0, yp2 = 0;
  };
  std::vector<State> states = std::vector<State>(kVoices);
  std::vector<float> channels = std::vector<float>(kBlock * kChannels);
  uint32_t block_index = 0;
  explicit PlainPath(const Scene& s) : scene(s) {}

  // The reverb on host arrays, four lanes at a time as the vector unit does.
  struct V4 {
    float l[4];
  };
  static V4 Mul(V4 a, V4 b) { return {{a.l[0] * b.l[0], a.l[1] * b.l[1], a.l[2] * b.l[2], a.l[3] * b.l[3]}}; }
  static V4 Add(V4 a, V4 b) { return {{a.l[0] + b.l[0], a.l[1] + b.l[1], a.l[2] + b.l[2], a.l[3] + b.l[3]}}; }
  static V4 All(float v) { return {{v, v, v, v}}; }
  struct Ring {
    std::vector<float> ring = std::vector<float>(kRing);
    uint32_t delay = 0, write = 0;
    V4 Read() const {
      // Unsigned wrap-around makes this work below zero: with write = 0 and delay = 8 the mask
      // gives 248, and the read covers 248 to 251.
      const uint32_t at = (write - delay) & (kRing - 1);
      return {{ring[at], ring[at + 1], ring[at + 2], ring[at + 3]}};
    }
    // Stores at the current index and then moves on, so callers must Read first. With a delay of
    // 4, a Read after the Write would return the group just stored.
    void Write(V4 v) {
      for (uint32_t j = 0; j < 4; ++j) ring[write + j] = v.l[j];
      write = (write + 4) & (kRing - 1);
    }
  };
  struct Comb {
    Ring ring;
    State biquad;
  };
  Ring pre{std::vector<float>(kRing), kPreDelay};
  std::vector<Ring> allpasses = [] {
    std::vector<Ring> r(game::sound_b_processing::reverb::kAllpassCount);
    for (uint32_t k = 0; k < r.size(); ++k) r[k].delay = AllpassDelay(k);
    return r;
  }();
  std::vector<Comb> combs = [] {
    std::vector<Comb> c(game::sound_b_processing::reverb::kCombCount);
    for (uint32_t k = 0; k < c.size(); ++k) c[k].ring.delay = CombDelay(k);
    return c;
  }();
  std::vector<float> stereo = std::vector<float>(2 * kBlock);

  // Sums the eight columns, weighted by inputs and history, in the order MakeColumns numbers them.
  // The order of the additions is part of the result: float sums round differently when regrouped,
  // and the comparison is bit for bit.
  V4 Biquad(State& st, V4 in) const {
    const auto& c = scene.columns.c;
    const float x[8] = {in.l[3], in.l[2], in.l[1], in.l[0], st.xp1, st.xp2, st.yp1, st.yp2};
    V4 s{};
    for (int j = 0; j < 4; ++j) {
      float v = c[0][j] * x[0];
      for (int k = 1; k < 8; ++k) v = v + c[k][j] * x[k];
      s.l[j] = v;
    }
    // Updated after all four lanes are done, since they all use the old history. The newest input
    // is lane 3, then lane 2.
    st.xp1 = x[0], st.xp2 = x[1], st.yp1 = s.l[3], st.yp2 = s.l[2];
    return Mul(s, All(1.0f));
  }
  // Passes four samples through the pre-delay, then the all-passes in series, then the combs in
  // parallel, whose delayed values are weighted into left and right.
  void Reverb(V4 x, V4& left, V4& right) {
    const V4 e = Mul(x, Mul(All(1.0f), All(1.0f)));
    V4 u = pre.Read();
    pre.Write(e);
    for (Ring& stage : allpasses) {
      const V4 d = stage.Read();
      // With u = 1 and an empty ring the stage outputs 1 and stores 1. When that 1 comes back with
      // u = 0, it outputs -0.5 and stores 0.5.
      stage.Write(Add(Mul(d, All(kAllpassG)), u));
      // Adding 0.0f is not idle: it turns a product of -0 into +0, which are different bit
      // patterns.
      const V4 inner = Add(Mul(u, All(kAllpassB)), All(0.0f));
      u = Add(Mul(d, All(kAllpassA)), inner);
    }
    for (uint32_t k = 0; k < combs.size(); ++k) {
      Comb& comb = combs[k];
      const V4 d = comb.ring.Read();
      const V4 f = Biquad(comb.biquad, d);
      // The filtered value goes into the feedback, while the output mix below takes the unfiltered
      // d.
      comb.ring.Write(Add(Mul(f, All(kCombFeedback)), u));
      const V4 l = kLeftWeight[k] < 0 ? d : Mul(d, All(MixWeight(uint32_t(kLeftWeight[k]))));
      const V4 r = kRightWeight[k] < 0 ? d : Mul(d, All(MixWeight(uint32_t(kRightWeight[k]))));
      // The first comb is assigned, not added to zero, because 0 + -0 would lose the sign bit.
      left = k == 0 ? l : Add(left, l);
      right = k == 0 ? r : Add(right, r);
    }
  }
  // The bus (direct channels, the reverb's return of the first send added onto channels 0-3) and the
  // router's mode 7: channels 2, 4 and 6 into 0; 3, 4 and 7 into 1 (channel 5's level is 0).
  void RenderGraph() {
    // Works on a copy, so channels still holds the bus input that SameChannels compares.
    std::vector<float> out(channels);
    for (uint32_t i = 0; i < kBlock; i += 4) {
      V4 x;
      for (uint32_t j = 0; j < 4; ++j) x.l[j] = channels[i + j] * kSendLevel;
      V4 left{}, right{};
      Reverb(x, left, right);
      for (uint32_t j = 0; j < 4; ++j) {
        out[i + j] = out[i + j] + left.l[j];
        out[kBlock + i + j] = out[kBlock + i + j] + right.l[j];
        // The third and fourth channels get the return with its sign flipped and its sides
        // crossed: minus right, then minus left.
        out[2 * kBlock + i + j] = out[2 * kBlock + i + j] + -right.l[j];
        out[3 * kBlock + i + j] = out[3 * kBlock + i + j] + -left.l[j];
      }
    }
    // pair_back applies the level twice, which comes to about 0.5.
    const float pair = kLevel, centre = kLevel, pair_back = kLevel * kLevel;
    const struct {
      uint32_t from, to;
      float gain;
    } folds[] = {{2, 0, pair}, {3, 1, pair}, {4, 0, centre}, {4, 1, centre}, {6, 0, pair_back}, {7, 1, pair_back}};
    // Sources are channels 2 to 7 and targets are 0 and 1, so no fold reads what another wrote.
    // The order still matters for rounding, as several folds add into the same channel.
    for (const auto& f : folds) {
      for (uint32_t i = 0; i < kBlock; ++i) {
        float& d = out[f.to * kBlock + i];
        d = guest::VectorAdd(guest::VectorMultiply(out[f.from * kBlock + i], f.gain), d);
      }
    }
    std::copy(out.begin(), out.begin() + 2 * kBlock, stereo.begin());
  }

  // Linear interpolation between the curve's points, held at the end values outside them. The
  // negated comparison also sends a NaN to the first point's value.
  float Envelope(float x) const {
    const auto& p = scene.curve;
    if (!(x > p[0][0])) return p[0][1];
    if (!(x < p[3][0])) return p[3][1];
    // For x = 0.35 the search stops at i = 2, t is 0.25 / 0.5 = 0.5, and the result is 1 - 0.5 *
    // 0.5 = 0.75.
    int i = 1;
    while (i < 3 && p[i][0] < x) ++i;
    const float t = (x - p[i - 1][0]) / (p[i][0] - p[i - 1][0]);
    return std::fmaf(p[i][1] - p[i - 1][1], t, p[i - 1][1]);
  }
  // Pans between the two speakers around the azimuth and blends that with an equal spread over all
  // four. A focus of 0 gives each speaker 0.5; a focus of 1 leaves the pair alone.
  void Pan(float azimuth, float focus, float out[8]) const {
    float g[8] = {}, l[8] = {};
    const float pi = std::numbers::pi_v<float>, turn = 2 * pi;
    const float eq = float(std::sqrt(double(1.0f / 4.0f)));
    const float base_weight = 1.0f - focus;
    // Brings the angle into one turn and then between -pi and pi, the range the speaker angles are
    // given in.
    float a = float(std::fmod(double(azimuth), 2 * std::numbers::pi));
    if (a < -pi) a = a + turn;
    if (a > pi) a = a - turn;
    const float* ang = scene.angles;
    // Starts with the pair that spans the back, from speaker 4 round to speaker 1, which the loop
    // below cannot find. At a = -3 the offset is -5 plus a turn, about 1.283, in a span of about
    // 2.283.
    int lo = 4, hi = 1;
    float offset = a - ang[4], span = (ang[1] - ang[4]) + turn;
    if (offset < 0.0f) offset = offset + turn;
    for (int i = 1; i < 4; ++i) {
      // Half-open intervals give an azimuth that falls exactly on a speaker to one pair. At a =
      // 2.0 no interval matches, and the back pair applies with offset 0.
      if (ang[i] <= a && a < ang[i + 1]) {
        lo = i, hi = i + 1, offset = a - ang[i], span = ang[i + 1] - ang[i];
        break;
      }
    }
    const float half = span * 0.5f;
    float x = (offset - half) / half;
    x = x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x);
    // Maps the position to a quarter turn, so the squares of the two gains add up to 1. At a = 0,
    // midway between -0.5 and 0.5, x is 0 and both gains are about 0.7071.
    const float t = (x + 1.0f) * (pi / 4);
    g[lo] = float(std::cos(double(t)));
    g[hi] = float(std::sin(double(t)));
    for (int j = 1; j <= 4; ++j) l[j] = std::fmaf(g[j], focus, base_weight * eq);
    // Output i takes speaker from[i]. Entries 0 and 5 of l are not filled by the loop above, so
    // outputs 6 and 7 are zero, as are 4 and 5.
    const int from[8] = {2, 3, 1, 4, -1, -1, 0, 5};
    for (int i = 0; i < 8; ++i) out[i] = from[i] < 0 ? 0.0f : l[from[i]];
  }
  void RenderBlock() {
    std::fill(channels.begin(), channels.end(), 0.0f);
    // Counts in samples, where the guest path's offset counts in bytes.
    const uint32_t offset = kBlock * (block_index++ % kSourceBlocks);
    float filtered[kBlock], work[kBlock], gains[8];
    const auto& c = scene.columns.c;
    for (uint32_t v = 0; v < kVoices; ++v) {
      const float* src = scene.source[v].data() + offset;
      State& st = states[v];
      for (uint32_t i = 0; i < kBlock; i += 4) {
        const float in[4] = {src[i], src[i + 1], src[i + 2], src[i + 3]};
        for (int j = 0; j < 4; ++j) {
          // The same sum as in Biquad, written out in the same order; in[3] comes first because
          // column 0 belongs to in3.
          float s = c[0][j] * in[3];
          s = s + c[1][j] * in[2];
          s = s + c[2][j] * in[1];
          s = s + c[3][j] * in[0];
          s = s + c[4][j] * st.xp1;
          s = s + c[5][j] * st.xp2;
          s = s + c[6][j] * st.yp1;
          s = s + c[7][j] * st.yp2;
          filtered[i + j] = s * 1.0f;
        }
        st.xp1 = in[3], st.xp2 = in[2], st.yp1 = filtered[i + 3], st.yp2 = filtered[i + 2];
      }
      const float env = Envelope(scene.voices[v].envelope_x);
      for (uint32_t i = 0; i < kBlock; ++i) work[i] = filtered[i] * env;
      Pan(scene.voices[v].azimuth, scene.voices[v].focus, gains);
      for (uint32_t ch = 0; ch < kChannels; ++ch) {
        float* out = channels.data() + kBlock * ch;
        for (uint32_t i = 0; i < kBlock; ++i) out[i] = guest::VectorAdd(guest::VectorMultiply(work[i], gains[ch]), out[i]);
      }
    }
    RenderGraph();
  }
};

// Built at first use and kept until the program ends, so the references held by the paths stay
// valid.
const Scene& TheScene() {
  static const Scene scene;
  return scene;
}

double g_guest_ns = 0, g_plain_ns = 0;

void BM_GuestVoicePath(benchmark::State& st) {
  // Created outside the loop, so setting up the runtime and the graph is not timed.
  GuestPath path(TheScene());
  for (auto _ : st) path.RenderBlock();
  st.counters["blocks_per_s"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
}

void BM_PlainVoicePath(benchmark::State& st) {
  PlainPath path(TheScene());
  for (auto _ : st) {
    path.RenderBlock();
    // Makes the result count as used, so the optimizer cannot drop the work that produces it.
    benchmark::DoNotOptimize(path.stereo.data());
  }
  st.counters["blocks_per_s"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_GuestVoicePath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainVoicePath)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's time per block to print the figures after the run.
class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Brings the time per iteration, which is one block, to nanoseconds. Both benchmarks report
      // in microseconds; any other unit is taken as nanoseconds already.
      const double ns = run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMicrosecond ? 1e3 : 1.0);
      if (run.benchmark_name().find("Guest") != std::string::npos) g_guest_ns = ns;
      if (run.benchmark_name().find("Plain") != std::string::npos) g_plain_ns = ns;
    }
    // The base class still prints the usual table.
    ConsoleReporter::ReportRuns(runs);
  }
};

// Renders 20 blocks on fresh paths, more than the 16 in the source, so the wrap is covered while
// filters and delay rings carry on.
bool SameChannels() {
  GuestPath guest_path(TheScene());
  PlainPath plain(TheScene());
  for (int n = 0; n < 20; ++n) {
    guest_path.RenderBlock();
    plain.RenderBlock();
    std::vector<float> g = guest_path.Channels(), want = plain.channels;
    const std::vector<float> stereo = guest_path.Stereo();
    // Appends the stereo result to the channels, so in a mismatch message samples 0 to 1023 are
    // channels, 1024 to 1151 left and 1152 to 1279 right.
    g.insert(g.end(), stereo.begin(), stereo.end());
    want.insert(want.end(), plain.stereo.begin(), plain.stereo.end());
    for (size_t i = 0; i < g.size(); ++i) {
      // Compares bit patterns, so +0 and -0 count as different and no tolerance applies.
      if (std::bit_cast<uint32_t>(g[i]) != std::bit_cast<uint32_t>(want[i])) {
        std::fprintf(stderr, "block %d sample %zu: guest %.9g, plain %.9g\n", n, i, g[i], want[i]);
        return false;
      }
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Runs before the benchmarks, so no times are printed for paths that compute different things.
  if (!SameChannels()) {
    std::fprintf(stderr, "the guest path and the plain loop disagree\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // One block lasts 128 / 48000 s, about 2,666,667 ns; a path that needs 1,000,000 ns for it runs
  // at about 2.7 times real time.
  const double block_ns = kBlock / kRate * 1e9;
  // Either time stays 0 when a command-line filter leaves that benchmark out, and then the ratio
  // is not printed.
  if (g_guest_ns > 0 && g_plain_ns > 0) {
    std::printf("64 voices, 8 channels, the bus with its reverb send and the router (mode 7), 128-sample blocks at "
                "48 kHz: guest path %.1fx real time, plain loop %.1fx; "
                "guest path / plain loop time = %.2f\n",
                block_ns / g_guest_ns, block_ns / g_plain_ns, g_guest_ns / g_plain_ns);
  }
  return 0;
}
