// The entry points through which the game's screens start the online lobby, ask what it is doing
// and ask it to leave. Most are guarded by the lobby's registry life, so a screen may call them at
// any time, also when no online session exists.
#include "../../protocol/src/protocol_internal.h"
#include "game/core/addresses.h"
#include "game/top_level/registry_addresses.h"
#include "guest/numeric.h"
#include "rex/function_table.h"

namespace game::online {
namespace {

using namespace protocol;
constexpr uint32_t L = addr::kOnlineLobby, kPart = addr::kOnlineLobbyRegistryPart;
constexpr uint32_t kStartBlockSize = 34, kMemberExtraSize = 16;
constexpr uint32_t kLeaveRequest = lobby::kRoomBytes + 4;
// The name's local wide buffer: a member's whole name field and a terminator, so that a name that fills
// the field is copied rather than refused as too long.
constexpr uint32_t kNameChars = member::kNameChars + 1;

// OnlineLobbyStart (r3 = 34 start bytes, r4 = 16 member extra bytes) -> as RegistryAddChildPriority
void OnlineLobbyStart(PPCContext& ctx, uint8_t* base) {
  std::memmove(rex::HostPtr(base, L + lobby::kSettings), rex::HostPtr(base, uint32_t(ctx.r3)), kStartBlockSize);
  std::memmove(rex::HostPtr(base, L + lobby::kMemberExtra), rex::HostPtr(base, uint32_t(ctx.r4)), kMemberExtraSize);
  ctx.r3 = rex::CallGuest(ctx, base, tl::kRegistryAddChildPriority, {kPart, addr::kLobbyRegistryName, 0});
}

void OnlineLobbyIsActive(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuestU8(ctx, base, tl::kRegistryIsAlive, {kPart}) != 0 &&
                   rex::Load8(base, L + lobby::kClosing) == 0 &&
                   rex::CallGuestU8(ctx, base, tl::kRegistryIsEnding, {kPart}) == 0
               ? 1
               : 0;
}
void OnlineLobbyStateIs10(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuestU8(ctx, base, tl::kRegistryIsRunning, {kPart}) != 0 && StateWord(base, L) == 10 ? 1 : 0;
}
void OnlineLobbyHasNotice(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuestU8(ctx, base, tl::kRegistryIsRunning, {kPart}) != 0 &&
                   rex::Load32(base, L + lobby::kNoticeCode) != 0
               ? 1
               : 0;
}
void OnlineLobbyConnectionLost(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::Load8(base, L + lobby::kConnectionLost); }

void Forward(PPCContext& ctx, uint8_t* base, uint32_t fn) {
  ctx.r3 = rex::CallGuestU8(ctx, base, tl::kRegistryIsRunning, {kPart}) != 0 ? rex::CallGuest(ctx, base, fn, {L}) : 0;
}
void OnlineLobbyEndPlay(PPCContext& ctx, uint8_t* base) { Forward(ctx, base, addr::kLobbyEndPlay); }
void OnlineLobbySignalReady(PPCContext& ctx, uint8_t* base) { Forward(ctx, base, addr::kLobbySignalReady); }

void OnlineLobbySetInPlaySent(PPCContext& ctx, uint8_t* base) {
  const uint8_t value = uint8_t(ctx.r3);
  if (rex::CallGuestU8(ctx, base, tl::kRegistryIsRunning, {kPart}) != 0)
    rex::Store8(base, L + lobby::kInPlaySent, value);
}

// OnlineLobbyTakeAllowance () -> 1 when the lowered allowance is 0 or more; it keeps counting below 0.
void OnlineLobbyTakeAllowance(PPCContext& ctx, uint8_t* base) {
  if (rex::CallGuestU8(ctx, base, tl::kRegistryIsRunning, {kPart}) == 0) {
    ctx.r3 = 0;
    return;
  }
  const int32_t a = int32_t(uint32_t(int64_t(int32_t(rex::Load32(base, L + lobby::kAllowance))) - 1));
  rex::Store32(base, L + lobby::kAllowance, uint32_t(a));
  ctx.r3 = a >= 0 ? 1 : 0;
}

// A link figure's rating, in single precision as the game's data scales it: truncated toward zero
// with the processor's saturation (NaN the most negative value) and held to at most 10.
int32_t Rating(uint8_t* base, uint32_t figure) {
  const float scaled = guest::RoundToSingle(double(float(figure)) * double(rex::LoadF32(base, addr::kAllowanceScale)));
  const float rated = guest::RoundToSingle(double(scaled) + double(rex::LoadF32(base, addr::kAllowanceBias)));
  return std::min(guest::TruncateToInt32(rated), int32_t(10));
}

// OnlineLobbyAnnounce (r3 = pointer to a 32-bit value): announces the value to the members and
// rates the allowance from the best second link figure among the slot holders; a console that does
// not host gets that rating less its own figure's.
void OnlineLobbyAnnounce(PPCContext& ctx, uint8_t* base) {
  const uint32_t value = uint32_t(ctx.r3);
  rex::Store32(base, L + lobby::kAllowance, 0);
  if (rex::CallGuestU8(ctx, base, tl::kRegistryIsRunning, {kPart}) == 0) return;
  rex::CallGuest(ctx, base, addr::kSessionAnnounceWord, {L, value});
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t best = frame.Local();
  rex::Store32(base, best, 0);
  rex::CallGuest(ctx, base, addr::kLobbyMemberFigureMaxima, {L, 0, best});
  int32_t allowance = Rating(base, rex::Load32(base, best));
  if (rex::Load32(base, L + lobby::kHostFlag) == 0) {
    const uint32_t own = ListCount(base, L) == 0 ? 0 : rex::Load16(base, FirstMember(base, L) + member::kFigure2);
    allowance = int32_t(uint32_t(allowance) - uint32_t(Rating(base, own)));
  }
  rex::Store32(base, L + lobby::kAllowance, uint32_t(allowance));
}

// OnlineLobbyQueueInPlayData / OnlineLobbySendInPlayBlock (r3 = data, r4 = length): handed to the
// lobby while it runs; the lobby's own checks bound the length.
void OnlineLobbyQueueInPlayData(PPCContext& ctx, uint8_t* base) {
  const uint32_t data = uint32_t(ctx.r3), length = uint32_t(ctx.r4);
  if (rex::CallGuestU8(ctx, base, tl::kRegistryIsRunning, {kPart}) != 0)
    rex::CallGuest(ctx, base, addr::kLobbyQueueInPlayData, {L, data, length});
}
void OnlineLobbySendInPlayBlock(PPCContext& ctx, uint8_t* base) {
  const uint32_t data = uint32_t(ctx.r3), length = uint32_t(ctx.r4);
  if (rex::CallGuestU8(ctx, base, tl::kRegistryIsRunning, {kPart}) != 0)
    rex::CallGuest(ctx, base, addr::kLobbySendInPlayBlock, {L, data, length});
}

// OnlineLobbyGetSlotMember (r3 = slot, r4 = 16-byte member state out, r5 = player id out, r6 = name
// out, r7 = its size in bytes, r8 = is-local byte out) -> 1 found: the name as UTF-8 within the size,
// its last byte 0. Unguarded.
void OnlineLobbyGetSlotMember(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = uint32_t(ctx.r3), state = uint32_t(ctx.r4), id = uint32_t(ctx.r5), name = uint32_t(ctx.r6);
  const uint32_t size = uint32_t(ctx.r7), local = uint32_t(ctx.r8);
  rex::GuestStackFrame frame(ctx, base, 2 * kNameChars);
  const uint32_t wide = frame.Local();
  const bool found = (rex::CallGuest(ctx, base, addr::kLobbyMemberInfoBySlot, {L, slot, state, id, wide, kNameChars, local}) &
                      0xFF) != 0;
  if (found && name != 0) {
    rex::CallGuest(ctx, base, core::addr::kWideToUtf8, {name, wide, size});
    if (size != 0) rex::Store8(base, name + size - 1, 0);
  }
  ctx.r3 = found ? 1 : 0;
}

// OnlineLobbySetSlotValues (r3 = slot, r4 = 8 bytes, r5 = word A, r6 = word B; each may be 0) -> 1
// when the slot's member took them. Unguarded.
void OnlineLobbySetSlotValues(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuest(ctx, base, addr::kLobbyMemberSetBySlot, {L, ctx.r3, ctx.r4, ctx.r5, ctx.r6}) & 0xFF;
}

void OnlineLobbyRoundRecord(PPCContext& ctx, uint8_t*) { ctx.r3 = L + lobby::kRoundRecord; }

// OnlineLobbyPlayerCount (r3 = keys only) -> the expected members, or the members' 8-bit player total
void OnlineLobbyPlayerCount(PPCContext& ctx, uint8_t* base) {
  if (uint8_t(ctx.r3) != 0) {
    ctx.r3 = rex::Load32(base, L + lobby::kExpectedMembers);
    return;
  }
  ctx.r3 = rex::CallGuest(ctx, base, addr::kLobbyMemberPlayerTotal, {L}) & 0xFF;
}

bool InRoom(uint32_t mode) { return mode == kModeHostRoom || mode == kModeClientRoom; }

void OnlineLobbyLeaveAllowed(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuestU8(ctx, base, tl::kRegistryIsAlive, {kPart}) != 0 &&
                   (!InRoom(CurrentMode(ctx, base, L)) || StateWord(base, L) == 18)
               ? 1
               : 0;
}

// OnlineLobbyLeave () -> 0 not alive, 1 asked through the leave byte or already leaving, else the
// registry's answer to the end request
void OnlineLobbyLeave(PPCContext& ctx, uint8_t* base) {
  if (rex::CallGuestU8(ctx, base, tl::kRegistryIsAlive, {kPart}) == 0) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t mode = CurrentMode(ctx, base, L);
  if (rex::Load8(base, L + lobby::kClosing) != 0 || mode == kModeLeave || mode == kModeError) {
    ctx.r3 = 1;
    return;
  }
  if (InRoom(mode)) {
    rex::Store8(base, L + kLeaveRequest, 1);
    ctx.r3 = 1;
    return;
  }
  ctx.r3 = rex::CallGuest(ctx, base, tl::kRegistryRequestEnd, {kPart});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kOnlineLobbyStart, OnlineLobbyStart)
REX_GUEST_FUNCTION(addr::kOnlineLobbyIsActive, OnlineLobbyIsActive)
REX_GUEST_FUNCTION(addr::kOnlineLobbyStateIs10, OnlineLobbyStateIs10)
REX_GUEST_FUNCTION(addr::kOnlineLobbyHasNotice, OnlineLobbyHasNotice)
REX_GUEST_FUNCTION(addr::kOnlineLobbyConnectionLost, OnlineLobbyConnectionLost)
REX_GUEST_FUNCTION(addr::kOnlineLobbyEndPlay, OnlineLobbyEndPlay)
REX_GUEST_FUNCTION(addr::kOnlineLobbySignalReady, OnlineLobbySignalReady)
REX_GUEST_FUNCTION(addr::kOnlineLobbySetInPlaySent, OnlineLobbySetInPlaySent)
REX_GUEST_FUNCTION(addr::kOnlineLobbyTakeAllowance, OnlineLobbyTakeAllowance)
REX_GUEST_FUNCTION(addr::kOnlineLobbyAnnounce, OnlineLobbyAnnounce)
REX_GUEST_FUNCTION(addr::kOnlineLobbyQueueInPlayData, OnlineLobbyQueueInPlayData)
REX_GUEST_FUNCTION(addr::kOnlineLobbySendInPlayBlock, OnlineLobbySendInPlayBlock)
REX_GUEST_FUNCTION(addr::kOnlineLobbyGetSlotMember, OnlineLobbyGetSlotMember)
REX_GUEST_FUNCTION(addr::kOnlineLobbySetSlotValues, OnlineLobbySetSlotValues)
REX_GUEST_FUNCTION(addr::kOnlineLobbyRoundRecord, OnlineLobbyRoundRecord)
REX_GUEST_FUNCTION(addr::kOnlineLobbyPlayerCount, OnlineLobbyPlayerCount)
REX_GUEST_FUNCTION(addr::kOnlineLobbyLeaveAllowed, OnlineLobbyLeaveAllowed)
REX_GUEST_FUNCTION(addr::kOnlineLobbyLeave, OnlineLobbyLeave)

}  // namespace game::online
