// The online service task: the one registry job through which the game writes a leaderboard result
// (with an attachment when it would rank in the top ten), reads a page of rows around the user, from
// a rank or among the user's friends, and downloads the attachment of a row. One platform request
// runs at a time; the task polls its request block once per update.

#include <cstdint>

#include "game/top_level/registry_addresses.h"
#include "guest/startup.h"
#include "online_internal.h"
#include "rex/function_table.h"
#include "rex/guest_range.h"
#include "rex/logging.h"

namespace game::services::online {
namespace {

void CloseHandleField(PPCContext& ctx, uint8_t* base, uint32_t field) {
  const uint32_t handle = Field(base, field);
  if (handle != kNone) rex::CallGuest(ctx, base, guest::kCloseObjectHandle, {handle});
  SetField(base, field, kNone);
}

// ---- registry steps ----

void FreeBuffers(PPCContext& ctx, uint8_t* base) {
  for (uint32_t field : {ot::kListedUsers, ot::kRankResults, ot::kStatsResults, ot::kFriendsList, ot::kStoragePath}) {
    FreeField(ctx, base, field);
  }
  SetField(base, ot::kStatsResultsSize, 0);
  SetField(base, ot::kFriendsListSize, 0);
}

void OnlineServiceTaskBegin(PPCContext& ctx, uint8_t* base) {
  SetField(base, ot::kSession, kNone);
  SetField(base, ot::kEnumerator, kNone);
  ClearBlock(base);
  const uint32_t user = rex::CallGuestU32(ctx, base, addr::kActiveUserIndex);
  if ((rex::CallGuestU8(ctx, base, addr::kIsUserReady, {user}) == 0) ||
      rex::CallGuestU32(ctx, base, guest::kXamUserGetXUID, {user, kTask + ot::kUserId}) != 0) {
    SetByte(base, ot::kSuccess, 0);
    SetField(base, ot::kState, kOver);  // the update runs before the end: it must not start a request
    RequestEnd(ctx, base);
    ReturnBool(ctx, true);
    return;
  }
  SetByte(base, ot::kSuccess, 0);
  SetByte(base, ot::kBusy, 0);
  SetField(base, ot::kCounterA, 0);
  SetField(base, ot::kCounterB, 0);
  SetField(base, ot::kDownloadedLength, 0);
  SetField(base, ot::kListedCount, 0);
  FreeBuffers(ctx, base);
  if (Field(base, ot::kState) != kCreate) {
    ResultsReset(base, kTask + ot::kResults);
    SetField(base, ot::kNextState, kOver);
    ReturnBool(ctx, true);
    return;
  }
  if (!BuildView(base)) {
    SetField(base, ot::kState, kOver);
    RequestEnd(ctx, base);
    ReturnBool(ctx, true);
    return;
  }
  SetField(base, ot::kUploadIndex, 0);
  const uint32_t users = rex::CallGuestU32(ctx, base, top_level::addr::kHeapAlloc,
                                           {kHeap, uint32_t(8 * ot::kMaxListedWrite), addr::kOnlineHeapTag, 0});
  if (users != 0) {
    rex::Store64(base, users, rex::Load64(base, kTask + ot::kUserId));
    SetField(base, ot::kListedUsers, users);
    SetField(base, ot::kPrivateSlots, 0);
    SetField(base, ot::kListedCount, 1);
  }
  SetField(base, ot::kNextState, kOver);
  ReturnBool(ctx, true);
}

// A message to the session's object; a session that does not resolve fails the step.
bool SessionMessage(PPCContext& ctx, uint8_t* base, uint32_t message, std::initializer_list<uint32_t> words,
                    uint32_t block) {
  const uint32_t session = Field(base, ot::kSession);
  if (session == kNone) return false;
  rex::GuestStackFrame frame(ctx, base, 32);
  const uint32_t object = frame.Local(), args = frame.Local(8);
  if (rex::CallGuestU32(ctx, base, guest::kXamSessionRefObjByHandle, {session, object}) != 0) return false;
  uint32_t at = args;
  for (uint32_t word : words) rex::Store32(base, at, word), at += 4;
  if (block) ClearBlock(base);
  return Started(rex::CallGuestU32(ctx, base, guest::kXMsgStartIORequest, {rex::Load32(base, object), message, block, args, at - args}));
}

bool SessionCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t user = rex::CallGuestU32(ctx, base, addr::kActiveUserIndex);
  {
    rex::GuestStackFrame frame(ctx, base, go::set_context_args::kSize);
    const uint32_t args = frame.Local();
    rex::Store32(base, args + go::set_context_args::kUser, user);
    rex::Store32(base, args + go::set_context_args::kContext, kUserContext);
    rex::Store32(base, args + go::set_context_args::kValue, 1);
    rex::CallGuest(ctx, base, guest::kXMsgStartIORequest,
                   {kOnlineApp, go::kMessageSetContext, 0, args, go::set_context_args::kSize});
  }
  ClearBlock(base);
  return Started(rex::CallGuestU32(ctx, base, guest::kSessionCreate,
                                   {kSessionFlags, user, 1, 0, kTask + ot::kNonce, kTask + ot::kSessionInfo, Block(),
                                    kTask + ot::kSession}));
}

// The statistics of the listed users for every view request: the size, the buffer, then the read itself.
bool StatsReadStart(PPCContext& ctx, uint8_t* base) {
  namespace a = go::stats_read_args;
  const uint32_t users = Field(base, ot::kListedUsers);
  if (users == 0) return false;
  FreeField(ctx, base, ot::kStatsResults);
  SetField(base, ot::kStatsResultsSize, 0);
  rex::GuestStackFrame frame(ctx, base, a::kSize + 4);
  const uint32_t args = frame.Local(), size = frame.Local(a::kSize);
  rex::Store32(base, size, 0);
  rex::Store32(base, args + a::kTitle, 0);
  rex::Store32(base, args + a::kUserCount, Field(base, ot::kListedCount));
  rex::Store32(base, args + a::kUsers, users);
  rex::Store32(base, args + a::kSpecCount, Field(base, ot::kViewCount));
  rex::Store32(base, args + a::kSpecs, kTask + ot::kSpecs);
  rex::Store32(base, args + a::kSizeWord, size);
  rex::Store32(base, args + a::kResults, 0);
  if (rex::CallGuestU32(ctx, base, guest::kXMsgStartIORequest, {kOnlineApp, go::kMessageStatsRead, 0, args, a::kSize}) !=
      go::kErrorInsufficientBuffer) {
    return false;
  }
  const uint32_t results = rex::CallGuestU32(ctx, base, top_level::addr::kHeapAlloc,
                                             {kHeap, rex::Load32(base, size), addr::kOnlineHeapTag, 0});
  if (results == 0) return false;
  SetField(base, ot::kStatsResults, results);
  SetField(base, ot::kStatsResultsSize, rex::Load32(base, size));
  rex::Store32(base, args + a::kResults, results);
  ClearBlock(base);
  return rex::CallGuestU32(ctx, base, guest::kXMsgStartIORequest, {kOnlineApp, go::kMessageStatsRead, Block(), args, a::kSize}) ==
         rb::kPending;
}

bool RankEstimate(PPCContext& ctx, uint8_t* base) {
  namespace rr = go::rank_request;
  namespace wv = go::write_view;
  const uint32_t views = std::min(Field(base, ot::kViewCount), ot::kMaxViews);
  for (uint32_t i = 0; i < views; ++i) {
    const uint32_t view = kTask + ot::kViews + wv::kSize * i;
    const uint32_t first = rex::Load32(base, view + wv::kProperties);
    if (rex::Load32(base, view + wv::kPropertyCount) == 0 || !rex::GuestRangePointer(base, first, go::property::kSize) ||
        rex::Load8(base, first + go::property::kType) != go::kTypeInt64) {
      return false;
    }
    const uint32_t request = kTask + ot::kRankRequests + rr::kSize * i;
    rex::Store32(base, request + rr::kViewId, rex::Load32(base, view + wv::kViewId));
    rex::Store64(base, request + rr::kRating, rex::Load64(base, first + go::property::kValue));
  }
  FreeField(ctx, base, ot::kRankResults);
  const uint32_t size = (views + 2) * 4;
  const uint32_t results =
      rex::CallGuestU32(ctx, base, top_level::addr::kHeapAlloc, {kHeap, size, addr::kOnlineHeapTag, 0});
  if (results == 0) return false;
  SetField(base, ot::kRankResults, results);
  ClearBlock(base);
  return Started(rex::CallGuestU32(ctx, base, guest::kXUserEstimateRankForRating,
                                   {views, kTask + ot::kRankRequests, size, results, Block()}));
}

uint32_t StoragePath(PPCContext& ctx, uint8_t* base) {
  if (Field(base, ot::kStoragePath) == 0)
    SetField(base, ot::kStoragePath,
             rex::CallGuestU32(ctx, base, top_level::addr::kHeapAlloc,
                               {kHeap, ot::kStoragePathSize, addr::kOnlineHeapTag, 0}));
  return Field(base, ot::kStoragePath);
}

bool AttachmentUploadStep(PPCContext& ctx, uint8_t* base) {
  namespace wv = go::write_view;
  const uint32_t index = Field(base, ot::kUploadIndex);
  if (Field(base, ot::kAttachment) == 0 || index >= std::min(Field(base, ot::kViewCount), ot::kMaxViews)) return false;
  const uint32_t view = kTask + ot::kViews + wv::kSize * index;
  const uint32_t count = rex::Load32(base, view + wv::kPropertyCount);
  const uint32_t last = rex::Load32(base, view + wv::kProperties) + go::property::kSize * (count == 0 ? 0 : count - 1);
  const bool upload = count != 0 && rex::GuestRangePointer(base, last, go::property::kSize) &&
                      rex::Load32(base, last + go::property::kId) == kPropertyAttachmentSize &&
                      rex::Load32(base, last + go::property::kValue) != 0;
  if (upload) {
    const uint32_t path = StoragePath(ctx, base);
    if (path == 0) return false;
    const uint32_t user = rex::CallGuestU32(ctx, base, addr::kActiveUserIndex);
    if (rex::CallGuestU32(ctx, base, guest::kXStorageBuildServerPath,
                          {user, kStorageFacility, view + wv::kViewId, 4, addr::kOnlineUploadItem, path, ot::kStoragePathSize}) != 0) {
      return false;
    }
    ClearBlock(base);
    const uint32_t status = rex::CallGuestU32(ctx, base, guest::kXStorageUploadFromMemory,
                                              {user, path, Field(base, ot::kAttachmentSize), Field(base, ot::kAttachment), Block()});
    if (!Started(status)) return false;
  }
  SetField(base, ot::kUploadIndex, index + 1);
  return true;
}

bool StatsWrite(PPCContext& ctx, uint8_t* base) {
  namespace a = go::stats_write_args;
  const uint64_t user = rex::Load64(base, kTask + ot::kUserId);
  return SessionMessage(ctx, base, go::kMessageStatsWrite,
                        {Field(base, ot::kSession), 0, uint32_t(user >> 32), uint32_t(user), Field(base, ot::kViewCount),
                         kTask + ot::kViews},
                        Block());
}

bool Enumerate(PPCContext& ctx, uint8_t* base, uint32_t state) {
  FreeField(ctx, base, ot::kStatsResults);
  FreeField(ctx, base, ot::kFriendsList);
  SetField(base, ot::kStatsResultsSize, 0);
  SetField(base, ot::kFriendsListSize, 0);
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t size = frame.Local(), handle = frame.Local(4);
  rex::Store32(base, size, 0);
  rex::Store32(base, handle, kNone);
  const uint32_t rows = Field(base, ot::kRowsRequested), specs = kTask + ot::kSpecs;
  uint32_t status;
  if (state == kAroundUser) {
    status = rex::CallGuestU32(ctx, base, guest::kXamUserCreateStatsEnumeratorByXuid,
                               {0, rex::Load64(base, kTask + ot::kUserId), rows, 1, specs, size, handle});
  } else if (state == kByRank) {
    status = rex::CallGuestU32(ctx, base, guest::kXamUserCreateStatsEnumeratorByRank,
                               {0, Field(base, ot::kReadRowStart), rows, 1, specs, size, handle});
  } else {
    status = rex::CallGuestU32(ctx, base, guest::kXamFriendsCreateEnumerator,
                               {rex::CallGuestU32(ctx, base, addr::kActiveUserIndex), 0, kMaxFriends, size, handle});
  }
  if (status != 0) return false;
  SetField(base, ot::kEnumerator, rex::Load32(base, handle));
  const uint32_t bytes = rex::Load32(base, size);
  const uint32_t buffer =
      rex::CallGuestU32(ctx, base, top_level::addr::kHeapAlloc, {kHeap, bytes, addr::kOnlineHeapTag, 0});
  if (buffer != 0) {
    const uint32_t field = state == kFriends ? ot::kFriendsList : ot::kStatsResults;
    SetField(base, field, buffer);
    SetField(base, state == kFriends ? ot::kFriendsListSize : ot::kStatsResultsSize, bytes);
    ClearBlock(base);
    if (rex::CallGuestU32(ctx, base, guest::kXamEnumerate, {Field(base, ot::kEnumerator), 0, buffer, bytes, 0, Block()}) ==
        rb::kPending) {
      return true;
    }
  }
  CloseHandleField(ctx, base, ot::kEnumerator);
  return false;
}

bool AttachmentDownloadStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t destination = Field(base, ot::kDownloadDestination), capacity = Field(base, ot::kDownloadCapacity);
  if (destination == 0 || capacity == 0) return false;
  const uint32_t path = StoragePath(ctx, base);
  if (path == 0) return false;
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t view = frame.Local();
  rex::Store32(base, view, Field(base, ot::kSpecs + go::stats_spec::kViewId));
  if (rex::CallGuestU32(ctx, base, guest::kXStorageBuildServerPathByXuid,
                        {rex::Load64(base, kTask + ot::kDownloadUser), kStorageFacility, view, 4, addr::kOnlineDownloadItem, path,
                         ot::kStoragePathSize}) != 0) {
    return false;
  }
  FreeField(ctx, base, ot::kAttachment);
  SetField(base, ot::kAttachmentSize, 0);
  const uint32_t buffer =
      rex::CallGuestU32(ctx, base, top_level::addr::kHeapAlloc, {kHeap, uint32_t(capacity), addr::kOnlineHeapTag, 0});
  if (buffer == 0) return false;
  SetField(base, ot::kAttachment, buffer);
  SetField(base, ot::kAttachmentSize, capacity);
  rex::FillGuest(base, kTask + ot::kDownloadReport, 0, go::download_report::kSize);
  ClearBlock(base);
  return Started(rex::CallGuestU32(ctx, base, guest::kXStorageDownloadToMemory,
                                   {rex::CallGuestU32(ctx, base, addr::kActiveUserIndex), path, capacity, buffer,
                                    go::download_report::kSize, kTask + ot::kDownloadReport, Block()}));
}

// Runs the state's step; false when it failed. The next state of a started request is set here.
bool RunStep(PPCContext& ctx, uint8_t* base, uint32_t state) {
  const uint32_t session = Field(base, ot::kSession), count = Field(base, ot::kListedCount);
  const uint32_t users = Field(base, ot::kListedUsers);
  uint32_t next = kOver;
  bool started = false;
  switch (state) {
    case kCreate: started = SessionCreate(ctx, base), next = kJoin; break;
    case kJoin:
      started = users != 0 &&
                SessionMessage(ctx, base, go::kMessageSessionJoin, {session, count, users, kTask + ot::kPrivateSlots}, Block());
      next = kStart;
      break;
    case kStart: started = SessionMessage(ctx, base, go::kMessageSessionStart, {session, 0}, Block()), next = kReadOwn; break;
    case kReadOwn:
      started = StatsReadStart(ctx, base);
      next = Field(base, ot::kAttachment) != 0 ? kEstimate : kWrite;
      break;
    case kEstimate: started = RankEstimate(ctx, base), next = kWrite; break;
    case kUpload:
      started = AttachmentUploadStep(ctx, base);
      next = Field(base, ot::kUploadIndex) < Field(base, ot::kViewCount) ? kUpload : kWrite;
      break;
    case kWrite: started = StatsWrite(ctx, base), next = kEnd; break;
    case kEnd: started = SessionMessage(ctx, base, go::kMessageSessionEnd, {session}, Block()), next = kLeave; break;
    case kLeave:
      started = users != 0 && SessionMessage(ctx, base, go::kMessageSessionLeave, {session, count, users}, Block());
      next = kDelete;
      break;
    case kDelete: started = SessionMessage(ctx, base, go::kMessageSessionDelete, {session}, Block()), next = kWait; break;
    case kWait: {
      if (Field(base, ot::kCounterB) % kWaitUpdates == 0) {
        SetField(base, ot::kState, kOver);
        SetByte(base, ot::kSuccess, 1);
      } else if (Field(base, ot::kCounterA) > kWaitLimit) {
        return false;
      }
      return true;
    }
    case kAroundUser:
      started = Enumerate(ctx, base, state);
      next = Field(base, ot::kReadRowStart) != 0 ? kByRank : kOver;
      break;
    case kByRank: started = Enumerate(ctx, base, state), next = kOver; break;
    case kFriends: started = Enumerate(ctx, base, state), next = kFriendsRead; break;
    case kFriendsRead: started = StatsReadStart(ctx, base), next = kOver; break;
    case kDownload: started = AttachmentDownloadStart(ctx, base), next = kOver; break;
    default: return true;
  }
  if (!started) return false;
  SetByte(base, ot::kBusy, 1);
  SetField(base, ot::kNextState, next);
  return true;
}

// The completion of the state's request; false when it replaced the common completion.
bool Complete(PPCContext& ctx, uint8_t* base, uint32_t state) {
  switch (state) {
    case kReadOwn:
      if (KeepImprovedViews(base) == 0) {
        SetByte(base, ot::kBusy, 0);
        SetByte(base, ot::kSuccess, 1);
        SetField(base, ot::kState, kEnd);
        SetField(base, ot::kNextState, kOver);
        return false;
      }
      return true;
    case kEstimate:
      if (!RankEstimateApply(base)) {
        SetField(base, ot::kAttachmentSize, 0);
        return true;
      }
      SetField(base, ot::kUploadIndex, 0);
      SetField(base, ot::kState, kUpload);
      SetField(base, ot::kNextState, kOver);
      SetByte(base, ot::kBusy, 0);
      return false;
    case kDelete:
      CloseHandleField(ctx, base, ot::kSession);
      SetField(base, ot::kCounterA, 0);
      SetField(base, ot::kCounterB, 0);
      return true;
    case kAroundUser:
    case kByRank:
      rex::CallGuest(ctx, base, addr::kLeaderboardRowsApply);
      CloseHandleField(ctx, base, ot::kEnumerator);
      if (state == kByRank || Field(base, ot::kNextState) == kOver) SetByte(base, ot::kSuccess, 1);
      return true;
    case kFriends: rex::CallGuest(ctx, base, addr::kFriendsListApply); return true;
    case kFriendsRead:
      rex::CallGuest(ctx, base, addr::kFriendsBoardApply);
      CloseHandleField(ctx, base, ot::kEnumerator);
      return true;
    case kDownload: rex::CallGuest(ctx, base, addr::kAttachmentDownloadCheck); return true;
    default: return true;
  }
}

void CommonCompletion(uint8_t* base) {
  SetField(base, ot::kState, Field(base, ot::kNextState));
  SetField(base, ot::kNextState, kOver);
  SetByte(base, ot::kBusy, 0);
}

void OnlineServiceTaskUpdate(PPCContext& ctx, uint8_t* base) {
  uint32_t state = Field(base, ot::kState);
  if (Byte(base, ot::kBusy) != 0) {
    if (rex::Load32(base, Block() + rb::kStatus) == rb::kPending) {
      ReturnBool(ctx, false);
      return;
    }
    const int32_t error = int32_t(rex::CallGuestU32(ctx, base, guest::kOverlappedExtendedError, {Block()}));
    if (error < 0) {
      if (state == kFriends && uint32_t(error) == go::kErrorNoMoreItems) {
        rex::CallGuest(ctx, base, addr::kFriendsListApply);
        CommonCompletion(base);
      } else {
        rex::LogWarn("core", "online service request of step {} failed: {:#x}", state, uint32_t(error));
        SetByte(base, ot::kBusy, 0);
        SetField(base, ot::kState, kOver);
      }
      ReturnBool(ctx, false);
      return;
    }
    if (Complete(ctx, base, state)) CommonCompletion(base);
    ReturnBool(ctx, false);
    return;
  }
  SetField(base, ot::kCounterA, Field(base, ot::kCounterA) + 1);
  SetField(base, ot::kCounterB, Field(base, ot::kCounterB) + 1);
  const uint32_t user = rex::CallGuestU32(ctx, base, addr::kActiveUserIndex);
  if ((rex::CallGuestU8(ctx, base, addr::kIsUserReady, {user}) == 0) || rex::CallGuestU8(ctx, base, addr::kActiveUserOnlineReady) == 0) {
    SetField(base, ot::kState, kOver);
    state = kOver;
  }
  if (state == kOver) {
    ReturnBool(ctx, true);
    return;
  }
  if (state < kOver && !RunStep(ctx, base, state)) SetField(base, ot::kState, kOver);
  ReturnBool(ctx, false);
}

// End step: the request still running is cancelled, an open session is deleted and closed, and
// every block the task owns is freed. The success byte stays as it is.
void OnlineServiceTaskEnd(PPCContext& ctx, uint8_t* base) {
  if (rex::Load32(base, Block() + rb::kStatus) == rb::kPending) {
    rex::CallGuest(ctx, base, guest::kCancelAsyncRequest, {Block()});
  }
  if (Field(base, ot::kSession) != kNone) {
    SessionMessage(ctx, base, go::kMessageSessionDelete, {Field(base, ot::kSession)}, 0);
    CloseHandleField(ctx, base, ot::kSession);
  }
  FreeBuffers(ctx, base);
  FreeField(ctx, base, ot::kAttachment);
  SetField(base, ot::kAttachmentSize, 0);
  SetByte(base, ot::kBusy, 0);
  ReturnBool(ctx, true);
}

// The static task: no session, no buffers, reset results.
void OnlineServiceTaskInitialiser(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, top_level::addr::kRegistryObjectConstruct, {kTask});
  rex::Store32(base, kTask, addr::kOnlineServiceTaskVtable);
  SetField(base, ot::kSession, kNone);
  SetField(base, ot::kListedUsers, 0);
  rex::FillGuest(base, kTask + ot::kBoardMode, 0, ot::kAttachmentSize + 4 - ot::kBoardMode);
  SetField(base, ot::kRankLimit, 0);
  SetField(base, ot::kRankResults, 0);
  rex::CallGuest(ctx, base, addr::kOnlineServiceStateReset, {kTask + ot::kResults});
  for (uint32_t field : {ot::kReadRowStart, ot::kRowsRequested, ot::kStatsResults, ot::kFriendsList, ot::kStoragePath,
                         ot::kDownloadDestination, ot::kDownloadCapacity, ot::kDownloadedLength, ot::kStatsResultsSize,
                         ot::kFriendsListSize}) {
    SetField(base, field, 0);
  }
  rex::CallGuest(ctx, base, guest::kRegisterAtExit, {addr::kOnlineServiceTaskExitThunk});
}
void OnlineServiceTaskExitThunk(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, top_level::addr::kRegistryObjectDestruct, {kTask});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kOnlineServiceTaskBegin, OnlineServiceTaskBegin)
REX_GUEST_FUNCTION(addr::kOnlineServiceTaskUpdate, OnlineServiceTaskUpdate)
REX_GUEST_FUNCTION(addr::kOnlineServiceTaskEnd, OnlineServiceTaskEnd)
REX_GUEST_FUNCTION(addr::kOnlineServiceTaskInitialiser, OnlineServiceTaskInitialiser)
REX_GUEST_FUNCTION(addr::kOnlineServiceTaskExitThunk, OnlineServiceTaskExitThunk)

}  // namespace game::services::online
