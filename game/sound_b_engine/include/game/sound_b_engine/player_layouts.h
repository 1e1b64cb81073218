#pragma once
// Record layouts of the engine's players and outputs: pointer lists and link groups, the player's
// control and parameter blocks, the player and its pool, pool commands, the render-ahead buffer on its
// mix buffer set, its configuration, the output set's configuration and the output group's fields the
// handles use (byte offsets, big-endian).

#include <cstdint>

#include "game/sound_b_processing/layouts.h"

namespace game::sound_b_engine {

// SndBLinkList {first, last, count} and SndBLinkNode {previous, next, value} (12 bytes).
namespace link_list {
constexpr uint32_t kFirst = 0, kLast = 4, kCount = 8, kSize = 12;
constexpr uint32_t kPrevious = 0, kNext = 4, kValue = 8, kNodeSize = 12;
}  // namespace link_list

// SndBLinkGroup (36 bytes): allocator, key, 16-bit reference count, started and complete bytes, the
// predecessors and the members.
namespace link_group {
constexpr uint32_t kClass = 0;
constexpr uint32_t kAllocator = 4;
constexpr uint32_t kKey = 8;
constexpr uint32_t kReferences = 12;  // int16
constexpr uint32_t kStarted = 14;
constexpr uint32_t kComplete = 15;
constexpr uint32_t kPredecessors = 16;
constexpr uint32_t kMembers = 28;
constexpr uint32_t kSize = 40;
static_assert(kMembers + link_list::kSize == kSize);
constexpr uint32_t kSlotDelete = 0;
}  // namespace link_group

// SndBPlayerControl (88 bytes).
namespace player_control {
constexpr uint32_t kState = 0;
constexpr uint32_t kCommands = 4;
constexpr uint32_t kSubmitAddress = 8;     // [4]
constexpr uint32_t kSubmitSize = 24;       // [4]
constexpr uint32_t kCompletedAddress = 40;  // [4]
constexpr uint32_t kCompletedSize = 56;    // [4]
constexpr uint32_t kSubmitCount = 72;
constexpr uint32_t kCompletedCount = 76;
constexpr uint32_t kPlayedFrames = 80;
constexpr uint32_t kLoopPosition = 84;
constexpr uint32_t kEndOfData = 88;
constexpr uint32_t kSize = 92;
constexpr uint32_t kSlots = 4;
// States and command bits.
constexpr uint32_t kReset = 0, kStopped = 1, kStarted = 2, kPrimed = 3, kPlaying = 4;
constexpr uint32_t kCmdStart = 0x01, kCmdRelease = 0x02, kCmdStop = 0x04, kCmdPause = 0x08, kCmdResume = 0x10,
                   kCmdParams = 0x20, kCmdFree = 0x80;
}  // namespace player_control

// SndBPlayerParams (416 bytes). Library B reads these fields; the words at 400 and 412 go to the voice
// unit's configuration, the word between them and the gaps are the user's.
namespace player_params {
constexpr uint32_t kChannels = 0;      // u8
constexpr uint32_t kSegmentCount = 1;  // u8
constexpr uint32_t kSourceRate = 4;
constexpr uint32_t kVolume = 8;
constexpr uint32_t kPitch = 12;
constexpr uint32_t kStartDelay = 16;
constexpr uint32_t kEnvelope = 20;  // t1..t5, level
constexpr uint32_t kFilterLow = 44;
constexpr uint32_t kFilterHigh = 48;
constexpr uint32_t kExtraLevels = 52;  // [8]
constexpr uint32_t kSendMatrix = 84;   // [8 input channels][8 outputs]
constexpr uint32_t kExtraSend0 = 340;
constexpr uint32_t kExtraSend1 = 344;
constexpr uint32_t kCodecKind = 396;
constexpr uint32_t kUnitWord = 400;
constexpr uint32_t kGroupKey = 404;
constexpr uint32_t kLayout = 412;
constexpr uint32_t kSize = 416;
static_assert(kExtraLevels + 32 == kSendMatrix && kSendMatrix + 256 == kExtraSend0);
}  // namespace player_params

// SndBPlayer (108 bytes): the player base's eleven words, then the player's own fields.
namespace player2 {
constexpr uint32_t kClass = 0;
constexpr uint32_t kAllocator = 4;
constexpr uint32_t kBaseWord8 = 8;
constexpr uint32_t kBaseWord12 = 12;
constexpr uint32_t kOwnRecords = 16;
constexpr uint32_t kControl = 20;
constexpr uint32_t kParams = 24;
constexpr uint32_t kCreationWord1 = 28;
constexpr uint32_t kCreationWord2 = 32;
constexpr uint32_t kBaseWord36 = 36;
constexpr uint32_t kBaseWord40 = 40;
constexpr uint32_t kBaseSize = 44;
constexpr uint32_t kUnit = 44;
constexpr uint32_t kPool = 48;
constexpr uint32_t kInput = 52;
constexpr uint32_t kIndex = 56;
constexpr uint32_t kHeap1 = 60;
constexpr uint32_t kHeap2 = 64;
constexpr uint32_t kBusy = 68;
constexpr uint32_t kSubmitPosition = 72;
constexpr uint32_t kCompletedPosition = 76;
constexpr uint32_t kStateCopy = 80;
constexpr uint32_t kPause = 84;  // u8
constexpr uint32_t kPoolAllocator = 88;
constexpr uint32_t kStartGroup = 92;
constexpr uint32_t kWaitingGroups = 96;  // SndBLinkList
constexpr uint32_t kSize = 108;
static_assert(kWaitingGroups + 12 == kSize);
// Pause bits.
constexpr uint8_t kPausedByCommand = 0x01, kHeldByGroup = 0x02;
// Class slots.
constexpr uint32_t kSlotDestroy = 0, kSlotHeapArea1 = 1, kSlotHeapArea2 = 2, kSlotHeapSize1 = 3, kSlotHeapSize2 = 4,
                   kSlotDelete = 5, kSlotInit = 6, kSlotFinish = 7, kSlotAlignment = 8, kSlotCreateUnit = 9;
constexpr uint32_t kSlots = 10;
// The creation record {heap, pool allocator, context, pool, index, player record} and the player
// record {control, parameters, creation word 1, creation word 2}.
constexpr uint32_t kRecHeap = 0, kRecPoolAllocator = 4, kRecContext = 8, kRecPool = 12, kRecIndex = 16, kRecPlayer = 20,
                   kRecSize = 24;
constexpr uint32_t kPlayerRecordSize = 16;
// The input stream: merging on, six entries; the input ring's lowest free entry count for a submit.
constexpr uint32_t kInputMerge = 1, kInputEntries = 6, kSubmitMinFree = 3;
// The alignment of the base's own records.
constexpr uint32_t kRecordAlignment = 8;
}  // namespace player2

// SndBPlayerPool (52 bytes) and its command record (28 bytes).
namespace player_pool {
constexpr uint32_t kClass = 0;
constexpr uint32_t kCount = 4;
constexpr uint32_t kKeptWord = 8;
constexpr uint32_t kAllocator = 12;
constexpr uint32_t kHeap = 16;
constexpr uint32_t kWork = 20;
constexpr uint32_t kPlayers = 24;
constexpr uint32_t kUnitContext = 28;
constexpr uint32_t kQueue = 32;
constexpr uint32_t kGroups = 36;  // SndBLinkList
constexpr uint32_t kLock = 48;
constexpr uint32_t kSize = 52;
static_assert(kGroups + 12 == kLock);
constexpr uint32_t kSlotDelete = 0, kSlotRelease = 2, kSlotLock = 9, kSlotUnlock = 10, kSlotInit = 11,
                   kSlotFinish = 12, kSlotWorkSize = 13, kSlotMakePlayer = 14, kSlotFirstCommand = 15,
                   kSlotCommandOf = 16, kSlotEndCommand = 17;
constexpr uint32_t kSlots = 18;
// Commands.
constexpr uint32_t kCmdNext = 4, kCmdDone = 12, kCmdKind = 16, kCmdKey = 20, kCmdSecondKey = 24, kCmdSize = 28;
constexpr uint32_t kKindAdd = 0, kKindAddAfter = 1, kKindStart = 2;
}  // namespace player_pool

// SndBMixBufferSet (48 bytes) and SndBRenderAhead on it (372 bytes).
namespace render_ahead {
constexpr uint32_t kClass = 0;
constexpr uint32_t kOwnerWord = 4;
constexpr uint32_t kAllocator = 24;
constexpr uint32_t kDimA = 28;
constexpr uint32_t kDimB = 32;
constexpr uint32_t kBufferCount = 36;
constexpr uint32_t kBuffers = 40;
constexpr uint32_t kWord44 = 44;
constexpr uint32_t kSetSize = 48;
constexpr uint32_t kRenderer = 48;
constexpr uint32_t kLink = 52;
constexpr uint32_t kLock = 56;
constexpr uint32_t kLockArea = 60;
constexpr uint32_t kEvent = 132;
constexpr uint32_t kEventArea = 136;
constexpr uint32_t kThread = 208;
constexpr uint32_t kThreadArea = 212;
constexpr uint32_t kParam = 356;
constexpr uint32_t kFilled = 360;
constexpr uint32_t kReadIndex = 364;
constexpr uint32_t kWriteIndex = 368;
constexpr uint32_t kSize = 372;
constexpr uint32_t kAreaSize = 72, kThreadAreaSize = 144;
static_assert(kLockArea + kAreaSize == kEvent && kEventArea + kAreaSize == kThread);
static_assert(kThreadArea + kThreadAreaSize == kParam);
constexpr uint32_t kChannels = 16, kFrames = 128, kSlotBytes = kChannels * kFrames * 4;
constexpr uint32_t kSlotRender = 0, kSlotDelete = 1, kSlotAllocate = 2, kSlotFree = 3, kSlotDestroy = 4, kSlotInit = 5,
                   kSlotFinalize = 6;
constexpr uint32_t kSlots = 7;
// SndBRenderAheadConfig (32 bytes).
constexpr uint32_t kCfgArgA = 0, kCfgArgB = 4, kCfgPortTable = 8, kCfgParam = 12, kCfgPort = 16, kCfgSlotCount = 20,
                   kCfgPriority = 24, kCfgProcessor = 28, kCfgSize = 32;
// The renderer (the first part's source holder): its pool and its send table.
constexpr uint32_t kRendererPool = ::game::sound_b_processing::source_holder::kStream,
                   kRendererSendTable = ::game::sound_b_processing::source_holder::kOutput,
                   kRendererSlotRelease = ::game::sound_b_processing::source_holder::kSlotDestroy;
// The port table: its entry pointer array, an entry's first word, its embedded record and (through the
// port lock look-up) its second word.
constexpr uint32_t kPortEntries = 16, kEntryWordA = 12, kEntryRecord = 28;
}  // namespace render_ahead

// SndBOutputSetConfig (28 bytes) and the output group's command queue.
namespace output_set {
constexpr uint32_t kCfgDeviceWord = 0, kCfgPortTable = 4, kCfgParam = 8, kCfgBufferSamples = 12, kCfgOutputCount = 16,
                   kCfgOutputWords = 20, kCfgPlacement = 24, kCfgSize = 28;
constexpr uint32_t kSize = 40;
constexpr uint32_t kSlotDelete = 1, kSlotCreateOutput = 3, kSlotDestroyOutput = 4;
}  // namespace output_set
namespace output_group {
constexpr uint32_t kCommandQueue = 172;
constexpr uint32_t kSlotLock = 3, kSlotUnlock = 4;
}  // namespace output_group

}  // namespace game::sound_b_engine
