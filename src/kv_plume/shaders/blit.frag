#version 450
layout(set = 0, binding = 0) uniform texture2D g_source;
layout(set = 1, binding = 0) uniform sampler g_sampler;
layout(location = 0) in vec2 in_texcoord;
layout(location = 0) out vec4 out_color;

void main() { out_color = textureLod(sampler2D(g_source, g_sampler), in_texcoord, 0.0); }
