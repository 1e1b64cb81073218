#pragma once
// Helpers the catalogue's source files share: the entries of its two tables.

#include <cstdint>

#include "rex/ppc_context.h"

namespace game::assets::internal {

// Destroys one AssetCatalogEntry in place: its strings and its item entries, then the item array.
void DestroyCatalogEntry(PPCContext& ctx, uint8_t* base, uint32_t entry);
// Destroys every entry of a table and sets its last to its first (the storage stays).
void ClearTable(PPCContext& ctx, uint8_t* base, uint32_t table);
// The entry of `key` in a sorted table (lower bound, then an exact match), or 0.
uint32_t FindEntry(const uint8_t* base, uint32_t table, uint32_t key);

}  // namespace game::assets::internal
