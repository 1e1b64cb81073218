// The texture cache: targets, mip levels and sampling of new textures, shared references, the
// fixed pool with its lowest free slot, against a host map on random runs.

#include <map>
#include <random>
#include <set>

#include "cache_fixture.h"

namespace game::graphics::testing {
namespace {

using Params = std::vector<std::pair<uint32_t, uint32_t>>;

TEST_F(CacheTest, APowerOfTwoImageGetsItsMipChainReadInOrder) {
  // Twice level 0 is enough for the chain: 4096 + 1024 + 256 + 64 + 16 = 5456 of 8192 bytes.
  const uint32_t pixels = Alloc(64 * 16 * 4 * 2);
  const uint32_t e = Acquire(0x22000001, 0x8058, 64, 16, pixels);
  ASSERT_NE(e, 0u);
  EXPECT_EQ(Field(e, texture_cache_entry::kTarget), 0x9000u);
  EXPECT_EQ(Field(e, texture_cache_entry::kMaxLevel), 4u);
  EXPECT_EQ(Field(e, texture_cache_entry::kByteSize), 4096u);
  EXPECT_EQ(Field(e, texture_cache_entry::kName), 1u);
  EXPECT_EQ(Field(e, texture_cache_entry::kRefCount), 1u);
  EXPECT_EQ(Field(e, texture_cache_entry::kKey), 0x22000001u);
  // The order is part of the expectation. The 4 repeats the entry's top level, and the closing
  // 1000 is the float 1.0 as the fixture records it.
  EXPECT_EQ(params, (Params{{0x2802, 0x812F}, {0x2803, 0x812F}, {0x8072, 0x812F}, {0x2800, 0x2601}, {0x2801, 0x2703},
                            {0x813C, 0}, {0x813D, 4}, {0x84FE, 1000}}));
  const uint32_t sizes[5][2] = {{64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}};
  ASSERT_EQ(uploads.size(), 5u);
  uint32_t offset = 0;
  for (uint32_t l = 0; l < 5; ++l) {
    const LevelUpload& u = uploads[l];
    EXPECT_EQ(std::make_tuple(u.target, u.level, u.format, u.width, u.height, u.upload_format, u.upload_type, u.data),
              std::make_tuple(0x9000u, l, 0x8058u, sizes[l][0], sizes[l][1], 0x80E1u, 0x1401u, pixels + offset));
    // Levels lie directly behind one another, so level 1 is read 4096 bytes in and level 2 at
    // 5120.
    offset += sizes[l][0] * sizes[l][1] * 4;
  }
  // The new texture is bound once for all its calls, and binding 0 afterwards leaves no texture
  // bound.
  EXPECT_EQ(binds, (Params{{0x9000, 1}, {0x9000, 0}}));
}

// 100 is no power of two, which selects the other target, four parameters instead of eight and a
// single level.
TEST_F(CacheTest, OtherSizesGetOneClampedLevel) {
  const uint32_t e = Acquire(1, 0x8058, 100, 100);
  EXPECT_EQ(Field(e, texture_cache_entry::kTarget), 0x9004u);
  EXPECT_EQ(params, (Params{{0x2802, 0x812F}, {0x2803, 0x812F}, {0x2800, 0x2601}, {0x2801, 0x2601}}));
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].data, 0u);  // no pixels: the level exists empty
  params.clear();
  const uint32_t one = Acquire(2, 0x8058, 1, 1);
  EXPECT_EQ(Field(one, texture_cache_entry::kTarget), 0x9000u);
  EXPECT_EQ(Field(one, texture_cache_entry::kMaxLevel), 0u);
  // 1 x 1 is a power of two but has no further levels, so 0x2801 gets the value used for
  // single-level textures instead of 0x2703.
  EXPECT_EQ(params[4], std::make_pair(0x2801u, 0x2601u));
  // The keys become 3 and 0xFFFFFFFF, both unused so far, so each call makes its own entry. Sides
  // of 0 and below do not count as powers of two.
  for (int32_t side : {0, -4}) EXPECT_EQ(Field(Acquire(3 + side, 0x8058, side, 8), texture_cache_entry::kTarget), 0x9004u);
}

// Sides are rounded up to whole blocks of 4: 6 x 6 is 2 x 2 blocks, 32 bytes at 8 per block and 64
// at 16, while 5 x 13 is 2 x 4 blocks, 64 bytes at 8.
TEST_F(CacheTest, CompressedLevelsCountWholeBlocks) {
  struct Case { uint32_t format; int32_t w, h; uint32_t bytes; } cases[] = {
      {0x83F0, 6, 6, 32}, {0x83F1, 1, 1, 8}, {0x83F3, 6, 6, 64}, {0x83F2, 8, 4, 32}, {0x83F0, 5, 13, 64}};
  uint32_t key = 1;
  for (const Case& c : cases) {
    uploads.clear();
    // The pixel address is only passed on to the recording fakes, so nothing has to lie there.
    const uint32_t e = Acquire(key++, c.format, c.w, c.h, 0x100000);
    EXPECT_EQ(Field(e, texture_cache_entry::kByteSize), c.bytes) << c.w << "x" << c.h;
    ASSERT_FALSE(uploads.empty());
    EXPECT_TRUE(uploads[0].compressed);
    EXPECT_EQ(uploads[0].size, c.bytes);
  }
  // An 8 x 8 DXT1 chain: 32, 8, 8, 8 bytes (levels 8, 4, 2, 1 each at least one block).
  uploads.clear();
  Acquire(key++, 0x83F0, 8, 8, 0x100000);
  ASSERT_EQ(uploads.size(), 4u);
  EXPECT_EQ(uploads[3].data, 0x100000u + 32 + 8 + 8);
}

TEST_F(CacheTest, SidesBeyondTwoToTheThirtyAreRefused) {
  EXPECT_EQ(Acquire(1, 0x8058, (1 << 30) + 1, 4), 0u);
  EXPECT_EQ(Acquire(1, 0x8058, 4, 0x7FFFFFFF), 0u);
  EXPECT_EQ(names_made, 0u);
  // Key 1 was refused twice above and must have left no entry behind, or this call would return
  // it.
  const uint32_t e = Acquire(1, 0x8058, 1 << 30, 1);  // the largest side still has its power of two
  EXPECT_EQ(Field(e, texture_cache_entry::kTarget), 0x9000u);
}

TEST_F(CacheTest, AKeyIsSharedAndItsTextureGoesWithTheLastReference) {
  const uint32_t a = Acquire(7, 0x8058, 4, 4, 0x100000);
  // The format, size and pixels differ on purpose: for a live key they are ignored and just the
  // reference count moves.
  const uint32_t b = Acquire(7, 0x8040, 8, 8, 0x200000);
  EXPECT_EQ(a, b);
  EXPECT_EQ(Field(a, texture_cache_entry::kRefCount), 2u);
  EXPECT_EQ(names_made, 1u);
  // 4 x 4, 2 x 2 and 1 x 1.
  EXPECT_EQ(uploads.size(), 3u);  // the first call's levels only
  Release(a);
  EXPECT_TRUE(deleted.empty());
  Release(a);
  EXPECT_EQ(deleted, std::vector<uint32_t>{1});
  EXPECT_EQ(Field(a, texture_cache_entry::kName), 0u);
  // A release at count 0 must neither delete again nor take the count below 0, and a null entry is
  // ignored.
  Release(a);  // count already 0
  Release(0);
  EXPECT_EQ(deleted.size(), 1u);
  const uint32_t c = Acquire(7, 0x8058, 4, 4);
  EXPECT_EQ(c, a);  // the freed lowest slot
  // The slot is reused but the texture is new, hence the second name.
  EXPECT_EQ(Field(c, texture_cache_entry::kName), 2u);
}

TEST_F(CacheTest, ThePoolHoldsFourThousandAndReusesTheLowestFreeSlot) {
  std::vector<uint32_t> entries;
  // 7919 shares no factor with 4000, so the remainder takes each value from 0 to 3999 once: 4000
  // distinct keys in scrambled order. Slots are handed out lowest first, so entries[k] sits in
  // slot k.
  for (uint32_t k = 0; k < 4000; ++k) entries.push_back(Acquire(0x26000000 + k * 7919 % 4000, 0x8040, 2, 2));
  EXPECT_EQ(Acquire(0x27000001, 0x8040, 2, 2), 0u);
  // With the pool full, a live key needs no slot. Key offset 5 belongs to k = 395, as 395 * 7919
  // leaves 5, so the extra reference does not touch the entries released below.
  EXPECT_EQ(Acquire(0x26000000 + 5, 0x8040, 2, 2) != 0, true);  // a live key still succeeds
  Release(entries[2500]);
  Release(entries[1200]);
  Release(entries[1200]);  // once more: its second reference was never taken
  const uint32_t fresh = Acquire(0x27000001, 0x8040, 2, 2);
  // Slot 2500 was freed first, yet 1200 comes first because the lowest free slot wins over the
  // order of release. The surplus release must not have freed 1200 twice, or the next acquisition
  // would get it again.
  EXPECT_EQ(Slot(fresh), 1200u);
  EXPECT_EQ(Slot(Acquire(0x27000002, 0x8040, 2, 2)), 2500u);
}

// The model predicts the slot and count of every acquisition: a new key takes the lowest free
// slot, a known key keeps its own.
TEST_F(CacheTest, RandomRunsAgreeWithAHostMap) {
  for (uint32_t seed : {1u, 24u, 4000u}) {
    std::mt19937 rng(seed);
    std::map<uint32_t, std::pair<uint32_t, int32_t>> model;  // key -> (slot, references)
    std::set<uint32_t> free_slots;
    // At most 40 keys are live at once, so the model never runs out of its 64 slots.
    for (uint32_t s = 0; s < 64; ++s) free_slots.insert(s);
    std::vector<uint32_t> held;
    for (int op = 0; op < 3000; ++op) {
      if (rng() % 3 != 0 || held.empty()) {
        // Keys run from 0 to 39 * 0x01000001 = 0x27000027, differing in both the top and the
        // bottom byte. Key 0 is included and must work like the others.
        const uint32_t key = rng() % 40 * 0x01000001u;
        const uint32_t e = Acquire(key, 0x8058, 1 << (rng() % 4), 4);
        ASSERT_NE(e, 0u);
        auto it = model.find(key);
        if (it == model.end()) {
          ASSERT_FALSE(free_slots.empty());
          // Starts at 0 references because the increment below counts this acquisition too.
          it = model.emplace(key, std::make_pair(*free_slots.begin(), 0)).first;
          free_slots.erase(free_slots.begin());
        }
        ++it->second.second;
        ASSERT_EQ(Slot(e), it->second.first) << seed << " op " << op;
        ASSERT_EQ(int32_t(Field(e, texture_cache_entry::kRefCount)), it->second.second);
        // An entry is kept once per reference, so releases in the run never outnumber
        // acquisitions.
        held.push_back(e);
      } else {
        const size_t i = rng() % held.size();
        const uint32_t e = held[i];
        held.erase(held.begin() + long(i));
        // Read before the release, while the reference still held keeps the entry live.
        const uint32_t key = Field(e, texture_cache_entry::kKey);
        Release(e);
        auto it = model.find(key);
        if (--it->second.second == 0) {
          free_slots.insert(it->second.first);
          model.erase(it);
        }
      }
    }
    // Drains the cache, because the next seed's model starts with all slots free.
    for (uint32_t e : held) Release(e);
    ASSERT_EQ(names_made - deleted.size(), 0u) << seed;
  }
}

// Before TextureCacheInit there is no cache: an acquisition gets no entry and makes no texture, and
// a release deletes the entry's texture without looking for a cache.
TEST_F(CacheTest, WithoutACacheNothingIsIndexed) {
  // SetUp has already made a cache, so it is shut down to reach the state without one.
  Call(addr::kTextureCacheShutdown);
  ClearLog();
  EXPECT_EQ(Acquire(5, 0x8058, 4, 4), 0u);
  EXPECT_TRUE(Logged("texture cache: key 0x5 asked for with no cache (TextureCacheInit has not run); no entry"));
  // Calls the creating function directly with a null cache, past the check that Acquire has just
  // met.
  Call(addr::kTexCacheCreate, {0, 6, 0x9000, 0x8058, 4, 4, 0, 0});
  EXPECT_EQ(Result(), 0u);
  EXPECT_EQ(names_made, 0u);
  EXPECT_TRUE(uploads.empty());
  // A hand-laid entry outside any pool, with one reference and name 9, so that this release is the
  // last one.
  const uint32_t entry = Alloc(texture_cache_entry::kSize);
  rex::FillGuest(base(), entry, 0, texture_cache_entry::kSize);
  LayWords(entry + texture_cache_entry::kRefCount, {1});
  LayWords(entry + texture_cache_entry::kName, {9});
  Release(entry);
  EXPECT_EQ(deleted, (std::vector<uint32_t>{9}));
  EXPECT_EQ(Field(entry, texture_cache_entry::kRefCount), 0u);
}

TEST_F(CacheTest, ListsUploadsAndShutdown) {
  const uint32_t list = Alloc(16);
  LayWords(list, {0, 0, 0});
  // An empty list, all three words 0, must release nothing.
  Call(addr::kTexCacheReleaseList, {list});
  const uint32_t a = Acquire(1, 0x8058, 4, 4), b = Acquire(2, 0x8058, 4, 4);
  const uint32_t items = Alloc(8);
  // b stands before a, so deleting names 2 and then 1 shows that the list's order is followed.
  LayWords(items, {b, a});
  LayWords(list, {items, items + 8, items + 8});
  Call(addr::kTexCacheReleaseList, {list});
  EXPECT_EQ(deleted, (std::vector<uint32_t>{2, 1}));
  EXPECT_EQ(rex::Load32(base(), list + 4), items + 8);  // the list itself is left alone

  Call(addr::kTexUploadImage, {0, 0x1000});
  EXPECT_EQ(int32_t(Result()), -1);
  const uint32_t e = Acquire(3, 0x83F1, 8, 8);
  // A width of 0 is uploaded as 1: 1 x 8 pixels are 1 x 2 blocks of 8 bytes, which gives the 16
  // bytes expected below.
  LayWords(e + texture_cache_entry::kWidth, {0});
  uploads.clear();
  binds.clear();
  Call(addr::kTexUploadImage, {e, 0x1000});
  EXPECT_EQ(Result(), 0u);
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(std::make_tuple(uploads[0].width, uploads[0].height, uploads[0].size, uploads[0].data, uploads[0].compressed),
            std::make_tuple(1u, 8u, 16u, 0x1000u, true));
  EXPECT_EQ(binds, (Params{{0x9000, 3}, {0x9000, 0}}));

  Acquire(4, 0x8058, 4, 4);
  Acquire(4, 0x8058, 4, 4);
  deleted.clear();
  Call(addr::kTextureCacheShutdown);
  // Shutdown deletes whatever is still live regardless of its count: key 4 holds two references,
  // yet its texture goes once.
  EXPECT_EQ(deleted, (std::vector<uint32_t>{3, 4}));
  EXPECT_EQ(rex::Load32(base(), addr::kTextureCachePointer), 0u);
  EXPECT_TRUE(heap_->live_blocks().empty());
}

}  // namespace
}  // namespace game::graphics::testing
