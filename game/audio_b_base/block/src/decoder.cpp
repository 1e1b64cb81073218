// The block-audio decoder's records, work area and set-up: the reference-counted module start, the
// creation of a decoder inside a caller's work area (records, synthesis areas, block buffer), the set-up
// from the stream's first bytes in up to two pieces, the getters, the sample range and the release.
//
// The stream bytes are outside input: the pieces are clamped to the block buffer (in 64 bits, so a
// huge second size cannot wrap), a rejected header is scanned for its next start only within the
// first piece, and a header is checked against the decoder before anything of it is committed.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "game/audio_b_base/addresses.h"
#include "block_internal.h"
#include "game/audio_b_base/block_layouts.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace game::audio_b_base {
namespace {

using namespace block;
using namespace block::internal;


// Only the call that takes the count from 0 to 1 starts the lower modules, kernels first and
// header module after; later calls just raise the count. The count is stored before those calls
// run, and Create refuses to work until it is positive.
void SndBBlockDecoderInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t count = rex::Load32(base, addr::kBlockDecoderUseCount) + 1;
  rex::Store32(base, addr::kBlockDecoderUseCount, count);
  if (count == 1) {
    rex::CallGuest(ctx, base, addr::kSndBBlockKernelStart, {});
    rex::CallGuest(ctx, base, addr::kSndBBlockHeaderCountUp, {});
    rex::CallGuest(ctx, base, addr::kSndBBlockHeaderStart, {});
  }
  ctx.r3 = 0;
}

// Mirrors Init: the old count decides, so the stops run only when it falls from 1 to 0, and in the
// reverse order of the starts. Each Init therefore needs exactly one Finish.
void SndBBlockDecoderFinish(PPCContext& ctx, uint8_t* base) {
  const uint32_t old = rex::Load32(base, addr::kBlockDecoderUseCount);
  rex::Store32(base, addr::kBlockDecoderUseCount, old - 1);
  if (old == 1) {
    rex::CallGuest(ctx, base, addr::kSndBBlockHeaderStop, {});
    rex::CallGuest(ctx, base, addr::kSndBBlockHeaderCountDown, {});
    rex::CallGuest(ctx, base, addr::kSndBBlockKernelStop, {});
  }
  ctx.r3 = 0;
}

// Clears each channel's synthesis history and zeroes its pointer, so a second release finds
// nothing left to do. The records and block buffer stay where they are, because all of them lie in
// the caller's work area and nothing is freed here.
void SndBBlockDecoderRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t d = uint32_t(ctx.r3);
  // The record has only kMaxChannels slots, so a larger stored capacity must not drive the loop
  // past them.
  const uint32_t capacity = std::min(Get(base, d, decoder::kCapacity), kMaxChannels);
  for (uint32_t c = 0; c < capacity; ++c) {
    const uint32_t record = Get(base, d, decoder::kChannelSlots + 4 * c);
    if (record == 0) continue;
    const uint32_t area = Get(base, record, channel::kSynthesis);
    if (area == 0) continue;
    rex::CallGuest(ctx, base, addr::kSndBBlockClearHistory, {area});
    Set(base, record, channel::kSynthesis, 0);
  }
  ctx.r3 = kDecoderOk;
}

// Returns the decoder to its state before set-up while keeping the records, synthesis areas and
// block buffer that Create placed. SetUp has to succeed again before the getters return values.
void SndBBlockDecoderReset(PPCContext& ctx, uint8_t* base) {
  const uint32_t d = uint32_t(ctx.r3);
  const uint32_t capacity = std::min(Get(base, d, decoder::kCapacity), kMaxChannels);
  for (uint32_t c = 0; c < capacity; ++c) {
    const uint32_t record = Get(base, d, decoder::kChannelSlots + 4 * c);
    const uint32_t area = record != 0 ? Get(base, record, channel::kSynthesis) : 0;
    if (area != 0) rex::CallGuest(ctx, base, addr::kSndBBlockClearHistory, {area});
  }
  Set(base, d, decoder::kHeaderSize, 0);
  // State 0 is outside the range 1 to 10, so NeedsBlock answers 1 after a reset.
  Set(base, d, decoder::kBlockState, 0);
  rex::Store64(base, d + decoder::kSkip, 0);
  // Skipping nothing with the largest signed 64-bit count remaining is the default range, which
  // holds until SetRange replaces both values.
  rex::Store64(base, d + decoder::kRemaining, uint64_t(std::numeric_limits<int64_t>::max()));
  ctx.r3 = kDecoderOk;
}

// SndBBlockDecoderCreate(channels, plain, work, size, out) -> 0, 5 (module not started), 7 (block
// buffer or a synthesis area does not fit, or more channels than the record has slots), 8 (records do
// not fit).
uint32_t Create(PPCContext& ctx, uint8_t* base, int32_t channels, bool plain, uint32_t work, uint32_t size,
                uint32_t out) {
  // The count is read as signed, so one that has dropped below zero also counts as not started.
  if (int32_t(rex::Load32(base, addr::kBlockDecoderUseCount)) <= 0) return kDecoderNotStarted;
  if (channels < 0 || channels > int32_t(kMaxChannels)) return kDecoderAreaTooSmall;
  // The records must lie inside the area before anything is written.
  const uint64_t d = (uint64_t(work) + 15) & ~uint64_t(15);
  // Adds up the layout in 64 bits so the sum cannot wrap. It rounds up before every record and
  // synthesis area, while the placement below rounds only before records, so this total is never
  // smaller than the final cursor. For example, work 0x1004 puts the decoder at 0x1010, and the 12
  // bytes of padding count as used.
  uint64_t needed = d + decoder::kSize;
  for (int32_t c = 0; c < channels; ++c) {
    needed = ((needed + 15) & ~uint64_t(15)) + channel::kSize;
    if (!plain) needed = ((needed + 15) & ~uint64_t(15)) + synthesis::kReserved;
  }
  // An area may end exactly at the top of the 32-bit space: work 0xFFFF0000 with size 0x10000
  // passes, and one byte more is refused. This check comes before the clear, so on this path
  // neither the area nor out is touched.
  if (uint64_t(work) + size > (uint64_t(1) << 32)) return kDecoderRecordsDoNotFit;

  // The later steps rely on this clear: unused channel slots and, for a plain decoder, the
  // synthesis pointers stay 0, which Release and Reset take as nothing to clear. An area too small
  // for the records is still cleared before it is refused.
  rex::CallGuest(ctx, base, guest::kMemset, {work, 0, size});
  rex::Store32(base, out, 0);
  if (needed - work > size) return kDecoderRecordsDoNotFit;
  uint32_t cursor = uint32_t(d) + decoder::kSize;
  for (int32_t c = 0; c < channels; ++c) {
    cursor = (cursor + 15) & ~15u;
    Set(base, uint32_t(d), decoder::kChannelSlots + 4 * uint32_t(c), cursor);
    const uint32_t record = cursor;
    cursor += channel::kSize;
    if (!plain) {
      // The returned address is rounded up to 16 and can lie up to 15 bytes past the cursor, so
      // kReserved has to cover that padding as well as the area itself.
      const uint32_t area = rex::CallGuestU32(ctx, base, addr::kSndBBlockClearAligned, {cursor, synthesis::kReserved});
      Set(base, record, channel::kSynthesis, area);
      cursor += synthesis::kReserved;
      if (area == 0) {
        // The capacity is still 0 from the clear, so it is set to the records placed so far;
        // otherwise Release would visit none of them.
        Set(base, uint32_t(d), decoder::kCapacity, uint32_t(c + 1));
        rex::CallGuest(ctx, base, addr::kSndBBlockDecoderRelease, {d});
        return kDecoderAreaTooSmall;
      }
    }
  }
  // Cannot go below zero, because the cursor never passes the total checked above. If work + size
  // is exactly 2^32 the sum wraps to 0, but the 32-bit subtraction still gives the right rest.
  const uint32_t rest = work + size - cursor;
  if (rest < kBlockBufferPerChannel * uint32_t(channels) + kBlockBufferExtra) return kDecoderAreaTooSmall;
  Set(base, uint32_t(d), decoder::kBlockBuffer, cursor);
  Set(base, uint32_t(d), decoder::kBlockBufferCapacity, rest);
  // Must precede Reset, which walks as many channel slots as the capacity says.
  Set(base, uint32_t(d), decoder::kCapacity, uint32_t(channels));
  rex::CallGuest(ctx, base, addr::kSndBBlockDecoderReset, {d});
  // Written last, so the caller gets a non-zero decoder only when creation succeeded.
  rex::Store32(base, out, uint32_t(d));
  return kDecoderOk;
}

void SndBBlockDecoderCreate(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Create(ctx, base, int32_t(uint32_t(ctx.r3)), uint32_t(ctx.r4) != 0, uint32_t(ctx.r5), uint32_t(ctx.r6),
                  uint32_t(ctx.r7));
}

// SndBBlockDecoderConfigure(decoder, header) -> 0, or 11 with the decoder unchanged.
void SndBBlockDecoderConfigure(PPCContext& ctx, uint8_t* base) {
  const uint32_t d = uint32_t(ctx.r3), h = uint32_t(ctx.r4);
  const auto hw = [&](uint32_t offset) { return Get(base, h, offset); };
  const int32_t channels = int32_t(hw(header::kChannels));
  const uint32_t ath = hw(header::kAthType);
  // Narrower than the parser's own check, which allows resolutions up to 31 and does not look at
  // the coefficient bytes. Those bytes can hold up to 255, but there are 128 coefficients, so 127
  // passes and 128 is refused. The block size is held to the buffer that Create measured.
  if (channels > int32_t(Get(base, d, decoder::kCapacity)) || channels < 0 ||
      hw(header::kBlockSize) > Get(base, d, decoder::kBlockBufferCapacity) || hw(header::kLowestResolution) != 1 ||
      hw(header::kHighestResolution) != 15 || (ath != 0 && ath != 1) ||
      hw(header::kLastCoefficient) >= kCoefficients || hw(header::kLastCoefficientRole2) > hw(header::kLastCoefficient)) {
    ctx.r3 = kDecoderUnsupported;
    return;
  }
  const std::pair<uint32_t, uint32_t> copies[] = {
      {decoder::kChannels, header::kChannels},         {decoder::kSampleRate, header::kSampleRate},
      {decoder::kBlockCount, header::kBlockCount},     {decoder::kLeading, header::kLeading},
      {decoder::kTrailing, header::kTrailing},         {decoder::kBlockSize, header::kBlockSize},
      {decoder::kLoopStart, header::kLoopStart},       {decoder::kLoopValue1, header::kLoopValue1},
      {decoder::kLoopEnd, header::kLoopEnd},           {decoder::kLoopValue2, header::kLoopValue2},
      {decoder::kLastCoefficient, header::kLastCoefficient},
      {decoder::kLastCoefficientRole2, header::kLastCoefficientRole2},
      {decoder::kGrouping, header::kGrouping},         {decoder::kPairing, header::kPairing},
  };
  // All checks are done by now, so a refused header leaves no field half updated. The header size
  // is not among the copies; SetUp stores it afterwards.
  for (const auto& [to, from] : copies) Set(base, d, to, hw(from));
  Set(base, d, decoder::kBlockBits, hw(header::kBlockSize) * 8);
  // Type 0 means an all-zero table, and type 1 builds it from the curve scaled by the sample rate.
  // The table has one byte per coefficient.
  if (ath == 0)
    rex::CallGuest(ctx, base, guest::kMemset, {d + decoder::kAthTable, 0, kCoefficients});
  else
    rex::CallGuest(ctx, base, addr::kSndBBlockAthTable, {hw(header::kSampleRate), d + decoder::kAthTable});

  rex::GuestStackFrame frame(ctx, base, 4 * kMaxChannels);
  const uint32_t roles = frame.Local();
  rex::CallGuest(ctx, base, addr::kSndBBlockChannelRoles,
                 {uint32_t(channels), hw(header::kPairing), hw(header::kGrouping), roles, kMaxChannels});
  // The check of channels against the capacity guarantees a record behind every slot read here.
  for (int32_t c = 0; c < channels; ++c) {
    const uint32_t record = Get(base, d, decoder::kChannelSlots + 4 * uint32_t(c));
    Set(base, record, channel::kRole, Get(base, roles, 4 * uint32_t(c)));
  }
  ctx.r3 = kDecoderOk;
}

// SndBBlockDecoderSetUp(decoder, data, size, data2, size2, consumed) -> 0 (consumed = header size),
// 9 (more bytes needed), 10 (consumed = bytes to drop first), 11 (header not supported).
uint32_t SetUp(PPCContext& ctx, uint8_t* base, uint32_t d, uint32_t data, uint32_t size, uint32_t data2,
               uint32_t size2, uint32_t consumed) {
  // Cleared first, so the paths that need more bytes or refuse the header report 0 bytes consumed.
  SetOut(base, consumed, 0);
  const uint32_t cap = Get(base, d, decoder::kBlockBufferCapacity);
  uint32_t len1 = size, len2 = size2;
  // With a capacity of 1000, pieces of 600 and 700 bytes become 600 and 400, while a first piece
  // of 1000 or more leaves no room for the second.
  if (size >= cap) {
    len1 = cap, len2 = 0;
  } else if (uint64_t(size) + size2 > cap) {
    len2 = cap - size;
  }

  rex::GuestStackFrame frame(ctx, base, header::kSize);
  const uint32_t h = frame.Local();
  // The first piece is parsed in place. A null piece is passed with length 0, which the parser
  // answers with a request for more bytes, leading to the join below.
  uint32_t r = rex::CallGuestU32(ctx, base, addr::kSndBBlockParseHeader, {data, data != 0 ? len1 : 0, h});
  if (r == kParseNeedMore) {
    // The block buffer doubles as the place where the two pieces are joined, so whatever it held
    // is overwritten. The copy starts at offset 0 on each call, so a caller told to bring more
    // bytes must pass the earlier ones again.
    const uint32_t buffer = Get(base, d, decoder::kBlockBuffer);
    uint32_t at = 0;
    if (data != 0) rex::CallGuestU32(ctx, base, guest::kMemmove, {buffer, data, len1}), at = len1;
    if (data2 != 0) rex::CallGuestU32(ctx, base, guest::kMemmove, {buffer + at, data2, std::min(len2, cap - at)}), at += len2;
    r = rex::CallGuestU32(ctx, base, addr::kSndBBlockParseHeader, {buffer, at, h});
    if (r == kParseNeedMore) return kDecoderNeedMore;
  }
  // A header size of 0 is what a decoder that is not set up holds: taking such a header would report
  // the set-up done while every block is refused, and the caller would never move on. It is dropped
  // as a bad header.
  if (r == kParseDone && Get(base, h, header::kHeaderSize) == 0) r = kParseBad;
  if (r != kParseDone) {
    // The next possible header start after the first byte; an empty first piece drops one byte.
    const uint32_t k = len1 > 1 && data != 0 ? rex::CallGuestU32(ctx, base, addr::kSndBBlockFindHeaderStart, {data + 1, len1 - 1})
                                             : 0;
    // The scan starts at the second byte, so 1 is added to its index. If the next 0x48 is at
    // offset 7, the scan gives 6 and 7 bytes are dropped; if a 100-byte piece has none, it gives
    // 99 and all 100 go. At least one byte is dropped each time, so the caller moves forward.
    SetOut(base, consumed, len1 == 0 ? 1 : k + 1);
    return kDecoderDrop;
  }
  r = rex::CallGuestU32(ctx, base, addr::kSndBBlockDecoderConfigure, {d, h});
  if (r != kDecoderOk) return r;
  const uint32_t header_size = Get(base, h, header::kHeaderSize);
  SetOut(base, consumed, header_size);
  // Stored only after Configure has succeeded, since a non-zero header size marks the decoder as
  // set up.
  Set(base, d, decoder::kHeaderSize, header_size);
  return kDecoderOk;
}

void SndBBlockDecoderSetUp(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = SetUp(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5), uint32_t(ctx.r6), uint32_t(ctx.r7),
                 uint32_t(ctx.r8));
}


// Shared by the single-value getters. The output is first set to 0xFFFFFFFF, which is what remains
// when the decoder is not set up; GetLength leaves zeros instead.
void Getter(PPCContext& ctx, uint8_t* base, uint32_t field) {
  const uint32_t d = uint32_t(ctx.r3), out = uint32_t(ctx.r4);
  SetOut(base, out, 0xFFFFFFFFu);
  if (!SetUpDone(base, d)) {
    ctx.r3 = kDecoderNotSetUp;
    return;
  }
  SetOut(base, out, Get(base, d, field));
  ctx.r3 = kDecoderOk;
}
void SndBBlockDecoderGetChannels(PPCContext& ctx, uint8_t* base) { Getter(ctx, base, decoder::kChannels); }
void SndBBlockDecoderGetSampleRate(PPCContext& ctx, uint8_t* base) { Getter(ctx, base, decoder::kSampleRate); }
void SndBBlockDecoderGetBlockSize(PPCContext& ctx, uint8_t* base) { Getter(ctx, base, decoder::kBlockSize); }

void SndBBlockDecoderGetLength(PPCContext& ctx, uint8_t* base) {
  const uint32_t d = uint32_t(ctx.r3);
  const uint32_t outs[] = {uint32_t(ctx.r4), uint32_t(ctx.r5), uint32_t(ctx.r6)};
  const uint32_t fields[] = {decoder::kBlockCount, decoder::kLeading, decoder::kTrailing};
  for (uint32_t out : outs) SetOut(base, out, 0);
  if (!SetUpDone(base, d)) {
    ctx.r3 = kDecoderNotSetUp;
    return;
  }
  // Outputs and fields are matched by index, so the two arrays must keep the same order.
  for (int i = 0; i < 3; ++i) SetOut(base, outs[i], Get(base, d, fields[i]));
  ctx.r3 = kDecoderOk;
}

// Stores both 64-bit values unchecked and does not require a finished set-up. SetUp does not write
// them, but Reset puts the defaults back, so a range has to be set after any reset.
void SndBBlockDecoderSetRange(PPCContext& ctx, uint8_t* base) {
  const uint32_t d = uint32_t(ctx.r3);
  rex::Store64(base, d + decoder::kSkip, ctx.r4);
  rex::Store64(base, d + decoder::kRemaining, ctx.r5);
  ctx.r3 = kDecoderOk;
}

void SndBBlockDecoderNeedsBlock(PPCContext& ctx, uint8_t* base) {
  const int32_t state = int32_t(Get(base, uint32_t(ctx.r3), decoder::kBlockState));
  // States 1 to 10 give 0; zero, negative values and anything above 10 give 1.
  SetOut(base, uint32_t(ctx.r4), state > 0 && state <= 10 ? 0 : 1);
  ctx.r3 = kDecoderOk;
}

}  // namespace

// Code here and in the other modules reaches these functions through their guest addresses, so a
// function called that way needs its entry in this list.
REX_GUEST_FUNCTION(addr::kSndBBlockDecoderInit, SndBBlockDecoderInit)
REX_GUEST_FUNCTION(addr::kSndBBlockDecoderFinish, SndBBlockDecoderFinish)
REX_GUEST_FUNCTION(addr::kSndBBlockDecoderCreate, SndBBlockDecoderCreate)
REX_GUEST_FUNCTION(addr::kSndBBlockDecoderSetUp, SndBBlockDecoderSetUp)
REX_GUEST_FUNCTION(addr::kSndBBlockDecoderConfigure, SndBBlockDecoderConfigure)
REX_GUEST_FUNCTION(addr::kSndBBlockDecoderGetChannels, SndBBlockDecoderGetChannels)
REX_GUEST_FUNCTION(addr::kSndBBlockDecoderGetSampleRate, SndBBlockDecoderGetSampleRate)
REX_GUEST_FUNCTION(addr::kSndBBlockDecoderGetBlockSize, SndBBlockDecoderGetBlockSize)
REX_GUEST_FUNCTION(addr::kSndBBlockDecoderGetLength, SndBBlockDecoderGetLength)
REX_GUEST_FUNCTION(addr::kSndBBlockDecoderSetRange, SndBBlockDecoderSetRange)
REX_GUEST_FUNCTION(addr::kSndBBlockDecoderNeedsBlock, SndBBlockDecoderNeedsBlock)
REX_GUEST_FUNCTION(addr::kSndBBlockDecoderRelease, SndBBlockDecoderRelease)
REX_GUEST_FUNCTION(addr::kSndBBlockDecoderReset, SndBBlockDecoderReset)

}  // namespace game::audio_b_base
