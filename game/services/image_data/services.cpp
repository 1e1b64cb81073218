// Values of the system services that the game's build fixes and no piece states: the file root the
// resource manager searches, the path the title exit launches, the byte that makes a failed network
// start end the game (set), and the active user before the sign-in listener exists (none).
#include "game/services/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void LayServicesData(uint8_t* base) {
  rex::StoreString(base, game::sv::kFileRootText, "game:\\");
  rex::StoreString(base, game::sv::kExitPathText, "game:\\default.xex");
  rex::Store8(base, game::sv::kExitOnNetworkFailure, 1);
  rex::Store32(base, game::sv::kActiveUser, 0xFFFFFFFFu);
}

}  // namespace

REX_IMAGE_DATA("game_services_data", LayServicesData)
