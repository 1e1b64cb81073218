#pragma once
// The renderer's draw path as the Direct3D 9 hooks feed it: vertex layouts from the guest's vertex-fetch
// patches, the draw-state shadow, shader constants, draws, clears, and the batched pipeline and
// index-buffer builds of the Swap hook.

#include <cstdint>

namespace kv_plume {

// A pointer to `length` readable bytes of guest memory at `address`, or null.
using GuestRangeReader = uint8_t* (*)(uint32_t address, uint32_t length, uint8_t* base);

// Vertex layouts (take the renderer mutex; no ready check).
void OnIncrementalPatch(uint32_t shaderObject, uint32_t declaration, uint32_t microcode, GuestRangeReader reader,
                        uint8_t* base);
void OnVfetchPatch(uint32_t shaderObject, uint32_t destination, uint32_t declaration, uint32_t variant,
                   GuestRangeReader reader, uint8_t* base);
void DeriveVertexLayouts(const char* reason, GuestRangeReader reader, uint8_t* base);

// The draw-state shadow: owned by the first thread that touches it, no lock.
bool OnRenderThread();
void OnSetVertexShader(uint32_t shader);
void OnSetPixelShader(uint32_t shader);
void OnSetVertexDeclaration(uint32_t declaration);
void OnSetStreamSource(uint32_t stream, uint32_t buffer, uint32_t offset, uint32_t stride);
// Before the guest's DrawVertices: captures the draw and files it under a combination.
void OnDrawVertices(uint32_t device, uint32_t primitiveType, uint32_t startVertex, uint32_t vertexCount,
                    uint8_t* base);
// After the guest's DrawVertices: records the captured draw into the open frame.
void SnapshotDrawVertices(uint8_t* base);

// After the guest's GpuBeginShaderConstantF4: the guest writes the registers at `address` next.
void OnGpuBeginShaderConstantF4(bool pixel, uint32_t start, uint32_t count, uint32_t address, uint8_t* base);

// Before the guest's ClearF: flags bits 0-3 colour, bit 4 depth, bit 5 stencil.
void OnClear(uint32_t flags, uint32_t rect, uint32_t colour, float depth, uint32_t stencil, uint8_t* base);

// Batched builds, run at the guest's Swap: whether a combination was filed since the last batch
// (a frame end that built its pipeline meanwhile does not count as the batch), and the batch's
// pipeline build, which takes the notice.
void BuildPipelines(const char* reason);
bool HasNewCombination();
bool BuildIndexBuffers();

// Name of a guest primitive type in messages.
const char* PrimitiveTypeName(uint32_t primitiveType);

}  // namespace kv_plume
