#pragma once
// Private helpers of the drawing: the GL-style names it uses, the game's constants it reads and
// short forms of the calls it makes.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "game/core/addresses.h"
#include "game/core/matrix_host.h"
#include "game/graphics/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/text_draw/draw_layout.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::text_draw {

namespace gl {
constexpr uint32_t kBlend = 0x0BE2, kDepthTest = 0x0B71;
constexpr uint32_t kTexture0 = 0x84C0, kTextureTarget = 0x9000;
constexpr uint32_t kModelView = 0x1700, kProjection = 0x1701;
constexpr uint32_t kVertexArray = 0x8074, kColorArray = 0x8076, kTexCoordArray = 0x8078;
constexpr uint32_t kFloat = 0x1406, kUnsignedByte = 0x1401;
constexpr uint32_t kTriangleStrip = 5;
constexpr uint32_t kTextureEnv = 0x2300, kTextureEnvMode = 0x2200, kModulate = 0x2100, kAdd = 0x0104;
constexpr uint32_t kCombine = 0x8570, kCombineRgb = 0x8571, kReplace = 0x1E01, kSource0Rgb = 0x8580;
constexpr uint32_t kPrimaryColor = 0x8578, kOperand0Alpha = 0x8598, kSrcAlpha = 0x0302, kOneMinusSrcAlpha = 0x0303;
constexpr uint32_t kMagFilter = 0x2800, kMinFilter = 0x2801, kWrapS = 0x2802, kWrapT = 0x2803;
constexpr uint32_t kBorderColor = 0x1004, kClampToBorder = 0x812D, kNearest = 0x2600;
constexpr uint32_t kFramebuffer = 0x8D40, kRenderbuffer = 0x8D41, kColorAttachment0 = 0x8CE0, kDepthAttachment = 0x8D00;
constexpr uint32_t kFramebufferComplete = 0x8CD5;
constexpr uint32_t kVertexProgram = 0x8620, kFragmentProgram = 0x8804;
constexpr uint32_t kClearColourAndDepth = 0x4100;
}  // namespace gl

// The texture cache record's fields the commands read.
namespace texture_record {
constexpr uint32_t kName = 0, kWidth = 12, kHeight = 16, kTarget = 28;
}

// Copies a record's words as they lie in guest memory (no swap there and back); the ranges may overlap.
inline void CopyGuestWords(uint8_t* base, uint32_t dst, uint32_t src, uint32_t bytes) {
  std::memmove(rex::HostPtr(base, dst), rex::HostPtr(base, src), bytes);
}
// The same for a record whose size is known when compiling, between two records' host places: read
// whole before any of it is written, in a few wide moves instead of a call.
template <uint32_t kBytes>
[[gnu::always_inline]] inline void CopyGuestRecord(uint8_t* dst, const uint8_t* src) {
  uint8_t record[kBytes];
  std::memcpy(record, src, kBytes);
  std::memcpy(dst, record, kBytes);
}
// The same between guest addresses.
template <uint32_t kBytes>
[[gnu::always_inline]] inline void CopyGuestRecord(uint8_t* base, uint32_t dst, uint32_t src) {
  const uint8_t* from = rex::HostPtr(base, src);
  CopyGuestRecord<kBytes>(rex::HostPtr(base, dst), from);
}

inline float DataF32(const uint8_t* base, uint32_t address) { return rex::LoadF32(base, address); }
inline float Threshold(const uint8_t* base) { return DataF32(base, addr::kDrawThreshold); }
inline float CentreFactor(const uint8_t* base) { return DataF32(base, addr::kDrawCentreFactor); }

// A value that the drawing threshold lets through: |v| greater than it.
inline bool AboveThreshold(const uint8_t* base, float v) { return std::fabs(v) > Threshold(base); }

// The layout word of the current screen layout.
inline uint32_t CurrentLayout(PPCContext& ctx, uint8_t* base) {
  return rex::Load32(base, uint32_t(rex::CallGuest(ctx, base, graphics::addr::kCoordSpacePrimary)));
}

// The colour word of four colour bytes c0, c1, c2, alpha.
inline uint32_t ColourWord(const uint8_t* base, uint32_t bytes) {
  return uint32_t(rex::Load8(base, bytes + 3)) << 24 | uint32_t(rex::Load8(base, bytes + 2)) << 16 |
         uint32_t(rex::Load8(base, bytes + 1)) << 8 | rex::Load8(base, bytes);
}

// Calls with up to three float arguments in f1-f3 after the integer ones.
inline void CallF(PPCContext& ctx, uint8_t* base, uint32_t address, std::initializer_list<uint64_t> args,
                  float f1, float f2 = 0.0f, float f3 = 0.0f) {
  ctx.f1 = f1;
  ctx.f2 = f2;
  ctx.f3 = f3;
  rex::CallGuest(ctx, base, address, args);
}

// ---- the module's calls to its own functions ----
// The commands call the draw-state wrappers, the queue's push, their own constructors and the sprite
// helpers directly while every one of those addresses still leads to its body here: the same body
// with the same registers, without the dispatcher's look-up and the indirect call. A test's recorder
// or a hook at any of them sends all of these calls through the dispatcher again.
inline constexpr size_t kOwnFunctionCount = 22;
extern const rex::OwnFunction kOwnFunctions[kOwnFunctionCount];  // listed in draw_state.cpp

// Whether they stand is asked before every one of these calls: a GL-style call part way through a
// draw may put a hook at the next wrapper.
[[gnu::always_inline]] inline bool OwnFunctionsStand() { return rex::OwnFunctionsStand<kOwnFunctions>(); }

// Calls the module function Fn registered at the address: directly while the module's functions
// stand, else through the dispatcher. The argument registers are set alike either way.
template <rex::runtime::GuestFunction Fn>
[[gnu::always_inline]] inline void CallOwn(PPCContext& ctx, uint8_t* base, uint32_t address,
                                           std::initializer_list<uint64_t> args = {}) {
  if (OwnFunctionsStand()) [[likely]] {
    rex::detail::SetArgumentRegisters(ctx, 3, args);
    Fn(ctx, base);
  } else {
    rex::CallGuest(ctx, base, address, args);
  }
}

// The answer "they stand" kept across a run of the module's calls for as long as nothing has been
// called through the dispatcher since it was given: only such a call can put a hook in (a GL-style
// call part way through the run may), so until then asking again would find the same entries. A
// run's caller marks every call that went through the dispatcher, its own and any made inside a
// direct body (the bodies that a run calls say whether they made one).
class OwnCallRun {
 public:
  OwnCallRun() = default;
  // For a caller that has just read the dispatcher's stamp and called nothing since: the answer the
  // list was last found standing under, without reading the stamp again.
  explicit OwnCallRun(uint64_t stamp)
      : stand_(stamp == rex::detail::OwnFunctionsFindings<kOwnFunctions>::stand_at.load(std::memory_order_relaxed)) {}
  bool Stand() { return stand_ || (stand_ = OwnFunctionsStand()); }
  void Passed() { stand_ = false; }
  void Call(PPCContext& ctx, uint8_t* base, uint32_t address, std::initializer_list<uint64_t> args = {}) {
    rex::CallGuest(ctx, base, address, args);
    stand_ = false;
  }

 private:
  bool stand_ = false;
};

// CallOwn within a run, for a body that returns whether it called through the dispatcher.
template <bool (*Body)(PPCContext&, uint8_t*)>
[[gnu::always_inline]] inline void CallOwn(OwnCallRun& run, PPCContext& ctx, uint8_t* base, uint32_t address,
                                           std::initializer_list<uint64_t> args) {
  if (run.Stand()) [[likely]] {
    rex::detail::SetArgumentRegisters(ctx, 3, args);
    if (Body(ctx, base)) run.Passed();
  } else {
    run.Call(ctx, base, address, args);
  }
}

// The rotations about x, y and z of a matrix in guest memory, in that order, each only when its angle
// passes the threshold: by the core's rotation bodies themselves while the placement routines stand
// (`direct`; the registers set as for a call), else through the dispatcher.
inline void RotateMatrix(PPCContext& ctx, uint8_t* base, uint32_t matrix, const float angles[3], bool direct) {
  static constexpr uint32_t kRotations[3] = {core::addr::kMat4RotateX, core::addr::kMat4RotateY,
                                             core::addr::kMat4RotateZ};
  static constexpr rex::runtime::GuestFunction kBodies[3] = {&core::Mat4RotateX, &core::Mat4RotateY,
                                                             &core::Mat4RotateZ};
  for (uint32_t i = 0; i < 3; ++i) {
    if (!AboveThreshold(base, angles[i])) continue;
    if (direct) {
      ctx.f1 = angles[i];
      ctx.f2 = ctx.f3 = 0.0;
      ctx.r3 = matrix;
      kBodies[i](ctx, base);
    } else {
      CallF(ctx, base, kRotations[i], {matrix}, angles[i]);
    }
  }
}

// The same rotations of a host copy m of the matrix, for a caller that found the placement routines
// standing: by the rotations' host form while the sine and cosine stand too, else by the rotations'
// bodies on the matrix in guest memory (m stored for them and loaded back).
inline void RotateHostCopy(PPCContext& ctx, uint8_t* base, uint32_t matrix, core::Mat4& m, const float angles[3]) {
  const bool turn[3] = {AboveThreshold(base, angles[0]), AboveThreshold(base, angles[1]), AboveThreshold(base, angles[2])};
  if (!(turn[0] || turn[1] || turn[2])) return;
  if (rex::OwnFunctionsStand<core::kSineCosineRoutine>()) [[likely]] {
    for (uint32_t i = 0; i < 3; ++i) {
      if (turn[i]) core::RotateBy(m, i, angles[i]);
    }
    return;
  }
  core::StoreMat4(base, matrix, m);
  RotateMatrix(ctx, base, matrix, angles, true);
  m = core::LoadMat4(base, matrix);
}

// Module functions called across files (registered in their own files).
void DrawQueuePush(PPCContext& ctx, uint8_t* base);
void SpriteCommandInit(PPCContext& ctx, uint8_t* base);
void QuadBatchCommandInit(PPCContext& ctx, uint8_t* base);
void Vec3TransformInPlace(PPCContext& ctx, uint8_t* base);
void SpriteVertexBuild(PPCContext& ctx, uint8_t* base);
void QuadOnScreen(PPCContext& ctx, uint8_t* base);
// A sprite layer's placement steps (layout, matrix, corners, texture coordinates over the geometry
// command), as the draw makes them through the layer's vtable.
void PlaceSpriteLayer(PPCContext& ctx, uint8_t* base, uint32_t layer, uint32_t geometry);

// The anchor pivot of flags bits 18-26 for a w x h rectangle: false without an anchor bit.
inline bool AnchorPivot(const uint8_t* base, uint32_t flags, float w, float h, float& x, float& y) {
  static constexpr int kOrder[9] = {18, 21, 24, 19, 22, 25, 20, 23, 26};
  const float c = CentreFactor(base);
  for (int bit : kOrder) {
    if (!(flags & (1u << bit))) continue;
    const int column = (bit - 18) % 3, row = (bit - 18) / 3;
    x = column == 0 ? 0.0f : column == 1 ? w * c : w;
    y = row == 0 ? 0.0f : row == 1 ? h * c : h;
    return true;
  }
  return false;
}

// Logs a misuse once per kind (kDrawMisuseNoted + which).
void NoteMisuse(uint8_t* base, uint32_t which, const char* text, uint32_t a, uint32_t b);

}  // namespace game::text_draw
