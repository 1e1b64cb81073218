// The host's draw of the next round's settings: a fresh seed, and a choice among six alternatives
// that either the host's setting fixes or that is drawn so that it never repeats the previous
// round's class (value mod 3) and lands in the upper group with the game's fixed chance.
#include "game/online/addresses.h"
#include "game/text_draw/addresses.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::online {
namespace {

// Round record fields (the 24 bytes after the member keys).
constexpr uint32_t kSeed = 4;
constexpr uint32_t kChoice = 8;
constexpr uint32_t kFixedChoice = 17;  // setting value 1 of the last eight bytes
constexpr uint32_t kAlternatives = 6;

void SettingsPickRandomChoice(PPCContext& ctx, uint8_t* base) {
  const uint32_t rec = uint32_t(ctx.r4);
  rex::Store32(base, rec + kSeed, rex::CallGuestU32(ctx, base, text_draw::addr::kRandomStreamNext, {0}));
  const uint8_t fixed = rex::Load8(base, rec + kFixedChoice);
  if (fixed < kAlternatives) {
    rex::Store8(base, rec + kChoice, fixed);
    return;
  }
  const uint8_t previous = rex::Load8(base, rec + kChoice);
  uint32_t choice;
  if (previous < kAlternatives) {
    const uint32_t c = previous % 3;
    const uint32_t b = rex::CallGuestU32(ctx, base, text_draw::addr::kRandomStreamNext, {0}) & 1;
    const uint32_t n = (c + 1 + b) % 3;
    ctx.f1 = double(rex::LoadF32(base, addr::kUpperGroupChance));
    const bool upper = (rex::CallGuest(ctx, base, text_draw::addr::kRandomStreamChance, {0}) & 0xFF) != 0;
    choice = upper ? n + 3 : n;
  } else {
    choice = rex::CallGuestU32(ctx, base, text_draw::addr::kRandomStreamNext, {0}) % kAlternatives;
  }
  rex::Store8(base, rec + kChoice, uint8_t(choice));
}

void ReturnConstant3600(PPCContext& ctx, uint8_t*) { ctx.r3 = 3600; }

}  // namespace

REX_GUEST_FUNCTION(addr::kSettingsPickRandomChoice, SettingsPickRandomChoice)
REX_GUEST_FUNCTION(addr::kReturnConstant3600, ReturnConstant3600)

}  // namespace game::online
