/*
 * Keeps the draw context and coordinate space between Begin and End, and turns a draw's scissor
 * rectangle into whole pixels of the render target. The context is borrowed, so it must outlive
 * the Begin/End pair; outside that pair ScissorToRenderTarget returns false.
 */
#include "rex/ui/immediate_drawer.h"

#include <algorithm>
#include <cmath>

namespace rex::ui {

void ImmediateDrawer::Begin(UIDrawContext& context, float coordinate_space_width, float coordinate_space_height) {
  draw_context_ = &context;
  coordinate_space_width_ = coordinate_space_width;
  coordinate_space_height_ = coordinate_space_height;
}

void ImmediateDrawer::End() { draw_context_ = nullptr; }

bool ImmediateDrawer::ScissorToRenderTarget(const ImmediateDraw& draw, uint32_t& out_left, uint32_t& out_top,
                                            uint32_t& out_width, uint32_t& out_height) const {
  if (!draw_context_) return false;
  const float target_w = float(draw_context_->width());
  const float target_h = float(draw_context_->height());
  if (!draw.scissor) {
    out_left = out_top = 0;
    out_width = draw_context_->width();
    out_height = draw_context_->height();
    return out_width != 0 && out_height != 0;
  }
  // Coordinates are in the coordinate space given to Begin; the target may be larger or smaller.
  const float sx = coordinate_space_width_ > 0 ? target_w / coordinate_space_width_ : 1.0f;
  const float sy = coordinate_space_height_ > 0 ? target_h / coordinate_space_height_ : 1.0f;
  // Floor on the near edges and ceil on the far ones keep partly covered pixels. With a 1280-wide
  // space on a 1920-wide target, 101 to 201 becomes 151.5 to 301.5, so left is 151 and the width
  // is 151.
  const float left = std::clamp(std::floor(draw.scissor_left * sx), 0.0f, target_w);
  const float top = std::clamp(std::floor(draw.scissor_top * sy), 0.0f, target_h);
  const float right = std::clamp(std::ceil(draw.scissor_right * sx), 0.0f, target_w);
  const float bottom = std::clamp(std::ceil(draw.scissor_bottom * sy), 0.0f, target_h);
  // Clamping comes first, so a rectangle wholly off the target collapses to nothing and is refused
  // here.
  if (right <= left || bottom <= top) return false;
  out_left = uint32_t(left);
  out_top = uint32_t(top);
  out_width = uint32_t(right - left);
  out_height = uint32_t(bottom - top);
  return true;
}

}  // namespace rex::ui
