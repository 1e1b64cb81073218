// The binding model of the game's shaders: the draw's textures in set 0 and its samplers in set 3, each
// at the index of the guest sampler unit that binds it (sets 1 and 2 keep set 0's shape), and the
// constant buffers b0 (vertex constants) and b1 (pixel constants) as buffer addresses in a 24-byte
// push-constant block whose third address, b2, is left empty. A unit's texture and sampler share one
// index, so no driver can pair a texture with another unit's sampler.
#extension GL_EXT_buffer_reference : require

layout(buffer_reference, std430, buffer_reference_align = 16) readonly buffer ConstantBlock {
  vec4 c[256];
};
layout(push_constant) uniform ConstantBuffers {
  ConstantBlock b0;
  ConstantBlock b1;
  uvec2 b2;
} g_cb;

layout(set = 0, binding = 0) uniform texture2D g_textures[8];
layout(set = 3, binding = 0) uniform sampler g_samplers[8];

vec4 SampleUnit(uint unit, vec2 uv) {
  return texture(sampler2D(g_textures[unit], g_samplers[unit]), uv);
}

// The GL-style layer keeps the combined transform (projection x modelview) in vertex registers 72 to
// 75, one column of the column-major matrix per register; registers 0 to 67 are the programs' own
// parameters (the quad program's layer ramp in register 0, for one).
// Clip y is negated: the game's matrices put clip y = +1 at the top of the picture, as Direct3D does,
// and the draw viewport is not flipped, so Vulkan's y (= -1 at the top) must be made from it here.
vec4 Transform(vec4 p) {
  const vec4 clip = g_cb.b0.c[72] * p.x + g_cb.b0.c[73] * p.y + g_cb.b0.c[74] * p.z + g_cb.b0.c[75] * p.w;
  return vec4(clip.x, -clip.y, clip.z, clip.w);
}
