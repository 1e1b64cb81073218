#pragma once
// Operation slots of audio library B's objects that the game's sound layer calls through their
// tables. Every operation takes the object in r3 and, last, the address of a word that receives
// library B's error or result code.

#include <cstdint>

namespace game::audio_b_modules {

// SndBUnit: one sound at a time.
namespace unit_op {
constexpr uint32_t kDestroy = 0;         // (error word)
constexpr uint32_t kGetStatus = 1;       // (result word) -> s32 status; 0 and 3 inactive
constexpr uint32_t kSelectByName = 2;    // (name text, result word)
constexpr uint32_t kResetStep1 = 4;      // (error word)
constexpr uint32_t kResetStep2 = 5;      // (error word)
constexpr uint32_t kStart = 6;           // (result word)
constexpr uint32_t kCommit = 7;          // (out word)
constexpr uint32_t kStop = 8;            // (mode, error word)
constexpr uint32_t kSetPaused = 9;       // (flag byte, result word)
constexpr uint32_t kSetLevel = 10;       // (f1 level, out word)
constexpr uint32_t kSetParamByName = 11; // (name text, f1 value, out word)
constexpr uint32_t kBindParam = 12;      // (name text, index 0-7, out word)
constexpr uint32_t kUnbindParam = 13;    // (index 0-7, out word)
constexpr uint32_t kSlots = 14;
}  // namespace unit_op

// SndBManager.
namespace manager_op {
constexpr uint32_t kDestroy = 0;     // (error word)
constexpr uint32_t kAttachData = 1;  // (data object, result word)
constexpr uint32_t kDetachData = 2;  // (data object, error word)
constexpr uint32_t kShutdown = 3;    // (error word)
constexpr uint32_t kSlots = 4;
}  // namespace manager_op

// SndBDataObject: one sound-data file.
namespace data_object_op {
constexpr uint32_t kDestroy = 0;         // (error word)
constexpr uint32_t kLoadFromMemory = 1;  // (name text, data, size, error word)
constexpr uint32_t kRelease = 2;         // (error word)
constexpr uint32_t kSlots = 3;
}  // namespace data_object_op

}  // namespace game::audio_b_modules
