// Data of the asset catalogue: the package class's virtual table and the catalogue's three names.
// The names are this port's. Every name passes through the resource manager's "hd_" rule, so a
// high-detail copy below "high/" is taken where one exists.
#include <cstdint>

#include "game/assets/addresses.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace {

namespace addr = game::assets::addr;

void LayAssetCatalogData(uint8_t* base) {
  const uint32_t slots[] = {addr::kAssetPackageDestruct, addr::kAssetPackageInit,    addr::kAssetPackageUnload,
                            addr::kAssetPackageRequest,  addr::kAssetPackagePoll,    addr::kAssetPackageRelease,
                            addr::kAssetPackageIsLoaded, addr::kAssetPackageGetItem};
  for (uint32_t i = 0; i < 8; ++i) rex::Store32(base, addr::kAssetPackageVtable + 4 * i, slots[i]);
  // Room: 8 bytes for the member name, 12 for the prefix, 32 for the table name.
  rex::StoreString(base, addr::kAssetMemberName, "items");
  rex::StoreString(base, addr::kAssetPackagePrefix, "hd_assets/");
  rex::StoreString(base, addr::kAssetTableName, "hd_assets/catalog.bin");
}

}  // namespace

REX_IMAGE_DATA("assets_catalogue", LayAssetCatalogData)
