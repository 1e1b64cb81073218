// The voice's base record: its two constructions, its queue record and parameter block, its two sample
// buffers, the buffer accessors the render side reads, and the run requests a player writes into the
// queue record's control word.
#include <cstring>
#include <initializer_list>
#include <utility>

#include "game/audio_b_base/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

// Manages the memory behind a voice: a queue record, a parameter block and two optional sample
// buffers. SndBVoiceInit allocates the two records and then resets the queue; buffers are added
// afterwards, because their address and size are written both to the voice and to the queue
// record. The accessors and the run requests go through the queue record, so they need it to
// exist. Teardown runs the other way: SndBVoiceFreeBuffers still writes to the queue record and
// must come before SndBVoiceReleaseRecords.
uint32_t L(uint8_t* base, uint32_t a) { return rex::Load32(base, a); }
void S(uint8_t* base, uint32_t a, uint32_t value) { rex::Store32(base, a, value); }
// The codes are sign-extended to 64 bits because they travel in 64-bit guest registers: -3 becomes
// 0xFFFFFFFFFFFFFFFD.
constexpr uint64_t kNoMemory = uint64_t(int64_t(-3));
constexpr uint64_t kRefused = uint64_t(int64_t(-1));

// SndBVoiceBaseConstruct(object, allocator, queue, params, buffer 0, buffer 1) -> object.
void SndBVoiceBaseConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = rex::Low32(ctx.r3);
  S(base, object + voice_base::kAllocator, rex::Low32(ctx.r4));
  S(base, object + voice_base::kQueue, rex::Low32(ctx.r5));
  S(base, object + voice_base::kParams, rex::Low32(ctx.r6));
  S(base, object + voice_base::kBuffer0Allocator, 0);
  S(base, object + voice_base::kBuffer1Allocator, 0);
  S(base, object + voice_base::kOwnsRecords, 0);
  S(base, object + voice_base::kClass, addr::kSndBVoiceBaseClass);
  S(base, object + voice_base::kBuffer0, rex::Low32(ctx.r7));
  S(base, object + voice_base::kBuffer1, rex::Low32(ctx.r8));
  S(base, object + voice_base::kBuffer0Size, 0);
  S(base, object + voice_base::kBuffer1Size, 0);
  ctx.r3 = object;
}

void SndBVoiceBaseDestruct(PPCContext& ctx, uint8_t* base) { S(base, rex::Low32(ctx.r3), addr::kSndBVoiceBaseClass); }

// Bit 0 of r4 asks for the object's memory to be freed, with the size of the base record. A larger
// object needs its own delete that passes its own size, as SndBVoiceDelete does.
void SndBVoiceBaseDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = rex::Low32(ctx.r3);
  S(base, object, addr::kSndBVoiceBaseClass);
  if (ctx.r4 & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {object, voice_base::kSize});
  ctx.r3 = object;
}

// SndBVoiceBaseWorkSize(alignment) -> bytes.
void SndBVoiceBaseWorkSize(PPCContext& ctx, uint8_t* base) {
  const uint32_t lock = rex::CallGuestU32(ctx, base, ba::kSndBLockWorkSizeExtra, {rex::Low32(ctx.r3)});
  ctx.r3 = 3 * lock + 568;
}

// SndBVoiceAllocRecords(voice) -> 1, or 0 after a report with what was made released again.
void SndBVoiceAllocRecords(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = rex::Low32(ctx.r3);
  // Records supplied from outside count as success, so SndBVoiceInit can go on to reset the queue.
  if (L(base, voice + voice_base::kOwnsRecords) != 1) {
    ctx.r3 = 1;
    return;
  }
  // Asked through the class table, so a derived class can demand more than the 4 bytes of the
  // base.
  const uint32_t alignment = rex::Low32(rex::CallVirtual(ctx, base, voice, voice_base::kSlotAlignment));
  const uint32_t allocator = L(base, voice + voice_base::kAllocator);
  // One row per allocation: the voice field that receives the address, the bytes to allocate, the
  // bytes to zero, and the tag and failure message.
  struct Record {
    uint32_t field, size, cleared, tag, message;
  };
  // The queue record is zeroed only over its used part, which has a size of its own; what lies
  // beyond keeps whatever the allocator left there. The parameter block is zeroed in full.
  const Record records[] = {
      {voice_base::kQueue, voice_queue::kAllocated, voice_queue::kUsed, addr::kSndBVoiceQueueTag, addr::kMsgVoiceQueueNoMemory},
      {voice_base::kParams, voice_params::kSize, voice_params::kSize, addr::kSndBVoiceParamsTag, addr::kMsgVoiceParamsNoMemory},
  };
  for (const Record& r : records) {
    const uint32_t block = rex::CallGuestU32(ctx, base, ba::kSndBAllocSlot0, {allocator, r.size, r.tag, alignment});
    // Stored before the test on purpose: after a failure the field holds 0, so the release below
    // skips it and frees only what was obtained. If the parameter block fails, for example, just
    // the queue record is freed.
    S(base, voice + r.field, block);
    if (block == 0) {
      rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, r.message, kNoMemory});
      rex::CallVirtual(ctx, base, voice, voice_base::kSlotReleaseRecords);
      ctx.r3 = 0;
      return;
    }
    rex::FillGuest(base, block, 0, r.cleared);
  }
  ctx.r3 = 1;
}

// SndBVoiceReleaseRecords(voice).
void SndBVoiceReleaseRecords(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = rex::Low32(ctx.r3);
  if (L(base, voice + voice_base::kOwnsRecords) != 1) return;
  for (const uint32_t field : {voice_base::kParams, voice_base::kQueue}) {
    if (const uint32_t block = L(base, voice + field); block != 0) {
      rex::CallGuest(ctx, base, ba::kSndBAllocatorFree, {L(base, voice + voice_base::kAllocator), block});
      S(base, voice + field, 0);
    }
  }
}

// SndBVoiceInit(voice) -> 1 or 0: the records, then a reset queue.
void SndBVoiceInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = rex::Low32(ctx.r3);
  if (rex::CallGuestU32(ctx, base, addr::kSndBVoiceAllocRecords, {voice}) != 1) {
    ctx.r3 = 0;
    return;
  }
  // The reset writes through the queue pointer, so it must follow the allocation. It also sets the
  // in-use counts to 1, which the zeroed record does not have yet.
  rex::CallGuest(ctx, base, addr::kSndBVoiceQueueReset, {voice});
  ctx.r3 = 1;
}

// Describes one buffer by offsets, so both buffers can share the same code. The first three are
// fields of the voice, and the two named queue are their copies in the queue record.
struct BufferFields {
  uint32_t block, size, allocator, queue_block, queue_size, tag, set_message, memory_message;
};
// The position in this table is the buffer number passed to SndBVoiceAllocBuffer, so the order of
// the rows matters.
constexpr BufferFields kBuffers[2] = {
    {voice_base::kBuffer0, voice_base::kBuffer0Size, voice_base::kBuffer0Allocator, voice_queue::kBuffer0, voice_queue::kBuffer0Size, addr::kSndBVoiceBuffer0Tag,
     addr::kMsgVoiceBuffer0Set, addr::kMsgVoiceBuffer0NoMemory},
    {voice_base::kBuffer1, voice_base::kBuffer1Size, voice_base::kBuffer1Allocator, voice_queue::kBuffer1, voice_queue::kBuffer1Size, addr::kSndBVoiceBuffer1Tag,
     addr::kMsgVoiceBuffer1Set, addr::kMsgVoiceBuffer1NoMemory},
};

// SndBVoiceAllocBuffer(voice, allocator, size, which) -> 1 or 0.
void SndBVoiceAllocBuffer(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = rex::Low32(ctx.r3), allocator = rex::Low32(ctx.r4), which = rex::Low32(ctx.r6);
  // Sizes are rounded up to a multiple of 16: 100 becomes 115 & ~15 = 112, while 112 stays as it
  // is. The rounded size is what gets recorded.
  const uint32_t rounded = (rex::Low32(ctx.r5) + 15) & ~15u;
  const uint32_t alignment = rex::Low32(rex::CallVirtual(ctx, base, voice, voice_base::kSlotAlignment));
  // Checked before the table is indexed. An unknown buffer number gives 0 without a report.
  if (which > 1) {
    ctx.r3 = 0;
    return;
  }
  const BufferFields& f = kBuffers[which];
  const uint32_t queue = L(base, voice + voice_base::kQueue);
  // The queue record's word decides whether a buffer is already set. SndBVoiceGrowBuffer1 relies
  // on this and clears that word before it asks for a replacement.
  if (L(base, queue + f.queue_block) != 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, f.set_message, kRefused});
    ctx.r3 = 0;
    return;
  }
  const uint32_t block = rex::CallGuestU32(ctx, base, ba::kSndBAllocByMode, {allocator, rounded, f.tag, alignment, 2});
  S(base, voice + f.block, block);
  // On failure the voice's block word is already 0 and the queue copies are cleared, but the
  // voice's size and allocator words keep their former values. SndBVoiceGrowBuffer1 counts on that
  // when it restores the old buffer.
  if (block == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, f.memory_message, kNoMemory});
    S(base, queue + f.queue_block, 0);
    S(base, queue + f.queue_size, 0);
    ctx.r3 = 0;
    return;
  }
  S(base, voice + f.size, rounded);
  S(base, queue + f.queue_block, block);
  S(base, queue + f.queue_size, rounded);
  // The allocator is remembered per buffer, because the two buffers may come from different ones
  // and each has to be freed where it was obtained.
  S(base, voice + f.allocator, allocator);
  ctx.r3 = 1;
}

// SndBVoiceGrowBuffer1(voice, allocator, size) -> 1 or 0; on failure the old buffer stays.
void SndBVoiceGrowBuffer1(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = rex::Low32(ctx.r3), allocator = rex::Low32(ctx.r4), size = rex::Low32(ctx.r5);
  // Growing needs a buffer to start from; the first one has to come from SndBVoiceAllocBuffer.
  if (L(base, voice + voice_base::kBuffer1) == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgVoiceBuffer1Missing, kRefused});
    ctx.r3 = 0;
    return;
  }
  const uint32_t queue = L(base, voice + voice_base::kQueue);
  // The buffer does not shrink. With 512 bytes held, a request for 512 or less succeeds with no
  // change, and one for 520 allocates 528. The comparison is signed.
  if (int32_t(size) <= int32_t(L(base, queue + voice_queue::kBuffer1Size))) {
    ctx.r3 = 1;
    return;
  }
  // Address, size and allocator are read now, because a successful allocation overwrites all
  // three.
  const uint32_t old = L(base, queue + voice_queue::kBuffer1), old_size = L(base, queue + voice_queue::kBuffer1Size);
  // The old buffer goes back to the allocator it came from, not to the one the new buffer comes from.
  const uint32_t old_allocator = L(base, voice + voice_base::kBuffer1Allocator);
  // With these words still set, SndBVoiceAllocBuffer would refuse the request as a buffer already
  // set.
  S(base, queue + voice_queue::kBuffer1, 0);
  S(base, queue + voice_queue::kBuffer1Size, 0);
  if (rex::CallGuestU32(ctx, base, addr::kSndBVoiceAllocBuffer, {voice, allocator, size, 1}) != 0) {
    // The new block is larger than the old one, so the whole old content fits; the bytes past it
    // are not initialised. The copy must come before the old block is freed.
    std::memmove(rex::HostPtr(base, L(base, queue + voice_queue::kBuffer1)), rex::HostPtr(base, old), old_size);
    rex::CallGuest(ctx, base, ba::kSndBAllocatorFree, {old_allocator, old});
    ctx.r3 = 1;
    return;
  }
  // The failed allocation left 0 in the voice's block word, and the queue words were cleared
  // above, so these three are put back. The voice's size and allocator still describe the old
  // buffer.
  S(base, voice + voice_base::kBuffer1, old);
  S(base, queue + voice_queue::kBuffer1, old);
  S(base, queue + voice_queue::kBuffer1Size, old_size);
  ctx.r3 = 0;
}

// SndBVoiceFreeBuffers(voice): each buffer back to the allocator it came from.
void SndBVoiceFreeBuffers(PPCContext& ctx, uint8_t* base) {
  const uint32_t voice = rex::Low32(ctx.r3);
  for (const BufferFields& f : kBuffers) {
    const uint32_t block = L(base, voice + f.block);
    // A buffer that was not allocated, or was freed before, is skipped. That makes a repeated call
    // harmless.
    if (block == 0) continue;
    rex::CallGuest(ctx, base, ba::kSndBAllocatorFree, {L(base, voice + f.allocator), block});
    const uint32_t queue = L(base, voice + voice_base::kQueue);
    // Clearing both the voice's words and the queue copies lets SndBVoiceAllocBuffer set this
    // buffer again.
    S(base, voice + f.block, 0);
    S(base, voice + f.size, 0);
    S(base, queue + f.queue_block, 0);
    S(base, queue + f.queue_size, 0);
  }
}

// SndBVoiceRecordSnapshot(object, record).
void SndBVoiceRecordSnapshot(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = rex::Low32(ctx.r3), record = rex::Low32(ctx.r4);
  S(base, record + voice_record::kQueue, L(base, object + voice_base::kQueue));
  S(base, record + voice_record::kParams, L(base, object + voice_base::kParams));
  S(base, record + voice_record::kBuffer0, L(base, object + voice_base::kBuffer0));
  S(base, record + voice_record::kBuffer1, L(base, object + voice_base::kBuffer1));
}

// Two loads: the queue pointer from the voice in r3, then the word inside the record. The buffer
// accessors below therefore report the queue's copy, with the rounded size.
uint32_t QueueWord(uint8_t* base, const PPCContext& ctx, uint32_t offset) {
  return L(base, L(base, rex::Low32(ctx.r3) + voice_base::kQueue) + offset);
}
void SndBVoiceBuffer0(PPCContext& ctx, uint8_t* base) { ctx.r3 = QueueWord(base, ctx, voice_queue::kBuffer0); }
void SndBVoiceBuffer0Size(PPCContext& ctx, uint8_t* base) { ctx.r3 = QueueWord(base, ctx, voice_queue::kBuffer0Size); }
void SndBVoiceBuffer1(PPCContext& ctx, uint8_t* base) { ctx.r3 = QueueWord(base, ctx, voice_queue::kBuffer1); }
void SndBVoiceBuffer1Size(PPCContext& ctx, uint8_t* base) { ctx.r3 = QueueWord(base, ctx, voice_queue::kBuffer1Size); }
void SndBVoiceBaseAlignment(PPCContext& ctx, uint8_t*) { ctx.r3 = 4; }

// Each bit change is its own read-modify-write of the control word, as a reader on another thread may
// see between them.
void Change(uint8_t* base, const PPCContext& ctx, std::initializer_list<std::pair<uint32_t, bool>> steps) {
  const uint32_t word = L(base, rex::Low32(ctx.r3) + voice_base::kQueue) + voice_queue::kControl;
  for (const auto& [bit, set] : steps) S(base, word, set ? (L(base, word) | bit) : (L(base, word) & ~bit));
}
// Each of the three requests clears the other two bits before it sets its own. Seen between the
// steps, the word may show no request, but a single call does not leave two of them standing
// together.
void SndBVoiceRequestRun(PPCContext& ctx, uint8_t* base) { Change(base, ctx, {{voice_queue::kStop, false}, {voice_queue::kHalt, false}, {voice_queue::kRun, true}}); }
void SndBVoiceRequestHalt(PPCContext& ctx, uint8_t* base) { Change(base, ctx, {{voice_queue::kRun, false}, {voice_queue::kStop, false}, {voice_queue::kHalt, true}}); }
void SndBVoiceRequestStop(PPCContext& ctx, uint8_t* base) { Change(base, ctx, {{voice_queue::kRun, false}, {voice_queue::kHalt, false}, {voice_queue::kStop, true}}); }
void SndBVoiceMarkChanged(PPCContext& ctx, uint8_t* base) { Change(base, ctx, {{voice_queue::kChanged, true}}); }
void SndBVoiceSetHeldFlag(PPCContext& ctx, uint8_t* base) {
  // Exactly 1 means held; 0, 2 or anything else means not held. The order differs between the
  // branches: going to held, both bits can be set for a moment, while going to not held, both can
  // be clear.
  if (rex::Low32(ctx.r4) == 1) {
    Change(base, ctx, {{voice_queue::kHeld, true}, {voice_queue::kNotHeld, false}});
  } else {
    Change(base, ctx, {{voice_queue::kHeld, false}, {voice_queue::kNotHeld, true}});
  }
}

}  // namespace
REX_GUEST_FUNCTION(addr::kSndBVoiceBaseConstruct, SndBVoiceBaseConstruct)
REX_GUEST_FUNCTION(addr::kSndBVoiceBaseDestruct, SndBVoiceBaseDestruct)
REX_GUEST_FUNCTION(addr::kSndBVoiceBaseDelete, SndBVoiceBaseDelete)
REX_GUEST_FUNCTION(addr::kSndBVoiceBaseWorkSize, SndBVoiceBaseWorkSize)
REX_GUEST_FUNCTION(addr::kSndBVoiceInit, SndBVoiceInit)
REX_GUEST_FUNCTION(addr::kSndBVoiceAllocRecords, SndBVoiceAllocRecords)
REX_GUEST_FUNCTION(addr::kSndBVoiceReleaseRecords, SndBVoiceReleaseRecords)
REX_GUEST_FUNCTION(addr::kSndBVoiceAllocBuffer, SndBVoiceAllocBuffer)
REX_GUEST_FUNCTION(addr::kSndBVoiceGrowBuffer1, SndBVoiceGrowBuffer1)
REX_GUEST_FUNCTION(addr::kSndBVoiceFreeBuffers, SndBVoiceFreeBuffers)
REX_GUEST_FUNCTION(addr::kSndBVoiceRecordSnapshot, SndBVoiceRecordSnapshot)
REX_GUEST_FUNCTION(addr::kSndBVoiceBuffer0, SndBVoiceBuffer0)
REX_GUEST_FUNCTION(addr::kSndBVoiceBuffer0Size, SndBVoiceBuffer0Size)
REX_GUEST_FUNCTION(addr::kSndBVoiceBuffer1, SndBVoiceBuffer1)
REX_GUEST_FUNCTION(addr::kSndBVoiceBuffer1Size, SndBVoiceBuffer1Size)
REX_GUEST_FUNCTION(addr::kSndBVoiceBaseAlignment, SndBVoiceBaseAlignment)
REX_GUEST_FUNCTION(addr::kSndBVoiceRequestRun, SndBVoiceRequestRun)
REX_GUEST_FUNCTION(addr::kSndBVoiceRequestHalt, SndBVoiceRequestHalt)
REX_GUEST_FUNCTION(addr::kSndBVoiceRequestStop, SndBVoiceRequestStop)
REX_GUEST_FUNCTION(addr::kSndBVoiceMarkChanged, SndBVoiceMarkChanged)
REX_GUEST_FUNCTION(addr::kSndBVoiceSetHeldFlag, SndBVoiceSetHeldFlag)
}  // namespace game::sound_b_processing
