// The model set's draw pass: a lit, depth-tested, back-face-culled state under the camera, every
// object of the four draw lists drawn in list order, then culling, lights and the viewport reset.
#include "game/graphics/addresses.h"
#include "game/models/model_layout.h"
#include "game/shared_store/addresses.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "scene_internal.h"

namespace game::models {
namespace {

using namespace scene_internal;
using namespace gl_enum;

// The four colours go to GL as addresses inside the record at r3, so each field must hold four
// consecutive floats. Shininess is a single value and travels in f1, the float argument register,
// which is why it must be loaded right before the last call.
void MaterialApply(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = uint32_t(ctx.r3);
  constexpr uint32_t kFrontAndBack = 0x0408;
  rex::CallGuest(ctx, base, gfx::kGlMaterialfv, {kFrontAndBack, 0x1201, m + material::kDiffuse});
  rex::CallGuest(ctx, base, gfx::kGlMaterialfv, {kFrontAndBack, 0x1200, m + material::kAmbient});
  rex::CallGuest(ctx, base, gfx::kGlMaterialfv, {kFrontAndBack, 0x1202, m + material::kSpecular});
  rex::CallGuest(ctx, base, gfx::kGlMaterialfv, {kFrontAndBack, 0x1600, m + material::kEmission});
  ctx.f1 = F32(base, m + material::kShininess);
  rex::CallGuest(ctx, base, gfx::kGlMaterialf, {kFrontAndBack, 0x1601});
}

// One stack matrix serves twice: it is filled with the projection and loaded, then overwritten
// with the view and loaded. The order of the matrix modes matters, because the model-view stack
// stays selected for the objects drawn afterwards.
void ModelSetDrawSetup(PPCContext& ctx, uint8_t* base) {
  {
    rex::GuestStackFrame local(ctx, base, kMat4Size);
    const uint32_t m = local.Local();
    rex::CallGuest(ctx, base, gfx::kGlMatrixMode, {kProjection});
    rex::CallGuest(ctx, base, addr::kCameraGetProjection, {m});
    rex::CallGuest(ctx, base, gfx::kGlLoadMatrixf, {m});
    rex::CallGuest(ctx, base, gfx::kGlMatrixMode, {kModelView});
    rex::CallGuest(ctx, base, addr::kCameraGetView, {m});
    rex::CallGuest(ctx, base, gfx::kGlLoadMatrixf, {m});
  }
  rex::CallGuest(ctx, base, addr::kViewportFromRect, {0});
  rex::CallGuest(ctx, base, gfx::kGlEnable, {kDepthTest});
  rex::CallGuest(ctx, base, gfx::kGlFrontFace, {kCcw});
  rex::CallGuest(ctx, base, gfx::kGlCullFace, {kBack});
  rex::CallGuest(ctx, base, gfx::kGlEnable, {kCullFace});
  rex::CallGuest(ctx, base, gfx::kGlDisable, {kBlend});
  {
    rex::GuestStackFrame local(ctx, base, material::kSize);
    const uint32_t m = local.Local();
    auto colour = [&](uint32_t field, uint32_t n) {
      // FloatColorPointer names a cell that holds the colour's address, so the cell is read first
      // and then 16 bytes, four floats, are copied from where it points.
      rex::CopyToGuest(base, m + field, rex::HostPtr(base, U32(base, addr::FloatColorPointer(n))), 16);
    };
    colour(material::kDiffuse, 5);
    colour(material::kAmbient, 1);
    colour(material::kSpecular, 5);
    rex::StoreF32(base, m + material::kShininess, F32(base, addr::kModelShininess));
    colour(material::kEmission, 1);
    rex::CallGuest(ctx, base, addr::kMaterialApply, {m});
  }
  // From here on lighting is on only if the light set call below or an object's own draw enables
  // it.
  rex::CallGuest(ctx, base, gfx::kGlDisable, {kLighting});
  rex::CallGuest(ctx, base, shared_store::addr::kLightSetApplyIndex, {0});
}

// Every listed object draws itself (slot 1), list 0 first; a node's successor is read after its draw.
void DrawListsRun(PPCContext& ctx, uint8_t* base) {
  const uint32_t lists = uint32_t(ctx.r3);
  for (uint32_t k = 0; k < draw_lists::kListCount; ++k) {
    guest::GuestList list(ctx, base, lists + draw_lists::kListStride * k, draw_lists::kNodeSize);
    for (uint32_t node = list.Begin(); node != list.End(); node = list.Next(node)) {
      const uint32_t object = U32(base, node + guest::GuestList::kPayload);
      // A null payload is passed over, but its node still counts as a step in the list.
      if (object != 0) rex::CallVirtual(ctx, base, object, draw_lists::kSlotDraw);
    }
  }
}

// Without draw lists the function returns before any GL call, so the state stays as it was.
// Otherwise setup must come before the lists, since objects draw under its matrices. Afterwards
// culling, lights and viewport are reset, while the depth test and matrices stay as setup and the
// objects left them.
void ModelSetDrawFrame(PPCContext& ctx, uint8_t* base) {
  const uint32_t lists = U32(base, addr::kDrawListsPointer);
  if (lists == 0) return;
  rex::CallGuest(ctx, base, addr::kModelSetDrawSetup, {lists});
  rex::CallGuest(ctx, base, addr::kDrawListsRun, {lists});
  rex::CallGuest(ctx, base, gfx::kGlDisable, {kCullFace});
  rex::CallGuest(ctx, base, shared_store::addr::kGlDisableAllLights);
  rex::CallGuest(ctx, base, addr::kViewportFromRect, {0});
}

}  // namespace

// The calls above go through these guest addresses, not the C++ names, so each address must stay
// tied to a function that reads the same argument registers.
REX_GUEST_FUNCTION(addr::kMaterialApply, MaterialApply)
REX_GUEST_FUNCTION(addr::kModelSetDrawSetup, ModelSetDrawSetup)
REX_GUEST_FUNCTION(addr::kDrawListsRun, DrawListsRun)
REX_GUEST_FUNCTION(addr::kModelSetDrawFrame, ModelSetDrawFrame)

}  // namespace game::models
