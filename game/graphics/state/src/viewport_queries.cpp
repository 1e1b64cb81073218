// The viewport, the depth range and the scissor box handed to the device, and the state queries that
// read the render state, the matrix stacks and the buffer bindings.

#include <cstring>

#include "game/core/addresses.h"
#include "game/graphics/addresses.h"
#include "game/graphics/matrix_layout.h"
#include "game/graphics/texture_layout.h"
#include "guest/d3d9.h"
#include "guest/imports.h"
#include "rex/function_table.h"
#include "rex/guest_range.h"
#include "state_internal.h"

namespace game::graphics::state {
namespace {

// Stores viewport, depth range and scissor values in the render-state record, passes them on to
// the device, and answers state queries by copying words out of guest memory. The setters follow
// one order: write the record, mark its group as changed, then build a device structure in a guest
// stack frame and call the device setter. Viewport and depth range travel together in one
// structure, so either setter sends what the other last stored. Public entry points put the
// record's address in front of the caller's arguments and call the worker by its guest address.
// The queries check that the output range is writable before they store to it.
constexpr uint32_t kGlArrayBuffer = 0x8892;

// Hands the stored viewport and depth range to the device, but only with positive sizes: otherwise
// the device keeps its previous viewport.
void SendViewport(PPCContext& ctx, uint8_t* base, uint32_t state) {
  // The sizes are compared as signed numbers, so a stored width of 0xFFFFFFFF counts as -1 and
  // stops the call just as 0 does.
  const int32_t width = int32_t(rex::Load32(base, state + render_state::kViewport + 8));
  const int32_t height = int32_t(rex::Load32(base, state + render_state::kViewport + 12));
  if (width <= 0 || height <= 0) return;
  rex::GuestStackFrame frame(ctx, base, guest::kD3DViewportSize);
  const uint32_t viewport = frame.Local();
  // The device structure holds the four box words at offsets 0 to 12 and the two depth floats at
  // 16 and 20. The floats are copied as raw words, so their bits don't change on the way.
  for (uint32_t i = 0; i < 4; ++i) rex::Store32(base, viewport + 4 * i, rex::Load32(base, state + render_state::kViewport + 4 * i));
  rex::Store32(base, viewport + 16, rex::Load32(base, state + render_state::kDepthRange));
  rex::Store32(base, viewport + 20, rex::Load32(base, state + render_state::kDepthRange + 4));
  Setter(ctx, base, guest::kD3DDevice_SetViewport, {viewport});
}

// Writes arguments 1 to 4 as four consecutive words; argument 0 is the record's address and is
// skipped.
void StoreBox(uint8_t* base, uint32_t at, const PPCContext& ctx) {
  for (unsigned i = 0; i < 4; ++i) rex::Store32(base, at + 4 * i, Arg(ctx, 1 + i));
}

void GlViewportImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0);
  // The store comes before SendViewport, which takes its values from the record and not from the
  // arguments. A box of size 0 is still stored and marked, though it isn't sent.
  StoreBox(base, state + render_state::kViewport, ctx);
  Mark(base, state, group::kViewport);
  SendViewport(ctx, base, state);
}

// Each end becomes 0.0 unless it is above 0.0 (NaN included), then at most 1.0.
float ClampDepth(float v) {
  // NaN fails the comparison and becomes 0.0. For example, -0.5 gives 0.0, 0.25 stays, and 1.5
  // passes this line and is cut to 1.0 by the next.
  const float low = v > 0.0f ? v : 0.0f;
  return low > 1.0f ? 1.0f : low;
}

void GlDepthRangeImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0);
  // Just the low byte of the flag counts. With 0 the pair is stored and marked but not sent, which
  // lets a caller follow with a viewport call and reach the device once for both.
  const bool apply = uint8_t(Arg(ctx, 1)) != 0;
  Mark(base, state, group::kViewport);
  rex::StoreF32(base, state + render_state::kDepthRange, ClampDepth(FloatArg(ctx, 0)));
  rex::StoreF32(base, state + render_state::kDepthRange + 4, ClampDepth(FloatArg(ctx, 1)));
  if (apply) SendViewport(ctx, base, state);
}

// The rectangle goes out whatever its size and whether or not the scissor test is on, unflipped: y is
// the top edge on the device. The right and bottom edges wrap at 32 bits.
void GlScissorImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0);
  // Taken as plain 32-bit words, so the sums below are unsigned. A box of 5, 6, 7, 8 is stored as
  // it is, while the device gets left 5, top 6, right 12 and bottom 14.
  const uint32_t x = Arg(ctx, 1), y = Arg(ctx, 2), width = Arg(ctx, 3), height = Arg(ctx, 4);
  StoreBox(base, state + render_state::kScissorBox, ctx);
  Mark(base, state, group::kScissor);
  rex::GuestStackFrame frame(ctx, base, guest::kD3DRectSize);
  const uint32_t rect = frame.Local();
  rex::Store32(base, rect, x);
  rex::Store32(base, rect + 4, y);
  rex::Store32(base, rect + 8, x + width);
  rex::Store32(base, rect + 12, y + height);
  Setter(ctx, base, guest::kD3DDevice_SetScissorRect, {rect});
}

// ---- queries ----

// The top matrix of a stack, or 0 when it has none.
uint32_t TopOf(const uint8_t* base, uint32_t stack) {
  return stack ? rex::Load32(base, stack + matrix_stack::kCurrent) : 0;
}

uint32_t ActiveTextureStack(const uint8_t* base) {
  // The unit is compared unsigned with the number of texture stacks. Outside that range the result
  // is 0, which TopOf passes on as "no matrix".
  const uint32_t unit = rex::Load32(base, addr::kGlTextureManager + texture_manager::kActiveUnit);
  return unit < matrix_state::kTextureStackCount ? addr::kGlMatrixState + matrix_state::TextureStack(unit) : 0;
}

// The matrix a pname names, and whether it is asked for transposed; 0 for other pnames.
uint32_t QueriedMatrix(const uint8_t* base, uint32_t pname, bool* transposed) {
  *transposed = pname >= 0x84E3 && pname <= 0x84E5;
  // The first three cases pair a plain name with its transposed form, and both give the same
  // stored matrix; the flag alone tells them apart.
  switch (pname) {
    case 0x0BA6: case 0x84E3: return TopOf(base, addr::kGlMatrixState + matrix_state::kModelview);
    case 0x0BA7: case 0x84E4: return TopOf(base, addr::kGlMatrixState + matrix_state::kProjection);
    case 0x0BA8: case 0x84E5: return TopOf(base, ActiveTextureStack(base));
    // This field holds the address of a stack, so it is loaded first; the cases above compute the
    // stack's address from a fixed offset.
    case 0x8641: return TopOf(base, rex::Load32(base, addr::kGlMatrixState + matrix_state::kCurrentStack));
    default: return 0;
  }
}

// Copies count words to out when out can take them.
void CopyOut(uint8_t* base, uint32_t out, uint32_t from, uint32_t count) {
  // The whole range is checked before the first store, so the output is either filled completely
  // or left untouched.
  if (rex::GuestRangeWritablePointer(base, out, count * 4) == nullptr) return;
  for (uint32_t i = 0; i < count; ++i) rex::Store32(base, out + 4 * i, rex::Load32(base, from + 4 * i));
}

void GlGetFloatvImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0), pname = Arg(ctx, 1), out = Arg(ctx, 2);
  if (out == 0) return;
  bool transposed = false;
  // A matrix name whose stack gives 0 falls through to the switch below, matches no case there and
  // writes nothing.
  if (const uint32_t matrix = QueriedMatrix(base, pname, &transposed)) {
    // CopyOut would return quietly on a bad range, but the transpose after it also writes to out,
    // so the range has to be checked here.
    if (rex::GuestRangeWritablePointer(base, out, matrix_stack::kMatrixBytes) == nullptr) return;
    CopyOut(base, out, matrix, 16);
    // The transpose runs in place on the caller's copy, with out as both source and destination,
    // so the matrix on the stack keeps its layout.
    if (transposed) rex::CallGuest(ctx, base, core::addr::kMat4Transpose, {out, out});
    return;
  }
  switch (pname) {
    case 0x0C22: CopyOut(base, out, state + render_state::kClearColor, 4); break;
    case 0x8038: CopyOut(base, out, state + render_state::kPolygonOffsetFactor, 1); break;
    case 0x2A00: CopyOut(base, out, state + render_state::kPolygonOffsetUnits, 1); break;
    default: break;
  }
}

void GlGetIntegervImpl(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = Arg(ctx, 0), pname = Arg(ctx, 1), out = Arg(ctx, 2);
  if (out == 0) return;
  switch (pname) {
    case 0x0BE0: CopyOut(base, out, state + render_state::kBlendDestRgb, 1); break;
    case 0x0BE1: CopyOut(base, out, state + render_state::kBlendSourceRgb, 1); break;
    case 0x0B45: CopyOut(base, out, state + render_state::kCullFaceMode, 1); break;
    case 0x0B46: CopyOut(base, out, state + render_state::kFrontFace, 1); break;
    case 0x0BA2: CopyOut(base, out, state + render_state::kViewport, 4); break;
    case 0x0C23:
      if (rex::GuestRangeWritablePointer(base, out, 16) == nullptr) return;
      // The write mask is stored as four bytes, one per channel, and the query returns four words.
      // Each byte is therefore widened by itself; CopyOut would pack all four into the first word.
      for (uint32_t i = 0; i < 4; ++i) rex::Store32(base, out + 4 * i, rex::Load8(base, state + render_state::kColorWriteMask + i));
      break;
    case 0x8894: {  // GL_ARRAY_BUFFER_BINDING: the name bound to GL_ARRAY_BUFFER
      if (rex::GuestRangeWritablePointer(base, out, 4) == nullptr) return;
      const uint32_t name = uint32_t(rex::CallGuest(ctx, base, addr::kGlBoundBufferName, {addr::kGlBufferManager, kGlArrayBuffer}));
      rex::Store32(base, out, name);
      break;
    }
    default: break;
  }
}

void GlGetBooleanv(PPCContext& ctx, uint8_t* base) {
  const uint32_t pname = Arg(ctx, 0), out = Arg(ctx, 1);
  if (rex::GuestRangeWritablePointer(base, out, 1) == nullptr) return;
  // The answer is whatever the enable query returns for the same pname, cut to its low byte.
  const uint32_t enabled = uint32_t(rex::CallGuest(ctx, base, addr::kGlIsEnabledImpl, {addr::kGlRenderState, pname}));
  rex::Store8(base, out, uint8_t(enabled));
}

// Shifts the caller's arguments up by one to make room for the record. Four are always passed on,
// whatever number the worker reads; the depth-range worker isn't reached this way, since it also
// needs float arguments.
template <uint32_t Worker>
void OnRenderState(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, Worker, {addr::kGlRenderState, Arg(ctx, 0), Arg(ctx, 1), Arg(ctx, 2), Arg(ctx, 3)});
}
template <uint32_t Worker>
void OnRenderStateBracketed(PPCContext& ctx, uint8_t* base) {
  // The arguments are captured before Bracketed runs and put back inside it, so the worker sees
  // the caller's values even if the bracketing has changed the argument registers.
  const CallArguments arguments(ctx);
  Bracketed(ctx, base, [&] {
    arguments.Restore(ctx);
    OnRenderState<Worker>(ctx, base);
  });
}

}  // namespace

// The workers are registered under their own addresses as well, because the templates and other
// guest code call them through the function table. Viewport and scissor go through the bracketed
// form, the two number queries through the plain one.
REX_GUEST_FUNCTION(addr::kGlViewportImpl, GlViewportImpl)
REX_GUEST_FUNCTION(addr::kGlDepthRangeImpl, GlDepthRangeImpl)
REX_GUEST_FUNCTION(addr::kGlScissorImpl, GlScissorImpl)
REX_GUEST_FUNCTION(addr::kGlGetFloatvImpl, GlGetFloatvImpl)
REX_GUEST_FUNCTION(addr::kGlGetIntegervImpl, GlGetIntegervImpl)
REX_GUEST_FUNCTION(addr::kGlGetBooleanv, GlGetBooleanv)
REX_GUEST_FUNCTION(addr::kGlViewport, OnRenderStateBracketed<addr::kGlViewportImpl>)
REX_GUEST_FUNCTION(addr::kGlScissor, OnRenderStateBracketed<addr::kGlScissorImpl>)
REX_GUEST_FUNCTION(addr::kGlGetFloatv, OnRenderState<addr::kGlGetFloatvImpl>)
REX_GUEST_FUNCTION(addr::kGlGetIntegerv, OnRenderState<addr::kGlGetIntegervImpl>)

}  // namespace game::graphics::state
