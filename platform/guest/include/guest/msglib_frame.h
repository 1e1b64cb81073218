#pragma once
// Frames of the messaging library on a host TCP stream. Every frame is a 32-bit big-endian length
// (of everything after it), one kind byte and the kind's body. TCP already keeps the bytes reliable
// and in order; the frames add message boundaries, the connection handshake and liveness.
//
// Limits: a whole frame (length word included) holds at most 4 KiB; the opening payload of a
// connection request and the reply attached to an accept or a refusal hold at most 1200 bytes.
// A reader that meets a frame past these limits, an unknown kind or a malformed body stops for
// good: the connection it reads is closed by its owner.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace guest::msglib {

constexpr size_t kMaxFrameBytes = 4096;   // length word included
constexpr size_t kMaxHandshakePayload = 1200;
constexpr size_t kLengthBytes = 4;
constexpr size_t kDataHeaderBytes = 8;    // target, send flags
constexpr size_t kMaxDataPayload = kMaxFrameBytes - kLengthBytes - 1 - kDataHeaderBytes;

enum class FrameKind : uint8_t {
  kOpen = 1,       // connection request with its opening payload
  kAccept = 2,     // request accepted, with the reply payload
  kReject = 3,     // request refused, with the reply payload
  kData = 4,       // target, send flags, message bytes
  kClose = 5,      // orderly close; empty body
  kHeartbeat = 6,  // keeps a quiet connection alive; empty body
};

struct Frame {
  FrameKind kind = FrameKind::kHeartbeat;
  uint32_t target = 0;  // data frames only
  uint32_t flags = 0;   // data frames only
  std::vector<uint8_t> payload;
  bool operator==(const Frame&) const = default;
};

// Why a frame cannot be encoded or was refused by the reader; empty when it is sound.
std::optional<std::string> FrameProblem(FrameKind kind, size_t payload_bytes);

// Appends the frame's bytes to out; false (out unchanged) when the frame breaks a limit.
bool EncodeFrame(const Frame& frame, std::vector<uint8_t>& out);

// Cuts frames out of a byte stream that arrives in pieces of any size.
class FrameReader {
 public:
  void Feed(std::span<const uint8_t> bytes);
  // The next whole frame, or nothing when more bytes are needed or the stream has failed.
  std::optional<Frame> Next();
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  size_t buffered() const { return buffer_.size() - read_; }

 private:
  std::vector<uint8_t> buffer_;
  size_t read_ = 0;
  std::string error_;
};

}  // namespace guest::msglib
