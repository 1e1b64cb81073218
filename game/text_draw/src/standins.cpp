// The draw queue's entries that other subsystems reach before the draw queue is built.
#include "game/text_draw/addresses.h"
#include "guest/standin.h"

namespace game::text_draw {
namespace {

// The draw queue: rectangles and text commands filed with it are dropped until it exists.
GUEST_NEIGHBOUR_STANDIN(addr::kDrawQueueAddQuad, DrawQueueAddQuad)
GUEST_NEIGHBOUR_STANDIN(addr::kDrawQueueAddText, DrawQueueAddText)

// Display descriptors: nothing is filed, and no persistent command is made.
GUEST_NEIGHBOUR_STANDIN(addr::kDrawQueueAddDesc, DrawQueueAddDesc)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kObject252Create, Object252Create, 0)

// The shader program state: the fixed pipeline stays in use until it exists.
GUEST_NEIGHBOUR_STANDIN(addr::kProgramSelect, ProgramSelect)
GUEST_NEIGHBOUR_STANDIN(addr::kProgramStateClear, ProgramStateClear)
GUEST_NEIGHBOUR_STANDIN(addr::kShaderProgramsDisable, ShaderProgramsDisable)
}  // namespace
}  // namespace game::text_draw
