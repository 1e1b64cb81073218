// The thirty parameter-set fillers: each writes its set's eighteen values into a parameter record.
#include <array>
#include <bit>

#include "game/emu_hooks/hook_layout.h"
#include "game/emu_hooks/param_layout.h"
#include "mode_internal.h"
#include "rex/function_table.h"

namespace game::emu_hooks {
namespace {

// Copies one fixed row of kSets into the guest record whose address arrives in r3. A single
// template body serves thirty guest functions: the template argument picks the row, and the
// registrations at the end tie it to the guest address of the same index, so both orders must stay
// in step. ParamRecordSetUp and ParamSetSummary reach a filler through a pointer in the image's
// set table, passing the live record or a scratch one. K is a NaN bit pattern, so it cannot clash
// with a usable scale.
constexpr uint32_t K = 0xFFFFFFFF;  // marks the scale of the long sets, read from the image's data

// The rows below are filled by position, so moving or adding a member shifts the values after it
// in every row. Brace initialisation refuses a constant that does not fit its member, such as 256
// for a uint8_t. Row 2, {1920, 1, 0, kOne, 0, 0, 1, 50, 0, 0, 0, 5, 270, ...}, reads as time 1920,
// aux 1, scale 1.0, extra on with half 50 and value 0, and goal B kind 5 with value 270.
struct Set {
  uint32_t time;
  uint8_t aux;
  uint32_t count, scale;
  uint8_t selector, hold, extra_on;
  uint16_t extra_half;
  uint32_t extra_value;
  uint8_t a_kind;
  uint16_t a_value;
  uint32_t b_kind, b_value, b_extra, c_kind, c_value;
  uint8_t marks, end;
};

// Scales are held as raw float bits so that they can be stored as words and compared with K
// exactly; as floats, a NaN marker would compare unequal even to itself.
constexpr uint32_t kOne = 0x3F800000;  // 1.0f

// In the order of the fillers' guest addresses.
constexpr std::array<Set, 30> kSets = {{
    {1280, 0, 0, kOne, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
    {1600, 0, 0, kOne, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1},
    {1920, 1, 0, kOne, 0, 0, 1, 50, 0, 0, 0, 5, 270, 0, 0, 0, 0, 1},
    {1216, 1, 0, kOne, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
    {960, 0, 0, kOne, 0, 0, 1, 83, 300, 1, 178, 1, 0, 0, 0, 0, 0, 1},
    {1920, 0, 0, kOne, 0, 0, 1, 83, 300, 1, 178, 0, 0, 0, 2, 260, 0, 1},
    {11520, 0, 1, K, 8, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1},
    {640, 1, 0, kOne, 0, 1, 1, 83, 300, 1, 178, 1, 0, 0, 0, 0, 0, 1},
    {1280, 0, 0, kOne, 0, 0, 1, 83, 300, 0, 0, 6, 0, 0, 0, 0, 1, 1},
    {1920, 1, 0, kOne, 0, 0, 1, 83, 300, 1, 178, 0, 0, 0, 2, 270, 0, 1},
    {2240, 0, 0, kOne, 0, 0, 0, 0, 0, 0, 0, 5, 315, 0, 0, 0, 0, 1},
    {1280, 0, 0, kOne, 0, 0, 1, 21, 200, 0, 0, 6, 0, 0, 0, 0, 1, 1},
    {1920, 1, 19, kOne, 0, 0, 0, 0, 0, 0, 0, 5, 320, 0, 0, 0, 0, 1},
    {192, 0, 0, kOne, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 1},
    {1920, 0, 0, kOne, 0, 0, 1, 161, 320, 1, 275, 3, 270, 0, 0, 0, 0, 1},
    {1920, 0, 0, kOne, 0, 0, 1, 290, 250, 1, 391, 0, 0, 0, 2, 230, 0, 1},
    {1920, 0, 0, kOne, 0, 0, 1, 359, 270, 1, 464, 0, 0, 0, 2, 250, 0, 0},
    {14080, 0, 1, K, 4, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1},
    {640, 1, 0, kOne, 0, 1, 1, 290, 270, 1, 391, 1, 0, 0, 0, 0, 0, 1},
    {1920, 1, 0, kOne, 0, 0, 1, 359, 280, 1, 464, 0, 0, 0, 2, 260, 0, 1},
    {1280, 0, 29, kOne, 0, 0, 0, 0, 0, 0, 0, 8, 0, 27, 0, 0, 0, 1},
    {1920, 1, 0, kOne, 0, 0, 0, 0, 0, 1, 150, 3, 300, 0, 0, 0, 0, 0},
    {960, 0, 0, kOne, 0, 0, 1, 110, 250, 0, 0, 6, 0, 0, 0, 0, 1, 1},
    {768, 0, 0, kOne, 0, 0, 1, 119, 312, 1, 257, 0, 0, 0, 0, 0, 0, 1},
    {1920, 0, 0, kOne, 0, 0, 1, 369, 240, 1, 446, 0, 0, 0, 2, 200, 0, 0},
    {1920, 0, 0, kOne, 0, 0, 1, 441, 240, 1, 576, 0, 0, 0, 2, 220, 0, 1},
    {1920, 0, 0, kOne, 0, 0, 1, 674, 270, 1, 810, 0, 0, 0, 2, 250, 0, 0},
    {1920, 0, 0, kOne, 0, 0, 1, 811, 270, 1, 947, 0, 0, 0, 2, 180, 0, 1},
    {15360, 0, 1, K, 2, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1},
    {1920, 1, 0, kOne, 0, 0, 1, 811, 270, 1, 947, 0, 0, 0, 2, 190, 0, 1},
}};

// n must be below 30, as operator[] makes no range check. A call writes all eighteen fields, zeros
// included, so no value of an earlier set stays behind in them.
template <size_t n>
void ParamSetFiller(PPCContext& ctx, uint8_t* base) {
  const Set& s = kSets[n];
  const uint32_t r = uint32_t(ctx.r3);
  // Two loads are needed because the header word holds the address of the scale, not the scale. It
  // is read when the filler runs, so the image's data must be in place by then. Rows 6, 17 and 28
  // take this path.
  const uint32_t scale =
      s.scale == K ? rex::Load32(base, rex::Load32(base, addr::kImageDataHeader + 4 * image_data::kParamScaleK)) : s.scale;
  rex::Store32(base, r + param_record::kTimeValue, s.time);
  rex::Store8(base, r + param_record::kAuxFlag, s.aux);
  rex::Store32(base, r + param_record::kCountValue, s.count);
  rex::Store32(base, r + param_record::kScale, scale);
  rex::Store8(base, r + param_record::kSelector, s.selector);
  rex::Store8(base, r + param_record::kHoldFlag, s.hold);
  // The extra queries test this byte first; with 0 here the half-word and value below are stored,
  // but those queries ignore them.
  rex::Store8(base, r + param_record::kExtraEnabled, s.extra_on);
  rex::Store16(base, r + param_record::kExtraHalf, s.extra_half);
  rex::Store32(base, r + param_record::kExtraValue, s.extra_value);
  // ParamGoalAMet is given a goal's address and finds the value at a fixed distance from the kind
  // byte, so this pair must keep its spacing in the record.
  rex::Store8(base, r + param_record::kGoalAKind, s.a_kind);
  rex::Store16(base, r + param_record::kGoalAValue, s.a_value);
  rex::Store32(base, r + param_record::kGoalBKind, s.b_kind);
  rex::Store32(base, r + param_record::kGoalBValue, s.b_value);
  rex::Store32(base, r + param_record::kGoalBExtra, s.b_extra);
  rex::Store32(base, r + param_record::kGoalCKind, s.c_kind);
  rex::Store32(base, r + param_record::kGoalCValue, s.c_value);
  rex::Store8(base, r + param_record::kMarksEnabled, s.marks);
  rex::Store8(base, r + param_record::kEndFlag, s.end);
}

}  // namespace

// The index and the template argument must match on each line; a mismatch would still compile and
// write another set's values.
REX_GUEST_FUNCTION(addr::kParamSetFillers[0], ParamSetFiller<0>)
REX_GUEST_FUNCTION(addr::kParamSetFillers[1], ParamSetFiller<1>)
REX_GUEST_FUNCTION(addr::kParamSetFillers[2], ParamSetFiller<2>)
REX_GUEST_FUNCTION(addr::kParamSetFillers[3], ParamSetFiller<3>)
REX_GUEST_FUNCTION(addr::kParamSetFillers[4], ParamSetFiller<4>)
REX_GUEST_FUNCTION(addr::kParamSetFillers[5], ParamSetFiller<5>)
REX_GUEST_FUNCTION(addr::kParamSetFillers[6], ParamSetFiller<6>)
REX_GUEST_FUNCTION(addr::kParamSetFillers[7], ParamSetFiller<7>)
REX_GUEST_FUNCTION(addr::kParamSetFillers[8], ParamSetFiller<8>)
REX_GUEST_FUNCTION(addr::kParamSetFillers[9], ParamSetFiller<9>)
REX_GUEST_FUNCTION(addr::kParamSetFillers[10], ParamSetFiller<10>)
REX_GUEST_FUNCTION(addr::kParamSetFillers[11], ParamSetFiller<11>)
REX_GUEST_FUNCTION(addr::kParamSetFillers[12], ParamSetFiller<12>)
REX_GUEST_FUNCTION(addr::kParamSetFillers[13], ParamSetFiller<13>)
REX_GUEST_FUNCTION(addr::kParamSetFillers[14], ParamSetFiller<14>)
REX_GUEST_FUNCTION(addr::kParamSetFillers[15], ParamSetFiller<15>)
REX_GUEST_FUNCTION(addr::kParamSetFillers[16], ParamSetFiller<16>)
REX_GUEST_FUNCTION(addr::kParamSetFillers[17], ParamSetFiller<17>)
REX_GUEST_FUNCTION(addr::kParamSetFillers[18], ParamSetFiller<18>)
REX_GUEST_FUNCTION(addr::kParamSetFillers[19], ParamSetFiller<19>)
REX_GUEST_FUNCTION(addr::kParamSetFillers[20], ParamSetFiller<20>)
REX_GUEST_FUNCTION(addr::kParamSetFillers[21], ParamSetFiller<21>)
REX_GUEST_FUNCTION(addr::kParamSetFillers[22], ParamSetFiller<22>)
REX_GUEST_FUNCTION(addr::kParamSetFillers[23], ParamSetFiller<23>)
REX_GUEST_FUNCTION(addr::kParamSetFillers[24], ParamSetFiller<24>)
REX_GUEST_FUNCTION(addr::kParamSetFillers[25], ParamSetFiller<25>)
REX_GUEST_FUNCTION(addr::kParamSetFillers[26], ParamSetFiller<26>)
REX_GUEST_FUNCTION(addr::kParamSetFillers[27], ParamSetFiller<27>)
REX_GUEST_FUNCTION(addr::kParamSetFillers[28], ParamSetFiller<28>)
REX_GUEST_FUNCTION(addr::kParamSetFillers[29], ParamSetFiller<29>)

}  // namespace game::emu_hooks
