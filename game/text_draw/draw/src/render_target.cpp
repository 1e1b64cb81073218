// Render targets: one colour and one optional depth texture from the texture cache and one
// framebuffer per mip level of the colour texture, on the GL-style layer.
#include "draw_internal.h"
#include "game/top_level/heap_addresses.h"
#include "guest/allocation.h"

namespace game::text_draw {
namespace {

uint32_t Field(const uint8_t* base, uint32_t target, uint32_t f) { return rex::Load32(base, target + f); }
void SetField(uint8_t* base, uint32_t target, uint32_t f, uint32_t v) { rex::Store32(base, target + f, v); }

// The framebuffer name of an index the target holds; false outside 0 to framebufferLast or when
// the name array is missing or smaller than the index.
bool FramebufferName(const uint8_t* base, uint32_t target, int32_t index, uint32_t& name) {
  const int32_t last = int32_t(Field(base, target, render_target::kFramebufferLast));
  const int32_t alloc = int32_t(Field(base, target, render_target::kFramebufferLastAlloc));
  const uint32_t names = Field(base, target, render_target::kFramebuffers);
  if (index < 0 || index > last || index > alloc || names == 0) return false;
  name = rex::Load32(base, names + 4 * uint32_t(index));
  return true;
}

void RenderTargetConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t target = uint32_t(ctx.r3);
  rex::FillGuest(base, target, 0, render_target::kSize);
  rex::Store32(base, target, addr::kRenderTargetVtable);
  ctx.r3 = target;
}

// Gives back the textures and framebuffers. The framebuffer range goes back to -1 with them, so a
// bind or an attach after a failed create or a release refuses instead of reading a freed array.
void RenderTargetRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t target = uint32_t(ctx.r3);
  for (uint32_t f : {render_target::kDepthTexture, render_target::kColorTexture}) {
    if (const uint32_t record = Field(base, target, f)) {
      rex::CallGuest(ctx, base, gfx::kTexCacheRelease, {record});
      SetField(base, target, f, 0);
    }
  }
  // The layer's renderbuffer deletion does nothing; the words are only cleared.
  SetField(base, target, render_target::kRenderbuffer0, 0);
  SetField(base, target, render_target::kRenderbuffer1, 0);
  if (const uint32_t names = Field(base, target, render_target::kFramebuffers)) {
    rex::CallGuest(ctx, base, gfx::kGlDeleteFramebuffers, {Field(base, target, render_target::kFramebufferLastAlloc) + 1, names});
    rex::CallGuest(ctx, base, top_level::addr::kHeapFree, {render_target::kHeap, names});
    SetField(base, target, render_target::kFramebuffers, 0);
  }
  SetField(base, target, render_target::kFramebufferLast, uint32_t(-1));
  SetField(base, target, render_target::kFramebufferLastAlloc, uint32_t(-1));
}

// A texture of the target: its record, or 0 when the cache cannot provide one.
uint32_t NewTexture(PPCContext& ctx, uint8_t* base, uint32_t format, uint32_t width, uint32_t height) {
  const uint32_t serial = rex::Load32(base, addr::kRenderTargetTextureSerial);
  const uint32_t record = uint32_t(
      rex::CallGuest(ctx, base, gfx::kTexCacheAcquire, {serial | render_target::kKeyBits, format, width, height, 0, 0}));
  if (record != 0) rex::Store32(base, addr::kRenderTargetTextureSerial, serial + 1);
  return record;
}

// (target, last index) -> 0 / -1
void RenderTargetMakeFramebuffers(PPCContext& ctx, uint8_t* base) {
  const uint32_t target = uint32_t(ctx.r3);
  const uint32_t count = uint32_t(ctx.r4) + 1;
  const uint32_t names = uint32_t(rex::CallGuest(
      ctx, base, top_level::addr::kHeapAlloc, {render_target::kHeap, 4 * count, addr::kRenderTargetHeapTag, 0}));
  SetField(base, target, render_target::kFramebuffers, names);
  if (names == 0) {
    ctx.r3 = uint32_t(-1);
    return;
  }
  rex::CallGuest(ctx, base, gfx::kGlGenFramebuffers, {count, names});
  ctx.r3 = 0;
}

// (target, texture target, colour name, index, depth name) -> 0 / -1
void RenderTargetAttach(PPCContext& ctx, uint8_t* base) {
  const uint32_t target = uint32_t(ctx.r3), texture_target = uint32_t(ctx.r4), colour = uint32_t(ctx.r5);
  const int32_t index = int32_t(uint32_t(ctx.r6));
  const uint32_t depth = uint32_t(ctx.r7);
  uint32_t name;
  if (!FramebufferName(base, target, index, name)) {
    ctx.r3 = uint32_t(-1);
    return;
  }
  rex::CallGuest(ctx, base, gfx::kGlBindFramebuffer, {gl::kFramebuffer, name});
  rex::CallGuest(ctx, base, gfx::kGlFramebufferTexture2D,
                 {gl::kFramebuffer, gl::kColorAttachment0, texture_target, colour, colour != 0 ? uint32_t(index) : 0});
  if (index == 0) {
    // Without a depth texture, a renderbuffer the owner set is bound and attached by the layer's
    // renderbuffer calls, which do nothing; the depth attachment then stays as it is.
    if (depth != 0) {
      rex::CallGuest(ctx, base, gfx::kGlFramebufferTexture2D, {gl::kFramebuffer, gl::kDepthAttachment, texture_target, depth, 0});
    } else if (Field(base, target, render_target::kRenderbuffer0) == 0) {
      rex::CallGuest(ctx, base, gfx::kGlFramebufferTexture2D, {gl::kFramebuffer, gl::kDepthAttachment, texture_target, 0, 0});
    }
  }
  const uint32_t status = uint32_t(rex::CallGuest(ctx, base, gfx::kGlCheckFramebufferStatus, {gl::kFramebuffer}));
  rex::CallGuest(ctx, base, gfx::kGlBindFramebuffer, {gl::kFramebuffer, 0});
  ctx.r3 = status == gl::kFramebufferComplete ? 0 : uint32_t(-1);
}

// (target, width, height, last index, colour format, depth format) -> 0 / -1
void RenderTargetCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t target = uint32_t(ctx.r3), width = uint32_t(ctx.r4), height = uint32_t(ctx.r5);
  const int32_t last = int32_t(uint32_t(ctx.r6));
  const uint32_t colour_format = uint32_t(ctx.r7), depth_format = uint32_t(ctx.r8);
  ctx.r3 = uint32_t(-1);
  if (last < 0) return;
  rex::CallGuest(ctx, base, addr::kRenderTargetRelease, {target});
  uint32_t colour = 0, depth = 0;
  if (colour_format != 0) {
    const uint32_t record = NewTexture(ctx, base, colour_format, width, height);
    SetField(base, target, render_target::kColorTexture, record);
    if (record == 0) return void(ctx.r3 = uint32_t(-1));
    colour = rex::Load32(base, record + texture_record::kName);
    if (colour_format == render_target::kFilteredFormat) {
      const uint32_t t = rex::Load32(base, record + texture_record::kTarget);
      rex::CallGuest(ctx, base, gfx::kGlBindTexture, {t, colour});
      rex::CallGuest(ctx, base, gfx::kGlTexParameteri, {t, gl::kMagFilter, gl::kNearest});
      rex::CallGuest(ctx, base, gfx::kGlTexParameteri, {t, gl::kMinFilter, gl::kNearest});
      rex::CallGuest(ctx, base, gfx::kGlBindTexture, {t, 0});
    }
  }
  if (depth_format != 0) {
    const uint32_t record = NewTexture(ctx, base, depth_format, width, height);
    SetField(base, target, render_target::kDepthTexture, record);
    if (record == 0) return void(ctx.r3 = uint32_t(-1));
    depth = rex::Load32(base, record + texture_record::kName);
  }
  if (rex::CallGuest(ctx, base, addr::kRenderTargetMakeFramebuffers, {target, uint32_t(last)}) != 0) {
    return void(ctx.r3 = uint32_t(-1));
  }
  SetField(base, target, render_target::kFramebufferLast, uint32_t(last));
  SetField(base, target, render_target::kFramebufferLastAlloc, uint32_t(last));
  for (int32_t i = 0; i <= last; ++i) {
    if (rex::CallGuest(ctx, base, addr::kRenderTargetAttach, {target, gl::kTextureTarget, colour, uint32_t(i), depth}) != 0) {
      return void(ctx.r3 = uint32_t(-1));
    }
  }
  ctx.r3 = 0;
}

// (target, index) -> 0 / -1
void RenderTargetBind(PPCContext& ctx, uint8_t* base) {
  const uint32_t target = uint32_t(ctx.r3);
  uint32_t name;
  if (!FramebufferName(base, target, int32_t(uint32_t(ctx.r4)), name)) {
    ctx.r3 = uint32_t(-1);
    return;
  }
  rex::CallGuest(ctx, base, gfx::kGlBindFramebuffer, {gl::kFramebuffer, name});
  ctx.r3 = rex::CallGuest(ctx, base, gfx::kGlCheckFramebufferStatus, {gl::kFramebuffer}) == gl::kFramebufferComplete
               ? 0
               : uint32_t(-1);
}

void RenderTargetUnbind(PPCContext& ctx, uint8_t* base) { rex::CallGuest(ctx, base, gfx::kGlBindFramebuffer, {gl::kFramebuffer, 0}); }

// (target, a, b, index, c): an index the target does not hold is refused (logged once).
void RenderTargetOptions(PPCContext& ctx, uint8_t* base) {
  const uint32_t target = uint32_t(ctx.r3), a = uint32_t(ctx.r4), b = uint32_t(ctx.r5), c = uint32_t(ctx.r7);
  const int32_t index = int32_t(uint32_t(ctx.r6));
  uint32_t name;
  if (!FramebufferName(base, target, index, name)) {
    NoteMisuse(base, 6, "render target: options for a framebuffer it does not hold", target, uint32_t(index));
    return;
  }
  rex::CallGuest(ctx, base, gfx::kGlFramebufferOptions, {name, a, b, c});
}

// (target, flags) -> target
void RenderTargetDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t target = uint32_t(ctx.r3), flags = uint32_t(ctx.r4);
  rex::Store32(base, target, addr::kRenderTargetVtable);
  rex::CallGuest(ctx, base, addr::kRenderTargetRelease, {target});
  if (flags & 1) guest::GuestDelete(ctx, base, target);
  ctx.r3 = target;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kRenderTargetConstruct, RenderTargetConstruct)
REX_GUEST_FUNCTION(addr::kRenderTargetRelease, RenderTargetRelease)
REX_GUEST_FUNCTION(addr::kRenderTargetMakeFramebuffers, RenderTargetMakeFramebuffers)
REX_GUEST_FUNCTION(addr::kRenderTargetAttach, RenderTargetAttach)
REX_GUEST_FUNCTION(addr::kRenderTargetCreate, RenderTargetCreate)
REX_GUEST_FUNCTION(addr::kRenderTargetBind, RenderTargetBind)
REX_GUEST_FUNCTION(addr::kRenderTargetUnbind, RenderTargetUnbind)
REX_GUEST_FUNCTION(addr::kRenderTargetOptions, RenderTargetOptions)
REX_GUEST_FUNCTION(addr::kRenderTargetDelete, RenderTargetDelete)

}  // namespace game::text_draw
