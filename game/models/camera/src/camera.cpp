// The game's one camera: created at start-up, rebuilt every rendered frame from its live description
// (a view matrix, a perspective from block A and the two screen projections from blocks B and C),
// queried by the draw passes, freed at teardown.
#include <cmath>

#include "camera_internal.h"
#include "game/core/addresses.h"
#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/models/addresses.h"
#include "game/models/camera_layout.h"
#include "guest/allocation.h"
#include "guest/crt.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"

namespace game::models {
namespace {

using internal::StoreVec3;
using rex::LoadF32;
using rex::StoreF32;

uint32_t TheCamera(const uint8_t* base) { return rex::Load32(base, addr::kCameraPointer); }

// (camera): zero view, flags clear, the three projections in their initial state.
void CameraInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, core::addr::kMat4Zero, {c + camera::kView + camera_view::kView});
  rex::CallGuest(ctx, base, core::addr::kMat4Zero, {c + camera::kView + camera_view::kInverse});
  StoreVec3(base, c + camera::kView + camera_view::kEye, 0.0f, 0.0f, 0.0f);
  StoreVec3(base, c + camera::kView + camera_view::kPitch, 0.0f, 0.0f, 0.0f);
  rex::Store8(base, c + camera::kView + camera_view::kReverse, 0);
  rex::Store8(base, c + camera::kView + camera_view::kReverseCopy, 0);
  for (uint32_t k = 0; k < 3; ++k) rex::CallGuest(ctx, base, addr::kProjectionRecordInit, {c + camera::Projection(k)});
}

// One block of the defaults: width, height, field of view, near and far; handedness clear.
void DefaultBlock(uint8_t* base, uint32_t block) {
  rex::CopyToGuest(base, block, rex::HostPtr(base, addr::kProjectionDefaults), 20);
  rex::Store8(base, block + projection_params::kHandedness, 0);
}

// (description): eye (0, 1, Z0) looking at (0, 1, 0), the three blocks at their defaults.
void CameraDescInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t d = uint32_t(ctx.r3);
  StoreVec3(base, d + camera_desc::kEye, 0.0f, 1.0f, LoadF32(base, addr::kCameraZ0));
  StoreVec3(base, d + camera_desc::kTarget, 0.0f, 1.0f, 0.0f);
  StoreF32(base, d + camera_desc::kRoll, 0.0f);
  rex::Store8(base, d + camera_desc::kReverse, 0);
  for (uint32_t block : {camera_desc::kBlockA, camera_desc::kBlockB, camera_desc::kBlockC}) DefaultBlock(base, d + block);
}

// (camera): eye (2, 2, 2) on the origin; block A the display's size; blocks B and C the screen
// blocks, whose field of view is 2 atan(R tan PHI).
void CameraSetDefaults(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = uint32_t(ctx.r3), d = c + camera::kDesc;
  const uint32_t mode = uint32_t(rex::CallGuest(ctx, base, graphics::addr::kCoordSpacePrimary));
  const float width = float(int32_t(rex::Load32(base, mode + graphics::coord_space_record::kWidth)));
  const float height = float(int32_t(rex::Load32(base, mode + graphics::coord_space_record::kHeight)));
  StoreVec3(base, d + camera_desc::kEye, 2.0f, 2.0f, 2.0f);
  StoreVec3(base, d + camera_desc::kTarget, 0.0f, 0.0f, 0.0f);
  StoreF32(base, d + camera_desc::kRoll, 0.0f);
  const uint32_t a = d + camera_desc::kBlockA, b = d + camera_desc::kBlockB;
  StoreF32(base, a + projection_params::kWidth, width);
  StoreF32(base, a + projection_params::kHeight, height);
  rex::CopyToGuest(base, a + projection_params::kFieldOfView, rex::HostPtr(base, addr::kProjectionDefaults + projection_params::kFieldOfView), 12);
  rex::CopyToGuest(base, b, rex::HostPtr(base, a), projection_params::kSize);
  StoreF32(base, b + projection_params::kFar, LoadF32(base, addr::kScreenFarDistance));
  const float tangent = float(guest::CallTan(ctx, base, rex::LoadF64(base, addr::kCameraPhi)));
  const float product = LoadF32(base, addr::kCameraRatio) * tangent;
  const float half = float(guest::CallAtan(ctx, base, double(product)));
  StoreF32(base, b + projection_params::kFieldOfView, 2.0f * half);
  rex::CopyToGuest(base, d + camera_desc::kBlockC, rex::HostPtr(base, b), projection_params::kSize);
  rex::Store8(base, c + camera::kCurrent, 0);
  rex::Store8(base, c + camera::kPending, 0);
}

// ()
void CameraCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = guest::GuestNew(ctx, base, camera::kSize);
  if (c != 0) {
    rex::CallGuest(ctx, base, addr::kCameraInit, {c});
    rex::CallGuest(ctx, base, addr::kCameraDescInit, {c + camera::kDesc});
    rex::Store32(base, c + camera::kUnusedWord, 0);
    rex::Store8(base, c + camera::kUnusedByte, 0);
    for (uint32_t k = 0; k < 2; ++k) {
      rex::CallGuest(ctx, base, addr::kCameraDescInit, {c + camera::kSpareDescs + k * camera_desc::kSize});
    }
  }
  rex::Store32(base, addr::kCameraPointer, c);
  if (c != 0) rex::CallGuest(ctx, base, addr::kCameraSetDefaults, {c});
}

// (camera, description): the view and the three projections rebuilt through temporaries.
void CameraUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = uint32_t(ctx.r3), d = uint32_t(ctx.r4);
  rex::GuestStackFrame frame(ctx, base, projection_record::kSize + camera_view::kSize + 32);
  const uint32_t record = frame.Local(), view = frame.Local(projection_record::kSize), pose = frame.Local(projection_record::kSize + camera_view::kSize);
  rex::CallGuest(ctx, base, addr::kCameraPoseFromDesc, {pose, d});
  rex::CallGuest(ctx, base, addr::kCameraViewBuild, {view, pose});
  rex::CopyToGuest(base, c + camera::kView, rex::HostPtr(base, view), camera_view::kReverseCopy + 1);
  const uint32_t steps[3][2] = {{addr::kProjectionRecordBuild, camera_desc::kBlockA},
                                {addr::kScreenProjectionByWidth, camera_desc::kBlockB},
                                {addr::kScreenProjectionByAspect, camera_desc::kBlockC}};
  for (uint32_t k = 0; k < 3; ++k) {
    rex::CallGuest(ctx, base, steps[k][0], {record, d + steps[k][1]});
    rex::CallGuest(ctx, base, addr::kProjectionRecordCopy, {c + camera::Projection(k), record});
  }
}

// (): the current flag takes the pending one for this frame, then the camera is rebuilt.
void CameraFrame(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = TheCamera(base);
  if (c == 0) return;
  rex::Store8(base, c + camera::kCurrent, rex::Load8(base, c + camera::kPending));
  rex::Store8(base, c + camera::kPending, 0);
  rex::CallGuest(ctx, base, addr::kCameraUpdate, {c, c + camera::kDesc});
}

// Copies the camera's matrix at `offset` to out, or the zero matrix without a camera.
void CopyOrZero(PPCContext& ctx, uint8_t* base, uint32_t out, uint32_t offset) {
  const uint32_t c = TheCamera(base);
  if (c == 0) {
    rex::CallGuest(ctx, base, core::addr::kMat4Zero, {out});
    return;
  }
  rex::CopyToGuest(base, out, rex::HostPtr(base, c + offset), kMat4Size);
}

// (matrix out): projection 0.
void CameraGetProjection(PPCContext& ctx, uint8_t* base) {
  CopyOrZero(ctx, base, uint32_t(ctx.r3), camera::Projection(0) + projection_record::kMatrix);
}

// (matrix out, flag byte): projection 2 when the flag is set, else projection 1.
void CameraGetMatrix(PPCContext& ctx, uint8_t* base) {
  const uint32_t which = uint8_t(ctx.r4) != 0 ? 2 : 1;
  CopyOrZero(ctx, base, uint32_t(ctx.r3), camera::Projection(which) + projection_record::kMatrix);
}

// (matrix out): the view matrix; the zero matrix without a camera, like the other queries.
void CameraGetView(PPCContext& ctx, uint8_t* base) {
  CopyOrZero(ctx, base, uint32_t(ctx.r3), camera::kView + camera_view::kView);
}

// (): the camera freed whole; no camera afterwards.
void CameraDestroy(PPCContext& ctx, uint8_t* base) {
  guest::GuestDelete(ctx, base, TheCamera(base));
  rex::Store32(base, addr::kCameraPointer, 0);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kCameraInit, CameraInit)
REX_GUEST_FUNCTION(addr::kCameraDescInit, CameraDescInit)
REX_GUEST_FUNCTION(addr::kCameraSetDefaults, CameraSetDefaults)
REX_GUEST_FUNCTION(addr::kCameraCreate, CameraCreate)
REX_GUEST_FUNCTION(addr::kCameraUpdate, CameraUpdate)
REX_GUEST_FUNCTION(addr::kCameraFrame, CameraFrame)
REX_GUEST_FUNCTION(addr::kCameraGetProjection, CameraGetProjection)
REX_GUEST_FUNCTION(addr::kCameraGetMatrix, CameraGetMatrix)
REX_GUEST_FUNCTION(addr::kCameraGetView, CameraGetView)
REX_GUEST_FUNCTION(addr::kCameraDestroy, CameraDestroy)

}  // namespace game::models
