#pragma once
// The overlay drawer: turns the runtime's overlay textures, vertex batches and draws (Dear ImGui
// output) into plume objects and commands, recorded into the swap-chain command list while the blit
// draws the overlay over the frame.

#include <cstdint>
#include <memory>

#include "plume/plume.h"
#include "rex/ui/immediate_drawer.h"

namespace kv_plume {

// The overlay's push-constant block: clip position = scale * position + translate.
struct ImGuiTransform {
  float scale[2];
  float translate[2];
};
static_assert(sizeof(ImGuiTransform) == 16);

class PlumeImGuiTexture : public rex::ui::ImmediateTexture {
 public:
  PlumeImGuiTexture(uint32_t width, uint32_t height, uint32_t filter);
  ~PlumeImGuiTexture() override;
  std::unique_ptr<plume::RenderTexture> texture;
  std::unique_ptr<plume::RenderDescriptorSet> set;
  uint32_t filter;  // 0 nearest, 1 linear
};

// The runtime's immediate drawer on the native renderer. Every call runs under the renderer mutex
// (the ImGui drawer is drawn from inside the frame end); Begin, BeginDrawBatch and Draw record only
// while the blit has made its command list current.
class PlumeImmediateDrawer : public rex::ui::ImmediateDrawer {
 public:
  ~PlumeImmediateDrawer() override;
  // A linear or nearest RGBA8 texture of width x height tightly packed pixels, uploaded before the
  // call returns; null when the data or the device is missing or an object cannot be made.
  std::unique_ptr<rex::ui::ImmediateTexture> CreateTexture(uint32_t width, uint32_t height,
                                                           rex::ui::ImmediateTextureFilter filter, bool repeat,
                                                           const uint8_t* data) override;
  void Begin(rex::ui::UIDrawContext& context, float width, float height) override;
  void BeginDrawBatch(const rex::ui::ImmediateDrawBatch& batch) override;
  void Draw(const rex::ui::ImmediateDraw& draw) override;
  void EndDrawBatch() override {}

 private:
  std::unique_ptr<rex::ui::ImmediateTexture> white_;
  bool indexed_ = false;
};

// Builds the overlay pipeline, layout, samplers and shaders once; true when the pipeline exists.
bool BuildImGuiPass();

// Releases the GPU objects of every overlay texture still alive (at the renderer's teardown).
void ReleaseOverlayTextures();

// The push constants of an overlay pass of the given coordinate space: SPIR-V's clip space has y down.
ImGuiTransform OverlayTransform(float width, float height, uint32_t shaderFormat);

// Row pitch of an overlay texture upload: width x 4 rounded up to a multiple of 256 bytes.
constexpr uint32_t OverlayRowPitch(uint32_t width) { return (width * 4 + 255) & ~255u; }

}  // namespace kv_plume
