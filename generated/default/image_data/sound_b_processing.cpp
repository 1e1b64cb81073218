// Image data of audio library B's processing, first part: the library's constant cells 0.0, 1.0 and
// -1.0, the randomised parameter's class table, the object initialiser slot of the speaker layouts'
// start-up step and the texts of ours. The other read-only cells are the game's own data and stay 0.
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "guest/startup.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

namespace addr = game::sound_b_processing::addr;
namespace rp = game::sound_b_processing::random_param;

void LaySoundBProcessingData(uint8_t* base) {
  rex::StoreF32(base, addr::kZeroF, 0.0f);
  rex::StoreF32(base, addr::kOneF, 1.0f);
  rex::StoreF32(base, addr::kMinusOneF, -1.0f);

  // The randomised parameter's class: slot 16 draws, slot 17 updates; the other operations once each,
  // in the order a unit's named control lists them (destroy, bank index, first test, source flag,
  // second test, then after the draw and update: mark, set integer, flag query, set value, set value
  // pair, set definition, name), then the readers nothing else names.
  const std::pair<uint32_t, uint32_t> slots[] = {
      {rp::kSlotDelete, addr::kSndBRandomParamDelete},
      {1, addr::kSndBSetField40},
      {2, addr::kSndBField40},
      {3, addr::kSndBSetField16},
      {4, addr::kSndBField48},
      {rp::kSlotRoll, addr::kSndBRandomParamRoll},
      {rp::kSlotUpdate, addr::kSndBRandomParamUpdate},
      {rp::kSlotMark, addr::kSndBSetField48},
      {19, addr::kSndBSetField44},
      {20, addr::kSndBField44},
      {21, addr::kSndBSetFloat32},
      {22, addr::kSndBSetFloat24Pair},
      {23, addr::kSndBSetField20},
      {24, addr::kSndBField20},
      {25, addr::kSndBFloat32},
      {26, addr::kSndBFloat24},
      {27, addr::kSndBFieldFloat28},
      {28, addr::kSndBCallSlot18On},
  };
  for (const auto& [slot, fn] : slots) rex::Store32(base, addr::kSndBRandomParamClass + 4 * slot, fn);

  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (addr::kSpeakerLayoutsInitialiserSlot - 1),
               addr::kSndBSpeakerLayoutsInit);
  rex::StoreString(base, addr::kMsgTreeLinkMissing, "SndBTree: the link to remove is not on the list");
}

}  // namespace

REX_IMAGE_DATA("sound_b_processing", LaySoundBProcessingData)
