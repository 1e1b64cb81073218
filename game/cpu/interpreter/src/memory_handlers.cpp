// The memory-format handlers: loads of 1, 2, 4, 8, 12 and 16 bytes, the address computation and
// stores, one handler per operation and addressing mode, each one bus access (or none). Three of them
// hand the emulated program's coprocessor traffic straight to the coprocessor's bus entries.
//
// A byte or halfword load reads the bus into a temporary cleared first, so an address the bus answers
// with nothing loads 0; word and multi-word loads read straight into the register file and leave it
// as it was in that case.
#include <atomic>

#include "game/machine/addresses.h"
#include "game/machine/emulated_bytes.h"
#include "game/machine/machine_layout.h"
#include "memory_format_internal.h"
#include "rex/function_table.h"

namespace game::cpu {
namespace {

enum class Op {
  kLoadWord, kLoadByte, kLoadHalf, kLoadSignedByte, kLoadSignedHalf, kLoadTwoWords, kLoadThreeWords,
  kLoadFourWords, kLoadAddress, kStoreWord, kStoreByte, kStoreHalf, kStoreTwoWords, kStoreThreeWords,
  kStoreFourWords,
};

constexpr bool IsStore(Op o) { return o >= Op::kStoreWord; }

// Bytes the operation moves.
constexpr uint32_t WidthOf(Op o) {
  switch (o) {
    case Op::kLoadByte: case Op::kLoadSignedByte: case Op::kStoreByte: return 1;
    case Op::kLoadHalf: case Op::kLoadSignedHalf: case Op::kStoreHalf: return 2;
    case Op::kLoadTwoWords: case Op::kStoreTwoWords: return 8;
    case Op::kLoadThreeWords: case Op::kStoreThreeWords: return 12;
    case Op::kLoadFourWords: case Op::kStoreFourWords: return 16;
    default: return 4;
  }
}

constexpr uint32_t WidthIndex(uint32_t width) {
  return width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : width == 8 ? 3 : width == 12 ? 4 : 5;
}
constexpr uint32_t kBusRead[6] = {machine::addr::kBusRead8,  machine::addr::kBusRead16, machine::addr::kBusRead32,
                                  machine::addr::kBusRead64, machine::addr::kBusRead96, machine::addr::kBusRead128};
constexpr uint32_t kBusWrite[6] = {machine::addr::kBusWrite8,  machine::addr::kBusWrite16,
                                   machine::addr::kBusWrite32, machine::addr::kBusWrite64,
                                   machine::addr::kBusWrite96, machine::addr::kBusWrite128};

// ---- Work RAM without the round trip through the bus ----
// The bus hands an access whose region word names the machine's work-RAM handler of its width to that
// handler, which moves the bytes between the work-RAM store and the game-order buffer. While the bus
// entries and the work-RAM handlers standing in the dispatcher are the machine's own, a handler here
// makes the same move in place. A hook or a fake at any of them changes the dispatcher's stamp, and
// from then on every access takes the bus again until the machine's own functions stand there. The
// first access under a stamp not yet checked takes the bus and checks it.

uint8_t* WorkRamStore(uint8_t* base) { return rex::HostPtr(base, machine::addr::kWorkRam); }
uint32_t WorkRamOffset(uint32_t ea) { return ea - machine::kWorkRamStart; }

// The dispatcher stamp of the last check that found the machine's own functions, and of the last one
// that did not (stamps start at 1).
std::atomic<uint64_t> g_machine_entries_stand{0};
std::atomic<uint64_t> g_machine_entries_replaced{0};

[[gnu::noinline]] bool CheckMachineEntries(const rex::runtime::FunctionDispatcher& dispatcher, uint64_t stamp) {
  const auto own = [&dispatcher](uint32_t address) {
    for (const rex::runtime::FunctionRecord& r : rex::runtime::RegisteredFunctions()) {
      if (r.address == address && r.kind == rex::runtime::FunctionKind::kTranslated) {
        return dispatcher.Lookup(address) == r.function;
      }
    }
    return false;
  };
  bool stand = true;
  for (uint32_t w = 0; w < 6; ++w) {
    stand = stand && own(kBusRead[w]) && own(kBusWrite[w]) && own(machine::addr::kWorkRamRead[w]) &&
            own(machine::addr::kWorkRamWrite[w]);
  }
  (stand ? g_machine_entries_stand : g_machine_entries_replaced).store(stamp, std::memory_order_relaxed);
  return stand;
}

// True when the access starts in the work-RAM window and the bus would hand it to the machine's own
// work-RAM handler. (Other rows the region table may lead there take the bus.)
template <uint32_t Width, bool Write>
[[gnu::always_inline]] inline bool ServedByWorkRam(const uint8_t* base, uint32_t ea) {
  constexpr uint32_t kSlot = machine::bus::SlotOf(WidthIndex(Width), Write);
  constexpr uint32_t kHandler =
      Write ? machine::addr::kWorkRamWrite[WidthIndex(Width)] : machine::addr::kWorkRamRead[WidthIndex(Width)];
  constexpr uint32_t kRow = machine::bus::RowOf(machine::kWorkRamStart);
  static_assert(machine::bus::RowOf(machine::kWorkRamStart + machine::kWorkRamSize - 1) == kRow);
  if (WorkRamOffset(ea) >= machine::kWorkRamSize) return false;
  if (rex::Load32(base, machine::addr::kBusRegionTable + 4 * (kRow * machine::bus::kWordsPerRow + kSlot)) != kHandler) {
    return false;
  }
  return rex::runtime::CurrentDispatcher()->stamp() == g_machine_entries_stand.load(std::memory_order_relaxed);
}

// Before an access takes the bus: a stamp not yet checked is checked, so that the next accesses move
// the bytes directly again while the machine's own functions stand. (The bus leads this one to the
// same bytes.)
void CheckStampOnce() {
  const rex::runtime::FunctionDispatcher& dispatcher = *rex::runtime::CurrentDispatcher();
  const uint64_t stamp = dispatcher.stamp();
  if (stamp != g_machine_entries_stand.load(std::memory_order_relaxed) &&
      stamp != g_machine_entries_replaced.load(std::memory_order_relaxed)) {
    CheckMachineEntries(dispatcher, stamp);
  }
}

// The register fields that turn three of the handlers into coprocessor transfers.
constexpr uint32_t kCoproBase = 27, kCoproIndex = 28;

// The calls out of a handler (to the coprocessor's entries, or the bus's way) sit in functions of their
// own, off the common path, so that the handlers' work-RAM accesses keep their values in registers.

template <Op O, Mode M>
[[gnu::noinline]] uint64_t CoproTransfer(PPCContext& ctx, uint8_t* base, uint32_t word) {
  using namespace memory_field;
  const Registers r = RegisterFile(base);
  if constexpr (M == Mode::kBaseIndex && O == Op::kLoadWord) {
    r.Set(Reg(word), uint32_t(rex::CallGuest(ctx, base, machine::addr::kCoproBusReadResult)));
  } else if constexpr (M == Mode::kBaseIndex) {
    rex::CallGuest(ctx, base, machine::addr::kCoproBusParameter, {r[Reg(word)]});
  } else {
    // The 12-bit offset is the command value: the command number is its bits 4-11.
    rex::CallGuest(ctx, base, machine::addr::kCoproBusCommand, {Offset(word)});
  }
  return CalledOut(LengthOf(M));
}

// True when the instruction is a coprocessor transfer, which makes no bus access.
template <Op O, Mode M>
[[gnu::always_inline]] inline bool IsCoproTransfer(uint32_t word) {
  using namespace memory_field;
  if constexpr (M == Mode::kBaseIndex && (O == Op::kLoadWord || O == Op::kStoreWord)) {
    return Base(word) == kCoproBase && Index(word) == kCoproIndex;
  } else if constexpr (M == Mode::kBaseOffset && O == Op::kStoreWord) {
    return Base(word) == kCoproBase;
  } else {
    return false;
  }
}

// The bus's way; they return what the handler does.
template <uint32_t Width, uint32_t Length>
[[gnu::noinline]] uint64_t BusWrite(PPCContext& ctx, uint8_t* base, uint32_t ea, uint32_t source) {
  CheckStampOnce();
  rex::CallGuest(ctx, base, kBusWrite[WidthIndex(Width)], {ea, source});
  return CalledOut(Length);
}

template <uint32_t Width, uint32_t Length>
[[gnu::noinline]] uint64_t BusRead(PPCContext& ctx, uint8_t* base, uint32_t destination, uint32_t ea) {
  CheckStampOnce();
  rex::CallGuest(ctx, base, kBusRead[WidthIndex(Width)], {destination, ea});
  return CalledOut(Length);
}

template <Op O>
uint32_t Extended(uint32_t value) {
  if constexpr (O == Op::kLoadSignedByte) return uint32_t(int32_t(int8_t(value)));
  if constexpr (O == Op::kLoadSignedHalf) return uint32_t(int32_t(int16_t(value)));
  return value;
}

// A byte or halfword read into a temporary cleared first, so that an address the bus answers with
// nothing reads 0, then extended into the register at guest address `destination`.
template <Op O, uint32_t Length>
[[gnu::noinline]] uint64_t BusReadNarrow(PPCContext& ctx, uint8_t* base, uint32_t destination, uint32_t ea) {
  CheckStampOnce();
  constexpr uint32_t kWidth = WidthOf(O);
  uint32_t value;
  {
    rex::GuestStackFrame frame(ctx, base, 4);
    const uint32_t temporary = frame.Local();
    rex::Store32(base, temporary, 0);
    rex::CallGuest(ctx, base, kBusRead[WidthIndex(kWidth)], {temporary, ea});
    value = kWidth == 1 ? rex::Load8(base, temporary) : rex::Load16(base, temporary);
  }
  rex::Store32(base, destination, Extended<O>(value));
  return CalledOut(Length);
}

template <Op O, Mode M>
uint64_t MemoryCore(PPCContext& ctx, uint8_t* base, const Registers& r, const Instruction& i) {
  const uint32_t word = i.word;
  if (IsCoproTransfer<O, M>(word)) return CoproTransfer<O, M>(ctx, base, word);
  const uint32_t n = memory_field::Reg(word);
  const uint32_t ea = EffectiveAddress<M>(base, r, i);
  constexpr uint32_t kWidth = WidthOf(O);
  if constexpr (O == Op::kLoadAddress) {
    r.Set(n, ea);
  } else if constexpr (IsStore(O)) {
    // A byte or halfword store takes the low bytes of the register's big-endian word.
    const uint32_t source = r.Address(n) + (kWidth < 4 ? 4 - kWidth : 0);
    if (!ServedByWorkRam<kWidth, true>(base, ea)) [[unlikely]] return BusWrite<kWidth, LengthOf(M)>(ctx, base, ea, source);
    machine::WriteEmulated<kWidth>(base, source, WorkRamStore(base), machine::kWorkRamSize, WorkRamOffset(ea));
  } else if constexpr (kWidth >= 4) {
    if (!ServedByWorkRam<kWidth, false>(base, ea)) [[unlikely]] return BusRead<kWidth, LengthOf(M)>(ctx, base, r.Address(n), ea);
    machine::ReadEmulated<kWidth>(base, r.Address(n), WorkRamStore(base), machine::kWorkRamSize, WorkRamOffset(ea));
  } else {
    if (!ServedByWorkRam<kWidth, false>(base, ea)) [[unlikely]] {
      return BusReadNarrow<O, LengthOf(M)>(ctx, base, r.Address(n), ea);
    }
    uint8_t bytes[kWidth];
    machine::GatherConfined(WorkRamStore(base), machine::kWorkRamSize, WorkRamOffset(ea), bytes, kWidth);
    machine::ReorderEmulated<kWidth>(bytes);
    r.Set(n, Extended<O>(kWidth == 1 ? bytes[0] : rex::LoadBE16(bytes)));
  }
  return i.Next(LengthOf(M));
}

CPU_MODE_FAMILY(CPU_HANDLER_OF, EmuLoadWord, MemoryCore<Op::kLoadWord)
CPU_MODE_FAMILY(CPU_HANDLER_OF, EmuLoadByte, MemoryCore<Op::kLoadByte)
CPU_MODE_FAMILY(CPU_HANDLER_OF, EmuLoadHalf, MemoryCore<Op::kLoadHalf)
CPU_MODE_FAMILY(CPU_HANDLER_OF, EmuLoadSignedByte, MemoryCore<Op::kLoadSignedByte)
CPU_MODE_FAMILY(CPU_HANDLER_OF, EmuLoadSignedHalf, MemoryCore<Op::kLoadSignedHalf)
CPU_MODE_FAMILY(CPU_HANDLER_OF, EmuLoadTwoWords, MemoryCore<Op::kLoadTwoWords)
CPU_MODE_FAMILY(CPU_HANDLER_OF, EmuLoadThreeWords, MemoryCore<Op::kLoadThreeWords)
CPU_MODE_FAMILY(CPU_HANDLER_OF, EmuLoadFourWords, MemoryCore<Op::kLoadFourWords)
CPU_MODE_FAMILY(CPU_HANDLER_OF, EmuLoadAddress, MemoryCore<Op::kLoadAddress)
CPU_MODE_FAMILY(CPU_HANDLER_OF, EmuStoreWord, MemoryCore<Op::kStoreWord)
CPU_MODE_FAMILY(CPU_HANDLER_OF, EmuStoreByte, MemoryCore<Op::kStoreByte)
CPU_MODE_FAMILY(CPU_HANDLER_OF, EmuStoreHalf, MemoryCore<Op::kStoreHalf)
CPU_MODE_FAMILY(CPU_HANDLER_OF, EmuStoreTwoWords, MemoryCore<Op::kStoreTwoWords)
CPU_MODE_FAMILY(CPU_HANDLER_OF, EmuStoreThreeWords, MemoryCore<Op::kStoreThreeWords)
CPU_MODE_FAMILY(CPU_HANDLER_OF, EmuStoreFourWords, MemoryCore<Op::kStoreFourWords)

}  // namespace

REX_GUEST_FUNCTION(addr::kEmuLoadWord[0], EmuLoadWordOffset)
REX_GUEST_FUNCTION(addr::kEmuLoadWord[1], EmuLoadWordBaseOffset)
REX_GUEST_FUNCTION(addr::kEmuLoadWord[2], EmuLoadWordBase)
REX_GUEST_FUNCTION(addr::kEmuLoadWord[3], EmuLoadWordRelative)
REX_GUEST_FUNCTION(addr::kEmuLoadWord[4], EmuLoadWordBaseIndex)
REX_GUEST_FUNCTION(addr::kEmuLoadWord[5], EmuLoadWordDisplacement)
REX_GUEST_FUNCTION(addr::kEmuLoadWord[6], EmuLoadWordBaseDisplacement)
REX_GUEST_FUNCTION(addr::kEmuLoadWord[7], EmuLoadWordIndexDisplacement)
REX_GUEST_FUNCTION(addr::kEmuLoadWord[8], EmuLoadWordBaseIndexDisplacement)

REX_GUEST_FUNCTION(addr::kEmuLoadByte[0], EmuLoadByteOffset)
REX_GUEST_FUNCTION(addr::kEmuLoadByte[1], EmuLoadByteBaseOffset)
REX_GUEST_FUNCTION(addr::kEmuLoadByte[2], EmuLoadByteBase)
REX_GUEST_FUNCTION(addr::kEmuLoadByte[3], EmuLoadByteRelative)
REX_GUEST_FUNCTION(addr::kEmuLoadByte[4], EmuLoadByteBaseIndex)
REX_GUEST_FUNCTION(addr::kEmuLoadByte[5], EmuLoadByteDisplacement)
REX_GUEST_FUNCTION(addr::kEmuLoadByte[6], EmuLoadByteBaseDisplacement)
REX_GUEST_FUNCTION(addr::kEmuLoadByte[7], EmuLoadByteIndexDisplacement)
REX_GUEST_FUNCTION(addr::kEmuLoadByte[8], EmuLoadByteBaseIndexDisplacement)

REX_GUEST_FUNCTION(addr::kEmuLoadHalf[0], EmuLoadHalfOffset)
REX_GUEST_FUNCTION(addr::kEmuLoadHalf[1], EmuLoadHalfBaseOffset)
REX_GUEST_FUNCTION(addr::kEmuLoadHalf[2], EmuLoadHalfBase)
REX_GUEST_FUNCTION(addr::kEmuLoadHalf[3], EmuLoadHalfRelative)
REX_GUEST_FUNCTION(addr::kEmuLoadHalf[4], EmuLoadHalfBaseIndex)
REX_GUEST_FUNCTION(addr::kEmuLoadHalf[5], EmuLoadHalfDisplacement)
REX_GUEST_FUNCTION(addr::kEmuLoadHalf[6], EmuLoadHalfBaseDisplacement)
REX_GUEST_FUNCTION(addr::kEmuLoadHalf[7], EmuLoadHalfIndexDisplacement)
REX_GUEST_FUNCTION(addr::kEmuLoadHalf[8], EmuLoadHalfBaseIndexDisplacement)

REX_GUEST_FUNCTION(addr::kEmuLoadSignedByte[0], EmuLoadSignedByteOffset)
REX_GUEST_FUNCTION(addr::kEmuLoadSignedByte[1], EmuLoadSignedByteBaseOffset)
REX_GUEST_FUNCTION(addr::kEmuLoadSignedByte[2], EmuLoadSignedByteBase)
REX_GUEST_FUNCTION(addr::kEmuLoadSignedByte[3], EmuLoadSignedByteRelative)
REX_GUEST_FUNCTION(addr::kEmuLoadSignedByte[4], EmuLoadSignedByteBaseIndex)
REX_GUEST_FUNCTION(addr::kEmuLoadSignedByte[5], EmuLoadSignedByteDisplacement)
REX_GUEST_FUNCTION(addr::kEmuLoadSignedByte[6], EmuLoadSignedByteBaseDisplacement)
REX_GUEST_FUNCTION(addr::kEmuLoadSignedByte[7], EmuLoadSignedByteIndexDisplacement)
REX_GUEST_FUNCTION(addr::kEmuLoadSignedByte[8], EmuLoadSignedByteBaseIndexDisplacement)

REX_GUEST_FUNCTION(addr::kEmuLoadSignedHalf[0], EmuLoadSignedHalfOffset)
REX_GUEST_FUNCTION(addr::kEmuLoadSignedHalf[1], EmuLoadSignedHalfBaseOffset)
REX_GUEST_FUNCTION(addr::kEmuLoadSignedHalf[2], EmuLoadSignedHalfBase)
REX_GUEST_FUNCTION(addr::kEmuLoadSignedHalf[3], EmuLoadSignedHalfRelative)
REX_GUEST_FUNCTION(addr::kEmuLoadSignedHalf[4], EmuLoadSignedHalfBaseIndex)
REX_GUEST_FUNCTION(addr::kEmuLoadSignedHalf[5], EmuLoadSignedHalfDisplacement)
REX_GUEST_FUNCTION(addr::kEmuLoadSignedHalf[6], EmuLoadSignedHalfBaseDisplacement)
REX_GUEST_FUNCTION(addr::kEmuLoadSignedHalf[7], EmuLoadSignedHalfIndexDisplacement)
REX_GUEST_FUNCTION(addr::kEmuLoadSignedHalf[8], EmuLoadSignedHalfBaseIndexDisplacement)

REX_GUEST_FUNCTION(addr::kEmuLoadTwoWords[0], EmuLoadTwoWordsOffset)
REX_GUEST_FUNCTION(addr::kEmuLoadTwoWords[1], EmuLoadTwoWordsBaseOffset)
REX_GUEST_FUNCTION(addr::kEmuLoadTwoWords[2], EmuLoadTwoWordsBase)
REX_GUEST_FUNCTION(addr::kEmuLoadTwoWords[3], EmuLoadTwoWordsRelative)
REX_GUEST_FUNCTION(addr::kEmuLoadTwoWords[4], EmuLoadTwoWordsBaseIndex)
REX_GUEST_FUNCTION(addr::kEmuLoadTwoWords[5], EmuLoadTwoWordsDisplacement)
REX_GUEST_FUNCTION(addr::kEmuLoadTwoWords[6], EmuLoadTwoWordsBaseDisplacement)
REX_GUEST_FUNCTION(addr::kEmuLoadTwoWords[7], EmuLoadTwoWordsIndexDisplacement)
REX_GUEST_FUNCTION(addr::kEmuLoadTwoWords[8], EmuLoadTwoWordsBaseIndexDisplacement)

REX_GUEST_FUNCTION(addr::kEmuLoadThreeWords[0], EmuLoadThreeWordsOffset)
REX_GUEST_FUNCTION(addr::kEmuLoadThreeWords[1], EmuLoadThreeWordsBaseOffset)
REX_GUEST_FUNCTION(addr::kEmuLoadThreeWords[2], EmuLoadThreeWordsBase)
REX_GUEST_FUNCTION(addr::kEmuLoadThreeWords[3], EmuLoadThreeWordsRelative)
REX_GUEST_FUNCTION(addr::kEmuLoadThreeWords[4], EmuLoadThreeWordsBaseIndex)
REX_GUEST_FUNCTION(addr::kEmuLoadThreeWords[5], EmuLoadThreeWordsDisplacement)
REX_GUEST_FUNCTION(addr::kEmuLoadThreeWords[6], EmuLoadThreeWordsBaseDisplacement)
REX_GUEST_FUNCTION(addr::kEmuLoadThreeWords[7], EmuLoadThreeWordsIndexDisplacement)
REX_GUEST_FUNCTION(addr::kEmuLoadThreeWords[8], EmuLoadThreeWordsBaseIndexDisplacement)

REX_GUEST_FUNCTION(addr::kEmuLoadFourWords[0], EmuLoadFourWordsOffset)
REX_GUEST_FUNCTION(addr::kEmuLoadFourWords[1], EmuLoadFourWordsBaseOffset)
REX_GUEST_FUNCTION(addr::kEmuLoadFourWords[2], EmuLoadFourWordsBase)
REX_GUEST_FUNCTION(addr::kEmuLoadFourWords[3], EmuLoadFourWordsRelative)
REX_GUEST_FUNCTION(addr::kEmuLoadFourWords[4], EmuLoadFourWordsBaseIndex)
REX_GUEST_FUNCTION(addr::kEmuLoadFourWords[5], EmuLoadFourWordsDisplacement)
REX_GUEST_FUNCTION(addr::kEmuLoadFourWords[6], EmuLoadFourWordsBaseDisplacement)
REX_GUEST_FUNCTION(addr::kEmuLoadFourWords[7], EmuLoadFourWordsIndexDisplacement)
REX_GUEST_FUNCTION(addr::kEmuLoadFourWords[8], EmuLoadFourWordsBaseIndexDisplacement)

REX_GUEST_FUNCTION(addr::kEmuLoadAddress[0], EmuLoadAddressOffset)
REX_GUEST_FUNCTION(addr::kEmuLoadAddress[1], EmuLoadAddressBaseOffset)
REX_GUEST_FUNCTION(addr::kEmuLoadAddress[2], EmuLoadAddressBase)
REX_GUEST_FUNCTION(addr::kEmuLoadAddress[3], EmuLoadAddressRelative)
REX_GUEST_FUNCTION(addr::kEmuLoadAddress[4], EmuLoadAddressBaseIndex)
REX_GUEST_FUNCTION(addr::kEmuLoadAddress[5], EmuLoadAddressDisplacement)
REX_GUEST_FUNCTION(addr::kEmuLoadAddress[6], EmuLoadAddressBaseDisplacement)
REX_GUEST_FUNCTION(addr::kEmuLoadAddress[7], EmuLoadAddressIndexDisplacement)
REX_GUEST_FUNCTION(addr::kEmuLoadAddress[8], EmuLoadAddressBaseIndexDisplacement)

REX_GUEST_FUNCTION(addr::kEmuStoreWord[0], EmuStoreWordOffset)
REX_GUEST_FUNCTION(addr::kEmuStoreWord[1], EmuStoreWordBaseOffset)
REX_GUEST_FUNCTION(addr::kEmuStoreWord[2], EmuStoreWordBase)
REX_GUEST_FUNCTION(addr::kEmuStoreWord[3], EmuStoreWordRelative)
REX_GUEST_FUNCTION(addr::kEmuStoreWord[4], EmuStoreWordBaseIndex)
REX_GUEST_FUNCTION(addr::kEmuStoreWord[5], EmuStoreWordDisplacement)
REX_GUEST_FUNCTION(addr::kEmuStoreWord[6], EmuStoreWordBaseDisplacement)
REX_GUEST_FUNCTION(addr::kEmuStoreWord[7], EmuStoreWordIndexDisplacement)
REX_GUEST_FUNCTION(addr::kEmuStoreWord[8], EmuStoreWordBaseIndexDisplacement)

REX_GUEST_FUNCTION(addr::kEmuStoreByte[0], EmuStoreByteOffset)
REX_GUEST_FUNCTION(addr::kEmuStoreByte[1], EmuStoreByteBaseOffset)
REX_GUEST_FUNCTION(addr::kEmuStoreByte[2], EmuStoreByteBase)
REX_GUEST_FUNCTION(addr::kEmuStoreByte[3], EmuStoreByteRelative)
REX_GUEST_FUNCTION(addr::kEmuStoreByte[4], EmuStoreByteBaseIndex)
REX_GUEST_FUNCTION(addr::kEmuStoreByte[5], EmuStoreByteDisplacement)
REX_GUEST_FUNCTION(addr::kEmuStoreByte[6], EmuStoreByteBaseDisplacement)
REX_GUEST_FUNCTION(addr::kEmuStoreByte[7], EmuStoreByteIndexDisplacement)
REX_GUEST_FUNCTION(addr::kEmuStoreByte[8], EmuStoreByteBaseIndexDisplacement)

REX_GUEST_FUNCTION(addr::kEmuStoreHalf[0], EmuStoreHalfOffset)
REX_GUEST_FUNCTION(addr::kEmuStoreHalf[1], EmuStoreHalfBaseOffset)
REX_GUEST_FUNCTION(addr::kEmuStoreHalf[2], EmuStoreHalfBase)
REX_GUEST_FUNCTION(addr::kEmuStoreHalf[3], EmuStoreHalfRelative)
REX_GUEST_FUNCTION(addr::kEmuStoreHalf[4], EmuStoreHalfBaseIndex)
REX_GUEST_FUNCTION(addr::kEmuStoreHalf[5], EmuStoreHalfDisplacement)
REX_GUEST_FUNCTION(addr::kEmuStoreHalf[6], EmuStoreHalfBaseDisplacement)
REX_GUEST_FUNCTION(addr::kEmuStoreHalf[7], EmuStoreHalfIndexDisplacement)
REX_GUEST_FUNCTION(addr::kEmuStoreHalf[8], EmuStoreHalfBaseIndexDisplacement)

REX_GUEST_FUNCTION(addr::kEmuStoreTwoWords[0], EmuStoreTwoWordsOffset)
REX_GUEST_FUNCTION(addr::kEmuStoreTwoWords[1], EmuStoreTwoWordsBaseOffset)
REX_GUEST_FUNCTION(addr::kEmuStoreTwoWords[2], EmuStoreTwoWordsBase)
REX_GUEST_FUNCTION(addr::kEmuStoreTwoWords[3], EmuStoreTwoWordsRelative)
REX_GUEST_FUNCTION(addr::kEmuStoreTwoWords[4], EmuStoreTwoWordsBaseIndex)
REX_GUEST_FUNCTION(addr::kEmuStoreTwoWords[5], EmuStoreTwoWordsDisplacement)
REX_GUEST_FUNCTION(addr::kEmuStoreTwoWords[6], EmuStoreTwoWordsBaseDisplacement)
REX_GUEST_FUNCTION(addr::kEmuStoreTwoWords[7], EmuStoreTwoWordsIndexDisplacement)
REX_GUEST_FUNCTION(addr::kEmuStoreTwoWords[8], EmuStoreTwoWordsBaseIndexDisplacement)

REX_GUEST_FUNCTION(addr::kEmuStoreThreeWords[0], EmuStoreThreeWordsOffset)
REX_GUEST_FUNCTION(addr::kEmuStoreThreeWords[1], EmuStoreThreeWordsBaseOffset)
REX_GUEST_FUNCTION(addr::kEmuStoreThreeWords[2], EmuStoreThreeWordsBase)
REX_GUEST_FUNCTION(addr::kEmuStoreThreeWords[3], EmuStoreThreeWordsRelative)
REX_GUEST_FUNCTION(addr::kEmuStoreThreeWords[4], EmuStoreThreeWordsBaseIndex)
REX_GUEST_FUNCTION(addr::kEmuStoreThreeWords[5], EmuStoreThreeWordsDisplacement)
REX_GUEST_FUNCTION(addr::kEmuStoreThreeWords[6], EmuStoreThreeWordsBaseDisplacement)
REX_GUEST_FUNCTION(addr::kEmuStoreThreeWords[7], EmuStoreThreeWordsIndexDisplacement)
REX_GUEST_FUNCTION(addr::kEmuStoreThreeWords[8], EmuStoreThreeWordsBaseIndexDisplacement)

REX_GUEST_FUNCTION(addr::kEmuStoreFourWords[0], EmuStoreFourWordsOffset)
REX_GUEST_FUNCTION(addr::kEmuStoreFourWords[1], EmuStoreFourWordsBaseOffset)
REX_GUEST_FUNCTION(addr::kEmuStoreFourWords[2], EmuStoreFourWordsBase)
REX_GUEST_FUNCTION(addr::kEmuStoreFourWords[3], EmuStoreFourWordsRelative)
REX_GUEST_FUNCTION(addr::kEmuStoreFourWords[4], EmuStoreFourWordsBaseIndex)
REX_GUEST_FUNCTION(addr::kEmuStoreFourWords[5], EmuStoreFourWordsDisplacement)
REX_GUEST_FUNCTION(addr::kEmuStoreFourWords[6], EmuStoreFourWordsBaseDisplacement)
REX_GUEST_FUNCTION(addr::kEmuStoreFourWords[7], EmuStoreFourWordsIndexDisplacement)
REX_GUEST_FUNCTION(addr::kEmuStoreFourWords[8], EmuStoreFourWordsBaseIndexDisplacement)

}  // namespace game::cpu
