// Routines of this subsystem whose group is not built yet stand here, each logging once and answering
// neutrally.
#include "game/services/addresses.h"
#include "guest/standin.h"

namespace game::services {
namespace {

// The pending settings the options' extension record queues: nothing keeps them yet.
GUEST_NEIGHBOUR_STANDIN(addr::kSystemServicesQueueSetting, SystemServicesQueueSetting)
GUEST_NEIGHBOUR_STANDIN(addr::kSystemServicesClearSettings, SystemServicesClearSettings)

// Start-up sets the byte: answer it set.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kServicesByte42, ServicesByte42, 1)

}  // namespace
}  // namespace game::services
