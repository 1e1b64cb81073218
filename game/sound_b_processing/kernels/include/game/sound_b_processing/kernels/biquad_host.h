#pragma once
// The block biquad's host form for a caller that filters many groups of one buffer in a row (a voice's
// channel filter). A caller runs it instead of calling the routine only while the routine still stands
// at its address (rex::OwnFunctionsStand over kBlockBiquadRoutine), so a hook or a test's fake there
// still sees every call once it is installed.

#include <cstdint>

#include "game/sound_b_processing/addresses.h"
#include "rex/dispatcher.h"
#include "rex/ppc_context.h"

namespace game::sound_b_processing {

// The block biquad's registered body: r3 = output, r4 = state record, v1 = the input block.
void SndBBlockBiquad(PPCContext& ctx, uint8_t* base);
inline constexpr rex::OwnFunction kBlockBiquadRoutine[] = {{addr::kSndBBlockBiquad, &SndBBlockBiquad}};

// `groups` four-sample groups of big-endian floats at `samples` filtered in place, each as
// SndBBlockBiquad makes it with the group as its input block and its output, bit for bit (the same
// single-precision operations in the same order). The section's columns and gain are read once and its
// history is written back at the end: the samples must not overlap the state record.
void BiquadBlocksInPlace(uint8_t* state, uint8_t* samples, uint32_t groups);

}  // namespace game::sound_b_processing
