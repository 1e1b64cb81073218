// The asset-set table over bytes the input chooses, ending at a no-access page: either both maps are
// built with one pair per set record, sorted, by-index keys 0 to S-1, or the input is refused and the
// maps stay empty. The maps are emptied after each input.
#include <cstdint>
#include <string>

#include "game/text_draw/addresses.h"
#include "game/text_draw/data_layout.h"
#include "game/top_level/heap_addresses.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace {
uint32_t Count(const uint8_t* base, uint32_t vector) {
  return (rex::Load32(base, vector + 4) - rex::Load32(base, vector)) / game::text_draw::asset_pair::kSize;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& h = rex::fuzzing::Harness::Get();
  static const bool allocator =
      (h.UseGuardedAllocator(game::top_level::addr::kOperatorNew, game::top_level::addr::kOperatorDelete, 1u << 26), true);
  (void)allocator;
  uint8_t* base = h.base();
  PPCContext ctx = h.Context();
  const uint32_t input = h.guarded().Place(std::string(reinterpret_cast<const char*>(data), size));
  const bool built = h.Call(ctx, game::td::kAssetSetTableBuild, {game::td::kAssetSetTable, input, size}) == 1;
  const uint32_t by_key = game::td::kAssetSetTable + game::text_draw::asset_table::kByKey;
  const uint32_t by_index = game::td::kAssetSetTable + game::text_draw::asset_table::kByIndex;
  const uint32_t n = Count(base, by_key);
  FUZZ_CHECK(n == Count(base, by_index));
  if (!built) FUZZ_CHECK(n == 0);
  if (built) FUZZ_CHECK(size >= 8 && n == rex::LoadBE32(data));
  for (uint32_t i = 0; i < n; ++i) {
    FUZZ_CHECK(rex::Load32(base, rex::Load32(base, by_index) + i * game::text_draw::asset_pair::kSize) == i);
    if (i > 0) {
      const uint32_t a = rex::Load32(base, by_key) + (i - 1) * game::text_draw::asset_pair::kSize;
      FUZZ_CHECK(rex::Load32(base, a) <= rex::Load32(base, a + game::text_draw::asset_pair::kSize));
    }
  }
  h.Call(ctx, game::td::kAssetSetResolveSprite, {0x00020001});
  h.Call(ctx, game::td::kAssetSetTableClear, {game::td::kAssetSetTable});
  h.EndInput();
  return 0;
}
