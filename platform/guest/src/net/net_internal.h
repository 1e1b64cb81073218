#pragma once
// What the socket calls and the link probes share inside the network stand-in.

#include <array>
#include <cstdint>
#include <vector>
#include <optional>

#include "guest/net.h"

namespace guest::net::internal {

// The address word of the selected network context (the process default when none is selected).
uint32_t SelectedWord();
// Probe result records: tracked when handed out, so a release frees only what was handed out.
void TrackRecord(uint32_t record);
// The probe service drops a context's listener when the context ends, and a lookup when its record
// is released (it never writes a released record).
void ForgetListener(uint32_t word);
void ForgetRecord(uint32_t record);
// A non-blocking datagram socket on 127.0.0.1 at an ephemeral port; -1 on failure.
int OpenLoopbackSocket(Endpoint& bound);
// The session service drops a context's console (its endpoint and listed sessions) when it ends.
void ForgetConsole(uint32_t word);

// Stream listeners (the messaging library's instances) by context word and guest port.
struct Site {
  uint32_t word = 0;
  ContextOptions options;
};
// The selected context's word and options.
Site SelectedSite();
// False when that guest port of the context has a listener already.
bool AddStreamListener(uint32_t word, uint16_t guest_port, const Endpoint& host);
void ForgetStreamListener(uint32_t word, uint16_t guest_port);
// Where a stream to (word, guest port) connects, seen from the selected context: a listener of a
// context in this process, a named peer on that guest port, or beyond loopback the word's own
// address at base + guest port. Empty: nobody to reach.
std::optional<Endpoint> ResolveStream(uint32_t word, uint16_t guest_port);
// The selected context's 36-byte title address block (as NetXNetGetTitleXnAddr lays it, big-endian).
std::array<uint8_t, 36> TitleAddressBlock();
// The consoles a search of the selected context asks: every other context of this process.
std::vector<uint32_t> DiscoveryWords();

}  // namespace guest::net::internal
