// The scenes' routines that the emulated machine's banked RAM reaches before this subsystem is built.
#include "game/screens/addresses.h"
#include "guest/standin.h"

namespace game::screens {
namespace {

GUEST_NEIGHBOUR_STANDIN_ANSWERING(addr::kLinkRecordUnpack, LinkRecordUnpack, 0)

}  // namespace
}  // namespace game::screens
