#pragma once
// Guest addresses of the asset catalogue, identifier objects and core classes (subsystem 5) that
// other subsystems and the host's hooks call.

#include <cstdint>

namespace game::assets::addr {

// (message text, ...): the game's diagnostic message sink and its shared empty routine; many
// routines call it, and table slots that have nothing to do name it.
constexpr uint32_t kEmptyDebugMessage = 0x82126280;

// ---- asset catalogue: data of the image ----
constexpr uint32_t kAssetPackageVtable = 0x82000858;  // 8 slots
constexpr uint32_t kAssetMemberName = 0x820008BC;     // text: the member every package archive holds
constexpr uint32_t kAssetPackagePrefix = 0x820008C4;  // text put in front of a package's file name
constexpr uint32_t kAssetTableName = 0x820008D0;      // text: the catalogue table file's name
constexpr uint32_t kAssetPackageVector = 0x82557D80;  // GuestVector of AssetPackage
constexpr uint32_t kAssetCatalog = 0x82557D90;

// ---- asset catalogue: packages (virtual slots 0-7 in this order) ----
constexpr uint32_t kAssetPackageDestruct = 0x82120228;  // (package, flags)
constexpr uint32_t kAssetPackageInit = 0x821200C0;      // (package, descriptor)
constexpr uint32_t kAssetPackageUnload = 0x821200D8;    // (package)
constexpr uint32_t kAssetPackageRequest = 0x82121690;   // (package)
constexpr uint32_t kAssetPackagePoll = 0x821204C0;      // (package) -> 1 still loading, 0 done
constexpr uint32_t kAssetPackageRelease = 0x82120138;   // (package)
constexpr uint32_t kAssetPackageIsLoaded = 0x821201B8;  // (package) -> loaded flag
constexpr uint32_t kAssetPackageGetItem = 0x821201C0;   // (package, ordinal) -> item record or 0

// ---- asset catalogue: look-ups and lifetime ----
constexpr uint32_t kAssetCatalogFindIndex = 0x82120F68;   // (group key) -> package index or -1
constexpr uint32_t kAssetCatalogFindPacked = 0x82120FE0;  // (packed key) -> item reference or -1
constexpr uint32_t kAssetCatalogRequest = 0x82121070;     // (group key)
constexpr uint32_t kAssetCatalogPoll = 0x821210B8;        // (group key) -> 1 still loading, else 0
constexpr uint32_t kAssetCatalogRelease = 0x82121118;     // (group key)
constexpr uint32_t kAssetCatalogGetItem = 0x82121160;     // (packed key) -> item record or 0
constexpr uint32_t kAssetItemFloat = 0x821211C8;          // (packed key, element key, entry key) -> f1
constexpr uint32_t kAssetCatalogReadTable = 0x82122F68;   // (catalogue)
constexpr uint32_t kAssetCatalogDestruct = 0x82123768;    // (catalogue)
constexpr uint32_t kAssetCatalogLoad = 0x821237F0;
constexpr uint32_t kAssetCatalogUnload = 0x82123918;
constexpr uint32_t kAssetItemRelocate = 0x821278C8;  // (item record, data base)

// ---- asset catalogue: routines no image address fixes (the subsystem's window) ----
constexpr uint32_t kWindow = 0x8F050000;
// (catalogue, table data, size, file name) -> 1 built; 0 refused with one error, tables untouched
constexpr uint32_t kAssetCatalogBuildTables = kWindow + 0x0;
// (package data, size, file name) -> 1 relocated; 0 refused with one error, data untouched
constexpr uint32_t kAssetPackageRelocate = kWindow + 0x4;

}  // namespace game::assets::addr
