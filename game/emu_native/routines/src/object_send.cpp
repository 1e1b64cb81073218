// The object send: the pass over the object list that gives each listed object a send class under
// the class allowances, and the four class routines that transform the object on the coprocessor and
// send its entry lists.
#include "game/emu_hooks/addresses.h"
#include "game/emu_native/addresses.h"
#include "game/resources/addresses.h"
#include "guest/numeric.h"
#include "native_internal.h"
#include "rex/function_table.h"

namespace game::emu_native {
namespace {

// These registers are how the routines here pass addresses: the list pass puts the object's
// address in register 24 and the class routines read it back, and the list sends take their list
// from register 16.
constexpr uint32_t kListRegister = 16;
constexpr uint32_t kObjectRegister = 24;
constexpr uint32_t kContextRegister = 29;

// Coprocessor parameters are 32-bit words, so the float constants are kept as bit patterns.
constexpr uint32_t kOne = 0x3F800000;          // 1.0
constexpr uint32_t kOneAndHalf = 0x3FC00000;   // 1.5
constexpr uint32_t kPrePassStep = 0x3D75C28F;  // 0.06
constexpr uint32_t kFlatDrop = 0xBF0A3D71;     // -0.54
constexpr uint32_t kFlatScale = 0x3C23D70A;    // 0.01
constexpr uint32_t kFlatCopiesLimit = 3;

// What sets the four class routines apart.
struct SendClass {
  uint32_t extra_list;     // sent with block when the height offset is set (0: none)
  uint32_t fixed_list;     // classes 3 and 4
  uint32_t list_table;     // classes 3 and 4: eight list addresses
  bool second_stage;       // classes 2 to 4
  bool swaps_context;      // class 4
};

// Indexed by class minus one, in the same order as kClassRoutines. Classes 1 and 2 have no fixed
// list, so their zero list_table is never read.
constexpr SendClass kClasses[4] = {
    {emulated::kClassOneExtraList, 0, 0, false, false},
    {emulated::kClassTwoExtraList, 0, 0, true, false},
    {0, emulated::kClassThreeList, emulated::kClassThreeListTable, true, false},
    {0, emulated::kClassFourList, emulated::kClassFourListTable, true, true},
};

uint32_t Angle(Emu& emu, uint32_t object, uint32_t field) { return SignExtend16(emu.Read16(object + field)); }

void SendWithBlock(Emu& emu, uint32_t list) {
  emu.SetReg(kListRegister, list);
  emu.Call(addr::kEntryListSendWithBlock, {0});
}
void SendPlain(Emu& emu, uint32_t list) {
  emu.SetReg(kListRegister, list);
  emu.Call(addr::kEntryListSend, {0});
}

// The kAttitudeB angle goes in with the first command 21 and is taken out again in the last. With
// a = 0x1000, b = 0x200 and d = 0x100 the last parameter is -0xD00.
void ObjectRotation(Emu& emu, uint32_t object) {
  emu.Issue(21, {Angle(emu, object, slot_entry::kAttitudeB)});
  emu.Issue(20, {Angle(emu, object, slot_entry::kRotationA)});
  emu.Issue(22, {Angle(emu, object, slot_entry::kRotationC)});
  const uint32_t a = Angle(emu, object, slot_entry::kAttitudeB);
  const uint32_t b = Angle(emu, object, slot_entry::kRotationTerm);
  const uint32_t d = Angle(emu, object, slot_entry::kRotationB);
  emu.Issue(21, {b + d - a});
}

void SecondaryRotation(Emu& emu, uint32_t object) {
  emu.Issue(22, {Angle(emu, object, slot_entry::kSecondaryC)});
  emu.Issue(21, {Angle(emu, object, slot_entry::kSecondaryB)});
  emu.Issue(20, {Angle(emu, object, slot_entry::kSecondaryA)});
}

void Position(Emu& emu, uint32_t object, bool with_height) {
  const uint32_t x = emu.Read32(object + slot_entry::kX);
  const uint32_t y = emu.Read32(object + slot_entry::kY);
  const uint32_t z = emu.Read32(object + slot_entry::kZ);
  uint32_t py = y;
  // The stored words are float bits, so the offset is added as a float. Callers that pass false
  // get the object at its bare Y.
  if (with_height) py = Bits(AsFloat(y) + AsFloat(emu.Read32(object + slot_entry::kHeightOffset)));
  emu.Issue(18, {x, py, z});
}

bool PrePassWanted(Emu& emu, uint32_t object) {
  if (emu.Direct8(emulated::kSlotCount) < 2) return false;
  const int32_t c = int32_t(SignExtend8(emu.Read8(object + slot_entry::kSlotIndex)));
  if (c >= 8) return false;
  // A negative index gets past the test above; the mask then keeps the shift count within six
  // bits, so -1 becomes 63.
  if ((emu.Ram32(emulated::kPrePassMask) & guest::ShiftLeft32(1, uint32_t(c) & 63)) == 0) return false;
  if (emu.Ram16(emulated::kPrePassBlock) != 0) return false;
  // The phase of a 64-count cycle, shifted by 8 counts per slot index: it is off for 15 counts and
  // on for 49. Counter 100 with index 2 gives 84 & 0x3F = 20, so the pre-pass runs. Unsigned wrap
  // is harmless because 64 divides 2^32.
  return ((emu.Ram32(emulated::kPrePassCounter) - 8 * uint32_t(c)) & 0x3F) >= 15;
}

// Runs inside the 5/6 bracket of ObjectSend and has its own pair, which must stay balanced.
void PrePass(Emu& emu, uint32_t object) {
  emu.Issue(5);
  Position(emu, object, false);
  emu.Issue(21, {SignExtend16(emu.Ram16(emulated::kPrePassAngle))});
  emu.Issue(18, {0, kOneAndHalf, 0});
  // The value that the list pass stored for this object just before the call, converted as an
  // unsigned integer.
  const float f = guest::RoundToSingle(double(emu.Ram32(emulated::kObjectValue)));
  emu.Command(2);
  emu.Param(kPrePassStep);
  emu.Param(Bits(f));
  const uint32_t r = emu.Result();
  emu.Command(19);
  const bool flag_a = uint32_t(emu.Call(emu_hooks::addr::kModeFlagA)) != 0;
  const float k = rex::LoadF32(emu.base(), addr::kObjectSendFactor);
  // The factor applies to the first parameter and only while mode flag A is set; the second takes
  // the bare result. With r = 0.5 and k = 2 the parameters are 1.0, 0.5, 1.0.
  emu.Param(flag_a ? Bits(AsFloat(r) * k) : r);
  emu.Param(r);
  emu.Param(kOne);
  emu.EndCommand();
  const uint32_t i = emu.Read8(object + slot_entry::kPrePassSelect) & 7;
  SendWithBlock(emu, emu.Read32(emulated::kPrePassListTable + 4 * i));
  emu.Issue(6);
}

void ObjectSend(PPCContext& ctx, uint8_t* base, const SendClass& kind) {
  const uint32_t flag = uint32_t(ctx.r3);
  Emu emu(ctx, base);
  const uint32_t object = emu.Reg(kObjectRegister);
  // A skipped object sends nothing, but the list pass has by then counted it and charged its
  // allowance.
  if (emu.Ram8(object + slot_entry::kSendSkip) == 0) {
    uint32_t saved = 0;
    const uint32_t context_word = emu.Reg(kContextRegister) + emulated::kSendContextWord;
    if (kind.swaps_context) {
      // Class 4 borrows the context word for its own lists. The old value goes back after the
      // closing command 6, so the next object finds it unchanged.
      saved = emu.Read32(context_word);
      emu.Write32(context_word, emu.Read32(emu.Reg(kContextRegister) + emulated::kSecondSendContextWord));
    }
    emu.Issue(5);
    if (PrePassWanted(emu, object)) PrePass(emu, object);
    Position(emu, object, true);
    ObjectRotation(emu, object);
    // The test is on the raw word, so a float of -0.0 (0x80000000) counts as a set offset.
    if (emu.Read32(object + slot_entry::kHeightOffset) != 0) {
      SecondaryRotation(emu, object);
      emu.Issue(18, {0, kFlatDrop, 0});
      if (kind.extra_list != 0) SendWithBlock(emu, kind.extra_list);
    }
    // The list pass fills this field from the list table of the class it chose, so it must run
    // before the class routine.
    SendWithBlock(emu, emu.Read32(object + slot_entry::kMainList));
    if (kind.fixed_list != 0) {
      SendWithBlock(emu, kind.fixed_list);
      // Bits 11 to 13 select one of eight addresses: 0x2800 gives 5, the word at offset 20.
      const uint32_t i = (emu.Read16(object + slot_entry::kTableSelect) >> 11) & 7;
      SendWithBlock(emu, emu.Read32(kind.list_table + 4 * i));
    }
    if (kind.second_stage) {
      if (emu.Read32(object + slot_entry::kHeightOffset) != 0) {
        const uint32_t n = emu.Ram16(emulated::kFlatCopies);
        // Counts 0, 1 and 2 get a copy. From 3 on the object sends no second-stage list at all,
        // because the plain send belongs to the test on the height offset.
        if (n < kFlatCopiesLimit) {
          emu.Poke16(emulated::kFlatCopies, n + 1);
          // Closes the transform used so far and opens a fresh one, so the copy is placed without
          // the height offset. The command 6 at the end closes whichever bracket is open.
          emu.Issue(6);
          emu.Issue(5);
          Position(emu, object, false);
          ObjectRotation(emu, object);
          emu.Issue(19, {kOne, kFlatScale, kOne});
          SecondaryRotation(emu, object);
          SendWithBlock(emu, emulated::kSecondStageList);
        }
      } else {
        SendPlain(emu, emulated::kSecondStageList);
      }
    }
    emu.Issue(6);
    if (kind.swaps_context) emu.Write32(context_word, saved);
  }
  emu.Finish(flag);
}

void ObjectSendClass1(PPCContext& ctx, uint8_t* base) { ObjectSend(ctx, base, kClasses[0]); }
void ObjectSendClass2(PPCContext& ctx, uint8_t* base) { ObjectSend(ctx, base, kClasses[1]); }
void ObjectSendClass3(PPCContext& ctx, uint8_t* base) { ObjectSend(ctx, base, kClasses[2]); }
void ObjectSendClass4(PPCContext& ctx, uint8_t* base) { ObjectSend(ctx, base, kClasses[3]); }

constexpr uint32_t kClassRoutines[4] = {addr::kObjectSendClass1, addr::kObjectSendClass2, addr::kObjectSendClass3,
                                        addr::kObjectSendClass4};

// The class an object's class bits get: 1 without a test; 4, 3 and 2 while their allowance lasts,
// each falling back to the next lower.
uint32_t ChooseClass(Emu& emu, uint32_t bits) {
  if (bits == 1 || bits >= 5) return 1;
  for (uint32_t k = bits; k >= 2; --k) {
    // Bits 4 with no allowance left for class 4 but two for class 3 returns 3. The byte for class
    // k lies at k - 1.
    if (emu.Direct8(emulated::kClassAllowance + k - 1) != 0) return k;
  }
  return 1;
}

void ObjectListSendPass(PPCContext& ctx, uint8_t* base) {
  const uint32_t flag = uint32_t(ctx.r3);
  Emu emu(ctx, base);
  // With the gate closed no object is visited and 32 stands as the count; with it open the count
  // starts from 0.
  uint32_t count = 32;
  const bool gate = (emu.Ram32(emulated::kSendGate) & emulated::kSendGateMask) != 0 &&
                    !(int32_t(emu.Ram32(emulated::kGateValue)) > 192);
  if (gate) {
    const uint32_t n = emu.Direct8(emulated::kObjectCount);
    count = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t record = emulated::kObjectList + emulated::kObjectRecordSize * i;
      // Must be stored before the class routine is called, since the pre-pass reads it from there.
      emu.Poke32(emulated::kObjectValue, SignExtend16(emu.Read16(record + 4)));
      emu.ReadToRegister(kObjectRegister, record);
      const uint32_t object = emu.Reg(kObjectRegister);
      const uint32_t bits = emu.Read8(object + slot_entry::kSendClass) & 7;
      if (bits == 0) continue;
      ++count;
      const uint32_t k = ChooseClass(emu, bits);
      const uint32_t allowance = emulated::kClassAllowance + k - 1;
      // Class 1 is granted without a test, so its byte is lowered even from 0.
      emu.SetDirect8(allowance, emu.Direct8(allowance) - 1u);
      // The granted class replaces the whole byte: an object that asked for 4 and got 3 holds 3
      // afterwards, and the upper bits are cleared.
      emu.Write8(object + slot_entry::kSendClass, k);
      emu.Write32(object + slot_entry::kMainList, emu.Read32(object + slot_entry::kClassLists + 4 * k));
      emu.Call(kClassRoutines[k - 1], {0});
    }
  }
  const uint32_t shift = emu.Read8(emulated::kCountShiftTable + emu.Direct8(emulated::kStateByte));
  const uint32_t variable = emu.Variable();
  // The count is handed over by address, so it is loaded again after the call to pick up the
  // adjusted value.
  rex::Store32(base, variable, count);
  emu.Call(resources::addr::kWrapAdjust, {shift, variable});
  emu.SetDirect8(emulated::kHandledCount, rex::Load32(base, variable));
  emu.Finish(flag);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kObjectListSendPass, ObjectListSendPass)
REX_GUEST_FUNCTION(addr::kObjectSendClass1, ObjectSendClass1)
REX_GUEST_FUNCTION(addr::kObjectSendClass2, ObjectSendClass2)
REX_GUEST_FUNCTION(addr::kObjectSendClass3, ObjectSendClass3)
REX_GUEST_FUNCTION(addr::kObjectSendClass4, ObjectSendClass4)

}  // namespace game::emu_native
