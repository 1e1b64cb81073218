#version 450
// Samples one texture of the renderer's texture heap with one sampler of its sampler set; the arrays are
// as large as a device without descriptor indexing grants one stage. Texture and sampler are chosen when
// the pipeline is made: the software driver bakes their state into the shader it compiles.
layout(push_constant) uniform Params {
  vec2 uv_offset;
  vec2 uv_scale;
  uint texture_slot;
  uint sampler_slot;
} g_params;
layout(set = 0, binding = 0) uniform texture2D g_textures[32];
layout(set = 1, binding = 0) uniform sampler g_samplers[32];
layout(constant_id = 0) const uint kSamplerSlot = 0;
layout(constant_id = 1) const uint kTextureSlot = 0;
layout(location = 0) in vec2 in_texcoord;
layout(location = 0) out vec4 out_color;

void main() {
  out_color = texture(sampler2D(g_textures[kTextureSlot], g_samplers[kSamplerSlot]), in_texcoord);
}
