#pragma once
// Guest addresses of the models, meshes and camera (subsystem 23): its routines, its globals and the
// game data it reads.

#include <cstdint>

namespace game::models::addr {

// The game's one camera: a pointer, 0 before CameraCreate and after CameraDestroy.
constexpr uint32_t kCameraPointer = 0x82B2BE00;

// Places in the image: the draw-lists pointer, the scene object's counted handle {object, block},
// the display fit settings (eighteen words of game data) and their saved copy, with the object
// initialisers that fill the copy and start the handle and the exit thunk that releases it.
constexpr uint32_t kDrawListsPointer = 0x82B3C268;
constexpr uint32_t kSceneHandle = 0x82B3C2C0;
constexpr uint32_t kSceneHandleBlock = kSceneHandle + 4;
constexpr uint32_t kDisplayFitSettings = 0x82502D20;
constexpr uint32_t kDisplayFitSaved = 0x82B3C278;
constexpr uint32_t kDisplayFitSettingsSize = 72;
constexpr uint32_t kDisplayFitInitialiser = 0x824FBBB0;
constexpr uint32_t kDisplayFitInitialiserSlot = 85;
constexpr uint32_t kSceneHandleInitialiser = 0x824FBBE0;
constexpr uint32_t kSceneHandleInitialiserSlot = 86;
constexpr uint32_t kSceneHandleExitThunk = 0x824FE070;

// No image address fixes these functions; they take the subsystem's window of the table.
constexpr uint32_t kWindow = 0x8F170000;
// (two-word handle) copies the scene object's counted handle {object, block} into it, one use added.
constexpr uint32_t kModelSetShareHandle = kWindow + 0x0;

// Model store and its container operations.
constexpr uint32_t kModelStoreAcquire = kWindow + 0x100;     // (store, key) -> entry or 0
constexpr uint32_t kModelStoreClear = kWindow + 0x104;       // (store): every entry destroyed
constexpr uint32_t kMeshGroupVecResize = kWindow + 0x108;    // (vector of MeshGroup, n)
constexpr uint32_t kMeshBufferVecResize = kWindow + 0x10C;   // (vector of MeshBuffer, n)
constexpr uint32_t kMaterialVecResize = kWindow + 0x110;     // (vector of Material, n)
constexpr uint32_t kIndexVecResize = kWindow + 0x114;        // (vector of u16, n)
constexpr uint32_t kColorVertexVecResize = kWindow + 0x118;  // (vector of ColorVertex, n)

// Geometry and GL-buffer routines.
constexpr uint32_t kMeshBufferAllocVertices = kWindow + 0x200;        // (record, capacity, format, stride)
constexpr uint32_t kMeshBufferUploadIndices = kWindow + 0x204;        // (record, count, data or 0, size)
constexpr uint32_t kMeshBufferFillPosNormalIndexed = kWindow + 0x208; // (record, n, data, mode, index n, indices)
constexpr uint32_t kMeshBufferFillPosColor = kWindow + 0x20C;         // (record, n, data, mode)
constexpr uint32_t kMeshBufferFillPosNormalColor = kWindow + 0x210;   // (record, n, data, mode)
constexpr uint32_t kMaterialInit = kWindow + 0x214;                   // (material out)
constexpr uint32_t kCirclePoints = kWindow + 0x218;                   // (vector out, n, f1 radius)
constexpr uint32_t kSpherePoints = kWindow + 0x21C;                   // (vector out, slices, stacks, f1 radius)

// The nine model builders: (store, key[, detail count]).
constexpr uint32_t kModelBuildSolidSphere = kWindow + 0x300;
constexpr uint32_t kModelBuildHalfSphere = kWindow + 0x304;
constexpr uint32_t kModelBuildWireSphere = kWindow + 0x308;
constexpr uint32_t kModelBuildTube = kWindow + 0x30C;
constexpr uint32_t kModelBuildCircle = kWindow + 0x310;
constexpr uint32_t kModelBuildLinePair = kWindow + 0x314;
constexpr uint32_t kModelBuildTriangle = kWindow + 0x318;
constexpr uint32_t kModelBuildAxisLines = kWindow + 0x31C;
constexpr uint32_t kModelBuildFromTables = kWindow + 0x320;

// The camera.
constexpr uint32_t kCameraCreate = kWindow + 0x400;        // ()
constexpr uint32_t kCameraFrame = kWindow + 0x404;         // ()
constexpr uint32_t kCameraDestroy = kWindow + 0x408;       // ()
constexpr uint32_t kCameraGetProjection = kWindow + 0x40C; // (matrix out)
constexpr uint32_t kCameraGetMatrix = kWindow + 0x410;     // (matrix out, flag byte)
constexpr uint32_t kCameraGetView = kWindow + 0x414;       // (matrix out)
constexpr uint32_t kCameraInit = kWindow + 0x418;          // (camera)
constexpr uint32_t kCameraDescInit = kWindow + 0x41C;      // (description)
constexpr uint32_t kCameraSetDefaults = kWindow + 0x420;   // (camera)
constexpr uint32_t kCameraUpdate = kWindow + 0x424;        // (camera, description)

// The camera's view and projection builders.
constexpr uint32_t kCameraPoseFromDesc = kWindow + 0x500;       // (pose out, description)
constexpr uint32_t kCameraViewBuild = kWindow + 0x504;          // (view out, pose)
constexpr uint32_t kPerspectiveFromParams = kWindow + 0x508;    // (matrix out, parameters)
constexpr uint32_t kProjectionRecordInit = kWindow + 0x50C;     // (record)
constexpr uint32_t kProjectionRecordBuild = kWindow + 0x510;    // (record out, parameters) -> record
constexpr uint32_t kProjectionRecordCopy = kWindow + 0x514;     // (destination, source) -> destination
constexpr uint32_t kScreenProjectionByWidth = kWindow + 0x518;  // (record out, parameters) -> record
constexpr uint32_t kScreenProjectionByAspect = kWindow + 0x51C; // (record out, parameters) -> record
constexpr uint32_t kTransformPoint = kWindow + 0x520;           // (matrix, point in, point out)
// The scene object: construction, its eleven virtual operations in slot order, and its helpers.
constexpr uint32_t kSceneObjectInit = kWindow + 0x600;          // (scene) -> scene
constexpr uint32_t kSceneObjectDestroy = kWindow + 0x604;       // slot 0 (scene, flags) -> scene
constexpr uint32_t kSceneSetSourceSize = kWindow + 0x608;       // slot 1 (scene, f1 width, f2 height)
constexpr uint32_t kSceneSetDepthRange = kWindow + 0x60C;       // slot 2 (scene, f1 near, f2 far)
constexpr uint32_t kSceneSetLayerWord = kWindow + 0x610;        // slot 3 (scene, index, word)
constexpr uint32_t kSceneBindOverlayTexture = kWindow + 0x614;  // slot 4 (scene, TextureRef or 0)
constexpr uint32_t kSceneNoOperation = kWindow + 0x618;         // slot 5 (scene)
constexpr uint32_t kSceneAddQuad = kWindow + 0x61C;             // slot 6 (scene, QuadRequest, key)
constexpr uint32_t kSceneSetView = kWindow + 0x620;             // slot 7 (scene, SceneViewParams)
constexpr uint32_t kSceneSetVertexSource = kWindow + 0x624;     // slot 8 (scene, QuadVertex array, count)
constexpr uint32_t kSceneSetLodBias = kWindow + 0x628;          // slot 9 (scene, f1 bias)
constexpr uint32_t kSceneSetFocalLengths = kWindow + 0x62C;     // slot 10 (scene, f1 fx, f2 fy)
constexpr uint32_t kSceneFrameInit = kWindow + 0x630;           // (frame)
constexpr uint32_t kSceneFrameReset = kWindow + 0x634;          // (frame)
constexpr uint32_t kSceneViewAppend = kWindow + 0x638;          // (scene, SceneViewParams)
constexpr uint32_t kSceneProjectionBuild = kWindow + 0x63C;     // (Mat4 out, scene, set)
constexpr uint32_t kSceneResourcePoll = kWindow + 0x640;        // (scene) -> resourceDone
constexpr uint32_t kSceneResourceMarkDone = kWindow + 0x644;    // ()
constexpr uint32_t kSceneResourceWait = kWindow + 0x648;        // () -> non-zero once done
constexpr uint32_t kSceneObjectDispose = kWindow + 0x64C;       // (block, object): the handle's dispose
constexpr uint32_t kRefBlockFree = kWindow + 0x650;             // (block): the handle's destroy-block

// The model set and its draw lists.
constexpr uint32_t kModelSetLoad = kWindow + 0x700;        // ()
constexpr uint32_t kModelSetFrame = kWindow + 0x704;       // ()
constexpr uint32_t kModelSetFree = kWindow + 0x708;        // ()
constexpr uint32_t kDrawListsInit = kWindow + 0x70C;       // (lists)
constexpr uint32_t kDrawListsDeleteAll = kWindow + 0x710;  // (lists)
constexpr uint32_t kDrawListsDestroy = kWindow + 0x714;    // (lists)

// The mesh drawing: the quad pass, its state and runs, and the fit bars.
constexpr uint32_t kMeshDrawFrame = kWindow + 0x800;          // ()
constexpr uint32_t kSceneQuadPass = kWindow + 0x804;          // (scene)
constexpr uint32_t kMeshBufferMapVertices = kWindow + 0x808;  // (record, count) -> mapping or 0
constexpr uint32_t kLayerStateApply = kWindow + 0x80C;        // (scene, layer)
constexpr uint32_t kSceneViewRect = kWindow + 0x810;          // (rect out, scene, corner A, corner B)
constexpr uint32_t kViewportFromRect = kWindow + 0x814;       // (rect or 0)
constexpr uint32_t kQuadGroupDraw = kWindow + 0x818;          // (scene, QuadItem, first vertex, quads)
constexpr uint32_t kQuadTextureBind = kWindow + 0x81C;        // (scene, TextureRef)
constexpr uint32_t kSceneFitBarsDraw = kWindow + 0x820;       // (scene)
constexpr uint32_t kFlatRectDraw = kWindow + 0x824;           // (scene, rect)
constexpr uint32_t kNearestWhole = kWindow + 0x828;           // (f1) -> f1

// The model set's draw pass.
constexpr uint32_t kModelSetDrawFrame = kWindow + 0x900;  // ()
constexpr uint32_t kModelSetDrawSetup = kWindow + 0x904;  // (lists)
constexpr uint32_t kMaterialApply = kWindow + 0x908;      // (material)
constexpr uint32_t kDrawListsRun = kWindow + 0x90C;       // (lists)

// No image address fixes the data below; it takes the subsystem's data window. Values that are the
// game's own data are zeros in the subsystem's image data; the pointers point at those zero cells.
constexpr uint32_t kDataWindow = 0x7D700000;
constexpr uint32_t kModelSetPointer = kDataWindow + 0x0;
// ColorConstants: a pointer per colour, read at run time. PackedColor1-6 (four bytes each), then
// FloatColor1-5 (four floats each).
constexpr uint32_t kPackedColorPointers = kDataWindow + 0x10;  // 6 pointers
constexpr uint32_t kFloatColorPointers = kDataWindow + 0x28;   // 5 pointers
constexpr uint32_t PackedColorPointer(uint32_t n) { return kPackedColorPointers + 4 * (n - 1); }
constexpr uint32_t FloatColorPointer(uint32_t n) { return kFloatColorPointers + 4 * (n - 1); }
constexpr uint32_t kProjectionTemplatePointer = kDataWindow + 0x3C;  // -> Mat4
constexpr uint32_t kWindingMode = kDataWindow + 0x40;                // u32; 2 swaps corners
constexpr uint32_t kFullTurnAngle = kDataWindow + 0x44;              // f32
constexpr uint32_t kHalfTurnAngle = kDataWindow + 0x48;              // f32
constexpr uint32_t kCameraZ0 = kDataWindow + 0x4C;                   // f32: the descriptions' eye z
constexpr uint32_t kCameraPhi = kDataWindow + 0x50;                  // f64: angle of block B's field of view
constexpr uint32_t kCameraRatio = kDataWindow + 0x58;                // f32: R of block B's field of view
constexpr uint32_t kMinimumTangent = kDataWindow + 0x5C;             // f32
constexpr uint32_t kProjectionDefaults = kDataWindow + 0x60;         // f32 x5: width, height, fov, near, far
constexpr uint32_t kScreenFarDistance = kDataWindow + 0x74;          // f32: far distance of blocks B and C
// The colour cells the pointers above point at in the default data, and the template's matrix.
constexpr uint32_t kPackedColorCells = kDataWindow + 0x80;   // 6 x 4 bytes
constexpr uint32_t kFloatColorCells = kDataWindow + 0xA0;    // 5 x 16 bytes
constexpr uint32_t kProjectionTemplateCell = kDataWindow + 0x100;  // Mat4
// The builders' static vertex arrays and their once-flags.
constexpr uint32_t kLinePairVertices = kDataWindow + 0x200;   // 4 ColorVertex; vertex 0 is game data
constexpr uint32_t kLinePairFilled = kDataWindow + 0x240;     // byte
constexpr uint32_t kAxisLineVertices = kDataWindow + 0x260;   // 6 ColorVertex
constexpr uint32_t kAxisLinesFilled = kDataWindow + 0x2C0;    // byte
// The read-only table block of the model built from tables (8104 bytes).
constexpr uint32_t kModelTableBlock = kDataWindow + 0x1000;
// The scene object's virtual table (11 slots) and the mesh drawing's constants: the default
// model-view matrix (a pointer to game data), the mirror the first pass builds and its guard byte,
// the fit's height ratio, the halving and doubling constants, the layer ramp and the models'
// shininess.
constexpr uint32_t kSceneObjectVtable = kDataWindow + 0x3000;
constexpr uint32_t kDefaultMatrixPointer = kDataWindow + 0x3040;
constexpr uint32_t kDefaultMatrixCell = kDataWindow + 0x3080;  // Mat4
constexpr uint32_t kMirrorXMatrix = kDataWindow + 0x30C0;      // Mat4
constexpr uint32_t kMirrorXBuilt = kDataWindow + 0x3100;       // byte
constexpr uint32_t kFitHeightRatio = kDataWindow + 0x3104;     // f32
constexpr uint32_t kHalvingConstant = kDataWindow + 0x3108;    // f32 0.5
constexpr uint32_t kDoublingConstant = kDataWindow + 0x310C;   // f32 2.0
constexpr uint32_t kRampW = kDataWindow + 0x3110;              // f32
constexpr uint32_t kRampBaseA = kDataWindow + 0x3114;          // f32
constexpr uint32_t kRampBaseB = kDataWindow + 0x3118;          // f32
constexpr uint32_t kRampBaseC = kDataWindow + 0x311C;          // f32
constexpr uint32_t kRampMinRange = kDataWindow + 0x3120;       // f32
constexpr uint32_t kModelShininess = kDataWindow + 0x3124;     // f32

}  // namespace game::models::addr

namespace game {
// The book's short name, the one alias of it (CONTRIBUTING.md lists them all).
namespace md = models::addr;
}  // namespace game
