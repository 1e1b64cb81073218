// A unit's named controls, and the data elements attached into its bank's slots.
#include "units_internal.h"

namespace game::audio_b_modules::units {

// Keeps a unit's list of named controls and ties each control to the providers that can define its
// name: the unit's slot bank and the description of its source. The setters go through ControlFor,
// which finds or makes the control, then set the value and bind it. Attaching an element to a bank
// slot finds or makes the control the element names; detaching binds that control again or drops
// it when no provider is left. Arguments arrive in guest registers and are copied first, because
// nested guest calls reuse those registers.
void MarkControls(PPCContext& ctx, uint8_t* base, uint32_t unit, uint32_t value) {
  ForEachControl(base, unit, [&](uint32_t c) { rex::CallVirtual(ctx, base, c, control_op::kMark, {value}); });
}

// Mode 0 drops the controls whose first test gives 0, mode 1 those whose two tests both give 0,
// mode 2 drops each one, and mode 3 drops none but clears the source flag; other modes leave the
// list alone. A control can go away inside the walk, so ForEachControl must have read the next
// link before it calls the lambda.
void SweepControls(PPCContext& ctx, uint8_t* base, uint32_t unit, uint32_t mode) {
  ForEachControl(base, unit, [&](uint32_t c) {
    const auto test = [&](uint32_t slot) { return rex::Low32(rex::CallVirtual(ctx, base, c, slot)); };
    switch (mode) {
      case 0:
        if (test(control_op::kFirstTest) == 0) {
          DropControl(ctx, base, unit, c);
        } else {
          // A control kept by its first test still loses its source flag, so a later bind has to
          // set the flag again.
          rex::CallVirtual(ctx, base, c, control_op::kSetSourceFlag, {0});
        }
        break;
      case 1:
        if (test(control_op::kSecondTest) == 0 && test(control_op::kFirstTest) == 0) DropControl(ctx, base, unit, c);
        break;
      case 2: DropControl(ctx, base, unit, c); break;
      case 3: rex::CallVirtual(ctx, base, c, control_op::kSetSourceFlag, {0}); break;
      default: break;
    }
  });
}

namespace {

// Walks from the newest control to the oldest and compares the text of the names, not the address,
// so two copies of one name match and the newest of two equal controls wins. Asking for the name
// is a guest call, so callers must have saved their register arguments before they come here.
uint32_t FindControl(PPCContext& ctx, uint8_t* base, uint32_t u, uint32_t name) {
  if (name == 0) return 0;
  for (uint32_t node = Newest(base, u + unit_layout::kControls); node != 0; node = Older(base, node)) {
    const uint32_t c = ControlOfLink(node);
    if (SameText(base, rex::Low32(rex::CallVirtual(ctx, base, c, control_op::kName)), name)) return c;
  }
  return 0;
}

// A new control with value 0.0 on the unit's list, or 0.
uint32_t NewControl(PPCContext& ctx, uint8_t* base, uint32_t u) {
  // The start value goes in f1, beside the integer arguments in the braces. This overwrites the
  // caller's f1, which is why the setters copy their values before ControlFor and load them again
  // after it.
  ctx.f1 = 0.0;
  const uint32_t c = rex::CallGuestU32(ctx, base, bp::kSndBControlCreate, {AllocatorOf(base, u)});
  // The list links the field at kLink inside the control, not its start; ControlOfLink turns the
  // node back into the control.
  if (c != 0) rex::CallGuest(ctx, base, addr::kSndBListAppend, {u + unit_layout::kControls, c + control_op::kLink});
  return c;
}

// A unit without a bank answers 0, which BindBank takes as index 0 and SndBUnitCreateControl as a
// name the bank does not know.
uint32_t BankCall(PPCContext& ctx, uint8_t* base, uint32_t u, uint32_t slot, uint32_t name) {
  const uint32_t bank = BankOf(base, u);
  return bank != 0 ? rex::Low32(rex::CallVirtual(ctx, base, bank, slot, {name})) : 0;
}
// Makes no check for a source, so callers must have seen SourceOf give something other than 0.
uint32_t DescCall(PPCContext& ctx, uint8_t* base, uint32_t u, uint32_t slot, uint32_t name) {
  return rex::Low32(rex::CallVirtual(ctx, base, DescriptionOf(ctx, base, SourceOf(base, u)), slot, {name}));
}

// The bank's index for the name, handed to the control with the bank's definition when defined.
int32_t BindBank(PPCContext& ctx, uint8_t* base, uint32_t u, uint32_t c, uint32_t name) {
  const int32_t index = int32_t(BankCall(ctx, base, u, slot_bank_op::kIndex, name));
  rex::CallVirtual(ctx, base, c, control_op::kSetBankIndex, {uint32_t(index)});
  // Index 3 gives the control index 3 and the bank's definition. Index 0 is handed over too but
  // leaves the definition to the source's description. A negative index sets no definition here or
  // in SndBUnitBindControl, which asks for exactly 0.
  if (index > 0) rex::CallVirtual(ctx, base, c, control_op::kSetDefinition, {BankCall(ctx, base, u, slot_bank_op::kDefinition, name)});
  return index;
}

void SndBUnitFindChildByName(PPCContext& ctx, uint8_t* base) { ctx.r3 = FindControl(ctx, base, rex::Low32(ctx.r3), rex::Low32(ctx.r4)); }

// SndBUnitCreateControl (r3 unit, r4 name) -> control or 0: only names the bank or the source's
// description defines.
void SndBUnitCreateControl(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), name = rex::Low32(ctx.r4);
  // The description is asked only when the bank does not answer 1 and the unit has a source. An
  // existing control is not looked for here; ControlFor does that before the call, so a direct
  // caller can end up with two controls for one name.
  const bool known = BankCall(ctx, base, u, slot_bank_op::kNameTest, name) == 1 ||
                     (SourceOf(base, u) != 0 && DescCall(ctx, base, u, source_desc_op::kNameTest, name) == 1);
  if (!known) {
    rex::CallGuest(ctx, base, ba::kSndBNotify1, {1, bm::units_text::kMsgControlUnknown, name});
    ctx.r3 = 0;
    return;
  }
  // The new control holds 0.0 and is not bound yet; SndBUnitBindControl still has to give it its
  // index and definition.
  const uint32_t c = NewControl(ctx, base, u);
  if (c == 0) rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, bm::units_text::kMsgControlNoMemory});
  ctx.r3 = c;
}

// SndBUnitBindControl (r3 unit, r4 control, r5 name).
void SndBUnitBindControl(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), c = rex::Low32(ctx.r4), name = rex::Low32(ctx.r5);
  const int32_t index = BindBank(ctx, base, u, c, name);
  // The source is asked only when the second test gives 0 and a source is set; the second
  // condition is what DescCall below needs.
  if (rex::Low32(rex::CallVirtual(ctx, base, c, control_op::kSecondTest)) != 0 || SourceOf(base, u) == 0) return;
  rex::CallVirtual(ctx, base, c, control_op::kSetSourceFlag, {DescCall(ctx, base, u, source_desc_op::kNameTest, name)});
  if (index == 0) rex::CallVirtual(ctx, base, c, control_op::kSetDefinition, {DescCall(ctx, base, u, source_desc_op::kDefinition, name)});
}

// The control of the name, made when missing; 0 (status -1) when neither provider knows the name.
uint32_t ControlFor(PPCContext& ctx, uint8_t* base, uint32_t u, uint32_t name, uint32_t status) {
  SetStatus(base, status, 0);
  uint32_t c = FindControl(ctx, base, u, name);
  if (c == 0) c = rex::CallGuestU32(ctx, base, addr::kSndBUnitCreateControl, {u, name});
  // Covers a name no provider knows and a control that could not be allocated; the caller sees
  // kRefused for either.
  if (c == 0) SetStatus(base, status, kRefused);
  return c;
}

// SndBUnitSetControl (r3 unit, r4 name, f1 value, r6 status).
void SndBUnitSetControl(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), name = rex::Low32(ctx.r4);
  // Rounds to single precision, so 0.1 becomes about 0.10000000149, and keeps the value while
  // ControlFor makes its guest calls.
  const double value = double(float(ctx.f1));
  const uint32_t c = ControlFor(ctx, base, u, name, rex::Low32(ctx.r6));
  if (c == 0) return;
  ctx.f1 = value;
  rex::CallVirtual(ctx, base, c, control_op::kSetValue);
  rex::CallVirtual(ctx, base, c, control_op::kMark, {1});
  // The bind runs on each set, not just for a new control, so a control found from earlier also
  // gets the bank's current index.
  rex::CallGuest(ctx, base, addr::kSndBUnitBindControl, {u, c, name});
}
// SndBUnitSetControlRamp (r3 unit, r4 name, f1, f2, r7 status).
void SndBUnitSetControlRamp(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), name = rex::Low32(ctx.r4);
  // Both values are saved here for the same reason as in SndBUnitSetControl. Unlike that setter,
  // this path does not mark the control.
  const double a = double(float(ctx.f1)), b = double(float(ctx.f2));
  const uint32_t c = ControlFor(ctx, base, u, name, rex::Low32(ctx.r7));
  if (c == 0) return;
  ctx.f1 = a;
  ctx.f2 = b;
  rex::CallVirtual(ctx, base, c, control_op::kSetValuePair);
  rex::CallGuest(ctx, base, addr::kSndBUnitBindControl, {u, c, name});
}
// SndBUnitSetControlInt (r3 unit, r4 name, r5 value, r6 status).
void SndBUnitSetControlInt(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), name = rex::Low32(ctx.r4), value = rex::Low32(ctx.r5);
  const uint32_t c = ControlFor(ctx, base, u, name, rex::Low32(ctx.r6));
  if (c == 0) return;
  rex::CallVirtual(ctx, base, c, control_op::kSetInteger, {value});
  rex::CallGuest(ctx, base, addr::kSndBUnitBindControl, {u, c, name});
}

// SndBUnitGetControlFlag (r3 unit, r4 name, r5 status) -> the control's flag, 1 without a control.
void SndBUnitGetControlFlag(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), name = rex::Low32(ctx.r4);
  SetStatus(base, rex::Low32(ctx.r5), 0);
  const uint32_t c = FindControl(ctx, base, u, name);
  // An unknown name leaves status at 0, so the caller cannot tell a missing control from one whose
  // flag is 1.
  ctx.r3 = c != 0 ? rex::CallVirtual(ctx, base, c, control_op::kFlagQuery) : 1;
}

// SndBUnitGetControlValue (r3 unit, r4 name, r5 mode, r6 status) -> f1: the bank's reading and the
// description's, multiplied in mode 0 and added in any other.
void SndBUnitGetControlValue(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), name = rex::Low32(ctx.r4), mode = rex::Low32(ctx.r5);
  SetStatus(base, rex::Low32(ctx.r6), 0);
  const uint32_t source = SourceOf(base, u);
  if (source == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {1, bm::units_text::kMsgValueNoSource});
    ctx.f1 = 0.0;
    return;
  }
  // The providers get a guest address to report whether they know the name, so the word must live
  // on the guest stack. It starts at 0 and both share it: one provider that sets it is enough.
  rex::GuestStackFrame frame(ctx, base, 16);
  const uint32_t found = frame.Local();
  S(base, found, 0);
  const uint32_t c = FindControl(ctx, base, u, name);
  const auto reading = [&](uint32_t object, uint32_t slot) {
    // A unit without a bank reads 0.0 here, so the product in mode 0 is 0.0 as well.
    if (object == 0) return 0.0f;
    rex::CallVirtual(ctx, base, object, slot, {name, mode, c, found});
    return float(ctx.f1);
  };
  const float a = reading(BankOf(base, u), slot_bank_op::kValue);
  const float b = reading(DescriptionOf(ctx, base, source), source_desc_op::kValue);
  // Readings of 0.5 and 0.25 give 0.125 in mode 0 and 0.75 in other modes.
  const float result = mode == 0 ? float(double(a) * double(b)) : float(double(a) + double(b));
  if (L(base, found) == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify1, {1, bm::units_text::kMsgValueUnknown, name});
    ctx.f1 = 0.0;
    return;
  }
  ctx.f1 = double(result);
}

void SndBUnitSweepControls(PPCContext& ctx, uint8_t* base) { SweepControls(ctx, base, rex::Low32(ctx.r3), rex::Low32(ctx.r4)); }

// ---- bank slots ----

bool SlotOk(PPCContext& ctx, uint8_t* base, uint32_t slot, uint32_t status) {
  // The slot is unsigned, so -1 arrives as 0xFFFFFFFF and is refused too. This is the general
  // limit; how many slots the unit's bank has is tested in SndBUnitDetachSlot.
  if (slot <= kMaxSlot) return true;
  SetStatus(base, status, kRefused);
  rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, bm::units_text::kMsgSlotRange, slot});
  return false;
}
// Adding uint32_t(-1) wraps and so subtracts one: 3 + 0xFFFFFFFF = 2. The count is not held at 0,
// so a decrease has to match an earlier increase.
void AddUnitUse(uint8_t* base, uint32_t object, int32_t d) {
  if (object != 0) S(base, object + kDataObjectUnitUses, L(base, object + kDataObjectUnitUses) + uint32_t(d));
}

// The attach steps common to both forms: the bank takes the element, the data object counts the use,
// and the control the element names is made or found and bound to the bank.
void AttachCommon(PPCContext& ctx, uint8_t* base, uint32_t u, uint32_t name, uint32_t slot, uint32_t element,
                  uint32_t object, uint32_t status) {
  const uint32_t bank = BankOf(base, u);
  if (bank == 0 || rex::Low32(rex::CallVirtual(ctx, base, bank, slot_bank_op::kAttach, {element, slot, object})) == 0) {
    SetStatus(base, status, kRefused);
    rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, bm::units_text::kMsgAttachRefused, name});
    return;
  }
  // Counted only after the bank took the element, so a refused attach leaves the count as it was.
  AddUnitUse(base, object, 1);
  const uint32_t label = rex::CallGuestU32(ctx, base, addr::kSndBThirdWord, {element});
  uint32_t c = FindControl(ctx, base, u, label);
  if (c == 0) c = NewControl(ctx, base, u);
  if (c == 0) return;
  BindBank(ctx, base, u, c, label);
}

// SndBUnitAttachRecord (r3 unit, r4 element name, r5 slot, r6 status): searches the manager's items.
void SndBUnitAttachRecord(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), name = rex::Low32(ctx.r4), slot = rex::Low32(ctx.r5), status = rex::Low32(ctx.r6);
  SetStatus(base, status, 0);
  if (!SlotOk(ctx, base, slot, status)) return;
  const uint32_t m = ManagerOf(base, u);
  const uint32_t count = rex::Low32(rex::CallVirtual(ctx, base, m, manager_op::kItemCount, {status}));
  // SndBManagerAddItem puts new items at the front, so the newest item that has the element wins.
  // A match ends the search even if the bank then refuses it. GetItem clears the status when it
  // succeeds, hence the refusal is written after the loop.
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t item = rex::Low32(rex::CallVirtual(ctx, base, m, manager_op::kGetItem, {i, status}));
    if (item == 0) return;
    if (const uint32_t element = rex::CallGuestU32(ctx, base, addr::kSndBDataObjectGetElement, {item, name}); element != 0) {
      return AttachCommon(ctx, base, u, name, slot, element, item, status);
    }
  }
  SetStatus(base, status, kRefused);
  rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, bm::units_text::kMsgElementMissing, name});
}

// SndBUnitAttachRecordFrom (r3 unit, r4 element name, r5 slot, r6 data object, r7 status).
void SndBUnitAttachRecordFrom(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), name = rex::Low32(ctx.r4), slot = rex::Low32(ctx.r5), object = rex::Low32(ctx.r6), status = rex::Low32(ctx.r7);
  SetStatus(base, status, 0);
  if (!SlotOk(ctx, base, slot, status)) return;
  if (object == 0) {
    SetStatus(base, status, kRefused);
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, bm::units_text::kMsgAttachNullObject});
    return;
  }
  const uint32_t element = rex::CallGuestU32(ctx, base, addr::kSndBDataObjectGetElement, {object, name});
  if (element == 0) {
    SetStatus(base, status, kRefused);
    rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, bm::units_text::kMsgElementMissing, name});
    return;
  }
  AttachCommon(ctx, base, u, name, slot, element, object, status);
}

// SndBUnitDetachSlot (r3 unit, r4 slot, r5 status). A slot past the bank's slots, or one that holds
// nothing, is refused: there is no data object whose use count could go down.
void SndBUnitDetachSlot(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), slot = rex::Low32(ctx.r4), status = rex::Low32(ctx.r5);
  SetStatus(base, status, 0);
  if (!SlotOk(ctx, base, slot, status)) return;
  const uint32_t bank = BankOf(base, u);
  // The bank's own size decides here: with 4 slots, slot 4 is refused even where SlotOk lets it
  // through.
  if (bank == 0 || slot >= L(base, bank + slot_bank_op::kSlotCount)) {
    SetStatus(base, status, kRefused);
    rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, bm::units_text::kMsgSlotRange, slot});
    return;
  }
  const uint32_t object = rex::CallGuestU32(ctx, base, bp::kSndBArrayEntryAt, {bank, slot});
  if (object == 0) {
    SetStatus(base, status, kRefused);
    rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, bm::units_text::kMsgSlotEmpty, slot});
    return;
  }
  // The slot's name must be read while the element is still attached; after kDetach the slot can
  // no longer lead to the control.
  const uint32_t c = FindControl(ctx, base, u, rex::Low32(rex::CallVirtual(ctx, base, bank, slot_bank_op::kSlotName, {slot})));
  AddUnitUse(base, object, -1);
  rex::CallVirtual(ctx, base, bank, slot_bank_op::kDetach, {slot});
  if (c == 0) return;
  const uint32_t name = rex::Low32(rex::CallVirtual(ctx, base, c, control_op::kName));
  // With the element gone the bank is asked again, which gives the control its new index, 0 if the
  // bank has no other use of the name.
  const int32_t index = BindBank(ctx, base, u, c, name);
  if (rex::Low32(rex::CallVirtual(ctx, base, c, control_op::kSecondTest)) != 0) return;
  if (SourceOf(base, u) != 0 && DescCall(ctx, base, u, source_desc_op::kNameTest, name) != 0) {
    rex::CallVirtual(ctx, base, c, control_op::kSetSourceFlag, {1});
    if (index == 0) rex::CallVirtual(ctx, base, c, control_op::kSetDefinition, {DescCall(ctx, base, u, source_desc_op::kDefinition, name)});
    return;
  }
  // At index 0 and without a source that knows the name, no provider is left, so the control goes;
  // another index keeps it.
  if (index == 0) DropControl(ctx, base, u, c);
}

}  // namespace

// These lines tie the functions to guest addresses, which is how a call such as the setters'
// kSndBUnitBindControl arrives at the code above.
REX_GUEST_FUNCTION(addr::kSndBUnitFindChildByName, SndBUnitFindChildByName)
REX_GUEST_FUNCTION(addr::kSndBUnitCreateControl, SndBUnitCreateControl)
REX_GUEST_FUNCTION(addr::kSndBUnitBindControl, SndBUnitBindControl)
REX_GUEST_FUNCTION(addr::kSndBUnitSetControl, SndBUnitSetControl)
REX_GUEST_FUNCTION(addr::kSndBUnitSetControlRamp, SndBUnitSetControlRamp)
REX_GUEST_FUNCTION(addr::kSndBUnitSetControlInt, SndBUnitSetControlInt)
REX_GUEST_FUNCTION(addr::kSndBUnitGetControlFlag, SndBUnitGetControlFlag)
REX_GUEST_FUNCTION(addr::kSndBUnitGetControlValue, SndBUnitGetControlValue)
REX_GUEST_FUNCTION(addr::kSndBUnitSweepControls, SndBUnitSweepControls)
REX_GUEST_FUNCTION(addr::kSndBUnitAttachRecord, SndBUnitAttachRecord)
REX_GUEST_FUNCTION(addr::kSndBUnitAttachRecordFrom, SndBUnitAttachRecordFrom)
REX_GUEST_FUNCTION(addr::kSndBUnitDetachSlot, SndBUnitDetachSlot)

}  // namespace game::audio_b_modules::units
