// The block format's header pieces: pure big-endian parsers over the given bytes, the end block, the
// header marker search, and the decoder's prediction coefficients.
#include <cmath>
#include <cstring>

#include "formats_internal.h"
#include "guest/numeric.h"

namespace game::audio_a_platform::formats {

using rex::GuestArgument;

namespace {

constexpr uint32_t kInfoTag = 0x41494E46;  // "AINF"

// The checks every piece after the base one shares: size, marker, length field.
int32_t Common(Bytes b, uint32_t min_size, uint16_t min_length) {
  if (b.size() < min_size) return -1;
  if (BE16(b, 0) != kHeaderMarker) return -2;
  if (BE16(b, 2) < min_length) return -1;
  return 0;
}

}  // namespace

int32_t ParseBase(Bytes b, BaseHeader& out) {
  if (b.size() < 16) return -1;
  if (BE16(b, 0) != kHeaderMarker) return -2;
  out.header_length = uint16_t(BE16(b, 2) + 4);
  out.encoding = b[4];
  out.block_bytes = b[5];
  out.bits = b[6];
  out.channels = b[7];
  out.rate = BE32(b, 8);
  out.samples = BE32(b, 12);
  // Two bytes of each block are not sample data.
  out.samples_per_block = uint32_t(Div(int32_t(out.block_bytes) * 8 - 16, out.bits));
  return 0;
}

int32_t ParseCutoff(Bytes b, uint16_t& cutoff) {
  if (const int32_t r = Common(b, 18, 14); r != 0) return r;
  cutoff = BE16(b, 16);
  return 0;
}

int32_t ParseVersion(Bytes b, uint8_t& version, uint8_t& flags) {
  if (const int32_t r = Common(b, 20, 16); r != 0) return r;
  version = b[18];
  flags = b[19];
  return 0;
}

int32_t ParseDecoderWords(Bytes b, uint16_t pair_a[2], uint16_t pair_b[2]) {
  if (Common(b, 20, 16) != 0) return -1;
  if (b[18] > 3) {
    if (b.size() < 32 || BE16(b, 2) < 28) return -1;
    pair_a[0] = BE16(b, 24);
    pair_a[1] = BE16(b, 28);
    pair_b[0] = BE16(b, 26);
    pair_b[1] = BE16(b, 30);
  } else {
    pair_a[0] = pair_a[1] = pair_b[0] = pair_b[1] = 0;
  }
  return 0;
}

int32_t ParseLoop(Bytes b, LoopBlock& out, LoopOutputs& written) {
  out.flag = 0;
  written = LoopOutputs::kFlag;
  if (const int32_t r = Common(b, 20, 16); r != 0) return r;
  const bool v4 = b[18] == 4;
  if (b.size() < (v4 ? 60u : 48u) || BE16(b, 2) < (v4 ? 56 : 44)) return -1;
  const uint32_t at = v4 ? 32 : 20;
  out.value = int16_t(BE16(b, at));
  out.flag = BE16(b, at + 2);
  written = LoopOutputs::kValueAndFlag;
  if (out.flag != 1) return -2;
  out.word = BE16(b, at + 6);
  out.start_sample = BE32(b, at + 8);
  out.start_byte = BE32(b, at + 12);
  out.end_sample = BE32(b, at + 16);
  out.end_byte = BE32(b, at + 20);
  written = LoopOutputs::kAll;
  return 0;
}

int32_t ParseInfoChunk(Bytes b, InfoChunk& out) {
  out.length = 0;
  if (const int32_t r = Common(b, 20, 16); r != 0) return r;
  const bool v4 = b[18] == 4;
  if (b.size() < (v4 ? 72u : 60u) || BE16(b, 2) < (v4 ? 68 : 56)) return -1;
  const bool loops = BE16(b, v4 ? 34 : 22) != 0;
  const uint32_t t = v4 ? (loops ? 56 : 36) : (loops ? 44 : 24);
  // The chunk's last field ends 32 bytes past its tag; a looping header's chunk ends past the
  // minimum sizes above, and its fields must come from the given bytes.
  if (b.size() < t + 32) return -1;
  if (BE32(b, t) != kInfoTag) return -2;
  out.length = BE32(b, t + 4);
  std::memcpy(out.identifier, b.data() + t + 8, 16);
  out.level = BE16(b, t + 24);
  out.positions[0] = BE16(b, t + 28);
  out.positions[1] = BE16(b, t + 30);
  return 0;
}

int32_t EndLength(Bytes b, uint16_t& length) {
  if (b.size() < 16) return -1;
  if (BE16(b, 0) != kEndMarker) return -2;
  length = uint16_t(BE16(b, 2) + 4);
  return 0;
}

void PredictorCoefficients(const uint8_t* base, int32_t cutoff, int32_t rate, int16_t& c1, int16_t& c2) {
  const float ka = rex::LoadF32(base, addr::kPredictorKa);
  const double kb = rex::LoadF64(base, addr::kPredictorKb);
  const float k1 = rex::LoadF32(base, addr::kPredictorK1);
  const float k2 = rex::LoadF32(base, addr::kPredictorK2);
  // Every step rounds to single precision; the cosine and square roots are taken in double.
  const float s = float(std::sqrt(kb));
  const float b = s - 1.0f;
  const float t = (float(cutoff) * ka) / float(rate);
  const float a = s - float(std::cos(double(t)));
  const float root = float(std::sqrt(double((a - b) * (a + b))));
  const float c = (a - root) / b;
  const float first = c * k1;
  const float second = (c * c) * k2;
  c1 = int16_t(uint16_t(uint32_t(guest::TruncateToInt32(first))));
  c2 = int16_t(uint16_t(uint32_t(guest::TruncateToInt32(second))));
}

namespace {

using rex::Store16;
using rex::Store32;
using rex::Store8;

// SndABlockParseBase (r3 = data, r4 = size, r5 = out length, r6 = out encoding, r7 = out bits,
// r8 = out block bytes, r9 = out channels, r10 = out rate, stack: out samples, out samples per block)
void SndABlockParseBase(PPCContext& ctx, uint8_t* base) {
  BaseHeader h;
  const int32_t r = ParseBase(View(base, uint32_t(ctx.r3), rex::LowS32(ctx.r4)), h);
  if (r == 0) {
    Store16(base, uint32_t(ctx.r5), h.header_length);
    Store8(base, uint32_t(ctx.r6), h.encoding);
    Store8(base, uint32_t(ctx.r7), h.bits);
    Store8(base, uint32_t(ctx.r8), h.block_bytes);
    Store8(base, uint32_t(ctx.r9), h.channels);
    Store32(base, uint32_t(ctx.r10), h.rate);
    Store32(base, GuestArgument(ctx, base, 8), h.samples);
    Store32(base, GuestArgument(ctx, base, 9), h.samples_per_block);
  }
  ctx.r3 = uint64_t(int64_t(r));
}

// SndABlockParseCutoff (r3 = data, r4 = size, r5 = out cutoff)
void SndABlockParseCutoff(PPCContext& ctx, uint8_t* base) {
  uint16_t cutoff = 0;
  const int32_t r = ParseCutoff(View(base, uint32_t(ctx.r3), rex::LowS32(ctx.r4)), cutoff);
  if (r == 0) Store16(base, uint32_t(ctx.r5), cutoff);
  ctx.r3 = uint64_t(int64_t(r));
}

// SndABlockParseVersion (r3 = data, r4 = size, r5 = out version, r6 = out flags)
void SndABlockParseVersion(PPCContext& ctx, uint8_t* base) {
  uint8_t version = 0, flags = 0;
  const int32_t r = ParseVersion(View(base, uint32_t(ctx.r3), rex::LowS32(ctx.r4)), version, flags);
  if (r == 0) {
    Store8(base, uint32_t(ctx.r5), version);
    Store8(base, uint32_t(ctx.r6), flags);
  }
  ctx.r3 = uint64_t(int64_t(r));
}

// SndABlockParseDecoderWords (r3 = data, r4 = size, r5 = out pair A, r6 = out pair B)
void SndABlockParseDecoderWords(PPCContext& ctx, uint8_t* base) {
  uint16_t a[2], b[2];
  const int32_t r = ParseDecoderWords(View(base, uint32_t(ctx.r3), rex::LowS32(ctx.r4)), a, b);
  if (r == 0) {
    for (uint32_t i = 0; i < 2; ++i) {
      Store16(base, uint32_t(ctx.r5) + 2 * i, a[i]);
      Store16(base, uint32_t(ctx.r6) + 2 * i, b[i]);
    }
  }
  ctx.r3 = uint64_t(int64_t(r));
}

// SndABlockParseLoop (r3 = data, r4 = size, r5 = out value, r6 = out flag, r7 = out word,
// r8 = out start sample, r9 = out start byte, r10 = out end sample, stack: out end byte)
void SndABlockParseLoop(PPCContext& ctx, uint8_t* base) {
  LoopBlock loop;
  LoopOutputs written;
  const int32_t r = ParseLoop(View(base, uint32_t(ctx.r3), rex::LowS32(ctx.r4)), loop, written);
  Store16(base, uint32_t(ctx.r6), loop.flag);
  if (written != LoopOutputs::kFlag) Store32(base, uint32_t(ctx.r5), uint32_t(loop.value));
  if (written == LoopOutputs::kAll) {
    Store16(base, uint32_t(ctx.r7), loop.word);
    Store32(base, uint32_t(ctx.r8), loop.start_sample);
    Store32(base, uint32_t(ctx.r9), loop.start_byte);
    Store32(base, uint32_t(ctx.r10), loop.end_sample);
    Store32(base, GuestArgument(ctx, base, 8), loop.end_byte);
  }
  ctx.r3 = uint64_t(int64_t(r));
}

// SndABlockParseInfoChunk (r3 = data, r4 = size, r5 = out length, r6 = out identifier (16 bytes),
// r7 = out level, r8 = out positions)
void SndABlockParseInfoChunk(PPCContext& ctx, uint8_t* base) {
  InfoChunk chunk;
  const int32_t r = ParseInfoChunk(View(base, uint32_t(ctx.r3), rex::LowS32(ctx.r4)), chunk);
  Store32(base, uint32_t(ctx.r5), chunk.length);
  if (r == 0) {
    rex::CopyToGuest(base, uint32_t(ctx.r6), chunk.identifier, 16);
    Store16(base, uint32_t(ctx.r7), chunk.level);
    Store16(base, uint32_t(ctx.r8), chunk.positions[0]);
    Store16(base, uint32_t(ctx.r8) + 2, chunk.positions[1]);
  }
  ctx.r3 = uint64_t(int64_t(r));
}

// SndABlockEndLength (r3 = data, r4 = size, r5 = out length)
void SndABlockEndLength(PPCContext& ctx, uint8_t* base) {
  uint16_t length = 0;
  const int32_t r = EndLength(View(base, uint32_t(ctx.r3), rex::LowS32(ctx.r4)), length);
  if (r == 0) Store16(base, uint32_t(ctx.r5), length);
  ctx.r3 = uint64_t(int64_t(r));
}

// SndABlockFindMarker (r3 = data, r4 = size, r5 = out offset): the first even offset holding the
// header marker. The offset is kept in 16 bits, so the search ends where offsets no longer fit.
void SndABlockFindMarker(PPCContext& ctx, uint8_t* base) {
  const Bytes b = View(base, uint32_t(ctx.r3), rex::LowS32(ctx.r4));
  uint16_t found = 0;
  int32_t r = -1;
  for (size_t at = 0; at + 1 < b.size() && at <= 0xFFFF; at += 2) {
    if (BE16(b, uint32_t(at)) == kHeaderMarker) {
      found = uint16_t(at);
      r = 0;
      break;
    }
  }
  Store16(base, uint32_t(ctx.r5), found);
  ctx.r3 = uint64_t(int64_t(r));
}

// SndAPredictorCoefficients (r3 = cutoff, r4 = rate, r5 = out c1, r6 = out c2)
void SndAPredictorCoefficients(PPCContext& ctx, uint8_t* base) {
  int16_t c1, c2;
  PredictorCoefficients(base, rex::LowS32(ctx.r3), rex::LowS32(ctx.r4), c1, c2);
  Store16(base, uint32_t(ctx.r5), uint16_t(c1));
  Store16(base, uint32_t(ctx.r6), uint16_t(c2));
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndABlockParseBase, SndABlockParseBase)
REX_GUEST_FUNCTION(addr::kSndABlockParseCutoff, SndABlockParseCutoff)
REX_GUEST_FUNCTION(addr::kSndABlockParseVersion, SndABlockParseVersion)
REX_GUEST_FUNCTION(addr::kSndABlockParseDecoderWords, SndABlockParseDecoderWords)
REX_GUEST_FUNCTION(addr::kSndABlockParseLoop, SndABlockParseLoop)
REX_GUEST_FUNCTION(addr::kSndABlockParseInfoChunk, SndABlockParseInfoChunk)
REX_GUEST_FUNCTION(addr::kSndABlockEndLength, SndABlockEndLength)
REX_GUEST_FUNCTION(addr::kSndABlockFindMarker, SndABlockFindMarker)
REX_GUEST_FUNCTION(addr::kSndAPredictorCoefficients, SndAPredictorCoefficients)

}  // namespace game::audio_a_platform::formats
