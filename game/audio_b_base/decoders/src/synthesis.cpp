// The synthesis filter bank: the one-time preparation of the window and matrixing tables, each
// core's synthesis state, matrixing into the V ring and the windowed output step; and the shared
// tables' references.
//
// Worker threads create decoders concurrently, so the table references and the one-time build are
// counted under one lock.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <cstdint>
#include <mutex>

#include "game/audio_b_base/addresses.h"
#include "mpeg_internal.h"
#include "rex/function_table.h"

namespace game::audio_b_base::mpeg {
namespace {
using namespace internal;
namespace d = addr::decoders;

std::mutex& TablesLock() {
  static std::mutex m;
  return m;
}

// Moves `bytes` at `from` up to the next 32-byte boundary, last byte first; answers the new place.
uint32_t MoveUp(uint8_t* base, uint32_t from, uint32_t bytes) {
  const uint32_t to = AlignUp(from, 32);
  if (to != from)
    for (uint32_t i = bytes; i-- > 0;) rex::Store8(base, to + i, rex::Load8(base, from + i));
  return to;
}

void BuildSynthTables(uint8_t* base) {
  if (Get(base, d::kSynthBuilt, 0) == 1) return;
  const uint32_t window = MoveUp(base, Get(base, d::kWindowSourcePtr, 0), 4 * synth::kWindowValues);
  Set(base, d::kWindowTablePtr, 0, window);
  const double scale = rex::LoadF32(base, d::kOutputScale);
  for (uint32_t i = 0; i < synth::kWindowValues; ++i)
    rex::StoreF32(base, window + 4 * i, float(double(rex::LoadF32(base, window + 4 * i)) * scale));
  Set(base, d::kMatrixTablePtr, 0,
      MoveUp(base, Get(base, d::kMatrixSourcePtr, 0), 4 * synth::kMatrixRows * synth::kMatrixColumns));
  static std::atomic<uint32_t> generations{0};
  Set(base, d::kSynthGeneration, 0, ++generations);
  Set(base, d::kSynthBuilt, 0, 1);
}

// The built tables are read-only once built: each thread keeps a host copy of the ones it last used,
// taken again when the tables were built anew.
struct HostTables {
  uint32_t generation = 0, window = 0, matrix = 0;
  float d[synth::kWindowValues];
  float n[synth::kMatrixRows * synth::kMatrixColumns];
};
const HostTables* Cached(const uint8_t* base) {
  if (Get(base, d::kSynthBuilt, 0) != 1) return nullptr;
  thread_local HostTables t;
  const uint32_t g = Get(base, d::kSynthGeneration, 0);
  if (t.generation != g) {
    t.window = Get(base, d::kWindowTablePtr, 0);
    t.matrix = Get(base, d::kMatrixTablePtr, 0);
    for (uint32_t i = 0; i < synth::kWindowValues; ++i) t.d[i] = rex::LoadF32(base, t.window + 4 * i);
    for (uint32_t i = 0; i < synth::kMatrixRows * synth::kMatrixColumns; ++i)
      t.n[i] = rex::LoadF32(base, t.matrix + 4 * i);
    t.generation = g;
  }
  return &t;
}
void SndBMpegSynthTablesBuild(PPCContext&, uint8_t* base) {
  std::lock_guard lock(TablesLock());
  BuildSynthTables(base);
}

void SndBMpegSynthStateCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t area = uint32_t(ctx.r3), size = uint32_t(ctx.r4);
  ctx.r3 = 0;
  if (size < synth::kArea) return;
  const uint32_t s = AlignUp(area, 8);
  if (uint64_t(s) + synth::kSize > uint64_t(area) + size) return;
  Zero(base, s, synth::kSize);
  rex::Store8(base, s + synth::kFlag, 1);
  Set(base, s, synth::kRingOffset, 64);
  Set(base, s, synth::kRingOffset + 4, 64);
  Set(base, s, synth::kMatrixTable, Get(base, d::kMatrixTablePtr, 0));
  Set(base, s, synth::kWindowTable, Get(base, d::kWindowTablePtr, 0));
  ctx.r3 = s;
}

// A single-precision dot product of 32 values in four lanes (lane l takes k = l mod 4 in rising k),
// the lanes then added as (l0 + l1) + (l2 + l3).
float Dot32(const float* a, const float* b) {
  float lane[4] = {0, 0, 0, 0};
  for (uint32_t k = 0; k < 32; k += 4)
    for (uint32_t l = 0; l < 4; ++l) lane[l] += a[k + l] * b[k + l];
  return (lane[0] + lane[1]) + (lane[2] + lane[3]);
}

void Matrixing(uint8_t* base, uint32_t samples, uint32_t matrix, uint32_t slot) {
  float s[32], row[32], ones[32];
  for (uint32_t k = 0; k < 32; ++k) s[k] = rex::LoadF32(base, samples + 4 * k), ones[k] = 1.0f;
  const HostTables* t = Cached(base);
  const float* host = t != nullptr && t->matrix == matrix ? t->n : nullptr;
  const auto dot = [&](uint32_t i) {
    if (host != nullptr) return Dot32(host + i * 32, s);
    for (uint32_t k = 0; k < 32; ++k) row[k] = rex::LoadF32(base, matrix + 4 * (i * 32 + k));
    return Dot32(row, s);
  };
  const auto v = [&](uint32_t i, float x) { rex::StoreF32(base, slot + 4 * i, x); };
  for (uint32_t i = 0; i < 16; ++i) {
    const float x = dot(i);
    v(i, x);
    v(32 - i, -x);
  }
  v(16, 0.0f);
  for (uint32_t j = 0; j < 15; ++j) {
    const float e = dot(33 + j);
    v(33 + j, e);
    v(63 - j, e);
  }
  v(48, -Dot32(ones, s));
}
void SndBMpegMatrixing(PPCContext& ctx, uint8_t* base) {
  Matrixing(base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5));
}

// The window step: the ring position of `slot`'s segment s comes from the segment table, so the ring
// start is found from the slot alone.
void Window(uint8_t* base, uint32_t slot, uint32_t position, uint32_t window, uint32_t output) {
  slot &= 15;
  const uint32_t ring = position - 4 * slot * 64;
  const float g = rex::LoadF32(base, d::kOutputFactor);
  float copy[512];
  const HostTables* t = Cached(base);
  const float* dwin = copy;
  if (t != nullptr && t->window == window)
    dwin = t->d;
  else
    for (uint32_t i = 0; i < 512; ++i) copy[i] = rex::LoadF32(base, window + 4 * i);
  uint32_t seg[16];
  for (uint32_t s = 0; s < 16; ++s) seg[s] = rex::Load16(base, d::kSegmentTable + 2 * (slot * 16 + s)) & 1023;
  // The sixteen 32-value segments the sum reads, each whole inside the ring (their starts are
  // multiples of 32), taken in as host floats.
  float v[16][32];
  for (uint32_t k = 0; k < 16; ++k) {
    const uint8_t* from = rex::HostPtr(base, ring + 4 * (seg[k] & ~31u));
    uint32_t words[32];
    std::memcpy(words, from, sizeof words);
    for (uint32_t j = 0; j < 32; ++j) v[k][j] = std::bit_cast<float>(__builtin_bswap32(words[j]));
  }
  // Four outputs per pass and more: every output's taps are still summed in rising order.
  float sum[32] = {};
  for (uint32_t i = 0; i < 8; ++i) {
    for (uint32_t j = 0; j < 32; ++j) sum[j] += dwin[64 * i + j] * v[2 * i][j];
    for (uint32_t j = 0; j < 32; ++j) sum[j] += dwin[64 * i + 32 + j] * v[2 * i + 1][j];
  }
  for (uint32_t j = 0; j < 32; ++j) rex::StoreF32(base, output + 4 * j, g * sum[j]);
}
void SndBMpegSynthesisWindow(PPCContext& ctx, uint8_t* base) {
  Window(base, uint32_t(ctx.r3), uint32_t(ctx.r4), uint32_t(ctx.r5), uint32_t(ctx.r6));
}

// SndBMpegSynthesize(state, row, channel, output): one ring, channel 0's offset.
void SndBMpegSynthesize(PPCContext& ctx, uint8_t* base) {
  const uint32_t s = uint32_t(ctx.r3), row = uint32_t(ctx.r4), output = uint32_t(ctx.r6);
  const uint32_t offset = (Get(base, s, synth::kRingOffset) - 64) & 1023 & ~63u;
  Set(base, s, synth::kRingOffset, offset);
  const uint32_t at = s + synth::kRing + 4 * offset;
  Matrixing(base, row, Get(base, s, synth::kMatrixTable), at);
  Window(base, offset / 64, at, Get(base, s, synth::kWindowTable), output);
}

void Pair(PPCContext& ctx, uint8_t* base, uint32_t pair) {
  if (ctx.r3 != 0) Set(base, uint32_t(ctx.r3), 0, Get(base, pair, 0));
  if (ctx.r4 != 0) Set(base, uint32_t(ctx.r4), 0, Get(base, pair, 4));
}
void SndBMpegClassTableGet(PPCContext& ctx, uint8_t* base) { Pair(ctx, base, d::kClassTablePair); }
void SndBMpegScaleFactorTableGet(PPCContext& ctx, uint8_t* base) { Pair(ctx, base, d::kScaleFactorTablePair); }
void SndBMpegMatrixSourceGet(PPCContext& ctx, uint8_t* base) { Pair(ctx, base, d::kMatrixSourcePair); }
void SndBMpegWindowSourceGet(PPCContext& ctx, uint8_t* base) { Pair(ctx, base, d::kWindowSourcePair); }

void Raise(uint8_t* base, uint32_t at) { Set(base, at, 0, Get(base, at, 0) + 1); }
void SndBMpegTablesAcquire(PPCContext&, uint8_t* base) {
  std::lock_guard lock(TablesLock());
  Set(base, d::kIdentificationPtr, 0, d::kIdentification);
  if (Get(base, d::kTableUsers, 0) != 0) return Raise(base, d::kTableUsers);
  Set(base, d::kClassTablePtr, 0, Get(base, d::kClassTablePair, 0));
  Set(base, d::kScaleFactorTablePtr, 0, Get(base, d::kScaleFactorTablePair, 0));
  Set(base, d::kMatrixSourcePtr, 0, Get(base, d::kMatrixSourcePair, 0));
  Set(base, d::kWindowSourcePtr, 0, Get(base, d::kWindowSourcePair, 0));
  if (Get(base, d::kTableSetUps, 0) == 0) {
    if (Get(base, d::kTableBuilds, 0) == 0) BuildSynthTables(base);
    Raise(base, d::kTableBuilds);
  }
  Raise(base, d::kTableSetUps);
  Raise(base, d::kTableUsers);
}
void SndBMpegTablesRelease(PPCContext&, uint8_t* base) {
  std::lock_guard lock(TablesLock());
  const uint32_t users = Get(base, d::kTableUsers, 0);
  if (users == 0) return;  // an unmatched release leaves the counts alone
  Set(base, d::kTableUsers, 0, users - 1);
  if (users != 1) return;
  const uint32_t setups = Get(base, d::kTableSetUps, 0);
  Set(base, d::kTableSetUps, 0, setups - 1);
  if (setups == 1) Set(base, d::kTableBuilds, 0, Get(base, d::kTableBuilds, 0) - 1);
}

}  // namespace

REX_GUEST_FUNCTION(d::kSndBMpegSynthTablesBuild, SndBMpegSynthTablesBuild)
REX_GUEST_FUNCTION(d::kSndBMpegSynthStateCreate, SndBMpegSynthStateCreate)
REX_GUEST_FUNCTION(d::kSndBMpegMatrixing, SndBMpegMatrixing)
REX_GUEST_FUNCTION(d::kSndBMpegSynthesize, SndBMpegSynthesize)
REX_GUEST_FUNCTION(d::kSndBMpegSynthesisWindow, SndBMpegSynthesisWindow)
REX_GUEST_FUNCTION(d::kSndBMpegTablesAcquire, SndBMpegTablesAcquire)
REX_GUEST_FUNCTION(d::kSndBMpegTablesRelease, SndBMpegTablesRelease)
REX_GUEST_FUNCTION(d::kSndBMpegClassTableGet, SndBMpegClassTableGet)
REX_GUEST_FUNCTION(d::kSndBMpegScaleFactorTableGet, SndBMpegScaleFactorTableGet)
REX_GUEST_FUNCTION(d::kSndBMpegMatrixSourceGet, SndBMpegMatrixSourceGet)
REX_GUEST_FUNCTION(d::kSndBMpegWindowSourceGet, SndBMpegWindowSourceGet)

}  // namespace game::audio_b_base::mpeg
