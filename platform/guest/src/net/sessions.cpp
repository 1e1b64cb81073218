// The platform's session service on host sockets (guest/sessions.h). Every console (network
// context) keeps its users' properties and contexts, the sessions it created, and a datagram
// endpoint on 127.0.0.1 where its service answers search queries. One service thread answers those
// queries, sends the searches' queries and completes every request made on a block: the results
// first, then the block's extended error, then its status with release ordering.
//
// Query (big-endian): magic, kind (1 search, 2 by id), three zero bytes, nonce; a search then
// carries its procedure (u32), property count (u8), context count (u8), properties (id u32, type
// u8, value u64) and contexts (id u32, value u32); a search by id its session id (u64).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "files/files_internal.h"
#include "guest/imports.h"
#include "guest/kernel.h"
#include "guest/online.h"
#include "guest/sessions.h"
#include "net_internal.h"
#include "rex/atomic_word.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "rex/kernel.h"
#include "rex/logging.h"
#include "sessions_internal.h"

namespace guest::sessions {

namespace {

using net::Endpoint;

constexpr uint32_t kMagic = 0x4B565353u;  // "KVSS"
constexpr uint8_t kKindSearch = 1, kKindById = 2;
constexpr uint32_t kBlockStatus = 0, kBlockSize = 28, kBlockExtendedError = 24;
constexpr uint32_t kAborted = 995;
constexpr uint32_t kFlagHost = 1;  // create: this console hosts the session
constexpr uint32_t kMaxUsers = 4, kMaxMembers = 32;
constexpr uint32_t kRegisterBytes = 8 + 8 * kMaxMembers;  // count, then the registered players' ids
constexpr auto kSearchTimeout = std::chrono::milliseconds(500);
constexpr size_t kMaxDatagram = 65507;
std::atomic<bool> answers_silent{false};

uint32_t Arg(const PPCContext& ctx, int n) { return uint32_t(ctx.gpr(3 + unsigned(n))); }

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

struct Member {
  uint64_t id;
  bool private_slot;
};

struct SessionData {
  uint32_t word = 0;  // the console that created it
  uint64_t id = 0;
  uint32_t flags = 0, user = 0, public_slots = 0, private_slots = 0;
  uint8_t info[kInfoSize] = {};
  std::vector<Property> properties;
  std::vector<ContextValue> contexts;
  std::vector<Member> members;
  bool listed = true, started = false;
  uint32_t scores = 0;

  SessionSummary Summary() const {
    SessionSummary s;
    std::memcpy(s.info, info, kInfoSize);
    for (const Member& m : members) (m.private_slot ? s.filled_private : s.filled_public)++;
    s.filled_public += 1;  // the creating user holds a public slot
    s.open_public = public_slots > s.filled_public ? public_slots - s.filled_public : 0;
    s.open_private = private_slots > s.filled_private ? private_slots - s.filled_private : 0;
    s.properties = properties;
    s.contexts = contexts;
    return s;
  }
};

struct Console {
  int fd = -1;
  Endpoint endpoint;
  std::map<uint32_t, uint64_t> properties[kMaxUsers];  // id -> value (32-bit values)
  std::map<uint32_t, uint32_t> contexts[kMaxUsers];
  std::map<uint64_t, std::shared_ptr<SessionData>> sessions;
};

struct Search {
  uint8_t* base = nullptr;
  uint32_t block = 0, buffer = 0, size = 0, max_results = 0, nonce = 0;
  std::vector<uint8_t> query;
  std::vector<Endpoint> targets;
  std::vector<bool> answered;
  std::vector<SessionSummary> found;
  std::chrono::steady_clock::time_point deadline;
  bool sent = false;
};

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

class Service {
 public:
  ~Service() { Stop(); }

  std::mutex mutex;
  std::map<uint32_t, Console> consoles;  // by context word

  Console& Here() {
    Console& c = consoles[net::internal::SelectedWord()];
    OpenEndpoint(c);
    return c;
  }

  // A block's request: it completes on the service thread with `finish` (which writes the results)
  // and then the status.
  void Complete(uint8_t* base, uint32_t block, uint32_t status, std::function<void()> finish) {
    std::lock_guard lock(mutex);
    rex::Store32(base, block + kBlockExtendedError, 0);
    rex::AtomicWord32(base, block + kBlockStatus).Store(kPending, std::memory_order_release);
    jobs_.push_back(Job{base, block, status, std::move(finish)});
    StartLocked();
    wake_.notify_all();
  }

  void AddSearch(Search s) {
    std::lock_guard lock(mutex);
    rex::Store32(s.base, s.block + kBlockExtendedError, 0);
    rex::AtomicWord32(s.base, s.block + kBlockStatus).Store(kPending, std::memory_order_release);
    s.deadline = std::chrono::steady_clock::now() + kSearchTimeout;
    s.answered.assign(s.targets.size(), false);
    searches_.push_back(std::move(s));
    StartLocked();
    wake_.notify_all();
  }

  bool Owns(uint32_t block) {
    for (const Job& j : jobs_)
      if (j.block == block) return true;
    for (const Search& s : searches_)
      if (s.block == block) return true;
    return false;
  }

  bool Cancel(uint8_t* base, uint32_t block) {
    std::unique_lock lock(mutex);
    if (!Owns(block)) return false;
    cancelled_.push_back(block);
    wake_.notify_all();
    idle_.wait_for(lock, std::chrono::seconds(10), [&] { return !Owns(block); });
    (void)base;
    return true;
  }

  bool WaitIdle() {
    std::unique_lock lock(mutex);
    return idle_.wait_for(lock, std::chrono::seconds(10), [&] { return jobs_.empty() && searches_.empty(); });
  }

  uint32_t NextNonce() { return next_nonce_++; }

  void Forget(uint32_t word) {
    std::lock_guard lock(mutex);
    auto it = consoles.find(word);
    if (it == consoles.end()) return;
    if (it->second.fd >= 0) ::close(it->second.fd);
    consoles.erase(it);
  }

  void Stop() {
    std::thread t;
    {
      std::lock_guard lock(mutex);
      stop_ = true;
      t = std::move(thread_);
      wake_.notify_all();
    }
    if (t.joinable()) t.join();
    for (auto& [word, c] : consoles)
      if (c.fd >= 0) ::close(c.fd);
    if (prober_ >= 0) ::close(prober_);
  }

  // The endpoints of the consoles of the discovery list whose services listen.
  std::vector<Endpoint> Targets() {
    std::vector<Endpoint> out;
    for (uint32_t word : net::internal::DiscoveryWords()) {
      auto it = consoles.find(word);
      if (it != consoles.end() && it->second.fd >= 0) out.push_back(it->second.endpoint);
    }
    return out;
  }

 private:
  struct Job {
    uint8_t* base;
    uint32_t block, status;
    std::function<void()> finish;
  };

  void OpenEndpoint(Console& c) {
    if (c.fd >= 0) return;
    c.fd = net::internal::OpenLoopbackSocket(c.endpoint);
    if (c.fd < 0) rex::LogWarn("core", "sessions: the service endpoint did not open");
    StartLocked();
  }

  void StartLocked() {
    if (thread_.joinable() || stop_) return;
    if (prober_ < 0) prober_ = net::internal::OpenLoopbackSocket(prober_endpoint_);
    thread_ = std::thread([this] { Run(); });
  }

  static void SendTo(int fd, const Endpoint& to, const std::vector<uint8_t>& bytes) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(to.address);
    a.sin_port = htons(to.port);
    ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }

  static void Finish(uint8_t* base, uint32_t block, uint32_t status) {
    rex::Store32(base, block + kBlockExtendedError, status);
    rex::AtomicWord32(base, block + kBlockStatus).Store(status, std::memory_order_release);
  }

  void Run() {
    std::vector<uint8_t> buffer(kMaxDatagram);
    std::unique_lock lock(mutex);
    while (!stop_) {
      for (Job& j : jobs_) {
        const bool cancelled = std::find(cancelled_.begin(), cancelled_.end(), j.block) != cancelled_.end();
        if (!cancelled && j.finish) j.finish();
        Finish(j.base, j.block, cancelled ? kAborted : j.status);
      }
      jobs_.clear();
      AnswerQueries(buffer);
      StepSearches(buffer);
      cancelled_.clear();
      idle_.notify_all();
      if (searches_.empty() && jobs_.empty())
        wake_.wait_for(lock, std::chrono::milliseconds(2));  // answers come to the endpoints meanwhile
      else
        wake_.wait_for(lock, std::chrono::milliseconds(1));
    }
  }

  // Each console answers the queries that reached its endpoint (bounded per step).
  void AnswerQueries(std::vector<uint8_t>& buffer) {
    for (auto& [word, c] : consoles) {
      for (int k = 0; c.fd >= 0 && k < 64; ++k) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(c.fd, buffer.data(), buffer.size(), MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) break;
        if (size_t(n) > buffer.size()) continue;
        Answer a;
        if (answers_silent.load() || !ReadQuery(c, buffer.data(), size_t(n), a)) continue;
        SendTo(c.fd, Endpoint{ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)}, EncodeAnswer(a));
      }
    }
  }

  // A query is input too: bounded, and refused unless it reads whole.
  static bool ReadQuery(const Console& c, const uint8_t* b, size_t n, Answer& a) {
    auto u32 = [&](size_t at) {
      return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
    };
    if (n < 12 || u32(0) != kMagic || b[5] || b[6] || b[7]) return false;
    a.nonce = u32(8);
    if (b[4] == kKindById) {
      if (n != 20) return false;
      const uint64_t id = uint64_t(u32(12)) << 32 | u32(16);
      auto it = c.sessions.find(id);
      if (it != c.sessions.end() && it->second->listed) a.sessions.push_back(it->second->Summary());
      return true;
    }
    if (b[4] != kKindSearch || n < 18) return false;
    const uint32_t procedure = u32(12), np = b[16], nc = b[17];
    if (np > kMaxProperties || nc > kMaxContexts || n != 18 + 13 * size_t(np) + 8 * size_t(nc)) return false;
    std::vector<Property> props;
    std::vector<ContextValue> ctxs;
    size_t at = 18;
    for (uint32_t k = 0; k < np; ++k, at += 13)
      props.push_back(Property{u32(at), b[at + 4], uint64_t(u32(at + 5)) << 32 | u32(at + 9)});
    for (uint32_t k = 0; k < nc; ++k, at += 8) ctxs.push_back(ContextValue{u32(at), u32(at + 4)});
    if (procedure != 0) return true;  // the only procedure this service knows
    for (const auto& [id, s] : c.sessions) {
      if (!s->listed || a.sessions.size() >= kMaxResults) continue;
      SessionSummary summary = s->Summary();
      if (summary.open_public + summary.open_private == 0) continue;
      if (Matches(summary, props, ctxs)) a.sessions.push_back(std::move(summary));
    }
    return true;
  }

  void StepSearches(std::vector<uint8_t>& buffer) {
    for (Search& s : searches_) {
      if (!s.sent) {
        s.sent = true;
        for (const Endpoint& t : s.targets) SendTo(prober_, t, s.query);
      }
    }
    for (int k = 0; prober_ >= 0 && k < 256; ++k) {
      sockaddr_in from{};
      socklen_t len = sizeof from;
      const ssize_t n = ::recvfrom(prober_, buffer.data(), buffer.size(), MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &len);
      if (n < 0) break;
      if (size_t(n) > buffer.size()) continue;
      auto answer = ParseAnswer(buffer.data(), size_t(n));
      if (!answer) {
        rex::LogWarn("core", "sessions: a malformed answer from a console was dropped");
        continue;
      }
      const Endpoint e{ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)};
      for (Search& s : searches_) {
        if (s.nonce != answer->nonce) continue;
        for (size_t t = 0; t < s.targets.size(); ++t) {
          if (s.targets[t] != e || s.answered[t]) continue;
          s.answered[t] = true;
          for (SessionSummary& x : answer->sessions)
            if (s.found.size() < s.max_results) s.found.push_back(std::move(x));
        }
      }
    }
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(searches_, [&](Search& s) {
      const bool cancelled = std::find(cancelled_.begin(), cancelled_.end(), s.block) != cancelled_.end();
      const bool all = std::all_of(s.answered.begin(), s.answered.end(), [](bool b) { return b; });
      if (!cancelled && !all && now < s.deadline) return false;
      if (cancelled) {
        Finish(s.base, s.block, kAborted);
      } else {
        Lay(s.base, s.buffer, s.size, s.found);
        Finish(s.base, s.block, 0);
      }
      return true;
    });
  }

 public:
  // Lays as many of the sessions as the buffer holds: header, records, then their arrays.
  static void Lay(uint8_t* base, uint32_t buffer, uint32_t size, const std::vector<SessionSummary>& found) {
    std::vector<SessionSummary> fit;
    for (const SessionSummary& s : found) {
      fit.push_back(s);
      if (ResultBytes(fit) > size) {
        fit.pop_back();
        break;
      }
    }
    const uint32_t n = uint32_t(fit.size());
    const uint32_t records = buffer + kHeaderSize;
    uint32_t cursor = records + kResultRecordSize * n;
    for (uint32_t i = 0; i < n; ++i) {
      const SessionSummary& s = fit[i];
      const uint32_t r = records + kResultRecordSize * i;
      rex::CopyToGuest(base, r, s.info, kInfoSize);
      rex::Store32(base, r + 60, s.open_public);
      rex::Store32(base, r + 64, s.open_private);
      rex::Store32(base, r + 68, s.filled_public);
      rex::Store32(base, r + 72, s.filled_private);
      rex::Store32(base, r + 76, uint32_t(s.properties.size()));
      rex::Store32(base, r + 80, uint32_t(s.contexts.size()));
      rex::Store32(base, r + 84, s.properties.empty() ? 0 : cursor);
      for (const Property& p : s.properties) {
        rex::FillGuest(base, cursor, 0, kPropertySize);
        rex::Store32(base, cursor, p.id);
        rex::Store8(base, cursor + 8, p.type);
        if (p.type == 2)
          rex::Store64(base, cursor + 16, p.value);
        else
          rex::Store32(base, cursor + 16, uint32_t(p.value));
        cursor += kPropertySize;
      }
      rex::Store32(base, r + 88, s.contexts.empty() ? 0 : cursor);
      for (const ContextValue& c : s.contexts) {
        rex::Store32(base, cursor, c.id);
        rex::Store32(base, cursor + 4, c.value);
        cursor += kContextSize;
      }
    }
    rex::Store32(base, buffer + 4, n ? records : 0);
    rex::Store32(base, buffer, n);
  }

 private:
  std::thread thread_;
  bool stop_ = false;
  std::condition_variable wake_, idle_;
  std::vector<Job> jobs_;
  std::vector<Search> searches_;
  std::vector<uint32_t> cancelled_;
  int prober_ = -1;
  Endpoint prober_endpoint_;
  uint32_t next_nonce_ = 1;
};

Service& TheService() {
  static Service* service = new Service;  // lives to the process's end: its thread may still answer
  return *service;
}

// The guest's session handle.
class SessionObject : public rex::system::XObject {
 public:
  SessionObject(rex::system::KernelState* kernel, std::shared_ptr<SessionData> data)
      : XObject(kernel), data(std::move(data)) {}
  ~SessionObject() override {
    Service& s = TheService();
    std::lock_guard lock(s.mutex);
    auto it = s.consoles.find(data->word);
    if (it != s.consoles.end()) it->second.sessions.erase(data->id);
  }
  const std::shared_ptr<SessionData> data;

 protected:
  bool IsSignalledLocked() const override { return false; }
};

std::shared_ptr<SessionData> Lookup(uint32_t handle) {
  HandleRef<SessionObject> ref(handle);
  SessionObject* o = ref.get();
  return o ? o->data : nullptr;
}

bool BlockUsable(uint8_t* base, uint32_t block) {
  return block == 0 || (block % 4 == 0 && rex::GuestRangeWritablePointer(base, block, kBlockSize) != nullptr);
}

// A request's answer: without a block the status (a failure also the thread's last error); with
// one 997, and the block completes on the service thread after `finish`.
uint32_t Respond(uint8_t* base, uint32_t block, uint32_t status, std::function<void()> finish = {}) {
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

// ---- the requests ----

// (user, property id, value size, value) -> 0
void UserPropertySet(PPCContext& ctx, uint8_t* base) {
  const uint32_t user = Arg(ctx, 0), id = Arg(ctx, 1), size = Arg(ctx, 2), value = Arg(ctx, 3);
  if (user >= kMaxUsers || (size != 4 && size != 8) || !rex::GuestRangePointer(base, value, size)) {
    ctx.r3 = Fail(kErrorInvalidParameter);
    return;
  }
  Service& s = TheService();
  std::lock_guard lock(s.mutex);
  s.Here().properties[user][id] = size == 4 ? rex::Load32(base, value) : rex::Load64(base, value);
  ctx.r3 = 0;
}

// (user, context id, value) -> 0
void UserContextSet(PPCContext& ctx, uint8_t*) {
  const uint32_t user = Arg(ctx, 0);
  if (user >= kMaxUsers) {
    ctx.r3 = Fail(kErrorInvalidParameter);
    return;
  }
  Service& s = TheService();
  std::lock_guard lock(s.mutex);
  s.Here().contexts[user][Arg(ctx, 1)] = Arg(ctx, 2);
  ctx.r3 = 0;
}

// (handle, block or 0)
void SessionRequestDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t block = Arg(ctx, 1);
  auto data = Lookup(Arg(ctx, 0));
  if (!data || !BlockUsable(base, block)) {
    ctx.r3 = Fail(data ? kErrorInvalidParameter : kErrorInvalidHandle);
    return;
  }
  ctx.r3 = Respond(base, block, 0, [data] { data->listed = false; });
}

// Add: (handle, count, ids, private flags, block); remove: (handle, count, ids, block). Local users
// come as user indexes and stand in the session under an id of their console's and index.
void Members(PPCContext& ctx, uint8_t* base, bool add, bool local = false) {
  const uint32_t count = Arg(ctx, 1), ids = Arg(ctx, 2), flags = add ? Arg(ctx, 3) : 0, block = Arg(ctx, add ? 4 : 3);
  auto data = Lookup(Arg(ctx, 0));
  if (!data) {
    ctx.r3 = Fail(kErrorInvalidHandle);
    return;
  }
  const uint32_t id_size = local ? 4 : 8;
  if (count == 0 || count > kMaxMembers || !BlockUsable(base, block) || !rex::GuestRangePointer(base, ids, id_size * count) ||
      (add && !rex::GuestRangePointer(base, flags, 4 * count))) {
    ctx.r3 = Fail(kErrorInvalidParameter);
    return;
  }
  std::vector<Member> members;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t id = local ? (0xFFFF000000000000ull | uint64_t(data->word) << 8 | (rex::Load32(base, ids + 4 * i) & 0xFF))
                              : rex::Load64(base, ids + 8 * i);
    members.push_back(Member{id, add && rex::Load32(base, flags + 4 * i) != 0});
  }
  Service& s = TheService();
  {
    std::lock_guard lock(s.mutex);
    if (add && data->members.size() + count > kMaxMembers) {
      ctx.r3 = Fail(kErrorInvalidParameter);  // past the session's member limit
      return;
    }
  }
  ctx.r3 = Respond(base, block, 0, [data, members, add] {
    for (const Member& m : members) {
      auto& list = data->members;
      std::erase_if(list, [&](const Member& x) { return x.id == m.id; });
      if (add) list.push_back(m);
    }
  });
}

void SessionRequestAddRemote(PPCContext& ctx, uint8_t* base) { Members(ctx, base, true); }
void SessionRequestRemoveRemote(PPCContext& ctx, uint8_t* base) { Members(ctx, base, false); }
void SessionRequestAddLocal(PPCContext& ctx, uint8_t* base) { Members(ctx, base, true, true); }
void SessionRequestRemoveLocal(PPCContext& ctx, uint8_t* base) { Members(ctx, base, false, true); }

// (handle, flags, block) / (handle, block)
void Round(PPCContext& ctx, uint8_t* base, bool begin) {
  const uint32_t block = Arg(ctx, begin ? 2 : 1);
  auto data = Lookup(Arg(ctx, 0));
  if (!data || !BlockUsable(base, block)) {
    ctx.r3 = Fail(data ? kErrorInvalidParameter : kErrorInvalidHandle);
    return;
  }
  ctx.r3 = Respond(base, block, 0, [data, begin] { data->started = begin; });
}
void SessionRequestBegin(PPCContext& ctx, uint8_t* base) { Round(ctx, base, true); }
void SessionRequestFinish(PPCContext& ctx, uint8_t* base) { Round(ctx, base, false); }

// (handle, flags, nonce, size in/out, buffer, block): the buffer gets the registered players.
void SessionRequestRegister(PPCContext& ctx, uint8_t* base) {
  const uint32_t size_word = Arg(ctx, 3), buffer = Arg(ctx, 4), block = Arg(ctx, 5);
  auto data = Lookup(Arg(ctx, 0));
  if (!data) {
    ctx.r3 = Fail(kErrorInvalidHandle);
    return;
  }
  if (!rex::GuestRangeWritablePointer(base, size_word, 4) || !BlockUsable(base, block)) {
    ctx.r3 = Fail(kErrorInvalidParameter);
    return;
  }
  if (buffer == 0 || rex::Load32(base, size_word) < kRegisterBytes) {
    rex::Store32(base, size_word, kRegisterBytes);
    ctx.r3 = Fail(kErrorInsufficientBuffer);
    return;
  }
  if (!rex::GuestRangeWritablePointer(base, buffer, kRegisterBytes)) {
    ctx.r3 = Fail(kErrorInvalidParameter);
    return;
  }
  ctx.r3 = Respond(base, block, 0, [base, buffer, data] {
    rex::FillGuest(base, buffer, 0, kRegisterBytes);
    const uint32_t n = uint32_t(std::min<size_t>(data->members.size(), kMaxMembers));
    for (uint32_t i = 0; i < n; ++i) rex::Store64(base, buffer + 8 + 8 * i, data->members[i].id);
    rex::Store32(base, buffer, n);
  });
}

// (handle, player id, view count, views, block)
void SessionRequestWriteScore(PPCContext& ctx, uint8_t* base) {
  const uint32_t views = Arg(ctx, 2), records = Arg(ctx, 3), block = Arg(ctx, 4);
  auto data = Lookup(Arg(ctx, 0));
  if (!data) {
    ctx.r3 = Fail(kErrorInvalidHandle);
    return;
  }
  if (views > 16 || (views && !rex::GuestRangePointer(base, records, 12 * views)) || !BlockUsable(base, block)) {
    ctx.r3 = Fail(kErrorInvalidParameter);
    return;
  }
  ctx.r3 = Respond(base, block, 0, [data] { ++data->scores; });
}

// The size a search of `max_results` may need; 122 and that size unless the buffer holds it. A search
// that may start gets its query's nonce.
bool SizeChecked(uint8_t* base, uint32_t size_word, uint32_t buffer, uint32_t max_results, uint32_t& status,
                 uint32_t& nonce) {
  const uint32_t needed =
      kHeaderSize + max_results * (kResultRecordSize + kMaxProperties * kPropertySize + kMaxContexts * kContextSize);
  if (!rex::GuestRangeWritablePointer(base, size_word, 4)) {
    status = kErrorInvalidParameter;
    return false;
  }
  const uint32_t given = rex::Load32(base, size_word);
  if (buffer == 0 || given < needed) {
    rex::Store32(base, size_word, needed);
    status = kErrorInsufficientBuffer;
    return false;
  }
  if (!rex::GuestRangeWritablePointer(base, buffer, given)) {
    status = kErrorInvalidParameter;
    return false;
  }
  Service& service = TheService();
  std::lock_guard lock(service.mutex);
  nonce = service.NextNonce();
  return true;
}

void StartSearch(PPCContext& ctx, uint8_t* base, std::vector<uint8_t> query, uint32_t nonce, uint32_t max_results,
                 uint32_t size_word, uint32_t buffer, uint32_t block) {
  if (block == 0 || !BlockUsable(base, block)) {
    ctx.r3 = Fail(kErrorInvalidParameter);  // a search always runs on a block
    return;
  }
  Search s;
  s.base = base;
  s.block = block;
  s.buffer = buffer;
  s.size = rex::Load32(base, size_word);
  s.max_results = max_results;
  s.nonce = nonce;
  s.query = std::move(query);
  Service& service = TheService();
  {
    std::lock_guard lock(service.mutex);
    service.Here();
    s.targets = service.Targets();
  }
  rex::Store32(base, buffer, 0);
  rex::Store32(base, buffer + 4, 0);
  service.AddSearch(std::move(s));
  ctx.r3 = kPending;
}

// (id, user, size in/out, buffer, block)
void SessionRequestSearchById(PPCContext& ctx, uint8_t* base) {
  const uint64_t id = ctx.r3;
  const uint32_t user = Arg(ctx, 1), size_word = Arg(ctx, 2), buffer = Arg(ctx, 3), block = Arg(ctx, 4);
  uint32_t status = 0;
  if (user >= kMaxUsers) {
    ctx.r3 = Fail(kErrorInvalidParameter);
    return;
  }
  uint32_t nonce = 0;
  if (!SizeChecked(base, size_word, buffer, 1, status, nonce)) {
    ctx.r3 = Fail(status);
    return;
  }
  std::vector<uint8_t> q = Query(kKindById, nonce);
  for (int i = 0; i < 8; ++i) q.push_back(uint8_t(id >> (56 - 8 * i)));
  StartSearch(ctx, base, std::move(q), nonce, 1, size_word, buffer, block);
}

// (procedure, user, max results, user count, property count, context count, properties, contexts,
//  [stack] size in/out, buffer, block)
void SessionRequestSearch(PPCContext& ctx, uint8_t* base) {
  const uint32_t procedure = Arg(ctx, 0), user = Arg(ctx, 1), max_results = Arg(ctx, 2), np = Arg(ctx, 4),
                 nc = Arg(ctx, 5), props = Arg(ctx, 6), ctxs = Arg(ctx, 7);
  const uint32_t size_word = rex::GuestArgument(ctx, base, 8), buffer = rex::GuestArgument(ctx, base, 9),
                 block = rex::GuestArgument(ctx, base, 10);
  uint32_t status = 0;
  if (user >= kMaxUsers || max_results == 0 || max_results > kMaxResults || np > kMaxProperties || nc > kMaxContexts ||
      (np && !rex::GuestRangePointer(base, props, kPropertySize * np)) ||
      (nc && !rex::GuestRangePointer(base, ctxs, kContextSize * nc))) {
    ctx.r3 = Fail(kErrorInvalidParameter);
    return;
  }
  uint32_t nonce = 0;
  if (!SizeChecked(base, size_word, buffer, max_results, status, nonce)) {
    ctx.r3 = Fail(status);
    return;
  }
  std::vector<uint8_t> q = Query(kKindSearch, nonce);
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) q.push_back(uint8_t(v >> (24 - 8 * i)));
  };
  put32(procedure);
  q.push_back(uint8_t(np));
  q.push_back(uint8_t(nc));
  for (uint32_t k = 0; k < np; ++k) {
    const uint32_t p = props + kPropertySize * k;
    const uint8_t type = rex::Load8(base, p + 8);
    const uint64_t value = type == 2 ? rex::Load64(base, p + 16) : rex::Load32(base, p + 16);
    put32(rex::Load32(base, p));
    q.push_back(type);
    put32(uint32_t(value >> 32));
    put32(uint32_t(value));
  }
  for (uint32_t k = 0; k < nc; ++k) {
    put32(rex::Load32(base, ctxs + kContextSize * k));
    put32(rex::Load32(base, ctxs + kContextSize * k + 4));
  }
  StartSearch(ctx, base, std::move(q), nonce, max_results, size_word, buffer, block);
}

}  // namespace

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

uint32_t SessionMessage(PPCContext& ctx, uint8_t* base, uint32_t message, uint32_t args, uint32_t block) {
  namespace su = online::session_users_args;
  // The message's parameters become the matching request's arguments.
  PPCContext c = ctx;
  c.r3 = rex::Load32(base, args);
  switch (message) {
    case online::kMessageSessionJoin:
      c.r4 = rex::Load32(base, args + su::kCount);
      c.r5 = rex::Load32(base, args + su::kUsers);
      c.r6 = rex::Load32(base, args + su::kPrivateSlots);
      c.r7 = block;
      Members(c, base, true);
      break;
    case online::kMessageSessionLeave:
      c.r4 = rex::Load32(base, args + su::kCount);
      c.r5 = rex::Load32(base, args + su::kUsers);
      c.r6 = block;
      Members(c, base, false);
      break;
    case online::kMessageSessionStart:
      c.r4 = 0;
      c.r5 = block;
      Round(c, base, true);
      break;
    case online::kMessageSessionEnd:
      c.r4 = block;
      Round(c, base, false);
      break;
    case online::kMessageSessionDelete:
      c.r4 = block;
      SessionRequestDelete(c, base);
      break;
    default: return Fail(kErrorInvalidParameter);
  }
  return uint32_t(c.r3);
}

}  // namespace guest::sessions

namespace guest::net::internal {
void ForgetConsole(uint32_t word) { sessions::TheService().Forget(word); }
}  // namespace guest::net::internal

namespace guest::sessions {

void SetAnswersSilent(bool silent) { answers_silent = silent; }

bool WaitForServiceIdle() { return TheService().WaitIdle(); }

REX_GUEST_STANDIN(kUserPropertySet, UserPropertySet)
REX_GUEST_STANDIN(kUserContextSet, UserContextSet)
REX_GUEST_STANDIN(kSessionRequestDelete, SessionRequestDelete)
REX_GUEST_STANDIN(kSessionRequestAddRemote, SessionRequestAddRemote)
REX_GUEST_STANDIN(kSessionRequestRemoveRemote, SessionRequestRemoveRemote)
REX_GUEST_STANDIN(kSessionRequestAddLocal, SessionRequestAddLocal)
REX_GUEST_STANDIN(kSessionRequestRemoveLocal, SessionRequestRemoveLocal)
REX_GUEST_STANDIN(kSessionRequestBegin, SessionRequestBegin)
REX_GUEST_STANDIN(kSessionRequestFinish, SessionRequestFinish)
REX_GUEST_STANDIN(kSessionRequestRegister, SessionRequestRegister)
REX_GUEST_STANDIN(kSessionRequestSearchById, SessionRequestSearchById)
REX_GUEST_STANDIN(kSessionRequestSearch, SessionRequestSearch)
REX_GUEST_STANDIN(kSessionRequestWriteScore, SessionRequestWriteScore)

}  // namespace guest::sessions
