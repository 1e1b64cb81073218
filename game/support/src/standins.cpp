// The support routines that the text routines reach before this subsystem is built.
#include "game/support/addresses.h"
#include "guest/standin.h"

namespace game::support {
namespace {

GUEST_NEIGHBOUR_STANDIN(addr::kOStreamWriteString, OStreamWriteString)
GUEST_NEIGHBOUR_STANDIN(addr::kThrowOutOfRangeText, ThrowOutOfRangeText)

}  // namespace
}  // namespace game::support
