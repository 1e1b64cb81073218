// In-place unpacking of packed blobs: a backward LZ bit stream expanded from the end of the output
// towards its start, so that the output may overwrite input already consumed.
#include <cstring>

#include "rex/guest_range.h"
#include "services_internal.h"

namespace game::audio_b_files {
namespace {

using namespace internal;

// The smallest blob: 16 header bytes and the 256 stored bytes.
constexpr uint32_t kMinBlob = 16 + packed::kRawTail;

// Reads bits from a stream consumed backwards; a field fails only when the bits it needs are not
// there (the stream's start reached).
class BackwardBits {
 public:
  BackwardBits(const uint8_t* host, uint64_t start, uint64_t end) : host_(host), start_(start), r_(end) {}
  void Refill() {
    while (avail_ <= 24 && ShiftIn()) {
    }
  }
  bool ShiftIn() {
    if (r_ == start_) return false;
    --r_;
    bits_ = (bits_ << 8) | host_[r_ - start_];
    avail_ += 8;
    return true;
  }
  bool Take(int n, uint32_t& v) {
    if (avail_ < n) return false;
    avail_ -= n;
    v = uint32_t(bits_ >> avail_) & ((1u << n) - 1);
    return true;
  }
  uint64_t position() const { return r_; }

 private:
  const uint8_t* host_;
  uint64_t start_, r_;
  uint64_t bits_ = 0;
  int avail_ = 0;
};

bool ReadLength(BackwardBits& in, uint64_t& length) {
  uint32_t v = 0;
  length = 3;
  if (!in.Take(2, v)) return false;
  length += v;
  if (v != 3) return true;
  if (!in.Take(3, v)) return false;
  length += v;
  if (v != 7) return true;
  if (!in.Take(5, v)) return false;
  length += v;
  if (v != 31) return true;
  do {
    in.ShiftIn();
    if (!in.Take(8, v)) return false;
    length += v;
  } while (v == 255);
  return true;
}

// Decodes into output .. output + k; the bytes produced (k) or 0. Guest positions are kept in 64 bits
// so that no check can wrap.
uint32_t UnpackCore(uint8_t* base, uint32_t stream, uint32_t m, uint32_t out, uint32_t k) {
  if (k == 0) return 0;
  const uint8_t* hs = m == 0 ? nullptr : rex::GuestRangePointer(base, stream, m);
  uint8_t* ho = rex::GuestRangeWritablePointer(base, out, k);
  if ((m != 0 && hs == nullptr) || ho == nullptr) return 0;
  const bool overlap = stream <= out;
  const uint64_t begin = out, end = uint64_t(out) + k;
  BackwardBits in(hs, stream, uint64_t(stream) + m);
  uint64_t w = end;
  while (w > begin) {
    in.Refill();
    uint32_t flag = 0;
    if (!in.Take(1, flag)) return 0;
    if (flag == 0) {
      uint32_t byte = 0;
      if (!in.Take(8, byte)) return 0;
      if (overlap && in.position() > w - 1) return 0;
      --w;
      ho[w - begin] = uint8_t(byte);
      continue;
    }
    uint32_t d = 0;
    uint64_t length = 0;
    if (!in.Take(13, d) || !ReadLength(in, length)) return 0;
    if (length > w - begin) return 0;                         // would write below the output
    if (w - 1 + d + 3 >= end) return 0;                       // would copy from beyond the output
    if (overlap && in.position() + length > w) return 0;      // would overwrite unread input
    for (uint64_t i = 0; i < length; ++i) {
      --w;
      ho[w - begin] = ho[w + d + 3 - begin];
    }
  }
  return k;
}

void SndBUnpackCore(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = UnpackCore(base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), rex::Low32(ctx.r5), rex::Low32(ctx.r6));
}

int32_t PayloadSize(const uint8_t* base, uint32_t blob, int32_t size) {
  if (size < 12) return -1;
  const uint32_t at = blob + packed::kPayloadSizeOffset;
  return int32_t(rex::Load8(base, at) | rex::Load8(base, at + 1) << 8 | rex::Load8(base, at + 2) << 16 |
                 uint32_t(rex::Load8(base, at + 3)) << 24);
}

void SndBPackedPayloadSize(PPCContext& ctx, uint8_t* base) {
  const int32_t size = PayloadSize(base, rex::Low32(ctx.r3), S(ctx.r4));
  if (rex::Low32(ctx.r5) != 0) rex::Store32(base, rex::Low32(ctx.r5), uint32_t(size));
  ctx.r3 = uint64_t(int64_t(size));
}

// An expanded size past 0x7FFFFFFF would turn negative: invalid as well.
void SndBUnpackedSize(PPCContext& ctx, uint8_t* base) {
  const int32_t payload = PayloadSize(base, rex::Low32(ctx.r3), S(ctx.r4));
  const int64_t total = int64_t(payload) + packed::kRawTail;
  const int32_t result = payload < 0 || total > 0x7FFFFFFF ? -1 : int32_t(total);
  if (rex::Low32(ctx.r5) != 0) rex::Store32(base, rex::Low32(ctx.r5), uint32_t(result));
  ctx.r3 = uint64_t(int64_t(result));
}

// A blob too short to hold its header and stored bytes fails; a payload of 0 gives just the 256
// stored bytes.
void SndBUnpackInPlace(PPCContext& ctx, uint8_t* base) {
  const uint32_t scratch = rex::Low32(ctx.r3), blob = rex::Low32(ctx.r4), buffer = rex::Low32(ctx.r6);
  const int32_t n = S(ctx.r5), total = S(ctx.r7);
  ctx.r3 = 0;
  if (n < int32_t(kMinBlob) || total < int32_t(packed::kRawTail)) return;
  const uint8_t* tail = rex::GuestRangePointer(base, blob + uint32_t(n) - packed::kRawTail, packed::kRawTail);
  uint8_t* saved = rex::GuestRangeWritablePointer(base, scratch, packed::kScratchSize);
  uint8_t* head = rex::GuestRangeWritablePointer(base, buffer, packed::kRawTail);
  if (tail == nullptr || saved == nullptr || head == nullptr) return;
  std::memmove(saved + 4, tail, packed::kRawTail);
  const uint32_t k = uint32_t(total) - packed::kRawTail;
  const uint32_t produced = UnpackCore(base, blob, uint32_t(n) - packed::kRawTail, buffer + packed::kRawTail, k);
  if (k != 0 && produced == 0) return;
  std::memmove(head, saved + 4, packed::kRawTail);
  ctx.r3 = produced + packed::kRawTail;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBPackedPayloadSize, SndBPackedPayloadSize)
REX_GUEST_FUNCTION(addr::kSndBUnpackedSize, SndBUnpackedSize)
REX_GUEST_FUNCTION(addr::kSndBUnpackInPlace, SndBUnpackInPlace)
REX_GUEST_FUNCTION(addr::kSndBUnpackCore, SndBUnpackCore)

}  // namespace game::audio_b_files
