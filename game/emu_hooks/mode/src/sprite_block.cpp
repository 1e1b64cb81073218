// The sprite-control block's small routines: the four-step sprite sequence, the goal flags, the
// show-once guard, the goal counter and the ten marks.
#include "game/bridges/addresses.h"
#include "game/emu_hooks/hook_layout.h"
#include "game/emu_hooks/param_layout.h"
#include "game/resources/addresses.h"
#include "mode_internal.h"
#include "rex/function_table.h"
#include "rex/guest_range.h"

namespace game::emu_hooks {
namespace {

// Reads and updates one fixed control block in guest memory that all these routines share. The
// sequence step only reads the block's countdown and swaps sprite slots at multiples of 64. Marks
// are set one at a time, then checked against a count from the game image, and both steps work
// only while the live parameter record enables marks.
constexpr uint32_t kSpriteKind = 0x20000, kLastSpriteKind = 0x10000;

uint32_t Block(uint32_t offset) { return addr::kSpriteControlBlock + offset; }

void SpriteSequenceStep(PPCContext& ctx, uint8_t* base) {
  // Only exact values act, so a pass that misses 64 would leave slot 160 showing. As the value
  // rises, each step resets the previous slot before showing the next, and 256 clears the last
  // one.
  switch (rex::Load32(base, Block(sprite_block::kCountdown))) {
    case 0: rex::CallGuest(ctx, base, resources::addr::kSpriteSlotShow, {160, kSpriteKind, 7, 0}); break;
    case 64:
      rex::CallGuest(ctx, base, resources::addr::kSpriteSlotReset, {160});
      rex::CallGuest(ctx, base, resources::addr::kSpriteSlotShow, {159, kSpriteKind, 7, 0});
      break;
    case 128:
      rex::CallGuest(ctx, base, resources::addr::kSpriteSlotReset, {159});
      rex::CallGuest(ctx, base, resources::addr::kSpriteSlotShow, {158, kSpriteKind, 7, 0});
      break;
    case 192:
      rex::CallGuest(ctx, base, resources::addr::kSpriteSlotReset, {158});
      rex::CallGuest(ctx, base, resources::addr::kSpriteSlotShow, {161, kLastSpriteKind, 7, 0});
      break;
    case 256: rex::CallGuest(ctx, base, resources::addr::kSpriteSlotReset, {161}); break;
    default: break;
  }
}
// Holds from the value that shows slot 161 onwards, including 256 and above.
void SpriteSequenceFourth(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::Load32(base, Block(sprite_block::kCountdown)) >= 192; }
void SpriteBlockFlag(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::Load8(base, Block(sprite_block::kGoalMet)); }
void SpriteBlockByte1(PPCContext& ctx, uint8_t* base) { ctx.r3 = rex::Load8(base, Block(sprite_block::kGoalFailed)); }
void SpriteShowOnce(PPCContext& ctx, uint8_t* base) {
  if (rex::Load8(base, Block(sprite_block::kShownOnce)) != 0) return;
  // None of the routines here clears this byte, so later calls do nothing until it is cleared
  // elsewhere, whichever slot r3 names.
  rex::Store8(base, Block(sprite_block::kShownOnce), 1);
  rex::CallGuest(ctx, base, resources::addr::kSpriteSlotShow, {uint32_t(ctx.r3), kSpriteKind, 7, 0});
}
void SpriteBlockSetWord8(PPCContext& ctx, uint8_t* base) {
  // Stored first, because r3 is then reused to return the set's end flag.
  rex::Store32(base, Block(sprite_block::kGoalCounter), uint32_t(ctx.r3));
  ctx.r3 = rex::Load8(base, addr::kParamRecord + param_record::kEndFlag);
}
bool MarksEnabled(const uint8_t* base) { return rex::Load8(base, addr::kParamRecord + param_record::kMarksEnabled) != 0; }
void SpriteMarkSet(PPCContext& ctx, uint8_t* base) {
  // Only the low byte counts, and mark numbers start at 1: mark 1 goes to the first byte, while 0
  // and anything above the mark count are ignored.
  const uint32_t n = uint32_t(ctx.r3) & 0xFF;
  if (MarksEnabled(base) && n >= 1 && n <= sprite_block::kMarkCount) rex::Store8(base, Block(sprite_block::kMarks + n - 1), 1);
}
// A required count above the ten marks can never be met: 0.
bool MarksComplete(PPCContext& ctx, uint8_t* base) {
  if (!MarksEnabled(base)) return false;
  const uint32_t state = uint32_t(rex::CallGuest(ctx, base, bridges::addr::kEmuStateByte501460)) & 0xFF;
  // The state picks the table row, so values above 2 must stop here, before the address is formed.
  if (state > 2) return false;
  const uint32_t row = rex::Load32(base, addr::kImageDataHeader + 4 * image_data::kMarkCountTable) + mark_row::kSize * state;
  // The row is tested for four readable bytes before its count is loaded.
  if (!rex::GuestRangeAccessible(row, 4)) return false;
  const uint32_t n = rex::Load32(base, row + mark_row::kCount);
  if (n > sprite_block::kMarkCount) return false;
  // Only the first n marks matter: a count of 3 needs marks 1 to 3, and a count of 0 is complete
  // at once.
  for (uint32_t i = 0; i < n; ++i) {
    if (rex::Load8(base, Block(sprite_block::kMarks + i)) == 0) return false;
  }
  return true;
}
void SpriteMarksComplete(PPCContext& ctx, uint8_t* base) { ctx.r3 = MarksComplete(ctx, base); }
// Leaves r3 as the caller passed it.
void EmptyRoutine(PPCContext&, uint8_t*) {}

}  // namespace

REX_GUEST_FUNCTION(addr::kSpriteSequenceStep, SpriteSequenceStep)
REX_GUEST_FUNCTION(addr::kSpriteSequenceFourth, SpriteSequenceFourth)
REX_GUEST_FUNCTION(addr::kSpriteBlockFlag, SpriteBlockFlag)
REX_GUEST_FUNCTION(addr::kSpriteBlockByte1, SpriteBlockByte1)
REX_GUEST_FUNCTION(addr::kSpriteShowOnce, SpriteShowOnce)
REX_GUEST_FUNCTION(addr::kSpriteBlockSetWord8, SpriteBlockSetWord8)
REX_GUEST_FUNCTION(addr::kSpriteMarkSet, SpriteMarkSet)
REX_GUEST_FUNCTION(addr::kSpriteMarksComplete, SpriteMarksComplete)
REX_GUEST_FUNCTION(addr::kEmptyRoutine, EmptyRoutine)

}  // namespace game::emu_hooks
