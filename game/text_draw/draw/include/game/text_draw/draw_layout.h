#pragma once
// Record layouts of the drawing: the draw commands and the records that file them, the draw-state
// cache, the frame stages and their list, render targets and the shader program sets.

#include <cstdint>

namespace game::text_draw {

// Virtual slots of every draw command.
constexpr uint32_t kSlotDestroy = 0, kSlotDraw = 1;
constexpr uint32_t kSlotStep0 = 2;  // slots 2-5: the preparation steps

// QuadRecord, 28 bytes; QuadCommand is its vtable word followed by a copy.
namespace quad {
constexpr uint32_t kX = 0, kY = 4, kWidth = 8, kHeight = 12;  // f32
constexpr uint32_t kBlend = 16;
constexpr uint32_t kColour = 20;  // c0, c1, c2, alpha
constexpr uint32_t kLayout = 24;
constexpr uint32_t kRecordSize = 28;
constexpr uint32_t kCommandRecord = 4;
constexpr uint32_t kCommandSize = 32;
}  // namespace quad

// SpriteDesc, 168 bytes (the identifier objects' IdObjectDesc3D).
namespace sprite_desc {
constexpr uint32_t kKey = 0, kSource = 4, kBlend = 20, kWrap = 24, kFilter = 28, kTexEnv = 32, kFlags = 36;
constexpr uint32_t kBase = 40, kTranslation = 104, kRotation = 116, kScale = 128, kPivot = 140;
constexpr uint32_t kColour = 152, kLayout = 156, kLayoutB = 160, kNext = 164;
constexpr uint32_t kSize = 168;
}  // namespace sprite_desc

// SpriteCommand, 252 bytes.
namespace sprite {
constexpr uint32_t kTexture = 4, kSource = 8, kCorners = 24, kTexCoords = 72;
constexpr uint32_t kBlend = 104, kWrap = 108, kFilter = 112, kTexEnv = 116, kFlags = 120;
constexpr uint32_t kMatrix = 124, kTranslation = 188, kRotation = 200, kScale = 212, kPivot = 224;
constexpr uint32_t kColour = 236, kLayout = 240, kLayoutB = 244, kNext = 248;
constexpr uint32_t kSize = 252;
constexpr uint32_t kMaxLayers = 8;
// Flag bits.
constexpr uint32_t kMirrorX = 1u << 16, kMirrorY = 1u << 17, kAnchorBits = 0x1FFu << 18, kCullOffScreen = 1u << 27;
// Slots of the steps.
constexpr uint32_t kSlotToLayout = 2, kSlotBuildMatrix = 3, kSlotBuildCorners = 4, kSlotBuildTexCoords = 5;
}  // namespace sprite

// SpriteVertex, 80 bytes: position, colour word, eight (u, v) pairs.
namespace sprite_vertex {
constexpr uint32_t kPosition = 0, kColour = 12, kTexCoords = 16;
constexpr uint32_t kSize = 80;
}  // namespace sprite_vertex

// The single-layer and the batch's strip vertex, 24 bytes: x, y, z, colour word, u, v.
namespace strip_vertex {
constexpr uint32_t kX = 0, kColour = 12, kU = 16;
constexpr uint32_t kSize = 24;
}  // namespace strip_vertex

// The quad's vertex, 16 bytes: x, y, z, colour word.
namespace quad_vertex {
constexpr uint32_t kColour = 12;
constexpr uint32_t kSize = 16;
}  // namespace quad_vertex

// QuadBatchVertex, 24 bytes: x, y, z, u, v (f32), colour bytes.
namespace batch_vertex {
constexpr uint32_t kX = 0, kY = 4, kZ = 8, kU = 12, kV = 16, kColour = 20;
constexpr uint32_t kSize = 24;
}  // namespace batch_vertex

// QuadBatchDesc, 76 bytes.
namespace batch_desc {
constexpr uint32_t kKey = 0, kFlags = 4, kVertices = 8, kTranslation = 24, kRotation = 36, kScale = 48;
constexpr uint32_t kBlend = 60, kTexEnv = 64, kLayout = 68, kSpare = 72;
constexpr uint32_t kSize = 76;
}  // namespace batch_desc

// QuadBatchCommand, 172 bytes.
namespace batch {
constexpr uint32_t kTexture = 4, kFlags = 8, kVertices = 12, kBounds = 28, kMatrix = 44;
constexpr uint32_t kTranslation = 108, kRotation = 120, kScale = 132, kPivot = 144;
constexpr uint32_t kBlend = 156, kTexEnv = 160, kLayout = 164, kSpare = 168;
constexpr uint32_t kSize = 172;
// Slots of the steps, in the order the draw runs them.
constexpr uint32_t kSlotToLayout = 2, kSlotBounds = 3, kSlotBuildMatrix = 4, kSlotTransform = 5;
}  // namespace batch

// DrawStateCache, 168 bytes.
namespace draw_state {
constexpr uint32_t kBlendMode = 0, kActiveUnit = 4;
constexpr uint32_t kColorArrayEnabled = 8, kBlendEnabled = 9, kVertexArrayEnabled = 10;  // u8
constexpr uint32_t kUnitTarget = 12;       // 8 s32
constexpr uint32_t kColorPointer = 44;
constexpr uint32_t kUnitEnvMode = 48;      // 8 s32
constexpr uint32_t kTexCoordEnabled = 80;  // 8 u8
constexpr uint32_t kClientUnit = 88, kVertexPointer = 92;
constexpr uint32_t kUnitEnabled = 96;      // 8 u8
constexpr uint32_t kTexCoordPointer = 104; // 8 words
constexpr uint32_t kUnitTexture = 136;     // 8 s32
constexpr uint32_t kSize = 168;
constexpr uint32_t kUnits = 8;
}  // namespace draw_state

// The draw queue: 3 queues of 32 slots, list index = queue x 32 + slot.
namespace draw_queue {
constexpr uint32_t kQueues = 3, kSlots = 32, kLists = kQueues * kSlots;
constexpr uint32_t kListSize = 16;  // vector: first, last, end, allocator word
// savedLayout: layout, then the rectangle.
constexpr uint32_t kSavedIndex = 0, kSavedX = 4, kSavedY = 8, kSavedWidth = 12, kSavedHeight = 16;
}  // namespace draw_queue

// FrameStage, 32 bytes; FrameStageList, eight RefHandles.
namespace frame_stage {
constexpr uint32_t kFlag = 4, kTag = 5, kLastRunMicros = 16, kSpare = 24;
constexpr uint32_t kSize = 32;
constexpr uint32_t kKinds = 7;
constexpr uint32_t kSlotDelete = 0, kSlotRun = 1;
}  // namespace frame_stage
namespace frame_stage_list {
constexpr uint32_t kSlots = 8;
constexpr uint32_t kSize = 64;
}  // namespace frame_stage_list

// RenderTarget, 36 bytes.
namespace render_target {
constexpr uint32_t kColorTexture = 4, kDepthTexture = 8, kReserved = 12;
constexpr uint32_t kFramebufferLast = 16, kFramebufferLastAlloc = 20, kFramebuffers = 24;
constexpr uint32_t kRenderbuffer0 = 28, kRenderbuffer1 = 32;
constexpr uint32_t kSize = 36;
constexpr uint32_t kKeyBits = 0x22000000;
constexpr uint32_t kFilteredFormat = 0x8814;
constexpr uint32_t kHeap = 6;
}  // namespace render_target

// The shader program sets: the game's description of a set (24 bytes), its source records (36 bytes),
// the runtime set (28 bytes) and variant (28 bytes).
namespace shader_desc {
constexpr uint32_t kA = 0, kB = 4, kVariantCount = 8, kSources = 12, kParamCount = 16, kParamIds = 20;
constexpr uint32_t kSize = 24;
}  // namespace shader_desc
namespace shader_source {
constexpr uint32_t kKey = 0, kVertexMax = 4, kFragmentMax = 8, kVertexCount = 12, kFragmentCount = 16;
constexpr uint32_t kVertexFiles = 20, kFragmentFiles = 24;
constexpr uint32_t kSize = 36;
}  // namespace shader_source
namespace shader_set {
constexpr uint32_t kA = 0, kB = 4, kVariantCount = 8, kVariants = 12, kParamCount = 16, kParamIds = 20;
constexpr uint32_t kSelect = 24;
constexpr uint32_t kSize = 28;
}  // namespace shader_set
namespace shader_variant {
constexpr uint32_t kKey = 0, kVertexMax = 4, kFragmentMax = 8, kVertexCount = 12, kFragmentCount = 16;
constexpr uint32_t kVertexNames = 20, kFragmentNames = 24;
constexpr uint32_t kSize = 28;
}  // namespace shader_variant

}  // namespace game::text_draw
