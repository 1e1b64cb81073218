#pragma once
// The plug-in's one export beyond the plug-in interface: for a caller that feeds the ring itself
// (the command-stream harness) and wants the outcome of what it fed without watching the clock.

#include <cstdint>

namespace rex::system {
class IGraphicsSystem;
}

extern "C" {
// Blocks until the drain of `system` (an object the plug-in created) has done all it can for the
// write pointer `write_pointer` (every packet before it walked, the read pointer written back), is
// parked in a wait whose condition did not hold at its first poll, or has stopped. Returns 1 in the
// first case, 0 otherwise. A parked wait still wakes when its condition comes to hold.
using FerrogpuWaitSettledFn = int (*)(rex::system::IGraphicsSystem* system, uint32_t write_pointer);
}
inline constexpr const char* kFerrogpuWaitSettled = "ferrogpu_wait_settled";
