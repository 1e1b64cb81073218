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

// Closes the object handle held in a task field and leaves kNone behind, so a second call on the
// same field does nothing. That mark is also what SessionMessage and the end step test to learn
// whether a session is open.
void CloseHandleField(PPCContext& ctx, uint8_t* base, uint32_t field) {
  const uint32_t handle = Field(base, field);
  if (handle != kNone) rex::CallGuest(ctx, base, guest::kCloseObjectHandle, {handle});
  SetField(base, field, kNone);
}

// ---- registry steps ----

void FreeBuffers(PPCContext& ctx, uint8_t* base) {
  // kAttachment is not in this list because the begin step calls this function too, at a time when
  // the starter has already packed the attachment for the coming write. Freeing it here would lose
  // the upload; the end step frees it by itself.
  for (uint32_t field : {online_task::kListedUsers, online_task::kRankResults, online_task::kStatsResults, online_task::kFriendsList, online_task::kStoragePath}) {
    FreeField(ctx, base, field);
  }
  // The sizes go to zero together with their buffers, since the code that reads the results relies
  // on the size to stay inside the buffer.
  SetField(base, online_task::kStatsResultsSize, 0);
  SetField(base, online_task::kFriendsListSize, 0);
}

// Prepares a job whose first step the starter has already put in kState. It returns true on every
// path; a job that cannot run is marked by kOver and a zero success byte instead.
void OnlineServiceTaskBegin(PPCContext& ctx, uint8_t* base) {
  // Both handles get the empty mark before the first early return, so an end step that follows a
  // refused begin finds no stale session to delete.
  SetField(base, online_task::kSession, kNone);
  SetField(base, online_task::kEnumerator, kNone);
  ClearBlock(base);
  const uint32_t user = rex::CallGuestU32(ctx, base, addr::kActiveUserIndex);
  // The user must be ready and must yield an id. The second call writes that id straight into
  // kUserId, which the friends list, the statistics write and the read around the user depend on
  // later.
  if ((rex::CallGuestU8(ctx, base, addr::kIsUserReady, {user}) == 0) ||
      rex::CallGuestU32(ctx, base, guest::kXamUserGetXUID, {user, kTask + online_task::kUserId}) != 0) {
    SetByte(base, online_task::kSuccess, 0);
    SetField(base, online_task::kState, kOver);  // the update runs before the end: it must not start a request
    RequestEnd(ctx, base);
    ReturnBool(ctx, true);
    return;
  }
  SetByte(base, online_task::kSuccess, 0);
  SetByte(base, online_task::kBusy, 0);
  SetField(base, online_task::kCounterA, 0);
  SetField(base, online_task::kCounterB, 0);
  SetField(base, online_task::kDownloadedLength, 0);
  SetField(base, online_task::kListedCount, 0);
  FreeBuffers(ctx, base);
  // Any first step other than kCreate belongs to a read or a download. Such a job needs no view
  // and no list with the user in it, so it resets the stored results and is ready. A write goes on
  // below and does not reset them here.
  if (Field(base, online_task::kState) != kCreate) {
    ResultsReset(base, kTask + online_task::kResults);
    SetField(base, online_task::kNextState, kOver);
    ReturnBool(ctx, true);
    return;
  }
  // A write whose flags name no view stops here. The state is already kOver when the first update
  // runs, so that update reports the job finished without a platform call.
  if (!BuildView(base)) {
    SetField(base, online_task::kState, kOver);
    RequestEnd(ctx, base);
    ReturnBool(ctx, true);
    return;
  }
  SetField(base, online_task::kUploadIndex, 0);
  // Room for kMaxListedWrite ids of 8 bytes, of which a write fills the first with the user's own.
  // If the allocation fails, kListedCount stays 0 and the failure surfaces later, when the join
  // step finds no list.
  const uint32_t users = rex::CallGuestU32(ctx, base, top_level::addr::kHeapAlloc,
                                           {kHeap, uint32_t(8 * online_task::kMaxListedWrite), addr::kOnlineHeapTag, 0});
  if (users != 0) {
    rex::Store64(base, users, rex::Load64(base, kTask + online_task::kUserId));
    SetField(base, online_task::kListedUsers, users);
    SetField(base, online_task::kPrivateSlots, 0);
    SetField(base, online_task::kListedCount, 1);
  }
  // kOver is the resting value of kNextState: a completion that finds no successor set by RunStep
  // ends the job.
  SetField(base, online_task::kNextState, kOver);
  ReturnBool(ctx, true);
}

// A message to the session's object; a session that does not resolve fails the step.
bool SessionMessage(PPCContext& ctx, uint8_t* base, uint32_t message, std::initializer_list<uint32_t> words,
                    uint32_t block) {
  // kNone covers both a session that was never created and one already closed by kDelete's
  // completion.
  const uint32_t session = Field(base, online_task::kSession);
  if (session == kNone) return false;
  // The frame holds the object word at offset 0 and the message words from offset 8, which leaves
  // 24 bytes, or six words. StatsWrite uses all six, so a longer message needs a larger frame.
  rex::GuestStackFrame frame(ctx, base, 32);
  const uint32_t object = frame.Local(), args = frame.Local(8);
  if (rex::CallGuestU32(ctx, base, guest::kXamSessionRefObjByHandle, {session, object}) != 0) return false;
  uint32_t at = args;
  // The words lie 4 bytes apart, and the distance covered becomes the message length: the four
  // words of a join give 16 bytes.
  for (uint32_t word : words) rex::Store32(base, at, word), at += 4;
  // With a zero block the message is sent without completion tracking and the task's block keeps
  // its contents. The end step sends its delete this way.
  if (block) ClearBlock(base);
  return Started(rex::CallGuestU32(ctx, base, guest::kXMsgStartIORequest, {rex::Load32(base, object), message, block, args, at - args}));
}

// Sets a user context first, then asks for the session. The context message carries no block and
// its result is ignored; the inner scope releases its stack frame before the tracked request
// starts. The platform writes the handle into kSession, and from then on the end step can delete
// the session.
bool SessionCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t user = rex::CallGuestU32(ctx, base, addr::kActiveUserIndex);
  {
    rex::GuestStackFrame frame(ctx, base, guest::online::set_context_args::kSize);
    const uint32_t args = frame.Local();
    rex::Store32(base, args + guest::online::set_context_args::kUser, user);
    rex::Store32(base, args + guest::online::set_context_args::kContext, kUserContext);
    rex::Store32(base, args + guest::online::set_context_args::kValue, 1);
    rex::CallGuest(ctx, base, guest::kXMsgStartIORequest,
                   {kOnlineApp, guest::online::kMessageSetContext, 0, args, guest::online::set_context_args::kSize});
  }
  ClearBlock(base);
  return Started(rex::CallGuestU32(ctx, base, guest::kSessionCreate,
                                   {kSessionFlags, user, 1, 0, kTask + online_task::kNonce, kTask + online_task::kSessionInfo, Block(),
                                    kTask + online_task::kSession}));
}

// The statistics of the listed users for every view request: the size, the buffer, then the read itself.
bool StatsReadStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t users = Field(base, online_task::kListedUsers);
  // The list comes from the begin step in a write and from the friends list in a friends read;
  // without one there is nobody to ask about.
  if (users == 0) return false;
  FreeField(ctx, base, online_task::kStatsResults);
  SetField(base, online_task::kStatsResultsSize, 0);
  // One extra word after the argument record receives the size that the platform reports.
  rex::GuestStackFrame frame(ctx, base, guest::online::stats_read_args::kSize + 4);
  const uint32_t args = frame.Local(), size = frame.Local(guest::online::stats_read_args::kSize);
  rex::Store32(base, size, 0);
  rex::Store32(base, args + guest::online::stats_read_args::kTitle, 0);
  rex::Store32(base, args + guest::online::stats_read_args::kUserCount, Field(base, online_task::kListedCount));
  rex::Store32(base, args + guest::online::stats_read_args::kUsers, users);
  rex::Store32(base, args + guest::online::stats_read_args::kSpecCount, Field(base, online_task::kViewCount));
  rex::Store32(base, args + guest::online::stats_read_args::kSpecs, kTask + online_task::kSpecs);
  rex::Store32(base, args + guest::online::stats_read_args::kSizeWord, size);
  // The first call passes no buffer and no block, so it can only report the size needed.
  // Insufficient buffer is therefore the one answer that lets the read go on; any other status,
  // success included, fails the step.
  rex::Store32(base, args + guest::online::stats_read_args::kResults, 0);
  if (rex::CallGuestU32(ctx, base, guest::kXMsgStartIORequest, {kOnlineApp, guest::online::kMessageStatsRead, 0, args, guest::online::stats_read_args::kSize}) !=
      guest::online::kErrorInsufficientBuffer) {
    return false;
  }
  const uint32_t results = rex::CallGuestU32(ctx, base, top_level::addr::kHeapAlloc,
                                             {kHeap, rex::Load32(base, size), addr::kOnlineHeapTag, 0});
  if (results == 0) return false;
  // Buffer and size are stored before the real read starts, so FreeBuffers releases them even if
  // that read fails or is cancelled.
  SetField(base, online_task::kStatsResults, results);
  SetField(base, online_task::kStatsResultsSize, rex::Load32(base, size));
  rex::Store32(base, args + guest::online::stats_read_args::kResults, results);
  ClearBlock(base);
  // Only a pending status counts as started here, because the update learns the outcome by polling
  // the block.
  return rex::CallGuestU32(ctx, base, guest::kXMsgStartIORequest, {kOnlineApp, guest::online::kMessageStatsRead, Block(), args, guest::online::stats_read_args::kSize}) ==
         request_block::kPending;
}

// Asks which rank the new result would reach in each view. The first property of a view is its
// rating and must be a 64-bit integer; one view without such a property fails the whole step, and
// with it the job.
bool RankEstimate(PPCContext& ctx, uint8_t* base) {
  const uint32_t views = std::min(Field(base, online_task::kViewCount), online_task::kMaxViews);
  for (uint32_t i = 0; i < views; ++i) {
    const uint32_t view = kTask + online_task::kViews + guest::online::write_view::kSize * i;
    const uint32_t first = rex::Load32(base, view + guest::online::write_view::kProperties);
    if (rex::Load32(base, view + guest::online::write_view::kPropertyCount) == 0 || !rex::GuestRangePointer(base, first, guest::online::property::kSize) ||
        rex::Load8(base, first + guest::online::property::kType) != guest::online::kTypeInt64) {
      return false;
    }
    // The requests are kept in the task itself, so they stay in place while the platform works on
    // them.
    const uint32_t request = kTask + online_task::kRankRequests + guest::online::rank_request::kSize * i;
    rex::Store32(base, request + guest::online::rank_request::kViewId, rex::Load32(base, view + guest::online::write_view::kViewId));
    rex::Store64(base, request + guest::online::rank_request::kRating, rex::Load64(base, first + guest::online::property::kValue));
  }
  FreeField(ctx, base, online_task::kRankResults);
  // One word per view and two more: a single view needs (1 + 2) * 4 = 12 bytes.
  const uint32_t size = (views + 2) * 4;
  const uint32_t results =
      rex::CallGuestU32(ctx, base, top_level::addr::kHeapAlloc, {kHeap, size, addr::kOnlineHeapTag, 0});
  if (results == 0) return false;
  SetField(base, online_task::kRankResults, results);
  ClearBlock(base);
  return Started(rex::CallGuestU32(ctx, base, guest::kXUserEstimateRankForRating,
                                   {views, kTask + online_task::kRankRequests, size, results, Block()}));
}

// Returns the shared path buffer, allocated on first use and then reused for each path built. A
// failed allocation leaves 0 in the field, so callers must test the result, and a later call tries
// again.
uint32_t StoragePath(PPCContext& ctx, uint8_t* base) {
  if (Field(base, online_task::kStoragePath) == 0)
    SetField(base, online_task::kStoragePath,
             rex::CallGuestU32(ctx, base, top_level::addr::kHeapAlloc,
                               {kHeap, online_task::kStoragePathSize, addr::kOnlineHeapTag, 0}));
  return Field(base, online_task::kStoragePath);
}

// Handles the view at kUploadIndex and moves the index on, one view per run of kUpload. A view
// with nothing to upload also returns true without starting a request. RunStep then marks the task
// busy, and the next update finds the block of the previous, finished request and completes the
// step at once.
bool AttachmentUploadStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t index = Field(base, online_task::kUploadIndex);
  if (Field(base, online_task::kAttachment) == 0 || index >= std::min(Field(base, online_task::kViewCount), online_task::kMaxViews)) return false;
  const uint32_t view = kTask + online_task::kViews + guest::online::write_view::kSize * index;
  const uint32_t count = rex::Load32(base, view + guest::online::write_view::kPropertyCount);
  // The attachment size is looked for in the last property, so with three properties this points
  // two records past the first. The test for zero keeps count - 1 from wrapping; the address it
  // gives is not read, because the upload condition requires a count.
  const uint32_t last = rex::Load32(base, view + guest::online::write_view::kProperties) + guest::online::property::kSize * (count == 0 ? 0 : count - 1);
  const bool upload = count != 0 && rex::GuestRangePointer(base, last, guest::online::property::kSize) &&
                      rex::Load32(base, last + guest::online::property::kId) == kPropertyAttachmentSize &&
                      rex::Load32(base, last + guest::online::property::kValue) != 0;
  if (upload) {
    const uint32_t path = StoragePath(ctx, base);
    if (path == 0) return false;
    const uint32_t user = rex::CallGuestU32(ctx, base, addr::kActiveUserIndex);
    // The view id is passed by address with its length of 4 bytes, so it becomes part of the path
    // and separates the user's uploads for different views.
    if (rex::CallGuestU32(ctx, base, guest::kXStorageBuildServerPath,
                          {user, kStorageFacility, view + guest::online::write_view::kViewId, 4, addr::kOnlineUploadItem, path, online_task::kStoragePathSize}) != 0) {
      return false;
    }
    ClearBlock(base);
    const uint32_t status = rex::CallGuestU32(ctx, base, guest::kXStorageUploadFromMemory,
                                              {user, path, Field(base, online_task::kAttachmentSize), Field(base, online_task::kAttachment), Block()});
    if (!Started(status)) return false;
  }
  // The index moves only after a successful start. RunStep compares it with the view count
  // afterwards: with one view it goes from 0 to 1 and the next state is kWrite.
  SetField(base, online_task::kUploadIndex, index + 1);
  return true;
}

bool StatsWrite(PPCContext& ctx, uint8_t* base) {
  const uint64_t user = rex::Load64(base, kTask + online_task::kUserId);
  // The 64-bit user id travels as two words, high half first. An id of 0xB1 is sent as 0 and 0xB1.
  return SessionMessage(ctx, base, guest::online::kMessageStatsWrite,
                        {Field(base, online_task::kSession), 0, uint32_t(user >> 32), uint32_t(user), Field(base, online_task::kViewCount),
                         kTask + online_task::kViews},
                        Block());
}

// Creates the enumerator that fits the state, allocates the buffer size it reports and starts one
// tracked read into it. Earlier results are released first, because kAroundUser may be followed by
// kByRank and both fill kStatsResults.
bool Enumerate(PPCContext& ctx, uint8_t* base, uint32_t state) {
  FreeField(ctx, base, online_task::kStatsResults);
  FreeField(ctx, base, online_task::kFriendsList);
  SetField(base, online_task::kStatsResultsSize, 0);
  SetField(base, online_task::kFriendsListSize, 0);
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t size = frame.Local(), handle = frame.Local(4);
  rex::Store32(base, size, 0);
  rex::Store32(base, handle, kNone);
  const uint32_t rows = Field(base, online_task::kRowsRequested), specs = kTask + online_task::kSpecs;
  uint32_t status;
  if (state == kAroundUser) {
    status = rex::CallGuestU32(ctx, base, guest::kXamUserCreateStatsEnumeratorByXuid,
                               {0, rex::Load64(base, kTask + online_task::kUserId), rows, 1, specs, size, handle});
  } else if (state == kByRank) {
    status = rex::CallGuestU32(ctx, base, guest::kXamUserCreateStatsEnumeratorByRank,
                               {0, Field(base, online_task::kReadRowStart), rows, 1, specs, size, handle});
  } else {
    status = rex::CallGuestU32(ctx, base, guest::kXamFriendsCreateEnumerator,
                               {rex::CallGuestU32(ctx, base, addr::kActiveUserIndex), 0, kMaxFriends, size, handle});
  }
  // A failed creation returns before kEnumerator is touched, so there is no handle to close.
  if (status != 0) return false;
  SetField(base, online_task::kEnumerator, rex::Load32(base, handle));
  const uint32_t bytes = rex::Load32(base, size);
  const uint32_t buffer =
      rex::CallGuestU32(ctx, base, top_level::addr::kHeapAlloc, {kHeap, bytes, addr::kOnlineHeapTag, 0});
  if (buffer != 0) {
    // The friends list has its own field because StatsReadStart, which follows it, frees and
    // refills kStatsResults.
    const uint32_t field = state == kFriends ? online_task::kFriendsList : online_task::kStatsResults;
    SetField(base, field, buffer);
    SetField(base, state == kFriends ? online_task::kFriendsListSize : online_task::kStatsResultsSize, bytes);
    ClearBlock(base);
    if (rex::CallGuestU32(ctx, base, guest::kXamEnumerate, {Field(base, online_task::kEnumerator), 0, buffer, bytes, 0, Block()}) ==
        request_block::kPending) {
      return true;
    }
  }
  // Reached when the allocation failed or the read did not become pending. The handle is closed
  // here, while a buffer already stored in its field is left for FreeBuffers.
  CloseHandleField(ctx, base, online_task::kEnumerator);
  return false;
}

// Downloads into a buffer of the task, not into the caller's destination. The bytes are checked in
// kDownload's completion, so a damaged attachment leaves the destination as it was.
bool AttachmentDownloadStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t destination = Field(base, online_task::kDownloadDestination), capacity = Field(base, online_task::kDownloadCapacity);
  if (destination == 0 || capacity == 0) return false;
  const uint32_t path = StoragePath(ctx, base);
  if (path == 0) return false;
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t view = frame.Local();
  // The path is built for the owner of the row, kDownloadUser, while the request itself runs as
  // the active user. The view id is copied into the frame because the call takes its address.
  rex::Store32(base, view, Field(base, online_task::kSpecs + guest::online::stats_spec::kViewId));
  if (rex::CallGuestU32(ctx, base, guest::kXStorageBuildServerPathByXuid,
                        {rex::Load64(base, kTask + online_task::kDownloadUser), kStorageFacility, view, 4, addr::kOnlineDownloadItem, path,
                         online_task::kStoragePathSize}) != 0) {
    return false;
  }
  FreeField(ctx, base, online_task::kAttachment);
  SetField(base, online_task::kAttachmentSize, 0);
  const uint32_t buffer =
      rex::CallGuestU32(ctx, base, top_level::addr::kHeapAlloc, {kHeap, uint32_t(capacity), addr::kOnlineHeapTag, 0});
  if (buffer == 0) return false;
  SetField(base, online_task::kAttachment, buffer);
  SetField(base, online_task::kAttachmentSize, capacity);
  // The report is cleared before the request, so nothing from an earlier download can be taken for
  // this one's result.
  rex::FillGuest(base, kTask + online_task::kDownloadReport, 0, guest::online::download_report::kSize);
  ClearBlock(base);
  return Started(rex::CallGuestU32(ctx, base, guest::kXStorageDownloadToMemory,
                                   {rex::CallGuestU32(ctx, base, addr::kActiveUserIndex), path, capacity, buffer,
                                    guest::online::download_report::kSize, kTask + online_task::kDownloadReport, Block()}));
}

// Runs the state's step; false when it failed. The next state of a started request is set here.
bool RunStep(PPCContext& ctx, uint8_t* base, uint32_t state) {
  const uint32_t session = Field(base, online_task::kSession), count = Field(base, online_task::kListedCount);
  const uint32_t users = Field(base, online_task::kListedUsers);
  uint32_t next = kOver;
  bool started = false;
  switch (state) {
    // In the cases below the step runs before the next state is worked out. kUpload depends on
    // that order, since the step changes the index that the choice reads.
    case kCreate: started = SessionCreate(ctx, base), next = kJoin; break;
    case kJoin:
      started = users != 0 &&
                SessionMessage(ctx, base, guest::online::kMessageSessionJoin, {session, count, users, kTask + online_task::kPrivateSlots}, Block());
      next = kStart;
      break;
    case kStart: started = SessionMessage(ctx, base, guest::online::kMessageSessionStart, {session, 0}, Block()), next = kReadOwn; break;
    case kReadOwn:
      started = StatsReadStart(ctx, base);
      // A rank estimate serves only to decide about the attachment, so a write without one goes
      // straight to kWrite.
      next = Field(base, online_task::kAttachment) != 0 ? kEstimate : kWrite;
      break;
    case kEstimate: started = RankEstimate(ctx, base), next = kWrite; break;
    case kUpload:
      started = AttachmentUploadStep(ctx, base);
      next = Field(base, online_task::kUploadIndex) < Field(base, online_task::kViewCount) ? kUpload : kWrite;
      break;
    case kWrite: started = StatsWrite(ctx, base), next = kEnd; break;
    case kEnd: started = SessionMessage(ctx, base, guest::online::kMessageSessionEnd, {session}, Block()), next = kLeave; break;
    case kLeave:
      started = users != 0 && SessionMessage(ctx, base, guest::online::kMessageSessionLeave, {session, count, users}, Block());
      next = kDelete;
      break;
    case kDelete: started = SessionMessage(ctx, base, guest::online::kMessageSessionDelete, {session}, Block()), next = kWait; break;
    case kWait: {
      // kDelete's completion zeroes the counters and the update adds 1 before each step, so the
      // first wait sees 1 and not 0. The job succeeds when kCounterB reaches kWaitUpdates. No
      // request is started, so the state repeats on each idle update until then.
      if (Field(base, online_task::kCounterB) % kWaitUpdates == 0) {
        SetField(base, online_task::kState, kOver);
        SetByte(base, online_task::kSuccess, 1);
      } else if (Field(base, online_task::kCounterA) > kWaitLimit) {
        return false;
      }
      return true;
    }
    case kAroundUser:
      started = Enumerate(ctx, base, state);
      // A row start set beside a read around the user asks for a second page, read by rank once
      // the first is done.
      next = Field(base, online_task::kReadRowStart) != 0 ? kByRank : kOver;
      break;
    case kByRank: started = Enumerate(ctx, base, state), next = kOver; break;
    case kFriends: started = Enumerate(ctx, base, state), next = kFriendsRead; break;
    case kFriendsRead: started = StatsReadStart(ctx, base), next = kOver; break;
    case kDownload: started = AttachmentDownloadStart(ctx, base), next = kOver; break;
    default: return true;
  }
  if (!started) return false;
  // The task becomes busy only when the step succeeded. On false the update sets kOver instead,
  // and the end step cleans up.
  SetByte(base, online_task::kBusy, 1);
  SetField(base, online_task::kNextState, next);
  return true;
}

// The completion of the state's request; false when it replaced the common completion.
bool Complete(PPCContext& ctx, uint8_t* base, uint32_t state) {
  switch (state) {
    case kReadOwn:
      // No view is better than its stored result, so there is nothing to write. Success is
      // recorded now and the state jumps to kEnd, because the session still has to be ended, left
      // and deleted. Returning false keeps CommonCompletion from overwriting that jump with
      // kNextState.
      if (KeepImprovedViews(base) == 0) {
        SetByte(base, online_task::kBusy, 0);
        SetByte(base, online_task::kSuccess, 1);
        SetField(base, online_task::kState, kEnd);
        SetField(base, online_task::kNextState, kOver);
        return false;
      }
      return true;
    case kEstimate:
      // When the ranks do not earn an upload, the size is cleared and the common completion goes
      // on to kWrite: the result is still written, just without its attachment. Otherwise the
      // state moves to kUpload with the index at the first view.
      if (!RankEstimateApply(base)) {
        SetField(base, online_task::kAttachmentSize, 0);
        return true;
      }
      SetField(base, online_task::kUploadIndex, 0);
      SetField(base, online_task::kState, kUpload);
      SetField(base, online_task::kNextState, kOver);
      SetByte(base, online_task::kBusy, 0);
      return false;
    case kDelete:
      // Closing the handle here leaves kNone in kSession, so the end step does not delete the
      // session a second time. The zeroed counters start the wait that follows.
      CloseHandleField(ctx, base, online_task::kSession);
      SetField(base, online_task::kCounterA, 0);
      SetField(base, online_task::kCounterB, 0);
      return true;
    case kAroundUser:
    case kByRank:
      rex::CallGuest(ctx, base, addr::kLeaderboardRowsApply);
      CloseHandleField(ctx, base, online_task::kEnumerator);
      // The job succeeds with its last page. After kAroundUser, kNextState still holds RunStep's
      // choice, because CommonCompletion has not run yet; if that choice is kByRank, success has
      // to wait for the second read.
      if (state == kByRank || Field(base, online_task::kNextState) == kOver) SetByte(base, online_task::kSuccess, 1);
      return true;
    case kFriends: rex::CallGuest(ctx, base, addr::kFriendsListApply); return true;
    case kFriendsRead:
      rex::CallGuest(ctx, base, addr::kFriendsBoardApply);
      // The enumerator opened for the friends list is closed here, one step after the list was
      // read. The success byte is not set in this case, since a board without a ranked row must
      // not count as a success.
      CloseHandleField(ctx, base, online_task::kEnumerator);
      return true;
    case kDownload: rex::CallGuest(ctx, base, addr::kAttachmentDownloadCheck); return true;
    default: return true;
  }
}

void CommonCompletion(uint8_t* base) {
  // kNextState must be copied before it is reset. Leaving kOver in it means a following step has
  // to name its own successor.
  SetField(base, online_task::kState, Field(base, online_task::kNextState));
  SetField(base, online_task::kNextState, kOver);
  SetByte(base, online_task::kBusy, 0);
}

// Returns true only on an idle update that finds the state at kOver. Starting a request and
// handling its completion happen in different updates, so a step with a request takes at least
// two.
void OnlineServiceTaskUpdate(PPCContext& ctx, uint8_t* base) {
  uint32_t state = Field(base, online_task::kState);
  if (Byte(base, online_task::kBusy) != 0) {
    if (rex::Load32(base, Block() + request_block::kStatus) == request_block::kPending) {
      ReturnBool(ctx, false);
      return;
    }
    const int32_t error = int32_t(rex::CallGuestU32(ctx, base, guest::kOverlappedExtendedError, {Block()}));
    if (error < 0) {
      // An account without friends ends the enumeration with this error. It counts as an empty
      // list: the list is applied with the user alone and the job goes on to kFriendsRead.
      if (state == kFriends && uint32_t(error) == guest::online::kErrorNoMoreItems) {
        rex::CallGuest(ctx, base, addr::kFriendsListApply);
        CommonCompletion(base);
      } else {
        rex::LogWarn("core", "online service request of step {} failed: {:#x}", state, uint32_t(error));
        // The busy byte is cleared together with the state, so the next update takes the idle path
        // and reports the end.
        SetByte(base, online_task::kBusy, 0);
        SetField(base, online_task::kState, kOver);
      }
      ReturnBool(ctx, false);
      return;
    }
    if (Complete(ctx, base, state)) CommonCompletion(base);
    ReturnBool(ctx, false);
    return;
  }
  // The counters move on idle updates only; time spent on a pending request is not counted.
  SetField(base, online_task::kCounterA, Field(base, online_task::kCounterA) + 1);
  SetField(base, online_task::kCounterB, Field(base, online_task::kCounterB) + 1);
  const uint32_t user = rex::CallGuestU32(ctx, base, addr::kActiveUserIndex);
  // A user who signs out or goes offline ends the job here. A pending request is polled to its
  // completion first, because the busy path returns before this check. The local state changes
  // too, so the job ends in this same update.
  if ((rex::CallGuestU8(ctx, base, addr::kIsUserReady, {user}) == 0) || rex::CallGuestU8(ctx, base, addr::kActiveUserOnlineReady) == 0) {
    SetField(base, online_task::kState, kOver);
    state = kOver;
  }
  if (state == kOver) {
    ReturnBool(ctx, true);
    return;
  }
  // A step that cannot start sets kOver but still returns false now; the next update reports the
  // end.
  if (state < kOver && !RunStep(ctx, base, state)) SetField(base, online_task::kState, kOver);
  ReturnBool(ctx, false);
}

// End step: the request still running is cancelled, an open session is deleted and closed, and
// every block the task owns is freed. The success byte stays as it is.
void OnlineServiceTaskEnd(PPCContext& ctx, uint8_t* base) {
  // The cancel must come before the buffers are freed, as a running request may still write into
  // them.
  if (rex::Load32(base, Block() + request_block::kStatus) == request_block::kPending) {
    rex::CallGuest(ctx, base, guest::kCancelAsyncRequest, {Block()});
  }
  if (Field(base, online_task::kSession) != kNone) {
    // Sent without a block, because no update follows that could poll it. A write that ran through
    // kDelete has already closed its session and skips this.
    SessionMessage(ctx, base, guest::online::kMessageSessionDelete, {Field(base, online_task::kSession)}, 0);
    CloseHandleField(ctx, base, online_task::kSession);
  }
  FreeBuffers(ctx, base);
  FreeField(ctx, base, online_task::kAttachment);
  SetField(base, online_task::kAttachmentSize, 0);
  SetByte(base, online_task::kBusy, 0);
  ReturnBool(ctx, true);
}

// The static task: no session, no buffers, reset results.
void OnlineServiceTaskInitialiser(PPCContext& ctx, uint8_t* base) {
  // The base constructor runs first and the task's own vtable is stored after it; in the other
  // order the base could overwrite it.
  rex::CallGuest(ctx, base, top_level::addr::kRegistryObjectConstruct, {kTask});
  rex::Store32(base, kTask, addr::kOnlineServiceTaskVtable);
  SetField(base, online_task::kSession, kNone);
  SetField(base, online_task::kListedUsers, 0);
  // The range runs from kBoardMode through kAttachmentSize; the added 4 includes that last word.
  rex::FillGuest(base, kTask + online_task::kBoardMode, 0, online_task::kAttachmentSize + 4 - online_task::kBoardMode);
  SetField(base, online_task::kRankLimit, 0);
  SetField(base, online_task::kRankResults, 0);
  rex::CallGuest(ctx, base, addr::kOnlineServiceStateReset, {kTask + online_task::kResults});
  for (uint32_t field : {online_task::kReadRowStart, online_task::kRowsRequested, online_task::kStatsResults, online_task::kFriendsList, online_task::kStoragePath,
                         online_task::kDownloadDestination, online_task::kDownloadCapacity, online_task::kDownloadedLength, online_task::kStatsResultsSize,
                         online_task::kFriendsListSize}) {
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
