#pragma once
// Helpers shared by the lobby's translated routines: the member list's walk and the slot rules.

#include <cstdint>

#include "game/online/lobby_layout.h"
#include "rex/guest_access.h"

namespace game::online::detail {

inline uint32_t ListSentinel(uint32_t lobby_at) { return lobby_at + lobby::kListSentinel; }
inline uint32_t ListCount(const uint8_t* base, uint32_t lobby_at) { return rex::Load32(base, lobby_at + lobby::kListCount); }
inline uint32_t FirstNode(const uint8_t* base, uint32_t lobby_at) {
  return rex::Load32(base, ListSentinel(lobby_at) + member_node::kNext);
}
inline uint32_t NextNode(const uint8_t* base, uint32_t node) { return rex::Load32(base, node + member_node::kNext); }
inline uint32_t MemberOf(uint32_t node) { return node + member_node::kMember; }

// The member keys in use: the expected-members count, bounded by the eight keys the lobby holds.
inline uint32_t ListedKeyCount(const uint8_t* base, uint32_t lobby_at) {
  const uint32_t n = rex::Load32(base, lobby_at + lobby::kExpectedMembers);
  return n < lobby::kMaxMembers ? n : lobby::kMaxMembers;
}
// 1 + the index of the key among the listed member keys, 0 when it is not listed.
inline uint32_t SlotPosition(const uint8_t* base, uint32_t lobby_at, uint32_t key) {
  const uint32_t n = ListedKeyCount(base, lobby_at);
  for (uint32_t i = 0; i < n; ++i) {
    if (rex::Load32(base, lobby_at + lobby::kMemberKeys + 4 * i) == key) return i + 1;
  }
  return 0;
}
// The first member entry (from the list's start) whose key is member key `slot`, or 0.
inline uint32_t MemberBySlot(const uint8_t* base, uint32_t lobby_at, uint32_t slot) {
  if (slot >= ListedKeyCount(base, lobby_at) || ListCount(base, lobby_at) == 0) return 0;
  const uint32_t key = rex::Load32(base, lobby_at + lobby::kMemberKeys + 4 * slot);
  const uint32_t sentinel = ListSentinel(lobby_at);
  for (uint32_t n = FirstNode(base, lobby_at); n != sentinel; n = NextNode(base, n)) {
    if (rex::Load32(base, MemberOf(n) + member::kKey) == key) return MemberOf(n);
  }
  return 0;
}

// Empties the member list's own fields: the sentinel linked to itself, head = sentinel, count 0.
inline void ListMakeEmpty(uint8_t* base, uint32_t lobby_at) {
  const uint32_t s = ListSentinel(lobby_at);
  rex::Store32(base, s + member_node::kNext, s);
  rex::Store32(base, s + member_node::kPrev, s);
  rex::Store32(base, lobby_at + lobby::kListHead, s);
  rex::Store32(base, lobby_at + lobby::kListCount, 0);
}

inline void ClearMemberKeys(uint8_t* base, uint32_t lobby_at) {
  for (uint32_t i = 0; i < lobby::kMaxMembers; ++i) rex::Store32(base, lobby_at + lobby::kMemberKeys + 4 * i, 0xFFFFFFFFu);
}

}  // namespace game::online::detail
