// Routines of the bridges that the host's hooks run before this subsystem is built.
#include "game/bridges/addresses.h"
#include "guest/standin.h"

namespace game::bridges {
namespace {

GUEST_NEIGHBOUR_STANDIN(addr::kScan36ByteRecords, Scan36ByteRecords)

}  // namespace
}  // namespace game::bridges
