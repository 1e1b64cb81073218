// Voice pools: the manager's pool-table builder, the pool's construction, lock and build, and the
// acquisition, release and take-over of its voices.
#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_engine/addresses.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

uint32_t L(uint8_t* base, uint32_t a) { return rex::Load32(base, a); }
void S(uint8_t* base, uint32_t a, uint32_t value) { rex::Store32(base, a, value); }
constexpr uint64_t kNoMemory = uint64_t(int64_t(-3));

// ---- pool table, construction, locks ----

// SndBShutdownAndDelete(object): slot 3, then slot 0 with flags 1.
void SndBShutdownAndDelete(PPCContext& ctx, uint8_t* base) {
  // The object is copied out of r3 first, since the first virtual call may overwrite that
  // register. Slot 0 with bit 0 set frees the object, so it has to be the last call.
  const uint32_t object = rex::Low32(ctx.r3);
  rex::CallVirtual(ctx, base, object, 3);
  rex::CallVirtual(ctx, base, object, 0, {1});
}

// SndBTableBuild(object, source words, count) -> 1, or 0 after the object's clean-up slot.
void SndBTableBuild(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = rex::Low32(ctx.r3), sources = rex::Low32(ctx.r4), count = rex::Low32(ctx.r5);
  // This is the address of the allocator field, not the allocator; each use below loads the word
  // through it.
  const uint32_t allocator = object + voice_manager::kAllocator;
  const uint32_t table = rex::CallGuestU32(ctx, base, ba::kSndBAllocSlot0,
                                           {L(base, allocator), count * 4, addr::kSndBTableTag, 8});
  // The address is stored before it is tested, so the clean-up slot finds 0 in kPools when the
  // allocation failed.
  S(base, object + voice_manager::kPools, table);
  if (table == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgTableNoMemory, kNoMemory});
    rex::CallVirtual(ctx, base, object, voice_manager::kSlotCleanUp);
    ctx.r3 = 0;
    return;
  }
  S(base, object + voice_manager::kPoolCount, count);
  // Count and zeros must be in place before the first pool is made, so that a clean-up can walk
  // the full table. If entry 2 of 4 fails, entries 0 and 1 hold pools and entries 2 and 3 read 0.
  rex::FillGuest(base, table, 0, size_t(count) * 4);
  for (uint32_t i = 0; i < count; ++i) {
    // The table index is handed on as the pool number and ends up in the making of each voice.
    // That number is what later leads a released voice back to its pool, so index and number must
    // stay equal.
    const uint32_t entry = rex::Low32(rex::CallVirtual(ctx, base, object, voice_manager::kSlotFactory,
                                                       {L(base, allocator), L(base, sources + 4 * i), i}));
    S(base, table + 4 * i, entry);
    if (entry == 0) {
      rex::CallVirtual(ctx, base, object, voice_manager::kSlotCleanUp);
      ctx.r3 = 0;
      return;
    }
  }
  ctx.r3 = 1;
}

// SndBLookupTable72(object, index) -> the lock of pool index.
void SndBLookupTable72(PPCContext& ctx, uint8_t* base) {
  // The index is not checked against the count. The answer is 0 for a pool whose lock has not been
  // created.
  const uint32_t table = L(base, rex::Low32(ctx.r3) + voice_manager::kPools);
  ctx.r3 = L(base, L(base, table + 4 * rex::Low32(ctx.r4)) + voice_pool::kLock);
}

// SndBVoicePoolConstruct(object, allocator, capacity) -> object.
void SndBVoicePoolConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = rex::Low32(ctx.r3), allocator = rex::Low32(ctx.r4), capacity = rex::Low32(ctx.r5);
  S(base, object + voice_pool::kAllocator, allocator);
  S(base, object + voice_pool::kCapacity, capacity);
  S(base, object + voice_pool::kClass, addr::kSndBVoicePoolClass);
  // Clears every field from kRecords up to, but not including, kCallback. The teardown takes 0 to
  // mean "not made", so a field it tests must either lie in this range or be cleared by hand.
  rex::FillGuest(base, object + voice_pool::kRecords, 0, voice_pool::kCallback - voice_pool::kRecords);
  S(base, object + voice_pool::kCallback, rex::CallGuestU32(ctx, base, be::kSndBStaticInstance));
  // Set apart from the fill above; with 0 here SndBObjLockDestroy does nothing on a pool that
  // never got a lock.
  S(base, object + voice_pool::kLock, 0);
  ctx.r3 = object;
}

// SndBObjLockCreate(object) -> 1 or 0.
void SndBObjLockCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = rex::Low32(ctx.r3);
  // The lock is given memory inside the pool itself, so it has to be destroyed before the pool's
  // block is freed.
  const uint32_t lock = rex::CallGuestU32(ctx, base, ba::kSndBLockCreate, {object + voice_pool::kLockArea, voice_pool::kLockAreaSize});
  S(base, object + voice_pool::kLock, lock);
  ctx.r3 = lock != 0 ? 1 : 0;
}

// SndBObjLockDestroy(object).
void SndBObjLockDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = rex::Low32(ctx.r3);
  if (const uint32_t lock = L(base, object + voice_pool::kLock); lock != 0) {
    rex::CallGuest(ctx, base, ba::kSndBLockDestroy, {lock});
    // Clearing the word makes a second destroy do nothing.
    S(base, object + voice_pool::kLock, 0);
  }
}

// The object in r3 is not passed on; the answer comes back in r3 unchanged.
void SndBForwardWorkSize(PPCContext& ctx, uint8_t* base) { rex::CallGuest(ctx, base, be::kSndBWorkSizeA); }
void SndBForwardWorkSize2(PPCContext& ctx, uint8_t* base) {
  // Drops the object and moves the two remaining arguments down by one register.
  rex::CallGuest(ctx, base, be::kSndBWorkSizeB, {ctx.r4, ctx.r5});
}

// SndBObj12Delete(object, flags) -> object.
void SndBObj12Delete(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = rex::Low32(ctx.r3);
  S(base, object, addr::kSndBObj12Class);
  // The size handed back is a fixed 12, so an object allocated with another size needs its own
  // delete, as the manager and the pool have.
  if (ctx.r4 & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {object, 12});
  ctx.r3 = object;
}

// ---- the pool ----

// SndBVoicePoolFactory(-, allocator, capacity, number) -> pool or 0.
void SndBVoicePoolFactory(PPCContext& ctx, uint8_t* base) {
  // The manager in r3 is dropped and the other three arguments move down one place to suit
  // SndBVoicePoolCreate.
  rex::CallGuest(ctx, base, addr::kSndBVoicePoolCreate, {ctx.r4, ctx.r5, ctx.r6});
}

// SndBVoicePoolCreate(allocator, capacity, number) -> pool or 0.
void SndBVoicePoolCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = rex::Low32(ctx.r3), capacity = rex::Low32(ctx.r4), number = rex::Low32(ctx.r5);
  const uint32_t block = rex::CallGuestU32(ctx, base, ba::kSndBNewMode1, {voice_pool::kSize, allocator, addr::kSndBVoicePoolTag, 8});
  if (block == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgVoicePoolNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  // Construction comes before the build because the build reads the allocator and capacity from
  // the pool and calls its virtual slots, also on its failure path.
  rex::CallGuest(ctx, base, addr::kSndBVoicePoolConstruct, {block, allocator, capacity});
  if (rex::CallGuestU32(ctx, base, addr::kSndBVoicePoolInit, {block, number}) == 0) {
    // A failed build has already released its own parts, so only the block remains to be deleted.
    rex::CallVirtual(ctx, base, block, voice_pool::kSlotDelete, {1});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = block;
}

// Links a node in at the head of a list, as the modules' head insert does.
void InsertAtHead(PPCContext& ctx, uint8_t* base, uint32_t list, uint32_t node) {
  if (const uint32_t first = L(base, list + list::kFirst); first != 0) {
    // The notice does not stop the insert; both links are overwritten just below.
    if (L(base, node + list::kNodePrevious) != 0 || L(base, node + list::kNodeNext) != 0) {
      rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgListHeadNodeLinked});
    }
    S(base, node + list::kNodeNext, first);
    // The new node takes over the old head's previous link, which is 0 in an intact list.
    S(base, node + list::kNodePrevious, L(base, first + list::kNodePrevious));
    S(base, first + list::kNodePrevious, node);
  } else {
    if (L(base, list + list::kLast) != 0) rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgListLastSet});
    // In an empty list the node's own links are not written, so the node must arrive with both at
    // 0 for the list to end properly.
    S(base, list + list::kLast, node);
  }
  S(base, list + list::kFirst, node);
  S(base, list + list::kCount, L(base, list + list::kCount) + 1);
}

// SndBVoicePoolInit(pool, number) -> 1, or 0 with everything made released again.
void SndBVoicePoolInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t pool = rex::Low32(ctx.r3), number = rex::Low32(ctx.r4);
  const uint32_t allocator = L(base, pool + voice_pool::kAllocator), capacity = L(base, pool + voice_pool::kCapacity);
  // Each exit after a failed step goes through the full teardown. That works because every result
  // is stored in the pool before it is tested, so the teardown sees either a real address or 0.
  auto fail = [&] {
    rex::CallGuest(ctx, base, addr::kSndBVoicePoolTeardown, {pool});
    ctx.r3 = 0;
  };
  // Stores the block in the given pool field even when it is 0, and reports a failure only if a
  // message was given.
  auto allocate = [&](uint32_t field, uint32_t size, uint32_t tag, uint32_t alignment, uint32_t message) {
    const uint32_t block = rex::CallGuestU32(ctx, base, ba::kSndBAllocSlot0, {allocator, size, tag, alignment});
    S(base, pool + field, block);
    if (block == 0 && message != 0) rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, message, kNoMemory});
    return block;
  };

  const uint32_t voices = allocate(voice_pool::kVoices, capacity * 4, addr::kSndBVoiceTableTag, 8, addr::kMsgVoiceTableNoMemory);
  if (voices == 0) return fail();
  // A build that stops at voice 3 of 8 leaves zeros from entry 3 on, and the teardown skips those.
  rex::FillGuest(base, voices, 0, size_t(capacity) * 4);
  // The pool's class works out the size for all voices together, so one block from the allocator
  // serves the whole pool.
  const uint32_t size = rex::Low32(rex::CallVirtual(ctx, base, pool, voice_pool::kSlotWorkSize, {capacity}));
  const uint32_t area = allocate(voice_pool::kWorkArea, size, addr::kSndBPoolWorkTag, 8, addr::kMsgPoolWorkNoMemory);
  if (area == 0) return fail();
  // The heap is laid out inside the work area, and the voices are made from this heap, not from
  // the allocator. This fixes the order of release: voices, heap, area.
  const uint32_t heap = rex::CallGuestU32(ctx, base, ba::kSndBHeapCreate, {area, size});
  S(base, pool + voice_pool::kHeap, heap);
  if (heap == 0) return fail();
  for (uint32_t i = 0; i < capacity; ++i) {
    const uint32_t voice = rex::Low32(rex::CallVirtual(ctx, base, pool, voice_pool::kSlotMakeVoice, {heap, number}));
    S(base, voices + 4 * i, voice);
    if (voice == 0) return fail();
    // The list holds the address of the link inside the voice, so readers subtract voice::kLink to
    // get the voice back. Inserting at the head reverses the order: with a capacity of 3 the list
    // reads 2, 1, 0 and voice 2 is handed out first.
    InsertAtHead(ctx, base, pool + voice_pool::kFree, voice + voice::kLink);
  }
  const uint32_t alignment = rex::Low32(rex::CallVirtual(ctx, base, pool, voice_pool::kSlotRecordAlignment));
  // One block holds all records side by side; record i belongs to voice i of the voice table.
  const uint32_t records = allocate(voice_pool::kRecords, capacity * voice_record::kSize, addr::kSndBRecordTableTag, alignment,
                                    addr::kMsgRecordTableNoMemory);
  if (records == 0) return fail();
  for (uint32_t i = 0; i < capacity; ++i) {
    // Gives each record a first snapshot of its voice, so no record is left unset when the build
    // succeeds.
    rex::CallGuest(ctx, base, addr::kSndBVoiceRecordSnapshot, {L(base, voices + 4 * i), records + voice_record::kSize * i});
  }
  // This slot runs last, when voices, lists and records are all there for it to use. If it answers
  // 0, everything made so far is released.
  if (rex::Low32(rex::CallVirtual(ctx, base, pool, voice_pool::kSlotFinish)) == 0) return fail();
  ctx.r3 = 1;
}

// SndBVoicePoolTeardown(pool): releases what the build made; the free and busy lists stay as they are.
void SndBVoicePoolTeardown(PPCContext& ctx, uint8_t* base) {
  const uint32_t pool = rex::Low32(ctx.r3);
  const uint32_t allocator = L(base, pool + voice_pool::kAllocator);
  // This slot is called on every teardown, also when the build failed before the finish slot was
  // reached, so an implementation must cope with a finish that never ran.
  rex::CallVirtual(ctx, base, pool, voice_pool::kSlotUnfinish);
  const uint32_t handles = pool + voice_pool::kHandles;
  // The head is read afresh each time round, and the loop ends because each removal moves it on.
  while (const uint32_t node = L(base, handles + list::kFirst)) {
    rex::CallGuest(ctx, base, bm::kSndBListRemove, {handles, node});
    rex::CallGuest(ctx, base, ba::kSndBDelete, {node, voice_handle::kSize});
  }
  // The nodes are gone, so the cursor must not keep pointing at one.
  S(base, pool + voice_pool::kHandleCursor, 0);
  if (const uint32_t records = L(base, pool + voice_pool::kRecords); records != 0) {
    rex::CallGuest(ctx, base, ba::kSndBAllocatorFree, {allocator, records});
    S(base, pool + voice_pool::kRecords, 0);
  }
  const uint32_t voices = L(base, pool + voice_pool::kVoices), capacity = L(base, pool + voice_pool::kCapacity);
  if (voices != 0) {
    for (uint32_t i = 0; i < capacity; ++i) {
      if (const uint32_t voice = L(base, voices + 4 * i); voice != 0) {
        // The voices live in the pool's heap, so they are destroyed while that heap still exists.
        rex::CallVirtual(ctx, base, pool, voice_pool::kSlotDestroyVoice, {voice});
        S(base, voices + 4 * i, 0);
      }
    }
  }
  if (const uint32_t heap = L(base, pool + voice_pool::kHeap); heap != 0) {
    // The heap goes before the work area, because it was created inside that memory.
    rex::CallGuest(ctx, base, ba::kSndBHeapReleaseAll, {heap});
    S(base, pool + voice_pool::kHeap, 0);
  }
  if (const uint32_t area = L(base, pool + voice_pool::kWorkArea); area != 0) {
    rex::CallGuest(ctx, base, ba::kSndBAllocatorFree, {allocator, area});
    S(base, pool + voice_pool::kWorkArea, 0);
  }
  if (voices != 0) {
    rex::CallGuest(ctx, base, ba::kSndBAllocatorFree, {allocator, voices});
    // Each released field is now 0, so a second teardown would run only the unfinish slot and find
    // nothing else to release.
    S(base, pool + voice_pool::kVoices, 0);
  }
}

// SndBVoicePoolAcquire(pool, channels, kind) -> a free voice with both buffers, or 0.
void SndBVoicePoolAcquire(PPCContext& ctx, uint8_t* base) {
  const uint32_t pool = rex::Low32(ctx.r3), channels = rex::Low32(ctx.r4), kind = rex::Low32(ctx.r5);
  const uint32_t first = L(base, pool + voice_pool::kFree + list::kFirst);
  // The last test covers a link that belongs to voice address 0: taking kLink off it would give a
  // null voice.
  if (L(base, pool + voice_pool::kFreeCount) == 0 || first == 0 || first == voice::kLink) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t voice = first - voice::kLink;
  const uint32_t allocator = L(base, pool + voice_pool::kAllocator);
  const uint32_t size0 = rex::Low32(rex::CallVirtual(ctx, base, pool, voice_pool::kSlotBuffer0Size));
  // The voice stays on the free list while its buffers are allocated, so a failure needs no change
  // to either list.
  if (rex::CallGuestU32(ctx, base, addr::kSndBVoiceAllocBuffer, {voice, allocator, size0, 0}) == 0) {
    rex::CallGuest(ctx, base, addr::kSndBVoiceFreeBuffers, {voice});
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgAcquireBuffer0NoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  // Only this second buffer depends on the request; the size of buffer 0 was asked for without
  // arguments.
  const uint32_t size1 = rex::Low32(rex::CallVirtual(ctx, base, pool, voice_pool::kSlotBuffer1Size, {channels, kind}));
  if (rex::CallGuestU32(ctx, base, addr::kSndBVoiceAllocBuffer, {voice, allocator, size1, 1}) == 0) {
    // Buffer 0 was already obtained here, and this call gives it back so that a free voice holds
    // no buffers.
    rex::CallGuest(ctx, base, addr::kSndBVoiceFreeBuffers, {voice});
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgAcquireBuffer1NoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  // Both lists use the same link words in the voice, so it has to leave one before it joins the
  // other. It joins the busy list at the end, behind the voices taken earlier.
  rex::CallGuest(ctx, base, bm::kSndBListRemove, {pool + voice_pool::kFree, voice + voice::kLink});
  rex::CallGuest(ctx, base, addr::kSndBListAppend2, {pool + voice_pool::kBusy, voice + voice::kLink});
  ctx.r3 = voice;
}

// SndBVoicePoolRelease(pool, voice): back to the end of the free list, without buffers, queue reset.
void SndBVoicePoolRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t pool = rex::Low32(ctx.r3), voice = rex::Low32(ctx.r4);
  // A null voice must give a null node; adding kLink to 0 would give a small address that looks
  // like a real node.
  const uint32_t node = voice != 0 ? voice + voice::kLink : 0;
  rex::CallGuest(ctx, base, bm::kSndBListRemove, {pool + voice_pool::kBusy, node});
  if (voice == 0) return;  // the list routine has refused the null node with a notice
  // Acquire takes from the head, so a voice released now is reused only after the voices already
  // waiting.
  rex::CallGuest(ctx, base, addr::kSndBListAppend2, {pool + voice_pool::kFree, node});
  // Restores what Acquire expects: a voice on the free list has no buffers and a queue in its
  // reset state.
  rex::CallGuest(ctx, base, addr::kSndBVoiceFreeBuffers, {voice});
  rex::CallGuest(ctx, base, addr::kSndBVoiceQueueReset, {voice});
}

// SndBVoicePoolSteal(pool, description, channels, kind, client key) -> the voice taken over, or 0.
void SndBVoicePoolSteal(PPCContext& ctx, uint8_t* base) {
  const uint32_t pool = rex::Low32(ctx.r3), description = rex::Low32(ctx.r4), channels = rex::Low32(ctx.r5), kind = rex::Low32(ctx.r6);
  const uint32_t client_key = rex::Low32(ctx.r7);
  // Two kinds are in play: this one, from the description, selects which voices may be taken,
  // while the kind argument only helps to size buffer 1.
  const uint32_t wanted_kind = L(base, description + player_desc::kKind);
  // Priorities are compared as signed numbers, so -1 ranks below 0.
  const int32_t priority = int32_t(L(base, description + player_desc::kPriority));
  uint32_t victim = 0;
  for (uint32_t node = L(base, pool + voice_pool::kBusy + list::kFirst); node != 0; node = L(base, node + list::kNodeNext)) {
    const uint32_t voice = node - voice::kLink;
    const uint32_t owner = L(base, voice + voice::kOwner);
    // A voice without a player, or whose player is of another kind, is passed over.
    if (owner == 0 || L(base, owner + player::kKind) != wanted_kind) continue;
    const int32_t busy = int32_t(L(base, voice + voice::kPriority));
    if (victim == 0 ? busy <= priority : busy < priority) victim = voice;
  }
  // No match is an ordinary outcome and is answered with 0 and no report.
  if (victim == 0) {
    ctx.r3 = 0;
    return;
  }
  // The buffer grows first: the take-over is announced only once it cannot fail any more.
  const uint32_t size1 = rex::Low32(rex::CallVirtual(ctx, base, pool, voice_pool::kSlotBuffer1Size, {channels, kind}));
  // On failure the victim keeps its player and its place in the busy list. Buffer 0 needs no
  // change, because its size does not depend on the request.
  if (rex::CallGuestU32(ctx, base, addr::kSndBVoiceGrowBuffer1, {victim, L(base, pool + voice_pool::kAllocator), size1}) == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgStealBufferNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  const uint32_t callback = L(base, pool + voice_pool::kCallback);
  // Two words must be set: the pool's pointer to the callback object, and that object's first
  // word.
  if (callback != 0 && L(base, callback) != 0) {
    rex::GuestStackFrame frame(ctx, base, 12);
    const uint32_t record = frame.Local();
    S(base, record, 1);
    S(base, record + 4, client_key);
    // The record holds 1, the new client's key and the present client's key. It is sent before the
    // voice is taken from its player. The record lives in a stack frame that ends with this block,
    // so a receiver must not keep its address.
    S(base, record + 8, L(base, victim + voice::kClientKey));
    rex::CallGuest(ctx, base, be::kSndBInvokeCallback, {callback, record});
  }
  rex::CallGuest(ctx, base, addr::kSndBVoiceRestart, {victim});
  const uint32_t queue = L(base, victim + voice::kQueue);
  // SndBVoiceRestart put the head word back after its reset, so this test still sees the value
  // from before the take-over. A head of 1 gets a full reset; otherwise the queue is marked as
  // restarted and its other control bits are kept.
  if (L(base, queue + voice_queue::kHead) == 1) {
    rex::CallGuest(ctx, base, addr::kSndBVoiceQueueReset, {victim});
  } else {
    S(base, queue + voice_queue::kControl, L(base, queue + voice_queue::kControl) | voice_queue::kRestarted);
  }
  // Taking the voice out and appending it again moves it to the end of the busy list, as if it had
  // just been acquired. The free list is not involved.
  rex::CallGuest(ctx, base, bm::kSndBListRemove, {pool + voice_pool::kBusy, victim + voice::kLink});
  rex::CallGuest(ctx, base, addr::kSndBListAppend2, {pool + voice_pool::kBusy, victim + voice::kLink});
  ctx.r3 = victim;
}

// SndBVoiceRestart(voice): away from its player, queue reset keeping the head word.
void SndBVoiceRestart(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = rex::Low32(ctx.r3);
  // A voice without a player has nothing to be released from.
  if (const uint32_t owner = L(base, voice + voice::kOwner); owner != 0) {
    // The player is passed, not the voice, and it lets go before the queue is reset.
    rex::CallGuest(ctx, base, addr::kSndBPlayerReleaseVoice, {owner});
  }
  const uint32_t queue = L(base, voice + voice::kQueue);
  // The head word is saved across the reset because the reset does not keep it; Steal tests it
  // afterwards.
  const uint32_t head = L(base, queue + voice_queue::kHead);
  rex::CallGuest(ctx, base, addr::kSndBVoiceQueueReset, {voice});
  S(base, queue + voice_queue::kHead, head);
}

// SndBVoicePoolMakeVoice(-, heap, number) -> voice or 0.
void SndBVoicePoolMakeVoice(PPCContext& ctx, uint8_t* base) {
  // Drops the pool in r3 and passes the heap and the pool number on, so the new voice knows which
  // pool it belongs to.
  rex::CallGuest(ctx, base, addr::kSndBVoiceCreate, {ctx.r4, ctx.r5});
}

// Pool slot 2: a voice made by slot 1 goes with its records.
void SndBVoicePoolDestroyVoice(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = rex::Low32(ctx.r4);
  // The records go first, since this slot needs a voice that still exists and the delete slot ends
  // it. The pool in r3 is not used.
  rex::CallVirtual(ctx, base, voice, voice_base::kSlotReleaseRecords);
  rex::CallVirtual(ctx, base, voice, voice_base::kSlotDelete, {1});
}

// SndBVoicePoolDelete(pool, flags) -> pool.
void SndBVoicePoolDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t pool = rex::Low32(ctx.r3);
  S(base, pool, addr::kSndBVoicePoolClass);
  // Frees the pool's block alone, and only when bit 0 is set. Whatever the pool owns must have
  // gone through SndBVoicePoolTeardown before this.
  if (ctx.r4 & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {pool, voice_pool::kSize});
  ctx.r3 = pool;
}

}  // namespace
// The bindings for pool routines. The manager reaches acquire, release, steal and teardown by
// these addresses, so a change to the arguments of one of them has to be made on both sides.
REX_GUEST_FUNCTION(addr::kSndBShutdownAndDelete, SndBShutdownAndDelete)
REX_GUEST_FUNCTION(addr::kSndBTableBuild, SndBTableBuild)
REX_GUEST_FUNCTION(addr::kSndBLookupTable72, SndBLookupTable72)
REX_GUEST_FUNCTION(addr::kSndBVoicePoolConstruct, SndBVoicePoolConstruct)
REX_GUEST_FUNCTION(addr::kSndBObjLockCreate, SndBObjLockCreate)
REX_GUEST_FUNCTION(addr::kSndBObjLockDestroy, SndBObjLockDestroy)
REX_GUEST_FUNCTION(addr::kSndBForwardWorkSize, SndBForwardWorkSize)
REX_GUEST_FUNCTION(addr::kSndBForwardWorkSize2, SndBForwardWorkSize2)
REX_GUEST_FUNCTION(addr::kSndBObj12Delete, SndBObj12Delete)
REX_GUEST_FUNCTION(addr::kSndBVoicePoolFactory, SndBVoicePoolFactory)
REX_GUEST_FUNCTION(addr::kSndBVoicePoolCreate, SndBVoicePoolCreate)
REX_GUEST_FUNCTION(addr::kSndBVoicePoolInit, SndBVoicePoolInit)
REX_GUEST_FUNCTION(addr::kSndBVoicePoolTeardown, SndBVoicePoolTeardown)
REX_GUEST_FUNCTION(addr::kSndBVoicePoolAcquire, SndBVoicePoolAcquire)
REX_GUEST_FUNCTION(addr::kSndBVoicePoolRelease, SndBVoicePoolRelease)
REX_GUEST_FUNCTION(addr::kSndBVoicePoolSteal, SndBVoicePoolSteal)
REX_GUEST_FUNCTION(addr::kSndBVoiceRestart, SndBVoiceRestart)
REX_GUEST_FUNCTION(addr::kSndBVoicePoolMakeVoice, SndBVoicePoolMakeVoice)
REX_GUEST_FUNCTION(addr::kSndBVoicePoolDestroyVoice, SndBVoicePoolDestroyVoice)
REX_GUEST_FUNCTION(addr::kSndBVoicePoolDelete, SndBVoicePoolDelete)
}  // namespace game::sound_b_processing
