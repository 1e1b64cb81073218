#pragma once
// Helpers the Layer II decoder's bodies share: record words, the adapter calls and the bit reader's
// host-side steps.

#include <algorithm>
#include <cstdint>

#include "game/audio_b_base/mpeg_layouts.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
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
  // The moving fields. A loop of reads may work on its own copy (which the compiler then keeps in
  // registers) through the State forms below, and hands it back with state() when done.
  struct State {
    uint32_t cache, consumed, pos;
    int32_t count, left;
  };
  HeldReader(PPCContext& ctx, uint8_t* base, uint32_t reader) : ctx_(ctx), base_(base), r_(reader) { Take(); }
  ~HeldReader() { Flush(); }
  HeldReader(const HeldReader&) = delete;
  HeldReader& operator=(const HeldReader&) = delete;
  // Reads from the held cache inline; a refill, a long read or the end of data go the slow way.
  uint32_t Read(uint32_t n) { return Read(s_, n); }
  uint32_t Read(State& s, uint32_t n) {
    if (n == 0 || n > 24) return Slow(s, n);
    if (s.count < int32_t(n)) {
      if (s.left <= 3) return Slow(s, n);
      Top(base_, s);  // leaves at least 25 bits: more than three bytes were left
    }
    s.count -= int32_t(n);
    s.consumed += n;
    return uint32_t(uint64_t(s.cache) >> s.count) & ((1u << n) - 1);
  }
  // Whether n bits (at most 25) are held, after the refill that needs no region change: reading them
  // then takes no slow step.
  bool Holds(State& s, uint32_t n) {
    if (s.count >= int32_t(n)) return true;
    if (s.left <= 3) return false;
    Top(base_, s);
    return s.count >= int32_t(n);
  }
  State& state() { return s_; }
  void Flush() {
    using namespace reader;
    if (Flat()) {
      uint8_t* p = rex::HostPtr(base_, r_);
      rex::StoreBE32(p + kCache, s_.cache);
      rex::StoreBE32(p + kBitCount, uint32_t(s_.count));
      rex::StoreBE32(p + kBitsConsumed, s_.consumed);
      rex::StoreBE32(p + kBytesLeft, uint32_t(s_.left));
      rex::StoreBE32(p + kReadPos, s_.pos);
    } else {
      Set(base_, r_, kCache, s_.cache);
      Set(base_, r_, kBitCount, uint32_t(s_.count));
      Set(base_, r_, kBitsConsumed, s_.consumed);
      Set(base_, r_, kBytesLeft, uint32_t(s_.left));
      Set(base_, r_, kReadPos, s_.pos);
    }
  }

 private:
  uint32_t ReadSlow(uint32_t n);
  uint32_t Slow(State& s, uint32_t n) {
    s_ = s;
    const uint32_t v = ReadSlow(n);
    s = s_;
    return v;
  }
  // The refill while more than three bytes of the region are left: as many whole bytes as the cache
  // has room for, the next four bytes being the region's, so one word load when they lie on one side
  // of the high window.
  static void Top(const uint8_t* base, State& s) {
    const uint32_t take = std::min<uint32_t>(uint32_t(std::max(0, 32 - s.count)) / 8, uint32_t(s.left));
    if (take == 0) return;
    if (s.pos < rex::kHighWindowBase - 3 || (s.pos >= rex::kHighWindowBase && s.pos <= ~3u)) {
      const uint64_t word = rex::LoadBE32(rex::HostPtr(base, s.pos));
      s.cache = uint32_t((uint64_t(s.cache) << (8 * take)) | (word >> (32 - 8 * take)));
    } else {
      for (uint32_t i = 0; i < take; ++i) s.cache = (s.cache << 8) | rex::Load8(base, s.pos + i);
    }
    s.count += int32_t(8 * take);
    s.left -= int32_t(take);
    s.pos += take;
  }
  // The record's words through one host pointer unless it straddles the high window's start.
  bool Flat() const { return r_ <= rex::kHighWindowBase - reader::kSize || (r_ >= rex::kHighWindowBase && r_ <= ~0u - reader::kSize); }
  void Take() {
    using namespace reader;
    if (Flat()) {
      const uint8_t* p = rex::HostPtr(base_, r_);
      s_ = {rex::LoadBE32(p + kCache), rex::LoadBE32(p + kBitsConsumed), rex::LoadBE32(p + kReadPos),
            int32_t(rex::LoadBE32(p + kBitCount)), int32_t(rex::LoadBE32(p + kBytesLeft))};
    } else {
      s_ = {Get(base_, r_, kCache), Get(base_, r_, kBitsConsumed), Get(base_, r_, kReadPos),
            int32_t(Get(base_, r_, kBitCount)), int32_t(Get(base_, r_, kBytesLeft))};
    }
  }
  void Fill();
  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t r_;
  State s_;
};

// A run of reads that stays inside the reader's held region: with more than bits / 8 + 3 bytes of the
// region left, reads of at most `bits` bits in all never need a region change and never run short,
// so each is a bit test, now and then the word refill, and the extraction. The refills are the
// reader's own (as many whole bytes as the cache has room for), so the state handed back is the one
// the reader's reads leave.
class RegionRun {
 public:
  static bool Fits(const HeldReader::State& s, uint32_t bits) {
    if (s.count < 0 || s.count > 32 || s.left < 0 || uint32_t(s.left) < bits / 8 + 4) return false;
    return rex::HostContiguous(s.pos, uint32_t(s.left));
  }
  RegionRun(const uint8_t* base, const HeldReader::State& s)
      : cache_(s.cache), count_(s.count), at_(rex::HostPtr(base, s.pos)), start_(at_) {}
  // n from 0 to 24.
  uint32_t Read(uint32_t n) {
    if (count_ < int32_t(n)) {
      const uint32_t take = uint32_t(32 - count_) / 8;
      const uint64_t word = rex::LoadBE32(at_);
      cache_ = uint32_t((uint64_t(cache_) << (8 * take)) | (word >> (32 - 8 * take)));
      count_ += int32_t(8 * take);
      at_ += take;
    }
    count_ -= int32_t(n);
    read_ += n;
    return uint32_t(uint64_t(cache_) >> count_) & ((1u << n) - 1);
  }
  bool Holds(uint32_t) const { return true; }
  void End(HeldReader::State& s) const {
    const uint32_t taken = uint32_t(at_ - start_);
    s.cache = cache_, s.count = count_, s.pos += taken, s.left -= int32_t(taken), s.consumed += read_;
  }

 private:
  uint32_t cache_;
  int32_t count_;
  const uint8_t* at_;
  const uint8_t* start_;
  uint32_t read_ = 0;
};

// Runs body(reads) over the held reader, where reads.Read(n) (n at most 24) and reads.Holds(n) give
// what the reader's own give: a RegionRun when at most max_bits bits are read and they lie in the
// held region, the reader's reads on a local copy of its state otherwise.
template <typename Body>
[[gnu::always_inline]] inline void WithReads(HeldReader& reader, const uint8_t* base, uint32_t max_bits, Body&& body) {
  HeldReader::State s = reader.state();
  if (RegionRun::Fits(s, max_bits)) {
    RegionRun run(base, s);
    body(run);
    run.End(s);
  } else {
    struct {
      HeldReader& reader;
      HeldReader::State& s;
      bool Holds(uint32_t n) { return reader.Holds(s, n); }
      uint32_t Read(uint32_t n) { return reader.Read(s, n); }
    } held{reader, s};
    body(held);
  }
  reader.state() = s;
}

}  // namespace game::audio_b_base::mpeg::internal
