#pragma once
// The two phases the reader service runs: the header phase (state 1) and the data phase (state 2).
#include <cstdint>

#include "rex/ppc_context.h"

namespace game::audio_a_core::reader {

void HeaderPhase(PPCContext& ctx, uint8_t* base, uint32_t reader);
void DataPhase(PPCContext& ctx, uint8_t* base, uint32_t reader);

}  // namespace game::audio_a_core::reader
