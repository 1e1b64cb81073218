#pragma once
// Guest fixtures for the draw path: a Direct3D device with its vertex fetch constants and render-state
// words, a vertex shader's container code and its patched copy, big-endian vertex buffers, constants.

#include <bit>
#include <vector>

#include "kv_guest_mem/kv_guest_mem.h"
#include "renderer_fixture.h"

namespace kv_plume::testing {

// The precompiled shaders the fixtures draw with: POSITION0 at fetch instruction 3, COLOR0 at 4, and the
// pixel shader that writes the interpolated colour.
inline constexpr uint64_t kVsPositionColor = 0xe73ecaec5e171ff2ull;
inline constexpr uint64_t kPsColor = 0x4efe789579c5eb31ull;
// The textured pair: POSITION0, COLOR0 and TEXCOORD0 at fetch instructions 3-5, and the pixel shader that
// writes the colour of sampler 0 at TEXCOORD0.
inline constexpr uint64_t kVsTex1 = 0xbbb789799b5582efull;
inline constexpr uint64_t kPsTexture = 0x8a14b959b3267bceull;
// The pixel shader that writes the colour of sampler 0 at TEXCOORD0 times the interpolated colour.
inline constexpr uint64_t kPsTextureModulate = 0x009718ad72b2a5e1ull;
// The two-unit pair: TEXCOORD1 at fetch instruction 6 as well, and the pixel shader that writes the
// colour of sampler 0 at TEXCOORD0 times that of sampler 1 at TEXCOORD1 times the interpolated colour.
inline constexpr uint64_t kVsTex2 = 0x54cfa1bb69d12c22ull;
inline constexpr uint64_t kPsTwoTextures = 0x4a5273cf8fbd0839ull;
inline constexpr uint32_t kPositionFormat = 57;  // 32_32_32_FLOAT
inline constexpr uint32_t kColorFormat = 6;      // 8_8_8_8
inline constexpr uint32_t kStride = 16;          // x, y, z, colour

// The three words of a vertex-fetch instruction.
struct Fetch {
  uint32_t w0, w1, w2;
};
// Fetch constant fc = index * 3 + select; opcode bits are the instruction's identity.
inline Fetch MakeFetch(uint32_t opcode, uint32_t fetchConstant, uint32_t format, uint32_t strideWords,
                       uint32_t offsetWords, uint32_t swizzle = 0x688, bool isSigned = false, bool integer = false) {
  return {opcode | (fetchConstant / 3) << 20 | (fetchConstant % 3) << 25,
          swizzle | uint32_t(isSigned) << 12 | uint32_t(integer) << 13 | format << 16, strideWords | offsetWords << 8};
}

// The guest-range reader the hooks hand to the renderer.
inline constexpr auto& ReadGuest = kv_guest_mem::GuestRangeCallback;

struct Vertex {
  float x, y, z;
  uint8_t r, g, b, a;
};

class DrawTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    device = Alloc(0x8000);  // the device words and its constant blocks
    LayWords(device + 10552, {0x00010001});  // blend: one, add, zero
    LayWords(device + 10460, {0x0000000F});  // all four channels written
    vertexObject = Alloc(256);
    pixelObject = Alloc(256);
    AllocPhysical(0x1000);  // physical address 0 means "no vertex buffer" to a fetch constant
  }

  // Container code of a vertex shader with `inputs` fetch instructions from index 3 on, still on the
  // compiler's placeholder (no format, no stride); opcode of instruction i is 0x1000 + i.
  static std::vector<uint8_t> ContainerCode(uint32_t instructions) {
    std::vector<uint8_t> code(instructions * 12);
    for (uint32_t i = 0; i < instructions; ++i) {
      const Fetch f = MakeFetch(0x1000 + i, 95, 0, 0, 0);
      rex::StoreBE32(&code[i * 12], f.w0);
      rex::StoreBE32(&code[i * 12 + 4], f.w1);
      rex::StoreBE32(&code[i * 12 + 8], f.w2);
    }
    return code;
  }

  // Lays the patched copy of the code with the given fetch instructions at 3, 4, ...; returns its address.
  uint32_t PatchedCode(std::initializer_list<Fetch> fetches, uint32_t instructions = 5) {
    const uint32_t at = Alloc(instructions * 12);
    rex::CopyToGuest(base(), at, code_.data(), code_.size());
    uint32_t i = 3;
    for (const Fetch& f : fetches) LayWords(at + 12 * i++, {f.w0, f.w1, f.w2});
    return at;
  }

  // Brings the renderer up, creates the two shaders and registers their guest objects, the vertex
  // shader with container code of `instructions` placeholder fetches.
  void RegisterShaders(uint64_t vertexShader, uint64_t pixelShader, uint32_t instructions) {
    ASSERT_TRUE(Init());
    OnShaderCreated(vertexShader, true);
    OnShaderCreated(pixelShader, false);
    code_ = ContainerCode(instructions);
    RegisterShaderObject(vertexObject, vertexShader, code_.data(), uint32_t(code_.size()));
    RegisterShaderObject(pixelObject, pixelShader, nullptr, 0);
  }

  // Gives the vertex shader the layout of the patched fetches through the vertex fetch patcher, and
  // binds both shaders.
  void UseLayout(std::initializer_list<Fetch> fetches, uint32_t instructions = 5) {
    OnVfetchPatch(vertexObject, PatchedCode(fetches, instructions), 0x50000000, 0, ReadGuest, base());
    OnSetVertexShader(vertexObject);
    OnSetPixelShader(pixelObject);
  }

  // The position and colour shaders, with both attributes in one 16-byte stream.
  void PrepareShaders() {
    RegisterShaders(kVsPositionColor, kPsColor, 5);
    UseLayout({MakeFetch(0x1003, 95, kPositionFormat, 4, 0), MakeFetch(0x1004, 95, kColorFormat, 4, 3)});
  }

  // A big-endian vertex buffer in physical memory; returns its address.
  uint32_t WriteVertexBuffer(const std::vector<Vertex>& vertices) {
    const uint32_t at = AllocPhysical(uint32_t(vertices.size()) * kStride + 64);
    for (size_t i = 0; i < vertices.size(); ++i) {
      const Vertex& v = vertices[i];
      // The shader's compiled swizzle reads the colour word's bytes back to front.
      const uint32_t colour = uint32_t(v.a) << 24 | uint32_t(v.b) << 16 | uint32_t(v.g) << 8 | v.r;
      LayWords(at + uint32_t(i) * kStride,
               {std::bit_cast<uint32_t>(v.x), std::bit_cast<uint32_t>(v.y), std::bit_cast<uint32_t>(v.z), colour});
    }
    return at;
  }

  // Vertices in physical memory, reached through vertex fetch constant 95 and bound as stream 0.
  uint32_t LayVertices(const std::vector<Vertex>& vertices) {
    const uint32_t at = WriteVertexBuffer(vertices);
    SetFetchConstant(95, (at & 0x1FFFFFFFu) | 3);
    OnSetStreamSource(0, at, 0, kStride);
    return at;
  }
  void SetFetchConstant(uint32_t fc, uint32_t word0) { LayWords(device + 1152 + fc * 8, {word0, 0}); }

  // The transform given by its rows, through the constant hook into vertex registers 72-75, where
  // the game's shaders read it: one column of the matrix per register.
  void SetTransform(const float (&rows)[4][4]) {
    const uint32_t at = Alloc(64);
    OnGpuBeginShaderConstantF4(false, kTransformRegister, 4, at, base());
    for (int c = 0; c < 4; ++c) {
      for (int r = 0; r < 4; ++r) rex::StoreF32(base(), at + uint32_t(c * 16 + r * 4), rows[r][c]);
    }
  }
  static constexpr uint32_t kTransformRegister = 72;
  void SetIdentity() { SetTransform({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}); }

  void Draw(uint32_t primitive, uint32_t start, uint32_t count) {
    OnDrawVertices(device, primitive, start, count, base());
    SnapshotDrawVertices(base());
  }

  // What the Swap hook does between frames: end the frame, then build what new combinations need.
  void Swap() {
    OnSwap();
    BuildPipelines("new combination");
    BuildIndexBuffers();
  }

  uint32_t device = 0, vertexObject = 0, pixelObject = 0;
  std::vector<uint8_t> code_;
};

// An axis-aligned band x0..x1 over the whole height, as the vertices each primitive type needs.
inline std::vector<Vertex> Band(uint32_t primitive, float x0, float x1, uint8_t r, uint8_t g, uint8_t b) {
  auto v = [&](float x, float y) { return Vertex{x, y, 0.5f, r, g, b, 255}; };
  switch (primitive) {
    case 4: return {v(x0, -1), v(x1, -1), v(x1, 1), v(x0, -1), v(x1, 1), v(x0, 1)};
    case 6: return {v(x0, -1), v(x1, -1), v(x0, 1), v(x1, 1)};
    default: return {v(x0, -1), v(x1, -1), v(x1, 1), v(x0, 1)};  // fan and quad
  }
}

}  // namespace kv_plume::testing
