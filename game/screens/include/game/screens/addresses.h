#pragma once
// Guest addresses of the screen manager, scenes and screens (subsystem 21; game/screens and
// game/scenes) that other subsystems call.

#include <cstdint>

namespace game::screens::addr {

// No image address fixes these functions; they take the subsystem's window of the table (the lower
// half for the screen manager's routines, the upper half for the scenes').
constexpr uint32_t kWindow = 0x8F150000;
constexpr uint32_t kScreenManagerGet = kWindow + 0x000;  // -> the ScreenManager (+0: the current scene)

// (byte): the in-game scene saves options record 0 while the save-pending byte is set.
constexpr uint32_t kSetProfileSavePending = kWindow + 0x004;
constexpr uint32_t kScreenOverlayStep = kWindow + 0x008;
constexpr uint32_t kProfileSavePending = 0x82B3AF23;  // u8

// (MT19937 state, key words, key length): the reference init_by_array seeding.
constexpr uint32_t kMtSeedByArray = 0x821AA100;
// -> 1 while the screen manager's current scene id is 1.
constexpr uint32_t kScreenManagerSceneIsOne = kWindow + 0x00C;
constexpr uint32_t kScenesWindow = kWindow + 0x8000;
constexpr uint32_t kLinkRecordUnpack = kScenesWindow + 0x0;  // (record, packet, received length) -> 1 applied

// (message): puts a network message back to the NetMessage base class.
constexpr uint32_t kNetMessageBaseInit = kWindow + 0x7900;

}  // namespace game::screens::addr
