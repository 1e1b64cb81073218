// The block-audio stream header: the fixed "fmt" and "dec" chunks and the optional "ath", "loop" and
// "ciph" chunks parsed into SndBBlockHeader, its range checks, the scan for a possible header start,
// the per-channel role table and the "ath" table. Nothing here allocates, locks or reports.
//
// The stream bytes are outside input: nothing is read past the given size. The fixed chunks need 36
// bytes; a header whose declared size is below that (so that the given bytes end before them) is
// rejected. An optional chunk whose tag lies past the given bytes counts as absent; one whose tag is
// there but whose fields are not asks for more bytes.
#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/block_layouts.h"
#include "guest/imports.h"
#include "rex/dispatcher.h"
#include "rex/guest_access.h"
#include "rex/ppc_context.h"

namespace game::audio_b_base {
namespace {

using namespace block;

constexpr uint32_t kTagMask = 0x7F7F7F7F;
constexpr uint32_t kTagHeader = 0x48434100;
constexpr uint32_t kTagFmt = 0x666D7400;
constexpr uint32_t kTagDec = 0x64656300;
constexpr uint32_t kTagAth = 0x61746800;
constexpr uint32_t kTagLoop = 0x6C6F6F70;
constexpr uint32_t kTagCiph = 0x63697068;
constexpr uint32_t kMaxVersion = 0x0103;
constexpr uint32_t kFixedChunksEnd = 36;
constexpr uint32_t kDefaultLoopValue2 = 1024;
constexpr uint8_t kHeaderStartByte = 0x48;

// Byte-wise big-endian reads of the stream (no alignment needed).
struct Stream {
  const uint8_t* base;
  uint32_t data;
  uint32_t size;
  bool Has(uint32_t at, uint32_t n) const { return at <= size && n <= size - at; }
  uint32_t U8(uint32_t at) const { return rex::Load8(base, data + at); }
  uint32_t U16(uint32_t at) const { return U8(at) << 8 | U8(at + 1); }
  uint32_t U24(uint32_t at) const { return U8(at) << 16 | U16(at + 1); }
  uint32_t U32(uint32_t at) const { return U16(at) << 16 | U16(at + 2); }
  bool Tag(uint32_t at, uint32_t tag) const { return (U32(at) & kTagMask) == tag; }
};

int32_t Field(const uint8_t* base, uint32_t record, uint32_t offset) {
  return int32_t(rex::Load32(base, record + offset));
}

// SndBBlockHeaderCheck(header) -> 0, or the code of the first rule that fails.
uint32_t Check(const uint8_t* base, uint32_t h) {
  const auto f = [&](uint32_t offset) { return Field(base, h, offset); };
  const auto in = [](int32_t v, uint32_t top) { return v > 0 && uint32_t(v) <= top; };
  if (!in(f(header::kChannels), kMaxChannels)) return 2;
  if (!in(f(header::kSampleRate), 0x7FFFFF)) return 3;
  if (!in(f(header::kBlockSize), 0xFFFF)) return 7;
  if (f(header::kLowestResolution) < 0) return 8;
  if (f(header::kHighestResolution) > 31) return 8;
  if (f(header::kHighestResolution) < f(header::kLowestResolution)) return 8;
  if (f(header::kBlockCount) < 0) return 4;
  if (f(header::kLoopStart) < 0) return 5;
  if (f(header::kLoopEnd) < 0) return 5;
  if (f(header::kLoopStart) > f(header::kLoopEnd)) return 5;
  if (f(header::kBlockCount) > 0 && uint32_t(f(header::kLoopEnd)) >= uint32_t(f(header::kBlockCount))) return 5;
  const int32_t cipher = f(header::kCipherType);
  if (cipher != 0 && cipher != 1 && cipher != 56) return 6;
  return 0;
}

void SndBBlockHeaderCheck(PPCContext& ctx, uint8_t* base) { ctx.r3 = Check(base, uint32_t(ctx.r3)); }

uint32_t Parse(PPCContext& ctx, uint8_t* base, const Stream& s, uint32_t h) {
  const auto put = [&](uint32_t offset, uint32_t value) { rex::Store32(base, h + offset, value); };
  rex::CallGuest(ctx, base, guest::kMemset, {h, 0, header::kSize});
  put(header::kLoopValue2, kDefaultLoopValue2);
  if (s.size < 8) return kParseNeedMore;
  if (!s.Tag(0, kTagHeader)) return kParseBad;
  if (s.U16(4) > kMaxVersion) return kParseVersion;
  const uint32_t header_size = s.U16(6);
  put(header::kHeaderSize, header_size);
  if (s.size < header_size) return kParseNeedMore;
  // The given bytes hold the whole declared header, so when they end before the fixed chunks the
  // declared size is too small to hold them.
  if (!s.Has(0, kFixedChunksEnd)) return kParseBad;
  if (!s.Tag(8, kTagFmt)) return kParseBad;
  put(header::kChannels, s.U8(12));
  put(header::kSampleRate, s.U24(13));
  put(header::kBlockCount, s.U32(16));
  put(header::kLeading, s.U16(20));
  put(header::kTrailing, s.U16(22));
  if (!s.Tag(24, kTagDec)) return kParseBad;
  put(header::kBlockSize, s.U16(28));
  put(header::kLowestResolution, s.U8(30));
  put(header::kHighestResolution, s.U8(31));
  put(header::kLastCoefficient, s.U8(32));
  put(header::kLastCoefficientRole2, s.U8(33));
  put(header::kGrouping, s.U8(34));
  put(header::kPairing, s.U8(35));

  uint32_t at = kFixedChunksEnd;
  const auto chunk = [&](uint32_t tag, uint32_t length) -> int {  // 1 found, 0 absent, -1 cut short
    if (!s.Has(at, 4) || !s.Tag(at, tag)) return 0;
    return s.Has(at, length) ? 1 : -1;
  };
  int found = chunk(kTagAth, 6);
  if (found < 0) return kParseNeedMore;
  if (found) {
    put(header::kAthType, s.U16(at + 4));
    at += 6;
  } else {
    put(header::kAthType, 1);
  }
  found = chunk(kTagLoop, 16);
  if (found < 0) return kParseNeedMore;
  if (found) {
    put(header::kLoopStart, s.U32(at + 4));
    put(header::kLoopEnd, s.U32(at + 8));
    put(header::kLoopValue1, s.U16(at + 12));
    put(header::kLoopValue2, s.U16(at + 14));
    at += 16;
  }
  found = chunk(kTagCiph, 6);
  if (found < 0) return kParseNeedMore;
  if (found) put(header::kCipherType, s.U16(at + 4));
  return Check(base, h) == 0 ? kParseDone : kParseBad;
}

// SndBBlockParseHeader(data, size, header) -> 0 done, 1 more bytes needed, 2 bad, 3 version too new.
void SndBBlockParseHeader(PPCContext& ctx, uint8_t* base) {
  const Stream s{base, uint32_t(ctx.r3), uint32_t(ctx.r4)};
  ctx.r3 = Parse(ctx, base, s, uint32_t(ctx.r5));
}

// SndBBlockFindHeaderStart(data, size) -> index of the first 0x48 byte, or size.
void SndBBlockFindHeaderStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t data = uint32_t(ctx.r3), size = uint32_t(ctx.r4);
  uint32_t i = 0;
  while (i < size && rex::Load8(base, data + i) != kHeaderStartByte) ++i;
  ctx.r3 = i;
}

// SndBBlockChannelRoles(channels, pairing, grouping, roles, capacity): one role word per channel.
void SndBBlockChannelRoles(PPCContext& ctx, uint8_t* base) {
  const int32_t channels = int32_t(uint32_t(ctx.r3));
  const uint32_t pairing = uint32_t(ctx.r4), grouping = uint32_t(ctx.r5), roles = uint32_t(ctx.r6);
  int32_t g = int32_t((grouping >> 4) & 0xF);
  if (g == 0) g = channels;
  const uint32_t v = grouping & 0xF;
  int32_t written = 0;
  const auto put = [&](int32_t role) { rex::Store32(base, roles + 4 * uint32_t(written++), uint32_t(role)); };
  if (pairing != 0 && g != 1 && g > 0) {
    static constexpr int8_t kPatterns[][8] = {
        {},                          // 0 (not reached)
        {},                          // 1 (not reached)
        {1, 2},                      // 2
        {1, 2, 0},                   // 3
        {1, 2, 1, 2},                // 4, variant 0
        {1, 2, 0, 1, 2},             // 5, variants up to 2
        {1, 2, 0, 0, 1, 2},          // 6
        {1, 2, 0, 0, 1, 2, 0},       // 7
        {1, 2, 0, 0, 1, 2, 1, 2},    // 8
    };
    static constexpr int8_t kFour1[4] = {1, 2, 0, 0};
    static constexpr int8_t kFive3[5] = {1, 2, 0, 0, 0};
    const int8_t* pattern = g <= 8 ? kPatterns[g] : nullptr;
    if (g == 4 && v != 0) pattern = kFour1;
    if (g == 5 && v > 2) pattern = kFive3;
    for (int32_t n = channels / g; n > 0; --n)
      for (int32_t i = 0; i < g; ++i) put(pattern ? pattern[i] : kRolePlain);
  }
  while (written < channels) put(kRolePlain);
}

// SndBBlockAthTable(rate, table): entry i is curve[rate × (i + 1) / 8192], 0xFF from where that index
// leaves the curve.
void SndBBlockAthTable(PPCContext& ctx, uint8_t* base) {
  const uint32_t rate = uint32_t(ctx.r3), table = uint32_t(ctx.r4);
  int32_t a = 0;
  uint32_t i = 0;
  for (; i < kCoefficients; ++i) {
    a = int32_t(uint32_t(a) + rate);
    const int32_t k = a >> 13;
    if (k >= int32_t(addr::kBlockAthCurveSize)) break;
    rex::Store8(base, table + i, rex::Load8(base, addr::kBlockAthCurve + uint32_t(k)));
  }
  for (; i < kCoefficients; ++i) rex::Store8(base, table + i, 0xFF);
}

void SndBBlockHeaderCountUp(PPCContext& ctx, uint8_t* base) {
  rex::Store32(base, addr::kBlockHeaderUseCount2, rex::Load32(base, addr::kBlockHeaderUseCount2) + 1);
  ctx.r3 = 0;
}
void SndBBlockHeaderCountDown(PPCContext& ctx, uint8_t* base) {
  rex::Store32(base, addr::kBlockHeaderUseCount2, rex::Load32(base, addr::kBlockHeaderUseCount2) - 1);
  ctx.r3 = 0;
}
void SndBBlockHeaderStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t count = rex::Load32(base, addr::kBlockHeaderUseCount) + 1;
  rex::Store32(base, addr::kBlockHeaderUseCount, count);
  if (count == 1) rex::CallGuest(ctx, base, addr::kSndBBlockHeaderCountUp, {});
  ctx.r3 = 0;
}
void SndBBlockHeaderStop(PPCContext& ctx, uint8_t* base) {
  const uint32_t count = rex::Load32(base, addr::kBlockHeaderUseCount) - 1;
  rex::Store32(base, addr::kBlockHeaderUseCount, count);
  if (count == 0) rex::CallGuest(ctx, base, addr::kSndBBlockHeaderCountDown, {});
  ctx.r3 = 0;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBBlockParseHeader, SndBBlockParseHeader)
REX_GUEST_FUNCTION(addr::kSndBBlockHeaderCheck, SndBBlockHeaderCheck)
REX_GUEST_FUNCTION(addr::kSndBBlockFindHeaderStart, SndBBlockFindHeaderStart)
REX_GUEST_FUNCTION(addr::kSndBBlockChannelRoles, SndBBlockChannelRoles)
REX_GUEST_FUNCTION(addr::kSndBBlockAthTable, SndBBlockAthTable)
REX_GUEST_FUNCTION(addr::kSndBBlockHeaderStart, SndBBlockHeaderStart)
REX_GUEST_FUNCTION(addr::kSndBBlockHeaderStop, SndBBlockHeaderStop)
REX_GUEST_FUNCTION(addr::kSndBBlockHeaderCountUp, SndBBlockHeaderCountUp)
REX_GUEST_FUNCTION(addr::kSndBBlockHeaderCountDown, SndBBlockHeaderCountDown)

}  // namespace game::audio_b_base
