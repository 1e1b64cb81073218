/*
 * Keeps each console's sessions and lets consoles find one another's by datagrams, with one
 * background thread that answers queries and completes guest blocks. Work enters through Complete
 * as a job or through AddSearch as a search; both mark the block pending, queue under the mutex
 * and wake the thread. Run then finishes the jobs, answers the queries waiting at the consoles'
 * endpoints, and sends and gathers the searches, writing a block's status last. The thread holds
 * the mutex except while it waits, so a job's `finish` must not take it again.
 */
#pragma once
// The session service's records shared by its requests: the consoles, their sessions and searches,
// the service thread that answers queries and completes blocks, and the guest's session handle.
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

using net::Endpoint;

constexpr uint32_t kMagic = 0x4B565353u;  // "KVSS"
constexpr uint8_t kKindSearch = 1, kKindById = 2;
constexpr uint32_t kBlockStatus = 0, kBlockSize = 28, kBlockExtendedError = 24;
constexpr uint32_t kAborted = 995;
constexpr uint32_t kFlagHost = 1;  // create: this console hosts the session
constexpr uint32_t kMaxUsers = 4, kMaxMembers = 32;
constexpr uint32_t kRegisterBytes = 8 + 8 * kMaxMembers;  // count, then the registered players' ids
// How long a search waits for targets that stay silent; it ends sooner once they have all
// answered.
constexpr auto kSearchTimeout = std::chrono::milliseconds(500);
// The largest UDP payload over IPv4: 65535 less 20 bytes of IP header and 8 of UDP header.
constexpr size_t kMaxDatagram = 65507;
// While set, consoles take in their queries but send nothing back, so a search that has targets
// runs to its deadline.
inline std::atomic<bool> answers_silent{false};

inline uint32_t Arg(const PPCContext& ctx, int n) { return uint32_t(ctx.gpr(3 + unsigned(n))); }

// Sets the thread's last error; the result is the error.
uint32_t Fail(uint32_t error);
std::array<uint8_t, 16> RandomBytes();

struct Member {
  uint64_t id;
  bool private_slot;
};

// Shared by the guest's handle, the console's map and queued requests; the record lives until the
// last of them lets go.
struct SessionData {
  uint32_t word = 0;  // the console that created it
  uint64_t id = 0;
  uint32_t flags = 0, user = 0, public_slots = 0, private_slots = 0;
  uint8_t info[kInfoSize] = {};
  std::vector<Property> properties;
  std::vector<ContextValue> contexts;
  std::vector<Member> members;
  // A delete request clears `listed`, which hides the session from queries while its handle lives
  // on. `started` follows begin and finish and has no part in how queries are answered.
  bool listed = true, started = false;
  uint32_t scores = 0;

  SessionSummary Summary() const {
    SessionSummary s;
    std::memcpy(s.info, info, kInfoSize);
    for (const Member& m : members) (m.private_slot ? s.filled_private : s.filled_public)++;
    s.filled_public += 1;  // the creating user holds a public slot
    // The test keeps the unsigned subtraction from wrapping: with 4 public slots and 4 public
    // members, 5 count as filled, and the open slots are 0 rather than 4294967295.
    s.open_public = public_slots > s.filled_public ? public_slots - s.filled_public : 0;
    s.open_private = private_slots > s.filled_private ? private_slots - s.filled_private : 0;
    s.properties = properties;
    s.contexts = contexts;
    return s;
  }
};

struct Console {
  // Negative until the endpoint opens; receiving, closing and Targets() all skip such a console.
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
  // Runs parallel to `targets`: answered[t] tells whether targets[t] has replied.
  std::vector<bool> answered;
  std::vector<SessionSummary> found;
  std::chrono::steady_clock::time_point deadline;
  bool sent = false;
};

std::vector<uint8_t> Query(uint8_t kind, uint32_t nonce);

class Service {
 public:
  ~Service() { Stop(); }

  std::mutex mutex;
  std::map<uint32_t, Console> consoles;  // by context word

  // Gives the selected console, created on first use, and tries its endpoint again if an earlier
  // open failed. The caller holds the mutex. The reference stays valid as other consoles come and
  // go, until Forget erases this one.
  Console& Here() {
    Console& c = consoles[net::internal::SelectedWord()];
    OpenEndpoint(c);
    return c;
  }

  // A block's request: it completes on the service thread with `finish` (which writes the results)
  // and then the status.
  void Complete(uint8_t* base, uint32_t block, uint32_t status, std::function<void()> finish) {
    std::lock_guard lock(mutex);
    // Marked pending under the lock that queues the job; otherwise the thread could complete the
    // block first and have its status overwritten.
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
    // Without targets this is empty, counts as all answered, and the search ends with no results
    // on the thread's next step.
    s.answered.assign(s.targets.size(), false);
    searches_.push_back(std::move(s));
    StartLocked();
    wake_.notify_all();
  }

  // The caller holds the mutex. Finished work leaves both lists, so true means the block is still
  // to be completed.
  bool Owns(uint32_t block) {
    for (const Job& j : jobs_)
      if (j.block == block) return true;
    for (const Search& s : searches_)
      if (s.block == block) return true;
    return false;
  }

  // The thread does the aborting; this call names the block and waits up to 10 seconds for it to
  // leave the queues. The result tells that the block was pending at the time of the call, not
  // which status it ended with.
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

  // The caller holds the mutex. The nonce ties an answer to its search: one that matches no search
  // in flight, such as a late one, is ignored.
  uint32_t NextNonce() { return next_nonce_++; }

  // Handles to the console's sessions may outlive this: they keep their SessionData, and
  // ~SessionObject allows for the console being gone.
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
      // The thread is moved out and joined after the lock is released, because Run needs the mutex
      // to wake and see `stop_`; joining under the lock would deadlock. `stop_` also keeps
      // StartLocked from starting another thread.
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
      // A console without an open endpoint is left out, or a search would wait until its deadline
      // for an answer that can't come.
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

  // The caller holds the mutex, so the new thread waits in Run until it is released. If the prober
  // socket doesn't open, searches with targets still end, at their deadline.
  void StartLocked() {
    if (thread_.joinable() || stop_) return;
    if (prober_ < 0) prober_ = net::internal::OpenLoopbackSocket(prober_endpoint_);
    thread_ = std::thread([this] { Run(); });
  }

  static void SendTo(int fd, const Endpoint& to, const std::vector<uint8_t>& bytes) {
    // Endpoint keeps host byte order; the swap is made here and undone where recvfrom reports a
    // sender. A failed or lost send isn't retried, since the search's deadline covers it.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(to.address);
    a.sin_port = htons(to.port);
    ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }

  static void Finish(uint8_t* base, uint32_t block, uint32_t status) {
    // The status goes last, with release order, so a guest that sees it leave pending can rely on
    // the error and the results written before it.
    rex::Store32(base, block + kBlockExtendedError, status);
    rex::AtomicWord32(base, block + kBlockStatus).Store(status, std::memory_order_release);
  }

  void Run() {
    std::vector<uint8_t> buffer(kMaxDatagram);
    std::unique_lock lock(mutex);
    while (!stop_) {
      for (Job& j : jobs_) {
        const bool cancelled = std::find(cancelled_.begin(), cancelled_.end(), j.block) != cancelled_.end();
        // `finish` may be empty, and a cancelled job skips it, so the results it would have
        // written never appear.
        if (!cancelled && j.finish) j.finish();
        Finish(j.base, j.block, cancelled ? kAborted : j.status);
      }
      jobs_.clear();
      // Queries are answered before searches step, so a query sent in one step is answered in the
      // next at the earliest.
      AnswerQueries(buffer);
      StepSearches(buffer);
      // Jobs and searches have both looked at the list by now. An entry left over would abort a
      // later request that reuses the block.
      cancelled_.clear();
      idle_.notify_all();
      // The waits are short because no datagram wakes the thread: the sockets are polled once a
      // step.
      if (searches_.empty() && jobs_.empty())
        wake_.wait_for(lock, std::chrono::milliseconds(2));  // answers come to the endpoints meanwhile
      else
        wake_.wait_for(lock, std::chrono::milliseconds(1));
    }
  }

  // Each console answers the queries that reached its endpoint (bounded per step).
  void AnswerQueries(std::vector<uint8_t>& buffer) {
    for (auto& [word, c] : consoles) {
      // At most 64 datagrams a step for a console, so a busy endpoint can't hold up the rest. The
      // sockets must be non-blocking, or recvfrom would stall here with the mutex held.
      for (int k = 0; c.fd >= 0 && k < 64; ++k) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(c.fd, buffer.data(), buffer.size(), MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) break;
        // MSG_TRUNC makes recvfrom report the datagram's real length, which may exceed the buffer;
        // parsing that many bytes would read past its end.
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
    // The length test comes first because u32 checks no bounds. The head is the magic, the kind at
    // 4, three zero bytes and the nonce at 8.
    if (n < 12 || u32(0) != kMagic || b[5] || b[6] || b[7]) return false;
    a.nonce = u32(8);
    if (b[4] == kKindById) {
      if (n != 20) return false;
      const uint64_t id = uint64_t(u32(12)) << 32 | u32(16);
      auto it = c.sessions.find(id);
      // An unknown or unlisted id still makes a good query: the asker gets an empty answer and
      // needn't wait for its deadline.
      if (it != c.sessions.end() && it->second->listed) a.sessions.push_back(it->second->Summary());
      return true;
    }
    if (b[4] != kKindSearch || n < 18) return false;
    const uint32_t procedure = u32(12), np = b[16], nc = b[17];
    // The length must match exactly: 1 property and 2 contexts make 18 + 13 + 16 = 47 bytes. This
    // one test covers the reads in the loops below.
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
      // Full sessions are left out of a search, while a lookup by id still reports them.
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
          // An answer counts only from an endpoint that was asked and hasn't replied yet, so
          // repeats and strangers add nothing.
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
      // A search ends when it is cancelled, when all its targets have answered, or at its
      // deadline. The deadline isn't a failure: what was found so far is laid and the status is 0.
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
      // The size is measured again with each session added, as their arrays differ in length.
      // Stopping at the first that doesn't fit keeps the results in the order they were found.
      if (ResultBytes(fit) > size) {
        fit.pop_back();
        break;
      }
    }
    const uint32_t n = uint32_t(fit.size());
    const uint32_t records = buffer + kHeaderSize;
    // The arrays start behind the last record: with 3 results, at `records` + 3 *
    // kResultRecordSize. The cursor then runs on through all the sessions' arrays.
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
  // `wake_` rouses the thread; `idle_` tells Cancel and WaitIdle that a step has ended.
  std::condition_variable wake_, idle_;
  std::vector<Job> jobs_;
  std::vector<Search> searches_;
  std::vector<uint32_t> cancelled_;
  // Sends the queries of all searches and receives their answers, which the nonce then sorts.
  int prober_ = -1;
  Endpoint prober_endpoint_;
  uint32_t next_nonce_ = 1;
};

inline Service& TheService() {
  static Service* service = new Service;  // lives to the process's end: its thread may still answer
  return *service;
}

// The guest's session handle.
class SessionObject : public rex::system::XObject {
 public:
  SessionObject(rex::system::KernelState* kernel, std::shared_ptr<SessionData> data)
      : XObject(kernel), data(std::move(data)) {}
  // Takes the session out of its console, so queries stop finding it. It locks the service mutex,
  // so the last reference must not be dropped while that mutex is held.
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

std::shared_ptr<SessionData> Lookup(uint32_t handle);
bool BlockUsable(uint8_t* base, uint32_t block);
// A request's answer: without a block the status (a failure also the thread's last error); with
// one 997, and the block completes on the service thread after `finish`.
uint32_t Respond(uint8_t* base, uint32_t block, uint32_t status, std::function<void()> finish = {});

}  // namespace guest::sessions
