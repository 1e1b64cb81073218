// The statistics routines and the handler families of the system area, the paged region and the I/O
// registers, whose translations live in the control group module: these answer for programs and
// tests that link this module without it. The stand-ins store nothing on a read and drop a write.
#include "game/machine/addresses.h"
#include "guest/standin.h"

namespace game::machine {
namespace {

// The record's place is fixed, so the stand-in answers it; nothing is counted into it.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kStatsRecordGet, StatsRecordGet, addr::kStatsRecord)

GUEST_NEIGHBOUR_STANDIN(addr::kStatsBlockAdd, StatsBlockAdd)


GUEST_NEIGHBOUR_STANDIN(addr::kSystemAreaRead[0], SystemAreaRead8)
GUEST_NEIGHBOUR_STANDIN(addr::kSystemAreaRead[1], SystemAreaRead16)
GUEST_NEIGHBOUR_STANDIN(addr::kSystemAreaRead[2], SystemAreaRead32)
GUEST_NEIGHBOUR_STANDIN(addr::kSystemAreaRead[3], SystemAreaRead64)
GUEST_NEIGHBOUR_STANDIN(addr::kSystemAreaRead[4], SystemAreaRead96)
GUEST_NEIGHBOUR_STANDIN(addr::kSystemAreaRead[5], SystemAreaRead128)

GUEST_NEIGHBOUR_STANDIN(addr::kSystemAreaWrite[0], SystemAreaWrite8)
GUEST_NEIGHBOUR_STANDIN(addr::kSystemAreaWrite[1], SystemAreaWrite16)
GUEST_NEIGHBOUR_STANDIN(addr::kSystemAreaWrite[2], SystemAreaWrite32)
GUEST_NEIGHBOUR_STANDIN(addr::kSystemAreaWrite[3], SystemAreaWrite64)
GUEST_NEIGHBOUR_STANDIN(addr::kSystemAreaWrite[4], SystemAreaWrite96)
GUEST_NEIGHBOUR_STANDIN(addr::kSystemAreaWrite[5], SystemAreaWrite128)

GUEST_NEIGHBOUR_STANDIN(addr::kPagedRead[0], PagedRead8)
GUEST_NEIGHBOUR_STANDIN(addr::kPagedRead[1], PagedRead16)
GUEST_NEIGHBOUR_STANDIN(addr::kPagedRead[2], PagedRead32)
GUEST_NEIGHBOUR_STANDIN(addr::kPagedRead[3], PagedRead64)
GUEST_NEIGHBOUR_STANDIN(addr::kPagedRead[4], PagedRead96)
GUEST_NEIGHBOUR_STANDIN(addr::kPagedRead[5], PagedRead128)

GUEST_NEIGHBOUR_STANDIN(addr::kIoAreaRead[0], IoAreaRead8)
GUEST_NEIGHBOUR_STANDIN(addr::kIoAreaRead[1], IoAreaRead16)
GUEST_NEIGHBOUR_STANDIN(addr::kIoAreaRead[2], IoAreaRead32)
GUEST_NEIGHBOUR_STANDIN(addr::kIoAreaRead[3], IoAreaRead64)
GUEST_NEIGHBOUR_STANDIN(addr::kIoAreaRead[4], IoAreaRead96)
GUEST_NEIGHBOUR_STANDIN(addr::kIoAreaRead[5], IoAreaRead128)

GUEST_NEIGHBOUR_STANDIN(addr::kIoAreaWrite[0], IoAreaWrite8)
GUEST_NEIGHBOUR_STANDIN(addr::kIoAreaWrite[1], IoAreaWrite16)
GUEST_NEIGHBOUR_STANDIN(addr::kIoAreaWrite[2], IoAreaWrite32)
GUEST_NEIGHBOUR_STANDIN(addr::kIoAreaWrite[3], IoAreaWrite64)
GUEST_NEIGHBOUR_STANDIN(addr::kIoAreaWrite[4], IoAreaWrite96)
GUEST_NEIGHBOUR_STANDIN(addr::kIoAreaWrite[5], IoAreaWrite128)

}  // namespace
}  // namespace game::machine
