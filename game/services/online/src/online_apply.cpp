// What the online service task does with the platform's answers, and what it hands the platform:
// the attachment packed for a write and the check of a downloaded one, the view a write builds, the
// views a write keeps once the user's stored rows are known, the ranks' effect on the attachment,
// the pages of rows and the friends board copied into the results. Everything the platform filled is
// outside input: counts and pointers are read only inside the buffer it filled.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "game/core/addresses.h"
#include "online_internal.h"
#include "rex/function_table.h"
#include "rex/guest_range.h"

namespace game::services::online {

// The checks go from the outside in, because each address comes out of the data the previous check
// covered: the header must fit before its view count and view pointer are read, and the view must
// fit before its id is. The view's own row pointer is not checked here, so callers go through
// RowsInside before they read a row. On 0, LeaderboardRowsApply and FriendsBoardApply return with
// the results untouched.
uint32_t ReadView(const uint8_t* base) {
  const uint32_t results = Field(base, online_task::kStatsResults), size = Field(base, online_task::kStatsResultsSize);
  if (results == 0 || !Inside(results, size, results, guest::online::stats_results::kSize)) return 0;
  if (rex::Load32(base, results + guest::online::stats_results::kViewCount) != 1) return 0;
  const uint32_t view = rex::Load32(base, results + guest::online::stats_results::kViews);
  if (!Inside(results, size, view, guest::online::stats_view::kSize)) return 0;
  return rex::Load32(base, view + guest::online::stats_view::kViewId) == Field(base, online_task::kSpecs + guest::online::stats_spec::kViewId) ? view : 0;
}

// Counts from row 0 and stops at the first row that does not fit, so with a result of n the rows 0
// to n - 1 can be read together with their columns. The view must already lie inside the buffer,
// since its row pointer and count are read without a check.
uint32_t RowsInside(const uint8_t* base, uint32_t view, uint32_t limit) {
  const uint32_t results = Field(base, online_task::kStatsResults), size = Field(base, online_task::kStatsResultsSize);
  const uint32_t rows = rex::Load32(base, view + guest::online::stats_view::kRows);
  const uint32_t count = std::min(rex::Load32(base, view + guest::online::stats_view::kRowCount), limit);
  uint32_t n = 0;
  for (; n < count; ++n) {
    const uint32_t row = rows + guest::online::stats_row::kSize * n;
    if (!Inside(results, size, row, guest::online::stats_row::kSize)) break;
    const uint32_t columns = rex::Load32(base, row + guest::online::stats_row::kColumnCount);
    // The product is taken in 64 bits, because a huge column count could wrap to a small length in
    // 32 bits and pass. A row without columns is accepted whatever its column pointer holds, as
    // ColumnValue then reads nothing.
    if (columns != 0 && !Inside(results, size, rex::Load32(base, row + guest::online::stats_row::kColumns), uint64_t(columns) * guest::online::stats_column::kSize)) {
      break;
    }
  }
  return n;
}

namespace {

// Searches the row's columns in order and takes the first match. A column that is absent gives 0,
// the same as one that holds 0. The row must have been counted by RowsInside, as the column
// pointer is followed unchecked.
uint32_t ColumnValue(const uint8_t* base, uint32_t row, uint16_t id) {
  const uint32_t columns = rex::Load32(base, row + guest::online::stats_row::kColumns), count = rex::Load32(base, row + guest::online::stats_row::kColumnCount);
  for (uint32_t i = 0; i < count; ++i) {
    if (rex::Load16(base, columns + guest::online::stats_column::kSize * i + guest::online::stats_column::kId) == id) {
      return rex::Load32(base, columns + guest::online::stats_column::kSize * i + guest::online::stats_column::kValue);
    }
  }
  return 0;
}

}  // namespace

// The row must be one that RowsInside counted. The same routine fills the leader, the rows of a
// page and the sorted friends rows, so all three share the sign of the rating and the rank rule
// for attachments.
void EntryFill(PPCContext& ctx, uint8_t* base, uint32_t entry, uint32_t row) {
  const uint32_t mode = Field(base, online_task::kBoardMode);
  const uint32_t rank = rex::Load32(base, row + guest::online::stats_row::kRank);
  rex::Store32(base, entry + leaderboard_entry::kRank, rank);
  rex::Store64(base, entry + leaderboard_entry::kUserId, rex::Load64(base, row + guest::online::stats_row::kUserId));
  // The name field need not be terminated; it is then cut to 15 characters.
  uint32_t length = 0;
  while (length < guest::online::stats_row::kNameSize && rex::Load8(base, row + guest::online::stats_row::kName + length) != 0) ++length;
  // The bounded string copy is used only when a terminator was found inside the field. Without one
  // the bytes are moved by length and the terminator is added by hand, so nothing depends on what
  // follows the name in the row.
  if (length < guest::online::stats_row::kNameSize) {
    rex::CallGuest(ctx, base, core::addr::kStrCopyBounded, {entry + leaderboard_entry::kName, row + guest::online::stats_row::kName, leaderboard_entry::kNameSize});
  } else {
    MoveGuest(base, entry + leaderboard_entry::kName, row + guest::online::stats_row::kName, leaderboard_entry::kNameSize - 1);
    rex::Store8(base, entry + leaderboard_entry::kName + leaderboard_entry::kNameSize - 1, 0);
  }
  // Negated as the console negates: the most negative rating stays as it is.
  const uint64_t rating = rex::Load64(base, row + guest::online::stats_row::kRating);
  // Timed boards hold negated values: BuildView turns 5321 into -5321 for the write, and the
  // subtraction here gives 5321 back. It is done unsigned because negating the most negative
  // signed value is undefined in C++.
  rex::Store64(base, entry + leaderboard_entry::kRating, mode == kModeTimed ? uint64_t(0) - rating : rating);
  uint32_t column1 = 0, attachment = 0;
  // StartLeaderboardRead asks for these two columns only in timed mode; the other modes keep both
  // values at 0.
  if (mode == kModeTimed) {
    column1 = ColumnValue(base, row, kColumnSecondValue);
    attachment = ColumnValue(base, row, kColumnAttachmentSize);
  }
  // With the timed limit of 10, a row at rank 10 keeps its attachment size and a row at rank 11
  // shows 0, as if it had none.
  if (rank > Field(base, online_task::kRankLimit)) attachment = 0;
  rex::Store32(base, entry + leaderboard_entry::kColumn1, column1);
  rex::Store32(base, entry + leaderboard_entry::kAttachmentSize, attachment);
  rex::Store32(base, entry + leaderboard_entry::kSpare, 0);
}

// The fill comes first because the markers written after it are not zero: a total and ranks of
// kNone mean that nothing has been read yet.
void ResultsReset(uint8_t* base, uint32_t results) {
  rex::FillGuest(base, results, 0, leaderboard_results::kSize);
  rex::Store32(base, results + leaderboard_results::kTotalRows, kNone);
  // Read back as a signed 16-bit value this is -1, which LeaderboardRowsApply takes as "the user's
  // row is not found yet".
  rex::Store16(base, results + leaderboard_results::kUserRow, 0xFFFF);
  for (uint32_t i = 0; i + 1 < leaderboard_results::kMaxRows; ++i) rex::Store32(base, results + leaderboard_results::kRows + leaderboard_entry::kSize * i + leaderboard_entry::kRank, kNone);
  rex::Store32(base, results + leaderboard_results::kLeader + leaderboard_entry::kRank, kNone);
}

// Everything is built inside the task's record: first the property records, then one view that
// points at a run of them. It fails when the mode is unknown, or when a timed or scored write
// carries none of the flags 0x10, 0x20 and 0x40.
bool BuildView(uint8_t* base) {
  const uint32_t flags = Field(base, online_task::kWriteFlags), mode = Field(base, online_task::kBoardMode);
  const uint32_t value1 = Field(base, online_task::kWriteValues), value2 = Field(base, online_task::kWriteValues + 4);
  // Offsets are relative to the task. The record is cleared first, so the bytes that a 32-bit
  // value leaves unused are 0 and not the rest of an earlier 64-bit one.
  auto set = [&](uint32_t record, uint32_t id, uint8_t type, int64_t value) {
    rex::FillGuest(base, kTask + record, 0, guest::online::property::kSize);
    SetField(base, record + guest::online::property::kId, id);
    SetByte(base, record + guest::online::property::kType, type);
    if (type == guest::online::kTypeInt64) {
      rex::Store64(base, kTask + record + guest::online::property::kValue, uint64_t(value));
    } else {
      SetField(base, record + guest::online::property::kValue, uint32_t(value));
    }
  };
  // Cleared before anything can fail, so a false return leaves no view of an earlier write to be
  // sent.
  SetField(base, online_task::kViewCount, 0);
  if (flags & 0x100) set(online_task::kP0, kPropertyRating, guest::online::kTypeInt64, int64_t(value1));
  // The timed view lists these three records as one run starting at kP1, so they must stay
  // adjacent and in this order, with the attachment size last for ClearAttachmentProperty. The
  // first value is widened from 32 unsigned bits before it is negated, so the negation cannot
  // overflow. Without flag 0x2000 the attachment size is written as 0.
  if (flags & 0x200) {
    set(online_task::kP1, kPropertyNegatedRating, guest::online::kTypeInt64, -int64_t(value1));
    set(online_task::kP2, kPropertySecondValue, guest::online::kTypeInt32, int64_t(value2));
    set(online_task::kP3, kPropertyAttachmentSize, guest::online::kTypeInt32,
        (Field(base, online_task::kAttachmentFlags) & 0x2000) ? int64_t(Field(base, online_task::kAttachmentSize)) : 0);
  }
  // The flags are tried in the order 0x10, 0x20, 0x40 and the first one set wins. Timed with 0x20
  // gives pick(2) = 3, and scored with 0x40 gives pick(5) = 7. With none set the result is 0,
  // which counts as no view below.
  auto pick = [&](uint32_t first) -> uint32_t {
    return (flags & 0x10) ? first : (flags & 0x20) ? first + 1 : (flags & 0x40) ? first + 2 : 0;
  };
  uint32_t view = 0, count = 0, properties = 0;
  // Single mode has one view and ignores the three selecting flags. If the value flag of the mode
  // (0x100 or 0x200) is missing, the view is still built, with a property count of 0.
  switch (mode) {
    case kModeSingle: view = 1, count = (flags & 0x100) ? 1 : 0, properties = online_task::kP0; break;
    case kModeTimed: view = pick(2), count = (flags & 0x200) ? 3 : 0, properties = online_task::kP1; break;
    case kModeScored: view = pick(5), count = (flags & 0x100) ? 1 : 0, properties = online_task::kP0; break;
    default: break;
  }
  if (view == 0) return false;
  SetField(base, online_task::kViews + guest::online::write_view::kViewId, view);
  SetField(base, online_task::kViews + guest::online::write_view::kPropertyCount, count);
  // A guest address, not an offset into the task: ViewProperty later compares it with the absolute
  // range of the records.
  SetField(base, online_task::kViews + guest::online::write_view::kProperties, kTask + properties);
  // The read specification gets the same view id, so that reading the user's stored row looks at
  // the board being written. It asks for no columns because the comparison in StoredRatingNotBelow
  // needs only the row's own fields.
  SetField(base, online_task::kSpecs + guest::online::stats_spec::kViewId, view);
  SetField(base, online_task::kSpecs + guest::online::stats_spec::kColumnCount, 0);
  SetField(base, online_task::kViewCount, 1);
  return true;
}

namespace {

uint32_t ViewAt(uint32_t i) { return kTask + online_task::kViews + guest::online::write_view::kSize * i; }
// The clamp keeps each loop over the views inside the array, whatever the stored count says.
uint32_t ViewCount(const uint8_t* base) { return std::min(Field(base, online_task::kViewCount), online_task::kMaxViews); }

// The property record a view lists at `index`, when it lies inside the task's property records.
uint32_t ViewProperty(const uint8_t* base, uint32_t view, uint32_t index) {
  const uint32_t count = rex::Load32(base, view + guest::online::write_view::kPropertyCount);
  const uint32_t at = rex::Load32(base, view + guest::online::write_view::kProperties) + guest::online::property::kSize * index;
  // The address must fall between the start of the first record and the end of the last, so a view
  // pointing elsewhere yields 0 and its callers leave it alone.
  if (index >= count || at < kTask + online_task::kP0 || at + guest::online::property::kSize > kTask + online_task::kP3 + guest::online::property::kSize) return 0;
  return at;
}

// The user's own ranked row of the view among the statistics results, when it is the only row.
bool StoredRatingNotBelow(const uint8_t* base, uint32_t view_id, int64_t rating) {
  const uint32_t results = Field(base, online_task::kStatsResults), size = Field(base, online_task::kStatsResultsSize);
  // False makes the caller keep the view, so missing or malformed results lead to a write and not
  // to a lost score.
  if (results == 0 || !Inside(results, size, results, guest::online::stats_results::kSize)) return false;
  const uint32_t views = rex::Load32(base, results + guest::online::stats_results::kViews);
  const uint32_t count = rex::Load32(base, results + guest::online::stats_results::kViewCount);
  // The count comes from the platform, so the loop also ends at the first view that does not fit
  // in the buffer.
  for (uint32_t v = 0; v < count && Inside(results, size, views + guest::online::stats_view::kSize * v, guest::online::stats_view::kSize); ++v) {
    const uint32_t view = views + guest::online::stats_view::kSize * v;
    if (rex::Load32(base, view + guest::online::stats_view::kViewId) != view_id) continue;
    // RowsInside is asked as well as the count, because a count of 1 does not show that the row
    // itself lies in the buffer.
    if (rex::Load32(base, view + guest::online::stats_view::kRowCount) != 1 || RowsInside(base, view, 1) != 1) return false;
    const uint32_t row = rex::Load32(base, view + guest::online::stats_view::kRows);
    // An equal rating counts as not below, so a tie is not written again. Timed ratings are
    // compared in negated form: with 5000 stored, a new 5321 gives -5000 >= -5321 and the view is
    // dropped, while a new 4800 gives -5000 >= -4800, which is false, and it is kept. A stored row
    // of rank 0 never blocks a write.
    return rex::Load64(base, row + guest::online::stats_row::kUserId) == rex::Load64(base, kTask + online_task::kUserId) &&
           rex::Load32(base, row + guest::online::stats_row::kRank) != 0 && int64_t(rex::Load64(base, row + guest::online::stats_row::kRating)) >= rating;
  }
  return false;
}

}  // namespace

// Compacts the array in place: i reads and kept writes. As kept never passes i, no view is
// overwritten before it has been examined.
uint32_t KeepImprovedViews(uint8_t* base) {
  uint32_t kept = 0;
  for (uint32_t i = 0; i < ViewCount(base); ++i) {
    const uint32_t view = ViewAt(i);
    const uint32_t first = ViewProperty(base, view, 0);
    bool keep = true;
    // A view whose first property is absent or not a 64-bit value has no rating to compare and is
    // kept.
    if (first != 0 && rex::Load8(base, first + guest::online::property::kType) == guest::online::kTypeInt64) {
      // The view id is read from the very start of the write view, so this depends on it being the
      // first field.
      keep = !StoredRatingNotBelow(base, rex::Load32(base, view), int64_t(rex::Load64(base, first + guest::online::property::kValue)));
    }
    if (!keep) continue;
    if (kept != i) MoveGuest(base, ViewAt(kept), view, guest::online::write_view::kSize);
    ++kept;
  }
  // Stored only after the loop, because the loop condition reads this field again on each pass;
  // lowering it earlier would skip views.
  SetField(base, online_task::kViewCount, kept);
  return kept;
}

namespace {

// Sets the view's last property to 0 when it is the attachment size.
void ClearAttachmentProperty(uint8_t* base, uint32_t view) {
  const uint32_t count = rex::Load32(base, view + guest::online::write_view::kPropertyCount);
  // Without properties there is no last one, and count - 1 would wrap to 0xFFFFFFFF.
  if (count == 0) return;
  const uint32_t last = ViewProperty(base, view, count - 1);
  // The id is checked because the views of the other modes end with the rating, which must not be
  // cleared.
  if (last != 0 && rex::Load32(base, last + guest::online::property::kId) == kPropertyAttachmentSize) rex::Store32(base, last + guest::online::property::kValue, 0);
}

}  // namespace

// The ranks belong to the views by position, so they must have been estimated for the list as it
// stands now, after any views were dropped. True means that at least one view ranks within the
// limit and the attachment is worth uploading.
bool RankEstimateApply(uint8_t* base) {
  const uint32_t ranks = Field(base, online_task::kRankResults);
  if (Field(base, online_task::kAttachment) == 0 || ranks == 0) return false;
  const uint32_t views = ViewCount(base);
  // With a different number of ranks none can be matched to a view, so no view may announce an
  // attachment and no upload is due.
  if (rex::Load32(base, ranks + guest::online::rank_results::kCount) != views) {
    for (uint32_t i = 0; i < views; ++i) ClearAttachmentProperty(base, ViewAt(i));
    return false;
  }
  bool due = false;
  const uint32_t list = ranks + guest::online::rank_results::kHeaderSize;
  for (uint32_t i = 0; i < views; ++i) {
    // With a limit of 10, an estimated rank of 10 makes the upload due, while 11 sets the
    // announced size of that view to 0.
    if (rex::Load32(base, list + 4 * i) > Field(base, online_task::kRankLimit)) {
      ClearAttachmentProperty(base, ViewAt(i));
    } else {
      due = true;
    }
  }
  return due;
}

namespace {

// (results): the reset of the task's results.
void OnlineServiceStateReset(PPCContext& ctx, uint8_t* base) { ResultsReset(base, uint32_t(ctx.r3)); }

// (bytes, length): the attachment buffer becomes the bytes packed as a data blob, or nothing. A
// length that leaves no room for the header within 1 MiB is refused before the header is added, so
// no size wraps.
void AttachmentPack(PPCContext& ctx, uint8_t* base) {
  const uint32_t bytes = uint32_t(ctx.r3), length = uint32_t(ctx.r4);
  // The old block goes first and the size is cleared with it, so every early return below leaves
  // the task with no attachment.
  FreeField(ctx, base, online_task::kAttachment);
  SetField(base, online_task::kAttachmentSize, 0);
  if (bytes == 0 || length == 0 || length > kMaxAttachment - data_blob::kHeaderSize) return;
  if (!rex::GuestRangePointer(base, bytes, length)) return;
  const uint32_t size = length + data_blob::kHeaderSize;
  const uint32_t blob =
      rex::CallGuestU32(ctx, base, top_level::addr::kHeapAlloc, {kHeap, size, addr::kOnlineHeapTag, 0});
  if (blob == 0) return;
  rex::Store32(base, blob + data_blob::kMagic, data_blob::kMagicWord);
  rex::Store32(base, blob + data_blob::kVersion, kAttachmentVersion);
  rex::Store32(base, blob + data_blob::kLength, length);
  MoveGuest(base, blob + data_blob::kPayload, bytes, length);
  // The checksum covers the payload alone, so it is taken after the payload is in place and does
  // not depend on the header fields.
  rex::Store32(base, blob + data_blob::kCrc, rex::CallGuestU32(ctx, base, addr::kCrc32, {blob + data_blob::kPayload, length}));
  // The task takes ownership of the block here, once it is complete; FreeField releases it later.
  SetField(base, online_task::kAttachment, blob);
  SetField(base, online_task::kAttachmentSize, size);
}

// A page of rows into the results: the leader when the page holds rank 1, and the rows themselves
// while the user's row has not been found by an earlier page. The row count is the rows stored.
void LeaderboardRowsApply(PPCContext& ctx, uint8_t* base) {
  const uint32_t view = ReadView(base);
  // A page that cannot be read changes nothing, so the rows of an earlier page stay.
  if (view == 0) return;
  const uint32_t results = kTask + online_task::kResults;
  rex::Store32(base, results + leaderboard_results::kTotalRows, rex::Load32(base, view + guest::online::stats_view::kTotalRows));
  // Decided once before the loop, so that meeting the user's row in the middle of this page does
  // not stop the rows after it from being stored.
  const bool store = int16_t(rex::Load16(base, results + leaderboard_results::kUserRow)) == -1;
  const uint32_t rows = rex::Load32(base, view + guest::online::stats_view::kRows);
  // No limit is given, because rows past the capacity of the results are still searched for the
  // leader.
  const uint32_t count = RowsInside(base, view, kNone);
  const uint64_t user = rex::Load64(base, kTask + online_task::kUserId);
  uint32_t stored = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t row = rows + guest::online::stats_row::kSize * i;
    if (rex::Load32(base, row + guest::online::stats_row::kRank) == 1) EntryFill(ctx, base, results + leaderboard_results::kLeader, row);
    if (!store || i >= leaderboard_results::kMaxRows) continue;
    // Each stored page starts again at entry 0 and replaces the page before it.
    EntryFill(ctx, base, results + leaderboard_results::kRows + leaderboard_entry::kSize * i, row);
    stored = i + 1;
    if (rex::Load64(base, row + guest::online::stats_row::kUserId) == user) rex::Store16(base, results + leaderboard_results::kUserRow, uint16_t(i));
  }
  // After a page of 3 rows the count is 3 even if an earlier page stored more; the older entries
  // lie beyond the count. It is left alone once the user's page has been kept.
  if (store) rex::Store16(base, results + leaderboard_results::kRowCount, uint16_t(stored));
}

// The listed users of the friends board: the user first, then every friend who is not a pending
// request in either direction.
void FriendsListApply(PPCContext& ctx, uint8_t* base) {
  // Released and zeroed before anything can fail, so a failed allocation leaves an empty list and
  // no stale pointer.
  FreeField(ctx, base, online_task::kListedUsers);
  SetField(base, online_task::kListedCount, 0);
  const uint32_t block = kTask + online_task::kRequest;
  const uint32_t list = Field(base, online_task::kFriendsList);
  // The transferred amount is taken as the number of friends only if the request ended with status
  // 0; otherwise the list holds just the user.
  uint32_t friends = rex::Load32(base, block + request_block::kStatus) == 0
                         ? rex::Load32(base, block + request_block::kTransferred) : 0;
  if (list == 0) friends = 0;
  // The division rounds down, so only whole records inside the buffer are read.
  friends = std::min(friends, Field(base, online_task::kFriendsListSize) / guest::online::friend_record::kSize);
  // One slot more than the friends, for the user. Skipped friends leave unused slots at the end,
  // so the block can be larger than the count says.
  const uint32_t users = rex::CallGuestU32(ctx, base, top_level::addr::kHeapAlloc,
                                           {kHeap, uint32_t(8 * (friends + 1)), addr::kOnlineHeapTag, 0});
  if (users == 0) return;
  uint32_t n = 0;
  rex::Store64(base, users + 8 * n++, rex::Load64(base, kTask + online_task::kUserId));
  for (uint32_t i = 0; i < friends; ++i) {
    const uint32_t record = list + guest::online::friend_record::kSize * i;
    if (rex::Load32(base, record + guest::online::friend_record::kState) & (guest::online::friend_record::kRequestSent | guest::online::friend_record::kRequestReceived)) continue;
    rex::Store64(base, users + 8 * n++, rex::Load64(base, record + guest::online::friend_record::kUserId));
  }
  SetField(base, online_task::kListedUsers, users);
  SetField(base, online_task::kListedCount, n);
}

// The friends' rows by rating, highest first; unranked rows are left out.
void FriendsBoardApply(PPCContext& ctx, uint8_t* base) {
  const uint32_t view = ReadView(base);
  if (view == 0) return;
  const uint32_t results = kTask + online_task::kResults;
  rex::Store32(base, results + leaderboard_results::kTotalRows, rex::Load32(base, view + guest::online::stats_view::kTotalRows));
  const uint32_t rows = rex::Load32(base, view + guest::online::stats_view::kRows);
  const uint32_t count = RowsInside(base, view, kNone);
  std::vector<std::pair<int64_t, uint32_t>> ranked;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t row = rows + guest::online::stats_row::kSize * i;
    if (rex::Load32(base, row + guest::online::stats_row::kRank) == 0) continue;
    // Minus the rating, saturated: the most negative rating would not negate.
    const int64_t rating = int64_t(rex::Load64(base, row + guest::online::stats_row::kRating));
    // The negated rating is the sort key, so an ascending sort puts the highest rating first. The
    // index leads back to the row in the platform's buffer.
    ranked.emplace_back(rating == INT64_MIN ? INT64_MAX : -rating, i);
  }
  // Without a ranked row the success flag is not set here, so an empty board is not reported as a
  // result.
  if (ranked.empty()) return;
  // The sort is stable, so friends with equal ratings keep the order in which the platform
  // returned them.
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Cut after sorting, so the rows lost are those with the lowest ratings.
  ranked.resize(std::min<size_t>(ranked.size(), leaderboard_results::kMaxRows));
  const uint64_t user = rex::Load64(base, kTask + online_task::kUserId);
  SetByte(base, online_task::kSuccess, 1);
  for (uint32_t k = 0; k < ranked.size(); ++k) {
    const uint32_t row = rows + guest::online::stats_row::kSize * ranked[k].second;
    EntryFill(ctx, base, results + leaderboard_results::kRows + leaderboard_entry::kSize * k, row);
    // The user's row is the position after sorting. If the cut removed the user, the field keeps
    // the value it had.
    if (rex::Load64(base, row + guest::online::stats_row::kUserId) == user) rex::Store16(base, results + leaderboard_results::kUserRow, uint16_t(k));
  }
  rex::Store16(base, results + leaderboard_results::kRowCount, uint16_t(ranked.size()));
}

// -> whether the downloaded attachment was sound and its payload went to the destination. The
// reported length, then the payload length against it (in 64 bits) and the capacity, are checked
// before the CRC reads anything behind the header.
void AttachmentDownloadCheck(PPCContext& ctx, uint8_t* base) {
  const uint32_t blob = Field(base, online_task::kAttachment), size = Field(base, online_task::kAttachmentSize);
  const uint32_t reported = rex::Load32(base, kTask + online_task::kDownloadReport + guest::online::download_report::kBytes);
  const uint32_t destination = Field(base, online_task::kDownloadDestination), capacity = Field(base, online_task::kDownloadCapacity);
  // The smaller of the two counts, so neither a report larger than the buffer nor unfilled space
  // behind a short download is taken as data.
  const uint64_t length = std::min(reported, size);
  if (blob == 0 || length < data_blob::kHeaderSize) {
    ReturnBool(ctx, false);
    return;
  }
  const uint32_t n = rex::Load32(base, blob + data_blob::kLength);
  // The subtraction cannot wrap, because the length is at least one header here. If 100 bytes
  // follow the header, a payload length of 100 passes and 101 is refused.
  if (uint64_t(n) > length - data_blob::kHeaderSize || n > capacity || !rex::GuestRangeWritablePointer(base, destination, n) ||
      rex::CallGuestU8(ctx, base, addr::kDataBlobCheck, {blob, kAttachmentVersion}) == 0) {
    ReturnBool(ctx, false);
    return;
  }
  // Nothing reaches the caller's buffer before all checks have passed, so a refused download
  // leaves it as it was.
  rex::CallGuest(ctx, base, guest::kMemcpy, {destination, blob + data_blob::kPayload, n});
  SetField(base, online_task::kDownloadedLength, n);
  SetByte(base, online_task::kSuccess, 1);
  ReturnBool(ctx, true);
}

}  // namespace

// These routines are reached by guest address with their arguments in registers from r3 on, as
// StartLeaderboardWrite does for AttachmentPack. A change of parameters must be made at those
// calls too; the compiler does not check them.
REX_GUEST_FUNCTION(addr::kOnlineServiceStateReset, OnlineServiceStateReset)
REX_GUEST_FUNCTION(addr::kAttachmentPack, AttachmentPack)
REX_GUEST_FUNCTION(addr::kLeaderboardRowsApply, LeaderboardRowsApply)
REX_GUEST_FUNCTION(addr::kFriendsListApply, FriendsListApply)
REX_GUEST_FUNCTION(addr::kFriendsBoardApply, FriendsBoardApply)
REX_GUEST_FUNCTION(addr::kAttachmentDownloadCheck, AttachmentDownloadCheck)

}  // namespace game::services::online
