#pragma once
// The online service's state shared by its calls: the installed service and its pending requests,
// the bounds of what a caller hands in, the readers of the callers' records, and the guest's session
// and enumerator handles.
#include "guest/online.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>

#include "guest/imports.h"
#include "guest/kernel.h"
#include "sessions_internal.h"
#include "rex/atomic_word.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "rex/kernel.h"
#include "rex/logging.h"
#include "rex/memory.h"

namespace guest::online {


constexpr uint32_t kBlockStatus = 0, kBlockTransferred = 4, kBlockEvent = 12, kBlockExtendedError = 24;
constexpr uint32_t kBlockSize = 28;
// Bounds of what a caller may hand in: users of a session or a read, views, friends per call, the
// item name and the storage path, and one attachment.
constexpr uint32_t kMaxUsers = 101;
constexpr uint32_t kMaxViews = 16;
constexpr uint32_t kMaxFriends = 100;
constexpr uint32_t kMaxRows = 1000;
constexpr uint32_t kMaxItemName = 256;
constexpr uint32_t kMaxPath = 1024;
constexpr uint32_t kMaxAttachment = 16u << 20;

struct Pending {
  uint32_t block, status, transferred;
};

struct OnlineState {
  explicit OnlineState(rex::system::KernelState*) {}
  std::mutex mutex;
  Service* service = nullptr;
  std::vector<Pending> pending;
};
inline OnlineState& State() { return rex::system::kernel_state()->Extension<OnlineState>(); }

inline Service* Installed() {
  OnlineState& s = State();
  std::lock_guard lock(s.mutex);
  return s.service;
}

inline uint32_t Arg(const PPCContext& ctx, int n) { return uint32_t(ctx.gpr(3 + unsigned(n))); }

// Every call of a run ends here: there is no service to ask.
inline uint32_t NoService(const char* call) {
  rex::LogWarn("core", "online: no statistics service; {} fails", call);
  return kErrorNoService;
}

inline bool BlockUsable(uint8_t* base, uint32_t block) {
  return block == 0 || (block % 4 == 0 && rex::GuestRangeWritablePointer(base, block, kBlockSize) != nullptr);
}

inline void Finish(uint8_t* base, uint32_t block, uint32_t status, uint32_t transferred) {
  rex::Store32(base, block + kBlockTransferred, transferred);
  rex::Store32(base, block + kBlockExtendedError, status);
  rex::AtomicWord32(base, block + kBlockStatus).Store(status, std::memory_order_release);
  if (const uint32_t event = rex::Load32(base, block + kBlockEvent)) SetEventObject(event);
}

// The answer of a call to the service's status: a refusal as it stands; otherwise, with a block,
// 997 and the block completes with the status (now or on demand); without one, the status.
inline uint32_t Answer(uint8_t* base, Service& service, uint32_t block, uint32_t status, uint32_t transferred = 0) {
  const bool accepted = status == kSuccess || (status >> 31) != 0;
  if (!accepted || block == 0) return status;
  rex::Store32(base, block + kBlockExtendedError, 0);
  rex::Store32(base, block + kBlockStatus, kPending);
  if (service.CompletesAtOnce()) {
    Finish(base, block, status, transferred);
  } else {
    OnlineState& s = State();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.pending, [&](const Pending& p) { return p.block == block; });  // a block reused
    s.pending.push_back({block, status, transferred});
  }
  return kPending;
}

inline std::optional<std::vector<uint64_t>> ReadUsers(uint8_t* base, uint32_t users, uint32_t count) {
  if (count > kMaxUsers || (count != 0 && !rex::GuestRangePointer(base, users, 8 * count))) return std::nullopt;
  std::vector<uint64_t> out(count);
  for (uint32_t i = 0; i < count; ++i) out[i] = rex::Load64(base, users + 8 * i);
  return out;
}

inline std::optional<std::vector<Spec>> ReadSpecs(uint8_t* base, uint32_t specs, uint32_t count) {
  if (count == 0 || count > kMaxViews || !rex::GuestRangePointer(base, specs, stats_spec::kSize * count)) {
    return std::nullopt;
  }
  std::vector<Spec> out(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t spec = specs + stats_spec::kSize * i;
    const uint32_t columns = rex::Load32(base, spec + stats_spec::kColumnCount);
    if (columns > stats_spec::kMaxColumns) return std::nullopt;
    out[i].view = rex::Load32(base, spec + stats_spec::kViewId);
    for (uint32_t c = 0; c < columns; ++c) out[i].columns.push_back(rex::Load16(base, spec + stats_spec::kColumns + 2 * c));
  }
  return out;
}

inline std::optional<std::string> ReadText(uint8_t* base, uint32_t address, uint32_t limit) {
  std::string text;
  for (uint32_t i = 0; i <= limit; ++i) {
    if (!rex::GuestRangeAccessible(address + i, 1)) return std::nullopt;
    const char c = char(rex::Load8(base, address + i));
    if (c == '\0') return text;
    text.push_back(c);
  }
  return std::nullopt;
}

inline uint32_t RowBytes(const Spec& spec) { return stats_row::kSize + stats_column::kSize * uint32_t(spec.columns.size()); }

// The bytes a result of these views holds at most `rows` rows each.
inline uint64_t ResultsSize(const std::vector<Spec>& specs, uint32_t rows) {
  uint64_t size = stats_results::kSize + stats_view::kSize * specs.size();
  for (const Spec& spec : specs) size += uint64_t(rows) * RowBytes(spec);
  return size;
}

// Lays the views into [buffer, buffer + size): each view keeps at most `rows` rows (in the order
// the service gave them), its columns those its request asks for, in the request's order (0 where
// the row has none). The caller made sure the buffer holds ResultsSize(specs, rows).
inline void LayResults(uint8_t* base, uint32_t buffer, const std::vector<Spec>& specs, std::vector<ViewRows> views,
                uint32_t rows) {
  views.resize(std::min(views.size(), specs.size()));
  const uint32_t view_table = buffer + stats_results::kSize;
  uint32_t cursor = view_table + stats_view::kSize * uint32_t(specs.size());
  rex::Store32(base, buffer + stats_results::kViewCount, uint32_t(views.size()));
  rex::Store32(base, buffer + stats_results::kViews, view_table);
  for (size_t v = 0; v < views.size(); ++v) {
    const Spec& spec = specs[v];
    const uint32_t view = view_table + stats_view::kSize * uint32_t(v);
    const uint32_t count = uint32_t(std::min<size_t>(views[v].rows.size(), rows));
    rex::Store32(base, view + stats_view::kViewId, views[v].view);
    rex::Store32(base, view + stats_view::kTotalRows, views[v].total);
    rex::Store32(base, view + stats_view::kRowCount, count);
    rex::Store32(base, view + stats_view::kRows, cursor);
    const uint32_t first_row = cursor;
    cursor += stats_row::kSize * count;
    for (uint32_t r = 0; r < count; ++r) {
      const Row& row = views[v].rows[r];
      const uint32_t at = first_row + stats_row::kSize * r;
      rex::FillGuest(base, at, 0, stats_row::kSize);
      rex::Store64(base, at + stats_row::kUserId, row.user);
      rex::Store32(base, at + stats_row::kRank, row.rank);
      rex::Store64(base, at + stats_row::kRating, uint64_t(row.rating));
      const size_t name = std::min<size_t>(row.name.size(), stats_row::kNameSize - 1);
      rex::CopyToGuest(base, at + stats_row::kName, row.name.data(), name);
      rex::Store32(base, at + stats_row::kColumnCount, uint32_t(spec.columns.size()));
      rex::Store32(base, at + stats_row::kColumns, cursor);
      for (uint16_t id : spec.columns) {
        uint32_t value = 0;
        for (const Column& c : row.columns) {
          if (c.id == id) value = c.value;
        }
        rex::Store16(base, cursor + stats_column::kId, id);
        rex::Store16(base, cursor + 2, 0);
        rex::Store32(base, cursor + stats_column::kValue, value);
        cursor += stats_column::kSize;
      }
    }
  }
}

class Session : public rex::system::XObject {
 public:
  Session(rex::system::KernelState* kernel, uint32_t id) : XObject(kernel), id(id) {}
  const uint32_t id;

 protected:
  bool IsSignalledLocked() const override { return false; }
};

class Enumerator : public rex::system::XObject {
 public:
  enum class Kind { kAroundUser, kByRank, kFriends };
  Enumerator(rex::system::KernelState* kernel, Kind kind) : XObject(kernel), kind(kind) {}
  const Kind kind;
  uint64_t user = 0;     // around the user: the user id; friends: the user index
  uint32_t first = 0;    // by rank: the first rank; friends: the first friend
  uint32_t count = 0;    // rows or friends per call
  Spec spec;
  bool done = false;

 protected:
  bool IsSignalledLocked() const override { return false; }
};

inline uint32_t SessionId(uint32_t handle) {
  HandleRef<Session> ref(handle);
  Session* session = ref.get();
  return session ? session->id : 0;
}

}  // namespace guest::online
