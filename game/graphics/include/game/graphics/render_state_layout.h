#pragma once
// GlRenderState, the one record of fixed-function state, with its light and material records, and the
// attribute stack whose entries copy it. Offsets in bytes; bytes are padded to the next word.

#include <cstdint>
#include <utility>

namespace game::graphics {

namespace render_state {
constexpr uint32_t kChangedGroups = 0;
constexpr uint32_t kClearColor = 4;          // 4 f32
constexpr uint32_t kPackedClearColor = 20;   // A8R8G8B8
constexpr uint32_t kColorWriteMask = 24;     // 4 u8
constexpr uint32_t kColorWriteBits = 28;
constexpr uint32_t kAlphaTestEnable = 32;    // u8
constexpr uint32_t kAlphaFunction = 36;
constexpr uint32_t kAlphaReference = 40;     // f32
constexpr uint32_t kLogicOpOpcode = 44;
constexpr uint32_t kLogicOpEnable = 48;      // u8
constexpr uint32_t kDitherEnable = 49;       // u8
constexpr uint32_t kBlendEnable = 50;        // u8
constexpr uint32_t kBlendColor = 52;         // 4 f32
constexpr uint32_t kBlendSourceRgb = 68;
constexpr uint32_t kBlendEquationRgb = 72;
constexpr uint32_t kBlendDestRgb = 76;
constexpr uint32_t kBlendSourceAlpha = 80;
constexpr uint32_t kBlendEquationAlpha = 84;
constexpr uint32_t kBlendDestAlpha = 88;
constexpr uint32_t kBlendControl = 92;
constexpr uint32_t kDepthFunction = 96;
constexpr uint32_t kClearDepth = 100;        // f32
constexpr uint32_t kDepthTestEnable = 104;   // u8
constexpr uint32_t kDepthWriteMask = 105;    // u8
constexpr uint32_t kFogEnable = 106;         // u8
constexpr uint32_t kFogColor = 108;          // 4 f32
constexpr uint32_t kFogDensity = 124;        // then start, end, scale, index (f32)
constexpr uint32_t kFogMode = 144;
constexpr uint32_t kLights = 148;            // 8 light records
constexpr uint32_t kLightModelAmbient = 948; // 4 f32
constexpr uint32_t kLightModelWords = 964;   // 8 words
constexpr uint32_t kFrontMaterial = 996;
constexpr uint32_t kBackMaterial = 1076;
constexpr uint32_t kLightingEnable = 1156;   // u8
constexpr uint32_t kShadeModel = 1160;
constexpr uint32_t kColorMaterialEnable = 1164;  // u8
constexpr uint32_t kColorMaterialFace = 1168;
constexpr uint32_t kColorMaterialMode = 1172;
constexpr uint32_t kLineWidth = 1176;        // f32
constexpr uint32_t kPointSize = 1180;        // then attenuation (3), minimum, maximum, fade threshold
constexpr uint32_t kPointSpriteEnable = 1208; // u8
constexpr uint32_t kCoordReplace = 1209;     // 16 u8
constexpr uint32_t kPointSpriteRMode = 1228;
constexpr uint32_t kPointSpriteOrigin = 1232;
constexpr uint32_t kFrontFace = 1236;
constexpr uint32_t kPolygonModeFront = 1240;
constexpr uint32_t kPolygonModeBack = 1244;
constexpr uint32_t kCullFaceEnable = 1248;   // u8
constexpr uint32_t kCullFaceMode = 1252;
constexpr uint32_t kPolygonOffsetFillEnable = 1256;  // u8
constexpr uint32_t kPolygonOffsetFactor = 1260;      // f32
constexpr uint32_t kPolygonOffsetUnits = 1264;       // f32
constexpr uint32_t kScaledPolygonOffsetUnits = 1268; // f32
constexpr uint32_t kScissorTestEnable = 1272;  // u8
constexpr uint32_t kScissorBox = 1276;         // 4 s32
constexpr uint32_t kClearStencil = 1292;       // s32
constexpr uint32_t kTextureEnables = 1296;     // 16 u8
constexpr uint32_t kMatrixModeWord = 1312;
constexpr uint32_t kNormalizeEnable = 1316;    // u8
constexpr uint32_t kViewport = 1320;           // 4 s32
constexpr uint32_t kDepthRange = 1336;         // 2 f32
constexpr uint32_t kVertexProgramEnable = 1344;    // u8
constexpr uint32_t kFragmentProgramEnable = 1345;  // u8
constexpr uint32_t kSize = 1348;
// What an attribute-stack entry copies: the record from the changed-group mask through the depth range.
constexpr uint32_t kCopiedBytes = kVertexProgramEnable;

constexpr uint32_t kTextureUnits = 16;

// A light (GL_LIGHT0 + i at kLights + i * kLightSize): enable byte, then 24 floats (ambient, diffuse,
// specular, position, three attenuations, spot exponent, spot direction, cosine of the cutoff).
constexpr uint32_t kLightSize = 100;
constexpr uint32_t kLightFloats = 4;
// A material: ambient, diffuse, specular, emission, shininess (4 f32 each).
constexpr uint32_t kMaterialSize = 80;

// The float block: every float field of the record (the light-model words among them), as
// (offset, count) runs; 276 floats in all.
inline constexpr std::pair<uint32_t, uint32_t> kFloatRuns[] = {
    {kClearColor, 4}, {kAlphaReference, 1}, {kBlendColor, 4}, {kClearDepth, 1}, {kFogColor, 4},
    {kFogDensity, 5}, {kLights + 0 * kLightSize + kLightFloats, 24}, {kLights + 1 * kLightSize + kLightFloats, 24},
    {kLights + 2 * kLightSize + kLightFloats, 24}, {kLights + 3 * kLightSize + kLightFloats, 24},
    {kLights + 4 * kLightSize + kLightFloats, 24}, {kLights + 5 * kLightSize + kLightFloats, 24},
    {kLights + 6 * kLightSize + kLightFloats, 24}, {kLights + 7 * kLightSize + kLightFloats, 24},
    {kLightModelAmbient, 12}, {kFrontMaterial, 40}, {kLineWidth, 8}, {kPolygonOffsetFactor, 3}, {kDepthRange, 2},
};
constexpr uint32_t FloatCount() {
  uint32_t n = 0;
  for (const auto& run : kFloatRuns) n += run.second;
  return n;
}
static_assert(FloatCount() == 276);
}  // namespace render_state

// 16 entries of {pushed mask, copy of the record's first kCopiedBytes}, then the depth (s32).
namespace attrib_stack {
constexpr uint32_t kEntries = 16;
constexpr uint32_t kEntryPushedMask = 0;
constexpr uint32_t kEntryCopy = 4;
constexpr uint32_t kEntrySize = kEntryCopy + render_state::kCopiedBytes;
constexpr uint32_t kDepth = kEntries * kEntrySize;
constexpr uint32_t kSize = kDepth + 4;
}  // namespace attrib_stack

}  // namespace game::graphics
