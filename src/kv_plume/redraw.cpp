// Draws of the resolved frame over the frame target, texel for texel: a guest that resolves its frame
// into a texture and draws that texture back over the whole screen asks for a shaded pass whose every
// fragment reads one texel of the frame. Put back on its own pixel, that changes nothing; put on the
// mirrored row, it is a copy of rows. Such draws are recognised exactly, from what the renderer would
// record for them, and recorded as what they come to.

#include <cmath>
#include <cstring>
#include <string_view>

#include "kv_plume/internal.h"

namespace kv_plume {

bool SourceIs(const ShaderEntry* entry, std::string_view source) {
  return entry && entry->record && entry->record->source && source == entry->record->source;
}

AttributeData Attribute(const KvPlumeCombination& c, const std::vector<std::vector<uint8_t>>& bytes, uint8_t usage) {
  AttributeData a;
  for (const VertexLayoutElement& e : c.attributes) {
    if (e.usage != usage || e.usageIndex != 0) continue;
    for (size_t slot = 0; slot < c.slotFetchConstants.size() && slot < bytes.size(); ++slot) {
      if (c.slotFetchConstants[slot] != e.fetchConstant) continue;
      return {&e, &bytes[slot], c.inputSlots[slot].stride};
    }
  }
  return a;
}

bool TrianglesCoverRectangle(uint32_t primitiveType, const uint8_t* corner, uint32_t count) {
  // Three distinct corners are half of the rectangle, named by the corner they leave out; two halves
  // that leave out opposite corners cover it all.
  uint32_t halves = 0;
  auto triangle = [&](uint32_t a, uint32_t b, uint32_t d) {
    const uint32_t x = corner[a], y = corner[b], z = corner[d];
    if (x != y && y != z && x != z) halves |= 1u << (6 - x - y - z);
  };
  switch (primitiveType) {
    case 4:
      for (uint32_t i = 0; i + 2 < count; i += 3) triangle(i, i + 1, i + 2);
      break;
    case 5:
      for (uint32_t i = 2; i < count; ++i) triangle(0, i - 1, i);
      break;
    case 6:
      for (uint32_t i = 0; i + 2 < count; ++i) triangle(i, i + 1, i + 2);
      break;
    case 13:
      for (uint32_t q = 0; q + 3 < count; q += 4) triangle(q, q + 1, q + 2), triangle(q, q + 2, q + 3);
      break;
    default:
      return false;
  }
  return (halves & 5u) == 5u || (halves & 10u) == 10u;
}

void ClipPosition(const float (&position)[4], float (&clip)[4]) {
  const float(&k)[256][4] = state().draw.vertexConstants;
  const float* p = position;
  for (uint32_t i = 0; i < 4; ++i) clip[i] = k[72][i] * p[0] + k[73][i] * p[1] + k[74][i] * p[2] + k[75][i] * p[3];
}

RedrawKind ClassifyRedraw(const KvPlumeCombination& c, const ShaderEntry& vertexShader, const UnitSlots& slots,
                          const std::vector<std::vector<uint8_t>>& bytes, uint32_t count, uint8_t* base) {
  constexpr RedrawKind kDrawn = RedrawKind::kDrawn;
  State& s = state();
  const TextureHeapState& t = s.textures;
  if (!t.resolveMirror || count == 0) return kDrawn;

  // The renderer's own shaders, whose work is known: the position through the transform, the texture
  // coordinate passed on, and unit 0's texel (times the vertex colour) written out.
  const auto ps = s.shaders.entries.find(c.psHash);
  const ShaderEntry* pixelShader = ps == s.shaders.entries.end() ? nullptr : &ps->second;
  const bool modulates = SourceIs(pixelShader, "ps_texture_modulate");
  if (!SourceIs(&vertexShader, "vs_position_color_tex1") || !(modulates || SourceIs(pixelShader, "ps_texture"))) {
    return kDrawn;
  }

  // Written as it comes: no blending and no depth.
  plume::RenderBlendDesc blend;
  if (TranslateBlendControl(blend, c.blendControl, c.writeMask).blendEnabled || DrawsUseDepth(c.depthKey)) return kDrawn;

  // Unit 0 samples the mirror, each channel as itself, point-sampled by a sampler of its own.
  const uint32_t slot = slots.slot[0];
  if (slot >= t.heapDescriptors.size() || t.heapDescriptors[slot].texture != t.resolveMirror.get() ||
      slots.slot[8] == 0) {
    return kDrawn;
  }
  TextureFetch f;
  DecodeFetchSlot(f, 0, base);
  if (f.valid != 1 || f.magFilter != 0 || f.minFilter != 0) return kDrawn;
  const plume::RenderComponentMapping m = MirrorComponentMapping(f.swizzle);
  using S = plume::RenderSwizzle;
  auto own = [](S got, S channel) { return got == S::IDENTITY || got == channel; };
  if (!own(m.r, S::R) || !own(m.g, S::G) || !own(m.b, S::B) || !own(m.a, S::A)) return kDrawn;

  const AttributeData position = Attribute(c, bytes, kUsagePosition);
  const AttributeData texcoord = Attribute(c, bytes, kUsageTexcoord);
  const AttributeData color = Attribute(c, bytes, kUsageColor);
  if (!position.element || !texcoord.element || texcoord.element->format != kFormatFloat2) return kDrawn;
  const uint32_t positionFormat = position.element->format;
  if (positionFormat != kFormatFloat3 && positionFormat != kFormatFloat4) return kDrawn;
  // Modulated by the vertex colour, only white (every byte of an unsigned normalised colour full)
  // leaves the texel as it is.
  if (modulates && (!color.element || PlumeVertexFormat(*color.element) != plume::RenderFormat::R8G8B8A8_UNORM)) {
    return kDrawn;
  }

  const float W = float(kFrameWidth), H = float(kFrameHeight);
  float firstW = 0.0f;
  bool ownRows = true, rowsFlipped = true, corners = true, inDepth = true;
  std::vector<uint8_t> corner(count);
  for (uint32_t v = 0; v < count; ++v) {
    float p[4] = {0.0f, 0.0f, 0.0f, 1.0f}, uv[2];
    if (!position.Floats(v, positionFormat == kFormatFloat4 ? 4 : 3, p) || !texcoord.Floats(v, 2, uv)) return kDrawn;
    if (modulates) {
      const uint8_t* rgba = color.At(v, 4);
      if (!rgba || rgba[0] != 0xFF || rgba[1] != 0xFF || rgba[2] != 0xFF || rgba[3] != 0xFF) return kDrawn;
    }
    float clip[4];
    ClipPosition(p, clip);
    // One w for all: the interpolation is then the same over the screen as in the texture.
    if (!(clip[3] > 0.0f) || (v != 0 && clip[3] != firstW)) return kDrawn;
    firstW = clip[3];
    // A vertex outside the depth range clips the draw: only what is left of it is written.
    inDepth = inDepth && clip[2] >= 0.0f && clip[2] <= clip[3];
    const float x = (clip[0] / clip[3] + 1.0f) * 0.5f * W;
    const float y = (1.0f - clip[1] / clip[3]) * 0.5f * H;
    // The mirror is the frame target's size: coordinate times size is the texel position.
    const float tx = uv[0] * W, ty = uv[1] * H;
    auto near = [](float a, float b) { return std::fabs(a - b) <= kLanding; };
    if (!near(tx, x)) return kDrawn;
    ownRows = ownRows && near(ty, y);
    rowsFlipped = rowsFlipped && near(ty, H - y);
    // The corners of the target, in turn round it: top left, top right, bottom right, bottom left.
    const bool left = near(x, 0.0f), right = near(x, W), top = near(y, 0.0f), bottom = near(y, H);
    corners = corners && (left || right) && (top || bottom);
    corner[v] = uint8_t(top ? (left ? 0 : 1) : (right ? 2 : 3));
  }
  if (ownRows && s.target.matchesMirror) return RedrawKind::kLeavesTarget;
  if (!(ownRows || rowsFlipped) || !corners || !inDepth || c.writeMask != 15) return kDrawn;

  // The rows are copied over the whole target: the triangles must cover it.
  if (!TrianglesCoverRectangle(c.primitiveType, corner.data(), count)) return kDrawn;
  return ownRows ? RedrawKind::kCopiesFrame : RedrawKind::kFlipsRows;
}

void CopyMirror(bool rowsFlipped, plume::RenderCommandList& l) {
  State& s = state();
  plume::RenderTexture* color = s.target.color.get();
  plume::RenderTexture* mirror = s.textures.resolveMirror.get();
  using plume::RenderTextureLayout;
  l.barriers(plume::RenderBarrierStage::COPY, {{mirror, RenderTextureLayout::COPY_SOURCE},
                                               {color, RenderTextureLayout::COPY_DEST}});
  if (rowsFlipped) {
    std::vector<plume::RenderTextureRectCopy>& rows = s.draw.flippedRows;
    if (rows.size() != kFrameHeight) {
      rows.resize(kFrameHeight);
      for (uint32_t y = 0; y < kFrameHeight; ++y) rows[y] = {0, kFrameHeight - 1 - y, 0, y, kFrameWidth, 1};
    }
    l.copyTextureRects(color, mirror, rows.data(), uint32_t(rows.size()));
  } else {
    l.copyTexture(color, mirror);
  }
  l.barriers(plume::RenderBarrierStage::GRAPHICS, {{mirror, RenderTextureLayout::SHADER_READ},
                                                   {color, RenderTextureLayout::COLOR_WRITE}});
  // Flipped, the target holds the mirror's pixels only where the rows meet themselves.
  s.target.matchesMirror = !rowsFlipped;
  s.target.inMirror = false;
}

}  // namespace kv_plume
