// Stand-ins for routines of this subsystem, for the tests of modules that call them without linking
// the group that builds them. The program links every group, and a translated function outranks a
// stand-in, so these never stand in the program.
#include "game/audio_a_platform/addresses.h"
#include "guest/standin.h"

namespace game::audio_a_platform {
namespace {

// The block decoder and the sound-file readers (the readers group). Without a decoder no description is
// made, so no stream reader exists; without the probes only the block format is recognised.
GUEST_NEIGHBOUR_STANDIN(addr::kSndABlockPoolClear, SndABlockPoolClear)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndABlockRequestAlloc, SndABlockRequestAlloc, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kSndABlockRequestFree, SndABlockRequestFree)
GUEST_NEIGHBOUR_STANDIN(addr::kSndABlockSetCutoff, SndABlockSetCutoff)
GUEST_NEIGHBOUR_STANDIN(addr::kSndABlockLoadHistory, SndABlockLoadHistory)
GUEST_NEIGHBOUR_STANDIN(addr::kSndABlockSaveHistory, SndABlockSaveHistory)
GUEST_NEIGHBOUR_STANDIN(addr::kSndABlockSetScramble, SndABlockSetScramble)
GUEST_NEIGHBOUR_STANDIN(addr::kSndABlockGetScramble, SndABlockGetScramble)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndABlockPrepareMono, SndABlockPrepareMono, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndABlockPreparePairs, SndABlockPreparePairs, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kSndABlockSubmit, SndABlockSubmit)
GUEST_NEIGHBOUR_STANDIN(addr::kSndABlockProcess, SndABlockProcess)
GUEST_NEIGHBOUR_STANDIN(addr::kSndABlockAcknowledge, SndABlockAcknowledge)
GUEST_NEIGHBOUR_STANDIN(addr::kSndABlockReset, SndABlockReset)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndABlockGetState, SndABlockGetState, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndABlockGetResult, SndABlockGetResult, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndAIsPagedHeader, SndAIsPagedHeader, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndAIsChunkedHeader, SndAIsChunkedHeader, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndAIsAiffHeader, SndAIsAiffHeader, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndAIsSunHeader, SndAIsSunHeader, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndAPagedOpen, SndAPagedOpen, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndAAiffOpen, SndAAiffOpen, 0)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndASunOpen, SndASunOpen, 0)
GUEST_NEIGHBOUR_STANDIN(addr::kSndAChunkedDecode, SndAChunkedDecode)
GUEST_NEIGHBOUR_STANDIN(addr::kSndAConvertBe16, SndAConvertBe16)
GUEST_NEIGHBOUR_STANDIN(addr::kSndAAiffDecode, SndAAiffDecode)
GUEST_NEIGHBOUR_STANDIN(addr::kSndASunDecode, SndASunDecode)
GUEST_NEIGHBOUR_STANDIN_RESULT(addr::kSndAFindChunkedTag, SndAFindChunkedTag, uint64_t(-1))

}  // namespace
}  // namespace game::audio_a_platform
