// The asset-set table: one file listing every asset set (key, two names, a sprite list and a texture
// list), read once at start-up into two sorted maps, by set key and by set index.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "data_internal.h"
#include "game/resources/addresses.h"
#include "game/text_draw/addresses.h"
#include "game/text_draw/data_layout.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/logging.h"

namespace game::text_draw {
namespace {

using rex::CallGuest;
using rex::Load32;
using rex::Store32;

// Parses the table file into host records, then lays every set twice into guest vectors: once
// keyed by set key, once by set index. The load step fetches the file, waits for it and hands its
// bytes to the build step, which touches the two maps only after the whole file has passed its
// checks. Each map is sorted at the end because lookups search it by halving. The maps hold their
// own copies of names and lists, so the file is given back after the build, and each map is
// emptied or destroyed pair by pair.
struct Item {
  uint32_t key, value;
  std::string name;
};
// One set as read from the file. The set index is not a field: it is the record's place in the
// vector that Read fills.
struct Set {
  uint32_t key = 0;
  std::string first_name, second_name;
  std::vector<Item> list_a, list_b;  // in file order: {item id, position, name}
};

// Reads the table file at `data` into host records; false when any count, offset or name reaches
// outside the file.
class TableReader {
 public:
  // The last zero byte is searched for once here, so each name check afterwards is a plain
  // comparison instead of a scan.
  TableReader(const uint8_t* base, uint32_t data, uint32_t size)
      : base_(base), data_(data), size_(size), last_zero_(LastZero(base, data, size)) {}

  // On false the vector may be partly filled, so the caller must drop it.
  bool Read(std::vector<Set>* sets) {
    if (size_ < asset_table_file::kHeaderSize) return false;
    const uint32_t count = Word(asset_table_file::kSetCount), records = Word(asset_table_file::kRecords);
    // The product is taken in 64 bits so that a huge count cannot wrap to a small length. Once it
    // passes, count is bounded by the file's size, which also bounds the resize and keeps the
    // 32-bit record offsets below from overflowing.
    if (!Inside(records, uint64_t(count) * asset_table_file::kRecordSize)) return false;
    sets->resize(count);
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t r = records + k * asset_table_file::kRecordSize;
      Set& set = (*sets)[k];
      set.key = Word(r + asset_table_file::kSetKey);
      if (!Name(Word(r + asset_table_file::kFirstName), &set.first_name) || !Name(Word(r + asset_table_file::kSecondName), &set.second_name) ||
          !List(Word(r + asset_table_file::kListA), &set.list_a) || !List(Word(r + asset_table_file::kListB), &set.list_b)) {
        return false;
      }
    }
    return true;
  }

 private:
  // Makes no range check of its own: the caller has to prove the word inside the file first.
  uint32_t Word(uint32_t offset) const { return Load32(base_, data_ + offset); }
  // A zero length at an offset equal to the size passes, so an empty list may point at the very
  // end of the file.
  bool Inside(uint32_t offset, uint64_t length) const { return uint64_t(offset) + length <= size_; }
  bool Name(uint32_t offset, std::string* out) const {
    // With 100 bytes and the last zero at 97, offset 97 is accepted as an empty text and 98 is
    // refused, since nothing ends it. The middle test is needed because size_ stands for "no zero
    // at all", which the last comparison alone would let through.
    if (offset >= size_ || last_zero_ == size_ || offset > last_zero_) return false;
    const uint8_t* p = rex::HostPtr(base_, data_ + offset);
    *out = std::string(reinterpret_cast<const char*>(p));
    return true;
  }
  // Checks the list's header before reading its count and offset, then the whole item array before
  // reading an item. Each item's value is its position in the file, which the key sort in LayList
  // would otherwise lose.
  bool List(uint32_t offset, std::vector<Item>* items) const {
    if (!Inside(offset, asset_table_file::kListSize)) return false;
    const uint32_t count = Word(offset + asset_table_file::kItemCount), first = Word(offset + asset_table_file::kItems);
    if (!Inside(first, uint64_t(count) * asset_table_file::kItemSize)) return false;
    items->resize(count);
    for (uint32_t j = 0; j < count; ++j) {
      const uint32_t it = first + j * asset_table_file::kItemSize;
      (*items)[j].key = Word(it + asset_table_file::kItemId);
      (*items)[j].value = j;
      if (!Name(Word(it + asset_table_file::kItemName), &(*items)[j].name)) return false;
    }
    return true;
  }

  const uint8_t* base_;
  uint32_t data_, size_;
  uint32_t last_zero_;  // size_ when there is none
};

guest::GuestVector Pairs(PPCContext& ctx, uint8_t* base, uint32_t vector) {
  return guest::GuestVector(ctx, base, vector, asset_pair::kSize);
}
guest::GuestVector Items(PPCContext& ctx, uint8_t* base, uint32_t vector) {
  return guest::GuestVector(ctx, base, vector, asset_item::kSize);
}

// Writes one list into a fresh vector, sorted by key.
void LayList(PPCContext& ctx, uint8_t* base, uint32_t vector, std::vector<Item> items) {
  // FindByKey halves its way through the laid list, so the order must be ascending. The items came
  // by value, so the caller's list keeps its file order.
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
  guest::GuestVector list = Items(ctx, base, vector);
  // The vector's fields lie inside a newly appended pair and must be constructed before anything
  // is reserved or pushed.
  list.Construct();
  list.Reserve(uint32_t(items.size()));
  for (const Item& item : items) {
    const uint32_t e = list.PushBack();
    Store32(base, e + asset_item::kKey, item.key);
    Store32(base, e + asset_item::kValue, item.value);
    guest::GuestString name(ctx, base, e + asset_item::kName);
    name.Construct();
    name.Assign(item.name);
  }
}

// Appends one pair: the key and a descriptor {key word, names, lists}.
void LayPair(PPCContext& ctx, uint8_t* base, uint32_t vector, uint32_t key, uint32_t key_word, const Set& set,
             const std::vector<Item>& list_a, const std::vector<Item>& list_b) {
  // The returned address serves for the whole fill because nothing else is pushed to this vector
  // meanwhile.
  const uint32_t pair = Pairs(ctx, base, vector).PushBack();
  Store32(base, pair + asset_pair::kKey, key);
  const uint32_t d = pair + asset_pair::kDescriptor;
  // The key word holds the other map's key. A set at file position 3 with key 7 gives the by-key
  // pair {7, word 3} and the by-index pair {3, word 7}.
  Store32(base, d + asset_desc::kKeyWord, key_word);
  guest::GuestString first(ctx, base, d + asset_desc::kFirstName), second(ctx, base, d + asset_desc::kSecondName);
  first.Construct();
  first.Assign(set.first_name);
  second.Construct();
  second.Assign(set.second_name);
  LayList(ctx, base, d + asset_desc::kListA, list_a);
  LayList(ctx, base, d + asset_desc::kListB, list_b);
}

// By position: {position, item id, name}.
std::vector<Item> ByPosition(const std::vector<Item>& items) {
  std::vector<Item> out;
  out.reserve(items.size());
  // Swaps key and value: {id 40, position 2, name} becomes {2, 40, name}.
  for (const Item& item : items) out.push_back({item.value, item.key, item.name});
  return out;
}

// Releases what LayPair made inside a pair. The pair's own storage belongs to the vector and is
// left to the caller's Clear or Release.
void DestroyPair(PPCContext& ctx, uint8_t* base, uint32_t pair) {
  const uint32_t d = pair + asset_pair::kDescriptor;
  guest::GuestString(ctx, base, d + asset_desc::kFirstName).Release();
  guest::GuestString(ctx, base, d + asset_desc::kSecondName).Release();
  for (uint32_t list : {d + asset_desc::kListA, d + asset_desc::kListB}) {
    Items(ctx, base, list).Release([&](uint32_t e) { guest::GuestString(ctx, base, e + asset_item::kName).Release(); });
  }
}

// Sorts pairs as raw bytes through a host copy. The strings and lists move with their bytes and
// nothing is constructed or released, so each still has one owner; this relies on no field
// pointing into its own pair.
void SortPairs(uint8_t* base, uint32_t vector) {
  const uint32_t first = Load32(base, vector), n = VectorSize(base, vector, asset_pair::kSize);
  struct Raw {
    uint8_t bytes[asset_pair::kSize];
  };
  std::vector<Raw> raw(n);
  rex::CopyFromGuest(base, first, raw.data(), size_t(n) * asset_pair::kSize);
  // The copied bytes are still in guest order, so the key, first in each pair, is read as
  // big-endian.
  std::sort(raw.begin(), raw.end(), [](const Raw& a, const Raw& b) { return rex::LoadBE32(a.bytes) < rex::LoadBE32(b.bytes); });
  rex::CopyToGuest(base, first, raw.data(), size_t(n) * asset_pair::kSize);
}

// (table, file, size) -> 1 when both maps were built from the file; 0 when the file reaches outside
// itself, and the maps are then left as they were (empty at start-up).
void AssetSetTableBuild(PPCContext& ctx, uint8_t* base) {
  const uint32_t table = uint32_t(ctx.r3), data = uint32_t(ctx.r4), size = uint32_t(ctx.r5);
  std::vector<Set> sets;
  if (data == 0 || !TableReader(base, data, size).Read(&sets)) {
    ctx.r3 = 0;
    return;
  }
  const uint32_t by_key = table + asset_table::kByKey, by_index = table + asset_table::kByIndex;
  // The build appends, so the maps must be empty when it starts; otherwise old pairs would stay
  // beside the new ones.
  Pairs(ctx, base, by_key).Reserve(uint32_t(sets.size()));
  Pairs(ctx, base, by_index).Reserve(uint32_t(sets.size()));
  for (uint32_t k = 0; k < sets.size(); ++k) {
    const Set& set = sets[k];
    LayPair(ctx, base, by_key, set.key, k, set, set.list_a, set.list_b);
    LayPair(ctx, base, by_index, k, set.key, set, ByPosition(set.list_a), ByPosition(set.list_b));
  }
  // File order says nothing about set keys, so this sort is essential; the by-index pairs were
  // appended with rising k.
  SortPairs(base, by_key);
  SortPairs(base, by_index);
  ctx.r3 = 1;
}

// Runs the whole load in one call and returns no result: after a failure the maps simply stay
// empty, and AssetSetInit then finds zero sets.
void AssetSetTableLoad(PPCContext& ctx, uint8_t* base) {
  const uint32_t table = uint32_t(ctx.r3);
  rex::GuestStackFrame frame(ctx, base, asset_entry::kHandleSize);
  const uint32_t h = frame.Local();
  CallGuest(ctx, base, res::kResourceHandleInit, {h});
  CallGuest(ctx, base, res::kResourceLoadStartSimple, {h, addr::kAssetSetTableFile, 7});
  CallGuest(ctx, base, res::kResourceWait, {h});
  const uint32_t data = uint32_t(CallGuest(ctx, base, res::kResourceGetData, {h}));
  const std::string name = DataText(base, addr::kAssetSetTableFile);
  if (data == 0) {
    rex::LogError("core", "asset-set table {}: the file could not be loaded; there are no asset sets", name);
  } else {
    const uint32_t size = uint32_t(CallGuest(ctx, base, res::kResourceGetSize, {h}));
    if (CallGuest(ctx, base, addr::kAssetSetTableBuild, {table, data, size}) == 0) {
      rex::LogError("core", "asset-set table {}: the file is damaged (a count, offset or name lies outside its {} bytes); "
                    "there are no asset sets", name, size);
    }
  }
  // Reached on success and on both failures, and only after the build has copied what it needs out
  // of the file.
  CallGuest(ctx, base, res::kResourceReleaseEx, {h, 1});
  CallGuest(ctx, base, res::kResourceRelease, {h});
}

// Empties both maps but leaves the vectors usable. Names and lists were laid separately for each
// map, so both need their pairs destroyed.
void AssetSetTableClear(PPCContext& ctx, uint8_t* base) {
  const uint32_t table = uint32_t(ctx.r3);
  for (uint32_t v : {table + asset_table::kByKey, table + asset_table::kByIndex}) {
    Pairs(ctx, base, v).Clear([&](uint32_t pair) { DestroyPair(ctx, base, pair); });
  }
}

// Unlike the clear step, this gives up the vectors' storage as well.
void AssetSetTableDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t table = uint32_t(ctx.r3);
  for (uint32_t v : {table + asset_table::kByIndex, table + asset_table::kByKey}) {
    Pairs(ctx, base, v).Release([&](uint32_t pair) { DestroyPair(ctx, base, pair); });
  }
}

}  // namespace

REX_GUEST_FUNCTION(addr::kAssetSetTableBuild, AssetSetTableBuild)
REX_GUEST_FUNCTION(addr::kAssetSetTableLoad, AssetSetTableLoad)
REX_GUEST_FUNCTION(addr::kAssetSetTableClear, AssetSetTableClear)
REX_GUEST_FUNCTION(addr::kAssetSetTableDestroy, AssetSetTableDestroy)

}  // namespace game::text_draw
