#pragma once
// The hook census: per hooked guest function, how often the game reached it and with which
// registers it was last reached, plus a ring of the most recent hits. Entries are keyed by the
// guest address of the hooked function (census_table.h). Lock-free; safe from any thread.

#include <array>
#include <cstdint>
#include <optional>

#include "corvane_debug/census_table.h"
#include "rex/ppc_context.h"

namespace corvane_debug {

constexpr uint32_t kRecentHitCount = 24;

// clang before 15 rejects an immediate call whose arguments are a template's parameters (the hooks'
// addresses) before the template is instantiated; there the key is made by a constant expression only
// where the caller asks for one, and a missing entry throws when the hook runs.
#if defined(__clang__) && __clang_major__ < 15
#define CORVANE_CENSUS_CONSTEVAL constexpr
#else
#define CORVANE_CENSUS_CONSTEVAL consteval
#endif

// A census entry, named by its guest address and point. Hooks name theirs with constants, which the
// compiler checks against the table; Find looks one up at run time.
class CensusKey {
 public:
  CORVANE_CENSUS_CONSTEVAL CensusKey(uint32_t address, CensusPoint point = CensusPoint::kCall)
      : index_(CheckedIndex(address, point)) {}
  static std::optional<CensusKey> Find(uint32_t address, CensusPoint point = CensusPoint::kCall);
  uint32_t index() const { return index_; }

 private:
  struct Index {};
  constexpr CensusKey(Index, uint32_t index) : index_(index) {}
  static CORVANE_CENSUS_CONSTEVAL uint32_t CheckedIndex(uint32_t address, CensusPoint point) {
    const uint32_t index = CensusIndexOf(address, point);
    if (index == kCensusCount) throw "the census table has no entry for this address and point";
    return index;
  }
  uint32_t index_;
};

// Counts one hit of the entry and returns that entry's hit number (1 for the first hit).
uint32_t RecordHookHit(CensusKey key, const PPCContext& ctx);

// The entry's label in the report.
const char* NameOf(CensusKey key);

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
  std::array<Entry, kCensusCount> entries;  // in the table's order
  std::array<Recent, kRecentHitCount> recent;

  const Entry& operator[](CensusKey key) const { return entries[key.index()]; }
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
