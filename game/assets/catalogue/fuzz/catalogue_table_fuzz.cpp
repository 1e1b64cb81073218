// The catalogue table reader over bytes the input chooses, placed so that they end at a no-access
// page and cannot be written: either the tables are built (every look-up then answers inside them)
// or the input is refused and both tables stay empty. The tables are emptied after each input.
#include <cstdint>
#include <string>

#include "game/assets/addresses.h"
#include "game/assets/catalogue_records.h"
#include "game/top_level/heap_addresses.h"
#include "rex/fuzzing/harness.h"
#include "rex/guest_access.h"

namespace {
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rex::fuzzing::Harness& h = rex::fuzzing::Harness::Get();
  static const bool allocator =
      (h.UseGuardedAllocator(game::top_level::addr::kOperatorNew, game::top_level::addr::kOperatorDelete, 1u << 26), true);
  (void)allocator;
  uint8_t* base = h.base();
  PPCContext ctx = h.Context();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const uint32_t input = h.guarded().Place(bytes);
  const uint32_t name = h.guarded().Place(std::string("fuzz\0", 5));
  const bool built = h.Call(ctx, game::as::kAssetCatalogBuildTables, {game::as::kAssetCatalog, input, size, name}) == 1;
  auto count = [&](uint32_t table) {
    return (rex::Load32(base, game::as::kAssetCatalog + table + 4) - rex::Load32(base, game::as::kAssetCatalog + table)) / game::assets::catalog_entry::kSize;
  };
  const uint32_t n = count(game::assets::catalog::kKeyTable);
  FUZZ_CHECK(n == count(game::assets::catalog::kIndexTable));
  if (!built) FUZZ_CHECK(n == 0);
  if (built && size >= 4) FUZZ_CHECK(n == rex::LoadBE32(data));
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t e = rex::Load32(base, game::as::kAssetCatalog + game::assets::catalog::kKeyTable) + i * game::assets::catalog_entry::kSize;
    const uint32_t key = rex::Load32(base, e);
    const int32_t index = int32_t(h.Call(ctx, game::as::kAssetCatalogFindIndex, {key}));
    FUZZ_CHECK(index >= 0 && uint32_t(index) < n);
  }
  h.Call(ctx, game::as::kAssetCatalogFindPacked, {0x00010001});
  // Empties both tables (their storage is kept for the next input).
  h.Call(ctx, game::as::kAssetCatalogUnload, {});
  h.EndInput();
  return 0;
}
