// Stand-ins for online play's message stream before it is built: nothing moves, and the steps a
// message class leaves to the base return the stream's status unchanged (0 while the chain runs).
#include "game/online/addresses.h"
#include "guest/standin.h"

namespace game::screens {
namespace {

GUEST_NEIGHBOUR_STANDIN_RESULT(online::addr::kNetStreamReadWrite, NetStreamReadWrite, 0xFFFFFFFF)
GUEST_NEIGHBOUR_STANDIN_RESULT(online::addr::kNetMessageSerializeHeader, NetMessageSerializeHeader, 0xFFFFFFFF)
GUEST_NEIGHBOUR_STANDIN_RESULT(online::addr::kNetMessageStepPass, NetMessageStepPass, 0)

}  // namespace
}  // namespace game::screens
