// The network messaging library's guest functions over the connection engine (guest/msglib.h).
// One instance per network context and guest port; its socket work runs on its service thread, and
// guest memory is touched only by the calling guest thread: event records are written in
// MsgLibNextEvent, never by the service thread.
#include "guest/msglib.h"

#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "guest/allocation.h"
#include "guest/imports.h"
#include "guest/msglib_engine.h"
#include "net/net_internal.h"
#include "rex/chrono.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "rex/kernel.h"
#include "rex/logging.h"
#include "rex/shutdown_hooks.h"

namespace guest::msglib {
namespace {

constexpr std::string_view kLog = "net";
constexpr uint32_t kFirstInstance = 0x4D490001u, kFirstConnection = 0x4D430001u;
constexpr uint32_t kParamsSize = 8, kDestinationSize = 6, kOptionsSize = 4;

uint64_t NowMs() { return rex::chrono::Clock::QueryHostTickCount() / 1'000'000u; }

struct Instance {
  uint32_t word = 0;
  uint16_t guest_port = 0;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<ServiceThread> service;
  std::deque<Event> held;  // taken from the engine but not yet written (no guest memory for it)
  std::map<uint32_t, uint32_t> guest_of;  // engine handle -> guest connection handle
};

struct Link {
  uint32_t instance = 0;
  uint32_t engine_handle = 0;
};

// A record handed out by MsgLibNextEvent and not yet released.
struct Outstanding {
  uint32_t instance = 0;
  uint32_t kind = 0;
  uint32_t request = 0;  // kind 8 and still unanswered: the engine's request handle
};

class Library {
 public:
  explicit Library(rex::system::KernelState*) {}
  ~Library() { ReleaseAll(); }

  void ReleaseAll() {
    std::map<uint32_t, std::unique_ptr<Instance>> gone;
    {
      std::lock_guard lock(mutex_);
      gone.swap(instances_);
      links_.clear();
      for (auto& [h, inst] : gone) net::internal::ForgetStreamListener(inst->word, inst->guest_port);
    }
    gone.clear();  // service threads stop outside the lock
  }

  uint32_t Create(uint16_t guest_port, uint32_t* handle) {
    const net::internal::Site site = net::internal::SelectedSite();
    EngineOptions o;
    o.listen_address = site.options.beyond_loopback ? site.options.bind_address : 0x7F000001u;
    o.listen_port = site.options.port_base == 0 ? 0 : uint16_t(site.options.port_base + guest_port);
    o.heartbeat_ticks = kHeartbeatMs;
    o.timeout_ticks = kTimeoutMs;
    o.beat_only_while_pumped = true;
    auto inst = std::make_unique<Instance>();
    inst->word = site.word;
    inst->guest_port = guest_port;
    inst->engine = std::make_unique<Engine>(o);
    inst->engine->SetTakingRequests(false);
    if (!inst->engine->listening()) return kNetGenericFailure;
    const uint32_t reach = o.listen_address == 0 ? 0x7F000001u : o.listen_address;
    if (!net::internal::AddStreamListener(site.word, guest_port, {reach, inst->engine->port()})) {
      rex::LogWarn(kLog, "messaging: guest port {} of this console has an instance already", guest_port);
      return kNetGenericFailure;
    }
    inst->service = std::make_unique<ServiceThread>(*inst->engine, NowMs);
    std::lock_guard lock(mutex_);
    const uint32_t h = next_instance_++;
    instances_[h] = std::move(inst);
    *handle = h;
    return 0;
  }

  uint32_t Release(uint32_t object) {
    std::unique_ptr<Instance> gone;
    {
      std::lock_guard lock(mutex_);
      if (auto it = instances_.find(object); it != instances_.end()) {
        gone = std::move(it->second);
        instances_.erase(it);
        net::internal::ForgetStreamListener(gone->word, gone->guest_port);
        std::erase_if(links_, [&](const auto& l) { return l.second.instance == object; });
      } else if (auto link = links_.find(object); link != links_.end()) {
        if (Instance* inst = Find(link->second.instance)) {
          inst->engine->Close(link->second.engine_handle);
          inst->guest_of.erase(link->second.engine_handle);
        }
        links_.erase(link);
        return 0;
      } else {
        return kNetGenericFailure;
      }
    }
    return 0;  // the service thread stopped as `gone` went
  }

  uint32_t SetFlag(uint32_t instance, bool value) {
    std::lock_guard lock(mutex_);
    Instance* inst = Find(instance);
    if (inst == nullptr) return kNetGenericFailure;
    inst->engine->SetTakingRequests(value);
    return 0;
  }

  // 0 with the record's address, 1 when nothing waits, negative on failure.
  uint32_t NextEvent(uint8_t* base, uint32_t instance, uint32_t* record) {
    std::lock_guard lock(mutex_);
    Instance* inst = Find(instance);
    if (inst == nullptr) return kNetGenericFailure;
    std::optional<Event> e = inst->engine->NextEvent();  // taking counts as pumping, held or not
    if (!inst->held.empty()) {
      if (e) inst->held.push_back(std::move(*e));
      e = std::move(inst->held.front());
      inst->held.pop_front();
    }
    if (!e) return 1;
    const uint32_t size = event::kHeaderSize + uint32_t(e->payload.size());
    const uint32_t r = DefaultHeapAllocate(size);
    if (r == 0) {
      inst->held.push_front(std::move(*e));
      return kNetGenericFailure;
    }
    Write(base, *inst, instance, *e, r, size);
    *record = r;
    return 0;
  }

  void ReleaseEvent(uint32_t record) {
    std::lock_guard lock(mutex_);
    auto it = outstanding_.find(record);
    if (it == outstanding_.end()) {
      rex::LogWarn(kLog, "messaging: release of an event record {:#x} it did not hand out", record);
      return;
    }
    // A request given back unanswered is refused, so the peer is not left waiting.
    if (it->second.request != 0)
      if (Instance* inst = Find(it->second.instance)) inst->engine->Reject(it->second.request, {});
    outstanding_.erase(it);
    DefaultHeapFree(record);
  }

  // Accept (reply given) or refuse a request event.
  uint32_t Answer(uint32_t record, bool accept, std::span<const uint8_t> reply, uint32_t context,
                  uint32_t* handle) {
    std::lock_guard lock(mutex_);
    auto it = outstanding_.find(record);
    if (it == outstanding_.end() || it->second.request == 0) return kNetGenericFailure;
    Instance* inst = Find(it->second.instance);
    if (inst == nullptr) return kNetGenericFailure;
    const uint32_t request = it->second.request;
    if (!accept) {
      const int32_t r = inst->engine->Reject(request, reply);
      if (r < 0) return uint32_t(r);
      it->second.request = 0;
      return 0;
    }
    uint32_t engine_handle = 0;
    const int32_t r = inst->engine->Accept(request, reply, context, &engine_handle);
    if (r < 0) return uint32_t(r);
    it->second.request = 0;
    *handle = GuestFor(*inst, it->second.instance, engine_handle);
    return 0;
  }

  uint32_t Connect(uint32_t instance, const net::Endpoint& to, std::span<const uint8_t> payload, uint32_t context,
                   uint32_t* handle) {
    std::lock_guard lock(mutex_);
    Instance* inst = Find(instance);
    if (inst == nullptr) return kNetGenericFailure;
    uint32_t engine_handle = 0;
    const int32_t r = inst->engine->Connect(to.address, to.port, payload, context, &engine_handle);
    if (r < 0) return uint32_t(r);
    *handle = GuestFor(*inst, instance, engine_handle);
    return 0;
  }

  uint32_t Send(uint32_t connection, uint32_t target, uint32_t flags, std::span<const uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    const Link* link = FindLink(connection);
    if (link == nullptr) return kNetGenericFailure;
    return uint32_t(Find(link->instance)->engine->Send(link->engine_handle, target, flags, bytes));
  }

  uint32_t Close(uint32_t connection) {
    std::lock_guard lock(mutex_);
    if (const Link* link = FindLink(connection)) Find(link->instance)->engine->Close(link->engine_handle);
    return 0;
  }

  std::optional<uint32_t> State(uint32_t connection) {
    std::lock_guard lock(mutex_);
    const Link* link = FindLink(connection);
    if (link == nullptr) return std::nullopt;
    const auto s = Find(link->instance)->engine->State(link->engine_handle);
    return uint32_t(s.value_or(ConnectionState::kClosed));
  }

  std::optional<uint64_t> LastHeard(uint32_t connection) {
    std::lock_guard lock(mutex_);
    const Link* link = FindLink(connection);
    if (link == nullptr) return std::nullopt;
    return Find(link->instance)->engine->LastHeard(link->engine_handle);
  }

  uint32_t Live() {
    std::lock_guard lock(mutex_);
    return uint32_t(instances_.size());
  }

  // The service threads take no library lock, so waiting under it stalls only other callers.
  bool WaitForPolls(uint64_t tick) {
    std::lock_guard lock(mutex_);
    for (auto& [h, inst] : instances_)
      if (!inst->service->WaitForPoll(tick)) return false;
    return true;
  }

  // Rounds run on every instance that still has something in flight, until none has. A look
  // counts when no round ran during it, every instance had sent what it had and the peer's end had
  // taken it in, and only after that no socket held anything unread: bytes on their way through
  // the loopback, sent before the look, are in the receiver's socket once their sender has seen them
  // taken in, however late the loopback hands them on.
  bool WaitForDelivery() {
    std::lock_guard lock(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      std::vector<std::pair<uint64_t, uint64_t>> rounds;
      for (auto& [h, inst] : instances_) rounds.push_back(inst->service->Rounds());
      // Every instance passes the look, or those that do not have run a round more.
      auto all = [&](bool (Engine::*look)() const) {
        bool passed = true;
        for (auto& [h, inst] : instances_) {
          if ((inst->engine.get()->*look)()) continue;
          passed = false;
          if (!inst->service->WaitForRound()) return std::optional<bool>();
        }
        return std::optional<bool>(passed);
      };
      const std::optional<bool> flushed = all(&Engine::Flushed);
      if (!flushed) return false;
      bool settled = *flushed;
      if (settled) {
        const std::optional<bool> drained = all(&Engine::Drained);
        if (!drained) return false;
        settled = *drained;
      }
      size_t i = 0;
      for (auto& [h, inst] : instances_) {
        const auto now = inst->service->Rounds();
        settled = settled && rounds[i].first == rounds[i].second && now == rounds[i];
        ++i;
      }
      if (settled) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
    }
  }

 private:
  Instance* Find(uint32_t instance) {
    auto it = instances_.find(instance);
    return it == instances_.end() ? nullptr : it->second.get();
  }
  const Link* FindLink(uint32_t connection) {
    auto it = links_.find(connection);
    return it == links_.end() || Find(it->second.instance) == nullptr ? nullptr : &it->second;
  }
  uint32_t GuestFor(Instance& inst, uint32_t instance, uint32_t engine_handle) {
    auto [it, fresh] = inst.guest_of.try_emplace(engine_handle, 0);
    if (fresh) {
      it->second = next_connection_++;
      links_[it->second] = Link{instance, engine_handle};
    }
    return it->second;
  }

  void Write(uint8_t* base, Instance& inst, uint32_t instance, const Event& e, uint32_t r, uint32_t size) {
    rex::FillGuest(base, r, 0, event::kHeaderSize);
    rex::Store32(base, r + event::kSize, size);
    rex::Store32(base, r + event::kKind, e.kind);
    rex::Store32(base, r + event::kContext, e.context);
    const uint32_t payload = r + event::kHeaderSize;
    if (!e.payload.empty()) std::memcpy(rex::HostPtr(base, payload), e.payload.data(), e.payload.size());
    Outstanding o{instance, e.kind, 0};
    if (e.kind == kKindRequest) {
      rex::Store32(base, r + event::kConnection, GuestFor(inst, instance, e.request));
      rex::Store32(base, r + event::kContext, 0);
      rex::Store32(base, r + event::kRequestPayload, payload);
      rex::Store32(base, r + event::kRequestLength, uint32_t(e.payload.size()));
      o.request = e.request;
    } else {
      rex::Store32(base, r + event::kConnection, GuestFor(inst, instance, e.connection));
      if (e.kind == kKindData) {
        rex::Store32(base, r + event::kTarget, e.target);
        rex::Store32(base, r + event::kSendFlags, e.flags);
      } else {
        rex::Store32(base, r + event::kStatus, e.status);
        rex::Store32(base, r + event::kResult, uint32_t(e.result));
      }
      rex::Store32(base, r + event::kPayload, e.payload.empty() ? 0 : payload);
      rex::Store32(base, r + event::kLength, uint32_t(e.payload.size()));
    }
    outstanding_[r] = o;
  }

  std::mutex mutex_;
  uint32_t next_instance_ = kFirstInstance, next_connection_ = kFirstConnection;
  std::map<uint32_t, std::unique_ptr<Instance>> instances_;
  std::map<uint32_t, Link> links_;  // by guest connection handle
  std::map<uint32_t, Outstanding> outstanding_;
};

Library* Lib() {
  rex::system::KernelState* kernel = rex::system::kernel_state();
  if (kernel == nullptr) return nullptr;
  static rex::system::KernelState* hooked = nullptr;
  Library& lib = kernel->Extension<Library>();
  if (hooked != kernel) {
    hooked = kernel;
    rex::system::AddShutdownHook(*kernel, [&lib] { lib.ReleaseAll(); });
  }
  return &lib;
}

// A guest byte range of at most `limit` bytes, or nothing when it is not readable.
std::optional<std::span<const uint8_t>> Bytes(uint8_t* base, uint32_t address, uint32_t length, uint32_t limit) {
  if (length > limit) return std::nullopt;
  if (length == 0) return std::span<const uint8_t>();
  const uint8_t* p = rex::GuestRangePointer(base, address, length);
  if (p == nullptr) return std::nullopt;
  return std::span<const uint8_t>(p, length);
}

bool Writable(uint8_t* base, uint32_t address, uint32_t length) {
  return rex::GuestRangeWritablePointer(base, address, length) != nullptr;
}

// MsgLibCreate (r3 = open parameters {u32 0, u16 port}, r4 = 0, r5 = handle out)
void MsgLibCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t params = uint32_t(ctx.r3), out = uint32_t(ctx.r5);
  Library* lib = Lib();
  if (lib == nullptr || rex::GuestRangePointer(base, params, kParamsSize) == nullptr || !Writable(base, out, 4)) {
    ctx.r3 = kNetGenericFailure;
    return;
  }
  uint32_t handle = 0;
  const uint32_t r = lib->Create(rex::Load16(base, params + 4), &handle);
  if (r == 0) rex::Store32(base, out, handle);
  ctx.r3 = r;
}

// MsgLibRelease (r3 = instance or connection)
void MsgLibRelease(PPCContext& ctx, uint8_t*) {
  const uint32_t object = uint32_t(ctx.r3);
  Library* lib = Lib();
  ctx.r3 = object == 0 ? kMsgLibNullObject : lib == nullptr ? kNetGenericFailure : lib->Release(object);
}

// MsgLibNextEvent (r3 = instance, r4 = 0, r5 = event slot)
void MsgLibNextEvent(PPCContext& ctx, uint8_t* base) {
  const uint32_t instance = uint32_t(ctx.r3), slot = uint32_t(ctx.r5);
  Library* lib = Lib();
  if (lib == nullptr || !Writable(base, slot, 4)) {
    ctx.r3 = kNetGenericFailure;
    return;
  }
  uint32_t record = 0;
  const uint32_t r = lib->NextEvent(base, instance, &record);
  if (r == 0) rex::Store32(base, slot, record);
  if (r == 1) rex::Store32(base, slot, 0);
  ctx.r3 = r;
}

// MsgLibReleaseEvent (r3 = event record)
void MsgLibReleaseEvent(PPCContext& ctx, uint8_t*) {
  if (Library* lib = Lib(); lib != nullptr && ctx.r3 != 0) lib->ReleaseEvent(uint32_t(ctx.r3));
  ctx.r3 = 0;
}

// MsgLibConnect (r3 = instance, r4 = destination, r5 = payload, r6 = length, r7 = options,
// r8 = context, r9 = handle out)
void MsgLibConnect(PPCContext& ctx, uint8_t* base) {
  const uint32_t instance = uint32_t(ctx.r3), destination = uint32_t(ctx.r4), options = uint32_t(ctx.r7);
  const uint32_t context = uint32_t(ctx.r8), out = uint32_t(ctx.r9);
  const auto payload = Bytes(base, uint32_t(ctx.r5), uint32_t(ctx.r6), kMaxHandshakePayload);
  Library* lib = Lib();
  ctx.r3 = kNetGenericFailure;
  if (lib == nullptr || !payload || rex::GuestRangePointer(base, destination, kDestinationSize) == nullptr ||
      (options != 0 && rex::GuestRangePointer(base, options, kOptionsSize) == nullptr) || !Writable(base, out, 4))
    return;
  const uint32_t word = rex::Load32(base, destination);
  const uint16_t port = rex::Load16(base, destination + 4);
  const auto to = net::internal::ResolveStream(word, port);
  if (!to) {
    rex::LogWarn(kLog, "messaging: nobody to connect to at {:#x}:{}", word, port);
    return;
  }
  uint32_t handle = 0;
  ctx.r3 = lib->Connect(instance, *to, *payload, context, &handle);
  if (ctx.r3 == 0) rex::Store32(base, out, handle);
}

// MsgLibAccept (r3 = request event, r4 = reply, r5 = length, r6 = options, r7 = context, r8 = handle out)
void MsgLibAccept(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3), options = uint32_t(ctx.r6), context = uint32_t(ctx.r7);
  const uint32_t out = uint32_t(ctx.r8);
  const auto reply = Bytes(base, uint32_t(ctx.r4), uint32_t(ctx.r5), kMaxHandshakePayload);
  Library* lib = Lib();
  if (lib == nullptr || !reply || (options != 0 && rex::GuestRangePointer(base, options, kOptionsSize) == nullptr) ||
      !Writable(base, out, 4)) {
    ctx.r3 = kNetGenericFailure;
    return;
  }
  uint32_t handle = 0;
  ctx.r3 = lib->Answer(record, true, *reply, context, &handle);
  if (ctx.r3 == 0) rex::Store32(base, out, handle);
}

// MsgLibReject (r3 = request event, r4 = reply, r5 = length)
void MsgLibReject(PPCContext& ctx, uint8_t* base) {
  const auto reply = Bytes(base, uint32_t(ctx.r4), uint32_t(ctx.r5), kMaxHandshakePayload);
  Library* lib = Lib();
  ctx.r3 = lib == nullptr || !reply ? kNetGenericFailure : lib->Answer(uint32_t(ctx.r3), false, *reply, 0, nullptr);
}

// MsgLibSend (r3 = connection, r4 = target, r5 = buffer list {address, length}..., r6 = count,
// r7 = 0, r8 = tag, r9 = flags)
void MsgLibSend(PPCContext& ctx, uint8_t* base) {
  const uint32_t connection = uint32_t(ctx.r3), target = uint32_t(ctx.r4), list = uint32_t(ctx.r5);
  const uint32_t count = uint32_t(ctx.r6), flags = uint32_t(ctx.r9);
  Library* lib = Lib();
  ctx.r3 = kNetGenericFailure;
  if (lib == nullptr || count == 0 || count > kMaxSendBuffers || rex::GuestRangePointer(base, list, 8 * count) == nullptr)
    return;
  std::vector<uint8_t> bytes;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t length = rex::Load32(base, list + 8 * i + 4);
    const auto piece = Bytes(base, rex::Load32(base, list + 8 * i), length, uint32_t(kMaxDataPayload - bytes.size()));
    if (!piece) return;
    bytes.insert(bytes.end(), piece->begin(), piece->end());
  }
  ctx.r3 = lib->Send(connection, target, flags, bytes);
}

// MsgLibConnectionState (r3 = connection, r4 = state word out) -> 0
void MsgLibConnectionState(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r4);
  Library* lib = Lib();
  const auto state = lib == nullptr ? std::nullopt : lib->State(uint32_t(ctx.r3));
  if (!state || !Writable(base, out, 4)) {
    ctx.r3 = kNetGenericFailure;
    return;
  }
  rex::Store32(base, out, *state);
  ctx.r3 = 0;
}

// MsgLibClose (r3 = connection) -> 0
void MsgLibClose(PPCContext& ctx, uint8_t*) {
  Library* lib = Lib();
  ctx.r3 = lib == nullptr ? kNetGenericFailure : lib->Close(uint32_t(ctx.r3));
}

// MsgLibSetFlag (r3 = instance, r4 = value)
void MsgLibSetFlag(PPCContext& ctx, uint8_t*) {
  Library* lib = Lib();
  ctx.r3 = lib == nullptr ? kNetGenericFailure : lib->SetFlag(uint32_t(ctx.r3), ctx.r4 != 0);
}

}  // namespace

uint32_t LiveInstances() {
  Library* lib = Lib();
  return lib == nullptr ? 0 : lib->Live();
}

std::optional<uint64_t> LastHeardMs(uint32_t connection) {
  Library* lib = Lib();
  return lib == nullptr ? std::nullopt : lib->LastHeard(connection);
}

bool WaitForServiceStep(uint64_t host_tick) {
  Library* lib = Lib();
  return lib == nullptr || lib->WaitForPolls(host_tick / 1'000'000u);
}

bool WaitForDelivery() {
  Library* lib = Lib();
  return lib == nullptr || lib->WaitForDelivery();
}

REX_GUEST_STANDIN(kMsgLibCreate, MsgLibCreate)
REX_GUEST_STANDIN(kMsgLibRelease, MsgLibRelease)
REX_GUEST_STANDIN(kMsgLibNextEvent, MsgLibNextEvent)
REX_GUEST_STANDIN(kMsgLibReleaseEvent, MsgLibReleaseEvent)
REX_GUEST_STANDIN(kMsgLibConnect, MsgLibConnect)
REX_GUEST_STANDIN(kMsgLibAccept, MsgLibAccept)
REX_GUEST_STANDIN(kMsgLibReject, MsgLibReject)
REX_GUEST_STANDIN(kMsgLibSend, MsgLibSend)
REX_GUEST_STANDIN(kMsgLibConnectionState, MsgLibConnectionState)
REX_GUEST_STANDIN(kMsgLibClose, MsgLibClose)
REX_GUEST_STANDIN(kMsgLibSetFlag, MsgLibSetFlag)

}  // namespace guest::msglib
