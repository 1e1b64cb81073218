// The sign-in state and the system notifications: the sign-in listener, the rebuild of the sign-in
// masks, the per-frame system notification poll (sign-out messages, the all-out wait, the sign-in
// UI), the per-frame services poll (online, media-player and party notifications, join requests, the
// end after a failed network start) and the message box helpers.

#include <array>
#include <cstdint>

#include "game/shell/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/top_level/addresses.h"
#include "guest/imports.h"
#include "rex/function_table.h"
#include "services_internal.h"

namespace game::services {
namespace {

// Area numbers become bits: the system ids 9 to 14 belong to area 0, so the mask is 1 << 0 = 1.
constexpr uint32_t kSystemArea = 1;
constexpr uint32_t kInfoFlagsForRefresh = 2;
constexpr uint32_t kNoSuchUser = 1317;
// The time an empty sign-in state may last before it counts as a real sign-out; users who return
// sooner are compared with the mask from before it.
constexpr uint32_t kAllOutWaitMs = 1000;
constexpr uint32_t kSigninUiOnlineFlags = 2;
constexpr uint32_t kMessageBoxFlags = 1;

// Notification ids.
constexpr uint32_t kSystemUi = 9, kSigninChanged = 10, kStorageChanged = 11, kProfileChanged = 14;
// The bits from 25 up give the area of an id: 0x02000001 >> 25 is 1, 0x0A000001 >> 25 is 5 and
// 0x0E040002 >> 25 is 7. Bits 1, 5 and 7 make 0xA2, the kOnlineAreas mask of the online listener;
// an id from another area also needs its bit there to arrive.
constexpr uint32_t kOnlineConnection = 0x02000001, kInviteAccepted = 0x02000002, kLinkState = 0x02000003;
constexpr uint32_t kMediaPlayerState = 0x0A000001, kMediaController = 0x0A000003;
constexpr uint32_t kPartyMembers = 0x0E040002;
// The one parameter of kOnlineConnection that means connected; every other value is handled as a
// lost connection.
constexpr uint32_t kConnectionEstablished = 0x001510F0;

// Result bits of the system notification poll.
constexpr uint32_t kResultSignin = 1, kResultSystemUi = 2, kResultStorage = 4, kResultProfile = 8;

// Texts of the sign-out message and the broadcast channels the services send on.
constexpr uint32_t kTextSignedOutOnly = 641, kTextSignedOutOne = 640, kTextOk = 660;
constexpr uint32_t kChannelSignedOut = 0, kChannelPartyChanged = 2;

// Reads one notification of a listener into (id, parameter); false when there is none. A listener
// whose creation failed is never asked.
bool NextNotification(PPCContext& ctx, uint8_t* base, uint32_t listener, uint32_t* id, uint32_t* param) {
  if (!ListenerValid(listener)) return false;
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t id_cell = frame.Local(), param_cell = frame.Local(4);
  rex::Store32(base, id_cell, 0);
  rex::Store32(base, param_cell, 0);
  // A filter of 0 takes whichever notification is next. On false the caller's id and parameter
  // stay untouched. Each call takes one notification, so a poll handles at most one per listener
  // and the others wait for later frames.
  if (rex::CallGuestU8(ctx, base, guest::kXNotifyGetNext, {listener, 0, id_cell, param_cell}) == 0) return false;
  *id = rex::Load32(base, id_cell);
  *param = rex::Load32(base, param_cell);
  return true;
}

// (minimum users, maximum users, online only, sign-in panes)
void SigninListenerInit(PPCContext& ctx, uint8_t* base) {
  // The settings go in before the refresh at the end, because SigninRefresh reads the online-only
  // word. SystemServicesStart passes 1, 1, 0, 1: one user, offline profiles accepted, one pane.
  SetSignin(base, signin_state::kMinimumUsers, uint32_t(ctx.r3));
  SetSignin(base, signin_state::kMaximumUsers, uint32_t(ctx.r4));
  SetSignin(base, signin_state::kOnlineOnly, uint32_t(ctx.r5));
  SetSignin(base, signin_state::kSigninPanes, uint32_t(ctx.r6));
  // Created before the first refresh, so a sign-in change that falls between the two is still
  // notified.
  SetSignin(base, signin_state::kSystemListener, rex::CallGuestU32(ctx, base, guest::kXamNotifyCreateListener, {kSystemArea, kListenerCapacity}));
  rex::Store32(base, addr::kActiveUser, kNoUser);
  rex::CallGuest(ctx, base, addr::kSigninRefresh);
}

// -> 1. Rebuilds the signed-in and online masks from the platform and follows who left, who came
// back and who was replaced by another profile.
void SigninRefresh(PPCContext& ctx, uint8_t* base) {
  const uint32_t all_out = Signin(base, signin_state::kAllOutTime);
  // During the all-out wait the signed-in mask is already 0, so the mask saved at its start stands
  // for the last known state. It has to be read before the saved mask is cleared below.
  const uint32_t old_mask = all_out != 0 ? Signin(base, signin_state::kSavedMask) : Signin(base, signin_state::kSignedInMask);
  const bool online_only = Signin(base, signin_state::kOnlineOnly) != 0;
  uint32_t signed_in = 0, online = 0, count = 0;
  for (uint32_t user = 0; user < kUserCount; ++user) {
    const uint32_t state = rex::CallGuestU32(ctx, base, guest::kXamUserGetSigninState, {user});
    if (state == 0) continue;
    if (state == 2) online |= UserBit(user);
    // State 2 is signed in online. With online-only set, a user in any other state is treated as
    // signed out.
    if (!online_only || state == 2) {
      signed_in |= UserBit(user);
      ++count;
    }
  }
  ctx.r3 = 1;
  // Nobody is left: the masks drop to 0 at once, but exclusions and stored ids stay as they are
  // until the wait ends, since the users may come straight back.
  if (count == 0) {
    SetSignin(base, signin_state::kSignedInMask, 0);
    SetSignin(base, signin_state::kOnlineMask, 0);
    SetSignin(base, signin_state::kSignedInCount, 0);
    // Only the first empty refresh starts the wait. A repeated one must neither restart the clock
    // nor save over the mask.
    if (all_out == 0) {
      SetSignin(base, signin_state::kAllOutTime, rex::CallGuestU32(ctx, base, guest::kReadTickCount));
      SetSignin(base, signin_state::kSavedMask, old_mask);
    }
    ctx.r3 = 1;
    return;
  }
  // Somebody is signed in, so the wait ends here; the pass below judges each user against old_mask
  // instead of excluding all of them.
  SetSignin(base, signin_state::kAllOutTime, 0);
  SetSignin(base, signin_state::kSavedMask, 0);
  const uint32_t enabled = Signin(base, signin_state::kEnabledMask);
  uint32_t exclusion = Signin(base, signin_state::kExclusionMask), prompted = Signin(base, signin_state::kPromptedMask);
  rex::GuestStackFrame frame(ctx, base, signin_info::kSize);
  const uint32_t info = frame.Local();
  for (uint32_t user = 0; user < kUserCount; ++user) {
    const uint32_t b = UserBit(user);
    // Cleared for each user, so the id of the previous one cannot be taken for this one's.
    rex::FillGuest(base, info, 0, signin_info::kSize);
    const uint32_t status = rex::CallGuestU32(ctx, base, guest::kUserGetSigninInfo, {user, kInfoFlagsForRefresh, info});
    const uint64_t id = rex::Load64(base, info + signin_info::kUserId);
    if (status == kNoSuchUser) {
      signed_in &= ~b;
      online &= ~b;
    }
    // A user who does not take part is only followed: the id is updated and no exclusion is set.
    if ((enabled & b) == 0) {
      SetSigninUserId(base, user, status == kNoSuchUser ? 0 : id);
    } else if ((signed_in & b) == 0) {
      // Excluded only when signed in before. With users 0 and 1 enabled and in the old mask and
      // only user 0 still signed in, user 1 is excluded and loses the stored id, while user 0 goes
      // on to the id comparison.
      if (old_mask & b) exclusion |= b;
      SetSigninUserId(base, user, 0);
    } else if ((old_mask & b) == 0 && (exclusion & b) != 0) {
      // Coming back does not lift the exclusion; only SetUserEnabled does that. The prompted bit
      // is cleared, so the message is due again.
      prompted &= ~b;
      SetSigninUserId(base, user, id);
    } else {
      const uint64_t stored = SigninUserId(base, user);
      // A stored id of 0 means there is nothing to compare with. A different id in the same slot
      // is another profile, which is excluded and told like a sign-out.
      if (stored != 0 && stored != id) {
        exclusion |= b;
        prompted &= ~b;
      }
      SetSigninUserId(base, user, id);
    }
  }
  SetSignin(base, signin_state::kSignedInMask, signed_in);
  SetSignin(base, signin_state::kOnlineMask, online);
  // Counted from the mask: a user the platform no longer knows (1317) is out of both.
  SetSignin(base, signin_state::kSignedInCount, CountBits(signed_in));
  SetSignin(base, signin_state::kExclusionMask, exclusion);
  SetSignin(base, signin_state::kPromptedMask, prompted);
  ctx.r3 = 1;
}

// Starts the sign-out message for the first enabled user who was excluded and not yet told; true
// when a box started (the poll ends there this frame).
bool StartSignoutMessage(PPCContext& ctx, uint8_t* base) {
  const uint32_t enabled = Signin(base, signin_state::kEnabledMask);
  const bool sole_player = int32_t(Signin(base, signin_state::kEnabledCount)) == 1;
  for (uint32_t user = 0; user < kUserCount; ++user) {
    const uint32_t b = UserBit(user);
    if ((enabled & b) == 0 || (Signin(base, signin_state::kExclusionMask) & b) == 0 || (Signin(base, signin_state::kPromptedMask) & b) != 0) {
      continue;
    }
    const uint32_t text = rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {sole_player ? kTextSignedOutOnly : kTextSignedOutOne});
    const uint32_t button = rex::CallGuestU32(ctx, base, text_draw::addr::kTextGet, {kTextOk});
    rex::GuestStackFrame frame(ctx, base, 4);
    const uint32_t buttons = frame.Local();
    rex::Store32(base, buttons, button);
    // When the box does not start, the prompted bit stays clear, so this user is tried again in a
    // later poll and the next one gets a turn now.
    if (rex::CallGuestU8(ctx, base, addr::kMessageBoxForUser, {user, 0, text, buttons, 1, 0}) == 0) continue;
    SetSignin(base, signin_state::kMessagePending, 1);
    SetSignin(base, signin_state::kPromptedMask, Signin(base, signin_state::kPromptedMask) | b);
    // The broadcast goes out only when the enabled user is the only one; with several enabled,
    // just the message appears.
    if (sole_player) rex::CallGuest(ctx, base, shell::addr::kBroadcastSend, {kChannelSignedOut, 0});
    return true;
  }
  return false;
}

// -> result bits: 1 sign-in changed or the all-out wait ended, 2 system UI notification, 4 storage
// devices changed, 8 the active user's profile settings changed.
void SystemNotifyPoll(PPCContext& ctx, uint8_t* base) {
  uint32_t result = 0;
  uint32_t id = 0, param = 0;
  if (NextNotification(ctx, base, Signin(base, signin_state::kSystemListener), &id, &param)) {
    switch (id) {
      case kSystemUi:
        SetSignin(base, signin_state::kSystemUiShown, param);
        result = kResultSystemUi;
        break;
      case kSigninChanged:
        result = rex::CallGuestU32(ctx, base, addr::kSigninRefresh) != 0 ? kResultSignin : 0;
        break;
      case kStorageChanged:
        result = kResultStorage;
        break;
      case kProfileChanged: {
        const uint32_t active = rex::Load32(base, addr::kActiveUser);
        // The parameter is compared as a mask, not as an index: it must equal the active user's
        // bit.
        if (ValidUser(active) && param == UserBit(active)) result = kResultProfile;
        break;
      }
      default:
        break;
    }
  }

  // Read after the switch, because a refresh there may have just started or ended the wait.
  const uint32_t all_out = Signin(base, signin_state::kAllOutTime);
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to 0x00000300
  // it is 0x400, 1024 ms, and the wait is over. A wait begun at 5000 still runs at 5999 and ends
  // at 6000.
  if (all_out != 0 && rex::CallGuestU32(ctx, base, guest::kReadTickCount) - all_out >= kAllOutWaitMs) {
    result |= kResultSignin;
    // The enabled users who were signed in before the wait are now excluded, so the message step
    // below can already tell them in this same poll.
    const uint32_t held = Signin(base, signin_state::kEnabledMask) & Signin(base, signin_state::kSavedMask);
    for (uint32_t user = 0; user < kUserCount; ++user) SetSigninUserId(base, user, 0);
    SetSignin(base, signin_state::kExclusionMask, Signin(base, signin_state::kExclusionMask) | held);
    SetSignin(base, signin_state::kAllOutTime, 0);
    SetSignin(base, signin_state::kSavedMask, 0);
  }

  if (Signin(base, signin_state::kMessagePending) != 0) {
    // While the box is up the poll ends here, so neither another message nor the sign-in UI is
    // started over it.
    if (rex::CallGuestU8(ctx, base, addr::kMessageBoxIdle) == 0) {
      ReturnWord(ctx, int32_t(result));
      return;
    }
    // The poll that finds the box gone starts no new message, but it may go on to the sign-in UI.
    SetSignin(base, signin_state::kMessagePending, 0);
  } else if (Signin(base, signin_state::kSystemUiShown) == 0 && StartSignoutMessage(ctx, base)) {
    ReturnWord(ctx, int32_t(result));
    return;
  }

  if (Signin(base, signin_state::kSigninUiRequested) != 0 && Signin(base, signin_state::kSystemUiShown) == 0) {
    // The request is used up before the call, so a UI that fails to open is not tried again until
    // it is requested anew.
    SetSignin(base, signin_state::kSigninUiRequested, 0);
    const uint32_t flags = Signin(base, signin_state::kOnlineOnly) != 0 ? kSigninUiOnlineFlags : 0;
    if (rex::CallGuestU32(ctx, base, guest::kUiShowSignin, {Signin(base, signin_state::kSigninPanes), flags}) == 0) {
      // Set without waiting for the notification, so the next poll starts nothing over the UI; a
      // later system UI notification overwrites it with its parameter.
      SetSignin(base, signin_state::kSystemUiShown, 1);
    }
  }
  ReturnWord(ctx, int32_t(result));
}

// Empties the join queue and the member list: the online connection is gone.
void ForgetOnlineState(PPCContext& ctx, uint8_t* base) {
  // The queue, the pending byte and the member list return together to the values
  // SystemServicesInit gives them.
  JoinQueue(ctx, base).Clear();
  SetServices8(base, services_record::kJoinPending, 0);
  rex::FillGuest(base, addr::kSystemServices + services_record::kMemberList, 0, member_list::kSize);
}

// Queues the invitation a user accepted, when the platform can report it.
void QueueAcceptedInvitation(PPCContext& ctx, uint8_t* base, uint32_t user) {
  rex::GuestStackFrame frame(ctx, base, join_request::kInvitationSize);
  const uint32_t info = frame.Local();
  rex::FillGuest(base, info, 0, join_request::kInvitationSize);
  if (rex::CallGuestU32(ctx, base, guest::kXInviteGetAcceptedInfo, {user, info}) != 0) return;
  // The entry is built in host memory but in guest layout: the user word is stored big-endian and
  // the invitation bytes are copied unchanged. The array starts at zero, so no byte of it is
  // undefined.
  std::array<uint8_t, join_request::kSize> request{};
  rex::StoreBE32(request.data() + join_request::kUser, user);
  rex::CopyFromGuest(base, info, request.data() + join_request::kInvitation, join_request::kInvitationSize);
  JoinQueue(ctx, base).PushBack(request.data());
}

// Handles one notification of the online listener. The parameter's meaning depends on the id: a
// connection status, the index of the accepting user, or a state where 0 means off.
void OnlineNotification(PPCContext& ctx, uint8_t* base, uint32_t id, uint32_t param) {
  switch (id) {
    case kOnlineConnection:
      SetServices8(base, services_record::kOnlineConnected, param == kConnectionEstablished ? 1 : 0);
      if (param != kConnectionEstablished) ForgetOnlineState(ctx, base);
      break;
    case kInviteAccepted:
      QueueAcceptedInvitation(ctx, base, param);
      break;
    case kLinkState:
      SetServices8(base, services_record::kLinkUp, param != 0 ? 1 : 0);
      break;
    case kMediaPlayerState:
      SetServices8(base, services_record::kSystemMusic, param != 0 ? 1 : 0);
      break;
    case kMediaController:
      // Music counts as stopped unless the query proves otherwise: a parameter other than 0, a
      // failed query or a state other than 1 and 2 leaves the byte at 0.
      SetServices8(base, services_record::kSystemMusic, 0);
      if (param == 0) {
        rex::GuestStackFrame frame(ctx, base, 4);
        const uint32_t state = frame.Local();
        rex::Store32(base, state, 0);
        if (rex::CallGuestU32(ctx, base, guest::kMediaPlayerStateQuery, {state}) == 0) {
          const uint32_t s = rex::Load32(base, state);
          if (s == 1 || s == 2) SetServices8(base, services_record::kSystemMusic, 1);
        }
      }
      break;
    case kPartyMembers:
      // The list is refreshed first, so it is already up to date when the broadcast announces the
      // change.
      rex::CallGuest(ctx, base, addr::kMemberListRefresh);
      rex::CallGuest(ctx, base, shell::addr::kBroadcastSend, {kChannelPartyChanged, 0});
      break;
    default:
      break;
  }
}

// The per-frame step, before the update callback runs.
void SystemServicesPoll(PPCContext& ctx, uint8_t* base) {
  const uint32_t result = rex::CallGuestU32(ctx, base, addr::kSystemNotifyPoll);
  rex::Store32(base, addr::kLastPollResult, result);
  // The filter of -1 is negative, which makes UpdateUserContexts cover every signed-in user.
  if (result == kResultSignin) rex::CallGuest(ctx, base, addr::kUpdateUserContexts, {uint64_t(int64_t(-1))});

  uint32_t id = 0, param = 0;
  if (NextNotification(ctx, base, Services32(base, services_record::kOnlineListener), &id, &param)) {
    OnlineNotification(ctx, base, id, param);
  }

  // Runs after the notification step, so an invitation accepted in this frame is already in the
  // queue.
  rex::CallGuest(ctx, base, addr::kJoinRequestService);

  // Neither byte is cleared here, so this step repeats each frame while both are set.
  if (rex::Load8(base, addr::kNetworkStartFailed) != 0 && rex::Load8(base, addr::kExitOnNetworkFailure) != 0) {
    // GameEntryRun sets this byte once the game's entry has returned. From then on the game is
    // asked to exit; before that, only the update callback is taken away.
    if (rex::Load8(base, addr::kGameStarted) != 0) {
      rex::CallGuest(ctx, base, top_level::addr::kRequestExit);
    } else {
      rex::CallGuest(ctx, base, shell::addr::kSetUpdateCallback, {0});
    }
  }
}

// (user, title, text, button texts, count, focus) -> whether the box started.
void MessageBoxForUser(PPCContext& ctx, uint8_t* base) {
  // Copied out first because the box's address goes in front and moves every argument up one
  // register: the user from r3 to r4, the focus from r8 to r9, with the flags last in r10.
  const uint64_t user = ctx.r3, title = ctx.r4, text = ctx.r5, buttons = ctx.r6, count = ctx.r7, focus = ctx.r8;
  ReturnBool(ctx, rex::CallGuestU8(ctx, base, addr::kMessageBoxStart,
                                   {addr::kSystemMessageBox, user, title, text, buttons, count, focus, kMessageBoxFlags}) != 0);
}

// -> true while no message box is registered.
void MessageBoxIdle(PPCContext& ctx, uint8_t* base) {
  // The registry tells whether the box is present, so the answer is inverted. SystemNotifyPoll
  // relies on this to learn that its message was closed.
  ReturnBool(ctx, rex::CallGuestU8(ctx, base, top_level::addr::kRegistryContains, {addr::kSystemMessageBox}) == 0);
}

}  // namespace

// Ties each function to its guest address, through which CallGuest reaches it; the helpers without
// an entry are called directly from this code.
REX_GUEST_FUNCTION(addr::kSigninListenerInit, SigninListenerInit)
REX_GUEST_FUNCTION(addr::kSigninRefresh, SigninRefresh)
REX_GUEST_FUNCTION(addr::kSystemNotifyPoll, SystemNotifyPoll)
REX_GUEST_FUNCTION(addr::kSystemServicesPoll, SystemServicesPoll)
REX_GUEST_FUNCTION(addr::kMessageBoxForUser, MessageBoxForUser)
REX_GUEST_FUNCTION(addr::kMessageBoxIdle, MessageBoxIdle)

}  // namespace game::services
