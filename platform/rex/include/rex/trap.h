#pragma once
// The report of a trap instruction met by translated code. It reports and returns: execution
// continues after the trap and no guest state changes.

#include <cstdint>

#include "rex/ppc_context.h"

namespace rex {

// Longest service-trap text printed; a longer one is cut.
inline constexpr uint32_t kServiceTrapTextLimit = 1024;

// Kinds 0 and 22: warning "tw/td trap hit (type {kind})" under "cpu". Kinds 20 and 26: the guest text
// at r3 with length r4, read only where it is mapped, printed at info level as "(service trap) {}".
// Kind 25: nothing. Any other kind: warning "Unknown trap type {kind}".
void ppc_trap(PPCContext& ctx, uint8_t* base, uint32_t kind);

}  // namespace rex
