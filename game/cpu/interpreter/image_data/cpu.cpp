// The emulated CPU's instruction handler table: the one entry the machine fixes, opcode 0x04 (sub 0),
// the hook instruction. Every other entry is the game image's own data and stays 0 here.
#include "game/cpu/addresses.h"
#include "game/cpu/cpu_layout.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void LayCpuHandlerTable(uint8_t* base) {
  rex::Store32(base, game::cp::kEmuHandlerTable + 4 * (game::cpu::kHookOpcode * 16), game::cp::kHookOpcodeHandler);
}

}  // namespace

REX_IMAGE_DATA("game_cpu_handler_table", LayCpuHandlerTable)
