// Routines of audio library B's file and device layer that the sound layer calls before this
// subsystem is built. The sound layer tests none of their results; the work size it asks for stays 0.
#include "game/audio_b_files/addresses.h"
#include "guest/standin.h"

namespace game::audio_b_files {
namespace {

GUEST_NEIGHBOUR_STANDIN(addr::kSndBDevicesInit, SndBDevicesInit)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBDevicesFinish, SndBDevicesFinish)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBFsWorkSize, SndBFsWorkSize)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBFsInit, SndBFsInit)
GUEST_NEIGHBOUR_STANDIN(addr::kSndBFsFinish, SndBFsFinish)

}  // namespace
}  // namespace game::audio_b_files
