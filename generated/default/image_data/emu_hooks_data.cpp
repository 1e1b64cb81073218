// Data of the emulated-program hooks (subsystem 12) that no image address fixes. The hook list is
// the game image's own data: the header points it into the zero-filled block, so the list is empty
// and installation patches nothing until the game's data is laid there.
#include "game/emu_hooks/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

namespace addr = game::emu_hooks::addr;

void LayEmuHooksData(uint8_t* base) {
  rex::Store32(base, addr::kImageDataHeader, addr::kImageDataBlock);
}

}  // namespace

REX_IMAGE_DATA("game_emu_hooks_data", LayEmuHooksData)
