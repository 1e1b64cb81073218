#pragma once
// The messaging library's connections on host TCP sockets: requests carrying an opening payload,
// accept or refusal with a reply, reliable in-order messages, orderly close and lost peers, all
// reported as events in one queue. The engine does its socket work when polled and keeps time on
// the tick values it is polled with, so tests drive it with a fake clock.
//
// Event kinds: 1 data received, 7 connection status (1 connected, 2 refused or failed,
// 3 disconnected), 8 connection request. A refused or failed connector and both ends of a closed
// or lost connection get a status event; the acceptor gets none on accepting.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "guest/imports.h"
#include "guest/msglib_frame.h"

namespace guest::msglib {

constexpr int32_t kFail = int32_t(kNetGenericFailure);
constexpr size_t kMaxPendingRequests = 16;

enum class ConnectionState : uint32_t { kConnecting = 0, kConnected = 1, kClosing = 2, kClosed = 3 };

struct EngineOptions {
  uint32_t listen_address = 0x7F000001u;  // host address to listen on (host byte order)
  uint16_t listen_port = 0;        // host port to listen on; 0: the host picks
  uint64_t heartbeat_ticks = 500;  // a connection quiet this long on our side sends a heartbeat
  uint64_t timeout_ticks = 3000;   // a peer silent this long is lost
  // Heartbeats go out only while the owner takes events (NextEvent) at least once per time-out: an
  // owner that stops pumping is treated as hung, and its peers lose it after their time-out.
  bool beat_only_while_pumped = false;
};

struct Event {
  uint32_t kind = 0;
  uint32_t connection = 0;  // kinds 1 and 7
  uint32_t request = 0;     // kind 8: the request to accept or refuse
  uint32_t context = 0;     // the context given on connect or accept
  uint32_t status = 0;      // kind 7
  int32_t result = 0;       // kind 7
  uint32_t target = 0;      // kind 1
  uint32_t flags = 0;       // kind 1
  std::vector<uint8_t> payload;
};

class Engine {
 public:
  explicit Engine(const EngineOptions& options = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  bool listening() const { return listen_fd_ >= 0; }
  uint16_t port() const { return port_; }

  // Each returns 0 or a negative code; handles are never 0.
  int32_t Connect(uint32_t host_address, uint16_t host_port, std::span<const uint8_t> payload,
                  uint32_t context, uint32_t* handle);
  int32_t Accept(uint32_t request, std::span<const uint8_t> reply, uint32_t context, uint32_t* handle);
  int32_t Reject(uint32_t request, std::span<const uint8_t> reply);
  int32_t Send(uint32_t connection, uint32_t target, uint32_t flags, std::span<const uint8_t> bytes);
  int32_t Close(uint32_t connection);
  std::optional<ConnectionState> State(uint32_t connection) const;
  // The tick at which the connection last heard from its peer (tests wait on it instead of sleeping).
  std::optional<uint64_t> LastHeard(uint32_t connection) const;

  // Whether connection requests are taken (they are by default). While they are not, a request is
  // refused at once with an empty reply; turning them off refuses the requests queued and not yet
  // taken.
  void SetTakingRequests(bool take);

  // Socket work and clocks; now is the runtime tick.
  void Poll(uint64_t now);
  // Blocks until a socket is ready, a call queued work (Wake) or the time-out passed.
  void WaitForWork(int timeout_ms);
  void Wake();
  std::optional<Event> NextEvent();
  // Every connection's queued bytes are sent and the peer's end has taken them in.
  bool Flushed() const;
  // No socket holds bytes, an end or a connection not yet taken in.
  bool Drained() const;

 private:
  struct Link {
    int fd = -1;
    ConnectionState state = ConnectionState::kConnecting;
    bool inbound = false;
    bool requested = false;  // inbound: its request event was queued
    uint32_t context = 0;
    FrameReader reader;
    std::vector<uint8_t> out;
    uint64_t last_in = 0, last_out = 0;
    bool close_after_flush = false;
  };

  void Lose(uint32_t handle, Link& link, int32_t result);
  void Drop(uint32_t handle);
  bool Queue(Link& link, const Frame& frame);
  void Flush(Link& link);
  void ReadFrames(uint32_t handle, Link& link);
  void Handle(uint32_t handle, Link& link, Frame frame);

  EngineOptions options_;
  int listen_fd_ = -1;
  int wake_fd_ = -1;  // an eventfd: written when work is queued
  uint16_t port_ = 0;
  uint64_t now_ = 0;
  uint64_t pumped_ = 0;  // the tick of the last NextEvent
  bool taking_requests_ = true;
  uint32_t next_handle_ = 1;
  mutable std::mutex mutex_;
  std::map<uint32_t, Link> links_;
  std::deque<Event> events_;
};

// Runs an engine's socket work on a thread of its own, each round at the clock's current tick,
// until it is destroyed; the engine's lock keeps its state whole between this thread and callers.
class ServiceThread {
 public:
  ServiceThread(Engine& engine, std::function<uint64_t()> clock);
  ~ServiceThread();
  ServiceThread(const ServiceThread&) = delete;
  ServiceThread& operator=(const ServiceThread&) = delete;

  // Blocks until a round has finished polling at a tick at or past `tick` (tests move a fake clock
  // and wait here before they look for what the new time brings). False after ten seconds.
  bool WaitForPoll(uint64_t tick);
  // Blocks until the next round has finished (false after ten seconds).
  bool WaitForRound();
  // Rounds begun and rounds finished so far: equal while no round is under way.
  std::pair<uint64_t, uint64_t> Rounds();

 private:
  void Run();

  Engine& engine_;
  std::function<uint64_t()> clock_;
  std::atomic<bool> stop_{false};
  std::mutex polled_mutex_;
  std::condition_variable polled_cv_;
  uint64_t polled_at_ = 0;  // the tick of the last finished round
  uint64_t begun_ = 0;      // rounds begun
  uint64_t rounds_ = 0;     // rounds finished
  std::thread thread_;
};

}  // namespace guest::msglib
