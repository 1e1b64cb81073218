// Link probes between network contexts, on the platform's network service thread. A context that
// listens for a session answers probe datagrams naming that session on its own probe socket; a lookup
// sends a number of probes to each target and fills its probe result record as answers arrive:
//   +0 entry count u32, +4 entries still pending u32, then 24 bytes per entry:
//   +0 flags u8 (0x01 complete, 0x02 answered), +2 probes sent u16, +4 answers received u16,
//   +12 minimum round trip ms u16, +14 median round trip ms u16 (0xFFFF: no answer), other bytes 0.
// An entry's figures are written before its flags byte, and the flags before the pending count, each
// with release ordering, so a reader that sees the complete bit (or pending 0) sees the figures.
// Deadlines and round trips are on the runtime's tick clock, so a fake clock drives them in tests.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "guest/allocation.h"
#include "guest/imports.h"
#include "guest/net.h"
#include "net_internal.h"
#include "rex/atomic_word.h"
#include "rex/chrono.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "rex/kernel.h"
#include "rex/shutdown_hooks.h"

namespace guest::net {

namespace {

constexpr uint32_t kHeaderSize = 8, kEntrySize = 24, kAddressBlockSize = 36;
constexpr uint32_t kMaxTargets = 64;                   // a lookup's entry count is bounded before use
constexpr uint32_t kMaxProbes = 32;                    // probes per target
constexpr uint64_t kStepNs = 1'000'000;                // the service thread's step: 1 ms
constexpr uint64_t kLookupTimeoutNs = 1'000'000'000;   // a target not fully answered by then completes
constexpr uint16_t kNoFigure = 0xFFFF;
constexpr uint32_t kListenEnable = 0x01, kListenDisable = 0x02, kListenRelease = 0x10;
constexpr uint8_t kComplete = 0x01, kAnswered = 0x02;
constexpr uint64_t kNotSent = ~0ull;

// Probe datagram: magic, kind, probe index, two zero bytes, session id (8), nonce (4): 20 bytes.
constexpr uint32_t kMagic = 0x4B565150u;  // "KVQP"
constexpr uint8_t kKindProbe = 1, kKindAnswer = 2;
constexpr size_t kDatagramSize = 20;

struct Datagram {
  uint8_t kind = 0, index = 0;
  uint64_t session = 0;
  uint32_t nonce = 0;
};

std::array<uint8_t, kDatagramSize> Encode(const Datagram& d) {
  std::array<uint8_t, kDatagramSize> b{};
  const uint32_t magic = htonl(kMagic), hi = htonl(uint32_t(d.session >> 32)), lo = htonl(uint32_t(d.session)),
                 nonce = htonl(d.nonce);
  std::memcpy(&b[0], &magic, 4);
  b[4] = d.kind;
  b[5] = d.index;
  std::memcpy(&b[8], &hi, 4);
  std::memcpy(&b[12], &lo, 4);
  std::memcpy(&b[16], &nonce, 4);
  return b;
}

bool Decode(const uint8_t* b, ssize_t n, Datagram& d) {
  if (n != ssize_t(kDatagramSize)) return false;
  uint32_t magic = 0, hi = 0, lo = 0, nonce = 0;
  std::memcpy(&magic, b, 4);
  std::memcpy(&hi, b + 8, 4);
  std::memcpy(&lo, b + 12, 4);
  std::memcpy(&nonce, b + 16, 4);
  if (ntohl(magic) != kMagic || b[6] != 0 || b[7] != 0) return false;
  d = Datagram{b[4], b[5], uint64_t(ntohl(hi)) << 32 | ntohl(lo), ntohl(nonce)};
  return true;
}


void SendTo(int fd, const Endpoint& to, const Datagram& d) {
  const auto bytes = Encode(d);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(to.address);
  a.sin_port = htons(to.port);
  ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);  // a lost probe is a figure
}

struct Listener {
  int fd = -1;
  Endpoint endpoint;
  std::map<uint64_t, bool> sessions;  // session id -> answering
};

struct Target {
  bool reachable = false;
  Endpoint endpoint;
  uint64_t session = 0;
  std::vector<uint64_t> sent_at;   // host ticks, per probe index (kNotSent: not sent or answered)
  std::vector<uint64_t> rtts;      // answered round trips, ns
  bool complete = false;
};

struct Lookup {
  uint32_t id = 0;
  uint32_t record = 0;
  uint32_t probes = 0;
  uint64_t deadline = 0;  // host ticks: the call's time plus the timeout
  bool started = false;
  std::vector<Target> targets;
};

class ProbeService {
 public:
  explicit ProbeService(rex::system::KernelState* kernel) : kernel_(kernel) {}
  ~ProbeService() {
    Stop();
    std::lock_guard lock(mutex_);
    for (auto& [word, l] : listeners_) ::close(l.fd);
    if (prober_ >= 0) ::close(prober_);
  }

  uint32_t Listen(uint32_t word, uint64_t session, uint32_t flags) {
    std::lock_guard lock(mutex_);
    if (stop_) return kNetGenericFailure;
    Listener& l = listeners_[word];
    if (l.fd < 0 && (l.fd = internal::OpenLoopbackSocket(l.endpoint)) < 0) {
      listeners_.erase(word);
      return kNetGenericFailure;
    }
    if (flags & kListenEnable) l.sessions[session] = true;
    if ((flags & kListenDisable) && l.sessions.count(session)) l.sessions[session] = false;
    if (flags & kListenRelease) l.sessions.erase(session);
    StartLocked();
    return 0;
  }

  void Add(Lookup lookup, uint8_t* base) {
    std::lock_guard lock(mutex_);
    base_ = base;
    lookup.id = next_id_++;
    // Targets that no context listens on get no endpoint: their probes go nowhere and time out.
    for (Target& t : lookup.targets) {
      t.sent_at.assign(lookup.probes, kNotSent);
      // resolved here from the word stashed in the endpoint's address
      auto it = listeners_.find(t.endpoint.address);
      t.reachable = it != listeners_.end();
      if (t.reachable) t.endpoint = it->second.endpoint;
    }
    lookups_.push_back(std::move(lookup));
    StartLocked();
  }

  // After shutdown nothing would fill a new record: lookups are refused.
  bool stopped() {
    std::lock_guard lock(mutex_);
    return stop_;
  }

  void ForgetRecord(uint32_t record) {
    std::lock_guard lock(mutex_);
    std::erase_if(lookups_, [&](const Lookup& l) { return l.record == record; });
  }
  void ForgetListener(uint32_t word) {
    std::lock_guard lock(mutex_);
    auto it = listeners_.find(word);
    if (it == listeners_.end()) return;
    ::close(it->second.fd);
    listeners_.erase(it);
  }

  bool WaitForStep(uint64_t host_tick) {
    std::unique_lock lock(mutex_);
    return stepped_.wait_for(lock, std::chrono::seconds(10), [&] { return ran_ && stepped_at_ >= host_tick; });
  }

  void Stop() {
    std::thread t;
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      t = std::move(thread_);
    }
    if (!t.joinable()) return;
    // The thread may be between its check and its sleep: end sleeps until it has left.
    while (!done_.load(std::memory_order_acquire)) {
      rex::thread::InterruptSleeps();
      std::this_thread::yield();
    }
    t.join();
  }

 private:
  void StartLocked() {
    if (thread_.joinable() || stop_) return;
    if (prober_ < 0) prober_ = internal::OpenLoopbackSocket(prober_endpoint_);
    if (!hooked_ && kernel_ != nullptr) rex::system::AddShutdownHook(*kernel_, [this] { Stop(); });
    hooked_ = true;
    thread_ = std::thread([this] { Run(); });
  }

  void Run() {
    struct Done {
      std::atomic<bool>& done;
      ~Done() { done.store(true, std::memory_order_release); }
    } done{done_};
    for (;;) {
      const uint64_t now = rex::chrono::Clock::QueryHostTickCount();
      {
        std::lock_guard lock(mutex_);
        if (stop_) return;
        Step(now);
        stepped_at_ = now;
        ran_ = true;
      }
      stepped_.notify_all();
      rex::thread::SleepUntil(now + kStepNs);
      std::lock_guard lock(mutex_);
      if (stop_) return;
    }
  }

  // One step: listeners answer, answers are taken, new lookups send, expired targets complete.
  void Step(uint64_t now) {
    uint8_t buffer[64];
    for (auto& [word, l] : listeners_) {
      for (int k = 0; k < 256; ++k) {  // bounded per step
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(l.fd, buffer, sizeof buffer, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) break;
        Datagram d;
        if (!Decode(buffer, n, d) || d.kind != kKindProbe) continue;
        auto s = l.sessions.find(d.session);
        if (s == l.sessions.end() || !s->second) continue;
        d.kind = kKindAnswer;
        SendTo(l.fd, Endpoint{ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)}, d);
      }
    }
    for (int k = 0; prober_ >= 0 && k < 1024; ++k) {
      const ssize_t n = ::recv(prober_, buffer, sizeof buffer, MSG_TRUNC);
      if (n < 0) break;
      Datagram d;
      if (!Decode(buffer, n, d) || d.kind != kKindAnswer) continue;
      TakeAnswer(d, now);
    }
    for (Lookup& l : lookups_) {
      if (!l.started) {
        l.started = true;
        for (uint32_t t = 0; t < l.targets.size(); ++t) {
          Target& target = l.targets[t];
          for (uint32_t p = 0; p < l.probes; ++p) {
            target.sent_at[p] = now;
            if (target.reachable)
              SendTo(prober_, target.endpoint, Datagram{kKindProbe, uint8_t(p), target.session, l.id << 8 | t});
          }
        }
      }
      for (uint32_t t = 0; t < l.targets.size(); ++t)
        if (!l.targets[t].complete && now >= l.deadline) Complete(l, t);
    }
    std::erase_if(lookups_, [](const Lookup& l) {
      return std::all_of(l.targets.begin(), l.targets.end(), [](const Target& t) { return t.complete; });
    });
  }

  void TakeAnswer(const Datagram& d, uint64_t now) {
    for (Lookup& l : lookups_) {
      if (l.id != d.nonce >> 8) continue;
      const uint32_t t = d.nonce & 0xFF;
      if (t >= l.targets.size() || d.index >= l.probes) return;
      Target& target = l.targets[t];
      if (target.complete || target.session != d.session || target.sent_at[d.index] == kNotSent) return;
      target.rtts.push_back(now - target.sent_at[d.index]);
      target.sent_at[d.index] = kNotSent;  // one answer per probe
      if (target.rtts.size() == l.probes) Complete(l, t);
      return;
    }
  }

  void Complete(Lookup& l, uint32_t t) {
    Target& target = l.targets[t];
    target.complete = true;
    const uint32_t e = l.record + kHeaderSize + kEntrySize * t;
    std::vector<uint64_t> rtts = target.rtts;
    std::sort(rtts.begin(), rtts.end());
    auto ms = [](uint64_t ns) { return uint16_t(std::min<uint64_t>(ns / 1'000'000, kNoFigure - 1)); };
    rex::Store16(base_, e + 2, uint16_t(l.probes));
    rex::Store16(base_, e + 4, uint16_t(rtts.size()));
    rex::Store16(base_, e + 12, rtts.empty() ? kNoFigure : ms(rtts.front()));
    rex::Store16(base_, e + 14, rtts.empty() ? kNoFigure : ms(rtts[(rtts.size() - 1) / 2]));
    rex::AtomicByte(base_, e).Store(rtts.empty() ? kComplete : kComplete | kAnswered, std::memory_order_release);
    rex::AtomicWord32(base_, l.record + 4).FetchAdd(0xFFFFFFFFu, std::memory_order_release);
  }

  rex::system::KernelState* kernel_;
  std::mutex mutex_;
  std::thread thread_;
  bool stop_ = false, hooked_ = false;
  std::atomic<bool> done_{false};
  std::condition_variable stepped_;
  uint64_t stepped_at_ = 0;  // the tick of the last finished step
  bool ran_ = false;
  uint8_t* base_ = nullptr;
  int prober_ = -1;
  Endpoint prober_endpoint_;
  uint32_t next_id_ = 1;
  std::map<uint32_t, Listener> listeners_;  // by context word
  std::vector<Lookup> lookups_;
};

ProbeService* Service() {
  rex::system::KernelState* kernel = rex::system::kernel_state();
  return kernel != nullptr ? &kernel->Extension<ProbeService>() : nullptr;
}

uint64_t LoadId(uint8_t* base, uint32_t at) { return uint64_t(rex::Load32(base, at)) << 32 | rex::Load32(base, at + 4); }

// (session identifier, data, data size, bits per second, flags) -> 0
void NetXNetQosListen(PPCContext& ctx, uint8_t* base) {
  const uint32_t id = uint32_t(ctx.r3), flags = uint32_t(ctx.r7);
  ProbeService* service = Service();
  if (service == nullptr || rex::GuestRangePointer(base, id, 8) == nullptr) {
    ctx.r3 = kNetGenericFailure;
    return;
  }
  ctx.r3 = service->Listen(internal::SelectedWord(), LoadId(base, id), flags);
}

// (count, address block pointers, session identifier pointers, key pointers, 0, 0, 0, probes,
//  bits per second, flags, event, result pointer out) -> 0
void NetXNetQosLookup(PPCContext& ctx, uint8_t* base) {
  const uint32_t count = uint32_t(ctx.r3), addresses = uint32_t(ctx.r4), ids = uint32_t(ctx.r5);
  const uint32_t probes = uint32_t(ctx.r10), out = rex::GuestArgument(ctx, base, 11);
  ProbeService* service = Service();
  if (service == nullptr || service->stopped() || count == 0 || count > kMaxTargets || probes == 0 || probes > kMaxProbes ||
      rex::GuestRangePointer(base, addresses, 4 * count) == nullptr ||
      rex::GuestRangePointer(base, ids, 4 * count) == nullptr ||
      rex::GuestRangeWritablePointer(base, out, 4) == nullptr) {
    ctx.r3 = kNetGenericFailure;
    return;
  }
  Lookup lookup;
  lookup.probes = probes;
  lookup.deadline = rex::chrono::Clock::QueryHostTickCount() + kLookupTimeoutNs;
  for (uint32_t k = 0; k < count; ++k) {  // copied now: the caller clears its lists after the call
    const uint32_t block = rex::Load32(base, addresses + 4 * k), id = rex::Load32(base, ids + 4 * k);
    if (rex::GuestRangePointer(base, block, kAddressBlockSize) == nullptr || rex::GuestRangePointer(base, id, 8) == nullptr) {
      ctx.r3 = kNetGenericFailure;
      return;
    }
    Target t;
    t.endpoint.address = rex::Load32(base, block);  // the target's word until the service resolves it
    t.session = LoadId(base, id);
    lookup.targets.push_back(std::move(t));
  }
  const uint32_t size = kHeaderSize + kEntrySize * count;
  const uint32_t record = DefaultHeapAllocate(size);
  if (record == 0) {
    ctx.r3 = kNetGenericFailure;
    return;
  }
  rex::FillGuest(base, record, 0, size);
  rex::Store32(base, record, count);
  rex::Store32(base, record + 4, count);
  lookup.record = record;
  internal::TrackRecord(record);
  rex::Store32(base, out, record);  // before the service can write: the caller may poll at once
  service->Add(std::move(lookup), base);
  ctx.r3 = 0;
}

}  // namespace

bool WaitForServiceStep(uint64_t host_tick) {
  ProbeService* s = Service();
  return s != nullptr && s->WaitForStep(host_tick);
}

namespace internal {
int OpenLoopbackSocket(Endpoint& bound) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(fd);
    return -1;
  }
  bound = Endpoint{ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)};
  return fd;
}
void ForgetListener(uint32_t word) {
  if (ProbeService* s = Service()) s->ForgetListener(word);
}
void ForgetRecord(uint32_t record) {
  if (ProbeService* s = Service()) s->ForgetRecord(record);
}
}  // namespace internal

REX_GUEST_STANDIN(kNetXNetQosListen, NetXNetQosListen)
REX_GUEST_STANDIN(kNetXNetQosLookup, NetXNetQosLookup)

}  // namespace guest::net
