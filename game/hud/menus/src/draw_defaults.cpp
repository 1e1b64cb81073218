// Small routines the screens and hooks share: the defaults of the sprite descriptor they hand to the
// draw queue, and the predicates on the options' settings words 8 and 9.
#include "game/assets/addresses.h"
#include "game/core/addresses.h"
#include "game/hud/addresses.h"
#include "game/hud/draw_desc_layout.h"
#include "game/shell/addresses.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::hud {
namespace {

using rex::Store32;

// SpriteDescInit (descriptor): key none, an identity transform, unit scales, opaque white, space 13.
void SpriteDescInit(PPCContext& ctx, uint8_t* base) {
  // The descriptor's address is taken out of r3 first, because the guest call further down uses
  // the same register for its own argument.
  const uint32_t desc = uint32_t(ctx.r3);
  const float zero = rex::LoadF32(base, assets::addr::kFloatZero);
  const float one = rex::LoadF32(base, assets::addr::kFloatOne);
  // All ones stands for no key. A caller sets the real key after this routine, as the ranking
  // draw's Sprite does, because a key stored earlier would be lost here.
  Store32(base, desc + sprite_desc::kKey, 0xFFFFFFFFu);
  for (uint32_t i = 0; i < 4; ++i) rex::StoreF32(base, desc + sprite_desc::kFloatsA + 4 * i, zero);
  Store32(base, desc + sprite_desc::kWord20, 0);
  Store32(base, desc + sprite_desc::kWord24, 1);
  Store32(base, desc + sprite_desc::kWord28, 1);
  Store32(base, desc + sprite_desc::kWord32, 0);
  rex::CallGuest(ctx, base, core::addr::kMat4Identity, {desc + sprite_desc::kMatrix});
  // The six floats start at kX, so x and y are both zero until the caller places the sprite.
  for (uint32_t i = 0; i < 6; ++i) rex::StoreF32(base, desc + sprite_desc::kX + 4 * i, zero);
  for (uint32_t i = 0; i < 3; ++i) rex::StoreF32(base, desc + sprite_desc::kScale + 4 * i, one);
  for (uint32_t i = 0; i < 3; ++i) rex::StoreF32(base, desc + sprite_desc::kFloatsB + 4 * i, zero);
  for (uint32_t i = 0; i < 4; ++i) rex::Store8(base, desc + sprite_desc::kColour + i, 255);
  Store32(base, desc + sprite_desc::kSpace, 13);
  Store32(base, desc + sprite_desc::kWord160, 13);
  Store32(base, desc + sprite_desc::kWord164, 0);
}

// Asks the guest routine for the address of the settings words on each call, then reads one as a
// signed value. Word 8 is at byte 32 and word 9 at byte 36.
int32_t SettingsWord(PPCContext& ctx, uint8_t* base, uint32_t word) {
  const uint32_t words = uint32_t(rex::CallGuest(ctx, base, shell::addr::kOptionsSettingsWords));
  return int32_t(rex::Load32(base, words + 4 * word));
}
// The three predicates answer with exactly 1 or 0 in r3. With word 8 equal to 1, both this one and
// the next give 0.
void OptionsSettingIsTwo(PPCContext& ctx, uint8_t* base) { ctx.r3 = SettingsWord(ctx, base, 8) == 2 ? 1 : 0; }
void OptionsSettingIsZero(PPCContext& ctx, uint8_t* base) { ctx.r3 = SettingsWord(ctx, base, 8) == 0 ? 1 : 0; }
// Any non-zero word counts as set, negative values included.
void OptionsSettingNineSet(PPCContext& ctx, uint8_t* base) { ctx.r3 = SettingsWord(ctx, base, 9) != 0 ? 1 : 0; }

// Fills slot 5 of the options set's and the ranking task's tables, so that a call through the slot
// has a valid target. It leaves r3 as it was.
void OptionsNoOperation(PPCContext&, uint8_t*) {}

}  // namespace

REX_GUEST_FUNCTION(addr::kSpriteDescInit, SpriteDescInit)
REX_GUEST_FUNCTION(addr::kOptionsSettingIsTwo, OptionsSettingIsTwo)
REX_GUEST_FUNCTION(addr::kOptionsSettingIsZero, OptionsSettingIsZero)
REX_GUEST_FUNCTION(addr::kOptionsSettingNineSet, OptionsSettingNineSet)
REX_GUEST_FUNCTION(addr::kOptionsNoOperation, OptionsNoOperation)

}  // namespace game::hud
