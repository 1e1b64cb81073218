#version 450
layout(set = 0, binding = 0) uniform texture2D g_texture;
layout(set = 1, binding = 0) uniform sampler g_sampler;
layout(location = 0) in vec2 in_texcoord;
layout(location = 1) in vec4 in_color;
layout(location = 0) out vec4 out_color;

void main() { out_color = in_color * texture(sampler2D(g_texture, g_sampler), in_texcoord); }
