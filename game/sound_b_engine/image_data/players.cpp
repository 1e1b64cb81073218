// Image data of audio library B's players and outputs: the class tables of the link group, the player
// and its base, the player pool and its base, the mix buffer set, the render-ahead buffer and the
// placed worker, the output set's slots, allocation tags, the worker's name and the notices.
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_engine/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

namespace addr = game::sound_b_engine::addr;
namespace pa = game::sound_b_processing::addr;

void Lay(uint8_t* base, uint32_t table, std::initializer_list<uint32_t> slots) {
  uint32_t i = 0;
  for (uint32_t fn : slots) rex::Store32(base, table + 4 * i++, fn);
}

void LaySoundBPlayersData(uint8_t* base) {
  Lay(base, addr::kSndBLinkGroupClass, {addr::kSndBLinkGroupDelete});
  // Destroy, heap 1 and 2 work areas, heap 1 and 2 sizes, deleting destructor, Init, Finish, the
  // alignment of the base's records, CreateUnit. The base has no player operations of its own.
  Lay(base, addr::kSndBPlayerClass,
      {addr::kSndBPlayerDestroy, addr::kSndBPlayerHeapArea1, addr::kSndBPlayerHeapArea2, addr::kSndBPlayerHeapSize1,
       addr::kSndBPlayerHeapSize2, addr::kSndBPlayerDelete, addr::kSndBPlayerInit, addr::kSndBPlayerFinish,
       addr::kSndBPlayerRecordAlignment, addr::kSndBPlayerCreateUnit});
  Lay(base, addr::kSndBPlayerBaseClass, {0, 0, 0, 0, 0, 0, addr::kSndBPlayerBaseInit, addr::kSndBPlayerBaseFinish,
                                         addr::kSndBPlayerRecordAlignment, 0});
  // The pool: 0 delete, 2 release, 9 lock, 10 unlock, 11 init, 12 finish, 13 work size, 14 make player,
  // 15 first command, 16 command of, 17 end command.
  Lay(base, addr::kSndBPlayerPoolClass,
      {addr::kSndBPlayerPoolDelete, 0, addr::kSndBPlayerPoolRelease, 0, 0, 0, 0, 0, 0, addr::kSndBPlayerPoolLock,
       addr::kSndBPlayerPoolUnlock, addr::kSndBPlayerPoolInit, addr::kSndBPlayerPoolFinish, addr::kSndBPlayerPoolWorkSize,
       addr::kSndBPlayerPoolMakePlayer, addr::kSndBPlayerPoolFirstCommand, addr::kSndBPlayerPoolCommandOf,
       addr::kSndBPlayerPoolEndCommand});
  Lay(base, addr::kSndBPlayerPoolBaseClass, {addr::kSndBPlayerPoolDelete});
  // 0 render, 1 deleting destructor, 2 allocate, 3 free, 4 destroy, 5 init, 6 finalize.
  Lay(base, addr::kSndBMixBufferSetClass, {0, addr::kSndBMixBufferSetDelete, addr::kSndBMixBufferSetAllocate, addr::kSndBMixBufferSetFree});
  Lay(base, addr::kSndBRenderAheadClass,
      {addr::kSndBRenderAheadRender, addr::kSndBRenderAheadDelete, addr::kSndBMixBufferSetAllocate, addr::kSndBMixBufferSetFree,
       addr::kSndBRenderAheadDestroy, addr::kSndBRenderAheadInit, addr::kSndBRenderAheadFinalize});
  Lay(base, addr::kSndBPlacedMixWorkerClass,
      {addr::kSndBRenderAheadRender, addr::kSndBPlacedMixWorkerDelete, addr::kSndBMixBufferSetAllocate,
       addr::kSndBMixBufferSetFree, addr::kSndBRenderAheadDestroy, addr::kSndBPlacedMixWorkerInit,
       addr::kSndBPlacedMixWorkerFinalize});
  // The output set on the node group's table: 1 delete, 2 the group's destroy, 3 create output,
  // 4 destroy output.
  Lay(base, addr::kSndBOutputSetClass,
      {0, addr::kSndBOutputSetDelete, pa::kSndBSourceGroupDestroy, addr::kSndBOutputSetCreateOutput, addr::kSndBOutputSetDestroyOutput});

  const std::pair<uint32_t, const char*> texts[] = {
      {addr::kLinkNodeTag, "SndBLinkNode"},
      {addr::kLinkGroupTag, "SndBLinkGroup"},
      {addr::kPlayerTag, "SndBPlayer"},
      {addr::kPlayerPoolTag, "SndBPlayerPool"},
      {addr::kPlayerPoolArrayTag, "SndBPlayerPool players"},
      {addr::kPlayerPoolWorkTag, "SndBPlayerPool heap"},
      {addr::kMixBufferTag, "SndBMixBufferSet"},
      {addr::kRenderAheadTag, "SndBRenderAhead"},
      {addr::kRenderAheadRendererTag, "SndBRenderAhead mixer"},
      {addr::kRenderAheadThreadName, "SndBRenderAhead worker"},
      {addr::kOutputSetTag, "SndBOutputSet"},
      {addr::kOutputName, "SndBPlacedMixWorker"},
      {addr::kPlayerRecordsTag, "SndBPlayer records"},
      {addr::kMsgLinkNodeNoMemory, "SndBLinkList: no memory for a node"},
      {addr::kMsgLinkGroupNoMemory, "SndBLinkGroup: no memory for the group"},
      {addr::kMsgLinkGroupAfterNoMemory, "SndBLinkGroup: no memory for the chained group"},
      {addr::kMsgPlayerNoMemory, "SndBPlayer: no memory for the player"},
      {addr::kMsgPlayerRecordsNoMemory, "SndBPlayer: no memory for the player's records"},
      {addr::kMsgPoolNoMemory, "SndBPlayerPool: no memory for the pool"},
      {addr::kMsgPoolArrayNoMemory, "SndBPlayerPool: no memory for the player table"},
      {addr::kMsgPoolWorkNoMemory, "SndBPlayerPool: no memory for the players' heap"},
      {addr::kMsgPoolGroupNotMade, "SndBPlayerPool: the link group %d could not be made"},
      {addr::kMsgPoolGroupNotFound, "SndBPlayerPool: no link group %d to start"},
      {addr::kMsgMixBufferTableNoMemory, "SndBMixBufferSet: no memory for the buffer table"},
      {addr::kMsgMixBufferNoMemory, "SndBMixBufferSet: no memory for a buffer"},
      {addr::kMsgRenderAheadNoMemory, "SndBRenderAhead: no memory for the object"},
      {addr::kMsgRenderAheadRenderer, "SndBRenderAhead: the mixer could not be made"},
      {addr::kMsgRenderAheadLink, "SndBRenderAhead: no memory for the link"},
      {addr::kMsgRenderAheadLock, "SndBRenderAhead: the lock could not be made"},
      {addr::kMsgRenderAheadEvent, "SndBRenderAhead: the event could not be made"},
      {addr::kMsgRenderAheadThread, "SndBRenderAhead: the worker could not be started"},
      {addr::kMsgPlacedWorkerNoMemory, "SndBPlacedMixWorker: no memory for the object"},
      {addr::kMsgOutputSetNoMemory, "SndBOutputSet: no memory for the set"},
      {addr::kMsgPlayerChannels, "SndBPlayer: channel count %d is outside 1-8; not started"},
  };
  for (const auto& [at, text] : texts) rex::StoreString(base, at, text);
}

}  // namespace

REX_IMAGE_DATA("sound_b_players", LaySoundBPlayersData)
