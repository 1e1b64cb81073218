// Data of the shared store's emulated 3-D frame. The image places the prompt, the channel set, the
// light set and their tables; the values below are this port's own: a level offset k1 of 0.5 that
// also centres the palette coordinate (ci + 0.5) x k2 on the palette image's row ci (k2 = 1/1024),
// a highest level of 255, the fixed-function defaults of the classic lights (lights black, light 0
// and the light model's ambient as in that model, cutoffs 180 and 90), a log value mapped as
// 1 - 0.5 log10(v) within [-1, 1], and the prompt's texts and positions.
#include "game/shared_store/addresses.h"
#include "game/top_level/registry_addresses.h"
#include "game/top_level/registry_layout.h"
#include "guest/startup.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void Floats(uint8_t* base, uint32_t a, std::initializer_list<float> values) {
  for (const float v : values) {
    rex::StoreF32(base, a, v);
    a += 4;
  }
}

void LayFrameData(uint8_t* base) {
  Floats(base, game::ss::kListBeginA, {1.0f, 65536.0f});
  Floats(base, game::ss::kLogFloor, {1.0f, 10.0f, 1.0f, 0.5f, 1.0f});
  rex::StoreF32(base, game::ss::kLightK1, 0.5f);
  rex::StoreF32(base, game::ss::kLightKr, 2.0f);
  rex::StoreF32(base, game::ss::kLightK7, 1.0f);
  rex::StoreF32(base, game::ss::kLightKmax, 255.0f);
  rex::StoreF32(base, game::ss::kPaletteK2, 1.0f / 1024.0f);

  Floats(base, game::ss::kDefaultLightColour, {0.0f, 0.0f, 0.0f, 1.0f});
  Floats(base, game::ss::kLightZeroColour, {1.0f, 1.0f, 1.0f, 1.0f});
  rex::Store32(base, game::ss::kDefaultLightColourPointer, game::ss::kDefaultLightColour);
  rex::Store32(base, game::ss::kLightZeroColourPointer, game::ss::kLightZeroColour);
  rex::StoreF32(base, game::ss::kDefaultAmbientLevel, 0.2f);
  rex::StoreF32(base, game::ss::kDefaultSpotCutoff, 180.0f);
  rex::StoreF32(base, game::ss::kMaxSpotCutoff, 90.0f);
  rex::StoreF32(base, game::ss::kLightDirectionEpsilon, 1.0e-6f);
  rex::StoreF32(base, game::ss::kDefaultLightDirectionX, 1.0f);

  Floats(base, game::ss::kPromptTextX, {320.0f, 400.0f, 260.0f, 400.0f});
  rex::StoreString(base, game::ss::kPromptMessage, "PRESS START");
  rex::StoreString(base, game::ss::kPromptFormat, "%s");
  rex::StoreString(base, game::ss::kPromptName, "BlinkingPrompt");
  rex::StoreString(base, game::ss::kChannelSetName, "StubChannelSet");
  rex::Store32(base, game::ss::kPromptPointer, game::ss::kPrompt);

  const uint32_t prompt[game::top_level::registry_object::kSlotCount] = {game::top_level::addr::kRegistryObjectDeletingDestruct,
                                           game::ss::kPromptStart, game::ss::kPromptUpdate, game::ss::kPromptEnd,
                                           game::ss::kPromptDraw, game::ss::kPromptDrawNothing};
  const uint32_t channels[game::top_level::registry_object::kSlotCount] = {game::top_level::addr::kRegistryObjectDeletingDestruct,
                                             game::ss::kStubChannelSetStart, game::ss::kStubChannelSetUpdate,
                                             game::ss::kStubChannelSetEnd, game::ss::kStubChannelSetDraw,
                                             game::ss::kStubChannelSetDraw};
  for (uint32_t i = 0; i < game::top_level::registry_object::kSlotCount; ++i) {
    rex::Store32(base, game::ss::kPromptVtable + 4 * i, prompt[i]);
    rex::Store32(base, game::ss::kChannelSetVtable + 4 * i, channels[i]);
  }
  const auto slot = [base](uint32_t number, uint32_t initialiser) {
    rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (number - 1), initialiser);
  };
  slot(game::ss::kPromptInitialiserSlot, game::ss::kPromptInitialiser);
  slot(game::ss::kChannelSetInitialiserSlot, game::ss::kChannelSetInitialiser);
  slot(game::ss::kLightSetInitialiserSlot, game::ss::kLightSetInitialiser);
}

}  // namespace

REX_IMAGE_DATA("game_shared_store_frame_data", LayFrameData)
