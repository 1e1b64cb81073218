#version 450
#extension GL_GOOGLE_include_directive : require
#include "game_binding.glsl"
layout(location = 0) in vec4 in_position;
layout(location = 8) in vec4 in_color;
layout(location = 4) in vec2 in_texcoord0;
layout(location = 5) in vec2 in_texcoord1;
layout(location = 16) in float in_depth;
layout(location = 0) out vec4 out_color;
layout(location = 1) out vec2 out_texcoord0;
layout(location = 2) out vec2 out_texcoord1;
void main() {
  vec4 p = in_position;
  p.z = in_depth;
  gl_Position = Transform(p);
  out_color = in_color;
  out_texcoord0 = in_texcoord0;
  out_texcoord1 = in_texcoord1;
}
