// One rewind capture and one restore of 40 entities and 35 objects (with the globals, block and misc
// snapshots), and one course-bank copy, through the dispatcher and the work-RAM accessors or the bus,
// beside a plain loop that copies the same fields or words between the same bytes without the
// dispatcher, in the same run. The plain loop's plan is recorded from the bridge's own accesses, and
// both sides must leave the same bytes before any timing. Counters give each side's copies per
// second and the ratio of their times.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "game/bridges/addresses.h"
#include "game/bridges/bridges_layout.h"
#include "game/machine/addresses.h"
#include "game/machine/machine_layout.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/runtime.h"

namespace {

constexpr uint32_t kEntities = 40, kObjects = 35;
constexpr uint32_t kEntity0 = 0x520000, kEntityTable = 0x521000, kEntityStride = 0x300;
constexpr uint32_t kObjectTable = 0x540000, kMiscRecord = 0x542000;
constexpr uint32_t kRamSize = game::bridges::emu::kWorkRamEnd - game::bridges::emu::kWorkRamStart;
constexpr uint32_t kWindowSize = 0x200000;

// The bench's own region handlers for the banks (16-bit reads) and the two windows (16- and 32-bit
// writes), at entries of ours.
constexpr uint32_t kBankRead16 = game::br::kWindow + 0xFF40;
constexpr uint32_t kWindowWrite16 = game::br::kWindow + 0xFF44;
constexpr uint32_t kWindowWrite32 = game::br::kWindow + 0xFF48;

// One copy of a plan: `width` bytes between an emulated little-endian place and a guest big-endian
// one, both as host pointers.
struct Copy {
  uint8_t* little;
  uint8_t* big;
  uint32_t width;
  bool to_little = false;
};

struct Bench {
  rex::Runtime runtime;
  PPCContext ctx;
  uint32_t banks = 0, window16 = 0, window32 = 0;
  std::vector<Copy> capture_plan, restore_plan, bank_plan;

  Bench() {
    if (!runtime.Setup(rex::PPCImageInfo{})) std::abort();
    auto* heap = runtime.memory()->LookupHeap(0x40000000u);
    const uint32_t rw = rex::memory::kProtectRead | rex::memory::kProtectWrite;
    const uint32_t commit = rex::memory::kAllocationReserve | rex::memory::kAllocationCommit;
    auto alloc = [&](uint32_t size) {
      uint32_t a = 0;
      if (!heap->Alloc(size, 0x10000, commit, rw, false, &a)) std::abort();
      return a;
    };
    const uint32_t stack = alloc(0x40000);
    ctx.r1 = stack + 0x40000 - 0x100;
    banks = alloc(0x300000);
    window16 = alloc(kWindowSize);
    window32 = alloc(kWindowSize);
    uint8_t* b = base();

    // Work RAM: random bytes, the race's pointers, phase 22; the ring with its five buffers.
    std::mt19937 rng(3);
    for (uint32_t i = 0; i < kRamSize; i += 4) rex::Store32(b, game::mc::kWorkRam + i, rng());
    for (uint32_t i = 0; i < 0x300000; i += 4) rex::Store32(b, banks + i, rng());
    rex::Store32(b, game::mc::kWorkRamPointerWord, game::mc::kWorkRam);
    Poke(game::bridges::emu::kPhase, 22, 1);
    Poke(game::bridges::emu::kStatusWord501854, 0, 4);
    Poke(game::bridges::emu::kEntity0, kEntity0, 4);
    Poke(game::bridges::emu::kEntityTable, kEntityTable, 4);
    Poke(kEntityTable + 8, kEntityStride, 4);
    Poke(game::bridges::emu::kObjectTable, kObjectTable, 4);
    Poke(game::bridges::emu::kMiscRecord, kMiscRecord, 4);
    const uint32_t ring = game::br::kRewindRing;
    rex::Store32(b, ring + game::bridges::rewind_ring::kEntityCount, kEntities);
    rex::Store32(b, ring + game::bridges::rewind_ring::kObjectCount, kObjects);
    rex::Store32(b, ring + game::bridges::rewind_ring::kEntityBuffer, alloc(120 * kEntities * 536));
    rex::Store32(b, ring + game::bridges::rewind_ring::kGlobalsBuffer, alloc(120 * 20));
    rex::Store32(b, ring + game::bridges::rewind_ring::kMiscBuffer, alloc(120 * 28));
    rex::Store32(b, ring + game::bridges::rewind_ring::kBlockBuffer, alloc(120 * 100));
    rex::Store32(b, ring + game::bridges::rewind_ring::kObjectBuffer, alloc(120 * kObjects * 36));
    rex::Store32(b, ring + game::bridges::rewind_ring::kPosition, 37);

    // The bank and window rows of the region table point at the bench's handlers.
    auto& d = *runtime.dispatcher();
    d.SetFunction(kBankRead16, BankRead16);
    d.SetFunction(kWindowWrite16, WindowWrite16);
    d.SetFunction(kWindowWrite32, WindowWrite32);
    for (uint32_t row : {0x22u, 0x23u, 0x24u}) {
      rex::Store32(b, game::mc::kBusRegionTable + 4 * (row * game::machine::bus::kWordsPerRow + game::machine::bus::SlotOf(1, false)), kBankRead16);
    }
    const uint32_t row31 = game::mc::kBusRegionTable + 4 * (0x31 * game::machine::bus::kWordsPerRow);
    rex::Store32(b, row31 + 4 * game::machine::bus::SlotOf(1, true), kWindowWrite16);
    rex::Store32(b, row31 + 4 * game::machine::bus::SlotOf(2, true), kWindowWrite32);
  }
  uint8_t* base() { return runtime.base(); }
  uint8_t* RamAt(uint32_t emulated) { return rex::HostPtr(base(), game::mc::kWorkRam + (emulated - game::bridges::emu::kWorkRamStart)); }
  void Poke(uint32_t emulated, uint32_t value, uint32_t width) {
    for (uint32_t i = 0; i < width; ++i) RamAt(emulated)[i] = uint8_t(value >> (8 * i));
  }
  void Run(uint32_t function, std::initializer_list<uint64_t> args = {}) { rex::CallGuest(ctx, base(), function, args); }

  // The rewind's three hook entries, capturing (not browsing) or restoring (a step applied).
  void Sync(bool restore) {
    rex::Store8(base(), game::br::kRewindState + game::bridges::rewind_state::kBrowsing, restore ? 1 : 0);
    rex::Store8(base(), game::br::kRewindState + game::bridges::rewind_state::kStepBack, restore ? 1 : 0);
    Run(game::br::kRewindSyncEntities);
    Run(game::br::kRewindSyncObjects);
    Run(game::br::kRewindSyncMisc);
  }

  static Bench*& Current() {
    static Bench* bench = nullptr;
    return bench;
  }
  std::vector<Copy>* recording = nullptr;
  uint8_t* last_bank_read = nullptr;

  static void BankRead16(PPCContext& ctx, uint8_t* base) {
    Bench& self = *Current();
    uint8_t* from = rex::HostPtr(base, self.banks + (uint32_t(ctx.r4) - game::bridges::emu::kCourseBank0));
    uint8_t* to = rex::HostPtr(base, uint32_t(ctx.r3));
    to[0] = from[1];
    to[1] = from[0];
    self.last_bank_read = from;
  }
  template <uint32_t W>
  static void WindowWrite(PPCContext& ctx, uint8_t* base) {
    Bench& self = *Current();
    const uint32_t window = W == 2 ? game::bridges::emu::kWindow16 : game::bridges::emu::kWindow32;
    uint8_t* to = rex::HostPtr(base, (W == 2 ? self.window16 : self.window32) + (uint32_t(ctx.r3) - window));
    const uint8_t* from = rex::HostPtr(base, uint32_t(ctx.r4));
    for (uint32_t i = 0; i < W; ++i) to[i] = from[W - 1 - i];
    if (self.recording) self.recording->push_back({self.last_bank_read, to, W});
  }
  static void WindowWrite16(PPCContext& ctx, uint8_t* base) { WindowWrite<2>(ctx, base); }
  static void WindowWrite32(PPCContext& ctx, uint8_t* base) { WindowWrite<4>(ctx, base); }
};

// Records each work-RAM accessor call of a run into a plan, passing it on to the machine's own.
rex::runtime::GuestFunction g_accessors[6];
template <uint32_t Slot, uint32_t W, bool Write>
void RecordingAccessor(PPCContext& ctx, uint8_t* base) {
  Bench& b = *Bench::Current();
  const uint32_t emulated = uint32_t(Write ? ctx.r3 : ctx.r4), variable = uint32_t(Write ? ctx.r4 : ctx.r3);
  b.recording->push_back({b.RamAt(emulated), rex::HostPtr(base, variable), W, Write});
  g_accessors[Slot](ctx, base);
}

void RecordPlan(Bench& b, std::vector<Copy>& plan, bool restore) {
  const uint32_t addresses[6] = {game::mc::kWorkRamRead8, game::mc::kWorkRamRead16, game::mc::kWorkRamRead32,
                                 game::mc::kWorkRamWrite8, game::mc::kWorkRamWrite16, game::mc::kWorkRamWrite32};
  const rex::runtime::GuestFunction recorders[6] = {
      RecordingAccessor<0, 1, false>, RecordingAccessor<1, 2, false>, RecordingAccessor<2, 4, false>,
      RecordingAccessor<3, 1, true>,  RecordingAccessor<4, 2, true>,  RecordingAccessor<5, 4, true>};
  auto& d = *b.runtime.dispatcher();
  for (int i = 0; i < 6; ++i) g_accessors[i] = d.SetFunction(addresses[i], recorders[i]);
  b.recording = &plan;
  b.Sync(restore);
  b.recording = nullptr;
  for (int i = 0; i < 6; ++i) d.SetFunction(addresses[i], g_accessors[i]);
}

Bench& Shared() {
  static Bench* bench = [] {
    auto* b = new Bench();
    Bench::Current() = b;
    RecordPlan(*b, b->capture_plan, false);
    RecordPlan(*b, b->restore_plan, true);
    b->recording = &b->bank_plan;
    b->Run(game::br::kEmuBankCopyToWindow, {game::bridges::emu::kCourseBank0});
    b->recording = nullptr;
    return b;
  }();
  return *bench;
}

// The plain loops: each field between little-endian work RAM and its big-endian place, in the
// direction the bridge copied it; the bank's words to the windows' cells.
[[gnu::noinline]] void PlainFields(const std::vector<Copy>& plan) {
  for (const Copy& c : plan) {
    if (c.to_little) {
      for (uint32_t i = 0; i < c.width; ++i) c.little[i] = c.big[c.width - 1 - i];
    } else {
      for (uint32_t i = 0; i < c.width; ++i) c.big[i] = c.little[c.width - 1 - i];
    }
  }
}
[[gnu::noinline]] void PlainBankCopy(const std::vector<Copy>& plan) {
  for (const Copy& c : plan) {
    // A 16-bit bank word, zero-extended into a 32-bit cell or kept at 16 bits.
    if (c.width == 4) {
      c.big[0] = c.little[0], c.big[1] = c.little[1], c.big[2] = 0, c.big[3] = 0;
    } else {
      c.big[0] = c.little[0], c.big[1] = c.little[1];
    }
  }
}

template <typename F>
double Seconds(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Times both sides in turn over the benchmark's iterations; counters give each side's copies per
// second and the ratio of their times.
template <typename Dispatched, typename Plain>
void TimeBoth(benchmark::State& state, size_t copies, Dispatched&& run_dispatched, Plain&& run_plain) {
  double dispatched = 0, plain = 0;
  for (auto _ : state) {
    dispatched += Seconds(run_dispatched);
    plain += Seconds(run_plain);
  }
  const double n = double(state.iterations()) * double(copies);
  state.SetItemsProcessed(int64_t(n));
  state.counters["dispatched_per_s"] = n / dispatched;
  state.counters["plain_per_s"] = n / plain;
  state.counters["dispatched_time_ratio"] = dispatched / plain;
}

std::vector<uint8_t> Bytes(Bench& b, uint32_t address, uint32_t size) {
  const uint8_t* p = rex::HostPtr(b.base(), address);
  return std::vector<uint8_t>(p, p + size);
}

// The snapshot buffers' bytes, in ring order.
std::vector<uint8_t> RingBytes(Bench& b) {
  std::vector<uint8_t> out;
  const uint32_t sizes[5] = {120 * kEntities * 536, 120 * 20, 120 * 28, 120 * 100, 120 * kObjects * 36};
  for (uint32_t i = 0; i < 5; ++i) {
    const auto part = Bytes(b, rex::Load32(b.base(), game::br::kRewindRing + game::bridges::rewind_ring::kEntityBuffer + 4 * i), sizes[i]);
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}
void ClearRing(Bench& b) {
  const uint32_t sizes[5] = {120 * kEntities * 536, 120 * 20, 120 * 28, 120 * 100, 120 * kObjects * 36};
  for (uint32_t i = 0; i < 5; ++i) {
    rex::FillGuest(b.base(), rex::Load32(b.base(), game::br::kRewindRing + game::bridges::rewind_ring::kEntityBuffer + 4 * i), 0, sizes[i]);
  }
}

void BM_RewindCapture(benchmark::State& state) {
  Bench& b = Shared();
  ClearRing(b);
  b.Sync(false);
  const std::vector<uint8_t> dispatched_bytes = RingBytes(b);
  ClearRing(b);
  PlainFields(b.capture_plan);
  if (RingBytes(b) != dispatched_bytes) {
    state.SkipWithError("the capture and the plain copy wrote different snapshots");
    return;
  }
  TimeBoth(state, b.capture_plan.size(), [&] { b.Sync(false); }, [&] { PlainFields(b.capture_plan); });
}

void BM_RewindRestore(benchmark::State& state) {
  Bench& b = Shared();
  b.Sync(false);  // the slot to restore
  const std::vector<uint8_t> ram = Bytes(b, game::mc::kWorkRam, kRamSize);
  auto scramble = [&] {
    std::mt19937 rng(8);
    for (uint32_t a = kEntity0; a < kObjectTable + 128 * (kObjects + 1); a += 4) {
      if (a != game::bridges::emu::kEntity0 && a != game::bridges::emu::kEntityTable && a != game::bridges::emu::kObjectTable && a != game::bridges::emu::kMiscRecord &&
          a != kEntityTable + 8) {
        rex::Store32(b.base(), game::mc::kWorkRam + (a - game::bridges::emu::kWorkRamStart), rng());
      }
    }
  };
  scramble();
  b.Sync(true);
  const std::vector<uint8_t> dispatched_ram = Bytes(b, game::mc::kWorkRam, kRamSize);
  rex::CopyToGuest(b.base(), game::mc::kWorkRam, ram.data(), ram.size());
  scramble();
  PlainFields(b.restore_plan);
  if (Bytes(b, game::mc::kWorkRam, kRamSize) != dispatched_ram) {
    state.SkipWithError("the restore and the plain copy left different work RAM");
    return;
  }
  TimeBoth(state, b.restore_plan.size(), [&] { b.Sync(true); }, [&] { PlainFields(b.restore_plan); });
}

void BM_BankCopy(benchmark::State& state) {
  Bench& b = Shared();
  rex::FillGuest(b.base(), b.window16, 0, kWindowSize);
  rex::FillGuest(b.base(), b.window32, 0, kWindowSize);
  b.Run(game::br::kEmuBankCopyToWindow, {game::bridges::emu::kCourseBank0});
  const std::vector<uint8_t> w16 = Bytes(b, b.window16, kWindowSize), w32 = Bytes(b, b.window32, kWindowSize);
  rex::FillGuest(b.base(), b.window16, 0, kWindowSize);
  rex::FillGuest(b.base(), b.window32, 0, kWindowSize);
  PlainBankCopy(b.bank_plan);
  if (Bytes(b, b.window16, kWindowSize) != w16 || Bytes(b, b.window32, kWindowSize) != w32) {
    state.SkipWithError("the bank copy and the plain copy filled the windows differently");
    return;
  }
  TimeBoth(
      state, b.bank_plan.size(), [&] { b.Run(game::br::kEmuBankCopyToWindow, {game::bridges::emu::kCourseBank0}); },
      [&] { PlainBankCopy(b.bank_plan); });
}

BENCHMARK(BM_RewindCapture);
BENCHMARK(BM_RewindRestore);
BENCHMARK(BM_BankCopy);

}  // namespace

BENCHMARK_MAIN();
