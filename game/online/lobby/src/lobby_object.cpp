// The online lobby object: its construction at start-up and destruction at exit, its deleting
// destructors, and the registry operations that start, run and end online play.
#include "game/assets/addresses.h"
#include "game/assets/id_object_layout.h"
#include "game/graphics/addresses.h"
#include "game/hud/addresses.h"
#include "game/online/addresses.h"
#include "game/services/addresses.h"
#include "game/shell/addresses.h"
#include "game/shell/front_layout.h"
#include "game/top_level/heap_addresses.h"
#include "game/top_level/registry_addresses.h"
#include "game/top_level/registry_layout.h"
#include "guest/containers.h"
#include "guest/imports.h"
#include "guest/startup.h"
#include "lobby_internal.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"

namespace game::online {
namespace {

// LobbyStart reads anchor positions from this asset and LobbyRoomShow creates the talk indicators
// from it, each with its own element key.
constexpr uint32_t kLayoutAsset = 0x110041;

// The map's state lives in guest memory inside the transition, so a wrapper made here for Release
// works on the same map that an earlier wrapper constructed.
guest::GuestMap TransitionMap(PPCContext& ctx, uint8_t* base, uint32_t transition) {
  return guest::GuestMap(ctx, base, transition + shell::ui_transition::kAnchors, assets::kLayoutPointNodeSize);
}

// A transition as its owner's constructor leaves it: an empty anchor map, trailing floats 0.0.
void ConstructTransition(PPCContext& ctx, uint8_t* base, uint32_t transition) {
  TransitionMap(ctx, base, transition).Construct();
  rex::StoreF32(base, transition + shell::ui_transition::kX, 0.0f);
  rex::StoreF32(base, transition + shell::ui_transition::kY, 0.0f);
}

// OnlineSessionConstruct (r3 = lobby) -> r3 = lobby
void OnlineSessionConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  // OnlineLobbyConstruct calls this routine first and then overwrites the same word with its own
  // vtable, so this value stays only for a plain session object.
  rex::Store32(base, L + lobby::kVtable, addr::kOnlineSessionVtable);
  guest::GuestDeque(ctx, base, L + lobby::kModeStack, 4).Construct();
  // The first of these three words is the pointer OnlineSessionDestruct hands to operator delete,
  // so it must not keep leftover memory contents. The online list below follows the same rule.
  rex::FillGuest(base, L + lobby::kLocalSessions, 0, 12);
  rex::Store32(base, L + lobby::kTransport + lan_transport::kState, 0);
  rex::FillGuest(base, L + lobby::kOnlineSessions, 0, 12);
  rex::Store32(base, L + lobby::kPool + node_pool::kVtable, addr::kLobbyNodePoolVtable);
  rex::FillGuest(base, L + lobby::kNodes, 0, node_pool::kCapacity * member_node::kSize + 4);
  // The sentinel now points at itself, so a list walk that starts at FirstNode ends at once
  // instead of following a zero link.
  detail::ListMakeEmpty(base, L);
  rex::CallGuest(ctx, base, graphics::addr::kVoiceChatRecordInit, {L + lobby::kVoiceObject});
  ctx.r3 = L;
}

// OnlineLobbyConstruct (r3 = lobby) -> r3 = lobby
void OnlineLobbyConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, addr::kOnlineSessionConstruct, {L});
  rex::Store32(base, L + lobby::kVtable, addr::kOnlineLobbyVtable);
  rex::CallGuest(ctx, base, top_level::addr::kRegistryObjectConstruct, {L + lobby::kRegistryPart});
  // This part sits at a fixed offset inside the lobby. LobbyStart, LobbyUpdate and LobbyEnd
  // receive its address and subtract that offset to get back to the lobby.
  rex::Store32(base, L + lobby::kRegistryPart, addr::kLobbyRegistryVtable);
  for (uint32_t dialog : {L + lobby::kDialogA, L + lobby::kDialogB}) {
    rex::CallGuest(ctx, base, top_level::addr::kRegistryObjectConstruct, {dialog});
    rex::Store32(base, dialog, addr::kLobbyDialogVtable);
    // The fill begins after the registry object, which keeps the vtable just stored, and stops
    // where the dialog's transition begins, which is constructed separately.
    rex::FillGuest(base, dialog + top_level::registry_object::kSize, 0,
                   lobby::kDialogTransition - top_level::registry_object::kSize);
    ConstructTransition(ctx, base, dialog + lobby::kDialogTransition);
  }
  for (uint32_t i = 0; i < lobby::kTransitionCount; ++i) ConstructTransition(ctx, base, L + lobby::Transition(i));
  rex::Store32(base, L + lobby::kWaitIcon, 0);
  // 24 bytes hold two anchors of three floats each, and zero bits read as 0.0.
  rex::FillGuest(base, L + lobby::kAnchorA, 0, 24);
  ctx.r3 = L;
}

// OnlineSessionDestruct (r3 = lobby)
void OnlineSessionDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  // When OnlineLobbyDestruct calls this, the lobby half is already gone, so the object goes back
  // to the session vtable before the rest is taken down.
  rex::Store32(base, L + lobby::kVtable, addr::kOnlineSessionVtable);
  rex::CallGuest(ctx, base, graphics::addr::kVoiceChatEngineRelease, {L + lobby::kVoiceObject});
  for (uint32_t list : {L + lobby::kOnlineSessions, L + lobby::kLocalSessions}) {
    rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {rex::Load32(base, list)});
    // Clearing the three words after the delete leaves no pointer to freed storage in the object.
    rex::FillGuest(base, list, 0, 12);
  }
  guest::GuestDeque(ctx, base, L + lobby::kModeStack, 4).Release();
}

// OnlineLobbyDestruct (r3 = lobby): transitions last to first, the dialogs B then A, the registry
// part, then the session half.
void OnlineLobbyDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  // The test uses the value before the decrement, so the body sees count - 1 down to 0 and the
  // unsigned index never wraps inside it. A count of 3 would give 2, 1, 0.
  for (uint32_t i = lobby::kTransitionCount; i-- > 0;) TransitionMap(ctx, base, L + lobby::Transition(i)).Release();
  for (uint32_t dialog : {L + lobby::kDialogB, L + lobby::kDialogA}) {
    TransitionMap(ctx, base, dialog + lobby::kDialogTransition).Release();
    rex::CallGuest(ctx, base, top_level::addr::kRegistryObjectDestruct, {dialog});
  }
  rex::CallGuest(ctx, base, top_level::addr::kRegistryObjectDestruct, {L + lobby::kRegistryPart});
  rex::CallGuest(ctx, base, addr::kOnlineSessionDestruct, {L});
}

// Bit 0 of the flags decides whether the storage is freed after destruction. The lobby address and
// flags are copied out of the registers first, because the guest calls use the same registers for
// their arguments. With bit 0 set, the returned address is only a value and must not be
// dereferenced.
void DeleteWith(PPCContext& ctx, uint8_t* base, uint32_t destructor) {
  const uint32_t L = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  rex::CallGuest(ctx, base, destructor, {L});
  if (flags & 1) rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {L});
  ctx.r3 = L;
}
// OnlineSessionDelete / OnlineLobbyDelete (r3 = lobby, r4 = flags) -> r3 = lobby
void OnlineSessionDelete(PPCContext& ctx, uint8_t* base) { DeleteWith(ctx, base, addr::kOnlineSessionDestruct); }
void OnlineLobbyDelete(PPCContext& ctx, uint8_t* base) { DeleteWith(ctx, base, addr::kOnlineLobbyDestruct); }
// OnlineLobbyDeleteThunk (r3 = registry part, r4 = flags) -> r3 = lobby
void OnlineLobbyDeleteThunk(PPCContext& ctx, uint8_t* base) {
  // The address must be moved back to the start of the lobby, since both the destructor and
  // operator delete need the whole object's address, not that of a part inside it.
  rex::CallGuest(ctx, base, addr::kOnlineLobbyDelete, {uint32_t(ctx.r3) - lobby::kRegistryPart, uint32_t(ctx.r4)});
}

// The initialiser and exit handler of the static lobby.
void OnlineLobbyInitialiser(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kOnlineLobbyConstruct, {addr::kOnlineLobby});
  rex::CallGuest(ctx, base, guest::kRegisterAtExit, {addr::kOnlineLobbyExit});
}
// The static lobby's storage is not from the heap, so this runs the plain destructor and not the
// deleting one.
void OnlineLobbyExit(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kOnlineLobbyDestruct, {addr::kOnlineLobby});
}

// Reads one anchor from the layout map: the element's two position floats and 0.0.
void ReadAnchor(PPCContext& ctx, uint8_t* base, uint32_t map, uint32_t element, uint32_t anchor) {
  guest::GuestMap m(ctx, base, map, assets::kLayoutPointNodeSize);
  const uint32_t node = m.Find(element);
  // A missing element leaves the anchor as it was: zeros from the constructor, or the values of an
  // earlier start.
  if (node == m.End()) return;
  const uint32_t point = m.Payload(node) + assets::layout_point::kPoint;
  rex::StoreF32(base, anchor, rex::LoadF32(base, point));
  rex::StoreF32(base, anchor + 4, rex::LoadF32(base, point + 4));
  rex::StoreF32(base, anchor + 8, 0.0f);
}

// Releases only the key map. The descriptor itself sits on a guest stack frame, so this must be
// called while that frame is still live.
void FreeDescriptor(PPCContext& ctx, uint8_t* base, uint32_t desc) {
  guest::GuestMap(ctx, base, desc + assets::id_desc::kKeyMap, assets::kKeyMapNodeSize).Release();
}

// LobbyStart (r3 = registry part) -> r3 = 1
void LobbyStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t part = uint32_t(ctx.r3), L = part - lobby::kRegistryPart;
  // A negative result does not cut the start short. The fields below are still set up and the
  // failure is acted on at the end, so the closing path finds an initialised lobby.
  const int32_t result = int32_t(rex::CallGuest(ctx, base, addr::kLobbySessionInit, {L}));
  for (uint32_t i = 0; i < lobby::kTransitionCount; ++i) {
    rex::CallGuest(ctx, base, shell::addr::kUiTransitionInit, {L + lobby::Transition(i)});
  }
  rex::Store32(base, L + lobby::kViewRequest, 0);
  // One 4-byte id for each of the eight rows. LobbyRoomShow destroys whatever non-zero id it finds
  // here, so stale words would be taken for objects.
  rex::FillGuest(base, L + lobby::kTalkIndicators, 0, 32);
  rex::FillGuest(base, L + lobby::kRowMembers, 0, 32);
  for (uint32_t i = 0; i < lobby::kMaxMembers; ++i) {
    rex::Store64(base, L + lobby::kVoiceTable + lobby::kVoiceEntrySize * i, 0);
    rex::Store32(base, L + lobby::kVoiceTable + lobby::kVoiceEntrySize * i + 8, 0);
  }
  rex::Store32(base, L + lobby::kRowCount, 0);
  rex::Store32(base, L + lobby::kSelectedRow, 0);
  rex::Store8(base, L + lobby::kStartToggle, 0);
  rex::Store8(base, L + lobby::kJoinPromptEnable, 0);
  rex::Store8(base, L + lobby::kStatusLatch, 0);
  {
    // The map starts 4 bytes past the end of the descriptor, which is why the frame is 4 bytes
    // larger than the two together.
    rex::GuestStackFrame frame(ctx, base, assets::id_desc::kSize + guest::GuestMap::kSize + 4);
    const uint32_t desc = frame.Local(), map = frame.Local(assets::id_desc::kSize + 4);
    rex::CallGuest(ctx, base, assets::addr::kIdObjectDescInit, {desc});
    rex::Store32(base, desc + assets::id_desc::kKey, kLayoutAsset);
    rex::Store32(base, desc + assets::id_desc::kElementKey, 1118);
    rex::Store32(base, desc + assets::id_desc::kStartOverride, rex::Load32(base, addr::kLobbyLayoutTime));
    guest::GuestMap points(ctx, base, map, assets::kLayoutPointNodeSize);
    // The map has to be a valid empty one before the descriptor is applied to it; the anchors are
    // then looked up in the result.
    points.Construct();
    rex::CallGuest(ctx, base, assets::addr::kIdObjectApplyDesc, {desc, map});
    ReadAnchor(ctx, base, map, 1106, L + lobby::kAnchorA);
    ReadAnchor(ctx, base, map, 1105, L + lobby::kAnchorB);
    // Both maps are released before the closing brace gives up the frame that holds them.
    points.Release();
    FreeDescriptor(ctx, base, desc);
  }
  rex::CallGuest(ctx, base, shell::addr::kIdHandleCreatePresetA, {L + lobby::kWaitIcon});
  rex::Store32(base, L + lobby::kChildView, 0);
  // With the closing byte set, LobbyUpdate skips its normal work and only waits for outstanding
  // requests. The return value stays 1 even here, so the failure shows through the closing byte
  // and the end request alone.
  if (result < 0) {
    rex::Store8(base, L + lobby::kClosing, 1);
    rex::CallGuest(ctx, base, top_level::addr::kRegistryRequestEnd, {part});
  }
  ctx.r3 = 1;
}

bool Pending(uint8_t* base, uint32_t block) { return request_block::Pending(base, block); }

// LobbyUpdate (r3 = registry part) -> r3 = 1 to be ended, else 0
void LobbyUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3) - lobby::kRegistryPart;
  if (rex::Load8(base, L + lobby::kClosing) != 0) {
    // Closing waits for the online requests: each update returns 0 while one is busy and 1 once
    // none is.
    ctx.r3 = rex::CallGuest(ctx, base, addr::kOnlineRequestsBusy, {L}) == 0 ? 1 : 0;
    return;
  }
  rex::CallGuest(ctx, base, addr::kLobbySessionUpdate, {L});
  // Read after the session update, so the tests below see the state that update left behind.
  const int32_t state = int32_t(rex::Load32(base, L + lobby::kStateWord));
  // Only the low byte of the result counts as the answer; the upper bits are masked off before the
  // test.
  const bool join_pending = (rex::CallGuest(ctx, base, services::addr::kJoinRequestPendingFor, {0xFFFFFFFFu}) & 0xFF) != 0;
  // Both ends of the range count: states 10 and 18 allow the prompt, while 9 and 19 clear it even
  // if a join is pending.
  rex::Store8(base, L + lobby::kJoinPromptEnable, join_pending && state >= 10 && state <= 18 ? 1 : 0);
  for (uint32_t i = 0; i < lobby::kTransitionCount; ++i) {
    rex::CallGuest(ctx, base, shell::addr::kUiTransitionUpdate, {L + lobby::Transition(i)});
  }
  guest::GuestDeque modes(ctx, base, L + lobby::kModeStack, 4);
  // The current mode is the last element of the deque. An empty deque gives 0xFFFFFFFF, which
  // matches none of the modes tested below.
  const uint32_t m = modes.size() != 0 ? rex::Load32(base, modes.At(modes.size() - 1)) : 0xFFFFFFFFu;
  uint32_t wait = 0;
  // While this transition is not idle, wait stays 0 and the icon is turned off whatever else is
  // pending.
  if (int32_t(rex::Load32(base, L + lobby::Transition(lobby::kT1) + shell::ui_transition::kState)) == shell::ui_transition::kIdle) {
    // True only between the start of the measurement and its completion.
    const bool qos = rex::Load32(base, L + lobby::kQosRunning) != 0 && rex::Load32(base, L + lobby::kQosDone) == 0;
    wait = Pending(base, L + lobby::kRequestA) || m == 2 || m == 5 || m == 7 || qos || state == 20 ||
           rex::Load8(base, L + lobby::kInPlaySent) != 0 || rex::Load8(base, L + lobby::kScorePending) != 0;
  }
  rex::CallGuest(ctx, base, shell::addr::kIdHandleSetFlag, {L + lobby::kWaitIcon, wait});
  if (rex::Load32(base, L + lobby::kNoticeCode) != 0) rex::Store32(base, L + lobby::kViewRequest, 2);
  // The closing byte was zero on entry, so a set byte here was set during this update. The view is
  // reset now, and the next update takes the early branch at the top.
  if (rex::Load8(base, L + lobby::kClosing) != 0) rex::CallGuest(ctx, base, hud::addr::kLobbyViewReset, {L});
  ctx.r3 = 0;
}

// LobbyEnd (r3 = registry part) -> r3 = 1 when ended, 0 while a request is pending
void LobbyEnd(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3) - lobby::kRegistryPart;
  // The reset comes before the busy test, so it runs again on each call that finds a request
  // pending, and must stand being repeated.
  rex::CallGuest(ctx, base, hud::addr::kLobbyViewReset, {L});
  if (rex::CallGuest(ctx, base, addr::kOnlineRequestsBusy, {L}) != 0) {
    ctx.r3 = 0;
    return;
  }
  // Reached only when no request is busy, so the session is not torn down under a running one.
  rex::CallGuest(ctx, base, addr::kLobbySessionTeardown, {L});
  ctx.r3 = 1;
}

// LobbyRoomShow (r3 = lobby): the room panel and message box, the host's start banner, and fresh
// hidden talk indicators for the eight rows.
void LobbyRoomShow(PPCContext& ctx, uint8_t* base) {
  const uint32_t L = uint32_t(ctx.r3);
  const uint32_t t0 = L + lobby::Transition(lobby::kT0), t3 = L + lobby::Transition(lobby::kT3);
  const uint32_t t5 = L + lobby::Transition(lobby::kT5);
  // The state of T0 guards both panels: a repeated call while T0 is active restarts neither it nor
  // T5.
  if (int32_t(rex::Load32(base, t0 + shell::ui_transition::kState)) == shell::ui_transition::kIdle) {
    rex::CallGuest(ctx, base, shell::addr::kUiTransitionSetDrawOrder, {t0, 10});
    rex::CallGuest(ctx, base, shell::addr::kUiTransitionShow, {t0, 44});
    rex::CallGuest(ctx, base, shell::addr::kUiTransitionSetDrawOrder, {t5, 10});
    rex::CallGuest(ctx, base, shell::addr::kUiTransitionShow, {t5, 9});
    rex::CallGuest(ctx, base, shell::addr::kUiTransitionSetVisible, {t5, 1});
  }
  // The banner is outside the idle test, so on the host it is set up again at each call. It is
  // shown with visibility 0, unlike T5.
  if (rex::Load32(base, L + lobby::kHostFlag) != 0) {
    rex::CallGuest(ctx, base, shell::addr::kUiTransitionSetDrawOrder, {t3, 14});
    rex::CallGuest(ctx, base, shell::addr::kUiTransitionShow, {t3, 45});
    rex::CallGuest(ctx, base, shell::addr::kUiTransitionSetVisible, {t3, 0});
  }
  for (uint32_t i = 0; i < lobby::kMaxMembers; ++i) {
    const uint32_t holder = L + lobby::kTalkIndicators + 4 * i;
    // An indicator from an earlier call is queued for destruction before its holder is reused;
    // overwriting the id first would lose the only reference kept here.
    if (const uint32_t id = rex::Load32(base, holder); id != 0) {
      rex::CallGuest(ctx, base, assets::addr::kIdObjectQueueDestroy, {id});
      rex::Store32(base, holder, 0);
    }
    // Each row gets a new frame and a freshly initialised descriptor, so nothing carries over from
    // the row before.
    rex::GuestStackFrame frame(ctx, base, assets::id_desc::kSize);
    const uint32_t desc = frame.Local();
    rex::CallGuest(ctx, base, assets::addr::kIdObjectDescInit, {desc});
    rex::Store32(base, desc + assets::id_desc::kKey, kLayoutAsset);
    rex::Store32(base, desc + assets::id_desc::kElementKey, 1588);
    rex::Store32(base, desc + assets::id_desc::kFlags, 0x10000);
    rex::Store32(base, desc + assets::id_desc::kQueueSlot, 16);
    rex::Store32(base, desc + assets::id_desc::kSpace, 13);
    const uint32_t id = uint32_t(rex::CallGuest(ctx, base, assets::addr::kIdObjectCreate, {desc}));
    rex::Store32(base, holder, id);
    FreeDescriptor(ctx, base, desc);
    rex::CallGuest(ctx, base, assets::addr::kIdObjectVcall16, {id, 1});
  }
}

}  // namespace

// The routines call one another by guest address, not directly: OnlineLobbyConstruct, for example,
// reaches OnlineSessionConstruct through the address paired with it here. A new routine called
// that way needs its own line.
REX_GUEST_FUNCTION(addr::kOnlineSessionConstruct, OnlineSessionConstruct)
REX_GUEST_FUNCTION(addr::kOnlineLobbyConstruct, OnlineLobbyConstruct)
REX_GUEST_FUNCTION(addr::kOnlineSessionDestruct, OnlineSessionDestruct)
REX_GUEST_FUNCTION(addr::kOnlineLobbyDestruct, OnlineLobbyDestruct)
REX_GUEST_FUNCTION(addr::kOnlineSessionDelete, OnlineSessionDelete)
REX_GUEST_FUNCTION(addr::kOnlineLobbyDelete, OnlineLobbyDelete)
REX_GUEST_FUNCTION(addr::kOnlineLobbyDeleteThunk, OnlineLobbyDeleteThunk)
REX_GUEST_FUNCTION(addr::kOnlineLobbyInitialiser, OnlineLobbyInitialiser)
REX_GUEST_FUNCTION(addr::kOnlineLobbyExit, OnlineLobbyExit)
REX_GUEST_FUNCTION(addr::kLobbyStart, LobbyStart)
REX_GUEST_FUNCTION(addr::kLobbyUpdate, LobbyUpdate)
REX_GUEST_FUNCTION(addr::kLobbyEnd, LobbyEnd)
REX_GUEST_FUNCTION(addr::kLobbyRoomShow, LobbyRoomShow)

}  // namespace game::online
