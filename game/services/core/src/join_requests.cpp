// Join requests and party members: the queue of accepted invitations, announced one at a time when
// nothing that must not be interrupted runs and handed to the online play layer, and the party
// member list the platform reports.

#include <algorithm>
#include <cstdint>

#include "game/shell/addresses.h"
#include "game/top_level/registry_addresses.h"
#include "guest/imports.h"
#include "rex/function_table.h"
#include "rex/guest_range.h"
#include "rex/logging.h"
#include "services_internal.h"

namespace game::services {
namespace {

constexpr uint32_t kChannelJoinAnnounced = 1;
constexpr uint32_t kMemberListQuery = 1;
constexpr uint32_t kMemberList = addr::kSystemServices + services_record::kMemberList;

uint8_t JoinPending(const uint8_t* base) { return Services8(base, services_record::kJoinPending); }

// The front request's user, or kNoUser when the queue is empty.
uint32_t FrontUser(PPCContext& ctx, uint8_t* base) {
  guest::GuestDeque queue = JoinQueue(ctx, base);
  return queue.size() == 0 ? kNoUser : rex::Load32(base, queue.At(0) + join_request::kUser);
}

void PopFront(PPCContext& ctx, uint8_t* base) {
  JoinQueue(ctx, base).PopFront();
  SetServices8(base, services_record::kJoinPending, 0);
}

// Nothing runs that an announcement must not interrupt: no system overlay, no save-content job, no
// profile set-up and no online service task.
bool NothingBlocks(PPCContext& ctx, uint8_t* base) {
  if (!OverlayClear(base)) return false;
  if (rex::Load8(base, addr::kContentTask + content_task::kRunning) != 0) return false;
  if (rex::CallGuestU8(ctx, base, top_level::addr::kRegistryContains, {addr::kProfileSetupTask}) != 0) return false;
  return rex::CallGuestU8(ctx, base, top_level::addr::kRegistryContains, {addr::kOnlineServiceTask}) == 0;
}

// The per-frame step: drops the front request of a user who is gone, else announces it once.
void JoinRequestService(PPCContext& ctx, uint8_t* base) {
  if (JoinQueue(ctx, base).size() == 0) return;
  const uint32_t user = FrontUser(ctx, base);
  if (!ValidUser(user) || (Signin(base, signin_state::kSignedInMask) & UserBit(user)) == 0) {
    PopFront(ctx, base);
    return;
  }
  if (JoinPending(base) != 0 || !NothingBlocks(ctx, base)) return;
  SetServices8(base, services_record::kJoinPending, 1);
  rex::CallGuest(ctx, base, shell::addr::kBroadcastSend, {kChannelJoinAnnounced, 0});
}

// (user; outside 0-3: any user) -> whether the announced front request may be taken by the user.
void JoinRequestPendingFor(PPCContext& ctx, uint8_t* base) {
  const uint32_t user = uint32_t(ctx.r3);
  const uint32_t front = FrontUser(ctx, base);
  if (front == kNoUser || JoinPending(base) == 0) {
    ReturnBool(ctx, false);
  } else if (!ValidUser(user)) {
    ReturnBool(ctx, true);
  } else {
    ReturnBool(ctx, front == user && rex::CallGuestU8(ctx, base, addr::kIsUserReady, {user}) != 0);
  }
}

// -> the announced front request's user, or -1.
void JoinRequestFrontUser(PPCContext& ctx, uint8_t* base) {
  const uint32_t front = FrontUser(ctx, base);
  ReturnWord(ctx, front != kNoUser && JoinPending(base) == 1 ? int32_t(front) : -1);
}

// (84-byte destination or 0) -> whether the front request was taken. With a destination the active
// user must be allowed to take it and receives the invitation; without one it is dropped.
void JoinRequestTake(PPCContext& ctx, uint8_t* base) {
  const uint32_t destination = uint32_t(ctx.r3);
  if (destination != 0) {
    const uint32_t active = rex::CallGuestU32(ctx, base, addr::kActiveUserIndex);
    if (rex::CallGuestU8(ctx, base, addr::kJoinRequestPendingFor, {active}) == 0) {
      ReturnBool(ctx, false);
      return;
    }
    uint8_t* out = rex::GuestRangeWritablePointer(base, destination, join_request::kInvitationSize);
    if (!out) {
      rex::LogWarn("core", "JoinRequestTake: the destination {:08X} cannot hold an invitation", destination);
      ReturnBool(ctx, false);
      return;
    }
    rex::CopyFromGuest(base, JoinQueue(ctx, base).At(0) + join_request::kInvitation, out, join_request::kInvitationSize);
  }
  PopFront(ctx, base);
  ReturnBool(ctx, true);
}

void JoinRequestPop(PPCContext& ctx, uint8_t* base) { PopFront(ctx, base); }

// -> 1. Asks the platform for the party member list; any failure leaves it empty.
void MemberListRefresh(PPCContext& ctx, uint8_t* base) {
  if (rex::CallGuestU32(ctx, base, guest::kSystemExport2815, {kMemberListQuery, kMemberList}) != 0) {
    rex::FillGuest(base, kMemberList, 0, member_list::kSize);
  }
  ctx.r3 = 1;
}

// The member count, at most the 32 records the list holds.
uint32_t MemberCount(const uint8_t* base) { return std::min(rex::Load32(base, kMemberList + member_list::kCount), member_list::kMaxRecords); }

// (user; negative: the active user) -> whether the ready user stands in the member list.
void UserInMemberList(PPCContext& ctx, uint8_t* base) {
  int32_t user = int32_t(ctx.r3);
  if (user < 0) user = int32_t(rex::CallGuestU32(ctx, base, addr::kActiveUserIndex));
  if (rex::CallGuestU8(ctx, base, addr::kIsUserReady, {uint64_t(int64_t(user))}) == 0) {
    ReturnBool(ctx, false);
    return;
  }
  const uint32_t count = MemberCount(base);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t record = kMemberList + member_list::kRecords + member_list::kRecordSize * i;
    if ((rex::Load32(base, record + member_list::kRecordFlags) & 1) != 0 && rex::Load32(base, record + member_list::kRecordUser) == uint32_t(user)) {
      ReturnBool(ctx, true);
      return;
    }
  }
  ReturnBool(ctx, false);
}

// -> the member count when the active user stands in the list, else 0.
void ActiveUserMemberCount(PPCContext& ctx, uint8_t* base) {
  const bool member = rex::CallGuestU8(ctx, base, addr::kUserInMemberList, {uint64_t(int64_t(-1))}) != 0;
  ReturnWord(ctx, member ? int32_t(MemberCount(base)) : 0);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kJoinRequestService, JoinRequestService)
REX_GUEST_FUNCTION(addr::kJoinRequestPendingFor, JoinRequestPendingFor)
REX_GUEST_FUNCTION(addr::kJoinRequestFrontUser, JoinRequestFrontUser)
REX_GUEST_FUNCTION(addr::kJoinRequestTake, JoinRequestTake)
REX_GUEST_FUNCTION(addr::kJoinRequestPop, JoinRequestPop)
REX_GUEST_FUNCTION(addr::kMemberListRefresh, MemberListRefresh)
REX_GUEST_FUNCTION(addr::kUserInMemberList, UserInMemberList)
REX_GUEST_FUNCTION(addr::kActiveUserMemberCount, ActiveUserMemberCount)

}  // namespace game::services
