// The system area of rows 0x0E and 0x0F (the CPU's interrupt and scaled-value register blocks, and a
// one-word latch) and the read-only paged region that reads through the machine's address mapping.
//
// A paged read of an unmapped address gives zeros, and bytes past the end of the memory its mapping
// lies in read 0.
#include "game/cpu/addresses.h"
#include "game/machine/addresses.h"
#include "game/machine/emulated_bytes.h"
#include "game/machine/machine_layout.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"

namespace game::machine {
namespace {

using namespace system_area;

// Routes emulated accesses by address: the interrupt and scaled-value ranges go on to the CPU's
// own register routines, while the latch word is loaded and stored here. Reads take the
// destination in r3 and the address in r4; system-area writes take the address in r3 and the
// source in r4. A system-area address in none of the three ranges does nothing, so a read there
// leaves its destination unwritten. Paged reads first map the address, then copy from the memory
// found.
template <uint32_t W>
void SystemAreaRead(PPCContext& ctx, uint8_t* base) {
  const uint32_t destination = uint32_t(ctx.r3), address = uint32_t(ctx.r4);
  // The subtraction is unsigned, so one compare checks both bounds: an address below kIrqStart
  // wraps to a huge value and fails.
  if (address - kIrqStart < kIrqEnd - kIrqStart) {
    rex::CallGuest(ctx, base, cpu::addr::kIrqRegsRead, {address, destination, W});
  } else if (address - kScaledStart < kScaledEnd - kScaledStart) {
    rex::CallGuest(ctx, base, cpu::addr::kScaledRegsRead, {address, destination, W});
  } else if (address - kLatchStart < kLatchSize) {
    const uint32_t latch = rex::Load32(base, addr::kSystemLatch);
    // The offset inside the latch range is ignored. Narrow reads take the low bits, and reads
    // wider than 4 bytes fill only the first 4 bytes of the destination.
    if (W == 1) rex::Store8(base, destination, uint8_t(latch));
    if (W == 2) rex::Store16(base, destination, uint16_t(latch));
    if (W >= 4) rex::Store32(base, destination, latch);
  }
}

template <uint32_t W>
void SystemAreaWrite(PPCContext& ctx, uint8_t* base) {
  const uint32_t address = uint32_t(ctx.r3), source = uint32_t(ctx.r4);
  if (address - kIrqStart < kIrqEnd - kIrqStart) {
    rex::CallGuest(ctx, base, cpu::addr::kIrqRegsWrite, {address, source, W});
  } else if (address - kScaledStart < kScaledEnd - kScaledStart) {
    rex::CallGuest(ctx, base, cpu::addr::kScaledRegsWrite, {address, source, W});
  } else if (address - kLatchStart < kLatchSize) {
    // A narrow write is zero-extended and replaces the whole latch: writing the byte 0x12 over
    // 0xAABBCCDD leaves 0x00000012.
    const uint32_t value = W == 1 ? rex::Load8(base, source) : W == 2 ? rex::Load16(base, source) : rex::Load32(base, source);
    rex::Store32(base, addr::kSystemLatch, value);
  }
}

template <uint32_t W>
void PagedRead(PPCContext& ctx, uint8_t* base) {
  // Both arguments are copied out before the mapping call, which returns its result in r3.
  const uint32_t destination = uint32_t(ctx.r3), address = uint32_t(ctx.r4);
  const uint32_t p = uint32_t(rex::CallGuest(ctx, base, addr::kEmuMapAddress, {address, W}));
  // A mapped address outside machine memory gets size 0 and is then read like an unmapped one,
  // with a null source.
  const uint32_t size = p ? BytesInMachineMemory(base, p) : 0;
  ReadEmulated<W>(base, destination, size ? rex::HostPtr(base, p) : nullptr, size, 0);
}

MACHINE_WIDTH_FAMILY(SystemAreaRead, SystemAreaRead)
MACHINE_WIDTH_FAMILY(SystemAreaWrite, SystemAreaWrite)
MACHINE_WIDTH_FAMILY(PagedRead, PagedRead)

}  // namespace

// Indexes 0 to 5 stand for widths of 8, 16, 32, 64, 96 and 128 bits, so the order must match the
// address arrays.
REX_GUEST_FUNCTION(addr::kSystemAreaRead[0], SystemAreaRead8)
REX_GUEST_FUNCTION(addr::kSystemAreaRead[1], SystemAreaRead16)
REX_GUEST_FUNCTION(addr::kSystemAreaRead[2], SystemAreaRead32)
REX_GUEST_FUNCTION(addr::kSystemAreaRead[3], SystemAreaRead64)
REX_GUEST_FUNCTION(addr::kSystemAreaRead[4], SystemAreaRead96)
REX_GUEST_FUNCTION(addr::kSystemAreaRead[5], SystemAreaRead128)
REX_GUEST_FUNCTION(addr::kSystemAreaWrite[0], SystemAreaWrite8)
REX_GUEST_FUNCTION(addr::kSystemAreaWrite[1], SystemAreaWrite16)
REX_GUEST_FUNCTION(addr::kSystemAreaWrite[2], SystemAreaWrite32)
REX_GUEST_FUNCTION(addr::kSystemAreaWrite[3], SystemAreaWrite64)
REX_GUEST_FUNCTION(addr::kSystemAreaWrite[4], SystemAreaWrite96)
REX_GUEST_FUNCTION(addr::kSystemAreaWrite[5], SystemAreaWrite128)
REX_GUEST_FUNCTION(addr::kPagedRead[0], PagedRead8)
REX_GUEST_FUNCTION(addr::kPagedRead[1], PagedRead16)
REX_GUEST_FUNCTION(addr::kPagedRead[2], PagedRead32)
REX_GUEST_FUNCTION(addr::kPagedRead[3], PagedRead64)
REX_GUEST_FUNCTION(addr::kPagedRead[4], PagedRead96)
REX_GUEST_FUNCTION(addr::kPagedRead[5], PagedRead128)

}  // namespace game::machine
