#pragma once
// What the room protocol's routines share: message objects built on the caller's frame, the member
// lookup by address block, the current session mode, the member departure rule and the lobby's
// fixed texts.

#include <cstdint>
#include <cstring>
#include <string>

#include "game/online/addresses.h"
#include "game/online/lobby_layout.h"
#include "game/screens/addresses.h"
#include "game/screens/net_message_layout.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"

namespace game::online::protocol {

constexpr uint32_t kFail = 0x80004005u;
constexpr uint32_t kTargetRoom = 0x7FFFFFFE, kTargetPlay = 0x7FFFFFFD;
constexpr uint32_t kVersion = 20110826;
constexpr uint8_t kRelayMarker = 255;

inline bool Failed(uint32_t r) { return int32_t(r) < 0; }

// The member list's walk: the sentinel node inside the lobby, nodes linked next-first.
inline uint32_t Sentinel(uint32_t L) { return L + lobby::kListSentinel; }
inline uint32_t Next(const uint8_t* base, uint32_t node) { return rex::Load32(base, node + member_node::kNext); }
inline uint32_t MemberAt(uint32_t node) { return node + member_node::kMember; }
inline uint32_t ListCount(const uint8_t* base, uint32_t L) { return rex::Load32(base, L + lobby::kListCount); }
inline uint32_t FirstMember(const uint8_t* base, uint32_t L) { return MemberAt(Next(base, Sentinel(L))); }

// Puts a message object of the type's class on the caller's frame: forward marker and send flags 0.
inline void BuildMessage(PPCContext& ctx, uint8_t* base, uint32_t at, uint32_t size, uint8_t type, uint8_t forward = 0) {
  rex::FillGuest(base, at, 0, size);
  rex::CallGuest(ctx, base, screens::addr::kNetMessageBaseInit, {at});
  rex::Store32(base, at + screens::net_message::kVtable,
               type == member_state_message::kType ? addr::kMemberStateMessageVtable : screens::addr::NetMessageVtable(type));
  rex::Store8(base, at + screens::net_message::kType, type);
  rex::Store8(base, at + screens::net_message::kHeaderByte, forward);
}
// A received message object: destroyed and freed through its class.
inline void DestroyReceived(PPCContext& ctx, uint8_t* base, uint32_t m) {
  if (m != 0) rex::CallVirtual(ctx, base, m, screens::net_message::kSlotDestroy, {1});
}

// The first member entry whose 36-byte address block equals the one at `block`, or 0.
inline uint32_t FindMember(const uint8_t* base, uint32_t L, uint32_t block) {
  const uint32_t sentinel = Sentinel(L);
  for (uint32_t n = Next(base, Sentinel(L)); n != sentinel; n = Next(base, n)) {
    if (std::memcmp(rex::HostPtr(base, MemberAt(n) + member::kAddressBlock), rex::HostPtr(base, block),
                    member::kAddressBlockSize) == 0)
      return MemberAt(n);
  }
  return 0;
}
// The list node holding the member entry at `m`, or 0 when no node of the list holds it.
inline uint32_t NodeHolding(const uint8_t* base, uint32_t L, uint32_t m) {
  const uint32_t sentinel = Sentinel(L);
  for (uint32_t n = Next(base, Sentinel(L)); n != sentinel; n = Next(base, n)) {
    if (MemberAt(n) == m) return n;
  }
  return 0;
}
inline uint32_t LastMember(const uint8_t* base, uint32_t L) {
  return MemberAt(rex::Load32(base, Sentinel(L) + member_node::kPrev));
}
inline bool SameAddress(const uint8_t* base, uint32_t a, uint32_t b) {
  return std::memcmp(rex::HostPtr(base, a), rex::HostPtr(base, b), member::kAddressBlockSize) == 0;
}

inline uint32_t CurrentMode(PPCContext& ctx, uint8_t* base, uint32_t L) {
  guest::GuestDeque modes(ctx, base, L + lobby::kModeStack, 4);
  return modes.size() == 0 ? 0xFFFFFFFFu : rex::Load32(base, modes.At(modes.size() - 1));
}

inline bool IsHost(const uint8_t* base, uint32_t L) { return rex::Load32(base, L + lobby::kHostFlag) != 0; }
inline int32_t StateWord(const uint8_t* base, uint32_t L) { return int32_t(rex::Load32(base, L + lobby::kStateWord)); }

// The member departure rule, steps 1 and 2: true when M stays (marked in play, perhaps moving the
// state word to 13); false when M is to be removed.
bool DepartureKeeps(PPCContext& ctx, uint8_t* base, uint32_t L, uint32_t m);
// Its step 3: the removal (channel 10 in state 10, the platform session, the list).
void DepartureRemove(PPCContext& ctx, uint8_t* base, uint32_t L, uint32_t m, uint32_t node);

// The error text: the image's wide text `format_at`, its one %X replaced by `code` in hexadecimal,
// appended to the text already there when `append` is set; bounded to the field's 256 characters.
void WriteErrorText(uint8_t* base, uint32_t L, uint32_t format_at, uint32_t code, bool append);

}  // namespace game::online::protocol
