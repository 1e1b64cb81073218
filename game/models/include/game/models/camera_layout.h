#pragma once
// Records of the camera and its builders: ProjectionParams, ProjectionRecord, CameraPose,
// CameraView, CameraDesc and Camera (968 bytes). Matrices are Mat4: 16 floats, row-major.

#include <cstdint>

namespace game::models {

constexpr uint32_t kMat4Size = 64;

namespace projection_params {
constexpr uint32_t kWidth = 0;
constexpr uint32_t kHeight = 4;
constexpr uint32_t kFieldOfView = 8;
constexpr uint32_t kNear = 12;
constexpr uint32_t kFar = 16;
constexpr uint32_t kHandedness = 20;  // byte
constexpr uint32_t kSize = 24;
}  // namespace projection_params

namespace projection_record {
constexpr uint32_t kMatrix = 0;
constexpr uint32_t kAspect = 64;          // f64
constexpr uint32_t kHalfTangent = 72;
constexpr uint32_t kImagePlane = 76;
constexpr uint32_t kLeftNormal = 80;      // 3 floats each
constexpr uint32_t kRightNormal = 92;
constexpr uint32_t kBottomNormal = 104;
constexpr uint32_t kTopNormal = 116;
constexpr uint32_t kParams = 128;         // ProjectionParams
constexpr uint32_t kFlag = 152;           // byte
constexpr uint32_t kSize = 160;
}  // namespace projection_record

namespace camera_pose {
constexpr uint32_t kPosition = 0;
constexpr uint32_t kPitch = 12;
constexpr uint32_t kYaw = 16;
constexpr uint32_t kRoll = 20;
constexpr uint32_t kReverse = 24;  // byte
constexpr uint32_t kSize = 28;
}  // namespace camera_pose

namespace camera_view {
constexpr uint32_t kView = 0;
constexpr uint32_t kInverse = 64;
constexpr uint32_t kEye = 128;
constexpr uint32_t kPitch = 140;
constexpr uint32_t kYaw = 144;
constexpr uint32_t kRoll = 148;
constexpr uint32_t kReverse = 152;  // byte
constexpr uint32_t kReverseCopy = 153;
constexpr uint32_t kSize = 156;
}  // namespace camera_view

namespace camera_desc {
constexpr uint32_t kEye = 0;
constexpr uint32_t kTarget = 12;
constexpr uint32_t kRoll = 24;
constexpr uint32_t kReverse = 28;  // byte
constexpr uint32_t kBlockA = 32;   // ProjectionParams
constexpr uint32_t kBlockB = 56;
constexpr uint32_t kBlockC = 80;
constexpr uint32_t kSize = 104;
}  // namespace camera_desc

namespace camera {
constexpr uint32_t kView = 0;           // CameraView
constexpr uint32_t kProjections = 160;  // 3 ProjectionRecords (8-aligned)
constexpr uint32_t Projection(uint32_t n) { return kProjections + n * projection_record::kSize; }
constexpr uint32_t kPending = 640;      // byte
constexpr uint32_t kCurrent = 641;      // byte
constexpr uint32_t kDesc = 644;         // the live CameraDesc
constexpr uint32_t kUnusedWord = 748;
constexpr uint32_t kUnusedByte = 752;
constexpr uint32_t kSpareDescs = 756;   // 2 CameraDescs nothing reads
constexpr uint32_t kSize = 968;
}  // namespace camera

}  // namespace game::models
