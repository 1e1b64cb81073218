// The largest single host allocation the core test program asked for since the last reset (operator
// new is replaced in host_allocations.cpp, its own file so the compiler pairs each delete with the
// replaced new; under clang's sanitizers the sanitizer's allocation hook reports the sizes). A request
// of 1 GiB or more is refused outright, as a host short of memory would, where new is replaced.
#pragma once

#include <cstddef>

namespace game::core::testing {
size_t LargestHostAllocation();
void ResetLargestHostAllocation();
}  // namespace game::core::testing
