#version 450
#extension GL_GOOGLE_include_directive : require
#include "game_binding.glsl"
layout(location = 0) in vec4 in_color;
layout(location = 1) in vec2 in_texcoord0;
layout(location = 2) in vec2 in_texcoord1;
layout(location = 0) out vec4 out_color;
void main() { out_color = SampleUnit(0u, in_texcoord0) * in_color * g_cb.b1.c[0] + g_cb.b1.c[1]; }
