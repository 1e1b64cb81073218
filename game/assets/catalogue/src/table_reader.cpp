// The catalogue table file: read once, checked whole, and turned into the catalogue's key table and
// index table. The file's words are read where they lie and never rewritten, so lists and strings
// that several records share read the same for each of them.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "catalogue_internal.h"
#include "game/assets/addresses.h"
#include "game/assets/catalogue_records.h"
#include "game/resources/addresses.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/guest_range.h"
#include "rex/logging.h"

namespace game::assets {
namespace {

using rex::CallGuest;
using rex::Load32;
using rex::Store32;

// Item entries of all records together, beyond which a table is refused (lists shared by many
// records would otherwise multiply without end).
constexpr uint64_t kMaxTotalItems = 1u << 20;

struct ItemRef {
  uint32_t key;
  uint32_t ordinal;
  std::string name;
};
struct Record {
  uint32_t group;
  std::string label, file;
  uint32_t value;
  std::vector<ItemRef> items;
};

// Reads the table's bytes with every offset checked against the size; the first bad field ends the
// read with its offset.
class TableParse {
 public:
  TableParse(const uint8_t* base, uint32_t data, uint32_t size) : base_(base), data_(data), size_(size) {}

  std::optional<std::vector<Record>> Run() {
    if (size_ < table_file::kHeaderSize) return Fail(0);
    const uint32_t n = Word(table_file::kCount);
    if (uint64_t(n) * table_file::kRecordSize > size_) return Fail(table_file::kCount);
    const uint32_t records = Word(table_file::kRecords);
    if (!Inside(records, uint64_t(n) * table_file::kRecordSize)) return Fail(table_file::kRecords);
    std::vector<Record> out;
    out.reserve(n);
    uint64_t total = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t r = records + i * table_file::kRecordSize;
      Record rec{Word(r + table_file::kGroupKey), {}, {}, Word(r + table_file::kValue), {}};
      if (!String(r + table_file::kLabel, rec.label) || !String(r + table_file::kFileName, rec.file)) return std::nullopt;
      const uint32_t list = Word(r + table_file::kItemList);
      if (!Inside(list, table_file::kItemListSize)) return Fail(r + table_file::kItemList);
      const uint32_t m = Word(list + table_file::kItemCount);
      total += m;
      if (uint64_t(m) * table_file::kItemRefSize > size_ || total > kMaxTotalItems) return Fail(list + table_file::kItemCount);
      const uint32_t refs = Word(list + table_file::kItemRefs);
      if (!Inside(refs, uint64_t(m) * table_file::kItemRefSize)) return Fail(list + table_file::kItemRefs);
      rec.items.reserve(m);
      for (uint32_t k = 0; k < m; ++k) {
        const uint32_t ref = refs + k * table_file::kItemRefSize;
        ItemRef item{Word(ref + table_file::kItemKey), k, {}};
        if (!String(ref + table_file::kItemName, item.name)) return std::nullopt;
        rec.items.push_back(std::move(item));
      }
      out.push_back(std::move(rec));
    }
    return out;
  }

  uint32_t bad_field() const { return bad_field_; }

 private:
  uint32_t Word(uint32_t offset) const { return Load32(base_, data_ + offset); }
  bool Inside(uint32_t offset, uint64_t extent) const { return uint64_t(offset) + extent <= size_; }
  std::nullopt_t Fail(uint32_t field) {
    bad_field_ = field;
    return std::nullopt;
  }
  // The 0-terminated string whose offset the field holds; it must end inside the table.
  bool String(uint32_t field, std::string& out) {
    const uint32_t at = Word(field);
    if (at >= size_) return Fail(field), false;
    const char* p = reinterpret_cast<const char*>(base_ + data_ + at);
    const void* end = std::memchr(p, 0, size_ - at);
    if (end == nullptr) return Fail(field), false;
    out.assign(p, static_cast<const char*>(end));
    return true;
  }

  const uint8_t* base_;
  uint32_t data_, size_;
  uint32_t bad_field_ = 0;
};

// Appends an entry to a table: {key, descriptor with `word`, the record's texts and items as given}.
void AppendEntry(PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t key, uint32_t word, const Record& rec,
                 const std::vector<ItemRef>& items, bool by_key) {
  guest::GuestVector vec(ctx, base, table, catalog_entry::kSize);
  const uint32_t e = vec.PushBack();
  const uint32_t d = e + catalog_entry::kDescriptor;
  Store32(base, e + catalog_entry::kKey, key);
  Store32(base, d + descriptor::kWord, word);
  guest::GuestString label(ctx, base, d + descriptor::kLabel);
  label.Construct();
  label.Assign(rec.label);
  guest::GuestString file(ctx, base, d + descriptor::kFileName);
  file.Construct();
  file.Assign(rec.file);
  Store32(base, d + descriptor::kValue, rec.value);
  guest::GuestVector list(ctx, base, d + descriptor::kItems, item_entry::kSize);
  list.Construct();
  for (const ItemRef& item : items) {
    const uint32_t ie = list.PushBack();
    Store32(base, ie + item_entry::kFirst, by_key ? item.key : item.ordinal);
    Store32(base, ie + item_entry::kSecond, by_key ? item.ordinal : item.key);
    guest::GuestString name(ctx, base, ie + item_entry::kName);
    name.Construct();
    name.Assign(item.name);
  }
}

// (catalogue, table data, size, file name) -> 1 built, 0 refused (one error; tables untouched)
void AssetCatalogBuildTables(PPCContext& ctx, uint8_t* base) {
  const uint32_t cat = uint32_t(ctx.r3), data = uint32_t(ctx.r4), size = uint32_t(ctx.r5), name = uint32_t(ctx.r6);
  const std::string file = name != 0 ? rex::LoadString(base, name, 256) : std::string("?");
  if (data == 0 || !rex::GuestRangeAccessible(data, std::max<uint32_t>(size, 1))) {
    rex::LogError("core", "assets: table {}: no data to read at offset 0", file);
    ctx.r3 = 0;
    return;
  }
  TableParse parse(base, data, size);
  const std::optional<std::vector<Record>> records = parse.Run();
  if (!records) {
    rex::LogError("core", "assets: table {}: the field at offset {:#x} lies outside its {} bytes", file,
                  parse.bad_field(), size);
    ctx.r3 = 0;
    return;
  }
  const uint32_t n = uint32_t(records->size());
  // Key table: entries by group key, each one's items by item key (both sorts unstable).
  std::vector<uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return (*records)[a].group < (*records)[b].group; });
  for (const uint32_t i : order) {
    const Record& rec = (*records)[i];
    std::vector<ItemRef> by_key = rec.items;
    std::sort(by_key.begin(), by_key.end(), [](const ItemRef& a, const ItemRef& b) { return a.key < b.key; });
    AppendEntry(ctx, base, cat + catalog::kKeyTable, rec.group, i, rec, by_key, true);
  }
  // Index table: entries by package index, items in ordinal order.
  for (uint32_t i = 0; i < n; ++i) {
    const Record& rec = (*records)[i];
    AppendEntry(ctx, base, cat + catalog::kIndexTable, i, rec.group, rec, rec.items, false);
  }
  ctx.r3 = 1;
}

// (catalogue): reads the table file, blocking until the resource manager has it, into both tables.
// A table that is missing or damaged leaves an empty catalogue.
void AssetCatalogReadTable(PPCContext& ctx, uint8_t* base) {
  const uint32_t cat = uint32_t(ctx.r3);
  const uint32_t handle = cat + catalog::kHandle;
  rex::Store8(base, cat + catalog::kLoaded, 0);
  CallGuest(ctx, base, res::kResourceLoadStartSimple, {handle, addr::kAssetTableName, uint32_t(package::kDataHeap)});
  CallGuest(ctx, base, res::kResourceWait, {handle});
  const uint32_t data = uint32_t(CallGuest(ctx, base, res::kResourceGetData, {handle}));
  const uint32_t size = uint32_t(CallGuest(ctx, base, res::kResourceGetSize, {handle}));
  if (data == 0) {
    rex::LogError("core", "assets: table {}: not loaded; the catalogue stays empty",
                  rex::LoadString(base, addr::kAssetTableName, 256));
  } else {
    CallGuest(ctx, base, addr::kAssetCatalogBuildTables, {cat, data, size, addr::kAssetTableName});
  }
  CallGuest(ctx, base, res::kResourceReleaseEx, {handle, 1});
  rex::Store8(base, cat + catalog::kLoaded, 1);
}

}  // namespace

REX_GUEST_FUNCTION(addr::kAssetCatalogBuildTables, AssetCatalogBuildTables)
REX_GUEST_FUNCTION(addr::kAssetCatalogReadTable, AssetCatalogReadTable)

}  // namespace game::assets
