#pragma once
// SpriteDesc, the 168-byte draw descriptor that screens fill and hand to the deferred draw queue.

#include <cstdint>

namespace game::hud::sprite_desc {
constexpr uint32_t kKey = 0;          // u32: what to draw
constexpr uint32_t kFloatsA = 4;      // 4 x f32
constexpr uint32_t kWord20 = 20, kWord24 = 24, kWord28 = 28, kWord32 = 32;
constexpr uint32_t kFlags = 36;       // u32, written by the caller only
constexpr uint32_t kMatrix = 40;      // Mat4
constexpr uint32_t kX = 104, kY = 108;  // f32: the screen position, first of six
constexpr uint32_t kScale = 128;      // 3 x f32
constexpr uint32_t kFloatsB = 140;    // 3 x f32
constexpr uint32_t kColour = 152;     // 4 x u8
constexpr uint32_t kSpace = 156;      // u32
constexpr uint32_t kWord160 = 160, kWord164 = 164;
constexpr uint32_t kSize = 168;
}  // namespace game::hud::sprite_desc
