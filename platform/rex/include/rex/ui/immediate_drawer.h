#pragma once
// Immediate-mode 2D drawing for the overlay dialogs. A renderer derives from ImmediateDrawer and
// draws the batches the ImGui drawer hands it: vertices laid out exactly like Dear ImGui's
// ImDrawVert (20 bytes), 16-bit indices, draw records with their texture and scissor rectangle.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace rex::ui {

class Presenter;

// What one overlay pass draws into.
class UIDrawContext {
 public:
  UIDrawContext(Presenter* presenter, uint32_t width, uint32_t height)
      : presenter_(presenter), width_(width), height_(height) {}
  virtual ~UIDrawContext() = default;
  Presenter* presenter() const { return presenter_; }
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }

 private:
  Presenter* presenter_;
  uint32_t width_, height_;
};

// The draw context of the application's own overlay (presenter may be null).
class AppUIDrawContext : public UIDrawContext {
 public:
  using UIDrawContext::UIDrawContext;
};

class ImmediateTexture {
 public:
  ImmediateTexture(uint32_t width, uint32_t height) : width_(width), height_(height) {}
  virtual ~ImmediateTexture() = default;
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }

 private:
  uint32_t width_, height_;
};

enum class ImmediateTextureFilter : uint32_t { kNearest = 0, kLinear = 1 };

struct ImmediateVertex {
  float x, y;      // position in pixels
  float u, v;      // texture coordinates
  uint32_t color;  // RGBA8, red in the lowest byte
};
static_assert(sizeof(ImmediateVertex) == 20);
static_assert(offsetof(ImmediateVertex, u) == 8 && offsetof(ImmediateVertex, color) == 16);

struct ImmediateDrawBatch {
  const ImmediateVertex* vertices = nullptr;
  uint32_t vertex_count = 0;
  const uint16_t* indices = nullptr;  // null: draw the vertices in order
  uint32_t index_count = 0;
};

enum class ImmediatePrimitiveType : uint32_t { kLines = 0, kTriangles = 1 };

struct ImmediateDraw {
  ImmediatePrimitiveType primitive_type = ImmediatePrimitiveType::kTriangles;
  uint32_t count = 0;         // indices (or vertices without indices)
  uint32_t index_offset = 0;  // first index in the batch
  uint32_t base_vertex = 0;   // added to every index
  ImmediateTexture* texture = nullptr;  // null: untextured (white)
  bool scissor = false;
  float scissor_left = 0, scissor_top = 0, scissor_right = 0, scissor_bottom = 0;  // pixels
};

class ImmediateDrawer {
 public:
  virtual ~ImmediateDrawer() = default;
  // Filter and repeat apply when sampling; data is width * height RGBA8 texels.
  virtual std::unique_ptr<ImmediateTexture> CreateTexture(uint32_t width, uint32_t height,
                                                          ImmediateTextureFilter filter, bool repeat,
                                                          const uint8_t* data) = 0;
  // Derived classes call the base's Begin and End.
  virtual void Begin(UIDrawContext& context, float coordinate_space_width, float coordinate_space_height);
  virtual void BeginDrawBatch(const ImmediateDrawBatch& batch) = 0;
  virtual void Draw(const ImmediateDraw& draw) = 0;
  virtual void EndDrawBatch() = 0;
  virtual void End();

 protected:
  // The draw's scissor rectangle in render-target pixels, clipped to the target. False when nothing
  // of the draw is left to draw.
  bool ScissorToRenderTarget(const ImmediateDraw& draw, uint32_t& out_left, uint32_t& out_top,
                             uint32_t& out_width, uint32_t& out_height) const;
  UIDrawContext* draw_context() const { return draw_context_; }
  float coordinate_space_width() const { return coordinate_space_width_; }
  float coordinate_space_height() const { return coordinate_space_height_; }

 private:
  UIDrawContext* draw_context_ = nullptr;
  float coordinate_space_width_ = 0;
  float coordinate_space_height_ = 0;
};

}  // namespace rex::ui
