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

void Lay(uint8_t* base, uint32_t table, std::initializer_list<uint32_t> slots) {
  uint32_t i = 0;
  for (uint32_t fn : slots) rex::Store32(base, table + 4 * i++, fn);
}

void LaySoundBPlayersData(uint8_t* base) {
  Lay(base, game::be::kSndBLinkGroupClass, {game::be::kSndBLinkGroupDelete});
  // Destroy, heap 1 and 2 work areas, heap 1 and 2 sizes, deleting destructor, Init, Finish, the
  // alignment of the base's records, CreateUnit. The base has no player operations of its own.
  Lay(base, game::be::kSndBPlayerClass,
      {game::be::kSndBPlayerDestroy, game::be::kSndBPlayerHeapArea1, game::be::kSndBPlayerHeapArea2, game::be::kSndBPlayerHeapSize1,
       game::be::kSndBPlayerHeapSize2, game::be::kSndBPlayerDelete, game::be::kSndBPlayerInit, game::be::kSndBPlayerFinish,
       game::be::kSndBPlayerRecordAlignment, game::be::kSndBPlayerCreateUnit});
  Lay(base, game::be::kSndBPlayerBaseClass, {0, 0, 0, 0, 0, 0, game::be::kSndBPlayerBaseInit, game::be::kSndBPlayerBaseFinish,
                                         game::be::kSndBPlayerRecordAlignment, 0});
  // The pool: 0 delete, 2 release, 9 lock, 10 unlock, 11 init, 12 finish, 13 work size, 14 make player,
  // 15 first command, 16 command of, 17 end command.
  Lay(base, game::be::kSndBPlayerPoolClass,
      {game::be::kSndBPlayerPoolDelete, 0, game::be::kSndBPlayerPoolRelease, 0, 0, 0, 0, 0, 0, game::be::kSndBPlayerPoolLock,
       game::be::kSndBPlayerPoolUnlock, game::be::kSndBPlayerPoolInit, game::be::kSndBPlayerPoolFinish, game::be::kSndBPlayerPoolWorkSize,
       game::be::kSndBPlayerPoolMakePlayer, game::be::kSndBPlayerPoolFirstCommand, game::be::kSndBPlayerPoolCommandOf,
       game::be::kSndBPlayerPoolEndCommand});
  Lay(base, game::be::kSndBPlayerPoolBaseClass, {game::be::kSndBPlayerPoolDelete});
  // 0 render, 1 deleting destructor, 2 allocate, 3 free, 4 destroy, 5 init, 6 finalize.
  Lay(base, game::be::kSndBMixBufferSetClass, {0, game::be::kSndBMixBufferSetDelete, game::be::kSndBMixBufferSetAllocate, game::be::kSndBMixBufferSetFree});
  Lay(base, game::be::kSndBRenderAheadClass,
      {game::be::kSndBRenderAheadRender, game::be::kSndBRenderAheadDelete, game::be::kSndBMixBufferSetAllocate, game::be::kSndBMixBufferSetFree,
       game::be::kSndBRenderAheadDestroy, game::be::kSndBRenderAheadInit, game::be::kSndBRenderAheadFinalize});
  Lay(base, game::be::kSndBPlacedMixWorkerClass,
      {game::be::kSndBRenderAheadRender, game::be::kSndBPlacedMixWorkerDelete, game::be::kSndBMixBufferSetAllocate,
       game::be::kSndBMixBufferSetFree, game::be::kSndBRenderAheadDestroy, game::be::kSndBPlacedMixWorkerInit,
       game::be::kSndBPlacedMixWorkerFinalize});
  // The output set on the node group's table: 1 delete, 2 the group's destroy, 3 create output,
  // 4 destroy output.
  Lay(base, game::be::kSndBOutputSetClass,
      {0, game::be::kSndBOutputSetDelete, game::bp::kSndBSourceGroupDestroy, game::be::kSndBOutputSetCreateOutput, game::be::kSndBOutputSetDestroyOutput});

  const std::pair<uint32_t, const char*> texts[] = {
      {game::be::kLinkNodeTag, "SndBLinkNode"},
      {game::be::kLinkGroupTag, "SndBLinkGroup"},
      {game::be::kPlayerTag, "SndBPlayer"},
      {game::be::kPlayerPoolTag, "SndBPlayerPool"},
      {game::be::kPlayerPoolArrayTag, "SndBPlayerPool players"},
      {game::be::kPlayerPoolWorkTag, "SndBPlayerPool heap"},
      {game::be::kMixBufferTag, "SndBMixBufferSet"},
      {game::be::kRenderAheadTag, "SndBRenderAhead"},
      {game::be::kRenderAheadRendererTag, "SndBRenderAhead mixer"},
      {game::be::kRenderAheadThreadName, "SndBRenderAhead worker"},
      {game::be::kOutputSetTag, "SndBOutputSet"},
      {game::be::kOutputName, "SndBPlacedMixWorker"},
      {game::be::kPlayerRecordsTag, "SndBPlayer records"},
      {game::be::kMsgLinkNodeNoMemory, "SndBLinkList: no memory for a node"},
      {game::be::kMsgLinkGroupNoMemory, "SndBLinkGroup: no memory for the group"},
      {game::be::kMsgLinkGroupAfterNoMemory, "SndBLinkGroup: no memory for the chained group"},
      {game::be::kMsgPlayerNoMemory, "SndBPlayer: no memory for the player"},
      {game::be::kMsgPlayerRecordsNoMemory, "SndBPlayer: no memory for the player's records"},
      {game::be::kMsgPoolNoMemory, "SndBPlayerPool: no memory for the pool"},
      {game::be::kMsgPoolArrayNoMemory, "SndBPlayerPool: no memory for the player table"},
      {game::be::kMsgPoolWorkNoMemory, "SndBPlayerPool: no memory for the players' heap"},
      {game::be::kMsgPoolGroupNotMade, "SndBPlayerPool: the link group %d could not be made"},
      {game::be::kMsgPoolGroupNotFound, "SndBPlayerPool: no link group %d to start"},
      {game::be::kMsgMixBufferTableNoMemory, "SndBMixBufferSet: no memory for the buffer table"},
      {game::be::kMsgMixBufferNoMemory, "SndBMixBufferSet: no memory for a buffer"},
      {game::be::kMsgRenderAheadNoMemory, "SndBRenderAhead: no memory for the object"},
      {game::be::kMsgRenderAheadRenderer, "SndBRenderAhead: the mixer could not be made"},
      {game::be::kMsgRenderAheadLink, "SndBRenderAhead: no memory for the link"},
      {game::be::kMsgRenderAheadLock, "SndBRenderAhead: the lock could not be made"},
      {game::be::kMsgRenderAheadEvent, "SndBRenderAhead: the event could not be made"},
      {game::be::kMsgRenderAheadThread, "SndBRenderAhead: the worker could not be started"},
      {game::be::kMsgPlacedWorkerNoMemory, "SndBPlacedMixWorker: no memory for the object"},
      {game::be::kMsgOutputSetNoMemory, "SndBOutputSet: no memory for the set"},
      {game::be::kMsgPlayerChannels, "SndBPlayer: channel count %d is outside 1-8; not started"},
  };
  for (const auto& [at, text] : texts) rex::StoreString(base, at, text);
}

}  // namespace

REX_IMAGE_DATA("sound_b_players", LaySoundBPlayersData)
