// The ADPCM stream header (signature 0x80 0x00) and its end marker (0x80 0x01): the stream parser that
// fills SndBAdpcmInfo and the small parsers it is made of, which callers also use on their own. Every
// field is read big-endian byte by byte; nothing reports.
//
// Headers are outside input: nothing is read past the given size (history and "AINF" included; a
// chunk that does not fit counts as missing), more than eight channels are refused, the
// samples-per-block bytes are taken unsigned and the end marker's length is not sign-extended.
#include <algorithm>
#include <cstdint>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/adpcm_layouts.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace game::audio_b_base {
namespace {

using namespace adpcm;

// Failures are negative, so a caller can test r < 0. A signed header offset below 16 also counts
// as kShort, not kWrong.
constexpr int32_t kOk = 0;
constexpr int32_t kShort = -1;
constexpr int32_t kWrong = -2;
constexpr uint32_t kSignature = 0x8000;
constexpr uint32_t kEndSignature = 0x8001;
constexpr uint32_t kAinfTag = 0x41494E46;
constexpr uint32_t kMinimumHeaderOffset = 16;
constexpr uint32_t kHistoryVersion = 4;
// Counted from the tag: the last bytes ParseAinf reads are chunk + 30 and chunk + 31.
constexpr uint32_t kAinfLength = 32;

// The readers below do no bounds check of their own. Check() vouches for bytes 0 to 19; anything
// further needs Fits() first.
struct Buffer {
  const uint8_t* base;
  uint32_t at;
  uint32_t size;
  uint32_t U8(uint32_t i) const { return rex::Load8(base, at + i); }
  uint32_t U16(uint32_t i) const { return U8(i) << 8 | U8(i + 1); }
  uint32_t U32(uint32_t i) const { return U16(i) << 16 | U16(i + 2); }
  // Takes 64 bits so that a sum formed by the caller cannot wrap before it is compared.
  bool Fits(uint64_t end) const { return end <= size; }
  // Counts from byte 4, so the header ends at this value + 4. It is signed: 0x8000 and above come
  // out negative and fail Check(), which leaves 16 to 32767 for the code after it.
  int32_t HeaderOffset() const { return int16_t(U16(2)); }
  // The common checks: 20 bytes, the signature, a header offset of at least 16.
  int32_t Check() const {
    if (size < 20) return kShort;
    if (U16(0) != kSignature) return kWrong;
    // The cast keeps the comparison signed; against an unsigned 16 a negative offset would turn
    // into a huge one and pass.
    if (HeaderOffset() < int32_t(kMinimumHeaderOffset)) return kShort;
    return kOk;
  }
  // The start of the loop block.
  uint32_t LoopBlock() const {
    // Version 4 puts the history pairs first, with at least two slots even for mono: one channel
    // gives 32, eight give 56. The channel byte is not limited here (255 gives 1044), so callers
    // test the result with Fits().
    return U8(18) != kHistoryVersion ? 20 : 24 + 4 * std::max<uint32_t>(U8(7), 2);
  }
};

void Put8(uint8_t* base, uint32_t out, uint32_t v) { rex::Store8(base, out, uint8_t(v)); }
void Put16(uint8_t* base, uint32_t out, uint32_t v) { rex::Store16(base, out, uint16_t(v)); }
void Put32(uint8_t* base, uint32_t out, uint32_t v) { rex::Store32(base, out, v); }

// Guest addresses to write to, filled by position in the order of the guest call's arguments. Bits
// come before block size here, although the header holds them the other way round.
struct BasicOuts {
  uint32_t header_size, type, bits, block_size, channels, rate, count, samples_per_block;
};

// Less strict than Check(): 16 bytes will do and the header offset is not judged. Nothing is
// written on failure, and a channel count above eight is still passed on, so the caller has to
// limit it.
int32_t ParseBasic(uint8_t* base, const Buffer& b, const BasicOuts& o) {
  if (b.size < 16) return kShort;
  if (b.U16(0) != kSignature) return kWrong;
  Put16(base, o.header_size, b.U16(2) + 4);
  Put8(base, o.type, b.U8(4));
  Put8(base, o.block_size, b.U8(5));
  Put8(base, o.bits, b.U8(6));
  Put8(base, o.channels, b.U8(7));
  Put32(base, o.rate, b.U32(8));
  Put32(base, o.count, b.U32(12));
  const int32_t bits = int32_t(b.U8(6)), block = int32_t(b.U8(5));
  // The 16 bits taken off are the block's scale word: 18 bytes at 4 bits give (144 - 16) / 4 = 32.
  // Blocks under two bytes clamp to 0, and zero bits skip the division.
  Put32(base, o.samples_per_block, bits == 0 ? 0 : uint32_t(std::max(block * 8 - 16, 0) / bits));
  return kOk;
}

// `first` and `second` are arrays of 16-bit values, one per channel, and need room for eight.
// Versions below 4 carry no history and zero just the first two slots; a failure writes nothing.
int32_t ParseHistory(uint8_t* base, const Buffer& b, uint32_t first, uint32_t second) {
  if (const int32_t r = b.Check(); r != kOk) return r;
  if (b.U8(18) < kHistoryVersion) {
    for (uint32_t c = 0; c < 2; ++c) Put16(base, first + 2 * c, 0), Put16(base, second + 2 * c, 0);
    return kOk;
  }
  const uint32_t channels = b.U8(7);
  // An offset of 28 ends the header at byte 32, which is where the two smallest history slots (24
  // + 2 * 4) end.
  if (b.HeaderOffset() < 28) return kShort;
  if (channels > kMaxChannels) return kWrong;
  const uint32_t stored = std::max<uint32_t>(channels, 2);
  if (!b.Fits(24 + 4 * uint64_t(stored))) return kShort;
  for (uint32_t c = 0; c < stored; ++c) {
    Put16(base, first + 2 * c, b.U16(24 + 4 * c));
    Put16(base, second + 2 * c, b.U16(26 + 4 * c));
  }
  return kOk;
}

struct LoopOuts {
  uint32_t prefix, flag, mode, start_value, start_offset, end_value, end_offset;
};

// The flag is cleared before any check, so a header that is too short reads as having no loop.
// With a flag other than 1, the prefix and the flag as read are stored, kWrong is returned and the
// remaining outputs stay untouched.
int32_t ParseLoop(uint8_t* base, const Buffer& b, const LoopOuts& o) {
  Put16(base, o.flag, 0);
  if (const int32_t r = b.Check(); r != kOk) return r;
  const uint32_t u = b.LoopBlock();
  // Both tests ask for the same end, u + 28, once in the data and once in the header's own offset.
  // For version 3 (u = 20) that means 48 bytes and an offset of at least 44.
  if (!b.Fits(uint64_t(u) + 28) || uint32_t(b.U16(2)) < u + 24) return kShort;
  const uint32_t flag = b.U16(u + 2);
  Put32(base, o.prefix, uint32_t(int32_t(int16_t(b.U16(u)))));
  Put16(base, o.flag, flag);
  if (flag != 1) return kWrong;
  Put16(base, o.mode, b.U16(u + 6));
  Put32(base, o.start_value, b.U32(u + 8));
  Put32(base, o.start_offset, b.U32(u + 12));
  Put32(base, o.end_value, b.U32(u + 16));
  Put32(base, o.end_offset, b.U32(u + 20));
  return kOk;
}

// The length output is 0 unless the chunk is found; the other outputs are written only on success.
int32_t ParseAinf(uint8_t* base, const Buffer& b, uint32_t length, uint32_t field, uint32_t first, uint32_t second) {
  Put32(base, length, 0);
  if (const int32_t r = b.Check(); r != kOk) return r;
  const uint32_t u = b.LoopBlock();
  if (!b.Fits(uint64_t(u) + 40) || uint32_t(b.U16(2)) < u + 36) return kShort;
  // A nonzero flag means the 24-byte loop block is present and the chunk follows it; otherwise the
  // chunk sits right after the prefix and flag. With u = 20 that is byte 44 or byte 24.
  const uint32_t chunk = b.U16(u + 2) != 0 ? u + 24 : u + 4;
  // Needed besides the check above: behind a loop block the chunk ends at u + 56, past the u + 40
  // already tested. The size test must come first, as the tag is read only if it passes.
  if (!b.Fits(uint64_t(chunk) + kAinfLength) || b.U32(chunk) != kAinfTag) return kWrong;
  // Reported as found; the reads below use fixed places and do not depend on it.
  Put32(base, length, b.U32(chunk + 4));
  for (uint32_t i = 0; i < 16; ++i) Put8(base, field + i, b.U8(chunk + 8 + i));
  Put16(base, first, b.U16(chunk + 24));
  Put16(base, second, b.U16(chunk + 28));
  Put16(base, second + 2, b.U16(chunk + 30));
  return kOk;
}

int32_t GetVersionFlags(uint8_t* base, const Buffer& b, uint32_t version, uint32_t flags) {
  if (const int32_t r = b.Check(); r != kOk) return r;
  Put8(base, version, b.U8(18));
  Put8(base, flags, b.U8(19));
  return kOk;
}

// SndBParseStreamHeader(buffer, size, info) -> header size, or 0.
uint32_t ParseStreamHeader(PPCContext& ctx, uint8_t* base, const Buffer& b, uint32_t info) {
  // From here on a return of 0 can leave `info` partly filled, so only the return value tells
  // whether the record counts.
  if (b.Check() != kOk) return 0;
  Put8(base, info + info::kVersion, b.U8(18));
  Put8(base, info + info::kFlags, b.U8(19));
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t scratch = frame.Local();  // the header size and the "AINF" length, which nobody reads
  const BasicOuts outs{scratch, info + info::kType, info + info::kBitsPerSample, info + info::kBlockSize,
                       info + info::kChannels, info + info::kSampleRate, info + info::kSampleCount,
                       info + info::kSamplesPerBlock};
  if (ParseBasic(base, b, outs) < 0) return 0;
  // Has to precede ParseHistory, whose refusal of such a count is ignored below.
  if (b.U8(7) > kMaxChannels) return 0;
  const uint32_t header_size = b.U16(2) + 4;
  if (b.size < header_size) return 0;
  // The three results are dropped on purpose: history, loop and chunk are optional and the header
  // size is returned regardless. Where a part is missing its fields keep what the caller had
  // there, apart from the loop flag, which becomes 0.
  ParseHistory(base, b, info + info::kFirstHistory, info + info::kSecondHistory);
  ParseLoop(base, b,
            {info + info::kLoopPrefix, info + info::kLoopFlag, info + info::kLoopMode, info + info::kLoopStartValue,
             info + info::kLoopStartOffset, info + info::kLoopEndValue, info + info::kLoopEndOffset});
  ParseAinf(base, b, scratch + 4, info + info::kAinfField, info + info::kAinfFirst, info + info::kAinfSecond);
  Put16(base, info + info::kCutoff, b.U16(16));
  return header_size;
}

Buffer Args(const PPCContext& ctx, const uint8_t* base) { return {base, uint32_t(ctx.r3), uint32_t(ctx.r4)}; }
// Sign-extends to the full register, so -1 is negative to 32-bit and 64-bit comparisons alike.
uint64_t Result(int32_t r) { return uint64_t(int64_t(r)); }

void SndBParseStreamHeader(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = ParseStreamHeader(ctx, base, Args(ctx, base), uint32_t(ctx.r5));
}
void SndBAdpcmParseBasic(PPCContext& ctx, uint8_t* base) {
  // r3 to r10 carry arguments 0 to 7; numbers 8 and 9 come from the caller's stack, so this must
  // be called with a stack argument area.
  const BasicOuts o{uint32_t(ctx.r5), uint32_t(ctx.r6), uint32_t(ctx.r7), uint32_t(ctx.r8), uint32_t(ctx.r9),
                    uint32_t(ctx.r10), rex::GuestArgument(ctx, base, 8), rex::GuestArgument(ctx, base, 9)};
  ctx.r3 = Result(ParseBasic(base, Args(ctx, base), o));
}
void SndBAdpcmParseHistory(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Result(ParseHistory(base, Args(ctx, base), uint32_t(ctx.r5), uint32_t(ctx.r6)));
}
void SndBAdpcmParseLoop(PPCContext& ctx, uint8_t* base) {
  const LoopOuts o{uint32_t(ctx.r5), uint32_t(ctx.r6), uint32_t(ctx.r7), uint32_t(ctx.r8), uint32_t(ctx.r9),
                   uint32_t(ctx.r10), rex::GuestArgument(ctx, base, 8)};
  ctx.r3 = Result(ParseLoop(base, Args(ctx, base), o));
}
void SndBAdpcmParseAinf(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Result(ParseAinf(base, Args(ctx, base), uint32_t(ctx.r5), uint32_t(ctx.r6), uint32_t(ctx.r7), uint32_t(ctx.r8)));
}
void SndBAdpcmGetVersionFlags(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Result(GetVersionFlags(base, Args(ctx, base), uint32_t(ctx.r5), uint32_t(ctx.r6)));
}
// SndBAdpcmParseEndMarker(buffer, size, length out): the marker's whole length, 4 to 65539.
void SndBAdpcmParseEndMarker(PPCContext& ctx, uint8_t* base) {
  const Buffer b = Args(ctx, base);
  const uint32_t out = uint32_t(ctx.r5);
  // Cleared first, so both failures leave a length of 0.
  Put32(base, out, 0);
  if (b.size < 16) {
    ctx.r3 = Result(kShort);
  } else if (b.U16(0) != kEndSignature) {
    ctx.r3 = Result(kWrong);
  } else {
    Put32(base, out, b.U16(2) + 4);
    ctx.r3 = Result(kOk);
  }
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBParseStreamHeader, SndBParseStreamHeader)
REX_GUEST_FUNCTION(addr::kSndBAdpcmParseBasic, SndBAdpcmParseBasic)
REX_GUEST_FUNCTION(addr::kSndBAdpcmParseHistory, SndBAdpcmParseHistory)
REX_GUEST_FUNCTION(addr::kSndBAdpcmParseLoop, SndBAdpcmParseLoop)
REX_GUEST_FUNCTION(addr::kSndBAdpcmParseAinf, SndBAdpcmParseAinf)
REX_GUEST_FUNCTION(addr::kSndBAdpcmGetVersionFlags, SndBAdpcmGetVersionFlags)
REX_GUEST_FUNCTION(addr::kSndBAdpcmParseEndMarker, SndBAdpcmParseEndMarker)

}  // namespace game::audio_b_base
