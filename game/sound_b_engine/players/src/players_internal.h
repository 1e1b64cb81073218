#pragma once
// What the players, their pool and the outputs share: the base services' names and the list unlink
// every erase of a pointer-list node goes through.

#include <cstdint>

#include "game/audio_b_base/addresses.h"
#include "game/sound_b_engine/player_layouts.h"
#include "../../voices/src/engine_internal.h"

namespace game::sound_b_engine {

// Takes `node` out of the pointer list (its neighbours and the list's ends joined around it), frees
// its 12 bytes and lowers the list's count.
void LinkListUnlink(PPCContext& ctx, uint8_t* base, uint32_t list, uint32_t node);

}  // namespace game::sound_b_engine
