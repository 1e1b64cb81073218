// Image data of the controller input: the pad block's pointer word and its object initialiser slot.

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
}

}  // namespace

REX_IMAGE_DATA("input", LayInputImageData)
