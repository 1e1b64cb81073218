/*
 * Carries framed messages over non-blocking TCP links, both dialled and accepted, and turns what
 * happens on them into a queue of events. Callers only append encoded frames to a link's output
 * buffer; sockets are read and written inside Poll, which the service thread runs in a loop with
 * WaitForWork between rounds. One mutex guards the links, the event queue and the engine's copy of
 * the clock, so caller threads and the service thread can overlap. Results reach the caller
 * through NextEvent, whose calls also count as the sign of life that heartbeats can depend on.
 */
#include "guest/msglib_engine.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "rex/logging.h"

namespace guest::msglib {
namespace {

constexpr std::string_view kLog = "net";

// Returns -1 when no socket can be had. TCP_NODELAY sends small frames at once instead of holding
// them back to be merged with later ones.
int OpenStream() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd >= 0) {
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  return fd;
}

// Takes address and port in host byte order and converts both to network order.
sockaddr_in Address(uint32_t address, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(address);
  a.sin_port = htons(port);
  return a;
}

}  // namespace

// A failure to listen is not fatal: listen_fd_ stays -1, the accept loop in Poll is skipped, and
// outgoing connections still work.
Engine::Engine(const EngineOptions& options) : options_(options) {
  wake_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  listen_fd_ = OpenStream();
  if (listen_fd_ < 0) return;
  int one = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = Address(options.listen_address, options.listen_port);
  socklen_t len = sizeof a;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(listen_fd_, int(kMaxPendingRequests)) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    rex::LogWarn(kLog, "messaging: cannot listen on port {}: errno {}", options.listen_port, errno);
    ::close(listen_fd_);
    listen_fd_ = -1;
    return;
  }
  // Read back from the socket, so that listening on port 0 yields the port the system picked.
  port_ = ntohs(a.sin_port);
}

// Takes no lock, so a service thread using this engine must have been joined first.
Engine::~Engine() {
  if (wake_fd_ >= 0) ::close(wake_fd_);
  for (auto& [handle, link] : links_)
    if (link.fd >= 0) ::close(link.fd);
  if (listen_fd_ >= 0) ::close(listen_fd_);
}

// Needs mutex_ held by the caller. Returns false when the frame cannot be encoded. Stamping
// last_out lets any queued frame, not just a heartbeat, put off the next heartbeat.
bool Engine::Queue(Link& link, const Frame& frame) {
  const bool was_empty = link.out.empty();
  if (!EncodeFrame(frame, link.out)) return false;
  link.last_out = now_;
  if (was_empty) Wake();  // the service thread flushes whatever has gathered by then
  return true;
}

// Takes no lock, so it may be called with or without mutex_ held. Several wakes before the next
// read add up in the eventfd counter and end a single wait.
void Engine::Wake() {
  if (wake_fd_ < 0) return;
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(wake_fd_, &one, sizeof one);
}

// The descriptors are copied under the lock and polled without it; otherwise callers could not
// queue a frame while the service thread sleeps.
void Engine::WaitForWork(int timeout_ms) {
  std::vector<pollfd> fds;
  {
    std::lock_guard lock(mutex_);
    if (wake_fd_ >= 0) fds.push_back({wake_fd_, POLLIN, 0});
    if (listen_fd_ >= 0) fds.push_back({listen_fd_, POLLIN, 0});
    for (const auto& [handle, link] : links_) {
      if (link.fd < 0) continue;
      // POLLOUT is asked for only with bytes waiting: an idle socket is nearly always writable and
      // would end each wait at once.
      fds.push_back({link.fd, short(POLLIN | (link.out.empty() ? 0 : POLLOUT)), 0});
    }
  }
  // A descriptor closed meanwhile only ends the wait early.
  ::poll(fds.data(), fds.size(), timeout_ms);
  if (wake_fd_ >= 0) {
    uint64_t count = 0;
    // Reading resets the eventfd counter to zero, so the next wait can sleep. Without a pending
    // wake the non-blocking read just fails.
    [[maybe_unused]] ssize_t n = ::read(wake_fd_, &count, sizeof count);
  }
}

// Returns 0 once the attempt has started, not once it has succeeded. The outcome comes later as a
// kind 7 event: status 1 when the peer accepts, 2 when it refuses or the link is lost first.
int32_t Engine::Connect(uint32_t host_address, uint16_t host_port, std::span<const uint8_t> payload,
                        uint32_t context, uint32_t* handle) {
  if (payload.size() > kMaxHandshakePayload || handle == nullptr) return kFail;
  std::lock_guard lock(mutex_);
  int fd = OpenStream();
  if (fd < 0) return kFail;
  sockaddr_in a = Address(host_address, host_port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
    ::close(fd);
    return kFail;
  }
  const uint32_t h = next_handle_++;
  Link& link = links_[h];
  link.fd = fd;
  link.context = context;
  // Starts the silence timeout now, so a host that never answers is given up like a connection
  // that went quiet.
  link.last_in = now_;
  // Queued before the TCP handshake is done; Flush keeps the bytes until the socket can take them.
  Queue(link, {FrameKind::kOpen, 0, 0, {payload.begin(), payload.end()}});
  *handle = h;
  return 0;
}

// The request handle from the kind 8 event becomes the connection handle. A request can be
// answered once: after Accept or Reject the state is no longer kConnecting and a second answer
// fails.
int32_t Engine::Accept(uint32_t request, std::span<const uint8_t> reply, uint32_t context,
                       uint32_t* handle) {
  if (reply.size() > kMaxHandshakePayload) return kFail;
  std::lock_guard lock(mutex_);
  auto it = links_.find(request);
  if (it == links_.end() || !it->second.inbound || !it->second.requested ||
      it->second.state != ConnectionState::kConnecting)
    return kFail;
  Link& link = it->second;
  Queue(link, {FrameKind::kAccept, 0, 0, {reply.begin(), reply.end()}});
  link.state = ConnectionState::kConnected;
  link.context = context;
  if (handle) *handle = request;
  return 0;
}

int32_t Engine::Reject(uint32_t request, std::span<const uint8_t> reply) {
  if (reply.size() > kMaxHandshakePayload) return kFail;
  std::lock_guard lock(mutex_);
  auto it = links_.find(request);
  if (it == links_.end() || !it->second.inbound || !it->second.requested ||
      it->second.state != ConnectionState::kConnecting)
    return kFail;
  Link& link = it->second;
  Queue(link, {FrameKind::kReject, 0, 0, {reply.begin(), reply.end()}});
  link.state = ConnectionState::kClosing;
  // The link outlives this call so that the refusal can be sent; Poll then shuts down the write
  // side and waits for the peer's end or the timeout.
  link.close_after_flush = true;
  return 0;
}

// Success means the frame is queued, not that it has been sent or received.
int32_t Engine::Send(uint32_t connection, uint32_t target, uint32_t flags,
                     std::span<const uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  auto it = links_.find(connection);
  if (it == links_.end() || it->second.state != ConnectionState::kConnected) return kFail;
  return Queue(it->second, {FrameKind::kData, target, flags, {bytes.begin(), bytes.end()}}) ? 0 : kFail;
}

// Closing an unknown or already closing connection succeeds and does nothing, so repeated calls
// are harmless.
int32_t Engine::Close(uint32_t connection) {
  std::lock_guard lock(mutex_);
  auto it = links_.find(connection);
  if (it == links_.end()) return 0;
  Link& link = it->second;
  if (link.state == ConnectionState::kClosing || link.state == ConnectionState::kClosed) return 0;
  const bool was_connected = link.state == ConnectionState::kConnected;
  Queue(link, {FrameKind::kClose, 0, 0, {}});
  link.state = ConnectionState::kClosing;
  link.close_after_flush = true;
  // The closing event is posted here, since Lose stays silent for a link in kClosing. An inbound
  // request that was never accepted gets none: the caller had no connection to lose.
  if (was_connected || !link.inbound) {
    Event e;
    e.kind = 7;
    e.connection = connection;
    e.context = link.context;
    e.status = 3;
    events_.push_back(std::move(e));
  }
  return 0;
}

// Empty for a handle that was never given out and for a link that has ended, because Poll erases
// closed links before it releases the lock.
std::optional<ConnectionState> Engine::State(uint32_t connection) const {
  std::lock_guard lock(mutex_);
  auto it = links_.find(connection);
  if (it == links_.end()) return std::nullopt;
  return it->second.state;
}

std::optional<uint64_t> Engine::LastHeard(uint32_t connection) const {
  std::lock_guard lock(mutex_);
  auto it = links_.find(connection);
  if (it == links_.end()) return std::nullopt;
  return it->second.last_in;
}

// Ends a link and reports it where the caller has a connection to hear about: status 3 if it was
// connected, 2 if an outgoing attempt failed. Closing links and unanswered inbound requests go
// without an event.
void Engine::Lose(uint32_t handle, Link& link, int32_t result) {
  if (link.state == ConnectionState::kConnected || (link.state == ConnectionState::kConnecting && !link.inbound)) {
    Event e;
    e.kind = 7;
    e.connection = handle;
    e.context = link.context;
    e.status = link.state == ConnectionState::kConnected ? 3 : 2;
    e.result = result;
    events_.push_back(std::move(e));
  }
  Drop(handle);
}

// Marks the link closed but leaves it in links_: Poll is iterating over the map and its callees
// still hold the reference. Poll erases it at the end of the round.
void Engine::Drop(uint32_t handle) {
  Link& link = links_[handle];
  if (link.fd >= 0) ::close(link.fd);
  link.fd = -1;
  link.state = ConnectionState::kClosed;
  link.out.clear();
}

// Writes until the buffer is empty or the socket takes no more, and keeps the unsent tail. If 300
// of 1000 bytes go out before the socket is full, the remaining 700 stay for a later round.
void Engine::Flush(Link& link) {
  size_t sent = 0;
  while (sent < link.out.size()) {
    ssize_t n = ::send(link.fd, link.out.data() + sent, link.out.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      sent += size_t(n);
      continue;
    }
    // These errors mean "not now", including a connection still being set up. Others mean the
    // write side has failed.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ENOTCONN)) break;
    link.reader = FrameReader();
    link.out.clear();
    link.close_after_flush = false;
    link.last_in = 0;  // the write side is gone: let the read side or the clock report the loss
    return;
  }
  link.out.erase(link.out.begin(), link.out.begin() + std::ptrdiff_t(sent));
}

// Cases that return have dealt with the frame; a break means the frame does not fit the link's
// state and leads to the warning and the loss of the link below.
void Engine::Handle(uint32_t handle, Link& link, Frame frame) {
  Event e;
  e.connection = handle;
  e.context = link.context;
  // A connection we are closing or refusing takes nothing more but the peer's close.
  if (link.state == ConnectionState::kClosing && frame.kind != FrameKind::kClose) return;
  switch (frame.kind) {
    case FrameKind::kOpen:
      if (!link.inbound || link.requested) break;
      link.requested = true;
      if (!taking_requests_) {
        Queue(link, {FrameKind::kReject, 0, 0, {}});
        link.state = ConnectionState::kClosing;
        link.close_after_flush = true;
        return;
      }
      e.kind = 8;
      // A request is not yet a connection, so connection is 0 and the handle travels in request,
      // to be passed to Accept or Reject.
      e.connection = 0;
      e.request = handle;
      e.payload = std::move(frame.payload);
      events_.push_back(std::move(e));
      return;
    case FrameKind::kAccept:
    case FrameKind::kReject:
      // Only the dialling side, still waiting for its answer, may receive one of these.
      if (link.inbound || link.state != ConnectionState::kConnecting) break;
      e.kind = 7;
      e.payload = std::move(frame.payload);
      if (frame.kind == FrameKind::kAccept) {
        link.state = ConnectionState::kConnected;
        e.status = 1;
        events_.push_back(std::move(e));
      } else {
        e.status = 2;
        e.result = kFail;
        events_.push_back(std::move(e));
        Drop(handle);
      }
      return;
    case FrameKind::kData:
      if (link.state != ConnectionState::kConnected) break;
      e.kind = 1;
      e.target = frame.target;
      e.flags = frame.flags;
      e.payload = std::move(frame.payload);
      events_.push_back(std::move(e));
      return;
    case FrameKind::kClose:
      Lose(handle, link, 0);
      return;
    // Nothing to do: ReadFrames already updated last_in when the bytes came in.
    case FrameKind::kHeartbeat:
      return;
  }
  rex::LogWarn(kLog, "messaging: frame kind {} out of turn on connection {}; closing it", unsigned(frame.kind), handle);
  Lose(handle, link, kFail);
}

// Empties the socket first, then handles the complete frames. Handle may drop the link, which sets
// its descriptor to -1, so the state is checked again before each further frame.
void Engine::ReadFrames(uint32_t handle, Link& link) {
  uint8_t buffer[8192];
  bool took = false;
  for (;;) {
    ssize_t n = ::recv(link.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      took = true;
      link.last_in = now_;
      link.reader.Feed(std::span(buffer, size_t(n)));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ENOTCONN)) break;
    // Frames that arrived before the end still count.
    while (link.state != ConnectionState::kClosed) {
      auto f = link.reader.Next();
      if (!f) break;
      Handle(handle, link, std::move(*f));
    }
    // Receiving 0 bytes is the peer's orderly end and gives result 0; a socket error gives kFail.
    if (link.state != ConnectionState::kClosed) Lose(handle, link, n == 0 ? 0 : kFail);
    return;
  }
  // What was taken in is acknowledged at once, not on the delayed-acknowledgement timer (tens of
  // milliseconds): the sender counts unacknowledged bytes as still in flight (Settled).
  if (took) {
    int one = 1;
    ::setsockopt(link.fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
  }
  while (link.state != ConnectionState::kClosed) {
    auto f = link.reader.Next();
    if (!f) break;
    Handle(handle, link, std::move(*f));
  }
  if (link.state != ConnectionState::kClosed && link.reader.failed()) {
    rex::LogWarn(kLog, "messaging: {} on connection {}; closing it", link.reader.error(), handle);
    Lose(handle, link, kFail);
  }
}

// One service round. The time must not run backwards between calls, since the elapsed times are
// unsigned differences.
void Engine::Poll(uint64_t now) {
  std::lock_guard lock(mutex_);
  if (now_ == 0 && pumped_ == 0) pumped_ = now;  // a new engine counts as pumped at its first poll
  now_ = now;
  if (listen_fd_ >= 0) {
    for (;;) {
      int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) break;
      // Counted before the new link is added, so the limit itself is still allowed: with
      // kMaxPendingRequests links waiting, the next one is refused.
      size_t pending = 0;
      for (auto& [h, l] : links_)
        if (l.inbound && l.state == ConnectionState::kConnecting) ++pending;
      const uint32_t h = next_handle_++;
      Link& link = links_[h];
      link.fd = fd;
      link.inbound = true;
      link.last_in = now;
      if (pending >= kMaxPendingRequests) {
        // Too many unanswered requests: refuse this one at once with an empty reply.
        Queue(link, {FrameKind::kReject, 0, 0, {}});
        link.state = ConnectionState::kClosing;
        link.close_after_flush = true;
      }
    }
  }
  for (auto& [handle, link] : links_) {
    if (link.state == ConnectionState::kClosed) continue;
    Flush(link);
    // Only the write side is shut, and only after the last frame has left the buffer. The peer can
    // then read that frame and the end of the stream, while its own close is still received here.
    if (link.close_after_flush && link.out.empty()) {
      ::shutdown(link.fd, SHUT_WR);
      link.close_after_flush = false;
    }
    ReadFrames(handle, link);
    if (link.state == ConnectionState::kClosed) continue;
    // With beat_only_while_pumped, heartbeats stop once NextEvent has not been called for
    // timeout_ticks, so a stalled caller looks silent to its peer. With a timeout of 5000 and the
    // last call at 1000, beating holds up to 5999 and ends at 6000.
    const bool beating = !options_.beat_only_while_pumped || now - pumped_ < options_.timeout_ticks;
    if (link.state == ConnectionState::kConnected && beating && now - link.last_out >= options_.heartbeat_ticks) {
      Queue(link, {FrameKind::kHeartbeat, 0, 0, {}});
      Flush(link);
    }
    if (now - link.last_in >= options_.timeout_ticks) {
      rex::LogWarn(kLog, "messaging: connection {} silent for {} ticks; lost", handle, now - link.last_in);
      Lose(handle, link, kFail);
    }
  }
  std::erase_if(links_, [](const auto& entry) { return entry.second.state == ConnectionState::kClosed; });
}

// Turning requests off also refuses those still waiting in the event queue. Requests already taken
// through NextEvent stay open and can still be answered.
void Engine::SetTakingRequests(bool take) {
  std::lock_guard lock(mutex_);
  taking_requests_ = take;
  if (take) return;
  std::erase_if(events_, [&](const Event& e) {
    if (e.kind != 8) return false;
    auto it = links_.find(e.request);
    if (it != links_.end() && it->second.state == ConnectionState::kConnecting) {
      Queue(it->second, {FrameKind::kReject, 0, 0, {}});
      it->second.state = ConnectionState::kClosing;
      it->second.close_after_flush = true;
    }
    return true;
  });
}

// True when no live link has bytes in its own buffer or in the kernel's send queue, where SIOCOUTQ
// also counts bytes sent but not acknowledged.
bool Engine::Flushed() const {
  std::lock_guard lock(mutex_);
  for (const auto& [handle, link] : links_) {
    if (link.fd < 0 || link.state == ConnectionState::kClosed) continue;
    if (!link.out.empty()) return false;
    // Sent but not yet taken in by the peer's end (the loopback may hand it on later).
    int unacknowledged = 0;
    if (::ioctl(link.fd, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0) return false;
  }
  return true;
}

// Asks the kernel, without waiting, whether a socket has input, a new connection or an error to
// report. Events already in the queue do not count.
bool Engine::Drained() const {
  std::vector<pollfd> fds;
  {
    std::lock_guard lock(mutex_);
    if (listen_fd_ >= 0) fds.push_back({listen_fd_, POLLIN, 0});
    for (const auto& [handle, link] : links_) {
      if (link.fd >= 0 && link.state != ConnectionState::kClosed) fds.push_back({link.fd, POLLIN, 0});
    }
  }
  if (::poll(fds.data(), fds.size(), 0) <= 0) return true;
  for (const pollfd& p : fds)
    if (p.revents != 0) return false;
  return true;
}

std::optional<Event> Engine::NextEvent() {
  std::lock_guard lock(mutex_);
  // Noted even when the queue is empty: asking is what shows that the caller is alive.
  pumped_ = now_;
  if (events_.empty()) return std::nullopt;
  Event e = std::move(events_.front());
  events_.pop_front();
  return e;
}

// The thread starts running during construction, so the members Run uses must be initialised
// before thread_. The clock is called on that thread.
ServiceThread::ServiceThread(Engine& engine, std::function<uint64_t()> clock)
    : engine_(engine), clock_(std::move(clock)), thread_([this] { Run(); }) {}

ServiceThread::~ServiceThread() {
  // Set before the wake, so the loop sees it as soon as its wait ends.
  stop_.store(true);
  engine_.Wake();
  thread_.join();
}

// Waits until a finished round used a clock reading of at least tick; false after ten seconds. The
// rounds_ check keeps tick 0 from being met before a first round has run.
bool ServiceThread::WaitForPoll(uint64_t tick) {
  engine_.Wake();  // the round under way may have read the clock before it moved
  std::unique_lock lock(polled_mutex_);
  return polled_cv_.wait_for(lock, std::chrono::seconds(10), [&] { return rounds_ != 0 && polled_at_ >= tick; });
}

// Waits for one more round to finish: with 4 done it returns at 5. That round may have been under
// way already, so it need not have started after this call.
bool ServiceThread::WaitForRound() {
  std::unique_lock lock(polled_mutex_);
  const uint64_t done = rounds_ + 1;
  lock.unlock();
  engine_.Wake();
  lock.lock();
  return polled_cv_.wait_for(lock, std::chrono::seconds(10), [&] { return rounds_ >= done; });
}

// Equal numbers mean no round is counted as under way; while one is, begun is one ahead of
// finished.
std::pair<uint64_t, uint64_t> ServiceThread::Rounds() {
  std::lock_guard lock(polled_mutex_);
  return {begun_, rounds_};
}

void ServiceThread::Run() {
  // Woken by traffic and by the caller's sends; at least once a millisecond for the clock.
  while (!stop_.load()) {
    // Read before Poll and published after it, so polled_at_ names a time the engine has fully
    // worked through. polled_mutex_ is not held during Poll, which keeps Rounds and the waiters
    // from blocking on network work.
    const uint64_t now = clock_();
    {
      std::lock_guard lock(polled_mutex_);
      ++begun_;
    }
    engine_.Poll(now);
    {
      std::lock_guard lock(polled_mutex_);
      polled_at_ = now;
      ++rounds_;
    }
    polled_cv_.notify_all();
    engine_.WaitForWork(1);
  }
}

}  // namespace guest::msglib
