#pragma once
// Helpers of the online service task shared by its steps and the routines that apply what the
// platform returned: field access, the heap-7 blocks it owns, and the shape of calls and results.

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "game/services/addresses.h"
#include "game/services/services_layout.h"
#include "game/top_level/addresses.h"
#include "guest/imports.h"
#include "guest/online.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace game::services::online {

namespace ot = online_task;
namespace lr = leaderboard_results;
namespace le = leaderboard_entry;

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

// A heap-7 block of the task (0 when the heap has none).
inline uint32_t Allocate(PPCContext& ctx, uint8_t* base, uint32_t size) {
  return rex::CallGuestU32(ctx, base, top_level::addr::kHeapAlloc, {kHeap, size, addr::kOnlineHeapTag, 0});
}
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

}  // namespace game::services::online
