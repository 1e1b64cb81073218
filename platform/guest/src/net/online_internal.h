#pragma once
// What the enumeration call of saved content asks of the online service.

#include <cstdint>

#include "rex/ppc_context.h"

namespace guest::online {

// Serves an enumeration call whose handle is a statistics or friends enumerator; false (nothing
// done) when it is some other handle.
bool EnumerateOnline(PPCContext& ctx, uint8_t* base);

}  // namespace guest::online
