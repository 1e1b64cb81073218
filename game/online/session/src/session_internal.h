#pragma once
// What the session routines share: the quality lookup's pass over its results and the quick-match
// order of the online session list.

#include <cstdint>
#include <optional>

#include "rex/dispatcher.h"

namespace game::online::session {

// Sorts the online session list in the order of SessionEntryBefore, keeping equal entries in place.
void SortQuickMatch(PPCContext& ctx, uint8_t* base, uint32_t lobby_at);

// One pass over the quality lookup's result block: recounts the unreachable sessions and applies
// each complete result (sorting the list for quick match when one changed it). Returns the block's
// pending count, or nothing when the result pointer designates no readable block.
std::optional<uint32_t> QualityPass(PPCContext& ctx, uint8_t* base, uint32_t lobby_at);

}  // namespace game::online::session
