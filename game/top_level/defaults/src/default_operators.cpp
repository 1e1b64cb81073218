// The game's operator new and delete as the console library sees them: the library's containers
// allocate through these addresses, and until the heap group's routines stand there the library's
// default heap serves them. Both default operators standing lets the library skip the call.
#include "game/top_level/heap_addresses.h"
#include "guest/allocation.h"
#include "rex/function_table.h"

namespace game::top_level {
namespace {

[[maybe_unused]] const bool named_operators =
    (guest::NameAllocatorOperators(addr::kOperatorNew, addr::kOperatorDelete), true);

}  // namespace

REX_GUEST_STANDIN(addr::kOperatorNew, guest::OperatorNew)
REX_GUEST_STANDIN(addr::kOperatorNewNoThrow, guest::OperatorNewNoThrow)
REX_GUEST_STANDIN(addr::kOperatorDelete, guest::OperatorDelete)

}  // namespace game::top_level
