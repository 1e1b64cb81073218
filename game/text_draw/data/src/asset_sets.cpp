// The asset-set registry: one entry per set of the asset-set table, requested, polled and released by
// set key. A set's sprite table and texture archive are two members of its own archive file.
#include <cstdint>
#include <string>

#include "data_internal.h"
#include "game/graphics/addresses.h"
#include "game/resources/addresses.h"
#include "game/resources/loading_records.h"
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
using rex::Load8;
using rex::Store32;
using rex::Store8;

// Keeps one registry entry per set index and takes it from idle through loading to ready and back.
// Initialisation loads the table and points each entry at its descriptor in the by-index map; the
// functions taking a set key find the entry through the by-key map and pass it on to the entry
// functions. The first request starts the loads, polls collect what has arrived, and the last
// release empties the entry. Two done flags decide readiness, and the draw-key lookups test the
// same flags. Entries point into the table's storage, so they must be cleared before the table is.
constexpr uint32_t kLoadHeap = 7;

guest::GuestVector Entries(PPCContext& ctx, uint8_t* base) {
  return guest::GuestVector(ctx, base, addr::kAssetSetEntries, asset_entry::kSize);
}
guest::GuestVector Sprites(PPCContext& ctx, uint8_t* base, uint32_t entry) {
  return guest::GuestVector(ctx, base, entry + asset_entry::kSprites, asset_sprite::kSize);
}
// One word per texture, at the texture's position in the set's list B.
guest::GuestVector Textures(PPCContext& ctx, uint8_t* base, uint32_t entry) {
  return guest::GuestVector(ctx, base, entry + asset_entry::kTextures, 4);
}

// Both flags must be 1. An entry that was never requested, or was emptied, has both at 0 and so
// counts as not ready.
bool Ready(const uint8_t* base, uint32_t entry) {
  return Load8(base, entry + asset_entry::kSpriteDone) == 1 && Load8(base, entry + asset_entry::kTextureDone) == 1;
}

// A missing descriptor counts as an empty list, so nothing is loaded for it.
uint32_t ListSize(const uint8_t* base, uint32_t desc, uint32_t list) {
  return desc == 0 ? 0 : VectorSize(base, desc + list, asset_item::kSize);
}

// Entries point at by-index descriptors, whose key word is the set key. The log messages use it; 0
// stands for an entry without a descriptor.
uint32_t SetKey(const uint8_t* base, uint32_t entry) {
  const uint32_t desc = Load32(base, entry + asset_entry::kDescriptor);
  return desc == 0 ? 0 : Load32(base, desc + asset_desc::kKeyWord);
}

// A member whose load the resource manager gave up: the set counts it as done with nothing in it, so
// its polls end instead of waiting for ever.
bool GaveUp(PPCContext& ctx, uint8_t* base, uint32_t entry, uint32_t handle, uint32_t done, const char* member) {
  // Must come before the busy and data tests in the poll: a failed load would otherwise leave the
  // done flag at 0.
  if (CallGuest(ctx, base, res::kResourceHasFailed, {handle}) == 0) return false;
  rex::LogError("core", "asset set {}: its {} could not be read; the set has none", SetKey(base, entry), member);
  CallGuest(ctx, base, res::kResourceReleaseEx, {handle, 1});
  Store8(base, entry + done, 1);
  return true;
}

// (entry) -> 1 for the first request (the loads start), 0 for a further one.
void AssetSetRequestEntry(PPCContext& ctx, uint8_t* base) {
  const uint32_t entry = uint32_t(ctx.r3);
  // Only the step from 0 to 1 starts loads. Each further request must be matched by a release of
  // its own.
  const uint32_t count = Load32(base, entry + asset_entry::kRequestCount);
  if (count != 0) {
    Store32(base, entry + asset_entry::kRequestCount, count + 1);
    ctx.r3 = 0;
    return;
  }
  const uint32_t desc = Load32(base, entry + asset_entry::kDescriptor);
  // Without a descriptor the path is the bare prefix, but both lists then count as empty and the
  // path goes unused.
  std::string path = DataText(base, addr::kAssetSetPathPrefix);
  if (desc != 0) path += guest::GuestString(ctx, base, desc + asset_desc::kSecondName).Get();
  // One byte more than the text, for its terminator.
  rex::GuestStackFrame frame(ctx, base, uint32_t(path.size()) + 1);
  rex::StoreString(base, frame.Local(), path);
  // A member whose list is empty has nothing to load: it is done at once. Each member is gated on its
  // own list, so a set of textures alone loads too.
  struct Member {
    uint32_t list, handle, done, name;
  };
  for (const Member& m : {Member{asset_desc::kListA, asset_entry::kSpriteHandle, asset_entry::kSpriteDone, addr::kAssetSetSpriteMember},
                          Member{asset_desc::kListB, asset_entry::kTextureHandle, asset_entry::kTextureDone, addr::kAssetSetTextureMember}}) {
    // With no sprites and three textures, the sprite flag becomes 1 here at once while the texture
    // load starts with its flag at 0. With both lists empty the set is ready when this call
    // returns.
    if (ListSize(base, desc, m.list) != 0) {
      CallGuest(ctx, base, res::kResourceLoadStart, {entry + m.handle, frame.Local(), m.name, kLoadHeap, 1});
      Store8(base, entry + m.done, 0);
    } else {
      Store8(base, entry + m.done, 1);
    }
  }
  Store32(base, entry + asset_entry::kRequestCount, 1);
  ctx.r3 = 1;
}

// (entry, member, size) -> 1 when the sprite table's records were appended to the entry's sprites,
// 0 when its count or an offset reaches outside the member (nothing is appended).
void AssetSetSpritesCopy(PPCContext& ctx, uint8_t* base) {
  const uint32_t entry = uint32_t(ctx.r3), data = uint32_t(ctx.r4), size = uint32_t(ctx.r5);
  // Failure is the result set in advance, so each early return below reports it.
  ctx.r3 = 0;
  if (size < sprite_table_file::kHeaderSize) return;
  const uint32_t count = Load32(base, data + sprite_table_file::kCount), offsets = Load32(base, data + sprite_table_file::kOffsets);
  // Summed in 64 bits so that no count can wrap. With the offsets at 8 and a count of 3, the array
  // ends at 8 + 12 = 20: a size of 20 passes and 19 fails.
  if (uint64_t(offsets) + uint64_t(count) * 4 > size) return;
  // Checks every record before the first is appended, which is what keeps a damaged table from
  // leaving half its sprites behind.
  for (uint32_t k = 0; k < count; ++k) {
    if (uint64_t(Load32(base, data + offsets + 4 * k)) + asset_sprite::kSize > size) return;
  }
  guest::GuestVector sprites = Sprites(ctx, base, entry);
  sprites.Reserve(sprites.size() + count);
  for (uint32_t k = 0; k < count; ++k) {
    // Records may lie anywhere in the member; the order of the offsets decides each sprite's
    // position, which resolved draw keys use as an index.
    sprites.PushBack(rex::HostPtr(base, data + Load32(base, data + offsets + 4 * k)));
  }
  ctx.r3 = 1;
}

// Takes the arrived table into the entry. The flag is set even when the table is damaged: the set
// then becomes ready with no sprites, and GetSprite answers 0 for it.
void TakeSpriteTable(PPCContext& ctx, uint8_t* base, uint32_t entry, uint32_t data) {
  const uint32_t h = entry + asset_entry::kSpriteHandle;
  const uint32_t size = uint32_t(CallGuest(ctx, base, res::kResourceGetSize, {h}));
  if (CallGuest(ctx, base, addr::kAssetSetSpritesCopy, {entry, data, size}) == 0) {
    rex::LogError("core", "asset set {}: its sprite table is damaged (a count or offset lies outside its {} bytes); "
                  "the set has no sprites", SetKey(base, entry), size);
  }
  // Only after the copy, which reads straight from the resource's data.
  CallGuest(ctx, base, res::kResourceReleaseEx, {h, 1});
  Store8(base, entry + asset_entry::kSpriteDone, 1);
}

// Builds one cache key per item of list B and passes the keys, with the opened archive, to the
// texture cache together with the entry's texture vector. An archive that does not open still ends
// with the flag set, so polling stops.
void TakeTextureArchive(PPCContext& ctx, uint8_t* base, uint32_t entry, uint32_t data) {
  const uint32_t h = entry + asset_entry::kTextureHandle;
  const uint32_t size = uint32_t(CallGuest(ctx, base, res::kResourceGetSize, {h}));
  const uint32_t desc = Load32(base, entry + asset_entry::kDescriptor);
  const uint32_t items = ListSize(base, desc, asset_desc::kListB);
  // One frame holds two things: the archive object first, the key vector's fields right behind it.
  rex::GuestStackFrame frame(ctx, base, resources::archive::kSize + guest::GuestVector::kFieldSize);
  const uint32_t archive = frame.Local(), keys = frame.Local(resources::archive::kSize);
  CallGuest(ctx, base, res::kArchiveInit, {archive});
  if (CallGuest(ctx, base, res::kArchiveOpen, {archive, data, size}) == 0) {
    rex::LogError("core", "asset set {}: its texture archive is not an archive; the set has no textures",
                  SetKey(base, entry));
  } else {
    guest::GuestVector key_list(ctx, base, keys, 4);
    key_list.Construct();
    key_list.Reserve(items);
    // The descriptor exists here, since a request starts a texture load only for a non-empty list
    // B.
    const uint32_t set_key = Load32(base, desc + asset_desc::kKeyWord);
    for (uint32_t i = 0; i < items; ++i) {
      // The by-index list is keyed by position: the item at position i names texture i.
      const uint32_t item = FindByKey(base, desc + asset_desc::kListB, asset_item::kSize, i);
      const uint32_t id = item == 0 ? 0 : Load32(base, item + asset_item::kValue);
      // Combines set key and item id, not set index and position, so the key does not depend on
      // where the set or item stands in the table file.
      const uint32_t key = draw_key::kTextureCacheBit | (set_key << draw_key::kSetShift) | id;
      Store32(base, key_list.PushBack(), key);
    }
    CallGuest(ctx, base, gfx::kTexCacheLoadArchive, {keys, archive, entry + asset_entry::kTextures});
    // Released inside this branch because only this branch constructed it.
    key_list.Release();
  }
  // Closed before the resource is released, as the archive was opened on that resource's data.
  CallGuest(ctx, base, res::kArchiveClose, {archive});
  CallGuest(ctx, base, res::kResourceReleaseEx, {h, 1});
  Store8(base, entry + asset_entry::kTextureDone, 1);
}

// (entry) -> 1 while the set is not ready, 0 once it is; each call moves the loading on.
void AssetSetPollEntry(PPCContext& ctx, uint8_t* base) {
  const uint32_t entry = uint32_t(ctx.r3);
  // Remembered before the members are worked on, so the call to the resource manager below is made
  // only in the poll that completes the set.
  const bool was_ready = Ready(base, entry);
  struct Member {
    uint32_t handle, done;
    const char* what;
    void (*take)(PPCContext&, uint8_t*, uint32_t, uint32_t);
  };
  for (const Member& m : {Member{asset_entry::kSpriteHandle, asset_entry::kSpriteDone, "sprite table", TakeSpriteTable},
                          Member{asset_entry::kTextureHandle, asset_entry::kTextureDone, "texture archive", TakeTextureArchive}}) {
    const uint32_t h = entry + m.handle;
    // The order matters: a finished member must not be asked about again, and GaveUp itself marks
    // a failed one as done.
    if (Load8(base, entry + m.done) != 0 || GaveUp(ctx, base, entry, h, m.done, m.what)) continue;
    if (CallGuest(ctx, base, res::kResourceIsBusy, {h}) != 0) continue;
    // No data leaves the flag at 0, so a later poll tries again. If the sprites are taken in the
    // second poll and the textures in the fifth, the first four polls give 1 and the fifth gives
    // 0.
    if (const uint32_t data = uint32_t(CallGuest(ctx, base, res::kResourceGetData, {h}))) m.take(ctx, base, entry, data);
  }
  const bool ready = Ready(base, entry);
  if (!was_ready && ready) CallGuest(ctx, base, res::kResourceManagerSetFlag155);
  ctx.r3 = ready ? 0 : 1;
}

// Frees what the entry holds and cancels its loads; flags and count 0.
void EmptyEntry(PPCContext& ctx, uint8_t* base, uint32_t entry) {
  Sprites(ctx, base, entry).Clear();
  CallGuest(ctx, base, res::kResourceReleaseEx, {entry + asset_entry::kSpriteHandle, 1});
  // Must precede the clearing of the texture vector, which holds the list this call works from.
  CallGuest(ctx, base, gfx::kTexCacheReleaseList, {entry + asset_entry::kTextures});
  Textures(ctx, base, entry).Clear();
  // The handles stay initialised: a later request starts a load on them without a new init.
  CallGuest(ctx, base, res::kResourceReleaseEx, {entry + asset_entry::kTextureHandle, 1});
  Store8(base, entry + asset_entry::kSpriteDone, 0);
  Store8(base, entry + asset_entry::kTextureDone, 0);
  Store32(base, entry + asset_entry::kRequestCount, 0);
}

void AssetSetReleaseEntry(PPCContext& ctx, uint8_t* base) {
  const uint32_t entry = uint32_t(ctx.r3);
  const uint32_t count = Load32(base, entry + asset_entry::kRequestCount);
  // A release too many is ignored, so the count cannot wrap below 0. From 2, one release leaves
  // the set loaded with 1, and the next empties it.
  if (count == 0) return;
  if (count == 1) {
    EmptyEntry(ctx, base, entry);
    return;
  }
  Store32(base, entry + asset_entry::kRequestCount, count - 1);
}

// Empties the entry whatever its request count and detaches it from the table. A later request
// would find both lists empty.
void AssetSetClearEntry(PPCContext& ctx, uint8_t* base) {
  const uint32_t entry = uint32_t(ctx.r3);
  Store32(base, entry + asset_entry::kDescriptor, 0);
  EmptyEntry(ctx, base, entry);
}

// (set key) -> the set index, or -1.
void AssetSetKeyToIndex(PPCContext& ctx, uint8_t* base) {
  const uint32_t desc = DescriptorByKey(base, uint32_t(ctx.r3));
  // In the by-key map the key word is the set index.
  ctx.r3 = desc == 0 ? 0xFFFFFFFFu : Load32(base, desc + asset_desc::kKeyWord);
}

void AssetSetRequest(PPCContext& ctx, uint8_t* base) {
  const uint32_t entry = EntryOfKey(base, uint32_t(ctx.r3));
  // 0 means either an unknown key or a further request, so it does not tell the two apart.
  ctx.r3 = entry == 0 ? 0 : CallGuest(ctx, base, addr::kAssetSetRequestEntry, {entry});
}

void AssetSetPoll(PPCContext& ctx, uint8_t* base) {
  const uint32_t entry = EntryOfKey(base, uint32_t(ctx.r3));
  // An unknown key gives the same 0 as a ready set, so a caller waiting on it does not wait for
  // ever.
  ctx.r3 = entry == 0 ? 0 : CallGuest(ctx, base, addr::kAssetSetPollEntry, {entry});
}

void AssetSetRelease(PPCContext& ctx, uint8_t* base) {
  const uint32_t entry = EntryOfKey(base, uint32_t(ctx.r3));
  if (entry != 0) CallGuest(ctx, base, addr::kAssetSetReleaseEntry, {entry});
}

void AssetSetInit(PPCContext& ctx, uint8_t* base) {
  // Comes first because the number of sets in the table fixes the number of entries.
  CallGuest(ctx, base, addr::kAssetSetTableLoad, {addr::kAssetSetTable});
  const uint32_t by_index = addr::kAssetSetTable + asset_table::kByIndex;
  const uint32_t n = VectorSize(base, by_index, asset_pair::kSize);
  guest::GuestVector entries = Entries(ctx, base);
  const uint32_t old = entries.size();
  entries.Resize(n);
  // Only entries added by the resize get their handles initialised: growing from 3 to 5 treats 3
  // and 4.
  for (uint32_t i = old; i < n; ++i) {
    const uint32_t e = entries.At(i);
    CallGuest(ctx, base, res::kResourceHandleInit, {e + asset_entry::kSpriteHandle});
    CallGuest(ctx, base, res::kResourceHandleInit, {e + asset_entry::kTextureHandle});
  }
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t e = entries.At(i);
    const uint32_t pair = FindByKey(base, by_index, asset_pair::kSize, i);
    // An address inside the by-index vector's storage. Anything that moves or frees those pairs
    // makes it stale, so the table must stay unchanged while entries use it.
    Store32(base, e + asset_entry::kDescriptor, pair == 0 ? 0 : pair + asset_pair::kDescriptor);
    Store8(base, e + asset_entry::kSpriteDone, 0);
    Store8(base, e + asset_entry::kTextureDone, 0);
    Sprites(ctx, base, e).Clear();
    Textures(ctx, base, e).Clear();
    Store32(base, e + asset_entry::kRequestCount, 0);
  }
}

// An entry's destruction: both vectors freed, then the texture-archive and sprite-table handles.
void DestroyEntry(PPCContext& ctx, uint8_t* base, uint32_t entry) {
  Sprites(ctx, base, entry).Release();
  Textures(ctx, base, entry).Release();
  CallGuest(ctx, base, res::kResourceRelease, {entry + asset_entry::kTextureHandle});
  CallGuest(ctx, base, res::kResourceRelease, {entry + asset_entry::kSpriteHandle});
}

// (first, last): destroys the entries of [first, last), as the entry vector's destruction at exit does
// before it frees the storage. A range that does not end on a whole entry stops at the last whole one.
void AssetSetEntriesDestroy(PPCContext& ctx, uint8_t* base) {
  const uint32_t first = uint32_t(ctx.r3), last = uint32_t(ctx.r4);
  // The subtraction below is unsigned and would turn a reversed range into a huge count.
  if (last < first) return;
  const uint32_t count = (last - first) / asset_entry::kSize;
  for (uint32_t i = 0; i < count; ++i) DestroyEntry(ctx, base, first + i * asset_entry::kSize);
}

// The order is fixed: the entries are emptied and detached, then destroyed with their handles, and
// the table they pointed into is cleared last.
void AssetSetShutdown(PPCContext& ctx, uint8_t* base) {
  guest::GuestVector entries = Entries(ctx, base);
  const uint32_t n = VectorSize(base, addr::kAssetSetTable + asset_table::kByIndex, asset_pair::kSize);
  // Bounded by both sizes, so a table and a registry of different lengths cannot lead past the
  // last entry.
  for (uint32_t i = 0; i < n && i < entries.size(); ++i) {
    CallGuest(ctx, base, addr::kAssetSetClearEntry, {entries.At(i)});
  }
  entries.Clear([&](uint32_t e) { DestroyEntry(ctx, base, e); });
  CallGuest(ctx, base, addr::kAssetSetTableClear, {addr::kAssetSetTable});
}

}  // namespace

REX_GUEST_FUNCTION(addr::kAssetSetRequestEntry, AssetSetRequestEntry)
REX_GUEST_FUNCTION(addr::kAssetSetPollEntry, AssetSetPollEntry)
REX_GUEST_FUNCTION(addr::kAssetSetReleaseEntry, AssetSetReleaseEntry)
REX_GUEST_FUNCTION(addr::kAssetSetClearEntry, AssetSetClearEntry)
REX_GUEST_FUNCTION(addr::kAssetSetSpritesCopy, AssetSetSpritesCopy)
REX_GUEST_FUNCTION(addr::kAssetSetKeyToIndex, AssetSetKeyToIndex)
REX_GUEST_FUNCTION(addr::kAssetSetRequest, AssetSetRequest)
REX_GUEST_FUNCTION(addr::kAssetSetPoll, AssetSetPoll)
REX_GUEST_FUNCTION(addr::kAssetSetRelease, AssetSetRelease)
REX_GUEST_FUNCTION(addr::kAssetSetInit, AssetSetInit)
REX_GUEST_FUNCTION(addr::kAssetSetShutdown, AssetSetShutdown)
REX_GUEST_FUNCTION(addr::kAssetSetEntriesDestroy, AssetSetEntriesDestroy)

}  // namespace game::text_draw
