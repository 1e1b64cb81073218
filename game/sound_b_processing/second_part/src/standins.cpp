// Routines of audio library B's processing, second part, that the first part calls before they are
// built. No random source: a draw keeps the centre value.
#include "game/sound_b_processing/second_part/addresses.h"
#include "guest/standin.h"

namespace game::sound_b_processing::second_part {
namespace {

GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBRandomSource, SndBRandomSource, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kSndNoOp, SndNoOp)

}  // namespace
}  // namespace game::sound_b_processing::second_part
