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

// The online-service task's result buffer as the browser reads it: the rows held are clamped to 0
// and to what the buffer can hold, and rows are only reached below that count.
struct Results {
  uint32_t at = 0;  // 0: no buffer
  int32_t held = 0;
  uint32_t total = 0;
  int32_t own = -1;  // -1 unless it names a row held

  explicit operator bool() const { return at != 0; }
  uint32_t Row(int32_t index) const { return at + services::leaderboard_results::kRows + services::leaderboard_entry::kSize * uint32_t(index); }
  uint32_t Rank(uint8_t* base, int32_t index) const { return rex::Load32(base, Row(index) + services::leaderboard_entry::kRank); }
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
  r.total = rex::Load32(base, r.at + services::leaderboard_results::kTotalRows);
  r.held = std::clamp<int32_t>(int16_t(rex::Load16(base, r.at + services::leaderboard_results::kRowCount)), 0, int32_t(services::leaderboard_results::kMaxRows));
  const int32_t own = int16_t(rex::Load16(base, r.at + services::leaderboard_results::kUserRow));
  r.own = own >= 0 && own < r.held ? own : -1;
  return r;
}

// The index of the page's first row: the first position itself in view 0, else the row holding
// that rank.
inline int32_t FirstShown(uint8_t* base, uint32_t menu, const Results& r) {
  const int32_t first = rex::LoadS32(base, menu + online_ranking::kFirst);
  if (rex::LoadS32(base, menu + shell::ui_menu::kCursorB) == online_ranking::kFriendsView) return first;
  return r.IndexOfRank(base, first);
}

inline int32_t EntryMode(uint8_t* base) { return rex::LoadS32(base, addr::kOnlineRankingEntryMode); }

}  // namespace game::hud::ranking
