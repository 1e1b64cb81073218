// A unit's parameter block: its defaults and the setters of the pending set. Floats arrive in f1 and
// f2; every argument, float or not, takes its own argument register's place, so the status word
// follows them.
#include "units_internal.h"

namespace game::audio_b_modules::units {
namespace {

// Guest float registers hold doubles, so the value is narrowed to 32-bit here before it is stored
// or compared. F1 and F2 read the live ctx, so take them before any guest call that may overwrite
// f1 or f2.
float F1(const PPCContext& ctx) { return float(ctx.f1); }
float F2(const PPCContext& ctx) { return float(ctx.f2); }
void Put(uint8_t* base, uint32_t at, float v) { rex::StoreF32(base, at, v); }
// The pair argument is a byte offset inside the pending block, not a pair number. The two floats
// sit side by side, first at +0 and second at +4, and both are written on every call, so a setter
// that is given one value must choose the other itself.
void PutPair(uint8_t* base, uint32_t unit, uint32_t pair, float first, float second) {
  Put(base, Pending(unit) + pair, first);
  Put(base, Pending(unit) + pair + 4, second);
}
// Copies kLaneCount words as raw bits with no float conversion, so whatever pattern the caller
// supplies arrives unchanged. Both arguments are guest addresses.
void PutLanes(uint8_t* base, uint32_t to, uint32_t from) {
  for (uint32_t i = 0; i < param_block::kLaneCount; ++i) S(base, to + 4 * i, L(base, from + 4 * i));
}

// SndBParamBlockDefaults (r3 block): everything zero, then the defaults.
void SndBParamBlockDefaults(PPCContext& ctx, uint8_t* base) {
  const uint32_t b = rex::Low32(ctx.r3);
  // The fill has to come first, since it would wipe any default stored before it. Fields not named
  // below keep zero, among them the first float of the pairs in the loop, kLanesA and kLanesC.
  rex::FillGuest(base, b, 0, param_block::kSize);
  // These pairs end up as (0.0, 1.0). kPair4 is left out because both of its halves start at 1.0.
  for (uint32_t pair : {param_block::kPair0, param_block::kPair1, param_block::kPair2, param_block::kPair3, param_block::kPair5, param_block::kPair6, param_block::kPair7, param_block::kPair8}) {
    Put(base, b + pair + 4, 1.0f);
  }
  Put(base, b + param_block::kPair4, 1.0f);
  Put(base, b + param_block::kPair4 + 4, 1.0f);
  S(base, b + param_block::kWordC, 5);
  for (uint32_t i = 0; i < 4; ++i) Put(base, b + param_block::kScalesA + 4 * i, 1.0f);
  Put(base, b + param_block::kFloatB, 1.0f);
  rex::Store8(base, b + param_block::kByteC, 2);
  rex::Store8(base, b + param_block::kByteD, 2);
  // Only the companion lanes B and D get 1.0. With A and C left at zero by the fill, each lane
  // starts as the couple (0.0, 1.0), the same shape as most of the pairs.
  for (uint32_t i = 0; i < param_block::kLaneCount; ++i) {
    Put(base, b + param_block::kLanesB + 4 * i, 1.0f);
    Put(base, b + param_block::kLanesD + 4 * i, 1.0f);
  }
  rex::Store8(base, b + param_block::kByteE, 100);
}

// Returns the pending set to its defaults and ties it to its unit again. The unit address is kept
// in a local because the guest call runs on the same ctx and may change r3.
void SndBUnitResetParams(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3);
  SetStatus(base, rex::Low32(ctx.r4), 0);
  // Goes through the guest address registered at the end of the file, passing the pending block
  // rather than the unit as r3.
  rex::CallGuest(ctx, base, addr::kSndBParamBlockDefaults, {Pending(u)});
  // Must follow the defaults call, whose fill covers the whole block and would zero the owner
  // word.
  S(base, Pending(u) + param_block::kOwnerUnit, u);
}

// Pair setters: (unit, f1 first, f2 second, r6 status); single-value forms (unit, f1, r5 status).
template <uint32_t kPair>
void SetPair(PPCContext& ctx, uint8_t* base) {
  // Status is cleared before the store, as in the other setters. No value is range-checked here,
  // so both floats go in as given.
  SetStatus(base, rex::Low32(ctx.r6), 0);
  PutPair(base, rex::Low32(ctx.r3), kPair, F1(ctx), F2(ctx));
}
// The single float occupies r4's place, which puts status in r5. It becomes the second half, while
// the first half is forced to 0.0 and loses whatever an earlier SndBUnitSetPair0 put there.
void SndBUnitSetPair0Second(PPCContext& ctx, uint8_t* base) {
  SetStatus(base, rex::Low32(ctx.r5), 0);
  PutPair(base, rex::Low32(ctx.r3), param_block::kPair0, 0.0f, F1(ctx));
}
// Mirror of the setter above: f1 becomes the first half and the second half returns to 1.0, its
// default.
void SndBUnitSetPair1First(PPCContext& ctx, uint8_t* base) {
  SetStatus(base, rex::Low32(ctx.r5), 0);
  PutPair(base, rex::Low32(ctx.r3), param_block::kPair1, F1(ctx), 1.0f);
}
// SndBUnitSetPairs012 (r3 unit, r4 six floats, r5 status): each pair takes its two floats swapped.
void SndBUnitSetPairs012(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), f = rex::Low32(ctx.r4);
  SetStatus(base, rex::Low32(ctx.r5), 0);
  const uint32_t pairs[] = {param_block::kPair0, param_block::kPair1, param_block::kPair2};
  // Pair k takes floats 2k+1 and 2k. For k = 1 the loads are at byte offsets 12 and 8, so kPair1
  // becomes (float 3, float 2). An input of 1, 2, 3, 4, 5, 6 gives (2, 1), (4, 3) and (6, 5).
  for (uint32_t k = 0; k < 3; ++k) PutPair(base, u, pairs[k], rex::LoadF32(base, f + 8 * k + 4), rex::LoadF32(base, f + 8 * k));
}

// Runs the guest conversion with x in f1 and takes the result from f1 as well, so the caller's own
// f1 is lost after the first use.
float LogPosition(PPCContext& ctx, uint8_t* base, float x) {
  ctx.f1 = double(x);
  rex::CallGuest(ctx, base, addr::kSndBLogPosition);
  return float(ctx.f1);
}
// SndBUnitSetLogRange (r3 unit, f1 low, f2 high, r6 status).
void SndBUnitSetLogRange(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3);
  SetStatus(base, rex::Low32(ctx.r6), 0);
  // Both limits are copied out before the first LogPosition call, which overwrites f1 and may
  // disturb f2.
  const float low = F1(ctx);
  float high = F2(ctx);
  // The fallback applies only when both limits are zero. A range of (0, 200) keeps 200, and (50,
  // 0) also goes through unchanged; (0, 0) keeps low at 0 and loads high from guest memory.
  if (low == 0.0f && high == 0.0f) high = rex::LoadF32(base, addr::kLogRangeDefaultHigh);
  const float a = LogPosition(ctx, base, low);
  const float b = LogPosition(ctx, base, high);
  // The converted limits land in the first halves of two separate pairs, and both second halves
  // become 0.0, replacing the 1.0 set by the defaults. A later SndBUnitSetPair3 or
  // SndBUnitSetPair4 overwrites the matching limit.
  PutPair(base, u, param_block::kPair3, a, 0.0f);
  PutPair(base, u, param_block::kPair4, b, 0.0f);
}

// Lanes, rows and columns run 0 to 7; a larger index writes nothing and is refused with a notice.
bool IndexOk(PPCContext& ctx, uint8_t* base, uint32_t index, uint32_t status) {
  if (index < param_block::kLaneCount) return true;
  rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, bm::units_text::kMsgIndexRange, index});
  SetStatus(base, status, kRefused);
  return false;
}

// SndBUnitSetLanesA (r3 unit, r4 eight floats, r5 status); SndBUnitSetLanesAB (r4 a, r5 b, r6 status).
void SndBUnitSetLanesA(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3);
  SetStatus(base, rex::Low32(ctx.r5), 0);
  PutLanes(base, Pending(u) + param_block::kLanesA, rex::Low32(ctx.r4));
  // Replaces all companion lanes with 0.0, whereas the single-lane setter SetLane writes 1.0
  // beside its value. Use SndBUnitSetLanesAB when the companions need other values.
  for (uint32_t i = 0; i < param_block::kLaneCount; ++i) Put(base, Pending(u) + param_block::kLanesB + 4 * i, 0.0f);
}
void SndBUnitSetLanesAB(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3);
  SetStatus(base, rex::Low32(ctx.r6), 0);
  PutLanes(base, Pending(u) + param_block::kLanesA, rex::Low32(ctx.r4));
  PutLanes(base, Pending(u) + param_block::kLanesB, rex::Low32(ctx.r5));
}

// Lane setters: (r3 unit, r4 lane, f1 value, r6 status) with the companion 1.0, or (r4 lane, f1, f2,
// r7 status).
template <uint32_t kA, uint32_t kB>
void SetLane(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), lane = rex::Low32(ctx.r4), status = rex::Low32(ctx.r6);
  SetStatus(base, status, 0);
  if (!IndexOk(ctx, base, lane, status)) return;
  Put(base, Pending(u) + kA + 4 * lane, F1(ctx));
  Put(base, Pending(u) + kB + 4 * lane, 1.0f);
}
template <uint32_t kA, uint32_t kB>
void SetLanePair(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), lane = rex::Low32(ctx.r4), status = rex::Low32(ctx.r7);
  SetStatus(base, status, 0);
  if (!IndexOk(ctx, base, lane, status)) return;
  Put(base, Pending(u) + kA + 4 * lane, F1(ctx));
  Put(base, Pending(u) + kB + 4 * lane, F2(ctx));
}

// SndBUnitSetMixRow (r3 unit, r4 row, r5 eight floats a, r6 eight floats b, r7 status).
void SndBUnitSetMixRow(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), row = rex::Low32(ctx.r4), status = rex::Low32(ctx.r7);
  SetStatus(base, status, 0);
  if (!IndexOk(ctx, base, row, status)) return;
  // Rows lie kMixRowSize bytes apart in each table, and the same row is replaced in both, eight
  // floats at a time.
  PutLanes(base, Pending(u) + param_block::kMixA + param_block::kMixRowSize * row, rex::Low32(ctx.r5));
  PutLanes(base, Pending(u) + param_block::kMixB + param_block::kMixRowSize * row, rex::Low32(ctx.r6));
}
// SndBUnitSetMixCell (r3 unit, r4 row, r5 column, f1 a, f2 b, r8 status).
void SndBUnitSetMixCell(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), row = rex::Low32(ctx.r4), column = rex::Low32(ctx.r5), status = rex::Low32(ctx.r8);
  SetStatus(base, status, 0);
  // Both indices are checked before either store, so a refused call leaves both tables untouched.
  // The || stops at a bad row, so one call sends at most one notice even when the column is out of
  // range as well.
  if (!IndexOk(ctx, base, row, status) || !IndexOk(ctx, base, column, status)) return;
  // The same byte offset serves both tables. Row 2, column 3 is two row sizes plus 12 bytes.
  const uint32_t cell = param_block::kMixRowSize * row + 4 * column;
  Put(base, Pending(u) + param_block::kMixA + cell, F1(ctx));
  Put(base, Pending(u) + param_block::kMixB + cell, F2(ctx));
}

// Word and byte setters: (r3 unit, r4 value, r5 status); getters (r3 unit, r4 status).
template <uint32_t kField>
void SetWord(PPCContext& ctx, uint8_t* base) {
  SetStatus(base, rex::Low32(ctx.r5), 0);
  S(base, Pending(rex::Low32(ctx.r3)) + kField, rex::Low32(ctx.r4));
}
template <uint32_t kField>
void SetByte(PPCContext& ctx, uint8_t* base) {
  SetStatus(base, rex::Low32(ctx.r5), 0);
  // Only the low 8 bits are kept: a value of 0x1FF is stored as 0xFF, with status still 0.
  rex::Store8(base, Pending(rex::Low32(ctx.r3)) + kField, uint8_t(ctx.r4));
}
template <uint32_t kField>
void GetByte(PPCContext& ctx, uint8_t* base) {
  // Status is written while r3 still holds the unit; the next line reads the unit from r3 and then
  // replaces it with the result.
  SetStatus(base, rex::Low32(ctx.r4), 0);
  ctx.r3 = rex::Load8(base, Pending(rex::Low32(ctx.r3)) + kField);
}
// SndBUnitSetByteB also hands the byte to every request the playback service holds for the unit.
void SndBUnitSetByteB(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), value = rex::Low32(ctx.r4);
  SetStatus(base, rex::Low32(ctx.r5), 0);
  // The service receives the full 32-bit value, while the pending block keeps its low byte.
  // Nothing the call returns is examined, so the store below follows whatever its outcome.
  rex::CallGuest(ctx, base, bp::kSndBPlaybackSetUnitByte,
                 {L(base, u + unit_layout::kPlayback), L(base, u + unit_layout::kUnitSerial), 0xFFFFFFFFu, 0xFFFFFFFFu, value});
  rex::Store8(base, Pending(u) + param_block::kByteB, uint8_t(value));
}

// These wrappers give each template instance a plain name for the registration macros below. The
// lane templates take two arguments, and the comma between them would otherwise split a macro
// argument.
void SndBUnitSetPair0(PPCContext& ctx, uint8_t* base) { SetPair<param_block::kPair0>(ctx, base); }
void SndBUnitSetPair1(PPCContext& ctx, uint8_t* base) { SetPair<param_block::kPair1>(ctx, base); }
void SndBUnitSetPair3(PPCContext& ctx, uint8_t* base) { SetPair<param_block::kPair3>(ctx, base); }
void SndBUnitSetPair4(PPCContext& ctx, uint8_t* base) { SetPair<param_block::kPair4>(ctx, base); }
void SndBUnitSetPair6(PPCContext& ctx, uint8_t* base) { SetPair<param_block::kPair6>(ctx, base); }
void SndBUnitSetPair7(PPCContext& ctx, uint8_t* base) { SetPair<param_block::kPair7>(ctx, base); }
void SndBUnitSetPair8(PPCContext& ctx, uint8_t* base) { SetPair<param_block::kPair8>(ctx, base); }
void SndBUnitSetLaneA(PPCContext& ctx, uint8_t* base) { SetLane<param_block::kLanesA, param_block::kLanesB>(ctx, base); }
void SndBUnitSetLaneAB(PPCContext& ctx, uint8_t* base) { SetLanePair<param_block::kLanesA, param_block::kLanesB>(ctx, base); }
void SndBUnitSetLaneC(PPCContext& ctx, uint8_t* base) { SetLane<param_block::kLanesC, param_block::kLanesD>(ctx, base); }
void SndBUnitSetLaneCD(PPCContext& ctx, uint8_t* base) { SetLanePair<param_block::kLanesC, param_block::kLanesD>(ctx, base); }
void SndBUnitSetWordA(PPCContext& ctx, uint8_t* base) { SetWord<param_block::kWordA>(ctx, base); }
void SndBUnitSetWordB(PPCContext& ctx, uint8_t* base) { SetWord<param_block::kWordB>(ctx, base); }
void SndBUnitSetByteA(PPCContext& ctx, uint8_t* base) { SetByte<param_block::kByteA>(ctx, base); }
void SndBUnitGetByteA(PPCContext& ctx, uint8_t* base) { GetByte<param_block::kByteA>(ctx, base); }
void SndBUnitGetByteB(PPCContext& ctx, uint8_t* base) { GetByte<param_block::kByteB>(ctx, base); }

}  // namespace

// Each line binds a guest address to its host function. SndBUnitResetParams reaches the defaults
// through the first of these addresses, so that entry serves this file as well as guest callers.
REX_GUEST_FUNCTION(addr::kSndBParamBlockDefaults, SndBParamBlockDefaults)
REX_GUEST_FUNCTION(addr::kSndBUnitResetParams, SndBUnitResetParams)
REX_GUEST_FUNCTION(addr::kSndBUnitSetPair0, SndBUnitSetPair0)
REX_GUEST_FUNCTION(addr::kSndBUnitSetPair0Second, SndBUnitSetPair0Second)
REX_GUEST_FUNCTION(addr::kSndBUnitSetPair1, SndBUnitSetPair1)
REX_GUEST_FUNCTION(addr::kSndBUnitSetPair1First, SndBUnitSetPair1First)
REX_GUEST_FUNCTION(addr::kSndBUnitSetPairs012, SndBUnitSetPairs012)
REX_GUEST_FUNCTION(addr::kSndBUnitSetLogRange, SndBUnitSetLogRange)
REX_GUEST_FUNCTION(addr::kSndBUnitSetPair3, SndBUnitSetPair3)
REX_GUEST_FUNCTION(addr::kSndBUnitSetPair4, SndBUnitSetPair4)
REX_GUEST_FUNCTION(addr::kSndBUnitSetPair6, SndBUnitSetPair6)
REX_GUEST_FUNCTION(addr::kSndBUnitSetPair7, SndBUnitSetPair7)
REX_GUEST_FUNCTION(addr::kSndBUnitSetPair8, SndBUnitSetPair8)
REX_GUEST_FUNCTION(addr::kSndBUnitSetLanesA, SndBUnitSetLanesA)
REX_GUEST_FUNCTION(addr::kSndBUnitSetLanesAB, SndBUnitSetLanesAB)
REX_GUEST_FUNCTION(addr::kSndBUnitSetLaneA, SndBUnitSetLaneA)
REX_GUEST_FUNCTION(addr::kSndBUnitSetLaneAB, SndBUnitSetLaneAB)
REX_GUEST_FUNCTION(addr::kSndBUnitSetLaneC, SndBUnitSetLaneC)
REX_GUEST_FUNCTION(addr::kSndBUnitSetLaneCD, SndBUnitSetLaneCD)
REX_GUEST_FUNCTION(addr::kSndBUnitSetMixRow, SndBUnitSetMixRow)
REX_GUEST_FUNCTION(addr::kSndBUnitSetMixCell, SndBUnitSetMixCell)
REX_GUEST_FUNCTION(addr::kSndBUnitSetWordA, SndBUnitSetWordA)
REX_GUEST_FUNCTION(addr::kSndBUnitSetWordB, SndBUnitSetWordB)
REX_GUEST_FUNCTION(addr::kSndBUnitSetByteA, SndBUnitSetByteA)
REX_GUEST_FUNCTION(addr::kSndBUnitGetByteA, SndBUnitGetByteA)
REX_GUEST_FUNCTION(addr::kSndBUnitSetByteB, SndBUnitSetByteB)
REX_GUEST_FUNCTION(addr::kSndBUnitGetByteB, SndBUnitGetByteB)

}  // namespace game::audio_b_modules::units
