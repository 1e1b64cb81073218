// Data of the asset catalogue: the package class's virtual table and the catalogue's three names.
// The names are this port's. Every name passes through the resource manager's "hd_" rule, so a
// high-detail copy below "high/" is taken where one exists.
#include <cstdint>

#include "game/assets/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

void LayAssetCatalogData(uint8_t* base) {
  const uint32_t slots[] = {game::as::kAssetPackageDestruct, game::as::kAssetPackageInit,    game::as::kAssetPackageUnload,
                            game::as::kAssetPackageRequest,  game::as::kAssetPackagePoll,    game::as::kAssetPackageRelease,
                            game::as::kAssetPackageIsLoaded, game::as::kAssetPackageGetItem};
  for (uint32_t i = 0; i < 8; ++i) rex::Store32(base, game::as::kAssetPackageVtable + 4 * i, slots[i]);
  // Room: 8 bytes for the member name, 12 for the prefix, 32 for the table name.
  rex::StoreString(base, game::as::kAssetMemberName, "items");
  rex::StoreString(base, game::as::kAssetPackagePrefix, "hd_assets/");
  rex::StoreString(base, game::as::kAssetTableName, "hd_assets/catalog.bin");
}

}  // namespace

REX_IMAGE_DATA("assets_catalogue", LayAssetCatalogData)
