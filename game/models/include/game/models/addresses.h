#pragma once
// Guest addresses of the models, meshes and camera (subsystem 23): its routines, its globals and the
// game data it reads.

#include <cstdint>

namespace game::models::addr {

// The game's one camera: a pointer, 0 before CameraCreate and after CameraDestroy.
constexpr uint32_t kCameraPointer = 0x82B2BE00;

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
// The frame's mesh drawing and the model set's object drawing (not built yet).
constexpr uint32_t kMeshDrawFrame = kWindow + 0x600;     // ()
constexpr uint32_t kModelSetDrawFrame = kWindow + 0x604; // ()

// No image address fixes the data below; it takes the subsystem's data window. Values that are the
// game's own data are zeros in generated/default; the pointers point at those zero cells.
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

}  // namespace game::models::addr
