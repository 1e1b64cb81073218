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

namespace addr = game::hud::addr;
namespace sh = game::shell::addr;

void LayRankingTables(uint8_t* base) {
  const uint32_t menu[] = {addr::kOnlineRankingMenuDeletingDestruct,
                           addr::kOnlineRankingMenuStart,
                           addr::kOnlineRankingMenuUpdate,
                           addr::kOnlineRankingMenuEnd,
                           addr::kOnlineRankingMenuDraw,
                           sh::kUiMenuNoOperation,
                           addr::kOnlineRankingMenuOnVerticalMove,
                           addr::kOnlineRankingMenuOnHorizontalMove,
                           addr::kOnlineRankingMenuOnCancel,
                           addr::kOnlineRankingMenuOnConfirm,
                           sh::kUiMenuOpen};
  for (uint32_t i = 0; i < 11; ++i) rex::Store32(base, addr::kOnlineRankingMenuVtable + 4 * i, menu[i]);
  const uint32_t task[] = {addr::kOnlineRankingTaskDeletingDestruct, addr::kOnlineRankingTaskStart,
                           addr::kOnlineRankingTaskUpdate,           addr::kOnlineRankingTaskEnd,
                           addr::kOnlineRankingTaskDraw,             addr::kOptionsNoOperation};
  for (uint32_t i = 0; i < 6; ++i) rex::Store32(base, addr::kOnlineRankingTaskVtable + 4 * i, task[i]);
  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (addr::kOnlineRankingInitialiserSlot - 1),
               addr::kOnlineRankingInitialiser);
}

}  // namespace

REX_IMAGE_DATA("hud_ranking_tables", LayRankingTables)
