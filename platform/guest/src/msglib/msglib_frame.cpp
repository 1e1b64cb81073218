/*
 * Converts message frames to and from a byte stream. Each frame is a big-endian length, a kind
 * byte, two extra words for data frames, then the payload. EncodeFrame appends to a caller's
 * buffer, while FrameReader collects chunks through Feed and Next takes out one frame per call.
 * Both directions apply the size limits in FrameProblem.
 */
#include "guest/msglib_frame.h"

#include <algorithm>

namespace guest::msglib {
namespace {

uint32_t ReadBe32(const uint8_t* p) {
  // Widened before shifting, since a byte promotes to signed int and a high bit shifted by 24
  // would not fit.
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void WriteBe32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v >> 24));
  out.push_back(uint8_t(v >> 16));
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}

// Must stay in step with the kinds FrameProblem switches on, or Next rejects a kind that
// EncodeFrame accepts.
bool KnownKind(uint8_t kind) { return kind >= 1 && kind <= 6; }

}  // namespace

std::optional<std::string> FrameProblem(FrameKind kind, size_t payload_bytes) {
  switch (kind) {
    case FrameKind::kOpen:
    case FrameKind::kAccept:
    case FrameKind::kReject:
      if (payload_bytes > kMaxHandshakePayload)
        return "handshake payload of " + std::to_string(payload_bytes) + " bytes exceeds " +
               std::to_string(kMaxHandshakePayload);
      return std::nullopt;
    case FrameKind::kData:
      if (payload_bytes > kMaxDataPayload)
        return "message of " + std::to_string(payload_bytes) + " bytes exceeds " +
               std::to_string(kMaxDataPayload);
      return std::nullopt;
    case FrameKind::kClose:
    case FrameKind::kHeartbeat:
      if (payload_bytes != 0) return "control frame with a body";
      return std::nullopt;
  }
  return "unknown frame kind " + std::to_string(unsigned(kind));
}

bool EncodeFrame(const Frame& frame, std::vector<uint8_t>& out) {
  // Checked before the first write, so a refused frame leaves out untouched.
  if (FrameProblem(frame.kind, frame.payload.size())) return false;
  const bool data = frame.kind == FrameKind::kData;
  // The length excludes its own four bytes: a data frame with a 5-byte payload writes 1 + 8 + 5 =
  // 14.
  const size_t body = 1 + (data ? kDataHeaderBytes : 0) + frame.payload.size();
  WriteBe32(out, uint32_t(body));
  out.push_back(uint8_t(frame.kind));
  if (data) {
    WriteBe32(out, frame.target);
    WriteBe32(out, frame.flags);
  }
  out.insert(out.end(), frame.payload.begin(), frame.payload.end());
  return true;
}

void FrameReader::Feed(std::span<const uint8_t> bytes) {
  if (failed()) return;
  // Drop what was consumed before growing, so a long-lived connection keeps a small buffer.
  if (read_ > 0 && read_ * 2 >= buffer_.size()) {
    // With 60 of 100 bytes read, 40 move to the front; the move never exceeds what is dropped.
    buffer_.erase(buffer_.begin(), buffer_.begin() + std::ptrdiff_t(read_));
    read_ = 0;
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

std::optional<Frame> FrameReader::Next() {
  if (failed()) return std::nullopt;
  const size_t have = buffer_.size() - read_;
  if (have < kLengthBytes) return std::nullopt;
  const uint8_t* p = buffer_.data() + read_;
  const uint32_t length = ReadBe32(p);
  // The length is checked before waiting for the body: an oversized frame fails at once instead
  // of making the reader buffer up to 4 GiB.
  if (length == 0) {
    error_ = "empty frame";
    return std::nullopt;
  }
  if (length > kMaxFrameBytes - kLengthBytes) {
    error_ = "frame of " + std::to_string(length) + " bytes exceeds " + std::to_string(kMaxFrameBytes);
    return std::nullopt;
  }
  if (have < kLengthBytes + 1) return std::nullopt;
  const uint8_t kind = p[kLengthBytes];
  if (!KnownKind(kind)) {
    error_ = "unknown frame kind " + std::to_string(kind);
    return std::nullopt;
  }
  // read_ has not moved yet, so the next call parses this frame again from its length.
  if (have < kLengthBytes + length) return std::nullopt;

  Frame frame;
  frame.kind = FrameKind(kind);
  const uint8_t* body = p + kLengthBytes + 1;
  size_t body_bytes = length - 1;
  if (frame.kind == FrameKind::kData) {
    // Without this check the subtraction below would wrap and the header reads could run into the
    // following frame.
    if (body_bytes < kDataHeaderBytes) {
      error_ = "data frame without its header";
      return std::nullopt;
    }
    frame.target = ReadBe32(body);
    frame.flags = ReadBe32(body + 4);
    body += kDataHeaderBytes;
    body_bytes -= kDataHeaderBytes;
  }
  if (auto problem = FrameProblem(frame.kind, body_bytes)) {
    error_ = *problem;
    return std::nullopt;
  }
  // Copied out, because a later Feed may shift or reallocate the buffer.
  frame.payload.assign(body, body + body_bytes);
  read_ += kLengthBytes + length;
  return frame;
}

}  // namespace guest::msglib
