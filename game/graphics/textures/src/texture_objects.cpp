// Texture names, the binding slots, the active unit, and the small device operations that put a
// record's texture on a unit's sampler or take it off again.

#include <bit>
#include <cstring>

#include "game/graphics/matrix_layout.h"
#include "game/top_level/heap_addresses.h"
#include "guest/imports.h"
#include "rex/function_table.h"
#include "textures_internal.h"

namespace game::graphics::textures {
namespace {

constexpr uint32_t kGlTexture0 = 0x84C0;
constexpr uint32_t kGlTextureMatrixMode = 0x1702;
constexpr uint32_t kTrilinearThresholdMax = 3;

// The offset is in bytes from the record's guest address. Guest address 0 means "no record"
// throughout this code, so callers test for it before reading a field.
uint32_t Field(const uint8_t* base, uint32_t record, uint32_t field) { return rex::Load32(base, record + field); }

// Only zeroes the bytes; it frees nothing. Storage the record refers to has to be given back
// first, since its addresses are lost here. Zeroing the flags also drops kInUse and kDefaultsSet,
// so the record counts as free and its next bind writes the defaults again.
void ClearRecord(uint8_t* base, uint32_t record) { std::memset(rex::HostPtr(base, record), 0, texture_record::kSize); }

// A record's reference (its guest address) from a name 1..4000, or 0 for any other name.
uint32_t RecordOfName(uint32_t manager, uint32_t name) {
  // Names are one more than the record index, so name 1 is record 0 and name 4000 is record 3999.
  // The lower bound is tested first, which keeps name - 1 from wrapping for name 0.
  return name >= 1 && name <= texture_manager::kRecordCount ? manager + texture_manager::Record(name - 1) : 0;
}

// Every sampler state of the record on the unit; `order` picks between the bind's order and the
// re-apply's, which set the same states.
void ApplySamplerStates(PPCContext& ctx, uint8_t* base, uint32_t unit, uint32_t record, bool reapply_order) {
  // The first five states are lambdas so that both orders can share them. The comma operators run
  // them left to right, and the filter, anisotropy and address states that follow go out in one
  // fixed order for both callers. The texture itself is not set here; callers do that first
  // through GlTextureApplyToUnit.
  const uint32_t device = ActiveDevice(base);
  auto border = [&] {
    rex::CallGuest(ctx, base, guest::kSetSamplerState,
                   {ActiveDevice(base), unit, guest::sampler_state::kBorderColor, uint32_t(Field(base, record, texture_record::kBorderColor))});
  };
  auto bias = [&] { rex::CallGuest(ctx, base, guest::kTraceHook26, {device, unit, Field(base, record, texture_record::kLodBias)}); };
  auto threshold = [&] {
    rex::CallGuest(ctx, base, guest::kSetSamplerState,
                   {ActiveDevice(base), unit, guest::sampler_state::kTrilinearThreshold, kTrilinearThresholdMax});
  };
  auto smallest = [&] { rex::CallGuest(ctx, base, guest::kTraceHook28, {device, unit, Field(base, record, texture_record::kMipLevelLimit)}); };
  auto largest = [&] { rex::CallGuest(ctx, base, guest::kTraceHook27, {device, unit, Field(base, record, texture_record::kFirstMipLevel)}); };
  if (reapply_order) {
    border(), smallest(), largest(), bias(), threshold();
  } else {
    border(), bias(), threshold(), smallest(), largest();
  }
  rex::CallGuest(ctx, base, guest::kTraceHook24, {device, unit, Field(base, record, texture_record::kMinFilter)});
  rex::CallGuest(ctx, base, guest::kTraceHook25, {device, unit, Field(base, record, texture_record::kMagFilter)});
  rex::CallGuest(ctx, base, guest::kSetSamplerState,
                 {ActiveDevice(base), unit, guest::sampler_state::kMipFilter, uint32_t(Field(base, record, texture_record::kMipFilter))});
  rex::CallGuest(ctx, base, guest::kSetSamplerState,
                 {ActiveDevice(base), unit, guest::sampler_state::kMaxAnisotropy, uint32_t(Field(base, record, texture_record::kMaxAnisotropy))});
  rex::CallGuest(ctx, base, guest::kSetSamplerState,
                 {ActiveDevice(base), unit, guest::sampler_state::kAddressU, uint32_t(Field(base, record, texture_record::kAddressU))});
  rex::CallGuest(ctx, base, guest::kSetSamplerState,
                 {ActiveDevice(base), unit, guest::sampler_state::kAddressV, uint32_t(Field(base, record, texture_record::kAddressV))});
  rex::CallGuest(ctx, base, guest::kSetSamplerState,
                 {ActiveDevice(base), unit, guest::sampler_state::kAddressW, uint32_t(Field(base, record, texture_record::kAddressW))});
}

// A texture of 0 empties the sampler. The mask counts units from bit 31 downwards: unit 0 gives
// 0x80000000 and unit 15 gives 0x00010000. The unit must be below 32 for the shift to make sense.
void SetTexture(PPCContext& ctx, uint8_t* base, uint32_t unit, uint32_t texture) {
  const uint64_t update_mask = uint64_t{1} << (31 - unit);
  rex::CallGuest(ctx, base, guest::kD3DDevice_SetTexture, {ActiveDevice(base), unit, texture, update_mask});
}

// Returns the address of the slot's cell, not the record held in it, so that GlBindTextureImpl can
// write through it. BindingSlot gives a negative number for a target without a slot, which becomes
// 0 here.
void GlTextureSlotForTarget(PPCContext& ctx, uint8_t*) {
  const uint32_t manager = Arg(ctx, 0), target = Arg(ctx, 1);
  const int32_t slot = texture_target::BindingSlot(target);
  ctx.r3 = slot < 0 ? 0 : SlotCell(manager, uint32_t(slot));
}

// The alternate header is chosen only when the record has one and kSampleAlternate is set;
// otherwise the main texture goes on. A record without storage leaves the sampler as it was.
// Neither the binding slot nor the unit's current cell is touched, so the image code can use this
// to put a texture back after replacing or locking it.
void GlTextureApplyToUnit(PPCContext& ctx, uint8_t* base) {
  const uint32_t unit = Arg(ctx, 1), record = Arg(ctx, 2);
  if (record == 0) return;
  const uint32_t alternate = Field(base, record, texture_record::kAltTexture);
  const uint32_t texture = alternate && (Field(base, record, texture_record::kFlags) & texture_record::kSampleAlternate)
                               ? alternate
                               : Field(base, record, texture_record::kMainTexture);
  if (texture) SetTexture(ctx, base, unit, texture);
}

// Returns 1 in r3 when it emptied the sampler and 0 when it left it alone; the image code uses
// that to decide whether to apply the record again. Record 0 is the unconditional form: the
// sampler is emptied whatever it holds.
void GlTextureUnsetFromUnit(PPCContext& ctx, uint8_t* base) {
  const uint32_t unit = Arg(ctx, 1), record = Arg(ctx, 2);
  if (record == 0) {
    SetTexture(ctx, base, unit, 0);
    ctx.r3 = 1;
    return;
  }
  const uint32_t current = rex::CallGuest(ctx, base, guest::kTraceHook101, {ActiveDevice(base), unit});
  uint32_t changed = 0;
  // Either header may be the one on the sampler, depending on kSampleAlternate at the time it was
  // applied, so both are compared. A texture of some other record stays on.
  if (current && (current == Field(base, record, texture_record::kMainTexture) || current == Field(base, record, texture_record::kAltTexture))) {
    SetTexture(ctx, base, unit, 0);
    changed = 1;
  }
  // The texture returned by the query is released whether or not it matched, and only after the
  // last use of its address.
  if (current) rex::CallGuest(ctx, base, guest::kD3DResource_Release, {current});
  ctx.r3 = changed;
}

// Passing record 0 takes off whatever the sampler holds. Zeroing the current cell makes a later
// GlTextureReapplyUnit treat the unit as empty. The binding slot is not changed here; both callers
// zero one beforehand.
void ClearUnit(PPCContext& ctx, uint8_t* base, uint32_t manager, uint32_t unit) {
  rex::CallGuest(ctx, base, addr::kGlTextureUnsetFromUnit, {manager, unit, 0});
  rex::Store32(base, UnitCurrentCell(manager, unit), 0);
}

void GlTextureReapplyUnit(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = Arg(ctx, 0);
  const uint32_t unit = ActiveUnit(base, manager);
  // The unit's current cell only tells whether anything is bound; the record to apply comes from
  // slot 0. With nothing current, slot 0 is emptied too, so both agree. With a current record but
  // an empty slot 0, the unit is left as it is.
  if (rex::Load32(base, UnitCurrentCell(manager, unit)) == 0) {
    rex::Store32(base, SlotCell(manager, 0), 0);
    ClearUnit(ctx, base, manager, unit);
    return;
  }
  const uint32_t record = rex::Load32(base, SlotCell(manager, 0));
  if (record == 0) return;
  rex::CallGuest(ctx, base, addr::kGlTextureApplyToUnit, {manager, unit, record});
  ApplySamplerStates(ctx, base, unit, record, true);
}

// Hands out the lowest free records from kSearchStart upwards. The search never wraps round, which
// works because every record below kSearchStart is in use: this function moves it only past used
// records, and deletion lowers it again.
void GlGenTexturesImpl(PPCContext&, uint8_t* base, uint32_t manager, int32_t n, uint32_t names) {
  if (n <= 0 || names == 0) return;
  const uint32_t start = rex::Load32(base, manager + texture_manager::kSearchStart);
  // Reset before the scan, so that a scan reaching the end of the table leaves 0 behind and the
  // next call looks at every record.
  rex::Store32(base, manager + texture_manager::kSearchStart, 0);
  int32_t handed = 0;
  for (uint32_t index = start; index < texture_manager::kRecordCount; ++index) {
    const uint32_t record = manager + texture_manager::Record(index);
    if (Field(base, record, texture_record::kFlags) & texture_record::kInUse) continue;
    // The scan runs on past the last name to find where the next call should start. With an empty
    // table and n = 2, indices 0 and 1 become names 1 and 2, and index 2 is stored as the new
    // start.
    if (handed == n) {
      rex::Store32(base, manager + texture_manager::kSearchStart, index);
      return;
    }
    ClearRecord(base, record);
    rex::Store32(base, record + texture_record::kFlags, texture_record::kInUse);
    rex::Store32(base, names + 4 * uint32_t(handed++), index + 1);
  }
  if (handed == n) return;
  // Too few free records: give back what this call took and hand out no name at all.
  for (int32_t k = 0; k < handed; ++k) ClearRecord(base, manager + texture_manager::Record(rex::Load32(base, names + 4 * uint32_t(k)) - 1));
  for (int32_t k = 0; k < n; ++k) rex::Store32(base, names + 4 * uint32_t(k), 0);
}

// Works from the last name to the first. Name 0, names out of range and records not in use are
// skipped, so a name listed twice is freed once: the first pass clears kInUse.
void GlDeleteTexturesImpl(PPCContext& ctx, uint8_t* base, uint32_t manager, int32_t n, uint32_t names) {
  if (n <= 0 || names == 0) return;
  for (int32_t k = n - 1; k >= 0; --k) {
    const uint32_t name = rex::Load32(base, names + 4 * uint32_t(k));
    const uint32_t record = RecordOfName(manager, name);
    if (record == 0 || !(Field(base, record, texture_record::kFlags) & texture_record::kInUse)) continue;
    const uint32_t flags = Field(base, record, texture_record::kFlags);
    if (const uint32_t main = Field(base, record, texture_record::kMainTexture)) {
      // The texture may be on several units, so it is taken off each of them before its header is
      // deleted or released.
      for (uint32_t unit = 0; unit < texture_manager::kUnits; ++unit) {
        rex::CallGuest(ctx, base, addr::kGlTextureUnsetFromUnit, {manager, unit, record});
      }
      // A header aliasing a buffer was allocated with operator new by the image code, so it is
      // deleted and the buffer's memory stays untouched. Other main textures are released as
      // platform resources.
      if (flags & texture_record::kBufferAliased) {
        rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {main});
      } else {
        rex::CallGuest(ctx, base, guest::kD3DResource_Release, {main});
      }
      rex::Store32(base, record + texture_record::kMainTexture, 0);
      // The alternate header shares the main texture's pixels, so only the header itself is freed.
      if (const uint32_t alternate = Field(base, record, texture_record::kAltTexture)) {
        rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {alternate});
      }
      rex::Store32(base, record + texture_record::kAltTexture, 0);
    }
    if (flags & texture_record::kOwnsImageMemory) {
      rex::CallGuest(ctx, base, top_level::addr::kHeapFree, {2, Field(base, record, texture_record::kImageMemory)});
    }
    // Keeps every record below the search start in use. If the start is 10 and name 4 is deleted,
    // it drops to 3 and the next generation finds that record first.
    if (name - 1 < rex::Load32(base, manager + texture_manager::kSearchStart)) rex::Store32(base, manager + texture_manager::kSearchStart, name - 1);
    // Slots and units that still name the record would otherwise point at a cleared record.
    for (uint32_t slot = 0; slot < 4; ++slot) {
      if (rex::Load32(base, SlotCell(manager, slot)) == record) rex::Store32(base, SlotCell(manager, slot), 0);
    }
    for (uint32_t unit = 0; unit < texture_manager::kUnits; ++unit) {
      if (rex::Load32(base, UnitCurrentCell(manager, unit)) == record) rex::Store32(base, UnitCurrentCell(manager, unit), 0);
    }
    // Comes last, because the steps above still need the record's fields.
    ClearRecord(base, record);
  }
}

void GlBindTextureImpl(PPCContext& ctx, uint8_t* base, uint32_t manager, uint32_t target, uint32_t name) {
  const uint32_t slot = rex::CallGuest(ctx, base, addr::kGlTextureSlotForTarget, {manager, target});
  if (slot == 0 || name > texture_manager::kRecordCount) return;
  const uint32_t unit = ActiveUnit(base, manager);
  // Name 0 unbinds: the target's slot and the active unit are both emptied.
  if (name == 0) {
    rex::Store32(base, slot, 0);
    ClearUnit(ctx, base, manager, unit);
    return;
  }
  const uint32_t record = manager + texture_manager::Record(name - 1);
  rex::Store32(base, slot, record);
  const uint32_t flags = Field(base, record, texture_record::kFlags);
  // The first bind only fills in the record's sampler defaults; neither a texture nor a state is
  // sent to the device. They go out on a later bind or through GlTextureReapplyUnit.
  if (!(flags & texture_record::kDefaultsSet)) {
    rex::Store32(base, record + texture_record::kBorderColor, 0);
    rex::Store32(base, record + texture_record::kLodBias, 0);
    rex::Store32(base, record + texture_record::kFirstMipLevel, 0);
    rex::Store32(base, record + texture_record::kMipLevelLimit, 0);
    rex::Store32(base, record + texture_record::kMaxAnisotropy, 1);
    rex::Store32(base, record + texture_record::kMinFilter, 1);
    rex::Store32(base, record + texture_record::kMagFilter, 1);
    rex::Store32(base, record + texture_record::kMipFilter, 2);
    rex::Store32(base, record + texture_record::kAddressU, 0);
    rex::Store32(base, record + texture_record::kAddressV, 0);
    rex::Store32(base, record + texture_record::kAddressW, 0);
    rex::Store32(base, record + texture_record::kFlags, flags | texture_record::kDefaultsSet);
  } else {
    rex::CallGuest(ctx, base, addr::kGlTextureApplyToUnit, {manager, unit, record});
    ApplySamplerStates(ctx, base, unit, record, false);
  }
  rex::Store32(base, UnitCurrentCell(manager, unit), record);
}

// Unpacks the guest's argument registers. The count becomes signed, so 0xFFFFFFFF arrives as -1
// and is turned away by the n <= 0 test.
void GlGenTexturesImplEntry(PPCContext& ctx, uint8_t* base) {
  GlGenTexturesImpl(ctx, base, Arg(ctx, 0), int32_t(Arg(ctx, 1)), Arg(ctx, 2));
}
void GlDeleteTexturesImplEntry(PPCContext& ctx, uint8_t* base) {
  GlDeleteTexturesImpl(ctx, base, Arg(ctx, 0), int32_t(Arg(ctx, 1)), Arg(ctx, 2));
}
void GlBindTextureImplEntry(PPCContext& ctx, uint8_t* base) {
  GlBindTextureImpl(ctx, base, Arg(ctx, 0), Arg(ctx, 1), Arg(ctx, 2));
}

void GlGenTextures(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kGlGenTexturesImpl, {addr::kGlTextureManager, Arg(ctx, 0), Arg(ctx, 1)});
}
void GlDeleteTextures(PPCContext& ctx, uint8_t* base) {
  // The arguments are copied before Bracketed, since guest calls may overwrite the registers they
  // arrive in.
  const uint32_t n = Arg(ctx, 0), names = Arg(ctx, 1);
  Bracketed(ctx, base, [&] { rex::CallGuest(ctx, base, addr::kGlDeleteTexturesImpl, {addr::kGlTextureManager, n, names}); });
}
void GlBindTexture(PPCContext& ctx, uint8_t* base) {
  const uint32_t target = Arg(ctx, 0), name = Arg(ctx, 1);
  Bracketed(ctx, base, [&] { rex::CallGuest(ctx, base, addr::kGlBindTextureImpl, {addr::kGlTextureManager, target, name}); });
}

void GlActiveTexture(PPCContext& ctx, uint8_t* base) {
  const uint32_t manager = addr::kGlTextureManager;
  // The subtraction is unsigned: 0x84C3 gives unit 3, while a value below 0x84C0 wraps to a huge
  // number and fails the range test.
  const uint32_t unit = Arg(ctx, 0) - kGlTexture0;
  // The unit indexes tables of 16 entries; anything past them is ignored.
  if (unit >= texture_manager::kUnits || unit == ActiveUnit(base, manager)) return;
  rex::Store32(base, manager + texture_manager::kActiveUnit, unit);
  // In texture matrix mode the mode is selected again, after the new unit is stored, because GL
  // keeps a separate texture matrix for each unit.
  if (rex::Load32(base, addr::kGlMatrixState + matrix_state::kMode) == kGlTextureMatrixMode) {
    rex::CallGuest(ctx, base, addr::kGlMatrixMode, {kGlTextureMatrixMode});
  }
}

}  // namespace

// The functions above call one another through these guest addresses with CallGuest, so the
// registrations serve internal calls as well as the guest's own.
REX_GUEST_FUNCTION(addr::kGlGenTextures, GlGenTextures)
REX_GUEST_FUNCTION(addr::kGlDeleteTextures, GlDeleteTextures)
REX_GUEST_FUNCTION(addr::kGlBindTexture, GlBindTexture)
REX_GUEST_FUNCTION(addr::kGlActiveTexture, GlActiveTexture)
REX_GUEST_FUNCTION(addr::kGlGenTexturesImpl, GlGenTexturesImplEntry)
REX_GUEST_FUNCTION(addr::kGlDeleteTexturesImpl, GlDeleteTexturesImplEntry)
REX_GUEST_FUNCTION(addr::kGlBindTextureImpl, GlBindTextureImplEntry)
REX_GUEST_FUNCTION(addr::kGlTextureSlotForTarget, GlTextureSlotForTarget)
REX_GUEST_FUNCTION(addr::kGlTextureApplyToUnit, GlTextureApplyToUnit)
REX_GUEST_FUNCTION(addr::kGlTextureUnsetFromUnit, GlTextureUnsetFromUnit)
REX_GUEST_FUNCTION(addr::kGlTextureReapplyUnit, GlTextureReapplyUnit)

}  // namespace game::graphics::textures
