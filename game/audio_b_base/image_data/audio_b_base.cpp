// Image data of audio library B's base services: the operation tables of the own heap, the region
// queues, the rings and the view, the view's kind map, the notifier's code table and our texts, the
// table reader's out-of-memory report switch and the notifier callback of ours, which logs.
#include "game/audio_b_base/addresses.h"
#include "game/audio_b_base/layouts.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

// Fills the base services' part of guest memory with its starting values: operation tables that
// hold guest routine addresses, the texts, the code table that points at some of those texts, and
// two single words. One routine writes everything through the guest base pointer and is registered
// at the end of the file under the library's name. Objects reach their operations by slot number,
// so the order of the entries in each table is the contract with the code that calls through it.
// This helper writes consecutive 4-byte slots from a given address.
void Table(uint8_t* base, uint32_t at, std::initializer_list<uint32_t> slots) {
  uint32_t i = 0;
  for (uint32_t fn : slots) rex::Store32(base, at + 4 * i++, fn);
}

// Only stores to fixed guest addresses and reads nothing back, so the blocks below could run in
// another order with the same result. A new table or text needs its own address in addresses.h,
// clear of its neighbours.
void LayAudioBBaseData(uint8_t* base) {
  // The slot order matches the allocator interface's: three allocate operations at 0 to 2 and
  // release at 3.
  Table(base, game::ba::kHeapTable,
        {game::ba::kSndBHeapAllocSlot0, game::ba::kSndBHeapAllocSlot1, game::ba::kSndBHeapAllocSlot2, game::ba::kSndBHeapReleaseSlot});
  // Slots 1 to 5 of a region buffer, in the order reset, acquire, give back, submit, amount. The
  // ring list follows the same order, so a caller can use either kind of buffer through the same
  // slot numbers.
  const uint32_t queue_ops[] = {game::ba::kSndBRegionQueueReset, game::ba::kSndBRegionQueueAcquire, game::ba::kSndBRegionQueueGiveBack,
                                game::ba::kSndBRegionQueueSubmit, game::ba::kSndBRegionQueueAmount};
  const uint32_t ring_ops[] = {game::ba::kSndBRingReset, game::ba::kSndBRingAcquire, game::ba::kSndBRingGiveBack, game::ba::kSndBRingSubmit,
                               game::ba::kSndBRingAmount};
  // Slot 0 is the destroy operation and the one slot in which the two tables of a kind differ:
  // buffers built in a caller's work area get Finish, allocator-owned ones get Delete. The table
  // chosen for an object therefore decides how it ends.
  Table(base, game::ba::kQueueTable, {game::ba::kSndBRegionBufferFinish});
  Table(base, game::ba::kOwnedQueueTable, {game::ba::kSndBRegionBufferDelete});
  Table(base, game::ba::kRingTable, {game::ba::kSndBRegionBufferFinish});
  Table(base, game::ba::kOwnedRingTable, {game::ba::kSndBRegionBufferDelete});
  // The + 1 steps over the destroy slot already written: acquire, i = 1, goes to slot 2 at byte 8.
  // A queue table and a ring table take six slots, 24 bytes, which fits the 32 bytes between the
  // tables in the data window.
  for (uint32_t i = 0; i < 5; ++i) {
    rex::Store32(base, game::ba::kQueueTable + 4 * (i + 1), queue_ops[i]);
    rex::Store32(base, game::ba::kOwnedQueueTable + 4 * (i + 1), queue_ops[i]);
    rex::Store32(base, game::ba::kRingTable + 4 * (i + 1), ring_ops[i]);
    rex::Store32(base, game::ba::kOwnedRingTable + 4 * (i + 1), ring_ops[i]);
  }
  // The view: the owner discards it (destroy does nothing), reset forwards, the kind-less region
  // operations are not offered, then acquire, give back, submit and amount by kind.
  Table(base, game::ba::kViewTable,
        {game::ba::kSndBRegionViewNoOp, game::ba::kSndBRegionViewReset, game::ba::kSndBRegionViewUnsupported,
         game::ba::kSndBRegionViewUnsupported, game::ba::kSndBRegionViewUnsupported, game::ba::kSndBRegionViewUnsupported,
         game::ba::kSndBRegionViewAcquire, game::ba::kSndBRegionViewGiveBack, game::ba::kSndBRegionViewSubmit,
         game::ba::kSndBRegionViewAmount});
  // Starts as the identity, kind 0 to 0 up to kind 3 to 3, so no kind is redirected until
  // something rewrites a word of the map.
  for (uint32_t kind = 0; kind < game::ba::kViewKinds; ++kind) rex::Store32(base, game::ba::kViewKindMap + 4 * kind, kind);

  // Pairs each text with its cell. The cells are 128 bytes apart, so a text and its end byte must
  // stay within 128 or it runs into the next cell. Cell numbers have gaps between the groups, such
  // as 14 and 15, and nothing is written there.
  const std::pair<uint32_t, const char*> texts[] = {
      {game::ba::text::kLibraryId, "SndB base services"},
      {game::ba::text::kQueueId, "SndBRegionQueue"},
      {game::ba::text::kRingId, "SndBRingBuffer"},
      {game::ba::text::kViewId, "SndBRegionView"},
      {game::ba::text::kRingLabel, "ring"},
      {game::ba::text::kUtfTableTag, "SndBUtfTable"},
      {game::ba::text::kUtfColumnTag, "SndBUtfColumn"},
      {game::ba::text::kUtfIndexTag, "SndBUtfIndex"},
      {game::ba::text::kSeparator, ": "},
      {game::ba::text::kCodeDefault, "unknown error"},
      {game::ba::text::kCodeGeneral, "general failure"},
      {game::ba::text::kCodeArgument, "invalid argument"},
      {game::ba::text::kCodeMemory, "out of memory"},
      {game::ba::text::kCodeBusy, "busy"},
      {game::ba::text::kMsgSlot0Missing, "SndBAllocator: no allocate operation"},
      {game::ba::text::kMsgSlot1Missing, "SndBAllocator: no second allocate operation"},
      {game::ba::text::kMsgReleaseMissing, "SndBAllocator: no release operation"},
      {game::ba::text::kMsgBadMode, "SndBAllocator: unknown allocation mode"},
      {game::ba::text::kMsgGlobalLockFailed, "SndBBase: the global lock could not be created"},
      {game::ba::text::kMsgNewNoAllocator, "SndBNew: no allocator"},
      {game::ba::text::kMsgNoAllocator, "SndBAllocator: no allocator"},
      {game::ba::text::kMsgDeleteNoAllocator, "SndBDelete: no allocator behind the block"},
      {game::ba::text::kMsgCsInitFailed, "SndBLock: critical section set-up failed"},
      {game::ba::text::kMsgLockHeldAtDestroy, "SndBLock: destroyed while held"},
      {game::ba::text::kMsgCsDeleteFailed, "SndBLock: critical section deletion failed"},
      {game::ba::text::kMsgCsEnterFailed, "SndBLock: enter failed"},
      {game::ba::text::kMsgCsLeaveFailed, "SndBLock: leave failed"},
      {game::ba::text::kMsgLeaveNotHeld, "SndBLock: leave without enter"},
      {game::ba::text::kMsgPlacement3, "SndBHeap: placement 3 is not supported"},
      {game::ba::text::kMsgBadPlacement, "SndBHeap: unknown placement"},
      {game::ba::text::kMsgFreeNull, "SndBHeap: release of a null block"},
      {game::ba::text::kMsgFreeOutside, "SndBHeap: release of a block outside the heap"},
      {game::ba::text::kMsgNoGlobalLockEnter, "SndBHeap: no global lock to enter"},
      {game::ba::text::kMsgNoGlobalLockLeave, "SndBHeap: no global lock to leave"},
      {game::ba::text::kMsgThreadFailed, "SndBThread: the platform thread could not be created"},
      {game::ba::text::kMsgEventFailed, "SndBEvent: the platform event could not be created"},
      {game::ba::text::kMsgQueueNoMemory, "SndBRegionQueue: no memory"},
      {game::ba::text::kMsgQueueLockFailed, "SndBRegionQueue: the lock could not be created"},
      {game::ba::text::kMsgQueueNoEntry, "SndBRegionQueue: no free entry, region dropped"},
      {game::ba::text::kMsgRingNoMemory, "SndBRingBuffer: no memory"},
      {game::ba::text::kMsgRingLockFailed, "SndBRingBuffer: the lock could not be created"},
      {game::ba::text::kMsgViewBadArea, "SndBRegionView: work area missing or too small"},
      {game::ba::text::kMsgViewNull, "SndBRegionView: null view or region"},
      {game::ba::text::kMsgViewUnsupported, "SndBRegionView: operation not supported"},
      {game::ba::text::kMsgUtfBadKind, "SndBUtf: unknown allocation kind"},
      {game::ba::text::kMsgUtfNoAdapter, "SndBUtf: no allocation adapter"},
      {game::ba::text::kMsgUtfNoMemory, "SndBUtf: no memory for the table"},
      {game::ba::text::kMsgUtfBadTag, "SndBUtf: not a table image"},
      {game::ba::text::kMsgUtfShort, "SndBUtf: the table image is incomplete"},
      {game::ba::text::kMsgUtfNoColumns, "SndBUtf: no column array"},
      {game::ba::text::kMsgIndexNoAdapter, "SndBUtf: index on a table without adapter"},
      {game::ba::text::kMsgIndexBadSlot, "SndBUtf: index slot out of range"},
      {game::ba::text::kMsgIndexSlotUsed, "SndBUtf: index slot already has a column"},
      {game::ba::text::kMsgIndexSlotFull, "SndBUtf: index slot already has an index"},
      {game::ba::text::kMsgIndexNoMemory, "SndBUtf: no memory for the index"},
      {game::ba::text::kMsgReleaseBadSlot, "SndBUtf: release of an index slot out of range"},
      {game::ba::text::kMsgReleaseNoIndex, "SndBUtf: release of an empty index slot"},
      {game::ba::text::kMsgAdpcmChannels, "SndBAdpcm: channel count differs from the decoder's"},
  };
  for (const auto& [at, t] : texts) rex::StoreString(base, at, t);

  // Links result codes to texts laid above. The default text has a cell but no entry here, as it
  // belongs to no particular code.
  const std::pair<int32_t, uint32_t> codes[] = {
      {game::audio_b_base::kCodeGeneral, game::ba::text::kCodeGeneral},
      {game::audio_b_base::kCodeArgument, game::ba::text::kCodeArgument},
      {game::audio_b_base::kCodeNoMemory, game::ba::text::kCodeMemory},
      {game::audio_b_base::kCodeBusy, game::ba::text::kCodeBusy},
  };
  // Entries are 8 bytes, code first and text address second, so the four codes take bytes 0 to 31
  // and the end entry 32 to 39. The report buffer begins 256 bytes after the table, which leaves
  // room for 31 codes and the end entry.
  uint32_t entry = game::ba::kCodeTable;
  for (const auto& [code, t] : codes) {
    // The codes are signed; the cast keeps the bit pattern, so a negative code reads back as the
    // same signed value.
    rex::Store32(base, entry, uint32_t(code));
    rex::Store32(base, entry + 4, t);
    entry += 8;
  }
  // Ends the table. The zero text address in the second word is the end mark, so a real entry must
  // never have a zero text or the codes after it would be lost.
  rex::Store32(base, entry, 0);
  rex::Store32(base, entry + 4, 0);

  // Out-of-memory reports of the table reader start switched on.
  rex::Store32(base, game::ba::kSndBUtfNoMemoryReports, 1);
  // Stores the guest address of the logging routine, not a host pointer, as the callback is
  // reached through guest memory. The mode and the two counters beside it are not set here.
  rex::Store32(base, game::ba::kNotifyCallback, game::ba::kSndBNotifyLog);
}

}  // namespace

// Nothing in this file calls the routine directly; this registration is its only use.
REX_IMAGE_DATA("audio_b_base", LayAudioBBaseData)
