// The parameter record of mode 2: its set-up from one of thirty sets, the auxiliary record it hands
// the mode block, its queries, the set texts and summaries, the per-category progress and goal A.
//
// A category outside 0-2 (for a summary also an index outside 0-9) names no row of the set table:
// the call changes nothing. A summary fills a scratch record, so listing the sets does not disturb
// the live record a run is using.
#include <bit>

#include "game/cpu/addresses.h"
#include "game/emu_hooks/hook_layout.h"
#include "game/emu_hooks/param_layout.h"
#include "game/machine/addresses.h"
#include "game/screens/addresses.h"
#include "game/shell/addresses.h"
#include "game/text_draw/addresses.h"
#include "mode_internal.h"
#include "rex/function_table.h"
#include "rex/logging.h"

namespace game::emu_hooks {
namespace {

// Turns a category and index into a row of the image's set table and runs the filler that row
// points to, on the live record for a set-up and on a scratch one for a summary. Set-up also saves
// the selection, which the progress routine later compares with the per-category counters. The
// queries read the live record, so their answers follow the last set-up. Arguments and results
// travel in guest registers, integers from r3 on and floats in f1.
uint32_t HeaderWord(const uint8_t* base, uint32_t word) { return rex::Load32(base, addr::kImageDataHeader + 4 * word); }
// Makes no range check, so callers have to validate the row first.
uint32_t Row(const uint8_t* base, uint32_t row) { return HeaderWord(base, image_data::kParamSetTable) + param_set::kRowSize * row; }
uint32_t Field32(const uint8_t* base, uint32_t offset) { return rex::Load32(base, addr::kParamRecord + offset); }
uint8_t Field8(const uint8_t* base, uint32_t offset) { return rex::Load8(base, addr::kParamRecord + offset); }
bool ExtraEnabled(const uint8_t* base) { return Field8(base, param_record::kExtraEnabled) != 0; }

// r3 points to two bytes, category then index. The filler has to run before the auxiliary record
// is built, because that record takes its flag and count from the freshly filled live record.
void ParamRecordSetUp(PPCContext& ctx, uint8_t* base) {
  const uint32_t selection = uint32_t(ctx.r3);
  const uint32_t category = rex::Load8(base, selection);
  uint32_t index = rex::Load8(base, selection + 1);
  // A high index is replaced, not refused: 12 selects set 0 of the category.
  if (index > 9) index = 0;
  if (category >= param_set::kCategories) {
    rex::LogWarn("core", "params: category {} names no parameter set; the record stays as it is", category);
    return;
  }
  // The mode block numbers these differently: categories 0, 1 and 2 become states 0, 2 and 1.
  const uint32_t state = category == 1 ? 2 : category == 2 ? 1 : 0;
  rex::Store8(base, addr::kParamSetSelection, uint8_t(category));
  rex::Store8(base, addr::kParamSetSelection + 1, uint8_t(index));
  // The row's pointer, not its number, decides which filler runs. With ten sets per category,
  // category 2 and index 3 use row 23.
  rex::CallGuest(ctx, base, rex::Load32(base, Row(base, uint32_t(category * param_set::kPerCategory + index)) + param_set::kFiller),
                 {addr::kParamRecord});

  rex::GuestStackFrame frame(ctx, base, mode_block::kAuxRecordSize);
  const uint32_t aux = frame.Local();
  rex::Store8(base, aux + 0, uint8_t(state));
  rex::Store8(base, aux + 1, Field8(base, param_record::kAuxFlag) != 0);
  // Stores 1 when the set's count is zero and 0 otherwise, so a count of 19 gives 0.
  rex::Store32(base, aux + 4, Field32(base, param_record::kCountValue) == 0);
  rex::Store32(base, aux + 8, state);
  rex::Store32(base, aux + 12, 0);  // the half-word and its padding
  rex::CallGuest(ctx, base, addr::kModeSetAuxRecord, {aux});
}

void ParamRecordTime(PPCContext& ctx, uint8_t* base) { ctx.r3 = Field32(base, param_record::kTimeValue); }
void ParamRecordSelector(PPCContext& ctx, uint8_t* base) { ctx.r3 = Field8(base, param_record::kSelector); }
// A stored count of 19 is reported as 20, and 0 as 1.
void ParamRecordCountPlusOne(PPCContext& ctx, uint8_t* base) { ctx.r3 = uint32_t(Field32(base, param_record::kCountValue) + 1); }
// The word already holds float bits, so it is reinterpreted: 0x3F800000 gives 1.0, where a numeric
// conversion would give 1065353216.0.
void ParamRecordScale(PPCContext& ctx, uint8_t* base) { ctx.f1 = std::bit_cast<float>(Field32(base, param_record::kScale)); }
void ParamRecordHoldFlag(PPCContext& ctx, uint8_t* base) { ctx.r3 = Field8(base, param_record::kHoldFlag); }
// The extra value as a single float against 0.0: the same as testing the word against 0.
void ParamExtraNonZero(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = ExtraEnabled(base) && float(Field32(base, param_record::kExtraValue)) > 0.0f;
}
// Not the complement of ParamExtraNonZero: with the extra part disabled both answer 0.
void ParamExtraZero(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = ExtraEnabled(base) && float(Field32(base, param_record::kExtraValue)) == 0.0f;
}
void ParamRecordModeTwoQuery(PPCContext& ctx, uint8_t* base) {
  // The sets with selector 8, 4 or 2 answer 0 even in mode 2.
  ctx.r3 = CurrentMode(base) == 2 && Field8(base, param_record::kSelector) < 2;
}
void ParamModeIsTwo(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::CallGuest(ctx, base, addr::kModeIsTwo); }
void ParamExtraHalfOr(PPCContext& ctx, uint8_t* base) {
  // r3 is both the caller's default and the result. With an argument of 7, an enabled half-word of
  // 83 returns 83, and a disabled one returns 7.
  if (ExtraEnabled(base)) ctx.r3 = rex::Load16(base, addr::kParamRecord + param_record::kExtraHalf);
  else ctx.r3 = uint32_t(ctx.r3);
}
void ParamExtraScaledToRegister(PPCContext& ctx, uint8_t* base) {
  if (!ExtraEnabled(base)) return;
  const float k = std::bit_cast<float>(rex::Load32(base, HeaderWord(base, image_data::kParamExtraK)));
  // f1 must be set before the call, since the braces carry only the integer argument. With the
  // extra part disabled the routine has already returned and the register is not written.
  ctx.f1 = float(Field32(base, param_record::kExtraValue)) * k;
  rex::CallGuest(ctx, base, cpu::addr::kEmuSetRegisterFloat, {uint32_t(ctx.r3)});
}

void ParamSetSummary(PPCContext& ctx, uint8_t* base) {
  // The arguments are saved first because the filler takes its own argument in r3.
  const uint32_t out = uint32_t(ctx.r3), category = uint32_t(ctx.r4), index = uint32_t(ctx.r5);
  // Stricter than ParamRecordSetUp, which would turn an index of 12 into 0 where this refuses it.
  if (category >= param_set::kCategories || index >= param_set::kPerCategory) {
    rex::LogWarn("core", "params: set {}/{} does not exist; no summary is written", category, index);
    return;
  }
  // One fixed scratch record serves every call and is overwritten by the next, so the wanted
  // fields are copied to out at once.
  const uint32_t scratch = addr::kParamSummaryScratch;
  rex::CallGuest(ctx, base, rex::Load32(base, Row(base, uint32_t(category * param_set::kPerCategory + index)) + param_set::kFiller),
                 {scratch});
  rex::Store8(base, out + param_summary::kHoldFlag, rex::Load8(base, scratch + param_record::kHoldFlag));
  // The shift divides by 64 and drops any remainder: 1920 becomes 30 and 11520 becomes 180.
  rex::Store32(base, out + param_summary::kTime, rex::Load32(base, scratch + param_record::kTimeValue) >> 6);
  rex::Store8(base, out + param_summary::kAuxFlag, rex::Load8(base, scratch + param_record::kAuxFlag));
}

// -> the row of (category, index), or -1 outside the table.
int32_t TextRow(uint32_t category, uint32_t index) {
  // The test is on the combined row. The signed cast lets a product of 0x80000000 or more show as
  // negative and be refused.
  const int32_t row = int32_t(category * param_set::kPerCategory + index);
  return row >= 0 && row < int32_t(param_set::kRows) ? row : -1;
}
void ParamSetTitleText(PPCContext& ctx, uint8_t* base) {
  const int32_t row = TextRow(uint32_t(ctx.r3), uint32_t(ctx.r4));
  if (row < 0) {
    // The header word is itself the returned text pointer, so it is not loaded through.
    ctx.r3 = HeaderWord(base, image_data::kParamFallbackText);
    return;
  }
  const uint32_t id = rex::Load32(base, HeaderWord(base, image_data::kParamTitleIds) + 4 * uint32_t(row));
  ctx.r3 = rex::CallGuest(ctx, base, text_draw::addr::kTextGet, {id});
}
void ParamSetNameText(PPCContext& ctx, uint8_t* base) {
  const int32_t row = TextRow(uint32_t(ctx.r3), uint32_t(ctx.r4));
  if (row < 0) {
    ctx.r3 = HeaderWord(base, image_data::kParamFallbackText);
    return;
  }
  // Titles use a separate table of full text ids; a name is a byte in the set's own row, added to
  // the first name id.
  const uint32_t id = param_set::kFirstNameText + rex::Load8(base, Row(base, uint32_t(row)) + param_set::kNameOffset);
  ctx.r3 = rex::CallGuest(ctx, base, text_draw::addr::kTextGet, {id});
}

void ParamSetProgressAdvance(PPCContext& ctx, uint8_t* base) {
  if (FlagC(base)) return;
  const uint32_t bytes = uint32_t(rex::CallGuest(ctx, base, shell::addr::kOptionsBytes1332));
  rex::GuestStackFrame frame(ctx, base, 4);
  const uint32_t set = frame.Local();
  // The counters are edited in a copy on the guest stack and handed back together through the
  // setter.
  for (uint32_t i = 0; i < 3; ++i) rex::Store8(base, set + i, rex::Load8(base, bytes + i));
  const uint32_t c = rex::Load8(base, addr::kParamSetSelection), i = rex::Load8(base, addr::kParamSetSelection + 1);
  // The counter moves only if it has not passed the selected index, and by one at most. With a
  // counter of 3, index 3 raises it to 4, while index 1 leaves it at 3. The category test keeps
  // the store inside the three copied bytes.
  if (c < param_set::kCategories && rex::Load8(base, set + c) <= i) rex::Store8(base, set + c, uint8_t(rex::Load8(base, set + c) + 1));
  rex::CallGuest(ctx, base, shell::addr::kOptionsSetBytes1332, {set});
  rex::CallGuest(ctx, base, screens::addr::kSetProfileSavePending, {1});
}

void ParamGoalAMet(PPCContext& ctx, uint8_t* base) {
  const uint32_t goal = uint32_t(ctx.r3);
  if (rex::Load8(base, goal) != 0) {
    // The object's address belongs to the emulated machine, so its fields are read through the
    // work RAM peeks, not with rex::Load.
    const uint32_t object = uint32_t(rex::CallGuest(ctx, base, machine::addr::kWorkRamPeek32, {addr::kEmuObjectPointerWord}));
    const uint32_t v = uint32_t(rex::CallGuest(ctx, base, machine::addr::kWorkRamPeek16, {object + 300}));
    // Only equality counts: a goal of 178 is not met at 179. With a kind of 0 the answer is bit 0
    // of a flag word instead.
    ctx.r3 = v == rex::Load16(base, goal + param_record::kGoalAValueFromKind);
    return;
  }
  ctx.r3 = rex::CallGuest(ctx, base, machine::addr::kWorkRamPeek32, {addr::kEmuFlagWord5010D8}) & 1;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kParamRecordSetUp, ParamRecordSetUp)
REX_GUEST_FUNCTION(addr::kParamRecordTime, ParamRecordTime)
REX_GUEST_FUNCTION(addr::kParamRecordSelector, ParamRecordSelector)
REX_GUEST_FUNCTION(addr::kParamRecordCountPlusOne, ParamRecordCountPlusOne)
REX_GUEST_FUNCTION(addr::kParamRecordScale, ParamRecordScale)
REX_GUEST_FUNCTION(addr::kParamRecordHoldFlag, ParamRecordHoldFlag)
REX_GUEST_FUNCTION(addr::kParamExtraNonZero, ParamExtraNonZero)
REX_GUEST_FUNCTION(addr::kParamExtraZero, ParamExtraZero)
REX_GUEST_FUNCTION(addr::kParamRecordModeTwoQuery, ParamRecordModeTwoQuery)
REX_GUEST_FUNCTION(addr::kParamModeIsTwo, ParamModeIsTwo)
REX_GUEST_FUNCTION(addr::kParamExtraHalfOr, ParamExtraHalfOr)
REX_GUEST_FUNCTION(addr::kParamExtraScaledToRegister, ParamExtraScaledToRegister)
REX_GUEST_FUNCTION(addr::kParamSetSummary, ParamSetSummary)
REX_GUEST_FUNCTION(addr::kParamSetTitleText, ParamSetTitleText)
REX_GUEST_FUNCTION(addr::kParamSetNameText, ParamSetNameText)
REX_GUEST_FUNCTION(addr::kParamSetProgressAdvance, ParamSetProgressAdvance)
REX_GUEST_FUNCTION(addr::kParamGoalAMet, ParamGoalAMet)

}  // namespace game::emu_hooks
