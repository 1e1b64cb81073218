#pragma once
// What the scene module's files share: the guest accessors of the scene object's fields and the GL
// enum values its drawing passes.

#include <cstdint>

#include "game/models/addresses.h"
#include "game/models/camera_layout.h"
#include "game/models/model_layout.h"
#include "game/models/scene_layout.h"
#include "rex/guest_access.h"

namespace game::models::scene_internal {

inline float F32(const uint8_t* base, uint32_t at) { return rex::LoadF32(base, at); }
inline uint32_t U32(const uint8_t* base, uint32_t at) { return rex::Load32(base, at); }

// The fill and bars flags of the display fit settings.
inline bool FillFlag(const uint8_t* base) { return U32(base, addr::kDisplayFitSettings + display_fit::kFillFlag) != 0; }
inline bool BarsFlag(const uint8_t* base) { return U32(base, addr::kDisplayFitSettings + display_fit::kBarsFlag) != 0; }

// The vector at `v`: its first word and its element count.
inline uint32_t VecFirst(const uint8_t* base, uint32_t v) { return U32(base, v); }
inline uint32_t VecCount(const uint8_t* base, uint32_t v, uint32_t size) { return (U32(base, v + 4) - U32(base, v)) / size; }
inline uint32_t Layer(uint32_t scene, uint32_t k) { return scene + scene::kFrame + scene_frame::Layer(k); }

namespace gl_enum {
constexpr uint32_t kTexture0 = 0x84C0, kTexture1 = 0x84C1;
constexpr uint32_t kTextureTargetA = 0x9000, kTextureTargetB = 0x9004;
constexpr uint32_t kArrayBuffer = 0x8892;
constexpr uint32_t kProjection = 0x1701, kModelView = 0x1700;
constexpr uint32_t kCullFace = 0x0B44, kBlend = 0x0BE2, kLighting = 0x0B50, kDepthTest = 0x0B71, kAlphaTest = 0x0BC0;
constexpr uint32_t kPolygonOffsetFill = 0x8037;
constexpr uint32_t kVertexArray = 0x8074, kNormalArray = 0x8075, kColorArray = 0x8076, kTexCoordArray = 0x8078;
constexpr uint32_t kFloat = 0x1406, kUnsignedByte = 0x1401;
constexpr uint32_t kCcw = 0x0901, kBack = 0x0405;
}  // namespace gl_enum

}  // namespace game::models::scene_internal
