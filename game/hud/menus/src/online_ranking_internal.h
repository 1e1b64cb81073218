#pragma once
// What the online ranking task, its menu and their draws share: the result buffer read as outside
// input, bounded before any row is touched.

#include <algorithm>
#include <cstdint>

#include "game/hud/online_ranking_layout.h"
#include "game/services/addresses.h"
#include "game/services/services_layout.h"
#include "options_internal.h"

namespace game::hud::ranking {

namespace orl = online_ranking;
namespace lr = services::leaderboard_results;
namespace le = services::leaderboard_entry;

// The online-service task's result buffer as the browser reads it: the rows held are clamped to 0
// and to what the buffer can hold, and rows are only reached below that count.
struct Results {
  uint32_t at = 0;  // 0: no buffer
  int32_t held = 0;
  uint32_t total = 0;
  int32_t own = -1;  // -1 unless it names a row held

  explicit operator bool() const { return at != 0; }
  uint32_t Row(int32_t index) const { return at + lr::kRows + le::kSize * uint32_t(index); }
  uint32_t Rank(uint8_t* base, int32_t index) const { return rex::Load32(base, Row(index) + le::kRank); }
  // The index of the first row whose rank is `rank`, or the rows held when none is.
  int32_t IndexOfRank(uint8_t* base, int32_t rank) const {
    for (int32_t i = 0; i < held; ++i) {
      if (int32_t(Rank(base, i)) == rank) return i;
    }
    return held;
  }
};

inline Results ReadResults(PPCContext& ctx, uint8_t* base) {
  Results r;
  r.at = rex::CallGuestU32(ctx, base, services::addr::kOnlineServiceTaskResults);
  if (r.at == 0) return r;
  r.total = rex::Load32(base, r.at + lr::kTotalRows);
  r.held = std::clamp<int32_t>(int16_t(rex::Load16(base, r.at + lr::kRowCount)), 0, int32_t(lr::kMaxRows));
  const int32_t own = int16_t(rex::Load16(base, r.at + lr::kUserRow));
  r.own = own >= 0 && own < r.held ? own : -1;
  return r;
}

// The index of the page's first row: the first position itself in view 0, else the row holding
// that rank.
inline int32_t FirstShown(uint8_t* base, uint32_t menu, const Results& r) {
  const int32_t first = rex::LoadS32(base, menu + orl::kFirst);
  if (rex::LoadS32(base, menu + shell::ui_menu::kCursorB) == orl::kFriendsView) return first;
  return r.IndexOfRank(base, first);
}

inline int32_t EntryMode(uint8_t* base) { return rex::LoadS32(base, addr::kOnlineRankingEntryMode); }

}  // namespace game::hud::ranking
