#pragma once
// The console's network as host sockets. A network context stands for one console: its sockets,
// its bind address, how guest ports map to host ports, and its title address. Several contexts can
// live in one process (tests run a host and a searcher side by side); the socket calls act in the
// selected one. Traffic stays on the loopback interface unless a context opts in: there a send to
// the broadcast address 255.255.255.255 goes as unicast to every other context's socket on that
// guest port and to the context's listed discovery peers.
//
// Address words that the guest sees are handles for endpoints known here (contexts and named
// peers); they are never handed to the host's socket layer.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace guest::net {

// A host IPv4 endpoint, address and port in host byte order.
struct Endpoint {
  uint32_t address = 0;
  uint16_t port = 0;
  bool operator==(const Endpoint&) const = default;
};

struct ContextOptions {
  bool beyond_loopback = false;     // opt-in: bind to bind_address and send to real addresses
  uint32_t bind_address = 0x7F000001u;  // used only beyond loopback; loopback contexts bind 127.0.0.1
  uint16_t port_base = 0;           // host port = base + guest port; 0: the host picks (ephemeral)
};

class Context {
 public:
  explicit Context(const ContextOptions& options = {});
  ~Context();  // closes the context's sockets (and deselects it)
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // The address word under which other contexts see this one.
  uint32_t address_word() const;
  // The host endpoint of this context's socket bound at a guest port.
  std::optional<Endpoint> HostEndpoint(uint16_t guest_port) const;
  // Tests: blocks until that socket has a datagram to read (true), at most `limit`; false when none
  // came by then or no datagram socket is bound there. The caller keeps the socket open meanwhile.
  bool WaitForDatagram(uint16_t guest_port, std::chrono::milliseconds limit) const;
  // Names an endpoint outside the process that answers on a guest port; returns its address word.
  // In loopback mode broadcasts to that guest port reach it too.
  uint32_t AddPeer(const Endpoint& host, uint16_t guest_port);

  struct State;
  State& state() { return *state_; }

 private:
  std::unique_ptr<State> state_;
};

// The socket calls act in the selected context; without one, in a process default context (loopback
// unless KV_NET_BEYOND_LOOPBACK is present; KV_NET_PORT_BASE gives its port base).
void Select(Context* context);
class ScopedSelect {
 public:
  explicit ScopedSelect(Context& c);
  ~ScopedSelect();

 private:
  Context* previous_;
};

// The console's socket error code for a host errno value (unknown values: 10022, invalid argument).
int32_t ErrorFromErrno(int error);
constexpr int32_t kWouldBlock = 10035;

// The service stand-in answers every service probe; silenced, its probes complete unanswered.
void SetServiceSilent(bool silent);

// Blocks until the network service thread (link probes) has finished a step at or past the host tick;
// tests move the fake clock and then wait here. False when no step came within ten seconds.
bool WaitForServiceStep(uint64_t host_tick);

}  // namespace guest::net
