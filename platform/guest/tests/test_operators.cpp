// Stands the library's default operators at the tests' operator addresses and names them as the
// game's allocator, as the game's owner of those addresses does in a program.
#include "test_operators.h"

#include "guest/allocation.h"
#include "rex/function_table.h"

namespace {
[[maybe_unused]] const bool named_operators = (guest::NameAllocatorOperators(guest_tests::kTestOperatorNew,
                                                                             guest_tests::kTestOperatorDelete),
                                               true);
}  // namespace

REX_GUEST_STANDIN(guest_tests::kTestOperatorNew, guest::OperatorNew)
REX_GUEST_STANDIN(guest_tests::kTestOperatorNewNoThrow, guest::OperatorNewNoThrow)
REX_GUEST_STANDIN(guest_tests::kTestOperatorDelete, guest::OperatorDelete)
