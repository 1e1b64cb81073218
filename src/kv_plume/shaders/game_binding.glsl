// The binding model of the game's shaders: textures in sets 0-2, samplers in set 3, and the constant
// buffers b0 (vertex constants), b1 (pixel constants) and b2 (sampler slots) as three buffer
// addresses in a 24-byte push-constant block.
#extension GL_EXT_buffer_reference : require

layout(buffer_reference, std430, buffer_reference_align = 16) readonly buffer ConstantBlock {
  vec4 c[256];
};
layout(buffer_reference, std430, buffer_reference_align = 16) readonly buffer SamplerBlock {
  uint heap_slot[8];  // bytes 0-31: texture heap slot of samplers 0-7
  uint unused[40];
  uint sampler_slot[8];  // bytes 192-223: sampler heap slot of samplers 0-7
};
layout(push_constant) uniform ConstantBuffers {
  ConstantBlock b0;
  ConstantBlock b1;
  SamplerBlock b2;
} g_cb;

layout(set = 0, binding = 0) uniform texture2D g_textures[32];
layout(set = 3, binding = 0) uniform sampler g_samplers[32];

vec4 SampleUnit(uint unit, vec2 uv) {
  return texture(sampler2D(g_textures[g_cb.b2.heap_slot[unit]], g_samplers[g_cb.b2.sampler_slot[unit]]), uv);
}

vec4 Transform(vec4 p) {
  return vec4(dot(p, g_cb.b0.c[0]), dot(p, g_cb.b0.c[1]), dot(p, g_cb.b0.c[2]), dot(p, g_cb.b0.c[3]));
}
