// Routines of this subsystem whose group is not built yet stand here, each logging once and answering
// neutrally.
#include "game/services/addresses.h"
#include "guest/standin.h"

namespace game::services {
namespace {

// The pending settings the options' extension record queues: nothing keeps them yet.
GUEST_NEIGHBOUR_STANDIN(addr::kSystemServicesQueueSetting, SystemServicesQueueSetting)
GUEST_NEIGHBOUR_STANDIN(addr::kSystemServicesClearSettings, SystemServicesClearSettings)

}  // namespace
}  // namespace game::services
