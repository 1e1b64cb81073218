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

namespace addr = game::shared_store::addr;
namespace ro = game::top_level::registry_object;

void Floats(uint8_t* base, uint32_t a, std::initializer_list<float> values) {
  for (const float v : values) {
    rex::StoreF32(base, a, v);
    a += 4;
  }
}

void LayFrameData(uint8_t* base) {
  Floats(base, addr::kListBeginA, {1.0f, 65536.0f});
  Floats(base, addr::kLogFloor, {1.0f, 10.0f, 1.0f, 0.5f, 1.0f});
  rex::StoreF32(base, addr::kLightK1, 0.5f);
  rex::StoreF32(base, addr::kLightKr, 2.0f);
  rex::StoreF32(base, addr::kLightK7, 1.0f);
  rex::StoreF32(base, addr::kLightKmax, 255.0f);
  rex::StoreF32(base, addr::kPaletteK2, 1.0f / 1024.0f);

  Floats(base, addr::kDefaultLightColour, {0.0f, 0.0f, 0.0f, 1.0f});
  Floats(base, addr::kLightZeroColour, {1.0f, 1.0f, 1.0f, 1.0f});
  rex::Store32(base, addr::kDefaultLightColourPointer, addr::kDefaultLightColour);
  rex::Store32(base, addr::kLightZeroColourPointer, addr::kLightZeroColour);
  rex::StoreF32(base, addr::kDefaultAmbientLevel, 0.2f);
  rex::StoreF32(base, addr::kDefaultSpotCutoff, 180.0f);
  rex::StoreF32(base, addr::kMaxSpotCutoff, 90.0f);
  rex::StoreF32(base, addr::kLightDirectionEpsilon, 1.0e-6f);
  rex::StoreF32(base, addr::kDefaultLightDirectionX, 1.0f);

  Floats(base, addr::kPromptTextX, {320.0f, 400.0f, 260.0f, 400.0f});
  rex::StoreString(base, addr::kPromptMessage, "PRESS START");
  rex::StoreString(base, addr::kPromptFormat, "%s");
  rex::StoreString(base, addr::kPromptName, "BlinkingPrompt");
  rex::StoreString(base, addr::kChannelSetName, "StubChannelSet");
  rex::Store32(base, addr::kPromptPointer, addr::kPrompt);

  const uint32_t prompt[ro::kSlotCount] = {game::top_level::addr::kRegistryObjectDeletingDestruct,
                                           addr::kPromptStart, addr::kPromptUpdate, addr::kPromptEnd,
                                           addr::kPromptDraw, addr::kPromptDrawNothing};
  const uint32_t channels[ro::kSlotCount] = {game::top_level::addr::kRegistryObjectDeletingDestruct,
                                             addr::kStubChannelSetStart, addr::kStubChannelSetUpdate,
                                             addr::kStubChannelSetEnd, addr::kStubChannelSetDraw,
                                             addr::kStubChannelSetDraw};
  for (uint32_t i = 0; i < ro::kSlotCount; ++i) {
    rex::Store32(base, addr::kPromptVtable + 4 * i, prompt[i]);
    rex::Store32(base, addr::kChannelSetVtable + 4 * i, channels[i]);
  }
  const auto slot = [base](uint32_t number, uint32_t initialiser) {
    rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (number - 1), initialiser);
  };
  slot(addr::kPromptInitialiserSlot, addr::kPromptInitialiser);
  slot(addr::kChannelSetInitialiserSlot, addr::kChannelSetInitialiser);
  slot(addr::kLightSetInitialiserSlot, addr::kLightSetInitialiser);
}

}  // namespace

REX_IMAGE_DATA("game_shared_store_frame_data", LayFrameData)
