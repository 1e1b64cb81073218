// The object-initialiser table's rows that the top level builds (the owners of the other rows lay
// theirs), and the run time's other start-up tables, which the game leaves empty.

#include "game/top_level/addresses.h"
#include "guest/startup.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void LayGlobalRows(uint8_t* base) {
  for (const auto& row : game::tl::kGlobalRows) {
    rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (row.row - 1), row.initialiser);
  }
  for (auto [first, end] : {std::pair{guest::kEarlyInitialisersFirst, guest::kEarlyInitialisersEnd},
                            std::pair{guest::kPreTerminatorsFirst, guest::kPreTerminatorsEnd},
                            std::pair{guest::kTerminatorsFirst, guest::kTerminatorsEnd}}) {
    for (uint32_t slot = first; slot < end; slot += 4) rex::Store32(base, slot, 0);
  }
  rex::Store32(base, guest::kRunTimeInitWord, 0);
}

}  // namespace

REX_IMAGE_DATA("top_level_globals", LayGlobalRows)
