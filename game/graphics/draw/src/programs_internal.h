#pragma once
// What the program files share: the record of a program id.

#include <cstdint>

namespace game::graphics::draw {

// The record of the id in the manager's table, or 0 when there is no table or the id was never
// handed out.
uint32_t ProgramRecord(const uint8_t* base, uint32_t manager, uint32_t id);

}  // namespace game::graphics::draw
