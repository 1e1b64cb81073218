#pragma once
// Record layouts of the front end's scenes: the entrant table and its records, the entrant list menu
// and its backdrop, the lobby's session header and the bytes of the lobby request the scenes read.

#include <cstdint>

#include "game/screens/menus_layout.h"

namespace game::scenes {

// EntrantTable: a count word, then eight 40-byte records.
namespace entrant_table {
constexpr uint32_t kCount = 0;
constexpr uint32_t kRecords = 4;
constexpr uint32_t kCapacity = 8;
}  // namespace entrant_table

// EntrantRecord, 40 bytes.
namespace entrant_record {
constexpr uint32_t kPlayerId = 0;  // u64; 0 for an empty slot
constexpr uint32_t kName = 8;      // 16 bytes, zero-terminated
constexpr uint32_t kNameSize = 16;
constexpr uint32_t kMarker = 24;   // u8
constexpr uint32_t kSlot = 28;     // s32 0-7
constexpr uint32_t kRanking = 32;  // s32, -1 none
constexpr uint32_t kReady = 36;    // u8
constexpr uint32_t kAbsent = 37;   // u8
constexpr uint32_t kSize = 40;
}  // namespace entrant_record

// EntrantListMenu, 568 bytes: a UiMenu, two transitions, the countdown and the sorted records.
namespace entrant_list_menu {
constexpr uint32_t kTitleTransition = 428;
constexpr uint32_t kListTransition = 488;
constexpr uint32_t kEnding = 548;     // u8
constexpr uint32_t kCountdown = 552;  // s32 frames
constexpr uint32_t kEntrants = 556;   // vector of record pointers: first, last, end of storage
constexpr uint32_t kSize = 568;
constexpr int32_t kCountdownStart = 600;
static_assert(kTitleTransition == screens::menu_sizes::kUiMenu);
static_assert(kEnding == kListTransition + screens::menu_sizes::kTransition && kEntrants + 12 == kSize);
}  // namespace entrant_list_menu

// EntrantListBackdrop, 140 bytes: a registry object with one display object and a transition.
namespace entrant_list_backdrop {
constexpr uint32_t kObjectId = 76;
constexpr uint32_t kTransition = 80;
constexpr uint32_t kSize = 140;
static_assert(kTransition + screens::menu_sizes::kTransition == kSize);
}  // namespace entrant_list_backdrop

// LobbySessionHeader: four big-endian words, +8 the version stamp.
namespace lobby_session_header {
constexpr uint32_t kVersion = 8;
constexpr uint32_t kVersionStamp = 20110826;
constexpr uint32_t kSize = 16;
}  // namespace lobby_session_header

// The bytes of the lobby request (the match settings) the scenes clear and read.
namespace lobby_request {
constexpr uint32_t kSearchB = 2, kSearchA = 3;
constexpr uint32_t kAfterInvite = 28;   // cleared before a restart after an invitation
constexpr uint32_t kNoFurtherRace = 30;  // the player does not continue
constexpr uint32_t kJoinRequest = 31;    // entered through an invitation
constexpr uint32_t kRestart = 32;        // cleared before any restart
constexpr uint32_t kLocalNetwork = 33;
static_assert(kJoinRequest == screens::match_settings::kJoinRequest && kLocalNetwork == screens::match_settings::kLast);
}  // namespace lobby_request

}  // namespace game::scenes
