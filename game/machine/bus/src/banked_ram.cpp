// The machine's 32 KB of banked RAM: a 16 KB window onto the bank that the bank register selects, the
// register beside it, and the routines that clear it, hand the current bank to a visitor and draw a
// received record into one of its rows.
//
// Window accesses stay inside the 32 KB (a wide access at the end of bank 0 reaches bank 1, one past
// the end of bank 1 reads 0 and writes nothing); the row draw returns when the machine count is 0 and
// draws no row that would leave the bank.
#include "game/machine/addresses.h"
#include "game/machine/machine_layout.h"
#include "game/scenes/addresses.h"
#include "game/screens/addresses.h"
#include "guest/imports.h"
#include "machine_internal.h"
#include "rex/dispatcher.h"

namespace game::machine {
namespace {

using namespace banked;

uint32_t CurrentBank(uint8_t* base) {
  return addr::kBankedRam + kBankSize * (rex::Load8(base, addr::kBankedRamBankRegister) & 1);
}

// The register that an address names, or 0.
uint32_t RegisterOf(uint32_t address) {
  if (address == kRegisterAddress) return addr::kBankedRamRegister;
  if (address == kBankRegisterAddress) return addr::kBankedRamBankRegister;
  return 0;
}

template <uint32_t W>
void BankedRamRead(PPCContext& ctx, uint8_t* base) {
  const uint32_t destination = uint32_t(ctx.r3), address = uint32_t(ctx.r4) & ~kMirrorBit;
  if (address - kWindowStart < kBankSize) {
    const uint32_t offset = CurrentBank(base) - addr::kBankedRam + (address & (kBankSize - 1));
    ReadEmulated<W>(base, destination, rex::HostPtr(base, addr::kBankedRam), kRamSize, offset);
  } else if (const uint32_t reg = RegisterOf(address); reg && W <= 2) {
    if (W == 1) rex::Store8(base, destination, rex::Load8(base, reg));
    if (W == 2) rex::Store16(base, destination, rex::Load8(base, reg));
  }
}

template <uint32_t W>
void BankedRamWrite(PPCContext& ctx, uint8_t* base) {
  const uint32_t address = uint32_t(ctx.r3) & ~kMirrorBit, source = uint32_t(ctx.r4);
  if (address - kWindowStart < kBankSize) {
    const uint32_t offset = CurrentBank(base) - addr::kBankedRam + (address & (kBankSize - 1));
    WriteEmulated<W>(base, source, rex::HostPtr(base, addr::kBankedRam), kRamSize, offset);
  } else if (const uint32_t reg = RegisterOf(address); reg && W <= 2) {
    // The written value's low byte: the byte itself, or a game halfword's second byte.
    rex::Store8(base, reg, rex::Load8(base, source + (W - 1)));
  }
}

MACHINE_WIDTH_FAMILY(BankedRamRead, BankedRamRead)
MACHINE_WIDTH_FAMILY(BankedRamWrite, BankedRamWrite)

void BankedRamClear(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, guest::kMemset, {addr::kBankedRam, 0, kRamSize});
  rex::Store8(base, addr::kBankedRamRegister, kRegisterReset);
  rex::Store8(base, addr::kBankedRamBankRegister, kBankRegisterReset);
  rex::Store32(base, addr::kBankedRamWord, 0);
}

// (routine) calls the routine with (current bank, bank size).
void BankedRamVisitBank(PPCContext& ctx, uint8_t* base) {
  const uint32_t routine = uint32_t(ctx.r3);
  rex::CallGuest(ctx, base, routine, {CurrentBank(base), kBankSize});
}

// (user word, record): the broadcast registry's listener call. The record's first byte is the
// sender's position (0: nothing to draw), +2 a halfword and +4 a word handed to the row's renderer.
void BankedRamRowDraw(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = uint32_t(ctx.r4);
  if (record == 0) return;
  const uint8_t position = rex::Load8(base, record);
  if (position == 0) return;
  const int32_t local = int32_t(rex::CallGuest(ctx, base, addr::kWorkRamPeek8, {kLocalSlotAddress}));
  const int32_t machines = int32_t(rex::CallGuest(ctx, base, addr::kWorkRamPeek8, {kMachineCountAddress}));
  if (machines == 0) return;
  const int32_t row = (int32_t(position) - local + machines - 1) % machines;
  if (row < 0 || kRowBase + kRowSize * uint32_t(row) + kRowSize > kBankSize) return;
  const uint32_t destination = CurrentBank(base) + kRowBase + kRowSize * uint32_t(row);
  rex::CallGuest(ctx, base, scenes::addr::kLinkRecordUnpack,
                 {destination, rex::Load32(base, record + 4), rex::Load16(base, record + 2)});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kBankedRamRead[0], BankedRamRead8)
REX_GUEST_FUNCTION(addr::kBankedRamRead[1], BankedRamRead16)
REX_GUEST_FUNCTION(addr::kBankedRamRead[2], BankedRamRead32)
REX_GUEST_FUNCTION(addr::kBankedRamRead[3], BankedRamRead64)
REX_GUEST_FUNCTION(addr::kBankedRamRead[4], BankedRamRead96)
REX_GUEST_FUNCTION(addr::kBankedRamRead[5], BankedRamRead128)
REX_GUEST_FUNCTION(addr::kBankedRamWrite[0], BankedRamWrite8)
REX_GUEST_FUNCTION(addr::kBankedRamWrite[1], BankedRamWrite16)
REX_GUEST_FUNCTION(addr::kBankedRamWrite[2], BankedRamWrite32)
REX_GUEST_FUNCTION(addr::kBankedRamWrite[3], BankedRamWrite64)
REX_GUEST_FUNCTION(addr::kBankedRamWrite[4], BankedRamWrite96)
REX_GUEST_FUNCTION(addr::kBankedRamWrite[5], BankedRamWrite128)
REX_GUEST_FUNCTION(addr::kBankedRamClear, BankedRamClear)
REX_GUEST_FUNCTION(addr::kBankedRamVisitBank, BankedRamVisitBank)
REX_GUEST_FUNCTION(addr::kBankedRamRowDraw, BankedRamRowDraw)

}  // namespace game::machine
