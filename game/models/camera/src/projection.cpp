// The camera's builders: the pose from an eye and a target, the view matrix and its inverse, the
// perspective of a ProjectionParams block, the projection record with its side-plane normals, and
// the screen-aligned projections made through the GL-style matrix stack. Single precision, each
// product, quotient and sum rounded as it is formed, double only where noted.
#include <cmath>

#include "camera_internal.h"
#include "game/core/addresses.h"
#include "game/graphics/addresses.h"
#include "game/graphics/text_layout.h"
#include "game/models/addresses.h"
#include "game/models/camera_layout.h"
#include "game/support/addresses.h"
#include "guest/crt.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"

namespace game::models {
namespace {

using internal::StoreVec3;
using rex::LoadF32;
using rex::StoreF32;
constexpr uint32_t kGlProjection = 0x1701, kGlTransposeProjectionMatrix = 0x84E4;

// (out, description): position = eye; pitch and yaw of the direction to the target (from it when
// the reverse flag is set); roll from the description.
void CameraPoseFromDesc(PPCContext& ctx, uint8_t* base) {
  const uint32_t pose = uint32_t(ctx.r3), desc = uint32_t(ctx.r4);
  rex::CopyToGuest(base, pose + camera_pose::kPosition, rex::HostPtr(base, desc + camera_desc::kEye), 12);
  StoreVec3(base, pose + camera_pose::kPitch, 0.0f, 0.0f, 0.0f);
  const uint8_t reverse = rex::Load8(base, desc + camera_desc::kReverse);
  rex::Store8(base, pose + camera_pose::kReverse, reverse);
  rex::GuestStackFrame frame(ctx, base, 24);
  const uint32_t angles = frame.Local(), d = frame.Local(12);
  for (uint32_t k = 0; k < 3; ++k) {
    const float eye = LoadF32(base, desc + camera_desc::kEye + 4 * k), target = LoadF32(base, desc + camera_desc::kTarget + 4 * k);
    StoreF32(base, d + 4 * k, reverse ? eye - target : target - eye);
  }
  rex::CallGuest(ctx, base, support::addr::kDirectionToAngles, {angles, d});
  StoreF32(base, pose + camera_pose::kPitch, LoadF32(base, angles));
  StoreF32(base, pose + camera_pose::kYaw, LoadF32(base, angles + 4));
  StoreF32(base, pose + camera_pose::kRoll, LoadF32(base, desc + camera_desc::kRoll));
}

// (view out, pose): RotZ(-roll)·RotX(-pitch)·RotY(-yaw)·Translate(-eye), and its inverse (left as
// the copy when the determinant is 0).
void CameraViewBuild(PPCContext& ctx, uint8_t* base) {
  const uint32_t view = uint32_t(ctx.r3), pose = uint32_t(ctx.r4);
  rex::CallGuest(ctx, base, core::addr::kMat4Zero, {view + camera_view::kView});
  rex::CallGuest(ctx, base, core::addr::kMat4Zero, {view + camera_view::kInverse});
  StoreVec3(base, view + camera_view::kEye, 0.0f, 0.0f, 0.0f);
  StoreVec3(base, view + camera_view::kPitch, 0.0f, 0.0f, 0.0f);
  const uint8_t reverse = rex::Load8(base, pose + camera_pose::kReverse);
  rex::Store8(base, view + camera_view::kReverse, reverse);
  rex::Store8(base, view + camera_view::kReverseCopy, reverse);
  rex::CopyToGuest(base, view + camera_view::kEye, rex::HostPtr(base, pose + camera_pose::kPosition), 12);
  const float pitch = LoadF32(base, pose + camera_pose::kPitch), yaw = LoadF32(base, pose + camera_pose::kYaw);
  const float roll = LoadF32(base, pose + camera_pose::kRoll);
  StoreF32(base, view + camera_view::kPitch, pitch);
  StoreF32(base, view + camera_view::kYaw, yaw);
  StoreF32(base, view + camera_view::kRoll, roll);
  const uint32_t m = view + camera_view::kView;
  rex::CallGuest(ctx, base, core::addr::kMat4Identity, {m});
  ctx.f1 = -roll;
  rex::CallGuest(ctx, base, core::addr::kMat4RotateZ, {m});
  ctx.f1 = -pitch;
  rex::CallGuest(ctx, base, core::addr::kMat4RotateX, {m});
  ctx.f1 = -yaw;
  rex::CallGuest(ctx, base, core::addr::kMat4RotateY, {m});
  ctx.f1 = -LoadF32(base, view + camera_view::kEye);
  ctx.f2 = -LoadF32(base, view + camera_view::kEye + 4);
  ctx.f3 = -LoadF32(base, view + camera_view::kEye + 8);
  rex::CallGuest(ctx, base, core::addr::kMat4Translate, {m});
  rex::CopyToGuest(base, view + camera_view::kInverse, rex::HostPtr(base, m), kMat4Size);
  rex::CallGuest(ctx, base, core::addr::kMat4Inverse, {view + camera_view::kInverse});
}

// tan(0.5 x field of view): the product in single precision, the tangent in double, rounded.
float HalfTangent(PPCContext& ctx, uint8_t* base, float fov) {
  return float(guest::CallTan(ctx, base, double(0.5f * fov)));
}

// (matrix out, parameters): the base template with elements 0, 5, 10, 11 and 14 written; with the
// handedness flag clear, 2, 6 and 10 negated and element 14 +1.
void PerspectiveFromParams(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3), p = uint32_t(ctx.r4);
  rex::CopyToGuest(base, out, rex::HostPtr(base, rex::Load32(base, addr::kProjectionTemplatePointer)), kMat4Size);
  const float w = LoadF32(base, p + projection_params::kWidth), h = LoadF32(base, p + projection_params::kHeight);
  const float n = LoadF32(base, p + projection_params::kNear), f = LoadF32(base, p + projection_params::kFar);
  const float c = 1.0f / HalfTangent(ctx, base, LoadF32(base, p + projection_params::kFieldOfView));
  auto set = [&](uint32_t k, float v) { StoreF32(base, out + 4 * k, v); };
  set(14, -1.0f);
  set(5, c);
  set(10, (n + f) / (n - f));
  set(0, c * (h / w));
  set(11, ((2.0f * n) * f) / (n - f));
  if (rex::Load8(base, p + projection_params::kHandedness) == 0) {
    for (uint32_t k : {2u, 6u, 10u}) set(k, -LoadF32(base, out + 4 * k));
    set(14, 1.0f);
  }
}

// (record): zero matrix and normals, the default parameters with the handedness flag clear.
void ProjectionRecordInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, core::addr::kMat4Zero, {r + projection_record::kMatrix});
  for (uint32_t k = 0; k < 12; ++k) StoreF32(base, r + projection_record::kLeftNormal + 4 * k, 0.0f);
  rex::CopyToGuest(base, r + projection_record::kParams, rex::HostPtr(base, addr::kProjectionDefaults), 20);
  rex::Store8(base, r + projection_record::kParams + projection_params::kHandedness, 0);
}

void Normalize(uint8_t* base, uint32_t v) {
  const float x = LoadF32(base, v), y = LoadF32(base, v + 4), z = LoadF32(base, v + 8);
  const float length = std::sqrt((x * x + y * y) + z * z);
  if (length == 0.0f) return;
  const float inverse = 1.0f / length;
  StoreVec3(base, v, x * inverse, y * inverse, z * inverse);
}

// (record out, parameters) -> record.
void ProjectionRecordBuild(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = uint32_t(ctx.r3), p = uint32_t(ctx.r4);
  rex::CallGuest(ctx, base, addr::kProjectionRecordInit, {r});
  rex::Store8(base, r + projection_record::kFlag, rex::Load8(base, p + projection_params::kHandedness));
  rex::CopyToGuest(base, r + projection_record::kParams, rex::HostPtr(base, p), projection_params::kSize);
  const float w = LoadF32(base, p + projection_params::kWidth), h = LoadF32(base, p + projection_params::kHeight);
  rex::StoreF64(base, r + projection_record::kAspect, double(w) / double(h));
  const float t = HalfTangent(ctx, base, LoadF32(base, p + projection_params::kFieldOfView));
  StoreF32(base, r + projection_record::kHalfTangent, t);
  const float minimum = LoadF32(base, addr::kMinimumTangent);
  const float clamped = t < minimum ? minimum : t;  // a NaN tangent passes
  const float d = (h / clamped) * 0.5f;
  StoreF32(base, r + projection_record::kImagePlane, d);
  {
    rex::GuestStackFrame frame(ctx, base, kMat4Size);
    rex::CallGuest(ctx, base, addr::kPerspectiveFromParams, {frame.Local(), p});
    rex::CopyToGuest(base, r + projection_record::kMatrix, rex::HostPtr(base, frame.Local()), kMat4Size);
  }
  const float x = 0.5f * w, y = 0.5f * h;
  StoreVec3(base, r + projection_record::kLeftNormal, d, 0.0f, -x);
  StoreVec3(base, r + projection_record::kRightNormal, -d, 0.0f, -x);
  StoreVec3(base, r + projection_record::kBottomNormal, 0.0f, d, -y);
  StoreVec3(base, r + projection_record::kTopNormal, 0.0f, -d, -y);
  for (uint32_t k = 0; k < 4; ++k) Normalize(base, r + projection_record::kLeftNormal + 12 * k);
  ctx.r3 = r;
}

// (destination, source) -> destination: every field, the parameter block whole.
void ProjectionRecordCopy(PPCContext& ctx, uint8_t* base) {
  const uint32_t d = uint32_t(ctx.r3), s = uint32_t(ctx.r4);
  rex::CopyToGuest(base, d, rex::HostPtr(base, s), projection_record::kFlag + 1);
  ctx.r3 = d;
}

// The screen-aligned projections: the record, then a frustum whose plane z = 0 at the image-plane
// distance lies on the display's pixel grid (y down), times the look-at onto the screen's centre.
void ScreenProjection(PPCContext& ctx, uint8_t* base, bool by_aspect) {
  const uint32_t r = uint32_t(ctx.r3), p = uint32_t(ctx.r4);
  rex::CallGuest(ctx, base, addr::kProjectionRecordBuild, {r, p});
  rex::CallGuest(ctx, base, graphics::addr::kGlMatrixMode, {kGlProjection});
  const uint32_t mode = uint32_t(rex::CallGuest(ctx, base, graphics::addr::kCoordSpacePrimary));
  const float width = float(int32_t(rex::Load32(base, mode + graphics::coord_space_record::kWidth)));
  const float height = float(int32_t(rex::Load32(base, mode + graphics::coord_space_record::kHeight)));
  const float n = LoadF32(base, r + projection_record::kParams + projection_params::kNear), f = LoadF32(base, r + projection_record::kParams + projection_params::kFar);
  const float d = LoadF32(base, r + projection_record::kImagePlane);
  const float s = n / d;
  const float hx = by_aspect ? float(double((s * 0.5f) * height) * rex::LoadF64(base, r + projection_record::kAspect))
                             : (s * 0.5f) * width;
  const float hy = (s * 0.5f) * height;
  rex::CallGuest(ctx, base, graphics::addr::kGlLoadIdentity);
  const double frustum[6] = {-hx, hx, hy, -hy, n, f};
  for (unsigned k = 0; k < 6; ++k) ctx.fpr(1 + k) = frustum[k];
  rex::CallGuest(ctx, base, graphics::addr::kGlFrustum);
  const float cx = 0.5f * width, cy = 0.5f * height;
  const double look[9] = {cx, cy, d, cx, cy, 0.0, 0.0, 1.0, 0.0};
  for (unsigned k = 0; k < 9; ++k) ctx.fpr(1 + k) = look[k];
  rex::CallGuest(ctx, base, graphics::addr::kGlLookAt);
  rex::CallGuest(ctx, base, graphics::addr::kGlGetFloatv, {kGlTransposeProjectionMatrix, r + projection_record::kMatrix});
  ctx.r3 = r;
}

void ScreenProjectionByWidth(PPCContext& ctx, uint8_t* base) { ScreenProjection(ctx, base, false); }
void ScreenProjectionByAspect(PPCContext& ctx, uint8_t* base) { ScreenProjection(ctx, base, true); }

// (matrix, point in, point out): in and out may be the same point.
void TransformPoint(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = uint32_t(ctx.r3), in = uint32_t(ctx.r4), out = uint32_t(ctx.r5);
  rex::GuestStackFrame frame(ctx, base, 24);
  const uint32_t a = frame.Local(), b = frame.Local(12);
  rex::CopyToGuest(base, a, rex::HostPtr(base, in), 12);
  StoreVec3(base, b, 0.0f, 0.0f, 0.0f);
  rex::CallGuest(ctx, base, core::addr::kMat4TransformPoint, {m, a, b});
  rex::CopyToGuest(base, out, rex::HostPtr(base, b), 12);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kCameraPoseFromDesc, CameraPoseFromDesc)
REX_GUEST_FUNCTION(addr::kCameraViewBuild, CameraViewBuild)
REX_GUEST_FUNCTION(addr::kPerspectiveFromParams, PerspectiveFromParams)
REX_GUEST_FUNCTION(addr::kProjectionRecordInit, ProjectionRecordInit)
REX_GUEST_FUNCTION(addr::kProjectionRecordBuild, ProjectionRecordBuild)
REX_GUEST_FUNCTION(addr::kProjectionRecordCopy, ProjectionRecordCopy)
REX_GUEST_FUNCTION(addr::kScreenProjectionByWidth, ScreenProjectionByWidth)
REX_GUEST_FUNCTION(addr::kScreenProjectionByAspect, ScreenProjectionByAspect)
REX_GUEST_FUNCTION(addr::kTransformPoint, TransformPoint)

}  // namespace game::models
