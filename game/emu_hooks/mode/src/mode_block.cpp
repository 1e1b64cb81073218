// The mode block's queries, setters and transitions: which kind of play the emulated machine runs,
// its parameter bytes, and the two option words of the emulated program they set.
#include <bit>

#include "game/bridges/addresses.h"
#include "game/emu_hooks/hook_layout.h"
#include "game/hud/addresses.h"
#include "game/machine/addresses.h"
#include "game/shell/addresses.h"
#include "game/top_level/registry_addresses.h"
#include "mode_internal.h"
#include "rex/function_table.h"

namespace game::emu_hooks {

namespace {

// Offsets count from the start of the mode block, so the frame latch byte goes through here as
// well as flags A, B and C.
void SetFlag(uint8_t* base, uint32_t offset, uint8_t value) { rex::Store8(base, ModeField(offset), value); }
// Count and latch are cleared together: while the latch is set, ModeFrameCounterStep returns at
// once, so zeroing the count alone would not let counting begin again.
void ClearFrameCounter(uint8_t* base) {
  rex::Store32(base, ModeField(mode_block::kFrameCounter), 0);
  SetFlag(base, mode_block::kFrameLatch, 0);
}

// ---- Queries ----
void GetMode(PPCContext& ctx, uint8_t* base) { ctx.r3 = CurrentMode(base); }
void ModeIsZero(PPCContext& ctx, uint8_t* base) { ctx.r3 = CurrentMode(base) == 0; }
void ModeIsTwo(PPCContext& ctx, uint8_t* base) { ctx.r3 = CurrentMode(base) == 2; }
void ModeFlagA(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::Load8(base, ModeField(mode_block::kFlagA)); }
void ModeFlagC(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::Load8(base, ModeField(mode_block::kFlagC)); }
void ModeFrameLatch(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::Load8(base, ModeField(mode_block::kFrameLatch)); }
// Byte 2 counts only in modes 0 and 1. A result of 0 can mean another mode or a byte that really
// is 0.
void ModeLowParamByte(PPCContext& ctx, uint8_t* base) { ctx.r3 = CurrentMode(base) <= 1 ? Param(base, 2) : 0; }
// Hands out the guest address of the live parameter bytes, not a copy, so a later mode change
// shows through it. Callers have to test for 0 before reading.
void ModeFourParams(PPCContext& ctx, uint8_t* base) { ctx.r3 = CurrentMode(base) == 4 ? addr::kModeParams : 0; }
void ModeFourParamByte2(PPCContext& ctx, uint8_t* base) { ctx.r3 = CurrentMode(base) == 4 ? Param(base, 2) : 0; }
// The mode test comes first, so work RAM is peeked only in mode 4.
void ModeFourInPhase(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = CurrentMode(base) == 4 &&
           PhaseIn(rex::CallGuestU32(ctx, base, machine::addr::kWorkRamPeek8, {addr::kEmuPhaseByte}), 19, 22);
}
// Unlike ModeFourInPhase this has no mode test of its own; RecordRun is consulted only once the
// phase test has passed.
void ModeRunActiveInPhase(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = PhaseIn(rex::CallGuestU32(ctx, base, machine::addr::kWorkRamPeek8, {addr::kEmuPhaseByte}), 19, 22) &&
           RecordRun(base);
}
// Flag C, set by the restore and loaded-state transitions, lets any mode qualify. With mode 5 a
// phase byte of 18 gives 1 and 19 gives 0; in mode 0 without flag C the result is 0 whatever the
// phase.
void ModeBeforePhase19(PPCContext& ctx, uint8_t* base) {
  const uint32_t mode = CurrentMode(base);
  ctx.r3 = (mode == 2 || mode == 5 || FlagC(base)) &&
           rex::CallGuestU32(ctx, base, machine::addr::kWorkRamPeek8, {addr::kEmuPhaseByte}) <= 18;
}
// Reports the accumulated distance, but 0 during the tested phases. The stored distance is left as
// it is, so the value shows again afterwards.
void ModeBlockFloat(PPCContext& ctx, uint8_t* base) {
  const float distance = std::bit_cast<float>(rex::Load32(base, ModeField(mode_block::kDistance)));
  ctx.f1 = PhaseIn(rex::CallGuestU32(ctx, base, machine::addr::kWorkRamPeek8, {addr::kEmuPhaseByte}), 19, 21)
               ? 0.0
               : double(distance);
}
// Mode 2 leaves the answer to the parameter record, mode 4 always says 1, and modes 3 and 5 hand
// the caller's own value back, cut to 32 bits. The remaining modes give 0.
void ModeDispatchQuery(PPCContext& ctx, uint8_t* base) {
  switch (CurrentMode(base)) {
    case 2: ctx.r3 = rex::CallGuest(ctx, base, addr::kParamRecordModeTwoQuery); break;
    case 4: ctx.r3 = 1; break;
    case 3:
    case 5: ctx.r3 = uint32_t(ctx.r3); break;
    default: ctx.r3 = 0;
  }
}
// Parameter byte 0 picks the span: 0 gives 640, 1 gives 320, and anything higher gives 0, as does
// a mode that FiveParamMode rejects.
void ModeParamSpan(PPCContext& ctx, uint8_t* base) {
  const uint8_t p0 = Param(base, 0);
  ctx.r3 = !FiveParamMode(CurrentMode(base)) ? 0 : p0 == 0 ? 640 : p0 == 1 ? 320 : 0;
}
// An index of 3 or more on either side yields the neutral factor 1.0 without touching the table.
// Otherwise b picks the float: b = 2 reads the word 8 bytes into the table the image-data header
// points to.
float ParamFactor(const uint8_t* base, uint32_t a, uint32_t b) {
  if (a >= 3 || b >= 3) return 1.0f;
  const uint32_t factors = rex::Load32(base, addr::kImageDataHeader + 4 * image_data::kModeParamFactors);
  return std::bit_cast<float>(rex::Load32(base, factors + 4 * b));
}
void ModeParamFactor(PPCContext& ctx, uint8_t* base) { ctx.f1 = ParamFactor(base, uint32_t(ctx.r3), uint32_t(ctx.r4)); }
void ModeScaleValue(PPCContext& ctx, uint8_t* base) {
  // The argument is kept before any guest call, because f1 is also the return register:
  // kParamRecordScale overwrites it with the record's scale.
  const float x = float(ctx.f1);
  const uint32_t mode = CurrentMode(base);
  if (FiveParamMode(mode)) {
    const uint32_t state = uint32_t(rex::CallGuest(ctx, base, bridges::addr::kEmuStateByte501460)) & 0xFF;
    ctx.f1 = x * ParamFactor(base, state, Param(base, 1));
  } else if (mode == 2) {
    rex::CallGuest(ctx, base, addr::kParamRecordScale);
    ctx.f1 = x * float(ctx.f1);
  } else {
    ctx.f1 = x;
  }
}
void ModeAuxPairDiffers(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::Load32(base, ModeField(mode_block::kAuxPair)) != rex::Load32(base, ModeField(mode_block::kAuxPair + 4));
}
void ModeAuxPairAddress(PPCContext& ctx, uint8_t*) { ctx.r3 = ModeField(mode_block::kAuxPair); }
void ModeObjectGone(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = rex::CallGuest(ctx, base, top_level::addr::kRegistryIsAlive, {addr::kModeObject}) == 0;
}

// ---- Setters and transitions ----
void ModeApplyToMachine(PPCContext& ctx, uint8_t* base) {
  const bool five = FiveParamMode(CurrentMode(base));
  // Word A only tells whether byte 0 has reached 3, while word B carries byte 2 unchanged: bytes 0
  // and 2 holding 3 and 1 give A = 1 and B = 1; holding 2 and 1 they give A = 0 and B = 1.
  const uint32_t a = five && Param(base, 0) >= 3 ? 1 : 0;
  const uint32_t b = five ? Param(base, 2) : 0;
  rex::CallGuest(ctx, base, machine::addr::kWorkRamPoke16, {addr::kEmuOptionWordA, a});
  rex::CallGuest(ctx, base, machine::addr::kWorkRamPoke16, {addr::kEmuOptionWordB, b});
  SetFlag(base, mode_block::kFlagA, 0);
  SetFlag(base, mode_block::kFlagB, 0);
}

void ModeSet(PPCContext& ctx, uint8_t* base) {
  // Both arguments are read before the guest calls below, which reuse r3 and r4.
  const uint32_t mode = uint32_t(ctx.r3), params = uint32_t(ctx.r4);
  rex::Store32(base, addr::kModeWord, mode);
  // Five bytes are replaced; the three after them, which travel with the saved copy, keep their
  // values.
  for (uint32_t i = 0; i < mode_block::kParamBytes; ++i) rex::Store8(base, addr::kModeParams + i, rex::Load8(base, params + i));
  // Modes 2 and 3 force byte 2 to a fixed value whatever the caller passed; the other modes keep
  // the caller's byte and select their records instead. This has to come before
  // ModeApplyToMachine, which reads the parameter bytes.
  if (mode == 2) {
    rex::Store8(base, addr::kModeParams + 2, 0);
  } else if (mode == 3) {
    rex::Store8(base, addr::kModeParams + 2, 2);
  } else {
    rex::CallGuest(ctx, base, hud::addr::kRecordsSelectForMode);
  }
  rex::CallGuest(ctx, base, bridges::addr::kStateFlagsSetRecording);
  rex::CallGuest(ctx, base, addr::kModeApplyToMachine);
  ClearFrameCounter(base);
}

// The argument is the guest address of two bytes, category then index. Parameter bytes 2 to 4 keep
// their earlier values. ModeApplyToMachine is not called, so the option words stay untouched and
// flags A and B are cleared here directly.
void ModeSetTwo(PPCContext& ctx, uint8_t* base) {
  const uint32_t value = uint32_t(ctx.r3);
  rex::Store32(base, addr::kModeWord, 2);
  rex::Store8(base, addr::kModeParams + 0, rex::Load8(base, value));
  rex::Store8(base, addr::kModeParams + 1, rex::Load8(base, value + 1));
  rex::CallGuest(ctx, base, addr::kParamRecordSetUp, {value});
  rex::CallGuest(ctx, base, addr::kSpriteControlReset);
  ClearFrameCounter(base);
  SetFlag(base, mode_block::kFlagA, 0);
  SetFlag(base, mode_block::kFlagB, 0);
}

// Replaces only the first three parameter bytes. Flags A and B are cleared through
// ModeApplyToMachine; the frame counter and its latch carry over.
void ModeSetFour(PPCContext& ctx, uint8_t* base) {
  const uint32_t params = uint32_t(ctx.r3);
  rex::Store32(base, addr::kModeWord, 4);
  for (uint32_t i = 0; i < 3; ++i) rex::Store8(base, addr::kModeParams + i, rex::Load8(base, params + i));
  rex::CallGuest(ctx, base, addr::kModeApplyToMachine);
}

void ModeEnterSix(PPCContext& ctx, uint8_t* base) {
  rex::Store32(base, addr::kModeWord, 6);
  // With byte 0 below 3 and byte 2 at 0, ModeApplyToMachine writes 0 to both option words.
  const uint8_t six[mode_block::kParamBytes] = {2, 2, 0, 0, 0};
  rex::CopyToGuest(base, addr::kModeParams, six, sizeof(six));
  rex::CallGuest(ctx, base, addr::kModeApplyToMachine);
  // Asks the registry to end the countdown object; ModeObjectGone tells when it is no longer
  // alive.
  rex::CallGuest(ctx, base, top_level::addr::kRegistryRequestEnd, {addr::kModeObject});
  SetFlag(base, mode_block::kFlagC, 0);
}

// Keeps the mode word and eight bytes: the five parameters and the three behind them. There is one
// saved copy, so a second save replaces the first. Flags, frame counter and auxiliary records are
// not part of it.
void ModeSaveCurrent(PPCContext&, uint8_t* base) {
  rex::Store32(base, ModeField(mode_block::kSavedMode), CurrentMode(base));
  CopyGuestBytes(base, ModeField(mode_block::kSavedParams), addr::kModeParams, mode_block::kSavedParamBytes);
}

// Counterpart of ModeSaveCurrent. Mode word and parameters go back before ModeApplyToMachine,
// which would otherwise set the option words from the mode being left. Flag C stays at 1 until
// ModeEnterSix clears it; ModeSet and ModeSetTwo leave it alone.
void ModeRestoreSaved(PPCContext& ctx, uint8_t* base) {
  SetFlag(base, mode_block::kFlagC, 1);
  rex::Store32(base, addr::kModeWord, rex::Load32(base, ModeField(mode_block::kSavedMode)));
  CopyGuestBytes(base, addr::kModeParams, ModeField(mode_block::kSavedParams), mode_block::kSavedParamBytes);
  rex::CallGuest(ctx, base, bridges::addr::kModeAuxRecordFromState);
  rex::CallGuest(ctx, base, addr::kModeApplyToMachine);
  rex::CallGuest(ctx, base, hud::addr::kRecordsSelectDefaultForMode);
}

// Writes neither the mode word nor the parameter bytes, but takes them as already in place: the
// first two bytes serve as the category and index for the record's set-up.
void ModeUseLoadedState(PPCContext& ctx, uint8_t* base) {
  SetFlag(base, mode_block::kFlagC, 1);
  rex::CallGuest(ctx, base, bridges::addr::kModeAuxRecordFromState);
  rex::CallGuest(ctx, base, addr::kParamRecordSetUp, {addr::kModeParams});
  rex::CallGuest(ctx, base, addr::kSpriteControlReset);
}

void ModeSetAuxRecord(PPCContext& ctx, uint8_t* base) {
  CopyGuestBytes(base, ModeField(mode_block::kAuxRecord), uint32_t(ctx.r3), mode_block::kAuxRecordSize);
}
void ModeSetAuxPair(PPCContext& ctx, uint8_t* base) {
  CopyGuestBytes(base, ModeField(mode_block::kAuxPair), uint32_t(ctx.r3), mode_block::kAuxPairSize);
}
void ModeSetFlagB(PPCContext&, uint8_t* base) { SetFlag(base, mode_block::kFlagB, 1); }

// Does nothing once the latch is set, so a finished count survives this call; ModeSet and
// ModeSetTwo clear it unconditionally.
void ModeFrameCounterReset(PPCContext&, uint8_t* base) {
  if (rex::Load8(base, ModeField(mode_block::kFrameLatch)) == 0) ClearFrameCounter(base);
}
// Counts calls made while the phase byte is 22. Calls in other phases neither add to the count nor
// reset it.
void ModeFrameCounterStep(PPCContext& ctx, uint8_t* base) {
  if (rex::Load8(base, ModeField(mode_block::kFrameLatch)) != 0 ||
      rex::CallGuestU32(ctx, base, machine::addr::kWorkRamPeek8, {addr::kEmuPhaseByte}) != 22)
    return;
  const int32_t count = int32_t(rex::Load32(base, ModeField(mode_block::kFrameCounter))) + 1;
  rex::Store32(base, ModeField(mode_block::kFrameCounter), uint32_t(count));
  // Starting from 0, the 24th counted call sets the latch. Later calls leave at the first test, so
  // the count rests at 24 and the mode 3 sprite is requested once per count.
  if (count < 24) return;
  SetFlag(base, mode_block::kFrameLatch, 1);
  if (CurrentMode(base) == 3) rex::CallGuest(ctx, base, shell::addr::kEmuSpriteShow, {3});
}

// Works on three bytes at the caller's address, as does ParamTripleDefault; the live parameter
// bytes change only if that address is theirs.
void ParamTripleClear(PPCContext& ctx, uint8_t* base) { rex::FillGuest(base, uint32_t(ctx.r3), 0, 3); }
void ParamTripleDefault(PPCContext& ctx, uint8_t* base) {
  const uint8_t triple[3] = {0, 2, 0};
  rex::CopyToGuest(base, uint32_t(ctx.r3), triple, 3);
}

}  // namespace

// Ties each routine to its guest address. Calls between them, such as ModeSet reaching
// ModeApplyToMachine, also go by address, so a new routine needs an entry here as well as its
// constant in addresses.h.
REX_GUEST_FUNCTION(addr::kGetMode, GetMode)
REX_GUEST_FUNCTION(addr::kModeIsZero, ModeIsZero)
REX_GUEST_FUNCTION(addr::kModeIsTwo, ModeIsTwo)
REX_GUEST_FUNCTION(addr::kModeFlagA, ModeFlagA)
REX_GUEST_FUNCTION(addr::kModeFlagC, ModeFlagC)
REX_GUEST_FUNCTION(addr::kModeFrameLatch, ModeFrameLatch)
REX_GUEST_FUNCTION(addr::kModeLowParamByte, ModeLowParamByte)
REX_GUEST_FUNCTION(addr::kModeFourParams, ModeFourParams)
REX_GUEST_FUNCTION(addr::kModeFourParamByte2, ModeFourParamByte2)
REX_GUEST_FUNCTION(addr::kModeFourInPhase, ModeFourInPhase)
REX_GUEST_FUNCTION(addr::kModeRunActiveInPhase, ModeRunActiveInPhase)
REX_GUEST_FUNCTION(addr::kModeBeforePhase19, ModeBeforePhase19)
REX_GUEST_FUNCTION(addr::kModeBlockFloat, ModeBlockFloat)
REX_GUEST_FUNCTION(addr::kModeDispatchQuery, ModeDispatchQuery)
REX_GUEST_FUNCTION(addr::kModeParamSpan, ModeParamSpan)
REX_GUEST_FUNCTION(addr::kModeParamFactor, ModeParamFactor)
REX_GUEST_FUNCTION(addr::kModeScaleValue, ModeScaleValue)
REX_GUEST_FUNCTION(addr::kModeAuxPairDiffers, ModeAuxPairDiffers)
REX_GUEST_FUNCTION(addr::kModeAuxPairAddress, ModeAuxPairAddress)
REX_GUEST_FUNCTION(addr::kModeObjectGone, ModeObjectGone)
REX_GUEST_FUNCTION(addr::kModeApplyToMachine, ModeApplyToMachine)
REX_GUEST_FUNCTION(addr::kModeSet, ModeSet)
REX_GUEST_FUNCTION(addr::kModeSetTwo, ModeSetTwo)
REX_GUEST_FUNCTION(addr::kModeSetFour, ModeSetFour)
REX_GUEST_FUNCTION(addr::kModeEnterSix, ModeEnterSix)
REX_GUEST_FUNCTION(addr::kModeSaveCurrent, ModeSaveCurrent)
REX_GUEST_FUNCTION(addr::kModeRestoreSaved, ModeRestoreSaved)
REX_GUEST_FUNCTION(addr::kModeUseLoadedState, ModeUseLoadedState)
REX_GUEST_FUNCTION(addr::kModeSetAuxRecord, ModeSetAuxRecord)
REX_GUEST_FUNCTION(addr::kModeSetAuxPair, ModeSetAuxPair)
REX_GUEST_FUNCTION(addr::kModeSetFlagB, ModeSetFlagB)
REX_GUEST_FUNCTION(addr::kModeFrameCounterReset, ModeFrameCounterReset)
REX_GUEST_FUNCTION(addr::kModeFrameCounterStep, ModeFrameCounterStep)
REX_GUEST_FUNCTION(addr::kParamTripleClear, ParamTripleClear)
REX_GUEST_FUNCTION(addr::kParamTripleDefault, ParamTripleDefault)

}  // namespace game::emu_hooks
