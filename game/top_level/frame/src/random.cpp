// MT19937 with the reference seeding and tempering, regenerating one state word per draw.

#include "game/top_level/addresses.h"
#include "game/top_level/frame_layout.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::top_level {
namespace {

using namespace mt_state;

// Distance to the word that is mixed in when a word is regenerated.
constexpr uint32_t kM = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 1u << 31;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;

// Word 0 is at byte 4 and word 623 at 2496, directly before the index at 2500.
uint32_t Word(uint32_t state, uint32_t i) { return state + kWords + 4 * i; }

// Expands the seed in r4 over all 624 words; index 0 makes the first draw regenerate word 0.
void MtSeed(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = uint32_t(ctx.r3);
  uint32_t prev = uint32_t(ctx.r4);
  rex::Store32(base, Word(state, 0), prev);
  for (uint32_t i = 1; i < kN; ++i) {
    prev = 0x6C078965u * (prev ^ (prev >> 30)) + i;
    rex::Store32(base, Word(state, i), prev);
  }
  rex::Store32(base, state + kIndex, 0);
}

// Regenerating word by word gives the same sequence as a whole batch, because words are renewed in
// the same order.
void RandomNextU32(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = uint32_t(ctx.r3);
  // The index is guest data: keep it inside the state words whatever it holds.
  const uint32_t i = rex::Load32(base, state + kIndex) % kN;
  const uint32_t next = rex::Load32(base, Word(state, (i + 1) % kN));
  const uint32_t y = (rex::Load32(base, Word(state, i)) & kUpperMask) | (next & kLowerMask);
  // The lowest bit of y comes from next, so testing next is enough.
  uint32_t v = rex::Load32(base, Word(state, (i + kM) % kN)) ^ (y >> 1) ^ ((next & 1) ? kMatrixA : 0);
  // The state keeps the untempered word; tempering below shapes only the result.
  rex::Store32(base, Word(state, i), v);
  rex::Store32(base, state + kIndex, i + 1 == kN ? 0 : i + 1);
  v ^= v >> 11;
  v ^= (v << 7) & 0x9D2C5680u;
  v ^= (v << 15) & 0xEFC60000u;
  v ^= v >> 18;
  ctx.r3 = v;
}

void RandomChance(PPCContext& ctx, uint8_t* base) {
  const double p = ctx.f1;
  // Keeps the top 23 bits, which a float holds exactly.
  const uint32_t v = uint32_t(rex::CallGuest(ctx, base, addr::kRandomNextU32)) >> 9;
  const float u = float(v) * rex::LoadF32(base, addr::kRandomUnitScale);
  // The strict comparison makes equality fail.
  ctx.r3 = double(u) < p ? 1 : 0;
}

}  // namespace

REX_GUEST_FUNCTION(addr::kMtSeed, MtSeed)
REX_GUEST_FUNCTION(addr::kRandomNextU32, RandomNextU32)
REX_GUEST_FUNCTION(addr::kRandomChance, RandomChance)

}  // namespace game::top_level
