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

namespace addr = game::resources::addr;
namespace res = game::resources;
namespace hf = game::resources::hook_floats;
namespace st = game::resources::sound_tables;

constexpr uint32_t kSlotImageGroup = 0x170000;
constexpr uint32_t kNone = 0xFFFFFFFFu;

void LayHookData(uint8_t* base) {
  // Nothing pending at start: the first frame-end hook sends no event nobody asked for.
  rex::Store32(base, addr::kHookFlagBlock + res::hook_flags::kEventValue, kNone);
  rex::Store32(base, addr::kHookFlagBlock + res::hook_flags::kGaugeLastStep, kNone);
  rex::Store32(base, addr::kHookFlagBlock + res::hook_flags::kMarkerGroup, kNone);
  rex::Store8(base, addr::kHookFlagBlock + res::hook_flags::kScreenFlag, 1);

  for (uint32_t slot = 0; slot < res::sprite_slot::kCount; ++slot) {
    const uint32_t d = addr::kSpriteSlotDefaults + slot * res::sprite_slot::kDefaultsSize;
    rex::Store32(base, d, 0);
    rex::Store32(base, d + res::sprite_slot::kDefaultsKey, kSlotImageGroup + slot);
    rex::Store32(base, d + res::sprite_slot::kDefaultsValue, kNone);
  }
  rex::StoreString(base, addr::kSpriteSlotReferenceText, "");
  rex::StoreString(base, addr::kSpriteSlotTextFormat, "%s");
  rex::StoreF32(base, addr::kSpriteSlotAlphaScale, 255.0f);

  struct Constant {
    uint32_t offset;
    float value;
  };
  static constexpr Constant kFloats[] = {
      {hf::kScale, 1.0f},          {hf::kOffsetA, 0.0f},        {hf::kOffsetB, 0.0f},
      {hf::kOffsetY, 0.0f},        {hf::kDepth, 1.0f},          {hf::kR4A, 1.0f},
      {hf::kByMode, 1.0f},         {hf::kByMode + 4, 1.0f},     {hf::kByMode + 8, 1.0f},
      {hf::kR3A, 1.0f},            {hf::kR3B, 1.0f},            {hf::kR4B, 1.0f},
      {hf::kR6, 1.0f},             {hf::kDeviceScale, 4095.0f}, {hf::kFillLevel, 1.0f},
      {hf::kSoundUpdateK, 1.0f / 65536.0f},                     {hf::kWrapFactor, 2.0f},
      {hf::kSoundParamScale, 1.0f / 128.0f},                    {hf::kSoundParamSecondZero, 1.0f},
      {hf::kSoundParamFirstOne, 1.0f},                          {hf::kOne, 1.0f}};
  for (const auto& c : kFloats) rex::StoreF32(base, addr::kHookFloats + c.offset, c.value);

  // The marker's positions and the level digits: slots and images of this port.
  for (uint32_t i = 0; i < res::kMarkerSlotCount; ++i) rex::Store32(base, addr::kMarkerSlots + 4 * i, 220 + i);
  for (uint32_t d = 0; d < 10; ++d) rex::Store32(base, addr::kDigitImagesD + 4 * d, 0x160300 + d);

  rex::StoreString(base, addr::kSoundNameTexts, "");
  const uint32_t empty = addr::kSoundNameTexts;
  for (uint32_t i = 0; i < st::kEffectCount; ++i) {
    rex::Store32(base, addr::kSoundEffectTable + i * st::kEffectRecord, kNone);
    rex::Store32(base, addr::kSoundEffectTable + i * st::kEffectRecord + 4, empty);
  }
  for (uint32_t i = 0; i < st::kPairedCount; ++i) {
    rex::Store32(base, addr::kSoundPairedTable + i * st::kPairedRecord, kNone);
    rex::Store32(base, addr::kSoundPairedTable + i * st::kPairedRecord + 4, empty);
    rex::Store32(base, addr::kSoundPairedTable + i * st::kPairedRecord + 8, empty);
  }
  for (uint32_t i = 0; i < st::kMusicCount; ++i) {
    rex::Store32(base, addr::kSoundMusicTable + i * st::kMusicRecord, kNone);
    rex::Store32(base, addr::kSoundMusicTable + i * st::kMusicRecord + 4, empty);
  }
}

}  // namespace

REX_IMAGE_DATA("resources_hooks", LayHookData)
