// Identifier objects: playback (the per-frame update with its loop, hold and done rules, restart,
// range by markers), the evaluation walk over the element tree, and the flag and field accessors.
#include <cmath>
#include <utility>

#include "game/assets/addresses.h"
#include "game/assets/id_object_layout.h"
#include "id_objects_internal.h"
#include "rex/function_table.h"

namespace game::assets {
namespace {
using internal::F32;
using rex::CallGuest;
using rex::CallVirtual;
using rex::Load32;
using rex::LoadF32;
using rex::Store32;
using rex::StoreF32;

// Advances an object's time between its start and end fields and walks its element tree at that
// time. IdObjectUpdate moves the time, and the range, the direction flag and the loop and hold
// flags decide what happens at the edge; IdObjectSetRangeByMarkers sets range and direction, and
// IdObjectRestart puts the time back at the matching end. IdObjectEvaluateNow starts the walk, in
// which the list and element handlers call each other through virtual slots, passing the time in
// f1. The handlers share no state but the object's guest fields and a per-thread path of open
// lists.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// Reads guest memory on each call, so a flag changed by a store or a virtual call in between is
// seen.
uint32_t Flags(const uint8_t* base, uint32_t obj) { return Load32(base, obj + id_object::kFlags); }

// Flag tests: r3 = object -> r3 = 0 or 1.
template <uint32_t kBit>
void FlagTest(PPCContext& ctx, uint8_t* base) {
  // The result is 1 whatever the bit's position: flags 0x14 tested with bit 0x4 give 1, not 4.
  ctx.r3 = (Flags(base, uint32_t(ctx.r3)) & kBit) ? 1 : 0;
}
// Flag setters: r3 = object, r4 = flag; only the low byte of r4 counts.
template <uint32_t kBit>
void FlagSet(PPCContext& ctx, uint8_t* base) {
  const uint32_t obj = uint32_t(ctx.r3);
  const uint32_t flags = Flags(base, obj);
  // A value such as 0x100 has a zero low byte and so clears the flag. The other flags are written
  // back as they were read.
  Store32(base, obj + id_object::kFlags, (ctx.r4 & 0xFF) ? flags | kBit : flags & ~kBit);
}
// Field getters: r3 = object -> r3 = the field's guest address.
template <uint32_t kOffset>
void FieldGet(PPCContext& ctx, uint8_t*) {
  // Nothing is loaded: the caller gets a pointer into the live object, so it sees later updates
  // and any write through it changes the object.
  ctx.r3 = uint32_t(ctx.r3) + kOffset;
}
// Field setters: r3 = object, r4 = the new value, copied word by word.
template <uint32_t kOffset, uint32_t kWords>
void FieldSet(PPCContext& ctx, uint8_t* base) {
  const uint32_t obj = uint32_t(ctx.r3), value = uint32_t(ctx.r4);
  // Words are copied as raw bits, without conversion. The caller's value must be readable for all
  // kWords words, 12 bytes for a three-word field.
  for (uint32_t k = 0; k < kWords; ++k) Store32(base, obj + kOffset + 4 * k, Load32(base, value + 4 * k));
}

void IdObjectIsPaused(PPCContext& ctx, uint8_t* base) { FlagTest<id_object::kPaused>(ctx, base); }
void IdObjectIsHidden(PPCContext& ctx, uint8_t* base) { FlagTest<id_object::kHidden>(ctx, base); }
// IdObjectUpdate sets this flag when a held object reaches its edge, and IdObjectRestart clears
// it. An object that ends without hold is reported by the update's result instead.
void IdObjectIsFinished(PPCContext& ctx, uint8_t* base) { FlagTest<id_object::kFinished>(ctx, base); }
void IdObjectIsLooping(PPCContext& ctx, uint8_t* base) { FlagTest<id_object::kLoop>(ctx, base); }
void IdObjectSetPaused(PPCContext& ctx, uint8_t* base) { FlagSet<id_object::kPaused>(ctx, base); }
void IdObjectSetHidden(PPCContext& ctx, uint8_t* base) { FlagSet<id_object::kHidden>(ctx, base); }
void IdObjectSetLooping(PPCContext& ctx, uint8_t* base) { FlagSet<id_object::kLoop>(ctx, base); }
void IdObjectGetPosition(PPCContext& ctx, uint8_t* base) { FieldGet<id_object::kPosition>(ctx, base); }
void IdObjectGetScale(PPCContext& ctx, uint8_t* base) { FieldGet<id_object::kScale>(ctx, base); }
void IdObjectGetRotation(PPCContext& ctx, uint8_t* base) { FieldGet<id_object::kRotation>(ctx, base); }
void IdObjectGetColor(PPCContext& ctx, uint8_t* base) { FieldGet<id_object::kColour>(ctx, base); }
void IdObjectGetSpeed(PPCContext& ctx, uint8_t* base) { FieldGet<id_object::kSpeed>(ctx, base); }
void IdObjectGetTime(PPCContext& ctx, uint8_t* base) { FieldGet<id_object::kTime>(ctx, base); }
void IdObjectGetStart(PPCContext& ctx, uint8_t* base) { FieldGet<id_object::kStart>(ctx, base); }
void IdObjectGetEnd(PPCContext& ctx, uint8_t* base) { FieldGet<id_object::kEnd>(ctx, base); }
void IdObjectSetPosition(PPCContext& ctx, uint8_t* base) { FieldSet<id_object::kPosition, 3>(ctx, base); }
void IdObjectSetScale(PPCContext& ctx, uint8_t* base) { FieldSet<id_object::kScale, 3>(ctx, base); }
void IdObjectSetRotation(PPCContext& ctx, uint8_t* base) { FieldSet<id_object::kRotation, 3>(ctx, base); }
// Colour takes four words where position, scale and rotation take three, so the caller must supply
// 16 bytes.
void IdObjectSetColor(PPCContext& ctx, uint8_t* base) { FieldSet<id_object::kColour, 4>(ctx, base); }
void IdObjectSetSpeed(PPCContext& ctx, uint8_t* base) { FieldSet<id_object::kSpeed, 1>(ctx, base); }
// The time is stored without a range check and without touching the finished flag; the next
// unpaused update compares it with the range.
void IdObjectSetTime(PPCContext& ctx, uint8_t* base) { FieldSet<id_object::kTime, 1>(ctx, base); }

// r3 = object -> f1 = the factor of every update step.
void IdObjectStepScale(PPCContext& ctx, uint8_t* base) { ctx.f1 = F32(base, addr::kFloatOne); }

// r3 = object -> r3 = 1 when the object is done, else 0.
void IdObjectUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t obj = uint32_t(ctx.r3);
  const uint32_t item = Load32(base, obj + id_object::kItem);
  if (item == 0 || (Flags(base, obj) & id_object::kPaused)) {
    ctx.r3 = 0;
    return;
  }
  // The factor comes back in f1 and is read at once, before another call can overwrite it.
  CallVirtual(ctx, base, obj, id_object::kSlotStepScale);
  const float s = float(ctx.f1);
  // The step is a product of factors, multiplied one at a time in float. If rate times step factor
  // comes to 0.5, a speed of 2 and a scale of 1 move the time by 1.0 per update, or by -1.0 when
  // reversed.
  float delta = LoadF32(base, item + id_item::kRate) * F32(base, addr::kStepFactor);
  delta = delta * s;
  delta = delta * LoadF32(base, obj + id_object::kSpeed);
  if (Flags(base, obj) & id_object::kReversed) delta = delta * F32(base, addr::kFloatMinusOne);
  const float time = LoadF32(base, obj + id_object::kTime) + delta;
  // Stored before the range checks, so an object that is done without loop or hold keeps a time
  // beyond its edge.
  StoreF32(base, obj + id_object::kTime, time);
  const float start = LoadF32(base, obj + id_object::kStart), end = LoadF32(base, obj + id_object::kEnd);
  uint32_t result = 0;
  uint32_t flags = Flags(base, obj);
  if (!(flags & id_object::kReversed)) {
    // A time equal to the end is still in range. Loop is tested before hold and wins when both are
    // set.
    if (time > end) {
      if (flags & id_object::kLoop) {
        // The overshoot is dropped: with a range of 0 to 10, a time of 10.4 goes to 0, not 0.4.
        StoreF32(base, obj + id_object::kTime, start);
      } else if (flags & id_object::kHold) {
        StoreF32(base, obj + id_object::kTime, end);
        Store32(base, obj + id_object::kFlags, flags | id_object::kFinished);
      } else {
        result = 1;
      }
    }
  }
  // Read again because the block above may have stored the finished flag. The direction bit does
  // not change there, so at most one of the two edge checks acts in an update.
  flags = Flags(base, obj);
  // The mirror image for reverse play: falling below the start loops to the end, holds at the
  // start, or reports done.
  if ((flags & id_object::kReversed) && LoadF32(base, obj + id_object::kTime) < start) {
    if (flags & id_object::kLoop) {
      StoreF32(base, obj + id_object::kTime, end);
    } else if (flags & id_object::kHold) {
      Store32(base, obj + id_object::kFlags, flags | id_object::kFinished);
      StoreF32(base, obj + id_object::kTime, start);
    } else {
      result = 1;
    }
  }
  ctx.r3 = result;
}

// r3 = object.
void IdObjectRestart(PPCContext& ctx, uint8_t* base) {
  const uint32_t obj = uint32_t(ctx.r3);
  // Only the finished flag is dropped; a paused object stays paused after a restart.
  const uint32_t flags = Flags(base, obj) & ~id_object::kFinished;
  Store32(base, obj + id_object::kFlags, flags);
  // Forward play begins at zero, raised to the start if that is later: a start of 5 gives 5, a
  // start of -3 gives 0. Reverse play begins at the end.
  float time = (flags & id_object::kReversed) ? LoadF32(base, obj + id_object::kEnd) : F32(base, addr::kFloatZero);
  const float start = LoadF32(base, obj + id_object::kStart);
  // Written as a negated comparison so that a NaN time also falls back to the start.
  if (!(time > start)) time = start;
  StoreF32(base, obj + id_object::kTime, time);
}

// r3 = object, r4 = start marker key, r5 = end marker key (-1 leaves that end).
void IdObjectSetRangeByMarkers(PPCContext& ctx, uint8_t* base) {
  const uint32_t obj = uint32_t(ctx.r3), start_key = uint32_t(ctx.r4), end_key = uint32_t(ctx.r5);
  const uint32_t element = Load32(base, obj + id_object::kElement);
  for (auto [key, field] : {std::pair{start_key, id_object::kStart}, std::pair{end_key, id_object::kEnd}}) {
    if (key == kNone) continue;
    const uint32_t marker = uint32_t(CallGuest(ctx, base, addr::kElementFindMarker, {element, key}));
    // The first word of a marker is its time. A key with no marker leaves that end of the range as
    // it was, like -1.
    if (marker != 0) StoreF32(base, obj + field, LoadF32(base, marker));
  }
  float start = LoadF32(base, obj + id_object::kStart), end = LoadF32(base, obj + id_object::kEnd);
  uint32_t flags = Flags(base, obj);
  // Direction follows from the order of the ends: markers at 30 and 10 store a start of 10, an end
  // of 30 and the reversed flag. The update relies on start not being above end.
  if (start > end) {
    StoreF32(base, obj + id_object::kStart, end);
    StoreF32(base, obj + id_object::kEnd, start);
    flags |= id_object::kReversed;
  } else {
    // Ends already in order mean forward play, so calling this with both keys -1 on an ordered
    // range turns reverse play off.
    flags &= ~id_object::kReversed;
  }
  // The current time is not moved into the new range here; IdObjectRestart does that.
  Store32(base, obj + id_object::kFlags, flags);
}

// r3 = object: evaluates the selected element, or the root list, at the current time.
void IdObjectEvaluateNow(PPCContext& ctx, uint8_t* base) {
  const uint32_t obj = uint32_t(ctx.r3);
  if (Load32(base, obj + id_object::kItem) == 0 || (Flags(base, obj) & id_object::kPaused)) return;
  // The time must be in f1 before either call, since both slots take it from there.
  ctx.f1 = LoadF32(base, obj + id_object::kTime);
  const uint32_t element = Load32(base, obj + id_object::kElement);
  if (element != 0) {
    CallVirtual(ctx, base, obj, id_object::kSlotEvaluateElement, {element});
  } else {
    CallVirtual(ctx, base, obj, id_object::kSlotEvaluateList, {Load32(base, obj + id_object::kRootList)});
  }
}

// The lists the evaluation walk is inside on this thread.
thread_local internal::ListPath g_evaluation_path;

// r3 = object, r4 = ElementList, f1 = t: the elements from the last to the first. A list the walk
// may not read (internal::ListLast) or that is already on the walk's path leaves f1 at t, as an
// empty list does.
void IdObjectEvaluateList(PPCContext& ctx, uint8_t* base) {
  const uint32_t obj = uint32_t(ctx.r3), list = uint32_t(ctx.r4);
  // Saved because each element's evaluation overwrites f1 with its own result.
  const double t = ctx.f1;
  uint32_t elements = 0;
  const int32_t last = internal::ListLast(base, list, elements);
  if (last < 0) return;
  // Without this guard a list with an element whose child is the same list, directly or further
  // down, would recurse without end.
  internal::ListOnPath on_path(g_evaluation_path, list);
  if (!on_path.entered()) return;
  // Three elements are visited as 2, 1, 0. Visit() is asked before each one and can end the walk
  // early.
  for (int32_t i = last; i >= 0 && on_path.Visit(); --i) {
    // Restored for each element; otherwise the next one would be tested against its neighbour's
    // local time.
    ctx.f1 = t;
    CallVirtual(ctx, base, obj, id_object::kSlotEvaluateElement, {elements + id_element::kSize * uint32_t(i)});
  }
}

// r3 = object, r4 = ItemElement, f1 = t -> f1 = the element's local time, or t when it is not
// evaluated.
void IdObjectEvaluateElement(PPCContext& ctx, uint8_t* base) {
  const uint32_t obj = uint32_t(ctx.r3), element = uint32_t(ctx.r4);
  const float t = float(ctx.f1);
  // Set up front so that the early returns below hand back t, rounded to float.
  ctx.f1 = t;
  if (t < LoadF32(base, element + id_element::kStart)) return;
  // The span is half open: with start 2 and end 5, a time of 2 is evaluated and 5 is not. The
  // negated test also turns away a NaN time.
  if (!(t < LoadF32(base, element + id_element::kEnd))) return;
  if (!(rex::Load16(base, element + id_element::kFlags) & id_element::kEvaluated)) return;
  const float local = internal::LocalTime(base, element, t);
  // f1 is both the result and the argument of the nested call, so a child list runs on this
  // element's local time and not on the parent's.
  ctx.f1 = local;
  if (rex::Load8(base, element + id_element::kKind) == id_element::kKindList) {
    CallVirtual(ctx, base, obj, id_object::kSlotEvaluateList, {Load32(base, element + id_element::kChild)});
  }
}

}  // namespace

// The handlers above have internal linkage, so these entries are what ties them to their guest
// addresses.
REX_GUEST_FUNCTION(addr::kIdObjectIsPaused, IdObjectIsPaused)
REX_GUEST_FUNCTION(addr::kIdObjectIsHidden, IdObjectIsHidden)
REX_GUEST_FUNCTION(addr::kIdObjectIsFinished, IdObjectIsFinished)
REX_GUEST_FUNCTION(addr::kIdObjectIsLooping, IdObjectIsLooping)
REX_GUEST_FUNCTION(addr::kIdObjectSetPaused, IdObjectSetPaused)
REX_GUEST_FUNCTION(addr::kIdObjectSetHidden, IdObjectSetHidden)
REX_GUEST_FUNCTION(addr::kIdObjectSetLooping, IdObjectSetLooping)
REX_GUEST_FUNCTION(addr::kIdObjectGetPosition, IdObjectGetPosition)
REX_GUEST_FUNCTION(addr::kIdObjectGetScale, IdObjectGetScale)
REX_GUEST_FUNCTION(addr::kIdObjectGetRotation, IdObjectGetRotation)
REX_GUEST_FUNCTION(addr::kIdObjectGetColor, IdObjectGetColor)
REX_GUEST_FUNCTION(addr::kIdObjectGetSpeed, IdObjectGetSpeed)
REX_GUEST_FUNCTION(addr::kIdObjectGetTime, IdObjectGetTime)
REX_GUEST_FUNCTION(addr::kIdObjectGetStart, IdObjectGetStart)
REX_GUEST_FUNCTION(addr::kIdObjectGetEnd, IdObjectGetEnd)
REX_GUEST_FUNCTION(addr::kIdObjectSetPosition, IdObjectSetPosition)
REX_GUEST_FUNCTION(addr::kIdObjectSetScale, IdObjectSetScale)
REX_GUEST_FUNCTION(addr::kIdObjectSetRotation, IdObjectSetRotation)
REX_GUEST_FUNCTION(addr::kIdObjectSetColor, IdObjectSetColor)
REX_GUEST_FUNCTION(addr::kIdObjectSetSpeed, IdObjectSetSpeed)
REX_GUEST_FUNCTION(addr::kIdObjectSetTime, IdObjectSetTime)
REX_GUEST_FUNCTION(addr::kIdObjectStepScale, IdObjectStepScale)
REX_GUEST_FUNCTION(addr::kIdObjectUpdate, IdObjectUpdate)
REX_GUEST_FUNCTION(addr::kIdObjectRestart, IdObjectRestart)
REX_GUEST_FUNCTION(addr::kIdObjectSetRangeByMarkers, IdObjectSetRangeByMarkers)
REX_GUEST_FUNCTION(addr::kIdObjectEvaluateNow, IdObjectEvaluateNow)
REX_GUEST_FUNCTION(addr::kIdObjectEvaluateList, IdObjectEvaluateList)
REX_GUEST_FUNCTION(addr::kIdObjectEvaluateElement, IdObjectEvaluateElement)

}  // namespace game::assets
