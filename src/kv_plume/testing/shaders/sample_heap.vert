#version 450
// One triangle over the viewport; texture coordinates offset + scale * (0..1) across it.
layout(push_constant) uniform Params {
  vec2 uv_offset;
  vec2 uv_scale;
  uint texture_slot;
  uint sampler_slot;
} g_params;
layout(location = 0) out vec2 out_texcoord;

void main() {
  int v = gl_VertexIndex;
  float u = float((v << 1) & 2);
  float w = float(v & 2);
  out_texcoord = g_params.uv_offset + g_params.uv_scale * vec2(u, w);
  gl_Position = vec4(2.0 * u - 1.0, 2.0 * w - 1.0, 0.0, 1.0);
}
