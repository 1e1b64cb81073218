// Relocation of package data: seeded random item trees against python's base + offset, shared
// blocks converted once, damaged data refused whole, and the float query over relocated items.
#include <gtest/gtest.h>

#include <bit>
#include <sstream>

#include "catalogue_test.h"
#include "game/assets/testing/item_package.h"
#include "game/assets/testing/table_builder.h"

namespace game::assets::testing {
namespace {

class PackageDataTest : public CatalogueTest {
 protected:
  // Relocates `bytes` in a fresh block through the checked entry; 1 relocated, 0 refused.
  uint32_t Relocate(uint32_t block, uint32_t size) {
    const uint32_t name = Alloc(8);
    LayString(name, "pack");
    return Op(addr::kAssetPackageRelocate, {block, size, name});
  }
};

TEST_F(PackageDataTest, SeededTreesRelocateWordByWordAsPython) {
  for (int seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seed);
    const uint32_t block = Alloc(1u << 20);
    rex::testing::OracleFiles files;
    if (!RunOracle(files, "package_tree.py", std::to_string(seed) + " " + std::to_string(block))) GTEST_SKIP() << "no python3";
    const std::string data = ReadHost(files.Path("data.bin"));
    const std::string expected = ReadHost(files.Path("relocated.bin"));
    ASSERT_LT(data.size(), 1u << 20);
    rex::CopyToGuest(base(), block, data.data(), data.size());
    ASSERT_EQ(Relocate(block, uint32_t(data.size())), 1u);
    std::string got(data.size(), '\0');
    rex::CopyFromGuest(base(), block, got.data(), got.size());
    for (size_t w = 0; w + 4 <= got.size(); w += 4) {
      ASSERT_EQ(got.substr(w, 4), expected.substr(w, 4)) << "word at offset " << w;
    }
    EXPECT_EQ(got, expected);
  }
}

TEST_F(PackageDataTest, ItemFloatOnSeededTrees) {
  // One group (7) whose items have keys 100, 101, ...; package 0 holds the relocated tree.
  const uint32_t block = Alloc(1u << 20);
  for (int seed : {1, 2, 3, 4, 6, 7, 8, 9}) {
    SCOPED_TRACE(seed);
    rex::testing::OracleFiles files;
    if (!RunOracle(files, "package_tree.py", std::to_string(seed) + " " + std::to_string(block))) GTEST_SKIP() << "no python3";
    const std::string data = ReadHost(files.Path("data.bin"));
    rex::CopyToGuest(base(), block, data.data(), data.size());
    const uint32_t n = Get(block);
    TableRecord rec{7, "label", "file", 0, {}};
    for (uint32_t k = 0; k < n; ++k) rec.items.push_back({100 + k, "item"});
    const std::string table = BuildTable({rec}).bytes;
    ASSERT_EQ(Op(addr::kAssetCatalogBuildTables, {kCatalog, GuardedInput(table), table.size(), 0}), 1u);
    guest::GuestVector packages(ctx, base(), addr::kAssetPackageVector, package::kSize);
    const uint32_t p = packages.PushBack();
    rex::Store32(base(), p, addr::kAssetPackageVtable);
    // Not loaded yet: nothing to read.
    Call(addr::kAssetItemFloat, {(7u << 16) | 100, 0x10, 1});
    EXPECT_EQ(ctx.f1, 0.0);
    ASSERT_EQ(Relocate(block, uint32_t(data.size())), 1u);
    rex::Store32(base(), p + package::kData, block);
    rex::Store8(base(), p + package::kLoaded, 1);
    std::istringstream lines(ReadHost(files.Path("floats.txt")));
    uint32_t element, entry, bits;
    while (lines >> element >> entry >> bits) {
      Call(addr::kAssetItemFloat, {0xF0000000u | (7u << 16) | 100, element, entry});
      EXPECT_EQ(std::bit_cast<uint32_t>(float(ctx.f1)), bits) << element << " " << entry;
    }
    Call(addr::kAssetItemFloat, {(8u << 16) | 100, 0x10, 1});  // absent group
    EXPECT_EQ(ctx.f1, 0.0);
    packages.Clear();
    Call(addr::kAssetCatalogUnload);
  }
}

// The writer of well-formed items: its package relocates, and the tree reads back through the
// converted pointers (a nested list is the item's group, a frame element's child its sequence).
TEST_F(PackageDataTest, WrittenItemTreesRelocateIntoTheirPointers) {
  PackageItem item;
  PackageElement leaf;
  leaf.key = 21;
  leaf.kind = 1;
  leaf.child = 0;
  leaf.markers = {{5, 2.5f}, {6, 7.0f}};
  leaf.x = 40.0f;
  PackageElement nested;
  nested.key = 20;
  nested.kind = 3;
  nested.child = 0;
  item.lists = {{leaf}, {nested}};
  item.sequences = {{16, 8, 1.0f, {0x710001, 0x710002}}};
  const std::string data = BuildItemPackage({item});
  const uint32_t block = Alloc(uint32_t(data.size()));
  rex::CopyToGuest(base(), block, data.data(), data.size());
  ASSERT_EQ(Relocate(block, uint32_t(data.size())), 1u);
  const uint32_t it = Get(Get(block + 4));
  ASSERT_EQ(Get(it + asset_item::kGroupCount), 2u);
  const uint32_t groups = Get(it + asset_item::kGroups), root = groups + element_list::kSize;
  const uint32_t nested_at = Get(root + element_list::kElements);
  EXPECT_EQ(Get(nested_at + item_element::kKey), 20u);
  EXPECT_EQ(Get(nested_at + item_element::kOffset28), groups) << "the nested list is group 0";
  const uint32_t leaf_at = Get(groups + element_list::kElements);
  EXPECT_EQ(Get(leaf_at + item_element::kKey), 21u);
  const uint32_t sequence = Get(leaf_at + item_element::kOffset28);
  EXPECT_EQ(sequence, Get(it + asset_item::kSequences));
  EXPECT_EQ(Get(sequence + 12), 2u);
  EXPECT_EQ(Get(Get(sequence + frame_sequence::kOffset) + 20), 0x710002u) << "the second frame's key";
  ASSERT_EQ(Get(leaf_at + item_element::kEntryCount), 2u);
  const uint32_t marker = Get(leaf_at + item_element::kEntries) + element_marker::kSize;
  EXPECT_EQ(Get(marker + element_marker::kKey), 6u);
  EXPECT_EQ(rex::LoadF32(base(), marker + element_marker::kValue), 7.0f);
  const uint32_t set = Get(leaf_at + item_element::kCurveSet);
  for (auto [record, value] : {std::pair{20u, 40.0f}, {28u, 0.0f}, {60u, 1.0f}}) {
    ASSERT_EQ(Get(set + record), 1u) << record;
    EXPECT_EQ(rex::LoadF32(base(), Get(set + record + 4) + 4), value) << record;
  }
  EXPECT_EQ(Get(set + 4), 0u) << "the anchor's curve is empty";
}

// An item record whose offsets are all 0 stays as it is; a second block two elements share is
// converted once; a group with no elements has its array converted and nothing walked.
TEST_F(PackageDataTest, ItemRelocateConvertsSharedBlocksOnceAndLeavesZeros) {
  const uint32_t data = Alloc(1024);
  rex::FillGuest(base(), data, 0, 1024);
  const uint32_t item = data + 64;
  rex::Store32(base(), item + 28, 2);   // two groups
  rex::Store32(base(), item + 32, 200); // at 200
  LayWords(data + 200, {2, 300, 0, 900});  // group 0: two elements at 300; group 1: none, array 900
  for (uint32_t e : {300u, 352u}) rex::Store32(base(), data + e + 44, 500);  // both name block 500
  rex::Store32(base(), data + 500 + 8, 40);  // one offset field in the shared block
  Call(addr::kAssetItemRelocate, {item, data});
  EXPECT_EQ(Get(item + 32), data + 200);
  EXPECT_EQ(Get(data + 204), data + 300);
  EXPECT_EQ(Get(data + 212), data + 900);
  EXPECT_EQ(Get(data + 300 + 44), data + 500);
  EXPECT_EQ(Get(data + 352 + 44), data + 500);
  EXPECT_EQ(Get(data + 508), data + 40);  // once, not twice
  EXPECT_EQ(Get(item + 24), 0u);
  EXPECT_EQ(Get(item + 48), 0u);
  EXPECT_EQ(Get(data + 300 + 40), 0u);

  const uint32_t bare = Alloc(64);
  rex::FillGuest(base(), bare, 0, 64);
  Call(addr::kAssetItemRelocate, {bare, data});
  for (uint32_t w = 0; w < 52; w += 4) EXPECT_EQ(Get(bare + w), 0u);
}

// What an element leads to outside the item's arrays: a nested list, the frame sequence of a frame
// element and a linked element are walked too, each once, and a chain of lists or of linked elements
// that comes back to one ends there.
TEST_F(PackageDataTest, ItemRelocateFollowsWhatElementsLeadTo) {
  const uint32_t data = Alloc(2048);
  rex::FillGuest(base(), data, 0, 2048);
  const uint32_t item = data + 64;
  LayWords(item + asset_item::kGroupCount, {1, 200});
  LayWords(data + 200, {1, 300});  // the item's one group: element 300
  auto element = [&](uint32_t at, uint8_t kind, uint32_t child, uint32_t set) {
    rex::Store8(base(), data + at + item_element::kKind, kind);
    rex::Store32(base(), data + at + item_element::kOffset28, child);
    rex::Store32(base(), data + at + item_element::kCurveSet, set);
  };
  element(300, item_element::kKindList, 400, 0);           // a nested list outside the item's groups
  LayWords(data + 400, {2, 500});                // its elements 500 and 552
  element(500, item_element::kKindFrames, 700, 800);       // a frame sequence outside the item's sequences
  element(552, item_element::kKindList, 200, 0);           // back to the item's group
  rex::Store32(base(), data + 700 + frame_sequence::kOffset, 1000);
  rex::Store32(base(), data + 800 + curve_set::kFirstField, 40);
  // Elements 1100 and 1152 lie in no list: 300 links to 1100, which links to 1152 and back.
  rex::Store32(base(), data + 300 + item_element::kOffset32, 1100);
  element(1100, 0, 0, 1300);
  rex::Store32(base(), data + 1100 + item_element::kOffset32, 1152);
  rex::Store32(base(), data + 1152 + item_element::kOffset32, 1100);
  LayWords(data + 1300 + 60, {1, 1400});  // the opacity curve: one point at 1400
  Call(addr::kAssetItemRelocate, {item, data});
  const std::pair<uint32_t, uint32_t> converted[] = {{300 + item_element::kOffset28, 400}, {404, 500},
                                                     {500 + item_element::kOffset28, 700}, {716, 1000},
                                                     {500 + item_element::kCurveSet, 800}, {808, 40},
                                                     {552 + item_element::kOffset28, 200}, {204, 300},
                                                     {300 + item_element::kOffset32, 1100}, {1100 + item_element::kOffset32, 1152},
                                                     {1152 + item_element::kOffset32, 1100}, {1100 + item_element::kCurveSet, 1300},
                                                     {1300 + 64, 1400}};
  for (auto [at, offset] : converted) EXPECT_EQ(Get(data + at), data + offset) << "field at " << at;
}

// A chain of nested lists far longer than a host stack could follow by recursion: list i (the
// first is the item's group) holds one kind-3 element whose +28 is list i + 1. Beside it, the
// group's element links to a chain of as many elements in no list, each linked to the next.
TEST_F(PackageDataTest, LongChainsOfNestedListsAndLinkedElementsRelocate) {
  constexpr uint32_t kLists = 60000, kFirst = 64, kStep = element_list::kSize + item_element::kSize;
  constexpr uint32_t kLinks = kFirst + kLists * kStep;
  std::string bytes(kLinks + kLists * item_element::kSize, '\0');
  PutWord(bytes, 0, 1);
  PutWord(bytes, 4, 8);
  PutWord(bytes, 8, 12);  // the item
  PutWord(bytes, 12 + asset_item::kGroupCount, 1);
  PutWord(bytes, 12 + asset_item::kGroups, kFirst);
  for (uint32_t i = 0; i < kLists; ++i) {
    const uint32_t list = kFirst + i * kStep, element = list + element_list::kSize;
    PutWord(bytes, list, 1);
    PutWord(bytes, list + element_list::kElements, element);
    bytes[element + item_element::kKind] = char(item_element::kKindList);
    if (i + 1 < kLists) PutWord(bytes, element + item_element::kOffset28, list + kStep);
    const uint32_t linked = kLinks + i * item_element::kSize;
    PutWord(bytes, (i == 0 ? element : linked - item_element::kSize) + item_element::kOffset32, linked);
  }
  const uint32_t block = Alloc(uint32_t(bytes.size()));
  rex::CopyToGuest(base(), block, bytes.data(), bytes.size());
  ASSERT_EQ(Relocate(block, uint32_t(bytes.size())), 1u);
  for (uint32_t i = 0; i < kLists; ++i) {
    const uint32_t list = block + kFirst + i * kStep;
    ASSERT_EQ(Get(list + element_list::kElements), list + element_list::kSize) << i;
    if (i + 1 < kLists) ASSERT_EQ(Get(list + element_list::kSize + item_element::kOffset28), list + kStep) << i;
    const uint32_t linked = block + kLinks + i * item_element::kSize;
    if (i + 1 < kLists) ASSERT_EQ(Get(linked + item_element::kOffset32), linked + item_element::kSize) << i;
  }
}

// Damaged data: one error naming the package and the field, and not one byte changed (the input
// is read-only and ends at a no-access page).
TEST_F(PackageDataTest, DamagedDataIsRefusedWhole) {
  const std::string good = BuildPackage(2);  // 8 + 8 + 104 bytes; items at 16 and 68
  struct Case {
    const char* what;
    std::string bytes;
    uint32_t field;
  };
  auto with = [&](uint32_t at, uint32_t v, std::string s) {
    PutWord(s, at, v);
    return s;
  };
  std::vector<Case> cases = {
      {"no header", good.substr(0, 7), 0},
      {"table past the end", with(4, uint32_t(good.size()) - 7, good), 4},
      {"count 2^32-1", with(0, 0xFFFFFFFFu, good), 4},
      {"item one past the room", with(8, uint32_t(good.size()) - 51, good), 8},
      {"groups wrap 32 bits", with(68 + 28, 0x20000000u, with(68 + 32, 16, good)), 68 + 32},
      {"first block past the end", with(16 + 24, uint32_t(good.size()) - 103, good), 16 + 24},
      {"further block one past the end", with(16 + 48, uint32_t(good.size()) + 1, good), 16 + 48},
      {"records past the end", with(16 + 36, 1, with(16 + 40, uint32_t(good.size()) - 19, good)), 16 + 40},
  };
  for (uint32_t cut = 8; cut < good.size(); cut += 13) cases.push_back({"truncated", good.substr(0, cut), 0xFFFFFFFFu});
  // One element (at 128, in a group at 120 of the item at 16): what it leads to must fit whole.
  std::string with_element = with(16 + 28, 1, with(16 + 32, 120, good));
  with_element += std::string(60, '\0');
  PutWord(with_element, 120, 1);
  PutWord(with_element, 124, 128);
  auto element = [&](uint8_t kind, uint32_t field, uint32_t offset) {
    std::string s = with(128 + field, offset, with_element);
    s[128 + item_element::kKind] = char(kind);
    return s;
  };
  const uint32_t end = uint32_t(with_element.size());
  cases.push_back({"nested list past the end", element(item_element::kKindList, 28, end - 7), 128 + 28});
  cases.push_back({"frame sequence past the end", element(item_element::kKindFrames, 28, end - 19), 128 + 28});
  // The element's curve set (at 180) and its 3D set (at 252): a curve's table must hold every point
  // its count gives, 12 bytes each.
  std::string with_curves = with(128 + item_element::kCurveSet, end, with_element);
  with_curves += std::string(curve_set::kSize + curve_set_3d::kSize, '\0');
  PutWord(with_curves, end + curve_set::kCurveSet3D, end + curve_set::kSize);
  const uint32_t curves_end = uint32_t(with_curves.size());
  auto curve = [&](uint32_t record, uint32_t count, uint32_t table) {
    return with(record, count, with(record + 4, table, with_curves));
  };
  const uint32_t opacity = end + 60, scale_z = end + curve_set::kSize + 56;
  cases.push_back({"curve table past the end", curve(opacity, 2, curves_end - 23), opacity + 4});
  cases.push_back({"3D curve table past the end", curve(scale_z, 1, curves_end - 11), scale_z + 4});
  cases.push_back({"curve count wraps 32 bits", curve(opacity, 0x15555556u, 8), opacity + 4});
  // A frame sequence at 180, the item's own or only the element's: its records, 20 bytes each, as
  // many as its count gives, must lie inside.
  std::string with_sequence = with_element + std::string(frame_sequence::kSize, '\0');
  const uint32_t sequence_end = uint32_t(with_sequence.size()), frames_field = end + frame_sequence::kOffset;
  auto frames = [&](bool the_items, uint32_t count, uint32_t records) {
    std::string s = with(end + frame_sequence::kCount, count, with(frames_field, records, with_sequence));
    if (the_items) return with(16 + asset_item::kSequenceCount, 1, with(16 + asset_item::kSequences, end, s));
    s[128 + item_element::kKind] = char(item_element::kKindFrames);
    return with(128 + item_element::kOffset28, end, s);
  };
  cases.push_back({"frame records past the end", frames(true, 2, sequence_end - 39), frames_field});
  cases.push_back({"an element's frame records past the end", frames(false, 1, sequence_end - 19), frames_field});
  cases.push_back({"frame count wraps 32 bits", frames(true, 0x0CCCCCCDu, 8), frames_field});
  // A linked element must fit whole, and what it leads to is checked as for the item's own: here
  // an element at 180 in no list, the one at 128 linked to it, and room for its curve set after it.
  std::string with_linked = with(128 + item_element::kOffset32, end, with_element) +
                            std::string(item_element::kSize + curve_set::kSize, '\0');
  const uint32_t linked_end = uint32_t(with_linked.size());
  cases.push_back({"linked element past the end", element(0, 32, end - 51), 128 + 32});
  cases.push_back({"a linked element's curve set past the end",
                   with(end + item_element::kCurveSet, linked_end - 71, with_linked), end + item_element::kCurveSet});
  // A table laid over the header: its first entry is the item count, which must not be converted.
  std::string over_header(84, '\0');
  over_header[3] = 5;
  over_header += std::string("\x00\x00\x03\x00\x00\x00\xa4\x00\x00\x00\x00\x00\x00\x03\x08\x55\xfd\xaa\x52\x46\x96\x1e\x7a\xb6\x94\x10\x16\x80\x00\x00\x00\xd4\xcc\x4a", 34);
  cases.push_back({"table over the header", over_header, 0xFFFFFFFFu});
  // A table at an odd offset inside an item record: its entries share bytes with the record's fields,
  // and converting one field in place would change the other.
  const std::string shared_bytes("\x00\x00\x00\x02\x00\x00\x00\x2b\x00\x00\x00\x00\x00\x00\xf2\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x77\x00\x00\x00\x04\x00\x02\x54\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x69\x8f\x8f\x8f\x00\x00\x02\x54\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x8f\x02\x00\x4e\x00\x98\x00\x00", 127);
  cases.push_back({"fields sharing bytes", shared_bytes, 0xFFFFFFFFu});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearLog();
    const uint32_t at = GuardedInput(c.bytes);
    EXPECT_EQ(Relocate(at, uint32_t(c.bytes.size())), 0u);
    EXPECT_EQ(Errors(), 1u);
    if (c.field != 0xFFFFFFFFu && c.field != 0) {
      std::ostringstream hex;
      hex << "offset 0x" << std::hex << c.field;
      EXPECT_TRUE(Mentioned(hex.str())) << (LogTexts().empty() ? "" : LogTexts().back());
    }
    EXPECT_TRUE(Mentioned("pack"));
  }
  // The untouched good data relocates, and so does an element whose +28 its kind does not follow,
  // curves and frame records that end where the data ends, and counts with no table or records.
  for (const std::string& ok : {good, element(2, 28, end - 7), curve(opacity, 2, curves_end - 24),
                                curve(scale_z, 1, curves_end - 12), curve(opacity, 5, 0),
                                frames(true, 2, sequence_end - 40), frames(false, 1, sequence_end - 20),
                                frames(true, 3, 0), element(0, 32, end - 52),
                                with(end + item_element::kCurveSet, linked_end - 72, with_linked)}) {
    const uint32_t block = Alloc(uint32_t(ok.size()));
    rex::CopyToGuest(base(), block, ok.data(), ok.size());
    EXPECT_EQ(Relocate(block, uint32_t(ok.size())), 1u);
    EXPECT_EQ(Get(block + 8), block + 16);
  }
}

}  // namespace
}  // namespace game::assets::testing
