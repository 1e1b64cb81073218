// The mode's frame logic: what moves a run along with the emulated program once per emulated frame
// (phase watch, run finish, restart), the copies of the mode block into the emulated program's
// memory, the counted events, the distance the player's object covers and the awards, and the two
// label formatters of the screens.
#include <bit>
#include <cmath>
#include <string>

#include "game/bridges/addresses.h"
#include "game/core/addresses.h"
#include "game/emu_hooks/hook_layout.h"
#include "game/hud/addresses.h"
#include "game/input/addresses.h"
#include "game/machine/addresses.h"
#include "game/resources/addresses.h"
#include "game/scenes/addresses.h"
#include "game/screens/addresses.h"
#include "game/shell/addresses.h"
#include "guest/containers.h"
#include "mode_internal.h"
#include "rex/function_table.h"
#include "rex/guest_range.h"

namespace game::emu_hooks {
namespace {

// Steers the emulated program from outside: state kept in the mode block is combined with values
// peeked from and poked into the program's work RAM, and other services are reached as guest calls
// by address. ModeFrameUpdate compares two phase bytes to notice a change, and from that finishes
// a run or, when a one-shot flag asks, restarts it. It also counts down the cooldown that
// ModeEventCount sets. The distance total and the line award both start from the player's
// position, found through a pointer word in work RAM. Arguments arrive in r3 to r5, and a float
// argument or result travels in f1.
constexpr uint32_t kOptionsEventCounter = 24;  // 32-bit word of options record 0
constexpr uint32_t kEventAward = 11;
constexpr uint32_t kEventAwardCount = 100;
constexpr uint32_t kLineAwardNumber = 4;
constexpr uint32_t kEventCooldownFrames = 2;
constexpr uint32_t kEventVibrationEffect = 18;
constexpr uint32_t kFinishedSpriteSlot = 200;
constexpr uint32_t kPlaceholderLength = 8;

// The peek hands back the raw 32-bit word, so the bits are reinterpreted, not converted:
// 0x3F800000 becomes 1.0.
float PeekFloat(PPCContext& ctx, uint8_t* base, uint32_t address) {
  const uint32_t bits = rex::CallGuestU32(ctx, base, mc::kWorkRamPeek32, {address});
  return std::bit_cast<float>(bits);
}
uint8_t Flag(const uint8_t* base, uint32_t offset) { return rex::Load8(base, ModeField(offset)); }
void SetFlag(uint8_t* base, uint32_t offset, uint8_t v) { rex::Store8(base, ModeField(offset), v); }
// The argument is a word index, not a byte offset: word 3 is read at the header plus 12.
uint32_t HeaderWord(const uint8_t* base, uint32_t word) { return rex::Load32(base, addr::kImageDataHeader + 4 * word); }

// ---- Chains, awards and the copies into the emulated program ----

// r3 = emulated address holding the first record's address, r4 = record count.
void EmuChainClearTopBit(PPCContext& ctx, uint8_t* base) {
  const uint32_t head = uint32_t(ctx.r3), count = uint32_t(ctx.r4);
  // A zero count returns before the head is read, so an empty chain needs no valid head address.
  if (count == 0) return;
  uint32_t record = rex::CallGuestU32(ctx, base, mc::kWorkRamPeek32, {head});
  for (uint32_t i = 0; i < count; ++i) {
    // Drops bit 31 of the record's first word and keeps the rest: 0x80000012 becomes 0x00000012.
    rex::CallGuest(ctx, base, mc::kWorkRamPoke32,
                   {record, uint32_t(rex::CallGuestU32(ctx, base, mc::kWorkRamPeek32, {record}) & 0x7FFFFFFFu)});
    // The word at +8 is the byte distance to the next record, added to the current address and not
    // followed as a pointer. Only the count ends the walk; no end marker is looked for.
    record += rex::CallGuestU32(ctx, base, mc::kWorkRamPeek32, {record + 8});
  }
}

void GrantAward(PPCContext& ctx, uint8_t* base, uint32_t award) {
  // The profile save is marked pending only when the award call returns nonzero, so a call that
  // returns 0 asks for no save.
  if (rex::CallGuest(ctx, base, shell::addr::kAwardAchievement, {award, uint32_t(-1)}) != 0)
    rex::CallGuest(ctx, base, screens::addr::kSetProfileSavePending, {1});
}
void AwardForActiveUser(PPCContext& ctx, uint8_t* base) { GrantAward(ctx, base, uint32_t(ctx.r3)); }
// The screens' forward of a value to the application's request routine for the active user: when the
// routine takes it, the screen manager's change request follows, as for an award.
void ModeForwardToScreen(PPCContext& ctx, uint8_t* base) { GrantAward(ctx, base, uint32_t(ctx.r3)); }

void ModeAuxRecordToMachine(PPCContext& ctx, uint8_t* base) {
  const uint32_t aux = ModeField(mode_block::kAuxRecord);
  // Each field is poked at its own width: two bytes, two words, then a half. This first byte is
  // the one ModeLineAward later tests for 2.
  rex::CallGuest(ctx, base, mc::kWorkRamPoke8, {addr::kEmuAuxStateByte, rex::Load8(base, aux + aux_record::kStateByte)});
  rex::CallGuest(ctx, base, mc::kWorkRamPoke8,
                 {addr::kEmuAuxSecondByte, rex::Load8(base, aux + aux_record::kSecondByte)});
  rex::CallGuest(ctx, base, mc::kWorkRamPoke32, {addr::kEmuAuxWordA, rex::Load32(base, aux + aux_record::kWordA)});
  rex::CallGuest(ctx, base, mc::kWorkRamPoke32, {addr::kEmuAuxWordB, rex::Load32(base, aux + aux_record::kWordB)});
  rex::CallGuest(ctx, base, mc::kWorkRamPoke16, {addr::kEmuAuxHalf, rex::Load16(base, aux + aux_record::kHalf)});
}

// The run's start: each set-up acts only in its own mode (the record run's recording, mode 0's rewind,
// mode 3's notifications, mode 4's sequence).
void ModeParamsToMachine(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, mc::kWorkRamPoke32, {addr::kEmuAuxHalf, uint32_t(Param(base, 4) != 0 ? 1 : 0)});
  if (RecordRun(base)) rex::CallGuest(ctx, base, bridges::addr::kRunStartBridge);
  if (CurrentMode(base) == 0) rex::CallGuest(ctx, base, bridges::addr::kRewindPrepare);
  // RestartRun makes this same pair of calls in the same order, so a change to how a run begins
  // has to be made in both places.
  rex::CallGuest(ctx, base, shell::addr::kEmuRunNotifyReset);
  rex::CallGuest(ctx, base, input::addr::kModeFourApplyParams);
  rex::Store32(base, ModeField(mode_block::kAuxPair), 0);
  rex::Store32(base, ModeField(mode_block::kAuxPair) + 4, 0);
}

// r3 = nonzero to submit the run's result.
void ModeConditionalUpdate(PPCContext& ctx, uint8_t* base) {
  // Taken from r3 before the calls below, which run on the same register context.
  const uint32_t submit = uint32_t(ctx.r3);
  if (RecordRun(base)) rex::CallGuest(ctx, base, bridges::addr::kRecordingCancel);
  if (CurrentMode(base) == 0) rex::CallGuest(ctx, base, bridges::addr::kRewindReleaseBuffers);
  // The argument is 1 here and 0 in ModeRunFinish, which is how the shared routine can tell the
  // two endings apart.
  if (submit != 0) rex::CallGuest(ctx, base, hud::addr::kRecordsSubmitResult, {1});
}

// ---- The frame step and the run's finish ----

void ModeRunFinish(PPCContext& ctx, uint8_t* base) {
  if (RecordRun(base)) {
    rex::CallGuest(ctx, base, bridges::addr::kStateFlagsClear);
    // RecordRun requires this flag in mode 2 but not in mode 1, so the test matters for mode 1,
    // where a run may finish with the flag clear.
    if (FlagC(base)) rex::CallGuest(ctx, base, resources::addr::kSpriteSlotReset, {kFinishedSpriteSlot});
  }
  if (CurrentMode(base) == 0) rex::CallGuest(ctx, base, bridges::addr::kRewindFinish);
  // ParamGoalsEvaluate pokes the same word with 1 when its goals are met, but the mode test limits
  // these two calls to mode 1.
  if (!FlagC(base) && rex::CallGuestU32(ctx, base, mc::kWorkRamPeek32, {addr::kEmuFlagWord5010D8}) != 0 &&
      CurrentMode(base) == 1) {
    rex::CallGuest(ctx, base, bridges::addr::kStateBlobSaveWantedUpdate);
    rex::CallGuest(ctx, base, bridges::addr::kModeAuxPairFromRecordTable);
  }
  rex::CallGuest(ctx, base, hud::addr::kRecordsSubmitResult, {0});
  rex::CallGuest(ctx, base, shell::addr::kRunFinishStatistics);
}

void RestartRun(PPCContext& ctx, uint8_t* base) {
  if (RecordRun(base)) rex::CallGuest(ctx, base, bridges::addr::kRecordingRestart);
  // Zeroes the whole mode 2 block, so the goal flags, the countdown and the threshold track begin
  // again with the run.
  if (CurrentMode(base) == 2) rex::CallGuest(ctx, base, addr::kSpriteControlReset);
  rex::CallGuest(ctx, base, shell::addr::kEmuRunNotifyReset);
  rex::CallGuest(ctx, base, input::addr::kModeFourApplyParams);
  rex::Store32(base, ModeField(mode_block::kFrameCounter), 0);
  SetFlag(base, mode_block::kFrameLatch, 0);
  // Both phase bytes receive the same value. Were only one written, the next ModeFrameUpdate would
  // find them different and treat the restart as a phase change.
  rex::CallGuest(ctx, base, mc::kWorkRamPoke8, {addr::kEmuPhaseByteB, 19});
  rex::CallGuest(ctx, base, mc::kWorkRamPoke8, {addr::kEmuPhaseByte, 19});
  for (uint32_t half : addr::kEmuRestartHalves) rex::CallGuest(ctx, base, mc::kWorkRamPoke16, {half, 0});
  // Each entry is a pair of head address and record count, the two arguments EmuChainClearTopBit
  // expects.
  for (const auto& chain : addr::kEmuRestartChains) rex::CallGuest(ctx, base, addr::kEmuChainClearTopBit, {chain[0], chain[1]});
  rex::CallGuest(ctx, base, input::addr::kPlayerVibrationStop, {0, uint32_t(-1)});
  // The argument list of a guest call carries integers, so the float is placed in f1 by hand,
  // directly before the call that takes it.
  ctx.f1 = 0.0;
  rex::CallGuest(ctx, base, input::addr::kPlayerPadSetFloat, {0, 0});
  rex::CallGuest(ctx, base, input::addr::kPlayerPadHookCall, {0, 0});
}

void ModeFrameUpdate(PPCContext& ctx, uint8_t* base) {
  // Both bytes are sampled once at the top. The restart test further down uses this value of a,
  // even if the calls in between have changed the byte.
  const uint32_t a = rex::CallGuestU32(ctx, base, mc::kWorkRamPeek8, {addr::kEmuPhaseByte});
  const uint32_t b = rex::CallGuestU32(ctx, base, mc::kWorkRamPeek8, {addr::kEmuPhaseByteB});
  if (b != a) {
    const uint32_t mode = CurrentMode(base);
    if ((mode == 0 || mode == 5) && Param(base, 3) != 0 && (b == 19 || b == 29)) SetFlag(base, mode_block::kFlagA, 1);
    // Only a difference between the bytes leads here; with both at 25 nothing happens. This branch
    // does not level them, so the finish runs again on each update that still finds b at 25 and a
    // different.
    if (b == 25) rex::CallGuest(ctx, base, addr::kModeRunFinish);
  }
  rex::CallGuest(ctx, base, hud::addr::kModeFourFrameStep);
  if (Flag(base, mode_block::kFlagB) != 0) {
    // The request is cleared before the phase is tested, so one made outside phases 22, 24 and 26
    // is dropped and does not wait for a later phase.
    SetFlag(base, mode_block::kFlagB, 0);
    if (a == 22 || a == 24 || a == 26) RestartRun(ctx, base);
  }
  const uint32_t cooldown = rex::Load32(base, ModeField(mode_block::kEventCooldown));
  // The count stops at zero; without the test above it would wrap to a huge value and block event
  // counting.
  if (cooldown != 0) rex::Store32(base, ModeField(mode_block::kEventCooldown), cooldown - 1);
}

// r3 = the entry byte of the emulated object.
void ModeEventCount(PPCContext& ctx, uint8_t* base) {
  const uint32_t entry = uint32_t(ctx.r3);
  // The mark is set even during the cooldown, which holds back only the count, the award and the
  // sprite check.
  if (CurrentMode(base) == 2) rex::CallGuest(ctx, base, addr::kSpriteMarkSet, {entry});
  if (rex::Load32(base, ModeField(mode_block::kEventCooldown)) == 0) {
    const uint32_t counter = uint32_t(rex::CallGuest(ctx, base, shell::addr::kOptionsRecord0)) + kOptionsEventCounter;
    const uint32_t count = rex::Load32(base, counter) + 1;
    rex::Store32(base, counter, count);
    // The comparison is not for equality, so an award held back or refused at the 100th event is
    // tried again at the 101st and after. The counter is stored first and so advances whether or
    // not the award is granted.
    if (count >= kEventAwardCount && rex::CallGuest(ctx, base, bridges::addr::kStateFlagsFirstOnly) == 0)
      GrantAward(ctx, base, kEventAward);
    rex::CallGuest(ctx, base, shell::addr::kEmuObjectSpriteCheck);
  }
  // Set for uncounted events as well, so a burst keeps renewing it: events on three successive
  // frames count once, and the next one counts after two updates without an event.
  rex::Store32(base, ModeField(mode_block::kEventCooldown), kEventCooldownFrames);
  ctx.f1 = 1.0;
  rex::CallGuest(ctx, base, addr::kVibrationStart, {kEventVibrationEffect, 1});
}

// ---- Distance and the line award ----

struct Vec3 {
  float x, y, z;
};

// The object pointer is read afresh on each call, so the position follows the object the program
// currently points to.
Vec3 PlayerPosition(PPCContext& ctx, uint8_t* base) {
  const uint32_t record =
      rex::CallGuestU32(ctx, base, mc::kWorkRamPeek32, {addr::kEmuObjectPointerWord}) + player_record::kPosition;
  return {PeekFloat(ctx, base, record), PeekFloat(ctx, base, record + 4), PeekFloat(ctx, base, record + 8)};
}
void StoreVec(uint8_t* base, uint32_t at, const Vec3& v) {
  rex::StoreF32(base, at, v.x);
  rex::StoreF32(base, at + 4, v.y);
  rex::StoreF32(base, at + 8, v.z);
}
Vec3 LoadVec(const uint8_t* base, uint32_t at) { return {rex::LoadF32(base, at), rex::LoadF32(base, at + 4), rex::LoadF32(base, at + 8)}; }
// Rounded after every step, as the console's single-precision unit does without fused steps.
float Dot(const Vec3& a, const Vec3& b) {
  const float xy = a.x * b.x + a.y * b.y;
  return xy + a.z * b.z;
}
Vec3 Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// r3 = three floats out.
void EmuPlayerPosition(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3);
  StoreVec(base, out, PlayerPosition(ctx, base));
}

void DistanceAccumulate(PPCContext& ctx, uint8_t* base, uint32_t record) {
  const Vec3 p = PlayerPosition(ctx, base);
  // A nonzero gate skips the addition but not the position store below.
  if (rex::CallGuestU32(ctx, base, mc::kWorkRamPeek32, {addr::kEmuDistanceGate}) == 0) {
    const Vec3 d = Sub(p, LoadVec(base, record + 4));
    // Adds the straight-line length of the step: moving from (0, 0, 0) to (3, 0, 4) adds 5.
    rex::StoreF32(base, record, rex::LoadF32(base, record) + std::sqrt(Dot(d, d)));
  }
  // Stored whether or not the step counted, so movement made while the gate was nonzero is not
  // added as one long jump afterwards.
  StoreVec(base, record + 4, p);
}
// r3 = record: a float total, then x, y, z.
void ModeDistanceAccumulate(PPCContext& ctx, uint8_t* base) { DistanceAccumulate(ctx, base, uint32_t(ctx.r3)); }

void DistanceReset(PPCContext& ctx, uint8_t* base) {
  rex::StoreF32(base, ModeField(mode_block::kDistance), 0.0f);
  // DistanceAccumulate looks for the last position 4 bytes after the total, so kLastPosition has
  // to stay directly behind kDistance in the block.
  StoreVec(base, ModeField(mode_block::kLastPosition), PlayerPosition(ctx, base));
}
void ModeDistanceStep(PPCContext& ctx, uint8_t* base) {
  // Phase 21 holds the total at zero, and phase 22 adds to it or resets it as the bridge test
  // decides. Other phases touch neither field, so the total can still be read once phase 22 is
  // over.
  const uint32_t phase = rex::CallGuestU32(ctx, base, mc::kWorkRamPeek8, {addr::kEmuPhaseByte});
  if (phase == 21) {
    DistanceReset(ctx, base);
  } else if (phase == 22) {
    if (rex::CallGuest(ctx, base, bridges::addr::kBridgeTestPhase21Or22) != 0)
      DistanceAccumulate(ctx, base, ModeField(mode_block::kDistance));
    else
      DistanceReset(ctx, base);
  }
}

constexpr uint32_t kLineSectionFirst = 735, kLineSectionLast = 736;

// Projects the player's position onto a line segment and returns the squared distance to it. The
// result is -1 when the player is in another section or beyond either end, so callers must test
// for a negative value first.
float LineDistanceSq(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = rex::CallGuestU32(ctx, base, mc::kWorkRamPeek32, {addr::kEmuObjectPointerWord});
  const uint32_t section =
      rex::CallGuestU32(ctx, base, mc::kWorkRamPeek32, {record + player_record::kSection});
  if (section != kLineSectionFirst && section != kLineSectionLast) return -1.0f;
  // The record holds end a, end b at +12, the x part of a - b at +24 and the squared length at
  // +28. The last two are stored, not computed here, so they must agree with the end points.
  const uint32_t line = HeaderWord(base, image_data::kLineAward);
  const Vec3 a = LoadVec(base, line), b = LoadVec(base, line + 12);
  const Vec3 d{rex::LoadF32(base, line + 24), a.y - b.y, a.z - b.z};
  const float length_sq = rex::LoadF32(base, line + 28);
  const Vec3 w = Sub(PlayerPosition(ctx, base), b);
  const float s = Dot(w, d);
  // Strictly between 0 and the squared length means the nearest point lies between the ends. A
  // zero length leaves no valid s, so the division below is not reached, and a NaN is turned away
  // too.
  if (!(s > 0.0f && s < length_sq)) return -1.0f;
  // With d = (10, 0, 0), a squared length of 100 and w = (5, 0.5, 0), s is 50 and the result is
  // 25.25 - 50 * 0.5 = 0.25.
  return Dot(w, w) - s * (s / length_sq);
}
void EmuLineDistanceSq(PPCContext& ctx, uint8_t* base) { ctx.f1 = double(LineDistanceSq(ctx, base)); }

void ModeLineAward(PPCContext& ctx, uint8_t* base) {
  if (CurrentMode(base) != 0 || rex::CallGuestU32(ctx, base, mc::kWorkRamPeek8, {addr::kEmuAuxStateByte}) != 2) return;
  const float r = LineDistanceSq(ctx, base);
  // Accepts 0 to 1 inclusive. One squared is one, so this means within one unit of the line
  // without taking a root. Nothing here remembers a grant, so it is requested on each call that
  // qualifies.
  if (!(r < 0.0f || r > 1.0f)) GrantAward(ctx, base, kLineAwardNumber);
}

// ---- The machine task's display step and the formatters ----

void MachineDisplayStep(PPCContext& ctx, uint8_t* base) {
  rex::CallGuest(ctx, base, shell::addr::kHudTextStep);
  rex::CallGuest(ctx, base, hud::addr::kModeFourDisplayStep);
  rex::CallGuest(ctx, base, scenes::addr::kStandingsOverlayDraw);
}

// r3 = out string, r4 = letter index 0-2, r5 = n. An index past the three letters leaves the string
// empty rather than reading past the letter table.
void FormatLetterNumber(PPCContext& ctx, uint8_t* base) {
  static constexpr char kLetters[3] = {'B', 'A', 'E'};
  const uint32_t out = uint32_t(ctx.r3), index = uint32_t(ctx.r4), n = uint32_t(ctx.r5);
  if (index >= 3) {
    guest::GuestString(ctx, base, out).Construct();
    return;
  }
  // The number arrives counted from zero: index 0 with n = 4 passes 'B' and 5 to the format text.
  rex::CallGuest(ctx, base, core::addr::kStringFormat, {out, HeaderWord(base, image_data::kLabelFormat), uint32_t(kLetters[index]), n + 1});
}

// r3 = out string, r4 = time in 1/64 seconds.
void FormatTimeMinSecHundredths(PPCContext& ctx, uint8_t* base) {
  const uint32_t out = uint32_t(ctx.r3), time = uint32_t(ctx.r4);
  // These two values stand for no time and select the placeholder text.
  if (time == 0xFFFFFFFFu || time == 0x7FFFFFFFu) {
    const uint32_t text = HeaderWord(base, image_data::kTimePlaceholder);
    std::string placeholder;
    // The copy ends at a zero byte, at eight characters or at the first unreadable address, so a
    // bad header word gives a short or empty string.
    for (uint32_t i = 0; i < kPlaceholderLength && rex::GuestRangeAccessible(text + i, 1); ++i) {
      const char c = char(rex::Load8(base, text + i));
      if (c == 0) break;
      placeholder.push_back(c);
    }
    guest::GuestString s(ctx, base, out);
    s.Construct();
    s.Assign(placeholder);
    return;
  }
  // The product is 64-bit because time * 100 leaves 32 bits from 42949673 upwards. A time of 5000
  // gives 7812 hundredths, the half being cut off, and so 1 minute, 18 seconds and 12 hundredths.
  // Minutes do not wrap at 60.
  const uint64_t c = uint64_t(time) * 100 / 64;
  const uint32_t minutes = uint32_t(c / 6000), seconds = uint32_t(c / 100 % 60), hundredths = uint32_t(c % 100);
  rex::CallGuest(ctx, base, core::addr::kStringFormat, {out, HeaderWord(base, image_data::kTimeFormat), minutes, seconds, hundredths});
}

}  // namespace

// These lines tie each function to its guest address, which is how calls made by address, such as
// the run finish in ModeFrameUpdate, arrive at the code above.
REX_GUEST_FUNCTION(addr::kEmuChainClearTopBit, EmuChainClearTopBit)
REX_GUEST_FUNCTION(addr::kAwardForActiveUser, AwardForActiveUser)
REX_GUEST_FUNCTION(addr::kModeForwardToScreen, ModeForwardToScreen)
REX_GUEST_FUNCTION(addr::kModeAuxRecordToMachine, ModeAuxRecordToMachine)
REX_GUEST_FUNCTION(addr::kModeParamsToMachine, ModeParamsToMachine)
REX_GUEST_FUNCTION(addr::kModeConditionalUpdate, ModeConditionalUpdate)
REX_GUEST_FUNCTION(addr::kModeRunFinish, ModeRunFinish)
REX_GUEST_FUNCTION(addr::kModeFrameUpdate, ModeFrameUpdate)
REX_GUEST_FUNCTION(addr::kModeEventCount, ModeEventCount)
REX_GUEST_FUNCTION(addr::kEmuPlayerPosition, EmuPlayerPosition)
REX_GUEST_FUNCTION(addr::kModeDistanceAccumulate, ModeDistanceAccumulate)
REX_GUEST_FUNCTION(addr::kModeDistanceStep, ModeDistanceStep)
REX_GUEST_FUNCTION(addr::kEmuLineDistanceSq, EmuLineDistanceSq)
REX_GUEST_FUNCTION(addr::kModeLineAward, ModeLineAward)
REX_GUEST_FUNCTION(addr::kMachineDisplayStep, MachineDisplayStep)
REX_GUEST_FUNCTION(addr::kFormatLetterNumber, FormatLetterNumber)
REX_GUEST_FUNCTION(addr::kFormatTimeMinSecHundredths, FormatTimeMinSecHundredths)

}  // namespace game::emu_hooks
