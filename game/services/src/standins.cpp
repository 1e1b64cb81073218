// Routines of this subsystem whose group is not built yet stand here, each logging once and answering
// neutrally; every routine the other groups call is built at present.
#include "game/services/addresses.h"
#include "guest/standin.h"

namespace game::services {
namespace {

// Saved content: no job ever runs, so nothing is read or written and the task is always idle. A
// read's completion is never called; the options block keeps its defaults.
GUEST_NEIGHBOUR_STANDIN(addr::kContentWriteRecord, ContentWriteRecord)
GUEST_NEIGHBOUR_STANDIN(addr::kContentReadRecord, ContentReadRecord)
GUEST_NEIGHBOUR_STANDIN(addr::kContentSetRecordCallback, ContentSetRecordCallback)
GUEST_NEIGHBOUR_STANDIN(addr::kContentStartSized, ContentStartSized)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kContentTaskIdle, ContentTaskIdle, 1)
GUEST_NEIGHBOUR_STANDIN(addr::kSystemServicesQueueSetting, SystemServicesQueueSetting)
GUEST_NEIGHBOUR_STANDIN(addr::kSystemServicesClearSettings, SystemServicesClearSettings)

}  // namespace
}  // namespace game::services
