// Asset sets: python-built tables against sorted(), whole sets loaded frame by frame through the
// scripted resource manager with real archive images, draw keys resolved against the oracle, and the
// damaged inputs (table, sprite table, archive, failed reads) ending in empty results with a message.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "data_test.h"
#include "game/graphics/addresses.h"
#include "guest/containers.h"

namespace game::text_draw::testing {
namespace {

class AssetSetTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    rex::StoreString(base(), addr::kAssetSetTableFile, "assets.tbl");
    rex::StoreString(base(), addr::kAssetSetPathPrefix, "sets/");
    rex::StoreString(base(), addr::kAssetSetSpriteMember, "sprites");
    rex::StoreString(base(), addr::kAssetSetTextureMember, "textures");
    // The texture cache: one record per archive entry when the counts agree; the record "address" is
    // the cache key it was given, so a lookup shows the key.
    loads_archive_ = &FakeAt(gfx::kTexCacheLoadArchive).Does([this](PPCContext& c, uint8_t* b) {
      guest::GuestVector keys(c, b, uint32_t(c.r3), 4), out(c, b, uint32_t(c.r5), 4);
      const uint32_t archive = uint32_t(c.r4);
      const uint32_t n = uint32_t(rex::CallGuest(c, b, res::kArchiveEntryCount, {archive}));
      if (out.size() != 0 || n != keys.size()) return;
      out.Resize(n);
      for (uint32_t i = 0; i < n; ++i) rex::Store32(b, out.At(i), rex::Load32(b, keys.At(i)));
    });
    release_lists_ = &FakeAt(gfx::kTexCacheReleaseList);
    flag_ = &FakeAt(res::kResourceManagerSetFlag155);
  }
  void TearDown() override {
    Call(addr::kAssetSetShutdown);
    Call(addr::kAssetSetTableDestroy, {addr::kAssetSetTable});
    guest::GuestVector(ctx, base(), addr::kAssetSetEntries, asset_entry::kSize).Release();
    DataTest::TearDown();
  }

  // Runs the oracle for a seed and scripts its files; false without python3.
  bool Oracle(int seed) {
    if (!RunOracle(files_, "asset_sets.py", std::to_string(seed))) return false;
    scripts_["assets.tbl"] = {ReadHost(files_.Path("table.bin")), false, 0};
    for (int k = 0; k < 16; ++k) {
      const std::string set = "set" + std::to_string(k);
      scripts_["sets/" + set + ".arc|sprites"] = {ReadHost(files_.Path(set + ".sprites")), false, 0};
      scripts_["sets/" + set + ".arc|textures"] = {ReadHost(files_.Path(set + ".textures")), false, 0};
    }
    std::istringstream in(ReadHost(files_.Path("expect.txt")));
    for (std::string line; std::getline(in, line);) expect_.push_back(line);
    return true;
  }
  std::vector<std::string> Expected(char tag) {
    std::vector<std::string> out;
    for (const std::string& l : expect_) {
      if (l[0] == tag) out.push_back(l);
    }
    return out;
  }
  std::string Name(uint32_t field) { return guest::GuestString(ctx, base(), field).Get(); }
  // The maps as the oracle prints them.
  std::vector<std::string> Dump() {
    std::vector<std::string> lines;
    for (auto [map, offset] : {std::pair{"key", asset_table::kByKey}, std::pair{"index", asset_table::kByIndex}}) {
      guest::GuestVector pairs(ctx, base(), addr::kAssetSetTable + offset, asset_pair::kSize);
      for (uint32_t i = 0; i < pairs.size(); ++i) {
        const uint32_t p = pairs.At(i), d = p + asset_pair::kDescriptor;
        lines.push_back(std::string("P ") + map + " " + std::to_string(Get(p)) + " " + std::to_string(Get(d)) + " " +
                        Name(d + asset_desc::kFirstName) + " " + Name(d + asset_desc::kSecondName));
        for (auto [tag, list] : {std::pair{"A", asset_desc::kListA}, std::pair{"B", asset_desc::kListB}}) {
          guest::GuestVector items(ctx, base(), d + list, asset_item::kSize);
          for (uint32_t j = 0; j < items.size(); ++j) {
            const uint32_t it = items.At(j);
            lines.push_back(std::string(tag) + " " + std::to_string(Get(it)) + " " + std::to_string(Get(it + 4)) + " " +
                            Name(it + asset_item::kName));
          }
        }
      }
    }
    return lines;
  }
  uint32_t Entry(uint32_t index) { return guest::GuestVector(ctx, base(), addr::kAssetSetEntries, asset_entry::kSize).At(index); }
  uint32_t EntryCount() { return guest::GuestVector(ctx, base(), addr::kAssetSetEntries, asset_entry::kSize).size(); }
  uint32_t SetKey(uint32_t index) {
    return Get(Get(Entry(index) + asset_entry::kDescriptor) + asset_desc::kKeyWord);
  }
  // Polls a set once per frame until it is ready; the number of polls that returned 1.
  int PollUntilReady(uint32_t key) {
    for (int frame = 0; frame < 10; ++frame) {
      if (Op(addr::kAssetSetPoll, {key}) == 0) return frame;
      Pump();
    }
    return -1;
  }

  rex::testing::OracleFiles files_;
  std::vector<std::string> expect_;
  rex::testing::Fake* loads_archive_ = nullptr;
  rex::testing::Fake* release_lists_ = nullptr;
  rex::testing::Fake* flag_ = nullptr;
};

TEST_F(AssetSetTest, TablesMatchSortedAndIndicesFollowFileOrder) {
  for (int seed : {1, 2, 3, 4}) {
    SCOPED_TRACE(seed);
    expect_.clear();
    if (!Oracle(seed)) GTEST_SKIP() << "no python3";
    Call(addr::kAssetSetInit);
    std::vector<std::string> expected = Expected('P');
    std::vector<std::string> maps;
    for (const std::string& l : expect_) {
      if (l[0] == 'P' || l[0] == 'A' || l[0] == 'B') maps.push_back(l);
    }
    EXPECT_EQ(Dump(), maps);
    ASSERT_EQ(EntryCount(), expected.size() / 2);
    for (uint32_t i = 0; i < EntryCount(); ++i) {
      EXPECT_EQ(Op(addr::kAssetSetKeyToIndex, {SetKey(i)}), i);
      EXPECT_EQ(Get(Entry(i) + asset_entry::kRequestCount), 0u);
    }
    EXPECT_EQ(Op(addr::kAssetSetKeyToIndex, {5000}), 0xFFFFFFFFu);
    Call(addr::kAssetSetShutdown);
    EXPECT_EQ(EntryCount(), 0u);
    EXPECT_TRUE(Dump().empty());
  }
}

TEST_F(AssetSetTest, RequestsPollsAndReleasesCountAndLoadFrameByFrame) {
  if (!Oracle(7)) GTEST_SKIP() << "no python3";
  Call(addr::kAssetSetInit);
  const uint32_t key = SetKey(1);
  const std::string path = "sets/set1.arc";
  scripts_[path + "|sprites"].pumps = 1;
  scripts_[path + "|textures"].pumps = 2;

  EXPECT_EQ(Op(addr::kAssetSetPoll, {key}), 1u);  // never requested
  EXPECT_EQ(Op(addr::kAssetSetPoll, {4000}), 0u);  // unknown key
  EXPECT_EQ(Op(addr::kAssetSetRequest, {4000}), 0u);
  EXPECT_EQ(Op(addr::kAssetSetRequest, {key}), 1u);
  EXPECT_EQ(Op(addr::kAssetSetRequest, {key}), 0u);  // counted only
  const uint32_t e = Entry(1);
  EXPECT_EQ(Get(e + asset_entry::kRequestCount), 2u);
  EXPECT_EQ(PollUntilReady(key), 3);
  EXPECT_EQ(flag_->count(), 1u);
  EXPECT_EQ(Op(addr::kAssetSetPoll, {key}), 0u);
  EXPECT_EQ(flag_->count(), 1u);  // raised by the completing poll only

  // One release of two keeps the set; the second frees it.
  Call(addr::kAssetSetRelease, {key});
  EXPECT_EQ(Op(addr::kAssetSetPoll, {key}), 0u);
  EXPECT_EQ(release_lists_->count(), 0u);
  Call(addr::kAssetSetRelease, {key});
  EXPECT_EQ(release_lists_->count(), 1u);
  EXPECT_EQ(Get(e + asset_entry::kRequestCount), 0u);
  EXPECT_EQ(guest::GuestVector(ctx, base(), e + asset_entry::kSprites, 48).size(), 0u);
  EXPECT_EQ(guest::GuestVector(ctx, base(), e + asset_entry::kTextures, 4).size(), 0u);
  EXPECT_EQ(Op(addr::kAssetSetPoll, {key}), 1u);  // released again
  Call(addr::kAssetSetRelease, {key});             // no request left: nothing happens
  EXPECT_EQ(release_lists_->count(), 1u);

  // A release while loading cancels; a new request starts both loads again.
  EXPECT_EQ(Op(addr::kAssetSetRequest, {key}), 1u);
  const size_t starts = starts_->count();
  Call(addr::kAssetSetRelease, {key});
  EXPECT_EQ(State(e + asset_entry::kSpriteHandle), uint32_t(kEmpty));
  EXPECT_EQ(Op(addr::kAssetSetRequest, {key}), 1u);
  EXPECT_EQ(starts_->count(), starts + 2);
  EXPECT_EQ(PollUntilReady(key), 3);
  EXPECT_EQ(flag_->count(), 2u);
}

TEST_F(AssetSetTest, ExitTimeDestructionFreesEveryEntrysVectorsAndHandles) {
  // The entry vector's destruction at exit: each entry of the range gives back its sprite and
  // texture storage and releases its texture-archive handle, then its sprite-table handle.
  if (!Oracle(7)) GTEST_SKIP() << "no python3";
  const rex::testing::FakeHeap& heap = UseFakeHeap(tl::kOperatorNew, tl::kOperatorDelete);
  Call(addr::kAssetSetInit);
  ASSERT_GE(EntryCount(), 2u);
  for (uint32_t i = 0; i < EntryCount(); ++i) {
    Call(addr::kAssetSetRequest, {SetKey(i)});
    ASSERT_GE(PollUntilReady(SetKey(i)), 0) << "set " << i;
  }
  const uint32_t first = Entry(0), last = first + EntryCount() * asset_entry::kSize;
  std::vector<uint32_t> storage;
  for (uint32_t e = first; e < last; e += asset_entry::kSize) {
    for (uint32_t v : {e + asset_entry::kSprites, e + asset_entry::kTextures}) {
      if (Get(v) != 0) storage.push_back(Get(v));
    }
  }
  ASSERT_FALSE(storage.empty()) << "the loaded sets hold sprites or textures";
  for (uint32_t block : storage) ASSERT_TRUE(heap.live_blocks().count(block));
  std::vector<uint32_t> released;
  FakeAt(res::kResourceRelease).Does([&](PPCContext& c, uint8_t*) {
    released.push_back(uint32_t(c.r3));
    Release(uint32_t(c.r3));
  });
  Call(addr::kAssetSetEntriesDestroy, {first, last});
  for (uint32_t block : storage) EXPECT_FALSE(heap.live_blocks().count(block)) << std::hex << block << " is still allocated";
  std::vector<uint32_t> expected;
  for (uint32_t e = first; e < last; e += asset_entry::kSize) {
    expected.push_back(e + asset_entry::kTextureHandle);
    expected.push_back(e + asset_entry::kSpriteHandle);
    EXPECT_EQ(Get(e + asset_entry::kSprites), 0u);
    EXPECT_EQ(Get(e + asset_entry::kTextures), 0u);
  }
  EXPECT_EQ(released, expected);
  // An empty range destroys nothing.
  released.clear();
  Call(addr::kAssetSetEntriesDestroy, {first, first});
  EXPECT_TRUE(released.empty());
  FakeAt(res::kResourceRelease).Does([this](PPCContext& c, uint8_t*) { Release(uint32_t(c.r3)); });  // the tear-down's
}

TEST_F(AssetSetTest, DrawKeysResolveAgainstTheOracleOnceReady) {
  if (!Oracle(11)) GTEST_SKIP() << "no python3";
  Call(addr::kAssetSetInit);
  for (uint32_t i = 0; i < EntryCount(); ++i) Call(addr::kAssetSetRequest, {SetKey(i)});
  // Requested but not ready: every getter gives null, the resolvers already resolve.
  for (const std::string& l : Expected('S')) {
    uint32_t key, index, position, texture;
    std::sscanf(l.c_str(), "S %u %u %u %u", &key, &index, &position, &texture);
    EXPECT_EQ(Op(addr::kAssetSetResolveSprite, {key}), index << 17 | position);
    EXPECT_EQ(Op(addr::kAssetSetGetSprite, {key}), 0u);
    EXPECT_EQ(Op(addr::kAssetSetGetTexture, {key}), 0u);
  }
  Pump();
  for (uint32_t i = 0; i < EntryCount(); ++i) EXPECT_EQ(Op(addr::kAssetSetPoll, {SetKey(i)}), 0u);
  for (const std::string& l : Expected('S')) {
    SCOPED_TRACE(l);
    uint32_t key, index, position, texture;
    std::sscanf(l.c_str(), "S %u %u %u %u", &key, &index, &position, &texture);
    const uint32_t sprite = Op(addr::kAssetSetGetSprite, {key});
    ASSERT_NE(sprite, 0u);
    EXPECT_EQ(Get(sprite), texture);
    EXPECT_EQ(rex::LoadF32(base(), sprite + asset_sprite::kX), 1.5f * float(position));
    EXPECT_EQ(rex::LoadF32(base(), sprite + asset_sprite::kWidth), 16.0f + float(position));
    // The sprite's texture: the list-B item at the sprite's texture position, by its cache key.
    const uint32_t set_key = key >> 17;
    uint32_t item = 0;
    for (const std::string& t : Expected('T')) {
      uint32_t tk, ti, tp, tid;
      std::sscanf(t.c_str(), "T %u %u %u %u", &tk, &ti, &tp, &tid);
      if (ti == index && tp == texture) item = tid;
    }
    EXPECT_EQ(Op(addr::kAssetSetGetTexture, {key}), draw_key::kTextureCacheBit | set_key << 17 | item);
    EXPECT_EQ(Op(addr::kAssetSetResolveTexture, {key}), draw_key::kUnresolved);  // a sprite key
  }
  for (const std::string& l : Expected('T')) {
    uint32_t key, index, position, item;
    std::sscanf(l.c_str(), "T %u %u %u %u", &key, &index, &position, &item);
    EXPECT_EQ(Op(addr::kAssetSetResolveTexture, {key}), index << 17 | position);
    EXPECT_EQ(Op(addr::kAssetSetResolveSprite, {key}), draw_key::kUnresolved);  // bit 16 set
    EXPECT_EQ(Op(addr::kAssetSetGetSprite, {key}), 0u);
    EXPECT_EQ(Op(addr::kAssetSetGetTexture, {key}), draw_key::kTextureCacheBit | (key >> 17) << 17 | item);
  }
  // Unknown set, unknown item.
  const uint32_t known = SetKey(0) << 17;
  for (uint32_t key : {4000u << 17, known | 0xFFFF, known | 0x1FFFF}) {
    EXPECT_EQ(Op(addr::kAssetSetResolveSprite, {key}), draw_key::kUnresolved);
    EXPECT_EQ(Op(addr::kAssetSetResolveTexture, {key}), draw_key::kUnresolved);
    EXPECT_EQ(Op(addr::kAssetSetGetSprite, {key}), 0u);
    EXPECT_EQ(Op(addr::kAssetSetGetTexture, {key}), 0u);
  }
}

// A set with textures and no sprites loads (each member is gated on its own list); a sprite table whose
// offsets reach outside, an archive that does not open or holds another count, and a failed read end
// the load with a message and empty lists, and the lookups into them give null.
TEST_F(AssetSetTest, DamagedMembersEndTheLoadEmptyAndLookupsStayInBounds) {
  if (!Oracle(21)) GTEST_SKIP() << "no python3";  // set 0: 6 sprites, 5 textures; set 1: 3 textures
  Call(addr::kAssetSetInit);
  struct Case {
    const char* what;
    const char* member;
    std::string bytes;
    bool fail;
    bool sprites_empty, textures_empty;
  };
  std::string bad_offsets = scripts_["sets/set0.arc|sprites"].bytes;
  if (bad_offsets.size() >= 16) rex::StoreBE32(bad_offsets.data() + 12, uint32_t(bad_offsets.size()) - 20);
  std::string bad_count = scripts_["sets/set0.arc|sprites"].bytes;
  rex::StoreBE32(bad_count.data() + 4, 0x40000000);
  std::string other_count = scripts_["sets/set1.arc|textures"].bytes;
  const Case cases[] = {
      {"sprite offset past the end", "sprites", bad_offsets, false, true, false},
      {"sprite count past the end", "sprites", bad_count, false, true, false},
      {"archive not an archive", "textures", "not an archive at all", false, false, true},
      {"archive of another count", "textures", other_count, false, false, true},
      {"failed read", "sprites", "", true, true, false},
  };
  const uint32_t key = SetKey(0);
  const uint32_t e = Entry(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = std::string("sets/set0.arc|") + c.member;
    const Script saved = scripts_[name];
    scripts_[name] = {c.bytes, c.fail, 0};
    ClearLog();
    ASSERT_EQ(Op(addr::kAssetSetRequest, {key}), 1u);
    EXPECT_EQ(PollUntilReady(key), 1);
    const bool counts_differ = std::string(c.what) == "archive of another count";
    EXPECT_EQ(Errors(), counts_differ ? 0u : 1u);
    EXPECT_EQ(guest::GuestVector(ctx, base(), e + asset_entry::kSprites, 48).size() == 0, c.sprites_empty);
    EXPECT_EQ(guest::GuestVector(ctx, base(), e + asset_entry::kTextures, 4).size() == 0, c.textures_empty);
    for (const std::string& l : Expected('S')) {
      uint32_t k, index, position, texture;
      std::sscanf(l.c_str(), "S %u %u %u %u", &k, &index, &position, &texture);
      if (index != 0) continue;
      if (c.sprites_empty) { EXPECT_EQ(Op(addr::kAssetSetGetSprite, {k}), 0u); }
      if (c.textures_empty || c.sprites_empty) { EXPECT_EQ(Op(addr::kAssetSetGetTexture, {k}), 0u); }
    }
    Call(addr::kAssetSetRelease, {key});
    scripts_[name] = saved;
  }
}

TEST_F(AssetSetTest, TextureOnlySetLoads) {
  // One set, key 3: list A empty, list B one item (id 0x10005).
  // S, R; the record {key 3, names "x" and "a.b", list A, list B}; list A {0, -}; list B {1, items};
  // the item {0x10005, name}; the names.
  const std::vector<uint8_t> table = rex::testing::PythonStructPack(
      ">IIIIIIIIIIIIII4s4s", "1, 8, 3, 60, 56, 28, 36, 0, 64, 1, 44, 0x10005, 56, 0, b'a.b\\0', b'x\\0\\0\\0'");
  if (table.empty()) GTEST_SKIP() << "no python3";
  scripts_["assets.tbl"] = {std::string(table.begin(), table.end()), false, 0};
  Call(addr::kAssetSetInit);
  ASSERT_EQ(EntryCount(), 1u);
  // An archive of one entry "t" holding "ok": magic, D = 14, header word, directory, data at 22.
  std::string archive = "FArc";
  archive += std::string("\0\0\0\x0e\0\0\0\0", 8) + std::string("t\0", 2) + std::string("\0\0\0\x16\0\0\0\x02", 8) + "ok";
  scripts_["sets/a.b|textures"] = {archive, false, 0};
  EXPECT_EQ(Op(addr::kAssetSetRequest, {3}), 1u);
  EXPECT_EQ(starts_->count(), 1u);  // the texture archive only
  EXPECT_EQ(PollUntilReady(3), 1);
  EXPECT_EQ(Op(addr::kAssetSetGetTexture, {3u << 17 | 0x10005}), draw_key::kTextureCacheBit | 3u << 17 | 0x10005);
}

TEST_F(AssetSetTest, UnreadableOrDamagedTableGivesNoSetsAndAMessage) {
  std::string damaged("\0\0\0\x09\0\0\0\x08", 8);  // nine records that are not there
  for (const Script& s : {Script{"", true, 0}, Script{damaged, false, 0}}) {
    ClearLog();
    scripts_["assets.tbl"] = s;
    Call(addr::kAssetSetInit);
    EXPECT_EQ(EntryCount(), 0u);
    EXPECT_TRUE(Dump().empty());
    EXPECT_EQ(Errors(), 1u);
    EXPECT_TRUE(Mentioned("assets.tbl"));
    EXPECT_EQ(Op(addr::kAssetSetPoll, {1}), 0u);
    Call(addr::kAssetSetShutdown);
  }
}

}  // namespace
}  // namespace game::text_draw::testing
