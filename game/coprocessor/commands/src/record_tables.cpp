// The data RAM's start-up words and the record tables: choosing a table set from the directory at
// the start of the 2 MB data block, and reading back a record's four vertices.
#include "coprocessor_internal.h"
#include "game/machine/addresses.h"
#include "rex/dispatcher.h"

namespace game::coprocessor {
namespace {

constexpr uint32_t kStartupWords[data::kStartupWords] = {
    0, 1, 0xFFFFFFFF, 0, 0x3F800000, 0xBF800000, 15, 0x130, 0x130, 0, 7, 8, 0x100, 0x200};
constexpr uint32_t kVerticalPlaneHeight = 0xBDCCCCCD;  // -0.1

// (table set): only its low 16 bits count.
void CoproSetTableBases(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = uint32_t(ctx.r3) & 0xFFFF;
  const uint32_t block = uint32_t(rex::CallGuest(ctx, base, machine::addr::kEmuBlock2MB));
  SetCursor(base, state::kRamWriteIndex, m);
  SetData(base, data::kListBase, BlockWord(base, block, m + data::kListDirectory) + data::kTableBaseTag);
  SetData(base, data::kRecordTableBase, BlockWord(base, block, m + data::kRecordDirectory) + data::kTableBaseTag);
  SetCursor(base, state::kRamWriteOffset, data::kStartupWriteOffset);
}

void CoproReadRecordWords0To11(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kCoproLoadRecord);
  for (uint32_t k = 0; k < 12; ++k) {
    PushWord(base, Data(base, data::kRecord + k));
    SetCursor(base, state::kRamWriteIndex, data::kRecord + 1 + k);
  }
}

void CoproDataRamInit(PPCContext& ctx, uint8_t* base) {
  for (uint32_t n = 0; n < data::kStartupWords; ++n) SetData(base, n, kStartupWords[n]);
  for (uint32_t n = 0; n < 6; ++n) SetMatrix(base, n, Data(base, n));
  SetData(base, data::kVerticalPlaneHeight, kVerticalPlaneHeight);
  rex::CallGuest(ctx, base, addr::kCoproSetTableBases, {0});
  SetCursor(base, state::kRamWriteOffset, data::kStartupWriteOffset);
  SetData(base, data::kMatrixWord1Copy, Matrix(base, 1));
}

void CoproSelectTables(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, addr::kCoproSetTableBases, {PopWord(base)});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kCoproSetTableBases, CoproSetTableBases)
REX_GUEST_FUNCTION(addr::kCoproReadRecordWords0To11, CoproReadRecordWords0To11)
REX_GUEST_FUNCTION(addr::kCoproDataRamInit, CoproDataRamInit)
REX_GUEST_FUNCTION(addr::kCoproSelectTables, CoproSelectTables)

}  // namespace game::coprocessor
