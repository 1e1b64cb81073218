// Library B's system object: an interface part at +0 whose table the object's users call, and the
// engine part at +8. Nearly every method is a forwarder that moves r3 to the engine part and jumps
// to one engine operation; the engine part's own table reaches the same operations by moving r3
// back first. Also the instance set's record creator.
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

// Minus three is widened through a signed 64-bit value before it becomes unsigned, so a guest
// register receives 0xFFFFFFFFFFFFFFFD, the sign-extended form, rather than 0x00000000FFFFFFFD.
// Stores to a 32-bit word narrow it explicitly.
constexpr uint64_t kNoMemory = uint64_t(int64_t(-3));
// Goes into the caller's error word as 0xFFFFFFFF when the engine's start returns 0, which keeps a
// failed start distinct from the out-of-memory code 0xFFFFFFFD.
constexpr uint32_t kFailedStart = uint32_t(-1);

// A jump to `target` with r3 moved by `delta`; every other register as the caller left it.
void Jump(PPCContext& ctx, uint8_t* base, uint32_t target, int32_t delta) {
  // The sum is done in 32 bits so that a negative delta wraps as a guest address does: with r3 =
  // 0x1008 and delta -8, 0x1008 + 0xFFFFFFF8 gives 0x1000. The upper half of r3 ends up clear.
  ctx.r3 = uint32_t(uint32_t(ctx.r3) + uint32_t(delta));
  // No argument list is given, so r4 upwards and the floating-point registers reach the target
  // untouched. Nothing is written to the context after the call either, so the target's results
  // are what the forwarder's own caller sees.
  rex::CallGuest(ctx, base, target);
}

// The forwarder pairs: the interface part's entry moves r3 to the engine part and jumps to the
// operation; the engine part's entry moves r3 back and jumps to the interface part's.
constexpr int32_t kToEngine = int32_t(system_object::kEngine);
// With an object at 0x1000, this entry calls the engine operation with r3 = 0x1008. The paired
// entry below receives 0x1008, goes back to 0x1000 and comes through here, so both routes hand the
// operation the same r3. The two deltas of a pair must stay exact opposites for that to hold.
void SndBSysFwdDestroySelf(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, bm::kSndBEngineDestroySelf, kToEngine); }
void SndBEngFwdDestroySelf(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, addr::kSndBSysFwdDestroySelf, -kToEngine); }
void SndBSysFwdRender(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, bm::kSndBEngineRender, kToEngine); }
// The target is the guest address of the interface part's entry, not the engine operation itself.
// Changing what the interface entry does therefore changes calls made through either table.
void SndBEngFwdRender(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, addr::kSndBSysFwdRender, -kToEngine); }
void SndBSysFwdField8(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, bm::kSndBField8, kToEngine); }
void SndBEngFwdField8(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, addr::kSndBSysFwdField8, -kToEngine); }
void SndBSysFwdSetMixFloatA(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, bm::kSndBEngineSetMixFloatA, kToEngine); }
void SndBEngFwdSetMixFloatA(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, addr::kSndBSysFwdSetMixFloatA, -kToEngine); }
void SndBSysFwdSetMixFloatB(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, bm::kSndBEngineSetMixFloatB, kToEngine); }
void SndBEngFwdSetMixFloatB(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, addr::kSndBSysFwdSetMixFloatB, -kToEngine); }
void SndBSysFwdEffectOpA(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, bm::kSndBEngineEffectOpA, kToEngine); }
void SndBEngFwdEffectOpA(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, addr::kSndBSysFwdEffectOpA, -kToEngine); }
void SndBSysFwdEffectOpB(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, bm::kSndBEngineEffectOpB, kToEngine); }
void SndBEngFwdEffectOpB(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, addr::kSndBSysFwdEffectOpB, -kToEngine); }
void SndBSysFwdSetEffectFloatA(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, bm::kSndBEngineSetEffectFloatA, kToEngine); }
void SndBEngFwdSetEffectFloatA(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, addr::kSndBSysFwdSetEffectFloatA, -kToEngine); }
void SndBSysFwdEffectOpFloat(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, bm::kSndBEngineEffectOpFloat, kToEngine); }
void SndBEngFwdEffectOpFloat(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, addr::kSndBSysFwdEffectOpFloat, -kToEngine); }
void SndBSysFwdEffectOpFloats(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, bm::kSndBEngineEffectOpFloats, kToEngine); }
void SndBEngFwdEffectOpFloats(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, addr::kSndBSysFwdEffectOpFloats, -kToEngine); }
void SndBSysFwdSetEffectFloatB(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, bm::kSndBEngineSetEffectFloatB, kToEngine); }
void SndBEngFwdSetEffectFloatB(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, addr::kSndBSysFwdSetEffectFloatB, -kToEngine); }
void SndBSysFwdSetSendReturn(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, bm::kSndBEngineSetSendReturn, kToEngine); }
void SndBEngFwdSetSendReturn(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, addr::kSndBSysFwdSetSendReturn, -kToEngine); }
// Here the result matters: r3 on return is whatever the operation left, not the adjusted object
// address, because the pointer is not moved back after the call.
void SndBSysFwdGetSendReturn(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, bm::kSndBEngineGetSendReturn, kToEngine); }
void SndBEngFwdGetSendReturn(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, addr::kSndBSysFwdGetSendReturn, -kToEngine); }
void SndBSysFwdSetDownmixMode(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, bm::kSndBEngineSetDownmixMode, kToEngine); }
void SndBEngFwdSetDownmixMode(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, addr::kSndBSysFwdSetDownmixMode, -kToEngine); }
void SndBSysFwdGetDownmixMode(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, bm::kSndBEngineGetDownmixMode, kToEngine); }
void SndBEngFwdGetDownmixMode(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, addr::kSndBSysFwdGetDownmixMode, -kToEngine); }
void SndBSysFwdInsertEffect(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, bm::kSndBEngineInsertEffect, kToEngine); }
void SndBEngFwdInsertEffect(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, addr::kSndBSysFwdInsertEffect, -kToEngine); }
void SndBSysFwdRemoveEffect(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, bm::kSndBEngineRemoveEffect, kToEngine); }
void SndBEngFwdRemoveEffect(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, addr::kSndBSysFwdRemoveEffect, -kToEngine); }
void SndBSysFwdSetWord60(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, bm::kSndBEngineSetWord60, kToEngine); }
void SndBEngFwdSetWord60(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, addr::kSndBSysFwdSetWord60, -kToEngine); }

// The engine part's destructor entry (r3 -= 8) and its two unadjusted jumps.
void SndBEngFwdSystemDestroy(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, addr::kSndBSystemDestroy, -kToEngine); }
// Callers already hold the engine part's address, so the delta is 0 and the operation is entered
// directly, without the detour through an interface entry that the pairs take.
void SndBEngJumpStart(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, bm::kSndBEngineStart, 0); }
void SndBEngJumpShutdown(PPCContext& ctx, uint8_t* base) { Jump(ctx, base, bm::kSndBEngineShutdown, 0); }

// SndBSystemDestroy (r3 object, r4 flags) -> r3 object.
void SndBSystemDestroy(PPCContext& ctx, uint8_t* base) {
  // The object and flags are copied out first because guest calls pass their arguments in the same
  // context registers and would overwrite them.
  const uint32_t object = uint32_t(ctx.r3);
  const uint32_t flags = uint32_t(ctx.r4);
  // Both table words are set back to this class's own before teardown starts, so a virtual call
  // made through either part from here on resolves at this level.
  rex::Store32(base, object + system_object::kClass, addr::kSndBSystemObjectClass);
  rex::Store32(base, object + system_object::kEngine, addr::kSndBSystemEngineClass);
  // The engine part is taken down before the interface part, the reverse of the order in which
  // SndBCreateSystemObject constructs them.
  rex::CallGuest(ctx, base, bm::kSndBSetTable3454, {object + system_object::kEngine});
  // With the engine part gone, the object is reduced to its bare interface, so its table word must
  // no longer name the full class when the last step runs.
  rex::Store32(base, object + system_object::kClass, addr::kSndBSystemInterfaceClass);
  rex::CallGuest(ctx, base, bm::kSndBSetTable3454, {object});
  // Bit 0 of the flags asks for the memory to be freed as well; with flags 0 the storage stays
  // with the caller. The block is freed from its start with the full size, which is why an entry
  // through the engine part has to move r3 back by 8 before arriving here.
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {object, system_object::kSize});
  // Returned even when the block has just been freed, so after flags with bit 0 set the value is
  // only an address and must not be read through.
  ctx.r3 = object;
}

// SndBSystemInterfaceDestroy (r3 object, r4 flags) -> r3 object: the bare 4-byte interface.
void SndBSystemInterfaceDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = uint32_t(ctx.r3);
  const uint32_t flags = uint32_t(ctx.r4);
  // Only the first word is touched. This entry must not be used on a full system object, since the
  // engine part would be left standing.
  rex::Store32(base, object + system_object::kClass, addr::kSndBSystemInterfaceClass);
  rex::CallGuest(ctx, base, bm::kSndBSetTable3454, {object});
  // The size is 4 because the bare interface is nothing but its table word; SndBSystemDestroy
  // passes the whole object's size instead.
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {object, 4});
  ctx.r3 = object;
}

// SndBCreateSystemObject (r3 allocator, r4 configuration, r5 error word) -> r3 object or 0.
void SndBCreateSystemObject(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = uint32_t(ctx.r3);
  const uint32_t config = uint32_t(ctx.r4);
  const uint32_t error = uint32_t(ctx.r5);
  // Cleared before anything can fail, so a caller never sees a stale code. The address is written
  // without a null check and must be valid.
  rex::Store32(base, error, 0);
  const uint32_t object = uint32_t(rex::CallGuest(ctx, base, ba::kSndBNewMode1, {system_object::kSize, allocator, addr::kSndBSystemObjectTag, 8}));
  if (object == 0) {
    // The caller gets the 32-bit form, 0xFFFFFFFD, while the report call below gets the 64-bit
    // one. Nothing has been built yet, so there is nothing to undo.
    rex::Store32(base, error, uint32_t(kNoMemory));
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgSystemObjectNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  // The base is constructed before the interface table word is stored, so that word replaces any
  // table the base constructor put there.
  rex::CallGuest(ctx, base, bm::kSndBSystemBaseConstruct, {object});
  rex::Store32(base, object + system_object::kClass, addr::kSndBSystemInterfaceClass);
  rex::CallGuest(ctx, base, addr::kSndBStoreGlobal4E88, {object});
  // The engine part is constructed in place inside the same block, at its own address, and is
  // given the allocator and configuration directly.
  rex::CallGuest(ctx, base, bm::kSndBEngineConstruct, {object + system_object::kEngine, allocator, config});
  // The start call below is not passed the configuration, so it has to be in the object before
  // that call.
  rex::Store32(base, object + system_object::kConfig, config);
  // The final table words go in only after both constructors have run, since a table word set by a
  // constructor would otherwise replace them.
  rex::Store32(base, object + system_object::kClass, addr::kSndBSystemObjectClass);
  rex::Store32(base, object + system_object::kEngine, addr::kSndBSystemEngineClass);
  // Dispatched through the engine part's table word, so the store just above must come first. The
  // error address is passed along; on success, whatever the start leaves there is what the caller
  // reads.
  const uint64_t started = rex::CallVirtual(ctx, base, object + system_object::kEngine, engine::kSlotStart, {allocator, 0, error});
  // The configuration lives in the creator's frame: no reader may find its address afterwards.
  rex::Store32(base, object + system_object::kConfig, 0);
  // Only the low 32 bits of the result count, and any nonzero value means success.
  if (uint32_t(started) != 0) {
    ctx.r3 = object;
    return;
  }
  // Replaces whatever code the start may have written, so the caller sees -1 for every failed
  // start.
  rex::Store32(base, error, kFailedStart);
  // Flags 1 has bit 0 set, which SndBSystemDestroy takes as a request to free the block too, so
  // the caller has nothing to release.
  rex::CallVirtual(ctx, base, object, system_object::kSlotDelete, {1});
  // Must follow the delete call, because SndBSystemDestroy leaves the old object address in r3.
  ctx.r3 = 0;
}

// SndBCreateSystemObject2: the same.
void SndBCreateSystemObject2(PPCContext& ctx, uint8_t* base) { rex::CallGuest(ctx, base, addr::kSndBCreateSystemObject); }

// SndBSystemField56 (r3 object) -> r3 the word at +56.
void SndBSystemField56(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::Load32(base, uint32_t(ctx.r3) + 56); }

// The processing threads' processor and priority: the result word is 0 whatever the threads say.
void SetDriverWord(PPCContext& ctx, uint8_t* base, uint32_t setter) {
  const uint32_t object = uint32_t(ctx.r3);
  // The result address in r5 is used before the setter call, whose arguments go through the same
  // registers.
  rex::Store32(base, uint32_t(ctx.r5), 0);
  // The object is the interface part, so the engine offset is added first and the core pointer
  // read from there. Neither the core nor its driver is checked for null, so this needs an engine
  // whose core has been created.
  const uint32_t core = rex::Load32(base, object + system_object::kEngine + engine::kCore);
  // The value in r4 is read while the argument list is built, before the registers are reloaded
  // with the driver and that value, cut to 32 bits.
  rex::CallGuest(ctx, base, setter, {rex::Load32(base, core + engine::kCoreDriver), uint32_t(ctx.r4)});
}
// Both setters share SetDriverWord and differ only in the driver function called; they expect the
// object in r3, the value in r4 and the result address in r5.
void SndBSystemSetProcessor(PPCContext& ctx, uint8_t* base) { SetDriverWord(ctx, base, addr::kSndBProcessDriverSetProcessor); }
void SndBSystemSetPriority(PPCContext& ctx, uint8_t* base) { SetDriverWord(ctx, base, addr::kSndBProcessDriverSetPriority); }

// SndBSystemCallSlot2 (r3 object, r4 other, ...): slot 2 of the other object, the rest as given.
void SndBSystemCallSlot2(PPCContext& ctx, uint8_t* base) {
  // The object in r3 plays no part: the table used is that of the object in r4.
  const uint32_t other = uint32_t(ctx.r4);
  rex::CallVirtual(ctx, base, other, 2, {});
}

// SndBInstanceSetCreate (r3 owner) -> r3 record or 0.
void SndBInstanceSetCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t owner = uint32_t(ctx.r3);
  // The allocator comes from the owner's word at +4, so the owner must already have it filled in.
  const uint32_t set = uint32_t(
      rex::CallGuest(ctx, base, ba::kSndBNewMode1, {instance_set_record::kSize, rex::Load32(base, owner + 4), addr::kSndBInstanceSetTag, 4}));
  if (set == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgInstanceSetNoMemory, kNoMemory});
    ctx.r3 = 0;
    return;
  }
  // The record keeps the owner's address, stored as given.
  rex::Store32(base, set + instance_set_record::kOwner, owner);
  // Starts at 4, past the first word, and stops short of the static instance's word, which is
  // filled separately below. Were that word at 16, the loop would clear 4, 8 and 12.
  for (uint32_t w = 4; w < instance_set_record::kStatic; w += 4) rex::Store32(base, set + w, 0);
  // A call made while the record is half filled, which is why the record's address is held in a
  // local and put into r3 only at the end.
  rex::Store32(base, set + instance_set_record::kStatic, uint32_t(rex::CallGuest(ctx, base, be::kSndBStaticInstance)));
  rex::Store32(base, set + instance_set_record::kStatic + 4, 0);
  ctx.r3 = set;
}

}  // namespace
// Each line ties a guest address to its host function. Jump reaches the interface entries by such
// addresses, so a new forwarder needs its own line, and the address and function on a line must
// match or calls would land in the wrong operation.
REX_GUEST_FUNCTION(addr::kSndBSysFwdDestroySelf, SndBSysFwdDestroySelf)
REX_GUEST_FUNCTION(addr::kSndBEngFwdDestroySelf, SndBEngFwdDestroySelf)
REX_GUEST_FUNCTION(addr::kSndBSysFwdRender, SndBSysFwdRender)
REX_GUEST_FUNCTION(addr::kSndBEngFwdRender, SndBEngFwdRender)
REX_GUEST_FUNCTION(addr::kSndBSysFwdField8, SndBSysFwdField8)
REX_GUEST_FUNCTION(addr::kSndBEngFwdField8, SndBEngFwdField8)
REX_GUEST_FUNCTION(addr::kSndBSysFwdSetMixFloatA, SndBSysFwdSetMixFloatA)
REX_GUEST_FUNCTION(addr::kSndBEngFwdSetMixFloatA, SndBEngFwdSetMixFloatA)
REX_GUEST_FUNCTION(addr::kSndBSysFwdSetMixFloatB, SndBSysFwdSetMixFloatB)
REX_GUEST_FUNCTION(addr::kSndBEngFwdSetMixFloatB, SndBEngFwdSetMixFloatB)
REX_GUEST_FUNCTION(addr::kSndBSysFwdEffectOpA, SndBSysFwdEffectOpA)
REX_GUEST_FUNCTION(addr::kSndBEngFwdEffectOpA, SndBEngFwdEffectOpA)
REX_GUEST_FUNCTION(addr::kSndBSysFwdEffectOpB, SndBSysFwdEffectOpB)
REX_GUEST_FUNCTION(addr::kSndBEngFwdEffectOpB, SndBEngFwdEffectOpB)
REX_GUEST_FUNCTION(addr::kSndBSysFwdSetEffectFloatA, SndBSysFwdSetEffectFloatA)
REX_GUEST_FUNCTION(addr::kSndBEngFwdSetEffectFloatA, SndBEngFwdSetEffectFloatA)
REX_GUEST_FUNCTION(addr::kSndBSysFwdEffectOpFloat, SndBSysFwdEffectOpFloat)
REX_GUEST_FUNCTION(addr::kSndBEngFwdEffectOpFloat, SndBEngFwdEffectOpFloat)
REX_GUEST_FUNCTION(addr::kSndBSysFwdEffectOpFloats, SndBSysFwdEffectOpFloats)
REX_GUEST_FUNCTION(addr::kSndBEngFwdEffectOpFloats, SndBEngFwdEffectOpFloats)
REX_GUEST_FUNCTION(addr::kSndBSysFwdSetEffectFloatB, SndBSysFwdSetEffectFloatB)
REX_GUEST_FUNCTION(addr::kSndBEngFwdSetEffectFloatB, SndBEngFwdSetEffectFloatB)
REX_GUEST_FUNCTION(addr::kSndBSysFwdSetSendReturn, SndBSysFwdSetSendReturn)
REX_GUEST_FUNCTION(addr::kSndBEngFwdSetSendReturn, SndBEngFwdSetSendReturn)
REX_GUEST_FUNCTION(addr::kSndBSysFwdGetSendReturn, SndBSysFwdGetSendReturn)
REX_GUEST_FUNCTION(addr::kSndBEngFwdGetSendReturn, SndBEngFwdGetSendReturn)
REX_GUEST_FUNCTION(addr::kSndBSysFwdSetDownmixMode, SndBSysFwdSetDownmixMode)
REX_GUEST_FUNCTION(addr::kSndBEngFwdSetDownmixMode, SndBEngFwdSetDownmixMode)
REX_GUEST_FUNCTION(addr::kSndBSysFwdGetDownmixMode, SndBSysFwdGetDownmixMode)
REX_GUEST_FUNCTION(addr::kSndBEngFwdGetDownmixMode, SndBEngFwdGetDownmixMode)
REX_GUEST_FUNCTION(addr::kSndBSysFwdInsertEffect, SndBSysFwdInsertEffect)
REX_GUEST_FUNCTION(addr::kSndBEngFwdInsertEffect, SndBEngFwdInsertEffect)
REX_GUEST_FUNCTION(addr::kSndBSysFwdRemoveEffect, SndBSysFwdRemoveEffect)
REX_GUEST_FUNCTION(addr::kSndBEngFwdRemoveEffect, SndBEngFwdRemoveEffect)
REX_GUEST_FUNCTION(addr::kSndBSysFwdSetWord60, SndBSysFwdSetWord60)
REX_GUEST_FUNCTION(addr::kSndBEngFwdSetWord60, SndBEngFwdSetWord60)
REX_GUEST_FUNCTION(addr::kSndBEngFwdSystemDestroy, SndBEngFwdSystemDestroy)
REX_GUEST_FUNCTION(addr::kSndBEngJumpStart, SndBEngJumpStart)
REX_GUEST_FUNCTION(addr::kSndBEngJumpShutdown, SndBEngJumpShutdown)
REX_GUEST_FUNCTION(addr::kSndBSystemDestroy, SndBSystemDestroy)
REX_GUEST_FUNCTION(addr::kSndBSystemInterfaceDestroy, SndBSystemInterfaceDestroy)
REX_GUEST_FUNCTION(addr::kSndBCreateSystemObject, SndBCreateSystemObject)
REX_GUEST_FUNCTION(addr::kSndBCreateSystemObject2, SndBCreateSystemObject2)
REX_GUEST_FUNCTION(addr::kSndBSystemField56, SndBSystemField56)
REX_GUEST_FUNCTION(addr::kSndBSystemSetProcessor, SndBSystemSetProcessor)
REX_GUEST_FUNCTION(addr::kSndBSystemSetPriority, SndBSystemSetPriority)
REX_GUEST_FUNCTION(addr::kSndBSystemCallSlot2, SndBSystemCallSlot2)
REX_GUEST_FUNCTION(addr::kSndBInstanceSetCreate, SndBInstanceSetCreate)
}  // namespace game::sound_b_processing
