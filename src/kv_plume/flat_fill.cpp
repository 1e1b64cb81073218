// Flat fills: a draw that puts one colour, as it comes, on every pixel of axis-aligned rectangles of
// whole pixels writes what a clear of those rectangles writes, without a shaded pass over them. Such
// draws are recognised exactly, from what the renderer would record for them.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kv_plume/internal.h"

namespace kv_plume {

namespace {

// Screen positions beyond this many pixels are not taken for a rectangle's corner.
constexpr float kFarthest = 1 << 20;

struct ScreenPoint {
  float x = 0.0f, y = 0.0f;
};

bool Near(float a, float b) { return std::fabs(a - b) <= kLanding; }

// The rectangle whose corners the vertices stand on, and each vertex's corner; false when a vertex is
// off every corner, a corner is not on a pixel corner, or the rectangle holds no whole pixel.
bool Rectangle(const ScreenPoint* points, uint32_t count, plume::RenderRect& rect, uint8_t* corner) {
  float left = points[0].x, right = left, top = points[0].y, bottom = top;
  for (uint32_t v = 1; v < count; ++v) {
    left = std::fmin(left, points[v].x), right = std::fmax(right, points[v].x);
    top = std::fmin(top, points[v].y), bottom = std::fmax(bottom, points[v].y);
  }
  const float x0 = std::round(left), x1 = std::round(right), y0 = std::round(top), y1 = std::round(bottom);
  if (!Near(left, x0) || !Near(right, x1) || !Near(top, y0) || !Near(bottom, y1) || x1 - x0 < 1 || y1 - y0 < 1) {
    return false;
  }
  for (uint32_t v = 0; v < count; ++v) {
    const bool l = Near(points[v].x, x0), r = Near(points[v].x, x1), t = Near(points[v].y, y0),
               b = Near(points[v].y, y1);
    if (!(l || r) || !(t || b)) return false;
    corner[v] = uint8_t(t ? (l ? 0 : 1) : (r ? 2 : 3));
  }
  rect = {int32_t(x0), int32_t(y0), int32_t(x1), int32_t(y1)};
  return true;
}

}  // namespace

bool ClassifyFlatFill(const KvPlumeCombination& c, const ShaderEntry& vertexShader,
                      const std::vector<std::vector<uint8_t>>& bytes, uint32_t count, FlatFill& fill) {
  State& s = state();
  fill.rects.clear();
  if (!s.sw.flatFill || count == 0) return false;

  // The renderer's own shaders, whose work is known: the position through the transform, and the
  // vertex colour written out.
  const auto ps = s.shaders.entries.find(c.psHash);
  if (ps == s.shaders.entries.end() || !SourceIs(&vertexShader, "vs_position_color") ||
      !SourceIs(&ps->second, "ps_color")) {
    return false;
  }
  // Written as it comes to every channel: no blending, no depth, no channel masked. (A clear writes
  // all channels and ignores the scissor, which the renderer sets to the whole target.)
  plume::RenderBlendDesc blend;
  if (TranslateBlendControl(blend, c.blendControl, c.writeMask).blendEnabled || DrawsUseDepth(c.depthKey) ||
      c.writeMask != 15) {
    return false;
  }

  const AttributeData position = Attribute(c, bytes, kUsagePosition);
  const AttributeData color = Attribute(c, bytes, kUsageColor);
  if (!position.element || !color.element) return false;
  const uint32_t positionFormat = position.element->format;
  if (positionFormat != kFormatFloat3 && positionFormat != kFormatFloat4) return false;
  // An unsigned normalised colour, the same at every vertex, is interpolated to itself and written as
  // the clear of its value writes it.
  if (PlumeVertexFormat(*color.element) != plume::RenderFormat::R8G8B8A8_UNORM) return false;
  const uint8_t* first = color.At(0, 4);
  if (!first) return false;

  const float W = float(kFrameWidth), H = float(kFrameHeight);
  std::vector<ScreenPoint> points(count);
  for (uint32_t v = 0; v < count; ++v) {
    const uint8_t* rgba = color.At(v, 4);
    if (!rgba || std::memcmp(rgba, first, 4) != 0) return false;
    float p[4] = {0.0f, 0.0f, 0.0f, 1.0f}, clip[4];
    if (!position.Floats(v, positionFormat == kFormatFloat4 ? 4 : 3, p)) return false;
    ClipPosition(p, clip);
    // In front of the eye and inside the depth range: nothing of the draw is clipped away but what
    // lies off the target.
    if (!(clip[3] > 0.0f) || !(clip[2] >= 0.0f) || !(clip[2] <= clip[3])) return false;
    const float x = (clip[0] / clip[3] + 1.0f) * 0.5f * W;
    const float y = (1.0f - clip[1] / clip[3]) * 0.5f * H;
    if (!(std::fabs(x) <= kFarthest) || !(std::fabs(y) <= kFarthest)) return false;
    points[v] = {x, y};
  }

  // A quad list's quads are each a rectangle; the triangles of any other draw make one.
  const uint32_t group = c.primitiveType == 13 ? 4 : count;
  if (count % group != 0) return false;
  std::vector<uint8_t> corner(group);
  std::vector<plume::RenderRect> rects;
  for (uint32_t g = 0; g < count; g += group) {
    plume::RenderRect r;
    if (!Rectangle(points.data() + g, group, r, corner.data())) return false;
    if (!TrianglesCoverRectangle(c.primitiveType, corner.data(), group)) return false;
    r = {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, int32_t(kFrameWidth)),
         std::min(r.bottom, int32_t(kFrameHeight))};
    if (r.left < r.right && r.top < r.bottom) rects.push_back(r);
  }
  fill.colour = {first[0] / 255.0f, first[1] / 255.0f, first[2] / 255.0f, first[3] / 255.0f};
  fill.rects = std::move(rects);
  return true;
}

}  // namespace kv_plume
