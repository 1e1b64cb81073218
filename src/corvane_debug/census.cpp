/*
 * Counts how often each hooked function is reached and reports it. RecordHookHit updates the
 * hook's own record and one slot in a ring of recent hits, both in static tables of atomics, so
 * threads can record without a lock. Snapshot copies the tables into plain values with labels and
 * ages, and LogCensus writes such a copy to the log. Times count from MarkStartTime, which runs
 * once during static initialisation and can be called again.
 */
#include "corvane_debug/census.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "kv_guest_mem/guest_names.h"
#include "rex/env.h"
#include "rex/logging.h"

namespace corvane_debug {
namespace {

// The report's labels, built once from the table: its text and, where the entry asks for it, the
// function's sub_ name.
constexpr size_t kLabelSize = 64;
// Evaluated by the compiler, so reaching the throw stops the build instead of cutting a label
// short. The arrays start zeroed and the length must stay below kLabelSize, which leaves at least
// one zero byte as terminator.
constexpr auto kLabels = [] {
  std::array<std::array<char, kLabelSize>, kCensusCount> labels{};
  for (uint32_t i = 0; i < kCensusCount; ++i) {
    const CensusEntry& e = kCensusTable[i];
    char* out = labels[i].data();
    const size_t length = e.name.size() + (e.sub_name ? 1 + kv_guest_mem::kSubNameLength : 0);
    if (length >= kLabelSize) throw "a census label does not fit";
    std::copy(e.name.begin(), e.name.end(), out);
    if (e.sub_name) {
      out[e.name.size()] = ' ';
      kv_guest_mem::WriteSubName(e.address, out + e.name.size() + 1);
    }
  }
  return labels;
}();

// Fields other than the counters are written and read without ordering: a report may mix two hits
// of one record, which it accepts. Relaxed atomics give exactly that without a data race.
struct HookCensusEntry {
  std::atomic<uint32_t> hits{0};
  std::atomic<uint32_t> last_lr{0}, last_r3{0}, last_r4{0}, last_r5{0}, last_thread{0};
  std::atomic<int64_t> last_time_us{0};
};

struct HookCensusRecentHit {
  // Numbers start at 1, so 0 marks a slot that was never written.
  std::atomic<uint64_t> sequence{0};
  std::atomic<uint32_t> id{0}, hit{0}, lr{0}, r3{0}, r4{0}, r5{0}, thread{0};
  std::atomic<int64_t> time_us{0};
};

HookCensusEntry g_entries[kCensusCount];
HookCensusRecentHit g_recent[kRecentHitCount];
std::atomic<uint64_t> g_sequence{0};
std::atomic<int32_t> g_stage{0};
std::atomic<int64_t> g_start_ns{0};
// The full-table switch: 0 not read yet, 1 off, 2 on.
rex::env::OnceSwitch g_full_table;  // whoever reads first decides for the whole run

constexpr auto kRelaxed = std::memory_order_relaxed;

int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
int64_t MicrosecondsSinceStart() { return (SteadyNanoseconds() - g_start_ns.load(kRelaxed)) / 1000; }

uint32_t ThreadValue() {
  // A hash cut to 32 bits: the same thread gives the same value throughout, but it is not the
  // system's thread id, and two threads could share one.
  return uint32_t(std::hash<std::thread::id>{}(std::this_thread::get_id()));
}

double SecondsSince(int64_t now_us, int64_t then_us) {
  // A stored time of 0 means no hit yet and gives -1. With now at 5,000,000 and then at 2,000,000
  // the result is 3.0.
  return then_us != 0 ? double(now_us - then_us) / 1'000'000.0 : -1.0;
}

bool FullTable() {
  return g_full_table.On([] { return rex::env::Flag("KV_TRACE_D3D9", false); });
}

// Exists for its initialiser: the comma expression calls MarkStartTime while statics are set up,
// so times have an origin before anything calls it by hand.
[[maybe_unused]] const bool g_started = (MarkStartTime(), true);

}  // namespace

// Moves the origin for later times only; times already stored stay relative to the old one.
void MarkStartTime() { g_start_ns.store(SteadyNanoseconds()); }

std::optional<CensusKey> CensusKey::Find(uint32_t address, CensusPoint point) {
  const uint32_t index = CensusIndexOf(address, point);
  // CensusIndexOf answers kCensusCount for an unknown pair. It must not get into a key, because
  // NameOf and RecordHookHit index their arrays without a check.
  if (index == kCensusCount) return std::nullopt;
  return CensusKey(Index{}, index);
}

// Points into static storage, so the text stays valid for the whole run and must not be freed.
const char* NameOf(CensusKey key) { return kLabels[key.index()].data(); }

// Returns the number of this hit for its hook, 1 for the first.
uint32_t RecordHookHit(CensusKey key, const PPCContext& ctx) {
  const uint32_t id = key.index();
  const uint32_t thread = ThreadValue();
  const int64_t now = MicrosecondsSinceStart();
  HookCensusEntry& e = g_entries[id];
  // The casts keep the low 32 bits of each register.
  e.last_lr.store(uint32_t(ctx.lr), kRelaxed);
  e.last_r3.store(uint32_t(ctx.r3), kRelaxed);
  e.last_r4.store(uint32_t(ctx.r4), kRelaxed);
  e.last_r5.store(uint32_t(ctx.r5), kRelaxed);
  e.last_thread.store(thread, kRelaxed);
  e.last_time_us.store(now, kRelaxed);
  // fetch_add gives the value before the addition, so two threads hitting one hook at once still
  // get different numbers.
  const uint32_t hit = e.hits.fetch_add(1) + 1;

  const uint64_t sequence = g_sequence.fetch_add(1) + 1;
  // The ring overwrites its oldest slot. Number kRecentHitCount lands in slot 0, so slot order is
  // not time order and readers need the sequence to sort.
  HookCensusRecentHit& slot = g_recent[sequence % kRecentHitCount];
  slot.id.store(id, kRelaxed);
  slot.hit.store(hit, kRelaxed);
  slot.lr.store(uint32_t(ctx.lr), kRelaxed);
  slot.r3.store(uint32_t(ctx.r3), kRelaxed);
  slot.r4.store(uint32_t(ctx.r4), kRelaxed);
  slot.r5.store(uint32_t(ctx.r5), kRelaxed);
  slot.thread.store(thread, kRelaxed);
  slot.time_us.store(now, kRelaxed);
  // Stored last and with release order: a reader that sees this number through the acquire load in
  // Snapshot also sees the values stored before it, or newer ones, in the fields it loads
  // afterwards.
  slot.sequence.store(sequence, std::memory_order_release);
  return hit;
}

void SetStage(int32_t stage) { g_stage.store(stage, kRelaxed); }
int32_t Stage() { return g_stage.load(kRelaxed); }

const char* StageName(int32_t stage) {
  switch (stage) {
    case 0: return "Starting";
    case 1: return "PreSetup";
    case 2: return "PostSetup";
    case 3: return "PreLaunchModule";
    case 4: return "PostLaunchModule";
    case 5: return "GuestThreadExit";
    default: return "Unknown";
  }
}

// Hooks may keep recording during the copy, so counts of different entries need not belong to one
// instant. The time is read once, so the ages share one reference.
CensusSnapshot Snapshot() {
  CensusSnapshot s{};
  s.stage = g_stage.load(kRelaxed);
  const int64_t now = MicrosecondsSinceStart();
  s.uptime_seconds = double(now) / 1'000'000.0;
  for (uint32_t i = 0; i < kCensusCount; ++i) {
    const HookCensusEntry& e = g_entries[i];
    s.entries[i] = {kLabels[i].data(),
                    e.hits.load(),
                    e.last_lr.load(kRelaxed),
                    e.last_r3.load(kRelaxed),
                    e.last_r4.load(kRelaxed),
                    e.last_r5.load(kRelaxed),
                    e.last_thread.load(kRelaxed),
                    SecondsSince(now, e.last_time_us.load(kRelaxed))};
  }
  for (uint32_t i = 0; i < kRecentHitCount; ++i) {
    const HookCensusRecentHit& r = g_recent[i];
    const uint32_t id = r.id.load(kRelaxed);
    // A slot never written has id 0 and so carries the label of the first table entry; only its
    // sequence of 0 shows that it is empty.
    s.recent[i] = {r.sequence.load(std::memory_order_acquire),
                   id < kCensusCount ? kLabels[id].data() : "unknown",
                   r.hit.load(kRelaxed),
                   r.lr.load(kRelaxed),
                   r.r3.load(kRelaxed),
                   r.r4.load(kRelaxed),
                   r.r5.load(kRelaxed),
                   r.thread.load(kRelaxed),
                   SecondsSince(now, r.time_us.load(kRelaxed))};
  }
  return s;
}

void LogCensus(const char* tag) {
  static const rex::LogCategoryId category = rex::RegisterLogCategory("core");
  spdlog::logger* log = rex::GetLoggerRaw(category);
  // Checked before the snapshot, so a silenced log costs no copying.
  if (!log || !log->should_log(spdlog::level::warn)) return;
  const CensusSnapshot s = Snapshot();
  uint32_t fired = 0;
  // Counts hooks that fired at least once, not their hits.
  for (const auto& e : s.entries) fired += e.hits != 0 ? 1 : 0;
  const char* stage = StageName(s.stage);
  if (!FullTable()) {
    log->warn("Corvane hook census ({}): stage={} uptime={:.1f}s, {} of {} hooks fired (set KV_TRACE_D3D9=1 for the full table)",
              tag, stage, s.uptime_seconds, fired, kCensusCount);
    return;
  }
  log->warn("===== CORVANE HOOK CENSUS ({}) stage={} uptime={:.1f}s =====", tag, stage, s.uptime_seconds);
  for (const auto& e : s.entries) {
    if (e.hits == 0) continue;
    log->warn("  {:>9}  {:<44} last={:.1f}s r3={:08X} r4={:08X}", e.hits, e.label, e.seconds_since, e.r3, e.r4);
  }
  log->warn("  -- never fired --");
  for (const auto& e : s.entries) {
    // Entries with an empty label are left out here, so this list can be shorter than kCensusCount
    // less the fired ones.
    if (e.hits == 0 && *e.label) log->warn("     {}", e.label);
  }
  log->warn("===== end census ({} of {} fired) =====", fired, kCensusCount);
}

}  // namespace corvane_debug

namespace corvane_debug::testing {

// Clears field by field, so it needs a moment when no hook is recording. The start time is kept,
// and uptime runs on.
void ResetCensus() {
  for (auto& e : g_entries) {
    e.hits = 0;
    e.last_lr = e.last_r3 = e.last_r4 = e.last_r5 = e.last_thread = 0;
    e.last_time_us = 0;
  }
  for (auto& r : g_recent) {
    r.sequence = 0;
    r.id = r.hit = r.lr = r.r3 = r.r4 = r.r5 = r.thread = 0;
    r.time_us = 0;
  }
  g_sequence = 0;
  g_stage = 0;
  // Lets the next full report read the environment again, so a test can change the variable
  // between cases.
  g_full_table.Reset();
}

}  // namespace corvane_debug::testing
