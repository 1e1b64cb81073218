// What the platform filled, from the input. The first byte chooses: a downloaded attachment (with
// the length the platform reported) checked and copied to a small destination; or a statistics
// result buffer over which a page of rows, or the friends board, is applied. The buffers end at a
// no-access page, so nothing is read past them. In a result buffer, pointer words below the buffer's
// size are taken as offsets into it, so the input can reach views, rows and columns.

#include <cstdint>
#include <cstring>
#include <string>

#include "game/services/addresses.h"
#include "game/services/services_layout.h"
#include "guest/online.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace {

constexpr uint32_t kTask = game::sv::kOnlineServiceTask;
constexpr uint32_t kCapacity = 64;
constexpr uint8_t kFill = 0xEE;

uint32_t Field(uint8_t* base, uint32_t field) { return rex::Load32(base, kTask + field); }
void SetField(uint8_t* base, uint32_t field, uint32_t value) { rex::Store32(base, kTask + field, value); }

// A pointer word below the size becomes the address of that offset.
// Whether [at, at + length) lies inside the buffer (in 64 bits: the words are the input's).
bool Inside(uint32_t buffer, uint32_t size, uint32_t at, uint32_t length) {
  return at >= buffer && uint64_t(at) + length <= uint64_t(buffer) + size;
}

void Rebase(uint8_t* base, uint32_t buffer, uint32_t size, uint32_t at) {
  if (!Inside(buffer, size, at, 4)) return;
  const uint32_t word = rex::Load32(base, at);
  if (word < size) rex::Store32(base, at, buffer + word);
}

void RebaseResults(uint8_t* base, uint32_t buffer, uint32_t size) {
  if (size < guest::online::stats_results::kSize) return;
  Rebase(base, buffer, size, buffer + guest::online::stats_results::kViews);
  const uint32_t views = rex::Load32(base, buffer + guest::online::stats_results::kViews);
  if (!Inside(buffer, size, views, guest::online::stats_view::kSize)) return;
  Rebase(base, buffer, size, views + guest::online::stats_view::kRows);
  const uint32_t rows = rex::Load32(base, views + guest::online::stats_view::kRows);
  for (uint32_t row = rows; Inside(buffer, size, row, guest::online::stats_row::kSize); row += guest::online::stats_row::kSize) {
    Rebase(base, buffer, size, row + guest::online::stats_row::kColumns);
  }
}

void Download(rex::fuzzing::Harness& h, PPCContext& ctx, const uint8_t* data, size_t size) {
  uint8_t* base = h.base();
  if (size < 4) return;
  const uint32_t reported = uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | data[3];
  const std::string bytes(reinterpret_cast<const char*>(data + 4), size - 4);
  const uint32_t blob = h.guarded().Place(bytes);
  const uint32_t destination = h.guarded().Allocate(kCapacity);
  rex::FillGuest(base, destination, kFill, kCapacity);
  SetField(base, game::services::online_task::kAttachment, blob);
  SetField(base, game::services::online_task::kAttachmentSize, uint32_t(bytes.size()));
  SetField(base, game::services::online_task::kDownloadReport + guest::online::download_report::kBytes, reported);
  SetField(base, game::services::online_task::kDownloadDestination, destination);
  SetField(base, game::services::online_task::kDownloadCapacity, kCapacity);
  SetField(base, game::services::online_task::kDownloadedLength, 0);
  const bool accepted = h.Call(ctx, game::sv::kAttachmentDownloadCheck, {}) != 0;
  const uint32_t length = Field(base, game::services::online_task::kDownloadedLength);
  if (accepted) {
    FUZZ_CHECK(length <= kCapacity && uint64_t(length) + game::services::data_blob::kHeaderSize <= bytes.size());
    FUZZ_CHECK(uint64_t(length) + game::services::data_blob::kHeaderSize <= reported);
    FUZZ_CHECK(std::memcmp(rex::HostPtr(base, destination), bytes.data() + game::services::data_blob::kHeaderSize, length) == 0);
    for (uint32_t i = length; i < kCapacity; ++i) FUZZ_CHECK(rex::Load8(base, destination + i) == kFill);
  } else {
    FUZZ_CHECK(length == 0);
    for (uint32_t i = 0; i < kCapacity; ++i) FUZZ_CHECK(rex::Load8(base, destination + i) == kFill);
  }
  SetField(base, game::services::online_task::kAttachment, 0);
}

void Apply(rex::fuzzing::Harness& h, PPCContext& ctx, const uint8_t* data, size_t size, uint32_t routine) {
  uint8_t* base = h.base();
  if (size < 16) return;
  // The task's side: mode, rank limit, the read's view, the user id and whether a user row is known.
  SetField(base, game::services::online_task::kBoardMode, data[0] % 3);
  SetField(base, game::services::online_task::kRankLimit, data[1]);
  SetField(base, game::services::online_task::kSpecs + guest::online::stats_spec::kViewId, data[2]);
  rex::Store64(base, kTask + game::services::online_task::kUserId, data[3]);
  const std::string bytes(reinterpret_cast<const char*>(data + 16), size - 16);
  const uint32_t buffer = h.guarded().Place(bytes);
  RebaseResults(base, buffer, uint32_t(bytes.size()));
  SetField(base, game::services::online_task::kStatsResults, buffer);
  SetField(base, game::services::online_task::kStatsResultsSize, uint32_t(bytes.size()));
  h.Call(ctx, game::sv::kOnlineServiceStateReset, {kTask + game::services::online_task::kResults});
  if (data[4] & 1) rex::Store16(base, kTask + game::services::online_task::kResults + game::services::leaderboard_results::kUserRow, 0);
  h.Call(ctx, routine, {});
  const uint32_t results = kTask + game::services::online_task::kResults;
  const uint16_t count = rex::Load16(base, results + game::services::leaderboard_results::kRowCount);
  const int16_t user_row = int16_t(rex::Load16(base, results + game::services::leaderboard_results::kUserRow));
  FUZZ_CHECK(count <= game::services::leaderboard_results::kMaxRows);
  FUZZ_CHECK(user_row == -1 || (data[4] & 1) || user_row < count);
  SetField(base, game::services::online_task::kStatsResults, 0);
  SetField(base, game::services::online_task::kStatsResultsSize, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& h = rex::fuzzing::Harness::Get();
  PPCContext ctx = h.Context();
  static const bool table = (h.Call(ctx, game::sv::kCrc32BuildTable, {}), true);
  (void)table;
  if (size == 0) return 0;
  switch (data[0] % 3) {
    case 0: Download(h, ctx, data + 1, size - 1); break;
    case 1: Apply(h, ctx, data + 1, size - 1, game::sv::kLeaderboardRowsApply); break;
    default: Apply(h, ctx, data + 1, size - 1, game::sv::kFriendsBoardApply); break;
  }
  h.EndInput();
  return 0;
}
