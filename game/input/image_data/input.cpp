// Image data of the controller input: the pad block's pointer word and the object initialiser slots of
// the pad block, the players' records and the input states.

#include <utility>

#include "game/input/addresses.h"
#include "guest/startup.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void LayInputImageData(uint8_t* base) {
  rex::Store32(base, game::in::kPadBlockPointer, game::in::kPadBlock);
  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (game::in::kPadBlockInitialiserSlot - 1),
               game::in::kPadBlockInitialiser);
  const std::pair<uint32_t, uint32_t> slots[] = {{game::in::kInputHeaderInitialiserSlot, game::in::kInputHeaderInitialiser},
                                                 {game::in::kPlayerBlocksInitialiserSlot, game::in::kPlayerBlocksInitialiser},
                                                 {game::in::kInputSystemInitialiserSlot, game::in::kInputSystemInitialiser}};
  for (const auto& [slot, initialiser] : slots) {
    rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (slot - 1), initialiser);
  }
}

}  // namespace

REX_IMAGE_DATA("input", LayInputImageData)
