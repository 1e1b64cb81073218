#pragma once
// Records of the model set and the scene object: ModelSet, DrawLists, SceneObject with its
// SceneFrame, SceneView, QuadItem, QuadRequest, QuadVertex and TextureRef, and the counted handle.

#include <cstdint>

namespace game::models {

// ModelSet: the store (a 12-byte map), then the default material.
namespace model_set {
constexpr uint32_t kStore = 0;
constexpr uint32_t kDefaultMaterial = 12;
constexpr uint32_t kSize = 80;
}  // namespace model_set

// DrawLists: four lists {head, count, allocator word}; a node is {next, previous, object}.
namespace draw_lists {
constexpr uint32_t kListCount = 4;
constexpr uint32_t kListStride = 12;
constexpr uint32_t kNodeSize = 12;
constexpr uint32_t kSize = 48;
// Slots of a listed object's virtual table.
constexpr uint32_t kSlotDestroy = 0;
constexpr uint32_t kSlotDraw = 1;
}  // namespace draw_lists

// SceneFrame: ten vectors (16 bytes as fields), the layer words, the vertex source and the dirty byte.
namespace scene_frame {
constexpr uint32_t kProjections = 0;
constexpr uint32_t kViews = 16;
constexpr uint32_t kItems = 32;
constexpr uint32_t kLayers = 48;  // seven vectors
constexpr uint32_t kLayerCount = 7;
constexpr uint32_t kLayerWords = 160;  // four words
constexpr uint32_t kVertexSource = 176;
constexpr uint32_t kVertexCount = 180;
constexpr uint32_t kProjectionDirty = 184;
constexpr uint32_t kSize = 188;
constexpr uint32_t Layer(uint32_t k) { return kLayers + 16 * k; }
}  // namespace scene_frame

namespace scene {
constexpr uint32_t kVtable = 0;
constexpr uint32_t kFrame = 4;
constexpr uint32_t kBoundProjection = 192;
constexpr uint32_t kViewParams = 196;  // twelve floats
constexpr uint32_t kFocalX = 244;
constexpr uint32_t kFocalY = 248;
constexpr uint32_t kSourceWidth = 252;
constexpr uint32_t kSourceHeight = 256;
constexpr uint32_t kDepthNear = 260;
constexpr uint32_t kDepthFar = 264;
constexpr uint32_t kScaleX = 268;
constexpr uint32_t kScaleY = 272;
constexpr uint32_t kAspectFactor = 276;
constexpr uint32_t kDisplayWidth = 280;
constexpr uint32_t kDisplayHeight = 284;
constexpr uint32_t kFitRect = 288;  // x, y, width, height
constexpr uint32_t kDisplayFlag = 304;
constexpr uint32_t kLodBias = 308;
constexpr uint32_t kQuadBuffer = 312;  // MeshBuffer
constexpr uint32_t kResource = 364;    // ResourceHandle, 88 bytes
constexpr uint32_t kResourceDone = 452;
constexpr uint32_t kSize = 456;
// Virtual operations.
constexpr uint32_t kSlotDestroy = 0, kSlotSetSourceSize = 1, kSlotSetDepthRange = 2, kSlotSetLayerWord = 3;
constexpr uint32_t kSlotBindOverlayTexture = 4, kSlotUnused = 5, kSlotAddQuad = 6, kSlotSetView = 7;
constexpr uint32_t kSlotSetVertexSource = 8, kSlotSetLodBias = 9, kSlotSetFocalLengths = 10, kSlotCount = 11;
// The quad buffer's storage.
constexpr uint32_t kQuadCapacity = 0xFFFF, kQuadFormat = 0x2131;
constexpr uint32_t kMaxViews = 8;
constexpr uint32_t kMaxItems = 0x10000;
}  // namespace scene

// SceneViewParams: corner A, corner B, then the principal points of projection sets 0-3.
namespace view_params {
constexpr uint32_t kCornerA = 0;
constexpr uint32_t kCornerB = 8;
constexpr uint32_t kPrincipal = 16;  // set m at 16 + 8 m
constexpr uint32_t kSize = 48;
}  // namespace view_params

// SceneView: the seven layer start indices, then a copy of the view's parameters.
namespace scene_view {
constexpr uint32_t kStarts = 0;
constexpr uint32_t kParams = 28;
constexpr uint32_t kSize = 76;
}  // namespace scene_view

namespace quad_item {
constexpr uint32_t kProjection = 0;
constexpr uint32_t kFlagWord = 4;
constexpr uint32_t kFlagHalf = 8;
constexpr uint32_t kFirstVertex = 10;
constexpr uint32_t kTexture = 12;
constexpr uint32_t kSize = 16;
}  // namespace quad_item

namespace quad_request {
constexpr uint32_t kFlagWord = 0;
constexpr uint32_t kFlagHalf = 4;
constexpr uint32_t kFirstVertex = 6;
constexpr uint32_t kTexture = 8;
constexpr uint32_t kSize = 12;
}  // namespace quad_request

// QuadVertex, 36 bytes: position, colour bytes, one float (attribute 5), two texture coordinate pairs.
namespace quad_vertex {
constexpr uint32_t kPosition = 0;
constexpr uint32_t kColour = 12;
constexpr uint32_t kAttribute = 16;
constexpr uint32_t kTexCoord0 = 20;
constexpr uint32_t kTexCoord1 = 28;
constexpr uint32_t kSize = 36;
}  // namespace quad_vertex

// TextureRef: the GL name in the first word, the target in the eighth.
namespace texture_ref {
constexpr uint32_t kName = 0;
constexpr uint32_t kTarget = 28;
}  // namespace texture_ref

// DisplayFitSettings: the eleventh and twelfth words.
namespace display_fit {
constexpr uint32_t kFillFlag = 40;
constexpr uint32_t kBarsFlag = 44;
}  // namespace display_fit


}  // namespace game::models
