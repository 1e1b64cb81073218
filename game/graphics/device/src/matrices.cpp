// The matrix stacks and the transforms on the current matrix. The layer's matrices are column-major;
// the row-major product Mat4Multiply(current, X, current) is GL's post-multiplication C := C·X.
// Everything rounds to single precision; nothing here reaches the device.

#include <cmath>
#include <stdexcept>
#include <string>

#include "device_internal.h"
#include "game/assets/addresses.h"
#include "game/core/addresses.h"
#include "game/graphics/addresses.h"
#include "game/graphics/matrix_layout.h"
#include "game/graphics/texture_layout.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/logging.h"

namespace game::graphics {
namespace {

using internal::Arg;
using rex::LoadF32;
using rex::StoreF32;

// The GL enumerants GL_MODELVIEW, GL_PROJECTION and GL_TEXTURE, as a caller passes them to
// GlMatrixMode.
constexpr uint32_t kGlModelview = 0x1700, kGlProjection = 0x1701, kGlTexture = 0x1702;
// The first of a run of consecutive modes: kGlMatrix0 + i selects program stack i, for i below
// kProgramStackCount.
constexpr uint32_t kGlMatrix0 = 0x88C0;

// The guest address of the selected stack's record, not of a matrix; GlMatrixMode and
// GlMatrixStacksInit set it.
uint32_t CurrentStack(const uint8_t* base) { return rex::Load32(base, addr::kGlMatrixState + matrix_state::kCurrentStack); }

// The current matrix, or 0 before the stacks exist.
uint32_t CurrentMatrix(const uint8_t* base) {
  const uint32_t s = CurrentStack(base);
  return s ? rex::Load32(base, s + matrix_stack::kCurrent) : 0;
}

// Flags the selected stack as modified. There is no test for a missing stack here: callers must
// first have got a nonzero CurrentMatrix, which implies that a stack is selected.
void MarkChanged(uint8_t* base) { rex::Store8(base, CurrentStack(base) + matrix_stack::kChanged, 1); }

// (mode): turns the mode into a stack's offset in the matrix state and stores both, so that the
// later matrix calls work on that stack. A mode that selects nothing leaves the previous mode and
// stack in force.
void GlMatrixMode(PPCContext& ctx, uint8_t* base) {
  const uint32_t mode = Arg(ctx, 0);
  uint32_t offset = 0;
  if (mode == kGlModelview) {
    offset = matrix_state::kModelview;
  } else if (mode == kGlProjection) {
    offset = matrix_state::kProjection;
  } else if (mode == kGlTexture) {
    // A unit past the 16 texture stacks selects nothing.
    const uint32_t unit = rex::Load32(base, addr::kGlTextureManager + texture_manager::kActiveUnit);
    if (unit >= matrix_state::kTextureStackCount) return;
    offset = matrix_state::TextureStack(unit);
  } else if (mode - kGlMatrix0 < matrix_state::kProgramStackCount) {
    // The subtraction is unsigned, so a mode below kGlMatrix0 wraps to a huge value and the one
    // comparison checks both ends of the range.
    offset = matrix_state::ProgramStack(mode - kGlMatrix0);
  } else {
    return;
  }
  rex::Store32(base, addr::kGlMatrixState + matrix_state::kMode, mode);
  // For GL_TEXTURE this is the stack of the unit active now; the address is stored, not the unit
  // number.
  rex::Store32(base, addr::kGlMatrixState + matrix_state::kCurrentStack, addr::kGlMatrixState + offset);
}

void GlLoadIdentity(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = CurrentMatrix(base);
  if (m == 0) return;
  rex::CallGuest(ctx, base, core::addr::kMat4Identity, {m});
  MarkChanged(base);
}

// (row-major matrix): stored transposed, through the layer's scratch matrix.
void GlLoadMatrixf(PPCContext& ctx, uint8_t* base) {
  const uint32_t source = Arg(ctx, 0), m = CurrentMatrix(base);
  if (source == 0 || m == 0) return;
  rex::CallGuest(ctx, base, assets::addr::kEmptyDebugMessage, {source});
  for (uint32_t i = 0; i < 4; ++i) {
    for (uint32_t j = 0; j < 4; ++j) {
      // Word 4i + j goes to word 4j + i, so source word 1 lands in word 4. The elements move as
      // raw words, which keeps their bits exact.
      rex::Store32(base, addr::kGlMatrixScratch + 4 * (4 * j + i), rex::Load32(base, source + 4 * (4 * i + j)));
    }
  }
  // The current matrix is written only after all 16 reads, so the source may be the current matrix
  // itself.
  rex::CopyToGuest(base, m, rex::HostPtr(base, addr::kGlMatrixScratch), matrix_stack::kMatrixBytes);
  MarkChanged(base);
}

// (matrix): C := C·X. Unlike GlLoadMatrixf it does not transpose, so X must already be
// column-major. The current matrix is both an operand and the destination.
void GlMultMatrixf(PPCContext& ctx, uint8_t* base) {
  const uint32_t x = Arg(ctx, 0), m = CurrentMatrix(base);
  if (x == 0 || m == 0) return;
  rex::CallGuest(ctx, base, core::addr::kMat4Multiply, {m, uint32_t(x), m});
  MarkChanged(base);
}

// C := C·T(x, y, z): only the fourth column changes.
void GlTranslatef(PPCContext& ctx, uint8_t* base) {
  const float x = float(ctx.f1), y = float(ctx.f2), z = float(ctx.f3);
  const uint32_t m = CurrentMatrix(base);
  if (m == 0) return;
  for (uint32_t k = 0; k < 4; ++k) {
    // Pass k reads component k of the four columns and writes only that of the fourth, so updating
    // in place disturbs no later pass. On the identity, x = 2 gives 2 in word 12 for k = 0.
    const float e = x * LoadF32(base, m + 4 * k) + y * LoadF32(base, m + 4 * (4 + k)) +
                    z * LoadF32(base, m + 4 * (8 + k)) + LoadF32(base, m + 4 * (12 + k));
    StoreF32(base, m + 4 * (12 + k), e);
  }
  MarkChanged(base);
}

// A view volume, its fields in the order of the registers f1 to f6.
struct Box {
  float l, r, b, t, n, f;
};
Box BoxArgs(const PPCContext& ctx) {
  return {float(ctx.f1), float(ctx.f2), float(ctx.f3), float(ctx.f4), float(ctx.f5), float(ctx.f6)};
}
// Puts the box back where the Impl functions read it, since the argument list of their calls
// carries only the matrix address.
void SetBoxArgs(PPCContext& ctx, const Box& x) {
  ctx.f1 = x.l, ctx.f2 = x.r, ctx.f3 = x.b, ctx.f4 = x.t, ctx.f5 = x.n, ctx.f6 = x.f;
}

// Lays the projection's 16 elements in the scratch and multiplies it onto m, without any test.
void MultiplyProjection(PPCContext& ctx, uint8_t* base, uint32_t m, const float (&p)[16]) {
  // Both projections share this scratch, so its contents hold only until the next one is built.
  for (uint32_t k = 0; k < 16; ++k) StoreF32(base, addr::kGlProjectionScratch + 4 * k, p[k]);
  rex::CallGuest(ctx, base, core::addr::kMat4Multiply, {m, addr::kGlProjectionScratch, m});
}

// (m, f1-f6): the right-handed off-centre perspective projection, depth mapped to 0..1.
void GlFrustumImpl(PPCContext& ctx, uint8_t* base) {
  const Box x = BoxArgs(ctx);
  const float two = LoadF32(base, addr::kGlProjectionFactor);
  float p[16] = {};
  p[0] = two * x.n / (x.r - x.l);
  p[5] = two * x.n / (x.t - x.b);
  p[8] = (x.r + x.l) / (x.r - x.l);
  p[9] = (x.t + x.b) / (x.t - x.b);
  // With n = 1 and f = 3, p[10] and p[14] are both -1.5. As p[11] makes w = -z, z = -1 gives 0 / 1
  // = 0 and z = -3 gives 3 / 3 = 1.
  p[10] = -x.f / (x.f - x.n);
  p[11] = -1.0f;
  p[14] = -(x.n * x.f) / (x.f - x.n);
  MultiplyProjection(ctx, base, Arg(ctx, 0), p);
}

// (m, f1-f6): the right-handed off-centre orthographic projection, depth mapped to 0..1.
void GlOrthoImpl(PPCContext& ctx, uint8_t* base) {
  const Box x = BoxArgs(ctx);
  const float two = LoadF32(base, addr::kGlProjectionFactor);
  float p[16] = {};
  p[0] = two / (x.r - x.l);
  p[5] = two / (x.t - x.b);
  // With n = 1 and f = 3, p[10] and p[14] are both -0.5: z = -1 gives depth 0 and z = -3 gives 1,
  // with w staying 1.
  p[10] = -1.0f / (x.f - x.n);
  p[12] = -(x.l + x.r) / (x.r - x.l);
  p[13] = -(x.b + x.t) / (x.t - x.b);
  p[14] = -x.n / (x.f - x.n);
  p[15] = 1.0f;
  MultiplyProjection(ctx, base, Arg(ctx, 0), p);
}

// Degenerate boxes change nothing; a near or far plane at or behind the eye (or NaN) neither.
void GlFrustum(PPCContext& ctx, uint8_t* base) {
  const Box x = BoxArgs(ctx);
  const uint32_t m = CurrentMatrix(base);
  // These tests run on the values already narrowed to single precision, the ones GlFrustumImpl
  // divides by, so planes that differ only in double precision count as equal.
  if (m == 0 || x.l == x.r || x.b == x.t || x.n == x.f || !(x.n > 0.0f) || !(x.f > 0.0f)) return;
  SetBoxArgs(ctx, x);
  rex::CallGuest(ctx, base, addr::kGlFrustumImpl, {m});
  MarkChanged(base);
}

// (f1-f6): refuses degenerate boxes as GlFrustum does, but accepts near and far planes of zero or
// below, which GlOrtho2D needs for its near plane of 0.
void GlOrtho(PPCContext& ctx, uint8_t* base) {
  const Box x = BoxArgs(ctx);
  const uint32_t m = CurrentMatrix(base);
  if (m == 0 || x.l == x.r || x.b == x.t || x.n == x.f) return;
  SetBoxArgs(ctx, x);
  rex::CallGuest(ctx, base, addr::kGlOrthoImpl, {m});
  MarkChanged(base);
}

// (f1-f4): the box's sides pass through untouched in their registers. Near 0 and far 1 map z = 0
// to depth 0 and z = -1 to depth 1.
void GlOrtho2D(PPCContext& ctx, uint8_t* base) {
  ctx.f5 = 0.0;
  ctx.f6 = 1.0;
  rex::CallGuest(ctx, base, addr::kGlOrtho);
}

struct Vec3 {
  float x, y, z;
};
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Scaled by 1/length; a vector of length 0 stays as it is.
Vec3 Normalized(const Vec3& v) {
  // The squares are summed in single precision; only the root is taken in double, then rounded
  // back.
  const float length = float(std::sqrt(double(v.x * v.x + v.y * v.y + v.z * v.z)));
  if (length == 0.0f) return v;
  const float inverse = 1.0f / length;
  return {v.x * inverse, v.y * inverse, v.z * inverse};
}

// (f1-f3 eye, f4-f6 centre, f7-f9 up): C := C·R·T(-eye), so a point is first moved relative to the
// eye and then rotated into the view axes. All nine inputs are read before the calls, which reuse
// the registers.
void GlLookAt(PPCContext& ctx, uint8_t* base) {
  const Vec3 eye{float(ctx.f1), float(ctx.f2), float(ctx.f3)};
  const Vec3 centre{float(ctx.f4), float(ctx.f5), float(ctx.f6)};
  const Vec3 up{float(ctx.f7), float(ctx.f8), float(ctx.f9)};
  const Vec3 f = Normalized({centre.x - eye.x, centre.y - eye.y, centre.z - eye.z});
  // When up is parallel to f the cross product is zero, and Normalized leaves it so; s and u are
  // then both zero vectors.
  const Vec3 s = Normalized(Cross(f, up));
  // Needs no normalising: s and f are perpendicular unit vectors.
  const Vec3 u = Cross(s, f);
  // Each group of four is a column, so s, u and -f form the rows of the rotation. Looking along -z
  // with up = +y gives s = (1, 0, 0), u = (0, 1, 0) and the identity.
  const float rows[16] = {s.x, u.x, -f.x, 0, s.y, u.y, -f.y, 0, s.z, u.z, -f.z, 0, 0, 0, 0, 1};
  {
    // GlMultMatrixf takes a guest address, so the rotation has to lie in guest memory for the
    // length of the call.
    rex::GuestStackFrame frame(ctx, base, matrix_stack::kMatrixBytes);
    const uint32_t m = frame.Local();
    for (uint32_t k = 0; k < 16; ++k) StoreF32(base, m + 4 * k, rows[k]);
    rex::CallGuest(ctx, base, addr::kGlMultMatrixf, {m});
  }
  ctx.f1 = -eye.x;
  ctx.f2 = -eye.y;
  ctx.f3 = -eye.z;
  rex::CallGuest(ctx, base, addr::kGlTranslatef);
}

// (state): every stack's storage from the layer's allocator, each matrix the identity. Without the
// storage the layer cannot work: start-up stops with an error.
void GlMatrixStacksInit(PPCContext& ctx, uint8_t* base) {
  // The other functions here use the state at addr::kGlMatrixState, so they see these stacks only
  // when that address is passed.
  const uint32_t state = Arg(ctx, 0);
  auto make = [&](uint32_t offset, uint32_t capacity) {
    const uint32_t s = state + offset;
    const uint32_t bytes = capacity * matrix_stack::kMatrixBytes;
    const uint32_t storage = uint32_t(rex::CallGuest(ctx, base, addr::kGlAllocHook, {bytes}));
    if (storage == 0) {
      const std::string text = fmt::format("GL-style layer: no memory for the matrix stacks ({} bytes for one stack); "
                                           "start-up cannot go on", bytes);
      rex::LogError("core", "{}", text);
      throw std::runtime_error(text);
    }
    rex::FillGuest(base, storage, 0, bytes);
    for (uint32_t k = 0; k < capacity; ++k) {
      rex::CallGuest(ctx, base, core::addr::kMat4Identity, {storage + k * matrix_stack::kMatrixBytes});
    }
    rex::Store32(base, s + matrix_stack::kDepth, 0);
    rex::Store32(base, s + matrix_stack::kCapacity, capacity);
    rex::Store32(base, s + matrix_stack::kStorage, storage);
    // Depth 0 goes with the first matrix of the storage being current.
    rex::Store32(base, s + matrix_stack::kCurrent, storage);
  };
  make(matrix_state::kModelview, matrix_state::kModelviewCapacity);
  make(matrix_state::kProjection, matrix_state::kProjectionCapacity);
  for (uint32_t u = 0; u < matrix_state::kTextureStackCount; ++u) make(matrix_state::TextureStack(u), matrix_state::kTextureCapacity);
  for (uint32_t p = 0; p < matrix_state::kProgramStackCount; ++p) make(matrix_state::ProgramStack(p), matrix_state::kProgramCapacity);
  // Mode and current stack are set as a pair, as GlMatrixMode(GL_MODELVIEW) would leave them.
  rex::Store32(base, state + matrix_state::kMode, kGlModelview);
  rex::Store32(base, state + matrix_state::kCurrentStack, state + matrix_state::kModelview);
}

}  // namespace

// Ties the functions to their guest addresses, through which GlOrtho2D, GlLookAt and the
// projection entry points call one another.
REX_GUEST_FUNCTION(addr::kGlMatrixMode, GlMatrixMode)
REX_GUEST_FUNCTION(addr::kGlLoadIdentity, GlLoadIdentity)
REX_GUEST_FUNCTION(addr::kGlLoadMatrixf, GlLoadMatrixf)
REX_GUEST_FUNCTION(addr::kGlMultMatrixf, GlMultMatrixf)
REX_GUEST_FUNCTION(addr::kGlTranslatef, GlTranslatef)
REX_GUEST_FUNCTION(addr::kGlFrustum, GlFrustum)
REX_GUEST_FUNCTION(addr::kGlFrustumImpl, GlFrustumImpl)
REX_GUEST_FUNCTION(addr::kGlOrtho, GlOrtho)
REX_GUEST_FUNCTION(addr::kGlOrthoImpl, GlOrthoImpl)
REX_GUEST_FUNCTION(addr::kGlOrtho2D, GlOrtho2D)
REX_GUEST_FUNCTION(addr::kGlLookAt, GlLookAt)
REX_GUEST_FUNCTION(addr::kGlMatrixStacksInit, GlMatrixStacksInit)

}  // namespace game::graphics
