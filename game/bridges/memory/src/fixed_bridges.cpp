// Fixed-address bridges: small readers and writers of one emulated address each, the course-code
// exchange, the race-phase test, the rewind's entity and object counts, the work-RAM base and a
// guest flag byte the machine's handlers read.
//
// Each bridge reaches emulated memory the way its callers need: through the bus where the region
// handler must see the access, through the work-RAM accessors or the work-RAM base otherwise.

#include "bridges_internal.h"
#include "game/bridges/addresses.h"
#include "game/machine/addresses.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::bridges {
namespace {

// The emulated program codes the courses 1 and 2 the other way round from the game.
constexpr uint32_t ExchangeCodes(uint32_t v) { return v == 1 ? 2 : v == 2 ? 1 : v; }

// WorkRamBase () -> guest address of the game's copy of work RAM (emulated 0x500000 at +0)
void WorkRamBase(PPCContext& ctx, uint8_t* base) { rex::CallGuest(ctx, base, mc::kWorkRamPointer); }

// EmuReadMode501460 () -> the course number: codes 1 and 2 exchanged, any other code 0
void EmuReadMode501460(PPCContext& ctx, uint8_t* base) {
  const uint32_t code = BusRead(ctx, base, emu::kCourseByte, 1);
  ctx.r3 = code == 1 || code == 2 ? ExchangeCodes(code) : 0;
}

// BridgeReadByte501460 () -> the course byte
void BridgeReadByte501460(PPCContext& ctx, uint8_t* base) { ctx.r3 = BusRead(ctx, base, emu::kCourseByte, 1); }

// BridgeWriteByte501460 (value)
void BridgeWriteByte501460(PPCContext& ctx, uint8_t* base) {
  BusWrite(ctx, base, emu::kCourseByte, uint32_t(ctx.r3), 1);
}

// EmuStateByte501460 () -> the course byte, read past the bus
void EmuStateByte501460(PPCContext& ctx, uint8_t* base) { ctx.r3 = AccessorRead(ctx, base, emu::kCourseByte, 1); }

// BridgeIsByte5010D8Set () -> 1 when the byte is nonzero
void BridgeIsByte5010D8Set(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = BusRead(ctx, base, emu::kFlag5010D8, 1) != 0 ? 1 : 0;
}

// EmuIsByte5fe626One () -> 1 when the byte is exactly 1
void EmuIsByte5fe626One(PPCContext& ctx, uint8_t* base) { ctx.r3 = BusRead(ctx, base, emu::kFlag5FE626, 1) == 1 ? 1 : 0; }

// BridgeReadHalf5FE5A8 () -> the halfword, zero-extended
void BridgeReadHalf5FE5A8(PPCContext& ctx, uint8_t* base) { ctx.r3 = BusRead(ctx, base, emu::kHalf5FE5A8, 2); }

// BridgeReadByte540027 () -> the slot count byte
void BridgeReadByte540027(PPCContext& ctx, uint8_t* base) { ctx.r3 = BusRead(ctx, base, emu::kSlotCount, 1); }

// BridgeReadWord501AB8 () -> the word
void BridgeReadWord501AB8(PPCContext& ctx, uint8_t* base) { ctx.r3 = BusRead(ctx, base, emu::kStatus501AB8, 4); }

// EmuReadMode501a98 () -> the word with 1 and 2 exchanged; every other value as it is
void EmuReadMode501a98(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = ExchangeCodes(BusRead(ctx, base, emu::kMode501A98, 4));
}

// BridgeTestPhase21Or22 () -> 1 in phase 21 or 22 with bit 0 of the status word clear
void BridgeTestPhase21Or22(PPCContext& ctx, uint8_t* base) {
  const uint32_t ram = uint32_t(rex::CallGuest(ctx, base, addr::kWorkRamBase));
  const uint8_t phase = rex::Load8(base, ram + (emu::kPhase - emu::kWorkRamStart));
  if (phase < 21 || phase > 22) {
    ctx.r3 = 0;
    return;
  }
  ctx.r3 = (AccessorRead(ctx, base, emu::kStatusWord501854, 4) & 1) == 0 ? 1 : 0;
}

// The object records a rewind slot keeps, by course code.
constexpr uint32_t kObjectCounts[3] = {10, 35, 15};
// Entities per step when the course code names no course.
constexpr uint32_t kDefaultEntityCount = 40;

// RewindEntityCount () -> 1 for a single entity, else the course's count from the image
void RewindEntityCount(PPCContext& ctx, uint8_t* base) {
  if (AccessorRead(ctx, base, emu::kSingleEntity, 2) != 0) {
    ctx.r3 = 1;
    return;
  }
  const uint32_t code = AccessorRead(ctx, base, emu::kCourseByte, 1);
  ctx.r3 = code < 3 ? rex::Load32(base, addr::kRewindEntityCounts + 4 * code) : kDefaultEntityCount;
}

// RewindObjectCount () -> the course's object count, 0 for a code that names no course
void RewindObjectCount(PPCContext& ctx, uint8_t* base) {
  const uint32_t code = AccessorRead(ctx, base, emu::kCourseByte, 1);
  ctx.r3 = code < 3 ? kObjectCounts[code] : 0;
}

// EmuSetFlag82502534 (value) -> the byte stored
void EmuSetFlag82502534(PPCContext& ctx, uint8_t* base) {
  const uint8_t value = uint8_t(ctx.r3);
  rex::Store8(base, addr::kEmuFlag82502534, value);
  ctx.r3 = value;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kWorkRamBase, WorkRamBase)
REX_GUEST_FUNCTION(addr::kEmuReadMode501460, EmuReadMode501460)
REX_GUEST_FUNCTION(addr::kBridgeReadByte501460, BridgeReadByte501460)
REX_GUEST_FUNCTION(addr::kBridgeWriteByte501460, BridgeWriteByte501460)
REX_GUEST_FUNCTION(addr::kEmuStateByte501460, EmuStateByte501460)
REX_GUEST_FUNCTION(addr::kBridgeIsByte5010D8Set, BridgeIsByte5010D8Set)
REX_GUEST_FUNCTION(addr::kEmuIsByte5fe626One, EmuIsByte5fe626One)
REX_GUEST_FUNCTION(addr::kBridgeReadHalf5FE5A8, BridgeReadHalf5FE5A8)
REX_GUEST_FUNCTION(addr::kBridgeReadByte540027, BridgeReadByte540027)
REX_GUEST_FUNCTION(addr::kBridgeReadWord501AB8, BridgeReadWord501AB8)
REX_GUEST_FUNCTION(addr::kEmuReadMode501a98, EmuReadMode501a98)
REX_GUEST_FUNCTION(addr::kBridgeTestPhase21Or22, BridgeTestPhase21Or22)
REX_GUEST_FUNCTION(addr::kRewindEntityCount, RewindEntityCount)
REX_GUEST_FUNCTION(addr::kRewindObjectCount, RewindObjectCount)
REX_GUEST_FUNCTION(addr::kEmuSetFlag82502534, EmuSetFlag82502534)

}  // namespace game::bridges
