// The sound group's set-up from its definition: the common set-up, then one child per line of the
// child text (each line ended by a line feed), the largest value and the ratio pair of the children,
// and the selection mode with its configuration.
#include "rex/function_table.h"
#include "sound_internal.h"

namespace game::sound_b_engine {
namespace {

// The name buffer holds the bounded line copy's 128 characters and its terminator.
constexpr uint32_t kNameBuffer = 132;

// Counts line feeds, not names, so text after the last line feed is ignored: "a\nb\n" gives 2,
// "a\nb" gives 1. A null text gives 0.
uint16_t CountChildLines(const uint8_t* base, uint32_t text) {
  uint16_t n = 0;
  if (text == 0) return 0;
  for (uint32_t at = text; rex::Load8(base, at) != 0; ++at) n = uint16_t(n + (rex::Load8(base, at) == 0x0A ? 1 : 0));
  return n;
}

// SndBSoundGroupInitialise (r3 group, r4 creation) -> 1, or 0 after Finish.
void SndBSoundGroupInitialise(PPCContext& ctx, uint8_t* base) {
  const uint32_t group = rex::Low32(ctx.r3), creation = rex::Low32(ctx.r4);
  const auto fail = [&] {
    rex::CallVirtual(ctx, base, group, sound::kSlotFinish, {});
    ctx.r3 = 0;
  };
  // When the common set-up returns 0 it has already run the Finish slot, and fail runs it again,
  // so that slot must accept a second call.
  if (rex::CallGuestU32(ctx, base, addr::kSndBSoundBaseInit, {group, creation}) == 0) return fail();
  const uint32_t def = rex::Load32(base, creation + sound_creation::kDefinition), b = BaseBlock(group);
  rex::StoreF32(base, b + param_roles::kPair0, 0.0f);
  rex::Store32(base, group + sound::kBindWord, 1);
  // The word is copied as raw bits, so the float arrives unchanged. The common set-up fills pairs
  // 1 and 2; pair 0 is set here.
  rex::Store32(base, b + param_roles::kPair0 + param_roles::kScale, rex::Load32(base, def + sound_definition::kGroupFloat));

  const uint32_t text = rex::Load32(base, def + sound_definition::kChildText);
  // With no lines the set-up can still succeed, but SndBSoundGroupStart then returns 0 for the
  // childless group.
  const uint16_t count = CountChildLines(base, text);
  // One frame holds the child's creation record, its definition, the name buffer and two words for
  // the ratio pair. All are reused for every child.
  rex::GuestStackFrame frame(ctx, base, sound_creation::kSize + sound_definition::kSize + kNameBuffer + 8);
  const uint32_t child_creation = frame.Local(), child_def = child_creation + sound_creation::kSize;
  const uint32_t name = child_def + sound_definition::kSize, pair = name + kNameBuffer;
  rex::Store32(base, child_creation + sound_creation::kAllocator, rex::Load32(base, group + sound::kAllocator));
  rex::Store32(base, child_creation + sound_creation::kContext, rex::Load32(base, creation + sound_creation::kContext));
  rex::Store32(base, child_creation + sound_creation::kDefinition, child_def);
  // As the child's observer, the group receives the child's acquire and release notices.
  rex::Store32(base, child_creation + sound_creation::kObserver, group);
  float best = 0.0f;
  uint32_t largest = 0;
  for (uint32_t k = 0; k < count; ++k) {
    // Clears what the previous child left, so a field the lookup does not fill cannot carry over.
    for (uint32_t i = 0; i < sound_definition::kSize; i += 4) rex::Store32(base, child_def + i, 0);
    rex::CallGuest(ctx, base, bm::kSndBTextGetLine, {text, k, name});
    if (rex::CallGuestU32(ctx, base, bm::kSndBUtfLookupField, {rex::Load32(base, creation + sound_creation::kContext), name, child_def}) == 0) {
      rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, addr::kMsgGroupChildNotFound, name});
      return fail();
    }
    uint32_t child = 0;
    // Kind 1 lets a group hold further groups. Another kind leaves child at 0, so its notice is
    // followed by the creation failure notice and fail.
    switch (rex::Load32(base, child_def + sound_definition::kKind)) {
      case 0: child = rex::CallGuestU32(ctx, base, addr::kSndBWaveSoundCreate, {child_creation}); break;
      case 1: child = rex::CallGuestU32(ctx, base, addr::kSndBSoundGroupCreate, {child_creation}); break;
      default: rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgGroupChildKind}); break;
    }
    if (child == 0) {
      rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgGroupChildFailed});
      return fail();
    }
    // Children are appended in line order, which is the order the selection modes count positions
    // in until a shuffle changes it.
    rex::CallGuest(ctx, base, bp::kSndBListAppend2, {group + sound_group::kChildren, child + sound::kGroupLink});
    if (rex::Low32(rex::CallVirtual(ctx, base, child, sound::kSlotSelectedValue, {})) >= largest) {
      largest = rex::Low32(rex::CallVirtual(ctx, base, child, sound::kSlotSelectedValue, {}));
    }
    rex::CallVirtual(ctx, base, child, sound::kSlotSelectedPair, {pair, pair + 4});
    const uint32_t first = rex::Load32(base, pair), second = rex::Load32(base, pair + 4);
    // The two integers are kept rather than the quotient. Pairs 3/2 and then 4/3 leave 3 and 2
    // stored, and on a tie the earlier child stays. With no ratio above 0, neither word is written
    // here.
    if (const float ratio = float(first) / float(second); ratio > best) {
      best = ratio;
      rex::Store32(base, group + sound_group::kRatioFirst, first);
      rex::Store32(base, group + sound_group::kRatioSecond, second);
    }
  }
  // Each failed line has returned by now, so the line count equals the number of children in the
  // list.
  rex::Store16(base, group + sound_group::kChildCount, count);
  rex::Store32(base, group + sound_group::kLargestValue, largest);
  const uint32_t mode = rex::Load32(base, def + sound_definition::kMode);
  // This bound keeps unknown modes out of the switch in SndBSoundGroupStart, whose default starts
  // nothing yet reports 1.
  if (mode >= sound_group::kModeCount) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgGroupBadMode});
    return fail();
  }
  rex::Store32(base, group + sound_group::kMode, mode);
  // Modes 0 and 4 start all children together, so they store 0 whatever limit the definition
  // gives.
  rex::Store8(base, group + sound_group::kInstanceLimit, mode == 0 || mode == 4 ? 0 : rex::Load8(base, def + sound_definition::kInstanceLimit));
  rex::Store8(base, group + sound_group::kShuffleRepeat, rex::Load8(base, def + sound_definition::kShuffleRepeat));
  // The start code reads the loop-back and the window only in mode 6, and the shuffle repeat only
  // in mode 5, but they are stored for every mode.
  rex::Store8(base, group + sound_group::kLoopBack, rex::Load8(base, def + sound_definition::kLoopBack));
  rex::Store32(base, group + sound_group::kWindow, rex::Load32(base, def + sound_definition::kWindow));
  ctx.r3 = 1;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBSoundGroupInitialise, SndBSoundGroupInitialise)

}  // namespace game::sound_b_engine
