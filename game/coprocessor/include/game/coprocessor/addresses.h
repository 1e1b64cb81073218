#pragma once
// Guest addresses of the geometry coprocessor (subsystem 11) that other subsystems and the host's
// hooks call. Its routines are not built yet; stand-ins hold their places in the table.

#include <cstdint>

namespace game::coprocessor::addr {

// Pops two parameter words and forms a pair from the angle table.
constexpr uint32_t kCoproPopPolarPair = 0x8213DB98;

// Image data: the single-precision 1.0 that translated code of several subsystems reads.
constexpr uint32_t kFloatOne = 0x820008B8;

}  // namespace game::coprocessor::addr
