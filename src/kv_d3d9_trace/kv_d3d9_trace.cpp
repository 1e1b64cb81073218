#include "kv_d3d9_trace/kv_d3d9_trace.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "rex/logging.h"

namespace kv_d3d9_trace {
namespace {

constexpr uint64_t Pack(uint64_t callers, uint64_t instructions) { return callers << 16 | instructions; }

constexpr D3D9TraceEntry kTable[kTraceCount] = {
    {0x8213DB98u, "sub_8213DB98", "NOT-D3D9:CoproPopPolarPair", Pack(3, 45)},
    {0x82161FE0u, "sub_82161FE0", "", Pack(5, 64)},
    {0x821B7000u, "sub_821B7000", "??0Disassembler@D3D@@QAA@P6AJPAXPBDK@Z0P6AJ0KI0I@Z0@Z", Pack(2, 21)},
    {0x821C29D0u, "sub_821C29D0", "?DoPrint@Disassembler@D3D@@AAAXPBDPAD@Z", Pack(3, 63)},
    {0x821DC0E0u, "sub_821DC0E0", "D3DDevice_QueryBufferSpace", Pack(1, 75)},
    {0x821FDE60u, "sub_821FDE60", "", Pack(1, 56)},
    {0x82202020u, "sub_82202020", "", Pack(1, 54)},
    {0x8221D0D0u, "sub_8221D0D0", "", Pack(3, 7)},
    {0x8221D100u, "sub_8221D100", "", Pack(1, 7)},
    {0x8221D130u, "sub_8221D130", "", Pack(1, 9)},
    {0x8221D590u, "sub_8221D590", "", Pack(1, 13)},
    {0x8221D5F0u, "sub_8221D5F0", "", Pack(1, 7)},
    {0x8221D620u, "sub_8221D620", "", Pack(1, 36)},
    {0x8221D7F8u, "sub_8221D7F8", "", Pack(1, 14)},
    {0x8221D838u, "sub_8221D838", "", Pack(2, 7)},
    {0x8221D868u, "sub_8221D868", "", Pack(2, 9)},
    {0x8221DBD8u, "sub_8221DBD8", "", Pack(2, 41)},
    {0x8221DCA0u, "sub_8221DCA0", "", Pack(2, 38)},
    {0x8221DD98u, "sub_8221DD98", "", Pack(1, 14)},
    {0x8221DE98u, "sub_8221DE98", "", Pack(1, 2)},
    {0x8221DEA8u, "sub_8221DEA8", "", Pack(1, 18)},
    {0x8221DF00u, "sub_8221DF00", "", Pack(1, 16)},
    {0x8221DF50u, "sub_8221DF50", "", Pack(1, 16)},
    {0x8221E690u, "sub_8221E690", "", Pack(1, 7)},
    {0x8221E970u, "sub_8221E970", "", Pack(1, 50)},
    {0x8221EB18u, "sub_8221EB18", "", Pack(1, 50)},
    {0x8221EED8u, "sub_8221EED8", "", Pack(4, 23)},
    {0x8221EF78u, "sub_8221EF78", "", Pack(3, 27)},
    {0x8221EFF8u, "sub_8221EFF8", "", Pack(3, 27)},
    {0x8221F398u, "sub_8221F398", "D3DDevice_SetScissorRect", Pack(2, 62)},
    {0x8221F490u, "sub_8221F490", "D3DDevice_SetStreamSource", Pack(4, 72)},
    {0x8221F640u, "sub_8221F640", "D3DDevice_GetRenderTarget", Pack(1, 17)},
    {0x8221F688u, "sub_8221F688", "D3DDevice_GetDepthStencilSurface", Pack(1, 15)},
    {0x8221F868u, "sub_8221F868", "", Pack(3, 22)},
    {0x8221FC10u, "sub_8221FC10", "", Pack(1, 3)},
    {0x8221FC20u, "sub_8221FC20", "D3DDevice_SetViewport", Pack(3, 32)},
    {0x822203C0u, "sub_822203C0", "D3DResource_GetType", Pack(1, 35)},
    {0x82221700u, "sub_82221700", "D3DResource_Release", Pack(6, 32)},
    {0x82221818u, "sub_82221818", "D3DDevice_InvalidateGpuCache", Pack(2, 64)},
    {0x82221918u, "sub_82221918", "D3DDevice_DrawVertices", Pack(1, 261)},
    {0x82222B70u, "sub_82222B70", "", Pack(2, 8)},
    {0x82222B90u, "sub_82222B90", "", Pack(3, 7)},
    {0x82222BB0u, "sub_82222BB0", "", Pack(2, 1)},
    {0x822230A8u, "sub_822230A8", "XMicrocodeShaderForEachInstruction", Pack(2, 93)},
    {0x82223668u, "sub_82223668", "", Pack(3, 54)},
    {0x82223740u, "sub_82223740", "", Pack(3, 54)},
    {0x82223818u, "sub_82223818", "", Pack(3, 23)},
    {0x82223878u, "sub_82223878", "", Pack(3, 23)},
    {0x822238D8u, "sub_822238D8", "", Pack(3, 21)},
    {0x82223930u, "sub_82223930", "", Pack(3, 21)},
    {0x82223988u, "sub_82223988", "", Pack(4, 20)},
    {0x82223A10u, "sub_82223A10", "D3DDevice_SetPixelShader", Pack(1, 111)},
    {0x82223BD0u, "sub_82223BD0", "D3DDevice_SetVertexShader", Pack(3, 115)},
    {0x82223DA0u, "sub_82223DA0", "D3DDevice_SetVertexDeclaration", Pack(2, 5)},
    {0x82224010u, "sub_82224010", "", Pack(1, 1)},
    {0x82224018u, "sub_82224018", "", Pack(1, 4)},
    {0x82224D40u, "sub_82224D40", "", Pack(2, 10)},
    {0x82224D68u, "sub_82224D68", "", Pack(2, 5)},
    {0x82224D80u, "sub_82224D80", "", Pack(4, 5)},
    {0x82224D98u, "sub_82224D98", "", Pack(3, 5)},
    {0x82224DB0u, "sub_82224DB0", "", Pack(3, 5)},
    {0x82224DC8u, "sub_82224DC8", "", Pack(1, 6)},
    {0x82224DE0u, "sub_82224DE0", "", Pack(7, 12)},
    {0x82224E10u, "sub_82224E10", "", Pack(4, 5)},
    {0x82224E28u, "sub_82224E28", "", Pack(1, 5)},
    {0x822250D8u, "sub_822250D8", "", Pack(5, 2)},
    {0x822253C0u, "sub_822253C0", "", Pack(1, 22)},
    {0x82225418u, "sub_82225418", "", Pack(1, 22)},
    {0x822267F8u, "sub_822267F8", "", Pack(3, 31)},
    {0x82226878u, "sub_82226878", "", Pack(1, 5)},
    {0x822274D0u, "sub_822274D0", "", Pack(3, 19)},
    {0x822280D0u, "sub_822280D0", "", Pack(3, 5)},
    {0x822280E8u, "sub_822280E8", "", Pack(3, 5)},
    {0x82228100u, "sub_82228100", "", Pack(3, 1)},
    {0x82228790u, "sub_82228790", "", Pack(9, 1)},
    {0x82228798u, "sub_82228798", "", Pack(4, 1)},
    {0x822287A0u, "sub_822287A0", "", Pack(3, 1)},
    {0x822287A8u, "sub_822287A8", "", Pack(3, 5)},
    {0x822287C0u, "sub_822287C0", "", Pack(3, 5)},
    {0x822287D8u, "sub_822287D8", "", Pack(3, 5)},
    {0x822287F0u, "sub_822287F0", "", Pack(4, 5)},
    {0x82228808u, "sub_82228808", "", Pack(3, 1)},
    {0x82228810u, "sub_82228810", "", Pack(4, 1)},
    {0x82228818u, "sub_82228818", "", Pack(4, 1)},
    {0x82228978u, "sub_82228978", "", Pack(3, 5)},
    {0x82228990u, "sub_82228990", "", Pack(9, 17)},
    {0x822289D8u, "sub_822289D8", "", Pack(2, 1)},
    {0x822289E0u, "sub_822289E0", "", Pack(1, 44)},
    {0x82229388u, "sub_82229388", "D3DDevice_Suspend", Pack(2, 38)},
    {0x82229420u, "sub_82229420", "D3DDevice_Resume", Pack(2, 33)},
    {0x822298B0u, "sub_822298B0", "", Pack(3, 34)},
    {0x82229A70u, "sub_82229A70", "", Pack(1, 5)},
    {0x82229AF8u, "sub_82229AF8", "?BlockSizeOfGpuFormat@D3D@@YAXKPAK0@Z", Pack(2, 38)},
    {0x82229C18u, "sub_82229C18", "?AlignTextureDimensions@D3D@@YAKPAK00KKKH@Z", Pack(1, 72)},
    {0x8222A0B8u, "sub_8222A0B8", "?GetMipTailLevelOffsetCoords@D3D@@YAKKKKKKKKPAI00@Z", Pack(1, 86)},
    {0x8222A860u, "sub_8222A860", "?SetTextureHeader@D3D@@YAXW4_D3DRESOURCETYPE@@IIIIKW4_D3DFORMAT@@W4MIPPACKINGTYPE@1@KHIPAUD3DBaseTexture@@PAK4@Z", Pack(1, 189)},
    {0x8222AB58u, "sub_8222AB58", "?SetSurfaceHeader@D3D@@YAXIIW4_D3DFORMAT@@W4_D3DMULTISAMPLE_TYPE@@PBU_D3DSURFACE_PARAMETERS@@PAUD3DSurface@@PAK4@Z", Pack(1, 156)},
    {0x8222ADC8u, "sub_8222ADC8", "", Pack(1, 4)},
    {0x8222ADD8u, "sub_8222ADD8", "", Pack(1, 7)},
    {0x8222ADF8u, "sub_8222ADF8", "", Pack(1, 7)},
    {0x8222B070u, "sub_8222B070", "D3DDevice_SetTexture", Pack(2, 99)},
    {0x8222B200u, "sub_8222B200", "", Pack(1, 19)},
    {0x8222C390u, "sub_8222C390", "D3DDevice_ClearF", Pack(0, 0)},
    {0x8222C6A8u, "sub_8222C6A8", "D3DDevice_SetPredication", Pack(3, 92)},
    {0x8222C818u, "sub_8222C818", "D3DDevice_BeginTiling", Pack(1, 219)},
    {0x8222DA70u, "sub_8222DA70", "D3DDevice_ResolveEx", Pack(0, 0)},
    {0x82230DB0u, "sub_82230DB0", "", Pack(1, 58)},
    {0x82233260u, "sub_82233260", "D3DVertexShader_Bind", Pack(1, 93)},
    {0x822337F0u, "sub_822337F0", "", Pack(2, 23)},
    {0x82295A08u, "sub_82295A08", "", Pack(1, 103)},
    {0x822BD598u, "sub_822BD598", "", Pack(13, 58)},
    {0x822FE328u, "sub_822FE328", "?bfi@D3D@@YAXPAEKKJ@Z", Pack(10, 39)},
    {0x8232BDF0u, "sub_8232BDF0", "", Pack(3, 34)},
    {0x82345D58u, "sub_82345D58", "", Pack(3, 92)},
    {0x823CB3C0u, "sub_823CB3C0", "?WriteData@CCapture@D3D@@QAAXW4RecordType@@PBXKKKK@Z", Pack(10, 47)},
    {0x823DBDF8u, "sub_823DBDF8", "", Pack(2, 62)},
    {0x82441640u, "sub_82441640", "", Pack(4, 57)},
    {0x8248EB18u, "sub_8248EB18", "", Pack(1, 49)},
    {0x824C8668u, "sub_824C8668", "", Pack(4, 186)},
    {0x824CAFF0u, "sub_824CAFF0", "", Pack(1, 19)},
    {0x824DA560u, "sub_824DA560", "?ReportUnexpectedMemexport@D3D@@YAXH@Z", Pack(2, 2)},
    {0x824F2A20u, "sub_824F2A20", "", Pack(1, 36)},
    {0x824F7D28u, "sub_824F7D28", "", Pack(1, 49)},
    {0x824F8C60u, "sub_824F8C60", "?DoDisassembly_InstructionCallback@Disassembler@D3D@@AAAJKKPATGPUSHADER_INSTRUCTION@@@Z", Pack(1, 774)},
    {0x824F9AA0u, "sub_824F9AA0", "XDisassembleMicrocodeShaderRaw", Pack(1, 69)},
};

constexpr uint32_t kControlIds[3] = {30, 39, 100};
constexpr uint32_t kSlots = 12;
constexpr uint32_t kMaxSequence = 512;
constexpr uint32_t kBlocks = 12;
constexpr uint64_t kPeriodicCalls = 500000;
constexpr const char* kRegisterNames[4] = {"r4", "r5", "r6", "r7"};

struct D3D9TraceCounters {
  std::atomic<uint32_t> count{0};
  std::atomic<bool> captured{false};
  uint32_t r3 = 0, r4 = 0, r5 = 0, r6 = 0, lr = 0;
};

struct D3D9TraceArgHistogram {
  uint32_t values[kSlots] = {};
  uint32_t counts[kSlots] = {};
  uint32_t distinct = 0;
  uint32_t overflow = 0;
};

struct D3D9TraceSequenceBlock {
  uint64_t frame = 0;
  uint32_t draw = 0;
  uint32_t length = 0;
  bool truncated = false;
  uint16_t ids[kMaxSequence] = {};
};

// The trace's state is static and zero at program start; callers on several threads may lose a
// histogram count or interleave their ids, which the diagnostics accept, but every index into the
// arrays is bounded by a value read once.
struct State {
  std::atomic<int> trace_switch{-1};
  D3D9TraceCounters counters[kTraceCount];
  D3D9TraceArgHistogram histograms[kTraceCount][4];
  uint16_t sequence[kMaxSequence] = {};
  std::atomic<uint32_t> sequence_length{0};
  std::atomic<bool> sequence_truncated{false};
  D3D9TraceSequenceBlock blocks[kBlocks];
  std::atomic<uint32_t> draws{0};
  std::atomic<uint64_t> total{0};
  std::atomic<uint32_t> blocks_taken{0};
  std::atomic<uint64_t> frames{0};
  std::atomic<uint32_t> dumps{0};
  std::atomic<bool> blocks_printed{false};
  std::atomic<uint32_t> last_draws{0};
  std::atomic<uint32_t> baseline{0};
};
State& S() {
  static State* s = new State();
  return *s;
}

bool TraceSwitch() {
  State& s = S();
  int state = s.trace_switch.load(std::memory_order_acquire);
  if (state < 0) {
    const char* value = std::getenv("KV_TRACE_D3D9");
    state = value != nullptr && std::atoi(value) != 0 ? 1 : 0;
    int expected = -1;
    if (!s.trace_switch.compare_exchange_strong(expected, state)) state = expected;
  }
  return state == 1;
}

const char* Shown(const char* symbol) { return symbol[0] != '\0' ? symbol : "(unidentified)"; }
uint32_t Instructions(const D3D9TraceEntry& e) { return uint32_t(e.packed & 0xFFFF); }
uint32_t Callers(const D3D9TraceEntry& e) { return uint32_t((e.packed >> 16) & 0xFFFF); }

void Warn(spdlog::format_string_t<> text) { rex::LogWarn("core", text); }

void Count(D3D9TraceArgHistogram& h, uint32_t value) {
  const uint32_t distinct = std::min(h.distinct, kSlots);
  for (uint32_t i = 0; i < distinct; ++i) {
    if (h.values[i] == value) {
      ++h.counts[i];
      return;
    }
  }
  if (distinct == kSlots) {
    ++h.overflow;
    return;
  }
  h.values[distinct] = value;
  h.counts[distinct] = 1;
  h.distinct = distinct + 1;
}

bool BlockDue(uint32_t draw) {
  return draw < 5 || draw == 64 || draw == 256 || draw == 1024 || draw == 4096 || draw % 20000 == 0;
}

void RecordSequence(State& s, uint32_t id, uint32_t draw) {
  if (id == kDrawId) {
    if (BlockDue(draw)) {
      const uint32_t i = s.blocks_taken.fetch_add(1);
      if (i < kBlocks) {
        D3D9TraceSequenceBlock& b = s.blocks[i];
        const uint32_t length = std::min(s.sequence_length.load(), kMaxSequence);
        b.frame = s.frames.load();
        b.draw = draw;
        b.length = length;
        b.truncated = s.sequence_truncated.load();
        std::copy(s.sequence, s.sequence + length, b.ids);
      }
    }
    s.sequence_length.store(0);
    s.sequence_truncated.store(false);
    return;
  }
  const uint32_t length = s.sequence_length.load();
  if (length < kMaxSequence) {
    s.sequence[length] = uint16_t(id);
    s.sequence_length.store(length + 1);
  } else {
    s.sequence_truncated.store(true);
  }
}

void PrintBlocks(State& s, uint32_t taken) {
  const uint32_t stored = std::min(taken, kBlocks);
  rex::LogWarn("core", "-- per-draw call sequences ({} blocks captured) --", stored);
  for (uint32_t b = 0; b < stored; ++b) {
    const D3D9TraceSequenceBlock& block = s.blocks[b];
    const uint32_t length = std::min(block.length, kMaxSequence);
    rex::LogWarn("core", "  [draw #{} @ frame {}] {} calls before this draw{}", block.draw, block.frame, length,
                 block.truncated ? " (TRUNCATED)" : "");
    for (uint32_t i = 0; i < length;) {
      uint32_t run = 1;
      while (i + run < length && block.ids[i + run] == block.ids[i]) ++run;
      const D3D9TraceEntry& e = kTable[std::min<uint32_t>(block.ids[i], kTraceCount - 1)];
      if (run >= 2) {
        rex::LogWarn("core", "      {}x {:<14} {}", run, e.label, Shown(e.symbol));
      } else {
        rex::LogWarn("core", "         {:<14} {}", e.label, Shown(e.symbol));
      }
      i += run;
    }
  }
}

}  // namespace

const D3D9TraceEntry& TraceEntry(uint32_t id) { return kTable[std::min(id, kTraceCount - 1)]; }

void TraceD3D9Call(uint64_t id64, const PPCContext& ctx) {
  if (id64 >= kTraceCount) return;
  const uint32_t id = uint32_t(id64);
  State& s = S();
  s.counters[id].count.fetch_add(1);
  uint32_t draw = 0;
  if (id == kDrawId) draw = s.draws.fetch_add(1) + 1;
  if (TraceSwitch()) {
    D3D9TraceCounters& c = s.counters[id];
    if (!c.captured.load(std::memory_order_acquire)) {
      c.r3 = uint32_t(ctx.r3);
      c.r4 = uint32_t(ctx.r4);
      c.r5 = uint32_t(ctx.r5);
      c.r6 = uint32_t(ctx.r6);
      c.lr = uint32_t(ctx.lr);
      c.captured.store(true, std::memory_order_release);
    }
    const uint64_t regs[4] = {ctx.r4, ctx.r5, ctx.r6, ctx.r7};
    for (int r = 0; r < 4; ++r) Count(s.histograms[id][r], uint32_t(regs[r]));
    if (s.blocks_taken.load() <= kBlocks - 1) RecordSequence(s, id, draw);
  }
  const uint64_t before = s.total.fetch_add(1);
  if (before != 0 && before % kPeriodicCalls == 0) Dump("periodic");
}

void OnFrame() {
  State& s = S();
  const uint64_t frame = s.frames.fetch_add(1) + 1;
  const uint32_t draws = s.draws.load();
  const uint32_t delta = draws - s.last_draws.load();
  s.last_draws.store(draws);
  const uint32_t baseline = s.baseline.load();
  if (delta != 0 && baseline == 0 && frame >= 121) {
    s.baseline.store(delta);
    rex::LogWarn("core", "D3D9 TRACE: draws/frame baseline = {} at frame {}", delta, frame);
  } else if (delta != 0 && baseline != 0 && (delta > 3 * baseline || delta < baseline / 3)) {
    rex::LogWarn("core", "D3D9 TRACE: *** SCENE CHANGE *** draws/frame {} -> {} at frame {} (baseline was {})",
                 baseline, delta, frame, baseline);
    s.baseline.store(delta);
    Dump("scene change");
  }
  if (frame == 60 || frame % 600 == 0) Dump("frame tick");
}

void Dump(const char* reason) {
  State& s = S();
  const uint32_t n = s.dumps.fetch_add(1) + 1;
  const uint64_t frames = s.frames.load();
  std::array<uint32_t, kTraceCount> counts;
  for (uint32_t id = 0; id < kTraceCount; ++id) counts[id] = s.counters[id].count.load();
  uint64_t control = 0;
  for (uint32_t id : kControlIds) control += counts[id];
  const uint32_t fired = uint32_t(std::count_if(counts.begin(), counts.end(), [](uint32_t c) { return c != 0; }));
  const uint64_t total = s.total.load();

  if (!TraceSwitch()) {
    if (control != 0) {
      rex::LogWarn("core",
                   "D3D9 trace ({}) dump #{}: frames={} {} of {} entry points fired, {} calls (set KV_TRACE_D3D9=1 "
                   "for the full census)",
                   reason, n, frames, fired, kTraceCount, total);
    } else {
      rex::LogError("core",
                    "D3D9 TRACE POSITIVE CONTROL FAILED ({}, dump #{}, frames={}): no control entry point fired -- "
                    "the hook layer is NOT intercepting",
                    reason, n, frames);
    }
    return;
  }

  rex::LogWarn("core", "===== D3D9 CALL TRACE ({}) dump #{} frames={} =====", reason, n, frames);
  if (frames == 0) {
    rex::LogError("core", "D3D9 TRACE: frame count is 0 -- the game has not presented a frame.");
    rex::LogError("core", "Nothing below can be read as 'this entry point is unused'; the render");
    rex::LogError("core", "path simply has not run yet. Re-run for longer or check boot progress.");
  }
  if (control != 0) {
    rex::LogWarn("core", "positive control OK: {} calls across {} control points", control, 3);
  } else {
    rex::LogError("core", "D3D9 TRACE POSITIVE CONTROL FAILED: no control entry point fired.");
    for (uint32_t id : kControlIds) {
      rex::LogError("core", "   control {} {} -- 0 calls", kTable[id].label, Shown(kTable[id].symbol));
    }
    rex::LogError("core", "The hook layer is NOT intercepting. The table below is INVALID --");
    rex::LogError("core", "it is NOT evidence that these entry points are unused.");
  }

  std::vector<uint32_t> order(kTraceCount);
  for (uint32_t id = 0; id < kTraceCount; ++id) order[id] = id;
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return counts[a] > counts[b]; });

  rex::LogWarn("core", "{} of {} hooked entry points fired; {} total intercepted calls", fired, kTraceCount, total);
  rex::LogWarn("core", "{:>11}  {:>8}  {:<14} {:<46} {:>5}  {}", "CALLS", "PER-FRAME", "GUEST", "D3D9 SYMBOL", "INSN",
               "FIRST ARGS");
  for (uint32_t id : order) {
    if (counts[id] == 0) continue;
    const D3D9TraceEntry& e = kTable[id];
    const D3D9TraceCounters& c = s.counters[id];
    const double per_frame = frames == 0 ? 0.0 : double(counts[id]) / double(frames);
    rex::LogWarn("core", "{:>11}  {:>8.1f}  {:<14} {:<46} {:>5}  r3={:08X} r4={:08X} r5={:08X} r6={:08X} lr={:08X}",
                 counts[id], per_frame, e.label, Shown(e.symbol), Instructions(e), c.r3, c.r4, c.r5, c.r6, c.lr);
  }
  rex::LogWarn("core", "-- reachable but never fired ({}) --", kTraceCount - fired);
  for (uint32_t id = 0; id < kTraceCount; ++id) {
    if (counts[id] != 0) continue;
    rex::LogWarn("core", "   {:<14} {:<46} ({} static game callers)", kTable[id].label, Shown(kTable[id].symbol),
                 Callers(kTable[id]));
  }
  Warn("-- argument distributions (r4..r7), entries with >1000 calls --");
  for (uint32_t id : order) {
    if (counts[id] < 1000) continue;
    rex::LogWarn("core", "   {:<14} {}", kTable[id].label, Shown(kTable[id].symbol));
    for (int r = 0; r < 4; ++r) {
      const D3D9TraceArgHistogram& h = s.histograms[id][r];
      const uint32_t distinct = std::min(h.distinct, kSlots);
      if (distinct == 0) continue;
      std::string values;
      for (uint32_t i = 0; i < distinct; ++i) {
        if (i != 0) values += ' ';
        values += fmt::format("{:X}({})", h.values[i], h.counts[i]);
      }
      rex::LogWarn("core", "        {} {:>2} distinct{:<6} {}", kRegisterNames[r], distinct,
                   h.overflow != 0 ? "+more" : "", values);
    }
  }

  const uint32_t taken = s.blocks_taken.load();
  const bool s_reason = reason[0] == 's';
  if (s_reason) {
    PrintBlocks(s, taken);
  } else if (taken < kBlocks) {
    rex::LogWarn("core", "-- per-draw call sequences: {}/{} blocks captured so far --", taken, kBlocks);
  } else if (s.blocks_printed.exchange(true)) {
    rex::LogWarn("core", "-- per-draw call sequences: {} blocks (already printed above) --", taken);
  } else {
    PrintBlocks(s, taken);
  }
  Warn("===== end D3D9 CALL TRACE =====");
}

}  // namespace kv_d3d9_trace

namespace kv_d3d9_trace::testing {
void ResetTrace() {
  State& s = S();
  s.trace_switch.store(-1);
  for (auto& c : s.counters) {
    c.count.store(0);
    c.captured.store(false);
    c.r3 = c.r4 = c.r5 = c.r6 = c.lr = 0;
  }
  for (auto& per_id : s.histograms) {
    for (auto& h : per_id) h = D3D9TraceArgHistogram{};
  }
  s.sequence_length.store(0);
  s.sequence_truncated.store(false);
  for (auto& b : s.blocks) b = D3D9TraceSequenceBlock{};
  for (auto* c : {&s.draws, &s.blocks_taken, &s.dumps, &s.last_draws, &s.baseline}) c->store(0);
  s.total.store(0);
  s.frames.store(0);
  s.blocks_printed.store(false);
}
uint32_t CallCount(uint32_t id) { return id < kTraceCount ? S().counters[id].count.load() : 0; }
uint32_t DrawCount() { return S().draws.load(); }
uint64_t TotalCalls() { return S().total.load(); }
}  // namespace kv_d3d9_trace::testing
