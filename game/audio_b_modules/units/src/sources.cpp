// Selecting what a unit plays (by name, id or row, over the manager's items or one data object, or a
// ready-made source) and releasing it.
#include "units_internal.h"

namespace game::audio_b_modules::units {
namespace {

// Releases the source's description, then the source itself unless it is shared.
void LetGo(PPCContext& ctx, uint8_t* base, uint32_t u, uint32_t status) {
  // One of two branches runs for a source. When the shared test answers 0, the source is destroyed
  // and the field cleared, so the second read finds 0 and the description is not released. Any
  // other answer leaves the source alive, and only its description is released.
  if (const uint32_t source = SourceOf(base, u); source != 0 && rex::Low32(rex::CallVirtual(ctx, base, source, source_op::kSharedTest)) == 0) {
    rex::CallVirtual(ctx, base, source, source_op::kDestroy, {status});
    // The field must be cleared here: the next test reads it again and would otherwise call into
    // the destroyed source.
    S(base, u + unit_layout::kSource, 0);
  }
  if (const uint32_t source = SourceOf(base, u); source != 0) {
    rex::CallVirtual(ctx, base, DescriptionOf(ctx, base, source), source_desc_op::kRelease);
    S(base, u + unit_layout::kSource, 0);
  }
}

// SndBUnitReleaseSource (r3 unit, r4 status).
void SndBUnitReleaseSource(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), status = rex::Low32(ctx.r4);
  SetStatus(base, status, 0);
  // Controls are swept while the source is still attached, then the source goes. The mode tells
  // the occasions apart: 0 for a release, 3 for a drop before a new selection, 1 after an attach.
  SweepControls(ctx, base, u, 0);
  LetGo(ctx, base, u, status);
}

// SndBUnitDropSource (r3 unit): before a new selection.
void SndBUnitDropSource(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3);
  SweepControls(ctx, base, u, 3);
  // This form has no status argument, but destroying a source takes one, so a word in a temporary
  // stack frame receives it and is discarded.
  rex::GuestStackFrame frame(ctx, base, 16);
  LetGo(ctx, base, u, frame.Local());
}

// SndBUnitAttachSource (r3 unit, r4 source or 0).
void SndBUnitAttachSource(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), source = rex::Low32(ctx.r4);
  // Only the old source's description is released; the old source itself is not destroyed here.
  // The selection functions run SndBUnitDropSource first, so on their path the field is already 0.
  if (const uint32_t old = SourceOf(base, u); old != 0) rex::CallVirtual(ctx, base, DescriptionOf(ctx, base, old), source_desc_op::kRelease);
  // Stored before the bind and the sweep, so code reached from either one finds the new source
  // through SourceOf. Attaching 0 ends here, with the unit left empty.
  S(base, u + unit_layout::kSource, source);
  if (source == 0) return;
  rex::CallGuest(ctx, base, bp::kSndBSourceBindUnit, {source, u});
  SweepControls(ctx, base, u, 1);
}

// SndBUnitSelectRecord (r3 unit, r4 record reference, r5 data object, r6 status).
void SndBUnitSelectRecord(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), ref = rex::Low32(ctx.r4), object = rex::Low32(ctx.r5), status = rex::Low32(ctx.r6);
  SetStatus(base, status, 0);
  // Selecting the same parameter-set name from the same data object again changes nothing: source,
  // request serial and playing word stay, so a sound in progress carries on. Both must match,
  // since two data objects may hold sets of the same name.
  if (const uint32_t source = SourceOf(base, u);
      source != 0 && SameText(base, L(base, source + source_op::kNameText), L(base, ref + kRecordRefText)) &&
      rex::Low32(rex::CallVirtual(ctx, base, source, source_op::kOwner)) == object) {
    return;
  }
  rex::CallGuest(ctx, base, addr::kSndBUnitDropSource, {u});
  // The new serial separates this selection from earlier ones: queries and updates pass it on, so
  // they no longer refer to requests made under the previous serial.
  S(base, u + unit_layout::kRequestSerial, DrawSerial(base, addr::kRequestSerialCounter));
  const uint32_t source = rex::CallGuestU32(ctx, base, bp::kSndBCreateSource, {AllocatorOf(base, u), 2, object, ref, status});
  // The old source is already gone at this point, so a failed creation leaves the unit without
  // one. PlayingUnit then fails on the missing source, and the playback queries give their idle
  // answer.
  if (source == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, bm::units_text::kMsgSourceNotMade});
    // Written after the creation call, which was given the same status word, so the caller reads
    // the refusal whatever that call stored.
    SetStatus(base, status, kRefused);
    return;
  }
  rex::CallGuest(ctx, base, addr::kSndBUnitAttachSource, {u, source});
  // Sounds of the previous selection may keep the state above 0 for a while; the cleared playing
  // word keeps the queries idle until the next SndBUnitPlay.
  S(base, u + unit_layout::kPlaying, 0);
}

// The record lookups: (data object, key, reference) -> 1 when read.
struct Lookup {
  // Guest address of the lookup. Pairing it with its notice lets SelectSearch and SelectIn each
  // serve all three kinds of key.
  uint32_t fn;
  uint32_t missing;  // the notice naming the key
};
constexpr Lookup kByName{addr::kSndBDataObjectGetRecordByName, bm::units_text::kMsgNameMissing};
constexpr Lookup kById{addr::kSndBDataObjectGetRecordById, bm::units_text::kMsgIdMissing};
constexpr Lookup kByIndex{addr::kSndBDataObjectGetRecordByIndex, bm::units_text::kMsgRowMissing};

// Searches the manager's items in index order (only the first one with `first_only`).
void SelectSearch(PPCContext& ctx, uint8_t* base, const Lookup& lookup, bool first_only) {
  // The arguments are taken out of the registers first, because the guest calls below pass their
  // own arguments in the same ones.
  const uint32_t u = rex::Low32(ctx.r3), key = rex::Low32(ctx.r4), status = rex::Low32(ctx.r5);
  SetStatus(base, status, 0);
  // The record reference lives in this frame, so it is valid only until this function returns;
  // SndBUnitSelectRecord has to finish with it inside its own call.
  rex::GuestStackFrame frame(ctx, base, kRecordRefSize);
  const uint32_t ref = frame.Local();
  rex::FillGuest(base, ref, 0, kRecordRefSize);
  const uint32_t m = ManagerOf(base, u);
  const uint32_t count = first_only ? 1 : rex::Low32(rex::CallVirtual(ctx, base, m, manager_op::kItemCount, {status}));
  for (uint32_t i = 0; i < count; ++i) {
    // The first-only form reads item 0 whatever the count; GetItem refuses it on an empty manager.
    const uint32_t item = rex::Low32(rex::CallVirtual(ctx, base, m, manager_op::kGetItem, {i, status}));
    if (item == 0) {
      // A missing item ends the search quietly: the status GetItem may have written goes back to
      // 0, no notice is raised and the current source stays.
      SetStatus(base, status, 0);
      return;
    }
    // The first hit wins: a name held by items 1 and 3 is taken from item 1. The final status then
    // comes from SndBUnitSelectRecord.
    if (rex::CallGuestU32(ctx, base, lookup.fn, {item, key, ref}) == 1) {
      rex::CallGuest(ctx, base, addr::kSndBUnitSelectRecord, {u, ref, item, status});
      return;
    }
    // A miss in item 0 is final for this form. If item 0 has 3 rows and item 1 has 10, asking for
    // row 5 is refused.
    if (first_only) break;
  }
  // Nothing has been dropped yet, so after a failed lookup the unit keeps its previous source and
  // serial.
  rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, uint32_t(lookup.missing), uint32_t(key)});
  SetStatus(base, status, kRefused);
}

// The forms with a given data object: (r3 unit, r4 key, r5 data object, r6 status).
void SelectIn(PPCContext& ctx, uint8_t* base, const Lookup& lookup) {
  const uint32_t u = rex::Low32(ctx.r3), key = rex::Low32(ctx.r4), object = rex::Low32(ctx.r5), status = rex::Low32(ctx.r6);
  SetStatus(base, status, 0);
  // A null data object gets its own code, -2, so a caller can tell it from a key that was not
  // found, -1.
  if (object == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, bm::units_text::kMsgSelectNullObject});
    SetStatus(base, status, kNullObject);
    return;
  }
  rex::GuestStackFrame frame(ctx, base, kRecordRefSize);
  const uint32_t ref = frame.Local();
  rex::FillGuest(base, ref, 0, kRecordRefSize);
  // The lookup reads the given object alone; a miss here does not fall back to the manager's
  // items.
  if (rex::CallGuestU32(ctx, base, lookup.fn, {object, key, ref}) == 1) {
    rex::CallGuest(ctx, base, addr::kSndBUnitSelectRecord, {u, ref, object, status});
    return;
  }
  rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, uint32_t(lookup.missing), uint32_t(key)});
  SetStatus(base, status, kRefused);
}

void SndBUnitSelectByName(PPCContext& ctx, uint8_t* base) { SelectSearch(ctx, base, kByName, false); }
void SndBUnitSelectById(PPCContext& ctx, uint8_t* base) { SelectSearch(ctx, base, kById, false); }
// Row lookup is the one that stays with item 0; the name and id forms go through the items in
// turn.
void SndBUnitSelectByIndex(PPCContext& ctx, uint8_t* base) { SelectSearch(ctx, base, kByIndex, true); }
void SndBUnitSelectByNameIn(PPCContext& ctx, uint8_t* base) { SelectIn(ctx, base, kByName); }
void SndBUnitSelectByIdIn(PPCContext& ctx, uint8_t* base) { SelectIn(ctx, base, kById); }
void SndBUnitSelectByIndexIn(PPCContext& ctx, uint8_t* base) { SelectIn(ctx, base, kByIndex); }

// SndBUnitSelectSource (r3 unit, r4 source, r5 status): a ready-made source with an owner.
void SndBUnitSelectSource(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), source = rex::Low32(ctx.r4), status = rex::Low32(ctx.r5);
  SetStatus(base, status, 0);
  if (source == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, bm::units_text::kMsgNullSource});
    SetStatus(base, status, kRefused);
    return;
  }
  // Both refusals come before the drop, so a rejected source leaves the current one in place. The
  // owner is needed later, when SndBUnitPlay stores it in the applied set.
  if (rex::Low32(rex::CallVirtual(ctx, base, source, source_op::kOwner)) == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, bm::units_text::kMsgSourceNoOwner});
    SetStatus(base, status, kRefused);
    return;
  }
  // Without this test the drop below would let go of the very source about to be attached, and
  // could destroy it. It also avoids a second hold on the same source.
  if (SourceOf(base, u) == source) return;
  rex::CallGuest(ctx, base, addr::kSndBUnitDropSource, {u});
  S(base, u + unit_layout::kRequestSerial, DrawSerial(base, addr::kRequestSerialCounter));
  rex::CallGuest(ctx, base, addr::kSndBUnitAttachSource, {u, source});
  // The hold is taken for a source handed in from outside; SndBUnitSelectRecord, which has its
  // source made for the unit, takes none.
  rex::CallVirtual(ctx, base, source, source_op::kHold);
  S(base, u + unit_layout::kPlaying, 0);
}

}  // namespace

// The selection functions reach SndBUnitSelectRecord, SndBUnitDropSource and SndBUnitAttachSource
// by address, through these entries.
REX_GUEST_FUNCTION(addr::kSndBUnitSelectByName, SndBUnitSelectByName)
REX_GUEST_FUNCTION(addr::kSndBUnitSelectByNameIn, SndBUnitSelectByNameIn)
REX_GUEST_FUNCTION(addr::kSndBUnitSelectById, SndBUnitSelectById)
REX_GUEST_FUNCTION(addr::kSndBUnitSelectByIdIn, SndBUnitSelectByIdIn)
REX_GUEST_FUNCTION(addr::kSndBUnitSelectByIndex, SndBUnitSelectByIndex)
REX_GUEST_FUNCTION(addr::kSndBUnitSelectByIndexIn, SndBUnitSelectByIndexIn)
REX_GUEST_FUNCTION(addr::kSndBUnitSelectSource, SndBUnitSelectSource)
REX_GUEST_FUNCTION(addr::kSndBUnitSelectRecord, SndBUnitSelectRecord)
REX_GUEST_FUNCTION(addr::kSndBUnitAttachSource, SndBUnitAttachSource)
REX_GUEST_FUNCTION(addr::kSndBUnitReleaseSource, SndBUnitReleaseSource)
REX_GUEST_FUNCTION(addr::kSndBUnitDropSource, SndBUnitDropSource)

}  // namespace game::audio_b_modules::units
