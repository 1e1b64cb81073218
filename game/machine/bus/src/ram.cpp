// Program memory, its window onto the upper megabyte and work RAM: the bus handlers that serve them
// and the direct work-RAM accessors native code uses.
//
// The handlers work from the stores' fixed places rather than from the pointer words in guest memory,
// and confine every access to its store: bytes past the end read 0 and writes there are dropped, so
// an address outside a store (a direct accessor given another address) reads 0 and writes nothing.
#include "game/machine/addresses.h"
#include "game/machine/machine_layout.h"
#include "machine_internal.h"
#include "rex/function_table.h"

namespace game::machine {
namespace {

// Serves emulated reads and writes of program memory and work RAM by turning each emulated address
// into an offset within a fixed host range and leaving the bounds to the confined helpers. The
// window handlers work on the upper part of the same program memory, so a window write is also
// seen by a program memory read of those bytes. The bus handlers move data between a store and
// guest memory, with the address in r4 for reads and in r3 for writes. The peek and poke accessors
// instead carry the value itself in a register.
uint8_t* ProgramMemory(uint8_t* base) { return rex::HostPtr(base, addr::kProgramMemory); }
uint8_t* UpperHalf(uint8_t* base) { return ProgramMemory(base) + kProgramWindowSize; }
uint8_t* WorkRam(uint8_t* base) { return rex::HostPtr(base, addr::kWorkRam); }

// The emulated address is used as the offset unchanged, because program memory starts at emulated
// address 0. No matching write family exists here; of the handlers in this group, only the window
// ones write to program memory.
template <uint32_t W>
void ProgramMemoryRead(PPCContext& ctx, uint8_t* base) {
  ReadEmulated<W>(base, uint32_t(ctx.r3), ProgramMemory(base), kProgramMemorySize, uint32_t(ctx.r4));
}

template <uint32_t W>
void ProgramWindowRead(PPCContext& ctx, uint8_t* base) {
  // Subtracting the window start is unsigned, so an address 4 below it becomes offset 0xFFFFFFFC,
  // which lies outside the store and reads 0 instead of reaching the lower half.
  ReadEmulated<W>(base, uint32_t(ctx.r3), UpperHalf(base), kProgramWindowSize,
                  uint32_t(ctx.r4) - kProgramWindowStart);
}

// The argument order is the reverse of the read handlers: r3 holds the emulated address and r4 the
// guest address of the source bytes.
template <uint32_t W>
void ProgramWindowWrite(PPCContext& ctx, uint8_t* base) {
  WriteEmulated<W>(base, uint32_t(ctx.r4), UpperHalf(base), kProgramWindowSize,
                   uint32_t(ctx.r3) - kProgramWindowStart);
}

template <uint32_t W>
void WorkRamRead(PPCContext& ctx, uint8_t* base) {
  // Work RAM offsets wrap in the same way, so one upper bound check covers addresses on both sides
  // of the store.
  ReadEmulated<W>(base, uint32_t(ctx.r3), WorkRam(base), kWorkRamSize, uint32_t(ctx.r4) - kWorkRamStart);
}

template <uint32_t W>
void WorkRamWrite(PPCContext& ctx, uint8_t* base) {
  WriteEmulated<W>(base, uint32_t(ctx.r4), WorkRam(base), kWorkRamSize, uint32_t(ctx.r3) - kWorkRamStart);
}

// Each line supplies the 8, 16, 32, 64, 96 and 128-bit entry points of one template, whose names
// the registrations at the end rely on.
MACHINE_WIDTH_FAMILY(ProgramMemoryRead, ProgramMemoryRead)
MACHINE_WIDTH_FAMILY(ProgramWindowRead, ProgramWindowRead)
MACHINE_WIDTH_FAMILY(ProgramWindowWrite, ProgramWindowWrite)
MACHINE_WIDTH_FAMILY(WorkRamRead, WorkRamRead)
MACHINE_WIDTH_FAMILY(WorkRamWrite, WorkRamWrite)

// The value forms: (address) -> value, and (address, value).
template <uint32_t W>
uint32_t Peek(uint8_t* base, uint32_t address) {
  // Starting from zeros makes narrow peeks zero-extended, since only W bytes are gathered.
  uint8_t bytes[4] = {};
  GatherConfined(WorkRam(base), kWorkRamSize, address - kWorkRamStart, bytes, W);
  // Work RAM is read low byte first: stored bytes 78 56 34 12 give 0x12345678 for a 32-bit peek
  // and 0x5678 for a 16-bit one. The casts come before the shifts so that a top byte of 0x80 or
  // more is not shifted into the sign bit of an int.
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

template <uint32_t W>
void Poke(uint8_t* base, uint32_t address, uint32_t value) {
  // Splits the value in the order Peek joins it, so a poke followed by a peek of the same width
  // returns the same value. Only the first W bytes are stored: Poke<2> of 0x12345678 writes 78 56
  // and ignores the upper half.
  const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  ScatterConfined(WorkRam(base), kWorkRamSize, address - kWorkRamStart, bytes, W);
}

// The result replaces the address in r3, so a caller that needs the address again has to keep its
// own copy.
void WorkRamPeek8(PPCContext& ctx, uint8_t* base) { ctx.r3 = Peek<1>(base, uint32_t(ctx.r3)); }
void WorkRamPeek16(PPCContext& ctx, uint8_t* base) { ctx.r3 = Peek<2>(base, uint32_t(ctx.r3)); }
void WorkRamPeek32(PPCContext& ctx, uint8_t* base) { ctx.r3 = Peek<4>(base, uint32_t(ctx.r3)); }
void WorkRamPoke8(PPCContext& ctx, uint8_t* base) { Poke<1>(base, uint32_t(ctx.r3), uint32_t(ctx.r4)); }
void WorkRamPoke16(PPCContext& ctx, uint8_t* base) { Poke<2>(base, uint32_t(ctx.r3), uint32_t(ctx.r4)); }
void WorkRamPoke32(PPCContext& ctx, uint8_t* base) { Poke<4>(base, uint32_t(ctx.r3), uint32_t(ctx.r4)); }

// Returns a guest address, not the host pointer that ProgramMemory gives, so guest code can use it
// directly.
void ProgramMemoryBase(PPCContext& ctx, uint8_t*) { ctx.r3 = addr::kProgramMemory; }
void ProgramMemoryUpperHalf(PPCContext& ctx, uint8_t*) { ctx.r3 = addr::kProgramMemory + kProgramWindowSize; }
// Unlike the handlers, this reports the pointer word held in guest memory. Changing that word
// alters what is returned here but not where the reads, writes, peeks and pokes go.
void WorkRamPointer(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::Load32(base, addr::kWorkRamPointerWord); }

}  // namespace

// The index in each address table stands for a width, from 0 for 8 bits to 5 for 128 bits with 96
// at index 4. An entry bound to the wrong index would move the wrong number of bytes.
REX_GUEST_FUNCTION(addr::kProgramMemoryRead[0], ProgramMemoryRead8)
REX_GUEST_FUNCTION(addr::kProgramMemoryRead[1], ProgramMemoryRead16)
REX_GUEST_FUNCTION(addr::kProgramMemoryRead[2], ProgramMemoryRead32)
REX_GUEST_FUNCTION(addr::kProgramMemoryRead[3], ProgramMemoryRead64)
REX_GUEST_FUNCTION(addr::kProgramMemoryRead[4], ProgramMemoryRead96)
REX_GUEST_FUNCTION(addr::kProgramMemoryRead[5], ProgramMemoryRead128)
REX_GUEST_FUNCTION(addr::kProgramWindowRead[0], ProgramWindowRead8)
REX_GUEST_FUNCTION(addr::kProgramWindowRead[1], ProgramWindowRead16)
REX_GUEST_FUNCTION(addr::kProgramWindowRead[2], ProgramWindowRead32)
REX_GUEST_FUNCTION(addr::kProgramWindowRead[3], ProgramWindowRead64)
REX_GUEST_FUNCTION(addr::kProgramWindowRead[4], ProgramWindowRead96)
REX_GUEST_FUNCTION(addr::kProgramWindowRead[5], ProgramWindowRead128)
REX_GUEST_FUNCTION(addr::kProgramWindowWrite[0], ProgramWindowWrite8)
REX_GUEST_FUNCTION(addr::kProgramWindowWrite[1], ProgramWindowWrite16)
REX_GUEST_FUNCTION(addr::kProgramWindowWrite[2], ProgramWindowWrite32)
REX_GUEST_FUNCTION(addr::kProgramWindowWrite[3], ProgramWindowWrite64)
REX_GUEST_FUNCTION(addr::kProgramWindowWrite[4], ProgramWindowWrite96)
REX_GUEST_FUNCTION(addr::kProgramWindowWrite[5], ProgramWindowWrite128)
REX_GUEST_FUNCTION(addr::kWorkRamRead[0], WorkRamRead8)
REX_GUEST_FUNCTION(addr::kWorkRamRead[1], WorkRamRead16)
REX_GUEST_FUNCTION(addr::kWorkRamRead[2], WorkRamRead32)
REX_GUEST_FUNCTION(addr::kWorkRamRead[3], WorkRamRead64)
REX_GUEST_FUNCTION(addr::kWorkRamRead[4], WorkRamRead96)
REX_GUEST_FUNCTION(addr::kWorkRamRead[5], WorkRamRead128)
REX_GUEST_FUNCTION(addr::kWorkRamWrite[0], WorkRamWrite8)
REX_GUEST_FUNCTION(addr::kWorkRamWrite[1], WorkRamWrite16)
REX_GUEST_FUNCTION(addr::kWorkRamWrite[2], WorkRamWrite32)
REX_GUEST_FUNCTION(addr::kWorkRamWrite[3], WorkRamWrite64)
REX_GUEST_FUNCTION(addr::kWorkRamWrite[4], WorkRamWrite96)
REX_GUEST_FUNCTION(addr::kWorkRamWrite[5], WorkRamWrite128)
REX_GUEST_FUNCTION(addr::kWorkRamPeek8, WorkRamPeek8)
REX_GUEST_FUNCTION(addr::kWorkRamPeek16, WorkRamPeek16)
REX_GUEST_FUNCTION(addr::kWorkRamPeek32, WorkRamPeek32)
REX_GUEST_FUNCTION(addr::kWorkRamPoke8, WorkRamPoke8)
REX_GUEST_FUNCTION(addr::kWorkRamPoke16, WorkRamPoke16)
REX_GUEST_FUNCTION(addr::kWorkRamPoke32, WorkRamPoke32)
REX_GUEST_FUNCTION(addr::kProgramMemoryBase, ProgramMemoryBase)
REX_GUEST_FUNCTION(addr::kProgramMemoryUpperHalf, ProgramMemoryUpperHalf)
REX_GUEST_FUNCTION(addr::kWorkRamPointer, WorkRamPointer)

}  // namespace game::machine
