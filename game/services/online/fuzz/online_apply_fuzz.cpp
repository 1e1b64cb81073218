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

namespace addr = game::services::addr;
namespace ot = game::services::online_task;
namespace lr = game::services::leaderboard_results;
namespace db = game::services::data_blob;
namespace go = guest::online;

constexpr uint32_t kTask = addr::kOnlineServiceTask;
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
  if (size < go::stats_results::kSize) return;
  Rebase(base, buffer, size, buffer + go::stats_results::kViews);
  const uint32_t views = rex::Load32(base, buffer + go::stats_results::kViews);
  if (!Inside(buffer, size, views, go::stats_view::kSize)) return;
  Rebase(base, buffer, size, views + go::stats_view::kRows);
  const uint32_t rows = rex::Load32(base, views + go::stats_view::kRows);
  for (uint32_t row = rows; Inside(buffer, size, row, go::stats_row::kSize); row += go::stats_row::kSize) {
    Rebase(base, buffer, size, row + go::stats_row::kColumns);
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
  SetField(base, ot::kAttachment, blob);
  SetField(base, ot::kAttachmentSize, uint32_t(bytes.size()));
  SetField(base, ot::kDownloadReport + go::download_report::kBytes, reported);
  SetField(base, ot::kDownloadDestination, destination);
  SetField(base, ot::kDownloadCapacity, kCapacity);
  SetField(base, ot::kDownloadedLength, 0);
  const bool accepted = h.Call(ctx, addr::kAttachmentDownloadCheck, {}) != 0;
  const uint32_t length = Field(base, ot::kDownloadedLength);
  if (accepted) {
    FUZZ_CHECK(length <= kCapacity && uint64_t(length) + db::kHeaderSize <= bytes.size());
    FUZZ_CHECK(uint64_t(length) + db::kHeaderSize <= reported);
    FUZZ_CHECK(std::memcmp(rex::HostPtr(base, destination), bytes.data() + db::kHeaderSize, length) == 0);
    for (uint32_t i = length; i < kCapacity; ++i) FUZZ_CHECK(rex::Load8(base, destination + i) == kFill);
  } else {
    FUZZ_CHECK(length == 0);
    for (uint32_t i = 0; i < kCapacity; ++i) FUZZ_CHECK(rex::Load8(base, destination + i) == kFill);
  }
  SetField(base, ot::kAttachment, 0);
}

void Apply(rex::fuzzing::Harness& h, PPCContext& ctx, const uint8_t* data, size_t size, uint32_t routine) {
  uint8_t* base = h.base();
  if (size < 16) return;
  // The task's side: mode, rank limit, the read's view, the user id and whether a user row is known.
  SetField(base, ot::kBoardMode, data[0] % 3);
  SetField(base, ot::kRankLimit, data[1]);
  SetField(base, ot::kSpecs + go::stats_spec::kViewId, data[2]);
  rex::Store64(base, kTask + ot::kUserId, data[3]);
  const std::string bytes(reinterpret_cast<const char*>(data + 16), size - 16);
  const uint32_t buffer = h.guarded().Place(bytes);
  RebaseResults(base, buffer, uint32_t(bytes.size()));
  SetField(base, ot::kStatsResults, buffer);
  SetField(base, ot::kStatsResultsSize, uint32_t(bytes.size()));
  h.Call(ctx, addr::kOnlineServiceStateReset, {kTask + ot::kResults});
  if (data[4] & 1) rex::Store16(base, kTask + ot::kResults + lr::kUserRow, 0);
  h.Call(ctx, routine, {});
  const uint32_t results = kTask + ot::kResults;
  const uint16_t count = rex::Load16(base, results + lr::kRowCount);
  const int16_t user_row = int16_t(rex::Load16(base, results + lr::kUserRow));
  FUZZ_CHECK(count <= lr::kMaxRows);
  FUZZ_CHECK(user_row == -1 || (data[4] & 1) || user_row < count);
  SetField(base, ot::kStatsResults, 0);
  SetField(base, ot::kStatsResultsSize, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& h = rex::fuzzing::Harness::Get();
  PPCContext ctx = h.Context();
  static const bool table = (h.Call(ctx, addr::kCrc32BuildTable, {}), true);
  (void)table;
  if (size == 0) return 0;
  switch (data[0] % 3) {
    case 0: Download(h, ctx, data + 1, size - 1); break;
    case 1: Apply(h, ctx, data + 1, size - 1, addr::kLeaderboardRowsApply); break;
    default: Apply(h, ctx, data + 1, size - 1, addr::kFriendsBoardApply); break;
  }
  h.EndInput();
  return 0;
}
