#pragma once
// Helpers of the online service task shared by its steps and the routines that apply what the
// platform returned: field access, the heap-7 blocks it owns, and the shape of calls and results.

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "game/services/addresses.h"
#include "game/services/services_layout.h"
#include "game/top_level/heap_addresses.h"
#include "game/top_level/registry_addresses.h"
#include "guest/imports.h"
#include "guest/online.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace game::services::online {

constexpr uint32_t kTask = addr::kOnlineServiceTask;
constexpr uint32_t kHeap = 7;
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kAttachmentVersion = 0x20110517;
constexpr uint32_t kMaxAttachment = 0x100000;  // a packed attachment with its header

// Board modes and the attachment rank limit of mode 1.
constexpr uint32_t kModeSingle = 0, kModeTimed = 1, kModeScored = 2;
constexpr uint32_t kTimedRankLimit = 10;

// Property ids of the write.
constexpr uint32_t kPropertyRating = 0x20000001;
constexpr uint32_t kPropertyNegatedRating = 0x20000002;
constexpr uint32_t kPropertySecondValue = 0x10000003;
constexpr uint32_t kPropertyAttachmentSize = 0x10008011;
// Columns a mode-1 read asks for: the second value and the attachment size.
constexpr uint16_t kColumnSecondValue = 1;
constexpr uint16_t kColumnAttachmentSize = 0xFFFA;

inline uint32_t Field(const uint8_t* base, uint32_t field) { return rex::Load32(base, kTask + field); }
inline void SetField(uint8_t* base, uint32_t field, uint32_t value) { rex::Store32(base, kTask + field, value); }
inline uint8_t Byte(const uint8_t* base, uint32_t field) { return rex::Load8(base, kTask + field); }
inline void SetByte(uint8_t* base, uint32_t field, uint8_t value) { rex::Store8(base, kTask + field, value); }

inline void ReturnBool(PPCContext& ctx, bool value) { ctx.r3 = value ? 1 : 0; }

// Frees the block an owning pointer field holds and clears the field.
inline void FreeField(PPCContext& ctx, uint8_t* base, uint32_t field) {
  const uint32_t block = Field(base, field);
  if (block != 0) rex::CallGuest(ctx, base, top_level::addr::kHeapFree, {kHeap, block});
  SetField(base, field, 0);
}

// Copies guest bytes inside the image (the ranges may overlap).
inline void MoveGuest(uint8_t* base, uint32_t to, uint32_t from, uint32_t n) {
  std::memmove(rex::HostPtr(base, to), rex::HostPtr(base, from), n);
}

// Whether [at, at + length) lies inside the block [buffer, buffer + size) the platform filled.
inline bool Inside(uint32_t buffer, uint32_t size, uint32_t at, uint64_t length) {
  return at >= buffer && uint64_t(at) - buffer + length <= size;
}

// The statistics view of the results whose id is the read's view id, when the results hold exactly
// one view and it lies inside the buffer; 0 otherwise.
uint32_t ReadView(const uint8_t* base);
// Copies a row of the statistics results into a leaderboard entry.
void EntryFill(PPCContext& ctx, uint8_t* base, uint32_t entry, uint32_t row);
// How many rows of the view lie, with their columns, inside the results buffer (at most `limit`).
uint32_t RowsInside(const uint8_t* base, uint32_t view, uint32_t limit);

// The results after a reset: no rows, no user row, no leader.
void ResultsReset(uint8_t* base, uint32_t results);
// Fills the properties and the one view of a write from its flags and values; false: no view.
bool BuildView(uint8_t* base);
// Drops the views whose new rating does not beat the user's stored one; the views left.
uint32_t KeepImprovedViews(uint8_t* base);
// Applies the estimated ranks to the attachment-size properties; whether an upload is due.
bool RankEstimateApply(uint8_t* base);

// What the task's starters and its registry steps share: the task's states, the platform's
// application and bounds of the calls, the request block and the task's place in the registry.

enum State : uint32_t {
  kCreate = 0, kJoin = 1, kStart = 2, kReadOwn = 3, kEstimate = 4, kUpload = 5, kWrite = 6, kEnd = 7, kLeave = 8,
  kDelete = 9, kWait = 10, kAroundUser = 11, kByRank = 12, kFriends = 13, kFriendsRead = 14, kDownload = 15, kOver = 16
};

// The platform's online application, which the statistics messages go to; session messages go to
// the session's object.
constexpr uint32_t kOnlineApp = 0xFB;
constexpr uint32_t kSessionFlags = 0x706;  // single player, with statistics
constexpr uint32_t kUserContext = 0x800A;
constexpr uint32_t kStorageFacility = 1;
constexpr uint32_t kMaxFriends = 100;
constexpr uint32_t kWaitUpdates = 60;
constexpr uint32_t kWaitLimit = 900;

inline uint32_t Block() { return kTask + online_task::kRequest; }
inline void ClearBlock(uint8_t* base) { rex::FillGuest(base, Block(), 0, request_block::kSize); }
inline bool Started(uint32_t status) { return status == 0 || status == request_block::kPending; }
inline void RequestEnd(PPCContext& ctx, uint8_t* base) { rex::CallGuest(ctx, base, top_level::addr::kRegistryRequestEnd, {kTask}); }

// Mode 1 reads its view by 0x20 and 0x40 (view 2 otherwise) with the two columns; the request is the
// first one.
inline void SetReadSpec(uint8_t* base, uint32_t view, bool columns) {
  SetField(base, online_task::kSpecs + guest::online::stats_spec::kViewId, view);
  SetField(base, online_task::kSpecs + guest::online::stats_spec::kColumnCount, columns ? 2 : 0);
  rex::Store16(base, kTask + online_task::kSpecs + guest::online::stats_spec::kColumns, kColumnSecondValue);
  rex::Store16(base, kTask + online_task::kSpecs + guest::online::stats_spec::kColumns + 2, kColumnAttachmentSize);
}
inline uint32_t TimedView(uint32_t flags) { return (flags & 0x20) ? 3 : (flags & 0x40) ? 4 : 2; }

}  // namespace game::services::online
