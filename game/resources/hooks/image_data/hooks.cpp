// Data of the native hooks and the sprite slots. The values are this port's: each slot's default
// names an image of group 0x17 by its own number with no element, the reference text is empty (a
// slot that was reset draws nothing), full opacity gives alpha 255, the float constants are neutral
// factors, and the sound command tables hold no code the emulated program sends (every record's
// code is 0xFFFFFFFF with an empty name) until the game's own tables are laid here.
#include <cstdint>

#include "game/resources/addresses.h"
#include "game/resources/hook_records.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

constexpr uint32_t kSlotImageGroup = 0x170000;
constexpr uint32_t kNone = 0xFFFFFFFFu;

void LayHookData(uint8_t* base) {
  // Nothing pending at start: the first frame-end hook sends no event nobody asked for.
  rex::Store32(base, game::res::kHookFlagBlock + game::resources::hook_flags::kEventValue, kNone);
  rex::Store32(base, game::res::kHookFlagBlock + game::resources::hook_flags::kGaugeLastStep, kNone);
  rex::Store32(base, game::res::kHookFlagBlock + game::resources::hook_flags::kMarkerGroup, kNone);
  rex::Store8(base, game::res::kHookFlagBlock + game::resources::hook_flags::kScreenFlag, 1);

  for (uint32_t slot = 0; slot < game::resources::sprite_slot::kCount; ++slot) {
    const uint32_t d = game::res::kSpriteSlotDefaults + slot * game::resources::sprite_slot::kDefaultsSize;
    rex::Store32(base, d, 0);
    rex::Store32(base, d + game::resources::sprite_slot::kDefaultsKey, kSlotImageGroup + slot);
    rex::Store32(base, d + game::resources::sprite_slot::kDefaultsValue, kNone);
  }
  rex::StoreString(base, game::res::kSpriteSlotReferenceText, "");
  rex::StoreString(base, game::res::kSpriteSlotTextFormat, "%s");
  rex::StoreF32(base, game::res::kSpriteSlotAlphaScale, 255.0f);

  struct Constant {
    uint32_t offset;
    float value;
  };
  static constexpr Constant kFloats[] = {
      {game::resources::hook_floats::kScale, 1.0f},          {game::resources::hook_floats::kOffsetA, 0.0f},        {game::resources::hook_floats::kOffsetB, 0.0f},
      {game::resources::hook_floats::kOffsetY, 0.0f},        {game::resources::hook_floats::kDepth, 1.0f},          {game::resources::hook_floats::kR4A, 1.0f},
      {game::resources::hook_floats::kByMode, 1.0f},         {game::resources::hook_floats::kByMode + 4, 1.0f},     {game::resources::hook_floats::kByMode + 8, 1.0f},
      {game::resources::hook_floats::kR3A, 1.0f},            {game::resources::hook_floats::kR3B, 1.0f},            {game::resources::hook_floats::kR4B, 1.0f},
      {game::resources::hook_floats::kR6, 1.0f},             {game::resources::hook_floats::kDeviceScale, 4095.0f}, {game::resources::hook_floats::kFillLevel, 1.0f},
      {game::resources::hook_floats::kSoundUpdateK, 1.0f / 65536.0f},                     {game::resources::hook_floats::kWrapFactor, 2.0f},
      {game::resources::hook_floats::kSoundParamScale, 1.0f / 128.0f},                    {game::resources::hook_floats::kSoundParamSecondZero, 1.0f},
      {game::resources::hook_floats::kSoundParamFirstOne, 1.0f},                          {game::resources::hook_floats::kOne, 1.0f}};
  for (const auto& c : kFloats) rex::StoreF32(base, game::res::kHookFloats + c.offset, c.value);

  // The marker's positions and the level digits: slots and images of this port.
  for (uint32_t i = 0; i < game::resources::kMarkerSlotCount; ++i) rex::Store32(base, game::res::kMarkerSlots + 4 * i, 220 + i);
  for (uint32_t d = 0; d < 10; ++d) rex::Store32(base, game::res::kDigitImagesD + 4 * d, 0x160300 + d);

  rex::StoreString(base, game::res::kSoundNameTexts, "");
  const uint32_t empty = game::res::kSoundNameTexts;
  for (uint32_t i = 0; i < game::resources::sound_tables::kEffectCount; ++i) {
    rex::Store32(base, game::res::kSoundEffectTable + i * game::resources::sound_tables::kEffectRecord, kNone);
    rex::Store32(base, game::res::kSoundEffectTable + i * game::resources::sound_tables::kEffectRecord + 4, empty);
  }
  for (uint32_t i = 0; i < game::resources::sound_tables::kPairedCount; ++i) {
    rex::Store32(base, game::res::kSoundPairedTable + i * game::resources::sound_tables::kPairedRecord, kNone);
    rex::Store32(base, game::res::kSoundPairedTable + i * game::resources::sound_tables::kPairedRecord + 4, empty);
    rex::Store32(base, game::res::kSoundPairedTable + i * game::resources::sound_tables::kPairedRecord + 8, empty);
  }
  for (uint32_t i = 0; i < game::resources::sound_tables::kMusicCount; ++i) {
    rex::Store32(base, game::res::kSoundMusicTable + i * game::resources::sound_tables::kMusicRecord, kNone);
    rex::Store32(base, game::res::kSoundMusicTable + i * game::resources::sound_tables::kMusicRecord + 4, empty);
  }
}

}  // namespace

REX_IMAGE_DATA("resources_hooks", LayHookData)
