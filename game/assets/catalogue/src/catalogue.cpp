// The asset catalogue: look-ups of group and packed item keys in its two sorted tables, the
// per-package operations by group key, and the catalogue's load, unload and exit.
#include <cstdint>

#include "catalogue_internal.h"
#include "game/assets/addresses.h"
#include "game/assets/catalogue_records.h"
#include "game/resources/addresses.h"
#include "game/top_level/addresses.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"

namespace game::assets {

namespace internal {

// Answers key look-ups from two sorted tables in guest memory and passes package operations on to
// virtual calls. A group key leads through the key table to a package index, and the index to a
// record in the package vector; a packed key also selects an item within the group's entry. Load
// fills the tables first, then sizes the vector and gives each package its descriptor from the
// index table, and Unload takes this down with the packages first. Entry points take arguments
// from r3 upwards and answer in r3 or f1.
void DestroyCatalogEntry(PPCContext& ctx, uint8_t* base, uint32_t entry) {
  const uint32_t d = entry + catalog_entry::kDescriptor;
  guest::GuestString(ctx, base, d + descriptor::kLabel).Release();
  guest::GuestString(ctx, base, d + descriptor::kFileName).Release();
  // The callback frees each item's name, which is a string of its own and not part of the vector's
  // storage.
  guest::GuestVector(ctx, base, d + descriptor::kItems, item_entry::kSize).Release([&](uint32_t item) {
    guest::GuestString(ctx, base, item + item_entry::kName).Release();
  });
}

void ClearTable(PPCContext& ctx, uint8_t* base, uint32_t table) {
  guest::GuestVector(ctx, base, table, catalog_entry::kSize).Clear([&](uint32_t e) { DestroyCatalogEntry(ctx, base, e); });
}

// Lower bound over `count` records `stride` bytes apart by the unsigned word at `key_offset`,
// then an exact match; 0 when none carries the key.
uint32_t FindRecord(const uint8_t* base, uint32_t first, uint32_t count, uint32_t stride, uint32_t key_offset,
                    uint32_t key) {
  // For keys 3, 7, 9 and key 7: mid 1 is not below 7, so hi becomes 1; mid 0 is below, so lo
  // becomes 1 and the record at 1 matches. With duplicates the first one is found.
  uint32_t lo = 0, hi = count;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (rex::Load32(base, first + mid * stride + key_offset) < key) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  const uint32_t at = first + lo * stride;
  // The range test comes first: for an empty table, or a key above all others, lo equals count and
  // `at` lies past the last record.
  return lo < count && rex::Load32(base, at + key_offset) == key ? at : 0;
}

uint32_t FindEntry(const uint8_t* base, uint32_t table, uint32_t key) {
  // The table starts with the addresses of its first entry and of its end; 176 bytes between them
  // make two entries of 88.
  const uint32_t first = rex::Load32(base, table), last = rex::Load32(base, table + 4);
  return FindRecord(base, first, (last - first) / catalog_entry::kSize, catalog_entry::kSize, catalog_entry::kKey, key);
}

}  // namespace internal

namespace {

using rex::CallGuest;
using rex::CallVirtual;
using rex::Load32;
constexpr uint32_t kCatalog = addr::kAssetCatalog;
constexpr uint32_t kNone = 0xFFFFFFFFu;

int32_t FindIndex(const uint8_t* base, uint32_t key) {
  const uint32_t e = internal::FindEntry(base, kCatalog + catalog::kKeyTable, key);
  // Absence is -1 and not 0, because 0 is a valid package index.
  return e == 0 ? -1 : int32_t(Load32(base, e + catalog_entry::kDescriptor + descriptor::kWord));
}

// The item reference (package index << 16 | ordinal) of a packed key, or -1.
uint32_t FindPacked(const uint8_t* base, uint32_t packed) {
  // The group has only 12 bits, so the top four bits of the key are ignored: 0xF0010002 finds the
  // same item as 0x00010002, group 1 and item 2.
  const uint32_t group = (packed >> 16) & 0xFFF, item = packed & 0xFFFF;
  const uint32_t e = internal::FindEntry(base, kCatalog + catalog::kKeyTable, group);
  if (e == 0) return kNone;
  const uint32_t d = e + catalog_entry::kDescriptor;
  const uint32_t first = Load32(base, d + descriptor::kItems), last = Load32(base, d + descriptor::kItems + 4);
  const uint32_t it = internal::FindRecord(base, first, (last - first) / item_entry::kSize, item_entry::kSize,
                                           item_entry::kFirst, item);
  if (it == 0) return kNone;
  // Package index 5 and ordinal 3 give 0x00050003, which AssetCatalogGetItem splits again.
  return (Load32(base, d + descriptor::kWord) << 16) | Load32(base, it + item_entry::kSecond);
}

uint32_t Package(const uint8_t* base, uint32_t index) {
  // The index is not checked against the vector's size, so callers must pass one that came from
  // the key table.
  return Load32(base, addr::kAssetPackageVector) + index * package::kSize;
}

void AssetCatalogFindIndex(PPCContext& ctx, uint8_t* base) { ctx.r3 = uint32_t(FindIndex(base, uint32_t(ctx.r3))); }
void AssetCatalogFindPacked(PPCContext& ctx, uint8_t* base) { ctx.r3 = FindPacked(base, uint32_t(ctx.r3)); }

// Calls a slot of the package of the group key; an absent key does nothing and answers 0.
void ForGroup(PPCContext& ctx, uint8_t* base, uint32_t slot) {
  const int32_t index = FindIndex(base, uint32_t(ctx.r3));
  // The key in r3 has been read by now, so r3 can take the answer.
  ctx.r3 = index < 0 ? 0 : CallVirtual(ctx, base, Package(base, uint32_t(index)), slot, {});
}
void AssetCatalogRequest(PPCContext& ctx, uint8_t* base) { ForGroup(ctx, base, package::kSlotRequest); }
void AssetCatalogPoll(PPCContext& ctx, uint8_t* base) { ForGroup(ctx, base, package::kSlotPoll); }
void AssetCatalogRelease(PPCContext& ctx, uint8_t* base) { ForGroup(ctx, base, package::kSlotRelease); }

void AssetCatalogGetItem(PPCContext& ctx, uint8_t* base) {
  const uint32_t r = FindPacked(base, uint32_t(ctx.r3));
  // The not-found value must be tested before the split, or it would be taken for package 0xFFF
  // and ordinal 0xFFFF.
  ctx.r3 = r == kNone ? 0
                      : CallVirtual(ctx, base, Package(base, (r >> 16) & 0xFFF), package::kSlotGetItem, {r & 0xFFFF});
}

// (packed key, element key, entry key) -> f1: the value of the entry in the first element of the
// item that carries the element key, or 0.0.
void AssetItemFloat(PPCContext& ctx, uint8_t* base) {
  const uint32_t packed = uint32_t(ctx.r3), element_key = uint32_t(ctx.r4), entry_key = uint32_t(ctx.r5);
  ctx.f1 = 0.0;
  const uint32_t item = uint32_t(CallGuest(ctx, base, addr::kAssetCatalogGetItem, {packed}));
  // Set again because the call shares ctx and may leave another value in f1; the returns below
  // that find nothing rely on 0.0.
  ctx.f1 = 0.0;
  if (item == 0) return;
  const uint32_t groups = Load32(base, item + asset_item::kGroups);
  // A null array counts as empty whatever its count field says; elements and entries below are
  // treated alike.
  const uint32_t group_count = groups == 0 ? 0 : Load32(base, item + asset_item::kGroupCount);
  for (uint32_t g = 0; g < group_count; ++g) {
    const uint32_t list = groups + g * element_list::kSize;
    const uint32_t elements = Load32(base, list + element_list::kElements);
    const uint32_t n = elements == 0 ? 0 : Load32(base, list + element_list::kCount);
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t e = elements + i * item_element::kSize;
      if (Load32(base, e + item_element::kKey) != element_key) continue;
      const uint32_t entries = Load32(base, e + item_element::kEntries);
      const uint32_t m = entries == 0 ? 0 : Load32(base, e + item_element::kEntryCount);
      for (uint32_t k = 0; k < m; ++k) {
        const uint32_t entry = entries + k * element_marker::kSize;
        if (Load32(base, entry + element_marker::kKey) == entry_key) {
          ctx.f1 = double(rex::LoadF32(base, entry + element_marker::kValue));
          return;
        }
      }
      // Only the first element with the key is searched. If it lacks the entry key the answer
      // stays 0.0, even when a later element has both.
      return;
    }
  }
}

void AssetCatalogLoad(PPCContext& ctx, uint8_t* base) {
  // Must come first, since the number of packages is taken from the index table.
  CallGuest(ctx, base, addr::kAssetCatalogReadTable, {kCatalog});
  const uint32_t index_table = kCatalog + catalog::kIndexTable;
  const uint32_t n = (Load32(base, index_table + 4) - Load32(base, index_table)) / catalog_entry::kSize;
  guest::GuestVector packages(ctx, base, addr::kAssetPackageVector, package::kSize);
  // Taken before the resize, because it marks where the new, still unprepared records begin.
  const uint32_t old = packages.size();
  packages.Resize(n, [&](uint32_t p) { CallVirtual(ctx, base, p, package::kSlotDestruct, {0}); });
  // Growing from 3 to 5 prepares records 3 and 4 only; when the count shrinks or stays the same,
  // nothing runs here. The virtual table must be stored before the slot calls below can work.
  for (uint32_t i = old; i < n; ++i) {
    const uint32_t p = packages.At(i);
    rex::Store32(base, p + package::kVtable, addr::kAssetPackageVtable);
    rex::Store32(base, p + package::kDescriptor, 0);
    CallGuest(ctx, base, resources::addr::kResourceHandleInit, {p + package::kHandle});
  }
  for (uint32_t i = 0; i < n; ++i) {
    // Kept packages are initialised again too, as each needs its descriptor from the newly read
    // table. An index without an entry passes 0.
    const uint32_t e = internal::FindEntry(base, index_table, i);
    CallVirtual(ctx, base, packages.At(i), package::kSlotInit, {e == 0 ? 0 : e + catalog_entry::kDescriptor});
  }
}

void AssetCatalogUnload(PPCContext& ctx, uint8_t* base) {
  guest::GuestVector packages(ctx, base, addr::kAssetPackageVector, package::kSize);
  // Packages go before the tables because Init was given descriptor addresses that lie inside the
  // index table's entries.
  for (uint32_t i = 0; i < packages.size(); ++i) CallVirtual(ctx, base, packages.At(i), package::kSlotUnload, {});
  packages.Clear([&](uint32_t p) { CallVirtual(ctx, base, p, package::kSlotDestruct, {0}); });
  rex::Store8(base, kCatalog + catalog::kLoaded, 0);
  internal::ClearTable(ctx, base, kCatalog + catalog::kKeyTable);
  internal::ClearTable(ctx, base, kCatalog + catalog::kIndexTable);
}

// (catalogue): exit-time destruction.
void AssetCatalogDestruct(PPCContext& ctx, uint8_t* base) {
  // Works on the catalogue passed in r3, not on kCatalog, and releases the tables' storage where
  // Unload only clears them.
  const uint32_t cat = uint32_t(ctx.r3);
  for (const uint32_t table : {cat + catalog::kIndexTable, cat + catalog::kKeyTable}) {
    guest::GuestVector(ctx, base, table, catalog_entry::kSize).Release([&](uint32_t e) {
      internal::DestroyCatalogEntry(ctx, base, e);
    });
  }
  CallGuest(ctx, base, resources::addr::kResourceRelease, {cat + catalog::kHandle});
}

}  // namespace

// Ties the functions to their guest addresses; the CallGuest in AssetItemFloat reaches
// AssetCatalogGetItem this way.
REX_GUEST_FUNCTION(addr::kAssetCatalogFindIndex, AssetCatalogFindIndex)
REX_GUEST_FUNCTION(addr::kAssetCatalogFindPacked, AssetCatalogFindPacked)
REX_GUEST_FUNCTION(addr::kAssetCatalogRequest, AssetCatalogRequest)
REX_GUEST_FUNCTION(addr::kAssetCatalogPoll, AssetCatalogPoll)
REX_GUEST_FUNCTION(addr::kAssetCatalogRelease, AssetCatalogRelease)
REX_GUEST_FUNCTION(addr::kAssetCatalogGetItem, AssetCatalogGetItem)
REX_GUEST_FUNCTION(addr::kAssetItemFloat, AssetItemFloat)
REX_GUEST_FUNCTION(addr::kAssetCatalogLoad, AssetCatalogLoad)
REX_GUEST_FUNCTION(addr::kAssetCatalogUnload, AssetCatalogUnload)
REX_GUEST_FUNCTION(addr::kAssetCatalogDestruct, AssetCatalogDestruct)

}  // namespace game::assets
