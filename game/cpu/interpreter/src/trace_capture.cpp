// Operand capture, a debugging aid nothing in the game calls: given an instruction word and the
// 16-bit operand descriptor of its opcode, it stores where the operands live (register-file words,
// literal constants, the effective address) in the trace block, and for the memory format a text of
// the address mode. The inspecting caller fills the block's two inputs: the register-file base and
// the instruction's emulated address. "Register word r" is that base + 4r.
//
// Register values the memory format's address needs are read through the caller's base only where
// it is mapped guest memory; an unmapped register word reads 0. The texts come from the image's
// format strings with these arguments: the base mode (base name), the relative mode (sign, magnitude),
// base plus scaled index (base name, index name, factor), the absolute displacement and the short
// offset (value), the short form with its base (offset, base name), and the displacement modes (sign,
// magnitude, then base name, then index name and factor, as the mode has them).
#include "cpu_internal.h"
#include "game/core/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_range.h"

namespace game::cpu {
namespace {

// Literal fields of the register format with a float constant of their own.
constexpr uint32_t kLiteralField16 = 16, kLiteralField22 = 22;

struct Trace {
  PPCContext& ctx;
  uint8_t* base;
  uint32_t descriptor;

  uint32_t Field(uint32_t offset) const { return rex::Load32(base, addr::kTraceBlock + offset); }
  void Put(uint32_t offset, uint32_t value) const { rex::Store32(base, addr::kTraceBlock + offset, value); }
  bool Bit(uint32_t n) const { return (descriptor >> n) & 1; }
  bool AnyOf(uint32_t first) const { return (descriptor >> first) & 15; }

  uint32_t RegisterWord(uint32_t r) const { return Field(trace::kRegisterFileBase) + 4 * r; }
  uint32_t RegisterValue(uint32_t r) const {
    const uint8_t* p = rex::GuestRangePointer(base, RegisterWord(r), 4);
    return p ? rex::LoadBE32(p) : 0;
  }
  uint32_t LiteralRecord(uint32_t n) const {
    return uint32_t(rex::CallGuest(ctx, base, addr::kEmuLiteralRecord, {n}));
  }
  uint32_t RegisterName(uint32_t r) const { return rex::Load32(base, addr::kTraceRegisterNames + 4 * r); }
  uint32_t ScaleFactor(uint32_t scale) const { return rex::Load32(base, addr::kTraceScaleFactors + 4 * scale); }

  // The text of the address mode into the block's buffer.
  void Text(uint32_t format, std::initializer_list<uint32_t> values) const {
    rex::GuestStackFrame frame(ctx, base, 0);  // the parameter area of a variadic callee
    ctx.r3 = addr::kTraceBlock + trace::kText;
    ctx.r4 = trace::kTextSize;
    ctx.r5 = format;
    uint32_t n = 6;
    for (uint32_t v : values) ctx.gpr(n++) = v;
    rex::CallGuest(ctx, base, core::addr::kFormatString);
  }
};
Trace TraceAt(PPCContext& ctx, uint8_t* base) {
  return {ctx, base, rex::Load16(base, uint32_t(ctx.r3))};
}

// A register-format operand's location: its register word; with the literal flag the literal record
// when `record` is set, else the float constants of fields 16 and 22 (where `constants` allows them),
// a float register for fields 0-3, and none for any other field.
uint32_t RegisterOperand(const Trace& t, uint32_t field, bool literal, bool record, bool constants) {
  if (!literal) return t.RegisterWord(field);
  if (record) return t.LiteralRecord(field);
  if (constants && field == kLiteralField16) return addr::kTraceLiteral16;
  if (constants && field == kLiteralField22) return addr::kTraceLiteral22;
  if (field < 4) return t.RegisterWord(reg::kFloat + field);
  return 0;
}

void TraceCaptureRegOperands(PPCContext& ctx, uint8_t* base) {
  const uint32_t w = uint32_t(ctx.r4);
  const Trace t = TraceAt(ctx, base);
  const uint32_t src1 = w & 31, src2 = (w >> 14) & 31, dst = (w >> 19) & 31;
  t.Put(trace::kOperand1, t.AnyOf(12) ? RegisterOperand(t, src1, (w >> 11) & 1, t.Bit(12), true) : 0);
  t.Put(trace::kOperand2, t.AnyOf(8) ? RegisterOperand(t, src2, (w >> 12) & 1, t.Bit(8), true) : 0);
  t.Put(trace::kOperand3, t.AnyOf(4) ? RegisterOperand(t, dst, (w >> 13) & 1, t.Bit(4), false) : 0);
}

void TraceCaptureBranchTarget(PPCContext& ctx, uint8_t* base) {
  const uint32_t w = uint32_t(ctx.r4);
  const Trace t = TraceAt(ctx, base);
  if (t.Bit(13)) {
    const uint32_t disp = uint32_t(int32_t(w << 8) >> 8);
    t.Put(trace::kTarget, t.Field(trace::kInstruction) + disp);
    t.Put(trace::kOperand1, addr::kTraceBlock + trace::kTarget);
  } else {
    t.Put(trace::kOperand1, 0);
  }
  t.Put(trace::kOperand2, 0);
  t.Put(trace::kOperand3, 0);
}

void TraceCaptureCompareOperands(PPCContext& ctx, uint8_t* base) {
  const uint32_t w = uint32_t(ctx.r4);
  const Trace t = TraceAt(ctx, base);
  const uint32_t src1 = (w >> 19) & 31, src2 = (w >> 14) & 31;
  const bool lit1 = (w >> 13) & 1;
  uint32_t first = 0;
  if (t.AnyOf(12)) first = !t.Bit(15) && lit1 ? t.LiteralRecord(src1) : t.RegisterWord(src1);
  t.Put(trace::kOperand1, first);
  t.Put(trace::kOperand2, t.Bit(8) ? t.RegisterWord(src2) : 0);
  if (t.Bit(5)) {
    const uint32_t disp = uint32_t(int32_t(w << 19) >> 19);
    t.Put(trace::kTarget, t.Field(trace::kInstruction) + disp);
    t.Put(trace::kOperand3, addr::kTraceBlock + trace::kTarget);
  } else {
    t.Put(trace::kOperand3, 0);
  }
}

// The sign string and magnitude a displacement is written with.
std::pair<uint32_t, uint32_t> Signed(uint32_t disp) {
  return int32_t(disp) < 0 ? std::pair{addr::kTraceSignMinus, 0u - disp} : std::pair{addr::kTraceSignPlus, disp};
}

// Long form: the effective address and text by mode; modes without one give 0 and no text.
void CaptureLongForm(const Trace& t, uint32_t w) {
  const uint32_t mode = (w >> 10) & 15, scale = (w >> 7) & 7;
  const uint32_t rb = (w >> 14) & 31, ri = w & 31;
  const uint32_t at = t.Field(trace::kInstruction);
  const bool two_words = mode == 5 || mode >= 12;
  uint32_t disp = 0;
  if (two_words) {
    const uint32_t p = TranslateRange(t.base, at + 4, 4);
    disp = p ? LoadEmulated32(t.base, p) : 0;
    t.Put(trace::kFollowing, at + 4);
  }
  const auto index_term = [&] { return t.RegisterValue(ri) * t.ScaleFactor(scale); };
  const auto [sign, magnitude] = Signed(disp);
  const uint32_t base_name = t.RegisterName(rb), index_name = t.RegisterName(ri), factor = t.ScaleFactor(scale);
  switch (mode) {
    case 4:
      t.Put(trace::kTarget, t.RegisterValue(rb));
      t.Text(addr::kTraceFormatBase, {base_name});
      return;
    case 5:
      t.Put(trace::kTarget, at + 8 + disp);
      t.Text(addr::kTraceFormatRelative, {sign, magnitude});
      return;
    case 7:
      t.Put(trace::kTarget, t.RegisterValue(rb) + index_term());
      t.Text(addr::kTraceFormatBaseIndex, {base_name, index_name, factor});
      return;
    case 12:
      t.Put(trace::kTarget, disp);
      t.Text(addr::kTraceFormatAbsolute, {disp});
      return;
    case 13:
      t.Put(trace::kTarget, t.RegisterValue(rb) + disp);
      t.Text(addr::kTraceFormatBaseDisp, {sign, magnitude, base_name});
      return;
    case 14:
      t.Put(trace::kTarget, index_term() + disp);
      t.Text(addr::kTraceFormatIndexDisp, {sign, magnitude, index_name, factor});
      return;
    case 15:
      t.Put(trace::kTarget, t.RegisterValue(rb) + index_term() + disp);
      t.Text(addr::kTraceFormatBaseIndexDisp, {sign, magnitude, base_name, index_name, factor});
      return;
    default:
      t.Put(trace::kTarget, 0);
      return;
  }
}

void TraceCaptureMemOperand(PPCContext& ctx, uint8_t* base) {
  const uint32_t w = uint32_t(ctx.r4);
  const Trace t = TraceAt(ctx, base);
  const uint32_t reg_field = (w >> 19) & 31;
  if (w & 0x1000) {
    CaptureLongForm(t, w);
  } else {
    const uint32_t offset = w & 0xFFF, rb = (w >> 14) & 31;
    if (w & 0x2000) {
      t.Put(trace::kTarget, t.RegisterValue(rb) + offset);
      t.Text(addr::kTraceFormatBaseOffset, {offset, t.RegisterName(rb)});
    } else {
      t.Put(trace::kTarget, offset);
      t.Text(addr::kTraceFormatAbsolute, {offset});
    }
  }
  const uint32_t target_field = addr::kTraceBlock + trace::kTarget;
  t.Put(trace::kOperand1, t.Bit(14) ? target_field : t.Bit(15) ? t.RegisterWord(reg_field) : 0);
  t.Put(trace::kOperand3, 0);
  t.Put(trace::kOperand2, t.Bit(10) ? target_field : t.Bit(11) ? t.RegisterWord(reg_field) : 0);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kTraceCaptureRegOperands, TraceCaptureRegOperands)
REX_GUEST_FUNCTION(addr::kTraceCaptureBranchTarget, TraceCaptureBranchTarget)
REX_GUEST_FUNCTION(addr::kTraceCaptureCompareOperands, TraceCaptureCompareOperands)
REX_GUEST_FUNCTION(addr::kTraceCaptureMemOperand, TraceCaptureMemOperand)

}  // namespace game::cpu
