// The browser mode's update: each frame it keeps the search going, lets the player (or the automatic
// choice) pick a session of the current list and, once one is picked, prepares the lobby to join it
// and enters the session-creating mode on top of itself. Backing out returns to the mode below; an
// automatic search that finds nothing makes the lobby host a session of its own.
#include <cstring>

#include "game/input/addresses.h"
#include "game/online/addresses.h"
#include "game/online/lobby_layout.h"
#include "game/services/addresses.h"
#include "game/text_draw/addresses.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "session_internal.h"

namespace game::online {
namespace {

constexpr uint32_t kRefreshButton = 8;
constexpr uint32_t kNothingToJoin = 7;

void Raise(PPCContext& ctx, uint8_t* base, uint32_t L, uint32_t slot) { rex::CallVirtual(ctx, base, L, slot); }

// Back to the mode below with notice 7: a host, or an invitation, that finds nothing to join.
void LeaveWithNothing(PPCContext& ctx, uint8_t* base, uint32_t L) {
  Raise(ctx, base, L, lobby::kEventListChanged);
  Raise(ctx, base, L, lobby::kEventSelectionChanged);
  rex::Store32(base, L + lobby::kNoticeCode, kNothingToJoin);
  rex::CallGuest(ctx, base, addr::kSessionModeSwitch, {L, kModeReturn});
}

// Nothing to join: a host goes back; anyone else creates a session of its own.
void NothingToJoin(PPCContext& ctx, uint8_t* base, uint32_t L) {
  if (rex::Load32(base, L + lobby::kHostFlag) != 0) {
    LeaveWithNothing(ctx, base, L);
    return;
  }
  Raise(ctx, base, L, lobby::kEventSelectionChanged);
  rex::CallGuest(ctx, base, addr::kSessionModeSwitch, {L, kModeCreate});
}

void Choose(PPCContext& ctx, uint8_t* base, uint32_t L, const guest::GuestVector& list, uint32_t index) {
  const uint32_t entry = list.At(index);
  rex::Store32(base, L + lobby::kSelectedEntry, index);
  std::memmove(rex::HostPtr(base, L + lobby::kSessionInfo), rex::HostPtr(base, entry + session_entry::kInfo), session_entry::kInfoSize);
  rex::Store32(base, L + lobby::kPublicSlots, rex::Load32(base, entry + session_entry::kPublicSlots));
  rex::Store32(base, L + lobby::kPrivateSlots, rex::Load32(base, entry + session_entry::kPrivateSlots));
  if (rex::Load32(base, L + lobby::kListCount) != 0) {
    const uint32_t m = rex::Load32(base, L + lobby::kListSentinel + member_node::kNext) + member_node::kMember;
    rex::Store16(base, m + member::kFigure1, rex::Load16(base, entry + session_entry::kFigure1));
    rex::Store16(base, m + member::kFigure2, rex::Load16(base, entry + session_entry::kFigure2));
  }
  if (rex::Load8(base, L + lobby::kOwnTransport) != 0)
    rex::CallGuest(ctx, base, addr::kTransportClearResults, {L + lobby::kTransport});
  rex::CallGuest(ctx, base, addr::kLobbyResetRequests, {L});
  rex::Store32(base, L + lobby::kSelectedEntry, 0xFFFFFFFFu);
  Raise(ctx, base, L, lobby::kEventSelectionChanged);
  rex::Store32(base, L + lobby::kHostFlag, 0);
  rex::CallGuest(ctx, base, addr::kSessionModePush, {L, kModeCreate});
}

uint32_t BrowseUpdate(PPCContext& ctx, uint8_t* base, uint32_t L) {
  const bool invited = rex::Load32(base, L + lobby::kInvitationFlag) != 0;
  const bool own = rex::Load8(base, L + lobby::kOwnTransport) != 0;
  const bool quick = rex::Load8(base, L + lobby::kQuickMatch) != 0;
  int32_t R = 0;
  if (!invited && ((rex::CallVirtual(ctx, base, L, lobby::kEventBackOut) & 0xFF) != 0 ||
                   (rex::CallGuest(ctx, base, services::addr::kJoinRequestPendingFor, {0xFFFFFFFFu}) & 0xFF) != 0)) {
    Raise(ctx, base, L, lobby::kEventListChanged);
    Raise(ctx, base, L, lobby::kEventSelectionChanged);
    rex::CallGuest(ctx, base, addr::kSessionModeSwitch, {L, kModeReturn});
    return 0;
  }
  uint32_t list_at;
  if (own) {
    R = rex::LowS32(rex::CallGuest(ctx, base, addr::kTransportPump, {L + lobby::kTransport}));
    if (R < 0) {
      Raise(ctx, base, L, lobby::kEventListChanged);
      return uint32_t(R);
    }
    list_at = L + lobby::kLocalSessions;
  } else {
    if (rex::Load32(base, L + lobby::kSearchFlag) != 0) return uint32_t(rex::CallGuest(ctx, base, addr::kLobbySearchStep, {L}));
    list_at = L + lobby::kOnlineSessions;
  }
  if (own && invited) return uint32_t(R);
  guest::GuestVector list(ctx, base, list_at, session_entry::kSize);
  if (!own) {
    if (list.size() == 0) {
      if (invited) {
        LeaveWithNothing(ctx, base, L);
        return uint32_t(R);
      }
      if (quick) {
        NothingToJoin(ctx, base, L);
        return uint32_t(R);
      }
      Raise(ctx, base, L, lobby::kEventListChanged);
    } else {
      if (!invited && !quick) Raise(ctx, base, L, lobby::kEventListChanged);
      const auto pending = session::QualityPass(ctx, base, L);
      if (pending == 0u) {
        rex::Store32(base, L + lobby::kQosDone, 1);
        if (invited) {
          Choose(ctx, base, L, list, 0);
          return uint32_t(R);
        }
        if (rex::Load8(base, L + lobby::kPlayModeByte) == 0) Raise(ctx, base, L, lobby::kEventListChanged);
      } else if (invited) {
        return uint32_t(R);
      }
    }
  }
  const bool busy = rex::Load32(base, L + lobby::kQosRunning) != 0 && rex::Load32(base, L + lobby::kQosDone) == 0;
  if (!quick) {
    // A pick outside the current list names no session: it counts as no pick.
    const int32_t p = rex::LowS32(rex::CallVirtual(ctx, base, L, lobby::kEventPicked));
    if (p >= 0 && uint32_t(p) < list.size()) {
      Choose(ctx, base, L, list, uint32_t(p));
      return uint32_t(R);
    }
    if (own || busy) return uint32_t(R);
    if (rex::LowS32(rex::CallGuest(ctx, base, input::addr::kInputPlayerPressing, {kRefreshButton, 0})) >= 0) {
      rex::CallGuest(ctx, base, input::addr::kUiSoundConfirm);
      rex::CallGuest(ctx, base, addr::kSessionModeSwitch, {L, kModeBrowse});
    }
    return uint32_t(R);
  }
  if (busy) return uint32_t(R);
  const int32_t n = int32_t(list.size()) - int32_t(rex::Load32(base, L + lobby::kQosUnreachable));
  if (n <= 0) {
    NothingToJoin(ctx, base, L);
    return uint32_t(R);
  }
  const uint32_t pick = uint32_t(rex::CallGuest(ctx, base, text_draw::addr::kRandomStreamNext, {0})) % uint32_t(n);
  Choose(ctx, base, L, list, pick);
  return uint32_t(R);
}

void LobbyBrowseUpdate(PPCContext& ctx, uint8_t* base) { ctx.r3 = BrowseUpdate(ctx, base, uint32_t(ctx.r3)); }

}  // namespace

REX_GUEST_FUNCTION(addr::kLobbyBrowseUpdate, LobbyBrowseUpdate)

}  // namespace game::online
