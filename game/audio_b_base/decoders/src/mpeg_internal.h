#pragma once
// Helpers the Layer II decoder's bodies share: record words, the adapter calls and the bit reader's
// host-side steps.

#include <algorithm>
#include <cstdint>

#include "game/audio_b_base/mpeg_layouts.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/env.h"
#include "rex/ppc_context.h"

namespace game::audio_b_base::mpeg::internal {

inline uint32_t Get(const uint8_t* base, uint32_t record, uint32_t offset) { return rex::Load32(base, record + offset); }
inline void Set(uint8_t* base, uint32_t record, uint32_t offset, uint32_t v) { rex::Store32(base, record + offset, v); }
inline void Zero(uint8_t* base, uint32_t at, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) rex::Store8(base, at + i, 0);
}
inline uint32_t AlignUp(uint32_t v, uint32_t a) { return (v + a - 1) & ~(a - 1); }

// False when KV_MPEG_SSE2 is on: the kernels then take their SSE2-only forms whatever the processor
// has (their results are the same bit for bit), so that path can be run and checked anywhere.
inline bool BeyondSse2() {
  static const bool beyond = !rex::env::Flag("KV_MPEG_SSE2", false);
  return beyond;
}

// Adapter operations; a region travels as the address of an 8-byte {start, size} record.
uint32_t Available(PPCContext& ctx, uint8_t* base, uint32_t adapter, uint32_t side);
void Lock(PPCContext& ctx, uint8_t* base, uint32_t adapter, uint32_t side, uint32_t wanted, uint32_t* start,
          uint32_t* size);
void Pass(PPCContext& ctx, uint8_t* base, uint32_t adapter, uint32_t slot, uint32_t side, uint32_t start, uint32_t size);

// The reader's steps.
void Refill(PPCContext& ctx, uint8_t* base, uint32_t reader);
uint32_t ReadBits(PPCContext& ctx, uint8_t* base, uint32_t reader, uint32_t n);
// Bytes the reader can still hand out: cached whole bytes, the unread rest of its region and what the
// source holds readable.
uint32_t ReadableBytes(PPCContext& ctx, uint8_t* base, uint32_t reader);

// A reader's moving fields held in host variables over a run of reads (a granule's codes), so each
// read does not go through the guest record; written back by Flush, by the destructor and before any
// refill that must cycle the region. Its reads give what ReadBits gives, field for field.
class HeldReader {
 public:
  HeldReader(PPCContext& ctx, uint8_t* base, uint32_t reader);
  ~HeldReader() { Flush(); }
  HeldReader(const HeldReader&) = delete;
  HeldReader& operator=(const HeldReader&) = delete;
  // Reads from the held cache inline; a refill, a long read or the end of data go the slow way.
  uint32_t Read(uint32_t n) {
    if (n == 0 || n > 24) return ReadSlow(n);
    if (count_ < int32_t(n)) {
      if (left_ <= 3) return ReadSlow(n);
      Top();  // leaves at least 25 bits: more than three bytes were left
    }
    count_ -= int32_t(n);
    consumed_ += n;
    return uint32_t(uint64_t(cache_) >> count_) & ((1u << n) - 1);
  }
  void Flush();

 private:
  uint32_t ReadSlow(uint32_t n);
  // The refill while more than three bytes of the region are left: as many whole bytes as the cache
  // has room for, the next four bytes being the region's, so one word load when they lie on one side
  // of the high window.
  void Top() {
    const uint32_t take = std::min<uint32_t>(uint32_t(std::max(0, 32 - count_)) / 8, uint32_t(left_));
    if (take == 0) return;
    if (pos_ < rex::kHighWindowBase - 3 || (pos_ >= rex::kHighWindowBase && pos_ <= ~3u)) {
      const uint64_t word = rex::LoadBE32(rex::HostPtr(base_, pos_));
      cache_ = uint32_t((uint64_t(cache_) << (8 * take)) | (word >> (32 - 8 * take)));
    } else {
      for (uint32_t i = 0; i < take; ++i) cache_ = (cache_ << 8) | rex::Load8(base_, pos_ + i);
    }
    count_ += int32_t(8 * take);
    left_ -= int32_t(take);
    pos_ += take;
  }
  void Take();
  void Fill();
  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t r_, cache_, consumed_, pos_;
  int32_t count_, left_;
};

}  // namespace game::audio_b_base::mpeg::internal
