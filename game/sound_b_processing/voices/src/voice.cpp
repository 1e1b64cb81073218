// The voice: its region queue (reset and the pump that trades regions with the output stream), the
// accessors and setters of its parameter block, and its construction and creation.
#include "game/audio_b_base/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

// Runs a voice held in guest memory: arguments arrive in the registers of ctx and results go back
// in r3. SndBVoiceCreate obtains memory, constructs the object on top of the base record and runs
// its virtual init; the setters write through the parameter pointer in the voice, so they need
// that block to exist first. The queue record holds two rings, acquired and finished regions,
// while the cursors into them live in the voice itself. SndBVoicePump moves regions between those
// rings and the stream. A queue reset clears the stream word, so a stream has to be set again
// before the next pump.
uint32_t L(uint8_t* base, uint32_t a) { return rex::Load32(base, a); }
void S(uint8_t* base, uint32_t a, uint32_t value) { rex::Store32(base, a, value); }

// Clears the queue record and the voice's stream words; the four buffer words survive.
void ResetQueue(uint8_t* base, uint32_t voice) {
  // The voice must already have its queue record, as everything below is written through this
  // pointer.
  const uint32_t queue = L(base, voice + voice::kQueue);
  // The fill below runs from the start of the record across these words, so they are saved first
  // and put back after it. Without that the voice would still own its sample buffers while the
  // queue record reported none.
  uint32_t kept[4];
  for (uint32_t i = 0; i < 4; ++i) kept[i] = L(base, queue + voice_queue::kKept + 4 * i);
  rex::FillGuest(base, queue, 0, voice_queue::kUsed);
  for (uint32_t i = 0; i < 4; ++i) S(base, queue + voice_queue::kKept + 4 * i, kept[i]);
  S(base, voice + voice::kAcquiredSlot, 0);
  S(base, voice + voice::kFinishedSlot, 0);
  // Both counts start at 1 because the slot under each cursor counts as in use even while it is
  // empty. With the acquired cursor at 0, the first region from the stream normally lands in slot
  // 1 and raises the count to 2.
  S(base, queue + voice_queue::kAcquiredInUse, 1);
  S(base, queue + voice_queue::kFinishedInUse, 1);
  S(base, voice + voice::kStream, 0);
  S(base, voice + voice::kOwner, 0);
  S(base, voice + voice::kEndPoll, 0);
}

// SndBVoiceQueueReset(voice).
void SndBVoiceQueueReset(PPCContext& ctx, uint8_t* base) { ResetQueue(base, rex::Low32(ctx.r3)); }

// SndBVoicePump(voice): hands finished regions back to the stream, then takes what it offers.
void SndBVoicePump(PPCContext& ctx, uint8_t* base) {
  // The arguments are read before the first guest call, since such calls pass their own arguments
  // and results through the same registers.
  const uint32_t voice = rex::Low32(ctx.r3);
  const uint32_t queue = L(base, voice + voice::kQueue);
  const uint32_t stream = L(base, voice + voice::kStream);
  // The eight bytes are one region, address then length. They sit on the guest stack because the
  // stream calls take a guest address for it.
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t region = frame.Local();

  // Starts at the slot the finished cursor rests on and makes at most one trip round the ring. A
  // slot with length 0 has nothing to hand back, but the step to the next slot is still tried.
  for (uint32_t round = 0; round < voice_queue::kSlots; ++round) {
    const uint32_t i = L(base, voice + voice::kFinishedSlot);
    if (const uint32_t length = L(base, queue + voice_queue::kFinishedLength + 4 * i); length != 0) {
      S(base, region, L(base, queue + voice_queue::kFinishedAddress + 4 * i));
      S(base, region + 4, length);
      rex::CallGuest(ctx, base, ba::kSndBIfaceRingWrite, {stream, region, length});
      // Clearing both words marks the slot as free; a length left here would be handed back a
      // second time on the next pump.
      S(base, queue + voice_queue::kFinishedAddress + 4 * i, 0);
      S(base, queue + voice_queue::kFinishedLength + 4 * i, 0);
    }
    const uint32_t next = (L(base, voice + voice::kFinishedSlot) + 1) % voice_queue::kSlots;
    // The cursor moves on just when the next slot holds an address. Otherwise it stays on the slot
    // just emptied, which remains counted as in use, so the count does not drop for it.
    if (L(base, queue + voice_queue::kFinishedAddress + 4 * next) == 0) break;
    S(base, voice + voice::kFinishedSlot, next);
    S(base, queue + voice_queue::kFinishedInUse, L(base, queue + voice_queue::kFinishedInUse) - 1);
  }

  for (uint32_t attempt = 0; attempt < voice_queue::kSlots; ++attempt) {
    // The region is zeroed before each request, so a call that writes nothing reads as length 0
    // and ends the loop.
    S(base, region, 0);
    S(base, region + 4, 0);
    rex::CallGuest(ctx, base, ba::kSndBIfaceCall2, {stream, 1, uint64_t(int64_t(-1)), region});
    const uint32_t address = L(base, region), length = L(base, region + 4);
    if (length == 0) break;
    const uint32_t j = L(base, voice + voice::kAcquiredSlot);
    const uint32_t j_address = L(base, queue + voice_queue::kAcquiredAddress + 4 * j);
    const uint32_t j_length = L(base, queue + voice_queue::kAcquiredLength + 4 * j);
    // A region that begins where the current one ends is joined to it and takes no new slot. With
    // address 0x1000 and length 0x200 in the slot, an offer of 0x1200 with length 0x100 leaves one
    // region of length 0x300.
    if (address == j_address + j_length) {
      S(base, queue + voice_queue::kAcquiredLength + 4 * j, j_length + length);
      continue;
    }
    // Two tests guard the next slot: the count of slots in use, and whether its address word has
    // been cleared. The address test keeps a region that is still being worked on from being
    // overwritten when the ring comes round.
    const uint32_t next = (j + 1) % voice_queue::kSlots;
    // A region the queue cannot hold goes back to the stream, so the stream's space is not lost.
    if (L(base, queue + voice_queue::kAcquiredInUse) > 3 || L(base, queue + voice_queue::kAcquiredAddress + 4 * next) != 0) {
      // The local region still holds the address and length just offered, so the same region is
      // passed back. The loop then goes on, and its bound on attempts keeps a stream that offers
      // the region again from holding the pump here.
      rex::CallGuest(ctx, base, ba::kSndBIfaceCall3, {stream, 1, region});
      continue;
    }
    S(base, voice + voice::kAcquiredSlot, next);
    S(base, queue + voice_queue::kAcquiredAddress + 4 * next, address);
    S(base, queue + voice_queue::kAcquiredLength + 4 * next, length);
    S(base, queue + voice_queue::kAcquiredInUse, L(base, queue + voice_queue::kAcquiredInUse) + 1);
  }

  // The stream is asked about its end only after SndBVoiceSetEndPoll has set the word to 1; the
  // order of the two conditions avoids the call otherwise. An answer of 0 marks the queue as
  // ended.
  if (L(base, voice + voice::kEndPoll) == 1 && rex::CallGuestU32(ctx, base, ba::kSndBIfaceCall5, {stream, 1}) == 0) {
    S(base, queue + voice_queue::kEnded, 1);
  }
}

// Reads the voice from r3, so it has to run before r3 is overwritten by a result or a guest call.
// The same holds for Queue below.
uint32_t Params(uint8_t* base, const PPCContext& ctx) { return L(base, rex::Low32(ctx.r3) + voice::kParams); }
uint32_t Queue(uint8_t* base, const PPCContext& ctx) { return L(base, rex::Low32(ctx.r3) + voice::kQueue); }
// Floating-point registers hold doubles, while the parameter block stores 32-bit singles, so the
// value is narrowed here.
void SetSingle(uint8_t* base, uint32_t a, double value) { rex::StoreF32(base, a, float(value)); }

// Indexes come from sound data: one outside 0..7 is refused with a notice instead of writing past the
// arrays.
bool IndexInRange(PPCContext& ctx, uint8_t* base, uint32_t index) {
  // The index is unsigned, so a negative number is refused too: -1 arrives as 0xFFFFFFFF. A guest
  // call is made just on refusal, which leaves r3 and f1 untouched for the caller when the index
  // passes.
  if (index < voice_params::kIndexCount) return true;
  rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, addr::kMsgVoiceIndexRange, index});
  return false;
}

void SndBVoiceQueueHead(PPCContext& ctx, uint8_t* base) { ctx.r3 = L(base, Queue(base, ctx) + voice_queue::kHead); }
// Arms the end check at the bottom of SndBVoicePump. It stays armed until ResetQueue clears the
// word.
void SndBVoiceSetEndPoll(PPCContext& ctx, uint8_t* base) { S(base, rex::Low32(ctx.r3) + voice::kEndPoll, 1); }
void SndBVoiceQueueWord50(PPCContext& ctx, uint8_t* base) { ctx.r3 = L(base, Queue(base, ctx) + voice_queue::kWord50); }
void SndBVoiceQueueWord64(PPCContext& ctx, uint8_t* base) { ctx.r3 = L(base, Queue(base, ctx) + voice_queue::kWord64); }

// Sets two fields in one call: the low byte of r4 and the single from f1.
void SndBVoiceSetParam04(PPCContext& ctx, uint8_t* base) {
  const uint32_t p = Params(base, ctx);
  rex::Store8(base, p + voice_params::kByte00, uint8_t(ctx.r4));
  SetSingle(base, p + voice_params::kParam04, ctx.f1);
}
void SndBVoiceSetParam08(PPCContext& ctx, uint8_t* base) { SetSingle(base, Params(base, ctx) + voice_params::kParam08, ctx.f1); }
void SndBVoiceSetParam0C(PPCContext& ctx, uint8_t* base) { SetSingle(base, Params(base, ctx) + voice_params::kParam0C, ctx.f1); }
void SndBVoiceSetParam10(PPCContext& ctx, uint8_t* base) { SetSingle(base, Params(base, ctx) + voice_params::kParam10, ctx.f1); }
// The six values come from f1 to f6 and are stored as consecutive singles, four bytes apart.
void SndBVoiceSetLevels6(PPCContext& ctx, uint8_t* base) {
  const uint32_t p = Params(base, ctx);
  const double levels[6] = {ctx.f1, ctx.f2, ctx.f3, ctx.f4, ctx.f5, ctx.f6};
  for (uint32_t i = 0; i < 6; ++i) SetSingle(base, p + voice_params::kLevels6 + 4 * i, levels[i]);
}
void SndBVoiceSetArray4C(PPCContext& ctx, uint8_t* base) {
  const uint32_t index = rex::Low32(ctx.r4);
  if (IndexInRange(ctx, base, index)) SetSingle(base, Params(base, ctx) + voice_params::kArray4C + 4 * index, ctx.f1);
}
void SndBVoiceSetMatrix(PPCContext& ctx, uint8_t* base) {
  const uint32_t row = rex::Low32(ctx.r4), column = rex::Low32(ctx.r5);
  const uint32_t p = Params(base, ctx);
  const double value = ctx.f1;
  // The column is tested only if the row passes, so a call with both out of range gives one
  // notice.
  if (IndexInRange(ctx, base, row) && IndexInRange(ctx, base, column)) {
    // Rows lie one after another, eight singles each. Row 2, column 3 is element 8 * 2 + 3 = 19,
    // at byte 76 of the matrix.
    SetSingle(base, p + voice_params::kMatrix + 4 * (voice_params::kIndexCount * row + column), value);
  }
}
void SndBVoiceSetArray16C(PPCContext& ctx, uint8_t* base) {
  const uint32_t index = rex::Low32(ctx.r4);
  if (IndexInRange(ctx, base, index)) SetSingle(base, Params(base, ctx) + voice_params::kArray16C + 4 * index, ctx.f1);
}
void SndBVoiceSetParam30(PPCContext& ctx, uint8_t* base) {
  const uint32_t p = Params(base, ctx);
  SetSingle(base, p + voice_params::kParam30, ctx.f1);
  SetSingle(base, p + voice_params::kParam38, ctx.f2);
}
void SndBVoiceSetWord18C(PPCContext& ctx, uint8_t* base) { S(base, Params(base, ctx) + voice_params::kWord18C, rex::Low32(ctx.r4)); }
void SndBVoiceSetWord190(PPCContext& ctx, uint8_t* base) { S(base, Params(base, ctx) + voice_params::kWord190, rex::Low32(ctx.r4)); }
// The value is kept twice, in the parameter block and in the voice. SndBVoiceGetWord40 reads the
// voice's copy, so both stores must stay together.
void SndBVoiceSetWord194(PPCContext& ctx, uint8_t* base) {
  S(base, Params(base, ctx) + voice_params::kWord194, rex::Low32(ctx.r4));
  S(base, rex::Low32(ctx.r3) + voice::kPriority, rex::Low32(ctx.r4));
}
void SndBVoiceGetWord40(PPCContext& ctx, uint8_t* base) { ctx.r3 = L(base, rex::Low32(ctx.r3) + voice::kPriority); }
// Stored in the voice itself rather than in the parameter block, so it works before that block
// exists.
void SndBVoiceSetWord4C(PPCContext& ctx, uint8_t* base) { S(base, rex::Low32(ctx.r3) + voice::kClientKey, rex::Low32(ctx.r4)); }
void SndBVoiceSetWord198(PPCContext& ctx, uint8_t* base) { S(base, Params(base, ctx) + voice_params::kWord198, rex::Low32(ctx.r4)); }
void SndBVoiceSetWord19C(PPCContext& ctx, uint8_t* base) { S(base, Params(base, ctx) + voice_params::kWord19C, rex::Low32(ctx.r4)); }
void SndBVoiceSetByte01(PPCContext& ctx, uint8_t* base) { rex::Store8(base, Params(base, ctx) + voice_params::kByte01, uint8_t(ctx.r4)); }

// ---- construction and creation ----

// SndBVoiceBaseInit(object, allocator, owns-records flag) -> object.
void SndBVoiceBaseInit(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = rex::Low32(ctx.r3);
  rex::FillGuest(base, object, 0, voice_base::kSize);
  S(base, object + voice_base::kAllocator, rex::Low32(ctx.r4));
  S(base, object + voice_base::kOwnsRecords, rex::Low32(ctx.r5));
  S(base, object + voice_base::kClass, addr::kSndBVoiceBaseClass);
  ctx.r3 = object;
}

// SndBVoiceConstruct(object, allocator, pool number) -> object.
void SndBVoiceConstruct(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = rex::Low32(ctx.r3), pool_number = rex::Low32(ctx.r5);
  // The flag 1 says that the voice owns its records, which makes SndBVoiceAllocRecords allocate
  // them and SndBVoiceReleaseRecords free them.
  rex::CallGuest(ctx, base, addr::kSndBVoiceBaseInit, {object, ctx.r4, 1});
  // Zeroes the voice's own fields up to, but not including, the pool number, which is stored
  // separately below.
  rex::FillGuest(base, object + voice::kOwnFirst, 0, voice::kPoolNumber - voice::kOwnFirst);
  // This has to follow the base init, which puts the base class there; virtual calls on the object
  // go by this word.
  S(base, object, addr::kSndBVoiceClass);
  S(base, object + voice::kPoolNumber, pool_number);
  ctx.r3 = object;
}

// SndBVoiceCreate(allocator, pool number) -> the initialised voice, or 0.
void SndBVoiceCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = rex::Low32(ctx.r3), pool_number = rex::Low32(ctx.r4);
  const uint32_t memory = rex::CallGuestU32(ctx, base, ba::kSndBNewMode1, {voice::kSize, allocator, addr::kSndBVoiceTag, 4});
  if (memory == 0) {
    // A failed allocation is reported and gives 0. Nothing has been built yet, so there is nothing
    // to undo.
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgVoiceNoMemory, uint64_t(int64_t(-3))});
    ctx.r3 = 0;
    return;
  }
  const uint32_t object = rex::CallGuestU32(ctx, base, addr::kSndBVoiceConstruct, {memory, allocator, pool_number});
  // Init runs through the class table, so it depends on the class word stored by the constructor.
  // A result of 0 means failure, and the object is then deleted with flag 1, which asks for its
  // memory to be freed as well.
  if (rex::Low32(rex::CallVirtual(ctx, base, object, voice_base::kSlotInit)) != 0) {
    ctx.r3 = object;
    return;
  }
  rex::CallVirtual(ctx, base, object, voice_base::kSlotDelete, {1});
  ctx.r3 = 0;
}

// SndBVoiceDelete(object, flags) -> object.
void SndBVoiceDelete(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = rex::Low32(ctx.r3), flags = rex::Low32(ctx.r4);
  S(base, object, addr::kSndBVoiceClass);
  rex::CallGuest(ctx, base, addr::kSndBVoiceBaseDestruct, {object});
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {object, voice::kSize});
  ctx.r3 = object;
}

// SndBVoiceWorkSize(-, count) -> bytes of work memory for count voices with their locks.
void SndBVoiceWorkSize(PPCContext& ctx, uint8_t* base) {
  const int32_t count = int32_t(rex::Low32(ctx.r4));
  const uint32_t lock = rex::CallGuestU32(ctx, base, ba::kSndBLockWorkSizeExtra, {4});
  const uint32_t lock2 = rex::CallGuestU32(ctx, base, ba::kSndBLockWorkSizeExtra, {4});
  const uint32_t records = rex::CallGuestU32(ctx, base, addr::kSndBVoiceBaseWorkSize, {4});
  ctx.r3 = uint32_t(lock + lock2 + uint32_t(int64_t(count) * int64_t(int32_t(lock2 + voice::kSize + records))));
}

void SndBAlignment8(PPCContext& ctx, uint8_t*) { ctx.r3 = 8; }

}  // namespace
// Each entry ties a guest address to its function above. Calls inside this code, such as the one
// from SndBVoiceCreate to the constructor, also go by guest address, so a function and its entry
// belong together.
REX_GUEST_FUNCTION(addr::kSndBVoiceQueueReset, SndBVoiceQueueReset)
REX_GUEST_FUNCTION(addr::kSndBVoicePump, SndBVoicePump)
REX_GUEST_FUNCTION(addr::kSndBVoiceQueueHead, SndBVoiceQueueHead)
REX_GUEST_FUNCTION(addr::kSndBVoiceSetEndPoll, SndBVoiceSetEndPoll)
REX_GUEST_FUNCTION(addr::kSndBVoiceQueueWord50, SndBVoiceQueueWord50)
REX_GUEST_FUNCTION(addr::kSndBVoiceQueueWord64, SndBVoiceQueueWord64)
REX_GUEST_FUNCTION(addr::kSndBVoiceSetParam04, SndBVoiceSetParam04)
REX_GUEST_FUNCTION(addr::kSndBVoiceSetParam08, SndBVoiceSetParam08)
REX_GUEST_FUNCTION(addr::kSndBVoiceSetParam0C, SndBVoiceSetParam0C)
REX_GUEST_FUNCTION(addr::kSndBVoiceSetParam10, SndBVoiceSetParam10)
REX_GUEST_FUNCTION(addr::kSndBVoiceSetLevels6, SndBVoiceSetLevels6)
REX_GUEST_FUNCTION(addr::kSndBVoiceSetArray4C, SndBVoiceSetArray4C)
REX_GUEST_FUNCTION(addr::kSndBVoiceSetMatrix, SndBVoiceSetMatrix)
REX_GUEST_FUNCTION(addr::kSndBVoiceSetArray16C, SndBVoiceSetArray16C)
REX_GUEST_FUNCTION(addr::kSndBVoiceSetParam30, SndBVoiceSetParam30)
REX_GUEST_FUNCTION(addr::kSndBVoiceSetWord18C, SndBVoiceSetWord18C)
REX_GUEST_FUNCTION(addr::kSndBVoiceSetWord190, SndBVoiceSetWord190)
REX_GUEST_FUNCTION(addr::kSndBVoiceSetWord194, SndBVoiceSetWord194)
REX_GUEST_FUNCTION(addr::kSndBVoiceGetWord40, SndBVoiceGetWord40)
REX_GUEST_FUNCTION(addr::kSndBVoiceSetWord4C, SndBVoiceSetWord4C)
REX_GUEST_FUNCTION(addr::kSndBVoiceSetWord198, SndBVoiceSetWord198)
REX_GUEST_FUNCTION(addr::kSndBVoiceSetWord19C, SndBVoiceSetWord19C)
REX_GUEST_FUNCTION(addr::kSndBVoiceSetByte01, SndBVoiceSetByte01)
REX_GUEST_FUNCTION(addr::kSndBVoiceBaseInit, SndBVoiceBaseInit)
REX_GUEST_FUNCTION(addr::kSndBVoiceConstruct, SndBVoiceConstruct)
REX_GUEST_FUNCTION(addr::kSndBVoiceCreate, SndBVoiceCreate)
REX_GUEST_FUNCTION(addr::kSndBVoiceDelete, SndBVoiceDelete)
REX_GUEST_FUNCTION(addr::kSndBVoiceWorkSize, SndBVoiceWorkSize)
REX_GUEST_FUNCTION(addr::kSndBAlignment8, SndBAlignment8)
}  // namespace game::sound_b_processing
