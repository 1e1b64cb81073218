// The emulated machine's one interrupt line and the vectored interrupts of the CPU: raising from a
// native hook, taking or marking pending an input's vector, entering a handler on the interrupt
// stack, delivering pending priority-1 vectors; and the two register blocks whose state lives in the
// CPU state, the interrupt registers and the scaled-value registers.
//
// The interrupt table lies in the emulated program's memory; an access through a 0 pointer or past the
// memory the table lies in is dropped (a read gives 0). The scaled-value block has four registers:
// words past them read like an unwritten register and take no writes.
#include <cmath>
#include <cstdint>
#include <limits>

#include "cpu_internal.h"
#include "game/machine/addresses.h"
#include "game/machine/emulated_bytes.h"
#include "rex/function_table.h"

namespace game::cpu {
namespace {

// The interrupt table's bytes, confined to the memory it lies in.
struct Table {
  uint8_t* base;
  // Bytes from pointer to the end of the memory the table lies in, not the table's own length; 0
  // for a null pointer, which makes every Has check fail.
  uint32_t pointer, size;

  // Compares by subtraction because offset + n could wrap. With size 100, offset 98 and n 4, only
  // 2 bytes remain, so the access is refused.
  bool Has(uint32_t offset, uint32_t n) const { return offset < size && size - offset >= n; }
  uint8_t Byte(uint32_t offset) const { return Has(offset, 1) ? rex::Load8(base, pointer + offset) : 0; }
  void SetByte(uint32_t offset, uint8_t v) const {
    if (Has(offset, 1)) rex::Store8(base, pointer + offset, v);
  }
  // Bit p is set while a vector of priority p waits. This word uses plain Load32 and Store32,
  // unlike the handler entries, which go through LoadEmulated32.
  uint32_t PendingPriorities() const { return Has(0, 4) ? rex::Load32(base, pointer) : 0; }
  void SetPendingPriorities(uint32_t w) const {
    if (Has(0, 4)) rex::Store32(base, pointer, w);
  }
  uint32_t Handler(uint32_t v) const {
    return Has(irq::kHandlers + 4 * v, 4) ? LoadEmulated32(base, pointer + irq::kHandlers + 4 * v) : 0;
  }
};
Table InterruptTable(uint8_t* base) {
  // The pointer is read afresh on each call, so a table moved by the emulated program is picked
  // up.
  const uint32_t pointer = rex::Load32(base, addr::kInterruptTablePointer);
  return {base, pointer, pointer ? machine::BytesInMachineMemory(base, pointer) : 0};
}

uint32_t CurrentPriority(const Registers& r) { return (r[reg::kProcessControl] >> irq::kPriorityShift) & irq::kPriorityMask; }

void StoreWordMsbFirst(uint8_t* base, uint32_t emulated, uint32_t value) {
  uint8_t bytes[4];
  rex::StoreBE32(bytes, value);
  // A range that does not translate gives 0 and the store is dropped. Value 0x12 is laid down as
  // bytes 00 00 00 12.
  if (const uint32_t p = TranslateRange(base, emulated, 4)) rex::CopyToGuest(base, p, bytes, 4);
}

// Only marks the interrupt and enters no handler. The pending bit is set before the input ports
// are refreshed, so whatever that call runs already sees it.
void EmuRaiseInterrupt(PPCContext& ctx, uint8_t* base) {
  if (uint32_t(rex::CallGuest(ctx, base, machine::addr::kMachineHalted, {})) == 1) return;
  if ((rex::Load32(base, addr::kInterruptEnable) & 1) == 0) return;
  rex::Store32(base, addr::kInterruptPending, rex::Load32(base, addr::kInterruptPending) | 1);
  rex::CallGuest(ctx, base, machine::addr::kInputPortsRefresh, {});
  rex::Store8(base, addr::kInterruptRaisedByte, 1);
}

void EmuSignalInterruptInput(PPCContext& ctx, uint8_t* base) {
  const uint32_t v = rex::Load8(base, addr::kInputVectors + (uint32_t(ctx.r3) & 3));
  const uint32_t serviced = rex::Load8(base, addr::kServicedVector);
  // A vector already in service is neither taken nor marked again. Vector 0 with nothing in
  // service also ends here.
  if (v == serviced) return;
  const Table table = InterruptTable(base);
  const uint32_t p = v >> 3;
  // Priority is the vector divided by 8. The handler is entered at once only if nothing is in
  // service and the current priority is strictly lower; an equal priority waits.
  if (serviced == 0 && CurrentPriority(RegisterFile(base)) < p) {
    rex::CallGuest(ctx, base, addr::kEmuEnterInterrupt, {table.Handler(v), v});
    return;
  }
  // Both levels are marked: vector 21 sets bit 2 of the priority word and bit 5 of pending byte 2.
  table.SetPendingPriorities(table.PendingPriorities() | (1u << p));
  table.SetByte(irq::kPendingVectors + v / 8, table.Byte(irq::kPendingVectors + v / 8) | uint8_t(1u << (v % 8)));
}

// (emulated handler, vector): a frame on the interrupt stack with the interrupt record below it.
void EmuEnterInterrupt(PPCContext& ctx, uint8_t* base) {
  const uint32_t handler = uint32_t(ctx.r3), v = uint32_t(ctx.r4) & 0xFF;
  const Registers r = RegisterFile(base);
  // Rounding clears the kFrameMask bits, since the frame registers keep other bits there, which
  // are carried over separately below.
  const uint32_t nf = (rex::Load32(base, addr::kInterruptStack) + 79) & ~reg::kFrameMask;
  // The record holds process control at +0, arithmetic control at +4 and the vector at +8. Process
  // control must be saved before its priority is replaced further down.
  SaveFrameWords(base, r.Address(reg::kProcessControl), nf - kInterruptRecordSize, 4);
  SaveFrameWords(base, r.Address(reg::kArithControl), nf - kInterruptRecordSize + 4, 4);
  StoreWordMsbFirst(base, nf - kInterruptRecordSize + 8, v);
  rex::Store8(base, addr::kServicedVector, uint8_t(v));
  const uint32_t program = ProgramBase(base);
  // The return address is an offset from the program base and must be taken before the instruction
  // pointer is redirected to the handler.
  r.Set(reg::kReturnAddress, InstructionPointer(base) - program);
  const uint32_t current = r[reg::kFramePointer] & ~reg::kFrameMask;
  // The interrupted frame's locals go to its own address before the frame links and stack pointer
  // are rewritten for the handler.
  SaveFrameWords(base, r.Address(0), current, 4 * reg::kLocals);
  // The old priority field is cleared first, because the new one is ORed in; without that,
  // priority 1 followed by 2 would read as 3.
  const uint32_t pc = (r[reg::kProcessControl] | reg::kInterruptedState) &
                      ~(irq::kPriorityMask << irq::kPriorityShift);
  r.Set(reg::kProcessControl, pc | ((v >> 3) << irq::kPriorityShift));
  SetInstructionPointer(base, program + handler);
  r.Set(reg::kPreviousFrame, current | (r[reg::kPreviousFrame] & reg::kFrameMask));
  r.Set(reg::kFramePointer, nf | (r[reg::kFramePointer] & reg::kFrameMask));
  r.Set(reg::kStackPointer, nf + kFrameSize);
  r.Set(reg::kPreviousFrame, r[reg::kPreviousFrame] | irq::kInputReturnKind);
  rex::Store32(base, addr::kInterruptedDepth, rex::Load32(base, addr::kInterruptedDepth) + 1);
}

// Returns 1 in r3 when a handler was entered, otherwise 0. It needs no vector in service and
// current priority 0, and enters at most one handler per call.
void EmuDeliverPending(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = 0;
  if (rex::Load8(base, addr::kServicedVector) != 0) return;
  const Table table = InterruptTable(base);
  const uint32_t w = table.PendingPriorities();
  if ((w & 2) == 0) return;
  if (CurrentPriority(RegisterFile(base)) != 0) return;
  // Pending byte 1 covers vectors 8 to 15, the ones of priority 1.
  const uint8_t f = table.Byte(irq::kPendingVectors + 1);
  if (f == 0) return;
  // The lowest vector goes first: f = 0x28 gives k = 3 and vector 11, leaving 0x20 for a later
  // call. The zero check above matters, as countr_zero of 0 would give 8 and so vector 16.
  const uint32_t k = uint32_t(std::countr_zero(f));
  const uint32_t v = 8 + k;
  table.SetByte(irq::kPendingVectors + 1, uint8_t(f & ~(1u << k)));
  rex::CallGuest(ctx, base, addr::kEmuEnterInterrupt, {table.Handler(v), v});
  // The byte is read again after the entry, and the priority bit is dropped only once no vector of
  // that priority remains.
  if (table.Byte(irq::kPendingVectors + 1) == 0) table.SetPendingPriorities(table.PendingPriorities() & ~2u);
  ctx.r3 = 1;
}

void EmuCheckPendingBelow(PPCContext& ctx, uint8_t* base) {
  const uint32_t p = uint32_t(ctx.r3);
  if (CurrentPriority(RegisterFile(base)) < p) {
    // EmuDeliverPending's own 0 or 1 serves as the result on this path. A threshold of 0 never
    // gets here, as the comparison is unsigned.
    rex::CallGuest(ctx, base, addr::kEmuDeliverPending, {});
    return;
  }
  ctx.r3 = 0;
}

// ---- Register blocks: (emulated address, buffer of big-endian words, width) ----
void IrqRegsRead(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = uint32_t(ctx.r3), dst = uint32_t(ctx.r4), n = uint32_t(ctx.r5);
  if (n < 4) return;
  // Only whole words are transferred: a width of 10 fills two and leaves the last 2 bytes alone.
  for (uint32_t k = 0; k < n / 4; ++k) {
    const uint32_t at = a + 4 * k;
    const uint32_t value = at == irq::kPendingAddress  ? rex::Load32(base, addr::kInterruptPending)
                           : at == irq::kEnableAddress ? rex::Load32(base, addr::kInterruptEnable)
                                                       : 0;
    rex::Store32(base, dst + 4 * k, value);
  }
}

void IrqRegsWrite(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = uint32_t(ctx.r3), src = uint32_t(ctx.r4), n = uint32_t(ctx.r5);
  if (n < 4) return;
  uint32_t pending = rex::Load32(base, addr::kInterruptPending);
  for (uint32_t k = 0; k < n / 4; ++k) {
    const uint32_t at = a + 4 * k, w = rex::Load32(base, src + 4 * k);
    // Writing 0 to a bit inside the acknowledge mask clears it, and writing 1 keeps it. Bits
    // outside the mask survive any write, and no write can set a pending bit.
    if (at == irq::kPendingAddress) pending &= w | ~irq::kAcknowledgeMask;
    if (at == irq::kEnableAddress) rex::Store32(base, addr::kInterruptEnable, w);
  }
  rex::Store32(base, addr::kInterruptPending, pending);
}

// Truncation toward zero with saturation, NaN giving the most negative value.
template <typename Int>
Int TruncateSaturating(float x) {
  using L = std::numeric_limits<Int>;
  // Tested first because NaN fails both comparisons below and would reach the cast, which is
  // undefined for it.
  if (std::isnan(x)) return L::min();
  if (x <= float(L::min())) return L::min();
  // The bound is the negated minimum, a power of two that float holds exactly; the maximum itself
  // would be rounded. For int32_t it is 2147483648.
  if (x >= -float(L::min())) return L::max();
  return Int(x);
}

// Byte 0 of a record tells whether the register has been written; the value sits at kValue.
uint32_t ScaledRecord(uint32_t i) { return addr::kScaledRegRecords + scaled::kRecordSize * i; }

void ScaledRegsRead(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = uint32_t(ctx.r3), dst = uint32_t(ctx.r4), n = uint32_t(ctx.r5);
  if (n < 4) return;
  const float factor = rex::LoadF32(base, addr::kScaledReadFactor);
  // An address below the block wraps to a huge index (kStart - 4 gives 0x3FFFFFFF), so the range
  // check rejects it.
  const uint32_t first = (a - scaled::kStart) >> 2;
  for (uint32_t k = 0; k < n / 4; ++k) {
    const uint32_t i = first + k;
    uint32_t result = scaled::kUnwritten;
    if (i < scaled::kRecords && rex::Load8(base, ScaledRecord(i)) != 0) {
      const float v = float(int32_t(rex::Load32(base, ScaledRecord(i) + scaled::kValue)));
      // Converted through 64 bits and then cut to the low 32, so a large product wraps instead of
      // saturating: 2^32 reads as 0, and -1.5 reads as 0xFFFFFFFF.
      result = uint32_t(uint64_t(TruncateSaturating<int64_t>(v * factor)));
    }
    rex::Store32(base, dst + 4 * k, result);
  }
}

void ScaledRegsWrite(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = uint32_t(ctx.r3), src = uint32_t(ctx.r4), n = uint32_t(ctx.r5);
  if (n < 4) return;
  const float factor = rex::LoadF32(base, addr::kScaledWriteFactor);
  const uint32_t first = (a - scaled::kStart) >> 2;
  for (uint32_t k = 0; k < n / 4; ++k) {
    const uint32_t i = first + k;
    if (i >= scaled::kRecords) continue;
    // The incoming word is taken as unsigned, while the stored value is signed and saturates:
    // 0x80000000 with a factor of 1 is kept as 0x7FFFFFFF.
    const float w = float(rex::Load32(base, src + 4 * k));
    // Marked even when the value is 0, so that a later read returns the scaled value and not
    // kUnwritten.
    rex::Store8(base, ScaledRecord(i), 1);
    rex::Store32(base, ScaledRecord(i) + scaled::kValue, uint32_t(TruncateSaturating<int32_t>(w * factor)));
  }
}

}  // namespace

// Binds each function to its guest address, the address by which the CallGuest calls above name
// EmuEnterInterrupt and EmuDeliverPending.
REX_GUEST_FUNCTION(addr::kEmuRaiseInterrupt, EmuRaiseInterrupt)
REX_GUEST_FUNCTION(addr::kEmuSignalInterruptInput, EmuSignalInterruptInput)
REX_GUEST_FUNCTION(addr::kEmuEnterInterrupt, EmuEnterInterrupt)
REX_GUEST_FUNCTION(addr::kEmuDeliverPending, EmuDeliverPending)
REX_GUEST_FUNCTION(addr::kEmuCheckPendingBelow, EmuCheckPendingBelow)
REX_GUEST_FUNCTION(addr::kIrqRegsRead, IrqRegsRead)
REX_GUEST_FUNCTION(addr::kIrqRegsWrite, IrqRegsWrite)
REX_GUEST_FUNCTION(addr::kScaledRegsRead, ScaledRegsRead)
REX_GUEST_FUNCTION(addr::kScaledRegsWrite, ScaledRegsWrite)

}  // namespace game::cpu
