/*
 * Counts the calls of the hooked entry points and turns the counts into log reports. A hooked call
 * enters through TraceD3D9Call, which always counts and, with the switch on, also records
 * registers, argument values and the ids that lead up to a draw. OnFrame compares the draws of one
 * frame with a baseline, and both of these call Dump when a report is due. They share the one
 * State object behind S(), whose counters are atomic while the recorded details are mostly plain
 * fields.
 */
#include "kv_d3d9_trace/kv_d3d9_trace.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <string>
#include <vector>

#include "kv_guest_mem/guest_names.h"
#include "rex/env.h"
#include "rex/logging.h"

namespace kv_d3d9_trace {
namespace {

// The labels of the table, built from the addresses.
constexpr auto kLabels = [] {
  // One char more than the name length leaves room for the terminator, and the braces zero the
  // whole array.
  std::array<std::array<char, kv_guest_mem::kSubNameLength + 1>, kTraceCount> labels{};
  for (uint32_t id = 0; id < kTraceCount; ++id) {
    kv_guest_mem::WriteSubName(kTracedEntryPoints[id].address, labels[id].data());
  }
  return labels;
}();

// The rows point into kLabels, which therefore has to be defined first and to live as long as the
// table.
constexpr auto kTable = [] {
  std::array<D3D9TraceEntry, kTraceCount> table{};
  for (uint32_t id = 0; id < kTraceCount; ++id) {
    const TracedEntryPoint& e = kTracedEntryPoints[id];
    table[id] = {e.address, kLabels[id].data(), e.symbol, e.packed};
  }
  return table;
}();

// The positive control: the stream source, the draw and the texture binding, one of which every
// rendered frame calls.
constexpr uint32_t kControlIds[3] = {TraceIdOf(guest::kD3DDevice_SetStreamSource), kDrawId,
                                     TraceIdOf(kD3DDevice_SetTexture)};
// Distinct values kept for one argument register of one entry point.
constexpr uint32_t kSlots = 12;
constexpr uint32_t kMaxSequence = 512;
constexpr uint32_t kBlocks = 12;
constexpr uint64_t kPeriodicCalls = 500000;
// The order must match the regs array in TraceD3D9Call, since both are indexed by the histogram's
// register number.
constexpr const char* kRegisterNames[4] = {"r4", "r5", "r6", "r7"};

struct D3D9TraceCounters {
  std::atomic<uint32_t> count{0};
  // Guards the plain fields below: they are written first, then this is set with release order, so
  // whoever reads true with acquire order sees them filled.
  std::atomic<bool> captured{false};
  uint32_t r3 = 0, r4 = 0, r5 = 0, r6 = 0, lr = 0;
};

// Keeps the first 12 distinct values in order of arrival, not the 12 most frequent. Only the slots
// below distinct hold data.
struct D3D9TraceArgHistogram {
  uint32_t values[kSlots] = {};
  uint32_t counts[kSlots] = {};
  uint32_t distinct = 0;
  // Counts calls whose value found no slot, not the number of different values missed.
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
  rex::env::OnceSwitch trace_switch;
  D3D9TraceCounters counters[kTraceCount];
  D3D9TraceArgHistogram histograms[kTraceCount][4];
  // Ids called since the last draw; only the first sequence_length entries mean anything.
  uint16_t sequence[kMaxSequence] = {};
  std::atomic<uint32_t> sequence_length{0};
  std::atomic<bool> sequence_truncated{false};
  D3D9TraceSequenceBlock blocks[kBlocks];
  std::atomic<uint32_t> draws{0};
  std::atomic<uint64_t> total{0};
  // Counts claims, so it can pass kBlocks when draws race; readers clamp it before indexing.
  std::atomic<uint32_t> blocks_taken{0};
  std::atomic<uint64_t> frames{0};
  std::atomic<uint32_t> dumps{0};
  std::atomic<bool> blocks_printed{false};
  std::atomic<uint32_t> last_draws{0};
  // Zero means that no baseline has been taken yet.
  std::atomic<uint32_t> baseline{0};
};
// The object is never deleted, so a hooked call that arrives during program exit still finds it.
State& S() {
  static State* s = new State();
  return *s;
}

bool TraceSwitch() {
  return S().trace_switch.On([] { return rex::env::Flag("KV_TRACE_D3D9", false); });
}

const char* Shown(const char* symbol) { return symbol[0] != '\0' ? symbol : "(unidentified)"; }
uint32_t Instructions(const D3D9TraceEntry& e) { return uint32_t(e.packed & 0xFFFF); }
uint32_t Callers(const D3D9TraceEntry& e) { return uint32_t((e.packed >> 16) & 0xFFFF); }

void Warn(spdlog::format_string_t<> text) { rex::LogWarn("core", text); }

// Once 12 values are stored, a repeat of one of them still raises its own count, while a
// thirteenth value only raises overflow.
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

// Draw numbers start at 1, so the due draws are 1 to 4, 64, 256, 1024 and 4096, then 20000, 40000,
// 60000 and 80000. That makes exactly the 12 blocks there is room for; a change here should be
// weighed against kBlocks.
bool BlockDue(uint32_t draw) {
  return draw < 5 || draw == 64 || draw == 256 || draw == 1024 || draw == 4096 || draw % 20000 == 0;
}

// A draw closes the running sequence and is not stored in it; any other id is appended. The draw
// number is used only for the draw id.
void RecordSequence(State& s, uint32_t id, uint32_t draw) {
  if (id == kDrawId) {
    if (BlockDue(draw)) {
      // The atomic increment hands each due draw its own index, so two threads never fill the same
      // block.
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
    // Restarts after every draw, kept or not, so that a block holds only the calls since the draw
    // before it.
    s.sequence_length.store(0);
    s.sequence_truncated.store(false);
    return;
  }
  const uint32_t length = s.sequence_length.load();
  if (length < kMaxSequence) {
    s.sequence[length] = uint16_t(id);
    s.sequence_length.store(length + 1);
  } else {
    // The first 512 ids stay and later ones are dropped; the flag makes the report say so.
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
    // Folds neighbouring equal ids into one line: 5 5 5 9 prints as a 3x line for id 5 and a plain
    // line for id 9. The loop has no step of its own because i advances by the length of the run.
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

// An id past the end yields the last row instead of reading outside the table.
const D3D9TraceEntry& TraceEntry(uint32_t id) { return kTable[std::min(id, kTraceCount - 1)]; }

void TraceD3D9Call(uint64_t id64, const PPCContext& ctx) {
  // Compared at full 64-bit width before narrowing; otherwise 0x100000000 would turn into id 0 and
  // be counted there.
  if (id64 >= kTraceCount) return;
  const uint32_t id = uint32_t(id64);
  State& s = S();
  s.counters[id].count.fetch_add(1);
  uint32_t draw = 0;
  // Counted with the switch off as well, because OnFrame derives the draw rate from it.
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
    // The first argument register, r3, appears only in the first-call capture, and r7 only here.
    // Values are cut to their low 32 bits.
    const uint64_t regs[4] = {ctx.r4, ctx.r5, ctx.r6, ctx.r7};
    for (int r = 0; r < 4; ++r) Count(s.histograms[id][r], uint32_t(regs[r]));
    // Recording ends once all 12 blocks are claimed, which spares later calls the work.
    if (s.blocks_taken.load() <= kBlocks - 1) RecordSequence(s, id, draw);
  }
  const uint64_t before = s.total.fetch_add(1);
  // fetch_add returns the total before this call, so the first periodic report comes with call
  // 500001. The test for zero keeps the very first call from reporting, as 0 % 500000 is also 0.
  if (before != 0 && before % kPeriodicCalls == 0) Dump("periodic");
}

void OnFrame() {
  State& s = S();
  const uint64_t frame = s.frames.fetch_add(1) + 1;
  const uint32_t draws = s.draws.load();
  const uint32_t delta = draws - s.last_draws.load();
  s.last_draws.store(draws);
  const uint32_t baseline = s.baseline.load();
  // The first frame from number 121 on that drew anything sets the baseline. Later frames are
  // compared with it: at a baseline of 90, more than 270 or fewer than 30 draws is a scene change.
  // Frames without draws are passed over in both cases.
  if (delta != 0 && baseline == 0 && frame >= 121) {
    s.baseline.store(delta);
    rex::LogWarn("core", "D3D9 TRACE: draws/frame baseline = {} at frame {}", delta, frame);
  } else if (delta != 0 && baseline != 0 && (delta > 3 * baseline || delta < baseline / 3)) {
    rex::LogWarn("core", "D3D9 TRACE: *** SCENE CHANGE *** draws/frame {} -> {} at frame {} (baseline was {})",
                 baseline, delta, frame, baseline);
    // The new rate becomes the reference, so a lasting change is reported once and not on every
    // frame.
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
  // One snapshot serves the control check, the sorting and the tables, so they agree while other
  // threads go on counting. The total is read separately and may differ slightly from the sum.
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
  // The stable sort leaves entry points with equal counts in id order.
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return counts[a] > counts[b]; });

  rex::LogWarn("core", "{} of {} hooked entry points fired; {} total intercepted calls", fired, kTraceCount, total);
  rex::LogWarn("core", "{:>11}  {:>8}  {:<14} {:<46} {:>5}  {}", "CALLS", "PER-FRAME", "GUEST", "D3D9 SYMBOL", "INSN",
               "FIRST ARGS");
  for (uint32_t id : order) {
    if (counts[id] == 0) continue;
    const D3D9TraceEntry& e = kTable[id];
    const D3D9TraceCounters& c = s.counters[id];
    // Zero frames would otherwise divide by zero.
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
        // The value is in hex and its count in decimal: 0x1C seen 40 times prints as 1C(40).
        values += fmt::format("{:X}({})", h.values[i], h.counts[i]);
      }
      rex::LogWarn("core", "        {} {:>2} distinct{:<6} {}", kRegisterNames[r], distinct,
                   h.overflow != 0 ? "+more" : "", values);
    }
  }

  const uint32_t taken = s.blocks_taken.load();
  // Only the first letter is tested. Of the reasons passed in this file, just "scene change"
  // starts with s; it prints the blocks every time and leaves blocks_printed alone.
  const bool s_reason = reason[0] == 's';
  if (s_reason) {
    PrintBlocks(s, taken);
  } else if (taken < kBlocks) {
    rex::LogWarn("core", "-- per-draw call sequences: {}/{} blocks captured so far --", taken, kBlocks);
  } else if (s.blocks_printed.exchange(true)) {
    rex::LogWarn("core", "-- per-draw call sequences: {} blocks (already printed above) --", taken);
  } else {
    // Reached by the first other report after all 12 blocks are claimed; the exchange above has
    // already set the flag, so later ones print one line instead.
    PrintBlocks(s, taken);
  }
  Warn("===== end D3D9 CALL TRACE =====");
}

}  // namespace kv_d3d9_trace

namespace kv_d3d9_trace::testing {
void ResetTrace() {
  State& s = S();
  s.trace_switch.Reset();
  for (auto& c : s.counters) {
    c.count.store(0);
    c.captured.store(false);
    c.r3 = c.r4 = c.r5 = c.r6 = c.lr = 0;
  }
  for (auto& per_id : s.histograms) {
    for (auto& h : per_id) h = D3D9TraceArgHistogram{};
  }
  // The stored ids can stay, since a length of zero makes them unreachable.
  s.sequence_length.store(0);
  s.sequence_truncated.store(false);
  for (auto& b : s.blocks) b = D3D9TraceSequenceBlock{};
  for (auto* c : {&s.draws, &s.blocks_taken, &s.dumps, &s.last_draws, &s.baseline}) c->store(0);
  s.total.store(0);
  s.frames.store(0);
  s.blocks_printed.store(false);
}
// An unknown id gives 0 here, unlike TraceEntry, which falls back to the last row.
uint32_t CallCount(uint32_t id) { return id < kTraceCount ? S().counters[id].count.load() : 0; }
uint32_t DrawCount() { return S().draws.load(); }
uint64_t TotalCalls() { return S().total.load(); }
}  // namespace kv_d3d9_trace::testing
