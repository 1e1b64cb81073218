// The MSB-first bit reader over a stream adapter: it holds one region of the input locked, moves whole
// bytes into a 32-bit cache and cycles the region when fewer than four bytes of it remain.
#include <algorithm>
#include <cstdint>

#include "game/audio_b_base/addresses.h"
#include "mpeg_internal.h"
#include "rex/function_table.h"

namespace game::audio_b_base::mpeg {
namespace internal {

uint32_t Available(PPCContext& ctx, uint8_t* base, uint32_t adapter, uint32_t side) {
  if (adapter == 0) return 0;
  return uint32_t(rex::CallVirtual(ctx, base, adapter, adapter::kAvailable, {side}));
}
void Lock(PPCContext& ctx, uint8_t* base, uint32_t adapter, uint32_t side, uint32_t wanted, uint32_t* start,
          uint32_t* size) {
  *start = *size = 0;
  if (adapter == 0) return;
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t region = frame.Local();
  Set(base, region, 0, 0);
  Set(base, region, 4, 0);
  rex::CallVirtual(ctx, base, adapter, adapter::kLock, {side, wanted, region});
  *start = Get(base, region, 0);
  *size = Get(base, region, 4);
}
void Pass(PPCContext& ctx, uint8_t* base, uint32_t adapter, uint32_t slot, uint32_t side, uint32_t start,
          uint32_t size) {
  if (adapter == 0) return;
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t region = frame.Local();
  Set(base, region, 0, start);
  Set(base, region, 4, size);
  rex::CallVirtual(ctx, base, adapter, slot, {side, region});
}

// One refill round: cycles the region when at most three bytes of it are left, then takes what fits.
// Answers the bytes taken.
uint32_t RefillOnce(PPCContext& ctx, uint8_t* base, uint32_t r) {
  using namespace reader;
  const int32_t count = int32_t(Get(base, r, kBitCount));
  const uint32_t room = uint32_t(std::max(0, 32 - count)) / 8;
  int32_t left = int32_t(Get(base, r, kBytesLeft));
  if (left <= 3) {
    const uint32_t source = Get(base, r, kSource);
    const uint32_t start = Get(base, r, kRegionStart), size = Get(base, r, kRegionSize);
    if (size != 0) {
      const uint32_t consumed = left <= 0 ? size : size - uint32_t(left);
      Pass(ctx, base, source, adapter::kDeliver, adapter::kSideWrite, start, consumed);
      if (left > 0)
        Pass(ctx, base, source, adapter::kReturn, adapter::kSideRead, start + consumed, uint32_t(left));
      else
        Pass(ctx, base, source, adapter::kReturn, adapter::kSideRead, 0, 0);
    }
    uint32_t s = 0, n = 0;
    Lock(ctx, base, source, adapter::kSideRead, Get(base, r, kLockSize), &s, &n);
    Set(base, r, kRegionStart, s);
    Set(base, r, kRegionSize, n);
    Set(base, r, kReadPos, s);
    Set(base, r, kBytesLeft, n);
    left = int32_t(n);
  }
  const uint32_t take = std::min<uint32_t>(room, uint32_t(std::max(left, 0)));
  if (take == 0 || take > 4) return 0;
  uint32_t cache = Get(base, r, kCache);
  uint32_t pos = Get(base, r, kReadPos);
  for (uint32_t i = 0; i < take; ++i) cache = (cache << 8) | rex::Load8(base, pos + i);
  Set(base, r, kCache, cache);
  Set(base, r, kBitCount, uint32_t(count) + 8 * take);
  Set(base, r, kBytesLeft, uint32_t(left) - take);
  Set(base, r, kReadPos, pos + take);
  return take;
}

// A region ends at the ring's end, so the bytes after the wrap come with the next lock: the refill
// goes on while the cache has room and the region ran dry, so a wrap never looks like the end.
void Refill(PPCContext& ctx, uint8_t* base, uint32_t r) {
  for (uint32_t round = 0; round < 3; ++round) {
    if (RefillOnce(ctx, base, r) == 0) return;
    if (int32_t(Get(base, r, reader::kBitCount)) > 24 || int32_t(Get(base, r, reader::kBytesLeft)) > 0) return;
  }
}

uint32_t ReadBits(PPCContext& ctx, uint8_t* base, uint32_t r, uint32_t n) {
  using namespace reader;
  if (n == 0) return 0;
  n = std::min(n, 32u);
  // A cache that holds a partial byte cannot take in more than 25 bits at once: wide reads go in two
  // parts, so they never mistake a full cache for the end of the data.
  if (n > 24) {
    const uint32_t high = ReadBits(ctx, base, r, n - 16);
    if (int32_t(Get(base, r, kBitCount)) < 16) Refill(ctx, base, r);
    const bool whole = int32_t(Get(base, r, kBitCount)) >= 16;
    const uint32_t low = ReadBits(ctx, base, r, 16);
    return whole ? (high << 16) | low : 0;
  }
  if (int32_t(Get(base, r, kBitCount)) < int32_t(n)) Refill(ctx, base, r);
  const uint32_t count = Get(base, r, kBitCount);
  if (int32_t(count) < int32_t(n)) {
    Set(base, r, kBitsConsumed, Get(base, r, kBitsConsumed) + count);
    Set(base, r, kBitCount, 0);
    return 0;
  }
  const uint32_t cache = Get(base, r, kCache);
  const uint32_t mask = n == 32 ? 0xFFFFFFFFu : (1u << n) - 1;
  Set(base, r, kBitCount, count - n);
  Set(base, r, kBitsConsumed, Get(base, r, kBitsConsumed) + n);
  return (uint32_t(uint64_t(cache) >> (count - n))) & mask;
}

// The refill: while more than three bytes of the region are left it is one round that needs no
// cycling (the cache is full after it or bytes are still left), done here; otherwise the reader's own.
void HeldReader::Fill() {
  if (s_.left <= 3) {
    Flush();
    Refill(ctx_, base_, r_);
    Take();
    return;
  }
  Top(base_, s_);
}
uint32_t HeldReader::ReadSlow(uint32_t n) {
  if (n == 0) return 0;
  if (n > 24) {
    Flush();
    const uint32_t v = ReadBits(ctx_, base_, r_, n);
    Take();
    return v;
  }
  if (s_.count < int32_t(n)) Fill();
  if (s_.count < int32_t(n)) {
    s_.consumed += uint32_t(s_.count);
    s_.count = 0;
    return 0;
  }
  s_.count -= int32_t(n);
  s_.consumed += n;
  return uint32_t(uint64_t(s_.cache) >> s_.count) & ((1u << n) - 1);
}

uint32_t ReadableBytes(PPCContext& ctx, uint8_t* base, uint32_t r) {
  using namespace reader;
  const int32_t left = int32_t(Get(base, r, kBytesLeft));
  return Get(base, r, kBitCount) / 8 + uint32_t(std::max(left, 0)) +
         Available(ctx, base, Get(base, r, kSource), adapter::kSideRead);
}

}  // namespace internal

namespace {
using namespace internal;

void StartingState(PPCContext& ctx, uint8_t* base, uint32_t r, uint32_t source) {
  Zero(base, r, reader::kSize);
  Set(base, r, reader::kInitialised, 1);
  Set(base, r, reader::kSource, source);
  const uint32_t readable = Available(ctx, base, source, adapter::kSideRead);
  const uint32_t writable = Available(ctx, base, source, adapter::kSideWrite);
  const int32_t capacity = int32_t(readable + writable);
  Set(base, r, reader::kCapacity, uint32_t(capacity));
  Set(base, r, reader::kLockSize, uint32_t(capacity / 4));
}

// SndBBitReaderCreate(source, area, size) -> reader or 0.
void SndBBitReaderCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t source = uint32_t(ctx.r3), area = uint32_t(ctx.r4), size = uint32_t(ctx.r5);
  ctx.r3 = 0;
  if (int32_t(size) < int32_t(reader::kArea)) return;
  const uint32_t r = AlignUp(area, 8);
  if (uint64_t(r) + reader::kSize > uint64_t(area) + size) return;
  StartingState(ctx, base, r, source);
  ctx.r3 = r;
}
// SndBBitReaderInit(reader, source).
void SndBBitReaderInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3), source = uint32_t(ctx.r4);
  if (r != 0) StartingState(ctx, base, r, source);
}
void SndBBitReaderRefill(PPCContext& ctx, uint8_t* base) { Refill(ctx, base, uint32_t(ctx.r3)); }
// SndBBitReaderEnsure(reader, n) -> 1 when n bits are there.
void SndBBitReaderEnsure(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3), n = uint32_t(ctx.r4);
  if (int32_t(Get(base, r, reader::kBitCount)) < int32_t(n)) Refill(ctx, base, r);
  ctx.r3 = int32_t(Get(base, r, reader::kBitCount)) >= int32_t(n) ? 1 : 0;
}
void SndBBitReaderRead(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = ReadBits(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4));
}

}  // namespace

REX_GUEST_FUNCTION(ba::decoders::kSndBBitReaderCreate, SndBBitReaderCreate)
REX_GUEST_FUNCTION(ba::decoders::kSndBBitReaderInit, SndBBitReaderInit)
REX_GUEST_FUNCTION(ba::decoders::kSndBBitReaderRefill, SndBBitReaderRefill)
REX_GUEST_FUNCTION(ba::decoders::kSndBBitReaderEnsure, SndBBitReaderEnsure)
REX_GUEST_FUNCTION(ba::decoders::kSndBBitReaderRead, SndBBitReaderRead)

}  // namespace game::audio_b_base::mpeg
