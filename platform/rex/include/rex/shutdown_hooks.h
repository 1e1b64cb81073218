#pragma once
// Work that has to end while the runtime still stands: threads that call guest code are stopped
// and joined here, before the runtime takes its dispatcher and guest memory away.

#include <functional>

#include "rex/kernel.h"

namespace rex::system {

// Registers a hook with the kernel state; the runtime runs the hooks once, newest first, as the
// first step of its teardown.
void AddShutdownHook(KernelState& kernel, std::function<void()> hook);
void RunShutdownHooks(KernelState& kernel);

}  // namespace rex::system
