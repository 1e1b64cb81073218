// The offscreen draw target: one static target whose render target (of the text and draw components)
// holds a framebuffer with a colour and a depth texture, drawn into between its begin and end steps
// and shown as one full-screen textured quad; and two start-up leftovers of the same image range.

#include "game/assets/addresses.h"
#include "game/bridges/addresses.h"
#include "game/bridges/pause_layout.h"
#include "game/core/addresses.h"
#include "game/graphics/addresses.h"
#include "game/graphics/texture_cache_layout.h"
#include "game/graphics/texture_layout.h"
#include "game/text_draw/addresses.h"
#include "game/text_draw/draw_layout.h"
#include "game/top_level/heap_addresses.h"
#include "guest/startup.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::bridges {
namespace {

using rex::Load32;
using rex::Store32;

constexpr uint32_t kTexture2D = graphics::texture_target::k2D;  // the layer's own 2D target
constexpr uint32_t kProjection = 0x1701, kModelView = 0x1700;
constexpr uint32_t kDepthTest = 0x0B71, kAlphaTest = 0x0BC0, kBlend = 0x0BE2, kCullFace = 0x0B44;
constexpr uint32_t kTexture0 = 0x84C0;
constexpr uint32_t kMagFilter = 0x2800, kMinFilter = 0x2801, kNearest = 0x2600;
constexpr uint32_t kWrapS = 0x2802, kWrapT = 0x2803, kClampToEdge = 0x812F, kBorderColour = 0x1004;
constexpr uint32_t kVertexArray = 0x8074, kColourArray = 0x8076, kTexCoordArray = 0x8078;
constexpr uint32_t kFloat = 0x1406, kUnsignedByte = 0x1401, kQuads = 7;
constexpr uint32_t kViewportBit = 0x800, kPresentBits = 0x47900;
constexpr uint32_t kColourFormat = 0x8058, kDepthFormat = 0x81A6;  // RGBA8 and DEPTH_COMPONENT24

uint32_t Element0(uint32_t target) { return target + draw_target::kElements; }
static_assert(addr::kDrawTargetRenderTarget == addr::kDrawTarget + draw_target::kElements);
static_assert(draw_target::kTexture == draw_target::kElements + text_draw::render_target::kSize, "one render target before the texture word");

// The GL name of the texture-cache entry a render target holds in `field`; 0 when it holds none.
uint32_t TextureName(uint8_t* base, uint32_t render_target, uint32_t field) {
  const uint32_t record = Load32(base, render_target + field);
  return record != 0 ? Load32(base, record + graphics::texture_cache_entry::kName) : 0;
}

void DrawTargetInstance(PPCContext& ctx, uint8_t* base) {
  const uint32_t guard = Load32(base, addr::kDrawTargetGuard);
  if ((guard & 1) == 0) {
    Store32(base, addr::kDrawTargetGuard, guard | 1);
    rex::CallGuest(ctx, base, td::kRenderTargetConstruct, {Element0(addr::kDrawTarget)});
    rex::CallGuest(ctx, base, guest::kRegisterAtExit, {addr::kDrawTargetExitThunk});
  }
  ctx.r3 = addr::kDrawTarget;
}
void DrawTargetExitThunk(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kDrawTargetRelease, {addr::kDrawTarget});
  rex::CallGuest(ctx, base, td::kRenderTargetDestroyStatic);
}

// The drawing size: the second requested size when it is a size, else the first; never below one
// pixel. The texture is made at that size, so the quad shows all of it.
void DrawTargetComputeExtents(PPCContext& ctx, uint8_t* base) {
  const uint32_t target = uint32_t(ctx.r3);
  const int32_t w2 = rex::LoadS32(base, target + draw_target::kSecondWidth), h2 = rex::LoadS32(base, target + draw_target::kSecondHeight);
  const bool second = w2 > 0 && h2 > 0;
  const int32_t w = second ? w2 : rex::LoadS32(base, target + draw_target::kFirstWidth);
  const int32_t h = second ? h2 : rex::LoadS32(base, target + draw_target::kFirstHeight);
  Store32(base, target + draw_target::kDrawWidth, uint32_t(w > 0 ? w : 1));
  Store32(base, target + draw_target::kDrawHeight, uint32_t(h > 0 ? h : 1));
}

void DrawTargetSetup(PPCContext& ctx, uint8_t* base) {
  const uint32_t target = uint32_t(ctx.r3);
  const uint32_t w1 = uint32_t(ctx.r4), h1 = uint32_t(ctx.r5), w2 = uint32_t(ctx.r6), h2 = uint32_t(ctx.r7);
  Store32(base, target + draw_target::kFirstWidth, w1);
  Store32(base, target + draw_target::kFirstHeight, h1);
  Store32(base, target + draw_target::kSecondWidth, w2);
  Store32(base, target + draw_target::kSecondHeight, h2);
  Store32(base, target + draw_target::kLastElement, 0);
  Store32(base, target + draw_target::kViewportX, 0);
  Store32(base, target + draw_target::kViewportY, 0);
  Store32(base, target + draw_target::kViewportWidth, w1);
  Store32(base, target + draw_target::kViewportHeight, h1);
  rex::CallGuest(ctx, base, addr::kDrawTargetComputeExtents, {target});
  const uint32_t width = Load32(base, target + draw_target::kDrawWidth), height = Load32(base, target + draw_target::kDrawHeight);
  Store32(base, target + draw_target::kTextureWidth, width);
  Store32(base, target + draw_target::kTextureHeight, height);
  const uint32_t element = Element0(target);
  // One framebuffer level (last index 0). A failed create leaves no texture, so texture 0 is shown.
  rex::CallGuest(ctx, base, td::kRenderTargetCreate, {element, width, height, 0, kColourFormat, kDepthFormat});
  const uint32_t colour = TextureName(base, element, text_draw::render_target::kColorTexture);
  const uint32_t depth = TextureName(base, element, text_draw::render_target::kDepthTexture);
  Store32(base, target + draw_target::kTexture, colour);
  // Outside the texture the sampler sees transparent black, and the edges do not repeat.
  rex::GuestStackFrame frame(ctx, base, 16);
  const uint32_t border = frame.Local();
  for (uint32_t k = 0; k < 4; ++k) rex::StoreF32(base, border + 4 * k, 0.0f);
  for (uint32_t texture : {colour, depth}) {
    if (texture == 0) continue;
    rex::CallGuest(ctx, base, gfx::kGlBindTexture, {kTexture2D, texture});
    rex::CallGuest(ctx, base, gfx::kGlTexParameterv, {kTexture2D, kBorderColour, border});
    rex::CallGuest(ctx, base, gfx::kGlTexParameteri, {kTexture2D, kWrapS, kClampToEdge});
    rex::CallGuest(ctx, base, gfx::kGlTexParameteri, {kTexture2D, kWrapT, kClampToEdge});
  }
  rex::CallGuest(ctx, base, gfx::kGlBindTexture, {kTexture2D, 0});
}

void DrawTargetBegin(PPCContext& ctx, uint8_t* base) {
  const uint32_t target = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, gfx::kGlPushAttrib, {kViewportBit});
  rex::CallGuest(ctx, base, td::kRenderTargetBind, {Element0(target), 0});
  rex::CallGuest(ctx, base, gfx::kGlViewport,
                 {0, 0, Load32(base, target + draw_target::kDrawWidth), Load32(base, target + draw_target::kDrawHeight)});
}

void DrawTargetEnd(PPCContext& ctx, uint8_t* base) {
  const uint32_t target = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, gfx::kGlPopAttrib);
  rex::CallGuest(ctx, base, td::kRenderTargetUnbind, {Element0(target)});
}

void DrawTarget2DState(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, gfx::kGlMatrixMode, {kProjection});
  rex::CallGuest(ctx, base, gfx::kGlLoadIdentity);
  ctx.f1 = 0.0, ctx.f2 = 1.0, ctx.f3 = 0.0, ctx.f4 = 1.0;
  rex::CallGuest(ctx, base, gfx::kGlOrtho2D);
  rex::CallGuest(ctx, base, gfx::kGlMatrixMode, {kModelView});
  rex::CallGuest(ctx, base, gfx::kGlLoadIdentity);
  for (uint32_t cap : {kDepthTest, kAlphaTest, kBlend}) rex::CallGuest(ctx, base, gfx::kGlDisable, {cap});
  rex::CallGuest(ctx, base, gfx::kGlDepthMask, {0});
  rex::CallGuest(ctx, base, gfx::kGlDisable, {kCullFace});
}

// The used part of the texture: drawing size over texture size, 1 when a size is missing.
float Ratio(uint8_t* base, uint32_t target, uint32_t used, uint32_t whole) {
  const int32_t u = rex::LoadS32(base, target + used), w = rex::LoadS32(base, target + whole);
  return u > 0 && w > 0 ? float(u) / float(w) : 1.0f;
}

// Flag 0 samples the texture's first row at the bottom of the viewport, so a target drawn the GL way
// up shows upright; any other flag turns it over.
void DrawTargetQuad(PPCContext& ctx, uint8_t* base) {
  const uint32_t target = uint32_t(ctx.r3), texture = uint32_t(ctx.r4);
  const bool flipped = (ctx.r5 & 0xFF) != 0;
  const float su = Ratio(base, target, draw_target::kDrawWidth, draw_target::kTextureWidth);
  const float sv = Ratio(base, target, draw_target::kDrawHeight, draw_target::kTextureHeight);
  rex::GuestStackFrame frame(ctx, base, 4 * (12 + 4 + 8));
  const uint32_t positions = frame.Local(), colours = frame.Local(48), coords = frame.Local(64);
  constexpr float kCorners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
  for (uint32_t i = 0; i < 4; ++i) {
    const float x = kCorners[i][0], y = kCorners[i][1];
    rex::StoreF32(base, positions + 12 * i, x);
    rex::StoreF32(base, positions + 12 * i + 4, y);
    rex::StoreF32(base, positions + 12 * i + 8, 0.0f);
    Store32(base, colours + 4 * i, 0xFFFFFFFFu);
    rex::StoreF32(base, coords + 8 * i, x * su);
    rex::StoreF32(base, coords + 8 * i + 4, (flipped ? 1.0f - y : y) * sv);
  }
  rex::CallGuest(ctx, base, gfx::kGlActiveTexture, {kTexture0});
  rex::CallGuest(ctx, base, gfx::kGlEnable, {kTexture2D});
  rex::CallGuest(ctx, base, gfx::kGlBindTexture, {kTexture2D, texture});
  rex::CallGuest(ctx, base, gfx::kGlTexParameteri, {kTexture2D, kMagFilter, kNearest});
  rex::CallGuest(ctx, base, gfx::kGlTexParameteri, {kTexture2D, kMinFilter, kNearest});
  rex::CallGuest(ctx, base, gfx::kGlEnableClientState, {kVertexArray});
  rex::CallGuest(ctx, base, gfx::kGlVertexPointer, {3, kFloat, 12, positions});
  rex::CallGuest(ctx, base, gfx::kGlEnableClientState, {kColourArray});
  rex::CallGuest(ctx, base, gfx::kGlColorPointer, {4, kUnsignedByte, 4, colours});
  rex::CallGuest(ctx, base, gfx::kGlClientActiveTexture, {kTexture0});
  rex::CallGuest(ctx, base, gfx::kGlEnableClientState, {kTexCoordArray});
  rex::CallGuest(ctx, base, gfx::kGlTexCoordPointer, {2, kFloat, 8, coords});
  rex::CallGuest(ctx, base, gfx::kGlApplyShaderState);
  rex::CallGuest(ctx, base, gfx::kGlDrawArrays, {kQuads, 0, 4});
  for (uint32_t array : {kTexCoordArray, kColourArray, kVertexArray}) rex::CallGuest(ctx, base, gfx::kGlDisableClientState, {array});
  rex::CallGuest(ctx, base, gfx::kGlBindTexture, {kTexture2D, 0});
  rex::CallGuest(ctx, base, gfx::kGlDisable, {kTexture2D});
}

void DrawTargetPresent(PPCContext& ctx, uint8_t* base) {
  const uint32_t target = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, td::kShaderProgramsDisable);
  rex::CallGuest(ctx, base, gfx::kGlPushAttrib, {kPresentBits});
  rex::CallGuest(ctx, base, addr::kDrawTarget2DState);
  rex::CallGuest(ctx, base, gfx::kGlViewport,
                 {Load32(base, target + draw_target::kViewportX), Load32(base, target + draw_target::kViewportY),
                  Load32(base, target + draw_target::kViewportWidth), Load32(base, target + draw_target::kViewportHeight)});
  rex::CallGuest(ctx, base, assets::addr::kEmptyDebugMessage, {1});
  rex::CallGuest(ctx, base, addr::kDrawTargetQuad, {target, Load32(base, target + draw_target::kTexture), 0});
  rex::CallGuest(ctx, base, td::kShaderProgramsDisable);
  rex::CallGuest(ctx, base, gfx::kGlPopAttrib);
}

// The target holds one render target: a last-element index above 0 is not taken as more of them,
// whose places would lie over the target's own fields.
void DrawTargetRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t target = uint32_t(ctx.r3);
  if (rex::LoadS32(base, target + draw_target::kLastElement) < 0) return;
  rex::CallGuest(ctx, base, td::kRenderTargetRelease, {Element0(target)});
  Store32(base, target + draw_target::kTexture, 0);
}

// The start-up leftovers: two bounded copies of a text into buffers that are then dropped, and the
// deleting destructor of a class without members.
void StartupStringTemp(PPCContext& ctx, uint8_t* base) {
  rex::GuestStackFrame frame(ctx, base, 32);
  for (uint32_t k = 0; k < 2; ++k) {
    rex::CallGuest(ctx, base, core::addr::kStrCopyBounded, {frame.Local(16 * k), addr::kStartupStringText, 16});
  }
  ctx.r3 = addr::kStartupStringObject;
}
void StartupStringTempInitialiser(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kStartupStringTemp, {addr::kStartupStringObject});
}
void StartupClassDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  Store32(base, object, addr::kStartupClassVtable);
  if (flags & 1) rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {object});
  ctx.r3 = object;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kDrawTargetInstance, DrawTargetInstance)
REX_GUEST_FUNCTION(addr::kDrawTargetExitThunk, DrawTargetExitThunk)
REX_GUEST_FUNCTION(addr::kDrawTargetComputeExtents, DrawTargetComputeExtents)
REX_GUEST_FUNCTION(addr::kDrawTargetSetup, DrawTargetSetup)
REX_GUEST_FUNCTION(addr::kDrawTargetBegin, DrawTargetBegin)
REX_GUEST_FUNCTION(addr::kDrawTargetEnd, DrawTargetEnd)
REX_GUEST_FUNCTION(addr::kDrawTarget2DState, DrawTarget2DState)
REX_GUEST_FUNCTION(addr::kDrawTargetQuad, DrawTargetQuad)
REX_GUEST_FUNCTION(addr::kDrawTargetPresent, DrawTargetPresent)
REX_GUEST_FUNCTION(addr::kDrawTargetRelease, DrawTargetRelease)
REX_GUEST_FUNCTION(addr::kStartupStringTemp, StartupStringTemp)
REX_GUEST_FUNCTION(addr::kStartupStringTempInitialiser, StartupStringTempInitialiser)
REX_GUEST_FUNCTION(addr::kStartupClassDestroy, StartupClassDestroy)

}  // namespace game::bridges
