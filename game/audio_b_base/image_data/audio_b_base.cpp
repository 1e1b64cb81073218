// Image data of audio library B's base services: the operation tables of the own heap, the region
// queues, the rings and the view, the view's kind map, the notifier's code table and our texts, the
// table reader's out-of-memory report switch and the notifier callback of ours, which logs.
#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/layouts.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

namespace addr = game::audio_b_base::addr;
namespace text = game::audio_b_base::addr::text;

void Table(uint8_t* base, uint32_t at, std::initializer_list<uint32_t> slots) {
  uint32_t i = 0;
  for (uint32_t fn : slots) rex::Store32(base, at + 4 * i++, fn);
}

void LayAudioBBaseData(uint8_t* base) {
  Table(base, addr::kHeapTable,
        {addr::kSndBHeapAllocSlot0, addr::kSndBHeapAllocSlot1, addr::kSndBHeapAllocSlot2, addr::kSndBHeapReleaseSlot});
  const uint32_t queue_ops[] = {addr::kSndBRegionQueueReset, addr::kSndBRegionQueueAcquire, addr::kSndBRegionQueueGiveBack,
                                addr::kSndBRegionQueueSubmit, addr::kSndBRegionQueueAmount};
  const uint32_t ring_ops[] = {addr::kSndBRingReset, addr::kSndBRingAcquire, addr::kSndBRingGiveBack, addr::kSndBRingSubmit,
                               addr::kSndBRingAmount};
  Table(base, addr::kQueueTable, {addr::kSndBRegionBufferFinish});
  Table(base, addr::kOwnedQueueTable, {addr::kSndBRegionBufferDelete});
  Table(base, addr::kRingTable, {addr::kSndBRegionBufferFinish});
  Table(base, addr::kOwnedRingTable, {addr::kSndBRegionBufferDelete});
  for (uint32_t i = 0; i < 5; ++i) {
    rex::Store32(base, addr::kQueueTable + 4 * (i + 1), queue_ops[i]);
    rex::Store32(base, addr::kOwnedQueueTable + 4 * (i + 1), queue_ops[i]);
    rex::Store32(base, addr::kRingTable + 4 * (i + 1), ring_ops[i]);
    rex::Store32(base, addr::kOwnedRingTable + 4 * (i + 1), ring_ops[i]);
  }
  // The view: the owner discards it (destroy does nothing), reset forwards, the kind-less region
  // operations are not offered, then acquire, give back, submit and amount by kind.
  Table(base, addr::kViewTable,
        {addr::kSndBRegionViewNoOp, addr::kSndBRegionViewReset, addr::kSndBRegionViewUnsupported,
         addr::kSndBRegionViewUnsupported, addr::kSndBRegionViewUnsupported, addr::kSndBRegionViewUnsupported,
         addr::kSndBRegionViewAcquire, addr::kSndBRegionViewGiveBack, addr::kSndBRegionViewSubmit,
         addr::kSndBRegionViewAmount});
  for (uint32_t kind = 0; kind < addr::kViewKinds; ++kind) rex::Store32(base, addr::kViewKindMap + 4 * kind, kind);

  const std::pair<uint32_t, const char*> texts[] = {
      {text::kLibraryId, "SndB base services"},
      {text::kQueueId, "SndBRegionQueue"},
      {text::kRingId, "SndBRingBuffer"},
      {text::kViewId, "SndBRegionView"},
      {text::kRingLabel, "ring"},
      {text::kUtfTableTag, "SndBUtfTable"},
      {text::kUtfColumnTag, "SndBUtfColumn"},
      {text::kUtfIndexTag, "SndBUtfIndex"},
      {text::kSeparator, ": "},
      {text::kCodeDefault, "unknown error"},
      {text::kCodeGeneral, "general failure"},
      {text::kCodeArgument, "invalid argument"},
      {text::kCodeMemory, "out of memory"},
      {text::kCodeBusy, "busy"},
      {text::kMsgSlot0Missing, "SndBAllocator: no allocate operation"},
      {text::kMsgSlot1Missing, "SndBAllocator: no second allocate operation"},
      {text::kMsgReleaseMissing, "SndBAllocator: no release operation"},
      {text::kMsgBadMode, "SndBAllocator: unknown allocation mode"},
      {text::kMsgGlobalLockFailed, "SndBBase: the global lock could not be created"},
      {text::kMsgNewNoAllocator, "SndBNew: no allocator"},
      {text::kMsgNoAllocator, "SndBAllocator: no allocator"},
      {text::kMsgDeleteNoAllocator, "SndBDelete: no allocator behind the block"},
      {text::kMsgCsInitFailed, "SndBLock: critical section set-up failed"},
      {text::kMsgLockHeldAtDestroy, "SndBLock: destroyed while held"},
      {text::kMsgCsDeleteFailed, "SndBLock: critical section deletion failed"},
      {text::kMsgCsEnterFailed, "SndBLock: enter failed"},
      {text::kMsgCsLeaveFailed, "SndBLock: leave failed"},
      {text::kMsgLeaveNotHeld, "SndBLock: leave without enter"},
      {text::kMsgPlacement3, "SndBHeap: placement 3 is not supported"},
      {text::kMsgBadPlacement, "SndBHeap: unknown placement"},
      {text::kMsgFreeNull, "SndBHeap: release of a null block"},
      {text::kMsgFreeOutside, "SndBHeap: release of a block outside the heap"},
      {text::kMsgNoGlobalLockEnter, "SndBHeap: no global lock to enter"},
      {text::kMsgNoGlobalLockLeave, "SndBHeap: no global lock to leave"},
      {text::kMsgThreadFailed, "SndBThread: the platform thread could not be created"},
      {text::kMsgEventFailed, "SndBEvent: the platform event could not be created"},
      {text::kMsgQueueNoMemory, "SndBRegionQueue: no memory"},
      {text::kMsgQueueLockFailed, "SndBRegionQueue: the lock could not be created"},
      {text::kMsgQueueNoEntry, "SndBRegionQueue: no free entry, region dropped"},
      {text::kMsgRingNoMemory, "SndBRingBuffer: no memory"},
      {text::kMsgRingLockFailed, "SndBRingBuffer: the lock could not be created"},
      {text::kMsgViewBadArea, "SndBRegionView: work area missing or too small"},
      {text::kMsgViewNull, "SndBRegionView: null view or region"},
      {text::kMsgViewUnsupported, "SndBRegionView: operation not supported"},
      {text::kMsgUtfBadKind, "SndBUtf: unknown allocation kind"},
      {text::kMsgUtfNoAdapter, "SndBUtf: no allocation adapter"},
      {text::kMsgUtfNoMemory, "SndBUtf: no memory for the table"},
      {text::kMsgUtfBadTag, "SndBUtf: not a table image"},
      {text::kMsgUtfShort, "SndBUtf: the table image is incomplete"},
      {text::kMsgUtfNoColumns, "SndBUtf: no column array"},
      {text::kMsgIndexNoAdapter, "SndBUtf: index on a table without adapter"},
      {text::kMsgIndexBadSlot, "SndBUtf: index slot out of range"},
      {text::kMsgIndexSlotUsed, "SndBUtf: index slot already has a column"},
      {text::kMsgIndexSlotFull, "SndBUtf: index slot already has an index"},
      {text::kMsgIndexNoMemory, "SndBUtf: no memory for the index"},
      {text::kMsgReleaseBadSlot, "SndBUtf: release of an index slot out of range"},
      {text::kMsgReleaseNoIndex, "SndBUtf: release of an empty index slot"},
      {text::kMsgAdpcmChannels, "SndBAdpcm: channel count differs from the decoder's"},
  };
  for (const auto& [at, t] : texts) rex::StoreString(base, at, t);

  const std::pair<int32_t, uint32_t> codes[] = {
      {game::audio_b_base::kCodeGeneral, text::kCodeGeneral},
      {game::audio_b_base::kCodeArgument, text::kCodeArgument},
      {game::audio_b_base::kCodeNoMemory, text::kCodeMemory},
      {game::audio_b_base::kCodeBusy, text::kCodeBusy},
  };
  uint32_t entry = addr::kCodeTable;
  for (const auto& [code, t] : codes) {
    rex::Store32(base, entry, uint32_t(code));
    rex::Store32(base, entry + 4, t);
    entry += 8;
  }
  rex::Store32(base, entry, 0);
  rex::Store32(base, entry + 4, 0);

  rex::Store32(base, addr::kSndBUtfNoMemoryReports, 1);
  rex::Store32(base, addr::kNotifyCallback, addr::kSndBNotifyLog);
}

}  // namespace

REX_IMAGE_DATA("audio_b_base", LayAudioBBaseData)
