#pragma once
// The network messaging library as the guest sees it (the functions are at kMsgLib* in
// guest/imports.h). An instance lives in the network context that was selected when it was
// created and listens there on the host port of its guest port; its connections run on a network
// service thread of their own (guest/msglib_engine.h) at the runtime's millisecond tick.
//
// Events are records in guest memory, written only by MsgLibNextEvent and freed by
// MsgLibReleaseEvent; fields are big-endian:
//   +0 record size, +4 kind, +8 connection (kind 8: the request), +12 context,
//   kind 1: +16 target, +20 send flags, +28 payload address, +32 payload length;
//   kind 7: +16 discriminator (always 0 here), +20 status (1 connected, 2 refused or failed,
//           3 disconnected), +24 result code, +28 reply address, +32 reply length;
//   kind 8: +22 payload address, +26 payload length (both unaligned);
//   the payload bytes follow at +36.
// The instance's flag says whether it takes connection requests: while it is clear a request is
// refused at once with an empty reply, and clearing it refuses the requests queued and not yet
// taken. An instance starts with the flag clear.

#include <cstdint>
#include <optional>

namespace guest::msglib {

namespace event {
constexpr uint32_t kSize = 0, kKind = 4, kConnection = 8, kContext = 12;
constexpr uint32_t kTarget = 16, kSendFlags = 20;
constexpr uint32_t kDiscriminator = 16, kStatus = 20, kResult = 24;
constexpr uint32_t kPayload = 28, kLength = 32;
constexpr uint32_t kRequestPayload = 22, kRequestLength = 26;
constexpr uint32_t kHeaderSize = 36;
}  // namespace event

constexpr uint32_t kKindData = 1, kKindStatus = 7, kKindRequest = 8;
constexpr uint32_t kStatusConnected = 1, kStatusRefused = 2, kStatusDisconnected = 3;
constexpr uint16_t kRoomPort = 1001;
// Liveness on the runtime's millisecond tick: a heartbeat after this long without sending, while
// the owner keeps taking events; a peer heard nothing from for the time-out is lost.
constexpr uint64_t kHeartbeatMs = 500;
constexpr uint64_t kTimeoutMs = 3000;
constexpr uint32_t kMaxSendBuffers = 16;

// Instances alive (tests check that a lobby released its own).
uint32_t LiveInstances();
// The millisecond tick at which a guest connection last heard from its peer; none for an unknown
// handle. Tests wait on it rather than sleeping while the service threads exchange heartbeats.
std::optional<uint64_t> LastHeardMs(uint32_t connection);
// Blocks until every instance's service thread has finished a round at or past the host tick, so
// what a moved fake clock brings (heartbeats out, silent peers lost) is done before the caller
// looks. False when a round did not come within ten seconds.
bool WaitForServiceStep(uint64_t host_tick);
// Blocks until what the instances of this process have queued is sent and what they sent one
// another is in the receivers' event queues (tests run consoles frame by frame and wait here between
// frames, so a message takes one frame whatever the threads' scheduling). False after ten seconds.
bool WaitForDelivery();

}  // namespace guest::msglib
