#pragma once
// The overlay drawer: turns the runtime's overlay textures, vertex batches and draws (Dear ImGui
// output) into plume objects and commands, recorded into the swap-chain command list while the blit
// draws the overlay over the frame.

#include <cstdint>
#include <memory>

#include "plume/plume.h"

namespace kv_plume {

// One overlay vertex, laid out as Dear ImGui's ImDrawVert: position, texture coordinate, RGBA8 colour.
struct OverlayVertex {
  float x, y;
  float u, v;
  uint32_t rgba;
};
static_assert(sizeof(OverlayVertex) == 20);

// The overlay's push-constant block: clip position = scale * position + translate.
struct ImGuiTransform {
  float scale[2];
  float translate[2];
};
static_assert(sizeof(ImGuiTransform) == 16);

class PlumeImGuiTexture {
 public:
  ~PlumeImGuiTexture();
  uint32_t width = 0, height = 0;
  std::unique_ptr<plume::RenderTexture> texture;
  std::unique_ptr<plume::RenderDescriptorSet> set;
  uint32_t filter = 0;  // 0 nearest, 1 linear
};

// One element of a batch. With `scissor` set, the rectangle (in render-target pixels) limits the draw,
// and an empty rectangle means nothing is visible.
struct OverlayDraw {
  uint32_t primitive = 1;  // 1 triangles; anything else is a line draw
  uint32_t count = 0;
  uint32_t firstIndex = 0;
  int32_t baseVertex = 0;
  const PlumeImGuiTexture* texture = nullptr;
  bool scissor = false;
  int32_t left = 0, top = 0, width = 0, height = 0;
};

// The recording side of the overlay drawer. Every call expects the renderer mutex to be held; Begin,
// UploadBatch and Draw record only while the blit has made its command list current.
class OverlayDrawer {
 public:
  // A linear (filter 1) or nearest (0) RGBA8 texture of width x height tightly packed pixels, uploaded
  // before the call returns; null when the data or the device is missing or an object cannot be made.
  std::unique_ptr<PlumeImGuiTexture> CreateTexture(uint32_t width, uint32_t height, uint32_t filter, bool repeat,
                                                   const uint8_t* data);
  void Begin(float width, float height);
  void UploadBatch(const void* vertices, uint32_t vertexCount, const uint16_t* indices, int32_t indexCount);
  void Draw(const OverlayDraw& draw);

 private:
  std::unique_ptr<PlumeImGuiTexture> white_;
  bool indexed_ = false;
};

// Builds the overlay pipeline, layout, samplers and shaders once; true when the pipeline exists.
bool BuildImGuiPass();

// Row pitch of an overlay texture upload: width x 4 rounded up to a multiple of 256 bytes.
constexpr uint32_t OverlayRowPitch(uint32_t width) { return (width * 4 + 255) & ~255u; }

}  // namespace kv_plume
