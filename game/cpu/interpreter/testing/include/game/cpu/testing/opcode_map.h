/*
 * Builds the table that maps opcodes to handlers and encodes instruction words that match it. A
 * table index is opcode * 16 + sub, where the sub is the opx of a register-format instruction, the
 * mode sub of a memory-format one and 0 for the rest. OpcodeMapEntries() joins the opcode
 * constants, the opx enums and the handler arrays into pairs, and LayOpcodeMap() writes them to
 * guest memory. The encoders turn operands into 32-bit words, which Assembler collects, patches
 * with label displacements and lays out little-endian. Constants, enums and arrays must change
 * together, since only their positions tie them to one another.
 */
#pragma once
// A test opcode map for the emulated CPU and a small encoder for it. NOT the game image's handler
// table, whose contents are the game's data: the tests and the benchmark lay this map over the
// table. It keeps what is fixed: the hook at opcode 0x04, the register format at 0x50-0x7F
// selected by opx, and the memory format at 0x80-0xCF with each family's nine modes at the decode subs
// 0, 8, 4, 5, 7, 12, 13, 14 and 15 of one opcode.

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "game/cpu/addresses.h"
#include "game/cpu/cpu_layout.h"
#include "rex/guest_access.h"

namespace game::cpu::testing {

// ---- The map ----
namespace op {
// Each opcode of this group and the next takes one table entry, at sub 0: kNop sits at index 0x060
// and kBranch at 0x080.
constexpr uint8_t kHook = 0x04, kNullHook = 0x05, kNop = 0x06, kTestNone = 0x07;
constexpr uint8_t kBranch = 0x08, kBranchLink = 0x09, kCall = 0x0A, kReturn = 0x0B;
constexpr uint8_t kBranchIf = 0x10;       // + i for kEmuBranchIfHandler[i]: greater, equal, ge, less, ne, le, any, none
constexpr uint8_t kCompareInt = 0x20;     // + mask 0-7
// Mask 0 gets no entry here, so index 0x280 stays 0 once the map is laid.
constexpr uint8_t kCompareOrd = 0x28;     // + mask 1-7
constexpr uint8_t kBitClearBranch = 0x30, kBitSetBranch = 0x31;
// The opx field is four bits wide, so one opcode holds at most 16 operations. That is why the
// arithmetic group runs over into kAluMore.
constexpr uint8_t kAlu = 0x58;            // opx: enum Alu
constexpr uint8_t kAluMore = 0x59;        // opx: enum AluMore
constexpr uint8_t kBits = 0x5A;           // opx: enum Bits
constexpr uint8_t kCompare = 0x5B;        // opx: enum Compare
constexpr uint8_t kDivide = 0x5C;         // opx: enum Divide
// Two opcodes are taken because there are 18 operations. kFloatScale is 11 and encodes as opcode
// 0x5D, opx 11; kFloatToIntRounded is 17 and encodes as opcode 0x5E, opx 1.
constexpr uint8_t kFloat = 0x5D;          // and 0x5E: enum Float x as opcode kFloat + x / 16, opx x % 16
constexpr uint8_t kControl = 0x5F;        // opx: enum Control
// Memory-format families, one opcode each.
constexpr uint8_t kLoadWord = 0x80, kLoadByte = 0x81, kLoadHalf = 0x82, kLoadSignedByte = 0x83,
                  kLoadSignedHalf = 0x84, kLoadTwoWords = 0x85, kLoadThreeWords = 0x86, kLoadFourWords = 0x87,
                  kLoadAddress = 0x88, kStoreWord = 0x90, kStoreByte = 0x91, kStoreHalf = 0x92,
                  kStoreTwoWords = 0x93, kStoreThreeWords = 0x94, kStoreFourWords = 0x95, kBranchExt = 0xA0,
                  kBranchLinkExt = 0xA1, kCallExt = 0xA2;
}  // namespace op

// An enumerator is both the opx put into the instruction and the position of its handler in the
// array of the same group. A new one has to go into both lists at the same place, and values here
// must stay below 16.
enum Alu : uint32_t { kAdd, kSubtract, kMultiply, kAnd, kAndNot, kOr, kOrNot, kXor, kXnor, kNand, kNor, kNotAnd,
                      kNotOr, kNot, kMove };
enum AluMore : uint32_t { kAddWithCarry, kSubtractWithCarry, kMoveTwoWords, kMoveThreeWords, kMoveFourWords };
enum Bits : uint32_t { kSetBit, kClearBit, kNotBit, kAlterBit, kCheckBit, kExtractField, kModifyMasked, kRotate,
                       kScanBit, kSpanBit, kShiftLeft, kShiftRight, kShiftLeftSigned, kShiftRightSigned,
                       kShiftRightDividing };
enum Compare : uint32_t { kCompareSigned, kCompareUnsigned, kCompareSignedDec, kCompareUnsignedDec,
                          kCompareSignedInc, kCompareUnsignedInc, kCondCompareSigned, kCondCompareUnsigned,
                          kScanByte, kDecimalAdd, kDecimalSubtract, kDecimalMoveTest };
enum Divide : uint32_t { kDivideSigned, kDivideUnsigned, kRemainderSigned, kRemainderUnsigned, kModuloSigned,
                         kExtendedDivide };
// Values 16 and 17 do not fit an opx field, so a caller splits the value into opcode and opx
// before encoding. Passed whole to Reg(), 16 would set bit 11, the flag for a literal src1.
enum Float : uint32_t { kFloatAdd, kFloatSubtract, kFloatMultiply, kFloatDivide, kFloatRemainder, kFloatArcTan,
                        kFloatCos, kFloatSin, kFloatTan, kFloatSqrt, kFloatPowerMinusOne, kFloatScale, kFloatMove,
                        kIntToFloat, kLongToFloat, kFloatCompare, kFloatToIntTrunc, kFloatToIntRounded };
enum Control : uint32_t { kArithControlOp, kProcessControlOp, kAtomicModify, kAtomicAdd, kSyncMoveWord,
                          kSyncMoveLong, kMessageOp };

// Indexed by enum Alu. The order has to follow the enum, because OpcodeMapEntries() uses the array
// position as the opx.
constexpr uint32_t kAluHandlers[] = {addr::kEmuAdd,   addr::kEmuSubtract, addr::kEmuMultiply, addr::kEmuAnd,
                                     addr::kEmuAndNot, addr::kEmuOr,      addr::kEmuOrNot,    addr::kEmuXor,
                                     addr::kEmuXnor,  addr::kEmuNand,     addr::kEmuNor,      addr::kEmuNotAnd,
                                     addr::kEmuNotOr, addr::kEmuNot,      addr::kEmuMove};
constexpr uint32_t kAluMoreHandlers[] = {addr::kEmuAddWithCarry, addr::kEmuSubtractWithCarry, addr::kEmuMoveTwoWords,
                                         addr::kEmuMoveThreeWords, addr::kEmuMoveFourWords};
constexpr uint32_t kBitsHandlers[] = {
    addr::kEmuSetBit,      addr::kEmuClearBit,         addr::kEmuNotBit,        addr::kEmuAlterBit,
    addr::kEmuCheckBit,    addr::kEmuExtractField,     addr::kEmuModifyMasked,  addr::kEmuRotate,
    addr::kEmuScanBit,     addr::kEmuSpanBit,          addr::kEmuShiftLeft,     addr::kEmuShiftRight,
    addr::kEmuShiftLeftSigned, addr::kEmuShiftRightSigned, addr::kEmuShiftRightDividing};
constexpr uint32_t kCompareHandlers[] = {
    addr::kEmuCompareSigned,     addr::kEmuCompareUnsigned,     addr::kEmuCompareSignedDec,
    addr::kEmuCompareUnsignedDec, addr::kEmuCompareSignedInc,   addr::kEmuCompareUnsignedInc,
    addr::kEmuCondCompareSigned, addr::kEmuCondCompareUnsigned, addr::kEmuScanByte,
    addr::kEmuDecimalAdd,        addr::kEmuDecimalSubtract,     addr::kEmuDecimalMoveTest};
constexpr uint32_t kDivideHandlers[] = {addr::kEmuDivideSigned,      addr::kEmuDivideUnsigned,
                                        addr::kEmuRemainderSigned,   addr::kEmuRemainderUnsigned,
                                        addr::kEmuModuloSigned,      addr::kEmuExtendedDivide};
// Indexed by enum Float. The array runs past 16 entries on purpose: entry 16 gets index 0x5D0 + 16
// = 0x5E0, which is opcode 0x5E with opx 0.
constexpr uint32_t kFloatHandlers[] = {
    addr::kEmuFloatAdd,    addr::kEmuFloatSubtract, addr::kEmuFloatMultiply,      addr::kEmuFloatDivide,
    addr::kEmuFloatRemainder, addr::kEmuFloatArcTan, addr::kEmuFloatCos,          addr::kEmuFloatSin,
    addr::kEmuFloatTan,    addr::kEmuFloatSqrt,     addr::kEmuFloatPowerMinusOne, addr::kEmuFloatScale,
    addr::kEmuFloatMove,   addr::kEmuIntToFloat,    addr::kEmuLongToFloat,        addr::kEmuFloatCompare,
    addr::kEmuFloatToIntTrunc, addr::kEmuFloatToIntRounded};
constexpr uint32_t kControlHandlers[] = {addr::kEmuArithControlOp, addr::kEmuProcessControlOp, addr::kEmuAtomicModify,
                                         addr::kEmuAtomicAdd,      addr::kEmuSyncMoveWord,     addr::kEmuSyncMoveLong,
                                         addr::kEmuMessageOp};

// Decode subs of the nine modes, in the order of the families' address lists.
constexpr uint32_t kModeSubs[9] = {0, 8, 4, 5, 7, 12, 13, 14, 15};

// Ties one opcode to its nine handlers. The pointer is to a whole array of nine, so a list of
// another length does not compile.
struct MemoryFamily {
  uint8_t opcode;
  const uint32_t (*handlers)[9];
};
// Opcodes must be distinct, and distinct from those of the other groups: LayOpcodeMap() stores the
// pairs in order, so a later pair with the same index would replace an earlier one.
constexpr MemoryFamily kMemoryFamilies[] = {
    {op::kLoadWord, &addr::kEmuLoadWord},           {op::kLoadByte, &addr::kEmuLoadByte},
    {op::kLoadHalf, &addr::kEmuLoadHalf},           {op::kLoadSignedByte, &addr::kEmuLoadSignedByte},
    {op::kLoadSignedHalf, &addr::kEmuLoadSignedHalf}, {op::kLoadTwoWords, &addr::kEmuLoadTwoWords},
    {op::kLoadThreeWords, &addr::kEmuLoadThreeWords}, {op::kLoadFourWords, &addr::kEmuLoadFourWords},
    {op::kLoadAddress, &addr::kEmuLoadAddress},     {op::kStoreWord, &addr::kEmuStoreWord},
    {op::kStoreByte, &addr::kEmuStoreByte},         {op::kStoreHalf, &addr::kEmuStoreHalf},
    {op::kStoreTwoWords, &addr::kEmuStoreTwoWords}, {op::kStoreThreeWords, &addr::kEmuStoreThreeWords},
    {op::kStoreFourWords, &addr::kEmuStoreFourWords}, {op::kBranchExt, &addr::kEmuBranchExtHandler},
    {op::kBranchLinkExt, &addr::kEmuBranchLinkExtHandler}, {op::kCallExt, &addr::kEmuCallExtHandler},
};

// Every (table index, handler) pair of the map.
inline std::vector<std::pair<uint32_t, uint32_t>> OpcodeMapEntries() {
  // The 16u factor makes room for the sub below the opcode; these instructions have only sub 0.
  std::vector<std::pair<uint32_t, uint32_t>> out = {
      {op::kHook * 16u, addr::kHookOpcodeHandler},       {op::kNullHook * 16u, addr::kNullHookOpcodeHandler},
      {op::kNop * 16u, addr::kEmuNopHandler},            {op::kTestNone * 16u, addr::kEmuTestNoneHandler},
      {op::kBranch * 16u, addr::kEmuBranchHandler},      {op::kBranchLink * 16u, addr::kEmuBranchLinkHandler},
      {op::kCall * 16u, addr::kEmuCallHandler},          {op::kReturn * 16u, addr::kEmuReturnHandler},
      {op::kBitClearBranch * 16u, addr::kEmuBitClearBranchHandler},
      {op::kBitSetBranch * 16u, addr::kEmuBitSetBranchHandler},
  };
  for (uint32_t i = 0; i < 8; ++i) out.emplace_back((op::kBranchIf + i) * 16u, addr::kEmuBranchIfHandler[i]);
  for (uint32_t m = 0; m < 8; ++m) out.emplace_back((op::kCompareInt + m) * 16u, addr::kEmuCompareIntBranchEntry[m]);
  // Seven handlers for masks 1-7. The mask comes from kCompareOrdMasks, so the handler list may be
  // in any mask order.
  for (uint32_t i = 0; i < 7; ++i) {
    out.emplace_back((op::kCompareOrd + addr::kCompareOrdMasks[i]) * 16u, addr::kEmuCompareOrdBranchEntry[i]);
  }
  for (uint32_t x = 0; x < std::size(kAluHandlers); ++x) out.emplace_back(op::kAlu * 16u + x, kAluHandlers[x]);
  for (uint32_t x = 0; x < std::size(kAluMoreHandlers); ++x) out.emplace_back(op::kAluMore * 16u + x, kAluMoreHandlers[x]);
  for (uint32_t x = 0; x < std::size(kBitsHandlers); ++x) out.emplace_back(op::kBits * 16u + x, kBitsHandlers[x]);
  for (uint32_t x = 0; x < std::size(kCompareHandlers); ++x) out.emplace_back(op::kCompare * 16u + x, kCompareHandlers[x]);
  for (uint32_t x = 0; x < std::size(kDivideHandlers); ++x) out.emplace_back(op::kDivide * 16u + x, kDivideHandlers[x]);
  // With x up to 17 the index runs on from opcode 0x5D into 0x5E, so no second loop is needed.
  for (uint32_t x = 0; x < std::size(kFloatHandlers); ++x) out.emplace_back(op::kFloat * 16u + x, kFloatHandlers[x]);
  for (uint32_t x = 0; x < std::size(kControlHandlers); ++x) out.emplace_back(op::kControl * 16u + x, kControlHandlers[x]);
  for (const MemoryFamily& f : kMemoryFamilies) {
    // The handler's position m and its sub differ: the second handler (m = 1) of kLoadWord goes to
    // 0x800 + 8 = 0x808, and the last (m = 8) to 0x80F.
    for (uint32_t m = 0; m < 9; ++m) out.emplace_back(f.opcode * 16u + kModeSubs[m], (*f.handlers)[m]);
  }
  return out;
}

// Lays the map over the handler table (every other entry 0).
inline void LayOpcodeMap(uint8_t* base) {
  // Clearing comes first, since it covers the full table and would otherwise wipe the map. It also
  // removes whatever the table held, so an index outside the map reads 0.
  rex::FillGuest(base, addr::kEmuHandlerTable, 0, 4 * kHandlerTableSize);
  for (const auto& [index, handler] : OpcodeMapEntries()) rex::Store32(base, addr::kEmuHandlerTable + 4 * index, handler);
}

// ---- Encoder ----

// A register operand, or (Lit) a literal 0-31.
struct Operand {
  // A register number or the literal's value, 0-31. The encoders shift it in unmasked, so a larger
  // value would spill into the neighbouring fields.
  uint32_t field;
  bool literal = false;
};
inline Operand R(uint32_t n) { return {n, false}; }
inline Operand Lit(uint32_t k) { return {k, true}; }

// The mask keeps a negative displacement out of the opcode byte: opcode 0x08 with -8 gives
// 0x08FFFFF8.
inline uint32_t Ctrl(uint8_t opcode, int32_t disp24) { return uint32_t(opcode) << 24 | (uint32_t(disp24) & 0xFFFFFF); }
// The slot travels as a displacement of four bytes per slot, so slot 3 is encoded as 12.
inline uint32_t HookWord(uint32_t slot) { return uint32_t(kHookOpcode) << 24 | ((slot * 4) & 0xFFFFFF); }
// Only src1 can be a literal; src2 is a plain register number. The literal flag is bit 13,
// directly above the displacement, so without the mask a negative displacement would set it. -4
// becomes 0x1FFC.
inline uint32_t Cobr(uint8_t opcode, Operand src1, uint32_t src2, int32_t disp13) {
  return uint32_t(opcode) << 24 | src1.field << 19 | src2 << 14 | uint32_t(src1.literal) << 13 |
         (uint32_t(disp13) & 0x1FFF);
}
// From the top: opcode in bits 24-31, dst 19-23, src2 14-18, the literal flags of dst, src2 and
// src1 in 13, 12 and 11, opx 7-10, src1 0-4. Opcode 0x5A, opx 0 with R(4), R(5), R(6) gives
// 0x5A314004; Lit(4) as src1 adds 0x800.
inline uint32_t Reg(uint8_t opcode, uint32_t opx, Operand src1, Operand src2, Operand dst) {
  return uint32_t(opcode) << 24 | dst.field << 19 | src2.field << 14 | uint32_t(dst.literal) << 13 |
         uint32_t(src2.literal) << 12 | uint32_t(src1.literal) << 11 | opx << 7 | src1.field;
}
inline uint32_t TestNone(Operand dst) {
  return uint32_t(op::kTestNone) << 24 | dst.field << 19 | uint32_t(dst.literal) << 13;
}

// Addressing modes by their long-form mode number; the short forms get their own values.
enum class Am : uint32_t { kOffset = 0, kBaseOffset = 1, kBase = 4, kRelative = 5, kBaseIndex = 7,
                           kDisp = 12, kBaseDisp = 13, kIndexDisp = 14, kBaseIndexDisp = 15 };
// In the same order as kModeSubs, so one index gives a mode and its sub. The two lists differ only
// at kBaseOffset, which is mode 1 here but sub 8.
constexpr Am kAllModes[9] = {Am::kOffset, Am::kBaseOffset, Am::kBase, Am::kRelative, Am::kBaseIndex,
                             Am::kDisp, Am::kBaseDisp, Am::kIndexDisp, Am::kBaseIndexDisp};
// True for mode 5 and modes 12-15, whose instructions are two words long and so move Here() by 8
// instead of 4.
constexpr bool HasDisp(Am m) { return m == Am::kRelative || uint32_t(m) >= 12; }

// The fields of a memory-format instruction; `value` is the offset of a short form or the disp word.
struct Mem {
  // Fields a mode has no use for should stay 0: base and index are encoded for the long forms
  // whatever the mode, while value is dropped by kBase and kBaseIndex.
  uint32_t reg = 0, base = 0, index = 0, scale = 0, value = 0;
};
// One word, or two with the displacement.
inline std::vector<uint32_t> MemInsn(uint8_t opcode, Am mode, const Mem& m) {
  uint32_t word = uint32_t(opcode) << 24 | m.reg << 19 | m.base << 14;
  // Short forms hold the offset in bits 0-11 and flag a base register in bit 13. kBaseOffset with
  // opcode 0x80, reg 4, base 5 and offset 8 gives 0x80216008.
  if (mode == Am::kOffset || mode == Am::kBaseOffset) {
    // An offset of 0x1000 would set bit 12, which is set in every long mode number once shifted,
    // so the word would turn into another addressing mode.
    if (m.value > 0xFFF) throw std::invalid_argument("offset past 12 bits");
    word |= (mode == Am::kBaseOffset ? 0x2000u : 0u) | m.value;
    return {word};
  }
  // Long forms put the mode number in bits 10-13, the scale field as given in bits 7-9 and the
  // index register in bits 0-4.
  word |= uint32_t(mode) << 10 | m.scale << 7 | m.index;
  if (HasDisp(mode)) return {word, m.value};
  return {word};
}

// A program assembled at an emulated origin, with labels for branch targets.
class Assembler {
 public:
  explicit Assembler(uint32_t origin) : origin_(origin) {}

  uint32_t Origin() const { return origin_; }
  // Address of the next word to be appended. Displacement words count too.
  uint32_t Here() const { return origin_ + 4 * uint32_t(words_.size()); }
  Assembler& operator<<(uint32_t word) {
    words_.push_back(word);
    return *this;
  }
  Assembler& operator<<(const std::vector<uint32_t>& words) {
    words_.insert(words_.end(), words.begin(), words.end());
    return *this;
  }

  using Label = size_t;
  // A label is an index into labels_, so it is valid only for the assembler that made it. It may
  // be used by branches before it is bound.
  Label NewLabel() {
    labels_.push_back(kUnbound);
    return labels_.size() - 1;
  }
  // Binds to the next word appended, so call it just before emitting the target instruction.
  void Bind(Label l) { labels_[l] = Here(); }
  uint32_t AddressOf(Label l) const {
    if (labels_[l] == kUnbound) throw std::logic_error("unbound label");
    return labels_[l];
  }
  // A branch-format instruction (or a call) to the label.
  void Branch(uint8_t opcode, Label l) { Fixup(l, false, Ctrl(opcode, 0)); }
  // A compare-and-branch (or bit test) to the label.
  void CompareBranch(uint8_t opcode, Operand src1, uint32_t src2, Label l) { Fixup(l, true, Cobr(opcode, src1, src2, 0)); }

  // The words with every displacement filled in.
  std::vector<uint32_t> Words() const {
    // Patches a copy and leaves words_ with zero displacements, so the program can be extended and
    // asked for again.
    std::vector<uint32_t> out = words_;
    for (const auto& f : fixups_) {
      if (labels_[f.label] == kUnbound) throw std::logic_error("unbound label");
      // Displacements count from the branch's own address, not the following word. A branch at
      // origin + 8 to the origin gives 0xFFFFFFF8 by unsigned wrap, which masks to 0xFFFFF8 or, in
      // the short form, 0x1FF8.
      const uint32_t disp = labels_[f.label] - (origin_ + 4 * uint32_t(f.at));
      // OR is enough because the placeholder word was encoded with displacement 0. Short targets
      // must lie within -4096 to 4095 bytes of the branch.
      out[f.at] |= disp & (f.short_form ? 0x1FFFu : 0xFFFFFFu);
    }
    return out;
  }
  // Lays the program into program memory (little-endian words) at its origin.
  void LayInto(uint8_t* base, uint32_t program_memory) const {
    const std::vector<uint32_t> words = Words();
    for (size_t i = 0; i < words.size(); ++i) LayEmulatedWord(base, program_memory + origin_ + 4 * uint32_t(i), words[i]);
  }
  static void LayEmulatedWord(uint8_t* base, uint32_t guest, uint32_t word) {
    // Stored byte by byte, lowest first, so the result does not depend on the guest's own word
    // order: 0x12345678 is laid as 78 56 34 12.
    for (uint32_t b = 0; b < 4; ++b) rex::Store8(base, guest + b, uint8_t(word >> (8 * b)));
  }

 private:
  // Marks a label without an address. Here() can never equal it while the origin is a multiple of
  // 4.
  static constexpr uint32_t kUnbound = 0xFFFFFFFFu;
  // A branch word awaiting its displacement; `at` is an index into words_, not an address.
  struct Fixup_ {
    size_t at;
    Label label;
    bool short_form;
  };
  void Fixup(Label l, bool short_form, uint32_t word) {
    // Recorded before the word is pushed, while words_.size() is still the index that word will
    // get.
    fixups_.push_back({words_.size(), l, short_form});
    words_.push_back(word);
  }

  uint32_t origin_;
  std::vector<uint32_t> words_;
  std::vector<uint32_t> labels_;
  std::vector<Fixup_> fixups_;
};

}  // namespace game::cpu::testing
