// Curve-control bindings and binding sets: a set's slots of bindings, each tying a curve control
// into the parameter pass of a unit, and the queries by control name.
#include <algorithm>
#include <string>

#include "game/audio_b_base/addresses.h"
#include "game/audio_b_modules/addresses.h"
#include "game/sound_b_processing/addresses.h"
#include "game/sound_b_processing/layouts.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::sound_b_processing {
namespace {

// The unit's search of its named children (unit, name) -> child or 0 belongs to the modules; its
// name stands in their header on the branch that builds the units.
constexpr uint32_t kSndBUnitFindChildByName = 0x824A5A80;
constexpr uint32_t kAlignment = 4;
// Widened as a signed value, so the 64-bit register carries 0xFFFFFFFFFFFFFFFD. Going through
// uint32_t would give 0x00000000FFFFFFFD, which a 64-bit compare no longer sees as negative.
constexpr uint64_t kOutOfMemory = uint64_t(int64_t(-3));
constexpr uint32_t kNameLimit = 4096;

uint32_t L(const uint8_t* base, uint32_t a) { return rex::Load32(base, a); }
void S(uint8_t* base, uint32_t a, uint32_t v) { rex::Store32(base, a, v); }
uint32_t Count(const uint8_t* base, uint32_t set) { return L(base, set + binding_set::kCount); }
// Gives the binding's address, or 0 for an empty slot. Neither the array pointer nor the index is
// tested here, so that is left to the calling method.
uint32_t Slot(const uint8_t* base, uint32_t set, uint32_t i) { return L(base, L(base, set + binding_set::kArray) + 4 * i); }
// This is a guest call and reuses the argument registers, so callers copy what they need out of
// ctx before asking for a name.
uint32_t NameOf(PPCContext& ctx, uint8_t* base, uint32_t b) { return rex::Low32(rex::CallVirtual(ctx, base, b, binding::kSlotName)); }

// Compares the text of the two strings, not their addresses. The name is read straight from the
// control rather than through the binding's name slot, so a comparison makes no guest call and
// leaves ctx untouched.
bool SameName(const uint8_t* base, uint32_t text, uint32_t b) {
  const uint32_t name = L(base, L(base, b + binding::kControl) + curve_control::kName);
  return rex::LoadString(base, text, kNameLimit) == rex::LoadString(base, name, kNameLimit);
}
// The bindings whose control has the name, in slot order.
template <typename Fn>
void ForNamed(const uint8_t* base, uint32_t set, uint32_t text, Fn fn) {
  // A set has no array before its start method runs or after a clear, while its count can still be
  // nonzero; without this test the loop would read slots from address 0.
  if (L(base, set + binding_set::kArray) == 0) return;
  for (uint32_t i = 0; i < Count(base, set); ++i) {
    const uint32_t b = Slot(base, set, i);
    // The callback returns true to go on and false to stop, so one walk serves both the
    // first-match and the visit-all queries.
    if (b != 0 && SameName(base, text, b) && !fn(b)) return;
  }
}

// Builds a set in two stages: the object with its fields, then the slot array through the class's
// start method. It returns the set's address, or 0 with nothing left allocated by the failed
// attempt.
void SndBCreateObj16(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = rex::Low32(ctx.r3), mode = rex::Low32(ctx.r4);
  // A request above the maximum is cut down without a report. The stored count is the reduced one,
  // so adding at an index beyond it is refused by the range check.
  const uint32_t count = std::min(rex::Low32(ctx.r5), binding_set::kMaxCount);
  const uint32_t set = rex::CallGuestU32(ctx, base, ba::kSndBNew, {binding_set::kSize, allocator, mode, addr::kSndBBindingSetTag, kAlignment});
  if (set == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgBindingSetNoMemory, kOutOfMemory});
    ctx.r3 = 0;
    return;
  }
  // All four fields are set before start runs: start takes its allocator and count from the set,
  // and both failure paths dispatch through the class word. The array is 0 so that a clear after a
  // failed allocation returns at once.
  S(base, set + binding_set::kAllocator, allocator);
  S(base, set + binding_set::kArray, 0);
  S(base, set + binding_set::kCount, count);
  S(base, set + binding_set::kClass, addr::kSndBBindingSetClass);
  const uint32_t start = L(base, addr::kSndBBindingSetClass + 4 * binding_set::kSlotStart);
  if (rex::CallGuest(ctx, base, start, {set, mode}) == 0) {
    rex::CallVirtual(ctx, base, set, binding_set::kSlotDelete, {1});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = set;
}

// Allocates one 4-byte address per slot, so a count of 8 asks for 32 bytes. It returns 1 on
// success; on failure it returns 0 and leaves the set object itself for the creator to delete.
void SndBBindingSetStart(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = rex::Low32(ctx.r3), mode = rex::Low32(ctx.r4);
  const uint32_t count = Count(base, set);
  const uint32_t array = rex::CallGuestU32(
       ctx, base, ba::kSndBAllocByMode, {L(base, set + binding_set::kAllocator), count * 4, addr::kSndBBindingArrayTag, kAlignment, mode});
  S(base, set + binding_set::kArray, array);
  if (array == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgBindingArrayNoMemory, kOutOfMemory});
    rex::CallVirtual(ctx, base, set, binding_set::kSlotClear);
    ctx.r3 = 0;
    return;
  }
  // Zero marks a free slot. Adding refuses any nonzero slot and removal destroys whatever it finds
  // there, so leftover memory must not show through.
  for (uint32_t i = 0; i < count; ++i) S(base, array + 4 * i, 0);
  ctx.r3 = 1;
}

// Destroys the bindings while the array can still be read, then frees the array and zeroes the
// pointer. A second clear therefore does nothing. The count is kept, which is why walks over the
// set test the array pointer as well.
void SndBBindingSetClear(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = rex::Low32(ctx.r3);
  if (L(base, set + binding_set::kArray) == 0) return;
  for (uint32_t i = 0; i < Count(base, set); ++i) rex::CallVirtual(ctx, base, set, binding_set::kSlotRemoveAt, {i});
  rex::CallGuest(ctx, base, ba::kSndBAllocatorFree, {L(base, set + binding_set::kAllocator), L(base, set + binding_set::kArray)});
  S(base, set + binding_set::kArray, 0);
}

void SndBBindingSetRemoveAt(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = rex::Low32(ctx.r3), index = rex::Low32(ctx.r4);
  if (index >= Count(base, set)) {
    rex::CallGuest(ctx, base, ba::kSndBNotify2, {0, addr::kMsgBindingIndexRange, index, uint32_t(Count(base, set))});
    return;
  }
  const uint32_t slot = L(base, set + binding_set::kArray) + 4 * index;
  // An already empty slot is skipped without a report. The slot is zeroed after the binding is
  // destroyed, so it can be filled again and a later clear does not destroy the same binding
  // twice.
  if (const uint32_t b = L(base, slot); b != 0) {
    rex::CallVirtual(ctx, base, b, binding::kSlotDestroy);
    S(base, slot, 0);
  }
}

void SndBBindingSetNameAt(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = rex::Low32(ctx.r3), index = rex::Low32(ctx.r4);
  if (index >= Count(base, set)) {
    rex::CallGuest(ctx, base, ba::kSndBNotify2, {0, addr::kMsgBindingIndexRange, index, uint32_t(Count(base, set))});
    ctx.r3 = 0;
    return;
  }
  const uint32_t b = Slot(base, set, index);
  // The result is the address of the control's own name string, not a copy. Both an empty slot and
  // an index out of range give 0, but only the latter is reported.
  ctx.r3 = b != 0 ? NameOf(ctx, base, b) : 0;
}

// Returns the word that was handed in when the binding was added. An empty slot also gives 0, so a
// stored word of 0 cannot be told apart from no binding.
void SndBArrayAt8(PPCContext& ctx, uint8_t* base) {
  const uint32_t b = Slot(base, rex::Low32(ctx.r3), rex::Low32(ctx.r4));
  ctx.r3 = b != 0 ? L(base, b + binding::kWord) : 0;
}

// Fills one chosen slot and returns 1 or 0. A taken slot is never replaced: the old binding has to
// be removed first, otherwise its address would be lost.
void SndBBindingSetAddAt(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = rex::Low32(ctx.r3), control = rex::Low32(ctx.r4), index = rex::Low32(ctx.r5), word = rex::Low32(ctx.r6);
  if (index >= Count(base, set)) {
    rex::CallGuest(ctx, base, ba::kSndBNotify2, {0, addr::kMsgBindingAddRange, index, uint32_t(Count(base, set))});
    ctx.r3 = 0;
    return;
  }
  const uint32_t slot = L(base, set + binding_set::kArray) + 4 * index;
  if (L(base, slot) != 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, addr::kMsgBindingSlotTaken, index});
    ctx.r3 = 0;
    return;
  }
  const uint32_t b = rex::CallGuestU32(ctx, base, addr::kSndBBindingCreate, {L(base, set + binding_set::kAllocator), control, word});
  // Stored even when creation failed, since 0 simply leaves the slot free for another try.
  S(base, slot, b);
  if (b == 0) rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, addr::kMsgBindingNotMade, L(base, control + curve_control::kLabel)});
  ctx.r3 = b != 0;
}

// Makes sure the unit has a child parameter named after each bound control, creating those that
// are absent, and marks found and new ones alike. The apply pass looks the parameters up by the
// same names.
void SndBBindingSetEnsureParams(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = rex::Low32(ctx.r3), unit = rex::Low32(ctx.r4);
  if (L(base, set + binding_set::kArray) == 0) return;
  for (uint32_t i = 0; i < Count(base, set); ++i) {
    const uint32_t b = Slot(base, set, i);
    if (b == 0) continue;
    uint32_t param = rex::CallGuestU32(ctx, base, kSndBUnitFindChildByName, {unit, NameOf(ctx, base, b)});
    if (param == 0) {
      const uint32_t allocator = L(base, L(base, unit + audio_b_modules::unit_layout::kSource) + 4);
      // The create call takes a float argument in f1 besides the allocator, so it is set
      // explicitly; otherwise the value left by an earlier call would go in.
      ctx.f1 = 0.0;
      param = rex::CallGuestU32(ctx, base, addr::kSndBCreateObj52, {allocator});
      if (param == 0) {
        rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgBindingParamNoMemory});
        // Stops the whole walk. Parameters made for earlier slots stay attached to the unit, and
        // later slots get none.
        return;
      }
      // The list holds the address of the link inside the parameter, not the parameter's start.
      rex::CallGuest(ctx, base, bm::kSndBListAppend, {unit + audio_b_modules::unit_layout::kControls, param + unit_param::kLink});
      rex::CallVirtual(ctx, base, param, unit_param::kSlotSetName, {NameOf(ctx, base, b)});
    }
    rex::CallVirtual(ctx, base, param, unit_param::kSlotMark, {1});
  }
}

// For each binding, passes the control's value through the unit's matching parameter and applies
// the control to the block with the result. If the unit has no such parameter, the binding is
// still applied, with 0.0 and flag 0.
void SndBBindingSetApply(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = rex::Low32(ctx.r3), block = rex::Low32(ctx.r4);
  if (L(base, set + binding_set::kArray) == 0) return;
  for (uint32_t i = 0; i < Count(base, set); ++i) {
    const uint32_t b = Slot(base, set, i);
    if (b == 0) continue;
    const uint32_t unit = L(base, block + audio_b_modules::param_block::kOwnerUnit);
    const uint32_t param = rex::CallGuestU32(ctx, base, kSndBUnitFindChildByName, {unit, NameOf(ctx, base, b)});
    double x = 0.0;
    uint32_t flag = 0;
    if (param != 0) {
      // Leaves the control's value in f1, where the update expects it. The float takes the place
      // of the r4 argument, so the start flag goes in r5.
      rex::CallVirtual(ctx, base, b, binding::kSlotValue);
      ctx.r5 = rex::Load8(base, block + audio_b_modules::param_block::kStartFlag);
      rex::CallVirtual(ctx, base, param, unit_param::kSlotUpdate);  // f1 stays the control's value
      // Taken before the next two calls, because either may overwrite f1.
      x = ctx.f1;
      flag = rex::Low32(rex::CallVirtual(ctx, base, param, unit_param::kSlotOverride));
      // Only an answer of exactly 1 lets the binding through; otherwise this slot is skipped and
      // the walk goes on.
      if (rex::CallVirtual(ctx, base, param, unit_param::kSlotTakesPart) != 1) continue;
    }
    // The block goes in r4 and the float stands in for r5, which is why the flag is in r6.
    ctx.f1 = x;
    ctx.r6 = flag;
    rex::CallVirtual(ctx, base, b, binding::kSlotApply, {block});
  }
}

void SndBBindingSetHasName(PPCContext& ctx, uint8_t* base) {
  bool found = false;
  // The assignment yields true and the negation turns it into false, which ends the walk at the
  // first match.
  ForNamed(base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), [&](uint32_t) { return !(found = true); });
  ctx.r3 = found;
}
void SndBBindingSetCountName(PPCContext& ctx, uint8_t* base) {
  uint32_t count = 0;
  ForNamed(base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), [&](uint32_t) { return ++count, true; });
  ctx.r3 = count;
}
void SndBBindingSetFindName(PPCContext& ctx, uint8_t* base) {
  uint32_t first = 0;
  ForNamed(base, rex::Low32(ctx.r3), rex::Low32(ctx.r4), [&](uint32_t b) { return first = b, false; });
  // Returns the matching control's own string, not the address passed in, although the two texts
  // are equal.
  ctx.r3 = first != 0 ? NameOf(ctx, base, first) : 0;
}

// Kind 0 multiplies from 1.0; every other kind, 23 among them, adds from 0.0.
void SndBBindingSetEvaluate(PPCContext& ctx, uint8_t* base) {
  // The word at found is only ever set to 1, never cleared, so the caller must zero it beforehand
  // to learn whether a name matched. With no match the starting value is returned.
  const uint32_t set = rex::Low32(ctx.r3), name = rex::Low32(ctx.r4), kind = rex::Low32(ctx.r5), source = rex::Low32(ctx.r6), found = rex::Low32(ctx.r7);
  double x = 0.0;
  if (source != 0) {
    rex::CallVirtual(ctx, base, source, unit_param::kSourceSlotInput);
    x = ctx.f1;
  }
  float acc = rex::LoadF32(base, kind == 0 ? addr::kOneF : addr::kZeroF);
  ForNamed(base, set, name, [&](uint32_t b) {
    S(base, found, 1);
    // Reloaded for each binding, since the previous query left its own result in f1.
    ctx.f1 = x;
    ctx.r5 = kind;
    rex::CallVirtual(ctx, base, b, binding::kSlotQuery);
    const float q = float(ctx.f1);
    // With query results 0.5 and 0.5, kind 0 gives 1.0 * 0.5 * 0.5 = 0.25, while any other kind
    // gives 0.0 + 0.5 + 0.5 = 1.0. Each step is rounded to single precision.
    acc = kind == 0 ? q * acc : q + acc;
    return true;
  });
  ctx.f1 = acc;
}

void SndBBindingSetDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t set = rex::Low32(ctx.r3);
  // Deleting frees only the set object, so the bindings and the array must go first, while the set
  // can still be read.
  rex::CallVirtual(ctx, base, set, binding_set::kSlotClear);
  rex::CallVirtual(ctx, base, set, binding_set::kSlotDelete, {1});
}

void DeletingDestructor(PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t size) {
  const uint32_t object = rex::Low32(ctx.r3), flags = rex::Low32(ctx.r4);
  S(base, object, table);
  // Bit 0 asks for the memory to be freed: flags 1 frees it, flags 0 only resets the class word.
  // The address is returned either way and after a free serves only as a value.
  if (flags & 1) rex::CallGuest(ctx, base, ba::kSndBDelete, {object, size});
  ctx.r3 = object;
}
void SndBBindingSetDelete(PPCContext& ctx, uint8_t* base) {
  DeletingDestructor(ctx, base, addr::kSndBBindingSetClass, binding_set::kSize);
}
void SndBBindingDelete(PPCContext& ctx, uint8_t* base) { DeletingDestructor(ctx, base, addr::kSndBBindingClass, binding::kSize); }

void SndBBindingCreate(PPCContext& ctx, uint8_t* base) {
  const uint32_t allocator = rex::Low32(ctx.r3), control = rex::Low32(ctx.r4), word = rex::Low32(ctx.r5);
  const uint32_t b = rex::CallGuestU32(ctx, base, ba::kSndBNew, {binding::kSize, allocator, 2, addr::kSndBBindingTag, kAlignment});
  if (b == 0) {
    rex::CallGuest(ctx, base, ba::kSndBReportCode, {0, addr::kMsgBindingNoMemory, kOutOfMemory});
    ctx.r3 = 0;
    return;
  }
  // The binding keeps the control's address and reads name and value through it on every call, so
  // the control must outlive the binding.
  S(base, b + binding::kControl, control);
  S(base, b + binding::kWord, word);
  S(base, b + binding::kClass, addr::kSndBBindingClass);
  const uint32_t start = L(base, addr::kSndBBindingClass + 4 * binding::kSlotStart);
  // Start is fetched from the class table and must return nonzero; on 0 the new object is deleted
  // directly, without its release slot.
  if (rex::CallGuest(ctx, base, start, {b}) == 0) {
    rex::CallVirtual(ctx, base, b, binding::kSlotDelete, {1});
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = b;
}

void SndBBindingDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t b = rex::Low32(ctx.r3);
  rex::CallVirtual(ctx, base, b, binding::kSlotRelease);
  rex::CallVirtual(ctx, base, b, binding::kSlotDelete, {1});
}

void SndBReturnOne(PPCContext& ctx, uint8_t*) { ctx.r3 = 1; }

// Apply and query forward to the control with every other argument register as it stands.
void ToControl(PPCContext& ctx, uint8_t* base, uint32_t slot) {
  const uint32_t control = L(base, rex::Low32(ctx.r3) + binding::kControl);
  // The dispatch puts the control in r3 in place of the binding, and the control's results in r3
  // and f1 go back to the caller untouched.
  rex::CallVirtual(ctx, base, control, slot);
}
void SndBBindingApply(PPCContext& ctx, uint8_t* base) { ToControl(ctx, base, curve_control::kSlotApply); }
void SndBBindingQuery(PPCContext& ctx, uint8_t* base) { ToControl(ctx, base, curve_control::kSlotQuery); }
void SndBBindingName(PPCContext& ctx, uint8_t* base) { ctx.r3 = L(base, L(base, rex::Low32(ctx.r3) + binding::kControl) + curve_control::kName); }
void SndBBindingValue(PPCContext& ctx, uint8_t* base) {
  ctx.f1 = double(rex::LoadF32(base, L(base, rex::Low32(ctx.r3) + binding::kControl) + curve_control::kValue));
}

}  // namespace
// Ties guest addresses to the functions above. They reach one another by address or class slot
// rather than by C++ name, so a method without an entry here could not be found by those calls.
REX_GUEST_FUNCTION(addr::kSndBCreateObj16, SndBCreateObj16)
REX_GUEST_FUNCTION(addr::kSndBBindingSetDelete, SndBBindingSetDelete)
REX_GUEST_FUNCTION(addr::kSndBBindingSetDestroy, SndBBindingSetDestroy)
REX_GUEST_FUNCTION(addr::kSndBBindingSetStart, SndBBindingSetStart)
REX_GUEST_FUNCTION(addr::kSndBBindingSetClear, SndBBindingSetClear)
REX_GUEST_FUNCTION(addr::kSndBBindingSetRemoveAt, SndBBindingSetRemoveAt)
REX_GUEST_FUNCTION(addr::kSndBBindingSetNameAt, SndBBindingSetNameAt)
REX_GUEST_FUNCTION(addr::kSndBBindingSetApply, SndBBindingSetApply)
REX_GUEST_FUNCTION(addr::kSndBBindingSetHasName, SndBBindingSetHasName)
REX_GUEST_FUNCTION(addr::kSndBBindingSetEvaluate, SndBBindingSetEvaluate)
REX_GUEST_FUNCTION(addr::kSndBBindingSetCountName, SndBBindingSetCountName)
REX_GUEST_FUNCTION(addr::kSndBBindingSetFindName, SndBBindingSetFindName)
REX_GUEST_FUNCTION(addr::kSndBArrayAt8, SndBArrayAt8)
REX_GUEST_FUNCTION(addr::kSndBBindingSetAddAt, SndBBindingSetAddAt)
REX_GUEST_FUNCTION(addr::kSndBBindingSetEnsureParams, SndBBindingSetEnsureParams)
REX_GUEST_FUNCTION(addr::kSndBBindingCreate, SndBBindingCreate)
REX_GUEST_FUNCTION(addr::kSndBBindingDelete, SndBBindingDelete)
REX_GUEST_FUNCTION(addr::kSndBBindingDestroy, SndBBindingDestroy)
REX_GUEST_FUNCTION(addr::kSndBReturnOne, SndBReturnOne)
REX_GUEST_FUNCTION(addr::kSndBBindingApply, SndBBindingApply)
REX_GUEST_FUNCTION(addr::kSndBBindingQuery, SndBBindingQuery)
REX_GUEST_FUNCTION(addr::kSndBBindingName, SndBBindingName)
REX_GUEST_FUNCTION(addr::kSndBBindingValue, SndBBindingValue)
}  // namespace game::sound_b_processing
