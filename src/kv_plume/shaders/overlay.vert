#version 450
// Dear ImGui vertices: position, texture coordinate, RGBA8 colour; pixel space to clip space.
layout(push_constant) uniform ImGuiTransform {
  vec2 scale;
  vec2 translate;
} g_xform;
layout(location = 0) in vec2 in_position;
layout(location = 1) in vec2 in_texcoord;
layout(location = 2) in vec4 in_color;
layout(location = 0) out vec2 out_texcoord;
layout(location = 1) out vec4 out_color;

void main() {
  out_texcoord = in_texcoord;
  out_color = in_color;
  gl_Position = vec4(g_xform.scale * in_position + g_xform.translate, 0.0, 1.0);
}
