#pragma once
// The hook census: per hooked guest function, how often the game reached it and with which
// registers it was last reached, plus a ring of the most recent hits. Lock-free; safe from any
// thread.

#include <array>
#include <cstdint>

#include "rex/ppc_context.h"

namespace corvane_debug {

constexpr uint32_t kCensusCount = 82;
constexpr uint32_t kRecentHitCount = 24;

// Counts one hit of the hook with this census id (0..81, a constant of the calling hook) and
// returns that id's hit number (1 for the first hit).
uint32_t RecordHookHit(uint32_t id, const PPCContext& ctx);

void SetStage(int32_t stage);
int32_t Stage();
const char* StageName(int32_t stage);

struct CensusSnapshot {
  struct Entry {
    const char* label;
    uint32_t hits, lr, r3, r4, r5, thread;
    double seconds_since;  // -1: never fired
  };
  struct Recent {
    uint64_t sequence;  // 0: never written
    const char* label;
    uint32_t hit, lr, r3, r4, r5, thread;
    double seconds_since;  // -1: never written
  };
  int32_t stage;
  double uptime_seconds;
  std::array<Entry, kCensusCount> entries;
  std::array<Recent, kRecentHitCount> recent;
};
CensusSnapshot Snapshot();

// Writes the census report at warn level; the tag says why ("shutdown", "periodic").
void LogCensus(const char* tag);
// Records the census start; static initialisation runs it once.
void MarkStartTime();

}  // namespace corvane_debug

namespace corvane_debug::testing {
// Back to the program-start state: counters, ring, stage and the once-read report switch.
void ResetCensus();
}  // namespace corvane_debug::testing
