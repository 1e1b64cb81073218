// The grid cell of a record's position, and the classification of the object list: projection of
// each object in a selected cell, the view test, the depth bands that become its send class, one
// bubble pass of the list by sort key and the class allowances of the object send.
#include "game/emu_native/addresses.h"
#include "game/resources/addresses.h"
#include "guest/numeric.h"
#include "native_internal.h"
#include "rex/function_table.h"

namespace game::emu_native {
namespace {

constexpr uint32_t kRecordRegister = 29;
constexpr uint32_t kWalkRegister = 19;
constexpr uint32_t kFirstRegister = 16;
constexpr uint32_t kSecondRegister = 17;

constexpr uint32_t kGridOffset = 1024;
constexpr uint32_t kCellShift = 7;  // 128 units per cell

uint32_t GridIndex(Emu& emu, uint32_t at) {
  const uint32_t rounded = uint32_t(emu.Round(emu.ReadFloat(at)));
  return guest::ShiftRightLogical32(rounded + kGridOffset, kCellShift) & 15;
}

void NativeProcB(PPCContext& ctx, uint8_t* base) {
  const uint32_t flag = uint32_t(ctx.r3);
  Emu emu(ctx, base);
  const uint32_t record = emu.Reg(kRecordRegister);
  const uint32_t column = GridIndex(emu, record + slot_entry::kX);
  const uint32_t row = GridIndex(emu, record + slot_entry::kZ);
  emu.SetReg(kFirstRegister, column + (row << 4));
  emu.SetReg(kSecondRegister, row << 4);
  emu.WriteRegister16(record + slot_entry::kGridCell, kFirstRegister);
  emu.Finish(flag);
}

// The depth bands: a visible object counts in every band whose limit its key does not pass.
constexpr int32_t kBandLimits[4] = {256, 100, 35, 20};
constexpr int32_t kViewMargin = 5;
constexpr int32_t kUnsortedKey = 0x7FFF;
constexpr uint32_t kMarkedClass = 5;

float Magnitude(uint32_t bits) { return AsFloat(bits & 0x7FFFFFFF); }

void ObjectListClassify(PPCContext& ctx, uint8_t* base) {
  const uint32_t flag = uint32_t(ctx.r3);
  Emu emu(ctx, base);
  const uint32_t n = emu.Direct8(emulated::kObjectCount);
  emu.Call(resources::addr::kWrapCountClear);
  uint32_t counts[4] = {};
  int32_t prev = kUnsortedKey;
  const uint32_t end = emulated::kObjectList + emulated::kObjectRecordSize * n;
  emu.SetReg(kWalkRegister, end);
  for (uint32_t i = 0; i < n; ++i) {
    emu.Call(resources::addr::kWrapFlagClear);
    const uint32_t record = emu.Reg(kWalkRegister) - emulated::kObjectRecordSize;
    emu.SetReg(kWalkRegister, record);
    const uint32_t object = emu.Read32(record);
    int32_t key = int32_t(SignExtend16(emu.Read16(record + 4)));
    uint32_t bands = 0;
    const uint32_t cell = emu.Read16(object + slot_entry::kGridCell);
    const uint32_t select = emu.Ram32(emulated::kCellSelectBits + 4 * (cell >> 5));
    if ((select >> (cell & 31)) & 1) {
      const uint32_t x = emu.Read32(object + slot_entry::kX);
      const uint32_t y = emu.Read32(object + slot_entry::kY);
      const uint32_t z = emu.Read32(object + slot_entry::kZ);
      emu.Command(26);
      emu.Param(x);
      emu.Param(y);
      emu.Param(z);
      emu.SetReg(kFirstRegister, emu.Result());
      emu.SetReg(kSecondRegister, emu.Result());
      const uint32_t depth = emu.Result();
      emu.EndCommand();
      key = emu.Round(AsFloat(depth));
      emu.SetReg(kFirstRegister, uint32_t(emu.Round(Magnitude(emu.Reg(kFirstRegister)))));
      emu.Call(resources::addr::kWrapCountdown,
               {emu.RegisterAddress(kFirstRegister), uint32_t(kViewMargin), uint32_t(key)});
      if (key > int32_t(emu.Reg(kFirstRegister))) {
        emu.SetReg(kSecondRegister, uint32_t(emu.Round(Magnitude(emu.Reg(kSecondRegister))) - kViewMargin));
        if (key > int32_t(emu.Reg(kSecondRegister)) && key >= 0) {
          while (bands < 4 && key <= kBandLimits[bands]) ++counts[bands++];
        }
      }
    }
    const uint32_t variable = emu.Variable();
    rex::Store32(base, variable, bands);
    emu.Call(resources::addr::kWrapStep, {object, variable});
    // The last record has nothing behind it: a key above the unsorted mark stays in place rather than
    // trading places with the bytes past the list.
    if (key > prev && i != 0) {
      const uint32_t behind = record + emulated::kObjectRecordSize;
      emu.SetReg(kFirstRegister, behind);
      const int32_t k2 = int32_t(SignExtend16(emu.Read16(behind + 4)));
      const uint32_t o2 = emu.Read32(behind);
      emu.Write16(behind + 4, uint32_t(key));
      emu.Write32(behind, object);
      key = k2;
      emu.Write32(record, o2);
    }
    emu.Write16(record + 4, uint32_t(key));
    prev = key;
  }
  emu.SetDirect8(emulated::kClassAllowance + 0, counts[0] - counts[1]);
  emu.SetDirect8(emulated::kClassAllowance + 1, counts[1] - counts[2]);
  emu.SetDirect8(emulated::kClassAllowance + 2, counts[2] - counts[3]);
  emu.SetDirect8(emulated::kClassAllowance + 3, counts[3]);
  const uint32_t marked = emu.Ram32(emulated::kMarkedEntry);
  if (marked != 0 && emu.Read32(marked + slot_entry::kSendClass) != 0) emu.Write32(marked + slot_entry::kSendClass, kMarkedClass);
  emu.Finish(flag);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kNativeProcB, NativeProcB)
REX_GUEST_FUNCTION(addr::kObjectListClassify, ObjectListClassify)

}  // namespace game::emu_native
