#pragma once
// Guest addresses of audio library B's processing, second part (subsystem 30), that the first part
// calls. Its routines are not built yet; stand-ins hold their places in the table.

#include <cstdint>

namespace game::sound_b_processing::second_part::addr {

// () -> the address of the static random-source record {function, limit}.
constexpr uint32_t kSndBRandomSource = 0x824B6020;
// (limit) -> an integer in 0..limit: the function the record names.
constexpr uint32_t kSndBRandomFunction = 0x824B5FF0;
// () -> the address of the library's static callback record {function, user word}.
constexpr uint32_t kSndBStaticInstance = 0x824B60A8;
constexpr uint32_t kSndBStaticRecord = 0x83416AA4;
// (record, argument): calls the record's function with (argument, user word) when it has one.
constexpr uint32_t kSndBInvokeCallback = 0x824B5FF8;
// (): the global selection step a processing step runs first.
constexpr uint32_t kSndBRunGlobalSelector = 0x824B7B88;
// Work sizes the voice routines forward to.
constexpr uint32_t kSndBWorkSizeA = 0x824B6128;
constexpr uint32_t kSndBWorkSizeB = 0x824B6170;
// (any arguments): the library's empty trace hook; the base services call it with an arena.
constexpr uint32_t kSndNoOp = 0x8F1E0000;

}  // namespace game::sound_b_processing::second_part::addr
