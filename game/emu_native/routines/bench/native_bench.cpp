// A worst-case pass of native procedure A (16 entries, all of them neighbours and candidates, the
// budget of 5000 used up), an object list send pass of 64 objects, a path following step and a
// surface settling of 16 entries each, each beside a replay of the bus,
// work-RAM and coprocessor port calls it made (recorded from the routine's own run, the same calls in
// the same order through the dispatcher, with no logic between them) and beside its host model, in
// the same run. Before any timing the replay must leave the same emulated memory as the routine, and
// the routine the same memory as its model. Counters give each side's time per pass and the ratios.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "../tests/contact_fixture.h"
#include "../tests/native_model.h"
#include "../tests/send_fixture.h"
#include "game/bridges/addresses.h"
#include "game/cpu/addresses.h"
#include "game/emu_hooks/addresses.h"
#include "game/emu_native/addresses.h"
#include "game/machine/addresses.h"
#include "game/resources/addresses.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {

using namespace game::emu_native;
using game::emu_native::testing::Model;

// 0x3000000 bytes make 12288 pages of 4096, the unit in which the scene is restored, compared and
// copied below.
constexpr uint32_t kFlatSize = 0x3000000;  // emulated 0 to the end of the data region

// The leaf entries the routines call: each one the bench records and replays.
constexpr uint32_t kLeaves[] = {
    game::mc::kBusRead8,          game::mc::kBusRead16,           game::mc::kBusRead32,         game::mc::kBusRead96,
    game::mc::kBusWrite8,         game::mc::kBusWrite16,          game::mc::kBusWrite32,        game::mc::kWorkRamRead8,
    game::mc::kWorkRamRead16,     game::mc::kWorkRamRead32,       game::mc::kWorkRamPoke16,     game::mc::kWorkRamPoke32,
    game::mc::kCoproBusCommand,   game::mc::kCoproBusParameter,   game::mc::kCoproBusReadResult, game::cp::kEmuRegisters,
    game::cp::kEmuRoundByControl, game::cp::kEmuReturn,       game::cp::kEmuCallAndRun,   game::emu_hooks::addr::kGetMode,
    game::emu_hooks::addr::kModeFlagA, game::bridges::addr::kBridgeSlotPairUsable,
    game::bridges::addr::kBridgeLinkSlotPair, game::resources::addr::kWrapCountClear,
    game::resources::addr::kWrapFlagClear, game::resources::addr::kWrapStep,
    game::resources::addr::kWrapCountdown, game::resources::addr::kWrapAdjust,
};
// Positions in kLeaves are used as plain numbers by kFirstWrite, kLastWrite, WidthOf and the Bench
// constructor, so a leaf inserted or moved means changing all of these together.
constexpr size_t kLeafCount = std::size(kLeaves);
constexpr size_t kFirstWrite = 4, kLastWrite = 6;  // the bus writes carry their source's value

// Arguments of one leaf call as they stood on entry. For a bus write, r4 is only the guest address
// of the source, whose content may have changed by replay time, so value keeps the data itself.
struct Call {
  uint32_t leaf;
  uint64_t r3, r4, r5;
  double f1;
  uint32_t value;
};

// Null except during the single recording pass in Compare; the timed runs go through the same
// wrappers but append nothing.
std::vector<Call>* g_trace = nullptr;
// What each wrapper really runs, by position in kLeaves: first the function the dispatcher held,
// then for most leaves the bench's own double.
rex::runtime::GuestFunction g_behaviour[kLeafCount] = {};
std::vector<uint8_t> g_flat(kFlatSize);
game::coprocessor::testing::CoproEngine g_copro;

// Maps an emulated address to its host byte. The unsigned subtraction covers both ends of work RAM
// in one test: 0x501A8C gives 0x1A8C and is inside, while 0x4FFFFF wraps to 0xFFFFFFFF and is not.
// Past the end of the flat memory a read gives 0 and a write is lost, because spare is cleared on
// each call.
uint8_t* Byte(uint8_t* base, uint32_t a) {
  if (a - 0x500000 < 0x100000) return rex::HostPtr(base, game::mc::kWorkRam + (a - 0x500000));
  static uint8_t spare;
  spare = 0;
  return a < kFlatSize ? &g_flat[a] : &spare;
}
// Assembles the value with the lowest address in the low bits, so bytes 34 12 read as 0x1234.
// Going through Byte for each one lets an access straddle the edge of work RAM.
uint32_t ReadLe(uint8_t* base, uint32_t a, uint32_t width) {
  uint32_t v = 0;
  for (uint32_t i = 0; i < width; ++i) v |= uint32_t(*Byte(base, a + i)) << (8 * i);
  return v;
}
void WriteLe(uint8_t* base, uint32_t a, uint32_t width, uint32_t v) {
  for (uint32_t i = 0; i < width; ++i) *Byte(base, a + i) = uint8_t(v >> (8 * i));
}
// Load and Store take guest addresses and use the rex accessors, unlike ReadLe and WriteLe, which
// take emulated addresses. Mixing the two pairs would reach the wrong memory.
uint32_t Load(uint8_t* base, uint32_t at, uint32_t width) {
  return width == 1 ? rex::Load8(base, at) : width == 2 ? rex::Load16(base, at) : rex::Load32(base, at);
}
void Store(uint8_t* base, uint32_t at, uint32_t width, uint32_t v) {
  if (width == 1) rex::Store8(base, at, uint8_t(v));
  if (width == 2) rex::Store16(base, at, uint16_t(v));
  if (width == 4) rex::Store32(base, at, v);
}
// Valid for the write leaves only: positions 4, 5 and 6 leave remainders 0, 1 and 2, hence widths
// 1, 2 and 4.
constexpr uint32_t WidthOf(size_t leaf) { return leaf % 4 == 0 ? 1 : leaf % 4 == 1 ? 2 : 4; }

template <uint32_t W>
void FlatRead(PPCContext& ctx, uint8_t* base) {
  // A bus read gets the guest destination in r3 and the emulated source in r4.
  const uint32_t dest = uint32_t(ctx.r3), a = uint32_t(ctx.r4);
  if constexpr (W == 12) {
    // The 96-bit read is three separate little-endian words stored at consecutive guest words.
    for (uint32_t i = 0; i < 3; ++i) rex::Store32(base, dest + 4 * i, ReadLe(base, a + 4 * i, 4));
  } else {
    Store(base, dest, W, ReadLe(base, a, W));
  }
}
template <uint32_t W>
void FlatWrite(PPCContext& ctx, uint8_t* base) {
  // The direction is reversed for writes: r3 is the emulated destination and r4 the guest address
  // of the source.
  WriteLe(base, uint32_t(ctx.r3), W, Load(base, uint32_t(ctx.r4), W));
}
// Emulated register 30, read afresh at each coprocessor call and handed to the engine with it.
uint32_t Marker(uint8_t* base) { return rex::Load32(base, game::cp::kRegisterFile + 4 * 30); }
void CoproCommand(PPCContext& ctx, uint8_t* base) { g_copro.Command(uint32_t(ctx.r3), Marker(base)); }
// The double answers a surface probe (command 54) in its result block, as the tests' double does.
void CoproParameter(PPCContext& ctx, uint8_t* base) {
  g_copro.Parameter(uint32_t(ctx.r3), Marker(base));
  const auto& last = g_copro.log().back();
  // The answer is written once the fifth parameter has arrived. The third parameter picks the
  // 8-byte answer record, so a value of 3 reads the two words at kProbeAnswers + 24.
  if (last.command == 54 && last.parameters.size() == 5) {
    const uint32_t answer = game::emu_native::testing::kProbeAnswers + 8 * last.parameters[2];
    WriteLe(base, 0x91FFF4, 4, ReadLe(base, answer, 4));
    WriteLe(base, 0x91FFF8, 4, ReadLe(base, answer + 4, 4));
    // The status word is cleared after both answer words are in place.
    WriteLe(base, 0x91FFF0, 4, 0);
  }
}
void CoproResult(PPCContext& ctx, uint8_t* base) { ctx.r3 = g_copro.ReadResult(Marker(base)); }
void Nothing(PPCContext&, uint8_t*) {}
// The handler family's count adjustment, as the models do it (no send-class counter).
void CountAdjust(PPCContext& ctx, uint8_t* base) {
  // The count travels by reference: r4 is the guest address of a word that is loaded, adjusted by
  // the tests' host function and stored back.
  const game::emu_native::testing::EmulatedMemory ram(rex::HostPtr(base, game::mc::kWorkRam));
  uint32_t count = rex::Load32(base, uint32_t(ctx.r4));
  game::emu_native::testing::CountAdjustAndShiftHost({}, ram, uint32_t(ctx.r3), count);
  rex::Store32(base, uint32_t(ctx.r4), count);
}
void Zero(PPCContext& ctx, uint8_t*) { ctx.r3 = 0; }
void One(PPCContext& ctx, uint8_t*) { ctx.r3 = 1; }

// Records the call (with a write's source value) while a trace is open, then does the leaf's work.
template <size_t I>
void Leaf(PPCContext& ctx, uint8_t* base) {
  if (g_trace) {
    // The source must be read before the behaviour runs and while r4 still points at it; other
    // leaves record 0, which Replay ignores.
    const uint32_t value = I >= kFirstWrite && I <= kLastWrite ? Load(base, uint32_t(ctx.r4), WidthOf(I)) : 0;
    g_trace->push_back({uint32_t(I), ctx.r3, ctx.r4, ctx.r5, ctx.f1, value});
  }
  g_behaviour[I](ctx, base);
}

template <size_t... I>
void InstallLeaves(rex::runtime::FunctionDispatcher& d, std::index_sequence<I...>) {
  ((g_behaviour[I] = d.Lookup(kLeaves[I]), d.SetFunction(kLeaves[I], &Leaf<I>)), ...);
}

constexpr float kSurfaceTolerance = 1.0f;
constexpr float kSurfaceOffset = 24.0f;

// The guest machine together with the scene under test. A single instance serves all benchmarks,
// so each one has to set start, entries and copro_start before it calls Compare.
struct Bench {
  rex::Runtime runtime;
  PPCContext ctx;
  Model start;                       // the scene, as laid
  std::vector<uint32_t> flat_pages;  // the pages of the flat memory the scene and the routine touch
  game::coprocessor::testing::CoproEngine copro_start;

  Bench() {
    if (!runtime.Setup(rex::PPCImageInfo{})) std::abort();
    auto* heap = runtime.memory()->LookupHeap(0x40000000u);
    uint32_t stack = 0;
    if (!heap->Alloc(0x40000, 0x10000, rex::memory::kAllocationReserve | rex::memory::kAllocationCommit,
                     rex::memory::kProtectRead | rex::memory::kProtectWrite, false, &stack)) {
      std::abort();
    }
    // The guest stack grows downwards, so r1 starts near the top of the 0x40000 bytes, with 0x100
    // left above it.
    ctx.r1 = stack + 0x40000 - 0x100;
    auto& d = *runtime.dispatcher();
    // The machine's own work-RAM accessors, register file and rounding stay; the rest is the bench's.
    InstallLeaves(d, std::make_index_sequence<kLeafCount>());
    // These assignments must follow InstallLeaves, which fills the whole table from the dispatcher
    // and would overwrite them.
    g_behaviour[0] = &FlatRead<1>;
    g_behaviour[1] = &FlatRead<2>;
    g_behaviour[2] = &FlatRead<4>;
    g_behaviour[3] = &FlatRead<12>;
    g_behaviour[4] = &FlatWrite<1>;
    g_behaviour[5] = &FlatWrite<2>;
    g_behaviour[6] = &FlatWrite<4>;
    g_behaviour[12] = &CoproCommand;
    g_behaviour[13] = &CoproParameter;
    g_behaviour[14] = &CoproResult;
    g_behaviour[17] = g_behaviour[18] = g_behaviour[22] = &Nothing;
    // Both mode queries answer 0, so a scene whose model reads mode or mode_flag_a has to hold 0
    // there as well, or routine and model would part.
    g_behaviour[19] = g_behaviour[20] = &Zero;
    g_behaviour[21] = &One;
    for (size_t i = 23; i < kLeafCount; ++i) g_behaviour[i] = &Nothing;
    // The loop above has just set this last position to Nothing, so the order of the two matters.
    g_behaviour[kLeafCount - 1] = &CountAdjust;
    // These two pointer words are set once here and are not part of Restore.
    rex::Store32(base(), game::cp::kRegisterFilePointer, game::cp::kRegisterFile);
    rex::Store32(base(), game::mc::kWorkRamPointerWord, game::mc::kWorkRam);
  }
  uint8_t* base() { return runtime.memory()->virtual_membase(); }

  // Puts the scene's memory, registers and coprocessor state in place.
  void Restore() {
    std::memcpy(rex::HostPtr(base(), game::mc::kWorkRam), start.wram.data(), start.wram.size());
    // Clearing comes before copying: a page that a run wrote but the scene lacks would otherwise
    // keep its old bytes. It also means flat_pages must cover every page left non-zero since the
    // last restore.
    for (uint32_t page : flat_pages) std::memset(&g_flat[page * 4096], 0, 4096);
    for (const auto& [page, bytes] : start.mem.pages()) {
      if (page * 4096 < kFlatSize) std::memcpy(&g_flat[page * 4096], bytes.data(), 4096);
    }
    for (uint32_t n = 0; n < 72; ++n) rex::Store32(base(), game::cp::kRegisterFile + 4 * n, start.r[n]);
    // The routines take these constants from guest memory, while the models get theirs from the
    // Model fields or as arguments; both have to come from the same values.
    rex::StoreF32(base(), game::cp::kRoundingBias, start.rounding_bias);
    rex::StoreF32(base(), addr::kObjectSendFactor, start.factor_k);
    rex::StoreF32(base(), addr::kSurfaceTolerance, kSurfaceTolerance);
    rex::StoreF32(base(), addr::kSurfaceOffset, kSurfaceOffset);
    // Replacing the whole engine also drops the commands logged by the previous run.
    g_copro = copro_start;
  }
  // One call of the routine, or one for each entry (in register 29) when the scene lists entries.
  void Native(uint32_t routine) {
    // The argument 1 is the same flag the models receive in Compare.
    if (entries.empty()) {
      rex::CallGuest(ctx, base(), routine, {1});
      return;
    }
    for (uint32_t e : entries) {
      // Memory is not restored between entries, so a later entry sees what earlier ones changed.
      // The model loop in Compare keeps the same order for that reason.
      rex::Store32(base(), game::cp::kRegisterFile + 4 * 29, e);
      rex::CallGuest(ctx, base(), routine, {1});
    }
  }
  // Empty means one call with register 29 as the scene left it. The list outlives a benchmark, so
  // each must clear or refill it.
  std::vector<uint32_t> entries;
  void Replay(const std::vector<Call>& trace) {
    for (const Call& c : trace) {
      ctx.r3 = c.r3;
      ctx.r4 = c.r4;
      ctx.r5 = c.r5;
      ctx.f1 = c.f1;
      // Puts the recorded data back at the source address first, since the code that produced it
      // does not run here. Without this the leaf would write whatever lies there now.
      if (c.leaf >= kFirstWrite && c.leaf <= kLastWrite) Store(base(), uint32_t(c.r4), WidthOf(c.leaf), c.value);
      rex::CallGuest(ctx, base(), kLeaves[c.leaf]);
    }
  }
  // The emulated memory a run leaves, with the work-RAM bytes the routine writes directly blanked.
  std::vector<uint8_t> Snapshot(std::initializer_list<uint32_t> direct) {
    std::vector<uint8_t> s(rex::HostPtr(base(), game::mc::kWorkRam), rex::HostPtr(base(), game::mc::kWorkRam) + 0x100000);
    // Stores the routine makes without a leaf are absent from the trace, so the replay cannot
    // reproduce them; zeroing them on both sides leaves the rest comparable. Addresses must lie in
    // work RAM, as they index the vector directly.
    for (uint32_t a : direct) s[a - 0x500000] = 0;
    for (uint32_t page = 0; page < kFlatSize / 4096; ++page) {
      const uint8_t* p = &g_flat[page * 4096];
      bool any = false;
      for (uint32_t i = 0; i < 4096 && !any; ++i) any = p[i] != 0;
      if (any) {
        // All-zero pages are left out, so each kept page is preceded by its number; otherwise
        // equal contents at different addresses would compare equal.
        s.insert(s.end(), reinterpret_cast<const uint8_t*>(&page), reinterpret_cast<const uint8_t*>(&page) + 4);
        s.insert(s.end(), p, p + 4096);
      }
    }
    return s;
  }
  bool SameAsModel(const Model& model) {
    // Work RAM is compared whole, directly written bytes included, because the model performs
    // those stores too.
    if (std::memcmp(rex::HostPtr(base(), game::mc::kWorkRam), model.wram.data(), model.wram.size()) != 0) return false;
    for (const auto& [page, bytes] : model.mem.pages()) {
      if (page * 4096 < kFlatSize && std::memcmp(&g_flat[page * 4096], bytes.data(), 4096) != 0) return false;
    }
    return true;
  }
};

Bench& TheBench() {
  static Bench bench;
  return bench;
}

using Clock = std::chrono::steady_clock;

// Times the routine, its replay and its model on the scene in `bench.start`, after checking them.
void Compare(benchmark::State& state, uint32_t routine, void (*model)(Model&, uint32_t),
             std::initializer_list<uint32_t> direct) {
  Bench& bench = TheBench();
  bench.flat_pages.clear();
  // The previous benchmark may have left bytes anywhere, so the first restore clears all 12288
  // pages.
  for (uint32_t page = 0; page < kFlatSize / 4096; ++page) bench.flat_pages.push_back(page);
  bench.Restore();
  std::vector<Call> trace;
  // Recording is open for exactly one pass, which also serves as the reference for both checks.
  g_trace = &trace;
  bench.Native(routine);
  g_trace = nullptr;
  const auto after_native = bench.Snapshot(direct);
  const auto run_model = [&](Model& m) {
    if (bench.entries.empty()) return model(m, 1);
    for (uint32_t e : bench.entries) {
      m.r[29] = e;
      model(m, 1);
    }
  };
  // The model changes its scene, so it works on a copy and bench.start stays fit for further
  // restores.
  Model expected = bench.start;
  run_model(expected);
  // Has to run before the next Restore, while the routine's result is still in memory.
  if (!bench.SameAsModel(expected)) {
    state.SkipWithError("the routine and its model differ");
    return;
  }
  // The pages the routine touched are now the ones to restore.
  bench.flat_pages.clear();
  // A page that is all zero after the run needs no clearing later, so the shorter list is enough
  // and spares each iteration a sweep over 48 MB.
  for (uint32_t page = 0; page < kFlatSize / 4096; ++page) {
    for (uint32_t i = 0; i < 4096; ++i) {
      if (g_flat[page * 4096 + i] != 0) {
        bench.flat_pages.push_back(page);
        break;
      }
    }
  }
  bench.Restore();
  bench.Replay(trace);
  if (bench.Snapshot(direct) != after_native) {
    state.SkipWithError("the replay and the routine differ");
    return;
  }
  double native = 0, replay = 0, host = 0;
  uint64_t passes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench.Restore();
    state.ResumeTiming();
    // The library's own timer spans all three sides together, so separate clock readings give each
    // side its share.
    auto t0 = Clock::now();
    bench.Native(routine);
    native += std::chrono::duration<double>(Clock::now() - t0).count();
    state.PauseTiming();
    bench.Restore();
    // Copying the scene is kept outside the measured spans. The model then runs on this copy
    // alone, so no restore is needed between the replay and the model.
    Model copy = bench.start;
    state.ResumeTiming();
    t0 = Clock::now();
    bench.Replay(trace);
    replay += std::chrono::duration<double>(Clock::now() - t0).count();
    t0 = Clock::now();
    run_model(copy);
    host += std::chrono::duration<double>(Clock::now() - t0).count();
    // Uses a register of the model's result so that the compiler cannot discard the run as dead.
    benchmark::DoNotOptimize(copy.r[19]);
    ++passes;
  }
  state.counters["calls"] = double(trace.size());
  // Seconds summed over the passes become microseconds per pass: 0.002 s over 100 passes gives 20.
  state.counters["native_us"] = native / double(passes) * 1e6;
  state.counters["replay_us"] = replay / double(passes) * 1e6;
  state.counters["model_us"] = host / double(passes) * 1e6;
  // The sums can be divided directly since both cover the same passes. A routine at 30 us beside a
  // replay at 20 us gives 1.5, so half as much again as the calls alone.
  state.counters["native_over_replay"] = native / replay;
  state.counters["native_over_model"] = native / host;
}

void BM_NativeProcAWorstCase(benchmark::State& state) {
  Bench& bench = TheBench();
  bench.entries.clear();
  // A fixed seed lays the same scene on every run, which keeps results comparable.
  std::mt19937 rng(21);
  bench.start = Model();
  Model& s = bench.start;
  game::emu_native::testing::LayContactScene(s, rng, 16);
  s.mode = 0;
  s.mem.Set(0x540027, 2);  // linked slots: budget 5000
  s.mem.Write(0x501A8C, 4, 0);
  s.mem.Write(0x501434, 4, 1000);
  s.mem.Write(0x5014EC, 4, 0);
  s.mem.Write(s.r[29] + 0xB4, 4, 0);
  // Seventeen records are set, index 16 included. This follows LayContactScene, whose random
  // values would otherwise remain in these fields.
  for (uint32_t i = 0; i <= 16; ++i) {
    const uint32_t e = game::emu_native::testing::ContactScene::Entry(i);
    s.mem.Write(e + 0x12C, 2, 5);  // one position: every entry neighbours the ones after it
    s.mem.Write(e + 0x5C, 4, 0);
  }
  for (uint32_t b = 0; b < 48; ++b) s.mem.Set(0x149CC + b, uint8_t(b % 16));
  // 0xBF800000 is -1.0 as a single float, given as the fixed answer to command 65.
  s.copro.Fix(65, {0xBF800000});  // every partner a candidate
  // Taken after the last Fix, because Restore copies this engine into the one the routine talks
  // to; an answer fixed later would reach the model only.
  bench.copro_start = s.copro;
  Compare(state, addr::kNativeProcA, game::emu_native::testing::ModelNativeProcA, {});
}

void BM_ObjectListSendPass64(benchmark::State& state) {
  Bench& bench = TheBench();
  bench.entries.clear();
  std::mt19937 rng(22);
  bench.start = Model();
  Model& s = bench.start;
  game::emu_native::testing::LaySendScene(s, rng, 16);
  s.mem.Set(0x503200, 64);
  for (uint32_t i = 0; i < 64; ++i) {
    const uint32_t entry = game::emu_native::testing::SendScene::kEntries +
                           game::emu_native::testing::SendScene::kEntryStride * (i % 16);
    s.mem.Write(0x503208 + 8 * i, 4, entry);
    // 64 records share 16 entries, and since 16 is a multiple of 4 a shared entry gets the same
    // class each time: records 5 and 21 both set entry 5 to class 2.
    s.mem.Set(entry + 0xD0, uint8_t(1 + i % 4));
  }
  // 0x80 is one of the bits in kSendGateMask.
  s.mem.Write(0x501090, 4, 0x80);
  s.mem.Write(0x501A8C, 4, 0);
  s.mem.Write(0x5010E8, 4, 0);
  s.mem.Write(0x5010F4, 4, 0xFFFFFFFF);
  s.mode_flag_a = 0;
  bench.copro_start = s.copro;
  // The listed bytes are the four class allowances and the handled count, which the routine stores
  // without a leaf.
  Compare(state, addr::kObjectListSendPass, game::emu_native::testing::ModelObjectListSendPass,
          {0x503201, 0x503202, 0x503203, 0x503204, 0x5014F7});
}

// ---- Path following and surface settling over 16 entries ----

constexpr uint32_t kPathEntries = 0x520000;
// Leaves room for the 0x300 bytes laid per entry; sixteen of them end at 0x524000, below the
// reference entry.
constexpr uint32_t kPathEntryStride = 0x400;
constexpr uint32_t kReferenceEntry = 0x52C000;
constexpr uint32_t kPathNodes = 0x530000;
// The nine nodes laid per path take 252 bytes and so fit in one stride.
constexpr uint32_t kPathNodeStride = 0x200;

float Uniform(std::mt19937& rng, float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
uint32_t FloatBits(float v) {
  uint32_t b;
  std::memcpy(&b, &v, 4);
  return b;
}
void WriteFloat(Model& s, uint32_t a, float v) { s.mem.Write(a, 4, FloatBits(v)); }

// Sixteen entries on paths of 8 nodes, half of them in lane mode, one slot, moving.
void LayPathScene(Model& s, std::mt19937& rng, std::vector<uint32_t>& entries) {
  entries.clear();
  for (uint32_t i = 0; i <= 16; ++i) {
    const uint32_t e = i == 16 ? kReferenceEntry : kPathEntries + kPathEntryStride * i;
    // Random words fill the record first, and the fields that need a valid value are set over them
    // afterwards.
    for (uint32_t a = 0; a < 0x300; a += 4) s.mem.Write(e + a, 4, rng());
    // Coordinates are drawn as floats because a random bit pattern could be a NaN or an enormous
    // number.
    for (uint32_t a : {0x1Cu, 0x20u, 0x24u}) WriteFloat(s, e + a, Uniform(rng, -50.0f, 50.0f));
    s.mem.Write(e + 0x142, 2, rng() % 0x701);
    s.mem.Write(e + 0x18, 4, 60 + rng() % 300);
    // The reference entry needs only position, route offset and speed, so it gets no path and is
    // not listed for a call.
    if (i == 16) break;
    entries.push_back(e);
    // The links form a ring, with entry 15 leading back to entry 0.
    s.mem.Write(e + 0x8C, 4, kPathEntries + kPathEntryStride * ((i + 1) % 16));
    s.mem.Write(e + 0x248, 4, 0);
    // Stays within the four route nodes laid further down.
    s.mem.Write(e + 0x12C, 2, rng() % 4);
    s.mem.Write(e + 0x130, 2, 8);
    s.mem.Write(e + 0x134, 4, kPathNodes + kPathNodeStride * i);
    // A byte offset, not an index: node 3 is 84. It must be a multiple of the 28-byte node size.
    s.mem.Write(e + 0x138, 2, 28 * (rng() % 8));
    s.mem.Write(e + 0x146, 2, 100 + rng() % 200);
    s.mem.Write(e + 0x148, 2, 0);
    s.mem.Write(e + 0x211, 1, i % 2 ? 0 : 1);
    s.mem.Write(e + 0x13C, 2, 0);
    s.mem.Write(e + 0x1BC, 2, 0);
    WriteFloat(s, e + 0x34, Uniform(rng, 0.5f, 8.0f));
    // One node more than the count of 8 is laid, so the record just past the path also holds
    // proper coordinates.
    for (uint32_t n = 0; n <= 8; ++n) {
      const uint32_t node = kPathNodes + kPathNodeStride * i + 28 * n;
      for (uint32_t a = 0; a < 28; a += 4) s.mem.Write(node + a, 4, rng());
      for (uint32_t a : {0u, 4u, 8u}) WriteFloat(s, node + a, Uniform(rng, -60.0f, 60.0f));
    }
  }
  s.mem.Write(kReferenceEntry, 4, 0);
  s.mem.Write(0x501220, 4, kReferenceEntry);
  s.mem.Write(0x501448, 4, 0x560000);
  for (uint32_t i = 0; i < 4; ++i) {
    for (uint32_t a = 0; a < 164; a += 4) s.mem.Write(0x560000 + 164 * i + a, 4, rng());
    // Little-endian, so the low column byte is 0 and the high column byte 7. It overwrites the
    // random word above and must come after it.
    s.mem.Write(0x560000 + 164 * i, 2, 0x0700);  // columns 0 to 7
  }
  for (uint32_t i = 0; i < 256; ++i) WriteFloat(s, 0x283DE60 + 4 * i, float(i) / 256.0f);
  for (uint32_t i = 0; i < 16; ++i) s.mem.Write(0x231FE4 + 2 * i, 2, 0x3010);
  for (uint32_t i = 0; i < 512; i += 4) s.mem.Write(0x231FB2 - 256 + i, 4, rng());
  WriteFloat(s, 0x283BC40, 0.1f);
  for (uint32_t i = 0; i < 128; ++i) s.mem.Write(0x283BC50 + 4 * i, 4, rng());
  // Half of 504 is 252, the byte offset of word 63, so index -63 falls on the first word and index
  // 63 on word 126.
  s.mem.Write(0x283BE50, 4, 2 * 63 * 4);
  s.mem.Set(0x540027, 1);
  s.copro.Fix(3, {FloatBits(12.5f)});
  s.copro.Fix(67, {FloatBits(20.0f)});
}

void BM_PathFollowStep16(benchmark::State& state) {
  Bench& bench = TheBench();
  std::mt19937 rng(132);
  bench.start = Model();
  // Fills bench.entries as well, so Native and the model both run once per entry.
  LayPathScene(bench.start, rng, bench.entries);
  bench.copro_start = bench.start.copro;
  Compare(state, addr::kPathFollowStep, game::emu_native::testing::ModelPathFollowStep, {0x5014E0});
}

void ModelSettle(Model& m, uint32_t flag) {
  // Adapts the model to the signature Compare expects and passes the same two constants that
  // Restore writes to guest memory.
  game::emu_native::testing::ModelNativeProcC(m, flag, kSurfaceTolerance, kSurfaceOffset);
}

// Sixteen entries over a surface whose cells answer heights near 0 with mixed types.
void BM_NativeProcC16(benchmark::State& state) {
  Bench& bench = TheBench();
  std::mt19937 rng(140);
  bench.start = Model();
  Model& s = bench.start;
  bench.entries.clear();
  s.mem.Write(0x501428, 4, 0x580000);
  s.mem.Write(0x50142C, 4, 0x590000);
  // Cell values stay below 64, the number of attribute bytes and of probe answers laid next. The
  // 16-bit cells take 0x8000 bytes and end before the attribute table.
  for (uint32_t c = 0; c < 128 * 128; ++c) s.mem.Write(0x580000 + 2 * c, 2, rng() % 64);
  for (uint32_t i = 0; i < 64; ++i) {
    s.mem.Set(0x590000 + i, uint8_t(rng()));
    const uint32_t answer = game::emu_native::testing::kProbeAnswers + 8 * i;
    // About one answer in six is exactly 0; the others lie between 2.0 below and 1.0 above the
    // entries' height of 0.5.
    s.mem.Write(answer, 4, rng() % 6 == 0 ? 0 : FloatBits(Uniform(rng, -1.5f, 1.5f)));
    s.mem.Write(answer + 4, 4, rng() % 64);
  }
  for (uint32_t i = 0; i < 12; ++i) WriteFloat(s, 0x231F20 + 4 * i, Uniform(rng, -3.0f, 3.0f));
  // The four corner height cells start at the same 0.5 as the entries' own height.
  for (uint32_t a : {0x501100u, 0x501104u, 0x501108u, 0x50110Cu}) WriteFloat(s, a, 0.5f);
  for (uint32_t i = 0; i < 16; ++i) {
    const uint32_t e = kPathEntries + kPathEntryStride * i;
    for (uint32_t a = 0; a < 0x200; a += 4) s.mem.Write(e + a, 4, rng());
    WriteFloat(s, e + 0x1C, Uniform(rng, 900.0f, 3200.0f));
    WriteFloat(s, e + 0x20, 0.5f);
    WriteFloat(s, e + 0x24, Uniform(rng, 900.0f, 3200.0f));
    bench.entries.push_back(e);
  }
  s.rounding_bias = 0.5f;
  bench.copro_start = s.copro;
  Compare(state, addr::kNativeProcC, ModelSettle, {});
}

}  // namespace

// Each benchmark lays its whole scene itself, so the order of registration does not affect the
// checks.
BENCHMARK(BM_PathFollowStep16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NativeProcC16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NativeProcAWorstCase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ObjectListSendPass64)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
