// Counts the host heap allocations the benchmark program makes (operator new is replaced in
// heap_count.cpp, its own file so the compiler pairs each delete with the replaced new).
#pragma once

#include <cstdint>

namespace game::cpu::bench {
uint64_t HeapAllocations();
}  // namespace game::cpu::bench
