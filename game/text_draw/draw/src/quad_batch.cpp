// The quad batch command through which the text layer draws a run of glyphs: its placement is
// brought into the current layout, its vertices are transformed in place and normalised to the
// texture, and every whole quad goes out in one triangle strip joined by degenerate triangles.
#include <bit>
#include <cstring>

#include <immintrin.h>

#include "commands_internal.h"
#include "draw_state_internal.h"
#include "game/core/addresses.h"
#include "game/core/matrix_host.h"
#include "guest/allocation.h"
#include "guest/containers.h"
#include "rex/guest_simd.h"

namespace game::text_draw {
namespace {

float F(const uint8_t* base, uint32_t a) { return rex::LoadF32(base, a); }
void SetF(uint8_t* base, uint32_t a, float v) { rex::StoreF32(base, a, v); }

// The number of the batch's vertices, from the command's host place.
uint32_t VertexCount(const uint8_t* at) {
  return (rex::LoadBE32(at + batch::kVertices + 4) - rex::LoadBE32(at + batch::kVertices)) / batch_vertex::kSize;
}

}  // namespace

// (command, descriptor) -> command
void QuadBatchCommandInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = uint32_t(ctx.r3), desc = uint32_t(ctx.r4);
  uint8_t* p = rex::HostPtr(base, c);
  const uint8_t* d = rex::HostPtr(base, desc);
  rex::StoreBE32(p, addr::kQuadBatchCommandVtable);
  rex::StoreBE32(p + batch::kTexture,
                 uint32_t(rex::CallGuest(ctx, base, addr::kAssetSetGetTexture, {rex::LoadBE32(d + batch_desc::kKey)})));
  rex::StoreBE32(p + batch::kFlags, rex::LoadBE32(d + batch_desc::kFlags));
  guest::GuestVector(ctx, base, c + batch::kVertices, batch_vertex::kSize).CopyConstructFrom(desc + batch_desc::kVertices);
  std::memset(p + batch::kBounds, 0, 16);
  CopyGuestRecord<64>(p + batch::kMatrix, rex::HostPtr(base, addr::kBatchStartMatrix));
  CopyGuestRecord<36>(p + batch::kTranslation, d + batch_desc::kTranslation);
  std::memset(p + batch::kPivot, 0, 12);
  CopyGuestRecord<16>(p + batch::kBlend, d + batch_desc::kBlend);
  ctx.r3 = c;
}

namespace {

// (descriptor, slot, queue offset, queue)
void DrawQueueAddQuadBatch(PPCContext& ctx, uint8_t* base) {
  const uint32_t desc = uint32_t(ctx.r3);
  const uint32_t slot = uint32_t(ctx.r4), offset = uint32_t(ctx.r5), queue = uint32_t(ctx.r6);
  const uint32_t command = guest::GuestNew(ctx, base, batch::kSize);
  CallOwn<QuadBatchCommandInit>(ctx, base, addr::kQuadBatchCommandInit, {command, desc});
  CallOwn<DrawQueuePush>(ctx, base, addr::kDrawQueuePush, {command, slot, offset, queue});
}

// (command, flags) -> command
void QuadBatchCommandDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  guest::GuestVector(ctx, base, c + batch::kVertices, batch_vertex::kSize).Release();
  rex::Store32(base, c, addr::kDrawCommandVtable);
  if (flags & 1) guest::GuestDelete(ctx, base, c);
  ctx.r3 = c;
}

void QuadBatchCommandToLayout(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = uint32_t(ctx.r3);
  const uint32_t current = CurrentLayout(ctx, base);
  const uint32_t layout = rex::LoadBE32(rex::HostPtr(base, c) + batch::kLayout);
  if (layout == 16) return;
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t out = frame.Local();
  rex::CallGuest(ctx, base, gfx::kCoordSpaceMapPoint, {c + batch::kTranslation, current, c + batch::kTranslation, layout});
  rex::CallGuest(ctx, base, gfx::kCoordSpaceScale, {out, current, layout});
  SetF(base, c + batch::kScale, F(base, c + batch::kScale) * F(base, out));
  SetF(base, c + batch::kScale + 4, F(base, c + batch::kScale + 4) * F(base, out + 4));
}

// Two guest words as the low lanes {second, first}: their eight bytes reversed at once.
[[gnu::always_inline]] inline __m128 ReversedPair(const uint8_t* words) {
  uint64_t pair;
  std::memcpy(&pair, words, 8);
  return _mm_castsi128_ps(_mm_cvtsi64_si128(int64_t(__builtin_bswap64(pair))));
}
// A vertex's x and y as the lanes {y, x}.
[[gnu::always_inline]] inline __m128 YX(const uint8_t* v) { return ReversedPair(v + batch_vertex::kX); }

// The running least and greatest x and y of n vertices in the lanes {y, x}: a value replaces the
// running one only when it lies strictly past it, so a NaN never does and, of a zero of each sign,
// the first one stays (minps and maxps keep their second operand unless the first lies past it).
struct RunningBounds {
  __m128 lo, hi;
};
RunningBounds BoundsOneByOne(const uint8_t* v, uint32_t n, RunningBounds b) {
  for (uint32_t i = 0; i < n; ++i, v += batch_vertex::kSize) {
    const __m128 p = YX(v);
    b.lo = _mm_min_ps(p, b.lo);
    b.hi = _mm_max_ps(p, b.hi);
  }
  return b;
}

// The lanes (a bit each) where a and b compare equal without being the same bits (a zero of each
// sign): the one case where which of two running values is kept matters.
[[gnu::always_inline]] inline int EqualButNotSame(__m128 a, __m128 b) {
  const __m128 same = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(a), _mm_castps_si128(b)));
  return _mm_movemask_ps(_mm_andnot_ps(same, _mm_cmpeq_ps(a, b)));
}

// The same with the vertices in four running values, one for each place modulo 4 (a quarter of the
// chain of dependent steps), joined at the end: where no two of them are equal but not the same,
// the value kept does not depend on which of them came first. Otherwise the vertices go one by one.
RunningBounds Bounds(const uint8_t* v, uint32_t n, RunningBounds start) {
  __m128 lo01 = start.lo, hi01 = start.hi, lo23 = start.lo, hi23 = start.hi;  // places {0, 1}, {2, 3}
  uint32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const uint8_t* q = v + batch_vertex::kSize * i;
    const __m128 p01 = _mm_movelh_ps(YX(q), YX(q + batch_vertex::kSize));
    const __m128 p23 = _mm_movelh_ps(YX(q + 2 * batch_vertex::kSize), YX(q + 3 * batch_vertex::kSize));
    lo01 = _mm_min_ps(p01, lo01);
    hi01 = _mm_max_ps(p01, hi01);
    lo23 = _mm_min_ps(p23, lo23);
    hi23 = _mm_max_ps(p23, hi23);
  }
  if (EqualButNotSame(lo01, lo23) | EqualButNotSame(hi01, hi23)) [[unlikely]] return BoundsOneByOne(v, n, start);
  const __m128 lo = _mm_min_ps(lo23, lo01), hi = _mm_max_ps(hi23, hi01);  // places {0, 2}, {1, 3}
  const __m128 lo_odd = _mm_movehl_ps(lo, lo), hi_odd = _mm_movehl_ps(hi, hi);
  if ((EqualButNotSame(lo_odd, lo) | EqualButNotSame(hi_odd, hi)) & 3) [[unlikely]] {
    return BoundsOneByOne(v, n, start);
  }
  const RunningBounds joined{_mm_min_ps(lo_odd, lo), _mm_max_ps(hi_odd, hi)};
  return BoundsOneByOne(v + batch_vertex::kSize * i, n - i, joined);
}

void QuadBatchCommandBounds(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = uint32_t(ctx.r3);
  uint8_t* at = rex::HostPtr(base, c);
  const uint32_t n = VertexCount(at);
  if (n == 0) return;
  // The vertices are one block: read through one host pointer.
  const uint8_t* v = rex::HostPtr(base, rex::LoadBE32(at + batch::kVertices));
  const RunningBounds b = Bounds(v, n, {_mm_set1_ps(F(base, addr::kBatchBoundsMinStart)),
                                        _mm_set1_ps(F(base, addr::kBatchBoundsMaxStart))});
  const float min_x = _mm_cvtss_f32(_mm_shuffle_ps(b.lo, b.lo, 1)), min_y = _mm_cvtss_f32(b.lo);
  const float max_x = _mm_cvtss_f32(_mm_shuffle_ps(b.hi, b.hi, 1)), max_y = _mm_cvtss_f32(b.hi);
  SetFloatAt(at + batch::kBounds, min_x);
  SetFloatAt(at + batch::kBounds + 4, min_y);
  SetFloatAt(at + batch::kBounds + 8, max_x - min_x);
  SetFloatAt(at + batch::kBounds + 12, max_y - min_y);
}

void QuadBatchCommandBuildMatrix(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = uint32_t(ctx.r3), m = c + batch::kMatrix;
  uint8_t* at = rex::HostPtr(base, c);
  float px, py;
  if (AnchorPivot(base, rex::LoadBE32(at + batch::kFlags), FloatAt(at + batch::kBounds + 8), FloatAt(at + batch::kBounds + 12),
                  px, py)) {
    SetFloatAt(at + batch::kPivot, px);
    SetFloatAt(at + batch::kPivot + 4, py);
    SetFloatAt(at + batch::kPivot + 8, 0.0f);
  }
  const float angles[3] = {FloatAt(at + batch::kRotation), FloatAt(at + batch::kRotation + 4),
                           FloatAt(at + batch::kRotation + 8)};
  if (rex::OwnFunctionsStand<core::kPlacementRoutines>()) [[likely]] {
    // The routines' host forms in the order of the calls below, on a host copy of the matrix. Pivot
    // and scale are read after the rotations: without SinCos standing the rotations call out.
    core::Mat4 p = core::TranslationOf(FloatAt(at + batch::kTranslation), FloatAt(at + batch::kTranslation + 4),
                                       FloatAt(at + batch::kTranslation + 8));
    RotateHostCopy(ctx, base, m, p, angles);
    core::TranslateBy(p, -FloatAt(at + batch::kPivot), -FloatAt(at + batch::kPivot + 4), -FloatAt(at + batch::kPivot + 8));
    core::ScaleAxesOf(p, FloatAt(at + batch::kScale), FloatAt(at + batch::kScale + 4), FloatAt(at + batch::kScale + 8));
    core::StoreMat4(base, m, p);
    return;
  }
  rex::CallGuest(ctx, base, cr::kMat4Translation, {m, c + batch::kTranslation});
  RotateMatrix(ctx, base, m, angles, false);
  CallF(ctx, base, cr::kMat4Translate, {m}, -F(base, c + batch::kPivot), -F(base, c + batch::kPivot + 4),
        -F(base, c + batch::kPivot + 8));
  CallF(ctx, base, cr::kMat4ScaleAxes, {m}, F(base, c + batch::kScale), F(base, c + batch::kScale + 4),
        F(base, c + batch::kScale + 8));
}

void QuadBatchCommandTransform(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = uint32_t(ctx.r3);
  const uint8_t* at = rex::HostPtr(base, c);
  const uint32_t n = VertexCount(at), first = rex::LoadBE32(at + batch::kVertices);
  // While the point transform stands at its address, its host form transforms the vertices in one
  // run, reading the matrix once: that needs the vertices apart from the matrix's rows.
  const uint64_t end = uint64_t(first) + uint64_t(batch_vertex::kSize) * n, matrix = c + batch::kMatrix;
  if (rex::OwnFunctionsStand<core::kPointTransformRoutine>() && (end <= matrix || first >= matrix + 48)) [[likely]] {
    core::TransformPointsInPlace(base, uint32_t(matrix), first, batch_vertex::kSize, n, true, 2);
    return;
  }
  rex::GuestStackFrame frame(ctx, base, 24);
  const uint32_t in = frame.Local(), out = frame.Local(12);
  // x and y travel as they lie in guest memory (the words are copied, not swapped there and back).
  uint8_t* host_in = rex::HostPtr(base, in);
  const uint8_t* host_out = rex::HostPtr(base, out);
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t* v = rex::HostPtr(base, first + batch_vertex::kSize * i);
    std::memcpy(host_in, v + batch_vertex::kX, 8);  // x, y
    rex::StoreBE32(host_in + 8, 0);       // z = 0.0
    rex::CallGuest(ctx, base, cr::kMat4TransformPoint, {c + batch::kMatrix, in, out});
    std::memcpy(v + batch_vertex::kX, host_out, 8);
  }
}

// The steps a draw runs before drawing (RunStep, commands_internal.h).
constexpr rex::OwnFunction kBatchSteps[] = {{addr::kQuadBatchCommandToLayout, &QuadBatchCommandToLayout},
                                            {addr::kQuadBatchCommandBounds, &QuadBatchCommandBounds},
                                            {addr::kQuadBatchCommandBuildMatrix, &QuadBatchCommandBuildMatrix},
                                            {addr::kQuadBatchCommandTransform, &QuadBatchCommandTransform}};

// Strip entries for n vertices of whole quads.
uint32_t StripCount(uint32_t n) {
  const uint32_t q = n / 4;
  return n < 8 ? 4 * q : 6 * q - 2;
}

// A strip entry held in registers: its first sixteen bytes (x, y, z, the colour word) and u and v.
// Each vertex and strip entry is one record: whole words are copied as they lie in guest memory (no
// swap there and back), and the colour bytes are reversed into the strip's colour word.
struct Entry {
  __m128i head;
  uint64_t uv;
};
[[gnu::always_inline]] inline Entry EntryOf(const uint8_t* v) {
  uint32_t z, colour;
  std::memcpy(&z, v + batch_vertex::kZ, 4);
  std::memcpy(&colour, v + batch_vertex::kColour, 4);
  const uint64_t z_colour = uint64_t(z) | uint64_t(rex::ByteSwap32(colour)) << 32;  // z first in memory
  Entry e;
  e.head = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + batch_vertex::kX)),
                              _mm_cvtsi64_si128(int64_t(z_colour)));
  std::memcpy(&e.uv, v + batch_vertex::kU, 8);
  return e;
}
// The same by two byte shuffles: x, y and z from the vertex's first sixteen bytes, the colour bytes
// reversed from the sixteen from z on (the vertex's last), both into one register.
static_assert(batch_vertex::kX == 0 && batch_vertex::kZ == 8 && batch_vertex::kColour == 20 && batch_vertex::kSize == 24);
[[gnu::target("ssse3"), gnu::always_inline]] inline Entry ShuffledEntryOf(const uint8_t* v) {
  const __m128i xyz = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v)),
                                       _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1, -1, -1, -1));
  const __m128i colour = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + batch_vertex::kZ)),
                                          _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 15, 14, 13, 12));
  Entry e;
  e.head = _mm_or_si128(xyz, colour);
  std::memcpy(&e.uv, v + batch_vertex::kU, 8);
  return e;
}
[[gnu::always_inline]] inline void Put(uint8_t* at, const Entry& e) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at), e.head);
  std::memcpy(at + strip_vertex::kU, &e.uv, 8);
}

// The strip of `quads` whole quads: quad k's entries 0, 3, 1, 2 lie from entry 6k on; between two
// quads the strip repeats the last entry of the one and the first of the next (two degenerate
// triangles). A quad's four entries are made once and stored as often as the strip takes them.
void JoinQuads(uint8_t* out, const uint8_t* vertices, uint32_t quads) {
  for (uint32_t k = 0; k < quads; ++k) {
    const uint8_t* v = vertices + 4 * batch_vertex::kSize * k;
    const Entry e0 = EntryOf(v), e1 = EntryOf(v + batch_vertex::kSize), e2 = EntryOf(v + 2 * batch_vertex::kSize),
                e3 = EntryOf(v + 3 * batch_vertex::kSize);
    uint8_t* at = out + 6 * strip_vertex::kSize * k;
    if (k > 0) Put(at - strip_vertex::kSize, e0);
    Put(at, e0);
    Put(at + strip_vertex::kSize, e3);
    Put(at + 2 * strip_vertex::kSize, e1);
    Put(at + 3 * strip_vertex::kSize, e2);
    if (k + 1 < quads) Put(at + 4 * strip_vertex::kSize, e2);
  }
}
// The same loop with the entries made by byte shuffles, where the processor has them.
[[gnu::target("ssse3")]] void JoinQuadsShuffled(uint8_t* out, const uint8_t* vertices, uint32_t quads) {
  for (uint32_t k = 0; k < quads; ++k) {
    const uint8_t* v = vertices + 4 * batch_vertex::kSize * k;
    const Entry e0 = ShuffledEntryOf(v), e1 = ShuffledEntryOf(v + batch_vertex::kSize), e2 = ShuffledEntryOf(v + 2 * batch_vertex::kSize),
                e3 = ShuffledEntryOf(v + 3 * batch_vertex::kSize);
    uint8_t* at = out + 6 * strip_vertex::kSize * k;
    if (k > 0) Put(at - strip_vertex::kSize, e0);
    Put(at, e0);
    Put(at + strip_vertex::kSize, e3);
    Put(at + 2 * strip_vertex::kSize, e1);
    Put(at + 3 * strip_vertex::kSize, e2);
    if (k + 1 < quads) Put(at + 4 * strip_vertex::kSize, e2);
  }
}

[[gnu::flatten]] void QuadBatchCommandDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = uint32_t(ctx.r3);
  const uint8_t* at = rex::HostPtr(base, c);
  const uint32_t texture = rex::LoadBE32(at + batch::kTexture);
  if (texture == 0) return;
  RunStep<kBatchSteps, QuadBatchCommandToLayout, addr::kQuadBatchCommandToLayout>(ctx, base, c, at, batch::kSlotToLayout);
  RunStep<kBatchSteps, QuadBatchCommandBounds, addr::kQuadBatchCommandBounds>(ctx, base, c, at, batch::kSlotBounds);
  RunStep<kBatchSteps, QuadBatchCommandBuildMatrix, addr::kQuadBatchCommandBuildMatrix>(ctx, base, c, at,
                                                                                        batch::kSlotBuildMatrix);
  RunStep<kBatchSteps, QuadBatchCommandTransform, addr::kQuadBatchCommandTransform>(ctx, base, c, at,
                                                                                    batch::kSlotTransform);

  const uint32_t all = VertexCount(at);
  if (all % 4 != 0) NoteMisuse(base, 5, "quad batch: vertices past the last whole quad are not drawn", c, all);
  const uint32_t n = all - all % 4;
  const uint32_t first = rex::LoadBE32(at + batch::kVertices);
  const uint8_t* record = rex::HostPtr(base, texture);
  const TexelSize texel = TexelSizeOf(record);
  uint8_t* vertices = all ? rex::HostPtr(base, first) : nullptr;
  // u and v are scaled as one pair: reversing their eight bytes at once gives v and u in host order,
  // which two lanes multiply exactly as the single steps would, and the product is reversed back.
  const __m128 scale = _mm_setr_ps(texel.y, texel.x, 0.0f, 0.0f);
#pragma GCC unroll 4
  for (uint32_t i = 0; i < all; ++i) {
    uint8_t* uv = vertices + batch_vertex::kSize * i + batch_vertex::kU;
    const __m128 vu = ReversedPair(uv);
    const uint64_t pair = __builtin_bswap64(uint64_t(_mm_cvtsi128_si64(_mm_castps_si128(_mm_mul_ps(vu, scale)))));
    std::memcpy(uv, &pair, 8);
  }
  const uint32_t target = rex::LoadBE32(record + texture_record::kTarget);
  state::Blend(ctx, base, 1);
  state::BlendMode(ctx, base, rex::LoadBE32(at + batch::kBlend));
  state::TextureUnit(ctx, base, 0);
  state::TextureEnabled(ctx, base, target, 1);
  state::Bind(ctx, base, target, rex::LoadBE32(record + texture_record::kName));
  state::TexEnvMode(ctx, base, rex::LoadBE32(at + batch::kTexEnv));
  state::Wrap(ctx, base, target, 0);

  rex::GuestStackFrame frame(ctx, base, guest::GuestVector::kFieldSize);
  const uint32_t strip_words = frame.Local();  // first, last, end of storage
  guest::GuestVector strip(ctx, base, strip_words, strip_vertex::kSize);
  strip.Construct();
  // The strip's storage is taken as a resize would take it, and every entry is then written once
  // (no zeroes first): the vector's words end as the resize leaves them.
  const uint32_t entries = StripCount(n);
  if (entries != 0) {
    strip.Reserve(entries);
    rex::Store32(base, strip_words + 4, strip.first() + entries * strip_vertex::kSize);
  }
  uint8_t* const out = n ? rex::HostPtr(base, strip.first()) : nullptr;
  if (rex::kByteShuffle) [[likely]] {
    JoinQuadsShuffled(out, vertices, n / 4);
  } else {
    JoinQuads(out, vertices, n / 4);
  }
  const uint32_t s = strip.first();
  state::ClientUnit(ctx, base, 0);
  state::VertexArray(ctx, base, 1);
  state::ColorArray(ctx, base, 1);
  state::TexCoordArray(ctx, base, 1);
  state::VertexPointer(ctx, base, strip_vertex::kSize, s);
  state::ColorPointer(ctx, base, strip_vertex::kSize, s + strip_vertex::kColour);
  state::TexCoordPointer(ctx, base, strip_vertex::kSize, s + strip_vertex::kU);
  rex::CallGuest(ctx, base, gfx::kGlApplyShaderState);
  // The strip's size read from its words as the vector's would be, by the constant entry size.
  const uint32_t drawn = (rex::Load32(base, strip_words + 4) - rex::Load32(base, strip_words)) / strip_vertex::kSize;
  rex::CallGuest(ctx, base, gfx::kGlDrawArrays, {gl::kTriangleStrip, 0, drawn});
  state::VertexArray(ctx, base, 0);
  state::ColorArray(ctx, base, 0);
  state::TexCoordArray(ctx, base, 0);
  state::Bind(ctx, base, target, 0);
  state::TextureEnabled(ctx, base, target, 0);
  strip.Release();
}

}  // namespace

// The filing calls QuadBatchCommandInit directly while no test or hook stands at it (CallOwn); the
// draw calls the four steps (ToLayout, Bounds, BuildMatrix, Transform) directly while they stand and
// the command's vtable slot holds their address (RunStep).
REX_GUEST_FUNCTION(addr::kQuadBatchCommandInit, QuadBatchCommandInit)
REX_GUEST_FUNCTION(addr::kDrawQueueAddQuadBatch, DrawQueueAddQuadBatch)
REX_GUEST_FUNCTION(addr::kQuadBatchCommandDestroy, QuadBatchCommandDestroy)
REX_GUEST_FUNCTION(addr::kQuadBatchCommandDraw, QuadBatchCommandDraw)
REX_GUEST_FUNCTION(addr::kQuadBatchCommandToLayout, QuadBatchCommandToLayout)
REX_GUEST_FUNCTION(addr::kQuadBatchCommandBounds, QuadBatchCommandBounds)
REX_GUEST_FUNCTION(addr::kQuadBatchCommandBuildMatrix, QuadBatchCommandBuildMatrix)
REX_GUEST_FUNCTION(addr::kQuadBatchCommandTransform, QuadBatchCommandTransform)

}  // namespace game::text_draw
