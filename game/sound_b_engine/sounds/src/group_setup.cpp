// The sound group's set-up from its definition: the common set-up, then one child per line of the
// child text (each line ended by a line feed), the largest value and the ratio pair of the children,
// and the selection mode with its configuration.
#include "rex/function_table.h"
#include "sound_internal.h"

namespace game::sound_b_engine {
namespace {

namespace df = sound_definition;
namespace cr = sound_creation;

// The name buffer holds the bounded line copy's 128 characters and its terminator.
constexpr uint32_t kNameBuffer = 132;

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
    rex::CallVirtual(ctx, base, group, sd::kSlotFinish, {});
    ctx.r3 = 0;
  };
  if (rex::CallGuestU32(ctx, base, addr::kSndBSoundBaseInit, {group, creation}) == 0) return fail();
  const uint32_t def = rex::Load32(base, creation + cr::kDefinition), b = BaseBlock(group);
  rex::StoreF32(base, b + pr::kPair0, 0.0f);
  rex::Store32(base, group + sd::kBindWord, 1);
  rex::Store32(base, b + pr::kPair0 + pr::kScale, rex::Load32(base, def + df::kGroupFloat));

  const uint32_t text = rex::Load32(base, def + df::kChildText);
  const uint16_t count = CountChildLines(base, text);
  rex::GuestStackFrame frame(ctx, base, cr::kSize + df::kSize + kNameBuffer + 8);
  const uint32_t child_creation = frame.Local(), child_def = child_creation + cr::kSize;
  const uint32_t name = child_def + df::kSize, pair = name + kNameBuffer;
  rex::Store32(base, child_creation + cr::kAllocator, rex::Load32(base, group + sd::kAllocator));
  rex::Store32(base, child_creation + cr::kContext, rex::Load32(base, creation + cr::kContext));
  rex::Store32(base, child_creation + cr::kDefinition, child_def);
  rex::Store32(base, child_creation + cr::kObserver, group);
  float best = 0.0f;
  uint32_t largest = 0;
  for (uint32_t k = 0; k < count; ++k) {
    for (uint32_t i = 0; i < df::kSize; i += 4) rex::Store32(base, child_def + i, 0);
    rex::CallGuest(ctx, base, ma::kSndBTextGetLine, {text, k, name});
    if (rex::CallGuestU32(ctx, base, ma::kSndBUtfLookupField, {rex::Load32(base, creation + cr::kContext), name, child_def}) == 0) {
      rex::CallGuest(ctx, base, ba::kSndBNotify1, {0, addr::kMsgGroupChildNotFound, name});
      return fail();
    }
    uint32_t child = 0;
    switch (rex::Load32(base, child_def + df::kKind)) {
      case 0: child = rex::CallGuestU32(ctx, base, addr::kSndBWaveSoundCreate, {child_creation}); break;
      case 1: child = rex::CallGuestU32(ctx, base, addr::kSndBSoundGroupCreate, {child_creation}); break;
      default: rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgGroupChildKind}); break;
    }
    if (child == 0) {
      rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgGroupChildFailed});
      return fail();
    }
    rex::CallGuest(ctx, base, pa::kSndBListAppend2, {group + sg::kChildren, child + sd::kGroupLink});
    if (rex::Low32(rex::CallVirtual(ctx, base, child, sd::kSlotSelectedValue, {})) >= largest) {
      largest = rex::Low32(rex::CallVirtual(ctx, base, child, sd::kSlotSelectedValue, {}));
    }
    rex::CallVirtual(ctx, base, child, sd::kSlotSelectedPair, {pair, pair + 4});
    const uint32_t first = rex::Load32(base, pair), second = rex::Load32(base, pair + 4);
    if (const float ratio = float(first) / float(second); ratio > best) {
      best = ratio;
      rex::Store32(base, group + sg::kRatioFirst, first);
      rex::Store32(base, group + sg::kRatioSecond, second);
    }
  }
  rex::Store16(base, group + sg::kChildCount, count);
  rex::Store32(base, group + sg::kLargestValue, largest);
  const uint32_t mode = rex::Load32(base, def + df::kMode);
  if (mode >= sg::kModeCount) {
    rex::CallGuest(ctx, base, ba::kSndBNotify0, {0, addr::kMsgGroupBadMode});
    return fail();
  }
  rex::Store32(base, group + sg::kMode, mode);
  rex::Store8(base, group + sg::kInstanceLimit, mode == 0 || mode == 4 ? 0 : rex::Load8(base, def + df::kInstanceLimit));
  rex::Store8(base, group + sg::kShuffleRepeat, rex::Load8(base, def + df::kShuffleRepeat));
  rex::Store8(base, group + sg::kLoopBack, rex::Load8(base, def + df::kLoopBack));
  rex::Store32(base, group + sg::kWindow, rex::Load32(base, def + df::kWindow));
  ctx.r3 = 1;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kSndBSoundGroupInitialise, SndBSoundGroupInitialise)

}  // namespace game::sound_b_engine
