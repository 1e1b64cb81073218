// Mode 2's goals, start countdown and mark entries over the sprite-control block. The goal flags
// stay set once set, until the block is reset.
#include <cstdlib>

#include "game/bridges/addresses.h"
#include "game/cpu/addresses.h"
#include "game/emu_hooks/hook_layout.h"
#include "game/emu_hooks/param_layout.h"
#include "game/machine/addresses.h"
#include "mode_internal.h"
#include "rex/function_table.h"
#include "rex/guest_range.h"

namespace game::emu_hooks {
namespace {

// Judges a mode 2 run against three goals, described by small records of a kind word and its
// values, and keeps the outcome in one block of guest memory. ParamGoalsEvaluate steps the
// threshold track, refreshes goal A's flag, then tries C, B and the fallbacks, and passes a result
// on to the emulated program through work RAM and a register. The countdown and the start gate
// share the block's countdown field. MarkEntry works apart from the block and fills registers for
// an emulated call from a table.
uint32_t Block(uint32_t offset) { return addr::kSpriteControlBlock + offset; }
// The register file's address is asked for on each read, and n counts 4-byte registers.
uint32_t Register(PPCContext& ctx, uint8_t* base, uint32_t n) {
  return rex::Load32(base, uint32_t(rex::CallGuest(ctx, base, cpu::addr::kEmuRegisters)) + 4 * n);
}

void ParamGoalBMet(PPCContext& ctx, uint8_t* base) {
  const uint32_t goal = uint32_t(ctx.r3);
  const uint32_t kind = rex::Load32(base, goal), value = rex::Load32(base, goal + 4), extra = rex::Load32(base, goal + 8);
  const bool reached = rex::Load8(base, Block(sprite_block::kGoalAReached)) != 0;
  const bool done = rex::Load8(base, Block(sprite_block::kTrack + sprite_block::kTrackDone)) != 0;
  const uint32_t counter = rex::Load32(base, Block(sprite_block::kGoalCounter));
  // Kept as a lambda so that work RAM is read only for kinds 2 and 8, which need the count.
  const auto object_count = [&] {
    return rex::CallGuestU32(
        ctx, base, machine::addr::kWorkRamPeek8,
        {uint32_t(rex::CallGuestU32(ctx, base, machine::addr::kWorkRamPeek32, {addr::kEmuObjectPointerWord}) +
                  emu_object::kObjectCount)});
  };
  bool met = false;
  // Kinds 0 to 3 need goal A reached as well, while 4 to 8 stand alone. An unknown kind is not
  // met.
  switch (kind) {
    case 0: met = reached; break;
    case 1: met = reached && done; break;
    case 2: met = reached && object_count() == 0; break;
    case 3: met = reached && counter >= value; break;
    case 4: met = done; break;
    case 5: met = counter >= value; break;
    case 6: met = rex::CallGuest(ctx, base, addr::kSpriteMarksComplete, {0}) != 0; break;
    case 7: met = rex::CallGuest(ctx, base, addr::kModeFrameLatch, {0}) != 0; break;
    // This kind compares with the record's third word, not the second: an extra of 1 is met only
    // when the count is 0.
    case 8: met = object_count() < extra; break;
    default: break;
  }
  ctx.r3 = met;
}

void ParamGoalCMet(PPCContext& ctx, uint8_t* base) {
  const uint32_t goal = uint32_t(ctx.r3);
  const uint32_t kind = rex::Load32(base, goal), value = rex::Load32(base, goal + 4);
  if (kind == 1) {
    // Kind 1 is bit 5 (0x20) of the object's status half, reduced to 0 or 1.
    ctx.r3 = (rex::CallGuestU32(
                  ctx, base, machine::addr::kWorkRamPeek16,
                  {uint32_t(rex::CallGuestU32(ctx, base, machine::addr::kWorkRamPeek32, {addr::kEmuObjectPointerWord}) +
                            emu_object::kStatusBits)}) >>
              5) &
             1;
  } else {
    // Kind 2 holds while the counter is below the value: with 10 it is true at 9 and false at 10.
    // Other kinds give 0.
    ctx.r3 = kind == 2 && rex::Load32(base, Block(sprite_block::kGoalCounter)) < value;
  }
}

void ThresholdTrackStep(PPCContext& ctx, uint8_t* base) {
  const uint32_t track = uint32_t(ctx.r3);
  const uint32_t object = rex::CallGuestU32(ctx, base, machine::addr::kWorkRamPeek32, {addr::kEmuObjectPointerWord});
  const int16_t value =
      int16_t(rex::CallGuestU32(ctx, base, machine::addr::kWorkRamPeek16, {object + emu_object::kTrackValue}));
  // The magnitude is taken in 32 bits, so -32768 becomes 32768 and does not overflow.
  const uint32_t a = uint16_t(std::abs(int32_t(value)));
  switch (rex::Load32(base, track + sprite_block::kTrackState)) {
    case 0:
      // Entry needs 2730 but staying needs only 910, so a small dip does not cancel the track.
      if (rex::CallGuestU32(ctx, base, machine::addr::kWorkRamPeek8, {object + emu_object::kTrackEnable}) != 0 &&
          a >= 2730) {
        rex::Store32(base, track + sprite_block::kTrackState, 1);
        rex::Store32(base, track + sprite_block::kTrackCount, 0);
      }
      break;
    case 1:
      if (a < 910) {
        rex::Store32(base, track + sprite_block::kTrackState, 0);
      } else {
        const int32_t count = int32_t(rex::Load32(base, track + sprite_block::kTrackCount)) + 1;
        rex::Store32(base, track + sprite_block::kTrackCount, uint32_t(count));
        // The count starts at 0 and is raised first, so the first step that holds completes the
        // track. Values of 3000 then 1000 set the done flag, while 3000 then 900 return to state
        // 0. State 2 has no case, so the track rests there until the block is reset.
        if (count > 0) {
          rex::Store8(base, track + sprite_block::kTrackDone, 1);
          rex::Store32(base, track + sprite_block::kTrackState, 2);
        }
      }
      break;
    default: break;
  }
}

void ParamGoalsEvaluate(PPCContext& ctx, uint8_t* base) {
  // Stepped first because goal B's kinds 1 and 4 read the done flag it may set.
  rex::CallGuest(ctx, base, addr::kThresholdTrackStep, {Block(sprite_block::kTrack)});
  const bool reached =
      rex::CallGuest(ctx, base, addr::kParamGoalAMet, {addr::kParamRecord + param_record::kGoalAKind}) != 0;
  // Rewritten on every evaluation, unlike the met and failed flags, and stored before goal B is
  // judged because ParamGoalBMet reads it from the block.
  rex::Store8(base, Block(sprite_block::kGoalAReached), reached);
  const bool first_only = rex::CallGuest(ctx, base, bridges::addr::kStateFlagsFirstOnly, {0}) != 0;
  // Goal C is asked before goal B, so when both hold in one evaluation it is recorded as a
  // failure.
  if (rex::CallGuest(ctx, base, addr::kParamGoalCMet, {addr::kParamRecord + param_record::kGoalCKind}) != 0) {
    rex::Store8(base, Block(sprite_block::kGoalFailed), 1);
  } else if (rex::CallGuest(ctx, base, addr::kParamGoalBMet, {addr::kParamRecord + param_record::kGoalBKind}) != 0) {
    rex::Store8(base, Block(sprite_block::kGoalMet), 1);
  } else if (first_only) {
    if (rex::CallGuest(ctx, base, bridges::addr::kPlaybackAtEnd, {0}) != 0) {
      const uint32_t record = uint32_t(rex::CallGuest(ctx, base, bridges::addr::kStateRecordC17CAddress));
      if (rex::GuestRangeAccessible(record, 1)) {
        const uint8_t b = rex::Load8(base, record);
        // Bit 6 is met and bit 5 is failed, the same layout the end of this function writes. Both
        // flags are overwritten here, so a clear bit also clears its flag.
        rex::Store8(base, Block(sprite_block::kGoalMet), (b >> 6) & 1);
        rex::Store8(base, Block(sprite_block::kGoalFailed), (b >> 5) & 1);
      }
    }
  } else if (reached) {
    // Goal A was reached without goal B being met, which counts as a failure.
    rex::Store8(base, Block(sprite_block::kGoalFailed), 1);
  }
  // Read back from the block, so a result from an earlier evaluation counts again and its pokes
  // below are repeated.
  const uint8_t met = rex::Load8(base, Block(sprite_block::kGoalMet)), failed = rex::Load8(base, Block(sprite_block::kGoalFailed));
  if (met) {
    rex::CallGuest(ctx, base, machine::addr::kWorkRamPoke32, {addr::kEmuFlagWord5010D8, 1});
    rex::CallGuest(ctx, base, addr::kParamSetProgressAdvance);
  }
  if (failed) rex::CallGuest(ctx, base, cpu::addr::kEmuSetRegister, {3, 0xFFFFFFFF});
  if (!met && !failed) return;
  rex::CallGuest(ctx, base, addr::kEmuChainClearTopBit, {addr::kEmuGoalChain, 1});
  // In this case the record is where the result is read from, so it is not written back.
  if (first_only) return;
  const uint32_t record = uint32_t(rex::CallGuest(ctx, base, bridges::addr::kStateRecordC17CAddress));
  rex::GuestStackFrame frame(ctx, base, 8);
  const uint32_t copy = frame.Local();
  // Zeroed first, so an unreadable record leaves only the result bits in the copy.
  rex::FillGuest(base, copy, 0, 8);
  if (rex::GuestRangeAccessible(record, 8)) CopyGuestBytes(base, copy, record, 8);
  // Replaces bits 5 and 6 and keeps the others: 0x23 with only met set becomes 0x43.
  const uint8_t b = uint8_t((rex::Load8(base, copy) & ~0x60) | (met ? 0x40 : 0) | (failed ? 0x20 : 0));
  rex::Store8(base, copy, b);
  rex::CallGuest(ctx, base, bridges::addr::kStateRecordC17CSet, {copy});
}

void CountdownToRegisters(PPCContext& ctx, uint8_t* base) {
  const uint32_t c = rex::Load32(base, Block(sprite_block::kCountdown));
  // These values go out on every step that is not one of the four marks below.
  uint32_t r8 = 0, half = 63;
  switch (c) {
    case 0: r8 = 29; half = 0; break;
    case 64: r8 = 19; half = 1; break;
    case 128: r8 = 9; half = 2; break;
    // At the last mark the value for register 8 is taken from register 9, not from a constant.
    case 192: r8 = Register(ctx, base, 9); half = 3; break;
    default: break;
  }
  rex::CallGuest(ctx, base, cpu::addr::kEmuSetRegister, {8, r8});
  rex::CallGuest(ctx, base, machine::addr::kWorkRamPoke16, {addr::kEmuCountdownHalf, half});
  // The countdown counts upwards and rests at 256, so each mark is sent once until the block is
  // reset.
  if (c <= 255) rex::Store32(base, Block(sprite_block::kCountdown), c + 1);
}

void ParamStartGate(PPCContext& ctx, uint8_t* base) {
  if (rex::Load8(base, addr::kParamRecord + param_record::kAuxFlag) == 0) {
    ctx.r3 = 0;
    return;
  }
  // In phase 20 the start word alone decides, and the extra parameters and the countdown are not
  // consulted.
  if (rex::CallGuestU32(ctx, base, machine::addr::kWorkRamPeek8, {addr::kEmuPhaseByte}) == 20) {
    ctx.r3 = rex::CallGuestU32(ctx, base, machine::addr::kWorkRamPeek32, {addr::kEmuStartWord}) >= 255;
    return;
  }
  bool counter = rex::CallGuest(ctx, base, addr::kParamExtraNonZero, {0}) != 0;
  // The second test is tried only when the first fails and the selection byte is 0.
  if (!counter && rex::Load8(base, addr::kParamSetSelection) == 0)
    counter = rex::CallGuest(ctx, base, addr::kParamExtraZero, {0}) != 0;
  // The gate can hold only during the first 64 countdown values, 0 to 63.
  ctx.r3 = counter && rex::Load32(base, Block(sprite_block::kCountdown)) < 64;
}

// -> 1 when the entry prepared an emulated call (or its kind asks for the skip alone).
uint32_t MarkEntry(PPCContext& ctx, uint8_t* base, uint32_t n) {
  if (rex::Load8(base, addr::kParamRecord + param_record::kMarksEnabled) == 0) return 0;
  const uint32_t state = uint32_t(rex::CallGuest(ctx, base, bridges::addr::kEmuStateByte501460)) & 0xFF;
  // The table has a row for states 0 to 2, so a higher state must not be used as an index.
  if (state > 2) return 0;
  const uint32_t row = rex::Load32(base, addr::kImageDataHeader + 4 * image_data::kMarkEntryTable) + mark_row::kSize * state;
  if (!rex::GuestRangeAccessible(row, mark_row::kSize)) return 0;
  const uint32_t count = rex::Load32(base, row + mark_row::kCount), base_n = rex::Load32(base, row + mark_row::kBase);
  // With a count of 10 and a base of 4, n from 6 to 9 passes and selects entries 3 down to 0. For
  // n = 11 the subtraction wraps to a huge value, which the last comparison turns away.
  if (n == count || n < 2 || n < count - base_n || count - n - 1 >= base_n) return 0;
  const uint32_t entry = rex::Load32(base, row + mark_row::kEntries) + mark_row::kEntrySize * (count - n - 1);
  if (!rex::GuestRangeAccessible(entry, mark_row::kEntrySize)) return 0;
  const uint32_t kind = rex::Load32(base, entry);
  if (kind <= 1) {
    // The entry's three words after its kind go to registers 3, 4 and 5.
    for (uint32_t i = 0; i < 3; ++i)
      rex::CallGuest(ctx, base, cpu::addr::kEmuSetRegister, {3 + i, rex::Load32(base, entry + 4 + 4 * i)});
    rex::CallGuest(ctx, base, cpu::addr::kEmuSetRegister, {6, 0});
    rex::GuestStackFrame frame(ctx, base, 4);
    const uint32_t value = frame.Local();
    // The bus read delivers its half through a guest address, so a stack frame supplies the space
    // for it.
    rex::CallGuest(ctx, base, machine::addr::kBusRead16, {value, Register(ctx, base, 10) + 14});
    rex::CallGuest(ctx, base, cpu::addr::kEmuSetRegister, {7, rex::Load16(base, value)});
    rex::CallGuest(ctx, base, cpu::addr::kEmuSetRegister, {8, 0x2217CC});
    rex::CallGuest(ctx, base, cpu::addr::kEmuSetRegister, {9, uint32_t(kind == 0 ? 0x2846D60 : 0x2846F40)});
    return 1;
  }
  if (kind == 2) {
    const uint32_t at = Register(ctx, base, 14);
    const uint32_t word = rex::CallGuestU32(ctx, base, machine::addr::kWorkRamPeek32, {at});
    // Kind 2 only clears bit 31 of the word register 14 points to and returns 0, as no call was
    // prepared.
    rex::CallGuest(ctx, base, machine::addr::kWorkRamPoke32, {at, word & 0x7FFFFFFF});
    return 0;
  }
  // Kind 3 does nothing and returns 0; higher kinds return 1 without touching a register.
  return kind > 3 ? 1 : 0;
}
void MarkEntrySetUp(PPCContext& ctx, uint8_t* base) { ctx.r3 = MarkEntry(ctx, base, uint32_t(ctx.r3)); }

// Zero is the valid start for everything in the block: countdown 0, track state 0 and all flags
// clear.
void SpriteControlReset(PPCContext&, uint8_t* base) { rex::FillGuest(base, addr::kSpriteControlBlock, 0, sprite_block::kSize); }

}  // namespace

REX_GUEST_FUNCTION(addr::kParamGoalBMet, ParamGoalBMet)
REX_GUEST_FUNCTION(addr::kParamGoalCMet, ParamGoalCMet)
REX_GUEST_FUNCTION(addr::kThresholdTrackStep, ThresholdTrackStep)
REX_GUEST_FUNCTION(addr::kParamGoalsEvaluate, ParamGoalsEvaluate)
REX_GUEST_FUNCTION(addr::kCountdownToRegisters, CountdownToRegisters)
REX_GUEST_FUNCTION(addr::kParamStartGate, ParamStartGate)
REX_GUEST_FUNCTION(addr::kMarkEntrySetUp, MarkEntrySetUp)
REX_GUEST_FUNCTION(addr::kSpriteControlReset, SpriteControlReset)

}  // namespace game::emu_hooks
