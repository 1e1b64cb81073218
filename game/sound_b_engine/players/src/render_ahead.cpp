// Render-ahead outputs: a ring of 16 x 128-sample slots on a mix buffer set, filled by a worker thread
// of the library's thread service that updates the player pool and renders the send table's tree once
// per slot, and emptied by the consumer's Render. The placed variant also moves its worker to a
// processor and gives it a priority.
#include <algorithm>
#include <array>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "game/sound_b_engine/addresses.h"
#include "game/sound_b_engine/player_layouts.h"
#include "players_internal.h"
#include "rex/atomic_word.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound_b_engine {
namespace {

// Keeps finished audio one or more slots ahead of its consumer. SndBRenderAheadStep fills the slot
// at the write index and then raises the fill count; SndBRenderAheadRender copies the slot at the
// read index, then lowers the count and wakes the worker if there is room. After construction each
// side changes only its own index, so the fill count is the one ring word both threads change. A
// create routine constructs the object, sets its class word and runs Init, which acquires the
// buffers, renderer, link, lock, event and finally the thread. Finalize gives these back and must
// run before Delete, which handles only class words and the object's memory.
constexpr uint64_t kInconsistent = uint64_t(int64_t(-1));
// Buffer counts a set accepts: far more than any output asks, and small enough that the table's size
// stays within 32 bits.
constexpr int32_t kMaxBuffers = 1 << 24;

// The slot count is read by both threads without the lock: an atomic word.
rex::AtomicWord32 Filled(uint8_t* base, uint32_t object) { return rex::AtomicWord32(base, object + render_ahead::kFilled); }
// A plain load is enough here: the slot count is written in the constructor, before the worker
// thread exists, and stays the same afterwards.
uint32_t Slots(const uint8_t* base, uint32_t object) { return rex::Load32(base, object + render_ahead::kBufferCount); }

// SndBMixBufferSetConstruct (r3 object, r4 allocator, r5 owner word, r6 a, r7 b, r8 count).
void SndBMixBufferSetConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  rex::Store32(base, object + render_ahead::kClass, addr::kSndBMixBufferSetClass);
  rex::Store32(base, object + render_ahead::kOwnerWord, uint32_t(ctx.r5));
  rex::Store32(base, object + render_ahead::kAllocator, uint32_t(ctx.r4));
  rex::Store32(base, object + render_ahead::kDimA, uint32_t(ctx.r6));
  rex::Store32(base, object + render_ahead::kDimB, uint32_t(ctx.r7));
  rex::Store32(base, object + render_ahead::kBufferCount, uint32_t(ctx.r8));
  // A zero table word means nothing is allocated. SndBMixBufferSetFree returns at once on it, so a
  // set whose allocation never ran can still be finalized.
  rex::Store32(base, object + render_ahead::kBuffers, 0);
  rex::Store32(base, object + render_ahead::kWord44, 4);
}

// Puts the set's own class word back before the base destructor runs, since a derived class had
// stored its own over it. It does not free the buffers itself, so SndBMixBufferSetFree has to run
// earlier, while the table can still be reached.
void SndBMixBufferSetDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  rex::Store32(base, object + render_ahead::kClass, addr::kSndBMixBufferSetClass);
  rex::CallGuest(ctx, base, bp::kSndBBaseDestruct, {object});
}

// SndBMixBufferSetAllocate (r3 object, r4 alignment) -> r3 1, or 0 with nothing left.
void SndBMixBufferSetAllocate(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3), alignment = uint32_t(ctx.r4);
  const uint32_t allocator = rex::Load32(base, object + render_ahead::kAllocator);
  const int32_t count = int32_t(rex::Load32(base, object + render_ahead::kBufferCount));
  // The cast makes the product 64 bits wide, so the limit check below sees the real size: 65536 x
  // 65536 samples count as 2^34 bytes, where 32-bit arithmetic would give 0. For a render-ahead
  // ring, 16 x 128 x 4 is 8192 bytes a slot.
  const uint64_t bytes = uint64_t(rex::Load32(base, object + render_ahead::kDimA)) * rex::Load32(base, object + render_ahead::kDimB) * 4;
  // Each failure takes the same way out: report, give back through the object's free slot whatever
  // was already allocated, return 0. The caller has nothing to undo.
  auto fail = [&](uint32_t message) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, message, kNoMemory});
    rex::CallVirtual(ctx, base, object, render_ahead::kSlotFree);
    ctx.r3 = 0;
  };
  // A count with its top bit set reads as negative and is refused here, before it can shape the
  // table's size or a loop bound.
  if (count < 0 || count > kMaxBuffers || bytes > 0xFFFFFFF0u) return fail(addr::kMsgMixBufferTableNoMemory);
  const uint32_t table = uint32_t(rex::CallGuest(ctx, base, ba::kSndBAllocSlot0, {allocator, uint32_t(count) * 4, addr::kMixBufferTag, alignment}));
  // Stored before the null check and before any buffer is allocated, because the free routine
  // finds the buffers through this field.
  rex::Store32(base, object + render_ahead::kBuffers, table);
  if (table == 0) return fail(addr::kMsgMixBufferTableNoMemory);
  // The whole table is cleared before the first buffer is requested. If the third of four
  // allocations fails, entries 0 and 1 hold buffers and entries 2 and 3 are 0, so the free routine
  // releases two buffers and skips the rest instead of freeing leftover memory contents.
  for (int32_t i = 0; i < count; ++i) rex::Store32(base, table + 4 * uint32_t(i), 0);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t buffer = uint32_t(rex::CallGuest(ctx, base, ba::kSndBAllocSlot0, {allocator, uint32_t(bytes), addr::kMixBufferTag, alignment}));
    rex::Store32(base, table + 4 * uint32_t(i), buffer);
    if (buffer == 0) return fail(addr::kMsgMixBufferNoMemory);
  }
  ctx.r3 = 1;
}

// SndBMixBufferSetFree (r3 object): every buffer, then the table; again without effect.
void SndBMixBufferSetFree(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  const uint32_t table = rex::Load32(base, object + render_ahead::kBuffers);
  if (table == 0) return;
  const uint32_t allocator = rex::Load32(base, object + render_ahead::kAllocator);
  // Uses the same ceiling as the allocation, so the loop stays within the largest table that could
  // have been made. A negative count gives no passes at all.
  const int32_t count = std::min(int32_t(rex::Load32(base, object + render_ahead::kBufferCount)), kMaxBuffers);
  for (int32_t i = 0; i < count; ++i) {
    if (const uint32_t buffer = rex::Load32(base, table + 4 * uint32_t(i)); buffer != 0) {
      rex::CallGuest(ctx, base, ba::kSndBAllocatorFree, {allocator, buffer});
      rex::Store32(base, table + 4 * uint32_t(i), 0);
    }
  }
  // The table goes last, since the loop above reads the buffer addresses from it. Clearing the
  // field afterwards is what turns a second call into a no-op.
  rex::CallGuest(ctx, base, ba::kSndBAllocatorFree, {allocator, table});
  rex::Store32(base, object + render_ahead::kBuffers, 0);
}

// Bit 0 of r4 decides whether the memory is given back too; without it the object is only
// destructed. The size passed is the set's own, so an object of a derived class needs its own
// delete routine. r3 returns the address even when the memory is gone, so it must not be followed
// then.
void SndBMixBufferSetDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  const uint32_t flags = uint32_t(ctx.r4);
  rex::CallGuest(ctx, base, addr::kSndBMixBufferSetDestruct, {object});
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {object, render_ahead::kSetSize});
  ctx.r3 = object;
}

// SndBRenderAheadConstruct (r3 object, r4 allocator, r5 owner word, r6 config). A buffering below one
// block still gets one slot, so the ring always has a slot to step over.
void SndBRenderAheadConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3), config = uint32_t(ctx.r6);
  // The comparison is unsigned, so 0 is the only value raised to 1. A config word with its top bit
  // set stays as it is and is refused later by SndBMixBufferSetAllocate as a negative count.
  const uint32_t slots = std::max(rex::Load32(base, config + render_ahead::kCfgSlotCount), 1u);
  rex::CallGuest(ctx, base, addr::kSndBMixBufferSetConstruct, {object, ctx.r4, ctx.r5, render_ahead::kChannels, render_ahead::kFrames, slots});
  // Must follow the base constructor, which has just stored the mix buffer set's class word in the
  // same place.
  rex::Store32(base, object + render_ahead::kClass, addr::kSndBRenderAheadClass);
  // Zero in a handle field means not acquired, which lets Finalize run after Init stopped at any
  // point. Both indexes start at slot 0 with a fill count of 0. The indexes are equal in a full
  // ring as well as in an empty one, so only the count tells the two apart.
  for (uint32_t w : {render_ahead::kRenderer, render_ahead::kLink, render_ahead::kLock, render_ahead::kEvent, render_ahead::kThread, render_ahead::kFilled, render_ahead::kReadIndex, render_ahead::kWriteIndex}) {
    rex::Store32(base, object + w, 0);
  }
  rex::Store32(base, object + render_ahead::kParam, rex::Load32(base, config + render_ahead::kCfgParam));
}

// Stops no thread and releases no handle. SndBRenderAheadFinalize must have run before, or the
// worker would go on using an object that is being taken apart.
void SndBRenderAheadDestruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  rex::Store32(base, object + render_ahead::kClass, addr::kSndBRenderAheadClass);
  rex::CallGuest(ctx, base, addr::kSndBMixBufferSetDestruct, {object});
}

// Works like the set's delete routine but passes the full render-ahead size, which also covers the
// lock, event and thread areas inside the object.
void SndBRenderAheadDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  const uint32_t flags = uint32_t(ctx.r4);
  rex::CallGuest(ctx, base, addr::kSndBRenderAheadDestruct, {object});
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {object, render_ahead::kSize});
  ctx.r3 = object;
}

// Allocates and constructs a render-ahead object of the given class and runs its Init.
void CreateWith(PPCContext& ctx, uint8_t* base, uint32_t object_class, uint32_t message) {
  // The arguments are copied out before the first guest call, because every such call loads its
  // own arguments into the same registers.
  const uint32_t allocator = uint32_t(ctx.r3), owner = uint32_t(ctx.r4), config = uint32_t(ctx.r5);
  const uint32_t object = uint32_t(rex::CallGuest(ctx, base, ba::kSndBNewMode1, {render_ahead::kSize, allocator, addr::kRenderAheadTag, 8}));
  if (object == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, message, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  rex::CallGuest(ctx, base, addr::kSndBRenderAheadConstruct, {object, allocator, owner, config});
  // The constructor leaves the plain render-ahead class word, so the requested class is stored
  // after it and before the virtual Init. With the order changed, a placed worker would run the
  // plain Init and never get its processor or priority.
  rex::Store32(base, object + render_ahead::kClass, object_class);
  // A failed Init has already finalized the object, so just the delete is left to do; flag 1 makes
  // it return the memory as well.
  if (rex::CallVirtual(ctx, base, object, render_ahead::kSlotInit, {config}) == 0) {
    rex::CallVirtual(ctx, base, object, render_ahead::kSlotDelete, {1});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = object;
}

// SndBRenderAheadCreate (r3 allocator, r4 owner word, r5 config) -> r3 object or 0.
void SndBRenderAheadCreate(PPCContext& ctx, uint8_t* base) { CreateWith(ctx, base, addr::kSndBRenderAheadClass, addr::kMsgRenderAheadNoMemory); }
// SndBPlacedMixWorkerCreate (r3 allocator, r4 owner word, r5 config) -> r3 object or 0.
void SndBPlacedMixWorkerCreate(PPCContext& ctx, uint8_t* base) {
  CreateWith(ctx, base, addr::kSndBPlacedMixWorkerClass, addr::kMsgPlacedWorkerNoMemory);
}

// SndBRenderAheadFinalize (r3 object): the worker first, then event, lock, link, renderer, buffers.
void SndBRenderAheadFinalize(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  // Releases one handle if the field holds one, then clears the field. A repeated Finalize
  // therefore finds zeros and releases nothing twice, which the placed worker's failed Init relies
  // on.
  auto release = [&](uint32_t field, uint32_t routine) {
    if (const uint32_t held = rex::Load32(base, object + field); held != 0) {
      rex::CallGuest(ctx, base, routine, {held});
      rex::Store32(base, object + field, 0);
    }
  };
  // The worker waits on the event, takes the lock and writes into the buffers through the
  // renderer's pool, so it has to be stopped before any of them goes.
  release(render_ahead::kThread, ba::kSndBThreadStop);
  release(render_ahead::kEvent, ba::kSndBEventDestroy);
  release(render_ahead::kLock, ba::kSndBLockDestroy);
  const uint32_t renderer = rex::Load32(base, object + render_ahead::kRenderer);
  // Detaching needs the send table's address, which is read from the renderer, so it happens while
  // the renderer is still held.
  if (const uint32_t link = rex::Load32(base, object + render_ahead::kLink); renderer != 0 && link != 0) {
    rex::CallGuest(ctx, base, bp::kSndBTreeDetach, {rex::Load32(base, renderer + render_ahead::kRendererSendTable), object, link});
    rex::Store32(base, object + render_ahead::kLink, 0);
  }
  if (renderer != 0) {
    rex::CallVirtual(ctx, base, renderer, render_ahead::kRendererSlotRelease);
    rex::Store32(base, object + render_ahead::kRenderer, 0);
  }
  rex::CallVirtual(ctx, base, object, render_ahead::kSlotFree);
}

// SndBRenderAheadInit (r3 object, r4 config) -> r3 1, or 0 finalized after a report.
void SndBRenderAheadInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3), config = uint32_t(ctx.r4);
  const uint32_t allocator = rex::Load32(base, object + render_ahead::kAllocator);
  auto fail = [&](uint32_t message, uint64_t code) {
    if (message != 0) rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, message, code});
    rex::CallGuest(ctx, base, addr::kSndBRenderAheadFinalize, {object});
    ctx.r3 = 0;
  };
  // Message 0 skips the report, because the allocation has already made its own. The argument 16
  // is the alignment asked for the table and for each buffer.
  if (rex::CallVirtual(ctx, base, object, render_ahead::kSlotAllocate, {16}) == 0) return fail(0, 0);
  const uint32_t ports = rex::Load32(base, config + render_ahead::kCfgPortTable), port = rex::Load32(base, config + render_ahead::kCfgPort);
  // Two steps: the port table holds the address of an array of 4-byte entry addresses, and the
  // port number selects one of them. The number is used as it comes, so the config must name a
  // port that the table has.
  const uint32_t entry = rex::Load32(base, rex::Load32(base, ports + render_ahead::kPortEntries) + 4 * port);
  const uint32_t word_b = uint32_t(rex::CallGuest(ctx, base, bp::kSndBLookupTable72, {ports, port}));
  // The float argument travels in f1, outside the list of integer arguments, so it is set just
  // before the call that takes it.
  ctx.f1 = rex::LoadF32(base, config + render_ahead::kCfgParam);
  const uint32_t renderer = uint32_t(rex::CallGuest(
      ctx, base, bp::kSndBSourceHolderCreate,
      {allocator, addr::kRenderAheadRendererTag, rex::Load32(base, config + render_ahead::kCfgArgA), rex::Load32(base, config + render_ahead::kCfgArgB),
       rex::Load32(base, entry + render_ahead::kEntryWordA), entry + render_ahead::kEntryRecord, 0, word_b}));
  // Every handle in this routine is stored before it is tested or used, so that a later failure
  // lets Finalize find and release it.
  rex::Store32(base, object + render_ahead::kRenderer, renderer);
  if (renderer == 0) return fail(addr::kMsgRenderAheadRenderer, kNoMemory);
  const uint32_t link = uint32_t(rex::CallGuest(ctx, base, bm::kSndBListCreate, {allocator}));
  rex::Store32(base, object + render_ahead::kLink, link);
  if (link == 0) return fail(addr::kMsgRenderAheadLink, kNoMemory);
  // The link joins the renderer's send table right after its creation, with no failure exit
  // between. Finalize can therefore take a nonzero link as one that is attached.
  rex::CallGuest(ctx, base, bp::kSndBTreeLinkFirst, {rex::Load32(base, renderer + render_ahead::kRendererSendTable), link});
  // The lock gets space inside the object, and so do the event and the thread below, so the
  // object's memory must outlive all three. A failure of these is reported with kInconsistent, not
  // as a lack of memory.
  const uint32_t lock = uint32_t(rex::CallGuest(ctx, base, ba::kSndBLockCreate, {object + render_ahead::kLockArea, render_ahead::kAreaSize}));
  rex::Store32(base, object + render_ahead::kLock, lock);
  if (lock == 0) return fail(addr::kMsgRenderAheadLock, kInconsistent);
  const uint32_t event = uint32_t(rex::CallGuest(ctx, base, ba::kSndBEventCreate, {object + render_ahead::kEventArea, render_ahead::kAreaSize}));
  rex::Store32(base, object + render_ahead::kEvent, event);
  if (event == 0) return fail(addr::kMsgRenderAheadEvent, kInconsistent);
  // The parameter block starts out all zero, so the fields not named below reach the thread
  // service as 0. The body, wait and wake routines each get the object as their argument.
  std::array<uint32_t, sound_b_processing::thread_params::kSize / 4> words{};
  words[sound_b_processing::thread_params::kBody / 4] = addr::kSndBRenderAheadThreadBody;
  words[sound_b_processing::thread_params::kBodyArg / 4] = object;
  words[sound_b_processing::thread_params::kWait / 4] = addr::kSndBRenderAheadWait;
  words[sound_b_processing::thread_params::kWaitArg / 4] = object;
  words[sound_b_processing::thread_params::kWake / 4] = addr::kSndBRenderAheadWake;
  words[sound_b_processing::thread_params::kWakeArg / 4] = object;
  words[sound_b_processing::thread_params::kName / 4] = addr::kRenderAheadThreadName;
  // Passes the block by value, two words to a 64-bit register with the earlier word in the upper
  // half: pair(0) is words 0 and 1, pair(5) is words 10 and 11. The block must therefore be at
  // least 12 words long.
  auto pair = [&](int i) { return (uint64_t(words[2 * i]) << 32) | words[2 * i + 1]; };
  // The thread comes last because its body may run as soon as it exists, and SndBRenderAheadStep
  // expects the buffers, renderer, link, lock and event to be in place.
  const uint32_t thread = uint32_t(rex::CallGuest(
      ctx, base, ba::kSndBThreadCreate, {object + render_ahead::kThreadArea, render_ahead::kThreadAreaSize, pair(0), pair(1), pair(2), pair(3), pair(4), pair(5)}));
  rex::Store32(base, object + render_ahead::kThread, thread);
  if (thread == 0) return fail(addr::kMsgRenderAheadThread, kInconsistent);
  ctx.r3 = 1;
}

// SndBRenderAheadStep (r3 object) -> r3 1 while slots stay free, 0 when the ring is full.
void SndBRenderAheadStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  const uint32_t slots = Slots(base, object);
  // Only this routine raises the count, so a slot found free here stays free during rendering; the
  // consumer can only free more of them.
  if (Filled(base, object).Load(std::memory_order_acquire) >= slots) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t pool = rex::Load32(base, rex::Load32(base, object + render_ahead::kRenderer) + render_ahead::kRendererPool);
  // The pool's lock is held over both the update and the render, so that nobody else taking that
  // lock can change players between the two. Each rendered slot goes with exactly one pool update.
  rex::CallVirtual(ctx, base, pool, player_pool::kSlotLock);
  rex::CallGuest(ctx, base, addr::kSndBPlayerPoolUpdate, {pool});
  const uint32_t write = rex::Load32(base, object + render_ahead::kWriteIndex);
  {
    // The bus handed to the tree needs an address in guest memory, so it lives in a guest stack
    // frame. The block around it ends the frame before the pool is unlocked.
    rex::GuestStackFrame frame(ctx, base, sound_b_processing::channel_set::kSize);
    const uint32_t bus = frame.Local();
    const uint32_t slot = rex::Load32(base, rex::Load32(base, object + render_ahead::kBuffers) + 4 * write);
    // A slot holds its channels one after another. Channel c starts c x 128 x 4 bytes in, so
    // channel 2 begins at byte 1024. SndBRenderAheadRender reads with the same layout.
    for (uint32_t c = 0; c < render_ahead::kChannels; ++c) rex::Store32(base, bus + sound_b_processing::channel_set::kBuffers + 4 * c, slot + c * render_ahead::kFrames * 4);
    rex::Store32(base, bus + sound_b_processing::channel_set::kBufferCount, render_ahead::kChannels);
    rex::Store32(base, bus + sound_b_processing::channel_set::kChannelCount, 0);
    rex::Store32(base, bus + sound_b_processing::channel_set::kSampleCount, render_ahead::kFrames);
    rex::Store32(base, bus + sound_b_processing::channel_set::kSingle76, rex::Load32(base, object + render_ahead::kParam));
    for (uint32_t c = 0; c < render_ahead::kChannels; ++c) rex::Store8(base, bus + sound_b_processing::channel_set::kPresence + c, 0);
    // The first word of the link is the tree's root node. With no node attached there is nothing
    // to call.
    if (const uint32_t root = rex::Load32(base, rex::Load32(base, object + render_ahead::kLink)); root != 0) rex::CallVirtual(ctx, base, root, node::kSlotRender, {bus});
  }
  rex::CallVirtual(ctx, base, pool, player_pool::kSlotUnlock);
  // Wraps at the ring's end: with 4 slots, index 3 is followed by 0.
  rex::Store32(base, object + render_ahead::kWriteIndex, (write + 1) % slots);
  const uint32_t lock = rex::Load32(base, object + render_ahead::kLock);
  rex::CallGuest(ctx, base, ba::kSndBLockEnter, {lock});
  // Raising the count publishes the slot, so it comes after the render. The release half pairs
  // with the acquire load in SndBRenderAheadRender, which then sees the finished samples. With 3
  // slots and 2 filled, the new count is 3 and the routine returns 0.
  const uint32_t filled = Filled(base, object).FetchAdd(1, std::memory_order_acq_rel) + 1;
  rex::CallGuest(ctx, base, ba::kSndBLockLeave, {lock});
  ctx.r3 = filled < slots ? 1 : 0;
}

// SndBRenderAheadRender (r3 object, r4 bus): the oldest slot into the bus, or silence when none is
// rendered. A bus of more than 128 samples gets the slot's 128 and silence after them.
void SndBRenderAheadRender(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3), bus = uint32_t(ctx.r4);
  const uint32_t slots = Slots(base, object);
  const uint32_t samples = rex::Load32(base, bus + sound_b_processing::channel_set::kSampleCount);
  // One call uses up one whole slot, even when the bus takes fewer samples than the slot holds.
  const uint32_t copied = std::min(samples, render_ahead::kFrames);
  const uint32_t channels = std::min(rex::Load32(base, bus + sound_b_processing::channel_set::kBufferCount), render_ahead::kChannels);
  // Read once, so the entire call keeps to one decision even if the worker finishes a slot
  // meanwhile. A true value cannot turn false, as only this routine lowers the count.
  const bool have = Filled(base, object).Load(std::memory_order_acquire) != 0;
  const uint32_t read = rex::Load32(base, object + render_ahead::kReadIndex);
  const uint32_t slot = have ? rex::Load32(base, rex::Load32(base, object + render_ahead::kBuffers) + 4 * read) : 0;
  for (uint32_t c = 0; c < channels; ++c) {
    const uint32_t out = rex::Load32(base, bus + sound_b_processing::channel_set::kBuffers + 4 * c);
    // A channel without a buffer is passed over, and its presence byte keeps whatever value it
    // had.
    if (out == 0) continue;
    uint32_t k = 0;
    if (have) {
      const uint32_t in = slot + c * render_ahead::kFrames * 4;
      // The samples move as 32-bit words, so their bits arrive unchanged.
      for (; k < copied; ++k) rex::Store32(base, out + 4 * k, rex::Load32(base, in + 4 * k));
    }
    // Carries on from where the copy stopped: it fills the tail of a long bus, or the whole
    // channel when no slot was ready and k is still 0.
    for (; k < samples; ++k) rex::StoreF32(base, out + 4 * k, 0.0f);
    rex::Store8(base, bus + sound_b_processing::channel_set::kPresence + c, have ? 1 : 0);
  }
  rex::Store32(base, bus + sound_b_processing::channel_set::kChannelCount, have ? render_ahead::kChannels : 0);
  if (have) {
    rex::Store32(base, object + render_ahead::kReadIndex, (read + 1) % slots);
    const uint32_t lock = rex::Load32(base, object + render_ahead::kLock);
    rex::CallGuest(ctx, base, ba::kSndBLockEnter, {lock});
    // Adding 0xFFFFFFFF wraps round to subtract 1, so 3 becomes 2. This must wait until the copy
    // is done: in a full ring the write index equals the read index, and the worker would
    // otherwise render into the slot being read.
    Filled(base, object).FetchAdd(uint32_t(-1), std::memory_order_acq_rel);
    rex::CallGuest(ctx, base, ba::kSndBLockLeave, {lock});
  }
  // Tested after an empty read too, so a worker that has fallen behind is also woken. The thread
  // field is 0 before Init and after Finalize, and then nobody is woken.
  if (Filled(base, object).Load(std::memory_order_acquire) < slots) {
    if (const uint32_t thread = rex::Load32(base, object + render_ahead::kThread); thread != 0) rex::CallGuest(ctx, base, ba::kSndBThreadWake, {thread});
  }
}

// Both steps go through the class's slots, so the placed variant runs its own routines. Finalize
// must come first, because the delete gives back the memory in which the lock, event and thread
// areas lie.
void SndBRenderAheadDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  rex::CallVirtual(ctx, base, object, render_ahead::kSlotFinalize);
  rex::CallVirtual(ctx, base, object, render_ahead::kSlotDelete, {1});
}

// The thread's body renders at most one slot per call and hands Step's answer, whether room is
// left, back to the thread service.
void SndBRenderAheadThreadBody(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::CallGuest(ctx, base, addr::kSndBRenderAheadStep, {ctx.r3}); }
// Given to the thread as its wait routine. It blocks on the event that SndBRenderAheadWake
// signals, which is why Init creates the event before the thread.
void SndBRenderAheadWait(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, ba::kSndBEventWait, {rex::Load32(base, uint32_t(ctx.r3) + render_ahead::kEvent)});
}
void SndBRenderAheadWake(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, ba::kSndBEventSignal, {rex::Load32(base, uint32_t(ctx.r3) + render_ahead::kEvent)});
}

// The placed worker's Init (r3 object, r4 config) -> r3 1 or 0: placement only after a good Init,
// affinity before priority.
void SndBPlacedMixWorkerInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3), config = uint32_t(ctx.r4);
  // Calls the plain Init by its address, since the object's own Init slot would lead back here.
  // After a failure that Init has already finalized the object, so the Finalize below finds
  // cleared fields.
  if (rex::CallGuest(ctx, base, addr::kSndBRenderAheadInit, {object, config}) == 0) {
    rex::CallVirtual(ctx, base, object, render_ahead::kSlotFinalize);
    ctx.r3 = 0;
    return;
  }
  const uint32_t thread = rex::Load32(base, object + render_ahead::kThread);
  // The thread already exists here and may have started on its first slot. The results of both
  // placement calls are not looked at, so Init returns 1 whatever they answer.
  rex::CallGuest(ctx, base, ba::kSndBThreadSetAffinity, {thread, rex::Load32(base, config + render_ahead::kCfgProcessor)});
  rex::CallGuest(ctx, base, ba::kSndBThreadSetPriority, {thread, rex::Load32(base, config + render_ahead::kCfgPriority)});
  ctx.r3 = 1;
}

void SndBPlacedMixWorkerFinalize(PPCContext& ctx, uint8_t* base) { rex::CallGuest(ctx, base, addr::kSndBRenderAheadFinalize, {ctx.r3}); }

// Stores its own class word, which SndBRenderAheadDestruct then replaces with the plain one, and
// so on down to the base. The size is the plain object's, because both variants are allocated with
// kSize in CreateWith.
void SndBPlacedMixWorkerDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  const uint32_t flags = uint32_t(ctx.r4);
  rex::Store32(base, object + render_ahead::kClass, addr::kSndBPlacedMixWorkerClass);
  rex::CallGuest(ctx, base, addr::kSndBRenderAheadDestruct, {object});
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {object, render_ahead::kSize});
  ctx.r3 = object;
}

}  // namespace
// Ties each guest address to its routine. The routines above call one another by these addresses
// and not by C++ name, so a new one needs its line here as well.
REX_GUEST_FUNCTION(addr::kSndBMixBufferSetConstruct, SndBMixBufferSetConstruct)
REX_GUEST_FUNCTION(addr::kSndBMixBufferSetDestruct, SndBMixBufferSetDestruct)
REX_GUEST_FUNCTION(addr::kSndBMixBufferSetAllocate, SndBMixBufferSetAllocate)
REX_GUEST_FUNCTION(addr::kSndBMixBufferSetFree, SndBMixBufferSetFree)
REX_GUEST_FUNCTION(addr::kSndBMixBufferSetDelete, SndBMixBufferSetDelete)
REX_GUEST_FUNCTION(addr::kSndBRenderAheadConstruct, SndBRenderAheadConstruct)
REX_GUEST_FUNCTION(addr::kSndBRenderAheadDestruct, SndBRenderAheadDestruct)
REX_GUEST_FUNCTION(addr::kSndBRenderAheadDelete, SndBRenderAheadDelete)
REX_GUEST_FUNCTION(addr::kSndBRenderAheadCreate, SndBRenderAheadCreate)
REX_GUEST_FUNCTION(addr::kSndBPlacedMixWorkerCreate, SndBPlacedMixWorkerCreate)
REX_GUEST_FUNCTION(addr::kSndBRenderAheadFinalize, SndBRenderAheadFinalize)
REX_GUEST_FUNCTION(addr::kSndBRenderAheadInit, SndBRenderAheadInit)
REX_GUEST_FUNCTION(addr::kSndBRenderAheadStep, SndBRenderAheadStep)
REX_GUEST_FUNCTION(addr::kSndBRenderAheadRender, SndBRenderAheadRender)
REX_GUEST_FUNCTION(addr::kSndBRenderAheadDestroy, SndBRenderAheadDestroy)
REX_GUEST_FUNCTION(addr::kSndBRenderAheadThreadBody, SndBRenderAheadThreadBody)
REX_GUEST_FUNCTION(addr::kSndBRenderAheadWait, SndBRenderAheadWait)
REX_GUEST_FUNCTION(addr::kSndBRenderAheadWake, SndBRenderAheadWake)
REX_GUEST_FUNCTION(addr::kSndBPlacedMixWorkerInit, SndBPlacedMixWorkerInit)
REX_GUEST_FUNCTION(addr::kSndBPlacedMixWorkerFinalize, SndBPlacedMixWorkerFinalize)
REX_GUEST_FUNCTION(addr::kSndBPlacedMixWorkerDelete, SndBPlacedMixWorkerDelete)
}  // namespace game::sound_b_engine
