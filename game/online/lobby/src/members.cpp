// The room's member entries: host and local lookups, slot queries and updates, the player-count
// total, dropping the remote members; the player entries that carry members in messages; and the
// slot order and rotation between rounds.
#include <algorithm>
#include <cstring>
#include <vector>

#include "game/online/addresses.h"
#include "guest/imports.h"
#include "lobby_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"

namespace game::online {
namespace {

using namespace detail;
constexpr uint32_t kFail = 0x80004005u;

// LobbyIsLocalMember (r3 = lobby, r4 = a member's player block or 0) -> r3 = 1/0
void LobbyIsLocalMember(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3), block = uint32_t(ctx.r4);
  if (rex::Load8(base, L + lobby::kOwnTransport) != 0) {
    ctx.r3 = 0;
  } else if (rex::Load8(base, L + lobby::kPlayModeByte) != 0) {
    ctx.r3 = 1;
  } else {
    ctx.r3 = block != 0 && block == MemberOf(FirstNode(base, L)) + member::kKey;
  }
}

// LobbyHostMember (r3 = lobby) -> r3 = the host's entry or 0
void LobbyHostMember(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  const uint32_t first = FirstNode(base, L);
  if (rex::Load32(base, L + lobby::kHostFlag) != 0) {
    ctx.r3 = first == ListSentinel(L) ? 0 : MemberOf(first);
  } else {
    ctx.r3 = ListCount(base, L) < 2 ? 0 : MemberOf(NextNode(base, first));
  }
}

// LobbyMemberFigureMaxima (r3 = lobby, r4 = out first maximum or 0, r5 = out second or 0) -> r3 = 1
void LobbyMemberFigureMaxima(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3), out1 = uint32_t(ctx.r4), out2 = uint32_t(ctx.r5);
  uint32_t max1 = 0, max2 = 0;
  for (uint32_t n = FirstNode(base, L); n != ListSentinel(L); n = NextNode(base, n)) {
    const uint32_t m = MemberOf(n);
    if (SlotPosition(base, L, rex::Load32(base, m + member::kKey)) == 0) continue;
    max1 = std::max<uint32_t>(max1, rex::Load16(base, m + member::kFigure1));
    max2 = std::max<uint32_t>(max2, rex::Load16(base, m + member::kFigure2));
  }
  if (out1 != 0) rex::Store32(base, out1, max1);
  if (out2 != 0) rex::Store32(base, out2, max2);
  ctx.r3 = 1;
}

// LobbyMemberInfoBySlot (r3 = lobby, r4 = slot index, r5 = out 16 bytes, r6 = out id, r7 = wide name
// buffer, r8 = its capacity in characters, r9 = out local byte; each out may be 0) -> r3 = 1/0
void LobbyMemberInfoBySlot(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  const uint32_t m = MemberBySlot(base, L, uint32_t(ctx.r4));
  if (m == 0) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t out16 = uint32_t(ctx.r5), out_id = uint32_t(ctx.r6), name = uint32_t(ctx.r7);
  const uint32_t capacity = uint32_t(ctx.r8), out_local = uint32_t(ctx.r9);
  if (out16 != 0) std::memmove(rex::HostPtr(base, out16), rex::HostPtr(base, m + member::kProgress + 8), 16);
  if (out_id != 0) rex::Store64(base, out_id, rex::Load64(base, m + member::kPlayerId));
  if (name != 0 && capacity != 0) {
    uint32_t length = 0;
    while (length < member::kNameChars && rex::Load16(base, m + member::kName + 2 * length) != 0) ++length;
    if (length < capacity) {
      for (uint32_t i = 0; i < length; ++i) rex::Store16(base, name + 2 * i, rex::Load16(base, m + member::kName + 2 * i));
      rex::Store16(base, name + 2 * length, 0);
    } else {
      rex::Store16(base, name, 0);
    }
  }
  if (out_local != 0) rex::Store8(base, out_local, m == MemberOf(FirstNode(base, L)) ? 1 : 0);
  ctx.r3 = 1;
}

// LobbyMemberSetBySlot (r3 = lobby, r4 = slot index, r5 = 8 bytes or 0, r6 = value A or 0,
// r7 = value B or 0) -> r3 = 1/0
void LobbyMemberSetBySlot(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = MemberBySlot(base, uint32_t(ctx.r3), uint32_t(ctx.r4));
  if (m == 0) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t bytes = uint32_t(ctx.r5), a = uint32_t(ctx.r6), b = uint32_t(ctx.r7);
  if (bytes != 0) std::memmove(rex::HostPtr(base, m + member::kProgress + 8), rex::HostPtr(base, bytes), 8);
  if (a != 0) rex::Store32(base, m + member::kScore, rex::Load32(base, a));
  if (b != 0) rex::Store32(base, m + member::kTrailing, rex::Load32(base, b));
  ctx.r3 = 1;
}

// LobbyMemberPlayerTotal (r3 = lobby) -> r3 = the player counts' sum, modulo 256
void LobbyMemberPlayerTotal(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  uint8_t total = 0;
  for (uint32_t n = FirstNode(base, L); n != ListSentinel(L); n = NextNode(base, n)) {
    total = uint8_t(total + rex::Load8(base, MemberOf(n) + member::kPlayerCount));
  }
  ctx.r3 = total;
}

// LobbyDropRemoteMembers (r3 = lobby) -> r3 = 0: remote members with a connection are disconnected
// and kept; the others leave the platform session and the list.
void LobbyDropRemoteMembers(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  if (ListCount(base, L) > 1) {
    uint32_t n = NextNode(base, FirstNode(base, L));
    while (n != ListSentinel(L)) {
      const uint32_t next = NextNode(base, n), m = MemberOf(n);
      const uint32_t connection = rex::Load32(base, m + member::kPeerConnection);
      if (connection != 0) {
        rex::CallGuest(ctx, base, addr::kMessagingCloseConnection, {L, connection});
        rex::Store8(base, m + member::kInPlayByte, 0);
      } else {
        rex::CallGuest(ctx, base, addr::kLobbySessionRemoveRemote, {L, m});
        rex::GuestStackFrame frame(ctx, base, 4);
        rex::CallGuest(ctx, base, addr::kMemberListErase, {frame.Local(), L + lobby::kPool, n});
      }
      n = next;
    }
  }
  rex::Store32(base, L + lobby::kStateWord, 19);
  rex::Store32(base, L + lobby::kTimer, 240);
  ctx.r3 = 0;
}

// MemberToPlayerEntry (r3 = lobby, r4 = entry array, r5 = member, r6 = index)
void MemberToPlayerEntry(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = uint32_t(ctx.r4) + player_entry::kSize * uint32_t(ctx.r6), m = uint32_t(ctx.r5);
  rex::Store8(base, e + player_entry::kPlayerCount, rex::Load8(base, m + member::kPlayerCount));
  std::memmove(rex::HostPtr(base, e + player_entry::kAddressBlock), rex::HostPtr(base, m + member::kAddressBlock),
               member::kAddressBlockSize);
  rex::Store32(base, e + player_entry::kLinkWord, rex::Load32(base, m + member::kLinkWord));
  rex::Store16(base, e + player_entry::kFigure1, rex::Load16(base, m + member::kFigure1));
  rex::Store16(base, e + player_entry::kFigure2, rex::Load16(base, m + member::kFigure2));
  rex::Store64(base, e + player_entry::kPlayerId, rex::Load64(base, m + member::kPlayerId));
  rex::Store32(base, e + player_entry::kKey, rex::Load32(base, m + member::kKey));
  rex::Store8(base, e + player_entry::kFlagByte, rex::Load8(base, m + member::kFlagByte));
  rex::CallGuest(ctx, base, guest::kWideToNarrowConvert,
                 {0, 0, m + member::kName, 0xFFFFFFFFu, e + player_entry::kName, player_entry::kNameBytes, 0, 0});
  rex::Store8(base, e + player_entry::kName + player_entry::kNameBytes - 1, 0);  // always terminated
  rex::Store8(base, e + player_entry::kPrivateSlot, rex::Load32(base, m + member::kPrivateSlot) != 0 ? 1 : 0);
  rex::Store32(base, e + player_entry::kAttribute, rex::Load32(base, m + member::kAttribute));
  for (uint32_t i = 0; i < 3; ++i) {
    rex::Store64(base, e + player_entry::kProgress + 8 * i, rex::Load64(base, m + member::kProgress + 8 * i));
  }
}

bool TranslateAddress(PPCContext& ctx, uint8_t* base, uint32_t L, uint32_t m) {
  const uint32_t r = uint32_t(rex::CallGuest(ctx, base, guest::kNetXNetXnAddrToInAddr,
                                             {m + member::kAddressBlock, L + lobby::kSessionInfo, m + member::kAddressWord}));
  if (r == 0) return true;
  rex::Store32(base, m + member::kAddressWord, 0);
  return false;
}

// PlayerEntryToMember (r3 = lobby, r4 = member, r5 = entry array, r6 = index, r7 = full copy)
// -> r3 = 0, or E_FAIL when the address cannot be translated
void PlayerEntryToMember(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3), m = uint32_t(ctx.r4);
  const uint32_t e = uint32_t(ctx.r5) + player_entry::kSize * uint32_t(ctx.r6);
  const bool full = uint32_t(ctx.r7) != 0;
  if (full) {
    rex::Store8(base, m + member::kPlayerCount, rex::Load8(base, e + player_entry::kPlayerCount));
    std::memmove(rex::HostPtr(base, m + member::kAddressBlock), rex::HostPtr(base, e + player_entry::kAddressBlock),
                 member::kAddressBlockSize);
    rex::Store32(base, m + member::kLinkWord, rex::Load32(base, e + player_entry::kLinkWord));
    rex::Store16(base, m + member::kFigure1, rex::Load16(base, e + player_entry::kFigure1));
    rex::Store16(base, m + member::kFigure2, rex::Load16(base, e + player_entry::kFigure2));
    if (!TranslateAddress(ctx, base, L, m)) {
      ctx.r3 = kFail;
      return;
    }
    rex::Store64(base, m + member::kPlayerId, rex::Load64(base, e + player_entry::kPlayerId));
    rex::Store32(base, m + member::kKey, rex::Load32(base, e + player_entry::kKey));
    rex::Store8(base, m + member::kFlagByte, rex::Load8(base, e + player_entry::kFlagByte));
    rex::Store32(base, m + member::kLocalUser, 0xFFFFFFFFu);
    {
      // A received name need not be terminated: convert at most 15 bytes, always terminated, so the
      // conversion never reads past the entry and the member's name always ends in the field.
      rex::GuestStackFrame frame(ctx, base, 16);
      const uint32_t narrow = frame.Local();
      std::memmove(rex::HostPtr(base, narrow), rex::HostPtr(base, e + player_entry::kName), 15);
      rex::Store8(base, narrow + 15, 0);
      rex::Store16(base, m + member::kName, 0);
      rex::CallGuest(ctx, base, guest::kNarrowToWideConvert,
                     {0, 0, narrow, 0xFFFFFFFFu, m + member::kName, member::kNameChars});
      rex::Store16(base, m + member::kName + 2 * (member::kNameChars - 1), 0);
    }
    rex::Store32(base, m + member::kPrivateSlot, rex::Load8(base, e + player_entry::kPrivateSlot) != 0 ? 1 : 0);
    rex::Store32(base, m + member::kAttribute, rex::Load32(base, e + player_entry::kAttribute));
    rex::FillGuest(base, m + member::kStateBytes, 0, member::kStateByteCount);
    rex::Store32(base, m + member::kTrailing, rex::Load32(base, L + lobby::kExpectedMembers) - 1);
    rex::Store32(base, m + member::kScore, 0);
  } else {
    if (!TranslateAddress(ctx, base, L, m)) {
      ctx.r3 = kFail;
      return;
    }
    rex::Store32(base, m + member::kKey, rex::Load32(base, e + player_entry::kKey));
    rex::Store32(base, m + member::kAttribute, rex::Load32(base, e + player_entry::kAttribute));
    if (int32_t(rex::Load32(base, L + lobby::kStateWord)) >= 9 ||
        rex::Load64(base, m + member::kProgress) >= rex::Load64(base, e + player_entry::kProgress)) {
      ctx.r3 = 0;
      return;
    }
  }
  for (uint32_t i = 0; i < 3; ++i) {
    rex::Store64(base, m + member::kProgress + 8 * i, rex::Load64(base, e + player_entry::kProgress + 8 * i));
  }
  ctx.r3 = 0;
}

// OnlineListPosition (r3 = lobby, r4 = key) -> r3 = 1-based slot position or 0
void OnlineListPosition(PPCContext& ctx, uint8_t* base) { ctx.r3 = SlotPosition(base, uint32_t(ctx.r3), uint32_t(ctx.r4)); }

// SortKeyPairs (r3 = first pair, r4 = end): 8-byte pairs {sort key, value} by the unsigned sort key.
void SortKeyPairs(PPCContext& ctx, uint8_t* base) {
  const uint32_t first = uint32_t(ctx.r3), end = uint32_t(ctx.r4);
  if (end <= first) return;
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  for (uint32_t p = first; p + 8 <= end; p += 8) pairs.emplace_back(rex::Load32(base, p), rex::Load32(base, p + 4));
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < pairs.size(); ++i) {
    rex::Store32(base, first + 8 * uint32_t(i), pairs[i].first);
    rex::Store32(base, first + 8 * uint32_t(i) + 4, pairs[i].second);
  }
}

// Lays one pair per member entry (at most eight) on the frame and sorts them; returns the count.
template <typename KeyOf, typename ValueOf>
uint32_t SortedMemberPairs(PPCContext& ctx, uint8_t* base, uint32_t L, uint32_t pairs, KeyOf key_of, ValueOf value_of) {
  uint32_t count = 0;
  for (uint32_t n = FirstNode(base, L); n != ListSentinel(L) && count < node_pool::kCapacity; n = NextNode(base, n)) {
    rex::Store32(base, pairs + 8 * count, key_of(MemberOf(n)));
    rex::Store32(base, pairs + 8 * count + 4, value_of(MemberOf(n)));
    ++count;
  }
  rex::CallGuest(ctx, base, addr::kSortKeyPairs, {pairs, pairs + 8 * count});
  return count;
}

// LobbySlotListOrder (r3 = lobby): the member keys from the members by rising attribute word.
void LobbySlotListOrder(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  rex::GuestStackFrame frame(ctx, base, 8 * node_pool::kCapacity);
  const uint32_t pairs = frame.Local();
  const uint32_t count = SortedMemberPairs(
      ctx, base, L, pairs, [&](uint32_t m) { return rex::Load32(base, m + member::kAttribute); },
      [&](uint32_t m) { return rex::Load32(base, m + member::kKey); });
  const uint32_t expected = rex::Load32(base, L + lobby::kExpectedMembers);
  uint32_t i = 0;
  for (; i < expected && i < count && i < lobby::kMaxMembers; ++i) {
    rex::Store32(base, L + lobby::kMemberKeys + 4 * i, rex::Load32(base, pairs + 8 * i + 4));
  }
  for (; i < lobby::kMaxMembers; ++i) rex::Store32(base, L + lobby::kMemberKeys + 4 * i, 0xFFFFFFFFu);
}

// LobbyRankAfterRound (r3 = lobby): members who just played move behind those who waited.
void LobbyRankAfterRound(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  if (ListCount(base, L) == 0) return;
  rex::GuestStackFrame frame(ctx, base, 8 * node_pool::kCapacity);
  const uint32_t pairs = frame.Local();
  const uint32_t count = SortedMemberPairs(
      ctx, base, L, pairs,
      [&](uint32_t m) {
        const uint32_t a = rex::Load32(base, m + member::kAttribute);
        return SlotPosition(base, L, rex::Load32(base, m + member::kKey)) != 0 ? (a & 0x00FFFFFFu) | 0xF0000000u : a;
      },
      [](uint32_t m) { return m + member::kKey; });
  for (uint32_t n = 0; n < count; ++n) {
    const uint32_t key_at = rex::Load32(base, pairs + 8 * n + 4);
    rex::Store32(base, key_at - member::kKey + member::kAttribute, n);
  }
}

}  // namespace

REX_GUEST_FUNCTION(addr::kLobbyIsLocalMember, LobbyIsLocalMember)
REX_GUEST_FUNCTION(addr::kLobbyHostMember, LobbyHostMember)
REX_GUEST_FUNCTION(addr::kLobbyMemberFigureMaxima, LobbyMemberFigureMaxima)
REX_GUEST_FUNCTION(addr::kLobbyMemberInfoBySlot, LobbyMemberInfoBySlot)
REX_GUEST_FUNCTION(addr::kLobbyMemberSetBySlot, LobbyMemberSetBySlot)
REX_GUEST_FUNCTION(addr::kLobbyMemberPlayerTotal, LobbyMemberPlayerTotal)
REX_GUEST_FUNCTION(addr::kLobbyDropRemoteMembers, LobbyDropRemoteMembers)
REX_GUEST_FUNCTION(addr::kMemberToPlayerEntry, MemberToPlayerEntry)
REX_GUEST_FUNCTION(addr::kPlayerEntryToMember, PlayerEntryToMember)
REX_GUEST_FUNCTION(addr::kOnlineListPosition, OnlineListPosition)
REX_GUEST_FUNCTION(addr::kSortKeyPairs, SortKeyPairs)
REX_GUEST_FUNCTION(addr::kLobbySlotListOrder, LobbySlotListOrder)
REX_GUEST_FUNCTION(addr::kLobbyRankAfterRound, LobbyRankAfterRound)

}  // namespace game::online
