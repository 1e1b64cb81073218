// The online service task's starters: a leaderboard read, an attachment download and a leaderboard
// write each fill the task's record and add the task to the registry; the caller polls for the end,
// takes the results and may cancel (online_task.cpp runs the task's steps).
#include <cstdint>

#include "game/top_level/addresses.h"
#include "online_internal.h"
#include "rex/function_table.h"
#include "rex/guest_range.h"

namespace game::services::online {
namespace {

// ---- starters ----

void StartLeaderboardRead(PPCContext& ctx, uint8_t* base) {
  // The arguments are the flags, the number of rows wanted and a signed start row, where zero or
  // less means around the user.
  const uint32_t flags = uint32_t(ctx.r3), rows = uint32_t(ctx.r4);
  const int32_t start = int32_t(ctx.r5);
  // All jobs share one task record, so a start is refused while the task is registered, before any
  // field of the running job is touched.
  if (rex::CallGuestU8(ctx, base, top_level::addr::kRegistryContains, {kTask}) != 0 || (flags & 0xF) == 0) {
    ReturnBool(ctx, false);
    return;
  }
  uint32_t mode, limit, required, view;
  bool columns = false;
  // The flags are tried in the order 4, 1, 2. Flags 0x221 give a timed read of view 3 and satisfy
  // the required 0x200; flags 0x142 give a scored read of view 7 and satisfy 0x100.
  if (flags & 4) {
    mode = kModeSingle, limit = 0, required = 0x100, view = 1;
  } else if (flags & 1) {
    mode = kModeTimed, limit = kTimedRankLimit, required = 0x200, view = TimedView(flags), columns = true;
  } else if (flags & 2) {
    mode = kModeScored, limit = 0, required = 0x100, view = (flags & 0x20) ? 6 : (flags & 0x40) ? 7 : 5;
  } else {
    ReturnBool(ctx, false);
    return;
  }
  if ((flags & required) == 0) {
    ReturnBool(ctx, false);
    return;
  }
  SetField(base, online_task::kBoardMode, mode);
  SetField(base, online_task::kRankLimit, limit);
  SetReadSpec(base, view, columns);
  SetField(base, online_task::kRowsRequested, rows);
  SetField(base, online_task::kViewCount, 1);
  // The friends board takes precedence over the start row, which is then ignored.
  if (flags & 0x20000) {
    SetField(base, online_task::kReadRowStart, 0);
    SetField(base, online_task::kState, kFriends);
  } else if (start <= 0) {
    SetField(base, online_task::kReadRowStart, (flags & 0x10000) ? 1 : 0);
    SetField(base, online_task::kState, kAroundUser);
  } else {
    SetField(base, online_task::kReadRowStart, uint32_t(start));
    SetField(base, online_task::kState, kByRank);
  }
  // Added last, so that the record is complete, state included, before the registry can run the
  // task.
  ReturnBool(ctx, rex::CallGuestU8(ctx, base, top_level::addr::kRegistryAddChild, {kTask, addr::kOnlineReadName}) != 0);
}

// (address of the row's user id, destination, capacity, flags)
void StartAttachmentDownload(PPCContext& ctx, uint8_t* base) {
  const uint32_t user = uint32_t(ctx.r3), destination = uint32_t(ctx.r4), capacity = uint32_t(ctx.r5);
  const uint32_t flags = uint32_t(ctx.r6);
  // Only timed boards carry attachments, so flag 1 and its value flag 0x200 are both required.
  if (rex::CallGuestU8(ctx, base, top_level::addr::kRegistryContains, {kTask}) != 0 || (flags & 0xF) == 0 ||
      (flags & 1) == 0 || (flags & 0x200) == 0 || !rex::GuestRangePointer(base, user, 8)) {
    ReturnBool(ctx, false);
    return;
  }
  // The user id is copied, so the caller's eight bytes are not needed after this call. The
  // destination is kept only as an address: it must stay valid until the job ends, and
  // AttachmentDownloadCheck tests it before copying.
  rex::Store64(base, kTask + online_task::kDownloadUser, rex::Load64(base, user));
  SetField(base, online_task::kDownloadDestination, destination);
  SetField(base, online_task::kDownloadCapacity, capacity);
  SetField(base, online_task::kBoardMode, kModeTimed);
  SetField(base, online_task::kRankLimit, kTimedRankLimit);
  SetReadSpec(base, TimedView(flags), false);
  SetField(base, online_task::kRowsRequested, 0);
  SetField(base, online_task::kState, kDownload);
  ReturnBool(ctx,
             rex::CallGuestU8(ctx, base, top_level::addr::kRegistryAddChild, {kTask, addr::kOnlineDownloadName}) != 0);
}

// (value words, value count, flags, attachment bytes, attachment length)
void StartLeaderboardWrite(PPCContext& ctx, uint8_t* base) {
  // At most four value words are taken, however many the caller announces.
  const uint32_t values = uint32_t(ctx.r3), count = std::min<uint32_t>(uint32_t(ctx.r4), 4);
  const uint32_t flags = uint32_t(ctx.r5), bytes = uint32_t(ctx.r6), length = uint32_t(ctx.r7);
  // The value pointer is checked only when there are words to read, so a count of 0 may come with
  // any pointer.
  if (rex::CallGuestU8(ctx, base, top_level::addr::kRegistryContains, {kTask}) != 0 || (flags & 0xF) == 0 ||
      (flags & 0xF00) == 0 || (count != 0 && !rex::GuestRangePointer(base, values, 4 * count))) {
    ReturnBool(ctx, false);
    return;
  }
  uint32_t mode, limit;
  // Flag 1 is tried first here, unlike in a read: flags holding both 1 and 4 write a timed board,
  // whereas StartLeaderboardRead would pick the single one.
  if (flags & 1) {
    mode = kModeTimed, limit = kTimedRankLimit;
  } else if (flags & 2) {
    mode = kModeScored, limit = 0;
  } else {
    mode = kModeSingle, limit = 0;  // flag 4
  }
  SetField(base, online_task::kBoardMode, mode);
  SetField(base, online_task::kRankLimit, limit);
  // Keeps the bits BuildView tests: 0x10 to 0x40 choose the view, 0x100 and 0x200 the values.
  SetField(base, online_task::kWriteFlags, flags & 0xFF0);
  for (uint32_t i = 0; i < count; ++i) SetField(base, online_task::kWriteValues + 4 * i, rex::Load32(base, values + 4 * i));
  SetField(base, online_task::kRowsRequested, 0);
  SetField(base, online_task::kAttachmentFlags, flags & 0xF000);
  // Called even without an attachment, because a length of 0 makes AttachmentPack release the one
  // left by an earlier write. If packing fails the size stays 0 and the write still starts.
  rex::CallGuest(ctx, base, addr::kAttachmentPack, {bytes, (flags & 0xF000) ? length : 0});
  SetField(base, online_task::kState, kCreate);
  ReturnBool(ctx,
             rex::CallGuestU8(ctx, base, top_level::addr::kRegistryAddChild, {kTask, addr::kOnlineWriteName}) != 0);
}

// (success byte out or 0, length out or 0) -> whether the job is over.
void OnlineServiceTaskPoll(PPCContext& ctx, uint8_t* base) {
  const uint32_t success = uint32_t(ctx.r3), length = uint32_t(ctx.r4);
  // Being absent from the registry is what counts as over, so this is also true before any job was
  // started. While a job runs, neither output is written.
  if (rex::CallGuestU8(ctx, base, top_level::addr::kRegistryContains, {kTask}) != 0) {
    ReturnBool(ctx, false);
    return;
  }
  if (success) rex::Store8(base, success, Byte(base, online_task::kSuccess));
  if (length) rex::Store32(base, length, Field(base, online_task::kDownloadedLength));
  ReturnBool(ctx, true);
}

// Gives the address of the results inside the task's record, not a copy, so the caller must be
// done with them before starting another job. It is 0 while the task is registered or when the
// success flag is not set.
void OnlineServiceTaskResults(PPCContext& ctx, uint8_t* base) {
  ctx.r3 =
      rex::CallGuestU8(ctx, base, top_level::addr::kRegistryContains, {kTask}) == 0 && Byte(base, online_task::kSuccess) != 0
          ? kTask + online_task::kResults
          : 0;
}

// Only asks the registry to end the task and changes no field itself; the caller learns from the
// poll when the task is gone.
void OnlineServiceTaskCancel(PPCContext& ctx, uint8_t* base) { RequestEnd(ctx, base); }

}  // namespace

REX_GUEST_FUNCTION(addr::kStartLeaderboardRead, StartLeaderboardRead)
REX_GUEST_FUNCTION(addr::kStartAttachmentDownload, StartAttachmentDownload)
REX_GUEST_FUNCTION(addr::kStartLeaderboardWrite, StartLeaderboardWrite)
REX_GUEST_FUNCTION(addr::kOnlineServiceTaskPoll, OnlineServiceTaskPoll)
REX_GUEST_FUNCTION(addr::kOnlineServiceTaskResults, OnlineServiceTaskResults)
REX_GUEST_FUNCTION(addr::kOnlineServiceTaskCancel, OnlineServiceTaskCancel)

}  // namespace game::services::online
