#pragma once
// The network contexts as the socket calls see them: a context's sockets and peers, the list of live
// contexts and the one selected, shared by the calls and the contexts' own code.
#include <netinet/in.h>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "guest/net.h"
#include "net_internal.h"

namespace guest::net {

struct Socket {
  int fd = -1;
  uint16_t guest_port = 0;  // 0 until bound
  bool datagram = true;
};

struct Context::State {
  ContextOptions options;
  uint32_t word = 0;
  uint64_t random_id = 0;
  std::map<uint32_t, Socket> sockets;  // by guest handle
  struct Peer {
    Endpoint host;
    uint16_t guest_port;
    uint32_t word;
  };
  std::vector<Peer> peers;
};

inline std::mutex registry_mutex;                 // guards the context list, words and every context's tables
inline std::vector<Context::State*> contexts;     // every live context
inline std::atomic<Context*> selected{nullptr};
inline std::atomic<bool> service_silent{false};

// The selected context, or a default one made from the environment on first use.
Context::State& Current();
uint32_t LocalAddress(const Context::State& s);
// Where the context's datagram socket bound to the guest port receives, if it has one.
std::optional<Endpoint> BoundEndpoint(const Context::State& s, uint16_t guest_port);

}  // namespace guest::net
