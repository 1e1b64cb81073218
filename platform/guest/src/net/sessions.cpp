// The platform's session service on host sockets (guest/sessions.h). Every console (network
// context) keeps its users' properties and contexts, the sessions it created, and a datagram
// endpoint on 127.0.0.1 where its service answers search queries. One service thread answers those
// queries, sends the searches' queries and completes every request made on a block: the results
// first, then the block's extended error, then its status with release ordering.
//
// Query (big-endian): magic, kind (1 search, 2 by id), three zero bytes, nonce; a search then
// carries its procedure (u32), property count (u8), context count (u8), properties (id u32, type
// u8, value u64) and contexts (id u32, value u32); a search by id its session id (u64).
#include "session_service_internal.h"

namespace guest::sessions {

uint32_t Fail(uint32_t error) {
  files::SetThreadLastError(error);
  return error;
}

std::array<uint8_t, 16> RandomBytes() {
  std::array<uint8_t, 16> b{};
  size_t got = 0;
  while (got < b.size()) {
    const ssize_t n = getrandom(b.data() + got, b.size() - got, 0);
    if (n <= 0) break;
    got += size_t(n);
  }
  return b;
}

std::vector<uint8_t> Query(uint8_t kind, uint32_t nonce) {
  std::vector<uint8_t> q;
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) q.push_back(uint8_t(v >> (24 - 8 * i)));
  };
  put32(kMagic);
  q.insert(q.end(), {kind, 0, 0, 0});
  put32(nonce);
  return q;
}

std::shared_ptr<SessionData> Lookup(uint32_t handle) {
  HandleRef<SessionObject> ref(handle);
  SessionObject* o = ref.get();
  return o ? o->data : nullptr;
}

bool BlockUsable(uint8_t* base, uint32_t block) {
  return block == 0 || (block % 4 == 0 && rex::GuestRangeWritablePointer(base, block, kBlockSize) != nullptr);
}

uint32_t Respond(uint8_t* base, uint32_t block, uint32_t status, std::function<void()> finish) {
  if (status != 0) return Fail(status);
  if (block == 0) {
    Service& s = TheService();
    std::lock_guard lock(s.mutex);
    if (finish) finish();
    return 0;
  }
  TheService().Complete(base, block, 0, std::move(finish));
  return kPending;
}


// (flags, user, public slots, private slots, nonce out, information out, block, handle out)
void Create(PPCContext& ctx, uint8_t* base) {
  const uint32_t flags = Arg(ctx, 0), user = Arg(ctx, 1), public_slots = Arg(ctx, 2), private_slots = Arg(ctx, 3),
                 nonce = Arg(ctx, 4), info = Arg(ctx, 5), block = Arg(ctx, 6), handle_out = Arg(ctx, 7);
  if (user >= kMaxUsers || public_slots + private_slots == 0 || public_slots > kMaxMembers ||
      private_slots > kMaxMembers || !BlockUsable(base, block) ||
      !rex::GuestRangeWritablePointer(base, handle_out, 4) || !rex::GuestRangeWritablePointer(base, nonce, 8) ||
      !rex::GuestRangeWritablePointer(base, info, kInfoSize)) {
    ctx.r3 = Fail(kErrorInvalidParameter);
    return;
  }
  auto data = std::make_shared<SessionData>();
  data->word = net::internal::SelectedWord();
  data->flags = flags;
  data->user = user;
  data->public_slots = public_slots;
  data->private_slots = private_slots;
  // A console that joins names the session it joins: a non-zero id hosted at another console's
  // address. Any other create (a host's, or one whose information is empty or this console's own,
  // as a stale one from an earlier session is) makes a session of this console's own.
  const auto address = net::internal::TitleAddressBlock();
  const bool host = (flags & kFlagHost) != 0 || rex::Load64(base, info) == 0 ||
                    std::memcmp(rex::HostPtr(base, info + 8), address.data(), address.size()) == 0;
  uint64_t session_nonce = 0;
  if (host) {
    const auto id = RandomBytes(), key = RandomBytes();
    std::memcpy(data->info, id.data(), 8);
    std::memcpy(data->info + 8, address.data(), address.size());
    std::memcpy(data->info + 44, key.data(), key.size());
    for (int i = 8; i < 16; ++i) session_nonce = session_nonce << 8 | id[i];
  } else {
    // The joined session's information is the host's; the local view of it is never listed.
    rex::CopyFromGuest(base, info, data->info, kInfoSize);
    data->listed = false;
  }
  for (int i = 0; i < 8; ++i) data->id = data->id << 8 | data->info[i];
  Service& s = TheService();
  {
    std::lock_guard lock(s.mutex);
    Console& c = s.Here();
    for (const auto& [pid, value] : c.properties[user])
      data->properties.push_back(Property{pid, uint8_t((pid >> 28) == 2 ? 2 : 1), value});
    for (const auto& [cid, value] : c.contexts[user]) data->contexts.push_back(ContextValue{cid, value});
    c.sessions[data->id] = data;
  }
  auto* object = new SessionObject(rex::system::kernel_state(), data);
  const uint32_t handle = CreateHandle(object);
  object->Release();
  rex::Store32(base, handle_out, handle);
  ctx.r3 = Respond(base, block, 0, [base, nonce, info, data, session_nonce, host] {
    if (!host) return;
    rex::CopyToGuest(base, info, data->info, kInfoSize);
    rex::Store64(base, nonce, session_nonce);
  });
}

bool CancelRequest(uint8_t* base, uint32_t block) { return TheService().Cancel(base, block); }

bool IsSession(uint32_t handle) { return Lookup(handle) != nullptr; }

}  // namespace guest::sessions

namespace guest::net::internal {
void ForgetConsole(uint32_t word) { sessions::TheService().Forget(word); }
}  // namespace guest::net::internal

namespace guest::sessions {

void SetAnswersSilent(bool silent) { answers_silent = silent; }

bool WaitForServiceIdle() { return TheService().WaitIdle(); }

}  // namespace guest::sessions
