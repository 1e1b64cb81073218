// The platform's user and system-service calls: sign-in state, information, user id and name,
// privileges and friends, notification listeners, region and language, the network start-up and
// clean-up, the user context, the in-process queries (accepted invitation, online state, link word,
// media player) and the system export behind the party member list. They answer from the users' state of the kernel
// (rex::system::XamState): a run has user 0 signed in locally under a fixed id and never goes
// online, the network starts without sockets, and the member list export is missing.

#include <algorithm>
#include <atomic>
#include <cstring>

#include "guest/imports.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "rex/kernel.h"
#include "rex/logging.h"
#include "rex/xam_state.h"

namespace guest {
namespace {

using rex::system::XamAnswers;
using rex::system::XamState;
using rex::system::xam_state;

constexpr uint32_t kStatusSuccess = 0;
constexpr uint32_t kStatusInvalidParameter = 87;
constexpr uint32_t kStatusNoSuchUser = 1317;
constexpr uint32_t kSocketFault = 10014;  // the socket layer's bad-address error
constexpr uint32_t kInvitationSize = 84;
constexpr uint32_t kMemberListSize = 3848;
constexpr uint32_t kMaxFriendQuery = 100;
constexpr uint32_t kMaxNameBytes = 16;
constexpr uint32_t kSystemUiNotification = 9;
// Languages the configuration setting can name; outside them the platform uses the first.
constexpr uint32_t kLastLanguage = 12, kFallbackLanguage = 1;

uint32_t Arg(const PPCContext& ctx, int n) { return uint32_t(ctx.gpr(3 + unsigned(n))); }

// The status of a call that answers `size` bytes at `address` when `status` is success: `write` fills
// them (host pointer); an address that cannot hold them gives `fault` instead.
template <typename Write>
uint32_t AnswerInto(uint8_t* base, uint32_t status, uint32_t address, uint32_t size, Write write,
                    uint32_t fault = kStatusInvalidParameter) {
  if (status != kStatusSuccess) return status;
  uint8_t* out = rex::GuestRangeWritablePointer(base, address, size);
  if (!out) return fault;
  write(out);
  return kStatusSuccess;
}

uint32_t AnswerWord(uint8_t* base, uint32_t status, uint32_t address, uint32_t value) {
  return AnswerInto(base, status, address, 4, [&](uint8_t* out) { rex::StoreBE32(out, value); });
}

// A signed-in user 0-3, or the status that refuses the call.
uint32_t CheckUser(uint32_t user, rex::system::XamUser* out) {
  if (user >= XamState::kUserCount) return kStatusInvalidParameter;
  *out = xam_state().User(user);
  return out->signin_state == 0 ? kStatusNoSuchUser : kStatusSuccess;
}

// user -> sign-in state.
void XamUserGetSigninState(PPCContext& ctx, uint8_t*) { ctx.r3 = xam_state().User(Arg(ctx, 0)).signin_state; }

// user, flags, information out -> status. The information begins with the user id and the flags word.
void XamUserGetSigninInfo(PPCContext& ctx, uint8_t* base) {
  rex::system::XamUser user;
  const uint32_t status = CheckUser(Arg(ctx, 0), &user);
  ctx.r3 = AnswerInto(base, status, Arg(ctx, 2), 12, [&](uint8_t* out) {
    rex::StoreBE64(out, user.xuid);
    rex::StoreBE32(out + 8, user.info_flags);
  });
}

// user, id out -> status.
void XamUserGetXUID(PPCContext& ctx, uint8_t* base) {
  rex::system::XamUser user;
  const uint32_t status = CheckUser(Arg(ctx, 0), &user);
  ctx.r3 = AnswerInto(base, status, Arg(ctx, 1), 8, [&](uint8_t* out) { rex::StoreBE64(out, user.xuid); });
}

// user, name out, size -> status. The platform's names hold at most 15 bytes; the copy is cut to
// the buffer and always terminated.
void XamUserGetName(PPCContext& ctx, uint8_t* base) {
  rex::system::XamUser user;
  uint32_t status = CheckUser(Arg(ctx, 0), &user);
  const uint32_t size = Arg(ctx, 2);
  if (status == kStatusSuccess && (size == 0 || size > kMaxNameBytes)) status = kStatusInvalidParameter;
  ctx.r3 = AnswerInto(base, status, Arg(ctx, 1), size, [&](uint8_t* out) {
    const size_t n = std::min<size_t>(user.name.size(), size - 1);
    std::memset(out, 0, size);
    std::memcpy(out, user.name.data(), n);
  });
}

// user, privilege, result out -> status.
void XamUserCheckPrivilege(PPCContext& ctx, uint8_t* base) {
  rex::system::XamUser user;
  const uint32_t status = CheckUser(Arg(ctx, 0), &user);
  ctx.r3 = AnswerWord(base, status, Arg(ctx, 2), user.privileges.count(Arg(ctx, 1)) ? 1 : 0);
}

// user, ids, count, answer out, request block -> status; the answer is 1 when every id is a friend.
// The answer is complete when the call returns, with or without a request block.
void XamUserAreUsersFriends(PPCContext& ctx, uint8_t* base) {
  rex::system::XamUser user;
  uint32_t status = CheckUser(Arg(ctx, 0), &user);
  const uint32_t ids = Arg(ctx, 1), count = Arg(ctx, 2), answer = Arg(ctx, 3);
  if (status == kStatusSuccess && (count == 0 || count > kMaxFriendQuery || !rex::GuestRangePointer(base, ids, 8 * count))) {
    status = kStatusInvalidParameter;
  }
  bool all = status == kStatusSuccess;
  for (uint32_t i = 0; all && i < count; ++i) all = user.friends.count(rex::Load64(base, ids + 8 * i)) != 0;
  ctx.r3 = AnswerWord(base, status, answer, all ? 1 : 0);
}

// area mask, capacity -> listener handle.
void XamNotifyCreateListener(PPCContext& ctx, uint8_t*) { ctx.r3 = xam_state().CreateListener(ctx.r3); }

// listener, id wanted, id out, parameter out -> 1 when a notification was delivered. One per call;
// the handles listener creation fails with (0 and -1) never deliver.
void XNotifyGetNext(PPCContext& ctx, uint8_t* base) {
  const uint32_t listener = Arg(ctx, 0), id_out = Arg(ctx, 2), param_out = Arg(ctx, 3);
  ctx.r3 = 0;
  if (listener == 0 || listener == 0xFFFFFFFFu) return;
  if (!rex::GuestRangeWritablePointer(base, id_out, 4) || !rex::GuestRangeWritablePointer(base, param_out, 4)) return;
  uint32_t id = 0, param = 0;
  if (!xam_state().NextNotification(listener, Arg(ctx, 1), &id, &param)) return;
  rex::Store32(base, id_out, id);
  rex::Store32(base, param_out, param);
  ctx.r3 = 1;
}

// position: where the system's pop-ups appear; there are none here.
void XNotifyPositionUI(PPCContext&, uint8_t*) {}

void XGetGameRegion(PPCContext& ctx, uint8_t*) { ctx.r3 = xam_state().Answers().game_region; }

void XGetLanguage(PPCContext& ctx, uint8_t*) {
  const uint32_t language = xam_state().Answers().language;
  ctx.r3 = language == 0 || language > kLastLanguage ? kFallbackLanguage : language;
}

void XOnlineStartup(PPCContext& ctx, uint8_t*) { ctx.r3 = uint64_t(int64_t(xam_state().Answers().online_startup)); }
void ReturnSuccess(PPCContext& ctx, uint8_t*) { ctx.r3 = kStatusSuccess; }
void XOnlineCleanup(PPCContext& ctx, uint8_t* base) { ReturnSuccess(ctx, base); }
void NetXNetCleanup(PPCContext& ctx, uint8_t* base) { ReturnSuccess(ctx, base); }
void NetWsaCleanup(PPCContext& ctx, uint8_t* base) { ReturnSuccess(ctx, base); }

// parameters -> status. Nothing is opened: the game's own traffic has no sockets here.
void NetXNetStartup(PPCContext& ctx, uint8_t*) { ctx.r3 = xam_state().Answers().xnet_startup; }

// version asked, data out -> status; the data begins with the version granted and the highest one.
void NetWsaStartup(PPCContext& ctx, uint8_t* base) {
  const XamAnswers answers = xam_state().Answers();
  auto write = [&](uint8_t* out) {
    rex::StoreBE16(out, answers.socket_version);
    rex::StoreBE16(out + 2, answers.socket_version);
  };
  ctx.r3 = AnswerInto(base, answers.socket_startup, Arg(ctx, 1), 4, write, kSocketFault);
}

// panes, flags -> 0. There is no sign-in view: the platform reports a system UI opened and closed
// at once, so a caller waiting for it to go sees it go.
void XamShowSigninUI(PPCContext& ctx, uint8_t*) {
  static std::atomic<bool> told{false};
  if (!told.exchange(true)) {
    rex::LogInfo("core", "the system sign-in view does not exist here; it is reported opened and closed");
  }
  if (rex::system::KernelState* kernel = rex::system::kernel_state()) {
    kernel->BroadcastNotification(kSystemUiNotification, 1);
    kernel->BroadcastNotification(kSystemUiNotification, 0);
  }
  ctx.r3 = kStatusSuccess;
}

// user, context id, value -> status.
void XUserSetContext(PPCContext& ctx, uint8_t*) { ctx.r3 = xam_state().Answers().set_context_status; }

// user, information out (84 bytes) -> status.
void XInviteGetAcceptedInfo(PPCContext& ctx, uint8_t* base) {
  const rex::system::XamInvitation invitation = xam_state().Invitation(Arg(ctx, 0));
  ctx.r3 = AnswerInto(base, invitation.status, Arg(ctx, 1), kInvitationSize,
                      [&](uint8_t* out) { std::memcpy(out, invitation.info.data(), kInvitationSize); });
}

// value out -> status.
void OnlineStateQuery(PPCContext& ctx, uint8_t* base) {
  const XamAnswers answers = xam_state().Answers();
  ctx.r3 = AnswerWord(base, answers.online_state_status, Arg(ctx, 0), answers.online_state);
}

// link word out -> status.
void LinkWordQuery(PPCContext& ctx, uint8_t* base) {
  const XamAnswers answers = xam_state().Answers();
  ctx.r3 = AnswerWord(base, answers.link_word_status, Arg(ctx, 0), answers.link_word);
}

// state out -> status.
void MediaPlayerStateQuery(PPCContext& ctx, uint8_t* base) {
  const XamAnswers answers = xam_state().Answers();
  ctx.r3 = AnswerWord(base, answers.media_state_status, Arg(ctx, 0), answers.media_state);
}

// 1, member list out (3848 bytes) -> status.
void SystemExport2815(PPCContext& ctx, uint8_t* base) {
  const XamAnswers answers = xam_state().Answers();
  ctx.r3 = AnswerInto(base, answers.member_list_status, Arg(ctx, 1), kMemberListSize, [&](uint8_t* out) {
    std::memset(out, 0, kMemberListSize);
    std::memcpy(out, answers.member_list.data(), std::min<size_t>(answers.member_list.size(), kMemberListSize));
  });
}

// user, player id, flag out -> status: nobody is blocked here.
void UserRemoteBlockedQuery(PPCContext& ctx, uint8_t* base) {
  rex::system::XamUser user;
  const uint32_t status = CheckUser(Arg(ctx, 0), &user);
  ctx.r3 = AnswerWord(base, status, Arg(ctx, 2), 0);
}

}  // namespace

REX_GUEST_STANDIN(kUserRemoteBlockedQuery, UserRemoteBlockedQuery)
REX_GUEST_STANDIN(kXamUserGetSigninState, XamUserGetSigninState)
REX_GUEST_STANDIN(kUserGetSigninInfo, XamUserGetSigninInfo)
REX_GUEST_STANDIN(kXamUserGetXUID, XamUserGetXUID)
REX_GUEST_STANDIN(kXamUserGetName, XamUserGetName)
REX_GUEST_STANDIN(kLinkWordQuery, LinkWordQuery)
REX_GUEST_STANDIN(kXamUserCheckPrivilege, XamUserCheckPrivilege)
REX_GUEST_STANDIN(kXamUserAreUsersFriends, XamUserAreUsersFriends)
REX_GUEST_STANDIN(kXamNotifyCreateListener, XamNotifyCreateListener)
REX_GUEST_STANDIN(kXNotifyGetNext, XNotifyGetNext)
REX_GUEST_STANDIN(kXNotifyPositionUI, XNotifyPositionUI)
REX_GUEST_STANDIN(kXGetGameRegion, XGetGameRegion)
REX_GUEST_STANDIN(kXGetLanguage, XGetLanguage)
REX_GUEST_STANDIN(kXOnlineStartup, XOnlineStartup)
REX_GUEST_STANDIN(kXOnlineCleanup, XOnlineCleanup)
REX_GUEST_STANDIN(kNetXNetStartup, NetXNetStartup)
REX_GUEST_STANDIN(kNetWsaStartup, NetWsaStartup)
REX_GUEST_STANDIN(kNetXNetCleanup, NetXNetCleanup)
REX_GUEST_STANDIN(kNetWsaCleanup, NetWsaCleanup)
REX_GUEST_STANDIN(kUiShowSignin, XamShowSigninUI)
REX_GUEST_STANDIN(kXUserSetContext, XUserSetContext)
REX_GUEST_STANDIN(kXInviteGetAcceptedInfo, XInviteGetAcceptedInfo)
REX_GUEST_STANDIN(kOnlineStateQuery, OnlineStateQuery)
REX_GUEST_STANDIN(kMediaPlayerStateQuery, MediaPlayerStateQuery)
REX_GUEST_STANDIN(kSystemExport2815, SystemExport2815)

}  // namespace guest
