// Image data of the online ranking browser: the class tables of the task and its menu (the menu's
// slot 10 is the menu base's open) and the task's initialiser. Texts, floats, strings and icon
// pictures are game data and are not laid here.
#include <cstdint>

#include "game/hud/addresses.h"
#include "game/shell/addresses.h"
#include "guest/startup.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void LayRankingTables(uint8_t* base) {
  const uint32_t menu[] = {game::hu::kOnlineRankingMenuDeletingDestruct,
                           game::hu::kOnlineRankingMenuStart,
                           game::hu::kOnlineRankingMenuUpdate,
                           game::hu::kOnlineRankingMenuEnd,
                           game::hu::kOnlineRankingMenuDraw,
                           game::sh::kUiMenuNoOperation,
                           game::hu::kOnlineRankingMenuOnVerticalMove,
                           game::hu::kOnlineRankingMenuOnHorizontalMove,
                           game::hu::kOnlineRankingMenuOnCancel,
                           game::hu::kOnlineRankingMenuOnConfirm,
                           game::sh::kUiMenuOpen};
  for (uint32_t i = 0; i < 11; ++i) rex::Store32(base, game::hu::kOnlineRankingMenuVtable + 4 * i, menu[i]);
  const uint32_t task[] = {game::hu::kOnlineRankingTaskDeletingDestruct, game::hu::kOnlineRankingTaskStart,
                           game::hu::kOnlineRankingTaskUpdate,           game::hu::kOnlineRankingTaskEnd,
                           game::hu::kOnlineRankingTaskDraw,             game::hu::kOptionsNoOperation};
  for (uint32_t i = 0; i < 6; ++i) rex::Store32(base, game::hu::kOnlineRankingTaskVtable + 4 * i, task[i]);
  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (game::hu::kOnlineRankingInitialiserSlot - 1),
               game::hu::kOnlineRankingInitialiser);
}

}  // namespace

REX_IMAGE_DATA("hud_ranking_tables", LayRankingTables)
