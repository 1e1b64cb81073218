// The voice manager: its pools, the pool choice, acquire, release and take-over routed to a pool, and
// the handle nodes kept in a pool's handle list.
#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

uint32_t L(uint8_t* base, uint32_t a) { return rex::Load32(base, a); }
void S(uint8_t* base, uint32_t a, uint32_t value) { rex::Store32(base, a, value); }
// The code -3 is sign-extended to 64 bits, so the whole register reads as negative.
constexpr uint64_t kNoMemory = uint64_t(int64_t(-3));

// Reads the table address from the manager, then the 4-byte entry: number 3 is the word at table +
// 12. Nothing is checked here, so the table must be built and the number must be below kPoolCount.
uint32_t Pool(uint8_t* base, uint32_t manager, uint32_t number) {
  return L(base, L(base, manager + voice_manager::kPools) + 4 * number);
}

// SndBVoiceManagerCreate(allocator, channel limit, capacities, count) -> manager or 0.
void SndBVoiceManagerCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = rex::Low32(ctx.r3), limit = rex::Low32(ctx.r4), capacities = rex::Low32(ctx.r5), count = rex::Low32(ctx.r6);
  uint32_t total = 0;
  // The total covers all pools: capacities 8, 16 and 4 give 28.
  for (uint32_t i = 0; i < count; ++i) total += L(base, capacities + 4 * i);
  const uint32_t manager = rex::CallGuestU32(ctx, base, ba::kSndBNewMode1, {voice_manager::kSize, allocator, addr::kSndBVoiceManagerTag, 8});
  if (manager == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgVoiceManagerNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  S(base, manager + voice_manager::kTotal, total);
  S(base, manager + voice_manager::kChannelLimit, limit);
  S(base, manager + voice_manager::kAllocator, allocator);
  // The table address has to be 0 before the build, because ReleasePools takes 0 to mean that
  // there is nothing to release.
  S(base, manager + voice_manager::kPools, 0);
  S(base, manager + voice_manager::kPoolCount, 0);
  // The virtual calls below are dispatched through the class word, so it must be in place before
  // the build slot is called.
  S(base, manager + voice_manager::kClass, addr::kSndBVoiceManagerClass);
  S(base, manager + voice_manager::kSequence, voice_manager::kSequenceStep);
  if (rex::Low32(rex::CallVirtual(ctx, base, manager, voice_manager::kSlotBuild, {capacities, count})) == 0) {
    // SndBTableBuild has already run the clean-up slot when it answers 0, so only the manager's
    // own block is left to delete.
    rex::CallVirtual(ctx, base, manager, voice_manager::kSlotDelete, {1});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = manager;
}

// SndBVoiceManagerDelete(manager, flags) -> manager.
void SndBVoiceManagerDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = rex::Low32(ctx.r3);
  // Puts the base class word back before the block goes. Pools are not touched here, so they must
  // have been released earlier. Bit 0 of the flags decides whether the memory is freed; the
  // address is returned in both cases.
  S(base, manager, addr::kSndBObj12Class);
  if (ctx.r4 & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {manager, voice_manager::kSize});
  ctx.r3 = manager;
}

void SndBVoiceManagerPoolRecords(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = L(base, Pool(base, rex::Low32(ctx.r3), rex::Low32(ctx.r4)) + voice_pool::kRecords);
}
// Unlike its two neighbours this answers the address of the field, not its content, so the caller
// can move the cursor in place.
void SndBVoiceManagerPoolCursor(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = Pool(base, rex::Low32(ctx.r3), rex::Low32(ctx.r4)) + voice_pool::kHandleCursor;
}
void SndBVoiceManagerFreeCount(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = L(base, Pool(base, rex::Low32(ctx.r3), rex::Low32(ctx.r4)) + voice_pool::kFreeCount);
}

// SndBVoiceManagerChoosePool(manager) -> the pool with the most free voices (lowest on ties).
void SndBVoiceManagerChoosePool(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = rex::Low32(ctx.r3);
  uint32_t best = 0, best_count = 0;
  const uint32_t count = L(base, manager + voice_manager::kPoolCount);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t free = L(base, Pool(base, manager, i) + voice_pool::kFreeCount);
    // The strict comparison keeps the lowest number on a tie: free counts 3, 5, 5 choose pool 1.
    // If no pool has a free voice the answer is pool 0, so the result does not promise that an
    // acquire will succeed.
    if (free > best_count) {
      best_count = free;
      best = i;
    }
  }
  // The number has to fit the low 8 bits of a handle value. The report does not stop the call: 256
  // would be reported and then answered as 0.
  if (best >= 255) rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgChoosePoolRange, uint64_t(int64_t(-1))});
  ctx.r3 = best & 0xFF;
}

// SndBVoiceManagerAcquire(manager, pool number, channels, kind) -> voice or 0.
void SndBVoiceManagerAcquire(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = rex::Low32(ctx.r3), number = rex::Low32(ctx.r4), channels = rex::Low32(ctx.r5), kind = rex::Low32(ctx.r6);
  // A request equal to the limit passes: with a limit of 6, 6 channels go on to the pool and 7 are
  // refused with a notice.
  if (L(base, manager + voice_manager::kChannelLimit) < channels) {
    rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, addr::kMsgAcquireChannels, channels});
    ctx.r3 = 0;
    return;
  }
  // The pool's answer stays in r3 and becomes the answer of this call.
  rex::CallGuest(ctx, base, addr::kSndBVoicePoolAcquire, {Pool(base, manager, number), channels, kind});
}

// SndBVoiceManagerRelease(manager, voice).
void SndBVoiceManagerRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = rex::Low32(ctx.r3), voice = rex::Low32(ctx.r4);
  // The voice carries the number of its pool, so the caller does not name one. That field is read
  // first, so the voice must not be null.
  rex::CallGuest(ctx, base, addr::kSndBVoicePoolRelease, {Pool(base, manager, L(base, voice + voice::kPoolNumber)), voice});
}

// SndBVoiceManagerSteal(manager, pool number, description, channels, kind, client key) -> voice or 0.
void SndBVoiceManagerSteal(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = rex::Low32(ctx.r3), number = rex::Low32(ctx.r4);
  rex::CallGuest(ctx, base, addr::kSndBVoicePoolSteal, {Pool(base, manager, number), ctx.r5, ctx.r6, ctx.r7, ctx.r8});
}

// Makes a handle node from the manager's allocator, or reports and answers 0.
uint32_t NewNode(PPCContext& ctx, uint8_t* base, uint32_t manager, uint32_t message) {
  // The alignment comes from a virtual slot, so a class with other needs can change it without
  // changing this code.
  const uint32_t alignment = rex::Low32(rex::CallVirtual(ctx, base, manager, voice_manager::kSlotHandleAlignment));
  // The node has to be deleted with this same size, as PurgeHandles and the pool teardown do.
  const uint32_t node = rex::CallGuestU32(ctx, base, ba::kSndBNew,
                                          {voice_handle::kSize, L(base, manager + voice_manager::kAllocator), 2, addr::kSndBHandleTag, alignment});
  if (node == 0) rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, message, kNoMemory});
  return node;
}

// Appends the node and sets the cursor back to the head of the list, so a reader that follows the
// cursor starts again at the oldest handle.
void FileNode(PPCContext& ctx, uint8_t* base, uint32_t pool, uint32_t node) {
  rex::CallGuest(ctx, base, addr::kSndBListAppend2, {pool + voice_pool::kHandles, node});
  S(base, pool + voice_pool::kHandleCursor, L(base, pool + voice_pool::kHandles + list::kFirst));
}

// SndBVoiceManagerNewHandle(manager) -> handle value (sequence | pool number) or 0.
void SndBVoiceManagerNewHandle(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = rex::Low32(ctx.r3);
  // The node is made before the sequence moves on, so a failed allocation uses up no sequence
  // value.
  const uint32_t node = NewNode(ctx, base, manager, addr::kMsgHandleNoMemory);
  if (node == 0) {
    ctx.r3 = 0;
    return;
  }
  rex::FillGuest(base, node, 0, 12);
  const uint32_t sequence = L(base, manager + voice_manager::kSequence);
  // The handle takes the current sequence and the manager keeps the next one. After the wrap it
  // restarts at one step, not at 0, which keeps 0 free as the failure answer. Values repeat after
  // a wrap.
  S(base, manager + voice_manager::kSequence, sequence >= voice_manager::kSequenceWrap ? voice_manager::kSequenceStep : sequence + voice_manager::kSequenceStep);
  // Choosing reserves no voice. With free counts 3 and 5, two handles made in a row both go to
  // pool 1, because the counts have not changed in between.
  const uint32_t number = rex::CallGuestU32(ctx, base, addr::kSndBVoiceManagerChoosePool, {manager});
  S(base, node + voice_handle::kPurge, 0);
  S(base, node + voice_handle::kKind, voice_handle::kAutomatic);
  S(base, node + voice_handle::kWord24, 0);
  S(base, node + voice_handle::kValue, number | sequence);
  FileNode(ctx, base, Pool(base, manager, number), node);
  ctx.r3 = number | sequence;
}

// SndBVoiceManagerPinHandle(manager, pool number) -> 1 or 0. An output group hands in the value of a
// handle made here (its sequence above the pool number in the low 8 bits), and the start command that
// the node becomes finds its link group by that whole value: the node keeps the value as given and
// joins the handle list of the pool its low 8 bits name. A pool outside the table gets no node.
void SndBVoiceManagerPinHandle(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = rex::Low32(ctx.r3), number = rex::Low32(ctx.r4);
  // A value of 0x0502 names pool 2, while the node below still stores 0x0502.
  const uint32_t pool = number & 0xFF;
  if (pool >= L(base, manager + voice_manager::kPoolCount)) {
    ctx.r3 = 0;
    return;
  }
  // Neither the sequence nor the pool choice is involved here; both are already part of the value
  // handed in.
  const uint32_t node = NewNode(ctx, base, manager, addr::kMsgPinHandleNoMemory);
  if (node == 0) {
    ctx.r3 = 0;
    return;
  }
  rex::FillGuest(base, node, 0, 12);
  S(base, node + voice_handle::kPurge, 0);
  S(base, node + voice_handle::kKind, voice_handle::kPinned);
  S(base, node + voice_handle::kValue, number);
  S(base, node + voice_handle::kWord24, 0);
  FileNode(ctx, base, Pool(base, manager, pool), node);
  ctx.r3 = 1;
}

// SndBVoiceManagerPurgeHandles(manager): deletes every marked handle of every pool.
void SndBVoiceManagerPurgeHandles(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = rex::Low32(ctx.r3);
  const uint32_t count = L(base, manager + voice_manager::kPoolCount);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t pool = Pool(base, manager, i);
    const uint32_t handles = pool + voice_pool::kHandles;
    for (uint32_t node = L(base, handles + list::kFirst); node != 0;) {
      // The next link is read first, because the node may be deleted below.
      const uint32_t next = L(base, node + list::kNodeNext);
      // Only the exact value 1 marks a handle for deletion.
      if (L(base, node + voice_handle::kPurge) == 1) {
        rex::CallGuest(ctx, base, bm::kSndBListRemove, {handles, node});
        rex::CallGuest(ctx, base, ba::kSndBDelete, {node, voice_handle::kSize});
      }
      node = next;
    }
    // The cursor may point at a node just deleted, so it is set again for each pool, even when
    // nothing was removed.
    S(base, pool + voice_pool::kHandleCursor, L(base, handles + list::kFirst));
  }
}

// SndBVoiceManagerReleasePools(manager): every pool torn down and deleted, then the table.
void SndBVoiceManagerReleasePools(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = rex::Low32(ctx.r3);
  const uint32_t table = L(base, manager + voice_manager::kPools);
  // With the table address at 0 a second call does nothing, and neither does a call after a failed
  // table allocation.
  if (table == 0) return;
  const uint32_t count = L(base, manager + voice_manager::kPoolCount);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t pool = L(base, table + 4 * i);
    // A table whose build stopped half-way holds zeros after the last pool made.
    if (pool != 0) {
      // The teardown must come first: the pool's delete frees only the pool's own block and not
      // what it owns.
      rex::CallGuest(ctx, base, addr::kSndBVoicePoolTeardown, {pool});
      rex::CallVirtual(ctx, base, pool, voice_pool::kSlotDelete, {1});
    }
    S(base, table + 4 * i, 0);
  }
  // The table goes last because the loop reads the pools from it. kPoolCount keeps its value, so
  // kPools is the word that tells whether pools exist.
  rex::CallGuest(ctx, base, ba::kSndBAllocatorFree, {L(base, manager + voice_manager::kAllocator), table});
  S(base, manager + voice_manager::kPools, 0);
}

}  // namespace
// These lines tie guest addresses to the functions above. Calls inside this code go by address
// too, as when NewHandle calls ChoosePool, so a routine needs its entry here to be reached.
REX_GUEST_FUNCTION(addr::kSndBVoiceManagerCreate, SndBVoiceManagerCreate)
REX_GUEST_FUNCTION(addr::kSndBVoiceManagerDelete, SndBVoiceManagerDelete)
REX_GUEST_FUNCTION(addr::kSndBVoiceManagerPoolRecords, SndBVoiceManagerPoolRecords)
REX_GUEST_FUNCTION(addr::kSndBVoiceManagerPoolCursor, SndBVoiceManagerPoolCursor)
REX_GUEST_FUNCTION(addr::kSndBVoiceManagerFreeCount, SndBVoiceManagerFreeCount)
REX_GUEST_FUNCTION(addr::kSndBVoiceManagerChoosePool, SndBVoiceManagerChoosePool)
REX_GUEST_FUNCTION(addr::kSndBVoiceManagerAcquire, SndBVoiceManagerAcquire)
REX_GUEST_FUNCTION(addr::kSndBVoiceManagerRelease, SndBVoiceManagerRelease)
REX_GUEST_FUNCTION(addr::kSndBVoiceManagerSteal, SndBVoiceManagerSteal)
REX_GUEST_FUNCTION(addr::kSndBVoiceManagerNewHandle, SndBVoiceManagerNewHandle)
REX_GUEST_FUNCTION(addr::kSndBVoiceManagerPinHandle, SndBVoiceManagerPinHandle)
REX_GUEST_FUNCTION(addr::kSndBVoiceManagerPurgeHandles, SndBVoiceManagerPurgeHandles)
REX_GUEST_FUNCTION(addr::kSndBVoiceManagerReleasePools, SndBVoiceManagerReleasePools)
}  // namespace game::sound_b_processing
