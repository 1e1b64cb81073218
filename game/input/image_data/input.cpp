// Image data of the controller input: the pad block's pointer word and the object initialiser slots of
// the pad block, the players' records and the input states.

#include <utility>

#include "game/input/addresses.h"
#include "guest/startup.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

namespace addr = game::input::addr;

void LayInputImageData(uint8_t* base) {
  rex::Store32(base, addr::kPadBlockPointer, addr::kPadBlock);
  rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (addr::kPadBlockInitialiserSlot - 1),
               addr::kPadBlockInitialiser);
  const std::pair<uint32_t, uint32_t> slots[] = {{addr::kInputHeaderInitialiserSlot, addr::kInputHeaderInitialiser},
                                                 {addr::kPlayerBlocksInitialiserSlot, addr::kPlayerBlocksInitialiser},
                                                 {addr::kInputSystemInitialiserSlot, addr::kInputSystemInitialiser}};
  for (const auto& [slot, initialiser] : slots) {
    rex::Store32(base, guest::kObjectInitialisersFirst + 4 * (slot - 1), initialiser);
  }
}

}  // namespace

REX_IMAGE_DATA("input", LayInputImageData)
