// Seeding of a Mersenne Twister generator from an array of key words, as the reference procedure
// init_by_array does; the state words live at +4, the index word at +2500 stays 0.
#include <algorithm>
#include <array>

#include "rex/function_table.h"
#include "scenes_internal.h"

namespace game::scenes {
namespace {

constexpr uint32_t kN = 624;
constexpr uint32_t kStateWords = 4, kIndexWord = 2500;

// MtSeedByArray (state, key, key length)
void MtSeedByArray(PPCContext& ctx, uint8_t* base) {
  const uint32_t state = uint32_t(ctx.r3), key = uint32_t(ctx.r4), length = uint32_t(ctx.r5);
  std::array<uint32_t, kN> mt;
  mt[0] = 19650218u;
  for (uint32_t i = 1; i < kN; ++i) mt[i] = 1812433253u * (mt[i - 1] ^ (mt[i - 1] >> 30)) + i;
  uint32_t i = 1, j = 0;
  for (uint32_t k = std::max(kN, length); k > 0; --k) {
    // A key length of 0 reads the first key word, as the reference procedure does.
    const uint32_t word = rex::Load32(base, key + 4 * j);
    mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1664525u)) + word + j;
    if (++i >= kN) {
      mt[0] = mt[kN - 1];
      i = 1;
    }
    if (++j >= length) j = 0;
  }
  for (uint32_t k = kN - 1; k > 0; --k) {
    mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1566083941u)) - i;
    if (++i >= kN) {
      mt[0] = mt[kN - 1];
      i = 1;
    }
  }
  mt[0] = 1u << 31;  // the most significant bit alone
  for (uint32_t n = 0; n < kN; ++n) rex::Store32(base, state + kStateWords + 4 * n, mt[n]);
  rex::Store32(base, state + kIndexWord, 0);
}

}  // namespace

REX_GUEST_FUNCTION(scenes::addr::kMtSeedByArray, MtSeedByArray)

}  // namespace game::scenes
