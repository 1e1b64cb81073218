// The platform's online statistics service (see guest/online.h): the guest entry points read their
// arguments from guest memory, ask the installed service and lay its answers into the caller's
// buffers, never past the sizes the caller gave. Without a service every call logs one line and
// fails with kErrorNoService, except the session calls on sessions of the platform's own session
// service (guest/sessions.h), which that service answers.

#include "guest/online.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>

#include "guest/imports.h"
#include "guest/kernel.h"
#include "online_internal.h"
#include "sessions_internal.h"
#include "rex/atomic_word.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "rex/kernel.h"
#include "rex/logging.h"
#include "rex/memory.h"

namespace guest::online {
namespace {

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
OnlineState& State() { return rex::system::kernel_state()->Extension<OnlineState>(); }

Service* Installed() {
  OnlineState& s = State();
  std::lock_guard lock(s.mutex);
  return s.service;
}

uint32_t Arg(const PPCContext& ctx, int n) { return uint32_t(ctx.gpr(3 + unsigned(n))); }

// Every call of a run ends here: there is no service to ask.
uint32_t NoService(const char* call) {
  rex::LogWarn("core", "online: no statistics service; {} fails", call);
  return kErrorNoService;
}

bool BlockUsable(uint8_t* base, uint32_t block) {
  return block == 0 || (block % 4 == 0 && rex::GuestRangeWritablePointer(base, block, kBlockSize) != nullptr);
}

void Finish(uint8_t* base, uint32_t block, uint32_t status, uint32_t transferred) {
  rex::Store32(base, block + kBlockTransferred, transferred);
  rex::Store32(base, block + kBlockExtendedError, status);
  rex::AtomicWord32(base, block + kBlockStatus).Store(status, std::memory_order_release);
  if (const uint32_t event = rex::Load32(base, block + kBlockEvent)) SetEventObject(event);
}

// The answer of a call to the service's status: a refusal as it stands; otherwise, with a block,
// 997 and the block completes with the status (now or on demand); without one, the status.
uint32_t Answer(uint8_t* base, Service& service, uint32_t block, uint32_t status, uint32_t transferred = 0) {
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

std::optional<std::vector<uint64_t>> ReadUsers(uint8_t* base, uint32_t users, uint32_t count) {
  if (count > kMaxUsers || (count != 0 && !rex::GuestRangePointer(base, users, 8 * count))) return std::nullopt;
  std::vector<uint64_t> out(count);
  for (uint32_t i = 0; i < count; ++i) out[i] = rex::Load64(base, users + 8 * i);
  return out;
}

std::optional<std::vector<Spec>> ReadSpecs(uint8_t* base, uint32_t specs, uint32_t count) {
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

std::optional<std::string> ReadText(uint8_t* base, uint32_t address, uint32_t limit) {
  std::string text;
  for (uint32_t i = 0; i <= limit; ++i) {
    if (!rex::GuestRangeAccessible(address + i, 1)) return std::nullopt;
    const char c = char(rex::Load8(base, address + i));
    if (c == '\0') return text;
    text.push_back(c);
  }
  return std::nullopt;
}

uint32_t RowBytes(const Spec& spec) { return stats_row::kSize + stats_column::kSize * uint32_t(spec.columns.size()); }

// The bytes a result of these views holds at most `rows` rows each.
uint64_t ResultsSize(const std::vector<Spec>& specs, uint32_t rows) {
  uint64_t size = stats_results::kSize + stats_view::kSize * specs.size();
  for (const Spec& spec : specs) size += uint64_t(rows) * RowBytes(spec);
  return size;
}

// Lays the views into [buffer, buffer + size): each view keeps at most `rows` rows (in the order
// the service gave them), its columns those its request asks for, in the request's order (0 where
// the row has none). The caller made sure the buffer holds ResultsSize(specs, rows).
void LayResults(uint8_t* base, uint32_t buffer, const std::vector<Spec>& specs, std::vector<ViewRows> views,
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

uint32_t SessionId(uint32_t handle) {
  HandleRef<Session> ref(handle);
  Session* session = ref.get();
  return session ? session->id : 0;
}

// ---- the calls ----

// (flags, user, public slots, private slots, nonce out, session information out, block, handle out)
void SessionCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t nonce = Arg(ctx, 4), info = Arg(ctx, 5), block = Arg(ctx, 6), handle_out = Arg(ctx, 7);
  Service* service = Installed();
  if (!service) {  // the platform's own session service
    sessions::Create(ctx, base);
    return;
  }
  if (!BlockUsable(base, block) || !rex::GuestRangeWritablePointer(base, handle_out, 4) ||
      (nonce && !rex::GuestRangeWritablePointer(base, nonce, 8)) ||
      (info && !rex::GuestRangeWritablePointer(base, info, kSessionInfoSize))) {
    ctx.r3 = kErrorInvalidParameter;
    return;
  }
  uint32_t id = 0;
  const uint32_t status = service->CreateSession(Arg(ctx, 0), Arg(ctx, 1), Arg(ctx, 2), Arg(ctx, 3), &id);
  if (status == kSuccess) {
    auto* session = new Session(rex::system::kernel_state(), id);
    rex::Store32(base, handle_out, CreateHandle(session));
    session->Release();
    if (nonce) rex::Store64(base, nonce, 0x4E4F4E4345000000ull | id);
    if (info) {
      rex::FillGuest(base, info, 0, kSessionInfoSize);
      rex::Store32(base, info, id);
    }
  }
  ctx.r3 = Answer(base, *service, block, status);
}

// (session handle, object out) -> status: the object is the handle itself.
void XamSessionRefObjByHandle(PPCContext& ctx, uint8_t* base) {
  const uint32_t handle = Arg(ctx, 0), out = Arg(ctx, 1);
  if (!Installed() && !sessions::IsSession(handle)) {
    ctx.r3 = NoService("XamSessionRefObjByHandle");
    return;
  }
  if (!rex::GuestRangeWritablePointer(base, out, 4)) {
    ctx.r3 = kErrorInvalidParameter;
    return;
  }
  if (Installed() && SessionId(handle) == 0) {
    ctx.r3 = kErrorInvalidHandle;
    return;
  }
  rex::Store32(base, out, handle);
  ctx.r3 = kSuccess;
}

uint32_t StatsRead(uint8_t* base, Service& service, uint32_t args, uint32_t block) {
  namespace a = stats_read_args;
  const std::optional<std::vector<uint64_t>> users =
      ReadUsers(base, rex::Load32(base, args + a::kUsers), rex::Load32(base, args + a::kUserCount));
  const std::optional<std::vector<Spec>> specs =
      ReadSpecs(base, rex::Load32(base, args + a::kSpecs), rex::Load32(base, args + a::kSpecCount));
  const uint32_t size_word = rex::Load32(base, args + a::kSizeWord), results = rex::Load32(base, args + a::kResults);
  if (!users || users->empty() || !specs || !rex::GuestRangeWritablePointer(base, size_word, 4)) {
    return kErrorInvalidParameter;
  }
  const uint64_t needed = ResultsSize(*specs, uint32_t(users->size()));
  if (results == 0 || rex::Load32(base, size_word) < needed) {
    rex::Store32(base, size_word, uint32_t(needed));
    return kErrorInsufficientBuffer;
  }
  if (!rex::GuestRangeWritablePointer(base, results, uint32_t(needed))) return kErrorInvalidParameter;
  std::vector<ViewRows> views;
  const uint32_t status = service.ReadStats(*users, *specs, &views);
  if (status == kSuccess) LayResults(base, results, *specs, std::move(views), uint32_t(users->size()));
  return Answer(base, service, block, status);
}

uint32_t StatsWrite(uint8_t* base, Service& service, uint32_t args, uint32_t block) {
  namespace a = stats_write_args;
  const uint32_t count = rex::Load32(base, args + a::kViewCount), table = rex::Load32(base, args + a::kViews);
  if (count == 0 || count > kMaxViews || !rex::GuestRangePointer(base, table, write_view::kSize * count)) {
    return kErrorInvalidParameter;
  }
  std::vector<WriteView> views(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t view = table + write_view::kSize * i;
    const uint32_t properties = rex::Load32(base, view + write_view::kProperties);
    const uint32_t n = rex::Load32(base, view + write_view::kPropertyCount);
    if (n > kMaxViews || (n && !rex::GuestRangePointer(base, properties, property::kSize * n))) {
      return kErrorInvalidParameter;
    }
    views[i].view = rex::Load32(base, view + write_view::kViewId);
    for (uint32_t p = 0; p < n; ++p) {
      const uint32_t at = properties + property::kSize * p;
      Property prop{rex::Load32(base, at + property::kId), rex::Load8(base, at + property::kType), 0};
      prop.value = prop.type == kTypeInt64 ? int64_t(rex::Load64(base, at + property::kValue))
                                           : int64_t(int32_t(rex::Load32(base, at + property::kValue)));
      views[i].properties.push_back(prop);
    }
  }
  const uint32_t session = SessionId(rex::Load32(base, args + a::kSession));
  if (session == 0) return kErrorInvalidHandle;
  return Answer(base, service, block, service.WriteStats(session, rex::Load64(base, args + a::kUser), views));
}

uint32_t SessionMessage(uint8_t* base, Service& service, uint32_t message, uint32_t args, uint32_t block) {
  const uint32_t session = SessionId(rex::Load32(base, args));
  if (session == 0) return kErrorInvalidHandle;
  std::vector<uint64_t> users;
  if (message == kMessageSessionJoin || message == kMessageSessionLeave) {
    namespace a = session_users_args;
    std::optional<std::vector<uint64_t>> read =
        ReadUsers(base, rex::Load32(base, args + a::kUsers), rex::Load32(base, args + a::kCount));
    if (!read) return kErrorInvalidParameter;
    users = std::move(*read);
  }
  return Answer(base, service, block, service.SessionRequest(session, message, users));
}

// (object, message, block or 0, parameters, parameter size) -> status.
void XMsgStartIORequest(PPCContext& ctx, uint8_t* base) {
  const uint32_t message = Arg(ctx, 1), block = Arg(ctx, 2), args = Arg(ctx, 3), size = Arg(ctx, 4);
  Service* service = Installed();
  const bool session_message = message == kMessageSessionJoin || message == kMessageSessionLeave ||
                               message == kMessageSessionStart || message == kMessageSessionEnd ||
                               message == kMessageSessionDelete;
  // Without a statistics service the platform's own session service takes the session messages of
  // its sessions.
  if (!service && !(session_message && rex::GuestRangePointer(base, args, 4) && sessions::IsSession(rex::Load32(base, args)))) {
    ctx.r3 = NoService("XMsgStartIORequest");
    return;
  }
  uint32_t needed = 0;
  switch (message) {
    case kMessageSetContext: needed = set_context_args::kSize; break;
    case kMessageSessionJoin:
    case kMessageSessionLeave: needed = session_users_args::kPrivateSlots; break;
    case kMessageSessionStart:
    case kMessageSessionEnd:
    case kMessageSessionDelete: needed = 4; break;
    case kMessageStatsRead: needed = stats_read_args::kSize; break;
    case kMessageStatsWrite: needed = stats_write_args::kSize; break;
    default: break;
  }
  if (needed == 0 || size < needed || !BlockUsable(base, block) || !rex::GuestRangePointer(base, args, needed)) {
    ctx.r3 = kErrorInvalidParameter;
    return;
  }
  if (!service) {
    ctx.r3 = sessions::SessionMessage(ctx, base, message, args, block);
    return;
  }
  switch (message) {
    case kMessageSetContext:
      ctx.r3 = Answer(base, *service, block,
                      service->SetContext(rex::Load32(base, args + set_context_args::kUser),
                                          rex::Load32(base, args + set_context_args::kContext),
                                          rex::Load32(base, args + set_context_args::kValue)));
      return;
    case kMessageStatsRead: ctx.r3 = StatsRead(base, *service, args, block); return;
    case kMessageStatsWrite: ctx.r3 = StatsWrite(base, *service, args, block); return;
    default: ctx.r3 = SessionMessage(base, *service, message, args, block); return;
  }
}

// (block, wait) -> 0 when the block was pending: it completes at once as cancelled.
void XMsgCancelIORequest(PPCContext& ctx, uint8_t* base) {
  constexpr uint32_t kOperationAborted = 995, kNotFound = 1168;
  constexpr uint32_t kCancelled = 1u << 31 | 7u << 16 | kOperationAborted;  // as a failed request's error
  const uint32_t block = Arg(ctx, 0);
  if (!Installed()) {
    ctx.r3 = NoService("XMsgCancelIORequest");
    return;
  }
  if (block == 0 || !BlockUsable(base, block)) {
    ctx.r3 = kErrorInvalidParameter;
    return;
  }
  {
    OnlineState& s = State();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.pending, [&](const Pending& p) { return p.block == block; });
  }
  const bool pending = rex::Load32(base, block + kBlockStatus) == kPending;
  if (pending) Finish(base, block, kCancelled, 0);
  ctx.r3 = pending ? kSuccess : kNotFound;
}

void CreateEnumerator(PPCContext& ctx, uint8_t* base, Enumerator::Kind kind, const char* call) {
  if (!Installed()) {
    ctx.r3 = NoService(call);
    return;
  }
  const bool friends = kind == Enumerator::Kind::kFriends;
  const uint32_t size_out = friends ? Arg(ctx, 3) : Arg(ctx, 5), handle_out = friends ? Arg(ctx, 4) : Arg(ctx, 6);
  const uint32_t count = Arg(ctx, 2);
  if (!rex::GuestRangeWritablePointer(base, size_out, 4) || !rex::GuestRangeWritablePointer(base, handle_out, 4) ||
      count == 0 || count > (friends ? kMaxFriends : kMaxRows)) {
    ctx.r3 = kErrorInvalidParameter;
    return;
  }
  std::optional<std::vector<Spec>> specs;
  if (!friends) {
    specs = ReadSpecs(base, Arg(ctx, 4), Arg(ctx, 3));
    if (!specs || specs->size() != 1) {
      ctx.r3 = kErrorInvalidParameter;
      return;
    }
  }
  auto* enumerator = new Enumerator(rex::system::kernel_state(), kind);
  enumerator->count = count;
  if (friends) {
    enumerator->user = Arg(ctx, 0);
    enumerator->first = Arg(ctx, 1);
    rex::Store32(base, size_out, friend_record::kSize * count);
  } else {
    enumerator->spec = specs->front();
    if (kind == Enumerator::Kind::kAroundUser) {
      enumerator->user = ctx.r4;
    } else {
      enumerator->first = Arg(ctx, 1);
    }
    rex::Store32(base, size_out, uint32_t(ResultsSize(*specs, count)));
  }
  rex::Store32(base, handle_out, CreateHandle(enumerator));
  enumerator->Release();
  ctx.r3 = kSuccess;
}

void XamUserCreateStatsEnumeratorByXuid(PPCContext& ctx, uint8_t* base) {
  CreateEnumerator(ctx, base, Enumerator::Kind::kAroundUser, "XamUserCreateStatsEnumeratorByXuid");
}
void XamUserCreateStatsEnumeratorByRank(PPCContext& ctx, uint8_t* base) {
  CreateEnumerator(ctx, base, Enumerator::Kind::kByRank, "XamUserCreateStatsEnumeratorByRank");
}
void XamFriendsCreateEnumerator(PPCContext& ctx, uint8_t* base) {
  CreateEnumerator(ctx, base, Enumerator::Kind::kFriends, "XamFriendsCreateEnumerator");
}

// (count, rank requests, result size, results, block) -> status.
void XUserEstimateRankForRating(PPCContext& ctx, uint8_t* base) {
  const uint32_t count = Arg(ctx, 0), requests = Arg(ctx, 1), size = Arg(ctx, 2), results = Arg(ctx, 3);
  const uint32_t block = Arg(ctx, 4);
  Service* service = Installed();
  if (!service) {
    ctx.r3 = NoService("XUserEstimateRankForRating");
    return;
  }
  if (count == 0 || count > kMaxViews || !rex::GuestRangePointer(base, requests, rank_request::kSize * count) ||
      size < rank_results::kHeaderSize + 4 * count || !rex::GuestRangeWritablePointer(base, results, size) ||
      !BlockUsable(base, block)) {
    ctx.r3 = kErrorInvalidParameter;
    return;
  }
  std::vector<RankRequest> asked(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = requests + rank_request::kSize * i;
    asked[i] = {rex::Load32(base, at + rank_request::kViewId), int64_t(rex::Load64(base, at + rank_request::kRating))};
  }
  std::vector<uint32_t> ranks;
  const uint32_t status = service->EstimateRanks(asked, &ranks);
  if (status == kSuccess) {
    ranks.resize(std::min<size_t>(ranks.size(), (size - rank_results::kHeaderSize) / 4));
    rex::Store32(base, results + rank_results::kCount, uint32_t(ranks.size()));
    rex::Store32(base, results + rank_results::kRanks, results + rank_results::kHeaderSize);
    for (size_t i = 0; i < ranks.size(); ++i) rex::Store32(base, results + rank_results::kHeaderSize + 4 * uint32_t(i), ranks[i]);
  }
  ctx.r3 = Answer(base, *service, block, status);
}

void BuildPath(PPCContext& ctx, uint8_t* base, uint64_t user, bool by_id, const char* call) {
  const uint32_t info = Arg(ctx, 2), info_size = Arg(ctx, 3), item = Arg(ctx, 4), out = Arg(ctx, 5);
  const uint32_t capacity = Arg(ctx, 6);
  Service* service = Installed();
  if (!service) {
    ctx.r3 = NoService(call);
    return;
  }
  const std::optional<std::string> name = ReadText(base, item, kMaxItemName);
  if (!name || info_size > 64 || (info_size && !rex::GuestRangePointer(base, info, info_size)) || capacity == 0 ||
      capacity > kMaxPath || !rex::GuestRangeWritablePointer(base, out, capacity)) {
    ctx.r3 = kErrorInvalidParameter;
    return;
  }
  std::vector<uint8_t> information(info_size);
  rex::CopyFromGuest(base, info, information.data(), info_size);
  std::string path;
  const uint32_t status = service->StoragePath(user, by_id, Arg(ctx, 1), information, *name, &path);
  if (status == kSuccess) {
    if (path.size() >= capacity) {
      ctx.r3 = kErrorInsufficientBuffer;
      return;
    }
    rex::CopyToGuest(base, out, path.c_str(), path.size() + 1);
  }
  ctx.r3 = status;
}

void XStorageBuildServerPath(PPCContext& ctx, uint8_t* base) {
  BuildPath(ctx, base, Arg(ctx, 0), false, "XStorageBuildServerPath");
}
void XStorageBuildServerPathByXuid(PPCContext& ctx, uint8_t* base) {
  BuildPath(ctx, base, ctx.r3, true, "XStorageBuildServerPathByXuid");
}

// (user, path, size, bytes, block) -> status.
void XStorageUploadFromMemory(PPCContext& ctx, uint8_t* base) {
  const uint32_t user = Arg(ctx, 0), path = Arg(ctx, 1), size = Arg(ctx, 2), bytes = Arg(ctx, 3), block = Arg(ctx, 4);
  Service* service = Installed();
  if (!service) {
    ctx.r3 = NoService("XStorageUploadFromMemory");
    return;
  }
  const std::optional<std::string> where = ReadText(base, path, kMaxPath);
  if (!where || size > kMaxAttachment || (size && !rex::GuestRangePointer(base, bytes, size)) || !BlockUsable(base, block)) {
    ctx.r3 = kErrorInvalidParameter;
    return;
  }
  std::vector<uint8_t> data(size);
  rex::CopyFromGuest(base, bytes, data.data(), size);
  ctx.r3 = Answer(base, *service, block, service->Upload(user, *where, data));
}

// (user, path, capacity, buffer, report size, report out, block) -> status. The downloaded bytes go
// to the buffer up to its capacity; the report tells how many were stored.
void XStorageDownloadToMemory(PPCContext& ctx, uint8_t* base) {
  const uint32_t user = Arg(ctx, 0), path = Arg(ctx, 1), capacity = Arg(ctx, 2), buffer = Arg(ctx, 3);
  const uint32_t report_size = Arg(ctx, 4), report = Arg(ctx, 5), block = Arg(ctx, 6);
  Service* service = Installed();
  if (!service) {
    ctx.r3 = NoService("XStorageDownloadToMemory");
    return;
  }
  const std::optional<std::string> where = ReadText(base, path, kMaxPath);
  if (!where || capacity > kMaxAttachment || !rex::GuestRangeWritablePointer(base, buffer, capacity) ||
      report_size < download_report::kSize || !rex::GuestRangeWritablePointer(base, report, download_report::kSize) ||
      !BlockUsable(base, block)) {
    ctx.r3 = kErrorInvalidParameter;
    return;
  }
  std::vector<uint8_t> data;
  const uint32_t status = service->Download(user, *where, &data);
  uint32_t stored = 0;
  if (status == kSuccess) {
    stored = uint32_t(std::min<size_t>(data.size(), capacity));
    rex::CopyToGuest(base, buffer, data.data(), stored);
    rex::FillGuest(base, report, 0, download_report::kSize);
    rex::Store32(base, report + download_report::kBytes, stored);
  }
  ctx.r3 = Answer(base, *service, block, status, stored);
}

}  // namespace

// (handle, flags, buffer, size, count out or 0, block or 0) on a statistics or friends enumerator:
// one page, laid into the buffer; an enumerator gives one page, then the end.
bool EnumerateOnline(PPCContext& ctx, uint8_t* base) {
  HandleRef<Enumerator> ref(Arg(ctx, 0));
  Enumerator* e = ref.get();
  if (!e) return false;
  const uint32_t buffer = Arg(ctx, 2), size = Arg(ctx, 3), count_out = Arg(ctx, 4), block = Arg(ctx, 5);
  Service* service = Installed();
  if (!service) {
    ctx.r3 = NoService("XamEnumerate");
    return true;
  }
  if (!BlockUsable(base, block) || (count_out && !rex::GuestRangeWritablePointer(base, count_out, 4))) {
    ctx.r3 = kErrorInvalidParameter;
    return true;
  }
  const uint64_t needed = e->kind == Enumerator::Kind::kFriends ? uint64_t(friend_record::kSize) * e->count
                                                                 : ResultsSize({e->spec}, e->count);
  if (size < needed || !rex::GuestRangeWritablePointer(base, buffer, uint32_t(needed))) {
    ctx.r3 = kErrorInvalidParameter;
    return true;
  }
  if (e->done) {
    if (count_out) rex::Store32(base, count_out, 0);
    ctx.r3 = Answer(base, *service, block, kErrorNoMoreItems);
    return true;
  }
  e->done = true;
  uint32_t status = kSuccess, items = 0;
  if (e->kind == Enumerator::Kind::kFriends) {
    std::vector<Friend> friends;
    status = service->Friends(uint32_t(e->user), e->first, e->count, &friends);
    if (status == kSuccess) {
      items = uint32_t(std::min<size_t>(friends.size(), e->count));
      for (uint32_t i = 0; i < items; ++i) {
        const uint32_t at = buffer + friend_record::kSize * i;
        rex::FillGuest(base, at, 0, friend_record::kSize);
        rex::Store64(base, at + friend_record::kUserId, friends[i].user);
        rex::Store32(base, at + friend_record::kState, friends[i].state);
      }
      if (items == 0) status = kErrorNoMoreItems;
    }
  } else {
    ViewRows view;
    status = e->kind == Enumerator::Kind::kAroundUser ? service->ReadAroundUser(e->user, e->count, e->spec, &view)
                                                      : service->ReadByRank(e->first, e->count, e->spec, &view);
    if (status == kSuccess) {
      LayResults(base, buffer, {e->spec}, {std::move(view)}, e->count);
      items = 1;
    }
  }
  if (count_out) rex::Store32(base, count_out, items);
  ctx.r3 = Answer(base, *service, block, status, items);
  return true;
}

void SetService(Service* service) {
  OnlineState& s = State();
  std::lock_guard lock(s.mutex);
  s.service = service;
  s.pending.clear();
}

size_t FinishPendingRequests() {
  std::vector<Pending> pending;
  {
    OnlineState& s = State();
    std::lock_guard lock(s.mutex);
    pending.swap(s.pending);
  }
  uint8_t* base = rex::system::kernel_state()->memory()->virtual_membase();
  size_t finished = 0;
  for (const Pending& p : pending) {
    if (rex::Load32(base, p.block + kBlockStatus) != kPending) continue;
    Finish(base, p.block, p.status, p.transferred);
    ++finished;
  }
  return finished;
}

}  // namespace guest::online

using namespace guest;
REX_GUEST_STANDIN(kSessionCreate, online::SessionCreate)
REX_GUEST_STANDIN(kXamSessionRefObjByHandle, online::XamSessionRefObjByHandle)
REX_GUEST_STANDIN(kXMsgStartIORequest, online::XMsgStartIORequest)
REX_GUEST_STANDIN(kXMsgCancelIORequest, online::XMsgCancelIORequest)
REX_GUEST_STANDIN(kXamUserCreateStatsEnumeratorByXuid, online::XamUserCreateStatsEnumeratorByXuid)
REX_GUEST_STANDIN(kXamUserCreateStatsEnumeratorByRank, online::XamUserCreateStatsEnumeratorByRank)
REX_GUEST_STANDIN(kXamFriendsCreateEnumerator, online::XamFriendsCreateEnumerator)
REX_GUEST_STANDIN(kXUserEstimateRankForRating, online::XUserEstimateRankForRating)
REX_GUEST_STANDIN(kXStorageBuildServerPath, online::XStorageBuildServerPath)
REX_GUEST_STANDIN(kXStorageBuildServerPathByXuid, online::XStorageBuildServerPathByXuid)
REX_GUEST_STANDIN(kXStorageUploadFromMemory, online::XStorageUploadFromMemory)
REX_GUEST_STANDIN(kXStorageDownloadToMemory, online::XStorageDownloadToMemory)
