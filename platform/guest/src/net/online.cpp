// The platform's online statistics service (see guest/online.h): the guest entry points read their
// arguments from guest memory, ask the installed service and lay its answers into the caller's
// buffers, never past the sizes the caller gave. Without a service every call logs one line and
// fails with kErrorNoService, except the session calls on sessions of the platform's own session
// service (guest/sessions.h), which that service answers.

#include "online_state_internal.h"
#include "rex/function_table.h"

namespace guest::online {
namespace {

// ---- the calls ----

// (flags, user, public slots, private slots, nonce out, session information out, block, handle out)
void SessionCreate(PPCContext& ctx, uint8_t* base) {
  // The first four arguments go to the service as they are; these are the guest addresses of the
  // outputs, of which nonce and info may be 0.
  const uint32_t nonce = Arg(ctx, 4), info = Arg(ctx, 5), block = Arg(ctx, 6), handle_out = Arg(ctx, 7);
  Service* service = Installed();
  // The registers are still untouched here, so the session service reads the same arguments
  // itself.
  if (!service) {  // the platform's own session service
    sessions::Create(ctx, base);
    return;
  }
  // Every output is checked before the service is asked; otherwise a bad pointer would leave a
  // session in the service that the guest has no handle for.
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
    // Drops the creator's reference once the handle exists. The order matters, since releasing
    // first could destroy the object before the handle refers to it, and session must not be used
    // after this.
    session->Release();
    // A fixed upper part with the session id or'ed in: id 5 gives 0x4E4F4E4345000005.
    if (nonce) rex::Store64(base, nonce, 0x4E4F4E4345000000ull | id);
    if (info) {
      rex::FillGuest(base, info, 0, kSessionInfoSize);
      rex::Store32(base, info, id);
    }
  }
  // Reached on failure too, so the request's block gets the service's status either way. The
  // handle, nonce and information are written on success only.
  ctx.r3 = Answer(base, *service, block, status);
}

// (session handle, object out) -> status: the object is the handle itself.
void XamSessionRefObjByHandle(PPCContext& ctx, uint8_t* base) {
  const uint32_t handle = Arg(ctx, 0), out = Arg(ctx, 1);
  // With a service installed the handle is judged further down by SessionId; without one it has to
  // be a session of the platform's own session service.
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
  // Handing back the handle works because the session messages read the first word of their
  // parameters as a session handle.
  rex::Store32(base, out, handle);
  ctx.r3 = kSuccess;
}

// Runs after XMsgStartIORequest has checked the block and the parameter range. Errors found here
// are returned directly and leave the block alone; only an answer from the service goes through
// Answer.
uint32_t StatsRead(uint8_t* base, Service& service, uint32_t args, uint32_t block) {
  namespace a = stats_read_args;
  const std::optional<std::vector<uint64_t>> users =
      ReadUsers(base, rex::Load32(base, args + a::kUsers), rex::Load32(base, args + a::kUserCount));
  const std::optional<std::vector<Spec>> specs =
      ReadSpecs(base, rex::Load32(base, args + a::kSpecs), rex::Load32(base, args + a::kSpecCount));
  const uint32_t size_word = rex::Load32(base, args + a::kSizeWord), results = rex::Load32(base, args + a::kResults);
  // An empty user list is refused, and the size word must be writable because the next step may
  // store the needed size there.
  if (!users || users->empty() || !specs || !rex::GuestRangeWritablePointer(base, size_word, 4)) {
    return kErrorInvalidParameter;
  }
  // Kept in 64 bits, so a size beyond 4 GB compares as too large for the guest's 32-bit word
  // instead of wrapping to a small number that seems to fit.
  const uint64_t needed = ResultsSize(*specs, uint32_t(users->size()));
  // The guest can call with results 0 to learn the size, then again with a buffer. The service
  // isn't asked on the first call.
  if (results == 0 || rex::Load32(base, size_word) < needed) {
    rex::Store32(base, size_word, uint32_t(needed));
    return kErrorInsufficientBuffer;
  }
  // The whole needed size is checked once here, before the service is asked and LayResults writes.
  if (!rex::GuestRangeWritablePointer(base, results, uint32_t(needed))) return kErrorInvalidParameter;
  std::vector<ViewRows> views;
  const uint32_t status = service.ReadStats(*users, *specs, &views);
  if (status == kSuccess) LayResults(base, results, *specs, std::move(views), uint32_t(users->size()));
  return Answer(base, service, block, status);
}

// Copies all views and properties out of guest memory and checks them before the service is
// called, so a bad pointer in the last view doesn't leave the earlier ones written.
uint32_t StatsWrite(uint8_t* base, Service& service, uint32_t args, uint32_t block) {
  namespace a = stats_write_args;
  const uint32_t count = rex::Load32(base, args + a::kViewCount), table = rex::Load32(base, args + a::kViews);
  // The count is bounded before it is multiplied into a range size.
  if (count == 0 || count > kMaxViews || !rex::GuestRangePointer(base, table, write_view::kSize * count)) {
    return kErrorInvalidParameter;
  }
  std::vector<WriteView> views(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t view = table + write_view::kSize * i;
    const uint32_t properties = rex::Load32(base, view + write_view::kProperties);
    const uint32_t n = rex::Load32(base, view + write_view::kPropertyCount);
    // A view without properties is accepted whatever its pointer holds; the pointer matters only
    // when n is above 0.
    if (n > kMaxViews || (n && !rex::GuestRangePointer(base, properties, property::kSize * n))) {
      return kErrorInvalidParameter;
    }
    views[i].view = rex::Load32(base, view + write_view::kViewId);
    for (uint32_t p = 0; p < n; ++p) {
      const uint32_t at = properties + property::kSize * p;
      Property prop{rex::Load32(base, at + property::kId), rex::Load8(base, at + property::kType), 0};
      // A 64-bit property takes all 8 bytes. Other types take the 4-byte word with its sign:
      // 0xFFFFFFFF becomes -1, not 4294967295.
      prop.value = prop.type == kTypeInt64 ? int64_t(rex::Load64(base, at + property::kValue))
                                           : int64_t(int32_t(rex::Load32(base, at + property::kValue)));
      views[i].properties.push_back(prop);
    }
  }
  const uint32_t session = SessionId(rex::Load32(base, args + a::kSession));
  if (session == 0) return kErrorInvalidHandle;
  return Answer(base, service, block, service.WriteStats(session, rex::Load64(base, args + a::kUser), views));
}

// All five session messages begin with the session handle. Only join and leave carry a user list;
// start, end and delete pass the service an empty one. Unlike StatsRead, an empty list is accepted
// for join and leave too.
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
  // Stays 0 for a message not in the table, which the check below turns into an invalid parameter.
  uint32_t needed = 0;
  switch (message) {
    case kMessageSetContext: needed = set_context_args::kSize; break;
    case kMessageSessionJoin:
    // The offset of the private slots serves as the size, so join and leave need only the fields
    // in front of it.
    case kMessageSessionLeave: needed = session_users_args::kPrivateSlots; break;
    case kMessageSessionStart:
    case kMessageSessionEnd:
    case kMessageSessionDelete: needed = 4; break;
    case kMessageStatsRead: needed = stats_read_args::kSize; break;
    case kMessageStatsWrite: needed = stats_write_args::kSize; break;
    default: break;
  }
  // size is what the caller claims and the range check is what guest memory really holds; both
  // must cover the message's fields. A larger size is fine.
  if (needed == 0 || size < needed || !BlockUsable(base, block) || !rex::GuestRangePointer(base, args, needed)) {
    ctx.r3 = kErrorInvalidParameter;
    return;
  }
  // Only a session message for one of the platform's own sessions can get here without a service;
  // everything else was turned away above.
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
    // Just the five session messages are left, because unknown ones were refused when needed
    // stayed 0.
    default: ctx.r3 = SessionMessage(base, *service, message, args, block); return;
  }
}

// (block, wait) -> 0 when the block was pending: it completes at once as cancelled.
void XMsgCancelIORequest(PPCContext& ctx, uint8_t* base) {
  constexpr uint32_t kOperationAborted = 995, kNotFound = 1168;
  // Works out to 0x800703E3: the failure bit, 7 in the upper half and 995 (0x3E3) in the lower.
  constexpr uint32_t kCancelled = 1u << 31 | 7u << 16 | kOperationAborted;  // as a failed request's error
  const uint32_t block = Arg(ctx, 0);
  if (!Installed()) {
    ctx.r3 = NoService("XMsgCancelIORequest");
    return;
  }
  // Other calls take block 0 as no block, so it needs its own test here, where there must be
  // something to cancel.
  if (block == 0 || !BlockUsable(base, block)) {
    ctx.r3 = kErrorInvalidParameter;
    return;
  }
  {
    OnlineState& s = State();
    std::lock_guard lock(s.mutex);
    // The queued answer is removed before the block is completed, so a later FinishPendingRequests
    // has no entry left for it.
    std::erase_if(s.pending, [&](const Pending& p) { return p.block == block; });
  }
  // The status word in the block decides. A block that already finished keeps its result, and the
  // caller gets 1168.
  const bool pending = rex::Load32(base, block + kBlockStatus) == kPending;
  if (pending) Finish(base, block, kCancelled, 0);
  ctx.r3 = pending ? kSuccess : kNotFound;
}

}  // namespace

// The pointer is stored without taking ownership, so the service must outlive its installation.
// Answers still queued came from the previous service and are dropped with it.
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
    // The queue is taken out under the lock and worked off without it, so requests queued
    // meanwhile wait for the next call, and Finish doesn't run with the mutex held.
    pending.swap(s.pending);
  }
  uint8_t* base = rex::system::kernel_state()->memory()->virtual_membase();
  size_t finished = 0;
  for (const Pending& p : pending) {
    // Skips a block whose status is no longer pending, for instance one cancelled after the swap;
    // it isn't counted in the result either.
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
