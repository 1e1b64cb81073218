#version 450
// One triangle that covers the viewport, texture coordinates 0..1 across it; no vertex input.
layout(location = 0) out vec2 out_texcoord;

void main() {
  int v = gl_VertexIndex;
  float u = float((v << 1) & 2);
  float w = float(v & 2);
  out_texcoord = vec2(u, w);
  gl_Position = vec4(2.0 * u - 1.0, 1.0 - 2.0 * w, 0.0, 1.0);
}
