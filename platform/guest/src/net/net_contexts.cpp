// The network contexts: each a console of its own with its address word and sockets, the one the
// calls use selected, and what the other network services ask of them (guest/net.h).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "net_contexts_internal.h"
#include "net_internal.h"
#include "rex/env.h"
#include "rex/guest_access.h"

namespace guest::net {

namespace {

constexpr uint32_t kFirstWord = 0x0A000001u;  // words are handed out from 10.0.0.1 up

uint32_t next_word = kFirstWord;
struct StreamListener {
  uint32_t word;
  uint16_t guest_port;
  Endpoint host;
};
std::vector<StreamListener> stream_listeners;  // guarded by registry_mutex

}  // namespace

Context::State& Current() {
  if (Context* c = selected.load()) return c->state();
  static Context* fallback = [] {
    ContextOptions o;
    o.beyond_loopback = rex::env::Flag("KV_NET_BEYOND_LOOPBACK", false);
    if (o.beyond_loopback) o.bind_address = INADDR_ANY;
    o.port_base = uint16_t(std::clamp(rex::env::Int("KV_NET_PORT_BASE", 0), 0, 0xFFFF - 1002));
    return new Context(o);
  }();
  return fallback->state();
}


void SetServiceSilent(bool silent) { service_silent = silent; }

namespace internal {
uint32_t SelectedWord() {
  const Context::State& s = Current();  // made before the lock: the default context takes it
  std::lock_guard lock(registry_mutex);
  return s.word;
}
Site SelectedSite() {
  const Context::State& s = Current();  // made before the lock: the default context takes it
  std::lock_guard lock(registry_mutex);
  return Site{s.word, s.options};
}
bool AddStreamListener(uint32_t word, uint16_t guest_port, const Endpoint& host) {
  std::lock_guard lock(registry_mutex);
  for (const auto& l : stream_listeners)
    if (l.word == word && l.guest_port == guest_port) return false;
  stream_listeners.push_back({word, guest_port, host});
  return true;
}
void ForgetStreamListener(uint32_t word, uint16_t guest_port) {
  std::lock_guard lock(registry_mutex);
  std::erase_if(stream_listeners, [&](const StreamListener& l) { return l.word == word && l.guest_port == guest_port; });
}
std::optional<Endpoint> ResolveStream(uint32_t word, uint16_t guest_port) {
  const Context::State& s = Current();  // made before the lock: the default context takes it
  std::lock_guard lock(registry_mutex);
  for (const auto& l : stream_listeners)
    if (l.word == word && l.guest_port == guest_port) return l.host;
  for (const Context::State* c : contexts) {
    if (c->word == word) return std::nullopt;  // a context of ours that does not listen there
    for (const auto& p : c->peers)
      if (p.word == word && p.guest_port == guest_port) return p.host;
  }
  if (!s.options.beyond_loopback) return std::nullopt;
  return Endpoint{word, uint16_t(s.options.port_base + guest_port)};
}
std::array<uint8_t, 36> TitleAddressBlock() {
  std::array<uint8_t, 36> b{};
  const Context::State& s = Current();  // made before the lock: the default context takes it
  std::lock_guard lock(registry_mutex);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
  };
  put32(0, s.word);
  put32(4, LocalAddress(s));
  b[8] = uint8_t(s.options.port_base >> 8);
  b[9] = uint8_t(s.options.port_base);
  put32(12, uint32_t(s.random_id >> 32));
  put32(16, uint32_t(s.random_id));
  return b;
}
std::vector<uint32_t> DiscoveryWords() {
  const Context::State& s = Current();  // made before the lock: the default context takes it
  std::lock_guard lock(registry_mutex);
  std::vector<uint32_t> out;
  for (const Context::State* c : contexts)
    if (c != &s) out.push_back(c->word);
  return out;
}
}  // namespace internal

Context::Context(const ContextOptions& options) : state_(std::make_unique<State>()) {
  state_->options = options;
  uint64_t id = 0;
  if (getrandom(&id, sizeof id, 0) != sizeof id) id = uint64_t(reinterpret_cast<uintptr_t>(this));
  state_->random_id = id;
  std::lock_guard lock(registry_mutex);
  state_->word = next_word++;
  contexts.push_back(state_.get());
}

Context::~Context() {
  internal::ForgetListener(state_->word);
  internal::ForgetConsole(state_->word);
  Context* self = this;
  selected.compare_exchange_strong(self, nullptr);
  std::lock_guard lock(registry_mutex);
  std::erase_if(stream_listeners, [&](const StreamListener& l) { return l.word == state_->word; });
  for (auto& [handle, sock] : state_->sockets) ::close(sock.fd);
  contexts.erase(std::remove(contexts.begin(), contexts.end(), state_.get()), contexts.end());
}

uint32_t Context::address_word() const { return state_->word; }

std::optional<Endpoint> Context::HostEndpoint(uint16_t guest_port) const {
  std::lock_guard lock(registry_mutex);
  return BoundEndpoint(*state_, guest_port);
}

bool Context::WaitForDatagram(uint16_t guest_port, std::chrono::milliseconds limit) const {
  int fd = -1;
  {
    std::lock_guard lock(registry_mutex);
    for (const auto& [handle, sock] : state_->sockets) {
      if (sock.guest_port != guest_port || !sock.datagram) continue;
      fd = sock.fd;
      break;
    }
  }
  if (fd < 0) return false;
  // Polled outside the registry's lock, so the other contexts' calls go on meanwhile.
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    const int n = ::poll(&p, 1, int(std::clamp<int64_t>(left.count(), 0, 60'000)));
    if (n >= 0 || errno != EINTR) return n == 1;
  }
}

uint32_t Context::AddPeer(const Endpoint& host, uint16_t guest_port) {
  std::lock_guard lock(registry_mutex);
  const uint32_t word = next_word++;
  state_->peers.push_back(State::Peer{host, guest_port, word});
  return word;
}

void Select(Context* context) { selected = context; }
ScopedSelect::ScopedSelect(Context& c) : previous_(selected.exchange(&c)) {}
ScopedSelect::~ScopedSelect() { selected = previous_; }

}  // namespace guest::net
