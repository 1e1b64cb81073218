// Starting a unit's source with its parameters, pushing later changes, the unit level and the
// playback queries.
#include <cstring>

#include "units_internal.h"

namespace game::audio_b_modules::units {
namespace {

// The pending set's two cleared words go, then the pending set is copied over the applied one.
void CopyPending(uint8_t* base, uint32_t u) {
  S(base, Pending(u) + pb::kClearedWord0, 0);
  S(base, Pending(u) + pb::kClearedWord1, 0);
  std::memmove(base + Applied(u), base + Pending(u), pb::kSize);
}
void BankParameters(PPCContext& ctx, uint8_t* base, uint32_t u) {
  if (const uint32_t bank = BankOf(base, u); bank != 0) rex::CallVirtual(ctx, base, bank, sb::kParameters, {Applied(u)});
}
void DescriptionFlag(PPCContext& ctx, uint8_t* base, uint32_t u, uint32_t desc) {
  if (rex::Low32(rex::CallVirtual(ctx, base, desc, sd::kFlagQuery)) != 0) rex::Store8(base, Applied(u) + pb::kDescriptionFlag, 1);
}

// SndBUnitPlay (r3 unit, r4 status).
void SndBUnitPlay(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), status = rex::Low32(ctx.r4), source = SourceOf(base, u);
  SetStatus(base, status, 0);
  if (source == 0) {
    SetStatus(base, status, kRefused);
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, tx::kMsgPlayNoSource});
    return;
  }
  CopyPending(base, u);
  rex::Store8(base, Applied(u) + pb::kStartFlag, 1);
  S(base, Applied(u) + pb::kOwnerDataObject, rex::Low32(rex::CallVirtual(ctx, base, source, so::kOwner)));
  BankParameters(ctx, base, u);
  DescriptionFlag(ctx, base, u, DescriptionOf(ctx, base, source));
  S(base, u + ul::kStartSerial, DrawSerial(base, addr::kStartSerialCounter));
  rex::CallVirtual(ctx, base, DescriptionOf(ctx, base, source), sd::kStart, {Applied(u)});
  S(base, Applied(u) + pb::kStartClearedWord, 0);
  MarkControls(ctx, base, u, 0);
  rex::CallGuest(ctx, base, pa::kSndBPlaybackStartResults,
                 {L(base, u + ul::kPlayback), L(base, u + ul::kUnitSerial), L(base, u + ul::kRequestSerial),
                  u + ul::kStartResultA, u + ul::kStartResultB});
  S(base, u + ul::kState, 1);
  S(base, u + ul::kStopRequested, 0);
  S(base, u + ul::kPlaying, 1);
}

// SndBUnitApplyParams (r3 unit, r4 source, r5 request serial).
void SndBUnitApplyParams(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), source = rex::Low32(ctx.r4), serial = rex::Low32(ctx.r5);
  if (source == 0) return;
  CopyPending(base, u);
  rex::Store8(base, Applied(u) + pb::kStartFlag, 0);
  BankParameters(ctx, base, u);
  const uint32_t desc = DescriptionOf(ctx, base, source);
  DescriptionFlag(ctx, base, u, desc);
  rex::CallVirtual(ctx, base, desc, sd::kUpdate, {Applied(u), serial});
}

// SndBUnitUpdate (r3 unit, r4 status).
void SndBUnitUpdate(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), source = SourceOf(base, u);
  SetStatus(base, rex::Low32(ctx.r4), 0);
  if (source == 0) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {1, tx::kMsgUpdateNoSource});
    return;
  }
  rex::CallGuest(ctx, base, addr::kSndBUnitApplyParams, {u, source, L(base, u + ul::kRequestSerial)});
  MarkControls(ctx, base, u, 0);
}

void Idle(uint8_t* base, uint32_t a, uint32_t b) {
  S(base, a, 0);
  S(base, b, 1);
}

// The queries: (r3 unit, r4 out a, r5 out b, r6 status); a unit not playing answers (0, 1).
void SndBUnitQueryPlayback(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), a = rex::Low32(ctx.r4), b = rex::Low32(ctx.r5);
  SetStatus(base, rex::Low32(ctx.r6), 0);
  if (!PlayingUnit(base, u)) return Idle(base, a, b);
  rex::CallGuest(ctx, base, pa::kSndBPlaybackQueryA,
                 {L(base, u + ul::kPlayback), L(base, u + ul::kUnitSerial), L(base, u + ul::kRequestSerial), a, b});
}
void SndBUnitQueryProgress(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), a = rex::Low32(ctx.r4), b = rex::Low32(ctx.r5);
  SetStatus(base, rex::Low32(ctx.r6), 0);
  if (!PlayingUnit(base, u)) return Idle(base, a, b);
  if (rex::CallGuestU32(ctx, base, pa::kSndBPlaybackQueryB,
                        {L(base, u + ul::kPlayback), L(base, u + ul::kUnitSerial), L(base, u + ul::kRequestSerial), a, b}) != 0) {
    return;
  }
  if (L(base, u + ul::kStopRequested) == 1) return Idle(base, a, b);
  rex::CallVirtual(ctx, base, DescriptionOf(ctx, base, SourceOf(base, u)), sd::kProgress, {a, b});
}
void SndBUnitGetStartResult(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3), a = rex::Low32(ctx.r4), b = rex::Low32(ctx.r5);
  SetStatus(base, rex::Low32(ctx.r6), 0);
  if (!PlayingUnit(base, u)) return Idle(base, a, b);
  S(base, a, L(base, u + ul::kStartResultA));
  S(base, b, L(base, u + ul::kStartResultB));
}

// SndBUnitSetLevel (r3 unit, f1 level, r5 status): every request of the unit takes it at once.
void SndBUnitSetLevel(PPCContext& ctx, uint8_t* base) {
  const uint32_t u = rex::Low32(ctx.r3);
  const float level = float(ctx.f1);
  SetStatus(base, rex::Low32(ctx.r5), 0);
  rex::StoreF32(base, u + ul::kLevel, level);
  ctx.f1 = double(level);
  rex::CallGuest(ctx, base, pa::kSndBPlaybackSetLevel, {L(base, u + ul::kPlayback), L(base, u + ul::kUnitSerial)});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBUnitPlay, SndBUnitPlay)
REX_GUEST_FUNCTION(addr::kSndBUnitUpdate, SndBUnitUpdate)
REX_GUEST_FUNCTION(addr::kSndBUnitApplyParams, SndBUnitApplyParams)
REX_GUEST_FUNCTION(addr::kSndBUnitQueryPlayback, SndBUnitQueryPlayback)
REX_GUEST_FUNCTION(addr::kSndBUnitQueryProgress, SndBUnitQueryProgress)
REX_GUEST_FUNCTION(addr::kSndBUnitGetStartResult, SndBUnitGetStartResult)
REX_GUEST_FUNCTION(addr::kSndBUnitSetLevel, SndBUnitSetLevel)

}  // namespace game::audio_b_modules::units
