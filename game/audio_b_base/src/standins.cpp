// Routines of the base services that their neighbours call before they are built.
#include "game/audio_b_base/addresses.h"
#include "guest/standin.h"

namespace game::audio_b_base {
namespace {

// No stream header is understood yet: every parse fails.
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndBParseStreamHeader, SndBParseStreamHeader, 0)

}  // namespace
}  // namespace game::audio_b_base
