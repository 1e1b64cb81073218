// The texture cache: reference-counted layer textures under 32-bit keys, from a fixed pool of entries
// found through a bitmap and a key index sorted only when it is next searched.

#include <algorithm>
#include <bit>
#include <vector>

#include "game/graphics/addresses.h"
#include "game/top_level/heap_addresses.h"
#include "guest/containers.h"
#include "rex/dispatcher.h"
#include "rex/function_table.h"
#include "rex/guest_access.h"
#include "rex/logging.h"
#include "texture_cache_internal.h"

namespace game::graphics::texture_cache_impl {

// For a compressed format texel_bytes is the size of a 4 x 4 block, not of a pixel, and the two
// upload fields are 0 because the compressed upload takes neither. An unlisted format gives
// nullopt, which LevelBytes turns into 0 bytes.
std::optional<CacheFormat> CacheFormatOf(uint32_t f) {
  constexpr uint32_t kUnsignedByte = 0x1401, kFloat = 0x1406, kHalfFloat = 0x140B;
  switch (f) {
    case 0x803C: return CacheFormat{1, false, 0x1906, kUnsignedByte};
    case 0x8040: return CacheFormat{1, false, 0x1909, kUnsignedByte};
    case 0x8045: return CacheFormat{2, false, 0x190A, kUnsignedByte};
    case 0x804B: return CacheFormat{1, false, 0x8049, kUnsignedByte};
    case 0x8050: return CacheFormat{2, false, 0x80E0, 0x8364};
    // 32-bit RGB: four-byte pixels handed over as BGRA, whose fourth byte the layer makes opaque.
    case 0x8051: return CacheFormat{4, false, 0x80E1, kUnsignedByte};
    case 0x8056: return CacheFormat{2, false, 0x80E1, 0x8365};
    case 0x8057: return CacheFormat{2, false, 0x80E1, 0x8366};
    case 0x8058: return CacheFormat{4, false, 0x80E1, kUnsignedByte};
    case 0x81A5: return CacheFormat{2, false, 0x1902, kFloat};
    case 0x81A6:
    case 0x81A7: return CacheFormat{4, false, 0x1902, kFloat};
    case 0x83F0:
    case 0x83F1: return CacheFormat{8, true, 0, 0};
    case 0x83F2:
    case 0x83F3: return CacheFormat{16, true, 0, 0};
    case 0x8814: return CacheFormat{16, false, 0x80E1, kFloat};
    case 0x8818: return CacheFormat{4, false, 0x1909, kFloat};
    // Four 16-bit floats per pixel, taken as they are (not as 32-bit floats to convert).
    case 0x881A: return CacheFormat{8, false, 0x80E1, kHalfFloat};
    default: return std::nullopt;
  }
}

// Gives both the byte count of a compressed upload and the step from one level's pixels to the
// next, so it has to match how the pixels are packed. A 5 x 5 level with 8-byte blocks is 2 x 2
// blocks, or 32 bytes; at 4 bytes per pixel uncompressed it is 100.
uint64_t LevelBytes(uint32_t internal_format, uint32_t width, uint32_t height) {
  const std::optional<CacheFormat> f = CacheFormatOf(internal_format);
  if (!f) return 0;
  // Whole 4 x 4 blocks: a partial block at an edge is stored whole.
  if (f->compressed) return std::max<uint64_t>(1, (uint64_t(width) + 3) / 4) * std::max<uint64_t>(1, (uint64_t(height) + 3) / 4) * f->texel_bytes;
  return uint64_t(width) * height * f->texel_bytes;
}

namespace {

constexpr uint32_t kGlTexture2DMipmapped = texture_cache::kTargetMipmapped;
constexpr uint32_t kGlTextureSingleLevel = texture_cache::kTargetSingleLevel;
constexpr int32_t kLargestSide = 1 << 30;

// Zero before TextureCacheInit and after TextureCacheShutdown, so callers have to allow for it.
uint32_t Cache(const uint8_t* base) { return rex::Load32(base, addr::kTextureCachePointer); }

// The elements are 8-byte pairs: the key in the first word, the guest address of its entry in the
// second. Searches rely on the pairs being in key order, which holds only while kPending is 0.
guest::GuestVector KeyIndex(PPCContext& ctx, uint8_t* base, uint32_t cache) {
  return guest::GuestVector(ctx, base, cache + texture_cache::kKeyIndex, texture_cache::kPairSize);
}

// Sorts the pairs appended since the last sort in among the others, keeping the first of equal keys.
void SortKeys(PPCContext& ctx, uint8_t* base, uint32_t cache) {
  // kPending counts appended pairs; with none, the index is still in order and the sort is
  // skipped.
  if (int32_t(rex::Load32(base, cache + texture_cache::kPending)) <= 0) return;
  guest::GuestVector index = KeyIndex(ctx, base, cache);
  const uint32_t n = index.size(), first = index.first();
  std::vector<std::pair<uint32_t, uint32_t>> pairs(n);
  for (uint32_t i = 0; i < n; ++i) pairs[i] = {rex::Load32(base, first + 8 * i), rex::Load32(base, first + 8 * i + 4)};
  // New pairs are appended at the end, so a stable sort leaves the older of two equal keys in
  // front, and that is the one unique keeps. An unstable sort could keep either.
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  pairs.erase(std::unique(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
              pairs.end());
  // Written back over the same storage: removing duplicates can only shrink the list, so first
  // stays valid and Resize just drops the tail.
  for (uint32_t i = 0; i < pairs.size(); ++i) {
    rex::Store32(base, first + 8 * i, pairs[i].first);
    rex::Store32(base, first + 8 * i + 4, pairs[i].second);
  }
  index.Resize(uint32_t(pairs.size()));
  rex::Store32(base, cache + texture_cache::kPending, 0);
}

// The index of the pair with the key, or -1.
int64_t FindKey(PPCContext& ctx, uint8_t* base, uint32_t cache, uint32_t key) {
  // Sorting first is what makes the binary search valid. The returned index holds until the next
  // append, erase or sort.
  SortKeys(ctx, base, cache);
  guest::GuestVector index = KeyIndex(ctx, base, cache);
  uint32_t lo = 0, hi = index.size();
  const uint32_t first = index.first();
  // Narrows to the first key not below the wanted one. With keys 10, 20, 30, looking for 20 ends
  // at lo = 1, a match; 25 ends at lo = 2, where 30 differs, so -1. Looking for 40 ends at lo = 3,
  // the size, and the bound test below keeps that from being read.
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (rex::Load32(base, first + 8 * mid) < key) lo = mid + 1; else hi = mid;
  }
  return lo < index.size() && rex::Load32(base, first + 8 * lo) == key ? int64_t(lo) : -1;
}

// Adds one reference for the caller, whether the entry was found or new. A new entry comes back
// with a count of 1 and a found one with more, and TexCacheAcquire and TexCacheCreate use that to
// decide whether a texture has to be made.
uint32_t FindOrAdd(PPCContext& ctx, uint8_t* base, uint32_t cache, uint32_t key) {
  // Before TextureCacheInit (or after the shutdown) there is no cache to look in.
  if (cache == 0) {
    rex::LogError("core", "texture cache: key {:#x} asked for with no cache (TextureCacheInit has not run); no entry",
                  key);
    return 0;
  }
  if (const int64_t i = FindKey(ctx, base, cache, key); i >= 0) {
    const uint32_t entry = rex::Load32(base, KeyIndex(ctx, base, cache).At(uint32_t(i)) + 4);
    rex::Store32(base, entry + texture_cache_entry::kRefCount, rex::Load32(base, entry + texture_cache_entry::kRefCount) + 1);
    return entry;
  }
  for (uint32_t w = 0; w < texture_cache::kBitmapWords; ++w) {
    const uint32_t word = rex::Load32(base, cache + texture_cache::kBitmap + 4 * w);
    // A full word must be skipped: countr_one would give 32, and shifting a 32-bit value by that
    // much is undefined.
    if (word == 0xFFFFFFFFu) continue;
    // The number of low one bits is the position of the lowest free slot: word 1 holding 0x7 gives
    // bit 3, so slot 32 + 3 = 35.
    const uint32_t bit = uint32_t(std::countr_one(word));
    const uint32_t slot = 32 * w + bit;
    rex::Store32(base, cache + texture_cache::kBitmap + 4 * w, word | (1u << bit));
    const uint32_t entry = cache + texture_cache::kPool + slot * texture_cache_entry::kSize;
    // Release leaves the old fields in a freed slot, so they are cleared before reuse.
    rex::FillGuest(base, entry, 0, texture_cache_entry::kSize);
    uint8_t pair[8];
    // PushBack takes raw bytes, so the words are laid out big-endian, the order in which Load32
    // reads them back.
    rex::StoreBE32(pair, key);
    rex::StoreBE32(pair + 4, entry);
    KeyIndex(ctx, base, cache).PushBack(pair);
    // Marks the index as unsorted; the next FindKey sorts this pair into place.
    rex::Store32(base, cache + texture_cache::kPending, rex::Load32(base, cache + texture_cache::kPending) + 1);
    rex::Store32(base, entry + texture_cache_entry::kRefCount, 1);
    rex::Store32(base, entry + texture_cache_entry::kKey, key);
    return entry;
  }
  // The pool is full. Nothing is evicted, and the callers pass the 0 on.
  return 0;
}

// Sets parameters on whichever texture is bound to the target, so the bind has to come first.
void SetSampling(PPCContext& ctx, uint8_t* base, uint32_t target, int32_t max_level) {
  auto param = [&](uint32_t pname, uint32_t value) {
    rex::CallGuest(ctx, base, addr::kGlTexParameteri, {target, pname, value});
  };
  constexpr uint32_t kClamp = 0x812F, kLinear = 0x2601;
  // The single-level target gets just clamping and linear filtering; the level settings below are
  // for the mipmapped one.
  if (target == kGlTextureSingleLevel) {
    param(0x2802, kClamp);
    param(0x2803, kClamp);
    param(0x2800, kLinear);
    param(0x2801, kLinear);
    return;
  }
  param(0x2802, kClamp);
  param(0x2803, kClamp);
  param(0x8072, kClamp);
  param(0x2800, kLinear);
  // With level 0 alone plain linear filtering is enough; a longer chain gets the other filter.
  param(0x2801, max_level == 0 ? kLinear : 0x2703);
  param(0x813C, 0);
  param(0x813D, uint32_t(max_level));
  // The guest calling convention passes a float in a floating-point register, so this argument is
  // set in f1 and does not appear in the list.
  ctx.f1 = 1.0;
  rex::CallGuest(ctx, base, addr::kGlTexParameterf, {target, 0x84FE});
}

// One level's pixels handed to the layer.
void UploadLevel(PPCContext& ctx, uint8_t* base, uint32_t target, uint32_t level, uint32_t format, uint32_t width,
                 uint32_t height, uint32_t data) {
  const std::optional<CacheFormat> f = CacheFormatOf(format);
  if (f && f->compressed) {
    rex::CallGuest(ctx, base, addr::kGlCompressedTexImage2D,
                   {target, level, format, width, height, 0, uint32_t(LevelBytes(format, width, height)), data});
  } else {
    // Nine arguments, one more than the eight registers r3 to r10 hold, so the last, data, goes on
    // the guest stack. The compressed call above has eight and needs no stack. A format without an
    // entry in CacheFormatOf is passed with 0 for both upload fields.
    rex::CallGuestWithStack(ctx, base, addr::kGlTexImage2D,
                            {target, level, format, width, height, 0, f ? f->upload_format : 0, f ? f->upload_type : 0,
                             data});
  }
}

// Makes the GL texture for an entry FindOrAdd has just added, then records its properties. The
// recorded fields are what DeleteName and TexUploadImage later work from.
void CreateTexture(PPCContext& ctx, uint8_t* base, uint32_t entry, uint32_t target, uint32_t format, int32_t width,
                   int32_t height, int32_t max_level, uint32_t pixels) {
  rex::GuestStackFrame frame(ctx, base, 4);
  // glGenTextures writes the name through a guest pointer, so it needs a cell in guest memory; the
  // frame provides one for this call.
  const uint32_t name_cell = frame.Local();
  rex::Store32(base, name_cell, 0);
  rex::CallGuest(ctx, base, addr::kGlGenTextures, {1, name_cell});
  const uint32_t name = rex::Load32(base, name_cell);
  rex::CallGuest(ctx, base, addr::kGlBindTexture, {target, name});
  // After the bind, since the parameters apply to the bound texture.
  rex::CallGuest(ctx, base, addr::kTexCacheSetSampling, {target, uint32_t(max_level)});
  uint64_t offset = 0;
  for (int32_t level = 0; level <= max_level; ++level) {
    // Once the short side reaches 1 it stays there while the long one goes on halving: 16 x 4
    // gives 8 x 2, 4 x 1, 2 x 1, 1 x 1. Chains from DDS files can run that far.
    const uint32_t lw = std::max(1u, uint32_t(width) >> level), lh = std::max(1u, uint32_t(height) >> level);
    // A null source has to stay null at every level, where GL reserves storage without reading;
    // adding the offset would turn it into a bad address.
    const uint32_t data = pixels ? uint32_t(pixels + offset) : 0;
    UploadLevel(ctx, base, target, uint32_t(level), format, lw, lh, data);
    // Levels lie back to back in the source, largest first, with no padding between them.
    offset += LevelBytes(format, lw, lh);
  }
  rex::CallGuest(ctx, base, addr::kGlBindTexture, {target, 0});
  rex::Store32(base, entry + texture_cache_entry::kTarget, target);
  rex::Store32(base, entry + texture_cache_entry::kWidth, uint32_t(width));
  rex::Store32(base, entry + texture_cache_entry::kHeight, uint32_t(height));
  rex::Store32(base, entry + texture_cache_entry::kName, name);
  rex::Store32(base, entry + texture_cache_entry::kInternalFormat, format);
  rex::Store32(base, entry + texture_cache_entry::kMaxLevel, uint32_t(max_level));
  // Counts level 0 alone, not the whole chain.
  rex::Store32(base, entry + texture_cache_entry::kByteSize, uint32_t(LevelBytes(format, uint32_t(width), uint32_t(height))));
}

// The smallest power of two not below the side and its exponent (1 and 0 below 2).
std::pair<int32_t, int32_t> PowerOfTwo(int32_t side) {
  // 5 gives {8, 3} and 8 gives {8, 3}, so a caller compares p with the side to tell them apart.
  // The side must be at most 2^30, or the signed doubling would overflow; TexCacheAcquire checks
  // this beforehand.
  int32_t p = 1, e = 0;
  while (side >= 2 && p < side) {
    p *= 2;
    ++e;
  }
  return {p, e};
}

// ---- guest entry points ----

void TextureCacheReset(PPCContext& ctx, uint8_t* base) {
  const uint32_t cache = uint32_t(ctx.r3);
  // One fill covers the range from kPool up to kKeyIndex. The vector at kKeyIndex lies outside it
  // and is constructed separately below. Any storage an earlier index held is not released here,
  // so this is for a fresh block.
  rex::FillGuest(base, cache + texture_cache::kPool, 0, texture_cache::kKeyIndex - texture_cache::kPool);
  guest::GuestVector index = KeyIndex(ctx, base, cache);
  index.Construct();
  // Room for a pair per pool entry up front, so appends up to that number need not grow the
  // storage.
  index.Reserve(texture_cache::kEntryCount);
  rex::Store32(base, cache + texture_cache::kPending, 0);
  ctx.r3 = cache;
}

// A second call does nothing while a cache exists. The global pointer is stored after the reset,
// so Cache does not return a block that is still unprepared.
void TextureCacheInit(PPCContext& ctx, uint8_t* base) {
  if (Cache(base)) return;
  const uint32_t cache = uint32_t(rex::CallGuest(ctx, base, top_level::addr::kOperatorNew, {texture_cache::kSize}));
  rex::CallGuest(ctx, base, addr::kTextureCacheReset, {cache});
  rex::Store32(base, addr::kTextureCachePointer, cache);
}

// glDeleteTextures takes an array of names, so the name is copied to a stack cell. Zeroing the
// field afterwards tells Release that there is no texture left to delete.
void DeleteName(PPCContext& ctx, uint8_t* base, uint32_t entry) {
  rex::GuestStackFrame frame(ctx, base, 4);
  rex::Store32(base, frame.Local(), rex::Load32(base, entry + texture_cache_entry::kName));
  rex::CallGuest(ctx, base, addr::kGlDeleteTextures, {1, frame.Local()});
  rex::Store32(base, entry + texture_cache_entry::kName, 0);
}

// Deletes the textures whatever their reference counts, so entry addresses still held by callers
// are dead afterwards. The order matters: the names are read through the index and the entries, so
// both have to outlive the loop, and the index gives up its own storage before the block that
// contains it is freed.
void TextureCacheShutdown(PPCContext& ctx, uint8_t* base) {
  const uint32_t cache = Cache(base);
  if (!cache) return;
  SortKeys(ctx, base, cache);
  guest::GuestVector index = KeyIndex(ctx, base, cache);
  for (uint32_t i = 0; i < index.size(); ++i) DeleteName(ctx, base, rex::Load32(base, index.At(i) + 4));
  index.Release();
  rex::CallGuest(ctx, base, top_level::addr::kOperatorDelete, {cache});
  rex::Store32(base, addr::kTextureCachePointer, 0);
}

// (cache, key) -> entry or 0
void TexCacheFindOrAdd(PPCContext& ctx, uint8_t* base) {
  ctx.r3 = FindOrAdd(ctx, base, uint32_t(ctx.r3), uint32_t(ctx.r4));
}

// (target, highest mip level)
void TexCacheSetSampling(PPCContext& ctx, uint8_t* base) {
  SetSampling(ctx, base, uint32_t(ctx.r3), int32_t(ctx.r4));
}

// (key, internal format, width, height, pixels, byte count) -> entry or 0
void TexCacheAcquire(PPCContext& ctx, uint8_t* base) {
  // Takes no cache argument and works on the global one, unlike TexCacheCreate. With no cache,
  // FindOrAdd logs an error and the result is 0.
  const uint32_t key = uint32_t(ctx.r3), format = uint32_t(ctx.r4), pixels = uint32_t(ctx.r7);
  const int32_t width = int32_t(ctx.r5), height = int32_t(ctx.r6);
  // Beyond 2^30 no power of two of a signed word reaches the side.
  if (width > kLargestSide || height > kLargestSide) {
    rex::LogWarn("core", "texture cache: a {} x {} texture is refused (sides are at most 2^30)", width, height);
    ctx.r3 = 0;
    return;
  }
  const auto [pw, ew] = PowerOfTwo(width);
  const auto [ph, eh] = PowerOfTwo(height);
  const bool pot = pw == width && ph == height;
  const uint32_t target = pot ? kGlTexture2DMipmapped : kGlTextureSingleLevel;
  // The chain ends when the shorter side reaches 1: 256 x 64 has exponents 8 and 6, so max_level
  // is 6 and the last level is 4 x 1. ReadDds counts down from the longer side instead, so its
  // chains can be longer.
  const int32_t max_level = pot ? std::min(ew, eh) : 0;
  const uint32_t entry = FindOrAdd(ctx, base, Cache(base), key);
  // A count of 1 means FindOrAdd has just made the entry. On a higher count the texture stays as
  // it is, even if this call brings another size, format or pixels under the same key.
  if (entry && int32_t(rex::Load32(base, entry + texture_cache_entry::kRefCount)) <= 1) {
    CreateTexture(ctx, base, entry, target, format, width, height, max_level, pixels);
  }
  ctx.r3 = entry;
}

// (cache, key, target, internal format, width, height, highest mip level, pixels) -> entry or 0
void TexCacheCreate(PPCContext& ctx, uint8_t* base) {
  // Target, sides and highest level are taken as given; for DDS files ReadDds has already worked
  // them out and checked them against the file's bytes.
  const uint32_t cache = uint32_t(ctx.r3), key = uint32_t(ctx.r4), target = uint32_t(ctx.r5);
  const uint32_t format = uint32_t(ctx.r6), pixels = uint32_t(ctx.r10);
  const int32_t width = int32_t(ctx.r7), height = int32_t(ctx.r8), max_level = int32_t(ctx.r9);
  const uint32_t entry = FindOrAdd(ctx, base, cache, key);
  if (entry && int32_t(rex::Load32(base, entry + texture_cache_entry::kRefCount)) <= 1) {
    CreateTexture(ctx, base, entry, target, format, width, height, max_level, pixels);
  }
  ctx.r3 = entry;
}

// Gives back one reference. The last one deletes the GL texture, removes the key from the index
// and frees the pool slot, so a later request for the key builds a new texture.
void Release(PPCContext& ctx, uint8_t* base, uint32_t entry) {
  if (!entry) return;
  const int32_t refs = int32_t(rex::Load32(base, entry + texture_cache_entry::kRefCount));
  // An entry that is already free stays untouched; counting down from 0 would store -1.
  if (refs == 0) return;
  rex::Store32(base, entry + texture_cache_entry::kRefCount, uint32_t(refs - 1));
  if (refs - 1 > 0) return;
  if (rex::Load32(base, entry + texture_cache_entry::kName)) DeleteName(ctx, base, entry);
  const uint32_t cache = Cache(base);
  if (cache == 0) return;  // no cache whose index or pool could hold the entry
  if (const int64_t i = FindKey(ctx, base, cache, rex::Load32(base, entry + texture_cache_entry::kKey)); i >= 0) {
    // Erasing a pair leaves the rest in order, so kPending does not change.
    KeyIndex(ctx, base, cache).Erase(uint32_t(i));
  }
  const uint32_t pool = cache + texture_cache::kPool;
  // Only an address on a slot boundary inside the pool has a bit of its own; any other would clear
  // the bit of a slot that may be in use.
  if (entry >= pool && entry < pool + texture_cache::kEntryCount * texture_cache_entry::kSize && (entry - pool) % texture_cache_entry::kSize == 0) {
    const uint32_t slot = (entry - pool) / texture_cache_entry::kSize;
    // The reverse of the arithmetic in FindOrAdd: slot 35 is bit 3 of word 1.
    const uint32_t cell = cache + texture_cache::kBitmap + 4 * (slot / 32);
    rex::Store32(base, cell, rex::Load32(base, cell) & ~(1u << (slot % 32)));
  }
}

void TexCacheRelease(PPCContext& ctx, uint8_t* base) { Release(ctx, base, uint32_t(ctx.r3)); }

// (vector of entries): released first to last; the list is left as it is.
void TexCacheReleaseList(PPCContext& ctx, uint8_t* base) {
  const uint32_t list = uint32_t(ctx.r3);
  // The vector starts with its begin and exclusive end addresses. Zero elements are skipped by
  // Release, and an entry listed twice gives back two references.
  const uint32_t first = rex::Load32(base, list), last = rex::Load32(base, list + 4);
  for (uint32_t e = first; e < last; e += 4) Release(ctx, base, rex::Load32(base, e));
}

// (entry or 0, pixels) -> 0, or -1 for no entry
void TexUploadImage(PPCContext& ctx, uint8_t* base) {
  // Replaces level 0 and leaves higher levels with their earlier contents. The size and format
  // come from the entry, so pixels must supply as many bytes as LevelBytes gives for them.
  const uint32_t entry = uint32_t(ctx.r3), pixels = uint32_t(ctx.r4);
  if (!entry) {
    // Sign-extended, as the guest register is 64 bits wide.
    ctx.r3 = uint64_t(int64_t(-1));
    return;
  }
  const uint32_t target = rex::Load32(base, entry + texture_cache_entry::kTarget);
  const uint32_t format = rex::Load32(base, entry + texture_cache_entry::kInternalFormat);
  uint32_t width = rex::Load32(base, entry + texture_cache_entry::kWidth), height = rex::Load32(base, entry + texture_cache_entry::kHeight);
  // A stored side of 0 uploads as 1, matching the minimum side CreateTexture used for its levels.
  if (width == 0) width = 1;
  if (height == 0) height = 1;
  rex::CallGuest(ctx, base, addr::kGlBindTexture, {target, rex::Load32(base, entry + texture_cache_entry::kName)});
  UploadLevel(ctx, base, target, 0, format, width, height, pixels);
  rex::CallGuest(ctx, base, addr::kGlBindTexture, {target, 0});
  ctx.r3 = 0;
}

}  // namespace

// Ties each handler to its guest address. Calls within this code depend on it too: CreateTexture
// reaches SetSampling, and TextureCacheInit reaches the reset, through CallGuest with these
// addresses.
REX_GUEST_FUNCTION(addr::kTextureCacheReset, TextureCacheReset)
REX_GUEST_FUNCTION(addr::kTextureCacheInit, TextureCacheInit)
REX_GUEST_FUNCTION(addr::kTextureCacheShutdown, TextureCacheShutdown)
REX_GUEST_FUNCTION(addr::kTexCacheFindOrAdd, TexCacheFindOrAdd)
REX_GUEST_FUNCTION(addr::kTexCacheSetSampling, TexCacheSetSampling)
REX_GUEST_FUNCTION(addr::kTexCacheAcquire, TexCacheAcquire)
REX_GUEST_FUNCTION(addr::kTexCacheCreate, TexCacheCreate)
REX_GUEST_FUNCTION(addr::kTexCacheRelease, TexCacheRelease)
REX_GUEST_FUNCTION(addr::kTexCacheReleaseList, TexCacheReleaseList)
REX_GUEST_FUNCTION(addr::kTexUploadImage, TexUploadImage)

}  // namespace game::graphics::texture_cache_impl
