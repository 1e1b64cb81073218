// GL-style buffers of a MeshBuffer record, the default material, and the circle and sphere point
// sets. Angles and products are single precision, each narrowed as it is formed; cosine and sine
// run in double precision on the single-precision angle.
#include "game/graphics/addresses.h"
#include "game/models/addresses.h"
#include "game/models/model_layout.h"
#include "guest/containers.h"
#include "guest/crt.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "store_internal.h"

namespace game::models {
namespace {

constexpr uint32_t kArrayBuffer = 0x8892, kElementArrayBuffer = 0x8893, kStaticDraw = 0x88E4;
constexpr uint32_t kUnsignedShort = 0x1403, kUnsignedInt = 0x1405;

uint32_t Field(const uint8_t* base, uint32_t record, uint32_t offset) { return rex::Load32(base, record + offset); }

void Upload(PPCContext& ctx, uint8_t* base, uint32_t target, uint32_t name, uint32_t size, uint32_t data) {
  rex::CallGuest(ctx, base, gfx::kGlBindBuffer, {target, name});
  rex::CallGuest(ctx, base, gfx::kGlBufferData, {target, size, data, kStaticDraw});
  rex::CallGuest(ctx, base, gfx::kGlBindBuffer, {target, 0});
}

// (record, capacity, format, stride): a vertex buffer sized for capacity vertices, no data.
void MeshBufferAllocVertices(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3), capacity = uint32_t(ctx.r4);
  const uint32_t format = uint32_t(ctx.r5), stride = uint32_t(ctx.r6);
  rex::Store32(base, record + mesh_buffer::kVertexCapacity, capacity);
  rex::Store32(base, record + mesh_buffer::kVertexCount, capacity);
  rex::Store32(base, record + mesh_buffer::kVertexFormat, format);
  rex::Store32(base, record + mesh_buffer::kStride, stride);
  rex::CallGuest(ctx, base, gfx::kGlGenBuffers, {1, record + mesh_buffer::kVertexBuffer});
  Upload(ctx, base, kArrayBuffer, Field(base, record, mesh_buffer::kVertexBuffer), stride * capacity, 0);
}

// (record, count, data or 0, size 2 or 4): the index buffer; without data the record has none.
void MeshBufferUploadIndices(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r3), count = uint32_t(ctx.r4);
  const uint32_t data = uint32_t(ctx.r5), size = uint32_t(ctx.r6);
  rex::Store32(base, record + mesh_buffer::kIndexBuffer, 0);
  rex::Store32(base, record + mesh_buffer::kIndexType, kUnsignedShort);
  rex::Store32(base, record + mesh_buffer::kIndexCount, 0);
  if (data == 0) return;
  uint32_t name = 0;
  {
    rex::GuestStackFrame frame(ctx, base, 4);
    const uint32_t cell = frame.Local();
    rex::Store32(base, cell, 0);
    rex::CallGuest(ctx, base, gfx::kGlGenBuffers, {1, cell});
    name = rex::Load32(base, cell);
  }
  Upload(ctx, base, kElementArrayBuffer, name, count * size, data);
  rex::Store32(base, record + mesh_buffer::kIndexBuffer, name);
  rex::Store32(base, record + mesh_buffer::kIndexType, size == 2 ? kUnsignedShort : kUnsignedInt);
  rex::Store32(base, record + mesh_buffer::kIndexCount, count);
}

// The fill routines' shared steps: storage for v vertices, then the data uploaded into it.
void Fill(PPCContext& ctx, uint8_t* base, uint32_t format, uint32_t stride) {
  const uint32_t record = uint32_t(ctx.r3), v = uint32_t(ctx.r4), data = uint32_t(ctx.r5), mode = uint32_t(ctx.r6);
  const uint32_t index_count = uint32_t(ctx.r7), indices = uint32_t(ctx.r8);
  rex::CallGuest(ctx, base, addr::kMeshBufferAllocVertices, {record, v, format, stride});
  const uint32_t capacity = Field(base, record, mesh_buffer::kVertexCapacity);
  const uint32_t n = v < capacity ? v : capacity;
  Upload(ctx, base, kArrayBuffer, Field(base, record, mesh_buffer::kVertexBuffer), stride * n, data);
  rex::Store32(base, record + mesh_buffer::kVertexCount, n);
  if (format == kFormatPosNormal) {
    rex::CallGuest(ctx, base, addr::kMeshBufferUploadIndices, {record, index_count, indices, 2});
  }
  rex::Store32(base, record + mesh_buffer::kPrimitiveMode, mode);
  rex::Store32(base, record + mesh_buffer::kDrawCount, v);
}

// (record, vertex count, vertices, mode, index count, 16-bit indices).
void MeshBufferFillPosNormalIndexed(PPCContext& ctx, uint8_t* base) { Fill(ctx, base, kFormatPosNormal, 24); }
// (record, vertex count, vertices, mode): the index fields stay as they are.
void MeshBufferFillPosColor(PPCContext& ctx, uint8_t* base) { Fill(ctx, base, kFormatPosColor, 16); }
void MeshBufferFillPosNormalColor(PPCContext& ctx, uint8_t* base) { Fill(ctx, base, kFormatPosNormalColor, 28); }

// (material): diffuse FloatColor5; ambient, specular and emission FloatColor1; shininess 0.
void MaterialInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = uint32_t(ctx.r3);
  const uint32_t c5 = internal::FloatColor(base, 5), c1 = internal::FloatColor(base, 1);
  rex::CopyToGuest(base, m + material::kDiffuse, rex::HostPtr(base, c5), 16);
  rex::CopyToGuest(base, m + material::kAmbient, rex::HostPtr(base, c1), 16);
  rex::CopyToGuest(base, m + material::kSpecular, rex::HostPtr(base, c1), 16);
  rex::StoreF32(base, m + material::kShininess, 0.0f);
  rex::CopyToGuest(base, m + material::kEmission, rex::HostPtr(base, c1), 16);
}

float Cos(PPCContext& ctx, uint8_t* base, float a) { return float(guest::CallCos(ctx, base, double(a))); }
float Sin(PPCContext& ctx, uint8_t* base, float a) { return float(guest::CallSin(ctx, base, double(a))); }

// (vector out, n, f1 radius) -> out: n points (x, y) from the positive x axis towards positive y.
void CirclePoints(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3), n = uint32_t(ctx.r4);
  const float radius = float(ctx.f1);
  guest::GuestVector points(ctx, base, out, 8);
  points.Construct();
  if (n >= 4) {
    points.Resize(n);
    const float turn = rex::LoadF32(base, addr::kFullTurnAngle);
    for (uint32_t i = 0; i < n; ++i) {
      const float a = (float(i) * turn) / float(n);
      const float x = Cos(ctx, base, a) * radius;
      const float y = Sin(ctx, base, a) * radius;
      rex::StoreF32(base, points.At(i), x);
      rex::StoreF32(base, points.At(i) + 4, y);
    }
  }
  ctx.r3 = out;
}

// (vector out, slices, stacks, f1 radius) -> out: the top pole, the rings from the top down (each
// starting on the positive z axis, turning towards positive x), the bottom pole.
void SpherePoints(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3), slices = uint32_t(ctx.r4), stacks = uint32_t(ctx.r5);
  const float radius = float(ctx.f1);
  guest::GuestVector points(ctx, base, out, 12);
  points.Construct();
  if (slices >= 4 && stacks >= 2) {
    const uint32_t count = uint32_t(int32_t(stacks - 1) * int32_t(slices) + 2);
    points.Resize(count);
    const float full = rex::LoadF32(base, addr::kFullTurnAngle);
    const float half = rex::LoadF32(base, addr::kHalfTurnAngle);
    auto put = [&](uint32_t k, float x, float y, float z) {
      rex::StoreF32(base, points.At(k), x);
      rex::StoreF32(base, points.At(k) + 4, y);
      rex::StoreF32(base, points.At(k) + 8, z);
    };
    put(0, 0.0f, radius, 0.0f);
    uint32_t k = 1;
    for (uint32_t j = 1; j < stacks; ++j) {
      const float phi = (float(j) * half) / float(stacks);
      const float ring_y = Cos(ctx, base, phi) * radius;
      const float ring_radius = Sin(ctx, base, phi) * radius;
      for (uint32_t i = 0; i < slices; ++i, ++k) {
        const float theta = (float(i) * full) / float(slices);
        put(k, Sin(ctx, base, theta) * ring_radius, ring_y, Cos(ctx, base, theta) * ring_radius);
      }
    }
    put(count - 1, 0.0f, -radius, 0.0f);
  }
  ctx.r3 = out;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kMeshBufferAllocVertices, MeshBufferAllocVertices)
REX_GUEST_FUNCTION(addr::kMeshBufferUploadIndices, MeshBufferUploadIndices)
REX_GUEST_FUNCTION(addr::kMeshBufferFillPosNormalIndexed, MeshBufferFillPosNormalIndexed)
REX_GUEST_FUNCTION(addr::kMeshBufferFillPosColor, MeshBufferFillPosColor)
REX_GUEST_FUNCTION(addr::kMeshBufferFillPosNormalColor, MeshBufferFillPosNormalColor)
REX_GUEST_FUNCTION(addr::kMaterialInit, MaterialInit)
REX_GUEST_FUNCTION(addr::kCirclePoints, CirclePoints)
REX_GUEST_FUNCTION(addr::kSpherePoints, SpherePoints)

}  // namespace game::models
