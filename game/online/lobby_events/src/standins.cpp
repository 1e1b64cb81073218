// The lobby's event slots that no operation is named for: their callers rely on the call alone, so
// the stand-in says so once and answers zero.
#include "game/online/addresses.h"
#include "guest/standin.h"

namespace game::online {
namespace {

GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kLobbyEventStandIn, LobbyEventStandIn, 0)

}  // namespace
}  // namespace game::online
