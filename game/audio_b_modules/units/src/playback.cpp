// Starting a unit's source with its parameters, pushing later changes, the unit level and the
// playback queries.
#include <cstring>

#include "units_internal.h"

namespace game::audio_b_modules::units {
namespace {

// The pending set's two cleared words go, then the pending set is copied over the applied one.
void CopyPending(uint8_t* base, uint32_t u) {
  // Both words are zeroed in the pending set itself, before the copy, so neither set holds a
  // leftover value there afterwards.
  S(base, Pending(u) + param_block::kClearedWord0, 0);
  S(base, Pending(u) + param_block::kClearedWord1, 0);
  // The whole block is overwritten, so whatever a caller wants to differ from the pending set
  // (start flag, owner, the bank's and the description's additions) has to be written after this
  // call.
  std::memmove(base + Applied(u), base + Pending(u), param_block::kSize);
}
// Hands the slot bank the address of the applied set, so it must run after CopyPending, which
// would overwrite anything the bank put there. A unit without a bank is skipped.
void BankParameters(PPCContext& ctx, uint8_t* base, uint32_t u) {
  if (const uint32_t bank = BankOf(base, u); bank != 0) rex::CallVirtual(ctx, base, bank, slot_bank_op::kParameters, {Applied(u)});
}
// This can set the flag but not clear it: on a zero answer the byte keeps the value copied from
// the pending set.
void DescriptionFlag(PPCContext& ctx, uint8_t* base, uint32_t u, uint32_t desc) {
  if (rex::Low32(rex::CallVirtual(ctx, base, desc, source_desc_op::kFlagQuery)) != 0) rex::Store8(base, Applied(u) + param_block::kDescriptionFlag, 1);
}

// SndBUnitPlay (r3 unit, r4 status).
void SndBUnitPlay(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), status = rex::Low32(ctx.r4), source = SourceOf(base, u);
  // Status starts at 0 and is overwritten only on refusal, when the sets, the serials and the
  // state are still untouched.
  SetStatus(base, status, 0);
  if (source == 0) {
    SetStatus(base, status, kRefused);
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, bm::units_text::kMsgPlayNoSource});
    return;
  }
  CopyPending(base, u);
  // The same block serves a start and a later update. This byte is 1 here and 0 in
  // SndBUnitApplyParams.
  rex::Store8(base, Applied(u) + param_block::kStartFlag, 1);
  S(base, Applied(u) + param_block::kOwnerDataObject, rex::Low32(rex::CallVirtual(ctx, base, source, source_op::kOwner)));
  BankParameters(ctx, base, u);
  DescriptionFlag(ctx, base, u, DescriptionOf(ctx, base, source));
  S(base, u + unit_layout::kStartSerial, DrawSerial(base, addr::kStartSerialCounter));
  // The description receives the applied set by address, so the flags, the owner and the bank's
  // parameters must all be in place before this call.
  rex::CallVirtual(ctx, base, DescriptionOf(ctx, base, source), source_desc_op::kStart, {Applied(u)});
  // Cleared after the start, so the start call still sees the value that came from the pending
  // set.
  S(base, Applied(u) + param_block::kStartClearedWord, 0);
  MarkControls(ctx, base, u, 0);
  // The two result words are filled inside the unit; SndBUnitGetStartResult later hands them out
  // without asking the playback service again.
  rex::CallGuest(ctx, base, bp::kSndBPlaybackStartResults,
                 {L(base, u + unit_layout::kPlayback), L(base, u + unit_layout::kUnitSerial), L(base, u + unit_layout::kRequestSerial),
                  u + unit_layout::kStartResultA, u + unit_layout::kStartResultB});
  // State and playing word are set directly, not left to RecomputeState, so PlayingUnit holds as
  // soon as this returns. Clearing an old stop request matters too: left at 1, it would make
  // RecomputeState settle the unit at 0 instead of 3 once nothing is counted.
  S(base, u + unit_layout::kState, 1);
  S(base, u + unit_layout::kStopRequested, 0);
  S(base, u + unit_layout::kPlaying, 1);
}

// SndBUnitApplyParams (r3 unit, r4 source, r5 request serial).
void SndBUnitApplyParams(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), source = rex::Low32(ctx.r4), serial = rex::Low32(ctx.r5);
  if (source == 0) return;
  CopyPending(base, u);
  // Written after the copy, so a start flag carried over from the pending set does not turn an
  // update into a start.
  rex::Store8(base, Applied(u) + param_block::kStartFlag, 0);
  BankParameters(ctx, base, u);
  const uint32_t desc = DescriptionOf(ctx, base, source);
  DescriptionFlag(ctx, base, u, desc);
  // The request serial goes along with the block, so the description is told which request the
  // change is for.
  rex::CallVirtual(ctx, base, desc, source_desc_op::kUpdate, {Applied(u), serial});
}

// SndBUnitUpdate (r3 unit, r4 status).
void SndBUnitUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), source = SourceOf(base, u);
  SetStatus(base, rex::Low32(ctx.r4), 0);
  // Unlike SndBUnitPlay, a missing source leaves the status at 0 and raises only the notice.
  if (source == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {1, bm::units_text::kMsgUpdateNoSource});
    return;
  }
  rex::CallGuest(ctx, base, addr::kSndBUnitApplyParams, {u, source, L(base, u + unit_layout::kRequestSerial)});
  MarkControls(ctx, base, u, 0);
}

// Both addresses are written without a null test, so callers must pass two real ones.
void Idle(uint8_t* base, uint32_t a, uint32_t b) {
  S(base, a, 0);
  S(base, b, 1);
}

// The queries: (r3 unit, r4 out a, r5 out b, r6 status); a unit not playing answers (0, 1).
void SndBUnitQueryPlayback(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), a = rex::Low32(ctx.r4), b = rex::Low32(ctx.r5);
  SetStatus(base, rex::Low32(ctx.r6), 0);
  if (!PlayingUnit(base, u)) return Idle(base, a, b);
  // Playback service, unit serial and request serial together name the request; after a new
  // selection has drawn a serial, the same call asks about the new request.
  rex::CallGuest(ctx, base, bp::kSndBPlaybackQueryA,
                 {L(base, u + unit_layout::kPlayback), L(base, u + unit_layout::kUnitSerial), L(base, u + unit_layout::kRequestSerial), a, b});
}
void SndBUnitQueryProgress(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), a = rex::Low32(ctx.r4), b = rex::Low32(ctx.r5);
  SetStatus(base, rex::Low32(ctx.r6), 0);
  if (!PlayingUnit(base, u)) return Idle(base, a, b);
  // Three answers in order: the playback service's own, when it returns nonzero; the idle pair,
  // when a stop was requested; otherwise the description's progress.
  if (rex::CallGuestU32(ctx, base, bp::kSndBPlaybackQueryB,
                        {L(base, u + unit_layout::kPlayback), L(base, u + unit_layout::kUnitSerial), L(base, u + unit_layout::kRequestSerial), a, b}) != 0) {
    return;
  }
  // Checked before the description is asked, so a unit being stopped reports (0, 1) and not the
  // progress of a source that is going away.
  if (L(base, u + unit_layout::kStopRequested) == 1) return Idle(base, a, b);
  rex::CallVirtual(ctx, base, DescriptionOf(ctx, base, SourceOf(base, u)), source_desc_op::kProgress, {a, b});
}
void SndBUnitGetStartResult(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), a = rex::Low32(ctx.r4), b = rex::Low32(ctx.r5);
  SetStatus(base, rex::Low32(ctx.r6), 0);
  if (!PlayingUnit(base, u)) return Idle(base, a, b);
  S(base, a, L(base, u + unit_layout::kStartResultA));
  S(base, b, L(base, u + unit_layout::kStartResultB));
}

// SndBUnitSetLevel (r3 unit, f1 level, r5 status): every request of the unit takes it at once.
void SndBUnitSetLevel(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3);
  const float level = float(ctx.f1);
  SetStatus(base, rex::Low32(ctx.r5), 0);
  // The level is kept in the unit as well as sent on, so it outlives the requests playing now.
  rex::StoreF32(base, u + unit_layout::kLevel, level);
  // The level travels in f1, outside the argument list. Writing back the rounded value makes the
  // service receive exactly what was stored: 0.1 goes on as about 0.10000000149.
  ctx.f1 = double(level);
  rex::CallGuest(ctx, base, bp::kSndBPlaybackSetLevel, {L(base, u + unit_layout::kPlayback), L(base, u + unit_layout::kUnitSerial)});
}

}  // namespace

// Ties each function to its guest address. Calls made by address, such as SndBUnitUpdate's call of
// SndBUnitApplyParams, arrive through these entries.
REX_GUEST_FUNCTION(addr::kSndBUnitPlay, SndBUnitPlay)
REX_GUEST_FUNCTION(addr::kSndBUnitUpdate, SndBUnitUpdate)
REX_GUEST_FUNCTION(addr::kSndBUnitApplyParams, SndBUnitApplyParams)
REX_GUEST_FUNCTION(addr::kSndBUnitQueryPlayback, SndBUnitQueryPlayback)
REX_GUEST_FUNCTION(addr::kSndBUnitQueryProgress, SndBUnitQueryProgress)
REX_GUEST_FUNCTION(addr::kSndBUnitGetStartResult, SndBUnitGetStartResult)
REX_GUEST_FUNCTION(addr::kSndBUnitSetLevel, SndBUnitSetLevel)

}  // namespace game::audio_b_modules::units
