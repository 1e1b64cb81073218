// The room protocol's three handlers on an event built from any bytes: byte 0 picks the handler
// (bits 0-1: received data, connection status, join request), the lobby's side (bit 2: host) and
// the status of a status event (bits 3-4); byte 1 is the session state word; the rest is the
// payload, which ends at a no-access page. Every input starts from the same lobby (its own entry
// and one peer). Whatever the bytes, the member list stays whole and within its eight nodes, and
// the member keys within their eight.
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/online/addresses.h"
#include "game/online/lobby_layout.h"
#include "game/shell/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "guest/containers.h"
#include "guest/msglib.h"
#include "rex/dispatcher.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace {

uint32_t Append(rex::fuzzing::Harness& h, PPCContext& ctx, uint32_t L, uint32_t record, uint32_t word, uint32_t key,
                uint32_t connection) {
  uint8_t* base = h.base();
  std::memset(rex::HostPtr(base, record), 0, game::online::member::kSize);
  rex::Store32(base, record + game::online::member::kAddressBlock, word);
  rex::Store32(base, record + game::online::member::kKey, key);
  rex::Store8(base, record + game::online::member::kPlayerCount, 1);
  rex::Store32(base, record + game::online::member::kPeerConnection, connection);
  h.Call(ctx, game::on::kMemberListPushBack, {L + game::online::lobby::kPool, record});
  return rex::Load32(base, L + game::online::lobby::kListSentinel + game::online::member_node::kPrev) + game::online::member_node::kMember;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& h = rex::fuzzing::Harness::Get();
  uint8_t* base = h.base();
  PPCContext ctx = h.Context();
  static const uint32_t L = [&] {
    h.UseGuardedAllocator(game::top_level::addr::kOperatorNew, game::top_level::addr::kOperatorDelete, 1u << 20);
    // The game's broadcast registry and the front end's transitions are not part of this target: a
    // broadcast the lobby sends reaches no listener, and a transition shows at once and does nothing.
    h.dispatcher().SetFunction(game::shell::addr::kBroadcastSend, &rex::fuzzing::DoesNothing);
    for (uint32_t routine : {game::sh::kUiTransitionInit, game::sh::kUiTransitionUpdate, game::sh::kUiTransitionShow,
                             game::sh::kUiTransitionSetDrawOrder, game::sh::kUiTransitionSetAuxFlag,
                             game::sh::kUiTransitionHide, game::sh::kUiTransitionReset}) {
      h.dispatcher().SetFunction(routine, &rex::fuzzing::DoesNothing);
    }
    h.dispatcher().SetFunction(game::sh::kUiTransitionIsShown, &rex::fuzzing::Answers<1>);
    h.dispatcher().SetFunction(game::sh::kUiTransitionIsIdle, &rex::fuzzing::Answers<1>);
    h.dispatcher().SetFunction(game::sh::kUiTransitionRefresh, &rex::fuzzing::Answers<0>);
    // Leaving (mode 7) and the notice (mode 1) are entered by the handlers but run by the session
    // modes, not here: their enter handlers ask services this target does not link.
    rex::Store32(base, game::on::kSessionModeTable + game::online::kModeLeave * game::online::mode_record::kSize +
                           game::online::mode_record::kEnter, 0);
    rex::Store32(base, game::on::kSessionModeTable + game::online::kModeError * game::online::mode_record::kSize +
                           game::online::mode_record::kEnter, game::on::kLobbyEventStandIn);
    return uint32_t(h.memory().SystemHeapAlloc(game::online::lobby::kSize));
  }();
  static const uint32_t record = uint32_t(h.memory().SystemHeapAlloc(game::online::member::kSize));
  static const uint32_t slot = uint32_t(h.memory().SystemHeapAlloc(4));
  if (size < 2) return 0;
  std::memset(rex::HostPtr(base, L), 0, game::online::lobby::kSize);
  h.Call(ctx, game::on::kOnlineSessionConstruct, {L});
  rex::Store32(base, L + game::online::lobby::kVtable, game::on::kOnlineLobbyVtable);
  rex::Store32(base, L + game::online::lobby::kSessionHandle, 0xFFFFFFFFu);
  const bool host = (data[0] & 4) != 0;
  rex::Store32(base, L + game::online::lobby::kHostFlag, host ? 1 : 0);
  rex::Store32(base, L + game::online::lobby::kStateWord, data[1]);
  rex::Store8(base, L + game::online::lobby::kSettings + 1, 4);
  rex::Store8(base, L + game::online::lobby::kSettings + 2, 4);
  {
    // A client waiting in mode 5 for the host's answer: laid, not entered (entering 5 runs the join
    // step, which is not part of this target).
    guest::GuestDeque modes(ctx, base, L + game::online::lobby::kModeStack, 4);
    uint8_t be[4];
    rex::StoreBE32(be, 5);
    modes.PushBack(be);
  }
  Append(h, ctx, L, record, 0x0A000001, 0, 0);
  const uint32_t peer = Append(h, ctx, L, record, 0x0A000002, 1, 0x4D430001);

  const std::vector<uint8_t> payload(data + 2, data + size);
  const uint32_t bytes = h.guarded().Place(payload);
  const uint32_t e = h.guarded().Allocate(guest::msglib::event::kHeaderSize);
  std::memset(rex::HostPtr(base, e), 0, guest::msglib::event::kHeaderSize);
  const uint32_t which = data[0] & 3;
  static constexpr uint32_t kKinds[] = {1, 7, 8, 1};
  rex::Store32(base, e + guest::msglib::event::kKind, kKinds[which]);
  if (kKinds[which] == 8) {
    rex::Store32(base, e + guest::msglib::event::kRequestPayload, bytes);
    rex::Store32(base, e + guest::msglib::event::kRequestLength, uint32_t(payload.size()));
  } else {
    rex::Store32(base, e + guest::msglib::event::kConnection, 0x4D430001);
    rex::Store32(base, e + guest::msglib::event::kContext, peer);
    rex::Store32(base, e + guest::msglib::event::kStatus, (data[0] >> 3) & 3);
    rex::Store32(base, e + guest::msglib::event::kPayload, bytes);
    rex::Store32(base, e + guest::msglib::event::kLength, uint32_t(payload.size()));
  }
  rex::Store32(base, slot, e);
  static constexpr uint32_t kHandlers[] = {game::on::kLobbyOnPeerMessage, game::on::kLobbyOnConnectionStatus,
                                           game::on::kLobbyOnJoinRequest, game::on::kLobbyOnPeerMessage};
  h.Call(ctx, kHandlers[which], {L, slot});

  // The list: linked both ways, at most eight entries, its count right; at most eight keys.
  const uint32_t sentinel = L + game::online::lobby::kListSentinel;
  uint32_t n = rex::Load32(base, sentinel), prev = sentinel, count = 0;
  for (; n != sentinel; prev = n, n = rex::Load32(base, n)) {
    if (rex::Load32(base, n + game::online::member_node::kPrev) != prev || ++count > 8) __builtin_trap();
  }
  if (count != rex::Load32(base, L + game::online::lobby::kListCount)) __builtin_trap();
  if (rex::Load32(base, L + game::online::lobby::kExpectedMembers) > 8) __builtin_trap();
  h.EndInput();
  // The next input builds the lobby anew over this one's.
  h.ReleaseAllocations();
  return 0;
}
