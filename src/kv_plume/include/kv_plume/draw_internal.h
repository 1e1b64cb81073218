#pragma once
// State and internal steps of the draw path: the draw-state shadow and its combinations, pipelines,
// shader constants, the upload arena, draw recording, clears and the mesh dump. Included by internal.h;
// the state lives in the renderer's State (so it is released before the device).

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kv_plume/draw.h"
#include "kv_plume/vertex_layout.h"
#include "plume/plume.h"

namespace kv_plume {

struct ShaderEntry;

inline constexpr uint32_t kMaxCombos = 128;
inline constexpr uint32_t kNoCombination = 0xFFFFFFFFu;
inline constexpr uint64_t kUnregisteredShader = ~0ull;
inline constexpr uint32_t kDefaultBlendControl = 0x00010001u;
inline constexpr uint32_t kMaxDrawsPerFrame = 8192;
// Vertices one quad-list or fan draw may use: the expansion index buffers end there.
inline constexpr uint32_t kMaxExpandedVertices = 4096;
inline constexpr uint32_t kQuadIndexCount = 6144;
inline constexpr uint32_t kFanIndexCount = 12282;
// Guest vertex fetch constants live at device + 1152, 8 bytes each.
inline constexpr uint32_t kVertexFetchOffset = 1152;
// Bound on one slot's vertex copy: guest sizes are input.
inline constexpr uint64_t kMaxSlotBytes = 64ull << 20;
inline constexpr uint64_t kArenaChunkSize = 0x400000;

struct StreamPair {
  uint32_t stream = 0, stride = 0;
};

// The conversion of one attribute to host byte order: its bytes replaced by the bytes the map names;
// reverseWords when that reverses every 32-bit word.
struct ByteOrderStep {
  uint32_t fetchConstant = 0, offset = 0, size = 0;
  uint8_t map[16] = {};
  bool reverseWords = false;
};

// One shader and render-state combination: the unit that gets one pipeline.
struct KvPlumeCombination {
  // Key.
  uint64_t vsHash = 0, psHash = 0;
  uint32_t primitiveType = 0;
  uint32_t blendControl = kDefaultBlendControl;
  uint8_t writeMask = 15;
  uint32_t depthKey = 0;
  // Statistics.
  uint64_t draws = 0, vertices = 0;
  uint32_t fewestVertices = 0xFFFFFFFFu, mostVertices = 0;
  StreamPair streamPairs[6];
  uint32_t streamPairCount = 0, streamPairOverflow = 0;
  uint32_t declaration = 0;
  uint64_t declarationMismatches = 0;
  // Pipeline: 0 not built, 1 built, 2 failed or unusable.
  uint32_t pipelineState = 0;
  std::unique_ptr<plume::RenderPipeline> pipeline;
  std::vector<plume::RenderInputSlot> inputSlots;
  std::vector<uint32_t> slotFetchConstants;
  VertexLayout attributes;
  bool attributesCopied = false;
  // The attributes' byte-order conversions, in attribute order, worked out once per attribute list.
  std::vector<ByteOrderStep> byteOrder;
  bool byteOrderKnown = false;
  uint32_t recordedDraws = 0;
  bool skipWarned = false, texturesLogged = false;
};

struct StreamSource {
  uint32_t buffer = 0, offset = 0, stride = 0;
};

struct ConstantRegion {
  bool pixel = false;
  uint32_t start = 0, count = 0, address = 0;
};

// Mapped upload memory for one draw's data; a null host pointer is a failed allocation.
struct UploadAlloc {
  const plume::RenderBuffer* buffer = nullptr;
  uint64_t offset = 0;
  uint8_t* host = nullptr;
};

// The heap slots (0-7) and sampler slots (8-15) of a draw's eight sampler units.
struct UnitSlots {
  uint32_t slot[16] = {};
  bool operator==(const UnitSlots&) const = default;
};

// Eight slots of one kind as a key of the descriptor sets made for them.
struct UnitKey {
  uint16_t slot[8] = {};
  bool operator==(const UnitKey&) const = default;
};
struct UnitKeyHash {
  size_t operator()(const UnitKey& k) const;
};

// A descriptor set of a draw's eight textures or samplers, each at its unit's index; `heapWrites` is
// the heap's write count when its textures were copied from the heap.
struct UnitSet {
  std::unique_ptr<plume::RenderDescriptorSet> set;
  uint64_t heapWrites = 0;
};

// A fetch constant bound earlier: its first four words as the guest wrote them and the slots they gave,
// good while its generation is the current one.
struct BindingMemo {
  uint8_t words[16] = {};
  int32_t heapSlot = -1;
  uint32_t samplerSlot = 0;
  uint32_t generation = 0;
};
inline constexpr uint32_t kBindingMemos = 64;

// A vertex buffer bound at an origin for vertices of a stride: draws whose data lies a whole number
// of vertices after the origin draw from it without binding it again.
struct VertexStream {
  const plume::RenderBuffer* buffer = nullptr;
  uint64_t origin = 0;
  uint32_t stride = 0;
};

// What the frame's command list has bound so far; forgotten when a frame begins.
struct FrameBindings {
  const plume::RenderPipeline* pipeline = nullptr;
  bool layout = false, viewport = false;
  uint64_t constants[3] = {};  // the pushed buffer addresses of b0 and b1 (b2 stays 0)
  const plume::RenderDescriptorSet* textures = nullptr;
  const plume::RenderDescriptorSet* samplers = nullptr;
  const plume::RenderBuffer* indexBuffer = nullptr;
  VertexStream stream;  // slot 0, when the last draw had one input slot
};

// What a flat fill comes to (ClassifyFlatFill): its colour and its rectangles inside the target.
struct FlatFill {
  plume::RenderColor colour;
  std::vector<plume::RenderRect> rects;
};

struct DrawPath {
  // Vertex layouts.
  uint64_t incrementalPatches = 0, vfetchPatches = 0;
  std::unordered_map<uint32_t, bool> incrementalFirstCallLogged;

  // Render-thread ownership of the shadow.
  uint32_t owner = 0;
  bool secondThreadLogged = false;

  // Bound state.
  uint32_t vertexShader = 0, pixelShader = 0, declaration = 0;
  uint32_t declarationChanges = 0;
  struct DeclCensus {
    uint32_t declaration = 0;
    uint64_t binds = 0;
  } declCensus[8];
  uint32_t declCensusCount = 0, declCensusOverflow = 0;
  StreamSource streams[16];

  // Draw capture. captureValid is set by an accepted capture and consumed by the snapshot, so a draw
  // refused under the render-thread rule never re-records the previous capture.
  uint32_t device = 0, startVertex = 0, vertexCount = 0;
  uint64_t vsHash = 0;
  uint32_t currentCombination = kNoCombination;
  bool captureValid = false;

  // Device register shadow, resolved once per device.
  uint32_t resolvedDevice = 0;
  const uint8_t* depthControlPtr = nullptr;
  const uint8_t* blendControlPtr = nullptr;
  const uint8_t* colorMaskPtr = nullptr;
  const uint8_t* colorControlPtr = nullptr;
  const uint8_t* modeControlPtr = nullptr;

  // Statistics.
  uint64_t draws = 0, unresolvedDraws = 0;
  uint32_t comboOverflow = 0, stateCensusOverflow = 0;
  bool alphaTestWarned = false, faceCullingWarned = false;
  struct StateCensus {
    uint32_t depthControl = 0, colorControl = 0, modeControl = 0;
    uint64_t draws = 0;
  } stateCensus[64];
  uint32_t stateCensusCount = 0;

  // Combinations; a new one asks for a pipeline build at the frame's end, and for the Swap's batch
  // (layouts, pipelines, index buffers), which a frame end before the Swap does not stand for.
  KvPlumeCombination combos[kMaxCombos];
  uint32_t comboCount = 0;
  bool newCombination = false;
  bool swapBuildDue = false;

  // Pipelines.
  std::unique_ptr<plume::RenderPipelineLayout> pipelineLayout;
  bool bisectDone = false;

  // Expansion index buffers: 0 not built, 1 ready, 2 failed.
  uint32_t indexBuffersState = 0;
  std::unique_ptr<plume::RenderBuffer> quadIndices, fanIndices;
  uint64_t droppedNoIndexBuffers = 0;
  bool noConstantsWarned = false;

  // Shader constants: the shadows (vertex, pixel) of 256 registers of four floats, and the regions the
  // guest is writing.
  float vertexConstants[256][4] = {};
  float pixelConstants[256][4] = {};
  ConstantRegion pending[64];
  uint32_t pendingCount = 0;
  uint32_t droppedConstantRegions = 0;
  bool constantsCaptured = false;
  uint32_t flushCounter = 0;
  uint32_t vertexFlushes = 0, pixelFlushes = 0;  // regions flushed into each shadow
  bool firstVertexBlockLogged = false, rawDumpLogged = false;

  // Upload arena; its chunks live on the frame lists.
  uint64_t arenaChunkIndex = 0, arenaCursor = 0, arenaHighWater = 0;
  uint32_t arenaChunks = 0;
  uint64_t arenaPeak = 0;
  UploadAlloc cbVertex, cbPixel;
  // The flush counts of each shadow when b0 and b1 were uploaded.
  uint32_t cbVertexVersion = 0xFFFFFFFFu, cbPixelVersion = 0xFFFFFFFFu;

  // What draws bind: the sampler units' slots, the sets made for them, what the frame has bound, and
  // the converted bytes of the draw's input slots.
  BindingMemo bindingMemos[kBindingMemos];
  uint32_t bindingGeneration = 1;
  std::unordered_map<UnitKey, UnitSet, UnitKeyHash> textureUnitSets, samplerUnitSets;
  FrameBindings bound;
  bool unitSetsWarned = false;
  std::vector<std::vector<uint8_t>> vertexBytes;  // by input slot
  std::vector<plume::RenderVertexBufferView> vertexViews;

  // Draws of the resolved frame over the target (ClassifyRedraw): left out, and recorded as copies.
  uint64_t redrawsLeftOut = 0, redrawsCopied = 0;
  bool redrawLogged = false;
  std::vector<plume::RenderTextureRectCopy> flippedRows;  // the copy's rectangles, one per row
  // Draws recorded as clears of their rectangles (ClassifyFlatFill), and the last one's rectangles.
  uint64_t flatFillsCleared = 0;
  bool flatFillLogged = false;
  FlatFill flatFill;

  // Clears and mesh dump.
  uint32_t clearCount = 0;
  float meshConstants[5][4] = {};
  bool meshConstantsWritten = false;
};

// True when the calling thread owns the draw-state shadow (nothing is logged).
bool IsRenderThread();

// The registry entry of a guest shader object, or null.
ShaderEntry* EntryForObject(uint32_t shaderObject);

// Pipelines (renderer mutex held).
void BuildPipelinesLocked(const char* reason);
uint32_t InputLocation(uint8_t usage, uint8_t usageIndex);
const char* SemanticName(uint8_t usage);

// Guest blend and depth state.
plume::RenderBlend TranslateBlendFactor(uint32_t factor);
plume::RenderBlendOperation TranslateBlendOp(uint32_t op);
plume::RenderBlendDesc& TranslateBlendControl(plume::RenderBlendDesc& desc, uint32_t blendControl, uint32_t mask);
plume::RenderComparisonFunction TranslateCompareFunc(uint32_t func);
void ApplyDepthControl(plume::RenderGraphicsPipelineDesc& desc, uint32_t depthControl);
// Whether a pipeline built with this depth control tests or writes depth.
bool DrawsUseDepth(uint32_t depthControl);

// Shader constants and upload memory.
void FlushConstants(uint8_t* base);
UploadAlloc UploadTake(uint64_t size, uint64_t alignment, uint32_t usage);
UploadAlloc ArenaTake(uint64_t size, uint64_t alignment);
// An arena allocation that starts a whole number of vertices of `stream.stride` bytes after the
// stream's origin when the stream's buffer is the arena's current chunk and it has room; otherwise as
// ArenaTake.
UploadAlloc ArenaTakeInStride(uint64_t size, uint64_t alignment, const VertexStream& stream);
void ArenaReset();

// Draw recording (renderer mutex held).
void DrawIntoFrame(KvPlumeCombination& combo, ShaderEntry& entry, uint8_t* base);
// What a draw of the resolve mirror over the frame target comes to. It is a copy when it samples the
// mirror through the renderer's plain textured shaders, point-sampled, each channel as itself, with a
// white vertex colour or none, without blending or depth, and every vertex's texture coordinate lands
// on its own position in the target or on the mirrored row. On its own position, while the target
// still holds the mirror's pixels, each fragment reads its own pixel (kLeavesTarget); otherwise, when
// its triangles cover the whole target inside the depth range and all channels are written, the
// target becomes the mirror
// (kCopiesFrame), or the mirror with each row taken from the other end (kFlipsRows). `bytes` are the
// draw's `count` vertices of each input slot in host byte order; `slots` the units' heap and sampler
// slots.
enum class RedrawKind { kDrawn, kLeavesTarget, kCopiesFrame, kFlipsRows };
RedrawKind ClassifyRedraw(const KvPlumeCombination& combo, const ShaderEntry& vertexShader, const UnitSlots& slots,
                          const std::vector<std::vector<uint8_t>>& bytes, uint32_t count, uint8_t* base);
// Records into the list the copy of the mirror into the frame target, its rows upside down or not.
void CopyMirror(bool rowsFlipped, plume::RenderCommandList& list);

// What the recognisers of redraws and flat fills read of a draw.
// How far a vertex may land from the texel or pixel corner it stands for. A fragment samples the texel
// under its centre, half a texel from either edge, and is covered when its centre is inside; vertices
// each this close keep every fragment's sample and coverage far inside that half.
inline constexpr float kLanding = 1.0f / 64.0f;
// Vertex attribute usages and the guest vertex formats of floats.
inline constexpr uint8_t kUsagePosition = 0, kUsageTexcoord = 5, kUsageColor = 10;
inline constexpr uint32_t kFormatFloat2 = 37, kFormatFloat3 = 57, kFormatFloat4 = 38;
// Whether the registry entry is the renderer's shader made from `source`.
bool SourceIs(const ShaderEntry* entry, std::string_view source);
// An attribute's bytes in the draw's vertex data: the converted bytes of the input slot it is read
// from, and that slot's stride.
struct AttributeData {
  const VertexLayoutElement* element = nullptr;
  const std::vector<uint8_t>* bytes = nullptr;
  uint32_t stride = 0;

  // The `n` bytes of vertex v, or null when they lie past the data.
  const uint8_t* At(uint32_t v, uint32_t n) const {
    const uint64_t at = uint64_t(stride) * v + element->offset;
    return at + n <= bytes->size() ? bytes->data() + at : nullptr;
  }
  bool Floats(uint32_t v, uint32_t n, float* out) const {
    const uint8_t* p = At(v, 4 * n);
    if (p) std::memcpy(out, p, 4ull * n);
    return p != nullptr;
  }
};
// The attribute of the usage (index 0) with its slot's data; no element when the draw has none.
AttributeData Attribute(const KvPlumeCombination& combo, const std::vector<std::vector<uint8_t>>& bytes, uint8_t usage);
// The clip position the renderer's shaders make of a vertex position: the transform in vertex registers
// 72-75, one column each. Screen y runs down from clip y = +1 (the shaders flip it for the target).
void ClipPosition(const float (&position)[4], float (&clip)[4]);
// Whether the triangles that the primitive type makes of `count` vertices cover the rectangle whose
// corner each vertex is on (0 top left, 1 top right, 2 bottom right, 3 bottom left).
bool TrianglesCoverRectangle(uint32_t primitiveType, const uint8_t* corner, uint32_t count);
// A draw that fills axis-aligned rectangles of whole pixels with one colour, written as it comes, is a
// clear of those rectangles. It is one when it draws through the renderer's position-and-colour shaders
// with every vertex of one unsigned normalised colour, without blending or depth, all channels written,
// every vertex inside the depth range and on a corner, a whole pixel, of its rectangle (the draw's for a
// list, strip or fan, each quad's for a quad list), and the rectangle's triangles cover it. `rects` are
// the rectangles inside the target; none when the draw is not one or covers no pixel of the target.
bool ClassifyFlatFill(const KvPlumeCombination& combo, const ShaderEntry& vertexShader,
                      const std::vector<std::vector<uint8_t>>& bytes, uint32_t count, FlatFill& fill);
// The texture heap slot and sampler slot of each of the eight sampler units for this draw, and the mask
// of the units without a texture (left on heap slot 0, the control checker, and sampler slot 0).
uint8_t BindSamplerUnits(uint8_t* base, UnitSlots& slots);
// The descriptor sets that show the units' textures and samplers, made on first use; null when one
// cannot be made.
const plume::RenderDescriptorSet* UnitTextureSet(const UnitSlots& slots);
const plume::RenderDescriptorSet* UnitSamplerSet(const UnitSlots& slots);
// Forgets what the frame's command list has bound (a frame begins) and the fetch constants bound before
// (the frame begins, or a cached texture went stale).
void ForgetFrameBindings();
void ForgetUnitBindings();
// Releases the sets made for draws (teardown).
void ReleaseUnitSets();

// Diagnostics of the first draws (renderer mutex held). The vertex snapshot: the first vertex of every
// attribute, as laid out in guest memory, for a vertex shader's first two draws.
void VertexSnapshot(ShaderEntry& entry, uint32_t start, uint32_t count, uint32_t device, uint8_t* base);
// Positions and slot-0 attributes of a combination's first draws, from the converted slot-0 bytes.
void SlotZeroLogs(const KvPlumeCombination& combo, uint32_t stride, const std::vector<uint8_t>& bytes, uint32_t count,
                  const ShaderEntry& entry);
// The texture fetch constants of the eight samplers and the vertex constants c72-c75.
void FirstDrawLogs(uint8_t* base);
// The heap slots of samplers 0-3 and the samplers without a texture, once per combination.
void TextureMessage(uint32_t comboIndex, const ShaderEntry& entry, const uint32_t* heapSlots, uint8_t unresolved);

// Clears and mesh dump.
void MeshDumpDraw(const KvPlumeCombination& combo, uint32_t comboIndex, const ShaderEntry& entry, uint32_t start,
                  uint32_t count, uint32_t stride, const std::vector<uint8_t>& bytes, uint8_t* base);
// "tex0=..." of the mesh dump for guest sampler 0.
std::string MeshTextureText(uint8_t* base);

// Releases the draw path's GPU objects and resets the arena (at teardown).
void ReleaseDrawResources();

}  // namespace kv_plume
