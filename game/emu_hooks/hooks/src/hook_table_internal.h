#pragma once
// What every native hook handler does with its displaced instruction: run it from the slot, or skip
// it by its length.
#include <cstdint>

#include "rex/dispatcher.h"

namespace game::emu_hooks {

// The length (4 or 8) of the instruction saved in a slot; 4 for slots from 1000 on.
uint32_t HookSlotLength(const uint8_t* base, uint32_t slot);
// Runs the instruction saved in a slot as the interpreter would and returns its byte count; slots
// from 1000 on run nothing and give 4.
uint32_t RunDisplaced(PPCContext& ctx, uint8_t* base, uint32_t slot);

}  // namespace game::emu_hooks
