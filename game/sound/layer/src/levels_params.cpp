// Sound levels and category pause, the two predicates of entries and request slots, and the entries'
// eight named parameter slots.
#include <cmath>

#include "layer_internal.h"
#include "rex/function_table.h"

namespace game::sound::layer {
namespace {

using rex::Load32;
using rex::LoadF32;
using rex::Store32;
using rex::StoreF32;

// Judges by the status word stored in the entry, without asking the unit. SoundLayerUpdate
// refreshes that word for entries with a unit and a name, so between updates the answer can lag
// behind the unit.
bool EntryActive(const uint8_t* base, uint32_t e) { return StatusActive(int32_t(Load32(base, e + entry::kStatus))); }

// Level and commit on the unit, with a local out word cleared before.
void ApplyUnitLevel(PPCContext& ctx, uint8_t* base, uint32_t unit, float level) {
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t out = frame.Local(0);
  Store32(base, out, 0);
  // The level travels in f1 and not in the argument list, so it is set right before the call.
  ctx.f1 = double(level);
  UnitCall(ctx, base, unit, audio_b_modules::unit_op::kSetLevel, {0, out});
  UnitCall(ctx, base, unit, audio_b_modules::unit_op::kCommit, {out});
}

// (f1 level): the level of every category and of every playing entry
void SoundApplyLevel(PPCContext& ctx, uint8_t* base) {
  float level = float(ctx.f1);
  // A negated test, because any comparison with NaN is false and level < 0 would let NaN through
  // to the units. With the next line, -0.5 and NaN give 0.0, and 1.7 gives 1.0.
  if (!(level > kLevelCleared)) level = kLevelCleared;  // NaN too
  if (level > kLevelDefault) level = kLevelDefault;
  for (uint32_t c = 0; c < block::kCategories; ++c) StoreF32(base, Block() + block::kCategoryLevels + 4 * c, level);
  for (uint32_t i = 0; i < entry::kCount; ++i) {
    const uint32_t e = Entry(i);
    const uint32_t unit = Unit(base, e);
    if (!EntryActive(base, e) || unit == 0) continue;
    // The base level is left alone, so repeated calls do not compound: base 0.5 at level 0.5 gives
    // the unit 0.25, and a later level of 1.0 brings back 0.5. Entries skipped above keep their
    // old category level.
    StoreF32(base, e + entry::kCategoryLevel, level);
    ApplyUnitLevel(ctx, base, unit, LoadF32(base, e + entry::kBaseLevel) * level);
  }
}

// (entry, f1 level) -> 1 when the entry has a unit
void SoundEntrySetLevel(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = uint32_t(ctx.r3);
  const float level = float(ctx.f1);
  const uint32_t unit = Unit(base, e);
  // A unit is required but not an active status, so a result of 1 does not mean that the sound is
  // playing.
  if (unit == 0) {
    ctx.r3 = 0;
    return;
  }
  StoreF32(base, e + entry::kBaseLevel, level);
  ApplyUnitLevel(ctx, base, unit, level * LoadF32(base, e + entry::kCategoryLevel));
  ctx.r3 = 1;
}

// A handle is the address of a cell that holds the entry's address, so a null handle and an empty
// cell both give 0.
uint32_t HandleEntry(const uint8_t* base, uint32_t handle) { return handle == 0 ? 0 : Load32(base, handle); }

// Runs the entry form of an operation on the handle's entry (r3 becomes the entry; the other
// registers pass through); 0 when the cell is empty.
void OnHandleEntry(PPCContext& ctx, uint8_t* base, uint32_t entry_operation) {
  const uint32_t e = HandleEntry(base, uint32_t(ctx.r3));
  if (e == 0) {
    ctx.r3 = 0;
    return;
  }
  // The caller's name in r4 and value in f1 must still be in place here. The entry form's r3 then
  // stands as the result, so 0 can also mean that the entry form refused.
  ctx.r3 = e;
  rex::CallGuest(ctx, base, entry_operation);
}

void SoundSetLevel(PPCContext& ctx, uint8_t* base) { OnHandleEntry(ctx, base, addr::kSoundEntrySetLevel); }

// (category, flag byte)
void SoundCategorySetPaused(PPCContext& ctx, uint8_t* base) {
  const int32_t category = int32_t(uint32_t(ctx.r3));
  // Only the low byte counts: 0x101 gives 1 and 0x100 gives 0.
  const uint32_t flag = uint32_t(ctx.r4) & 0xFF;
  for (uint32_t i = 0; i < entry::kCount; ++i) {
    const uint32_t e = Entry(i);
    const uint32_t unit = Unit(base, e);
    // Nothing here records the pause, so an entry that becomes active in this category later is
    // not touched by this call.
    if (!EntryActive(base, e) || int32_t(Load32(base, e + entry::kCategory)) != category || unit == 0) continue;
    UnitCall(ctx, base, unit, audio_b_modules::unit_op::kSetPaused, {flag, addr::kSoundResultWord});
    rex::GuestStackFrame frame(ctx, base, 4);
    Store32(base, frame.Local(0), 0);
    UnitCall(ctx, base, unit, audio_b_modules::unit_op::kCommit, {frame.Local(0)});
  }
}

void SoundEntryIsActive(PPCContext& ctx, uint8_t* base) { ctx.r3 = EntryActive(base, uint32_t(ctx.r3)) ? 1 : 0; }

// An empty name is what marks a slot free: SoundLayerUpdate skips such slots, and ClearRequest
// empties the name once a request has been handled.
void SoundRequestIsFree(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = StringEmpty(base, uint32_t(ctx.r3) + request::kName) ? 1 : 0;
}

uint32_t ParamSlot(uint32_t e, uint32_t k) { return e + entry::kParams + k * kStringField; }

// (entry, name) -> 1 when the name was bound in a free slot
void SoundEntryBindParam(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = uint32_t(ctx.r3), name = uint32_t(ctx.r4);
  ctx.r3 = 0;
  const uint32_t unit = Unit(base, e);
  if (unit == 0 || name == 0) return;
  // The lookup gives a slot index, or a negative number when no slot holds the name. A name that
  // is already bound is refused with 0, not reported as a success.
  const bool bound = int32_t(uint32_t(rex::CallGuest(ctx, base, addr::kSoundEntryFindName, {e, name}))) >= 0;
  ctx.r3 = 0;
  if (bound) return;
  for (uint32_t k = 0; k < entry::kParamCount; ++k) {
    // The first empty slot is taken, gaps included: with slots 0 and 2 in use, k is 1. The same k
    // goes to the unit, which keeps slot and binding in step. With every slot in use the result
    // stays 0.
    if (!StringEmpty(base, ParamSlot(e, k))) continue;
    rex::GuestStackFrame frame(ctx, base, 4);
    Store32(base, frame.Local(0), 0);
    UnitCall(ctx, base, unit, audio_b_modules::unit_op::kBindParam, {name, k, frame.Local(0)});
    StringAssign(ctx, base, ParamSlot(e, k), NameText(base, name));
    ctx.r3 = 1;
    return;
  }
}

// (entry, name, f1 value) -> 1 when the value reached the unit
void SoundEntrySetParam(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = uint32_t(ctx.r3), name = uint32_t(ctx.r4);
  const double value = ctx.f1;
  ctx.r3 = 0;
  const uint32_t unit = Unit(base, e);
  if (unit == 0 || name == 0) return;
  const std::string text = NameText(base, name);
  bool bound = false;
  for (uint32_t k = 0; k < entry::kParamCount && !bound; ++k) {
    // A free slot holds an empty string, so without the first test an empty name would match it
    // and count as bound. The text is compared, not the address, so the same name stored elsewhere
    // matches too.
    bound = !StringEmpty(base, ParamSlot(e, k)) && StringEquals(ctx, base, ParamSlot(e, k), text);
  }
  if (!bound) return;
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t out = frame.Local(0);
  Store32(base, out, 0);
  ctx.f1 = double(float(value));
  UnitCall(ctx, base, unit, audio_b_modules::unit_op::kSetParamByName, {name, 0, out});
  UnitCall(ctx, base, unit, audio_b_modules::unit_op::kCommit, {out});
  ctx.r3 = 1;
}

// (entry, name) -> 1 when a slot was emptied; the unit keeps its binding until a reset
void SoundEntryForgetParam(PPCContext& ctx, uint8_t* base) {
  const uint32_t e = uint32_t(ctx.r3), name = uint32_t(ctx.r4);
  ctx.r3 = 0;
  if (Unit(base, e) == 0 || name == 0) return;
  const int32_t k = int32_t(uint32_t(rex::CallGuest(ctx, base, addr::kSoundEntryFindName, {e, name})));
  ctx.r3 = 0;
  if (k < 0) return;
  // The emptied slot counts as free again, so SoundEntryBindParam may bind another name at this
  // index.
  StringClear(ctx, base, ParamSlot(e, uint32_t(k)));
  ctx.r3 = 1;
}

void SoundBindParam(PPCContext& ctx, uint8_t* base) { OnHandleEntry(ctx, base, addr::kSoundEntryBindParam); }
void SoundSetParam(PPCContext& ctx, uint8_t* base) { OnHandleEntry(ctx, base, addr::kSoundEntrySetParam); }
void SoundForgetParam(PPCContext& ctx, uint8_t* base) { OnHandleEntry(ctx, base, addr::kSoundEntryForgetParam); }

}  // namespace

// These lines tie each guest address to its function. OnHandleEntry reaches the entry forms
// through such addresses, not by a direct call.
REX_GUEST_FUNCTION(addr::kSoundApplyLevel, SoundApplyLevel)
REX_GUEST_FUNCTION(addr::kSoundEntrySetLevel, SoundEntrySetLevel)
REX_GUEST_FUNCTION(addr::kSoundSetLevel, SoundSetLevel)
REX_GUEST_FUNCTION(addr::kSoundCategorySetPaused, SoundCategorySetPaused)
REX_GUEST_FUNCTION(addr::kSoundEntryIsActive, SoundEntryIsActive)
REX_GUEST_FUNCTION(addr::kSoundRequestIsFree, SoundRequestIsFree)
REX_GUEST_FUNCTION(addr::kSoundEntryBindParam, SoundEntryBindParam)
REX_GUEST_FUNCTION(addr::kSoundEntrySetParam, SoundEntrySetParam)
REX_GUEST_FUNCTION(addr::kSoundEntryForgetParam, SoundEntryForgetParam)
REX_GUEST_FUNCTION(addr::kSoundBindParam, SoundBindParam)
REX_GUEST_FUNCTION(addr::kSoundSetParam, SoundSetParam)
REX_GUEST_FUNCTION(addr::kSoundForgetParam, SoundForgetParam)

}  // namespace game::sound::layer
