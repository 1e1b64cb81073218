// The block ADPCM decoder: 18-byte blocks of 32 four-bit codes, each with a scrambled scale word, a
// two-tap predictor over the channel's last two samples, one channel or alternating block pairs (kept
// apart or mixed into both outputs). The entries check that the blocks and outputs lie in memory once
// per call; the loops work on host pointers.
#include <algorithm>

#include "game/audio_a_platform/block_request.h"
#include "readers_internal.h"
#include "rex/logging.h"

namespace game::audio_a_platform::readers {

namespace {

constexpr uint16_t kEndOfStream = 0x8000;
constexpr uint32_t kScaleBits = 0x1FFF;
constexpr uint32_t kStateBits = 0x7FFF;
constexpr int32_t kCodeBytes = 16;

inline int32_t Clamp16(int64_t v) { return int32_t(std::clamp<int64_t>(v, -32768, 32767)); }

// The prediction: a 32-bit sum (it may wrap, as the console's did), shifted right arithmetically.
inline int32_t Predict(const BlockParams& p, int32_t a, int32_t b) {
  return int32_t(uint32_t(p.c1) * uint32_t(a) + uint32_t(p.c2) * uint32_t(b)) >> 12;
}

// The block's scale from its header word, stepping the scramble state; 0 for an end-marked header.
inline int32_t Scale(uint16_t header, int16_t& state, const BlockParams& p) {
  if ((header & kEndOfStream) != 0) return 0;
  const int32_t scale = int32_t((uint32_t(uint16_t(state)) ^ header) & kScaleBits) + 1;
  state = int16_t((uint32_t(int32_t(state) * int32_t(p.mul)) + uint32_t(int32_t(p.inc))) & kStateBits);
  return scale;
}

// One code byte of one channel: two samples, high nibble first.
inline void DecodeByte(uint8_t code, int32_t scale, History& h, const BlockParams& p, int32_t& s1, int32_t& s2) {
  const int32_t b = int8_t(code);
  s1 = Clamp16(int64_t(b >> 4) * scale + Predict(p, h.h1, h.h2));
  s2 = Clamp16(int64_t(p.nibble[code & 0x0F]) * scale + Predict(p, s1, h.h1));
  h.h2 = s1;
  h.h1 = s2;
}

inline void Put(uint8_t* out, int32_t i, int32_t sample) {
  out[2 * i] = uint8_t(uint32_t(sample) >> 8);
  out[2 * i + 1] = uint8_t(sample);
}

inline uint16_t HeaderWord(const uint8_t* block) { return uint16_t(block[0] << 8 | block[1]); }

}  // namespace

void LoadNibbles(const uint8_t* base, int32_t (&nibble)[16]) {
  for (uint32_t i = 0; i < 16; ++i) nibble[i] = int32_t(rex::Load32(base, addr::kSndANibbleTable + 4 * i));
}

int32_t DecodeMonoBlocks(const uint8_t* in, int32_t count, uint8_t* out, History& h, const BlockParams& p,
                         int16_t& state, bool& ended) {
  ended = false;
  for (int32_t k = 0; k < count; ++k) {
    const uint8_t* block = in + block_request::kBlockBytes * uint32_t(k);
    const int32_t scale = Scale(HeaderWord(block), state, p);
    if (scale == 0) {
      ended = true;
      return k;
    }
    uint8_t* o = out + 2 * block_request::kBlockSamples * uint32_t(k);
    for (int32_t j = 0; j < kCodeBytes; ++j) {
      int32_t s1, s2;
      DecodeByte(block[2 + j], scale, h, p, s1, s2);
      Put(o, 2 * j, s1);
      Put(o, 2 * j + 1, s2);
    }
  }
  return count;
}

int32_t DecodePairBlocks(const uint8_t* in, int32_t pairs, uint8_t* left, uint8_t* right, History& hl, History& hr,
                         const BlockParams& p, int16_t& state, bool mix, bool& ended) {
  ended = false;
  for (int32_t k = 0; k < pairs; ++k) {
    const uint8_t* lb = in + 2 * block_request::kBlockBytes * uint32_t(k);
    const uint8_t* rb = lb + block_request::kBlockBytes;
    const int32_t ls = Scale(HeaderWord(lb), state, p);
    if (ls == 0) {
      ended = true;
      return k;
    }
    const int32_t rs = Scale(HeaderWord(rb), state, p);
    if (rs == 0) {
      ended = true;
      return k;
    }
    uint8_t* lo = left + 2 * block_request::kBlockSamples * uint32_t(k);
    uint8_t* ro = right + 2 * block_request::kBlockSamples * uint32_t(k);
    for (int32_t j = 0; j < kCodeBytes; ++j) {
      int32_t l1, l2, r1, r2;
      DecodeByte(lb[2 + j], ls, hl, p, l1, l2);
      DecodeByte(rb[2 + j], rs, hr, p, r1, r2);
      if (mix) {
        // A 32-bit product, the division truncating toward zero.
        const int32_t m1 = Clamp16(((l1 + r1) * 7) / 10), m2 = Clamp16(((l2 + r2) * 7) / 10);
        Put(lo, 2 * j, m1), Put(lo, 2 * j + 1, m2);
        Put(ro, 2 * j, m1), Put(ro, 2 * j + 1, m2);
      } else {
        Put(lo, 2 * j, l1), Put(lo, 2 * j + 1, l2);
        Put(ro, 2 * j, r1), Put(ro, 2 * j + 1, r2);
      }
    }
  }
  return pairs;
}

namespace {

History LoadHistory(const uint8_t* base, uint32_t at) {
  return {int16_t(rex::Load16(base, at)), int16_t(rex::Load16(base, at + 2))};
}
void StoreHistory(uint8_t* base, uint32_t at, const History& h) {
  rex::Store16(base, at, uint16_t(h.h1));
  rex::Store16(base, at + 2, uint16_t(h.h2));
}

BlockParams Params(const uint8_t* base, uint32_t c1, uint32_t c2, uint32_t mul, uint32_t inc) {
  BlockParams p;
  p.c1 = int16_t(c1);
  p.c2 = int16_t(c2);
  p.mul = int16_t(mul);
  p.inc = int16_t(inc);
  LoadNibbles(base, p.nibble);
  return p;
}

// The blocks and an output of `blocks` blocks as host pointers, or null when they do not lie in memory.
const uint8_t* Input(uint8_t* base, uint32_t at, int64_t blocks) {
  return blocks * block_request::kBlockBytes <= 0x7FFFFFFF ? rex::GuestRangePointer(base, at, uint32_t(blocks * block_request::kBlockBytes))
                                                : nullptr;
}
uint8_t* Output(uint8_t* base, uint32_t at, int64_t blocks) {
  return blocks * 2 * block_request::kBlockSamples <= 0x7FFFFFFF
             ? rex::GuestRangeWritablePointer(base, at, uint32_t(blocks * 2 * block_request::kBlockSamples))
             : nullptr;
}

void Refused(int64_t blocks) {
  rex::LogError("core", "sound library A: block decoding of {} blocks refused: input or output outside memory",
                blocks);
}

// SndABlockDecodeMono (r3 = input, r4 = blocks, r5 = output, r6 = history, r7 = c1, r8 = c2,
// r9 = state address, r10 = multiplier, stack: increment) -> blocks decoded
void SndABlockDecodeMono(PPCContext& ctx, uint8_t* base) {
  const int32_t count = rex::LowS32(ctx.r4);
  const uint32_t history = uint32_t(ctx.r6), state_at = uint32_t(ctx.r9);
  const BlockParams p = Params(base, uint32_t(ctx.r7), uint32_t(ctx.r8), uint32_t(ctx.r10),
                               rex::GuestArgument(ctx, base, 8));
  History h = LoadHistory(base, history);
  int32_t result = count;
  if (count > 0) {
    const uint8_t* in = Input(base, uint32_t(ctx.r3), count);
    uint8_t* out = Output(base, uint32_t(ctx.r5), count);
    if (in == nullptr || out == nullptr) {
      Refused(count);
      SetResult(ctx, 0);
      return;
    }
    int16_t state = int16_t(rex::Load16(base, state_at));
    bool ended = false;
    result = DecodeMonoBlocks(in, count, out, h, p, state, ended);
    rex::Store16(base, state_at, uint16_t(state));
    // An end marker leaves the history as the caller had it.
    if (ended) {
      SetResult(ctx, result);
      return;
    }
  }
  StoreHistory(base, history, h);
  SetResult(ctx, result);
}

// The two-channel decoders (r3 = input, r4 = blocks of both channels, r5 = left output, r6 = left
// history, r7 = right output, r8 = right history, r9 = c1, r10 = c2, stack: state address,
// multiplier, increment) -> blocks decoded. An unpaired last block is not decoded, so it is not
// counted either.
void DecodePairs(PPCContext& ctx, uint8_t* base, bool mix) {
  const int32_t count = rex::LowS32(ctx.r4);
  const uint32_t lh = uint32_t(ctx.r6), rh = uint32_t(ctx.r8);
  const uint32_t state_at = rex::GuestArgument(ctx, base, 8);
  const BlockParams p = Params(base, uint32_t(ctx.r9), uint32_t(ctx.r10), rex::GuestArgument(ctx, base, 9),
                               rex::GuestArgument(ctx, base, 10));
  History hl = LoadHistory(base, lh), hr = LoadHistory(base, rh);
  const int32_t pairs = count / 2;
  int32_t result = count <= 0 ? count : 2 * pairs;
  if (pairs > 0) {
    const uint8_t* in = Input(base, uint32_t(ctx.r3), 2 * int64_t(pairs));
    uint8_t* left = Output(base, uint32_t(ctx.r5), pairs);
    uint8_t* right = Output(base, uint32_t(ctx.r7), pairs);
    if (in == nullptr || left == nullptr || right == nullptr) {
      Refused(count);
      SetResult(ctx, 0);
      return;
    }
    int16_t state = int16_t(rex::Load16(base, state_at));
    bool ended = false;
    const int32_t done = DecodePairBlocks(in, pairs, left, right, hl, hr, p, state, mix, ended);
    rex::Store16(base, state_at, uint16_t(state));
    if (ended) {
      SetResult(ctx, 2 * done);
      return;
    }
  }
  StoreHistory(base, lh, hl);
  StoreHistory(base, rh, hr);
  SetResult(ctx, result);
}

void SndABlockDecodeStereo(PPCContext& ctx, uint8_t* base) { DecodePairs(ctx, base, false); }
void SndABlockDecodeMixed(PPCContext& ctx, uint8_t* base) { DecodePairs(ctx, base, true); }

// SndABlockDecodePairs: the stereo or the mixed decoder, as the library-wide switch says.
void SndABlockDecodePairs(PPCContext& ctx, uint8_t* base) {
  const bool apart = rex::Load32(base, addr::kSndABlockStereoOutput) != 0;
  ctx.r3 = rex::CallGuestWithStack(
      ctx, base, apart ? addr::kSndABlockDecodeStereo : addr::kSndABlockDecodeMixed,
      {ctx.r3, ctx.r4, ctx.r5, ctx.r6, ctx.r7, ctx.r8, ctx.r9, ctx.r10, rex::GuestArgument(ctx, base, 8),
       rex::GuestArgument(ctx, base, 9), rex::GuestArgument(ctx, base, 10)});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndABlockDecodeMono, SndABlockDecodeMono)
REX_GUEST_FUNCTION(addr::kSndABlockDecodePairs, SndABlockDecodePairs)
REX_GUEST_FUNCTION(addr::kSndABlockDecodeStereo, SndABlockDecodeStereo)
REX_GUEST_FUNCTION(addr::kSndABlockDecodeMixed, SndABlockDecodeMixed)

}  // namespace game::audio_a_platform::readers
